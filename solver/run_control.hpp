#pragma once
// The run-control record of kelvo_solve's main routine, the values the main program keeps between
// the set-up sequence and the time loop, and the table of the routines that the set-up sequence,
// the start-time evaluation and the time loop call.
//
// Every routine of the table is called as routine(items, runctl): it reads the counts, arrays and
// module data it needs from their modules and the fields of runctl that it reads or updates. A
// test replaces entries by recorders; an entry left empty stops the run with a message naming it
// when the run reaches it.
#include <functional>
#include <string_view>

#include "input/kelvo_inp_items.hpp"
#include "platform/farray.hpp"
#include "solver/motion_state.hpp"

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

// A routine the main program calls.
using MainCall = std::function<void(input::KelvoInp& items, RunControl& runctl)>;

// The routines of the main program that a test replaces: the set-up sequence with its restart
// entry or start-time evaluation as a whole (SETUP_AND_START; a test of the input phase ends the
// run there), the stages of a step (MOTION .. WRITE_LOADS), the output after the stages of a
// step (OUTPUT), the time loop and the end of run, and at the end of a step and of the run the
// regulators and the restart file of step runctl.it. The set-up sequence, the off-body steps,
// the base-flow update of the start time and the rudder log are called by name.
#define KELVO_MAIN_CALLS(X)                                                                                         \
  X(SETUP_AND_START)                                                                                                \
  X(MOTION) X(SETEUL) X(ROTATION_MATRICES) X(BODY_DISPLACEMENTS) X(IWAVE_AT_PANS) X(KINFSC) X(DYNFSC)             \
  X(DYNFSC_FD) X(BODYBC) X(MIXBVP) X(WVPR) X(WVPR_FD) X(PRESSURES) X(FORCE) X(LOADS) X(WRITE_LOADS) X(OUTPUT)       \
  X(TIME_LOOP) X(END_OF_RUN)                                                                                        \
  X(REGS_UPDATE) X(WRITE_SAVE)

struct MainCalls {
#define KELVO_MAIN_CALL_MEMBER(name) MainCall name;
  KELVO_MAIN_CALLS(KELVO_MAIN_CALL_MEMBER)
#undef KELVO_MAIN_CALL_MEMBER
  // f(name, entry) for every entry, in the order above
  template <class F>
  void for_each(F&& f) const {
#define KELVO_MAIN_CALL_VISIT(name) f(std::string_view(#name), name);
    KELVO_MAIN_CALLS(KELVO_MAIN_CALL_VISIT)
#undef KELVO_MAIN_CALL_VISIT
  }
};

// The program's entries: the set-up sequence with the start-time evaluation, and the time loop
// with the end of step and the end of run.
void bind_setup_calls(MainCalls& calls);
void bind_loop_calls(MainCalls& calls);

struct MainLoopModule {
  RunControl runctl;
  MainProgramValues values;
  MainCalls calls;
  // state a restart keeps: the motion histories of the body and the attitude of its level
  MotionHistories motion;
  BodyAttitude attitude;
  // Called by SOLVE_MAIN after the default entries are bound (a test replaces entries here).
  std::function<void(MainCalls&)> replace_calls;
};
extern MainLoopModule main_loop_state;  // a test resets it with main_loop_state = {}

// Calls the named routine of the table; an empty entry stops the run with a message naming it.
void call_main(const MainCall& routine, std::string_view name, input::KelvoInp& items, RunControl& runctl);

}  // namespace kelvo::solver
