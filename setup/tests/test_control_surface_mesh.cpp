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

}  // namespace
}  // namespace kelvo::setup::cs_test
