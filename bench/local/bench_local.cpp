// LOCAL on a half model of 4 000 to 16 000 unknowns (a wet hull sheet and a free-surface sheet,
// six rigid-body modes, LU factors) against the time that reading each of the four matrices it
// uses (rows and factors of both systems, 16 ntot^2 bytes) once takes at the bandwidth of a
// multithreaded triad in the same run. Target: time_ratio at most 2 (solved mode by mode it
// would cost twelve mixed solves).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench/passive_waits.hpp"
#include "bench/timing.hpp"
#include "panel_model/panel_model.hpp"
#include "platform/fio.hpp"
#include "solver/core/arrays.hpp"
#include "solver/setup/local_flow.hpp"
#include "solver/flow/tests/bvp_fixture.hpp"

namespace {

using kelvo::FArray;
namespace pm = kelvo::panel_model;
namespace sv = kelvo::solver;

// The model: sheet tables and stencils, points, normals, areas and tangent matrices, and the
// matrices of both systems (unit lower factor, strong diagonal: valid factors for the solve).
int make_model(int ntot) {
  const int nu = 80, nv = ntot / nu / 2;
  const int n = kelvo::solver::test::make_sheet_grid({{nu, nv, 2, 1}, {nu, nv, 3, 0}});
  kelvo::solver::test::Lcg r;
  pm::Grid& g = pm::grid;
  g.nvec.resize(6, n);
  g.xct.resize(3, n);
  g.panel_moments.resize(15, n);
  g.panel_tangents_inv.resize(9, n);
  g.panel_tangents_inv.fill(0.0f);
  for (int p = 1; p <= n; ++p) {
    for (int m = 1; m <= 6; ++m) g.nvec(m, p) = float(r.next());
    for (int d = 1; d <= 3; ++d) g.xct(d, p) = float(r.next());
    g.panel_moments(1, p) = 1e-3f;
    for (int d = 1; d <= 3; ++d) g.panel_tangents_inv(pm::m33(d, d), p) = 1.0f;
    if (p <= nu * nv && g.indom(p) != 0) g.types.bodpan_list.push_back(p);
  }
  g.types.nbodpan = int(g.types.bodpan_list.size());
  g.isym = 1;

  sv::SolverArraysModule& a = sv::arrays;
  a.nmot = 6;
  a.ntot = a.ntota = n;
  a.mode_is_sym.resize(6);
  for (int m = 1; m <= 6; ++m) a.mode_is_sym(m) = m % 2 == 1;
  for (auto* v : {&a.fvx, &a.fvy, &a.bf_vx, &a.bf_vy, &a.bf_vz}) {
    v->resize(n);
    v->fill(0.0f);
  }
  for (auto* v : {&a.mterm, &a.potnm1, &a.potnm2, &a.pot1loc, &a.pot2loc, &a.ploc_acc, &a.ploc_vel, &a.ploc_dis})
    v->resize(6, n);
  for (int p = 1; p <= n; ++p)
    for (int m = 1; m <= 6; ++m) a.mterm(m, p) = float(r.next());
  a.v1loc.resize(3, 6, n);
  a.v2loc.resize(3, 6, n);
  for (auto* v : {&a.local_added_mass, &a.local_damping, &a.local_stiffness}) v->resize(6, 6);
  for (auto* f : {&a.bvp_rows, &a.bvp_lu, &a.bvp_rows_asym, &a.bvp_lu_asym}) {
    f->resize(n, n);
    for (float& v : *f) v = float(r.next()) / float(n);
    for (int i = 1; i <= n; ++i) (*f)(i, i) = 1.0f;
  }
  for (auto* p : {&a.bvp_ipiv, &a.bvp_ipiv_asym}) {
    p->resize(n);
    for (int i = 1; i <= n; ++i) (*p)(i) = i;
  }
  return n;
}

void local_flow(benchmark::State& st) {
  const int n = make_model(int(st.range(0)));
  const auto log = std::filesystem::temp_directory_path() / "kelvo_bench_local_debug.log";
  kelvo::fio::OpenSpec trace;
  trace.file = log.string();
  trace.status = "REPLACE";
  (void)kelvo::fio::OPEN(123, trace);  // the trace lines of the call
  const sv::LocalArrays bound = sv::local_arrays(sv::arrays);
  sv::LocalArgs a;
  a.arrays = &bound;
  a.isym = 1;
  a.nsheet = pm::grid.npatch;
  a.ntot = a.ntota = n;
  a.nbodpan = pm::grid.types.nbodpan;
  a.INFINVS = 1;
  const double bw = kelvo::bench::triad_bandwidth();
  std::vector<double> t;
  for (auto _ : st) {
    t.push_back(kelvo::bench::seconds([&] { sv::LOCAL(a); }));
    benchmark::DoNotOptimize(sv::arrays.local_added_mass.data());
  }
  (void)kelvo::fio::CLOSE(123);
  std::filesystem::remove(log);
  const double read_s = 16.0 * double(n) * double(n) / bw;
  st.counters["ntot"] = n;
  st.counters["time_ratio"] = kelvo::bench::median(t) / read_s;
  st.counters["limit"] = 2.0;
  sv::arrays = {};
  pm::grid = {};
}

}  // namespace

BENCHMARK(local_flow)->Arg(4000)->Arg(8000)->Arg(16000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

int main(int argc, char** argv) { return kelvo::bench::run_with_passive_waits(argc, argv); }
