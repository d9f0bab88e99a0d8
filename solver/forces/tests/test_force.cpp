// The force step: gravity, nonlinear inertia, hull damping and stiffness, propeller springs,
// auxiliary forces, the total of the pass and its debug lines.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "input/body_mass.hpp"
#include "input/inslv.hpp"
#include "panel_model/panel_model.hpp"
#include "platform/fio.hpp"
#include "solver/forces/force.hpp"
#include "solver/files/force_kinds.hpp"
#include "solver/forces/tests/force_rig.hpp"
#include "solver/core/tests/solver_fixture.hpp"

namespace kelvo::solver {
namespace {

using test::ForceRig;

// With six modes the weight is a force M e at the centre of gravity g, and its moment about the
// origin is g x F. For ILIN 0 the direction e is the small-angle form (theta, -phi, -1); otherwise
// it is minus the third row of EUL.
TEST(ForceGravity, RigidBodyForceAndMomentAboutOrigin) {
  struct Case {
    int ilin;
    float phi, theta;
    float eul31, eul32, eul33;  // third row of EUL (ILIN not 0)
  };
  // The last case gives EUL a third row with 0.97 in place of 1, so a step that used the angles
  // there would miss the expected values. In the second case F is (1, -0.5, -5) and the moment is
  // (2.625, 7.75, -0.25).
  const Case cases[] = {{0, 0, 0, 0, 0, 1}, {0, 0.1f, 0.2f, 0, 0, 1}, {1, 0.1f, 0.2f, -0.2f, 0.1f, 0.97f}};
  for (const auto& cs : cases) {
    ForceRig r;
    r.c.mass(1, 1) = 5.0f;
    r.items.XCG = 1.5f, r.items.YCG = -0.5f, r.items.ZCG = 0.25f, r.items.ILIN = cs.ilin;
    r.c.sdis(5, 4) = cs.phi, r.c.sdis(5, 5) = cs.theta;
    r.c.EUL(3, 1) = cs.eul31, r.c.EUL(3, 2) = cs.eul32, r.c.EUL(3, 3) = cs.eul33;
    FORCE(r.c, r.f);
    const double M = 5, e[3] = {cs.ilin == 0 ? cs.theta : -cs.eul31, cs.ilin == 0 ? -cs.phi : -cs.eul32,
                                cs.ilin == 0 ? -1.0 : -cs.eul33};
    const double F[3] = {M * e[0], M * e[1], M * e[2]}, g[3] = {1.5, -0.5, 0.25};
    const double want[6] = {F[0], F[1], F[2], g[1] * F[2] - g[2] * F[1], g[2] * F[0] - g[0] * F[2], g[0] * F[1] - g[1] * F[0]};
    for (int j = 1; j <= 6; ++j) EXPECT_NEAR(r.f.FG(j), want[j - 1], 1e-5) << "ILIN " << cs.ilin << " mode " << j;
  }
  // at rest: (0, 0, -M, -M YCG, M XCG, 0)
  ForceRig r;
  r.c.mass(1, 1) = 5.0f;
  r.items.XCG = 1.5f, r.items.YCG = -0.5f;
  FORCE(r.c, r.f);
  // All these numbers are exact in binary, hence the comparison without a tolerance.
  const float rest[6] = {0, 0, -5, 2.5f, 7.5f, 0};
  for (int j = 1; j <= 6; ++j) EXPECT_EQ(r.f.FG(j), rest[j - 1]);
}

// Beyond six modes the weight on mode j is e times the entries (j, 1), (j, 2) and (j, 3) of the
// mass matrix, so flexible modes get their share.
TEST(ForceGravity, FlexibleBodyUsesMassColumns) {
  ForceRig r(8);
  r.c.mass(7, 3) = 0.4f, r.c.mass(7, 1) = 0.2f, r.c.mass(8, 2) = 0.3f, r.c.mass(4, 3) = 0.7f;
  r.c.sdis(5, 4) = 0.1f, r.c.sdis(5, 5) = 0.2f;
  FORCE(r.c, r.f);
  const double e[3] = {0.2, -0.1, -1.0};
  // 0.2 * 0.2 - 1.0 * 0.4 = -0.36: both the surge and the heave column contribute.
  EXPECT_NEAR(r.f.FG(7), e[0] * 0.2 + e[2] * 0.4, 1e-6);
  EXPECT_NEAR(r.f.FG(8), e[1] * 0.3, 1e-6);
  EXPECT_NEAR(r.f.FG(4), e[2] * 0.7, 1e-6);  // the column form, not the moment of the weight
  // The 1.0 is the unit diagonal that ForceRig puts in the mass matrix.
  EXPECT_NEAR(r.f.FG(3), -1.0, 1e-6);
}

TEST(ForceInertia, PureRotationGivesGyroscopicMoment) {
  const double w[3] = {0.3, -0.2, 0.5};
  const double I[3][3] = {{4, 0.5, -0.2}, {0.5, 6, 0.1}, {-0.2, 0.1, 7}};
  for (const int ilin : {0, 1}) {
    ForceRig r;
    r.items.ILIN = ilin;
    for (int i = 0; i < 3; ++i) {
      // History level 5 is the one the step reads with the rig as built; modes 4 to 6 are the
      // rotation rates.
      r.c.svel(5, i + 4) = static_cast<float>(w[i]);
      for (int j = 0; j < 3; ++j) r.c.mass(i + 4, j + 4) = static_cast<float>(I[i][j]);
    }
    FORCE(r.c, r.f);
    double h[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) h[i] += I[i][j] * w[j];
    const double want[3] = {-(w[1] * h[2] - w[2] * h[1]), -(w[2] * h[0] - w[0] * h[2]), -(w[0] * h[1] - w[1] * h[0])};
    for (int d = 1; d <= 3; ++d) EXPECT_EQ(r.f.FINERT(d), 0.0f);
    // The term is nonlinear, so the linear run with ILIN 0 must leave it at zero even though the
    // body turns.
    for (int d = 0; d < 3; ++d) EXPECT_NEAR(r.f.FINERT(d + 4), ilin == 0 ? 0.0 : want[d], 1e-6) << d;
  }
}

TEST(ForceInertia, CentripetalForceOfOffsetCentreOfGravity) {
  ForceRig r;
  r.items.ILIN = 1;
  // ZCG lies along the yaw axis and so must add nothing; only XCG gives a force, 3 * 0.5 * 0.5 * 2
  // = 1.5.
  r.items.XCG = 2.0f, r.items.ZCG = -1.0f;
  r.c.mass(1, 1) = r.c.mass(2, 2) = r.c.mass(3, 3) = 3.0f;
  r.c.svel(5, 6) = 0.5f;  // yaw rate
  FORCE(r.c, r.f);
  // w x (w x rg) = -r^2 (XCG, 0, 0) for a yaw rate r: the force points outwards
  EXPECT_NEAR(r.f.FINERT(1), 3.0 * 0.25 * 2.0, 1e-6);
  EXPECT_NEAR(r.f.FINERT(2), 0.0, 1e-6);
  EXPECT_NEAR(r.f.FINERT(3), 0.0, 1e-6);
}

// One test loads each source of hull force with a different number, so that a missing or doubled
// term shows in the sum. Mode 7 checks that the matrices act beyond the rigid modes.
TEST(ForceHull, LinearQuadraticAndAdditionalTerms) {
  ForceRig r(7);
  auto& c = r.c;
  c.body_damping(7, 7) = 2.0f, c.body_damping(1, 7) = 1.0f;
  c.body_stiffness(7, 3) = 4.0f;
  r.c.add_damp(1, 1) = 1.0f, r.c.add_rest(3, 3) = 5.0f;
  // The first index is the mode that gets the force, the other two are the velocities multiplied.
  c.quadratic_damping(1, 2, 3) = 3.0f;
  c.svel(5, 1) = 0.2f, c.svel(5, 2) = -0.5f, c.svel(5, 3) = 0.4f, c.svel(5, 7) = 0.5f;
  c.sdis(5, 3) = 0.1f;
  FORCE(c, r.f);
  // Linear damping gives 1 * 0.5 from mode 7 and the additional matrix 1 * 0.2. The quadratic term
  // takes the size of velocity 2: with its sign, -0.5 * 0.4 would push the body along instead of
  // holding it. The sum is -1.3.
  EXPECT_NEAR(r.f.FHULLB(1), -0.5 - 0.2 - 3.0 * 0.5 * 0.4, 1e-6);
  EXPECT_NEAR(r.f.FHULLB(7), -1.0, 1e-6);
  EXPECT_NEAR(r.f.FHULLC(3), -0.5, 1e-6);
  // Row 7, column 3: heave of 0.1 loads the flexible mode with -4 * 0.1.
  EXPECT_NEAR(r.f.FHULLC(7), -0.4, 1e-6);
}

// Auxiliary forces of one point at the origin, samples at 0.5, 1 and 2 with fx 10, 20, 40.
TEST(ForceAux, InterpolationInTime) {
  struct Case {
    float t, fx;
  };
  // Before the first sample and after the last the end value holds. At 0.75, half way between the
  // samples at 0.5 and 1, the force is 10 + 0.5 * 10 = 15.
  const Case cases[] = {{-1.0f, 10}, {0.0f, 10}, {0.75f, 15}, {1.0f, 20}, {1.5f, 30}, {2.0f, 40}, {5.0f, 40}};
  for (const int rhs : {0, 1}) {
    for (const auto& cs : cases) {
      ForceRig r;
      input::AuxForceTable tab;
      tab.nfaux = 1, tab.nfaux_steps = 3, tab.faux_rhs = rhs, tab.faux_moments = 1;
      tab.faux_table.resize(6, 1, 3);
      tab.faux_table.fill(0.0f);
      tab.faux_times.resize(3);
      const float T[3] = {0.5f, 1.0f, 2.0f}, fx[3] = {10, 20, 40};
      for (int k = 1; k <= 3; ++k) {
        tab.faux_times(k) = T[k - 1];
        tab.faux_table(1, 1, k) = fx[k - 1];
        // The point sits at the origin, so its force has no arm and the total moment must be the
        // tabulated one alone.
        tab.faux_table(4, 1, k) = 0.1f * fx[k - 1];
      }
      tab.faux_points(1, 1) = 0, tab.faux_points(2, 1) = 0, tab.faux_points(3, 1) = 0;
      // The context keeps only the address; tab therefore lives in the same scope as the call of
      // FORCE.
      r.c.faux = &tab;
      r.c.t = cs.t;
      r.c.mass(1, 1) = 0.0f;  // no weight in the total
      FORCE(r.c, r.f);
      EXPECT_NEAR(r.f.FAUXTOT(1), cs.fx, 1e-4) << cs.t;
      EXPECT_NEAR(r.f.FAUXTOT(4), 0.1 * cs.fx, 1e-4) << cs.t;
      // With faux_rhs 1 the force is still evaluated and reported in FAUXTOT but stays out of the
      // total of the pass.
      EXPECT_NEAR(r.f.fstage(1), rhs == 0 ? cs.fx : 0.0f, 1e-4) << cs.t << " rhs " << rhs;
    }
  }
}

// faux_interval returns the upper sample k of the interval and the part f of it still ahead, which
// is the weight of the lower sample. At t 1.75 between 1 and 2 that is k 3 and f 0.25.
TEST(ForceAux, SampleIndexMovesForwardAcrossPasses) {
  FArray<float, 1> T(4);
  T(1) = 0, T(2) = 1, T(3) = 2, T(4) = 3;
  // The index is read and written by each call, so the search goes on from the last interval; the
  // times below only rise.
  int index = 2;
  struct Step {
    float t;
    int k;
    float f;
  };
  // The last step lands exactly on the final sample: the interval stays the last one and f is 0,
  // so the index never passes the end.
  const Step steps[] = {{0.5f, 2, 0.5f}, {1.5f, 3, 0.5f}, {1.75f, 3, 0.25f}, {2.5f, 4, 0.5f}, {3.0f, 4, 0.0f}};
  for (const auto& s : steps) {
    const auto w = faux_interval(T, 4, s.t, index);
    EXPECT_EQ(w.k, s.k) << s.t;
    EXPECT_FLOAT_EQ(w.f, s.f) << s.t;
    EXPECT_EQ(index, s.k);
  }
}

TEST(ForcePropellers, SpringForcesFormedAtTheStartOfEveryRun) {
  // first evaluation of a new run, and the first pass of a restarted one
  for (const int it : {0, 7}) {
    ForceRig r(7, 2);
    auto& in = r.items;
    in.TPROP = 2.0f, in.CPROP = 0.1f;
    in.XPROP(1) = -4, in.YPROP(1) = 1.0f, in.ZPROP(1) = -0.5f;
    in.XPROP(2) = -4, in.YPROP(2) = -1.0f, in.ZPROP(2) = -0.5f;
    // The stiffness comes from mass plus added mass, 4 + 1 = 5. For a period of 2, w is 3.1416 and
    // K about 49.3, shared equally by the two propellers.
    r.c.mass(1, 1) = 4.0f, r.c.added_mass(1, 1) = 1.0f;
    // The spring works on the surge integral and the damper on the surge velocity: F is about
    // -24.67 * 0.2 - 1.571 * 0.3 = -5.41 per propeller.
    r.c.surge_integral(5) = 0.2f, r.c.svel(5, 1) = 0.3f;
    r.c.it = it;
    r.c.debug_unit = 6;  // the spring lines of a new run go to the test's output
    FORCE(r.c, r.f);
    const double w = 6.2831855 / 2.0, K = 5.0 * w * w;
    const double k = K / 2, b = 2 * 0.1 * K / w / 2, F = -k * 0.2 - b * 0.3;
    EXPECT_NEAR(r.f.prop_stiffness, k, 1e-4 * k) << it;
    EXPECT_NEAR(r.f.prop_damping, b, 1e-4 * b) << it;
    for (int p = 1; p <= 2; ++p) {
      EXPECT_NEAR(r.f.prop_forces(1, p), F, 1e-4 * std::fabs(F));
      EXPECT_EQ(r.f.prop_forces(4, p), 0.0f);
      EXPECT_NEAR(r.f.prop_forces(5, p), -0.5 * F, 1e-4 * std::fabs(F));
      // The propellers sit at y of 1 and -1, so their yaw moments are opposite and cancel in the
      // total.
      EXPECT_NEAR(r.f.prop_forces(6, p), -in.YPROP(p) * F, 1e-4 * std::fabs(F));
      EXPECT_EQ(r.f.prop_forces(7, p), 0.0f);  // no shape: the flexible mode does not move
    }
    EXPECT_NEAR(r.f.fstage(1), 2 * F, 1e-4 * std::fabs(F)) << it;
  }
}

// Period 2 and mass 1 ask for a stiffness of about 9.87, far less than the 100 already present
// through the pilot. The difference would be negative, and both constants must then come out as
// zero.
TEST(ForcePropellers, NonPositiveConstantsAreZero) {
  ForceRig r(6, 1);
  r.items.TPROP = 2.0f, r.items.CPROP = 0.1f;
  r.c.mass(1, 1) = 1.0f;
  r.c.pilot_stiffness_1(1, 1) = 100.0f;
  FORCE(r.c, r.f);
  EXPECT_EQ(r.f.prop_stiffness, 0.0f);
  EXPECT_EQ(r.f.prop_damping, 0.0f);
}

// Gives each source a distinct share of the total and runs both stages, since the step stores its
// result at the history level of the stage.
TEST(ForceTotal, SumOfComponentsAndHistoryLevel) {
  for (const int stage : {1, 2}) {
    ForceRig r;
    auto& in = r.items;
    r.c.stage = stage;
    r.c.mass(1, 1) = 0.0f;  // no weight
    r.f.pressure_force(2) = 1.0f;
    in.IRUD = 2;
    // Rows are rudders and columns are modes. IRUD is 2, so the rows 0.5 and 0.25 count and the 99
    // in row 3 must stay out.
    r.c.pilot = [](ForceModule& f, int) { f.rudder_forces(1, 2) = 0.5f, f.rudder_forces(2, 2) = 0.25f, f.rudder_forces(3, 2) = 99; };
    r.c.n_regulators = 1;
    r.c.fin_forces = [](ForceModule& f) { f.Fregs(4) = 2.0f; };
    in.MANOEUVRE = true;
    r.c.manoeuvre_coef[0] = 1, r.c.manoeuvre_coef[1] = 2, r.c.manoeuvre_coef[2] = 3, r.c.manoeuvre_coef[3] = 4;
    in.SPEEDX = 2.0f;
    // Stage 1 works on level 4 and stage 2 on level 5; motions set at the other level would not be
    // seen.
    const int l = stage + 3;
    r.c.svel(l, 2) = 0.1f, r.c.svel(l, 6) = 0.01f, r.c.svel(l, 1) = 0.5f;
    in.USE_DLL = true;
    r.f.dll_forces(6, 1) = 7.0f;  // cleared by the step: the user library fills it afterwards
    FORCE(r.c, r.f);
    // The speed is SPEEDX plus the surge velocity, 2.0 + 0.5. Sway then gets (0.1 + 0.02) * 2.5 =
    // 0.3 and yaw (0.3 + 0.04) * 2.5 = 0.85.
    const double U = 2.5, v = 0.1, q = 0.01;
    EXPECT_NEAR(r.f.fstage(2), 1.0 + 0.75 + (v + 2 * q) * U, 1e-6);
    EXPECT_NEAR(r.f.fstage(4), 2.0, 1e-6);
    EXPECT_NEAR(r.f.fstage(6), (3 * v + 4 * q) * U, 1e-6);
    for (int j = 1; j <= 6; ++j) {
      EXPECT_EQ(r.f.sforce(l, j), r.f.fstage(j)) << j;
      // The level of the other stage must remain as allocated, or one pass would spoil the history
      // of the other.
      EXPECT_EQ(r.f.sforce(stage == 2 ? 4 : 5, j), 0.0f);
    }
  }
}

TEST(ForceTotal, SlenderElementTotalsJoinTheRigidModes) {
  ForceRig r(7);
  r.c.mass(3, 3) = 0.0f;  // no weight: with flexible modes it comes from the mass columns
  r.items.MOR_TOPSEL = 1;
  // The callback receives only the module, so it reaches the context through the captured rig. Its
  // results are ready before FORCE forms the total.
  r.c.mor_forces = [&r](ForceModule&, int) {
    for (int j = 1; j <= 6; ++j) r.c.mor_total_force(j) = static_cast<float>(j);
    r.c.mor_added_mass(2, 3) = 4.0f;
  };
  FORCE(r.c, r.f);
  for (int j = 1; j <= 6; ++j) EXPECT_EQ(r.f.sforce(5, j), static_cast<float>(j));
  // Only six slender-element totals exist; mode 7 must not pick up anything from them.
  EXPECT_EQ(r.f.sforce(5, 7), 0.0f);
  // The added mass is stored at the same history level as the forces.
  EXPECT_EQ(r.f.mor_added_mass_hist(5, 2, 3), 4.0f);
}

TEST(ForceInput, TakesTheWorkingUnitMatricesOfTheInputProcessing) {
  // inslv and grid are globals shared by the whole test program, so the test clears inslv first
  // and puts both back at its end.
  input::inslv = {};
  input::allocate_body_matrices(input::inslv.body, 7, 0, 0, 0);
  input::inslv.body.mass(1, 1) = 3.0f, input::inslv.body.mass(7, 3) = 0.5f;
  input::inslv.body.damping(7, 7) = 2.0f, input::inslv.body.stiffness(2, 2) = 4.0f;
  input::inslv.LINEAR_RESTORING(4, 4) = 2.0f;  // ADD_REST in working units
  input::inslv.displaced_volume = 3.0f;
  input::inslv.spring_flag = 4;
  panel_model::grid.waterline_xmax = 4.0f, panel_model::grid.waterline_xmin = -3.0f;
  panel_model::grid.mesh_transform = {};
  panel_model::grid.mesh_transform.x0 = 0.5f;
  ForceRig r(7);
  r.items.ADD_REST(4, 4) = 100.0f;  // as given, in dimensional units: not used
  // Replaces the matrices the rig had filled: mass(1, 1) must become 3, not stay at the rig's 1.
  r.c.bind_input(7);
  r.f.allocate(7, 0);
  EXPECT_EQ(r.c.mass(1, 1), 3.0f);
  EXPECT_EQ(r.c.mass(7, 3), 0.5f);
  EXPECT_EQ(r.c.body_damping(7, 7), 2.0f);
  EXPECT_EQ(r.c.body_stiffness(2, 2), 4.0f);
  EXPECT_EQ(r.c.displaced_volume, 3.0f);
  EXPECT_EQ(r.c.faux, &input::AUX_FORCE_TABLE);
  EXPECT_EQ(r.f.spring_count, 4);
  r.c.sdis(5, 4) = 0.5f;
  FORCE(r.c, r.f);
  // 2.0 * 0.5 with the sign of a restoring moment; the dimensional 100 would have given -50.
  EXPECT_EQ(r.f.FHULLC(4), -1.0f);
  EXPECT_EQ(r.f.spring_points(1, 1), 4.0f);
  EXPECT_EQ(r.f.spring_points(3, 1), -3.0f);
  EXPECT_EQ(r.f.spring_points_mesh(1, 1), 4.5f);  // moved back into the panel-model frame
  EXPECT_EQ(r.f.spring_points_mesh(3, 1), -2.5f);
  input::inslv = {};
  // An xmax below xmin stands for a waterline with no points yet.
  panel_model::grid.waterline_xmax = -1e15f, panel_model::grid.waterline_xmin = 1e15f;
  panel_model::grid.mesh_transform = {};
}

class ForceDebug : public test::InScratchDir {};

TEST_F(ForceDebug, LinesOnOutputStepsWithTagsAndScale) {
  for (const bool dll : {false, true}) {
    ForceRig r;
    auto& in = r.items;
    // Scales other than 1 make the printed numbers differ from the stored ones, so a line written
    // without scaling fails.
    in.GRAV = 4.0f, in.DENSITY = 0.5f, in.NSTEP_OUTPUT = 2, in.USE_DLL = dll;
    r.c.t = 2.0f;
    r.f.spring_stiffness(1, 1) = 1.0f;
    r.c.sdis(5, 1) = 0.5f;  // stretches spring 1
    std::vector<std::string> lines;
    const int s = test::run_with_listing("listing.txt", [&] {
      ASSERT_EQ(test::open_text(123, "debug.log"), 0);
      // NSTEP_OUTPUT is 2: step 2 is a multiple and writes, step 3 must leave the file alone.
      for (const int it : {2, 3}) {  // an output step, then one that is not
        r.c.it = it;
        FORCE(r.c, r.f);
      }
    });
    EXPECT_EQ(s, -1);
    lines = test::lines_of("debug.log");
    int mooring = 0, fdll = 0;
    for (const auto& l : lines) {
      // rfind with position 0 tests only the start of the line.
      mooring += l.rfind("FMOORING", 0) == 0;
      fdll += l.rfind("FDLL    ", 0) == 0;
    }
    // The four lines of force sets are written either way; USE_DLL changes only their tag.
    EXPECT_EQ(mooring, dll ? 0 : 4);
    EXPECT_EQ(fdll, dll ? 4 : 0);
    ASSERT_FALSE(lines.empty());
    // Time 2.0 is printed as 1 and the weight -1 as -2, DENSITY times GRAV. The text also fixes
    // the sign of each zero, which a numeric comparison would miss.
    EXPECT_EQ(lines[0], "FG       1.0000000E+00 0.0000000E+00-0.0000000E+00-2.0000000E+00 0.0000000E+00 0.0000000E+00-0.0000000E+00");
    bool hullb = false, hullc = false;
    for (const auto& l : lines) {
      hullb = hullb || l.rfind("FHULLB   1.0000000E+00", 0) == 0;
      hullc = hullc || l.rfind("FHULLC   1.0000000E+00", 0) == 0;
    }
    EXPECT_TRUE(hullb && hullc);
    EXPECT_EQ(lines.back().substr(0, 8), "FTOT    ");
    // the mooring force still enters the total: spring 1 pulls back by 0.5
    EXPECT_NEAR(r.f.fstage(1), -0.5, 1e-6);
    EXPECT_EQ(lines.size(), 10u);  // FG FV FINERT, four sets, FHULLB FHULLC FTOT: step 2 only
  }
}

TEST_F(ForceDebug, LongLinesWrapAfterHundredValues) {
  ForceRig r(150);
  r.items.NSTEP_OUTPUT = 1;
  const int s = test::run_with_listing("listing.txt", [&] {
    ASSERT_EQ(test::open_text(123, "debug.log"), 0);
    FORCE(r.c, r.f);
  });
  EXPECT_EQ(s, -1);
  const auto lines = test::lines_of("debug.log");
  ASSERT_GE(lines.size(), 2u);
  // The 150 values and the time make 151 fields of 14 characters: 100 on the first line after the
  // tag of 8, and 51 on the next, which has no tag.
  EXPECT_EQ(lines[0].size(), 8u + 100u * 14u);
  EXPECT_EQ(lines[1].size(), 51u * 14u);
}

// Each field of a line is its value edited alone by ES14.7 (the special values among them), and
// the lines break after 100 fields, the tag and the time in the first.
TEST_F(ForceDebug, FieldsAreTheValuesEditedAloneHundredToALine) {
  const float specials[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(), -0.0f, 3.4e38f, 1e-45f, -1.25e-7f, 9.9999999e9f};
  struct Case {
    int n;
    std::vector<std::size_t> fields;  // per line
  };
  // The time takes the first field, so 99 values fill a line exactly and 100 spill one field over.
  // With 199 values both lines are full and no empty third line may follow.
  const Case cases[] = {{1, {2}}, {8, {9}}, {99, {100}}, {100, {100, 1}}, {199, {100, 100}}, {200, {100, 100, 1}}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.n);
    ForceRig r(1);
    r.c.debug_unit = 123;
    r.c.t = 0.75f;
    std::vector<float> v(static_cast<std::size_t>(k.n));
    // The specials repeat, halved from the ninth value on, so that later fields differ from the
    // first round; half of 1e-45f rounds to zero.
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = specials[i % std::size(specials)] * (i < 8 ? 1.0f : 0.5f);
    std::string want = "TAG     ";
    want += fio::fstr("(ES14.7)", r.c.t);
    // Starts at 1 because the time is already on the line.
    std::size_t in_line = 1;
    std::vector<std::string> expected;
    for (const float x : v) {
      // The break comes before a value is added, not after, so a line that fills up with the last
      // value is not followed by an empty one.
      if (in_line == 100) {
        expected.push_back(want);
        want.clear();
        in_line = 0;
      }
      want += fio::fstr("(ES14.7)", x);
      ++in_line;
    }
    expected.push_back(want);
    ASSERT_EQ(test::open_text(123, "debug.log"), 0);
    force_debug_line(r.c, "TAG", v.data(), k.n);
    // Closes the unit so that everything written is in the file before it is read back.
    ASSERT_EQ(fio::CLOSE(123), 0);
    const auto lines = test::lines_of("debug.log");
    ASSERT_EQ(lines.size(), k.fields.size());
    for (std::size_t l = 0; l < lines.size(); ++l) {
      EXPECT_EQ(lines[l].size(), (l == 0 ? 8u : 0u) + 14u * k.fields[l]);
      EXPECT_EQ(lines[l], expected[l]);
    }
  }
}

TEST_F(ForceDebug, FailedWriteEndsTheRun) {
  ForceRig r;
  r.items.NSTEP_OUTPUT = 1;
  bool returned = false;
  // The file must exist beforehand, as it is opened read-only below.
  test::spit("debug.log", "");
  const int s = test::run_with_listing("listing.txt", [&] {
    ASSERT_EQ(test::open_text(123, "debug.log", true), 0);  // read-only: cannot be written
    FORCE(r.c, r.f);
    // Reached only if FORCE comes back. Together with the status 0, where a plain return gives -1,
    // it shows that the run was stopped inside the step.
    returned = true;
  });
  EXPECT_FALSE(returned);
  EXPECT_EQ(s, 0);
  EXPECT_EQ(test::slurp("listing.txt"), "ERROR: Not able to write into debug.log.\n");
  EXPECT_EQ(test::slurp("debug.log"), "");
}

TEST(ForceKinds, TableEntriesAndFileFlags) {
  EXPECT_EQ(FORCE_KIND_TABLE(6).title, FORCE_KIND_TABLE(19).title);
  EXPECT_EQ(FORCE_KIND_TABLE(31).title, FORCE_KIND_TABLE(32).title);
  // The title is compared letter by letter, its spelling and trailing blank included.
  EXPECT_EQ(FORCE_KIND_TABLE(12).title, "Auxilary forces ");
  EXPECT_EQ(FORCE_KIND_TABLE(40).frc_suffix, "_dll.frc");
  EXPECT_EQ(FORCE_KIND_TABLE(40).ld_suffix, "_fdll.ld");
  EXPECT_EQ(FORCE_KIND_TABLE(1).frc_suffix, "_inertia.frc");
  EXPECT_EQ(FORCE_KIND_TABLE(38).title, "Froude-krylov forces on pressure area elements");
  // Kinds run from 1 to 40; the numbers on either side must throw and not read past the table.
  EXPECT_THROW((void)FORCE_KIND_TABLE(0), std::out_of_range);
  EXPECT_THROW((void)FORCE_KIND_TABLE(41), std::out_of_range);
  // every force-file suffix ends in ".frc", every load-file suffix in ".ld", and apart from
  // kind 40 both share their stem
  for (int k = 1; k <= kForceKinds; ++k) {
    const auto& e = FORCE_KIND_TABLE(k);
    ASSERT_GT(e.frc_suffix.size(), 4u);
    EXPECT_EQ(e.frc_suffix.substr(e.frc_suffix.size() - 4), ".frc") << k;
    EXPECT_EQ(e.ld_suffix.substr(e.ld_suffix.size() - 3), ".ld") << k;
    if (k != 40) {
      EXPECT_EQ(e.frc_suffix.substr(0, e.frc_suffix.size() - 4), e.ld_suffix.substr(0, e.ld_suffix.size() - 3)) << k;
    }
  }
  const std::string block = load_suffix_block();
  // The block is 40 fields of 40 characters without separators, so kind k starts at (k - 1) * 40
  // and short suffixes are padded with blanks.
  ASSERT_EQ(block.size(), 1600u);
  EXPECT_EQ(block.substr(39 * 40, 40), std::string("_fdll.ld") + std::string(32, ' '));
  EXPECT_EQ(block.substr(0, 12), "_inertia.ld ");

  FArray<int, 1> flags(40);
  flags.fill(0);
  // Covers a positive, a zero and a negative flag, plus kinds 24 to 29, where the force file does
  // not follow the kind's own flag.
  flags(24) = 1, flags(26) = 0, flags(28) = 1, flags(5) = 2, flags(9) = -1;
  struct Case {
    int k;
    bool force, load;
  };
  // Kinds 25, 26 and 27 all have flag 0, yet 25 and 26 want a force file and 27 does not; 28 has
  // flag 1 and wants only a load file. For 5, 9 and 1 any non-zero flag gives the force file, and
  // the load file needs a positive one.
  const Case cases[] = {{24, true, true}, {25, true, false}, {26, true, false}, {27, false, false}, {28, false, true},
                        {29, false, false}, {5, true, true}, {9, true, false}, {1, false, false}};
  for (const auto& cs : cases) {
    EXPECT_EQ(force_file_wanted(flags, cs.k), cs.force) << cs.k;
    EXPECT_EQ(load_file_wanted(flags, cs.k), cs.load) << cs.k;
  }
}

}  // namespace
}  // namespace kelvo::solver
