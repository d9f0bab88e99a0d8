// Nearest-node and nearest-panel maps of the output points.
#include <gtest/gtest.h>

#include <cmath>

#include "panel_model/panel_model.hpp"
#include "panel_model/point_maps.hpp"

namespace pm = kelvo::panel_model;

namespace {

// Sheet 1: wet hull, 2 x 2 nodes (1..4) at x = 5..6, y = 5..6. Sheet 2: free surface, 3 x 2
// nodes (5..10) at x = 0, 1, 2 and y = 1, 2. The given half has 10 nodes.
void build(pm::Grid& g) {
  pm::GridDims d;
  d.maxsh = 4;
  d.maxn = 20;
  d.ntot = 9 + 12;
  d.npan = 4;
  pm::allocate_grid(g, d);
  g.npatch = 2;
  const int np1[2] = {3, 4}, np2[2] = {3, 3}, kp[2] = {2, 3}, mp[2] = {1, 0};
  for (int s = 1; s <= 2; ++s) {
    g.NP1(s) = np1[s - 1];
    g.NP2(s) = np2[s - 1];
    g.KP(s) = kp[s - 1];
    g.MP(s) = mp[s - 1];
  }
  auto node = [&](int j, float x, float y) {
    g.grid_nodes(1, j) = x;
    g.grid_nodes(2, j) = y;
  };
  node(1, 5, 5);
  node(2, 6, 5);
  node(3, 5, 6);
  node(4, 6, 6);
  for (int l = 0; l < 2; ++l)
    for (int k = 0; k < 3; ++k) node(5 + k + 3 * l, static_cast<float>(k), static_cast<float>(1 + l));
}

}  // namespace

TEST(NearestNode2D, NodesOfTheFreeSurfaceAndTheirMirrors) {
  pm::Grid g;
  build(g);
  struct Case {
    const char* name;
    float x, y;
    int isym;
    int want;
  };
  const Case cases[] = {
      {"plain", 1.1f, 1.2f, 0, 6},
      {"negative y on a half model: the mirror node", 1.1f, -1.2f, 1, 6 + 10},
      {"negative y on a full model: searched directly", 1.9f, -1.2f, 0, 7},
      {"wet hull nodes are never chosen", 5.0f, 5.0f, 0, 10},
      {"a tie keeps the first node", 0.5f, 1.0f, 0, 5},
      {"farther than 1000 keeps the entry", 2000.0f, 0.0f, 0, -7},
  };
  for (const auto& c : cases) {
    int result = -7;
    pm::NEAREST_NODE_2D(1, &c.x, &c.y, c.isym, 2, &result, g);
    EXPECT_EQ(result, c.want) << c.name;
  }
  // several points at once; a count of 0 touches nothing
  const float xs[3] = {0.0f, 2.0f, 1.0f}, ys[3] = {2.0f, 1.0f, -2.0f};
  int res[3] = {0, 0, 0};
  pm::NEAREST_NODE_2D(3, xs, ys, 1, 2, res, g);
  EXPECT_EQ(res[0], 8);
  EXPECT_EQ(res[1], 7);
  EXPECT_EQ(res[2], 9 + 10);
  int untouched[1] = {-3};
  pm::NEAREST_NODE_2D(0, xs, ys, 1, 2, untouched, g);
  EXPECT_EQ(untouched[0], -3);
}

TEST(NearestPanel3D, PointsMoveOntoTheNearestBodyCentroid) {
  pm::Grid g;
  build(g);
  // three body panels (the third a dry panel) with their points and panel numbers
  const float c[3][3] = {{1, 0, -1}, {3, 0, -1}, {2, 1, 1}};
  for (int k = 1; k <= 3; ++k) {
    g.body_point_index(k) = 10 + k;
    g.body_panel_index(k) = 20 + k;
    for (int d = 1; d <= 3; ++d) g.xct(d, 10 + k) = c[k - 1][d - 1];
  }
  struct Case {
    const char* name;
    float p[3];
    float angle_y, x0, z0;
    int want;
    float moved[3];
  };
  const float q = 3.1415925f / 2;
  const Case cases[] = {
      {"no turn, no shift", {1.2f, 0.1f, -0.8f}, 0, 0, 0, 21, {1, 0, -1}},
      {"tie: the earlier panel", {2.0f, 0.0f, -1.0f}, 0, 0, 0, 21, {1, 0, -1}},
      {"the dry panel counts", {2.0f, 1.0f, 0.9f}, 0, 0, 0, 23, {2, 1, 1}},
      // (x cos - z sin + x0, y, z cos + x sin + z0) of the centroid (3, 0, -1)
      {"turned about y and shifted", {3.0f, 0.0f, -1.0f}, q, 0.5f, -0.25f, 22, {1.5f, 0, 2.75f}},
  };
  for (const auto& cs : cases) {
    float x = cs.p[0], y = cs.p[1], z = cs.p[2];
    int result = 0;
    pm::NEAREST_PANEL_3D(1, &x, &y, &z, &result, 2, 1, cs.angle_y, cs.x0, cs.z0, g);
    EXPECT_EQ(result, cs.want) << cs.name;
    EXPECT_NEAR(x, cs.moved[0], 1e-6f) << cs.name;
    EXPECT_NEAR(y, cs.moved[1], 1e-6f) << cs.name;
    EXPECT_NEAR(z, cs.moved[2], 1e-6f) << cs.name;
  }
  // without body panels a point keeps its place
  float x = 1, y = 2, z = 3;
  int result = -1;
  pm::NEAREST_PANEL_3D(1, &x, &y, &z, &result, 0, 0, 0, 0, 0, g);
  EXPECT_EQ(result, -1);
  EXPECT_EQ(x, 1.0f);
}
