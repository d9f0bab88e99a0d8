#include "waves/dispersion.hpp"

#include <cmath>

namespace kelvo::waves {
namespace {

// Newton's method on F(k) = k0 / k - tanh(k d) from k = k0; the iterates rise towards the root,
// and a correction that is no longer above tol relative to the new k (zero or negative ones
// included) ends the iteration.
template <class R>
void solve(R omega, R& k, R g, R d, R tol, R floor, int& iterations) {
  const R tol_eff = tol > floor ? tol : floor;
  if (omega == R(0) || g <= R(0)) {
    k = R(0);
    iterations = 1000;
    return;
  }
  const R k0 = omega * omega / g;
  if (d <= R(0) || R(20) - k0 * d <= R(0)) {
    k = k0;
    iterations = 0;
    return;
  }
  R kk = k0;
  int m = 0;
  for (;;) {
    ++m;
    const R t = std::tanh(kk * d);
    const R q = k0 / kk;
    const R delta = (q - t) / ((R(1) - t * t) * d + q * q / k0);
    kk = kk + delta;
    if (delta / kk <= tol_eff || m >= 200) break;
  }
  k = kk;
  iterations = m;
}

}  // namespace

void get_wavenumber(const float& omega, float& k, const float& g, const float& d, const float& tol,
                    int& iterations) {
  solve<float>(omega, k, g, d, tol, 1e-5f, iterations);
}

void get_wavenumber_dp(const double& omega, double& k, const float& g, const float& d, const double& tol,
                       int& iterations) {
  solve<double>(omega, k, static_cast<double>(g), static_cast<double>(d), tol, 1e-5, iterations);
}

}  // namespace kelvo::waves
