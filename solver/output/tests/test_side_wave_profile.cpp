// Side wave profiles on a rectangular free-surface grid with an elevation linear in x.
#include <gtest/gtest.h>

#include <cmath>

#include "panel_model/panel_model.hpp"
#include "platform/fio.hpp"
#include "solver/core/arrays.hpp"
#include "solver/output/side_wave_profile.hpp"
#include "solver/core/tests/solver_fixture.hpp"

namespace kelvo::solver {
namespace {

namespace fs = std::filesystem;
constexpr int kUnit = 33, kDebug = 123;

// A hull sheet of two panels (flagged, but not free surface) and a free-surface sheet of unit
// panels over [x0, x0 + 8] x [0, 4]; the elevation is x_centre + 0.1 in two parts.
struct Grid {
  FArray<int, 1> type{2}, npan{2}, flag{34};
  FArray<float, 2> centre{3, 34}, corners{12, 34};
  FArray<float, 1> ea{34}, eb{34};
  explicit Grid(float x0) {
    type(1) = 2;
    type(2) = 3;
    npan(1) = 2;
    npan(2) = 32;
    flag.fill(1);
    centre.fill(0.0f);
    corners.fill(0.0f);
    ea.fill(50.0f);  // the hull panels, which must not enter
    eb.fill(0.0f);
    // The free-surface panels follow the two hull panels, so they are numbered 3 to 34, with x
    // running fastest.
    int p = 2;
    for (int j = 0; j < 4; ++j)
      for (int i = 0; i < 8; ++i) {
        ++p;
        const float x = x0 + i + 0.5f, y = j + 0.5f;
        centre(1, p) = x;
        centre(2, p) = y;
        const float cx[4] = {x - 0.5f, x + 0.5f, x + 0.5f, x - 0.5f}, cy[4] = {y - 0.5f, y - 0.5f, y + 0.5f, y + 0.5f};
        // Rows 1 to 4 hold the corner x and rows 5 to 8 the corner y in the same corner order;
        // rows 9 to 12 keep the zero of the fill.
        for (int c = 0; c < 4; ++c) {
          corners(c + 1, p) = cx[c];
          corners(c + 5, p) = cy[c];
        }
        ea(p) = x;
        eb(p) = 0.1f;
      }
  }
  [[nodiscard]] SideWaveProfileArgs args(float xs, float xb) const {
    SideWaveProfileArgs a{.sheet_type = type, .sheet_npan = npan, .flag = flag, .centre = centre, .corners = corners,
                          .elev_a = ea, .elev_b = eb};
    a.nsheet = 2;
    a.xs = xs;
    a.xb = xb;
    a.debug_unit = kDebug;
    return a;
  }
};

struct Record {
  float x, e;
};

// Closes the unit before reading, so that the records are in the file, and reads them
// list-directed, which leaves the column widths free. The checks are EXPECT because gtest's ASSERT
// macros need a function that returns void.
std::vector<Record> profile(const SideWaveProfileArgs& a, float ydis, float spacing) {
  EXPECT_EQ(test::open_text(kUnit, "profile"), 0);
  side_wave_profile(a, ydis, spacing, kUnit);
  EXPECT_EQ(fio::CLOSE(kUnit), 0);
  std::vector<Record> v;
  for (const auto& line : test::lines_of("profile")) {
    Record r{};
    fio::Reader in(line, "*");
    in >> r.x >> r.e;
    EXPECT_EQ(in.finish(), 0) << line;
    v.push_back(r);
  }
  return v;
}

class SideWaveProfile : public test::InScratchDir {
 protected:
  void SetUp() override {
    InScratchDir::SetUp();
    ASSERT_EQ(test::open_text(kDebug, "debug.log"), 0);
  }
  void TearDown() override {
    (void)fio::CLOSE(kDebug);
    InScratchDir::TearDown();
  }
  // The debug unit stays open during a test, so it is flushed before its file is read.
  std::vector<std::string> debug_lines() {
    (void)fio::FLUSH(kDebug);
    return test::lines_of("debug.log");
  }
};

TEST_F(SideWaveProfile, GridNodesTakeTheExactValueAndTheEndsTheirColumn) {
  const Grid g(-4.0f);
  const auto r = profile(g.args(-4.0f, 4.0f), 0.25f, 1.0f);  // y = 0.25 * 8 = 2, a grid line
  // The length is 4 - (-4) = 8 and the spacing 1, which gives 8 points from xb backwards; the last
  // one sits on xs = -4, so -3 does not occur.
  const float want_x[8] = {4, 3, 2, 1, 0, -1, -2, -4};
  ASSERT_EQ(r.size(), 8u);
  for (int j = 0; j < 8; ++j) {
    SCOPED_TRACE(j + 1);
    EXPECT_EQ(r[j].x, want_x[j] / 8.0f);
    // Around an inner node such as (3, 2) the centres lie at x = 2.5 and 3.5, whose mean plus 0.1
    // is 3.1. At (4, 2) the nearest centres, (3.5, 1.5) and (3.5, 2.5), both carry 3.6, so nothing
    // is extrapolated to the edge.
    const float e = j == 0 ? 3.6f : j == 7 ? -3.4f : want_x[j] + 0.1f;  // two nearest at the ends
    EXPECT_NEAR(r[j].e, e, 1e-6);
  }
  const auto d = debug_lines();
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0].rfind(" At a distance from the centre line", 0), 0u) << d[0];
  EXPECT_EQ(d[1].rfind(" the mesh extends from", 0), 0u) << d[1];
}

TEST_F(SideWaveProfile, APointOnACentreTakesThatPanel) {
  const Grid g(-4.0f);
  const auto r = profile(g.args(-4.0f, 4.0f), 2.5f / 8.0f, 0.5f);  // point 2 is (3.5, 2.5)
  ASSERT_EQ(r.size(), 16u);
  EXPECT_EQ(r[1].x, 3.5f / 8.0f);
  EXPECT_NEAR(r[1].e, 3.6f, 1e-6);
  // Point 2 is at zero distance from a centre, where an inverse-distance weight would not be
  // finite.
  for (const auto& q : r) EXPECT_TRUE(std::isfinite(q.e));
}

TEST_F(SideWaveProfile, EmptyFilesBeyondTheMeshOrWithAWideSpacing) {
  const Grid g(-4.0f);
  EXPECT_TRUE(profile(g.args(-4.0f, 4.0f), 5.0f / 8.0f, 1.0f).empty());  // y = 5
  // The spacing of 9 exceeds the length of 8.
  EXPECT_TRUE(profile(g.args(-4.0f, 4.0f), 0.25f, 9.0f).empty());
  const auto d = debug_lines();
  ASSERT_EQ(d.size(), 4u);
  std::string want;
  {
    // The expected line goes through the same list-directed format; the cut at y = 5 meets no
    // panel, so its extent is 0 to 0.
    fio::Writer w(want, "*");
    w << "the mesh extends from" << 0.0f << " to" << 0.0f;
    ASSERT_EQ(w.finish(), 0);
  }
  EXPECT_EQ(d[1], want);
}

TEST_F(SideWaveProfile, AMeshAheadOfTheOriginReachesBackToIt) {
  const Grid g(2.0f);
  const auto r = profile(g.args(2.0f, 10.0f), 0.25f, 1.0f);
  // The length that scales x is still 10 - 2 = 8, but the points run on past the mesh end at 2 to
  // x = 0, which takes the first column's 2.5 + 0.1.
  ASSERT_EQ(r.size(), 10u);
  EXPECT_EQ(r.front().x, 10.0f / 8.0f);
  EXPECT_EQ(r.back().x, 0.0f);
  EXPECT_NEAR(r.back().e, 2.6f, 1e-6);  // the two centres of the first column
}

// The end of run takes the grid's sheets, flags, points and corners, and the two elevation
// parts of the output step.
TEST_F(SideWaveProfile, EndOfRunTakesTheGridAndTheElevationParts) {
  const Grid t(-4.0f);
  panel_model::Grid& g = panel_model::grid;
  g = {};
  g.npatch = 2;
  g.KP = t.type;
  g.NP = t.npan;
  g.indom = t.flag;
  g.xct = t.centre;
  g.panel_corners = t.corners;
  g.waterline_xmin = -4.0f;
  g.waterline_xmax = 4.0f;
  arrays = {};
  arrays.side_prof_a = t.ea;
  arrays.side_prof_b = t.eb;
  ASSERT_EQ(test::open_text(kUnit, "side_wave_profile2"), 0);
  side_wave_profile_end_of_run(kUnit, 0.25f, 1.0f);
  // profile() below opens the same unit, so it has to be free by then.
  ASSERT_EQ(fio::CLOSE(kUnit), 0);
  // The grid and the arrays are globals, so they are emptied again for the tests that follow.
  g = {};
  arrays = {};
  const auto ours = test::lines_of("side_wave_profile2");
  const auto direct = profile(t.args(-4.0f, 4.0f), 0.25f, 1.0f);
  ASSERT_EQ(ours.size(), direct.size());
  EXPECT_EQ(ours, test::lines_of("profile"));
}

}  // namespace
}  // namespace kelvo::solver
