#pragma once
// The incident wave sampled into the wave object once per pass: at every panel sampling entry
// (IWAVE_AT_PANS) and at the off-body points (IWAVE_AT_OFFBODY). The caller hands over its own
// grid and motion arrays; the samplers write only the object's arrays.
//
// Panel entries, per sheet in entry order (entries with flag 0 are skipped and keep their
// values; with the symmetry option entry i + nhalf, the mirror point, follows the same rule):
//   hull sheets (type 2): dphi/dt and velocity at the point, skipped in body-exact runs;
//   free-surface sheets (type 3): elevation, slope and velocity on the mean level (model 1: the
//     elevation and the velocity, its slopes from one call over all points when IFSCOND or
//     ILIN_SURF is set);
//   other sheets: elevation, dphi/dt and velocity (model 1: as free-surface sheets).
// Body-exact runs (ILIN > 0) then visit the wet list (hull panels, then dry panels): the
// elevation, and dphi/dt and velocity where the point lies below the incident surface or below
// the mean waterline, zeros elsewhere. With ILIN = 3 the horizontal velocity and slope of every
// entry are turned into the yawed frame: u' = u cos(psi) + v sin(psi), v' = v cos(psi) - u sin(psi).
#include "platform/farray.hpp"
#include "waves/iwave.hpp"

namespace kelvo::waves {

struct PanelSampling {
  int npts = 0;
  const FArray<float, 2>& xct;        // (3, entries): the entry's point in the body frame
  const FArray<int, 1>& entry_flag;   // per grid entry; 0 on a sheet's border
  float t = 0;
  int nsheet = 0;
  const FArray<int, 1>& sheet_type;   // 2 hull, 3 free surface, other values other sheets
  const FArray<int, 1>& sheet_nent;   // grid entries per sheet
  const FArray<int, 1>& wet_list;     // hull panel entries, then the dry panels
  int nwet_list = 0;
  int npan_dry = 0;
  int lv = 4;                         // the motion level lv + 1 of sdis
  int ilin = 0;                       // ILIN
  const FArray<float, 2>& sdis;       // (5, nmot): mode displacements; mode 6 yaw
  int nhalf = 0;
  int isym = 0;
  int ismooth = 0;                    // ISMOOTH
  float t_ramp = 0;
  int ifscond = 0;                    // IFSCOND
  const FArray<float, 2>& xct_earth;  // (3, npts): the points in the earth frame, mirrors included
  int ilin_surf = 0;                  // ILIN_SURF
};
void IWAVE_AT_PANS(const PanelSampling& s, IWave& w);

// Off-body point j in the earth frame: linear runs (Qx + X0, Qy, Qz); body-exact runs the point
// turned by the yaw and moved by surge, sway and (X0, Y0). Its values go to entry npts + j, those
// of its mirror (the body point (Qx, -Qy, Qz)) to npts + noff + j.
struct OffbodySampling {
  int npts = 0;
  float t = 0;
  int lv = 4;
  int ilin = 0;
  const FArray<float, 2>& sdis;         // (5, nmot)
  int isym = 0;
  int ismooth = 0;
  float t_ramp = 0;
  const FArray<float, 2>& offbody_xyz;  // (3, noff), body frame
  int noff = 0;
  const FArray<float, 1>& x0_hist;      // (5)
  const FArray<float, 1>& y0_hist;      // (5)
};
void IWAVE_AT_OFFBODY(const OffbodySampling& s, IWave& w);

}  // namespace kelvo::waves
