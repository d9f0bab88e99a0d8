// The mixed solve against a double-precision solution of the same dense system, in every stored
// form of the factorisation, and the off-body products against their sums.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include <omp.h>

#include "solver/flow/tests/bvp_fixture.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "platform/team.hpp"
#include "solver/flow/mixbvp.hpp"
#include "solver/core/tests/solver_fixture.hpp"
#include "platform/lapack.hpp"

namespace kelvo::solver::test {
namespace {

namespace pm = panel_model;
using Mat = std::vector<double>;  // column-major n x n

// x = A^-1 B (B with nrhs columns) by Gauss elimination with partial pivoting.
Mat solve_double(int n, Mat a, Mat b, int nrhs) {
  for (int c = 0; c < n; ++c) {
    int p = c;
    for (int r = c + 1; r < n; ++r)
      if (std::fabs(a[r + c * n]) > std::fabs(a[p + c * n])) p = r;
    for (int j = 0; j < n; ++j) std::swap(a[c + j * n], a[p + j * n]);
    for (int j = 0; j < nrhs; ++j) std::swap(b[c + j * n], b[p + j * n]);
    for (int r = c + 1; r < n; ++r) {
      const double f = a[r + c * n] / a[c + c * n];
      for (int j = c; j < n; ++j) a[r + j * n] -= f * a[c + j * n];
      for (int j = 0; j < nrhs; ++j) b[r + j * n] -= f * b[c + j * n];
    }
  }
  for (int j = 0; j < nrhs; ++j)
    for (int r = n - 1; r >= 0; --r) {
      double s = b[r + j * n];
      for (int c = r + 1; c < n; ++c) s -= a[r + c * n] * b[c + j * n];
      b[r + j * n] = s / a[r + r * n];
    }
  return b;
}

Mat identity(int n) {
  Mat m(static_cast<std::size_t>(n) * n, 0.0);
  for (int i = 0; i < n; ++i) m[i + i * n] = 1.0;
  return m;
}

FArray<float, 2> to_farray(int n, const Mat& m) {
  FArray<float, 2> f(n, n);
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i) f(i, j) = static_cast<float>(m[(i - 1) + (j - 1) * n]);
  return f;
}

// The histories of one problem, every entry at a sentinel so that stray writes show.
struct Histories {
  FArray<float, 2> bvp_hist_a, phi_hist, bvp_hist_b, bvp_hist_c;
  explicit Histories(int n)
      : bvp_hist_a({3, 5}, n), phi_hist({1, 5}, n), bvp_hist_b({3, 5}, n), bvp_hist_c({3, 5}, n) {
    bvp_hist_a.fill(-77.0f);
    phi_hist.fill(-77.0f);
    bvp_hist_b.fill(-77.0f);
    bvp_hist_c.fill(-77.0f);
  }
};

class MixbvpTest : public InScratchDir {
 protected:
  void SetUp() override {
    InScratchDir::SetUp();
    n = make_default_sheets();
    Lcg r;
    a.assign(static_cast<std::size_t>(n) * n, 0.0);
    rows.assign(static_cast<std::size_t>(n) * n, 0.0);
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        a[i + j * n] = r.next() + (i == j ? 0.4 * n : 0.0);
        rows[i + j * n] = r.next();
      }
    known.resize(n);
    for (int i = 1; i <= n; ++i) known(i) = static_cast<float>(r.next() * 4.0);
    Mat rb(static_cast<std::size_t>(n), 0.0);
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) rb[i] += rows[i + j * n] * known(j + 1);
    coef = solve_double(n, a, rb, 1);
  }

  // The stored factors of the set-up program for the form INFINVS.
  void store_factors(int infinvs) {
    rows_f = to_farray(n, rows);
    pivots.resize(n);
    if (infinvs >= 1) {
      fact = to_farray(n, a);
      int info = 0;
      sgetrf_(&n, &n, fact.data(), &n, pivots.data(), &info);
      ASSERT_EQ(info, 0);
    } else if (infinvs == 0) {
      fact = to_farray(n, solve_double(n, a, identity(n), n));
    } else {
      fact = to_farray(n, solve_double(n, a, rows, n));
      rows_f = FArray<float, 2>();  // the known-value matrix is not loaded
    }
  }

  // The collocation value of the double solution at k: the stencil sum, 0 on the border ring.
  double collocation(int k) const {
    const pm::Grid& g = pm::grid;
    if (g.indom(k) == 0) return 0.0;
    const double w[9] = {1, 6, 1, 6, 36, 6, 1, 6, 1};
    double s = 0.0;
    for (int m = 1; m <= 9; ++m) s += w[m - 1] * coef[g.spline_stencil(m, k) - 1];
    return s;
  }

  BvpProblem problem(Histories& h) {
    return BvpProblem{&sol, &known_work, &fact, &rows_f, &pivots, &h.bvp_hist_a, &h.phi_hist, &h.bvp_hist_b, &h.bvp_hist_c};
  }

  int n = 0;
  Mat a, rows, coef;
  FArray<float, 1> known, known_work, sol;
  FArray<float, 2> fact, rows_f;
  FArray<int, 1> pivots;
};

TEST_F(MixbvpTest, EveryFormSolvesTheSystemAndFilesByType) {
  const std::vector<int> types = unknown_types();
  std::vector<std::vector<float>> sols;
  for (int infinvs : {1, 5, 0, -1, -2}) {
    SCOPED_TRACE("INFINVS " + std::to_string(infinvs));
    store_factors(infinvs);
    Histories h(n);
    known_work = known;
    sol.resize(n);
    mixbvp(grid_sheets(), n, pm::grid.spline_stencil, pm::grid.indom, problem(h), 4, 6, infinvs);
    std::vector<float> s;
    for (int k = 1; k <= n; ++k) {
      EXPECT_NEAR(sol(k), coef[k - 1], 2e-5 * (1.0 + std::fabs(coef[k - 1]))) << "k " << k;
      EXPECT_NEAR(known_work(k), collocation(k), 1e-4 * (1.0 + std::fabs(collocation(k)))) << "k " << k;
      if (pm::grid.indom(k) == 0) {
        EXPECT_EQ(known_work(k), 0.0f) << "border k " << k;
      }
      const bool hull = types[k] == 2;
      // The sought quantity goes to level 5; the known one's history and the other levels stay.
      EXPECT_EQ((hull ? h.bvp_hist_a : h.bvp_hist_c)(5, k), sol(k)) << "k " << k;
      EXPECT_EQ((hull ? h.phi_hist : h.bvp_hist_b)(5, k), known_work(k)) << "k " << k;
      EXPECT_EQ((hull ? h.bvp_hist_c : h.bvp_hist_a)(5, k), -77.0f) << "k " << k;
      EXPECT_EQ((hull ? h.bvp_hist_b : h.phi_hist)(5, k), -77.0f) << "k " << k;
      EXPECT_EQ(h.phi_hist(4, k), -77.0f);
      EXPECT_EQ(h.bvp_hist_c(4, k), -77.0f);
      s.push_back(sol(k));
    }
    sols.push_back(s);
  }
  // The forms agree with each other to rounding.
  for (std::size_t f = 1; f < sols.size(); ++f)
    for (int k = 0; k < n; ++k) EXPECT_NEAR(sols[f][k], sols[0][k], 3e-5 * (1.0f + std::fabs(sols[0][k])));
}

TEST_F(MixbvpTest, LevelArgumentChoosesTheFiledLevel) {
  store_factors(1);
  Histories h(n);
  known_work = known;
  sol.resize(n);
  mixbvp(grid_sheets(), n, pm::grid.spline_stencil, pm::grid.indom, problem(h), 3, 6, 1);
  EXPECT_EQ(h.bvp_hist_a(4, 1), sol(1));
  EXPECT_EQ(h.bvp_hist_a(5, 1), -77.0f);
}

TEST_F(MixbvpTest, FailedTriangularSolveStopsBeforeFiling) {
  store_factors(1);
  Histories h(n);
  known_work = known;
  sol.resize(n);
  mixbvp_triangular_solve = [](std::span<const dense::ColumnProduct>, std::span<const dense::PanelSystem>,
                               const std::function<void()>&, int& info) { info = 3; };
  const int status = run_with_listing("lis.txt", [&] {
    mixbvp(grid_sheets(), n, pm::grid.spline_stencil, pm::grid.indom, problem(h), 4, 6, 1);
  });
  mixbvp_triangular_solve = panel_triangular_solve;
  (void)fio::CLOSE(6);
  EXPECT_EQ(status, 0);
  const auto lines = lines_of("lis.txt");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], " ERROR: Error detected in mixbvp");
  EXPECT_EQ(lines[1], " ier =            3");
  for (int k = 1; k <= n; ++k) {
    EXPECT_EQ(h.bvp_hist_a(5, k), -77.0f);
    EXPECT_EQ(h.bvp_hist_c(5, k), -77.0f);
  }
}

TEST(DenseColumnProduct, MatchesTheDoubleSumForBlockedSizes) {
  for (int n : {1, 7, 4096, 4100}) {
    SCOPED_TRACE(n);
    Lcg r;
    std::vector<float> m(static_cast<std::size_t>(n) * n), x(n), y(n);
    for (auto& v : m) v = static_cast<float>(r.next());
    for (auto& v : x) v = static_cast<float>(r.next());
    dense_column_product(n, m.data(), x.data(), y.data());
    for (int i = 0; i < n; i += std::max(1, n / 37)) {
      double s = 0;
      for (int j = 0; j < n; ++j) s += static_cast<double>(m[i + static_cast<std::size_t>(j) * n]) * x[j];
      EXPECT_NEAR(y[i], s, 1e-6 * n) << "row " << i;
    }
  }
}

// The off-body products: (U u + K b) / (4 pi) with u, b taken by sheet type, type 1 left out.
class MixbvpOffTest : public ::testing::Test {
 protected:
  void SetUp() override {
    n = make_default_sheets();
    Lcg r;
    rows_u.resize(nev, n);
    rows_k.resize(nev, n);
    for (float& v : rows_u) v = static_cast<float>(r.next());
    for (float& v : rows_k) v = static_cast<float>(r.next());
    hull_coef.resize(n);
    hull_known.resize(n);
    fs_coef.resize(n);
    fs_known.resize(n);
    for (int k = 1; k <= n; ++k) {
      hull_coef(k) = static_cast<float>(r.next());
      hull_known(k) = static_cast<float>(r.next());
      fs_coef(k) = static_cast<float>(r.next());
      fs_known(k) = static_cast<float>(r.next());
    }
  }
  double reference(int p) const {
    const std::vector<int> types = unknown_types();
    double s = 0;
    for (int k = 1; k <= n; ++k) {
      if (types[k] == 2) s += double(rows_u(p, k)) * hull_coef(k) + double(rows_k(p, k)) * hull_known(k);
      if (types[k] == 3) s += double(rows_u(p, k)) * fs_coef(k) + double(rows_k(p, k)) * fs_known(k);
    }
    return s / (4.0 * M_PI);
  }
  int n = 0;
  static constexpr int nev = 3;
  FArray<float, 2> rows_u, rows_k;
  FArray<float, 1> hull_coef, hull_known, fs_coef, fs_known;
};

TEST_F(MixbvpOffTest, HistoriesAndOneLevelArraysGiveTheSum) {
  // Level 5 of the histories holds the four arrays, each in the history of its sheet type;
  // level 4 holds other values that must not be read.
  FArray<float, 2> bvp_hist_a({3, 5}, n), phi_hist({1, 5}, n), bvp_hist_b({3, 5}, n), bvp_hist_c({3, 5}, n);
  for (int k = 1; k <= n; ++k) {
    bvp_hist_a(5, k) = hull_coef(k);
    bvp_hist_b(5, k) = hull_known(k);
    bvp_hist_c(5, k) = fs_coef(k);
    phi_hist(5, k) = fs_known(k);
    bvp_hist_a(4, k) = bvp_hist_b(4, k) = bvp_hist_c(4, k) = phi_hist(4, k) = 1e3f;
  }
  FArray<float, 2> phi_off({1, 5}, nev);
  phi_off.fill(-9.0f);
  mixbvp_off(grid_sheets(), n, rows_u, rows_k, phi_off, 4, bvp_hist_a, phi_hist, bvp_hist_b, bvp_hist_c, nev);
  FArray<float, 1> single(nev);
  mixbvp_off_single(grid_sheets(), n, rows_u, rows_k, single, hull_coef, fs_known, hull_known, fs_coef, 0, nev);
  for (int p = 1; p <= nev; ++p) {
    EXPECT_NEAR(phi_off(5, p), reference(p), 1e-6) << p;
    EXPECT_EQ(single(p), phi_off(5, p)) << p;
    for (int l = 1; l <= 4; ++l) EXPECT_EQ(phi_off(l, p), -9.0f);
  }
}

TEST_F(MixbvpOffTest, NoOffBodyPointsWritesNothing) {
  FArray<float, 2> h({1, 5}, n), phi_off({1, 5}, 1);
  h.fill(1.0f);
  phi_off.fill(-9.0f);
  mixbvp_off(grid_sheets(), n, rows_u, rows_k, phi_off, 4, h, h, h, h, 0);
  for (int l = 1; l <= 5; ++l) EXPECT_EQ(phi_off(l, 1), -9.0f);
}

}  // namespace
}  // namespace kelvo::solver::test

namespace kelvo::solver::test {
namespace {

// The arrays of one problem of a half model for the tests of several problems at once: its
// matrices from seed, its known values and histories.
struct HalfProblem {
  FArray<float, 2> fact, rows, off_u, off_k, phi_off;
  FArray<int, 1> pivots;
  FArray<float, 1> known, sol;
  Histories h;
  HalfProblem(int n, int nev, int infinvs, int seed) : h(n) {
    Lcg r;
    for (int skip = 0; skip < seed; ++skip) (void)r.next();
    fact.resize(n, n);
    rows.resize(n, n);
    for (int j = 1; j <= n; ++j)
      for (int i = 1; i <= n; ++i) {
        fact(i, j) = static_cast<float>(r.next() + (i == j ? 0.4 * n : 0.0));
        rows(i, j) = static_cast<float>(r.next());
      }
    pivots.resize(n);
    if (infinvs >= 1) {
      EXPECT_EQ(dense::lu_factor(n, fact.data(), n, pivots.data(), 1), 0);
    }
    known.resize(n);
    sol.resize(n);
    for (int i = 1; i <= n; ++i) known(i) = static_cast<float>(r.next() * 4.0);
    off_u.resize(nev, n);
    off_k.resize(nev, n);
    for (auto* m : {&off_u, &off_k})
      for (float& v : *m) v = static_cast<float>(r.next());
    phi_off.resize(Bounds(1, 5), nev);
    phi_off.fill(-77.0f);
  }
  BvpProblem problem() {
    return BvpProblem{&sol, &known, &fact, &rows, &pivots, &h.bvp_hist_a, &h.phi_hist, &h.bvp_hist_b, &h.bvp_hist_c};
  }
  OffBodyProblem off(int n) {
    return OffBodyProblem{n, static_cast<int>(off_u.extent(1)), &off_u, &off_k, &phi_off, &h.bvp_hist_a, &h.phi_hist,
                          &h.bvp_hist_b, &h.bvp_hist_c};
  }
};

// The thread counts of the dense routines for the life of the guard (OMP_NUM_THREADS).
class DenseThreads {
 public:
  explicit DenseThreads(int threads) {
    const char* v = std::getenv("OMP_NUM_THREADS");
    had_ = v != nullptr;
    if (had_) saved_ = v;
    setenv("OMP_NUM_THREADS", std::to_string(threads).c_str(), 1);
  }
  ~DenseThreads() {
    if (had_) setenv("OMP_NUM_THREADS", saved_.c_str(), 1);
    else unsetenv("OMP_NUM_THREADS");
  }

 private:
  bool had_ = false;
  std::string saved_;
};

// Both halves of a stage in one call give each half the bits it has alone, on 1 and on 4
// threads, in every stored form, with or without other work of the caller beside the solve, in
// a stage's team (which takes the values at the collocation points in stretches of both halves)
// and outside one; so do their off-body products. Large enough (2 x 800 unknowns) for the dense routines to take
// several threads.
TEST(MixbvpTogether, BothHalvesKeepTheBitsOfEachAloneForAnyThreadCount) {
  const int n = make_sheet_grid({{20, 20, 2, 1}, {20, 20, 3, 0}});
  const int nev = 800;
  for (int infinvs : {1, 0, -1}) {
    SCOPED_TRACE("INFINVS " + std::to_string(infinvs));
    std::vector<std::vector<float>> alone;
    {
      const DenseThreads one(1);
      for (int seed : {0, 3}) {
        HalfProblem q(n, nev, infinvs, seed);
        mixbvp(grid_sheets(), n, pm::grid.spline_stencil, pm::grid.indom, q.problem(), 4, 6, infinvs);
        mixbvp_off(grid_sheets(), n, q.off_u, q.off_k, q.phi_off, 4, q.h.bvp_hist_a, q.h.phi_hist, q.h.bvp_hist_b,
                   q.h.bvp_hist_c, nev);
        std::vector<float> v(q.sol.begin(), q.sol.end());
        for (const FArray<float, 2>* a : {&q.h.bvp_hist_a, &q.h.phi_hist, &q.h.bvp_hist_c, &q.h.bvp_hist_b, &q.phi_off})
          v.insert(v.end(), a->begin(), a->end());
        alone.push_back(v);
      }
    }
    for (int threads : {1, 4}) {
      for (const auto& [with_beside, staged] : {std::pair{false, false}, {true, false}, {false, true}, {true, true}}) {
        SCOPED_TRACE("threads " + std::to_string(threads) + (with_beside ? " with work beside" : "") +
                     (staged ? " in a stage" : ""));
        const DenseThreads team(threads);
        HalfProblem s(n, nev, infinvs, 0), a(n, nev, infinvs, 3);
        const std::vector<SizedProblem> both{{n, s.problem()}, {n, a.problem()}};
        // the caller's work beside the solve is done exactly once in every form, the dense call
        // with its team or (INFINVS < 1) none
        std::atomic<int> beside_calls{0};
        const std::function<void()> beside = [&] { ++beside_calls; };
        const auto call = [&] {
          mixbvp(grid_sheets(), both, pm::grid.spline_stencil, pm::grid.indom, 4, 6, infinvs,
                 with_beside ? beside : std::function<void()>());
        };
        if (staged) team::run_stage(threads, call);
        else call();
        EXPECT_EQ(beside_calls.load(), with_beside ? 1 : 0);
        const std::vector<OffBodyProblem> off{s.off(n), a.off(n)};
        mixbvp_off(grid_sheets(), off, 4);
        int which = 0;
        for (HalfProblem* q : {&s, &a}) {
          std::vector<float> v(q->sol.begin(), q->sol.end());
          for (const FArray<float, 2>* x : {&q->h.bvp_hist_a, &q->h.phi_hist, &q->h.bvp_hist_c, &q->h.bvp_hist_b, &q->phi_off})
            v.insert(v.end(), x->begin(), x->end());
          ASSERT_EQ(v.size(), alone[which].size());
          for (std::size_t i = 0; i < v.size(); ++i)
            ASSERT_EQ(v[i], alone[which][i]) << "half " << which << " entry " << i;
          ++which;
        }
      }
    }
  }
}

TEST(DenseColumnProduct, SameBitsForEveryThreadCount) {
  const int n = 5000;
  Lcg r;
  std::vector<float> m(static_cast<std::size_t>(n) * n), x(n);
  for (auto& v : m) v = static_cast<float>(r.next());
  for (auto& v : x) v = static_cast<float>(r.next());
  std::vector<float> y1(n), y4(n);
  const int old = omp_get_max_threads();
  omp_set_num_threads(1);
  dense_column_product(n, m.data(), x.data(), y1.data());
  omp_set_num_threads(4);
  dense_column_product(n, m.data(), x.data(), y4.data());
  omp_set_num_threads(old);
  for (int i = 0; i < n; ++i) ASSERT_EQ(y1[i], y4[i]) << i;
}

}  // namespace
}  // namespace kelvo::solver::test
