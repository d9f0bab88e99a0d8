// The slamming sections' own linear wave: the copy of the components, the elevation, and the
// particle kinematics against rates of the elevation and of the velocity.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "solver/slamming/slam_waves.hpp"

namespace kelvo::solver {
namespace {

constexpr double kPi = std::numbers::pi;

// Component tables as the input processing leaves them (single precision).
struct Components {
  FArray<float, 1> omega_e, omega, beta, amp, phase, k;
  explicit Components(const std::vector<std::array<float, 5>>& c) {  // omega, beta, A, eps, k
    const long n = static_cast<long>(c.size());
    for (auto* a : {&omega_e, &omega, &beta, &amp, &phase, &k}) a->resize(n);
    for (long i = 1; i <= n; ++i) {
      const auto& v = c[static_cast<std::size_t>(i - 1)];
      omega(i) = v[0], beta(i) = v[1], amp(i) = v[2], phase(i) = v[3], k(i) = v[4];
      omega_e(i) = v[0] - 0.1f * v[4];
    }
  }
  SlamWaveInputs inputs() const {
    return {static_cast<int>(omega.extent(1)), &omega_e, &omega, &beta, &amp, &phase, &k};
  }
};

TEST(SlamWaves, UnitComponentElevation) {
  const Components c({{1, 0, 1, 0, 1}});
  const SlamWaves w = COPY_IWAVES(6, c.inputs(), 0);
  ASSERT_EQ(w.count, 1);
  struct Case {
    double x, y, t, eta;
  };
  const Case cases[] = {{0, 0, 0, 1}, {kPi / 2, 0, 0, 0}, {0, 0, kPi, -1}, {0, 5, 0, 1}, {kPi, 0, kPi, 1}};
  for (const auto& e : cases) EXPECT_NEAR(swave_elev(e.x, e.y, e.t, w), e.eta, 1e-7) << e.x << " " << e.t;
}

TEST(SlamWaves, EmptyCopiesAreCalmWater) {
  const Components two({{1, 0, 1, 0, 1}, {0.5f, 0.3f, 2, 1, 0.25f}});
  const Components none({});
  struct Case {
    const char* name;
    const Components* c;
    int mode;
  };
  const Case cases[] = {{"forced motion", &two, 3}, {"forced motion, negative mode", &two, -1}, {"no component", &none, 0}};
  for (const auto& e : cases) {
    SlamWaves w = COPY_IWAVES(6, e.c->inputs(), e.mode);
    EXPECT_EQ(w.count, 0) << e.name;
    EXPECT_EQ(w.omega.size(), 0u) << e.name;
    for (double t : {0.0, 1.3, 7.0}) EXPECT_EQ(swave_elev(0.4, -2, t, w), 0.0) << e.name;
    const auto k = swave_kinematics({1, 2, -1}, 0.5, w, {});
    EXPECT_EQ(k.eta, 0.0) << e.name;
    EXPECT_EQ(k.vel, (std::array<double, 3>{0, 0, 0})) << e.name;
    EXPECT_EQ(swave_acc({1, 2, -1}, 0.5, w, {}), (std::array<double, 3>{0, 0, 0})) << e.name;
    REMOVE_IWAVES(6, w);
    EXPECT_EQ(w.count, 0) << e.name;
  }
  SlamWaves w = COPY_IWAVES(6, two.inputs(), 0);
  EXPECT_EQ(w.count, 2);
  EXPECT_EQ(w.PHASE(2), 1.0);
  EXPECT_EQ(w.omega_e(2), static_cast<double>(0.5f - 0.1f * 0.25f));
  REMOVE_IWAVES(6, w);
  EXPECT_EQ(w.count, 0);
  EXPECT_EQ(w.AMPLTD.size(), 0u);
}

TEST(SlamWaves, KinematicsAreRatesOfTheElevationAndOfTheVelocity) {
  // two components in deep water (k = omega^2) and in finite depth (k from the dispersion relation)
  const float k2 = 0.36f;
  const Components c({{1, 0.4f, 0.8f, 0.2f, 1}, {0.6f, -1.1f, 0.5f, 2.0f, k2}});
  const SlamWaves w = COPY_IWAVES(6, c.inputs(), 0);
  const double h = 1e-4, t = 0.7;
  struct Case {
    const char* name;
    SwaveDepth d;
  };
  const Case cases[] = {{"deep water", {-1.0f, false}}, {"finite depth", {6.0f, false}}};
  for (const auto& e : cases) {
    // at the mean level the vertical velocity is the rate of the elevation
    const std::array<double, 3> p{1.5, -0.5, 0};
    const double deta = (swave_elev(p[0], p[1], t + h, w) - swave_elev(p[0], p[1], t - h, w)) / (2 * h);
    const auto k = swave_kinematics(p, t, w, e.d);
    EXPECT_NEAR(k.eta, swave_elev(p[0], p[1], t, w), 1e-15) << e.name;
    EXPECT_NEAR(k.vel[2], deta, 1e-7) << e.name;
    // the accelerations are the rates of the velocities at a fixed point below the surface
    const std::array<double, 3> q{1.5, -0.5, -1.2};
    const auto vm = swave_kinematics(q, t - h, w, e.d).vel, vp = swave_kinematics(q, t + h, w, e.d).vel;
    const auto a = swave_kinematics(q, t, w, e.d).acc;
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], (vp[i] - vm[i]) / (2 * h), 1e-7) << e.name << " " << i;
    EXPECT_EQ(swave_vel(q, t, w, e.d), swave_kinematics(q, t, w, e.d).vel) << e.name;
  }
  // finite depth: the horizontal velocity of a single component carries coth(kd) at the mean level
  const Components one({{0.6f, 0, 1, 0, k2}});
  const SlamWaves w1 = COPY_IWAVES(6, one.inputs(), 0);
  const double kd = static_cast<double>(k2) * 6.0;
  EXPECT_NEAR(swave_kinematics({0, 0, 0}, 0, w1, {6.0f, false}).vel[0],
              static_cast<double>(0.6f) * std::cosh(kd) / std::sinh(kd), 1e-12);
}

TEST(SlamWaves, PointsAboveTheMeanLevel) {
  const Components c({{1, 0, 1, 0, 1}});
  const SlamWaves w = COPY_IWAVES(6, c.inputs(), 0);
  const auto at0 = swave_kinematics({0.3, 0, 0}, 0.2, w, {-1.0f, false});
  const auto clipped = swave_kinematics({0.3, 0, 0.5}, 0.2, w, {-1.0f, true});
  const auto grown = swave_kinematics({0.3, 0, 0.5}, 0.2, w, {-1.0f, false});
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(clipped.vel[i], at0.vel[i]) << i;
    EXPECT_EQ(clipped.acc[i], at0.acc[i]) << i;
    EXPECT_NEAR(grown.vel[i], at0.vel[i] * std::exp(0.5), 1e-12) << i;
  }
  // below the mean level WAVE_Z changes nothing
  EXPECT_EQ(swave_kinematics({0.3, 0, -0.5}, 0.2, w, {-1.0f, true}).vel,
            swave_kinematics({0.3, 0, -0.5}, 0.2, w, {-1.0f, false}).vel);
}

TEST(SlamWaves, AccelerationOnlyFormUsesTheDeepWaterWaveNumber) {
  const std::array<double, 3> p{0.8, 0.4, -0.6};
  // k = omega^2: both forms agree
  const Components deep({{0.8f, 0.5f, 1.2f, 0.3f, 0.8f * 0.8f}});
  const SlamWaves wd = COPY_IWAVES(6, deep.inputs(), 0);
  const auto a = swave_acc(p, 1.1, wd, {}), b = swave_kinematics(p, 1.1, wd, {}).acc;
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], 1e-7) << i;
  // another stored wave number: only the kinematics use it
  const Components other({{0.8f, 0.5f, 1.2f, 0.3f, 0.3f}});
  const SlamWaves wo = COPY_IWAVES(6, other.inputs(), 0);
  const auto ao = swave_acc(p, 1.1, wo, {});
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(ao[i], a[i], 1e-6) << i;
  EXPECT_GT(std::abs(swave_kinematics(p, 1.1, wo, {}).acc[2] - a[2]), 1e-3);
}

}  // namespace
}  // namespace kelvo::solver
