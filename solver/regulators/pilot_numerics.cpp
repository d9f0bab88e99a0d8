// The numerical toolkit of the auto-pilot.
#include "solver/regulators/pilot_numerics.hpp"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <span>
#include <string>
#include <utility>

#include "platform/rounded_pi.hpp"
#include "solver/regulators/autopilot_detail.hpp"

namespace kelvo::solver {

namespace {

using cplx = std::complex<float>;
// Sorts with an index, fits scattered data locally, minimises a quartic and picks the cheapest of
// a list of candidates. Both fits weight points by distance with the same kernel and take the
// constant term of an sgels solution, which is the value at the target because coordinates are
// measured from it. The cost functions reduce their arguments to polynomial coefficients:
// min_trajectory_cost hands a quartic to quartic_minimum, select_candidate_by_cost four quadratics
// to cheapest_candidate. Arrays arrive as bare pointers, so their lengths must match the counts
// passed along.
constexpr float kHuge = 3.4028235e38f;
constexpr float kTinyScale = 1.1754944e-37f;

// Quick sort of a(lo..hi) (1-based) with the permutation carried along.
void range_sort(float* a, int* ix, int lo, int hi) {
  auto swap = [&](int i, int j) {
    std::swap(a[i - 1], a[j - 1]);
    std::swap(ix[i - 1], ix[j - 1]);
  };
  // Ranges of up to six entries are sorted by plain exchange, which also ends the recursion.
  if (hi < lo + 6) {
    for (int i = lo; i < hi; ++i)
      for (int j = i + 1; j <= hi; ++j)
        if (a[j - 1] < a[i - 1]) swap(i, j);
    return;
  }
  // The pivot is copied because the swaps may move its element. Both scans stop at entries equal
  // to it, which keeps them inside the range without a bounds test.
  const float pivot = a[(lo + hi) / 2 - 1];
  int i = lo - 1, j = hi + 1;
  for (;;) {
    do ++i;
    while (a[i - 1] < pivot);
    do --j;
    while (pivot < a[j - 1]);
    if (j <= i) break;
    swap(i, j);
  }
  // Both scans met on one entry equal to the pivot; it stays in the left part and the right part
  // starts after it.
  if (i == j) ++i;
  if (lo < j) range_sort(a, ix, lo, j);
  if (i < hi) range_sort(a, ix, i, hi);
}

// Cubic B-spline kernel: 1 at 0, 0 at 2.
float kernel(float u) { return u <= 1.0f ? 1.0f + u * u * (0.75f * u - 1.5f) : 0.25f * (2.0f - u) * (2.0f - u) * (2.0f - u); }

// The lines of an lsq_interpolate failure, the dump of its arguments, and the stop.
[[noreturn]] void lsq_failure(int lis, std::initializer_list<std::string_view> texts, int npnt, int npar, int nfun,
                              const float* x, const float* f, const float* x0, const float* scale) {
  pilot_detail::lines(lis, texts);
  auto put = [lis](std::string_view label, int v) {
    fio::Writer w(lis, "*");
    w << label << v;
    (void)w.finish();
  };
  put("npnt = ", npnt);
  put("nfun = ", nfun);
  put("npar = ", npar);
  auto dump = [lis](const float* v, int n) {
    fio::Writer w(lis, "*");
    if (v != nullptr && n > 0) w << std::span<const float>(v, static_cast<std::size_t>(n));
    (void)w.finish();
  };
  dump(scale, npar);
  dump(x0, npar);
  dump(x, npnt * npar);
  dump(f, npnt * nfun);
  STOP_PROGRAM(0);
}

// NaN counts as zero too, so quartic_minimum drops to a lower degree instead of dividing by it.
bool zero_coefficient(float c) { return std::isnan(c) || std::fabs(c) <= 1.1754944e-38f; }

// The principal cube root (exponent 0.33333334); 0 for 0.
cplx cube_root(cplx z) { return z == cplx(0, 0) ? cplx(0, 0) : std::pow(z, 0.33333334f); }

}  // namespace

// Sorts a in ascending order in place and gives in ix the former 1-based position of each entry:
// 0.5, 0.2, 0.9 yields ix = 2, 1, 3. Equal values may come out in either order.
void sort_with_index(float* a, int* ix, int n) {
  for (int i = 1; i <= n; ++i) ix[i - 1] = i;
  if (n > 1) range_sort(a, ix, 1, n);
}

// Value at x0 of a local linear fit whose scales the caller gives. The distance of a point is its
// largest scaled difference over the parameters, so 1 means one scale away; no scale may be 0. x
// and f are column-major, and an empty set of points stops the run.
void lsq_interpolate(int lis, int npnt, int npar, int nfun, const float* x, const float* f, const float* x0,
                     const float* scale, float* result) {
  auto X = [&](int i, int l) { return x[(i - 1) + static_cast<std::size_t>(l - 1) * npnt]; };
  auto F = [&](int i, int k) { return f[(i - 1) + static_cast<std::size_t>(k - 1) * npnt]; };
  if (npnt < 1)
    lsq_failure(lis, {"Error detected in 'lsq_interpolate'", "No points to interpolate from."}, npnt, npar, nfun, x, f,
                x0, scale);
  // Fewer points than unknowns: the result is the plain mean of the points, whatever their
  // distance.
  if (npnt < npar + 1) {
    for (int k = 1; k <= nfun; ++k) {
      float s = 0;
      for (int i = 1; i <= npnt; ++i) s += F(i, k);
      result[k - 1] = s / static_cast<float>(npnt);
    }
    return;
  }
  std::vector<float> sval(static_cast<std::size_t>(npnt));
  std::vector<int> ival(static_cast<std::size_t>(npnt));
  for (int i = 1; i <= npnt; ++i) {
    float d = -kHuge;
    for (int l = 1; l <= npar; ++l) d = std::max(d, std::fabs(X(i, l) - x0[l - 1]) / scale[l - 1]);
    sval[i - 1] = d;
  }
  sort_with_index(sval.data(), ival.data(), npnt);
  const int cap = 3 * (npar + 1);
  int i = 1;
  while (i <= npnt && !(sval[i - 1] > 1.0f) && i <= cap) ++i;
  // Takes the points within distance 1, but at least npar + 1, so that there are as many equations
  // as unknowns, and at most three times that. With npar = 3, between 4 and 12 points are used.
  const int m = std::max(i - 1, npar + 1);
  const float dmax = sval[m - 1];
  const int n = npar + 1;
  // Every used point on the target: the fit of equal weights is their mean.
  if (!(dmax > 0.0f)) {
    for (int k = 1; k <= nfun; ++k) {
      float s = 0;
      for (int j = 1; j <= m; ++j) s += F(ival[j - 1], k);
      result[k - 1] = s / static_cast<float>(m);
    }
    return;
  }
  std::vector<float> amat(static_cast<std::size_t>(m) * n), bvec(static_cast<std::size_t>(m) * nfun);
  for (int j = 1; j <= m; ++j) {
    const int q = ival[j - 1];
    // The factor 1.1 puts the farthest point at u = 1.82, with weight 0.0015. Without it that
    // point would weigh 0, and with m = npar + 1 the fit would be one equation short.
    const float u = 2.0f * sval[j - 1] / (1.1f * dmax);
    const float w = kernel(u);
    for (int l = 1; l <= npar; ++l) amat[(j - 1) + static_cast<std::size_t>(l - 1) * m] = (X(q, l) - x0[l - 1]) * w;
    amat[(j - 1) + static_cast<std::size_t>(npar) * m] = w;
    for (int k = 1; k <= nfun; ++k) bvec[(j - 1) + static_cast<std::size_t>(k - 1) * m] = F(q, k) * w;
  }
  pilot_detail::trace(lis, "Try Lapack routine SGELS in lsq_interpolate / rudder_adaptive");
  const int lwork = m + std::max(m, nfun);
  std::vector<float> work(static_cast<std::size_t>(lwork));
  int info = 0;
  const char trans = 'N';
  sgels_(&trans, &m, &n, &nfun, amat.data(), &m, bvec.data(), &m, work.data(), &lwork, &info, 1);
  if (info != 0)
    lsq_failure(lis,
                {"Error detected in 'lsq_interpolate'", "Bad output from Lapack routine 'sgels'",
                 "info = " + std::to_string(info)},
                npnt, npar, nfun, x, f, x0, scale);
  pilot_detail::trace(lis, "OK exit from SGELS in lsq_interpolate / rudder_adaptive");
  // Row npar + 1 of the solution belongs to the column of bare weights, the constant term.
  for (int k = 1; k <= nfun; ++k) result[k - 1] = bvec[static_cast<std::size_t>(npar) + static_cast<std::size_t>(k - 1) * m];
}

// Returns the x from lo to hi where c0 + c1 x + ... + c4 x^4 is smallest, comparing the zeros of
// the derivative and both ends. For c2 = 1, c1 = -4, the rest 0 and the range 0 to 1, the zero x =
// 2 lies outside; the ends give 0 and -3, so the result is 1. With no usable c2, c3 or c4 the ends
// alone decide.
float quartic_minimum(float c0, float c1, float c2, float c3, float c4, float lo, float hi) {
  std::vector<cplx> roots;
  if (!zero_coefficient(c4)) {
    const float L = (216.0f * c3 * c2 - 432.0f * c4 * c1) * c4 - 54.0f * c3 * c3 * c3;
    const float M = 24.0f * c4 * c2 - 9.0f * c3 * c3;
    const float N = L * L + 4.0f * M * M * M;
    const float x0 = -c3 / (4.0f * c4);
    // N is negative when the derivative has three distinct real zeros, so the root and the steps
    // after it need complex numbers.
    const cplx sn = std::sqrt(cplx(N, 0.0f));
    cplx k = cube_root(sn + L);
    // sqrt(N) = -L (M = 0, L <= 0): the other branch of the cube root; both zero: a triple root.
    if (k == cplx(0, 0)) k = cube_root(cplx(L, 0.0f) - sn);
    if (k == cplx(0, 0)) {
      roots.assign(3, cplx(x0, 0.0f));
    } else {
      const float s3 = 1.7320508f;
      const cplx p(1.0f, s3), m(1.0f, -s3);
      roots.push_back(k / (15.119053f * c4) - M / (9.524406f * c4 * k) + x0);
      roots.push_back(M * p / (19.048813f * c4 * k) - k * m / (30.238106f * c4) + x0);
      roots.push_back(M * m / (19.048813f * c4 * k) - k * p / (30.238106f * c4) + x0);
    }
  } else if (!zero_coefficient(c3)) {
    const cplx d = std::sqrt(cplx(c2 * c2 - 3.0f * c3 * c1, 0.0f));
    roots.push_back((-c2 - d) / (3.0f * c3));
    roots.push_back((d - c2) / (3.0f * c3));
  } else if (!zero_coefficient(c2)) {
    roots.emplace_back(c1 / (-2.0f * c2), 0.0f);
  }
  auto p = [&](float x) { return x * (((c4 * x + c3) * x + c2) * x + c1) + c0; };
  float best_x = 0, best = 0;
  bool first = true;
  auto offer = [&](float x, float v) {
    if (first || v < best) best_x = x, best = v, first = false;
  };
  for (const cplx& r : roots) {
    // Rounding can leave a small imaginary part on a real zero, hence the tolerance. Complex zeros
    // and those outside the range are offered at kHuge, so an ordinary value at either end beats
    // them.
    const bool real = std::fabs(r.imag()) <= 1.0e-5f * std::fabs(r.real()) && r.real() >= lo && r.real() <= hi;
    offer(r.real(), real ? p(r.real()) : kHuge);
  }
  offer(lo, p(lo));
  offer(hi, p(hi));
  return best_x;
}

void min_trajectory_cost(float T, float q, float r, float, float, float s, float A, float o, float u, float w,
                         float l, float H, float t, float G, float I, float half, float& centre) {
  const float d = s - q, g = 7.0f * T * t + 3.0f * u, T8 = 8.0f * T * T * T, T5 = T * T * T * T * T;
  const float x2 = (((w * w + t * t) * T * 248.0f + (t * u + w * A) * 180.0f) * T + (u * u + A * A) * 35.0f);
  const float Bc = ((r * r + o * o) * 15.0f +
                    ((20.0f * o * g + (30.0f * d * A + x2 * T) * 2.0f) * T +
                     (-5.0f * d * (-3.0f * d - 28.0f * T * T * w) - 10.0f * r * (3.0f * o + 2.0f * g * T)))) *
                   2.0f * T / 15.0f;
  const float Nc =
      ((l * d + (o - r) * G) * 35.0f + 2.0f * T * ((w * l + t * G) * T * 124.0f + (A * l + u * G) * 45.0f)) * T8 / 15.0f;
  const float Kc = T8 *
                   ((d * H + (o - r) * I) * 35.0f +
                    ((124.0f * (l * l + G * G + 2.0f * w * H) + 248.0f * t * I) * T + (A * H + u * I) * 90.0f) * T) /
                   15.0f;
  const float Mc = 1984.0f * T5 * (l * H + G * I) / 15.0f;
  const float Lc = 992.0f * T5 * (H * H + I * I) / 15.0f;
  centre = quartic_minimum(Bc, Nc, Kc, Mc, Lc, centre - half, centre + half);
}

// Returns the 1-based index of the pair with the smallest sum of k and p at x and g and s at y.
// Equal costs keep the earlier pair. If no cost is below infinity, as with NaN or n below 1, the
// answer is still 1, so a caller that indexes with it needs at least one candidate.
int cheapest_candidate(const QuadraticCost& c, const float* X, const float* Y, int n) {
  auto poly = [](const float (&a)[3], float v) { return a[0] + a[1] * v + a[2] * v * v; };
  int best = 1;
  float best_cost = std::numeric_limits<float>::infinity();
  for (int j = 1; j <= n; ++j) {
    const float x = X[j - 1], y = Y[j - 1];
    const float cost = poly(c.k, x) + poly(c.p, x) + poly(c.g, y) + poly(c.s, y);
    if (cost < best_cost) best = j, best_cost = cost;
  }
  return best;
}

// Forms the coefficients of the cost that cheapest_candidate sums, then copies the Z of the
// cheapest pair to out and returns its index. With n below 1 it returns 0 and leaves out
// unchanged. v and B scale the deviations, and their products with omega scale the rates, so v, B
// and period must not be 0.
int select_candidate_by_cost(float T, float b, float r, float v, float B, float a, float e, float i, float l,
                             float, float, float, float, float, float, int n, const float* X, const float* Y,
                             const float* Z, float& out, float period) {
  if (n < 1) return 0;
  const float omega = rounded_pi::kTwoPi / period, Vw = v * omega, Bw = B * omega;
  const float T2 = T * T, T3 = T2 * T, T5 = T3 * T2;
  const float k0 = ((28.0f * T * e - 24.0f * (b - a)) * e * T + 6.0f * (b - a) * (b - a)) * T / (3.0f * v * v);
  const float k1 = (7.0f * (a - b) + 18.0f * T * e) * 8.0f * T3 / (3.0f * v * v);
  const float k2 = 992.0f * T5 / (15.0f * v * v);
  const float p0 = 2.0f * T * e * e / (Vw * Vw), p1 = 16.0f * T2 * e / (Vw * Vw), p2 = 112.0f * T3 / (3.0f * Vw * Vw);
  const float g0 =
      (3.0f * (i * i + r * r) + (12.0f * i + 14.0f * T * l) * l * T - 6.0f * (i + 2.0f * T * l) * r) * 2.0f * T /
      (3.0f * B * B);
  const float g1 = 8.0f * T3 * (7.0f * (i - r) + 18.0f * T * l) / (3.0f * B * B);
  const float g2 = 992.0f * T5 / (15.0f * B * B);
  const float s0 = 2.0f * T * l * l / (Bw * Bw), s1 = 16.0f * T2 * l / (Bw * Bw), s2 = 112.0f * T3 / (3.0f * Bw * Bw);
  const QuadraticCost c{{k0, k1, k2}, {p0, p1, p2}, {g0, g1, g2}, {s0, s1, s2}};
  const int best = cheapest_candidate(c, X, Y, n);
  out = Z[best - 1];
  return best;
}

// Value at (x0, y0, z0) of a weighted linear fit to n scattered points. Each axis is scaled by its
// largest distance from the target, so axes of different size count alike; an axis without spread
// gets scale 1 to avoid dividing by 0.
float interpolate_3d_irregular_data(int unit, int n, const float* x, const float* y, const float* z, const float* f,
                                    float x0, float y0, float z0) {
  constexpr std::string_view kError = "ERROR: Error detected in 'interpolate_3d_irregular_data'";
  if (n < 1) pilot_detail::stop_with(unit, {kError, "No data points: n = " + std::to_string(n)});
  auto axis_scale = [n](const float* v, float v0) {
    float r = 0;
    for (int i = 0; i < n; ++i) r = std::max(r, std::fabs(v0 - v[i]));
    return r > kTinyScale ? 1.0f / r : 1.0f;
  };
  const float sx = axis_scale(x, x0), sy = axis_scale(y, y0), sz = axis_scale(z, z0);
  std::vector<float> d(static_cast<std::size_t>(n));
  float R0 = 0;
  for (int i = 0; i < n; ++i) {
    const float dx = (x[i] - x0) * sx, dy = (y[i] - y0) * sy, dz = (z[i] - z0) * sz;
    d[i] = std::sqrt(dx * dx + dy * dy + dz * dz);
    R0 = std::max(R0, d[i]);
  }
  // Every point on the target: equal weights, and the fit is their mean.
  if (R0 == 0.0f) {
    float s = 0;
    for (int i = 0; i < n; ++i) s += f[i];
    return s / static_cast<float>(n);
  }
  // Four unknowns: the radius grows until four points (all of fewer) lie inside.
  const int needed = std::min(4, n);
  // Starts with the points within 0.4 R0 and widens by 0.1 R0. Once factor exceeds 1 each point is
  // inside, and needed never exceeds n, so the loop ends for finite data.
  float factor = 0.4f, rho = factor * R0;
  auto inside = [&] {
    int c = 0;
    for (int i = 0; i < n; ++i) c += 2.0f * d[i] / rho <= 2.0f ? 1 : 0;
    return c;
  };
  while (inside() < needed) {
    factor += 0.1f;
    rho = factor * R0;
  }
  std::vector<float> rows[5];
  for (int i = 0; i < n; ++i) {
    const float q = 2.0f * d[i] / rho;
    if (!(q <= 2.0f)) continue;
    const float w = kernel(q);
    rows[0].push_back(w * (x[i] - x0) * sx);
    rows[1].push_back(w * (y[i] - y0) * sy);
    rows[2].push_back(w * (z[i] - z0) * sz);
    rows[3].push_back(w);
    rows[4].push_back(w * f[i]);
  }
  // With fewer than four points there are more unknowns than equations, and sgels returns the
  // solution of smallest norm, which still has four entries. ldb and the resized bvec make room
  // for them: m = 2 gives ldb = 4.
  const int m = static_cast<int>(rows[3].size()), nu = 4, one = 1, ldb = std::max(m, nu);
  std::vector<float> amat;
  for (int c = 0; c < 4; ++c) amat.insert(amat.end(), rows[c].begin(), rows[c].end());
  std::vector<float> bvec(rows[4]);
  bvec.resize(static_cast<std::size_t>(ldb), 0.0f);
  const int lwork = std::max(1, 2 * std::max(m, nu));
  std::vector<float> work(static_cast<std::size_t>(lwork));
  int info = 0;
  const char trans = 'N';
  sgels_(&trans, &m, &nu, &one, amat.data(), &m, bvec.data(), &ldb, work.data(), &lwork, &info, 1);
  if (info != 0)
    pilot_detail::stop_with(unit, {kError, "Bad output from Lapack routine 'sgels'", "info = " + std::to_string(info)});
  // The fourth unknown goes with the bare weights in rows[3], so it is the fitted value at the
  // target.
  return bvec[3];
}

}  // namespace kelvo::solver
