// The regulators' entries in the run: the pass of the force step and the end-of-step commit,
// with what they gather of the panel model, the flow and the waves.
#include <cmath>

#include "panel_model/panel_model.hpp"
#include "solver/core/arrays.hpp"
#include "solver/core/force_context.hpp"
#include "solver/regulators/regulators.hpp"
#include "input/inslv.hpp"
#include "waves/iwave.hpp"
#include "waves/lin_kernels.hpp"

namespace kelvo::solver {

namespace {

// Slots 21 to 41 of hull panel J: base flow, local flow (symmetric, antisymmetric modes),
// memory flow of both problems, incident wave: the velocity the wave object holds for the
// panel's entry, or in calm water the sum of the linear components, each split into its
// symmetric and antisymmetric parts on a model mirrored in y = 0.
void hull_flow_of_run(int J, int kind, float t, const FArray<float, 2>& sdis, const FArray<float, 2>& svel,
                      const waves::lin_components& L, float* s) {
  const SolverArraysModule& a = arrays;
  const panel_model::Grid& g = panel_model::grid;
  auto slot = [&](int n) -> float& { return s[n - 1]; };
  if (J < 1 || J > a.bf_vx.ubound(1) || J > panel_model::grid.panel_frame.ubound(2)) return;
  slot(21) = a.bf_vx(J), slot(22) = a.bf_vy(J), slot(23) = a.bf_vz(J);
  if (a.v1loc.size() > 0 && J <= a.v1loc.ubound(3)) {
    for (int k = 1; k <= a.nmot; ++k) {
      const int base = a.mode_is_sym(k) ? 24 : 27;
      for (int r = 1; r <= 3; ++r) slot(base + r - 1) += svel(5, k) * a.v1loc(r, k, J) + sdis(5, k) * a.v2loc(r, k, J);
    }
  }
  const int level = kind + 3;
  float frame[9];
  for (int n = 1; n <= 9; ++n) frame[n - 1] = g.panel_frame(n, J);
  auto memory = [&](const FArray<float, 2>& coef, const FArray<float, 2>& known, int base) {
    if (coef.size() == 0 || J > known.ubound(2)) return;
    float q[9];
    for (int n = 1; n <= 9; ++n) {
      const int sc = g.spline_stencil(n, J);
      q[n - 1] = sc >= 1 && sc <= coef.ubound(2) ? coef(level, sc) : 0.0f;
    }
    const std::array<float, 3> v = memory_flow_velocity(q, known(level, J), frame);
    for (int r = 0; r < 3; ++r) slot(base + r) = v[static_cast<std::size_t>(r)];
  };
  memory(a.bvp_hist_a, a.bvp_hist_b, 30);
  if (g.isym == 1) memory(a.bvp_hist_a_asym, a.bvp_hist_b_asym, 33);
  const float x = g.xct(1, J), y = g.xct(2, J), z = g.xct(3, J);
  const waves::IWave& w = waves::iwave;
  if (!waves::iwave_calm(w)) {
    // the velocity the wave object holds for the panel's entry; on a mirrored model its
    // symmetric part (x and z averaged with the mirror entry's, y the half-difference) and
    // its antisymmetric part (x and z the half-difference, y averaged)
    const int m = J + w.nhalf;
    if (J > w.vel.ubound(2)) return;
    if (g.isym == 1 && m <= w.vel.ubound(2)) {
      slot(36) = 0.5f * (w.vel(1, J) + w.vel(1, m));
      slot(37) = 0.5f * (w.vel(2, J) - w.vel(2, m));
      slot(38) = 0.5f * (w.vel(3, J) + w.vel(3, m));
      slot(39) = 0.5f * (w.vel(1, J) - w.vel(1, m));
      slot(40) = 0.5f * (w.vel(2, J) + w.vel(2, m));
      slot(41) = 0.5f * (w.vel(3, J) - w.vel(3, m));
    } else {
      for (int r = 0; r < 3; ++r) slot(36 + r) = w.vel(r + 1, J);
    }
  } else if (L.n > 0) {
    float full[3], sym[3];
    waves::iwave_lin_uvw(0, x, y, z, t, L, full[0], full[1], full[2]);
    if (g.isym == 1) {
      waves::iwave_lin_uvw(1, x, y, z, t, L, sym[0], sym[1], sym[2]);
    } else {
      for (int r = 0; r < 3; ++r) sym[r] = full[r];
    }
    for (int r = 0; r < 3; ++r) slot(36 + r) = sym[r], slot(39 + r) = full[r] - sym[r];
  }
}

}  // namespace

void fin_forces_pass(const ForceContext& c, ForceModule& f) {
  RegsPass p;
  p.nmot = c.nmot;
  p.kind = c.stage;
  p.t = c.t;
  p.dt = c.items.TSTEP;
  p.U = c.items.SPEEDX;
  p.ILIN = c.items.ILIN;
  p.sdis = &c.sdis;
  p.svel = &c.svel;
  p.sacc = &c.sacc;
  p.x0tvg = &c.x0tvg;
  p.y0tvg = &c.y0tvg;
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 3; ++k) p.R[r][k] = p.M[r][k] = p.N[r][k] = c.EUL(r + 1, k + 1);
  const waves::lin_components L = waves::make_lin_components(
      c.items.NOMEGA, input::inslv.wave_omega, c.items.BETA, c.items.AMPLTD, c.items.PHASE, input::inslv.wave_k);
  p.wave = [L](const float q[3], float t, float& eta, float vel[3]) {
    eta = 0.0f;
    vel[0] = vel[1] = vel[2] = 0.0f;
    if (waves::iwave_calm(waves::iwave)) {
      if (L.n > 0) waves::iwave_lin_vel(q[0], q[1], q[2], t, L, eta, vel[0], vel[1], vel[2]);
      return;
    }
    const waves::Point pt = {q[0], q[1], q[2]};
    float v[3], acc[3];
    waves::iwave_kin(pt, t, waves::iwave, eta, v, acc);
    for (int r = 0; r < 3; ++r) vel[r] = v[r];
  };
  const FArray<float, 2>& sdis = c.sdis;
  const FArray<float, 2>& svel = c.svel;
  const float t = c.t;
  p.hull_flow = [&sdis, &svel, t, L](int J, bool, int kind, float* s) {
    hull_flow_of_run(J, kind, t, sdis, svel, L, s);
  };
  p.hull_panel = [](int J, float q[3], float& frame_speed) {
    const SolverArraysModule& a = arrays;
    const panel_model::Grid& g = panel_model::grid;
    q[0] = q[1] = q[2] = 0.0f;
    frame_speed = 0.0f;
    if (J < 1 || J > g.xct.ubound(2)) return;
    for (int r = 0; r < 3; ++r) q[r] = g.xct(r + 1, J);
    if (J <= a.fvx.ubound(1)) frame_speed = std::hypot(a.fvx(J), a.fvy(J));
  };
  if (f.Fregs.extent(1) != c.nmot) f.Fregs = FArray<float, 1>(c.nmot);
  REGS(p, f.Fregs);
}

void regs_update_main_call(input::KelvoInp& items, RunControl& runctl) {
  (void)items;
  (void)runctl;
  REGS_UPDATE();
}

}  // namespace kelvo::solver
