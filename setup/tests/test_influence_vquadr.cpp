// Panel integrals of vquadr: the exact near class against independent quadrature, the series
// of the middle and far classes, class boundaries, and the solid-angle identity.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <cfenv>
#include <vector>

#include "setup/influence.hpp"
#include "setup/influence_detail.hpp"
#include "setup/tests/influence_fixture.hpp"

namespace kelvo::setup {
namespace {

using test::TestGrid;
using test::Vec3;

// One patch holding a single (possibly skewed, non-square) element in the plane z = 0.
TestGrid one_panel(const Vec3 c1, const Vec3 c2, const Vec3 c3, const Vec3 c4) {
  TestGrid g;
  g.add_patch(1, 1, [=](int a, int b) {
    if (a == 2 && b == 2) return c1;
    if (a == 2 && b == 1) return c2;
    if (a == 1 && b == 1) return c3;
    return c4;
  });
  g.build();
  return g;
}

FArray<float, 2> row_at(const TestGrid& g, float x, float y, float z) {
  FArray<float, 2> out(g.view.ntot, 12);
  vquadr(6, x, y, z, g.view.ntot, influence_state.panels, out);
  return out;
}

// Local coordinates of a global point in the frame of slot k.
Vec3 local(const TestGrid& g, int k, const Vec3& P) {
  Vec3 l{};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) l[r] += g.panel_frame(1 + r + 3 * c, k) * (P[c] - g.xct(c + 1, k));
  return l;
}

TEST(Vquadr, NearClassMatchesQuadratureOnSkewedPanel) {
  TestGrid g = one_panel({1.2, 0.9, 0}, {1.0, -0.1, 0}, {0, 0, 0}, {0.1, 1.1, 0});
  struct Case {
    Vec3 p;
  } cases[] = {{{0.5, 0.5, 0.3}},   {{0.5, 0.5, -0.2}},  {{1.4, 0.3, 0.15}}, {{-0.5, 1.5, 0.4}},
               {{0.9, 0.2, 1.0}},   {{0.05, 0.05, 0.1}}, {{1.6, 1.6, 0.6}}};
  for (const auto& c : cases) {
    const Vec3 l = local(g, 5, c.p);
    ASSERT_LT(l[0] * l[0] + l[1] * l[1] + l[2] * l[2], 40 * g.panel_moments(1, 5));
    const auto out = row_at(g, float(c.p[0]), float(c.p[1]), float(c.p[2]));
    const auto ref = test::quadrature_integrals(g, 5, l[0], l[1], l[2], 40);
    double big = 0;
    for (double v : ref) big = std::max(big, std::fabs(v));
    for (int col = 1; col <= 12; ++col)
      EXPECT_NEAR(out(5, col), ref[col - 1], 3e-6 * big + 2e-6 * std::fabs(ref[col - 1]))
          << "column " << col << " at (" << c.p[0] << ", " << c.p[1] << ", " << c.p[2] << ")";
  }
}

// Scale of column col for a panel of area A at distance r: the size of that weighted kernel.
double column_scale(int col, double A, double r) {
  static const int deg[6] = {0, 1, 1, 2, 2, 2};
  const int n = (col - 1) % 6;
  const double l = std::sqrt(A);
  return A * std::pow(l, deg[n]) / (col <= 6 ? r : r * r);
}

// Points just inside and just outside each class boundary along several directions: the two
// sides agree to the truncation of the series, and each agrees with the quadrature.
TEST(Vquadr, ColumnsAreContinuousAcrossBothClassBoundaries) {
  TestGrid g = one_panel({1.3, 0.8, 0}, {1.0, 0.0, 0}, {0, 0, 0}, {0.3, 0.8, 0});  // parallelogram
  const double A = g.panel_moments(1, 5);
  const Vec3 dirs[] = {{0.3, 0.2, 0.93}, {0.8, -0.5, 0.33}, {-0.6, 0.7, -0.38}, {0.0, 0.0, 1.0}};
  for (double bound : {40.0, 150.0}) {
    for (const Vec3& d0 : dirs) {
      const Vec3 d = TestGrid::unit(d0);
      const double r = std::sqrt(bound * A);
      std::array<double, 12> side[2];
      for (int s = 0; s < 2; ++s) {
        const double rr = r * (s == 0 ? 1 - 2e-6 : 1 + 2e-6);
        Vec3 P{};
        for (int c = 0; c < 3; ++c) {
          P[c] = g.xct(c + 1, 5);
          for (int rr2 = 0; rr2 < 3; ++rr2) P[c] += g.panel_frame(1 + rr2 + 3 * c, 5) * rr * d[rr2];
        }
        const auto out = row_at(g, float(P[0]), float(P[1]), float(P[2]));
        const Vec3 l = local(g, 5, P);
        const auto ref = test::quadrature_integrals(g, 5, l[0], l[1], l[2]);
        for (int col = 1; col <= 12; ++col) {
          side[s][col - 1] = out(5, col);
          // fourth-order (columns 1, 7 in the middle class) or second-order truncation
          const bool fourth = (bound == 40.0 && s == 1) && (col == 1 || col == 7);
          const double trunc = fourth ? 2e-5 : (bound == 40.0 ? 2e-3 : 3e-4);
          EXPECT_NEAR(out(5, col), ref[col - 1], trunc * column_scale(col, A, r) + 1e-6 * std::fabs(ref[col - 1]))
              << "bound " << bound << " side " << s << " column " << col;
        }
      }
      for (int col = 1; col <= 12; ++col) {
        const double trunc = bound == 40.0 ? 2e-3 : 3e-4;
        EXPECT_NEAR(side[0][col - 1], side[1][col - 1], 2 * trunc * column_scale(col, A, r))
            << "bound " << bound << " column " << col;
      }
    }
  }
}

// The class comparisons are strict: r^2 = 40 A is middle class, r^2 = 150 A far class. On the
// normal of the unit square the two series differ in column 1 by the fourth-order term.
TEST(Vquadr, ClassBoundariesAndSeriesOnTheNormalOfTheUnitSquare) {
  TestGrid g = one_panel({0.5, 0.5, 0}, {0.5, -0.5, 0}, {-0.5, -0.5, 0}, {-0.5, 0.5, 0});
  ASSERT_FLOAT_EQ(g.panel_moments(1, 5), 1.0f);
  struct Case {
    float r2;
    bool far;
  } cases[] = {{40.0f, false}, {150.0f, true}, {400.0f, true}};
  for (const auto& c : cases) {
    const float r = std::sqrt(c.r2);
    ASSERT_EQ(r * r, c.r2);  // the comparison sees exactly the boundary value
    const auto out = row_at(g, 0.0f, 0.0f, r);
    const double far1 = 1 / r - 1 / (12 * std::pow(r, 3.0));
    const double far7 = 1 / (r * r) - 1 / (4 * std::pow(r, 4.0));
    // fourth-order terms on the normal: 3 T2 / r^5 + 105 T4 / r^9 with T2 = (M40+M04)/8 + M22/4
    const double m4 = 2.0 / 80 / 8 + 1.0 / 144 / 4;
    const double mid1 = far1 + 3 * m4 / std::pow(r, 5.0);
    const double mid7 = far7 + 15 * m4 / std::pow(r, 6.0);
    EXPECT_NEAR(out(5, 1), c.far ? far1 : mid1, 2e-7 / r) << c.r2;
    EXPECT_NEAR(out(5, 7), c.far ? far7 : mid7, 2e-7 / (r * r)) << c.r2;
    if (!c.far) {
      EXPECT_GT(std::fabs(mid1 - far1), 4e-7 / r);  // the two classes are distinguishable here
    }
    // symmetry of the square on its normal
    for (int col : {2, 3, 6, 8, 9, 12}) EXPECT_NEAR(out(5, col), 0.0f, 1e-9f) << col;
    EXPECT_FLOAT_EQ(out(5, 4), out(5, 5));
    EXPECT_FLOAT_EQ(out(5, 10), out(5, 11));
  }
}

TEST(Vquadr, PointsOnAndNextToThePanelPlane) {
  TestGrid g = one_panel({0.5, 0.5, 0}, {0.5, -0.5, 0}, {-0.5, -0.5, 0}, {-0.5, 0.5, 0});
  // At the centroid: dipole columns 0 (principal value), source columns finite; the source
  // integral of the unit square at its centre is 4 ln(1 + sqrt 2).
  auto c = row_at(g, 0, 0, 0);
  for (int col = 7; col <= 12; ++col) EXPECT_EQ(c(5, col), 0.0f) << col;
  EXPECT_NEAR(c(5, 1), 4 * std::log(1 + std::sqrt(2.0)), 1e-5);
  // Elsewhere in the plane: column 1 is the sum over the four rectangles that the point cuts
  // the square into, each with the point at a corner: F(a, b) = a asinh(b/a) + b asinh(a/b).
  auto F = [](double a, double b) { return a * std::asinh(b / a) + b * std::asinh(a / b); };
  const double x0 = 0.21, y0 = -0.13;
  const double exact = F(0.5 - x0, 0.5 - y0) + F(x0 + 0.5, 0.5 - y0) + F(0.5 - x0, y0 + 0.5) + F(x0 + 0.5, y0 + 0.5);
  auto inplane = row_at(g, float(x0), float(y0), 0.0f);
  EXPECT_NEAR(inplane(5, 1), exact, 1e-5);
  for (int col = 7; col <= 12; ++col) EXPECT_EQ(inplane(5, col), 0.0f) << col;
  // Just above and just below: the solid angle is nearly +2 pi and -2 pi.
  for (float z : {1e-3f, -1e-3f}) {
    auto o = row_at(g, 0.1f, 0.2f, z);
    EXPECT_NEAR(o(5, 7), std::copysign(2 * M_PI, z), 2e-2) << z;
  }
  // A point on a side of the panel and one on a corner: finite values, solid angle of a
  // half and a quarter plane seen from just above.
  auto side = row_at(g, 0.5f, 0.1f, 1e-4f);
  EXPECT_NEAR(side(5, 7), M_PI, 1e-2);
  auto corner = row_at(g, 0.5f, 0.5f, 1e-4f);
  EXPECT_NEAR(corner(5, 7), M_PI / 2, 1e-2);
  for (int col = 1; col <= 12; ++col) {
    EXPECT_TRUE(std::isfinite(side(5, col)));
    EXPECT_TRUE(std::isfinite(corner(5, col)));
  }
}

TEST(Vquadr, TriangleGivenWithTwoCoincidentCorners) {
  // corners 1 and 4 coincide: side 4 has zero length and is skipped
  TestGrid g = one_panel({0.2, 1.0, 0}, {1.0, 0.0, 0}, {0, 0, 0}, {0.2, 1.0, 0});
  EXPECT_EQ(g.panel_side_length(4, 5), 0.0f);
  for (const Vec3 p : {Vec3{0.3, 0.3, 0.25}, Vec3{1.0, 0.8, -0.3}}) {
    const Vec3 l = local(g, 5, p);
    const auto ref = test::quadrature_integrals(g, 5, l[0], l[1], l[2], 40);
    const auto out = row_at(g, float(p[0]), float(p[1]), float(p[2]));
    double big = 0;
    for (double v : ref) big = std::max(big, std::fabs(v));
    for (int col = 1; col <= 12; ++col) EXPECT_NEAR(out(5, col), ref[col - 1], 5e-6 * big) << col;
  }
}

TEST(Vquadr, SlotsWithoutPanelAreZeroAndEmptyModelIsAccepted) {
  TestGrid g = one_panel({0.5, 0.5, 0}, {0.5, -0.5, 0}, {-0.5, -0.5, 0}, {-0.5, 0.5, 0});
  FArray<float, 2> out(9, 12);
  out.fill(7.0f);
  vquadr(6, 0.0f, 0.0f, 0.0f, 9, influence_state.panels, out);  // border slots have xct at 0
  for (int k = 1; k <= 9; ++k) {
    if (k == 5) continue;
    for (int col = 1; col <= 12; ++col) EXPECT_EQ(out(k, col), 0.0f) << k << " " << col;
  }
  FArray<float, 2> none(0, 12);
  vquadr(6, 0.0f, 0.0f, 0.0f, 0, influence_state.panels, none);
}

// A closed cube of panels with outward normals: the solid angles of all panels sum to -4 pi
// inside, 0 outside and -2 pi at a panel's own centroid (the own panel giving 0), whatever
// classes the panels fall into.
TestGrid cube(int n, double side) {
  TestGrid g;
  const double h = side / n;
  // Each face: node (a, b) -> point; the grid directions are chosen so that the normal points out.
  auto face = [&](int axis, double sign) {
    g.add_patch(n, n, [=](int a, int b) {
      const double s = (a - 1) * h - side / 2, t = (b - 1) * h - side / 2;
      Vec3 p{};
      const int u = (axis + 1) % 3, v = (axis + 2) % 3;
      p[axis] = sign * side / 2;
      p[u] = sign > 0 ? s : t;
      p[v] = sign > 0 ? t : s;
      return p;
    });
  };
  for (int axis = 0; axis < 3; ++axis) {
    face(axis, 1.0);
    face(axis, -1.0);
  }
  g.build();
  return g;
}

TEST(Vquadr, SolidAngleIdentityOnClosedCube) {
  for (int n : {2, 6, 12}) {
    TestGrid g = cube(n, 2.0);
    // every normal points outward
    for (int k = 1; k <= g.view.ntot; ++k) {
      if (g.indom(k) == 0) continue;
      double dotp = 0;
      for (int c = 1; c <= 3; ++c) dotp += g.panel_frame(3 + 3 * (c - 1), k) * g.xct(c, k);
      ASSERT_GT(dotp, 0) << k;
    }
    struct Case {
      Vec3 p;
      double expect;
    } cases[] = {{{0, 0, 0}, -4 * M_PI},       {{0.7, -0.5, 0.3}, -4 * M_PI}, {{0.95, 0.9, -0.97}, -4 * M_PI},
                 {{2.5, 0.3, 0.1}, 0.0},        {{1.05, 0.2, -0.4}, 0.0},      {{6, -7, 9}, 0.0}};
    for (const auto& c : cases) {
      const auto out = row_at(g, float(c.p[0]), float(c.p[1]), float(c.p[2]));
      double sum = 0;
      for (int k = 1; k <= g.view.ntot; ++k) sum += out(k, 7);
      EXPECT_NEAR(sum, c.expect, 2e-3) << "n " << n << " point " << c.p[0] << " " << c.p[1] << " " << c.p[2];
    }
    // at a panel's centroid
    for (int k = 1; k <= g.view.ntot; ++k) {
      if (g.indom(k) == 0) continue;
      const auto out = row_at(g, g.xct(1, k), g.xct(2, k), g.xct(3, k));
      double sum = 0;
      for (int q = 1; q <= g.view.ntot; ++q) sum += out(q, 7);
      EXPECT_EQ(out(k, 7), 0.0f);
      EXPECT_NEAR(sum, -2 * M_PI, 2e-3) << "n " << n << " slot " << k;
      if (n > 2) break;
    }
  }
}

// Far from a skewed panel the series approach the point source A / r and the point dipole
// A z / r^3 at the area centroid (which the mean of the corners is not), with an error that
// falls as (size / r)^2 relative.
TEST(Vquadr, FarSeriesApproachThePointSource) {
  TestGrid g = one_panel({1.2, 0.9, 0}, {1.0, -0.1, 0}, {0, 0, 0}, {0.1, 1.1, 0});
  const double A = g.panel_moments(1, 5);
  const Vec3 d = TestGrid::unit({0.4, -0.3, 0.8});
  double prev[2] = {0, 0};
  for (double r : {20.0, 40.0, 80.0}) {
    Vec3 P{};
    for (int c = 0; c < 3; ++c) {
      P[c] = g.xct(c + 1, 5);
      for (int q = 0; q < 3; ++q) P[c] += g.panel_frame(1 + q + 3 * c, 5) * r * d[q];
    }
    const auto out = row_at(g, float(P[0]), float(P[1]), float(P[2]));
    const Vec3 l = local(g, 5, P);
    const double cx = g.panel_moments(2, 5) / A, cy = g.panel_moments(6, 5) / A;  // M10 / A, M01 / A
    const double rc = std::sqrt((l[0] - cx) * (l[0] - cx) + (l[1] - cy) * (l[1] - cy) + l[2] * l[2]);
    const double e1 = std::fabs(out(5, 1) / (A / rc) - 1);
    const double e7 = std::fabs(out(5, 7) / (A * l[2] / (rc * rc * rc)) - 1);
    EXPECT_LT(e1, 2e-3) << r;
    EXPECT_LT(e7, 5e-3) << r;
    if (prev[0] > 0) {
      EXPECT_NEAR(prev[0] / e1, 4.0, 0.5) << r;  // second-order approach
      EXPECT_NEAR(prev[1] / e7, 4.0, 0.5) << r;
    }
    prev[0] = e1;
    prev[1] = e7;
  }
}

// A half model (the part y >= 0 of a closed box, open on y = 0) with the mirror sum: the solid
// angles of direct plus mirror point add up to those of the whole closed box, and the
// difference columns vanish for a point in the plane y = 0.
TEST(Vquadr, MirrorSumsOfAHalfModelCloseTheSurface) {
  TestGrid g;
  const int n = 4;
  const double h = 2.0 / n;
  // x = +-1 faces (y in [0, 1]), z = +-1 faces, y = 1 face; outward normals
  g.add_patch(n / 2, n, [=](int a, int b) { return Vec3{1.0, (a - 1) * h, (b - 1) * h - 1}; });
  g.add_patch(n, n / 2, [=](int a, int b) { return Vec3{-1.0, (b - 1) * h, (a - 1) * h - 1}; });
  g.add_patch(n, n / 2, [=](int a, int b) { return Vec3{(a - 1) * h - 1, (b - 1) * h, 1.0}; });
  g.add_patch(n / 2, n, [=](int a, int b) { return Vec3{(b - 1) * h - 1, (a - 1) * h, -1.0}; });
  g.add_patch(n, n, [=](int a, int b) { return Vec3{(b - 1) * h - 1, 1.0, (a - 1) * h - 1}; });
  g.build();
  for (int k = 1; k <= g.view.ntot; ++k) {
    if (g.indom(k) == 0) continue;
    double dotp = 0;
    const double centre[3] = {0, 0.5, 0};
    for (int c = 1; c <= 3; ++c) dotp += g.panel_frame(3 + 3 * (c - 1), k) * (g.xct(c, k) - centre[c - 1]);
    ASSERT_GT(dotp, 0) << k;
  }
  const int N = g.view.ntot;
  const int sw[3] = {1, 1, 1};
  struct Case {
    Vec3 p;
    double expect;
  } cases[] = {{{0.2, 0.3, -0.1}, -4 * M_PI}, {{0.5, -0.6, 0.4}, -4 * M_PI}, {{0.1, 0.0, 0.2}, -4 * M_PI},
               {{0.3, 1.6, 0.2}, 0.0},        {{2.0, -0.5, 0.0}, 0.0}};
  for (const auto& c : cases) {
    FArray<float, 2> R1(N, 12), R2(N, 12), R3(N, 12), R4(N, 12);
    geticv(6, 1, float(c.p[0]), float(c.p[1]), float(c.p[2]), g.view.npatch, N, R1, R2, R3, R4, sw);
    double sum = 0, diff = 0;
    for (int k = 1; k <= N; ++k) {
      sum += R1(k, 7);
      diff += std::fabs(R3(k, 7));
    }
    EXPECT_NEAR(sum, c.expect, 2e-3) << c.p[0] << " " << c.p[1] << " " << c.p[2];
    if (c.p[1] == 0.0) {
      EXPECT_EQ(diff, 0.0);
    }
  }
}

// ----- block kernels of the near and middle classes ----------------------------------------

// Our logarithm against the library's in double precision over every binade of the positive
// finite floats, subnormals and the largest float included.
TEST(VquadrBlocks, LogarithmIsWithinAnUlpOverTheWholeRange) {
  double worst = 0;
  std::uint32_t worst_bits = 0;
  auto check = [&](std::uint32_t bits) {
    float x;
    std::memcpy(&x, &bits, 4);
    const double ref = std::log(double(x));
    const double got = detail::log_f(x);
    // one ulp of the float nearest to the exact value (at least the smallest normal's)
    const float rf = float(ref);
    const double ulp = std::max(double(std::nextafter(std::fabs(rf), INFINITY) - std::fabs(rf)), 1e-45);
    const double err = std::fabs(got - ref) / ulp;
    if (err > worst) {
      worst = err;
      worst_bits = bits;
    }
  };
  for (std::uint32_t b = 1; b < 0x7f800000u; b += 4099) check(b);
  // every float in [1/2, 2), where the result crosses 0 and the reduction switches
  for (std::uint32_t b = 0x3f000000u; b < 0x40000000u; b += 7) check(b);
  for (std::uint32_t b : {1u, 2u, 0x007fffffu, 0x00800000u, 0x3f3504f3u, 0x3f3504f4u, 0x3f800000u, 0x3f800001u,
                          0x3f7fffffu, 0x7f7fffffu})
    check(b);
  float x;
  std::memcpy(&x, &worst_bits, 4);
  EXPECT_LE(worst, 1.0) << "at " << x;
  EXPECT_EQ(detail::log_f(1.0f), 0.0f);
}

// A small set of panels in the structure-of-arrays layout of vquadr (only what the near and
// middle kernels read: corners, sides, moments), one slot per (panel, local point) case.
struct BlockCase {
  int shape;
  float x, y, z;
  const char* what;
};

struct Shapes {
  // corners clockwise about +zeta, centroid near the origin
  static constexpr int n = 4;
  float xi[n][4] = {{0.5f, 0.5f, -0.5f, -0.5f},          // unit square
                    {0.62f, 0.4f, -0.58f, -0.44f},       // skewed quadrilateral
                    {0.3f, 0.55f, -0.45f, 0.3f},         // triangle: corners 1 and 4 coincide
                    {2.0e-3f, 1.0e-3f, -2.2e-3f, -0.8e-3f}};  // a small panel
  float eta[n][4] = {{0.5f, -0.5f, -0.5f, 0.5f},
                     {0.47f, -0.52f, -0.43f, 0.48f},
                     {0.6f, -0.4f, -0.2f, 0.6f},
                     {1.5e-3f, -1.2e-3f, -1.0e-3f, 0.7e-3f}};
};

// Moments M(p, q) of a polygon (clockwise corners) by the side integrals, in double.
double polygon_moment(const float* xi, const float* eta, int p, int q) {
  static const double gx[5] = {-0.9061798459386640, -0.5384693101056831, 0.0, 0.5384693101056831,
                               0.9061798459386640};
  static const double gwt[5] = {0.2369268850561891, 0.4786286704993665, 0.5688888888888889, 0.4786286704993665,
                                0.2369268850561891};
  double s = 0;
  for (int k = 0; k < 4; ++k) {
    const int r = (k + 1) & 3;
    for (int g = 0; g < 5; ++g) {
      const double t = 0.5 * (1 + gx[g]);
      const double X = xi[k] + t * (xi[r] - xi[k]), Y = eta[k] + t * (eta[r] - eta[k]);
      s += 0.5 * gwt[g] * std::pow(X, p + 1) * std::pow(Y, q) / (p + 1) * (double(eta[r]) - eta[k]);
    }
  }
  return -s;
}

struct BlockSet {
  PanelSet ps;
  std::vector<float> lx, ly, lz;
  explicit BlockSet(const std::vector<BlockCase>& cases) {
    const Shapes sh;
    const auto n = cases.size();
    ps.n = int(n);
    ps.indom.assign(n, 1);
    for (auto& v : ps.xi) v.assign(n, 0.0f);
    for (auto& v : ps.eta) v.assign(n, 0.0f);
    for (auto& v : ps.side) v.assign(n, 0.0f);
    for (auto& v : ps.mom) v.assign(n, 0.0f);
    static const int pq[15][2] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {0, 1}, {1, 1}, {2, 1},
                                  {3, 1}, {0, 2}, {1, 2}, {2, 2}, {0, 3}, {1, 3}, {0, 4}};
    for (std::size_t i = 0; i < n; ++i) {
      const int s = cases[i].shape;
      for (int c = 0; c < 4; ++c) {
        ps.xi[c][i] = sh.xi[s][c];
        ps.eta[c][i] = sh.eta[s][c];
        const int r = (c + 1) & 3;
        ps.side[c][i] = float(std::hypot(double(sh.xi[s][r]) - sh.xi[s][c], double(sh.eta[s][r]) - sh.eta[s][c]));
      }
      for (int m = 0; m < 15; ++m) ps.mom[m][i] = float(polygon_moment(sh.xi[s], sh.eta[s], pq[m][0], pq[m][1]));
      lx.push_back(cases[i].x);
      ly.push_back(cases[i].y);
      lz.push_back(cases[i].z);
    }
  }
  // Runs a class kernel over `list`; returns the twelve columns of every slot (0 elsewhere).
  using Kernel = void (*)(const float*, const float*, const float*, const PanelSet&, const int*, int, float*,
                          std::size_t);
  std::vector<float> run(Kernel k, const std::vector<int>& list) const {
    const std::size_t ld = lx.size();
    std::vector<float> out(12 * ld, 0.0f);
    k(lx.data(), ly.data(), lz.data(), ps, list.data(), int(list.size()), out.data(), ld);
    return out;
  }
};

std::vector<BlockCase> near_cases() {
  return {
      {0, 0.1f, 0.2f, 0.3f, "above the square"},
      {0, 0.1f, 0.2f, -0.3f, "below the square"},
      {0, 0.21f, -0.13f, 0.0f, "in the plane, inside"},
      {0, 0.0f, 0.0f, 0.0f, "at the centroid"},
      {0, 1.3f, 0.5f, 0.0f, "in the plane on the line of a side, outside"},
      {0, 0.5f, 0.1f, 1e-4f, "just above a side"},
      {0, 0.5f, 0.1f, 0.0f, "in the plane on a side"},
      {0, 0.5f, 0.5f, 0.0f, "at a corner"},
      {0, 0.5f, 0.5f, 2e-3f, "just above a corner"},
      {0, 0.5f, 0.5f, 0.8f, "above a corner"},
      {0, 3.5f, -4.2f, 2.9f, "far in the near class"},
      {0, 0.0f, 0.0f, 6.2f, "on the normal, near the class bound"},
      {1, 0.05f, -0.1f, 0.12f, "skewed, close above"},
      {1, -0.9f, 0.7f, -0.45f, "skewed, beside and below"},
      {1, 0.62f, 0.47f, 0.0f, "skewed, at corner 1"},
      {1, 0.3f, 0.2f, 1e-8f, "skewed, inside the in-plane band"},
      {2, 0.3f, 0.3f, 0.25f, "triangle (a side of length 0)"},
      {2, 1.0f, 0.8f, -0.3f, "triangle, below and outside"},
      {2, 0.3f, 0.6f, 0.0f, "triangle, at the double corner"},
      {3, 1e-4f, 2e-4f, 5e-4f, "small panel, close above"},
      {3, 0.0f, 0.0f, 0.0f, "small panel, at its centroid"},
      {3, 8e-3f, -6e-3f, 4e-3f, "small panel, far in the near class"},
  };
}

// The block kernel agrees with the edge sums in double precision to a few float roundings of
// the largest source column (and of the largest dipole column) of the case. Far out in the
// near class and just above a side some columns are sums of large cancelling terms, which
// the scalar edge sums in single precision lose as well: there the bound widens to twice the
// error of those.
TEST(VquadrBlocks, NearKernelAgreesWithTheEdgeSumsInDoublePrecision) {
  const auto cases = near_cases();
  const BlockSet set(cases);
  std::vector<int> list(cases.size());
  for (std::size_t i = 0; i < list.size(); ++i) list[i] = int(i);
  const auto out = set.run(detail::near_class, list);
  const std::size_t ld = cases.size();
  int tight = 0;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto& c = cases[i];
    double xi[4], eta[4], d[4], res[12];
    float fxi[4], feta[4], fd[4], fres[12];
    for (int k = 0; k < 4; ++k) {
      xi[k] = fxi[k] = set.ps.xi[k][i];
      eta[k] = feta[k] = set.ps.eta[k][i];
      d[k] = fd[k] = set.ps.side[k][i];
    }
    const double eps = 1e-6 * std::sqrt(double(set.ps.mom[0][i]));
    detail::near_integrals<double>(c.x, c.y, c.z, xi, eta, d, eps, true, res);
    detail::near_integrals<float>(c.x, c.y, c.z, fxi, feta, fd, 1e-6f * std::sqrt(set.ps.mom[0][i]), true, fres);
    double big[2] = {0, 0};
    for (int col = 0; col < 12; ++col) big[col / 6] = std::max(big[col / 6], std::fabs(res[col]));
    for (int col = 0; col < 12; ++col) {
      const double got = out[col * ld + i];
      ASSERT_TRUE(std::isfinite(got)) << c.what << " column " << col + 1;
      const double single = std::fabs(double(fres[col]) - res[col]);
      if (single <= 2e-6 * big[col / 6]) ++tight;
      EXPECT_NEAR(got, res[col], 2e-6 * big[col / 6] + 2 * single) << c.what << " column " << col + 1;
      if (big[col / 6] == 0) {
        EXPECT_EQ(got, 0.0) << c.what << " column " << col + 1;
      }
    }
  }
  EXPECT_GT(tight, int(cases.size()) * 12 * 3 / 4);  // the wide bound is the exception
}

// Lanes are independent: a case gives the same bits alone in a block (15 padding lanes), at
// every lane of a full block, in the second block of a list, and in a reversed list.
TEST(VquadrBlocks, ResultsDoNotDependOnTheLaneOrTheBlock) {
  auto cases = near_cases();
  const int nreal = int(cases.size());
  // filler cases to shift the real ones through every lane position
  for (int f = 0; f < 2 * detail::kBlockLanes; ++f) cases.push_back({f % 3, 0.2f + 0.01f * f, -0.3f, 0.4f, "filler"});
  const BlockSet set(cases);
  const std::size_t ld = cases.size();
  struct Kernel {
    BlockSet::Kernel k;
    int cols[12];
    int ncols;
    const char* name;
  } kernels[] = {{detail::near_class, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 12, "near"},
                 {detail::mid_class, {0, 6}, 2, "middle"}};
  for (const auto& k : kernels) {
    // reference: each case alone
    std::vector<std::vector<float>> alone(nreal);
    for (int i = 0; i < nreal; ++i) {
      const auto out = set.run(k.k, {i});
      for (int c = 0; c < k.ncols; ++c) alone[i].push_back(out[k.cols[c] * ld + i]);
    }
    auto same = [&](const std::vector<float>& out, int i, const char* how, int shift) {
      for (int c = 0; c < k.ncols; ++c) {
        const float v = out[k.cols[c] * ld + i];
        EXPECT_EQ(std::memcmp(&v, &alone[i][c], 4), 0)
            << k.name << " " << cases[i].what << " column " << k.cols[c] + 1 << " " << how << " " << shift;
      }
    };
    for (int shift = 0; shift <= detail::kBlockLanes + 3; ++shift) {
      std::vector<int> list;
      for (int f = 0; f < shift; ++f) list.push_back(nreal + f);
      for (int i = 0; i < nreal; ++i) list.push_back(i);
      const auto out = set.run(k.k, list);
      for (int i = 0; i < nreal; ++i) same(out, i, "after fillers", shift);
    }
    std::vector<int> rev;
    for (int i = nreal - 1; i >= 0; --i) rev.push_back(i);
    const auto out = set.run(k.k, rev);
    for (int i = 0; i < nreal; ++i) same(out, i, "reversed", 0);
  }
}

// The middle-class kernel gives the scalar fourth-order series bit for bit.
TEST(VquadrBlocks, MiddleKernelIsTheScalarSeries) {
  std::vector<BlockCase> cases;
  for (int i = 0; i < 37; ++i) {
    const float a = 0.37f * float(i), r = 7.0f + 0.13f * float(i);
    cases.push_back({i % 3, r * std::cos(a), r * std::sin(a) * 0.6f, r * (0.8f - 0.04f * float(i)), "mid"});
  }
  const BlockSet set(cases);
  std::vector<int> list(cases.size());
  for (std::size_t i = 0; i < list.size(); ++i) list[i] = int(i);
  const auto out = set.run(detail::mid_class, list);
  const std::size_t ld = cases.size();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    auto M = [&](int p, int q) { return set.ps.mom[detail::moment_index(p, q)][i]; };
    float res[12];
    detail::mid_columns<float>(cases[i].x, cases[i].y, cases[i].z, M, res);
    EXPECT_EQ(out[i], res[0]) << i;
    EXPECT_EQ(out[6 * ld + i], res[6]) << i;
  }
}

// The set-up and solver programs may run with halting on invalid operations, division by zero
// and overflow: no lane of the class kernels (skipped sides, padding lanes, the untaken arm of
// a choice) and no slot of the slot pass (a field point at a centroid, slots without panel)
// may raise one. Field points at every centroid, on and next to the planes, at corners and
// on sides of a cube whose slots fall into all three classes, with a degenerate triangle
// added.
TEST(VquadrBlocks, NoFloatingPointExceptionAnywhere) {
  TestGrid g = cube(6, 2.0);
  g.add_patch(1, 1, [](int a, int b) {  // corners 1 and 4 coincide
    if (a == 2 && b == 2) return Vec3{3.2, 1.0, 0.0};
    if (a == 2 && b == 1) return Vec3{4.0, 0.0, 0.0};
    if (a == 1 && b == 1) return Vec3{3.0, 0.0, 0.0};
    return Vec3{3.2, 1.0, 0.0};
  });
  g.build();
  const int N = g.view.ntot;
  std::vector<Vec3> pts;
  for (int k = 1; k <= N; ++k)
    if (g.indom(k) != 0) pts.push_back({g.xct(1, k), g.xct(2, k), g.xct(3, k)});
  const Vec3 extra[] = {{1.0, 1.0, 1.0},  {1.0, 1.0 / 3, 0.2}, {1.0 + 1e-7, 0.1, 0.1}, {0.0, 0.0, 0.0},
                        {3.2, 1.0, 0.0},  {3.5, 0.5, 0.0},     {3.5, 0.5, 1e-6},       {0.0, 0.0, 1e-30},
                        {1e3, -2e3, 5e2}, {3.0, 0.0, 0.0}};
  for (const Vec3& p : extra) pts.push_back(p);
  FArray<float, 2> out(N, 12), R1(N, 12), R2(N, 12), R3(N, 12), R4(N, 12);
  const int all[3] = {1, 1, 1};
  int raised = 0;
  for (const Vec3& p : pts) {
    std::feclearexcept(FE_ALL_EXCEPT);
    vquadr(6, float(p[0]), float(p[1]), float(p[2]), N, influence_state.panels, out);
    geticv(6, 1, float(p[0]), float(p[1]), float(p[2]), g.view.npatch, N, R1, R2, R3, R4, all);
    getic0(6, 1, float(p[0]), float(p[1]), float(p[2]), g.view.npatch, N, R1, R2, R3, R4, all);
    if (std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW) != 0) {
      ++raised;
      ADD_FAILURE() << "exception at " << p[0] << " " << p[1] << " " << p[2] << ": invalid "
                    << (std::fetestexcept(FE_INVALID) != 0) << " divide " << (std::fetestexcept(FE_DIVBYZERO) != 0)
                    << " overflow " << (std::fetestexcept(FE_OVERFLOW) != 0);
      if (raised > 5) break;
    }
  }
  std::feclearexcept(FE_ALL_EXCEPT);
}

}  // namespace
}  // namespace kelvo::setup
