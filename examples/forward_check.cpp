/*
 * Turns the matrix records of a result file into one ForcedCoefficients per frequency number and
 * derives comparison measures from them. The parsing is left to read_ktf; read_forced_coefficients
 * then joins matrices and frequencies by number, and timman_newman_row works on one finished
 * entry. None of the functions keeps state between calls.
 */
#include "examples/forward_check.hpp"

#include <cmath>
#include <map>

#include "examples/hemisphere_check.hpp"

namespace kelvo::examples {

namespace {

int word_int(const KtfRecord& r, std::size_t w) { return static_cast<int>(std::lround(r.words[w - 1])); }

}  // namespace

bool read_forced_coefficients(const std::filesystem::path& file, std::vector<ForcedCoefficients>& out,
                              std::string& error) {
  std::vector<KtfRecord> records;
  if (!read_ktf(file, {"WDRESREF", "W1MATRIX"}, records, error)) return false;
  std::map<int, double> omega;  // frequency number to frequency
  std::map<int, ForcedCoefficients> by_number;
  for (const KtfRecord& r : records) {
    if (r.name == "WDRESREF" && r.words.size() >= 10) omega[word_int(r, 9)] = r.words[9];
    if (r.name != "W1MATRIX" || r.words.size() < 42) continue;
    const int kind = word_int(r, 6), q = word_int(r, 5);
    if (kind != 12 && kind != 21) continue;  // the mass and restoring matrices are not wanted
    // The lookup creates the entry on the first matrix of this number, so the kind 12 and kind 21
    // records may come in either order.
    ForcedCoefficients& c = by_number[q];
    c.number = q;
    std::array<double, 36>& m = kind == 12 ? c.A : c.B;
    // Words 7 to 42 hold the matrix, hence the check for 42 words above.
    for (std::size_t w = 0; w < 36; ++w) m[w] = r.words[6 + w];
  }
  if (by_number.empty()) {
    error = file.string() + ": no added-mass record";
    return false;
  }
  out.clear();
  for (auto& [q, c] : by_number) {
    const auto w = omega.find(q);
    if (w != omega.end()) c.omega = w->second;
    out.push_back(c);
  }
  return true;
}

bool agree(double x, double y, double tolerance) {
  // The bound scales with x alone, so x = 0 demands y = 0 exactly.
  return std::isfinite(x) && std::isfinite(y) && std::fabs(x - y) <= tolerance * std::fabs(x);
}

TimmanNewmanRow timman_newman_row(const ForcedCoefficients& c, double speed) {
  TimmanNewmanRow r;
  r.omega = c.omega;
  r.A33 = c.a(3, 3), r.A35 = c.a(3, 5), r.A53 = c.a(5, 3), r.A55 = c.a(5, 5);
  r.B33 = c.b(3, 3), r.B35 = c.b(3, 5), r.B53 = c.b(5, 3), r.B55 = c.b(5, 5);
  r.a_gap = (r.A35 + r.A53) / std::sqrt(std::fabs(r.A33 * r.A55));
  r.b_gap = (r.B35 + r.B53) / std::sqrt(std::fabs(r.B33 * r.B55));
  r.strip_A35 = c.omega > 0 ? -speed / (c.omega * c.omega) * r.B33 : 0.0;
  return r;
}

}  // namespace kelvo::examples
