#pragma once
// The numerical toolkit of the auto-pilot: local least-squares interpolation with its index
// sort, the minimum of a quartic on an interval, candidate choice by a quadratic cost and
// moving least squares of scattered three-dimensional data. Single precision throughout.
#include <vector>

namespace kelvo::solver {

// Sorts a(1..n) ascending in place; ix(i) becomes the position before sorting of the entry now
// at i. Ranges of up to six entries are sorted by exchanges, longer ones partitioned.
void sort_with_index(float* a, int* ix, int n);

// The values at x0 of a locally weighted linear fit: x (npnt x npar) and f (npnt x nfun), both
// column-major; the npar + 1 to 3 (npar + 1) nearest points in the scaled max-norm distance,
// weighted by a cubic kernel, solved by sgels; the constant terms go to result (nfun). With
// fewer than npar + 1 points the means. No point, or a failure, stops the run.
void lsq_interpolate(int lis, int npnt, int npar, int nfun, const float* x, const float* f, const float* x0,
                     const float* scale, float* result);

// Where p(x) = c4 x^4 + c3 x^3 + c2 x^2 + c1 x + c0 is smallest on [lo, hi]: the real roots
// of p' inside the interval, then lo, then hi; the first of equal values wins.
[[nodiscard]] float quartic_minimum(float c0, float c1, float c2, float c3, float c4, float lo, float hi);

// The quartic trajectory cost of the fifteen parameters and its minimum on
// [centre - half, centre + half], returned in centre (v4 and v5 are not used).
void min_trajectory_cost(float T, float q, float r, float v4, float v5, float s, float A, float o, float u, float w,
                         float l, float H, float t, float G, float I, float half, float& centre);

// A candidate cost of four quadratic polynomials, two in the first response x and two in the
// second y: (k0 + k1 x + k2 x^2) + (p0 + p1 x + p2 x^2) + (g0 + g1 y + g2 y^2) + (s0 + s1 y + s2 y^2).
struct QuadraticCost {
  float k[3], p[3], g[3], s[3];
};
// The first (1-based) of the n candidates with the smallest cost (strict comparison); 1 when no
// cost is below infinity.
[[nodiscard]] int cheapest_candidate(const QuadraticCost& c, const float* X, const float* Y, int n);

// The first of the cheapest candidates Z(1..n) by the quadratic costs of their responses X and
// Y; the six reals e1..e6 do not enter. n < 1: out is left as it is and 0 is returned; else the
// chosen index (1-based).
int select_candidate_by_cost(float T, float b, float r, float v, float B, float a, float e, float i, float l,
                             float e1, float e2, float e3, float e4, float e5, float e6, int n, const float* X,
                             const float* Y, const float* Z, float& out, float period);

// Moving least squares of f at (x0, y0, z0) from n scattered points: a + b x + c y + d z with a
// cubic-spline weight in the axis-scaled distance, the radius grown until at least four points
// take part; the constant term a. n < 1 stops the run.
[[nodiscard]] float interpolate_3d_irregular_data(int unit, int n, const float* x, const float* y, const float* z,
                                                  const float* f, float x0, float y0, float z0);

}  // namespace kelvo::solver
