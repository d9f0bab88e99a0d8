// The stream-function wave (model 7) with 20 harmonics at 2 x 10^4 points: the harmonic-point
// rate of iwave_dphidt_stream (the potential's time derivative and the velocity, one call per
// point) as a ratio to glibc's vector sincosf plus expf for the same number of harmonics and
// points in the same run. One thread.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <vector>

#include "bench/wave_kernels/libmvec_reference.hpp"
#include "waves/wave_stream.hpp"

namespace {

constexpr int kHarmonics = 20;
constexpr int kPoints = 20000;

double seconds_of(const std::function<void()>& f) {
  const auto a = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count();
}

void stream_kernel(benchmark::State& st) {
  namespace w = kelvo::waves;
  w::IwaveStream& s = w::iwave_stream;
  s.wave_number = 6.2831855f / 1.4f, s.phase_speed = 0.44f, s.depth = 0.3f;
  s.heading = 0.3f, s.cos_heading = std::cos(0.3f), s.sin_heading = std::sin(0.3f);
  s.npsi = kHarmonics + 1;
  s.psicofs.resize(kelvo::Bounds(0, kHarmonics));
  for (int j = 0; j <= kHarmonics; ++j) s.psicofs(j) = 0.05f * std::pow(0.3f, float(j));
  s.neta = 40;
  s.etacofs.resize(40);
  for (int m = 1; m <= 40; ++m) s.etacofs(m) = 0.02f * std::pow(0.3f, float(m - 1));
  w::iwave_ramp_stream(0, 0.0f, 1.0f);
  std::vector<float> pts(3 * kPoints);
  for (int i = 0; i < kPoints; ++i) {
    pts[3 * i] = -2.0f + 4.0f * float(i % 200) / 200;
    pts[3 * i + 1] = -0.6f + 1.2f * float(i / 200) / 100;
    pts[3 * i + 2] = -0.3f * float(i % 7) / 7;
  }
  // the reference: one sine-cosine and one exponential per harmonic and point
  std::vector<float> omega(kHarmonics), cb(kHarmonics), sb(kHarmonics), phase(kHarmonics), k(kHarmonics);
  for (int j = 0; j < kHarmonics; ++j) {
    k[j] = float(j + 1) * s.wave_number, omega[j] = k[j] * s.phase_speed;
    cb[j] = s.cos_heading, sb[j] = s.sin_heading, phase[j] = 0.0f;
  }
  const bench_waves::RefComponents ref{kHarmonics, omega.data(), cb.data(), sb.data(), phase.data(), k.data()};
  const float t = 1.5f;
  std::vector<float> out(kPoints);
  auto run_kernel = [&] {
    for (int i = 0; i < kPoints; ++i) {
      const float p[3] = {pts[3 * i], pts[3 * i + 1], pts[3 * i + 2]};
      float phit = 0, vel[3];
      w::iwave_dphidt_stream(p, t, phit, vel);
      out[i] = phit + vel[0] + vel[1] + vel[2];
    }
  };
  auto run_ref = [&] {
    float acc = 0;
    for (int i = 0; i < kPoints; ++i) acc += bench_waves::libmvec_sum(ref, pts[3 * i], pts[3 * i + 1], pts[3 * i + 2], t);
    benchmark::DoNotOptimize(acc);
  };
  double t_kernel = 0, t_mvec = 0;
  for (auto _ : st) {
    t_kernel += seconds_of(run_kernel);
    t_mvec += seconds_of(run_ref);
    benchmark::DoNotOptimize(out.data());
  }
  const double work = double(kHarmonics) * kPoints * double(st.iterations());
  st.counters["kernel_per_s"] = work / t_kernel;
  st.counters["libmvec_per_s"] = work / t_mvec;
  st.counters["ratio"] = t_mvec / t_kernel;
  st.counters["limit"] = 0.5;
}

}  // namespace

BENCHMARK(stream_kernel)->Unit(benchmark::kMillisecond)->Iterations(20);
