/*
 * Solves for the wavenumber of fifth-order Stokes waves in two independent ways. stokes5_newton
 * starts from deep-water estimates, lets the general least-squares solver SNS01A drive
 * stokes5_residuals to zero, and then rejects solutions whose profile does not fall steadily from
 * crest to trough. wavenumber_newton is a scalar Newton iteration on function pointers. Its
 * residual and slope take their parameters from the shared wn, so set_wavenumber_parameters has to
 * be called before they are evaluated. Both solvers keep state at file scope, so concurrent solves
 * would disturb each other.
 */
#include "waves/stokes5_solvers.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/fio.hpp"
#include "platform/rounded_pi.hpp"
#include "waves/iwave_messages.hpp"
#include "waves/stokes5_terms.hpp"
#include "waves/wave_inputs.hpp"

namespace kelvo::waves {

namespace {

// Parameters for the scalar solve, whose unknown is eps = k a. Since k is recovered as eps / a, a
// must not be zero.
struct WavenumberModule {
  float tol = 1.0e-6f;
  float g = 9.81f, omega = 0, a = 0, c_e = 0;
};
WavenumberModule wn;

// Set on every way out of SNS01A, failures included, and overwritten by the next solve.
int last_calls = 0;

void blank_lines(int n) {
  for (int i = 0; i < n; ++i) detail::text_line(6, "");
}

// The n + 4 printed for code -3 is the starting value of the counter c in SNS01A; -4 takes the
// default branch.
void sns01a_message(int code, int m, int n) {
  blank_lines(3);
  switch (code) {
    case -1:
      detail::text_line(6, "     ERROR RETURN FROM SNS01A BECAUSE A NEARBY STATIONARY POINT OF F(X) IS PREDICTED");
      return;
    case -2:
      (void)(fio::Writer(6, "(5X,A,I5,A)") << "ERROR RETURN FROM SNS01A BECAUSE THERE HAVE BEEN" << m << " CALLS OF CALFUN").finish();
      return;
    case -3:
      (void)(fio::Writer(6, "(5X,A,I5,A)") << "ERROR RETURN FROM SNS01A BECAUSE" << n + 4 << " CALLS OF CALFUN FAILED TO IMPROVE THE RESIDUALS")
          .finish();
      return;
    default:
      detail::text_line(6, "     ERROR RETURN FROM SNS01A BECAUSE F(X) FAILED TO DECREASE USING A NEW JACOBIAN");
  }
}

void sns01a_report(bool final, int m, int n, std::span<const float> x, std::span<const float> f, float s) {
  if (final) {
    (void)(fio::Writer(6, "(1X,A,I5,A)") << "THE FINAL SOLUTION CALCULATED BY SNS01A REQUIRED" << m
                                         << " CALLS OF CALFUN, AND IS")
        .finish();
  } else {
    (void)(fio::Writer(6, "(1X,A,I5,A)") << "AT THE" << m << " TH CALL OF CALFUN WE HAVE").finish();
  }
  (void)(fio::Writer(6, "(4X,A,8X,A,13X,A)") << "I" << "X(I)" << "F(I)").finish();
  for (int i = 0; i < n; ++i) (void)(fio::Writer(6, "(I5,2E17.8)") << i + 1 << x[i] << f[i]).finish();
  (void)(fio::Writer(6, "(1X,A,E17.8)") << "THE SUM OF SQUARES IS" << s).finish();
}

// Inverts the n x n matrix a (column-major) into inv by Gauss-Jordan elimination with partial
// pivoting; false when a pivot vanishes.
bool invert(int n, const std::vector<float>& a, std::span<float> inv, int ld) {
  // Works on a copy because SNS01A goes on using its Jacobian beside the inverse. inv is written
  // only on success.
  std::vector<float> m(a);
  std::vector<float> r(static_cast<std::size_t>(n * n), 0.0f);
  for (int i = 0; i < n; ++i) r[i + i * n] = 1.0f;
  for (int c = 0; c < n; ++c) {
    int p = c;
    for (int i = c + 1; i < n; ++i)
      if (std::fabs(m[i + c * n]) > std::fabs(m[p + c * n])) p = i;
    if (m[p + c * n] == 0.0f) return false;
    for (int j = 0; j < n; ++j) {
      // Swapping the same rows in r keeps it in step with m, so r ends as the inverse itself and
      // needs no reordering.
      std::swap(m[c + j * n], m[p + j * n]);
      std::swap(r[c + j * n], r[p + j * n]);
    }
    const float piv = m[c + c * n];
    for (int j = 0; j < n; ++j) m[c + j * n] /= piv, r[c + j * n] /= piv;
    // Clears the column above the pivot as well as below it, so no back substitution follows.
    for (int i = 0; i < n; ++i) {
      if (i == c) continue;
      const float e = m[i + c * n];
      if (e == 0.0f) continue;
      for (int j = 0; j < n; ++j) m[i + j * n] -= e * m[c + j * n], r[i + j * n] -= e * r[c + j * n];
    }
  }
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) inv[i + j * ld] = r[i + j * n];
  return true;
}

// The length comes from a; b must be at least as long.
float dot(std::span<const float> a, std::span<const float> b) {
  float s = 0;
  for (std::size_t i = 0; i < a.size(); ++i) s += a[i] * b[i];
  return s;
}

}  // namespace

int sns01a_calls() { return last_calls; }

// Minimises the sum of squares of n residuals in n unknowns by Powell's hybrid method: Newton
// steps, bent towards steepest descent when they exceed a step bound. x holds the start on entry
// and must have exactly n elements, since it is copied whole into vectors of that size. iprint
// works both ways: a positive value asks for printing, and a failure replaces it with a negative
// code, while success leaves it unchanged.
void SNS01A(int n, std::span<float> x, std::span<float> f, int ldaj, std::span<float> aj, float dstep, float dmax,
            float acc, int maxfun, int& iprint, std::span<float> w, Sns01aResiduals calfun, float p1, float p2,
            float p3, float p4) {
  const std::size_t nn = static_cast<std::size_t>(n);
  // The best point and its residuals live in w behind the first n * n elements. For n = 2 they
  // take elements 4 to 7, so w needs at least n * n + 2 n = 8.
  std::span<float> xbest = w.subspan(nn * nn, nn), fbest = w.subspan(nn * nn + nn, nn);
  std::vector<float> jac(nn * nn), step(nn), xt(nn), ft(nn), grad(nn), jg(nn), dn(nn);
  // Step lengths are compared as squares throughout: d, dnl and sdl are squared lengths too, and s
  // is compared with acc squared.
  const float dmin = dstep * dstep, dmx = dmax * dmax, acc2 = acc * acc;
  int c = n + 4, m = 0;
  float d = 0, smin = 0, s = 0, tgrow = 1, mu = 0;
  bool from_differences = false;
  auto ij = [&](std::size_t i, std::size_t j) -> float& { return aj[i + j * static_cast<std::size_t>(ldaj)]; };
  if (iprint > 0) detail::text_line(6, "1");
  // one call of the residuals at xt into ft; true when the solve has converged there
  auto evaluate = [&]() {
    // s and ft describe the last point tried, difference probes included; smin, xbest and fbest
    // keep the best accepted one. On convergence x and f are already filled here, so callers need
    // only return.
    ++m;
    calfun(p1, p2, p3, p4, n, xt, ft);
    s = dot(ft, ft);
    if (s <= acc2) {
      std::copy(xt.begin(), xt.end(), x.begin());
      std::copy(ft.begin(), ft.end(), f.begin());
      if (iprint > 0) sns01a_report(true, m, n, x, f, s);
      return true;
    }
    return false;
  };
  auto error_return = [&](int code) {
    last_calls = m;
    // The last point can be better than the stored best, for instance when the calls run out right
    // after an improving step that has not been copied to xbest yet.
    if (s >= smin) {
      std::copy(xbest.begin(), xbest.end(), x.begin());
      std::copy(fbest.begin(), fbest.end(), f.begin());
    } else {
      std::copy(xt.begin(), xt.end(), x.begin());
      std::copy(ft.begin(), ft.end(), f.begin());
    }
    sns01a_message(code, m, n);
    iprint = code;
  };
  // the Jacobian by forward differences about the best point, and its inverse; 1 converged,
  // -1 out of calls, -2 singular, 0 otherwise
  auto differences = [&]() {
    // Costs one residual call per column. A probe may itself meet the accuracy, which ends the
    // solve, and reaching maxfun abandons the unfinished Jacobian.
    for (std::size_t j = 0; j < nn; ++j) {
      std::copy(xbest.begin(), xbest.end(), xt.begin());
      xt[j] += dstep;
      if (evaluate()) return 1;
      if (m >= maxfun) return -1;
      for (std::size_t i = 0; i < nn; ++i) jac[i + j * nn] = (ft[i] - fbest[i]) / dstep;
    }
    from_differences = true;
    return invert(n, jac, aj, ldaj) ? 0 : -2;
  };

  std::copy(x.begin(), x.end(), xt.begin());
  if (evaluate()) {
    last_calls = m;
    return;
  }
  // The best point must be set before the first call of differences, which starts from xbest and
  // fbest.
  smin = s;
  std::copy(xt.begin(), xt.end(), xbest.begin());
  std::copy(ft.begin(), ft.end(), fbest.begin());
  for (;;) {
    if (const int r = differences(); r != 0) {
      last_calls = m;
      if (r == 1) return;
      // The codes are translated: out of calls (-1) is reported as -2, and a singular Jacobian
      // (-2) as the stationary point -1.
      error_return(r == -1 ? -2 : -1);
      return;
    }
    // True until the first correction of this Jacobian. It decides whether a stationary point is
    // final or only a reason to difference again.
    bool fresh = true;
    for (;;) {
      // Newton step and steepest descent from the best point
      for (std::size_t i = 0; i < nn; ++i) {
        float v = 0, gi = 0;
        for (std::size_t j = 0; j < nn; ++j) v -= ij(i, j) * fbest[j], gi += jac[j + i * nn] * fbest[j];
        dn[i] = v, grad[i] = gi;
      }
      for (std::size_t i = 0; i < nn; ++i) {
        float v = 0;
        for (std::size_t j = 0; j < nn; ++j) v += jac[i + j * nn] * grad[j];
        jg[i] = v;
      }
      const float dnl = dot(dn, dn), g2 = dot(grad, grad), jg2 = dot(jg, jg);
      // Also protects the divisions by g2 and jg2 below.
      if (g2 == 0.0f || jg2 == 0.0f) {  // a stationary point of the sum of squares
        if (!fresh) break;
        error_return(-1);
        return;
      }
      // Only the first step finds d at zero; the bound then starts at the Newton length, held
      // between dmin and dmx.
      if (d == 0.0f) d = std::min(dmx, std::max(dnl, dmin));
      int q = 1;
      if (dnl <= d) {
        step = dn;
        d = std::max(dnl, dmin);
        tgrow = 1;
        // A Newton step shorter than dstep sets q to 4, which skips the adjustment of the bound
        // after the step.
        if (dnl < dmin) q = 4;
      } else {
        // alpha minimises the linear model along steepest descent. With g2 = 4 and jg2 = 2 it is 2
        // and sdl is 16; for d = 1 the step is cut by sc = 0.5 to a squared length of 1.
        const float alpha = g2 / jg2;
        const float sdl = alpha * alpha * g2;
        if (sdl >= d) {
          const float sc = std::sqrt(d / g2);
          for (std::size_t i = 0; i < nn; ++i) step[i] = -sc * grad[i];
        } else {  // dog-leg: from the descent point towards the Newton point up to the bound
          std::vector<float> sd(nn), dd(nn);
          for (std::size_t i = 0; i < nn; ++i) sd[i] = -alpha * grad[i], dd[i] = dn[i] - sd[i];
          // tau solves |sd + tau dd|^2 = d. As sdl < d < dnl, cc is negative and the root lies
          // between 0 and 1. For sd = (1, 0), dn = (3, 0) and d = 4, a2 = 4, b = 2 and cc = -3
          // give tau = 0.5 and the step (2, 0).
          const float a2 = dot(dd, dd), b = dot(sd, dd), cc = sdl - d;
          const float tau = (-b + std::sqrt(std::max(b * b - a2 * cc, 0.0f))) / a2;
          for (std::size_t i = 0; i < nn; ++i) step[i] = sd[i] + tau * dd[i];
        }
      }
      // predicted sum of squares after the step
      float pred = 0;
      // Uses the linear model f + J step, and so has to run before jac is corrected below.
      for (std::size_t i = 0; i < nn; ++i) {
        float v = fbest[i];
        for (std::size_t j = 0; j < nn; ++j) v += jac[i + j * nn] * step[j];
        pred += v * v;
      }
      for (std::size_t i = 0; i < nn; ++i) xt[i] = xbest[i] + step[i];
      const std::vector<float> fold(fbest.begin(), fbest.end());
      if (evaluate()) {
        last_calls = m;
        return;
      }
      // progress
      if (s < smin) {
        c = n + 4;
      } else if (d <= dmin) {
        // Failures count only at the smallest bound. For n = 2 the sixth in a row brings c from 6
        // to 0 and gives -3. After a restart with new differences c is 0, so the first such
        // failure makes it -1 and gives -4.
        --c;
        if (c == 0) {
          error_return(-3);
          return;
        }
        if (c < 0) {
          error_return(-4);
          return;
        }
      }
      if (m >= maxfun) {
        error_return(-2);
        return;
      }
      if (iprint > 0) sns01a_report(false, m, n, xt, ft, s);
      // the bound
      if (q == 1) {
        // Asks for a drop of about a tenth of smin, with a tenth of the earlier margin carried
        // over. With smin = 1 and mu = 0, s = 0.95 gives -0.05 and quarters d, which halves the
        // step length; s = 0.5 gives 0.4 and lets the bound grow.
        mu = 0.9f * smin + 0.1f * mu - s;
        if (mu < 0.0f) {
          d = std::max(dmin, 0.25f * d);
          tgrow = 1;
        } else if (s < smin) {
          // Growth waits for a second success. With ratio 1, mup is 2: from tgrow = 1 the factor
          // is 1 and tgrow becomes 2, and the next such step doubles d and brings tgrow back to 1.
          const float ratio = (smin - pred) > 0.0f ? (smin - s) / (smin - pred) : 1.0f;
          const float mup = 1.0f + ratio;
          const float factor = std::min({4.0f, tgrow, mup});
          tgrow = mup / factor;
          d = std::min(dmx, factor * d);
        }
      }
      // Broyden's corrections of the Jacobian and its inverse from the step just taken
      std::vector<float> df(nn), jdx(nn), hdf(nn);
      // The corrections also follow a step that failed, since its residuals still tell how f
      // changes along the step.
      for (std::size_t i = 0; i < nn; ++i) df[i] = ft[i] - fold[i];
      const float dx2 = dot(step, step);
      for (std::size_t i = 0; i < nn; ++i) {
        float v = 0, h = 0;
        for (std::size_t j = 0; j < nn; ++j) v += jac[i + j * nn] * step[j], h += ij(i, j) * df[j];
        jdx[i] = v, hdf[i] = h;
      }
      // After this rank-one change jac times step equals df. jdx had to be formed first because
      // jac is overwritten in place.
      for (std::size_t i = 0; i < nn; ++i)
        for (std::size_t j = 0; j < nn; ++j) jac[i + j * nn] += (df[i] - jdx[i]) * step[j] / dx2;
      std::vector<float> sh(nn);  // step^T H
      for (std::size_t j = 0; j < nn; ++j) {
        float v = 0;
        for (std::size_t i = 0; i < nn; ++i) v += step[i] * ij(i, j);
        sh[j] = v;
      }
      const float p = dot(step, hdf);
      // Keeps the divisor away from zero when p is small against dx2: p = 0 gives 0.2 dx2 and p =
      // -0.1 dx2 gives 0.12 dx2. With phi = 0.8 the inverse follows jac only approximately.
      const float phi = std::fabs(p) < 0.1f * dx2 ? 0.8f : 1.0f;
      const float scale = phi / (phi * p + (1.0f - phi) * dx2);
      for (std::size_t i = 0; i < nn; ++i)
        for (std::size_t j = 0; j < nn; ++j) ij(i, j) += (step[i] - hdf[i]) * sh[j] * scale;
      from_differences = false;
      fresh = false;
      // The best point is replaced last because the tests and the bound above compare s with the
      // previous smin.
      if (s < smin) {
        smin = s;
        std::copy(xt.begin(), xt.end(), xbest.begin());
        std::copy(ft.begin(), ft.end(), fbest.begin());
      }
    }
    // a stationary point predicted with an updated Jacobian: a new one by differences, and one
    // further failure there ends the solve
    c = 0;
  }
}

// The unknowns are kd and lam. f[0] matches the wave height, as half height over depth, and f[1]
// the dispersion relation for period t; both are dimensionless. kd is a divisor and must not be
// zero.
void stokes5_residuals(float h, float d, float g, float t, int, std::span<const float> x, std::span<float> f) {
  const float kd = x[0], lam = x[1];
  const Stokes5DepthTerms dt = stokes5_depth_terms(kd);
  const float l2 = lam * lam;
  f[0] = (lam + dt.b33 * l2 * lam + (dt.b35 + dt.b55) * l2 * l2 * lam) / kd - 0.5f * h / d;
  f[1] = kd * dt.sigma * (1.0f + dt.c1 * l2 + dt.c2 * l2 * l2) - 39.47842f * d / (g * t * t);
}

// status is written only on failure, so the caller has to set it beforehand. kd stays untouched
// when the solver fails (-4), but has already been replaced when one of the later checks rejects
// the wave.
void stokes5_newton(float a, float d, float g, float t, float& kd, int& status) {
  const float h = 2.0f * a;
  // Deep-water estimates: for d = 50, g = 9.81, t = 10 and h = 8, kd starts at 2.012 and lam at
  // 0.161.
  float x[2] = {39.47842f * d / (g * t * t), 19.73921f * h / (g * t * t)};
  float f[2] = {}, aj[4] = {}, w[16] = {};
  int iprint = 0;
  SNS01A(2, x, f, 2, aj, 1.0e-5f, 1000.0f, 1.0e-5f, 2000, iprint, w, stokes5_residuals, h, d, g, t);
  if (iprint < 0) {
    status = -4;
    return;
  }
  kd = x[0];
  const float lam = x[1];
  const float k = kd / d;
  if (std::fabs(kd) < 1.0e-6f) {
    status = -1;
    return;
  }
  // Refuses wavelengths over ten depths, that is kd below about 0.628: kd = 0.5 gives 12.6 and
  // status -5, kd = 2 gives 3.14 and passes.
  if (rounded_pi::kTwoPi / k / d > 10.0f) {
    status = -5;
    return;
  }
  const Stokes5DepthTerms dt = stokes5_depth_terms(kd);
  const float s = dt.s, sg = dt.sigma;
  const float sg3 = sg * sg * sg, sg9 = sg3 * sg3 * sg3;
  const float b22 = (2.0f + s) / (4.0f * sg3);
  const float b24 = (272.0f - 504.0f * s - 192.0f * s * s + 322.0f * s * s * s + 21.0f * s * s * s * s) / (384.0f * sg9);
  const float b44 = (768.0f - 448.0f * s - 48.0f * s * s + 48.0f * s * s * s + 106.0f * s * s * s * s -
                     21.0f * s * s * s * s * s) /
                    (384.0f * sg9 * (6.0f - s));
  const float l2 = lam * lam;
  // Odd harmonics carry odd powers of lam and even ones even powers, cut off after the fifth.
  const float an[5] = {lam, b22 * l2 + b24 * l2 * l2, dt.b33 * l2 * lam + dt.b35 * l2 * l2 * lam, b44 * l2 * l2,
                       dt.b55 * l2 * l2 * lam};
  // S(theta) = sum n A_n sin(n theta) = -k d(eta)/d(theta), positive where the profile falls
  auto fall = [&](float th) {
    float v = 0;
    for (int i = 0; i < 5; ++i) v += static_cast<float>(i + 1) * an[i] * std::sin(static_cast<float>(i + 1) * th);
    return v;
  };
  // the slope limit is half the gentler of the slopes next to crest and trough: the smaller
  // of the two falls, before the sign of the slope is taken
  const float mlim = 0.5f * std::min(fall(rounded_pi::kPi / 200.0f), fall(199.0f * rounded_pi::kPi / 200.0f)) / (-k);
  // For positive k, mlim is negative when the profile falls next to both crest and trough;
  // otherwise the shape is refused at once.
  if (mlim >= 0.0f) {
    status = -2;
    return;
  }
  // Steps of pi / 200 stay strictly between crest and trough, where the slope vanishes and would
  // fail the test. With end falls of 0.02 and 0.01 the limit is 0.005, so an inner fall of 0.004
  // gives -3.
  float th = 0;
  for (int i = 0; i < 199; ++i) {
    th += 0.015707964f;
    if (fall(th) / (-k) >= mlim) {
      status = -3;
      return;
    }
  }
}

void set_wavenumber_tolerance(float tol) { wn.tol = tol; }

// omega_n is the angular frequency divided by sqrt(g), as the residual compares it with sqrt(k)
// times the series. The current term c_e is reset to zero, while the tolerance stays as set.
void set_wavenumber_parameters(float g, float omega_n, float a) {
  wn.g = g, wn.omega = omega_n, wn.a = a, wn.c_e = 0.0f;
}

namespace {
// C0, C2, C4 at kd = d eps / a, or the deep-water values (1, 1/2, 1/8)
Stokes5Dispersion dispersion_at(float eps) {
  // SEA_DEPTH and wn.a need the same length unit, because d eps / a is k d: depth 0.5, a 0.01 and
  // eps 0.04 give 2.
  const float d = sea_module.SEA_DEPTH;
  return stokes5_dispersion(d > 0.0f ? d * eps / wn.a : 100.0f);
}
}  // namespace

float wavenumber_residual(float eps) {
  const float k = eps / wn.a;
  const Stokes5Dispersion c = dispersion_at(eps);
  const float e2 = eps * eps;
  return std::sqrt(k) * (c.c0 + c.c2 * e2 + c.c4 * e2 * e2 + wn.c_e * std::sqrt(k / wn.g)) - wn.omega;
}

// Differentiates the powers 1/2, 5/2 and 9/2 of eps while holding c0, c2 and c4 fixed. At finite
// depth these vary with eps, so the slope is approximate there; convergence is judged by the
// residual alone. eps must be positive.
float wavenumber_residual_slope(float eps) {
  const float k = eps / wn.a;
  const Stokes5Dispersion c = dispersion_at(eps);
  const float e2 = eps * eps;
  return (1.0f / std::sqrt(wn.a * eps)) *
         (0.5f * c.c0 + 2.5f * c.c2 * e2 + 4.5f * c.c4 * e2 * e2 + wn.c_e * std::sqrt(k / wn.g));
}

float wavenumber_newton(float x0, float (*f)(float), float (*fp)(float)) {
  // a residual that is not a number (the series overflowing in very shallow water) is no
  // convergence
  auto met = [](float r) { return std::fabs(r) <= wn.tol; };
  // Makes at most 51 corrections and stops early on a zero slope. The final test decides alone: an
  // unmet tolerance or a negative root returns -1, so callers must check the sign before using the
  // result.
  float x = x0, r = f(x);
  for (int i = 0; i < 51 && !met(r); ++i) {
    const float s = fp(x);
    if (s == 0.0f) break;
    x = x - r / s;
    r = f(x);
  }
  return (!met(f(x)) || x < 0.0f) ? -1.0f : x;
}

}  // namespace kelvo::waves
