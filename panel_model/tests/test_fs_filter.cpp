// Free-surface smoothing filters and the spline values at the collocation points.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "panel_model/fs_filter.hpp"
#include "panel_model/panel_model.hpp"

namespace pm = kelvo::panel_model;
using kelvo::FArray;

namespace {

// A vector of n entries, the sheet's np1 x np2 span after offset entries filled by f(i, j),
// every other entry 100 + its index (so a change outside the span shows).
FArray<float, 1> field(int n, int offset, int np1, int np2, float (*f)(int, int)) {
  FArray<float, 1> v(n);
  for (int k = 1; k <= n; ++k) v(k) = 100.0f + static_cast<float>(k);
  for (int j = 1; j <= np2; ++j)
    for (int i = 1; i <= np1; ++i) v(offset + i + (j - 1) * np1) = f(i, j);
  return v;
}

float constant(int, int) { return 2.5f; }
float alternating(int i, int) { return i % 2 == 0 ? 1.0f : -1.0f; }

struct FilterCase {
  const char* name;
  bool seven;
  float d;
};

}  // namespace

TEST(SmoothingFilters, ConstantFieldPassesAndOnlyTheSheetSpanChanges) {
  const FilterCase cases[] = {{"7P", true, 0}, {"3P d=0.01", false, 0.01f}, {"3P d=0.25", false, 0.25f}};
  for (const auto& c : cases) {
    const int offset = 5, np1 = 6, np2 = 5, n = offset + np1 * np2 + 4;
    FArray<float, 1> v = field(n, offset, np1, np2, constant);
    if (c.seven) pm::SHEET_FILTER_7P(offset, np1, np2, v);
    else pm::SHEET_FILTER_3P(offset, np1, np2, v, c.d);
    for (int k = 1; k <= n; ++k) {
      if (k > offset && k <= offset + np1 * np2)
        EXPECT_NEAR(v(k), 2.5f, 2.5f * 4e-6f) << c.name << " k=" << k;
      else
        EXPECT_EQ(v(k), 100.0f + static_cast<float>(k)) << c.name << " k=" << k;
    }
  }
}

TEST(SmoothingFilters, SevenPointRemovesTheAlternatingModeAwayFromTheEdges) {
  const int np1 = 14, np2 = 5;
  FArray<float, 1> v = field(np1 * np2, 0, np1, np2, alternating);
  pm::SHEET_FILTER_7P(0, np1, np2, v);
  for (int j = 1; j <= np2; ++j) {
    for (int i = 4; i <= np1 - 3; ++i) EXPECT_NEAR(v(i + (j - 1) * np1), 0.0f, 2e-5f) << i << "," << j;
    // the replicated border changes the sums next to the edges
    EXPECT_GT(std::fabs(v(1 + (j - 1) * np1)), 0.05f);
  }
}

TEST(SmoothingFilters, ThreePointScalesTheAlternatingModeByOneMinusFourD) {
  for (float d : {0.0f, 0.01f, 0.1f, 0.25f}) {
    const int np1 = 8, np2 = 4;
    FArray<float, 1> v = field(np1 * np2, 0, np1, np2, alternating);
    pm::SHEET_FILTER_3P(0, np1, np2, v, d);
    for (int j = 1; j <= np2; ++j)
      for (int i = 2; i <= np1 - 1; ++i)
        EXPECT_NEAR(v(i + (j - 1) * np1), (1.0f - 4.0f * d) * alternating(i, j), 1e-6f) << d << " " << i;
  }
}

TEST(SmoothingFilters, ThreePointWeightsOnASingleSpike) {
  // d = 0.25: weights 1/4, 1/2, 1/4 per direction, so corners 1/16, edges 1/8, centre 1/4
  const int np1 = 5, np2 = 5;
  FArray<float, 1> v(np1 * np2);
  v(3 + 2 * np1) = 1.0f;
  pm::SHEET_FILTER_3P(0, np1, np2, v, 0.25f);
  auto at = [&](int i, int j) { return v(i + (j - 1) * np1); };
  EXPECT_FLOAT_EQ(at(3, 3), 0.25f);
  EXPECT_FLOAT_EQ(at(2, 3), 0.125f);
  EXPECT_FLOAT_EQ(at(3, 4), 0.125f);
  EXPECT_FLOAT_EQ(at(2, 2), 0.0625f);
  EXPECT_FLOAT_EQ(at(1, 1), 0.0f);
}

TEST(SmoothingFilters, SmallSheetUsesItsEdgeValuesAsBorder) {
  // 3 x 3 sheet: each output is the kernel applied to the sheet extended by its edge values.
  // A field that varies only along the first index stays a function of the first index, and
  // the centre of a symmetric profile keeps the profile's symmetry.
  const int np1 = 3, np2 = 3;
  FArray<float, 1> v(np1 * np2);
  const float row[3] = {1.0f, 4.0f, 1.0f};
  for (int j = 1; j <= 3; ++j)
    for (int i = 1; i <= 3; ++i) v(i + (j - 1) * 3) = row[i - 1];
  pm::SHEET_FILTER_7P(0, np1, np2, v);
  // one-dimensional weights along the first index over the extended row 1 1 1 1 4 1 1 1 1
  const double w[4] = {0.701207, 0.230639, -0.100604, 0.019361};
  const double ext[9] = {1, 1, 1, 1, 4, 1, 1, 1, 1};
  for (int i = 1; i <= 3; ++i) {
    double s = 0;
    for (int di = -3; di <= 3; ++di) s += w[std::abs(di)] * ext[i + 2 + di + 1 - 1];
    for (int j = 1; j <= 3; ++j) EXPECT_NEAR(v(i + (j - 1) * 3), s, 2e-5) << i << "," << j;
  }
}

TEST(SplineAtCollocation, RingIsZeroAndEqualCoefficientsGive64) {
  FArray<int, 1> NP1(2), NP2(2);
  NP1(1) = 4;
  NP2(1) = 3;
  NP1(2) = 3;
  NP2(2) = 3;
  const int ntot = 12 + 9;
  FArray<int, 2> stencil(9, ntot);
  FArray<int, 1> indom(ntot);
  pm::BUILD_SPLINE_STENCILS(2, NP1, NP2, ntot, stencil);
  pm::BUILD_INDOM(2, NP1, NP2, indom);
  FArray<float, 1> c(ntot), values(ntot);
  for (int k = 1; k <= ntot; ++k) c(k) = k <= 12 ? 0.5f : -2.0f;
  values.fill(99.0f);
  pm::SPLINE_AT_COLLOCATION(2, NP1, NP2, stencil, indom, c, values);
  for (int k = 1; k <= ntot; ++k) {
    if (indom(k) == 0) EXPECT_EQ(values(k), 0.0f) << k;
    else EXPECT_FLOAT_EQ(values(k), 64.0f * c(k)) << k;
  }
  // one coefficient 1 beside the collocation point of unknown 6 (i = 2, j = 2 of sheet 1):
  // an edge neighbour weighs 6, a corner neighbour 1
  c.fill(0.0f);
  c(7) = 1.0f;   // (3, 2): edge neighbour of (2, 2)
  c(11) = 1.0f;  // (3, 3): corner neighbour
  pm::SPLINE_AT_COLLOCATION(2, NP1, NP2, stencil, indom, c, values);
  EXPECT_FLOAT_EQ(values(6), 7.0f);
  EXPECT_FLOAT_EQ(values(7), 36.0f + 6.0f);
}

TEST(SplineAtCollocation, StencilRunsGiveTheSameValuesBitForBit) {
  // three sheets of different sizes; coefficients of mixed magnitude and sign so that a change
  // in the order of the sums would show in the last bits
  FArray<int, 1> NP1(3), NP2(3);
  const int n1[3] = {9, 4, 17}, n2[3] = {6, 5, 3};
  int ntot = 0;
  for (int s = 1; s <= 3; ++s) {
    NP1(s) = n1[s - 1];
    NP2(s) = n2[s - 1];
    ntot += n1[s - 1] * n2[s - 1];
  }
  FArray<int, 2> stencil(9, ntot);
  FArray<int, 1> indom(ntot);
  pm::BUILD_SPLINE_STENCILS(3, NP1, NP2, ntot, stencil);
  pm::BUILD_INDOM(3, NP1, NP2, indom);
  FArray<float, 1> c(ntot), want(ntot);
  for (int k = 1; k <= ntot; ++k) c(k) = std::sin(0.7f * static_cast<float>(k)) * std::pow(10.0f, static_cast<float>(k % 5 - 2));
  pm::SPLINE_AT_COLLOCATION(3, NP1, NP2, stencil, indom, c, want);

  std::vector<pm::StencilRun> runs;
  pm::append_stencil_runs(1, ntot, stencil, indom, runs);
  int covered = 0, inner_row = 0;
  for (const pm::StencilRun& r : runs) {
    EXPECT_EQ(r.first, covered + 1);
    covered += r.count;
    for (int k = r.first; k < r.first + r.count; ++k) {
      EXPECT_EQ(r.inside, indom(k) != 0) << k;
      for (int m = 1; m <= 9; ++m) ASSERT_EQ(stencil(m, k), k + r.offset[static_cast<std::size_t>(m - 1)]) << k;
    }
    if (r.inside && r.count == n1[2] - 2) ++inner_row;
  }
  EXPECT_EQ(covered, ntot);
  EXPECT_GE(inner_row, 1);  // the inner unknowns of a row of sheet 3 form one run

  std::vector<float> got(static_cast<std::size_t>(ntot), 99.0f);
  pm::SPLINE_AT_COLLOCATION(runs, &c(1), got.data());
  for (int k = 1; k <= ntot; ++k) EXPECT_EQ(std::bit_cast<std::uint32_t>(got[static_cast<std::size_t>(k - 1)]),
                                            std::bit_cast<std::uint32_t>(want(k))) << k;

  // the runs of one sheet alone, appended after the others, cover just that sheet
  runs.clear();
  pm::append_stencil_runs(55, 74, stencil, indom, runs);
  EXPECT_EQ(runs.front().first, 55);
  EXPECT_EQ(runs.back().first + runs.back().count - 1, 74);
}

TEST(FreeSurfaceFilter, TheRunsChoiceOfFilterPerSheet) {
  // two free-surface sheets of 5 x 4 and 4 x 4 coefficients after 7 other entries
  const int np1[2] = {5, 4}, np2[2] = {4, 4}, offset[2] = {7, 27};
  const int n = 27 + 16 + 3;
  auto start = [&]() {
    FArray<float, 1> v(n);
    for (int k = 1; k <= n; ++k) v(k) = std::sin(0.7f * static_cast<float>(k)) + (k % 2 ? 0.3f : -0.3f);
    return v;
  };
  pm::FreeSurfaceFilter b_mem;
  b_mem.b_filter = true;
  for (int j = 0; j < 2; ++j) {
    pm::BsplineFilter f;
    pm::create_bspline_filter_2D(6, 2, 2, np1[j], np2[j], -1.0f, f);
    const std::string name = "fs.jou0" + std::to_string(5 + j);
    pm::write_bspline_filter_2D(6, 51, name, f);
    b_mem.filter_files.push_back(name);
  }
  pm::FreeSurfaceFilter b_file = b_mem;
  b_file.mem_filter = false;
  pm::read_free_surface_filters(6, b_mem);
  ASSERT_EQ(b_mem.filters.size(), 2u);
  pm::read_free_surface_filters(6, b_file);
  EXPECT_TRUE(b_file.filters.empty());  // read at each use instead

  struct Case {
    const char* name;
    pm::FreeSurfaceFilter* choice;
    std::function<void(FArray<float, 1>&, int)> direct;
  };
  pm::FreeSurfaceFilter three;
  three.filter_3p = true;
  three.damp_filter = 0.1f;
  pm::FreeSurfaceFilter seven;
  const Case cases[] = {
      {"B-spline, kept", &b_mem,
       [&](FArray<float, 1>& v, int j) {
         pm::apply_bspline_filter_2D(6, b_mem.filters[j], np1[j] * np2[j], &v(offset[j] + 1));
       }},
      {"B-spline, read at use", &b_file,
       [&](FArray<float, 1>& v, int j) {
         pm::apply_bspline_filter_2D(6, b_mem.filters[j], np1[j] * np2[j], &v(offset[j] + 1));
       }},
      {"three-point", &three,
       [&](FArray<float, 1>& v, int j) { pm::SHEET_FILTER_3P(offset[j], np1[j], np2[j], v, 0.1f); }},
      {"seven-point", &seven, [&](FArray<float, 1>& v, int j) { pm::SHEET_FILTER_7P(offset[j], np1[j], np2[j], v); }},
  };
  for (const auto& c : cases) {
    FArray<float, 1> v = start(), want = start();
    for (int j = 0; j < 2; ++j) {
      pm::filter_free_surface_sheet(6, *c.choice, j + 1, offset[j], np1[j], np2[j], v);
      c.direct(want, j);
    }
    int changed = 0;
    const FArray<float, 1> before = start();
    for (int k = 1; k <= n; ++k) {
      EXPECT_EQ(v(k), want(k)) << c.name << " k=" << k;
      changed += v(k) != before(k) ? 1 : 0;
      if (k <= 7 || k > 43) {
        EXPECT_EQ(v(k), before(k)) << c.name << " k=" << k;
      }
    }
    EXPECT_GT(changed, 20) << c.name;
  }
}
