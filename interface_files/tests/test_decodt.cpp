// The decomposition of a rotation into a reflection flag and three axis angles: the table of
// known matrices, the failures, and random rotations rebuilt from their angles in every order.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "interface_files/decodt.hpp"

namespace kelvo::interface_files {
namespace {

using D3 = std::array<double, 9>;   // 3 x 3 by columns

// Elements run down the columns, and a positive angle turns counterclockwise about the axis:
// rot(3, 90) has first column (0, 1, 0), so x goes to y. Any axis other than 1 or 2 is taken as z.
D3 rot(int axis, double deg) {
  const double t = deg * std::acos(-1.0) / 180.0, c = std::cos(t), s = std::sin(t);
  switch (axis) {
    case 1: return {1, 0, 0, 0, c, s, 0, -s, c};
    case 2: return {c, 0, -s, 0, 1, 0, s, 0, c};
    default: return {c, s, 0, -s, c, 0, 0, 0, 1};
  }
}
// Row i, column j sits at i + 3 * j in both factors and in the product; p must start at zero
// because the terms are summed into it.
D3 mul(const D3& x, const D3& y) {
  D3 p{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) p[i + 3 * j] += x[i + 3 * k] * y[k + 3 * j];
  return p;
}
// The rightmost factor acts first on a column vector, so in compose sequence 1 turns about x, then
// y, then z.
D3 mul(const D3& x, const D3& y, const D3& z) { return mul(mul(x, y), z); }

// The matrix of angles a, b, c (about x, y, z) applied in the order of the sequence.
D3 compose(int sequence, double a, double b, double c) {
  const D3 rx = rot(1, a), ry = rot(2, b), rz = rot(3, c);
  switch (sequence) {
    case 1: return mul(rz, ry, rx);
    case 2: return mul(ry, rx, rz);
    case 3: return mul(rx, rz, ry);
    case 4: return mul(ry, rz, rx);
    case 5: return mul(rz, rx, ry);
    default: return mul(rx, ry, rz);
  }
}
std::vector<float> to_float(const D3& m) { return std::vector<float>(m.begin(), m.end()); }

// The starting values are ones a successful call would not leave, so a test can tell an output
// that was set from one left untouched. reflected starts true for the same reason: a failure that
// reports false must have written it.
struct Result {
  bool reflected = true;
  float a = -999, b = -999, c = -999, det = -999;
  int ierr = 99;
};
// The first tolerance, 0.001, is the one the column checks in the failure test are measured
// against.
Result decode(const std::vector<float>& t, int sequence, int rows = 3, int columns = 3) {
  Result r;
  DECODT(t, rows, columns, sequence, 0.001F, 0.01F, r.reflected, r.a, r.b, r.c, r.det, r.ierr);
  return r;
}

TEST(Decodt, KnownMatricesGiveTheirFlagsAndAngles) {
  struct Case {
    const char* what;
    D3 t;
    int sequence;
    bool reflected;
    float a, b, c, det;
  };
  const D3 unit = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  std::vector<Case> cases;
  for (int s = 1; s <= 6; ++s) cases.push_back({"unit", unit, s, false, 0, 0, 0, 1});
  // This matrix is the mirror itself, so once the reflection is split off the unit rotation
  // remains and the angles are 0 in every order.
  for (int s = 1; s <= 6; ++s) cases.push_back({"diag(1,1,-1)", {1, 0, 0, 0, 1, 0, 0, 0, -1}, s, true, 0, 0, 0, -1});
  // Rz(180) Rx(180) = diag(-1, 1, -1), and multiplying by the mirror diag(1, 1, -1) on the right
  // gives diag(-1, 1, 1).
  cases.push_back({"diag(-1,1,1)", {-1, 0, 0, 0, 1, 0, 0, 0, 1}, 1, true, 180, 0, 180, -1});
  cases.push_back({"180 about x", rot(1, 180), 1, false, 180, 0, 0, 1});
  // With the middle angle at 90 only a - c is determined. c is expected as 0 and a takes the whole
  // difference, 20 - 50 = -30.
  cases.push_back({"Rz(50)Ry(90)Rx(20)", compose(1, 20, 90, 50), 1, false, -30, 90, 0, 1});
  // At -90 it is the sum that is determined: 20 + 50 = 70, again with c = 0.
  cases.push_back({"Rz(50)Ry(-90)Rx(20)", compose(1, 20, -90, 50), 1, false, 70, -90, 0, 1});
  cases.push_back({"30/-40/120 order 1", compose(1, 30, -40, 120), 1, false, 30, -40, 120, 1});
  cases.push_back({"30/-40/120 order 5", compose(5, 30, -40, 120), 5, false, 30, -40, 120, 1});
  for (const Case& k : cases) {
    const Result r = decode(to_float(k.t), k.sequence);
    SCOPED_TRACE(std::string(k.what) + " sequence " + std::to_string(k.sequence));
    EXPECT_EQ(r.ierr, 0);
    EXPECT_EQ(r.reflected, k.reflected);
    EXPECT_NEAR(r.a, k.a, 2e-3);
    EXPECT_NEAR(r.b, k.b, 2e-3);
    EXPECT_NEAR(r.c, k.c, 2e-3);
    EXPECT_NEAR(r.det, k.det, 1e-5);
  }
}

TEST(Decodt, FailuresLeaveTheAnglesAndGiveTheirStatus) {
  // A column of length 1.002: 1.002^2 differs from 1 by 0.004 > 0.001.
  Result r = decode({1.002F, 0, 0, 0, 1, 0, 0, 0, 1}, 1);
  EXPECT_EQ(r.ierr, -3);
  EXPECT_FALSE(r.reflected);
  EXPECT_EQ(r.det, -999);
  EXPECT_EQ(r.a, -999);
  // Two columns not at right angles.
  r = decode({1, 0, 0, 0.01F, 1, 0, 0, 0, 1}, 1);
  EXPECT_EQ(r.ierr, -3);
  // An unknown sequence: flag and determinant known, angles untouched.
  r = decode({1, 0, 0, 0, 1, 0, 0, 0, -1}, 7);
  EXPECT_EQ(r.ierr, -4);
  EXPECT_TRUE(r.reflected);
  EXPECT_NEAR(r.det, -1.0F, 1e-6);
  EXPECT_EQ(r.a, -999);
  EXPECT_EQ(r.c, -999);
  // Together with 7 above, this covers both ends just outside the valid sequences 1 to 6.
  EXPECT_EQ(decode({1, 0, 0, 0, 1, 0, 0, 0, 1}, 0).ierr, -4);
  // Dimensions.
  const std::vector<float> unit12 = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  // The vector holds 12 values, fewer than the 15 of a 3 x 5 matrix, so the dimensions have to be
  // rejected before the elements are read.
  for (const auto& [rows, columns] : {std::pair{2, 3}, std::pair{3, 2}, std::pair{3, 5}, std::pair{4, 3}}) {
    r = decode(unit12, 1, rows, columns);
    EXPECT_EQ(r.ierr, -1) << rows << " x " << columns;
    EXPECT_FALSE(r.reflected);
    EXPECT_EQ(r.det, -999);
  }
}

TEST(Decodt, TheFourthColumnOfA3By4MatrixIsIgnored) {
  std::vector<float> t = to_float(compose(1, 10, 20, 30));
  // Storage by columns puts the fourth column after the first nine values, so appending is enough.
  t.insert(t.end(), {5.0F, -7.0F, 9.0F});
  const Result r = decode(t, 1, 3, 4);
  EXPECT_EQ(r.ierr, 0);
  EXPECT_NEAR(r.a, 10, 2e-3);
  EXPECT_NEAR(r.b, 20, 2e-3);
  EXPECT_NEAR(r.c, 30, 2e-3);
}

TEST(Decodt, RandomRotationsAreRebuiltFromTheirAnglesInEveryOrder) {
  // A fixed seed repeats the same random sequence in each run, so a failing case can be
  // reproduced.
  std::mt19937 gen(20270101);
  // The middle angle stays a degree short of 90 either way, where the two outer angles could no
  // longer be told apart.
  std::uniform_real_distribution<double> angle(-180.0, 180.0), middle(-89.0, 89.0);
  const D3 mirror = {1, 0, 0, 0, 1, 0, 0, 0, -1};
  for (int sequence = 1; sequence <= 6; ++sequence) {
    for (int n = 0; n < 200; ++n) {
      const bool reflect = n % 2 == 1;
      // The middle rotation of each order: y for 1 and 6, x for 2 and 5, z for 3 and 4.
      double a = angle(gen), b = angle(gen), c = angle(gen);
      // A reference, so the next line replaces the full-range draw of whichever angle is in the
      // middle.
      double& mid = (sequence == 1 || sequence == 6) ? b : (sequence == 2 || sequence == 5) ? a : c;
      mid = middle(gen);
      D3 t = compose(sequence, a, b, c);
      // The mirror goes on the right here and in the rebuilding below; the order matters because
      // it does not commute with a general rotation.
      if (reflect) t = mul(t, mirror);
      const Result r = decode(to_float(t), sequence);
      ASSERT_EQ(r.ierr, 0);
      EXPECT_EQ(r.reflected, reflect);
      D3 back = compose(sequence, r.a, r.b, r.c);
      if (r.reflected) back = mul(back, mirror);
      // Matrices are compared and not angles, since different angles can describe one rotation,
      // such as -180 and 180.
      for (int k = 0; k < 9; ++k) {
        ASSERT_NEAR(back[k], t[k], 2e-4) << "sequence " << sequence << " angles " << a << " " << b << " " << c;
      }
    }
  }
}

TEST(Decodt, ElementaryRotationsAndReflectionsFillTheirBlock) {
  // Filled with 7 so that the zeros expected below, the fourth column included, must have been
  // written by the call.
  std::vector<float> r(12, 7.0F);
  int ierr = 5;
  ROTATION_MATRIX(r, 3, 4, 3, 90.0F, ierr);
  EXPECT_EQ(ierr, 0);
  const std::vector<float> rz90 = {0, 1, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0};
  for (int k = 0; k < 12; ++k) EXPECT_NEAR(r[k], rz90[k], 1e-6) << k;
  // Axis 4 does not exist: the status is -2 and the whole block is cleared, so the earlier
  // rotation does not survive.
  ROTATION_MATRIX(r, 3, 4, 4, 90.0F, ierr);
  EXPECT_EQ(ierr, -2);
  for (float v : r) EXPECT_EQ(v, 0.0F);
  // Axis 1 changes the sign of x only. The block is now 3 x 3, so just the first nine values are
  // compared.
  REFLECTION_MATRIX(r, 3, 3, 1, ierr);
  EXPECT_EQ(ierr, 0);
  const std::vector<float> dx = {-1, 0, 0, 0, 1, 0, 0, 0, 1};
  for (int k = 0; k < 9; ++k) EXPECT_EQ(r[k], dx[k]) << k;
  REFLECTION_MATRIX(r, 4, 3, 1, ierr);
  EXPECT_EQ(ierr, -1);
}

}  // namespace
}  // namespace kelvo::interface_files
