// Whole body-exact runs (ILIN = 3) of the shipped Wigley hull (coarse mesh, with the dry part the
// mesh program writes) that use the slamming dump and flexible modes.
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "panel_model/panel_model.hpp"
#include "solver/core/arrays.hpp"
#include "solver/core/motion_state.hpp"
#include "solver/slamming/slam_files.hpp"
#include "solver/slamming/slam_sections.hpp"
#include "solver/slamming/slam_step.hpp"
#include "solver/driver/tests/wigley_run_fixture.hpp"

namespace kelvo::solver::test {
namespace {

// The records of an unformatted sequential file (4-byte length markers); empty when a marker
// pair does not match.
std::vector<std::vector<char>> unformatted_records(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  const std::vector<char> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::vector<char>> recs;
  std::size_t i = 0;
  while (i + 4 <= d.size()) {
    std::int32_t n = 0, tail = 0;
    std::memcpy(&n, &d[i], 4);
    if (n < 0 || i + 8 + static_cast<std::size_t>(n) > d.size()) return {};
    std::memcpy(&tail, &d[i + 4 + static_cast<std::size_t>(n)], 4);
    if (tail != n) return {};
    recs.emplace_back(d.begin() + static_cast<long>(i) + 4, d.begin() + static_cast<long>(i) + 4 + n);
    i += 8 + static_cast<std::size_t>(n);
  }
  return recs;
}

template <class T>
T value_at(const std::vector<char>& rec, std::size_t k) {
  T v{};
  std::memcpy(&v, rec.data() + 4 * k, sizeof(T));
  return v;
}

class SlamFlexRun : public WigleyRun {
 protected:
  static void prepare() { prepare_hull_with_dry_part(); }
  // The example's solver input with TMAX, the wave amplitude and the extra items; the outcome
  // of the run.
  static RunOutcome run_case(const std::string& name, const std::string& tmax, const std::string& amplitude,
                             const std::string& extra) {
    return run_example_input(name, tmax, amplitude, extra);
  }
};

// The slamming dump alone (FILE_SLAM = 'DumpNoCalc', also with REL_V_MODEL = 1): the run goes to
// its end and torv2slam holds the header of the start-time evaluation, then eight records for
// every pass: the level (3 at the start time, 4 in the time loop) with the nodes of the grid and
// its dry part, the panel maps of the hull and dry panels, and in the last record the time and
// the step number of the pass, the step growing by one every mstep passes.
TEST_F(SlamFlexRun, SlammingDumpIsWrittenForEveryPass) {
  prepare();
  if (HasFatalFailure()) return;
  for (const char* extra : {"", ", REL_V_MODEL = 1"}) {
    SCOPED_TRACE(extra);
    const RunOutcome o = run_case("dump", "0.3", "0.1",
                                  std::string("ILIN = 3, FILE_DRYGEO = 'wigley_dry.geo', FILE_SLAM = 'DumpNoCalc'") +
                                      extra);
    ASSERT_EQ(o.status, 0) << o.out << slurp("dump.LIS");
    ASSERT_EQ(lines_to_last_text("dump.LIS").back(), " FINISHED: SUCCESS");
    const panel_model::Grid& g = panel_model::grid;
    const int nbody = g.nbody, ndry = solve_main_state.npan_dry, nnodes = solve_main_state.node_count;
    ASSERT_GT(ndry, 0);
    const auto recs = unformatted_records("torv2slam");
    ASSERT_FALSE(recs.empty());
    ASSERT_EQ(recs[0].size(), 20u);
    EXPECT_EQ(value_at<std::int32_t>(recs[0], 0), nbody);
    EXPECT_EQ(value_at<std::int32_t>(recs[0], 1), ndry);
    EXPECT_EQ(value_at<std::int32_t>(recs[0], 2), g.npoint);
    EXPECT_EQ(value_at<std::int32_t>(recs[0], 3), nnodes);
    EXPECT_EQ(value_at<std::int32_t>(recs[0], 4), g.nelem);
    ASSERT_EQ((recs.size() - 1) % 8, 0u);
    const std::size_t passes = (recs.size() - 1) / 8;
    const int mstep = 4, steps = 3;  // four stages a step after the start
    ASSERT_EQ(passes, static_cast<std::size_t>(1 + steps * mstep));
    float t_before = -1;
    for (std::size_t p = 0; p < passes; ++p) {
      SCOPED_TRACE(p);
      const auto& r1 = recs[1 + 8 * p];
      ASSERT_EQ(r1.size(), 4u * (1 + 3 * static_cast<std::size_t>(nnodes)));
      EXPECT_EQ(value_at<std::int32_t>(r1, 0), p == 0 ? 3 : 4);
      EXPECT_EQ(value_at<float>(r1, 1 + 3 * static_cast<std::size_t>(nnodes) - 1), g.grid_nodes(3, nnodes));
      const auto& r2 = recs[2 + 8 * p];
      ASSERT_EQ(r2.size(), 4u * static_cast<std::size_t>(nbody + ndry));
      EXPECT_EQ(value_at<std::int32_t>(r2, static_cast<std::size_t>(nbody + ndry) - 1), g.body_panel_index(nbody + ndry));
      const auto& r8 = recs[8 + 8 * p];
      const float t = value_at<float>(r8, 0);
      EXPECT_GE(t, t_before);
      t_before = t;
      EXPECT_EQ(value_at<std::int32_t>(r8, 2), p == 0 ? 0 : static_cast<int>((p - 1) / mstep) + 1);
    }
    EXPECT_GT(t_before, 0.0f);
  }
}

// One symmetric two-node flexible mode of the Wigley hull (L = 100 m, B = 10 m, T = 6.25 m) as the
// matrix program would give it, with the length scale 1 (metres): the shape w(x) = (5 xi^2 - 1) / 2
// with xi = x / 50, the mass m(x) of the body distributed as its displaced volume, proportional
// to 1 - xi^2, so that the mode is orthogonal to heave and pitch in mass and in buoyancy, and its
// generalised mass M77 = M * int (1 - xi^2) w^2 / int (1 - xi^2) = 2/7 M.
struct FlexibleHull {
  static constexpr double mass = 2.835e6, zg = -2.25;  // body frame: 4 m above the keel
  static constexpr double radii[3] = {3.5, 25.0, 25.0};
  static constexpr double dry_period = 1.0;            // s
  static double w(double x) {
    const double xi = x / 50.0;
    return 0.5 * (5.0 * xi * xi - 1.0);
  }
  static double m77() { return 2.0 / 7.0 * mass; }
  static double k77() {
    const double omega = 2.0 * M_PI / dry_period;
    return m77() * omega * omega;
  }
  // the shape file: "z(x)", then x and w(x) every 5 m
  static void write_shape(const std::string& file) {
    std::ostringstream s;
    s << "z(x)\n";
    for (int x = -50; x <= 50; x += 5) s << x << " " << w(x) << "\n";
    spit(file, s.str());
  }
  // the mode/matrix file with the check sum text; no damping, stiffness only on the mode
  static void write_mtx(const std::string& file, const std::string& sum) {
    double M[7][7] = {}, K[7][7] = {};
    for (int d = 0; d < 3; ++d) M[d][d] = mass;
    M[0][4] = M[4][0] = mass * zg;
    M[1][3] = M[3][1] = -mass * zg;
    M[3][3] = mass * (radii[0] * radii[0] + zg * zg);
    M[4][4] = mass * (radii[1] * radii[1] + zg * zg);
    M[5][5] = mass * radii[2] * radii[2];
    M[6][6] = m77();
    K[6][6] = k77();
    std::ostringstream s;
    s << "Name of actual TVG file...\n'wigley.tvg'\nName of actual DRY_GEO file...\n'0'\n"
      << "nflex, nflexa, nload1, nload2, nload3...\n 1 0 0 0 0\nCheck sum from KELVO_MATRIX...\n"
      << (sum + std::string(20, ' ')).substr(0, 20) << "\nFiles defining flexible shapes...\n'flex1.shp'\n";
    auto rows = [&s](const char* title, const double (*a)[7]) {
      s << title << "\n";
      for (int i = 0; i < 7; ++i) {
        for (int k = 0; k < 7; ++k) {
          char v[32];
          std::snprintf(v, sizeof v, "%15.6E", a[i][k]);
          s << v;
        }
        s << "\n";
      }
    };
    const double B[7][7] = {};
    rows("Global body mass matrix...", M);
    rows("Global body damping matrix...", B);
    rows("Global body stiffness matrix...", K);
    spit(file, s.str());
  }
};

class FlexibleRun : public SlamFlexRun {
 protected:
  // The coarse hull meshed and set up with the length scale 1, its mode shape and mode/matrix
  // file. The check sum is the one the solver forms from this input, as the matrix program forms
  // it from the same input: a first run with another text lists it and stops.
  static void prepare_flexible(const std::string& solve_items) {
    const fs::path ex = example_input();
    fs::copy_file(ex / "wigley.pln", "wigley.pln");
    spit("setup.inp", replaced(slurp(ex / "setup.inp"), "ALENGTH = 100.0", "ALENGTH = 1.0"));
    spit("defaults.inp", replaced(replaced(slurp(ex / "defaults.inp"), "NBX = 40", "NBX = 10"), "NBZ = 12", "NBZ = 5"));
    const ChainStatus c = mesh_and_set_up(".", KELVO_MESH_PROGRAM, KELVO_SETUP_PROGRAM);
    ASSERT_EQ(c.mesh, 0);
    ASSERT_EQ(c.setup, 0) << slurp("setup.LIS");
    FlexibleHull::write_shape("flex1.shp");
    FlexibleHull::write_mtx("ship.mtx", "0");
    const RunOutcome first = flexible_case("sum", "0.1", solve_items);
    ASSERT_NE(first.status, 0);
    const std::string lis = slurp("sum.LIS"), tag = "Check sum based on inp-file  = ";
    const std::size_t at = lis.find(tag);
    ASSERT_NE(at, std::string::npos) << lis;
    FlexibleHull::write_mtx("ship.mtx", lis.substr(at + tag.size(), 20));
  }
  static RunOutcome flexible_case(const std::string& name, const std::string& tmax, const std::string& items,
                                  const std::string& alength = "1.0") {
    std::string solve = slurp(example_input() / "solve.inp");
    solve = replaced(solve, "ALENGTH = 100.0", "ALENGTH = " + alength);
    solve = replaced(replaced(solve, "TMAX = 20.0", "TMAX = " + tmax), "AMPLTD(1) = 1.0", "AMPLTD(1) = 0.0");
    solve = replaced(solve, "TSTEP = 0.1", "TSTEP = 0.05");
    solve = replaced(solve, "SHIPPAR", "FILE_MTX = 'ship.mtx', FILE_SHAPE(1) = 'flex1.shp', " + items + ",\n SHIPPAR");
    spit(name + ".inp", solve);
    fresh();
    return run({"/INPUT=" + name});
  }
};

// The free flexible hull in calm water, its mode displaced by 0.1 at the start (every mode free):
// the run goes to its end, the mode oscillates about rest with a period longer than its dry
// period of 1 s (the water adds mass; its stiffness, from the mode/matrix file, is scaled like the
// rigid modes' restoring), and its amplitude stays within that of the start; the hull is not
// pitched by the mode (it is orthogonal to pitch in mass and buoyancy).
TEST_F(FlexibleRun, FreeFlexibleHullOscillatesBelowItsDryFrequency) {
  prepare_flexible("SDIS0(7) = 0.1");
  if (HasFatalFailure()) return;
  const RunOutcome o = flexible_case("flex", "8.0", "SDIS0(7) = 0.1");
  ASSERT_EQ(o.status, 0) << o.out << slurp("flex.LIS");
  ASSERT_EQ(lines_to_last_text("flex.LIS").back(), " FINISHED: SUCCESS");
  const auto mot = series_rows("wigley_mot");
  ASSERT_EQ(mot.size(), 161u);
  ASSERT_EQ(mot[0].size(), 9u);  // t, 7 modes, wave
  EXPECT_FLOAT_EQ(mot[0][7], 0.1f);
  // upward crossings of zero by the mode, and its largest excursion
  std::vector<double> up;
  double largest = 0;
  for (std::size_t k = 1; k < mot.size(); ++k) {
    const double a = mot[k - 1][7], b = mot[k][7];
    ASSERT_TRUE(std::isfinite(b)) << "t = " << mot[k][0];
    largest = std::max(largest, std::fabs(b));
    if (a < 0 && b >= 0) up.push_back(mot[k - 1][0] + (mot[k][0] - mot[k - 1][0]) * (-a) / (b - a));
    EXPECT_LT(std::fabs(mot[k][5]), 0.01) << "pitch (degrees) at t = " << mot[k][0];
  }
  ASSERT_GE(up.size(), 3u) << "the mode oscillates";
  const double period = (up.back() - up.front()) / static_cast<double>(up.size() - 1);
  EXPECT_GT(period, 1.05 * FlexibleHull::dry_period);
  EXPECT_LT(period, 3.0 * FlexibleHull::dry_period);
  EXPECT_LE(largest, 0.1 * 1.05) << "bounded energy";
  // the amplitude of the last period is not above that of the first
  auto swing = [&](double t0, double t1) {
    double s = 0;
    for (const auto& r : mot)
      if (r[0] >= t0 && r[0] <= t1) s = std::max(s, std::fabs(r[7]));
    return s;
  };
  EXPECT_LE(swing(up.back() - period, up.back()), 1.02 * swing(0.0, period));
}

// The same hull with its flexible mode fixed (MFFB(7) = 0) at 0.1: the run goes to its end and
// the mode keeps its displacement and no velocity in the motion histories of the run, not only in
// the motion file, while the rigid modes stay free.
TEST_F(FlexibleRun, FixedFlexibleModeKeepsItsDisplacement) {
  prepare_flexible("SDIS0(7) = 0.1, MFFB(7) = 0");
  if (HasFatalFailure()) return;
  const RunOutcome o = flexible_case("fixed", "2.0", "SDIS0(7) = 0.1, MFFB(7) = 0");
  ASSERT_EQ(o.status, 0) << o.out << slurp("fixed.LIS");
  const MotionHistories& h = main_loop_state.motion;
  ASSERT_EQ(h.sdis.extent(2), 7);
  for (int l = 1; l <= 5; ++l) {
    EXPECT_FLOAT_EQ(h.sdis(l, 7), 0.1f) << "level " << l;
    EXPECT_LT(std::fabs(h.svel(l, 7)), 1e-12f) << "level " << l;  // the solve leaves round-off
  }
  const auto mot = series_rows("wigley_mot");
  ASSERT_EQ(mot.size(), 41u);
  EXPECT_GT(std::fabs(mot.back()[3]), 1e-3) << "heave stays free";
}

// A flexible body with another length scale: the panel model, the journals and the result files
// are scaled by ALENGTH, while the flexible-body input keeps its mass data, points and mode
// shapes in metres, so the two would not fit together; the input refuses the run with its
// message on the listing and a failed status, before any step.
TEST_F(FlexibleRun, FlexibleBodyWithAnotherLengthScaleIsRefused) {
  prepare_flexible("SDIS0(7) = 0.1");
  if (HasFatalFailure()) return;
  const RunOutcome o = flexible_case("scaled", "1.0", "SDIS0(7) = 0.1", "100.0");
  EXPECT_NE(o.status, 0);
  const std::string lis = slurp("scaled.LIS");
  EXPECT_NE(lis.find("A body with flexible modes needs ALENGTH = 1; ALENGTH ="), std::string::npos) << lis;
  EXPECT_EQ(lis.find("FINISHED: SUCCESS"), std::string::npos);
}

// The deck example's slamming run held in its 6 m head wave, without and with the free-surface
// correction (REL_V_MODEL = 1). Without it the section sees the incident elevation (the surface
// z_low + h of slampos001.res equals zeta0, the table penetration being the geometric one);
// with it the first step still does, and from the second step on the surface is lifted or
// lowered by the disturbance elevation at the section's nearest free-surface node: by some
// centimetres at least once, and by less than the wave amplitude always.
TEST_F(SlamFlexRun, SlammingSurfaceTakesTheDisturbanceElevationWithRelVModel) {
  const fs::path ex = fs::path(KELVO_SOURCE_DIR) / "examples" / "deck" / "input";
  for (const auto& f : fs::directory_iterator(ex)) fs::copy_file(f.path(), f.path().filename());
  const ChainStatus c = mesh_and_set_up(".", KELVO_MESH_PROGRAM, KELVO_SETUP_PROGRAM);
  ASSERT_EQ(c.mesh, 0);
  ASSERT_EQ(c.setup, 0) << slurp("setup.LIS");
  for (const char* name : {"slam", "slam_relative"}) {
    fresh();
    slam = {};  // the slamming step sets itself up on its first call of a run
    slam_files = {};
    slam_step_maps = {};
    const RunOutcome o = run({std::string("/INPUT=") + name});
    ASSERT_EQ(o.status, 0) << o.out << slurp(std::string(name) + ".LIS");
    fs::copy_file("slampos001.res", std::string(name) + "_pos", fs::copy_options::overwrite_existing);
  }
  // t, x, y, z_low, zeta0, z_low + h, ... (no header lines)
  auto rows_of = [](const std::string& file) {
    std::vector<std::vector<double>> rows;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
      std::istringstream f(line);
      std::vector<double> r;
      for (double v; f >> v;) r.push_back(v);
      if (r.size() >= 6) rows.push_back(r);
    }
    return rows;
  };
  const auto plain = rows_of("slam_pos"), relative = rows_of("slam_relative_pos");
  ASSERT_EQ(plain.size(), 81u);
  ASSERT_EQ(relative.size(), plain.size());
  double largest = 0;
  for (std::size_t k = 0; k < plain.size(); ++k) {
    const double t = plain[k][0];
    EXPECT_NEAR(plain[k][5], plain[k][4], 1e-5) << "t = " << t;
    // written with six decimals: a last-bit difference of the float may move the last digit
    EXPECT_NEAR(relative[k][4], plain[k][4], 1.5e-6) << "the same incident elevation at t = " << t;
    const double lift = relative[k][5] - relative[k][4];
    if (t < 0.15) {
      EXPECT_NEAR(lift, 0.0, 1e-5) << "no correction in the first step, t = " << t;
    }
    EXPECT_LT(std::fabs(lift), 6.0) << "t = " << t;
    largest = std::max(largest, std::fabs(lift));
  }
  EXPECT_GT(largest, 0.05);
}

}  // namespace
}  // namespace kelvo::solver::test
