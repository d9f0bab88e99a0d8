/*
 * Finds the incident elevation at points that move with the body and combines it with the
 * disturbance elevation or the body's vertical motion. Body coordinates are first mapped to an
 * earth-fixed position; the elevation there comes from the component list for a calm wave object
 * and otherwise from the wave object itself. For half models kinfsc_point_elev and
 * kinfsc_point_elev_anti give two parts that add up to the full result, each with its own mode
 * list.
 */
#include "waves/wave_points.hpp"

#include <cmath>

#include "panel_model/modes.hpp"

namespace kelvo::waves {

namespace {

float wave_sum(const lin_components& L, float X, float Y, float t) {
  return iwave_lin_elev(X, Y, L.n, L.amp, L.beta_rad, L.omega, L.phase_rad, L.wavenum, t);
}

// The incident elevation without the MODE rule: full value, and its parts.
float raw_full(const IWave& w, const lin_components& L, float X, float Y, float t) {
  if (iwave_calm(w)) return wave_sum(L, X, Y, t);
  const Point p = {X, Y, 0.0f};
  return iwave_elev(p, t, w);
}

void raw_split(const IWave& w, const lin_components& L, int isym, float X, float Y, float t, float& eta_s,
               float& eta_a) {
  if (iwave_calm(w)) {
    iwave_lin_eta(isym, X, Y, t, L, eta_s);
    eta_a = 0.0f;
    if (isym != 0) iwave_lin_eta_anti(X, Y, t, L, eta_a);
    return;
  }
  const Point p1 = {X, Y, 0.0f}, p2 = {X, -Y, 0.0f};
  const float e1 = iwave_elev(p1, t, w);
  const float e2 = isym != 0 ? iwave_elev(p2, t, w) : 0.0f;
  // Values e1 = 0.6 and e2 = 0.2 give the parts 0.4 and 0.2. With isym = 0, e2 is 0, so both parts
  // are e1 / 2 and only their sum is the elevation.
  eta_s = (e1 + e2) * 0.5f;
  eta_a = (e1 - e2) * 0.5f;
}

// The earth-fixed horizontal position of the body point (x, y) at level lev.
struct Track {
  int ilin;
  float xc, yc, x0, sn, cs;
  Track(int ilin_, int lev, const FArray<float, 2>& sdis, const FArray<float, 1>& x0tvg,
        const FArray<float, 1>& y0tvg)
      : ilin(ilin_), xc(x0tvg(lev) + sdis(lev, 1)), yc(y0tvg(lev) + sdis(lev, 2)), x0(x0tvg(lev)), sn(0), cs(1) {
    ::sincosf(sdis(lev, 6), &sn, &cs);
  }
  // With ilin set, the point turns by the yaw angle sdis(lev, 6) and is then shifted: at a quarter
  // turn (2, 0) lands at (xc, yc + 2). Otherwise the body's displacements are left out.
  void place(float x, float y, float& X, float& Y) const {
    if (ilin != 0) {
      X = x * cs - y * sn + xc;
      Y = x * sn + y * cs + yc;
    } else {
      X = x0 + x;
      Y = y;
    }
  }
};

// Vertical displacement of the body point (x, y, z) from the modes of the list (all modes
// 1 .. nmot when the list is empty and all is set).
float vertical_displacement(const KinfscPoint& a, bool all) {
  const float p[3] = {a.X(a.i), a.Y(a.i), a.Z(a.i)};
  // The flag alone decides: when it is set, modes 1 to nmot are summed and the list is not read.
  const int n = all ? a.nmot : a.nmodes;
  float d[3] = {0, 0, 0};
  for (int m = 1; m <= n; ++m) {
    const int k = all ? m : a.modes(m);
    const auto v = panel_model::GET_MODE_VECTOR(k, p);
    for (int c = 0; c < 3; ++c) d[c] += a.sdis_now(k) * v[c];
  }
  return d[2];
}

bool incident_applies(const KinfscPoint& a) { return a.motion_solver_on == 1 || a.mode < 0; }

void kinfsc_position(const KinfscPoint& a, float& Xe, float& Ye) {
  const float x = a.X(a.i), y = a.Y(a.i);
  const int l = a.level;
  if (a.ilin == 0) {
    Xe = x + a.x0tvg(l);
    Ye = y + a.y0tvg(l);
  } else {
    Xe = a.E(1, 1) * x + a.E(1, 2) * y + a.sdis(l, 1) + a.x0tvg(l);
    Ye = a.E(2, 1) * x + a.E(2, 2) * y + a.sdis(l, 2) + a.y0tvg(l);
  }
}

}  // namespace

float IncidentElevation::full(float X, float Y) const {
  if (mode > 0) return 0.0f;
  return raw_full(w, input, X, Y, t);
}

void IncidentElevation::split(float X, float Y, float& eta_s, float& eta_a) const {
  if (mode > 0) {
    eta_s = eta_a = 0.0f;
    return;
  }
  raw_split(w, input, isym, X, Y, t, eta_s, eta_a);
}

void relative_motion_points(const RelativeMotionArgs& a) {
  const int lev = a.lev;
  const Track track(a.ilin, lev, a.sdis, a.x0tvg, a.y0tvg);
  const IncidentElevation rule{a.mode, a.w, a.input, 0, a.t};
  for (int i = 1; i <= a.nrel; ++i) {
    const float x = a.xrel(i), y = a.yrel(i), z = a.zrel(i);
    float X, Y;
    track.place(x, y, X, Y);
    a.rel_inc(i) = rule.full(X, Y);
    // rel_inc(i) is read back here, so it must be set first.
    a.rel_tot(i) = a.disp_local(3, a.nearest_rel(i)) + a.rel_inc(i);
    a.rel_dz(i) = a.rel_vz(i) = a.rel_az(i) = 0.0f;
    const float p[3] = {x, y, z};
    for (int k = 1; k <= a.nmot; ++k) {
      // The mode shape is taken at the body-fixed point, so one vertical component serves
      // displacement, velocity and acceleration alike.
      const float wk = panel_model::GET_MODE_VECTOR(k, p)[2];
      a.rel_dz(i) += a.sdis_now(k) * wk;
      a.rel_vz(i) += a.svel(lev, k) * wk;
      a.rel_az(i) += a.sacc(lev, k) * wk;
    }
  }
  for (int m = 1; m <= a.ncopy; ++m) a.copy_elev(m) = a.disp_local(3, a.copy_panel(m));
}

void wave_elevation_points(const WaveElevationArgs& a) {
  const Track track(a.ilin, a.lev, a.sdis, a.x0tvg, a.y0tvg);
  const IncidentElevation rule{a.mode, a.w, a.input, 0, a.t};
  for (int i = 1; i <= a.nwel; ++i) {
    float X, Y;
    track.place(a.xwel(i), a.ywel(i), X, Y);
    const float eta = rule.full(X, Y);
    a.wel_pair(1, i) = eta;
    a.wel_pair(2, i) = a.disp_local(3, a.nearest_wel(i)) + eta;
  }
}

void kinfsc_point_elev(const KinfscPoint& a) {
  float eta = 0.0f;
  if (incident_applies(a)) {
    float Xe, Ye;
    kinfsc_position(a, Xe, Ye);
    if (iwave_calm(a.w)) {
      iwave_lin_eta(a.isym, Xe, Ye, a.t, a.input, eta);  // the full sum, or its symmetric part
    } else if (a.isym != 0) {
      float eta_a;
      raw_split(a.w, a.input, a.isym, Xe, Ye, a.t, eta, eta_a);
    } else {
      // raw_split would return only half the elevation in eta here, because its e2 is 0 without
      // the symmetry option.
      eta = raw_full(a.w, a.input, Xe, Ye, a.t);
    }
  }
  const float dz = vertical_displacement(a, a.isym == 0);
  // A point at Z = 1 raised by dz = 0.2 where eta = 0.5 gives 0.7; a positive value means that the
  // point lies above the incident surface.
  a.out(a.j) = dz - eta + a.Z(a.i);
}

void kinfsc_point_elev_anti(const KinfscPoint& a) {
  float eta_a = 0.0f;
  if (incident_applies(a)) {
    float Xe, Ye, eta_s;
    kinfsc_position(a, Xe, Ye);
    raw_split(a.w, a.input, 1, Xe, Ye, a.t, eta_s, eta_a);
  }
  // Z(i) is left out because the symmetric part already holds it and would otherwise count twice
  // in the sum of the two.
  a.out(a.j) = vertical_displacement(a, false) - eta_a;
}

}  // namespace kelvo::waves
