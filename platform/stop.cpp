/*
 * Ends a run by throwing ProgramStop and turns the result into a status. run_body calls the body,
 * catches the stop or a standard exception, and only then runs the registered hooks, after the
 * body's stack has unwound. Both public runners go through it and differ only in how they report a
 * stop with status 0.
 */
#include "platform/stop.hpp"

#include <cstdio>
#include <new>
#include <stdexcept>
#include <vector>

#include "platform/fio.hpp"

namespace kelvo {

namespace {
struct StopState {
  std::vector<int (*)()> end_hooks;
};
// Built on first call, so a hook can be added even during static initialisation.
StopState& stop_state() {
  static StopState s;
  return s;
}
// Returns true when every hook completed its part.
bool run_end_hooks() {
  bool ok = true;
  // h() stands left of && so that a failed hook does not keep later ones from running.
  for (auto* h : stop_state().end_hooks) ok = h() == 0 && ok;
  std::fflush(stdout);
  std::fflush(stderr);
  return ok;
}

// The listing, when open, and standard error get the line.
void report(const std::string& line) {
  if (fio::unit_is_open(6)) (void)fio::write_line(6, line);
  (void)fio::write_line(0, line);
}
}  // namespace

void STOP_PROGRAM(int status) { throw ProgramStop{status, false}; }

void END_PROGRAM() { throw ProgramStop{0, true}; }

std::string exception_message(const std::exception& e) {
  if (dynamic_cast<const std::bad_alloc*>(&e) != nullptr)
    return std::string("ERROR: Not enough memory (") + e.what() + ")";
  if (dynamic_cast<const std::length_error*>(&e) != nullptr)
    return std::string("ERROR: Size beyond the largest possible (") + e.what() + ")";
  return std::string("ERROR: Run ended by an unexpected failure: ") + e.what();
}

void add_end_of_run_hook(int (*hook)()) {
  // Adding the same hook twice keeps one entry, in its first place.
  for (auto* h : stop_state().end_hooks)
    if (h == hook) return;
  stop_state().end_hooks.push_back(hook);
}

namespace {
struct Outcome {
  int status = 0;
  bool failed = false;
};
Outcome run_body(const std::function<void()>& body) {
  Outcome o;
  try {
    body();
  } catch (const ProgramStop& stop) {
    o.status = stop.status;
    o.failed = !stop.normal;
  } catch (const std::exception& e) {
    // Unwound as far as here: the clean-ups on the way have run.
    report(exception_message(e));
    o.status = 1;
    o.failed = true;
  }
  // Lost output replaces a status of 0 with 1, but a stop with status 3 keeps its 3.
  if (!run_end_hooks() && !(o.failed && o.status != 0)) {
    o.status = 1;
    o.failed = true;
  }
  return o;
}
}  // namespace

int run_until_stop(const std::function<void()>& body) { return run_body(body).status; }

int run_to_exit_status(const std::function<void()>& body) {
  const Outcome o = run_body(body);
  if (!o.failed) return 0;
  // STOP_PROGRAM(0) arrives here failed with status 0 and gives 1.
  return o.status != 0 ? o.status : 1;
}

}  // namespace kelvo
