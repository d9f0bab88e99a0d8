// panel_kernel, panvel and GETVEL: potentials of a unit source and a unit normal dipole on one
// flat panel and their gradients, and the velocity record of the journal.
//
// Far from the panel the source potential is the Taylor series of the integral of 1/|P - Q|
// in the panel's area moments about the mean of its corners (second order beyond 150 A,
// fourth order between 40 A and 150 A, the first-order term included); the dipole potential is the exact -d/dzeta of that truncated series and the
// gradients are its exact derivatives. Near the panel both follow from closed-form side
// integrals: phi = sum d_i Lambda_i - |zeta| Theta, psi = +-Theta, with Lambda_i the integral
// of 1/r along side i and Theta the solid angle.
#include <cmath>
#include <span>

#include "platform/fio.hpp"
#include "platform/rounded_pi.hpp"
#include "platform/stop.hpp"
#include "setup/influence.hpp"
#include "setup/influence_detail.hpp"
#include "setup/journals.hpp"

namespace kelvo::setup {

namespace {

// One term c * f(xi, eta) * r^-k of the far series with its in-plane derivatives.
struct SeriesTerm {
  float f, fx, fy;
  int k;
};

void series_terms(float x, float y, const float m[15], bool mid, SeriesTerm* t, int& nt) {
  auto M = [m](int p, int q) { return m[detail::moment_index(p, q)]; };
  nt = 0;
  // second order: M00 / r + (3/2) Q2 / r^5 - (1/2)(M20 + M02) / r^3
  const float q2 = x * x * M(2, 0) + 2.0f * x * y * M(1, 1) + y * y * M(0, 2);
  const float q2x = 2.0f * x * M(2, 0) + 2.0f * y * M(1, 1);
  const float q2y = 2.0f * x * M(1, 1) + 2.0f * y * M(0, 2);
  t[nt++] = {M(0, 0), 0.0f, 0.0f, 1};
  // first order: (xi M10 + eta M01) / r^3. The origin is the mean of the corners, which is
  // the area centroid only for a parallelogram; elsewhere the first moments do not vanish.
  t[nt++] = {x * M(1, 0) + y * M(0, 1), M(1, 0), M(0, 1), 3};
  t[nt++] = {1.5f * q2, 1.5f * q2x, 1.5f * q2y, 5};
  t[nt++] = {-0.5f * (M(2, 0) + M(0, 2)), 0.0f, 0.0f, 3};
  if (!mid) return;
  // third order: (5/2) C3 / r^7 - (3/2) L3 / r^5
  const float c3 = x * x * x * M(3, 0) + 3.0f * x * x * y * M(2, 1) + 3.0f * x * y * y * M(1, 2) + y * y * y * M(0, 3);
  const float c3x = 3.0f * x * x * M(3, 0) + 6.0f * x * y * M(2, 1) + 3.0f * y * y * M(1, 2);
  const float c3y = 3.0f * x * x * M(2, 1) + 6.0f * x * y * M(1, 2) + 3.0f * y * y * M(0, 3);
  const float l3x = M(3, 0) + M(1, 2), l3y = M(2, 1) + M(0, 3);
  const float l3 = x * l3x + y * l3y;
  t[nt++] = {2.5f * c3, 2.5f * c3x, 2.5f * c3y, 7};
  t[nt++] = {-1.5f * l3, -1.5f * l3x, -1.5f * l3y, 5};
  // fourth order: (35/8) S4 / r^9 - (30/8) S2 / r^7 + (3/8)(M40 + 2 M22 + M04) / r^5
  const float s4 = x * x * x * x * M(4, 0) + 4.0f * x * x * x * y * M(3, 1) + 6.0f * x * x * y * y * M(2, 2) +
                   4.0f * x * y * y * y * M(1, 3) + y * y * y * y * M(0, 4);
  const float s4x = 4.0f * x * x * x * M(4, 0) + 12.0f * x * x * y * M(3, 1) + 12.0f * x * y * y * M(2, 2) +
                    4.0f * y * y * y * M(1, 3);
  const float s4y = 4.0f * x * x * x * M(3, 1) + 12.0f * x * x * y * M(2, 2) + 12.0f * x * y * y * M(1, 3) +
                    4.0f * y * y * y * M(0, 4);
  const float a = M(4, 0) + M(2, 2), b = M(3, 1) + M(1, 3), c = M(2, 2) + M(0, 4);
  const float s2 = x * x * a + 2.0f * x * y * b + y * y * c;
  const float s2x = 2.0f * x * a + 2.0f * y * b, s2y = 2.0f * x * b + 2.0f * y * c;
  t[nt++] = {4.375f * s4, 4.375f * s4x, 4.375f * s4y, 9};
  t[nt++] = {-3.75f * s2, -3.75f * s2x, -3.75f * s2y, 7};
  t[nt++] = {0.375f * (M(4, 0) + 2.0f * M(2, 2) + M(0, 4)), 0.0f, 0.0f, 5};
}

// Powers r^-n for n = 0..13.
void inverse_powers(float r2, float* ir) {
  const float i2 = 1.0f / r2;
  ir[0] = 1.0f;
  ir[1] = std::sqrt(i2);
  for (int n = 2; n <= 13; ++n) ir[n] = ir[n - 2] * i2;
}

void far_zone(float x, float y, float z, const float m[15], bool mid, int grad, PanelKernelOut& o) {
  SeriesTerm t[10];
  int nt = 0;
  series_terms(x, y, m, mid, t, nt);
  float ir[14];
  inverse_powers(x * x + y * y + z * z, ir);
  float phi = 0, psi = 0, px = 0, py = 0, qx = 0, qy = 0, qz = 0;
  for (int i = 0; i < nt; ++i) {
    const int k = t[i].k;
    const float fk = static_cast<float>(k);
    phi += t[i].f * ir[k];
    psi += fk * z * t[i].f * ir[k + 2];  // -d/dzeta of f r^-k
    if (grad != 0) {
      px += t[i].fx * ir[k] - fk * x * t[i].f * ir[k + 2];
      py += t[i].fy * ir[k] - fk * y * t[i].f * ir[k + 2];
      qx += fk * z * (t[i].fx * ir[k + 2] - (fk + 2.0f) * x * t[i].f * ir[k + 4]);
      qy += fk * z * (t[i].fy * ir[k + 2] - (fk + 2.0f) * y * t[i].f * ir[k + 4]);
      qz += fk * t[i].f * (ir[k + 2] - (fk + 2.0f) * z * z * ir[k + 4]);
    }
  }
  o.phi = phi;
  o.psi = psi;
  if (grad != 0) {
    o.dphi_dxi = px;
    o.dphi_deta = py;
    o.dpsi_dxi = qx;
    o.dpsi_deta = qy;
    o.dpsi_dzeta = qz;
  }
}

void near_zone(float x, float y, float zeta, const float cxi[4], const float ceta[4], const float side[4], float L,
               int grad, PanelKernelOut& o) {
  const float tol = 1e-6f * L;
  const bool inplane = std::fabs(zeta) <= tol;
  const float z = inplane ? tol : zeta;
  const float az = std::fabs(z);
  float R[4];
  bool above_corner = false;
  for (int k = 0; k < 4; ++k) {
    const float dx = x - cxi[k], dy = y - ceta[k];
    R[k] = std::sqrt(dx * dx + dy * dy + z * z);
    if (R[k] < 1.005f * az) above_corner = true;
  }
  float sum_dl = 0, theta = 0, px = 0, py = 0, qx = 0, qy = 0, qz = 0;
  for (int i = 0; i < 4; ++i) {
    const float l = side[i];
    if (l < tol) continue;
    const int j = (i + 1) & 3;
    const float ct = (cxi[j] - cxi[i]) / l, st = (ceta[j] - ceta[i]) / l;
    const float d = (x - cxi[i]) * st - (y - ceta[i]) * ct;
    const float si = (x - cxi[i]) * ct + (y - ceta[i]) * st;
    const float sj = (x - cxi[j]) * ct + (y - ceta[j]) * st;
    const float ri = R[i], rj = R[j];
    const float ci = si / ri, cj = sj / rj;
    const float rho2 = d * d + z * z;
    float lam = 0, G = 0;  // Lambda_i and (d Lambda_i / d zeta) / zeta
    if (ci * cj > -0.99f) {
      const float rs = ri + rj;
      const float S = l / rs;
      if (S < 0.4f) {
        const float U = S * S;
        lam = S * (U * ((0.3850846f * U + 0.3872259f) * U + 0.6672544f) + 1.9999928f);
      } else {
        lam = std::log((rs + l) / (rs - l));
      }
      G = -2.0f * l * (1.0f / ri + 1.0f / rj) / (rs * rs - l * l);
    } else {
      lam = std::log((ri + si) * (rj - sj) / rho2);
      G = 1.0f / (ri * (ri + si)) + 1.0f / (rj * (rj - sj)) - 2.0f / rho2;
    }
    float th;
    if (above_corner) {
      const float ei = (x - cxi[i]) * (x - cxi[i]) + z * z, ej = (x - cxi[j]) * (x - cxi[j]) + z * z;
      const float hi = (x - cxi[i]) * (y - ceta[i]), hj = (x - cxi[j]) * (y - ceta[j]);
      const float Vi = ei * st - hi * ct, Vj = ej * st - hj * ct;
      const float Ki = ri * az * ct, Kj = rj * az * ct;
      th = detail::angle_of(Vi * Kj - Vj * Ki, Vi * Vj + Ki * Kj);
    } else {
      th = detail::angle_of(d * az * (cj - ci), z * z * ci * cj + d * d);
    }
    sum_dl += d * lam;
    theta += th;
    if (grad != 0) {
      px += st * lam;
      py -= ct * lam;
      qx -= z * st * G;
      qy += z * ct * G;
      qz += d * G;
    }
  }
  if (theta < -1e-6f) theta += rounded_pi::kTwoPi;
  if (inplane) {
    o.phi = sum_dl;
    o.psi = 0.0f;
  } else {
    o.phi = sum_dl - az * theta;
    o.psi = zeta > 0 ? theta : -theta;
  }
  if (grad != 0) {
    o.dphi_dxi = px;
    o.dphi_deta = py;
    o.dpsi_dxi = qx;
    o.dpsi_deta = qy;
    o.dpsi_dzeta = qz;
  }
}

}  // namespace

void panel_kernel(float xi, float eta, float zeta, const float cxi[4], const float ceta[4], const float moments[15],
                  const float side[4], const float ref[2], int grad, PanelKernelOut& out) {
  const float A = ref[1];
  const float r2 = xi * xi + eta * eta + zeta * zeta;
  if (r2 > 40.0f * A)
    far_zone(xi, eta, zeta, moments, r2 < 150.0f * A, grad, out);
  else
    near_zone(xi, eta, zeta, cxi, ceta, side, ref[0], grad, out);
}

void panvel(const float P[3], int k, const InfluenceGrid& g, float& psi, float& phi, int grad, float grad_phi[3],
            float grad_psi[3]) {
  float T[3][3];
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) T[r][c] = (*g.panel_frame)(1 + r + 3 * c, k);
  const float d[3] = {P[0] - (*g.xct)(1, k), P[1] - (*g.xct)(2, k), P[2] - (*g.xct)(3, k)};
  float l[3];
  for (int r = 0; r < 3; ++r) l[r] = T[r][0] * d[0] + T[r][1] * d[1] + T[r][2] * d[2];
  float cxi[4], ceta[4], side[4], mom[15];
  for (int c = 0; c < 4; ++c) {
    cxi[c] = (*g.panel_corner_xi)(c + 1, k);
    ceta[c] = (*g.panel_corner_eta)(c + 1, k);
    side[c] = (*g.panel_side_length)(c + 1, k);
  }
  for (int m = 0; m < 15; ++m) mom[m] = (*g.panel_moments)(m + 1, k);
  const float ref[2] = {(*g.panel_ref)(1, k), (*g.panel_ref)(2, k)};
  PanelKernelOut o;
  panel_kernel(l[0], l[1], l[2], cxi, ceta, mom, side, ref, grad, o);
  phi = o.phi;
  psi = o.psi;
  if (grad == 0) return;
  const float gl[3] = {o.dphi_dxi, o.dphi_deta, -o.psi};
  const float ql[3] = {o.dpsi_dxi, o.dpsi_deta, o.dpsi_dzeta};
  for (int c = 0; c < 3; ++c) {
    grad_phi[c] = T[0][c] * gl[0] + T[1][c] * gl[1] + T[2][c] * gl[2];
    grad_psi[c] = T[0][c] * ql[0] + T[1][c] * ql[1] + T[2][c] * ql[2];
  }
}

namespace {
void velocity_at(float x, float y, float z, int k, float v[3]) {
  const float P[3] = {x, y, z};
  float psi = 0, phi = 0, gpsi[3];
  panvel(P, k, *influence_state.grid, psi, phi, 1, v, gpsi);
}
}  // namespace

// The potential of the symmetric problem is phi(P) + phi(Ry P) (Ry: y -> -y), of the image
// system phi(P) + phi(Rz P) (Rz: z -> -z - 2 depth); their velocities are the gradients with
// respect to P, so the mirror velocity enters with its y component reversed and the image
// velocity with its z component reversed.
int getvel_values(int isym, float x, float y, float z, int k, float depth, float v[6]) {
  float v0[3], vm[3] = {0, 0, 0}, vi[3] = {0, 0, 0}, vim[3] = {0, 0, 0};
  velocity_at(x, y, z, k, v0);
  const bool sym = isym == 1;
  const bool image = depth > 0.0f;
  if (sym) {
    velocity_at(x, -y, z, k, vm);
    vm[1] = -vm[1];
  }
  if (image) {
    const float zi = -z - 2.0f * depth;
    velocity_at(x, y, zi, k, vi);
    vi[2] = -vi[2];
    if (sym) {
      velocity_at(x, -y, zi, k, vim);
      vim[1] = -vim[1];
      vim[2] = -vim[2];
    }
  }
  if (sym) {
    for (int c = 0; c < 3; ++c) v[c] = v0[c] + vm[c] + vi[c] + vim[c];
    for (int c = 0; c < 3; ++c) v[3 + c] = v0[c] - vm[c] + vi[c] - vim[c];
    return 6;
  }
  for (int c = 0; c < 3; ++c) v[c] = v0[c] + vi[c];
  return 3;
}

void GETVEL(int isym, float x, float y, float z, int k, int jou, float depth, int lis) {
  float v[6];
  const int n = getvel_values(isym, x, y, z, k, depth, v);
  if (const int ios = panel_model::write_real_record(jou, std::span<const float>(v, static_cast<std::size_t>(n)));
      ios != 0)
    stop_after_journal_write(lis, "GETVEL", jou, ios);
}

}  // namespace kelvo::setup
