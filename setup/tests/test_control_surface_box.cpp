// Control surface by the box method: the box around the wet hull, the quarter mesh with its
// mirror images, the geometry sums and the side file.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "input/program_inputs.hpp"
#include "setup/control_surface.hpp"
#include "setup/tests/test_control_surface_fixture.hpp"

namespace kelvo::setup::cs_test {
namespace {

FArray<int, 1> noelm(int a, int b, int c) {
  FArray<int, 1> n(3);
  n(1) = a;
  n(2) = b;
  n(3) = c;
  return n;
}
FArray<float, 1> factors(float f1, float f2, float f3, float f4) {
  FArray<float, 1> f(4);
  f(1) = f1;
  f(2) = f2;
  f(3) = f3;
  f(4) = f4;
  return f;
}

ControlSurfaceBox make_box(float a, float b, float h, float x0, float y0, int isym) {
  ControlSurfaceBox box;
  box.csa = a;
  box.csb = b;
  box.csh = h;
  box.csx0 = x0;
  box.csy0 = y0;
  box.isym = isym;
  return box;
}

using CsBoxMethod = CsTest;

// Counts and the geometry of the first quarter against the ellipse itself: the waterline
// lengths add up to the quarter polygon, the side areas to polygon length x depth, the bottom
// areas to the area between the polygon and the two axes; the other quarters are its mirror
// images about the centre.
TEST_F(CsBoxMethod, QuarterSumsAndMirrorImagesHold) {
  struct Case {
    int isym, n1, nv, nb;
    float r;
    int ncs1, ncs2;
  } cases[] = {
      {1, 20, 5, 5, 1.2f, 200, 20},
      {0, 20, 5, 5, 1.2f, 400, 40},
      {1, 21, 5, 5, 1.2f, 200, 20},  // an odd count loses one segment per half
      {0, 12, 3, 4, 0.8f, 4 * 6 * 7, 24},
  };
  const float a = 3.0f, b = 1.25f, h = 2.0f, x0 = 0.4f, y0 = 0.1f;
  for (const Case& c : cases) {
    SCOPED_TRACE("isym " + std::to_string(c.isym) + " CSNOELM(1) " + std::to_string(c.n1));
    control_surface = {};
    const float cy0 = c.isym == 1 ? 0.0f : y0;
    const auto o = listing_capture::run(
        [&](int lis) { gencsmesh(lis, make_box(a, b, h, x0, cy0, c.isym), noelm(c.n1, c.nv, c.nb), c.r); });
    ASSERT_FALSE(o.stopped) << o.text;
    EXPECT_EQ(o.text, "");  // nothing on the listing on success
    const ControlSurfaceModule& cs = control_surface;
    ASSERT_EQ(cs.NCS1, c.ncs1);
    ASSERT_EQ(cs.NCS2, c.ncs2);
    const int nq = c.n1 / 2, ne = nq * (c.nv + c.nb);

    // the quarter ring from the ellipse in double precision
    std::vector<std::array<double, 2>> ring;
    for (int j = 0; j <= nq; ++j) {
      const double t = j * M_PI / 2 / nq;
      ring.push_back({a * std::cos(t), b * std::sin(t)});
    }
    double L = 0;
    for (int j = 0; j < nq; ++j) L += std::hypot(ring[j + 1][0] - ring[j][0], ring[j + 1][1] - ring[j][1]);
    std::vector<std::array<double, 2>> poly = ring;
    poly.push_back({0, 0});
    const double bottom_area = polygon_area(poly);

    double wl = 0, side = 0, bottom = 0;
    for (int j = 1; j <= nq; ++j) wl += cs.wl_lengths(j);
    for (int e = 1; e <= ne; ++e) {
      const double n = std::sqrt(cs.cs_normals(1, e) * cs.cs_normals(1, e) + cs.cs_normals(2, e) * cs.cs_normals(2, e) +
                                 cs.cs_normals(3, e) * cs.cs_normals(3, e));
      EXPECT_NEAR(n, 1.0, 1e-6);
      EXPECT_LE(cs.cs_points(3, e), 0.0f);
      if (e <= nq * c.nv) {
        side += cs.cs_areas(e);
        EXPECT_EQ(cs.cs_normals(3, e), 0.0f);
        // outward: away from the centre, and both components >= 0 on quarter 1
        EXPECT_GE(cs.cs_normals(1, e), 0.0f);
        EXPECT_GE(cs.cs_normals(2, e), 0.0f);
        EXPECT_GT(cs.cs_normals(1, e) * (cs.cs_points(1, e) - x0) + cs.cs_normals(2, e) * (cs.cs_points(2, e) - cy0), 0.0f);
      } else {
        bottom += cs.cs_areas(e);
        EXPECT_EQ(cs.cs_normals(3, e), -1.0f);
        EXPECT_NEAR(cs.cs_points(3, e), -h, 1e-5);
      }
    }
    EXPECT_NEAR(wl, L, 1e-5 * L);
    EXPECT_NEAR(side, L * h, 1e-5 * L * h);
    EXPECT_NEAR(bottom, bottom_area, 1e-5 * bottom_area);

    const int nquarter = c.isym == 1 ? 2 : 4;
    const float sx[4] = {1, -1, 1, -1}, sy[4] = {1, 1, -1, -1};
    for (int q = 2; q <= nquarter; ++q)
      for (int i = 1; i <= ne; ++i) {
        const int k = ne * (q - 1) + i;
        EXPECT_FLOAT_EQ(cs.cs_points(1, k) - x0, sx[q - 1] * (cs.cs_points(1, i) - x0));
        EXPECT_FLOAT_EQ(cs.cs_points(2, k) - cy0, sy[q - 1] * (cs.cs_points(2, i) - cy0));
        EXPECT_EQ(cs.cs_points(3, k), cs.cs_points(3, i));
        EXPECT_EQ(cs.cs_areas(k), cs.cs_areas(i));
        EXPECT_EQ(cs.cs_normals(1, k), sx[q - 1] * cs.cs_normals(1, i));
        EXPECT_EQ(cs.cs_normals(2, k), sy[q - 1] * cs.cs_normals(2, i));
      }
    for (int q = 2; q <= nquarter; ++q)
      for (int j = 1; j <= nq; ++j) {
        const int k = nq * (q - 1) + j;
        EXPECT_FLOAT_EQ(cs.wl_points(1, k) - x0, sx[q - 1] * (cs.wl_points(1, j) - x0));
        EXPECT_FLOAT_EQ(cs.wl_points(2, k) - cy0, sy[q - 1] * (cs.wl_points(2, j) - cy0));
        EXPECT_EQ(cs.wl_lengths(k), cs.wl_lengths(j));
        EXPECT_EQ(cs.wl_normals(2, k), sy[q - 1] * cs.wl_normals(2, j));
      }
  }
}

// The side rows grow by r from the waterline down and end at -csh; r = 1 spaces them evenly,
// r = 0 puts the whole depth into the first row, and no side rows put the bottom at z = 0.
TEST_F(CsBoxMethod, SideLevelsFollowTheGrowthRatio) {
  struct Case {
    int nv;
    float r;
    std::vector<double> levels;
  } cases[] = {
      {5, 1.2f, {0, -1.3438, -2.9564, -4.8914, -7.2135, -10}},
      {5, 1.0f, {0, -2, -4, -6, -8, -10}},
      {5, 0.0f, {0, -10, -10, -10, -10, -10}},
      {0, 1.2f, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("nv " + std::to_string(c.nv) + " r " + std::to_string(c.r));
    control_surface = {};
    const auto o = listing_capture::run([&](int lis) { gencsmesh(lis, make_box(4, 3, 10, 0, 0, 1), noelm(4, c.nv, 2), c.r); });
    ASSERT_FALSE(o.stopped) << o.text;
    const ControlSurfaceModule& cs = control_surface;
    const int nq = 2;
    ASSERT_EQ(cs.NCS1, 2 * nq * (c.nv + 2));
    for (int j = 1; j <= nq; ++j)
      for (int k = 1; k <= c.nv; ++k) {
        const int e = (j - 1) * c.nv + k;
        EXPECT_NEAR(cs.cs_points(3, e), (c.levels[k - 1] + c.levels[k]) / 2, 1e-4);
        // the levels are known to four decimals
        EXPECT_NEAR(cs.cs_areas(e), (c.levels[k - 1] - c.levels[k]) * cs.wl_lengths(j), 1e-4 * cs.wl_lengths(j));
      }
    EXPECT_NEAR(cs.cs_points(3, nq * c.nv + 1), c.levels.back(), 1e-5);  // the bottom
  }
}

// Degenerate quarters: no segment at all; a single segment (normal (csb, csa) / |.|); an inner
// line shrunk to the centre (csa <= csb), whose first bottom row is triangles.
TEST_F(CsBoxMethod, DegenerateQuartersStayFinite) {
  {
    const auto o = listing_capture::run([&](int lis) { gencsmesh(lis, make_box(3, 1, 1, 0, 0, 1), noelm(1, 5, 5), 1.2f); });
    ASSERT_FALSE(o.stopped) << o.text;
    EXPECT_EQ(control_surface.NCS1, 0);
    EXPECT_EQ(control_surface.NCS2, 0);
  }
  {
    control_surface = {};
    const auto o = listing_capture::run([&](int lis) { gencsmesh(lis, make_box(3, 1, 1, 0, 0, 1), noelm(2, 1, 2), 1.2f); });
    ASSERT_FALSE(o.stopped) << o.text;
    ASSERT_EQ(control_surface.NCS2, 2);
    EXPECT_NEAR(control_surface.wl_normals(1, 1), 1 / std::sqrt(10.0), 1e-6);
    EXPECT_NEAR(control_surface.wl_normals(2, 1), 3 / std::sqrt(10.0), 1e-6);
  }
  {
    control_surface = {};
    const auto o = listing_capture::run([&](int lis) { gencsmesh(lis, make_box(1, 2, 1, 0, 0, 0), noelm(8, 2, 3), 1.1f); });
    ASSERT_FALSE(o.stopped) << o.text;
    const ControlSurfaceModule& cs = control_surface;
    const int nq = 4, nv = 2, nb = 3;
    for (int j = 1; j <= nq; ++j) {
      const int e = nq * nv + (j - 1) * nb + 1;  // first bottom row: a triangle
      EXPECT_GT(cs.cs_areas(e), 0.0f);
      EXPECT_TRUE(std::isfinite(cs.cs_points(1, e)) && std::isfinite(cs.cs_points(2, e)));
    }
  }
}

// A negative row count and counts beyond what the tables can hold are refused with the
// message of the routine, before anything is written.
TEST_F(CsBoxMethod, ImpossibleCountsStopTheRun) {
  struct Case {
    int n1, nv, nb;
    const char* message;
  } cases[] = {
      {20, -1, 5, "CSNOELM(2) and CSNOELM(3) must not be negative"},
      {2000000000, 5, 5, "  Cannot allocate memory for arrays! "},
  };
  for (const Case& c : cases) {
    control_surface = {};
    const auto o = listing_capture::run([&](int lis) { gencsmesh(lis, make_box(3, 1, 1, 0, 0, 1), noelm(c.n1, c.nv, c.nb), 1.2f); });
    EXPECT_TRUE(o.stopped);
    EXPECT_EQ(o.status, 0);
    EXPECT_TRUE(listing_capture::has(o, "\n ERROR: Detected in gencsmesh: \n")) << o.text;
    EXPECT_TRUE(listing_capture::has(o, c.message)) << o.text;
    EXPECT_FALSE(std::filesystem::exists("T7304.FEM"));
  }
}

// The side file: 72-column cards, the nodes of every quarter (side and bottom apart), and
// elements whose unit load, with its factor p, acts on the outer side of the surface
// everywhere: the normal (n3 - n1) x (n4 - n2) of an element times p points away from the
// box on the side and downwards on the bottom.
TEST_F(CsBoxMethod, SideFileLoadsActOutwards) {
  for (int isym : {1, 0}) {
    SCOPED_TRACE("isym " + std::to_string(isym));
    control_surface = {};
    const float x0 = 1.5f, y0 = isym == 1 ? 0.0f : -0.5f;
    const int nq = 3, nv = 2, nb = 2;
    const auto o = listing_capture::run([&](int lis) { gencsmesh(lis, make_box(2, 1, 1.5f, x0, y0, isym), noelm(2 * nq, nv, nb), 1.2f); });
    ASSERT_FALSE(o.stopped) << o.text;
    const auto lines = read_lines("T7304.FEM");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "IDENT     0.10000000E+01  0.73040000E+04  0.00000000E+00  0.00000000E+00");
    const auto cards = read_cards("T7304.FEM");
    const int Q = isym == 1 ? 2 : 4;
    const int nnode = Q * (nq + 1) * (nv + 1) + Q * (nq + 1) * (nb + 1);
    std::vector<std::array<double, 3>> xyz(nnode + 1);
    int nodes = 0, elements = 0;
    std::vector<std::array<double, 4>> conn;
    std::vector<double> load;
    for (std::size_t i = 0; i < cards.size(); ++i) {
      const Card& c = cards[i];
      if (c.name == "GNODE   ") {
        ++nodes;
        EXPECT_EQ(c.v, (std::vector<double>{double(nodes), double(nodes), 6, 123456}));
      } else if (c.name == "GCOORD  ") {
        ASSERT_GE(c.v[0], 1);
        ASSERT_LE(c.v[0], nnode);
        xyz[int(c.v[0])] = {c.v[1], c.v[2], c.v[3]};
      } else if (c.name == "GELMNT1 ") {
        ++elements;
        ASSERT_EQ(c.v.size(), 8u);
        EXPECT_EQ(c.v[0], elements);
        EXPECT_EQ(c.v[2], 24);
        conn.push_back({c.v[4], c.v[5], c.v[6], c.v[7]});
      } else if (c.name == "BEUSLO  ") {
        ASSERT_EQ(c.v.size(), 12u);
        EXPECT_EQ(c.v[4], elements);
        load.push_back(c.v[8]);
      } else if (c.name == "GELREF1 ") {
        ASSERT_EQ(c.v.size(), 12u);
        EXPECT_EQ(c.v[0], elements);
      }
    }
    EXPECT_EQ(nodes, nnode);
    EXPECT_EQ(elements, control_surface.NCS1);
    ASSERT_EQ(conn.size(), load.size());
    EXPECT_EQ(cards[cards.size() - 2].name, "BNBCD   ");
    EXPECT_EQ(cards.back().name, "IEND    ");
    // node 1: the first ring point (csa, 0) at the waterline, in the computation frame
    EXPECT_NEAR(xyz[1][0], 2 + x0, 1e-6);
    EXPECT_NEAR(xyz[1][1], y0, 1e-6);
    const int nside = Q * nq * nv;
    for (std::size_t e = 0; e < conn.size(); ++e) {
      const auto& p1 = xyz[int(conn[e][0])];
      const auto& p2 = xyz[int(conn[e][1])];
      const auto& p3 = xyz[int(conn[e][2])];
      const auto& p4 = xyz[int(conn[e][3])];
      const double a[3] = {p3[0] - p1[0], p3[1] - p1[1], p3[2] - p1[2]};
      const double b[3] = {p4[0] - p2[0], p4[1] - p2[1], p4[2] - p2[2]};
      const double n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
      const double cx = (p1[0] + p2[0] + p3[0] + p4[0]) / 4 - x0, cy = (p1[1] + p2[1] + p3[1] + p4[1]) / 4 - y0;
      if (static_cast<int>(e) < nside)
        EXPECT_GT(load[e] * (n[0] * cx + n[1] * cy), 0) << "side element " << e + 1;
      else
        EXPECT_LT(load[e] * n[2], 0) << "bottom element " << e + 1;
    }
  }
}

// The box around a wet hull: sized from its collocation points, centred on it, and holding
// every corner; too small a box (or the factors left at 0) stops the run.
TEST_F(CsBoxMethod, BoxHoldsTheWetHullOrStops) {
  const Box b;
  struct Case {
    bool half;
    float f1, f2, f3;
    bool stops;
  } cases[] = {
      {true, 1.6f, 1.8f, 1.5f, false}, {false, 1.6f, 1.8f, 1.5f, false}, {true, 0, 0, 0, true},
      {false, 1.05f, 1.05f, 1.5f, true},  // corners lie beyond the collocation points' ellipse
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.half ? "half" : "whole") + " f1 " + std::to_string(c.f1));
    build_grid(box_hull(b, c.half), c.half ? 1 : 0);
    control_surface = {};
    const auto o = listing_capture::run([&](int lis) { getcsdim(lis, factors(c.f1, c.f2, c.f3, 1.2f)); });
    EXPECT_EQ(o.stopped, c.stops) << o.text;
    if (c.stops) {
      EXPECT_EQ(o.text, "\n ERROR: Detected in getcsdim: \n   Control surface is too small to hold the wet hull! \n\n");
      continue;
    }
    const ControlSurfaceBox& box = control_surface.csbox;
    // the collocation points span the hull in x and y (end and side faces), and in z from the
    // bottom up to the centres of the top row
    const double dz = b.depth / b.nz / 2;
    EXPECT_NEAR(box.csx0, b.len / 2, 1e-6);
    EXPECT_NEAR(box.csy0, 0.0, 1e-6);
    EXPECT_NEAR(box.csa, c.f1 * b.len / 2, 1e-5);
    EXPECT_NEAR(box.csb, c.f2 * b.hb, 1e-5);
    EXPECT_NEAR(box.csh, c.f3 * (b.depth - dz), 1e-5);
    EXPECT_EQ(box.isym, c.half ? 1 : 0);
  }
}

// With INFWADD = 1 and the default CSNOELM the stage surrounds a box barge and a Wigley hull
// with the box method: every surface point lies outside the wet hull, the side encloses all
// its corners, and the points are those of the box sized around this hull.
TEST_F(CsBoxMethod, StageSurroundsBoxAndWigleyHulls) {
  for (int hull = 0; hull < 2; ++hull)
    for (bool half : {true, false}) {
      SCOPED_TRACE(std::string(hull == 0 ? "box" : "wigley") + (half ? " half" : " whole"));
      const Box b;
      const Wigley w;
      build_grid(hull == 0 ? box_hull(b, half) : wigley_hull(w, half), half ? 1 : 0);
      control_surface = {};
      input::SetupInput in;
      in.INFWADD = 1;
      in.CSDIMFACTOR(1) = 1.5f;
      in.CSDIMFACTOR(2) = hull == 0 ? 1.8f : 1.6f;
      in.CSDIMFACTOR(3) = 1.5f;
      in.CSDIMFACTOR(4) = 1.2f;
      ASSERT_EQ(in.CSNOELM(3), 5);  // the default selects the box method
      const auto o = listing_capture::run([&](int lis) { control_surface_stage(lis, in, 0.0f); });
      ASSERT_FALSE(o.stopped) << o.text;
      const ControlSurfaceModule& cs = control_surface;
      EXPECT_EQ(cs.NCS1, half ? 200 : 400);
      EXPECT_EQ(cs.NCS2, half ? 20 : 40);
      auto inside_hull = [&](double x, double y, double z) {
        if (hull == 0) return x > 0 && x < b.len && std::fabs(y) < b.hb && z > -b.depth;
        return std::fabs(x) < w.L / 2 && z > -w.T && std::fabs(y) < w.y(x, z);
      };
      const ControlSurfaceBox& box = cs.csbox;
      for (int i = 1; i <= cs.NCS1; ++i) {
        EXPECT_FALSE(inside_hull(cs.cs_points(1, i), cs.cs_points(2, i), cs.cs_points(3, i))) << i;
        EXPECT_GE(cs.cs_points(3, i), -box.csh - 1e-6);
      }
      const pm::Grid& g = pm::grid;
      for (int k = 1; k <= g.ntot; ++k) {
        if (g.indom(k) == 0 || g.xct(1, k) > 40) continue;  // the free-surface sheet lies at x >= 50
        for (int c = 1; c <= 4; ++c) {
          const double u = (g.panel_corners(c, k) - box.csx0) / box.csa, v = (g.panel_corners(4 + c, k) - box.csy0) / box.csb;
          EXPECT_LE(u * u + v * v, 1.0);
          EXPECT_GE(g.panel_corners(8 + c, k), -box.csh);
        }
      }
      EXPECT_TRUE(std::filesystem::exists("T7304.FEM"));
    }
}

}  // namespace
}  // namespace kelvo::setup::cs_test
