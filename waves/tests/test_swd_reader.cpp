// The reader of SWD files: one Airy component in every shape class against the closed form in
// the caller's frame, the time interpolation schemes, the component and vertical options, and
// the refused files and arguments.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/tests/scratch_root.hpp"
#include "waves/swd_reader.hpp"
#include "waves/tests/swd_file.hpp"

namespace w = kelvo::waves;
using swd_test::Airy;
using swd_test::C;
using swd_test::Frame;

namespace {

// The folder is made on each call, so a test can run alone or in any order. A name used twice
// gives the same path, and the later write replaces the earlier file.
std::string scratch(const std::string& name) {
  namespace fs = std::filesystem;
  const fs::path dir = kelvo::fio::test_support::work_root() / "swd_reader";
  fs::create_directories(dir);
  return (dir / name).string();
}

// The frame goes in as x0, y0, t0 and beta in degrees, and a default Frame leaves the caller's
// axes on those of the file. The constructor reports failure through error_raised(), so callers
// check that flag before they read a value.
w::SpectralWaveData open(const std::string& path, const Frame& f, const w::SwdOptions& o = {}) {
  return w::SpectralWaveData(path, f.x0, f.y0, f.t0, f.beta_deg, 1025.0, o);
}

// Each case writes a file holding one wave, reads it back and compares it with the formula at
// three times and three points. The file stores single precision and the reader interpolates
// between steps, hence relative bounds of 1e-4.
TEST(SwdReader, OneAiryComponentInEveryShapeMatchesTheClosedForm) {
  struct Case {
    const char* name;
    int shp;
    Airy wave;
    int jx, jy;  // the mode of the component (shapes 1, 2, 4, 5)
    Frame frame;
  };
  // The two shifts, the time offset and the angle are all nonzero and differ from each other, so a
  // dropped, swapped or wrongly signed part of the transformation shows up in the comparison.
  const Frame moved{12.5, -7.0, 1.3, 30.0};
  // The wave is given as A, k, gamma, delta and d, with d = -1 for infinite depth. In the
  // short-crested rows jy takes the sign of gamma: -2 goes with -0.6 and 3 with 0.8. Shape 6 lists
  // its waves directly, so its mode numbers stay 0 and are not read.
  const std::vector<Case> cases = {
      {"deep_long_crested_moved", 1, {1.2, 2 * M_PI / 50, 0.0, 0.4, -1.0}, 4, 0, moved},
      {"deep_long_crested_plain", 1, {0.8, 2 * M_PI / 80, 0.0, -1.0, -1.0}, 2, 0, {}},
      {"finite_long_crested", 2, {0.9, 2 * M_PI / 60, 0.0, 0.7, 8.0}, 3, 0, moved},
      {"deep_short_crested", 4, {1.1, 0.11, -0.6, 0.2, -1.0}, 3, -2, moved},
      {"finite_short_crested", 5, {0.7, 0.09, 0.8, 1.1, 12.0}, 2, 3, {3.0, 4.0, 0.5, -75.0}},
      {"airy_set_deep", 6, {1.3, 0.12, 0.5, 0.3, -1.0}, 0, 0, moved},
      {"airy_set_finite", 6, {0.6, 0.07, -2.0, 2.0, 15.0}, 0, 0, {0.0, 20.0, 0.0, 140.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = scratch(std::string(c.name) + ".swd");
    swd_test::File f;
    // Shape 6 needs no time steps, because the wave itself is stored. The other shapes get 301
    // steps of 0.1 s, which reach 30 s. The latest query, 17.05 s with an offset of 1.3 s, falls
    // at 18.35 s in the file, halfway between two steps.
    if (c.shp == 6) {
      f.shp = 6, f.d = static_cast<float>(c.wave.d);
      f.airy = {{static_cast<float>(c.wave.A), static_cast<float>(c.wave.k), static_cast<float>(c.wave.gamma),
                 static_cast<float>(c.wave.delta)}};
    } else {
      f = swd_test::one_mode(c.shp, c.wave, c.jx, c.jy, 301, 0.1f);
    }
    f.write(path);
    w::SpectralWaveData s = open(path, c.frame);
    ASSERT_FALSE(s.error_raised()) << s.error_message();
    // These give each quantity its own size, so that one relative bound fits them all: A for
    // elevation, A k for slope, g A / om for the potential, g A for its time derivative, A om for
    // velocity and A om^2 for acceleration.
    const double A = c.wave.A, om = c.wave.omega(), g = c.wave.g, k = c.wave.k;
    for (const double ta : {0.0, 3.37, 17.05}) {
      s.update_time(ta);
      ASSERT_FALSE(s.error_raised()) << s.error_message();
      // The points stay at or below z = 0, because above it the result depends on the expansion
      // order. The deepest, z = -6.9, is still above the shallowest sea floor, at 8 m.
      for (const auto& p : std::vector<std::array<double, 3>>{{0.0, 0.0, 0.0}, {31.7, -12.2, -2.5}, {-8.0, 44.0, -6.9}}) {
        const swd_test::Kin r = swd_test::closed_form(c.wave, c.frame, p[0], p[1], p[2], ta);
        // A lambda rather than a string: the check macros evaluate what is streamed into them only
        // on failure, so the text is not built for checks that pass.
        const auto msg = [&] { return "t " + std::to_string(ta) + " at " + std::to_string(p[0]) + "," +
                                      std::to_string(p[1]) + "," + std::to_string(p[2]); };
        EXPECT_NEAR(s.elev(p[0], p[1]), r.eta, 1e-4 * A) << msg();
        const w::SwdVec ge = s.grad_elev(p[0], p[1]);
        EXPECT_NEAR(ge[0], r.slope[0], 1e-4 * A * k) << msg();
        EXPECT_NEAR(ge[1], r.slope[1], 1e-4 * A * k) << msg();
        EXPECT_NEAR(s.phi(p[0], p[1], p[2]), r.phi, 1e-4 * g * A / om) << msg();
        EXPECT_NEAR(s.phi_t(p[0], p[1], p[2]), r.phit, 1e-4 * g * A) << msg();
        const w::SwdVec v = s.grad_phi(p[0], p[1], p[2]), a = s.acc_euler(p[0], p[1], p[2]);
        for (int q = 0; q < 3; ++q) {
          EXPECT_NEAR(v[q], r.vel[q], 1e-4 * A * om) << msg() << " velocity " << q;
          EXPECT_NEAR(a[q], r.acc[q], 1e-4 * A * om * om) << msg() << " acceleration " << q;
        }
      }
    }
  }
}

// Polynomial amplitudes in time: which schemes reproduce which degree exactly.
TEST(SwdInterpolation, EachSchemeIsExactUpToItsDegree) {
  struct Case {
    int ipol, degree;
    bool exact;
  };
  // A polynomial of degree 5 has six coefficients and one of degree 3 has four, which sets how
  // much stored data a scheme must use. Each scheme is also run one degree higher, where it must
  // miss; without those rows a comparison too weak to see an error would pass.
  const std::vector<Case> cases = {{0, 5, true}, {0, 6, false}, {1, 3, true}, {1, 4, false},
                                   {2, 3, true}, {2, 4, false}};
  const double dt = 0.4;
  for (const Case& c : cases) {
    SCOPED_TRACE("ipol " + std::to_string(c.ipol) + " degree " + std::to_string(c.degree));
    // p(t) = sum_m (0.3 + 0.1 m) (t - 0.2)^m, on steps at -dt, 0, dt, 2 dt
    auto p = [&](double t, double& v, double& d) {
      v = d = 0;
      for (int m = 0; m <= c.degree; ++m) {
        const double a = 0.3 + 0.1 * m;
        v += a * std::pow(t - 0.2, m);
        // The guard matters at s = 0.5, where t - 0.2 is zero: for m = 0 the factor would be
        // pow(0, -1), an infinity, and 0 times infinity is NaN. The m = 0 value is sound there,
        // since pow(0, 0) is 1.
        if (m > 0) d += a * m * std::pow(t - 0.2, m - 1);
      }
    };
    double f[4], g[4];
    // Index 1 is t = 0 and index 2 is t = dt, so the interval being interpolated lies between the
    // middle two entries. The outer two are the neighbours a scheme may use.
    for (int i = 0; i < 4; ++i) p((i - 1) * dt, f[i], g[i]);
    double worst = 0;
    for (const double s : {0.0, 0.17, 0.5, 0.83, 1.0}) {
      double v = 0, r = 0, vr = 0, rr = 0;
      // s runs from 0 to 1 over the interval, but the slope r comes back per unit of time and not
      // per unit of s, as it is compared with the derivative of p at s * dt.
      w::swd_interpolate(c.ipol, f, g, dt, s, v, r);
      p(s * dt, vr, rr);
      if (s == 0.0 || s == 1.0) {  // every scheme takes the stored value and slope at the ends
        EXPECT_NEAR(v, vr, 1e-12) << "value at s " << s;
        EXPECT_NEAR(r, rr, 1e-11) << "slope at s " << s;
      }
      worst = std::max({worst, std::fabs(v - vr), std::fabs(r - rr)});
    }
    // The gap between 1e-11 and 1e-6 keeps rounding apart from a true miss. For example, a cubic
    // that matches value and slope at both ends misses the quartic term 0.7 t^4 by 0.7 * 0.4^4 /
    // 16, about 1.1e-3, in the middle of the interval.
    if (c.exact)
      EXPECT_LT(worst, 1e-11);
    else
      EXPECT_GT(worst, 1e-6);
  }
}

// Through a whole file, the first and last intervals included: cubic amplitudes come back
// exactly from the C1 and C3 schemes.
TEST(SwdInterpolation, CubicAmplitudesComeBackExactlyThroughTheFile) {
  const std::string path = scratch("cubic.swd");
  swd_test::File f;
  // Six steps of 0.5 s cover 0 to 2.5 s. The step is a power of two, so the step times and the
  // cubics at them have no rounding in single precision, and that is what allows bounds of 1e-12
  // below.
  f.shp = 1, f.n = 2, f.dk = 0.05f, f.nsteps = 6, f.dt = 0.5f;
  // mode 1: h(t) = p(t) + i q(t), c(t) = q(t) - i p(t), cubics exact in single precision at the steps
  auto p = [](double t) { return 0.25 + 0.5 * t - 0.25 * t * t + 0.125 * t * t * t; };
  auto pd = [](double t) { return 0.5 - 0.5 * t + 0.375 * t * t; };
  auto q = [](double t) { return -0.5 + 0.125 * t * t * t; };
  auto qd = [](double t) { return 0.375 * t * t; };
  // c is -i times h, so at x = 0 the potential is Re c = q while the elevation is Re h = p. The
  // rates are stored next to the values and must be their exact derivatives, because the schemes
  // use both.
  f.steps = [&](int, double t, std::vector<C>& h, std::vector<C>& ht, std::vector<C>& c, std::vector<C>& ct) {
    h[1] = C(p(t), q(t)), ht[1] = C(pd(t), qd(t));
    c[1] = C(q(t), -p(t)), ct[1] = C(qd(t), -pd(t));
  };
  f.write(path);
  for (const int ipol : {1, 2}) {
    SCOPED_TRACE(ipol);
    w::SwdOptions o;
    o.ipol = ipol;
    w::SpectralWaveData s = open(path, {}, o);
    ASSERT_FALSE(s.error_raised()) << s.error_message();
    // 0.1 and 0.37 lie in the first interval, where there is no step before it, and 2.26 and 2.4
    // in the last, where there is none after it. 1.2 has neighbours on both sides, and 0.0 and 2.5
    // are the ends of the file.
    for (const double t : {0.0, 0.1, 0.37, 1.2, 2.0, 2.26, 2.4, 2.5}) {
      s.update_time(t);
      // at x = 0: elevation Re h; at x = pi / (2 dk): X = -i, elevation Im h
      const double xq = M_PI / (2 * 0.05f);
      EXPECT_NEAR(s.elev(0.0, 0.0), p(t), 1e-12) << t;
      // The quarter wave length must be formed from the single-precision 0.05f that the file
      // holds. With the double 0.05 the phase would be off by about 2e-8, far more than the bound
      // of 1e-12.
      EXPECT_NEAR(s.elev(xq, 0.0), q(t), 1e-12) << t;
      EXPECT_NEAR(s.phi(0.0, 0.0, 0.0), q(t), 1e-12) << t;
      EXPECT_NEAR(s.phi_t(0.0, 0.0, 0.0), qd(t), 1e-12) << t;
    }
  }
}

// One file with the mode j = 4 and a uniform part (j = 0); the options choose what is summed.
TEST(SwdReader, ComponentCountAndUniformPartChooseTheSum) {
  const std::string path = scratch("counts.swd");
  swd_test::File f;
  f.shp = 1, f.n = 6, f.dk = 0.1f, f.nsteps = 3, f.dt = 1.0f;
  // Amplitudes not set here stay zero. The values do not change with time, so the expected sums
  // hold whatever time the reader starts at.
  f.steps = [](int, double, std::vector<C>& h, std::vector<C>&, std::vector<C>& c, std::vector<C>&) {
    h[0] = 0.5, h[4] = 2.0, c[0] = 3.0, c[4] = 1.0;
  };
  f.write(path);
  struct Case {
    int nsumx;
    bool dc;
    double eta, phi;  // at (0, 0, 0)
  };
  // At the origin the phase factors are 1 and amplitudes simply add. A limit of 4 still includes j
  // = 4 and a limit of 3 drops it; -1 takes every component. The uniform part enters only with
  // dc_bias: 2.0 + 0.5 = 2.5 and 1.0 + 3.0 = 4.0, and with nsumx = 0 it is all that remains.
  for (const Case& c : std::vector<Case>{{-1, false, 2.0, 1.0}, {4, false, 2.0, 1.0}, {3, false, 0.0, 0.0},
                                         {-1, true, 2.5, 4.0}, {0, true, 0.5, 3.0}}) {
    SCOPED_TRACE("nsumx " + std::to_string(c.nsumx) + (c.dc ? " with dc" : ""));
    w::SwdOptions o;
    o.nsumx = c.nsumx, o.dc_bias = c.dc;
    w::SpectralWaveData s = open(path, {}, o);
    ASSERT_FALSE(s.error_raised()) << s.error_message();
    // No update_time comes first: a reader that opened without error must already have amplitudes
    // to evaluate.
    EXPECT_NEAR(s.elev(0.0, 0.0), c.eta, 1e-12);
    EXPECT_NEAR(s.phi(0.0, 0.0, 0.0), c.phi, 1e-12);
  }
}

// Above the still-water level the vertical function follows the expansion order.
TEST(SwdReader, VerticalFunctionAboveTheLevelFollowsTheOrder) {
  // k z = 0.3 is large enough to tell the forms apart: three terms give 1.345 and the exponential
  // 1.34986, against a relative bound of 1e-6.
  const double k = 0.4, z = 0.75;
  struct Case {
    int shp, file_order, norder;
    double d;
    double Z;  // expected phi at (0, 0, z) with c_j = 1
  };
  const double taylor3 = 1 + k * z + k * z * k * z / 2;
  // The finite-depth ratio cosh(k(z + d)) / cosh(k d) equals (1 + R)/2 e^(kz) + (1 - R)/2 e^(-kz)
  // with R = tanh(k d). At order 2, S2 = 1.3 replaces e^(kz) and 1/S2 replaces e^(-kz), giving
  // about 1.2905 where the full ratio is about 1.3389.
  const double R = std::tanh(k * 5.0), S2 = 1 + k * z;
  const std::vector<Case> cases = {
      {1, 1, 0, -1, 1.0},                               // linear file: the value at z = 0
      {1, 3, 0, -1, taylor3},                           // the file's order, three terms
      {1, 1, 3, -1, taylor3},                           // the requested order
      {1, 1, -1, -1, std::exp(k * z)},                  // the exponential itself
      {1, -1, 0, -1, std::exp(k * z)},                  // a fully nonlinear file
      {2, 2, 0, 5.0, 0.5 * (1 + R) * S2 + 0.5 * (1 - R) / S2},
      {2, 1, -1, 5.0, std::cosh(k * (z + 5.0)) / std::cosh(k * 5.0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("shape " + std::to_string(c.shp) + " order " + std::to_string(c.file_order) + " norder " +
                 std::to_string(c.norder));
    const std::string path = scratch("above.swd");
    swd_test::File f;
    f.shp = c.shp, f.n = 1, f.dk = static_cast<float>(k), f.nsteps = 2, f.dt = 1.0f, f.order = c.file_order;
    f.d = static_cast<float>(c.d);
    // With one unit amplitude and x = y = 0 the phase factor is 1, so phi is the vertical function
    // itself.
    f.steps = [](int, double, std::vector<C>&, std::vector<C>&, std::vector<C>& cc, std::vector<C>&) { cc[1] = 1.0; };
    f.write(path);
    w::SwdOptions o;
    o.norder = c.norder;
    w::SpectralWaveData s = open(path, {}, o);
    ASSERT_FALSE(s.error_raised()) << s.error_message();
    EXPECT_NEAR(s.phi(0.0, 0.0, z), c.Z, 1e-6 * c.Z);
  }
}

// Amplitude kind 3 stores elevation without potential. Potential queries must then return exactly
// zero, while the elevation still follows the wave, here at 1.1 s, between two steps.
TEST(SwdReader, ElevationOnlyFileHasNoPotential) {
  const std::string path = scratch("elev_only.swd");
  const Airy wave{1.0, 2 * M_PI / 40, 0.0, 0.0, -1.0};
  swd_test::File f = swd_test::one_mode(1, wave, 2, 0, 20, 0.2f);
  f.amp = 3;
  f.write(path);
  w::SpectralWaveData s = open(path, {});
  ASSERT_FALSE(s.error_raised()) << s.error_message();
  s.update_time(1.1);
  EXPECT_NEAR(s.elev(3.0, 0.0), swd_test::closed_form(wave, {}, 3.0, 0.0, 0.0, 1.1).eta, 1e-4);
  EXPECT_EQ(s.phi(3.0, 0.0, -1.0), 0.0);
  EXPECT_EQ(s.grad_phi(3.0, 0.0, -1.0)[0], 0.0);
  EXPECT_EQ(s.phi_t(3.0, 0.0, -1.0), 0.0);
}

TEST(SwdReader, TimesUpToTheLastStepAreServedAndBeyondRefused) {
  const std::string path = scratch("span.swd");
  const Airy wave{1.0, 2 * M_PI / 40, 0.0, 0.0, -1.0};
  swd_test::one_mode(1, wave, 2, 0, 11, 0.5f).write(path);  // file times 0 .. 5 s
  // The offset shifts the caller's clock: file time is caller time plus t0. With t0 = 1.5 the 5 s
  // of file end at 3.5 s for the caller.
  w::SpectralWaveData s = open(path, {0.0, 0.0, 1.5, 0.0});
  ASSERT_FALSE(s.error_raised()) << s.error_message();
  EXPECT_DOUBLE_EQ(s.tmax(), 3.5);
  EXPECT_EQ(s.get_int("nsteps"), 11);
  s.update_time(3.5);
  EXPECT_FALSE(s.error_raised()) << s.error_message();
  EXPECT_NEAR(s.elev(1.0, 0.0), swd_test::closed_form(wave, {0, 0, 1.5, 0}, 1.0, 0.0, 0.0, 3.5).eta, 1e-4);
  // 3.6 s would be 5.1 s in the file. The refusal must also change what later queries return: the
  // elevation becomes 0 instead of staying at the last good time.
  s.update_time(3.6);
  ASSERT_TRUE(s.error_raised());
  EXPECT_NE(s.error_message().find(path), std::string::npos) << s.error_message();
  EXPECT_EQ(s.elev(1.0, 0.0), 0.0);
}

TEST(SwdReader, RefusedFilesAndArgumentsNameTheFile) {
  constexpr std::size_t kAllSteps = ~std::size_t{0};  // the four steps and 6 bytes of the header
  struct Case {
    const char* name;
    std::function<void(swd_test::File&)> edit;
    std::size_t drop = 0;
    w::SwdOptions options{};
    double t0 = 0.0;
    const char* why;
  };
  const Airy wave{1.0, 2 * M_PI / 40, 0.0, 0.0, -1.0};
  w::SwdOptions too_many;
  too_many.nsumx = 6;
  w::SwdOptions too_many_y;
  too_many_y.nsumy = 4;
  w::SwdOptions bad_ipol;
  bad_ipol.ipol = 3;
  // A null edit leaves the file well formed, so the refusal comes from the cut or the arguments.
  // The four steps of 0.5 s end at 1.5 s, which makes an offset of 2.0 too late, and nsumy = 4 is
  // one more than ny = 3.
  const std::vector<Case> cases = {
      {"big_endian", [](swd_test::File& f) { f.magic = 12.5f; }, 0, {}, 0.0, "magic number"},
      {"format_101", [](swd_test::File& f) { f.fmt = 101; }, 0, {}, 0.0, "unknown format code fmt = 101"},
      {"shape_7", [](swd_test::File& f) { f.shp = 7; }, 0, {}, 0.0, "unknown shape class shp = 7"},
      {"amplitude_kind_2", [](swd_test::File& f) { f.amp = 2; }, 0, {}, 0.0, "amplitude kind amp = 2"},
      {"inside_last_step", nullptr, 8, {}, 0.0, "ends inside time step 4 of 4"},
      {"inside_header", nullptr, kAllSteps, {}, 0.0, "ends inside its header"},
      {"no_step", [](swd_test::File& f) { f.nsteps = 0; }, 0, {}, 0.0, "no time step"},
      {"negative_offset", nullptr, 0, {}, -0.5, "negative"},
      {"offset_beyond_file", nullptr, 0, {}, 2.0, "beyond the last time step"},
      {"too_many_x", nullptr, 0, too_many, 0.0, "nsumx = 6"},
      {"too_many_y", [](swd_test::File& f) { f.shp = 4, f.nx = 5, f.ny = 3, f.dkx = 0.1f, f.dky = 0.1f; }, 0,
       too_many_y, 0.0, "nsumy = 4"},
      {"interpolation_3", nullptr, 0, bad_ipol, 0.0, "ipol = 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = scratch(std::string(c.name) + ".swd");
    swd_test::File f = swd_test::one_mode(1, wave, 2, 0, 4, 0.5f);
    if (c.edit) c.edit(f);
    // A step holds four fields of complex values, 8 bytes each, so four steps take 4 * 4 * 8 *
    // values() bytes; 6 more cut into the header. It is computed after the edit because that may
    // change the counts.
    f.write(path, c.drop == kAllSteps ? 4u * 4u * 8u * static_cast<std::size_t>(f.values()) + 6u : c.drop);
    w::SpectralWaveData s(path, 0.0, 0.0, c.t0, 0.0, 1025.0, c.options);
    ASSERT_TRUE(s.error_raised());
    EXPECT_NE(s.error_message().find(c.why), std::string::npos) << s.error_message();
    EXPECT_NE(s.error_message().find(path), std::string::npos) << s.error_message();
  }
  w::SpectralWaveData missing(scratch("absent.swd"), 0, 0, 0, 0, 1025, {});
  EXPECT_TRUE(missing.error_raised());
  EXPECT_NE(missing.error_message().find("absent.swd"), std::string::npos);
}

// Headers whose component counts ask for more than the file holds, or more than 32-bit counts
// can number, are refused before any table is sized from them: the value count of a step,
// (2 ny + 1)(nx + 1) or n + 1, is formed in 64 bits and bounded by the file's size.
TEST(SwdReader, MalformedHeaderCountsAreRefusedBeforeAnyTableIsSized) {
  struct Case {
    const char* name;
    std::function<void(swd_test::File&)> edit;
    std::size_t pad;  // bytes written after the header
    const char* why;
  };
  // The second row gives 4294967295 * 2147483647, which still fits below 2^63. 1001 values need
  // 32032 bytes a step, more than the 8000 present. For n = 3 a step is 4 * 4 * 8 = 128 bytes,
  // exactly the padding, so step 2 is the first one missing.
  const std::vector<Case> cases = {
      // 641 x 6700417 = 2^32 + 1: the 32-bit product would be 1, and 32 bytes one step of it
      {"product_wraps_to_one", [](swd_test::File& f) { f.shp = 4, f.nx = 6700416, f.ny = 320; }, 32,
       "nx = 6700416 and ny = 320 ask for 4294967297 values a field"},
      {"largest_counts", [](swd_test::File& f) { f.shp = 5, f.nx = 2147483646, f.ny = 2147483647, f.d = 30.0f; }, 64,
       "nx = 2147483646 and ny = 2147483647 ask for 9223372030412324865 values a field"},
      {"count_at_the_integer_limit", [](swd_test::File& f) { f.shp = 1, f.n = 2147483647; }, 64,
       "n = 2147483647 ask for 2147483648 values a field"},
      {"first_step_cut_short", [](swd_test::File& f) { f.shp = 2, f.n = 1000, f.d = 30.0f; }, 8000,
       "ends inside time step 1 of 1: the component counts n = 1000 ask for 1001 values a field"},
      {"steps_beyond_the_file", [](swd_test::File& f) { f.shp = 1, f.n = 3, f.nsteps = 2147483647, f.dt = 0.1f; },
       4 * 4 * 8, "ends inside time step 2 of 2147483647"},
      {"sea_floor_count", [](swd_test::File& f) { f.shp = 3, f.n = 4, f.nh = 2147483647, f.nsf = 2; }, 64,
       "sea-floor component count nh = 2147483647"},
      {"negative_count", [](swd_test::File& f) { f.shp = 4, f.nx = -2, f.ny = 1; }, 64, "negative component counts"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = scratch(std::string(c.name) + ".swd");
    swd_test::File f;
    // Both kinds of spacing get a usable value before the edit, so the counts are what is odd
    // about the header.
    f.dk = f.dkx = f.dky = 0.1f;
    c.edit(f);
    f.write(path);  // the header alone: no step function
    {
      // The inner block closes the stream, so the padding is on disk before the reader looks at
      // the file's size.
      std::ofstream out(path, std::ios::binary | std::ios::app);
      const std::string zeros(c.pad, '\0');
      out.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
    }
    w::SpectralWaveData s(path, 0.0, 0.0, 0.0, 0.0, 1025.0, {});
    ASSERT_TRUE(s.error_raised());
    EXPECT_NE(s.error_message().find(c.why), std::string::npos) << s.error_message();
    EXPECT_NE(s.error_message().find(path), std::string::npos) << s.error_message();
    EXPECT_EQ(s.elev(1.0, 2.0), 0.0);
  }
}

TEST(SwdReader, MetadataByKey) {
  const std::string path = scratch("meta.swd");
  swd_test::File f;
  // The real values have exact single-precision forms, so the checks below can ask for equality
  // after the conversion to double.
  f.shp = 5, f.nx = 7, f.ny = 3, f.dkx = 0.25f, f.dky = 0.5f, f.d = 42.0f, f.nsteps = 3, f.dt = 0.25f, f.order = 3;
  f.prog = "wavegen 1.2";
  f.steps = [](int, double, std::vector<C>&, std::vector<C>&, std::vector<C>&, std::vector<C>&) {};
  f.write(path);
  w::SpectralWaveData s = open(path, {});
  ASSERT_FALSE(s.error_raised()) << s.error_message();
  EXPECT_EQ(s.get_int("shp"), 5);
  EXPECT_EQ(s.get_int("nx"), 7);
  EXPECT_EQ(s.get_int("ny"), 3);
  EXPECT_EQ(s.get_int("order"), 3);
  EXPECT_EQ(s.get_real("d"), 42.0);
  EXPECT_EQ(s.get_real("dt"), 0.25);
  EXPECT_EQ(s.get_chr("prog"), "wavegen 1.2");
  EXPECT_FALSE(s.error_raised());
  (void)s.get_int("unknown");
  // The flag was still clear after the known keys, so it is the unknown key that raises it.
  EXPECT_TRUE(s.error_raised());
}

}  // namespace
