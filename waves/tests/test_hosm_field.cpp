// The field of the HOSM wave-field objects over files written here: one-mode files against the
// closed form (finite and infinite depth, headings, complex amplitudes), the series above the
// still-water level, empty sums, mode counts in use against shorter files, many points against
// the one-point operations for any thread count, and the convergence table and state dumps.
#include <gtest/gtest.h>
#include <omp.h>

#include <array>
#include <cmath>
#include <complex>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "input/tests/run_helpers.hpp"
#include "platform/fio.hpp"
#include "waves/hosm_swd.hpp"
#include "waves/tests/hosm_file.hpp"
#include "waves/tests/wave_run.hpp"

namespace w = kelvo::waves;
using hosm_test::HosmFile;
using hosm_test::path_of;
using kelvo::input::testing::run_case;
using kelvo::input::testing::slurp;
using Cf = std::complex<float>;
using Cd = std::complex<double>;

namespace {

// A file whose four records hold amp(i, m) at entry (i, m) in every step (long-crested: m = 0,
// entry i = mode i), so that the current amplitudes at t = 0 are these values.
HosmFile steady_file(int nx, int ny, float depth, std::function<Cf(int, int)> amp) {
  // Shared setup of the field tests: a file whose amplitudes depend on the entry only, not on
  // time, so that interpolation in time gives back the same values at whatever time is asked for.
  HosmFile f;
  f.nx = nx, f.ny = ny, f.depth = depth, f.dkx = 0.05f, f.dky = 0.07f, f.order = 3;
  f.nsteps = f.steps_written = 4;
  // The step and the record are ignored, so potential, elevation and their time derivatives get
  // equal amplitudes. The tests rely on this: phi_t has to equal phi, elev_t has to equal elev,
  // and acc_euler has to equal grad_phi.
  f.value = [ny, amp](int, int, int v) {
    if (ny < 1) return amp(v, 0);
    // Short-crested values run over m = -ny .. ny within each x index. With ny = 1 the width is 3,
    // and value 5 is i = 5 / 3 = 1, m = 5 % 3 - 1 = 1.
    const int w = 2 * ny + 1;
    return amp(v / w, v % w - ny);
  };
  return f;
}

// Writes the file, builds the object that fits it and moves it to time zero. The class follows the
// file's ny, not the options, so a short-crested file opened with ny_request = 0 is still a
// HOSM_swd_2d. A second call with the same name overwrites the first file, which is why files that
// are open together have different names in these tests.
std::unique_ptr<w::HOSM_SWD> open_at_zero(const HosmFile& f, const std::string& name, float x0, float y0,
                                          float beta_deg, w::HosmOptions o = {}) {
  const std::string p = path_of(name);
  f.write(p);
  std::unique_ptr<w::HOSM_SWD> obj;
  if (f.ny >= 1)
    obj = std::make_unique<w::HOSM_swd_2d>(p, x0, y0, 0.0f, beta_deg, o);
  else
    obj = std::make_unique<w::HOSM_swd_1d>(p, x0, y0, 0.0f, beta_deg, o);
  // The field operations work on the current amplitudes, and update_time is what sets them, so
  // this call has to come before the first field value is asked for.
  obj->update_time(0.0f);
  return obj;
}

// The closed form of one mode kappa = (kx, ky) of amplitude A (the same in all four records).
struct OneMode {
  double kx, ky, d;  // d < 0: infinite depth
  Cd A;
  // g is the single-precision 9.81 widened to double, the same constant the hydrostatic check for
  // empty sums uses; the double 9.81 would be a slightly different number.
  double x0, y0, beta_deg, rho = 1025.0, g = 9.81f;

  struct Field {
    double phi, u, v, w, eta, ex, ey, p;
  };
  // Turns the point into the wave axes, evaluates the mode there and turns the horizontal
  // derivatives back. All of it is in double, so that the rounding left in a comparison is that of
  // the object under test.
  [[nodiscard]] Field at(double x, double y, double z) const {
    const double b = beta_deg * M_PI / 180.0, cb = std::cos(b), sb = std::sin(b);
    // The origin is shifted by (x0, y0) and the axes turned by beta. At beta = 90 degrees the
    // point (1, 0) becomes X = x0, Y = y0 - 1.
    const double X = x0 + x * cb + y * sb, Y = y0 - x * sb + y * cb;
    const double th = kx * X + ky * Y, k = std::hypot(kx, ky);
    // A e^{-i th}
    const double R = A.real() * std::cos(th) + A.imag() * std::sin(th);
    const double I = A.imag() * std::cos(th) - A.real() * std::sin(th);
    double Zc = std::exp(k * z), Zs = Zc;
    // Depth 0 belongs to the finite branch: there Zc = cosh(k z) and Zs = sinh(k z), so the
    // vertical velocity vanishes at z = 0. In infinite depth both factors are the same
    // exponential.
    if (d >= 0) Zc = std::cosh(k * (z + d)) / std::cosh(k * d), Zs = std::sinh(k * (z + d)) / std::cosh(k * d);
    Field f{};
    f.phi = R * Zc;
    const double gx = kx * I * Zc, gy = ky * I * Zc;
    // The inverse of the rotation used for the point. At beta = 90 degrees a gradient along X
    // comes out as v = gx with u = 0.
    f.u = gx * cb - gy * sb, f.v = gx * sb + gy * cb, f.w = k * R * Zs;
    f.eta = R;
    f.ex = kx * I * cb - ky * I * sb, f.ey = kx * I * sb + ky * I * cb;
    // Bernoulli's equation with the quadratic velocity term. The term -R * Zc stands for minus
    // phi_t, which is right only because steady_file gives the time derivative the same amplitude
    // as the potential.
    f.p = rho * (-R * Zc - g * z - 0.5 * (f.u * f.u + f.v * f.v + f.w * f.w));
    return f;
  }
};

TEST(HosmField, OneModeFilesGiveTheClosedForm) {
  struct Case {
    const char* name;
    int nx, ny, i, m;  // file counts and the mode's entry
    float depth, beta_deg;
    Cd A;
  };
  // The long-crested cases use i from 1 up, since that class leaves out mode 0. The short-crested
  // ones take both signs of m, and one has i = 0, a wave running along y alone. Headings of both
  // signs and complex amplitudes bring out sign errors that a real amplitude at beta = 0 would
  // hide.
  const std::vector<Case> cases = {
      {"long_deep", 4, 0, 3, 0, -1.0f, 0.0f, {1.0, 0.0}},
      {"long_deep_beta_90", 4, 0, 2, 0, -1.0f, 90.0f, {1.0, 0.0}},
      {"long_finite", 4, 0, 3, 0, 30.0f, 25.0f, {1.0, 0.0}},
      {"long_finite_imaginary", 3, 0, 1, 0, 12.0f, -40.0f, {0.0, 1.0}},
      {"long_depth_0", 2, 0, 2, 0, 0.0f, 0.0f, {0.5, -0.25}},
      {"short_deep_plus", 3, 2, 2, 1, -1.0f, 30.0f, {1.0, 0.0}},
      {"short_deep_minus", 3, 2, 1, -2, -1.0f, 30.0f, {0.5, 0.75}},
      {"short_finite_y_only", 2, 1, 0, 1, 20.0f, -60.0f, {1.0, 0.0}},
      {"short_finite_minus", 2, 1, 2, -1, 20.0f, 90.0f, {-0.25, 1.0}},
  };
  const float x0 = 7.0f, y0 = -3.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A single entry is nonzero, so a mode read from a wrong place in the record gives a zero
    // field or a wrong wave number instead of a small error.
    const HosmFile f = steady_file(c.nx, c.ny, c.depth, [&](int i, int m) {
      return (i == c.i && m == c.m) ? Cf(static_cast<float>(c.A.real()), static_cast<float>(c.A.imag())) : Cf(0.0f);
    });
    auto obj = open_at_zero(f, std::string("field_") + c.name + ".hosm", x0, y0, c.beta_deg);
    // The spacings are widened from the floats in the file, not written again as 0.05 and 0.07, so
    // that the reference has the very wave numbers the object reads.
    const OneMode ref{c.i * static_cast<double>(f.dkx), c.m * static_cast<double>(f.dky), c.depth, c.A, x0, y0,
                      c.beta_deg};
    for (const std::array<float, 3> pt : {std::array<float, 3>{0.0f, 0.0f, 0.0f}, {13.5f, -4.0f, -2.5f},
                                          {-40.0f, 22.0f, -9.0f}, {3.0f, 60.0f, -0.5f}}) {
      SCOPED_TRACE(testing::Message() << pt[0] << " " << pt[1] << " " << pt[2]);
      const OneMode::Field e = ref.at(pt[0], pt[1], pt[2]);
      // The allowance grows with the amplitude: |A| = 1 gives 2e-6 * 11 = 2.2e-5.
      const double tol = 2e-6 * (1.0 + std::abs(c.A) * 10.0);
      EXPECT_NEAR(obj->phi(pt[0], pt[1], pt[2]), e.phi, tol);
      EXPECT_NEAR(obj->phi_t(pt[0], pt[1], pt[2]), e.phi, tol);
      EXPECT_NEAR(obj->elev(pt[0], pt[1]), e.eta, tol);
      EXPECT_NEAR(obj->elev_t(pt[0], pt[1]), e.eta, tol);
      // Both vectors are held to the same reference, because the amplitudes of the time derivative
      // equal those of the potential.
      for (const w::HosmVec& g : {obj->grad_phi(pt[0], pt[1], pt[2]), obj->acc_euler(pt[0], pt[1], pt[2])}) {
        EXPECT_NEAR(g[0], e.u, tol);
        EXPECT_NEAR(g[1], e.v, tol);
        EXPECT_NEAR(g[2], e.w, tol);
      }
      const w::HosmVec s = obj->grad_elev(pt[0], pt[1]);
      EXPECT_NEAR(s[0], e.ex, tol);
      EXPECT_NEAR(s[1], e.ey, tol);
      EXPECT_EQ(s[2], 0.0f);
      // The allowance is about 0.2, set by the size of the hydrostatic part: at z = -9 that is
      // about 9.05e4, far larger than the field values checked above.
      EXPECT_NEAR(obj->pressure(pt[0], pt[1], pt[2]), e.p, 2e-6 * 1025.0 * 9.81 * 10.0);
    }
  }
}

// Above z = 0 the upper exponential becomes the series of `order` terms: 1, 1 + k z, exp(k z)
// for order 1, 2, 0. Long-crested finite depth keeps the lower exponential exp(-k z); the
// short-crested one takes the series there too.
TEST(HosmField, SeriesAboveTheStillWaterLevel) {
  struct Case {
    const char* name;
    int ny, order;
    float depth;
  };
  const std::vector<Case> cases = {{"long_deep_1", 0, 1, -1.0f},   {"long_deep_2", 0, 2, -1.0f},
                                   {"long_deep_0", 0, 0, -1.0f},   {"long_finite_2", 0, 2, 15.0f},
                                   {"short_deep_2", 1, 2, -1.0f},  {"short_finite_3", 1, 3, 15.0f},
                                   {"short_finite_1", 1, 1, 15.0f}};
  // With mode i = 2 the wave number is k = 0.1, so a = k z = 0.15 at this height, large enough for
  // the orders to differ clearly.
  const float z = 1.5f, x = 4.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HosmFile f = steady_file(2, c.ny, c.depth, [](int i, int m) { return (i == 2 && m == 0) ? Cf(1.0f) : Cf(0.0f); });
    f.order = c.order;
    auto obj = open_at_zero(f, std::string("series_") + c.name + ".hosm", 0.0f, 0.0f, 0.0f);
    const double k = 2.0 * static_cast<double>(f.dkx), a = k * z;
    // The full exponentials are the result for order 0. For order 1 and up P is replaced by its
    // series, M only in short-crested seas.
    double P = std::exp(a), M = std::exp(-a);
    if (c.order >= 1) {
      double term = 1.0, s = 1.0, sm = 1.0, tm = 1.0;
      // The loop adds order - 1 terms to the leading 1. For order 3, s = 1 + 0.15 + 0.01125 =
      // 1.16125 and sm = 1 - 0.15 + 0.01125 = 0.86125; for order 1 it does not run and both sums
      // stay 1.
      for (int n = 1; n < c.order; ++n) term *= a / n, s += term, tm *= -a / n, sm += tm;
      P = s;
      if (c.ny >= 1) M = sm;
    }
    double Zc = P, Zs = P;
    if (c.depth >= 0) {
      // cosh(k (z + d)) / cosh(k d) equals lam exp(k z) + (1 - lam) exp(-k z), and the sinh form
      // has a minus between the two. In this shape each exponential can be swapped for its series.
      // Here k d = 1.5 gives lam of about 0.953.
      const double lam = (1.0 + std::tanh(k * c.depth)) / 2.0;
      Zc = lam * P + (1.0 - lam) * M, Zs = lam * P - (1.0 - lam) * M;
    }
    const double th = k * x;
    EXPECT_NEAR(obj->phi(x, 0.0f, z), std::cos(th) * Zc, 2e-6);
    const w::HosmVec g = obj->grad_phi(x, 0.0f, z);
    // The velocities carry a factor k = 0.1, so their tolerance is a tenth of that of the
    // potential.
    EXPECT_NEAR(g[0], -k * std::sin(th) * Zc, 2e-7);
    EXPECT_NEAR(g[2], k * std::cos(th) * Zs, 2e-7);
    // With one term the factor is 1 at any height above the water, the same as exp(0), so the
    // results must agree exactly. In long-crested finite depth the lower exponential would still
    // change with z, hence the condition on the depth.
    if (c.order == 1 && c.depth < 0) {  // the values of z = 0
      EXPECT_EQ(obj->phi(x, 0.0f, z), obj->phi(x, 0.0f, 0.0f));
      EXPECT_EQ(obj->acc_euler(x, 0.0f, z), obj->acc_euler(x, 0.0f, 0.0f));
    }
  }
}

TEST(HosmField, EmptySumsAndTheZeroMode) {
  // long-crested, no modes in use: nothing but the hydrostatic pressure
  for (const float depth : {-1.0f, 20.0f}) {
    // The file does hold nonzero amplitudes; the zeros expected below can therefore come only from
    // leaving the modes out.
    HosmFile f = steady_file(3, 0, depth, [](int, int) { return Cf(0.5f, 0.25f); });
    w::HosmOptions none;
    // A request of 0 really means no modes, unlike -1, which takes the file's count.
    none.nx_request = 0;
    auto obj = open_at_zero(f, "empty_long.hosm", 1.0f, 2.0f, 10.0f, none);
    for (const float z : {-3.0f, 0.0f, 2.0f}) {
      EXPECT_EQ(obj->phi(5.0f, 1.0f, z), 0.0f);
      EXPECT_EQ(obj->elev(5.0f, 1.0f), 0.0f);
      EXPECT_EQ(obj->grad_phi(5.0f, 1.0f, z), (w::HosmVec{0.0f, 0.0f, 0.0f}));
      // What is left is -rho g z: about 3.02e4 at z = -3, and negative at z = 2, since the
      // pressure is not cut off above the water.
      EXPECT_FLOAT_EQ(obj->pressure(5.0f, 1.0f, z), static_cast<float>(-1025.0 * static_cast<double>(9.81f) * z));
    }
  }
  // short-crested, no modes in use: the zero mode alone, the same at every depth
  for (const float depth : {-1.0f, 20.0f}) {
    // The entries differ so that a wrong one would show: (0, 0) has real part 0.5, while (0, 1)
    // has 2.5 and (1, 0) has 1.5.
    HosmFile f = steady_file(2, 1, depth, [](int i, int m) { return Cf(0.5f + i + 2.0f * m, -0.25f); });
    w::HosmOptions none;
    none.nx_request = 0, none.ny_request = 0;
    auto obj = open_at_zero(f, "empty_short.hosm", 1.0f, 2.0f, 10.0f, none);
    for (const float z : {-3.0f, 0.0f}) {
      // The zero mode has no phase and a depth factor of 1, so only the real part of its amplitude
      // appears; the imaginary part -0.25 must not. Having no wave number, it adds nothing to the
      // gradient either.
      EXPECT_EQ(obj->phi(5.0f, 1.0f, z), 0.5f);
      EXPECT_EQ(obj->elev(5.0f, 1.0f), 0.5f);
      EXPECT_EQ(obj->grad_phi(5.0f, 1.0f, z), (w::HosmVec{0.0f, 0.0f, 0.0f}));
    }
  }
}

// Far below the surface of deep water the depth factors underflow to zero: no NaN, no
// infinity, and at a moderate depth still the closed form's tiny values.
TEST(HosmField, DeepPointsUnderflowQuietly) {
  for (const int ny : {0, 1}) {
    SCOPED_TRACE(ny);
    auto obj = open_at_zero(steady_file(2, ny, -1.0f, [](int i, int m) { return (i == 2 && m == 0) ? Cf(1.0f) : Cf(0.0f); }),
                            "deep_points.hosm", 0.0f, 0.0f, 0.0f);
    const double k = 2.0 * static_cast<double>(0.05f);
    // With k = 0.1 the exponents are -30, -900 and -1e5. The first gives about 9.4e-14, which a
    // float still holds; the other two are zero even in double precision.
    for (const float z : {-300.0f, -9000.0f, -1.0e6f}) {
      const double Z = std::exp(k * z);
      // The relative part tests the tiny value at z = -300. The added 1e-45 keeps the tolerance
      // above zero once Z is zero, yet lies below the smallest positive float, about 1.4e-45, so
      // that a float result must then be exactly zero.
      EXPECT_NEAR(obj->phi(3.0f, 0.0f, z), std::cos(k * 3.0) * Z, 1e-6 * Z + 1e-45) << z;
      const w::HosmVec g = obj->grad_phi(3.0f, 0.0f, z);
      EXPECT_NEAR(g[2], k * std::cos(k * 3.0) * Z, 1e-6 * k * Z + 1e-45) << z;
      // These components are compared with no reference here, so a NaN or an infinity in them has
      // to be looked for separately.
      EXPECT_TRUE(std::isfinite(g[0]) && std::isfinite(g[1])) << z;
    }
  }
}

// Amplitudes that differ from entry to entry, the same function of (i, m) in every file.
Cf spread(int i, int m) { return Cf(0.3f / (1 + i) + 0.05f * m, 0.1f * m - 0.2f * i + 0.15f); }

TEST(HosmField, ModesInUseGiveTheFieldOfTheShorterFile) {
  struct Case {
    const char* name;
    int nx, ny, nx_use, ny_use;
    float depth;
  };
  const std::vector<Case> cases = {{"long_deep", 6, 0, 4, 0, -1.0f},
                                   {"long_finite", 5, 0, 2, 0, 25.0f},
                                   {"short_both", 4, 3, 2, 1, 25.0f},
                                   {"short_y_only", 2, 3, 2, 2, -1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    w::HosmOptions use;
    use.nx_request = c.nx_use, use.ny_request = c.ny_use;
    // The large file is read with reduced counts, the small one holds just those modes. In
    // short_both the x rows of the files are 7 and 3 values wide, so the object has to step by the
    // width of its file and not by that of the modes in use.
    auto big = open_at_zero(steady_file(c.nx, c.ny, c.depth, spread), std::string("use_big_") + c.name + ".hosm",
                            3.0f, -1.0f, 35.0f, use);
    auto small = open_at_zero(steady_file(c.nx_use, c.ny_use, c.depth, spread),
                              std::string("use_small_") + c.name + ".hosm", 3.0f, -1.0f, 35.0f);
    // The third point lies above the still-water level, which brings the series of order 3 into
    // the comparison too.
    for (const std::array<float, 3> pt : {std::array<float, 3>{0.0f, 0.0f, -1.0f}, {21.0f, -8.0f, -4.0f},
                                          {-9.0f, 15.0f, 0.5f}}) {
      // Exact equality is asked for, not closeness: the modes in use must be summed in the same
      // way whether their count comes from the options or from the file.
      EXPECT_EQ(big->phi(pt[0], pt[1], pt[2]), small->phi(pt[0], pt[1], pt[2]));
      EXPECT_EQ(big->phi_t(pt[0], pt[1], pt[2]), small->phi_t(pt[0], pt[1], pt[2]));
      EXPECT_EQ(big->grad_phi(pt[0], pt[1], pt[2]), small->grad_phi(pt[0], pt[1], pt[2]));
      EXPECT_EQ(big->acc_euler(pt[0], pt[1], pt[2]), small->acc_euler(pt[0], pt[1], pt[2]));
      EXPECT_EQ(big->elev(pt[0], pt[1]), small->elev(pt[0], pt[1]));
      EXPECT_EQ(big->grad_elev(pt[0], pt[1]), small->grad_elev(pt[0], pt[1]));
      EXPECT_EQ(big->pressure(pt[0], pt[1], pt[2]), small->pressure(pt[0], pt[1], pt[2]));
    }
  }
}

// A short-crested file whose y modes are all zero is the long-crested field plus the term of
// x index 0 (z <= 0, beta = 0).
TEST(HosmField, ShortCrestedWithoutYModesIsTheLongCrestedField) {
  auto along = [](int i, int m) { return m == 0 ? spread(i, 0) : Cf(0.0f); };
  auto lc = open_at_zero(steady_file(4, 0, 18.0f, along), "lc_of_sc.hosm", 2.0f, 0.0f, 0.0f);
  auto sc = open_at_zero(steady_file(4, 1, 18.0f, along), "sc_of_lc.hosm", 2.0f, 0.0f, 0.0f);
  // The long-crested class skips entry 0 while the short-crested one sums it. With no wave number
  // it is a constant, the real part 0.3 of spread(0, 0), and so it shifts phi and elev but not the
  // gradient.
  const float zero_mode = spread(0, 0).real();
  // Both points are below z = 0. Above it the two classes treat the lower exponential of finite
  // depth differently, and the fields would no longer agree.
  for (const std::array<float, 3> pt : {std::array<float, 3>{0.0f, 3.0f, -1.0f}, {17.0f, -5.0f, -6.0f}}) {
    EXPECT_NEAR(sc->phi(pt[0], pt[1], pt[2]), lc->phi(pt[0], pt[1], pt[2]) + zero_mode, 1e-6);
    EXPECT_NEAR(sc->elev(pt[0], pt[1]), lc->elev(pt[0], pt[1]) + zero_mode, 1e-6);
    const w::HosmVec a = sc->grad_phi(pt[0], pt[1], pt[2]), b = lc->grad_phi(pt[0], pt[1], pt[2]);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(a[k], b[k], 1e-7);
  }
}

TEST(HosmField, ManyPointsGiveTheOnePointBitsForAnyThreadCount) {
  const int n = 45;  // blocks of lanes and a rest
  std::vector<float> x(n), y(n), z(n);
  // Every fifth point is above the water and the others at or below z = -0.3, so that neighbouring
  // points within a block need different depth factors.
  for (int i = 0; i < n; ++i) x[i] = -30.0f + 1.7f * i, y[i] = 5.0f - 0.9f * i, z[i] = i % 5 == 0 ? 0.8f : -0.3f * i;
  for (const int ny : {0, 2}) {
    SCOPED_TRACE(ny);
    auto obj = open_at_zero(steady_file(7, ny, 22.0f, spread), "points.hosm", 1.0f, 2.0f, 15.0f);
    for (const bool acc : {false, true}) {
      std::vector<float> one(3 * n), four(3 * n);
      // The thread count outlives this test, so the old value is kept and put back after the two
      // runs.
      const int old = omp_get_max_threads();
      omp_set_num_threads(1);
      // The output is packed as three floats per point: the vector of point i starts at 3 * i.
      auto run = [&](std::vector<float>& out) {
        if (acc)
          obj->acc_euler_points(n, x.data(), y.data(), z.data(), out.data());
        else
          obj->grad_phi_points(n, x.data(), y.data(), z.data(), out.data());
      };
      run(one);
      omp_set_num_threads(4);
      run(four);
      omp_set_num_threads(old);
      EXPECT_EQ(one, four);
      for (int i = 0; i < n; ++i) {
        // Since the runs with one and four threads were found equal, comparing one of them with
        // the single-point calls covers both.
        const w::HosmVec v = acc ? obj->acc_euler(x[i], y[i], z[i]) : obj->grad_phi(x[i], y[i], z[i]);
        EXPECT_EQ((w::HosmVec{one[3 * i], one[3 * i + 1], one[3 * i + 2]}), v) << "point " << i;
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Diagnostics

std::vector<std::string> file_lines(const std::string& p) { return wave_run::lines(slurp(p)); }

// Meant for the number rows only: std::stod throws on an item that does not start with a number,
// such as the column titles.
std::vector<double> csv(const std::string& line) {
  std::vector<double> v;
  std::stringstream s(line);
  for (std::string item; std::getline(s, item, ',');) v.push_back(std::stod(item));
  return v;
}

TEST(HosmDiagnostics, ConvergenceTableSumsTheFirstModes) {
  HosmFile f = steady_file(3, 0, 25.0f, spread);
  auto obj = open_at_zero(f, "conv.hosm", 1.0f, 0.0f, 20.0f);
  obj->update_time(0.25f);
  const std::string table = path_of("conv.csv");
  obj->convergence(6.0f, -2.0f, -1.5f, table);
  const auto l = file_lines(table);
  // Four lines for the position and time, one of column titles and one row for each of the three
  // modes.
  ASSERT_EQ(l.size(), 8u);
  EXPECT_EQ(l[0], "x = 6.000000000");
  EXPECT_EQ(l[1], "y = -2.000000000");
  EXPECT_EQ(l[2], "z = -1.500000000");
  EXPECT_EQ(l[3], "t = .250000000");  // F0.9 writes no leading zero
  EXPECT_EQ(l[4], "jx,velx,vely,velz,elev,prs");
  EXPECT_EQ(l[5].rfind("1.0000000000000,", 0), 0u) << l[5];
  // each row is the field of a file of the first j modes; the last one that of the whole file
  for (int j = 1; j <= 3; ++j) {
    SCOPED_TRACE(j);
    w::HosmOptions first;
    first.nx_request = j;
    auto part = open_at_zero(f, "conv_part.hosm", 1.0f, 0.0f, 20.0f, first);
    part->update_time(0.25f);
    const std::vector<double> row = csv(l[4 + j]);
    ASSERT_EQ(row.size(), 6u);
    EXPECT_EQ(row[0], j);
    const w::HosmVec v = part->grad_phi(6.0f, -2.0f, -1.5f);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(row[1 + k], v[k], 1e-6);
    EXPECT_NEAR(row[4], part->elev(6.0f, -2.0f), 1e-6);
    // The pressure is near 1.5e4 here, where neighbouring floats are about 1e-3 apart; the
    // allowance is some four of these steps.
    EXPECT_NEAR(row[5], part->pressure(6.0f, -2.0f, -1.5f), 4e-3);
  }
  // no modes: the header lines and titles only
  w::HosmOptions none;
  none.nx_request = 0;
  auto empty = open_at_zero(f, "conv_none.hosm", 0.0f, 0.0f, 0.0f, none);
  // Written over the earlier table of eight lines, so the count of five also shows that the old
  // rows are gone.
  empty->convergence(0.0f, 0.0f, 0.0f, table);
  EXPECT_EQ(file_lines(table).size(), 5u);
}

TEST(HosmDiagnostics, RefusalsWriteTheirLinesAndStop) {
  auto lc = open_at_zero(steady_file(2, 0, -1.0f, spread), "refuse_lc.hosm", 0.0f, 0.0f, 0.0f);
  auto sc = open_at_zero(steady_file(2, 1, -1.0f, spread), "refuse_sc.hosm", 0.0f, 0.0f, 0.0f);
  // The folder in this path does not exist, so creating the file has to fail.
  const std::string missing = path_of("no_such_folder/out.txt");
  struct Case {
    const char* name;
    std::function<void()> body;
    std::vector<wave_run::Line> lines;
  };
  const std::vector<Case> cases = {
      {"convergence_short", [&] { sc->convergence(0.0f, 0.0f, 0.0f, path_of("sc.csv")); },
       {{"HOSM_SWD_2d::CONVERGENCE Not yet implemented!"}}},
      {"convergence_no_file", [&] { lc->convergence(0.0f, 0.0f, 0.0f, missing); },
       {{"HOSM_SWD::CONVERGENCE Not able create csv file:"}, {missing}}},
      {"state_no_file", [&] { lc->state2init(missing); },
       {{"ERROR in HOSM_swd_1d :: state2init"}, {"Not able to open output file:"}, {missing}}},
      {"state_no_file_short", [&] { sc->state2init(missing); },
       {{"ERROR in HOSM_swd_1d :: state2init"}, {"Not able to open output file:"}, {missing}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each body must end in a stop, which run_case reports as status 0. The bodies hold references
    // to lc and sc, which live until the end of the test.
    auto r = run_case(std::string("hosm_diag_") + c.name, c.body);
    EXPECT_EQ(r.status, 0);
    wave_run::expect_lines(r.listing, c.lines);
  }
}

// "(re,im)" of a list-directed complex item
Cd parse_complex(const std::string& line) {
  // Expects one complete item on the line; the parentheses and the comma are located without
  // checking that they are there.
  const auto open = line.find('('), comma = line.find(','), close = line.find(')');
  return {std::stod(line.substr(open + 1, comma - open - 1)), std::stod(line.substr(comma + 1, close - comma - 1))};
}

TEST(HosmDiagnostics, StateFileHoldsTheCurrentAmplitudesInRecordOrder) {
  {  // long-crested, nx = 3: the zero mode, then modes 1 to 3, per array
    auto obj = open_at_zero(steady_file(3, 0, -1.0f, spread), "state_lc.hosm", 0.0f, 0.0f, 0.0f);
    const std::string p = path_of("state_lc.txt");
    obj->state2init(p);
    const auto l = file_lines(p);
    // One header line and four arrays of 1 + 3 values.
    ASSERT_EQ(l.size(), 17u);
    const std::vector<double> head = wave_run::numbers(l[0]);
    ASSERT_EQ(head.size(), 5u);
    EXPECT_EQ(head[0], 3);
    EXPECT_EQ(head[1], 0);
    EXPECT_EQ(head[2], static_cast<double>(0.05f));
    for (int q = 0; q < 4; ++q) {
      // The zero mode is written as zero although the file holds 0.3 + 0.15i there, since the
      // long-crested object does not keep that entry. Mode j is therefore at index j - 1 of the
      // current arrays.
      EXPECT_EQ(parse_complex(l[1 + 4 * q]), Cd(0.0, 0.0));
      for (int j = 1; j <= 3; ++j) EXPECT_EQ(parse_complex(l[1 + 4 * q + j]), obj->current(q, j - 1));
    }
  }
  {  // short-crested, nx = 2, ny = 1: for each x index the y indices -1, 0, 1
    auto obj = open_at_zero(steady_file(2, 1, -1.0f, spread), "state_sc.hosm", 0.0f, 0.0f, 0.0f);
    const std::string p = path_of("state_sc.txt");
    obj->state2init(p);
    const auto l = file_lines(p);
    // One header line and four arrays of 3 x indices times 3 y indices.
    ASSERT_EQ(l.size(), 37u);
    for (int q = 0; q < 4; ++q)
      for (int i = 0; i <= 2; ++i)
        for (int m = -1; m <= 1; ++m) {
          const Cf want = spread(i, m);
          // The y index runs fastest. For q = 1, i = 2, m = 0 the line is 1 + 9 + 6 + 1 = 17.
          EXPECT_EQ(parse_complex(l[1 + 9 * q + 3 * i + (m + 1)]), Cd(want.real(), want.imag()))
              << q << " " << i << " " << m;
        }
  }
}

TEST(HosmDiagnostics, ModeRecordsOfNineteenFields) {
  auto lc = open_at_zero(steady_file(4, 0, -1.0f, spread), "modes_lc.hosm", 0.0f, 0.0f, 0.0f);
  auto sc = open_at_zero(steady_file(2, 1, -1.0f, spread), "modes_sc.hosm", 0.0f, 0.0f, 0.0f);
  lc->update_time(0.5f), sc->update_time(0.5f);
  const std::string p = path_of("modes.txt");
  kelvo::fio::OpenSpec spec;
  spec.file = p, spec.status = "REPLACE";
  ASSERT_EQ(kelvo::fio::OPEN(77, spec), 0);
  // write_mode takes one mode index in the long-crested class and two in the short-crested one, so
  // the concrete types are needed. open_at_zero chose them from ny = 0 and ny = 1, so both casts
  // succeed.
  auto* one = dynamic_cast<w::HOSM_swd_1d*>(lc.get());
  auto* two = dynamic_cast<w::HOSM_swd_2d*>(sc.get());
  one->write_state(77);
  one->write_mode(2, 77);
  two->write_mode(1, 1, 77);
  // The unit is closed before the file is read back, so that all records are on disk.
  ASSERT_EQ(kelvo::fio::CLOSE(77), 0);
  const auto l = file_lines(p);
  ASSERT_EQ(l.size(), 4u);
  // write_state has the time and 4 arrays * 4 modes * 2 parts = 33 fields, split into records of
  // 19 and 14. write_mode has 1 + 4 * 2 = 9 fields in long-crested seas and 1 + 4 * 4 = 17 in
  // short-crested ones.
  EXPECT_EQ(l[0].size(), 19u * 13u);
  EXPECT_EQ(l[1].size(), 14u * 13u);
  EXPECT_EQ(l[2].size(), 9u * 13u);
  EXPECT_EQ(l[3].size(), 17u * 13u);
  // The fields are cut out by position, 13 characters each, without relying on blanks between
  // them.
  auto field = [&](int line, int k) { return std::stod(l[line].substr(13 * k, 13)); };
  EXPECT_DOUBLE_EQ(field(0, 0), 0.5);
  // write_state: mode 2 of c_cur at fields 3, 4; h_cur mode 1 after two arrays of 4 modes;
  // the last field ht_cur mode 4
  EXPECT_NEAR(field(0, 3), lc->current(0, 1).real(), 5e-9);
  EXPECT_NEAR(field(0, 4), lc->current(0, 1).imag(), 5e-9);
  EXPECT_NEAR(field(0, 17), lc->current(2, 0).real(), 5e-9);
  EXPECT_NEAR(field(1, 13), lc->current(3, 3).imag(), 5e-9);
  // write_mode: c, ct, h, ht of mode 2
  for (int q = 0; q < 4; ++q) EXPECT_NEAR(field(2, 1 + 2 * q), lc->current(q, 1).real(), 5e-9);
  // short-crested: both halves of entry (1, 1) per array
  for (int q = 0; q < 4; ++q) {
    // Entry (jx, k) has its two halves at 2 * (k + (ny + 1) * jx) and the place after it; (1, 1)
    // with ny = 1 gives 6 and 7. Of the four fields per array, the first is the real part of the
    // first half and the last the imaginary part of the second.
    EXPECT_NEAR(field(3, 1 + 4 * q), sc->current(q, 2 * (1 + 2 * 1)).real(), 5e-9);
    EXPECT_NEAR(field(3, 3 + 4 * q + 1), sc->current(q, 2 * (1 + 2 * 1) + 1).imag(), 5e-9);
  }
}

}  // namespace
