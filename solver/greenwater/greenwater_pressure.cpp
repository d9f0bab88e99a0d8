// The green-water pressures of the deck panels.
#include <algorithm>

#include "solver/greenwater/greenwater.hpp"

namespace kelvo::solver {

void GREENWATER_PRESSURE(GreenWaterModule& m, int panel_offset, float X_GRN, const FArray<float, 2>& panel_normal,
                         const FArray<float, 2>& xcte, FArray<float, 1>& pgrn_pan) {
  pgrn_pan.fill(0.0f);
  for (int j = 1; j <= m.npan_dry; ++j) {
    const int p = panel_offset + j;
    // Keeps only panels at or above z = 0 whose normal points nearly straight down.
    if (xcte(3, p) < 0 || panel_normal(3, p) > -0.9f) continue;
    const float* c = &m.dry_corners(1, j);
    if (std::max({c[0], c[1], c[2], c[3]}) < X_GRN) continue;
    float sum = 0;
    int k = 0, cell = 0;
    for (int iy = 1; iy <= m.ny_grn; ++iy)
      for (int ix = 1; ix <= m.nx_grn; ++ix) {
        if (m.iwet_grn(ix, iy) == 0) continue;
        // Counts wet cells in this loop order to index ipan_grn, so it must advance before the
        // overlap test.
        ++cell;
        if (m.ipan_grn(j, cell) == 0) continue;
        sum += m.pmean_grn()(ix, iy);
        ++k;
      }
    // A panel without cells keeps the zero from the fill, which also avoids dividing by zero.
    if (k != 0) pgrn_pan(p) = sum / static_cast<float>(k);
  }
}

}  // namespace kelvo::solver
