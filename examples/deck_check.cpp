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

bool check_slam_entry(const std::filesystem::path& file, SlamEntry& found, std::string& error) {
  std::vector<std::vector<double>> rows;
  if (!read_series(file, 4, rows, error)) return false;
  found = {};
  std::size_t peak_row = 0;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const double t = rows[r][0], h = rows[r][1], f = rows[r][3];
    if (h <= 0 && f != 0) {
      error = file.string() + " t = " + std::to_string(t) + ": force " + std::to_string(f) +
              " with the section out of the water (h = " + std::to_string(h) + ")";
      return false;
    }
    if (h > 0 && found.first_entry < 0) found.first_entry = t;
    if (std::fabs(f) > found.peak) found.peak = std::fabs(f), found.peak_time = t, peak_row = r;
  }
  if (!(found.peak > 0)) {
    error = file.string() + ": no slamming force in any record";
    return false;
  }
  // the first immersion: from the first entry to the first record out of the water after it
  bool in_first = false;
  for (std::size_t r = 0; r <= peak_row; ++r) {
    if (rows[r][1] > 0) in_first = true;
    else if (in_first) {
      in_first = false;
      break;
    }
  }
  if (!in_first || rows[peak_row][2] >= 0) {
    error = file.string() + ": the largest force " + std::to_string(found.peak) + " at t = " +
            std::to_string(found.peak_time) + " is not in the entry phase of the first immersion (entry at t = " +
            std::to_string(found.first_entry) + ", vr = " + std::to_string(rows[peak_row][2]) + ")";
    return false;
  }
  return true;
}

}  // namespace kelvo::examples
