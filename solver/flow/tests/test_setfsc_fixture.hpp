#pragma once
// Panel models with free-surface sheets read into the grid, a steady flow on them, SETFSC run
// with its listing and debug.log captured, and a dense reference of the three matrices built
// from the rules of the free-surface condition with the B-spline evaluated directly.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "panel_model/panel_model.hpp"
#include "panel_model/tests/listing_capture.hpp"
#include "panel_model/tests/tvg_fixture.hpp"
#include "platform/fio.hpp"
#include "solver/core/arrays.hpp"
#include "solver/flow/setfsc.hpp"
#include "solver/core/tests/arrays_fixture.hpp"

namespace kelvo::solver::test {

using panel_model::grid;

inline constexpr float kUnset = -777.0f;  // transom arrays before SETFSC

// A free-surface sheet of 4 x 3 panels, skewed so that both parameter gradients mix x and y.
inline pf::Patch skewed_fs_sheet() { return pf::plane(4, 3, 3, 0, {0, 0, 0}, {0.2, 0.05, 0}, {-0.03, 0.25, 0}); }

// Hull sheet of 5 x 5 panels (coefficients 1..49, panel (i, j) at 7 (j - 1) + i) whose normal
// has x, y and z components, then a free-surface sheet of 4 x 3 panels (coefficients 50..79,
// rows 1..30) with transom-edge records on its first line.
inline pf::Patch slanted_hull() { return pf::plane(5, 5, 2, 1, {-0.6, 0, -0.3}, {0.1, 0.015, 0.01}, {0, 0.04, 0.06}); }
inline pf::Model transom_model(std::vector<std::array<int, 7>> records = {
                                   {51, 1, 4, 9, 10, 1, 3},
                                   {52, 1, 4, 10, 11, 2, 2},
                                   {53, 1, 4, 11, 17, 4, 1},
                                   {54, 1, 4, 16, 16, 3, 3},  // one panel twice: equal y, weight 1
                               }) {
  pf::Model m;
  m.patches = {slanted_hull(),
               pf::plane(4, 3, 3, 0, {0, 0, 0}, {0.2, 0.01, 0}, {0.02, 0.2, 0})};
  m.tail = true;
  m.tail_records = std::move(records);
  return m;
}

// A hull sheet away from the free surface (coefficients 1..49), then two free-surface sheets of
// 3 x 2 panels that meet along y = 0.5: rows 1..20 (coefficients 50..69) and 21..40 (70..89).
inline pf::Model two_sheet_model() {
  pf::Model m;
  m.patches = {pf::plane(5, 5, 2, 1, {5, 0, -1}, {0.1, 0, 0}, {0, 0.05, 0.1}),
               pf::plane(3, 2, 3, 0, {0, 0, 0}, {0.2, 0, 0}, {0, 0.25, 0}),
               pf::plane(3, 2, 3, 0, {0, 0.5, 0}, {0.2, 0, 0}, {0, 0.25, 0})};
  return m;
}

inline pf::Model model_of(std::vector<pf::Patch> patches) {
  pf::Model m;
  m.patches = std::move(patches);
  return m;
}

// A flow that differs from coefficient to coefficient in both components.
inline void varied_flow(int q, float& fvx, float& fvy, float& bf_vx, float& bf_vy) {
  fvx = 1.0f + 0.01f * static_cast<float>(q);
  fvy = 0.2f - 0.005f * static_cast<float>(q);
  bf_vx = 0.1f * std::sin(static_cast<float>(q));
  bf_vy = 0.05f * std::cos(static_cast<float>(q));
}

// The dense matrices of the reference, row by row, with the magnitude of the terms of every
// entry (for the rounding of single-precision values).
struct DenseReference {
  int n = 0;
  std::vector<double> a[3], scale;
  std::vector<char> set;
  struct Transom {
    double wt, x, y, z, dzdx, dzdy;
  };
  std::map<int, Transom> transom;  // by global coefficient
  std::size_t at(int r, int c) const { return static_cast<std::size_t>(r - 1) * n + (c - 1); }
  void put(int r, int c, double v1, double v2, double v3, double s) {
    const std::size_t k = at(r, c);
    set[k] = 1;
    a[0][k] = v1;
    a[1][k] = v2;
    a[2][k] = v3;
    scale[k] = s;
  }
};

// The quadratic B-spline of unit spacing centred at 0 and its derivative.
inline double bspline(double x) {
  const double ax = std::fabs(x);
  if (ax <= 0.5) return 0.75 - x * x;
  if (ax <= 1.5) return 0.5 * (ax - 1.5) * (ax - 1.5);
  return 0;
}
inline double bspline_d(double x) {
  if (std::fabs(x) <= 0.5) return -2 * x;
  if (x > 0.5 && x <= 1.5) return x - 1.5;
  if (x < -0.5 && x >= -1.5) return x + 1.5;
  return 0;
}

// The weights (value, d/du, d/dv, times 64) of the nine coefficients around a coefficient, at
// the parameter offset (su, sv) from it, in stencil order.
struct Weights {
  double w0[9], wu[9], wv[9];
};
inline Weights weights_at(double su, double sv) {
  Weights w{};
  for (int dv = -1; dv <= 1; ++dv)
    for (int du = -1; du <= 1; ++du) {
      const int k = (dv + 1) * 3 + (du + 1);
      w.w0[k] = 64 * bspline(su - du) * bspline(sv - dv);
      w.wu[k] = 64 * bspline_d(su - du) * bspline(sv - dv);
      w.wv[k] = 64 * bspline(su - du) * bspline_d(sv - dv);
    }
  return w;
}

inline double edge_mid(int e, int a, int w) {
  const int e2 = e % 4 + 1;
  return 0.5 * (static_cast<double>(grid.panel_corners((a - 1) * 4 + e, w)) +
                static_cast<double>(grid.panel_corners((a - 1) * 4 + e2, w)));
}

inline void flow_along(int c, double& wu, double& wv) {
  const double wx = static_cast<double>(arrays.fvx(c)) - arrays.bf_vx(c);
  const double wy = static_cast<double>(arrays.fvy(c)) - arrays.bf_vy(c);
  const auto& G = grid.panel_tangents_inv;
  wu = wx * G(panel_model::m33(1, 1), c) + wy * G(panel_model::m33(2, 1), c);
  wv = wx * G(panel_model::m33(1, 2), c) + wy * G(panel_model::m33(2, 2), c);
}

// The row of a free-surface coefficient of global number g, 0 elsewhere.
inline int row_of(int g) {
  int q0 = 0, n0 = 0;
  for (int s = 1; s <= grid.npatch; ++s) {
    const int np = grid.NP1(s) * grid.NP2(s);
    if (g > q0 && g <= q0 + np) return grid.KP(s) == 3 ? n0 + g - q0 : 0;
    q0 += np;
    if (grid.KP(s) == 3) n0 += np;
  }
  return 0;
}

inline DenseReference dense_reference(const SetfscArgs& a) {
  DenseReference d;
  for (int s = 1; s <= grid.npatch; ++s)
    if (grid.KP(s) == 3) d.n += grid.NP1(s) * grid.NP2(s);
  const std::size_t nn = static_cast<std::size_t>(d.n) * d.n;
  for (auto& v : d.a) v.assign(nn, 0.0);
  d.scale.assign(nn, 0.0);
  d.set.assign(nn, 0);
  const double tau = a.ISCHEME == 1 ? a.TSTEP : a.TSTEP / 2.0;
  const bool waves = (a.iwave_calm && a.NOMEGA > 0) || a.iwave_present;
  int q = 0, n = 0;
  for (int s = 1; s <= grid.npatch; ++s) {
    const int nu = grid.NP1(s), nv = grid.NP2(s);
    if (grid.KP(s) != 3) {
      q += nu * nv;
      continue;
    }
    for (int j = 1; j <= nv; ++j)
      for (int i = 1; i <= nu; ++i) {
        ++q;
        ++n;
        // neighbour (i + du, j + dv) in the sheet: column n + du + dv nu
        auto col = [&](int k) { return n + (k % 3 - 1) + (k / 3 - 1) * nu; };
        auto edge = [&](int m) {
          int t = m;
          if (a.INFBND == 0) {
            int found = 0, partner = 0;
            panel_model::PANCON_PARTNER(q, found, partner);
            if (found == 1 && row_of(partner) > 0) t = row_of(partner);
          }
          d.put(n, n, -1, -1, -1, 1);
          d.put(n, t, 1, 1, 1, 1);
        };
        if (grid.fs_edge_links(1, q) != 0 && a.SPEEDX > 0.1f && a.ITRANSOM == 1) {
          const auto& L = grid.fs_edge_links;
          const int g = L(2, q), b = L(3, q), p = L(4, q), de = L(5, q), ee = L(6, q);
          const int h = g == 1 ? q + 1 : g == 2 ? q - nu : g == 3 ? q - 1 : q + nu;
          const double su = g == 1 ? 0.5 : g == 3 ? -0.5 : 0, sv = g == 2 ? -0.5 : g == 4 ? 0.5 : 0;
          const double yh = edge_mid(g, 2, h);
          const double xb = edge_mid(de, 1, b), yb = edge_mid(de, 2, b), zb = edge_mid(de, 3, b);
          const double xp = edge_mid(ee, 1, p), yp = edge_mid(ee, 2, p), zp = edge_mid(ee, 3, p);
          const double E = std::fabs(yp - yb) > 0.001 ? std::fabs((yh - yb) / (yp - yb)) : 1.0;
          auto nr = [&](int c, int w) { return static_cast<double>(grid.nvec(c, w)) / grid.nvec(3, w); };
          d.transom[q] = {E,
                          xp * E + xb * (1 - E),
                          yh,
                          zp * E + zb * (1 - E),
                          -nr(1, p) * E - nr(1, b) * (1 - E),
                          -nr(2, p) * E - nr(2, b) * (1 - E)};
          double wu = 0, wv = 0;
          flow_along(h, wu, wv);
          const Weights w = weights_at(su, sv);
          for (int k = 0; k < 9; ++k) {
            if (w.w0[k] <= 1) continue;
            const double conv = wu * w.wu[k] + wv * w.wv[k];
            const double v12 = waves ? w.w0[k] : conv;
            d.put(n, col(k), v12, v12, w.w0[k], w.w0[k] + std::fabs(wu * w.wu[k]) + std::fabs(wv * w.wv[k]));
          }
        } else if (i == 1) {
          edge(n + 1);
        } else if (i == nu) {
          edge(n - 1);
        } else if (j == 1) {
          edge(n + nu);
        } else if (j == nv) {
          edge(n - nu);
        } else {
          double wu = 0, wv = 0;
          flow_along(q, wu, wv);
          const double I = -tau * wu, J = -tau * wv;
          const Weights w = weights_at(0, 0);
          for (int k = 0; k < 9; ++k) {
            const double du = I * w.wu[k] + J * w.wv[k];
            d.put(n, col(k), w.w0[k] + du, w.w0[k] + du / 2, w.w0[k],
                  w.w0[k] + std::fabs(I * w.wu[k]) + std::fabs(J * w.wv[k]));
          }
        }
      }
  }
  return d;
}

// The entries of row r of the built matrices: columns and values of M1, M2, M3.
struct BuiltRow {
  std::vector<int> cols;
  std::vector<double> v[3];
};
inline BuiltRow built_row(const FsMatrices& m, int r) {
  BuiltRow b;
  for (int e = m.fs_ia(r); e < m.fs_ia(r + 1); ++e) {
    b.cols.push_back(m.fs_ja(e));
    b.v[0].push_back(m.fs_val1(e));
    b.v[1].push_back(m.fs_val2(e));
    b.v[2].push_back(m.fs_val3(e));
  }
  return b;
}

// The value of matrix k (1..3) at (r, c), or NaN where the pattern has no entry.
inline double entry(const FsMatrices& m, int k, int r, int c) {
  const BuiltRow b = built_row(m, r);
  for (std::size_t e = 0; e < b.cols.size(); ++e)
    if (b.cols[e] == c) return b.v[k - 1][e];
  return std::nan("");
}

// The scratch folder and the reset of the solver's modules of the array tests, and the
// free-surface matrices and the connectivity besides.
class SetfscTest : public ArraysTest {
 protected:
  void SetUp() override {
    ArraysTest::SetUp();
    reset();
  }
  void TearDown() override {
    ArraysTest::TearDown();
    reset();
  }
  static void reset() {
    ArraysTest::reset();
    fs_matrices = {};
    panel_model::FREE_CONNECTIVITY();
  }

  // Reads the model into the grid, sizes the flow and transom arrays, sets the flow and, when
  // asked, builds the boundary connectivity.
  static void load(const pf::Model& m, const std::function<void(int, float&, float&, float&, float&)>& flow = varied_flow,
                   bool connectivity = false) {
    reset();
    panel_model::TvgResult r;
    ASSERT_EQ(pf::read_model(grid, m, "model.tvg", 1.0f, r), 0);
    ASSERT_EQ(r.tvg_status, 0);
    const int nt = grid.ntot;
    for (auto* v : {&arrays.fvx, &arrays.fvy, &arrays.bf_vx, &arrays.bf_vy}) v->resize(nt);
    for (auto* v : {&arrays.transom_wt, &arrays.transom_x, &arrays.transom_y, &arrays.transom_z, &arrays.transom_dzdx,
                    &arrays.transom_dzdy}) {
      v->resize(nt);
      for (int q = 1; q <= nt; ++q) (*v)(q) = kUnset;
    }
    for (int q = 1; q <= nt; ++q) flow(q, arrays.fvx(q), arrays.fvy(q), arrays.bf_vx(q), arrays.bf_vy(q));
    if (connectivity) {
      const auto out = listing_capture::run([](int lis) {
        ASSERT_EQ(panel_model::FIND_CONNECTIVITY(lis, grid.isym, grid.npatch, grid.indom, grid.NP1, grid.NP2, grid.KP,
                                                 grid.panel_corners),
                  0);
      });
      ASSERT_FALSE(out.stopped) << out.text;
    }
  }

  // Runs SETFSC with debug.log open on unit 123 (read-only: a log that cannot be written).
  static listing_capture::Outcome run(SetfscArgs a, bool debug_writable = true) {
    fio::OpenSpec spec;
    spec.file = "debug.log";
    spec.status = debug_writable ? "REPLACE" : "UNKNOWN";
    spec.action = debug_writable ? "READWRITE" : "READ";
    if (!debug_writable) std::ofstream("debug.log").close();
    EXPECT_EQ(fio::OPEN(123, spec), 0);
    const auto out = listing_capture::run([&](int lis) {
      a.lis = lis;
      SETFSC(a);
    });
    EXPECT_EQ(fio::CLOSE(123), 0);
    return out;
  }

};

// The arguments of a set-up on the solver's module arrays.
inline SetfscArgs args(int ischeme = 1, float speedx = 0.0f) {
  static const SetfscArrays bound = setfsc_arrays(arrays);
  SetfscArgs a;
  a.arrays = &bound;
  a.ISCHEME = ischeme;
  a.TSTEP = 0.05f;
  a.SPEEDX = speedx;
  return a;
}

}  // namespace kelvo::solver::test
