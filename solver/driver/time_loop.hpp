#pragma once
// The time loop of kelvo_solve: the steps from the step after istep0 to nstep, each made of
// mstep stages (four in the first four steps, the Runge-Kutta start of the motions; two from
// step 5 on, predictor and corrector; one with a forced oscillation or, with IMSTEP 0, inside
// the prescribed-motion window). Every stage calls its routines in their order; the loop
// keeps runctl, clears the stage work arrays, ramps the wave amplitudes, writes
// the progress and trace lines and the motion dumps, and forms the load imbalance and the towing
// force. The end of every step follows (step_end.hpp).
#include <cstdint>
#include <vector>

#include "input/kelvo_inp_items.hpp"
#include "platform/farray.hpp"
#include "solver/core/run_control.hpp"

namespace kelvo::solver {

struct TimeLoopModule {
  // run state the restart file does not keep (a restarted run starts the relative-motion
  // points afresh; the spline map is built again from the grid)
  FArray<float, 1> relpt_prev{104}, relpt_curr{104};  // relative-motion points: last step, this step
  FArray<float, 2> wvpr_grad_map;  // (9, slot) the spline map of the panel velocities, from the grid
  std::uint64_t wvpr_grad_map_build = 0;  // the grid's stencil_build the map was made for
  // scratch: set for the routine called next
  int load_direction = 0;       // LOADS: the cut direction, 1 to 3
  int load_section_offset = 0;  // LOADS: sections of the directions before it
  bool load_animation = false;  // WRITE_LOADS: the step lies in the animation window
};
extern TimeLoopModule time_loop_state;  // a test starts with time_loop_state = {}

// What the loop reads of the run besides the items.
struct TimeLoopInputs {
  int istep0 = 0, nstep = 0;
  int motion_solver_on = 1;
  float ramp_length = 0;       // nondimensional
  const FArray<float, 1>* amplitude_saved = nullptr;
  bool calm = true;            // no incident wave (wave model 0)
  bool free_surface = false;   // the panel model has a free-surface sheet
  int noff = 0;                // off-body points
  int anim_first_step = 1, anim_last_step = 0;
};
// The inputs of this run, from the modules.
[[nodiscard]] TimeLoopInputs time_loop_inputs();

// The prescribed-motion window holds t: a motion file is given and TPRESCRIBE_START <= t <=
// TPRESCRIBE (a NaN time lies outside).
[[nodiscard]] bool in_prescribed_window(const input::KelvoInp& items, float t);
// The stage count of step it at time t.
[[nodiscard]] int stage_count(const input::KelvoInp& items, int motion_solver_on, int it, float t);

// The load imbalance (M + A) a - F of every mode from the newest accelerations and the total
// force, into loads_mode_vector, and the towing force EUL times its translation and rotation
// parts into force_ftowing(1:6).
void load_imbalance();

// The loop over the steps with their stages and their ends.
void run_time_loop(const TimeLoopInputs& in, input::KelvoInp& items, RunControl& runctl);

// TIME_LOOP: the loop over the run's modules.
void TIME_LOOP(input::KelvoInp& items, RunControl& runctl);

}  // namespace kelvo::solver
