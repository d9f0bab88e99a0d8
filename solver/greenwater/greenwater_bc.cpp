// The deck-edge condition: the height of the sea surface above each deck-edge face and the
// velocity of that water relative to the deck, in deck axes.
#include <algorithm>
#include <cmath>

#include "panel_model/panel_model.hpp"
#include "solver/greenwater/greenwater.hpp"

namespace kelvo::solver {

namespace {
// Corner that ends each panel edge, counted from 1; entry 0 is a filler. Edge 4 closes the loop
// from corner 4 back to corner 1.
constexpr int kNext[5] = {0, 2, 3, 4, 1};
}

void DECK_EDGE_INFLOW(const GreenwaterBcArgs& a, const GreenWaterModule& m, int pan, int edge, int fs, int side,
                      const float ship[3], float& h, float& u, float& v, float& w) {
  h = u = v = w = 0;
  if (fs == 0) return;  // no free-surface point near this edge: no water comes over it
  // Panel numbers carry an offset of ncoll, so i counts the dry panels from 1.
  const int i = pan - m.ncoll;
  const float* c = &m.dry_corners(1, i);
  const int k1 = edge, k2 = kNext[edge];
  // Corners are stored as four x, four y, then four z: edge 4 averages c[3] and c[0] for x. The
  // bulwark is added before the rotation, so its top tilts with the ship.
  float mp[3] = {0.5f * (c[k1 - 1] + c[k2 - 1]), 0.5f * (c[k1 + 3] + c[k2 + 3]),
                 0.5f * (c[k1 + 7] + c[k2 + 7]) + a.BULWARK};
  if (a.nmot > 6 && a.flex_mode) {
    for (int k = 7; k <= a.nmot; ++k) {
      float d[3] = {0, 0, 0};
      a.flex_mode(k, m.npan_wet + i, d);
      for (int r = 0; r < 3; ++r) mp[r] += a.sdis[k - 1] * d[r];
    }
  }
  float P[3];
  for (int r = 0; r < 3; ++r) P[r] = ship[r] + a.Q[r] * mp[0] + a.Q[r + 3] * mp[1] + a.Q[r + 6] * mp[2];
  const bool mirror = m.isym > 0 && side == -1;
  // Mirrored points have their own positions ncoll columns further on, while the other arrays are
  // still read at fs.
  const int fp = mirror ? m.ncoll + fs : fs;
  float eta = 0, vi[3] = {0, 0, 0};
  a.wave(a.fs_pos(1, fp), a.fs_pos(2, fp), a.t, eta, vi);
  // Yaw turns the horizontal velocity into the ship's heading: at 90 degrees, (1, 0) becomes (0,
  // -1).
  const float psi = a.sdis[5], cp = std::cos(psi), sp = std::sin(psi);
  const float dUx = vi[0] - a.U(1, fs), dUy = vi[1] - a.U(2, fs);
  const float c1 = cp * dUx + sp * dUy, c2 = -sp * dUx + cp * dUy;
  float av[3];
  if (a.WET_PAN == 0) {
    // Water not above the bulwark top leaves all four outputs at the zeros set on entry.
    if (eta <= P[2]) return;
    h = eta - P[2];
    av[0] = c1, av[1] = c2, av[2] = vi[2];
  } else {
    float zs = 0, za = 0, vs[3] = {0, 0, 0}, va[3] = {0, 0, 0}, W[2] = {0, 0}, S[3] = {0, 0, 0}, A[3] = {0, 0, 0};
    a.disturbance(fs, zs, za, vs, va, W, S, A);
    // The antisymmetric part changes sign on the mirrored side, so one stored solution serves both
    // sides.
    eta += m.isym <= 0 ? zs : mirror ? zs - za : zs + za;
    if (eta <= P[2]) return;
    h = eta - P[2];
    if (m.isym <= 0) {
      av[0] = vs[0] + W[0] + c1 + S[0] + A[0];
      av[1] = vs[1] + W[1] + c2 + S[1] + A[1];
      av[2] = vi[2] + S[2] + A[2] + vs[2];
    } else if (!mirror) {
      av[0] = vs[0] + va[0] + W[0] + c1 + S[0] + A[0];
      av[1] = vs[1] + va[1] + W[1] + c2 + S[1] + A[1];
      av[2] = vi[2] + S[2] + A[2] + vs[2] + va[2];
    } else {
      av[0] = vs[0] - va[0] + W[0] + c1 + S[0] - A[0];
      av[1] = vs[1] - va[1] - W[1] + c2 + A[1] - S[1];
      av[2] = vi[2] + S[2] - A[2] + vs[2] - va[2];
    }
  }
  float b[3];
  for (int r = 0; r < 3; ++r) b[r] = a.EUL[r] * av[0] + a.EUL[r + 3] * av[1] + a.EUL[r + 6] * av[2];
  const float omega[3] = {a.svel[3], a.svel[4], a.svel[5]};
  const float rp[3] = {a.xct(1, fs), a.WET_PAN != 0 && mirror ? -a.xct(2, fs) : a.xct(2, fs), a.xct(3, fs)};
  float wr[3];
  panel_model::CROSS_PRODUCT(omega, rp, wr);
  float rel[3];
  // Subtracting the deck's translation and its rotation about the origin of rp leaves the velocity
  // seen from the deck.
  for (int r = 0; r < 3; ++r) rel[r] = b[r] - a.svel[r] - wr[r];
  const float nx = m.deck_normal[0], nz = m.deck_normal[2];
  // Turns x and z into the deck plane; with nx = 0 and nz = 1 they pass unchanged.
  u = nz * rel[0] - nx * rel[2];
  v = rel[1];
  w = nx * rel[0] + nz * rel[2];
}

void GREENWATER_BC(const GreenwaterBcArgs& a, GreenWaterModule& m, float X_GRN, float DX_GRN) {
  const float ship[3] = {a.xt + a.sdis[0], a.yt + a.sdis[1], a.sdis[2]};
  auto face = [&](GreenEdge& e, int f) {
    float h, u, v, w;
    DECK_EDGE_INFLOW(a, m, e.iedge_pan[f], e.iedge_no[f], e.iedge_fs[f], e.iedge_side[f], ship, h, u, v, w);
    if (h > GRN_DRY) {
      e.hedge[f] = h;
      e.uedge[f][0] = u, e.uedge[f][1] = v, e.uedge[f][2] = std::max(w, 0.0f);
      // The maximum only grows here; GREENWATER_FLOW resets it at its start.
      m.hmax_grn = std::max(m.hmax_grn, h);
    } else {
      e.hedge[f] = 0;
      e.uedge[f][0] = e.uedge[f][1] = e.uedge[f][2] = 0;
    }
  };
  const float dxd = DX_GRN;
  for (int iy = 1; iy <= m.ny_grn; ++iy)
    for (int ix = 1; ix <= m.nx_grn; ++ix) {
      GreenEdge& e = m.bcx_grn(ix, iy);
      // Skips the first face of cells centred half a cell past X_GRN, where the sweep sets its own
      // boundary: with X_GRN = 10 and DX_GRN = 2, those centred at 11.
      if (std::fabs(m.xct_grn(1, ix, iy) - 0.5f * dxd - X_GRN) > 0.01f * dxd && e.iedge_pan[0] != 0) face(e, 0);
      if (e.iedge_pan[1] != 0) face(e, 1);
    }
  for (int ix = 1; ix <= m.nx_grn; ++ix)
    for (int iy = 1; iy <= m.ny_grn; ++iy) {
      GreenEdge& e = m.bcy_grn(ix, iy);
      if (e.iedge_pan[0] != 0) face(e, 0);
      if (e.iedge_pan[1] != 0) face(e, 1);
    }
}

}  // namespace kelvo::solver
