#pragma once
// Wall-clock helpers of the benchmarks: the time one call takes, the median of repeated
// timings (robust against the other work of a shared machine), and the memory bandwidth that the
// machine reaches in the same run.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <ctime>
#include <vector>

#include <benchmark/benchmark.h>

namespace kelvo::bench {

template <class F>
double seconds(F&& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The processor time the calling thread spends in one call: unlike the wall clock, it leaves
// out the time the thread waits while other processes of a shared machine run.
template <class F>
double thread_seconds(F&& f) {
  timespec t0{}, t1{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t0);
  f();
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t1);
  return static_cast<double>(t1.tv_sec - t0.tv_sec) + 1e-9 * static_cast<double>(t1.tv_nsec - t0.tv_nsec);
}

inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Bytes per second of a[i] = b[i] + s c[i] over arrays far larger than the caches (best of five,
// multithreaded), measured once per process.
inline double triad_bandwidth() {
  static double bw = 0;
  if (bw > 0) return bw;
  const std::size_t n = std::size_t(1) << 26;
  std::vector<float> a(n), b(n, 1.0f), c(n, 2.0f);
  for (int rep = 0; rep < 5; ++rep) {
    const auto t0 = std::chrono::steady_clock::now();
#ifdef _OPENMP
#pragma omp parallel for schedule(static)
#endif
    for (std::ptrdiff_t i = 0; i < std::ptrdiff_t(n); ++i) a[i] = b[i] + 0.5f * c[i];
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    benchmark::DoNotOptimize(a.data());
    bw = std::max(bw, 3.0 * 4.0 * double(n) / s);
  }
  return bw;
}

}  // namespace kelvo::bench
