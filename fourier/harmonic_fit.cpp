#include "fourier/harmonic_fit.hpp"

#include <sys/mman.h>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "fourier/parameters.hpp"
#include "platform/fio.hpp"
#include "platform/dense.hpp"
#include "platform/lapack.hpp"
#include "services/threads.hpp"

namespace kelvo::fourier {

HarmonicFitModule harmonic_fit;

namespace {

// Series per block of the means and the centring: a cache line of each sample.
constexpr int kSeriesBlock = 16;

// The threads of the loops over the samples. They are bound by the memory's bandwidth, which a
// few threads take in full: more only wait, spinning, while the product's own threads run. One
// for a small fit, where starting threads costs more than it saves; never more than the CPUs the
// process may use.
constexpr int kMostLoopThreads = 4;
int loop_threads(int ncol, int nwin) {
  const double values = static_cast<double>(std::max(ncol, 0)) * static_cast<double>(std::max(nwin, 0));
  if (values < 1.0e6) return 1;
  const int blocks = (ncol + kSeriesBlock - 1) / kSeriesBlock;
  return std::max(1, std::min({services::thread_counts().loops, kMostLoopThreads, blocks}));
}

// The centred samples of a fit, the left factor of the product with the cosines and sines: one
// column of `ld` values (the series, padded to a whole number of blocks) per sample of the
// window. A large one is written around the caches (it is read once, by the product, long after)
// on memory the system may back with large pages.
class CentredSamples {
 public:
  CentredSamples() = default;
  CentredSamples(int ncol, int nwin)
      : ld_(static_cast<std::size_t>((ncol + kSeriesBlock - 1) / kSeriesBlock * kSeriesBlock)) {
    const std::size_t bytes = ld_ * static_cast<std::size_t>(nwin) * sizeof(float);
    if (bytes == 0) return;
    stream_ = bytes >= kStreamBytes;
    const std::size_t align = stream_ ? kLargePage : 64;
    const std::size_t size = (bytes + align - 1) / align * align;
    void* p = std::aligned_alloc(align, size);
    if (p == nullptr) throw std::bad_alloc();
    data_.reset(static_cast<float*>(p));
    if (stream_) (void)madvise(p, size, MADV_HUGEPAGE);
  }
  [[nodiscard]] float* data() const { return data_.get(); }
  [[nodiscard]] int ld() const { return static_cast<int>(ld_); }
  // Column j (0-based) of the series c0.. c0 + width - 1 (c0 0-based): s[c] - mean[c].
  void put(int j, int c0, int width, const float* s, const float* mean) {
    float* out = data_.get() + static_cast<std::size_t>(j) * ld_ + static_cast<std::size_t>(c0);
#if defined(__SSE__)
    if (stream_ && width == kSeriesBlock) {
      for (int c = 0; c < kSeriesBlock; c += 4)
        _mm_stream_ps(out + c, _mm_sub_ps(_mm_loadu_ps(s + c), _mm_loadu_ps(mean + c)));
      return;
    }
#endif
    for (int c = 0; c < width; ++c) out[c] = s[c] - mean[c];
  }
  // The streamed values are in memory for every thread.
  void finish() const {
#if defined(__SSE__)
    if (stream_) _mm_sfence();
#endif
  }

 private:
  static constexpr std::size_t kLargePage = std::size_t(2) << 20;
  static constexpr std::size_t kStreamBytes = std::size_t(32) << 20;  // beyond the last-level cache
  struct Free {
    void operator()(float* p) const { std::free(p); }
  };
  std::unique_ptr<float[], Free> data_;
  std::size_t ld_ = 0;
  bool stream_ = false;
};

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

  // 2-3: means and centred samples of the window (the samples before it take no part in the
  // fit). Each thread takes a block of series: the sum of one series runs sample by sample in one
  // thread, in the same order for any count of threads.
  const int nwin = ilast - ifirst + 1;
  const bool fitted = nwin >= 2 && n > 0 && ncol > 0;
  CentredSamples y(fitted ? ncol : 0, fitted ? nwin : 0);
  const int blocks = (ncol + kSeriesBlock - 1) / kSeriesBlock;
#pragma omp parallel for schedule(static) num_threads(loop_threads(ncol, nwin))
  for (int b = 0; b < blocks; ++b) {
    const int c0 = b * kSeriesBlock + 1, width = std::min(ncol - c0 + 1, kSeriesBlock);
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
    for (int j = ifirst; j <= ilast; ++j) y.put(j - ifirst, c0 - 1, width, &series(c0, j), mean);
  }
  y.finish();

  // 4: the frequencies, the extra ones last.
  std::vector<float> w(static_cast<std::size_t>(m));
  for (int k = 1; k <= nfreq; ++k) w[static_cast<std::size_t>(k - 1)] = freq(k);
  for (int k = 1; k <= p.NEXTRA; ++k) w[static_cast<std::size_t>(nfreq + k - 1)] = p.EXTRA[static_cast<std::size_t>(k - 1)];

  // 5: right-hand sides by the trapezoidal rule on the sample times. Sample j of the window
  // carries the weight (h_j + h_j+1) / 2 (one half-interval at each end of the window), so the
  // sums of every series at every frequency are one product of the centred samples with the
  // weighted cosines and sines.
  FArray<float, 2> rhs(std::max(n, 1), std::max(ncol, 1));
  rhs.fill(0.0f);
  if (fitted) {
    FArray<float, 2> basis(nwin, n);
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
    FArray<float, 2> product(ncol, n);
    dense::gemm('N', 'N', ncol, n, nwin, 1.0f, y.data(), y.ld(), basis.data(), nwin, 0.0f, product.data(), ncol,
                services::thread_counts().blas);
    y = {};
    for (int c = 1; c <= ncol; ++c)
      for (int k = 1; k <= n; ++k) rhs(k, c) = product(c, k);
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
