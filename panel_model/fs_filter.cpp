// Smoothing filters of the free-surface coefficients on a border-extended copy of the sheet,
// and the spline values at the collocation points.
#include "panel_model/fs_filter.hpp"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "platform/file_helpers.hpp"

namespace kelvo::panel_model {

namespace {

// Weight of the offset class (a, b) = (|di|, |dj|) of the seven-point kernel, a <= b.
constexpr float W7[4][4] = {
    {0.49169123f, 0.16172567f, -0.07054423f, 0.013576069f},
    {0.16172567f, 0.053194348f, -0.023203205f, 0.0044654016f},
    {-0.07054423f, -0.023203205f, 0.010121164f, -0.001947794f},
    {0.013576069f, 0.0044654016f, -0.001947794f, 0.00037484834f},
};

// The sheet with three border rows and columns on every side repeating the edge values:
// coefficient (i, j) at E(i + 3, j + 3).
FArray<float, 2> extend(int offset, int n1, int n2, const FArray<float, 1>& v) {
  // The border is as wide as the reach of the kernels, so the filter loops need no special case at
  // the sheet edges.
  FArray<float, 2> E({1, n1 + 6}, {1, n2 + 6});
  for (int j = 1; j <= n2; ++j)
    for (int i = 1; i <= n1; ++i) E(i + 3, j + 3) = v(offset + i + (j - 1) * n1);
  for (int j = 4; j <= n2 + 3; ++j)
    for (int b = 1; b <= 3; ++b) {
      E(b, j) = E(4, j);
      E(n1 + 3 + b, j) = E(n1 + 3, j);
    }
  for (int i = 4; i <= n1 + 3; ++i)
    for (int b = 1; b <= 3; ++b) {
      E(i, b) = E(i, 4);
      E(i, n2 + 3 + b) = E(i, n2 + 3);
    }
  // The corner blocks repeat the nearest corner coefficient, as a kernel at a sheet corner reaches
  // into both borders at once.
  for (int b = 1; b <= 3; ++b)
    for (int a = 1; a <= 3; ++a) {
      E(a, b) = E(4, 4);
      E(n1 + 3 + a, b) = E(n1 + 3, 4);
      E(a, n2 + 3 + b) = E(4, n2 + 3);
      E(n1 + 3 + a, n2 + 3 + b) = E(n1 + 3, n2 + 3);
    }
  return E;
}

// The biquadratic spline (scaled by 64) at a collocation point from the coefficients c(1..9) of
// its stencil.
template <class C>
float collocation_value(const C& c) {
  // The weights are the products of (1, 6, 1) in both directions and add up to 64, so equal
  // coefficients of 1 give 64.
  return 6.0f * (c(2) + c(4) + c(6) + c(8)) + (c(1) + c(3) + 36.0f * c(5) + c(7) + c(9));
}

}  // namespace

void SHEET_FILTER_7P(int offset, int np1, int np2, FArray<float, 1>& vector) {
  // Filtering reads from this copy because vector is overwritten point by point while its old
  // values are still needed by the neighbours.
  const FArray<float, 2> E = extend(offset, np1, np2, vector);
  for (int j = 1; j <= np2; ++j) {
    for (int i = 1; i <= np1; ++i) {
      // the terms of one weight class are summed before they are weighted
      float cls[4][4] = {};
      for (int dj = -3; dj <= 3; ++dj)
        for (int di = -3; di <= 3; ++di) {
          // Ordering the pair makes use of the kernel's symmetry: class (0, 1) collects 4 points
          // and class (1, 2) collects 8, so just the upper half of the weight table is read.
          int a = std::abs(di), b = std::abs(dj);
          if (a > b) std::swap(a, b);
          cls[a][b] += E(i + 3 + di, j + 3 + dj);
        }
      // Over the 49 points the weights add up to 1 within rounding, so a constant sheet keeps its
      // value.
      float sum = 0.0f;
      for (int a = 0; a <= 3; ++a)
        for (int b = a; b <= 3; ++b) sum += W7[a][b] * cls[a][b];
      vector(offset + i + (j - 1) * np1) = sum;
    }
  }
}

// The one-dimensional weights d, 1 - 2d, d add up to 1 and are applied in both directions. With d
// = 0.25 the centre counts 0.25, an edge neighbour 0.125 and a diagonal one 0.0625.
void SHEET_FILTER_3P(int offset, int np1, int np2, FArray<float, 1>& vector, float d) {
  const float w[7] = {0.0f, 0.0f, d, 1.0f - 2.0f * d, d, 0.0f, 0.0f};
  const FArray<float, 2> E = extend(offset, np1, np2, vector);
  for (int j = 1; j <= np2; ++j) {
    for (int i = 1; i <= np1; ++i) {
      float sum = 0.0f;
      for (int dj = -3; dj <= 3; ++dj) {
        float inner = 0.0f;
        for (int di = -3; di <= 3; ++di) inner += w[di + 3] * E(i + 3 + di, j + 3 + dj);
        sum += w[dj + 3] * inner;
      }
      vector(offset + i + (j - 1) * np1) = sum;
    }
  }
}

// Covers the points of the first npatch sheets, which are numbered consecutively from 1.
void SPLINE_AT_COLLOCATION(int npatch, const FArray<int, 1>& NP1, const FArray<int, 1>& NP2,
                           const FArray<int, 2>& spline_stencil, const FArray<int, 1>& indom,
                           const FArray<float, 1>& coefficients, FArray<float, 1>& values) {
  int ntot = 0;
  for (int p = 1; p <= npatch; ++p) ntot += NP1(p) * NP2(p);
  SPLINE_AT_COLLOCATION(1, ntot, spline_stencil, indom, coefficients, values);
}

// values must not share storage with coefficients, because later points still read the
// coefficients of earlier ones through their stencils. The stencil of a point outside the domain
// is not looked up.
void SPLINE_AT_COLLOCATION(int first, int last, const FArray<int, 2>& spline_stencil, const FArray<int, 1>& indom,
                           const FArray<float, 1>& coefficients, FArray<float, 1>& values) {
  for (int k = first; k <= last; ++k) {
    if (indom(k) == 0) {
      values(k) = 0.0f;
      continue;
    }
    auto c = [&](int m) { return coefficients(spline_stencil(m, k)); };
    values(k) = collocation_value(c);
  }
}

// Compresses consecutive points whose stencils have the same shape into one run. Calls for
// adjoining ranges continue the last run in runs when it fits.
void append_stencil_runs(int first, int last, const FArray<int, 2>& spline_stencil, const FArray<int, 1>& indom,
                         std::vector<StencilRun>& runs) {
  for (int k = first; k <= last; ++k) {
    StencilRun r;
    r.first = k;
    r.count = 1;
    r.inside = indom(k) != 0;
    // Stored relative to k, so that neighbouring points with the same stencil shape compare equal.
    for (int m = 1; m <= 9; ++m) r.offset[static_cast<std::size_t>(m - 1)] = spline_stencil(m, k) - k;
    if (!runs.empty()) {
      StencilRun& b = runs.back();
      // Offsets are compared for outside points too, so a stretch outside the domain may be split
      // over several runs.
      if (b.first + b.count == k && b.inside == r.inside && b.offset == r.offset) {
        ++b.count;
        continue;
      }
    }
    runs.push_back(r);
  }
}

// Gives the same values as the point-by-point form. Both pointers address element 1 of their
// arrays, and the arrays must not overlap because of the restrict qualifiers.
void SPLINE_AT_COLLOCATION(std::span<const StencilRun> runs, const float* coefficients, float* values) {
  // consecutive runs outside the domain (the end of a sheet row and the start of the next) are
  // cleared together
  int zero_first = 1, zero_count = 0;
  const auto clear = [&] {
    std::fill(values + (zero_first - 1), values + (zero_first - 1 + zero_count), 0.0f);
    zero_count = 0;
  };
  for (const StencilRun& r : runs) {
    if (!r.inside) {
      // A gap in the numbering ends the pending stretch, so points that belong to no run are left
      // untouched.
      if (zero_count > 0 && zero_first + zero_count != r.first) clear();
      if (zero_count == 0) zero_first = r.first;
      zero_count += r.count;
      continue;
    }
    if (zero_count > 0) clear();
    float* __restrict v = values + (r.first - 1);
    const float* __restrict c0 = coefficients + (r.first - 1);
    const std::array<int, 9> d = r.offset;
    for (int i = 0; i < r.count; ++i) {
      // c0 already points at the run's first point: for first = 5, i = 2 and an offset of -1 this
      // reads coefficient 6, the neighbour of point 7.
      auto c = [&](int m) { return c0[i + d[static_cast<std::size_t>(m - 1)]]; };
      v[i] = collocation_value(c);
    }
  }
  // Clears a stretch that reaches the end of the list, which no later run would trigger.
  if (zero_count > 0) clear();
}

namespace {
// The unit is requested on first use and kept in f for later reads; 0 means none has been obtained
// yet.
int filter_unit(FreeSurfaceFilter& f) {
  if (f.unit == 0) f.unit = GET_FREE_UNIT();
  return f.unit;
}
}  // namespace

// Loads the filters once when they are to be kept in memory. This has to precede
// filter_free_surface_sheet in that mode, whose at() throws while the list is empty.
void read_free_surface_filters(int lu, FreeSurfaceFilter& f) {
  if (!f.b_filter || !f.mem_filter) return;
  f.filters.assign(f.filter_files.size(), BsplineFilter{});
  for (std::size_t j = 0; j < f.filter_files.size(); ++j)
    read_bspline_filter_2D(lu, filter_unit(f), f.filter_files[j], f.filters[j]);
}

// Filters one sheet in place, with j counting the filter files from 1. A B-spline filter takes
// precedence over the built-in kernels.
void filter_free_surface_sheet(int lu, FreeSurfaceFilter& f, int j, int offset, int np1, int np2,
                               FArray<float, 1>& vector) {
  if (f.b_filter) {
    float* span = &vector(offset + 1);
    if (f.mem_filter) {
      apply_bspline_filter_2D(lu, f.filters.at(static_cast<std::size_t>(j - 1)), np1 * np2, span);
    } else {
      // Without mem_filter the file is read again on each call and the filter released afterwards,
      // trading time for memory.
      BsplineFilter one;
      read_bspline_filter_2D(lu, filter_unit(f), f.filter_files.at(static_cast<std::size_t>(j - 1)), one);
      apply_bspline_filter_2D(lu, one, np1 * np2, span);
      destroy_bspline_filter_2D(lu, one);
    }
  } else if (f.filter_3p) {
    SHEET_FILTER_3P(offset, np1, np2, vector, f.damp_filter);
  } else {
    SHEET_FILTER_7P(offset, np1, np2, vector);
  }
}

}  // namespace kelvo::panel_model
