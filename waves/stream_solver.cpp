// The stream-function solver: damped Gauss-Newton passes that make the free surface a
// streamline with uniform Bernoulli constant, zero mean level and the given height.
#include "waves/stream_solver.hpp"

#include <cmath>
#include <string>
#include <vector>

#include "platform/fio.hpp"
#include "platform/fpe.hpp"
#include "platform/rounded_pi.hpp"
#include "waves/iwave_messages.hpp"

namespace kelvo::waves {

// The solver reads its inputs from iwave_stream and keeps its working arrays in stream_solver.
// STREAM, FSCALC and CFF hand state to one another through these two objects, so two solves must
// not overlap.
IwaveStream iwave_stream;
StreamSolver stream_solver;

namespace {

constexpr double kTwoPi = double{rounded_pi::kTwoPi};  // 2 pi in single precision
// Spacing of the 37 phase points: 36 steps of 5 degrees run from the crest at theta = 0 to the
// trough at pi.
constexpr double kDtheta = 0.0872664675116539;     // pi / 36 in single precision
// Folds Simpson's factor 1/3 and the division by the half-wave interval pi into one divisor: a sum
// times kDtheta / kThreePiD is a mean, a sum times kDtheta / 3 an integral.
constexpr double kThreePiD = 9.42477822303772;     // 3 times pi (single precision), in double
constexpr double kThreePiF = 9.42477798461914;     // 3 pi in single precision
constexpr double kDampStepBreaking = 0.004999999888241291;
constexpr double kDampStep = 0.10000000149011612;
constexpr int kPasses = 41;                        // 40 corrections and one final evaluation
constexpr int kLinearIterations = 200;             // bound of the linear wave-length iteration

enum class Attempt { completed, restart, failed };

void error_return(int unit, const char* routine, int flag) {
  detail::text_line(unit, "");
  detail::text_line(unit, std::string(" *** ERROR RETURN FROM ") + routine);
  detail::text_line(unit, "     ERROR FLAG = " + fio::fstr("(I5)", flag));
}

// Simpson's rule over the points: sum of (f_{2i} + 4 f_{2i+1} + f_{2i+2}).
template <class F>
double simpson(int n, F f) {
  // n must be odd: for n = 37 the last panel, i = 17, takes points 34, 35 and 36, while an even n
  // would leave out the last point. The factor of a third of the spacing is left to the caller.
  double s = 0.0;
  for (int i = 0; 2 * i + 2 <= n - 1; ++i) s += f(2 * i) + 4.0 * f(2 * i + 1) + f(2 * i + 2);
  return s;
}

// One attempt from the starting values in solver_x. In each pass FSCALC moves the surface onto the
// streamline of the current coefficients, then CFF measures the errors and corrects the
// coefficients. The last pass measures without correcting, so the errors kept in stream_solver
// belong to the returned solution.
Attempt STREAM(int unit) {
  StreamSolver& s = stream_solver;
  const IwaveStream& w = iwave_stream;
  const int n = s.npts, N = w.solver_order;
  const double H = w.solver_height;
  s.sn.resize(Bounds(0, n - 1), Bounds(1, N));
  s.cs.resize(Bounds(0, n - 1), Bounds(1, N));
  for (int j = 0; j < n; ++j)
    for (int m = 1; m <= N; ++m) {
      s.sn(j, m) = std::sin(m * s.theta(j));
      s.cs(j, m) = std::cos(m * s.theta(j));
    }
  s.eta.resize(Bounds(0, n - 1));
  for (int j = 0; j < n; ++j) s.eta(j) = 0.5 * H * s.cs(j, 1);
  s.fscalc_calls = s.cff_calls = s.corrections = 0;
  double s1 = 0.0;
  for (int p = 1; p <= kPasses; ++p) {
    FSCALC(n, unit);
    s.errorh = H - (s.eta(0) - s.eta(n - 1));
    const int last = p == kPasses ? 1 : 0;
    CFF(n, last, s.error_mean, s.error_rms, s.eta, unit);
    if (last == 1) return Attempt::completed;
    const double sum = std::fabs(s.errorh) + std::fabs(s.error_mean) + std::fabs(s.error_rms);
    if (p == 1) s1 = sum;
    // The sum is held against the first pass, not the one before, so errors may rise and fall as
    // long as they stay within where they began. A NaN compares false and runs through to
    // attempt_gave_nan.
    if (sum > s1) {
      // With the larger step a start of 0.5 allows attempts near 0.5, 0.4, 0.3, 0.2 and 0.1. The
      // step is slightly more than 0.1, so the fifth reduction ends just below zero and the
      // attempt fails.
      s.damp -= s.excess > 0.0 ? kDampStepBreaking : kDampStep;
      if (s.damp > 0.0) return Attempt::restart;
      error_return(unit, "STREAM", -2);
      detail::text_line(unit, "     CONVERGENCE IMPOSSIBLE -- CHECK INPUT ***");
      return Attempt::failed;
    }
  }
  return Attempt::completed;
}

// tanh as sinh / cosh; 1 where both overflow (a depth of many wave lengths).
double tanh_ratio(double x) {
  const double ch = std::cosh(x);
  return std::isinf(ch) ? 1.0 : std::sinh(x) / ch;
}

// L = L0 tanh(2 pi d / L) by Newton's method from L0; false when it does not converge.
bool linear_wave_length(double g, double T, double d, double& L) {
  const double L0 = g * T * T / kTwoPi;
  L = L0;
  for (int it = 0; it < kLinearIterations; ++it) {
    const double kappa = kTwoPi * d / L;
    const double ch = std::cosh(kappa);
    const double F = L - L0 * tanh_ratio(kappa);
    // The second term is positive because kappa falls as L grows. Once cosh overflows it becomes 0
    // and the slope 1.
    const double Fp = 1.0 + L0 * kappa / (L * ch * ch);
    const double delta = -F / Fp;
    // A relative test on the step about to be taken, which is then left off. A NaN fails it and
    // ends at the iteration bound with false.
    if (std::fabs(delta / L) <= 9.999999747378752e-06) return true;
    L += delta;
  }
  return false;
}

void warn_height(int unit, float H, double limit) {
  detail::text_line(unit, "");
  detail::text_line(unit, fio::fstr("(A,G12.4,A,G12.4)", "*** WARNING ***: WAVE HEIGTH ", H,
                                    " EXCCEDS HEIGHT OF BREAKING WAVE ", limit));
}

// A completed attempt that left a not-a-number in the solution or in the error measures of
// its final pass (a surface that diverged under finite coefficients) is tried again.
bool attempt_gave_nan(int N) {
  const StreamSolver& s = stream_solver;
  for (int i = 0; i <= N + 1; ++i)
    if (std::isnan(iwave_stream.solver_x(i))) return true;
  return std::isnan(s.errorh) || std::isnan(s.error_mean) || std::isnan(s.error_rms);
}

// The run of get_stream_coef inside the floating-point guard.
void solve(int unit, int& status) {
  IwaveStream& w = iwave_stream;
  StreamSolver& s = stream_solver;
  w.solver_x.resize(Bounds(0, 24));
  w.solver_x.fill(0.0);
  status = 0;
  s = StreamSolver{};
  const int N = w.solver_order;
  const float gf = w.solver_gravity, Tf = w.solver_period, Hf = w.solver_height, df = w.solver_depth;
  // X(N+1) holds the surface value, so N = 23 is the largest order that fits the entries 0 to 24.
  if (N < 1 || N > 23) {
    detail::text_line(unit, "ERROR: The order of the stream-function wave must lie in 1 ... 23: " +
                                std::to_string(N));
    status = -1;
    error_return(unit, "get_stream_coef", status);
    return;
  }
  if (!(df > 0.0f)) {
    detail::text_line(unit, "ERROR: The stream-function wave needs a positive water depth, SEA_DEPTH = " +
                                fio::fstr("(G12.4)", df));
    status = -1;
    error_return(unit, "get_stream_coef", status);
    return;
  }
  s.theta.resize(Bounds(0, s.npts - 1));
  s.theta(0) = 0.0;
  for (int j = 1; j < s.npts; ++j) s.theta(j) = s.theta(j - 1) + kDtheta;

  const double g = gf, T = Tf, H = Hf, d = df;
  const float gt2 = static_cast<float>(g * T * T);
  s.depth_parameter = df / gt2;
  s.height_parameter = Hf / gt2;
  s.damp = (s.depth_parameter < 0.002330278079850862 || N + 1 > 18) ? 0.3 : 0.5;

  const double hd = (g / kTwoPi) * T * T * 0.1420000046491623;
  if (H > hd) {
    warn_height(unit, Hf, hd);
    detail::text_line(unit, "                 WHICH IS  0.142 TIMES WAVE LENGTH");
    detail::text_line(unit, "CHECK YOUR INPUT PARAMETERS ");
  }
  const float hs = 0.78f * df;
  if (Hf > hs) {
    warn_height(unit, Hf, hs);
    detail::text_line(unit, "                   WHICH IS  0.78  TIMES WATER DEPTH (SHALLOW WATER)");
    detail::text_line(unit, "CHECK YOUR INPUT PARAMETERS ");
  }
  const double xb = 28.7572975 * s.depth_parameter;
  // g cancels apart from rounding, leaving 0.02712 tanh(xb) on the same scale as H / (g T^2), so
  // ratio is the wave height as a fraction of the breaking height.
  s.breaking_index = ((g / 32.185) * 0.873 * tanh_ratio(xb)) / g;
  s.ratio = s.height_parameter / s.breaking_index;
  s.excess = (s.height_parameter - 0.00031070374398011494) - s.breaking_index;
  if (s.ratio > 0.02330278079850862) s.damp = 0.3;
  if (s.excess > 0.0) {
    s.breaking_height = static_cast<float>(g * T * T * s.breaking_index);
    s.damp = 0.3;
    s.breaking = true;
  }
  s.start_damp = s.damp;
  // Stretch of the starting length: half the breaking height gives 0.2 * 0.25 = 0.05, a start 5
  // percent longer than the linear wave.
  const double f = 0.2 * s.ratio * s.ratio;

  FArray<double, 1>& X = w.solver_x;
  // An attempt leaves its corrections in X, so each round rebuilds the start from the linear wave.
  // What differs between rounds is s.damp, lowered by STREAM or by the NaN branch below.
  for (;;) {
    ++s.attempts;
    double L = 0.0;
    if (!linear_wave_length(g, T, d, L)) {
      detail::text_line(unit, "ERROR: The linear wave length did not converge in " +
                                  std::to_string(kLinearIterations) + " iterations, SEA_DEPTH = " +
                                  fio::fstr("(G12.4)", df));
      status = -1;
      break;
    }
    for (int i = 0; i <= 24; ++i) X(i) = 0.0;
    X(0) = L + L * f;
    // Puts the crest of the starting cosine on the streamline psi = 0, which matches X(N+1) = 0: c
    // H/2 + X(1) sinh(k (d + H/2)) vanishes with c = X(0) / T.
    X(1) = -H * X(0) / ((T + T) * std::sinh(kTwoPi * (d + 0.5 * H) / X(0)));
    const Attempt a = STREAM(unit);
    if (a == Attempt::restart) continue;
    if (a == Attempt::failed) {
      status = -1;
      break;
    }
    if (!attempt_gave_nan(N)) break;
    s.damp -= kDampStepBreaking;
    if (s.damp <= 0.0) {
      detail::text_line(unit, " WAVE LENGTH NOT A NUMBER AT EVERY DAMPING -- CHECK INPUT ***");
      status = -1;
      break;
    }
  }
  if (status < 0) error_return(unit, "get_stream_coef", status);
  if (s.breaking) {
    detail::text_line(unit, "");
    detail::text_line(unit, fio::fstr("(A,G12.4,A,G12.4)", "*** WARNING ***: WAVE HEIGHT", Hf,
                                      " EXCCEDS HEIGHT OF BREAKING WAVE REQUIRED BY STREAM FUNCTION ",
                                      s.breaking_height));
    detail::text_line(unit, "CHECK YOUR INPUT PARAMETERS ");
  }
  w.solver_length = static_cast<float>(X(0));
}

}  // namespace

void get_stream_coef(int unit, int& status) {
  // Overflow and NaN in the hyperbolic sums have to reach the isinf and isnan tests, so halting
  // stays off until solve has returned.
  const FpHaltingOff guard;
  solve(unit, status);
}

void FSCALC(int n, int unit) {
  const IwaveStream& w = iwave_stream;
  StreamSolver& s = stream_solver;
  ++s.fscalc_calls;
  const FArray<double, 1>& X = w.solver_x;
  const int N = w.solver_order;
  const double d = w.solver_depth, T = w.solver_period;
  const double k = kTwoPi / X(0), c = X(0) / T, q = X(N + 1);
  bool failed = false;
  for (int j = 0; j < n; ++j) {
    auto F = [&](double e, double& fp) {
      const double sd = d + e;
      double f = q - c * e;
      fp = -c;
      for (int m = 1; m <= N; ++m) {
        const double mk = m * k;
        f -= X(m) * std::sinh(mk * sd) * s.cs(j, m);
        fp -= mk * X(m) * std::cosh(mk * sd) * s.cs(j, m);
      }
      return f;
    };
    // The surface of the previous pass is the starting point. One plain Newton step then supplies
    // the second point that the curvature estimate below needs.
    double e0 = s.eta(j), f0p = 0.0;
    const double f0 = F(e0, f0p);
    double e1 = e0 - f0 / f0p;
    double fa = f0;
    int count = 1;
    for (;;) {
      double f1p = 0.0;
      const double f1 = F(e1, f1p);
      const double delta = e1 - e0;
      // The two points coincide, so the iteration has settled, and the difference quotient below
      // would divide by zero.
      if (delta == 0.0) {
        s.eta(j) = e1;
        break;
      }
      const double r = f1 / f1p;
      // Half the second derivative at e1, from the values and slopes at e0 and e1: for f = e^2
      // with e0 = 0 and e1 = 1 it is (0 + 2 + 2 - 3) / 1 = 1. The next line adds it to the Newton
      // step as a second-order term.
      const double a = (f0p + f1p + f1p - 3.0 * (f1 - fa) / delta) / delta;
      const double e2 = e1 - r * (r * a / f1p + 1.0);
      s.eta(j) = e2;
      if (std::fabs((e2 - e1) / e2) - 0.001 <= 0.0) break;
      ++count;
      e0 = e1, fa = f1, f0p = f1p, e1 = e2;
      // The last estimate is already in eta(j) and stays there. The remaining points are still
      // solved, and one message serves the whole call.
      if (count > 20) {
        failed = true;
        break;
      }
    }
  }
  if (failed) detail::text_line(unit, " FSCALC: 20 ITERATIONS ON ETA FAILED TO CONVERGE");
}

void CFF(int n, int last, double& M, double& rms, const FArray<double, 1>& eta, int unit) {
  IwaveStream& w = iwave_stream;
  StreamSolver& s = stream_solver;
  ++s.cff_calls;
  FArray<double, 1>& X = w.solver_x;
  // The N + 2 unknowns are the length, the N coefficients and the surface value. Two Lagrange
  // multipliers bring in the conditions on mean level and height, so N = 5 gives a 9 x 9 system.
  const int N = w.solver_order, nu = N + 2, ns = N + 4;
  const double g = w.solver_gravity, d = w.solver_depth, T = w.solver_period, H = w.solver_height;
  const double L = X(0), k = kTwoPi / L, c = L / T;
  FArray<double, 1> Q(Bounds(0, n - 1)), V(Bounds(0, N + 1)), U(Bounds(0, N + 1)), W(Bounds(0, N + 1));
  FArray<double, 2> A(Bounds(0, n - 1), Bounds(0, N + 1)), B(Bounds(0, n - 1), Bounds(0, N + 1));
  Q.fill(0.0);
  V.fill(0.0);
  V(0) = static_cast<float>(1.0f / w.solver_period);
  const double ginv2 = 1.0 / (g + g);
  for (int j = 0; j < n; ++j) {
    const double sd = d + eta(j);
    double u = -c, ww = 0.0, us = 0.0, ws = 0.0, a0 = 0.0, u0 = 0.0, w0 = 0.0;
    for (int m = 1; m <= N; ++m) {
      const double mk = m * k, sh = std::sinh(mk * sd), ch = std::cosh(mk * sd);
      const double cs = s.cs(j, m), sn = s.sn(j, m);
      u -= mk * X(m) * ch * cs;
      ww -= mk * X(m) * sh * sn;
      us -= mk * mk * X(m) * sh * cs;
      ws -= mk * mk * X(m) * ch * sn;
      a0 += X(m) * cs * ch * mk * sd / L;
      u0 += X(m) * cs * (mk / L) * (ch + mk * sd * sh);
      w0 += X(m) * sn * (mk / L) * (sh + mk * sd * ch);
      A(j, m) = sh * cs;  // divided by u once its sum is complete
      U(m) = -mk * ch * cs;
      W(m) = -mk * sh * sn;
    }
    for (int m = 1; m <= N; ++m) A(j, m) /= u;
    // A(j, i) is the change of eta(j) per unit of X(i) with the point kept on the streamline. The
    // division by u comes from there: u is the derivative of the streamline equation in eta.
    A(j, 0) = (eta(j) / T - a0) / u;
    A(j, N + 1) = -1.0 / u;
    U(0) = u0, U(N + 1) = 0.0;
    W(0) = w0, W(N + 1) = 0.0;
    const double ut = static_cast<float>(u / g), wt = static_cast<float>(ww / g);
    // B(j, i) is the derivative of the Bernoulli head Q(j) in X(i): the direct terms U, W and V,
    // plus the effect of the surface moving by A(j, i).
    for (int i = 0; i <= N + 1; ++i)
      B(j, i) = A(j, i) + ut * (us * A(j, i) + U(i)) + wt * (ws * A(j, i) + W(i)) - ut * V(i);
    Q(j) = eta(j) + (ww * ww + u * u) * ginv2;
  }
  const double qbar = simpson(n, [&](int j) { return Q(j); }) * kDtheta / kThreePiD;
  std::vector<double> bbar(nu);
  for (int i = 0; i < nu; ++i) bbar[i] = simpson(n, [&](int j) { return B(j, i); }) * kDtheta / kThreePiD;
  rms = std::sqrt(simpson(n, [&](int j) { return (Q(j) - qbar) * (Q(j) - qbar); }) * kDtheta / kThreePiF);

  FArray<double, 2> S(Bounds(0, ns - 1), Bounds(0, ns - 1));
  FArray<double, 1> R(Bounds(0, ns - 1));
  S.fill(0.0);
  for (int i = 0; i < nu; ++i) {
    for (int l = 0; l < nu; ++l)
      S(i, l) = simpson(n, [&](int j) { return (B(j, i) - bbar[i]) * (B(j, l) - bbar[l]); }) * kDtheta / 3.0;
    const double c1 = simpson(n, [&](int j) { return A(j, i); }) * kDtheta / 3.0;
    const double c2 = A(0, i) - A(n - 1, i);
    // Borders of the system: c1 is the change of the level integral and c2 that of crest minus
    // trough per unit of X(i). The corner block of the multipliers stays zero from the fill.
    S(i, N + 2) = c1, S(N + 2, i) = c1;
    S(i, N + 3) = c2, S(N + 3, i) = c2;
    R(i) = simpson(n, [&](int j) { return (qbar - Q(j)) * (B(j, i) - bbar[i]); }) * kDtheta / 3.0;
  }
  M = simpson(n, [&](int j) { return eta(j); }) * kDtheta / 3.0;
  R(N + 2) = -M;
  R(N + 3) = H - (eta(0) - eta(n - 1));
  if (last == 1) return;

  // Gaussian elimination with partial pivoting; the right-hand side becomes the solution
  for (int kc = 0; kc < ns; ++kc) {
    int r = kc;
    double big = std::fabs(S(kc, kc));
    for (int i = kc + 1; i < ns; ++i)
      if (std::fabs(S(i, kc)) > big) big = std::fabs(S(i, kc)), r = i;
    // Negated so that a NaN pivot also ends the elimination before X is touched.
    if (!(big > 0.0)) {
      // the correction of this pass is dropped; the passes go on
      detail::text_line(unit, " CFF   : *** WARNING: CFF MATRIX IS SINGULAR -- CHECK STREAM FUNCTION RESULTS ***");
      return;
    }
    const double piv = S(r, kc);
    for (int l = kc; l < ns; ++l) {
      std::swap(S(kc, l), S(r, l));
      S(kc, l) /= piv;
    }
    std::swap(R(kc), R(r));
    R(kc) /= piv;
    if (kc < ns - 1)
      for (int i = kc + 1; i < ns; ++i) {
        const double fac = S(i, kc);
        for (int l = kc + 1; l < ns; ++l) S(i, l) -= fac * S(kc, l);
        R(i) -= fac * R(kc);
      }
  }
  for (int i = ns - 2; i >= 0; --i)
    for (int l = i + 1; l < ns; ++l) R(i) -= S(i, l) * R(l);
  // The multipliers in R(N+2) and R(N+3) are not needed further. A damp of 0.3 applies 30 percent
  // of the computed step.
  for (int i = 0; i <= N + 1; ++i) X(i) += s.damp * R(i);
  ++s.corrections;
}

}  // namespace kelvo::waves
