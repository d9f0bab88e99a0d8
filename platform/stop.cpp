#include "platform/stop.hpp"

#include <cstdio>
#include <vector>

namespace kelvo {

namespace {
struct StopState {
  std::vector<void (*)()> end_hooks;
};
StopState& stop_state() {
  static StopState s;
  return s;
}
void run_end_hooks() {
  for (auto* h : stop_state().end_hooks) h();
  std::fflush(stdout);
  std::fflush(stderr);
}
}  // namespace

void STOP_PROGRAM(int status) { throw ProgramStop{status, false}; }

void END_PROGRAM() { throw ProgramStop{0, true}; }

void add_end_of_run_hook(void (*hook)()) {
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
  }
  run_end_hooks();
  return o;
}
}  // namespace

int run_until_stop(const std::function<void()>& body) { return run_body(body).status; }

int run_to_exit_status(const std::function<void()>& body) {
  const Outcome o = run_body(body);
  if (!o.failed) return 0;
  return o.status != 0 ? o.status : 1;
}

}  // namespace kelvo
