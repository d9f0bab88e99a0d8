#pragma once
// The mixed boundary-value solve of one symmetry half: known normal velocity on the hull sheets
// (type 2), known potential on the free-surface sheets (type 3) and the further sheets (type 1).
// The stored dense factorisation of the set-up program turns the known values into the spline
// coefficients of the unknowns; the spline values at the collocation points and the coefficients
// go to the current level of the boundary histories, and the off-body rows give the potential at
// the off-body points.
#include <functional>
#include <span>

#include "platform/dense.hpp"
#include "platform/farray.hpp"

namespace kelvo::solver {

// The sheet tables in panel-model order (panel_model::grid NP1, NP2, NP, KP, MP).
struct SheetLayout {
  int nsheet = 0;
  const FArray<int, 1>* nu = nullptr;     // coefficients along u
  const FArray<int, 1>* nv = nullptr;     // coefficients along v
  const FArray<int, 1>* count = nullptr;  // nu * nv
  const FArray<int, 1>* type = nullptr;   // 1, 2 hull, 3 free surface
  const FArray<int, 1>* patch_flag = nullptr;  // hull sheets: the wet flag
};
// The layout of panel_model::grid (MP the patch flags).
[[nodiscard]] SheetLayout grid_sheets();

// The arrays of one problem (symmetric, or antisymmetric with the _a arrays).
struct BvpProblem {
  FArray<float, 1>* bvp_sol = nullptr;          // (ntot) out: solved coefficients
  FArray<float, 1>* bvp_known = nullptr;        // (ntot) in: known values; out: collocation values
  const FArray<float, 2>* bvp_lu = nullptr;   // (ntot, ntot) LU factors, inverse, or inverse x rows
  const FArray<float, 2>* bvp_rows = nullptr;   // (ntot, ntot) known-value matrix (unused, INFINVS < 0)
  const FArray<int, 1>* ipvt = nullptr;         // (ntot) pivots (INFINVS > 0)
  FArray<float, 2>* bvp_hist_a = nullptr;         // (3:5, ntot)
  FArray<float, 2>* phi_hist = nullptr;          // (1:5, ntot)
  FArray<float, 2>* bvp_hist_b = nullptr;         // (3:5, ntot)
  FArray<float, 2>* bvp_hist_c = nullptr;        // (3:5, ntot)
  // bvp_lu and bvp_rows as stream_bvp_matrices laid them out: the factors for the panel solves
  // (INFINVS > 0), else for products; the rows for products
  bool streamed = false;
};
// The symmetric and the antisymmetric problem over solver::arrays.
[[nodiscard]] BvpProblem symmetric_problem();
[[nodiscard]] BvpProblem antisymmetric_problem();

// The dense matrices of both problems of solver::arrays that mixbvp streams, laid out once for
// the time loop (dense::stream_for_panel_solves, dense::stream_for_products): from here on only
// mixbvp reads them.
void stream_bvp_matrices(int INFINVS);

// One dense product y = M x of the column-stored n x n matrix M on the dense routines' threads
// (the same bits for any thread count).
void dense_column_product(int n, const float* m, const float* x, float* y);

// The products that form the right-hand sides, then the triangular solves of the LU forms of
// several problems (one right-hand side each, by panels), in one call on the dense routines'
// threads: the same bits for any thread count, each system's as alone; a test may put a failing
// one in its place, as the solve reports no status for well-formed arguments.
// beside: other work of the caller that the solve neither reads nor writes, done by one of the
// solve's threads (dense::products_then_panel_solves).
using TriangularSolve = void (*)(std::span<const dense::ColumnProduct> products,
                                 std::span<const dense::PanelSystem> systems, const std::function<void()>& beside,
                                 int& info);
void panel_triangular_solve(std::span<const dense::ColumnProduct> products,
                            std::span<const dense::PanelSystem> systems, const std::function<void()>& beside,
                            int& info);
extern TriangularSolve mixbvp_triangular_solve;

// Solves one problem and files level L + 1 of its histories (hull: bvp_hist_a, phi_hist; free surface
// and type 1: bvp_hist_c, bvp_hist_b). A non-zero status of the triangular solve writes
// "ERROR: Error detected in mixbvp" and "ier = " with the status on the listing unit lis and stops
// the run with status 0, before anything is filed.
void mixbvp(const SheetLayout& sheets, int ntot, const FArray<int, 2>& spline_stencil, const FArray<int, 1>& indom,
            const BvpProblem& p, int L, int lis, int INFINVS);

// The same for several problems of one stage (the symmetric and the antisymmetric half) at once:
// their products and triangular solves go through one call of the dense routines (one team of
// threads, which streams one problem's matrices while another waits; two calls with
// INFINVS = 0); every problem gets the bits it has alone. A failed solve stops the run before
// any problem is filed. beside, when given, is done once, by one of the solve's threads while the
// others stream the matrices (INFINVS >= 1), else before the products: work of the caller that
// reads and writes nothing the solve or the filing touches.
struct SizedProblem {
  int ntot = 0;
  BvpProblem p;
};
void mixbvp(const SheetLayout& sheets, std::span<const SizedProblem> problems, const FArray<int, 2>& spline_stencil,
            const FArray<int, 1>& indom, int L, int lis, int INFINVS, const std::function<void()>& beside = {});

// The potential at the nev off-body points from level 5 of the boundary histories into level
// L + 1 of phi_off (1:5, nev): (off_rows_u . u + off_rows_k . b) / (4 pi), u the coefficients of
// the unknowns (hull potential, free-surface normal derivative), b the known values; type-1 sheets
// contribute nothing.
void mixbvp_off(const SheetLayout& sheets, int ntot, const FArray<float, 2>& off_rows_u,
                const FArray<float, 2>& off_rows_k, FArray<float, 2>& phi_off, int L, const FArray<float, 2>& bvp_hist_a,
                const FArray<float, 2>& phi_hist, const FArray<float, 2>& bvp_hist_b, const FArray<float, 2>& bvp_hist_c,
                int nev);

// The off-body products of several problems in one call of the dense routines (each with the
// bits it has alone), as mixbvp_off makes them one by one; a problem with nev 0 is left alone.
struct OffBodyProblem {
  int ntot = 0, nev = 0;
  const FArray<float, 2>* off_rows_u = nullptr;
  const FArray<float, 2>* off_rows_k = nullptr;
  FArray<float, 2>* phi_off = nullptr;
  const FArray<float, 2>* bvp_hist_a = nullptr;
  const FArray<float, 2>* phi_hist = nullptr;
  const FArray<float, 2>* bvp_hist_b = nullptr;
  const FArray<float, 2>* bvp_hist_c = nullptr;
};
void mixbvp_off(const SheetLayout& sheets, std::span<const OffBodyProblem> problems, int L);

// The same product on one-level arrays: u takes hull_coef on hull sheets and fs_coef on
// free-surface sheets, b hull_known and fs_known; the nev results go to result(1:nev).
void mixbvp_off_single(const SheetLayout& sheets, int ntot, const FArray<float, 2>& off_rows_u,
                       const FArray<float, 2>& off_rows_k, FArray<float, 1>& result, const FArray<float, 1>& hull_coef,
                       const FArray<float, 1>& fs_known, const FArray<float, 1>& hull_known,
                       const FArray<float, 1>& fs_coef, int maxsh, int nev);

}  // namespace kelvo::solver
