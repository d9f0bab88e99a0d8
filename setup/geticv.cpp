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

// Panel parameters h, o, s, g of one slot.
struct PanelParams {
  float h, o, s, g;
};

PanelParams params_of(const InfluenceGrid& grid, int p) {
  return {(*grid.panel_len_u)(p), (*grid.panel_len_v)(p), (*grid.panel_shear)(p), (*grid.panel_cos)(p)};
}

// The six parameter moments of one kernel (source: first column 1, dipole: 7) of slot p.
struct ParamMoments {
  float I, Iu, Iv, Iuu, Ivv, Iuv;
};

ParamMoments moments_of(const FArray<float, 2>& R, int p, int col0, const PanelParams& pp, bool full_affine) {
  const float I = R(p, col0), Ixi = R(p, col0 + 1), Ieta = R(p, col0 + 2);
  const float Ixixi = R(p, col0 + 3), Ietaeta = R(p, col0 + 4), Ixieta = R(p, col0 + 5);
  const float h = pp.h, o = pp.o, s = pp.s, g = pp.g;
  ParamMoments m{};
  m.I = I;
  m.Iu = (Ixi + s * Ieta) / h;
  m.Iv = Ieta / (g * o);
  if (full_affine) {
    m.Iuu = (Ixixi + 2.0f * s * Ixieta + s * s * Ietaeta) / (h * h);
    m.Ivv = Ietaeta / ((g * o) * (g * o));
    m.Iuv = (Ixieta + s * Ietaeta) / (h * g * o);
  } else {
    m.Iuu = Ixixi / (h * h);
    m.Ivv = Ietaeta / (o * o);
    m.Iuv = Ixieta / (h * o);
  }
  return m;
}

// Contribution of a panel with parameter moments m to an unknown for which it sits at stencil
// position (i, j) (0-based here), by the term switches.
float contribution(const ParamMoments& m, int i, int j, const int ispline[3]) {
  float c = 0.0f;
  if (ispline[0] == 1) c += gw[i] * gw[j] * m.I;
  if (ispline[1] == 1) c += gd[i] * gw[j] * m.Iu + gw[i] * gd[j] * m.Iv;
  if (ispline[2] == 1) c += gq[i] * gw[j] * m.Iuu + gw[i] * gq[j] * m.Ivv + gd[i] * gd[j] * m.Iuv;
  return c;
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

}  // namespace

void geticv(int lis, int isym, float x, float y, float z, int npatch, int N, FArray<float, 2>& R1,
            FArray<float, 2>& R2, FArray<float, 2>& R3, FArray<float, 2>& R4, const int ispline[3]) {
  const InfluenceGrid& grid = *influence_state.grid;
  panel_pass(lis, isym, x, y, z, N, R1, R2, R3);
  const auto& stencil = *grid.spline_stencil;
  const auto& indom = *grid.indom;
  // Without symmetry R3 holds nothing meaningful: its antisymmetric sets are skipped.
  const bool anti = isym == 1;
  int m = 0;
  for (int ip = 1; ip <= npatch; ++ip) {
    const int np = (*grid.NP1)(ip) * (*grid.NP2)(ip);
    for (int l = 0; l < np; ++l) {
      ++m;
      if (m > N) return;
      float acc[4][9] = {};
      for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
          const int pos = i + 3 * j;
          const int p = stencil(pos + 1, m);
          if (p == 0 || indom(p) == 0) continue;
          const PanelParams pp = params_of(grid, p);
          acc[0][pos] = contribution(moments_of(R1, p, 1, pp, false), i, j, ispline);
          acc[1][pos] = contribution(moments_of(R1, p, 7, pp, false), i, j, ispline);
          if (anti) {
            acc[2][pos] = contribution(moments_of(R3, p, 1, pp, false), i, j, ispline);
            acc[3][pos] = contribution(moments_of(R3, p, 7, pp, false), i, j, ispline);
          }
        }
      float sum[4] = {0.0f, 0.0f, 0.0f, 0.0f};
      for (int s = 0; s < 4; ++s)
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
  const auto& stencil = *grid.spline_stencil;
  const auto& indom = *grid.indom;
  for (int k = 1; k <= N; ++k) {
    R2(k, 1) = 0.0f;
    R2(k, 7) = 0.0f;
    if (isym == 1) {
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
      const PanelParams pp = params_of(grid, p);
      const ParamMoments ms = moments_of(R1, p, 1, pp, true);
      const ParamMoments md = moments_of(R1, p, 7, pp, true);
      ParamMoments as{}, ad{};
      if (isym == 1) {
        as = moments_of(R3, p, 1, pp, true);
        ad = moments_of(R3, p, 7, pp, true);
      }
      for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
          const int m = stencil(1 + i + 3 * j, p);
          if (m == 0) continue;
          // The coefficient at offset (i-1, j-1) from the panel sees the panel at the mirrored
          // position (2-i, 2-j) of its own stencil.
          R2(m, 1) += contribution(ms, 2 - i, 2 - j, ispline);
          R2(m, 7) += contribution(md, 2 - i, 2 - j, ispline);
          if (isym == 1) {
            R4(m, 1) += contribution(as, 2 - i, 2 - j, ispline);
            R4(m, 7) += contribution(ad, 2 - i, 2 - j, ispline);
          }
        }
    }
  }
}

}  // namespace kelvo::setup
