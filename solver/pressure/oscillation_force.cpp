// Forced-oscillation force from terms 1 to 5 of the pressure-term table.
#include "solver/pressure/oscillation_force.hpp"

#include <algorithm>
#include <vector>

#include "platform/team.hpp"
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
  // the pressures of the panels first, side by side on the stage's team (each run of panels on
  // one thread), then the sums over the panels in their order
  const int h = a.nbody / 2;
  // the panels read: the body panels, and on a half model the mirrors of the first half
  const int nb = std::max({a.nbody, a.isym != 0 ? h + a.nhalf : 0, 0});
  static thread_local std::vector<float> pressure;
  pressure.resize(static_cast<std::size_t>(nb) + 1);
  // the caller's scratch (a thread of the team has a vector of its own under the same name)
  float* const pres = pressure.data();
  const auto wanted = [&a, h](int i) {
    if (a.isym == 0) return !skipped(a, i);
    return i <= h || (i - a.nhalf >= 1 && i - a.nhalf <= h);
  };
  const int threads = nb >= 256 ? team::stage_threads() : 1;
  team::share(threads, [&](int me, int n) {
    const long e = static_cast<long>(nb) * (me + 1) / n;
    for (long x = static_cast<long>(nb) * me / n; x < e; ++x) {
      const int i = static_cast<int>(x) + 1;
      if (wanted(i)) pres[i] = oscillation_pressure(a, i);
    }
  });
  // one mode at a time, its sum over the panels in their order
  team::for_each(threads, a.nmot, 2, 1, [&a, pres](long mode) {
    const int k = static_cast<int>(mode) + 1;
    float f = a.f_osc(k);
    if (a.isym == 0) {
      for (int i = 1; i <= a.nbody; ++i) {
        if (skipped(a, i)) continue;
        f -= a.area(i) * pres[i] * weight(a, k, i);
      }
    } else {
      for (int i = 1; i <= a.nbody / 2; ++i) {
        const int m = i + a.nhalf;
        const float wi = skipped(a, i) ? 0.0f : weight(a, k, i), wm = skipped(a, m) ? 0.0f : weight(a, k, m);
        f -= a.area(i) * (pres[i] * wi + pres[m] * wm);
      }
    }
    a.f_osc(k) = f;
  });
}

}  // namespace kelvo::solver
