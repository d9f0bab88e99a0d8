#pragma once
// A flat deck of 2 x 3 unit panels (x from 0 to 3, y from -1 to 1, at height zd), one panel tilted
// too steeply to be deck, and vertical side panels, as the dry part of a panel model; a few
// collocation points, three of them on the free surface at y = 1.5. And a plain walled deck grid
// made by hand.
#include <algorithm>
#include <vector>

#include "platform/farray.hpp"
#include "solver/greenwater/greenwater.hpp"

namespace kelvo::solver::test {

struct DeckModel {
  int ncoll = 5, npan_wet = 2, npan_dry = 0;
  FArray<float, 2> corners, normal, centre, xct{3, 5};
  float X_GRN = -0.1f, DX_GRN = 0.25f;
  FArray<float, 1> XP{{1, 1000}}, YP{{1, 1000}}, ZP{{1, 1000}};
  int npress = 0;

  // gap: shift of the forward column of deck panels along x; nside: vertical side panels.
  explicit DeckModel(float zd = 0.5f, float gap = 0.0f, int nside = 6) {
    struct P {
      float x[4], y[4], z[4], nz;
    };
    std::vector<P> p;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 2; ++j) {
        const float x0 = static_cast<float>(i) + (i == 2 ? gap : 0.0f), y0 = static_cast<float>(j) - 1.0f;
        p.push_back({{x0, x0 + 1, x0 + 1, x0}, {y0, y0, y0 + 1, y0 + 1}, {zd, zd, zd, zd}, -1.0f});
      }
    // tilted about 32 degrees, forward of the deck and touching it
    p.push_back({{3, 4, 4, 3}, {-1, -1, 1, 1}, {zd, zd + 0.6f, zd + 0.6f, zd}, -0.85f});
    for (int k = 0; k < nside; ++k) {
      const float x0 = static_cast<float>(k % 3), y = k < 3 ? -1.0f : 1.0f;
      p.push_back({{x0, x0 + 1, x0 + 1, x0}, {y, y, y, y}, {zd - 1, zd - 1, zd, zd}, 0.0f});
    }
    npan_dry = static_cast<int>(p.size());
    corners.resize(12, npan_dry);
    normal.resize(6, npan_wet + npan_dry);
    centre.resize(3, npan_wet + npan_dry);
    for (int i = 1; i <= npan_dry; ++i) {
      const P& q = p[i - 1];
      for (int k = 1; k <= 4; ++k) {
        corners(k, i) = q.x[k - 1];
        corners(4 + k, i) = q.y[k - 1];
        corners(8 + k, i) = q.z[k - 1];
      }
      normal(3, npan_wet + i) = q.nz;
      for (int d = 1; d <= 3; ++d) {
        const float* v = d == 1 ? q.x : d == 2 ? q.y : q.z;
        centre(d, npan_wet + i) = 0.25f * (v[0] + v[1] + v[2] + v[3]);
      }
    }
    const float pts[5][3] = {{0.5f, 1.5f, 0}, {1.5f, 1.5f, 0}, {2.5f, 1.5f, 0}, {1.0f, 1.2f, -0.3f}, {0.5f, 1.05f, 0.3f}};
    for (int k = 1; k <= 5; ++k)
      for (int d = 1; d <= 3; ++d) xct(d, k) = pts[k - 1][d - 1];
  }

  GreenwaterPanelArgs args(int isym = 0) {
    return GreenwaterPanelArgs{.ncoll = ncoll, .npan_wet = npan_wet, .npan_dry = npan_dry, .isym = isym,
                               .dry_corners = corners, .panel_normal = normal, .xcte = centre, .xct = xct,
                               .X_GRN = X_GRN, .DX_GRN = DX_GRN, .NPRESS_GRN = npress, .XPRESS_GRN = XP,
                               .YPRESS_GRN = YP, .ZPRESS_GRN = ZP};
  }
};

// nx x ny deck cells of size dx, grid start at x' = 0, every face on the grid's border a deck
// edge with an outward normal and no edge water.
inline void flat_deck(GreenWaterModule& m, int nx, int ny, float dx) {
  m = GreenWaterModule{};
  m.nx_grn = nx, m.ny_grn = ny, m.nwet_grn = nx * ny;
  m.deck_normal[2] = 1.0f;
  m.iwet_grn.resize(nx, ny);
  m.iwet_grn.fill(1);
  m.xct_grn.resize(3, nx, ny);
  m.bcx_grn.resize(nx, ny);
  m.bcy_grn.resize(nx, ny);
  for (int j = 1; j <= ny; ++j)
    for (int i = 1; i <= nx; ++i) {
      m.xct_grn(1, i, j) = (static_cast<float>(i) - 0.5f) * dx;
      m.xct_grn(2, i, j) = (static_cast<float>(j) - 0.5f) * dx;
      m.xct_grn(3, i, j) = 0.2f;
    }
  for (int j = 1; j <= ny; ++j) {
    GreenEdge& e = m.bcx_grn(nx, j);
    e.iedge_pan[1] = 1, e.edge_normal[1][0] = 1.0f;
  }
  for (int i = 1; i <= nx; ++i) {
    GreenEdge& s = m.bcy_grn(i, 1);
    s.iedge_pan[0] = 1, s.edge_normal[0][1] = -1.0f;
    GreenEdge& n = m.bcy_grn(i, ny);
    n.iedge_pan[1] = 1, n.edge_normal[1][1] = 1.0f;
  }
  for (auto& f : m.deck.trial) f.resize(nx, ny);
  for (auto& f : m.deck.current) f.resize(nx, ny);
  for (auto* f : {&m.deck.field, &m.deck.field_prev, &m.deck.integral}) f->resize(nx, ny);
  m.work_h.resize(std::max(nx, ny));
  m.work_u.resize(std::max(nx, ny));
}

}  // namespace kelvo::solver::test
