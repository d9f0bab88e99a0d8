// The mixed boundary-value solve and the off-body potentials.
#include "solver/mixbvp.hpp"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "panel_model/fs_filter.hpp"
#include "panel_model/panel_model.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "solver/arrays.hpp"
#include "platform/dense.hpp"
#include "services/threads.hpp"

namespace kelvo::solver {

namespace pm = panel_model;

namespace {
// 1 / (4 pi) as the off-body products take it.
constexpr float inv_four_pi = 0.07957747f;
// Calls f(k, type) for every unknown k, sheet after sheet.
template <class F>
void for_each_unknown(const SheetLayout& s, F&& f) {
  // offset counts the unknowns of the sheets already passed, so k runs on through the whole
  // system: sheets of 3 and 2 unknowns give k = 1 to 3, then 4 to 5.
  int offset = 0;
  for (int sh = 1; sh <= s.nsheet; ++sh) {
    const int n = (*s.count)(sh), type = (*s.type)(sh);
    for (int k = offset + 1; k <= offset + n; ++k) f(k, type);
    offset += n;
  }
}

// w = (off_rows_u . u + off_rows_k . b) / (4 pi), nev rows (the products in fixed row tiles on
// the dense routines' threads).
void off_products(int ntot, int nev, const FArray<float, 2>& off_rows_u, const FArray<float, 2>& off_rows_k,
                  const std::vector<float>& u, const std::vector<float>& b, std::vector<float>& w) {
  // The second product gets its own vector and is added afterwards. Both carry the factor 1 / (4
  // pi), so the sum needs no further scaling.
  std::vector<float> w2(static_cast<std::size_t>(nev));
  const int threads = services::thread_counts().blas;
  dense::column_product(nev, ntot, inv_four_pi, off_rows_u.data(), nev, u.data(), w.data(), threads);
  dense::column_product(nev, ntot, inv_four_pi, off_rows_k.data(), nev, b.data(), w2.data(), threads);
  for (int p = 0; p < nev; ++p) w[p] = w[p] + w2[p];
}
}  // namespace

// Solves for one right-hand side in place: b enters as the right-hand side and leaves as the
// solution. info is 0 on return from this routine.
void panel_triangular_solve(int n, const float* lu, const int* ipiv, float* b, int& info) {
  info = 0;
  dense::lu_solve_panels(n, 1, lu, n, ipiv, b, n, services::thread_counts().blas);
}
// mixbvp solves through this variable, so another routine can be put in its place. It must also
// overwrite b with the solution and report a failure by a nonzero info.
TriangularSolve mixbvp_triangular_solve = panel_triangular_solve;

// The layout points into the grid's own arrays and copies only the sheet count.
SheetLayout grid_sheets() {
  const pm::Grid& g = pm::grid;
  return SheetLayout{g.npatch, &g.NP1, &g.NP2, &g.NP, &g.KP, &g.MP};
}

BvpProblem symmetric_problem() {
  SolverArraysModule& a = arrays;
  return BvpProblem{&a.bvp_sol,  &a.bvp_known, &a.bvp_fact, &a.bvp_rows, &a.ipvta,
                    &a.phi_coef, &a.phi_val,   &a.phin_val, &a.phin_coef};
}

// The initialisation goes by position, so the arrays must stand in the same order as in
// symmetric_problem.
BvpProblem antisymmetric_problem() {
  SolverArraysModule& a = arrays;
  return BvpProblem{&a.bvp_sol_a,  &a.bvp_known_a, &a.bvp_fact_a, &a.bvp_rows_a, &a.ipvtaa,
                    &a.phi_coef_a, &a.phi_val_a,   &a.phin_val_a, &a.phin_coef_a};
}

void dense_column_product(int n, const float* m, const float* x, float* y) {
  dense::column_product(n, n, 1.0f, m, n, x, y, services::thread_counts().blas);
}

// Forms the solution from the known boundary data, evaluates it at the collocation points and
// files both under level L. INFINVS tells what bvp_fact holds: from 1 up, factors for a triangular
// solve after the product with bvp_rows; at 0, a matrix applied after that product; below 0, one
// matrix that takes known straight to sol.
void mixbvp(const SheetLayout& sheets, int ntot, const FArray<int, 2>& spline_stencil, const FArray<int, 1>& indom,
            const BvpProblem& p, int L, int lis, int INFINVS) {
  FArray<float, 1>& sol = *p.bvp_sol;
  FArray<float, 1>& known = *p.bvp_known;
  if (INFINVS >= 1) {
    dense_column_product(ntot, p.bvp_rows->data(), known.data(), sol.data());
    int info = 0;
    mixbvp_triangular_solve(ntot, p.bvp_fact->data(), p.ipvt->data(), sol.data(), info);
    // The run ends here, before the spline step and before any level is written.
    if (info != 0) {
      {
        fio::Writer w(lis, "*");
        w << "ERROR: Error detected in mixbvp";
        (void)w.finish();
      }
      {
        fio::Writer w(lis, "*");
        w << "ier = " << info;
        (void)w.finish();
      }
      STOP_PROGRAM(0);
    }
  } else if (INFINVS == 0) {
    dense_column_product(ntot, p.bvp_rows->data(), known.data(), sol.data());
    // The second product reads sol, so its result is collected in w and copied back afterwards.
    std::vector<float> w(static_cast<std::size_t>(ntot));
    dense_column_product(ntot, p.bvp_fact->data(), sol.data(), w.data());
    std::copy(w.begin(), w.end(), sol.data());
  } else {
    dense_column_product(ntot, p.bvp_fact->data(), known.data(), sol.data());
  }

  // From here known holds the values of the solved quantity at the collocation points, no longer
  // the boundary data. The products above must therefore come first, and known must be filled
  // again before another solve.
  pm::SPLINE_AT_COLLOCATION(sheets.nsheet, *sheets.nu, *sheets.nv, spline_stencil, indom, sol, known);

  // Levels count from 0 and rows from 1: L = 4 writes row 5, the row that mixbvp_off reads.
  const int lev = L + 1;
  // Type 2 sheets solve for the potential, types 1 and 3 for its normal derivative. Unknowns of
  // another type are not stored.
  for_each_unknown(sheets, [&](int k, int type) {
    if (type == 2) {
      (*p.phi_coef)(lev, k) = sol(k);
      (*p.phi_val)(lev, k) = known(k);
    } else if (type == 1 || type == 3) {
      (*p.phin_coef)(lev, k) = sol(k);
      (*p.phin_val)(lev, k) = known(k);
    }
  });
}

// The boundary data come from row 5 whatever L is; L only selects the row of phi_off that is
// written. Row 5 must therefore be filled before this call.
void mixbvp_off(const SheetLayout& sheets, int ntot, const FArray<float, 2>& off_rows_u,
                const FArray<float, 2>& off_rows_k, FArray<float, 2>& phi_off, int L, const FArray<float, 2>& phi_coef,
                const FArray<float, 2>& phi_val, const FArray<float, 2>& phin_val, const FArray<float, 2>& phin_coef,
                int nev) {
  if (nev <= 0) return;
  // Unknowns on sheets of neither type 2 nor type 3 keep these zeros and add nothing to the
  // products.
  std::vector<float> u(static_cast<std::size_t>(ntot), 0.0f), b(static_cast<std::size_t>(ntot), 0.0f);
  // u takes the solved coefficients and b the given values, so potential and normal derivative
  // change places between type 2 and type 3.
  for_each_unknown(sheets, [&](int k, int type) {
    if (type == 2) {
      u[k - 1] = phi_coef(5, k);
      b[k - 1] = phin_val(5, k);
    } else if (type == 3) {
      u[k - 1] = phin_coef(5, k);
      b[k - 1] = phi_val(5, k);
    }
  });
  std::vector<float> w(static_cast<std::size_t>(nev));
  off_products(ntot, nev, off_rows_u, off_rows_k, u, b, w);
  for (int q = 1; q <= nev; ++q) phi_off(L + 1, q) = w[q - 1];
}

// The same products for a single set of vectors without levels. The pairs are hull_coef with
// hull_known and fs_coef with fs_known; all four share one type and fs_known comes before
// hull_known, so a swapped argument would still compile.
void mixbvp_off_single(const SheetLayout& sheets, int ntot, const FArray<float, 2>& off_rows_u,
                       const FArray<float, 2>& off_rows_k, FArray<float, 1>& result, const FArray<float, 1>& hull_coef,
                       const FArray<float, 1>& fs_known, const FArray<float, 1>& hull_known,
                       const FArray<float, 1>& fs_coef, int /*maxsh*/, int nev) {
  // Without off-body points result is left as it was.
  if (nev <= 0) return;
  std::vector<float> u(static_cast<std::size_t>(ntot), 0.0f), b(static_cast<std::size_t>(ntot), 0.0f);
  for_each_unknown(sheets, [&](int k, int type) {
    if (type == 2) {
      u[k - 1] = hull_coef(k);
      b[k - 1] = hull_known(k);
    } else if (type == 3) {
      u[k - 1] = fs_coef(k);
      b[k - 1] = fs_known(k);
    }
  });
  std::vector<float> w(static_cast<std::size_t>(nev));
  off_products(ntot, nev, off_rows_u, off_rows_k, u, b, w);
  for (int q = 1; q <= nev; ++q) result(q) = w[q - 1];
}

}  // namespace kelvo::solver
