// Quadrature-based and column-form influence coefficients: getic2 and getic2a (panel by
// panel), getic2b with its distance classes, geticv1 / vquadr2, and their agreement with the
// vectorised row method.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "setup/influence.hpp"
#include "setup/tests/influence_fixture.hpp"

namespace kelvo::setup {
namespace {

using test::TestGrid;
using test::Vec3;

const int kAll[3] = {1, 1, 1};
const float kW[9] = {1, 6, 1, 6, 36, 6, 1, 6, 1};

// A gently curved sheet (nearly flat bilinear panels) of n1 x n2 elements.
TestGrid curved_sheet(int n1, int n2, double y0 = 0.2) {
  TestGrid g;
  g.add_patch(n1, n2, [=](int a, int b) {
    const double x = 0.4 * (a - 1), y = y0 + 0.35 * (b - 1);
    return Vec3{x, y, -0.3 + 0.03 * x * x - 0.02 * y * y + 0.01 * x * y};
  });
  g.build();
  return g;
}

struct Arrays {
  FArray<float, 2> R1, R2, R3, R4;
  explicit Arrays(int n, int cols2 = 12) : R1(n, 12), R2(n, cols2), R3(n, 12), R4(n, cols2) {}
};

// Smooth coefficient fields on the sheet: the truncated B-spline gather of the vectorised
// method is exact for fields linear in the grid indices, so both methods must agree there.
double field(int kind, int i, int j) { return kind == 0 ? 1.0 : kind == 1 ? 0.3 * i - 1 : 0.5 * j + 0.2; }

TEST(Getic2, AgreesWithTheVectorisedMethodOnASmoothSheet) {
  const int n1 = 4, n2 = 3, NP1 = n1 + 2;
  TestGrid g = curved_sheet(n1, n2);
  const int N = g.view.ntot;
  struct Point {
    Vec3 p;
    int self;
  } points[] = {{{0.7, 0.9, 0.1}, 0}, {{2.0, -0.4, -0.9}, 0}, {{g.xct(1, 15), g.xct(2, 15), g.xct(3, 15)}, 15}};
  for (int method : {1, 2, 3}) {
    for (const auto& pt : points) {
      Arrays q(N), v(N);
      getic2(6, 0, method, pt.self, float(pt.p[0]), float(pt.p[1]), float(pt.p[2]), N, q.R1, q.R2, q.R3, q.R4);
      geticv(6, 0, float(pt.p[0]), float(pt.p[1]), float(pt.p[2]), 1, N, v.R1, v.R2, v.R3, v.R4, kAll);
      double big1 = 0, big7 = 0;
      for (int k = 1; k <= N; ++k) {
        big1 = std::max(big1, double(std::fabs(v.R1(k, 1))));
        big7 = std::max(big7, double(std::fabs(v.R1(k, 7))));
      }
      for (int k = 1; k <= N; ++k) {
        EXPECT_NEAR(q.R1(k, 1), v.R1(k, 1), 2e-3 * big1) << method << " slot " << k;
        // flat panels against their bilinear surfaces: the dipole of a point on the same sheet
        // differs by the twist of the panels
        EXPECT_NEAR(q.R1(k, 7), v.R1(k, 7), 3e-3 * big7 + 5e-4) << method << " slot " << k;
        for (int col = 2; col <= 12; ++col)
          if (col != 7) {
            EXPECT_EQ(q.R1(k, col), 0.0f);
          }
      }
      for (int kind = 0; kind < 3; ++kind) {
        double s[2] = {0, 0}, t[2] = {0, 0}, scale[2] = {0, 0};
        for (int m = 1; m <= N; ++m) {
          const int i = (m - 1) % NP1 + 1, j = (m - 1) / NP1 + 1;
          const double c = field(kind, i, j);
          s[0] += c * q.R2(m, 1);
          t[0] += c * v.R2(m, 1);
          s[1] += c * q.R2(m, 7);
          t[1] += c * v.R2(m, 7);
          scale[0] += std::fabs(c * v.R2(m, 1));
          scale[1] += std::fabs(c * v.R2(m, 7));
        }
        EXPECT_NEAR(s[0], t[0], 3e-3 * scale[0]) << "method " << method << " field " << kind;
        EXPECT_NEAR(s[1], t[1], 5e-3 * scale[1] + 1e-3) << "method " << method << " field " << kind;
      }
    }
  }
}

TEST(Getic2, MirrorSumsAndDifferences) {
  TestGrid g = curved_sheet(2, 2);
  const int N = g.view.ntot;
  const Vec3 P{0.5, 0.6, 0.2};
  Arrays s(N), d(N), m(N);
  getic2(6, 1, 3, 0, float(P[0]), float(P[1]), float(P[2]), N, s.R1, s.R2, s.R3, s.R4);
  getic2(6, 0, 3, 0, float(P[0]), float(P[1]), float(P[2]), N, d.R1, d.R2, d.R3, d.R4);
  getic2(6, 0, 3, 0, float(P[0]), float(-P[1]), float(P[2]), N, m.R1, m.R2, m.R3, m.R4);
  for (int k = 1; k <= N; ++k)
    for (int col : {1, 7}) {
      EXPECT_FLOAT_EQ(s.R1(k, col), d.R1(k, col) + m.R1(k, col));
      EXPECT_NEAR(s.R3(k, col), d.R1(k, col) - m.R1(k, col), 1e-6);
      EXPECT_NEAR(s.R2(k, col), d.R2(k, col) + m.R2(k, col), 1e-5 * std::fabs(s.R2(k, col)) + 1e-6);
      EXPECT_NEAR(s.R4(k, col), d.R2(k, col) - m.R2(k, col), 1e-5 * std::fabs(s.R2(k, col)) + 1e-6);
      EXPECT_EQ(d.R3(k, col), 0.0f);
      EXPECT_EQ(d.R4(k, col), 0.0f);
    }
}

// Columns of getic2a gathered over all panels reproduce the rows of getic2.
TEST(Getic2, ColumnsOfGetic2aGatherToTheRowsOfGetic2) {
  TestGrid g = curved_sheet(3, 2);
  const int N = g.view.ntot;
  for (float depth : {-1.0f, 1.2f}) {
    FArray<float, 2> gathered1(N, N), gathered7(N, N), unit1(N, N);  // (point, unknown)
    for (int s = 1; s <= N; ++s) {
      if (g.indom(s) == 0) continue;
      Arrays b(N, 18);
      getic2a(6, 1, 3, s, N, b.R1, b.R2, b.R3, b.R4, depth);
      for (int i = 1; i <= N; ++i) {
        if (g.indom(i) == 0) {
          for (int c = 1; c <= 18; ++c) EXPECT_EQ(b.R2(i, c), 0.0f);
          continue;
        }
        unit1(i, s) = b.R1(i, 1);
        for (int j = 1; j <= 9; ++j) {
          const int m = g.spline_stencil(j, s);
          gathered1(i, m) += b.R2(i, j);
          gathered7(i, m) += b.R2(i, j + 9);
        }
      }
    }
    for (int i = 1; i <= N; ++i) {
      if (g.indom(i) == 0) continue;
      float z = g.xct(3, i);
      if (depth > 0) z = -z - 2 * depth;
      Arrays r(N);
      getic2(6, 1, 3, depth > 0 ? 0 : i, g.xct(1, i), g.xct(2, i), z, N, r.R1, r.R2, r.R3, r.R4);
      for (int m = 1; m <= N; ++m) {
        EXPECT_NEAR(unit1(i, m), r.R1(m, 1), 2e-5 * std::fabs(r.R1(m, 1)) + 1e-6) << depth << " " << i << " " << m;
        EXPECT_NEAR(gathered1(i, m), r.R2(m, 1), 1e-4 * std::fabs(r.R2(m, 1)) + 1e-4) << depth << " " << i << " " << m;
        EXPECT_NEAR(gathered7(i, m), r.R2(m, 7), 1e-4 * std::fabs(r.R2(m, 7)) + 1e-4) << depth << " " << i << " " << m;
      }
    }
  }
}

TEST(Getic2, InfluenceMethodAboveThreeIsRefused) {
  fio::OpenSpec lis;
  lis.file = "infmeth.lis";
  lis.status = "REPLACE";
  ASSERT_EQ(fio::OPEN(22, lis), 0);
  struct Case {
    int infmeth, status;
  } cases[] = {{-1, 0}, {0, 0}, {1, 0}, {3, 0}, {4, 1}, {17, 1}};
  for (const auto& c : cases) EXPECT_EQ(check_infmeth(22, c.infmeth), c.status) << c.infmeth;
  TestGrid g = curved_sheet(1, 1);
  Arrays r(g.view.ntot);
  int status = -1;
  try {
    getic2(22, 0, 4, 0, 0.1f, 0.2f, 0.3f, g.view.ntot, r.R1, r.R2, r.R3, r.R4);
  } catch (const ProgramStop& s) {
    status = s.status;
  }
  EXPECT_EQ(status, 1);
  ASSERT_EQ(fio::CLOSE(22), 0);
  std::ifstream in("infmeth.lis");
  std::string line;
  int errors = 0;
  while (std::getline(in, line))
    if (line.find("ERROR: Invalid option for INFMETH, INFMETH = ") != std::string::npos) ++errors;
  EXPECT_EQ(errors, 3);  // 4 and 17 at input, 4 again in getic2
}

// ----- getic2b -----------------------------------------------------------------------------

// A flat 3 x 3 sheet of unit elements in z = 0 (source element: the middle one, slot 13) and
// small elements at heights chosen to fall into each distance class of the middle element
// (h = sqrt 2): exact (V < 0.1 h), 1, 2, 3 and 4.
TestGrid sheet_with_probes() {
  TestGrid g;
  g.add_patch(3, 3, [](int a, int b) { return Vec3{double(a - 1), double(b - 1), 0.0}; });
  for (double z : {0.05, 0.2, 0.5, 1.5, 4.0}) {
    g.add_patch(1, 1, [z](int a, int b) { return Vec3{1.45 + 0.1 * (a - 1), 1.45 + 0.1 * (b - 1), z}; });
  }
  g.build();
  return g;
}
constexpr int kSource = 13;
// slots of the probe panels at z = 0.05, 0.2, 0.5, 1.5, 4
constexpr int kProbe[5] = {30, 39, 48, 57, 66};

struct Columns {
  FArray<float, 2> B1, B2, B3, B4;
  FArray<int, 1> l1, l2, l3, l4;
  explicit Columns(int n) : B1(n, 12), B2(n, 18), B3(n, 12), B4(n, 18), l1(n), l2(n), l3(n), l4(n) {}
};

Columns run_getic2b(const TestGrid& g, int isym, float depth) {
  Columns c(g.view.ntot);  // lists start at 0, so that only what getic2b lists is nonzero
  getic2b(6, isym, kSource, g.view.ntot, c.l1, c.l2, c.l3, c.l4, c.B1, c.B2, c.B3, c.B4, depth);
  return c;
}

TEST(Getic2b, SelfRuleOfTheUnitSquare) {
  TestGrid g;
  g.add_patch(1, 1, [](int a, int b) { return Vec3{double(a - 1), double(b - 1), 0.0}; });
  g.build();
  Columns c(9);
  getic2b(6, 0, 5, 9, c.l1, c.l2, c.l3, c.l4, c.B1, c.B2, c.B3, c.B4, -1.0f);
  EXPECT_NEAR(c.B1(5, 1), 3.52550, 5e-6);
  EXPECT_EQ(c.B1(5, 7), 0.0f);
  double sum = 0;
  for (int k = 1; k <= 9; ++k) sum += c.B2(5, k);
  EXPECT_NEAR(sum, 64 * c.B1(5, 1), 1e-5 * 64 * c.B1(5, 1));
}

TEST(Getic2b, EveryDistanceClassAgreesWithAdaptiveIntegration) {
  TestGrid g = sheet_with_probes();
  const int N = g.view.ntot;
  for (int isym : {0, 1}) {
    Columns b = run_getic2b(g, isym, -1.0f);
    Columns a(N);
    getic2a(6, isym, 3, kSource, N, a.B1, a.B2, a.B3, a.B4, -1.0f);
    for (int k = 1; k <= N; ++k) {
      if (g.indom(k) == 0) {
        for (int c = 1; c <= 18; ++c) {
          EXPECT_EQ(b.B2(k, c), 0.0f);
          EXPECT_EQ(b.B4(k, c), 0.0f);
        }
        continue;
      }
      for (int c = 1; c <= 12; ++c)
        if (c != 1 && c != 7) {
          EXPECT_EQ(b.B1(k, c), 0.0f);
        }
      const double s1 = std::fabs(a.B1(k, 1)), s7 = std::fabs(a.B1(k, 7)) + 1e-3 * s1;
      EXPECT_NEAR(b.B1(k, 1), a.B1(k, 1), 5e-4 * s1) << "isym " << isym << " slot " << k;
      EXPECT_NEAR(b.B1(k, 7), a.B1(k, 7), 2e-3 * s7) << "isym " << isym << " slot " << k;
      for (int c = 1; c <= 18; ++c)
        EXPECT_NEAR(b.B2(k, c), a.B2(k, c), 2e-3 * 36 * (c <= 9 ? s1 : s7)) << "slot " << k << " col " << c;
      if (isym > 0) {
        EXPECT_NEAR(b.B3(k, 1), a.B3(k, 1), 5e-4 * s1 + 1e-5) << k;
        EXPECT_NEAR(b.B3(k, 7), a.B3(k, 7), 2e-3 * s7 + 1e-5) << k;
      } else {
        for (int c = 1; c <= 18; ++c) EXPECT_EQ(b.B4(k, c), 0.0f);
        for (int c = 1; c <= 12; ++c) EXPECT_EQ(b.B3(k, c), 0.0f);
      }
      // outside the exact class the nine weighted columns add up to 64 times the unit one
      double sum = 0;
      for (int c = 1; c <= 9; ++c) sum += b.B2(k, c);
      if (k != kProbe[0]) {
        EXPECT_NEAR(sum, 64 * b.B1(k, 1), 2e-5 * 64 * s1) << k;
      }
    }
    // the probes fall into the intended classes, the nearest into none of the lists
    auto listed = [&](const FArray<int, 1>& l, int slot) {
      for (int i = 1; i <= N; ++i)
        if (l(i) == slot) return true;
      return false;
    };
    const FArray<int, 1>* lists[4] = {&b.l1, &b.l2, &b.l3, &b.l4};
    for (int c = 0; c < 4; ++c) {
      EXPECT_FALSE(listed(*lists[c], kProbe[0])) << c;
      for (int p = 1; p <= 4; ++p) EXPECT_EQ(listed(*lists[c], kProbe[p]), c + 1 == p) << "class " << c + 1 << " probe " << p;
    }
  }
}

TEST(Getic2b, DegenerateElementAndPointsOnTheSymmetryPlane) {
  // an element whose four corners coincide contributes nothing and raises nothing
  TestGrid d;
  d.add_patch(1, 1, [](int, int) { return Vec3{0.5, 0.5, -0.5}; });
  d.add_patch(2, 1, [](int a, int b) { return Vec3{double(a - 1), double(b - 1), -0.5}; });
  d.build();
  Columns c(d.view.ntot);
  getic2b(6, 1, 5, d.view.ntot, c.l1, c.l2, c.l3, c.l4, c.B1, c.B2, c.B3, c.B4, 2.0f);
  for (float v : c.B1) EXPECT_EQ(v, 0.0f);
  for (float v : c.B2) EXPECT_EQ(v, 0.0f);
  for (float v : c.B4) EXPECT_EQ(v, 0.0f);
  // a sheet whose collocation points include some on y = 0: their mirror is themselves
  TestGrid g;
  g.add_patch(3, 2, [](int a, int b) { return Vec3{0.5 * (a - 1), 0.5 * (b - 1) - 0.25, -0.3}; });
  g.build();
  Columns s(g.view.ntot);
  getic2b(6, 1, 7, g.view.ntot, s.l1, s.l2, s.l3, s.l4, s.B1, s.B2, s.B3, s.B4, -1.0f);
  int on_plane = 0;
  for (int k = 1; k <= g.view.ntot; ++k) {
    if (g.indom(k) == 0 || g.xct(2, k) != 0.0f) continue;
    ++on_plane;
    EXPECT_NEAR(s.B3(k, 1), 0.0f, 1e-6f * std::fabs(s.B1(k, 1))) << k;
    EXPECT_NEAR(s.B3(k, 7), 0.0f, 1e-6f * std::fabs(s.B1(k, 1))) << k;
    for (int col = 1; col <= 18; ++col) EXPECT_NEAR(s.B4(k, col), 0.0f, 1e-5f * std::fabs(s.B1(k, 1))) << k;
  }
  EXPECT_EQ(on_plane, 3);
}

TEST(Getic2b, DeepWaterHasNoImageAndFiniteDepthAddsIt) {
  TestGrid g = sheet_with_probes();
  const int N = g.view.ntot;
  const Columns neg = run_getic2b(g, 1, -1.0f);
  const Columns zero = run_getic2b(g, 1, 0.0f);
  for (int k = 1; k <= N; ++k)
    for (int c = 1; c <= 18; ++c) {
      EXPECT_EQ(neg.B2(k, c), zero.B2(k, c)) << k << " " << c;
      EXPECT_EQ(neg.B4(k, c), zero.B4(k, c)) << k << " " << c;
      if (c <= 12) {
        EXPECT_EQ(neg.B1(k, c), zero.B1(k, c)) << k << " " << c;
      }
    }
  const float depth = 3.0f;
  const Columns fin = run_getic2b(g, 1, depth);
  Columns img(N);
  getic2a(6, 1, 3, kSource, N, img.B1, img.B2, img.B3, img.B4, depth);
  for (int k = 1; k <= N; ++k) {
    if (g.indom(k) == 0) continue;
    EXPECT_NEAR(fin.B1(k, 1) - neg.B1(k, 1), img.B1(k, 1), 1e-4 * std::fabs(img.B1(k, 1)) + 1e-6) << k;
    EXPECT_NEAR(fin.B1(k, 7) - neg.B1(k, 7), img.B1(k, 7), 1e-3 * std::fabs(img.B1(k, 1)) + 1e-6) << k;
    EXPECT_NEAR(fin.B3(k, 1) - neg.B3(k, 1), img.B3(k, 1), 1e-4 * std::fabs(img.B1(k, 1)) + 1e-6) << k;
  }
}

// A failed adaptive integration (here of a probe whose collocation point the kernels cannot
// evaluate: no distance class holds it and the integration reaches its limit) is warned with
// the fallback's one line per failed integral, counted, and the run goes on with the values
// as they stand; the other points keep their values.
TEST(Getic2b, FailedExactIntegrationWarnsAndGoesOn) {
  TestGrid g;
  g.add_patch(3, 3, [](int a, int b) { return Vec3{double(a - 1), double(b - 1), 0.0}; });
  g.add_patch(1, 1, [](int a, int b) { return Vec3{1.49 + 0.01 * (a - 1), 1.49 + 0.01 * (b - 1), std::nan("")}; });
  g.build();
  TestGrid clean;
  clean.add_patch(3, 3, [](int a, int b) { return Vec3{double(a - 1), double(b - 1), 0.0}; });
  clean.add_patch(1, 1, [](int a, int b) { return Vec3{1.49 + 0.01 * (a - 1), 1.49 + 0.01 * (b - 1), 0.0}; });
  clean.build();
  const Columns reference = run_getic2b(clean, 0, -1.0f);
  g.bind();
  fio::OpenSpec lis;
  lis.file = "getic2b.lis";
  lis.status = "REPLACE";
  ASSERT_EQ(fio::OPEN(23, lis), 0);
  Columns c(g.view.ntot);
  influence_state.getic2b_failures = 0;
  int status = -1;
  try {
    getic2b(23, 0, kSource, g.view.ntot, c.l1, c.l2, c.l3, c.l4, c.B1, c.B2, c.B3, c.B4, -1.0f);
    status = 0;
  } catch (const ProgramStop& s) {
    status = s.status;
  }
  ASSERT_EQ(fio::CLOSE(23), 0);
  EXPECT_EQ(status, 0);
  std::ifstream in("getic2b.lis");
  long lines = 0;
  for (std::string l; std::getline(in, l); ++lines) EXPECT_EQ(l, "  influence matrix fail in getic2b");
  EXPECT_GT(lines, 0);
  EXPECT_EQ(influence_state.getic2b_failures, lines);
  // the field points the integration could take are untouched by the failure
  int same = 0;
  for (int p = 1; p <= g.view.ntot; ++p) {
    if (g.indom(p) == 0 || std::isnan(c.B1(p, 1))) continue;
    EXPECT_EQ(c.B1(p, 1), reference.B1(p, 1)) << p;
    ++same;
  }
  EXPECT_GT(same, 0);
}

// ----- geticv1 -----------------------------------------------------------------------------

TEST(Geticv1, GatheredColumnsEqualGetic0) {
  TestGrid g = curved_sheet(3, 3);
  const int N = g.view.ntot;
  for (float depth : {-1.0f, 0.0f, 2.0f}) {
    FArray<float, 2> g1(N, N), g7(N, N), a1(N, N), a7(N, N);  // (point, unknown)
    for (int m = 1; m <= N; ++m) {
      if (g.indom(m) == 0) continue;
      Arrays b(N, 18);
      geticv1(6, 1, m, 1, N, b.R1, b.R2, b.R3, b.R4, kAll, kW, depth);
      for (int k = 1; k <= N; ++k)
        for (int c = 1; c <= 9; ++c) {
          const int u = g.spline_stencil(c, m);
          g1(k, u) += b.R2(k, c);
          g7(k, u) += b.R2(k, c + 9);
          a1(k, u) += b.R4(k, c);
          a7(k, u) += b.R4(k, c + 9);
        }
      if (depth <= 0) {
        // the own collocation point lies in the panel plane: its direct dipole outputs are 0
        Arrays d(N, 18);
        geticv1(6, 0, m, 1, N, d.R1, d.R2, d.R3, d.R4, kAll, kW, depth);
        for (int c = 10; c <= 18; ++c) EXPECT_EQ(d.R2(m, c), 0.0f);
        for (int c = 1; c <= 9; ++c) EXPECT_GT(d.R2(m, c), 0.0f);
      }
    }
    for (int k = 1; k <= N; ++k) {
      if (g.indom(k) == 0) continue;
      float z = g.xct(3, k);
      if (depth > 0) z = -z - 2 * depth;
      Arrays r(N);
      getic0(6, 1, g.xct(1, k), g.xct(2, k), z, 1, N, r.R1, r.R2, r.R3, r.R4, kAll);
      // getic0 works in single precision, whose exact side sums lose up to about 1e-4 of the
      // largest influence to cancellation; geticv1 works in double precision
      double big = 0;
      for (int u = 1; u <= N; ++u) big = std::max(big, 10.0 * std::fabs(r.R2(u, 1)));
      for (int u = 1; u <= N; ++u) {
        EXPECT_NEAR(g1(k, u), r.R2(u, 1), 1e-5 * big) << depth << " point " << k << " unknown " << u;
        EXPECT_NEAR(g7(k, u), r.R2(u, 7), 1e-5 * big) << depth << " point " << k << " unknown " << u;
        EXPECT_NEAR(a1(k, u), r.R4(u, 1), 1e-5 * big) << depth << " point " << k << " unknown " << u;
        EXPECT_NEAR(a7(k, u), r.R4(u, 7), 1e-5 * big) << depth << " point " << k << " unknown " << u;
      }
    }
  }
}

TEST(Geticv1, TermSwitchesStartEveryRowFromZero) {
  TestGrid g = curved_sheet(2, 3);
  const int N = g.view.ntot;
  const int m = 10;  // element (2, 2) of the 4 x 5 coefficients
  ASSERT_NE(g.indom(m), 0);
  const int constant[3] = {1, 0, 0}, first[3] = {0, 1, 0};
  Arrays b(N, 18);
  b.R2.fill(5.0f);
  geticv1(6, 0, m, 1, N, b.R1, b.R2, b.R3, b.R4, constant, kW, -1.0f);
  for (int k = 1; k <= N; ++k)
    for (int c = 1; c <= 9; ++c) {
      EXPECT_FLOAT_EQ(b.R2(k, c), kW[c - 1] * b.R1(k, 1)) << k << " " << c;
      EXPECT_FLOAT_EQ(b.R2(k, c + 9), kW[c - 1] * b.R1(k, 7)) << k << " " << c;
    }
  b.R2.fill(5.0f);
  geticv1(6, 0, m, 1, N, b.R1, b.R2, b.R3, b.R4, first, kW, -1.0f);
  const double o = g.panel_len_v(m), gc = g.panel_cos(m);
  for (int k = 1; k <= N; ++k) {
    EXPECT_EQ(b.R2(k, 5), 0.0f);
    EXPECT_EQ(b.R2(k, 14), 0.0f);
    EXPECT_NEAR(b.R2(k, 2), -24 * b.R1(k, 3) / (gc * o), 1e-5 * std::fabs(b.R1(k, 1)) + 1e-7) << k;
  }
  // a point on the symmetry plane: zero antisymmetric rows, twice the direct integrals
  TestGrid h = curved_sheet(2, 2, 0.0);
  Arrays d(h.view.ntot, 18), s(h.view.ntot, 18);
  geticv1(6, 0, 5, 1, h.view.ntot, d.R1, d.R2, d.R3, d.R4, kAll, kW, -1.0f);
  geticv1(6, 1, 5, 1, h.view.ntot, s.R1, s.R2, s.R3, s.R4, kAll, kW, -1.0f);
  for (int k = 1; k <= h.view.ntot; ++k) {
    if (h.xct(2, k) != 0.0f || h.indom(k) == 0) continue;
    for (int c = 1; c <= 12; ++c) {
      EXPECT_EQ(s.R3(k, c), 0.0f);
      EXPECT_EQ(s.R1(k, c), 2 * d.R1(k, c));
    }
    for (int c = 1; c <= 18; ++c) EXPECT_EQ(s.R4(k, c), 0.0f);
  }
}

}  // namespace
}  // namespace kelvo::setup
