#pragma once
// Closed-form sums of linear wave components in double precision, the reference of the kernel
// and wave-model tests: every quantity straight from cos, sin, cosh, sinh and exp of the
// component's phase and depth, and the parts of the field from the mirror at (x, -y).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/farray.hpp"
#include "waves/dispersion.hpp"
#include "waves/lin_kernels.hpp"
#include "waves/wave_inputs.hpp"

namespace airy_ref {

struct Comp {
  double omega, beta, amp, phase, k;
};

// The components as the kernels take them (single precision, arrays from 1).
struct List {
  int n = 0;
  kelvo::FArray<float, 1> omega, beta, amp, phase, k;
  explicit List(const std::vector<Comp>& c)
      : n(static_cast<int>(c.size())), omega(n), beta(n), amp(n), phase(n), k(n) {
    for (int j = 1; j <= n; ++j) {
      omega(j) = static_cast<float>(c[j - 1].omega);
      beta(j) = static_cast<float>(c[j - 1].beta);
      amp(j) = static_cast<float>(c[j - 1].amp);
      phase(j) = static_cast<float>(c[j - 1].phase);
      k(j) = static_cast<float>(c[j - 1].k);
    }
  }
  [[nodiscard]] kelvo::waves::lin_components view() const {
    return kelvo::waves::make_lin_components(n, omega, beta, amp, phase, k);
  }
};

// n components with frequencies, headings, amplitudes and phases spread over their ranges, the
// wave numbers from the dispersion relation (unit gravity) at depth d (d <= 0: deep water). The
// values are those of the single-precision list, so that both sides sum the same components.
inline std::vector<Comp> spread(int n, float d, unsigned seed = 1) {
  std::vector<Comp> c;
  unsigned s = seed * 2654435761u + 12345u;
  auto next = [&s] {
    s = s * 1664525u + 1013904223u;
    return static_cast<double>(s >> 8) / 16777216.0;
  };
  for (int j = 0; j < n; ++j) {
    const float om = static_cast<float>(0.3 + 2.2 * next());
    const float beta = static_cast<float>(-3.1 + 6.2 * next());
    const float amp = static_cast<float>(0.01 + 0.2 * next());
    const float ph = static_cast<float>(-3.0 + 6.0 * next());
    float k = 0;
    int it = 0;
    kelvo::waves::get_wavenumber(om, k, 1.0f, d, 1e-7f, it);
    c.push_back({om, beta, amp, ph, k});
  }
  return c;
}

// One quantity per member, in the order of the kernels' tables.
struct Field {
  double eta = 0, phit = 0, u = 0, v = 0, w = 0, ex = 0, ey = 0, gx = 0, gy = 0, gz = 0, ax = 0, ay = 0, az = 0;
  double* begin() { return &eta; }
  double* end() { return &az + 1; }
};

struct Depth {
  double ch, sh, ct, st;
};
inline Depth depth_factors(double k, double zs, double d) {
  if (d <= 0) {
    const double e = std::exp(k * zs);
    return {e, e, e, e};
  }
  const double c = std::cosh(k * (zs + d)), s = std::sinh(k * (zs + d));
  return {c / std::sinh(k * d), s / std::sinh(k * d), c / std::cosh(k * d), s / std::cosh(k * d)};
}

// The full field at (x, y, z, t) for depth d; with magnitudes, every term with |cos| = |sin| = 1
// and absolute factors (the scale of the rounding errors of a single-precision sum).
inline Field full(const std::vector<Comp>& cs, double x, double y, double z, double t, double d, bool wave_z,
                  bool magnitudes = false) {
  const double zs = (wave_z && z > 0) ? 0.0 : z;
  Field f;
  for (const Comp& c : cs) {
    double cb = std::cos(c.beta), sb = std::sin(c.beta);
    const double th = c.k * (x * cb + y * sb) - c.omega * t + c.phase;
    double C = std::cos(th), S = std::sin(th);
    Depth D = depth_factors(c.k, zs, d);
    if (magnitudes) {
      C = S = 1, cb = std::fabs(cb), sb = std::fabs(sb);
      D = {std::fabs(D.ch), std::fabs(D.sh), std::fabs(D.ct), std::fabs(D.st)};
    }
    const double a = magnitudes ? std::fabs(c.amp) : c.amp, om = c.omega, k = c.k;
    f.eta += a * C;
    f.phit += (magnitudes ? 1 : -1) * a * D.ct * C;
    f.u += om * a * D.ch * cb * C;
    f.v += om * a * D.ch * sb * C;
    f.w += om * a * D.sh * S;
    f.ex += (magnitudes ? 1 : -1) * a * k * cb * S;
    f.ey += (magnitudes ? 1 : -1) * a * k * sb * S;
    f.gx += a * k * D.ct * cb * S;
    f.gy += a * k * D.ct * sb * S;
    f.gz += (magnitudes ? 1 : -1) * a * k * D.st * C;
    f.ax += om * om * a * D.ch * cb * S;
    f.ay += om * om * a * D.ch * sb * S;
    f.az += (magnitudes ? 1 : -1) * om * om * a * D.sh * C;
  }
  return f;
}

// The mirror of the field at (x, -y): y components and y derivatives change sign.
inline Field mirrored(const std::vector<Comp>& cs, double x, double y, double z, double t, double d, bool wave_z) {
  Field m = full(cs, x, -y, z, t, d, wave_z);
  m.v = -m.v, m.ey = -m.ey, m.gy = -m.gy, m.ay = -m.ay;
  return m;
}

// (f + f^m) / 2 with sign +1, (f - f^m) / 2 with sign -1.
inline Field part(const std::vector<Comp>& cs, double x, double y, double z, double t, double d, bool wave_z,
                  int sign) {
  Field f = full(cs, x, y, z, t, d, wave_z);
  Field m = mirrored(cs, x, y, z, t, d, wave_z);
  double* pf = f.begin();
  for (double* pm = m.begin(); pm != m.end(); ++pm, ++pf) *pf = 0.5 * (*pf + sign * *pm);
  return f;
}

// The velocity potential: sum (a omega / k) Ch sin(theta) (deep water: (a / omega) e^{k z*} sin(theta)).
inline double potential(const std::vector<Comp>& cs, double x, double y, double z, double t, double d, bool wave_z,
                        bool magnitudes = false) {
  const double zs = (wave_z && z > 0) ? 0.0 : z;
  double phi = 0;
  for (const Comp& c : cs) {
    const double th = c.k * (x * std::cos(c.beta) + y * std::sin(c.beta)) - c.omega * t + c.phase;
    const Depth D = depth_factors(c.k, zs, d);
    const double f = (d <= 0 ? c.amp / c.omega : c.amp * c.omega / c.k) * D.ch;
    phi += magnitudes ? std::fabs(f) : f * std::sin(th);
  }
  return phi;
}

// Checks an acceleration against the central difference (v(t + h) - v(t - h)) / 2h of the
// velocity, velocity(t, v) giving v at time t, within 2e-3 of the acceleration's magnitudes
// (the difference's truncation and the rounding of the single-precision velocities).
template <class Velocity>
void expect_time_derivative(const float (&acc)[3], Velocity&& velocity, float t, float h, const Field& magnitudes) {
  float vp[3], vm[3];
  velocity(t + h, vp);
  velocity(t - h, vm);
  const double scale[3] = {magnitudes.ax, magnitudes.ay, magnitudes.az};
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(acc[i], (vp[i] - vm[i]) / (2 * h), 2e-3 * scale[i]) << "component " << i;
}

// Sets the two items the kernels read.
inline void set_sea(float depth, bool wave_z) {
  kelvo::waves::sea_module.SEA_DEPTH = depth;
  kelvo::waves::sea_module.WAVE_Z = wave_z;
}

}  // namespace airy_ref
