// geticv and getic0: the influence of every unknown of the B-spline sheets at one field point,
// from the twelve panel integrals of vquadr (direct pass, mirror pass for half models) and
// the fixed B-spline weights of the panels in each unknown's support.
#include "setup/influence.hpp"
#include "setup/influence_detail.hpp"

namespace kelvo::setup {

namespace {

using detail::gd;
using detail::gq;
using detail::gw;

// Weights of the six parameter moments I, Iu, Iv, Iuu, Ivv, Iuv for a panel at stencil
// position (i, j) (0-based) of an unknown, with the term switches applied:
// constant w_i w_j; first order d_i w_j, w_i d_j; second order q_i w_j, w_i q_j, d_i d_j.
struct GatherWeights {
  float w[9][6];
  explicit GatherWeights(const int ispline[3]) {
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) {
        float* c = w[i + 3 * j];
        const bool s0 = ispline[0] == 1, s1 = ispline[1] == 1, s2 = ispline[2] == 1;
        c[0] = s0 ? gw[i] * gw[j] : 0.0f;
        c[1] = s1 ? gd[i] * gw[j] : 0.0f;
        c[2] = s1 ? gw[i] * gd[j] : 0.0f;
        c[3] = s2 ? gq[i] * gw[j] : 0.0f;
        c[4] = s2 ? gw[i] * gq[j] : 0.0f;
        c[5] = s2 ? gd[i] * gd[j] : 0.0f;
      }
  }
};

// The parameter moments of every slot, for the kernel sets R1 source, R1 dipole and (with
// anti) R3 source, R3 dipole, at pm[(slot - 1) * 24 + set * 6 + t] (the 24 values of a panel
// together, as the gather reads them):
//   Iu = (Ixi + s Ieta) / h, Iv = Ieta / (g o), and the second-order moments either without
//   shear (Ixixi / h^2, Ietaeta / o^2, Ixieta / (h o)) or through the full affine map
//   ((Ixixi + 2 s Ixieta + s^2 Ietaeta) / h^2, Ietaeta / (g o)^2, (Ixieta + s Ietaeta) / (h g o)).
void param_moments(const InfluenceGrid& grid, const FArray<float, 2>& R1, const FArray<float, 2>& R3, bool anti,
                   bool full_affine, int N, float* pm) {
  const float* __restrict hh = grid.panel_len_u->data();
  const float* __restrict oo = grid.panel_len_v->data();
  const float* __restrict ss = grid.panel_shear->data();
  const float* __restrict gg = grid.panel_cos->data();
  const auto ld = static_cast<std::size_t>(R1.extent(1));
  const auto n = static_cast<std::size_t>(N);
  const int nsets = anti ? 4 : 2;
  for (int set = 0; set < nsets; ++set) {
    const float* __restrict R = (set < 2 ? R1 : R3).data() + static_cast<std::size_t>(set % 2 == 0 ? 0 : 6) * ld;
    for (std::size_t k = 0; k < n; ++k) {
      float* __restrict out = pm + k * 24 + static_cast<std::size_t>(set) * 6;
      const float I = R[k], Ixi = R[ld + k], Ieta = R[2 * ld + k];
      const float Ixixi = R[3 * ld + k], Ietaeta = R[4 * ld + k], Ixieta = R[5 * ld + k];
      const float h = hh[k], o = oo[k], s = ss[k], g = gg[k];
      // border slots carry g = 0; their moments are never read, but must not divide by 0
      const float go = g * o + static_cast<float>(g * o == 0.0f);
      out[0] = I;
      out[1] = (Ixi + s * Ieta) / h;
      out[2] = Ieta / go;
      if (full_affine) {
        out[3] = (Ixixi + 2.0f * s * Ixieta + s * s * Ietaeta) / (h * h);
        out[4] = Ietaeta / (go * go);
        out[5] = (Ixieta + s * Ietaeta) / (h * go);
      } else {
        out[3] = Ixixi / (h * h);
        out[4] = Ietaeta / (o * o);
        out[5] = Ixieta / (h * o);
      }
    }
  }
}

// Contribution of one kernel set of panel p: its moments m[0..5] weighted by w.
inline float weighted(const float* w, const float* m) {
  float c = w[0] * m[0];
  c += w[1] * m[1];
  c += w[2] * m[2];
  c += w[3] * m[3];
  c += w[4] * m[4];
  c += w[5] * m[5];
  return c;
}
inline const float* moments_at(const float* pm, int p, int set) {
  return pm + static_cast<std::size_t>(p - 1) * 24 + static_cast<std::size_t>(set) * 6;
}

// Steps 1 and 2 shared by both routines: direct pass into R1, mirror pass into R2, then the
// difference into R3 and the sum into R1.
void panel_pass(int lis, int isym, float x, float y, float z, int N, FArray<float, 2>& R1, FArray<float, 2>& R2,
                FArray<float, 2>& R3) {
  const PanelSet& ps = influence_state.panels;
  vquadr(lis, x, y, z, N, ps, R1);
  if (isym != 1) return;
  vquadr(lis, x, -y, z, N, ps, R2);
  for (int col = 1; col <= 12; ++col)
    for (int k = 1; k <= N; ++k) {
      R3(k, col) = R1(k, col) - R2(k, col);
      R1(k, col) = R1(k, col) + R2(k, col);
    }
}

float* moment_storage(int N) {
  auto& v = influence_scratch().param_moments;
  const std::size_t need = static_cast<std::size_t>(N) * 24;
  if (v.size() < need) v.resize(need);
  return v.data();
}

}  // namespace

void geticv(int lis, int isym, float x, float y, float z, int npatch, int N, FArray<float, 2>& R1,
            FArray<float, 2>& R2, FArray<float, 2>& R3, FArray<float, 2>& R4, const int ispline[3]) {
  const InfluenceGrid& grid = *influence_state.grid;
  panel_pass(lis, isym, x, y, z, N, R1, R2, R3);
  if (N < 1) return;
  // Without symmetry R3 holds nothing meaningful: its antisymmetric sets are skipped.
  const bool anti = isym == 1;
  float* pm = moment_storage(N);
  param_moments(grid, R1, R3, anti, false, N, pm);
  const GatherWeights W(ispline);
  const auto& stencil = *grid.spline_stencil;
  const auto& indom = *grid.indom;
  const int nsets = anti ? 4 : 2;
  int m = 0;
  for (int ip = 1; ip <= npatch; ++ip) {
    const int np = (*grid.NP1)(ip) * (*grid.NP2)(ip);
    for (int l = 0; l < np; ++l) {
      ++m;
      if (m > N) return;
      float acc[4][9] = {};
      for (int pos = 0; pos < 9; ++pos) {
        const int p = stencil(pos + 1, m);
        if (p == 0 || indom(p) == 0) continue;
        for (int s = 0; s < nsets; ++s) acc[s][pos] = weighted(W.w[pos], moments_at(pm, p, s));
      }
      float sum[4] = {0.0f, 0.0f, 0.0f, 0.0f};
      for (int s = 0; s < nsets; ++s)
        for (int pos = 0; pos < 9; ++pos) sum[s] += acc[s][pos];
      R2(m, 1) = sum[0];
      R2(m, 7) = sum[1];
      if (anti) {
        R4(m, 1) = sum[2];
        R4(m, 7) = sum[3];
      }
    }
  }
}

void getic0(int lis, int isym, float x, float y, float z, int npatch, int N, FArray<float, 2>& R1,
            FArray<float, 2>& R2, FArray<float, 2>& R3, FArray<float, 2>& R4, const int ispline[3]) {
  const InfluenceGrid& grid = *influence_state.grid;
  panel_pass(lis, isym, x, y, z, N, R1, R2, R3);
  if (N < 1) return;
  const bool anti = isym == 1;
  float* pm = moment_storage(N);
  param_moments(grid, R1, R3, anti, true, N, pm);
  const GatherWeights W(ispline);
  const auto& stencil = *grid.spline_stencil;
  const auto& indom = *grid.indom;
  for (int k = 1; k <= N; ++k) {
    R2(k, 1) = 0.0f;
    R2(k, 7) = 0.0f;
    if (anti) {
      R4(k, 1) = 0.0f;
      R4(k, 7) = 0.0f;
    }
  }
  int p = 0;
  for (int ip = 1; ip <= npatch; ++ip) {
    const int np = (*grid.NP1)(ip) * (*grid.NP2)(ip);
    for (int l = 0; l < np; ++l) {
      ++p;
      if (p > N) return;
      if (indom(p) == 0) continue;
      for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
          const int m = stencil(1 + i + 3 * j, p);
          if (m == 0) continue;
          // The coefficient at offset (i-1, j-1) from the panel sees the panel at the mirrored
          // position (2-i, 2-j) of its own stencil.
          const float* w = W.w[(2 - i) + 3 * (2 - j)];
          R2(m, 1) += weighted(w, moments_at(pm, p, 0));
          R2(m, 7) += weighted(w, moments_at(pm, p, 1));
          if (anti) {
            R4(m, 1) += weighted(w, moments_at(pm, p, 2));
            R4(m, 7) += weighted(w, moments_at(pm, p, 3));
          }
        }
    }
  }
}

}  // namespace kelvo::setup
