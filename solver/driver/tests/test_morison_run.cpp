// The slender-element model inside the running solver: the main program zeroes its input arrays
// and builds it during the set-up, the result-file header counts its records, the force step
// adds its loads (positions turned only when ITRANSFORM is not 0, the forward speed turned into
// the body frame), and the steps of the loop hand its geometry file and clean-up to the run.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "solver/forces/force.hpp"
#include "solver/core/force_context.hpp"
#include "solver/output/geometry_files.hpp"
#include "solver/forces/loads.hpp"
#include "solver/driver/loop_calls.hpp"
#include "solver/morison/morison_forces.hpp"
#include "solver/morison/morison_model.hpp"
#include "solver/output/output_step.hpp"
#include "solver/pressure/pressures.hpp"
#include "solver/driver/run_end.hpp"
#include "solver/driver/tests/loop_fixture.hpp"
#include "solver/driver/tests/solve_fixture.hpp"
#include "solver/core/tests/toolkit_state.hpp"

namespace kelvo::solver::test {
namespace {

using V3 = std::array<double, 3>;

constexpr double kPi = std::numbers::pi;

std::vector<double> numbers(const std::string& line) {
  std::istringstream in(line);
  std::vector<double> v;
  for (double x; in >> x;) v.push_back(x);
  return v;
}

// True when f returns (no stop on the way).
template <class F>
bool returns(F f) {
  bool done = false;
  (void)run_until_stop([&] {
    f();
    done = true;
  });
  return done;
}

V3 cross(const V3& a, const V3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// A superelement with two mooring nodes (10 and 20) and, when `beam`, a vertical beam of
// cross-section `geono` from node 10 up to node 30; the reader checks the path it is given.
MorFeReader mooring_reader(const std::string& path, float L, bool beam, int geono) {
  MorFeModel fe;
  fe.superelements = fe.occurrences = 1;
  fe.unit_vectors[1] = {1, 0, 0};
  fe.nodes = {{10, 0, 0, -5 * L}, {20, 4 * L, 0, -5 * L}, {30, 0, 0, -1 * L}};
  if (beam) fe.elements.push_back({1, MOR_BEAM_TYPE, {1, 3}, 1, geono});
  return [fe, path](const std::string& p, int, int, MorFeModel& out) {
    EXPECT_EQ(p, path);
    out = fe;
    return 0;
  };
}

// The anchor line at node 20 and the tendon at node 10 of the cases, dimensional.
struct Moorings {
  double in_deg = 30, x_deg = 45, pretension = 2.0e6, kh = 1.0e5, kv = 2.0e5;
  double t_length = 400, t_pretension = 1.0e6, t_k = 3.0e6;
};

// ---------------------------------------------------------------------------------------------
// The whole program, through its input phase, on the half box of the solver fixtures.

class MorisonSolveRun : public SolveRun {
 protected:
  void TearDown() override {
    morison_model = {};
    reset_toolkit_state();
    SolveRun::TearDown();
  }
};

// A run of moorings only (the beam's cross-section is no Morison section): the main program
// builds the model at set-up from its converted items and the result file of the panel
// pressures has its slender-element twin, whose header counts the point records of the moorings.
TEST_F(MorisonSolveRun, MooringModelBuiltAtSetUpAndCountedInTheResultHeader) {
  panel_fixture::write("hull.tvg", half_model());
  const Moorings mo;
  write_input("run",
              "FILEPR = 'press', MOR_TOPSEL = 1, MOR_PATH = 'moor.FEM',\n"
              " M2D_NSECT = 1, M2D_SREF = 1, M2D_NSUB = 2, M2D_DIAM = 1.0,\n"
              " ANC_NELEM = 1, ANC_FNOD = 20, ANC_IN = 30, ANC_X = 45, ANC_PRETEN = 2.0E6,\n"
              " ANC_KH = 1.0E5, ANC_KV = 2.0E5,\n"
              " TLP_NELEM = 1, TLP_NOD = 10, TLP_LENGTH = 400, TLP_PRETEN = 1.0E6, TLP_K = 3.0E6");
  const double L = 10, g = 9.81, rho = 1025, scale = g * rho * L * L * L;
  morison_model = {};
  morison_model.reader = mooring_reader("moor.FEM", static_cast<float>(L), true, 99);
  const RunOutcome o = run({"/INPUT=run"});
  // the input phase ends where every set-up sequence begins
  EXPECT_EQ(o.status, 1) << o.err;
  const std::string lis = slurp("run.LIS");
  EXPECT_NE(lis.find("The initial displacement from Morison model is"), std::string::npos) << lis;
  EXPECT_EQ(input_phase_end(lines_to_last_text("run.LIS")), kInputPhaseEnd);

  const MorisonModel& m = morison_model;
  ASSERT_TRUE(m.built);
  ASSERT_EQ(m.items, solve_main_state.items.get());
  EXPECT_EQ(m.nmor_strip, 0);
  EXPECT_EQ(m.nmor_node, 3);
  EXPECT_EQ(m.anc_fair_node(1), 2);
  EXPECT_EQ(m.tlp_node(1), 1);
  // the items of the run, converted in place
  const input::KelvoInp& in = *solve_main_state.items;
  EXPECT_NEAR(in.ANC_PRETEN(1), mo.pretension / scale, 1e-6 * mo.pretension / scale);
  EXPECT_NEAR(in.TLP_LENGTH(1), mo.t_length / L, 1e-5);
  EXPECT_NEAR(in.ANC_IN(1), mo.in_deg * kPi / 180, 1e-6);
  // the mooring stiffness is there for the force step: the vertical stiffness of the tendon
  // k d d^T with d vertical, plus the anchor's kv
  const double kz = (mo.t_k + mo.kv) / (scale / L);
  EXPECT_NEAR(m.mor_moor_stiff(3, 3), kz, 1e-4 * kz);

  // the slender-element result file: no strips, one anchor (two records) and one tendon
  const auto head = lines_of("pressMorison");
  ASSERT_FALSE(head.empty());
  char want[128];
  std::snprintf(want, sizeof want, "2D Morison Elements, Pressure Area Elements and steps:%6d%6d%7d", 0, 3, 13);
  EXPECT_EQ(head[0], want);
}

// The set-up reads the model through the toolkit's geometry access: a model file that is not
// there stops the run at set-up with the construction's message, before any set-up sequence.
TEST_F(MorisonSolveRun, ModelThatCannotBeReadStopsTheRunAtSetUp) {
  panel_fixture::write("hull.tvg", half_model());
  write_input("run", "MOR_TOPSEL = 1, MOR_PATH = 'nowhere/', M2D_NSECT = 1, M2D_SREF = 1, M2D_NSUB = 1, M2D_DIAM = 1");
  morison_model = {};
  const RunOutcome o = run({"/INPUT=run"});
  EXPECT_EQ(o.status, 1) << o.err;
  const std::string lis = slurp("run.LIS");
  EXPECT_NE(lis.find("ERROR: Detected in InitMorionModel:"), std::string::npos) << lis;
  EXPECT_NE(lis.find("Unable to generate a model database on KTN format"), std::string::npos) << lis;
  EXPECT_EQ(lis.find("not available in this build"), std::string::npos) << lis;
  EXPECT_EQ(lis.find("The routine STATIC"), std::string::npos);
  EXPECT_FALSE(morison_model.built);
}

// ---------------------------------------------------------------------------------------------
// The force step and the steps of the time loop, on a rigid body at rest.

class MorisonLoop : public LoopRun {
 protected:
  void SetUp() override {
    LoopRun::SetUp();
    input::KelvoInp& in = *items_;
    in.DENSITY = 1025.0f;
    in.ILIN = 0;
    input::inslv.displaced_volume = 1.0f;
    in.MOR_TOPSEL = 1;
    in.MOR_PATH = "moor.FEM";
    in.M2D_NSECT = 1;
    in.M2D_SREF(1) = 1;
    in.M2D_NSUB(1) = 1;
    in.M2D_DIAM(1) = 0.5f;
    in.M2D_CD_KSI(1) = in.M2D_CD_ETA(1) = 1.0f;
    const Moorings mo;
    in.ANC_NELEM = 1;
    in.ANC_FNOD(1) = 20;
    in.ANC_IN(1) = static_cast<float>(mo.in_deg);
    in.ANC_X(1) = static_cast<float>(mo.x_deg);
    in.ANC_PRETEN(1) = static_cast<float>(mo.pretension);
    in.ANC_KH(1) = static_cast<float>(mo.kh);
    in.ANC_KV(1) = static_cast<float>(mo.kv);
    in.TLP_NELEM = 1;
    in.TLP_NOD(1) = 10;
    in.TLP_LENGTH(1) = 40.0f;
    in.TLP_PRETEN(1) = static_cast<float>(mo.t_pretension);
    in.TLP_K(1) = static_cast<float>(mo.t_k);
  }
  void TearDown() override {
    morison_model = {};
    force_step_state = {};
    pressures_state = {};
    loads_state = {};
    output_state = {};
    LoopRun::TearDown();
  }
  // The model of the items with the vertical beam (section 1) as its only Morison element.
  bool build() {
    morison_model = {};
    morison_model.reader = mooring_reader("moor.FEM", 1.0f, true, 1);
    MorInitArgs a;
    a.grav = items_->GRAV;
    a.density = items_->DENSITY;
    a.alength = items_->ALENGTH;
    return returns([&] { InitMorionModel(*items_, a); });
  }
  // A yaw of the body's attitude by psi (body to earth) and its transpose.
  static void yaw(double psi) {
    BodyAttitude& att = main_loop_state.attitude;
    const float c = static_cast<float>(std::cos(psi)), s = static_cast<float>(std::sin(psi));
    att.EUL.fill(0.0f);
    att.EUL(1, 1) = c, att.EUL(1, 2) = -s, att.EUL(2, 1) = s, att.EUL(2, 2) = c, att.EUL(3, 3) = 1.0f;
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) att.EULT(i, j) = att.EUL(j, i);
  }
};

// The force step of the running program evaluates the model in every pass: the nodes move with
// the body's rotation only when ITRANSFORM is not 0, the forward speed reaches the strip turned
// into the body frame, the mooring stiffness and the model's total reach the force step, and
// its total force gains exactly the model's total.
TEST_F(MorisonLoop, ForceStepEvaluatesTheModel) {
  ASSERT_TRUE(build()) << slurp("run.LIS");
  struct Case {
    int itransform;
    double psi, speed;
  };
  const Case cases[] = {{0, kPi / 2, 0.5}, {3, kPi / 2, 0.5}, {3, kPi / 6, 1.5}, {0, 0.0, 0.0}};
  const double scale = 9.81 * 1025.0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.itransform * 1000 + static_cast<int>(k.psi * 100) + k.speed * 10);
    force_step_state = {};
    items_->ITRANSFORM = k.itransform;
    items_->SPEEDX = static_cast<float>(k.speed);
    items_->MOR_TOPSEL = 1;
    yaw(k.psi);
    main_loop_state.values.level_selector = 2;
    main_loop_state.runctl.it = 1;
    ASSERT_TRUE(returns([&] { force_main_call(*items_, main_loop_state.runctl); })) << slurp("run.LIS");
    const MorisonModel& m = morison_model;
    const ForceContext& c = *force_step_state.context;
    for (int i = 1; i <= 6; ++i)
      for (int j = 1; j <= 6; ++j) EXPECT_EQ(c.anchor_stiffness(i, j), m.mor_moor_stiff(i, j)) << i << j;

    // node 20 at (4, 0, -5): turned by the yaw only with ITRANSFORM not 0
    const double cs = std::cos(k.psi), sn = std::sin(k.psi);
    const V3 want_pos = k.itransform != 0 ? V3{4 * cs, 4 * sn, -5} : V3{4, 0, -5};
    for (int d = 1; d <= 3; ++d) EXPECT_NEAR(m.mor_node_pos(d, 2), want_pos[d - 1], 1e-5) << d;
    // the strip (wholly below the still-water plane) moves with the forward speed along the
    // earth x axis, seen in the body frame: R^T (U, 0, 0)
    ASSERT_EQ(m.mor_strip_wet(1), 1.0f);
    const V3 want_vel{k.speed * cs, -k.speed * sn, 0};
    for (int d = 1; d <= 3; ++d) EXPECT_NEAR(m.mor_strip_stru_vel(d, 1), want_vel[d - 1], 1e-6) << d;

    // the anchor line of the linear run pulls its initial force at rest, the tendon its pretension
    const Moorings mo;
    const double a = mo.in_deg * kPi / 180, b = mo.x_deg * kPi / 180, P = mo.pretension / scale;
    const V3 F{P * std::cos(a) * std::cos(b), P * std::cos(a) * std::sin(b), -P * std::sin(a)};
    const V3 M = cross({4, 0, -5}, F);
    for (int d = 1; d <= 3; ++d) {
      EXPECT_NEAR(m.mor_sum_anchor(d), F[d - 1], 1e-5 * P) << d;
      EXPECT_NEAR(m.mor_sum_anchor(d + 3), M[d - 1], 1e-5 * P * 6) << d;
    }
    EXPECT_NEAR(m.mor_sum_tendon(3), -mo.t_pretension / scale, 1e-6 * mo.t_pretension / scale);

    // the force step's total: the same pass without the model differs by the model's total
    const MotionHistories& h = main_loop_state.motion;
    std::array<float, 6> with{};
    for (int j = 1; j <= 6; ++j) {
      with[j - 1] = h.fstage(j);
      EXPECT_EQ(c.mor_total_force(j), m.mor_total(j)) << j;
    }
    items_->MOR_TOPSEL = 0;
    ASSERT_TRUE(returns([&] { force_main_call(*items_, main_loop_state.runctl); }));
    for (int j = 1; j <= 6; ++j)
      EXPECT_NEAR(with[j - 1] - h.fstage(j), m.mor_total(j), 1e-5 * (1 + std::fabs(m.mor_total(j)))) << j;
  }
}

// The model in the sectional loads, the geometry file, the per-step result output and the end of
// run: the geometry file is written from the model, a step record goes to the result file, and
// the clean-up releases the model.
TEST_F(MorisonLoop, StepsOfTheLoopBindGeometryOutputAndCleanUp) {
  ASSERT_TRUE(build()) << slurp("run.LIS");

  // the sectional loads of a box around everything: the moorings' restoring row is the negative
  // of the model's restoring sum
  items_->ITRANSFORM = 3;
  items_->SPEEDX = 0.5f;
  yaw(0.0);
  main_loop_state.values.level_selector = 2;
  ASSERT_TRUE(returns([&] { force_main_call(*items_, main_loop_state.runctl); })) << slurp("run.LIS");
  const float box[6] = {-100, 100, -100, 100, -100, 100}, q[3] = {0, 0, 0};
  float out[36];
  Mor_loads(morison_model, q, 0.0f, box, panel_model::MeshTransform{}, out);
  EXPECT_NE(out[6 * 4 + 2], 0.0f);  // the tendon and the anchor pull down

  // the output step stores the six slender-element force kinds of the pass from the module sums:
  // the total, then structure acceleration, fluid acceleration, drag, buoyancy with the
  // moorings and Froude-Krylov
  for (auto* a : {&arrays.local_added_mass, &arrays.local_damping, &arrays.local_stiffness}) *a = FArray<float, 2>(6, 6);
  output_state.sources.motion = &main_loop_state.motion;
  output_state.sources.attitude = &main_loop_state.attitude;
  main_loop_state.runctl.it = 1;
  main_loop_state.runctl.t = 0.1f;
  ASSERT_TRUE(returns([&] { output_main_call(*items_, main_loop_state.runctl); })) << slurp("run.LIS");
  const MorisonModel& m = morison_model;
  const FArray<float, 2>& stored = output_state.scratch.stored;
  const FArray<float, 1>* kinds[5] = {&m.mor_sum_stru_acc, &m.mor_sum_fluid_acc, &m.mor_sum_rel_vel, &m.mor_restoring,
                                      &m.mor_sum_froudek};
  for (int i = 1; i <= 6; ++i) {
    double total = 0;
    for (int k = 0; k < 5; ++k) {
      EXPECT_EQ(stored(i, 34 + k), (*kinds[k])(i)) << i << " " << 34 + k;
      total += (*kinds[k])(i);
    }
    EXPECT_NEAR(stored(i, 33), total, 1e-5 * (1 + std::fabs(total))) << i;
  }
  EXPECT_NE(stored(1, 36), 0.0f);  // the drag of the towed strip
  EXPECT_NE(stored(3, 37), 0.0f);  // the moorings

  // the geometry file: the counts (one strip; anchor and tendon records), the strip with its
  // length, then the fairlead node, the anchor's second node (none) and the tendon's node
  ASSERT_EQ(open_text(60, "run_geoMorison"), 0);
  ASSERT_TRUE(returns([&] { Mor_outgeo(morison_model, 60, items_->ALENGTH); }));
  ASSERT_EQ(fio::CLOSE(60), 0);
  const auto geo = lines_of("run_geoMorison");
  ASSERT_EQ(geo.size(), 5u);
  EXPECT_EQ(numbers(geo[0]), (std::vector<double>{1, 3}));
  EXPECT_EQ(numbers(geo[1]), (std::vector<double>{1, 1, 1, 4}));
  EXPECT_EQ(numbers(geo[2]), (std::vector<double>{2}));
  EXPECT_EQ(numbers(geo[3]), (std::vector<double>{0}));
  EXPECT_EQ(numbers(geo[4]), (std::vector<double>{1}));

  // one step of the result file: the time, the strip (wet), the anchor's two records and the
  // tendon pulling its pretension down
  ASSERT_EQ(open_text(61, "runMorison"), 0);
  ResultUnits units;
  units.morison_pressure = 61;
  OutputContext oc;
  oc.items = items_.get();
  oc.units = &units;
  oc.t = 0.5f;
  ASSERT_TRUE(returns([&] { morison_output_step(oc); }));
  ASSERT_EQ(fio::CLOSE(61), 0);
  const auto res = lines_of("runMorison");
  ASSERT_EQ(res.size(), 5u);
  EXPECT_NEAR(numbers(res[0]).at(0), 0.5 * std::sqrt(1.0 / 9.81), 5e-4);
  EXPECT_EQ(numbers(res[1]).at(3), 1.0);
  const auto tendon = numbers(res[4]);
  ASSERT_EQ(tendon.size(), 6u);
  EXPECT_NEAR(tendon[2], -Moorings{}.t_pretension, 1e-4 * Moorings{}.t_pretension);

  // the end of run releases the model and ends as a success
  ASSERT_TRUE(morison_model.built);
  solve_main_state.nstep = 20;
  input::inslv.restart_name = "run.restar";  // the end of run writes the restart file of the last step
  input::inslv.restart_unit = 70;
  reopen();
  ASSERT_TRUE(returns([&] { END_OF_RUN(*items_, main_loop_state.runctl); })) << slurp("run.LIS");
  EXPECT_TRUE(fs::exists("run.restar"));
  EXPECT_NE(slurp("run.LIS").find("FINISHED: SUCCESS"), std::string::npos);
  EXPECT_FALSE(morison_model.built);
  EXPECT_EQ(morison_model.nmor_node, 0);
  EXPECT_EQ(morison_model.items, nullptr);
}

}  // namespace
}  // namespace kelvo::solver::test
