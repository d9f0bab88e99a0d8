#pragma once
// Helpers used only inside panel_model/.
#include <string>
#include <string_view>
#include <vector>

#include "platform/fio.hpp"

namespace kelvo::panel_model::detail {

inline constexpr int DEBUG_UNIT = 123;  // debug.log, opened by the main routine

// Writes one trace line to debug.log when the main routine has it open.
void debug_line(std::string_view text);
// Writes each line with format (A). Returns the first nonzero I/O status, else 0.
[[nodiscard]] int write_text_lines(int unit, const std::vector<std::string>& lines);

// One list-directed line (WRITE(unit,*) items...): a label followed by its values. Returns the
// I/O status.
template <class... A>
int list_line(int unit, const A&... items) {
  fio::Writer w(unit, "*");
  (w << ... << items);
  return w.finish();
}

}  // namespace kelvo::panel_model::detail
