// Mode geometry of the body points and their current positions.
#include "panel_model/kinematics.hpp"

#include <cmath>

#include "panel_model/detail.hpp"
#include "panel_model/modes.hpp"

namespace kelvo::panel_model {

KinematicsModule kinematics;

namespace {
using V3 = std::array<float, 3>;
V3 sub(const V3& a, const V3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
float dot(const V3& a, const V3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
}  // namespace

void allocate_kinematics(KinematicsModule& km, int nmot, int nslot, int npan, int nnode) {
  km.dxct.resize(3, nmot, nslot);
  km.dnvec.resize(3, nmot, nslot);
  km.node_dxct.resize(3, {7, nmot}, nnode);
  km.xct_pos.resize(3, nslot);
  km.body_pos.resize(3, npan);
}

V3 VCROSS(const V3& a, const V3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

void CALC_DXCT_VEL_DVEL(int nmot, int nslot, int npan, int lu, int npatch, int node_count, int ilin, Grid& g,
                        KinematicsModule& km) {
  for (int i = 1; i <= npan; ++i) {
    const int p = g.body_point_index(i);
    auto zero_copies = [&]() {
      for (int k = 1; k <= nmot; ++k) g.body_nvec(k, i) = 0.0f;
      for (int d = 1; d <= 3; ++d) g.body_centroid(d, i) = 0.0f;
      g.body_area(i) = 0.0f;
    };
    if (p < 1 || p > nslot) {
      zero_copies();
      continue;
    }
    const V3 Q = {g.xct(1, p), g.xct(2, p), g.xct(3, p)};
    const V3 n = {g.nvec(1, p), g.nvec(2, p), g.nvec(3, p)};
    const float A = g.panel_moments(1, p);
    const float h = 0.2f * std::sqrt(A);
    if (dot(n, n) < 0.9f) {
      for (int k = 1; k <= nmot; ++k) {
        g.nvec(k, p) = 0.0f;
        for (int d = 1; d <= 3; ++d) km.dxct(d, k, p) = km.dnvec(d, k, p) = 0.0f;
      }
      zero_copies();
      (void)detail::list_line(lu, "Warning detected in: CALC_DXCT_VEL_DVEL");
      (void)detail::list_line(lu, "No normal vector defined for panel:");
      (void)detail::list_line(lu, "j   = ", p);
      (void)detail::list_line(lu, "ip  = ", i);
      (void)detail::list_line(lu, "xct = ", Q[0], Q[1], Q[2]);
      (void)detail::list_line(lu, "vel = ", n[0], n[1], n[2]);
      continue;
    }
    // two points in the panel plane near Q, solved for the coordinate of the largest normal
    // component
    const float ax = std::fabs(n[0]), ay = std::fabs(n[1]), az = std::fabs(n[2]);
    V3 P1, P2;
    if (ax <= ay && ay <= az) {
      P1 = {Q[0] + h, Q[1] + h, Q[2] - (n[0] + n[1]) * h / n[2]};
      P2 = {Q[0] + h, Q[1] - h, Q[2] - (n[0] - n[1]) * h / n[2]};
    } else if (ax <= ay) {
      P1 = {Q[0] + h, Q[1] - (n[0] + n[2]) * h / n[1], Q[2] + h};
      P2 = {Q[0] + h, Q[1] - (n[0] - n[2]) * h / n[1], Q[2] - h};
    } else {
      P1 = {Q[0] - (n[1] + n[2]) * h / n[0], Q[1] + h, Q[2] + h};
      P2 = {Q[0] - (n[1] - n[2]) * h / n[0], Q[1] + h, Q[2] - h};
    }
    const V3 e1 = sub(P1, Q), e2 = sub(P2, Q);
    const V3 m = VCROSS(e1, e2);
    const float lm = std::sqrt(dot(m, m));
    // a panel of zero area (a collapsed dry panel) has no extent to turn: its normal change is 0
    float s = lm > 0.0f ? 1.0f / lm : 0.0f;
    if (dot(m, n) <= 0.0f) s = -s;
    for (int k = 1; k <= nmot; ++k) {
      const V3 d0 = GET_MODE_VECTOR(k, Q.data());
      const V3 d1 = GET_MODE_VECTOR(k, P1.data());
      const V3 d2 = GET_MODE_VECTOR(k, P2.data());
      g.nvec(k, p) = dot(n, d0);
      const V3 a = VCROSS(e1, sub(d2, d0)), b = VCROSS(sub(d1, d0), e2);
      for (int d = 1; d <= 3; ++d) {
        km.dxct(d, k, p) = d0[d - 1];
        km.dnvec(d, k, p) = s * (a[d - 1] + b[d - 1]);
      }
      g.body_nvec(k, i) = g.nvec(k, p);
    }
    for (int d = 1; d <= 3; ++d) g.body_centroid(d, i) = Q[d - 1];
    g.body_area(i) = A;
  }

  if (nmot <= 6) return;
  int j = 0;
  auto flexible = [&](int node, bool zero) {
    const float x[3] = {g.grid_nodes(1, node), g.grid_nodes(2, node), g.grid_nodes(3, node)};
    for (int k = 7; k <= nmot; ++k) {
      const V3 v = zero ? V3{0, 0, 0} : GET_MODE_VECTOR(k, x);
      for (int d = 1; d <= 3; ++d) km.node_dxct(d, k, node) = v[d - 1];
    }
  };
  for (int s = 1; s <= npatch; ++s) {
    const int nn = (g.NP1(s) - 1) * (g.NP2(s) - 1);
    const bool zero = g.MP(s) == 0 || g.KP(s) == kFreeSurfaceSheet;
    for (int q = 1; q <= nn; ++q) flexible(++j, zero);
  }
  if (ilin > 0)
    while (j < node_count) flexible(++j, false);
}

void BODY_DISPLACEMENTS(int nmot, int nbody, int npan_dry, const BodyMotion& mo, int ilin, int nslot, int npatch,
                        int npan, const Grid& g, KinematicsModule& km) {
  const int L = mo.level;
  for (int k = 1; k <= npan; ++k)
    for (int d = 1; d <= 3; ++d) km.body_pos(d, k) = 0.0f;
  for (int p = 1; p <= nslot; ++p)
    for (int d = 1; d <= 3; ++d) km.xct_pos(d, p) = 0.0f;
  const int ntot = g.ntot;
  const float x0 = mo.x0tvg[L - 1];

  if (ilin < 1) {
    int p = 0;
    for (int s = 1; s <= npatch; ++s) {
      for (int q = 1; q <= g.NP(s); ++q) {
        ++p;
        if (g.indom(p) == 0) continue;
        const float x = g.xct(1, p), y = g.xct(2, p), z = g.xct(3, p);
        km.xct_pos(1, p) = x + x0;
        km.xct_pos(2, p) = y;
        km.xct_pos(3, p) = z;
        if (g.isym > 0) {
          km.xct_pos(1, p + ntot) = x + x0;
          km.xct_pos(2, p + ntot) = -y;
          km.xct_pos(3, p + ntot) = z;
        }
      }
    }
    for (int k = 1; k <= nbody; ++k) {
      const int q = g.body_point_index(k);
      for (int d = 1; d <= 3; ++d) km.body_pos(d, k) = km.xct_pos(d, q);
    }
    return;
  }

  const FArray<float, 2>& sdis = *mo.sdis;
  const float psi = sdis(L, 6);
  const float X = sdis(L, 1) + x0, Y = sdis(L, 2) + mo.y0tvg[L - 1], Z = sdis(L, 3);
  const float c = std::cos(psi), sn = std::sin(psi);
  int p = 0;
  for (int s = 1; s <= npatch; ++s) {
    const bool moving_sheet = g.MP(s) == 0 || g.KP(s) == kFreeSurfaceSheet;
    for (int q = 1; q <= g.NP(s); ++q) {
      ++p;
      if (!moving_sheet || g.indom(p) == 0) continue;
      const float x = g.xct(1, p), y = g.xct(2, p), z = g.xct(3, p);
      km.xct_pos(1, p) = x * c - y * sn + X;
      km.xct_pos(2, p) = x * sn + y * c + Y;
      km.xct_pos(3, p) = z;
      if (g.isym > 0) {
        km.xct_pos(1, p + ntot) = x * c + y * sn + X;
        km.xct_pos(2, p + ntot) = x * sn - y * c + Y;
        km.xct_pos(3, p + ntot) = z;
      }
    }
  }
  const float* E = mo.EUL;
  for (int k = 1; k <= nbody + npan_dry; ++k) {
    const int q = g.body_point_index(k);
    if (q < 1) continue;
    float r[3] = {g.xct(1, q), g.xct(2, q), g.xct(3, q)};
    for (int m = 7; m <= nmot; ++m)
      for (int d = 1; d <= 3; ++d) r[d - 1] += sdis(L, m) * km.dxct(d, m, q);
    const float t[3] = {X, Y, Z};
    for (int i = 0; i < 3; ++i) {
      const float v = E[i] * r[0] + E[i + 3] * r[1] + E[i + 6] * r[2] + t[i];
      km.body_pos(i + 1, k) = v;
      km.xct_pos(i + 1, q) = v;
    }
  }
}

}  // namespace kelvo::panel_model
