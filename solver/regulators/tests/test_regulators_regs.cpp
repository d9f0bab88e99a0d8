// The regulator forces of a pass: global fins, hull fins, controlled foils, the selected
// intermediate variables and their file, the commit of the foil states and the run's entries.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "input/kelvo_inp_items.hpp"
#include "panel_model/panel_model.hpp"
#include "solver/core/arrays.hpp"
#include "waves/iwave.hpp"
#include "solver/core/force_context.hpp"
#include "solver/regulators/regulators.hpp"
#include "solver/core/tests/solver_fixture.hpp"

namespace kelvo::solver::test {
namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// RegsPass keeps pointers into these arrays, not copies, so the Histories object must outlive each
// pass made from it, and a value set after pass() is still seen by REGS. The first index is the
// time level, 5 being the newest, and the second is the motion component.
struct Histories {
  FArray<float, 2> sdis{{1, 5}, {1, 6}}, svel{{1, 5}, {1, 6}}, sacc{{1, 5}, {1, 6}};
  FArray<float, 1> x0{{1, 5}}, y0{{1, 5}};
  // Kind 2 is a pass inside the time loop, which works at level 5; kind 1 is the initial
  // evaluation, which works one level back. The step of 0.1 enters the filter, actuator and
  // derivative numbers expected further down.
  RegsPass pass(int kind = 2) const {
    RegsPass c;
    c.kind = kind;
    c.sdis = &sdis, c.svel = &svel, c.sacc = &sacc, c.x0tvg = &x0, c.y0tvg = &y0;
    c.dt = 0.1f;
    return c;
  }
};

void set_system(int i, int model, int members, int nrp) {
  // NRS only grows here, so systems may be set in any order, but a test that wants fewer systems
  // than before must reset regulators first.
  regulators.NRS = std::max(regulators.NRS, i);
  regulators.MODEL(i) = model, regulators.MEMBER(i) = members, regulators.NRP(i) = nrp;
}

class Regs : public InScratchDir {
 protected:
  void SetUp() override {
    InScratchDir::SetUp();
    // regulators is global state, so systems, parameters and selections of an earlier test would
    // otherwise take part in this one.
    regulators = {};
  }
  Histories h;
  FArray<float, 1> F{6};
};

// ---------------------------------------------------------------------------------------------
// Global fins.

TEST_F(Regs, GlobalFinsAddTheirRollMomentOnly) {
  // P1..P8 (converted): CL-like factor, area, lever, speed factor, a0, a1, period, phase
  const float P[8] = {1.5f, 2.0f, 3.0f, 0.5f, 0.2f, 0.1f, 4.0f, 0.3f};
  const float U = 2.0f, t = 0.7f, phi = 0.05f, phidot = -0.2f;
  h.sdis(5, 4) = phi, h.svel(5, 4) = phidot;
  struct Case {
    int model;
    float t;
    float angle;
  };
  const float twopi = 6.283185f;
  // With these numbers the sine case gives 0.2 + 0.1 * sin(1.40) = 0.299 and the square wave takes
  // its upper value 0.3. The feedback case gives 0.2 + 0.1 * 0.05 + 4 * (-0.2) = -0.595, so
  // parameter 7 serves as a period in the first two models and as the gain on the roll rate in
  // 443.
  const std::vector<Case> cases = {
      {441, t, P[4] + P[5] * std::sin(twopi * t / P[6] + P[7])},
      {442, t, std::sin(twopi * t / P[6] + P[7]) > 0 ? P[4] + P[5] : P[4] - P[5]},
      {442, 0.0f, 0.0f},  // s exactly 0 (phase 0 below): P5 - P6
      {443, t, P[4] + P[5] * phi + P[6] * phidot},
  };
  for (const Case& k : cases) {
    // Each case starts from an empty state, so that an intermediate variable left by the previous
    // model cannot satisfy the checks of this one.
    regulators = {};
    set_system(1, k.model, 1, 8);
    for (int n = 1; n <= 8; ++n) regulators.rp(1, 1, n) = P[n - 1];
    float angle = k.angle;
    // Time 0 marks the edge case. With the phase cleared too, the sine is exactly 0 and the test
    // "greater than 0" fails, so the angle is the lower value 0.2 - 0.1 = 0.1.
    if (k.t == 0.0f) {
      regulators.rp(1, 1, 8) = 0.0f;
      angle = P[4] - P[5];
    }
    RegsPass c = h.pass();
    c.U = U, c.t = k.t;
    // The filling with 9 shows that REGS sets the six components itself and does not add to what
    // the caller left there.
    F.fill(9.0f);
    REGS(c, F);
    // The speed at the fin is 2 * 0.5 = 1, so L = 1.5 * angle. For model 443 that is -0.8925, and
    // the lever of 3 makes the roll moment -2.6775.
    const double L = 0.5 * P[0] * P[1] * (U * P[3]) * (U * P[3]) * angle;
    EXPECT_NEAR(F(4), P[2] * L, 1e-6) << k.model;
    for (int n : {1, 2, 3, 5, 6}) EXPECT_EQ(F(n), 0.0f) << k.model;
    EXPECT_NEAR(regulators.ivval(60), L, 1e-6);
    // The meaning of an intermediate variable's number depends on the model: 59 is the angle in
    // degrees here, but the lift for a hull fin, while 60 is the lift of a global fin.
    EXPECT_NEAR(regulators.ivval(59), angle * 180.0 / 3.1415925, 1e-4);
    // A global fin acts through its roll moment alone and registers no point force, whereas each
    // hull fin or foil adds one.
    EXPECT_EQ(regulators.npoint, 0);
  }
}

TEST_F(Regs, NoSystemsGiveZeroAndWriteNothing) {
  // A non-zero start is needed here: with no system to add a force, zeros at the end can come only
  // from the clearing inside REGS.
  F.fill(3.0f);
  REGS(h.pass(1), F);
  for (int n = 1; n <= 6; ++n) EXPECT_EQ(F(n), 0.0f);
}

// Two systems of one model: the selections are keyed by system, one each.
TEST_F(Regs, TwoSystemsOfOneModelSelectOneValueEachIntoTheFile) {
  for (int i = 1; i <= 2; ++i) {
    set_system(i, 441, 1, 8);
    // The amplitude is 0, so the angle is the constant 0.1 * i at any time. The two lifts become
    // 0.2 and 0.4, which tells the systems apart in the file.
    const float P[8] = {1, 1, 1, 1, 0.1f * i, 0, 1, 0};
    for (int n = 1; n <= 8; ++n) regulators.rp(i, 1, n) = P[n - 1];
    // A selection is model, member and variable number. Both columns are identical here, so ivsys
    // is the one entry that binds each selection to its own system; without it both would show the
    // same lift.
    regulators.IVTAB(1, i) = 441, regulators.IVTAB(2, i) = 1, regulators.IVTAB(3, i) = 60;
    regulators.ivsys(i) = i;
  }
  regulators.NIVS = 2;
  regulators.selected(3) = 123.0f;  // beyond the selections: must stay
  ASSERT_EQ(open_text(REG_OUTPUT_UNIT, "iv.dat"), 0);
  regulators.iv_unit = REG_OUTPUT_UNIT;
  // The same pass object is used as the initial evaluation and then as a loop pass, which shows
  // that the heading is written once while the values are written per pass.
  RegsPass c = h.pass(1);
  c.U = 2.0f;
  const int st = run_until_stop([&] {
    REGS(c, F);
    c.kind = 2;
    REGS(c, F);
  });
  EXPECT_EQ(st, 0);
  EXPECT_NEAR(regulators.selected(1), 0.5 * 4 * 0.1, 1e-6);
  EXPECT_NEAR(regulators.selected(2), 0.5 * 4 * 0.2, 1e-6);
  EXPECT_EQ(regulators.selected(3), 123.0f);
  const std::vector<std::string> l = lines_of("iv.dat");
  // Five heading lines come first, then per pass one time line and one line for each of the two
  // selections, 5 + 2 * 3 = 11. The second system's value therefore stands at index 7 and again at
  // index 10.
  ASSERT_EQ(l.size(), 5u + 2 * 3u) << slurp("iv.dat");
  EXPECT_EQ(l[0], " Intermediate variables listed:");
  EXPECT_EQ(l[1], " First variable is Time. The other  2 are:");
  EXPECT_EQ(l[3], "    441      1     60   Lift force on active fin.");
  EXPECT_TRUE(contains(l[5], "Time[\"nondim\"]")) << l[5];
  EXPECT_EQ(l[6], "441  1 60   0.20000E+00   Lift force on active fin.");
  EXPECT_EQ(l[7], "441  1 60   0.40000E+00   Lift force on active fin.");
  EXPECT_TRUE(contains(l[8], "Time[\"nondim\"]"));
  EXPECT_EQ(l[10], l[7]);
}

// ---------------------------------------------------------------------------------------------
// Hull fins.

// A hull fin on panel 3 at (2, 1, -1), fin frame e1 = x, n' = y, e3 = z.
void hull_fin(int i, int model, float CL, float area, float b1, float b2, float b3, float b4) {
  // Parameters 7 and 8 are the lift factor and area, 10 to 13 the control constants b1 to b4, 19
  // the hull panel, 20 the mirror flag and 21 to 29 the fin frame. The other parameters keep what
  // regulators held, so callers start from a reset state.
  set_system(i, model, 1, 29);
  auto& rp = regulators.rp;
  rp(i, 1, 7) = CL, rp(i, 1, 8) = area;
  rp(i, 1, 10) = b1, rp(i, 1, 11) = b2, rp(i, 1, 12) = b3, rp(i, 1, 13) = b4;
  rp(i, 1, 19) = 3, rp(i, 1, 20) = 0;
  const float frame[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  for (int k = 0; k < 9; ++k) rp(i, 1, 21 + k) = frame[k];
}

// Replaces the lookup of the hull panel by a fixed point and inflow speed, and checks that the
// panel asked for is the one in parameter 19. The speed is captured by value, so the returned pass
// does not depend on the argument's lifetime.
RegsPass with_panel(RegsPass c, float speed) {
  c.hull_panel = [speed](int J, float p[3], float& s) {
    EXPECT_EQ(J, 3);
    p[0] = 2, p[1] = 1, p[2] = -1;
    s = speed;
  };
  return c;
}

TEST_F(Regs, AHullFinLiftsAlongE3WithItsGeneralisedMoments) {
  hull_fin(1, 451, 2.0f, 0.5f, 0.1f, 0.0f, 1.0f, 0.0f);
  const float V = 3.0f;
  RegsPass c = with_panel(h.pass(), V);
  REGS(c, F);
  // This gives 0.5 * 2 * 0.5 * 9 * 0.1 = 0.45. At the point (2, 1, -1) a purely vertical force
  // then yields a roll moment of 0.45, a pitch moment of -0.9 and no yaw moment.
  const double L = 0.5 * 2.0 * 0.5 * V * V * 0.1;
  EXPECT_NEAR(regulators.ivval(57), V, 1e-6);
  EXPECT_NEAR(regulators.ivval(59), L, 1e-6);
  EXPECT_NEAR(F(3), L, 1e-6);
  EXPECT_NEAR(F(4), 1.0 * L, 1e-6);   // (0, -z, y) . (0, 0, L)
  EXPECT_NEAR(F(5), -2.0 * L, 1e-6);  // (z, 0, -x) . (0, 0, L)
  EXPECT_EQ(F(6), 0.0f);
  EXPECT_EQ(regulators.npoint, 1);
  EXPECT_EQ(regulators.point_xyz(1, 1), 2.0f);
  EXPECT_NEAR(regulators.point_force(3, 1), L, 1e-6);
  EXPECT_EQ(regulators.point_force(4, 1), 0.0f);
  EXPECT_NEAR(regulators.ivval(16), L, 1e-6);
}

TEST_F(Regs, AHullFinWithoutInflowGivesNoLift) {
  // The angle lies between 0.1 and 0.5 whatever the time, so the zero forces can only stem from
  // the missing inflow speed and not from a zero angle.
  hull_fin(1, 451, 2.0f, 0.5f, 0.3f, 0.2f, 1.0f, 0.0f);
  REGS(with_panel(h.pass(), 0.0f), F);
  for (int n = 1; n <= 6; ++n) EXPECT_EQ(F(n), 0.0f);
  EXPECT_EQ(regulators.ivval(59), 0.0f);
}

TEST_F(Regs, FinAnglesByControlMode) {
  const float b1 = 0.1f, b3 = 2.0f, b4 = 0.4f;
  h.sdis(5, 4) = 0.2f, h.svel(5, 4) = -0.5f;
  struct Case {
    int metcon;
    float b2, t, angle;
  };
  const float t = 0.3f;
  // The square wave is tried in both halves: at t = 0.3 the argument is 1.34 and the angle 0.15,
  // at t = 1.5 it is 5.11 and the angle 0.05. Mode 3 uses b2 and b3 as gains on roll and roll
  // rate, 0.1 + 0.05 * 0.2 + 2 * (-0.5) = -0.89, whereas modes 1 and 2 use b3 as the period.
  const std::vector<Case> cases = {
      {1, 0.0f, t, b1},
      {2, 0.0f, t, b1},
      {1, 0.05f, t, b1 + 0.05f * std::sin(6.2831841f * t / b3 + b4)},
      {2, 0.05f, t, std::sin(6.283185f * t / b3 + b4) > 0 ? b1 + 0.05f : b1 - 0.05f},
      {2, 0.05f, 1.5f, std::sin(6.283185f * 1.5f / b3 + b4) > 0 ? b1 + 0.05f : b1 - 0.05f},
      {3, 0.05f, t, b1 + 0.05f * 0.2f + b3 * -0.5f},
  };
  for (const Case& k : cases) {
    regulators = {};
    // The last digit of models 451 to 453 is the control mode that is also handed to fins
    // directly.
    hull_fin(1, 450 + k.metcon, 1, 1, b1, k.b2, b3, b4);
    RegsPass c = with_panel(h.pass(), 1.0f);
    c.t = k.t;
    FArray<float, 1> w(6);
    EXPECT_FLOAT_EQ(fins(c, 1, 1, k.metcon, w), k.angle) << k.metcon << " " << k.t;
  }
  // every t gives the constant angle without amplitude
  regulators = {};
  hull_fin(1, 451, 1, 1, b1, 0, b3, b4);
  FArray<float, 1> w(6);
  for (float tt : {0.0f, 0.7f, 13.1f}) {
    RegsPass c = with_panel(h.pass(), 1.0f);
    c.t = tt;
    // The comparison is exact because a zero amplitude must leave b1 unchanged to the last bit,
    // whatever the sine returns.
    EXPECT_EQ(fins(c, 1, 1, 1, w), b1);
  }
}

TEST_F(Regs, ControlMode4IsRefused) {
  hull_fin(1, 451, 1, 1, 0, 0, 1, 0);
  FArray<float, 1> w(6);
  const RegsPass c = with_panel(h.pass(), 1.0f);
  // The refusal is expected to end with status 0, so the status cannot prove it; the two texts in
  // the listing do.
  EXPECT_EQ(run_with_listing("run.LIS", [&] { (void)fins(c, 1, 1, 4, w); }), 0);
  EXPECT_TRUE(contains(slurp("run.LIS"), "ERROR: Error detected in fins:"));
  EXPECT_TRUE(contains(slurp("run.LIS"), "METCON =            4"));
}

TEST_F(Regs, AMirroredFinTakesTheFlowPartsByTheMirrorRule) {
  hull_fin(1, 451, 1, 1, 0, 0, 1, 0);
  regulators.rp(1, 1, 20) = 1;
  RegsPass c = with_panel(h.pass(), 0.0f);
  // The callback receives the mirror flag and the kind of pass, and fills the flow components into
  // a buffer whose entry n - 1 is intermediate variable n. Each flow part has its own power of
  // ten, so the sum shows which sign every part received.
  c.hull_flow = [](int, bool mirror, int kind, float* s) {
    EXPECT_TRUE(mirror);
    EXPECT_EQ(kind, 2);
    auto put = [&](int n, float x, float y, float z) { s[n - 1] = x, s[n] = y, s[n + 1] = z; };
    put(21, 1, 1, 1);         // base flow: y negated
    put(24, 10, 10, 10);      // symmetric local flow: y negated
    put(27, 100, 100, 100);   // antisymmetric local flow: x, z negated
    put(33, 1000, 1000, 1000);  // antisymmetric memory flow: x, z negated
  };
  REGS(c, F);
  EXPECT_EQ(regulators.ivval(22), -1.0f);
  // The x and z sums are 1 + 10 - 100 - 1000 = -1089 and the y sum is +1089. A single wrong sign
  // would change one recognisable decimal place.
  EXPECT_EQ(regulators.ivval(42), 1 + 10 - 100 - 1000);
  EXPECT_EQ(regulators.ivval(43), -1 - 10 + 100 + 1000);
  EXPECT_EQ(regulators.ivval(44), 1 + 10 - 100 - 1000);
}

TEST_F(Regs, TheHullFinTraceGoesToTheOpenEchoOnly) {
  hull_fin(1, 452, 2.0f, 0.5f, 0.1f, 0.0f, 1.0f, 0.0f);
  const RegsPass c1 = with_panel(h.pass(1), 1.0f);
  REGS(c1, F);  // echo not open: nothing written, no file made
  // fort.N is the name gfortran's run-time gives to a unit that is written without an OPEN, so
  // such a file would betray a write to the closed echo.
  EXPECT_FALSE(fs::exists("fort.78"));
  ASSERT_EQ(open_text(REG_ECHO_UNIT, "echo.out"), 0);
  regulators.echo_unit = REG_ECHO_UNIT;
  regulators.IPRINT = 1;
  // One initial and one loop pass are run with the echo open. Counts of 2 below therefore mean one
  // line per pass, and counts of 1 mean a line bound to the initial evaluation.
  const int st = run_until_stop([&] {
    REGS(c1, F);
    REGS(with_panel(h.pass(2), 1.0f), F);
  });
  EXPECT_EQ(st, 0);
  const std::vector<std::string> e = lines_of("echo.out");
  // Whole lines are compared, so the leading blanks and the column widths of the echo are fixed by
  // these checks too.
  auto count = [&](const std::string& line) { return std::count(e.begin(), e.end(), line); };
  EXPECT_EQ(count(" Enters Subroutine REGS first time."), 1);
  EXPECT_EQ(count("     Parameters for Member number:       1"), 1);
  EXPECT_EQ(count("  Test Print from Regs Model 453: "), 2);
  EXPECT_EQ(count(" Metcon               2"), 2);
  EXPECT_EQ(count(" J                    3"), 2);
  EXPECT_EQ(count(" CL             2.00000"), 4);  // trace and the line after the call
  EXPECT_EQ(count(" Par. etter Fins: "), 2);
  EXPECT_EQ(count(" Exit from Subroutine REGS."), 1);  // IPRINT 1: the initial evaluation only
}

TEST(MemoryFlow, StencilDifferencesAlongTheFrameTangentsPlusTheKnownNormalVelocity) {
  // Powers of two make the result of each difference unique, so a swapped stencil point cannot go
  // unnoticed. The sums are small integers that float holds exactly, which permits the exact
  // comparison below.
  const float q[9] = {1, 2, 4, 8, 16, 32, 64, 128, 256};
  // rows t1 = (1,0,0), t2 = (0,0,1), n = (0,-1,0) stored column by column
  const float f[9] = {1, 0, 0, 0, 0, -1, 0, 1, 0};
  const std::array<float, 3> v = memory_flow_velocity(q, 5.0f, f);
  // The differences along the two tangents weigh the middle row with 6 and the outer rows with 1:
  // N = 4 * (3 + 144 + 192) = 1356 and M = 4 * (63 + 756 + 252) = 4284. The normal points along
  // -y, so the normal velocity 5 appears as -5 in v[1].
  const float N = 4 * ((4 - 1) + 6 * (32 - 8) + (256 - 64));
  const float M = 4 * ((64 - 1) + 6 * (128 - 2) + (256 - 4));
  EXPECT_EQ(v[0], N);
  EXPECT_EQ(v[1], -5.0f);
  EXPECT_EQ(v[2], M);
}

// ---------------------------------------------------------------------------------------------
// Controlled foils.

// A foil at (1, 0, -2) with lift direction z, roll response (IETA 3), static filter and
// actuator.
void foil(int i, float b1, float a1) {
  // Parameters 3 to 5 are the position, 6 to 8 the lift direction, 9 the response, 13 and 14 the
  // actuator's a1 and a2, and 16 to 18 the filter's b1 to b3. Parameter 19 is the gain that makes
  // the demand -2 times the response, and 42 is the exponent of the lift law. With a2, b2 and b3
  // zero, filter and actuator have no dynamics.
  set_system(i, 711, 1, 42);
  auto& rp = regulators.rp;
  const float P[22] = {1.2f, 0.5f, 1, 0, -2, 0, 0, 1, 3, 0, 0, 0, a1, 0, 0, b1, 0, 0, 2.0f, 1.0f, 0.0f, 0.0f};
  for (int k = 1; k <= 22; ++k) rp(i, 1, k) = P[k - 1];
  rp(i, 1, 42) = 1.0f;
}

TEST_F(Regs, AStaticFoilFollowsTheDemandWithinThePass) {
  foil(1, 4.0f, 3.0f);
  h.sdis(5, 4) = 0.1f;
  RegsPass c = h.pass();
  c.U = 2.0f;
  REGS(c, F);
  const float e = -2.0f * 0.1f;
  // Without dynamics the filter output is simply e / b1 = -0.2 / 4 = -0.05, and the actuator takes
  // it over at once. Both go straight into the current slots 23 and 27, where a dynamic foil would
  // write the next-value slots 24 and 28.
  EXPECT_FLOAT_EQ(regulators.rp(1, 1, 23), e / 4.0f);
  EXPECT_FLOAT_EQ(regulators.rp(1, 1, 27), e / 4.0f);
  EXPECT_FLOAT_EQ(regulators.ivval(3), regulators.ivval(4));
  EXPECT_FLOAT_EQ(regulators.rp(1, 1, 35), 0.1f);  // the response in the newest slot
  // ILIN = 0: alpha_i = (d_f . n) / U = 0, so the lift is linear in alpha
  const double L = 1.2 * 0.5 * 0.5 * 4.0 * (e / 4.0);
  EXPECT_NEAR(F(3), L, 1e-6);
  EXPECT_NEAR(F(5), -1.0 * L, 1e-6);
  EXPECT_EQ(regulators.npoint, 1);
}

TEST_F(Regs, TheLiftLawTakesTheRoundedExponent) {
  foil(1, 1.0f, 1.0f);
  regulators.rp(1, 1, 41) = 0.5f;  // total angle 0.5 with no response
  // The exponent 2.5 is rounded to 3, giving 0.5^3 = 0.125. Used as it stands it would give 0.177,
  // and rounded down 0.25, so the check separates the three.
  regulators.rp(1, 1, 42) = 2.5f;
  RegsPass c = h.pass();
  c.U = 1.0f;
  REGS(c, F);
  EXPECT_NEAR(F(3), 1.2 * 0.5 * 0.5 * 0.125, 1e-7);
}

TEST_F(Regs, DynamicFilterAndActuatorStepFromTheCommittedState) {
  foil(1, 2.0f, 3.0f);
  auto& rp = regulators.rp;
  rp(1, 1, 17) = 0.5f, rp(1, 1, 18) = 0.25f;  // b2, b3
  rp(1, 1, 14) = 0.4f;                          // a2 (a3 = 0)
  // The odd slots 23, 25 and 27 hold the committed filter output, its rate and the foil angle; the
  // even slots after them receive the values for the next step.
  rp(1, 1, 23) = 0.2f, rp(1, 1, 25) = 0.1f, rp(1, 1, 27) = 0.05f;
  h.sdis(5, 4) = 0.1f;
  RegsPass c = h.pass();
  c.U = 1.0f;
  REGS(c, F);
  const float dt = 0.1f, e = -0.2f;
  // Each next value is one explicit step from committed values alone: the output becomes 0.21, its
  // rate 0.1 - 0.65 * 0.1 / 0.25 = -0.16, and the angle 0.05 + 0.15 * 3 * 0.1 / 0.4 = 0.1625.
  // Because the odd slots stay as they are, a pass can be repeated within a step without advancing
  // the controller.
  EXPECT_FLOAT_EQ(rp(1, 1, 24), 0.2f + 0.1f * dt);
  EXPECT_FLOAT_EQ(rp(1, 1, 26), 0.1f + (e - 2.0f * 0.2f - 0.5f * 0.1f) * dt / 0.25f);
  EXPECT_FLOAT_EQ(rp(1, 1, 28), 0.05f + (0.2f - 0.05f) * 3.0f * dt / 0.4f);
  EXPECT_FLOAT_EQ(rp(1, 1, 23), 0.2f);  // committed values untouched by a pass
  EXPECT_FLOAT_EQ(regulators.ivval(3), 0.05f);
}

TEST_F(Regs, ZeroB1OrA1IsRefused) {
  // In a static foil the filter output is e / b1, which has no value for b1 = 0. The constants are
  // tried one at a time, so that each message is shown to belong to its own cause.
  for (const auto& [b1, a1, line] : std::vector<std::tuple<float, float, std::string>>{
           {0.0f, 1.0f, "b1=0.0 is not implemented!"}, {1.0f, 0.0f, "a1=0.0 is not legal!"}}) {
    regulators = {};
    foil(1, b1, a1);
    RegsPass c = h.pass();
    c.U = 1.0f;
    EXPECT_EQ(run_with_listing("run.LIS", [&] { REGS(c, F); }), 0);
    const std::string l = slurp("run.LIS");
    EXPECT_TRUE(contains(l, "ERROR: Error detected in fins711calc:")) << l;
    EXPECT_TRUE(contains(l, line)) << l;
  }
}

TEST_F(Regs, AFoilLiftingAlongXIsRefused) {
  foil(1, 1.0f, 1.0f);
  // The second value leaves the vector (0, 0, 0), which has no direction at all; it must end with
  // the same message as the vector along x.
  for (const float nx : {1.0f, 0.0f}) {  // along x, and without length
    regulators.rp(1, 1, 6) = nx, regulators.rp(1, 1, 7) = 0, regulators.rp(1, 1, 8) = 0;
    RegsPass c = h.pass();
    c.U = 1.0f;
    EXPECT_EQ(run_with_listing("run.LIS", [&] { REGS(c, F); }), 0);
    const std::string l = slurp("run.LIS");
    EXPECT_TRUE(contains(l, "Lift direction is along x-axis.")) << l;
    EXPECT_TRUE(contains(l, "nvec(3) = ")) << l;
  }
}

TEST_F(Regs, AFoilAboveTheWaveSurfaceGivesNoLiftButKeepsItsStates) {
  foil(1, 4.0f, 3.0f);
  regulators.rp(1, 1, 5) = 0.5f;  // above the calm surface
  h.sdis(5, 4) = 0.1f;
  RegsPass c = h.pass();
  c.ILIN = 1;
  c.U = 2.0f;
  REGS(c, F);
  // The force vanishes but the response slot and the filter output, -0.2 / 4 = -0.05, are still
  // updated. The controller thus goes on with an unbroken history when the foil enters the water
  // again.
  for (int n = 1; n <= 6; ++n) EXPECT_EQ(F(n), 0.0f);
  EXPECT_FLOAT_EQ(regulators.rp(1, 1, 35), 0.1f);
  EXPECT_FLOAT_EQ(regulators.rp(1, 1, 23), -0.05f);
  // below a raised surface the same foil lifts, at the inflow speed
  c.wave = [](const float*, float, float& eta, float v[3]) { eta = 1.0f, v[0] = v[1] = v[2] = 0.0f; };
  // The surface now lies at 1.0, above the foil at 0.5, so the same parameters give a force. The
  // states need no reset, because a static filter depends on the present demand alone.
  REGS(c, F);
  EXPECT_GT(std::fabs(F(3)), 0.0f);
  EXPECT_NEAR(regulators.ivval(10), 1.0f, 0.0f);
}

TEST_F(Regs, TheInitialEvaluationWritesTheResponseOneLevelBack) {
  foil(1, 1.0f, 1.0f);
  regulators.rp(1, 1, 9) = 2.0f;  // vertical acceleration
  // The acceleration is set at level 4 and not at 5, because a pass of kind 1 reads one level
  // back; its result accordingly lands in slot 34 instead of 35.
  h.sacc(4, 3) = 0.3f;
  RegsPass c = h.pass(1);
  c.U = 1.0f;
  REGS(c, F);
  EXPECT_FLOAT_EQ(regulators.rp(1, 1, 34), 0.3f);
  // 25 and -48 are the leading weights of the five-point backward difference over 12 dt. The
  // newest value is still 0 and the one before it 0.3, so the derivative is -14.4 / 1.2 = -12.
  EXPECT_FLOAT_EQ(regulators.rp(1, 1, 39), (25 * 0.0f - 48 * 0.3f) / (12 * 0.1f));
  EXPECT_EQ(regulators.ivname(1).substr(0, 41), "Regulation response: Vertical accleration");
}

// ---------------------------------------------------------------------------------------------
// The commit after a step, and the run's entries.

TEST_F(Regs, TheCommitShiftsTheFoilStatesAndPassesOverTheFins) {
  set_system(1, 441, 1, 8);
  hull_fin(2, 453, 1, 1, 0, 0, 0, 0);
  foil(3, 1, 1);
  // Every state slot holds its own number, so after the commit the value in a slot tells where it
  // came from.
  for (int k = 23; k <= 40; ++k) regulators.rp(3, 1, k) = static_cast<float>(k);
  // Slot 30 is one that the commit clears in a foil. In a global fin it must survive, or the shift
  // would have touched a system without such states.
  regulators.rp(1, 1, 30) = 5.0f;
  input::KelvoInp items;
  RunControl runctl;
  EXPECT_EQ(run_until_stop([&] { regs_update_main_call(items, runctl); }), 0);
  auto P = [](int k) { return regulators.rp(3, 1, k); };
  // Entry k - 22 belongs to slot k, and entry 0 is unused. Slots 23 to 30 form pairs whose second
  // value moves into the first; 31 to 35 and 36 to 40 are two five-level histories that move down
  // one level. The vacated slots become 0.
  const float want[19] = {0, 24, 0, 26, 0, 28, 0, 30, 0, 32, 33, 34, 35, 0, 37, 38, 39, 40, 0};
  for (int k = 23; k <= 40; ++k) EXPECT_EQ(P(k), want[k - 22]) << k;
  EXPECT_EQ(regulators.rp(1, 1, 30), 5.0f);
}

TEST_F(Regs, TheForceHookHandsTheRunToRegs) {
  set_system(1, 443, 1, 8);
  // With P5 = 0, P6 = 1 and P7 = 0 the feedback law reduces to the roll angle itself. The hook
  // must therefore carry both the speed 4 and the angle 0.1 into the pass to give L = 0.4 and the
  // moment 1.2.
  const float P[8] = {1, 2, 3, 0.5f, 0, 1, 0, 0};  // angle = phi
  for (int n = 1; n <= 8; ++n) regulators.rp(1, 1, n) = P[n - 1];
  input::KelvoInp items;
  items.SPEEDX = 4.0f;
  ForceContext c(items);
  c.allocate(6);
  c.sdis(5, 4) = 0.1f;
  c.stage = 2;
  ForceModule f;
  f.allocate(6, 1);
  fin_forces_pass(c, f);
  EXPECT_NEAR(f.Fregs(4), 3 * 0.5 * 1 * 2 * (4 * 0.5) * (4 * 0.5) * 0.1, 1e-6);
}

// The hook gathers the fin's panel data of the run: base flow, steady frame velocity, memory
// flow from the stencil's coefficients and the known normal velocity at the pass's level.
TEST_F(Regs, TheForceHookGathersTheHullPanelOfTheRun) {
  // These are references to the global arrays and grid that the hook reads, which is why they are
  // emptied before use and again at the end of the test.
  SolverArraysModule& a = arrays;
  panel_model::Grid& g = panel_model::grid;
  a = {};
  g = {};
  waves::iwave = {};
  const int n = 9;
  for (auto* v : {&a.bf_vx, &a.bf_vy, &a.bf_vz, &a.fvx, &a.fvy}) *v = FArray<float, 1>(n);
  a.bvp_hist_a = FArray<float, 2>({3, 5}, {1, n});
  a.bvp_hist_b = FArray<float, 2>({3, 5}, {1, n});
  a.mode_is_sym = FArray<bool, 1>(6);
  g.xct = FArray<float, 2>(3, n);
  g.panel_frame = FArray<float, 2>(9, n);
  g.spline_stencil = FArray<int, 2>(9, n);
  const int J = 5;
  a.bf_vx(J) = -1.0f, a.bf_vy(J) = 0.25f, a.bf_vz(J) = 0.5f;
  a.fvx(J) = 3.0f, a.fvy(J) = 4.0f;  // frame speed 5
  // Stencil point k is made panel k, and its coefficient 0.01 * k, so the expected differences can
  // be read off the point numbers.
  for (int k = 1; k <= 9; ++k) g.spline_stencil(k, J) = k, a.bvp_hist_a(5, k) = 0.01f * static_cast<float>(k);
  a.bvp_hist_a(4, 9) = 7.0f;  // the level of the initial evaluation, not read in the loop
  a.bvp_hist_b(5, J) = 0.5f;
  const float frame[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  // An identity frame makes the tangents x and y and the normal z, so the memory flow comes out as
  // (N, M, normal velocity) without mixing.
  for (int k = 1; k <= 9; ++k) g.panel_frame(k, J) = frame[k - 1];
  g.xct(1, J) = 2, g.xct(2, J) = 1, g.xct(3, J) = -1;
  hull_fin(1, 451, 1, 1, 0, 0, 1, 0);
  // Replaces the panel 3 that hull_fin sets; the data above were filled in for panel J only.
  regulators.rp(1, 1, 19) = J;
  input::KelvoInp items;
  ForceContext c(items);
  c.allocate(6);
  c.stage = 2;
  // The identity matrix leaves the panel's vectors unturned, so the expected values need no
  // transformation.
  for (int k = 1; k <= 3; ++k) c.EUL(k, k) = 1.0f;
  ForceModule f;
  f.allocate(6, 1);
  fin_forces_pass(c, f);
  const RegulatorsModule& m = regulators;
  EXPECT_EQ(m.ivval(21), -1.0f);
  EXPECT_EQ(m.ivval(22), 0.25f);
  // N = 4 ((q3 - q1) + 6 (q6 - q4) + (q9 - q7)) = 4 * 0.16, M = 4 ((q7 - q1) + 6 (q8 - q2) + (q9 - q3)) = 4 * 0.48
  EXPECT_NEAR(m.ivval(30), 0.64f, 1e-5f);
  EXPECT_NEAR(m.ivval(31), 1.92f, 1e-5f);
  EXPECT_NEAR(m.ivval(32), 0.5f, 1e-6f);
  EXPECT_NEAR(m.ivval(45), 5.0f, 1e-6f);
  // The inflow speed is the frame speed less the x velocity of base and memory flow: 5 - (-1 +
  // 0.64) = 5.36.
  EXPECT_NEAR(m.ivval(57), 5.0f - (-1.0f + 0.64f), 1e-5f);
  a = {};
  g = {};
}

}  // namespace
}  // namespace kelvo::solver::test
