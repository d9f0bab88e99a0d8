// The set-up program's costs for 10^3 to 2 x 10^4 unknowns:
//   lu_vs_gemm     the rate of the LU factorisation (sgetrf, 2/3 N^3 flops) against that of
//                  sgemm (2 N^3) on as many threads, on the same machine and in the same
//                  process; limit 0.70
//   journal_write  the rate at which an N x N system record reaches a local file; limit 1 GB/s
//   assembly       SETEQN on a closed box of flat hull sheets: wall time of the rows (computed
//                  on every OpenMP thread) and the factorisation per unknown, and the peak
//                  memory against the two N x N systems
//   speed_up       SETEQN's assembly and its factorisation on 4 threads against 1 (10^4
//                  unknowns); target 3 for both
//   side_by_side   four set-ups of the Wigley example at once, with the default thread counts,
//                  against the same four one after another on one thread each, as naval
//                  architects run headings and loading cases on a shared machine: the wall
//                  time of the four at once over that of the four in a row; limit 1
#include <benchmark/benchmark.h>
#include <omp.h>
#include <sys/resource.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "bench/timing.hpp"
#include "panel_model/panel_model.hpp"
#include "panel_model/tests/tvg_fixture.hpp"
#include "platform/farray.hpp"
#include "platform/fio.hpp"
#include "services/threads.hpp"
#include "setup/journals.hpp"
#include "setup/seteqn.hpp"
#include "setup/setup_main.hpp"
#include "platform/lapack.hpp"
#include "bench/quiet_process.hpp"

extern "C" {
int openblas_get_num_threads();
void openblas_set_num_threads(int n);
}

namespace {

using kelvo::bench::seconds;

namespace fs = std::filesystem;
using kelvo::FArray;

// A well-conditioned system of pseudo-random entries with a dominant diagonal.
void fill_system(FArray<float, 2>& a, int n, std::uint32_t seed) {
  std::uint32_t s = seed;
  for (std::size_t k = 0; k < a.size(); ++k) {
    s = s * 1664525u + 1013904223u;
    a.data()[k] = static_cast<float>(s >> 8) / 16777216.0f - 0.5f;
  }
  for (int i = 1; i <= n; ++i) a(i, i) += static_cast<float>(n);
}

fs::path scratch() {
  const fs::path d = fs::temp_directory_path() / "kelvo_bench_setup";
  fs::create_directories(d);
  return d;
}

// The peak resident size since the last reset_peak() (the kernel's high-water mark of this
// process, which "5" written to clear_refs resets), so that each case reports its own peak
// and not that of the largest case before it.
void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

double peak_megabytes() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;  // kB
  }
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;
}

// Each routine is called once before it is timed (the thread pool and the pages of the
// matrices are then ready). The calls are interleaved (factorisation, sgemm, factorisation on
// every BLAS thread, ...), so that a change of the machine's load falls on all of them alike;
// each figure is the best of its calls, the quietest moments of a shared machine. The
// factorisation is the one SETEQN runs (lu_factorise, its thread count chosen by N) and sgemm
// runs on the same number of threads, so the ratio measures the factorisation alone;
// lu_all_threads is sgetrf on every BLAS thread, for comparison.
void lu_vs_gemm(benchmark::State& st) {
  const int n = static_cast<int>(st.range(0));
  const int calls = n <= 4000 ? 5 : (n <= 10000 ? 2 : 1);
  FArray<float, 2> a(n, n), b(n, n), c(n, n), lu(n, n);
  fill_system(a, n, 1);
  fill_system(b, n, 2);
  std::vector<int> ipiv(static_cast<std::size_t>(n));
  const int all_threads = openblas_get_num_threads();
  const int lu_threads = kelvo::setup::lu_threads(n);
  int info = 0;
  auto factorise = [&] { info = kelvo::setup::lu_factorise(n, lu.data(), ipiv.data()); };
  auto factorise_all = [&] { sgetrf_(&n, &n, lu.data(), &n, ipiv.data(), &info); };
  auto multiply = [&] {
    const float one = 1.0f, zero = 0.0f;
    openblas_set_num_threads(lu_threads);
    sgemm_("N", "N", &n, &n, &n, &one, a.data(), &n, b.data(), &n, &zero, c.data(), &n, 1, 1);
    openblas_set_num_threads(all_threads);
  };
  auto restore = [&] { std::copy(a.begin(), a.end(), lu.begin()); };
  double t_lu = 0, t_all = 0, t_mm = 0;
  for (auto _ : st) {
    t_lu = t_all = t_mm = 1e300;
    for (int k = 0; k <= calls; ++k) {
      restore();
      const double s_lu = seconds(factorise);
      if (info != 0) st.SkipWithError("singular test system");
      const double s_mm = seconds(multiply);
      restore();
      const double s_all = seconds(factorise_all);
      if (k == 0) continue;
      t_lu = std::min(t_lu, s_lu);
      t_mm = std::min(t_mm, s_mm);
      t_all = std::min(t_all, s_all);
    }
    benchmark::DoNotOptimize(lu.data());
    benchmark::DoNotOptimize(c.data());
  }
  const double nn = n, flops_lu = 2.0 * nn * nn * nn / 3.0, flops_mm = 2.0 * nn * nn * nn;
  st.counters["threads_lu"] = lu_threads;
  st.counters["threads_all"] = all_threads;
  st.counters["lu_gflops"] = flops_lu / t_lu / 1e9;
  st.counters["lu_all_threads_gflops"] = flops_lu / t_all / 1e9;
  st.counters["gemm_gflops"] = flops_mm / t_mm / 1e9;
  st.counters["ratio"] = (flops_lu / t_lu) / (flops_mm / t_mm);
  st.counters["limit"] = 0.70;
}
BENCHMARK(lu_vs_gemm)->Arg(1000)->Arg(4000)->Arg(10000)->Arg(20000)->Iterations(1)->Unit(benchmark::kSecond);

void journal_write(benchmark::State& st) {
  const int n = static_cast<int>(st.range(0));
  FArray<float, 2> a(n, n);
  fill_system(a, n, 3);
  const fs::path file = scratch() / "bench.jou2";
  double t = 0, bytes = 0;
  for (auto _ : st) {
    fs::remove(file);
    kelvo::fio::OpenSpec spec;
    spec.file = file.string();
    spec.status = "NEW";
    spec.form = "UNFORMATTED";
    if (kelvo::fio::OPEN(12, spec) != 0) st.SkipWithError("cannot open the scratch journal");
    t += seconds([&] {
      (void)kelvo::setup::write_matrix_record(12, a);
      (void)kelvo::fio::CLOSE(12);
    });
    bytes += static_cast<double>(a.size()) * sizeof(float);
  }
  fs::remove(file);
  st.counters["GB_per_s"] = bytes / t / 1e9;
  st.counters["limit"] = 1.0;
}
BENCHMARK(journal_write)->Arg(1000)->Arg(4000)->Arg(10000)->Arg(20000)->Iterations(1)->Unit(benchmark::kSecond);

// A closed box 4 x 1 x 1 (six hull sheets with the flag 0, so that no velocity records are
// written) of about `unknowns` unknowns, read into the grid and attached to the influence
// routines.
void load_box(int unknowns) {
  const int m = std::max(5, static_cast<int>(std::lround(std::sqrt(unknowns / 18.0))));
  panel_fixture::Model model;
  model.isym = 0;
  auto face = [m](std::array<double, 3> o, std::array<double, 3> u, std::array<double, 3> v, int nu, int nv) {
    std::array<double, 3> du{}, dv{};
    for (int d = 0; d < 3; ++d) {
      du[d] = u[d] / nu;
      dv[d] = v[d] / nv;
    }
    (void)m;
    return panel_fixture::plane(nu, nv, 2, 0, o, du, dv);
  };
  const double L = 4, B = 1, D = 1;
  model.patches = {face({0, -B / 2, -D}, {L, 0, 0}, {0, B, 0}, 4 * m, m),
                   face({0, -B / 2, 0}, {0, B, 0}, {L, 0, 0}, m, 4 * m),
                   face({0, B / 2, -D}, {L, 0, 0}, {0, 0, D}, 4 * m, m),
                   face({0, -B / 2, -D}, {0, 0, D}, {L, 0, 0}, m, 4 * m),
                   face({0, -B / 2, -D}, {0, B, 0}, {0, 0, D}, m, m),
                   face({L, -B / 2, -D}, {0, 0, D}, {0, B, 0}, m, m)};
  const fs::path file = scratch() / "box.tvg";
  panel_fixture::write(file, model);
  kelvo::panel_model::allocate_grid(kelvo::panel_model::grid, panel_fixture::dims_for(model));
  kelvo::fio::OpenSpec spec;
  spec.file = file.string();
  spec.status = "OLD";
  (void)kelvo::fio::OPEN(10, spec);
  kelvo::panel_model::TvgResult r;
  kelvo::panel_model::READ_TVG(kelvo::panel_model::grid, 10, 1.0f, r);
  (void)kelvo::fio::CLOSE(10);
  kelvo::panel_model::COUNT_PANEL_TYPES(kelvo::panel_model::grid, kelvo::panel_model::grid.types);
  kelvo::setup::attach_influence_grid();
}

void assembly(benchmark::State& st) {
  reset_peak();
  load_box(static_cast<int>(st.range(0)));
  const int n = kelvo::panel_model::grid.ntot;
  const int ispline[3] = {1, 1, 1};
  const fs::path dir = scratch();
  double t = 0;
  for (auto _ : st) {
    for (int u : {11, 15, 12, 14}) {
      kelvo::fio::OpenSpec spec;
      spec.file = (dir / ("bench.u" + std::to_string(u))).string();
      spec.status = "REPLACE";
      spec.form = "UNFORMATTED";
      (void)kelvo::fio::OPEN(u, spec);
    }
    kelvo::setup::SeteqnArgs a;
    a.lis = 0;  // the timing lines go to standard error
    a.isym = 0;
    a.npatch = kelvo::panel_model::grid.npatch;
    a.ntot = n;
    a.ispline = ispline;
    t += seconds([&] { kelvo::setup::SETEQN(a); });
    for (int u : {11, 15, 12, 14}) (void)kelvo::fio::CLOSE(u, "DELETE");
  }
  st.counters["unknowns"] = n;
  st.counters["threads"] = omp_get_max_threads();
  st.counters["s_per_1000_rows"] = t / static_cast<double>(st.iterations()) / n * 1000.0;
  st.counters["peak_MB"] = peak_megabytes();
  st.counters["system_MB"] = static_cast<double>(n) * n * 4 / 1048576.0;
}
BENCHMARK(assembly)->Arg(1000)->Arg(4000)->Arg(10000)->Arg(20000)->Iterations(1)->Unit(benchmark::kSecond);

// The speed-up of the set-up's equations on four threads against one: SETEQN on the closed box
// (rows, factorisation, journals) and the factorisation SETEQN runs (lu_factorise) on a system of
// the same size, one after the other for 1 and 4 threads (OMP_NUM_THREADS and
// OPENBLAS_NUM_THREADS, as a user sets them), twice over; the assembly is SETEQN's wall time less
// the factorisation's, each the better of its two (the quieter moments of a shared machine).
// Target: both speed-ups at least 3 for 10 000 unknowns.
void speed_up(benchmark::State& st) {
  load_box(static_cast<int>(st.range(0)));
  const int n = kelvo::panel_model::grid.ntot;
  const int ispline[3] = {1, 1, 1};
  const fs::path dir = scratch();
  FArray<float, 2> a(n, n), lu(n, n);
  fill_system(a, n, 4);
  std::vector<int> ipiv(static_cast<std::size_t>(n));
  const char* omp_env = std::getenv("OMP_NUM_THREADS");
  const char* blas_env = std::getenv("OPENBLAS_NUM_THREADS");
  const std::string omp_saved = omp_env ? omp_env : "", blas_saved = blas_env ? blas_env : "";
  const int omp_saved_threads = omp_get_max_threads();
  double seteqn[2] = {1e300, 1e300}, factor[2] = {1e300, 1e300};
  const int counts[2] = {1, 4};
  for (auto _ : st) {
    for (int call = 0; call < 4; ++call) {
      const int k = call % 2;
      const std::string t = std::to_string(counts[k]);
      setenv("OMP_NUM_THREADS", t.c_str(), 1);
      setenv("OPENBLAS_NUM_THREADS", t.c_str(), 1);
      omp_set_num_threads(counts[k]);
      for (int u : {11, 15, 12, 14}) {
        kelvo::fio::OpenSpec spec;
        spec.file = (dir / ("speed.u" + std::to_string(u))).string();
        spec.status = "REPLACE";
        spec.form = "UNFORMATTED";
        (void)kelvo::fio::OPEN(u, spec);
      }
      kelvo::setup::SeteqnArgs args;
      args.lis = 0;
      args.isym = 0;
      args.npatch = kelvo::panel_model::grid.npatch;
      args.ntot = n;
      args.ispline = ispline;
      seteqn[k] = std::min(seteqn[k], seconds([&] { kelvo::setup::SETEQN(args); }));
      for (int u : {11, 15, 12, 14}) (void)kelvo::fio::CLOSE(u, "DELETE");
      std::copy(a.begin(), a.end(), lu.begin());
      int info = 0;
      factor[k] = std::min(factor[k], seconds([&] { info = kelvo::setup::lu_factorise(n, lu.data(), ipiv.data()); }));
      if (info != 0) st.SkipWithError("singular test system");
    }
  }
  for (const auto& [name, value] :
       {std::pair{"OMP_NUM_THREADS", omp_saved}, std::pair{"OPENBLAS_NUM_THREADS", blas_saved}}) {
    if (value.empty()) unsetenv(name);
    else setenv(name, value.c_str(), 1);
  }
  omp_set_num_threads(omp_saved_threads);
  st.counters["unknowns"] = n;
  st.counters["assembly_1_s"] = seteqn[0] - factor[0];
  st.counters["assembly_4_s"] = seteqn[1] - factor[1];
  st.counters["factor_1_s"] = factor[0];
  st.counters["factor_4_s"] = factor[1];
  st.counters["assembly_speed_up"] = (seteqn[0] - factor[0]) / (seteqn[1] - factor[1]);
  st.counters["factor_speed_up"] = factor[0] / factor[1];
  double load[1] = {0};
  st.counters["load"] = getloadavg(load, 1) == 1 ? load[0] : -1.0;
  st.counters["target"] = 3.0;
}
BENCHMARK(speed_up)->Arg(4000)->Arg(10000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

namespace {

// Starts `program /INPUT=setup` in dir with the environment of this process less the thread
// settings, plus `extra` ("NAME=value" entries); returns the child's process id.
pid_t start_setup(const fs::path& dir, const std::vector<std::string>& extra) {
  return kelvo::bench::start_quiet(dir, {KELVO_SETUP_PROGRAM, "/INPUT=setup"}, true, extra);
}

using kelvo::bench::finished_well;

void side_by_side(benchmark::State& st) {
  const fs::path base = scratch() / "side_by_side";
  fs::remove_all(base);
  const fs::path model = base / "model";
  fs::create_directories(model);
  fs::copy(fs::path(KELVO_SOURCE_DIR) / "examples" / "wigley" / "input", model);
  const std::string mesh = std::string("cd '") + model.string() + "' && '" + KELVO_MESH_PROGRAM +
                           "' /INPUT=defaults.inp /MODE=BATCH > /dev/null 2>&1";
  if (std::system(mesh.c_str()) != 0) {
    st.SkipWithError("the mesh of the Wigley example failed");
    return;
  }
  std::vector<fs::path> runs;
  for (int k = 1; k <= 4; ++k) {
    runs.push_back(base / ("run" + std::to_string(k)));
    fs::copy(model, runs.back());
  }
  double t_at_once = 0, t_in_a_row = 0;
  bool ok = true;
  for (auto _ : st) {
    t_in_a_row += seconds([&] {
      for (const auto& r : runs) ok = finished_well(start_setup(r, {"OMP_NUM_THREADS=1", "OPENBLAS_NUM_THREADS=1"})) && ok;
    });
    t_at_once += seconds([&] {
      std::vector<pid_t> pids;
      for (const auto& r : runs) pids.push_back(start_setup(r, {}));
      for (pid_t p : pids) ok = finished_well(p) && ok;
    });
  }
  if (!ok) st.SkipWithError("a set-up run failed");
  fs::remove_all(base);
  st.counters["cpus"] = kelvo::services::usable_cpus();
  st.counters["at_once_s"] = t_at_once / static_cast<double>(st.iterations());
  st.counters["in_a_row_s"] = t_in_a_row / static_cast<double>(st.iterations());
  st.counters["ratio"] = t_at_once / t_in_a_row;
  st.counters["limit"] = 1.0;
}
BENCHMARK(side_by_side)->Iterations(2)->Unit(benchmark::kSecond);

}  // namespace
