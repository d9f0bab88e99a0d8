#pragma once
// Opening of the solver's input files and of the journal files of the set-up program.
#include <functional>
#include <string>
#include <string_view>

#include "platform/fio.hpp"

namespace kelvo::input {

// Opens an existing file read-only on unit luopn. A missing file, a form word other than
// "formatted", "unformatted", "FORMATTED" or "UNFORMATTED", or a unit already in use end the
// run (status 0) with their messages on msg_unit. A file that is busy (held by another
// application) is waited for in steps of 10 seconds, up to InputFilesModule::max_wait_attempts;
// any other open failure ends the run at once, naming the file and the reason.
void OPEN_INPUT_FILES(int msg_unit, int luopn, std::string_view file, std::string_view form);

// Opens the journals <prefix>.jou1, .jou1a, .jou2 and, when selector > 0, .jou3 and .jou4 on the
// five units. Status "OLD"/"old": through OPEN_INPUT_FILES; otherwise with that status, and
// ierr = -1 at the first failure.
void OPEN_JOU_FILES(int msg_unit, const int (&units)[5], std::string_view prefix, int selector,
                    std::string_view status, int& ierr);

// The off-body journals .jou1off, .jou1aoff, .jou2off, .jou3off, .jouxoff, opened when
// "xoffbody.lis" or <prefix>.jouxoff exists (ioff = 1), as OPEN_JOU_FILES does.
void OPEN_JOU_FILES_OFF(int msg_unit, const int (&units)[5], std::string_view prefix, std::string_view status,
                        int& ierr, int& ioff);

// Module state: the journal names of the run, and the waiting policy.
struct InputFilesModule {
  std::string jou_names[5];
  std::string jou_off_names[5];
  int wait_seconds = 10;
  int max_wait_attempts = 360;  // an hour at 10 s
  // The open and the sleep used by the waiting loop (tests replace them).
  std::function<int(int, const fio::OpenSpec&)> open = [](int u, const fio::OpenSpec& s) { return fio::OPEN(u, s); };
  std::function<void(int)> sleep;
};
extern InputFilesModule input_files;

}  // namespace kelvo::input
