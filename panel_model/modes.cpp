#include "panel_model/modes.hpp"

#include <string_view>

namespace kelvo::panel_model {

ModesModule modes;

namespace {
// w(xi) by linear interpolation, extrapolating linearly beyond both ends.
float shape_value(const ShapeRecord& s, float xi) {
  const auto& x = s.x;
  const auto& w = s.w;
  const std::size_t n = x.size();
  if (n == 0) return 0.0f;
  if (n == 1) return w[0];
  if (xi < x[0]) return w[0] + (xi - x[0]) * (w[1] - w[0]) / (x[1] - x[0]);
  if (xi > x[n - 1]) return w[n - 1] + (xi - x[n - 1]) * (w[n - 1] - w[n - 2]) / (x[n - 1] - x[n - 2]);
  std::size_t i = 1;
  while (i < n - 1 && xi > x[i]) ++i;
  return w[i - 1] + (xi - x[i - 1]) * (w[i] - w[i - 1]) / (x[i] - x[i - 1]);
}
}  // namespace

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
  const float xi = m.Rs[0][0] * x + m.Rs[0][1] * y + m.Rs[0][2] * z + m.cs[0];
  const float w = shape_value(m.SHAPE_TABLE[idx], xi);
  return {w * m.Rs[2][0], w * m.Rs[2][1], w * m.Rs[2][2]};
}

}  // namespace kelvo::panel_model
