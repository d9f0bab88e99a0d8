// One pass of KINFSC and DYNFSC on a half model (symmetric and antisymmetric problem: four
// sparse solves, two with H3 and two with H1) against those four solves alone in the same run.
//   pass_ratio = pass / solves   (limit 1.5): the sweeps, the filing and the collocation values
//                                 cost less than half the substitutions
// The free surface is the wake model of the tests, ILIN_SURF 0 and 3.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/timing.hpp"
#include "panel_model/panel_model.hpp"
#include "panel_model/tests/tvg_fixture.hpp"
#include "platform/fio.hpp"
#include "solver/core/arrays.hpp"
#include "solver/flow/fs_steps.hpp"
#include "solver/flow/setfsc.hpp"
#include "solver/flow/tests/fs_steps_fixture.hpp"
#include "solver/flow/tests/test_setfsc_models.hpp"

namespace {

using kelvo::bench::thread_seconds;
using kelvo::bench::median;

namespace fs = std::filesystem;
using kelvo::panel_model::grid;
using kelvo::solver::arrays;

// The wake model with about `coefficients` free-surface coefficients as a half model, its
// flow, its factors and the step arrays with smooth fields.
void prepare(int coefficients) {
  const int nu = std::max(5, static_cast<int>(std::lround(std::sqrt(coefficients / 2.0))));
  const int nv = std::max(5, coefficients / nu);
  panel_fixture::Model model = kelvo::solver::test::wake_model(nu, nv, 1);
  model.isym = 1;
  const fs::path dir = fs::temp_directory_path() / "kelvo_bench_fs_steps";
  fs::create_directories(dir);
  const fs::path file = dir / "fs.tvg";
  panel_fixture::write(file, model);
  arrays = {};
  kelvo::solver::fs_matrices = {};
  kelvo::solver::fs_steps = {};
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
  for (int q = 1; q <= nt; ++q)
    kelvo::solver::test::wake_flow(q, arrays.fvx(q), arrays.fvy(q), arrays.bf_vx(q), arrays.bf_vy(q));
  kelvo::fio::OpenSpec log;
  log.file = (dir / "debug.log").string();
  log.status = "REPLACE";
  (void)kelvo::fio::OPEN(123, log);
  const kelvo::solver::SetfscArrays bound = kelvo::solver::setfsc_arrays(arrays);
  kelvo::solver::SetfscArgs a;
  a.TSTEP = 0.05f;
  a.SPEEDX = 1.0f;
  a.arrays = &bound;
  kelvo::solver::SETFSC(a);
  (void)kelvo::fio::CLOSE(123);
  kelvo::solver::test::size_fs_step_arrays(kelvo::solver::fs_matrices.m.nfstot);
  for (int q = 1; q <= nt; ++q) {
    const float s = std::sin(0.01f * static_cast<float>(q));
    arrays.bvp_hist_b(4, q) = 0.01f * s;
    arrays.bvp_hist_b_asym(4, q) = 0.005f * s;
    for (int c = 1; c <= 2; ++c) arrays.POT_HISTORY(5, c, q) = arrays.POT_HISTORY_ASYM(5, c, q) = 0.01f * s;
  }
}

void fs_steps(benchmark::State& st) {
  const int coefficients = static_cast<int>(st.range(0));
  const int ilin_surf = static_cast<int>(st.range(1));
  prepare(coefficients);
  static const kelvo::solver::FsStepArrays bound = kelvo::solver::fs_step_arrays(arrays);
  kelvo::solver::FsStepArgs a;
  a.arrays = &bound;
  a.TSTEP = 0.05f;
  a.SPEEDX = 1.0f;
  a.ILIN_SURF = ilin_surf;
  const int nfs = kelvo::solver::fs_matrices.m.nfstot;
  std::vector<double> x(static_cast<std::size_t>(nfs));
  std::vector<double> t_pass, t_solve;
  for (auto _ : st) {
    for (int rep = 0; rep < 41; ++rep) {
      t_pass.push_back(thread_seconds([&] {
        kelvo::solver::KINFSC(a);
        kelvo::solver::DYNFSC(a);
      }));
      t_solve.push_back(thread_seconds([&] {
        for (const int h : {3, 3, 1, 1}) {
          for (int n = 1; n <= nfs; ++n) x[static_cast<std::size_t>(n - 1)] = arrays.bvp_known(n);
          benchmark::DoNotOptimize(kelvo::solver::fs_dss_solve(h, x));
        }
      }));
    }
  }
  const double pass = median(t_pass), solves = median(t_solve);
  st.counters["coefficients"] = nfs;
  st.counters["pass_ms"] = pass * 1e3;
  st.counters["solves_ms"] = solves * 1e3;
  st.counters["pass_ratio"] = pass / solves;
  st.counters["pass_limit"] = 1.5;
}
BENCHMARK(fs_steps)
    ->Args({5000, 0})
    ->Args({5000, 3})
    ->Args({20000, 0})
    ->Args({20000, 3})
    ->Args({40000, 0})
    ->Args({40000, 3})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
