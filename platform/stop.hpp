#pragma once
// The common error stop. STOP_PROGRAM unwinds to the program's entry, which alone catches
// ProgramStop, flushes and closes every unit and turns the stop into the exit status.
//
// A stop ends a run that could not be completed, so it never exits 0: a stop with status 0
// (the status many input and model checks pass) exits with 1, any other status as it is.
// A run that ends early but normally (nothing left to do) uses END_PROGRAM.
//
// A run ended by any other exception (std::bad_alloc, std::length_error, ...) ends as a stop
// does: the stack unwinds (clean-ups such as the guards of half-written files run), the line
// "ERROR: " and what happened goes to the listing (unit 6, when open) and to standard error,
// every unit is flushed and closed, and the exit status is 1.
#include <exception>
#include <functional>
#include <string>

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
// afterwards. Returns the stop status, or 0 when body returned or ended normally; 1 when
// it ended by another exception, or when it would return 0 but output was lost at the end.
int run_until_stop(const std::function<void()>& body);

// The same, returning the exit status of the run: 0 when body returned or ended through
// END_PROGRAM, the stop's status when it is not 0, and 1 for a stop with status 0, a run
// ended by another exception, or a run whose last output could not be written.
int run_to_exit_status(const std::function<void()>& body);

// Hooks run at the end of every run (the I/O runtime registers its close-all here). A hook
// returns 0, or non-zero when output of the run was lost (it has said so itself): the run
// then fails.
void add_end_of_run_hook(int (*hook)());

// The text of the line that ends a run after an exception: "ERROR: " and what happened.
std::string exception_message(const std::exception& e);

}  // namespace kelvo
