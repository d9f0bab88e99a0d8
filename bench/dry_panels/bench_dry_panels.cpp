// get_pgeo for 5000 dry panels in mesh order, every one reached by the wave, on a table of 20
// levels x 2000 scattered points held in memory, against one plain read of every word of that
// table (points, coefficients and the panel vectors) in the same run. Target: ratio, the read's
// time over the interpolation's time, at least 0.50; ratio_shuffled: the same panels in random
// order (no target). Counter identical: 1 when the nearest pair of every panel on every level
// equals that of a search over all points.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "bench/timing.hpp"
#include "solver/pressure/greenwater_geopress.hpp"

namespace {

namespace sv = kelvo::solver;
using kelvo::FArray;

constexpr int kLevels = 20, kPoints = 2000, kPanels = 5000;
constexpr float kSpan = 2.0f;

// The table: points over a hull side 100 long and 20 wide, random coefficients and vectors.
void fill_table(sv::GeopressModule& g, std::mt19937& gen) {
  std::uniform_real_distribution<float> x(0.0f, 100.0f), y(-10.0f, 10.0f), c(-1.0f, 1.0f);
  g.nlev = kLevels, g.npan = kPanels, g.maxpts = kPoints, g.mem = true;
  g.dz = kSpan / static_cast<float>(kLevels);
  g.npts.resize(kLevels);
  g.npts.fill(kPoints);
  g.xy.resize(2, kPoints, kLevels);
  g.t.resize(5, kPoints, kLevels);
  for (int j = 1; j <= kLevels; ++j)
    for (int k = 1; k <= kPoints; ++k) {
      g.xy(1, k, j) = x(gen), g.xy(2, k, j) = y(gen);
      for (int m = 1; m <= 5; ++m) g.t(m, k, j) = c(gen);
    }
  for (auto* v : {&g.A, &g.B, &g.C, &g.D}) {
    v->resize(3, kLevels, kPanels);
    for (float& e : *v) e = c(gen);
  }
  sv::index_geopress_levels(g);
}

// 1 when every panel centre finds on every level the pair that a search over all points finds.
double identical(const sv::GeopressModule& g, const FArray<float, 2>& xcte) {
  for (int i = 1; i <= kPanels; ++i)
    for (int j = 1; j <= kLevels; ++j) {
      const float px = xcte(1, i), py = xcte(2, i);
      int b1 = 0, b2 = 0;
      float e1 = 3.4028235e38f, e2 = 3.4028235e38f;
      for (int k = 1; k <= g.npts(j); ++k) {
        const float dx = g.xy(1, k, j) - px, dy = g.xy(2, k, j) - py, d = dx * dx + dy * dy;
        if (d < e1) e2 = e1, b2 = b1, e1 = d, b1 = k;
        else if (d < e2) e2 = d, b2 = k;
      }
      int k1, k2;
      float d1, d2;
      sv::nearest_two(g, j, px, py, k1, k2, d1, d2);
      if (k1 != b1 || k2 != b2) return 0.0;
    }
  return 1.0;
}

struct Panels {
  FArray<float, 2> xcte{3, kPanels}, xctm{3, kPanels}, rec{7, kPanels}, tcoef{5, kPanels}, avec{3, 2 * kPanels},
      adot{3, kPanels}, bvec{3, kPanels}, cvec{3, kPanels}, dvec{3, kPanels};
  FArray<float, 1> wave_h{2 * kPanels};
  sv::PgeoArgs args() { return {0, kPanels, 0.1f, xcte, xctm, rec, wave_h, tcoef, avec, adot, bvec, cvec, dvec}; }
};

// In mesh order: 250 stations along the hull of 20 panels across, a little outside the table's
// area at the ends, under a wave whose crests run along the hull and reach every level. Shuffled:
// the same panels in random order, for comparison.
void lay_panels(Panels& p, std::mt19937& gen, bool shuffled) {
  std::uniform_real_distribution<float> jitter(-0.1f, 0.1f);
  std::vector<int> order(kPanels);
  for (int i = 0; i < kPanels; ++i) order[static_cast<std::size_t>(i)] = i;
  if (shuffled) std::shuffle(order.begin(), order.end(), gen);
  for (int n = 0; n < kPanels; ++n) {
    const int i = order[static_cast<std::size_t>(n)] + 1, station = n / 20, across = n % 20;
    const float x = -2.0f + 104.0f * static_cast<float>(station) / 249.0f + jitter(gen);
    const float y = -10.5f + 21.0f * static_cast<float>(across) / 19.0f + jitter(gen);
    p.xcte(1, i) = p.xctm(1, i) = x;
    p.xcte(2, i) = p.xctm(2, i) = y;
    p.xcte(3, i) = 1.0f, p.xctm(3, i) = 0.9f;
    p.rec(1, i) = -1.0f;
    const float s = 0.5f * kSpan * (1.0f + 0.95f * std::sin(0.17f * x + 0.05f * y));
    p.wave_h(kPanels + i) = s + p.xctm(3, i) - p.xcte(3, i);
  }
}

void dry_panels(benchmark::State& st) {
  std::mt19937 gen(20270101u);
  sv::GeopressModule g;
  fill_table(g, gen);
  Panels hull, shuffled;
  lay_panels(hull, gen, false);
  lay_panels(shuffled, gen, true);
  sv::PgeoArgs a = hull.args(), b = shuffled.args();
  std::vector<double> t_pgeo, t_shuffled, t_read;
  float sink = 0;
  for (auto _ : st) {
    t_pgeo.push_back(kelvo::bench::thread_seconds([&] { sv::get_pgeo(a, g); }));
    t_shuffled.push_back(kelvo::bench::thread_seconds([&] { sv::get_pgeo(b, g); }));
    t_read.push_back(kelvo::bench::thread_seconds([&] {
      float sum = 0;
      for (const auto* v : {&g.xy, &g.t, &g.A, &g.B, &g.C, &g.D})
        for (const float e : *v) sum += e;
      sink += sum;
    }));
    sink += hull.tcoef(1, 1) + shuffled.tcoef(1, 1);
  }
  benchmark::DoNotOptimize(sink);
  const double read = kelvo::bench::median(t_read);
  st.counters["ratio"] = read / kelvo::bench::median(t_pgeo);
  st.counters["limit"] = 0.50;
  st.counters["ratio_shuffled"] = read / kelvo::bench::median(t_shuffled);
  st.counters["identical"] = identical(g, hull.xcte) * identical(g, shuffled.xcte);
}

}  // namespace

BENCHMARK(dry_panels)->Unit(benchmark::kMillisecond)->Iterations(20);
