#pragma once
// The steady flow of the forward-speed problem, prepared once before the time loop:
//   - the base flow per unit speed scaled by the speed, the steady Bernoulli term and the
//     m-terms of the body condition at every spline coefficient (BFSPEED), with the curvature
//     part K of the m-terms from finite differences on the hull sheets (MJTERM_KAPPA_DRIVER,
//     MJTERM_KAPPA, KAPPA_EDGE);
//   - the base flow and Bernoulli term at the off-body points and the seed of their histories
//     (BFSPEEDOFF, BASEFLOW_BERNOULLI_TERMS);
//   - the wet-hull m-terms by a dense solve of the known-value rows (mterms);
//   - the damping coefficient of the free-surface beach (PRELIM_DAMPING).
// The frame velocity U = (fvx, fvy, 0) and the base-flow velocity v give the relative steady
// flow W = U - v = (fvx - bf_vx, fvy - bf_vy, -bf_vz), in nondimensional units.
//
// The routines work on the module arrays (mterms on the solver arrays it is handed):
// solver::arrays (bf_vx .. mterm_rhs, fs_damp), solver::offbody_arrays (obvx .. offbern_sum),
// panel_model::grid (xct, nvec, indom and the sheet tables NP1 = nu, NP2 = nv, NP = nu nv,
// KP = type, MP = patch flag) and panel_model::kinematics (dxct: the mode vectors, dnvec: the
// normal changes).
// Every failure writes its lines to the listing and stops the run with status 0.
#include <array>
#include <string_view>
#include <vector>

#include "platform/farray.hpp"

namespace kelvo::solver {

// Unit of debug.log, open for the whole run.
inline constexpr int kDebugLogUnit = 123;

// ---------------------------------------------------------------------------------------------
// Curvature m-terms.

// K of one sheet of nu x nv coefficients (xpos, w, k: 3 x nu x nv, coefficient (l, j) at
// 3 ((j - 1) nu + l - 1)): at every grid point l = ibound + 1 .. nu - ibound,
// j = ibound + 1 .. nv - ibound,
//   K = (x_v x W_u + W_v x x_u) / |x_u x x_v|
// with second-order differences along the grid indices (central inside, three-point one-sided
// at both ends of the range). Points outside the range are not written. ibound must be 0 or 1,
// each range must span at least four grid lines, and |x_u x x_v| must reach 2^-125.
void MJTERM_KAPPA(int lis, int nu, int nv, const float* xpos, const float* w, float* k, int ibound);

// kappa (3, ntot) = 0, then K on every hull sheet (type 2) from xct and W with ibound = 1.
// ntot, the point-array size and maxsh only give extents.
void MJTERM_KAPPA_DRIVER(int lis, FArray<float, 2>& kappa, int nsheet, const FArray<int, 1>& type,
                         const FArray<int, 1>& nu, const FArray<int, 1>& nv, const FArray<float, 2>& xct,
                         const FArray<float, 1>& bf_vx, const FArray<float, 1>& bf_vy, const FArray<float, 1>& bf_vz,
                         const FArray<float, 1>& fvx, const FArray<float, 1>& fvy, int ntot, int npoint, int maxsh);

// On every hull sheet: the rows and columns 2 and nu - 1 (nv - 1) take the values of their
// inward neighbours, the four corners next to the outer ring those of the diagonal neighbour.
void KAPPA_EDGE(FArray<float, 2>& kappa, int nsheet, const FArray<int, 1>& type, const FArray<int, 1>& nu,
                const FArray<int, 1>& nv);

// ---------------------------------------------------------------------------------------------
// Base flow at the coefficients and at the off-body points.

// IFSBC <= 0: uniform-stream m-terms (n x U, dnvec . U), no base flow, no Bernoulli term.
// IFSBC 1, 2, 4: v = SPEEDX v (4: plus the memory flow, which is then consumed), bbern =
// -U.v + v.v / 2, m-terms (K, n x W + r x K, dnvec . W + modevec . K), IKAPPA switches and
// the FMTERMS limiter.
// IFSBC 3: the .jou4 records of modes 3, 4, 5, 7 .. nmot into dbvel, v = SPEEDX v, bvel0 and
// (isym = 1) bf_vx0 .. bf_vz0 keep copies; mterm, bbern and the dbvel entries of modes 1, 2, 6
// are 0. Flexible modes are refused: the set-up program writes records of modes 3, 4, 5 only.
// Other IFSBC values are refused.
void BFSPEED(int nmot, int IFSBC, int ntot, float SPEEDX, int nsheet, int isym, int lis, float FMTERMS,
             const std::array<int, 3>& IKAPPA, int npoint, int maxsh, int jou4);

// The off-body base flow times SPEEDX (zero with IFSBC <= 0), obbern = -U.V + V.V / 2 with
// U = (SPEEDX, SPEEDY), and with IBERNOULLI = 3 level 4 of the off-body histories (mirror
// points at noff + j on a half model).
void BFSPEEDOFF(int IFSBC, float SPEEDX, float SPEEDY, int isym, int IBERNOULLI);

// Level 5 of the off-body histories from the constant memory flow, and offbern_sum = levels
// 4 + 5 of the Bernoulli history.
void BASEFLOW_BERNOULLI_TERMS(float SPEEDX, float SPEEDY, int isym);

// ---------------------------------------------------------------------------------------------
// Dense m-terms.

// The m-terms of the listed modes at the wet hull panels: the solution x of
//   sum_k bvp_rows(b(i), b(k)) x(k) = mterm_rhs(j, b(i)),  i = 1 .. nbodpan
// (bvp_rows_asym for the antisymmetric modes of a half model), b = bodpan_index, stored into
// mterm(j, b(i)). Writes rmat.txt (the diagonals), compare_FS.txt and compare_B.txt (the rows
// times the solution at the free-surface and the body panels beside the right-hand side) in
// the working directory.
struct SolverArraysModule;

// The solver arrays the dense m-terms read and write, bound by the caller (mterms_arrays binds
// those of a SolverArraysModule).
struct MtermsArrays {
  // read: the known-value rows of both problems (ntot, ntot; ntota, ntota), the right-hand
  // sides (nmot, ntot) and the modes of each problem by index
  const FArray<float, 2>&bvp_rows, &bvp_rows_asym, &mterm_rhs;
  const FArray<int, 1>&mode_sym_index, &mode_asym_index;
  // written: the m-terms (nmot, ntot) at the wet hull panels
  FArray<float, 2>& mterm;
};
[[nodiscard]] MtermsArrays mterms_arrays(SolverArraysModule& m);

struct MtermsArgs {
  int lis = 6;
  int isym = 0;
  int nbodpan = 0, nfspan = 0;      // wet hull panels, free-surface panels
  int nmot_sym = 0, nmot_asym = 0;  // lengths of mode_sym_index and mode_asym_index
  const std::vector<int>* bodpan_index = nullptr;  // (nbodpan) unknown of every wet hull panel
  const std::vector<int>* fspan_index = nullptr;   // (nfspan) unknown of every free-surface panel
  const MtermsArrays* arrays = nullptr;            // the solver arrays of the solve (required)
};
void mterms(const MtermsArgs& a);

// ---------------------------------------------------------------------------------------------
// Free-surface damping.

// fs_damp on every coefficient: 0 on hull sheets; on free-surface sheets the quadratic beach
// of the grid type ('r' rectangular, 'o' circular, 'c' channel) along the outer boundary, or
// DAMP_FS(k) of the sheet's patch flag k where that is positive. Reports the patches without
// a damping value. A waterline that was not found gives xwl_max = xwl_min = 0 to the caller.
void PRELIM_DAMPING(int lis, int isym, int nsheet, float& xwl_max, float& xwl_min, std::string_view grid_type,
                    float BEACH_WIDTH, const FArray<float, 1>& DAMP_FS);

}  // namespace kelvo::solver
