// The dense routines against double-precision references, and the same bits for any number of
// threads (the sizes span several tiles and several levels of the factorisation).
#include <gtest/gtest.h>
#include <omp.h>

#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/dense.hpp"
#include "platform/team.hpp"
#include "platform/lapack.hpp"

namespace {

namespace dense = kelvo::dense;

std::vector<float> random_matrix(int rows, int cols, int ld, std::uint32_t seed) {
  std::vector<float> a(static_cast<std::size_t>(ld) * cols, 7.0f);  // padding rows stay 7
  std::uint32_t s = seed;
  for (int j = 0; j < cols; ++j)
    for (int i = 0; i < rows; ++i) {
      s = s * 1664525u + 1013904223u;
      a[static_cast<std::size_t>(j) * ld + i] = static_cast<float>(s >> 8) / 16777216.0f - 0.5f;
    }
  return a;
}

bool same_bits(const std::vector<float>& x, const std::vector<float>& y) {
  return x.size() == y.size() && std::memcmp(x.data(), y.data(), x.size() * sizeof(float)) == 0;
}

// max |A - P L U| / max |A|, in double, from the factors of lu_factor.
double factor_residual(int n, const std::vector<float>& a0, const std::vector<float>& f, int ld,
                       const std::vector<int>& ipiv) {
  std::vector<double> lu(static_cast<std::size_t>(n) * n, 0.0);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      double s = 0;
      for (int q = 0; q <= std::min(i, j); ++q) {
        const double l = q == i ? 1.0 : f[static_cast<std::size_t>(q) * ld + i];
        s += l * f[static_cast<std::size_t>(j) * ld + q];
      }
      lu[static_cast<std::size_t>(j) * n + i] = s;
    }
  // undo the row swaps in reverse order: P L U then holds the rows of A
  for (int k = n - 1; k >= 0; --k) {
    const int p = ipiv[k] - 1;
    if (p != k)
      for (int j = 0; j < n; ++j) std::swap(lu[static_cast<std::size_t>(j) * n + k], lu[static_cast<std::size_t>(j) * n + p]);
  }
  double worst = 0, scale = 0;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const double v = a0[static_cast<std::size_t>(j) * ld + i];
      scale = std::max(scale, std::fabs(v));
      worst = std::max(worst, std::fabs(v - lu[static_cast<std::size_t>(j) * n + i]));
    }
  return worst / scale;
}

TEST(DenseLu, FactorsHoldTheMatrixAndAreTheSameForAnyThreadCount) {
  for (int n : {1, 2, 15, 16, 17, 63, 130, 333, 700}) {
    const int ld = n + 3;
    const std::vector<float> a0 = random_matrix(n, n, ld, 11u + static_cast<std::uint32_t>(n));
    std::vector<float> first;
    std::vector<int> first_piv;
    for (int threads : {1, 3, 8}) {
      std::vector<float> a = a0;
      std::vector<int> ipiv(static_cast<std::size_t>(n), -1);
      ASSERT_EQ(dense::lu_factor(n, a.data(), ld, ipiv.data(), threads), 0) << n;
      if (threads == 1) {
        EXPECT_LT(factor_residual(n, a0, a, ld, ipiv), 2e-6 * n) << n;
        for (int k = 0; k < n; ++k) {
          EXPECT_GE(ipiv[k], k + 1);
          EXPECT_LE(ipiv[k], n);
        }
        // the padding below each column is never touched
        for (int j = 0; j < n; ++j)
          for (int i = n; i < ld; ++i) EXPECT_EQ(a[static_cast<std::size_t>(j) * ld + i], 7.0f);
        first = a;
        first_piv = ipiv;
        continue;
      }
      EXPECT_TRUE(same_bits(a, first)) << n << " with " << threads << " threads";
      EXPECT_EQ(ipiv, first_piv) << n << " with " << threads << " threads";
    }
  }
}

// Exactly zero pivots are reported as LAPACK reports them: the first one, and the factorisation
// goes on to the end.
TEST(DenseLu, ZeroPivotsAsLapackReportsThem) {
  struct Case {
    const char* name;
    int n;
    int zero_col;  // a zero column (1-based), 0: none
    int zero_row;  // a zero row (1-based), 0: none
  };
  for (const Case c : {Case{"first column zero", 40, 1, 0}, Case{"column 20 zero", 40, 20, 0},
                       Case{"last column zero", 40, 40, 0}, Case{"row 7 zero", 40, 0, 7},
                       Case{"column 150 zero", 200, 150, 0}}) {
    std::vector<float> a = random_matrix(c.n, c.n, c.n, 5u);
    for (int j = 0; j < c.n; ++j) {
      if (c.zero_col > 0) a[static_cast<std::size_t>(c.zero_col - 1) * c.n + j] = 0.0f;
      if (c.zero_row > 0) a[static_cast<std::size_t>(j) * c.n + c.zero_row - 1] = 0.0f;
    }
    std::vector<float> b = a;
    std::vector<int> ipiv(static_cast<std::size_t>(c.n)), jpiv(static_cast<std::size_t>(c.n));
    int info = 0;
    sgetrf_(&c.n, &c.n, b.data(), &c.n, jpiv.data(), &info);
    ASSERT_GT(info, 0) << c.name;
    EXPECT_EQ(dense::lu_factor(c.n, a.data(), c.n, ipiv.data(), 4), info) << c.name;
  }
  EXPECT_EQ(dense::lu_factor(0, nullptr, 1, nullptr, 4), 0);
}

TEST(DenseLu, SolvesAndInverseAgainstTheMatrix) {
  const int n = 150, nrhs = 200, ld = n + 1;
  const std::vector<float> a0 = random_matrix(n, n, ld, 3u);
  std::vector<float> f = a0;
  std::vector<int> ipiv(n);
  ASSERT_EQ(dense::lu_factor(n, f.data(), ld, ipiv.data(), 4), 0);
  for (char trans : {'N', 'T'}) {
    const std::vector<float> b0 = random_matrix(n, nrhs, ld, 9u);
    std::vector<float> first;
    for (int threads : {1, 5}) {
      std::vector<float> x = b0;
      dense::lu_solve(trans, n, nrhs, f.data(), ld, ipiv.data(), x.data(), ld, threads);
      if (threads == 1) {
        double worst = 0;
        for (int r = 0; r < nrhs; ++r)
          for (int i = 0; i < n; ++i) {
            double s = 0;
            for (int j = 0; j < n; ++j) {
              const double aij = trans == 'N' ? a0[static_cast<std::size_t>(j) * ld + i] : a0[static_cast<std::size_t>(i) * ld + j];
              s += aij * x[static_cast<std::size_t>(r) * ld + j];
            }
            worst = std::max(worst, std::fabs(s - b0[static_cast<std::size_t>(r) * ld + i]));
          }
        EXPECT_LT(worst, 1e-3) << trans;
        first = x;
      } else {
        EXPECT_TRUE(same_bits(x, first)) << trans;
      }
    }
  }
  std::vector<float> inv(static_cast<std::size_t>(n) * n);
  dense::lu_inverse(n, f.data(), ld, ipiv.data(), inv.data(), n, 3);
  double worst = 0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      double s = 0;
      for (int q = 0; q < n; ++q) s += a0[static_cast<std::size_t>(q) * ld + i] * inv[static_cast<std::size_t>(j) * n + q];
      worst = std::max(worst, std::fabs(s - (i == j ? 1.0 : 0.0)));
    }
  EXPECT_LT(worst, 1e-3);
}

// A x = b with a few right-hand sides by panels: the residual in double, the same bits for any
// thread count, and the same bits again when each call sits inside a parallel loop (the
// work-sharing of the call must not bind to the loop's team). The sizes span one block, a block
// boundary and several blocks and tiles. The programs run the BLAS on one thread, as here.
// Sizes on both sides of a diagonal block and a last block of a few rows (1029: 4 x 256 + 5); on
// one thread a step streams its rows whole, on several the next block's rows go first.
TEST(DenseLu, PanelSolveOfFewColumnsAgainstTheMatrixForAnyThreadCount) {
  dense::use_one_blas_thread();
  for (int n : {1, 5, 255, 256, 257, 700, 1029, 1100})
    for (int nrhs : {1, 3}) {
      const int ld = n + 2;
      const std::vector<float> a0 = random_matrix(n, n, ld, 5u + static_cast<std::uint32_t>(n));
      std::vector<float> f = a0;
      std::vector<int> ipiv(static_cast<std::size_t>(n));
      ASSERT_EQ(dense::lu_factor(n, f.data(), ld, ipiv.data(), 4), 0) << n;
      const std::vector<float> b0 = random_matrix(n, nrhs, ld, 17u);
      std::vector<float> first;
      for (int threads : {1, 3, 4, 8}) {
        std::vector<float> x = b0;
        dense::lu_solve_panels(n, nrhs, f.data(), ld, ipiv.data(), x.data(), ld, threads);
        if (threads > 1) {
          EXPECT_TRUE(same_bits(x, first)) << n << " x " << nrhs << " with " << threads << " threads";
          continue;
        }
        // |A x - b| against |A| |x| row by row: a backward-stable solve keeps it near n eps
        double worst = 0;
        for (int r = 0; r < nrhs; ++r)
          for (int i = 0; i < n; ++i) {
            double s = 0, size = 0;
            for (int j = 0; j < n; ++j) {
              const double t = static_cast<double>(a0[static_cast<std::size_t>(j) * ld + i]) *
                               x[static_cast<std::size_t>(r) * ld + j];
              s += t;
              size += std::fabs(t);
            }
            worst = std::max(worst, std::fabs(s - b0[static_cast<std::size_t>(r) * ld + i]) / size);
          }
        EXPECT_LT(worst, 2e-7 * n + 1e-6) << n << " x " << nrhs;
        for (int r = 0; r < nrhs; ++r)
          for (int i = n; i < ld; ++i) EXPECT_EQ(x[static_cast<std::size_t>(r) * ld + i], 7.0f);
        first = x;
      }
      std::vector<std::vector<float>> out(4, b0);
#pragma omp parallel for num_threads(2)
      for (int t = 0; t < 4; ++t)
        dense::lu_solve_panels(n, nrhs, f.data(), ld, ipiv.data(), out[static_cast<std::size_t>(t)].data(), ld, 8);
      for (const auto& x : out) EXPECT_TRUE(same_bits(x, first)) << n << " x " << nrhs << " inside a loop";
    }
}

// Two systems solved together (taking their steps in turn) give each the bits it has alone.
TEST(DenseLu, PanelSolvesOfSeveralSystemsTogetherKeepEachSystemsBits) {
  dense::use_one_blas_thread();
  struct System {
    int n, nrhs;
  };
  const System shapes[] = {{700, 3}, {1100, 1}, {257, 6}};
  std::vector<std::vector<float>> factors, alone, together;
  std::vector<std::vector<int>> pivots;
  for (const System& q : shapes) {
    factors.push_back(random_matrix(q.n, q.n, q.n, 41u + static_cast<std::uint32_t>(q.n)));
    pivots.emplace_back(static_cast<std::size_t>(q.n));
    ASSERT_EQ(dense::lu_factor(q.n, factors.back().data(), q.n, pivots.back().data(), 4), 0);
    alone.push_back(random_matrix(q.n, q.nrhs, q.n, 43u));
    together.push_back(alone.back());
    dense::lu_solve_panels(q.n, q.nrhs, factors.back().data(), q.n, pivots.back().data(), alone.back().data(), q.n, 6);
  }
  for (int threads : {1, 6}) {
    std::vector<std::vector<float>> x = together;
    std::vector<dense::PanelSystem> systems;
    for (std::size_t i = 0; i < x.size(); ++i)
      systems.push_back({shapes[i].n, shapes[i].nrhs, factors[i].data(), shapes[i].n, pivots[i].data(), x[i].data(),
                         shapes[i].n});
    dense::lu_solve_panels(systems, threads);
    for (std::size_t i = 0; i < x.size(); ++i) EXPECT_TRUE(same_bits(x[i], alone[i])) << i << " with " << threads;
  }
}

// Products forming the right-hand sides, then the panel solves, in one team: the bits of
// column_products followed by lu_solve_panels, on 1 and on 4 threads (the mixed solve of both
// halves of a half model, and a system of several columns).
TEST(DenseLu, ProductsThenPanelSolvesKeepTheBitsOfTheTwoCalls) {
  dense::use_one_blas_thread();
  struct System {
    int n, nrhs;
  };
  const System shapes[] = {{1300, 1}, {900, 1}, {300, 4}};
  std::vector<std::vector<float>> factors, rows, known, alone;
  std::vector<std::vector<int>> pivots;
  for (const System& q : shapes) {
    factors.push_back(random_matrix(q.n, q.n, q.n, 51u + static_cast<std::uint32_t>(q.n)));
    pivots.emplace_back(static_cast<std::size_t>(q.n));
    ASSERT_EQ(dense::lu_factor(q.n, factors.back().data(), q.n, pivots.back().data(), 4), 0);
    rows.push_back(random_matrix(q.n, q.n, q.n, 53u + static_cast<std::uint32_t>(q.n)));
    known.push_back(random_matrix(q.n, q.nrhs, q.n, 57u));
  }
  auto calls = [&](std::vector<std::vector<float>>& b, std::vector<dense::ColumnProduct>& products,
                   std::vector<dense::PanelSystem>& systems) {
    b.clear();
    products.clear();
    systems.clear();
    for (const System& q : shapes) b.emplace_back(static_cast<std::size_t>(q.n) * q.nrhs, 0.0f);
    for (std::size_t i = 0; i < b.size(); ++i) {
      const int n = shapes[i].n, nrhs = shapes[i].nrhs;
      products.push_back({n, nrhs, n, 1.0f, rows[i].data(), n, known[i].data(), n, 0.0f, b[i].data(), n});
      systems.push_back({n, nrhs, factors[i].data(), n, pivots[i].data(), b[i].data(), n});
    }
  };
  {
    std::vector<dense::ColumnProduct> products;
    std::vector<dense::PanelSystem> systems;
    calls(alone, products, systems);
    dense::column_products(products, 1);
    dense::lu_solve_panels(systems, 1);
  }
  // with other work of the caller beside them (done once, on any thread of the team): the same
  // bits, and that work done in full; and from a stage whose team is awake already (the call
  // then takes that team). Held: the work beside waits until every result is there, so the
  // thread doing it takes no tile at all and the other members must take over the tiles dealt
  // to it (a member the system does not run); a team that waited for it would never finish.
  enum class Beside { none, brief, held };
  const std::vector<float> x = random_matrix(4000, 1, 4000, 59u);
  for (int threads : {1, 3, 4})
    for (const bool in_stage : {false, true})
      for (const Beside mode : {Beside::none, Beside::brief, Beside::held}) {
        if (mode == Beside::held && threads == 1) continue;  // alone, the caller's work comes first
        std::vector<std::vector<float>> b;
        std::vector<dense::ColumnProduct> products;
        std::vector<dense::PanelSystem> systems;
        calls(b, products, systems);
        std::atomic<int> beside_calls{0};
        bool saw_results = false;
        std::vector<float> y(x.size(), 0.0f);
        const std::function<void()> beside = [&] {
          ++beside_calls;
          for (std::size_t i = 0; i < x.size(); ++i) y[i] = 2.0f * x[i] + 1.0f;
          if (mode != Beside::held) return;
          const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
          while (!saw_results && std::chrono::steady_clock::now() < give_up) {
            saw_results = true;
            for (std::size_t i = 0; i < b.size() && saw_results; ++i)
              for (std::size_t e = 0; e < b[i].size() && saw_results; ++e)
                saw_results = std::bit_cast<std::uint32_t>(std::atomic_ref<float>(b[i][e]).load()) ==
                              std::bit_cast<std::uint32_t>(alone[i][e]);
            std::this_thread::yield();
          }
        };
        const auto call = [&] {
          dense::products_then_panel_solves(products, systems, threads,
                                            mode != Beside::none ? beside : std::function<void()>());
        };
        const std::string trace = " with " + std::to_string(threads) + (mode == Beside::held ? " and held beside" : mode == Beside::brief ? " and beside" : "") +
                                  (in_stage ? " in a stage" : "");
        if (in_stage) kelvo::team::run_stage(threads, call);
        else call();
        for (std::size_t i = 0; i < b.size(); ++i) EXPECT_TRUE(same_bits(b[i], alone[i])) << i << trace;
        EXPECT_EQ(beside_calls.load(), mode != Beside::none ? 1 : 0) << trace;
        if (mode != Beside::none) {
          for (std::size_t i = 0; i < x.size(); ++i) ASSERT_EQ(y[i], 2.0f * x[i] + 1.0f) << i;
        }
        if (mode == Beside::held) {
          EXPECT_TRUE(saw_results) << "the team waited for the held-up member" << trace;
        }
      }
}

// The time loop makes the same call stage after stage, on the same arrays with new right-hand
// sides: every call gives what the two calls give it, also when a call with other systems, or a
// solve that needs more workspace than the calls had, came in between, and when the work beside
// a call makes a call of its own.
TEST(DenseLu, RepeatedProductsThenPanelSolvesGiveTheBitsOfEachCall) {
  dense::use_one_blas_thread();
  const int n = 700, m = 300, big = 1500;
  std::vector<float> f = random_matrix(n, n, n, 71u), g = random_matrix(m, m, m, 72u);
  std::vector<float> fb = random_matrix(big, big, big, 73u);
  std::vector<int> pf(n), pg(m), pb(big);
  ASSERT_EQ(dense::lu_factor(n, f.data(), n, pf.data(), 4), 0);
  ASSERT_EQ(dense::lu_factor(m, g.data(), m, pg.data(), 4), 0);
  ASSERT_EQ(dense::lu_factor(big, fb.data(), big, pb.data(), 4), 0);
  const std::vector<float> rows = random_matrix(n, n, n, 74u), rows_g = random_matrix(m, m, m, 75u);
  std::vector<float> known(n), b(n), known_g(m), b_g(m), b_big(big);
  const dense::ColumnProduct product{n, 1, n, 1.0f, rows.data(), n, known.data(), n, 0.0f, b.data(), n};
  const dense::PanelSystem system{n, 1, f.data(), n, pf.data(), b.data(), n};
  const dense::ColumnProduct product_g{m, 1, m, 1.0f, rows_g.data(), m, known_g.data(), m, 0.0f, b_g.data(), m};
  const dense::PanelSystem system_g{m, 1, g.data(), m, pg.data(), b_g.data(), m};
  const auto fill_from = [](std::vector<float>& to, const std::vector<float>& from) {
    std::copy(from.begin(), from.end(), to.begin());
  };
  for (int threads : {1, 4})
    for (const bool in_stage : {false, true}) {
      auto run = [&](const std::function<void()>& f) {
        if (in_stage) kelvo::team::run_stage(threads, f);
        else f();
      };
      for (int call = 0; call < 6; ++call) {
        // new values in the same array: the call's operands stay where they are
        fill_from(known, random_matrix(n, 1, n, 80u + static_cast<std::uint32_t>(call)));
        // the reference: the two calls, on one thread
        std::vector<float> expected(n);
        const dense::ColumnProduct p{n, 1, n, 1.0f, rows.data(), n, known.data(), n, 0.0f, expected.data(), n};
        const dense::PanelSystem q{n, 1, f.data(), n, pf.data(), expected.data(), n};
        dense::column_products({&p, 1}, 1);
        dense::lu_solve_panels({&q, 1}, 1);
        // call 3: the work beside the call makes a call of its own (on one thread, before the
        // products on the calling thread)
        std::vector<float> other(m);
        const std::function<void()> nested = [&] {
          dense::products_then_panel_solves({&product_g, 1}, {&system_g, 1}, 1);
        };
        if (call == 3) {
          fill_from(known_g, random_matrix(m, 1, m, 92u));
          const dense::ColumnProduct p{m, 1, m, 1.0f, rows_g.data(), m, known_g.data(), m, 0.0f, other.data(), m};
          const dense::PanelSystem q{m, 1, g.data(), m, pg.data(), other.data(), m};
          dense::column_products({&p, 1}, 1);
          dense::lu_solve_panels({&q, 1}, 1);
        }
        run([&] {
          dense::products_then_panel_solves({&product, 1}, {&system, 1}, threads,
                                            call == 3 ? nested : std::function<void()>());
        });
        EXPECT_TRUE(same_bits(b, expected)) << "call " << call << " on " << threads << (in_stage ? " in a stage" : "");
        if (call == 3) {
          EXPECT_TRUE(same_bits(b_g, other)) << "the call beside, on " << threads;
        }
        if (call == 2) {  // other systems in between
          fill_from(known_g, random_matrix(m, 1, m, 90u));
          run([&] { dense::products_then_panel_solves({&product_g, 1}, {&system_g, 1}, threads); });
          std::vector<float> other(m);
          const dense::ColumnProduct p{m, 1, m, 1.0f, rows_g.data(), m, known_g.data(), m, 0.0f, other.data(), m};
          const dense::PanelSystem q{m, 1, g.data(), m, pg.data(), other.data(), m};
          dense::column_products({&p, 1}, 1);
          dense::lu_solve_panels({&q, 1}, 1);
          EXPECT_TRUE(same_bits(b_g, other)) << threads;
        }
        if (call == 4) {  // a solve that takes more workspace than the calls had
          fill_from(b_big, random_matrix(big, 1, big, 91u));
          run([&] { dense::lu_solve_panels(big, 1, fb.data(), big, pb.data(), b_big.data(), big, threads); });
        }
      }
    }
}

// A stop in the caller's work beside the products (an exception) leaves the call as the same
// exception on any thread count, out of the parallel region too (where it would end the process).
TEST(DenseLu, AStopInTheWorkBesideTheProductsLeavesTheCall) {
  dense::use_one_blas_thread();
  const int n = 700;
  std::vector<float> f = random_matrix(n, n, n, 61u), rows = random_matrix(n, n, n, 63u), known = random_matrix(n, 1, n, 67u);
  std::vector<int> piv(static_cast<std::size_t>(n));
  ASSERT_EQ(dense::lu_factor(n, f.data(), n, piv.data(), 1), 0);
  // alone, and from a stage of the time loop's team (out of the stage as well)
  for (int threads : {1, 4})
    for (const bool in_stage : {false, true}) {
      std::vector<float> b(static_cast<std::size_t>(n), 0.0f);
      const dense::ColumnProduct p[] = {{n, 1, n, 1.0f, rows.data(), n, known.data(), n, 0.0f, b.data(), n}};
      const dense::PanelSystem q[] = {{n, 1, f.data(), n, piv.data(), b.data(), n}};
      const std::function<void()> stops = [] { throw std::runtime_error("stop beside"); };
      const auto call = [&] { dense::products_then_panel_solves(p, q, threads, stops); };
      try {
        if (in_stage) kelvo::team::run_stage(threads, call);
        else call();
        ADD_FAILURE() << "no exception on " << threads << " threads";
      } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "stop beside") << threads << (in_stage ? " in a stage" : "");
      }
    }
}

// The shapes: tiles in both directions, and a product of few columns over long tiles of rows.
TEST(DenseGemm, EveryTransposeAgainstDoubleAndTheSameForAnyThreadCount) {
  struct Shape {
    int m, n, k;
  };
  for (const Shape shape : {Shape{300, 270, 57}, Shape{2300, 6, 40}}) {
    const int m = shape.m, n = shape.n, k = shape.k;
    const float alpha = 0.75f, beta = -0.5f;
    for (char ta : {'N', 'T'})
      for (char tb : {'N', 'T'}) {
        const int lda = (ta == 'N' ? m : k) + 2, ldb = (tb == 'N' ? k : n) + 1, ldc = m + 4;
        const std::vector<float> a = random_matrix(ta == 'N' ? m : k, ta == 'N' ? k : m, lda, 1u);
        const std::vector<float> b = random_matrix(tb == 'N' ? k : n, tb == 'N' ? n : k, ldb, 2u);
        const std::vector<float> c0 = random_matrix(m, n, ldc, 3u);
        auto A = [&](int i, int q) { return ta == 'N' ? a[static_cast<std::size_t>(q) * lda + i] : a[static_cast<std::size_t>(i) * lda + q]; };
        auto B = [&](int q, int j) { return tb == 'N' ? b[static_cast<std::size_t>(j) * ldb + q] : b[static_cast<std::size_t>(q) * ldb + j]; };
        std::vector<float> first;
        for (int threads : {1, 2, 7}) {
          std::vector<float> c = c0;
          dense::gemm(ta, tb, m, n, k, alpha, a.data(), lda, b.data(), ldb, beta, c.data(), ldc, threads);
          if (threads > 1) {
            EXPECT_TRUE(same_bits(c, first)) << ta << tb << " with " << threads << " threads";
            continue;
          }
          double worst = 0;
          for (int j = 0; j < n; ++j)
            for (int i = 0; i < m; ++i) {
              double s = 0;
              for (int q = 0; q < k; ++q) s += static_cast<double>(A(i, q)) * B(q, j);
              const double want = alpha * s + beta * static_cast<double>(c0[static_cast<std::size_t>(j) * ldc + i]);
              worst = std::max(worst, std::fabs(c[static_cast<std::size_t>(j) * ldc + i] - want));
            }
          EXPECT_LT(worst, 1e-5) << ta << tb;
          for (int j = 0; j < n; ++j)
            for (int i = m; i < ldc; ++i) EXPECT_EQ(c[static_cast<std::size_t>(j) * ldc + i], 7.0f);
          first = c;
        }
      }
  }
}

// y = alpha A x by column chunks: sizes on both sides of a chunk and of a tile of rows, against
// double; the same bits for any thread count and inside a parallel loop.
TEST(DenseProduct, ColumnProductAgainstDoubleAndTheSameForAnyThreadCount) {
  struct Shape {
    int m, n;
  };
  for (const Shape shape : {Shape{1, 1}, Shape{5, 3}, Shape{600, 127}, Shape{600, 129}, Shape{2100, 700},
                            Shape{3000, 256}}) {
    const int m = shape.m, n = shape.n, lda = m + 3;
    const float alpha = -0.625f;
    const std::vector<float> a = random_matrix(m, n, lda, 31u + static_cast<std::uint32_t>(n));
    const std::vector<float> x = random_matrix(n, 1, n, 37u);
    std::vector<float> first;
    for (int threads : {1, 4, 9}) {
      std::vector<float> y(static_cast<std::size_t>(m) + 2, 7.0f);
      dense::column_product(m, n, alpha, a.data(), lda, x.data(), y.data(), threads);
      EXPECT_EQ(y[static_cast<std::size_t>(m)], 7.0f);
      if (threads > 1) {
        EXPECT_TRUE(same_bits(y, first)) << m << " x " << n << " with " << threads << " threads";
        continue;
      }
      double worst = 0;
      for (int i = 0; i < m; ++i) {
        double s = 0, size = 0;
        for (int j = 0; j < n; ++j) {
          const double t = static_cast<double>(a[static_cast<std::size_t>(j) * lda + i]) * x[static_cast<std::size_t>(j)];
          s += t;
          size += std::fabs(t);
        }
        worst = std::max(worst, std::fabs(y[static_cast<std::size_t>(i)] - alpha * s) / (std::fabs(alpha) * size));
      }
      EXPECT_LT(worst, 1e-6 * (1 + n / 64.0)) << m << " x " << n;
      first = y;
    }
    std::vector<std::vector<float>> out(4, std::vector<float>(static_cast<std::size_t>(m) + 2, 7.0f));
#pragma omp parallel for num_threads(2)
    for (int t = 0; t < 4; ++t)
      dense::column_product(m, n, alpha, a.data(), lda, x.data(), out[static_cast<std::size_t>(t)].data(), 8);
    for (const auto& y : out) EXPECT_TRUE(same_bits(y, first)) << m << " x " << n << " inside a loop";
  }
}

// y = alpha A x has the bits of its one order of sums, whatever the kernel's pass width or the
// thread count: the columns in chunks of 128, each chunk's own partial sums taking its columns
// four at a time in column order (acc + ((x0 a0 + x1 a1) + (x2 a2 + x3 a3))), the last
// columns of a chunk one at a time (acc + xj aj); then the chunks' partials added in chunk order
// and scaled by alpha. Shapes with whole and partial chunks, runs of eight and four columns and
// single ones, and a few rows.
TEST(DenseProduct, ColumnProductHasTheBitsOfItsOrderOfSums) {
  struct Shape {
    int m, n;
  };
  for (const Shape shape : {Shape{1, 1}, Shape{3, 7}, Shape{37, 12}, Shape{300, 128}, Shape{300, 133},
                            Shape{301, 390}, Shape{1030, 261}}) {
    const int m = shape.m, n = shape.n, lda = m + 5;
    const float alpha = 0.8125f;
    const std::vector<float> a = random_matrix(m, n, lda, 53u + static_cast<std::uint32_t>(n));
    const std::vector<float> x = random_matrix(n, 1, n, 59u);
    const auto at = [&](int i, int j) { return a[static_cast<std::size_t>(j) * lda + i]; };
    std::vector<float> want(static_cast<std::size_t>(m));
    for (int i = 0; i < m; ++i) {
      float v = 0.0f;
      for (int j0 = 0; j0 < n; j0 += 128) {
        const int j1 = std::min(n, j0 + 128);
        float acc = 0.0f;
        int j = j0;
        for (; j + 4 <= j1; j += 4)
          acc = acc + ((x[j] * at(i, j) + x[j + 1] * at(i, j + 1)) + (x[j + 2] * at(i, j + 2) + x[j + 3] * at(i, j + 3)));
        for (; j < j1; ++j) acc = acc + x[j] * at(i, j);
        v = j0 == 0 ? acc : v + acc;
      }
      want[static_cast<std::size_t>(i)] = alpha * v;
    }
    for (int threads : {1, 4}) {
      std::vector<float> y(static_cast<std::size_t>(m));
      dense::column_product(m, n, alpha, a.data(), lda, x.data(), y.data(), threads);
      EXPECT_TRUE(same_bits(y, want)) << m << " x " << n << " with " << threads << " threads";
    }
  }
}

// Several products of few columns together (shapes on both sides of a chunk and of a tile of
// rows, beta 0 and not, no terms at all) give each the bits gemm gives it alone, for any thread
// count, and leave the rows past each result as they were.
TEST(DenseProduct, SeveralProductsTogetherKeepEachProductsBits) {
  struct Shape {
    int m, nrhs, k;
    float beta;
  };
  const std::vector<Shape> shapes = {{2100, 6, 700, 0.0f}, {600, 12, 129, 0.5f}, {5, 1, 3, 0.0f},
                                     {3000, 6, 2000, 0.0f}, {40, 2, 0, -1.5f}};
  std::vector<std::vector<float>> a, x, c0, alone;
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    const Shape& q = shapes[i];
    const auto seed = static_cast<std::uint32_t>(41 + i);
    a.push_back(random_matrix(q.m, std::max(q.k, 1), q.m + 1, seed));
    x.push_back(random_matrix(std::max(q.k, 1), q.nrhs, std::max(q.k, 1) + 2, seed + 100));
    c0.push_back(random_matrix(q.m + 2, q.nrhs, q.m + 2, seed + 200));
    std::vector<float> c = c0.back();
    dense::gemm('N', 'N', q.m, q.nrhs, q.k, 0.75f, a.back().data(), q.m + 1, x.back().data(), std::max(q.k, 1) + 2,
                q.beta, c.data(), q.m + 2, 1);
    alone.push_back(c);
  }
  // no terms: beta times the result
  for (int r = 0; r < 2; ++r)
    EXPECT_EQ(alone[4][static_cast<std::size_t>(r * 42 + 7)], -1.5f * c0[4][static_cast<std::size_t>(r * 42 + 7)]);
  for (int threads : {1, 4, 9}) {
    std::vector<std::vector<float>> c = c0;
    std::vector<dense::ColumnProduct> products;
    for (std::size_t i = 0; i < shapes.size(); ++i) {
      const Shape& q = shapes[i];
      products.push_back({q.m, q.nrhs, q.k, 0.75f, a[i].data(), q.m + 1, x[i].data(), std::max(q.k, 1) + 2, q.beta,
                          c[i].data(), q.m + 2});
    }
    dense::column_products(products, threads);
    for (std::size_t i = 0; i < shapes.size(); ++i)
      EXPECT_TRUE(same_bits(c[i], alone[i])) << "product " << i << " with " << threads << " threads";
  }
}

// Matrices laid out for streaming give the bits of their column-major forms: products of square
// and oblong matrices (chunks of a pass of columns and less, rows in and out of whole pieces), and
// factors of orders below, at and across the diagonal blocks and their chunks of columns, solved
// alone and after a streamed product in one team, alone and in a stage, on 1 to 4 threads. A
// layout read wrongly comes out in other bits or garbage, so each shape checks every element.
TEST(DenseStream, StreamedProductsGiveTheBitsOfTheColumnMajorOnes) {
  struct Shape {
    int m, k;
  };
  for (const Shape q : {Shape{1, 1}, Shape{7, 3}, Shape{64, 64}, Shape{100, 129}, Shape{300, 1000}, Shape{1000, 37},
                        Shape{1300, 1300}}) {
    const std::vector<float> a = random_matrix(q.m, q.k, q.m, 71u + static_cast<std::uint32_t>(q.k));
    const std::vector<float> x = random_matrix(q.k, 1, q.k, 73u);
    std::vector<float> streamed = a;
    dense::stream_for_products(q.m, q.k, streamed.data());
    for (int threads : {1, 3, 4}) {
      std::vector<float> want(static_cast<std::size_t>(q.m), 0.0f), got = want;
      const dense::ColumnProduct plain{q.m, 1, q.k, 0.75f, a.data(), q.m, x.data(), q.k, 0.0f, want.data(), q.m};
      dense::ColumnProduct laid = plain;
      laid.a = streamed.data();
      laid.c = got.data();
      laid.streamed = true;
      dense::column_products(std::span<const dense::ColumnProduct>(&plain, 1), threads);
      dense::column_products(std::span<const dense::ColumnProduct>(&laid, 1), threads);
      EXPECT_TRUE(same_bits(got, want)) << q.m << " x " << q.k << " with " << threads << " threads";
    }
  }
  // the layout holds one right-hand side only
  std::vector<float> a = random_matrix(40, 40, 40, 89u), x = random_matrix(40, 2, 40, 97u), y(80);
  dense::stream_for_products(40, 40, a.data());
  dense::ColumnProduct two{40, 2, 40, 1.0f, a.data(), 40, x.data(), 40, 0.0f, y.data(), 40};
  two.streamed = true;
  EXPECT_THROW(dense::column_products(std::span<const dense::ColumnProduct>(&two, 1), 1), std::invalid_argument);
}

TEST(DenseStream, StreamedFactorsGiveTheBitsOfTheColumnMajorOnes) {
  dense::use_one_blas_thread();
  for (const int n : {1, 7, 64, 100, 129, 255, 256, 257, 700, 1300}) {
    std::vector<float> f = random_matrix(n, n, n, 79u + static_cast<std::uint32_t>(n));
    std::vector<int> piv(static_cast<std::size_t>(n));
    ASSERT_EQ(dense::lu_factor(n, f.data(), n, piv.data(), 4), 0);
    std::vector<float> fs = f;
    dense::stream_for_panel_solves(n, fs.data());
    const std::vector<float> rows = random_matrix(n, n, n, 71u + static_cast<std::uint32_t>(n));
    std::vector<float> rows_streamed = rows;
    dense::stream_for_products(n, n, rows_streamed.data());
    const std::vector<float> x = random_matrix(n, 1, n, 73u), b0 = random_matrix(n, 1, n, 83u);
    std::vector<float> want = b0;
    dense::lu_solve_panels(n, 1, f.data(), n, piv.data(), want.data(), n, 1);
    // the right-hand side from a product, then the solve, as the time step makes them
    std::vector<float> want_both(static_cast<std::size_t>(n), 0.0f);
    const dense::ColumnProduct p[] = {{n, 1, n, 1.0f, rows.data(), n, x.data(), n, 0.0f, want_both.data(), n}};
    {
      const dense::PanelSystem s[] = {{n, 1, f.data(), n, piv.data(), want_both.data(), n}};
      dense::products_then_panel_solves(p, s, 1);
    }
    for (int threads : {1, 2, 4})
      for (const bool in_stage : {false, true}) {
        std::vector<float> got = b0, got_both(static_cast<std::size_t>(n), 0.0f);
        dense::PanelSystem s{n, 1, fs.data(), n, piv.data(), got.data(), n};
        s.streamed = true;
        dense::ColumnProduct pb = p[0];
        pb.a = rows_streamed.data();
        pb.c = got_both.data();
        pb.streamed = true;
        dense::PanelSystem sb = s;
        sb.b = got_both.data();
        const auto call = [&] {
          dense::lu_solve_panels(std::span<const dense::PanelSystem>(&s, 1), threads);
          dense::products_then_panel_solves(std::span<const dense::ColumnProduct>(&pb, 1),
                                            std::span<const dense::PanelSystem>(&sb, 1), threads);
        };
        if (in_stage) kelvo::team::run_stage(threads, call);
        else call();
        EXPECT_TRUE(same_bits(got, want)) << n << " solve with " << threads << (in_stage ? " in a stage" : "");
        EXPECT_TRUE(same_bits(got_both, want_both)) << n << " both with " << threads << (in_stage ? " in a stage" : "");
      }
  }
  // the layout holds one right-hand side only
  std::vector<float> f = random_matrix(40, 40, 40, 89u), b = random_matrix(40, 2, 40, 97u);
  std::vector<int> piv(40);
  ASSERT_EQ(dense::lu_factor(40, f.data(), 40, piv.data(), 1), 0);
  dense::stream_for_panel_solves(40, f.data());
  dense::PanelSystem two{40, 2, f.data(), 40, piv.data(), b.data(), 40};
  two.streamed = true;
  EXPECT_THROW(dense::lu_solve_panels(std::span<const dense::PanelSystem>(&two, 1), 1), std::invalid_argument);
}

// Called from inside a parallel loop, each call runs on its own thread with the same result (the
// BLAS's own thread count cannot be changed from there: the programs set it to one at their start).
TEST(DenseLu, InsideAParallelLoopEachCallRunsOnItsThread) {
  dense::use_one_blas_thread();
  const int n = 90;
  const std::vector<float> a0 = random_matrix(n, n, n, 21u);
  std::vector<float> ref = a0;
  std::vector<int> ref_piv(n);
  ASSERT_EQ(dense::lu_factor(n, ref.data(), n, ref_piv.data(), 1), 0);
  std::vector<std::vector<float>> out(6, a0);
  std::vector<int> ok(6, 0);
#pragma omp parallel for num_threads(3)
  for (int t = 0; t < 6; ++t) {
    std::vector<int> ipiv(n);
    ok[t] = dense::lu_factor(n, out[t].data(), n, ipiv.data(), 8) == 0 && ipiv == ref_piv;
  }
  for (int t = 0; t < 6; ++t) {
    EXPECT_TRUE(ok[t]);
    EXPECT_TRUE(same_bits(out[t], ref));
  }
}

}  // namespace
