// Rings of the control surface from horizontal cuts: points along a loop, the inner line of
// the bottom, the quadrilateral geometry, the element tables and the side file's cards.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "panel_model/panel_model.hpp"
#include "setup/control_surface.hpp"
#include "setup/tests/test_control_surface_fixture.hpp"

namespace kelvo::setup::cs_test {
namespace {

using Pt = std::array<double, 2>;

// Segments (4, n) of the polygon through the points, closed when `closed`.
FArray<float, 2> chain(const std::vector<Pt>& p, bool closed) {
  const int n = static_cast<int>(p.size()) - (closed ? 0 : 1);
  FArray<float, 2> s(4, n);
  for (int v = 1; v <= n; ++v) {
    const Pt& a = p[v - 1];
    const Pt& b = p[v % p.size()];
    s(1, v) = float(a[0]);
    s(2, v) = float(a[1]);
    s(3, v) = float(b[0]);
    s(4, v) = float(b[1]);
  }
  return s;
}

// A polygon with k points per side of the rectangle [x0, x1] x [y0, y1], counter-clockwise
// from (x1, y0).
std::vector<Pt> rectangle(double x0, double x1, double y0, double y1, int k) {
  std::vector<Pt> p;
  for (int i = 0; i < k; ++i) p.push_back({x1, y0 + (y1 - y0) * i / k});
  for (int i = 0; i < k; ++i) p.push_back({x1 - (x1 - x0) * i / k, y1});
  for (int i = 0; i < k; ++i) p.push_back({x0, y1 - (y1 - y0) * i / k});
  for (int i = 0; i < k; ++i) p.push_back({x0 + (x1 - x0) * i / k, y0});
  return p;
}

// Measure of the share t of segment v: its length, or the signed area of the triangle it
// spans with the centre c.
double seg_measure(const FArray<float, 2>& s, int v, double t, bool area, Pt c) {
  const double x1 = s(1, v), y1 = s(2, v), x2 = s(3, v), y2 = s(4, v);
  if (!area) return t * std::hypot(x2 - x1, y2 - y1);
  const double px = x1 + t * (x2 - x1), py = y1 + t * (y2 - y1);
  return 0.5 * ((x1 - c[0]) * (py - c[1]) - (y1 - c[1]) * (px - c[0]));
}

// Position of a point on the chain by a measure: the measure of the segments before the one
// holding it plus its share of that segment.
double position(const FArray<float, 2>& s, double x, double y, bool area, Pt c) {
  const int n = static_cast<int>(s.extent(2));
  double before = 0;
  for (int v = 1; v <= n; ++v) {
    const double x1 = s(1, v), y1 = s(2, v), x2 = s(3, v), y2 = s(4, v);
    const double l2 = (x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1);
    const double t = l2 > 0 ? ((x - x1) * (x2 - x1) + (y - y1) * (y2 - y1)) / l2 : 0;
    const double ex = x1 + t * (x2 - x1) - x, ey = y1 + t * (y2 - y1) - y;
    if (t >= -1e-6 && t <= 1 + 1e-6 && std::hypot(ex, ey) < 1e-5) return before + seg_measure(s, v, t, area, c);
    before += seg_measure(s, v, 1, area, c);
  }
  ADD_FAILURE() << "point (" << x << ", " << y << ") is not on the loop";
  return 0;
}

using CsRings = CsTest;

// Both measures give equal steps between the points: an open half contour with 21 points from
// (xmax, 0) to the end of its last segment, a closed loop with 40 points once round.
TEST_F(CsRings, PointsLieOneStepApart) {
  const std::vector<Pt> half = {{2.2, 0}, {2.2, 0.4}, {2.0, 0.6}, {1.0, 0.62}, {0.1, 0.6}, {-0.1, 0.3}, {-0.1, 0}};
  const std::vector<Pt> closed = rectangle(-1, 3, -0.5, 0.7, 3);
  struct Case {
    bool open, area;
  } cases[] = {{true, false}, {true, true}, {false, false}, {false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.open ? "open" : "closed") + (c.area ? " area" : " length"));
    const FArray<float, 2> s = chain(c.open ? half : closed, !c.open);
    const int np = c.open ? 21 : 40;
    FArray<float, 2> ring(2, np);
    const auto o = listing_capture::run([&](int lis) {
      if (c.area) cspointsgen_area(lis, 20, c.open ? 1 : 0, s, np, ring);
      else cspointsgen_length(lis, 20, c.open ? 1 : 0, s, np, ring);
    });
    ASSERT_FALSE(o.stopped) << o.text;
    const Pt centre = c.open ? Pt{1.05, 0} : Pt{1.0, 0.1};
    std::vector<double> pos;
    for (int i = 1; i <= np; ++i) pos.push_back(position(s, ring(1, i), ring(2, i), c.area, centre));
    double total = 0;
    for (int v = 1; v <= s.extent(2); ++v) total += seg_measure(s, v, 1, c.area, centre);
    const double step = total / (c.open ? np - 1 : np);
    for (int i = 1; i < np; ++i) {
      double d = pos[i] - pos[i - 1];
      if (d < 0) d += total;  // a closed loop passes its first segment
      EXPECT_NEAR(d, step, 1e-4 * std::fabs(total)) << "point " << i + 1;
    }
    if (c.open) {
      EXPECT_EQ(ring(1, 1), 2.2f);
      EXPECT_EQ(ring(2, 1), 0.0f);
      EXPECT_FLOAT_EQ(ring(1, np), -0.1f);  // exactly the stern end of the last segment
      EXPECT_FLOAT_EQ(ring(2, np), 0.0f);
    } else {
      EXPECT_EQ(ring(1, 1), 3.0f);  // on the right side where it crosses y = yc
      EXPECT_FLOAT_EQ(ring(2, 1), 0.1f);
    }
  }
}

// On a long slender loop the area measure crowds the points towards the ends in x; the length
// measure keeps them evenly spaced along the sides.
TEST_F(CsRings, AreaMeasureCrowdsTheEnds) {
  const FArray<float, 2> s = chain(rectangle(-5, 5, -0.5, 0.5, 10), true);
  FArray<float, 2> by_area(2, 20), by_length(2, 20);
  const auto o = listing_capture::run([&](int lis) {
    cspointsgen_area(lis, 10, 0, s, 20, by_area);
    cspointsgen_length(lis, 10, 0, s, 20, by_length);
  });
  ASSERT_FALSE(o.stopped) << o.text;
  auto end_points = [](const FArray<float, 2>& r) {
    int n = 0;
    for (int i = 1; i <= 20; ++i) n += std::fabs(r(1, i)) > 4.0f ? 1 : 0;
    return n;
  };
  EXPECT_GT(end_points(by_area), end_points(by_length));
}

// The start of a closed loop is the crossing of y = yc on the segment whose midpoint is
// nearest to (xmax, yc) by the real distance. On a loop smaller than one length unit (a
// nondimensional hull) every whole-number distance is 0, which would start the ring on the
// last segment, here the bottom side, parallel to y = yc.
TEST_F(CsRings, ClosedLoopStartsNearestToTheBowByRealDistance) {
  struct Case {
    double size;
  } cases[] = {{0.6}, {6.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE("size " + std::to_string(c.size));
    const double h = c.size / 2;
    const FArray<float, 2> s = chain(rectangle(-h, h, -h, h, 2), true);
    for (bool area : {false, true}) {
      FArray<float, 2> ring(2, 8);
      const auto o = listing_capture::run([&](int lis) {
        if (area) cspointsgen_area(lis, 4, 0, s, 8, ring);
        else cspointsgen_length(lis, 4, 0, s, 8, ring);
      });
      ASSERT_FALSE(o.stopped) << o.text;
      const double expect[8][2] = {{h, 0}, {h, h}, {0, h}, {-h, h}, {-h, 0}, {-h, -h}, {0, -h}, {h, -h}};
      for (int i = 1; i <= 8; ++i) {
        EXPECT_NEAR(ring(1, i), expect[i - 1][0], 1e-5) << "point " << i << (area ? " area" : " length");
        EXPECT_NEAR(ring(2, i), expect[i - 1][1], 1e-5) << "point " << i << (area ? " area" : " length");
      }
    }
  }
}

// The ring size must match the loop's element count; a mismatch stops the run with the
// routine's own header. A single point is the start point, at xmax.
TEST_F(CsRings, RingSizeIsChecked) {
  const FArray<float, 2> s = chain(rectangle(0, 1, 0, 1, 1), true);
  struct Case {
    bool area;
    int noelm, open, np;
    const char* header;
  } cases[] = {
      {false, 4, 0, 9, "ERROR: Detected in cspointsgen_length:            "},
      {true, 4, 1, 4, "ERROR: Detected in cspointsgen_area:            "},
  };
  for (const Case& c : cases) {
    FArray<float, 2> ring(2, c.np);
    const auto o = listing_capture::run([&](int lis) {
      if (c.area) cspointsgen_area(lis, c.noelm, c.open, s, c.np, ring);
      else cspointsgen_length(lis, c.noelm, c.open, s, c.np, ring);
    });
    EXPECT_TRUE(o.stopped);
    EXPECT_EQ(o.text, std::string("\n ") + c.header + "\n        wl_ptno not in line with noelmhalfwl\n" +
                          "        Program stop!!!  \n");
  }
  const std::vector<Pt> half = {{1, 0}, {1, 1}, {0, 1}, {0, 0}};
  FArray<float, 2> one(2, 1);
  const auto o = listing_capture::run([&](int lis) { cspointsgen_length(lis, 0, 1, chain(half, false), 1, one); });
  ASSERT_FALSE(o.stopped) << o.text;
  EXPECT_EQ(one(1, 1), 1.0f);
  EXPECT_EQ(one(2, 1), 0.0f);
}

// The inner line of the bottom: elongated rings collapse onto a segment along x (a closed
// ring out and back, an open one end to end), wide rings onto one along y through Q, coming
// back to Q.
TEST_F(CsRings, BottomLineFollowsTheLongAxis) {
  {  // closed elongated ring of 8 points: steps 0, 1, 2, 3, 4, 3, 2, 1
    const std::vector<Pt> p = {{4, 0}, {3, 1}, {0, 1}, {-3, 1}, {-4, 0}, {-3, -1}, {0, -1}, {3, -1}};
    FArray<float, 2> ring(2, 8), line(2, 8);
    for (int i = 1; i <= 8; ++i) {
      ring(1, i) = float(p[i - 1][0]);
      ring(2, i) = float(p[i - 1][1]);
    }
    csbottomline(0, 8, ring, line);
    const double hx = 4, hy = 1, x0 = 4 - hy, step = 2 * (hx - hy) / 4;
    const int k_steps[8] = {0, 1, 2, 3, 4, 3, 2, 1};
    for (int k = 1; k <= 8; ++k) {
      EXPECT_FLOAT_EQ(line(1, k), float(x0 - k_steps[k - 1] * step)) << k;
      EXPECT_EQ(line(2, k), 0.0f) << k;
    }
  }
  {  // open elongated ring of 5 points: quarter steps, point 5 at x1 - 2 hx + hy
    const std::vector<Pt> p = {{4, 0}, {3, 1}, {0, 1.5}, {-3, 1}, {-4, 0}};
    FArray<float, 2> ring(2, 5), line(2, 5);
    for (int i = 1; i <= 5; ++i) {
      ring(1, i) = float(p[i - 1][0]);
      ring(2, i) = float(p[i - 1][1]);
    }
    csbottomline(1, 5, ring, line);
    const double hx = 4, hy = 1.5;
    for (int k = 1; k <= 5; ++k) EXPECT_FLOAT_EQ(line(1, k), float(4 - hy - (k - 1) * 2 * (hx - hy) / 4)) << k;
    EXPECT_FLOAT_EQ(line(1, 5), float(4 - 2 * hx + hy));
  }
  for (int open : {1, 0}) {  // wide rings: along x = Q_x within hy - hx of Q, back at Q at the end
    SCOPED_TRACE("wide, open " + std::to_string(open));
    std::vector<Pt> p;
    const int n = open ? 9 : 12;
    for (int i = 0; i < n; ++i) {
      const double t = open ? M_PI * i / (n - 1) : 2 * M_PI * i / n;
      p.push_back({1 + 0.5 * std::cos(t), 3 * std::sin(t)});
    }
    FArray<float, 2> ring(2, n), line(2, n);
    for (int i = 1; i <= n; ++i) {
      ring(1, i) = float(p[i - 1][0]);
      ring(2, i) = float(p[i - 1][1]);
    }
    csbottomline(open, n, ring, line);
    const int iq = open ? n : n / 2;
    const double qx = (ring(1, 1) + ring(1, iq)) / 2.0, qy = (ring(2, 1) + ring(2, iq)) / 2.0;
    const double hx = 0.5, hy = open ? 3 : 3;
    for (int k = 1; k <= n; ++k) {
      EXPECT_NEAR(line(1, k), qx, 1e-6) << k;
      EXPECT_LE(std::fabs(line(2, k) - qy), hy - hx + 1e-5) << k;
    }
    const int rise = open ? n / 2 + n % 2 : (n / 2) / 2 + (n / 2) % 2;
    EXPECT_NEAR(line(2, rise), qy + (hy - hx), 1e-5);
    if (open) {
      EXPECT_NEAR(line(2, n), qy, 1e-6);
    }
  }
}

// Quadrilateral geometry: a rectangle, a triangle (two corners in one), and one without area,
// whose centroid is still a point of it.
TEST_F(CsRings, QuadrilateralGeometry) {
  struct Case {
    float p[4][3];
    float area;
    float g[3];
    float n[3];
  } cases[] = {
      {{{0, 0, 0}, {2, 0, 0}, {2, 0, -1}, {0, 0, -1}}, 2, {1, 0, -0.5f}, {0, -1, 0}},  // wall, ring along +x
      {{{0, 0, -1}, {2, 0, -1}, {2, 1, -1}, {0, 1, -1}}, 2, {1, 0.5f, -1}, {0, 0, -1}},  // bottom, counter-clockwise
      {{{0, 0, 0}, {0, 0, 0}, {3, 0, -1}, {0, 0, -1}}, 1.5f, {1, 0, -2.0f / 3}, {0, -1, 0}},
      {{{1, 1, 0}, {1, 1, 0}, {1, 1, 0}, {1, 1, 0}}, 0, {1, 1, 0}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    float a = -1, g[3], n[3];
    quadarea(c.p[0], c.p[1], c.p[2], c.p[3], a);
    quadcentroid(c.p[0], c.p[1], c.p[2], c.p[3], g);
    quadnormal(c.p[0], c.p[1], c.p[2], c.p[3], n);
    EXPECT_NEAR(a, c.area, 1e-6);
    for (int d = 0; d < 3; ++d) {
      EXPECT_NEAR(g[d], c.g[d], 1e-6) << d;
      EXPECT_NEAR(n[d], c.n[d], 1e-6) << d;
    }
  }
}

// Loop tables of an open and a closed loop, as the driver leaves them.
void two_loops(int np_open, int np_closed, int nlev, int nbot) {
  ControlSurfaceModule& cs = control_surface;
  cs.nloop = 2;
  cs.wl_ptno.resize(2);
  cs.cs_loop_open.resize(2);
  cs.cs_loop_nlev.resize(2);
  cs.cs_loop_nbot.resize(2);
  cs.wl_ptno(1) = np_open;
  cs.cs_loop_open(1) = 1;
  cs.wl_ptno(2) = np_closed;
  cs.cs_loop_open(2) = 0;
  cs.cs_level_z.resize(nlev);
  for (int l = 1; l <= nlev; ++l) cs.cs_level_z(l) = -0.5f * float((l - 1) * l) / 2;
  const int npt = std::max(np_open, np_closed);
  cs.cs_wall_pts.resize(2, npt, nlev, 2);
  cs.cs_bottom_pts.resize(2, npt, nbot + 1, 2);
  for (int j = 1; j <= 2; ++j) {
    cs.cs_loop_nlev(j) = nlev;
    cs.cs_loop_nbot(j) = nbot;
    const int n = cs.wl_ptno(j);
    for (int i = 1; i <= n; ++i) {
      // open: a half circle of radius 2 from (2, 0) to (-2, 0); closed: a circle of radius 1
      // around (10, 0); both counter-clockwise
      const double t = j == 1 ? M_PI * (i - 1) / (n - 1) : 2 * M_PI * (i - 1) / n;
      const double r = j == 1 ? 2 : 1, cx = j == 1 ? 0 : 10;
      for (int l = 1; l <= nlev; ++l) {
        cs.cs_wall_pts(1, i, l, j) = float(cx + r * std::cos(t));
        cs.cs_wall_pts(2, i, l, j) = float(r * std::sin(t));
      }
      for (int m = 1; m <= nbot + 1; ++m) {
        const double f = 1.0 - double(m - 1) / (nbot + 1);
        cs.cs_bottom_pts(1, i, m, j) = float(cx + f * r * std::cos(t));
        cs.cs_bottom_pts(2, i, m, j) = float(f * r * std::sin(t));
      }
    }
  }
}

// Element tables: counts per loop (an open loop one element fewer per ring), the closing
// element of a closed ring, outward waterline and wall normals, wall areas summing to the
// ring length times the depth; the rings are released afterwards.
TEST_F(CsRings, ElementTablesCountAndFaceOutwards) {
  const int nopen = 7, nclosed = 6, nlev = 4, nbot = 2;
  two_loops(nopen, nclosed, nlev, nbot);
  const ControlSurfaceModule& cs = control_surface;
  const FArray<float, 4> wall(cs.cs_wall_pts);
  const float depth = -cs.cs_level_z(nlev);
  const auto o = listing_capture::run([](int lis) { gencselem(lis); });
  ASSERT_FALSE(o.stopped) << o.text;
  EXPECT_EQ(cs.NCS2, (nopen - 1) + nclosed);
  EXPECT_EQ(cs.NCS1, (nlev - 1 + nbot) * ((nopen - 1) + nclosed));
  EXPECT_TRUE(cs.cs_wall_pts.empty());
  EXPECT_TRUE(cs.cs_bottom_pts.empty());

  // waterline: the closed loop's last segment joins point n to point 1
  const int last = (nopen - 1) + nclosed;
  EXPECT_FLOAT_EQ(cs.wl_points(1, last), (wall(1, nclosed, 1, 2) + wall(1, 1, 1, 2)) / 2);
  EXPECT_FLOAT_EQ(cs.wl_points(2, last), (wall(2, nclosed, 1, 2) + wall(2, 1, 1, 2)) / 2);
  double len[2] = {0, 0};
  for (int w = 1; w <= cs.NCS2; ++w) {
    const bool open = w <= nopen - 1;
    const double cx = open ? 0 : 10;
    EXPECT_GT(cs.wl_normals(1, w) * (cs.wl_points(1, w) - cx) + cs.wl_normals(2, w) * cs.wl_points(2, w), 0) << w;
    EXPECT_NEAR(std::hypot(cs.wl_normals(1, w), cs.wl_normals(2, w)), 1.0, 1e-6);
    len[open ? 0 : 1] += cs.wl_lengths(w);
  }
  // walls: level by level; normals outward and horizontal, areas = segment length x layer
  double wall_area = 0;
  const int nwall = (nlev - 1) * ((nopen - 1) + nclosed);
  for (int e = 1; e <= nwall; ++e) {
    const double cx = cs.cs_points(1, e) > 5 ? 10 : 0;
    EXPECT_GT(cs.cs_normals(1, e) * (cs.cs_points(1, e) - cx) + cs.cs_normals(2, e) * cs.cs_points(2, e), 0) << e;
    EXPECT_NEAR(cs.cs_normals(3, e), 0.0, 1e-6);
    wall_area += cs.cs_areas(e);
  }
  EXPECT_NEAR(wall_area, (len[0] + len[1]) * depth, 1e-5 * wall_area);
  // bottom: at the deepest level, facing down
  for (int e = nwall + 1; e <= cs.NCS1; ++e) {
    EXPECT_FLOAT_EQ(cs.cs_points(3, e), -depth);
    EXPECT_NEAR(cs.cs_normals(3, e), -1.0, 1e-6) << e;
  }
}

// Cards: name in 8 columns, four E16.8 values per line, continuation lines of 8 blanks, each
// line 72 columns.
TEST_F(CsRings, CardsAre72ColumnLines) {
  fio::OpenSpec open_spec;
  open_spec.file = "cards.txt";
  open_spec.status = "REPLACE";
  ASSERT_EQ(fio::OPEN(40, open_spec), 0);
  ASSERT_EQ(write_fem_card(40, "GNODE", {1, 1, 6, 123456}), 0);
  ASSERT_EQ(write_fem_card(40, "BEUSLO", {1, 3, 0, 0, 7, 1, 0, 1, -0.5f, 0, 0, 0}), 0);
  ASSERT_EQ(fio::CLOSE(40), 0);
  const auto lines = read_lines("cards.txt");
  const std::vector<std::string> expect = {
      "GNODE     0.10000000E+01  0.10000000E+01  0.60000000E+01  0.12345600E+06",
      "BEUSLO    0.10000000E+01  0.30000000E+01  0.00000000E+00  0.00000000E+00",
      "          0.70000000E+01  0.10000000E+01  0.00000000E+00  0.10000000E+01",
      "         -0.50000000E+00  0.00000000E+00  0.00000000E+00  0.00000000E+00",
  };
  EXPECT_EQ(lines, expect);
}

// The side file of the surface from horizontal cuts: an empty surface is three cards; loops
// of 5 points on 3 levels give 15 wall nodes and 8 (open) or 10 (closed) wall elements, the
// closing element joining points 5 and 1; the nodes go back to the frame of the panel-model
// file; the element count is that of the element tables.
TEST_F(CsRings, SideFileOfTheCutSurface) {
  {
    write_t7304();
    const auto cards = read_cards("T7304.FEM");
    ASSERT_EQ(cards.size(), 3u);
    EXPECT_EQ(cards[0].name, "IDENT   ");
    EXPECT_EQ(cards[1].name, "BNBCD   ");
    EXPECT_EQ(cards[1].v, (std::vector<double>{1, 6, 4, 4, 4, 4, 4, 4}));
    EXPECT_EQ(cards[2].name, "IEND    ");
  }
  for (int open : {1, 0}) {
    SCOPED_TRACE("open " + std::to_string(open));
    control_surface = {};
    setup_main_state.placement = {0.3f, 0.0f, 0.1f, 0.0f, 0.0f, 0.2f, false};
    ControlSurfaceModule& cs = control_surface;
    cs.nloop = 1;
    for (auto* a : {&cs.wl_ptno, &cs.cs_loop_open, &cs.cs_loop_nlev, &cs.cs_loop_nbot}) a->resize(1);
    cs.wl_ptno(1) = 5;
    cs.cs_loop_open(1) = open;
    cs.cs_loop_nlev(1) = 3;
    cs.cs_loop_nbot(1) = 1;
    cs.cs_level_z.resize(3);
    cs.cs_level_z(2) = -0.4f;
    cs.cs_level_z(3) = -1.0f;
    cs.cs_wall_pts.resize(2, 5, 3, 1);
    cs.cs_bottom_pts.resize(2, 5, 2, 1);
    for (int i = 1; i <= 5; ++i) {
      for (int l = 1; l <= 3; ++l) {
        cs.cs_wall_pts(1, i, l, 1) = float(i);
        cs.cs_wall_pts(2, i, l, 1) = float(i * i) / 10;
      }
      cs.cs_bottom_pts(1, i, 1, 1) = float(i);
      cs.cs_bottom_pts(2, i, 1, 1) = float(i * i) / 10;
      cs.cs_bottom_pts(1, i, 2, 1) = float(i);
    }
    write_t7304();
    const auto cards = read_cards("T7304.FEM");
    std::vector<std::array<double, 3>> node;
    std::vector<std::vector<double>> elems;
    for (const Card& c : cards) {
      if (c.name == "GCOORD  ") node.push_back({c.v[1], c.v[2], c.v[3]});
      if (c.name == "GELMNT1 ") elems.push_back({c.v[4], c.v[5], c.v[6], c.v[7]});
    }
    ASSERT_EQ(node.size(), 15u + 10u);
    const int per_ring = 5 - open;
    ASSERT_EQ(elems.size(), std::size_t(2 * per_ring + per_ring));
    // node 7: level 2, point 2, placed back into the computation frame it is (2, 0.4, -0.4)
    float x = float(node[6][0]), y = float(node[6][1]), z = float(node[6][2]);
    const ModelPlacement& m = setup_main_state.placement;
    pm::TRANSFORM_POINT(x, y, z, m.x0, m.y0, m.z0, m.angle1, m.angle2, m.angle3, m.order);
    EXPECT_NEAR(x, 2.0, 1e-6);
    EXPECT_NEAR(y, 0.4, 1e-6);
    EXPECT_NEAR(z, -0.4, 1e-6);
    EXPECT_EQ(elems[0], (std::vector<double>{2, 1, 6, 7}));
    if (!open) {
      EXPECT_EQ(elems[4], (std::vector<double>{1, 5, 10, 6}));  // the closing element of level 1
    }
    EXPECT_EQ(elems.back(), open ? (std::vector<double>{20, 19, 24, 25}) : (std::vector<double>{16, 20, 25, 21}));
    gencselem(6);
    EXPECT_EQ(cs.NCS1, static_cast<int>(elems.size()));
  }
}

}  // namespace
}  // namespace kelvo::setup::cs_test
