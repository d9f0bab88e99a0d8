#include "fourier/harmonic_fit.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "fourier/parameters.hpp"
#include "platform/fio.hpp"
#include "platform/dense.hpp"
#include "platform/lapack.hpp"
#include "services/threads.hpp"

namespace kelvo::fourier {

HarmonicFitModule harmonic_fit;

namespace {

// Series per tile of the right-hand sides: the rows of one tile of the product (the tile of
// platform/dense.cpp). A tile of series is centred, multiplied and done on one thread, with its
// centred samples in that thread's own buffer, which the caches still hold when the product
// reads it; a tile of the size of the product's own makes the same call of the BLAS on the same
// values as the product of all the series would, so the sums are the same to the last bit.
constexpr int kTileSeries = 256;
// Series per block of the means and the centring: the samples of a block stay in the core's own
// cache between the sums and the centring.
constexpr int kSeriesBlock = 64;

// The threads of the tiles: those of a product, one for a small fit (where starting threads costs
// more than it saves), never more than the tiles.
int tile_threads(int ncol, int nwin, int tiles) {
  const double values = static_cast<double>(std::max(ncol, 0)) * static_cast<double>(std::max(nwin, 0));
  if (values < 1.0e6) return 1;
  return std::max(1, std::min(services::thread_counts().blas, tiles));
}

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

  // 4: the frequencies, the extra ones last.
  std::vector<float> w(static_cast<std::size_t>(m));
  for (int k = 1; k <= nfreq; ++k) w[static_cast<std::size_t>(k - 1)] = freq(k);
  for (int k = 1; k <= p.NEXTRA; ++k) w[static_cast<std::size_t>(nfreq + k - 1)] = p.EXTRA[static_cast<std::size_t>(k - 1)];

  // 5: right-hand sides by the trapezoidal rule on the sample times. Sample j of the window
  // carries the weight (h_j + h_j+1) / 2 (one half-interval at each end of the window), so the
  // sums of every series at every frequency are one product of the centred samples with the
  // weighted cosines and sines.
  const int nwin = ilast - ifirst + 1;
  const bool fitted = nwin >= 2 && n > 0 && ncol > 0;
  FArray<float, 2> basis(fitted ? nwin : 0, fitted ? n : 0);
  if (fitted)
    for (int j = 1; j <= nwin; ++j) {
      const int s = ifirst + j - 1;
      const float before = j > 1 ? time(s) - time(s - 1) : 0.0f;
      const float after = j < nwin ? time(s + 1) - time(s) : 0.0f;
      const float weight = 0.5f * (before + after);
      for (int k = 1; k <= m; ++k) {
        const float arg = w[static_cast<std::size_t>(k - 1)] * time(s);
        basis(j, k) = weight * std::cos(arg);
        basis(j, m + k) = weight * std::sin(arg);
      }
    }

  // 2-3 and 5 by tiles of series: the means of a tile (the samples before the window take no part
  // in the fit), its centred samples and their product with the basis. The sum of one series runs
  // sample by sample in one thread, and a tile's product is one call of the BLAS on one thread:
  // the same order for any count of threads.
  FArray<float, 2> product(fitted ? ncol : 0, fitted ? n : 0);
  const int tiles = (std::max(ncol, 0) + kTileSeries - 1) / kTileSeries;
  const int threads = tile_threads(ncol, nwin, tiles);
  // The tiles' products run side by side, each on its own thread, with the BLAS on one thread (as
  // every program sets it at its start: the BLAS's sums then come out the same in every run).
  const dense::OneBlasThread one_blas_thread;
#pragma omp parallel num_threads(threads)
  {
    std::vector<float> centred(fitted ? static_cast<std::size_t>(std::min(ncol, kTileSeries)) * nwin : 0);
#pragma omp for schedule(dynamic, 1)
    for (int t = 0; t < tiles; ++t) {
      const int r0 = t * kTileSeries + 1, rows = std::min(ncol - r0 + 1, kTileSeries);
      for (int c0 = r0; c0 < r0 + rows; c0 += kSeriesBlock) {
        const int width = std::min(r0 + rows - c0, kSeriesBlock);
        if (!mean_given) {
          float sum[kSeriesBlock] = {};
          for (int j = ifirst; j <= ilast; ++j) {
            const float* s = &series(c0, j);
            for (int c = 0; c < width; ++c) sum[c] += s[c];
          }
          for (int c = 0; c < width; ++c)
            coef(mean_row, c0 + c) = ifirst <= ilast ? sum[c] / static_cast<float>(ilast - ifirst + 1) : 0.0f;
        }
        if (!fitted) continue;
        float mean[kSeriesBlock] = {};
        for (int c = 0; c < width; ++c) mean[c] = coef(mean_row, c0 + c);
        float* out = centred.data() + (c0 - r0);
        for (int j = ifirst; j <= ilast; ++j, out += rows) {
          const float* s = &series(c0, j);
          for (int c = 0; c < width; ++c) out[c] = s[c] - mean[c];
        }
      }
      if (fitted)
        dense::gemm('N', 'N', rows, n, nwin, 1.0f, centred.data(), rows, basis.data(), nwin, 0.0f, &product(r0, 1),
                    ncol, 1);
    }
  }
  FArray<float, 2> rhs(std::max(n, 1), std::max(ncol, 1));
  rhs.fill(0.0f);
  if (fitted)
    for (int c = 1; c <= ncol; ++c)
      for (int k = 1; k <= n; ++k) rhs(k, c) = product(c, k);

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
