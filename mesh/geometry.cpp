// Geometry helpers of the mesh generator: placement of points, equal chord-length
// redistribution of polylines and the panel aspect ratio of a structured grid.
#include <algorithm>
#include <cmath>

#include "mesh/mesh.hpp"
#include "panel_model/panel_model.hpp"

namespace kelvo::mesh {

// Moves p into the placed frame with the panel model's frame helper:
// R = Rz(ROTZ) Ry(TRIM) Rx(HEEL), o = (DX, DY, DZ); p' = R p - o when ROTATE_FIRST, else R (p - o).
void transform_point(float& x, float& y, float& z, const Placement& pl) {
  panel_model::TRANSFORM_POINT(x, y, z, pl.DX, pl.DY, pl.DZ, pl.HEEL, pl.TRIM, pl.ROTZ, pl.ROTATE_FIRST);
}

namespace {
// Value of coordinate v at chord position d: every interval is examined and the last one that
// matches gives the value (a position within 1e-6 of a point takes that point exactly).
float chord_lookup(int n_in, const float* s, const float* v, float d) {
  constexpr float tol = 1.0e-6f;
  float result = 0.0f;
  for (int j = 0; j + 1 < n_in; ++j) {
    if (std::fabs(d - s[j]) < tol) {
      result = v[j];
    } else if (std::fabs(d - s[j + 1]) < tol) {
      result = v[j + 1];
    } else if ((d > s[j] && d < s[j + 1]) || (d < s[j] && d > s[j + 1])) {
      result = v[j] + (v[j + 1] - v[j]) * (d - s[j]) / (s[j + 1] - s[j]);
    }
  }
  return result;
}
}  // namespace

// Redistributes the n_in points of a polyline to n_out points evenly spaced in the input's
// chord length: point i at min((i-1) ds, s(n_in)), ds = s(n_in) / (n_out - 1). With fewer than
// two input or output points every output point is the first input point.
void resample_curve(int n_in, float* x, float* y, float* z, int n_out, float* s, float* wx, float* wy,
                    float* wz) {
  if (n_in < 1 || n_out < 1) return;
  if (n_in < 2 || n_out < 2) {
    for (int i = 1; i < n_out; ++i) {
      x[i] = x[0];
      y[i] = y[0];
      z[i] = z[0];
    }
    return;
  }
  s[0] = 0.0f;
  for (int i = 0; i + 1 < n_in; ++i) {
    const float dx = x[i + 1] - x[i], dy = y[i + 1] - y[i], dz = z[i + 1] - z[i];
    s[i + 1] = s[i] + std::sqrt(dx * dx + dy * dy + dz * dz);
  }
  const float ds = s[n_in - 1] / static_cast<float>(n_out - 1);
  for (int i = 0; i < n_in; ++i) {
    wx[i] = x[i];
    wy[i] = y[i];
    wz[i] = z[i];
  }
  for (int i = 0; i < n_out; ++i) {
    const float d = std::min(static_cast<float>(i) * ds, s[n_in - 1]);
    x[i] = chord_lookup(n_in, s, wx, d);
    y[i] = chord_lookup(n_in, s, wy, d);
    z[i] = chord_lookup(n_in, s, wz, d);
  }
}

// For each panel P1 P2 P3 P4 the areas of the triangles P1P2P3 and P1P4P3 from their sides
// (t = sqrt(4a²b² - (a²+b²-e²)²) / 4), divided by the larger diagonal squared.
float grid_aspect_ratio(const float* X, const float* Y, const float* Z, int n1, int n2) {
  if (n1 < 1 || n2 < 1) return 0.0f;
  const int w = n1 + 1;
  auto dist = [&](int a, int b) {
    const float dx = X[a] - X[b], dy = Y[a] - Y[b], dz = Z[a] - Z[b];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
  };
  auto tri = [](float p, float q, float diag) {
    const float r = 4.0f * p * p * q * q - (p * p + q * q - diag * diag) * (p * p + q * q - diag * diag);
    return r > 0.0f ? std::sqrt(r) / 4.0f : 0.0f;
  };
  float best = 0.0f;
  for (int j = 1; j <= n2; ++j) {
    for (int i = 1; i <= n1; ++i) {
      const int p1 = (i - 1) + (j - 1) * w, p2 = i + (j - 1) * w, p3 = i + j * w, p4 = (i - 1) + j * w;
      const float a = dist(p1, p2), b = dist(p2, p3), c = dist(p1, p4), dd = dist(p4, p3);
      const float e = dist(p1, p3), f = dist(p2, p4);
      const float big = std::max(e, f);
      const float r = (tri(a, b, e) + tri(c, dd, e)) / (big * big);
      if (!(r >= 0.001f)) return -1.0f;  // also a degenerate panel with no diagonal
      best = std::max(best, r);
    }
  }
  return best;
}

}  // namespace kelvo::mesh
