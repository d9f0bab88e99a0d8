/*
 * Defines the single run-control record shared by set-up and time loop.
 */
#include "solver/run_control.hpp"

namespace kelvo::solver {

MainLoopModule main_loop_state;

}  // namespace kelvo::solver
