// The rudder command of every pass: rate limit, course keeping with its limit and dead band,
// the pilot window, zig-zag, angles from a file, rudder lift and jet thrust, and the binding of
// the pilot into the force step.
#include <gtest/gtest.h>

#include <cmath>

#include "solver/regulators/autopilot.hpp"
#include "solver/forces/force.hpp"
#include "solver/core/motion_state.hpp"
#include "solver/regulators/tests/autopilot_fixture.hpp"
#include "solver/forces/tests/force_rig.hpp"

namespace kelvo::solver {
namespace {

using test::PilotMotion;

class Pilot : public test::PilotTest {
 protected:
  void SetUp() override {
    PilotTest::SetUp();
    items.IRUD = 1;
    items.RUD_CL(1) = 2.0f, items.RUD_AR(1) = 0.01f, items.RUD_U(1) = 1.0f, items.RUD_XR(1) = -0.5f;
    autopilot.istep_pilot = 1;
    for (auto* v : {&autopilot.log_yaw, &autopilot.log_sway, &autopilot.log_yaw_rate, &autopilot.log_sway_rate})
      v->resize(1);
  }
  // One call in pass `first` (1: the control pass) at time t.
  void call(int first, float t = 5.0f) {
    PilotContext c(items);
    m.bind(c);
    c.first_pass = first;
    c.t = t;
    PILOT(c, autopilot, rf);
  }
  PilotMotion m;
  FArray<float, 2> rf{100, 6};
};

TEST_F(Pilot, AngleMovesAtItsRateWithoutPassingTheCommand) {
  items.MODE_PILOT = 2;
  struct Case {
    float rate, cmd, start, after_half_step;
  };
  const Case cases[] = {
      {0.0f, 0.3f, 0.1f, 0.1f},      // no rate: the angle stays
      {0.08f, 0.01f, 0.0f, 0.005f},  // within the rate: half the way in half a step
      {0.08f, 0.3f, 0.0f, 0.02f},    // far away: half a step at the rate
      {0.08f, -0.3f, 0.05f, 0.03f},  // and downwards
  };
  for (const Case& cs : cases) {
    items.RUD_RATEMAX(1) = cs.rate, items.RUD_DRMAX(1) = cs.cmd;
    autopilot.delta(1) = cs.start;
    call(1);
    EXPECT_FLOAT_EQ(autopilot.delta_cmd(1), cs.cmd);
    EXPECT_NEAR(autopilot.delta(1), cs.after_half_step, 1e-7) << cs.rate << " " << cs.cmd;
    EXPECT_EQ(autopilot.delta_old(1), cs.start);
  }
  // the later passes of the step go on at the rate of the control pass and stop on the command
  items.RUD_RATEMAX(1) = 0.08f, items.RUD_DRMAX(1) = 0.03f;
  autopilot.delta(1) = 0.0f;
  call(1);
  call(0);
  EXPECT_FLOAT_EQ(autopilot.delta(1), 0.03f);
  call(0);
  EXPECT_FLOAT_EQ(autopilot.delta(1), 0.03f);
  // a rate that would move 0.02 in half a step, 0.01 from the command: lands on it
  autopilot.delta(1) = 0.0f, autopilot.delta_cmd(1) = 0.01f, autopilot.delta_rate(1) = 0.08f;
  call(0);
  EXPECT_EQ(autopilot.delta(1), 0.01f);
  autopilot.delta(1) = 0.0f, autopilot.delta_cmd(1) = -0.01f, autopilot.delta_rate(1) = -0.08f;
  call(0);
  EXPECT_EQ(autopilot.delta(1), -0.01f);
}

TEST_F(Pilot, CourseKeepingIsLimitedThenDeadBanded) {
  items.MODE_PILOT = 0;
  items.RUD_K1(1) = 1.0f, items.RUD_DRMAX(1) = 0.1f;
  struct Case {
    int ilin;
    float deadband, want;
  };
  // the command is K1 dyaw = 0.3
  for (const Case cs : {Case{1, 0.05f, 0.1f}, Case{1, 0.15f, 0.0f}, Case{0, 0.15f, 0.3f}, Case{0, 0.35f, 0.0f}}) {
    items.ILIN = cs.ilin, items.RUD_DEADBAND(1) = cs.deadband;
    autopilot.dyaw = 0.3f;
    autopilot.log_count = 0;
    call(1);
    EXPECT_FLOAT_EQ(autopilot.delta_cmd(1), cs.want) << cs.ilin << " " << cs.deadband;
  }
  // rate 0 keeps the angle whatever the command
  EXPECT_EQ(autopilot.delta(1), 0.0f);
}

TEST_F(Pilot, WindowMeansAndRatesComeFromTheLog) {
  items.MODE_PILOT = 5;  // no command: only the window
  items.TPILOT = 1.5f;
  autopilot.istep_pilot = 3;
  for (auto* v : {&autopilot.log_yaw, &autopilot.log_sway, &autopilot.log_yaw_rate, &autopilot.log_sway_rate})
    v->resize(3);
  items.XMTN_RUD = -0.5f;
  const float yaw[4] = {0.1f, 0.2f, 0.3f, 0.6f};
  for (int s = 0; s < 4; ++s) {
    m.sdis(5, 6) = yaw[s];
    m.srate(5, 6) = 10.0f * yaw[s];
    call(0);
  }
  EXPECT_EQ(autopilot.log_count, 3);
  EXPECT_FLOAT_EQ(autopilot.log_yaw(1), 0.2f);  // the oldest sample slid out
  call(1);
  EXPECT_NEAR(autopilot.dyaw, (0.2 + 0.3 + 0.6) / 3, 1e-7);
  EXPECT_NEAR(autopilot.vyaw, 3 * (0.6 - 0.2) / (3 * 1.5), 1e-6);
  EXPECT_NEAR(autopilot.dsway, -0.5 * (0.2 + 0.3 + 0.6) / 3, 1e-7);
  // a window of one step: the last sample and its rates
  autopilot.istep_pilot = 1;
  autopilot.log_count = 0;
  m.sdis(5, 6) = 0.25f, m.srate(5, 6) = 0.7f, m.srate(5, 2) = -0.3f;
  call(0);
  call(0);
  call(1);
  EXPECT_FLOAT_EQ(autopilot.dyaw, 0.25f);
  EXPECT_FLOAT_EQ(autopilot.vyaw, 0.7f);
  EXPECT_FLOAT_EQ(autopilot.vsway, -0.3f);
}

TEST_F(Pilot, ZigZagSwitchesAtTheLargestAngle) {
  items.MODE_PILOT = 1;
  items.RUD_DRMAX(1) = 0.1f;
  struct Step {
    float yaw, t, want;
  };
  const Step steps[] = {{0.0f, 0.5f, -0.1f},  {0.09f, 5, -0.1f}, {0.1f, 5, 0.1f},   {0.05f, 5, 0.1f},
                        {-0.09f, 5, 0.1f},   {-0.1f, 5, -0.1f}, {0.0f, 5, -0.1f},  {0.2f, 5, 0.1f},
                        {0.0f, 0.5f, -0.1f}};  // back in the first step: the phase starts again
  for (const Step& s : steps) {
    m.sdis(5, 6) = s.yaw;
    call(1, s.t);
    EXPECT_FLOAT_EQ(autopilot.delta_cmd(1), s.want) << "yaw " << s.yaw;
  }
}

TEST_F(Pilot, AnglesFromFileTakeEffectForRuddersWithoutRate) {
  items.MODE_PILOT = 4;
  items.IRUD = 2;
  items.RUD_RATEMAX(2) = 0.0f;
  items.FILE_PILOT = "angles.txt";
  test::spit("angles.txt", "10.0 -5.0\n");
  call(1);
  EXPECT_FLOAT_EQ(autopilot.delta(1), 10.0f * 3.1415927f / 180.0f);
  EXPECT_FLOAT_EQ(autopilot.delta(2), -5.0f * 3.1415927f / 180.0f);
  // a changed file is read in the next call
  test::spit("angles.txt", "2.0 1.0\n");
  call(0);
  EXPECT_FLOAT_EQ(autopilot.delta(1), 2.0f * 3.1415927f / 180.0f);

  for (const char* text : {"1.0\n", "x y\n"}) {
    test::spit("angles.txt", text);
    const int status = test::run_with_listing("listing.txt", [&] { call(1); });
    EXPECT_EQ(status, 0) << text;
    EXPECT_NE(test::slurp("listing.txt").find("Not able to read rudder angles!"), std::string::npos);
  }
}

TEST_F(Pilot, RudderLiftAndJetThrust) {
  items.IRUD = 2, items.IJET = 1;
  items.MODE_PILOT = 2;
  items.SPEEDX = 0.8f;
  items.RUD_CL(2) = 1.5f, items.RUD_AR(2) = 0.02f;  // jet: outlet velocity and area
  items.RUD_XR(2) = -0.5f, items.RUD_YR(2) = 0.05f, items.RUD_ZR(2) = -0.04f;
  items.RUD_ZR(1) = -0.03f, items.RUD_YR(1) = 0.02f;
  autopilot.delta(1) = 0.1f;
  call(1);
  // linear rudder: lift across the ship from the mean inflow speed, yaw moment XR L
  const double L = 0.5 * 2.0 * 0.01 * 1.0 * 0.1;
  EXPECT_NEAR(rf(1, 1), 0.0, 1e-9);
  EXPECT_NEAR(rf(1, 2), L, 1e-7);
  EXPECT_NEAR(rf(1, 4), 0.03 * L, 1e-8);
  EXPECT_NEAR(rf(1, 5), 0.0, 1e-9);
  EXPECT_NEAR(rf(1, 6), -0.5 * L - 0.02 * 0.0, 1e-8);
  // jet at zero angle: thrust A V (V - U) / g along x, moments ZR F1 and -YR F1
  const double F1 = 0.02 * 1.5 * (1.5 - 0.8) / 9.81;
  EXPECT_NEAR(rf(2, 1), F1, 1e-7);
  EXPECT_EQ(rf(2, 2), 0.0f);
  EXPECT_EQ(rf(2, 4), 0.0f);
  EXPECT_NEAR(rf(2, 5), -0.04 * F1, 1e-8);
  EXPECT_NEAR(rf(2, 6), -0.05 * F1, 1e-8);

  // nonlinear inflow: sway and yaw velocity turn the inflow, the lift is normal to it
  items.ILIN = 1;
  items.IRUD = 1, items.IJET = 0;
  m.svel(5, 1) = 0.1f, m.svel(5, 2) = 0.2f, m.svel(5, 6) = 0.1f;
  call(1);
  const double ux = 1.0 + 0.1, uy = 0.2 + (-0.5) * 0.1, V2 = ux * ux + uy * uy;
  const double alpha = std::atan2(-uy, ux), Ln = 0.5 * 2.0 * 0.01 * V2 * (alpha + 0.1);
  EXPECT_NEAR(rf(1, 1), Ln * std::sin(alpha), 1e-7);
  EXPECT_NEAR(rf(1, 2), Ln * std::cos(alpha), 1e-7);
  EXPECT_NEAR(rf(1, 5), -0.03 * Ln * std::sin(alpha), 1e-8);
}

TEST_F(Pilot, BoundIntoTheForceStep) {
  test::ForceRig r;
  r.items = items;
  r.items.MODE_PILOT = 2;
  r.items.GRAV = 1.0f;
  MotionHistories h;
  h.allocate(6);
  BodyAttitude att;
  autopilot.delta(1) = 0.2f;
  autopilot.rudder_stiffness.resize(6, 6);
  autopilot.rudder_stiffness(6, 6) = 0.25f;
  bind_pilot(r.c, h, att, nullptr);
  EXPECT_EQ(r.c.pilot_stiffness_1(6, 6), 0.25f);
  EXPECT_EQ(autopilot.motion, &h);
  FORCE(r.c, r.f);
  const float L = 0.5f * 2.0f * 0.01f * 0.2f;
  EXPECT_FLOAT_EQ(r.f.rudder_forces(1, 2), L);
  EXPECT_FLOAT_EQ(r.f.rudder_forces(1, 6), -0.5f * L);
  EXPECT_NEAR(r.f.fstage(2), L, 1e-7);
}

}  // namespace
}  // namespace kelvo::solver
