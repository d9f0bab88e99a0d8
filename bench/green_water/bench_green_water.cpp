// The sub-step loop of the deck flow (one time step of greenwater_step with the flow and the
// cell pressures) on a 200 x 60 deck grid with water on every cell, against the same number of
// Riemann solves (four per cell: two passes of two sweeps) called alone on states stored beforehand
// from the deck. Target: ratio, the loop's rate over the plain solves' rate, at least 0.30.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/timing.hpp"
#include "solver/greenwater/greenwater.hpp"
#include "solver/pressure/pressures.hpp"
#include "solver/greenwater/tests/greenwater_fixture.hpp"

namespace {

namespace sv = kelvo::solver;

constexpr int kNx = 200, kNy = 60;
constexpr float kDx = 0.01f, kDt = 0.002f;

// Water 0.05 to 0.45 deep in waves along both axes, moving slowly.
void fill(sv::GreenWaterModule& m) {
  for (int j = 1; j <= kNy; ++j)
    for (int i = 1; i <= kNx; ++i) {
      m.h0_grn()(i, j) = 0.25f + 0.2f * std::sin(0.07f * static_cast<float>(i)) * std::cos(0.11f * static_cast<float>(j));
      m.u0_grn()(i, j) = 0.1f * std::cos(0.05f * static_cast<float>(i));
      m.v0_grn()(i, j) = 0.05f * std::sin(0.13f * static_cast<float>(j));
    }
}

struct Problem {
  float xi, hR, uR, hL, uL;
};

void green_water(benchmark::State& st) {
  sv::GreenWaterModule m;
  kelvo::solver::test::flat_deck(m, kNx, kNy, kDx);
  const sv::GreenwaterFlowArgs args{1, 0.0f, kDx, 10.0f, {}};
  const sv::GreenWaterModel model{[&m] { return 1.0f; }, [&](float dt) { return sv::GREENWATER_FLOW(args, m, dt); },
                                  [&] { sv::GREENWATER_GEFF(args.motion, m); }, [] {}};
  // the problems of the deck's interior faces, as the sweeps orient them
  std::vector<Problem> problems;
  fill(m);
  for (int pass = 0; pass < 4; ++pass)
    for (int j = 1; j <= kNy; ++j)
      for (int i = 1; i <= kNx; ++i) {
        const int a = pass % 2 == 0 ? std::max(i - 1, 1) : i, b = pass % 2 == 0 ? i : std::min(i + 1, kNx);
        float hl = m.h0_grn()(a, j), ul = m.u0_grn()(a, j), hr = m.h0_grn()(b, j), ur = m.u0_grn()(b, j);
        float xi = pass % 2 == 0 ? 0.3f : -0.3f;
        if (hr > hl) std::swap(hl, hr), std::swap(ul, ur), ul = -ul, ur = -ur, xi = -xi;
        problems.push_back({xi, hr, ur, hl, ul});
      }
  double t_loop = 0, t_solve = 0;
  float sink = 0;
  for (auto _ : st) {
    fill(m);
    t_loop += kelvo::bench::thread_seconds([&] { (void)sv::greenwater_step(m.deck, model, kDt, 0.0f, false); });
    t_solve += kelvo::bench::thread_seconds([&] {
      for (const Problem& p : problems) {
        float h, u, dtmax;
        sv::GREENWATER_RIEMANN(p.xi, 1.0f, kDx, kDt, p.hR, p.uR, p.hL, p.uL, h, u, dtmax);
        sink += h + u;
      }
    });
  }
  benchmark::DoNotOptimize(sink);
  // rate: cells advanced by one sub-step per second; the loop may take several sub-steps
  st.counters["ratio"] = t_solve / t_loop;
  st.counters["limit"] = 0.30;
}

}  // namespace

BENCHMARK(green_water)->Unit(benchmark::kMillisecond)->Iterations(20);
