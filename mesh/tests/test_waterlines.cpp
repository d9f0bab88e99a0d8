// Waterlines of the free-surface mesh: order of the hull patches, joins and gaps between
// them, the limits of the waterline table, and the gap and wake panel counts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "mesh/detail.hpp"
#include "mesh/mesh.hpp"
#include "mesh/tests/hulls.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"

namespace kelvo::mesh {
namespace {
using detail::Waterline;
using testing::Curve;
using testing::make_pln;
using testing::Patch;

// A flat-sided patch at y from x_fwd to x_aft (two curves), z from -1 to 1.
Patch side(int type, float x_fwd, float x_aft, float y) {
  return Patch{type, {Curve{{x_fwd, y, -1}, {x_fwd, y, 1}}, Curve{{x_aft, y, -1}, {x_aft, y, 1}}}};
}

struct Built {
  PlnPatches pln;
  DefaultValues d;
  std::vector<int> deleted;
  detail::WetParts wp;
  std::vector<Waterline> wl;
  int status = 0;
};

void build(Built& b, const std::vector<Patch>& patches, int nbx, int isym = 1) {
  b.pln = make_pln(patches, isym, -10.0f, 10.0f);
  b.d.NBX.fill(nbx);
  b.d.NBZ.fill(2);
  b.d.MIN_ASPECT = 0.0f;
  b.deleted.assign(patches.size(), 0);
  PatchGrid wet;
  ASSERT_EQ(mesh_hull(b.pln, Placement{}, b.d, wet), 0);
  ASSERT_EQ(detail::prepare_wet_parts(b.pln, b.d, wet, b.deleted, b.wp), 0);
  b.status = detail::assemble_waterlines(b.pln, b.d, b.wp, b.deleted, b.wl);
}

class MeshWaterlines : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    lis_ = std::string("lis.") + info->name();
    fio::OpenSpec spec;
    spec.file = lis_;
    spec.status = "REPLACE";
    spec.action = "WRITE";
    ASSERT_EQ(fio::OPEN(UNIT_LIS, spec), 0);
  }
  void TearDown() override { fio::close_all_units(); }
  std::string listing() {
    (void)fio::FLUSH(UNIT_LIS);
    std::ifstream in(lis_);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  std::string lis_;
};

TEST_F(MeshWaterlines, PatchesAreOrderedFromBowToStern) {
  Built b;
  // the stern half given first: keys (forward ends) 0 and 10 put the bow half first
  build(b, {side(1, 0, -10, 1), side(1, 10, 0, 1)}, 4);
  ASSERT_EQ(b.status, 0);
  ASSERT_EQ(b.wl.size(), 1u);
  // the join at x = 0 keeps one point: 5 + 5 - 1
  EXPECT_EQ(b.wl[0].x, (std::vector<float>{10, 7.5f, 5, 2.5f, 0, -2.5f, -5, -7.5f, -10}));
  EXPECT_EQ(b.wl[0].last_patch, 1);

  // forward ends within the same unit of x give equal keys: the input order stays
  Built e;
  build(e, {side(1, 0.4f, 0.1f, 1), side(1, 0.9f, 0.5f, 1)}, 1);
  ASSERT_EQ(e.status, 0);
  EXPECT_FLOAT_EQ(e.wl[0].x.front(), 0.4f);
}

TEST_F(MeshWaterlines, GapsBetweenPatchesAreBridged) {
  Built b;
  // bow part from 10 to 6 (spacing 1), stern part from -4 to -10: a gap of 10 gets 10 points
  build(b, {side(1, 10, 6, 1), side(1, -4, -10, 1)}, 4);
  ASSERT_EQ(b.status, 0);
  const std::vector<float>& x = b.wl[0].x;
  ASSERT_EQ(x.size(), 5u + 10u + 5u);
  for (int t = 1; t <= 10; ++t) EXPECT_NEAR(x[4 + t], 6.0f - 10.0f * static_cast<float>(t) / 11.0f, 1e-5f);
  EXPECT_EQ(x[15], -4.0f);
}

TEST_F(MeshWaterlines, SidesStartNewWaterlines) {
  Built b;
  build(b, {side(1, 10, 0, 1), side(-1, 10, 0, -1), side(1, 10, 0, 5)}, 2, 0);
  ASSERT_EQ(b.status, 0);
  ASSERT_EQ(b.wl.size(), 3u);
  EXPECT_EQ(b.wl[1].y.front(), -1.0f);
  EXPECT_EQ(b.wl[2].y.front(), 5.0f);
}

TEST_F(MeshWaterlines, StarboardPatchFirstStopsTheRun) {
  Built b;
  const int status = run_until_stop([&] { build(b, {side(-1, 10, 0, -1), side(1, 10, 0, 1)}, 2, 0); });
  EXPECT_EQ(status, 1);
  EXPECT_NE(listing().find("ERROR: All the patches making up the port waterline must be first."), std::string::npos);
}

TEST_F(MeshWaterlines, StraightWaterlineWithoutWaterlinePatches) {
  Built b;
  b.d.NWL = 0;
  build(b, {side(0, 10, 0, 1)}, 2);  // a fully wet code: no waterline
  ASSERT_EQ(b.status, 0);
  EXPECT_EQ(b.d.NWL, 40);
  ASSERT_EQ(b.wl.size(), 1u);
  EXPECT_EQ(b.wl[0].x.size(), 41u);
  EXPECT_EQ(b.wl[0].x.front(), 10.0f);  // from the fore to the aft perpendicular
  EXPECT_EQ(b.wl[0].x.back(), -10.0f);
}

TEST_F(MeshWaterlines, LimitsOfTheWaterlineTable) {
  {
    Built b;  // exactly 800 points
    build(b, {side(1, 10, 0, 1)}, 799);
    EXPECT_EQ(b.status, 0);
    EXPECT_EQ(b.wl[0].x.size(), 800u);
  }
  {
    Built b;  // eleven waterlines: a clear error, no overrun
    std::vector<Patch> many;
    for (int k = 0; k < 11; ++k) many.push_back(side(k % 2 == 0 ? 1 : -1, 10, 0, static_cast<float>(k)));
    build(b, many, 2, 0);
    EXPECT_EQ(b.status, ST_LIMIT);
    EXPECT_NE(listing().find("ERROR: Too many waterlines"), std::string::npos);
  }
  // last: the stop closes every unit, the listing included
  {
    Built b;  // 801 points: stop with status 1, the message on the listing
    const int status = run_until_stop([&] { build(b, {side(1, 10, 0, 1)}, 800); });
    EXPECT_EQ(status, 1);
    EXPECT_NE(listing().find("ERROR: MAXL too small, must be at least"), std::string::npos);
    EXPECT_NE(listing().find("801"), std::string::npos);
  }
}

// A waterline from x = 10 to 0 with spacing 1, at y = y_start, ending at y = y_end.
Waterline straight(float y_start, float y_end) {
  Waterline w;
  for (int k = 0; k <= 10; ++k) {
    w.x.push_back(10.0f - static_cast<float>(k));
    w.y.push_back(k == 10 ? y_end : y_start);
  }
  return w;
}

TEST(MeshPanelCounts, MirrorWaterlineOfAHalfModel) {
  PlnPatches pln = make_pln({}, 1);
  DefaultValues d;
  std::vector<Waterline> wl{straight(0, 1), straight(-1, -2)};
  detail::FsCounts fc;
  ASSERT_EQ(detail::count_panels(pln, d, wl, fc), 0);
  EXPECT_TRUE(fc.mirror);
  ASSERT_EQ(wl.size(), 3u);
  EXPECT_EQ(wl[2].y.back(), 2.0f);
  std::vector<Waterline> one{straight(0, 1)};
  ASSERT_EQ(detail::count_panels(pln, d, one, fc), 0);
  EXPECT_FALSE(fc.mirror);
  EXPECT_EQ(one.size(), 1u);
}

TEST(MeshPanelCounts, WakePanelsOfTransoms) {
  struct Case {
    const char* what;
    int isym, minwk;
    float width;  // transom width over a spacing of 1
    int expect;
  };
  const std::vector<Case> cases = {
      {"pair, below the minimum", 0, 6, 4, 0},      {"pair, m = 4 rounded up even + 2", 0, 3, 4, 6},
      {"pair, m = 5", 0, 3, 5, 8},                  {"pair, enforced 5 made even", 0, -5, 4, 6},
      {"pair, enforced, no transom", 0, -5, 0.1f, 0}, {"alone, m = 4 >= 3", 1, 6, 4, 5},
      {"alone, m = 2 < 3", 1, 6, 2, 0},             {"alone, enforced", 1, -3, 4, 3},
      {"alone, no transom, MINWK 0", 1, 0, 0, 1},
  };
  for (const Case& c : cases) {
    PlnPatches pln = make_pln({}, c.isym);
    DefaultValues d;
    d.MINWK = c.minwk;
    std::vector<Waterline> wl;
    if (c.isym == 0) wl = {straight(0, c.width / 2), straight(0, -c.width / 2)};
    else wl = {straight(0, c.width)};
    detail::FsCounts fc;
    ASSERT_EQ(detail::count_panels(pln, d, wl, fc), 0);
    EXPECT_EQ(fc.W, c.expect) << c.what;
    EXPECT_EQ(fc.wake_sheets, c.expect > 0 ? 1 : 0) << c.what;
  }
}

TEST(MeshPanelCounts, GapPanelsBetweenHulls) {
  // two hulls side by side (no symmetry): the gap between waterline 2 (y 2) and 3 (y -8) is
  // 10 wide over a spacing of 1; MINREC raises small counts
  for (auto [minrec, expect] : {std::pair{6, 10}, std::pair{12, 12}}) {
    PlnPatches pln = make_pln({}, 0);
    DefaultValues d;
    d.MINREC = minrec;
    std::vector<Waterline> wl{straight(5, 5), straight(2, 2), straight(-8, -8), straight(-11, -11)};
    detail::FsCounts fc;
    ASSERT_EQ(detail::count_panels(pln, d, wl, fc), 0);
    EXPECT_EQ(fc.G, expect);
    EXPECT_EQ(wl[1].gap, expect);
    EXPECT_FLOAT_EQ(fc.L, 10.0f);
  }
}

}  // namespace
}  // namespace kelvo::mesh
