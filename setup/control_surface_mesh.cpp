// The control surface from horizontal cuts of the wet hull, and the control-surface stage of
// the set-up run.
#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <vector>

#include "input/program_inputs.hpp"
#include "panel_model/panel_model.hpp"
#include "setup/control_surface.hpp"
#include "setup/control_surface_detail.hpp"

namespace kelvo::setup {

namespace {

namespace pm = panel_model;

constexpr const char* kHeader = "ERROR: Detected in gencsmesh_new:         ";
constexpr float kTiny = 1.1754944e-38f;  // smallest normal single-precision value
constexpr float kHuge = std::numeric_limits<float>::max();
constexpr int kMaxBottomRings = 1000000;

[[noreturn]] void stop_new(int lis, const char* message) { cs_detail::stop_with(lis, kHeader, {message}); }

float ipow(float x, int e) {
  float r = 1.0f;
  for (int n = 0; n < e; ++n) r *= x;
  return r;
}

struct RingBox {
  float xmin = kHuge, xmax = -kHuge, ymin = kHuge, ymax = -kHuge;
};
RingBox ring_box(const FArray<float, 2>& ring, int n) {
  RingBox b;
  for (int i = 1; i <= n; ++i) {
    b.xmin = std::min(b.xmin, ring(1, i));
    b.xmax = std::max(b.xmax, ring(1, i));
    b.ymin = std::min(b.ymin, ring(2, i));
    b.ymax = std::max(b.ymax, ring(2, i));
  }
  return b;
}

}  // namespace

void offset_level_chains(float f, int nseg, const FArray<int, 2>& seg_link, const FArray<float, 2>& cut_nrm,
                         const FArray<float, 1>& cut_size, FArray<float, 3>& cut_seg, FArray<int, 1>& seg_group) {
  for (int i = 1; i <= nseg; ++i) {
    const int p = seg_link(1, i);
    const float m = f * cut_size(i);
    if (p == -1) {
      cut_seg(1, 1, i) += m;
    } else {
      // the shared vertex moves along the mean of the two normals (which point into the hull)
      const float vx = cut_nrm(1, p) + cut_nrm(1, i), vy = cut_nrm(2, p) + cut_nrm(2, i);
      const float vl = cs_detail::hypot2(vx, vy);
      if (vl < kTiny) {  // opposite normals: no direction to move in, the segment is dropped
        seg_group(i) = 0;
        continue;
      }
      const float ax = cut_seg(1, 1, i) - m * vx / vl, ay = cut_seg(2, 1, i) - m * vy / vl;
      cut_seg(1, 1, i) = ax;
      cut_seg(2, 1, i) = ay;
      cut_seg(1, 2, p) = ax;
      cut_seg(2, 2, p) = ay;
    }
    if (seg_link(2, i) == -1) cut_seg(1, 2, i) -= m;
  }
}

// One smoothing pass: a point between two segments whose lengths differ by more than a factor
// 2 moves to the mean of their midpoints; the first point (and the last of an open ring) stays,
// and the extreme points keep the ring's extent in x.
void smooth_ring(FArray<float, 2>& ring, int n, bool is_open) {
  if (n < 2) return;
  const int nsegs = is_open ? n - 1 : n;
  std::vector<float> mx(nsegs + 1), my(nsegs + 1), len(nsegs + 1);
  for (int k = 1; k <= nsegs; ++k) {
    const int k1 = k == n ? 1 : k + 1;
    mx[k] = (ring(1, k) + ring(1, k1)) / 2;
    my[k] = (ring(2, k) + ring(2, k1)) / 2;
    len[k] = cs_detail::hypot2(ring(1, k1) - ring(1, k), ring(2, k1) - ring(2, k));
  }
  FArray<float, 2> next(ring);
  const int last = is_open ? n - 2 : n - 1;
  for (int k = 1; k <= last; ++k) {
    // the ratio len(k + 1) / len(k); after a segment of no length any longer one counts as
    // more than twice as long, and two of no length as alike
    const bool uneven = len[k] > 0 ? (len[k + 1] / len[k] > 2 || len[k + 1] / len[k] < 0.5f) : len[k + 1] > 0;
    if (uneven) {
      next(1, k + 1) = (mx[k] + mx[k + 1]) / 2;
      next(2, k + 1) = (my[k] + my[k + 1]) / 2;
    }
  }
  const RingBox old = ring_box(ring, n);
  int imin = 1, imax = 1;
  for (int i = 2; i <= n; ++i) {
    if (next(1, i) < next(1, imin)) imin = i;
    if (next(1, i) > next(1, imax)) imax = i;
  }
  next(1, imin) = old.xmin;
  next(1, imax) = old.xmax;
  ring = std::move(next);
}

void gencsmesh_new(int lis, const FArray<int, 1>& CSNOELM, const FArray<float, 1>& CSDIMFACTOR, int npatch,
                   float T) {
  ControlSurfaceModule& cs = control_surface;
  const pm::Grid& g = pm::grid;
  const float q = CSDIMFACTOR(4);
  if (q > 1.2f) stop_new(lis, "vertical growth ratio is not allowed to be larger than 1.2!");
  const int nlev = CSNOELM(2);
  const float D = CSDIMFACTOR(3) * T;
  // Inputs for which the levels or the bottom rings have no defined value.
  if (nlev < 1) stop_new(lis, "the number of cut layers CSNOELM(2) must be at least 1!");
  if (!(D > 0)) stop_new(lis, "the depth factor CSDIMFACTOR(3) times the draught must be positive!");
  if (!(q > 0)) stop_new(lis, "the vertical growth ratio CSDIMFACTOR(4) must be positive!");

  // Cut levels: layer k is dz1 q^(k - 1) thick, the last level at -D (even layers for q^n = 1).
  cs.cs_level_z.resize(nlev + 1);
  FArray<float, 1>& z = cs.cs_level_z;
  z(1) = 0;
  const float den = ipow(q, nlev) - 1;
  if (den == 0.0f) {
    for (int k = 1; k <= nlev; ++k) z(k + 1) = -D * static_cast<float>(k) / static_cast<float>(nlev);
  } else {
    const float dz1 = (q - 1) * D / den;
    for (int k = 1; k <= nlev; ++k) z(k + 1) = -dz1 * (ipow(q, k) - 1) / (q - 1);
  }

  // Cut arrays sized by the active hull cells, an upper bound for the segments of any level.
  int npw = 0;
  {
    int off = 0;
    for (int p = 1; p <= npatch; ++p) {
      if (g.KP(p) != panel_model::kFreeSurfaceSheet)
        for (int k = off + 1; k <= off + g.NP(p); ++k) npw += g.indom(k) != 0 ? 1 : 0;
      off += g.NP(p);
    }
  }
  FArray<float, 2> cut_nrm;
  FArray<float, 1> cut_size;
  FArray<float, 3> cut_seg, seg1;
  FArray<int, 1> group1, order1;
  try {
    cut_nrm.resize(2, npw);
    cut_size.resize(npw);
    cut_seg.resize(2, 2, npw);
    seg1.resize(2, 2, npw);
    group1.resize(npw);
    order1.resize(npw);
  } catch (const std::bad_alloc&) {
    stop_new(lis, "Cannot allocate memory for arrays! ");
  }

  // Level loop: cut, chain, offset away from the hull, merge into the loop store.
  int nseg1 = 0;
  for (int k = 1; k <= nlev + 1; ++k) {
    int nseg = 0, ngroup = 0;
    intpan(lis, npatch, z(k), npw, nseg, cut_nrm, cut_size, cut_seg);
    FArray<int, 1> seg_group(nseg), seg_order(nseg);
    FArray<int, 2> seg_link(2, nseg);
    cleanseg(lis, nseg, cut_nrm, cut_seg, ngroup, seg_group, seg_order, seg_link, z(k));
    offset_level_chains(CSDIMFACTOR(1), nseg, seg_link, cut_nrm, cut_size, cut_seg, seg_group);
    if (k == 1) {
      nseg1 = nseg;
      for (int i = 1; i <= nseg; ++i) {
        group1(i) = seg_group(i);
        order1(i) = seg_order(i);
        for (int e = 1; e <= 2; ++e)
          for (int d = 1; d <= 2; ++d) seg1(d, e, i) = cut_seg(d, e, i);
      }
      cs.cs_loops.clear();
      cs.nloop = 0;
    }
    csloopupdate(nseg, cut_seg, seg_group, seg_order);
  }
  csloopupdate(nseg1, seg1, group1, order1);
  const int nloop = cs.nloop = static_cast<int>(cs.cs_loops.size());

  // Loop sizes: the longest loop gets CSNOELM(1) elements on its half.
  std::vector<float> loop_len(nloop + 1, 0.0f);
  std::vector<int> noelmhalfwl(nloop + 1, 0);
  cs.cs_loop_open.resize(nloop);
  cs.wl_ptno.resize(nloop);
  cs.cs_loop_nlev.resize(nloop);
  cs.cs_loop_nbot.resize(nloop);
  float lmax = 0;
  for (int j = 1; j <= nloop; ++j) {
    const FArray<float, 2>& s = cs.cs_loops[j - 1];
    const int n = static_cast<int>(s.extent(2));
    for (int v = 1; v <= n; ++v) loop_len[j] += cs_detail::hypot2(s(3, v) - s(1, v), s(4, v) - s(2, v));
    cs.cs_loop_open(j) = n > 0 && cs_detail::hypot2(s(1, 1) - s(3, n), s(2, 1) - s(4, n)) > 0 ? 1 : 0;
    if (cs.cs_loop_open(j) == 1) loop_len[j] *= 2;
    lmax = std::max(lmax, loop_len[j]);
  }
  int npt_max = 0;
  for (int j = 1; j <= nloop; ++j) {
    noelmhalfwl[j] = lmax > 0 ? static_cast<int>(loop_len[j] / lmax * static_cast<float>(CSNOELM(1))) : 0;
    cs.wl_ptno(j) = cs.cs_loop_open(j) == 1 ? noelmhalfwl[j] + 1 : 2 * noelmhalfwl[j];
    npt_max = std::max(npt_max, cs.wl_ptno(j));
    cs.cs_loop_nlev(j) = nlev + 1;
  }
  try {
    cs.cs_wall_pts.resize(2, npt_max, nlev + 1, nloop);
  } catch (const std::bad_alloc&) {
    stop_new(lis, "Cannot allocate memory for arrays! ");
  }

  // Wall rings: points along each loop, smoothed, the same at every level.
  const float s = CSDIMFACTOR(2);
  for (int j = 1; j <= nloop; ++j) {
    const int np = cs.wl_ptno(j);
    FArray<float, 2> ring(2, np);
    if (s <= 2.0f)
      cspointsgen_length(lis, noelmhalfwl[j], cs.cs_loop_open(j), cs.cs_loops[j - 1], np, ring);
    else
      cspointsgen_area(lis, noelmhalfwl[j], cs.cs_loop_open(j), cs.cs_loops[j - 1], np, ring);
    if (s > 5.0f) stop_new(lis, "smoothing too much, this factor is not allowed to be larger than 5.0");
    for (int pass = 1; pass <= static_cast<int>(s) - 1; ++pass) smooth_ring(ring, np, cs.cs_loop_open(j) == 1);
    for (int l = 1; l <= nlev + 1; ++l)
      for (int i = 1; i <= np; ++i) {
        cs.cs_wall_pts(1, i, l, j) = ring(1, i);
        cs.cs_wall_pts(2, i, l, j) = ring(2, i);
      }
  }

  // Bottom rings continue the vertical spacing grown by one more factor q.
  int nbot_max = 0;
  const float last_layer = z(nlev) - z(nlev + 1);
  for (int j = 1; j <= nloop; ++j) {
    const int np = cs.wl_ptno(j);
    int nb = 0;
    if (np > 0) {
      FArray<float, 2> deep(2, np);
      for (int i = 1; i <= np; ++i) {
        deep(1, i) = cs.cs_wall_pts(1, i, nlev + 1, j);
        deep(2, i) = cs.cs_wall_pts(2, i, nlev + 1, j);
      }
      const RingBox b = ring_box(deep, np);
      const float hx = (b.xmax - b.xmin) / 2;
      float hy = b.ymax - b.ymin;
      if (cs.cs_loop_open(j) == 0) hy /= 2;
      const float rings = std::min(hx, hy) / last_layer / q;
      if (!(rings < static_cast<float>(kMaxBottomRings))) stop_new(lis, "Cannot allocate memory for arrays! ");
      nb = static_cast<int>(rings);
    }
    cs.cs_loop_nbot(j) = nb;
    nbot_max = std::max(nbot_max, nb);
  }
  try {
    cs.cs_bottom_pts.resize(2, npt_max, nbot_max + 1, nloop);
  } catch (const std::bad_alloc&) {
    stop_new(lis, "Cannot allocate memory for arrays! ");
  }
  for (int j = 1; j <= nloop; ++j) {
    const int np = cs.wl_ptno(j), nb = cs.cs_loop_nbot(j);
    if (np < 1) continue;
    FArray<float, 2> deep(2, np), line(2, np);
    for (int i = 1; i <= np; ++i) {
      deep(1, i) = cs.cs_wall_pts(1, i, nlev + 1, j);
      deep(2, i) = cs.cs_wall_pts(2, i, nlev + 1, j);
    }
    csbottomline(cs.cs_loop_open(j), np, deep, line);
    for (int i = 1; i <= np; ++i)
      for (int d = 1; d <= 2; ++d) {
        cs.cs_bottom_pts(d, i, 1, j) = deep(d, i);
        cs.cs_bottom_pts(d, i, nb + 1, j) = line(d, i);
        for (int m = 1; m <= nb - 1; ++m)
          cs.cs_bottom_pts(d, i, m + 1, j) =
              deep(d, i) + static_cast<float>(m) * (line(d, i) - deep(d, i)) / static_cast<float>(nb);
      }
  }

  // The side file first: the element tables release the rings.
  write_t7304();
  gencselem(lis);
  cs.cs_level_z = FArray<float, 1>();
  cs.cs_loop_nlev = FArray<int, 1>();
}

void control_surface_stage(int lis, const input::SetupInput& in, float draught) {
  if (in.CSNOELM(3) > 1) {
    getcsdim(lis, in.CSDIMFACTOR);
    gencsmesh(lis, control_surface.csbox, in.CSNOELM, in.CSDIMFACTOR(4));
  } else {
    gencsmesh_new(lis, in.CSNOELM, in.CSDIMFACTOR, pm::grid.npatch, draught);
  }
}

}  // namespace kelvo::setup
