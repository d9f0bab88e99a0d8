#pragma once
// Helpers used only inside the input folder.
#include <algorithm>
#include <string>
#include <string_view>

#include "platform/fio.hpp"

namespace kelvo::input::detail {

// The text without trailing blanks (NUL counts as a blank).
inline std::string_view trim_right(std::string_view s) {
  const auto n = s.find_last_not_of(" \0", std::string_view::npos, 2);
  return n == std::string_view::npos ? std::string_view{} : s.substr(0, n + 1);
}
inline std::string trimmed(std::string_view s) { return std::string(trim_right(s)); }

// A file-name item counts as given when it is neither "0" nor blank (an item that the input
// did not set and that has no default is blank: no file).
inline bool given(std::string_view file) {
  const std::string_view t = trim_right(file);
  return !t.empty() && t != "0";
}

// A text padded with blanks or cut to the item's length.
inline void assign_text(std::string& item, std::string_view value) {
  const std::size_t len = item.size();
  item.assign(value.substr(0, std::min(len, value.size())));
  item.resize(len, ' ');
}

// One line of text, as written with the format (A).
inline void line(int unit, std::string_view text) { (void)(fio::Writer(unit, "(A)") << text).finish(); }

// One free-form line: the items list-directed, as WRITE(unit, *) writes them.
template <class... A>
void free_line(int unit, const A&... a) {
  fio::Writer w(unit, "*");
  if constexpr (sizeof...(A) > 0) (w << ... << a);
  (void)w.finish();
}

// A line on debug.log (unit 123); when it cannot be written the run ends with the listing
// line "ERROR: Not able to write into debug.log.".
void debug_line(int listing, std::string_view text);

inline constexpr int kDebugUnit = 123;

// The warning that the auxiliary-force locations are given by a file and by the items.
void locations_given_twice_warning(int listing);
// The error that they are given by neither; ends the run.
[[noreturn]] void no_locations_error(int listing);

}  // namespace kelvo::input::detail
