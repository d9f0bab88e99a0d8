#pragma once
// Propeller pressure pulses as pulsating point sources in the body frame, with the symmetric and
// antisymmetric halves (mirror in y = 0) that the two problems of a half model take.
//
// Source i at S_i, R_i = |P - S_i|, alpha_i = omega_i t + delta_i:
//   potential  Q_i cos(alpha_i) / (4 pi R_i)
//   velocity   Q_i cos(alpha_i) (S_i - P) / (4 pi R_i^3)
//   D_i(P, U)  -Q_i omega_i sin(alpha_i) / (4 pi R_i) - U . velocity   (seen from a frame point moving with U)
// The halves of a sum f: (f(P) + f(P')) / 2 and (f(P) - f(P')) / 2, P' = (Px, -Py, Pz), with the
// mirrored normal and frame velocity at P'.
#include <array>

#include "platform/farray.hpp"

namespace kelvo::solver {

using Vec3 = std::array<float, 3>;

// The source table: records of nine reals (position x, y, z; strength / sqrt(s); blades; rpm;
// phase; blade frequency blades * 2 pi * rpm / 60 / sqrt(s); scale s). No step of a run fills it.
struct PropSourcesModule {
  // fixed for the run
  int n_s = 0;
  FArray<float, 2> table;  // (9, n_s)
};
extern PropSourcesModule PROP_SOURCES;  // a test starts with PROP_SOURCES = {}

// Fills one record from strength (m^3/s), blades, rpm, phase and scale.
void set_prop_source(int i, const Vec3& pos, float strength, int blades, float rpm, float phase, float scale);

[[nodiscard]] int prop_count();
[[nodiscard]] float prop_vn_sym(const Vec3& p, const Vec3& n, float t);
[[nodiscard]] float prop_vn_asym(const Vec3& p, const Vec3& n, float t);
[[nodiscard]] float prop_w_sym(const Vec3& p, float t);
[[nodiscard]] float prop_w_asym(const Vec3& p, float t);
[[nodiscard]] float prop_dphidt_sym(const Vec3& p, const Vec3& u, float t);
[[nodiscard]] float prop_dphidt_asym(const Vec3& p, const Vec3& u, float t);
[[nodiscard]] float prop_dphidt(const Vec3& p, const Vec3& u, float t, int i);

}  // namespace kelvo::solver
