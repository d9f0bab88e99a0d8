// The base-flow source system by panel velocities (INFNMR = 1), its flow on the grid and at the
// off-body points, and the prescribed extra fluxes of both assemblies.
#include <string>
#include <vector>

#include "panel_model/sheet_kinds.hpp"
#include "platform/fio.hpp"
#include "setup/basefl.hpp"

namespace kelvo::setup {

namespace pm = panel_model;

namespace {

// Potential and velocity at P of the unit source on the panel of unknown s.
void source_at(const BasisFlowModel& m, float x, float y, float z, int s, float& phi, float v[3]) {
  const float P[3] = {x, y, z};
  float psi = 0, gpsi[3];
  panvel(P, s, *m.view, psi, phi, 1, v, gpsi);
}

// Adds the point P = (x, y, z) and its z-mirror (and y-mirrors): a velocity evaluated at a
// point with a negated coordinate enters with that component negated.
void add_mirrors(const BasisFlowModel& m, float x, float y, float z, int s, float& phi, float v[3]) {
  float p = 0, w[3];
  source_at(m, x, y, z, s, p, w);
  phi += p;
  v[0] += w[0], v[1] += w[1], v[2] += w[2];
  source_at(m, x, y, -z, s, p, w);
  phi += p;
  v[0] += w[0], v[1] += w[1], v[2] -= w[2];
  if (m.isym != 1) return;
  source_at(m, x, -y, z, s, p, w);
  phi += p;
  v[0] += w[0], v[1] -= w[1], v[2] += w[2];
  source_at(m, x, -y, -z, s, p, w);
  phi += p;
  v[0] += w[0], v[1] -= w[1], v[2] -= w[2];
}

// The whole image system of the field point P for source panel s: the mirrors of P, then for
// every sea-bottom pair m = 1..K the mirrors of P moved by +2 m d and by -2 m d.
void image_sum(const BasisFlowModel& m, const float P[3], int s, float& phi, float v[3]) {
  phi = 0;
  v[0] = v[1] = v[2] = 0;
  add_mirrors(m, P[0], P[1], P[2], s, phi, v);
  for (int k = 1; k <= m.n_kernel; ++k) {
    const float shift = 2.0f * static_cast<float>(k) * m.sea_depth;
    add_mirrors(m, P[0], P[1], P[2] + shift, s, phi, v);
    add_mirrors(m, P[0], P[1], P[2] - shift, s, phi, v);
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
  for (int j = 1; j <= nb; ++j) {
    const int u = body[static_cast<std::size_t>(j - 1)];
    const float P[3] = {g.xct(1, u), g.xct(2, u), g.xct(3, u)};
    const float n[3] = {g.panel_frame(pm::m33(3, 1), u), g.panel_frame(pm::m33(3, 2), u),
                        g.panel_frame(pm::m33(3, 3), u)};
    for (int k = 1; k <= nb; ++k) {
      const int s = body[static_cast<std::size_t>(k - 1)];
      float phi = 0, v[3];
      image_sum(m, P, s, phi, v);
      a[(j - 1) + static_cast<std::size_t>(k - 1) * nb] = v[0] * n[0] + v[1] * n[1] + v[2] * n[2];
    }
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
  for (int i = 1; i <= m.M; ++i) {
    if (g.indom(i) == 0) continue;
    const float P[3] = {g.xct(1, i), g.xct(2, i), g.xct(3, i)};
    for (int k = 1; k <= nb; ++k) {
      const int s = body[static_cast<std::size_t>(k - 1)];
      const float sk = sigma[k - 1];
      float p = 0, v[3];
      image_sum(m, P, s, p, v);
      phi(i) += sk * p;
      vx(i) += sk * v[0];
      vy(i) += sk * v[1];
      vz(i) += sk * v[2];
      if (i == s) {  // the jump of the source layer on the fluid side of its own panel
        vx(i) += kTwoPi * sk * g.panel_frame(pm::m33(3, 1), s);
        vy(i) += kTwoPi * sk * g.panel_frame(pm::m33(3, 2), s);
        vz(i) += kTwoPi * sk * g.panel_frame(pm::m33(3, 3), s);
      }
    }
  }
}

void FSTGRDOFF(const BasisFlowModel& m, const float* sigma, int noff, const FArray<float, 2>& xyz,
               FArray<float, 1>& phi, FArray<float, 1>& u, FArray<float, 1>& v, FArray<float, 1>& w) {
  const std::vector<int>& body = *m.body;
  const int nb = static_cast<int>(body.size());
  for (int i = 1; i <= noff; ++i) {
    const float P[3] = {xyz(1, i), xyz(2, i), xyz(3, i)};
    for (int k = 1; k <= nb; ++k) {
      float p = 0, vel[3];
      image_sum(m, P, body[static_cast<std::size_t>(k - 1)], p, vel);
      const float sk = sigma[k - 1];
      phi(i) += sk * p;
      u(i) += sk * vel[0];
      v(i) += sk * vel[1];
      w(i) += sk * vel[2];
    }
  }
}

}  // namespace kelvo::setup
