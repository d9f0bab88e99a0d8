// The main program's entries of green water: the deck set-up that PRELIM calls and the steps of
// the pressure step bound to the module.
#include <algorithm>

#include "panel_model/kinematics.hpp"
#include "panel_model/panel_model.hpp"
#include "solver/core/arrays.hpp"
#include "solver/greenwater/greenwater.hpp"
#include "solver/core/run_units.hpp"

namespace kelvo::solver {

void set_greenwater_panel_main_call(input::KelvoInp& items, RunControl&) {
  const panel_model::Grid& g = panel_model::grid;
  const SolverArraysModule& m = arrays;
  const int npan_dry = solve_main_state.npan_dry;
  // the dry panels' corners follow the point slots of the whole model
  FArray<float, 2> corners(12, std::max(npan_dry, 1));
  for (int i = 1; i <= npan_dry; ++i)
    for (int r = 1; r <= 12; ++r) corners(r, i) = g.panel_corners(r, m.ntot_full + i);
  const panel_model::MeshTransform& t = g.mesh_transform;
  GreenwaterPanelArgs a{.unit = LISTING_UNIT, .ncoll = m.ntot, .npan_wet = g.nbody, .npan_dry = npan_dry,
                        .isym = solve_main_state.isym, .dry_corners = corners, .panel_normal = g.body_nvec,
                        .xcte = g.body_centroid, .xct = g.xct, .X_GRN = items.X_GRN, .DX_GRN = items.DX_GRN,
                        .NPRESS_GRN = items.NPRESS_GRN, .XPRESS_GRN = items.XPRESS_GRN,
                        .YPRESS_GRN = items.YPRESS_GRN, .ZPRESS_GRN = items.ZPRESS_GRN, .ox = t.x0, .oy = t.y0,
                        .oz = t.z0, .a1 = t.angle_x, .a2 = t.angle_y, .a3 = t.angle_z,
                        .rotate_first = t.rotate_first};
  SET_GREENWATER_PANEL(a, greenwater_state);
  greenwater_state.deck.offset_sign = 1;
}

void greenwater_deck_point(int k, float& pressure, float& height) {
  GreenWaterModule& d = greenwater_state;
  pressure = height = 0.0f;
  if (k < 1 || k > d.ipress_grn.ubound(1)) return;
  // the cell the set-up snapped the point to; none without the deck set-up
  const int ix = d.ipress_grn(k, 1), iy = d.ipress_grn(k, 2);
  const FArray<float, 2>& p = d.p_grn();
  const FArray<float, 2>& h = d.h_grn();
  auto inside = [ix, iy](const FArray<float, 2>& f) {
    return !f.empty() && ix >= f.lbound(1) && ix <= f.ubound(1) && iy >= f.lbound(2) && iy <= f.ubound(2);
  };
  if (inside(p)) pressure = p(ix, iy);
  if (inside(h)) height = h(ix, iy);
}

FArray<float, 2> greenwater_base_flow(const FArray<float, 1>& bf_vx, const FArray<float, 1>& bf_vy) {
  const int n = static_cast<int>(std::min(bf_vx.size(), bf_vy.size()));
  FArray<float, 2> U(2, std::max(n, 1));
  for (int p = 1; p <= n; ++p) U(1, p) = bf_vx(p), U(2, p) = bf_vy(p);
  return U;
}

void bind_greenwater_pass(const input::KelvoInp& items, const GreenwaterPassInputs& in, GreenWaterModule& m,
                          GreenwaterPass& pass) {
  const int nmot = static_cast<int>(in.sdis.extent(2)), E = in.level;
  pass.sdis.assign(static_cast<std::size_t>(nmot), 0.0f);
  pass.svel.assign(static_cast<std::size_t>(nmot), 0.0f);
  for (int k = 1; k <= nmot; ++k) {
    pass.sdis[k - 1] = in.sdis(E, k);
    pass.svel[k - 1] = in.svel(E, k);
  }
  GreenwaterFlowArgs& f = pass.flow;
  f.NTYPE_GRN = items.NTYPE_GRN, f.X_GRN = items.X_GRN, f.DX_GRN = items.DX_GRN, f.BULWARK = items.BULWARK;
  for (int d = 0; d < 3; ++d) {
    f.motion.w[d] = in.svel(E, 4 + d);
    f.motion.g[d] = in.EUL(d + 1, 3);
  }
  for (int k = 0; k < 6; ++k) f.motion.acc[k] = in.sacc(E, k + 1);
  pass.bc = std::make_unique<GreenwaterBcArgs>(GreenwaterBcArgs{
      .nmot = nmot, .WET_PAN = items.WET_PAN, .t = in.t, .BULWARK = items.BULWARK, .sdis = pass.sdis.data(),
      .svel = pass.svel.data(), .xt = in.x0tvg(E), .yt = in.y0tvg(E), .Q = in.EULT.data(), .EUL = in.EUL.data(),
      .fs_pos = in.fs_pos, .xct = in.xct, .U = in.U, .wave = in.wave,
      // a flexible mode moves the deck edge with its displacement at the panel's point
      .flex_mode = [](int k, int p, float d[3]) {
        const int q = panel_model::grid.body_point_index(p);
        for (int r = 0; r < 3; ++r) d[r] = q >= 1 ? panel_model::kinematics.dxct(r + 1, k, q) : 0.0f;
      }});
  if (items.WET_PAN != 0) {
    const FArray<float, 1>* mv = &in.mode_vel;
    const FArray<float, 1>* md = &in.mode_dis;
    // zs, za: elevation; vs, va: velocity of the symmetric and antisymmetric problem at level E;
    // w: the steady frame velocity; s, an: the local-flow velocities of the symmetric and of the
    // antisymmetric modes times their velocities and displacements
    pass.bc->disturbance = [E, nmot, mv, md](int p, float& zs, float& za, float vs[3], float va[3], float w[2],
                                             float s[3], float an[3]) {
      const SolverArraysModule& A = arrays;
      auto has = [p](const auto& f, int dim) { return p >= 1 && p <= static_cast<int>(f.extent(dim)); };
      zs = has(A.fs_hist_a, 2) ? A.fs_hist_a(E, p) : 0.0f;
      za = has(A.fs_hist_a_asym, 2) ? A.fs_hist_a_asym(E, p) : 0.0f;
      for (int d = 1; d <= 3; ++d) {
        vs[d - 1] = has(A.POT_HISTORY, 3) ? A.POT_HISTORY(E, d, p) : 0.0f;
        va[d - 1] = has(A.POT_HISTORY_ASYM, 3) ? A.POT_HISTORY_ASYM(E, d, p) : 0.0f;
        s[d - 1] = an[d - 1] = 0.0f;
      }
      w[0] = has(A.fvx, 1) ? A.fvx(p) : 0.0f;
      w[1] = has(A.fvy, 1) ? A.fvy(p) : 0.0f;
      if (!has(A.v1loc, 3) || !has(A.v2loc, 3)) return;
      for (int k = 1; k <= nmot; ++k) {
        float* g = A.mode_is_sym(k) ? s : an;
        for (int d = 1; d <= 3; ++d) g[d - 1] += A.v1loc(d, k, p) * (*mv)(k) + A.v2loc(d, k, p) * (*md)(k);
      }
    };
  }
  const GreenwaterBcArgs* bc = pass.bc.get();
  const GreenwaterFlowArgs* fl = &pass.flow;
  const float X_GRN = items.X_GRN, DX_GRN = items.DX_GRN;
  const FArray<float, 2>* normal = &in.panel_normal;
  const FArray<float, 2>* xcte = &in.xcte;
  FArray<float, 1>* pgrn = &in.pgrn_pan;
  // a pass in which the deck flow does not run leaves no green-water pressure on the deck panels
  pass.model.edge_height = [bc, &m, X_GRN, DX_GRN, pgrn, depth = items.DEPTH_GRN] {
    GREENWATER_BC(*bc, m, X_GRN, DX_GRN);
    if (!(m.hmax_grn > depth)) pgrn->fill(0.0f);
    return m.hmax_grn;
  };
  pass.model.flow = [fl, &m](float dt) { return GREENWATER_FLOW(*fl, m, dt); };
  pass.model.effective_gravity = [fl, &m] { GREENWATER_GEFF(fl->motion, m); };
  pass.model.pressure = [&m, normal, xcte, pgrn, X_GRN] {
    GREENWATER_PRESSURE(m, m.npan_wet, X_GRN, *normal, *xcte, *pgrn);
  };
}

}  // namespace kelvo::solver
