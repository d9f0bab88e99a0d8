// The slender-element loads of a stage, their sectional loads, the geometry and result files.
#include "solver/morison/morison_forces.hpp"

#include <cmath>
#include <string>

#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "solver/core/box_test.hpp"
#include "solver/morison/morison_detail.hpp"
#include "solver/core/messages.hpp"

namespace kelvo::solver {

using detail::mor_rigid_6x6;
using detail::mor_turn;

namespace {

constexpr float kQuarterPi = 0.7853982f;

float dot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// p_earth = R_be p + T.
void to_earth(const std::array<float, 9>& r_be, const float T[3], const float p[3], float q[3]) {
  mor_turn(r_be, p, q);
  for (int c = 0; c < 3; ++c) q[c] += T[c];
}

// Local components (f_ksi, f_eta) at r into a body-frame 6-vector: F = f_ksi k + f_eta n, r x F.
void local_to_body(float f_ksi, float f_eta, const float k[3], const float n[3], const float r[3],
                   FArray<float, 2>& g, int s) {
  // The moment comes wholly from the lever r, since a strip load has no couple of its own;
  // Mor_loads relies on this when it moves only the force to a cut point.
  float F[3], M[3];
  for (int c = 0; c < 3; ++c) F[c] = f_ksi * k[c] + f_eta * n[c];
  panel_model::CROSS_PRODUCT(r, F, M);
  for (int c = 1; c <= 3; ++c) {
    g(c, s) = F[c - 1];
    g(c + 3, s) = M[c - 1];
  }
}

void add_column(FArray<float, 1>& sum, const FArray<float, 2>& g, int s) {
  for (int i = 1; i <= 6; ++i) sum(i) += g(i, s);
}

void zero_column(FArray<float, 2>& g, int s) {
  for (int i = 1; i <= g.extent(1); ++i) g(i, s) = 0.0f;
}

// The strip cut of one strip against the incident wave: signed wet fraction and the wet centres
// in the earth frame (mid0) and in the body frame (wcen).
void cut_strip(MorisonModel& m, int s, const std::array<float, 9>& r_be, const float T[3], float t,
               const waves::IWave& w) {
  const input::KelvoInp& in = *m.items;
  const int e = m.mor_strip_elem(1, s), j = m.mor_strip_elem(2, s);
  const int nsub = in.M2D_NSUB(m.mor_elem_sect(e));
  const int n1 = m.mor_elem_nodes(1, e), n2 = m.mor_elem_nodes(2, e);
  float p1[3], p2[3], P1[3], P2[3];
  for (int c = 0; c < 3; ++c) {
    // The ends are rebuilt from the element's nodes in the body frame, with j counted from 1: for
    // nsub = 4 and an element from x = 0 to 8, strip 3 runs from 4 to 6.
    const float x1 = m.mor_node_xyz(c + 1, n1), dx = (m.mor_node_xyz(c + 1, n2) - x1) / static_cast<float>(nsub);
    p1[c] = x1 + static_cast<float>(j - 1) * dx;
    p2[c] = p1[c] + dx;
  }
  to_earth(r_be, T, p1, P1);
  to_earth(r_be, T, p2, P2);
  for (int c = 1; c <= 3; ++c) m.mor_strip_pos(c, s) = (P1[c - 1] + P2[c - 1]) / 2.0f;
  const float eta1 = waves::iwave_elev(P1, t, w), eta2 = waves::iwave_elev(P2, t, w);
  const float z1 = P1[2], z2 = P2[2];
  float seg = 0;
  for (int c = 0; c < 3; ++c) seg += (P2[c] - P1[c]) * (P2[c] - P1[c]);
  seg = std::sqrt(seg);
  auto distance = [](const std::array<float, 3>& q, const float p[3]) {
    float d = 0;
    for (int c = 0; c < 3; ++c) d += (q[static_cast<std::size_t>(c)] - p[c]) * (q[static_cast<std::size_t>(c)] - p[c]);
    return std::sqrt(d);
  };
  // Touching the surface with both ends, or with one end while the other is above, counts as dry;
  // touching it with one end while the other is below falls to the next branch and counts as fully
  // wet. The two cut branches therefore start with one end strictly wet and the other strictly
  // dry, as the search needs.
  if (eta1 <= z1 && eta2 <= z2) {
    m.mor_strip_wet(s) = 0.0f;
  } else if (eta1 >= z1 && eta2 >= z2) {
    m.mor_strip_wet(s) = 1.0f;
    for (int c = 1; c <= 3; ++c) {
      m.mor_strip_mid0(c, s) = (P1[c - 1] + P2[c - 1]) / 2.0f;
      m.mor_strip_wcen(c, s) = m.mor_strip_mid(c, s);
    }
  } else if (z1 < eta1) {  // first end wet
    // With a flat surface at 0, z1 = -1 and z2 = 3, the crossing lies a quarter of the way up, so
    // f = 0.25 and the wet centre sits at f / 2 = 0.125 of the strip from the first end, at z =
    // -0.5. The same fraction is applied to the body-frame ends, which a rigid motion allows.
    const float f = distance(mor_surface_crossing(P1, P2, t, w), P1) / seg;
    m.mor_strip_wet(s) = f;
    for (int c = 1; c <= 3; ++c) {
      m.mor_strip_mid0(c, s) = P1[c - 1] + (f / 2.0f) * (P2[c - 1] - P1[c - 1]);
      m.mor_strip_wcen(c, s) = p1[c - 1] + (f / 2.0f) * (p2[c - 1] - p1[c - 1]);
    }
  } else {  // second end wet
    const float f = distance(mor_surface_crossing(P2, P1, t, w), P2) / seg;
    // The minus sign records that the wet part starts at the second end; strip_loads takes the
    // absolute value for the wet length, and Mor_output writes the sign out.
    m.mor_strip_wet(s) = -f;
    for (int c = 1; c <= 3; ++c) {
      m.mor_strip_mid0(c, s) = P2[c - 1] - (f / 2.0f) * (P2[c - 1] - P1[c - 1]);
      m.mor_strip_wcen(c, s) = p2[c - 1] - (f / 2.0f) * (p2[c - 1] - p1[c - 1]);
    }
  }
}

// The Morison terms of one wet strip, its added mass and its share of the sums.
void strip_loads(MorisonModel& m, int s, const std::array<float, 9>& r_eb) {
  const input::KelvoInp& in = *m.items;
  const int el = m.mor_strip_elem(1, s), sect = m.mor_elem_sect(el);
  const int nsub = in.M2D_NSUB(sect);
  const float D = in.M2D_DIAM(sect);
  const float cdk = in.M2D_CD_KSI(sect), cde = in.M2D_CD_ETA(sect), cak = in.M2D_CA_KSI(sect),
              cae = in.M2D_CA_ETA(sect);
  const int n1 = m.mor_elem_nodes(1, el), n2 = m.mor_elem_nodes(2, el);
  float e[3], L = 0;
  for (int c = 0; c < 3; ++c) {
    e[c] = m.mor_node_xyz(c + 1, n2) - m.mor_node_xyz(c + 1, n1);
    L += e[c] * e[c];
  }
  L = std::sqrt(L);
  for (float& v : e) v /= L;
  const float n[3] = {m.mor_elem_refvec(1, el), m.mor_elem_refvec(2, el), m.mor_elem_refvec(3, el)};
  float k[3];
  panel_model::CROSS_PRODUCT(n, e, k);
  const float r[3] = {m.mor_strip_wcen(1, s), m.mor_strip_wcen(2, s), m.mor_strip_wcen(3, s)};

  // Only the wet share of the strip carries load: L = 8, nsub = 4 and a wet value of -0.25 give l
  // = 0.5, and with D = 0.2 the volume V is about 0.0157.
  const float l = std::fabs(m.mor_strip_wet(s)) * L / static_cast<float>(nsub);
  const float V = kQuarterPi * D * D * l;
  m.mor_wet_volume += V;
  auto column = [&](const FArray<float, 2>& a, float v[3]) {
    for (int c = 0; c < 3; ++c) v[c] = a(c + 1, s);
  };
  float vf[3], af[3], vs[3], as[3];
  column(m.mor_strip_fluid_vel, vf);
  column(m.mor_strip_fluid_acc, af);
  column(m.mor_strip_stru_vel, vs);
  column(m.mor_strip_stru_acc, as);
  const float u[3] = {vf[0] - vs[0], vf[1] - vs[1], vf[2] - vs[2]};
  const float u_k = dot(k, u), u_n = dot(n, u);
  // The structure term carries only the added-mass coefficient and a minus sign, as a reaction to
  // the body's own acceleration; the fluid term has 1 + ca, the 1 being the force of the
  // undisturbed wave on the displaced volume.
  const float stru_k = -cak * V * dot(k, as), stru_n = -cae * V * dot(n, as);
  const float fluid_k = (1.0f + cak) * V * dot(k, af), fluid_n = (1.0f + cae) * V * dot(n, af);
  // The velocity times its absolute value squares the speed but keeps its direction, so u_k = -2
  // gives -4. Each direction uses its own component alone, not the length of the combined
  // velocity. Density is 1 in these units, which leaves the factor 1 / 2 beside l.
  const float drag_k = cdk * (l / 2.0f) * D * u_k * std::fabs(u_k), drag_n = cde * (l / 2.0f) * D * u_n * std::fabs(u_n);
  const float up[3] = {0, 0, 1};
  float gv[3];
  mor_turn(r_eb, up, gv);
  // Buoyancy acts along the earth vertical turned into body axes, and only its parts along k and n
  // are kept. The buoyb pair uses the body's own z axis instead, as if the body stood upright;
  // Mor_output reports it, but it enters no sum.
  const float buoy_k = V * dot(gv, k), buoy_n = V * dot(gv, n);
  const float buoyb_k = V * k[2], buoyb_n = V * n[2];

  float A3[9];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) A3[i + 3 * j] = cak * V * k[i] * k[j] + cae * V * n[i] * n[j];
  const float none[3] = {0, 0, 0};
  float am6[36];
  mor_rigid_6x6(A3, r, none, am6);
  for (int j = 1; j <= 6; ++j)
    for (int i = 1; i <= 6; ++i) {
      m.mor_strip_am6(i, j, s) = am6[(i - 1) + 6 * (j - 1)];
      m.mor_added_mass(i, j) += am6[(i - 1) + 6 * (j - 1)];
    }

  local_to_body(stru_k, stru_n, k, n, r, m.mor_strip_g_stru_acc, s);
  local_to_body(fluid_k, fluid_n, k, n, r, m.mor_strip_g_fluid_acc, s);
  local_to_body(drag_k, drag_n, k, n, r, m.mor_strip_g_rel_vel, s);
  local_to_body(buoy_k, buoy_n, k, n, r, m.mor_strip_g_buoyancy, s);
  local_to_body(buoyb_k, buoyb_n, k, n, r, m.mor_strip_g_buoyancy_body, s);
  for (int c = 1; c <= 3; ++c)
    m.mor_strip_force(c, s) = m.mor_strip_g_stru_acc(c, s) + m.mor_strip_g_fluid_acc(c, s) +
                              m.mor_strip_g_rel_vel(c, s) + m.mor_strip_g_buoyancy(c, s);
  add_column(m.mor_sum_stru_acc, m.mor_strip_g_stru_acc, s);
  add_column(m.mor_sum_fluid_acc, m.mor_strip_g_fluid_acc, s);
  add_column(m.mor_sum_rel_vel, m.mor_strip_g_rel_vel, s);
  add_column(m.mor_sum_buoyancy, m.mor_strip_g_buoyancy, s);
}

// Hydrostatic and Froude-Krylov forces of the pressure-area elements on wet nodes.
void pressure_area_loads(MorisonModel& m, float t, const waves::IWave& w) {
  const input::KelvoInp& in = *m.items;
  m.pae_force.fill(0.0f);
  m.pae_force_body_hs.fill(0.0f);
  for (int q = 1; q <= m.npae; ++q) {
    const int node = m.pae_node(q);
    if (m.mor_node_wet(node) == 0) {
      m.pae_head(q) = m.pae_dyn_pres(q) = m.pae_head_body(q) = 0.0f;
      continue;
    }
    const float P[3] = {m.mor_node_pos(1, node), m.mor_node_pos(2, node), m.mor_node_pos(3, node)};
    const float r[3] = {m.mor_node_xyz(1, node), m.mor_node_xyz(2, node), m.mor_node_xyz(3, node)};
    const float A = kQuarterPi * in.PAE_DIAM(q) * in.PAE_DIAM(q);
    float phit = 0, vel[3] = {0, 0, 0};
    waves::iwave_dphidt(P, t, phit, vel, w);
    // With density and gravity 1, the static pressure is the depth below z = 0: z = -2 gives 2,
    // and D = 1 then gives a force of about 1.571 along pae_dir. The head is negative on a wet
    // node that lies above z = 0 under a crest.
    m.pae_head(q) = -P[2];
    m.pae_dyn_pres(q) = -phit;
    m.pae_head_body(q) = -r[2];
    auto apply = [&](float p, FArray<float, 2>* into, FArray<float, 1>* sum) {
      float F[3], M[3];
      for (int c = 0; c < 3; ++c) F[c] = p * A * m.pae_dir(c + 1, q);
      panel_model::CROSS_PRODUCT(r, F, M);
      for (int c = 1; c <= 3; ++c) {
        (*into)(c, q) += F[c - 1];
        if (sum != nullptr) {
          (*sum)(c) += F[c - 1];
          (*sum)(c + 3) += M[c - 1];
        }
      }
    };
    apply(m.pae_head(q), &m.pae_force, &m.mor_sum_pae_hstat);
    apply(m.pae_dyn_pres(q), &m.pae_force, &m.mor_sum_froudek);
    apply(m.pae_head_body(q), &m.pae_force_body_hs, nullptr);
  }
}

[[noreturn]] void stop_unit_write(int unit) {
  fio::Writer w(6, "*");
  w << "ERROR: Not able to write data to unit: " << unit;
  (void)w.finish();
  STOP_PROGRAM(1);
}

[[noreturn]] void stop_geometry_write() {
  list_line(6, "ERROR: Not able to write into file.");
  STOP_PROGRAM(1);
}

}  // namespace

// Keeps a on the wet side and b on the dry side and halves between them; the elevation is taken
// anew at each midpoint, since the surface height can change along the segment. For z = -1 wet and
// z = 3 dry under a flat surface at 0, the midpoint 1 replaces b and the next one, 0, is returned.
std::array<float, 3> mor_surface_crossing(const float wet[3], const float dry[3], float t, const waves::IWave& w) {
  float a[3] = {wet[0], wet[1], wet[2]}, b[3] = {dry[0], dry[1], dry[2]};
  float mid[3] = {0, 0, 0};
  for (int step = 0; step <= MOR_CUT_MAX_HALVINGS; ++step) {
    for (int c = 0; c < 3; ++c) mid[c] = (a[c] + b[c]) / 2.0f;
    const float eta = waves::iwave_elev(mid, t, w);
    if (std::fabs(mid[2] - eta) <= MOR_CUT_TOLERANCE || step == MOR_CUT_MAX_HALVINGS) break;
    float* end = mid[2] > eta ? b : a;  // the midpoint replaces the end on its own side
    for (int c = 0; c < 3; ++c) end[c] = mid[c];
  }
  return {mid[0], mid[1], mid[2]};
}

// Runs the stage in an order the steps depend on: the cut sets the wet centres at which the
// kinematics are taken, the kinematics feed the strip loads, and the sums are cleared before
// strips and pressure areas add to them. InitMorionModel must have built m, and the pointers of a
// are used without a null test.
void Mor_forces(MorisonModel& m, const MorForcesArgs& a) {
  const waves::IWave& w = *a.wave;
  const int L = a.l;
  const FArray<float, 2>&sdis = *a.sdis, &svel = *a.svel, &sacc = *a.sacc;
  // 1. motion of the level
  const float T[3] = {(*a.track_x)(L) + sdis(L, 1), (*a.track_y)(L) + sdis(L, 2), sdis(L, 3)};
  const float vo[3] = {svel(L, 1), svel(L, 2), svel(L, 3)}, om[3] = {svel(L, 4), svel(L, 5), svel(L, 6)};
  const float ao[3] = {sacc(L, 1), sacc(L, 2), sacc(L, 3)}, al[3] = {sacc(L, 4), sacc(L, 5), sacc(L, 6)};
  // 2. nodes
  for (int i = 1; i <= m.nmor_node; ++i) {
    const float p[3] = {m.mor_node_xyz(1, i), m.mor_node_xyz(2, i), m.mor_node_xyz(3, i)};
    float P[3];
    to_earth(a.r_be, T, p, P);
    for (int c = 1; c <= 3; ++c) m.mor_node_pos(c, i) = P[c - 1];
    m.mor_node_wet(i) = waves::iwave_elev(P, a.t, w) > P[2] ? 1 : 0;
  }
  // 3. strip cut
  for (int s = 1; s <= m.nmor_strip; ++s) cut_strip(m, s, a.r_be, T, a.t, w);
  // 4. kinematics of the wet strips
  const float speed[3] = {a.speedx, a.speedy, 0};
  float vspeed[3];
  mor_turn(a.r_s, speed, vspeed);
  for (int s = 1; s <= m.nmor_strip; ++s) {
    if (m.mor_strip_wet(s) == 0.0f) continue;
    const float P[3] = {m.mor_strip_mid0(1, s), m.mor_strip_mid0(2, s), m.mor_strip_mid0(3, s)};
    float v[3], acc[3], vb[3], ab[3];
    waves::iwave_vel(v, P, a.t, w);
    waves::iwave_acc(acc, P, a.t, w);
    mor_turn(a.r_eb, v, vb);
    mor_turn(a.r_eb, acc, ab);
    const float r[3] = {m.mor_strip_wcen(1, s), m.mor_strip_wcen(2, s), m.mor_strip_wcen(3, s)};
    float wr[3], alr[3], vp[3], wvp[3];
    panel_model::CROSS_PRODUCT(om, r, wr);
    panel_model::CROSS_PRODUCT(al, r, alr);
    // Velocity and acceleration of the wet centre as a point of a rigid body: v = vo + om x r and
    // a = ao + al x r + om x v. The forward speed is added to the stored velocity only afterwards,
    // so it enters the drag but not om x v.
    for (int c = 0; c < 3; ++c) vp[c] = vo[c] + wr[c];
    panel_model::CROSS_PRODUCT(om, vp, wvp);
    for (int c = 1; c <= 3; ++c) {
      m.mor_strip_fluid_vel(c, s) = vb[c - 1];
      m.mor_strip_fluid_acc(c, s) = ab[c - 1];
      m.mor_strip_stru_vel(c, s) = vp[c - 1] + vspeed[c - 1];
      m.mor_strip_stru_acc(c, s) = ao[c - 1] + alr[c - 1] + wvp[c - 1];
    }
  }
  // 5. sums from zero
  for (FArray<float, 1>* sum : {&m.mor_sum_stru_acc, &m.mor_sum_fluid_acc, &m.mor_sum_rel_vel, &m.mor_sum_buoyancy,
                                &m.mor_sum_froudek, &m.mor_sum_pae_hstat, &m.mor_sum_anchor, &m.mor_sum_tendon,
                                &m.mor_restoring, &m.mor_hydro, &m.mor_total})
    sum->fill(0.0f);
  m.mor_added_mass.fill(0.0f);
  m.mor_wet_volume = 0;
  // 6. strips
  for (int s = 1; s <= m.nmor_strip; ++s) {
    if (m.mor_strip_wet(s) != 0.0f) {
      strip_loads(m, s, a.r_eb);
      continue;
    }
    // Dry strips are skipped in step 4 and here, so their columns are cleared; otherwise Mor_loads
    // and Mor_output would report the loads of the last stage in which they were wet.
    for (FArray<float, 2>* g : {&m.mor_strip_g_stru_acc, &m.mor_strip_g_fluid_acc, &m.mor_strip_g_rel_vel,
                                &m.mor_strip_g_buoyancy, &m.mor_strip_g_buoyancy_body, &m.mor_strip_force})
      zero_column(*g, s);
  }
  // 7. pressure-area elements
  pressure_area_loads(m, a.t, w);
  // 8. moorings
  MorMooringStage ms;
  for (int i = 0; i < 6; ++i) ms.xi[static_cast<std::size_t>(i)] = sdis(L, i + 1);
  ms.t = a.t;
  ms.speedx = a.speedx;
  ms.speedy = a.speedy;
  ms.ilin = a.ilin;
  ms.r_eb = a.r_eb;
  mor_mooring_forces(m, ms);
  // 9. combinations
  for (int i = 1; i <= 6; ++i) {
    m.mor_restoring(i) = m.mor_sum_pae_hstat(i) + m.mor_sum_buoyancy(i) + m.mor_sum_tendon(i) + m.mor_sum_anchor(i);
    m.mor_hydro(i) = m.mor_sum_stru_acc(i) + m.mor_sum_fluid_acc(i) + m.mor_sum_rel_vel(i);
    // The total leaves out the structure-acceleration sum, which mor_hydro includes;
    // morison_force_kinds, by contrast, forms its own total with that term.
    m.mor_total(i) = m.mor_sum_fluid_acc(i) + m.mor_sum_rel_vel(i) + m.mor_sum_buoyancy(i) + m.mor_sum_froudek(i) +
                     m.mor_sum_pae_hstat(i) + m.mor_sum_tendon(i) + m.mor_sum_anchor(i);
  }
}

void Mor_loads(const MorisonModel& m, const float q[3], float zt, const float box[6],
               const panel_model::MeshTransform& frame, float out[36]) {
  // Row 1 receives each load that rows 2 to 6 receive, so it equals their sum; a new term must be
  // taken into both.
  for (int i = 0; i < 36; ++i) out[i] = 0.0f;
  // the load -F at p into row `row`
  auto take = [&](int row, const float F[3], const float p[3]) {
    float* o = out + 6 * (row - 1);
    const float dx = p[0] - q[0], dy = p[1] - q[1], dz = p[2] - q[2], dzt = p[2] - zt;
    o[0] -= F[0];
    o[1] -= F[1];
    o[2] -= F[2];
    // These are the moments of -F about q, with zt in place of q's height in the x moment alone: F
    // = (0, 0, 1) at dx = 2 adds 2 to the y moment, and at dy = 2 it takes 2 from the x moment.
    o[3] += dzt * F[1] - dy * F[2];
    o[4] += dx * F[2] - dz * F[0];
    o[5] += dy * F[0] - dx * F[1];
  };
  auto col = [](const FArray<float, 2>& a, int j, float v[3]) {
    for (int c = 0; c < 3; ++c) v[c] = a(c + 1, j);
  };
  auto in_box = [&](const float p[3]) { return POINT_IN_BOX(p[0], p[1], p[2], box, frame); };
  float p[3], F[3];
  for (int s = 1; s <= m.nmor_strip; ++s) {
    col(m.mor_strip_wcen, s, p);
    // Membership is decided by the wet centre in body coordinates, so a strip counts wholly or not
    // at all, even when a face of the box runs through it.
    if (!in_box(p)) continue;
    col(m.mor_strip_force, s, F);
    take(1, F, p);
    const FArray<float, 2>* terms[4] = {&m.mor_strip_g_stru_acc, &m.mor_strip_g_fluid_acc, &m.mor_strip_g_rel_vel,
                                        &m.mor_strip_g_buoyancy};
    for (int k = 0; k < 4; ++k) {
      col(*terms[k], s, F);
      take(k + 2, F, p);
    }
  }
  const input::KelvoInp& in = *m.items;
  for (int e = 1; e <= m.npae; ++e) {
    col(m.mor_node_xyz, m.pae_node(e), p);
    if (!in_box(p)) continue;
    const float A = kQuarterPi * in.PAE_DIAM(e) * in.PAE_DIAM(e);
    col(m.pae_force, e, F);
    take(1, F, p);
    // pae_force holds both pressures together, so the static and dynamic parts are rebuilt from
    // the stored pressures for rows 5 and 6.
    for (int c = 0; c < 3; ++c) F[c] = m.pae_head(e) * A * m.pae_dir(c + 1, e);
    take(5, F, p);
    for (int c = 0; c < 3; ++c) F[c] = m.pae_dyn_pres(e) * A * m.pae_dir(c + 1, e);
    take(6, F, p);
  }
  // anchor lines at their fairleads and tendons at their tops: the total and the restoring rows
  auto moorings = [&](int count, const FArray<int, 1>& nodes, const FArray<float, 2>& forces) {
    for (int i = 1; i <= count; ++i) {
      col(m.mor_node_xyz, nodes(i), p);
      if (!in_box(p)) continue;
      col(forces, i, F);
      take(1, F, p);
      take(5, F, p);
    }
  };
  moorings(in.ANC_NELEM, m.anc_fair_node, m.anc_force);
  moorings(in.TLP_NELEM, m.tlp_node, m.tlp_force);
}

void Mor_outgeo(const MorisonModel& m, int unit, float alength) {
  const input::KelvoInp& in = *m.items;
  auto record = [&](auto&&... v) {
    fio::Writer w(unit, "*");
    (w << ... << v);
    if (w.finish() != 0) stop_geometry_write();
  };
  // The second count must match the point records written below: with 2 pressure areas, 3 anchor
  // lines and 1 tendon it is 2 + 2 * 3 + 1 = 9.
  record(m.nmor_strip, morison_point_records(m));
  for (int s = 1; s <= m.nmor_strip; ++s) {
    const int e = m.mor_strip_elem(1, s), nsub = in.M2D_NSUB(m.mor_elem_sect(e));
    float len = 0;
    for (int c = 1; c <= 3; ++c) {
      const float d = m.mor_node_xyz(c, m.mor_elem_nodes(2, e)) - m.mor_node_xyz(c, m.mor_elem_nodes(1, e));
      len += d * d;
    }
    record(e, nsub, m.mor_strip_elem(2, s), std::sqrt(len) / static_cast<float>(nsub) * alength);
  }
  for (int q = 1; q <= m.npae; ++q) record(m.pae_node(q));
  for (int a = 1; a <= in.ANC_NELEM; ++a) {
    record(m.anc_fair_node(a));
    record(m.anc_w_node(a));
  }
  for (int t = 1; t <= in.TLP_NELEM; ++t) record(m.tlp_node(t));
}

void Mor_output(const MorisonModel& m, float density, float grav, float alength, int unit, float t) {
  // The time test is written as a negation so that a NaN time is turned away too.
  if (unit == 0 || !(t > 0.0f)) return;
  const input::KelvoInp& in = *m.items;
  const float sf = density * alength * alength * alength * grav;
  auto check = [&](fio::Writer& w) {
    if (w.finish() != 0) stop_unit_write(unit);
  };
  {
    fio::Writer w(unit, "(F11.3)");
    // Undoes the time scaling: alength = 100, grav = 9.81 and t = 2 give about 6.39.
    w << t * std::sqrt(alength / grav);
    check(w);
  }
  for (int s = 1; s <= m.nmor_strip; ++s) {
    fio::Writer w(unit, "(7E13.5)");
    for (int c = 1; c <= 3; ++c) w << m.mor_strip_force(c, s) * sf;
    w << m.mor_strip_wet(s);
    for (int c = 1; c <= 3; ++c) w << m.mor_strip_g_buoyancy_body(c, s) * sf;
    check(w);
  }
  auto six = [&](const float a[3], const float b[3]) {
    fio::Writer w(unit, "(6E13.5)");
    for (int c = 0; c < 3; ++c) w << a[c] * sf;
    for (int c = 0; c < 3; ++c) w << b[c] * sf;
    check(w);
  };
  auto col = [](const FArray<float, 2>& a, int j, float v[3]) {
    for (int c = 0; c < 3; ++c) v[c] = a(c + 1, j);
  };
  float F[3], G[3];
  for (int q = 1; q <= m.npae; ++q) {
    col(m.pae_force, q, F);
    col(m.pae_force_body_hs, q, G);
    six(F, G);
  }
  for (int a = 1; a <= in.ANC_NELEM; ++a) {
    col(m.anc_force, a, F);
    col(m.anc_force0, a, G);
    const int nf = m.anc_fair_node(a), nw = m.anc_w_node(a);
    // An anc_w_node of 0 means that no node matched ANC_WNOD, and index 0 must not reach
    // mor_node_xyz. Two records are written here as well, so each anchor line takes the same
    // number of records as in Mor_outgeo.
    if (nf == nw || nw == 0) {
      // without a second node there is no line direction to split along
      const float zero[3] = {0, 0, 0};
      six(F, G);
      six(zero, zero);
      continue;
    }
    float u[3], ul = 0;
    for (int c = 0; c < 3; ++c) {
      u[c] = m.mor_node_xyz(c + 1, nf) - m.mor_node_xyz(c + 1, nw);
      ul += u[c] * u[c];
    }
    ul = std::sqrt(ul);
    for (float& v : u) v /= ul;
    const float fa = std::sqrt(F[0] * F[0] + F[1] * F[1] + F[2] * F[2]);
    const float ga = std::sqrt(G[0] * G[0] + G[1] * G[1] + G[2] * G[2]);
    float Fr[3], Gr[3], Fu[3], Gu[3];
    for (int c = 0; c < 3; ++c) {
      Fu[c] = fa * u[c];
      Gu[c] = ga * u[c];
      Fr[c] = F[c] - Fu[c];
      Gr[c] = G[c] - Gu[c];
    }
    six(Fr, Gr);
    six(Fu, Gu);
  }
  for (int t2 = 1; t2 <= in.TLP_NELEM; ++t2) {
    col(m.tlp_force, t2, F);
    col(m.tlp_force0, t2, G);
    six(F, G);
  }
}

void morison_force_kinds(const MorisonModel& m, FArray<float, 2>& stored) {
  const FArray<float, 1>* kinds[6] = {nullptr,           &m.mor_sum_stru_acc, &m.mor_sum_fluid_acc,
                                      &m.mor_sum_rel_vel, &m.mor_restoring,    &m.mor_sum_froudek};
  for (int i = 1; i <= 6; ++i) {
    float total = 0;
    // Entry 0 of kinds is a null placeholder that keeps k equal to the offset from
    // MOR_FIRST_FORCE_KIND, so the loop starts at 1: k = 4 fills kind 37 with mor_restoring.
    for (int k = 1; k < 6; ++k) {
      stored(i, MOR_FIRST_FORCE_KIND + k) = (*kinds[k])(i);
      total += (*kinds[k])(i);
    }
    stored(i, MOR_FIRST_FORCE_KIND) = total;
  }
}

// Puts every member of the shared model back to its default, so pointers handed out by
// morison_vtf_slender must not be used afterwards, and a reader or alloc_limit set earlier has to
// be set again.
void Mor_cleanup() { morison_model = {}; }

}  // namespace kelvo::solver
