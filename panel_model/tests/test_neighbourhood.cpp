// Panel neighbourhood of the grid nodes and the interpolation at off-body points.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "panel_model/neighbourhood.hpp"
#include "panel_model/panel_model.hpp"
#include "panel_model/tests/listing_capture.hpp"
#include "panel_model/tests/tvg_fixture.hpp"

namespace pm = kelvo::panel_model;
namespace fx = panel_fixture;
namespace lc = listing_capture;
using kelvo::FArray;

namespace {

struct Built {
  pm::Grid g;
  pm::NeighbourTable t;
  lc::Outcome o;
};

// Reads the model and runs the neighbour search with the given length scale.
void build(Built& b, const fx::Model& m, float alength = 1.0f) {
  pm::TvgResult r;
  ASSERT_EQ(fx::read_model(b.g, m, "nbr.tvg", 1.0f, r), 0);
  ASSERT_EQ(r.tvg_status, 0) << (r.message.empty() ? "" : r.message[0]);
  b.o = lc::run([&](int lu) {
    pm::FIND_NEIGHBOUR(lu, b.g.maxn, b.g.isym, b.g.npatch, b.g.indom, b.g.NP1, b.g.NP2, b.g.KP, b.g.xct,
                       b.g.panel_corners, alength, b.t);
  });
}

// Node number of node (k, l) of sheet s, counted over the sheets.
int node_of(const pm::Grid& g, int s, int k, int l) {
  int o = 0;
  for (int q = 1; q < s; ++q) o += (g.NP1(q) - 1) * (g.NP2(q) - 1);
  return o + k + (l - 1) * (g.NP1(s) - 1);
}

// Unknown of coefficient (i, j) of sheet s.
int unknown_of(const pm::Grid& g, int s, int i, int j) { return pm::unknown_offset(g, s) + i + (j - 1) * g.NP1(s); }

std::array<float, 3> node_xyz(const pm::Grid& g, int n) { return {g.grid_nodes(1, n), g.grid_nodes(2, n), g.grid_nodes(3, n)}; }

float dist2(const pm::Grid& g, int unknown, const std::array<float, 3>& p) {
  float s = 0;
  for (int d = 1; d <= 3; ++d) s += (g.xct(d, unknown) - p[d - 1]) * (g.xct(d, unknown) - p[d - 1]);
  return s;
}

fx::Model one_sheet(int kp, int n1 = 5, int n2 = 5) {
  fx::Model m;
  // a slightly stretched grid, so that distances to collocation points differ
  fx::Patch p = fx::plane(n1, n2, kp, kp == 3 ? 0 : 1, {0, 0, kp == 3 ? 0.0 : -1.0}, {1.0, 0, 0}, {0, 1.5, 0});
  m.patches = {p};
  return m;
}

// Two sheets of the same type side by side along x, gap apart.
fx::Model two_sheets(int kp, double gap) {
  fx::Model m;
  const double z = kp == 3 ? 0.0 : -1.0;
  m.patches = {fx::plane(5, 5, kp, kp == 3 ? 0 : 1, {0, 0, z}, {1, 0, 0}, {0, 1, 0}),
               fx::plane(5, 5, kp, kp == 3 ? 0 : 1, {5 + gap, 0, z}, {1, 0, 0}, {0, 1, 0})};
  return m;
}

}  // namespace

TEST(FindNeighbour, InnerNodesOfHullAndFreeSurfaceSheets) {
  for (int kp : {2, 3}) {
    Built b;
    build(b, one_sheet(kp));
    ASSERT_FALSE(b.o.stopped) << b.o.text;
    const int K = node_of(b.g, 1, 2, 2);
    EXPECT_EQ(b.t.nbr_unknown(1, K), unknown_of(b.g, 1, 2, 2));
    EXPECT_EQ(b.t.nbr_unknown(2, K), unknown_of(b.g, 1, 3, 2));
    EXPECT_EQ(b.t.nbr_unknown(3, K), unknown_of(b.g, 1, 2, 3));
    EXPECT_EQ(b.t.nbr_unknown(4, K), unknown_of(b.g, 1, 3, 3));
    EXPECT_EQ(b.t.nbr_panel(1, K), 1);  // physical panel of position (2, 2)
    EXPECT_EQ(b.t.nbr_panel(4, K), 7);
    // on a plane grid the node is equidistant from its four collocation points
    for (int q = 1; q <= 4; ++q) EXPECT_NEAR(b.t.nbr_weight(q, K), 0.25f, 1e-6f) << kp;
  }
  // a free-surface node off the centre of its four points is weighted by inverse squares; a
  // hull node keeps equal weights whatever the geometry
  for (int kp : {2, 3}) {
    fx::Model m;
    m.patches = {fx::plane(5, 5, kp, kp == 3 ? 0 : 1, {0, 0, 0}, {1, 0, 0}, {0, 1, 0})};
    m.patches[0].node = [](int a, int bb) {  // the node (2, 2) moved towards (1, 1)
      std::array<double, 3> x{static_cast<double>(a - 1), static_cast<double>(bb - 1), 0.0};
      if (a == 2 && bb == 2) x = {0.8, 0.8, 0.0};
      return x;
    };
    Built b;
    build(b, m);
    const int K = node_of(b.g, 1, 2, 2);
    const auto P = node_xyz(b.g, K);
    if (kp == 2) {
      for (int q = 1; q <= 4; ++q) EXPECT_EQ(b.t.nbr_weight(q, K), 0.25f);
    } else {
      EXPECT_GT(b.t.nbr_weight(1, K), b.t.nbr_weight(4, K));
      const float c = b.t.nbr_weight(1, K) * dist2(b.g, b.t.nbr_unknown(1, K), P);
      for (int q = 2; q <= 4; ++q) EXPECT_NEAR(b.t.nbr_weight(q, K) * dist2(b.g, b.t.nbr_unknown(q, K), P), c, 1e-6f);
    }
  }
}

TEST(FindNeighbour, BorderNodesOfALoneSheetUseTheirOwnPanels) {
  Built b;
  build(b, one_sheet(2));
  const auto& g = b.g;
  // corner node (1, 1): slot 1 four times, weights 1, 0, 0, 0, in-sheet numbers 0 for copies
  const int corner = node_of(g, 1, 1, 1);
  for (int q = 1; q <= 4; ++q) {
    EXPECT_EQ(b.t.nbr_unknown(q, corner), unknown_of(g, 1, 2, 2));
    EXPECT_EQ(b.t.nbr_weight(q, corner), q == 1 ? 1.0f : 0.0f);
  }
  // edge node (1, 2): its two panels weighted by the other's distance, slots 3 and 4 copies
  const int edge = node_of(g, 1, 1, 2);
  EXPECT_EQ(b.t.nbr_unknown(1, edge), unknown_of(g, 1, 2, 2));
  EXPECT_EQ(b.t.nbr_unknown(2, edge), unknown_of(g, 1, 2, 3));
  EXPECT_EQ(b.t.nbr_unknown(3, edge), b.t.nbr_unknown(1, edge));
  const auto P = node_xyz(g, edge);
  const float d1 = std::sqrt(dist2(g, b.t.nbr_unknown(1, edge), P)), d2 = std::sqrt(dist2(g, b.t.nbr_unknown(2, edge), P));
  EXPECT_NEAR(b.t.nbr_weight(1, edge), d2 / (d1 + d2), 1e-6f);
  EXPECT_NEAR(b.t.nbr_weight(2, edge), d1 / (d1 + d2), 1e-6f);
  EXPECT_EQ(b.t.nbr_weight(3, edge), 0.0f);
  // every node's weights sum to 1 and "neighbor.info" lists every node
  const int nnode = node_of(g, 1, 6, 6);
  for (int K = 1; K <= nnode; ++K)
    EXPECT_NEAR(b.t.nbr_weight(1, K) + b.t.nbr_weight(2, K) + b.t.nbr_weight(3, K) + b.t.nbr_weight(4, K), 1.0f, 1e-6f);
  EXPECT_EQ(b.o.text.find("weight of node"), std::string::npos);
  ASSERT_NE(pm::neighbour.info_unit, 0);
  ASSERT_EQ(kelvo::fio::FLUSH(pm::neighbour.info_unit), 0);
  std::ifstream in("neighbor.info");
  std::stringstream s;
  s << in.rdbuf();
  int count = 0;
  for (auto at = s.str().find(" nodal point"); at != std::string::npos; at = s.str().find(" nodal point", at + 1)) ++count;
  EXPECT_EQ(count, nnode);
  EXPECT_NE(s.str().find(" physical  panel indices in sheet"), std::string::npos);
}

TEST(FindNeighbour, SheetBordersAreCompletedFromTheNeighbouringSheet) {
  struct Case {
    const char* name;
    int kp;
    double gap;
    float alength;
    int corner_slots_from_other, edge_slots_from_other;
    bool edge_inverse_square;
  };
  const Case cases[] = {
      {"free surface, shared edge", 3, 0.0, 1.0f, 1, 2, false},
      {"hull, shared edge", 2, 0.0, 1.0f, 1, 2, false},
      {"gap just inside the tolerance", 3, 0.6399, 0.015625f, 1, 2, false},
      {"gap just outside the tolerance", 3, 0.6401, 0.015625f, 0, 0, false},
      // a coarse length scale makes every panel of the other sheet a candidate: the nearest
      // ones are taken, weighted by inverse squares on every sheet type at edge nodes
      {"hull, many candidates", 2, 0.0, 0.001f, 3, 2, true},
  };
  for (const auto& c : cases) {
    Built b;
    build(b, two_sheets(c.kp, c.gap), c.alength);
    ASSERT_FALSE(b.o.stopped) << c.name;
    const auto& g = b.g;
    const int first_other = pm::unknown_offset(g, 2);
    auto from_other = [&](int K, int q) { return b.t.nbr_unknown(q, K) > first_other; };
    // corner node (NP1 - 1, 1) of sheet 1 at x = 5, y = 0
    const int corner = node_of(g, 1, 6, 1);
    int n_corner = 0;
    for (int q = 2; q <= 4; ++q) n_corner += from_other(corner, q) ? 1 : 0;
    EXPECT_EQ(n_corner, c.corner_slots_from_other) << c.name;
    // edge node (NP1 - 1, 2) of sheet 1
    const int edge = node_of(g, 1, 6, 2);
    int n_edge = 0;
    for (int q = 3; q <= 4; ++q) n_edge += from_other(edge, q) ? 1 : 0;
    EXPECT_EQ(n_edge, c.edge_slots_from_other) << c.name;
    const auto P = node_xyz(g, edge);
    if (c.edge_inverse_square) {
      // the candidates are the nearest collocation points: those of the two panels at the node
      EXPECT_EQ(b.t.nbr_unknown(3, edge) == unknown_of(g, 2, 2, 2) || b.t.nbr_unknown(3, edge) == unknown_of(g, 2, 2, 3),
                true);
      const float k0 = b.t.nbr_weight(1, edge) * dist2(g, b.t.nbr_unknown(1, edge), P);
      for (int q = 2; q <= 4; ++q)
        EXPECT_NEAR(b.t.nbr_weight(q, edge) * dist2(g, b.t.nbr_unknown(q, edge), P), k0, 1e-6f) << c.name;
    }
    for (int K = 1; K <= node_of(g, 2, 6, 6); ++K)
      EXPECT_NEAR(b.t.nbr_weight(1, K) + b.t.nbr_weight(2, K) + b.t.nbr_weight(3, K) + b.t.nbr_weight(4, K), 1.0f,
                  1e-5f)
          << c.name << " node " << K;
  }
  // hull corner node with three candidates: equal weights; with one: weighted by distance
  Built b;
  build(b, two_sheets(2, 0.0), 0.001f);
  const int corner = node_of(b.g, 1, 6, 1);
  for (int q = 1; q <= 4; ++q) EXPECT_EQ(b.t.nbr_weight(q, corner), 0.25f);
}

TEST(InverseSquareWeights, WeightsFollowTheInverseSquaresAndANodeOnAPointTakesAll) {
  const std::array<float, 3> d[4] = {{1, 0, 0}, {0, 2, 0}, {0, 0, 1}, {1, 1, 0}};
  float w[4];
  pm::INVERSE_SQUARE_WEIGHTS(4, d, w);
  const float sum = 1 + 0.25f + 1 + 0.5f;
  EXPECT_FLOAT_EQ(w[0], 1 / sum);
  EXPECT_FLOAT_EQ(w[1], 0.25f / sum);
  EXPECT_FLOAT_EQ(w[3], 0.5f / sum);
  pm::INVERSE_SQUARE_WEIGHTS(3, d, w);
  EXPECT_FLOAT_EQ(w[0] + w[1] + w[2], 1.0f);
  const std::array<float, 3> on[3] = {{1, 0, 0}, {0, 0, 0}, {0, 1, 0}};
  pm::INVERSE_SQUARE_WEIGHTS(3, on, w);
  EXPECT_EQ(w[0], 0.0f);
  EXPECT_EQ(w[1], 1.0f);
  EXPECT_EQ(w[2], 0.0f);
}

TEST(OffBodyInterpolation, ElementInterpolants) {
  // bilinear: corner values at the corners
  const float f[4] = {1, 2, 4, 8};
  const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int c = 0; c < 4; ++c) {
    EXPECT_FLOAT_EQ(pm::INTERP_BILINEAR(f[0], f[1], f[2], f[3], uv[c][0], uv[c][1]), f[c]);
    for (bool odd : {false, true})
      EXPECT_NEAR(pm::INTERP_SYM_PLANE(f[0], f[1], f[2], f[3], uv[c][0], uv[c][1], 0.3f, odd), f[c], 1e-5f);
  }
  // at the symmetry plane v = h: even quantities have zero v-slope, odd ones vanish
  const float h = 0.3f, dv = 1e-3f;
  for (float u : {0.0f, 0.4f, 1.0f}) {
    const float up = pm::INTERP_SYM_PLANE(f[0], f[1], f[2], f[3], u, h + dv, h, false);
    const float dn = pm::INTERP_SYM_PLANE(f[0], f[1], f[2], f[3], u, h - dv, h, false);
    EXPECT_NEAR(up, dn, 1e-5f) << u;
    EXPECT_NEAR(pm::INTERP_SYM_PLANE(f[0], f[1], f[2], f[3], u, h, h, true), 0.0f, 1e-6f) << u;
  }
  // quadratic in z: through the nodal value at 0 and the two levels
  const float q0 = 2, q1 = -1, q2 = 5, z1 = -0.4f, z2 = -1.1f;
  EXPECT_FLOAT_EQ(pm::INTERP_QUADRATIC_Z(q0, q1, q2, z1, z2, 0.0f), q0);
  EXPECT_NEAR(pm::INTERP_QUADRATIC_Z(q0, q1, q2, z1, z2, z1), q1, 1e-5f);
  EXPECT_NEAR(pm::INTERP_QUADRATIC_Z(q0, q1, q2, z1, z2, z2), q2, 1e-5f);
}

namespace {

// f = 1 + 2x + 3y + 4z + 5z^2 and its gradient.
float field(float x, float y, float z) { return 1 + 2 * x + 3 * y + 4 * z + 5 * z * z; }
std::array<float, 3> grad(float, float, float z) { return {2, 3, 4 + 10 * z}; }

struct OffBody {
  pm::OffBodyTables t;
  std::vector<float> p, X, Y, Z;
  // seven computation points around (x, y, z): centre, then -/+ dx, -/+ dy, -/+ dz; returns m
  int group(float x, float y, float z, float d = 0.01f) {
    const int m = static_cast<int>(p.size()) + 1;
    const float pts[7][3] = {{x, y, z},     {x - d, y, z}, {x + d, y, z}, {x, y - d, z},
                             {x, y + d, z}, {x, y, z - d}, {x, y, z + d}};
    for (const auto& q : pts) {
      X.push_back(q[0]);
      Y.push_back(q[1]);
      Z.push_back(q[2]);
      p.push_back(field(q[0], q[1], q[2]));
    }
    return m;
  }
  FArray<float, 1> values() const {
    FArray<float, 1> a(static_cast<long>(p.size()));
    for (std::size_t i = 0; i < p.size(); ++i) a(static_cast<long>(i) + 1) = p[i];
    return a;
  }
  void finish_points() {
    t.fp_xyz.resize(3, static_cast<long>(X.size()));
    for (std::size_t i = 0; i < X.size(); ++i) {
      t.fp_xyz(1, static_cast<long>(i) + 1) = X[i];
      t.fp_xyz(2, static_cast<long>(i) + 1) = Y[i];
      t.fp_xyz(3, static_cast<long>(i) + 1) = Z[i];
    }
  }
};

}  // namespace

TEST(OffBodyInterpolation, ValuesAndGradientsOfEveryPointType) {
  // element: unit square of free-surface nodes 1..4 at z = 0; corner c at (u, v) of the layout
  const float cx[4] = {0, 1, 1, 0}, cy[4] = {0, 0, 1, 1};
  OffBody ob;
  const int npoff = 4;
  ob.t.off_type.resize(npoff);
  ob.t.off_index.resize(npoff);
  ob.t.off_elem.resize(npoff);
  ob.t.off_xyz.resize(3, npoff);
  ob.t.oel_nodes.resize(4, 1);
  ob.t.oel_sub.resize(4, 1);
  ob.t.oel_symflag.resize(1);
  ob.t.oel_uv.resize(2, 1);
  ob.t.oel_h.resize(1);
  ob.t.osub_node.resize(4);
  ob.t.osub_index.resize(4);
  FArray<float, 1> nodal(4);
  FArray<float, 2> nodal_grad(3, 4);
  for (int c = 1; c <= 4; ++c) {
    ob.t.oel_nodes(c, 1) = c;
    nodal(c) = field(cx[c - 1], cy[c - 1], 0);
    const auto gr = grad(cx[c - 1], cy[c - 1], 0);
    for (int d = 1; d <= 3; ++d) nodal_grad(d, c) = gr[d - 1];
  }
  ob.t.oel_uv(1, 1) = 0.25f;
  ob.t.oel_uv(2, 1) = 0.6f;
  // point 1: finite differences at (0.3, 0.2, -0.7)
  ob.t.off_type(1) = 1;
  ob.t.off_index(1) = ob.group(0.3f, 0.2f, -0.7f);
  // point 2: in the element; point 3: below it at z = -0.5; point 4: another type
  ob.t.off_type(2) = 2;
  ob.t.off_elem(2) = 1;
  ob.t.off_type(3) = 3;
  ob.t.off_elem(3) = 1;
  ob.t.off_xyz(3, 3) = -0.5f;
  ob.t.off_type(4) = 0;
  for (int c = 1; c <= 4; ++c) {  // two levels under every corner, at z = -0.3 and -0.8
    ob.t.oel_sub(c, 1) = c;
    ob.t.osub_node(c) = c;
    ob.t.osub_index(c) = ob.group(cx[c - 1], cy[c - 1], -0.3f);
    (void)ob.group(cx[c - 1], cy[c - 1], -0.8f);
  }
  ob.finish_points();
  const auto p = ob.values();
  FArray<float, 1> value(npoff), gx(npoff), gy(npoff), gz(npoff);
  value(4) = gx(4) = gy(4) = gz(4) = 42.0f;
  pm::GRAD_FROM_NEIGHBOURS(p, value, gx, gy, gz, npoff, nodal, nodal_grad, 0, 0, ob.t);
  struct Want {
    float x, y, z;
  };
  const Want want[3] = {{0.3f, 0.2f, -0.7f}, {0.25f, 0.6f, 0.0f}, {0.25f, 0.6f, -0.5f}};
  for (int i = 1; i <= 3; ++i) {
    const auto& w = want[i - 1];
    const auto gr = grad(w.x, w.y, w.z);
    EXPECT_NEAR(value(i), field(w.x, w.y, w.z), 2e-4f) << i;
    EXPECT_NEAR(gx(i), gr[0], 2e-3f) << i;
    EXPECT_NEAR(gy(i), gr[1], 2e-3f) << i;
    EXPECT_NEAR(gz(i), gr[2], 2e-3f) << i;
  }
  EXPECT_EQ(value(4), 42.0f);
  EXPECT_EQ(gz(4), 42.0f);

  // the same element at the symmetry plane v = h: for the symmetric problem the y-gradient
  // vanishes there; for the antisymmetric problem the value does
  ob.t.oel_symflag(1) = 1;
  ob.t.oel_h(1) = 0.6f;
  pm::GRAD_FROM_NEIGHBOURS(p, value, gx, gy, gz, npoff, nodal, nodal_grad, 1, 0, ob.t);
  EXPECT_NEAR(gy(2), 0.0f, 1e-5f);
  EXPECT_NE(value(2), 0.0f);
  pm::GRAD_FROM_NEIGHBOURS(p, value, gx, gy, gz, npoff, nodal, nodal_grad, 1, 1, ob.t);
  EXPECT_NEAR(value(2), 0.0f, 1e-5f);
  EXPECT_NEAR(gx(2), 0.0f, 1e-5f);
  EXPECT_NE(gy(2), 0.0f);
  // without the symmetry flag of the model the element is interpolated bilinearly
  pm::GRAD_FROM_NEIGHBOURS(p, value, gx, gy, gz, npoff, nodal, nodal_grad, 0, 1, ob.t);
  EXPECT_NEAR(gy(2), 3.0f, 1e-5f);
}
