// The control surface from horizontal cuts as element tables: the inner line of each loop's
// bottom, and centroid, unit normal and area of every wall and bottom quadrilateral and
// midpoint, normal and length of every waterline segment.
#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "panel_model/panel_model.hpp"
#include "setup/control_surface.hpp"
#include "setup/control_surface_detail.hpp"

namespace kelvo::setup {

namespace {

constexpr float kHuge = std::numeric_limits<float>::max();

float dist3(const float a[3], const float b[3]) {
  const float dx = b[0] - a[0], dy = b[1] - a[1], dz = b[2] - a[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Heron's formula in space, sqrt(max(0, s (s - l1)(s - l2)(s - l3))).
float heron(const float a[3], const float b[3], const float c[3]) {
  const float l1 = dist3(a, b), l2 = dist3(b, c), l3 = dist3(c, a);
  const float s = (l1 + l2 + l3) / 2;
  return std::sqrt(std::max(0.0f, s * (s - l1) * (s - l2) * (s - l3)));
}

}  // namespace

void quadarea(const float P1[3], const float P2[3], const float P3[3], const float P4[3], float& A) {
  A = heron(P1, P2, P4) + heron(P2, P3, P4);
}

void quadcentroid(const float P1[3], const float P2[3], const float P3[3], const float P4[3], float G[3]) {
  const float a1 = heron(P1, P2, P4), a2 = heron(P2, P3, P4);
  for (int d = 0; d < 3; ++d) {
    const float g1 = (P1[d] + P2[d] + P4[d]) / 3, g2 = (P2[d] + P3[d] + P4[d]) / 3;
    // a quadrilateral without area has no weights: its corners' mean stands for the centroid
    G[d] = a1 + a2 > 0 ? (a1 * g1 + a2 * g2) / (a1 + a2) : (P1[d] + P2[d] + P3[d] + P4[d]) / 4;
  }
}

void quadnormal(const float P1[3], const float P2[3], const float P3[3], const float P4[3], float N[3]) {
  const float a[3] = {P4[0] - P2[0], P4[1] - P2[1], P4[2] - P2[2]};
  const float b[3] = {P3[0] - P1[0], P3[1] - P1[1], P3[2] - P1[2]};
  panel_model::CROSS_PRODUCT(a, b, N);
  const float l = std::sqrt(N[0] * N[0] + N[1] * N[1] + N[2] * N[2]);
  if (l > 0)  // a quadrilateral without area keeps the zero normal
    for (int d = 0; d < 3; ++d) N[d] /= l;
}

void csbottomline(int open, int n, const FArray<float, 2>& ring, FArray<float, 2>& line) {
  if (n < 1) return;
  float xmin = kHuge, xmax = -kHuge, ymin = kHuge, ymax = -kHuge;
  for (int i = 1; i <= n; ++i) {
    xmin = std::min(xmin, ring(1, i));
    xmax = std::max(xmax, ring(1, i));
    ymin = std::min(ymin, ring(2, i));
    ymax = std::max(ymax, ring(2, i));
  }
  const bool is_open = open == 1;
  const float hx = (xmax - xmin) / 2;
  const float hy = is_open ? ymax - ymin : (ymax - ymin) / 2;
  const int g = n / 2;
  if (hx >= hy) {
    // Elongated: along y = y1 from x1 - hy in -x over 2 (hx - hy); a closed ring goes out and
    // back, so that points k and n + 2 - k coincide.
    const float y1 = ring(2, 1), x0 = ring(1, 1) - hy;
    const int div = is_open ? n - 1 : g;
    const float step = div > 0 ? 2 * (hx - hy) / static_cast<float>(div) : 0.0f;
    for (int k = 1; k <= n; ++k) {
      const int pos = (is_open || k <= g) ? k - 1 : n + 1 - k;
      line(1, k) = x0 - static_cast<float>(pos) * step;
      line(2, k) = y1;
    }
    return;
  }
  // Wide: along x = Q_x through Q; the line rises to Q + (hy - hx) over the first part, and
  // the remaining points run back along it (a closed ring on through Q to Q - (hy - hx) and up
  // again), so that the ring after its last point is back at Q.
  const int iq = is_open ? n : std::max(g, 1);
  const float qx = (ring(1, 1) + ring(1, iq)) / 2, qy = (ring(2, 1) + ring(2, iq)) / 2;
  const float H = hy - hx;
  int rise = is_open ? n / 2 + n % 2 : g / 2 + g % 2;
  rise = std::max(rise, 1);
  const float dy = rise > 1 ? H / static_cast<float>(rise - 1) : 0.0f;
  for (int k = 1; k <= std::min(rise, n); ++k) {
    line(1, k) = qx;
    line(2, k) = qy + static_cast<float>(k - 1) * dy;
  }
  // the return path: open H down to 0 ending at point n; closed H to -H and back to 0 ending
  // one step after point n
  const float path = is_open ? H : 3 * H;
  const int steps = is_open ? n - rise : n + 1 - rise;
  for (int k = rise + 1; k <= n; ++k) {
    const float s = path * static_cast<float>(k - rise) / static_cast<float>(steps);
    const float off = s <= 2 * H ? H - s : s - 3 * H;
    line(1, k) = qx;
    line(2, k) = qy + off;
  }
}

void gencselem(int lis) {
  ControlSurfaceModule& cs = control_surface;
  long long ncs1 = 0, ncs2 = 0;
  for (int j = 1; j <= cs.nloop; ++j) {
    const int nseg = cs.wl_ptno(j) - cs.cs_loop_open(j);
    ncs2 += nseg;
    ncs1 += static_cast<long long>(cs.cs_loop_nlev(j) - 1 + cs.cs_loop_nbot(j)) * nseg;
  }
  auto stop_memory = [&] {
    cs_detail::stop_with(lis, "ERROR: Detected in gencsmesh: ", {"  Cannot allocate memory for arrays! "});
  };
  if (ncs1 > std::numeric_limits<int>::max() / 3) stop_memory();
  cs.NCS1 = static_cast<int>(ncs1);
  cs.NCS2 = static_cast<int>(ncs2);
  try {
    cs.cs_points.resize(3, cs.NCS1);
    cs.cs_normals.resize(3, cs.NCS1);
    cs.cs_areas.resize(cs.NCS1);
    cs.wl_points.resize(2, cs.NCS2);
    cs.wl_normals.resize(2, cs.NCS2);
    cs.wl_lengths.resize(cs.NCS2);
  } catch (const std::bad_alloc&) {
    stop_memory();
  }

  // Waterline segments of wall level 1; normal = direction turned 90 degrees clockwise.
  int w = 0;
  for (int j = 1; j <= cs.nloop; ++j) {
    const int np = cs.wl_ptno(j);
    for (int i = 1; i <= np - cs.cs_loop_open(j); ++i) {
      const int i2 = i == np ? 1 : i + 1;
      const float dx = cs.cs_wall_pts(1, i2, 1, j) - cs.cs_wall_pts(1, i, 1, j);
      const float dy = cs.cs_wall_pts(2, i2, 1, j) - cs.cs_wall_pts(2, i, 1, j);
      const float L = cs_detail::hypot2(dx, dy);
      ++w;
      cs.wl_points(1, w) = (cs.cs_wall_pts(1, i, 1, j) + cs.cs_wall_pts(1, i2, 1, j)) / 2;
      cs.wl_points(2, w) = (cs.cs_wall_pts(2, i, 1, j) + cs.cs_wall_pts(2, i2, 1, j)) / 2;
      cs.wl_lengths(w) = L;
      cs.wl_normals(1, w) = L > 0 ? dy / L : 0.0f;  // a segment of no length has no normal
      cs.wl_normals(2, w) = L > 0 ? -dx / L : 0.0f;
    }
  }

  int e = 0;
  auto element = [&](const float P1[3], const float P2[3], const float P3[3], const float P4[3]) {
    ++e;
    float G[3], N[3], A = 0;
    quadcentroid(P1, P2, P3, P4, G);
    quadnormal(P1, P2, P3, P4, N);
    quadarea(P1, P2, P3, P4, A);
    for (int d = 1; d <= 3; ++d) {
      cs.cs_points(d, e) = G[d - 1];
      cs.cs_normals(d, e) = N[d - 1];
    }
    cs.cs_areas(e) = A;
  };
  for (int j = 1; j <= cs.nloop; ++j) {
    const int np = cs.wl_ptno(j);
    for (int l = 1; l <= cs.cs_loop_nlev(j) - 1; ++l) {
      const float z = cs.cs_level_z(l), z1 = cs.cs_level_z(l + 1);
      for (int i = 1; i <= np - cs.cs_loop_open(j); ++i) {
        const int i2 = i == np ? 1 : i + 1;
        const float P1[3] = {cs.cs_wall_pts(1, i, l, j), cs.cs_wall_pts(2, i, l, j), z};
        const float P2[3] = {cs.cs_wall_pts(1, i2, l, j), cs.cs_wall_pts(2, i2, l, j), z};
        const float P3[3] = {cs.cs_wall_pts(1, i2, l + 1, j), cs.cs_wall_pts(2, i2, l + 1, j), z1};
        const float P4[3] = {cs.cs_wall_pts(1, i, l + 1, j), cs.cs_wall_pts(2, i, l + 1, j), z1};
        element(P1, P2, P3, P4);
      }
    }
  }
  for (int j = 1; j <= cs.nloop; ++j) {
    const int np = cs.wl_ptno(j);
    const float z = cs.cs_level_z(cs.cs_loop_nlev(j));
    for (int m = 1; m <= cs.cs_loop_nbot(j); ++m)
      for (int i = 1; i <= np - cs.cs_loop_open(j); ++i) {
        const int i2 = i == np ? 1 : i + 1;
        const float P1[3] = {cs.cs_bottom_pts(1, i, m, j), cs.cs_bottom_pts(2, i, m, j), z};
        const float P2[3] = {cs.cs_bottom_pts(1, i2, m, j), cs.cs_bottom_pts(2, i2, m, j), z};
        const float P3[3] = {cs.cs_bottom_pts(1, i2, m + 1, j), cs.cs_bottom_pts(2, i2, m + 1, j), z};
        const float P4[3] = {cs.cs_bottom_pts(1, i, m + 1, j), cs.cs_bottom_pts(2, i, m + 1, j), z};
        element(P1, P2, P3, P4);
      }
  }
  cs.cs_wall_pts = FArray<float, 4>();
  cs.cs_bottom_pts = FArray<float, 4>();
}

}  // namespace kelvo::setup
