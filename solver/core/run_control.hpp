#pragma once
// The run-control record of kelvo_solve's main routine and the values the main program keeps
// between the set-up sequence and the time loop. The routines of the set-up sequence, the
// start-time evaluation and the time loop are called by name as routine(items, runctl): each
// reads the counts, arrays and module data it needs from their modules and the fields of runctl
// that it reads or updates.
#include "input/kelvo_inp_items.hpp"
#include "panel_model/panel_model.hpp"
#include "platform/farray.hpp"
#include "solver/core/motion_state.hpp"

namespace kelvo::solver {

struct RunControl {
  int it = 0;              // current step; step it ends at time it * dt
  float t = 0;             // time of the current stage (nondimensional)
  float dt = 0;            // time step of the current stage (nondimensional)
  float t_step = 0;        // it * dt, saved before the first stage
  float dt_step = 0;       // the full time step, saved before the first stage
  int istage = 1;          // current stage, 1 .. mstep
  int mstep = 1;           // stages of the current step (1, 2 or 4)
  int irk = 1;             // Runge-Kutta stage index
  int ifirst_stage = 1;    // 1 in the first stage of a step, else 0
  int imultistep = 0;      // 0 during the Runge-Kutta start, else 1
  int ifilter_step = 0;    // 1 on a filter step
  float cpu_start = 0;     // processor seconds at the start of the loop
  float cpu_end = 0;       // processor seconds at the end of the loop
  int nmemflow = 0;        // memory-flow records accumulated so far
};

// Values of the main program that live from the set-up sequence to the end of the run.
struct MainProgramValues {
  FArray<float, 1> amplitude_saved{1000};  // AMPLTD(1..NOMEGA) as the wave set-up leaves them
  float ramp_length = 0;                   // RAMP_LENGTH * sqrt(GRAV / ALENGTH)
  int istep0 = 0;                          // last step already done when the loop starts
  int motion_solver_on = 1;                // 1: equations of motion solved (MODE = 0)
  // The time-level selector of the step routines: 2 in the stages of the time loop, where they
  // work on the newest level (5), 1 at the start time, where they work on the level below it.
  int level_selector = 2;
};

// The history level that a selector names: 5 for 2 (the newest), 4 for 1.
[[nodiscard]] inline int selected_level(int selector) { return selector + 3; }

struct MainLoopModule {
  RunControl runctl;
  MainProgramValues values;
  // state a restart keeps: the motion histories of the body and the attitude of its level
  MotionHistories motion;
  BodyAttitude attitude;
};
extern MainLoopModule main_loop_state;  // a test resets it with main_loop_state = {}

// What the set-up sequence finds and the steps after it read.
struct SetupSequenceModule {
  // fixed once STATIC has run: extents, displaced volume, wetted area and centre of buoyancy
  panel_model::HydroSummary hydro;
  // fixed once PRELIM has run
  int sym_select = -99;        // 0: both halves of the boundary-value problem are solved
  float pfac = 0.0f;           // factor of the panel-pressure step
  int memflow_start_step = 0;  // the step after which the memory-flow sums are added
};
extern SetupSequenceModule setup_sequence_state;  // a test starts with setup_sequence_state = {}

}  // namespace kelvo::solver
