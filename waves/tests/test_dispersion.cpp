// The dispersion solver in both precisions: the flags, the closed form, the worked values and
// the residual of omega^2 = g k tanh(k d) over a grid of frequencies and depths.
#include <gtest/gtest.h>

#include <cmath>

#include "waves/dispersion.hpp"

using kelvo::waves::get_wavenumber;
using kelvo::waves::get_wavenumber_dp;

namespace {

// Both results of one solve. The -1 starting values match no expected wave number or count, so an
// output the solver leaves unwritten cannot pass for the 0 of a degenerate case.
struct Solved {
  float k = -1;
  int it = -1;
  double kd = -1;
  int itd = -1;
};

Solved solve(float omega, float g, float d, float tol) {
  Solved s;
  get_wavenumber(omega, s.k, g, d, tol, s.it);
  // The double routine takes its frequency and tolerance in double but gravity and depth in single
  // precision. Widening omega and tol is exact, so both routines work on the same numbers.
  const double od = omega, tod = tol;
  get_wavenumber_dp(od, s.kd, g, d, tod, s.itd);
  return s;
}

// The iteration count doubles as a flag: 1000 marks input without a usable root, 0 marks deep
// water, where no correction is made.
struct FlagCase {
  const char* name;
  float omega, g, d;
  int iterations;  // in both precisions
  bool deep;       // k = omega^2 / g, else 0
};

TEST(Dispersion, DegenerateAndDeepWaterInputsGiveTheirFlags) {
  // zero_omega_deep expects 1000, so the test for a degenerate input has to come before the one
  // for deep water. very_deep has a positive depth and still counts as deep: omega^2 d / g = 9 *
  // 50 / 1 = 450, far above 20.
  const FlagCase cases[] = {
      {"zero_omega", 0.0f, 9.81f, 10.0f, 1000, false},
      {"negative_zero_omega", -0.0f, 9.81f, 10.0f, 1000, false},
      {"zero_omega_deep", 0.0f, 9.81f, -1.0f, 1000, false},
      {"zero_gravity", 1.0f, 0.0f, 10.0f, 1000, false},
      {"negative_gravity", 1.0f, -9.81f, 10.0f, 1000, false},
      {"zero_depth", 1.3f, 9.81f, 0.0f, 0, true},
      {"negative_depth", 1.3f, 9.81f, -1.0f, 0, true},
      {"very_deep", 3.0f, 1.0f, 50.0f, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Solved s = solve(c.omega, c.g, c.d, 1e-6f);
    EXPECT_EQ(s.it, c.iterations);
    EXPECT_EQ(s.itd, c.iterations);
    if (c.deep) {
      // Exact equality holds just for the square divided by g, rounded in the routine's own
      // precision; another order of operations could differ in the last bit.
      EXPECT_EQ(s.k, c.omega * c.omega / c.g);
      EXPECT_EQ(s.kd, static_cast<double>(c.omega) * c.omega / static_cast<double>(c.g));
    } else {
      EXPECT_EQ(s.k, 0.0f);
      EXPECT_EQ(s.kd, 0.0);
    }
  }
  // the threshold itself: k0 d = 20 exactly is deep water, just below it is not
  float k = 0;
  int it = -1;
  const float g = 1.0f, d = 20.0f, one = 1.0f;
  get_wavenumber(one, k, g, d, 1e-5f, it);
  EXPECT_EQ(it, 0);
  EXPECT_EQ(k, 1.0f);
  // The next float below 1 is about 1 - 6e-8, which gives k0 d of about 19.9999976, so at least
  // one correction must be made.
  const float below = std::nextafter(1.0f, 0.0f);
  get_wavenumber(below, k, g, d, 1e-5f, it);
  EXPECT_GE(it, 1);
}

// The root of g k tanh(k d) = omega^2 by bisection in double precision.
double root_by_bisection(double omega, double g, double d) {
  // g k tanh(k d) grows with k, and tanh < 1 puts the root above omega^2 / g. The upper end is a
  // thousand times that value, which brackets the root of the worked cases: 1000.001 for the unit
  // case, whose root is near 1.2.
  double lo = 0, hi = omega * omega / g * 1e3 + 1e-3;
  for (int i = 0; i < 200; ++i) {
    const double mid = 0.5 * (lo + hi);
    (g * mid * std::tanh(mid * d) < omega * omega ? lo : hi) = mid;
  }
  return 0.5 * (lo + hi);
}

struct WorkedCase {
  const char* name;
  float omega, g, d;
  double k;  // the root of omega^2 = g k tanh(k d), to the digits given
  double tol;
};

TEST(Dispersion, WorkedValuesTakeFourCorrectionsInBothPrecisions) {
  const WorkedCase cases[] = {
      {"unit", 1.0f, 1.0f, 1.0f, 1.19968, 1e-5},
      {"ten_seconds_twenty_metres", static_cast<float>(2 * M_PI / 10), 9.81f, 20.0f, 0.051826, 1e-6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Solved s = solve(c.omega, c.g, c.d, 1e-5f);
    // The exact count pins the starting guess and the stopping test together; a change to either
    // can move it even when the root stays right.
    EXPECT_EQ(s.it, 4);
    EXPECT_EQ(s.itd, 4);
    EXPECT_NEAR(s.k, c.k, c.tol);
    EXPECT_NEAR(s.kd, c.k, c.tol);
    const double root = root_by_bisection(c.omega, c.g, c.d);
    EXPECT_LT(std::fabs(s.k - root) / root, 1e-5);
    EXPECT_LT(std::fabs(s.kd - root) / root, 1e-5);
    // Omega enters the relation squared, so a negative frequency must give the identical wave
    // number.
    const float neg = -c.omega;
    float kn = 0;
    int itn = 0;
    get_wavenumber(neg, kn, c.g, c.d, 1e-5f, itn);
    EXPECT_EQ(kn, s.k);
  }
}

TEST(Dispersion, ToleranceHasAFloorOfOneInAHundredThousand) {
  const float omega = 0.7f, g = 9.81f, d = 12.0f;
  const Solved fine = solve(omega, g, d, 1e-7f);
  const Solved floor = solve(omega, g, d, 1e-5f);
  // 1e-3 lies above the floor and must therefore stop earlier, while 1e-7 is raised to 1e-5 and
  // has to repeat that run bit for bit.
  const Solved coarse = solve(omega, g, d, 1e-3f);
  EXPECT_EQ(fine.k, floor.k);
  EXPECT_EQ(fine.it, floor.it);
  EXPECT_EQ(fine.kd, floor.kd);
  EXPECT_EQ(fine.itd, floor.itd);
  EXPECT_LT(coarse.it, floor.it);
  EXPECT_LT(coarse.itd, floor.itd);
}

TEST(Dispersion, DoubleRoutineWorksWithTheSinglePrecisionGravityAndDepth) {
  // g = 9.81 enters as 9.81000042: the root belongs to the widened single-precision values
  const double omega = 0.9;
  double k = 0;
  int it = 0;
  get_wavenumber_dp(omega, k, 9.81f, 7.3f, 1e-12, it);
  const double g = static_cast<double>(9.81f), d = static_cast<double>(7.3f);
  EXPECT_LT(std::fabs(g * k * std::tanh(k * d) - omega * omega), 1e-13);
  // With the double 9.81 the same k misses: gravity alone is off by about 4.2e-7, times k tanh(k
  // d) of about 0.083, which makes 3.5e-8.
  EXPECT_GT(std::fabs(9.81 * k * std::tanh(k * 7.3) - omega * omega), 1e-8);
}

TEST(Dispersion, ResidualIsBelowTheToleranceOverFrequenciesAndDepths) {
  for (double omega = 0.05; omega < 6.0; omega *= 1.37) {
    for (double depth = 0.05; depth < 400.0; depth *= 1.9) {
      const float w = static_cast<float>(omega), d = static_cast<float>(depth), g = 9.81f;
      const Solved s = solve(w, g, d, 1e-6f);
      SCOPED_TRACE(::testing::Message() << "omega " << w << " depth " << d);
      const double w2 = static_cast<double>(w) * w, gd = g, dd = d;
      if (s.it == 0) {
        // The small slack allows for rounding in the solver's own comparison with 20. This branch
        // has no residual check, since k is then the deep-water value and tanh must be 1 to within
        // the tolerance.
        EXPECT_GE(w2 * dd / gd, 20.0 * (1 - 1e-6));
        EXPECT_LT(std::fabs(std::tanh(s.kd * dd) - 1.0), 1e-5);
        continue;
      }
      EXPECT_GT(s.it, 0);
      // The limit of 200 also rules out the flag 1000, which no point of this grid may return.
      EXPECT_LE(s.it, 200);
      // The residual of the single-precision k is evaluated in double, so the check adds no
      // single-precision rounding of its own.
      const double rf = std::fabs(gd * s.k * std::tanh(static_cast<double>(s.k) * dd) - w2) / w2;
      const double rd = std::fabs(gd * s.kd * std::tanh(s.kd * dd) - w2) / w2;
      EXPECT_LT(rf, 1e-5);
      EXPECT_LT(rd, 1e-5);
    }
  }
}

}  // namespace
