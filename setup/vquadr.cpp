// vquadr: the twelve panel integrals of every panel at one field point, in three distance
// classes (exact edge sums near the panel, fourth- and second-order multipole series beyond).
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <new>

#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "setup/influence.hpp"
#include "setup/influence_detail.hpp"

namespace kelvo::setup {

InfluenceState influence_state;

InfluenceScratch& influence_scratch() {
  thread_local InfluenceScratch scratch;
  return scratch;
}

namespace detail {
// Worker threads of the parallel rows write the listing only under the unit table's lock.
void write_listing(const std::function<void()>& lines) { fio::with_unit_lock(lines); }

void stop_with_lines(int lis, std::string_view a, std::string_view b) {
  write_listing([&] {
    fio::Writer w(lis, "*");
    w << a;
    if (!b.empty()) w << b;
    (void)w.finish();
  });
  // A stop of the influence routines is a failed run: it must not exit with status 0.
  STOP_PROGRAM(1);
}
}  // namespace detail

void build_panel_set(const InfluenceGrid& g, PanelSet& s) {
  const int n = g.ntot;
  s.n = n;
  const auto sz = static_cast<std::size_t>(n);
  s.indom.assign(sz, 0);
  s.cx.assign(sz, 0.0f);
  s.cy.assign(sz, 0.0f);
  s.cz.assign(sz, 0.0f);
  for (auto& v : s.frame) v.assign(sz, 0.0f);
  for (auto& v : s.xi) v.assign(sz, 0.0f);
  for (auto& v : s.eta) v.assign(sz, 0.0f);
  for (auto& v : s.side) v.assign(sz, 0.0f);
  for (auto& v : s.mom) v.assign(sz, 0.0f);
  for (int k = 1; k <= n; ++k) {
    const auto i = static_cast<std::size_t>(k - 1);
    s.indom[i] = (*g.indom)(k);
    s.cx[i] = (*g.xct)(1, k);
    s.cy[i] = (*g.xct)(2, k);
    s.cz[i] = (*g.xct)(3, k);
    for (int e = 0; e < 9; ++e) s.frame[e][i] = (*g.panel_frame)(e + 1, k);
    for (int c = 0; c < 4; ++c) {
      s.xi[c][i] = (*g.panel_corner_xi)(c + 1, k);
      s.eta[c][i] = (*g.panel_corner_eta)(c + 1, k);
      s.side[c][i] = (*g.panel_side_length)(c + 1, k);
    }
    for (int m = 0; m < 15; ++m) s.mom[m][i] = (*g.panel_moments)(m + 1, k);
  }
}

void influence_attach(const InfluenceGrid& grid) {
  InfluenceState& st = influence_state;
  st.grid = &grid;
  build_panel_set(grid, st.panels);
  // stencil positions holding a panel, and whether the stencils are the patches' neighbours
  const int n = grid.ntot;
  st.gather_mask.assign(static_cast<std::size_t>(n > 0 ? n : 0), 0);
  st.regular_stencil = true;
  st.max_np1 = 0;
  int m = 0;
  for (int ip = 1; ip <= grid.npatch; ++ip) {
    const int np1 = (*grid.NP1)(ip);
    st.max_np1 = std::max(st.max_np1, np1);
    const int np = np1 * (*grid.NP2)(ip);
    for (int l = 0; l < np && m < n; ++l) {
      ++m;
      std::uint16_t bits = 0;
      for (int pos = 0; pos < 9; ++pos) {
        const int p = (*grid.spline_stencil)(pos + 1, m);
        if (p == 0) continue;
        if (p != m + (pos % 3 - 1) + (pos / 3 - 1) * np1) st.regular_stencil = false;
        if ((*grid.indom)(p) != 0) bits = static_cast<std::uint16_t>(bits | (1u << pos));
      }
      st.gather_mask[static_cast<std::size_t>(m - 1)] = bits;
    }
  }
  if (m < n) st.regular_stencil = false;
}

// ---------------------------------------------------------------------------------------------
// Block kernels (each in the instruction-set variants of KELVO_LANE_VARIANTS).

namespace detail {

KELVO_LANE_VARIANTS
void near_block(NearBlock& b) {
  constexpr int W = kBlockLanes;
  float z[W], eps[W];
  float X[4][W], Y[4][W], p[4][W], R[4][W];
  // In-plane rule: a point closer to the plane than eps is moved to z = +eps.
  for (int l = 0; l < W; ++l) {
    eps[l] = 1e-6f * std::sqrt(b.area[l]);
    z[l] = select_f(eps[l] > std::fabs(b.z[l]), eps[l], b.z[l]);
  }
  for (int k = 0; k < 4; ++k)
    for (int l = 0; l < W; ++l) {
      X[k][l] = b.x[l] - b.xi[k][l];
      Y[k][l] = b.y[l] - b.eta[k][l];
      p[k][l] = z[l] * z[l] + X[k][l] * X[k][l];
      const float r2 = p[k][l] + Y[k][l] * Y[k][l];
      R[k][l] = select_f(r2 < FLT_MIN, 0.0f, std::sqrt(r2));
    }
  float Om[W] = {}, S0[W] = {}, Sa[W] = {}, Sh[W] = {}, So[W] = {}, Sv[W] = {}, Sm[W] = {}, Sk[W] = {},
        Sl[W] = {}, Sj[W] = {}, Sg[W] = {}, Sf[W] = {};
  for (int k = 0; k < 4; ++k) {
    const int a = k, c = (k + 1) & 3;
    for (int l = 0; l < W; ++l) {
      // A side of length 1e-6 or less adds nothing; it is computed with the length 1.
      const bool on = b.d[k][l] > 1e-6f;
      const float dk = select_f(on, b.d[k][l], 1.0f);
      const float Dxi = b.xi[c][l] - b.xi[a][l], Deta = b.eta[c][l] - b.eta[a][l];
      const float cs = Dxi / dk, sn = Deta / dk;
      const float Xa = X[a][l], Ya = Y[a][l], Xb = X[c][l], Yb = Y[c][l];
      const float Ra = R[a][l], Rb = R[c][l], zl = z[l];
      const float sa = Xa * cs + Ya * sn;
      const float sb = Xb * cs + Yb * sn;
      const float h = Xa * sn - Ya * cs;
      const float q = h * h + zl * zl;
      const float rs = Ra + Rb;
      // L guard: the point on the side itself (a corner included) gives L = ln 1 = 0.
      const float sum = rs + dk, dif = rs - dk;
      const float L = log_f(sum / select_f(dif > 1e-12f, dif, sum));
      const float dR = Rb - Ra;
      const float dR3 = Rb * Rb * Rb - Ra * Ra * Ra;
      const float J1 = (Ra * sa + (Ra * Ra - sa * sa) * L - sb * Rb) / 2.0f;
      const float J2 = J1 - q * L;
      const float J3 = dR3 / 3.0f - q * dR;
      const float Dq = cs * h, Cq = -sn * h;
      const float E1 = cs * dR + L * Cq;
      const float E2 = sn * dR + L * Dq;
      const float F1 = 3.0f * (sn * dR * Dq * Dq + Dq * J2 * sn * sn) + L * Dq * Dq * Dq + sn * sn * sn * J3;
      const float F2 = 3.0f * (cs * dR * Cq * Cq + Cq * J2 * cs * cs) + L * Cq * Cq * Cq + cs * cs * cs * J3;
      const float F3 = L * Cq * Dq * Dq + (2.0f * sn * Cq * Dq + cs * Dq * Dq) * dR + cs * sn * sn * J3 +
                       (sn * sn * Cq + 2.0f * Dq * sn * cs) * J2;
      const float F4 = L * Dq * Cq * Cq + (2.0f * cs * Cq * Dq + sn * Cq * Cq) * dR + sn * cs * cs * J3 +
                       (cs * cs * Dq + 2.0f * Cq * sn * cs) * J2;
      const float Ua = p[a][l] * Deta - Xa * Ya * Dxi;
      const float Ub = p[c][l] * Deta - Xb * Yb * Dxi;
      const float Va = zl * Ra * Dxi;
      const float Vb = zl * Rb * Dxi;
      const float th = angle_sel(Ua * Vb - Ub * Va, Ua * Ub + Va * Vb);
      // Every term is finite, so the factor 0 of a skipped side adds exactly nothing.
      const float w = select_f(on, 1.0f, 0.0f);
      Om[l] += w * th;
      S0[l] += w * (h * L);
      Sa[l] += w * (J1 * sn);
      Sh[l] += w * (J1 * cs);
      So[l] += w * ((0.3333333f * cs * dR3 - h * J1 * sn) * cs);
      Sv[l] += w * (F2 * sn - F4 * cs);
      Sm[l] += w * (F3 * sn - F1 * cs);
      Sk[l] += w * (L * cs);
      Sl[l] += w * (L * sn);
      Sj[l] += w * ((h * L * sn - dR * cs) * cs);
      Sg[l] += w * (sn * E1);
      Sf[l] += w * (cs * E2);
    }
  }
  for (int l = 0; l < W; ++l) {
    const float x = b.x[l], y = b.y[l], zl = z[l];
    const bool inplane = eps[l] > std::fabs(b.z[l]);
    const float I = S0[l] - zl * Om[l];
    const float I_eta = Sh[l] + y * I;
    const float I_xi = x * I - Sa[l];
    b.res[0][l] = I;
    b.res[1][l] = I_xi;
    b.res[2][l] = I_eta;
    b.res[5][l] = x * Sh[l] + So[l] + y * I_xi;
    b.res[3][l] = -((Sg[l] + I) * zl * zl + Sv[l]) / 3.0f - x * x * I + 2.0f * x * I_xi;
    b.res[4][l] = -((I - Sf[l]) * zl * zl + Sm[l]) / 3.0f - y * y * I + 2.0f * y * I_eta;
    // Dipole columns; 0 in the panel plane (the principal value).
    const float D_xi = Sl[l] * zl + Om[l] * x;
    const float D_eta = Om[l] * y - Sk[l] * zl;
    const float D_xieta = (D_xi - Om[l] * x) * y + x * D_eta + Sj[l] * zl;
    const float D_xixi = zl * (Sg[l] + I) - Om[l] * x * x + 2.0f * x * D_xi;
    const float D_etaeta = zl * (I - Sf[l]) - Om[l] * y * y + 2.0f * y * D_eta;
    b.res[6][l] = select_f(inplane, 0.0f, Om[l]);
    b.res[7][l] = select_f(inplane, 0.0f, D_xi);
    b.res[8][l] = select_f(inplane, 0.0f, D_eta);
    b.res[11][l] = select_f(inplane, 0.0f, D_xieta);
    b.res[9][l] = select_f(inplane, 0.0f, D_xixi);
    b.res[10][l] = select_f(inplane, 0.0f, D_etaeta);
  }
}

KELVO_LANE_VARIANTS
void mid_block(MidBlock& b) {
  for (int l = 0; l < kBlockLanes; ++l) {
    auto M = [&b, l](int p, int q) { return b.m[moment_index(p, q)][l]; };
    float res[12];
    mid_columns<float>(b.x[l], b.y[l], b.z[l], M, res);
    b.col1[l] = res[0];
    b.col7[l] = res[6];
  }
}

// Lane l of a block takes list entry base + l; the padding lanes of a partial block repeat the
// block's first slot (a real panel, so their discarded results are computed safely).
void near_class(const float* lx, const float* ly, const float* lz, const PanelSet& ps, const int* list, int count,
                float* out, std::size_t ld) {
  NearBlock b;
  for (int base = 0; base < count; base += kBlockLanes) {
    const int n = std::min(kBlockLanes, count - base);
    for (int l = 0; l < kBlockLanes; ++l) {
      const auto i = static_cast<std::size_t>(list[base + (l < n ? l : 0)]);
      b.x[l] = lx[i];
      b.y[l] = ly[i];
      b.z[l] = lz[i];
      b.area[l] = ps.mom[0][i];
      for (int c = 0; c < 4; ++c) {
        b.xi[c][l] = ps.xi[c][i];
        b.eta[c][l] = ps.eta[c][i];
        b.d[c][l] = ps.side[c][i];
      }
    }
    near_block(b);
    for (int l = 0; l < n; ++l) {
      const auto i = static_cast<std::size_t>(list[base + l]);
      for (std::size_t c = 0; c < 12; ++c) out[c * ld + i] = b.res[c][l];
    }
  }
}

// The middle class differs from the far class only in columns 1 and 7, which the far pass
// has written with the second-order series: only those two are rewritten here.
void mid_class(const float* lx, const float* ly, const float* lz, const PanelSet& ps, const int* list, int count,
               float* out, std::size_t ld) {
  MidBlock b;
  for (int base = 0; base < count; base += kBlockLanes) {
    const int n = std::min(kBlockLanes, count - base);
    for (int l = 0; l < kBlockLanes; ++l) {
      const auto i = static_cast<std::size_t>(list[base + (l < n ? l : 0)]);
      b.x[l] = lx[i];
      b.y[l] = ly[i];
      b.z[l] = lz[i];
      for (int m = 0; m < 15; ++m) b.m[m][l] = ps.mom[m][i];
    }
    mid_block(b);
    for (int l = 0; l < n; ++l) {
      const auto i = static_cast<std::size_t>(list[base + l]);
      out[i] = b.col1[l];
      out[6 * ld + i] = b.col7[l];
    }
  }
}

}  // namespace detail

namespace {

void grow(std::vector<float>& v, std::size_t n) {
  if (v.size() < n) v.resize(n);
}
void grow(std::vector<int>& v, std::size_t n) {
  if (v.size() < n) v.resize(n);
}

// Pass 1 of vquadr over all slots: local coordinates, class code (0 near, 1 middle, 2 far, 3
// no panel), the far-class series of every panel outside the near class (the middle class
// keeps ten of its columns) and zeros for the slots without panel. Near slots get their
// columns from the near kernel afterwards; here they compute with r^2 = 1 (discarded), so
// that no 1/r overflows at a centroid.
struct SlotPass {
  float x, y, z;
  int N;
  const PanelSet* ps;
  float *lx, *ly, *lz;
  int* cls;
  float* out;
  std::size_t ld;
};

KELVO_LANE_VARIANTS
void slot_pass(const SlotPass& a) {
  const PanelSet& ps = *a.ps;
  const float x = a.x, y = a.y, z = a.z;
  const int N = a.N;
  float* __restrict lx = a.lx;
  float* __restrict ly = a.ly;
  float* __restrict lz = a.lz;
  int* __restrict cls = a.cls;
  float* __restrict o = a.out;
  const std::size_t ld = a.ld;
  const int* __restrict ind = ps.indom.data();
  const float* __restrict cx = ps.cx.data();
  const float* __restrict cy = ps.cy.data();
  const float* __restrict cz = ps.cz.data();
  const float *__restrict t11 = ps.frame[0].data(), *__restrict t21 = ps.frame[1].data(),
              *__restrict t31 = ps.frame[2].data();
  const float *__restrict t12 = ps.frame[3].data(), *__restrict t22 = ps.frame[4].data(),
              *__restrict t32 = ps.frame[5].data();
  const float *__restrict t13 = ps.frame[6].data(), *__restrict t23 = ps.frame[7].data(),
              *__restrict t33 = ps.frame[8].data();
  const float *__restrict M00 = ps.mom[0].data(), *__restrict M10 = ps.mom[1].data(),
              *__restrict M20 = ps.mom[2].data(), *__restrict M30 = ps.mom[3].data(),
              *__restrict M40 = ps.mom[4].data(), *__restrict M01 = ps.mom[5].data(),
              *__restrict M11 = ps.mom[6].data(), *__restrict M21 = ps.mom[7].data(),
              *__restrict M31 = ps.mom[8].data(), *__restrict M02 = ps.mom[9].data(),
              *__restrict M12 = ps.mom[10].data(), *__restrict M22 = ps.mom[11].data(),
              *__restrict M03 = ps.mom[12].data(), *__restrict M13 = ps.mom[13].data(),
              *__restrict M04 = ps.mom[14].data();
  // The arrays are distinct (work storage, panel set, output), so no iteration depends on
  // another.
#pragma GCC ivdep
  for (int i = 0; i < N; ++i) {
    const float dx = x - cx[i], dy = y - cy[i], dz = z - cz[i];
    const float px = t11[i] * dx + t12[i] * dy + t13[i] * dz;
    const float py = t21[i] * dx + t22[i] * dy + t23[i] * dz;
    const float pz = t31[i] * dx + t32[i] * dy + t33[i] * dz;
    lx[i] = px;
    ly[i] = py;
    lz[i] = pz;
    // Classes in increasing slot order, both comparisons strict.
    const float r2c = px * px + py * py + pz * pz;
    const bool panel = ind[i] != 0;
    const bool nearc = r2c < 40.0f * M00[i];
    const bool midc = r2c < 150.0f * M00[i];
    cls[i] = !panel ? 3 : (nearc ? 0 : (midc ? 1 : 2));
    const bool series = panel && !nearc && r2c > 0.0f;
    const float r2 = series ? r2c : 1.0f;
    const float ir2 = 1.0f / r2;
    const float ir1 = std::sqrt(ir2);
    const float ir3 = ir1 * ir2, ir5 = ir3 * ir2, ir7 = ir5 * ir2;
    auto pair = [&](int c, float B0, float Bx, float By, float Bxx, float Byy, float Bxy) {
      const float T1 = px * Bx + py * By - (Bxx + Byy) / 2.0f;
      const float T2 = px * py * Bxy + (px * px * Bxx + py * py * Byy) / 2.0f;
      const float src = B0 * ir1 + T1 * ir3 + 3.0f * T2 * ir5;
      const float dip = pz * (B0 * ir3 + 3.0f * T1 * ir5 + 15.0f * T2 * ir7);
      o[c * ld + i] = panel ? src : 0.0f;
      o[(c + 6) * ld + i] = panel ? dip : 0.0f;
    };
    pair(0, M00[i], M10[i], M01[i], M20[i], M02[i], M11[i]);
    pair(1, M10[i], M20[i], M11[i], M30[i], M12[i], M21[i]);
    pair(2, M01[i], M11[i], M02[i], M21[i], M03[i], M12[i]);
    pair(3, M20[i], M30[i], M21[i], M40[i], M22[i], M31[i]);
    pair(4, M02[i], M12[i], M03[i], M22[i], M04[i], M13[i]);
    pair(5, M11[i], M21[i], M12[i], M31[i], M13[i], M22[i]);
  }
}

}  // namespace

void vquadr(int lis, float x, float y, float z, int N, const PanelSet& ps, FArray<float, 2>& out) {
  InfluenceScratch& st = influence_scratch();
  const std::size_t n = N > 0 ? static_cast<std::size_t>(N) : 0;
  try {
    grow(st.lx, n);
    grow(st.ly, n);
    grow(st.lz, n);
    grow(st.slot_class, n);
    grow(st.near_list, n);
    grow(st.mid_list, n);
  } catch (const std::bad_alloc&) {
    detail::stop_with_lines(lis, "ERROR: Insufficient memory for ", "arrays in vquadr.");
  }
  if (N < 1) return;
  float* o = out.data();
  const auto ld = static_cast<std::size_t>(out.extent(1));
  slot_pass({x, y, z, N, &ps, st.lx.data(), st.ly.data(), st.lz.data(), st.slot_class.data(), o, ld});
  // Pass 2: the near and middle lists in increasing slot order.
  int nn = 0, nm = 0;
  int* nl = st.near_list.data();
  int* ml = st.mid_list.data();
  const int* cls = st.slot_class.data();
  for (int i = 0; i < N; ++i) {
    const int c = cls[i];
    nl[nn] = i;
    nn += c == 0 ? 1 : 0;
    ml[nm] = i;
    nm += c == 1 ? 1 : 0;
  }
  if (nn > 0) detail::near_class(st.lx.data(), st.ly.data(), st.lz.data(), ps, nl, nn, o, ld);
  if (nm > 0) detail::mid_class(st.lx.data(), st.ly.data(), st.lz.data(), ps, ml, nm, o, ld);
}

}  // namespace kelvo::setup
