// Soft springs: their constants for the target periods and damping fractions, the forces of
// the four springs, the stern mooring rule and the attachment points of a restarted run.
#include <gtest/gtest.h>

#include <cmath>

#include "solver/forces/force.hpp"
#include "solver/forces/soft_springs.hpp"
#include "solver/forces/tests/force_rig.hpp"
#include "solver/core/tests/solver_fixture.hpp"

namespace kelvo::solver {
namespace {

using test::ForceRig;

constexpr double kTwoPi = 6.2831855;

// A body with a waterline from x = -5 to 5, the debug lines on unit 6 of the test.
struct Moored : ForceRig {
  Moored() {
    c.wl_xmax = 5.0f, c.wl_xmin = -5.0f;
    c.mass(1, 1) = 4.0f, c.added_mass(1, 1) = 1.0f;
    c.mass(2, 2) = 4.0f, c.added_mass(2, 2) = 2.0f;
    c.mass(6, 6) = 30.0f, c.added_mass(6, 6) = 10.0f;
    c.debug_unit = 6;
  }
  // The summed force of the four springs in mode j for one history-level state.
  double total(int j) {
    ACCUMULATE_FORCE_SETS(c, f, 5);
    double s = 0;
    for (int k = 1; k <= 4; ++k) s += f.FORCE_SETS(j, k);
    return s;
  }
  void clear_motion() {
    c.sdis.fill(0.0f);
    c.svel.fill(0.0f);
  }
};

// Stiffness and damping per unit motion of mode j, found from the spring forces.
void response(Moored& r, int j, double& k, double& b) {
  r.clear_motion();
  r.c.sdis(5, j) = 0.01f;
  k = -r.total(j) / 0.01;
  r.clear_motion();
  r.c.svel(5, j) = 0.01f;
  b = -r.total(j) / 0.01;
  r.clear_motion();
}

TEST(SoftSprings, TargetPeriodsAndDampingFractions) {
  struct Case {
    float t1, t2, t6;
    int mode;      // mode that is checked
    double mass;   // its mass with added mass
    float cdamp;
  };
  const Case cases[] = {{20, 0, 0, 1, 5, 0.1f}, {0, 25, 0, 2, 6, 0.2f}, {0, 0, 30, 6, 40, 0.05f}, {18, 0, 40, 6, 40, 0.3f}};
  for (const auto& cs : cases) {
    SCOPED_TRACE("mode " + std::to_string(cs.mode));
    Moored r;
    r.items.T_NATURAL(1) = cs.t1, r.items.T_NATURAL(2) = cs.t2, r.items.T_NATURAL(6) = cs.t6;
    r.items.CDAMP1 = r.items.CDAMP2 = r.items.CDAMP6 = cs.cdamp;
    SOFT_SPRINGS(r.c, r.f);
    EXPECT_EQ(r.f.spring_count, 4);
    double k = 0, b = 0;
    response(r, cs.mode, k, b);
    const double T = cs.mode == 1 ? cs.t1 : cs.mode == 2 ? cs.t2 : cs.t6;
    EXPECT_NEAR(kTwoPi * std::sqrt(cs.mass / k), T, 1e-4 * T);
    EXPECT_NEAR(b / (2 * std::sqrt(k * cs.mass)), cs.cdamp, 1e-5);
    for (int j = 1; j <= 4; ++j) EXPECT_EQ(r.f.spring_stiffness(j, 3), 0.0f);
  }
}

TEST(SoftSprings, YawSetsTheLateralSpringsOverSway) {
  Moored a, b;
  a.items.T_NATURAL(2) = 25, a.items.T_NATURAL(6) = 30;
  b.items.T_NATURAL(6) = 30;
  SOFT_SPRINGS(a.c, a.f);
  SOFT_SPRINGS(b.c, b.f);
  EXPECT_EQ(a.f.spring_stiffness(1, 2), b.f.spring_stiffness(1, 2));
  EXPECT_GT(a.f.spring_stiffness(1, 2), 0.0f);
}

TEST(SoftSprings, NoTargetPeriodNoSprings) {
  Moored r;
  r.items.T_NATURAL(1) = 0.01f, r.items.T_NATURAL(2) = -3.0f, r.items.T_NATURAL(3) = 9.0f;
  r.f.spring_count = 4;
  SOFT_SPRINGS(r.c, r.f);
  EXPECT_EQ(r.f.spring_count, 0);
  r.c.sdis(5, 1) = 1.0f, r.c.svel(5, 2) = 1.0f;
  for (int j = 1; j <= 6; ++j) EXPECT_EQ(r.total(j), 0.0);
}

TEST(SoftSprings, PilotMatricesReduceStiffnessAndNegativeDampingAddsToIt) {
  struct Case {
    float pilot_k, pilot_b;
    double k_per_spring, b_per_spring;
  };
  const double w = kTwoPi / 20, K = 5 * w * w, B = 2 * 0.1 * K / w;
  const Case cases[] = {{0, 0, K / 4, B / 4},
                        {static_cast<float>(K / 2), 0, K / 8, B / 4},
                        {0, -0.5f, K / 4, (B + 0.5) / 4},
                        {0, 0.5f, K / 4, B / 4},
                        {static_cast<float>(2 * K), 0, 0, B / 4}};
  for (const auto& cs : cases) {
    Moored r;
    r.items.T_NATURAL(1) = 20, r.items.CDAMP1 = 0.1f;
    r.c.pilot_stiffness_1(1, 1) = cs.pilot_k, r.c.pilot_damping_1(1, 1) = cs.pilot_b;
    SOFT_SPRINGS(r.c, r.f);
    EXPECT_NEAR(r.f.spring_stiffness(2, 1), cs.k_per_spring, 1e-5 * K) << cs.pilot_k << " " << cs.pilot_b;
    EXPECT_NEAR(r.f.spring_damping(2, 1), cs.b_per_spring, 1e-5 * B) << cs.pilot_k << " " << cs.pilot_b;
  }
}

class SoftSpringLines : public test::InScratchDir {};

TEST_F(SoftSpringLines, SternMooringDoublesTheAftSprings) {
  for (const bool stern : {false, true}) {
    Moored r;
    r.items.T_NATURAL(1) = 20, r.items.T_NATURAL(2) = 25, r.items.CDAMP1 = 0.1f, r.items.CDAMP2 = 0.1f;
    r.items.MOOR_STERN = stern;
    r.c.debug_unit = 123;
    const int s = test::run_with_listing("listing.txt", [&] {
      ASSERT_EQ(test::open_text(123, "debug.log"), 0);
      SOFT_SPRINGS(r.c, r.f);
    });
    EXPECT_EQ(s, -1);
    Moored plain;
    plain.items.T_NATURAL(1) = 20, plain.items.T_NATURAL(2) = 25, plain.items.CDAMP1 = 0.1f, plain.items.CDAMP2 = 0.1f;
    SOFT_SPRINGS(plain.c, plain.f);
    for (int j = 1; j <= 4; ++j)
      for (int d = 1; d <= 2; ++d) {
        const float factor = !stern ? 1.0f : (j == 2 || j == 3) ? 2.0f : 0.0f;
        EXPECT_EQ(r.f.spring_stiffness(j, d), factor * plain.f.spring_stiffness(j, d)) << j << d;
        EXPECT_EQ(r.f.spring_damping(j, d), factor * plain.f.spring_damping(j, d)) << j << d;
      }
    const auto lines = test::lines_of("debug.log");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind(" spring constants X-DIRECTION: ", 0), 0u);
    EXPECT_EQ(lines[1].rfind(" spring constants Y-DIRECTION: ", 0), 0u);
    float k = -1, b = -1;
    ASSERT_EQ(std::sscanf(lines[0].c_str() + 31, "%f %f", &k, &b), 2);
    EXPECT_EQ(k, stern ? 0.0f : plain.f.spring_stiffness(1, 1));
    EXPECT_EQ(b, stern ? 0.0f : plain.f.spring_damping(1, 1));
  }
}

TEST_F(SoftSpringLines, DebugLogThatCannotBeWrittenEndsTheRun) {
  Moored r;
  r.items.T_NATURAL(1) = 20;
  r.c.debug_unit = 123;
  test::spit("debug.log", "");
  bool returned = false;
  const int s = test::run_with_listing("listing.txt", [&] {
    ASSERT_EQ(test::open_text(123, "debug.log", true), 0);  // read-only
    SOFT_SPRINGS(r.c, r.f);
    returned = true;
  });
  EXPECT_FALSE(returned);
  EXPECT_EQ(s, 0);
  EXPECT_EQ(test::slurp("listing.txt"), "ERROR: Not able to write into debug.log.\n");
}

TEST(SoftSprings, PointsAndMomentsOnTheXAxis) {
  Moored r;
  r.c.to_mesh = [](const float p[3], float q[3]) { q[0] = p[0] + 10, q[1] = p[1], q[2] = p[2] - 1; };
  r.items.T_NATURAL(1) = 20, r.items.T_NATURAL(2) = 25;
  SOFT_SPRINGS(r.c, r.f);
  const float x[4] = {5, -5, -5, 5};
  for (int j = 1; j <= 4; ++j) {
    EXPECT_EQ(r.f.spring_points(j, 1), x[j - 1]);
    EXPECT_EQ(r.f.spring_points(j, 2), 0.0f);
    EXPECT_EQ(r.f.spring_points_mesh(j, 1), x[j - 1] + 10);
    EXPECT_EQ(r.f.spring_points_mesh(j, 3), -1.0f);
  }
  r.c.sdis(5, 2) = 0.3f, r.c.sdis(5, 3) = 0.2f;
  r.f.spring_stiffness(1, 3) = 1.0f;  // a vertical spring for the pitch moment
  ACCUMULATE_FORCE_SETS(r.c, r.f, 5);
  for (int j = 1; j <= 4; ++j) {
    EXPECT_EQ(r.f.FORCE_SETS(4, j), 0.0f);
    EXPECT_FLOAT_EQ(r.f.FORCE_SETS(5, j), -x[j - 1] * r.f.FORCE_SETS(3, j));
    EXPECT_FLOAT_EQ(r.f.FORCE_SETS(6, j), x[j - 1] * r.f.FORCE_SETS(2, j));
  }
  EXPECT_LT(r.f.FORCE_SETS(3, 1), 0.0f);
}

// The lateral offset J and velocity vy of aft spring 2 (x = -2) under stern mooring, read from
// the lateral force: with unit stiffness it is -(psi x + J), with unit damping -vy.
TEST(SoftSprings, SternRule) {
  struct Case {
    const char* name;
    float dy, psi, s, a, q;
    float J, vy;
  };
  // G = psi x = -2 psi; the free velocity is s + q x = s - 2 q
  const Case cases[] = {
      {"moving away, accelerating away", 0.5f, -0.1f, 0.3f, 0.1f, 0.05f, -0.5f, 0.2f},
      {"moving away, slowing, small turn", 0.5f, -0.1f, 0.3f, -0.1f, 0.05f, -0.2f, 0.1f},
      {"moving away, slowing, large turn", 0.1f, -0.1f, 0.3f, -0.1f, 0.05f, -0.1f, 0.2f},
      {"moving back, turning away", 0.5f, -0.1f, -0.3f, 0.0f, 0.05f, 0.0f, 0.0f},
      {"moving back, turning back, small turn", 0.5f, -0.1f, -0.3f, 0.0f, -0.05f, 0.5f, 0.0f},
      {"moving back, turning back, large turn", 0.1f, -0.1f, -0.3f, 0.0f, -0.05f, 0.2f, -0.1f},
      {"turn against offset, small", 0.5f, 0.1f, 0.3f, 0.0f, 0.05f, -0.5f, 0.2f},
      {"turn against offset, large", 0.1f, 0.1f, 0.3f, 0.0f, 0.05f, -0.2f, 0.1f},
      {"turn against offset, turning back", 0.5f, 0.1f, 0.3f, 0.0f, -0.05f, 0.0f, 0.0f},
  };
  for (const auto& cs : cases) {
    SCOPED_TRACE(cs.name);
    double fy[2];
    for (int pass = 0; pass < 2; ++pass) {
      ForceRig r;
      r.items.MOOR_STERN = true;
      r.c.wl_xmax = 3.0f, r.c.wl_xmin = -2.0f;
      form_spring_points(r.c, r.f);
      (pass == 0 ? r.f.spring_stiffness : r.f.spring_damping)(2, 2) = 1.0f;
      r.c.sdis(5, 2) = cs.dy, r.c.sdis(5, 6) = cs.psi;
      r.c.svel(5, 2) = cs.s, r.c.sacc(5, 2) = cs.a, r.c.svel(5, 6) = cs.q;
      ACCUMULATE_FORCE_SETS(r.c, r.f, 5);
      fy[pass] = r.f.FORCE_SETS(2, 2);
    }
    const double G = -2.0 * cs.psi;
    EXPECT_NEAR(fy[0], -(G + cs.J), 1e-6);
    EXPECT_NEAR(fy[1], -cs.vy, 1e-6);
  }
}

TEST(SoftSprings, TranslationWithForwardSpeedAndLargeMotionFrames) {
  // ILIN 0: the x stretch follows the displacement less the distance run at speed U, plus the
  // steady offset of the frame; ILIN 3: velocities in earth axes and forces back to body axes
  for (const int ilin : {0, 3}) {
    ForceRig r;
    r.items.ILIN = ilin, r.items.SPEEDX = 2.0f;
    r.c.t = 1.5f;
    r.c.wl_xmax = 3.0f, r.c.wl_xmin = -2.0f;
    form_spring_points(r.c, r.f);
    for (int j = 1; j <= 4; ++j) r.f.spring_stiffness(j, 1) = r.f.spring_damping(j, 1) = 1.0f;
    r.c.sdis(5, 1) = 3.5f, r.c.x0tvg(5) = 0.25f, r.c.svel(5, 1) = 0.5f;
    // a quarter turn about z in EUL: earth x is body -y
    r.c.EUL.fill(0.0f), r.c.EULT.fill(0.0f);
    r.c.EUL(1, 2) = -1, r.c.EUL(2, 1) = 1, r.c.EUL(3, 3) = 1;
    r.c.EULT(2, 1) = -1, r.c.EULT(1, 2) = 1, r.c.EULT(3, 3) = 1;
    ACCUMULATE_FORCE_SETS(r.c, r.f, 5);
    for (int j = 1; j <= 4; ++j) {
      const double xj = r.f.spring_points(j, 1);
      if (ilin == 0) {
        EXPECT_NEAR(r.f.FORCE_SETS(1, j), -(3.5 - 3.0 + 0.25) - 0.5, 1e-6) << j;
      } else {
        // stretch: EUL row 1 . p = 0, plus dx = 0.75 - xj; velocity 0.5 turned to earth y
        // the earth x force -(0.75 - xj) (no damping: the velocity is along earth y) is body -y
        EXPECT_NEAR(r.f.FORCE_SETS(2, j), 0.75 - xj, 1e-6) << j;
        EXPECT_NEAR(r.f.FORCE_SETS(1, j), 0.0, 1e-6) << j;
      }
    }
  }
}

TEST(SoftSprings, RestartedRunKeepsItsSpringConstantsAndGetsItsPoints) {
  Moored r;
  r.items.T_NATURAL(1) = 20;
  r.c.it = 12;  // the first pass of a run that starts from a restart file
  r.f.spring_stiffness(2, 1) = 0.75f;  // as read from the restart file
  r.c.sdis(5, 1) = 1.0f;
  r.c.mass(1, 1) = 0.0f, r.c.mass(3, 3) = 0.0f;
  FORCE(r.c, r.f);
  EXPECT_TRUE(r.f.spring_points_formed);
  EXPECT_EQ(r.f.spring_points(1, 1), 5.0f);
  EXPECT_EQ(r.f.spring_points(2, 1), -5.0f);
  EXPECT_EQ(r.f.spring_stiffness(2, 1), 0.75f);
  EXPECT_EQ(r.f.spring_stiffness(1, 1), 0.0f);
  EXPECT_NEAR(r.f.FORCE_SETS(1, 2), -0.75, 1e-6);
  EXPECT_NEAR(r.f.fstage(1), -0.75, 1e-6);
}

}  // namespace
}  // namespace kelvo::solver
