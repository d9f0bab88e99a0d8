#pragma once
// Checks of forced-motion runs through kelvo_fourier's text result file: the added mass and
// damping matrices of every frequency, the same coefficients of two runs (a change of length
// scale may not change them), and the heave-pitch coupling of a fore-aft symmetric hull against
// the Timman-Newman relations.
#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace kelvo::examples {

// The added mass and damping of one frequency of a result file: A(i, j), B(i, j) for force
// component i due to mode j (1-based, as the W1MATRIX records hold them), in the file's units.
struct ForcedCoefficients {
  int number = 0;        // frequency number of the group
  double omega = 0;      // frequency of the WDRESREF record of that number (0 when none)
  std::array<double, 36> A{}, B{};
  [[nodiscard]] double a(int i, int j) const { return A[static_cast<std::size_t>((j - 1) * 6 + (i - 1))]; }
  [[nodiscard]] double b(int i, int j) const { return B[static_cast<std::size_t>((j - 1) * 6 + (i - 1))]; }
};

// The coefficients of every frequency of a result file (<prefix>G1.KTF), by frequency number;
// false with a message when the file cannot be read or holds no added-mass record.
[[nodiscard]] bool read_forced_coefficients(const std::filesystem::path& file, std::vector<ForcedCoefficients>& out,
                                            std::string& error);

// |x - y| within tolerance x |x| (relative), and both finite.
[[nodiscard]] bool agree(double x, double y, double tolerance);

// The Timman-Newman measures of one frequency of a fore-aft symmetric hull: the sums A35 + A53
// and B35 + B53 (0 for the exact solution) relative to sqrt(A33 A55) and sqrt(B33 B55), and
// strip theory's A35 = -(U / w^2) B33 for the speed U.
struct TimmanNewmanRow {
  double omega = 0, A33 = 0, A35 = 0, A53 = 0, A55 = 0, B33 = 0, B35 = 0, B53 = 0, B55 = 0;
  double a_gap = 0, b_gap = 0, strip_A35 = 0;
};
[[nodiscard]] TimmanNewmanRow timman_newman_row(const ForcedCoefficients& c, double speed);

}  // namespace kelvo::examples
