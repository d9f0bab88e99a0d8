#pragma once
// Opening of an existing input file for reading, waiting while another application holds it.
#include <functional>
#include <string_view>

#include "platform/fio.hpp"

namespace kelvo::services {

// Opens an existing file read-only on unit luopn. A missing file, a form word other than
// "formatted", "unformatted", "FORMATTED" or "UNFORMATTED", or a unit already in use end the
// run (status 0) with their messages on msg_unit. A file that is busy (held by another
// application) is waited for in steps of OpenInputModule::wait_seconds, up to max_wait_attempts;
// any other open failure ends the run at once, naming the file and the reason.
void OPEN_INPUT_FILES(int msg_unit, int luopn, std::string_view file, std::string_view form);

// Module state: the waiting policy, fixed for the run.
struct OpenInputModule {
  int wait_seconds = 10;
  int max_wait_attempts = 360;  // an hour at 10 s
  // The open and the sleep used by the waiting loop (tests replace them).
  std::function<int(int, const fio::OpenSpec&)> open = [](int u, const fio::OpenSpec& s) { return fio::OPEN(u, s); };
  std::function<void(int)> sleep;
};
extern OpenInputModule open_input;

}  // namespace kelvo::services
