// The set-up program's costs for 10^3 to 2 x 10^4 unknowns:
//   lu_vs_gemm     the rate of the LU factorisation (sgetrf, 2/3 N^3 flops) against that of
//                  sgemm (2 N^3) on the same machine and in the same process; limit 0.70
//   journal_write  the rate at which an N x N system record reaches a local file; limit 1 GB/s
//   assembly       SETEQN on a closed box of flat hull sheets: wall time of the rows (computed
//                  on every OpenMP thread) and the factorisation per unknown, and the peak
//                  memory against the two N x N systems
#include <benchmark/benchmark.h>
#include <omp.h>
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "panel_model/panel_model.hpp"
#include "panel_model/tests/tvg_fixture.hpp"
#include "platform/farray.hpp"
#include "platform/fio.hpp"
#include "setup/journals.hpp"
#include "setup/seteqn.hpp"
#include "setup/setup_main.hpp"

extern "C" {
void sgetrf_(const int* m, const int* n, float* a, const int* lda, int* ipiv, int* info);
void sgemm_(const char* ta, const char* tb, const int* m, const int* n, const int* k, const float* alpha,
            const float* a, const int* lda, const float* b, const int* ldb, const float* beta, float* c,
            const int* ldc, std::size_t la, std::size_t lb);
int openblas_get_num_threads();
}

namespace {

namespace fs = std::filesystem;
using kelvo::FArray;

template <class F>
double seconds(F&& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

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
// matrices are then ready); the figure is the best of a few calls, the quietest moments of a
// shared machine. The factorisation is the one SETEQN runs (its thread count chosen by N);
// lu_all_threads is sgetrf on every BLAS thread, for comparison.
void lu_vs_gemm(benchmark::State& st) {
  const int n = static_cast<int>(st.range(0));
  const int calls = n <= 4000 ? 5 : (n <= 10000 ? 2 : 1);
  FArray<float, 2> a(n, n), b(n, n), c(n, n), lu(n, n);
  fill_system(a, n, 1);
  fill_system(b, n, 2);
  std::vector<int> ipiv(static_cast<std::size_t>(n));
  const int all_threads = openblas_get_num_threads();
  int info = 0;
  auto factorise = [&] { info = kelvo::setup::lu_factorise(n, lu.data(), ipiv.data()); };
  auto factorise_all = [&] { sgetrf_(&n, &n, lu.data(), &n, ipiv.data(), &info); };
  auto multiply = [&] {
    const float one = 1.0f, zero = 0.0f;
    sgemm_("N", "N", &n, &n, &n, &one, a.data(), &n, b.data(), &n, &zero, c.data(), &n, 1, 1);
  };
  auto best = [&](auto&& f, bool from_system) {
    double t = 1e300;
    for (int k = 0; k <= calls; ++k) {
      if (from_system) std::copy(a.begin(), a.end(), lu.begin());
      const double s = seconds(f);
      if (k > 0) t = std::min(t, s);
    }
    return t;
  };
  double t_lu = 0, t_all = 0, t_mm = 0;
  for (auto _ : st) {
    t_lu = best(factorise, true);
    if (info != 0) st.SkipWithError("singular test system");
    t_all = best(factorise_all, true);
    t_mm = best(multiply, false);
    benchmark::DoNotOptimize(lu.data());
    benchmark::DoNotOptimize(c.data());
  }
  const double nn = n, flops_lu = 2.0 * nn * nn * nn / 3.0, flops_mm = 2.0 * nn * nn * nn;
  st.counters["threads_lu"] = kelvo::setup::lu_threads(n);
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

}  // namespace
