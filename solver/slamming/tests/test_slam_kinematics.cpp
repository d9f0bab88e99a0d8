// Section kinematics: the body state from the motion histories, and the position, velocity and
// acceleration of body points against finite differences of the position in time.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "panel_model/modes.hpp"
#include "solver/slamming/slam_kinematics.hpp"

namespace kelvo::solver {
namespace {

// Rotation by angle a about the unit axis n (Rodrigues), R[i][j].
void rotation(const Vec3& n, double a, double R[3][3]) {
  const double c = std::cos(a), s = std::sin(a), v = 1 - c;
  const double K[3][3] = {{0, -n[2], n[1]}, {n[2], 0, -n[0]}, {-n[1], n[0], 0}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double kk = 0;
      for (int m = 0; m < 3; ++m) kk += K[i][m] * K[m][j];
      R[i][j] = (i == j ? 1.0 : 0.0) + s * K[i][j] + v * kk;
    }
}

// A body state at time t: mode k moves as c0 + c1 t + c2 t^2, the rotation matrix turns by the
// angle theta(t) about a fixed axis.
struct Motion {
  int nmot = 6;
  double c[3][8] = {};          // c[order][k]
  Vec3 axis{0, 0, 1};
  double th[3] = {0, 0, 0};     // theta(t) = th0 + th1 t + th2 t^2
  double U = 0;
  SlamBody at(double t) const {
    SlamBody b;
    b.nmot = nmot;
    b.q.resize(nmot);
    b.qd.resize(nmot);
    b.qdd.resize(nmot);
    for (int k = 1; k <= nmot; ++k) {
      b.q(k) = c[0][k] + c[1][k] * t + c[2][k] * t * t;
      b.qd(k) = c[1][k] + 2 * c[2][k] * t;
      b.qdd(k) = 2 * c[2][k];
    }
    rotation(axis, th[0] + th[1] * t + th[2] * t * t, b.R);
    b.x0 = 0.25;
    b.y0 = -0.5;
    b.U = U;
    return b;
  }
};

// First and second central differences of the position at t = 0.
void differences(const Motion& m, const Vec3& p, Vec3& v, Vec3& a) {
  const double h = 1e-4;
  const Vec3 xm = SLAM_POINT_POSITION(p, m.at(-h)), x0 = SLAM_POINT_POSITION(p, m.at(0)),
             xp = SLAM_POINT_POSITION(p, m.at(h));
  for (int i = 0; i < 3; ++i) {
    v[i] = (xp[i] - xm[i]) / (2 * h);
    a[i] = (xp[i] - 2 * x0[i] + xm[i]) / (h * h);
  }
}

class SlamKinematics : public ::testing::Test {
 protected:
  void SetUp() override {
    panel_model::modes = {};
    // one flexible mode: a vertical bending shape w(x) = x^2/100 tabulated finely on 0..10
    panel_model::ShapeRecord s;
    s.type = "z(x)      ";
    for (int i = 0; i <= 100; ++i) {
      const float x = 0.1f * static_cast<float>(i);
      s.x.push_back(x);
      s.w.push_back(x * x / 100.0f);
    }
    panel_model::modes.SHAPE_TABLE.push_back(s);
  }
  void TearDown() override { panel_model::modes = {}; }
};

TEST_F(SlamKinematics, VelocityAndAccelerationAreTheRatesOfThePosition) {
  struct Case {
    const char* name;
    Motion m;
    Vec3 p;
    bool centripetal_in_rate;  // the second difference holds omega x (omega x r)
  };
  Motion heave_pitch;  // translations and a rotation about y passing through R = I at t = 0
  heave_pitch.c[1][1] = 0.3, heave_pitch.c[2][1] = -0.2, heave_pitch.c[1][2] = 0.1, heave_pitch.c[1][3] = -0.7,
  heave_pitch.c[2][3] = 0.4;
  heave_pitch.axis = {0, 1, 0};
  heave_pitch.th[1] = 0.35, heave_pitch.th[2] = -0.15;
  heave_pitch.c[1][5] = 0.35, heave_pitch.c[2][5] = -0.15;
  Motion oblique = heave_pitch;  // the rotation about a skew axis
  const double r = 1 / std::sqrt(3.0);
  oblique.axis = {r, -r, r};
  oblique.c[1][4] = 0.35 * r, oblique.c[1][5] = -0.35 * r, oblique.c[1][6] = 0.35 * r;
  oblique.c[2][4] = -0.15 * r, oblique.c[2][5] = 0.15 * r, oblique.c[2][6] = -0.15 * r;
  Motion flexible;  // one flexible mode without rotation
  flexible.nmot = 7;
  flexible.c[0][7] = 0.2, flexible.c[1][7] = 1.5, flexible.c[2][7] = -0.8;
  flexible.c[1][3] = 0.05, flexible.c[2][3] = 0.3;
  const Case cases[] = {
      {"rigid, rotation about y", heave_pitch, {3, 1, -2}, true},
      {"rigid, rotation about a skew axis", oblique, {-2, 0.5, -1}, true},
      {"flexible mode, no rotation", flexible, {5, 1, -2}, false},
  };
  for (const auto& c : cases) {
    Vec3 v{}, a{};
    differences(c.m, c.p, v, a);
    const SlamBody b = c.m.at(0);
    const Vec3 V = SLAM_POINT_VELOCITY(c.p, b), A = SLAM_POINT_ACCELERATION(c.p, b),
               L = SLAM_POINT_ACC_LINEAR(c.p, b);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(V[i], v[i], 1e-7) << c.name << " velocity " << i;
      EXPECT_NEAR(A[i], a[i], 1e-5) << c.name << " acceleration " << i;
    }
    if (!c.centripetal_in_rate) {
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(L[i], A[i], 1e-12) << c.name;
    } else {
      // the linear part leaves out omega x (omega x r), which the rotation makes non-zero
      double diff = 0;
      for (int i = 0; i < 3; ++i) diff += std::abs(A[i] - L[i]);
      EXPECT_GT(diff, 1e-3) << c.name;
    }
  }
}

TEST_F(SlamKinematics, RigidPositionAndPointsOnTheRotationAxis) {
  Motion m;
  m.c[0][1] = 1, m.c[0][2] = 2, m.c[0][3] = 3;
  m.axis = {0, 0, 1};
  m.th[0] = 0.5;
  m.c[1][6] = 0.8, m.c[2][6] = 0.3;  // omega and alpha about z
  const SlamBody b = m.at(0);
  const Vec3 p{2, 0, 0};
  const Vec3 X = SLAM_POINT_POSITION(p, b);
  EXPECT_NEAR(X[0], 2 * std::cos(0.5) + 1 + 0.25, 1e-12);
  EXPECT_NEAR(X[1], 2 * std::sin(0.5) + 2 - 0.5, 1e-12);
  EXPECT_NEAR(X[2], 3, 1e-12);
  // a point on the rotation axis: no rotation or centripetal terms
  const Vec3 on_axis{0, 0, 4};
  const Vec3 V = SLAM_POINT_VELOCITY(on_axis, b), A = SLAM_POINT_ACCELERATION(on_axis, b);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(V[i], 0.0) << i;
    EXPECT_EQ(A[i], 0.0) << i;
  }
}

TEST_F(SlamKinematics, SectionSpeedEntersTheVelocityAlongTheYawAngle) {
  struct Case {
    const char* name;
    double R_angle, yaw, U;
    Vec3 expected;  // velocity of a resting point
  };
  const double a = 0.3;
  const Case cases[] = {
      {"zero yaw, upright", 0, 0, 2, {2, 0, 0}},
      {"body turned with the yaw: along its own x axis", a, a, 2, {2, 0, 0}},
      {"yaw without turning the matrix", 0, a, 2, {2 * std::cos(a), 2 * std::sin(a), 0}},
      {"no speed", a, a, 0, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    Motion m;
    m.c[0][6] = c.yaw;
    m.th[0] = c.R_angle;
    m.U = c.U;
    const Vec3 V = SLAM_POINT_VELOCITY({1, 2, 3}, m.at(0));
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(V[i], c.expected[i], 1e-12) << c.name << " " << i;
  }
}

TEST_F(SlamKinematics, BodyStateTakesTheCurrentLevelAndTheMatrixByColumns) {
  const int nmot = 7, lev = 2;
  FArray<float, 1> xoff(5), yoff(5);
  FArray<float, 2> sdis(5, nmot), svel(5, nmot), sacc(5, nmot);
  for (int l = 1; l <= 5; ++l) {
    xoff(l) = 10.0f * static_cast<float>(l);
    yoff(l) = -10.0f * static_cast<float>(l);
    for (int k = 1; k <= nmot; ++k) {
      sdis(l, k) = static_cast<float>(100 * l + k);
      svel(l, k) = static_cast<float>(200 * l + k);
      sacc(l, k) = static_cast<float>(300 * l + k);
    }
  }
  float R[9], R2[9];
  for (int i = 0; i < 9; ++i) {
    R[i] = static_cast<float>(i + 1);
    R2[i] = -static_cast<float>(i + 1);
  }
  SlamBodyArgs args{nmot, lev, &xoff, &yoff, &sdis, &svel, &sacc, R, 7.5f, R2, 1.25f};
  const SlamBody b = SLAM_BODY_STATE(args);
  EXPECT_EQ(b.nmot, nmot);
  EXPECT_EQ(b.x0, 30.0);
  EXPECT_EQ(b.y0, -30.0);
  EXPECT_EQ(b.z0, 0.0);
  for (int k = 1; k <= nmot; ++k) {
    EXPECT_EQ(b.q(k), 300 + k);
    EXPECT_EQ(b.qd(k), 600 + k);
    EXPECT_EQ(b.qdd(k), 900 + k);
  }
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(b.R[i][j], i + 3 * j + 1) << i << j;
      EXPECT_EQ(b.R2[i][j], -(i + 3 * j + 1)) << i << j;
    }
  EXPECT_EQ(b.U1, 7.5);
  EXPECT_EQ(b.U, 1.25);
  // SPEEDX enters none of the point operations
  SlamBodyArgs other = args;
  other.SPEEDX = -3.0f;
  const SlamBody b2 = SLAM_BODY_STATE(other);
  const Vec3 p{1, 1, 1};
  EXPECT_EQ(SLAM_POINT_VELOCITY(p, b), SLAM_POINT_VELOCITY(p, b2));
  EXPECT_EQ(SLAM_POINT_POSITION(p, b), SLAM_POINT_POSITION(p, b2));
}

}  // namespace
}  // namespace kelvo::solver
