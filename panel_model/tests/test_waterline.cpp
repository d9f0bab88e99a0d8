// Waterline segments of the wet hull with their free-surface border nodes, and the calm-water
// waterline file.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <functional>

#include "panel_model/panel_model.hpp"
#include "panel_model/tests/listing_capture.hpp"
#include "panel_model/tests/tvg_fixture.hpp"
#include "panel_model/waterline.hpp"

namespace pm = kelvo::panel_model;
namespace lc = listing_capture;

namespace {

// Hull side y = 1 of 2 x 1 panels (nodes 1..6, top row 4..6 at z = 0, normal (0, -1, 0)) and a
// free-surface sheet of 3 x 1 elements beside it, y from 1 to 2 (nodes 7..14, all on its
// border), with nodes at fs_x along x. With mirror the second half is appended as the panel
// tables of a half model hold it.
struct WaterlineGrid {
  std::array<float, 4> fs_x = {-0.2f, 0.7f, 1.2f, 2.5f};
  float fs_y = 1.0f;
  bool mirror = false;
  std::function<void(pm::Grid&)> tweak;  // changes the nodes before the call
};

constexpr int N_NODE = 14;

void build(pm::Grid& g, const WaterlineGrid& w) {
  pm::GridDims d;
  d.maxsh = 4;
  d.maxn = 2 * N_NODE;
  d.ntot = 12 + 15;
  d.isym = w.mirror ? 1 : 0;
  d.npan = 4;
  pm::allocate_grid(g, d);
  g.npatch = 2;
  g.isym = d.isym;
  g.ntot = d.ntot;
  const int np1[2] = {4, 5}, np2[2] = {3, 3}, kp[2] = {2, 3}, mp[2] = {1, 0};
  for (int s = 1; s <= 2; ++s) {
    g.NP1(s) = np1[s - 1];
    g.NP2(s) = np2[s - 1];
    g.NP(s) = np1[s - 1] * np2[s - 1];
    g.KP(s) = kp[s - 1];
    g.MP(s) = mp[s - 1];
  }
  auto node = [&](int j, float x, float y, float z) {
    g.grid_nodes(1, j) = x;
    g.grid_nodes(2, j) = y;
    g.grid_nodes(3, j) = z;
  };
  for (int l = 1; l <= 2; ++l)
    for (int k = 1; k <= 3; ++k) node(k + 3 * (l - 1), static_cast<float>(k - 1), 1.0f, static_cast<float>(l - 2));
  for (int l = 1; l <= 2; ++l)
    for (int k = 1; k <= 4; ++k) node(6 + k + 4 * (l - 1), w.fs_x[k - 1], w.fs_y + static_cast<float>(l - 1), 0.0f);
  if (w.tweak) w.tweak(g);
  const int panels[2][4] = {{1, 2, 5, 4}, {2, 3, 6, 5}};
  g.nbody = w.mirror ? 4 : 2;
  for (int e = 1; e <= 2; ++e) {
    const int p = 5 + e;  // unknowns (2, 2) and (3, 2) of the hull sheet
    for (int c = 1; c <= 4; ++c) g.panel_nodes(c, e) = panels[e - 1][c - 1];
    g.xct(1, p) = static_cast<float>(e) - 0.5f;
    g.xct(2, p) = 1.0f;
    g.xct(3, p) = -0.5f;
    g.nvec(2, p) = -1.0f;
    g.body_point_index(e) = p;
    g.body_panel_index(e) = e;
  }
  if (w.mirror) {
    for (int j = 1; j <= N_NODE; ++j) node(j + N_NODE, g.grid_nodes(1, j), -g.grid_nodes(2, j), g.grid_nodes(3, j));
    for (int e = 1; e <= 2; ++e) {
      const int p = 5 + e, pm_ = p + g.ntot, em = e + 5;  // mirror panel numbers after 5 panels
      for (int c = 1; c <= 4; ++c) g.panel_nodes(c, em) = panels[e - 1][4 - c] + N_NODE;
      g.xct(1, pm_) = g.xct(1, p);
      g.xct(2, pm_) = -g.xct(2, p);
      g.xct(3, pm_) = g.xct(3, p);
      g.nvec(2, pm_) = 1.0f;
      g.body_point_index(2 + e) = pm_;
      g.body_panel_index(2 + e) = em;
    }
  }
}

lc::Outcome make(const WaterlineGrid& w) {
  pm::Grid g;
  build(g, w);
  pm::waterline = {};
  return lc::run([&](int lu) { pm::MAKE_WATERLINE_Z0(lu, 2, g); });
}

}  // namespace

TEST(Waterline, SegmentsOfAHullSideWithTheirBorderNodes) {
  const auto o = make({});
  ASSERT_FALSE(o.stopped) << o.text;
  const auto& wl = pm::waterline.wline;
  ASSERT_EQ(wl.nseg, 2);
  struct Want {
    float x;
    int iunk, ipanel, ilist, node1, node2;
    float g1, g2;
  };
  // border nodes on y = 1 lie in the tangent plane; those on y = 2 are too steep; f = dx
  const Want want[2] = {{0.5f, 6, 1, 1, 7, 8, 0.7f, 0.2f}, {1.5f, 7, 2, 2, 9, 10, 0.3f, 1.0f}};
  for (int s = 0; s < 2; ++s) {
    const auto& sg = wl.seg[s];
    EXPECT_FLOAT_EQ(sg.point[0], want[s].x);
    EXPECT_FLOAT_EQ(sg.point[1], 1.0f);
    EXPECT_FLOAT_EQ(sg.point[2], 0.0f);
    EXPECT_FLOAT_EQ(sg.length, 1.0f);
    EXPECT_EQ(sg.normal[1], -1.0f);
    EXPECT_EQ(sg.iunk, want[s].iunk);
    EXPECT_EQ(sg.ipanel, want[s].ipanel);
    EXPECT_EQ(sg.ilist, want[s].ilist);
    EXPECT_EQ(sg.node1, want[s].node1);
    EXPECT_EQ(sg.node2, want[s].node2);
    EXPECT_NEAR(sg.weight1, want[s].g2 / (want[s].g1 + want[s].g2), 1e-6f);
    EXPECT_NEAR(sg.weight2, want[s].g1 / (want[s].g1 + want[s].g2), 1e-6f);
  }
}

TEST(Waterline, PanelWithTwoWaterlineEdgesAveragesTheirMidpoints) {
  WaterlineGrid w;
  w.tweak = [](pm::Grid& g) {  // node 1 moved onto the waterline, off the side plane
    g.grid_nodes(2, 1) = 1.5f;
    g.grid_nodes(3, 1) = 0.0f;
  };
  ASSERT_FALSE(make(w).stopped);
  const auto& sg = pm::waterline.wline.seg[0];
  EXPECT_FLOAT_EQ(sg.point[0], 0.25f);
  EXPECT_FLOAT_EQ(sg.point[1], 1.125f);
  EXPECT_FLOAT_EQ(sg.length, 1.5f);
}

TEST(Waterline, NodeJustBelowTheThresholdIsNotOnTheWaterline) {
  WaterlineGrid w;
  w.tweak = [](pm::Grid& g) {
    for (int j = 4; j <= 6; ++j) g.grid_nodes(3, j) = -1e-5f;
  };
  ASSERT_FALSE(make(w).stopped);
  EXPECT_EQ(pm::waterline.wline.nseg, 0);
  w.tweak = [](pm::Grid& g) {
    for (int j = 4; j <= 6; ++j) g.grid_nodes(3, j) = -0.9e-5f;
  };
  ASSERT_FALSE(make(w).stopped);
  EXPECT_EQ(pm::waterline.wline.nseg, 2);
}

TEST(Waterline, DiagonalWaterlineNodesStopTheRun) {
  WaterlineGrid w;
  w.tweak = [](pm::Grid& g) {  // panel 1 has nodes 1 and 5 on the waterline, which share no edge
    g.grid_nodes(3, 1) = 0.0f;
    g.grid_nodes(3, 4) = -1.0f;
  };
  const auto o = make(w);
  EXPECT_TRUE(o.stopped);
  EXPECT_TRUE(lc::has(o, "ERROR: Error detected in MAKE_WATERLINE_Z0")) << o.text;
  EXPECT_TRUE(lc::has(o, "Inconsistency check:"));
  EXPECT_TRUE(lc::has(o, "Number of segments n          =            1"));
  EXPECT_TRUE(lc::has(o, "Number of segments wline%nseg =            2"));
}

TEST(Waterline, WeightsWithBorderNodesOnOneSideOrNone) {
  struct Case {
    const char* name;
    WaterlineGrid w;
    bool side1, side2;
  };
  WaterlineGrid right_only;
  right_only.fs_x = {2.0f, 3.0f, 4.0f, 5.0f};
  WaterlineGrid none;  // every border node within 70 degrees of the hull normal
  none.fs_y = 5.0f;
  const Case cases[] = {{"right only", right_only, false, true}, {"none", none, false, false}};
  for (const auto& c : cases) {
    ASSERT_FALSE(make(c.w).stopped) << c.name;
    for (const auto& sg : pm::waterline.wline.seg) {
      EXPECT_EQ(sg.node1 != 0, c.side1) << c.name;
      EXPECT_EQ(sg.node2 != 0, c.side2) << c.name;
      EXPECT_TRUE(std::isfinite(sg.weight1) && std::isfinite(sg.weight2)) << c.name;
      if (c.side2) {
        EXPECT_EQ(sg.weight2, 1.0f) << c.name;
        EXPECT_LT(sg.weight1, 1e-37f) << c.name;
      } else {
        EXPECT_EQ(sg.weight1, 0.0f) << c.name;
        EXPECT_EQ(sg.weight2, 0.0f) << c.name;
      }
    }
  }
}

TEST(Waterline, SegmentsOfTheMirrorHalfUseMirrorNodes) {
  WaterlineGrid w;
  w.mirror = true;
  ASSERT_FALSE(make(w).stopped);
  const auto& wl = pm::waterline.wline;
  ASSERT_EQ(wl.nseg, 4);
  for (int s = 0; s < 2; ++s) {
    const auto& given = wl.seg[s];
    const auto& mirror = wl.seg[s + 2];
    EXPECT_FLOAT_EQ(mirror.point[1], -1.0f);
    EXPECT_EQ(mirror.ipanel, given.ipanel + 5);
    // the mirror normal turns the sides round
    EXPECT_EQ(mirror.node1, given.node2 + N_NODE);
    EXPECT_EQ(mirror.node2, given.node1 + N_NODE);
    EXPECT_FLOAT_EQ(mirror.weight1, given.weight2);
  }
}

TEST(CalmWaterline, ReadAndScaled) {
  // second segment spread over two lines; a comment after the last value is ignored
  { std::ofstream("calm.wl") << "2\n 10.0 -5.0 0.0 2.0 1000.0\n 20.0 5.0\n 0.5 4.0 -3000.0  rest\n"; }
  pm::waterline = {};
  const auto o = lc::run([](int lu) { pm::GET_WATERLINE_CALM_WATER(lu, "calm.wl     ", 1000.0f, 10.0f, 10.0f); });
  ASSERT_FALSE(o.stopped) << o.text;
  const auto& wl = pm::waterline.wline0;
  ASSERT_EQ(wl.nseg, 2);
  EXPECT_FLOAT_EQ(wl.seg[0].point[0], 1.0f);
  EXPECT_FLOAT_EQ(wl.seg[0].point[1], -0.5f);
  EXPECT_FLOAT_EQ(wl.seg[0].step_values[1], 0.2f);
  EXPECT_FLOAT_EQ(wl.seg[0].step_values[5], 0.01f);
  EXPECT_FLOAT_EQ(wl.seg[1].point[2], 0.05f);
  EXPECT_FLOAT_EQ(wl.seg[1].step_values[1], 0.4f);
  EXPECT_FLOAT_EQ(wl.seg[1].step_values[5], -0.03f);
}

TEST(CalmWaterline, MissingOrShortFileStops) {
  struct Case {
    const char* name;
    const char* file;
    const char* text;
    const char* line;
  };
  const Case cases[] = {{"missing", "absent.wl", nullptr, "Not able to open input file: absent.wl"},
                        {"short", "short.wl", "3\n1 2 3 4 5\n", "Not able to read input file: short.wl"},
                        {"negative count", "neg.wl", "-2\n", "Number of segments nseg =           -2"}};
  for (const auto& c : cases) {
    if (c.text) std::ofstream(c.file) << c.text;
    const auto o = lc::run([&](int lu) { pm::GET_WATERLINE_CALM_WATER(lu, c.file, 1.0f, 1.0f, 1.0f); });
    EXPECT_TRUE(o.stopped) << c.name;
    EXPECT_TRUE(lc::has(o, "ERROR: Error detected in GET_WATERLINE_CALM_WATER")) << c.name;
    EXPECT_TRUE(lc::has(o, c.line)) << c.name << "\n" << o.text;
  }
}

TEST(Waterline, HalfBoxWithTheFreeSurfaceBesideIt) {
  // wet half box 4 x 1 x 1 of 5 x 5 panels per face, mirrored in y = 0, and a free-surface sheet
  // of 5 x 2 elements on y from 1 to 3 beside its side
  panel_fixture::Model m;
  m.isym = 1;
  m.patches = panel_fixture::half_box(4, 1, 1, 5);
  m.patches.push_back(panel_fixture::plane(5, 2, 3, 0, {0, 1, 0}, {0.8, 0, 0}, {0, 1, 0}));
  pm::Grid g;
  pm::TvgResult r;
  ASSERT_EQ(panel_fixture::read_model(g, m, "box.tvg", 1.0f, r), 0);
  ASSERT_EQ(r.tvg_status, 0);
  ASSERT_EQ(pm::TVG2GEO(g, {true, false, true, false, true, false}, 6), 0);
  pm::waterline = {};
  const auto o = lc::run([&](int lu) { pm::MAKE_WATERLINE_Z0(lu, g.npatch, g); });
  ASSERT_FALSE(o.stopped) << o.text;
  const auto& wl = pm::waterline.wline;
  ASSERT_EQ(wl.nseg, 2 * 3 * 5);  // side and both ends, both halves
  const int n_node = 4 * 36 + 6 * 3;
  float length = 0;
  int side = 0;
  for (const auto& sg : wl.seg) {
    length += sg.length;
    EXPECT_NEAR(sg.point[2], 0.0f, 1e-6f);
    EXPECT_NEAR(sg.length, 0.8f * (std::fabs(std::fabs(sg.point[1]) - 1.0f) < 1e-6f ? 1.0f : 0.25f), 1e-6f);
    if (std::fabs(std::fabs(sg.point[1]) - 1.0f) > 1e-6f) continue;
    // along the side the border nodes of the free surface lie 0.4 ahead and behind
    ++side;
    const bool mirror = sg.point[1] < 0;
    for (int node : {sg.node1, sg.node2}) {
      EXPECT_GT(node, mirror ? n_node + 4 * 36 : 4 * 36);
      EXPECT_LE(node, mirror ? 2 * n_node : n_node);
      EXPECT_NEAR(std::fabs(g.grid_nodes(1, node) - sg.point[0]), 0.4f, 1e-5f);
    }
    EXPECT_NEAR(sg.weight1, 0.5f, 1e-6f);
    EXPECT_NEAR(sg.weight2, 0.5f, 1e-6f);
    // the nearest collocation point is that of the segment's own panel
    EXPECT_NEAR(g.xct(1, sg.iunk), sg.point[0], 1e-5f);
    EXPECT_EQ(g.body_point_index(sg.ilist), sg.iunk);
    EXPECT_EQ(g.body_panel_index(sg.ilist), sg.ipanel);
  }
  EXPECT_EQ(side, 10);
  EXPECT_NEAR(length, 2 * (4 + 1 + 1), 1e-4f);
}
