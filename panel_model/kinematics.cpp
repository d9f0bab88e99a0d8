// Mode geometry of the body points and their current positions.
#include "panel_model/kinematics.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "panel_model/detail.hpp"
#include "panel_model/modes.hpp"
#include "platform/team.hpp"

namespace kelvo::panel_model {

// Works out how each mode moves the panel points and turns their normals, then places the points
// for one time level. The arrays are sized first, then CALC_DXCT_VEL_DVEL fills the mode data in
// the module and in the Grid, and BODY_DISPLACEMENTS forms the positions. With more than six modes
// that last step reads dxct, so the mode data must be there before it. Positions may be formed on
// several threads, but only where no two runs write the same entry.
KinematicsModule kinematics;

namespace {
using V3 = std::array<float, 3>;
V3 sub(const V3& a, const V3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
float dot(const V3& a, const V3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
}  // namespace

void allocate_kinematics(KinematicsModule& km, int nmot, int nslot, int npan, int nnode) {
  km.dxct.resize(3, nmot, nslot);
  km.dnvec.resize(3, nmot, nslot);
  // The second index runs from 7 to nmot, the flexible modes alone; with nmot = 6 it is empty.
  km.node_dxct.resize(3, {7, nmot}, nnode);
  km.xct_pos.resize(3, nslot);
  km.body_pos.resize(3, npan);
}

V3 VCROSS(const V3& a, const V3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// The normal change is found by differences: each mode is evaluated at the panel point and at two
// more points of the panel plane, and the motion of the two edges between them gives the turn.
void CALC_DXCT_VEL_DVEL(int nmot, int nslot, int npan, int lu, int npatch, int node_count, int ilin, Grid& g,
                        KinematicsModule& km) {
  for (int i = 1; i <= npan; ++i) {
    const int p = g.body_point_index(i);
    auto zero_copies = [&]() {
      for (int k = 1; k <= nmot; ++k) g.body_nvec(k, i) = 0.0f;
      for (int d = 1; d <= 3; ++d) g.body_centroid(d, i) = 0.0f;
      g.body_area(i) = 0.0f;
    };
    // Without a valid slot there is no index into the per-point arrays, so only the copies by
    // panel are set, to zero.
    if (p < 1 || p > nslot) {
      zero_copies();
      continue;
    }
    const V3 Q = {g.xct(1, p), g.xct(2, p), g.xct(3, p)};
    // Copied because g.nvec(k, p) is overwritten in the mode loop, while n is needed for all
    // modes.
    const V3 n = {g.nvec(1, p), g.nvec(2, p), g.nvec(3, p)};
    const float A = g.panel_moments(1, p);
    // A fifth of the side of a square of equal area, so the step scales with the panel: A = 4
    // gives h = 0.4.
    const float h = 0.2f * std::sqrt(A);
    // A unit normal gives 1 here; a clearly smaller value counts as no normal. The mode data of
    // the point become zero, a warning is listed and the run goes on.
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
      // The last term keeps the point in the plane through Q. For n = (0, 0, 1) and h = 0.4 it
      // vanishes, and P1 and P2 are Q + (0.4, 0.4, 0) and Q + (0.4, -0.4, 0).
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
    // The order of the edges does not fix the side m points to: with n = (0, 0, 1) it is (0, 0,
    // -2h²). The sign of s ties dnvec to the given normal.
    if (dot(m, n) <= 0.0f) s = -s;
    for (int k = 1; k <= nmot; ++k) {
      const V3 d0 = GET_MODE_VECTOR(k, Q.data());
      const V3 d1 = GET_MODE_VECTOR(k, P1.data());
      const V3 d2 = GET_MODE_VECTOR(k, P2.data());
      g.nvec(k, p) = dot(n, d0);
      // Product rule for e1 x e2: e1 x (change of e2) plus (change of e1) x e2, without the
      // second-order term.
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
  // Not reset between sheets: nodes are taken in sheet order, and a sheet with NP1 = 5 and NP2 = 3
  // uses up 4 * 2 = 8 of them.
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

namespace {

// body(first, last) over runs of 1..count, one run per thread of a team of `threads` (on the
// caller alone with threads <= 1).
template <class Body>
void by_runs(int threads, int count, Body&& body) {
  if (count <= 0) return;
  if (threads <= 1) {
    body(1, count);
    return;
  }
  team::share(threads, [&](int me, int n) {
    // The end of a run and the start of the next come from the same quotient, so they join without
    // gap or overlap: 10 entries on 4 threads give 1..2, 3..5, 6..7, 8..10.
    const int first = static_cast<int>(static_cast<long>(count) * me / n) + 1;
    const int last = static_cast<int>(static_cast<long>(count) * (me + 1) / n);
    if (first <= last) body(first, last);
  });
}

// Whether the body panels 1..n with a point have distinct points.
bool distinct_points(const FArray<int, 1>& q, int n) {
  // Starting from 0 keeps the table non-empty; indices below 1 mean no point and may repeat.
  int hi = 0;
  for (int k = 1; k <= n; ++k) hi = std::max(hi, q(k));
  std::vector<char> seen(static_cast<std::size_t>(hi) + 1, 0);
  for (int k = 1; k <= n; ++k)
    if (q(k) >= 1 && seen[static_cast<std::size_t>(q(k))]++ != 0) return false;
  return true;
}

// Panels and point slots below which the positions are formed on one thread.
constexpr int kEntriesToShare = 1024;

}  // namespace

void BODY_DISPLACEMENTS(int nmot, int nbody, int npan_dry, const BodyMotion& mo, int ilin, int nslot, int npatch,
                        int npan, const Grid& g, KinematicsModule& km, int threads) {
  // Levels count from 1: sdis takes L as it is, x0tvg and y0tvg take L - 1.
  const int L = mo.level;
  const int ntot = g.ntot;
  const float x0 = mo.x0tvg[L - 1];
  // the first point of every sheet, and the points of sheets 1..npatch
  std::vector<int> sheet_start(static_cast<std::size_t>(std::max(npatch, 0)) + 2, 1);
  // Running sums with entry 0 unused: sheets of 10 and 20 points start at 1 and 11, the end mark
  // is 31 and npts is 30.
  for (int s = 1; s <= npatch; ++s) sheet_start[static_cast<std::size_t>(s) + 1] = sheet_start[static_cast<std::size_t>(s)] + g.NP(s);
  const int npts = sheet_start[static_cast<std::size_t>(std::max(npatch, 0)) + 1] - 1;
  // a point and its mirror (point + ntot) are written by one run alone while the sheets' points
  // stay below the mirror half
  const int t = npan + nslot >= kEntriesToShare && (g.isym <= 0 || npts <= ntot) ? threads : 1;

  // The passes below skip some points, which must read 0 and not the position of an earlier call.
  by_runs(t, std::max(npan, nslot), [&](int first, int last) {
    for (int k = first; k <= std::min(last, npan); ++k)
      for (int d = 1; d <= 3; ++d) km.body_pos(d, k) = 0.0f;
    for (int p = first; p <= std::min(last, nslot); ++p)
      for (int d = 1; d <= 3; ++d) km.xct_pos(d, p) = 0.0f;
  });

  // Here the grid geometry is only shifted by x0; sdis and EUL are not read.
  if (ilin < 1) {
    by_runs(t, npts, [&](int first, int last) {
      for (int p = first; p <= last; ++p) {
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
    });
    // Copies from xct_pos, so it has to come after the pass over the points.
    by_runs(t, nbody, [&](int first, int last) {
      for (int k = first; k <= last; ++k) {
        const int q = g.body_point_index(k);
        for (int d = 1; d <= 3; ++d) km.body_pos(d, k) = km.xct_pos(d, q);
      }
    });
    return;
  }

  const FArray<float, 2>& sdis = *mo.sdis;
  // An angle in radians. The sheets take only this turn about z and the x and y shifts; the body
  // points below take the full matrix E and Z as well.
  const float psi = sdis(L, 6);
  const float X = sdis(L, 1) + x0, Y = sdis(L, 2) + mo.y0tvg[L - 1], Z = sdis(L, 3);
  const float c = std::cos(psi), sn = std::sin(psi);
  by_runs(t, npts, [&](int first, int last) {
    // A run may begin inside any sheet, so its sheet is looked up first; later steps only move
    // forward, past sheets without points too.
    int s = 1;
    while (s < npatch && sheet_start[static_cast<std::size_t>(s) + 1] <= first) ++s;
    for (int p = first; p <= last; ++p) {
      while (p >= sheet_start[static_cast<std::size_t>(s) + 1]) ++s;
      const bool moving_sheet = g.MP(s) == 0 || g.KP(s) == kFreeSurfaceSheet;
      if (!moving_sheet || g.indom(p) == 0) continue;
      const float x = g.xct(1, p), y = g.xct(2, p), z = g.xct(3, p);
      km.xct_pos(1, p) = x * c - y * sn + X;
      km.xct_pos(2, p) = x * sn + y * c + Y;
      km.xct_pos(3, p) = z;
      if (g.isym > 0) {
        // The point is reflected in y before the turn, which flips the y terms of both lines. At
        // 90 degrees without shifts (2, 1) goes to (-1, 2) and its mirror to (1, 2).
        km.xct_pos(1, p + ntot) = x * c + y * sn + X;
        km.xct_pos(2, p + ntot) = x * sn - y * c + Y;
        km.xct_pos(3, p + ntot) = z;
      }
    }
  });
  const float* E = mo.EUL;
  const int nb = nbody + npan_dry;
  // every body panel writes the position of its own point
  const int tb = t > 1 && distinct_points(g.body_point_index, nb) ? t : 1;
  by_runs(tb, nb, [&](int first, int last) {
    for (int k = first; k <= last; ++k) {
      const int q = g.body_point_index(k);
      if (q < 1) continue;
      float r[3] = {g.xct(1, q), g.xct(2, q), g.xct(3, q)};
      // Flexible displacements are added before the rotation, so E turns the deformed shape.
      for (int m = 7; m <= nmot; ++m)
        for (int d = 1; d <= 3; ++d) r[d - 1] += sdis(L, m) * km.dxct(d, m, q);
      const float tr[3] = {X, Y, Z};
      for (int i = 0; i < 3; ++i) {
        // E is stored by columns: E[0], E[3] and E[6] form its first row.
        const float v = E[i] * r[0] + E[i + 3] * r[1] + E[i + 6] * r[2] + tr[i];
        km.body_pos(i + 1, k) = v;
        km.xct_pos(i + 1, q) = v;
      }
    }
  });
}

}  // namespace kelvo::panel_model
