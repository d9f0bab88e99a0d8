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

// Squared area of the triangle of three horizontal points (x, y) by Heron's formula with the
// side lengths a, b, c: s (s - a)(s - b)(s - c), s = (a + b + c) / 2; negative values give 0.
inline float tri_area_sq(const float p1[2], const float p2[2], const float p3[2]) {
  const float a = hypot2(p2[0] - p1[0], p2[1] - p1[1]);
  const float b = hypot2(p3[0] - p2[0], p3[1] - p2[1]);
  const float c = hypot2(p1[0] - p3[0], p1[1] - p3[1]);
  const float s = (a + b + c) / 2;
  const float q = s * (s - a) * (s - b) * (s - c);
  return q > 0 ? q : 0.0f;
}

}  // namespace kelvo::setup::cs_detail
