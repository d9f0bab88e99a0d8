#pragma once
// Listing lines of the wave set-ups: list-directed records and plain text records.
#include <string_view>

#include "platform/fio.hpp"

namespace kelvo::waves::detail {

// WRITE(unit, *) values...
template <class... V>
void list_line(int unit, const V&... values) {
  fio::Writer w(unit, "*");
  (w << ... << values);
  (void)w.finish();
}

// WRITE(unit, '(A)') text
inline void text_line(int unit, std::string_view text) { (void)(fio::Writer(unit, "(A)") << text).finish(); }

}  // namespace kelvo::waves::detail
