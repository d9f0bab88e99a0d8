#include "solver/run_control.hpp"

#include <string>

#include "solver/solve_steps.hpp"

namespace kelvo::solver {

MainLoopModule main_loop_state;

void call_main(const MainCall& routine, std::string_view name, input::KelvoInp& items, RunControl& runctl) {
  if (!routine) stop_missing_stage("The routine " + std::string(name));
  routine(items, runctl);
}

}  // namespace kelvo::solver
