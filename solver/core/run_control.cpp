/*
 * Defines the global records shared by set-up and time loop.
 */
#include "solver/core/run_control.hpp"

namespace kelvo::solver {

MainLoopModule main_loop_state;
SetupSequenceModule setup_sequence_state;

}  // namespace kelvo::solver
