#pragma once
// The entries of the table of calls for the routines of the time loop's stages, the end of step
// and the end of run. Each reads the module data of its routine and the fields of runctl it
// needs; bind_loop_calls (run_control.hpp) puts them into the table.
#include "input/kelvo_inp_items.hpp"
#include "solver/run_control.hpp"

namespace kelvo::solver {

}  // namespace kelvo::solver
