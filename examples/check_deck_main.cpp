// kelvo_check_deck <deck-pressure file> <points> <rho g> <low> <high>
// Exit 0 when the deck water of the file is sound (check_deck_water) and its largest depth lies
// in [low, high]; 1 with a line that says what was found.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "examples/deck_check.hpp"

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: kelvo_check_deck <deck-pressure file> <points> <rho g> <low> <high>\n");
    return 2;
  }
  const int points = std::atoi(argv[2]);
  const double rho_g = std::atof(argv[3]), low = std::atof(argv[4]), high = std::atof(argv[5]);
  kelvo::examples::DeckWater found;
  std::string error;
  if (!kelvo::examples::check_deck_water(argv[1], points, rho_g, found, error)) {
    std::fprintf(stderr, "ERROR: %s\n", error.c_str());
    return 1;
  }
  if (found.largest_depth < low || found.largest_depth > high) {
    std::fprintf(stderr, "%s: largest water depth %.6g m outside [%g, %g]\n", argv[1], found.largest_depth, low, high);
    return 1;
  }
  std::printf("%s: first water at t = %g s, largest depth %.6g m in [%g, %g]\n", argv[1], found.first_wet,
              found.largest_depth, low, high);
  return 0;
}
