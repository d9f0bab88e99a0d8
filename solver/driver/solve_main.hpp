#pragma once
// The run of kelvo_solve: command-line keys, file names and their path checks, program start,
// the input with the jets and the drag boxes, debug.log, the working arrays, the panel model
// with its limits, connectivity and panel types, the input processing, the number of steps, the
// geometry in the global frame with its symmetry check, the dry-part geometry, the output point
// lists, the regulators, the animation window, the result files and the load files; then the
// set-up sequence, the restart entry or the start-time evaluation, the time loop and the end of
// run (setup_sequence.hpp, time_loop.hpp, run_end.hpp).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "input/kelvo_inp_items.hpp"
#include "panel_model/panel_model.hpp"
#include "platform/farray.hpp"
#include "solver/core/run_units.hpp"

namespace kelvo::solver {

// The main routine of kelvo_solve.
void SOLVE_MAIN();

}  // namespace kelvo::solver
