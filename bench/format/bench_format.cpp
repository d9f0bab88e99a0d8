// Writes n single precision values to a file and reads them back, through "(1P,6E14.6)",
// "(6F14.6)" and list-directed statements, and has gfortran's runtime (linked into this
// program) do the same, the two interleaved run by run in this one process. Reported for
// each path, write and read apart: ratio = median gfortran time / median our time, against
// the limits 7 (write) and 5 (read).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/timing.hpp"
#include "platform/fio.hpp"

extern "C" {
void gf_write(int mode, int n, const float* x, const char* path, int len, int* ios);
void gf_read(int mode, int n, float* y, const char* path, int len, int* ios);
}

namespace {

using kelvo::bench::median;

using namespace kelvo::fio;

const char* const formats[] = {"(1P,6E14.6)", "(6F14.6)", "*"};
constexpr double kWriteLimit = 7.0;
constexpr double kReadLimit = 5.0;
constexpr int kRuns = 5;  // interleaved runs of each side; the medians are compared

// The same integer sequence for both sides, scaled alike.
std::vector<float> test_values(long n) {
  std::vector<float> x(static_cast<std::size_t>(n));
  long long seed = 12345;
  for (auto& v : x) {
    seed = (seed * 1103515245LL + 12345LL) % 2147483648LL;
    v = static_cast<float>(seed % 2000001 - 1000000) / 1000.0f;
  }
  return x;
}

std::string scratch_file(const char* tag) {
  return (std::filesystem::temp_directory_path() /
          ("kelvo_bench_format_" + std::to_string(getpid()) + "_" + tag + ".txt"))
      .string();
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// One side's write or read: the file opened, all values in one statement, the file closed.
// Returns the seconds taken, or a negative value with why set.
double ours_write(int mode, const std::vector<float>& x, const std::string& file, std::string& why) {
  constexpr int unit = 61;
  const auto t0 = std::chrono::steady_clock::now();
  OpenSpec spec;
  spec.file = file;
  spec.status = "REPLACE";
  if (OPEN(unit, spec) != 0) return why = last_iomsg(), -1;
  Writer w(unit, formats[mode]);
  w << x;
  if (w.finish() != 0) return why = last_iomsg(), -1;
  if (CLOSE(unit) != 0) return why = last_iomsg(), -1;
  return seconds_since(t0);
}

double ours_read(int mode, std::vector<float>& y, const std::string& file, std::string& why) {
  constexpr int unit = 61;
  const auto t0 = std::chrono::steady_clock::now();
  OpenSpec spec;
  spec.file = file;
  spec.status = "OLD";
  if (OPEN(unit, spec) != 0) return why = last_iomsg(), -1;
  {
    Reader r(unit, formats[mode]);
    r >> y;
    if (r.finish() != 0) return why = last_iomsg(), -1;
  }
  if (CLOSE(unit) != 0) return why = last_iomsg(), -1;
  return seconds_since(t0);
}

double gfortran_write(int mode, const std::vector<float>& x, const std::string& file, std::string& why) {
  int ios = 0;
  const auto t0 = std::chrono::steady_clock::now();
  gf_write(mode + 1, static_cast<int>(x.size()), x.data(), file.data(), static_cast<int>(file.size()), &ios);
  const double t = seconds_since(t0);
  if (ios != 0) return why = "gfortran's write failed with status " + std::to_string(ios), -1;
  return t;
}

double gfortran_read(int mode, std::vector<float>& y, const std::string& file, std::string& why) {
  int ios = 0;
  const auto t0 = std::chrono::steady_clock::now();
  gf_read(mode + 1, static_cast<int>(y.size()), y.data(), file.data(), static_cast<int>(file.size()), &ios);
  const double t = seconds_since(t0);
  if (ios != 0) return why = "gfortran's read failed with status " + std::to_string(ios), -1;
  return t;
}

// Every value read back by either side is the value written.
bool same_values(const std::vector<float>& x, const std::vector<float>& y, const char* side, std::string& why) {
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (x[i] != y[i]) {
      why = std::string(side) + ": value " + std::to_string(i + 1) + " did not read back";
      return false;
    }
  }
  return true;
}

void format_vs_gfortran(benchmark::State& st) {
  const int mode = static_cast<int>(st.range(0));
  const long n = st.range(1);
  const std::vector<float> x = test_values(n);
  std::vector<float> y(x.size());
  const std::string ours_file = scratch_file("ours");
  const std::string gf_file = scratch_file("gfortran");
  std::vector<double> ow, orr, gw, gr;
  std::string why;
  for (auto _ : st) {
    for (int run = 0; run < kRuns && why.empty(); ++run) {
      // Each side writes, then each side reads; who goes first alternates.
      const bool ours_first = run % 2 == 0;
      double a = 0, b = 0;
      if (ours_first) {
        a = ours_write(mode, x, ours_file, why);
        b = why.empty() ? gfortran_write(mode, x, gf_file, why) : -1;
      } else {
        b = gfortran_write(mode, x, gf_file, why);
        a = why.empty() ? ours_write(mode, x, ours_file, why) : -1;
      }
      if (!why.empty()) break;
      ow.push_back(a);
      gw.push_back(b);
      std::fill(y.begin(), y.end(), 0.0f);
      a = ours_read(mode, y, ours_file, why);
      if (!why.empty() || !same_values(x, y, "ours", why)) break;
      std::fill(y.begin(), y.end(), 0.0f);
      b = gfortran_read(mode, y, gf_file, why);
      if (!why.empty() || !same_values(x, y, "gfortran", why)) break;
      orr.push_back(a);
      gr.push_back(b);
    }
    if (!why.empty()) break;
    st.SetIterationTime(median(ow) + median(orr));
  }
  std::filesystem::remove(ours_file);
  std::filesystem::remove(gf_file);
  if (!why.empty()) {
    st.SkipWithError(why.c_str());
    return;
  }
  st.SetLabel(formats[mode]);
  st.counters["ours_write_s"] = median(ow);
  st.counters["ours_read_s"] = median(orr);
  st.counters["ratio_write"] = median(gw) / median(ow);
  st.counters["ratio_read"] = median(gr) / median(orr);
  st.counters["limit_write"] = kWriteLimit;
  st.counters["limit_read"] = kReadLimit;
}

BENCHMARK(format_vs_gfortran)
    ->ArgNames({"mode", "n"})
    ->Args({0, 10000000})
    ->Args({1, 10000000})
    ->Args({2, 10000000})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
