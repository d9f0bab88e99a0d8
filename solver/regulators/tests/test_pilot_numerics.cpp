// The numerical toolkit of the auto-pilot: index sort, local least-squares interpolation,
// minimum of a quartic, candidate choice by cost and scattered three-dimensional interpolation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "solver/regulators/pilot_numerics.hpp"
#include "solver/regulators/tests/autopilot_fixture.hpp"

namespace kelvo::solver {
namespace {

using test::PilotTest;

TEST(SortWithIndex, AscendingWithThePermutation) {
  std::mt19937 gen(7);
  std::uniform_real_distribution<float> u(-5, 5);
  for (int n : {1, 2, 6, 7, 50, 301}) {
    std::vector<float> a(n);
    for (float& v : a) v = std::round(u(gen) * 4) / 4;  // with repeated values
    const std::vector<float> before = a;
    std::vector<int> ix(n);
    sort_with_index(a.data(), ix.data(), n);
    EXPECT_TRUE(std::is_sorted(a.begin(), a.end())) << n;
    for (int i = 0; i < n; ++i) EXPECT_EQ(a[i], before[ix[i] - 1]) << n;
    std::vector<int> p = ix;
    std::sort(p.begin(), p.end());
    for (int i = 0; i < n; ++i) EXPECT_EQ(p[i], i + 1);
  }
  std::vector<float> same(6, 1.5f);
  std::vector<int> ix(6);
  sort_with_index(same.data(), ix.data(), 6);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(ix[i], i + 1);
}

class LsqInterpolate : public PilotTest {};

// npnt points of two parameters (column-major) and the values f = 1.5 + 2 x1 - 3 x2.
struct LinearData {
  std::vector<float> x, f;
  int n;
  explicit LinearData(const std::vector<std::pair<float, float>>& p) : n(static_cast<int>(p.size())) {
    x.resize(2 * p.size());
    for (int i = 0; i < n; ++i) {
      x[i] = p[i].first, x[n + i] = p[i].second;
      f.push_back(1.5f + 2.0f * p[i].first - 3.0f * p[i].second);
    }
  }
};

TEST_F(LsqInterpolate, LinearDataAreReproduced) {
  const float scale[2] = {1.0f, 2.0f};
  const float x0[2] = {0.3f, -0.2f};
  const double want = 1.5 + 2 * 0.3 - 3 * -0.2;
  for (const auto& pts : {std::vector<std::pair<float, float>>{{0, 0}, {1, 0}, {0, 1}},  // npar + 1: interpolates
                          std::vector<std::pair<float, float>>{{0, 0}, {1, 0}, {0, 1}, {0.5f, 0.5f}, {3, -4}, {9, 9}},
                          std::vector<std::pair<float, float>>{{5, 5}, {6, 5}, {5, 7}, {8, 8}}}) {  // all far
    LinearData d(pts);
    float r = 0;
    lsq_interpolate(6, d.n, 2, 1, d.x.data(), d.f.data(), x0, scale, &r);
    EXPECT_NEAR(r, want, 2e-5) << d.n;
  }
  EXPECT_TRUE(debug_has("OK exit from SGELS in lsq_interpolate / rudder_adaptive"));
}

TEST_F(LsqInterpolate, FewPointsGiveTheMeanAndNoneIsRefused) {
  const float x[2] = {0.0f, 1.0f}, f[4] = {1.0f, 3.0f, 10.0f, 20.0f}, x0[2] = {0, 0}, scale[2] = {1, 1};
  float r[2];
  lsq_interpolate(6, 2, 2, 2, x, f, x0, scale, r);  // npnt = npar
  EXPECT_FLOAT_EQ(r[0], 2.0f);
  EXPECT_FLOAT_EQ(r[1], 15.0f);
  const int status = test::run_with_listing("listing.txt", [&] { lsq_interpolate(6, 0, 2, 1, x, f, x0, scale, r); });
  EXPECT_EQ(status, 0);
  EXPECT_NE(test::slurp("listing.txt").find("npnt =            0"), std::string::npos);
}

TEST_F(LsqInterpolate, WeightsAndPointsUsed) {
  // one parameter: the fit of f = 1 + x through the nearest 3 (npar + 1) = 6 points, with
  // f of the farther points spoiled: they must not enter
  std::vector<float> x, f;
  for (int i = 0; i < 10; ++i) {
    x.push_back(0.05f * static_cast<float>(i));
    f.push_back(i < 6 ? 1.0f + x.back() : 100.0f);
  }
  const float x0 = 0.0f, scale = 1.0f;
  float r = 0;
  lsq_interpolate(6, 10, 1, 1, x.data(), f.data(), &x0, &scale, &r);
  EXPECT_NEAR(r, 1.0, 1e-6);
  // the far points of a spoiled set, all beyond distance 1: still the npar + 1 nearest
  const float xf[4] = {-3.0f, 2.0f, 2.5f, 9.0f}, ff[4] = {-2.0f, 3.0f, 3.5f, -50.0f};
  lsq_interpolate(6, 4, 1, 1, xf, ff, &x0, &scale, &r);
  EXPECT_NEAR(r, 1.0, 1e-5);
}

TEST_F(LsqInterpolate, KernelWeightsTheRows) {
  // three points on no line: the constant term of the weighted fit shows the weights 1 at the
  // target, w(u) inside and 0.25 (2 - 2/1.1)^3 at the farthest used point (rows times w)
  const float x[3] = {0.0f, 0.5f, 1.0f}, f[3] = {0.0f, 1.0f, 0.0f}, x0 = 0.0f, scale = 2.0f;
  float r = 0;
  lsq_interpolate(6, 3, 1, 1, x, f, &x0, &scale, &r);
  auto w = [](double u) { return u <= 1 ? 1 + u * u * (0.75 * u - 1.5) : 0.25 * std::pow(2 - u, 3); };
  const double W[3] = {1.0, w(2 * 0.25 / (1.1 * 0.5)), 0.25 * std::pow(2 - 2 / 1.1, 3)};
  double s00 = 0, s01 = 0, s11 = 0, b0 = 0, b1 = 0;
  for (int i = 0; i < 3; ++i) {
    const double q = W[i] * W[i];
    s00 += q, s01 += q * x[i], s11 += q * x[i] * x[i], b0 += q * f[i], b1 += q * x[i] * f[i];
  }
  const double c = (b0 * s11 - b1 * s01) / (s00 * s11 - s01 * s01);
  EXPECT_NEAR(r, c, 1e-6);
  // every used point on the target: their mean
  const float xt[3] = {0.0f, 0.0f, 0.0f}, ft[3] = {1.0f, 2.0f, 6.0f};
  lsq_interpolate(6, 3, 1, 1, xt, ft, &x0, &scale, &r);
  EXPECT_FLOAT_EQ(r, 3.0f);
}

TEST(QuarticMinimum, TableOfCases) {
  struct Case {
    const char* what;
    float c0, c1, c2, c3, c4, lo, hi, want;
  };
  const Case cases[] = {
      {"(x-1)^2 (x+2)^2 on [0, 3]", 4, -4, -3, 2, 1, 0, 3, 1},
      {"(x-1)^2 (x+2)^2 on [-3, -1.5]", 4, -4, -3, 2, 1, -3, -1.5f, -2},
      {"x^4 - 2x^2 on [0, 2]", 0, 0, -2, 0, 1, 0, 2, 1},
      {"x^3 - 3x on [0, 2]", 0, -3, 0, 1, 0, 0, 2, 1},
      {"constant", 2, 0, 0, 0, 0, -1, 1, -1},
      {"x on [-1, 1]", 0, 1, 0, 0, 0, -1, 1, -1},
      {"x^3 on [-1, 2]", 0, 0, 0, 1, 0, -1, 2, -1},
      {"x^2 - 2x: the vertex", 0, -2, 1, 0, 0, -5, 5, 1},
      {"(x-1)^4 on [0, 3]: a triple root", 1, -4, 6, -4, 1, 0, 3, 1},
      {"x^4 + 4x on [-2, 1]: sqrt(N) = -L", 0, 4, 0, 0, 1, -2, 1, -1},
      {"NaN leading coefficient counts as zero", 0, 1, 0, 0, std::nanf(""), -1, 1, -1},
  };
  for (const Case& c : cases) EXPECT_NEAR(quartic_minimum(c.c0, c.c1, c.c2, c.c3, c.c4, c.lo, c.hi), c.want, 2e-3) << c.what;
}

TEST(QuarticMinimum, RandomQuarticsAgainstDenseSampling) {
  std::mt19937 gen(11);
  std::uniform_real_distribution<double> u(-3, 3);
  int compared = 0;
  for (int n = 0; n < 400; ++n) {
    double c[5];
    for (double& v : c) v = u(gen);
    if (n % 4 == 0) c[4] = 0;  // cubics too
    double lo = u(gen), hi = u(gen);
    if (lo > hi) std::swap(lo, hi);
    auto p = [&](double x) { return (((c[4] * x + c[3]) * x + c[2]) * x + c[1]) * x + c[0]; };
    double best = lo, pb = p(lo);
    for (int k = 1; k <= 20000; ++k) {
      const double x = lo + (hi - lo) * k / 20000.0;
      if (p(x) < pb) best = x, pb = p(x);
    }
    const float x = quartic_minimum(static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2]),
                                    static_cast<float>(c[3]), static_cast<float>(c[4]), static_cast<float>(lo),
                                    static_cast<float>(hi));
    ASSERT_GE(x, static_cast<float>(lo));
    ASSERT_LE(x, static_cast<float>(hi));
    // the value found is the smallest to single-precision rounding
    // A root of the derivative very close to 0 may fail the relative realness test by design;
    // such cases are not compared.
    if (best > lo && best < hi && std::fabs(best) < 0.02) continue;
    const double scale = 1 + std::fabs(c[0]) + std::fabs(c[1]) + std::fabs(c[2]) * 9 + std::fabs(c[3]) * 27 + std::fabs(c[4]) * 81;
    EXPECT_LE(p(x), pb + 2e-5 * scale) << n << " x " << x << " best " << best;
    ++compared;
  }
  EXPECT_GT(compared, 380);
}

TEST(MinTrajectoryCost, ChoosesTheMinimumOfItsQuartic) {
  // H = 1, I = 0 and the rest 0 except T = 1: J = 992/15 x^4, smallest at 0 inside [-1, 1]
  float centre = 0.2f;
  min_trajectory_cost(1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1.0f, centre);
  EXPECT_NEAR(centre, 0.0f, 1e-3);
  // d = s - q = -1 and l = 1 give Nc = -35 T8 / 15 and Kc = 124 T8 / 15: the vertex 35 / 248
  centre = 0.0f;
  min_trajectory_cost(1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0.5f, centre);
  EXPECT_NEAR(centre, 35.0 / 248.0, 1e-5);
  // the same quartic with its vertex outside the interval: the nearer end
  centre = -1.0f;
  min_trajectory_cost(1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0.5f, centre);
  EXPECT_FLOAT_EQ(centre, -0.5f);
}

TEST(SelectCandidateByCost, FirstOfTheCheapest) {
  const float Z[4] = {10, 20, 30, 40};
  float out = -1;
  // X and Y zero everywhere: every cost equal, the first wins
  const float zero[4] = {0, 0, 0, 0};
  EXPECT_EQ(select_candidate_by_cost(1, 0.5f, 0.2f, 1, 1, 0.1f, 0.3f, 0.1f, 0.2f, 0, 0, 0, 0, 0, 0, 4, zero, zero, Z, out, 10), 1);
  EXPECT_EQ(out, 10);
  // equal responses for candidates 2 and 3, both cheapest (costs quadratic with a minimum near 0)
  const float X[4] = {2.0f, 0.0f, 0.0f, -2.0f};
  EXPECT_EQ(select_candidate_by_cost(1, 0, 0, 1, 1, 0, 0, 0, 0, 9, 9, 9, 9, 9, 9, 4, X, zero, Z, out, 10), 2);
  EXPECT_EQ(out, 20);
  // no candidate: index 0, out untouched
  out = -1;
  EXPECT_EQ(select_candidate_by_cost(1, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, X, X, Z, out, 10), 0);
  EXPECT_EQ(out, -1);
}

class Interpolate3d : public PilotTest {};

TEST_F(Interpolate3d, LinearDataAndScaling) {
  std::mt19937 gen(3);
  std::uniform_real_distribution<float> u(-1, 1);
  // enough points that the first radius holds a well-conditioned fit
  const int n = 200;
  std::vector<float> x, y, z, f;
  for (int i = 0; i < n; ++i) {
    x.push_back(u(gen)), y.push_back(u(gen)), z.push_back(u(gen));
    f.push_back(2.0f + 0.5f * x.back() - 1.5f * y.back() + 3.0f * z.back());
  }
  const float v = interpolate_3d_irregular_data(6, n, x.data(), y.data(), z.data(), f.data(), 0.1f, 0.2f, -0.3f);
  EXPECT_NEAR(v, 2.0 + 0.05 - 0.3 - 0.9, 2e-5);
  // nonlinear data: the estimate does not depend on the unit of one axis
  for (int i = 0; i < n; ++i) f[i] = std::sin(3 * x[i]) + y[i] * y[i] * z[i];
  const float a = interpolate_3d_irregular_data(6, n, x.data(), y.data(), z.data(), f.data(), 0.1f, 0.2f, -0.3f);
  std::vector<float> xs(x);
  for (float& q : xs) q *= 1000.0f;
  const float b = interpolate_3d_irregular_data(6, n, xs.data(), y.data(), z.data(), f.data(), 100.0f, 0.2f, -0.3f);
  EXPECT_NEAR(a, b, 1e-5);
}

TEST_F(Interpolate3d, PointOnTargetAndDegenerateSets) {
  // a point on the target has weight 1; the others at the support radius weight 0: its value
  const float x[5] = {0, 1, -1, 0, 0}, y[5] = {0, 0, 0, 1, 0}, z[5] = {0, 0, 0, 0, 1}, f[5] = {7, 1, 1, 1, 1};
  EXPECT_NEAR(interpolate_3d_irregular_data(6, 5, x, y, z, f, 0, 0, 0), 7.0f, 1e-5);
  // every point on the target: the mean
  const float o[3] = {0.5f, 0.5f, 0.5f}, g[3] = {1, 2, 6};
  EXPECT_FLOAT_EQ(interpolate_3d_irregular_data(6, 3, o, o, o, g, 0.5f, 0.5f, 0.5f), 3.0f);
  // no point: refused
  EXPECT_EQ(test::run_with_listing("l1.txt", [&] { (void)interpolate_3d_irregular_data(6, 0, x, y, z, f, 0, 0, 0); }), 0);
  EXPECT_NE(test::slurp("l1.txt").find("No data points: n = 0"), std::string::npos);
  // points on one line through the target: no plane to fit, the solver's status is reported
  const float lx[6] = {-1, -0.5f, 0.2f, 0.4f, 0.6f, 1}, l0[6] = {0, 0, 0, 0, 0, 0};
  EXPECT_EQ(test::run_with_listing("l2.txt", [&] { (void)interpolate_3d_irregular_data(6, 6, lx, l0, l0, lx, 0.1f, 0, 0); }), 0);
  const std::string l = test::slurp("l2.txt");
  EXPECT_NE(l.find("ERROR: Error detected in 'interpolate_3d_irregular_data'"), std::string::npos);
  EXPECT_NE(l.find("Bad output from Lapack routine 'sgels'"), std::string::npos);
  EXPECT_NE(l.find("info = "), std::string::npos);
}

}  // namespace
}  // namespace kelvo::solver
