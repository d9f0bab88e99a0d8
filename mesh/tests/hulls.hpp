#pragma once
// Small patch descriptions for the tests: patches built from lists of curves, and the
// analytic hulls of the shipped examples.
#include <algorithm>
#include <cmath>
#include <vector>

#include "mesh/mesh.hpp"

namespace kelvo::mesh::testing {

struct Pt {
  float x, y, z;
};
using Curve = std::vector<Pt>;
struct Patch {
  int ptype;
  std::vector<Curve> curves;
};

inline PlnPatches make_pln(const std::vector<Patch>& patches, int isym = 1, float x_ap = 0.0f, float x_fp = 1.0f) {
  int maxpts = 0, maxc = 0;
  for (const Patch& p : patches) {
    maxc = std::max(maxc, static_cast<int>(p.curves.size()));
    for (const Curve& c : p.curves) maxpts = std::max(maxpts, static_cast<int>(c.size()));
  }
  PlnPatches pln;
  (void)pln.allocate(static_cast<int>(patches.size()), maxpts, maxc + 2);
  pln.isym = isym;
  pln.x_ap = x_ap;
  pln.x_fp = x_fp;
  for (int p = 1; p <= pln.npatch; ++p) {
    const Patch& pa = patches[p - 1];
    pln.ptype(p) = pa.ptype;
    pln.ncurves(p) = static_cast<int>(pa.curves.size());
    for (int k = 1; k <= pln.ncurves(p); ++k) {
      const Curve& c = pa.curves[k - 1];
      pln.npts(k, p) = static_cast<int>(c.size());
      for (int j = 1; j <= pln.npts(k, p); ++j) {
        pln.x(j, k, p) = c[j - 1].x;
        pln.y(j, k, p) = c[j - 1].y;
        pln.z(j, k, p) = c[j - 1].z;
      }
    }
  }
  return pln;
}

// Port half of a Wigley hull, y = B/2 (1 - (2x/L)^2)(1 - (z/T)^2) below the waterline and
// wall-sided above it up to the freeboard F; baseline z = 0, waterline z = T. Curves run from
// the bow (x = L/2) to the stern, points from the keel upward.
inline Patch wigley_patch(float L, float B, float T, float F, int ncurves, int npts_below, int npts_above) {
  Patch p{1, {}};
  for (int k = 0; k < ncurves; ++k) {
    const float xi = 1.0f - 2.0f * static_cast<float>(k) / static_cast<float>(ncurves - 1);  // 1 .. -1
    const float x = xi * L / 2.0f, half = B / 2.0f * (1.0f - xi * xi);
    Curve c;
    for (int j = 0; j < npts_below; ++j) {
      const float zeta = -1.0f + static_cast<float>(j) / static_cast<float>(npts_below - 1);  // -1 .. 0
      c.push_back({x, half * (1.0f - zeta * zeta), T + zeta * T});
    }
    for (int j = 1; j <= npts_above; ++j)
      c.push_back({x, half, T + F * static_cast<float>(j) / static_cast<float>(npts_above)});
    p.curves.push_back(c);
  }
  return p;
}

// Port half of a sphere of radius R centred on the waterline (z = T in the patch frame, with
// T = R so that the baseline is the bottom): sections x = R cos(t) from the front to the back,
// points along each half circle from the bottom up to the top, above the waterline included.
inline Patch sphere_patch(float R, int ncurves, int npts) {
  Patch p{1, {}};
  const float pi = 3.14159265f;
  for (int k = 0; k < ncurves; ++k) {
    const float t = pi * static_cast<float>(k) / static_cast<float>(ncurves - 1);
    const float x = R * std::cos(t), r = R * std::sin(t);
    Curve c;
    for (int j = 0; j < npts; ++j) {
      const float a = -pi / 2.0f + pi * static_cast<float>(j) / static_cast<float>(npts - 1);
      c.push_back({x, r * std::cos(a), R + r * std::sin(a)});
    }
    p.curves.push_back(c);
  }
  return p;
}

}  // namespace kelvo::mesh::testing
