#pragma once
// Helpers of the steady-flow routines, used only inside the solver folder.
#include <string_view>

#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "solver/setup/steady_flow.hpp"

namespace kelvo::solver {

// One list-directed record of the items on the unit (the listing: its status is not looked at).
template <class... T>
void steady_line(int unit, const T&... items) {
  fio::Writer w(unit, "*");
  (w << ... << items);
  (void)w.finish();
}

// One trace line in debug.log; a failed write reports on the listing and stops the run.
inline void steady_trace(int lis, std::string_view text) {
  fio::Writer w(kDebugLogUnit, "*");
  w << text;
  if (w.finish() != 0) {
    steady_line(lis, "ERROR: Not able to write into debug.log.");
    STOP_PROGRAM(0);
  }
}

}  // namespace kelvo::solver
