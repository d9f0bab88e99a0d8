#pragma once
// The routines of the time loop's stages and the end of step as the loop calls them: each
// gathers what its routine needs from the module data and the fields of runctl, then calls it.
#include <functional>

#include "input/kelvo_inp_items.hpp"
#include "panel_model/wet_lists.hpp"
#include "solver/flow/fs_steps.hpp"
#include "solver/motion/motion.hpp"
#include "solver/motion/prescribed_motion.hpp"
#include "solver/core/run_control.hpp"

namespace kelvo::solver {

// The prescribed-motion files as their start-up left them open: the own files (displacement,
// velocity, acceleration; the workbench file on the first) and the wind-turbine files. Fixed
// for the run once opened; not in the restart file (a restarted run opens them again).
struct PrescribedSourceFiles {
  int units[3] = {0, 0, 0};
  VantorMotionFiles vantor;
};
extern PrescribedSourceFiles prescribed_source_files;  // a test starts with prescribed_source_files = {}

// The model and inputs of the motion step from the items and the modules.
[[nodiscard]] MotionModel motion_model(const input::KelvoInp& items);
[[nodiscard]] MotionInputs motion_inputs(const input::KelvoInp& items, const RunControl& runctl);
// The context of the prescribed-motion readers at the stage of runctl.
[[nodiscard]] PrescribedMotionContext prescribed_context(const input::KelvoInp& items, const RunControl& runctl);

// The initial state against the first record of the prescribed-motion files, as INIT runs it
// (before the attitude of the initial state).
void check_prescribed_at_start(const input::KelvoInp& items, MotionHistories& h);

// MOTION at the stage of runctl (its time, step and Runge-Kutta index updated), then the motion
// for the free-surface steps.
void motion_of_stage(input::KelvoInp& items, RunControl& runctl);
// The motion of the pass for the free-surface steps, as the motion step leaves it: the mode
// velocities and displacements of the newest level, the reference-point track, the attitude.
void motion_for_free_surface(const MotionHistories& h, const BodyAttitude& att, FsStepsModule& fs);
// SETEUL, ROTATION_MATRICES (a turned prescribed motion) and BODY_DISPLACEMENTS at the history
// level that main_loop_state.values.level_selector names.
void attitude_at_level(const input::KelvoInp& items);
void prescribed_attitude_at_level(const input::KelvoInp& items);
void move_body_to_level(const input::KelvoInp& items);
// WRITE_SAVE of step runctl.it.
void write_restart_of_step(const input::KelvoInp& items, RunControl& runctl);
// BODYBC at the stage time.
void body_condition_of_stage(const input::KelvoInp& items, const RunControl& runctl);
// WVPR (SPLINES) or WVPR_FD at the selected level.
void panel_velocities_at_level(const input::KelvoInp& items, const RunControl& runctl);
// MIXBVP of both problems at the selected level, then the off-body potential; beside, when
// given, is work that shares no data with the solve, done by one of its threads (mixbvp).
void solve_boundary_values_at_level(const input::KelvoInp& items, const std::function<void()>& beside = {});
// IWAVE_AT_PANS at the stage time.
void incident_wave_at_panels(const input::KelvoInp& items, const RunControl& runctl);
void iwave_at_offbody_main_call(input::KelvoInp& items, RunControl& runctl);

// Points the off-body steps (reference-point track, accelerations), the sectional loads
// (attitude) and the output step (histories, attitude, pressures of the pass) at the run's state.
void bind_pass_sources();

// The pressure step of the pass on the body panels at the
// level the time-level selector names (in a body-exact run the hull panels tested wet or dry, then
// the dry-part panels); the pressure force goes to force_module.pressure_force and the force
// vectors to the solver's force arrays.
void pressures_main_call(input::KelvoInp& items, RunControl& runctl);
// Whether the pressure step's incident-wave records of a stage may be formed before its solve
// (nothing of the pressure step before them feeds them: no dry-panel geometry or green-water deck
// of a body-exact run), and forming them: the records of the stage's time and positions, which
// the next pressure step then takes as they are.
[[nodiscard]] bool incident_records_before_solve(const input::KelvoInp& items);
void incident_records_of_stage(const input::KelvoInp& items, const RunControl& runctl);
// The acceleration matrix of a restarted run with ILIN other than 0 (before its first step).
void PRESSURE_TERMS_RESTART(input::KelvoInp& items, RunControl& runctl);

// The wet-test lists of the run (panel_model::wet_lists), built from the grid when the start-up
// has not built them for its body-panel counts.
const panel_model::WetLists& run_wet_lists();

// FORCE as the main program calls it: the force step of the pass on the motion histories and
// the attitude of the run; the total goes to main_loop_state.motion.fstage and the level of the
// pass of motion.sforce.
void force_main_call(input::KelvoInp& items, RunControl& runctl);

}  // namespace kelvo::solver
