// The base-flow source system by panel velocities (INFNMR = 1), its flow on the grid and at the
// off-body points, and the prescribed extra fluxes of both assemblies.
#include <algorithm>
#include <string>
#include <vector>

#include "panel_model/sheet_kinds.hpp"
#include "platform/fio.hpp"
#include "services/threads.hpp"
#include "setup/basefl.hpp"

namespace kelvo::setup {

namespace pm = panel_model;

namespace {

// The source sums run on services::loop_threads(). Every value (an entry of the system, the sums
// at a grid or off-body point) is computed by one thread, the sums over the sources in their
// order, so the values do not depend on the thread count.

// Field points (or source panels) a thread takes at a time: each costs nb source sums, so short
// chunks keep the threads even where the grid has points without a domain flag.
constexpr int kPointsPerChunk = 8;

// The unit source of one panel as panvel reads it, read once for all the image points of a
// field point.
struct SourcePanelView {
  float T[3][3];  // rows: the panel's axes
  float xc[3];    // its collocation point
  float cxi[4], ceta[4], side[4], mom[15], ref[2];
  SourcePanelView(const InfluenceGrid& g, int k) {
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) T[r][c] = (*g.panel_frame)(1 + r + 3 * c, k);
    for (int d = 0; d < 3; ++d) xc[d] = (*g.xct)(1 + d, k);
    for (int c = 0; c < 4; ++c) {
      cxi[c] = (*g.panel_corner_xi)(c + 1, k);
      ceta[c] = (*g.panel_corner_eta)(c + 1, k);
      side[c] = (*g.panel_side_length)(c + 1, k);
    }
    for (int m = 0; m < 15; ++m) mom[m] = (*g.panel_moments)(m + 1, k);
    ref[0] = (*g.panel_ref)(1, k);
    ref[1] = (*g.panel_ref)(2, k);
  }
  // Potential and velocity at P, as panvel gives them.
  void at(float x, float y, float z, float& phi, float v[3]) const {
    const float d[3] = {x - xc[0], y - xc[1], z - xc[2]};
    float l[3];
    for (int r = 0; r < 3; ++r) l[r] = T[r][0] * d[0] + T[r][1] * d[1] + T[r][2] * d[2];
    PanelKernelOut o;
    panel_kernel(l[0], l[1], l[2], cxi, ceta, mom, side, ref, 1, o);
    phi = o.phi;
    const float gl[3] = {o.dphi_dxi, o.dphi_deta, -o.psi};
    for (int c = 0; c < 3; ++c) v[c] = T[0][c] * gl[0] + T[1][c] * gl[1] + T[2][c] * gl[2];
  }
};

// Adds the point P = (x, y, z) and its z-mirror (and y-mirrors): a velocity evaluated at a
// point with a negated coordinate enters with that component negated.
void add_mirrors(const BasisFlowModel& m, const SourcePanelView& src, float x, float y, float z, float& phi,
                 float v[3]) {
  float p = 0, w[3];
  src.at(x, y, z, p, w);
  phi += p;
  v[0] += w[0], v[1] += w[1], v[2] += w[2];
  src.at(x, y, -z, p, w);
  phi += p;
  v[0] += w[0], v[1] += w[1], v[2] -= w[2];
  if (m.isym != 1) return;
  src.at(x, -y, z, p, w);
  phi += p;
  v[0] += w[0], v[1] -= w[1], v[2] += w[2];
  src.at(x, -y, -z, p, w);
  phi += p;
  v[0] += w[0], v[1] -= w[1], v[2] -= w[2];
}

// The whole image system of the field point P for the source panel src: the mirrors of P, then
// for every sea-bottom pair m = 1..K the mirrors of P moved by +2 m d and by -2 m d.
void image_sum(const BasisFlowModel& m, const float P[3], const SourcePanelView& src, float& phi, float v[3]) {
  phi = 0;
  v[0] = v[1] = v[2] = 0;
  add_mirrors(m, src, P[0], P[1], P[2], phi, v);
  for (int k = 1; k <= m.n_kernel; ++k) {
    const float shift = 2.0f * static_cast<float>(k) * m.sea_depth;
    add_mirrors(m, src, P[0], P[1], P[2] + shift, phi, v);
    add_mirrors(m, src, P[0], P[1], P[2] - shift, phi, v);
  }
}

}  // namespace

int panel_flux_row(const BasisFlowModel& m, int e, bool mirror, const std::vector<int>& row_of) {
  const pm::Grid& g = *m.grid;
  const int npatch_as_read = m.mirror_npatch > 0 ? m.mirror_npatch : m.npatch;
  int p = (*m.fluxes.k)(e);
  const int i = (*m.fluxes.i)(e), j = (*m.fluxes.j)(e);
  if (p < 1 || p > npatch_as_read) return 0;
  if (mirror) {
    if (m.mirror_npatch <= 0) return 0;
    p += m.mirror_npatch;
  }
  if (g.KP(p) != panel_model::kHullSheet) return 0;
  const int m1 = g.NP1(p), m2 = g.NP2(p);
  if (i < 1 || i > m1 - 2 || j < 1 || j > m2 - 2) return 0;
  // panel (i, j) is the element of the interior coefficient (i + 1, j + 1)
  const int u = pm::unknown_offset(g, p) + (i + 1) + j * m1;
  if (u < 1 || u >= static_cast<int>(row_of.size())) return 0;
  return row_of[static_cast<std::size_t>(u)];
}

void add_panel_fluxes(const BasisFlowModel& m, float* sigma) {
  if (m.fluxes.n <= 0) return;
  const std::vector<int>& body = *m.body;
  std::vector<int> row_of(static_cast<std::size_t>(m.M) + 1, 0);
  for (std::size_t r = 0; r < body.size(); ++r)
    if (body[r] >= 1 && body[r] <= m.M) row_of[static_cast<std::size_t>(body[r])] = static_cast<int>(r) + 1;
  for (int e = 1; e <= m.fluxes.n; ++e) {
    const float f = (*m.fluxes.f)(e);
    const int r = panel_flux_row(m, e, false, row_of);
    if (r == 0) {
      if (!m.report_fluxes) continue;
      fio::Writer w(m.lis, "*");
      w << "WARNING: Prescribed flux entry" << e << "(KPANFLUX, IPANFLUX, JPANFLUX =" << (*m.fluxes.k)(e)
        << (*m.fluxes.i)(e) << (*m.fluxes.j)(e) << ") names no hull panel; it is ignored.";
      (void)w.finish();
      continue;
    }
    sigma[r - 1] += f;
    // the mirror half of an extended model carries the same flux as the half it mirrors
    if (m.mirror_npatch > 0)
      if (const int rm = panel_flux_row(m, e, true, row_of); rm != 0) sigma[rm - 1] += f;
  }
}

void bfmatrix_n1(const BasisFlowModel& m, const FArray<float, 1>& wflux, float* a, float* sigma) {
  const pm::Grid& g = *m.grid;
  const std::vector<int>& body = *m.body;
  const int nb = static_cast<int>(body.size());
  // column k (the source panel k) by one thread, so that no two threads write one cache line
#pragma omp parallel for schedule(dynamic, kPointsPerChunk) num_threads(services::loop_threads())
  for (int k = 1; k <= nb; ++k) {
    const SourcePanelView src(*m.view, body[static_cast<std::size_t>(k - 1)]);
    float* column = a + static_cast<std::size_t>(k - 1) * nb;
    for (int j = 1; j <= nb; ++j) {
      const int u = body[static_cast<std::size_t>(j - 1)];
      const float P[3] = {g.xct(1, u), g.xct(2, u), g.xct(3, u)};
      const float n[3] = {g.panel_frame(pm::m33(3, 1), u), g.panel_frame(pm::m33(3, 2), u),
                          g.panel_frame(pm::m33(3, 3), u)};
      float phi = 0, v[3];
      image_sum(m, P, src, phi, v);
      column[j - 1] = v[0] * n[0] + v[1] * n[1] + v[2] * n[2];
    }
  }
  for (int j = 1; j <= nb; ++j) {
    const int u = body[static_cast<std::size_t>(j - 1)];
    sigma[j - 1] = wflux(u) * g.nvec(1, u);
    a[(j - 1) + static_cast<std::size_t>(j - 1) * nb] += kTwoPi;
  }
  add_panel_fluxes(m, sigma);
}

void bfgrid_n1(const BasisFlowModel& m, const float* sigma, FArray<float, 1>& phi, FArray<float, 1>& vx,
               FArray<float, 1>& vy, FArray<float, 1>& vz) {
  const pm::Grid& g = *m.grid;
  const std::vector<int>& body = *m.body;
  const int nb = static_cast<int>(body.size());
  for (int i = 1; i <= m.M; ++i) {
    phi(i) = 0.0f;
    vx(i) = 0.0f;
    vy(i) = 0.0f;
    vz(i) = 0.0f;
  }
#pragma omp parallel for schedule(dynamic, kPointsPerChunk) num_threads(services::loop_threads())
  for (int i = 1; i <= m.M; ++i) {
    if (g.indom(i) == 0) continue;
    const float P[3] = {g.xct(1, i), g.xct(2, i), g.xct(3, i)};
    // the sums are the thread's own until the point is done (its neighbours' are others')
    float f = 0, u = 0, v = 0, w = 0;
    for (int k = 1; k <= nb; ++k) {
      const int s = body[static_cast<std::size_t>(k - 1)];
      const float sk = sigma[k - 1];
      float p = 0, vel[3];
      image_sum(m, P, SourcePanelView(*m.view, s), p, vel);
      f += sk * p;
      u += sk * vel[0];
      v += sk * vel[1];
      w += sk * vel[2];
      if (i == s) {  // the jump of the source layer on the fluid side of its own panel
        u += kTwoPi * sk * g.panel_frame(pm::m33(3, 1), s);
        v += kTwoPi * sk * g.panel_frame(pm::m33(3, 2), s);
        w += kTwoPi * sk * g.panel_frame(pm::m33(3, 3), s);
      }
    }
    phi(i) = f;
    vx(i) = u;
    vy(i) = v;
    vz(i) = w;
  }
}

void FSTGRDOFF(const BasisFlowModel& m, const float* sigma, int noff, const FArray<float, 2>& xyz,
               FArray<float, 1>& phi, FArray<float, 1>& u, FArray<float, 1>& v, FArray<float, 1>& w) {
  const std::vector<int>& body = *m.body;
  const int nb = static_cast<int>(body.size());
#pragma omp parallel for schedule(dynamic, kPointsPerChunk) num_threads(services::loop_threads())
  for (int i = 1; i <= noff; ++i) {
    const float P[3] = {xyz(1, i), xyz(2, i), xyz(3, i)};
    float f = phi(i), fu = u(i), fv = v(i), fw = w(i);
    for (int k = 1; k <= nb; ++k) {
      float p = 0, vel[3];
      image_sum(m, P, SourcePanelView(*m.view, body[static_cast<std::size_t>(k - 1)]), p, vel);
      const float sk = sigma[k - 1];
      f += sk * p;
      fu += sk * vel[0];
      fv += sk * vel[1];
      fw += sk * vel[2];
    }
    phi(i) = f;
    u(i) = fu;
    v(i) = fv;
    w(i) = fw;
  }
}

}  // namespace kelvo::setup
