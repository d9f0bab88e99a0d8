/*
 * Takes the size and symmetry of the loaded grid into the global arrays module, then sizes from
 * them the histories, mode lists and work arrays of the steps, so the grid must be read before the
 * call. A full model gives its antisymmetric arrays a single entry instead of one per coefficient.
 * The moved points start as a copy of both halves of the grid's points, so no displacement is
 * present until a test writes one.
 */
#pragma once
// The arrays the free-surface steps read and write, sized for the model in the grid (all zero),
// with the moved points at the collocation points.
#include "panel_model/kinematics.hpp"
#include "panel_model/panel_model.hpp"
#include "solver/core/arrays.hpp"

namespace kelvo::solver::test {

inline void size_fs_step_arrays(int nfstot) {
  const auto& grid = panel_model::grid;
  const int nt = grid.ntot;
  arrays.ntot = nt;
  arrays.isym = grid.isym;
  arrays.ntota = grid.isym != 0 ? nt : 1;
  arrays.nfstot = nfstot;
  arrays.nmot = 6;
  arrays.nmot_sym = arrays.nmot_asym = 3;
  arrays.mode_sym_index.resize(3);
  arrays.mode_asym_index.resize(3);
  for (int k = 1; k <= 3; ++k) {
    // For k = 1, 2, 3 the symmetric list gets modes 1, 3, 5 and the antisymmetric list modes 2, 4,
    // 6.
    arrays.mode_sym_index(k) = 2 * k - 1;
    arrays.mode_asym_index(k) = 2 * k;
  }
  for (const bool a : {false, true}) {
    const int n = a ? arrays.ntota : nt;
    (a ? arrays.fs_hist_a_asym : arrays.fs_hist_a).resize({3, 5}, n);
    (a ? arrays.fs_hist_c_asym : arrays.fs_hist_c).resize({3, 5}, n);
    (a ? arrays.bvp_hist_b_asym : arrays.bvp_hist_b).resize({3, 5}, n);
    (a ? arrays.bvp_hist_a_asym : arrays.bvp_hist_a).resize({3, 5}, n);
    (a ? arrays.phi_hist_asym : arrays.phi_hist).resize({1, 5}, n);
    (a ? arrays.bvp_hist2_asym : arrays.bvp_hist2).resize({4, 5}, n);
    (a ? arrays.POT_HISTORY_ASYM : arrays.POT_HISTORY).resize({1, 5}, 3, n);
    (a ? arrays.bvp_known_asym : arrays.bvp_known).resize(n);
    (a ? arrays.bvp_sol_asym : arrays.bvp_sol).resize(n);
  }
  arrays.potnm1.resize(6, nt);
  arrays.potnm2.resize(6, nt);
  arrays.v1loc.resize(3, 6, nt);
  arrays.v2loc.resize(3, 6, nt);
  arrays.fs_damp.resize(nt);
  arrays.bbern.resize(nt);
  arrays.fs_dvx_dx.resize(nt);
  arrays.fs_dvy_dy.resize(nt);
  arrays.sdis.resize({1, 5}, 6);
  auto& pos = panel_model::kinematics.xct_pos;
  pos.resize(3, 2 * nt);
  for (int e = 1; e <= 2 * nt; ++e)
    for (int c = 1; c <= 3; ++c) pos(c, e) = grid.xct(c, e);
}

}  // namespace kelvo::solver::test
