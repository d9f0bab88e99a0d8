// Element-type table and the dense-matrix helpers, checked against LAPACK.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "database/matrix.hpp"
#include "platform/lapack.hpp"

namespace kelvo::database {
namespace {

// Compares the element-type lookups and the dense-matrix helpers with fixed tables, hand-worked
// results and LAPACK's single-precision routines. Matrices are flat column-major vectors, so entry
// (i, j) counted from zero sits at i + j * n. MATLUD factors a matrix in place and fills the
// one-based pivot rows that MATLUS then needs, so the two run in that order; MATINV and MATDET
// take the matrix as input and work in separate storage. Where a status starts at 99, a call that
// failed to set it would fail the check.
TEST(ElementTypes, NodeCountsAndValidity) {
  struct Case {
    int type, nodes, status;
  };
  // A node count of 0 does not settle validity: 22 gives 0 with status 0, while 1 gives 0 with
  // status -1, and the valid type 70 gives -1.
  const Case cases[] = {{28, 8, 0},   {20, 20, 0},  {100, 21, 0}, {163, 27, 0}, {107, 24, 0}, {70, -1, 0},
                        {22, 0, 0},   {2, 2, 0},    {61, 9, 0},   {1, 0, -1},   {4, 0, -1},   {39, 0, -1},
                        {62, 0, -1},  {69, 0, -1},  {71, 0, -1},  {99, 0, -1},  {164, 0, -1}, {0, 0, -1},
                        {-5, 0, -1}};
  for (const auto& c : cases) {
    int nodes = 99, status = 99;
    ELTYPE_NODES(c.type, nodes, status);
    EXPECT_EQ(nodes, c.nodes) << "type " << c.type;
    EXPECT_EQ(status, c.status) << "type " << c.type;
  }
}

// The row alone does not tell whether a type is valid: 14 gets row 14 but status -1. Types 100 and
// 163 share row 71, although 71 as a type is refused.
TEST(ElementTypes, TableRowOfEachType) {
  struct Case {
    int type, row, status;
  };
  // An invalid type outside the table leaves the row as it was (-7 here).
  const Case cases[] = {{5, 5, 0}, {14, 14, -1}, {100, 71, 0}, {163, 71, 0}, {71, -7, -1}, {164, -7, -1}};
  for (const auto& c : cases) {
    int row = -7, status = 99;
    ELTYPE_CHECK(c.type, row, status);
    EXPECT_EQ(row, c.row) << "type " << c.type;
    EXPECT_EQ(status, c.status) << "type " << c.type;
  }
  int valid = 0;
  for (int t = 1; t <= 70; ++t) {
    int row = 0, status = 0;
    ELTYPE_CHECK(t, row, status);
    valid += status == 0;
  }
  EXPECT_EQ(valid, 52);  // 70 less the 18 types that do not exist
}

// A well-conditioned test matrix that needs row exchanges (small leading entries).
std::vector<float> test_matrix(int n) {
  std::vector<float> a(static_cast<std::size_t>(n * n));
  // The added 4 lands one row below the diagonal, and in row 0 for the last column. That entry is
  // at least 3, while for n > 1 the diagonal stays within the sine's range of -1 to 1, so partial
  // pivoting has to swap. For n = 1 it falls on the single entry.
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i)
      a[static_cast<std::size_t>(i + j * n)] =
          static_cast<float>(std::sin(1.0 + i * 7 + j * 3)) + (i == (j + 1) % n ? 4.0F : 0.0F);
  return a;
}

TEST(MatrixHelpers, InverseAgreesWithLapack) {
  for (const int n : {1, 2, 3, 6, 11}) {
    const std::vector<float> a = test_matrix(n);
    // The work vector has n * (n + 2) entries, 15 for n = 3.
    std::vector<float> ainv(a.size()), work(static_cast<std::size_t>(n * (n + 2)));
    std::vector<int> ip(static_cast<std::size_t>(n));
    int status = 99;
    MATINV(a, n, ainv, work, ip, status);
    ASSERT_EQ(status, 0) << "n " << n;

    std::vector<float> lu = a;
    std::vector<int> ipiv(static_cast<std::size_t>(n));
    int info = 0, lwork = 64 * n;
    std::vector<float> lw(static_cast<std::size_t>(lwork));
    sgetrf_(&n, &n, lu.data(), &n, ipiv.data(), &info);
    ASSERT_EQ(info, 0);
    // sgetri replaces the factors in lu by the inverse, using the exchanges sgetrf left in ipiv.
    sgetri_(&n, lu.data(), &n, ipiv.data(), lw.data(), &lwork, &info);
    ASSERT_EQ(info, 0);
    // The bound is absolute near zero and relative for large entries: 3e-5 for an entry of 0.5.
    for (std::size_t k = 0; k < a.size(); ++k) EXPECT_NEAR(ainv[k], lu[k], 2e-5F * (1 + std::fabs(lu[k]))) << n;
    EXPECT_EQ(a, test_matrix(n)) << "A must not change";
  }
}

// sgetrs returns the unknowns in natural order, while MATLUS leaves unknown k at position ip[k]:
// with ip[0] = 2 the first unknown is found in x[1].
TEST(MatrixHelpers, SolveStoresUnknownsByPivotRows) {
  const int n = 5;
  std::vector<float> a = test_matrix(n);
  std::vector<float> b = {1, -2, 3, 0.5F, 4};
  std::vector<float> ref = b, lu = a;
  std::vector<int> ipiv(n);
  int info = 0, one = 1;
  sgetrf_(&n, &n, lu.data(), &n, ipiv.data(), &info);
  // The trailing 1 is the hidden Fortran length of the "N" argument.
  sgetrs_("N", &n, &one, lu.data(), &n, ipiv.data(), ref.data(), &n, &info, 1);
  ASSERT_EQ(info, 0);

  std::vector<int> ip(n);
  std::vector<float> x(n, 0.0F);
  int status = 99;
  MATLUD(a, ip, n, status);
  ASSERT_EQ(status, 0);
  bool moved = false;
  // Without an exchange the last loop would also pass for a solver that ignores the pivot order.
  for (int k = 0; k < n; ++k) moved = moved || ip[k] != k + 1;
  EXPECT_TRUE(moved) << "the test matrix must need row exchanges";
  MATLUS(a, ip, n, x, b, status);
  ASSERT_EQ(status, 0);
  for (int k = 0; k < n; ++k) EXPECT_NEAR(x[static_cast<std::size_t>(ip[k] - 1)], ref[k], 1e-5F) << k;
}

TEST(MatrixHelpers, DeterminantAgreesWithLapack) {
  for (const int n : {1, 3, 4, 7}) {
    const std::vector<float> a = test_matrix(n);
    std::vector<float> lu = a, work(a.size());
    std::vector<int> ipiv(n), ip(n);
    int info = 0;
    sgetrf_(&n, &n, lu.data(), &n, ipiv.data(), &info);
    double ref = 1.0;
    // ipiv lists successive swaps, so an entry other than its own row flips the sign once; the
    // diagonal of lu holds U.
    for (int k = 0; k < n; ++k) ref *= (ipiv[k] != k + 1 ? -1.0 : 1.0) * lu[static_cast<std::size_t>(k + k * n)];
    float det = 0.0F;
    const float value = MATDET(a, n, work, ip, det);
    EXPECT_EQ(value, det);
    EXPECT_NEAR(det, ref, 1e-5 * std::fabs(ref)) << "n " << n;
    for (int k = 0; k < n; ++k) EXPECT_EQ(ip[k], k + 1) << "IP is sorted back";
  }
}

TEST(MatrixHelpers, SmallCasesAndSingularMatrices) {
  // (0, 1; 1, 0): its own inverse, determinant -1.
  const std::vector<float> swap = {0, 1, 1, 0};
  std::vector<float> inv(4, 9.0F), work(8), w4(4);
  std::vector<int> ip(2);
  int status = 99;
  MATINV(swap, 2, inv, work, ip, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(inv, swap);
  float det = 0.0F;
  EXPECT_EQ(MATDET(swap, 2, w4, ip, det), -1.0F);

  // A zero first column: singular at the first pivot.
  const std::vector<float> zero_col = {0, 0, 0, 1, 2, 3, 4, 5, 7};
  std::vector<float> inv3(9), work3(15), w9(9);
  std::vector<int> ip3(3);
  MATINV(zero_col, 3, inv3, work3, ip3, status);
  EXPECT_EQ(status, -2);
  // Rank 2 (third column the sum of the others): the last pivot is exactly zero.
  const std::vector<float> rank2 = {1, 0, 0, 0, 1, 0, 1, 1, 0};
  // The elimination meets just ones and zeros, so the zero is exact and needs no tolerance.
  EXPECT_EQ(MATDET(rank2, 3, w9, ip3, det), 0.0F);
  EXPECT_EQ(det, 0.0F);

  std::vector<float> a1 = {2};
  std::vector<int> ip1(1);
  // Orders below 1 give -1, distinct from the -2 of a singular matrix.
  MATLUD(a1, ip1, 0, status);
  EXPECT_EQ(status, -1);
  MATLUS(a1, ip1, -1, a1, a1, status);
  EXPECT_EQ(status, -1);
}

// The vector reads as rows (-2 1) and (2 3); taking row 2 on the tie would leave ip as 2, 1.
TEST(MatrixHelpers, FirstOfEqualPivotsWins) {
  // Column 1 holds -2 and 2: equal magnitudes, so row 1 stays the first pivot row.
  std::vector<float> a = {-2, 2, 1, 3};
  std::vector<int> ip(2);
  int status = 99;
  MATLUD(a, ip, 2, status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(ip[0], 1);
  EXPECT_EQ(ip[1], 2);
  EXPECT_FLOAT_EQ(a[1], -1.0F);       // multiplier 2 / -2 stored in row 2
  EXPECT_FLOAT_EQ(a[3], 3.0F + 1.0F); // 3 - (-1) * 1
}

TEST(MatrixHelpers, CopyUnitProductInsertFill) {
  // MATUNI of a 3 x 2 matrix.
  std::vector<float> u(6, 5.0F);
  MATUNI(u, 3, 2);
  EXPECT_EQ(u, (std::vector<float>{1, 0, 0, 0, 1, 0}));

  // P = A B, A 2 x 3, B 3 x 2, column-major.
  const std::vector<float> a = {1, 4, 2, 5, 3, 6};      // rows (1 2 3), (4 5 6)
  const std::vector<float> b = {7, 9, 11, 8, 10, 12};   // rows (7 8), (9 10), (11 12)
  std::vector<float> p(4);
  // The sizes are rows of A, the shared dimension, columns of B. The first entry is 1 * 7 + 2 * 9
  // + 3 * 11 = 58.
  MATMLT(a, b, p, 2, 3, 2);
  EXPECT_EQ(p, (std::vector<float>{58, 139, 64, 154}));

  std::vector<float> c(6, 0.0F);
  MATCOP(a, c, 2, 3);
  EXPECT_EQ(c, a);

  // A 3 x 3 into a 6 x 6 at (4, 4) fills rows and columns 4 to 6; at (5, 5) it does not fit.
  const std::vector<float> s = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  std::vector<float> big(36, 0.0F);
  int status = 99;
  MATINS(s, 3, 3, 6, 6, 4, 4, big, status);
  EXPECT_EQ(status, 0);
  for (int j = 1; j <= 6; ++j)
    for (int i = 1; i <= 6; ++i) {
      // Target (5, 6) takes s[1 + 2 * 3], which is 8.
      const float want = (i >= 4 && j >= 4) ? s[static_cast<std::size_t>((i - 4) + (j - 4) * 3)] : 0.0F;
      EXPECT_EQ(big[static_cast<std::size_t>((i - 1) + (j - 1) * 6)], want) << i << "," << j;
    }
  const std::vector<float> before = big;
  // From row 5 three rows would end at 7, past 6, and a refused insert must leave the target
  // untouched.
  MATINS(s, 3, 3, 6, 6, 5, 5, big, status);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(big, before);

  std::vector<int> iv = {1, 2, 3, 4};
  IVFILL(3, -7, iv);
  EXPECT_EQ(iv, (std::vector<int>{-7, -7, -7, 4}));
  IVFILL(0, 9, iv);
  EXPECT_EQ(iv, (std::vector<int>{-7, -7, -7, 4}));
}

}  // namespace
}  // namespace kelvo::database
