// geticv and getic0: the B-spline gather and scatter of the panel integrals, the term
// switches, the mirror sums of half models.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "setup/influence.hpp"
#include "setup/tests/influence_fixture.hpp"

namespace kelvo::setup {
namespace {

using test::TestGrid;
using test::Vec3;

// A flat patch of n1 x n2 elements in z = z0, sheared by `shear` (x += shear * y) and
// stretched: element sizes hx, hy.
TestGrid flat_patch(int n1, int n2, double hx, double hy, double shear, double z0 = 0.0) {
  TestGrid g;
  g.add_patch(n1, n2, [=](int a, int b) {
    const double y = (b - 1) * hy;
    return Vec3{(a - 1) * hx + shear * y, y, z0};
  });
  g.build();
  return g;
}

struct Rows {
  FArray<float, 2> R1, R2, R3, R4;
  explicit Rows(int n) : R1(n, 12), R2(n, 12), R3(n, 12), R4(n, 12) {}
};

using Routine = void (*)(int, int, float, float, float, int, int, FArray<float, 2>&, FArray<float, 2>&,
                         FArray<float, 2>&, FArray<float, 2>&, const int*);

Rows run(Routine f, const TestGrid& g, int isym, Vec3 p, const int ispline[3]) {
  Rows r(g.view.ntot);
  f(6, isym, float(p[0]), float(p[1]), float(p[2]), g.view.npatch, g.view.ntot, r.R1, r.R2, r.R3, r.R4, ispline);
  return r;
}

// Coefficients (constant, t, t^2) of the pieces P_1, P_2, P_3 (64 times the B-spline on the
// panel at stencil position 1, 2, 3 of the coefficient).
constexpr double piece[3][3] = {{1, 4, 4}, {6, 0, -8}, {1, -4, 4}};

// Reference influence of every unknown by quadrature over the flat panels: the basis product
// P_i(u) P_j(v), kept to second order in (u, v), times 1/r (source) or z/r^3 (dipole), with
// the panel parameters u, v from the element's node grid (exact for parallelograms).
std::array<std::vector<double>, 2> reference_gather(const TestGrid& g, int n1, int n2, double hx, double hy,
                                                    double shear, const Vec3& P) {
  const int NP1 = n1 + 2;
  std::array<std::vector<double>, 2> out{std::vector<double>(g.view.ntot + 1, 0.0),
                                         std::vector<double>(g.view.ntot + 1, 0.0)};
  static const double gx[6] = {-0.9324695142031521, -0.6612093864662645, -0.2386191860831969,
                               0.2386191860831969,  0.6612093864662645,  0.9324695142031521};
  static const double gw[6] = {0.1713244923791704, 0.3607615730481386, 0.4679139345726910,
                               0.4679139345726910, 0.3607615730481386, 0.1713244923791704};
  const int ns = 6;
  for (int b = 1; b <= n2; ++b)
    for (int a = 1; a <= n1; ++a) {
      const int pslot = (a + 1) + b * NP1;
      for (int cu = 0; cu < ns; ++cu)
        for (int cv = 0; cv < ns; ++cv)
          for (int ia = 0; ia < 6; ++ia)
            for (int ib = 0; ib < 6; ++ib) {
              const double u = -0.5 + (cu + 0.5 * (1 + gx[ia])) / ns;
              const double v = -0.5 + (cv + 0.5 * (1 + gx[ib])) / ns;
              const double w = gw[ia] * gw[ib] * 0.25 / (ns * ns) * hx * hy;
              const double y = (b - 0.5 + v) * hy;
              const double x = (a - 0.5 + u) * hx + shear * y;
              const double dx = P[0] - x, dy = P[1] - y, dz = P[2];
              const double r = std::sqrt(dx * dx + dy * dy + dz * dz);
              for (int j = 0; j < 3; ++j)
                for (int i = 0; i < 3; ++i) {
                  // coefficient at offset (i-1, j-1) from the panel: the panel is at its position (2-i, 2-j)
                  const int m = pslot + (i - 1) + (j - 1) * NP1;
                  const auto& pu = piece[2 - i];
                  const auto& pv = piece[2 - j];
                  const double basis = pu[0] * pv[0] + pu[1] * pv[0] * u + pu[0] * pv[1] * v + pu[2] * pv[0] * u * u +
                                       pu[0] * pv[2] * v * v + pu[1] * pv[1] * u * v;
                  out[0][m] += w * basis / r;
                  out[1][m] += w * basis * dz / (r * r * r);
                }
            }
    }
  return out;
}

TEST(Geticv, GatherMatchesQuadratureOfTheTruncatedBasis) {
  const int all[3] = {1, 1, 1};
  struct Case {
    Routine f;
    double shear;
    const char* name;
  } cases[] = {{geticv, 0.0, "geticv rectangles"}, {getic0, 0.0, "getic0 rectangles"}, {getic0, 0.35, "getic0 skewed"}};
  for (const auto& c : cases) {
    const int n1 = 3, n2 = 2;
    const double hx = 0.5, hy = 0.3;
    TestGrid g = flat_patch(n1, n2, hx, hy, c.shear);
    for (const Vec3 P : {Vec3{0.6, 0.4, 0.35}, Vec3{-0.4, 0.9, -0.5}, Vec3{2.5, -1.0, 1.5}}) {
      const Rows r = run(c.f, g, 0, P, all);
      const auto ref = reference_gather(g, n1, n2, hx, hy, c.shear, P);
      double big[2] = {0, 0};
      for (int m = 1; m <= g.view.ntot; ++m)
        for (int t = 0; t < 2; ++t) big[t] = std::max(big[t], std::fabs(ref[t][m]));
      for (int m = 1; m <= g.view.ntot; ++m) {
        EXPECT_NEAR(r.R2(m, 1), ref[0][m], 2e-4 * big[0]) << c.name << " unknown " << m << " P " << P[0];
        EXPECT_NEAR(r.R2(m, 7), ref[1][m], 2e-4 * big[1]) << c.name << " unknown " << m << " P " << P[0];
      }
    }
  }
}

TEST(Geticv, SingleElementPatchGetsTheWeightedMoments) {
  TestGrid g = flat_patch(1, 1, 0.8, 0.5, 0.0);
  const int all[3] = {1, 1, 1};
  for (Routine f : {geticv, getic0}) {
    const Rows r = run(f, g, 0, {0.9, 0.1, 0.4}, all);
    for (int col0 : {1, 7}) {
      const double h = g.panel_len_u(5), o = g.panel_len_v(5);
      const double I = r.R1(5, col0), Iu = r.R1(5, col0 + 1) / h, Iv = r.R1(5, col0 + 2) / o;
      const double Iuu = r.R1(5, col0 + 3) / (h * h), Ivv = r.R1(5, col0 + 4) / (o * o),
                   Iuv = r.R1(5, col0 + 5) / (h * o);
      struct Expect {
        int m;
        double v;
      } ex[] = {{5, 36 * I - 48 * Iuu - 48 * Ivv},
                {1, I - 4 * Iu - 4 * Iv + 4 * Iuu + 4 * Ivv + 16 * Iuv},
                {9, I + 4 * Iu + 4 * Iv + 4 * Iuu + 4 * Ivv + 16 * Iuv},
                {2, 6 * I - 24 * Iv - 8 * Iuu + 24 * Ivv}};
      for (const auto& e : ex) EXPECT_NEAR(r.R2(e.m, col0), e.v, 1e-5 * std::fabs(36 * I)) << e.m << " " << col0;
    }
  }
}

TEST(Geticv, TermSwitches) {
  TestGrid g = flat_patch(3, 2, 0.5, 0.4, 0.2);
  const Vec3 P{0.7, -0.3, 0.45};
  // ISPLINE = 1 0 0: the constant weights 1 6 1 / 6 36 6 / 1 6 1 over the stencil panels
  const int constant[3] = {1, 0, 0};
  const float W[9] = {1, 6, 1, 6, 36, 6, 1, 6, 1};
  for (Routine f : {geticv, getic0}) {
    const Rows r = run(f, g, 1, P, constant);
    for (int m = 1; m <= g.view.ntot; ++m)
      for (int col : {1, 7}) {
        double s = 0, sa = 0;
        for (int pos = 1; pos <= 9; ++pos) {
          const int p = g.spline_stencil(pos, m);
          if (p != 0 && g.indom(p) != 0) {
            s += W[pos - 1] * r.R1(p, col);
            sa += W[pos - 1] * r.R3(p, col);
          }
        }
        EXPECT_NEAR(r.R2(m, col), s, 1e-5 * (std::fabs(s) + 1)) << m << " " << col;
        EXPECT_NEAR(r.R4(m, col), sa, 1e-5 * (std::fabs(s) + 1)) << m << " " << col;
      }
  }
  // ISPLINE = 0 0 0 (and values other than 1): every per-unknown output is zero
  for (const auto& off : {std::array<int, 3>{0, 0, 0}, std::array<int, 3>{2, -1, 5}}) {
    for (Routine f : {geticv, getic0}) {
      const Rows r = run(f, g, 1, P, off.data());
      for (int m = 1; m <= g.view.ntot; ++m)
        for (int col : {1, 7}) {
          EXPECT_EQ(r.R2(m, col), 0.0f);
          EXPECT_EQ(r.R4(m, col), 0.0f);
        }
    }
  }
  // With the constant terms on, the outputs sum to 64 times the panel integrals whatever the
  // other switches are: the first- and second-order weights of each panel sum to zero.
  for (const auto& sw : {std::array<int, 3>{1, 0, 0}, std::array<int, 3>{1, 1, 0}, std::array<int, 3>{1, 0, 1},
                         std::array<int, 3>{1, 1, 1}}) {
    for (Routine f : {geticv, getic0}) {
      const Rows r = run(f, g, 1, P, sw.data());
      for (int col : {1, 7}) {
        double s2 = 0, s1 = 0, s4 = 0, s3 = 0;
        for (int k = 1; k <= g.view.ntot; ++k) {
          s2 += r.R2(k, col);
          s1 += r.R1(k, col);
          s4 += r.R4(k, col);
          s3 += r.R3(k, col);
        }
        EXPECT_NEAR(s2, 64 * s1, 2e-5 * std::fabs(64 * s1)) << col;
        EXPECT_NEAR(s4, 64 * s3, 2e-5 * std::fabs(64 * s1)) << col;
      }
    }
  }
}

TEST(Geticv, MirrorSumsAndDifferences) {
  TestGrid g = flat_patch(2, 2, 0.5, 0.5, 0.1, -0.2);
  const int all[3] = {1, 1, 1};
  const int N = g.view.ntot;
  struct Case {
    Vec3 p;
  } cases[] = {{{0.4, 0.3, 0.2}}, {{0.6, 0.0, 0.5}}, {{0.3, -0.8, 1.2}}};
  for (const auto& c : cases) {
    FArray<float, 2> d(N, 12), m(N, 12);
    vquadr(6, float(c.p[0]), float(c.p[1]), float(c.p[2]), N, influence_state.panels, d);
    vquadr(6, float(c.p[0]), float(-c.p[1]), float(c.p[2]), N, influence_state.panels, m);
    for (Routine f : {geticv, getic0}) {
      const Rows r = run(f, g, 1, c.p, all);
      for (int k = 1; k <= N; ++k)
        for (int col = 1; col <= 12; ++col) {
          EXPECT_FLOAT_EQ(r.R1(k, col), d(k, col) + m(k, col));
          EXPECT_FLOAT_EQ(r.R3(k, col), d(k, col) - m(k, col));
          if (c.p[1] == 0.0) {
            EXPECT_EQ(r.R3(k, col), 0.0f);
            EXPECT_EQ(r.R1(k, col), 2 * d(k, col));
          }
        }
      if (c.p[1] == 0.0)
        for (int k = 1; k <= N; ++k) {
          EXPECT_EQ(r.R4(k, 1), 0.0f);
          EXPECT_EQ(r.R4(k, 7), 0.0f);
        }
      // Without symmetry R1 holds the direct integrals alone.
      const Rows r0 = run(f, g, 0, c.p, all);
      for (int k = 1; k <= N; ++k)
        for (int col = 1; col <= 12; ++col) EXPECT_EQ(r0.R1(k, col), d(k, col));
    }
  }
}

TEST(Geticv, GatherAndScatterAgreeExceptSkewedSecondOrder) {
  const Vec3 P{0.5, 0.2, 0.3};
  const int all[3] = {1, 1, 1}, first[3] = {1, 1, 0};
  struct Case {
    double shear;
    const int* sw;
    bool equal;
  } cases[] = {{0.0, all, true}, {0.4, first, true}, {0.4, all, false}};
  for (const auto& c : cases) {
    TestGrid g = flat_patch(3, 3, 0.4, 0.3, c.shear);
    const Rows a = run(geticv, g, 1, P, c.sw);
    const Rows b = run(getic0, g, 1, P, c.sw);
    double maxdiff = 0, big = 0;
    for (int m = 1; m <= g.view.ntot; ++m)
      for (int col : {1, 7}) {
        maxdiff = std::max({maxdiff, double(std::fabs(a.R2(m, col) - b.R2(m, col))), double(std::fabs(a.R4(m, col) - b.R4(m, col)))});
        big = std::max(big, double(std::fabs(a.R2(m, col))));
      }
    if (c.equal)
      EXPECT_LT(maxdiff, 1e-5 * big) << c.shear;
    else
      EXPECT_GT(maxdiff, 1e-3 * big) << c.shear;
  }
}

// ----- several threads at once -------------------------------------------------------------

// A closed box of panels with a finite-depth sheet below it, so that every distance class
// occurs, and field points on and off the surface.
TestGrid threaded_box() {
  TestGrid g;
  const int n = 4;
  const double h = 1.0 / n;
  g.add_patch(2 * n, n, [=](int a, int b) { return Vec3{(a - 1) * h - 1, (b - 1) * h, 0.5}; });
  g.add_patch(n, 2 * n, [=](int a, int b) { return Vec3{(b - 1) * h - 1, (a - 1) * h, -0.5}; });
  g.add_patch(n, n, [=](int a, int b) { return Vec3{1.0, (a - 1) * h, (b - 1) * h - 0.5}; });
  g.add_patch(n, n, [=](int a, int b) { return Vec3{-1.0, (b - 1) * h, (a - 1) * h - 0.5}; });
  g.add_patch(2 * n, n, [=](int a, int b) { return Vec3{(b - 1) * h * 2 - 1, 1.0, (a - 1) * h * 0.5 - 0.5}; });
  g.build();
  return g;
}

std::vector<Vec3> threaded_points(const TestGrid& g) {
  std::vector<Vec3> pts;
  for (int k = 1; k <= g.view.ntot; ++k)
    if (g.indom(k) != 0) pts.push_back({g.xct(1, k), g.xct(2, k), g.xct(3, k)});
  for (int i = 0; i < 40; ++i) pts.push_back({-1.5 + 0.08 * i, 0.05 * i - 0.4, 0.9 - 0.045 * i});
  return pts;
}

bool same_bits(const FArray<float, 2>& a, const FArray<float, 2>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// Rows computed by four threads at once (each with its own output arrays, the points dealt
// out in turn) equal the rows of one thread bit for bit, for geticv and getic0, full and half
// models. The serial rows are computed after other rows, the threaded ones in fresh work
// storage, so a result that depended on what the storage held before would show.
TEST(Geticv, RowsFromSeveralThreadsAtOnceEqualTheSerialRows) {
  TestGrid g = threaded_box();
  const int N = g.view.ntot;
  const auto pts = threaded_points(g);
  const int all[3] = {1, 1, 1};
  struct Case {
    Routine f;
    int isym;
    const char* name;
  } cases[] = {{geticv, 1, "geticv half"}, {geticv, 0, "geticv full"}, {getic0, 1, "getic0 half"}};
  for (const auto& c : cases) {
    auto row = [&](std::size_t i) {
      Rows r(N);
      r.R1.fill(0.0f);
      r.R2.fill(0.0f);
      r.R3.fill(0.0f);
      r.R4.fill(0.0f);
      c.f(6, c.isym, float(pts[i][0]), float(pts[i][1]), float(pts[i][2]), g.view.npatch, N, r.R1, r.R2, r.R3, r.R4,
          all);
      return r;
    };
    std::vector<Rows> serial;
    for (std::size_t i = 0; i < pts.size(); ++i) serial.push_back(row(pts.size() - 1 - i));
    std::reverse(serial.begin(), serial.end());
    const int nthreads = 4;
    std::vector<std::vector<Rows>> mine(nthreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < nthreads; ++t)
      threads.emplace_back([&, t] {
        for (std::size_t i = std::size_t(t); i < pts.size(); i += nthreads) mine[t].push_back(row(i));
      });
    for (auto& th : threads) th.join();
    int differ = 0;
    for (int t = 0; t < nthreads; ++t)
      for (std::size_t j = 0; j < mine[t].size(); ++j) {
        const Rows& a = mine[t][j];
        const Rows& b = serial[std::size_t(t) + j * nthreads];
        if (!(same_bits(a.R1, b.R1) && same_bits(a.R2, b.R2) && same_bits(a.R3, b.R3) && same_bits(a.R4, b.R4)))
          ++differ;
      }
    EXPECT_EQ(differ, 0) << c.name;
  }
}

// The panel-by-panel quadrature keeps its integrands' panel record per thread: rows of getic2
// from three threads at once equal the serial rows.
TEST(Geticv, QuadratureRowsFromSeveralThreadsAtOnceEqualTheSerialRows) {
  TestGrid g = flat_patch(2, 2, 0.5, 0.4, 0.15, -0.1);
  const int N = g.view.ntot;
  const std::vector<Vec3> pts = {{0.3, 0.2, 0.4}, {0.8, 0.6, -0.3}, {-0.4, 0.5, 0.2}, {1.2, -0.3, 0.6},
                                 {0.5, 0.45, 0.1}, {0.1, 0.9, -0.5}};
  auto row = [&](std::size_t i) {
    Rows r(N);
    getic2(6, 1, 3, 0, float(pts[i][0]), float(pts[i][1]), float(pts[i][2]), N, r.R1, r.R2, r.R3, r.R4);
    return r;
  };
  std::vector<Rows> serial;
  for (std::size_t i = 0; i < pts.size(); ++i) serial.push_back(row(i));
  std::vector<std::vector<Rows>> mine(3);
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t)
    threads.emplace_back([&, t] {
      for (std::size_t i = std::size_t(t); i < pts.size(); i += 3) mine[t].push_back(row(i));
    });
  for (auto& th : threads) th.join();
  for (int t = 0; t < 3; ++t)
    for (std::size_t j = 0; j < mine[t].size(); ++j) {
      const Rows& a = mine[t][j];
      const Rows& b = serial[std::size_t(t) + j * 3];
      EXPECT_TRUE(same_bits(a.R1, b.R1) && same_bits(a.R2, b.R2) && same_bits(a.R3, b.R3) && same_bits(a.R4, b.R4))
          << "point " << t + j * 3;
    }
}

// The column form in double precision keeps its local coordinates and class lists per thread
// as well: the columns of geticv1 (half model, finite depth) for every source panel from
// three threads at once equal the serial columns.
TEST(Geticv, ColumnsFromSeveralThreadsAtOnceEqualTheSerialColumns) {
  TestGrid g = threaded_box();
  const int N = g.view.ntot;
  const int all[3] = {1, 1, 1};
  const float W[9] = {1, 6, 1, 6, 36, 6, 1, 6, 1};
  std::vector<int> sources;
  for (int k = 1; k <= N; ++k)
    if (g.indom(k) != 0) sources.push_back(k);
  struct Columns {
    FArray<float, 2> B1, B2, B3, B4;
    explicit Columns(int n) : B1(n, 12), B2(n, 18), B3(n, 12), B4(n, 18) {}
  };
  auto column = [&](std::size_t i) {
    Columns c(N);
    geticv1(6, 1, sources[i], g.view.npatch, N, c.B1, c.B2, c.B3, c.B4, all, W, 2.5f);
    return c;
  };
  std::vector<Columns> serial;
  for (std::size_t i = 0; i < sources.size(); ++i) serial.push_back(column(i));
  std::vector<std::vector<Columns>> mine(3);
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t)
    threads.emplace_back([&, t] {
      for (std::size_t i = std::size_t(t); i < sources.size(); i += 3) mine[t].push_back(column(i));
    });
  for (auto& th : threads) th.join();
  int differ = 0;
  for (int t = 0; t < 3; ++t)
    for (std::size_t j = 0; j < mine[t].size(); ++j) {
      const Columns& a = mine[t][j];
      const Columns& b = serial[std::size_t(t) + j * 3];
      if (!(same_bits(a.B1, b.B1) && same_bits(a.B2, b.B2) && same_bits(a.B3, b.B3) && same_bits(a.B4, b.B4)))
        ++differ;
    }
  EXPECT_EQ(differ, 0);
}

// The gather runs over whole patches in lanes when every stencil holds the patch neighbours
// at fixed offsets (as the grid builds them), else unknown by unknown: both give the same bits,
// full and half models, all term switches.
TEST(Geticv, PatchLanesAndUnknownByUnknownGatherAgree) {
  TestGrid g = threaded_box();
  const int N = g.view.ntot;
  ASSERT_TRUE(influence_state.regular_stencil);
  const auto pts = threaded_points(g);
  struct Case {
    int isym;
    std::array<int, 3> sw;
  } cases[] = {{1, {1, 1, 1}}, {0, {1, 1, 1}}, {1, {1, 0, 1}}, {0, {0, 1, 0}}};
  int differ = 0, compared = 0;
  for (const auto& c : cases)
    for (std::size_t i = 0; i < pts.size(); i += 7) {
      Rows a(N), b(N);
      influence_state.regular_stencil = true;
      geticv(6, c.isym, float(pts[i][0]), float(pts[i][1]), float(pts[i][2]), g.view.npatch, N, a.R1, a.R2, a.R3,
             a.R4, c.sw.data());
      influence_state.regular_stencil = false;
      geticv(6, c.isym, float(pts[i][0]), float(pts[i][1]), float(pts[i][2]), g.view.npatch, N, b.R1, b.R2, b.R3,
             b.R4, c.sw.data());
      influence_state.regular_stencil = true;
      ++compared;
      if (!(same_bits(a.R2, b.R2) && same_bits(a.R4, b.R4))) ++differ;
    }
  EXPECT_GT(compared, 20);
  EXPECT_EQ(differ, 0);
}

}  // namespace
}  // namespace kelvo::setup
