// LOADS for 300 cuts on a hull of 10^4 panels, against the plain rule (every panel tested
// against every box, in panel order): ratio = plain time / LOADS time, limit 3, and the sums
// must be the same bits ("identical" = 1). WRITE_GRIF for 10^4 panels against the runtime
// formatting the same values in 1P,E13.5 alone: ratio = formatting time / WRITE_GRIF time,
// limit 0.7. Medians of interleaved runs in this one process, in processor time of the thread.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <ctime>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/timing.hpp"
#include "platform/fio.hpp"
#include "solver/forces/loads.hpp"
#include "solver/files/pressure_files.hpp"
#include "solver/core/run_units.hpp"
#include "solver/forces/tests/loads_rig.hpp"

namespace {

using kelvo::FArray;
using kelvo::bench::median;

// Processor seconds of this thread that one call takes: both sides run on one thread, and on a
// shared machine the time the thread waits for a processor would count on either side.
template <class F>
double seconds(F&& f) {
  timespec a{}, b{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &a);
  f();
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &b);
  return static_cast<double>(b.tv_sec - a.tv_sec) + 1e-9 * static_cast<double>(b.tv_nsec - a.tv_nsec);
}
namespace sv = kelvo::solver;

constexpr int kPanels = 10000, kCuts = 300, kRuns = 5, kGrifRuns = 21;

// A ship-like hull: 100 stations along x in (0, 1], 100 panels round each half section, with
// normals and pressures that vary from panel to panel; cuts in x, y and z with boxes that hold
// the part beyond each cut (100 of each).
void make_hull(sv::test::LoadsRig& r) {
  int i = 0;
  for (int s = 1; s <= 100; ++s)
    for (int k = 1; k <= 100; ++k) {
      ++i;
      const float x = 0.01f * static_cast<float>(s) - 0.005f;
      const float a = 3.1415927f * (static_cast<float>(k) - 0.5f) / 100.0f;
      const float y = 0.08f * std::sin(a) * (k % 2 == 0 ? 1.0f : -1.0f), z = -0.06f * (1 - std::cos(a));
      r.panel(i, x, y, z, 0.1f, std::sin(a), -std::cos(a), 1e-4f);
      r.ptot(i) = -z + 0.01f * std::sin(37.0f * x);
      r.phyd(i) = -z;
      r.pfk(i) = 0.01f * std::cos(11.0f * x + y);
      for (int c = 1; c <= 15; ++c) r.pterm(5, i, c) = 0.001f * static_cast<float>(c) * std::sin(x * c + z);
    }
  r.viscous(4) = 0.01f;
  const float big = 3.4028235e38f;
  for (int m = 1; m <= kCuts; ++m) {
    const int family = (m - 1) / 100, j = (m - 1) % 100;
    for (int e = 1; e <= 3; ++e) r.point(e, m) = 0;
    if (family == 0) {
      r.point(1, m) = 0.01f * static_cast<float>(j) + 0.003f;
      r.set_box(m, r.point(1, m), big, -big, big, -big, big);
    } else if (family == 1) {
      r.point(2, m) = 0.0016f * static_cast<float>(j) - 0.08f;
      r.set_box(m, -big, big, r.point(2, m), big, -big, big);
    } else {
      r.point(3, m) = -0.0006f * static_cast<float>(j);
      r.set_box(m, -big, big, -big, big, r.point(3, m), big);
    }
    r.zs(m) = r.point(3, m);
  }
}

void loads_vs_plain(benchmark::State& st) {
  sv::test::LoadsRig r(kPanels, kCuts);
  make_hull(r);
  std::vector<double> t_loads, t_plain;
  bool identical = true;
  static float ref[kCuts + 1][41][6];
  static float mx[kCuts + 1];
  for (auto _ : st) {
    for (int run = 0; run < kRuns; ++run) {
      t_loads.push_back(seconds([&] { r.run(); }));
      t_plain.push_back(seconds([&] {
        for (int m = 1; m <= kCuts; ++m) {
          std::memset(ref[m], 0, sizeof ref[m]);
          mx[m] = 0;
          sv::test::plain_panel_loads(r, m, ref[m], mx[m]);
        }
      }));
      benchmark::DoNotOptimize(ref);
    }
    for (int m = 1; m <= kCuts && identical; ++m) {
      for (int k : {8, 17, 14, 13, 18, 19, 21, 22, 31, 6, 16})
        for (int e = 1; e <= 6; ++e) identical = identical && std::memcmp(&ref[m][k][e - 1], &r.kinds(e, m, k), 4) == 0;
      identical = identical && r.kinds(4, m, 5) == mx[m];
    }
  }
  st.counters["loads_s"] = median(t_loads);
  st.counters["plain_s"] = median(t_plain);
  st.counters["ratio"] = median(t_plain) / median(t_loads);
  st.counters["limit"] = 3.0;
  st.counters["identical"] = identical ? 1 : 0;
}

void grif_vs_format(benchmark::State& st) {
  FArray<float, 1> ptot(kPanels);
  std::vector<int> table(kPanels);
  for (int i = 1; i <= kPanels; ++i) {
    ptot(i) = std::sin(0.001f * static_cast<float>(i)) * 123.4f;
    table[static_cast<std::size_t>(i - 1)] = i;
  }
  const std::string file =
      (std::filesystem::temp_directory_path() / ("kelvo_bench_grif_" + std::to_string(getpid()) + ".txt")).string();
  kelvo::fio::OpenSpec spec;
  spec.file = file;
  spec.status = "REPLACE";
  constexpr int unit = 61;
  kelvo::fio::OpenSpec null_spec;
  null_spec.file = "/dev/null";
  if (kelvo::fio::OPEN(unit, spec) != 0 || kelvo::fio::OPEN(sv::DEBUG_UNIT, null_spec) != 0) {
    st.SkipWithError("cannot open the scratch files");
    return;
  }
  sv::WriteGrifArgs a;
  a.DENSITY = 1025;
  a.GRAV = 9.81f;
  a.L = 100;
  a.unit = unit;
  a.t = 1;
  a.ptot = &ptot;
  a.table = table;
  a.npan_wet = kPanels;
  std::vector<float> scaled(kPanels);
  for (int i = 0; i < kPanels; ++i) scaled[static_cast<std::size_t>(i)] = ptot(i + 1) * 1025 * 9.81f * 100;
  std::vector<double> t_grif, t_format;
  std::string text;
  for (auto _ : st) {
    for (int run = 0; run < kGrifRuns; ++run) {
      t_grif.push_back(seconds([&] { sv::WRITE_GRIF(a); }));
      t_format.push_back(seconds([&] {
        text.clear();
        kelvo::fio::Writer w(text, "(1P,100E13.5)");
        w << scaled;
        if (w.finish() != 0) st.SkipWithError("formatting failed");
      }));
      benchmark::DoNotOptimize(text.data());
    }
  }
  (void)kelvo::fio::CLOSE(unit);
  (void)kelvo::fio::CLOSE(sv::DEBUG_UNIT);
  std::filesystem::remove(file);
  st.counters["ratio"] = median(t_format) / median(t_grif);
  st.counters["limit"] = 0.70;
}

}  // namespace

BENCHMARK(loads_vs_plain)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(grif_vs_format)->Iterations(1)->Unit(benchmark::kMillisecond);
