// kelvo_check_slam <section force file>
// Exit 0 when the section's slamming force is 0 out of the water and peaks at water entry
// (check_slam_entry); 1 with a line that says what was found.
#include <cstdio>
#include <string>

#include "examples/deck_check.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kelvo_check_slam <section force file>\n");
    return 2;
  }
  kelvo::examples::SlamEntry found;
  std::string error;
  if (!kelvo::examples::check_slam_entry(argv[1], found, error)) {
    std::fprintf(stderr, "ERROR: %s\n", error.c_str());
    return 1;
  }
  std::printf("%s: in the water from t = %g s, largest force %.6g at t = %g s, while the water enters\n", argv[1],
              found.first_entry, found.peak, found.peak_time);
  return 0;
}
