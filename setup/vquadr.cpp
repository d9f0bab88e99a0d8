// vquadr: the twelve panel integrals of every panel at one field point, in three distance
// classes (exact edge sums near the panel, fourth- and second-order multipole series beyond).
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <new>

#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "setup/influence.hpp"
#include "setup/influence_detail.hpp"

namespace kelvo::setup {

InfluenceState influence_state;

namespace detail {
void stop_with_lines(int lis, std::string_view a, std::string_view b) {
  {
    fio::Writer w(lis, "*");
    w << a;
    if (!b.empty()) w << b;
    (void)w.finish();
  }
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
  influence_state.grid = &grid;
  build_panel_set(grid, influence_state.panels);
}

namespace {

void grow(std::vector<float>& v, std::size_t n) {
  if (v.size() < n) v.resize(n);
}
void grow(std::vector<int>& v, std::size_t n) {
  if (v.size() < n) v.resize(n);
}

void vquadr_near(const float* lx, const float* ly, const float* lz, const PanelSet& ps, const int* list,
                 int count, FArray<float, 2>& out) {
  for (int l = 0; l < count; ++l) {
    const int i = list[l];
    const float xi[4] = {ps.xi[0][i], ps.xi[1][i], ps.xi[2][i], ps.xi[3][i]};
    const float eta[4] = {ps.eta[0][i], ps.eta[1][i], ps.eta[2][i], ps.eta[3][i]};
    const float d[4] = {ps.side[0][i], ps.side[1][i], ps.side[2][i], ps.side[3][i]};
    const float eps = 1e-6f * std::sqrt(ps.mom[0][i]);
    float res[12];
    detail::near_integrals<float>(lx[i], ly[i], lz[i], xi, eta, d, eps, true, res);
    for (int c = 0; c < 12; ++c) out(i + 1, c + 1) = res[c];
  }
}

// The middle class differs from the far class only in columns 1 and 7, which the far pass
// has written with the second-order series: only those two are rewritten here.
void vquadr_mid(const float* lx, const float* ly, const float* lz, const PanelSet& ps, const int* list, int count,
                FArray<float, 2>& out) {
  const auto ld = static_cast<std::size_t>(out.extent(1));
  float* o = out.data();
  for (int l = 0; l < count; ++l) {
    const int i = list[l];
    auto M = [&ps, i](int p, int q) { return ps.mom[detail::moment_index(p, q)][i]; };
    float res[12];
    detail::mid_columns<float>(lx[i], ly[i], lz[i], M, res);
    o[i] = res[0];
    o[6 * ld + i] = res[6];
  }
}

}  // namespace

void vquadr(int lis, float x, float y, float z, int N, const PanelSet& ps, FArray<float, 2>& out) {
  InfluenceState& st = influence_state;
  const std::size_t n = N > 0 ? static_cast<std::size_t>(N) : 0;
  try {
    grow(st.lx, n);
    grow(st.ly, n);
    grow(st.lz, n);
    grow(st.near_list, n);
    grow(st.mid_list, n);
  } catch (const std::bad_alloc&) {
    detail::stop_with_lines(lis, "ERROR: Insufficient memory for ", "arrays in vquadr.");
  }
  if (N < 1) return;
  float* __restrict lx = st.lx.data();
  float* __restrict ly = st.ly.data();
  float* __restrict lz = st.lz.data();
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
  float* __restrict o = out.data();
  const auto ld = static_cast<std::size_t>(out.extent(1));
  // Pass 1, one vectorised loop over all slots: local coordinates of the field point in every
  // panel's frame and the far-class series, which most panels of a large model take. The
  // near and middle classes and the slots without panel are overwritten below. The arrays
  // are distinct (work storage, panel set, output), so no iteration depends on another.
#pragma GCC ivdep
  for (int i = 0; i < N; ++i) {
    const float dx = x - cx[i], dy = y - cy[i], dz = z - cz[i];
    const float px = t11[i] * dx + t12[i] * dy + t13[i] * dz;
    const float py = t21[i] * dx + t22[i] * dy + t23[i] * dz;
    const float pz = t31[i] * dx + t32[i] * dy + t33[i] * dz;
    lx[i] = px;
    ly[i] = py;
    lz[i] = pz;
    float r2 = px * px + py * py + pz * pz;
    // Keeps 1/r finite at a centroid (never far class, overwritten below); adds nothing to
    // the squared distance of any panel that the far class takes.
    r2 += FLT_MIN;
    const float ir2 = 1.0f / r2;
    const float ir1 = std::sqrt(ir2);
    const float ir3 = ir1 * ir2, ir5 = ir3 * ir2, ir7 = ir5 * ir2;
    auto pair = [&](int c, float B0, float Bx, float By, float Bxx, float Byy, float Bxy) {
      const float T1 = px * Bx + py * By - (Bxx + Byy) / 2.0f;
      const float T2 = px * py * Bxy + (px * px * Bxx + py * py * Byy) / 2.0f;
      o[c * ld + i] = B0 * ir1 + T1 * ir3 + 3.0f * T2 * ir5;
      o[(c + 6) * ld + i] = pz * (B0 * ir3 + 3.0f * T1 * ir5 + 15.0f * T2 * ir7);
    };
    pair(0, M00[i], M10[i], M01[i], M20[i], M02[i], M11[i]);
    pair(1, M10[i], M20[i], M11[i], M30[i], M12[i], M21[i]);
    pair(2, M01[i], M11[i], M02[i], M21[i], M03[i], M12[i]);
    pair(3, M20[i], M30[i], M21[i], M40[i], M22[i], M31[i]);
    pair(4, M02[i], M12[i], M03[i], M22[i], M04[i], M13[i]);
    pair(5, M11[i], M21[i], M12[i], M31[i], M13[i], M22[i]);
  }
  // Pass 2: classes in increasing slot order (both comparisons strict).
  int nn = 0, nm = 0;
  int* nl = st.near_list.data();
  int* ml = st.mid_list.data();
  for (int i = 0; i < N; ++i) {
    if (ps.indom[i] == 0) {
      for (std::size_t c = 0; c < 12; ++c) o[c * ld + i] = 0.0f;
      continue;
    }
    const float r2 = lx[i] * lx[i] + ly[i] * ly[i] + lz[i] * lz[i];
    if (r2 < 40.0f * M00[i])
      nl[nn++] = i;
    else if (r2 < 150.0f * M00[i])
      ml[nm++] = i;
  }
  if (nn > 0) vquadr_near(lx, ly, lz, ps, nl, nn, out);
  if (nm > 0) vquadr_mid(lx, ly, lz, ps, ml, nm, out);
}

}  // namespace kelvo::setup
