#pragma once
// The incident wave at output points and at the free-surface points that the hull carries.
//
// Incident elevation at an earth-fixed horizontal point (X, Y) and time t:
//   MODE > 0 (forced oscillation in calm water): 0;
//   calm wave object: the sum over the input component list;
//   otherwise the wave object's elevation.
// Half models split it into the symmetric part (e1 + e2) / 2 and the antisymmetric part
// (e1 - e2) / 2 of the values e1 at (X, Y) and e2 at (X, -Y) (e2 = 0 without the symmetry
// option; the component sums give their parts directly). The parts add up to the full value.
#include "platform/farray.hpp"
#include "waves/iwave.hpp"
#include "waves/lin_kernels.hpp"

namespace kelvo::waves {

struct IncidentElevation {
  int mode = 0;  // MODE
  const IWave& w;
  const lin_components& input;  // the input component list
  int isym = 0;
  float t = 0;
  [[nodiscard]] float full(float X, float Y) const;
  void split(float X, float Y, float& eta_s, float& eta_a) const;
};

struct RelativeMotionArgs {
  int nmot = 6;
  int lev = 5;
  int mode = 0;
  int nrel = 0;
  const FArray<float, 1>& xrel;  // body-fixed points, solver lengths
  const FArray<float, 1>& yrel;
  const FArray<float, 1>& zrel;
  const FArray<int, 1>& nearest_rel;  // nearest panel per point
  const FArray<float, 2>& sdis;       // (5, nmot)
  const FArray<float, 1>& x0tvg;      // (5)
  const FArray<float, 1>& y0tvg;      // (5)
  const IWave& w;
  const lin_components& input;
  float t = 0;
  const FArray<float, 2>& disp_local;  // (3, panels): component 3 the disturbance elevation
  FArray<float, 1>& rel_tot;
  int ncopy = 0;
  const FArray<int, 1>& copy_panel;
  FArray<float, 1>& copy_elev;
  const FArray<float, 1>& sdis_now;  // (nmot)
  const FArray<float, 2>& svel;      // (5, nmot)
  const FArray<float, 2>& sacc;      // (5, nmot)
  FArray<float, 1>& rel_dz;
  FArray<float, 1>& rel_vz;
  FArray<float, 1>& rel_az;
  FArray<float, 1>& rel_inc;
  int ilin = 0;
};
// Per relative-motion point: the vertical displacement, velocity and acceleration from all
// modes, the incident elevation at its current horizontal position and the total elevation
// (plus the disturbance elevation of its nearest panel); and the disturbance elevation of the
// copy list's panels.
void relative_motion_points(const RelativeMotionArgs& a);

struct WaveElevationArgs {
  int lev = 5;
  int mode = 0;
  int nwel = 0;
  const FArray<float, 1>& xwel;
  const FArray<float, 1>& ywel;
  const FArray<int, 1>& nearest_wel;
  const FArray<float, 2>& sdis;
  const FArray<float, 1>& x0tvg;
  const FArray<float, 1>& y0tvg;
  const IWave& w;
  const lin_components& input;
  float t = 0;
  const FArray<float, 2>& disp_local;
  FArray<float, 2>& wel_pair;  // (2, nwel): incident and total elevation
  int ilin = 0;
};
void wave_elevation_points(const WaveElevationArgs& a);

// The free-surface point i that the hull carries: its body-fixed coordinates, the run's
// switches and the current motion. E is the body's rotation matrix (upper-left 2 x 2 read).
struct KinfscPoint {
  int nmot = 6;
  int i = 1;
  int j = 1;
  int isym = 0;
  int motion_solver_on = 0;
  int mode = 0;
  float t = 0;
  const lin_components& input;
  const FArray<float, 1>& X;
  const FArray<float, 1>& Y;
  const FArray<float, 1>& Z;
  const FArray<float, 2>& sdis;  // read at the level given
  FArray<float, 1>& out;
  const IWave& w;
  const FArray<float, 1>& x0tvg;
  const FArray<float, 1>& y0tvg;
  int level = 5;
  const FArray<float, 2>& E;  // (3, 3)
  int ilin = 0;
  const FArray<float, 1>& sdis_now;
  int nmodes = 0;                 // the symmetric (or antisymmetric) mode list
  const FArray<int, 1>& modes;
};
// out(j) = dz - eta + Z(i): the height of the moved point minus the incident elevation at its
// horizontal position (eta = 0 unless the motion solver is on or MODE < 0); with the symmetry
// option the symmetric parts over the symmetric mode list, otherwise all modes.
void kinfsc_point_elev(const KinfscPoint& a);
// out(j) = dz_a - eta_a: the antisymmetric parts over the antisymmetric mode list.
void kinfsc_point_elev_anti(const KinfscPoint& a);

}  // namespace kelvo::waves
