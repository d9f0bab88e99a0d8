#pragma once
// The entries of the table of calls for the routines of the time loop's stages, the end of step
// and the end of run. Each reads the module data of its routine and the fields of runctl it
// needs; bind_loop_calls (run_control.hpp) puts them into the table.
#include "input/kelvo_inp_items.hpp"
#include "solver/fs_steps.hpp"
#include "solver/motion.hpp"
#include "solver/prescribed_motion.hpp"
#include "solver/run_control.hpp"

namespace kelvo::solver {

// The prescribed-motion files as their start-up left them open: the own files (displacement,
// velocity, acceleration; the workbench file on the first) and the wind-turbine files.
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
// (InitStages::check_prescribed).
void check_prescribed_at_start(const input::KelvoInp& items, MotionHistories& h);

void motion_main_call(input::KelvoInp& items, RunControl& runctl);
// The motion of the pass for the free-surface steps, as the motion step's entry leaves it: the
// mode velocities and displacements of the newest level, the reference-point track, the attitude.
void motion_for_free_surface(const MotionHistories& h, const BodyAttitude& att, FsStepsModule& fs);
void seteul_main_call(input::KelvoInp& items, RunControl& runctl);
void rotation_matrices_main_call(input::KelvoInp& items, RunControl& runctl);
void body_displacements_main_call(input::KelvoInp& items, RunControl& runctl);
void write_save_main_call(input::KelvoInp& items, RunControl& runctl);
void bodybc_main_call(input::KelvoInp& items, RunControl& runctl);
void wvpr_main_call(input::KelvoInp& items, RunControl& runctl);
void wvpr_fd_main_call(input::KelvoInp& items, RunControl& runctl);
void mixbvp_main_call(input::KelvoInp& items, RunControl& runctl);
void iwave_at_pans_main_call(input::KelvoInp& items, RunControl& runctl);
void iwave_at_offbody_main_call(input::KelvoInp& items, RunControl& runctl);

// Points the off-body steps (reference-point track, accelerations), the sectional loads
// (attitude) and the output step (histories, attitude, pressures of the pass) at the run's state.
void bind_pass_sources();

}  // namespace kelvo::solver
