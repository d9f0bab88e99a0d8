// Panel-to-face matching: covering measure, orientation and opposite tests at their bounds,
// mirror images, the order among equal distances, the end of the search when every entry has
// been tried, and the spatial index giving the full scan's matches.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "stru/match_panel.hpp"

namespace kelvo::stru {
namespace {

using Vec = std::array<float, 3>;

// Square panels of side `side` in planes normal to z (normal +z), centred at the given points.
PanelGeometry squares(const std::vector<Vec>& centres, float side = 1.0F) {
  PanelGeometry p;
  p.resize(static_cast<int>(centres.size()));
  const float h = side / 2.0F;
  const float dx[4] = {-h, h, h, -h}, dy[4] = {-h, -h, h, h};
  for (int k = 1; k <= p.n; ++k) {
    const Vec& c = centres[static_cast<std::size_t>(k - 1)];
    for (int a = 1; a <= 3; ++a) p.centroid(a, k) = c[a - 1];
    p.normal(1, k) = 0.0F;
    p.normal(2, k) = 0.0F;
    p.normal(3, k) = 1.0F;
    for (int i = 1; i <= 4; ++i) {
      p.corners(1, i, k) = c[0] + dx[i - 1];
      p.corners(2, i, k) = c[1] + dy[i - 1];
      p.corners(3, i, k) = c[2];
    }
    p.area(k) = side * side;
  }
  return p;
}

// nx by ny unit squares at z = 0 with centres (i, j, 0), i = 0..nx-1, j = 0..ny-1.
PanelGeometry grid(int nx, int ny, float y0 = 0.0F) {
  std::vector<Vec> c;
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) c.push_back({static_cast<float>(i), y0 + static_cast<float>(j), 0.0F});
  return squares(c);
}

MatchResult match(const PanelGeometry& p, std::vector<int> images, const Vec& normal, const Vec& point,
                  int reflection = 0, float distol = 50.0F, float angtol = 40.0F) {
  MatchResult r;
  r.match = -99;
  MATCH_PANEL(p, p.n, static_cast<int>(images.size()), images, normal, reflection, point, distol, angtol, r);
  return r;
}

int total(const MatchResult& r) { return r.distance_misses + r.orientation_misses + r.opposite_misses; }

// Face normal at angle theta (degrees) from +z whose product with +z gives exactly theta.
Vec tilted(float theta) {
  const double c = std::cos(theta * std::acos(-1.0) / 180.0);
  float q = static_cast<float>(c);
  for (int step = 0; step < 200 && match_angle(q) != theta; ++step)
    q = std::nextafter(q, match_angle(q) > theta ? 2.0F : -2.0F);
  EXPECT_EQ(match_angle(q), theta);
  return {std::sqrt(1.0F - q * q), 0.0F, q};
}

TEST(OverlapMeasure, TrianglesAgainstTheStoredArea) {
  // Reference: the sum of the triangle areas from cross products in double.
  const PanelGeometry p = squares({{0.0F, 0.0F, 0.0F}}, 2.0F);
  auto reference = [&](const Vec& pt, double area) {
    double sum = 0.0;
    for (int i = 1; i <= 4; ++i) {
      const int j = i % 4 + 1;
      double a[3], b[3];
      for (int x = 0; x < 3; ++x) {
        a[x] = static_cast<double>(p.corners(x + 1, i, 1)) - pt[x];
        b[x] = static_cast<double>(p.corners(x + 1, j, 1)) - pt[x];
      }
      const double cx = a[1] * b[2] - a[2] * b[1], cy = a[2] * b[0] - a[0] * b[2], cz = a[0] * b[1] - a[1] * b[0];
      sum += 0.5 * std::sqrt(cx * cx + cy * cy + cz * cz);
    }
    return sum / area - 1.0;
  };
  const std::vector<int> images = {1};
  for (const Vec& pt : std::vector<Vec>{{0.0F, 0.0F, 0.0F}, {0.3F, -0.7F, 0.0F}, {2.0F, 0.0F, 0.0F},
                                         {1.5F, 1.5F, 0.0F}, {0.0F, 0.0F, 0.5F}, {-3.0F, 0.25F, -1.0F}}) {
    EXPECT_NEAR(OVERLAP_MEASURE(p, 1, images, 1, pt), reference(pt, 4.0), 2e-6 * (1.0 + reference(pt, 4.0)))
        << pt[0] << " " << pt[1] << " " << pt[2];
  }
  PanelGeometry stored = p;
  stored.area(1) = 8.0F;   // the stored area counts, not the corners
  EXPECT_NEAR(OVERLAP_MEASURE(stored, 1, images, 1, {0.0F, 0.0F, 0.0F}), -0.5, 1e-6);
}

TEST(MatchPanel, InsideTheNearestPanelMatchesAtOnce) {
  const PanelGeometry p = grid(6, 6);
  const MatchResult r = match(p, {1}, {0, 0, 1}, {2.2F, 3.1F, 0.0F});
  EXPECT_EQ(r.match, 3 * 6 + 3);
  EXPECT_EQ(total(r), 0);
}

TEST(MatchPanel, OrientationAndOppositeBounds) {
  // One panel: each case is decided in attempt 1, and the search ends there.
  const PanelGeometry p = squares({{2.0F, 3.0F, 0.0F}});
  const Vec point = {2.2F, 3.1F, 0.0F};
  const Vec down = {0.0F, 0.0F, -1.0F};
  const struct Case {
    Vec normal;
    float angtol;
    int reflection;
    int match, orientation, opposite;
  } cases[] = {
      {tilted(40.0F), 40.0F, 0, 1, 0, 0},
      {tilted(40.0F), std::nextafter(40.0F, 0.0F), 0, 0, 1, 0},
      {tilted(140.0F), 40.0F, 0, 0, 1, 0},    // 180 - 40 < 140 fails: not an opposite miss
      {tilted(140.5F), 40.0F, 0, 0, 0, 1},
      {{0.0F, 0.0F, 1.0F}, 40.0F, 1, 0, 0, 1},   // the reflection turns the face around
      {down, 40.0F, 0, 0, 0, 1},
      {down, 40.0F, 1, 1, 0, 0},
  };
  int row = 0;
  for (const Case& c : cases) {
    const MatchResult r = match(p, {1}, c.normal, point, c.reflection, 50.0F, c.angtol);
    SCOPED_TRACE("case " + std::to_string(row++));
    EXPECT_EQ(r.match, c.match);
    EXPECT_EQ(r.orientation_misses, c.orientation);
    EXPECT_EQ(r.opposite_misses, c.opposite);
    EXPECT_EQ(r.distance_misses, 0);
  }
}

TEST(MatchPanel, TwentyFiveRejectedAttempts) {
  const PanelGeometry p = grid(6, 6);
  const MatchResult r = match(p, {1}, {0, 0, -1}, {2.2F, 3.1F, 0.0F});
  EXPECT_EQ(r.match, 0);
  EXPECT_EQ(total(r), 25);
  EXPECT_GT(r.opposite_misses, 0);
  EXPECT_GT(r.distance_misses, 0);
}

TEST(MatchPanel, CoveringToleranceIsInclusive) {
  const PanelGeometry p = squares({{0.0F, 0.0F, 0.0F}});
  const Vec point = {0.0F, 0.0F, 0.3F};   // above the panel
  const float mu = OVERLAP_MEASURE(p, 1, std::vector<int>{1}, 1, point);
  ASSERT_GT(mu, 0.1F);
  float distol = mu * 100.0F;
  while (distol / 100.0F < mu) distol = std::nextafter(distol, 1e9F);
  while (std::nextafter(distol, 0.0F) / 100.0F >= mu) distol = std::nextafter(distol, 0.0F);
  MatchResult r = match(p, {1}, {0, 0, 1}, point, 0, distol);
  EXPECT_EQ(r.match, 1);
  r = match(p, {1}, {0, 0, 1}, point, 0, std::nextafter(distol, 0.0F));
  EXPECT_EQ(r.match, 0);
  EXPECT_EQ(r.distance_misses, 1);
}

TEST(MatchPanel, MirrorImageNegatesY) {
  const PanelGeometry p = grid(4, 3, 1.0F);   // panels at y = 1..3 only
  // (1.1, -2.2): inside the mirror of panel (1, 2), k = 1 * 4 + 2; its normal keeps z.
  const MatchResult r = match(p, {1, 2}, {0, 0, 1}, {1.1F, -2.2F, 0.0F});
  EXPECT_EQ(r.match, p.n + 4 + 2);
  EXPECT_EQ(total(r), 0);
  // A face normal with a y part: the image normal is the mirrored one.
  PanelGeometry slanted = p;
  for (int k = 1; k <= p.n; ++k) {
    slanted.normal(2, k) = 0.6F;
    slanted.normal(3, k) = 0.8F;
  }
  EXPECT_EQ(match(slanted, {1, 2}, {0, -0.6F, 0.8F}, {1.1F, -2.2F, 0.0F}).match, p.n + 6);
  const MatchResult r2 = match(slanted, {1, 2}, {0, 0.6F, 0.8F}, {1.1F, -2.2F, 0.0F});
  EXPECT_EQ(r2.match, 0);
  EXPECT_GT(r2.orientation_misses, 0);
}

TEST(MatchPanel, EqualDistancesTakeTheLaterEntryFirst) {
  // Panels 1 and 2 have a corner at the point, at squared distance 2 with every term 1:
  // 2 is tried first. With a smaller stored area panel 2 is rejected (a distance miss), and
  // panel 1 follows in attempt 2.
  PanelGeometry p = squares({{-1.0F, 1.0F, 0.0F}, {1.0F, -1.0F, 0.0F}, {5.0F, 5.0F, 0.0F}}, 2.0F);
  const Vec point = {0.0F, 0.0F, 0.0F};
  MatchResult r = match(p, {1}, {0, 0, 1}, point, 0, 50.0F);
  EXPECT_EQ(r.match, 2);
  p.area(2) = 1.0F;   // measure 3 now
  r = match(p, {1}, {0, 0, 1}, point, 0, 50.0F);
  EXPECT_EQ(r.match, 1);
  EXPECT_EQ(r.distance_misses, 1);
  // A later candidate whose x term alone reaches the best distance is passed over.
  const PanelGeometry q = squares({{0.0F, 1.0F, 0.0F}, {1.0F, 0.0F, 0.0F}}, 2.0F);
  EXPECT_EQ(match(q, {1}, {0, 0, 1}, point).match, 1);
}

TEST(MatchPanel, FewerThanTwentyFiveEntriesEndWithoutMatch) {
  const PanelGeometry p = grid(3, 1);
  for (int m : {1, 2}) {
    std::vector<int> images = {1, 2};
    images.resize(static_cast<std::size_t>(m));
    const MatchResult r = match(p, images, {0, 0, -1}, {1.0F, 0.0F, 0.0F});
    EXPECT_EQ(r.match, 0);
    EXPECT_EQ(total(r), 3 * m);
  }
  const PanelGeometry none;
  const MatchResult r = match(none, {1}, {0, 0, 1}, {0, 0, 0});
  EXPECT_EQ(r.match, 0);
  EXPECT_EQ(total(r), 0);
}

// Random quadrilaterals of random orientation: the index and the full scan agree on every
// field, for points on and off the panels, far outside them and on lattice ties.
TEST(PanelIndex, SameMatchesAsTheFullScan) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(-1.0F, 1.0F);
  const int n = 400;
  PanelGeometry p;
  p.resize(n);
  for (int k = 1; k <= n; ++k) {
    Vec c = {20.0F * u(rng), 5.0F * u(rng), 3.0F * u(rng)};
    if (k % 4 == 0) c = {std::round(c[0]), std::round(c[1]), 0.0F};   // ties on a lattice
    Vec nv = {0.3F * u(rng), 0.3F * u(rng), k % 5 == 0 ? -1.0F : 1.0F};
    const float l = std::sqrt(nv[0] * nv[0] + nv[1] * nv[1] + nv[2] * nv[2]) + 1e-3F;
    for (float& x : nv) x /= l;
    for (int a = 1; a <= 3; ++a) {
      p.centroid(a, k) = c[a - 1];
      p.normal(a, k) = nv[a - 1];
    }
    const float h = 0.3F + 0.3F * std::fabs(u(rng));
    const float dx[4] = {-h, h, h, -h}, dy[4] = {-h, -h, h, h};
    for (int i = 1; i <= 4; ++i) {
      p.corners(1, i, k) = c[0] + dx[i - 1];
      p.corners(2, i, k) = c[1] + dy[i - 1];
      p.corners(3, i, k) = c[2];
    }
    p.area(k) = 4 * h * h;
  }
  for (const std::vector<int>& images : std::vector<std::vector<int>>{{1}, {1, 2}, {1, 2, 3, 4}}) {
    const PanelIndex index(p, images);
    const int m = static_cast<int>(images.size());
    int matched = 0;
    for (int t = 0; t < 600; ++t) {
      Vec point = {22.0F * u(rng), 7.0F * u(rng), 3.0F * u(rng)};
      if (t % 3 == 0) point = {std::round(point[0]) + 0.5F, std::round(point[1]), 0.0F};   // between lattice points
      if (t % 3 == 2) point = {std::round(point[0]) + 0.5F, std::round(point[1]) + 0.5F, 0.0F};
      if (t % 50 == 1) point = {300.0F * u(rng), 100.0F, -50.0F};                           // far outside
      Vec normal = {0.2F * u(rng), 0.2F * u(rng), t % 4 == 0 ? -1.0F : 1.0F};
      MatchResult full, fast;
      MATCH_PANEL(p, n, m, images, normal, t % 7 == 0 ? 1 : 0, point, 50.0F, 40.0F, full);
      match_panel_indexed(index, p, n, m, images, normal, t % 7 == 0 ? 1 : 0, point, 50.0F, 40.0F, fast);
      ASSERT_EQ(fast.match, full.match) << t;
      ASSERT_EQ(fast.distance_misses, full.distance_misses) << t;
      ASSERT_EQ(fast.orientation_misses, full.orientation_misses) << t;
      ASSERT_EQ(fast.opposite_misses, full.opposite_misses) << t;
      matched += full.match > 0 ? 1 : 0;
    }
    EXPECT_GT(matched, 20);   // the comparison covers accepted matches too
  }
}

TEST(PanelIndex, TiesAndPassedOverCandidatesAsTheScan) {
  // Lattices whose normals alternate, so the match depends on the order of the attempts.
  for (const float side : {1.0F, 3.0F}) {
    PanelGeometry p = grid(6, 5);
    for (int k = 1; k <= p.n; ++k) {
      p.normal(3, k) = k % 3 == 0 ? 1.0F : -1.0F;
      for (int i = 1; i <= 4; ++i) {
        p.corners(1, i, k) = p.centroid(1, k) + (i == 2 || i == 3 ? side : -side) / 2;
        p.corners(2, i, k) = p.centroid(2, k) + (i >= 3 ? side : -side) / 2;
      }
      p.area(k) = side * side;
    }
    for (const std::vector<int>& images : std::vector<std::vector<int>>{{1}, {1, 2, 3, 4}}) {
      const PanelIndex index(p, images);
      const int m = static_cast<int>(images.size());
      for (float x = -6.0F; x <= 6.0F; x += 0.5F)
        for (float y = -5.0F; y <= 5.0F; y += 0.5F) {
          const Vec q = {x, y, 0.0F};
          MatchResult full, fast;
          MATCH_PANEL(p, p.n, m, images, {0, 0, 1}, 0, q, 50.0F, 40.0F, full);
          match_panel_indexed(index, p, p.n, m, images, {0, 0, 1}, 0, q, 50.0F, 40.0F, fast);
          ASSERT_EQ(fast.match, full.match) << x << " " << y;
          ASSERT_EQ(fast.distance_misses, full.distance_misses) << x << " " << y;
          ASSERT_EQ(fast.opposite_misses, full.opposite_misses) << x << " " << y;
        }
    }
  }
  const PanelIndex none;
  EXPECT_EQ(none.nearest({0, 0, 0}, {}), 0);
}

}  // namespace
}  // namespace kelvo::stru
