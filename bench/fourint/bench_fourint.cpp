// The harmonic fit of 5 000 series x 4 000 samples at 12 frequencies, reported as the share of the
// rate of sgemm on a product of the same shape (5 000 x 4 000 times 4 000 x 24) in the same run,
// on as many threads as the fit's product takes; target: at least 0.5. And the reading of a
// record-layout series file of that size, reported as the share of the rate at which
// std::from_chars parses its text from memory; target: at least 0.5 (reading at most twice the
// parse time).
#include <benchmark/benchmark.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/timing.hpp"
#include "fourier/datasets.hpp"
#include "fourier/harmonic_fit.hpp"
#include "fourier/point_analysis.hpp"
#include "platform/fio.hpp"
#include "platform/dense.hpp"
#include "platform/lapack.hpp"
#include "services/threads.hpp"

namespace {

using namespace kelvo::fourier;
using kelvo::FArray;
namespace fs = std::filesystem;

constexpr int kSeries = 5000, kSamples = 4000, kFreqs = 12;

extern "C" {
// OpenBLAS's own thread control (weak: absent from other BLAS builds).
void openblas_set_num_threads(int n) __attribute__((weak));
}

// The reference product on as many threads as the fit's product may take (the BLAS's own split
// of the work), then the BLAS back on one thread, as the programs run it.
double sgemm_seconds(int threads) {
  const int m = kSeries, n = 2 * kFreqs, k = kSamples;
  std::vector<float> a(static_cast<std::size_t>(m) * k, 0.5f), b(static_cast<std::size_t>(k) * n, 0.25f),
      c(static_cast<std::size_t>(m) * n);
  const char no = 'N';
  const float one = 1.0f, zero = 0.0f;
  if (openblas_set_num_threads != nullptr) openblas_set_num_threads(threads);
  std::vector<double> t;
  for (int rep = 0; rep < 5; ++rep)
    t.push_back(kelvo::bench::seconds(
        [&] { sgemm_(&no, &no, &m, &n, &k, &one, a.data(), &m, b.data(), &k, &zero, c.data(), &m, 1, 1); }));
  benchmark::DoNotOptimize(c.data());
  kelvo::dense::use_one_blas_thread();
  return kelvo::bench::median(t);
}

void fit(benchmark::State& st) {
  FArray<float, 1> freq(kFreqs), time(kSamples);
  for (int k = 1; k <= kFreqs; ++k) freq(k) = 0.3f + 0.07f * static_cast<float>(k);
  for (int j = 1; j <= kSamples; ++j) time(j) = 0.1f * static_cast<float>(j);
  FArray<float, 2> series(kSeries, kSamples), coef(2 * kFreqs + 1, kSeries);
  for (int j = 1; j <= kSamples; ++j)
    for (int p = 1; p <= kSeries; ++p) series(p, j) = std::cos(0.5f * time(j) + 0.001f * static_cast<float>(p));
  const int threads = kelvo::services::thread_counts().blas;
  const double reference = sgemm_seconds(threads);
  kelvo::fio::OpenSpec lis;
  lis.file = (fs::temp_directory_path() / "kelvo_bench_fourint.lis").string();
  lis.status = "REPLACE";
  (void)kelvo::fio::OPEN(LISTING_UNIT, lis);
  for (auto _ : st) {
    int status = 0;
    fourint(LISTING_UNIT, kFreqs, kSeries, freq, time, series, 1, kSamples, coef, false, status);
    benchmark::DoNotOptimize(coef.data());
  }
  st.counters["fit_s"] = benchmark::Counter(static_cast<double>(st.iterations()), benchmark::Counter::kIsRate |
                                                                                     benchmark::Counter::kInvert);
  st.counters["sgemm_s"] = reference;
  st.counters["threads"] = threads;
  st.counters["target_share"] = 0.5;
  st.SetLabel("share = sgemm_s / fit_s");
}

void read_series(benchmark::State& st) {
  const int ncol = 500, records = 4000;
  const fs::path file = fs::temp_directory_path() / "kelvo_bench_fourint.dat";
  {
    std::ofstream out(file);
    out << " header\n";
    char buf[32];
    for (int r = 1; r <= records; ++r) {
      std::snprintf(buf, sizeof buf, "%10.3f", 0.1 * r);
      out << buf;
      for (int p = 1; p <= ncol; ++p) {
        std::snprintf(buf, sizeof buf, "%14.6E", std::sin(0.01 * r * p));
        out << buf;
        if (p % 10 == 0 && p < ncol) out << '\n';
      }
      out << '\n';
    }
  }
  std::string text;
  {
    std::ifstream in(file, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), {});
  }
  std::vector<double> parse;
  for (int rep = 0; rep < 3; ++rep)
    parse.push_back(kelvo::bench::seconds([&] {
      float v = 0, sum = 0;
      const char* c = text.data() + text.find('\n') + 1;
      const char* end = text.data() + text.size();
      while (c < end) {
        while (c < end && (*c == ' ' || *c == '\n')) ++c;
        if (c >= end) break;
        const auto r = std::from_chars(c, end, v);
        sum += v;
        c = r.ptr;
      }
      benchmark::DoNotOptimize(sum);
    }));
  datasets_module = {};
  datasets_module.NDATASETS = 1;
  datasets_module.datasets.resize(1);
  Dataset& d = datasets_module.datasets(1);
  d.NOMEGA = 1;
  for (FArray<float, 1>* a : {&d.omega_sign, &d.AMPLTD, &d.PHASE}) a->resize(1);
  d.omega_sign(1) = d.AMPLTD(1) = 1.0f;
  d.nfreq_analysis = 2;
  d.freq_analysis.resize(2);
  d.freq_analysis(1) = 0.5f;
  d.freq_analysis(2) = 0.75f;
  harmonic_fit.nstep_required = records - 1;
  FArray<float, 1> mean(ncol);
  FArray<kelvo::fourier::cfloat, 2> tf(ncol, 1);
  for (auto _ : st) {
    int status = 0;
    analysis_ld(POINT_FILE_UNIT, name_field(file.string()), ncol, 1, mean, tf, 0, 1, false, status);
    benchmark::DoNotOptimize(tf.data());
  }
  st.counters["read_s"] = benchmark::Counter(static_cast<double>(st.iterations()), benchmark::Counter::kIsRate |
                                                                                      benchmark::Counter::kInvert);
  st.counters["from_chars_s"] = kelvo::bench::median(parse);
  st.counters["target_share"] = 0.5;
  st.SetLabel("share = from_chars_s / read_s (one pass over the file, and the fit of its window)");
}

}  // namespace

BENCHMARK(fit)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(read_series)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
