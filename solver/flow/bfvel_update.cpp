// Base-flow velocity update at the start time.
#include "solver/flow/bfvel_update.hpp"

#include "panel_model/panel_model.hpp"
#include "solver/core/arrays.hpp"
#include "solver/core/run_units.hpp"

namespace kelvo::solver {

// Gives each flagged entry of the wet sheets, free surface excepted, its steady velocity plus the
// sum over the modes of derivative times displacement. Symmetric and antisymmetric modes are
// summed apart, so one pass over the modes serves both the entry and its mirror. Entries passed
// over keep the values they had.
void BFVEL_UPDATE(BfvelArgs& a) {
  const SheetTables& s = a.sheets;
  const int lev = 3 + a.level_offset;
  int e0 = 0;
  for (int sh = 1; sh <= s.nsheet; ++sh) {
    const int nent = s.nc1(sh) * s.nc2(sh);
    if (s.wet(sh) != 0 && s.type(sh) != panel_model::kFreeSurfaceSheet) {
      for (int e = e0 + 1; e <= e0 + nent; ++e) {
        if (s.entry_flag(e) == 0) continue;
        // sums over the symmetric and over the antisymmetric modes, per component
        float sum_s[3] = {0, 0, 0}, sum_a[3] = {0, 0, 0};
        for (int m = 1; m <= a.nmot; ++m) {
          float* sum = a.mode_is_sym(m) ? sum_s : sum_a;
          const float sm = a.sdis(lev, m);
          for (int d = 0; d < 3; ++d) sum[d] += a.bf_dvel(d + 1, e, m) * sm;
        }
        a.bf_vx(e) = a.bf_rec(1, e) + (sum_s[0] + sum_a[0]);
        a.bf_vy(e) = a.bf_rec(2, e) + (sum_s[1] + sum_a[1]);
        a.bf_vz(e) = a.bf_rec(3, e) + (sum_s[2] + sum_a[2]);
        if (a.isym == 1) {
          a.bvmx(e) = a.bf_rec(1, e) + (sum_s[0] - sum_a[0]);
          // With steady y velocity 0.2, symmetric sum 0.1 and antisymmetric sum 0.3, the entry
          // gets 0.6 and its mirror -0.2 - (0.1 - 0.3) = 0.
          a.bvmy(e) = -a.bf_rec(2, e) - (sum_s[1] - sum_a[1]);
          a.bvmz(e) = a.bf_rec(3, e) + (sum_s[2] - sum_a[2]);
        }
      }
    }
    // Skipped sheets advance the offset too, because entries are numbered through all sheets.
    e0 += nent;
  }
}

void bfvel_update_main_call(input::KelvoInp&, RunControl&) {
  SolverArraysModule& m = arrays;
  BfvelArgs a{sheet_tables(panel_model::grid), solve_main_state.isym, m.nmot, m.mode_is_sym, 1,
              main_loop_state.motion.sdis, m.bvel0, m.dbvel,
              m.bf_vx, m.bf_vy, m.bf_vz, m.bf_vx0, m.bf_vy0, m.bf_vz0};
  BFVEL_UPDATE(a);
}

}  // namespace kelvo::solver
