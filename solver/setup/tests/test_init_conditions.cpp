// The initial conditions of a new run: the state of level 4, its attitude and the stages that
// prepare the first boundary-value problem.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "solver/setup/tests/motion_fixture.hpp"
#include "solver/core/tests/solver_fixture.hpp"

namespace kelvo::solver {
namespace {

using test::Oscillator;

// One start with its expected result: sway is the origin's whole displacement in mode 2, while
// heave is only what the roll adds to the starting heave of 0.5.
struct RollCase {
  const char* what;
  int ilin;
  float Z, roll;
  double sway, heave;
};

// The reference point at height Z stays fixed while the body rolls, so the origin below it swings
// out and up. With Z = 2 and f = 0.3 the full rotation gives sway 2 sin 0.3 = 0.591 and heave 2 (1
// - cos 0.3) = 0.089; the first-order rotation gives 0.6 and 0.
TEST(InitialConditions, RollAboutAPointAboveTheOriginMovesTheOrigin) {
  const float Z = 2.0f, f = 0.3f;
  const RollCase cases[] = {
      {"nonlinear", 1, Z, f, Z * std::sin(double(f)), Z * (1 - std::cos(double(f)))},
      {"linear, first-order rotation", 0, Z, f, Z * double(f), 0.0},
      {"reference point at the origin", 1, 0.0f, f, 0.0, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Oscillator o(0.1f);
    o.model.ILIN = c.ilin;
    o.model.ZMTN = c.Z;
    o.SDIS0(4) = c.roll;
    o.SDIS0(3) = 0.5f;
    o.h.sdis(2, 1) = 9.0f, o.h.sacc(5, 3) = 9.0f, o.h.x0tvg(3) = 9.0f;  // cleared by the start
    // The fixture's mode is 3, so this 0.5 goes into SDIS0(3) and is the heave before the shift.
    o.start(0.5f, 0.0f);
    EXPECT_NEAR(o.h.sdis(4, 2), c.sway, 1e-6);
    EXPECT_NEAR(o.h.sdis(4, 3), 0.5 + c.heave, 1e-6);
    EXPECT_EQ(o.h.sdis(4, 4), c.roll);
    // INIT also writes the moved origin back into the caller's SDIS0, so both hold the same float
    // and compare exactly.
    EXPECT_EQ(o.SDIS0(2), o.h.sdis(4, 2));
    EXPECT_EQ(o.SDIS0(3), o.h.sdis(4, 3));
    EXPECT_EQ(o.h.sdis(2, 1), 0.0f);
    EXPECT_EQ(o.h.sacc(5, 3), 0.0f);
    EXPECT_EQ(o.h.x0tvg(3), 0.0f);
  }
}

// At a yaw of 90 degrees the body's forward axis points along earth y, so a surge velocity of 1
// becomes an earth rate of 0 in x and 1 in y. Without roll or pitch the yaw rate stays 0.25.
TEST(InitialConditions, BodyVelocitiesBecomeEarthRates) {
  Oscillator o(0.1f);
  o.model.ILIN = 1;
  o.SDIS0(6) = static_cast<float>(M_PI / 2);
  o.SVEL0(1) = 1.0f;
  o.SVEL0(6) = 0.25f;
  InitArgs a;
  a.SDIS0 = &o.SDIS0, a.SVEL0 = &o.SVEL0, a.motion = &o.in;
  // INIT is called directly, without the SETEUL of start, so svel_bc below is as INIT leaves it.
  INIT(o.model, a, o.h, o.att, {});
  EXPECT_NEAR(o.h.sdisdot(4, 1), 0.0, 1e-7);
  EXPECT_NEAR(o.h.sdisdot(4, 2), 1.0, 1e-7);
  EXPECT_NEAR(o.h.sdisdot(4, 6), 0.25, 1e-7);
  // svel_bc in the yawed frame in every nonlinear run
  EXPECT_NEAR(o.att.svel_bc(1), 1.0, 1e-6);
}

TEST(InitialConditions, HeldAndForcedBodies) {
  {
    SCOPED_TRACE("held");
    Oscillator o(0.1f);
    o.in.MODE = -1;
    o.in.free_motion = 0;
    o.SDIS0(5) = 0.1f;
    o.start(0.3f, 0.0f);
    EXPECT_EQ(o.h.sdis(4, 3), 0.3f);
    // No step has run, so level 5 is already filled by the start.
    EXPECT_EQ(o.h.sdis(5, 3), 0.3f);
    EXPECT_EQ(o.h.sdis(5, 5), 0.1f);
  }
  {
    SCOPED_TRACE("forced heave starts from its harmonic motion at the start time");
    Oscillator o(0.1f);
    FArray<float, 1> amp(2), phase(2), omega(2);
    amp(1) = 0.2f, amp(2) = 0.1f, phase(2) = 0.5f, omega(1) = 1.0f, omega(2) = 2.0f;
    o.in.MODE = 3, o.in.free_motion = 0, o.in.NOMEGA = 2;
    o.in.AMPLTD = &amp, o.in.PHASE = &phase, o.in.omega = &omega;
    o.start(0.0f, 0.0f);
    // The motion is the sum of A cos(phase - omega t). At t = 0 the displacement is 0.2 + 0.0878,
    // and only the second component, with its phase of 0.5, has a velocity.
    EXPECT_NEAR(o.h.sdis(4, 3), 0.2 + 0.1 * std::cos(0.5), 1e-7);
    EXPECT_NEAR(o.h.sdisdot(4, 3), 0.1 * 2.0 * std::sin(0.5), 1e-7);
    // and the first pass continues it
    o.step(1);
    // The step solves level 5 at t = 0.1 in a single pass, then shift_levels moves the result to
    // level 4, where it is read.
    EXPECT_NEAR(o.h.sdis(4, 3), 0.2 * std::cos(0.1) + 0.1 * std::cos(0.5 - 0.2), 1e-6);
  }
}

using InitStagesRun = test::InScratchDir;

TEST_F(InitStagesRun, PanelModelMovedToTheInitialStateBeforeTheWavesAndTheSolve) {
  for (const bool calm : {true, false}) {
    SCOPED_TRACE(calm);
    Oscillator o(0.1f);
    o.SDIS0(3) = 0.4f;
    std::vector<std::string> calls;
    InitStages st;
    // The argument counts levels from 0, so j = 3 means level 4. The displacement is recorded at
    // the moment of the call, which shows that the state is set before the panels move.
    st.displace_body = [&](int j) {
      calls.push_back("displace " + std::to_string(j) + " " + std::to_string(o.h.sdis(j + 1, 3)));
    };
    st.ramp_waves = [&](float t) { calls.push_back("ramp " + std::to_string(t)); };
    st.sample_waves = [&](float t) { calls.push_back("waves " + std::to_string(t)); };
    st.solve_first_problem = [&] { calls.push_back("solve"); };
    InitArgs a;
    a.SDIS0 = &o.SDIS0, a.SVEL0 = &o.SVEL0, a.motion = &o.in, a.t = 0.5f, a.calm = calm;
    const int status = test::run_with_listing("listing", [&] {
      ASSERT_EQ(test::open_text(123, "debug.log"), 0);
      INIT(o.model, a, o.h, o.att, st);
    });
    EXPECT_EQ(status, -1);
    std::vector<std::string> expected{"displace 3 " + std::to_string(0.4f)};
    // A calm run skips both wave stages and the debug.log line that goes with them; otherwise both
    // receive the start time a.t.
    if (!calm) expected.insert(expected.end(), {"ramp " + std::to_string(0.5f), "waves " + std::to_string(0.5f)});
    expected.push_back("solve");
    EXPECT_EQ(calls, expected);
    const auto debug = test::lines_of("debug.log");
    EXPECT_EQ(debug.size(), calm ? 0u : 1u);
    if (!calm) {
      EXPECT_EQ(debug[0], " Enter IWAVE_AT_PANS...");
    }
  }
}

}  // namespace
}  // namespace kelvo::solver
