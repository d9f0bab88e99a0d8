#include "fourier/harmonic_fit.hpp"

#include <cmath>
#include <vector>

#include "fourier/parameters.hpp"
#include "platform/fio.hpp"
#include "platform/lapack.hpp"

namespace kelvo::fourier {

HarmonicFitModule harmonic_fit;

namespace {
template <class... A>
void line(int unit, const A&... a) {
  fio::Writer w(unit, "*");
  (w << ... << a);
  (void)w.finish();
}
}  // namespace

void fourint(int lun, int nfreq, int ncol, const FArray<float, 1>& freq, const FArray<float, 1>& time,
             const FArray<float, 2>& series, int ifirst, int ilast, FArray<float, 2>& coef, bool mean_given,
             int& status) {
  status = 0;
  const FourierParameters& p = fourier_parameters;
  const int m = nfreq + p.NEXTRA, n = 2 * m;
  const int mean_row = 2 * nfreq + 1;

  // 2-3: means and centred samples.
  if (!mean_given) {
    for (int c = 1; c <= ncol; ++c) {
      coef(mean_row, c) = 0.0f;
      if (ifirst > ilast) continue;
      float sum = 0.0f;
      for (int j = ifirst; j <= ilast; ++j) sum += series(c, j);
      coef(mean_row, c) = sum / static_cast<float>(ilast - ifirst + 1);
    }
  }
  FArray<float, 2> y(std::max(ncol, 1), std::max(ilast, 1));
  for (int j = 1; j <= ilast; ++j)
    for (int c = 1; c <= ncol; ++c) y(c, j) = series(c, j) - coef(mean_row, c);

  // 4: the frequencies, the extra ones last.
  std::vector<float> w(static_cast<std::size_t>(m));
  for (int k = 1; k <= nfreq; ++k) w[static_cast<std::size_t>(k - 1)] = freq(k);
  for (int k = 1; k <= p.NEXTRA; ++k) w[static_cast<std::size_t>(nfreq + k - 1)] = p.EXTRA[static_cast<std::size_t>(k - 1)];

  // 5: right-hand sides by the trapezoidal rule on the sample times.
  FArray<float, 2> rhs(std::max(n, 1), std::max(ncol, 1));
  rhs.fill(0.0f);
  for (int k = 1; k <= m; ++k) {
    const float wk = w[static_cast<std::size_t>(k - 1)];
    if (ifirst > ilast) break;
    float c0 = std::cos(wk * time(ifirst)), s0 = std::sin(wk * time(ifirst));
    for (int j = ifirst + 1; j <= ilast; ++j) {
      const float c1 = std::cos(wk * time(j)), s1 = std::sin(wk * time(j));
      const float h = time(j) - time(j - 1);
      for (int c = 1; c <= ncol; ++c) {
        rhs(k, c) += h * 0.5f * (y(c, j) * c1 + y(c, j - 1) * c0);
        rhs(m + k, c) += h * 0.5f * (y(c, j) * s1 + y(c, j - 1) * s0);
      }
      c0 = c1;
      s0 = s1;
    }
  }

  // 6: the normal matrix in closed form over [T1, T2].
  FArray<float, 2> g(std::max(n, 1), std::max(n, 1));
  if (n > 0) {
    const float t1 = time(ifirst), t2 = time(ilast), half = (t2 - t1) * 0.5f;
    for (int i = 1; i <= m; ++i) {
      const float wi = w[static_cast<std::size_t>(i - 1)];
      for (int j = 1; j <= m; ++j) {
        const float wj = w[static_cast<std::size_t>(j - 1)];
        const float s = wi + wj;
        const float fs = 0.5f / s;
        if (i == j) {
          // a zero frequency: the cosine is 1 over the window and the sine 0 (a singular system)
          const float ss = s != 0.0f ? fs * (std::sin(s * t2) - std::sin(s * t1)) : half;
          g(i, i) = half + ss;
          g(i, m + i) = g(m + i, i) = s != 0.0f ? fs * (std::cos(s * t1) - std::cos(s * t2)) : 0.0f;
          g(m + i, m + i) = half - ss;
          continue;
        }
        const float d = wj - wi;
        const float fd = 0.5f / d;
        // equal (or opposite) frequencies: the integrals take their limits, half the window for
        // the sines and 0 for the cosines
        const float ss = s != 0.0f ? fs * (std::sin(s * t2) - std::sin(s * t1)) : half;
        const float sd = d != 0.0f ? fd * (std::sin(d * t2) - std::sin(d * t1)) : half;
        const float cs = s != 0.0f ? fs * (std::cos(s * t1) - std::cos(s * t2)) : 0.0f;
        const float cd = d != 0.0f ? fd * (std::cos(d * t1) - std::cos(d * t2)) : 0.0f;
        g(i, j) = ss + sd;
        g(i, m + j) = cs + cd;
        g(m + i, j) = cs - cd;
        g(m + i, m + j) = sd - ss;
      }
    }
  }

  // 7: one factorisation for every series.
  std::vector<int> ipiv(static_cast<std::size_t>(std::max(n, 1)));
  int info = 0;
  const int lda = std::max(n, 1);
  sgetrf_(&n, &n, g.data(), &lda, ipiv.data(), &info);
  if (info != 0) {
    line(lun, "ERROR: Error decomposing matrix in fourint");
    status = info;
  } else {
    const char trans = 'N';
    sgetrs_(&trans, &n, &ncol, g.data(), &lda, ipiv.data(), rhs.data(), &lda, &info, 1);
    if (info != 0) {
      line(lun, "ERROR: Error in back substitution in fourint");
      status = info;
    }
  }

  // 8: the coefficients of the analysis frequencies.
  for (int c = 1; c <= ncol; ++c)
    for (int k = 1; k <= nfreq; ++k) {
      coef(k, c) = rhs(k, c);
      coef(nfreq + k, c) = rhs(m + k, c);
    }

  // 9: the extra frequencies are only printed.
  if (ncol < 100 && p.NEXTRA > 0) {
    for (int k = 1; k <= p.NEXTRA; ++k) {
      const float period = TWO_PI_EXTRA / p.EXTRA[static_cast<std::size_t>(k - 1)];
      auto values = [&](int row) {
        fio::Writer out(lun, "(6E13.5)");
        for (int c = 1; c <= ncol; ++c) out << rhs(row, c);
        (void)out.finish();
      };
      line(lun, "Period:", period, "s  Real parts");
      values(nfreq + k);
      line(lun, "Period:", period, "s  Imaginary parts");
      values(m + nfreq + k);
    }
  }
}

float phase_deg(float re, float im) {
  const double modulus = std::sqrt(static_cast<double>(re) * re + static_cast<double>(im) * im);
  if (modulus < static_cast<double>(1.0e-10f)) return 0.0f;
  return std::atan2(im, re) * 180.0f / PI;
}

}  // namespace kelvo::fourier
