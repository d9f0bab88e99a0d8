// Control surface by the box method: the elliptic cylinder around the wet hull, from z = 0
// down to the depth csh, closed by a flat bottom; one quarter is meshed and mirrored.
#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <new>
#include <vector>

#include "panel_model/panel_model.hpp"
#include "platform/file_helpers.hpp"
#include "platform/rounded_pi.hpp"
#include "setup/control_surface.hpp"
#include "setup/control_surface_detail.hpp"

namespace kelvo::setup {

ControlSurfaceModule control_surface;

namespace {

namespace pm = panel_model;
using cs_detail::stop_with;
using cs_detail::tri_area_sq;

constexpr float kHalfPi = rounded_pi::kHalfPi;  // pi / 2 in single precision
constexpr float kHuge = std::numeric_limits<float>::max();

float ipow(float x, int e) {
  float r = 1.0f;
  for (int n = 0; n < e; ++n) r *= x;
  return r;
}

[[noreturn]] void stop_gencsmesh_memory(int lis) {
  stop_with(lis, "ERROR: Detected in gencsmesh: ", {"  Cannot allocate memory for arrays! "});
}

// The work arrays of one call of gencsmesh.
struct BoxWork {
  FArray<float, 2> cs_ring;       // (2, nq + 1) quarter ring relative to the centre
  FArray<float, 1> box_level_z;   // (nv + 1)
  FArray<float, 2> q_normals;     // (3, ne)
  FArray<float, 2> q_centroids;   // (3, ne)
  FArray<float, 1> q_areas;       // (ne)
  FArray<float, 2> q_wl_normals;  // (2, nq)
  FArray<float, 2> q_wl_points;   // (2, nq)
  FArray<float, 1> q_wl_lengths;  // (nq)
  FArray<float, 3> bottom_grid;   // (2, nq + 1, nb + 1); m = 1 the inner line
};

// Card writes of the side file; a failed write stops the run.
struct SideFile {
  int lis = 6;
  int unit = 0;
  const char* header = "";
  void card(const char* name, const std::vector<float>& v) const {
    if (write_fem_card(unit, name, v) != 0)
      stop_with(lis, header, {"  Cannot write the control-surface mesh file T7304.FEM", fio::last_iomsg()});
  }
};

// The side file of the box method: the quarters as nodes and four-node elements, with the
// load side of every element on the same side of the surface (factor p).
void write_box_side_file(int lis, const ControlSurfaceBox& box, const BoxWork& w, int nq, int nv, int nb,
                         int nquarter) {
  const int unit = GET_FREE_UNIT();
  fio::OpenSpec open_spec;
  open_spec.file = kSideFileName;
  open_spec.status = "REPLACE";
  open_spec.form = "FORMATTED";
  const char* header = "ERROR: Detected in gencsmesh: ";
  if (fio::OPEN(unit, open_spec) != 0)
    stop_with(lis, header, {"  Cannot open the control-surface mesh file T7304.FEM", fio::last_iomsg()});
  const SideFile f{lis, unit, header};
  const float sx[4] = {1, -1, 1, -1}, sy[4] = {1, 1, -1, -1};
  f.card("IDENT", {1, 7304, 0, 0});
  const int nring = nq + 1;
  float n = 0;
  for (int q = 1; q <= nquarter; ++q)
    for (int k = 1; k <= nv + 1; ++k)
      for (int j = 1; j <= nring; ++j) {
        n += 1;
        f.card("GNODE", {n, n, 6, 123456});
        f.card("GCOORD", {n, sx[q - 1] * w.cs_ring(1, j) + box.csx0, sy[q - 1] * w.cs_ring(2, j) + box.csy0,
                          w.box_level_z(k)});
      }
  const int ns = nquarter * nring * (nv + 1);
  for (int q = 1; q <= nquarter; ++q)
    for (int m = 1; m <= nb + 1; ++m)
      for (int j = 1; j <= nring; ++j) {
        n += 1;
        f.card("GNODE", {n, n, 6, 123456});
        f.card("GCOORD", {n, sx[q - 1] * w.bottom_grid(1, j, m) + box.csx0,
                          sy[q - 1] * w.bottom_grid(2, j, m) + box.csy0, w.box_level_z(nv + 1)});
      }
  auto side_node = [&](int q, int k, int j) {
    return static_cast<float>((q - 1) * nring * (nv + 1) + (k - 1) * nring + j);
  };
  auto bottom_node = [&](int q, int m, int j) {
    return static_cast<float>(ns + (q - 1) * nring * (nb + 1) + (m - 1) * nring + j);
  };
  auto element = [&](float l, float n1, float n2, float n3, float n4, float p) {
    f.card("GELMNT1", {l, l, 24, 0, n1, n2, n3, n4});
    f.card("BEUSLO", {1, 3, 0, 0, l, 1, 0, 1, p, 0, 0, 0});
    f.card("GELREF1", {l, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  };
  float l = 0;
  for (int q = 1; q <= nquarter; ++q) {
    const float p = (q == 1 || q == 4) ? 1.0f : -1.0f;
    for (int k = 1; k <= nv; ++k)
      for (int j = 1; j <= nq; ++j)
        element(l += 1, side_node(q, k, j + 1), side_node(q, k, j), side_node(q, k + 1, j),
                side_node(q, k + 1, j + 1), p);
  }
  for (int q = 1; q <= nquarter; ++q) {
    const float p = (q == 1 || q == 4) ? -1.0f : 1.0f;
    for (int m = 1; m <= nb; ++m)
      for (int j = 1; j <= nq; ++j)
        element(l += 1, bottom_node(q, m, j + 1), bottom_node(q, m, j), bottom_node(q, m + 1, j),
                bottom_node(q, m + 1, j + 1), p);
  }
  f.card("BNBCD", {1, 6, 4, 4, 4, 4, 4, 4});
  f.card("IEND", {0, 0, 0, 0});
  if (fio::CLOSE(unit) != 0)
    stop_with(lis, header, {"  Cannot close the control-surface mesh file T7304.FEM", fio::last_iomsg()});
}

}  // namespace

void getcsdim(int lis, const FArray<float, 1>& CSDIMFACTOR) {
  const pm::Grid& g = pm::grid;
  ControlSurfaceBox& box = control_surface.csbox;
  box.isym = g.isym;
  box.flag2 = 0;
  float xmin = kHuge, xmax = -kHuge, ymin = g.isym == 1 ? 0.0f : kHuge, ymax = -kHuge, zmin = kHuge, zmax = -kHuge;
  auto wet_elements = [&](auto&& visit) {
    int off = 0;
    for (int p = 1; p <= g.npatch; ++p) {
      if (g.MP(p) == 1)
        for (int k = off + 1; k <= off + g.NP(p); ++k)
          if (g.indom(k) != 0) visit(k);
      off += g.NP(p);
    }
  };
  wet_elements([&](int k) {
    xmin = std::min(xmin, g.xct(1, k));
    xmax = std::max(xmax, g.xct(1, k));
    ymin = std::min(ymin, g.xct(2, k));
    ymax = std::max(ymax, g.xct(2, k));
    zmin = std::min(zmin, g.xct(3, k));
    zmax = std::max(zmax, g.xct(3, k));
  });
  box.csh = CSDIMFACTOR(3) * (zmax - zmin);
  box.csa = CSDIMFACTOR(1) * (xmax - xmin) * 0.5f;
  box.csb = CSDIMFACTOR(2) * (ymax - ymin);
  if (g.isym != 1) box.csb *= 0.5f;
  box.csx0 = (xmax + xmin) * 0.5f;
  box.csy0 = g.isym == 1 ? 0.0f : (ymax + ymin) * 0.5f;
  // Every corner must lie inside the ellipse; a degenerate box (a zero semi-axis gives 0 / 0
  // for a corner on the centre line) counts as too small.
  wet_elements([&](int k) {
    for (int c = 1; c <= 4; ++c) {
      const float u = (g.panel_corners(c, k) - box.csx0) / box.csa;
      const float v = (g.panel_corners(4 + c, k) - box.csy0) / box.csb;
      if (!(u * u + v * v <= 1.0f))
        stop_with(lis, "ERROR: Detected in getcsdim: ", {"  Control surface is too small to hold the wet hull! "});
    }
  });
}

void gencsmesh(int lis, const ControlSurfaceBox& box, const FArray<int, 1>& CSNOELM, float r) {
  ControlSurfaceModule& cs = control_surface;
  const int nq = std::max(0, static_cast<int>(0.5f * static_cast<float>(CSNOELM(1))));
  const int nv = CSNOELM(2), nb = CSNOELM(3);
  if (nv < 0 || nb < 0)
    stop_with(lis, "ERROR: Detected in gencsmesh: ",
              {"  The numbers of side and bottom rows CSNOELM(2) and CSNOELM(3) must not be negative."});
  const long long ne_ll = static_cast<long long>(nq) * (nv + nb);
  const int nquarter = box.isym == 1 ? 2 : 4;
  const long long ncs1_ll = nquarter * ne_ll;
  const long long grid_ll = 2LL * (nq + 1) * (nb + 1);
  if (ncs1_ll > INT_MAX / 3 || grid_ll > INT_MAX) stop_gencsmesh_memory(lis);
  const int ne = static_cast<int>(ne_ll);

  BoxWork w;
  try {
    w.cs_ring.resize(2, nq + 1);
    w.box_level_z.resize(nv + 1);
    w.q_normals.resize(3, ne);
    w.q_centroids.resize(3, ne);
    w.q_areas.resize(ne);
    w.q_wl_normals.resize(2, nq);
    w.q_wl_points.resize(2, nq);
    w.q_wl_lengths.resize(nq);
    w.bottom_grid.resize(2, nq + 1, nb + 1);
  } catch (const std::bad_alloc&) {
    stop_gencsmesh_memory(lis);
  }

  // Quarter ring on the ellipse from (csa, 0) to (0, csb).
  w.cs_ring(1, 1) = box.csa;
  w.cs_ring(2, 1) = 0;
  w.cs_ring(1, nq + 1) = 0;
  w.cs_ring(2, nq + 1) = box.csb;
  for (int j = 1; j <= nq - 1; ++j) {
    const float t = static_cast<float>(j) * kHalfPi / static_cast<float>(nq);
    const float x = box.csa * std::cos(t);
    const float u = x / box.csa;
    w.cs_ring(1, j + 1) = x;
    w.cs_ring(2, j + 1) = box.csb * std::sqrt(std::max(0.0f, 1 - u * u));
  }

  // Side levels: rows growing by r from the waterline down, dz1 (r^k - 1) / (r - 1); for
  // r^nv = 1 (r = 1 in particular) the formula has no value and the rows are even.
  w.box_level_z(1) = 0;
  if (nv >= 1) {
    const float den = ipow(r, nv) - 1;
    if (den == 0.0f) {
      for (int k = 1; k <= nv; ++k) w.box_level_z(k + 1) = -box.csh * static_cast<float>(k) / static_cast<float>(nv);
    } else {
      const float dz1 = box.csh * (r - 1) / den;
      for (int k = 1; k <= nv; ++k) w.box_level_z(k + 1) = -dz1 * (ipow(r, k) - 1) / (r - 1);
    }
  }
  const float zbot = w.box_level_z(nv + 1);

  // Side panels and waterline segments.
  float L = 0;
  std::vector<float> s(nq + 1, 0.0f);
  for (int j = 1; j <= nq; ++j) {
    const float x = w.cs_ring(1, j), y = w.cs_ring(2, j), x2 = w.cs_ring(1, j + 1), y2 = w.cs_ring(2, j + 1);
    const float dx = x2 - x, dy = y2 - y;
    const float mx = (x + x2) / 2, my = (y + y2) / 2;
    s[j] = std::sqrt(dx * dx + dy * dy);
    L += s[j];
    w.q_wl_points(1, j) = mx;
    w.q_wl_points(2, j) = my;
    w.q_wl_lengths(j) = s[j];
    const float phi = -std::atan(dx / dy);  // on the quarter dy > 0: (cos, sin) = (dy, -dx) / s
    w.q_wl_normals(1, j) = std::cos(phi);
    w.q_wl_normals(2, j) = std::sin(phi);
    for (int k = 1; k <= nv; ++k) {
      const int e = (j - 1) * nv + k;
      const float zk = w.box_level_z(k), zk1 = w.box_level_z(k + 1);
      w.q_centroids(1, e) = mx;
      w.q_centroids(2, e) = my;
      w.q_centroids(3, e) = (zk + zk1) / 2;
      w.q_areas(e) = (zk - zk1) * s[j];
      w.q_normals(1, e) = std::cos(phi);
      w.q_normals(2, e) = std::sin(phi);
      w.q_normals(3, e) = 0;
    }
  }

  // Bottom grid: the deepest ring, the inner line on the x axis from (max(csa - csb, 0), 0) to
  // the centre spaced like the ring points along the ring, evenly between them.
  for (int j = 1; j <= nq + 1; ++j) {
    w.bottom_grid(1, j, nb + 1) = w.cs_ring(1, j);
    w.bottom_grid(2, j, nb + 1) = w.cs_ring(2, j);
  }
  const float wx = std::max(box.csa - box.csb, 0.0f);
  w.bottom_grid(1, 1, 1) = wx;
  w.bottom_grid(1, nq + 1, 1) = 0;
  float S = 0;
  for (int j = 2; j <= nq; ++j) {
    S += s[j - 1];
    w.bottom_grid(1, j, 1) = (1 - S / L) * wx;
  }
  for (int j = 1; j <= nq + 1; ++j) {
    const float xi = w.bottom_grid(1, j, 1), xo = w.cs_ring(1, j), yo = w.cs_ring(2, j);
    for (int m = 2; m <= nb; ++m) {
      w.bottom_grid(1, j, m) = xi + (xo - xi) * static_cast<float>(m - 1) / static_cast<float>(nb);
      w.bottom_grid(2, j, m) = yo * static_cast<float>(m - 1) / static_cast<float>(nb);
    }
  }

  // Bottom panels: two triangles each, area-weighted centroid.
  for (int j = 1; j <= nq; ++j)
    for (int m = 1; m <= nb; ++m) {
      const float g1[2] = {w.bottom_grid(1, j, m), w.bottom_grid(2, j, m)};
      const float g2[2] = {w.bottom_grid(1, j + 1, m), w.bottom_grid(2, j + 1, m)};
      const float g3[2] = {w.bottom_grid(1, j, m + 1), w.bottom_grid(2, j, m + 1)};
      const float g4[2] = {w.bottom_grid(1, j + 1, m + 1), w.bottom_grid(2, j + 1, m + 1)};
      const float a1 = std::sqrt(tri_area_sq(g1, g2, g3)), a2 = std::sqrt(tri_area_sq(g2, g4, g3));
      const int e = nq * nv + (j - 1) * nb + m;
      w.q_areas(e) = a1 + a2;
      for (int d = 0; d < 2; ++d) {
        const float c1 = (g1[d] + g2[d] + g3[d]) / 3, c2 = (g2[d] + g4[d] + g3[d]) / 3;
        // a panel collapsed to a point has no weights: its corners' mean is its centroid
        w.q_centroids(d + 1, e) = a1 + a2 > 0 ? (a1 * c1 + a2 * c2) / (a1 + a2) : (g1[d] + g2[d] + g3[d] + g4[d]) / 4;
      }
      w.q_centroids(3, e) = zbot;
      w.q_normals(1, e) = 0;
      w.q_normals(2, e) = 0;
      w.q_normals(3, e) = -1;
    }

  // Output tables: quarter 1, its mirror images, then moved to the centre of the box.
  cs.NCS1 = static_cast<int>(ncs1_ll);
  cs.NCS2 = nquarter * nq;
  try {
    cs.cs_points.resize(3, cs.NCS1);
    cs.cs_areas.resize(cs.NCS1);
    cs.cs_normals.resize(3, cs.NCS1);
    cs.wl_points.resize(2, cs.NCS2);
    cs.wl_lengths.resize(cs.NCS2);
    cs.wl_normals.resize(2, cs.NCS2);
  } catch (const std::bad_alloc&) {
    stop_gencsmesh_memory(lis);
  }
  const float sx[4] = {1, -1, 1, -1}, sy[4] = {1, 1, -1, -1};
  for (int q = 1; q <= nquarter; ++q) {
    for (int i = 1; i <= ne; ++i) {
      const int o = ne * (q - 1) + i;
      cs.cs_points(1, o) = sx[q - 1] * w.q_centroids(1, i) + box.csx0;
      cs.cs_points(2, o) = sy[q - 1] * w.q_centroids(2, i) + box.csy0;
      cs.cs_points(3, o) = w.q_centroids(3, i);
      cs.cs_areas(o) = w.q_areas(i);
      cs.cs_normals(1, o) = sx[q - 1] * w.q_normals(1, i);
      cs.cs_normals(2, o) = sy[q - 1] * w.q_normals(2, i);
      cs.cs_normals(3, o) = w.q_normals(3, i);
    }
    for (int j = 1; j <= nq; ++j) {
      const int o = nq * (q - 1) + j;
      cs.wl_points(1, o) = sx[q - 1] * w.q_wl_points(1, j) + box.csx0;
      cs.wl_points(2, o) = sy[q - 1] * w.q_wl_points(2, j) + box.csy0;
      cs.wl_lengths(o) = w.q_wl_lengths(j);
      cs.wl_normals(1, o) = sx[q - 1] * w.q_wl_normals(1, j);
      cs.wl_normals(2, o) = sy[q - 1] * w.q_wl_normals(2, j);
    }
  }

  write_box_side_file(lis, box, w, nq, nv, nb, nquarter);
}

}  // namespace kelvo::setup
