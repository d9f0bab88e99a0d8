#pragma once
// Checks of the floating hemisphere's runs against Hulme (1982): the heave added mass and
// damping that kelvo_fourier writes into its result file, the heave exciting force of the held
// body against the damping through the Haskind relation, and the linearity of the force series.
#include <filesystem>
#include <string>
#include <vector>

#include "examples/motion_check.hpp"

namespace kelvo::examples {

// One numeric record of a text result file (<prefix>G1.KTF): its name and its words, word 1
// first (the word count).
struct KtfRecord {
  std::string name;
  std::vector<double> words;
};

// The records named in `names` of a text result file; every other record (text records among
// them) is passed over. False with a message when the file cannot be read or a wanted record is
// broken or cut short.
[[nodiscard]] bool read_ktf(const std::filesystem::path& file, const std::vector<std::string>& names,
                            std::vector<KtfRecord>& records, std::string& error);

// Heave added mass and damping at one frequency, in Hulme's form: K = w^2 a / g,
// A = A33 / (2/3 pi rho a^3), B = B33 / (2/3 pi rho a^3 w).
struct HeaveCoefficients {
  double omega = 0, K = 0, A = 0, B = 0;
};

// The heave exciting force per unit wave amplitude at one frequency: |X3| (N/m) and its phase
// against the wave in degrees.
struct ExcitingForce {
  double omega = 0, K = 0, amplitude = 0, phase_deg = 0;
};

// The frequencies, gravity and density of a result file and what was analysed at them.
struct FourierResults {
  double grav = 0, density = 0;
  std::vector<HeaveCoefficients> heave;  // forced heave runs, by frequency number
  std::vector<ExcitingForce> exciting;   // held-body runs, by reference number
};

// Reads the file's WGLOBDEF, WDRESREF, W1MATRIX (kinds 12 and 21, mode 3) and W1EXFORC records
// and forms the coefficients of a hemisphere of radius a.
[[nodiscard]] bool read_fourier_results(const std::filesystem::path& file, double radius, FourierResults& results,
                                        std::string& error);

// Hulme's A and B at K (the values of his table that the validation uses); false for a K not in
// the table (a relative distance of 1e-3 counts as a match).
[[nodiscard]] bool hulme_at(double K, double& A, double& B);

// The scale of B's tolerance: the largest B of Hulme's curve.
inline constexpr double hulme_largest_B = 0.34;

// The heave exciting force per unit amplitude of an axisymmetric body in deep water from its
// heave damping B33 (kg/s) by the Haskind relation: |X3| = sqrt(2 rho g^3 B33 / w^3).
[[nodiscard]] double haskind_heave_force(double B33, double omega, double density, double grav);

// One row of the validation table, with the differences: dA in per cent of Hulme's A, dB in per
// cent of the largest B; pass when both lie within `percent`.
struct TableRow {
  HeaveCoefficients measured;
  double A_ref = 0, B_ref = 0, dA = 0, dB = 0;
  bool pass = false;
};
[[nodiscard]] bool table_row(const HeaveCoefficients& c, double percent, TableRow& row);

// One row of the Haskind check of a held-body run: the measured |X3| against the force from
// Hulme's B at the same K, the difference in per cent; pass when it lies within `percent` and the
// phase magnitude does not grow as K falls (the rows in ascending K: it may not be larger than
// the next row's). False when a K is not in Hulme's table.
struct HaskindRow {
  ExcitingForce measured;
  double haskind = 0, diff = 0;
  bool pass = false;
};
[[nodiscard]] bool haskind_rows(const FourierResults& r, double radius, double percent,
                                std::vector<HaskindRow>& rows);

// A stored run: lines "K A B tolerance", '#' starting a comment; false with a message when the
// file cannot be read, a line is broken or no value is given.
struct StoredCoefficients {
  double K = 0, A = 0, B = 0, tolerance = 0;
};
[[nodiscard]] bool read_stored_coefficients(const std::filesystem::path& file, std::vector<StoredCoefficients>& values,
                                            std::string& error);

// Over the records of two series (of the same time steps) the largest |b - factor a| of a column
// and the largest |factor a|; false when the series differ in their times or length.
[[nodiscard]] bool scaled_difference(const std::filesystem::path& a, const std::filesystem::path& b, int column,
                                     double factor, double& largest_difference, double& largest_scaled,
                                     std::string& error);

// The largest |value - first value| of a column of a series.
[[nodiscard]] bool largest_drift(const std::filesystem::path& file, int column, double& drift, std::string& error);

// Memory bandwidth of a triad a = b + s c on arrays of n doubles, the best of `repeats` passes,
// in bytes per second (three streams of 8 n bytes); the elements split into `threads` equal
// runs, one thread each (as many threads as the run whose floor it gives).
[[nodiscard]] double triad_bandwidth(std::size_t n, int repeats, int threads = 1);

}  // namespace kelvo::examples
