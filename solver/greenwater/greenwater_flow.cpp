// The deck flow: Glimm's random-choice method on the exact Riemann solver, two passes of an x
// sweep, a y sweep and the in-plane acceleration per sub-step, and the cell pressures.
#include <algorithm>
#include <cmath>

#include "solver/greenwater/greenwater.hpp"

namespace kelvo::solver {

float greenwater_geff(const GreenWaterModule& m, const GreenwaterMotion& mo, int i, int j, float u, float v) {
  const float nx = m.deck_normal[0], nz = m.deck_normal[2];
  const float xp = m.xct_grn(1, i, j), y = m.xct_grn(2, i, j), zp = m.xct_grn(3, i, j);
  const float x = nz * xp - nx * zp, z = nz * zp + nx * xp;
  const float wx = mo.w[0], wy = mo.w[1], wz = mo.w[2];
  return mo.g[2] + mo.acc[2] + mo.acc[3] * y - mo.acc[4] * x + wx * (wz * x - wx * z) - wy * (wy * z - wz * y) +
         2.0f * (wx * v - wy * u);
}

void GREENWATER_GEFF(const GreenwaterMotion& mo, GreenWaterModule& m) {
  for (int j = 1; j <= m.ny_grn; ++j)
    for (int i = 1; i <= m.nx_grn; ++i)
      if (m.iwet_grn(i, j) != 0)
        m.p_grn()(i, j) = greenwater_geff(m, mo, i, j, m.u0_grn()(i, j), m.v0_grn()(i, j)) * m.h0_grn()(i, j);
}

namespace {

struct State {
  float h = 0, u = 0;
};

// One line of cells of a sweep: cell k of the line is (i, j) = at(k); U the velocity along the
// sweep, V across it.
struct Line {
  GreenWaterModule& m;
  bool along_x;
  int fixed, n;
  int i(int k) const { return along_x ? k : fixed; }
  int j(int k) const { return along_x ? fixed : k; }
  bool inside(int k) const { return k >= 1 && k <= n; }
  bool deck(int k) const { return inside(k) && m.iwet_grn(i(k), j(k)) != 0; }
  float& h(int k) const { return m.h_grn()(i(k), j(k)); }
  float& U(int k) const { return along_x ? m.u_grn()(i(k), j(k)) : m.v_grn()(i(k), j(k)); }
  float& V(int k) const { return along_x ? m.v_grn()(i(k), j(k)) : m.u_grn()(i(k), j(k)); }
  // the state of cell k; outside the grid a dry open edge
  State cell(int k) const { return inside(k) ? State{h(k), U(k)} : State{}; }
  const GreenEdge& edge(int k) const { return along_x ? m.bcx_grn(i(k), j(k)) : m.bcy_grn(i(k), j(k)); }
};

struct Sweep {
  const GreenwaterFlowArgs& a;
  float dt, dx, off;  // off: the random offset of the pass in cell sizes
  float dtlim = GRN_HUGE;
  bool stopped = false;

  // The problem left | right at a face, sampled xi cell sizes right of it; oriented for the
  // solver with the shallower state on the right. Returns false when the sub-step is too long.
  bool solve(float xi, float g, State left, State right, State& out) {
    float h = 0, u = 0, dtmax = GRN_HUGE;
    if (right.h <= left.h) {
      GREENWATER_RIEMANN(xi, g, dx, dt, right.h, right.u, left.h, left.u, h, u, dtmax);
    } else {
      GREENWATER_RIEMANN(-xi, g, dx, dt, left.h, -left.u, right.h, -right.u, h, u, dtmax);
      u = -u;
    }
    out = {h, u};
    dtlim = dtmax;
    return !(dt > dtmax);
  }

  // inner: the cell's side of the face, outer: the other side; second: the face is the cell's
  // east (north) face, so the cell lies left of it.
  bool solve_face(float xi, float g, bool second, State inner, State outer, State& out) {
    if (inner.h < GRN_DRY && outer.h < GRN_DRY) {
      out = {};
      return true;
    }
    return second ? solve(xi, g, inner, outer, out) : solve(xi, g, outer, inner, out);
  }

  // The new state of deck cell k of the line; false when the sub-step is too long.
  bool new_state(const Line& L, int k, float g, State& out) {
    const bool second = off > 0;
    const float xi = second ? off - 0.5f : 0.5f + off;
    const State c = L.cell(k);
    if (!second && L.along_x &&
        std::fabs(L.m.xct_grn(1, L.i(k), L.j(k)) - (a.X_GRN + 0.5f * dx)) <= 0.01f * dx) {  // grid start
      const State outer = a.NTYPE_GRN != 0 ? State{c.h, -c.u} : State{};
      return solve_face(xi, g, second, c, outer, out);
    }
    const GreenEdge& e = L.edge(k);
    const int f = second ? 1 : 0;
    if (e.iedge_pan[f] == 0) return solve_face(xi, g, second, c, L.cell(second ? k + 1 : k - 1), out);

    const float H = a.BULWARK, he = e.hedge[f];
    const float ue = he < GRN_DRY ? 0.0f : e.uedge[f][L.along_x ? 0 : 1];
    const float ex = e.edge_normal[f][0], ey = e.edge_normal[f][1], vc = L.V(k);
    const float ur = L.along_x ? (ey * ey - ex * ex) * c.u - 2.0f * ex * ey * vc
                               : (ex * ex - ey * ey) * c.u - 2.0f * ex * ey * vc;
    const bool edge_dry = he < GRN_DRY;
    if (edge_dry && c.h < GRN_DRY) {
      out = {};
      return true;
    }
    if (edge_dry && H >= c.h) return solve_face(xi, g, second, c, {c.h, ur}, out);
    // the first problem: water over the edge or over the bulwark; the second: the reflection
    State first{}, refl{};
    float da = 0, db = 0;
    bool reflect = false;
    if (edge_dry) {  // H < hc: out over the dry edge, the water below the bulwark top reflected
      if (!solve_face(xi, g, second, {c.h - H, c.u}, {}, first)) return false;
      da = c.h - H;
      reflect = H >= GRN_DRY;
      db = H;
    } else if (H >= c.h) {  // the edge water runs onto the deck, the cell's water reflected
      if (!solve_face(xi, g, second, {}, {he, ue}, first)) return false;
      da = he;
      reflect = c.h >= GRN_DRY;
      db = c.h;
    } else {  // the edge water meets the water above the bulwark
      if (!solve_face(xi, g, second, {c.h - H, c.u}, {he, ue}, first)) return false;
      da = std::max(he, c.h - H);
      reflect = H >= GRN_DRY;
      db = H;
    }
    if (!reflect) {
      out = first;
      return true;
    }
    if (!solve_face(xi, g, second, {db, c.u}, {db, ur}, refl)) return false;
    out.h = first.h + refl.h;
    out.u = (first.u * da + refl.u * db) / (da + db);
    return true;
  }

  // Where the water at the sample point of cell k came from, for a velocity u: k or a neighbour.
  int upstream(int k, float u) const {
    if (off <= 0) return (0.5f + off) * dx - u * 0.5f * dt > 0 ? k : k - 1;
    return (off - 0.5f) * dx - u * 0.5f * dt > 0 ? k + 1 : k;
  }

  // One line; false when the sub-step is too long.
  bool line(const Line& L, const GreenwaterMotion& mo) {
    GreenWaterModule& m = L.m;
    for (int k = 1; k <= L.n; ++k) m.work_h(k) = m.work_u(k) = 0.0f;
    for (int k = 1; k <= L.n; ++k) {
      if (!L.deck(k)) continue;
      const float g = greenwater_geff(m, mo, L.i(k), L.j(k), m.u_grn()(L.i(k), L.j(k)), m.v_grn()(L.i(k), L.j(k)));
      State s;
      if (g <= 0) {  // no weight on the water: it moves as it is
        s = L.cell(upstream(k, L.U(k)));
      } else if (!new_state(L, k, g, s)) {
        return false;
      }
      m.work_h(k) = s.h;
      m.work_u(k) = s.u;
    }
    for (int k = 1; k <= L.n; ++k) {
      L.h(k) = L.deck(k) ? m.work_h(k) : 0.0f;
      L.U(k) = L.deck(k) ? m.work_u(k) : 0.0f;
    }
    // the transverse velocity goes with the flow
    for (int k = 1; k <= L.n; ++k) {
      const int from = upstream(k, L.U(k));
      m.work_h(k) = L.deck(k) && L.inside(from) ? L.V(from) : 0.0f;
    }
    for (int k = 1; k <= L.n; ++k) L.V(k) = m.work_h(k);
    return true;
  }
};

// The in-plane accelerations of the moving deck over dt; the largest depth of the wet cells.
float accelerate(GreenWaterModule& m, const GreenwaterMotion& mo, float dt) {
  const float nx = m.deck_normal[0], nz = m.deck_normal[2];
  const float wx = mo.w[0], wy = mo.w[1], wz = mo.w[2];
  const float* ac = mo.acc;
  float hmax = 0;
  for (int j = 1; j <= m.ny_grn; ++j)
    for (int i = 1; i <= m.nx_grn; ++i) {
      if (m.iwet_grn(i, j) == 0 || m.h_grn()(i, j) < GRN_DRY) continue;
      const float xp = m.xct_grn(1, i, j), y = m.xct_grn(2, i, j), z = m.xct_grn(3, i, j);
      const float xs = (xp + nx * z) / nz;
      const float Ax = -ac[0] - mo.g[0] - wy * (wx * y - wy * xs) + wz * (wz * xs - wx * z) - ac[4] * z + ac[5] * y;
      const float Ay = -ac[1] - mo.g[1] - wz * (wy * z - wz * y) + wx * (wx * y - wy * xs) - ac[5] * xs + ac[3] * z;
      const float us = m.u0_grn()(i, j), vs = m.v0_grn()(i, j);
      const float u = m.u_grn()(i, j), v = m.v_grn()(i, j);
      m.u_grn()(i, j) = u + dt / 6.0f * ((Ax + 2.0f * wz * vs) + (Ax + 2.0f * wz * v) + 4.0f * (Ax + wz * (v + vs)));
      m.v_grn()(i, j) = v + dt / 6.0f * ((Ay - 2.0f * wz * us) + (Ay - 2.0f * wz * u) + 4.0f * (Ay - wz * (u + us)));
      hmax = std::max(hmax, m.h_grn()(i, j));
    }
  return hmax;
}

}  // namespace

float GREENWATER_FLOW(const GreenwaterFlowArgs& a, GreenWaterModule& m, float dt) {
  m.dtlim_grn = GRN_HUGE;
  m.hmax_grn = 0;
  for (int pass = 1; pass <= 2; ++pass) {
    const float r = m.uniform();
    const float off = std::fabs(r - 0.5f) * static_cast<float>(m.deck.offset_sign);
    if (off < 0) m.deck.offset_sign = 1;
    if (off > 0) m.deck.offset_sign = -1;
    Sweep s{a, dt, a.DX_GRN, off};
    for (int j = 1; j <= m.ny_grn; ++j)
      if (!s.line(Line{m, true, j, m.nx_grn}, a.motion)) return m.dtlim_grn = s.dtlim;
    for (int i = 1; i <= m.nx_grn; ++i)
      if (!s.line(Line{m, false, i, m.ny_grn}, a.motion)) return m.dtlim_grn = s.dtlim;
    m.dtlim_grn = s.dtlim;
    const float hmax = accelerate(m, a.motion, dt);
    if (pass == 2) m.hmax_grn = hmax;
  }
  return m.dtlim_grn;
}

}  // namespace kelvo::solver
