#pragma once
// The common error stop. STOP_PROGRAM unwinds to the program's entry, which alone catches
// ProgramStop, flushes and closes every unit and returns the status as the exit status.
#include <functional>

namespace kelvo {

struct ProgramStop {
  int status = 0;
};

// Ends the run with the given exit status (by unwinding; never returns).
[[noreturn]] void STOP_PROGRAM(int status);

// Runs body; a STOP_PROGRAM inside it ends it. Every unit is flushed and closed
// afterwards. Returns the stop status, or 0 when body returned normally.
int run_until_stop(const std::function<void()>& body);

// Hooks run at the end of every run (the I/O runtime registers its close-all here).
void add_end_of_run_hook(void (*hook)());

}  // namespace kelvo
