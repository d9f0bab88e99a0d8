// The lane functions of the kernels against the double-precision functions, over their ranges
// and at the edges (signed zeros, the ends of the exponent range, infinities, NaN).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "waves/vmath.hpp"

using kelvo::waves::detail::exp_f;
using kelvo::waves::detail::sincos_f;

namespace {

TEST(LaneMath, SineAndCosineAreWithinTwoUnitsOfFloatSpacing) {
  struct Range {
    float lo, hi, step;
  };
  const Range ranges[] = {{-7.0f, 7.0f, 1e-4f}, {-400.0f, 400.0f, 0.0137f}, {-1.2e4f, 1.2e4f, 0.77f}};
  for (const Range& r : ranges) {
    double worst = 0;
    for (float x = r.lo; x <= r.hi; x += r.step) {
      float s, c;
      sincos_f(x, s, c);
      // errors measured against the double values of the float argument, in units of 2^-24
      const double es = std::fabs(s - std::sin(static_cast<double>(x))) * 16777216.0;
      const double ec = std::fabs(c - std::cos(static_cast<double>(x))) * 16777216.0;
      worst = std::fmax(worst, std::fmax(es, ec));
    }
    EXPECT_LT(worst, 2.5) << r.lo << " .. " << r.hi;
  }
  // beyond that the reduction error stays far below the spacing of the arguments (2^-10 at 1e5)
  double worst = 0;
  for (float x = -1e5f; x <= 1e5f; x += 3.7f) {
    float s, c;
    sincos_f(x, s, c);
    worst = std::fmax(worst, std::fabs(s - std::sin(static_cast<double>(x))));
    worst = std::fmax(worst, std::fabs(c - std::cos(static_cast<double>(x))));
  }
  EXPECT_LT(worst, 1e-5);
  float s, c;
  sincos_f(-0.0f, s, c);
  EXPECT_TRUE(std::signbit(s));
  EXPECT_EQ(c, 1.0f);
  sincos_f(std::numeric_limits<float>::quiet_NaN(), s, c);
  EXPECT_TRUE(std::isnan(s) && std::isnan(c));
  // far beyond the useful range the values stay bounded
  for (const float x : {1e7f, -3e9f, std::numeric_limits<float>::infinity()}) {
    sincos_f(x, s, c);
    EXPECT_LE(std::fabs(s), 1.0f) << x;
    EXPECT_LE(std::fabs(c), 1.0f) << x;
  }
}

TEST(LaneMath, ExponentialIsWithinTwoUnitsAndSaturatesLikeExp) {
  double worst = 0;
  for (float x = -87.0f; x <= 88.5f; x += 0.0031f) {
    const double ref = std::exp(static_cast<double>(x));
    worst = std::fmax(worst, std::fabs(exp_f(x) - ref) / ref * 16777216.0);
  }
  EXPECT_LT(worst, 2.5);
  struct Edge {
    float x;
    float expected;
  };
  const float inf = std::numeric_limits<float>::infinity();
  const Edge edges[] = {{0.0f, 1.0f}, {-0.0f, 1.0f}, {-104.0f, 0.0f}, {-1000.0f, 0.0f}, {-inf, 0.0f},
                        {89.0f, inf},  {1000.0f, inf}, {inf, inf}};
  for (const Edge& e : edges) EXPECT_EQ(exp_f(e.x), e.expected) << e.x;
  // gradual underflow: subnormal results keep their size
  const float sub = exp_f(-95.0f);
  EXPECT_GT(sub, 0.0f);
  EXPECT_NEAR(sub, std::exp(-95.0), 2e-44);
  EXPECT_TRUE(std::isnan(exp_f(std::numeric_limits<float>::quiet_NaN())));
}

}  // namespace
