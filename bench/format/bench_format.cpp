// Writes n single precision values to a file and reads them back, through "(1P,6E14.6)",
// "(6F14.6)" and list-directed statements, and runs gfortran's runtime on the same task in
// the same run. Reported: ratio = gfortran time / our time (write, read and both), against
// the limit 3.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/fio.hpp"

namespace {

using namespace kelvo::fio;

const char* const formats[] = {"(1P,6E14.6)", "(6F14.6)", "*"};

// The values of the gfortran side: the same integer sequence, scaled alike.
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

// Our side: returns false (with a message) on any failure or a value that did not come back.
bool run_ours(int mode, const std::vector<float>& x, double& t_write, double& t_read, std::string& why) {
  constexpr int unit = 61;
  OpenSpec spec;
  spec.file = scratch_file("ours");
  spec.status = "REPLACE";
  if (OPEN(unit, spec) != 0) {
    why = last_iomsg();
    return false;
  }
  std::vector<float> y(x.size(), 0.0f);
  auto t0 = std::chrono::steady_clock::now();
  {
    Writer w(unit, formats[mode]);
    w << x;
    if (w.finish() != 0) why = last_iomsg();
  }
  if (why.empty() && FLUSH(unit) != 0) why = last_iomsg();
  t_write = seconds_since(t0);
  if (why.empty() && REWIND(unit) != 0) why = last_iomsg();
  t0 = std::chrono::steady_clock::now();
  if (why.empty()) {
    Reader r(unit, formats[mode]);
    r >> y;
    if (r.finish() != 0) why = last_iomsg();
  }
  t_read = seconds_since(t0);
  (void)CLOSE(unit, "DELETE");
  if (!why.empty()) return false;
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (x[i] != y[i]) {
      why = "value " + std::to_string(i + 1) + " did not read back";
      return false;
    }
  }
  return true;
}

// gfortran's side, as a program of its own printing its write and read times.
bool run_gfortran(int mode, long n, double& t_write, double& t_read, std::string& why) {
  const std::string cmd = std::string(KELVO_FORMAT_GFORTRAN) + " " + std::to_string(mode + 1) + " " +
                          std::to_string(n) + " " + scratch_file("gfortran");
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) {
    why = "cannot run " + cmd;
    return false;
  }
  char line[256] = {0};
  const bool got = std::fgets(line, sizeof line, p) != nullptr;
  const int status = pclose(p);
  if (!got || status != 0 || std::sscanf(line, "%lf %lf", &t_write, &t_read) != 2) {
    why = "the gfortran program failed: " + std::string(line);
    return false;
  }
  return true;
}

void format_vs_gfortran(benchmark::State& st) {
  const int mode = static_cast<int>(st.range(0));
  const long n = st.range(1);
  const std::vector<float> x = test_values(n);
  double ours_w = 0, ours_r = 0, gf_w = 0, gf_r = 0;
  for (auto _ : st) {
    double w = 0, r = 0, gw = 0, gr = 0;
    std::string why;
    if (!run_ours(mode, x, w, r, why) || !run_gfortran(mode, n, gw, gr, why)) {
      st.SkipWithError(why.c_str());
      return;
    }
    ours_w += w;
    ours_r += r;
    gf_w += gw;
    gf_r += gr;
    st.SetIterationTime(w + r);
  }
  st.SetLabel(formats[mode]);
  st.counters["ratio_write"] = gf_w / ours_w;
  st.counters["ratio_read"] = gf_r / ours_r;
  st.counters["ratio"] = (gf_w + gf_r) / (ours_w + ours_r);
  st.counters["limit"] = 3.0;
}

BENCHMARK(format_vs_gfortran)
    ->ArgNames({"mode", "n"})
    ->Args({0, 10000000})
    ->Args({1, 10000000})
    ->Args({2, 10000000})
    ->Iterations(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
