// The root finders of the deck flow's shock equations against roots found by bisection, and the
// 3 x 3 cofactor inverse against Gauss-Jordan elimination in double precision.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "platform/fio.hpp"
#include "solver/greenwater/greenwater.hpp"
#include "solver/greenwater/greenwater_numerics.hpp"
#include "solver/core/tests/solver_fixture.hpp"

namespace kelvo::solver::test {
namespace {

// The root of f on [lo, hi] (f(lo) < 0 < f(hi)) by 200 bisections.
double bisect(const std::function<double(double)>& f, double lo, double hi) {
  for (int k = 0; k < 200; ++k) {
    const double mid = 0.5 * (lo + hi);
    (f(mid) > 0 ? hi : lo) = mid;
  }
  return 0.5 * (lo + hi);
}

// N(F) written out anew: the jump condition of a hydraulic jump of Froude number F.
double froude_n(double F, double E) {
  const double H = std::sqrt(8 * F * F + 1);
  return std::sqrt(2 * H - 2) - E + F - (1 + H) / (4 * F);
}

// The velocity jump across a shock from depth hk to depth h.
double shock(double g, double h, double hk) { return (h - hk) * std::sqrt(0.5 * g * (h + hk) / (h * hk)); }

TEST(GreenwaterRoots, FroudeNumberOfTheRightShock) {
  for (double E : {0.5, 1.0, 2.0, 2.5, 4.0, 8.0, 30.0}) {
    auto N = [E](double F) { return froude_n(F, E); };
    const double want = bisect(N, 1e-3, 100.0);
    for (auto [a, b] : {std::pair{1e-3, 100.0}, std::pair{100.0, 1e-3}, std::pair{0.5 * want, 2.0 * want}}) {
      double x0 = a, x1 = b;
      pegasus1(x0, x1, E);
      EXPECT_NEAR(x1, want, 1e-9 * want) << "pegasus1 E = " << E << " from " << a << ", " << b;
      EXPECT_EQ(pegasus_state.f1, froude_residual(x1, E));
    }
    double F = 0;
    ASSERT_EQ(froude_regula_falsi(E, F), 0) << E;
    EXPECT_LT(std::fabs(N(F)), 9.999999747378752e-6) << E;
    EXPECT_NEAR(F, want, 1e-5 * want) << "regula falsi E = " << E;
  }
  double F = 7;
  EXPECT_EQ(froude_regula_falsi(INFINITY, F), -1);
  EXPECT_EQ(F, 7);
}

TEST(GreenwaterRoots, StarDepthOfTwoShocks) {
  struct Case {
    const char* what;
    float g, hL, uL, hR, uR;
  };
  const Case cases[] = {
      {"wall reflection", 1.0f, 1.0f, 1.0f, 1.0f, -1.0f},
      {"colliding streams, deeper left", 1.0f, 1.0f, 1.5f, 0.5f, -1.0f},
      {"strong collision", 0.8f, 0.3f, 4.0f, 0.1f, -3.0f},
      {"weak collision", 1.2f, 2.0f, 0.4f, 1.9f, -0.4f},
  };
  for (const Case& c : cases) {
    const double g = c.g, w = static_cast<double>(c.uL) - c.uR;
    auto f = [&](double h) { return shock(g, h, c.hR) + shock(g, h, c.hL) - w; };
    ASSERT_LT(f(c.hL), 0) << c.what;  // the case is one of two shocks
    const double want = bisect(f, c.hL, 1000.0);
    double x0 = c.hL, x1 = 1000.0;
    pegasus2(x0, x1, w, g, c.hR, c.hL);
    EXPECT_NEAR(x1, want, 1e-9 * want) << c.what;
    double h = 0;
    ASSERT_EQ(star_depth_regula_falsi(c.g, c.hL, c.uL, c.hR, c.uR, h), 0) << c.what;
    EXPECT_LT(std::fabs(f(h)), 9.999999747378752e-6) << c.what;
    // the Riemann solver's own search gives the same star depth, sampled where the star state
    // moves (x / t = u*)
    const float xi = static_cast<float>(0.5 * (c.uR + shock(g, want, c.hR)));
    float hs = 0, us = 0, dtmax = 0;
    GREENWATER_RIEMANN(xi, c.g, 1.0f, 1.0f, c.hR, c.uR, c.hL, c.uL, hs, us, dtmax);
    EXPECT_NEAR(h, hs, 1e-6 * want) << c.what;
  }
  double h = 3;
  EXPECT_EQ(star_depth_regula_falsi(1.0f, 1.0f, 1.0f, 0.0f, -1.0f, h), -1);  // a dry right bed has no shock
  EXPECT_EQ(h, 3);
}

class GreenwaterRootsLog : public InScratchDir {};

TEST_F(GreenwaterRootsLog, SearchWithoutABracketEndsAfterItsIterations) {
  for (int which : {1, 2}) {
    const int s = run_until_stop([which] {
      ASSERT_EQ(open_text(123, "debug.log"), 0);
      double x0 = 2.0, x1 = 2.0;  // an empty bracket: every secant point is undefined
      if (which == 1)
        pegasus1(x0, x1, 3.0);
      else
        pegasus2(x0, x1, 1.0, 1.0, 0.5, 1.0);
    });
    EXPECT_EQ(s, 0);
    const std::string want = "maximum number of iteration exceeded in pegasus" + std::to_string(which) + ".";
    EXPECT_EQ(lines_of("debug.log"), std::vector<std::string>{" " + want}) << which;
  }
}

// The inverse by Gauss-Jordan elimination with partial pivoting, in double precision.
void gauss_jordan(const float* a, double* b) {
  double m[3][6];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[i][j] = a[i + 3 * j], m[i][j + 3] = i == j ? 1 : 0;
  for (int c = 0; c < 3; ++c) {
    int p = c;
    for (int r = c + 1; r < 3; ++r)
      if (std::fabs(m[r][c]) > std::fabs(m[p][c])) p = r;
    std::swap(m[c], m[p]);
    const double d = m[c][c];
    for (double& v : m[c]) v /= d;
    for (int r = 0; r < 3; ++r)
      if (r != c) {
        const double q = m[r][c];
        for (int j = 0; j < 6; ++j) m[r][j] -= q * m[c][j];
      }
  }
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) b[i + 3 * j] = m[i][j + 3];
}

TEST(GreenwaterInverse, CofactorInverseAgainstElimination) {
  struct Case {
    const char* what;
    float a[9];  // by columns
  };
  const float c = std::cos(0.7f), s = std::sin(0.7f);
  const Case cases[] = {
      {"identity", {1, 0, 0, 0, 1, 0, 0, 0, 1}},
      {"diagonal", {2, 0, 0, 0, -4, 0, 0, 0, 0.5f}},
      {"rotation about z", {c, s, 0, -s, c, 0, 0, 0, 1}},
      {"full, not symmetric", {4, -2, 1, 3, 6, -4, 2, 1, 8}},
      {"pivot needed", {0, 1, 2, 1, 0, 3, 4, -3, 8}},
      {"badly scaled", {1e3f, 2, 3, 4, 5e-3f, 6, 7, 8, 9}},
  };
  for (const Case& k : cases) {
    float b[9];
    double want[9];
    invert_3x3(k.a, b);
    gauss_jordan(k.a, want);
    double big = 0;
    for (double v : want) big = std::max(big, std::fabs(v));
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(b[i], want[i], 2e-6 * big) << k.what << " entry " << i;
  }
  const float singular[9] = {1, 2, 3, 2, 4, 6, 0, 1, 1};  // column 2 = 2 column 1
  float b[9];
  invert_3x3(singular, b);
  bool finite = true;
  for (float v : b) finite = finite && std::isfinite(v);
  EXPECT_FALSE(finite);
}

}  // namespace
}  // namespace kelvo::solver::test
