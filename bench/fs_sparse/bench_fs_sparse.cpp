// The free-surface condition matrices of SETFSC for free surfaces of 2 000 to 40 000
// coefficients (one to three sheets, the first with transom rows), factorised and solved by
// KLU, by UMFPACK and by the layer's band LU (dgbtrf and its own solves) in the same run, with
// LAPACK's band LU (dgbtrf, dgbtrs) of the same full-step matrix as the reference:
//   set-up   compressed rows, analysis of the pattern in SETFSC's order of elimination, three
//            factorisations (pattern_ms: the assembly of the rows alone; <lib>_analyse_ms (with
//            the order) and <lib>_factor3_ms: the library's two parts)
//   solve    one right-hand side with the full-step factors; the solves of KLU, UMFPACK and
//            dgbtrs take turns, so each starts with the others' factors in the caches (as in a
//            pass, where the rest of the step runs between the solves)
//   memory   the peak of the library's heap (and the layer's own arrays) during set-up and
//            solve against the factor storage the library reports for the three handles
// Ratios of the library the programs use for the pattern (sparse::library_for: the band LU for
// small free surfaces, KLU for the others; chosen_band is 1 for the band LU):
// solve_ratio = solve / dgbtrs (limit 1),
// setup_ratio = set-up / (3 dgbtrf) (limit 1), mem_ratio = peak / factor storage (limit 2).
// run_s is the set-up plus 16 000 solves (a 2 000-step half-model run) of each library.
// bandlu_* are the figures of the band LU through the layer.
// The three factorisations run side by side on up to three threads (factor_threads), as SETFSC
// runs them, whose threads sleep between parallel loops, as the programs' do; everything else
// runs on one thread, as the solver's free-surface steps do (KLU has no threads of its own;
// OpenBLAS, under UMFPACK and the band LU, is held to one).
// factor1_ms is the time of the first factorisation alone, on one thread, and setup_floor the
// ratio of a set-up whose three factorisations side by side took no longer than that one (the
// most that threads can give); order_ms the time of SETFSC's order of elimination (part of
// <lib>_analyse_ms). pattern_first_ms is the first assembly of each case (its fresh pages cost
// several times the later ones); one untimed set-up before the first case takes the process's
// own first use of memory.
#include <benchmark/benchmark.h>
#include <suitesparse/SuiteSparse_config.h>

#include <omp.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "bench/passive_waits.hpp"
#include "bench/timing.hpp"
#include "panel_model/panel_model.hpp"
#include "panel_model/tests/tvg_fixture.hpp"
#include "platform/fio.hpp"
#include "platform/sparse.hpp"
#include "solver/core/arrays.hpp"
#include "solver/flow/setfsc.hpp"
#include "solver/flow/tests/test_setfsc_models.hpp"
#include "platform/lapack.hpp"

namespace {

using kelvo::bench::seconds;
using kelvo::bench::median;

namespace fs = std::filesystem;
using kelvo::panel_model::grid;
using kelvo::solver::arrays;
using kelvo::sparse::Library;

// ---- the heap of SuiteSparse, counted through its allocator hooks
// (the factorisations side by side allocate from several threads at once)
struct HeapCount {
  std::atomic<std::size_t> live{0}, peak{0};
  void add(std::size_t n) {
    const std::size_t now = live.fetch_add(n) + n;
    std::size_t p = peak.load();
    while (now > p && !peak.compare_exchange_weak(p, now)) {
    }
  }
  void remove(std::size_t n) { live.fetch_sub(n); }
  // The peak counts from what is live now (the other library's factors stay).
  std::size_t restart() {
    peak = live.load();
    return live.load();
  }
} heap;
constexpr std::size_t kHeader = 16;

void* counted_malloc(std::size_t n) {
  auto* p = static_cast<unsigned char*>(std::malloc(n + kHeader));
  if (!p) return nullptr;
  *reinterpret_cast<std::size_t*>(p) = n;
  heap.add(n);
  return p + kHeader;
}
void* counted_calloc(std::size_t n, std::size_t size) {
  void* p = counted_malloc(n * size);
  if (p) std::fill_n(static_cast<unsigned char*>(p), n * size, 0);
  return p;
}
void counted_free(void* q) {
  if (!q) return;
  auto* p = static_cast<unsigned char*>(q) - kHeader;
  heap.remove(*reinterpret_cast<std::size_t*>(p));
  std::free(p);
}
void* counted_realloc(void* q, std::size_t n) {
  if (!q) return counted_malloc(n);
  auto* p = static_cast<unsigned char*>(q) - kHeader;
  const std::size_t old = *reinterpret_cast<std::size_t*>(p);
  auto* r = static_cast<unsigned char*>(std::realloc(p, n + kHeader));
  if (!r) return nullptr;
  *reinterpret_cast<std::size_t*>(r) = n;
  heap.remove(old);
  heap.add(n);
  return r + kHeader;
}
void count_suitesparse_heap() {
  SuiteSparse_config.malloc_func = counted_malloc;
  SuiteSparse_config.calloc_func = counted_calloc;
  SuiteSparse_config.realloc_func = counted_realloc;
  SuiteSparse_config.free_func = counted_free;
}

fs::path scratch_folder() { return fs::temp_directory_path() / "kelvo_bench_fs_sparse"; }

fs::path scratch() {
  const fs::path d = scratch_folder();
  fs::create_directories(d);
  return d;
}

// The wake model of the tests with about `coefficients` free-surface coefficients over
// `sheets` sheets, twice as many lines along v as across, read into the grid with its flow.
void load_free_surface(int coefficients, int sheets) {
  const int per = coefficients / sheets;
  const int nu = std::max(5, static_cast<int>(std::lround(std::sqrt(per / 2.0))));
  const int nv = std::max(5, per / nu);
  const panel_fixture::Model model = kelvo::solver::test::wake_model(nu, nv, sheets);
  const fs::path file = scratch() / "fs.tvg";
  panel_fixture::write(file, model);
  kelvo::panel_model::allocate_grid(grid, panel_fixture::dims_for(model));
  kelvo::fio::OpenSpec spec;
  spec.file = file.string();
  spec.status = "OLD";
  (void)kelvo::fio::OPEN(10, spec);
  kelvo::panel_model::TvgResult r;
  kelvo::panel_model::READ_TVG(grid, 10, 1.0f, r);
  (void)kelvo::fio::CLOSE(10);
  const int nt = grid.ntot;
  for (auto* v : {&arrays.fvx, &arrays.fvy, &arrays.bf_vx, &arrays.bf_vy, &arrays.transom_wt, &arrays.transom_x,
                  &arrays.transom_y, &arrays.transom_z, &arrays.transom_dzdx, &arrays.transom_dzdy})
    v->resize(nt);
  for (int q = 1; q <= nt; ++q) kelvo::solver::test::wake_flow(q, arrays.fvx(q), arrays.fvy(q), arrays.bf_vx(q), arrays.bf_vy(q));
}

kelvo::solver::SetfscArgs fs_args() {
  static const kelvo::solver::SetfscArrays bound = kelvo::solver::setfsc_arrays(arrays);
  kelvo::solver::SetfscArgs a;
  a.arrays = &bound;
  a.TSTEP = 0.05f;
  a.SPEEDX = 1.0f;
  return a;
}

struct LibraryRun {
  double setup = 0, analyse = 0, factor1 = 0, solve = 0, peak = 0, factors = 0, error = 0;
  int status = 0;
  std::shared_ptr<kelvo::sparse::RowPattern> pattern;
  std::array<kelvo::sparse::SparseLu, 3> H;
};

// Set-ups of a shared machine are timed three times, the best counts (as for dgbtrf); the peak
// is that of the first.
constexpr int kSetups = 3;

// Analysis and three factorisations of one library; its handles stay for the solves.
void set_up_library(Library lib, const kelvo::solver::FsMatrices& m, LibraryRun& r) {
  const std::size_t n = static_cast<std::size_t>(m.nfstot), nnz = static_cast<std::size_t>(m.fs_nnz);
  const std::span<const double> vals[3] = {{m.fs_val1.data(), nnz}, {m.fs_val2.data(), nnz}, {m.fs_val3.data(), nnz}};
  auto analyse = [&](std::shared_ptr<kelvo::sparse::RowPattern>& p) {
    return kelvo::sparse::RowPattern::analyse(lib, m.nfstot, {m.fs_ia.data(), n + 1}, {m.fs_ja.data(), nnz}, 1, p,
                                              kelvo::solver::fs_elimination_order());
  };
  std::shared_ptr<kelvo::sparse::RowPattern>& p = r.pattern;
  r.factor1 = 1e300;
  for (int rep = 0; rep < kSetups && r.status == 0; ++rep) {
    kelvo::sparse::SparseLu one;
    r.status = analyse(p);
    if (r.status == 0) r.factor1 = std::min(r.factor1, seconds([&] { r.status = one.factor(p, vals[0]); }));
    p.reset();
  }
  r.setup = 1e300;
  std::size_t peak = 0;
  for (int rep = 0; rep < kSetups && r.status == 0; ++rep) {
    for (auto& h : r.H) (void)h.release();
    p.reset();
    const std::size_t before = heap.restart();
    double analysed = seconds([&] { r.status = analyse(p); });
    const double setup = analysed + seconds([&] {
      if (r.status == 0) r.status = kelvo::sparse::SparseLu::factor_each(p, r.H, vals);
    });
    if (rep == 0) peak = heap.peak.load() - before;
    if (setup < r.setup) {
      r.setup = setup;
      r.analyse = analysed;
    }
  }
  std::size_t own = (n + 1 + nnz) * sizeof(int), factors = 0;
  for (const auto& h : r.H) {
    own += h.workspace_bytes();
    factors += h.stats().factor_bytes;
    // the band LU's storage is the layer's own, not SuiteSparse's: its peak while it factorised
    // (the three side by side)
    if (lib == Library::band) own += h.stats().peak_bytes;
  }
  r.peak = static_cast<double>(peak + own);
  r.factors = static_cast<double>(factors);
}

void fs_sparse(benchmark::State& st) {
  count_suitesparse_heap();
  const int coefficients = static_cast<int>(st.range(0)), sheets = static_cast<int>(st.range(1));
  load_free_surface(coefficients, sheets);
  kelvo::solver::FsMatrices m;
  std::vector<std::string> message;
  const int solves = 41;
  LibraryRun klu, umf, band;
  double t_pattern = 0, t_pattern_first = 0, t_order = 0, t_trf = 1e300, t_trs = 0;
  int kl = 0, ldab = 0, info = 0;
  for (auto _ : st) {
    t_pattern = 1e300;
    for (int rep = 0; rep < kSetups; ++rep) {
      const double t = seconds([&] { (void)kelvo::solver::assemble_fs_matrices(fs_args(), 1LL << 40, m, message); });
      if (rep == 0) t_pattern_first = t;
      t_pattern = std::min(t_pattern, t);
    }
    t_order = 1e300;
    for (int rep = 0; rep < kSetups; ++rep)
      t_order = std::min(t_order, seconds([&] { benchmark::DoNotOptimize(kelvo::solver::fs_elimination_order()); }));
    if (m.nfstot == 0) {
      st.SkipWithError("the free-surface matrices were not built");
      return;
    }
    const int n = m.nfstot;
    std::vector<double> x(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) x[i] = std::sin(0.01 * i) + 1.0;
    set_up_library(Library::klu, m, klu);
    set_up_library(Library::umfpack, m, umf);
    set_up_library(Library::band, m, band);
    if (klu.status != 0 || umf.status != 0 || band.status != 0) {
      st.SkipWithError("a sparse factorisation failed");
      return;
    }

    // band form of M1: AB(kl + ku + 1 + i - j, j) = A(i, j), kl = ku
    for (int i = 1; i <= n; ++i)
      for (int e = m.fs_ia(i); e < m.fs_ia(i + 1); ++e) kl = std::max(kl, std::abs(m.fs_ja(e) - i));
    ldab = 3 * kl + 1;
    std::vector<double> ab(static_cast<std::size_t>(ldab) * n), lu(ab.size());
    for (int i = 1; i <= n; ++i)
      for (int e = m.fs_ia(i); e < m.fs_ia(i + 1); ++e) {
        const int j = m.fs_ja(e);
        ab[static_cast<std::size_t>(j - 1) * ldab + (2 * kl + i - j)] = m.fs_val1(e);
      }
    std::vector<int> ipiv(static_cast<std::size_t>(n));
    for (int k = 0; k < 2; ++k) {
      std::copy(ab.begin(), ab.end(), lu.begin());
      t_trf = std::min(t_trf, seconds([&] { dgbtrf_(&n, &n, &kl, &kl, lu.data(), &ldab, ipiv.data(), &info); }));
    }
    if (info != 0) {
      st.SkipWithError("dgbtrf failed");
      return;
    }
    std::vector<double> b(static_cast<std::size_t>(n), 0.0), work(b.size());
    for (int i = 1; i <= n; ++i)
      for (int e = m.fs_ia(i); e < m.fs_ia(i + 1); ++e) b[i - 1] += m.fs_val1(e) * x[m.fs_ja(e) - 1];
    // The solves of the three take turns, so that the other work of a shared machine falls on
    // all of them alike.
    std::vector<double> t, t_klu, t_umf, t_band;
    const int one = 1;
    for (int k = 0; k < solves; ++k) {
      for (LibraryRun* r : {&klu, &umf, &band}) {
        std::copy(b.begin(), b.end(), work.begin());
        (r == &klu ? t_klu : r == &umf ? t_umf : t_band).push_back(seconds([&] { r->status = r->H[0].solve(work); }));
        if (r->status != 0) {
          st.SkipWithError("a sparse solve failed");
          return;
        }
        if (k == solves - 1)
          for (int i = 0; i < n; ++i) r->error = std::max(r->error, std::fabs(work[i] - x[i]));
      }
      std::copy(b.begin(), b.end(), work.begin());
      t.push_back(seconds([&] { dgbtrs_("N", &n, &kl, &kl, &one, lu.data(), &ldab, ipiv.data(), work.data(), &n, &info, 1); }));
    }
    t_trs = median(t);
    klu.solve = median(t_klu);
    umf.solve = median(t_umf);
    band.solve = median(t_band);
  }
  const double run_solves = 16000;
  auto report = [&](const char* name, const LibraryRun& r) {
    const std::string s(name);
    st.counters[s + "_setup_ms"] = (t_pattern + r.setup) * 1e3;
    st.counters[s + "_analyse_ms"] = r.analyse * 1e3;
    st.counters[s + "_factor3_ms"] = (r.setup - r.analyse) * 1e3;
    st.counters[s + "_factor1_ms"] = r.factor1 * 1e3;
    st.counters[s + "_solve_us"] = r.solve * 1e6;
    st.counters[s + "_peak_MB"] = r.peak / 1048576.0;
    st.counters[s + "_factors_MB"] = r.factors / 1048576.0;
    st.counters[s + "_run_s"] = t_pattern + r.setup + run_solves * r.solve;
    st.counters[s + "_error"] = r.error;
  };
  report("klu", klu);
  report("umf", umf);
  report("bandlu", band);
  st.counters["coefficients"] = m.nfstot;
  st.counters["entries"] = m.fs_nnz;
  st.counters["band"] = kl;
  st.counters["pattern_ms"] = t_pattern * 1e3;
  st.counters["pattern_first_ms"] = t_pattern_first * 1e3;
  st.counters["order_ms"] = t_order * 1e3;
  st.counters["factor_threads"] = std::min(3, omp_get_max_threads());
  st.counters["dgbtrf_ms"] = t_trf * 1e3;
  st.counters["dgbtrs_us"] = t_trs * 1e6;
  st.counters["band_MB"] = static_cast<double>(ldab) * m.nfstot * 8 / 1048576.0;
  const Library choice =
      kelvo::sparse::library_for(m.nfstot, {m.fs_ia.data(), static_cast<std::size_t>(m.nfstot) + 1},
                                 {m.fs_ja.data(), static_cast<std::size_t>(m.fs_nnz)}, 1);
  const LibraryRun& chosen = choice == Library::band ? band : choice == Library::klu ? klu : umf;
  st.counters["chosen_band"] = choice == Library::band ? 1 : 0;
  st.counters["solve_ratio"] = chosen.solve / t_trs;
  st.counters["setup_ratio"] = (t_pattern + chosen.setup) / (3 * t_trf);
  st.counters["setup_floor"] = (t_pattern + chosen.analyse + chosen.factor1) / (3 * t_trf);
  st.counters["mem_ratio"] = chosen.peak / chosen.factors;
  st.counters["solve_limit"] = 1.0;
  st.counters["setup_limit"] = 1.0;
  st.counters["mem_limit"] = 2.0;
}
BENCHMARK(fs_sparse)
    ->Args({2000, 1})
    ->Args({5000, 2})
    ->Args({10000, 3})
    ->Args({20000, 1})
    ->Args({20000, 3})
    ->Args({40000, 2})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// One set-up of the smallest case before any is timed: the first assembly and factorisations of
// a process take their memory fresh from the system, which a program's SETFSC, after the rest of
// its set-up, does not; without it the first case of the run pays for it alone. Before it, one
// block of 30 MB taken and given back, as the set-up of a program gives back its large arrays
// before SETFSC: glibc then serves blocks up to that size from its heap, as it does for SETFSC
// in kelvo_solve, instead of mapping each afresh from the system (whose first use of a page
// costs more than the factorisation of a small free surface).
void warm_up() {
  kelvo::dense::use_one_blas_thread();
  void* large = std::malloc(std::size_t{30} << 20);
  benchmark::DoNotOptimize(large);
  std::free(large);
  count_suitesparse_heap();
  load_free_surface(2000, 1);
  kelvo::solver::FsMatrices m;
  std::vector<std::string> message;
  if (kelvo::solver::assemble_fs_matrices(fs_args(), 1LL << 40, m, message) != 0 || m.nfstot == 0) return;
  for (const Library lib : {Library::klu, Library::umfpack, Library::band}) {
    LibraryRun r;
    set_up_library(lib, m, r);
  }
}

}  // namespace

// OpenBLAS starts its threads when it is loaded and they spin for a while before they sleep,
// taking CPUs from the factorisations side by side; with OPENBLAS_NUM_THREADS=1 in the
// environment of the run (as the band LU and UMFPACK run on one thread anyway) it starts none.
// The setting takes effect through the start anew for the passive waits (not when the
// environment already sets a wait policy).
int main(int argc, char** argv) {
  if (std::getenv("OPENBLAS_NUM_THREADS") == nullptr) setenv("OPENBLAS_NUM_THREADS", "1", 1);
  if (std::getenv("OMP_WAIT_POLICY") != nullptr) warm_up();
  const int status = kelvo::bench::run_with_passive_waits(argc, argv);
  std::error_code ec;
  fs::remove_all(scratch_folder(), ec);  // the panel models written for the cases
  return status;
}
