#pragma once
// The finite-difference free surface (SPLINES false): three single-precision band matrices of
// order nfstot in the free-surface numbering, built and factorised (banded LU with partial
// pivoting) once before the time loop, and the banded solves of the free-surface steps:
//   BMAT  = I - tau (W.grad)       full step   (forward speed only)
//   BMAT2 = I - (tau/2) (W.grad)   half step   (forward speed only)
//   CMAT  = B                      collocation
// W is the horizontal steady relative flow (fvx - bf_vx, fvy - bf_vy), tau is TSTEP for ISCHEME = 1,
// else TSTEP/2; the gradient comes from three-point differences along and across the sheet
// lines through the grid metric of the point. The matrices sit in the general band layout of
// LAPACK in BMAT, BMAT2 (kb_bmat, ld_bmat) and CMAT (kb_cmat, ld_cmat) of the solver arrays:
// entry (i, j) is element (2 kb + 1 + i - j, j). The set-up works on the arrays it is handed
// (SetfscFdArgs::arrays); the solves use those of the solver's module.
#include <span>

#include "platform/farray.hpp"

namespace kelvo::solver {

struct SolverArraysModule;

// The solver arrays the band set-up reads and writes, bound by the caller (setfsc_fd_arrays
// binds those of a SolverArraysModule; the counts are read as they stand at the call).
struct SetfscFdArrays {
  // read: the free-surface rows, the band sizes, the steady frame velocity and the base-flow
  // velocity (ntot)
  const int &nfstot, &kb_bmat, &ld_bmat, &kb_cmat, &ld_cmat;
  const FArray<float, 1>&fvx, &fvy, &bf_vx, &bf_vy;
  // written: the difference points and weights (3, ntot) and the grid metric (2, 2, by
  // free-surface row) of every interior point, the band matrices and their pivots, the
  // transom-edge geometry (ntot)
  FArray<int, 2>&fd_along_idx, &fd_across_idx;
  FArray<float, 2>&fd_along_w, &fd_across_w;
  FArray<float, 3>& fd_metric;
  FArray<float, 2>&BMAT, &BMAT2, &CMAT;
  FArray<int, 1>&ipiv_bmat, &ipiv_bmat2, &ipiv_cmat;
  FArray<float, 1>&transom_wt, &transom_x, &transom_y, &transom_z, &transom_dzdx, &transom_dzdy;
};
[[nodiscard]] SetfscFdArrays setfsc_fd_arrays(SolverArraysModule& m);

struct SetfscFdArgs {
  int lis = 6;  // listing unit
  int ISCHEME = 1;
  float TSTEP = 0;
  float SPEEDX = 0;
  int ITRANSOM = 1;
  // iwave_present(iwave): the wave model has waves (transom rows become identity rows).
  bool iwave_present = false;
  const SetfscFdArrays* arrays = nullptr;  // the solver arrays of the set-up (required)
};

// Writes the trace lines to debug.log (unit 123) and, when |SPEEDX| > 0.01, builds and
// factorises BMAT and BMAT2, then always CMAT. A sheet or record the differences cannot serve
// (a free-surface sheet with nu or nv below 5 at forward speed, a transom record on a sheet's
// outer ring, a stencil offset beyond the band), a failed debug.log write or a zero pivot
// writes its lines to the listing and stops the run.
void SETFSC_FD(const SetfscFdArgs& a);

// The steps of SETFSC_FD, run by it in this order; the checks of SETFSC_FD come first.
void setup_finite_difference(const SetfscFdArgs& a);
void bmat_finite_difference(const SetfscFdArgs& a);
// The transom row of BMAT and BMAT2 for global coefficient q at row P on a sheet of nu
// coefficients a line, and the transom-edge geometry of q.
void fsc_panel_edges_fd(const SetfscFdArgs& a, int q, int P, int nu);
void cmat_splines(int lis, const SetfscFdArgs& a);

// The band matrices by name.
enum class FsBand { BMAT, BMAT2, CMAT };

// One back substitution (sgbtrs, no transposition) with the factors of matrix m: x holds the
// nfstot right-hand-side values on entry and the solution on return. Returns LAPACK's info.
[[nodiscard]] int fs_band_solve(FsBand m, std::span<float> x);

// The kinematic solve of the finite-difference variant: the collocation system with the CMAT
// factors. A non-zero status writes "ERROR: Error solving with matrix CMAT in KINFSC: ERR = "
// and the status to the listing and stops the run.
void kinfsc_cmat_solve(int lis, std::span<float> x);

// The two solves of the dynamic step: when |SPEEDX| > 0.01 with BMAT2 if multistep_flag = 0
// and rk_stage is 2 or 3, else with BMAT; then always with CMAT. A non-zero status writes
// "ERROR: Error solving with matrix <name> in DYNFSC: ERR = " and the status to the listing
// and stops the run.
void dynfsc_fd_solves(int lis, float SPEEDX, int multistep_flag, int rk_stage, std::span<float> x);

}  // namespace kelvo::solver
