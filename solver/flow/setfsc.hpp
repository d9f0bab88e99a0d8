#pragma once
// The free-surface condition matrices of the B-spline free surface, built once before the time
// loop and factorised once, and the solves of the free-surface steps with their factors:
//   M1 = B - tau (W.grad) B     full step          handle H1
//   M2 = B - (tau/2) (W.grad) B half step          handle H2
//   M3 = B                      collocation        handle H3
// B takes a sheet's spline coefficients to the spline values at its panel centres, W is the
// horizontal steady relative flow (frame velocity minus base-flow velocity) and tau is TSTEP
// for ISCHEME = 1, else TSTEP/2. Rows and columns are the free-surface rows 1..nfstot (the
// coefficients of the free-surface sheets, numbered in their order); a ring coefficient gets
// the extrapolation row -1 at itself and +1 at its inner neighbour, a transom-edge coefficient
// at forward speed the transom row. Interior and transom rows are scaled by 64.
//
// The rows go straight into compressed form (at most nine entries a row, columns ascending,
// zero values kept), so nothing of size nfstot^2 exists.
#include <array>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/farray.hpp"
#include "platform/sparse.hpp"

namespace kelvo::solver {

// Weights of the biquadratic B-spline at a panel centre, 64 times the true values for unit
// parameter spacing, in spline_stencil order: value, derivative along u, along v.
inline constexpr std::array<int, 9> bs_w0 = {1, 6, 1, 6, 36, 6, 1, 6, 1};
inline constexpr std::array<int, 9> bs_wu = {-4, 0, 4, -24, 0, 24, -4, 0, 4};
inline constexpr std::array<int, 9> bs_wv = {-4, -24, -4, 0, 0, 0, 4, 24, 4};
// The same at the midpoint of edge g = 1..4 of the panel (u + 1/2, v - 1/2, u - 1/2, v + 1/2):
// entry [k - 1][g - 1], products of one-dimensional weights times 8 each (value 1, 6, 1 at an
// interval's centre and 4, 4 at its end; derivative -4, 0, 4 and -8, 8).
inline constexpr int bs_edge_w0[9][4] = {{0, 4, 4, 0},    {4, 24, 4, 0},  {4, 4, 0, 0},
                                         {0, 4, 24, 4},   {24, 24, 24, 24}, {24, 4, 0, 4},
                                         {0, 0, 4, 4},    {4, 0, 4, 24},  {4, 0, 0, 4}};
inline constexpr int bs_edge_wu[9][4] = {{0, -16, -8, 0}, {-8, 0, 8, 0},   {8, 16, 0, 0},
                                         {0, -16, -48, -16}, {-48, 0, 48, 0}, {48, 16, 0, 16},
                                         {0, 0, -8, -16}, {-8, 0, 8, 0},   {8, 0, 0, 16}};
inline constexpr int bs_edge_wv[9][4] = {{0, -8, -16, 0}, {-16, -48, -16, 0}, {-16, -8, 0, 0},
                                         {0, 8, 0, -8},   {0, 48, 0, -48},    {0, 8, 0, -8},
                                         {0, 0, 16, 8},   {16, 0, 16, 48},    {16, 0, 0, 8}};

// The mean of corners e and e + 1 (corner 4 followed by corner 1) of coordinate a (1 x, 2 y,
// 3 z) of the panel of point w in grid.panel_corners.
[[nodiscard]] float edge_midvalue(int e, int a, int w);

// The transom-edge geometry of both matrix set-ups at coefficient q, whose edge g is shared with
// coefficient h and is bracketed by the hull panels b (its edge d) and pp (its edge e): the
// weight E = |(y_h - y_b) / (y_pp - y_b)| (1 when the two edges lie within 0.001 in y), and the
// edge point and hull slopes -n_x/n_z, -n_y/n_z interpolated between the two panels by E.
struct TransomEdgeArrays {
  FArray<float, 1>&wt, &x, &y, &z, &dzdx, &dzdy;  // (ntot)
};
void set_transom_edge(const TransomEdgeArrays& t, int q, int g, int h, int b, int pp, int d, int e);

struct SolverArraysModule;

// The solver arrays the matrix set-up reads and writes, bound by the caller (setfsc_arrays binds
// those of a SolverArraysModule).
struct SetfscArrays {
  // read: the steady frame velocity and the base-flow velocity (ntot)
  const FArray<float, 1>&fvx, &fvy, &bf_vx, &bf_vy;
  // written: the transom-edge geometry (ntot) and the number of stored matrix entries
  FArray<float, 1>&transom_wt, &transom_x, &transom_y, &transom_z, &transom_dzdx, &transom_dzdy;
  int& fs_entry_count;
};
[[nodiscard]] SetfscArrays setfsc_arrays(SolverArraysModule& m);

// What SETFSC takes besides the grid (panel_model::grid: sheet table, spline_stencil,
// panel_tangents_inv, fs_edge_links, panel_corners, nvec); the steady flow and the transom
// geometry come through `arrays`.
struct SetfscArgs {
  int lis = 6;  // listing unit
  int ISCHEME = 1;
  float TSTEP = 0;
  int NOMEGA = 0;
  float SPEEDX = 0;
  int ITRANSOM = 1;
  int INFBND = 1;
  // What the matrices need of the incident-wave object: iwave_calm(iwave) (no wave model set
  // up) and iwave_present(iwave) (the wave model has waves). The caller fills them from the
  // wave object.
  bool iwave_calm = true;
  bool iwave_present = false;
  sparse::Library library = sparse::kDefaultLibrary;
  const SetfscArrays* arrays = nullptr;  // the solver arrays of the set-up (required)
};

// The three matrices on one pattern. fs_ia and fs_ja are counted from 1: row r holds the
// entries fs_ia(r) .. fs_ia(r + 1) - 1, fs_ia(nfstot + 1) = fs_nnz + 1.
struct FsMatrices {
  int nfstot = 0, fs_nnz = 0;
  FArray<int, 1> fs_ia;  // (nfstot + 1)
  FArray<int, 1> fs_ja;  // (fs_nnz)
  FArray<double, 1> fs_val1, fs_val2, fs_val3;  // (fs_nnz): M1, M2, M3
};

// The handles H1 (M1), H2 (M2), H3 (M3) on the pattern analysed once.
struct FsDssHandles {
  std::shared_ptr<sparse::RowPattern> pattern;
  std::array<sparse::SparseLu, 3> H;
};

// Module state: fixed once SETFSC has run, released at the end of the run.
struct FsMatricesModule {
  FsMatrices m;
  FsDssHandles FS_DSS_HANDLES;
  // The largest single allocation in bytes (a larger one fails as if memory ran out); tests
  // lower it.
  long long max_array_bytes = 1LL << 40;
};
extern FsMatricesModule fs_matrices;  // a test starts with fs_matrices = {}

inline constexpr int kFsAssembled = 0;
inline constexpr int kFsModelFault = 1;  // a transom-edge record that cannot be used; lines in message
inline constexpr int kFsNoMemory = 2;

// Builds M1, M2 and M3 into out and writes the transom-edge geometry (a.arrays->transom_wt,
// transom_x, transom_y, transom_z, transom_dzdx, transom_dzdy) of every coefficient that gets
// a transom row. Returns kFsAssembled, kFsModelFault (message holds the listing lines) or
// kFsNoMemory.
[[nodiscard]] int assemble_fs_matrices(const SetfscArgs& a, long long max_array_bytes, FsMatrices& out,
                                       std::vector<std::string>& message);

// The order in which the sparse solver eliminates the free-surface rows (counted from 0): a
// nested dissection of each sheet's nu x nv grid of coefficients, sheet after sheet. A region
// of the grid is split across its longer side by one line of coefficients (a row of nine
// entries reaches only the neighbouring lines, so one line separates the two halves), the
// halves are ordered the same way and the line follows them; regions of at most two by two
// coefficients keep their own order. On these grids this leaves a tenth less fill than the
// libraries' minimum-degree ordering, with a fifth to a third fewer operations per
// factorisation, and takes no analysis time to speak of.
[[nodiscard]] std::vector<int> fs_elimination_order();

// Writes "Setting up free surface equations ..." to debug.log, builds the matrices into
// fs_matrices (their entry count into a.arrays->fs_entry_count) and factorises M1, M2, M3 under
// H1, H2, H3 (one analysis of the pattern in the order above, the three factorisations side by
// side). A model fault, a failed allocation or a non-zero status of the sparse solver writes its
// lines to the listing and stops the run.
void SETFSC(const SetfscArgs& a);

// Solves with handle h (1 H1, 2 H2, 3 H3): x holds the right-hand side on entry (nfstot
// values) and the solution on return. Returns the sparse solver's status (0 success).
[[nodiscard]] int fs_dss_solve(int h, std::span<double> x);
// The same for nrhs right-hand sides of nfstot values one after another in x, each with the
// bits of its solve alone.
[[nodiscard]] int fs_dss_solve(int h, std::span<double> x, int nrhs);
// The sparse solver of the free-surface handles: that of their pattern, else this build's
// default.
[[nodiscard]] sparse::Library fs_dss_library();
// The listing line after "MKL_DSS Solver returned error code ": it names the solver whose
// status the code is ("Error code 1 is that of SuiteSparse KLU, the sparse solver of this
// build"), and on its own (as a failed run repeats its error lines on stderr) says why.
[[nodiscard]] std::string fs_dss_solver_text(int code, sparse::Library lib = fs_dss_library());
// "MKL_DSS Solver returned error code " and the status on the listing, the line that names the
// solver lib, then the stop.
[[noreturn]] void fs_dss_error(int lis, int code, sparse::Library lib = fs_dss_library());
// Releases H1, H2 and H3 in this order, each status tested at once (a non-zero one stops the
// run through fs_dss_error), then frees the matrices.
void FS_DSS_RELEASE(int lis);

}  // namespace kelvo::solver
