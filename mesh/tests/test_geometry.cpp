// Curve resampling, panel aspect ratio and placement of points.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "mesh/mesh.hpp"

namespace kelvo::mesh {
namespace {

struct Poly {
  std::vector<float> x, y, z;
};

Poly resample(Poly in, int n_out) {
  const int n_in = static_cast<int>(in.x.size());
  const std::size_t n = std::max<std::size_t>(n_in, n_out);
  in.x.resize(n);
  in.y.resize(n);
  in.z.resize(n);
  std::vector<float> s(n), wx(n), wy(n), wz(n);
  resample_curve(n_in, in.x.data(), in.y.data(), in.z.data(), n_out, s.data(), wx.data(), wy.data(), wz.data());
  in.x.resize(n_out);
  in.y.resize(n_out);
  in.z.resize(n_out);
  return in;
}

TEST(MeshResampleCurve, StraightUnevenLineGivesQuarters) {
  const Poly out = resample({{0.0f, 1.0f, 4.0f}, {0, 0, 0}, {0.0f, 2.0f, 8.0f}}, 5);
  // length sqrt(80); quarters along the line (1, 0, 2)
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(out.x[i], static_cast<float>(i), 1e-5f) << i;
    EXPECT_NEAR(out.z[i], 2.0f * static_cast<float>(i), 1e-5f) << i;
  }
  EXPECT_EQ(out.x[0], 0.0f);
  EXPECT_EQ(out.x[4], 4.0f);  // the last point is the last input point exactly
}

TEST(MeshResampleCurve, EvenInputOfSameCountComesBackUnchanged) {
  const Poly in{{0.0f, 0.5f, 1.0f, 1.5f}, {1.0f, 1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 0.0f}};
  const Poly out = resample(in, 4);
  EXPECT_EQ(out.x, in.x);
  EXPECT_EQ(out.y, in.y);
}

TEST(MeshResampleCurve, RepeatedPointsAndCornersAreKept) {
  // an L-shaped line with a repeated corner: 3 output points land on both ends and the corner
  const Poly out = resample({{0.0f, 1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {0, 0, 0, 0}}, 3);
  EXPECT_EQ(out.x, (std::vector<float>{0.0f, 1.0f, 1.0f}));
  EXPECT_EQ(out.y, (std::vector<float>{0.0f, 0.0f, 1.0f}));
}

TEST(MeshResampleCurve, OutputPointsLieOnTheInputPolyline) {
  // a bent line: each output point lies on one of the two segments
  const Poly out = resample({{0.0f, 3.0f, 3.0f}, {0.0f, 0.0f, 1.0f}, {0, 0, 0}}, 7);
  for (int i = 0; i < 7; ++i) {
    const bool on_first = std::fabs(out.y[i]) < 1e-6f && out.x[i] >= 0.0f && out.x[i] <= 3.0f;
    const bool on_second = std::fabs(out.x[i] - 3.0f) < 1e-6f && out.y[i] >= 0.0f && out.y[i] <= 1.0f;
    EXPECT_TRUE(on_first || on_second) << i;
  }
  EXPECT_NEAR(out.x[1], 4.0f / 6.0f, 1e-6f);  // spacing is a sixth of the chord length 4
}

TEST(MeshResampleCurve, SinglePointGivesCopies) {
  const Poly out = resample({{2.0f}, {3.0f}, {4.0f}}, 3);
  EXPECT_EQ(out.x, (std::vector<float>{2.0f, 2.0f, 2.0f}));
  EXPECT_EQ(out.z, (std::vector<float>{4.0f, 4.0f, 4.0f}));
}

// Grid of (n1+1) x (n2+1) nodes in the plane z = 0 from a node function.
template <class F>
float ratio_of(int n1, int n2, F node) {
  std::vector<float> x, y, z;
  for (int j = 0; j <= n2; ++j)
    for (int i = 0; i <= n1; ++i) {
      const auto [px, py] = node(i, j);
      x.push_back(px);
      y.push_back(py);
      z.push_back(0.0f);
    }
  return grid_aspect_ratio(x.data(), y.data(), z.data(), n1, n2);
}

TEST(MeshGridAspectRatio, TableOfShapes) {
  struct Case {
    const char* what;
    int n1, n2;
    std::function<std::pair<float, float>(int, int)> node;
    float expect, tol;
  };
  const std::vector<Case> cases = {
      {"unit square", 1, 1, [](int i, int j) { return std::pair{float(i), float(j)}; }, 0.5f, 1e-6f},
      {"large square", 1, 1, [](int i, int j) { return std::pair{1e3f * i, 1e3f * j}; }, 0.5f, 1e-6f},
      {"1 x 100 rectangle", 1, 1, [](int i, int j) { return std::pair{100.0f * i, float(j)}; }, 0.01f, 1e-4f},
      {"corners on one line", 1, 1, [](int i, int j) { return std::pair{float(i + 2 * j), 0.0f}; }, -1.0f, 0.0f},
      {"no panel", 0, 3, [](int i, int j) { return std::pair{float(i), float(j)}; }, 0.0f, 0.0f},
      // 3 x 1 grid: two good squares and one collapsed panel at the end
      {"one bad panel", 3, 1,
       [](int i, int j) { return std::pair{float(std::min(i, 2)) + (i == 3 ? 1e-4f : 0.0f), float(j)}; }, -1.0f,
       0.0f},
      // best panel wins: a square next to a 1 x 4 rectangle
      {"largest ratio", 2, 1, [](int i, int j) { return std::pair{i == 2 ? 5.0f : float(i), float(j)}; }, 0.5f,
       1e-6f},
  };
  for (const Case& c : cases) EXPECT_NEAR(ratio_of(c.n1, c.n2, c.node), c.expect, c.tol) << c.what;
}

TEST(MeshTransformPoint, OrderOfRotationAndShift) {
  struct Case {
    const char* what;
    Placement pl;
    float p[3];
    float expect[3];
  };
  const float q = 3.14159265f / 2.0f;
  const std::vector<Case> cases = {
      {"shift only", {1, 2, 3, 0, 0, 0, false}, {1, 1, 1}, {0, -1, -2}},
      {"rotz 90 after shift", {1, 0, 0, 0, 0, q, false}, {2, 0, 0}, {0, 1, 0}},
      {"rotz 90 then shift", {1, 0, 0, 0, 0, q, true}, {2, 0, 0}, {-1, 2, 0}},
      // positive trim puts the bow (x > 0) down
      {"trim 90", {0, 0, 0, 0, q, 0, false}, {1, 0, 0}, {0, 0, -1}},
      // positive heel about x takes +y to +z
      {"heel 90", {0, 0, 0, q, 0, 0, false}, {0, 1, 0}, {0, 0, 1}},
  };
  for (const Case& c : cases) {
    float x = c.p[0], y = c.p[1], z = c.p[2];
    transform_point(x, y, z, c.pl);
    EXPECT_NEAR(x, c.expect[0], 1e-6f) << c.what;
    EXPECT_NEAR(y, c.expect[1], 1e-6f) << c.what;
    EXPECT_NEAR(z, c.expect[2], 1e-6f) << c.what;
  }
}

}  // namespace
}  // namespace kelvo::mesh
