// Horizontal cuts of the wet hull: the cut segments of one level (intpan) and their chains
// (cleanseg), oriented counter-clockwise around the hull seen from above.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "panel_model/panel_model.hpp"
#include "setup/control_surface.hpp"
#include "setup/control_surface_detail.hpp"
#include "setup/setup_main.hpp"

namespace kelvo::setup {

namespace {

namespace pm = panel_model;
using cs_detail::lis_line;
using cs_detail::stop_with;

constexpr float kHuge = std::numeric_limits<float>::max();

[[noreturn]] void stop_intpan(int lis, const char* message) {
  stop_with(lis, "ERROR: Detected in intpan:         ", {message});
}

constexpr const char* kCleansegHeader = "ERROR: Detected in cleanseg:         ";

[[noreturn]] void stop_cleanseg(int lis, const char* message) {
  stop_with(lis, kCleansegHeader, {message, "   "}, false);
}

// A free end too far from its neighbours and from the symmetry plane.
[[noreturn]] void stop_gap(int lis, float x, float y, float zc) {
  float p[3] = {x, y, zc};
  point_to_input_frame(p);
  lis_line(lis);
  lis_line(lis, kCleansegHeader);
  lis_line(lis, "Panels not connected, gap is too large at position (x,y,z) =");
  lis_line(lis, "(", p[0], p[1], p[2], ")");
  lis_line(lis, "   ");
  STOP_PROGRAM(0);
}

float end_x(const FArray<float, 3>& s, int e, int i) { return s(1, e, i); }
float end_y(const FArray<float, 3>& s, int e, int i) { return s(2, e, i); }

float seg_length(const FArray<float, 3>& s, int i) {
  return cs_detail::hypot2(s(1, 2, i) - s(1, 1, i), s(2, 2, i) - s(2, 1, i));
}

// Welds end ei of segment i and end ej of segment j at their midpoint.
void weld(FArray<float, 3>& s, int i, int ei, int j, int ej) {
  for (int d = 1; d <= 2; ++d) {
    const float m = (s(d, ei, i) + s(d, ej, j)) / 2;
    s(d, ei, i) = m;
    s(d, ej, j) = m;
  }
}

}  // namespace

void point_to_input_frame(float p[3]) {
  const ModelPlacement& m = setup_main_state.placement;
  pm::TRANSFORM_POINT_INV(p[0], p[1], p[2], m.x0, m.y0, m.z0, m.angle1, m.angle2, m.angle3, m.order);
}

void intpan(int lis, int npatch, float zc, int npanmax, int& nseg, FArray<float, 2>& cut_nrm,
            FArray<float, 1>& cut_size, FArray<float, 3>& cut_seg) {
  const pm::Grid& g = pm::grid;
  constexpr float eps = 1e-6f;
  nseg = 0;
  float size_max = -kHuge, size_min = kHuge;
  bool fs_cell = false;  // an active free-surface cell exists
  int cell = 0;
  for (int p = 1; p <= npatch; ++p) {
    if (g.KP(p) == panel_model::kFreeSurfaceSheet) {
      for (int k = cell + 1; k <= cell + g.NP(p); ++k) fs_cell = fs_cell || g.indom(k) != 0;
      cell += g.NP(p);
      continue;
    }
    for (int j = 1; j <= g.NP2(p); ++j)
      for (int i = 1; i <= g.NP1(p); ++i) {
        ++cell;
        if (g.indom(cell) == 0) continue;
        float px[3] = {}, py[3] = {};
        int npt = 0;
        for (int k = 1; k <= 4; ++k) {
          const int k1 = k % 4 + 1;
          const float xk = g.panel_corners(k, cell), yk = g.panel_corners(4 + k, cell), zk = g.panel_corners(8 + k, cell);
          const float zk1 = g.panel_corners(8 + k1, cell);
          const bool brackets = (zk <= zc + eps && zk1 >= zc - eps) || (zk >= zc - eps && zk1 <= zc + eps);
          if (!brackets) continue;
          const float dx = g.panel_corners(k1, cell) - xk, dy = g.panel_corners(4 + k1, cell) - yk, dz = zk1 - zk;
          const float l2 = dx * dx + dy * dy + dz * dz;
          // a side lying in the plane (or of no length) gives no point of its own
          if (l2 == 0.0f || dz * dz / l2 <= 1e-6f) continue;
          if (npt == 3) stop_intpan(lis, "More than 3 points of a panel cuting a xy plane! ");
          const float t = zc - zk;
          px[npt] = xk + dx * t / dz;
          py[npt] = yk + dy * t / dz;
          ++npt;
        }
        if (npt != 2) continue;
        const float nx = g.panel_frame(pm::m33(3, 1), cell), ny = g.panel_frame(pm::m33(3, 2), cell);
        const float n2 = nx * nx + ny * ny;
        if (n2 < 1e-6f) stop_intpan(lis, "Cut a panel on a horizontal plane is not allowed ");
        ++nseg;
        cut_seg(1, 1, nseg) = px[0];
        cut_seg(2, 1, nseg) = py[0];
        cut_seg(1, 2, nseg) = px[1];
        cut_seg(2, 2, nseg) = py[1];
        const float nl = std::sqrt(n2);
        cut_nrm(1, nseg) = nx / nl;
        cut_nrm(2, nseg) = ny / nl;
        const float size = std::max(g.panel_len_u(cell), g.panel_len_v(cell));
        size_max = std::max(size_max, size);
        size_min = std::min(size_min, size);
      }
  }
  if (zc > -1e-6f && nseg >= 1 && !fs_cell) stop_intpan(lis, "Free surface panel next to a weterline segment not found! ");
  // one size for the whole level; with no segment the two start values cancel to 0
  for (int i = 1; i <= npanmax; ++i) cut_size(i) = 0.5f * (size_max + size_min);
}

void cleanseg(int lis, int nseg, FArray<float, 2>& cut_nrm, FArray<float, 3>& cut_seg, int& ngroup,
              FArray<int, 1>& seg_group, FArray<int, 1>& seg_order, FArray<int, 2>& seg_link, float zc) {
  ngroup = 0;
  if (nseg <= 0) return;
  FArray<float, 3>& s = cut_seg;
  for (int i = 1; i <= nseg; ++i) seg_link(1, i) = seg_link(2, i) = -1;

  // Orientation: the direction is the normal turned 90 degrees clockwise, so the hull (into
  // which the panel normals point) lies on the left.
  float lmax = -kHuge, lmin = kHuge;
  for (int i = 1; i <= nseg; ++i) {
    const float dx = s(1, 2, i) - s(1, 1, i), dy = s(2, 2, i) - s(2, 1, i);
    if (cut_nrm(2, i) * dx - cut_nrm(1, i) * dy < 0)
      for (int d = 1; d <= 2; ++d) std::swap(s(d, 1, i), s(d, 2, i));
    const float l = seg_length(s, i);
    lmax = std::max(lmax, l);
    lmin = std::min(lmin, l);
  }
  const float tol = 0.2f * (0.5f * (lmax + lmin));

  // Linking: each free end takes the nearest free opposite end of another segment.
  for (int i = 1; i <= nseg; ++i) {
    for (int e = 1; e <= 2; ++e) {
      if (seg_link(e, i) != -1) continue;
      const int other = 3 - e;  // end a (1) joins an end b (2) and the other way round
      int best = 0;
      float best_d = kHuge;
      for (int j = 1; j <= nseg; ++j) {
        if (j == i || seg_link(other, j) != -1) continue;
        const float d = cs_detail::hypot2(s(1, other, j) - s(1, e, i), s(2, other, j) - s(2, e, i));
        if (d < best_d) {
          best_d = d;
          best = j;
        }
      }
      if (best != 0 && best_d < tol) {
        seg_link(e, i) = best;
        seg_link(other, best) = i;
        weld(s, i, e, best, other);
      } else if (std::fabs(end_y(s, e, i)) > tol) {
        stop_gap(lis, end_x(s, e, i), end_y(s, e, i), zc);
      }
    }
  }

  // Free ends lie on the symmetry plane.
  for (int i = 1; i <= nseg; ++i)
    for (int e = 1; e <= 2; ++e) {
      if (seg_link(e, i) != -1) continue;
      const float ay = std::fabs(s(2, e, i));
      if (ay > tol) {
        lis_line(lis);
        lis_line(lis, kCleansegHeader);
        lis_line(lis, "Panels not connected to the symmetry plane, gap is found");
        lis_line(lis, "    gap length = ", ay);
        STOP_PROGRAM(0);
      }
      s(2, e, i) = 0.0f;
    }

  // Groups: chains from a free end a, else from the end a of largest x, in chain order.
  for (int i = 1; i <= nseg; ++i) seg_group(i) = 0;
  int k = 0;
  for (int i = 1; i <= nseg; ++i) {
    if (seg_group(i) != 0) continue;
    int start = 0;
    for (int c = 1; c <= nseg && start == 0; ++c)
      if (seg_group(c) == 0 && seg_link(1, c) == -1) start = c;
    if (start == 0)
      for (int c = 1; c <= nseg; ++c)
        if (seg_group(c) == 0 && (start == 0 || s(1, 1, c) > s(1, 1, start))) start = c;
    ++ngroup;
    if (++k > nseg) stop_cleanseg(lis, "error when finding connectivity");
    seg_order(k) = start;
    seg_group(start) = ngroup;
    for (int c = seg_link(2, start); c != -1 && c != start; c = seg_link(2, c)) {
      if (++k > nseg) stop_cleanseg(lis, "error when finding connectivity");
      seg_order(k) = c;
      seg_group(c) = ngroup;
    }
  }

  // Normals from the welded geometry (into the hull); at a free end the normal does not point
  // to negative y. A segment of no length has no direction and gets the zero normal.
  for (int i = 1; i <= nseg; ++i) {
    if (seg_group(i) == 0) continue;
    const float l = seg_length(s, i);
    cut_nrm(1, i) = l > 0 ? -(s(2, 2, i) - s(2, 1, i)) / l : 0.0f;
    cut_nrm(2, i) = l > 0 ? (s(1, 2, i) - s(1, 1, i)) / l : 0.0f;
  }
  for (int i = 1; i <= nseg; ++i)
    if ((seg_link(1, i) == -1 || seg_link(2, i) == -1) && cut_nrm(2, i) < 0) cut_nrm(2, i) = 0.0f;

  // Groups on the hull side of an earlier group (inside it) are dropped.
  auto mid = [&](int i, int d) { return (s(d, 1, i) + s(d, 2, i)) / 2; };
  std::vector<char> marked(ngroup + 1, 0);
  for (int g = 1; g <= ngroup; ++g)
    for (int i = 1; i <= nseg; ++i) {
      if (seg_group(i) != g) continue;
      int near = 0;
      float best = kHuge;
      for (int j = 1; j <= nseg; ++j) {
        if (seg_group(j) <= 0 || seg_group(j) >= g) continue;
        const float dx = mid(j, 1) - mid(i, 1), dy = mid(j, 2) - mid(i, 2);
        const float d = dx * dx + dy * dy;
        if (d < best) {
          best = d;
          near = j;
        }
      }
      if (near == 0) continue;
      const float v = (mid(near, 1) - mid(i, 1)) * cut_nrm(1, near) + (mid(near, 2) - mid(i, 2)) * cut_nrm(2, near);
      if (!marked[g] && v < 0) {
        marked[g] = 1;
      } else if (marked[g] && v > 0) {
        stop_cleanseg(lis, "xy cut segment group is crossing with each other");
      }
    }
  std::vector<int> renumber(ngroup + 1, 0);
  int dropped = 0;
  for (int g = 1; g <= ngroup; ++g) {
    if (marked[g]) ++dropped;
    else renumber[g] = g - dropped;
  }
  for (int i = 1; i <= nseg; ++i)
    if (seg_group(i) > 0) seg_group(i) = renumber[seg_group(i)];
  ngroup -= dropped;
}

}  // namespace kelvo::setup
