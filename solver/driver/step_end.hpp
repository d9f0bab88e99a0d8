#pragma once
// The end of every time step: the time-level histories of the run moved down one level (the
// three-level free-surface and off-body histories through the time filter), the constant-memory
// flow sums, the NaN test of the rigid-body motion, the regulators, the restart file of every
// hundredth step, the lap line of time.info and the step advance.
//
// Histories keep their levels in the first index (the dry-panel histories in the last); after
// the move every level holds what the level above it held, and the newest level keeps its value
// until the next step writes it again. The histories moved, by the arrays that hold them:
//   boundary values     bvp_hist_a, bvp_hist_b, bvp_hist_c (3:5), bvp_hist2 (4:5), phi_hist (1:5),
//                       POT_HISTORY (1:5, 3, .)
//   filtered            fs_hist_a, fs_hist_b, fs_hist_c (3:5)
//   the same _a twins of the antisymmetric problem, on a half model
//   off-body            offvel_hist, offbern_hist (1:5, points and their mirrors), phi_off (1:5),
//                       off_dist_press (3:5, filtered into its lowest level only), and the _a twins
//   panel displacements pan_disp_prev, dry_a_hist, dry_wave_height (GEOPRESS)
//   motion              the motion histories of the run, the slender-element added mass per level
#include <algorithm>

#include "input/kelvo_inp_items.hpp"
#include "platform/farray.hpp"
#include "solver/core/run_control.hpp"

namespace kelvo::solver {

// Every level of a history whose levels are its first index takes the value of the level
// above it; the newest level keeps its value. An empty array is left alone.
// With a block range, only the entries first .. last - 1 (counted from 0 in memory order) move.
namespace step_end_detail {
// The moves of blocks first .. last - 1 of N levels each (N fixed: the copies of one block stay
// in registers instead of one memory move per block).
template <long N>
void shift_blocks(float* d, std::size_t first, std::size_t last) {
  for (std::size_t b = first; b < last; ++b) {
    float* p = d + b * static_cast<std::size_t>(N);
    float v[N - 1];
    for (long l = 0; l + 1 < N; ++l) v[l] = p[l + 1];
    for (long l = 0; l + 1 < N; ++l) p[l] = v[l];
  }
}

// The moves of blocks first .. last - 1 of nl levels each.
inline void shift_level_blocks(float* d, long nl, std::size_t first, std::size_t last) {
  switch (nl) {
    case 2: return shift_blocks<2>(d, first, last);
    case 3: return shift_blocks<3>(d, first, last);
    case 5: return shift_blocks<5>(d, first, last);
    default: break;
  }
  for (std::size_t b = first; b < last; ++b) {
    float* p = d + b * static_cast<std::size_t>(nl);
    for (long l = 0; l + 1 < nl; ++l) p[l] = p[l + 1];
  }
}

// The time filter of blocks first .. last - 1 of three levels each.
inline void filter_blocks(float* d, std::size_t first, std::size_t last, float c, bool move_middle) {
  for (std::size_t b = first; b < last; ++b) {
    float* p = d + 3 * b;
    const float l0 = p[0], l1 = p[1], l2 = p[2];
    p[0] = l1 + c * (l0 - 2.0f * l1 + l2);
    if (move_middle) p[1] = l2;
  }
}
}  // namespace step_end_detail

template <int R>
void shift_levels_down(FArray<float, R>& a, std::size_t first = 0, std::size_t last = static_cast<std::size_t>(-1)) {
  const long nl = a.extent(1);
  if (nl < 2 || a.empty()) return;
  const std::size_t blocks = std::min(last, a.size() / static_cast<std::size_t>(nl));
  step_end_detail::shift_level_blocks(a.data(), nl, first, blocks);
}

// A three-level history with the time filter: lowest = L1 + c (L0 - 2 L1 + L2) of the levels
// before the move, in single precision; with move_middle the middle level then takes the newest.
template <int R>
void filter_levels_down(FArray<float, R>& a, float c, bool move_middle = true) {
  if (a.extent(1) != 3 || a.empty()) return;
  step_end_detail::filter_blocks(a.data(), 0, a.size() / 3, c, move_middle);
}

// What the end of step reads besides the histories.
struct StepEndInputs {
  float time_filter_coef = 0.2f;
  int isym = 0, n_boundary_panel = 0, n_boundary_panel_asym = 1;
  int noff = 0;                 // off-body points (their mirrors follow them on a half model)
  bool GEOPRESS = false;
  int NREL = 0;
  bool memflow_building = false;  // FILE_CSTMF given and the file made by this run
  int memflow_start_step = 0;     // the sums take the steps after this one
};
// The inputs of this run, from the items and the modules.
[[nodiscard]] StepEndInputs step_end_inputs(const input::KelvoInp& items);

// The moves of every history and the constant-memory flow sums of step runctl.it (nmemflow
// counts the steps added).
void shift_histories(const StepEndInputs& in, RunControl& runctl);

// The rigid-body motion of this step holds a NaN: a displacement or a total force of modes 1
// to 6 at the newest level. Infinite values pass.
[[nodiscard]] bool rigid_body_nan();

// The whole end of step: the moves, the NaN stop ("ERROR: NaN encountered, execution stopped"),
// REGS_UPDATE with regulators, WRITE_SAVE on every hundredth step, the lap line with the step
// count nstep - istep0 and the step advance.
void end_of_step(input::KelvoInp& items, RunControl& runctl, int nstep, int istep0);

}  // namespace kelvo::solver
