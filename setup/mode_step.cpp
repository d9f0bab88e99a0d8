// Mode steps of the base flow: the rigid-body mode shapes, the finite-difference step and the
// displaced corners of one mode, the base flow of the displaced hull and its .jou4 record.
#include <algorithm>
#include <cmath>
#include <string>

#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "setup/basefl.hpp"
#include "setup/basis_flow.hpp"

namespace kelvo::setup {

namespace pm = panel_model;

void mode_shape(float s[3], int l, const float p[3]) {
  const float x = p[0], y = p[1], z = p[2];
  s[0] = s[1] = s[2] = 0.0f;
  switch (l) {
    case 1: s[0] = 1.0f; break;
    case 2: s[1] = 1.0f; break;
    case 3: s[2] = 1.0f; break;
    case 4: s[1] = -z, s[2] = y; break;
    case 5: s[0] = z, s[2] = -x; break;
    case 6: s[0] = -y, s[1] = x; break;
    default: break;
  }
}

int mode_step(pm::Grid& g, int n, int l, const FArray<float, 2>& saved, float& step, ModeStepFault& fault) {
  step = 0.05f;
  if (n <= 0) return 0;
  for (int k = 1; k <= n; ++k)
    for (int d = 0; d < 3; ++d)
      g.xct(d + 1, k) = (saved(4 * d + 1, k) + saved(4 * d + 2, k) + saved(4 * d + 3, k) + saved(4 * d + 4, k)) * 0.25f;
  // Highest centroid off the calm-water plane after a step h, and its element.
  auto highest = [&](float h, int& kmax) {
    float zmax = -10.0f;
    kmax = 0;
    for (int k = 1; k <= n; ++k) {
      const float p[3] = {g.xct(1, k), g.xct(2, k), g.xct(3, k)};
      if (std::fabs(p[2]) < 0.001f) continue;
      float s[3];
      mode_shape(s, l, p);
      const float z = p[2] + h * s[2];
      if (kmax == 0 || z > zmax) {
        zmax = std::max(zmax, z);
        kmax = k;
      }
    }
    return zmax;
  };
  float h = 0.05f;
  int kmax = 0;
  int halvings = 0;
  // A centroid below the plane comes below it again for a small enough step; one above it
  // never does, so the halving is bounded.
  while (highest(h, kmax) >= 0.0f) {
    if (halvings == kMaxStepHalvings) {
      fault.element = kmax;
      fault.x = g.xct(1, kmax);
      fault.y = g.xct(2, kmax);
      fault.z = g.xct(3, kmax);
      return 1;
    }
    h /= 2.0f;
    ++halvings;
  }
  step = h;
  for (int k = 1; k <= n; ++k)
    for (int r = 1; r <= 4; ++r) {
      const float p[3] = {saved(r, k), saved(4 + r, k), saved(8 + r, k)};
      float s[3];
      mode_shape(s, l, p);
      g.panel_corners(r, k) = p[0] + h * s[0];
      g.panel_corners(4 + r, k) = p[1] + h * s[1];
      // corners on the waterline stay in the calm-water plane, the others below it
      g.panel_corners(8 + r, k) = std::fabs(p[2]) < 1e-4f ? 0.0f : std::min(p[2] + h * s[2], 0.0f);
    }
  return 0;
}

void basefl_mode_driver(const ModeDriverArgs& a) {
  BaseflState& st = basefl_state;
  pm::Grid& g = *a.grid;
  if (check_infnmr(a.lis, a.infnmr) != 0) STOP_PROGRAM(0);
  bfflux(g, a.npatch, a.n, st.wflux, a.ntail != 0 ? 1 : 0, a.iflux_db);
  // the reference area of every element as panvel scales it, from the new geometry
  FArray<float, 2>& ref = *a.panel_ref;
  for (int k = 1; k <= a.n; ++k) {
    ref(1, k) = 1.0f;
    ref(2, k) = g.panel_moments(1, k);
  }
  st.view = grid_influence_view(g, ref);
  BasisFlowModel m;
  m.lis = a.lis;
  m.isym = 0;  // the full model carries both halves itself
  m.npatch = a.npatch;
  m.M = a.n;
  m.grid = &g;
  m.view = &st.view;
  m.body = &st.body;
  m.n_kernel = a.n_kernel;
  m.sea_depth = a.sea_depth;
  m.fluxes = a.fluxes;
  m.mirror_npatch = a.mirror_npatch;
  m.report_fluxes = false;  // reported once by the steady solve
  const int nb = static_cast<int>(st.body.size());
  if (a.infnmr == 1) {
    bfmatrix_n1(m, st.wflux, st.A.data(), st.sigma.data());
    sleqbf(a.lis, nb, st.A.data(), st.sigma.data());
    bfgrid_n1(m, st.sigma.data(), st.phi, st.vx, st.vy, st.vz);
  } else {
    bfmatrix(m, st.wflux, st.A.data(), st.sigma.data());
    sleqbf(a.lis, nb, st.A.data(), st.sigma.data());
    fstgrd1(m, st.sigma.data(), st.phi, st.vx, st.vy, st.vz);
  }
}

int basefl_mode_record(int N, int jou3, int jou4, const std::vector<int>& body, float step, FArray<float, 1>& vx,
                       FArray<float, 1>& vy, FArray<float, 1>& vz, std::string& message) {
  if (const int ios = fio::REWIND(jou3); ios != 0) {
    message = "ERROR: The base-flow journal on unit " + std::to_string(jou3) + " cannot be rewound: " + fio::last_iomsg();
    return ios;
  }
  Jou3Record steady;
  if (const int ios = read_jou3_record(jou3, N, steady, message); ios != 0) return ios;
  for (int d : body) {
    if (d > N) continue;  // the mirror half is not written
    const std::size_t i = static_cast<std::size_t>(d - 1);
    vx(d) = (vx(d) - steady.vx[i]) / step;
    vy(d) = (vy(d) - steady.vy[i]) / step;
    vz(d) = (vz(d) - steady.vz[i]) / step;
  }
  // a failed write leaves message empty: the caller reports it with the journal's name
  if (const int ios = write_mode_record(jou4, N, vx, vy, vz); ios != 0) {
    message.clear();
    return ios;
  }
  return 0;
}

}  // namespace kelvo::setup
