// kelvo_check_hemisphere: the checks of the floating hemisphere's validation runs.
//   table <result file> <radius>            A and B of the forced heave runs against Hulme's, the
//                                           differences in per cent; exit 1 when one misses 5 %
//   reference <result file> <radius> <file> A and B against a stored run: lines "K A B tolerance"
//                                           ('#' starts a comment), the tolerance relative
//   haskind <result file> <radius>          |X3| of the held runs against Hulme's B through the
//                                           Haskind relation (5 %), and the phase against the
//                                           hydrostatic force's (0) falling with K
//   linear <series a> <series b> <factor> <column> <tolerance>
//                                           largest |b - factor a| within tolerance x largest
//                                           |factor a| (a factor 0: b must be 0 throughout)
//   constant <series> <column> <tolerance>  largest |value - first value| within tolerance
//   triad <megabytes> [threads]             memory bandwidth of a triad on as many threads, GB/s
// Exit 0 when the check holds, 1 when it does not or a file cannot be read, 2 on bad usage.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <string>

#include "examples/hemisphere_check.hpp"

namespace {

using namespace kelvo::examples;

constexpr double percent = 5.0;

int usage() {
  std::fprintf(stderr,
               "usage: kelvo_check_hemisphere table|reference|haskind <result file> <radius> [reference file]\n"
               "       kelvo_check_hemisphere linear <series a> <series b> <factor> <column> <tolerance>\n"
               "       kelvo_check_hemisphere constant <series> <column> <tolerance>\n"
               "       kelvo_check_hemisphere triad <megabytes> [threads]\n");
  return 2;
}

int failed(const std::string& error) {
  std::fprintf(stderr, "ERROR: %s\n", error.c_str());
  return 1;
}

int table(const FourierResults& r) {
  if (r.heave.empty()) return failed("no heave added mass in the result file");
  std::printf("    K   omega       A  Hulme A     dA %%       B  Hulme B  dB %% of 0.34\n");
  bool all = true;
  for (const HeaveCoefficients& c : r.heave) {
    TableRow row;
    if (!table_row(c, percent, row)) {
      std::printf("%5.2f %7.4f %7.4f  (no value of Hulme's at this K)\n", c.K, c.omega, c.A);
      all = false;
      continue;
    }
    std::printf("%5.2f %7.4f %7.4f %8.4f %+8.2f %7.4f %8.4f %+8.2f  %s\n", c.K, c.omega, c.A, row.A_ref, row.dA, c.B,
                row.B_ref, row.dB, row.pass ? "pass" : "MISS");
    all = all && row.pass;
  }
  std::printf("Tolerance: A within %.0f %% of Hulme's, B within %.0f %% of %.2f\n", percent, percent, hulme_largest_B);
  return all ? 0 : 1;
}

int reference(const FourierResults& r, const char* file) {
  std::vector<StoredCoefficients> stored;
  std::string error;
  if (!read_stored_coefficients(file, stored, error)) return failed(error);
  bool all = true;
  for (const StoredCoefficients& s : stored) {
    const HeaveCoefficients* found = nullptr;
    for (const HeaveCoefficients& c : r.heave)
      if (std::fabs(c.K - s.K) <= 1e-3 * s.K) found = &c;
    if (found == nullptr) return failed("no heave run at K = " + std::to_string(s.K) + " in the result file");
    const bool ok = std::fabs(found->A - s.A) <= s.tolerance * std::fabs(s.A) &&
                    std::fabs(found->B - s.B) <= s.tolerance * std::fabs(s.B);
    std::printf("K %.2f: A %.5f (stored %.5f), B %.5f (stored %.5f), tolerance %g: %s\n", s.K, found->A, s.A,
                found->B, s.B, s.tolerance, ok ? "pass" : "MISS");
    all = all && ok;
  }
  return all ? 0 : 1;
}

int haskind(const FourierResults& r, double radius) {
  if (r.exciting.empty()) return failed("no exciting force in the result file");
  std::vector<HaskindRow> rows;
  if (!haskind_rows(r, radius, percent, rows)) return failed("a held-body run at a K outside Hulme's table");
  std::printf("    K   omega     |X3| N/m   Haskind N/m   diff %%   phase deg  (hydrostatic %.4g N/m, 0 deg)\n",
              r.density * r.grav * std::numbers::pi * radius * radius);
  bool all = true;
  for (const HaskindRow& h : rows) {
    std::printf("%5.2f %7.4f %12.5g %13.5g %+8.2f %+10.2f  %s\n", h.measured.K, h.measured.omega, h.measured.amplitude,
                h.haskind, h.diff, h.measured.phase_deg, h.pass ? "pass" : "MISS");
    all = all && h.pass;
  }
  return all ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const std::string what = argv[1];
  std::string error;
  if (what == "table" || what == "reference" || what == "haskind") {
    if (argc != (what == "reference" ? 5 : 4)) return usage();
    const double radius = std::atof(argv[3]);
    FourierResults r;
    if (!(radius > 0)) return usage();
    if (!read_fourier_results(argv[2], radius, r, error)) return failed(error);
    if (what == "table") return table(r);
    if (what == "reference") return reference(r, argv[4]);
    return haskind(r, radius);
  }
  if (what == "linear" && argc == 7) {
    double diff = 0, scaled = 0;
    const double factor = std::atof(argv[4]), tol = std::atof(argv[6]);
    if (!scaled_difference(argv[2], argv[3], std::atoi(argv[5]), factor, diff, scaled, error)) return failed(error);
    const bool ok = diff <= tol * scaled;
    std::printf("%s against %g x %s, column %s: largest difference %.6g, largest value %.6g: %s\n", argv[3], factor,
                argv[2], argv[5], diff, scaled, ok ? "pass" : "MISS");
    return ok ? 0 : 1;
  }
  if (what == "constant" && argc == 5) {
    double drift = 0;
    if (!largest_drift(argv[2], std::atoi(argv[3]), drift, error)) return failed(error);
    const bool ok = drift <= std::atof(argv[4]);
    std::printf("%s column %s: largest change from the first record %.6g: %s\n", argv[2], argv[3], drift,
                ok ? "pass" : "MISS");
    return ok ? 0 : 1;
  }
  if (what == "triad" && (argc == 3 || argc == 4)) {
    const double mb = std::atof(argv[2]);
    const int threads = argc == 4 ? std::atoi(argv[3]) : 1;
    if (!(mb > 0) || threads < 1) return usage();
    const auto n = static_cast<std::size_t>(mb * 1e6 / 8.0);
    std::printf("%.3f\n", triad_bandwidth(n, 10, threads) / 1e9);
    return 0;
  }
  return usage();
}
