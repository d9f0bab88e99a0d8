#pragma once
// The common error stop. STOP_PROGRAM unwinds to the program's entry, which alone catches
// ProgramStop, flushes and closes every unit and turns the stop into the exit status.
//
// A stop ends a run that could not be completed, so it never exits 0: a stop with status 0
// (the status many input and model checks pass) exits with 1, any other status as it is.
// A run that ends early but normally (nothing left to do) uses END_PROGRAM.
#include <functional>

namespace kelvo {

struct ProgramStop {
  int status = 0;
  bool normal = false;  // END_PROGRAM: a complete run
};

// Ends the run after an error (by unwinding; never returns).
[[noreturn]] void STOP_PROGRAM(int status);
// Ends a complete run from wherever it stands; the exit status is 0.
[[noreturn]] void END_PROGRAM();

// Runs body; a STOP_PROGRAM inside it ends it. Every unit is flushed and closed
// afterwards. Returns the stop status, or 0 when body returned or ended normally.
int run_until_stop(const std::function<void()>& body);

// The same, returning the exit status of the run: 0 when body returned or ended through
// END_PROGRAM, the stop's status when it is not 0, and 1 for a stop with status 0.
int run_to_exit_status(const std::function<void()>& body);

// Hooks run at the end of every run (the I/O runtime registers its close-all here).
void add_end_of_run_hook(void (*hook)());

}  // namespace kelvo
