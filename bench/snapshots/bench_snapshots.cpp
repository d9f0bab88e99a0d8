// A pressure file of 5 000 panels x 20 000 records read forward once by the snapshot program
// (OPEN_TIME_SERIES, then NEAREST_TIME_RECORD of the last record's time), against
// std::from_chars parsing the same text from memory (a slice of the file's records, parsed
// over and over) in the same run:
//   ratio = values per second of the forward pass / values per second of std::from_chars
// (limit 0.5).
#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/timing.hpp"
#include "platform/fio.hpp"
#include "results/solver_setup.hpp"
#include "snapshots/snapshots.hpp"

namespace {

namespace fs = std::filesystem;
namespace snap = kelvo::snapshots;
using kelvo::bench::thread_seconds;

constexpr int kSlice = 100;     // records of the text parsed from memory
constexpr double kLimit = 0.5;

// Record r: its time and one value per panel, six values a line in E notation.
std::string record_text(int r, int panels) {
  std::string s;
  char buf[32];
  auto put = [&](float v) {
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 6);
    s.append(14 - std::min<std::ptrdiff_t>(14, res.ptr - buf), ' ');
    s.append(buf, res.ptr);
  };
  put(0.1f * static_cast<float>(r));
  for (int k = 1; k <= panels; ++k) {
    put(1000.0f * std::sin(0.001f * static_cast<float>(k) + 0.01f * static_cast<float>(r)));
    if (k % 6 == 5 || k == panels) s += '\n';
  }
  return s;
}

void write_file(const fs::path& file, int panels, int records) {
  std::FILE* f = std::fopen(file.c_str(), "w");
  std::fprintf(f, "Panels and steps:%6d%7d\n", panels, records);
  for (int r = 0; r < records; ++r) {
    const std::string s = record_text(r, panels);
    std::fwrite(s.data(), 1, s.size(), f);
  }
  std::fclose(f);
}

// Every value of the text through std::from_chars; the number of values.
long long parse_text(const std::string& text, float& sum) {
  long long n = 0;
  const char* p = text.data();
  const char* e = p + text.size();
  while (p < e) {
    while (p < e && (*p == ' ' || *p == '\n')) ++p;
    if (p == e) break;
    float v = 0;
    const auto res = std::from_chars(p, e, v);
    p = res.ptr;
    sum += v;
    ++n;
  }
  return n;
}

void pressure_pass_vs_from_chars(benchmark::State& st) {
  const int panels = static_cast<int>(st.range(0)), records = static_cast<int>(st.range(1));
  const fs::path dir = fs::temp_directory_path() / "kelvo_bench_snapshots";
  fs::create_directories(dir);
  const fs::path file = dir / "press";
  write_file(file, panels, records);
  std::string slice;
  for (int r = 0; r < kSlice; ++r) slice += record_text(r, panels);
  double rate_ours = 0, rate_theirs = 0;
  for (auto _ : st) {
    snap::snapshot_module = {};
    kelvo::results::solver_setup = {};
    kelvo::results::solver_setup.FILEPR = file.string();
    kelvo::results::solver_setup.IRESTYP = 1;
    snap::snapshot_module.npan = panels;
    int status = 0;
    const double t_ours = thread_seconds([&] {
      snap::OPEN_TIME_SERIES(status);
      if (status == 0) snap::NEAREST_TIME_RECORD(0.1f * static_cast<float>(records - 1), 1, status);
    });
    if (status != 0) st.SkipWithError("the pressure file was not read to its end");
    benchmark::DoNotOptimize(snap::snapshot_module.pressure.selected.data());
    (void)kelvo::fio::CLOSE(snap::PRESSURE_UNIT);
    float sum = 0;
    long long parsed = 0;
    const double t_theirs = thread_seconds([&] {
      for (int rep = 0; rep < records / kSlice; ++rep) parsed += parse_text(slice, sum);
    });
    benchmark::DoNotOptimize(sum);
    // the forward pass reads the first two records twice (the step of the series)
    rate_ours = static_cast<double>(records + 2) * (panels + 1) / t_ours;
    rate_theirs = static_cast<double>(parsed) / t_theirs;
    st.SetIterationTime(t_ours);
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
  st.counters["values_per_s"] = rate_ours;
  st.counters["from_chars_values_per_s"] = rate_theirs;
  st.counters["ratio"] = rate_ours / rate_theirs;
  st.counters["limit"] = kLimit;
}

BENCHMARK(pressure_pass_vs_from_chars)
    ->ArgNames({"panels", "records"})
    ->Args({5000, 20000})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
