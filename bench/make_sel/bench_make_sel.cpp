// Extraction of 500 selected points from an all-panel pressure file of 5 000 panels (the
// "_sel" file of the selected pressures), reported as the share of the rate at which
// std::from_chars parses the same text from memory in the same run. Target: a share of at
// least 0.5. The file of 20 000 steps holds about 1.4 GB; the 2 000-step case shows the same
// share in a tenth of the time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/timing.hpp"
#include "fourier/datasets.hpp"
#include "fourier/result_kinds.hpp"
#include "platform/fio.hpp"

namespace {

namespace fs = std::filesystem;
using namespace kelvo::fourier;

constexpr int kPanels = 5000, kPoints = 500;

fs::path folder() {
  const fs::path dir = fs::temp_directory_path() / "kelvo_bench_make_sel";
  fs::create_directories(dir);
  return dir;
}

// The all-panel file of the given steps (written once per size), 10 values to a line.
fs::path pressure_file(int steps) {
  const fs::path p = folder() / ("run" + std::to_string(steps));
  if (fs::exists(p)) return p;
  std::ofstream out(p);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%-17s%6d%7d\n", " pressure values:", kPanels, steps);
  out << buf;
  std::string line;
  for (int r = 1; r <= steps; ++r) {
    std::snprintf(buf, sizeof buf, "%10.3f", 0.05 * r);
    line = buf;
    for (int k = 1; k <= kPanels; ++k) {
      std::snprintf(buf, sizeof buf, "%14.6E", 1000.0 * std::sin(0.001 * r * k) + 0.01 * k);
      line += buf;
      if (k % 10 == 0) {
        out << line << '\n';
        line.clear();
      }
    }
    if (!line.empty()) out << line << '\n';
  }
  return p;
}

struct Rates {
  double wall = 0, cpu = 0;  // bytes per second of the wall clock and of the thread's processor time
};

// Bytes per second of std::from_chars over the text of the file, from memory (best of three
// passes over its first 200 MB).
Rates parse_rate(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::string text(std::min<std::uintmax_t>(fs::file_size(p), 200u << 20), '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  const std::size_t start = text.find('\n') + 1;
  Rates best;
  for (int rep = 0; rep < 3; ++rep) {
    float sum = 0, v = 0;
    const char* c = text.data() + start;
    const char* end = text.data() + text.size();
    const auto t0 = std::chrono::steady_clock::now();
    const double cpu = kelvo::bench::thread_seconds([&] {
      while (c < end) {
        while (c < end && (*c == ' ' || *c == '\n')) ++c;
        if (c >= end) break;
        const auto r = std::from_chars(c, end, v);
        if (r.ec != std::errc()) break;
        sum += v;
        c = r.ptr;
      }
    });
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    benchmark::DoNotOptimize(sum);
    const double bytes = double(end - (text.data() + start));
    best.wall = std::max(best.wall, bytes / s);
    best.cpu = std::max(best.cpu, bytes / cpu);
  }
  return best;
}

void make_sel(benchmark::State& st) {
  const int steps = int(st.range(0));
  const fs::path file = pressure_file(steps);
  const Rates parse = parse_rate(file);
  double cpu = 0;
  fs::current_path(folder());
  kelvo::fio::OpenSpec lis;
  lis.file = "listing.txt";
  lis.status = "REPLACE";
  (void)kelvo::fio::OPEN(LISTING_UNIT, lis);
  for (auto _ : st) {
    st.PauseTiming();
    datasets_module = {};
    datasets_module.NDATASETS = 1;
    datasets_module.datasets.resize(1);
    Dataset& d = datasets_module.datasets(1);
    d.FILEPRESS = name_field(file.filename().string());
    d.IFORM = 0;
    d.NPRESS = kPoints;
    d.press_points.resize(3, kPoints);
    d.press_index.resize(kPoints);
    for (int i = 1; i <= kPoints; ++i) d.press_index(i) = 10 * i - 3;
    result_kinds = {};
    result_kinds.NSEL = kPoints;
    st.ResumeTiming();
    cpu += kelvo::bench::thread_seconds([] { make_pr2file(1); });
  }
  st.counters["bytes_per_s"] =
      benchmark::Counter(double(fs::file_size(file)) * double(st.iterations()), benchmark::Counter::kIsRate);
  st.counters["from_chars_bytes_per_s"] = parse.wall;
  // The same share in processor time, which leaves out the waits of a shared machine.
  st.counters["cpu_share"] = double(fs::file_size(file)) * double(st.iterations()) / cpu / parse.cpu;
  st.counters["target_share"] = 0.5;
  st.SetLabel("share = bytes_per_s / from_chars_bytes_per_s");
}

}  // namespace

BENCHMARK(make_sel)->Arg(2000)->Arg(20000)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
