// Frame helpers, rigid-body mass matrix and the small dense solver.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "panel_model/panel_model.hpp"
#include "panel_model/tests/tvg_fixture.hpp"
#include "platform/fio.hpp"

namespace pm = kelvo::panel_model;

namespace {
// In single precision the cosine of PI / 2 comes out near 4e-8 in size instead of 0, so the
// quarter-turn checks use a tolerance.
constexpr float PI = 3.14159265f;

struct Point {
  float x, y, z;
};
}  // namespace

TEST(TransformPoint, ShiftOnlyAndQuarterTurn) {
  struct Case {
    Point p, p0;
    float ax, ay, az;
    // False gives R(p - p0), true gives R p - p0. With zero angles the two agree, as the first two
    // cases show.
    bool rotate_first;
    Point expect;
  };
  const Case cases[] = {
      {{1, 2, 3}, {0.5f, -1, 2}, 0, 0, 0, false, {0.5f, 3, 1}},
      {{1, 2, 3}, {0.5f, -1, 2}, 0, 0, 0, true, {0.5f, 3, 1}},
      {{1, 0, 0}, {0, 0, 0}, 0, 0, PI / 2, false, {0, 1, 0}},
      {{1, 0, 0}, {0, 0, 0}, 0, 0, PI / 2, true, {0, 1, 0}},
      // about y: x goes to -z; about x: y goes to +z
      {{1, 0, 0}, {0, 0, 0}, 0, PI / 2, 0, false, {0, 0, -1}},
      {{0, 1, 0}, {0, 0, 0}, PI / 2, 0, 0, false, {0, 0, 1}},
      // shift then rotate: (2,0,0)-(1,0,0) turned a quarter about z
      {{2, 0, 0}, {1, 0, 0}, 0, 0, PI / 2, false, {0, 1, 0}},
      // rotate then shift: (0,2,0) - (1,0,0)
      {{2, 0, 0}, {1, 0, 0}, 0, 0, PI / 2, true, {-1, 2, 0}},
  };
  for (const auto& c : cases) {
    // TRANSFORM_POINT writes its result over the coordinates passed in, so it works on a copy of
    // the const table entry.
    Point q = c.p;
    pm::TRANSFORM_POINT(q.x, q.y, q.z, c.p0.x, c.p0.y, c.p0.z, c.ax, c.ay, c.az, c.rotate_first);
    EXPECT_NEAR(q.x, c.expect.x, 1e-6f);
    EXPECT_NEAR(q.y, c.expect.y, 1e-6f);
    EXPECT_NEAR(q.z, c.expect.z, 1e-6f);
  }
}

TEST(TransformPoint, InverseUndoesForwardAndFlagsDiffer) {
  const Point p{1.5f, -0.25f, 0.75f}, p0{0.3f, -0.2f, 0.1f};
  const float ax = 0.1f, ay = -0.4f, az = 1.2f;
  Point fwd[2];
  for (int f = 0; f < 2; ++f) {
    Point q = p;
    pm::TRANSFORM_POINT(q.x, q.y, q.z, p0.x, p0.y, p0.z, ax, ay, az, f == 1);
    fwd[f] = q;
    // The inverse must get the same flag as the forward call, because the flag decides which step
    // is undone first.
    pm::TRANSFORM_POINT_INV(q.x, q.y, q.z, p0.x, p0.y, p0.z, ax, ay, az, f == 1);
    EXPECT_NEAR(q.x, p.x, 2e-6f);
    EXPECT_NEAR(q.y, p.y, 2e-6f);
    EXPECT_NEAR(q.z, p.z, 2e-6f);
  }
  // The round trip alone would also pass if the flag were ignored. The two orders differ by p0 - R
  // p0, whatever p is, so the nonzero p0 and angles make the gap visible.
  const float diff = std::fabs(fwd[0].x - fwd[1].x) + std::fabs(fwd[0].y - fwd[1].y) + std::fabs(fwd[0].z - fwd[1].z);
  EXPECT_GT(diff, 0.1f);
}

TEST(RotateXY, QuarterTurnIsRelativeToCentreAndInverseRestores) {
  float x = 3.0f + 1.0f, y = -2.0f;
  // The result stays relative to the centre: (4, -2) has offset (1, 0), which becomes (0, -1) with
  // no centre added back. This turn takes +x to -y, the opposite sense to TRANSFORM_POINT about z.
  // The inverse adds the centre again.
  pm::ROTATE_XY(x, y, 3.0f, -2.0f, PI / 2);
  EXPECT_NEAR(x, 0.0f, 1e-6f);
  EXPECT_NEAR(y, -1.0f, 1e-6f);
  pm::ROTATE_XY_INV(x, y, 3.0f, -2.0f, PI / 2);
  EXPECT_NEAR(x, 4.0f, 1e-6f);
  EXPECT_NEAR(y, -2.0f, 1e-6f);

  float u = 0.7f, v = 1.9f;
  pm::ROTATE_XY(u, v, -0.5f, 0.25f, 0.37f);
  pm::ROTATE_XY_INV(u, v, -0.5f, 0.25f, 0.37f);
  EXPECT_NEAR(u, 0.7f, 1e-6f);
  EXPECT_NEAR(v, 1.9f, 1e-6f);
}

TEST(CrossProduct, RightHandedAndAliasSafe) {
  float a[3] = {1, 0, 0}, b[3] = {0, 1, 0}, c[3];
  pm::CROSS_PRODUCT(a, b, c);
  EXPECT_EQ(c[0], 0.0f);
  EXPECT_EQ(c[1], 0.0f);
  EXPECT_EQ(c[2], 1.0f);
  float p[3] = {2, 3, 4}, q[3] = {-1, 0.5f, 2};
  // The result is (4, -8, 4). Writing p[0] = 4 before the second component is formed would give 4
  // * -1 - 4 * 2 = -12 there instead of -8.
  pm::CROSS_PRODUCT(p, q, p);  // result into an input
  EXPECT_FLOAT_EQ(p[0], 3 * 2 - 4 * 0.5f);
  EXPECT_FLOAT_EQ(p[1], 4 * -1 - 2 * 2);
  EXPECT_FLOAT_EQ(p[2], 2 * 0.5f - 3 * -1);
}

TEST(RigidMassMatrix, OffsetCentreOfGravity) {
  const int n = 8;
  // The fill of 99 shows that the routine itself writes the zeros, including those in rows and
  // columns 7 and 8 outside the 6 x 6 block.
  std::vector<float> a(n * n, 99.0f);
  const float radii[6] = {0, 0, 0, 0, 0, 0};
  pm::RIGID_MASS_MATRIX(n, 2.0f, 1.0f, 0.0f, 0.0f, radii, a.data());
  // Maps 1-based row and column to column-major storage with n rows per column.
  auto A = [&](int r, int c) { return a[(r - 1) + (c - 1) * n]; };
  // With mass 2 and the centre of gravity at x = 1, the coupling terms are +m x at (2,6) and -m x
  // at (3,5), mirrored across the diagonal.
  EXPECT_EQ(A(2, 6), 2.0f);
  EXPECT_EQ(A(6, 2), 2.0f);
  EXPECT_EQ(A(3, 5), -2.0f);
  EXPECT_EQ(A(5, 3), -2.0f);
  EXPECT_EQ(A(5, 5), 2.0f);
  EXPECT_EQ(A(6, 6), 2.0f);
  EXPECT_EQ(A(4, 4), 0.0f);
  EXPECT_EQ(A(1, 1), 2.0f);
  EXPECT_EQ(A(1, 5), 0.0f);
  for (int i = 1; i <= n; ++i) {
    EXPECT_EQ(A(7, i), 0.0f);
    EXPECT_EQ(A(i, 8), 0.0f);
  }
}

TEST(RigidMassMatrix, RadiiAndSignedProducts) {
  const int n = 6;
  std::vector<float> a(n * n);
  const float radii[6] = {2, 3, 4, -1, 0.5f, 2};  // rxx ryy rzz rxz ryz rxy
  pm::RIGID_MASS_MATRIX(n, 1.5f, 0.0f, 1.0f, 2.0f, radii, a.data());
  auto A = [&](int r, int c) { return a[(r - 1) + (c - 1) * n]; };
  // A diagonal moment is m times the squared radius plus the squares of the two other offsets:
  // here y = 1 and z = 2 give 1.5 * 9 = 13.5.
  EXPECT_FLOAT_EQ(A(4, 4), 1.5f * (4 + 1 + 4));
  EXPECT_FLOAT_EQ(A(5, 5), 1.5f * (9 + 0 + 4));
  EXPECT_FLOAT_EQ(A(6, 6), 1.5f * (16 + 0 + 1));
  // An off-diagonal term is m (r |r| - product of the two offsets). Keeping the sign of r lets a
  // radius stand for a negative product, which plain squaring would lose.
  EXPECT_FLOAT_EQ(A(4, 5), 1.5f * (4 - 0));
  EXPECT_FLOAT_EQ(A(4, 6), 1.5f * (-1 - 0));  // negative radius, negative product
  EXPECT_FLOAT_EQ(A(6, 4), A(4, 6));
  // ryz = 0.5 gives 0.25, less y z = 2, so the entry is 1.5 * -1.75 = -2.625.
  EXPECT_FLOAT_EQ(A(5, 6), 1.5f * (0.25f - 2));
  EXPECT_FLOAT_EQ(A(1, 5), 1.5f * 2);
  EXPECT_FLOAT_EQ(A(1, 6), -1.5f * 1);
  EXPECT_FLOAT_EQ(A(2, 4), -1.5f * 2);
  EXPECT_FLOAT_EQ(A(3, 4), 1.5f * 1);
}

TEST(SolveSmallLu, InverseAndSolutions) {
  {  // identity: inverse identity, b unchanged
    float a[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    float b[3] = {4, 5, 6};
    // On success the call returns 0, replaces a by its inverse and overwrites b with the solution.
    ASSERT_EQ(pm::SOLVE_SMALL_LU(a, 3, 3, b, 1), 0);
    const float id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(a[i], id[i]);
    EXPECT_EQ(b[0], 4.0f);
    EXPECT_EQ(b[1], 5.0f);
    EXPECT_EQ(b[2], 6.0f);
  }
  {  // permutation: its own inverse
    // The leading entry is 0 although the matrix is regular, so elimination cannot start there
    // without an exchange, which must also be undone in the inverse.
    float a[4] = {0, 1, 1, 0};
    float b[2] = {7, 8};
    ASSERT_EQ(pm::SOLVE_SMALL_LU(a, 2, 2, b, 1), 0);
    EXPECT_EQ(a[0], 0.0f);
    EXPECT_EQ(a[1], 1.0f);
    EXPECT_EQ(a[2], 1.0f);
    EXPECT_EQ(a[3], 0.0f);
    EXPECT_EQ(b[0], 8.0f);
    EXPECT_EQ(b[1], 7.0f);
  }
  {  // a general 3 x 3 system inside a larger leading dimension, two right-hand sides
    const int np = 4;
    const float m[3][3] = {{2, -1, 0}, {-1, 3, 1}, {0.5f, 1, 4}};  // m[row][col]
    float a[np * 3] = {}, b[np * 2] = {};
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) a[r + np * c] = m[r][c];
    const float x1[3] = {1, 2, 3}, x2[3] = {-1, 0.5f, 0};
    // The right-hand sides are built from known solutions; x1 = (1, 2, 3) gives b = (0, 8, 14.5).
    // The second one starts np entries later, not 3.
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) {
        b[r] += m[r][c] * x1[c];
        b[r + np] += m[r][c] * x2[c];
      }
    }
    a[3] = 77;  // padding rows are not touched
    ASSERT_EQ(pm::SOLVE_SMALL_LU(a, 3, np, b, 2), 0);
    EXPECT_EQ(a[3], 77.0f);
    for (int r = 0; r < 3; ++r) {
      EXPECT_NEAR(b[r], x1[r], 1e-5f);
      EXPECT_NEAR(b[r + np], x2[r], 1e-5f);
      for (int c = 0; c < 3; ++c) {
        float s = 0;
        // The product uses m because a now holds the inverse, still stored with np entries per
        // column.
        for (int k = 0; k < 3; ++k) s += m[r][k] * a[k + np * c];
        EXPECT_NEAR(s, r == c ? 1.0f : 0.0f, 1e-5f);
      }
    }
  }
}

TEST(SolveSmallLu, RefusesSingularAndOversizedSystems) {
  {
    // Stored by columns, so the rows are (1, 2) and (0, 0), and the second pivot is 0.
    float a[4] = {1, 0, 2, 0};  // second row zero
    float b[2] = {1, 1};
    EXPECT_EQ(pm::SOLVE_SMALL_LU(a, 2, 2, b, 1), pm::SMALL_LU_ZERO_PIVOT);
    EXPECT_EQ(pm::small_lu_message(pm::SMALL_LU_ZERO_PIVOT), "ERROR: Singular matrix, A(I,I) = 0");
  }
  {
    const int n = 57;
    std::vector<float> a(n * n, 0.0f), b(n, 1.0f);
    // Twice the identity is easily solvable, so only the size can cause the refusal, which has to
    // come before a or b is written.
    for (int i = 0; i < n; ++i) a[i + n * i] = 2.0f;
    EXPECT_EQ(pm::SOLVE_SMALL_LU(a.data(), n, n, b.data(), 1), pm::SMALL_LU_TOO_LARGE);
    EXPECT_EQ(a[0], 2.0f);  // nothing changed
    EXPECT_EQ(b[0], 1.0f);
  }
  {
    float a[1] = {5};
    float b[1] = {3};
    // An order of 0 counts as success and leaves the matrix alone.
    EXPECT_EQ(pm::SOLVE_SMALL_LU(a, 0, 1, b, 1), 0);
    EXPECT_EQ(a[0], 5.0f);
  }
  {  // the largest system taken
    const int n = pm::SMALL_LU_MAX;
    std::vector<float> a(n * n, 0.0f), b(n, 1.0f);
    for (int i = 0; i < n; ++i) a[i + n * i] = 4.0f;
    ASSERT_EQ(pm::SOLVE_SMALL_LU(a.data(), n, n, b.data(), 1), 0);
    // The last entries show that the work reaches the end of the arrays; 1/4 is exact in binary,
    // so equality is fair.
    EXPECT_EQ(a[n * n - 1], 0.25f);
    EXPECT_EQ(b[n - 1], 0.25f);
  }
}

TEST(SolveSmallLu, SingularMatrixLineInDebugLog) {
  kelvo::fio::OpenSpec opts;
  opts.file = (panel_fixture::workdir() / "debug.log").string();
  opts.status = "REPLACE";
  // The solver takes no unit argument, so unit 123 has to be open before the call for its message
  // to land in this file.
  ASSERT_EQ(kelvo::fio::OPEN(123, opts), 0) << kelvo::fio::last_iomsg();
  // Eliminating row 1 against row 2 involves no rounding here, so the pivot is exactly 0.
  float a[9] = {1, 2, 0, 2, 4, 0, 0, 0, 1};  // rows 1 and 2 dependent
  float b[3] = {0, 0, 0};
  // With no right-hand sides the matrix is still factored, so the singularity is still reported.
  EXPECT_NE(pm::SOLVE_SMALL_LU(a, 3, 3, b, 0), 0);
  // Closing comes before reading so that buffered text has reached the file.
  ASSERT_EQ(kelvo::fio::CLOSE(123), 0);
  std::ifstream in(panel_fixture::workdir() / "debug.log");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("Singular matrix, "), std::string::npos) << text.str();
}
