// Wave kinematics and pressure terms of the dry panels that the wave reaches.
#include <algorithm>
#include <cmath>

#include "panel_model/modes.hpp"
#include "panel_model/panel_model.hpp"
#include "solver/core/arrays.hpp"
#include "solver/pressure/greenwater_geopress.hpp"

namespace kelvo::solver {

// Sets the flag in dry_rec(1, i) that get_pgeo and DRYPAN_PRESSURE go by: 0 skips the panel, -1
// marks it as reached, with velocity in entries 2 to 4 and acceleration in 5 to 7.
void DRYPAN_IWAVE(DrypanIwaveArgs& a) {
  const int n = a.npan_dry;
  for (int i = 1; i <= n; ++i) {
    const int p = a.offset + i;
    // For a unit normal, -0.9 admits faces within about 26 degrees of horizontal. The height entry
    // of such a panel is left as it came in.
    if (a.panel_normal(3, p) < -0.9f && a.xcte(3, p) > 0) {  // deck: loaded by the green water
      a.dry_rec(1, i) = 0;
      continue;
    }
    if (a.dryflag(p) == 1) {
      a.dry_rec(1, i) = 0;
      a.wave_h(n + i) = a.height(p);
      continue;
    }
    a.dry_rec(1, i) = -1;
    // get_pgeo subtracts the same xctm(3, p) again and adds xcte(3, p). Height 1.5 at xctm 4 is
    // stored as 5.5, and with xcte 3.8 the table is entered at 5.3.
    a.wave_h(n + i) = a.height(p) + a.xctm(3, p);
    float v[3] = {0, 0, 0}, acc[3] = {0, 0, 0};
    a.kinematics(a.xctm(1, p), a.xctm(2, p), a.xctm(3, p), a.t, v, acc);
    for (int d = 1; d <= 3; ++d) {
      a.dry_rec(1 + d, i) = v[d - 1];
      a.dry_rec(4 + d, i) = acc[d - 1];
    }
  }
}

namespace {
float dot(const float* x, const float* y) { return x[0] * y[0] + x[1] * y[1] + x[2] * y[2]; }
// y = M x for a 3 x 3 matrix stored by columns
void apply(const float* M, const float* x, float* y) {
  for (int r = 0; r < 3; ++r) y[r] = M[r] * x[0] + M[r + 3] * x[1] + M[r + 6] * x[2];
}
}  // namespace

void DRYPAN_PRESSURE(DrypanPressureArgs& a) {
  const int n = a.npan_dry;
  const float psi = a.mo.sdis[5], r = a.mo.svel[5], U = a.SPEEDX;
  // The forward speed turned by the yaw angle; Urate is its time derivative at constant U, with r
  // as the yaw rate.
  const float Uvec[3] = {U * std::cos(psi), U * std::sin(psi), 0};
  const float Urate[3] = {-U * r * std::sin(psi), U * r * std::cos(psi), 0};
  for (int i = 1; i <= n; ++i) {
    // A panel that was not reached keeps the values already in out, which the caller preloads from
    // the stored records.
    if (a.dry_rec(1, i) != -1) continue;
    const int p = a.offset + i;
    const float x[3] = {a.xcte(1, p), a.xcte(2, p), a.xcte(3, p)};
    float ve[3], ea[3], rot[3], Ee[3], Ea[3], De[3];
    for (int d = 0; d < 3; ++d) {
      ve[d] = a.dry_rec(2 + d, i) - Uvec[d];
      ea[d] = a.dry_rec(5 + d, i) - Urate[d];
    }
    panel_model::CROSS_PRODUCT(a.mo.svel + 3, x, rot);
    apply(a.mo.EUL, ve, Ee);
    float vr[3];
    // Velocity of the panel point, translation plus rotation, relative to the wave flow after EUL
    // has turned that flow into the axes of x.
    for (int d = 0; d < 3; ++d) vr[d] = a.mo.svel[d] + rot[d] - Ee[d];
    // A is read from the second half of avec, where get_pgeo puts the current level; the first
    // half holds the previous one.
    const float A[3] = {a.avec(1, n + i), a.avec(2, n + i), a.avec(3, n + i)};
    const float B[3] = {a.bvec(1, i), a.bvec(2, i), a.bvec(3, i)};
    const float C[3] = {a.cvec(1, i), a.cvec(2, i), a.cvec(3, i)};
    const float D[3] = {a.dvec(1, i), a.dvec(2, i), a.dvec(3, i)};
    a.out(1, p) = dot(B, vr);
    a.out(2, p) = dot(C, vr);
    a.out(3, p) = dot(D, vr);
    const float w[3] = {a.tcoef(1, i) * vr[0] + a.tcoef(3, i) * vr[1], a.tcoef(2, i) * vr[0] + a.tcoef(4, i) * vr[1],
                        a.tcoef(5, i) * vr[2]};
    float sum = 0;
    for (int k = 1; k <= a.nmot; ++k) {
      const auto m = panel_model::GET_MODE_VECTOR(k, x);
      // agen is the term per unit acceleration of mode k, kept apart from qgeo, which holds what
      // does not depend on the mode accelerations.
      a.agen(k, i) = -dot(m.data(), A);
      sum += a.agen(k, i) * a.mo.sacc[k - 1];
    }
    apply(a.mo.EDOT, ve, De);
    apply(a.mo.EUL, ea, Ea);
    const float q[3] = {De[0] + Ea[0], De[1] + Ea[1], De[2] + Ea[2]};
    // With dot(q, A) = 3 and dot(w, w) = 4, qgeo is 1; a sum of -2 then gives out(4, p) = 1.
    a.qgeo(i) = dot(q, A) - 0.5f * dot(w, w);
    a.out(4, p) = -(sum + a.qgeo(i));
  }
}

// The order matters: DRYPAN_IWAVE supplies the flags and heights that get_pgeo needs to pick table
// levels, and DRYPAN_PRESSURE needs the vectors get_pgeo interpolates.
void dry_panels_pass(const DryPanelPassInputs& in, SolverArraysModule& m, GeopressModule& g) {
  const int n = in.npan_dry, npan = static_cast<int>(m.panel_vel_records.extent(2));
  // the two-level histories as the routines take them: level 4 in entries 1..n, level 5 behind
  FArray<float, 1> wave_h(2 * n);
  FArray<float, 2> avec(3, 2 * n), out(5, npan);
  // The flat copies rely on both arrays storing level 4 completely before level 5.
  std::copy(m.dry_wave_height.begin(), m.dry_wave_height.end(), wave_h.begin());
  std::copy(m.dry_a_hist.begin(), m.dry_a_hist.end(), avec.begin());
  for (int p = 1; p <= npan; ++p)
    for (int w = 1; w <= 5; ++w) out(w, p) = m.panel_vel_records(w, p, 8);
  DrypanIwaveArgs iw{in.offset, n, in.t, in.xctm, in.xcte, in.panel_normal, in.dryflag, in.height, in.kinematics,
                     m.dry_panel_rec, wave_h};
  DRYPAN_IWAVE(iw);
  PgeoArgs pg{in.offset, n, in.TSTEP, in.xcte, in.xctm, m.dry_panel_rec, wave_h, m.dry_tcoef, avec, m.dry_dadt,
              m.dry_b, m.dry_c, m.dry_d};
  get_pgeo(pg, g);
  DrypanPressureArgs dp{in.nmot, in.offset, n, in.SPEEDX, in.mo, in.xcte,
                        m.dry_panel_rec, m.dry_tcoef, avec, m.dry_b, m.dry_c, m.dry_d, out, m.dry_qgeo,
                        m.dry_agen};
  DRYPAN_PRESSURE(dp);
  std::copy(wave_h.begin(), wave_h.end(), m.dry_wave_height.begin());
  std::copy(avec.begin(), avec.end(), m.dry_a_hist.begin());
  // Only the dry panels and their first four entries go back; the fifth entry and all other panels
  // stay untouched in the records.
  for (int i = 1; i <= n; ++i)
    for (int w = 1; w <= 4; ++w) m.panel_vel_records(w, in.offset + i, 8) = out(w, in.offset + i);
}

void dry_panel_geometry_step(DryPanelGeometryStep& s) {
  SolverArraysModule& m = arrays;
  dry_panels_pass(s.in, m, geopress_state);
  for (int n = 1; n <= s.in.npan_dry; ++n) {
    // The flag -1 becomes 1 here, so the caller sees plain 0 or 1.
    s.reached(n) = m.dry_panel_rec(1, n) != 0.0f ? 1 : 0;
    s.wave_height(n) = m.dry_wave_height(n, 5);
  }
}

}  // namespace kelvo::solver
