// The panel sampler IWAVE_AT_PANS over 2 x 10^4 entries (a hull sheet and a free-surface sheet
// of 10^4 entries each) with wave model 3 of 500 components, in deep water and in finite
// depth, as a ratio to the same model-3 operations called in a plain loop over the same points
// in the same run: the sampler should add no cost of its own. One thread.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <functional>

#include "bench/wave_kernels/bench_components.hpp"
#include "waves/iwave_sampling.hpp"
#include "waves/wave_airy.hpp"
#include "waves/wave_inputs.hpp"

namespace {

// The sampler and a hand-written loop evaluate the same components at the same entries and write
// to separate arrays: IWAVE_AT_PANS gets obj, plain_loop fills eta, slope, phit and vel. Sea depth
// and component list are set once, ahead of the timed passes.
constexpr int kComponents = 500;
constexpr int kSheet = 10000;
constexpr int kEntries = 2 * kSheet;

double elapsed(const std::function<void()>& f) {
  const auto a = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count();
}

void iwave_at_pans_airy(benchmark::State& st) {
  namespace w = kelvo::waves;
  using kelvo::FArray;
  const bool finite = st.range(0) != 0;
  // The negative value stands for deep water. The wave numbers are solved for this depth, so
  // SEA_DEPTH has to carry the same one.
  const float depth = finite ? 3.0f : -1.0f;
  kelvo::waves::sea_module.SEA_DEPTH = depth;
  kelvo::waves::sea_module.WAVE_Z = true;
  FArray<float, 1> omega(kComponents), beta(kComponents), amp(kComponents), phase(kComponents), k(kComponents);
  bench_waves::fill_components(kComponents, depth, omega, beta, amp, phase, k);
  w::set_airy_components({kComponents, 0.0f, omega, omega, k, amp, phase, beta});

  FArray<float, 2> xct({1, 3}, {1, kEntries}), sdis({1, 5}, {1, 6});
  FArray<int, 1> flag(kEntries), type(2), nent(2), wet(1);
  for (int i = 1; i <= kEntries; ++i) {
    // Rows of 200 points along x, stepped in y by the integer division. Entry 150 lies at x = 1.0,
    // y = -0.6, z = -0.5 * 3 / 7 = -0.214.
    xct(1, i) = -2.0f + 4.0f * float(i % 200) / 200;
    xct(2, i) = -0.6f + 1.2f * float((i / 200) % 100) / 100;
    xct(3, i) = i <= kSheet ? -0.5f * float(i % 7) / 7 : 0.0f;
    flag(i) = 1;
  }
  // The split at kSheet must match the z values above and the branch in plain_loop, or the two
  // sides would do different work.
  type(1) = 2, type(2) = 3, nent(1) = kSheet, nent(2) = kSheet;
  w::IWave obj;
  obj.model = 3, obj.npts = kEntries, obj.nhalf = kEntries;
  obj.eta.resize(kEntries);
  obj.grad_eta.resize({1, 2}, {1, kEntries});
  obj.dphidt.resize(kEntries);
  obj.vel.resize({1, 3}, {1, kEntries});
  const w::PanelSampling s{kEntries, xct, flag, 1.5f, 2, type, nent, wet, 0, 0, 4, 0, sdis,
                           kEntries, 0, 0, 1.0f, 0, xct, 0};
  FArray<float, 1> eta(kEntries), phit(kEntries);
  FArray<float, 2> slope({1, 2}, {1, kEntries}), vel({1, 3}, {1, kEntries});
  auto plain_loop = [&] {
    // Update and ramp run inside the timed pass, at the same time 1.5 that the sampling record
    // holds.
    w::iwave_update_airy(1.5f);
    w::iwave_ramp_airy(0, 1.5f, 1.0f);
    for (int i = 1; i <= kEntries; ++i) {
      const float p[3] = {xct(1, i), xct(2, i), xct(3, i)};
      float v[3], sl[2];
      if (i <= kSheet) {
        w::iwave_dphidt_airy(p, phit(i), v);
      } else {
        w::iwave_surf_airy(p[0], p[1], eta(i), sl, v);
        slope(1, i) = sl[0], slope(2, i) = sl[1];
      }
      vel(1, i) = v[0], vel(2, i) = v[1], vel(3, i) = v[2];
    }
  };
  // The sampler is timed first, before plain_loop has made its own ramp call, so the ramp is set
  // here.
  w::iwave_ramp_airy(0, 1.5f, 1.0f);
  double t_sampler = 0, t_loop = 0;
  for (auto _ : st) {
    t_sampler += elapsed([&] { w::IWAVE_AT_PANS(s, obj); });
    t_loop += elapsed(plain_loop);
    benchmark::DoNotOptimize(obj.vel.data());
    benchmark::DoNotOptimize(vel.data());
  }
  const double work = double(kComponents) * kEntries * double(st.iterations());
  st.counters["sampler_per_s"] = work / t_sampler;
  st.counters["plain_loop_per_s"] = work / t_loop;
  // Both sides do the same work, so the inverse ratio of times is the ratio of rates. At 0.90 the
  // sampler takes 1.11 times as long as the loop.
  st.counters["ratio"] = t_loop / t_sampler;
  st.counters["limit"] = 0.90;
}

}  // namespace

BENCHMARK(iwave_at_pans_airy)->ArgNames({"finite"})->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
