#pragma once
// The walk over the points of the free-surface sheets of the grid: sheet after sheet in patch
// order, in each sheet the lines of constant j outside and i fastest, as the coefficients are
// numbered. Each point carries its global number (over all sheets) and its free-surface row (the
// number among the free-surface points only), the numbering the free-surface matrices use.
#include <type_traits>

#include "panel_model/panel_model.hpp"
#include "panel_model/sheet_kinds.hpp"

namespace kelvo::panel_model {

struct FsPoint {
  int q = 0;           // global number of the coefficient
  int row = 0;         // free-surface row
  int i = 0, j = 0;    // place in the sheet, 1..nu and 1..nv
  int nu = 0, nv = 0;  // points of the sheet in the two directions
  int sheet = 0;       // the patch number of the sheet
  int q0 = 0;          // global number before the sheet's first point
  // a point on the border ring of its sheet
  [[nodiscard]] bool border() const { return i == 1 || i == nu || j == 1 || j == nv; }
};

// Calls f(point) for every point of every free-surface sheet of g. When f returns bool, false
// ends the walk at that point; the walk returns whether it went to the end.
template <class F>
bool for_each_fs_point(const Grid& g, F&& f) {
  FsPoint p;
  int q = 0;
  for (int s = 1; s <= g.npatch; ++s) {
    const int nu = g.NP1(s), nv = g.NP2(s);
    if (g.KP(s) != kFreeSurfaceSheet) {
      q += nu * nv;
      continue;
    }
    p.sheet = s;
    p.nu = nu;
    p.nv = nv;
    p.q0 = q;
    for (int j = 1; j <= nv; ++j) {
      p.j = j;
      for (int i = 1; i <= nu; ++i) {
        p.i = i;
        p.q = ++q;
        ++p.row;
        if constexpr (std::is_same_v<std::invoke_result_t<F&, const FsPoint&>, bool>) {
          if (!f(static_cast<const FsPoint&>(p))) return false;
        } else {
          f(static_cast<const FsPoint&>(p));
        }
      }
    }
  }
  return true;
}

}  // namespace kelvo::panel_model
