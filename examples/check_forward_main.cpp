// kelvo_check_forward: the checks of forced-motion runs at forward speed and at other length
// scales, through kelvo_fourier's text result files (<prefix>G1.KTF).
//   same <result a> <result b> <i> <j> <tolerance>
//                      A(i, j) and B(i, j) of every frequency of a, found in b, agree within the
//                      relative tolerance (and are not 0); exit 1 when one does not
//   timman <speed> <tolerance A> <tolerance B> <result> [<result> ...]
//                      the tables of the heave-pitch coupling of a fore-aft symmetric hull against
//                      the Timman-Newman relations (A35 + A53 = 0, B35 + B53 = 0), the sums
//                      relative to sqrt(A33 A55) and sqrt(B33 B55), one per result file (meshes
//                      from coarse to fine, each twice as fine as the one before), then the sums
//                      per frequency and mesh with the order of convergence and the limit that
//                      the last three meshes give; exit 1 when a sum of the last file exceeds its
//                      tolerance or the A sum does not fall from mesh to mesh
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
               "       kelvo_check_forward timman <speed> <tolerance A> <tolerance B> <result> [<result> ...]\n"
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

int timman(double speed, double tolerance_a, double tolerance_b, const std::vector<std::string>& files) {
  std::vector<std::vector<TimmanNewmanRow>> meshes;
  for (const std::string& file : files) {
    std::vector<ForcedCoefficients> cs;
    std::string error;
    if (!read_forced_coefficients(file, cs, error)) return failed(error);
    std::vector<TimmanNewmanRow> rows;
    for (const ForcedCoefficients& c : cs) rows.push_back(timman_newman_row(c, speed));
    if (!meshes.empty() && rows.size() != meshes.front().size())
      return failed(file + ": not the frequencies of " + files.front());
    meshes.push_back(rows);
  }
  for (std::size_t m = 0; m < meshes.size(); ++m) {
    std::printf("%s\n  omega        A33        A35        A53        A55  (A35+A53)/sqrt(A33A55)        B33        B35"
                "        B53        B55  (B35+B53)/sqrt(B33B55)  -(U/w2)B33\n",
                files[m].c_str());
    for (const TimmanNewmanRow& r : meshes[m])
      std::printf("%7.4f %10.3e %10.3e %10.3e %10.3e %+22.4f %10.3e %10.3e %10.3e %10.3e %+22.4f %11.3e\n", r.omega,
                  r.A33, r.A35, r.A53, r.A55, r.a_gap, r.B33, r.B35, r.B53, r.B55, r.b_gap, r.strip_A35);
  }
  bool all = true;
  std::printf("\n(A35+A53)/sqrt(A33A55) by mesh, coarse to fine");
  if (meshes.size() >= 3) std::printf(", observed order p and the limit of the last three meshes");
  std::printf("\n");
  for (std::size_t k = 0; k < meshes.front().size(); ++k) {
    std::printf("%7.4f", meshes.front()[k].omega);
    for (std::size_t m = 0; m < meshes.size(); ++m) {
      std::printf(" %+8.4f", meshes[m][k].a_gap);
      if (m > 0 && std::fabs(meshes[m][k].a_gap) >= std::fabs(meshes[m - 1][k].a_gap)) all = false;
    }
    const std::size_t n = meshes.size();
    if (n >= 3) {
      const double g1 = meshes[n - 3][k].a_gap, g2 = meshes[n - 2][k].a_gap, g3 = meshes[n - 1][k].a_gap;
      const double ratio = (g1 - g2) / (g2 - g3);
      if (ratio > 1) {
        const double p = std::log2(ratio), limit = g3 - (g2 - g3) / (ratio - 1);
        std::printf("   p %.2f, limit %+8.4f", p, limit);
      } else {
        std::printf("   (not in the asymptotic range)");
      }
    }
    const TimmanNewmanRow& last = meshes.back()[k];
    const bool ok = std::fabs(last.a_gap) <= tolerance_a && std::fabs(last.b_gap) <= tolerance_b;
    std::printf("   %s\n", ok ? "pass" : "MISS");
    all = all && ok;
  }
  std::printf("Tolerance on the finest mesh: A sum within %g, B sum within %g of the diagonal scale; the A sum "
              "falls from mesh to mesh\n",
              tolerance_a, tolerance_b);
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
  if (what == "timman" && argc >= 6)
    return timman(std::atof(argv[2]), std::atof(argv[3]), std::atof(argv[4]), std::vector<std::string>(argv + 5, argv + argc));
  if (what == "offset" && argc == 8)
    return offset(argv[2], argv[3], std::atoi(argv[4]), std::atof(argv[5]), std::atof(argv[6]), std::atof(argv[7]));
  return usage();
}
