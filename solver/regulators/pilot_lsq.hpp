#pragma once
// The second form of the local least-squares interpolation: scales and radius from the data.
#include "solver/regulators/pilot_numerics.hpp"

namespace kelvo::solver {

// The value at x0 of a weighted linear fit to the points x (npnt x npar) with values f
// (npnt x nfun), both column-major; result (nfun) gets the constant terms. Every parameter l is
// scaled by s(l) = 1 / R(l), R(l) = max over i of |x0(l) - x(i, l)| (1 when R(l) is below
// 1.1754944e-37); d_i is the Euclidean distance of the scaled differences, R0 the largest. The
// points with 2 d_i / r <= 1.7 take part, r = 0.4 R0 first and grown by 0.1 R0 until npar + 1
// points take part; each row is weighted by the cubic kernel of u = 2 d_i / r, solved by sgels.
// Every point on the target (R0 = 0): the mean of the values. Too few points, or a failure of
// sgels, writes its lines on the listing unit lis and stops the run.
void lsq_interpolate(int lis, int npnt, int npar, int nfun, const float* x, const float* f, const float* x0,
                     float* result);

}  // namespace kelvo::solver
