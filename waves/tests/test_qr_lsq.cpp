// The pivoted QR least-squares solver against LAPACK's dgelsy, its rank decision, the pivot
// order, the one-row and zero-row paths, the solve from stored factors and the refused size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "input/tests/run_helpers.hpp"
#include "waves/qr_lsq.hpp"

extern "C" void dgelsy_(const int* m, const int* n, const int* nrhs, double* a, const int* lda, double* b,
                        const int* ldb, int* jpvt, const double* rcond, int* rank, double* work, const int* lwork,
                        int* info);

namespace w = kelvo::waves;

namespace {

struct Problem {
  int m = 0, n = 0;
  std::vector<double> a, b;  // a column-major, lda = m
  double& at(int i, int j) { return a[(i - 1) + static_cast<std::size_t>(j - 1) * m]; }
};

// The 120 x 40 design matrix of the surface fit with a smooth right-hand side.
Problem cosine_problem() {
  Problem p{120, 40, std::vector<double>(120 * 40), std::vector<double>(120)};
  for (int l = 0; l < 120; ++l) {
    const double x = 3.14159265358979 * l / 119.0;
    for (int m = 0; m < 40; ++m) p.at(l + 1, m + 1) = std::cos(m * x);
    p.b[l] = 0.3 * std::cos(x) + 0.05 * std::cos(2 * x) + 0.01 * std::exp(-x) + 0.002 * std::sin(5 * x);
  }
  return p;
}

Problem random_problem(int m, int n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Problem p{m, n, std::vector<double>(static_cast<std::size_t>(m) * n), std::vector<double>(m)};
  for (double& v : p.a) v = u(gen);
  for (double& v : p.b) v = u(gen);
  return p;
}

// LAPACK's minimum-norm least-squares solution with the given reciprocal condition bound.
std::vector<double> dgelsy(Problem p, double rcond, int& rank) {
  const int nrhs = 1, ldb = std::max(p.m, p.n);
  std::vector<double> b(ldb, 0.0);
  std::copy(p.b.begin(), p.b.end(), b.begin());
  std::vector<int> jpvt(p.n, 0);
  int info = 0, lwork = -1;
  double q = 0.0;
  dgelsy_(&p.m, &p.n, &nrhs, p.a.data(), &p.m, b.data(), &ldb, jpvt.data(), &rcond, &rank, &q, &lwork, &info);
  lwork = static_cast<int>(q);
  std::vector<double> work(lwork);
  dgelsy_(&p.m, &p.n, &nrhs, p.a.data(), &p.m, b.data(), &ldb, jpvt.data(), &rcond, &rank, work.data(), &lwork,
          &info);
  EXPECT_EQ(info, 0);
  b.resize(p.n);
  return b;
}

struct Factored {
  std::vector<double> a, x, rsd, qraux, work;
  std::vector<int> jpvt;
  int kr = 0;
};

Factored driver(Problem p, const std::vector<double>& b, double tol) {
  Factored f{p.a, std::vector<double>(p.n), std::vector<double>(p.m), std::vector<double>(p.n),
             std::vector<double>(p.n), std::vector<int>(p.n), 0};
  int ind = -7;
  w::DQRLS(f.a.data(), p.m, p.m, p.n, tol, f.kr, b.data(), f.x.data(), f.rsd.data(), f.jpvt.data(), f.qraux.data(),
           f.work.data(), 1, ind);
  EXPECT_EQ(ind, 0);
  return f;
}

double max_abs_diff(const std::vector<double>& u, const std::vector<double>& v) {
  double d = 0.0;
  for (std::size_t i = 0; i < u.size(); ++i) d = std::max(d, std::fabs(u[i] - v[i]));
  return d;
}

TEST(QrLeastSquares, AgreesWithLapackAndFindsTheRank) {
  struct Case {
    const char* what;
    Problem p;
    int zero_column;  // 0: none
    int rank;
  };
  std::vector<Case> cases;
  cases.push_back({"cosine 120 x 40", cosine_problem(), 0, 40});
  cases.push_back({"random 30 x 7", random_problem(30, 7, 11), 0, 7});
  Problem z = random_problem(12, 5, 3);
  for (int i = 1; i <= z.m; ++i) z.at(i, 3) = 0.0;
  cases.push_back({"zero column 3 of 12 x 5", z, 3, 4});
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Problem keep = c.p;
    std::vector<double> x(c.p.n, 99.0);
    w::lsq_solve(c.p.m, c.p.n, c.p.a.data(), c.p.b.data(), x.data());
    EXPECT_EQ(c.p.a, keep.a) << "the matrix must be left as it was";
    EXPECT_EQ(c.p.b, keep.b);
    int rank = 0;
    const std::vector<double> ref = dgelsy(c.p, 1e-13, rank);
    EXPECT_EQ(rank, c.rank);
    double scale = 0.0;
    for (double v : ref) scale = std::max(scale, std::fabs(v));
    EXPECT_LE(max_abs_diff(x, ref), 1e-10 * scale);
    // the driver's rank and pivot order: a zero column never wins and ends last
    const Factored f = driver(c.p, c.p.b, 2.220446049250313e-16);
    EXPECT_EQ(f.kr, c.rank);
    if (c.zero_column != 0) {
      EXPECT_EQ(x[c.zero_column - 1], 0.0);
      EXPECT_EQ(f.jpvt[c.p.n - 1], c.zero_column);
    }
    // the residual is b - A x
    for (int i = 1; i <= c.p.m; ++i) {
      double r = c.p.b[i - 1];
      for (int j = 1; j <= c.p.n; ++j) r -= c.p.at(i, j) * f.x[j - 1];
      EXPECT_NEAR(f.rsd[i - 1], r, 1e-12) << "row " << i;
    }
  }
}

TEST(QrLeastSquares, PivotOrderKeepsTheLeftmostOnTies) {
  struct Case {
    std::vector<double> a;  // 3 x 3, column-major
    std::vector<int> first_pivots;
  };
  const Case cases[] = {
      {{0, 2, 0, 2, 0, 0, 0, 0, 1}, {1, 2, 3}},    // columns 1 and 2 of equal norm: 1 first
      {{0, 1, 0, 2, 0, 0, 0, 0, 2}, {2, 3, 1}},    // 2 and 3 tie for the largest: 2 first
      {{1, 0, 0, 0, 1, 0, 3, 0, 0}, {3, 2, 1}},    // the largest last column wins outright
  };
  for (const Case& c : cases) {
    Problem p{3, 3, c.a, {1, 2, 3}};
    const Factored f = driver(p, p.b, 1e-15);
    EXPECT_EQ(f.jpvt, c.first_pivots);
  }
}

TEST(QrLeastSquares, OneRowAndNoRows) {
  // one row: the unknown of the largest |a(1, j)|, the leftmost on ties, takes b / a(1, j)
  const std::vector<double> a = {1.0, -3.0, 3.0, 2.0}, b = {6.0};
  std::vector<double> x(4, 99.0);
  w::lsq_solve(1, 4, a.data(), b.data(), x.data());
  EXPECT_EQ(x, (std::vector<double>{0.0, -2.0, 0.0, 0.0}));
  // no rows: rank 0 and every unknown 0
  std::vector<double> none;
  std::vector<double> x0(3, 99.0);
  w::lsq_solve(0, 3, none.data(), none.data(), x0.data());
  EXPECT_EQ(x0, (std::vector<double>{0.0, 0.0, 0.0}));
}

TEST(QrLeastSquares, StoredFactorsSolveANewRightHandSide) {
  Problem p = random_problem(20, 6, 5);
  for (int i = 1; i <= p.m; ++i) p.at(i, 2) = 0.0;  // a rank below n: the pivots matter
  Factored f = driver(p, p.b, 1e-14);
  std::vector<double> b2(p.m);
  for (int i = 0; i < p.m; ++i) b2[i] = std::cos(0.7 * i);
  int ind = -7;
  w::DQRLS(f.a.data(), p.m, p.m, p.n, 1e-14, f.kr, b2.data(), f.x.data(), f.rsd.data(), f.jpvt.data(),
           f.qraux.data(), f.work.data(), 2, ind);
  EXPECT_EQ(ind, 0);
  const Factored fresh = driver(p, b2, 1e-14);
  EXPECT_EQ(f.kr, 5);
  EXPECT_EQ(f.x, fresh.x);
  EXPECT_EQ(f.rsd, fresh.rsd);
}

TEST(QrLeastSquares, RefusedSizesStopWithTheFatalLines) {
  struct Case {
    int lda, n, itask;
    const char* line;
  };
  const Case cases[] = {{1, 2, 1, "  LDA < M."}, {2, 0, 1, "  N <= 0."}, {2, 2, 0, "  ITASK < 1."}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::vector<double> a(4, 1.0), b(2, 1.0), x(2), rsd(2), qraux(2), work(2);
    std::vector<int> jpvt(2);
    int kr = 0, ind = 0;
    const auto r = kelvo::input::testing::run_case("dqrls_fatal", [&] {
      w::DQRLS(a.data(), c.lda, 2, c.n, 1e-15, kr, b.data(), x.data(), rsd.data(), jpvt.data(), qraux.data(),
               work.data(), c.itask, ind);
    });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.listing, std::string(" \nDQRLS - Fatal error!\n") + c.line + "\n");
  }
  // lsq_solve reaches the same stop through n = 0
  std::vector<double> a(2, 1.0), b(2, 1.0), x(1);
  const auto r = kelvo::input::testing::run_case("lsq_n0", [&] { w::lsq_solve(2, 0, a.data(), b.data(), x.data()); });
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.listing.find("  N <= 0."), std::string::npos) << r.listing;
}

}  // namespace
