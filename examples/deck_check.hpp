#pragma once
// Checks of the deck-pressure file of a green-water run (FILEPRESS_GRN: a title line, then per
// output step t and, for every deck pressure point, its pressure in Pa and its water depth in m).
#include <filesystem>
#include <string>

namespace kelvo::examples {

struct DeckWater {
  double largest_depth = 0;  // m, over every point and step
  double first_wet = -1;     // t of the first step with water at any point; -1: never
};

// Reads the file of `points` points and checks that the depth is never negative, that the run
// starts with a dry deck (the first record holds no water), and that the pressure of every point
// is the hydrostatic pressure rho_g * depth of its water (within 1 % of it plus 1 Pa), as on the
// deck of a hull held still. False with a message in error at the first record that fails.
[[nodiscard]] bool check_deck_water(const std::filesystem::path& file, int points, double rho_g, DeckWater& found,
                                    std::string& error);

}  // namespace kelvo::examples
