// The least-squares interpolation with scales and radius from the data against the weighted fit
// formed directly in double precision (normal equations), the radius growth and its stop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "solver/regulators/pilot_lsq.hpp"
#include "solver/regulators/tests/autopilot_fixture.hpp"

namespace kelvo::solver {
namespace {

using test::PilotTest;

// The constant terms of the fit, every step in double precision: scales, distances, the first
// radius factor 0.4, 0.5, ... at which npar + 1 points lie within 2 d / r <= 1.7, the kernel
// weights and the normal equations of the weighted rows.
std::vector<double> direct_fit(int npnt, int npar, int nfun, const std::vector<float>& x, const std::vector<float>& f,
                               const std::vector<float>& x0) {
  auto X = [&](int i, int l) { return static_cast<double>(x[i + l * npnt]); };
  std::vector<double> s(npar), d(npnt);
  for (int l = 0; l < npar; ++l) {
    double R = 0;
    for (int i = 0; i < npnt; ++i) R = std::max(R, std::fabs(x0[l] - X(i, l)));
    s[l] = 1 / R;
  }
  double R0 = 0;
  for (int i = 0; i < npnt; ++i) {
    double q = 0;
    for (int l = 0; l < npar; ++l) q += std::pow((X(i, l) - x0[l]) * s[l], 2);
    d[i] = std::sqrt(q);
    R0 = std::max(R0, d[i]);
  }
  double r = 0;
  for (int k = 4;; ++k) {
    r = 0.1 * k * R0;
    int m = 0;
    for (int i = 0; i < npnt; ++i) m += 2 * d[i] / r <= 1.7;
    if (m >= npar + 1) break;
  }
  const int n = npar + 1;
  std::vector<double> A(n * n, 0.0), B(n * nfun, 0.0);
  for (int i = 0; i < npnt; ++i) {
    const double u = 2 * d[i] / r;
    if (u > 1.7) continue;
    const double w = u <= 1 ? 1 + u * u * (0.75 * u - 1.5) : 0.25 * std::pow(2 - u, 3);
    std::vector<double> row(n);
    for (int l = 0; l < npar; ++l) row[l] = (X(i, l) - x0[l]) * s[l] * w;
    row[npar] = w;
    for (int p = 0; p < n; ++p) {
      for (int q = 0; q < n; ++q) A[p + q * n] += row[p] * row[q];
      for (int k = 0; k < nfun; ++k) B[p + k * n] += row[p] * f[i + k * npnt] * w;
    }
  }
  for (int c = 0; c < n; ++c)  // Gauss elimination; the normal matrix is positive definite
    for (int r2 = 0; r2 < n; ++r2)
      if (r2 != c) {
        const double q = A[r2 + c * n] / A[c + c * n];
        for (int j = 0; j < n; ++j) A[r2 + j * n] -= q * A[c + j * n];
        for (int k = 0; k < nfun; ++k) B[r2 + k * n] -= q * B[c + k * n];
      }
  std::vector<double> out(nfun);
  for (int k = 0; k < nfun; ++k) out[k] = B[npar + k * n] / A[npar + npar * n];
  return out;
}

class LsqInterpolateRadius : public PilotTest {};

TEST_F(LsqInterpolateRadius, FitsAgainstTheDirectComputation) {
  std::mt19937 gen(5);
  std::uniform_real_distribution<float> u(-1, 1);
  struct Case {
    const char* what;
    int npnt, npar, nfun;
    float spread[3];  // of the parameters around the target
  };
  const Case cases[] = {
      {"one parameter", 12, 1, 1, {2, 0, 0}},
      {"two parameters, two values", 25, 2, 2, {1, 30, 0}},
      {"three parameters of unequal ranges", 40, 3, 1, {0.01f, 5, 200}},
      {"just enough points", 3, 2, 1, {1, 1, 0}},
  };
  for (const Case& c : cases) {
    std::vector<float> x(c.npnt * c.npar), f(c.npnt * c.nfun), x0(c.npar);
    for (int l = 0; l < c.npar; ++l) x0[l] = 0.5f * c.spread[l];
    for (int i = 0; i < c.npnt; ++i)
      for (int l = 0; l < c.npar; ++l) x[i + l * c.npnt] = x0[l] + c.spread[l] * u(gen);
    for (float& v : f) v = std::sin(3 * u(gen)) + 2;  // not linear: the weights matter
    std::vector<float> r(c.nfun);
    lsq_interpolate(6, c.npnt, c.npar, c.nfun, x.data(), f.data(), x0.data(), r.data());
    const std::vector<double> want = direct_fit(c.npnt, c.npar, c.nfun, x, f, x0);
    for (int k = 0; k < c.nfun; ++k) EXPECT_NEAR(r[k], want[k], 2e-5 * (1 + std::fabs(want[k]))) << c.what << " " << k;
    // values on a linear function of the parameters come out exact at the target
    std::vector<float> lin(c.npnt);
    double at_target = 1.5;
    for (int l = 0; l < c.npar; ++l) at_target += (l + 1) * x0[l] / c.spread[l];
    for (int i = 0; i < c.npnt; ++i) {
      double v = 1.5;
      for (int l = 0; l < c.npar; ++l) v += (l + 1) * x[i + l * c.npnt] / c.spread[l];
      lin[i] = static_cast<float>(v);
    }
    float rl = 0;
    lsq_interpolate(6, c.npnt, c.npar, 1, x.data(), lin.data(), x0.data(), &rl);
    EXPECT_NEAR(rl, at_target, 1e-4 * (1 + std::fabs(at_target))) << c.what;
  }
  EXPECT_FALSE(debug_has("SGELS"));  // this form writes no trace lines
}

TEST_F(LsqInterpolateRadius, RadiusGrowsUntilEnoughPointsCount) {
  // x0 = 0, R0 = 1: at 0.4 R0 only the point at 0.1 counts; 0.9 joins at 1.1 R0 (2 0.9 / 1.1 <
  // 1.7), the point at 1 never does: the fit interpolates f = 2 + x through 0.1 and 0.9
  const float x[3] = {0.1f, 0.9f, 1.0f}, f[3] = {2.1f, 2.9f, -40.0f}, x0 = 0.0f;
  float r = 0;
  lsq_interpolate(6, 3, 1, 1, x, f, &x0, &r);
  EXPECT_NEAR(r, 2.0f, 1e-5);
  // every point on the target: their mean
  const float xt[3] = {0.5f, 0.5f, 0.5f}, ft[3] = {1.0f, 2.0f, 6.0f}, xt0 = 0.5f;
  lsq_interpolate(6, 3, 1, 1, xt, ft, &xt0, &r);
  EXPECT_FLOAT_EQ(r, 3.0f);
}

TEST_F(LsqInterpolateRadius, MoreUnknownsThanEquationsStops) {
  const float x[4] = {0.0f, 1.0f, 2.0f, 5.0f}, f[2] = {1.0f, 3.0f}, x0[2] = {0.5f, 0.5f};
  float r = 0;
  const int status = test::run_with_listing("listing.txt", [&] { lsq_interpolate(6, 2, 2, 1, x, f, x0, &r); });
  EXPECT_EQ(status, 0);
  const auto lines = test::lines_of("listing.txt");
  ASSERT_EQ(lines.size(), 4u) << test::slurp("listing.txt");
  EXPECT_EQ(lines[0], " ERROR: Error detected in 'lsq_interpolate'");
  EXPECT_EQ(lines[1], " More unknowns than equations....");
  EXPECT_EQ(lines[2].rfind(" Number of unknowns:  ", 0), 0u);
  EXPECT_EQ(lines[2].substr(lines[2].find_last_not_of(' ')), "3");
  EXPECT_EQ(lines[3].rfind(" Number of equations: ", 0), 0u);
  EXPECT_EQ(lines[3].substr(lines[3].find_last_not_of(' ')), "2");
}

}  // namespace
}  // namespace kelvo::solver
