// The geometry of the off-body point set-up: triangle and quadrilateral areas, the element
// containment test, the inverse bilinear map, and the list builders of the evaluation points,
// interpolation entries and added panels.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "panel_model/panel_model.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"

#include "setup/offbody.hpp"

namespace kelvo::setup::test {
namespace {

TEST(OffbodyGeometry, TriangleAreaSquaredIsHeronsAndNeverNegative) {
  const float a[2] = {0, 0}, b[2] = {3, 0}, c[2] = {0, 4};
  EXPECT_NEAR(tri_area_sq(a, b, c), 36.0f, 1e-3f);
  // collinear points: rounding may make s(s-a)(s-b)(s-c) negative; the result stays 0 or more
  const float d[2] = {0.1f, 0.3f}, e[2] = {0.2f, 0.6f}, f[2] = {0.7f, 2.1f};
  EXPECT_GE(tri_area_sq(d, e, f), 0.0f);
  EXPECT_LT(tri_area_sq(d, e, f), 1e-6f);
  const float q1[2] = {0, 0}, q2[2] = {2, 0}, q3[2] = {2, 1}, q4[2] = {0, 1};
  EXPECT_NEAR(quad_area(q1, q2, q3, q4), 2.0f, 1e-5f);
}

struct Containment {
  const char* name;
  float x, y;
  bool inside;
};

class QuadContains : public ::testing::TestWithParam<Containment> {};

TEST_P(QuadContains, PointsInsideOnTheBorderAndOutside) {
  // a trapezoid: (0,0) (2,0) (1.5,1) (0.5,1)
  const float c[4][2] = {{0, 0}, {2, 0}, {1.5f, 1}, {0.5f, 1}};
  const Containment& t = GetParam();
  const float p[2] = {t.x, t.y};
  EXPECT_EQ(quad_contains(c, p), t.inside);
}

INSTANTIATE_TEST_SUITE_P(OffbodyGeometry, QuadContains,
                         ::testing::Values(Containment{"centre", 1.0f, 0.5f, true},
                                           Containment{"corner", 2.0f, 0.0f, true},
                                           Containment{"on_slanted_side", 1.75f, 0.5f, true},
                                           Containment{"just_outside_slanted_side", 1.8f, 0.5f, false},
                                           Containment{"above", 1.0f, 1.1f, false},
                                           Containment{"far_away", 10.0f, -3.0f, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OffbodyGeometry, ZeroAreaElementHoldsNoPoint) {
  const float c[4][2] = {{0, 0}, {1, 0}, {1, 0}, {0, 0}};
  const float p[2] = {0.5f, 0};
  EXPECT_FALSE(quad_contains(c, p));
}

struct Quad {
  const char* name;
  float q[4][2];
};

class BilinearInverse : public ::testing::TestWithParam<Quad> {};

// The forward map of (u, v) lands on P; the inverse gives (u, v) back, inside the unit square
// and beyond it (the sheet-border points use u or v below 0).
TEST_P(BilinearInverse, InvertsTheForwardMap) {
  const Quad& c = GetParam();
  const float uv[][2] = {{0.3f, 0.7f}, {0.0f, 0.0f}, {1.0f, 1.0f}, {0.9f, 0.1f}, {-0.4f, 0.5f}, {0.5f, -0.6f}};
  for (const auto& t : uv) {
    const float u = t[0], v = t[1];
    float p[2];
    for (int d = 0; d < 2; ++d)
      p[d] = (1 - u) * (1 - v) * c.q[0][d] + u * (1 - v) * c.q[1][d] + u * v * c.q[2][d] + (1 - u) * v * c.q[3][d];
    float ru = 9, rv = 9;
    ASSERT_EQ(bilinear_local_coord(c.q, p, ru, rv), 0) << u << " " << v;
    EXPECT_NEAR(ru, u, 1e-4f) << u << " " << v;
    EXPECT_NEAR(rv, v, 1e-4f) << u << " " << v;
  }
}

INSTANTIATE_TEST_SUITE_P(OffbodyGeometry, BilinearInverse,
                         ::testing::Values(Quad{"unit_square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
                                           Quad{"parallelogram", {{1, 1}, {3, 1.5f}, {3.5f, 3}, {1.5f, 2.5f}}},
                                           Quad{"trapezoid", {{0, 0}, {2, 0}, {1.5f, 1}, {0.5f, 1}}},
                                           Quad{"general", {{0, 0}, {2, 0.2f}, {2.4f, 1.8f}, {-0.2f, 1.2f}}},
                                           Quad{"rotated", {{0, 0}, {0, 1}, {-1, 1}, {-1, 0}}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Trapezoids whose two v sides are parallel, turned and placed as the elements of a polar or
// curved free-surface grid are: the quadratic coefficient of the inverse is rounding noise
// there. The point mapped back from the (u, v) found reproduces the point to single-precision
// rounding, also with every corner moved by one ulp.
TEST(OffbodyGeometry, NearTrapezoidsMapBackOntoThePoint) {
  const double pi = 3.14159265358979323846;
  int cases = 0;
  for (double turn : {0.1, 0.7, 1.3, 2.9, 4.4}) {
    for (int nudge = 0; nudge < 3; ++nudge) {
      // v sides from (0, 0) to (0, 0.2) and from (0.3, -0.05) to (0.3, 0.3): parallel
      const double local[4][2] = {{0.0, 0.0}, {0.3, -0.05}, {0.3, 0.3}, {0.0, 0.2}};
      float q[4][2];
      for (int k = 0; k < 4; ++k) {
        const double x = local[k][0], y = local[k][1];
        q[k][0] = static_cast<float>(1.3 + x * std::cos(turn) - y * std::sin(turn));
        q[k][1] = static_cast<float>(0.9 + x * std::sin(turn) + y * std::cos(turn));
        for (int d = 0; d < 2; ++d)
          if (nudge == 1) q[k][d] = std::nextafter(q[k][d], (k + d) % 2 == 0 ? 10.0f : -10.0f);
          else if (nudge == 2) q[k][d] = std::nextafter(q[k][d], 10.0f);
      }
      for (const auto& t : {std::array<double, 2>{0.5, 0.5}, {0.1, 0.9}, {0.93, 0.07}, {0.33, 0.61}}) {
        const double u = t[0], v = t[1];
        double pd[2];
        for (int d = 0; d < 2; ++d)
          pd[d] = (1 - u) * (1 - v) * q[0][d] + u * (1 - v) * q[1][d] + u * v * q[2][d] + (1 - u) * v * q[3][d];
        const float p[2] = {static_cast<float>(pd[0]), static_cast<float>(pd[1])};
        float ru = 9, rv = 9;
        ASSERT_EQ(bilinear_local_coord(q, p, ru, rv), 0);
        for (int d = 0; d < 2; ++d) {
          const double back = (1 - ru) * (1 - rv) * q[0][d] + ru * (1 - rv) * q[1][d] + ru * rv * q[2][d] +
                              (1 - ru) * rv * q[3][d];
          // a few roundings of coordinates of about 1.5
          EXPECT_NEAR(back, p[d], 8 * std::numeric_limits<float>::epsilon() * 2.0)
              << "turn " << turn / pi << " pi, nudge " << nudge << ", (u, v) = " << u << " " << v;
        }
        ++cases;
      }
    }
  }
  EXPECT_EQ(cases, 60);
}

TEST(OffbodyGeometry, DegenerateQuadrilateralFails) {
  const float q[4][2] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}};
  const float p[2] = {0.5f, 0.5f};
  float u = 3, v = 3;
  EXPECT_EQ(bilinear_local_coord(q, p, u, v), 1);
  EXPECT_EQ(u, 0.0f);
  EXPECT_EQ(v, 0.0f);
}

class OffbodyLists : public ::testing::Test {
 protected:
  void SetUp() override { offbody_points = {}; }
  void TearDown() override { offbody_points = {}; }
};

TEST_F(OffbodyLists, EvaluationBlocksOfSeven) {
  const float dx = 0.1f, dy = 0.2f, dz = 0.3f;
  const float deep[3] = {1, 2, -1}, shallow[3] = {1, 0.1f, -0.2f};
  addNewIntegralPoints(6, deep, dx, dy, dz, 0);
  addNewIntegralPoints(6, shallow, dx, dy, dz, 1);
  const FArray<float, 2>& e = offbody_points.xev;
  ASSERT_EQ(e.extent(2), 14);
  const float expected[14][3] = {
      // deep: the point, x -+, y -+, z -+
      {1, 2, -1}, {0.9f, 2, -1}, {1.1f, 2, -1}, {1, 1.8f, -1}, {1, 2.2f, -1}, {1, 2, -1.3f}, {1, 2, -0.7f},
      // shallow in a half model: y - dy below the symmetry plane is put on it; |z| < dz gives
      // the z points 1.5 z and 0.5 z, both below the free surface
      {1, 0.1f, -0.2f}, {0.9f, 0.1f, -0.2f}, {1.1f, 0.1f, -0.2f}, {1, 0.0f, -0.2f}, {1, 0.3f, -0.2f},
      {1, 0.1f, -0.3f}, {1, 0.1f, -0.1f}};
  for (int j = 1; j <= 14; ++j)
    for (int d = 1; d <= 3; ++d) EXPECT_NEAR(e(d, j), expected[j - 1][d - 1], 1e-6f) << j << " " << d;
}

TEST_F(OffbodyLists, SharedCornerUnknownsGetOnePanel) {
  LocalCoord c;
  c.nodes = {11, 12, 22, 21};
  c.u = 0.25f;
  c.v = 0.5f;
  c.quadrant = 3;
  addNewContlPanel(6, c);
  int is_new = 0;
  int next = 8;
  for (int i = 1; i <= 4; ++i) {
    addNewOffPan(6, i, c.nodes[i - 1], next, 1, is_new);
    EXPECT_EQ(is_new, 1);
    next += 14;
  }
  c.nodes = {12, 13, 23, 22};
  addNewContlPanel(6, c);
  std::vector<int> made;
  for (int i = 1; i <= 4; ++i) {
    addNewOffPan(6, i, c.nodes[i - 1], next, 2, is_new);
    made.push_back(is_new);
    if (is_new) next += 14;
  }
  EXPECT_EQ(made, (std::vector<int>{0, 1, 1, 0}));
  const OffbodyPointsModule& o = offbody_points;
  ASSERT_EQ(o.apannod.size(), 6);
  const int nodes[6] = {11, 12, 22, 21, 13, 23}, first[6] = {8, 22, 36, 50, 64, 78};
  for (int k = 1; k <= 6; ++k) {
    EXPECT_EQ(o.apannod(k), nodes[k - 1]);
    EXPECT_EQ(o.apanev(k), first[k - 1]);
  }
  const int apan2[4] = {2, 5, 6, 3};
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(o.intapan(i, 1), i);
    EXPECT_EQ(o.intapan(i, 2), apan2[i - 1]);
    EXPECT_EQ(o.intnod(i, 2), c.nodes[i - 1]);
  }
  EXPECT_FLOAT_EQ(o.intuv(1, 1), 0.25f);
  EXPECT_EQ(o.intquad(2), 3);
}

// The point list file read back without a grid (no free-surface element, no wet hull): every
// point is evaluated directly.
struct PointFile {
  const char* name;
  const char* text;        // nullptr: no file
  int status;              // 0 read, else the run stops
  const char* expected;    // a listing line (without the leading blank) or the count of points
};

class PointFileRead : public OffbodyLists, public ::testing::WithParamInterface<PointFile> {};

TEST_P(PointFileRead, CountsAndFaults) {
  const PointFile& c = GetParam();
  panel_model::grid = {};
  std::filesystem::remove("xoffbody.lis");
  if (c.text != nullptr) std::ofstream("xoffbody.lis") << c.text;
  const int lis = 60;
  fio::OpenSpec spec;
  spec.file = "offbody.lis";
  spec.status = "REPLACE";
  ASSERT_EQ(fio::OPEN(lis, spec), 0);
  const int status = run_until_stop([&] { OffbodyPoint_Setup(lis, 0, 0, 0, 0, 2); });
  (void)fio::CLOSE(lis);
  std::ifstream in("offbody.lis");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(status != 0, c.status != 0) << text.str();
  EXPECT_NE(text.str().find(c.expected), std::string::npos) << text.str();
  if (c.status == 0) {
    EXPECT_EQ(offbody_points.NEV, 7 * offbody_points.NOFF);
    EXPECT_EQ(offbody_points.NINT, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    OffbodyLists, PointFileRead,
    ::testing::Values(
        PointFile{"two_points", "2 0.01 0.01 0.01 0.75 1.0\n1 1 -5\n2 2 -5\n", 0,
                  "No. of points to evaluate potential     :      14"},
        // a smaller count reads only that many points
        PointFile{"count_below_the_lines", "1 0.01 0.01 0.01 0.75 1.0\n1 1 -5\n2 2 -5\n", 0,
                  "No. of points to evaluate potential     :       7"},
        PointFile{"empty_list", "0 0.01 0.01 0.01 0.75 1.0\n", 0, "No. of points using interpolation       :       0"},
        PointFile{"count_above_the_lines", "3 0.01 0.01 0.01 0.75 1.0\n1 1 -5\n2 2 -5\n", 1,
                  "\n   Offbody point input file contains error!"},
        PointFile{"bad_number", "2 0.01 0.01 0.01 0.75 1.0\n1 x -5\n2 2 -5\n", 1,
                  "\n   Offbody point input file contains error!"},
        PointFile{"too_many", "10001 0.01 0.01 0.01 0.75 1.0\n", 1,
                  "\n   No. of Offbody points can not be more than 10000."},
        PointFile{"no_file", nullptr, 1, "ERROR: The file xoffbody.lis does not exist!!!"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OffbodyLists, EmptyListHasNoNameLine) {
  panel_model::grid = {};
  std::ofstream("xoffbody.lis") << "0 0.01 0.01 0.01 0.75 1.0\n";
  fio::OpenSpec spec;
  spec.file = "empty.lis";
  spec.status = "REPLACE";
  ASSERT_EQ(fio::OPEN(61, spec), 0);
  ASSERT_EQ(run_until_stop([] { OffbodyPoint_Setup(61, 0, 0, 0, 0, 0); }), 0);
  (void)fio::CLOSE(61);
  std::ifstream in("empty.lis");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("Off-body points"), std::string::npos);
  EXPECT_EQ(text.str().find("Name"), std::string::npos);
}

}  // namespace
}  // namespace kelvo::setup::test
