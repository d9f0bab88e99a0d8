#pragma once
// Shared by the pressure tests: the wetted panels of a box.
#include <vector>

namespace kelvo::solver::test {

// A flat panel: centroid, normal into the body, area.
struct Panel {
  double c[3], n[3], area;
};

// The wetted faces of a box (length L, beam B, draught T) centred at (xc, yc), each face cut
// into m x m panels; the waterplane is open.
inline std::vector<Panel> box(double L, double B, double T, double xc, double yc, int m) {
  std::vector<Panel> p;
  for (int a = 0; a < m; ++a)
    for (int b = 0; b < m; ++b) {
      const double u = (a + 0.5) / m - 0.5, v = (b + 0.5) / m - 0.5, w = -(b + 0.5) / m * T;
      p.push_back({{xc + u * L, yc + v * B, -T}, {0, 0, 1}, L * B / (m * m)});  // bottom
      p.push_back({{xc + u * L, yc + B / 2, w}, {0, -1, 0}, L * T / (m * m)});  // sides
      p.push_back({{xc + u * L, yc - B / 2, w}, {0, 1, 0}, L * T / (m * m)});
      p.push_back({{xc + L / 2, yc + v * B, w}, {-1, 0, 0}, B * T / (m * m)});  // ends
      p.push_back({{xc - L / 2, yc + v * B, w}, {1, 0, 0}, B * T / (m * m)});
    }
  return p;
}

// The generalised normal of a panel for the rigid modes: n and r x n.
inline void rigid_normal(const Panel& q, double g[6]) {
  const double* r = q.c;
  const double* n = q.n;
  g[0] = n[0];
  g[1] = n[1];
  g[2] = n[2];
  g[3] = r[1] * n[2] - r[2] * n[1];
  g[4] = r[2] * n[0] - r[0] * n[2];
  g[5] = r[0] * n[1] - r[1] * n[0];
}

}  // namespace kelvo::solver::test
