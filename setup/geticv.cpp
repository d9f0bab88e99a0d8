// geticv and getic0: the influence of every unknown of the B-spline sheets at one field point,
// from the twelve panel integrals of vquadr (direct pass, mirror pass for half models) and
// the fixed B-spline weights of the panels in each unknown's support.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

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

// Four floats in one short vector: the four kernel sets of one moment. The operations on it
// are elementwise IEEE operations, each lane exactly what the scalar expression gives.
using Sets4 = float __attribute__((vector_size(16)));
inline Sets4 load4(const float* p) {
  Sets4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void store4(float* p, Sets4 v) { std::memcpy(p, &v, sizeof v); }

// The parameter moments of every slot, for the kernel sets R1 source, R1 dipole and (with
// anti) R3 source, R3 dipole, at pm[(slot - 1) * 24 + t * 4 + set] (the 24 values of a panel
// together, the four sets of one moment side by side); without anti the last two sets are 0:
//   Iu = (Ixi + s Ieta) / h, Iv = Ieta / (g o), and the second-order moments either without
//   shear (Ixixi / h^2, Ietaeta / o^2, Ixieta / (h o)) or through the full affine map
//   ((Ixixi + 2 s Ixieta + s^2 Ietaeta) / h^2, Ietaeta / (g o)^2, (Ixieta + s Ietaeta) / (h g o)).
void param_moments(const InfluenceGrid& grid, const FArray<float, 2>& R1, const FArray<float, 2>& R3, bool anti,
                   bool full_affine, int N, float* pm) {
  const float* __restrict hh = grid.panel_len_u->data();
  const float* __restrict oo = grid.panel_len_v->data();
  const float* __restrict ss = grid.panel_shear->data();
  const float* __restrict gg = grid.panel_cos->data();
  const auto ld1 = static_cast<std::size_t>(R1.extent(1));
  const auto ld3 = static_cast<std::size_t>(R3.extent(1));
  const auto n = static_cast<std::size_t>(N);
  // column c (0-based) of the four sets
  const float* src[4] = {R1.data(), R1.data() + 6 * ld1, R3.data(), R3.data() + 6 * ld3};
  auto column = [&](std::size_t k, std::size_t c) -> Sets4 {
    const float a = src[0][c * ld1 + k], b = src[1][c * ld1 + k];
    if (!anti) return Sets4{a, b, 0.0f, 0.0f};
    return Sets4{a, b, src[2][c * ld3 + k], src[3][c * ld3 + k]};
  };
  for (std::size_t k = 0; k < n; ++k) {
    float* __restrict out = pm + k * 24;
    const Sets4 I = column(k, 0), Ixi = column(k, 1), Ieta = column(k, 2);
    const Sets4 Ixixi = column(k, 3), Ietaeta = column(k, 4), Ixieta = column(k, 5);
    const float s = ss[k], g = gg[k], o = oo[k];
    // border slots may carry h = 0 and g = 0; their moments are never read, but must not
    // divide by 0
    const float h = hh[k] + static_cast<float>(hh[k] == 0.0f);
    const float go = g * o + static_cast<float>(g * o == 0.0f);
    const float os = o + static_cast<float>(o == 0.0f);
    store4(out, I);
    store4(out + 4, (Ixi + s * Ieta) / h);
    store4(out + 8, Ieta / go);
    if (full_affine) {
      store4(out + 12, (Ixixi + 2.0f * s * Ixieta + s * s * Ietaeta) / (h * h));
      store4(out + 16, Ietaeta / (go * go));
      store4(out + 20, (Ixieta + s * Ietaeta) / (h * go));
    } else {
      store4(out + 12, Ixixi / (h * h));
      store4(out + 16, Ietaeta / (os * os));
      store4(out + 20, Ixieta / (h * os));
    }
  }
}

// Contributions of panel p (moments mp, 24 values) to the four kernel sets, with the weights
// w: per set w0 m0 + w1 m1 + ... + w5 m5, summed in that order.
inline Sets4 weighted4(const float* w, const float* mp) {
  Sets4 acc = w[0] * load4(mp);
  for (int t = 1; t < 6; ++t) acc += w[t] * load4(mp + 4 * t);
  return acc;
}
inline const float* moments_at(const float* pm, int p) { return pm + static_cast<std::size_t>(p - 1) * 24; }

// Steps 1 and 2 shared by both routines: direct pass into R1, mirror pass into R2, then the
// difference into R3 and the sum into R1.
void panel_pass(int lis, int isym, float x, float y, float z, int N, FArray<float, 2>& R1, FArray<float, 2>& R2,
                FArray<float, 2>& R3) {
  const PanelSet& ps = influence_state.panels;
  vquadr(lis, x, y, z, N, ps, R1);
  if (isym != 1) return;
  vquadr(lis, x, -y, z, N, ps, R2);
  const auto n = static_cast<std::size_t>(N);
  for (std::size_t c = 0; c < 12; ++c) {
    float* __restrict r1 = R1.data() + c * static_cast<std::size_t>(R1.extent(1));
    const float* __restrict r2 = R2.data() + c * static_cast<std::size_t>(R2.extent(1));
    float* __restrict r3 = R3.data() + c * static_cast<std::size_t>(R3.extent(1));
    for (std::size_t k = 0; k < n; ++k) {
      r3[k] = r1[k] - r2[k];
      r1[k] = r1[k] + r2[k];
    }
  }
}

float* moment_storage(int N) {
  auto& v = influence_scratch().param_moments;
  const std::size_t need = static_cast<std::size_t>(N) * 24;
  if (v.size() < need) v.resize(need);
  return v.data();
}

// The parameter moments of geticv (without shear) as 24 arrays over the slots: moment t of
// set s of slot k (0-based) at P[(s * 6 + t) * S + margin + k]; the margins (and the two
// antisymmetric sets without anti) are 0, so that a lane whose stencil position is empty reads
// a finite value that it then discards. The same values as param_moments gives.
struct GatherMoments {
  float* P;
  std::size_t S, margin;
  const float* at(int set, int t) const { return P + static_cast<std::size_t>(set * 6 + t) * S + margin; }
};

GatherMoments gather_moments(const InfluenceGrid& grid, const FArray<float, 2>& R1, const FArray<float, 2>& R3,
                             bool anti, int N) {
  auto& v = influence_scratch().gather_moments;
  const std::size_t margin = static_cast<std::size_t>(influence_state.max_np1) + 2;
  const auto n = static_cast<std::size_t>(N);
  const std::size_t S = n + 2 * margin;
  if (v.size() < 24 * S) v.resize(24 * S);
  const GatherMoments g{v.data(), S, margin};
  const float* __restrict hh = grid.panel_len_u->data();
  const float* __restrict oo = grid.panel_len_v->data();
  const float* __restrict ss = grid.panel_shear->data();
  const float* __restrict gg = grid.panel_cos->data();
  const auto ld1 = static_cast<std::size_t>(R1.extent(1));
  const auto ld3 = static_cast<std::size_t>(R3.extent(1));
  const float* src[4] = {R1.data(), R1.data() + 6 * ld1, R3.data(), R3.data() + 6 * ld3};
  const std::size_t ld[4] = {ld1, ld1, ld3, ld3};
  for (int set = 0; set < 4; ++set) {
    for (int t = 0; t < 6; ++t) {
      float* a = g.P + static_cast<std::size_t>(set * 6 + t) * S;
      for (std::size_t k = 0; k < margin; ++k) a[k] = a[margin + n + k] = 0.0f;
      if (set >= 2 && !anti)
        for (std::size_t k = 0; k < n; ++k) a[margin + k] = 0.0f;
    }
    if (set >= 2 && !anti) continue;
    const float* __restrict R = src[set];
    const std::size_t l = ld[set];
    float* __restrict o0 = g.P + static_cast<std::size_t>(set * 6) * S + margin;
    float* __restrict o1 = o0 + S;
    float* __restrict o2 = o1 + S;
    float* __restrict o3 = o2 + S;
    float* __restrict o4 = o3 + S;
    float* __restrict o5 = o4 + S;
    for (std::size_t k = 0; k < n; ++k) {
      const float I = R[k], Ixi = R[l + k], Ieta = R[2 * l + k];
      const float Ixixi = R[3 * l + k], Ietaeta = R[4 * l + k], Ixieta = R[5 * l + k];
      const float s = ss[k], gk = gg[k], o = oo[k];
      const float h = hh[k] + static_cast<float>(hh[k] == 0.0f);
      const float go = gk * o + static_cast<float>(gk * o == 0.0f);
      const float os = o + static_cast<float>(o == 0.0f);
      o0[k] = I;
      o1[k] = (Ixi + s * Ieta) / h;
      o2[k] = Ieta / go;
      o3[k] = Ixixi / (h * h);
      o4[k] = Ietaeta / (os * os);
      o5[k] = Ixieta / (h * os);
    }
  }
  return g;
}

// The gather of the unknowns m0 .. m0 + count - 1 (0-based) of one patch (np1 coefficients
// along its first direction), the unknowns in lanes: position pos of unknown m is the slot
// m + (i - 1) + (j - 1) np1 (pos = i + 3 j), taken where bit pos of its mask is set. Per set
// and position the weighted moments in the order t = 0..5, the positions added in order: the
// sums of the scalar gather.
struct GatherRun {
  GatherMoments pm;
  const std::uint16_t* mask;
  int m0, count, np1;
  bool anti;
  const float (*w)[6];
  float *r2c1, *r2c7, *r4c1, *r4c7;  // column 1 and 7 of R2 and R4, 0-based slots
};

// Chunks of kChunk unknowns: per position and set one loop over the chunk's lanes, the sums
// of the chunk kept in a small array meanwhile.
constexpr int kChunk = 256;

[[gnu::always_inline]] inline void gather_lanes(const GatherRun& g, int nsets) {
  const std::ptrdiff_t S = static_cast<std::ptrdiff_t>(g.pm.S);
  float* const out[4] = {g.r2c1, g.r2c7, g.r4c1, g.r4c7};
  alignas(64) float sum[4][kChunk];
  for (int base = 0; base < g.count; base += kChunk) {
    const int n = std::min(kChunk, g.count - base);
    const std::ptrdiff_t m = g.m0 + base;
    for (int s = 0; s < nsets; ++s)
      for (int l = 0; l < n; ++l) sum[s][l] = 0.0f;
    const std::uint16_t* __restrict mask = g.mask + m;
    for (int pos = 0; pos < 9; ++pos) {
      const std::ptrdiff_t q = m + (pos % 3 - 1) + static_cast<std::ptrdiff_t>(pos / 3 - 1) * g.np1;
      const float w0 = g.w[pos][0], w1 = g.w[pos][1], w2 = g.w[pos][2], w3 = g.w[pos][3], w4 = g.w[pos][4],
                  w5 = g.w[pos][5];
      for (int s = 0; s < nsets; ++s) {
        const float* __restrict p0 = g.pm.P + g.pm.margin + static_cast<std::ptrdiff_t>(s * 6) * S + q;
        const float* __restrict p1 = p0 + S;
        const float* __restrict p2 = p1 + S;
        const float* __restrict p3 = p2 + S;
        const float* __restrict p4 = p3 + S;
        const float* __restrict p5 = p4 + S;
        float* __restrict acc_sum = sum[s];
        for (int l = 0; l < n; ++l) {
          float acc = w0 * p0[l];
          acc += w1 * p1[l];
          acc += w2 * p2[l];
          acc += w3 * p3[l];
          acc += w4 * p4[l];
          acc += w5 * p5[l];
          const bool on = ((static_cast<unsigned>(mask[l]) >> pos) & 1u) != 0;
          acc_sum[l] += detail::select_f(on, acc, 0.0f);
        }
      }
    }
    for (int s = 0; s < nsets; ++s) {
      float* __restrict o = out[s] + m;
      for (int l = 0; l < n; ++l) o[l] = sum[s][l];
    }
  }
}

KELVO_LANE_VARIANTS
void gather_run(const GatherRun& g) { gather_lanes(g, g.anti ? 4 : 2); }

}  // namespace

void geticv(int lis, int isym, float x, float y, float z, int npatch, int N, FArray<float, 2>& R1,
            FArray<float, 2>& R2, FArray<float, 2>& R3, FArray<float, 2>& R4, const int ispline[3]) {
  const InfluenceGrid& grid = *influence_state.grid;
  panel_pass(lis, isym, x, y, z, N, R1, R2, R3);
  if (N < 1) return;
  // Without symmetry R3 holds nothing meaningful: its antisymmetric sets are skipped.
  const bool anti = isym == 1;
  const GatherWeights W(ispline);
  const InfluenceState& st = influence_state;
  if (st.regular_stencil && static_cast<int>(st.gather_mask.size()) >= N) {
    // the unknowns of each patch in lanes
    const GatherMoments pm = gather_moments(grid, R1, R3, anti, N);
    const auto c1 = static_cast<std::size_t>(R2.extent(1)), c4 = static_cast<std::size_t>(R4.extent(1));
    GatherRun run{pm, st.gather_mask.data(), 0, 0, 0, anti, W.w, R2.data(), R2.data() + 6 * c1, R4.data(),
                  R4.data() + 6 * c4};
    int m0 = 0;
    for (int ip = 1; ip <= npatch && m0 < N; ++ip) {
      const int np = (*grid.NP1)(ip) * (*grid.NP2)(ip);
      run.m0 = m0;
      run.count = std::min(np, N - m0);
      run.np1 = (*grid.NP1)(ip);
      gather_run(run);
      m0 += np;
    }
    return;
  }
  float* pm = moment_storage(N);
  param_moments(grid, R1, R3, anti, false, N, pm);
  const auto& stencil = *grid.spline_stencil;
  const auto& indom = *grid.indom;
  int m = 0;
  for (int ip = 1; ip <= npatch; ++ip) {
    const int np = (*grid.NP1)(ip) * (*grid.NP2)(ip);
    for (int l = 0; l < np; ++l) {
      ++m;
      if (m > N) return;
      // one accumulator per stencil position and set, added up in position order
      Sets4 sum = {0.0f, 0.0f, 0.0f, 0.0f};
      for (int pos = 0; pos < 9; ++pos) {
        const int p = stencil(pos + 1, m);
        const Sets4 none = {0.0f, 0.0f, 0.0f, 0.0f};
        sum += (p != 0 && p <= N && indom(p) != 0) ? weighted4(W.w[pos], moments_at(pm, p)) : none;
      }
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
          const Sets4 acc = weighted4(W.w[(2 - i) + 3 * (2 - j)], moments_at(pm, p));
          R2(m, 1) += acc[0];
          R2(m, 7) += acc[1];
          if (anti) {
            R4(m, 1) += acc[2];
            R4(m, 7) += acc[3];
          }
        }
    }
  }
}

}  // namespace kelvo::setup
