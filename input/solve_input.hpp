#pragma once
// The input of kelvo_solve: the group KELVO_INP, the mass file and the checks of the option
// combinations that the solver cannot run.
#include "input/kelvo_inp_items.hpp"
#include "platform/farray.hpp"

namespace kelvo::input {

// Reads and checks the solver's input into inp (units of the input file). gyration: 100
// reals, entries 1-4 the radii of gyration and MOM_XZ (cleared when the mass file is read).
// extra: the hundred reals beside the group. Every failing check ends the run (status 0).
void GET_INPUT_SOLVE(int inp_unit, int log_unit, KelvoInp& inp, FArray<float, 1>& gyration,
                     FArray<float, 1>& extra);

}  // namespace kelvo::input
