/*
 * Prints the fixed messages about auxiliary-force locations and guards writes to the debug log.
 * The warning about two sources lets the run go on; missing locations, or a debug line that cannot
 * be written, end it through STOP_PROGRAM.
 */
#include "input/detail.hpp"

#include "platform/stop.hpp"

namespace kelvo::input::detail {

void debug_line(int listing, std::string_view text) {
  // The open test comes first, so nothing is written to an unconnected unit.
  if (!fio::unit_is_open(kDebugUnit) || (fio::Writer(kDebugUnit, "(A)") << text).finish() != 0) {
    free_line(listing, "ERROR: Not able to write into debug.log.");
    STOP_PROGRAM(0);
  }
}

void locations_given_twice_warning(int listing) {
  for (const char* l : {"WARNING: The locations of auxiliary ", "         forces/moments are either  ",
                        "         defined by a file or by the  ", "         extra parameter of ",
                        "         nauxi/xauxi/yauxi/zauxi ", "         When both options are present, ",
                        "         information will be read ", "         through the file."})
    free_line(listing, l);
}

void no_locations_error(int listing) {
  for (const char* l : {"ERROR: The locations of auxiliary forces", "       are neither defined by a file nor",
                        "       defined by the extra parameter of", "       nauxi/xauxi/yauxi/zauxi "})
    free_line(listing, l);
  STOP_PROGRAM(0);
}

}  // namespace kelvo::input::detail
