#pragma once
// Wall-clock helpers of the benchmarks: the time one call takes, and the median of repeated
// timings (robust against the other work of a shared machine).
#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>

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

}  // namespace kelvo::bench
