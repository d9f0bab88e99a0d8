/*
 * Models a soft horizontal mooring as four springs that give the body chosen natural periods.
 * SOFT_SPRINGS derives stiffness, damping and attachment points and stores them in the force
 * module. ACCUMULATE_FORCE_SETS then reads them to form the force and moment of each spring at one
 * time level, so SOFT_SPRINGS has to run first.
 */
#include "solver/forces/soft_springs.hpp"

#include <algorithm>
#include <cmath>

#include "platform/fio.hpp"
#include "platform/rounded_pi.hpp"
#include "platform/stop.hpp"

namespace kelvo::solver {

namespace {

constexpr float kTwoPi = rounded_pi::kTwoPi;

float neg_part(float v) { return v < 0.0f ? v : 0.0f; }

void spring_debug_line(int unit, std::string_view text, float k, float b) {
  fio::Writer w(unit, "*");
  w << text << k << b;
  if (w.finish() != 0) {
    (void)fio::write_line(6, "ERROR: Not able to write into debug.log.");
    STOP_PROGRAM(0);
  }
}

}  // namespace

// Points 1 and 4 coincide at the forward waterline end, 2 and 3 at the aft end; y and z stay zero.
// Without a to_mesh transform the mesh copy equals the original points.
void form_spring_points(const ForceContext& c, ForceModule& f) {
  f.spring_points.fill(0.0f);
  f.spring_points(1, 1) = c.wl_xmax;
  f.spring_points(4, 1) = c.wl_xmax;
  f.spring_points(2, 1) = c.wl_xmin;
  f.spring_points(3, 1) = c.wl_xmin;
  for (int j = 1; j <= 4; ++j) {
    const float p[3] = {f.spring_points(j, 1), f.spring_points(j, 2), f.spring_points(j, 3)};
    float q[3] = {p[0], p[1], p[2]};
    if (c.to_mesh) c.to_mesh(p, q);
    for (int d = 1; d <= 3; ++d) f.spring_points_mesh(j, d) = q[d - 1];
  }
  f.spring_points_formed = true;
}

void SOFT_SPRINGS(const ForceContext& c, ForceModule& f) {
  const auto& in = c.items;
  auto m = [&](int i) { return c.mass(i, i) + c.added_mass(i, i); };
  float kx = 0, ky = 0, cx = 0, cy = 0;
  int count = 0;
  // The stiffness of the target period and the damping of the fraction, with the damping
  // of a negative pilot element added.
  auto target = [&](int i, float cdamp, int pilots, float& K, float& B) {
    // The negated comparison also rejects a NaN period. K, B and count are then left untouched.
    if (!(in.T_NATURAL(i) > 0.01f)) return false;
    const float w = kTwoPi / in.T_NATURAL(i);
    // With T = 2 pi, w is 1; a mass plus added mass of 2 and a pilot stiffness of 0.5 give K =
    // 1.5, or 0.375 for each of the four springs.
    K = m(i) * w * w - c.pilot_stiffness_1(i, i);
    B = 2.0f * cdamp * (m(i) * w * w) / w - neg_part(c.pilot_damping_1(i, i));
    if (pilots == 2) {
      K -= c.pilot_stiffness_2(i, i);
      B -= neg_part(c.pilot_damping_2(i, i));
    }
    count = 4;
    return true;
  };
  float K = 0, B = 0;
  if (target(1, in.CDAMP1, 1, K, B)) {
    // The clamp keeps a pilot stiffer than the target from producing a negative spring.
    kx = std::max(0.25f * K, 0.0f);
    cx = std::max(0.25f * B, 0.0f);
  }
  if (target(2, in.CDAMP2, 2, K, B)) {
    ky = std::max(0.25f * K, 0.0f);
    cy = std::max(0.25f * B, 0.0f);
  }
  // A yaw period overrides the sway values. Four springs at half the span from the centre give a
  // yaw stiffness of 4 ky (span/2)^2 = ky span^2, hence the division: K = 8 and span 2 give ky =
  // 2. The span must not be zero.
  if (target(6, in.CDAMP6, 2, K, B)) {
    const float span = c.wl_xmax - c.wl_xmin;
    const float D = span * span;
    ky = std::max(K / D, 0.0f);
    cy = std::max(B / D, 0.0f);
  }
  f.spring_count = count;
  f.spring_stiffness.fill(0.0f);
  f.spring_damping.fill(0.0f);
  for (int j = 1; j <= 4; ++j) {
    float s = 1.0f;
    // Stern mooring moves the whole stiffness aft: factors 0, 2, 2, 0 still sum to 4, so the surge
    // and sway totals are unchanged.
    if (in.MOOR_STERN) s = (j == 1 || j == 4) ? 0.0f : 2.0f;
    f.spring_stiffness(j, 1) = s * kx;
    f.spring_stiffness(j, 2) = s * ky;
    f.spring_damping(j, 1) = s * cx;
    f.spring_damping(j, 2) = s * cy;
  }
  spring_debug_line(c.debug_unit, "spring constants X-DIRECTION: ", f.spring_stiffness(1, 1), f.spring_damping(1, 1));
  spring_debug_line(c.debug_unit, "spring constants Y-DIRECTION: ", f.spring_stiffness(1, 2), f.spring_damping(1, 2));
  form_spring_points(c, f);
}

void ACCUMULATE_FORCE_SETS(const ForceContext& c, ForceModule& f, int l) {
  const auto& in = c.items;
  f.FORCE_SETS.fill(0.0f);
  const float x = c.sdis(l, 1), y = c.sdis(l, 2), z = c.sdis(l, 3);
  const float phi = c.sdis(l, 4), theta = c.sdis(l, 5), psi = c.sdis(l, 6);
  const float U = in.SPEEDX;
  float R[3][3];
  // For ILIN = 0 the small-angle matrix serves: theta = 0.01 at x = 50 lowers the point by 0.5.
  if (in.ILIN != 0) {
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) R[i][j] = c.EUL(i + 1, j + 1);
  } else {
    const float r[3][3] = {{1, -psi, theta}, {psi, 1, -phi}, {-theta, phi, 1}};
    std::copy(&r[0][0], &r[0][0] + 9, &R[0][0]);
  }
  for (int j = 1; j <= 4; ++j) {
    const float p[3] = {f.spring_points(j, 1), f.spring_points(j, 2), f.spring_points(j, 3)};
    const float xj = p[0];
    float v[3];
    // The full cross product is used only for ILIN = 3; the other branch keeps just the yaw and
    // pitch terms proportional to x.
    if (in.ILIN == 3) {
      const float w[3] = {c.svel(l, 4), c.svel(l, 5), c.svel(l, 6)};
      v[0] = c.svel(l, 1) + w[1] * p[2] - w[2] * p[1];
      v[1] = c.svel(l, 2) + w[2] * p[0] - w[0] * p[2];
      v[2] = c.svel(l, 3) + w[0] * p[1] - w[1] * p[0];
    } else {
      v[0] = c.svel(l, 1);
      v[1] = c.svel(l, 2) + c.svel(l, 6) * xj;
      v[2] = c.svel(l, 3) - c.svel(l, 5) * xj;
    }
    // The point's own x is subtracted because row(0) adds the rotated point back below. Without
    // rotation e[0] reduces to x - U t + x0tvg.
    const float dx = x - U * c.t + c.x0tvg(l) - xj;
    const float dy = y + c.y0tvg(l) - p[1];
    const float dz = z - p[2];
    float J = dy;
    if (in.MOOR_STERN) {
      // G is the lateral shift of the point due to yaw. The sign products tell whether it and the
      // sway offset point the same way; if either is zero, the last branch applies.
      const float G = psi * xj, s = c.svel(l, 2), a = c.sacc(l, 2), q = c.svel(l, 6);
      const float qx = std::fabs(q * xj);
      if (dy * G > 0.0f && s * dy > 0.0f) {
        if (a * dy >= 0.0f || std::fabs(G) > std::fabs(dy)) {
          J = -dy;
        } else {
          J = -G;
          v[1] = G > 0.0f ? qx : -qx;
        }
      } else if (dy * G > 0.0f) {
        J = 0.0f;
        v[1] = 0.0f;
        if (dy * q < 0.0f) {
          if (std::fabs(G) <= std::fabs(dy)) {
            J = dy;
          } else {
            J = G;
            v[1] = G > 0.0f ? -qx : qx;
          }
        }
      } else {
        if (std::fabs(G) <= std::fabs(dy)) {
          J = -dy;
        } else {
          J = G;
          v[1] = G > 0.0f ? -qx : qx;
        }
        // This test overrides the choice just made. J = 0 does not clear the lateral displacement,
        // since row(1) still contributes the yaw part.
        if (dy * q < 0.0f) {
          J = 0.0f;
          v[1] = 0.0f;
        }
      }
    }
    auto row = [&](int i) { return R[i][0] * p[0] + R[i][1] * p[1] + R[i][2] * p[2]; };
    const float e[3] = {row(0) + dx, row(1) + J + (in.ILIN == 0 ? U * c.sdisint(l, 6) : 0.0f), row(2) + dz};
    if (in.ILIN == 3) {
      const float b[3] = {v[0], v[1], v[2]};
      for (int i = 0; i < 3; ++i) v[i] = c.EUL(i + 1, 1) * b[0] + c.EUL(i + 1, 2) * b[1] + c.EUL(i + 1, 3) * b[2];
    }
    float F[3];
    // The third stiffness and damping columns stay zero from SOFT_SPRINGS, so no vertical force
    // arises before the rotation below.
    for (int d = 0; d < 3; ++d) F[d] = -e[d] * f.spring_stiffness(j, d + 1) - v[d] * f.spring_damping(j, d + 1);
    // The force is turned by EULT before the moments are taken, so that it shares axes with the
    // attachment point p.
    if (in.ILIN != 0) {
      const float b[3] = {F[0], F[1], F[2]};
      for (int i = 0; i < 3; ++i) F[i] = c.EULT(i + 1, 1) * b[0] + c.EULT(i + 1, 2) * b[1] + c.EULT(i + 1, 3) * b[2];
    }
    f.FORCE_SETS(1, j) = F[0];
    f.FORCE_SETS(2, j) = F[1];
    f.FORCE_SETS(3, j) = F[2];
    // The moment is p x F about the origin of p: p = (50, 0, 0) and F = (0, -2, 0) give a yaw
    // moment of -100.
    f.FORCE_SETS(4, j) = p[1] * F[2] - p[2] * F[1];
    f.FORCE_SETS(5, j) = p[2] * F[0] - p[0] * F[2];
    f.FORCE_SETS(6, j) = p[0] * F[1] - p[1] * F[0];
  }
}

}  // namespace kelvo::solver
