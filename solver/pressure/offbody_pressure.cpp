// WVPROFF, OFFBODY_IWAVE, OFFBODY_TOTALS: the off-body kinematics and pressure of a pass.
#include "solver/pressure/offbody_pressure.hpp"

#include "input/inslv.hpp"
#include "panel_model/neighbourhood.hpp"
#include "solver/core/arrays.hpp"
#include "solver/core/messages.hpp"

namespace kelvo::solver {

// Builds velocity, potential rate and pressure at the off-body points in three steps that share
// offbody_arrays. WVPROFF handles the disturbance flow, OFFBODY_IWAVE the incident wave, and
// OFFBODY_TOTALS adds the steady and local flow and forms the pressure. The first two must run
// before the third, which reads their pressures, depths and running sums. Velocity and rate totals
// are added to without being cleared here, so both must be zero when a pass begins. On a mirrored
// half model, point j has its image at entry j + NOFF. The *_main_call functions fill the
// arguments from the run's state.
OffbodyPressureModule offbody_pressure;

namespace {

float dot(const OffVec& a, const OffVec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
OffVec minus(const OffVec& a, const OffVec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
// The mirror image of a symmetric vector field (y negated) and of an antisymmetric one (x, z).
OffVec mirror_sym(const OffVec& v) { return {v[0], -v[1], v[2]}; }
// A potential that is odd in y changes sign at the image point. Its x and z derivatives change
// sign with it, while the y derivative changes sign twice and so keeps its value.
OffVec mirror_asym(const OffVec& v) { return {-v[0], v[1], -v[2]}; }

// Array components count from 1 and OffVec components from 0, hence the c - 1 here and in the
// helpers below.
void add_to(FArray<float, 2>& a, int j, const OffVec& v) {
  for (int c = 1; c <= 3; ++c) a(c, j) += v[c - 1];
}
void add_slot(FArray<float, 3>& a, int slot, int j, const OffVec& v) {
  for (int c = 1; c <= 3; ++c) a(slot, c, j) += v[c - 1];
}
// Overwrites the slot, where add_slot accumulates. The first contribution of a pass must come
// through this one, or the slot would keep growing from pass to pass.
void set_slot(FArray<float, 3>& a, int slot, int j, const OffVec& v) {
  for (int c = 1; c <= 3; ++c) a(slot, c, j) = v[c - 1];
}
OffVec slot_of(const FArray<float, 3>& a, int slot, int j) { return {a(slot, 1, j), a(slot, 2, j), a(slot, 3, j)}; }
OffVec column_of(const FArray<float, 2>& a, int j) { return {a(1, j), a(2, j), a(3, j)}; }

OffVec base_flow(int j) {
  const OffBodyArraysModule& o = offbody_arrays;
  return {o.obvx(j), o.obvy(j), o.obvz(j)};
}
// The second steady velocity B of a point. The pressure terms combine it with the base flow V, and
// the disturbance velocity has it subtracted for the parts record.
OffVec second_flow(int j) { return column_of(offbody_arrays.offvel_mem, j); }

// Potential and disturbance velocity at level lv of every point from the evaluation-point
// potentials and the grid entries of one problem, through contiguous copies.
void neighbour_values(int lv, int noff, int ntot, int isym, int anti, const FArray<float, 2>& evalphi,
                      FArray<float, 2>& phi, FArray<float, 3>& vdist, const FArray<float, 2>& phi_hist,
                      const FArray<float, 3>& vel_hist) {
  const OffBodyArraysModule& o = offbody_arrays;
  const int nev = o.file.NEV;
  FArray<float, 1> p(nev), value(noff), gx(noff), gy(noff), gz(noff), nodal(ntot);
  FArray<float, 2> nodal_grad(3, ntot);
  for (int e = 1; e <= nev; ++e) p(e) = evalphi(lv, e);
  // The work arrays start from the values already stored at level lv, so an entry that the
  // gradient call leaves alone is written back unchanged.
  for (int j = 1; j <= noff; ++j) {
    value(j) = phi(lv, j);
    gx(j) = vdist(lv, 1, j);
    gy(j) = vdist(lv, 2, j);
    gz(j) = vdist(lv, 3, j);
  }
  for (int i = 1; i <= ntot; ++i) {
    nodal(i) = phi_hist(lv, i);
    for (int c = 1; c <= 3; ++c) nodal_grad(c, i) = vel_hist(lv, c, i);
  }
  panel_model::GRAD_FROM_NEIGHBOURS(p, value, gx, gy, gz, noff, nodal, nodal_grad, isym, anti, o.file.tables);
  for (int j = 1; j <= noff; ++j) {
    phi(lv, j) = value(j);
    vdist(lv, 1, j) = gx(j);
    vdist(lv, 2, j) = gy(j);
    vdist(lv, 3, j) = gz(j);
  }
}

// dphi/dt of a point's potential history: phi_4 / dt at the start-time evaluation, the
// three-level backward difference in the loop.
float potential_rate(const FArray<float, 2>& phi, int L, int j, float dt) {
  // At the start only level 4 is used, so the rate is that potential over one step. In the loop,
  // levels 3, 4 and 5 holding 1, 4 and 9 with dt = 1 give (27 - 16 + 1) / 2 = 6, the exact slope
  // of t squared at t = 3.
  if (L == 1) return phi(4, j) / dt;
  return (3.0f * phi(5, j) - 4.0f * phi(4, j) + phi(3, j)) / (2.0f * dt);
}

// The antisymmetric problem runs on a half model whose two problems have the same evaluation
// points.
bool antisymmetric_problem(int isym) {
  const OffBodyArraysModule& o = offbody_arrays;
  // All steps ask this same question before touching the antisymmetric arrays. When the sizes do
  // not match, the antisymmetric part is neither computed nor read, and the symmetric part stands
  // alone.
  return isym != 0 && o.noff_asym == o.file.NEV && o.off_phi_a.extent(2) == o.file.NOFF;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

float IWAVE_SCAL_OFF(int i, const waves::IWave& w) { return w.dphidt(w.npts + i); }
// Off-body entries follow the first npts entries of the wave arrays, and the image points follow
// after another noff. Values 5 at the point and 3 at its image give a symmetric part of 4 and an
// antisymmetric part of 1; the sum restores 5 and the difference 3.
float IWAVE_SCAL_SYM_OFF(int i, const waves::IWave& w) {
  return (w.dphidt(w.npts + i) + w.dphidt(w.npts + i + w.noff)) / 2.0f;
}
float IWAVE_SCAL_ASYM_OFF(int i, const waves::IWave& w) {
  return (w.dphidt(w.npts + i) - w.dphidt(w.npts + i + w.noff)) / 2.0f;
}
OffVec IWAVE_VEL_OFF(int i, const waves::IWave& w) {
  const int e = w.npts + i;
  return {w.vel(1, e), w.vel(2, e), w.vel(3, e)};
}
// The y component takes a difference where x and z take a sum, because a symmetric flow has
// opposite y velocities at the two points. With vy = 3 at the point and -1 at the image the
// symmetric part is 2 and the antisymmetric part 1, so 2 + 1 = 3 and -2 + 1 = -1 come back.
OffVec IWAVE_VEL_SYM_OFF(int i, const waves::IWave& w) {
  const int e = w.npts + i, m = e + w.noff;
  return {(w.vel(1, e) + w.vel(1, m)) / 2.0f, (w.vel(2, e) - w.vel(2, m)) / 2.0f, (w.vel(3, e) + w.vel(3, m)) / 2.0f};
}
OffVec IWAVE_VEL_ASYM_OFF(int i, const waves::IWave& w) {
  const int e = w.npts + i, m = e + w.noff;
  return {(w.vel(1, e) - w.vel(1, m)) / 2.0f, (w.vel(2, e) + w.vel(2, m)) / 2.0f, (w.vel(3, e) - w.vel(3, m)) / 2.0f};
}

// Moves the switches from 1-based to 0-based numbering. In this file [0] admits the steady base
// flow, [1] the local flow of the modes, [2] the disturbance rate and [3] the incident wave's
// share of the running totals.
PrsTerms prs_terms(const input::KelvoInp& items) {
  return {items.IPRSTERM(1), items.IPRSTERM(2), items.IPRSTERM(3), items.IPRSTERM(4)};
}

// ---------------------------------------------------------------------------------------------

void WVPROFF(const WvproffArgs& a) {
  // L is 1 or 2, so lv is history level 4 or 5. OFFBODY_TOTALS reads off_dist_press at the same
  // level and must therefore be given the same L.
  OffBodyArraysModule& o = offbody_arrays;
  const int noff = o.file.NOFF, nuser = o.file.NOFFUDF, lv = a.L + 3;
  // Image entries are written for isym equal to 1 only. Another nonzero value still selects the
  // symmetric or antisymmetric formulas but leaves everything beyond NOFF untouched.
  const bool mirror = a.isym == 1;
  const float ux = a.SPEEDX, uy = a.SPEEDY;
  const bool rate_term = a.IPRSTERM[2], parts = a.IBERNOULLI == 3;

  neighbour_values(lv, noff, a.ntot, a.isym, 0, o.phi_off, o.off_phi, o.off_vdist, a.phi_hist, a.vel_hist);
  for (int j = 1; j <= noff; ++j) {
    const int jm = j + noff;
    const OffVec v = slot_of(o.off_vdist, lv, j), B = second_flow(j), V = base_flow(j);
    add_to(o.off_vel_total, j, v);
    if (mirror) add_to(o.off_vel_total, jm, mirror_sym(v));
    const OffVec vb = minus(v, B);
    // The velocity slots serve only the IBERNOULLI = 3 rebuild, so other settings skip them. Slot
    // 2 holds the disturbance flow, with slot 1 for the incident wave and slot 3 for the local
    // flow.
    if (parts) {
      set_slot(o.offvel_hist, 2, j, vb);
      if (mirror) set_slot(o.offvel_hist, 2, jm, mirror_sym(vb));
    }
    const OffVec w = {ux - V[0], uy - V[1], -V[2]};
    const float phit = potential_rate(o.off_phi, a.L, j, a.dt);
    if (rate_term) {
      // The potential history follows points that move with the reference speed, so the convective
      // part U . v is subtracted to get the rate at a fixed position.
      const float r = phit - ux * v[0] - uy * v[1];
      o.off_phit_total(j) += r;
      if (mirror) o.off_phit_total(jm) += r;
    }
    // Uses the velocity without B, matching what slot 2 stores, because the rebuild sums rates and
    // velocities of the same parts.
    const float rd = phit - ux * vb[0] - uy * vb[1];
    o.off_phit_parts(2, j) = rd;
    if (mirror) o.off_phit_parts(2, jm) = rd;
    // Linear pressure of the disturbance in the stream U - V. User points use the full velocity
    // and subtract obbern; the remaining points use v - B against U - V - B. This is stored per
    // level and mirrored only later, in OFFBODY_TOTALS.
    o.off_dist_press(a.L + 3, j) = j > nuser ? dot(vb, minus(w, B)) - phit : dot(v, w) - o.obbern(j) - phit;
  }

  // The antisymmetric loop has to come second: it adds to slot 2 and to off_phit_parts, which the
  // symmetric loop has just overwritten with this pass's values.
  if (!antisymmetric_problem(a.isym)) return;
  neighbour_values(lv, noff, a.ntot, a.isym, 1, o.phi_off_a, o.off_phi_a, o.off_vdist_a, a.phi_hist_asym,
                   a.vel_hist_a);
  for (int j = 1; j <= noff; ++j) {
    const int jm = j + noff;
    const OffVec v = slot_of(o.off_vdist_a, lv, j), V = base_flow(j);
    add_to(o.off_vel_total, j, v);
    if (mirror) add_to(o.off_vel_total, jm, mirror_asym(v));
    if (parts) {
      // B already came out of slot 2 in the symmetric loop, so the antisymmetric velocity is added
      // as it is; subtracting B again would remove it twice.
      add_slot(o.offvel_hist, 2, j, v);
      if (mirror) add_slot(o.offvel_hist, 2, jm, mirror_asym(v));
    }
    const OffVec w = {ux - V[0], uy - V[1], -V[2]};
    const float phit = potential_rate(o.off_phi_a, a.L, j, a.dt);
    const float r = phit - ux * v[0] - uy * v[1];
    if (rate_term) {
      o.off_phit_total(j) += r;
      // The antisymmetric rate has the opposite sign at the image. Parts of 4 and 1 leave 5 at the
      // point and 3 at the image.
      if (mirror) o.off_phit_total(jm) -= r;
    }
    o.off_phit_parts(2, j) += r;
    if (mirror) o.off_phit_parts(2, jm) -= r;
    o.off_dist_press_a(a.L + 3, j) = dot(v, w) - phit;
  }
}

// ---------------------------------------------------------------------------------------------

namespace {

// The incident wave of one problem at point j: rate phit and velocity u, from the input's
// components when the wave object is calm, else from the object's off-body entries.
struct IncidentPart {
  float phit = 0;
  OffVec u{};
};

IncidentPart incident_part(const OffbodyIwaveArgs& a, int j, bool anti) {
  const OffBodyArraysModule& o = offbody_arrays;
  IncidentPart r;
  if (a.iwave.model == 0) {
    const FArray<float, 2>& q = o.file.tables.off_xyz;
    // The points are given relative to the moving reference point, so its horizontal track at the
    // pass's level is added before the wave is evaluated. The height z is used without a shift.
    const float x = q(1, j) + a.x0_hist(a.L + 3), y = q(2, j) + a.y0_hist(a.L + 3), z = q(3, j);
    float p0 = 0;
    if (anti)
      waves::iwave_lin_dphidt2(x, y, z, a.t, a.components, p0, r.phit, r.u[0], r.u[1], r.u[2]);
    else
      waves::iwave_lin_dphidt(a.isym, x, y, z, a.t, a.components, p0, r.phit, r.u[0], r.u[1], r.u[2]);
  } else if (anti) {
    r.phit = IWAVE_SCAL_ASYM_OFF(j, a.iwave);
    r.u = IWAVE_VEL_ASYM_OFF(j, a.iwave);
  } else if (a.isym != 0) {
    r.phit = IWAVE_SCAL_SYM_OFF(j, a.iwave);
    r.u = IWAVE_VEL_SYM_OFF(j, a.iwave);
  } else {
    r.phit = IWAVE_SCAL_OFF(j, a.iwave);
    r.u = IWAVE_VEL_OFF(j, a.iwave);
  }
  return r;
}

// Incident pressure of the linearised Bernoulli equation about the steady flow V + B; the
// kernel's own pressure output is always 0, so the calm-object path forms it here as well.
float incident_pressure(const IncidentPart& r, int j) {
  const OffVec V = base_flow(j), B = second_flow(j);
  const OffVec s = {V[0] + B[0], V[1] + B[1], V[2] + B[2]};
  return -r.phit - dot(r.u, s);
}

}  // namespace

void OFFBODY_IWAVE(const OffbodyIwaveArgs& a) {
  OffBodyArraysModule& o = offbody_arrays;
  const int noff = o.file.NOFF;
  const bool mirror = a.isym == 1;
  // Cleared on every call, so that a mode without an incident wave contributes zero pressure in
  // OFFBODY_TOTALS instead of values from an earlier pass.
  o.off_inc_press.fill(0.0f);
  o.off_inc_press_a.fill(0.0f);
  o.off_depth.fill(0.0f);
  const bool wave = a.MODE <= 0 || a.MODE == 7;
  const bool terms = a.IPRSTERM[3], parts = a.IBERNOULLI == 3;
  const FArray<float, 2>& q = o.file.tables.off_xyz;

  for (int j = 1; j <= noff; ++j) {
    // Set before the wave test because the depth term is needed in OFFBODY_TOTALS even when there
    // is no incident wave.
    o.off_depth(j) = -q(3, j);
    if (!wave) continue;
    const IncidentPart r = incident_part(a, j, false);
    o.off_inc_press(j) = incident_pressure(r, j);
    // The switch holds back the rate and velocity sums only. The linear incident pressure above is
    // already stored and still enters the total for IBERNOULLI = 0.
    if (!terms) continue;
    o.off_phit_total(j) += r.phit;
    add_to(o.off_vel_total, j, r.u);
    o.off_phit_parts(1, j) = r.phit;
    if (parts) set_slot(o.offvel_hist, 1, j, r.u);
    if (mirror) {
      const int jm = j + noff;
      o.off_phit_total(jm) += r.phit;
      add_to(o.off_vel_total, jm, mirror_sym(r.u));
      o.off_phit_parts(1, jm) = r.phit;
      if (parts) set_slot(o.offvel_hist, 1, jm, mirror_sym(r.u));
    }
  }

  if (!antisymmetric_problem(a.isym) || !wave) return;
  // Runs after the symmetric loop for the same reason as in WVPROFF: slot 1 and the first rate
  // part are set there and only added to here.
  for (int j = 1; j <= noff; ++j) {
    const IncidentPart r = incident_part(a, j, true);
    o.off_inc_press_a(j) = incident_pressure(r, j);
    if (!terms) continue;
    o.off_phit_total(j) += r.phit;
    add_to(o.off_vel_total, j, r.u);
    o.off_phit_parts(1, j) += r.phit;
    if (parts) add_slot(o.offvel_hist, 1, j, r.u);
    if (mirror) {
      const int jm = j + noff;
      o.off_phit_total(jm) -= r.phit;
      o.off_phit_parts(1, jm) -= r.phit;
      add_to(o.off_vel_total, jm, mirror_asym(r.u));
      if (parts) add_slot(o.offvel_hist, 1, jm, mirror_asym(r.u));
    }
  }
}

// ---------------------------------------------------------------------------------------------

namespace {

// The local flow of the modes of one parity (1, 3, 5 or 2, 4, 6) at point k.
struct LocalFlow {
  float pressure = 0, rate = 0;
  OffVec vel{};
};

LocalFlow local_flow(int first, int k, const float (&acc)[7], const float (&dis)[7], const float (&vel)[7],
                     float ux, float uy) {
  const OffBodyArraysModule& o = offbody_arrays;
  LocalFlow f;
  // Steps by two, so first = 1 visits modes 1, 3, 5 and first = 2 visits 2, 4, 6. Keeping the
  // parities apart lets the caller flip the sign of the antisymmetric sum at the image. Index 0 of
  // the motion arrays is unused.
  for (int m = first; m <= 6; m += 2) {
    const float am = acc[m], dm = dis[m], sm = vel[m];
    f.pressure += am * o.offloc_acc(m, k) + sm * o.offloc_vel(m, k) + dm * o.offloc_dis(m, k);
    f.vel[0] += sm * o.off_vel1x(m, k) + dm * o.off_vel2x(m, k);
    f.vel[1] += sm * o.off_vel1y(m, k) + dm * o.off_vel2y(m, k);
    f.vel[2] += sm * o.off_vel1z(m, k) + dm * o.off_vel2z(m, k);
    // Equals off_pot1 times acceleration plus off_pot2 times velocity, minus U . vel with the
    // velocity summed just above. The first two terms are the time derivative of a potential made
    // of off_pot1 times mode velocity and off_pot2 times mode displacement.
    f.rate += (o.off_pot2(m, k) - ux * o.off_vel1x(m, k) - uy * o.off_vel1y(m, k)) * sm + o.off_pot1(m, k) * am -
              (ux * o.off_vel2x(m, k) + uy * o.off_vel2y(m, k)) * dm;
  }
  return f;
}

// IBERNOULLI = 3 at entry e: rate and velocity are the sums of the three source slots, the
// pressure their quadratic form with the steady parts; user points add the steady velocity,
// -z and the steady rates.
void rebuild_from_parts(int e, bool user, float depth) {
  OffBodyArraysModule& o = offbody_arrays;
  float R = 0;
  OffVec S{}, steady{};
  for (int i = 1; i <= 3; ++i) {
    R += o.off_phit_parts(i, e);
    for (int c = 0; c < 3; ++c) S[c] += o.offvel_hist(i, c + 1, e);
  }
  for (int c = 0; c < 3; ++c) steady[c] = o.offvel_hist(4, c + 1, e) + o.offvel_hist(5, c + 1, e);
  // Replaces the sums gathered during the pass instead of adding to them, so for IBERNOULLI = 3
  // the earlier additions to the rate, velocity and pressure totals do not survive. The slots must
  // hold this pass's values by now.
  o.off_phit_total(e) = R;
  for (int c = 1; c <= 3; ++c) o.off_vel_total(c, e) = S[c - 1];
  // Only the product of steady and unsteady flow enters, with no square of S. For R = 2, steady =
  // (1, 0, 0) and S = (0.5, 0, 0) the pressure is -2 - 0.5 = -2.5.
  o.off_pres_total(e) = -R - dot(steady, S);
  if (user) {
    add_to(o.off_vel_total, e, steady);
    o.off_pres_total(e) += depth + o.offbern_hist(4, e) + o.offbern_hist(5, e);
  }
}

}  // namespace

void OFFBODY_TOTALS(const OffbodyTotalsArgs& a) {
  OffBodyArraysModule& o = offbody_arrays;
  const int noff = o.file.NOFF, nuser = o.file.NOFFUDF, lv = a.L + 3;
  const bool mirror = a.isym == 1, anti = antisymmetric_problem(a.isym);
  const int ib = a.IBERNOULLI;
  // The pressure total is the one running sum cleared here, as nothing before this step adds to
  // it. The velocity and rate totals must keep what WVPROFF and OFFBODY_IWAVE left in them.
  o.off_pres_total.fill(0.0f);
  float acc[7] = {}, dis[7] = {}, vel[7] = {};
  for (int m = 1; m <= 6; ++m) {
    acc[m] = a.sacc(lv, m);
    dis[m] = a.sdis_now(m);
    vel[m] = a.svel_now(m);
  }
  const float ux = a.SPEEDX, uy = a.SPEEDY;

  for (int k = 1; k <= noff; ++k) {
    const int km = k + noff;
    const bool user = k <= nuser;
    const OffVec V = base_flow(k), B = second_flow(k);
    if (a.IPRSTERM[0] && user) {
      add_to(o.off_vel_total, k, V);
      if (mirror) add_to(o.off_vel_total, km, mirror_sym(V));
    }
    if (ib == 0 || ib == 3) {
      const float D = o.off_dist_press(lv, k), Da = anti ? o.off_dist_press_a(lv, k) : 0.0f;
      o.off_pres_total(k) += D + Da;
      if (mirror) o.off_pres_total(km) += D - Da;
      // WVPROFF added the disturbance velocity with B still in it, while its pressure for these
      // points used v - B. Taking B out here brings the velocity in line; the image needs the
      // mirrored B, hence the positive y component.
      if (!user) {
        add_to(o.off_vel_total, k, {-B[0], -B[1], -B[2]});
        if (mirror) add_to(o.off_vel_total, km, {-B[0], B[1], -B[2]});
      }
    }
    // Both parities are evaluated whether or not the antisymmetric disturbance problem exists, so
    // sway-like and surge-like numbering of the modes makes no difference to which ones are
    // included.
    const LocalFlow fs = local_flow(1, k, acc, dis, vel, ux, uy), fa = local_flow(2, k, acc, dis, vel, ux, uy);
    if (ib == 0 || ib == 3) {
      o.off_pres_total(k) += fs.pressure + fa.pressure;
      if (mirror) o.off_pres_total(km) += fs.pressure - fa.pressure;
    }
    if (a.IPRSTERM[1]) {
      const OffVec G = {fs.vel[0] + fa.vel[0], fs.vel[1] + fa.vel[1], fs.vel[2] + fa.vel[2]};
      o.off_phit_total(k) += fs.rate + fa.rate;
      add_to(o.off_vel_total, k, G);
      // Both parities are already summed, so part 3 is assigned in one go, unlike parts 1 and 2,
      // which are built in two loops.
      o.off_phit_parts(3, k) = fs.rate + fa.rate;
      if (ib == 3) set_slot(o.offvel_hist, 3, k, G);
      if (mirror) {
        const OffVec Gm = {fs.vel[0] - fa.vel[0], -fs.vel[1] + fa.vel[1], fs.vel[2] - fa.vel[2]};
        o.off_phit_total(km) += fs.rate - fa.rate;
        add_to(o.off_vel_total, km, Gm);
        o.off_phit_parts(3, km) = fs.rate - fa.rate;
        if (ib == 3) set_slot(o.offvel_hist, 3, km, Gm);
      }
    }
    const float depth = o.off_depth(k);
    if (ib == 0) {
      const float p = o.off_inc_press(k), pa = anti ? o.off_inc_press_a(k) : 0.0f;
      o.off_pres_total(k) += p + pa + (user ? depth : 0.0f);
      if (mirror) o.off_pres_total(km) += p - pa + (user ? depth : 0.0f);
    } else if (ib == 3) {
      rebuild_from_parts(k, user, depth);
      if (mirror) rebuild_from_parts(km, user, depth);
    } else {
      // For the remaining settings the loop leaves only the depth term, at user points and others
      // alike. The rate, and for IBERNOULLI = 1 the velocity square, are subtracted after the
      // loop.
      o.off_pres_total(k) += depth;
      if (mirror) o.off_pres_total(km) += depth;
    }
  }

  const int nalloc = mirror ? 2 * noff : noff;
  if (ib == 1) {
    for (int e = 1; e <= nalloc; ++e) {
      // Maps an image entry back to its point, since only the point number tells whether it is a
      // user point. With noff = 10, entry 13 belongs to point 3.
      const int k = e > noff ? e - noff : e;
      float q = o.off_phit_total(e);
      if (k <= nuser) {
        const OffVec v = column_of(o.off_vel_total, e);
        // The square needs the complete velocity, because squaring the contributions one by one
        // would lose their cross products. With depth 10, rate 3 and v = (2, 0, 0), q is 3 + 2 = 5
        // and the pressure 5. Points beyond the user points get no square.
        q += 0.5f * dot(v, v);
      }
      o.off_pres_total(e) -= q;
    }
  } else if (ib == 2) {
    for (int e = 1; e <= nalloc; ++e) o.off_pres_total(e) -= o.off_phit_total(e);
  }
}

// ---------------------------------------------------------------------------------------------

int offbody_pass_flag(const RunControl& runctl) {
  // The result plus 3 is the history level of the pass: with istep0 = 0, step 0 gives 1 and level
  // 4, step 1 gives 2 and level 5. All three main calls use it, which keeps their levels equal.
  return runctl.it <= main_loop_state.values.istep0 ? 1 : 2;
}

void wvproff_main_call(input::KelvoInp& items, RunControl& runctl) {
  const SolverArraysModule& s = arrays;
  WvproffArgs a{.phi_hist = s.phi_hist, .vel_hist = s.POT_HISTORY, .phi_hist_asym = s.phi_hist_asym, .vel_hist_a = s.POT_HISTORY_ASYM};
  a.L = offbody_pass_flag(runctl);
  a.isym = s.isym;
  a.dt = runctl.dt;
  a.IPRSTERM = prs_terms(items);
  a.SPEEDX = items.SPEEDX;
  a.SPEEDY = items.SPEEDY;
  a.ntot = s.ntot;
  a.IBERNOULLI = items.IBERNOULLI;
  WVPROFF(a);
}

void offbody_iwave_main_call(input::KelvoInp& items, RunControl& runctl) {
  const OffbodyPressureModule& m = offbody_pressure;
  // the track of the reference point: a test's own, else the main loop's motion histories
  const MotionHistories& h = main_loop_state.motion;
  const input::InslvModule& in = input::inslv;
  OffbodyIwaveArgs a{.iwave = waves::iwave, .x0_hist = m.x0_hist ? *m.x0_hist : h.x0tvg,
                     .y0_hist = m.y0_hist ? *m.y0_hist : h.y0tvg};
  a.isym = arrays.isym;
  a.motion_solver_on = main_loop_state.values.motion_solver_on;
  a.MODE = items.MODE;
  a.components = waves::make_lin_components(items.NOMEGA, in.wave_omega, items.BETA, items.AMPLTD, items.PHASE,
                                            in.wave_k);
  a.t = runctl.t;
  a.L = offbody_pass_flag(runctl);
  a.IBERNOULLI = items.IBERNOULLI;
  a.IPRSTERM = prs_terms(items);
  OFFBODY_IWAVE(a);
}

void offbody_totals_main_call(input::KelvoInp& items, RunControl& runctl) {
  const SolverArraysModule& s = arrays;
  const OffbodyPressureModule& m = offbody_pressure;
  // the mode displacements and velocities of the pass: those the body boundary condition and
  // the panel pressures of the pass take
  const BodyAttitude& att = main_loop_state.attitude;
  // the pass before the attitude step has sized its vectors: the body at rest
  const FArray<float, 1> rest(std::max(s.nmot, 1));
  // Both vectors must have one entry per mode. If either has another length, both are replaced by
  // the rest vector, so displacements and velocities never come from different states.
  const bool sized = att.sdis_bc.extent(1) == s.nmot && att.svel_bc.extent(1) == s.nmot;
  const FArray<float, 1>& sdis_pass = sized ? att.sdis_bc : rest;
  const FArray<float, 1>& svel_pass = sized ? att.svel_bc : rest;
  OffbodyTotalsArgs a{.sacc = m.sacc ? *m.sacc : s.sacc,
                      .sdis_now = m.sdis_now ? *m.sdis_now : sdis_pass,
                      .svel_now = m.svel_now ? *m.svel_now : svel_pass};
  a.L = offbody_pass_flag(runctl);
  a.isym = s.isym;
  a.IBERNOULLI = items.IBERNOULLI;
  a.SPEEDX = items.SPEEDX;
  a.SPEEDY = items.SPEEDY;
  a.IPRSTERM = prs_terms(items);
  OFFBODY_TOTALS(a);
}

}  // namespace kelvo::solver
