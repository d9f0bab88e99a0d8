// Panel matching and load-record writing of the structural load transfer, in the same run:
//   index_ratio = time of the full scan / time through the grid index, over 10^5 faces on
//                 10^4 panels with two images (limit 20); same_matches = 1 when every match
//                 and every miss count agree (limit 1)
//   format_ratio = rate of formatted BEUSLO records / rate of unformatted ones (limit 0.25)
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/timing.hpp"
#include "platform/fio.hpp"
#include "stru/ktf_record.hpp"
#include "stru/match_panel.hpp"

namespace {

namespace fs = std::filesystem;
namespace stru = kelvo::stru;
namespace fio = kelvo::fio;
using Vec = std::array<float, 3>;

constexpr float kLength = 120.0F, kBreadth = 20.0F, kDraught = 8.0F;

// A half hull y >= 0: at station s in [0, 1] and girth angle a in [0, pi/2] the point
// (L s, b(s) cos a, -T sin a) with b(s) = B/2 (1 - (2 s - 1)^4) + 0.05 B.
Vec hull(double s, double a) {
  const double b = kBreadth / 2.0 * (1.0 - std::pow(2.0 * s - 1.0, 4)) + 0.05 * kBreadth;
  return {static_cast<float>(kLength * s), static_cast<float>(b * std::cos(a)),
          static_cast<float>(-kDraught * std::sin(a))};
}

Vec sub(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec cross(const Vec& a, const Vec& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
float norm(const Vec& a) { return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]); }

// ns x na quadrilaterals of the half hull: corners, centroid, outward unit normal, area.
struct Quads {
  std::vector<std::array<Vec, 4>> corners;
  std::vector<Vec> centroid, normal;
  std::vector<float> area;
};
Quads mesh(int ns, int na) {
  Quads q;
  const double half_pi = std::acos(0.0);
  for (int i = 0; i < ns; ++i)
    for (int j = 0; j < na; ++j) {
      const double s0 = static_cast<double>(i) / ns, s1 = static_cast<double>(i + 1) / ns;
      const double a0 = half_pi * j / na, a1 = half_pi * (j + 1) / na;
      const std::array<Vec, 4> c = {hull(s0, a0), hull(s0, a1), hull(s1, a1), hull(s1, a0)};
      Vec m{};
      for (const Vec& p : c)
        for (int a = 0; a < 3; ++a) m[a] += p[a] / 4.0F;
      Vec n = cross(sub(c[2], c[0]), sub(c[3], c[1]));
      const float len = norm(n);
      q.corners.push_back(c);
      q.centroid.push_back(m);
      q.normal.push_back({n[0] / len, n[1] / len, n[2] / len});
      q.area.push_back(len / 2.0F);
    }
  return q;
}

stru::PanelGeometry panels() {
  const Quads q = mesh(200, 50);
  stru::PanelGeometry p;
  p.resize(static_cast<int>(q.area.size()));
  for (int k = 1; k <= p.n; ++k) {
    const std::size_t i = static_cast<std::size_t>(k - 1);
    for (int a = 1; a <= 3; ++a) {
      p.centroid(a, k) = q.centroid[i][a - 1];
      p.normal(a, k) = q.normal[i][a - 1];
      for (int c = 1; c <= 4; ++c) p.corners(a, c, k) = q.corners[i][c - 1][a - 1];
    }
    p.area(k) = q.area[i];
  }
  return p;
}

// 10^5 faces over both sides of the hull: the half-hull faces and their mirrors in y = 0.
struct Faces {
  std::vector<Vec> point, normal;
};
Faces faces() {
  const Quads q = mesh(500, 100);
  Faces f;
  for (int side : {1, -1})
    for (std::size_t i = 0; i < q.area.size(); ++i) {
      const float sy = static_cast<float>(side);
      f.point.push_back({q.centroid[i][0], sy * q.centroid[i][1], q.centroid[i][2]});
      f.normal.push_back({q.normal[i][0], sy * q.normal[i][1], q.normal[i][2]});
    }
  return f;
}

void index_vs_full_scan(benchmark::State& st) {
  const stru::PanelGeometry p = panels();
  const Faces f = faces();
  const std::vector<int> images = {1, 2};
  const int m = 2;
  std::vector<stru::MatchResult> full(f.point.size()), fast(f.point.size());
  double t_full = 0, t_index = 0;
  for (auto _ : st) {
    t_full = kelvo::bench::thread_seconds([&] {
      for (std::size_t i = 0; i < f.point.size(); ++i)
        stru::MATCH_PANEL(p, p.n, m, images, f.normal[i], 0, f.point[i], 50.0F, 40.0F, full[i]);
    });
    t_index = kelvo::bench::thread_seconds([&] {
      const stru::PanelIndex index(p, images);   // building the index is part of its cost
      for (std::size_t i = 0; i < f.point.size(); ++i)
        stru::match_panel_indexed(index, p, p.n, m, images, f.normal[i], 0, f.point[i], 50.0F, 40.0F, fast[i]);
    });
  }
  bool same = true;
  int matched = 0;
  for (std::size_t i = 0; i < f.point.size(); ++i) {
    same = same && full[i].match == fast[i].match && full[i].distance_misses == fast[i].distance_misses &&
           full[i].orientation_misses == fast[i].orientation_misses &&
           full[i].opposite_misses == fast[i].opposite_misses;
    matched += full[i].match > 0 ? 1 : 0;
  }
  st.counters["faces"] = static_cast<double>(f.point.size());
  st.counters["matched"] = matched;
  st.counters["same_matches"] = same ? 1 : 0;
  st.counters["index_ratio"] = t_full / t_index;
  st.counters["limit"] = 20;
}

void write_records(const fs::path& file, bool formatted, int count) {
  fio::OpenSpec spec;
  spec.file = file.string();
  spec.status = "REPLACE";
  spec.form = formatted ? "FORMATTED" : "UNFORMATTED";
  (void)fio::OPEN(41, spec);
  std::vector<float> r(16);
  int lines = 0, status = 0;
  for (int n = 1; n <= count; ++n) {
    r = {1, 1, 1, 0, static_cast<float>(n), 4, 0, 1, 1234.5F, 1234.5F, 1234.5F, 1234.5F, -0.25F, -0.25F, -0.25F,
         -0.25F};
    stru::PUT_KTF_RECORD(41, formatted, "BEUSLO", r, 16, lines, status);
  }
  (void)fio::CLOSE(41);
}

void formatted_vs_unformatted(benchmark::State& st) {
  const fs::path dir = fs::temp_directory_path() / "kelvo_bench_match_panels";
  fs::create_directories(dir);
  constexpr int kRecords = 200000;
  std::vector<double> t_fmt, t_unf;
  for (auto _ : st) {
    for (int rep = 0; rep < 3; ++rep) {
      t_fmt.push_back(kelvo::bench::thread_seconds([&] { write_records(dir / "loads.fem", true, kRecords); }));
      t_unf.push_back(kelvo::bench::thread_seconds([&] { write_records(dir / "loads.ktu", false, kRecords); }));
    }
  }
  fs::remove_all(dir);
  st.counters["format_ratio"] = kelvo::bench::median(t_unf) / kelvo::bench::median(t_fmt);
  st.counters["limit"] = 0.25;
}

BENCHMARK(index_vs_full_scan)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(formatted_vs_unformatted)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
