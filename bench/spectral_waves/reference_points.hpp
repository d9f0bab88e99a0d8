#pragma once
// The points and the floor of the spectral-wave benchmarks: 10^4 points on a 200 m x 100 m patch
// down to 10 m below the still-water level, and as many components as the field has modes for
// glibc's vector sincosf plus expf on one argument per (point, mode).
#include <cmath>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/wave_kernels/libmvec_reference.hpp"

namespace bench_waves {

constexpr int kPoints = 10000;

struct PointSet {
  std::vector<float> x, y, z;
  PointSet() : x(kPoints), y(kPoints), z(kPoints) {
    for (int i = 0; i < kPoints; ++i) {
      x[i] = -100.0f + 200.0f * float(i % 100) / 100;
      y[i] = -50.0f + 100.0f * float(i / 100) / 100;
      z[i] = -10.0f * float(i % 7) / 7;
    }
  }
};

struct ReferenceSum {
  std::vector<float> om, cb, sb, ph, k;
  explicit ReferenceSum(int modes) : om(modes), cb(modes), sb(modes), ph(modes), k(modes) {
    for (int j = 0; j < modes; ++j) {
      k[j] = 0.003f * float(j % 2000 + 1), om[j] = std::sqrt(9.81f * k[j]);
      cb[j] = std::cos(0.01f * float(j)), sb[j] = std::sin(0.01f * float(j)), ph[j] = 0.1f * float(j % 13);
    }
  }
  // the libmvec sum at every point
  void run(const PointSet& p) const {
    const RefComponents ref{static_cast<int>(k.size()), om.data(), cb.data(), sb.data(), ph.data(), k.data()};
    float acc = 0;
    for (int i = 0; i < kPoints; ++i) acc += libmvec_sum(ref, p.x[i], p.y[i], p.z[i], 0.3f);
    benchmark::DoNotOptimize(acc);
  }
};

}  // namespace bench_waves
