// The mixed boundary-value solve and the off-body potentials.
#include "solver/flow/mixbvp.hpp"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <span>
#include <vector>

#include "panel_model/fs_filter.hpp"
#include "panel_model/panel_model.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "solver/core/arrays.hpp"
#include "platform/dense.hpp"
#include "platform/team.hpp"
#include "services/threads.hpp"

namespace kelvo::solver {

namespace pm = panel_model;

namespace {
// 1 / (4 pi) as the off-body products take it.
constexpr float inv_four_pi = 0.07957747f;
// Calls f(k, type) for every unknown k, sheet after sheet.
// The same for the unknowns first .. last only.
template <class F>
void for_each_unknown(const SheetLayout& s, int first, int last, F&& f) {
  int offset = 0;
  for (int sh = 1; sh <= s.nsheet; ++sh) {
    const int n = (*s.count)(sh), type = (*s.type)(sh);
    // The range is clipped to each sheet, so a sheet outside first .. last runs no step. With
    // sheets of 4 and 3 unknowns and the range 3 .. 6, the first gives k = 3, 4 and the second, at
    // offset 4, gives k = 5, 6.
    for (int k = std::max(offset + 1, first); k <= std::min(offset + n, last); ++k) f(k, type);
    offset += n;
  }
}
template <class F>
void for_each_unknown(const SheetLayout& s, F&& f) {
  // The largest int as the last unknown leaves the end of each sheet as the upper bound; nothing
  // is added to it, so it cannot overflow.
  for_each_unknown(s, 1, std::numeric_limits<int>::max(), std::forward<F>(f));
}

// The fewest unknowns of a stretch the threads take apart.
constexpr int kMinStretch = 256;

// y = m x for the ntot x ntot matrix m (column-stored, or in the streamed layout): one product
// of dense::column_products.
dense::ColumnProduct square_product(int ntot, const float* m, bool streamed, const float* x, float* y) {
  // The factors 1 and 0 make the product replace y. x and y must be different arrays, as y is
  // written while x is still being read.
  dense::ColumnProduct q{ntot, 1, ntot, 1.0f, m, ntot, x, ntot, 0.0f, y, ntot};
  q.streamed = streamed;
  return q;
}

// The off-body products of one problem: u and b (ntot) in, w (nev) out.
struct OffProduct {
  int ntot = 0, nev = 0;
  // The row matrices are borrowed and must outlive the product; u, b and w are owned here.
  const FArray<float, 2>* rows_u = nullptr;
  const FArray<float, 2>* rows_k = nullptr;
  std::vector<float> u, b, w;
};

// w = (off_rows_u . u + off_rows_k . b) / (4 pi) for every problem, nev rows each: all the
// products in one call of the dense routines (each with the bits it has alone), then the sums.
void off_products(std::vector<OffProduct>& q) {
  // Sized once for all problems, because the products below keep raw pointers into these vectors
  // until the dense call returns.
  std::vector<std::vector<float>> w2(q.size());
  std::vector<dense::ColumnProduct> products;
  for (std::size_t i = 0; i < q.size(); ++i) {
    OffProduct& o = q[i];
    // The result is sized before its data pointer is taken; resizing it later would leave the
    // product writing to freed memory.
    o.w.assign(static_cast<std::size_t>(o.nev), 0.0f);
    w2[i].assign(o.w.size(), 0.0f);
    products.push_back(dense::ColumnProduct{o.nev, 1, o.ntot, inv_four_pi, o.rows_u->data(), o.nev, o.u.data(), o.ntot,
                                            0.0f, o.w.data(), o.nev});
    // The second product needs its own output: both run in one call and both replace what they
    // write to, so sharing w would lose one of the terms.
    products.push_back(dense::ColumnProduct{o.nev, 1, o.ntot, inv_four_pi, o.rows_k->data(), o.nev, o.b.data(), o.ntot,
                                            0.0f, w2[i].data(), o.nev});
  }
  dense::column_products(products, services::thread_counts().blas);
  for (std::size_t i = 0; i < q.size(); ++i)
    for (std::size_t p = 0; p < q[i].w.size(); ++p) q[i].w[p] = q[i].w[p] + w2[i][p];
}

// The off-body product of one problem from level 5 of its histories.
OffProduct off_product(const SheetLayout& sheets, const OffBodyProblem& p) {
  OffProduct o{p.ntot, p.nev, p.off_rows_u, p.off_rows_k, {}, {}, {}};
  // Unknowns on sheets that are neither hull nor free surface keep these zeros and so add nothing
  // to the off-body values.
  o.u.assign(static_cast<std::size_t>(p.ntot), 0.0f);
  o.b.assign(static_cast<std::size_t>(p.ntot), 0.0f);
  for_each_unknown(sheets, [&](int k, int type) {
    // u takes what was solved for and b what was known. On the free surface the two roles swap,
    // hence the different pair of histories. Level 5 is the level mixbvp files when L is 4.
    if (type == pm::kHullSheet) {
      o.u[k - 1] = (*p.bvp_hist_a)(5, k);
      o.b[k - 1] = (*p.bvp_hist_b)(5, k);
    } else if (type == pm::kFreeSurfaceSheet) {
      o.u[k - 1] = (*p.bvp_hist_c)(5, k);
      o.b[k - 1] = (*p.phi_hist)(5, k);
    }
  });
  return o;
}
}  // namespace

void panel_triangular_solve(std::span<const dense::ColumnProduct> products,
                            std::span<const dense::PanelSystem> systems, const std::function<void()>& beside,
                            int& info) {
  // The dense solves return no status, so with this routine mixbvp does not reach its error stop.
  info = 0;
  dense::products_then_panel_solves(products, systems, services::thread_counts().blas, beside);
}
// mixbvp solves through this variable. A routine put in its place must form the products before
// the solves, run beside and set info, where nonzero ends the program.
TriangularSolve mixbvp_triangular_solve = panel_triangular_solve;

SheetLayout grid_sheets() {
  // The layout points into the tables of the grid, so it follows changes made there and must not
  // outlive them.
  const pm::Grid& g = pm::grid;
  return SheetLayout{g.npatch, &g.NP1, &g.NP2, &g.NP, &g.KP, &g.MP};
}

BvpProblem symmetric_problem() {
  SolverArraysModule& a = arrays;
  return BvpProblem{&a.bvp_sol,     &a.bvp_known, &a.bvp_lu,     &a.bvp_rows,   &a.bvp_ipiv,
                    &a.bvp_hist_a, &a.phi_hist,  &a.bvp_hist_b, &a.bvp_hist_c, a.bvp_streamed};
}

BvpProblem antisymmetric_problem() {
  // Both problems carry the same bvp_streamed flag, so their matrices have to be in the same
  // layout, which is why stream_bvp_matrices converts the two sets together.
  SolverArraysModule& a = arrays;
  return BvpProblem{&a.bvp_sol_asym,    &a.bvp_known_asym,  &a.bvp_lu_asym,     &a.bvp_rows_asym,
                    &a.bvp_ipiv_asym,    &a.bvp_hist_a_asym, &a.phi_hist_asym,   &a.bvp_hist_b_asym,
                    &a.bvp_hist_c_asym,  a.bvp_streamed};
}

// INFINVS must be the value later given to mixbvp: it decides whether bvp_lu is laid out for panel
// solves (1 and up) or for products (0 and below), and mixbvp uses the matrix accordingly.
void stream_bvp_matrices(int INFINVS) {
  SolverArraysModule& a = arrays;
  // A second rearrangement would scramble matrices that are already in the streamed layout.
  if (a.bvp_streamed) return;
  // each problem's matrices as mixbvp takes them: ntot x ntot, leading dimension ntot
  const auto lay = [INFINVS](int n, FArray<float, 2>& lu, FArray<float, 2>& rows) {
    // Skips a problem without unknowns or whose matrix is not allocated in full. The product is
    // formed in size_t, since n = 50000 already gives 2.5e9 entries, beyond a 32-bit int.
    const auto holds = [n](const FArray<float, 2>& m) {
      return n > 0 && m.size() >= static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
    };
    if (holds(lu)) {
      if (INFINVS >= 1) dense::stream_for_panel_solves(n, lu.data());
      else dense::stream_for_products(n, n, lu.data());
    }
    // With a negative INFINVS mixbvp does not read the rows, so they are left as they are.
    if (INFINVS >= 0 && holds(rows)) dense::stream_for_products(n, n, rows.data());
  };
  lay(a.ntot, a.bvp_lu, a.bvp_rows);
  lay(a.ntota, a.bvp_lu_asym, a.bvp_rows_asym);
  a.bvp_streamed = true;
}

void dense_column_product(int n, const float* m, const float* x, float* y) {
  dense::column_product(n, n, 1.0f, m, n, x, y, services::thread_counts().blas);
}

void mixbvp(const SheetLayout& sheets, std::span<const SizedProblem> problems, const FArray<int, 2>& spline_stencil,
            const FArray<int, 1>& indom, int L, int lis, int INFINVS, const std::function<void()>& beside) {
  const int threads = services::thread_counts().blas;
  // beside runs once per call: here, ahead of the products, when there is no factor solve to run
  // it with, otherwise inside the triangular solve.
  if (beside && INFINVS < 1) beside();
  std::vector<dense::ColumnProduct> products;
  // First half for INFINVS 0 and up: bvp_sol = bvp_rows . bvp_known, the right-hand side of the
  // system. For a negative INFINVS the list stays empty until the last branch.
  if (INFINVS >= 0)
    for (const SizedProblem& q : problems)
      products.push_back(
          square_product(q.ntot, q.p.bvp_rows->data(), q.p.streamed, q.p.bvp_known->data(), q.p.bvp_sol->data()));
  // Has to finish before the second products, which read bvp_sol as their input.
  if (INFINVS == 0) dense::column_products(products, threads);
  if (INFINVS >= 1) {
    // the products of the known-value rows and the solves with the factors in one team
    std::vector<dense::PanelSystem> systems;
    // Each system is solved in place: bvp_sol enters as the right-hand side that the product of
    // the same problem writes, and leaves as the solution.
    for (const SizedProblem& q : problems) {
      systems.push_back(
          dense::PanelSystem{q.ntot, 1, q.p.bvp_lu->data(), q.ntot, q.p.ipvt->data(), q.p.bvp_sol->data(), q.ntot});
      systems.back().streamed = q.p.streamed;
    }
    int info = 0;
    mixbvp_triangular_solve(products, systems, beside, info);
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
    // The right-hand side already stands in bvp_sol, so the product with bvp_lu goes to a separate
    // vector and is copied back afterwards.
    std::vector<std::vector<float>> w(problems.size());
    // Without this the first products would run again and overwrite bvp_sol while the second ones
    // read it.
    products.clear();
    for (std::size_t i = 0; i < problems.size(); ++i) {
      const SizedProblem& q = problems[i];
      w[i].assign(static_cast<std::size_t>(q.ntot), 0.0f);
      products.push_back(square_product(q.ntot, q.p.bvp_lu->data(), q.p.streamed, q.p.bvp_sol->data(), w[i].data()));
    }
    dense::column_products(products, threads);
    for (std::size_t i = 0; i < problems.size(); ++i)
      std::copy(w[i].begin(), w[i].end(), problems[i].p.bvp_sol->data());
  } else {
    // Here bvp_lu is applied straight to the known values in a single product, without bvp_rows.
    for (const SizedProblem& q : problems)
      products.push_back(
          square_product(q.ntot, q.p.bvp_lu->data(), q.p.streamed, q.p.bvp_known->data(), q.p.bvp_sol->data()));
    dense::column_products(products, threads);
  }

  // the values at the collocation points and the histories of level L + 1, in stretches of
  // unknowns of each problem that the threads of a stage's team take side by side
  const int lev = L + 1;
  int ntot = 0;
  for (int sh = 1; sh <= sheets.nsheet; ++sh) ntot += (*sheets.count)(sh);
  const int t = team::stage_threads();
  // Below 512 unknowns a problem stays whole. With 1000 unknowns and 8 threads, 1000 / 256 gives 3
  // pieces; the stretch rounds up to 334, so they cover 1 .. 334, 335 .. 668 and 669 .. 1000.
  const int pieces = ntot >= 2 * kMinStretch ? std::min(t, ntot / kMinStretch) : 1;
  const int stretch = (ntot + pieces - 1) / pieces;
  team::for_each(t, static_cast<long>(problems.size()) * pieces, 2, 1, [&](long i) {
    // The task number holds both indices: with 3 pieces, task 4 is the second stretch of the
    // second problem.
    const BvpProblem& p = problems[static_cast<std::size_t>(i / pieces)].p;
    const int first = static_cast<int>(i % pieces) * stretch + 1, last = std::min(ntot, first + stretch - 1);
    FArray<float, 1>& sol = *p.bvp_sol;
    FArray<float, 1>& known = *p.bvp_known;
    // Must come before the filing: from here on sol supplies the coefficients and known the
    // collocation values of this stretch.
    pm::SPLINE_AT_COLLOCATION(first, last, spline_stencil, indom, sol, known);
    for_each_unknown(sheets, first, last, [&](int k, int type) {
      // The sheet type picks the pair of histories. Sheets of other types are not filed and keep
      // their old level.
      if (type == pm::kHullSheet) {
        (*p.bvp_hist_a)(lev, k) = sol(k);
        (*p.phi_hist)(lev, k) = known(k);
      } else if (type == pm::kKnownPotentialSheet || type == pm::kFreeSurfaceSheet) {
        (*p.bvp_hist_c)(lev, k) = sol(k);
        (*p.bvp_hist_b)(lev, k) = known(k);
      }
    });
  });
}

void mixbvp(const SheetLayout& sheets, int ntot, const FArray<int, 2>& spline_stencil, const FArray<int, 1>& indom,
            const BvpProblem& p, int L, int lis, int INFINVS) {
  // The one-element span points at this local, which lives until the call returns.
  const SizedProblem q{ntot, p};
  mixbvp(sheets, std::span<const SizedProblem>(&q, 1), spline_stencil, indom, L, lis, INFINVS);
}

void mixbvp_off(const SheetLayout& sheets, std::span<const OffBodyProblem> problems, int L) {
  std::vector<OffProduct> q;
  // Problems without off-body points are dropped, so q can be shorter than problems.
  for (const OffBodyProblem& p : problems)
    if (p.nev > 0) q.push_back(off_product(sheets, p));
  if (q.empty()) return;
  off_products(q);
  // Counts the kept problems apart from the loop. With nev of 10, 0 and 5, the third problem reads
  // q[1].
  std::size_t i = 0;
  for (const OffBodyProblem& p : problems) {
    if (p.nev <= 0) continue;
    for (int e = 1; e <= p.nev; ++e) (*p.phi_off)(L + 1, e) = q[i].w[static_cast<std::size_t>(e - 1)];
    ++i;
  }
}

void mixbvp_off(const SheetLayout& sheets, int ntot, const FArray<float, 2>& off_rows_u,
                const FArray<float, 2>& off_rows_k, FArray<float, 2>& phi_off, int L, const FArray<float, 2>& bvp_hist_a,
                const FArray<float, 2>& phi_hist, const FArray<float, 2>& bvp_hist_b, const FArray<float, 2>& bvp_hist_c,
                int nev) {
  const OffBodyProblem p{ntot, nev, &off_rows_u, &off_rows_k, &phi_off, &bvp_hist_a, &phi_hist, &bvp_hist_b, &bvp_hist_c};
  mixbvp_off(sheets, std::span<const OffBodyProblem>(&p, 1), L);
}

void mixbvp_off_single(const SheetLayout& sheets, int ntot, const FArray<float, 2>& off_rows_u,
                       const FArray<float, 2>& off_rows_k, FArray<float, 1>& result, const FArray<float, 1>& hull_coef,
                       const FArray<float, 1>& fs_known, const FArray<float, 1>& hull_known,
                       const FArray<float, 1>& fs_coef, int /*maxsh*/, int nev) {
  // Without off-body points the result is left untouched.
  if (nev <= 0) return;
  std::vector<OffProduct> q(1, OffProduct{ntot, nev, &off_rows_u, &off_rows_k, {}, {}, {}});
  q[0].u.assign(static_cast<std::size_t>(ntot), 0.0f);
  q[0].b.assign(static_cast<std::size_t>(ntot), 0.0f);
  // The same pairing as in off_product, but from plain vectors of one level, so no history is read
  // or written.
  for_each_unknown(sheets, [&](int k, int type) {
    if (type == pm::kHullSheet) {
      q[0].u[k - 1] = hull_coef(k);
      q[0].b[k - 1] = hull_known(k);
    } else if (type == pm::kFreeSurfaceSheet) {
      q[0].u[k - 1] = fs_coef(k);
      q[0].b[k - 1] = fs_known(k);
    }
  });
  off_products(q);
  for (int e = 1; e <= nev; ++e) result(e) = q[0].w[static_cast<std::size_t>(e - 1)];
}

}  // namespace kelvo::solver
