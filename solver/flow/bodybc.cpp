// Body boundary condition of a pass.
#include "solver/flow/bodybc.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/team.hpp"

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
    if (in.isym != 0)
      waves::iwave_lin_bodybc_parts(k, xm(1, k), xm(2, k), xm(3, k), in.t, in.components, *in.nvec, ws, wa);
    else
      waves::iwave_lin_bodybc(in.nmot, 0, k, xm(1, k), xm(2, k), xm(3, k), in.t, in.components, *in.nvec, ws);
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

namespace {
// The steady term of the symmetric value at coefficient k (normal n).
float steady_vn(const BodyConditionInputs& in, int k, const Vec3& n) {
  if (in.IFSBC == 1 && in.MSTEADY == 1) return (1.0f - (*in.base_wflux)(k)) * (*in.fvx)(k) * n[0];
  if (in.IFSBC == -1) return (*in.fvx)(k) * n[0];
  return 0.0f;
}

// The symmetric (vs) and antisymmetric (va) value of hull coefficient k, each only when asked
// for (else left alone): the incident wave's two halves come from one evaluation.
// (wave: the incident pair of incident_vn when the caller has it, else nullptr)
void panel_values(int k, const BodyConditionInputs& in, int wet, int sdis_level, bool want_sym, bool want_anti,
                  float& vs, float& va, const float* wave = nullptr) {
  const Vec3 n = normal_of(in, k);
  if (want_sym) vs = steady_vn(in, k, n);
  if (want_anti) va = 0.0f;
  if (wet == 0) return;
  if (incident_term_on(in)) {
    float ws = 0, wa = 0;
    if (wave != nullptr) ws = wave[0], wa = wave[1];
    else incident_vn(in, k, sdis_level, ws, wa);
    if (want_sym) vs = vs - ws;
    if (want_anti) va = -wa;
  }
  if (prop_count() > 0) {
    const Vec3 p = point_of(*in.xct, k);
    if (want_sym) vs = vs - prop_vn_sym(p, n, in.t);
    if (want_anti) va = va - prop_vn_asym(p, n, in.t);
  }
}
}  // namespace

float BODYBC_PANEL_SYM(int k, const BodyConditionInputs& in, int wet, int sdis_level) {
  float vs = 0, va = 0;
  panel_values(k, in, wet, sdis_level, true, false, vs, va);
  return vs;
}

float BODYBC_PANEL_ASYM(int k, const BodyConditionInputs& in, int wet, int sdis_level) {
  float vs = 0, va = 0;
  panel_values(k, in, wet, sdis_level, false, true, vs, va);
  return va;
}

namespace {

// The coefficients of a run of a hull sheet whose incident pair comes from the sums of both parts
// of the input components at their moved points (incident_vn's last branch), those sums for all
// of them in one kernel call.
struct RunWave {
  std::vector<int> row, ipan;
  std::vector<float> x, y, z, ws, wa;
};

bool batched_wave(const BodyConditionInputs& in, int wet) {
  return wet != 0 && incident_term_on(in) && in.iwave.model == 0 && in.ILIN != 3 && in.isym != 0;
}

}  // namespace

void BODYBC(const BodyConditionInputs& in, const SheetLayout& sheets, const BvpProblem& sym, const BvpProblem& anti) {
  const FArray<int, 1>& indom = *in.indom;
  const bool do_anti = in.isym != 0 && in.ntota == in.ntot;
  // runs of coefficients side by side on the stage's team: each writes only its own entries, and
  // the incident wave answers each from its arguments alone (the propellers' sums are taken on
  // the caller)
  constexpr int kRun = 32;
  const int threads = prop_count() > 0 ? 1 : team::stage_threads();
  int offset = 0;
  for (int sh = 1; sh <= sheets.nsheet; ++sh) {
    const int count = (*sheets.count)(sh);
    if ((*sheets.type)(sh) == 2) {
      const int wet = (*sheets.patch_flag)(sh);
      const bool batched = batched_wave(in, wet);
      const int runs = (count + kRun - 1) / kRun;
      // without the incident wave a coefficient takes too little to be handed out
      const int t = wet != 0 && incident_term_on(in) ? threads : 1;
      team::for_each(t, runs, 4, 1, [&, offset, wet, batched](long r) {
        const int k0 = offset + 1 + static_cast<int>(r) * kRun, k1 = std::min(offset + count, k0 + kRun - 1);
        auto wanted = [&](int k, bool& want_sym, bool& want_anti) {
          const bool on = indom(k) != 0;
          want_sym = on && in.sym_select != -1;
          want_anti = do_anti && on && in.sym_select != 1;
          return want_sym || want_anti;
        };
        thread_local RunWave w;
        if (batched) {
          const FArray<float, 2>& xm = *in.xct_moved;
          w.row.assign(static_cast<std::size_t>(k1 - k0 + 1), -1);
          w.ipan.clear(), w.x.clear(), w.y.clear(), w.z.clear();
          for (int k = k0; k <= k1; ++k) {
            bool ws = false, wa = false;
            if (!wanted(k, ws, wa)) continue;
            w.row[static_cast<std::size_t>(k - k0)] = static_cast<int>(w.x.size());
            w.ipan.push_back(k);
            w.x.push_back(xm(1, k));
            w.y.push_back(xm(2, k));
            w.z.push_back(xm(3, k));
          }
          w.ws.resize(w.x.size());
          w.wa.resize(w.x.size());
          waves::iwave_lin_bodybc_parts_points(w.ipan, w.x, w.y, w.z, in.t, in.components, *in.nvec, w.ws, w.wa);
        }
        for (int k = k0; k <= k1; ++k) {
          // both values from one evaluation of the incident wave
          bool want_sym = false, want_anti = false;
          float vs = 0.0f, va = 0.0f;
          if (wanted(k, want_sym, want_anti)) {
            float pair[2];
            const float* wave = nullptr;
            if (batched) {
              const auto z = static_cast<std::size_t>(w.row[static_cast<std::size_t>(k - k0)]);
              pair[0] = w.ws[z], pair[1] = w.wa[z];
              wave = pair;
            }
            panel_values(k, in, wet, 5, want_sym, want_anti, vs, va, wave);
          }
          (*sym.bvp_hist_b)(5, k) = vs;
          (*sym.bvp_known)(k) = vs;
          (*sym.bvp_hist_c)(5, k) = (*sym.bvp_sol)(k);
          if (!do_anti) continue;
          (*anti.bvp_hist_b)(5, k) = va;
          (*anti.bvp_known)(k) = va;
          (*anti.bvp_hist_c)(5, k) = (*anti.bvp_sol)(k);
        }
      });
    }
    offset += count;
  }
}

}  // namespace kelvo::solver
