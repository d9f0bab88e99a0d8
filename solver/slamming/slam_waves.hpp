#pragma once
// The slamming sections' own copy of the run's linear wave components, evaluated in double
// precision when the run's wave object is calm water. Phase of component i at (x, y) and time t:
// theta_i = k_i (x cos beta_i + y sin beta_i) + eps_i - omega_i t.
#include <array>

#include "platform/farray.hpp"

namespace kelvo::solver {

struct SlamWaves {
  int count = 0;                          // 0: no component (calm water)
  FArray<double, 1> omega_e, omega, BETA, AMPLTD, PHASE, wavenumber;  // (count)
};

// The components as the input processing prepared them: encounter and circular frequencies,
// headings and phases in radians, amplitudes and wave numbers (n entries each).
struct SlamWaveInputs {
  int n = 0;
  const FArray<float, 1>* omega_e = nullptr;
  const FArray<float, 1>* omega = nullptr;
  const FArray<float, 1>* BETA = nullptr;
  const FArray<float, 1>* AMPLTD = nullptr;
  const FArray<float, 1>* PHASE = nullptr;
  const FArray<float, 1>* wavenumber = nullptr;
};

// The copy, widened to double precision; a forced-motion run (MODE not 0) gets an empty copy.
// unit: where errors would be written (the listing).
[[nodiscard]] SlamWaves COPY_IWAVES(int unit, const SlamWaveInputs& in, int MODE);
// Releases the arrays and sets the count to 0.
void REMOVE_IWAVES(int unit, SlamWaves& w);

// eta = sum A_i cos theta_i
[[nodiscard]] double swave_elev(double x, double y, double t, const SlamWaves& w);

// Depth rule of the kinematics: WAVE_Z evaluates points above z = 0 at z = 0; SEA_DEPTH < 0 is
// infinite depth (factors e^(kz)), otherwise cosh(k(z+d))/sinh(kd) and sinh(k(z+d))/sinh(kd).
struct SwaveDepth {
  float SEA_DEPTH = -1.0f;
  bool WAVE_Z = false;
};
struct SwaveKinematics {
  double eta = 0;
  std::array<double, 3> vel{}, acc{};
};
[[nodiscard]] SwaveKinematics swave_kinematics(const std::array<double, 3>& p, double t, const SlamWaves& w,
                                               const SwaveDepth& d);
[[nodiscard]] std::array<double, 3> swave_vel(const std::array<double, 3>& p, double t, const SlamWaves& w,
                                              const SwaveDepth& d);
// The acceleration sums with omega_i^2 in place of the wave number (phase and depth factors):
// the deep-water wave number of a run in units with g = 1.
[[nodiscard]] std::array<double, 3> swave_acc(const std::array<double, 3>& p, double t, const SlamWaves& w,
                                              const SwaveDepth& d);

}  // namespace kelvo::solver
