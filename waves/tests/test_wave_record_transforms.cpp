// The record transforms against records with known spectra: the window's weights and mean
// square, the padding's layout, single cosines and sines on the transform grid (phases at t = 0
// whatever the first sample's time, the shift to the wave frame, the Nyquist term), the band's
// index range, the general transform and the sea-state statistics.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "waves/wave_inputs.hpp"
#include "waves/wave_record_transforms.hpp"

namespace w = kelvo::waves;
using kelvo::FArray;

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Rec {
  FArray<double, 1> t, eta;
};

// n samples t_i = t1 + (i - 1) dt of f(t).
Rec sampled(int n, double t1, double dt, const std::function<double(double)>& f) {
  Rec r{FArray<double, 1>(n), FArray<double, 1>(n)};
  for (int i = 1; i <= n; ++i) r.t(i) = t1 + (i - 1) * dt, r.eta(i) = f(r.t(i));
  return r;
}

w::AiryComponentSet transform(const Rec& r, int n, double wmin = 0, double wmax = 0, double x0 = 0) {
  w::AiryComponentSet c;
  w::airy_components({n, 0, 9.81f, 1.0f, 0.0f, 0.0, x0, 0.0, r.eta, r.t, wmin, wmax}, c);
  return c;
}

// The phase difference reduced to (-pi, pi].
double phase_diff(double a, double b) { return std::remainder(a - b, 2 * kPi); }

}  // namespace

TEST(RecordWindow, WeightsTapersAndMeanSquare) {
  const int n = 2000;
  FArray<double, 1> ones(n), out;
  for (int i = 1; i <= n; ++i) ones(i) = 1.0;
  struct Case {
    float r;
    int flat_from, flat_to;  // the samples of weight 1
  };
  // r = 0.1: 100 samples in each taper; r = 1: no flat part (the middle sample reaches 1)
  for (const Case c : {Case{0.1f, 101, 1900}, Case{1.0f, 1000, 1000}}) {
    SCOPED_TRACE(c.r);
    w::airy_tukey_window(out, ones, c.r, n);
    const int m = static_cast<int>(n * c.r);
    EXPECT_EQ(w::airy_transform_state.taper_length, m);
    double sq = 0;
    for (int j = 1; j <= n; ++j) {
      const int from_end = std::min(j, n - j);
      const double want = 2 * from_end <= m ? 0.5 * (1 - std::cos(2 * kPi * from_end / m)) : 1.0;
      ASSERT_NEAR(out(j), want, 2e-6) << j;
      if (j >= c.flat_from && j <= c.flat_to) {
        EXPECT_NEAR(out(j), 1.0, 1e-6) << j;
      }
      sq += out(j) * out(j);
    }
    EXPECT_NEAR(out(1), 0.5 * (1 - std::cos(2 * kPi / m)), 1e-6);
    EXPECT_NEAR(out(n), 0.0, 1e-6);
    // the divisor of the Fourier coefficients is the window's mean square
    EXPECT_NEAR(sq / n, 1 - 0.625 * c.r, 2e-3);
  }
  // r = 0 and a taper shorter than two samples leave the record as it is
  const Rec r = sampled(10, 0, 1, [](double t) { return std::sin(t) + 0.3; });
  for (const float ratio : {0.0f, 0.1f, 0.15f}) {
    w::airy_tukey_window(out, r.eta, ratio, 10);
    for (int i = 1; i <= 10; ++i) EXPECT_EQ(out(i), r.eta(i)) << ratio << " " << i;
  }
}

TEST(RecordPadding, ZerosAroundTheRecordOnItsGrid) {
  const Rec r = sampled(4, 2.0, 0.5, [](double t) { return t; });
  FArray<double, 1> e, t;
  struct Case {
    int p;
    std::vector<double> eta, times;
  };
  for (const Case& c : {Case{3, {0, 2, 2.5, 3, 3.5, 0, 0}, {1.5, 2, 2.5, 3, 3.5, 4, 4.5}},
                        Case{4, {0, 0, 2, 2.5, 3, 3.5, 0, 0}, {1, 1.5, 2, 2.5, 3, 3.5, 4, 4.5}},
                        Case{0, {2, 2.5, 3, 3.5}, {2, 2.5, 3, 3.5}}}) {
    w::airy_zero_pad(4, c.p, r.eta, r.t, e, t, 0.5);
    ASSERT_EQ(e.size(), c.eta.size());
    for (std::size_t k = 0; k < c.eta.size(); ++k) {
      EXPECT_EQ(e(k + 1), c.eta[k]) << c.p << " " << k;
      EXPECT_DOUBLE_EQ(t(k + 1), c.times[k]) << c.p << " " << k;
    }
  }
}

TEST(RecordDft, OneComponentOnTheGridComesBackAlone) {
  kelvo::waves::sea_module.SEA_DEPTH = -1.0f;
  const int n = 64, j0 = 5;
  const double dt = 0.5, a = 0.7, w0 = 2 * kPi * j0 / (n * dt);
  struct Case {
    const char* name;
    double t1, shift, eps;  // first time; the record is a cos(w0 (t - shift)) ... with phase eps
  };
  // eta(t) = a cos(-w0 t + eps): a cosine has eps = 0, a sine eps = pi/2, whatever t_1
  for (const Case c : {Case{"cosine", 0, 0, 0}, Case{"sine", 0, 0, kPi / 2}, Case{"from_5_dt", 5 * dt, 0, 0},
                       Case{"from_-3_dt", -3 * dt, 0, 0.4}, Case{"from_2.5_dt", 2.5 * dt, 0, 1.1}}) {
    SCOPED_TRACE(c.name);
    const Rec r = sampled(n, c.t1, dt, [&](double t) { return a * std::cos(-w0 * t + c.eps); });
    const w::AiryComponentSet s = transform(r, n);
    ASSERT_EQ(s.amp.size(), 32u);
    EXPECT_NEAR(s.omega(j0), w0, 1e-6);
    EXPECT_NEAR(s.amp(j0), a, 1e-6);
    EXPECT_NEAR(phase_diff(s.eps(j0), c.eps), 0.0, 1e-6);
    EXPECT_NEAR(s.k(j0), w0 * w0 / 9.81, 1e-7 * s.k(j0));  // g and 2 pi in single precision
    for (int j = 1; j <= 32; ++j) {
      if (j != j0) {
        EXPECT_LT(s.amp(j), 1e-5) << j;
      }
    }
    // both sums give the record back
    for (int i = 1; i <= n; ++i) {
      EXPECT_NEAR(s.comp_sum(i), r.eta(i), 1e-6) << i;
    }
  }
}

TEST(RecordDft, PhaseAtTheWaveFrameOriginAndFiniteDepth) {
  const int n = 128, j0 = 9;
  const double dt = 0.25, w0 = 2 * kPi * j0 / (n * dt), x0 = 12.0;
  for (const float depth : {-1.0f, 3.0f}) {
    kelvo::waves::sea_module.SEA_DEPTH = depth;
    double k = w0 * w0 / 9.81;  // the dispersion root at depth 3 by Newton's method
    for (int it = 0; it < 100 && depth > 0; ++it)
      k -= (9.81 * k * std::tanh(3 * k) - w0 * w0) / (9.81 * std::tanh(3 * k) + 9.81 * 3 * k / std::pow(std::cosh(3 * k), 2));
    // the record at (x0, 0) of a cos(k x - w0 t + 0.3)
    const Rec r = sampled(n, 0, dt, [&](double t) { return std::cos(k * x0 - w0 * t + 0.3); });
    const w::AiryComponentSet s = transform(r, n, 0, 0, x0);
    EXPECT_NEAR(s.k(j0), k, 1e-5 * k) << depth;
    EXPECT_NEAR(phase_diff(s.eps(j0), 0.3), 0.0, 2e-4) << depth;
  }
  kelvo::waves::sea_module.SEA_DEPTH = -1.0f;
}

TEST(RecordDft, NyquistTermAndFourierSum) {
  const int n = 16;
  // alternating samples: the Nyquist cosine of amplitude 1, and a mean-free mix below it
  const Rec r = sampled(n, 0, 1.0, [](double t) {
    return std::cos(kPi * t) + 0.5 * std::sin(2 * kPi * 3 * t / 16) - 0.2 * std::cos(2 * kPi * 5 * t / 16);
  });
  const w::AiryComponentSet s = transform(r, n);
  EXPECT_NEAR(s.amp(8), 1.0, 1e-6);
  EXPECT_NEAR(s.amp(3), 0.5, 1e-6);
  EXPECT_NEAR(s.amp(5), 0.2, 1e-6);
  for (int i = 1; i <= n; ++i) {
    EXPECT_NEAR(s.fourier_sum(i), r.eta(i), 1e-6) << i;
    EXPECT_NEAR(s.comp_sum(i), r.eta(i), 1e-6) << i;
  }
}

TEST(RecordDft, IndexRangeOfTheBand) {
  struct Case {
    int n;
    double wmin, wmax;
    int first, last;
  };
  // dt = 0.1: N = 1000 has d omega = 0.06283 (Nyquist 31.416 at X = 500)
  const Case cases[] = {{1000, 0.5, 1.0, 7, 16},    {1000, 0.0, 0.0, 1, 500},  {1000, 0.05, 40.0, 1, 500},
                        {1000, 0.5, 31.42, 7, 500}, {1000, 0.0628, 0.0629, 1, 2},
                        // N = 1001: X = 500, X d omega = 31.385 below the Nyquist frequency
                        {1001, 0.0, 31.40, 1, 500}, {1001, 0.0, 31.37, 1, 500}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.n << " " << c.wmin << " " << c.wmax);
    const Rec r = sampled(c.n, 0, 0.1, [](double t) { return std::cos(3 * t); });
    const w::AiryComponentSet s = transform(r, c.n, c.wmin, c.wmax);
    EXPECT_EQ(s.first, c.first);
    EXPECT_EQ(s.last, c.last);
  }
}

TEST(RecordGft, CosineOverItsPeriodAndMatchingSums) {
  const int n = 401;
  const double dt = 0.05, period = (n - 1) * dt, w0 = 2 * kPi * 4 / period;
  const Rec r = sampled(n, 0, dt, [&](double t) { return 0.8 * std::cos(w0 * t - 0.6); });
  w::AiryComponentSet s;
  w::airy_gft({20, n, 0, dt, period, 9.81f, 1.0f, 0.0f, 0.0, 0.0, 0.0, r.eta, r.t}, s);
  EXPECT_NEAR(s.omega(4), w0, 1e-6);
  EXPECT_NEAR(s.amp(4), 0.8, 5e-3);
  EXPECT_NEAR(phase_diff(s.eps(4), 0.6), 0.0, 5e-3);
  for (int j = 1; j <= 20; ++j) {
    if (j != 4) {
      EXPECT_LT(s.amp(j), 1e-2) << j;
    }
  }
  for (int i = 1; i <= n; ++i) EXPECT_NEAR(s.comp_sum(i), s.fourier_sum(i), 1e-9) << i;
}

TEST(RecordSeaState, MomentsPeakAndEmptySets) {
  FArray<double, 1> a(4), om(4);
  a(1) = 1, a(2) = 1, a(3) = 0.5, a(4) = 0;
  om(1) = 0.5, om(2) = 1.0, om(3) = 2.0, om(4) = 3.0;
  w::AirySeaState s;
  w::airy_sea_state(a, om, s, 2);
  EXPECT_NEAR(s.hs, 4.0, 1e-6);
  EXPECT_NEAR(s.tz, 2 * kPi * std::sqrt(1.6), 1e-5);
  EXPECT_NEAR(s.tp, 2 * kPi / 0.5, 1e-6);  // the first of the equal maxima
  EXPECT_NEAR(w::airy_transform_state.m2, 0.625, 1e-7);
  w::airy_sea_state_range(a, om, s, 2, 3);  // m0 = 0.625, m2 = 0.5 + 0.5
  EXPECT_NEAR(s.hs, 4 * std::sqrt(0.625), 1e-6);
  EXPECT_NEAR(s.tz, 2 * kPi * std::sqrt(0.625), 1e-5);
  EXPECT_NEAR(s.tp, 2 * kPi, 1e-6);
  for (const auto& [i1, i2] : {std::pair{4, 4}, std::pair{3, 2}}) {
    w::airy_sea_state_range(a, om, s, i1, i2);
    EXPECT_EQ(s.hs, 0.0);
    EXPECT_EQ(s.tz, 0.0);
    EXPECT_EQ(s.tp, 0.0);
  }
}

TEST(RecordTrapezoid, LinearValuesAndShortTables) {
  FArray<double, 1> f(5);
  for (int i = 1; i <= 5; ++i) f(i) = 2.0 * i;
  EXPECT_DOUBLE_EQ(w::airy_trapezoid(0.5, f, 5), 12.0);  // 0.25 (6 + 10 + 14 + 18)
  EXPECT_EQ(w::airy_trapezoid(0.5, f, 1), 0.0);
}
