#pragma once
// A small sheet layout for the boundary-value tests: a wet hull sheet, a dry hull sheet, a
// free-surface sheet and a type-1 sheet, with their stencils and collocation flags in
// panel_model::grid.
#include <vector>

#include "panel_model/panel_model.hpp"
#include "solver/flow/mixbvp.hpp"

namespace kelvo::solver::test {

struct SheetSpec {
  int nu, nv, type, flag;
};

// Fills the sheet tables, stencils and indom of panel_model::grid; returns ntot.
inline int make_sheet_grid(const std::vector<SheetSpec>& specs) {
  panel_model::Grid& g = panel_model::grid;
  g = {};
  const int ns = static_cast<int>(specs.size());
  g.npatch = ns;
  g.NP1.resize(ns);
  g.NP2.resize(ns);
  g.NP.resize(ns);
  g.KP.resize(ns);
  g.MP.resize(ns);
  int ntot = 0;
  for (int s = 1; s <= ns; ++s) {
    const SheetSpec& p = specs[s - 1];
    g.NP1(s) = p.nu;
    g.NP2(s) = p.nv;
    g.NP(s) = p.nu * p.nv;
    g.KP(s) = p.type;
    g.MP(s) = p.flag;
    ntot += p.nu * p.nv;
  }
  g.ntot = ntot;
  g.spline_stencil.resize(9, ntot);
  g.indom.resize(ntot);
  panel_model::BUILD_SPLINE_STENCILS(ns, g.NP1, g.NP2, ntot, g.spline_stencil);
  panel_model::BUILD_INDOM(ns, g.NP1, g.NP2, g.indom);
  return ntot;
}

// The default layout: wet hull 5 x 4, dry hull 4 x 3, free surface 4 x 4, type-1 sheet 3 x 3.
inline int make_default_sheets() {
  return make_sheet_grid({{5, 4, 2, 1}, {4, 3, 2, 0}, {4, 4, 3, 0}, {3, 3, 1, 0}});
}

// The sheet type of every unknown (1-based; entry 0 unused).
inline std::vector<int> unknown_types() {
  const panel_model::Grid& g = panel_model::grid;
  std::vector<int> t(1);
  for (int s = 1; s <= g.npatch; ++s)
    for (int i = 0; i < g.NP(s); ++i) t.push_back(g.KP(s));
  return t;
}

// Deterministic pseudo-random numbers in [-0.5, 0.5).
struct Lcg {
  unsigned long long s = 12345;
  double next() {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>((s >> 11) & ((1ULL << 53) - 1)) / static_cast<double>(1ULL << 53) - 0.5;
  }
};

}  // namespace kelvo::solver::test
