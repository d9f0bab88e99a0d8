// The sparse direct solver layer: both libraries solve A x = b from compressed rows, share one
// analysis among several handles, report singular matrices and bad patterns, and treat empty
// and released handles as such.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/lapack.hpp"
#include "platform/sparse.hpp"

namespace {

using kelvo::sparse::Library;
using kelvo::sparse::RowPattern;
using kelvo::sparse::SparseLu;

struct Csr {
  int n = 0;
  std::vector<int> ia, ja;  // 0-based
  std::vector<double> val;
};

// Dense n x n (row by row) to compressed rows, keeping the places where keep(r, c) holds.
template <class Keep>
Csr compress(int n, const std::vector<double>& a, Keep keep) {
  Csr m;
  m.n = n;
  m.ia.push_back(0);
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c < n; ++c) {
      if (keep(r, c)) {
        m.ja.push_back(c);
        m.val.push_back(a[static_cast<std::size_t>(r) * n + c]);
      }
    }
    m.ia.push_back(static_cast<int>(m.ja.size()));
  }
  return m;
}

// A nonsymmetric 9-point operator on an nx x ny grid (convection and diffusion with values
// that differ row by row), so that solving with A^T instead of A shows.
Csr grid_operator(int nx, int ny, std::uint32_t seed) {
  const int n = nx * ny;
  std::vector<double> a(static_cast<std::size_t>(n) * n, 0.0);
  std::vector<bool> pat(a.size(), false);
  std::uint32_t s = seed;
  auto rnd = [&] {
    s = s * 1664525u + 1013904223u;
    return static_cast<double>(s >> 8) / 16777216.0 - 0.5;
  };
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      const int r = i + nx * j;
      for (int dj = -1; dj <= 1; ++dj)
        for (int di = -1; di <= 1; ++di) {
          const int ii = i + di, jj = j + dj;
          if (ii < 0 || ii >= nx || jj < 0 || jj >= ny) continue;
          const int c = ii + nx * jj;
          const std::size_t k = static_cast<std::size_t>(r) * n + c;
          pat[k] = true;
          a[k] = (r == c) ? 9.0 + rnd() : 0.8 * di + 0.3 * dj + rnd();
        }
    }
  return compress(n, a, [&](int r, int c) { return pat[static_cast<std::size_t>(r) * n + c]; });
}

std::vector<double> times(const Csr& m, const std::vector<double>& x) {
  std::vector<double> b(m.n, 0.0);
  for (int r = 0; r < m.n; ++r)
    for (int e = m.ia[r]; e < m.ia[r + 1]; ++e) b[r] += m.val[e] * x[m.ja[e]];
  return b;
}

std::vector<double> known_solution(int n) {
  std::vector<double> x(n);
  for (int i = 0; i < n; ++i) x[i] = std::sin(0.37 * i + 0.1) + 0.01 * i;
  return x;
}

double max_error(const std::vector<double>& a, const std::vector<double>& b) {
  double e = 0;
  for (std::size_t i = 0; i < a.size(); ++i) e = std::max(e, std::fabs(a[i] - b[i]));
  return e;
}

std::vector<int> shifted(const std::vector<int>& v, int base) {
  std::vector<int> w(v);
  for (int& x : w) x += base;
  return w;
}

const char* name(Library lib) {
  switch (lib) {
    case Library::klu: return "KLU";
    case Library::umfpack: return "UMFPACK";
    case Library::band: return "band";
  }
  return "";
}

class SparseTest : public ::testing::TestWithParam<Library> {};

// LAPACK's band LU of a pattern of compressed rows (from 0): the band storage of A (kl, ku
// the widths of the pattern) factorised by dgbtrf.
struct LapackBand {
  kelvo::sparse::BandWidths w;
  int ldab = 0, info = 0;
  std::vector<double> ab;
  std::vector<int> ipiv;
};
LapackBand lapack_band(const Csr& m) {
  LapackBand f;
  f.w = kelvo::sparse::band_widths(m.n, m.ia, m.ja, 0);
  f.ldab = 2 * f.w.kl + f.w.ku + 1;
  f.ab.assign(static_cast<std::size_t>(f.ldab) * m.n, 0.0);
  for (int r = 0; r < m.n; ++r)
    for (int e = m.ia[r]; e < m.ia[r + 1]; ++e)
      f.ab[static_cast<std::size_t>(m.ja[e]) * f.ldab + (f.w.kl + f.w.ku + r - m.ja[e])] = m.val[e];
  f.ipiv.assign(m.n, 0);
  dgbtrf_(&m.n, &m.n, &f.w.kl, &f.w.ku, f.ab.data(), &f.ldab, f.ipiv.data(), &f.info);
  return f;
}

// The bits of the substitution column after column (as dgbtrs's unblocked form), every element
// taking its products in column order, on LAPACK's band storage of the factors.
std::vector<double> substituted(const LapackBand& f, std::vector<double> x) {
  const int n = static_cast<int>(x.size()), kv = f.w.kl + f.w.ku;
  for (int j = 0; j < n; ++j) {
    const int p = f.ipiv[j] - 1;
    if (p != j) std::swap(x[p], x[j]);
    for (int i = j + 1; i <= std::min(n - 1, j + f.w.kl); ++i)
      x[i] -= f.ab[static_cast<std::size_t>(j) * f.ldab + (kv + i - j)] * x[j];
  }
  for (int j = n - 1; j >= 0; --j) {
    x[j] /= f.ab[static_cast<std::size_t>(j) * f.ldab + kv];
    for (int i = std::max(0, j - kv); i < j; ++i) x[i] -= f.ab[static_cast<std::size_t>(j) * f.ldab + (kv + i - j)] * x[j];
  }
  return x;
}

TEST_P(SparseTest, SolvesNonsymmetricSystemsFromRowsCountedFromZeroOrOne) {
  struct Case {
    const char* what;
    Csr m;
    int base;
  };
  // A permutation-like matrix with zero diagonal needs row exchanges.
  std::vector<double> perm = {0, 2, 0, 0,  //
                              0, 0, 0, -3,
                              5, 0, 1, 0,
                              0, 0, 4, 1};
  const Case cases[] = {
      {"9-point grid, rows from 0", grid_operator(7, 5, 11u), 0},
      {"9-point grid, rows from 1", grid_operator(6, 4, 12u), 1},
      {"zero diagonal", compress(4, perm, [&](int r, int c) { return perm[r * 4 + c] != 0.0; }), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(name(GetParam())) + ": " + c.what);
    std::shared_ptr<RowPattern> p;
    ASSERT_EQ(RowPattern::analyse(GetParam(), c.m.n, shifted(c.m.ia, c.base), shifted(c.m.ja, c.base), c.base, p), 0);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->nnz(), static_cast<int>(c.m.ja.size()));
    SparseLu lu;
    ASSERT_EQ(lu.factor(p, c.m.val), 0);
    EXPECT_TRUE(lu.factored());
    EXPECT_GT(lu.stats().factor_bytes, 0u);
    const std::vector<double> x = known_solution(c.m.n);
    std::vector<double> b = times(c.m, x);
    ASSERT_EQ(lu.solve(b), 0);
    EXPECT_LT(max_error(b, x), 1e-12);
    // the same factors serve a second right-hand side
    std::vector<double> x2(c.m.n, 1.0), b2 = times(c.m, x2);
    ASSERT_EQ(lu.solve(b2), 0);
    EXPECT_LT(max_error(b2, x2), 1e-12);
  }
}

// Several right-hand sides in one call (one to four a pass of KLU, and five, past one pass)
// give every column the bits of its solve alone; a workspace of the wrong size is refused.
TEST_P(SparseTest, SeveralRightHandSidesAtOnceKeepTheBitsOfEachAlone) {
  const Csr m = grid_operator(11, 9, 5u);
  std::shared_ptr<RowPattern> p;
  ASSERT_EQ(RowPattern::analyse(GetParam(), m.n, m.ia, m.ja, 0, p), 0);
  SparseLu lu;
  ASSERT_EQ(lu.factor(p, m.val), 0);
  const auto n = static_cast<std::size_t>(m.n);
  for (int nrhs = 1; nrhs <= 5; ++nrhs) {
    SCOPED_TRACE(std::string(name(GetParam())) + " nrhs " + std::to_string(nrhs));
    std::vector<double> together;
    std::vector<std::vector<double>> alone;
    for (int c = 0; c < nrhs; ++c) {
      std::vector<double> x(n);
      for (std::size_t i = 0; i < n; ++i) x[i] = std::cos(0.21 * static_cast<double>(i) * (c + 1)) + c;
      std::vector<double> b = times(m, x);
      together.insert(together.end(), b.begin(), b.end());
      ASSERT_EQ(lu.solve(b), 0);
      alone.push_back(b);
    }
    ASSERT_EQ(lu.solve(together, nrhs), 0);
    for (int c = 0; c < nrhs; ++c)
      for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(together[c * n + i], alone[c][i]) << "column " << c << " row " << i;
  }
  std::vector<double> wrong(2 * n + 1, 0.0);
  EXPECT_NE(lu.solve(wrong, 2), 0);
}

TEST_P(SparseTest, HandlesOnOnePatternKeepTheirOwnFactorsAndOutliveTheCallersPattern) {
  const Csr m = grid_operator(9, 6, 3u);
  std::vector<std::vector<double>> values(3, m.val);
  for (std::size_t e = 0; e < m.val.size(); ++e) {
    values[1][e] = 0.5 * m.val[e] + (m.ja[e] == static_cast<int>(e % 7) ? 1.0 : 0.0);
    values[2][e] = m.val[e] * m.val[e] + 0.1;
  }
  SparseLu lu[3];
  {
    std::shared_ptr<RowPattern> p;
    ASSERT_EQ(RowPattern::analyse(GetParam(), m.n, m.ia, m.ja, 0, p), 0);
    for (int h = 0; h < 3; ++h) ASSERT_EQ(lu[h].factor(p, values[h]), 0);
  }
  const std::vector<double> x = known_solution(m.n);
  for (int h = 0; h < 3; ++h) {
    SCOPED_TRACE(std::string(name(GetParam())) + " handle " + std::to_string(h + 1));
    Csr mh = m;
    mh.val = values[h];
    std::vector<double> b = times(mh, x);
    ASSERT_EQ(lu[h].solve(b), 0);
    EXPECT_LT(max_error(b, x), 1e-11);
  }
  // a factorisation that is refused leaves the handle empty, not with its old factors
  EXPECT_EQ(lu[0].factor(nullptr, m.val), kelvo::sparse::kInvalid);
  EXPECT_FALSE(lu[0].factored());
  EXPECT_TRUE(lu[1].factored());
}

TEST_P(SparseTest, SingularMatricesGiveStatusOne) {
  struct Case {
    const char* what;
    std::vector<double> a;
  };
  const Case cases[] = {
      {"zero row", {1, 2, 0, 0, 0, 0, 0, 3, 1}},
      {"dependent rows", {1, 2, 3, 2, 4, 6, 0, 1, 1}},
      {"zero column", {1, 0, 2, 3, 0, 1, 4, 0, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(name(GetParam())) + ": " + c.what);
    // every place of the pattern kept, zeros included, as the free-surface matrices keep them
    const Csr m = compress(3, c.a, [](int, int) { return true; });
    std::shared_ptr<RowPattern> p;
    ASSERT_EQ(RowPattern::analyse(GetParam(), 3, m.ia, m.ja, 0, p), 0);
    SparseLu lu;
    EXPECT_EQ(lu.factor(p, m.val), kelvo::sparse::kSingular);
    EXPECT_FALSE(lu.factored());
    std::vector<double> b(3, 1.0);
    EXPECT_EQ(lu.solve(b), kelvo::sparse::kInvalid);
  }
}

TEST_P(SparseTest, InconsistentPatternsAreRefusedBeforeTheLibrary) {
  struct Case {
    const char* what;
    int n;
    std::vector<int> ia, ja;
    int base;
  };
  const Case cases[] = {
      {"no rows", 0, {0}, {}, 0},
      {"row starts of the wrong length", 2, {0, 1}, {0}, 0},
      {"first start not the base", 2, {0, 1, 2}, {1, 2}, 1},
      {"descending starts", 2, {0, 2, 1}, {0, 1}, 0},
      {"entry count unlike the columns", 2, {0, 1, 3}, {0, 1}, 0},
      {"column beyond n", 2, {1, 2, 3}, {1, 3}, 1},
      {"column below the base", 2, {0, 1, 2}, {-1, 1}, 0},
      {"repeated column", 2, {0, 2, 3}, {1, 1, 1}, 0},
      {"descending columns", 2, {0, 2, 3}, {1, 0, 1}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(name(GetParam())) + ": " + c.what);
    std::shared_ptr<RowPattern> p;
    EXPECT_EQ(RowPattern::analyse(GetParam(), c.n, c.ia, c.ja, c.base, p), kelvo::sparse::kInvalid);
    EXPECT_FALSE(p);
  }
}

TEST_P(SparseTest, EmptyAndReleasedHandlesRefuseToSolve) {
  const Csr m = grid_operator(4, 4, 5u);
  std::shared_ptr<RowPattern> p;
  ASSERT_EQ(RowPattern::analyse(GetParam(), m.n, m.ia, m.ja, 0, p), 0);
  std::vector<double> b(m.n, 1.0);
  SparseLu lu;
  EXPECT_EQ(lu.solve(b), kelvo::sparse::kInvalid);
  EXPECT_EQ(lu.release(), 0);
  // values that do not match the pattern
  EXPECT_EQ(lu.factor(p, std::vector<double>(m.val.size() - 1, 1.0)), kelvo::sparse::kInvalid);
  ASSERT_EQ(lu.factor(p, m.val), 0);
  std::vector<double> short_rhs(m.n - 1, 1.0);
  EXPECT_EQ(lu.solve(short_rhs), kelvo::sparse::kInvalid);
  EXPECT_EQ(lu.release(), 0);
  EXPECT_FALSE(lu.factored());
  EXPECT_EQ(lu.solve(b), kelvo::sparse::kInvalid);
  EXPECT_EQ(lu.release(), 0);
  // a moved handle keeps its factors
  ASSERT_EQ(lu.factor(p, m.val), 0);
  SparseLu moved(std::move(lu));
  const std::vector<double> x = known_solution(m.n);
  std::vector<double> bx = times(m, x);
  ASSERT_EQ(moved.solve(bx), 0);
  EXPECT_LT(max_error(bx, x), 1e-12);
}

TEST_P(SparseTest, FactorisingHandlesSideBySideGivesTheFactorsOfOneByOne) {
  const Csr m = grid_operator(12, 9, 21u);
  std::vector<std::vector<double>> values(4, m.val);
  for (std::size_t e = 0; e < m.val.size(); ++e) {
    values[1][e] = 0.7 * m.val[e] - (m.ja[e] % 3 == 0 ? 0.2 : 0.0);
    values[2][e] = m.val[e] * m.val[e] + 0.1;
    values[3][e] = m.val[e] + 0.05 * static_cast<double>(m.ja[e] % 5);
  }
  std::shared_ptr<RowPattern> p;
  ASSERT_EQ(RowPattern::analyse(GetParam(), m.n, m.ia, m.ja, 0, p), 0);
  const std::vector<double> x = known_solution(m.n);
  std::vector<std::span<const double>> spans(values.begin(), values.end());
  SparseLu together[4];
  ASSERT_EQ(SparseLu::factor_each(p, together, spans), 0);
  for (int h = 0; h < 4; ++h) {
    SCOPED_TRACE(std::string(name(GetParam())) + " handle " + std::to_string(h + 1));
    SparseLu alone;
    ASSERT_EQ(alone.factor(p, values[h]), 0);
    Csr mh = m;
    mh.val = values[h];
    std::vector<double> b1 = times(mh, x), b2 = b1;
    ASSERT_EQ(together[h].solve(b1), 0);
    ASSERT_EQ(alone.solve(b2), 0);
    EXPECT_LT(max_error(b1, x), 1e-11);
    EXPECT_EQ(b1, b2);  // the very same factors
  }

  // A singular second matrix: its status, the first handle factored, the later ones empty (also
  // those whose own matrices were sound), as if the handles had been factorised in turn.
  std::fill(values[1].begin(), values[1].end(), 0.0);
  std::vector<std::span<const double>> failing(values.begin(), values.end());
  EXPECT_EQ(SparseLu::factor_each(p, together, failing), kelvo::sparse::kSingular);
  EXPECT_TRUE(together[0].factored());
  for (int h = 1; h < 4; ++h) EXPECT_FALSE(together[h].factored()) << h;
  // values of the wrong length, or a count of matrices unlike the handles
  failing[2] = std::span<const double>(values[2].data(), values[2].size() - 1);
  failing[1] = values[0];
  EXPECT_EQ(SparseLu::factor_each(p, together, failing), kelvo::sparse::kInvalid);
  EXPECT_TRUE(together[1].factored());
  EXPECT_FALSE(together[3].factored());
  EXPECT_EQ(SparseLu::factor_each(p, std::span<SparseLu>(together, 3), failing), kelvo::sparse::kInvalid);
}

TEST_P(SparseTest, GivenOrdersOfEliminationSolveAndOthersAreRefused) {
  const Csr m = grid_operator(8, 7, 17u);
  const int n = m.n;
  std::vector<int> reversed(n), odd_even;
  for (int k = 0; k < n; ++k) reversed[k] = n - 1 - k;
  for (int k = 1; k < n; k += 2) odd_even.push_back(k);
  for (int k = 0; k < n; k += 2) odd_even.push_back(k);
  const std::vector<double> x = known_solution(n);
  for (const auto& order : {reversed, odd_even}) {
    SCOPED_TRACE(std::string(name(GetParam())) + (order == reversed ? ": reversed" : ": odd, then even"));
    std::shared_ptr<RowPattern> p;
    ASSERT_EQ(RowPattern::analyse(GetParam(), n, shifted(m.ia, 1), shifted(m.ja, 1), 1, p, order), 0);
    SparseLu lu;
    ASSERT_EQ(lu.factor(p, m.val), 0);
    std::vector<double> b = times(m, x);
    ASSERT_EQ(lu.solve(b), 0);
    EXPECT_LT(max_error(b, x), 1e-12);
    // the first storage follows the fill of the order, not ten times the matrix
    if (GetParam() == Library::klu) {
      EXPECT_LT(static_cast<double>(lu.stats().peak_bytes), 2.0 * static_cast<double>(lu.stats().factor_bytes));
    }
  }
  struct Bad {
    const char* what;
    std::vector<int> order;
  };
  std::vector<int> repeated = reversed, beyond = reversed, negative = reversed;
  repeated[3] = repeated[4];
  beyond[0] = n;
  negative[n - 1] = -1;
  const Bad bad[] = {
      {"one short", std::vector<int>(reversed.begin() + 1, reversed.end())},
      {"repeated unknown", repeated},
      {"unknown beyond n", beyond},
      {"negative unknown", negative},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(std::string(name(GetParam())) + ": " + b.what);
    std::shared_ptr<RowPattern> p;
    EXPECT_EQ(RowPattern::analyse(GetParam(), n, m.ia, m.ja, 0, p, b.order), kelvo::sparse::kInvalid);
    EXPECT_FALSE(p);
  }
}

// The band LU against KLU and against LAPACK's own band solve on one system whose weak
// diagonals make dgbtrf exchange rows (so that U reaches past the band of A): the solutions
// agree to rounding, one right-hand side or two.
TEST(BandLu, SolvesAsTheSparseLibraryAndLapacksBandSolveDo) {
  for (const int nx : {5, 12, 30}) {
    SCOPED_TRACE("grid of " + std::to_string(nx) + " x 7");
    Csr m = grid_operator(nx, 7, 31u);
    for (int r = 0; r < m.n; ++r)
      for (int e = m.ia[r]; e < m.ia[r + 1]; ++e)
        if (m.ja[e] == r && r % 3 == 1) m.val[e] = 0.05;
    std::shared_ptr<RowPattern> pb, pk;
    ASSERT_EQ(RowPattern::analyse(Library::band, m.n, m.ia, m.ja, 0, pb), 0);
    ASSERT_EQ(RowPattern::analyse(Library::klu, m.n, m.ia, m.ja, 0, pk), 0);
    SparseLu band, klu;
    ASSERT_EQ(band.factor(pb, m.val), 0);
    ASSERT_EQ(klu.factor(pk, m.val), 0);
    // LAPACK alone: the band storage of A, dgbtrf, dgbtrs
    LapackBand f = lapack_band(m);
    const kelvo::sparse::BandWidths w = f.w;
    EXPECT_EQ(w.kl, nx + 1);
    EXPECT_EQ(w.ku, nx + 1);
    const int n = m.n, ldab = f.ldab, one = 1;
    const std::vector<int>& ipiv = f.ipiv;
    int info = f.info;
    ASSERT_EQ(info, 0);
    bool exchanged = false;
    for (int i = 0; i < n; ++i) exchanged = exchanged || ipiv[i] != i + 1;
    EXPECT_TRUE(exchanged) << "the system must make the factorisation exchange rows";

    const std::vector<double> x = known_solution(n);
    const std::vector<double> b = times(m, x);
    std::vector<double> xb = b, xk = b, xl = b, two(2 * static_cast<std::size_t>(n));
    ASSERT_EQ(band.solve(xb), 0);
    ASSERT_EQ(klu.solve(xk), 0);
    dgbtrs_("N", &n, &w.kl, &w.ku, &one, f.ab.data(), &ldab, ipiv.data(), xl.data(), &n, &info, 1);
    ASSERT_EQ(info, 0);
    EXPECT_LT(max_error(xb, x), 1e-11);
    EXPECT_LT(max_error(xb, xk), 1e-11);
    EXPECT_LT(max_error(xb, xl), 1e-13);
    // the bits of the substitution on LAPACK's own storage of the factors
    const std::vector<double> xr = substituted(f, b);
    for (int i = 0; i < n; ++i) ASSERT_EQ(xb[i], xr[i]) << i;
    // two and three columns at once (the columns go by pairs, an odd one alone): each the bits
    // of its solve alone
    for (const int nrhs : {2, 3}) {
      two.assign(static_cast<std::size_t>(nrhs) * n, 0.0);
      for (int c = 0; c < nrhs; ++c) std::copy(b.begin(), b.end(), two.begin() + static_cast<std::ptrdiff_t>(c) * n);
      ASSERT_EQ(band.solve(two, nrhs), 0);
      for (int c = 0; c < nrhs; ++c)
        for (int i = 0; i < n; ++i)
          ASSERT_EQ(two[static_cast<std::size_t>(c) * n + i], xb[i]) << nrhs << " " << c << " " << i;
    }
  }
}

// The factors packed column by column where dgbtrf left them, for bands whose columns hold
// their values unevenly: no band below or above the diagonal (nothing to pack there), columns
// whose part below or above the diagonal is empty or shorter than the band while others reach
// its edge, zeros inside a column, and row swaps that carry U past the band of A. Each solve
// gives the bits of the substitution on LAPACK's storage of the factors (a value dropped or
// moved to another column shows), alone and three columns at once, and the peak the
// factorisation reports counts the band storage but never the packed factors beside it.
TEST(BandLu, FactorsPackedFromUnevenBandsKeepTheBitsOfLapacksFactors) {
  struct Entry {
    int r, c;
    double v;
  };
  struct Case {
    const char* what;
    int n;
    std::vector<Entry> off;  // off-diagonal entries; the diagonal is 4 + r / 8
    bool weak = false;       // every other diagonal entry 0.01 instead, so that rows are exchanged
  };
  // every entry within `width` of the diagonal, of values that vary from place to place
  const auto banded = [](int n, int width) {
    std::vector<Entry> e;
    for (int r = 0; r < n; ++r)
      for (int c = std::max(0, r - width); c <= std::min(n - 1, r + width); ++c)
        if (c != r) e.push_back({r, c, 0.3 + 0.7 * std::sin(1.7 * r + 0.9 * c)});
    return e;
  };
  const Case cases[] = {
      {"one unknown", 1, {}},
      {"diagonal", 6, {}},
      {"lower bidiagonal", 7, {{1, 0, 1.5}, {2, 1, -2.0}, {3, 2, 0.5}, {4, 3, 3.0}, {5, 4, 1.0}, {6, 5, -1.0}}},
      {"upper triangle of two", 7, {{0, 1, 1.5}, {0, 2, 0.3}, {2, 3, -2.0}, {3, 5, 0.5}, {4, 6, 3.0}, {5, 6, 1.0}}},
      {"one long column below, the others short",
       12,
       {{1, 0, 0.5}, {3, 2, -0.7}, {11, 3, 0.2}, {4, 3, 1.1}, {6, 5, 0.9}, {8, 7, -0.4}, {10, 9, 0.6}, {2, 3, 0.8},
        {5, 6, -0.3}}},
      {"one long row to the right, zeros inside columns",
       12,
       {{0, 9, 0.4}, {0, 1, 1.2}, {3, 4, -0.6}, {5, 7, 0.0}, {7, 5, 0.0}, {7, 8, 0.9}, {9, 10, 0.3}, {10, 8, 0.5},
        {11, 10, -0.8}, {6, 4, 0.7}}},
      {"weak diagonal: rows exchanged",
       10,
       {{0, 1, 1.0}, {1, 0, 3.0}, {2, 1, 2.5}, {1, 3, 0.4}, {3, 2, -2.0}, {4, 2, 1.5}, {5, 3, 2.2}, {4, 6, 0.6},
        {6, 5, -1.8}, {7, 4, 0.9}, {8, 7, 2.4}, {9, 8, -1.2}, {7, 9, 0.5}},
       true},
      // column 1 takes row 2 as its pivot and has nothing below it, so that the row swapped down
      // lies past column 1's reach but inside column 0's
      {"a row swapped past the reach of its column",
       5,
       {{1, 1, 0.0}, {2, 0, 0.5}, {3, 0, 0.7}, {2, 1, 2.0}, {1, 2, 1.0}, {3, 2, 0.3}, {4, 3, 0.2}}},
      // many exchanges, rows swapped from every place of the band, over odd and even counts
      {"band of four each side, weak diagonal, odd count", 31, banded(31, 4), true},
      {"band of four each side, weak diagonal, even count", 32, banded(32, 4), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<double> a(static_cast<std::size_t>(c.n) * c.n, 0.0);
    std::vector<bool> pat(a.size(), false);
    for (int r = 0; r < c.n; ++r) {
      a[static_cast<std::size_t>(r) * c.n + r] = 4.0 + r / 8.0;
      pat[static_cast<std::size_t>(r) * c.n + r] = true;
    }
    for (const Entry& e : c.off) {
      a[static_cast<std::size_t>(e.r) * c.n + e.c] = e.v;
      pat[static_cast<std::size_t>(e.r) * c.n + e.c] = true;
    }
    if (c.weak)
      for (int r = 0; r < c.n; r += 2) a[static_cast<std::size_t>(r) * c.n + r] = 0.01;
    const Csr m = compress(c.n, a, [&](int r, int col) { return pat[static_cast<std::size_t>(r) * c.n + col]; });
    std::shared_ptr<RowPattern> p;
    ASSERT_EQ(RowPattern::analyse(Library::band, m.n, m.ia, m.ja, 0, p), 0);
    SparseLu band;
    ASSERT_EQ(band.factor(p, m.val), 0);
    const LapackBand f = lapack_band(m);
    ASSERT_EQ(f.info, 0);
    if (c.weak) {
      int exchanged = 0;
      for (int i = 0; i < m.n; ++i) exchanged += f.ipiv[i] != i + 1;
      EXPECT_GT(exchanged, 0) << "the system must make the factorisation exchange rows";
    }
    const std::vector<double> x = known_solution(m.n);
    const std::vector<double> b = times(m, x);
    const std::vector<double> xr = substituted(f, b);
    std::vector<double> xb = b;
    ASSERT_EQ(band.solve(xb), 0);
    EXPECT_LT(max_error(xb, x), 1e-10);
    for (int i = 0; i < m.n; ++i) ASSERT_EQ(xb[i], xr[i]) << i;
    std::vector<double> three;
    for (int k = 0; k < 3; ++k) {
      std::vector<double> bk = b;
      for (double& v : bk) v *= k + 1;
      three.insert(three.end(), bk.begin(), bk.end());
    }
    ASSERT_EQ(band.solve(three, 3), 0);
    for (int k = 0; k < 3; ++k) {
      std::vector<double> bk = b;
      for (double& v : bk) v *= k + 1;
      const std::vector<double> xk = substituted(f, bk);
      for (int i = 0; i < m.n; ++i) ASSERT_EQ(three[static_cast<std::size_t>(k) * m.n + i], xk[i]) << k << " " << i;
    }
    // no moment holds the packed factors beside the band storage (without rows below the
    // diagonal the band storage is U alone, which the factorisation copies out once)
    if (f.w.kl > 0) {
      EXPECT_LT(band.stats().peak_bytes, band.stats().factor_bytes + f.ab.size() * sizeof(double));
    }
    EXPECT_GE(band.stats().peak_bytes, f.ab.size() * sizeof(double));
  }
}

// The layer's own choice: the band LU for a narrow band of a pattern below the size limit, the
// default sparse library for a wide band, a large pattern or one it cannot read.
TEST(BandLu, ChosenForNarrowBandsOfSmallPatternsOnly) {
  using kelvo::sparse::kBandMaxUnknowns;
  using kelvo::sparse::kDefaultLibrary;
  using kelvo::sparse::library_for;
  const Csr narrow = grid_operator(20, 10, 3u);
  EXPECT_EQ(library_for(narrow.n, narrow.ia, narrow.ja, 0), Library::band);
  EXPECT_EQ(library_for(narrow.n, shifted(narrow.ia, 1), shifted(narrow.ja, 1), 1), Library::band);
  // one entry far below the diagonal (first column of the last row) widens the band past the
  // limit
  Csr wide = narrow;
  wide.ja.insert(wide.ja.begin() + wide.ia[wide.n - 1], 0);
  wide.val.insert(wide.val.begin() + wide.ia[wide.n - 1], 0.1);
  ++wide.ia[wide.n];
  ASSERT_GT(2 * (wide.n - 1) + 1, kelvo::sparse::kBandMaxWidth);
  EXPECT_EQ(library_for(wide.n, wide.ia, wide.ja, 0), kDefaultLibrary);
  // a tridiagonal pattern of kBandMaxUnknowns unknowns, and one less
  for (const int n : {kBandMaxUnknowns, kBandMaxUnknowns - 1}) {
    std::vector<int> ia{0}, ja;
    for (int r = 0; r < n; ++r) {
      for (int c = std::max(0, r - 1); c <= std::min(n - 1, r + 1); ++c) ja.push_back(c);
      ia.push_back(static_cast<int>(ja.size()));
    }
    EXPECT_EQ(library_for(n, ia, ja, 0), n < kBandMaxUnknowns ? Library::band : kDefaultLibrary) << n;
  }
  EXPECT_EQ(library_for(0, std::vector<int>{0}, std::vector<int>{}, 0), kDefaultLibrary);
}

INSTANTIATE_TEST_SUITE_P(Libraries, SparseTest, ::testing::Values(Library::klu, Library::umfpack, Library::band),
                         [](const auto& info) { return std::string(name(info.param)); });

}  // namespace
