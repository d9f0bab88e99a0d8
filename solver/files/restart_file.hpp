#pragma once
// The restart file: the state of the run after a completed step, unformatted sequential, so
// that a later run continues the time loop from the step after it.
//
// Records: 1 the step number (and, from this build on, the time of that step); 2-8 the
// boundary-value histories of the first problem; 9-15 those of the antisymmetric problem (a
// mirrored model only); 16-22 sdis, svel, sdisint, sforce, sdisdot, sacc, sdisddot; 23-25
// x0tvg, y0tvg, surge_integral; 26-27 the soft-spring stiffness and damping; 28 the total
// pressure; 29-30 the auto-pilot (IRUD >= 1); 31 a checksum of the panel model (see RestartState);
// 32 the constant-memory flow sums of a run that is building that solution (see MemflowSums);
// 33 the off-body histories of a run with off-body points; 34 the disturbance velocity of the
// free surface of a run whose free-surface conditions take it from the pass before (see
// LevelHistory); each of these two begins with its number negated, a 4-byte integer. Every
// history is stored without its newest level, but those that the end of a step does not copy
// onto their newest level (kept whole). Records 2 to 34 are one list in restart_file.cpp
// (number, contents, the member of RestartState) that the writer and the reader both walk;
// RestartState names the module member each entry binds.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/farray.hpp"
#include "solver/core/motion_state.hpp"

namespace kelvo::solver {

// The boundary-value histories of one problem, per unknown (levels first).
struct ProblemHistories {
  FArray<float, 2>* phi = nullptr;        // (1:5, ntot) potential
  FArray<float, 2>* bvp_hist_a = nullptr;   // (3:5, ntot) its spline coefficients
  FArray<float, 2>* phin = nullptr;       // (3:5, ntot) normal velocity
  FArray<float, 2>* bvp_hist_c = nullptr;  // (3:5, ntot)
  FArray<float, 2>* zeta = nullptr;       // (3:5, ntot) free-surface elevation
  FArray<float, 2>* fs_hist_c = nullptr;  // (3:5, ntot)
  FArray<float, 2>* dyn_term = nullptr;   // (4:5, ntot) averaged term of the dynamic condition
};

// The auto-pilot state that the file keeps.
struct AutopilotState {
  int samples = 0;                     // samples held in the window
  std::vector<float> rudder_angle;     // (IRUD) radians
  std::vector<float> window[4];        // (N_window) each
};

// The constant-memory flow sums of a run that builds that solution: the count of steps added,
// the six per-unknown sums, the velocity sum and the velocity history whose lowest level the
// next steps add (levels 1 to 4 of POT_HISTORY). Kept in record 32, after record 31: the count
// (4-byte integer), then 9 ntot + 12 ntot reals.
struct MemflowSums {
  int* nmemflow = nullptr;
  FArray<float, 1>*memflow_sum1 = nullptr, *memflow_sum2 = nullptr, *memflow_sum3 = nullptr, *memflow_sum4 = nullptr,
  *memflow_sum5 = nullptr, *memflow_sum6 = nullptr;
  FArray<float, 2>* memflow_vec = nullptr;    // (3, ntot)
  FArray<float, 3>* POT_HISTORY = nullptr;  // (1:5, 3, ntot)
};

// A history with its levels in the first index, over `blocks` columns: stored level by level
// for every column. Without `newest_kept` the newest level is left out and takes the last
// stored one on reading (as the end of a step leaves it).
struct LevelHistory {
  float* data = nullptr;
  std::size_t levels = 0, blocks = 0;
  bool newest_kept = false;
};
template <int R>
LevelHistory level_history(FArray<float, R>& a, bool newest_kept = false) {
  const std::size_t levels = a.empty() ? 0 : static_cast<std::size_t>(a.extent(1));
  return {a.data(), levels, levels > 0 ? a.size() / levels : 0, newest_kept};
}

// Everything the file holds, with the counts it is checked against.
// The run binds (run_restart_state): sym to arrays.phi_hist, bvp_hist_a, bvp_hist_b, bvp_hist_c,
// fs_hist_a, fs_hist_c, bvp_hist2 and asym to their "_a" twins; motion to main_loop_state.motion;
// the springs to force_module.spring_stiffness and spring_damping; total_pressure to
// arrays.point_press_total; autopilot to a copy of the auto-pilot module's state; memflow to
// arrays.memflow_sum1 .. POT_HISTORY and the run control's nmemflow; offbody to off_phi, off_vdist,
// phi_off and off_dist_press of offbody_arrays (and their twins on a half model) when the run has
// off-body points; surface_velocity to POT_HISTORY (and POT_HISTORY_ASYM) when ILIN_SURF is 1 to 3.
struct RestartState {
  int ntot = 0, isym = 0, nmot = 0, n_points = 0, IRUD = 0, N_window = 0;
  ProblemHistories sym, asym;          // records 2-8 and 9-15 (asym only when isym = 1)
  MotionHistories* motion = nullptr;   // records 16-25
  FArray<float, 2>* spring_stiffness = nullptr;  // record 26 (4, 3)
  FArray<float, 2>* spring_damping = nullptr;    // record 27 (4, 3)
  FArray<float, 1>* total_pressure = nullptr;    // record 28 (n_points)
  AutopilotState* autopilot = nullptr;           // records 29-30, IRUD >= 1
  // The panel model's checksum, kept in record 31 (8 bytes) when not 0; a file with the
  // record is read only by a run of the same model. model_file names the model in messages.
  std::uint64_t model_checksum = 0;
  std::string model_file;
  // Set while the run builds the constant-memory flow solution (record 32 written and read);
  // otherwise a record 32 in the file is passed over.
  bool memflow_building = false;
  MemflowSums memflow;
  // Record 33: the off-body histories, record 34: the free-surface velocity histories, each
  // written when its list is not empty and read when the file holds it (a file without it
  // leaves the histories as the set-up left them).
  std::vector<LevelHistory> offbody, surface_velocity;
};

// Writes the file after step `step` (time t of that step, solver units): first the buffered
// output of every open unit (the result series, the listing) is flushed, so that the files hold
// every record up to that step; a flush that fails stops with "ERROR: Not able to write into
// file." and the file's name. Then the state goes to name + ".tmp", which replaces the file only
// once it is complete. A failed write removes the temporary file and stops with "ERROR: Not
// able to write into SAVE file.".
void WRITE_SAVE(int step, float t, const RestartState& s, int unit, const std::string& name);

// Record 1 on the open unit: the step number, and the time of that step when the file keeps
// it (has_time false for a file without it).
struct RestartStep {
  int step = 0;
  float time = 0;
  bool has_time = false;
};
[[nodiscard]] RestartStep read_restart_step(int unit);

// Reads records 2 to 34 from the unit left open after record 1, checking every record length
// against the counts of this run and the step time against step x TSTEP; sets the newest level
// of every history to the last stored one and closes the unit. A record that does not fit
// stops the run with a message naming it. Records 31 to 34 may be absent (files of older
// builds): a building run without record 32 starts its sums from zero.
void READ_RESTART(RestartState& s, int unit, const RestartStep& first, float TSTEP);

}  // namespace kelvo::solver
