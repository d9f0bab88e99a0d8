// kelvo_check_forward: the checks of forced-motion runs at forward speed and at other length
// scales, through kelvo_fourier's text result files (<prefix>G1.KTF).
//   same <result a> <result b> <i> <j> <tolerance>
//                      A(i, j) and B(i, j) of every frequency of a, found in b, agree within the
//                      relative tolerance (and are not 0); exit 1 when one does not
//   timman <result> <speed> <tolerance>
//                      the table of the heave-pitch coupling of a fore-aft symmetric hull against
//                      the Timman-Newman relations (A35 + A53 = 0, B35 + B53 = 0), the sums
//                      relative to sqrt(A33 A55) and sqrt(B33 B55); exit 1 when one exceeds the
//                      tolerance
//   offset <series a> <series b> <column> <low> <high> <tolerance>
//                      b - a of the column (1 = t, 2 = the first value) is one constant over
//                      the common records: its mean lies in [low, high] and no record departs
//                      from it by more than the tolerance (absolute)
// Exit 2 on bad usage.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "examples/forward_check.hpp"
#include "examples/motion_check.hpp"

namespace {

using namespace kelvo::examples;

int usage() {
  std::fprintf(stderr,
               "usage: kelvo_check_forward same <result a> <result b> <i> <j> <tolerance>\n"
               "       kelvo_check_forward timman <result> <speed> <tolerance>\n"
               "       kelvo_check_forward offset <series a> <series b> <column> <low> <high> <tolerance>\n");
  return 2;
}

int failed(const std::string& error) {
  std::fprintf(stderr, "ERROR: %s\n", error.c_str());
  return 1;
}

int same(const char* a, const char* b, int i, int j, double tolerance) {
  std::vector<ForcedCoefficients> ca, cb;
  std::string error;
  if (!read_forced_coefficients(a, ca, error) || !read_forced_coefficients(b, cb, error)) return failed(error);
  bool all = true;
  for (const ForcedCoefficients& x : ca) {
    const ForcedCoefficients* y = nullptr;
    for (const ForcedCoefficients& c : cb)
      if (c.number == x.number) y = &c;
    if (y == nullptr) return failed(std::string(b) + ": no frequency number " + std::to_string(x.number));
    const bool ok = x.a(i, j) != 0 && x.b(i, j) != 0 && agree(x.a(i, j), y->a(i, j), tolerance) &&
                    agree(x.b(i, j), y->b(i, j), tolerance);
    std::printf("frequency %d (omega %.4f): A%d%d %.5e and %.5e, B%d%d %.5e and %.5e, tolerance %g: %s\n", x.number,
                x.omega, i, j, x.a(i, j), y->a(i, j), i, j, x.b(i, j), y->b(i, j), tolerance, ok ? "pass" : "MISS");
    all = all && ok;
  }
  return all ? 0 : 1;
}

int timman(const char* file, double speed, double tolerance) {
  std::vector<ForcedCoefficients> cs;
  std::string error;
  if (!read_forced_coefficients(file, cs, error)) return failed(error);
  std::printf("  omega        A33        A35        A53        A55  (A35+A53)/sqrt(A33A55)"
              "        B33        B35        B53        B55  (B35+B53)/sqrt(B33B55)  -(U/w2)B33\n");
  bool all = true;
  for (const ForcedCoefficients& c : cs) {
    const TimmanNewmanRow r = timman_newman_row(c, speed);
    const bool ok = std::fabs(r.a_gap) <= tolerance && std::fabs(r.b_gap) <= tolerance;
    std::printf("%7.4f %10.3e %10.3e %10.3e %10.3e %+22.4f %10.3e %10.3e %10.3e %10.3e %+22.4f %11.3e  %s\n", r.omega,
                r.A33, r.A35, r.A53, r.A55, r.a_gap, r.B33, r.B35, r.B53, r.B55, r.b_gap, r.strip_A35,
                ok ? "pass" : "MISS");
    all = all && ok;
  }
  std::printf("Tolerance: both sums within %g of the diagonal scale\n", tolerance);
  return all ? 0 : 1;
}

int offset(const char* a, const char* b, int column, double low, double high, double tolerance) {
  std::vector<std::vector<double>> ra, rb;
  std::string error;
  if (!read_series(a, column, ra, error) || !read_series(b, column, rb, error)) return failed(error);
  const std::size_t n = std::min(ra.size(), rb.size());
  if (n == 0 || column < 1) return failed("no common records");
  const auto c = static_cast<std::size_t>(column - 1);
  double mean = 0;
  for (std::size_t k = 0; k < n; ++k) mean += rb[k][c] - ra[k][c];
  mean /= static_cast<double>(n);
  double departure = 0;
  for (std::size_t k = 0; k < n; ++k) departure = std::max(departure, std::fabs(rb[k][c] - ra[k][c] - mean));
  const bool ok = mean >= low && mean <= high && departure <= tolerance;
  std::printf("%s - %s, column %d over %zu records: mean %.6g in [%g, %g], largest departure %.3g (tolerance %g): %s\n",
              b, a, column, n, mean, low, high, departure, tolerance, ok ? "pass" : "MISS");
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const std::string what = argv[1];
  if (what == "same" && argc == 7) return same(argv[2], argv[3], std::atoi(argv[4]), std::atoi(argv[5]), std::atof(argv[6]));
  if (what == "timman" && argc == 5) return timman(argv[2], std::atof(argv[3]), std::atof(argv[4]));
  if (what == "offset" && argc == 8)
    return offset(argv[2], argv[3], std::atoi(argv[4]), std::atof(argv[5]), std::atof(argv[6]), std::atof(argv[7]));
  return usage();
}
