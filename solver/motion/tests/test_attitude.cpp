// Attitude matrices of one history level: rotation, rate transforms and their derivatives
// against references in double precision, body velocities and the mesh yaw.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "solver/motion/attitude.hpp"
#include "solver/core/tests/rotation_reference.hpp"

namespace kelvo::solver {
namespace {

using test::M3;
using test::mul;
using test::rotation;

// omega = E Theta-dot from the definition: roll rate about body x, pitch rate about the axis
// after the roll, yaw rate about earth z seen in body axes.
M3 rate_matrix(double f, double t) {
  // Rows are the body axes, columns the roll, pitch and yaw rates; the yaw angle does not enter.
  // The determinant is cos(t), so an inverse exists only while the pitch stays away from 90
  // degrees.
  return {{{1, 0, -std::sin(t)}, {0, std::cos(f), std::sin(f) * std::cos(t)}, {0, -std::sin(f), std::cos(f) * std::cos(t)}}};
}

// Fills history level 5, the level SETEUL works on when it is called with index 4. Angles go to
// entries 4 to 6, rates to entries 1 to 6.
struct State {
  MotionHistories h;
  BodyAttitude att{6};
  State(std::array<float, 3> ang, std::array<float, 6> rates) {
    h.allocate(6);
    for (int k = 0; k < 3; ++k) h.sdis(5, 4 + k) = ang[k];
    for (int k = 0; k < 6; ++k) h.sdisdot(5, 1 + k) = rates[k];
  }
};

struct AngleCase {
  float phi, theta, psi, pd, td, sd;
};
// The yaw angles of -2.5 and 3.0 lie beyond a quarter turn, and the pitch stays within 1 rad so
// that the rate matrix can be inverted.
const AngleCase kAngles[] = {
    {0.3f, -0.2f, 1.1f, 0.05f, -0.1f, 0.2f},
    {-0.7f, 0.45f, -2.5f, 0.3f, 0.2f, -0.4f},
    {1.2f, 0.1f, 0.0f, -0.2f, 0.0f, 0.1f},
    {0.0f, -1.0f, 3.0f, 0.0f, 0.5f, 0.0f},
};

TEST(Attitude, MatricesAgreeWithTheirDefinitions) {
  for (const auto& c : kAngles) {
    SCOPED_TRACE(testing::Message() << c.phi << " " << c.theta << " " << c.psi);
    State s({c.phi, c.theta, c.psi}, {0, 0, 0, c.pd, c.td, c.sd});
    SETEUL(6, 1, 4, s.h, s.att, 0.0f, 0);
    const M3 R = rotation(c.phi, c.theta, c.psi), E = rate_matrix(c.phi, c.theta);
    // T inverse of E, R^T R = I; time derivatives against central differences
    const double dt = 1e-6;
    // All three angles move along their own rates, so the difference of the two matrices over 2 dt
    // is the full time derivative. In double precision its error is far below the tolerance of
    // 1e-5.
    const M3 Rp = rotation(c.phi + c.pd * dt, c.theta + c.td * dt, c.psi + c.sd * dt);
    const M3 Rm = rotation(c.phi - c.pd * dt, c.theta - c.td * dt, c.psi - c.sd * dt);
    const M3 Ep = rate_matrix(c.phi + c.pd * dt, c.theta + c.td * dt);
    const M3 Em = rate_matrix(c.phi - c.pd * dt, c.theta - c.td * dt);
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) {
        EXPECT_NEAR(s.att.EUL(i, j), R[i - 1][j - 1], 1e-6);
        EXPECT_EQ(s.att.EULT(i, j), s.att.EUL(j, i));
        EXPECT_NEAR(s.att.EMAT(i, j), E[i - 1][j - 1], 1e-6);
        double te = 0;
        for (int k = 1; k <= 3; ++k) te += double(s.att.TMAT(i, k)) * E[k - 1][j - 1];
        EXPECT_NEAR(te, i == j ? 1.0 : 0.0, 1e-5);
        EXPECT_NEAR(s.att.EDOT(i, j), (Ep[i - 1][j - 1] - Em[i - 1][j - 1]) / (2 * dt), 1e-5);
        // The reference indices are swapped because EULT_DOT is the derivative of the transposed
        // matrix.
        EXPECT_NEAR(s.att.EULT_DOT(i, j), (Rp[j - 1][i - 1] - Rm[j - 1][i - 1]) / (2 * dt), 1e-5);
        // the attitude without the yaw
        const M3 Rt = rotation(c.phi, c.theta, 0.0);
        EXPECT_NEAR(s.att.RTILT(i, j), Rt[i - 1][j - 1], 1e-6);
        EXPECT_EQ(s.att.RTILTT(i, j), s.att.RTILT(j, i));
      }
  }
}

// Body velocities: (linear rates, angles, Euler rates) -> svel(5, 1..6).
struct VelocityCase {
  const char* what;
  int ilin;
  std::array<float, 3> ang;
  std::array<float, 6> rates;
  std::array<double, 6> body;
};

TEST(Attitude, BodyVelocities) {
  const double f = 0.4;
  // At 90 degrees of yaw a unit rate along earth x points to negative body y. At a roll of 0.4, a
  // yaw rate of 0.5 splits into about 0.195 about body y and 0.461 about body z.
  const VelocityCase cases[] = {
      {"zero angles: svel = sdisdot", 1, {0, 0, 0}, {1, 2, 3, 0.1f, 0.2f, 0.3f}, {1, 2, 3, 0.1, 0.2, 0.3}},
      {"90 degree yaw", 1, {0, 0, float(M_PI / 2)}, {1, 0, 0, 0, 0, 0}, {0, -1, 0, 0, 0, 0}},
      {"roll rate alone", 1, {0.3f, 0, 0}, {0, 0, 0, 0.2f, 0, 0}, {0, 0, 0, 0.2, 0, 0}},
      {"yaw rate at roll", 1, {float(f), 0, 0}, {0, 0, 0, 0, 0, 0.5f}, {0, 0, 0, 0, std::sin(f) * 0.5, std::cos(f) * 0.5}},
      {"linear run ignores the angles", 0, {0.3f, 0.2f, 1.0f}, {1, 2, 3, 0.1f, 0.2f, 0.3f}, {1, 2, 3, 0.1, 0.2, 0.3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    State s(c.ang, c.rates);
    SETEUL(6, c.ilin, 4, s.h, s.att, 0.0f, 0);
    for (int k = 1; k <= 6; ++k) EXPECT_NEAR(s.h.svel(5, k), c.body[k - 1], 1e-6) << k;
    // In the linear run the matrix must be the exact identity, which is why the body velocities
    // equal the rates despite nonzero angles.
    if (c.ilin == 0) {
      for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) EXPECT_EQ(s.att.EUL(i, j), i == j ? 1.0f : 0.0f);
    }
  }
}

// Index 3 must work on level 4 and leave level 5 alone. Modes 7 and 8 are not rotated, so their
// rates and displacements have to arrive unchanged, hence the exact comparisons.
TEST(Attitude, LevelIndexSelectsTheLevelAndFlexibleRatesPass) {
  MotionHistories h;
  h.allocate(8);
  BodyAttitude att(8);
  h.sdis(4, 6) = float(M_PI / 2);
  h.sdisdot(4, 1) = 1.0f;
  h.sdisdot(4, 7) = 0.25f;
  h.sdisdot(4, 8) = -0.5f;
  h.sdis(4, 8) = 0.125f;
  SETEUL(8, 1, 3, h, att, 0.0f, 0);
  EXPECT_NEAR(h.svel(4, 2), -1.0f, 1e-6);
  EXPECT_EQ(h.svel(5, 2), 0.0f);
  EXPECT_EQ(h.svel(4, 7), 0.25f);
  EXPECT_EQ(h.svel(4, 8), -0.5f);
  EXPECT_EQ(att.sdis_bc(8), 0.125f);
}

// The mesh yaw entry 6 of sdis_bc: previous value 0.77 where it is kept.
struct YawCase {
  const char* what;
  int iyaw, ilin;
  float speed, surge_rate, sway_rate, yaw;
  double expected;
};

TEST(Attitude, MeshYaw) {
  // The drift angle is minus the sway rate over the forward speed: -0.1 / 2 = -0.05 in the
  // small-angle form. The fully nonlinear form adds the surge rate to the speed, 2 + 0.5, and
  // takes the arctangent. Without speed a nonzero sway rate has no usable angle, so the old value
  // stays.
  const YawCase cases[] = {
      {"no mesh yaw", 0, 1, 1.0f, 0, 0.1f, 0.3f, 0.0},
      {"drift angle, no flow", 1, 1, 0.0f, 0, 0, 0.3f, 0.0},
      {"drift angle, no speed keeps the last value", 1, 1, 0.0f, 0, 0.1f, 0.3f, 0.77},
      {"drift angle, small-angle form", 1, 1, 2.0f, 0, 0.1f, 0.0f, -0.05},
      {"drift angle, fully nonlinear", 1, 3, 2.0f, 0.5f, 0.1f, 0.0f, std::atan2(-0.1, 2.5)},
      {"yaw of the body", 2, 1, 1.0f, 0, 0, 0.3f, 0.3},
      {"yaw of the body, linear run", 2, 0, 1.0f, 0, 0, 0.3f, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // ILIN = 3 turns the rates into the yawed frame: give them there at zero yaw
    State s({0, 0, c.yaw}, {c.surge_rate, c.sway_rate, 0, 0, 0, 0});
    if (c.ilin == 3) s.h.sdis(5, 6) = 0.0f;
    s.att.sdis_bc(6) = 0.77f;
    SETEUL(6, c.ilin, 4, s.h, s.att, c.speed, c.iyaw);
    EXPECT_NEAR(s.att.sdis_bc(6), c.expected, 1e-6);
    EXPECT_EQ(s.att.sdis_bc(1), 0.0f);
  }
}

TEST(Attitude, HeadingFrameVelocitiesOnlyWithTheFullyNonlinearRun) {
  for (const int ilin : {1, 3}) {
    // The quarter turn makes the two frames easy to tell apart: the same surge rate gives (1, 0)
    // unrotated and (0, -1) in the heading frame. The heave rate is the same in both.
    State s({0, 0, float(M_PI / 2)}, {1, 0, 0.5f, 0, 0, 0});
    SETEUL(6, ilin, 4, s.h, s.att, 0.0f, 0);
    EXPECT_NEAR(s.att.svel_bc(1), ilin == 3 ? 0.0 : 1.0, 1e-6);
    EXPECT_NEAR(s.att.svel_bc(2), ilin == 3 ? -1.0 : 0.0, 1e-6);
    EXPECT_EQ(s.att.svel_bc(3), 0.5f);
  }
}

TEST(Attitude, RotationMatricesFollowTheirOwnOption) {
  State a({0.2f, 0.1f, 0.5f}, {1, 0, 0, 0, 0, 0});
  // The last argument switches the rotation on independently of the second, the linearity option:
  // 0 with 1 must give the same matrices as SETEUL with option 1.
  ROTATION_MATRICES(6, 0, 4, a.h, a.att, 0.0f, 0, 1);
  State b({0.2f, 0.1f, 0.5f}, {1, 0, 0, 0, 0, 0});
  SETEUL(6, 1, 4, b.h, b.att, 0.0f, 0);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(a.att.EUL(i, j), b.att.EUL(i, j));
  State c({0.2f, 0.1f, 0.5f}, {1, 0, 0, 0, 0, 0});
  // The opposite pairing: with the rotation off, the matrix has no off-diagonal term and the surge
  // rate passes through as 1, although the angles are nonzero.
  ROTATION_MATRICES(6, 1, 4, c.h, c.att, 0.0f, 0, 0);
  EXPECT_EQ(c.att.EUL(1, 2), 0.0f);
  EXPECT_EQ(c.h.svel(5, 1), 1.0f);
}

}  // namespace
}  // namespace kelvo::solver
