#pragma once
// The wave elevation of the last step along five lines parallel to the centre line, by
// inverse-square interpolation between the free-surface panel centres; one text file each.
#include <string>

#include "platform/farray.hpp"

namespace kelvo::solver {

struct SideWaveProfileArgs {
  int nsheet = 0;
  const FArray<int, 1>& sheet_type;  // (nsheet) 3: free surface
  const FArray<int, 1>& sheet_npan;  // (nsheet) panels of the sheet in the panel tables
  const FArray<int, 1>& flag;        // (panels) non-zero: the panel takes part
  const FArray<float, 2>& centre;    // (2 or 3, panels) x, y of the panel centre
  const FArray<float, 2>& corners;   // (12, panels) x1..x4, y1..y4, z1..z4
  const FArray<float, 1>& elev_a;    // (panels) the two parts of the panel's elevation
  const FArray<float, 1>& elev_b;
  float xs = 0, xb = 0;              // stern and bow of the panel model
  int lis = 6;
  int debug_unit = 123;
};

// The profile at y = ydis |xs - xb| with points SPACING apart on the unit: one list-directed
// record x / (xb - xs), elevation per point, from xmax down to xmin of the line's extent on
// the mesh (which starts at x = 0). The first and last points take the two nearest centres,
// the others four; a point on a centre takes that panel's elevation.
void side_wave_profile(const SideWaveProfileArgs& a, float ydis, float SPACING, int unit);

// The profile for the end of a run from the run's data: the sheets, interior flags, points and
// corners of panel_model::grid, the two elevation parts arrays.side_prof_a and side_prof_b per
// grid entry, stern and bow at the grid's waterline extent; the caller opens the unit of line k
// and passes k Y_DIS.
void side_wave_profile_end_of_run(int unit, float y_dis, float SPACING);

}  // namespace kelvo::solver
