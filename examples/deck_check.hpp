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

struct SlamEntry {
  double first_entry = -1;  // t of the first record with the section in the water (h > 0)
  double peak_time = -1;    // t of the largest |force|
  double peak = 0;          // the largest |force|
};

// Reads a section's force series of the slamming step (h_vr_3d_slam_forceNNN.res: t, the
// penetration h, the relative velocity vr, positive while h decreases, and the force) and checks
// that the force is 0 in every record with the section out of the water (h <= 0), that there is
// a force, and that its largest magnitude falls in the entry phase (vr < 0) of the section's
// first immersion. False with a message in error otherwise.
[[nodiscard]] bool check_slam_entry(const std::filesystem::path& file, SlamEntry& found, std::string& error);

}  // namespace kelvo::examples
