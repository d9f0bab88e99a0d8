// The main program's entries of green water: the deck set-up that PRELIM calls.
#include <algorithm>

#include "panel_model/panel_model.hpp"
#include "solver/arrays.hpp"
#include "solver/greenwater.hpp"
#include "solver/solve_main.hpp"

namespace kelvo::solver {

// Copies the dry panels' corners out of the grid and hands them, with the panel geometry, the mesh
// transform and the deck items, to the set-up, which fills greenwater_state. The storage for the
// corners keeps one column even when there are no dry panels.
void set_greenwater_panel_main_call(input::KelvoInp& items, RunControl&) {
  const panel_model::Grid& g = panel_model::grid;
  const SolverArraysModule& m = arrays;
  const int npan_dry = solve_main_state.npan_dry;
  // the dry panels' corners follow the point slots of the whole model
  FArray<float, 2> corners(12, std::max(npan_dry, 1));
  // Column i holds dry panel i: with ntot_full = 100, panel 3 is read from column 103 of the grid.
  // Its twelve rows are four x, four y, then four z values.
  for (int i = 1; i <= npan_dry; ++i)
    for (int r = 1; r <= 12; ++r) corners(r, i) = g.panel_corners(r, m.ntot_full + i);
  const panel_model::MeshTransform& t = g.mesh_transform;
  GreenwaterPanelArgs a{.unit = LISTING_UNIT, .ncoll = m.ntot, .npan_wet = g.nbody, .npan_dry = npan_dry,
                        .isym = solve_main_state.isym, .dry_corners = corners, .panel_normal = g.body_nvec,
                        .xcte = g.body_centroid, .xct = g.xct, .X_GRN = items.X_GRN, .DX_GRN = items.DX_GRN,
                        .NPRESS_GRN = items.NPRESS_GRN, .XPRESS_GRN = items.XPRESS_GRN,
                        .YPRESS_GRN = items.YPRESS_GRN, .ZPRESS_GRN = items.ZPRESS_GRN, .ox = t.x0, .oy = t.y0,
                        .oz = t.z0, .a1 = t.angle_x, .a2 = t.angle_y, .a3 = t.angle_z,
                        .rotate_first = t.rotate_first};
  // A refused deck stops the run inside this call, so offset_sign is set only once a grid exists.
  SET_GREENWATER_PANEL(a, greenwater_state);
  greenwater_state.deck.offset_sign = 1;
}

}  // namespace kelvo::solver
