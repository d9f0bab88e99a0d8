// Local least-squares interpolation with scales and radius from the data.
#include "solver/regulators/pilot_lsq.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "solver/regulators/autopilot_detail.hpp"

namespace kelvo::solver {

namespace {
// Evaluates a weighted linear fit at a target point. The data give the scale of each parameter,
// the radius grows until npar + 1 points lie inside, and their weighted rows go to sgels. Because
// coordinates are measured from x0, the constant term of the fit is the value sought.
constexpr float kTinyRange = 1.1754944e-37f;  // ten times the smallest normal float
constexpr float kLastFactor = 1.1764705f;     // 2 / 1.7: every point counts at this radius
constexpr char kError[] = "ERROR: Error detected in 'lsq_interpolate'";

// Cubic B-spline kernel: 1 at 0, 0 at 2.
float kernel(float u) { return u <= 1.0f ? 1.0f + u * u * (0.75f * u - 1.5f) : 0.25f * (2.0f - u) * (2.0f - u) * (2.0f - u); }
}  // namespace

void lsq_interpolate(int lis, int npnt, int npar, int nfun, const float* x, const float* f, const float* x0,
                     float* result) {
  auto X = [&](int i, int l) { return x[(i - 1) + static_cast<std::size_t>(l - 1) * npnt]; };
  auto F = [&](int i, int k) { return f[(i - 1) + static_cast<std::size_t>(k - 1) * npnt]; };
  std::vector<float> s(static_cast<std::size_t>(std::max(npar, 0)));
  for (int l = 1; l <= npar; ++l) {
    float R = 0;
    for (int i = 1; i <= npnt; ++i) R = std::max(R, std::fabs(x0[l - 1] - X(i, l)));
    s[l - 1] = R > kTinyRange ? 1.0f / R : 1.0f;
  }
  std::vector<float> d(static_cast<std::size_t>(std::max(npnt, 0)));
  float R0 = 0;
  for (int i = 1; i <= npnt; ++i) {
    float q = 0;
    for (int l = 1; l <= npar; ++l) {
      const float e = (X(i, l) - x0[l - 1]) * s[l - 1];
      q += e * e;
    }
    d[i - 1] = std::sqrt(q);
    R0 = std::max(R0, d[i - 1]);
  }
  const int n = npar + 1;
  // Every point on the target: the fit of equal weights is their mean.
  if (npnt >= n && !(R0 > 0.0f)) {
    for (int k = 1; k <= nfun; ++k) {
      float sum = 0;
      for (int i = 1; i <= npnt; ++i) sum += F(i, k);
      result[k - 1] = sum / static_cast<float>(npnt);
    }
    return;
  }
  float factor = 0.4f, r = 0;
  int m = 0;
  for (;;) {
    // The first round takes points with d up to 0.34 R0. The last factor tried is about 1.2, where
    // even the farthest point has u = 1.67, so finite data fail only with fewer than npar + 1
    // points. With too few points and R0 = 0, 0 / 0 counts none and ends the same way.
    r = factor * R0;
    m = 0;
    for (int i = 1; i <= npnt; ++i)
      if (2.0f * d[i - 1] / r <= 1.7f) ++m;
    if (m >= n) break;
    if (!(factor < kLastFactor)) {
      pilot_detail::lines(lis, {kError, "More unknowns than equations...."});
      auto count = [lis](const char* label, int v) {
        fio::Writer w(lis, "*");
        w << label << v;
        (void)w.finish();
      };
      count("Number of unknowns:  ", n);
      count("Number of equations: ", m);
      STOP_PROGRAM(0);
    }
    factor += 0.1f;
  }
  std::vector<float> amat(static_cast<std::size_t>(m) * n), bvec(static_cast<std::size_t>(m) * nfun);
  int j = 0;
  for (int i = 1; i <= npnt; ++i) {
    const float u = 2.0f * d[i - 1] / r;
    // Must repeat the test of the counting loop, since amat and bvec have room for exactly m rows.
    if (!(u <= 1.7f)) continue;
    ++j;
    const float w = kernel(u);
    for (int l = 1; l <= npar; ++l)
      amat[(j - 1) + static_cast<std::size_t>(l - 1) * m] = (X(i, l) - x0[l - 1]) * w * s[l - 1];
    amat[(j - 1) + static_cast<std::size_t>(npar) * m] = w;
    for (int k = 1; k <= nfun; ++k) bvec[(j - 1) + static_cast<std::size_t>(k - 1) * m] = F(i, k) * w;
  }
  // sgels needs min(m, n) + max(m, nfun) at least; m >= n holds here, so this is enough.
  const int lwork = m + std::max(m, nfun);
  std::vector<float> work(static_cast<std::size_t>(lwork));
  int info = 0;
  const char trans = 'N';
  sgels_(&trans, &m, &n, &nfun, amat.data(), &m, bvec.data(), &m, work.data(), &lwork, &info, 1);
  if (info != 0)
    pilot_detail::stop_with(lis, {kError, "Bad output from Lapack routine 'sgels'", "info = " + std::to_string(info)});
  // sgels has overwritten bvec with the solution, whose row npar + 1 is the constant term. Values
  // 10 at x = 2 and 20 at x = 4 give 15 at x0 = 3.
  for (int k = 1; k <= nfun; ++k) result[k - 1] = bvec[static_cast<std::size_t>(npar) + static_cast<std::size_t>(k - 1) * m];
}

}  // namespace kelvo::solver
