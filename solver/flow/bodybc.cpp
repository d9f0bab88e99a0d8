// Body boundary condition of a pass.
#include "solver/flow/bodybc.hpp"

#include <algorithm>
#include <cmath>

namespace kelvo::solver {

namespace {
Vec3 normal_of(const BodyConditionInputs& in, int k) {
  const FArray<float, 2>& nv = *in.nvec;
  return {nv(1, k), nv(2, k), nv(3, k)};
}

Vec3 point_of(const FArray<float, 2>& x, int k) { return {x(1, k), x(2, k), x(3, k)}; }

// Normal velocity of the input components at the moved point m (z limited to the mean surface),
// its horizontal part turned by the yaw angle theta.
float calm_ilin3_vn(const BodyConditionInputs& in, int m, const Vec3& n, float theta) {
  const FArray<float, 2>& xm = *in.xct_moved;
  float u = 0, v = 0, w = 0;
  waves::iwave_lin_uvw(0, xm(1, m), xm(2, m), std::min(xm(3, m), 0.0f), in.t, in.components, u, v, w);
  const float c = std::cos(theta), s = std::sin(theta);
  const float ut = u * c + v * s, vt = v * c - u * s;
  return ut * n[0] + vt * n[1] + w * n[2];
}

// The symmetric (ws) and antisymmetric (wa) incident normal velocity at coefficient k.
void incident_vn(const BodyConditionInputs& in, int k, int sdis_level, float& ws, float& wa) {
  const Vec3 n = normal_of(in, k);
  ws = wa = 0.0f;
  if (in.iwave.model != 0) {
    if (in.isym != 0) {
      ws = IWAVE_VN_SYM(k, n, in.iwave);
      wa = IWAVE_VN_ASYM(k, n, in.iwave);
    } else {
      const FArray<float, 2>& V = *in.iwave.vel;
      ws = V(1, k) * n[0] + V(2, k) * n[1] + V(3, k) * n[2];
    }
  } else if (in.ILIN == 3) {
    const float theta = (*in.sdis)(sdis_level, 6);
    const float w1 = calm_ilin3_vn(in, k, n, theta);
    if (in.isym != 0) {
      const float w2 = calm_ilin3_vn(in, k + in.ntot, {n[0], -n[1], n[2]}, theta);
      ws = (w1 + w2) / 2.0f;
      wa = (w1 - w2) / 2.0f;
    } else {
      ws = w1;
    }
  } else {
    const FArray<float, 2>& xm = *in.xct_moved;
    waves::iwave_lin_bodybc(in.nmot, in.isym, k, xm(1, k), xm(2, k), xm(3, k), in.t, in.components, *in.nvec, ws);
    if (in.isym != 0)
      waves::iwave_lin_bodybc2(in.nmot, k, xm(1, k), xm(2, k), xm(3, k), in.t, in.components, *in.nvec, wa);
  }
}

bool incident_term_on(const BodyConditionInputs& in) { return in.imotion == 1 || in.MODE < 0; }
}  // namespace

float IWAVE_VN_SYM(int k, const Vec3& n, const WaveObjectView& iwave) {
  const FArray<float, 2>& V = *iwave.vel;
  const int m = k + iwave.nhalf;
  return 0.5f * ((V(1, k) + V(1, m)) * n[0] + (V(2, k) - V(2, m)) * n[1] + (V(3, k) + V(3, m)) * n[2]);
}

float IWAVE_VN_ASYM(int k, const Vec3& n, const WaveObjectView& iwave) {
  const FArray<float, 2>& V = *iwave.vel;
  const int m = k + iwave.nhalf;
  return 0.5f * ((V(1, k) - V(1, m)) * n[0] + (V(2, k) + V(2, m)) * n[1] + (V(3, k) - V(3, m)) * n[2]);
}

float BODYBC_PANEL_SYM(int k, const BodyConditionInputs& in, int wet, int sdis_level) {
  const Vec3 n = normal_of(in, k);
  float v = 0.0f;
  if (in.IFSBC == 1 && in.MSTEADY == 1)
    v = (1.0f - (*in.base_wflux)(k)) * (*in.fvx)(k) * n[0];
  else if (in.IFSBC == -1)
    v = (*in.fvx)(k) * n[0];
  if (wet == 0) return v;
  if (incident_term_on(in)) {
    float ws = 0, wa = 0;
    incident_vn(in, k, sdis_level, ws, wa);
    v = v - ws;
  }
  if (prop_count() > 0) v = v - prop_vn_sym(point_of(*in.xct, k), n, in.t);
  return v;
}

float BODYBC_PANEL_ASYM(int k, const BodyConditionInputs& in, int wet, int sdis_level) {
  if (wet == 0) return 0.0f;
  float v = 0.0f;
  if (incident_term_on(in)) {
    float ws = 0, wa = 0;
    incident_vn(in, k, sdis_level, ws, wa);
    v = -wa;
  }
  if (prop_count() > 0) v = v - prop_vn_asym(point_of(*in.xct, k), normal_of(in, k), in.t);
  return v;
}

void BODYBC(const BodyConditionInputs& in, const SheetLayout& sheets, const BvpProblem& sym, const BvpProblem& anti) {
  const FArray<int, 1>& indom = *in.indom;
  const bool do_anti = in.isym != 0 && in.ntota == in.ntot;
  int offset = 0;
  for (int sh = 1; sh <= sheets.nsheet; ++sh) {
    const int count = (*sheets.count)(sh);
    if ((*sheets.type)(sh) == 2) {
      const int wet = (*sheets.patch_flag)(sh);
      for (int k = offset + 1; k <= offset + count; ++k) {
        const float vs = (indom(k) == 0 || in.sym_select == -1) ? 0.0f : BODYBC_PANEL_SYM(k, in, wet, 5);
        (*sym.bvp_hist_b)(5, k) = vs;
        (*sym.bvp_known)(k) = vs;
        (*sym.bvp_hist_c)(5, k) = (*sym.bvp_sol)(k);
        if (!do_anti) continue;
        const float va = (indom(k) == 0 || in.sym_select == 1) ? 0.0f : BODYBC_PANEL_ASYM(k, in, wet, 5);
        (*anti.bvp_hist_b)(5, k) = va;
        (*anti.bvp_known)(k) = va;
        (*anti.bvp_hist_c)(5, k) = (*anti.bvp_sol)(k);
      }
    }
    offset += count;
  }
}

}  // namespace kelvo::solver
