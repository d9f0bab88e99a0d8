#pragma once
// Completes the pressure-term table of a pass: the local-flow, base-flow, slamming and summary
// terms, the hydrostatic, incident and total pressures, the treatment of dry panels, the
// memory-flow pressures kept for the next wet test, and the selected-point records.
//
// Panels: the body panels 1 .. nbody (on a half model the second half, panel i + nhalf, is the
// mirror of panel i), then the dry-part panels up to npan (body-exact runs). Each panel has a
// point (the numbering of ptot, vtot, dtot and pstat) and a collocation point.
#include <string>

#include "platform/farray.hpp"

namespace kelvo::solver {

// The selected pressure points and their file.
struct SelectedPoints {
  int NPRESS = 0;
  const FArray<float, 1>* XPRESS = nullptr;  // (NPRESS)
  const FArray<float, 1>* YPRESS = nullptr;
  const FArray<float, 1>* ZPRESS = nullptr;
  const FArray<int, 1>* nearest = nullptr;   // (NPRESS) nearest point of each
  float TDPRS1 = 0, TDPRS2 = 0;
  int IFORM = 0;
  int unit = 0;
};

// A record of the detailed selected pressures: the time, the point, the 14 pressure terms of
// the panel, its hydrostatic and total pressure, its dry flag, the panel and its point.
inline constexpr const char* kDetailedPressureLayout = "(F14.6,1X,100E14.6)";
inline constexpr int kDetailedPressureValues = 23;

// The dry-panel arrays of the dry-panel geometry step (GEOPRESS), one entry per dry panel.
struct DryPanelArrays {
  FArray<int, 1>* handled = nullptr;   // (ndry) 1: the geometry step handled the panel
  FArray<float, 1>* level2 = nullptr;  // (ndry) second set of levels
  FArray<float, 1>* p1 = nullptr;      // (ndry) first dry-panel pressure
  FArray<float, 1>* p2 = nullptr;      // (ndry) second dry-panel pressure
  FArray<float, 2>* row = nullptr;     // (nmot, ndry) per-mode row
};

struct PressureTermsArgs {
  // counts and options
  int nmot = 6, pass_flag = 2, npan = 0, nbody = 0, ndry = 0, nhalf = 0, isym = 0;
  int ILIN = 0, IBERNOULLI = 0, DRY_PRESS = 0;
  bool GEOPRESS = false, INCLUDE_GREENWATER = false;
  std::string FILE_SLAM = "0";
  // panel model
  const FArray<int, 1>& panel_point;     // (npan)
  const FArray<int, 1>& panel_colloc;    // (npan)
  const FArray<float, 2>& xct;           // (3, collocation points) mean position
  const FArray<float, 2>& centroid;      // (3, npan) current position
  const FArray<float, 2>& normal;        // (3, npan) panel normal (deck panels: third entry <= -0.9)
  const FArray<bool, 1>& mode_is_sym;    // (nmot)
  // flows per collocation point
  const FArray<float, 1>& bf_vx;
  const FArray<float, 1>& bf_vy;
  const FArray<float, 1>& bf_vz;
  const FArray<float, 1>& fvx;
  const FArray<float, 1>& fvy;
  const FArray<float, 3>& v1loc;         // (3, nmot, colloc) per unit mode velocity
  const FArray<float, 3>& v2loc;         // (3, nmot, colloc) per unit mode displacement
  const FArray<float, 2>& pot1loc;       // (nmot, colloc) per unit mode velocity
  const FArray<float, 2>& pot2loc;       // (nmot, colloc) per unit mode displacement
  const FArray<float, 3>& mode_shape;    // (3, nmot, colloc)
  const FArray<float, 2>* memflow_vel = nullptr;  // (3, colloc) constant memory flow, when present
  // motions
  const FArray<float, 1>& sdis_now;      // (nmot)
  const FArray<float, 1>& svel_now;      // (nmot)
  const FArray<float, 2>& sdis;          // (1:5, nmot)
  const FArray<float, 2>& sacc;          // (1:5, nmot)
  // green water and dry panels
  const FArray<float, 1>& pgrw;          // (npan)
  DryPanelArrays dry;
  // results
  FArray<float, 3>& pterm;               // (5, npan, 15)
  FArray<float, 1>& phyd;                // (npan)
  FArray<float, 1>& pfk;                 // (npan)
  const FArray<float, 1>& pslam;         // (npan)
  FArray<float, 2>& aslam;               // (nmot, npan)
  const FArray<int, 1>& dryflag;         // (npan)
  FArray<float, 1>& ptot;                // (points)
  FArray<float, 2>& vtot;                // (3, points)
  FArray<float, 1>& dtot;                // (points)
  FArray<float, 1>& pstat;               // (points)
  FArray<float, 2>& phist_sym;           // (3, colloc) three pass levels
  FArray<float, 2>& phist_asym;
  // time and output
  float time = 0;
  int pass = 1, mstep = 1;
  SelectedPoints selected;
  float GRAV = 9.81f, DENSITY = 1025.0f;
};

void PRESSURE_TERMS(PressureTermsArgs& a);

}  // namespace kelvo::solver
