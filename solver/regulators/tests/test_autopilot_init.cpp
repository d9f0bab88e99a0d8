// The start of the auto-pilot: inflow speeds, rudder derivatives, stability check, pilot window,
// initial angles, the adaptive-trim check and the start as the set-up sequence calls it.
#include <gtest/gtest.h>

#include <cmath>

#include "input/inslv.hpp"
#include "solver/core/arrays.hpp"
#include "solver/files/restart_file.hpp"
#include "solver/regulators/autopilot.hpp"
#include "solver/core/run_control.hpp"
#include "solver/regulators/tests/autopilot_fixture.hpp"

namespace kelvo::solver {
namespace {

using test::PilotTest;

// The tests of this fixture set items, call run() and read what INIT_PILOT left in autopilot,
// items and the debug log. The base rudder has CL 2, AR 0.01 and inflow speed 1, so its lift per
// radian is 0.5 * 2 * 0.01 * 1 = 0.01.
class InitPilot : public PilotTest {
 protected:
  void SetUp() override {
    PilotTest::SetUp();
    items.IRUD = 1;
    items.RUD_CL(1) = 2.0f, items.RUD_AR(1) = 0.01f, items.RUD_U(1) = 1.0f;
  }
  FArray<float, 2> mass{6, 6}, rla{6, 6}, rlb{6, 6}, rlc{6, 6};
  void run() {
    InitPilotContext c(items);
    // The context takes the addresses of the fixture's matrices, so a test must fill them before
    // run(); entries set for one case stay until they are overwritten.
    c.mass = &mass, c.local_added_mass = &rla, c.local_damping = &rlb, c.local_stiffness = &rlc;
    INIT_PILOT(c, autopilot);
  }
};

TEST_F(InitPilot, DefaultInflowSpeedComesFromForwardSpeed) {
  struct Case {
    float u, speedx, want;
  };
  // A zero RUD_U is replaced by 1.2 times SPEEDX, so 5 gives 6 and 0 stays 0, while a given 3 is
  // kept.
  for (const Case cs : {Case{0.0f, 5.0f, 6.0f}, Case{0.0f, 0.0f, 0.0f}, Case{3.0f, 5.0f, 3.0f}}) {
    autopilot = {};
    // The start writes its default back into RUD_U, so the item has to be set again for every
    // case.
    items.RUD_U(1) = cs.u, items.SPEEDX = cs.speedx;
    run();
    EXPECT_FLOAT_EQ(items.RUD_U(1), cs.want);
    float sum = 0;
    // Absolute values are summed so that entries of opposite sign cannot cancel to a false zero.
    for (float v : autopilot.rudder_stiffness) sum += std::fabs(v);
    for (float v : autopilot.rudder_damping) sum += std::fabs(v);
    if (cs.want == 0.0f) {
      EXPECT_EQ(sum, 0.0f) << "a rudder without inflow contributes nothing";
    } else {
      EXPECT_GT(sum, 0.0f);
    }
  }
}

TEST_F(InitPilot, PilotWindowRoundsToNearestStepAtLeastOne) {
  struct Case {
    float ratio;
    int want;
  };
  // The ratio is TPILOT in time steps: 2.5 goes up to 3, 2.4 down to 2, and 0.2 would round to 0
  // but is held at 1.
  for (const Case cs : {Case{2.5f, 3}, Case{2.4f, 2}, Case{1.4f, 1}, Case{0.2f, 1}, Case{10.0f, 10}}) {
    autopilot = {};
    items.TPILOT = cs.ratio * items.TSTEP;
    run();
    EXPECT_EQ(autopilot.istep_pilot, cs.want) << cs.ratio;
    EXPECT_EQ(autopilot.log_yaw.size(), static_cast<std::size_t>(cs.want));
    EXPECT_EQ(autopilot.log_count, 0);
  }
  EXPECT_TRUE(debug_has("istep_pilot"));
}

TEST_F(InitPilot, RudderDerivativesFollowTheLeverOfTheRudder) {
  // all gains 0, rudder at XR = -0.5 on the waterline
  items.RUD_XR(1) = -0.5f;
  run();
  // This is -0.5 * CL * AR * U * U = -0.01. Even with zero gains the heading turns the rudder
  // against the inflow, which leaves -0.01 in sway and -0.5 * -0.01 = 0.005 in yaw.
  const float a = -0.5f * 2.0f * 0.01f * 1.0f;
  EXPECT_FLOAT_EQ(autopilot.rudder_stiffness(6, 6), -0.5f * a);
  EXPECT_FLOAT_EQ(autopilot.rudder_stiffness(2, 6), a);
  EXPECT_FLOAT_EQ(autopilot.rudder_stiffness(4, 6), 0.0f);

  // every gain and a rudder below the waterline, against the course-keeping law in double
  autopilot = {};
  const double U = 1.5, XR = -0.45, ZR = -0.04, K[5] = {1.2, 0.3, 0.7, 0.05, -0.4};
  items.RUD_U(1) = static_cast<float>(U), items.RUD_XR(1) = static_cast<float>(XR),
  items.RUD_ZR(1) = static_cast<float>(ZR);
  FArray<float, 1>* gains[5] = {&items.RUD_K1, &items.RUD_K2, &items.RUD_K3, &items.RUD_K4, &items.RUD_K5};
  for (int g = 0; g < 5; ++g) (*gains[g])(1) = static_cast<float>(K[g]);
  run();
  const double A = -0.5 * 2.0 * 0.01 * U * U;
  // sway force of the rudder lift per motion: velocities (damping) and displacements (stiffness)
  const double damp[3] = {-A / U, ZR * A / U, A * (K[1] - XR / U)};
  // With A = -0.0225 the sway, roll and yaw terms are 0.7 A = -0.01575, -0.4 A = 0.009 and 2.2 A =
  // -0.0495. The 1 beside K1 is the heading's own effect on the inflow angle. K4 is nonzero but
  // enters neither list, so a term from it would fail the comparison.
  const double stiff[3] = {K[2] * A, K[4] * A, (K[0] + 1.0) * A};
  const int motion[3] = {2, 4, 6};
  for (int m = 0; m < 3; ++m) {
    const int j = motion[m];
    for (const auto& [M, want] : {std::pair{&autopilot.rudder_damping, damp[m]}, std::pair{&autopilot.rudder_stiffness, stiff[m]}}) {
      EXPECT_NEAR((*M)(2, j), want, 1e-6) << j;
      // The roll and yaw rows are the sway force of the same column times its levers, -ZR and XR;
      // the surge, heave and pitch rows must stay exactly zero.
      EXPECT_NEAR((*M)(4, j), -ZR * want, 1e-6) << j;
      EXPECT_NEAR((*M)(6, j), XR * want, 1e-6) << j;
      EXPECT_EQ((*M)(1, j), 0.0f);
      EXPECT_EQ((*M)(3, j), 0.0f);
      EXPECT_EQ((*M)(5, j), 0.0f);
    }
  }
}

TEST_F(InitPilot, StabilityCheckGivesPeriodsOrWarning) {
  // no rudder lift (CL 0): the sway-yaw system is the mass and the local-flow matrices
  items.RUD_CL(1) = 0.0f;
  struct Case {
    float k22, k66, k26, k62;
    bool stable;
  };
  const Case cases[] = {{8, 27, 0, 0, true},     // lambda = 4 and 9
                        {8, 27, 10, -10, false},  // complex pair
                        {-8, 27, 0, 0, false}};   // a negative root
  for (const Case& cs : cases) {
    autopilot = {};
    mass.fill(0.0f), rlc.fill(0.0f);
    // The inertia is 1.5 + 0.5 = 2 in sway and 3 in yaw, so stiffnesses 8 and 27 give the roots 8
    // / 2 = 4 and 27 / 3 = 9.
    mass(2, 2) = 1.5f, rla(2, 2) = 0.5f, mass(6, 6) = 3.0f;
    // Coupling terms 10 and -10 add 100 / 6 to the product of the roots: the discriminant becomes
    // 169 - 4 * 52.67 = -41.7, so no real root is left.
    rlc(2, 2) = cs.k22, rlc(6, 6) = cs.k66, rlc(2, 6) = cs.k26, rlc(6, 2) = cs.k62;
    // Each case needs its own log, otherwise a warning or period from the case before would be
    // found again.
    fresh_debug_log();
    run();
    const auto lines = debug_lines();
    bool warned = false, periods = false;
    double p1 = 0, p2 = 0;
    for (const auto& l : lines) {
      if (l.find("Auto-pilot coefficients will give unstable results!") != std::string::npos) warned = true;
      if (l.find("natural periods autopilot:") != std::string::npos) periods = true;
      if (l.find("period 1:") != std::string::npos) p1 = std::stod(l.substr(l.find(':') + 1));
      if (l.find("period 2:") != std::string::npos) p2 = std::stod(l.substr(l.find(':') + 1));
    }
    EXPECT_EQ(warned, !cs.stable) << cs.k26;
    EXPECT_EQ(periods, cs.stable);
    if (cs.stable) {
      // The roots are in the solver's units, where gravity is 1; dividing by the root of 9.81
      // gives seconds. Period 1 belongs to the larger root: 2 pi / 3 / 3.132 = 0.669, and period 2
      // is 1.003.
      const double sg = std::sqrt(9.81);
      EXPECT_NEAR(p1, 2 * M_PI / 3.0 / sg, 1e-5);
      EXPECT_NEAR(p2, 2 * M_PI / 2.0 / sg, 1e-5);
    }
  }
}

TEST_F(InitPilot, InitialAnglesAndWindowMeans) {
  items.IRUD = 2;
  items.RUD_ANGLE0(1) = 0.1f, items.RUD_ANGLE0(2) = -0.2f;
  items.SDIS0(2) = 0.3f, items.SDIS0(4) = 0.02f, items.SDIS0(6) = 0.05f;
  // Only the distances between the two points matter: 0.3 along x and 0.15 along z. The sway at
  // the pilot point is then 0.3 - 0.003 + 0.015 = 0.312.
  items.XMTN_RUD = 0.4f, items.XMTN = 0.1f, items.ZMTN_RUD = 0.2f, items.ZMTN = 0.05f;
  run();
  EXPECT_FLOAT_EQ(autopilot.delta(1), 0.1f);
  EXPECT_FLOAT_EQ(autopilot.delta_old(2), -0.2f);
  EXPECT_FLOAT_EQ(autopilot.dyaw, 0.05f);
  EXPECT_FLOAT_EQ(autopilot.dyaw0, 0.05f);
  EXPECT_NEAR(autopilot.dsway, 0.3 - 0.15 * 0.02 + 0.3 * 0.05, 1e-7);
}

TEST_F(InitPilot, WithoutRuddersOnlyTheMatricesAreCleared) {
  items.IRUD = 0;
  // With a rudder, these values would give an inflow speed of 6 and start the checks of mode 3.
  // IRUD = 0 must skip both.
  items.RUD_U(1) = 0.0f, items.SPEEDX = 5.0f, items.MODE_PILOT = 3;
  autopilot.rudder_stiffness.resize(2, 2);
  autopilot.rudder_stiffness.fill(7.0f);
  run();
  EXPECT_EQ(autopilot.rudder_stiffness.extent(1), 6);
  for (float v : autopilot.rudder_stiffness) EXPECT_EQ(v, 0.0f);
  EXPECT_EQ(items.RUD_U(1), 0.0f);
  EXPECT_TRUE(debug_lines().empty());
}

TEST_F(InitPilot, AdaptiveTrimNeedsExactlyOneActiveRudder) {
  items.MODE_PILOT = 3;
  items.IRUD = 2;
  items.TPILOT = 10 * items.TSTEP, items.TPOSLOG = 3 * items.TSTEP;
  items.ANGLE_DELTA = 0.05f, items.DRIFT_ACCEPT = 0.5f, items.YAW_ACCEPT = 0.05f, items.TDRIFT = 20.0f;
  // A rudder counts as active when its RUD_RATEMAX is above zero. Two and none are refused; the
  // accepted case uses rudder 2, so the active one need not be the first.
  for (const auto& [r1, r2, ok] : {std::tuple{0.1f, 0.1f, false}, std::tuple{0.0f, 0.0f, false}, std::tuple{0.0f, 0.1f, true}}) {
    autopilot = {};
    items.RUD_RATEMAX(1) = r1, items.RUD_RATEMAX(2) = r2;
    const int status = test::run_with_listing("listing.txt", [&] { run(); });
    EXPECT_EQ(status, ok ? -1 : 0);
    const std::string l = test::slurp("listing.txt");
    EXPECT_EQ(l.find("mode_pilote=3 requires one and only one") != std::string::npos, !ok);
    if (ok) {
      EXPECT_EQ(autopilot.poslog.Na, 9);
    }
  }
}

TEST_F(InitPilot, RestartStateRoundTrip) {
  items.IRUD = 2, items.TPILOT = 3 * items.TSTEP;
  items.RUD_ANGLE0(1) = 0.1f, items.RUD_ANGLE0(2) = -0.3f;
  run();
  autopilot.log_count = 2;
  // The three slots are filled although log_count is 2: the state carries the whole window, and
  // slot 3 is checked after the round trip.
  for (int i = 1; i <= 3; ++i) autopilot.log_sway(i) = 0.5f * static_cast<float>(i), autopilot.log_yaw_rate(i) = -0.1f * i;
  const AutopilotState s = autopilot_restart_state(autopilot, items.IRUD);
  ASSERT_EQ(s.rudder_angle.size(), 2u);
  EXPECT_EQ(s.window[1].size(), 3u);
  AutopilotModule b;
  InitPilotContext c(items);
  // The start has to come before the restart state is taken over, because it sets the angles from
  // RUD_ANGLE0 and would overwrite restored ones.
  INIT_PILOT(c, b);
  take_autopilot_restart_state(s, b);
  EXPECT_EQ(b.delta(2), -0.3f);
  EXPECT_EQ(b.log_count, 2);
  EXPECT_EQ(b.log_sway(3), 1.5f);
  EXPECT_EQ(b.log_yaw_rate(2), -0.2f);
}

TEST_F(PilotTest, MainCallHandsTheRunsMatricesToTheStart) {
  arrays = {};
  arrays.nmot = 6;
  arrays.local_added_mass.resize(6, 6), arrays.local_damping.resize(6, 6), arrays.local_stiffness.resize(6, 6);
  input::inslv.body.mass.resize(6, 6);
  input::inslv.body.mass(2, 2) = 2.0f, input::inslv.body.mass(6, 6) = 3.0f;
  // Stiffness over mass is again 8 / 2 = 4 and 27 / 3 = 9, so the periods are printed only if
  // these matrices reach the check.
  arrays.local_stiffness(2, 2) = 8.0f, arrays.local_stiffness(6, 6) = 27.0f;
  items.IRUD = 1, items.RUD_U(1) = 0.0f, items.SPEEDX = 2.0f, items.RUD_CL(1) = 0.0f;
  RunControl rc;
  init_pilot_main_call(items, rc);
  EXPECT_FLOAT_EQ(items.RUD_U(1), 2.4f);
  EXPECT_TRUE(debug_has("natural periods autopilot:"));
  // The input and the arrays are globals that outlive the test, so they are emptied for the tests
  // that follow.
  input::inslv = {};
  arrays = {};
}

}  // namespace
}  // namespace kelvo::solver
