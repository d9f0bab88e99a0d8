// The stream-function solver and the surface fit: the starting damping, the pass count, the
// divergence and not-a-number restarts with their ends, the refused depths and orders, the
// floating-point state around a call, the linear limit, and a steep wave against an
// independent Fourier-approximation solution computed here.
#include <gtest/gtest.h>

#include <fenv.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "input/tests/run_helpers.hpp"
#include "platform/fpe.hpp"
#include "waves/stream_solver.hpp"
#include "waves/tests/wave_run.hpp"

namespace w = kelvo::waves;
using kelvo::input::testing::run_case;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kG = 9.81;

struct Solved {
  int status = 99;
  std::string listing;
  // the floating-point state as the solver was called and as it returned
  int modes_before = 0, flags_before = 0, modes_after = 0, flags_after = 0;
};

// With `mark_flags` the call starts with the underflow flag alone raised, so that the test can
// see that the solver hands the caller's flags back.
Solved solve(float T, float H, float d, int N, bool mark_flags = false) {
  w::iwave_stream = {};
  w::IwaveStream& s = w::iwave_stream;
  s.solver_gravity = 9.81f, s.solver_period = T, s.solver_height = H, s.solver_depth = d, s.solver_order = N;
  Solved r;
  r.listing = run_case("stream", [&] {
                if (mark_flags) {
                  feclearexcept(FE_ALL_EXCEPT);
                  feraiseexcept(FE_UNDERFLOW);
                }
                r.modes_before = fegetexcept(), r.flags_before = fetestexcept(FE_ALL_EXCEPT);
                w::get_stream_coef(6, r.status);
                r.modes_after = fegetexcept(), r.flags_after = fetestexcept(FE_ALL_EXCEPT);
              }).listing;
  return r;
}

// The surface elevation of the solution at phase theta: psi(theta, eta) = X(N+1).
double surface_at(double theta) {
  const w::IwaveStream& s = w::iwave_stream;
  const int N = s.solver_order;
  const double L = s.solver_x(0), k = 2 * kPi / L, c = L / s.solver_period, d = s.solver_depth;
  double eta = 0.0;
  for (int it = 0; it < 100; ++it) {
    double f = c * eta - s.solver_x(N + 1), fp = c;
    for (int m = 1; m <= N; ++m) {
      f += s.solver_x(m) * std::sinh(m * k * (d + eta)) * std::cos(m * theta);
      fp += m * k * s.solver_x(m) * std::cosh(m * k * (d + eta)) * std::cos(m * theta);
    }
    const double step = f / fp;
    eta -= step;
    if (std::fabs(step) < 1e-13) break;
  }
  return eta;
}

// eta + (u^2 + w^2) / 2g on the surface at phase theta, in the frame of the wave.
double bernoulli_at(double theta) {
  const w::IwaveStream& s = w::iwave_stream;
  const int N = s.solver_order;
  const double L = s.solver_x(0), k = 2 * kPi / L, c = L / s.solver_period, d = s.solver_depth;
  const double eta = surface_at(theta);
  double u = -c, v = 0.0;
  for (int m = 1; m <= N; ++m) {
    u -= m * k * s.solver_x(m) * std::cosh(m * k * (d + eta)) * std::cos(m * theta);
    v -= m * k * s.solver_x(m) * std::sinh(m * k * (d + eta)) * std::sin(m * theta);
  }
  return eta + (u * u + v * v) / (2 * kG);
}

// Linear wave number of period T in depth d, by bisection on omega^2 = g k tanh(k d).
double linear_k(double T, double d) {
  const double om = 2 * kPi / T;
  double lo = 1e-8, hi = 100.0;
  for (int i = 0; i < 200; ++i) {
    const double mid = 0.5 * (lo + hi);
    (kG * mid * std::tanh(mid * d) < om * om ? lo : hi) = mid;
  }
  return 0.5 * (lo + hi);
}

// A steady wave by the Fourier approximation: with c = 2 pi / (k T) (no mean current),
//   psi = -c (z + d) + sum_m B_m sinh(m k (z + d)) / cosh(m k d) cos(m theta),
// the unknowns k, Q, R, eta_0..eta_M at theta_j = j pi / M, B_1..B_M solve
//   psi(theta_j, eta_j) = -Q, (u^2 + w^2) / 2 + g eta_j = R, mean level 0, eta_0 - eta_M = H
// by Newton's method with a difference Jacobian, the height raised in steps.
struct Fourier {
  int M = 24;
  double T = 0, d = 0, H = 0;
  std::vector<double> z;  // k, Q, R, eta(0..M), B(1..M)
  double k() const { return z[0]; }
  double eta(int j) const { return z[3 + j]; }

  std::vector<double> residual(const std::vector<double>& v, double h) const {
    const double k = v[0], Q = v[1], R = v[2], c = 2 * kPi / (k * T);
    std::vector<double> f;
    double mean = 0.0;
    for (int j = 0; j <= M; ++j) {
      const double th = j * kPi / M, e = v[3 + j];
      double psi = -c * (e + d), u = -c, ww = 0.0;
      for (int m = 1; m <= M; ++m) {
        const double b = v[3 + M + m] / std::cosh(m * k * d);
        psi += b * std::sinh(m * k * (e + d)) * std::cos(m * th);
        u += m * k * b * std::cosh(m * k * (e + d)) * std::cos(m * th);
        ww += m * k * b * std::sinh(m * k * (e + d)) * std::sin(m * th);
      }
      f.push_back(psi + Q);
      f.push_back(0.5 * (u * u + ww * ww) + kG * e - R);
      mean += (j == 0 || j == M ? 0.5 : 1.0) * e;
    }
    f.push_back(mean / M);
    f.push_back(v[3] - v[3 + M] - h);
    return f;
  }

  void solve() {
    const int n = 2 * M + 4;
    const double k0 = linear_k(T, d), c0 = 2 * kPi / (k0 * T);
    z.assign(n, 0.0);
    z[0] = k0, z[1] = c0 * d, z[2] = 0.5 * c0 * c0;
    for (int j = 0; j <= M; ++j) z[3 + j] = 0.25 * H * std::cos(j * kPi / M);
    z[3 + M + 1] = c0 * 0.25 * H / std::tanh(k0 * d);
    for (double h : {0.25 * H, 0.5 * H, 0.75 * H, H})
      for (int it = 0; it < 30; ++it) {
        const std::vector<double> f = residual(z, h);
        std::vector<double> J(static_cast<std::size_t>(n) * n);
        for (int i = 0; i < n; ++i) {
          std::vector<double> zp = z, zm = z;
          const double dz = 1e-7 * std::max(1.0, std::fabs(z[i]));
          zp[i] += dz, zm[i] -= dz;
          const std::vector<double> fp = residual(zp, h), fm = residual(zm, h);
          for (int r = 0; r < n; ++r) J[r + static_cast<std::size_t>(i) * n] = (fp[r] - fm[r]) / (2 * dz);
        }
        std::vector<double> step = f;
        gauss(J, step, n);
        double size = 0.0;
        for (int i = 0; i < n; ++i) z[i] -= step[i], size = std::max(size, std::fabs(step[i]));
        if (size < 1e-12) break;
      }
  }

  static void gauss(std::vector<double>& a, std::vector<double>& b, int n) {
    for (int c = 0; c < n; ++c) {
      int p = c;
      for (int r = c + 1; r < n; ++r)
        if (std::fabs(a[r + c * n]) > std::fabs(a[p + c * n])) p = r;
      for (int j = 0; j < n; ++j) std::swap(a[c + j * n], a[p + j * n]);
      std::swap(b[c], b[p]);
      for (int r = c + 1; r < n; ++r) {
        const double f = a[r + c * n] / a[c + c * n];
        for (int j = c; j < n; ++j) a[r + j * n] -= f * a[c + j * n];
        b[r] -= f * b[c];
      }
    }
    for (int r = n - 1; r >= 0; --r) {
      for (int j = r + 1; j < n; ++j) b[r] -= a[r + j * n] * b[j];
      b[r] /= a[r + r * n];
    }
  }
};

TEST(StreamSolver, StartingDampingAndAFullAttempt) {
  struct Case {
    float T, H, d;
    int N;
    double damp;
  };
  const Case cases[] = {
      {10.0f, 0.3f, 30.0f, 17, 0.5},   // moderate depth, low ratio
      {10.0f, 0.3f, 30.0f, 18, 0.3},   // the order alone
      {10.0f, 0.02f, 2.0f, 17, 0.3},   // shallow: d / gT^2 below the limit
      {10.0f, 1.0f, 30.0f, 17, 0.3},   // the ratio to the breaking index
      {10.0f, 0.3f, 30.0f, 23, 0.3},   // the largest order: a system of 27 unknowns
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "N " << c.N << " H " << c.H << " d " << c.d);
    const Solved r = solve(c.T, c.H, c.d, c.N);
    ASSERT_EQ(r.status, 0) << r.listing;
    const w::StreamSolver& s = w::stream_solver;
    EXPECT_EQ(s.start_damp, c.damp);
    EXPECT_EQ(s.attempts, 1);
    EXPECT_EQ(s.fscalc_calls, 41);
    EXPECT_EQ(s.cff_calls, 41);
    EXPECT_EQ(s.corrections, 40);
    EXPECT_EQ(r.listing, "");
    EXPECT_NEAR(surface_at(0.0) - surface_at(kPi), c.H, 1e-4 * c.H);
    for (int i = c.N + 2; i <= 24; ++i) EXPECT_EQ(w::iwave_stream.solver_x(i), 0.0) << i;
  }
}

TEST(StreamSolver, RestartsAndTheirEnds) {
  // three divergences from 0.3 end the solution; a wave beyond the breaking index restarts
  // in steps of 0.005 and is warned about at the very end
  {
    const Solved r = solve(6.0f, 6.24f, 10.0f, 18);
    EXPECT_EQ(r.status, -1);
    const w::StreamSolver& s = w::stream_solver;
    EXPECT_LE(s.excess, 0.0);
    EXPECT_EQ(s.attempts, 3);
    EXPECT_LT(s.damp, 0.0);
    EXPECT_GT(s.damp, -1e-7);
    EXPECT_NE(r.listing.find("\n *** ERROR RETURN FROM STREAM\n     ERROR FLAG =    -2\n"
                             "     CONVERGENCE IMPOSSIBLE -- CHECK INPUT ***\n\n"
                             " *** ERROR RETURN FROM get_stream_coef\n     ERROR FLAG =    -1\n"),
              std::string::npos)
        << r.listing;
    EXPECT_EQ(r.listing.find("REQUIRED BY STREAM FUNCTION"), std::string::npos);
  }
  {
    const Solved r = solve(6.0f, 7.02f, 10.0f, 18);
    EXPECT_EQ(r.status, 0);
    const w::StreamSolver& s = w::stream_solver;
    EXPECT_GT(s.excess, 0.0);
    ASSERT_GT(s.attempts, 1);
    EXPECT_NEAR(s.damp, 0.3 - (s.attempts - 1) * 0.004999999888241291, 1e-12);
    const auto l = wave_run::lines(r.listing);
    ASSERT_GE(l.size(), 3u);
    EXPECT_EQ(l[l.size() - 2].rfind("*** WARNING ***: WAVE HEIGHT   7.020     EXCCEDS HEIGHT OF BREAKING WAVE "
                                    "REQUIRED BY STREAM FUNCTION ", 0), 0u) << r.listing;
    EXPECT_EQ(l.back(), "CHECK YOUR INPUT PARAMETERS ");
    EXPECT_EQ(r.listing.find("ERROR RETURN"), std::string::npos);
  }
}

TEST(StreamSolver, BreakingChecksOnlyWarn) {
  struct Case {
    float T, H, d;
    const char* text;  // the warning block, or empty for none
  };
  const float at_shallow_limit = 0.78f * 10.0f;
  const Case cases[] = {
      {4.0f, 3.6f, 100.0f,
       "\n*** WARNING ***: WAVE HEIGTH    3.600     EXCCEDS HEIGHT OF BREAKING WAVE    3.547    \n"
       "                 WHICH IS  0.142 TIMES WAVE LENGTH\nCHECK YOUR INPUT PARAMETERS \n"},
      {10.0f, 4.0f, 5.0f,
       "\n*** WARNING ***: WAVE HEIGTH    4.000     EXCCEDS HEIGHT OF BREAKING WAVE    3.900    \n"
       "                   WHICH IS  0.78  TIMES WATER DEPTH (SHALLOW WATER)\nCHECK YOUR INPUT PARAMETERS \n"},
      {10.0f, at_shallow_limit, 10.0f, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "H " << c.H << " d " << c.d);
    const Solved r = solve(c.T, c.H, c.d, 12);
    if (*c.text != '\0') {
      EXPECT_EQ(r.listing.rfind(c.text, 0), 0u) << r.listing;
    } else {
      EXPECT_EQ(r.listing.find("EXCCEDS HEIGHT OF BREAKING WAVE  "), std::string::npos) << r.listing;
    }
  }
}

TEST(StreamSolver, OverflowEverywhereEndsAtTheDampingFloorWithTheCallersFloatingPointState) {
  // a depth of some 150 wave lengths: every attempt overflows into not-a-numbers
  // (the state is taken right around the call: the test's own file handling may raise the
  // inexact flag)
  kelvo::set_my_ieee_modes(true, true, true);
  const Solved r = solve(2.0f, 1.0f, 1000.0f, 23, true);
  kelvo::set_my_ieee_modes(false, false, false);
  feclearexcept(FE_ALL_EXCEPT);
  EXPECT_EQ(r.flags_before, FE_UNDERFLOW);
  EXPECT_EQ(r.modes_before, FE_INVALID | FE_OVERFLOW | FE_DIVBYZERO);
  EXPECT_EQ(r.modes_after, r.modes_before);
  EXPECT_EQ(r.flags_after, r.flags_before);
  EXPECT_EQ(r.status, -1);
  EXPECT_EQ(w::stream_solver.attempts, 61);  // 0.3 down to 0 in steps of 0.005
  wave_run::expect_lines(r.listing, {{"*** ERROR RETURN FROM get_stream_coef"}, {"    ERROR FLAG =", "-1"}});
}

TEST(StreamSolver, RefusedDepthsAndOrders) {
  struct Case {
    float d;
    int N;
    const char* message;
  };
  const Case cases[] = {
      {0.0f, 10, "ERROR: The stream-function wave needs a positive water depth, SEA_DEPTH ="},
      {-1.0f, 10, "ERROR: The stream-function wave needs a positive water depth, SEA_DEPTH ="},
      {30.0f, 24, "ERROR: The order of the stream-function wave must lie in 1 ... 23: 24"},
      {30.0f, 0, "ERROR: The order of the stream-function wave must lie in 1 ... 23: 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const Solved r = solve(10.0f, 1.0f, c.d, c.N);
    EXPECT_EQ(r.status, -1);
    EXPECT_EQ(r.listing.rfind(c.message, 0), 0u) << r.listing;
    EXPECT_NE(r.listing.find(" *** ERROR RETURN FROM get_stream_coef\n     ERROR FLAG =    -1"), std::string::npos);
  }
}

TEST(StreamSolver, LinearLimitAndItsSurfaceSeries) {
  const float T = 8.0f, H = 0.01f, d = 20.0f;
  ASSERT_EQ(solve(T, H, d, 1).status, 0);
  w::IwaveStream& s = w::iwave_stream;
  const double L = 2 * kPi / linear_k(T, d);
  EXPECT_NEAR(s.solver_x(0), L, 1e-5 * L);
  EXPECT_EQ(s.solver_length, static_cast<float>(s.solver_x(0)));
  (void)run_case("fit", [] { w::get_surface_coef(6); });
  ASSERT_EQ(s.neta, 40);
  EXPECT_NEAR(s.eta_coef[1], 0.5 * H, 0.005 * H);
  for (int m = 0; m < 40; ++m) {
    if (m != 1) {
      EXPECT_LT(std::fabs(s.eta_coef[m]), 2e-3 * H) << m;
    }
    EXPECT_EQ(s.etacofs(m + 1), static_cast<float>(s.eta_coef[m]));
  }
}

TEST(StreamSolver, SteepWaveAgreesWithAFourierApproximation) {
  const float T = 10.0f, H = 5.0f, d = 30.0f;
  ASSERT_EQ(solve(T, H, d, 18).status, 0);
  Fourier ref;
  ref.T = T, ref.d = d, ref.H = H;
  ref.solve();
  const double L_ref = 2 * kPi / ref.k();
  ASSERT_NEAR(ref.eta(0) - ref.eta(ref.M), H, 1e-9);
  const w::IwaveStream& s = w::iwave_stream;
  EXPECT_NEAR(s.solver_x(0), L_ref, 0.003 * L_ref);
  EXPECT_NEAR(s.solver_x(0), L_ref, 1e-4 * L_ref) << "tighter than the requirement: the methods agree";
  const double crest = surface_at(0.0), trough = surface_at(kPi);
  EXPECT_NEAR(crest - trough, H, 0.005 * H);
  EXPECT_NEAR(crest, ref.eta(0), 0.005 * ref.eta(0));
  // the Bernoulli constant along the surface: uniform, and that of the reference
  double qmin = 1e30, qmax = -1e30;
  for (int i = 0; i <= 60; ++i) {
    const double q = bernoulli_at(kPi * i / 60);
    qmin = std::min(qmin, q), qmax = std::max(qmax, q);
  }
  EXPECT_LT(qmax - qmin, 1e-4 * H);
  EXPECT_NEAR(0.5 * (qmin + qmax), ref.z[2] / kG, 1e-4 * H);
  // the fitted series reproduces the surface it was fitted to, crest and trough included
  (void)run_case("fit", [] { w::get_surface_coef(6); });
  const double k = 2 * kPi / s.solver_x(0);
  for (double x : {0.0, 0.1, 0.25, 0.4, 0.5}) {
    double e = 0.0;
    for (int m = 0; m < 40; ++m) e += s.eta_coef[m] * std::cos(m * k * x * s.solver_x(0));
    EXPECT_NEAR(e, surface_at(k * x * s.solver_x(0)), 1e-4 * H) << "x / L = " << x;
  }
}

}  // namespace
