// kelvo_check_motions <series file> <column> <from t> <low> <high>
// Exit 0 when the largest |value| of the column (1 = t, 2 = the first value) over the records
// from t on lies in [low, high]; 1 with a line that says what was found.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "examples/motion_check.hpp"

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: kelvo_check_motions <series file> <column> <from t> <low> <high>\n");
    return 2;
  }
  const int column = std::atoi(argv[2]);
  const double from = std::atof(argv[3]), low = std::atof(argv[4]), high = std::atof(argv[5]);
  double largest = 0;
  std::string error;
  if (!kelvo::examples::largest_magnitude(argv[1], column, from, largest, error)) {
    std::fprintf(stderr, "ERROR: %s\n", error.c_str());
    return 1;
  }
  if (largest < low || largest > high) {
    std::fprintf(stderr, "%s column %d from t = %g: largest |value| %.6g outside [%g, %g]\n", argv[1], column, from,
                 largest, low, high);
    return 1;
  }
  std::printf("%s column %d from t = %g: largest |value| %.6g in [%g, %g]\n", argv[1], column, from, largest, low,
              high);
  return 0;
}
