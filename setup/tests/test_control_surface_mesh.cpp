// The control surface from horizontal cuts of a box barge and of a Wigley hull, half model and
// whole hull: loops around the hull, the geometry sums of wall, bottom and waterline, the side
// file, and the refused factors.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "input/program_inputs.hpp"
#include "setup/control_surface.hpp"
#include "setup/tests/test_control_surface_fixture.hpp"

namespace kelvo::setup::cs_test {
namespace {

using CsMesh = CsTest;
using Pt2 = std::array<float, 2>;

struct SurfaceRun {
  int hull = 0;  // 0 box, 1 Wigley
  bool half = true;
  int n1 = 20, nlev = 5;
  float f1 = 0.5f, s = 1.5f, depth = 1.5f, q = 1.2f;
};

const Box kBox;
const Wigley kWigley;

float draught(const SurfaceRun& r) { return r.hull == 0 ? float(kBox.depth) : float(kWigley.T); }

listing_capture::Outcome make_surface(const SurfaceRun& r) {
  build_grid(r.hull == 0 ? box_hull(kBox, r.half) : wigley_hull(kWigley, r.half), r.half ? 1 : 0);
  control_surface = {};
  input::SetupInput in;
  in.INFWADD = 1;
  in.CSNOELM(1) = r.n1;
  in.CSNOELM(2) = r.nlev;
  in.CSNOELM(3) = 1;  // horizontal cuts
  in.CSDIMFACTOR(1) = r.f1;
  in.CSDIMFACTOR(2) = r.s;
  in.CSDIMFACTOR(3) = r.depth;
  in.CSDIMFACTOR(4) = r.q;
  return listing_capture::run([&](int lis) { control_surface_stage(lis, in, draught(r)); });
}

int nw_last(const ControlSurfaceModule& cs) { return cs.NCS2; }

std::string name(const SurfaceRun& r) {
  return std::string(r.hull == 0 ? "box" : "wigley") + (r.half ? " half" : " whole") + " s " + std::to_string(r.s);
}

// The loops: one around the hull, open for a half model (from y = 0 at the bow to y = 0 at the
// stern) and closed for a whole hull, with CSNOELM(1) elements on its half; every ring point
// lies outside the waterplane of the hull, and the ring runs counter-clockwise.
TEST_F(CsMesh, OneLoopAroundTheHull) {
  for (int hull : {0, 1})
    for (bool half : {true, false})
      for (float s : {1.5f, 2.5f}) {
        SurfaceRun r;
        r.hull = hull;
        r.half = half;
        r.s = s;
        SCOPED_TRACE(name(r));
        const auto o = make_surface(r);
        ASSERT_FALSE(o.stopped) << o.text;
        const ControlSurfaceModule& cs = control_surface;
        ASSERT_EQ(cs.nloop, 1);
        EXPECT_EQ(cs.cs_loop_open(1), half ? 1 : 0);
        EXPECT_EQ(cs.wl_ptno(1), half ? r.n1 + 1 : 2 * r.n1);
        const int nw = cs.wl_ptno(1) - cs.cs_loop_open(1);
        ASSERT_EQ(cs.NCS2, nw);
        // the waterline points: outside the hull's waterline, normals pointing away from it
        std::vector<std::array<double, 2>> poly;
        for (int w = 1; w <= cs.NCS2; ++w) {
          const double x = cs.wl_points(1, w), y = cs.wl_points(2, w);
          if (hull == 0)
            EXPECT_FALSE(x > 0 && x < kBox.len && std::fabs(y) < kBox.hb) << w;
          else
            EXPECT_FALSE(std::fabs(x) < kWigley.L / 2 && std::fabs(y) < kWigley.y(x, 0)) << w;
          if (half) {
            EXPECT_GE(y, 0.0) << w;
          }
          const double cx = hull == 0 ? kBox.len / 2 : 0.0;
          EXPECT_GT(cs.wl_normals(1, w) * (x - cx) + cs.wl_normals(2, w) * y, 0) << w;
          const double a = cs.wl_points(1, w) - cs.wl_lengths(w) / 2 * -cs.wl_normals(2, w);
          const double b = cs.wl_points(2, w) - cs.wl_lengths(w) / 2 * cs.wl_normals(1, w);
          poly.push_back({a, b});  // the segment's start
        }
        EXPECT_GT(polygon_area(poly), 0);  // counter-clockwise
      }
}

// Geometry sums: the waterline lengths add up to the ring's length L, the wall areas to L times
// the depth CSDIMFACTOR(3) T, the bottom areas to the area inside the ring (closed along y = 0
// for a half model); every normal is a unit vector, the wall's horizontal, the bottom's down.
TEST_F(CsMesh, GeometrySumsHold) {
  for (int hull : {0, 1})
    for (bool half : {true, false}) {
      SurfaceRun r;
      r.hull = hull;
      r.half = half;
      SCOPED_TRACE(name(r));
      const auto o = make_surface(r);
      ASSERT_FALSE(o.stopped) << o.text;
      const ControlSurfaceModule& cs = control_surface;
      const double D = r.depth * draught(r);
      double L = 0;
      std::vector<std::array<double, 2>> ring;
      for (int w = 1; w <= cs.NCS2; ++w) {
        L += cs.wl_lengths(w);
        ring.push_back({cs.wl_points(1, w) + cs.wl_lengths(w) / 2 * cs.wl_normals(2, w),
                        cs.wl_points(2, w) - cs.wl_lengths(w) / 2 * cs.wl_normals(1, w)});
      }
      if (half)  // the end of the last segment, on y = 0 at the stern
        ring.push_back({cs.wl_points(1, nw_last(cs)) - cs.wl_lengths(nw_last(cs)) / 2 * cs.wl_normals(2, nw_last(cs)),
                        cs.wl_points(2, nw_last(cs)) + cs.wl_lengths(nw_last(cs)) / 2 * cs.wl_normals(1, nw_last(cs))});
      const int nw = cs.NCS2, nwall = nw * r.nlev;
      ASSERT_EQ(cs.NCS1, nw * (r.nlev + cs.cs_loop_nbot(1)));
      EXPECT_GT(cs.cs_loop_nbot(1), 0);
      double wall = 0, bottom = 0, zmin = 0;
      for (int e = 1; e <= cs.NCS1; ++e) {
        const double nl = std::sqrt(cs.cs_normals(1, e) * cs.cs_normals(1, e) + cs.cs_normals(2, e) * cs.cs_normals(2, e) +
                                    cs.cs_normals(3, e) * cs.cs_normals(3, e));
        EXPECT_NEAR(nl, 1.0, 1e-5) << e;
        zmin = std::min(zmin, double(cs.cs_points(3, e)));
        if (e <= nwall) {
          wall += cs.cs_areas(e);
          EXPECT_NEAR(cs.cs_normals(3, e), 0.0, 1e-6) << e;
        } else {
          bottom += cs.cs_areas(e);
          EXPECT_NEAR(cs.cs_normals(3, e), -1.0, 1e-6) << e;
          EXPECT_NEAR(cs.cs_points(3, e), -D, 1e-6 * (1 + D)) << e;
        }
      }
      EXPECT_NEAR(zmin, -D, 1e-6);
      EXPECT_NEAR(wall, L * D, 1e-5 * L * D);
      // the ring through the segment starts, and for a half model its last point back on y = 0
      const double area = std::fabs(polygon_area(ring));
      EXPECT_NEAR(bottom, area, 0.01 * area);
      // the walls are stacked rings: the levels of the first wall column grow by q downwards
      std::vector<double> zc;
      for (int l = 1; l <= r.nlev; ++l) zc.push_back(cs.cs_points(3, 1 + (l - 1) * nw));
      for (int l = 1; l < r.nlev; ++l) EXPECT_LT(zc[l], zc[l - 1]);
    }
}

// The side file: 72-column cards, one node per wall and bottom point, one element per table
// entry.
TEST_F(CsMesh, SideFileMatchesTheTables) {
  for (bool half : {true, false}) {
    SurfaceRun r;
    r.hull = 1;
    r.half = half;
    SCOPED_TRACE(name(r));
    const auto o = make_surface(r);
    ASSERT_FALSE(o.stopped) << o.text;
    const ControlSurfaceModule& cs = control_surface;
    const auto cards = read_cards("T7304.FEM");
    int nodes = 0, elements = 0;
    for (const Card& c : cards) {
      nodes += c.name == "GNODE   " ? 1 : 0;
      elements += c.name == "GELMNT1 " ? 1 : 0;
    }
    EXPECT_EQ(nodes, cs.wl_ptno(1) * (r.nlev + 1 + cs.cs_loop_nbot(1) + 1));
    EXPECT_EQ(elements, cs.NCS1);
    // the rings are released once the tables are built
    EXPECT_TRUE(cs.cs_wall_pts.empty());
    EXPECT_TRUE(cs.cs_bottom_pts.empty());
  }
}

// Factors the method refuses, each before anything is written; the growth ratio 1.2 itself
// is accepted.
TEST_F(CsMesh, RefusedFactorsStopTheRun) {
  struct Case {
    SurfaceRun r;
    const char* message;
  } cases[] = {
      {{0, true, 20, 5, 0.5f, 1.5f, 1.5f, 1.2001f}, "vertical growth ratio is not allowed to be larger than 1.2!"},
      {{0, true, 20, 5, 0.5f, 5.5f, 1.5f, 1.2f}, "smoothing too much, this factor is not allowed to be larger than 5.0"},
      {{0, true, 20, 0, 0.5f, 1.5f, 1.5f, 1.2f}, "the number of cut layers CSNOELM(2) must be at least 1!"},
      {{0, true, 20, 5, 0.5f, 1.5f, 0.0f, 1.2f}, "the depth factor CSDIMFACTOR(3) times the draught must be positive!"},
      {{0, true, 20, 5, 0.5f, 1.5f, 1.5f, 0.0f}, "the vertical growth ratio CSDIMFACTOR(4) must be positive!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::filesystem::remove("T7304.FEM");
    const auto o = make_surface(c.r);
    EXPECT_TRUE(o.stopped);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.text, std::string("\n ERROR: Detected in gencsmesh_new:         \n ") + c.message + "\n\n");
    EXPECT_FALSE(std::filesystem::exists("T7304.FEM"));
  }
  SurfaceRun ok;
  ok.q = 1.2f;
  ok.s = 5.0f;  // area method with four smoothing passes
  EXPECT_FALSE(make_surface(ok).stopped);
}

// The level offset: free ends of a half contour move along x only (forward at the bow, aft
// at the stern), a shared vertex moves by the margin along the mean outward normal; where the
// normals of two segments cancel the later segment is dropped and the vertex stays.
TEST_F(CsMesh, OffsetMovesChainsAwayFromTheHull) {
  struct Seg {
    float a[2], b[2], n[2];
    int prev, next;
  };
  auto run = [](const std::vector<Seg>& v, float f, float size, FArray<float, 3>& seg, FArray<int, 1>& group) {
    const int n = static_cast<int>(v.size());
    FArray<int, 2> link(2, n);
    FArray<float, 2> nrm(2, n);
    FArray<float, 1> cut_size(n);
    seg.resize(2, 2, n);
    group.resize(n);
    for (int i = 1; i <= n; ++i) {
      const Seg& s = v[i - 1];
      for (int d = 1; d <= 2; ++d) {
        seg(d, 1, i) = s.a[d - 1];
        seg(d, 2, i) = s.b[d - 1];
        nrm(d, i) = s.n[d - 1];
      }
      link(1, i) = s.prev;
      link(2, i) = s.next;
      cut_size(i) = size;
      group(i) = 1;
    }
    offset_level_chains(f, n, link, nrm, cut_size, seg, group);
  };
  FArray<float, 3> seg;
  FArray<int, 1> group;
  // half contour bow (1, 0)-(1, 1), side (1, 1)-(0, 1), stern (0, 1)-(0, 0), normals inward
  run({{{1, 0}, {1, 1}, {-1, 0}, -1, 2}, {{1, 1}, {0, 1}, {0, -1}, 1, 3}, {{0, 1}, {0, 0}, {1, 0}, 2, -1}}, 0.5f, 0.2f,
      seg, group);
  const float d = 0.1f / std::sqrt(2.0f);
  EXPECT_FLOAT_EQ(seg(1, 1, 1), 1.1f);
  EXPECT_EQ(seg(2, 1, 1), 0.0f);
  EXPECT_FLOAT_EQ(seg(1, 2, 1), 1 + d);
  EXPECT_FLOAT_EQ(seg(2, 2, 1), 1 + d);
  EXPECT_EQ(seg(1, 1, 2), seg(1, 2, 1));
  EXPECT_EQ(seg(2, 1, 2), seg(2, 2, 1));
  EXPECT_FLOAT_EQ(seg(1, 1, 3), -d);
  EXPECT_FLOAT_EQ(seg(2, 1, 3), 1 + d);
  EXPECT_FLOAT_EQ(seg(1, 2, 3), -0.1f);
  EXPECT_EQ(seg(2, 2, 3), 0.0f);
  // a plate: out along y = 0 and back, the normals opposite at the far end
  run({{{0, 0}, {1, 0}, {0, 1}, -1, 2}, {{1, 0}, {0, 0}, {0, -1}, 1, -1}}, 1.0f, 0.1f, seg, group);
  EXPECT_EQ(group(1), 1);
  EXPECT_EQ(group(2), 0);
  EXPECT_EQ(seg(1, 1, 2), 1.0f);  // the shared vertex stays
  EXPECT_EQ(seg(1, 2, 1), 1.0f);
  EXPECT_EQ(seg(1, 2, 2), 0.0f);  // the dropped segment's free end is not moved either
  EXPECT_FLOAT_EQ(seg(1, 1, 1), 0.1f);
}

// A smoothing pass moves a point between segments whose lengths differ by more than a factor
// 2 to the mean of their midpoints, from the ring before the pass; the first point (and the
// last of an open ring) stays, and the extreme points keep the extent in x.
TEST_F(CsMesh, SmoothingPass) {
  struct Case {
    bool open;
    std::vector<Pt2> before, after;
  } cases[] = {
      {true, {{0, 0.5}, {1, 0.5}, {1.2f, 0.5}, {2, 0.5}}, {{0, 0.5}, {0.8f, 0.5}, {1.35f, 0.5}, {2, 0.5}}},
      {false,
       {{0, -1}, {2.5f, -1}, {2.2f, 0}, {2, 1}, {0, 1}, {-2, 0}},
       {{0, -1}, {1.8f, -0.75f}, {2.5f, 0}, {2, 1}, {0, 1}, {-2, 0}}},
  };
  for (const Case& c : cases) {
    const int n = static_cast<int>(c.before.size());
    FArray<float, 2> ring(2, n);
    for (int i = 1; i <= n; ++i) {
      ring(1, i) = c.before[i - 1][0];
      ring(2, i) = c.before[i - 1][1];
    }
    smooth_ring(ring, n, c.open);
    for (int i = 1; i <= n; ++i) {
      EXPECT_FLOAT_EQ(ring(1, i), c.after[i - 1][0]) << i;
      EXPECT_FLOAT_EQ(ring(2, i), c.after[i - 1][1]) << i;
    }
  }
}

// The levels grow by q from the free surface down to -CSDIMFACTOR(3) T (evenly for q = 1), and
// the bottom gets int(h / (deepest layer) / q) rings for the half-size h of the deepest ring.
TEST_F(CsMesh, LevelsAndBottomRings) {
  struct Case {
    float depth, q;
    std::vector<double> levels;
  } cases[] = {
      {4.0f, 1.2f, {0, -0.2688, -0.5913, -0.9783, -1.4427, -2.0}},  // D = 2 on the box's draught 0.5
      {4.0f, 1.0f, {0, -0.4, -0.8, -1.2, -1.6, -2.0}},
      {1.5f, 1.2f, {0, -0.1008, -0.2217, -0.3669, -0.5410, -0.75}},
  };
  for (const Case& c : cases) {
    SurfaceRun r;
    r.half = false;
    r.depth = c.depth;
    r.q = c.q;
    SCOPED_TRACE("depth factor " + std::to_string(c.depth) + " q " + std::to_string(c.q));
    const auto o = make_surface(r);
    ASSERT_FALSE(o.stopped) << o.text;
    const ControlSurfaceModule& cs = control_surface;
    const int nw = cs.NCS2;
    for (int l = 1; l <= r.nlev; ++l)
      EXPECT_NEAR(cs.cs_points(3, 1 + (l - 1) * nw), (c.levels[l - 1] + c.levels[l]) / 2, 1e-4) << l;
    double xmin = 1e9, xmax = -1e9, ymin = 1e9, ymax = -1e9;
    for (int w = 1; w <= nw; ++w) {
      const double x = cs.wl_points(1, w) + cs.wl_lengths(w) / 2 * cs.wl_normals(2, w);
      const double y = cs.wl_points(2, w) - cs.wl_lengths(w) / 2 * cs.wl_normals(1, w);
      xmin = std::min(xmin, x);
      xmax = std::max(xmax, x);
      ymin = std::min(ymin, y);
      ymax = std::max(ymax, y);
    }
    const double h = std::min((xmax - xmin) / 2, (ymax - ymin) / 2);
    const double layer = c.levels[r.nlev - 1] - c.levels[r.nlev];
    EXPECT_EQ(cs.cs_loop_nbot(1), static_cast<int>(h / layer / c.q));
    EXPECT_EQ(cs.NCS1, nw * (r.nlev + cs.cs_loop_nbot(1)));
  }
}

// Two hulls side by side (a catamaran of two box hulls of lengths 2 and 1, whole model): two
// loops, the shorter with int(its length / the longer's x CSNOELM(1)) elements on its half,
// each around its own hull.
TEST_F(CsMesh, TwoHullsGiveTwoLoops) {
  auto hull = [](double x0, double len, double y0, double beam, double depth) {
    const V3 centre = {x0 + len / 2, y0 + beam / 2, -depth / 2};
    auto in = [centre](const V3&) { return centre; };
    return std::vector<Patch>{plane({x0, y0, -depth}, {len, 0, 0}, {0, beam, 0}, 8, 2, in),
                              plane({x0, y0, -depth}, {len, 0, 0}, {0, 0, depth}, 8, 2, in),
                              plane({x0, y0 + beam, -depth}, {len, 0, 0}, {0, 0, depth}, 8, 2, in),
                              plane({x0, y0, -depth}, {0, beam, 0}, {0, 0, depth}, 2, 2, in),
                              plane({x0 + len, y0, -depth}, {0, beam, 0}, {0, 0, depth}, 2, 2, in)};
  };
  std::vector<Patch> patches = hull(0, 2, 0.5, 0.5, 0.5);
  for (const Patch& p : hull(0.5, 1, -1, 0.5, 0.5)) patches.push_back(p);
  patches.push_back(free_surface());
  build_grid(patches, 0);
  control_surface = {};
  FArray<int, 1> noelm(3);
  noelm(1) = 20;
  noelm(2) = 4;
  noelm(3) = 1;
  FArray<float, 1> f(4);
  f(1) = 0.3f;
  f(2) = 1.5f;
  f(3) = 1.5f;
  f(4) = 1.2f;
  const auto o = listing_capture::run([&](int lis) { gencsmesh_new(lis, noelm, f, pm::grid.npatch, 0.5f); });
  ASSERT_FALSE(o.stopped) << o.text;
  const ControlSurfaceModule& cs = control_surface;
  ASSERT_EQ(cs.nloop, 2);
  double len[2] = {0, 0};
  for (int j = 0; j < 2; ++j)
    for (int v = 1; v <= cs.cs_loops[j].extent(2); ++v)
      len[j] += std::hypot(cs.cs_loops[j](3, v) - cs.cs_loops[j](1, v), cs.cs_loops[j](4, v) - cs.cs_loops[j](2, v));
  ASSERT_GT(len[0], len[1]);
  EXPECT_EQ(cs.wl_ptno(1), 40);
  EXPECT_EQ(cs.wl_ptno(2), 2 * static_cast<int>(float(len[1]) / float(len[0]) * 20.0f));
  EXPECT_EQ(cs.NCS2, cs.wl_ptno(1) + cs.wl_ptno(2));
  for (int w = 1; w <= cs.NCS2; ++w) {
    if (w <= cs.wl_ptno(1))
      EXPECT_GT(cs.wl_points(2, w), 0.25f) << w;
    else
      EXPECT_LT(cs.wl_points(2, w), -0.25f) << w;
  }
}

// A model whose levels cut no hull panel (only a free-surface sheet): no loop, empty tables and
// a side file of the three cards of an empty model.
TEST_F(CsMesh, NoHullCutGivesAnEmptySurface) {
  build_grid({free_surface()}, 0);
  control_surface = {};
  FArray<int, 1> noelm(3);
  noelm(1) = 20;
  noelm(2) = 5;
  noelm(3) = 1;
  FArray<float, 1> f(4);
  f(1) = 0.5f;
  f(2) = 1.5f;
  f(3) = 1.5f;
  f(4) = 1.2f;
  const auto o = listing_capture::run([&](int lis) { gencsmesh_new(lis, noelm, f, pm::grid.npatch, 0.5f); });
  ASSERT_FALSE(o.stopped) << o.text;
  EXPECT_EQ(control_surface.nloop, 0);
  EXPECT_EQ(control_surface.NCS1, 0);
  EXPECT_EQ(control_surface.NCS2, 0);
  const auto cards = read_cards("T7304.FEM");
  ASSERT_EQ(cards.size(), 3u);
  EXPECT_EQ(cards[0].name, "IDENT   ");
  EXPECT_EQ(cards[1].name, "BNBCD   ");
  EXPECT_EQ(cards[2].name, "IEND    ");
}

}  // namespace
}  // namespace kelvo::setup::cs_test
