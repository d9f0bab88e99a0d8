// The time loop on a half model of 4 000 unknowns (one free-surface sheet of 80 x 50
// coefficients, both problems solved): every step runs its stages with the real mixed solves
// and the loop's own work (run control, amplitude ramp, clearing of the stage arrays, motion
// dumps and trace lines on debug.log, load imbalance, the moves of every history, the NaN test,
// the lap line); the other routines of a stage do nothing. The loop's own work is the whole
// loop's time less the time inside the mixed solves. Target: own_share = own / mixbvp below 0.1.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "bench/timing.hpp"
#include "input/inslv.hpp"
#include "input/kelvo_inp_items.hpp"
#include "panel_model/panel_model.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "solver/arrays.hpp"
#include "solver/loop_calls.hpp"
#include "solver/run_control.hpp"
#include "solver/solve_main.hpp"
#include "solver/tests/bvp_fixture.hpp"
#include "solver/time_loop.hpp"
#include "solver/timeinfo.hpp"

namespace {

namespace sv = kelvo::solver;
using kelvo::Bounds;

void half_model(int nu, int nv) {
  const int n = kelvo::solver::test::make_sheet_grid({{nu, nv, 3, 0}});
  sv::SolverArraysModule& m = sv::arrays;
  m.ntot = m.ntota = n;
  m.nmot = m.ndof = 6;
  m.ntot_all = 2 * n;
  sv::solve_main_state.isym = 1;
  sv::solve_main_state.n_boundary_panel = sv::solve_main_state.n_boundary_panel_asym = n;
  kelvo::solver::test::Lcg r;
  for (auto* f : {&m.bvp_fact, &m.bvp_fact_a}) {
    f->resize(n, n);
    for (float& v : *f) v = float(r.next()) / float(n);
  }
  for (auto* v : {&m.bvp_known, &m.bvp_known_a, &m.bvp_sol, &m.bvp_sol_a}) v->resize(n);
  for (auto* h : {&m.phi_coef, &m.phin_val, &m.phin_coef, &m.zeta_val, &m.fs_hist_b, &m.zeta_coef, &m.phi_coef_a,
                  &m.phin_val_a, &m.phin_coef_a, &m.zeta_val_a, &m.fs_hist_b_a, &m.zeta_coef_a})
    h->resize(Bounds(3, 5), n);
  for (auto* h : {&m.inc_conv, &m.inc_conv_a}) h->resize(Bounds(4, 5), n);
  for (auto* h : {&m.phi_val, &m.phi_val_a}) h->resize(5, n);
  for (auto* h : {&m.surf_vel, &m.surf_vel_a}) h->resize(5, 3, n);
  m.elem_vec_out.resize(3, 2 * n);
  m.elem_out_b.resize(2 * n);
  m.panel_vel_records.resize(5, 2 * n, 15);
  for (auto* a : {&m.loads_mode_vector, &m.force_total, &m.force_ftowing}) a->resize(6);
  m.RLA.resize(6, 6);
  kelvo::input::inslv.body.mass.resize(6, 6);
  sv::main_loop_state.motion.allocate(6);
  sv::main_loop_state.attitude = sv::BodyAttitude(6);
}

void time_loop_step(benchmark::State& st) {
  const auto dir = std::filesystem::temp_directory_path() / "kelvo_bench_solve_step";
  std::filesystem::create_directories(dir);
  std::filesystem::current_path(dir);
  half_model(80, 50);
  auto items = std::make_unique<kelvo::input::KelvoInp>();
  items->TSTEP = 0.1f;
  items->GRAV = 9.81f;
  items->ALENGTH = 1.0f;
  items->NSTEP_OUTPUT = 1;
  items->IMSTEP = 1;
  items->TPRESCRIBE = -1.0f;
  items->SPLINES = true;
  items->INFINVS = -1;
  for (auto* s : {&items->FILEPMOT, &items->FILEPMOT_TAVI, &items->FILEPMOT_VANTOR, &items->FILE_CSTMF})
    *s = std::string("0");
  sv::MainCalls& c = sv::main_loop_state.calls;
  const sv::MainCall nothing = [](kelvo::input::KelvoInp&, sv::RunControl&) {};
  for (auto* e : {&c.MOTION, &c.SETEUL, &c.BODY_DISPLACEMENTS, &c.KINFSC, &c.DYNFSC, &c.BODYBC, &c.WVPR, &c.PRESSURES, &c.FORCE,
                  &c.OUTPUT, &c.WRITE_SAVE})
    *e = nothing;
  double t_mixbvp = 0;
  c.MIXBVP = [&](kelvo::input::KelvoInp& in, sv::RunControl& rc) {
    t_mixbvp += kelvo::bench::seconds([&] { sv::mixbvp_main_call(in, rc); });
  };
  kelvo::fio::OpenSpec listing, debug;
  listing.file = "bench.LIS";
  listing.status = debug.status = "REPLACE";
  debug.file = "debug.log";
  double t_loop = 0;
  const int steps = 10;
  for (auto _ : st) {
    (void)kelvo::fio::OPEN(sv::LISTING_UNIT, listing);
    (void)kelvo::fio::OPEN(sv::DEBUG_UNIT, debug);
    sv::TIMEINFO_START();
    sv::main_loop_state.values.istep0 = 4;
    sv::solve_main_state.nstep = 4 + steps;
    int status = 0;
    t_loop += kelvo::bench::seconds([&] {
      status = kelvo::run_until_stop([&] { sv::TIME_LOOP(*items, sv::main_loop_state.runctl); });
    });
    if (status != 0) st.SkipWithError("the loop stopped");
  }
  const double own = t_loop - t_mixbvp;
  st.counters["ntot"] = sv::arrays.ntot;
  st.counters["own_s_per_step"] = own / double(st.iterations() * steps);
  st.counters["mixbvp_s_per_step"] = t_mixbvp / double(st.iterations() * steps);
  st.counters["own_share"] = own / t_mixbvp;
  st.counters["limit"] = 0.1;
}

}  // namespace

BENCHMARK(time_loop_step)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
