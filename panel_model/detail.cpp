/*
 * Both helpers send text through short-lived writers with format (A): the trace helper drops its
 * line when the debug unit is closed, the other stops at the first failing line.
 */
#include "panel_model/detail.hpp"

#include "platform/fio.hpp"

namespace kelvo::panel_model::detail {

void debug_line(std::string_view text) {
  if (!fio::unit_is_open(DEBUG_UNIT)) return;
  fio::Writer w(DEBUG_UNIT, "(A)");
  w << text;
  (void)w.finish();
}

int write_text_lines(int unit, const std::vector<std::string>& lines) {
  for (const auto& line : lines) {
    fio::Writer w(unit, "(A)");
    w << line;
    if (const int ios = w.finish(); ios != 0) return ios;
  }
  return 0;
}

}  // namespace kelvo::panel_model::detail
