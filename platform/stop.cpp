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

void STOP_PROGRAM(int status) { throw ProgramStop{status}; }

void add_end_of_run_hook(void (*hook)()) {
  for (auto* h : stop_state().end_hooks)
    if (h == hook) return;
  stop_state().end_hooks.push_back(hook);
}

int run_until_stop(const std::function<void()>& body) {
  int status = 0;
  try {
    body();
  } catch (const ProgramStop& stop) {
    status = stop.status;
  }
  run_end_hooks();
  return status;
}

}  // namespace kelvo
