#pragma once
// Panel velocities and potential rates after the boundary-value solve of a pass: the surface
// velocity of every body (and, with splines, free-surface) grid entry into its five-level
// history, and values 1-4 (vx, vy, vz, dr) of terms 4 (symmetric problem) and 5 (antisymmetric
// problem) of the pressure-term table for every body panel and its mirror.
//
// Arrays as the solver holds them: the potential unknowns bvp_hist_a (3:5, ntot), whose pass
// levels 1-3 are levels 3-5 there; the normal-velocity values bvp_hist_b (3:5, ntot), the same;
// the collocation-point potentials phi_hist (1:5, ntot); the velocity history POT_HISTORY
// (1:5, 3, ntot); the pressure-term table (5, npan, 15).
#include "panel_model/panel_model.hpp"
#include "platform/farray.hpp"

namespace kelvo::solver {

// The sheet tables of the grid: per sheet its type (1 skipped, 2 body, 3 free surface), the
// coefficient-grid sizes nc1 (along a row, the sheet's first direction) and nc2, and its wet
// flag; per entry its interior flag (1 interior, 0 border). Entries run sheet after sheet.
struct SheetTables {
  int nsheet = 0;
  const FArray<int, 1>& type;
  const FArray<int, 1>& nc1;
  const FArray<int, 1>& nc2;
  const FArray<int, 1>& wet;
  const FArray<int, 1>& entry_flag;
};
// The tables of the panel model as read (NP1, NP2, KP, MP and indom).
[[nodiscard]] SheetTables sheet_tables(const panel_model::Grid& g);

// The arrays of one problem (symmetric, or the antisymmetric twins).
struct WvprProblem {
  const FArray<float, 2>& bvp_hist_a;  // (3:5, entries)
  const FArray<float, 2>& bvp_hist_b;  // (3:5, entries)
  const FArray<float, 2>& phi_hist;   // (1:5, entries)
  FArray<float, 3>& POT_HISTORY;        // (1:5, 3, entries)
};

struct WvprArgs {
  int L = 2;        // pass flag: 1 at the start-time evaluation, 2 in the time loop
  int isym = 0;     // 1: half model mirrored in y = 0
  int idiff = 3;    // difference scheme (3: the only one there is)
  int ifilter = 0;  // 1 on filter steps
  float dt = 0;
  SheetTables sheets;
  const FArray<int, 2>& stencil;     // (9, entries) the 3 x 3 coefficient neighbourhood
  const FArray<float, 2>& grad_map;  // (9, entries) G stored column by column
  const FArray<float, 1>& fvx;       // (entries) frame velocity
  const FArray<float, 1>& fvy;
  WvprProblem sym;
  WvprProblem asym;                  // read only when isym = 1
  int ntot = 0, npan = 0, nb = 0;    // nb: body panels of one side, the mirror offset
  FArray<float, 3>& pterm;           // (5, npan, 15)
};

// Spline variant: tangential derivatives from the biquadratic B-spline coefficients.
void WVPR(WvprArgs& a);
// Finite-difference variant: tangential derivatives from the potentials on the sheet's grid;
// grad_map holds the finite-difference map and stencil is not read.
void WVPR_FD(WvprArgs& a);

// The spline variant's map: the inverse panel tangent frame (rows: tangent along the first
// direction and along the second direction per unit element parameter, normal). The basis
// carries the factor 64 (a value is the 1, 6, 1 / 6, 36, 6 / 1, 6, 1 sum of the coefficients),
// so the derivative weights -4, 0, 4 / -24, 0, 24 / -4, 0, 4 give the parametric derivatives
// themselves, as in the local flow's velocities and the free-surface gradients. grad_map is
// (9, slots) like the frame.
void build_grad_map(const panel_model::Grid& g, FArray<float, 2>& grad_map);

// The finite-difference variant takes one-sided differences over three interior entries: a
// body sheet with fewer than three in a direction is refused (listing message, stop 0).
void check_fd_sheets(const SheetTables& s);

}  // namespace kelvo::solver
