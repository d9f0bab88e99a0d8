#pragma once
// The end of a run of kelvo_solve, after its last step (or at once when no step was left): the
// processor time of the loop, the constant-memory flow solution, the side wave profiles, the
// restart file of the last step, "Successful Completion.", the global-load plot, the viewer
// file, the release of the matrices and sparse-solver handles, the conversion of the text
// animation files, the stop lines of time.info, the removal of debug.log, the closing of every
// unit and "FINISHED: SUCCESS".
#include <string>

#include "input/kelvo_inp_items.hpp"
#include "solver/core/run_control.hpp"

namespace kelvo::solver {

// The constant-memory flow solution of a run that made the file: the seven sums divided by
// nmemflow, written list-directed on the unit. With nmemflow 0 there is no mean: a warning on
// the listing, and the empty file is removed.
void write_memflow_solution(int nmemflow, int unit, const std::string& name);

// Closes every open unit from 7 to 999: a unit whose DELETE_FILE entry is set and that is
// connected to a named file loses its file, every other keeps it.
void close_run_units(const input::KelvoInp& items);

// END_OF_RUN: the end of a complete run.
void END_OF_RUN(input::KelvoInp& items, RunControl& runctl);

}  // namespace kelvo::solver
