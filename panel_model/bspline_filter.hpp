#pragma once
// Two-dimensional B-spline filters of free-surface sheets: the least-squares projection of a
// sheet's coefficient field onto the fields of a coarser biquadratic B-spline grid (elements h1
// and h2 times as long), F = A A+ with A the prolongation from the coarse to the fine
// coefficients. Built once by the set-up program and stored one file per sheet; the solver
// reads, applies and frees them.
#include <string_view>
#include <vector>

#include "platform/farray.hpp"

namespace kelvo::panel_model {

// One sheet's filter. ityp 1: dense f(n, n); 2: lower triangle with the diagonal (diagonal
// entries halved) as idx, jdx (jdx <= idx), val; 0: empty.
struct BsplineFilter {
  int ityp = 0;
  int n = 0;
  int nnz = 0;
  std::vector<int> idx, jdx;
  std::vector<float> val;
  FArray<float, 2> f;
};

// The wording of the failure messages: the set-up program words them in its older layout (the
// routine name in brackets, then one "ERROR: " line with the value on it).
enum class FilterWording { solver, setup };

// The refinement weights w_h(1..3h-2) for 2 <= h <= 10: the coefficients of
// (1 + z + ... + z^(h-1))^3 divided by h^2.
[[nodiscard]] const std::vector<float>& bspline_refinement_weights(int h);

// Builds the filter of a sheet of np1 x np2 coefficients: eps < 0 the dense form, eps >= 0
// the sparse form keeping the entries of magnitude above eps. h1 or h2 outside 2..10, or a
// failed least-squares solve, writes its lines to lu and stops the run.
void create_bspline_filter_2D(int lu, int h1, int h2, int np1, int np2, float eps, BsplineFilter& fmat,
                              FilterWording wording = FilterWording::solver);
// Writes fmat to filename (trailing blanks ignored) on unit: unformatted sequential records
// ityp, n, nnz, then one record per column of f (dense) or the (idx, jdx) pairs and val
// (sparse). Failures write their lines to lu and stop the run.
void write_bspline_filter_2D(int lu, int unit, std::string_view filename, BsplineFilter& fmat,
                             FilterWording wording = FilterWording::solver);
// Reads a filter file written by write_bspline_filter_2D into fmat.
void read_bspline_filter_2D(int lu, int unit, std::string_view filename, BsplineFilter& fmat);
// field(1..nspl) <- F field; nspl must equal fmat.n.
void apply_bspline_filter_2D(int lu, const BsplineFilter& fmat, int nspl, float* field);
// Frees the arrays; ityp, n and nnz become 0. An empty object is an error.
void destroy_bspline_filter_2D(int lu, BsplineFilter& fmat);

}  // namespace kelvo::panel_model
