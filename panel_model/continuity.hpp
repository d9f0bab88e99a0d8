#pragma once
// Rows of the ring unknowns of the boundary-integral systems: second-difference extrapolation
// along outer edges and equality with the partner coefficient across sheet borders.
#include "panel_model/panel_model.hpp"
#include "platform/farray.hpp"

namespace kelvo::panel_model {

// Writes, for every non-corner boundary record whose edge is outer, the row
//   c(d) - 2 c(d + s) + c(d + 2 s) = 0
// (s the step into the sheet along the grid line: -1, +NP1, +1, -NP1 for edges 1 to 4) into
// amat, and into amata when isym > 0; other entries of those rows keep the assembly's values.
// Then every boundary row must hold a nonzero entry. A sheet type other than 2 or 3, or an
// empty row, writes its lines to lu and stops the run. amat and amata are ntot x ntot.
void sheet_continuity(int lu, int ntot, int isym, const FArray<float, 2>& xct, const FArray<int, 1>& NP1,
                      FArray<float, 2>& amat, FArray<float, 2>& amata);

// Replaces the row of every ring unknown that has a partner of the same sheet type (hull with
// hull, free surface with free surface), outside the symmetry plane, by c(d) - c(partner) = 0
// with a zero right-hand-side diagonal; in the antisymmetric pair too when isym > 0.
void SET_PARTNER_EQUATIONS(int ntot, int isym, FArray<float, 2>& amat, FArray<float, 2>& amata,
                           FArray<float, 2>& rhs, FArray<float, 2>& rhsa);

}  // namespace kelvo::panel_model
