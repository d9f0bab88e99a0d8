// Points along a control-surface loop: wl_ptno points on the loop's chain of segments, one
// step of a measure apart, the measure being the arc length or the area swept from the loop
// centre (the signed area of the triangle of a segment's ends and the centre, positive with
// the centre on the left).
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "setup/control_surface.hpp"
#include "setup/control_surface_detail.hpp"

namespace kelvo::setup {

namespace {

enum class Measure { Length, Area };

constexpr float kHuge = std::numeric_limits<float>::max();

[[noreturn]] void stop_points(int lis, const char* header, const char* message) {
  cs_detail::stop_with(lis, header, {message, "       Program stop!!!  "}, false);
}

void cspointsgen(int lis, const char* header, Measure measure, int noelmhalfwl, int open,
                 const FArray<float, 2>& seg, int wl_ptno, FArray<float, 2>& ring) {
  if ((open == 1 && wl_ptno != noelmhalfwl + 1) || (open == 0 && wl_ptno != 2 * noelmhalfwl))
    stop_points(lis, header, "       wl_ptno not in line with noelmhalfwl");
  const bool is_open = open == 1;  // any other flag walks the loop as closed
  const int nseg = static_cast<int>(seg.extent(2));
  if (wl_ptno < 1 || nseg < 1) return;

  // Extents and the centre.
  float xmin = kHuge, xmax = -kHuge, ymin = kHuge, ymax = -kHuge;
  auto take_x = [&](float x) {
    xmin = std::min(xmin, x);
    xmax = std::max(xmax, x);
  };
  for (int v = 1; v <= nseg; ++v) {
    take_x(seg(1, v));
    ymin = std::min(ymin, seg(2, v));
    ymax = std::max(ymax, seg(2, v));
  }
  take_x(seg(3, nseg));
  if (is_open) take_x(seg(3, 1));
  const float xc = (xmin + xmax) / 2;
  const float yc = is_open ? 0.0f : (ymin + ymax) / 2;

  // Measure of every segment.
  std::vector<float> meas(nseg + 1, 0.0f);
  float total = 0;
  for (int v = 1; v <= nseg; ++v) {
    const float x1 = seg(1, v), y1 = seg(2, v), x2 = seg(3, v), y2 = seg(4, v);
    if (measure == Measure::Length) {
      meas[v] = cs_detail::hypot2(x2 - x1, y2 - y1);
    } else {
      const float e1[2] = {x1, y1}, e2[2] = {x2, y2}, c[2] = {xc, yc};
      const float a = std::sqrt(cs_detail::tri_area_sq(e1, e2, c));
      const float cross = (x2 - x1) * (yc - y2) - (y2 - y1) * (xc - x2);
      meas[v] = cross >= 0 ? a : -a;
    }
    total += meas[v];
  }

  // Start point. A closed loop starts on the segment whose midpoint is nearest to (xmax, yc)
  // (the later one on ties), where it crosses y = yc.
  int w = 1;
  float t = 0;
  if (is_open) {
    ring(1, 1) = xmax;
    ring(2, 1) = 0;
  } else {
    float best = kHuge;
    for (int v = 1; v <= nseg; ++v) {
      const float dx = xmax - (seg(1, v) + seg(3, v)) / 2, dy = yc - (seg(2, v) + seg(4, v)) / 2;
      const float d = dx * dx + dy * dy;
      if (d <= best) {
        best = d;
        w = v;
      }
    }
    const float x1 = seg(1, w), y1 = seg(2, w), x2 = seg(3, w), y2 = seg(4, w);
    if (y1 != y2) {
      t = (y1 - yc) / (y1 - y2);
      ring(1, 1) = x1 - (x1 - x2) * t;
      ring(2, 1) = yc;
    } else {  // a start segment along x does not cross y = yc: start at its midpoint
      t = 0.5f;
      ring(1, 1) = x1 + (x2 - x1) * t;
      ring(2, 1) = y1;
    }
  }

  // Walk one step of the measure per point.
  if (wl_ptno >= 2) {
    const float step = total / static_cast<float>(is_open ? wl_ptno - 1 : wl_ptno);
    if (!(step > 0))
      stop_points(lis, header, "       the loop has no length or area to place its points on");
    for (int i = 2; i <= wl_ptno; ++i) {
      float E = (1 - t) * meas[w];
      while (step > E) {
        if (w == nseg) {
          if (is_open) break;  // an open loop ends on its last segment
          w = 1;
        } else {
          ++w;
        }
        E += meas[w];
      }
      const float m = meas[w];
      t = m != 0 ? 1 - (E - step) / m : 1.0f;
      if (is_open && i == wl_ptno) {
        w = nseg;
        t = 1;
      }
      ring(1, i) = seg(1, w) + (seg(3, w) - seg(1, w)) * t;
      ring(2, i) = seg(2, w) + (seg(4, w) - seg(2, w)) * t;
    }
  }

  // The extreme points keep the loop's extent in x.
  int imin = 1, imax = 1;
  for (int i = 1; i <= wl_ptno; ++i) {
    if (ring(1, i) <= ring(1, imin)) imin = i;
  }
  ring(1, imin) = xmin;
  for (int i = 1; i <= wl_ptno; ++i) {
    if (ring(1, i) >= ring(1, imax)) imax = i;
  }
  ring(1, imax) = xmax;
}

}  // namespace

void cspointsgen_length(int lis, int noelmhalfwl, int open, const FArray<float, 2>& segments, int wl_ptno,
                        FArray<float, 2>& ring) {
  cspointsgen(lis, "ERROR: Detected in cspointsgen_length:            ", Measure::Length, noelmhalfwl, open,
              segments, wl_ptno, ring);
}

void cspointsgen_area(int lis, int noelmhalfwl, int open, const FArray<float, 2>& segments, int wl_ptno,
                      FArray<float, 2>& ring) {
  cspointsgen(lis, "ERROR: Detected in cspointsgen_area:            ", Measure::Area, noelmhalfwl, open, segments,
              wl_ptno, ring);
}

}  // namespace kelvo::setup
