#pragma once
// Smoothing filters of the free-surface coefficients and the spline values at the collocation
// points.
#include <array>
#include <span>
#include <string>
#include <vector>

#include "panel_model/bspline_filter.hpp"
#include "platform/farray.hpp"

namespace kelvo::panel_model {

// Separable seven-point low-pass filter of the span of one sheet (np1 x np2 coefficients after
// offset entries of vector), with the edge values repeated outward: the one-dimensional
// response is 1 at zero wave number and 0 for the alternating mode. vector is 1-based.
void SHEET_FILTER_7P(int offset, int np1, int np2, FArray<float, 1>& vector);
// Separable three-point filter with the weights d, 1 - 2d, d in each grid direction.
void SHEET_FILTER_3P(int offset, int np1, int np2, FArray<float, 1>& vector, float d);

// values(k) = 6 (c(s2) + c(s4) + c(s6) + c(s8)) + c(s1) + c(s3) + 36 c(s5) + c(s7) + c(s9) at every
// unknown k with indom(k) != 0 (s = spline_stencil(:, k)), 0 at the border-ring unknowns: the
// biquadratic spline (scaled by 64) at the collocation points.
void SPLINE_AT_COLLOCATION(int npatch, const FArray<int, 1>& NP1, const FArray<int, 1>& NP2,
                           const FArray<int, 2>& spline_stencil, const FArray<int, 1>& indom,
                           const FArray<float, 1>& coefficients, FArray<float, 1>& values);
// The same at the unknowns first .. last only (each value is that of the whole call).
void SPLINE_AT_COLLOCATION(int first, int last, const FArray<int, 2>& spline_stencil, const FArray<int, 1>& indom,
                           const FArray<float, 1>& coefficients, FArray<float, 1>& values);

// The stencils of a range of unknowns as runs of consecutive unknowns whose nine stencil entries
// sit at the same offsets from the unknown (all of them inside the domain, or all outside): a
// sum over the stencils of a run walks the coefficients with fixed strides. A grid's stencils
// give one run for the inner unknowns of a sheet row and short ones at its ends.
struct StencilRun {
  int first = 0, count = 0;     // the unknowns first .. first + count - 1
  bool inside = true;           // indom != 0
  std::array<int, 9> offset{};  // spline_stencil(m, k) - k
};
// Appends the runs of the unknowns first..last to runs.
void append_stencil_runs(int first, int last, const FArray<int, 2>& spline_stencil, const FArray<int, 1>& indom,
                         std::vector<StencilRun>& runs);
// The values of SPLINE_AT_COLLOCATION over the unknowns of runs: values[k - 1] from
// coefficients[s - 1] (both indexed from unknown 1), the same sums in the same order.
void SPLINE_AT_COLLOCATION(std::span<const StencilRun> runs, const float* coefficients, float* values);

// The filter of the free-surface coefficients chosen for the run: the sheets' B-spline filters
// (b_filter), else the three-point filter (filter_3p) with edge weight damp_filter, else the
// seven-point filter.
struct FreeSurfaceFilter {
  bool b_filter = false;
  bool mem_filter = true;     // the B-spline filters are read once and kept
  bool filter_3p = false;
  float damp_filter = 0.01f;
  std::vector<std::string> filter_files;  // one per free-surface sheet, in patch order
  std::vector<BsplineFilter> filters;     // read by read_free_surface_filters with mem_filter
  int unit = 0;                           // unit of the filter files; 0: one from GET_FREE_UNIT
};

// With b_filter and mem_filter, reads every filter file once into f.filters.
void read_free_surface_filters(int lu, FreeSurfaceFilter& f);

// Smooths the span of the j-th free-surface sheet (np1 x np2 coefficients after offset entries
// of vector) with the run's filter; without mem_filter the sheet's B-spline filter is read just
// before and freed just after.
void filter_free_surface_sheet(int lu, FreeSurfaceFilter& f, int j, int offset, int np1, int np2,
                               FArray<float, 1>& vector);

}  // namespace kelvo::panel_model
