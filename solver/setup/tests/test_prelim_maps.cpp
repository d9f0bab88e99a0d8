// Start-up maps of the collocation points: frame velocity, output numbering and the map from
// panels to the nearest free-surface point.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "solver/flow/tests/bvp_fixture.hpp"
#include "solver/setup/prelim.hpp"

namespace kelvo::solver::test {
namespace {

namespace pm = panel_model;

TEST(PrelimFrameVelocity, SpeedsAndYawRateAtThePoints) {
  FArray<float, 2> xct(3, 3);
  const float pts[3][3] = {{0, 0, -1}, {2, -1.5f, 0}, {-3, 0.5f, -0.2f}};
  for (int i = 1; i <= 3; ++i)
    for (int c = 1; c <= 3; ++c) xct(c, i) = pts[i - 1][c - 1];
  struct Case {
    float sx, sy, sr;
  };
  for (const Case c : {Case{1.2f, 0, 0}, Case{0, 0.4f, 0}, Case{0.8f, -0.1f, 0.05f}}) {
    FArray<float, 1> fvx(3), fvy(3);
    prelim_frame_velocity(3, c.sx, c.sy, c.sr, xct, fvx, fvy);
    for (int i = 1; i <= 3; ++i) {
      EXPECT_NEAR(fvx(i), double(c.sx) - double(c.sr) * pts[i - 1][1], 1e-6);
      EXPECT_NEAR(fvy(i), double(c.sy) + double(c.sr) * pts[i - 1][0], 1e-6);
    }
  }
}

TEST(PrelimOutputNumbering, FlaggedHullAndTypeOneSheetsInOrder) {
  // wet hull 4 x 3, unflagged hull 3 x 3, flagged free surface 3 x 3, flagged type 1 4 x 3
  const int ntot = make_sheet_grid({{4, 3, 2, 1}, {3, 3, 2, 0}, {3, 3, 3, 1}, {4, 3, 1, 2}});
  FArray<int, 1> outno(ntot), hull(ntot);
  outno.fill(-1);
  hull.fill(-1);
  prelim_output_numbering(grid_sheets(), pm::grid.indom, outno, hull);
  // collocation points: sheet 1 unknowns 6, 7; sheet 2 (not flagged) 17; sheet 3 (free surface)
  // 26; sheet 4 unknowns 36, 37
  std::vector<int> want_out(ntot + 1, 0), want_hull(ntot + 1, 0);
  want_out[6] = 1, want_out[7] = 2, want_out[36] = 3, want_out[37] = 4;
  want_hull[6] = 1, want_hull[7] = 2;
  for (int k = 1; k <= ntot; ++k) {
    EXPECT_EQ(outno(k), want_out[k]) << k;
    EXPECT_EQ(hull(k), want_hull[k]) << k;
  }
}

TEST(PanelFsMap, NearestSurfacePointTiesMirrorAndDepths) {
  // points 1, 2: at the surface (2 just inside the tolerance), equally far from panel 1; point 3
  // at the surface on the negative side; point 4 at the surface; point 5 just below the tolerance
  FArray<float, 2> xct(3, 5);
  const float pts[5][3] = {{1, 1, 0.0f}, {-1, 1, 0.0005f}, {4.5f, -2, 0.0f}, {5, 2, -0.001f}, {0, 3, -0.0011f}};
  for (int i = 1; i <= 5; ++i)
    for (int c = 1; c <= 3; ++c) xct(c, i) = pts[i - 1][c - 1];
  // panel 4 lies next to point 5, which is not a surface point
  FArray<float, 2> centre(3, 4);
  const float cen[4][3] = {{0, 1, -0.5f}, {4.5f, -1.8f, -1.5f}, {5, 3, -2.0f}, {0, 2.9f, 0.3f}};
  for (int i = 1; i <= 4; ++i)
    for (int c = 1; c <= 3; ++c) centre(c, i) = cen[i - 1][c - 1];
  struct Case {
    std::string name;
    int isym, ilin;
    std::vector<int> want;
  };
  const std::vector<Case> cases = {
      {"half model: the panel at y < 0 maps by its mirror", 1, 0, {1, 4, 4, 1}},
      {"full model", 0, 0, {1, 3, 4, 1}},
      {"nonlinear run: no wet/dry flags", 1, 1, {1, 4, 4, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FArray<int, 1> ipan(4), dry(4);
    FArray<float, 1> depth(4);
    dry.fill(-1);
    depth.fill(-7.0f);
    PANEL_FS_MAP(4, 3, 5, c.isym, c.ilin, centre, xct, ipan, dry, depth);
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(ipan(i), c.want[i - 1]) << i;
    if (c.ilin != 0) {
      EXPECT_EQ(dry(1), -1);
      EXPECT_EQ(depth(1), -7.0f);
      continue;
    }
    for (int i = 1; i <= 3; ++i) {
      EXPECT_EQ(dry(i), 0);
      EXPECT_EQ(depth(i), std::fabs(cen[i - 1][2]));
    }
    EXPECT_EQ(dry(4), 1);
    EXPECT_EQ(depth(4), -7.0f);
  }
}

TEST(PanelFsMap, NoSurfacePointGivesZero) {
  FArray<float, 2> xct(3, 2), centre(3, 2);
  xct.fill(-1.0f);
  centre.fill(0.5f);
  FArray<int, 1> ipan(2), dry(2);
  FArray<float, 1> depth(2);
  ipan.fill(9);
  PANEL_FS_MAP(2, 2, 2, 0, 1, centre, xct, ipan, dry, depth);
  EXPECT_EQ(ipan(1), 0);
  EXPECT_EQ(ipan(2), 0);
}

}  // namespace
}  // namespace kelvo::solver::test
