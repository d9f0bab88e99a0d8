// Spline-sheet grid: stencils, in-domain flags, per-panel geometry, tangent inverses and the
// panel-type lists, on grids set up by hand.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "panel_model/panel_model.hpp"
#include "platform/fpe.hpp"

namespace pm = kelvo::panel_model;

namespace {

// A grid of patches given by their element counts, types and flags; no nodes.
pm::Grid patch_grid(const std::vector<std::array<int, 4>>& patches) {  // n1, n2, KP, MP
  pm::GridDims d;
  d.maxsh = static_cast<int>(patches.size());
  for (const auto& p : patches) d.ntot += (p[0] + 2) * (p[1] + 2);
  d.maxn = 4;
  pm::Grid g;
  pm::allocate_grid(g, d);
  g.npatch = d.maxsh;
  for (int s = 1; s <= g.npatch; ++s) {
    const auto& p = patches[s - 1];
    g.NP1(s) = p[0] + 2;
    g.NP2(s) = p[1] + 2;
    g.NP(s) = g.NP1(s) * g.NP2(s);
    g.KP(s) = p[2];
    g.MP(s) = p[3];
    g.ntot += g.NP(s);
  }
  pm::BUILD_INDOM(g.npatch, g.NP1, g.NP2, g.indom);
  pm::BUILD_SPLINE_STENCILS(g.npatch, g.NP1, g.NP2, g.ntot, g.spline_stencil);
  return g;
}

void set_corners(pm::Grid& g, int k, const std::array<std::array<float, 3>, 4>& c) {
  for (int n = 0; n < 4; ++n)
    for (int d = 0; d < 3; ++d) g.panel_corners(1 + n + 4 * d, k) = c[n][d];
}

// The unit panel on the nodes (a-1, b-1, 0): corners 1..4 at (1,1), (1,0), (0,0), (0,1).
pm::Grid unit_panel() {
  pm::Grid g = patch_grid({{1, 1, 2, 1}});
  set_corners(g, 5, {{{1, 1, 0}, {1, 0, 0}, {0, 0, 0}, {0, 1, 0}}});
  return g;
}

// Moments of a flat quadrilateral by 5 x 5 Gauss-Legendre on its bilinear map: exact for these
// polynomial integrands, and independent of the closed form.
std::array<double, 15> moments_by_quadrature(const float xi[4], const float eta[4]) {
  static const double x[5] = {-0.9061798459386640, -0.5384693101056831, 0.0, 0.5384693101056831,
                               0.9061798459386640};
  static const double w[5] = {0.2369268850561891, 0.4786286704993665, 0.5688888888888889, 0.4786286704993665,
                              0.2369268850561891};
  static const int P[15] = {0, 1, 2, 3, 4, 0, 1, 2, 3, 0, 1, 2, 0, 1, 0};
  static const int Q[15] = {0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 3, 3, 4};
  std::array<double, 15> m{};
  for (int a = 0; a < 5; ++a) {
    for (int b = 0; b < 5; ++b) {
      const double s = x[a], t = x[b];
      // bilinear shape functions on corners 3 (-1,-1), 2 (1,-1), 1 (1,1), 4 (-1,1)
      const double N[4] = {(1 + s) * (1 + t) / 4, (1 + s) * (1 - t) / 4, (1 - s) * (1 - t) / 4, (1 - s) * (1 + t) / 4};
      const double dNs[4] = {(1 + t) / 4, (1 - t) / 4, -(1 - t) / 4, -(1 + t) / 4};
      const double dNt[4] = {(1 + s) / 4, -(1 + s) / 4, -(1 - s) / 4, (1 - s) / 4};
      double X = 0, Y = 0, xs = 0, xt = 0, ys = 0, yt = 0;
      for (int k = 0; k < 4; ++k) {
        X += N[k] * xi[k];
        Y += N[k] * eta[k];
        xs += dNs[k] * xi[k];
        xt += dNt[k] * xi[k];
        ys += dNs[k] * eta[k];
        yt += dNt[k] * eta[k];
      }
      const double jac = std::fabs(xs * yt - xt * ys);
      for (int i = 0; i < 15; ++i) m[i] += w[a] * w[b] * jac * std::pow(X, P[i]) * std::pow(Y, Q[i]);
    }
  }
  return m;
}

}  // namespace

TEST(SplineStencils, UnitPanelAndNeighbourCounts) {
  const pm::Grid g = patch_grid({{1, 1, 2, 1}});
  ASSERT_EQ(g.ntot, 9);
  const int centre[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  const int corner[9] = {0, 0, 0, 0, 1, 2, 0, 4, 5};
  for (int m = 1; m <= 9; ++m) {
    EXPECT_EQ(g.spline_stencil(m, 5), centre[m - 1]) << m;
    EXPECT_EQ(g.spline_stencil(m, 1), corner[m - 1]) << m;
  }
  // a second patch: its stencils stay inside it, numbered after the first patch
  const pm::Grid h = patch_grid({{1, 1, 2, 1}, {2, 3, 3, 0}});
  int nonzero_count[10] = {};
  for (int k = 10; k <= h.ntot; ++k) {
    int n = 0;
    for (int m = 1; m <= 9; ++m) {
      const int s = h.spline_stencil(m, k);
      if (s == 0) continue;
      ++n;
      EXPECT_GE(s, 10);
      EXPECT_LE(s, h.ntot);
    }
    ++nonzero_count[n];
    EXPECT_EQ(h.spline_stencil(5, k), k);
  }
  EXPECT_EQ(nonzero_count[4], 4);   // the patch corners
  EXPECT_EQ(nonzero_count[9], 6);   // (4-2) x (5-2) interior coefficients
  EXPECT_EQ(nonzero_count[6], 20 - 4 - 6);
  EXPECT_EQ(h.spline_stencil(1, 10 + 5), 10);      // (2,2) of the 4 x 5 patch: lower-left is its (1,1)
  EXPECT_EQ(h.spline_stencil(9, 10 + 5), 10 + 10);  // upper-right (3,3)
}

TEST(BuildIndom, PanelsOfATwoByThreeSheet) {
  const pm::Grid g = patch_grid({{2, 3, 2, 1}});
  ASSERT_EQ(g.ntot, 20);
  std::vector<int> panels;
  for (int k = 1; k <= g.ntot; ++k)
    if (g.indom(k) == 1) panels.push_back(k);
  EXPECT_EQ(panels, (std::vector<int>{6, 7, 10, 11, 14, 15}));
}

TEST(PanelGeometry, UnitPanel) {
  pm::Grid g = unit_panel();
  pm::PanelFault f;
  ASSERT_EQ(pm::PANEL_GEOMETRY(g, f), 0) << f.message;
  const int k = 5;
  EXPECT_FLOAT_EQ(g.xct(1, k), 0.5f);
  EXPECT_FLOAT_EQ(g.xct(2, k), 0.5f);
  EXPECT_FLOAT_EQ(g.xct(3, k), 0.0f);
  for (int r = 1; r <= 3; ++r)
    for (int c = 1; c <= 3; ++c) {
      EXPECT_FLOAT_EQ(g.panel_frame(pm::m33(r, c), k), r == c ? 1.0f : 0.0f);
      EXPECT_FLOAT_EQ(g.panel_tangents(pm::m33(r, c), k), r == c ? 1.0f : 0.0f);
      EXPECT_FLOAT_EQ(g.panel_tangents_inv(pm::m33(r, c), k), r == c ? 1.0f : 0.0f);
    }
  const float nvec[6] = {0, 0, 1, 0.5f, -0.5f, 0};
  for (int m = 1; m <= 6; ++m) EXPECT_FLOAT_EQ(g.nvec(m, k), nvec[m - 1]) << m;
  const float xi[4] = {0.5f, 0.5f, -0.5f, -0.5f}, eta[4] = {0.5f, -0.5f, -0.5f, 0.5f};
  for (int e = 1; e <= 4; ++e) {
    EXPECT_FLOAT_EQ(g.panel_corner_xi(e, k), xi[e - 1]);
    EXPECT_FLOAT_EQ(g.panel_corner_eta(e, k), eta[e - 1]);
    EXPECT_FLOAT_EQ(g.panel_side_length(e, k), 1.0f);
  }
  // (0,0) (1,0) (2,0) (3,0) (4,0) (0,1) (1,1) (2,1) (3,1) (0,2) (1,2) (2,2) (0,3) (1,3) (0,4)
  const float m[15] = {1, 0, 1.0f / 12, 0, 1.0f / 80, 0, 0, 0, 0, 1.0f / 12, 0, 1.0f / 144, 0, 0, 1.0f / 80};
  for (int i = 1; i <= 15; ++i) EXPECT_NEAR(g.panel_moments(i, k), m[i - 1], 1e-7f) << i;
  EXPECT_FLOAT_EQ(g.panel_len_u(k), 1.0f);
  EXPECT_FLOAT_EQ(g.panel_len_v(k), 1.0f);
  EXPECT_FLOAT_EQ(g.panel_shear(k), 0.0f);
  EXPECT_FLOAT_EQ(g.panel_cos(k), 1.0f);
  // border coefficients carry the border values
  EXPECT_EQ(g.panel_len_u(1), 1.0f);
  EXPECT_EQ(g.panel_cos(1), 0.0f);
  EXPECT_EQ(g.panel_moments(1, 1), 0.0f);
  EXPECT_EQ(g.nvec(3, 9), 0.0f);
}

TEST(PanelGeometry, GeneralPanelsAgainstQuadrature) {
  // a sheared, tapered panel tilted out of every coordinate plane, and one with two
  // coincident corners (a triangle), which still has a normal
  const std::array<std::array<float, 3>, 4> panels[] = {
      {{{2.1f, 1.3f, 0.4f}, {1.9f, -0.2f, 0.1f}, {-0.3f, 0.1f, -0.2f}, {0.2f, 1.1f, 0.3f}}},
      {{{1.0f, 1.0f, 0.5f}, {1.0f, 0.0f, 0.5f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}}},
  };
  for (const auto& c : panels) {
    pm::Grid g = unit_panel();
    set_corners(g, 5, c);
    pm::PanelFault f;
    ASSERT_EQ(pm::PANEL_GEOMETRY(g, f), 0) << f.message;
    const int k = 5;
    float xi[4], eta[4];
    for (int e = 1; e <= 4; ++e) {
      xi[e - 1] = g.panel_corner_xi(e, k);
      eta[e - 1] = g.panel_corner_eta(e, k);
    }
    const auto ref = moments_by_quadrature(xi, eta);
    ASSERT_GT(ref[0], 0.0);
    for (int i = 1; i <= 15; ++i) EXPECT_NEAR(g.panel_moments(i, k), ref[i - 1], 2e-5 * (1 + std::fabs(ref[i - 1]))) << i;
    // the frame is orthonormal and the normal is t1 x t2
    for (int r = 1; r <= 3; ++r)
      for (int s = 1; s <= 3; ++s) {
        float d = 0;
        for (int col = 1; col <= 3; ++col) d += g.panel_frame(pm::m33(r, col), k) * g.panel_frame(pm::m33(s, col), k);
        EXPECT_NEAR(d, r == s ? 1.0f : 0.0f, 1e-6f);
      }
    // panel_tangents_inv inverts panel_tangents
    for (int r = 1; r <= 3; ++r)
      for (int s = 1; s <= 3; ++s) {
        float d = 0;
        for (int m = 1; m <= 3; ++m) d += g.panel_tangents(pm::m33(r, m), k) * g.panel_tangents_inv(pm::m33(m, s), k);
        EXPECT_NEAR(d, r == s ? 1.0f : 0.0f, 1e-5f);
      }
    // side lengths in the plane, and the cosine of the shear
    for (int e = 1; e <= 4; ++e) {
      const int e1 = e % 4 + 1;
      EXPECT_NEAR(g.panel_side_length(e, k), std::hypot(xi[e1 - 1] - xi[e - 1], eta[e1 - 1] - eta[e - 1]), 1e-5f);
    }
    EXPECT_NEAR(g.panel_cos(k), 1 / std::sqrt(1 + g.panel_shear(k) * g.panel_shear(k)), 1e-6f);
    // generalised normal: moment of the normal about the origin
    const float n[3] = {g.nvec(1, k), g.nvec(2, k), g.nvec(3, k)};
    EXPECT_NEAR(g.nvec(4, k), g.xct(2, k) * n[2] - g.xct(3, k) * n[1], 1e-6f);
    EXPECT_NEAR(g.nvec(6, k), g.xct(1, k) * n[1] - g.xct(2, k) * n[0], 1e-6f);
  }
}

TEST(PanelGeometry, ReversedCornersFlipTheNormalAndKeepTheArea) {
  pm::Grid g = unit_panel();
  // corners 1..4 running the other way round
  set_corners(g, 5, {{{1, 1, 0}, {0, 1, 0}, {0, 0, 0}, {1, 0, 0}}});
  pm::PanelFault f;
  ASSERT_EQ(pm::PANEL_GEOMETRY(g, f), 0);
  EXPECT_FLOAT_EQ(g.nvec(3, 5), -1.0f);
  EXPECT_FLOAT_EQ(g.panel_moments(1, 5), 1.0f);
}

TEST(PanelGeometry, DegeneratePanelNamesSheetAndPanel) {
  // second sheet of 2 x 1 elements; its second panel has all corners on one line
  pm::Grid g = patch_grid({{1, 1, 2, 1}, {2, 1, 3, 0}});
  set_corners(g, 5, {{{1, 1, 0}, {1, 0, 0}, {0, 0, 0}, {0, 1, 0}}});
  set_corners(g, 9 + 6, {{{2, 1, 0}, {2, 0, 0}, {1, 0, 0}, {1, 1, 0}}});
  const std::array<std::array<float, 3>, 4> collinear[] = {
      {{{0, 0, 0}, {1, 0, 0}, {3, 0, 0}, {2, 0, 0}}},  // parallel mid-lines
      {{{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}}},  // one point: zero mid-lines
  };
  for (const auto& c : collinear) {
    set_corners(g, 9 + 7, c);
    pm::PanelFault f;
    ASSERT_EQ(pm::PANEL_GEOMETRY(g, f), 1);
    EXPECT_EQ(f.slot, 16);
    EXPECT_EQ(f.sheet, 2);
    EXPECT_EQ(f.panel, 2);
    EXPECT_EQ(f.message.rfind("ERROR: Degenerate panel 2 (element 2, 1) of sheet 2, unknown 16", 0), 0u) << f.message;
  }
}

TEST(GridTangentsInv, PlaneGridWithOneSidedEnds) {
  // a 4 x 3 element sheet in z = 0 with spacing 0.5 along x and 2 along y: the difference
  // quotients are exact, so the inverse is diag(1/0.5, 1/2, 1)
  pm::GridDims d;
  d.maxsh = 1;
  d.ntot = 6 * 5;
  d.maxn = 1;
  pm::Grid g;
  pm::allocate_grid(g, d);
  g.npatch = 1;
  g.NP1(1) = 6;
  g.NP2(1) = 5;
  g.NP(1) = 30;
  g.KP(1) = 3;
  g.ntot = 30;
  pm::BUILD_INDOM(1, g.NP1, g.NP2, g.indom);
  for (int j = 2; j <= 4; ++j)
    for (int i = 2; i <= 5; ++i) {
      const int k = i + (j - 1) * 6;
      const float x0 = 0.5f * (i - 2), y0 = 2.0f * (j - 2);
      set_corners(g, k, {{{x0 + 0.5f, y0 + 2, 0}, {x0 + 0.5f, y0, 0}, {x0, y0, 0}, {x0, y0 + 2, 0}}});
    }
  pm::PanelFault f;
  ASSERT_EQ(pm::PANEL_GEOMETRY(g, f), 0);
  ASSERT_EQ(pm::GRID_TANGENTS_INV(g, f), 0) << f.message;
  const float diag[3] = {2.0f, 0.5f, 1.0f};
  for (int k : {8, 9, 10, 11, 14, 17, 20, 23}) {
    for (int r = 1; r <= 3; ++r)
      for (int c = 1; c <= 3; ++c) EXPECT_NEAR(g.grid_tangents_inv(pm::m33(r, c), k), r == c ? diag[r - 1] : 0.0f, 1e-6f) << k;
  }
}

TEST(GridTangentsInv, SingleElementSheetIsReportedNotStopped) {
  // one element each way: both difference quotients reach the border, which holds zeros,
  // so the two tangent rows are the same and the matrix is singular
  pm::Grid g = unit_panel();
  pm::PanelFault f;
  ASSERT_EQ(pm::PANEL_GEOMETRY(g, f), 0);
  ASSERT_EQ(pm::GRID_TANGENTS_INV(g, f), 1);
  EXPECT_EQ(f.sheet, 1);
  EXPECT_EQ(f.panel, 1);
  EXPECT_NE(f.message.find("Singular matrix"), std::string::npos) << f.message;
}

TEST(CountPanelTypes, ListsPerKindAndFlag) {
  // type 1 (numbering only), wet hull, dry hull (MP 0), hull with MP 2 (wet), free surface
  const pm::Grid g = patch_grid({{1, 1, 1, 1}, {1, 1, 2, 1}, {1, 1, 2, 0}, {2, 1, 2, 2}, {1, 2, 3, 0}});
  pm::PanelTypes t;
  pm::COUNT_PANEL_TYPES(g, t);
  auto range = [](int a, int b) {
    std::vector<int> v;
    for (int k = a; k <= b; ++k) v.push_back(k);
    return v;
  };
  // offsets: 0, 9, 18, 27 (4 x 3 = 12), 39 (3 x 4 = 12)
  std::vector<int> bodtot = range(10, 18), kp2tot = range(10, 39);
  for (int k : range(28, 39)) bodtot.push_back(k);
  EXPECT_EQ(t.bodpan_list, (std::vector<int>{14, 27 + 6, 27 + 7}));
  EXPECT_EQ(t.bodtot_list, bodtot);
  EXPECT_EQ(t.kp2pan_list, (std::vector<int>{14, 23, 33, 34}));
  EXPECT_EQ(t.kp2tot_list, kp2tot);
  EXPECT_EQ(t.fspan_list, (std::vector<int>{39 + 5, 39 + 8}));
  EXPECT_EQ(t.fstot_list, range(40, 51));
  EXPECT_EQ(t.nbodpan, 3);
  EXPECT_EQ(t.nbodtot, 21);
  EXPECT_EQ(t.nkp2pan, 4);
  EXPECT_EQ(t.nkp2tot, 30);
  EXPECT_EQ(t.nfspan, 2);
  EXPECT_EQ(t.nfstot, 12);

  pm::Grid empty;
  pm::PanelTypes none;
  pm::COUNT_PANEL_TYPES(empty, none);
  EXPECT_EQ(none.nbodpan + none.nbodtot + none.nkp2pan + none.nkp2tot + none.nfspan + none.nfstot, 0);
}

TEST(ArrayMaxMin, LargestAndSmallest) {
  const float a[5] = {3, -1, 7, 7, -1};
  float mx = 0, mn = 0;
  pm::ARRAY_MAX_MIN(5, a, mx, mn);
  EXPECT_EQ(mx, 7.0f);
  EXPECT_EQ(mn, -1.0f);
  pm::ARRAY_MAX_MIN(1, a + 2, mx, mn);
  EXPECT_EQ(mx, 7.0f);
  EXPECT_EQ(mn, 7.0f);
  const int b[4] = {-5, 2, 9, 0};
  int imx = 0, imn = 0;
  pm::IARRAY_MAX_MIN(4, b, imx, imn);
  EXPECT_EQ(imx, 9);
  EXPECT_EQ(imn, -5);
}

TEST(GridTangentsInv, SingleRowSheetDoesNotReachIntoTheNextSheet) {
  // sheet 1: 3 x 1 elements, so the second-direction quotient at j = 2 reaches two rows up,
  // past its border ring; those positions count as 0, whatever sheet 2 holds
  pm::Grid g = patch_grid({{3, 1, 3, 0}, {2, 2, 3, 0}});
  for (int i = 2; i <= 4; ++i) {
    const float x0 = 1.0f * (i - 2) + 1, y0 = 1;
    set_corners(g, i + 5, {{{x0 + 1, y0 + 1, 0}, {x0 + 1, y0, 0}, {x0, y0, 0}, {x0, y0 + 1, 0}}});
  }
  for (int j = 2; j <= 3; ++j)
    for (int i = 2; i <= 3; ++i) {
      const float x0 = 6.0f + i, y0 = 6.0f + j;
      set_corners(g, 15 + i + (j - 1) * 4, {{{x0 + 1, y0 + 1, 5}, {x0 + 1, y0, 5}, {x0, y0, 5}, {x0, y0 + 1, 5}}});
    }
  pm::PanelFault f;
  ASSERT_EQ(pm::PANEL_GEOMETRY(g, f), 0) << f.message;
  ASSERT_EQ(pm::GRID_TANGENTS_INV(g, f), 0) << f.message;
  const int k = 2 + 5;  // coefficient (2, 2)
  float t[3][3];
  for (int d = 0; d < 3; ++d) {
    t[0][d] = (-3 * g.xct(d + 1, k) + 4 * g.xct(d + 1, k + 1) - g.xct(d + 1, k + 2)) / 2;
    t[1][d] = -1.5f * g.xct(d + 1, k);
    t[2][d] = g.nvec(d + 1, k);
  }
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      float s = 0;
      for (int m = 0; m < 3; ++m) s += t[r][m] * g.grid_tangents_inv(pm::m33(m + 1, c + 1), k);
      EXPECT_NEAR(s, r == c ? 1.0f : 0.0f, 1e-5f);
    }
}

namespace {

// Fills the stack below the caller with a signalling-NaN pattern, so that a routine called next
// from the same frame finds it in every stack byte it reads before writing.
[[gnu::noinline]] void paint_stack_with_signalling_nans() {
  volatile std::uint32_t fill[16384];
  for (auto& w : fill) w = 0x7fa00000u;
}

// The geometry of a few panels with halting on every exception and the stack full of signalling
// NaNs before each; exits with the number of panels refused.
void panels_with_halting_on() {
  const float corners[][12] = {
      {1, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0},
      {2.1f, 1.9f, -0.3f, 0.2f, 1.3f, -0.2f, 0.1f, 1.1f, 0.4f, 0.1f, -0.2f, 0.3f},
      {0.0f, 3.0f, 3.0f, 0.0f, -1.0f, -1.0f, 2.5f, 2.0f, 0.2f, -0.7f, 0.4f, 0.9f},
  };
  kelvo::set_my_ieee_modes(true, true, true);
  int refused = 0;
  for (const auto& c : corners) {
    float centre[3], frame[9], local[12], moments[15], side[4];
    paint_stack_with_signalling_nans();
    refused += pm::PANEL_FRAME_AND_MOMENTS(c, centre, frame, local, moments, side);
  }
  std::exit(refused);
}

}  // namespace

// The geometry of a panel reads nothing it has not written: with halting on and the stack full
// of signalling NaNs it runs to the end (the compiler's two-lane divisions once took their upper
// lanes from unwritten stack bytes).
TEST(PanelGeometry, ReadsNoUnwrittenStackWithHaltingOn) {
  EXPECT_EXIT(panels_with_halting_on(), testing::ExitedWithCode(0), "");
}
