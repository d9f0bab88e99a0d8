// Horizontal cuts of the wet hull and the loop store: the cut segments of a level, their
// chains, the side classes of segments and the merging of contours across levels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "setup/control_surface.hpp"
#include "setup/tests/test_control_surface_fixture.hpp"

namespace kelvo::setup::cs_test {
namespace {

using Pt = std::array<double, 2>;

// The cut arrays of one level.
struct Level {
  int nseg = 0, ngroup = 0;
  FArray<float, 2> nrm;
  FArray<float, 1> size;
  FArray<float, 3> seg;
  FArray<int, 1> group, order;
  FArray<int, 2> link;
  explicit Level(int n) : nrm(2, n), size(n), seg(2, 2, n), group(n), order(n), link(2, n) {}
  [[nodiscard]] Pt a(int i) const { return {seg(1, 1, i), seg(2, 1, i)}; }
  [[nodiscard]] Pt b(int i) const { return {seg(1, 2, i), seg(2, 2, i)}; }
};

int active_hull_cells() {
  const pm::Grid& g = pm::grid;
  int n = 0, off = 0;
  for (int p = 1; p <= g.npatch; ++p) {
    if (g.KP(p) != 3)
      for (int k = off + 1; k <= off + g.NP(p); ++k) n += g.indom(k) != 0;
    off += g.NP(p);
  }
  return n;
}

listing_capture::Outcome cut(Level& L, float zc) {
  return listing_capture::run([&](int lis) { intpan(lis, pm::grid.npatch, zc, L.size.extent(1), L.nseg, L.nrm, L.size, L.seg); });
}
listing_capture::Outcome chain_up(Level& L, float zc) {
  return listing_capture::run([&](int lis) { cleanseg(lis, L.nseg, L.nrm, L.seg, L.ngroup, L.group, L.order, L.link, zc); });
}

// Segments of counter-clockwise polygons (hull outlines) with normals into them, in the
// given order of (polygon, side) and with the sides listed in `reversed` given end b first.
Level outlines(const std::vector<std::vector<Pt>>& polys, const std::vector<std::pair<int, int>>& order,
               const std::vector<int>& reversed = {}) {
  Level L(static_cast<int>(order.size()));
  L.nseg = static_cast<int>(order.size());
  for (int i = 1; i <= L.nseg; ++i) {
    const auto& p = polys[order[i - 1].first];
    const int k = order[i - 1].second;
    Pt a = p[k], b = p[(k + 1) % p.size()];
    const double len = std::hypot(b[0] - a[0], b[1] - a[1]);
    L.nrm(1, i) = float(-(b[1] - a[1]) / len);  // left of the direction: into the outline
    L.nrm(2, i) = float((b[0] - a[0]) / len);
    if (std::find(reversed.begin(), reversed.end(), i) != reversed.end()) std::swap(a, b);
    L.seg(1, 1, i) = float(a[0]);
    L.seg(2, 1, i) = float(a[1]);
    L.seg(1, 2, i) = float(b[0]);
    L.seg(2, 2, i) = float(b[1]);
  }
  return L;
}

std::vector<Pt> square(double x0, double y0, double side) {
  return {{x0, y0}, {x0 + side, y0}, {x0 + side, y0 + side}, {x0, y0 + side}};
}

using CsCuts = CsTest;

// The waterline and a mid-depth cut of a box barge give one segment per cell of the column
// that the level crosses, ends on the hull's outline, unit normals into the hull and one size
// value (the mean of the largest and smallest panel size) for the whole level; below the keel
// there is nothing, and the size is 0.
TEST_F(CsCuts, IntpanCutsTheHullColumns) {
  const Box b;  // 2 x 0.5 (half beam) x 0.5, 8 x 3 x 4 elements
  for (bool half : {true, false}) {
    build_grid(box_hull(b, half), half ? 1 : 0);
    const int npw = active_hull_cells();
    for (float zc : {0.0f, -0.3f, -0.6f}) {
      SCOPED_TRACE(std::string(half ? "half" : "whole") + " z " + std::to_string(zc));
      Level L(npw);
      const auto o = cut(L, zc);
      ASSERT_FALSE(o.stopped) << o.text;
      const int expect = zc < -b.depth ? 0 : (half ? 1 : 2) * b.nx + 2 * (half ? 1 : 2) * b.ny;
      ASSERT_EQ(L.nseg, expect);
      const float size = zc < -b.depth ? 0.0f : 0.5f * (float(b.len / b.nx) + float(b.hb / b.ny));
      for (int i = 1; i <= npw; ++i) EXPECT_FLOAT_EQ(L.size(i), size) << i;
      for (int i = 1; i <= L.nseg; ++i) {
        EXPECT_NEAR(std::hypot(L.nrm(1, i), L.nrm(2, i)), 1.0, 1e-6);
        for (const Pt& p : {L.a(i), L.b(i)}) {
          const bool on_outline = std::fabs(p[0]) < 1e-6 || std::fabs(p[0] - b.len) < 1e-6 ||
                                  std::fabs(std::fabs(p[1]) - b.hb) < 1e-6;
          EXPECT_TRUE(on_outline) << p[0] << " " << p[1];
        }
        const double mx = (L.a(i)[0] + L.b(i)[0]) / 2, my = (L.a(i)[1] + L.b(i)[1]) / 2;
        EXPECT_GT(L.nrm(1, i) * (b.len / 2 - mx) + L.nrm(2, i) * (0 - my), 0);  // into the hull
      }
    }
  }
}

// Single cells against the level: corners within the tolerance band are found by both of
// their sides, sides lying in the plane give no point.
TEST_F(CsCuts, IntpanSingleCells) {
  // corners (x, z) of a vertical cell in the plane y = 0.3, from corner 1 to corner 4
  struct Case {
    const char* what;
    double xz[4][2];
    int nseg;
    const char* stop;
  } cases[] = {
      {"one corner on the level, the others on both sides", {{0, 0}, {1, 0.6}, {2, 0.2}, {1, -0.6}}, 0, nullptr},
      {"two opposite corners on the level", {{0, 0}, {1, 0.5}, {2, 0}, {1, -0.5}}, 0,
       "More than 3 points of a panel cuting a xy plane! "},
      {"touching at one corner", {{0, 0}, {1, -0.5}, {2, -0.6}, {1, -0.7}}, 1, nullptr},
      {"one side in the plane", {{0, 0}, {1, 0}, {1, -0.5}, {0, -0.5}}, 1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Patch cell{1, 1, 2,
               [&c](int a, int bb) {
                 // element (1, 1): corner 1 = node (2, 2), 2 = (2, 1), 3 = (1, 1), 4 = (1, 2)
                 const int k = a == 2 ? (bb == 2 ? 0 : 1) : (bb == 1 ? 2 : 3);
                 return V3{c.xz[k][0], 0.3, c.xz[k][1]};
               },
               [](const V3& ctr) { return V3{ctr[0], 1.0, ctr[2]}; }};
    build_grid({cell, free_surface()}, 0);
    Level L(1);
    const auto o = cut(L, 0.0f);
    if (c.stop) {
      EXPECT_TRUE(o.stopped);
      EXPECT_EQ(o.text, std::string("\n ERROR: Detected in intpan:         \n ") + c.stop + "\n\n");
      continue;
    }
    ASSERT_FALSE(o.stopped) << o.text;
    EXPECT_EQ(L.nseg, c.nseg);
  }
  // a flat cell in the plane gives nothing
  build_grid({plane({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 1, 1, [](const V3& ctr) { return V3{ctr[0], ctr[1], -1}; }),
              free_surface()},
             0);
  Level flat(1);
  ASSERT_FALSE(cut(flat, 0.0f).stopped);
  EXPECT_EQ(flat.nseg, 0);
}

// A cut cell must have a horizontal normal, and a cut at the free surface needs a free-surface
// sheet; each failure stops the run with its message.
TEST_F(CsCuts, IntpanRefusesCellsWithoutHorizontalNormalOrFreeSurface) {
  const Box b;
  build_grid(box_hull(b, true), 1);
  pm::Grid& g = pm::grid;
  const int npw = active_hull_cells();
  {
    // the stored normal of one cut side cell made vertical
    const int k = g.NP(1) + (2 + 1) + 4 * (b.nx + 2);  // side patch, element (2, 4): top row
    g.panel_frame(pm::m33(3, 1), k) = 0;
    g.panel_frame(pm::m33(3, 2), k) = 0;
    g.panel_frame(pm::m33(3, 3), k) = 1;
    Level L(npw);
    const auto o = cut(L, -0.05f);
    EXPECT_TRUE(o.stopped);
    EXPECT_EQ(o.text, "\n ERROR: Detected in intpan:         \n Cut a panel on a horizontal plane is not allowed \n\n");
  }
  auto hull_only = box_hull(b, true);
  hull_only.pop_back();
  build_grid(hull_only, 1);
  Level at_surface(npw), below(npw);
  const auto o = cut(at_surface, 0.0f);
  EXPECT_TRUE(o.stopped);
  EXPECT_EQ(o.text,
            "\n ERROR: Detected in intpan:         \n Free surface panel next to a weterline segment not found! \n\n");
  EXPECT_FALSE(cut(below, -0.1f).stopped);
  EXPECT_GT(below.nseg, 0);
}

// Chains of a cut: a whole hull gives one closed chain from the end a of largest x, a half
// model one open chain from its free end at the bow whose free ends lie on y = 0 exactly; each
// segment's end b is the next one's end a, the chain runs counter-clockwise and the normals
// point into the hull.
TEST_F(CsCuts, CleansegChainsTheCut) {
  const Wigley w;
  for (bool half : {true, false}) {
    SCOPED_TRACE(half ? "half" : "whole");
    build_grid(wigley_hull(w, half), half ? 1 : 0);
    Level L(active_hull_cells());
    const float zc = float(-0.4 * w.T);
    ASSERT_FALSE(cut(L, zc).stopped);
    const auto o = chain_up(L, zc);
    ASSERT_FALSE(o.stopped) << o.text;
    ASSERT_EQ(L.ngroup, 1);
    const int first = L.order(1), last = L.order(L.nseg);
    if (half) {
      EXPECT_EQ(L.link(1, first), -1);
      EXPECT_EQ(L.link(2, last), -1);
      EXPECT_EQ(L.a(first)[1], 0.0);
      EXPECT_EQ(L.b(last)[1], 0.0);
      EXPECT_GT(L.a(first)[0], 0.4);  // the bow
    } else {
      EXPECT_EQ(L.link(1, first), last);
      EXPECT_EQ(L.b(last), L.a(first));
      for (int i = 1; i <= L.nseg; ++i) EXPECT_LE(L.a(i)[0], L.a(first)[0]);
    }
    std::vector<Pt> poly;
    for (int k = 1; k <= L.nseg; ++k) {
      const int i = L.order(k);
      EXPECT_EQ(L.group(i), 1);
      if (k < L.nseg) {
        EXPECT_EQ(L.link(2, i), L.order(k + 1));
        EXPECT_EQ(L.b(i), L.a(L.order(k + 1)));
      }
      poly.push_back(L.a(i));
      const double mx = (L.a(i)[0] + L.b(i)[0]) / 2, my = (L.a(i)[1] + L.b(i)[1]) / 2;
      EXPECT_GE(L.nrm(1, i) * (0 - mx) + L.nrm(2, i) * (0 - my), 0) << k;
    }
    EXPECT_GT(polygon_area(poly), 0);
  }
}

// Linking on hand-made segments: reversed segments are turned round, ends closer than the
// tolerance are welded at their midpoint, a gap of the tolerance or more away from y = 0 stops
// the run with its position, a free end off the symmetry plane stops it too.
TEST_F(CsCuts, CleansegWeldsOrStops) {
  const std::vector<std::vector<Pt>> sq = {square(0, 0, 1)};
  {
    Level L = outlines(sq, {{0, 2}, {0, 0}, {0, 3}, {0, 1}}, {2, 3});
    L.seg(1, 1, 2) += 0.02f;  // the corner (1, 0) of the reversed bottom side: 0.02 from the right side
    ASSERT_FALSE(chain_up(L, 0).stopped);
    EXPECT_EQ(L.ngroup, 1);
    EXPECT_FLOAT_EQ(L.b(2)[0], 1.01f);  // the midpoint
    EXPECT_EQ(L.b(2), L.a(4));
    EXPECT_EQ(L.order(1), 4);  // end a of largest x, the first on ties: the right side (1, 0)
    for (int i = 1; i <= 4; ++i) EXPECT_NE(L.link(1, i), -1);
  }
  {
    Level L = outlines(sq, {{0, 0}, {0, 1}, {0, 2}, {0, 3}});
    L.seg(1, 1, 2) += 0.3f;  // a gap of 0.3 > tol = 0.2 at (1.3, 0) ... lying on y = 0
    L.seg(2, 1, 2) += 0.5f;  // ... moved to (1.3, 0.5)
    // the position is printed in the frame of the panel-model file: here shifted by 1 in x
    setup_main_state.placement = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, false};
    const auto o = chain_up(L, -0.25f);
    EXPECT_TRUE(o.stopped);
    const std::string head =
        "\n ERROR: Detected in cleanseg:         \n Panels not connected, gap is too large at position (x,y,z) =\n (";
    ASSERT_EQ(o.text.substr(0, head.size()), head) << o.text;
    const std::size_t close = o.text.find(')', head.size());
    ASSERT_NE(close, std::string::npos) << o.text;
    std::istringstream pos(o.text.substr(head.size(), close - head.size()));
    double x = 0, y = 0, z = 0;
    pos >> x >> y >> z;
    EXPECT_NEAR(x, 2.3, 1e-6);
    EXPECT_NEAR(y, 0.5, 1e-6);
    EXPECT_NEAR(z, -0.25, 1e-6);
    EXPECT_EQ(o.text.substr(close), ")\n    \n");
  }
  {
    // an open contour whose free end lies 0.15 off the symmetry plane (tol 0.2): kept and put on y = 0
    const std::vector<std::vector<Pt>> open = {{{1, 0.15}, {1, 1}, {0, 1}, {0, 0}}};
    Level L = outlines(open, {{0, 0}, {0, 1}, {0, 2}});
    ASSERT_FALSE(chain_up(L, 0).stopped);
    EXPECT_EQ(L.a(1)[1], 0.0);
    EXPECT_EQ(L.order(1), 1);
  }
}

// Groups inside an earlier group are dropped and the later groups renumbered: an outer
// outline (group 1), an outline inside it (group 2) and one beside it (group 3, becoming 2).
// A group lying partly inside and partly outside an earlier one stops the run.
TEST_F(CsCuts, CleansegDropsInnerGroups) {
  const std::vector<std::vector<Pt>> polys = {square(0, 0, 4), square(1, 1, 1), square(-4, 0, 2)};
  std::vector<std::pair<int, int>> order;
  for (int p = 0; p < 3; ++p)
    for (int k = 0; k < 4; ++k) order.push_back({p, k});
  Level L = outlines(polys, order);
  ASSERT_FALSE(chain_up(L, 0).stopped);
  EXPECT_EQ(L.ngroup, 2);
  for (int i = 1; i <= 12; ++i) EXPECT_EQ(L.group(i), i <= 4 ? 1 : (i <= 8 ? 0 : 2)) << i;

  // a square straddling the right side of the outer one
  const std::vector<std::vector<Pt>> cross = {square(0, 0, 4), square(3, 1, 2)};
  Level C = outlines(cross, {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 3}, {1, 0}, {1, 1}, {1, 2}});
  const auto o = chain_up(C, 0);
  EXPECT_TRUE(o.stopped);
  EXPECT_EQ(o.text, "\n ERROR: Detected in cleanseg:         \n xy cut segment group is crossing with each other\n    \n");
}

using CsLoops = CsTest;

// Side classes of a segment against the reference segment from (0, 0) to (1, 0) (tolerance
// 0.01 for the length scale 1).
TEST_F(CsLoops, SegsideClasses) {
  const float T[4] = {0, 0, 1, 0};
  struct Case {
    float S[4];
    int cls;
  } cases[] = {
      {{0, 0.5f, 1, 0.6f}, 0},     // left
      {{0, -0.5f, 1, -0.2f}, 1},   // right
      {{0, 0.005f, 1, 0.0f}, 2},   // on the line
      {{0.5f, 0, 1, 0.5f}, 0},     // one end on the line, the other left
      {{0.5f, 0.001f, 1, -1}, 1},  // one end on the line, the other right
      {{0.5f, -1, 0.5f, 1}, 3},    // crossing
      {{2, -1, 2, 1}, -1},         // straddling the line beyond the segment
  };
  for (const Case& c : cases) EXPECT_EQ(segside(c.S, T, 1.0f), c.cls) << c.S[0] << " " << c.S[1];
}

FArray<float, 2> contour(const std::vector<Pt>& p, int per_side) {
  std::vector<Pt> q;
  for (std::size_t k = 0; k < p.size(); ++k)
    for (int i = 0; i < per_side; ++i) {
      const Pt& a = p[k];
      const Pt& b = p[(k + 1) % p.size()];
      q.push_back({a[0] + (b[0] - a[0]) * i / per_side, a[1] + (b[1] - a[1]) * i / per_side});
    }
  FArray<float, 2> c(4, static_cast<long>(q.size()));
  for (std::size_t v = 0; v < q.size(); ++v) {
    c(1, v + 1) = float(q[v][0]);
    c(2, v + 1) = float(q[v][1]);
    c(3, v + 1) = float(q[(v + 1) % q.size()][0]);
    c(4, v + 1) = float(q[(v + 1) % q.size()][1]);
  }
  return c;
}

bool same(const FArray<float, 2>& a, const FArray<float, 2>& b) {
  return a.extent(2) == b.extent(2) && std::equal(a.begin(), a.end(), b.begin());
}

// Merging two contours (each starting, as the chains do, at its point of largest x): the loop
// holding the newcomer stays, a newcomer holding the loop replaces it, contours whose boxes lie
// apart stay apart.
TEST_F(CsLoops, MergeContours) {
  const FArray<float, 2> big = contour({{4, 0}, {4, 4}, {0, 4}, {0, 0}}, 4),
                         small = contour({{3, 1}, {3, 3}, {1, 3}, {1, 1}}, 2),
                         beside = contour({{12, 0}, {12, 2}, {10, 2}, {10, 0}}, 2);
  struct Case {
    const char* what;
    const FArray<float, 2>*A, *B, *R;
    int merged;
  } cases[] = {
      {"loop holds newcomer", &big, &small, &big, 1},
      {"newcomer holds loop", &small, &big, &big, 1},
      {"apart", &big, &beside, &big, 0},
  };
  for (const Case& c : cases) {
    FArray<float, 2> R;
    int merged = -1;
    mergecontours(*c.A, *c.B, 100, R, merged);
    EXPECT_EQ(merged, c.merged) << c.what;
    EXPECT_TRUE(same(R, *c.R)) << c.what;
  }
}

// Overlapping contours: the walk starts on the newcomer (it reaches further forward), follows
// it while it lies outside the loop, crosses over where it runs into the loop and the loop
// runs outside it, follows the loop to its last segment and closes at its own start.
TEST_F(CsLoops, MergeWalksAlongTheOuterParts) {
  const FArray<float, 2> loop = contour({{4, 0}, {4, 4}, {0, 4}, {0, 0}}, 4);
  const FArray<float, 2> newcomer = contour({{6, 1}, {6, 3}, {2, 3}, {2, 1}}, 4);
  FArray<float, 2> R;
  int merged = 0;
  mergecontours(loop, newcomer, 100, R, merged);
  ASSERT_EQ(merged, 1);
  const std::vector<Pt> starts = {{6, 1}, {6, 1.5}, {6, 2}, {6, 2.5}, {6, 3}, {5, 3}, {4, 3},  // newcomer, crossing
                                  {4, 4}, {3, 4},   {2, 4}, {1, 4},   {0, 4}, {0, 3}, {0, 2},  // the loop's top, left
                                  {0, 1}, {0, 0},   {1, 0}, {2, 0},   {3, 0}};                 // and bottom
  ASSERT_EQ(R.extent(2), static_cast<long>(starts.size()));
  for (int v = 1; v <= R.extent(2); ++v) {
    EXPECT_EQ(R(1, v), float(starts[v - 1][0])) << v;
    EXPECT_EQ(R(2, v), float(starts[v - 1][1])) << v;
    const Pt next = v < R.extent(2) ? starts[v] : starts[0];  // closed at its own start
    EXPECT_EQ(R(3, v), float(next[0])) << v;
    EXPECT_EQ(R(4, v), float(next[1])) << v;
  }
  // a walk that needs more room than it is given leaves the loop as it was
  mergecontours(loop, newcomer, 10, R, merged);
  EXPECT_EQ(merged, 0);
  EXPECT_TRUE(same(R, loop));

  // a newcomer whose first segment crosses the loop's side x = 4: the walk runs from its start
  // to the end of the crossed segment (4, 3) and on along the loop, closing back at (5, 2)
  const FArray<float, 2> tip = contour({{5, 2}, {3, 2.5}, {3, 1}}, 1);
  mergecontours(loop, tip, 100, R, merged);
  ASSERT_EQ(merged, 1);
  ASSERT_EQ(R.extent(2), 14);
  EXPECT_EQ(R(1, 1), 5.0f);
  EXPECT_EQ(R(2, 1), 2.0f);
  EXPECT_EQ(R(3, 1), 4.0f);
  EXPECT_EQ(R(4, 1), 3.0f);
  for (int v = 2; v <= 14; ++v)
    for (int c = 1; c <= 2; ++c) EXPECT_EQ(R(c, v), loop(c, v + 2)) << v;  // the loop from its fourth segment
  EXPECT_EQ(R(3, 14), 5.0f);
  EXPECT_EQ(R(4, 14), 2.0f);
}

// Store the groups of a level: cut arrays built from contours, group after group.
struct LevelGroups {
  int nseg = 0;
  FArray<float, 3> seg;
  FArray<int, 1> group, order;
};
LevelGroups level_of(const std::vector<FArray<float, 2>>& groups) {
  LevelGroups L;
  for (const auto& g : groups) L.nseg += static_cast<int>(g.extent(2));
  L.seg.resize(2, 2, L.nseg);
  L.group.resize(L.nseg);
  L.order.resize(L.nseg);
  int i = 0;
  for (std::size_t gi = 0; gi < groups.size(); ++gi)
    for (int v = 1; v <= groups[gi].extent(2); ++v) {
      ++i;
      L.seg(1, 1, i) = groups[gi](1, v);
      L.seg(2, 1, i) = groups[gi](2, v);
      L.seg(1, 2, i) = groups[gi](3, v);
      L.seg(2, 2, i) = groups[gi](4, v);
      L.group(i) = static_cast<int>(gi) + 1;
      L.order(i) = i;
    }
  return L;
}

// Across levels: the first level's groups become the loops; two loops that a later level's
// contour covers merge into one; a deeper contour that meets no loop is not added.
TEST_F(CsLoops, LoopStoreMergesAcrossLevels) {
  const auto top = contour({{1, 2}, {1, 3}, {0, 3}, {0, 2}}, 2), bottom = contour({{1, 0}, {1, 1}, {0, 1}, {0, 0}}, 2);
  const auto cover = contour({{1.5, -0.5}, {1.5, 3.5}, {-0.5, 3.5}, {-0.5, -0.5}}, 3);
  const auto far = contour({{21, 0}, {21, 1}, {20, 1}, {20, 0}}, 2);
  ControlSurfaceModule& cs = control_surface;
  LevelGroups l1 = level_of({bottom, top});
  csloopupdate(l1.nseg, l1.seg, l1.group, l1.order);
  ASSERT_EQ(cs.nloop, 2);
  EXPECT_TRUE(same(cs.cs_loops[0], bottom));
  EXPECT_TRUE(same(cs.cs_loops[1], top));
  LevelGroups l2 = level_of({cover});
  csloopupdate(l2.nseg, l2.seg, l2.group, l2.order);
  ASSERT_EQ(cs.nloop, 1);
  EXPECT_TRUE(same(cs.cs_loops[0], cover));
  LevelGroups l3 = level_of({far});
  csloopupdate(l3.nseg, l3.seg, l3.group, l3.order);
  ASSERT_EQ(cs.nloop, 1);
  EXPECT_TRUE(same(cs.cs_loops[0], cover));
}

}  // namespace
}  // namespace kelvo::setup::cs_test
