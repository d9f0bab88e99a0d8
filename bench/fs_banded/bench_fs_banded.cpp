// The band matrices of the finite-difference free surface (SETFSC_FD) for one sheet of 40 x 20
// to 200 x 100 coefficients (the longer side along the lines, nu the shorter one, which sets
// the band) behind a hull sheet, at forward speed 0.05 (BMAT, BMAT2 and CMAT, no transom rows):
//   set-up     SETFSC_FD: differences, assembly, trace and dump lines, three factorisations
//   assembly   its three building steps alone (differences, BMAT and BMAT2, CMAT)
//   pass       one pass of the free-surface steps without splines: KINFSC (CMAT) and
//              DYNFSC_FD (BMAT, then CMAT), with their sweeps, filing and collocation values
// against LAPACK alone in the same run: three sgbtrf of copies of the same band matrices, and
// the three sgbtrs of the pass. factor_ratio = (set-up - assembly) / (3 sgbtrf), the three
// factorisations of SETFSC_FD against LAPACK's, and pass_ratio = pass / its sgbtrs calls,
// limit 1.5 each; setup_ratio = set-up / (3 sgbtrf) shows what the assembly and the dump lines
// of debug.log add. band_MB is the storage of the three band arrays, nfstot times the leading
// dimensions. Everything on one thread (OpenBLAS held to one).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <vector>

#include "bench/timing.hpp"
#include "panel_model/panel_model.hpp"
#include "panel_model/tests/tvg_fixture.hpp"
#include "platform/fio.hpp"
#include "solver/core/arrays.hpp"
#include "solver/flow/fs_steps.hpp"
#include "solver/flow/setfsc_fd.hpp"
#include "solver/flow/tests/fs_steps_fixture.hpp"
#include "solver/flow/tests/setfsc_fd_sizes.hpp"
#include "solver/flow/tests/test_setfsc_models.hpp"
#include "platform/lapack.hpp"

extern "C" {
void openblas_set_num_threads(int n);
}

namespace {

using kelvo::bench::seconds;
using kelvo::bench::median;

namespace fs = std::filesystem;
using kelvo::panel_model::grid;
using kelvo::solver::arrays;

fs::path scratch() {
  const fs::path d = fs::temp_directory_path() / "kelvo_bench_fs_banded";
  fs::create_directories(d);
  return d;
}

// The wake model of the tests with one sheet of nu x nv coefficients, read into the grid with
// its flow; the band arrays sized as the array dimensioning sizes them.
void load_sheet(int nu, int nv) {
  const panel_fixture::Model model = kelvo::solver::test::wake_model(nu, nv, 1);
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
  auto& m = arrays;
  for (auto* v : {&m.fvx, &m.fvy, &m.bf_vx, &m.bf_vy}) v->resize(grid.ntot);
  for (int q = 1; q <= grid.ntot; ++q) kelvo::solver::test::wake_flow(q, m.fvx(q), m.fvy(q), m.bf_vx(q), m.bf_vy(q));
  kelvo::solver::test::size_fd_arrays();
}

void fs_banded(benchmark::State& st) {
  openblas_set_num_threads(1);
  const int nv = static_cast<int>(st.range(0)), nu = static_cast<int>(st.range(1));
  load_sheet(nu, nv);
  auto& m = arrays;
  const int n = m.nfstot;
  const kelvo::solver::SetfscFdArrays bound = kelvo::solver::setfsc_fd_arrays(m);
  kelvo::solver::SetfscFdArgs a;
  a.TSTEP = 0.05f;
  a.SPEEDX = 0.05f;
  a.arrays = &bound;
  kelvo::fio::OpenSpec spec;
  spec.file = (scratch() / "debug.log").string();
  spec.status = "REPLACE";
  (void)kelvo::fio::OPEN(123, spec);

  // the unfactorised matrices, copied for LAPACK alone
  kelvo::solver::setup_finite_difference(a);
  kelvo::solver::bmat_finite_difference(a);
  kelvo::solver::cmat_splines(a.lis, a);
  const std::vector<float> b0(m.BMAT.data(), m.BMAT.data() + m.BMAT.size()),
      b2(m.BMAT2.data(), m.BMAT2.data() + m.BMAT2.size()), c0(m.CMAT.data(), m.CMAT.data() + m.CMAT.size());

  double t_setup = 1e30, t_asm = 1e30, t_trf = 1e30, t_pass = 0, t_trs = 0;
  int info = 0;
  std::vector<float> lb, lb2, lc;
  std::vector<int> p1(n), p2(n), p3(n);
  for (auto _ : st) {
    for (int k = 0; k < 3; ++k) {
      t_asm = std::min(t_asm, seconds([&] {
                         kelvo::solver::setup_finite_difference(a);
                         kelvo::solver::bmat_finite_difference(a);
                         kelvo::solver::cmat_splines(a.lis, a);
                       }));
      t_setup = std::min(t_setup, seconds([&] { kelvo::solver::SETFSC_FD(a); }));
      lb = b0, lb2 = b2, lc = c0;
      t_trf = std::min(t_trf, seconds([&] {
                         int i1 = 0, i2 = 0, i3 = 0;
                         sgbtrf_(&n, &n, &m.kb_bmat, &m.kb_bmat, lb.data(), &m.ld_bmat, p1.data(), &i1);
                         sgbtrf_(&n, &n, &m.kb_bmat, &m.kb_bmat, lb2.data(), &m.ld_bmat, p2.data(), &i2);
                         sgbtrf_(&n, &n, &m.kb_cmat, &m.kb_cmat, lc.data(), &m.ld_cmat, p3.data(), &i3);
                         info = i1 | i2 | i3;
                       }));
    }
    kelvo::solver::test::size_fs_step_arrays(n);
    for (int q = 1; q <= grid.ntot; ++q) {
      const float w = std::sin(0.01f * static_cast<float>(q));
      m.bvp_hist_b(4, q) = 0.01f * w;
      m.fs_hist_a(4, q) = m.phi_hist(4, q) = 0.02f * w;
      for (int c = 1; c <= 2; ++c) m.POT_HISTORY(5, c, q) = 0.01f * w;
    }
    static const kelvo::solver::FsStepArrays bound = kelvo::solver::fs_step_arrays(m);
    kelvo::solver::FsStepArgs step;
    step.arrays = &bound;
    step.lis = a.lis;
    step.TSTEP = a.TSTEP;
    step.SPEEDX = a.SPEEDX;
    step.SPLINES = false;
    step.multistep_flag = 1;
    std::vector<float> x(n);
    std::vector<double> tp, tl;
    const int one = 1;
    for (int k = 0; k < 21; ++k) {
      tp.push_back(seconds([&] {
        kelvo::solver::KINFSC(step);
        kelvo::solver::DYNFSC_FD(step);
      }));
      std::copy(m.bvp_known.data(), m.bvp_known.data() + n, x.begin());
      tl.push_back(seconds([&] {
        int i1 = 0, i2 = 0, i3 = 0;
        sgbtrs_("N", &n, &m.kb_cmat, &m.kb_cmat, &one, lc.data(), &m.ld_cmat, p3.data(), x.data(), &n, &i1, 1);
        sgbtrs_("N", &n, &m.kb_bmat, &m.kb_bmat, &one, lb.data(), &m.ld_bmat, p1.data(), x.data(), &n, &i2, 1);
        sgbtrs_("N", &n, &m.kb_cmat, &m.kb_cmat, &one, lc.data(), &m.ld_cmat, p3.data(), x.data(), &n, &i3, 1);
        info |= i1 | i2 | i3;
      }));
    }
    t_pass = median(tp);
    t_trs = median(tl);
  }
  (void)kelvo::fio::CLOSE(123);
  if (info != 0) {
    st.SkipWithError("a band factorisation or solve failed");
    return;
  }
  st.counters["coefficients"] = n;
  st.counters["kb_bmat"] = m.kb_bmat;
  st.counters["setup_ms"] = t_setup * 1e3;
  st.counters["assembly_ms"] = t_asm * 1e3;
  st.counters["sgbtrf3_ms"] = t_trf * 1e3;
  st.counters["pass_us"] = t_pass * 1e6;
  st.counters["sgbtrs_us"] = t_trs * 1e6;
  st.counters["band_MB"] = (2.0 * m.ld_bmat + m.ld_cmat) * n * 4 / 1048576.0;
  st.counters["setup_ratio"] = t_setup / t_trf;
  st.counters["pass_ratio"] = t_pass / t_trs;
  st.counters["factor_ratio"] = (t_setup - t_asm) / t_trf;
  st.counters["factor_limit"] = 1.5;
  st.counters["pass_limit"] = 1.5;
}
BENCHMARK(fs_banded)->Args({40, 20})->Args({80, 40})->Args({120, 60})->Args({200, 100})->Iterations(1)->Unit(
    benchmark::kMillisecond);

}  // namespace
