#include "input/detail.hpp"

#include "platform/stop.hpp"

namespace kelvo::input::detail {

void debug_line(int listing, std::string_view text) {
  if (!fio::unit_is_open(kDebugUnit) || (fio::Writer(kDebugUnit, "(A)") << text).finish() != 0) {
    free_line(listing, "ERROR: Not able to write into debug.log.");
    STOP_PROGRAM(0);
  }
}

}  // namespace kelvo::input::detail
