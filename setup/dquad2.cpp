// Two-dimensional quadrature over a rectangle: Romberg extrapolation of the midpoint rule
// (dquad2), adaptive subdivision by an acceptance test (dquad2s) or by the difference of two
// Gauss rules (dquad2r), and the tensor Gauss-Legendre rules they use.
#include <array>
#include <cmath>

#include "setup/influence.hpp"

namespace kelvo::setup {

namespace {

// Nodes and weights belong to the interval [-1, 1] and pair up by index. The weights of each rule
// add up to 2, the length of that interval, and tensor_gauss relies on this when it scales its
// sum.
constexpr double g4x[4] = {-0.8611363115940526, -0.3399810435848563, 0.3399810435848563, 0.8611363115940526};
constexpr double g4w[4] = {0.3478548451374538, 0.6521451548625461, 0.6521451548625461, 0.3478548451374538};
constexpr double g5x[5] = {-0.9061798459386640, -0.5384693101056831, 0.0, 0.5384693101056831, 0.9061798459386640};
constexpr double g5w[5] = {0.2369268850561891, 0.4786286704993665, 0.5688888888888889, 0.4786286704993665,
                           0.2369268850561891};

template <int n>
double tensor_gauss(Integrand f, const double* x, const double* w, double u_lo, double u_hi, double v_lo,
                    double v_hi) {
  const double um = 0.5 * (u_lo + u_hi), uh = 0.5 * (u_hi - u_lo);
  const double vm = 0.5 * (v_lo + v_hi), vh = 0.5 * (v_hi - v_lo);
  double s = 0.0;
  for (int j = 0; j < n; ++j) {
    const double v = vm + x[j] * vh;
    for (int i = 0; i < n; ++i) s += w[i] * w[j] * f(um + x[i] * uh, v);
  }
  // A constant f = 1 gives s = 2 * 2 = 4, so the division by 4 returns the plain area of the
  // rectangle. Reversing one pair of bounds changes the sign of the result.
  return s * (u_hi - u_lo) * (v_hi - v_lo) / 4.0;
}

// Romberg weights: q_m is the float nearest to 1/(4^m - 1), widened.
struct RombergWeights {
  // Indexed by the extrapolation column m from 1; entry 0 stays unused. c_old[m] + c_new[m] = 1,
  // so extrapolation leaves a constant unchanged. For m = 1 the weights are about -1/3 and 4/3.
  std::array<double, 21> c_old{}, c_new{};
  RombergWeights() {
    for (int m = 1; m <= 20; ++m) {
      const double q = static_cast<double>(static_cast<float>(1.0 / (std::pow(4.0, m) - 1.0)));
      c_old[m] = -q;
      c_new[m] = 1.0 + q;
    }
  }
};
const RombergWeights romberg_weights;

// The sub-rectangle stack of the adaptive routines (31 usable entries, from 1), with the
// subdivision level of each entry.
struct SubStack {
  // Entry 0 is never filled. A split at i writes up to i + 3 and happens only for i <= 28, so 31
  // is the highest index reached.
  static constexpr int kSize = 32;
  double ulo[kSize], uhi[kSize], vlo[kSize], vhi[kSize];
  int level[kSize];
  void split(int i) {
    // The bounds are copied before the first set, because that call overwrites entry i, the parent
    // itself. The four quadrants then take entries i to i + 3.
    const double um = 0.5 * (ulo[i] + uhi[i]), vm = 0.5 * (vlo[i] + vhi[i]);
    const double a = ulo[i], b = uhi[i], c = vlo[i], d = vhi[i];
    const int l = level[i] + 1;
    set(i, a, um, c, vm, l);
    set(i + 1, um, b, c, vm, l);
    set(i + 2, um, b, vm, d, l);
    set(i + 3, a, um, vm, d, l);
  }
  void set(int i, double a, double b, double c, double d, int l) {
    ulo[i] = a;
    uhi[i] = b;
    vlo[i] = c;
    vhi[i] = d;
    level[i] = l;
  }
  // An entry past the 28th stack position is accepted whatever its error (and flagged); so
  // are, flagged when they failed the criterion, an entry kMaxSubdivisionLevel halvings deep
  // and every entry after the first kMaxSubrectangles splits (enough for a uniform refinement
  // ten halvings deep).
  [[nodiscard]] static bool past_stack(int i) { return i > 28; }
  [[nodiscard]] bool too_deep(int i) const { return level[i] >= kMaxSubdivisionLevel; }
};

}  // namespace

double dgauss4(Integrand f, double u_lo, double u_hi, double v_lo, double v_hi) {
  return tensor_gauss<4>(f, g4x, g4w, u_lo, u_hi, v_lo, v_hi);
}

double dgauss5(Integrand f, double u_lo, double u_hi, double v_lo, double v_hi) {
  return tensor_gauss<5>(f, g5x, g5w, u_lo, u_hi, v_lo, v_hi);
}

// tol works both ways: on entry it is the relative tolerance, on return the last absolute
// difference between rows. A caller that reuses the variable must set it again before the next
// call. Null pointers are accepted for all three outputs.
double dquad2(Integrand f, double u_lo, double u_hi, double v_lo, double v_hi, double* tol, int* levels, int* flag) {
  const double eps = tol != nullptr ? *tol : 2.220446049250313e-16;
  const RombergWeights& rw = romberg_weights;
  double prev[kRombergRows] = {}, cur[kRombergRows] = {};
  const double du = u_hi - u_lo, dv = v_hi - v_lo;
  prev[0] = f(0.5 * (u_lo + u_hi), 0.5 * (v_lo + v_hi)) * du * dv;
  double diff = 0.0;
  for (int k = 1; k < kRombergRows; ++k) {
    // Halving moves every midpoint, so no earlier value of f can be reused: row k costs 4^k new
    // evaluations, for example 64 at k = 3.
    const long n = 1L << k;
    const double hu = du / static_cast<double>(n), hv = dv / static_cast<double>(n);
    double sum = 0.0;
    for (long j = 0; j < n; ++j) {
      const double v = v_lo + (static_cast<double>(j) + 0.5) * hv;
      for (long i = 0; i < n; ++i) sum += f(u_lo + (static_cast<double>(i) + 0.5) * hu, v);
    }
    cur[0] = hu * hv * sum;
    // m must rise, since cur[m] needs cur[m - 1] of the same row. For f = u * u on the unit
    // square, prev[0] = 0.25 and cur[0] = 0.3125, so cur[1] = 4/3 * 0.3125 - 1/3 * 0.25, about
    // 0.3333.
    for (int m = 1; m <= k; ++m) cur[m] = rw.c_new[m] * cur[m - 1] + rw.c_old[m] * prev[m - 1];
    diff = std::fabs(cur[k] - prev[k - 1]);
    // The >= lets an integrand that is zero everywhere pass at once, as 0 >= 0; a strict
    // comparison would run through all rows.
    if (std::fabs(cur[k]) * eps >= diff) {
      if (tol != nullptr) *tol = diff;
      if (levels != nullptr) *levels = k + 1;
      if (flag != nullptr) *flag = 0;
      return cur[k];
    }
    for (int m = 0; m <= k; ++m) prev[m] = cur[m];
  }
  if (tol != nullptr) *tol = diff;
  if (levels != nullptr) *levels = kRombergRows;
  if (flag != nullptr) *flag = -1;
  return prev[kRombergRows - 1];
}

double dquad2s(Integrand f, AcceptTest test, QuadRule rule, double u_lo, double u_hi, double v_lo, double v_hi,
               int& flag) {
  SubStack st;
  st.set(1, u_lo, u_hi, v_lo, v_hi, 0);
  int i = 1;
  double sum = 0.0;
  flag = 0;
  long visits = 0;
  while (i >= 1) {
    const bool pass = test(f, st.ulo[i], st.uhi[i], st.vlo[i], st.vhi[i]);
    // visits goes up only when the three tests before it are false, so it counts splits and not
    // rectangles looked at.
    if (pass || SubStack::past_stack(i) || st.too_deep(i) || ++visits > kMaxSubrectangles) {
      sum += rule(f, st.ulo[i], st.uhi[i], st.vlo[i], st.vhi[i]);
      if (SubStack::past_stack(i) || !pass) flag = -1;
      --i;
    } else {
      st.split(i);
      // Entry i now holds the first quadrant and three more lie above it, so the top moves by 3.
      // The loop ends when the last entry is taken off and i reaches 0.
      i += 3;
    }
  }
  return sum;
}

double dquad2r(Integrand f, QuadRule rule1, QuadRule rule2, double u_lo, double u_hi, double v_lo, double v_hi,
               double tol, int& flag) {
  SubStack st;
  st.set(1, u_lo, u_hi, v_lo, v_hi, 0);
  int i = 1;
  double sum = 0.0;
  flag = 0;
  constexpr double floor = 1.1920928955078125e-7;  // 2^-23
  long visits = 0;
  while (i >= 1) {
    const double I1 = rule1(f, st.ulo[i], st.uhi[i], st.vlo[i], st.vhi[i]);
    const double I2 = rule2(f, st.ulo[i], st.uhi[i], st.vlo[i], st.vhi[i]);
    const double d = std::fabs(I1 - I2);
    // The error may be small against the rectangle's own value, against the sum so far, or in
    // absolute terms. With tol = 1e-3, sum = 5 and I2 = 0.001, a difference of 0.004 passes
    // through the second test (limit 0.005). The sum depends on the order of the visits, so
    // changing that order can change the subdivision.
    const bool pass = d < std::fabs(I2 * tol) || d < std::fabs(tol * sum) || d < floor;
    if (pass || SubStack::past_stack(i) || st.too_deep(i) || ++visits > kMaxSubrectangles) {
      // Only rule2 enters the result; rule1 serves for the error estimate alone. The two arguments
      // are therefore not interchangeable.
      sum += I2;
      if (SubStack::past_stack(i) || !pass) flag = -1;
      --i;
    } else {
      st.split(i);
      i += 3;
    }
  }
  return sum;
}

}  // namespace kelvo::setup
