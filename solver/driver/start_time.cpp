// The start-time evaluation of a new run.
#include "solver/driver/start_time.hpp"

#include <cmath>

#include "input/inslv.hpp"
#include "solver/core/arrays.hpp"
#include "solver/core/arrays_detail.hpp"
#include "solver/flow/bfvel_update.hpp"
#include "solver/forces/force.hpp"
#include "solver/driver/loop_calls.hpp"
#include "solver/output/offbody_output.hpp"
#include "solver/pressure/offbody_pressure.hpp"
#include "solver/output/output_step.hpp"
#include "solver/pressure/pressures.hpp"
#include "solver/driver/setup_sequence.hpp"
#include "solver/core/run_units.hpp"
#include "solver/core/messages.hpp"

namespace kelvo::solver {

namespace {

constexpr const char* kStars = "rcij from *****    ";

// Every level of h(., j) = value(j), j = 1 .. n.
void every_level(FArray<float, 2>& h, const FArray<float, 1>& value, int n) {
  for (int j = 1; j <= n; ++j)
    for (long l = h.lbound(1); l <= h.ubound(1); ++l) h(l, j) = value(j);
}
// Every level of h(., k, j) = value(k, j), k = 1 .. 3, j = 1 .. n.
void every_level(FArray<float, 3>& h, const FArray<float, 2>& value, int n) {
  for (int j = 1; j <= n; ++j)
    for (int k = 1; k <= 3; ++k)
      for (long l = h.lbound(1); l <= h.ubound(1); ++l) h(l, k, j) = value(k, j);
}

// Slots 1 to 3 of h(slot, ., j) = value(., j), j = 1 .. n.
void source_slots(FArray<float, 2>& h, const FArray<float, 1>& value, int n) {
  for (int j = 1; j <= n; ++j)
    for (int l = 1; l <= 3; ++l) h(l, j) = value(j);
}
void source_slots(FArray<float, 3>& h, const FArray<float, 2>& value, int n) {
  for (int j = 1; j <= n; ++j)
    for (int k = 1; k <= 3; ++k)
      for (int l = 1; l <= 3; ++l) h(l, k, j) = value(k, j);
}

}  // namespace

int start_step(const input::KelvoInp& in) {
  if (!given(in.FILEPMOT) && !given(in.FILEPMOT_TAVI) && !given(in.FILEPMOT_VANTOR)) return 0;
  const float x = in.TPRESCRIBE_START / in.TSTEP;
  const int n = static_cast<int>(std::lround(x));  // halves away from zero
  return n != 0 ? n - 1 : 0;
}

void memflow_start() {
  SolverArraysModule& a = arrays;
  const int ntot = a.ntot;
  every_level(a.fs_hist_a, a.memflow_sum5, ntot);
  every_level(a.bvp_hist_c, a.memflow_sum4, ntot);
  every_level(a.bvp_hist_a, a.memflow_sum3, ntot);
  every_level(a.bvp_hist_b, a.memflow_sum2, ntot);
  every_level(a.POT_HISTORY, a.memflow_vec, ntot);
  every_level(a.phi_hist, a.memflow_sum1, ntot);
  OffBodyArraysModule& o = offbody_arrays;
  const int noff = o.file.NOFF;
  if (noff < 1) return;
  every_level(o.off_dist_press, o.offbern_sum, noff);
  // slots 4 and 5 of the velocity and Bernoulli parts hold the steady base flow and the steady
  // memory flow that the set-up put there: the stored solution fills the source slots 1 to 3
  source_slots(o.offvel_hist, o.offvel_mem, noff);
  source_slots(o.offbern_hist, o.off_memflow_point, noff);
  every_level(o.phi_off, o.phioff_mem, o.file.NEV);
}

bool starts_from_memflow(const input::KelvoInp& in) {
  return in.MSTEADY != 0 && arrays.memflow_file_existed == 1 && in.IFSBC == 1;
}

void load_imbalance(int L) {
  SolverArraysModule& a = arrays;
  const int nmot = a.nmot;
  const FArray<float, 2>& mass = input::inslv.body.mass;
  const FArray<float, 2>& sacc = main_loop_state.motion.sacc;
  for (int i = 1; i <= nmot; ++i) {
    float s = 0.0f;
    for (int k = 1; k <= nmot; ++k) s += (mass(i, k) + a.local_added_mass(i, k)) * sacc(L, k);
    a.loads_mode_vector(i) = s - a.force_total(i);
  }
  const FArray<float, 2>& eul = main_loop_state.attitude.EUL;
  for (int b = 0; b <= 3; b += 3)
    for (int i = 1; i <= 3; ++i) {
      float s = 0.0f;
      for (int j = 1; j <= 3; ++j) s += eul(i, j) * a.loads_mode_vector(b + j);
      a.force_ftowing(b + i) = s;
    }
}

void START_TIME(input::KelvoInp& in, RunControl& runctl) {
  MainProgramValues& v = main_loop_state.values;
  const int noff = offbody_arrays.file.NOFF;

  // 1-2: the start step; the memory-flow sums of this run start empty. The stage fields of
  // the loop are not set yet: the step routines see 0 for it, mstep, istage and the filter step.
  v.istep0 = start_step(in);
  runctl.nmemflow = 0;
  runctl.istage = runctl.mstep = runctl.irk = runctl.ifirst_stage = runctl.imultistep = 0;
  runctl.ifilter_step = 0;
  runctl.t_step = runctl.dt_step = 0.0f;
  // the time step is the run's own from the start (the rates of the start level divide by it)
  runctl.dt = in.TSTEP;
  v.level_selector = 1;

  // 3-4: velocities on the body, the free surface and the off-body points.
  trace_line("Enter WVPR...");
  dump_rcij(kStars);
  panel_velocities_at_level(in, runctl);
  if (noff >= 1) {
    trace_line("Enter WVPROFF...");
    wvproff_main_call(in, runctl);
  }
  // 5: the stored constant-memory flow as the start state.
  if (starts_from_memflow(in)) memflow_start();
  // 6-7: attitude of the start level, base-flow velocities at its displacements.
  attitude_at_level(in);
  dump_eul("EUL from SETEUL    ");
  if (in.IFSBC == 3) bfvel_update_main_call(in, runctl);
  // 8-9: pressures, off-body totals.
  trace_line("Enter PRESURES...");
  dump_rcij(kStars);
  pressures_main_call(in, runctl);
  dump_eul("EUL from **PRESSURES   ");
  if (noff >= 1) {
    offbody_iwave_main_call(in, runctl);
    offbody_totals_main_call(in, runctl);
  }
  // 10-11: forces, load imbalance of the start level.
  trace_line("Enter FORCE...");
  dump_rcij(kStars);
  if (in.LOUTGLO) solve_main_state.rcij.fill(0.0f);
  force_main_call(in, runctl);
  dump_rcij("rcij from FORCE    ");
  dump_eul("EUL from FORCE    ");
  load_imbalance(selected_level(v.level_selector));
  // 12: the output of time 0 when the run starts at step 0.
  trace_line("Enter OUTPUT...");
  if (v.istep0 == 0) {
    output_main_call(in, runctl);
    if (in.NOFFUDF >= 1) output_offbody_kinematics_main_call(in, runctl);
  }
  v.level_selector = 2;
}

}  // namespace kelvo::solver
