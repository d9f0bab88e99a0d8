#pragma once
// Wall-clock helpers of the benchmarks: the time one call takes, and the median of repeated
// timings (robust against the other work of a shared machine).
#include <algorithm>
#include <chrono>
#include <vector>

namespace kelvo::bench {

template <class F>
double seconds(F&& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace kelvo::bench
