// The wave-number solvers of the fifth-order Stokes wave: the hybrid solver on systems with a
// root and without one, the status table of the two-equation solve with its profile test, the
// depth terms against their published values, and the scalar Newton iteration.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "input/tests/run_helpers.hpp"
#include "waves/stokes5_solvers.hpp"
#include "waves/stokes5_terms.hpp"
#include "waves/wave_inputs.hpp"

namespace w = kelvo::waves;
using kelvo::input::testing::run_case;

namespace {

void sum_and_product(float, float, float, float, int, std::span<const float> x, std::span<float> f) {
  f[0] = x[0] + x[1] - 3.0f;
  f[1] = x[0] * x[1] - 2.0f;
}

// decreases for ever towards x -> infinity, far too slowly to reach the accuracy
void slow_decay(float, float, float, float, int, std::span<const float> x, std::span<float> f) {
  f[0] = 1.0f / std::sqrt(std::sqrt(1.0f + x[0] * x[0]));
}

TEST(Sns01a, FindsTheRootOfATwoByTwoSystem) {
  float x[2] = {0.5f, 3.0f}, f[2], aj[4], wk[16];
  int iprint = 0;
  w::SNS01A(2, x, f, 2, aj, 1e-5f, 1000.0f, 1e-5f, 2000, iprint, wk, sum_and_product, 0, 0, 0, 0);
  EXPECT_EQ(iprint, 0);
  EXPECT_LE(f[0] * f[0] + f[1] * f[1], 1e-10f);
  EXPECT_NEAR(x[0] + x[1], 3.0f, 1e-5f);
  EXPECT_NEAR(x[0] * x[1], 2.0f, 1e-5f);
  EXPECT_LT(w::sns01a_calls(), 40);
}

TEST(Sns01a, StopsAtTheCallLimitWithTheBestPoint) {
  float x[1] = {1.0f}, f[1], aj[1], wk[7];
  int iprint = 0;
  auto r = run_case("sns01a_limit", [&] {
    w::SNS01A(1, x, f, 1, aj, 1e-5f, 1000.0f, 1e-5f, 40, iprint, wk, slow_decay, 0, 0, 0, 0);
  });
  EXPECT_EQ(iprint, -2);
  EXPECT_EQ(w::sns01a_calls(), 40);
  float fx[1];
  slow_decay(0, 0, 0, 0, 1, x, fx);
  EXPECT_EQ(f[0], fx[0]);
  EXPECT_GT(x[0], 100.0f);  // it went downhill all the way
  EXPECT_NE(r.listing.find("\n\n\n     ERROR RETURN FROM SNS01A BECAUSE THERE HAVE BEEN   40 CALLS OF CALFUN"),
            std::string::npos)
      << r.listing;
}

TEST(Stokes5Newton, StatusTable) {
  struct Case {
    const char* name;
    float a, d, t;
    int status;
    int calls;  // 0: not checked
  };
  const float g = 9.81f;
  const std::vector<Case> cases = {
      // deep-ish water (kd = 8) and a low wave: the start values meet the accuracy
      {"start_suffices", 0.005f, 50.0f, 5.015f, 0, 1},
      {"moderate", 0.5f, 10.0f, 6.0f, 0, 0},
      {"long_wave", 0.25f, 5.0f, 8.0f, -5, 0},
      // kd about 1.1: a sharp crest and a flat trough, still falling all the way
      {"shallow_low", 0.3f, 3.75f, 4.0f, 0, 0},
      {"shallow_steep", 1.17f, 3.75f, 4.0f, 0, 0},
      // higher than the depth: the fifth-order profile rises again in the trough
      {"second_crest_in_trough", 2.5f, 5.0f, 5.0f, -3, 0},
      {"no_solution", 0.75f, 5.0f, 8.0f, -4, 2000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    float kd = -1.0f;
    int status = 7;  // left alone on success
    auto r = run_case(std::string("newton_") + c.name, [&] { w::stokes5_newton(c.a, c.d, g, c.t, kd, status); });
    EXPECT_EQ(status, c.status == 0 ? 7 : c.status);
    if (c.calls) {
      EXPECT_EQ(w::sns01a_calls(), c.calls);
    }
    if (c.status == -4) {
      EXPECT_NE(r.listing.find("ERROR RETURN FROM SNS01A BECAUSE THERE HAVE BEEN 2000 CALLS OF CALFUN"),
                std::string::npos);
      continue;
    }
    EXPECT_GT(kd, 0.0f);
    if (c.status == -5) {
      EXPECT_GT(6.2831855f / (kd / c.d) / c.d, 10.0f);
    }
  }
}

TEST(Stokes5Newton, SolutionMeetsTheHeightAndDispersionEquations) {
  const float a = 0.5f, d = 10.0f, g = 9.81f, t = 6.0f;
  float kd = 0;
  int status = 0;
  w::stokes5_newton(a, d, g, t, kd, status);
  ASSERT_EQ(status, 0);
  // lambda from the height equation by bisection in double, then the dispersion equation
  const w::Stokes5DepthTerms dt = w::stokes5_depth_terms(kd);
  auto height = [&](double l) { return (l + dt.b33 * l * l * l + (dt.b35 + dt.b55) * std::pow(l, 5)) / kd - a / d; };
  double lo = 0, hi = 1;
  for (int i = 0; i < 100; ++i) (height(0.5 * (lo + hi)) > 0 ? hi : lo) = 0.5 * (lo + hi);
  const double l = 0.5 * (lo + hi);
  const double disp = kd * dt.sigma * (1 + dt.c1 * l * l + dt.c2 * std::pow(l, 4)) - 4 * M_PI * M_PI * d / (g * t * t);
  EXPECT_NEAR(disp, 0.0, 1e-5);
}

TEST(Stokes5Terms, DispersionTermsMatchTheirPublishedValues) {
  struct Case {
    float kd;
    double c1, c2;
  };
  for (const Case c : {Case{1.0f, 2.3138601, 9.3290076}, Case{2.0f, 1.0825236, 1.6808178}}) {
    const w::Stokes5DepthTerms t = w::stokes5_depth_terms(c.kd);
    EXPECT_NEAR(t.c1, c.c1, 1e-6 * c.c1) << c.kd;
    EXPECT_NEAR(t.c2, c.c2, 2e-6 * c.c2) << c.kd;
    // the lambda form's second-order celerity term is twice C2 / C0 of the steepness form
    const w::Stokes5Dispersion e = w::stokes5_dispersion(c.kd);
    EXPECT_NEAR(t.c1, 2.0f * e.c2 / e.c0, 1e-6 * c.c1) << c.kd;
    // and the steepness form against its definition in double precision
    const double s = 1.0 / std::cosh(2.0 * c.kd), c0 = std::sqrt(std::tanh(c.kd));
    EXPECT_NEAR(e.c0, c0, 1e-6);
    EXPECT_NEAR(e.c2, c0 * (2 + 7 * s * s) / (4 * (1 - s) * (1 - s)), 1e-6);
    EXPECT_NEAR(e.c4,
                c0 * (4 + 32 * s - 116 * s * s - 400 * std::pow(s, 3) - 71 * std::pow(s, 4) + 146 * std::pow(s, 5)) /
                    (32 * std::pow(1 - s, 5)),
                2e-6 * std::fabs(e.c4));
  }
  // beyond kd = 10 the deep-water values
  const w::Stokes5Dispersion deep = w::stokes5_dispersion(10.5f);
  EXPECT_EQ(deep.c0, 1.0f);
  EXPECT_EQ(deep.c2, 0.5f);
  EXPECT_EQ(deep.c4, 0.125f);
}

TEST(WavenumberNewton, ConvergesOrGivesMinusOne) {
  w::set_wavenumber_tolerance(1e-6f);
  auto f = [](float x) { return x * x - 4.0f; };
  auto fp = [](float x) { return 2.0f * x; };
  EXPECT_NEAR(w::wavenumber_newton(1.0f, f, fp), 2.0f, 1e-6f);
  // a zero derivative at the start stops at once
  EXPECT_EQ(w::wavenumber_newton(0.0f, f, fp), -1.0f);
  EXPECT_EQ(w::wavenumber_newton(2.0f, f, [](float) { return 0.0f; }), 2.0f);
  // a negative root is no steepness
  EXPECT_EQ(w::wavenumber_newton(3.0f, [](float x) { return x + 1.0f; }, [](float) { return 1.0f; }), -1.0f);
  // no root: 51 steps and then -1
  EXPECT_EQ(w::wavenumber_newton(1.0f, [](float x) { return x * x + 1.0f; }, fp), -1.0f);
}

TEST(WavenumberNewton, SteepnessMeetsTheFifthOrderDispersion) {
  struct Case {
    float depth, omega_n, a;
  };
  // solver units: omega_n = sqrt(k) (C0 + C2 eps^2 + C4 eps^4) for eps = k a
  for (const Case c : {Case{-1.0f, 1.0f, 0.05f}, Case{2.0f, 0.8f, 0.05f}, Case{3.0f, 0.6f, 0.05f}}) {
    kelvo::waves::sea_module.SEA_DEPTH = c.depth;
    w::set_wavenumber_tolerance(1e-6f);
    w::set_wavenumber_parameters(9.81f, c.omega_n, c.a);
    const float eps = w::wavenumber_newton(c.omega_n * c.omega_n * c.a, w::wavenumber_residual,
                                           w::wavenumber_residual_slope);
    ASSERT_GT(eps, 0.0f);
    const double k = eps / c.a, kd = c.depth > 0 ? k * c.depth : 1e9;
    double c0 = 1, c2 = 0.5, c4 = 0.125;
    if (kd <= 10) {
      const double s = 1.0 / std::cosh(2.0 * kd);
      c0 = std::sqrt(std::tanh(kd));
      c2 = c0 * (2 + 7 * s * s) / (4 * (1 - s) * (1 - s));
      c4 = c0 * (4 + 32 * s - 116 * s * s - 400 * std::pow(s, 3) - 71 * std::pow(s, 4) + 146 * std::pow(s, 5)) /
           (32 * std::pow(1 - s, 5));
    }
    const double e = eps;
    EXPECT_NEAR(std::sqrt(k) * (c0 + c2 * e * e + c4 * e * e * e * e), c.omega_n, 3e-6) << c.depth;
    // the slope is the derivative of the residual (at fixed depth terms in finite depth)
    const float h = 1e-3f;
    const float num = (w::wavenumber_residual(eps + h) - w::wavenumber_residual(eps - h)) / (2 * h);
    if (c.depth < 0) {
      EXPECT_NEAR(w::wavenumber_residual_slope(eps), num, 1e-3f * std::fabs(num));
    }
  }
  // very shallow water: the series overflows on the way down, which is no steepness
  kelvo::waves::sea_module.SEA_DEPTH = 0.5f;
  w::set_wavenumber_parameters(9.81f, 0.5f, 0.05f);
  EXPECT_EQ(w::wavenumber_newton(0.0125f, w::wavenumber_residual, w::wavenumber_residual_slope), -1.0f);
  kelvo::waves::sea_module.SEA_DEPTH = -1.0f;
}

}  // namespace
