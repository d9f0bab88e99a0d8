#pragma once
// The set-up sequence of kelvo_solve's main routine, between the input phase and the time loop:
// the wave model and its saved amplitudes, the hydrostatic summary and the restoring matrices,
// the journals of the set-up program and the free-surface matrices, the model summary, the
// steady local flow, the geometry files, the initial conditions and the auto-pilot; then the
// restart entry of a continued run.
//
// Every routine is called by name, each step under its condition and behind its trace line and
// dumps on debug.log.
#include "input/kelvo_inp_items.hpp"
#include "panel_model/panel_model.hpp"
#include "platform/farray.hpp"
#include "solver/setup/init_conditions.hpp"
#include "solver/setup/prelim.hpp"
#include "solver/files/restart_file.hpp"
#include "solver/core/run_control.hpp"

namespace kelvo::solver {

// Values the set-up sequence passes from one of its routines to another.
// RAMP_LENGTH (seconds) in nondimensional time: sqrt(GRAV / ALENGTH) * RAMP_LENGTH.
[[nodiscard]] float nondimensional_ramp_length(float RAMP_LENGTH, float GRAV, float ALENGTH);

// Whether a sheet of the panel model (sheets 1 .. nsheets) has type 3, the free surface.
[[nodiscard]] bool has_free_surface_sheet(const panel_model::Grid& g, int nsheets);

// The dumps of debug.log: rcij (nmot x nmot) of the main program and EUL of the body attitude.
void dump_rcij(std::string_view label);
void dump_eul(std::string_view label);

// Steps 1 to 14: from the wave set-up to the auto-pilot. Sets amplitude_saved and the ramp
// length in main_loop_state.values.
void SETUP_SEQUENCE(input::KelvoInp& items, RunControl& runctl);

// The restart entry (ISTART not 0): the restart file's records, the attitude of the last
// completed level, the pressure-term matrices of a nonlinear run and the listing line
// "Restart after time step no. " with the step; istep0 is the step the input processing read.
void RESTART_ENTRY(input::KelvoInp& items, RunControl& runctl);

// The state that the restart file keeps, on the arrays of this run (the writer and the reader
// take the same one).
// With rudders (IRUD >= 1) the auto-pilot part goes through pilot, sized from the auto-pilot
// module's sample window.
[[nodiscard]] RestartState run_restart_state(const input::KelvoInp& items, AutopilotState& pilot);

// The routines of the set-up sequence and the restart entry, each on the data of the run's modules
// (solver/driver/setup_calls.cpp): the wave model (GET_WAVES), hydrostatics (STATIC), restoring (RESTOR),
// the journals of the set-up program (PRELIM), the base-flow speeds on the listing, the
// free-surface matrices (SETFSC, SETFSC_FD), the model summary, the initial conditions (INIT), the
// restart file's records (READ_RESTART) and the attitude of its last level (SETEUL).
void get_waves_main_call(input::KelvoInp& items, RunControl& runctl);
void static_main_call(input::KelvoInp& items, RunControl& runctl);
void restor_main_call(input::KelvoInp& items, RunControl& runctl);
void prelim_main_call(input::KelvoInp& items, RunControl& runctl);
// With a forward speed, the largest base-flow speed of every wet hull sheet relative to SPEEDX.
void output_bfvelocities_main_call(input::KelvoInp& items, RunControl& runctl);
void setfsc_main_call(input::KelvoInp& items, RunControl& runctl);
void setfsc_fd_main_call(input::KelvoInp& items, RunControl& runctl);
void write_model_summary_main_call(input::KelvoInp& items, RunControl& runctl);
void init_main_call(input::KelvoInp& items, RunControl& runctl);
void read_restart_main_call(input::KelvoInp& items, RunControl& runctl);
void seteul_restart_main_call(input::KelvoInp& items, RunControl& runctl);

// The set-up sequence with its restart entry or the start-time evaluation of a new run, then
// the head of the time loop (a lap line of time.info).
void SETUP_AND_START(input::KelvoInp& items, RunControl& runctl);

// The run's steps of the start-up of the boundary-value problem (PRELIM) and of the initial
// conditions (INIT), on the items and runctl (kept by reference) and the run's modules; every
// step bound.
[[nodiscard]] PrelimSteps prelim_steps(input::KelvoInp& items, RunControl& runctl, int jou4);
[[nodiscard]] InitStages init_stages(input::KelvoInp& items, RunControl& runctl);

}  // namespace kelvo::solver
