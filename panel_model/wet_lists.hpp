#pragma once
// The lists that drive the wet test of a body-exact run: the grid entries of the hull panels
// (body panels 1 .. nbody, both halves of a half model) followed by those of the dry-part panels,
// and per body panel the collocation point of the nearest wetted hull panel, whose memory-flow
// pressure stands for the disturbance elevation there.
#include "panel_model/panel_model.hpp"
#include "platform/farray.hpp"

namespace kelvo::panel_model {

struct WetLists {
  int nwet_list = 0, npan_dry = 0;
  FArray<int, 1> wet_list;     // (nwet_list + npan_dry) grid entry of each body panel
  FArray<int, 1> nearest_wet;  // (nwet_list + npan_dry) collocation point of the nearest wet hull panel
};
extern WetLists wet_lists;  // the one instance of a run

// Builds the lists from the body-panel tables of the combined grid (after the dry part is
// appended). The nearest wet panel is searched among the hull panels of the given half (all hull
// panels of a full model) by the distance of the body-fixed centroids, a panel at y < 0 of a half
// model by its mirror image; the first of equally near panels wins, so a hull panel maps to its
// own collocation point and a mirror panel to that of its twin. Without hull panels every entry
// is 0.
void build_wet_lists(const Grid& g, int npan_dry, WetLists& w);

// True when w was built for the body-panel counts of g and npan_dry.
[[nodiscard]] bool wet_lists_match(const Grid& g, int npan_dry, const WetLists& w);

}  // namespace kelvo::panel_model
