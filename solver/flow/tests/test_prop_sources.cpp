// Propeller source halves against their formulas evaluated in double precision.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "solver/flow/prop_sources.hpp"

namespace kelvo::solver::test {
namespace {

struct Src {
  Vec3 s;
  double q, omega, delta;  // strength and frequency as stored (scaled), phase
};

// Reads the sources back from the table that set_prop_source filled, one column per source, so the
// reference starts from the same stored single-precision numbers as the routines it checks. A
// change of the scaling in rows 4 and 8 would move both sides alike, which is why
// StoredRecordScalesStrengthAndFrequency checks the table on its own.
std::vector<Src> sources() {
  std::vector<Src> v;
  const FArray<float, 2>& t = PROP_SOURCES.table;
  for (int i = 1; i <= PROP_SOURCES.n_s; ++i) v.push_back({{t(1, i), t(2, i), t(3, i)}, t(4, i), t(8, i), t(7, i)});
  return v;
}

// Sum over the sources of the velocity . n, the vertical velocity and D (frame velocity u).
struct Sums {
  double vn = 0, w = 0, d = 0;
};
// Each source has the potential q cos(omega t + delta) / (4 pi R). Its gradient at p is f (s - p),
// and D is its time derivative at a fixed point less u . gradient. The point must not coincide
// with a source, as R is a divisor.
Sums plain(const Vec3& p, const Vec3& n, const Vec3& u, double t) {
  Sums r;
  for (const Src& s : sources()) {
    const double dx = s.s[0] - double(p[0]), dy = s.s[1] - double(p[1]), dz = s.s[2] - double(p[2]);
    const double R = std::sqrt(dx * dx + dy * dy + dz * dz);
    const double a = s.omega * t + s.delta;
    const double f = s.q * std::cos(a) / (4 * M_PI * R * R * R);
    r.vn += f * (dx * n[0] + dy * n[1] + dz * n[2]);
    r.w += f * dz;
    r.d += -s.q * s.omega * std::sin(a) / (4 * M_PI * R) - f * (dx * u[0] + dy * u[1] + dz * u[2]);
  }
  return r;
}
// Reflection in the centre plane y = 0. The symmetric half of a quantity is the mean of its values
// at P and at the mirror of P, the antisymmetric half is half their difference. The normal and the
// frame velocity have to be reflected with the point, or the two scalar products would belong to
// different directions.
Vec3 mir(const Vec3& v) { return {v[0], -v[1], v[2]}; }

class PropSourcesTest : public ::testing::Test {
 protected:
  // The table is a global shared with the other tests, so it is emptied on both sides of each one;
  // EmptyTableGivesZeros relies on finding no source.
  void SetUp() override { PROP_SOURCES = {}; }
  void TearDown() override { PROP_SOURCES = {}; }
  void load(const std::vector<Vec3>& at) {
    PROP_SOURCES.n_s = static_cast<int>(at.size());
    PROP_SOURCES.table.resize(9, PROP_SOURCES.n_s);
    for (int i = 1; i <= PROP_SOURCES.n_s; ++i)
      set_prop_source(i, at[i - 1], 0.8f + 0.3f * i, 4 + i, 120.0f * i, 0.4f * i, 1.0f + i);
  }
};

TEST_F(PropSourcesTest, StoredRecordScalesStrengthAndFrequency) {
  load({{1, 2, 3}});
  const FArray<float, 2>& t = PROP_SOURCES.table;
  const double root = std::sqrt(2.0);
  // Source 1 of load has strength 0.8 + 0.3 = 1.1, stored as 0.7778. Its frequency is 5 * 2 pi *
  // 120 / 60 = 62.83, stored as 44.43.
  EXPECT_NEAR(t(4, 1), 1.1 / root, 1e-6);
  EXPECT_EQ(t(5, 1), 5.0f);
  EXPECT_NEAR(t(8, 1), 5 * 2 * M_PI * 120.0 / 60.0 / root, 1e-4);
  EXPECT_EQ(t(9, 1), 2.0f);
}

TEST_F(PropSourcesTest, EmptyTableGivesZeros) {
  const Vec3 p{1, 2, -1}, n{0, 1, 0}, u{1, 0, 0};
  EXPECT_EQ(prop_count(), 0);
  for (float v : {prop_vn_sym(p, n, 1), prop_vn_asym(p, n, 1), prop_w_sym(p, 1), prop_w_asym(p, 1),
                  prop_dphidt_sym(p, u, 1), prop_dphidt_asym(p, u, 1)})
    EXPECT_EQ(v, 0.0f);
}

TEST_F(PropSourcesTest, HalvesMatchTheirFormulas) {
  struct Case {
    std::string name;
    std::vector<Vec3> src;
    Vec3 p, n, u;
    float t;
  };
  const std::vector<Case> cases = {
      {"off centre plane", {{-2.0f, 0.7f, -1.5f}}, {-1.0f, 1.3f, -0.4f}, {0.48f, 0.6f, 0.64f}, {1.0f, 0.2f, 0.1f}, 0.37f},
      {"on centre plane", {{-2.0f, 0.0f, -1.5f}}, {-1.0f, 1.3f, -0.4f}, {0.48f, 0.6f, 0.64f}, {1.0f, 0.2f, 0.1f}, 2.1f},
      {"two sources", {{-2.0f, 0.7f, -1.5f}, {-2.2f, -0.4f, -1.2f}}, {-1.0f, 0.5f, -0.2f}, {0.0f, 0.6f, 0.8f},
       {0.5f, -0.3f, 0.0f}, 0.9f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    load(c.src);
    const Sums a = plain(c.p, c.n, c.u, c.t), m = plain(mir(c.p), mir(c.n), mir(c.u), c.t);
    // single-precision phase angles of up to some 60 rad
    const double tol = 5e-5 * (std::fabs(a.vn) + std::fabs(a.w) + std::fabs(a.d) + 1e-3);
    EXPECT_NEAR(prop_vn_sym(c.p, c.n, c.t), (a.vn + m.vn) / 2, tol);
    EXPECT_NEAR(prop_vn_asym(c.p, c.n, c.t), (a.vn - m.vn) / 2, tol);
    EXPECT_NEAR(prop_w_sym(c.p, c.t), (a.w + m.w) / 2, tol);
    EXPECT_NEAR(prop_w_asym(c.p, c.t), (a.w - m.w) / 2, tol);
    EXPECT_NEAR(prop_dphidt_sym(c.p, c.u, c.t), (a.d + m.d) / 2, tol);
    EXPECT_NEAR(prop_dphidt_asym(c.p, c.u, c.t), (a.d - m.d) / 2, tol);
    // The last argument of prop_dphidt picks one source, whereas a.d is the sum over the table, so
    // the two can be compared only when the table holds one.
    if (c.src.size() == 1) {
      EXPECT_NEAR(prop_dphidt(c.p, c.u, c.t, 1), a.d, tol);
    }
    // These extra checks hang on the text of the case name; renaming the case would drop them
    // without a failure.
    if (c.name == "on centre plane") {
      // A source on the centre plane looks the same from P and its mirror.
      EXPECT_NEAR(prop_vn_asym(c.p, c.n, c.t), 0.0, tol);
      EXPECT_NEAR(prop_w_asym(c.p, c.t), 0.0, tol);
      EXPECT_NEAR(prop_vn_sym(c.p, c.n, c.t), a.vn, tol);
      EXPECT_NEAR(prop_w_sym(c.p, c.t), a.w, tol);
    }
    EXPECT_GT(std::fabs(a.vn - m.vn) + std::fabs(a.vn), 1e-6);  // the case is not trivially zero
  }
}

// With y = 0 in the point, the normal and the frame velocity, the mirror image is the point
// itself, wherever the sources lie. The antisymmetric halves are therefore required to be exactly
// 0, and the symmetric ones to equal the full sums.
TEST_F(PropSourcesTest, PointOnCentrePlaneHasNoAntisymmetricPart) {
  load({{-2.0f, 0.7f, -1.5f}, {-2.5f, -0.3f, -1.0f}});
  const Vec3 p{-1.0f, 0.0f, -0.6f}, n{0.6f, 0.0f, 0.8f}, u{1.0f, 0.0f, 0.2f};
  const float t = 0.7f;
  const Sums a = plain(p, n, u, t);
  EXPECT_EQ(prop_vn_asym(p, n, t), 0.0f);
  EXPECT_EQ(prop_w_asym(p, t), 0.0f);
  EXPECT_EQ(prop_dphidt_asym(p, u, t), 0.0f);
  EXPECT_NEAR(prop_vn_sym(p, n, t), a.vn, 1e-5 * std::fabs(a.vn));
  EXPECT_NEAR(prop_w_sym(p, t), a.w, 1e-5 * std::fabs(a.w));
  EXPECT_NEAR(prop_dphidt_sym(p, u, t), a.d, 1e-5 * std::fabs(a.d));
}

}  // namespace
}  // namespace kelvo::solver::test
