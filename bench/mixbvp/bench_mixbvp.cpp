// One mixed solve (mixbvp) for 2 000 to 16 000 unknowns in each stored form of the factorisation,
// reported as the share of the memory bandwidth that a multithreaded triad reaches in the same
// run: the solve streams 8 ntot^2 bytes (known-value rows and factors) for INFINVS >= 0 and
// 4 ntot^2 below. Target: a share of at least 0.6.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "bench/passive_waits.hpp"
#include "bench/timing.hpp"
#include "panel_model/journals.hpp"
#include "platform/fio.hpp"
#include "solver/core/arrays.hpp"
#include "solver/flow/mixbvp.hpp"
#include "solver/setup/prelim.hpp"
#include "solver/flow/tests/bvp_fixture.hpp"

namespace {

using kelvo::FArray;
namespace pm = kelvo::panel_model;
namespace sv = kelvo::solver;

using kelvo::bench::triad_bandwidth;

void mixed_solve(benchmark::State& st) {
  const int ntot = int(st.range(0)), infinvs = int(st.range(1));
  // one free-surface sheet of nu x nv = ntot coefficients
  const int nu = ntot <= 2000 ? 40 : ntot <= 4000 ? 80 : ntot <= 8000 ? 100 : 160;
  const int nv = ntot / nu;
  const int n = kelvo::solver::test::make_sheet_grid({{nu, nv, 3, 0}});
  kelvo::solver::test::Lcg r;
  FArray<float, 2> fact(n, n), rows;
  for (float& v : fact) v = float(r.next()) / float(n);
  for (int i = 1; i <= n; ++i) fact(i, i) = 1.0f;  // unit pivots: valid factors for the solve
  if (infinvs >= 0) {
    rows.resize(n, n);
    for (float& v : rows) v = float(r.next());
  }
  FArray<int, 1> ipvt(n);
  for (int i = 1; i <= n; ++i) ipvt(i) = i;
  FArray<float, 1> known(n), sol(n);
  FArray<float, 2> bvp_hist_a({3, 5}, n), phi_hist({1, 5}, n), bvp_hist_b({3, 5}, n), bvp_hist_c({3, 5}, n);
  const sv::BvpProblem p{&sol, &known, &fact, &rows, &ipvt, &bvp_hist_a, &phi_hist, &bvp_hist_b, &bvp_hist_c};
  const double bw = triad_bandwidth();
  for (auto _ : st) {
    st.PauseTiming();
    for (int i = 1; i <= n; ++i) known(i) = float(r.next());
    st.ResumeTiming();
    sv::mixbvp(sv::grid_sheets(), n, pm::grid.spline_stencil, pm::grid.indom, p, 4, 6, infinvs);
    benchmark::DoNotOptimize(sol.data());
  }
  const double bytes = (infinvs >= 0 ? 8.0 : 4.0) * double(n) * double(n);
  st.counters["ntot"] = n;
  st.counters["bytes_per_s"] = benchmark::Counter(bytes * double(st.iterations()), benchmark::Counter::kIsRate);
  st.counters["triad_bytes_per_s"] = bw;
  st.counters["target_share"] = 0.6;
  st.SetLabel("share = bytes_per_s / triad_bytes_per_s");
}

}  // namespace

BENCHMARK(mixed_solve)
    ->ArgsProduct({{2000, 4000, 8000, 16000}, {1, 0, -1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The take-over of .jou1 (rows into the columns of the known-value matrix) and of the factors of
// .jou2 against a plain read of the same records into a flat buffer. Target: a rate of at least
// half the plain read's (rate_share >= 0.5).
namespace {

int open_journal(int unit, const std::string& file, bool write) {
  kelvo::fio::OpenSpec s;
  s.file = file;
  s.form = "UNFORMATTED";
  s.status = write ? "REPLACE" : "OLD";
  s.action = write ? "WRITE" : "READ";
  return kelvo::fio::OPEN(unit, s);
}

// .jou1 and .jou2 of n unknowns (INFINVS = 0) in the temporary folder.
std::string write_take_over_journals(int n) {
  const auto dir = std::filesystem::temp_directory_path() / "kelvo_bench_mixbvp";
  std::filesystem::create_directories(dir);
  const std::string base = (dir / "run").string();
  std::vector<float> row(static_cast<std::size_t>(n), 0.25f);
  (void)open_journal(41, base + ".jou1", true);
  for (int i = 0; i < n; ++i) (void)kelvo::panel_model::write_real_record(41, row);
  (void)kelvo::fio::CLOSE(41);
  FArray<float, 2> a(n, n);
  a.fill(0.5f);
  (void)open_journal(42, base + ".jou2", true);
  (void)kelvo::panel_model::write_matrix_record(42, a);
  (void)kelvo::fio::CLOSE(42);
  kelvo::fio::OpenSpec trace;
  trace.file = base + ".debug.log";
  trace.status = "REPLACE";
  (void)kelvo::fio::OPEN(123, trace);  // the take-over writes its trace lines there
  return base;
}

void journal_take_over(benchmark::State& st) {
  const int n = int(st.range(0));
  const std::string base = write_take_over_journals(n);
  sv::SolverArraysModule& a = sv::arrays;
  a.bvp_rows.resize(n, n);
  double plain_s = 0, take_s = 0;
  for (auto _ : st) {
    // plain read of the same records
    {
      const auto t0 = std::chrono::steady_clock::now();
      FArray<float, 2> flat(n, n);  // allocated as the take-over allocates its factors
      (void)open_journal(41, base + ".jou1", false);
      for (int i = 0; i < n; ++i)
        (void)kelvo::panel_model::read_real_record(
            41, std::span<float>(flat.data() + static_cast<std::size_t>(i) * n, static_cast<std::size_t>(n)));
      (void)kelvo::fio::CLOSE(41);
      (void)open_journal(42, base + ".jou2", false);
      (void)kelvo::panel_model::read_real_record(42, std::span<float>(flat.data(), flat.size()));
      benchmark::DoNotOptimize(flat.data());
      (void)kelvo::fio::CLOSE(42);
      plain_s += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      benchmark::DoNotOptimize(flat.data());
    }
    const auto t0 = std::chrono::steady_clock::now();
    (void)open_journal(41, base + ".jou1", false);
    (void)open_journal(42, base + ".jou2", false);
    sv::prelim_take_over_journals(sv::PrelimJournalUnits{6, 41, 0, 42, 0, 0, 0}, 0, n, 1, 0, 0);
    (void)kelvo::fio::CLOSE(41);
    (void)kelvo::fio::CLOSE(42);
    take_s += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  st.counters["ntot"] = n;
  st.counters["rate_share"] = plain_s / take_s;
  st.counters["target_share"] = 0.5;
  (void)kelvo::fio::CLOSE(123);
  std::filesystem::remove_all(std::filesystem::path(base).parent_path());
}

}  // namespace

BENCHMARK(journal_take_over)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) { return kelvo::bench::run_with_passive_waits(argc, argv); }
