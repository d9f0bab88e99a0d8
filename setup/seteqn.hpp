#pragma once
// The default assembly of the boundary-integral equations (INFORDER = 1): one collocation
// equation per unknown of the spline-sheet grid, for the symmetric problem and, for a half
// model, the antisymmetric one; the known-value rows go to .jou1 (.jou1a), the velocity
// records of the body columns to .jou4, and the factorised or inverted systems to .jou2.
//
// Equation of an interior unknown X, collocation point P = xct(:, X), with G = 1/|P - Q| and
// its normal derivative G_n along the panel normal (out of the fluid):
//   2 pi phi(P) + integral phi G_n dS = integral G phi_n dS
// On a hull sheet (type 2) the unknowns are B-spline coefficients of phi and the known values
// the elements' phi_n; on sheets of type 1 and 3 (free surface) the unknowns are coefficients
// of phi_n and the known values the elements' phi. A border coefficient gets the vanishing
// second difference (1, -2, 1) along its border instead. Every row is divided by its 2-norm.
//
// Uses the grid of panel_model::grid and the influence routines attached to it.
namespace kelvo::setup {

struct SeteqnArgs {
  int lis = 6;
  int jou1 = 11, jou1a = 15, jou2 = 12, jou4 = 14;
  int isym = 0;           // 1: half model mirrored in y = 0
  int npatch = 0;
  int ntot = 0;           // N, the number of unknowns
  const int* ispline = nullptr;  // three moment-term switches handed to the influence routine
  int infmeth = -1;       // < 0 geticv, 0 getic0, > 0 getic2
  int infinvs = 1;        // > 0 LU factors and pivots, 0 inverse, < 0 inverse times the .jou1 rows
  float sea_depth = -1;   // nondimensional; > 0 adds the sea-bottom image point
};

// Assembles, scales, factorises and writes the systems; every failure writes its lines to the
// listing and stops the run.
void SETEQN(const SeteqnArgs& args);

// LU factorisation of the n x n column-major matrix a with row pivots (info as LAPACK's sgetrf
// returns it); every factorisation of the set-up goes through it. Its threads wait for one
// another more than they compute when each has fewer than some hundreds of unknowns: it runs on
// one thread per kUnknownsPerLuThread unknowns, at most on the threads the process may take for
// it (services::thread_counts), on one thread inside a parallel loop. Its factors are the same
// for any of these counts (platform/dense.hpp).
inline constexpr int kUnknownsPerLuThread = 1000;
int lu_threads(int n);
int lu_factorise(int n, float* a, int* ipiv);

// The weights of the nine coefficients of a collocation point, in stencil order.
inline constexpr float stencil_weights[9] = {1, 6, 1, 6, 36, 6, 1, 6, 1};
// 2 pi and 2 pi times the stencil weights, as the free term adds them.
inline constexpr float free_term = 6.28318f;
inline constexpr float free_term_weighted[9] = {6.28318f, 37.69908f, 6.28318f, 37.69908f, 226.19449f,
                                                37.69908f, 6.28318f, 37.69908f, 6.28318f};

}  // namespace kelvo::setup
