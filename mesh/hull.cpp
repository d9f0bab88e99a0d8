// Hull patch meshing: the part of every patch below the still-water plane (mesh_hull) and the
// part above it (mesh_sheets), each into a structured grid of NBX+1 by NBZ+1 nodes.
//
// A patch is a row of curves from its first end curve to its last; the points of a curve run
// upward. The column of a curve is the run of its points on one side of z = 0, ending in the
// waterline point; end columns without such a run become the point where the line joining two
// neighbouring curves crosses z = 0. Columns are redistributed along the girth, then every row
// of nodes along the patch, all by equal chord length.
#include <algorithm>
#include <cmath>
#include <limits>

#include "mesh/detail.hpp"
#include "mesh/mesh.hpp"

namespace kelvo::mesh {

namespace {

constexpr float DZ_TOL = 1.0e-4f;  // straddling heights closer than this take the point itself

struct HullWork {
  int L = 0;
  FArray<float, 2> cx, cy, cz;           // (L, L): column j holds the column of curve j
  std::vector<float> bx, by, bz, s, wx, wy, wz;
  std::vector<int> count, final_count;   // per curve, 1-based
  [[nodiscard]] bool allocate(int L_, int maxcurv2) {
    L = L_;
    const char* column = "the curve columns of the hull meshing";
    const char* row = "a node row of the hull meshing";
    const char* counts = "the point counts of the hull meshing";
    return detail::try_alloc(column, cx, L, L) && detail::try_alloc(column, cy, L, L) &&
           detail::try_alloc(column, cz, L, L) && detail::try_alloc(row, bx, L) && detail::try_alloc(row, by, L) &&
           detail::try_alloc(row, bz, L) && detail::try_alloc(row, s, L) && detail::try_alloc(row, wx, L) &&
           detail::try_alloc(row, wy, L) && detail::try_alloc(row, wz, L) &&
           detail::try_alloc(counts, count, maxcurv2 + 1) && detail::try_alloc(counts, final_count, maxcurv2 + 1);
  }
  // Redistributes the first n_in nodes of column j to n_out nodes.
  void resample_column(int j, int n_in, int n_out) {
    for (int r = 1; r <= n_in; ++r) {
      bx[r - 1] = cx(r, j);
      by[r - 1] = cy(r, j);
      bz[r - 1] = cz(r, j);
    }
    resample_curve(n_in, bx.data(), by.data(), bz.data(), n_out, s.data(), wx.data(), wy.data(), wz.data());
    for (int r = 1; r <= n_out; ++r) {
      cx(r, j) = bx[r - 1];
      cy(r, j) = by[r - 1];
      cz(r, j) = bz[r - 1];
    }
  }
};

struct PatchSizes {
  int maxnx = 1, maxnz = 1, L = 1;
};

PatchSizes patch_sizes(const PlnPatches& pln, const DefaultValues& d) {
  PatchSizes ps;
  for (int p = 1; p <= pln.npatch; ++p) {
    ps.maxnx = std::max(ps.maxnx, d.NBX(p) + 1);
    ps.maxnz = std::max(ps.maxnz, d.NBZ(p) + 1);
  }
  ps.L = std::max({pln.maxcurv2, pln.maxpts, ps.maxnx, ps.maxnz});
  return ps;
}

[[nodiscard]] bool allocate_grid(PatchGrid& g, const PatchSizes& ps, int npatch, const char* what) {
  g = PatchGrid{};
  if (!(detail::try_alloc(what, g.X, ps.maxnx, ps.maxnz, std::max(npatch, 0)) &&
        detail::try_alloc(what, g.Y, ps.maxnx, ps.maxnz, std::max(npatch, 0)) &&
        detail::try_alloc(what, g.Z, ps.maxnx, ps.maxnz, std::max(npatch, 0)))) {
    g = PatchGrid{};
    return false;
  }
  g.meshed.assign(static_cast<std::size_t>(std::max(npatch, 0)) + 1, false);
  return true;
}

struct PatchResult {
  bool any = false;        // some curve has a part on the meshed side
  bool fully_wet = false;  // every curve has points and all of them at or below z = 0
};

// Meshes one side of patch p (wet: below the plane, dry: above it) into grid g.
PatchResult mesh_patch_side(bool wet, const PlnPatches& pln, int p, int nx, int nz, int end_curve_method,
                            HullWork& w, PatchGrid& g) {
  PatchResult res;
  const int nc = pln.ncurves(p);
  if (nc < 1) return res;
  res.fully_wet = true;
  for (int k = 1; k <= nc; ++k) {
    w.count[k] = 0;
    w.final_count[k] = 0;
    const int n = pln.npts(k, p);
    if (n < 1) {
      res.fully_wet = false;
      continue;
    }
    int h = 0;
    while (h < n && pln.z(h + 1, k, p) <= 0.0f) ++h;
    if (h < n) res.fully_wet = false;
    // waterline point between P(h) and P(h+1)
    float qx = 0, qy = 0, qz = 0;
    if (h > 0 && h < n) {
      const float dz = pln.z(h + 1, k, p) - pln.z(h, k, p);
      const float f = std::fabs(dz) <= DZ_TOL ? 0.0f : -pln.z(h, k, p) / dz;
      qx = pln.x(h, k, p) + f * (pln.x(h + 1, k, p) - pln.x(h, k, p));
      qy = pln.y(h, k, p) + f * (pln.y(h + 1, k, p) - pln.y(h, k, p));
      qz = pln.z(h, k, p) + f * (pln.z(h + 1, k, p) - pln.z(h, k, p));
    }
    int m = 0;
    auto put = [&](float px, float py, float pz) {
      ++m;
      w.cx(m, k) = px;
      w.cy(m, k) = py;
      w.cz(m, k) = pz;
    };
    if (wet) {
      if (h == 0) continue;
      if (h < n) put(qx, qy, qz);
      for (int j = h; j >= 1; --j) put(pln.x(j, k, p), pln.y(j, k, p), pln.z(j, k, p));
    } else {
      if (h == n) continue;
      const int lo = h == 0 ? 1 : h + 1;
      for (int j = n; j >= lo; --j) put(pln.x(j, k, p), pln.y(j, k, p), pln.z(j, k, p));
      if (h > 0) put(qx, qy, qz);
    }
    w.count[k] = m;
  }
  int k1 = 0, k2 = 0;
  for (int k = 1; k <= nc; ++k)
    if (w.count[k] > 0) {
      if (k1 == 0) k1 = k;
      k2 = k;
    }
  if (k1 == 0) return res;
  res.any = true;

  // End column that is a single point: where the line between curve `own` (which has a part
  // on the meshed side) and its neighbour `nb` crosses z = 0.
  auto point_column = [&](int col, int own, int nb) {
    float qx, qy, qz;
    const int n_own = pln.npts(own, p), n_nb = pln.npts(nb, p);
    if (wet) {
      const float xw = pln.x(1, own, p), yw = pln.y(1, own, p), zw = pln.z(1, own, p);
      float f = 0.0f, xd = xw, yd = yw, zd = zw;
      if (n_nb >= 1) {
        xd = pln.x(1, nb, p);
        yd = pln.y(1, nb, p);
        zd = pln.z(1, nb, p);
        if (std::fabs(zd - zw) > DZ_TOL) f = -zw / (zd - zw);
      }
      qx = xw + f * (xd - xw);
      qy = yw + f * (yd - yw);
      qz = zw + f * (zd - zw);
    } else {
      // Pa on the curve that becomes the point column, Pb on its neighbour with a dry part
      const float xb = pln.x(n_own, own, p), yb = pln.y(n_own, own, p), zb = pln.z(n_own, own, p);
      float xa = xb, ya = yb, za = zb;
      if (n_nb >= 1) {
        xa = pln.x(n_nb, nb, p);
        ya = pln.y(n_nb, nb, p);
        za = pln.z(n_nb, nb, p);
      }
      const float f = std::fabs(zb - za) <= DZ_TOL ? 0.0f : za / (zb - za);
      qx = xa + (xa - xb) * f;
      qy = ya + (ya - yb) * f;
      qz = 0.0f;
    }
    for (int r = 1; r <= nz; ++r) {
      w.cx(r, col) = qx;
      w.cy(r, col) = qy;
      w.cz(r, col) = qz;
    }
    w.count[col] = 1;
    w.final_count[col] = nz;
  };

  int fc, lc;
  bool first_curve, last_curve;
  if (k1 == 1) {
    fc = 1;
    first_curve = true;
    w.resample_column(1, w.count[1], nz);
    w.final_count[1] = nz;
  } else {
    fc = k1 - 1;
    first_curve = false;
    point_column(fc, k1, fc);
  }
  if (k2 == nc) {
    lc = nc;
    last_curve = true;
    if (lc != fc) w.resample_column(lc, w.count[lc], nz);
    w.final_count[lc] = nz;
  } else {
    lc = k2 + 1;
    last_curve = false;
    point_column(lc, k2, lc);
  }

  for (int S = fc + 1; S <= lc - 1; ++S) {
    if (w.count[S] == 0) continue;
    const float xS = wet ? pln.x(1, S, p) : w.cx(w.count[S], S);
    int na = nz, nf = nz;
    if (first_curve) {
      na = 0;
      for (int r = 1; r <= nz; ++r)
        if (w.cx(r, fc) >= xS) ++na;
    }
    if (last_curve) {
      nf = 0;
      for (int r = 1; r <= nz; ++r)
        if (w.cx(r, lc) <= xS) ++nf;
    }
    if (na == 0 || nf == 0) {
      w.count[S] = 0;
      continue;
    }
    if (end_curve_method == 0) na = nf = nz;
    w.final_count[S] = std::min(na, nf);
    w.resample_column(S, w.count[S], w.final_count[S] < nz ? w.final_count[S] + 1 : nz);
  }

  for (int r = 1; r <= nz; ++r) {
    int m = 0;
    for (int j = 1; j <= nc; ++j) {
      if (w.count[j] == 0 || w.final_count[j] < r) continue;
      w.bx[m] = w.cx(r, j);
      w.by[m] = w.cy(r, j);
      w.bz[m] = w.cz(r, j);
      ++m;
    }
    resample_curve(m, w.bx.data(), w.by.data(), w.bz.data(), nx, w.s.data(), w.wx.data(), w.wy.data(),
                   w.wz.data());
    for (int i = 1; i <= nx; ++i) {
      g.X(i, r, p) = w.bx[i - 1];
      g.Y(i, r, p) = w.by[i - 1];
      g.Z(i, r, p) = w.bz[i - 1];
    }
  }
  g.meshed[p] = true;
  return res;
}

}  // namespace

int mesh_hull(PlnPatches& pln, const Placement& pl, const DefaultValues& d, PatchGrid& wet) {
  const PatchSizes ps = patch_sizes(pln, d);
  HullWork w;
  if (!w.allocate(ps.L, pln.maxcurv2) || !allocate_grid(wet, ps, pln.npatch, "the node grids of the wet hull")) {
    wet = PatchGrid{};
    return ST_NO_MEMORY_HULL;
  }
  for (int p = 1; p <= pln.npatch; ++p) {
    for (int k = 1; k <= pln.ncurves(p); ++k)
      for (int j = 1; j <= pln.npts(k, p); ++j) transform_point(pln.x(j, k, p), pln.y(j, k, p), pln.z(j, k, p), pl);
    int& code = pln.ptype(p);
    if (code == 2) continue;
    const PatchResult r = mesh_patch_side(true, pln, p, d.NBX(p) + 1, d.NBZ(p) + 1, d.END_CURVE_METHOD(p), w, wet);
    if (!r.any) {
      if (code == 1 || code == 10) code = 2;
      else if (code == -1 || code == -10) code = 4;
    } else if (r.fully_wet) {
      if (code == 1 || code == 10) code = 0;
      else if (code == -1 || code == -10) code = -2;
    }
  }
  return 0;
}

int mesh_sheets(const PlnPatches& pln, const DefaultValues& d, PatchGrid& dry, bool& has_dry) {
  has_dry = true;
  float xmin = std::numeric_limits<float>::max(), xmax = -std::numeric_limits<float>::max();
  float zmax = -std::numeric_limits<float>::max();
  for (int p = 1; p <= pln.npatch; ++p)
    for (int k = 1; k <= pln.ncurves(p); ++k)
      for (int j = 1; j <= pln.npts(k, p); ++j) {
        xmin = std::min(xmin, pln.x(j, k, p));
        xmax = std::max(xmax, pln.x(j, k, p));
        zmax = std::max(zmax, pln.z(j, k, p));
      }
  if (!(zmax >= 1.0e-4f * (xmax - xmin))) {
    has_dry = false;
    return 0;
  }
  const PatchSizes ps = patch_sizes(pln, d);
  HullWork w;
  if (!w.allocate(ps.L, pln.maxcurv2) || !allocate_grid(dry, ps, pln.npatch, "the node grids of the dry hull")) {
    dry = PatchGrid{};
    return ST_NO_MEMORY_HULL;
  }
  for (int p = 1; p <= pln.npatch; ++p) {
    const int code = pln.ptype(p);
    if (code == 0 || code == -2) continue;
    (void)mesh_patch_side(false, pln, p, d.NBX(p) + 1, d.NBZ(p) + 1, d.END_CURVE_METHOD(p), w, dry);
  }
  return 0;
}

}  // namespace kelvo::mesh
