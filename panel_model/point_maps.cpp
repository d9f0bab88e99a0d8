// Nearest-node and nearest-panel maps of the input's output points.
#include "panel_model/point_maps.hpp"

#include <cmath>

namespace kelvo::panel_model {

// Both maps try each candidate for each point and keep the closest, the first one on a tie.
// NEAREST_NODE_2D only stores node numbers, while NEAREST_PANEL_3D also overwrites the point with
// the panel's collocation point.
void NEAREST_NODE_2D(int count, const float* x, const float* y, int isym, int npatch, int* result, const Grid& g) {
  int n_half = 0;
  for (int s = 1; s <= npatch; ++s) n_half += (g.NP1(s) - 1) * (g.NP2(s) - 1);
  for (int j = 0; j < count; ++j) {
    float best = 1.0e6f;  // a squared distance
    const bool mirror = isym == 1 && y[j] < 0.0f;
    int t = 0;
    for (int s = 1; s <= npatch; ++s) {
      const int nn = (g.NP1(s) - 1) * (g.NP2(s) - 1);
      // The node count must still advance over a skipped sheet, or the later nodes would be
      // numbered too low.
      if (g.KP(s) == kHullSheet && g.MP(s) == 1) {
        t += nn;
        continue;
      }
      for (int q = 1; q <= nn; ++q) {
        ++t;
        const float dx = x[j] - g.grid_nodes(1, t);
        // Adding the node's y compares with its mirror image: a point at y = -2 and a node at y =
        // 2 give 0.
        const float dy = mirror ? y[j] + g.grid_nodes(2, t) : y[j] - g.grid_nodes(2, t);
        const float d = dx * dx + dy * dy;
        if (best > d) {
          best = d;
          result[j] = mirror ? t + n_half : t;
        }
      }
    }
  }
}

void NEAREST_PANEL_3D(int count, float* x, float* y, float* z, int* result, int nbody, int npan_dry, float angle_y,
                      float x0, float z0, const Grid& g) {
  if (nbody + npan_dry < 1) return;  // no panel to move the points onto
  const float c = std::cos(angle_y), s = std::sin(angle_y);
  for (int i = 0; i < count; ++i) {
    float best = 1.0e8f;
    int pbest = 0;
    for (int k = 1; k <= nbody + npan_dry; ++k) {
      const int p = g.body_point_index(k);
      if (p < 1) continue;  // a dry panel of a linear run
      const float dx = g.xct(1, p) - x[i], dy = g.xct(2, p) - y[i], dz = g.xct(3, p) - z[i];
      const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
      if (best > d) {
        best = d;
        result[i] = g.body_panel_index(k);
        pbest = p;
      }
    }
    // No panel came closer than the starting limit, so the point and its result stay unchanged.
    if (pbest == 0) continue;
    const float px = g.xct(1, pbest), py = g.xct(2, pbest), pz = g.xct(3, pbest);
    x[i] = px * c - pz * s + x0;
    y[i] = py;
    z[i] = pz * c + px * s + z0;
  }
}

}  // namespace kelvo::panel_model
