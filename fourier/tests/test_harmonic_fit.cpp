// The least-squares harmonic fit against series of known harmonics, the extra frequencies, a
// singular window, and the phase in degrees.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fourier/harmonic_fit.hpp"
#include "fourier/tests/fourier_fixture.hpp"

namespace kelvo::fourier::test {
namespace {

// For nf frequencies a column of coef holds the cosine coefficients in rows 1 to nf, the sine
// coefficients in nf + 1 to 2 nf and the mean in row 2 nf + 1. Each column is one series. The
// status starts at -1, so a fit that leaves it unset cannot pass for a success.
struct Fit {
  FArray<float, 2> coef;
  int status = -1;
};

// Samples of y(t) = mean + sum a_k cos(w_k t) + b_k sin(w_k t) at the times.
FArray<float, 2> sampled(const std::vector<double>& t, double mean, const std::vector<double>& w,
                         const std::vector<double>& a, const std::vector<double>& b, int ncol = 1) {
  FArray<float, 2> s(ncol, static_cast<int>(t.size()));
  for (int c = 1; c <= ncol; ++c)
    for (std::size_t j = 0; j < t.size(); ++j) {
      // Series c is the first series times c, mean included. Its coefficients must then also be c
      // times as large, which exposes any mixing of the columns.
      double v = mean * c;
      for (std::size_t k = 0; k < w.size(); ++k) v += c * (a[k] * std::cos(w[k] * t[j]) + b[k] * std::sin(w[k] * t[j]));
      s(c, static_cast<int>(j) + 1) = static_cast<float>(v);
    }
  return s;
}

FArray<float, 1> as_array(const std::vector<double>& v) {
  FArray<float, 1> a(static_cast<int>(v.size()));
  for (std::size_t i = 0; i < v.size(); ++i) a(static_cast<int>(i) + 1) = static_cast<float>(v[i]);
  return a;
}

class HarmonicFit : public InScratchDir {
 protected:
  Fit fit(const std::vector<double>& w, const std::vector<double>& t, const FArray<float, 2>& s, int ifirst,
          int ilast, bool mean_given = false, float given = 0.0f) {
    Fit f;
    // The number of series is derived from the sizes, so s must hold exactly one sample per series
    // for each time.
    const int nfreq = static_cast<int>(w.size()), ncol = static_cast<int>(s.size() / t.size());
    f.coef.resize(2 * nfreq + 1, ncol);
    f.coef.fill(0.0f);
    // A given mean is an input in the last row of coef, the same row that receives the average
    // otherwise. It has to be written after the fill with zeros.
    if (mean_given)
      for (int c = 1; c <= ncol; ++c) f.coef(2 * nfreq + 1, c) = given;
    // The fit is expected to return even for a singular matrix. That failure shows in the status
    // and in the listing, not as a program stop.
    EXPECT_EQ(run_with_listing([&] {
                fourint(LISTING_UNIT, nfreq, ncol, as_array(w), as_array(t), s, ifirst, ilast, f.coef, mean_given,
                        f.status);
              }),
              -1);
    return f;
  }
};

std::vector<double> even_times(double t0, double dt, int n) {
  std::vector<double> t(static_cast<std::size_t>(n));
  // Each time is computed from its index rather than by adding up dt, so rounding errors do not
  // pile up along the window.
  for (int j = 0; j < n; ++j) t[static_cast<std::size_t>(j)] = t0 + dt * j;
  return t;
}

TEST_F(HarmonicFit, RecoversTheHarmonicsOfASeries) {
  struct Case {
    std::string name;
    std::vector<double> t;
    std::vector<double> w, a, b;
    double mean;
    double tol;
  };
  // unequal spacing: the samples crowd and thin out along the window
  std::vector<double> uneven;
  // The step is 0.015 give or take about 0.0001, so the times still increase strictly.
  for (int j = 0; j <= 4000; ++j) uneven.push_back(3.0 + 60.0 * (j / 4000.0) + 0.4 * std::sin(j / 4000.0 * 20.0) / 20.0);
  // The first window is 60 long and holds six periods of 10, where mean, cosine and sine do not
  // disturb one another, hence the tightest tolerance. The other windows cut periods short, so the
  // subtracted average takes up a little of the harmonics and the tolerances are wider.
  const std::vector<Case> cases = {
      {"one frequency, whole periods", even_times(0.0, 0.01, 6001), {0.6283185}, {1.5}, {-0.75}, 2.0, 2e-4},
      {"three frequencies, window not starting at 0", even_times(12.5, 0.02, 4001), {0.4, 0.9, 1.3}, {1.0, -0.3, 0.05},
       {0.2, 0.6, -0.4}, -0.5, 2e-3},
      {"unequal spacing", uneven, {0.5, 1.1}, {0.8, 0.1}, {-0.2, 0.3}, 0.0, 3e-3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FArray<float, 2> s = sampled(c.t, c.mean, c.w, c.a, c.b, 2);
    const Fit f = fit(c.w, c.t, s, 1, static_cast<int>(c.t.size()));
    ASSERT_EQ(f.status, 0);
    const int nf = static_cast<int>(c.w.size());
    for (int col = 1; col <= 2; ++col)
      for (int k = 1; k <= nf; ++k) {
        EXPECT_NEAR(f.coef(k, col), col * c.a[static_cast<std::size_t>(k - 1)], c.tol * col) << k;
        EXPECT_NEAR(f.coef(nf + k, col), col * c.b[static_cast<std::size_t>(k - 1)], c.tol * col) << k;
      }
    // the mean of the fit is the plain sample average
    double avg = 0;
    // The mean is not an unknown of the least-squares system. It is compared with the average of
    // the single-precision samples, because over broken periods that average differs from the mean
    // put into the series.
    for (int j = 1; j <= static_cast<int>(c.t.size()); ++j) avg += s(1, j);
    avg /= static_cast<double>(c.t.size());
    EXPECT_NEAR(f.coef(2 * nf + 1, 1), avg, 1e-4 * (1 + std::fabs(avg)));
  }
}

TEST_F(HarmonicFit, GivenMeanIsSubtractedAndKept) {
  const auto t = even_times(0.0, 0.01, 6001);
  const FArray<float, 2> s = sampled(t, 2.0, {0.6283185}, {1.0}, {0.5});
  const Fit f = fit({0.6283185}, t, s, 1, 6001, true, 1.25f);
  ASSERT_EQ(f.status, 0);
  // Row 3 is the mean row for one frequency. The comparison is exact because a given mean must
  // come back unchanged, although the series itself has mean 2.
  EXPECT_EQ(f.coef(3, 1), 1.25f);
  // the offset left in the centred series leaks into the harmonics only through the window
  // ends: over whole periods the cosine and sine coefficients stay near their values
  EXPECT_NEAR(f.coef(1, 1), 1.0, 5e-3);
  EXPECT_NEAR(f.coef(2, 1), 0.5, 5e-3);
}

TEST_F(HarmonicFit, ExtraFrequenciesAreFittedJointlyAndOnlyPrinted) {
  const auto t = even_times(0.0, 0.02, 3001);
  const FArray<float, 2> s = sampled(t, 0.0, {0.5, 1.7}, {1.0, 0.8}, {0.0, 0.0});
  // This fit must come before the extra frequency is set, since fourint takes the extra
  // frequencies from the global parameters. It serves as the comparison for the joint fit.
  const Fit alone = fit({0.5}, t, s, 1, 3001);
  fourier_parameters.NEXTRA = 1;
  fourier_parameters.EXTRA[0] = 1.7f;
  const Fit joint = fit({0.5}, t, s, 1, 3001);
  ASSERT_EQ(joint.status, 0);
  EXPECT_NEAR(joint.coef(1, 1), 1.0, 2e-3);
  // Over a window of 60 the component at 1.7 does not complete whole periods, so a fit that leaves
  // it out assigns part of it to 0.5. Fitting both together has to bring the coefficient closer to
  // 1.
  EXPECT_GT(std::fabs(alone.coef(1, 1) - 1.0f), std::fabs(joint.coef(1, 1) - 1.0f));
  fio::close_all_units();
  const auto lis = lines_of("listing.txt");
  // The extra frequency has no row in coef, so its coefficients show up in the listing alone: a
  // heading and a value line for the real part, then the same for the imaginary part.
  ASSERT_EQ(lis.size(), 4u);
  EXPECT_NE(lis[0].find("Period:"), std::string::npos);
  EXPECT_NE(lis[0].find("s  Real parts"), std::string::npos);
  EXPECT_NEAR(std::stod(lis[1]), 0.8, 2e-3);
  EXPECT_NE(lis[2].find("s  Imaginary parts"), std::string::npos);
}

TEST_F(HarmonicFit, ASingleSampleWindowFailsWithItsMessage) {
  const auto t = even_times(0.0, 0.1, 10);
  const FArray<float, 2> s = sampled(t, 1.0, {1.0}, {1.0}, {0.0});
  // With first and last sample equal, the window has length zero. The integrals over it vanish,
  // and the matrix is zero and cannot be decomposed.
  const Fit f = fit({1.0}, t, s, 5, 5);
  EXPECT_NE(f.status, 0);
  fio::close_all_units();
  EXPECT_TRUE(has_line(lines_of("listing.txt"), " ERROR: Error decomposing matrix in fourint"));
}

// The fit as the closed-form Gram matrix and the trapezoid sums describe it, in double precision,
// with a plain Gaussian elimination: the reference of the fit's coefficients.
std::vector<std::vector<double>> reference_fit(const std::vector<double>& w, const std::vector<double>& t,
                                               const std::vector<std::vector<double>>& y, int ifirst, int ilast,
                                               const std::vector<double>& given_mean) {
  // The unknowns are m cosine and m sine coefficients. The system is stored with the right-hand
  // side as an extra column, at index n.
  const int m = static_cast<int>(w.size()), n = 2 * m;
  const double t1 = t[static_cast<std::size_t>(ifirst - 1)], t2 = t[static_cast<std::size_t>(ilast - 1)];
  std::vector<std::vector<double>> out;
  for (std::size_t p = 0; p < y.size(); ++p) {
    double mean = 0;
    // An empty list asks for the average over the window, both ends included. Otherwise entry p is
    // the mean to subtract from series p.
    if (given_mean.empty()) {
      for (int j = ifirst; j <= ilast; ++j) mean += y[p][static_cast<std::size_t>(j - 1)];
      mean /= (ilast - ifirst + 1);
    } else {
      mean = given_mean[p];
    }
    std::vector<std::vector<double>> a(static_cast<std::size_t>(n), std::vector<double>(static_cast<std::size_t>(n + 1)));
    auto cc = [&](double wi, double wj) {  // integral of cos wi t cos wj t
      // The product of two cosines is half the sum of the cosines of the sum and difference
      // frequencies, and each part is integrated in closed form. For f = 0 the integrand is
      // constant, which gives half the window length. This branch is needed on the diagonal, where
      // the difference is zero.
      auto part = [&](double f) { return f == 0 ? 0.5 * (t2 - t1) : 0.5 / f * (std::sin(f * t2) - std::sin(f * t1)); };
      return part(wi + wj) + part(wj - wi);
    };
    auto ss = [&](double wi, double wj) {
      auto part = [&](double f) { return f == 0 ? 0.5 * (t2 - t1) : 0.5 / f * (std::sin(f * t2) - std::sin(f * t1)); };
      // For two sines the sum-frequency part enters with a minus sign.
      return part(wj - wi) - part(wi + wj);
    };
    auto cs = [&](double wi, double wj) {  // integral of cos wi t sin wj t
      // Here the parts are sines, and the sine of zero is zero, so the limit at f = 0 is 0 and not
      // half the window length.
      auto part = [&](double f) { return f == 0 ? 0.0 : 0.5 / f * (std::cos(f * t1) - std::cos(f * t2)); };
      return part(wi + wj) + part(wj - wi);
    };
    for (int i = 0; i < m; ++i)
      for (int j = 0; j < m; ++j) {
        a[i][j] = cc(w[i], w[j]);
        a[i][m + j] = cs(w[i], w[j]);
        // The arguments are swapped because this row belongs to a sine and the column to a cosine.
        // That makes the matrix symmetric.
        a[m + i][j] = cs(w[j], w[i]);
        a[m + i][m + j] = ss(w[i], w[j]);
      }
    for (int k = 0; k < m; ++k) {
      double rc = 0, rs = 0;
      // Each trapezoid needs the sample before it, so the sum starts one after ifirst. With j
      // counted from 1, index j - 1 is the current sample and j - 2 the previous one.
      for (int j = ifirst + 1; j <= ilast; ++j) {
        const double h = t[j - 1] - t[j - 2], y1 = y[p][j - 1] - mean, y0 = y[p][j - 2] - mean;
        rc += h * 0.5 * (y1 * std::cos(w[k] * t[j - 1]) + y0 * std::cos(w[k] * t[j - 2]));
        rs += h * 0.5 * (y1 * std::sin(w[k] * t[j - 1]) + y0 * std::sin(w[k] * t[j - 2]));
      }
      a[k][n] = rc;
      a[m + k][n] = rs;
    }
    for (int c = 0; c < n; ++c) {  // elimination with partial pivoting
      int piv = c;
      for (int r = c + 1; r < n; ++r)
        if (std::fabs(a[r][c]) > std::fabs(a[piv][c])) piv = r;
      // Whole rows are exchanged, so the right-hand side in the last column moves along with its
      // equation.
      std::swap(a[c], a[piv]);
      // The column is cleared above the pivot as well as below it. The matrix ends up diagonal,
      // and a single division per row gives the solution without back substitution.
      for (int r = 0; r < n; ++r) {
        if (r == c) continue;
        const double f = a[r][c] / a[c][c];
        for (int k = c; k <= n; ++k) a[r][k] -= f * a[c][k];
      }
    }
    std::vector<double> x(static_cast<std::size_t>(n));
    for (int r = 0; r < n; ++r) x[r] = a[r][n] / a[r][r];
    // The mean goes last, at index 2m, which parallels the row order of coef.
    x.push_back(mean);
    out.push_back(x);
  }
  return out;
}

TEST_F(HarmonicFit, AgreesWithTheFitInDoublePrecision) {
  // random series on an uneven time axis, fitted means and given means, with an extra frequency
  std::vector<double> t;
  // A fixed seed with unsigned wrap-around arithmetic gives the same series on each run, so a
  // failure can be repeated. Dropping the low 8 bits leaves 24, and dividing by 2 to the power 24
  // gives values from 0 up to but not including 1.
  unsigned state = 12345u;
  auto rnd = [&] {
    state = state * 1664525u + 1013904223u;
    return static_cast<double>(state >> 8) / 16777216.0;
  };
  double tj = 2.0;
  for (int j = 0; j < 900; ++j) {
    t.push_back(tj);
    // Steps lie between 0.04 and 0.08, so the times increase strictly.
    tj += 0.04 + 0.04 * rnd();
  }
  std::vector<std::vector<double>> y(3, std::vector<double>(t.size()));
  for (auto& row : y)
    for (std::size_t j = 0; j < t.size(); ++j) row[j] = std::cos(0.6 * t[j] + 1.0) * 2.0 + 0.5 * std::sin(1.3 * t[j]) + (rnd() - 0.5);
  FArray<float, 2> s(3, static_cast<int>(t.size()));
  for (int p = 1; p <= 3; ++p)
    for (int j = 1; j <= static_cast<int>(t.size()); ++j) {
      s(p, j) = static_cast<float>(y[p - 1][j - 1]);
      y[p - 1][j - 1] = s(p, j);  // the reference fits the same single-precision samples
    }
  std::vector<double> tf(t.size());
  // The times are rounded to single precision for the same reason as the samples: both fits must
  // see identical input.
  for (std::size_t j = 0; j < t.size(); ++j) tf[j] = static_cast<float>(t[j]);
  struct Case {
    bool given;
    bool extra;
  };
  for (const Case& c : {Case{false, false}, Case{true, false}, Case{false, true}}) {
    SCOPED_TRACE(std::to_string(c.given) + std::to_string(c.extra));
    std::vector<double> w = {0.45, 0.6, 0.9, 1.3};
    fourier_parameters.NEXTRA = c.extra ? 1 : 0;
    // The value is set in each case, but only NEXTRA decides whether it takes part.
    fourier_parameters.EXTRA[0] = 1.7f;
    std::vector<double> wref = w;
    // The extra frequency goes after the analysis frequencies, so the first four cosine
    // coefficients keep their index in the reference.
    if (c.extra) wref.push_back(static_cast<float>(1.7f));
    for (double& v : wref) v = static_cast<float>(v);
    // Samples 101 to 900 are used. A start other than 1 reveals an error in the window offset that
    // a full window would hide.
    const Fit f = fit(w, tf, s, 101, 900, c.given, 0.25f);
    ASSERT_EQ(f.status, 0);
    const auto ref = reference_fit(wref, tf, y, 101, 900, c.given ? std::vector<double>(3, 0.25) : std::vector<double>{});
    const int nf = 4, m = static_cast<int>(wref.size());
    for (int p = 1; p <= 3; ++p) {
      for (int k = 1; k <= nf; ++k) {
        EXPECT_NEAR(f.coef(k, p), ref[p - 1][k - 1], 2e-3) << p << " " << k;
        // The sine coefficients start after m cosines in the reference but after nf in coef. With
        // the extra frequency m is 5 and nf is 4, so the first sine is index 5 of the reference,
        // counted from 0, and row 5 of coef, counted from 1.
        EXPECT_NEAR(f.coef(nf + k, p), ref[p - 1][m + k - 1], 2e-3) << p << " " << k;
      }
      EXPECT_NEAR(f.coef(2 * nf + 1, p), ref[p - 1][2 * m], 1e-5);
    }
  }
}

TEST_F(HarmonicFit, ManySeriesOverALongWindowKeepTheirOwnCoefficients) {
  // centred samples beyond the caches (2071 series, not a whole number of blocks, over 4050
  // samples): each series has its own amplitudes, phase and mean, and the first, a middle and
  // the last, partial, block are checked against the reference
  const int ncol = 2071, ns = 4100, ifirst = 51;
  // These two frequencies must match those written out in value() below, or the fit would look for
  // harmonics that are not in the series.
  const std::vector<double> w = {0.6, 1.3};
  std::vector<double> t(static_cast<std::size_t>(ns));
  for (int j = 0; j < ns; ++j) t[static_cast<std::size_t>(j)] = static_cast<float>(0.05 * (j + 1));
  auto value = [&](int p, int j) {
    const double tj = t[static_cast<std::size_t>(j - 1)];
    // The amplitude at 1.3 is zero for each seventh series and the mean rises by 0.1 per series,
    // so neighbouring series differ clearly and an exchange of columns shows.
    return (1.0 + 0.001 * p) * std::cos(0.6 * tj + 0.01 * p) + 0.5 * (p % 7) * std::sin(1.3 * tj) + 0.1 * p;
  };
  FArray<float, 2> s(ncol, ns);
  for (int j = 1; j <= ns; ++j)
    for (int p = 1; p <= ncol; ++p) s(p, j) = static_cast<float>(value(p, j));
  const Fit f = fit(w, t, s, ifirst, ns);
  ASSERT_EQ(f.status, 0);
  // The reference is computed for 56 of the 2071 series, which keeps its plain loops affordable.
  std::vector<int> checked;
  for (int p = 1; p <= 17; ++p) checked.push_back(p);
  for (int p = 1000; p <= 1016; ++p) checked.push_back(p);
  for (int p = 2050; p <= ncol; ++p) checked.push_back(p);
  std::vector<std::vector<double>> y;
  for (int p : checked) {
    std::vector<double> row(static_cast<std::size_t>(ns));
    // The rows are read back from the single-precision array, not recomputed, so the reference
    // gets the very samples that were fitted.
    for (int j = 1; j <= ns; ++j) row[static_cast<std::size_t>(j - 1)] = s(p, j);
    y.push_back(row);
  }
  const auto ref = reference_fit(w, t, y, ifirst, ns, {});
  for (std::size_t i = 0; i < checked.size(); ++i) {
    const int p = checked[i];
    for (int k = 1; k <= 2; ++k) {
      EXPECT_NEAR(f.coef(k, p), ref[i][static_cast<std::size_t>(k - 1)], 2e-3) << p << " " << k;
      EXPECT_NEAR(f.coef(2 + k, p), ref[i][static_cast<std::size_t>(1 + k)], 2e-3) << p << " " << k;
    }
    // The means reach about 207 at the last series, where single precision allows a larger
    // absolute error. The tolerance therefore grows with the mean, and the constant part covers
    // small values.
    EXPECT_NEAR(f.coef(5, p), ref[i][4], 1e-5 * std::fabs(ref[i][4]) + 1e-5) << p;
  }
}

TEST_F(HarmonicFit, CoefficientsAreTheSameBitsForAnyThreadCount) {
  // several product tiles of series and a partial last one, with a fitted and a given mean: the
  // coefficients on 1, 3 and 4 threads are equal bit for bit
  const int ncol = 700, ns = 1500;
  const std::vector<double> w = {0.45, 0.8, 1.7};
  const auto t = even_times(0.2, 0.1, ns);
  FArray<float, 2> s(ncol, ns);
  for (int j = 1; j <= ns; ++j)
    for (int p = 1; p <= ncol; ++p)
      s(p, j) = static_cast<float>(std::cos(0.45 * t[static_cast<std::size_t>(j - 1)] + 0.003 * p) +
                                   0.2 * std::sin(1.7 * t[static_cast<std::size_t>(j - 1)]) + 0.01 * p);
  const char* saved = std::getenv("OPENBLAS_NUM_THREADS");
  // The value is copied before the first setenv, because the pointer from getenv may no longer
  // hold the old text after the variable changes.
  const std::string before = saved != nullptr ? saved : "";
  for (const bool mean_given : {false, true}) {
    std::vector<Fit> fits;
    for (const char* threads : {"1", "3", "4"}) {
      setenv("OPENBLAS_NUM_THREADS", threads, 1);
      fits.push_back(fit(w, t, s, 7, ns, mean_given, 0.25f));
    }
    for (const Fit& f : fits) {
      ASSERT_EQ(f.status, 0);
      ASSERT_EQ(f.coef.size(), fits[0].coef.size());
      // Comparing the bytes is stricter than comparing numbers: it also tells 0 from -0. The equal
      // sizes checked just before keep the comparison inside both arrays.
      EXPECT_EQ(std::memcmp(f.coef.data(), fits[0].coef.data(), f.coef.size() * sizeof(float)), 0) << mean_given;
    }
  }
  // An unset variable and an empty one are different states, so the variable is removed again if
  // it did not exist before the test.
  if (saved != nullptr) setenv("OPENBLAS_NUM_THREADS", before.c_str(), 1);
  else unsetenv("OPENBLAS_NUM_THREADS");
}

TEST_F(HarmonicFit, EqualAndZeroFrequenciesGiveASingularSystemNotADivisionByZero) {
  const auto t = even_times(0.0, 0.05, 401);
  const FArray<float, 2> s = sampled(t, 0.5, {0.7}, {1.0}, {0.2});
  // Two equal frequencies give identical rows in the matrix, and a zero frequency gives a sine row
  // of zeros. In both cases a sum or difference of frequencies is 0 and would be a divisor in the
  // closed-form integrals.
  for (const std::vector<double>& w : {std::vector<double>{0.7, 0.7}, std::vector<double>{0.0, 0.7}}) {
    SCOPED_TRACE(w[0]);
    const Fit f = fit(w, t, s, 1, 401);
    EXPECT_NE(f.status, 0);
    fio::close_all_units();
    EXPECT_TRUE(has_line(lines_of("listing.txt"), " ERROR: Error decomposing matrix in fourint"));
  }
  // an extra frequency equal to an analysis frequency is the same singular system
  fourier_parameters.NEXTRA = 1;
  // The value 0.7f is exactly what as_array makes of 0.7, so the two frequencies coincide to the
  // last bit.
  fourier_parameters.EXTRA[0] = 0.7f;
  EXPECT_NE(fit({0.7}, t, s, 1, 401).status, 0);
}

TEST(PhaseDeg, EdgeValues) {
  struct Case {
    float re, im;
    float expected;
  };
  // On the negative real axis the sign of a zero imaginary part picks the side, 180 or -180. The
  // expected values are the exact single-precision results: 180.0000153 is the next float above
  // 180, so a conversion factor rounded differently would fail.
  const std::vector<Case> cases = {
      {0.0f, 0.0f, 0.0f},          {1e-11f, 0.0f, 0.0f},        {-1.0f, 0.0f, 180.00001525878906f},
      {-1.0f, -0.0f, -180.00001525878906f}, {0.0f, -1.0f, -90.00000762939453f}, {1.0f, 1.0f, 45.000004f},
  };
  for (const Case& c : cases) EXPECT_EQ(phase_deg(c.re, c.im), c.expected) << c.re << " " << c.im;
}

}  // namespace
}  // namespace kelvo::fourier::test
