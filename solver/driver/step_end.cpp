// The end of every time step.
#include "solver/driver/step_end.hpp"

#include <array>
#include <cmath>
#include <vector>

#include "input/inslv.hpp"
#include "panel_model/kinematics.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "platform/team.hpp"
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

// One history to move: its levels (the first index), its blocks of levels and how it moves.
struct LevelMove {
  float* data = nullptr;
  long levels = 0;
  std::size_t blocks = 0;
  enum Kind { kShift, kFilter, kFilterLowest } kind = kShift;
};

// The moves of a step, each history cut into runs of blocks that the team shares out: every
// entry is moved by one run alone, so the moves give the same bits in any order.
struct StepMoves {
  std::vector<LevelMove> moves;
  float c = 0.2f;

  template <int R>
  void shift(FArray<float, R>& a) {
    if (a.extent(1) >= 2 && !a.empty())
      moves.push_back({a.data(), a.extent(1), a.size() / static_cast<std::size_t>(a.extent(1)), LevelMove::kShift});
  }
  template <int R>
  void filter(FArray<float, R>& a, bool move_middle = true) {
    if (a.extent(1) == 3 && !a.empty())
      moves.push_back({a.data(), 3, a.size() / 3, move_middle ? LevelMove::kFilter : LevelMove::kFilterLowest});
  }

  // Blocks of one run: long enough that a run outweighs the cost of handing it out.
  static constexpr std::size_t kRunBlocks = 2048;

  void run(int threads) const {
    std::vector<std::array<std::size_t, 3>> runs;  // move, first block, end block
    for (std::size_t k = 0; k < moves.size(); ++k)
      for (std::size_t b = 0; b < moves[k].blocks; b += kRunBlocks)
        runs.push_back({k, b, std::min(moves[k].blocks, b + kRunBlocks)});
    team::for_each(threads, static_cast<long>(runs.size()), 2, 1, [&](long r) {
      const LevelMove& m = moves[runs[r][0]];
      const std::size_t first = runs[r][1], last = runs[r][2];
      if (m.kind != LevelMove::kShift) {
        step_end_detail::filter_blocks(m.data, first, last, c, m.kind == LevelMove::kFilter);
        return;
      }
      step_end_detail::shift_level_blocks(m.data, m.levels, first, last);
    });
  }
};

// The boundary-value histories of one problem.
struct ProblemLevels {
  FArray<float, 2>&bvp_hist_a, &bvp_hist_b, &bvp_hist_c, &bvp_hist2, &phi_hist;
  FArray<float, 3>& POT_HISTORY;
  FArray<float, 2>&fs_hist_a, &fs_hist_b, &fs_hist_c;
};

void shift_problem(StepMoves& s, ProblemLevels p) {
  for (auto* a : {&p.bvp_hist_a, &p.bvp_hist_b, &p.bvp_hist_c, &p.bvp_hist2, &p.phi_hist}) s.shift(*a);
  s.shift(p.POT_HISTORY);
  for (auto* a : {&p.fs_hist_a, &p.fs_hist_b, &p.fs_hist_c}) s.filter(*a);
}

// The constant-memory flow sums from the moved levels: the potential, the normal velocity and
// both spline coefficients at their lowest level, the two filtered histories at their middle one.
void add_memflow(SolverArraysModule& m, int threads) {
  team::for_each(threads, m.ntot, 1024, 512, [&m](long i) {
    const int j = static_cast<int>(i) + 1;
    m.memflow_sum1(j) += m.phi_hist(1, j);
    m.memflow_sum2(j) += m.bvp_hist_b(3, j);
    m.memflow_sum3(j) += m.bvp_hist_a(3, j);
    m.memflow_sum4(j) += m.bvp_hist_c(3, j);
    m.memflow_sum5(j) += m.fs_hist_a(4, j);
    m.memflow_sum6(j) += m.fs_hist_c(4, j);
    for (int k = 1; k <= 3; ++k) m.memflow_vec(k, j) += m.POT_HISTORY(1, k, j);
  });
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
void shift_offbody(StepMoves& s, bool twins) {
  OffBodyArraysModule& o = offbody_arrays;
  s.shift(o.off_vdist);
  s.shift(o.off_phi);
  s.shift(o.phi_off);
  s.filter(o.off_dist_press, false);
  if (twins) {
    s.shift(o.off_vdist_a);
    s.shift(o.off_phi_a);
    s.shift(o.phi_off_a);
    s.filter(o.off_dist_press_a, false);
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
  // in a stage the team moves the histories side by side; outside one they move on this thread
  const int threads = team::stage_threads();
  StepMoves s;
  s.c = in.time_filter_coef;
  shift_problem(s, {m.bvp_hist_a, m.bvp_hist_b, m.bvp_hist_c, m.bvp_hist2, m.phi_hist, m.POT_HISTORY, m.fs_hist_a,
                    m.fs_hist_b, m.fs_hist_c});
  const bool twins = in.isym != 0 && in.n_boundary_panel_asym == in.n_boundary_panel;
  if (twins)
    shift_problem(s, {m.bvp_hist_a_asym, m.bvp_hist_b_asym, m.bvp_hist_c_asym, m.bvp_hist2_asym, m.phi_hist_asym,
                      m.POT_HISTORY_ASYM, m.fs_hist_a_asym, m.fs_hist_b_asym, m.fs_hist_c_asym});
  if (in.noff >= 1) shift_offbody(s, twins);
  s.shift(force_module.mor_added_mass_hist);
  s.run(threads);
  // the sums read the moved levels of the symmetric problem only
  if (in.memflow_building && in.memflow_start_step < runctl.it) {
    ++runctl.nmemflow;
    add_memflow(m, threads);
  }
  if (in.GEOPRESS) {
    const FArray<float, 2>& pan_disp = panel_model::kinematics.body_pos;
    if (pan_disp.empty()) m.pan_disp_prev = {};
    else m.pan_disp_prev = pan_disp;
    copy_last_level_down(m.dry_a_hist);
    copy_last_level_down(m.dry_wave_height);
  }
  main_loop_state.motion.shift_levels();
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
