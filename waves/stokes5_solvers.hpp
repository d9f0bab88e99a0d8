#pragma once
// The wave-number solvers of the fifth-order Stokes wave.
//
// stokes5_newton: finite depth, a wave given by height and period. Two equations in kd and the
// expansion parameter lambda of the elevation series (height and dispersion) solved by
// SNS01A, Powell's hybrid dog-leg method for N equations in N unknowns; the fifth-order profile
// is then tested for a second crest between crest and trough.
//
// wavenumber_newton: Newton's method on the fifth-order dispersion relation for the steepness
// eps = k a, given the normalised frequency w / sqrt(g) and the amplitude (deep water, and every
// wave read from a file).
//
// All arithmetic is single precision.
#include <span>

namespace kelvo::waves {

// CALFUN(P1, P2, P3, P4, N, X, F)
using Sns01aResiduals = void (*)(float p1, float p2, float p3, float p4, int n, std::span<const float> x,
                                 std::span<float> f);

// Solves F(X) = 0 from the estimate in x. aj (ldaj x n, column-major) holds the inverse Jacobian,
// w at least n (n + 6) values: from position n*n on the best X and best F. The solve has
// converged when sum F^2 <= acc^2; iprint > 0 prints progress on unit 6. On an error return
// iprint is set to -1 (a nearby stationary point predicted), -2 (maxfun calls), -3 (n + 4 calls
// without improvement at the smallest step), -4 (no decrease with a new Jacobian), and x, f
// hold the best point found. Error messages go to unit 6 whatever iprint is.
void SNS01A(int n, std::span<float> x, std::span<float> f, int ldaj, std::span<float> aj, float dstep, float dmax,
            float acc, int maxfun, int& iprint, std::span<float> w, Sns01aResiduals calfun, float p1, float p2,
            float p3, float p4);

// The residuals of the finite-depth problem in x = (kd, lambda) for height h, depth d, gravity
// g and period t.
void stokes5_residuals(float h, float d, float g, float t, int n, std::span<const float> x, std::span<float> f);

// The number of calls of the residual routine that the last SNS01A made.
[[nodiscard]] int sns01a_calls();

// kd for amplitude a, depth d, gravity g, period t; status is left alone on success, else
// -1 kd vanished, -2 no falling slope next to crest or trough, -3 a second crest in the
// trough, -4 SNS01A failed, -5 the wave is longer than ten depths (kd is still returned).
void stokes5_newton(float a, float d, float g, float t, float& kd, int& status);

void set_wavenumber_tolerance(float tol);
// gravity, normalised frequency w / sqrt(g), amplitude; the current speed is set to 0
void set_wavenumber_parameters(float g, float omega_n, float a);
[[nodiscard]] float wavenumber_residual(float eps);
[[nodiscard]] float wavenumber_residual_slope(float eps);
// eps from x0, or -1.0 when the iteration does not meet the tolerance or ends negative.
[[nodiscard]] float wavenumber_newton(float x0, float (*f)(float), float (*fp)(float));

}  // namespace kelvo::waves
