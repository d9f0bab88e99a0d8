#include "examples/deck_check.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "examples/motion_check.hpp"

namespace kelvo::examples {

bool check_deck_water(const std::filesystem::path& file, int points, double rho_g, DeckWater& found,
                      std::string& error) {
  std::vector<std::vector<double>> rows;
  if (!read_series(file, 1 + 2 * points, rows, error)) return false;
  if (rows.empty()) {
    error = file.string() + ": no record";
    return false;
  }
  found = {};
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const auto& v = rows[r];
    const std::string at = file.string() + " t = " + std::to_string(v[0]);
    for (int k = 0; k < points; ++k) {
      const double p = v[static_cast<std::size_t>(1 + 2 * k)], h = v[static_cast<std::size_t>(2 + 2 * k)];
      const std::string point = " point " + std::to_string(k + 1);
      if (h < 0) {
        error = at + point + ": negative water depth " + std::to_string(h);
        return false;
      }
      if (r == 0 && h > 0) {
        error = at + point + ": water on deck at the start (depth " + std::to_string(h) + ")";
        return false;
      }
      if (std::fabs(p - rho_g * h) > 0.01 * rho_g * h + 1.0) {
        error = at + point + ": pressure " + std::to_string(p) + " Pa, not rho g h = " + std::to_string(rho_g * h);
        return false;
      }
      if (h > 0 && found.first_wet < 0) found.first_wet = v[0];
      found.largest_depth = std::max(found.largest_depth, h);
    }
  }
  return true;
}

}  // namespace kelvo::examples
