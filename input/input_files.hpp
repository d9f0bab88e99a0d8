#pragma once
// Opening of the solver's input files and of the journal files of the set-up program.
#include <string>
#include <string_view>

#include "services/open_input.hpp"

namespace kelvo::input {

// Every input file is opened through OPEN_INPUT_FILES; it sits in services/ so that the wave
// models, which are below the input, open their files with it too.
using services::OPEN_INPUT_FILES;

// Opens the journals <prefix>.jou1, .jou1a, .jou2 and, when selector > 0, .jou3 and .jou4 on the
// five units. Status "OLD"/"old": through OPEN_INPUT_FILES; otherwise with that status, and
// ierr = -1 at the first failure.
void OPEN_JOU_FILES(int msg_unit, const int (&units)[5], std::string_view prefix, int selector,
                    std::string_view status, int& ierr);

// The off-body journals .jou1off, .jou1aoff, .jou2off, .jou3off, .jouxoff, opened when
// "xoffbody.lis" or <prefix>.jouxoff exists (ioff = 1), as OPEN_JOU_FILES does.
void OPEN_JOU_FILES_OFF(int msg_unit, const int (&units)[5], std::string_view prefix, std::string_view status,
                        int& ierr, int& ioff);

// Module state: the journal names of the run (the waiting policy of OPEN_INPUT_FILES is
// services::open_input).
struct InputFilesModule {
  std::string jou_names[5];
  std::string jou_off_names[5];
};
extern InputFilesModule input_files;

}  // namespace kelvo::input
