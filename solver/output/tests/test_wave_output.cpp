// The wave fields of the output step on a real run: the shipped Wigley hull (coarse mesh) meshed
// and set up, then kelvo_solve with the animation on and a relative-motion point; and the small
// helpers of the animation set-up. Physics-free: what is checked is when the fields are formed
// and the frames written, not the wave itself.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <set>

#include "panel_model/panel_model.hpp"
#include "platform/fio.hpp"
#include "solver/core/arrays.hpp"
#include "solver/forces/force.hpp"
#include "solver/forces/loads.hpp"
#include "solver/output/output_step.hpp"
#include "solver/pressure/pressures.hpp"
#include "solver/driver/tests/wigley_run_fixture.hpp"
#include "solver/output/wave_output.hpp"

namespace kelvo::solver::test {
namespace {

// The viewer title: TITLEVTF, or the panel-model file between its last "\" and its last ".tvg".
TEST(ViewerTitle, FromTheItemOrThePanelModelFile) {
  const struct {
    const char *title, *tvg, *want;
  } cases[] = {{"0", "models\\ship.tvg", "ship"},  {"0", "ship.tvg.old", "ship"},     {"0", "a\\b\\hull", "hull"},
               {"0", "runs/hull.tvg", "hull"},     {"Wigley hull", "x.tvg", "Wigley hull"},
               {"0", "plain", "plain"}};
  for (const auto& c : cases) EXPECT_EQ(viewer_title(c.title, c.tvg), c.want) << c.tvg;
}

// The parts of the rigid-motion transformation file: the shown rudders among the first
// IRUD - IJET, twice the sheets, the dry parts and NSHEET_DRYVIEW unless ILIN = 3.
TEST(TransformationParts, Counts) {
  input::KelvoInp in;
  in.IRUD = 3;
  in.IJET = 1;
  in.IRUD_GLVIEW(1) = 0;
  in.IRUD_GLVIEW(2) = 1;
  in.IRUD_GLVIEW(3) = 1;  // a jet: not counted
  in.NSHEET_DRYVIEW = 2;
  EXPECT_EQ(transformation_parts(in, 4, 1), 1 + 8 + 1 + 2);
  in.ILIN = 3;
  EXPECT_EQ(transformation_parts(in, 4, 1), 1 + 8 + 1);
}

class WigleyAnimation : public WigleyRun {
 protected:
  // The coarse hull meshed and set up here; the example's solver input for ten steps with the
  // extra items.
  static void prepare(const std::string& extra) {
    prepare_coarse_hull();
    if (::testing::Test::HasFatalFailure()) return;
    const fs::path ex = example_input();
    std::string solve = slurp(ex / "solve.inp");
    solve = replaced(replaced(solve, "TMAX = 20.0", "TMAX = 1.0"), "SHIPPAR", extra + ",\n SHIPPAR");
    spit("solve.inp", solve);
  }
  struct Step {
    int it = 0, frame = 0;
    float zeta = 0;  // disturbance elevation at the relative-motion point's node after the block
  };
  // Runs the chain; every call of the block is recorded after it ran, with `inside` called too.
  RunOutcome run_recorded(const std::function<void(OutputContext&)>& inside = {}) {
    output_state.stages.relmot_block = [this, inside](OutputContext& c) {
      if (inside) {
        inside(c);
      } else {
        relmot_block(c);
      }
      const int node = c.items->NREL > 0 ? solve_main_state.nearest_rel(1) : 0;
      steps.push_back({c.it, output_state.frame_flag, node >= 1 ? wave_output.fields.disp_local(3, node) : 0.0f});
    };
    return run({"/INPUT=solve"});
  }
  std::vector<Step> steps;
};

std::vector<std::int32_t> words(const std::string& bytes, std::size_t n) {
  std::vector<std::int32_t> w(n);
  std::memcpy(w.data(), bytes.data(), std::min(bytes.size(), 4 * n));
  return w;
}

// TIMWP1 = 2 dt, WPSTEP = 3 dt: frames at steps 2, 5, 8; the block runs on every output step of
// a run with a relative-motion point and refreshes the fields between the frames; the text files
// hold three record groups each, converted at the end of the run, and the relative-motion file a
// record per step.
TEST_F(WigleyAnimation, TextAnimationFrames) {
  prepare("FILEWP = 'anim', ANIMTYPE = 'byu', TIMWP1 = 0.2, WPSTEP = 0.3, NREL = 1, XREL(1) = 20.0,"
          " YREL(1) = 8.0, ZREL(1) = 0.0, FILEREL = 'wigley_rel', IFORM = 1");
  if (HasFatalFailure()) return;
  const RunOutcome o = run_recorded();
  ASSERT_EQ(o.status, 0) << o.out << slurp("solve.LIS");
  EXPECT_EQ(lines_to_last_text("solve.LIS").back(), " FINISHED: SUCCESS");
  std::set<int> frames, seen;
  for (const Step& s : steps) {
    seen.insert(s.it);
    if (s.frame == 1) frames.insert(s.it);
  }
  if (HasFailure()) std::cout << o.out;
  EXPECT_EQ(frames, (std::set<int>{2, 5, 8}));
  for (int it = 0; it <= 10; ++it) EXPECT_TRUE(seen.count(it)) << it;
  // refreshed between frames: the elevation at the point differs from step to step
  int changed = 0;
  for (std::size_t k = 1; k < steps.size(); ++k)
    if (steps[k].zeta != steps[k - 1].zeta) ++changed;
  EXPECT_GE(changed, 8);
  // the binary files: 1, frames, values per frame, then the values
  const int nodes = [] {
    const panel_model::Grid& g = panel_model::grid;
    int n = 0;
    for (int j = 1; j <= g.npatch; ++j) n += (g.NP1(j) - 1) * (g.NP2(j) - 1);
    return n;
  }();
  ASSERT_GT(nodes, 0);
  const int nw = solve_main_state.isym == 1 ? 2 * nodes : nodes;
  for (const auto& [name, q] : {std::pair{"anim.vtf_totwave.vec", 3}, {"anim.vtf_radpres.scl", 1}}) {
    const std::string b = slurp(name);
    const auto w = words(b, 3);
    EXPECT_EQ(w, (std::vector<std::int32_t>{1, 3, nw})) << name;
    EXPECT_EQ(b.size(), 12u + 4u * 3u * static_cast<std::size_t>(q * nw)) << name;
  }
  EXPECT_FALSE(fs::exists("totwave.vec"));
  const auto tra = lines_of("anim.vtf_rigidmt.tra");
  ASSERT_FALSE(tra.empty());
  const int parts = std::stoi(tra[0].substr(8, 8));
  EXPECT_EQ(std::stoi(tra[0].substr(0, 8)), 3);
  EXPECT_EQ(tra.size(), 1u + 3u * 4u * static_cast<std::size_t>(parts));
  // one relative-motion record per output step after the caption of IFORM 1
  const auto rel = lines_of("wigley_rel");
  ASSERT_EQ(rel.size(), 1u + 11u);
  EXPECT_EQ(rel[1].substr(0, 14), "      0.000000");
  EXPECT_EQ(rel[11].substr(0, 14), "      1.000000");
}

// A linear run with roll and the viewer file: EUL is the identity before and after the block,
// while the hull nodes of the frame move with the rolled body; the viewer file is written.
TEST_F(WigleyAnimation, ViewerFrameOfARolledBody) {
  prepare("FILEWP = 'anim', ANIMTYPE = 'vtf', TIMWP1 = 0.2, WPSTEP = 0.3");
  if (HasFatalFailure()) return;
  int checked = 0;
  const RunOutcome o = run_recorded([&](OutputContext& c) {
    FArray<float, 2>& E = *c.EUL;
    const float roll = 0.1f;
    const float kept = c.h->sdis(c.l, 4);
    c.h->sdis(c.l, 4) = roll;
    for (int r = 1; r <= 3; ++r)
      for (int k = 1; k <= 3; ++k) EXPECT_EQ(E(r, k), r == k ? 1.0f : 0.0f);
    relmot_block(c);
    for (int r = 1; r <= 3; ++r)
      for (int k = 1; k <= 3; ++k) EXPECT_EQ(E(r, k), r == k ? 1.0f : 0.0f);
    // the node of the first hull sheet farthest from the centre plane moves with the rolled body:
    // dz = -sin(theta) x + sin(roll) cos(theta) y + (cos(roll) cos(theta) - 1) z + heave
    const panel_model::Grid& g = panel_model::grid;
    int p = 1, j = 1;
    for (; j <= g.npatch && g.KP(j) != 2; ++j) p += (g.NP1(j) - 1) * (g.NP2(j) - 1);
    ASSERT_LE(j, g.npatch);
    for (int q = p + 1; q < p + (g.NP1(j) - 1) * (g.NP2(j) - 1); ++q)
      if (std::fabs(g.grid_nodes(2, q)) > std::fabs(g.grid_nodes(2, p))) p = q;
    const double x = g.grid_nodes(1, p), y = g.grid_nodes(2, p), z = g.grid_nodes(3, p);
    const double th = c.h->sdis(c.l, 5);
    const double dz = -std::sin(th) * x + std::sin(0.1) * std::cos(th) * y + (std::cos(0.1) * std::cos(th) - 1.0) * z +
                      c.h->sdis(c.l, 3);
    EXPECT_NEAR(wave_output.fields.disp_local(3, p), dz, 1e-5);
    EXPECT_GT(std::fabs(std::sin(0.1) * y), 1e-3) << "the node lies off the centre plane";
    c.h->sdis(c.l, 4) = kept;
    ++checked;
  });
  ASSERT_EQ(o.status, 0) << o.out << slurp("solve.LIS");
  // without points or waterline files the linear run forms the fields on the frames only
  EXPECT_EQ(checked, 3);
  if (HasFailure()) std::cout << o.out;
  std::set<int> frames;
  for (const Step& s : steps)
    if (s.frame == 1) frames.insert(s.it);
  EXPECT_EQ(frames, (std::set<int>{2, 5, 8}));
  EXPECT_GT(fs::file_size("anim.vtf"), 1000u);
  // the frames are named by their time in seconds: steps 2, 5, 8 of 0.1 s
  const std::string vtf = slurp("anim.vtf");
  for (const char* t : {"Time = 0.200(sec)", "Time = 0.500(sec)", "Time = 0.800(sec)"})
    EXPECT_NE(vtf.find(t), std::string::npos) << t;
}

}  // namespace
}  // namespace kelvo::solver::test

namespace kelvo::solver::test {
namespace {

// The point-series step on the nearest-panel maps it is handed (not the module's): a probe carried with the track, its incident
// elevation against the closed form a cos(k (X cos b + Y sin b) - w t + e) and its total with the
// disturbance elevation of its node; a selected pressure from its panel's point.
class PointSeriesStep : public InScratchDir {
 protected:
  input::KelvoInp in;
  ResultUnits units;
  MotionHistories h;
  FArray<float, 2> EUL{{1, 3}, {1, 3}};
  FArray<float, 1> sdis_now{6}, ptot{5};
  FArray<int, 1> nearest_wel{100}, nearest_press{1000};  // the step's own maps
  waves::IWave calm;
  float amp = 0.01f, k = 0.5f, w = 0.7f, beta = 0.4f, eps = 0.2f;
  OutputContext c;
  void SetUp() override {
    InScratchDir::SetUp();
    wave_output = {};
    output_state = {};
    solve_main_state = {};
    panel_model::grid = {};
    in.ALENGTH = 100.0f;
    in.GRAV = 9.81f;
    in.DENSITY = 1025.0f;
    in.IFORM = 0;
    h.allocate(6);
    h.x0tvg(5) = 0.3f;
    h.y0tvg(5) = 0.05f;
    h.sdis(5, 1) = 0.02f;
    h.sdis(5, 2) = -0.01f;
    h.sdis(5, 6) = 0.1f;
    c.items = &in;
    c.units = &units;
    c.h = &h;
    c.EUL = &EUL;
    c.sdis_bc = &sdis_now;
    c.nearest_wel = &nearest_wel;
    c.nearest_press = &nearest_press;
    c.iwave = &calm;
    c.components = {1, &w, &beta, &amp, &eps, &k};
    c.t = 2.5f;
    c.l = 5;
    wave_output.fields.ensure(4);
    wave_output.fields.disp_local(3, 2) = 0.003f;
  }
  void TearDown() override {
    fio::close_all_units();
    wave_output = {};
    output_state = {};
    solve_main_state = {};
    InScratchDir::TearDown();
  }
  std::vector<float> record(int unit, const std::string& file) {
    (void)fio::FLUSH(unit);
    std::vector<float> v;
    const std::string l = lines_of(file).at(0);
    for (std::size_t i = 0; i + 14 <= l.size(); i += 14) v.push_back(std::stof(l.substr(i, 14)));
    return v;
  }
};

TEST_F(PointSeriesStep, ProbeAndSelectedPressure) {
  for (int ilin : {0, 3}) {
    in.ILIN = ilin;
    in.NWEL = 1;
    in.XWEL(1) = 0.4f;
    in.YWEL(1) = 0.1f;
    nearest_wel(1) = 2;
    solve_main_state.nearest_wel(1) = 1;  // the module's map is not the one the step is handed
    units.wel = 62;
    ASSERT_EQ(open_text(62, "probe"), 0);
    point_series_step(c);
    const auto v = record(62, "probe");
    ASSERT_EQ(v.size(), 5u);
    const double x = 0.4, y = 0.1, ps = 0.1;
    const double X = ilin != 0 ? x * std::cos(ps) - y * std::sin(ps) + 0.3 + 0.02 : 0.3 + x;
    const double Y = ilin != 0 ? x * std::sin(ps) + y * std::cos(ps) + 0.05 - 0.01 : y;
    const double eta = 0.01 * std::cos(0.5 * (X * std::cos(0.4) + Y * std::sin(0.4)) - 0.7 * 2.5 + 0.2);
    EXPECT_NEAR(v[3], eta * 100.0, 2e-5) << ilin;
    EXPECT_NEAR(v[4], (eta + 0.003) * 100.0, 2e-5) << ilin;
    fio::close_all_units();
  }
  // a selected point: rho g L times the total pressure of its panel, by the panel number the
  // nearest-panel map holds (the numbering of the total pressures, not the collocation slot)
  in.NWEL = 0;
  in.NPRESS = 1;
  panel_model::grid.body_point_index = FArray<int, 1>(3);
  panel_model::grid.body_point_index(2) = 4;
  nearest_press(1) = 2;
  solve_main_state.nearest_press(1) = 4;  // nor here
  ptot(2) = 0.02f;
  ptot(4) = 0.5f;
  output_state.sources.total_pressure = &ptot;
  units.press = 63;
  ASSERT_EQ(open_text(63, "press"), 0);
  point_series_step(c);
  const auto v = record(63, "press");
  ASSERT_EQ(v.size(), 5u);
  EXPECT_NEAR(v[4], 1025.0 * 9.81 * 100.0 * 0.02, 1e-2);
}

// The node-pressure frame of a body-exact text animation from the run's modules: the wetted and
// the dry-part panels of the body-panel list (not the panel after them), their areas, and the
// corners and total pressures of their panel numbers (the collocation slots of the list are
// another numbering), and the grid's node count; without the pressure step's pressures the run
// stops.
TEST_F(PointSeriesStep, NodePressuresOfABodyExactTextAnimation) {
  panel_model::Grid& g = panel_model::grid;
  g.nbody = 2;
  solve_main_state.npan_dry = 1;
  g.body_area = FArray<float, 1>(4);
  g.body_point_index = FArray<int, 1>(4);
  g.body_panel_index = FArray<int, 1>(4);
  g.panel_nodes = FArray<int, 2>(4, 5);
  const float area[4] = {0.5f, 2.0f, 1.0f, 7.0f};
  const int table[4] = {3, 1, 5, 2};
  const int corners[5][4] = {{1, 2, 3, 4}, {6, 6, 6, 6}, {2, 3, 5, 5}, {6, 6, 6, 6}, {4, 5, 5, 1}};
  for (int i = 1; i <= 4; ++i) {
    g.body_area(i) = area[i - 1];
    g.body_panel_index(i) = table[i - 1];
    g.body_point_index(i) = 4;  // one slot for all: a frame read through the slots is wrong
  }
  for (int e = 1; e <= 5; ++e)
    for (int k = 1; k <= 4; ++k) g.panel_nodes(k, e) = corners[e - 1][k - 1];
  for (int e = 1; e <= 5; ++e) ptot(e) = 0.3f * static_cast<float>(e) - 0.4f;
  output_state.sources.total_pressure = &ptot;
  const int kept = arrays.nnodes;
  arrays.nnodes = 6;
  const ParnPressureArgs p = text_animation_node_pressures();
  arrays.nnodes = kept;
  EXPECT_EQ(p.nnodes, 6);
  ASSERT_EQ(p.table.size(), 3u);
  const std::vector<float> v = node_pressures(p);
  std::vector<double> pa(6, 0.0), aa(6, 0.0);
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 4; ++k) {
      const int n = corners[table[i] - 1][k] - 1;
      pa[n] += (0.3 * table[i] - 0.4) * area[i];
      aa[n] += area[i];
    }
  ASSERT_EQ(v.size(), 6u);
  for (int n = 0; n < 6; ++n) EXPECT_NEAR(v[n], aa[n] > 0.0 ? pa[n] / aa[n] : 0.0, 1e-6) << n;
  EXPECT_EQ(v[5], 0.0f);  // node 6 lies only on the panels that are not written
}

}  // namespace
}  // namespace kelvo::solver::test
