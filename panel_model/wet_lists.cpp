// The wet-test lists of the body panels.
#include "panel_model/wet_lists.hpp"

#include <algorithm>

namespace kelvo::panel_model {

// Keeps the run's wet-test lists, builds them by a direct search of every entry against the hull
// panels, and tells whether they still fit the grid.
WetLists wet_lists;

void build_wet_lists(const Grid& g, int npan_dry, WetLists& w) {
  const int nbody = g.nbody, n = nbody + npan_dry;
  w.nwet_list = nbody;
  w.npan_dry = npan_dry;
  // At least one entry, even without panels; wet_lists_match expects the same minimum.
  w.wet_list.resize(std::max(n, 1));
  w.nearest_wet.resize(std::max(n, 1));
  w.wet_list.fill(0);
  w.nearest_wet.fill(0);
  for (int k = 1; k <= n; ++k) w.wet_list(k) = g.body_point_index(k);
  const bool half = g.isym == 1;
  // Relies on the mirror panels forming the second half of the hull entries.
  const int nhull = half ? nbody / 2 : nbody;
  for (int i = 1; i <= n; ++i) {
    const int p = g.body_point_index(i);
    if (p < 1) continue;
    const float x = g.xct(1, p), z = g.xct(3, p);
    float y = g.xct(2, p);
    if (half && y < 0.0f) y = -y;
    int best = 0;
    float dmin = 0.0f;
    for (int k = 1; k <= nhull; ++k) {
      const int q = g.body_point_index(k);
      if (q < 1) continue;
      const float dx = x - g.xct(1, q), dy = y - g.xct(2, q), dz = z - g.xct(3, q);
      const float d = dx * dx + dy * dy + dz * dz;
      if (best == 0 || d < dmin) best = q, dmin = d;
    }
    // Stores the list position k, not the grid entry q. Entries without a valid point keep 0.
    w.nearest_wet(i) = best;
  }
}

bool wet_lists_match(const Grid& g, int npan_dry, const WetLists& w) {
  return w.nwet_list == g.nbody && w.npan_dry == npan_dry &&
         static_cast<int>(w.wet_list.extent(1)) == std::max(g.nbody + npan_dry, 1);
}

}  // namespace kelvo::panel_model
