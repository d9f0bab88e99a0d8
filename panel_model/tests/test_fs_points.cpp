// The walk over the free-surface points: global numbers and free-surface rows across sheets of
// other kinds, the place of each point in its sheet, the border ring, and a walk that ends early.
#include <gtest/gtest.h>

#include <vector>

#include "panel_model/fs_points.hpp"
#include "panel_model/panel_model.hpp"

namespace pm = kelvo::panel_model;

namespace {

struct Sheet {
  int kind, nu, nv;
};

pm::Grid grid_of(const std::vector<Sheet>& sheets) {
  pm::Grid g;
  const int n = static_cast<int>(sheets.size());
  g.npatch = n;
  g.NP1.resize(n);
  g.NP2.resize(n);
  g.KP.resize(n);
  for (int s = 1; s <= n; ++s) {
    g.NP1(s) = sheets[s - 1].nu;
    g.NP2(s) = sheets[s - 1].nv;
    g.KP(s) = sheets[s - 1].kind;
  }
  return g;
}

TEST(FsPoints, NumbersEveryFreeSurfacePointInCoefficientOrder) {
  // hull 3 x 2, free surface 4 x 3, known potential 2 x 2, free surface 3 x 3
  const pm::Grid g = grid_of({{pm::kHullSheet, 3, 2},
                              {pm::kFreeSurfaceSheet, 4, 3},
                              {pm::kKnownPotentialSheet, 2, 2},
                              {pm::kFreeSurfaceSheet, 3, 3}});
  std::vector<pm::FsPoint> seen;
  EXPECT_TRUE(pm::for_each_fs_point(g, [&](const pm::FsPoint& p) { seen.push_back(p); }));
  ASSERT_EQ(seen.size(), 12u + 9u);
  for (std::size_t k = 0; k < seen.size(); ++k) {
    const pm::FsPoint& p = seen[k];
    const bool first = k < 12;
    SCOPED_TRACE(k);
    EXPECT_EQ(p.row, static_cast<int>(k) + 1);
    EXPECT_EQ(p.sheet, first ? 2 : 4);
    EXPECT_EQ(p.q0, first ? 6 : 6 + 12 + 4);
    EXPECT_EQ(p.nu, first ? 4 : 3);
    EXPECT_EQ(p.nv, 3);
    // coefficient (i, j) of a sheet is q0 + i + (j - 1) nu, i fastest
    const int m = static_cast<int>(first ? k : k - 12);
    EXPECT_EQ(p.i, m % p.nu + 1);
    EXPECT_EQ(p.j, m / p.nu + 1);
    EXPECT_EQ(p.q, p.q0 + p.i + (p.j - 1) * p.nu);
    EXPECT_EQ(p.border(), p.i == 1 || p.i == p.nu || p.j == 1 || p.j == p.nv);
  }
  // the one interior point of the 3 x 3 sheet, and interior points 6 and 7 of the 4 x 3 one
  int interior = 0;
  for (const pm::FsPoint& p : seen) interior += p.border() ? 0 : p.q;
  EXPECT_EQ(interior, (6 + 6) + (6 + 7) + (22 + 5));
}

TEST(FsPoints, EndsWhereTheCallSaysSoAndSkipsAGridWithoutFreeSurface) {
  const pm::Grid g = grid_of({{pm::kFreeSurfaceSheet, 3, 3}, {pm::kFreeSurfaceSheet, 2, 2}});
  int calls = 0;
  EXPECT_FALSE(pm::for_each_fs_point(g, [&](const pm::FsPoint& p) {
    ++calls;
    return p.q != 11;
  }));
  EXPECT_EQ(calls, 11);
  const pm::Grid hull = grid_of({{pm::kHullSheet, 3, 3}, {pm::kKnownPotentialSheet, 2, 2}});
  EXPECT_TRUE(pm::for_each_fs_point(hull, [&](const pm::FsPoint&) { ++calls; }));
  EXPECT_EQ(calls, 11);
}

}  // namespace
