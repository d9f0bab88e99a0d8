#pragma once
// Helpers of the control-surface routines: listing lines and the error stop of their failures.
#include <cmath>
#include <initializer_list>
#include <string_view>

#include "platform/fio.hpp"
#include "platform/stop.hpp"

namespace kelvo::setup::cs_detail {

// One free-format listing line of the items (an empty line without items).
template <class... T>
void lis_line(int lis, const T&... items) {
  fio::Writer w(lis, "*");
  ((void)(w << items), ...);
  (void)w.finish();
}

// An empty line, the header, the message lines and (when closing_empty) another empty line,
// then the error stop with status 0.
[[noreturn]] inline void stop_with(int lis, std::string_view header, std::initializer_list<std::string_view> lines,
                                   bool closing_empty = true) {
  lis_line(lis);
  lis_line(lis, header);
  for (std::string_view l : lines) lis_line(lis, l);
  if (closing_empty) lis_line(lis);
  STOP_PROGRAM(0);
}

inline float hypot2(float dx, float dy) { return std::sqrt(dx * dx + dy * dy); }

}  // namespace kelvo::setup::cs_detail
