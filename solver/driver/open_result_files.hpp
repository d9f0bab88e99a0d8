#pragma once
// FILES: opens every result file the input names (the journal files of the set-up program, the
// series, point and pressure files, the prescribed-motion files) in the order of the run, writes
// the header of every new file, continues the continued files on a restart and keeps every unit
// in RESULT_UNITS (result_files.hpp).
#include <string>

#include "input/kelvo_inp_items.hpp"
#include "solver/files/result_files.hpp"

namespace kelvo::solver {

struct ResultFilesArgs {
  input::KelvoInp* items = nullptr;   // the file-name items; IBERNOULLI, ILOUT(3), FILERUD, FILEWP, the
                                      // prescribed-motion window and NREL, NPRESS, ... may change
  std::string prefix;
  int* anim_first_step = nullptr;
  const FilesCounts* counts = nullptr;  // nullptr: taken from the run's modules
  int lu = 6;                           // listing
};

// Opens the files in the order of the run; a file that cannot be opened, or a header that
// cannot be written, stops the run with its message on the listing.
void FILES(const ResultFilesArgs& a);

// The counts of the run as the input phase leaves them in the modules.
[[nodiscard]] FilesCounts files_counts_of_run(const input::KelvoInp& in);

}  // namespace kelvo::solver
