#pragma once
// Helpers used only inside panel_model/.
#include <string>
#include <string_view>
#include <vector>

namespace kelvo::panel_model::detail {

inline constexpr int DEBUG_UNIT = 123;  // debug.log, opened by the main routine

// Writes one trace line to debug.log when the main routine has it open.
void debug_line(std::string_view text);
// Writes each line with format (A). Returns the first nonzero I/O status, else 0.
[[nodiscard]] int write_text_lines(int unit, const std::vector<std::string>& lines);

}  // namespace kelvo::panel_model::detail
