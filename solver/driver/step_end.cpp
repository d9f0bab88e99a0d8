// The end of every time step.
#include "solver/driver/step_end.hpp"

#include <cmath>

#include "input/inslv.hpp"
#include "panel_model/kinematics.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "solver/core/arrays.hpp"
#include "solver/core/force_context.hpp"
#include "solver/driver/loop_calls.hpp"
#include "solver/core/motion_state.hpp"
#include "solver/regulators/regulators.hpp"
#include "solver/driver/setup_sequence.hpp"
#include "solver/core/run_units.hpp"
#include "solver/core/messages.hpp"
#include "solver/driver/time_loop.hpp"
#include "solver/files/timeinfo.hpp"

namespace kelvo::solver {

namespace {

// The boundary-value histories of one problem.
struct ProblemLevels {
  FArray<float, 2>&bvp_hist_a, &bvp_hist_b, &bvp_hist_c, &bvp_hist2, &phi_hist;
  FArray<float, 3>& POT_HISTORY;
  FArray<float, 2>&fs_hist_a, &fs_hist_b, &fs_hist_c;
};

void shift_problem(ProblemLevels p, float c) {
  for (auto* a : {&p.bvp_hist_a, &p.bvp_hist_b, &p.bvp_hist_c, &p.bvp_hist2, &p.phi_hist}) shift_levels_down(*a);
  shift_levels_down(p.POT_HISTORY);
  for (auto* a : {&p.fs_hist_a, &p.fs_hist_b, &p.fs_hist_c}) filter_levels_down(*a, c);
}

// The constant-memory flow sums from the moved levels: the potential, the normal velocity and
// both spline coefficients at their lowest level, the two filtered histories at their middle one.
void add_memflow(SolverArraysModule& m) {
  for (int j = 1; j <= m.ntot; ++j) {
    m.memflow_sum1(j) += m.phi_hist(1, j);
    m.memflow_sum2(j) += m.bvp_hist_b(3, j);
    m.memflow_sum3(j) += m.bvp_hist_a(3, j);
    m.memflow_sum4(j) += m.bvp_hist_c(3, j);
    m.memflow_sum5(j) += m.fs_hist_a(4, j);
    m.memflow_sum6(j) += m.fs_hist_c(4, j);
    for (int k = 1; k <= 3; ++k) m.memflow_vec(k, j) += m.POT_HISTORY(1, k, j);
  }
}

// The last dimension's upper half (level 5) copied onto its lower half (level 4).
template <int R>
void copy_last_level_down(FArray<float, R>& a) {
  if (a.empty() || a.extent(R) != 2) return;
  const std::size_t half = a.size() / 2;
  std::copy(a.data() + half, a.data() + 2 * half, a.data());
}

// The off-body histories of the pass: the disturbance potential and velocity at the points, the
// potential at the evaluation points, the three-level history (filtered) and their antisymmetric
// twins. The slots of offvel_hist and offbern_hist hold steady terms and stay where they are.
void shift_offbody(bool twins, float c) {
  OffBodyArraysModule& o = offbody_arrays;
  shift_levels_down(o.off_vdist);
  shift_levels_down(o.off_phi);
  shift_levels_down(o.phi_off);
  filter_levels_down(o.off_dist_press, c, false);
  if (twins) {
    shift_levels_down(o.off_vdist_a);
    shift_levels_down(o.off_phi_a);
    shift_levels_down(o.phi_off_a);
    filter_levels_down(o.off_dist_press_a, c, false);
  }
}

}  // namespace

StepEndInputs step_end_inputs(const input::KelvoInp& items) {
  StepEndInputs in;
  in.time_filter_coef = input::inslv.pressure_factor;
  in.isym = solve_main_state.isym;
  in.n_boundary_panel = solve_main_state.n_boundary_panel;
  in.n_boundary_panel_asym = solve_main_state.n_boundary_panel_asym;
  in.noff = offbody_arrays.file.NOFF;
  in.GEOPRESS = items.GEOPRESS;
  in.NREL = items.NREL;
  in.memflow_building = given(items.FILE_CSTMF) && arrays.memflow_file_existed == 0;
  in.memflow_start_step = setup_sequence_state.memflow_start_step;
  return in;
}

void shift_histories(const StepEndInputs& in, RunControl& runctl) {
  SolverArraysModule& m = arrays;
  const float c = in.time_filter_coef;
  shift_problem({m.bvp_hist_a, m.bvp_hist_b, m.bvp_hist_c, m.bvp_hist2, m.phi_hist, m.POT_HISTORY, m.fs_hist_a, m.fs_hist_b,
                 m.fs_hist_c},
                c);
  if (in.memflow_building && in.memflow_start_step < runctl.it) {
    ++runctl.nmemflow;
    add_memflow(m);
  }
  const bool twins = in.isym != 0 && in.n_boundary_panel_asym == in.n_boundary_panel;
  if (twins)
    shift_problem({m.bvp_hist_a_asym, m.bvp_hist_b_asym, m.bvp_hist_c_asym, m.bvp_hist2_asym, m.phi_hist_asym, m.POT_HISTORY_ASYM, m.fs_hist_a_asym,
                   m.fs_hist_b_asym, m.fs_hist_c_asym},
                  c);
  if (in.noff >= 1) shift_offbody(twins, c);
  if (in.GEOPRESS) {
    const FArray<float, 2>& pan_disp = panel_model::kinematics.body_pos;
    if (pan_disp.empty()) m.pan_disp_prev = {};
    else m.pan_disp_prev = pan_disp;
    copy_last_level_down(m.dry_a_hist);
    copy_last_level_down(m.dry_wave_height);
  }
  main_loop_state.motion.shift_levels();
  shift_levels_down(force_module.mor_added_mass_hist);
  TimeLoopModule& tl = time_loop_state;
  for (int i = 1; i <= std::min(in.NREL, 104); ++i) tl.relpt_prev(i) = tl.relpt_curr(i);
}

bool rigid_body_nan() {
  const MotionHistories& h = main_loop_state.motion;
  for (int k = 1; k <= std::min(6, h.nmot); ++k)
    for (float v : {h.sdis(5, k), h.sforce(5, k)})
      if (!(v >= 0.0f) && !(v < 0.0f)) return true;
  return false;
}

void end_of_step(input::KelvoInp& items, RunControl& runctl, int nstep, int istep0) {
  shift_histories(step_end_inputs(items), runctl);
  if (rigid_body_nan()) {
    (void)fio::write_line(LISTING_UNIT, "");
    list_line(LISTING_UNIT, "ERROR: NaN encountered, execution stopped");
    STOP_PROGRAM(0);
  }
  if (regulators.NRS > 0) regs_update_main_call(items, runctl);
  if (runctl.it % 100 == 0) write_restart_of_step(items, runctl);
  TIMEINFO_LAP(nstep - istep0);
  ++runctl.it;
}

}  // namespace kelvo::solver
