/*
 * Evaluates how far a body point moves in one mode. GET_MODE_VECTOR answers modes 1 to 6 in closed
 * form; for a higher mode it takes the point into the shape frame held in modes, and
 * FT_INTERPOLATE reads that mode's table there.
 */
#include "panel_model/modes.hpp"

#include <string_view>

namespace kelvo::panel_model {

ModesModule modes;

float FT_INTERPOLATE(const ShapeRecord& table, float x) {
  const auto& t = table.x;
  const auto& f = table.w;
  const std::size_t n = t.size();
  if (n < 2) return n == 1 ? f[0] : 0.0f;
  if (x < t[0]) return f[0] + (x - t[0]) * (f[1] - f[0]) / (t[1] - t[0]);
  if (x > t[n - 1]) return f[n - 1] + (x - t[n - 1]) * (f[n - 1] - f[n - 2]) / (t[n - 1] - t[n - 2]);
  for (std::size_t i = 1; i < n; ++i)
    if (x <= t[i]) return f[i - 1] + (x - t[i - 1]) * (f[i] - f[i - 1]) / (t[i] - t[i - 1]);
  return 0.0f;  // x is not a number
}

std::array<float, 3> GET_MODE_VECTOR(int k, const float p[3]) {
  const float x = p[0], y = p[1], z = p[2];
  switch (k) {
    case 1: return {1, 0, 0};
    case 2: return {0, 1, 0};
    case 3: return {0, 0, 1};
    case 4: return {0, -z, y};
    case 5: return {z, 0, -x};
    case 6: return {-y, x, 0};
    default: break;
  }
  const ModesModule& m = modes;
  const std::size_t idx = static_cast<std::size_t>(k - 7);
  if (k < 7 || idx >= m.SHAPE_TABLE.size()) return {0, 0, 0};
  // Only the first shape-frame coordinate is needed. The deflection acts along the third shape
  // axis, so turning it back leaves w times the third row of Rs.
  const float xi = m.Rs[0][0] * x + m.Rs[0][1] * y + m.Rs[0][2] * z + m.cs[0];
  const float w = FT_INTERPOLATE(m.SHAPE_TABLE[idx], xi);
  return {w * m.Rs[2][0], w * m.Rs[2][1], w * m.Rs[2][2]};
}

}  // namespace kelvo::panel_model
