// Root finders of the shock equations of the deck flow, and the 3 x 3 inverse by cofactors.
#include "solver/greenwater/greenwater_numerics.hpp"

#include <cmath>
#include <functional>

#include "platform/fio.hpp"
#include "solver/core/messages.hpp"

namespace kelvo::solver {

PegasusState pegasus_state;

namespace {

constexpr double kTol = 9.999999747378752e-6;   // 1e-5f widened to double
constexpr double kEps = 1.1920928955078125e-7;  // 2^-23
constexpr int kPegasusIterations = 100;
constexpr int kFalsiIterations = 100000;   // regula-falsi steps of one search
constexpr int kBracketSteps = 1000000;     // unit steps of the bracket search

void pegasus(double& x0, double& x1, const std::function<double(double)>& f, const char* message) {
  PegasusState& s = pegasus_state;
  s.f0 = f(x0);
  s.f1 = f(x1);
  double previous = HUGE_VAL;
  for (int k = 1; k <= kPegasusIterations; ++k) {
    const double m = x1 - s.f1 * (x1 - x0) / (s.f1 - s.f0);
    const double fm = f(m);
    if ((fm > 0 && s.f1 > 0) || (fm < 0 && s.f1 < 0))
      s.f0 *= s.f1 / (s.f1 + fm);
    else
      x0 = x1, s.f0 = s.f1;
    const double step = std::fabs(m - x1);
    x1 = m, s.f1 = fm;
    if (m == x0) return;  // the secant point is the kept end
    if (previous < std::fabs(m) * kEps && previous <= step) return;
    previous = step;
  }
  trace_line(message);
}

// Unit steps up from lo (f(lo) <= 0) from the first trial until a trial is a root or positive,
// then plain regula falsi on the bracket: a positive value replaces the upper end, any other
// the lower end.
int rising_root(const std::function<double(double)>& f, double lo, double first_trial, double& root) {
  double flo = f(lo);
  double hi = first_trial, fhi = f(hi);
  for (int k = 0; std::fabs(fhi) >= kTol && !(fhi > 0); ++k) {
    if (k >= kBracketSteps || !std::isfinite(fhi)) return -1;
    lo = hi, flo = fhi;
    hi += 1.0, fhi = f(hi);
  }
  if (std::fabs(fhi) < kTol) {
    root = hi;
    return 0;
  }
  for (int k = 0; k < kFalsiIterations; ++k) {
    const double x = lo - (hi - lo) * flo / (fhi - flo);
    const double fx = f(x);
    if (!std::isfinite(fx)) return -1;
    if (std::fabs(fx) < kTol) {
      root = x;
      return 0;
    }
    if (fx > 0)
      hi = x, fhi = fx;
    else
      lo = x, flo = fx;
  }
  return -1;
}

}  // namespace

double froude_residual(double F, double E) {
  const double H = std::sqrt(8.0 * F * F + 1.0);
  return std::sqrt(2.0 * H - 2.0) - E + F - (1.0 + H) / (4.0 * F);
}

double two_shock_residual(double h, double w, double g, double hA, double hB) {
  return std::sqrt(0.5 * g * (hA - h) * (hA - h) * (hA + h) / (hA * h)) - w +
         std::sqrt(0.5 * g * (hB - h) * (hB - h) * (hB + h) / (hB * h));
}

void pegasus1(double& x0, double& x1, double E) {
  pegasus(x0, x1, [E](double F) { return froude_residual(F, E); }, "maximum number of iteration exceeded in pegasus1.");
}

void pegasus2(double& x0, double& x1, double w, double g, double hA, double hB) {
  pegasus(
      x0, x1, [=](double h) { return two_shock_residual(h, w, g, hA, hB); },
      "maximum number of iteration exceeded in pegasus2.");
}

int froude_regula_falsi(double E, double& F) {
  if (!std::isfinite(E)) return -1;
  auto N = [E](double x) { return froude_residual(x, E); };
  double lo = 1.0;
  for (int k = 0; N(lo) > 0 && std::fabs(N(lo)) >= kTol; ++k) {
    if (k >= kPegasusIterations) return -1;
    lo *= 0.5;
  }
  if (std::fabs(N(lo)) < kTol) {
    F = lo;
    return 0;
  }
  return rising_root(N, lo, lo + 1.0, F);
}

int star_depth_regula_falsi(float g, float hL, float uL, float hR, float uR, double& hstar) {
  // the shock-rarefaction estimate of the star depth, in the precision the solver forms it
  const float cR = std::sqrt(g * hR), cL = std::sqrt(g * hL);
  double F = 0;
  if (froude_regula_falsi((static_cast<double>(uL) + 2.0 * cL - uR) / cR, F) != 0) return -1;
  const double H = std::sqrt(8.0 * F * F + 1.0);
  const float cs = static_cast<float>(cR * std::sqrt(0.5 * H - 0.5));
  const float hs = cs * cs / g;
  const double w = static_cast<double>(uL) - uR;
  auto f = [=](double h) { return two_shock_residual(h, w, g, hR, hL); };
  return rising_root(f, hL, static_cast<double>(hs) + 1.0, hstar);
}

void invert_3x3(const float* a, float* b) {
  auto A = [a](int i, int j) { return a[(i - 1) + 3 * (j - 1)]; };
  auto B = [b](int i, int j) -> float& { return b[(i - 1) + 3 * (j - 1)]; };
  // cofactors C(i, j) of the rows i and columns j
  const float c11 = A(2, 2) * A(3, 3) - A(2, 3) * A(3, 2), c12 = A(2, 3) * A(3, 1) - A(2, 1) * A(3, 3),
              c13 = A(2, 1) * A(3, 2) - A(2, 2) * A(3, 1);
  const float c21 = A(1, 3) * A(3, 2) - A(1, 2) * A(3, 3), c22 = A(1, 1) * A(3, 3) - A(1, 3) * A(3, 1),
              c23 = A(1, 2) * A(3, 1) - A(1, 1) * A(3, 2);
  const float c31 = A(1, 2) * A(2, 3) - A(1, 3) * A(2, 2), c32 = A(1, 3) * A(2, 1) - A(1, 1) * A(2, 3),
              c33 = A(1, 1) * A(2, 2) - A(1, 2) * A(2, 1);
  const float det = A(1, 1) * c11 + A(1, 2) * c12 + A(1, 3) * c13;
  B(1, 1) = c11 / det, B(1, 2) = c21 / det, B(1, 3) = c31 / det;
  B(2, 1) = c12 / det, B(2, 2) = c22 / det, B(2, 3) = c32 / det;
  B(3, 1) = c13 / det, B(3, 2) = c23 / det, B(3, 3) = c33 / det;
}

}  // namespace kelvo::solver
