// The deck set-up on a flat 2 x 3 panel deck: outline, winding sums, grid and trim, deck-edge
// faces with their normals, sides and free-surface points, the cell-to-panel map, the snapped
// pressure points, and the decks that are refused.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "platform/fio.hpp"
#include "solver/greenwater/greenwater.hpp"
#include "solver/greenwater/tests/greenwater_fixture.hpp"
#include "solver/core/tests/solver_fixture.hpp"

namespace kelvo::solver::test {
namespace {

class GreenwaterSetup : public InScratchDir {
 protected:
  void SetUp() override {
    InScratchDir::SetUp();
    ASSERT_EQ(open_text(123, "debug.log"), 0);
    m = GreenWaterModule{};
  }
  void TearDown() override {
    (void)fio::CLOSE(123);
    InScratchDir::TearDown();
  }
  // Runs the set-up; the stop status, or -1 when it returned.
  int set_up(DeckModel& d, int isym = 0) {
    return run_with_listing("listing.txt", [&] {
      auto a = d.args(isym);
      SET_GREENWATER_PANEL(a, m);
    });
  }
  GreenWaterModule m;
};

TEST(GreenwaterWinding, TwoPiInsideACounterClockwiseOutlineZeroOutside) {
  // the outline of the 3 x 2 deck as ten unit segments, counter-clockwise seen from above
  const float pts[11][2] = {{0, -1}, {1, -1}, {2, -1}, {3, -1}, {3, 0}, {3, 1}, {2, 1}, {1, 1}, {0, 1}, {0, 0}, {0, -1}};
  FArray<float, 2> seg(4, 10);
  for (int k = 1; k <= 10; ++k) {
    seg(1, k) = pts[k - 1][0], seg(2, k) = pts[k - 1][1];
    seg(3, k) = pts[k][0], seg(4, k) = pts[k][1];
  }
  const double two_pi = 2 * std::numbers::pi;
  struct Case {
    float x, y;
    double sum;
  };
  const Case cases[] = {{1.5f, 0.0f, two_pi}, {0.01f, 0.99f, two_pi}, {2.9f, -0.5f, two_pi}, {-0.5f, 0.0f, 0.0},
                        {1.5f, 1.3f, 0.0}, {4.0f, -2.0f, 0.0}, {3.01f, 0.5f, 0.0}};
  for (const auto& c : cases) EXPECT_NEAR(WINDING_SUM(c.x, c.y, 10, seg), c.sum, 1e-4) << c.x << " " << c.y;
  // one panel: the same rule for its four edges
  const float panel[12] = {0, 1, 1, 0, -1, -1, 0, 0, 0, 0, 0, 0};
  EXPECT_NEAR(PANEL_WINDING_SUM(0.5f, -0.5f, panel), two_pi, 1e-4);
  EXPECT_NEAR(PANEL_WINDING_SUM(1.5f, -0.5f, panel), 0.0, 1e-4);
  EXPECT_NEAR(PANEL_WINDING_SUM(0.5f, 0.5f, panel), 0.0, 1e-4);
}

TEST_F(GreenwaterSetup, FlatDeckGridFacesAndPanelMap) {
  DeckModel d;
  ASSERT_EQ(set_up(d), -1) << slurp("listing.txt");
  const std::string log = slurp("debug.log");
  EXPECT_NE(log.find("6  top panels"), std::string::npos) << log;  // the tilted panel is no deck
  EXPECT_NE(log.find("10  boundary line segments"), std::string::npos) << log;
  EXPECT_NE(log.find("The mesh is"), std::string::npos);
  // x from X_GRN = -0.1 to 3, y from -1 to 1 in cells of 0.25: 13 x 9, one spare column and row trimmed
  EXPECT_EQ(m.nx_grn, 12);
  EXPECT_EQ(m.ny_grn, 8);
  EXPECT_EQ(m.nwet_grn, 96);
  EXPECT_FLOAT_EQ(d.X_GRN, -0.1f);
  EXPECT_FLOAT_EQ(d.DX_GRN, 0.25f);
  EXPECT_NEAR(m.deck_normal[2], 1.0f, 1e-6);
  for (int iy = 1; iy <= 8; ++iy)
    for (int ix = 1; ix <= 12; ++ix) {
      EXPECT_EQ(m.iwet_grn(ix, iy), 1);
      EXPECT_NEAR(m.xct_grn(1, ix, iy), 0.025 + 0.25 * (ix - 1), 1e-5);
      EXPECT_NEAR(m.xct_grn(2, ix, iy), -0.875 + 0.25 * (iy - 1), 1e-5);
      EXPECT_NEAR(m.xct_grn(3, ix, iy), 0.5, 1e-6);
    }
  // the first column has no deck-edge faces along x (the cut at X_GRN), the last its east face
  for (int iy = 1; iy <= 8; ++iy) {
    EXPECT_EQ(m.bcx_grn(1, iy).iedge_pan[0], 0);
    EXPECT_EQ(m.bcx_grn(1, iy).iedge_pan[1], 0);
    const GreenEdge& e = m.bcx_grn(12, iy);
    EXPECT_EQ(e.iedge_pan[0], 0);
    ASSERT_NE(e.iedge_pan[1], 0);
    EXPECT_EQ(e.iedge_no[1], 2);  // the forward edge of a forward panel
    EXPECT_FLOAT_EQ(e.edge_normal[1][0], 1.0f);
    EXPECT_FLOAT_EQ(e.edge_normal[1][1], 0.0f);
    for (int ix = 2; ix <= 11; ++ix) EXPECT_EQ(m.bcx_grn(ix, iy).iedge_pan[0] + m.bcx_grn(ix, iy).iedge_pan[1], 0);
  }
  // south and north faces: the first and last rows, on the panels of their column
  for (int ix = 1; ix <= 12; ++ix) {
    const int col = (ix - 1) / 4;  // panel column 0..2
    const GreenEdge& s = m.bcy_grn(ix, 1);
    EXPECT_EQ(s.iedge_pan[0], d.ncoll + 2 * col + 1);
    EXPECT_EQ(s.iedge_no[0], 1);
    EXPECT_EQ(s.iedge_side[0], -1);
    EXPECT_FLOAT_EQ(s.edge_normal[0][1], -1.0f);
    EXPECT_EQ(s.iedge_pan[1], 0);
    const GreenEdge& n = m.bcy_grn(ix, 8);
    EXPECT_EQ(n.iedge_pan[1], d.ncoll + 2 * col + 2);
    EXPECT_EQ(n.iedge_no[1], 3);
    EXPECT_EQ(n.iedge_side[1], 1);
    EXPECT_FLOAT_EQ(n.edge_normal[1][1], 1.0f);
    EXPECT_EQ(n.iedge_fs[1], col + 1);  // the free-surface point abreast; the point at z = 0.3 is none
    EXPECT_EQ(s.iedge_fs[0], col + 1);
  }
  // every deck cell lies on exactly one deck panel, 16 on each; the others carry none
  for (int k = 1; k <= m.nwet_grn; ++k) {
    int on = 0;
    for (int i = 1; i <= d.npan_dry; ++i) on += m.ipan_grn(i, k);
    EXPECT_EQ(on, 1) << k;
  }
  for (int i = 1; i <= d.npan_dry; ++i) {
    int n = 0;
    for (int k = 1; k <= m.nwet_grn; ++k) n += m.ipan_grn(i, k);
    EXPECT_EQ(n, i <= 6 ? 16 : 0) << i;
  }
  EXPECT_EQ(m.h_grn().extent(1), 12);
  EXPECT_EQ(m.pmean_grn().extent(2), 8);
}

TEST_F(GreenwaterSetup, HalfModelMirrorsTheFreeSurfacePointOfTheNegativeSide) {
  DeckModel d;
  d.xct(2, 1) = 1.3f;   // point 1 nearer to the mirrored south midpoints than to ...
  d.xct(2, 2) = -1.3f;  // ... a point on the negative side, which the mirror never looks at
  d.xct(1, 2) = 0.5f;
  ASSERT_EQ(set_up(d, 1), -1) << slurp("listing.txt");
  const GreenEdge& s = m.bcy_grn(1, 1);
  EXPECT_EQ(s.iedge_side[0], -1);
  EXPECT_EQ(s.iedge_fs[0], 1);
  m = GreenWaterModule{};
  DeckModel full = d;
  ASSERT_EQ(set_up(full, 0), -1);
  EXPECT_EQ(m.bcy_grn(1, 1).iedge_fs[0], 2) << "a full model takes the point as it stands";
}

TEST_F(GreenwaterSetup, SharedEdgesWithinTheToleranceHaveNoSegment) {
  struct Case {
    float gap;
    const char* segments;
  };
  const Case cases[] = {{0.0f, "10  boundary"}, {0.001f, "10  boundary"}, {0.01f, "14  boundary"}};
  for (const auto& c : cases) {
    ASSERT_EQ(fio::CLOSE(123), 0);
    ASSERT_EQ(open_text(123, "debug.log"), 0);
    m = GreenWaterModule{};
    DeckModel d(0.5f, c.gap, 8);
    ASSERT_EQ(set_up(d), -1) << c.gap << slurp("listing.txt");
    EXPECT_NE(slurp("debug.log").find(c.segments), std::string::npos) << c.gap << slurp("debug.log");
  }
}

TEST_F(GreenwaterSetup, XGrnInsideTheDeckKeepsOnlyThePanelsReachingIt) {
  DeckModel d;
  d.X_GRN = 1.5f;  // the aft column ends at x = 1: out
  ASSERT_EQ(set_up(d), -1);
  EXPECT_NE(slurp("debug.log").find("4  top panels"), std::string::npos);
  EXPECT_NE(slurp("debug.log").find("8  boundary line segments"), std::string::npos);
  EXPECT_FLOAT_EQ(d.X_GRN, 1.0f);  // the grid starts at the deck's new aft end
  for (int iy = 1; iy <= m.ny_grn; ++iy) EXPECT_EQ(m.bcx_grn(1, iy).iedge_pan[0], 0);
}

TEST_F(GreenwaterSetup, PressurePointsSnapToTheNearestDeckCellCentre) {
  DeckModel d;
  d.npress = 2;
  d.XP(1) = 1.3f, d.YP(1) = 0.3f, d.ZP(1) = 0.9f;
  d.XP(2) = 5.0f, d.YP(2) = 3.0f, d.ZP(2) = 0.0f;  // outside the deck
  d.XP(3) = 7.0f;                                   // beyond NPRESS_GRN: untouched
  ASSERT_EQ(set_up(d), -1);
  EXPECT_EQ(m.ipress_grn(1, 1), 6);
  EXPECT_EQ(m.ipress_grn(1, 2), 6);
  EXPECT_NEAR(d.XP(1), 1.275f, 1e-6);
  EXPECT_NEAR(d.YP(1), 0.375f, 1e-6);
  EXPECT_NEAR(d.ZP(1), 0.5f, 1e-6);
  EXPECT_EQ(m.ipress_grn(2, 1), 12);
  EXPECT_EQ(m.ipress_grn(2, 2), 8);
  EXPECT_EQ(d.XP(3), 7.0f);
}

TEST_F(GreenwaterSetup, DecksThatCannotCarryAGridAreRefused) {
  struct Case {
    const char* name;
    float X_GRN, DX_GRN;
    int nside;
    bool clockwise;
    const char* message;
  };
  const Case cases[] = {
      {"no deck panels forward of X_GRN", 10.0f, 0.25f, 6, false, "No deck panels"},
      {"DX_GRN not given", -0.1f, 0.0f, 6, false, "DX_GRN = 0"},
      {"DX_GRN negative", -0.1f, -0.5f, 6, false, "must be positive"},
      {"X_GRN far aft", -100.0f, 0.25f, 6, false, "more than a deck length aft"},
      {"segment list too short", -0.1f, 0.25f, 1, false, "more boundary segments"},
      {"clockwise deck", -0.1f, 0.25f, 6, true, "counter-clockwise"},
      // cells of 5 on a deck of 3 x 2: no centre inside, although the outline is sound
      {"cells larger than the deck", -0.1f, 5.0f, 6, false, "is too coarse for the deck"},
  };
  for (const auto& c : cases) {
    m = GreenWaterModule{};
    DeckModel d(0.5f, 0.0f, c.nside);
    d.X_GRN = c.X_GRN, d.DX_GRN = c.DX_GRN;
    if (c.clockwise)
      for (int i = 1; i <= 6; ++i)
        for (int r : {0, 4, 8}) std::swap(d.corners(r + 2, i), d.corners(r + 4, i));
    EXPECT_EQ(set_up(d), 0) << c.name;
    const std::string l = slurp("listing.txt");
    EXPECT_NE(l.find("ERROR: "), std::string::npos) << c.name;
    EXPECT_NE(l.find(c.message), std::string::npos) << c.name << ": " << l;
  }
}

}  // namespace
}  // namespace kelvo::solver::test
