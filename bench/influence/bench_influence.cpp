// Panel integrals per second (vquadr) and the time of one influence row (geticv) for models
// of 10^3 to 5 x 10^4 panels: a closed box of flat panels, field points at its collocation
// points, so that the near, middle and far classes appear in the proportions of a hull.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "setup/influence.hpp"
#include "setup/tests/influence_fixture.hpp"

namespace {

using kelvo::FArray;
using kelvo::setup::test::TestGrid;
using kelvo::setup::test::Vec3;

// A box 4 x 1 x 1 of six patches with about `panels` panels in all.
TestGrid& box(int panels) {
  static TestGrid g;
  static int built = -1;
  if (built == panels) return g;
  g = TestGrid{};
  const int n = std::max(1, int(std::lround(std::sqrt(panels / 18.0))));  // faces 4n x n, n x n
  const double L[3] = {4, 1, 1};
  for (int axis = 0; axis < 3; ++axis)
    for (double sign : {1.0, -1.0}) {
      const int u = (axis + 1) % 3, v = (axis + 2) % 3;
      const int nu = int(n * L[u]), nv = int(n * L[v]);
      const int n1 = sign > 0 ? nu : nv, n2 = sign > 0 ? nv : nu;
      g.add_patch(n1, n2, [=](int a, int b) {
        const double s = (a - 1) * (sign > 0 ? L[u] / nu : L[v] / nv), t = (b - 1) * (sign > 0 ? L[v] / nv : L[u] / nu);
        Vec3 p{};
        p[axis] = sign * L[axis] / 2;
        p[u] = (sign > 0 ? s : t) - L[u] / 2;
        p[v] = (sign > 0 ? t : s) - L[v] / 2;
        return p;
      });
    }
  g.build();
  built = panels;
  return g;
}

std::vector<int> panel_slots(const TestGrid& g) {
  std::vector<int> s;
  for (int k = 1; k <= g.view.ntot; ++k)
    if (g.indom(k) != 0) s.push_back(k);
  return s;
}

void panel_integrals(benchmark::State& st) {
  TestGrid& g = box(int(st.range(0)));
  const int N = g.view.ntot;
  const auto slots = panel_slots(g);
  FArray<float, 2> out(N, 12);
  std::size_t i = 0;
  for (auto _ : st) {
    const int k = slots[(i++ * 7919) % slots.size()];
    kelvo::setup::vquadr(6, g.xct(1, k), g.xct(2, k), g.xct(3, k), N, kelvo::setup::influence_state.panels, out);
    benchmark::DoNotOptimize(out.data());
  }
  st.counters["panels"] = double(slots.size());
  st.counters["integrals_per_s"] =
      benchmark::Counter(double(slots.size()) * double(st.iterations()), benchmark::Counter::kIsRate);
  st.counters["target_per_s"] = 5e7;
  // shares of the near and middle classes over (up to) 200 field points spread over the model
  double near = 0, mid = 0, pairs = 0;
  const std::size_t stride = std::max<std::size_t>(1, slots.size() / 200);
  for (std::size_t j = 0; j < slots.size(); j += stride) {
    const int k = slots[j];
    kelvo::setup::vquadr(6, g.xct(1, k), g.xct(2, k), g.xct(3, k), N, kelvo::setup::influence_state.panels, out);
    const auto& cls = kelvo::setup::influence_scratch().slot_class;
    for (int s : slots) {
      near += cls[std::size_t(s - 1)] == 0 ? 1 : 0;
      mid += cls[std::size_t(s - 1)] == 1 ? 1 : 0;
    }
    pairs += double(slots.size());
  }
  st.counters["near_share"] = near / pairs;
  st.counters["mid_share"] = mid / pairs;
}

void influence_row(benchmark::State& st) {
  TestGrid& g = box(int(st.range(0)));
  const int N = g.view.ntot;
  const auto slots = panel_slots(g);
  FArray<float, 2> R1(N, 12), R2(N, 12), R3(N, 12), R4(N, 12);
  const int ispline[3] = {1, 1, 1};
  std::size_t i = 0;
  for (auto _ : st) {
    const int k = slots[(i++ * 7919) % slots.size()];
    kelvo::setup::geticv(6, 1, g.xct(1, k), g.xct(2, k), g.xct(3, k), g.view.npatch, N, R1, R2, R3, R4, ispline);
    benchmark::DoNotOptimize(R2.data());
  }
  st.counters["panels"] = double(slots.size());
}

BENCHMARK(panel_integrals)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);
BENCHMARK(influence_row)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);

}  // namespace
