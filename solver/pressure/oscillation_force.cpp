// Forced-oscillation force from terms 1 to 5 of the pressure-term table.
#include "solver/pressure/oscillation_force.hpp"

#include "solver/pressure/acceleration_matrix.hpp"

namespace kelvo::solver {

namespace {

float oscillation_pressure(const OscillationForceArgs& a, int i) {
  float dr = 0, v[3] = {0, 0, 0};
  for (int j = 1; j <= 5; ++j) {
    dr += a.pterm(4, i, j);
    for (int d = 0; d < 3; ++d) v[d] += a.pterm(d + 1, i, j);
  }
  switch (a.IBERNOULLI) {
    case 0:
    case 3:
      return dr + (v[0] * a.pterm(1, i, 7) + v[1] * a.pterm(2, i, 7) + v[2] * a.pterm(3, i, 7));
    case 1: {
      float q = 0;
      for (int j = 1; j <= 5; ++j)
        q += a.pterm(1, i, j) * a.pterm(1, i, j) + a.pterm(2, i, j) * a.pterm(2, i, j) +
             a.pterm(3, i, j) * a.pterm(3, i, j);
      return dr + 0.5f * q;
    }
    default:
      return dr;
  }
}

// Weight of mode k for panel i: the normal, with the pitch and yaw arms about x_i only.
float weight(const OscillationForceArgs& a, int k, int i) {
  if (k == 5) return -a.centroid(1, i) * a.pvec(3, i);
  if (k == 6) return a.centroid(1, i) * a.pvec(2, i);
  return a.pvec(k, i);
}

bool skipped(const OscillationForceArgs& a, int i) {
  return a.ILIN == 3 && a.ptot(a.panel_point(i)) < kPressedLimit;
}

}  // namespace

void OSCILLATION_FORCE(OscillationForceArgs& a) {
  for (int k = 1; k <= a.nmot; ++k) a.f_osc(k) = 0.0f;
  if (a.isym == 0) {
    for (int i = 1; i <= a.nbody; ++i) {
      if (skipped(a, i)) continue;
      const float p = oscillation_pressure(a, i);
      for (int k = 1; k <= a.nmot; ++k) a.f_osc(k) -= a.area(i) * p * weight(a, k, i);
    }
    return;
  }
  for (int i = 1; i <= a.nbody / 2; ++i) {
    const int m = i + a.nhalf;
    const float pi = oscillation_pressure(a, i), pm = oscillation_pressure(a, m);
    const bool zi = skipped(a, i), zm = skipped(a, m);
    for (int k = 1; k <= a.nmot; ++k) {
      const float wi = zi ? 0.0f : weight(a, k, i), wm = zm ? 0.0f : weight(a, k, m);
      a.f_osc(k) -= a.area(i) * (pi * wi + pm * wm);
    }
  }
}

}  // namespace kelvo::solver
