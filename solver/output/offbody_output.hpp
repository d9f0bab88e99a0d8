#pragma once
// The off-body file "<name>.off" (the flow at the user's off-body points) and the mean drift
// force by momentum flux through the control surface.
//
// User point i (1 .. NOFFUDF) takes its values from off-body entry i, or on a half model
// mirrored in y = 0 from its mirror entry i + NOFF when the set-up program mirrored the point
// into y >= 0 (its base-flow velocity then has y negated). Control-surface panel i is off-body
// point NOFFUDF + i; waterline segment j of the control surface is point NOFFUDF + NCS1 + j.
//
// Values come from solver::offbody_arrays: off_vel_total, off_pres_total (total velocity and
// pressure of the step), obvx .. obvz (base flow V), offvel_mem (second steady velocity), the
// control-surface tables of .jouxoff. Output is dimensional: velocities x sqrt(g L),
// pressures x rho g L, times x sqrt(L / g).
#include "input/kelvo_inp_items.hpp"
#include "solver/core/run_control.hpp"

namespace kelvo::solver {

struct OffbodyOutputModule {
  // fixed once the file is open
  int unit = 0;  // the open off-body file (0: not open); set by the result-file step
  // run state; not in the restart file
  bool start_record_due = false;  // a new file: the start record goes before the first step record
  // scratch: the drift force of the last output step, nondimensional
  float drift_fx = 0, drift_fy = 0, drift_mz = 0;
};
extern OffbodyOutputModule offbody_output;  // a test starts with offbody_output = {}

// The step record: time, then vx vy vz p of every user point.
inline constexpr const char* OFFBODY_STEP_FORMAT = "(F11.3, 4P, 100E13.5)";
// Points 101 on, when there are more than 100.
inline constexpr const char* OFFBODY_MORE_FORMAT = "(11X, 4P, 100E13.5)";
inline constexpr int OFFBODY_POINTS_PER_WRITE = 100;

// The start record: the base-flow velocity of every user point, list-directed.
void INIT_OFFBODY_OUTPUT(int unit, float ALENGTH, float GRAV);

// One step record when IFORM is 0 (nothing otherwise). With ILIN = 3 a point of negative
// pressure lies above the surface and is written dry: pressure and velocity 0.
void OUTPUT_OFFBODY_KINEMATICS(int unit, float t, float ALENGTH, float GRAV, float DENSITY, int IFORM, int ILIN);

// Fx, Fy, Mz by momentum flux through the control-surface panels and its waterline segments
// for the forward speed (U, V); stored in offbody_output.
void OFFBODY_DRIFT_FORCE(int lis, float U, float V);

// The six drift components of the control surface (Fx, Fy, 0, 0, 0, Mz) at the forward speed
// SPEEDX, for the wave-added drift forces of the output step.
void CONTROL_SURFACE_DRIFT(int lis, float SPEEDX, float SPEEDY, float (&f)[6]);

// The off-body output as the main program calls it: the step record on the off-body file, after the start
// record when the file is new.
void output_offbody_kinematics_main_call(input::KelvoInp& items, RunControl& runctl);

}  // namespace kelvo::solver
