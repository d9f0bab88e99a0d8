// The curvature part K of the m-terms by finite differences on the coefficient grid of every
// hull sheet: MJTERM_KAPPA_DRIVER, MJTERM_KAPPA and KAPPA_EDGE.
#include <cmath>
#include <cstddef>
#include <new>
#include <vector>

#include "panel_model/sheet_kinds.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "solver/setup/steady_flow.hpp"
#include "solver/setup/steady_flow_detail.hpp"

namespace kelvo::solver {

namespace {

using panel_model::kHullSheet;
// The smallest normal single-precision value times 2.
constexpr float kSingularArea = 2.3509887e-38f;

struct Vec3 {
  float x = 0, y = 0, z = 0;
};

// Second-order difference of the 3-vector field f (stride `step` between neighbours along
// the direction) at index i of the range i0 .. i1.
Vec3 difference(const float* f, std::ptrdiff_t at, std::ptrdiff_t step, int i, int i0, int i1) {
  // The spacing of neighbours counts as 1 and no grid step is divided out. MJTERM_KAPPA can use
  // this because every product in its numerator and in its area holds one u and one v difference,
  // so the spacing cancels.
  auto v = [&](std::ptrdiff_t o, int c) { return f[3 * (at + o * step) + c]; };
  float d[3];
  for (int c = 0; c < 3; ++c) {
    // At the ends of the range the stencil turns inward, so nothing outside i0 .. i1 is read; the
    // range must hold at least three points. For the values 0, 1, 4 the start gives (0 + 4 - 4) /
    // 2 = 0 and the end (0 - 4 + 12) / 2 = 4, the exact slopes of i * i.
    if (i == i0)
      d[c] = (-3.0f * v(0, c) + 4.0f * v(1, c) - v(2, c)) / 2.0f;
    else if (i == i1)
      d[c] = (v(-2, c) - 4.0f * v(-1, c) + 3.0f * v(0, c)) / 2.0f;
    else
      d[c] = (v(1, c) - v(-1, c)) / 2.0f;
  }
  return {d[0], d[1], d[2]};
}

// The callers rely on this not returning: the code after their checks indexes with the tested
// ranges and divides by the tested area.
[[noreturn]] void kappa_error_head_and_stop(int lis, auto&& detail) {
  steady_line(lis, "ERROR: Error detected in MJTERM_KAPPA:");
  detail();
  STOP_PROGRAM(0);
}

}  // namespace

// With xu, xv, wu, wv as differences of position and velocity along the two grid directions, K =
// (xv x wu + wv x xu) / |xu x xv|. For xu = wu = (1, 0, 0) and xv = wv = (0, 1, 0) the area is 1
// and K = (0, 0, -2).
void MJTERM_KAPPA(int lis, int nu, int nv, const float* xpos, const float* w, float* k, int ibound) {
  // The cast turns a negative ibound into a large unsigned number, so one comparison rejects both
  // sides.
  if (static_cast<unsigned>(ibound) > 1u)
    kappa_error_head_and_stop(lis, [&] {
      steady_line(lis, "ibound should be 0 or 1");
      steady_line(lis, "ibound = ", ibound);
    });
  // ibound = 1 leaves out the outermost ring of points on all four sides; for nu = 8 the range is
  // 2 .. 7. Neither the inputs nor k are touched on that ring.
  const int l0 = ibound + 1, l1 = nu - ibound, j0 = ibound + 1, j1 = nv - ibound;
  // Four points are required in each direction after the ring is removed: nu and nv of at least 4
  // with ibound = 0, and of at least 6 with ibound = 1.
  if (l1 - l0 < 3 || j1 - j0 < 3)
    kappa_error_head_and_stop(lis, [&] {
      steady_line(lis, "Two few panels on sheet in order to use Finite Diff.");
      steady_line(lis, "nu = ", nu);
      steady_line(lis, "nv = ", nv);
    });
  for (int j = j0; j <= j1; ++j) {
    for (int l = l0; l <= l1; ++l) {
      const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(j - 1) * nu + (l - 1);
      const Vec3 xu = difference(xpos, at, 1, l, l0, l1);
      const Vec3 xv = difference(xpos, at, nu, j, j0, j1);
      const Vec3 wu = difference(w, at, 1, l, l0, l1);
      const Vec3 wv = difference(w, at, nu, j, j0, j1);
      const float nx = xu.y * xv.z - xu.z * xv.y;
      const float ny = xu.z * xv.x - xu.x * xv.z;
      const float nz = xu.x * xv.y - xu.y * xv.x;
      const float area = std::sqrt(nx * nx + ny * ny + nz * nz);
      // The area divides all three components below, so parallel or vanishing tangents, as from
      // coinciding points, must stop here.
      if (area < kSingularArea) {
        const float* p = xpos + 3 * at;
        kappa_error_head_and_stop(lis, [&] {
          steady_line(lis, "Singular parameterization detected.");
          steady_line(lis, "xpos(i,j),i,j = ", p[0], p[1], p[2], l, j);
          steady_line(lis, "dxdu = ", xu.x, xu.y, xu.z);
          steady_line(lis, "dxdv = ", xv.x, xv.y, xv.z);
        });
      }
      float* kk = k + 3 * at;
      kk[0] = ((xv.y * wu.z - xv.z * wu.y) + (wv.y * xu.z - wv.z * xu.y)) / area;
      kk[1] = ((xv.z * wu.x - xv.x * wu.z) + (wv.z * xu.x - wv.x * xu.z)) / area;
      kk[2] = ((xv.x * wu.y - xv.y * wu.x) + (wv.x * xu.y - wv.y * xu.x)) / area;
    }
  }
}

void MJTERM_KAPPA_DRIVER(int lis, FArray<float, 2>& kappa, int nsheet, const FArray<int, 1>& type,
                         const FArray<int, 1>& nu, const FArray<int, 1>& nv, const FArray<float, 2>& xct,
                         const FArray<float, 1>& bf_vx, const FArray<float, 1>& bf_vy, const FArray<float, 1>& bf_vz,
                         const FArray<float, 1>& fvx, const FArray<float, 1>& fvy, int /*ntot*/, int /*npoint*/,
                         int /*maxsh*/) {
  // MJTERM_KAPPA leaves the outer ring of a hull sheet unwritten, and other sheets are skipped, so
  // these entries keep this zero.
  kappa.fill(0.0f);
  int offset = 0;
  for (int s = 1; s <= nsheet; ++s) {
    const int n = nu(s) * nv(s);
    if (type(s) == kHullSheet) {
      std::vector<float> w;
      try {
        w.resize(3 * static_cast<std::size_t>(n));
      } catch (const std::bad_alloc&) {
        steady_line(lis, "ERROR: Insufficient memory for allocation of arrays in MJTERM_KAPPA_DRIVER");
        STOP_PROGRAM(0);
      }
      // The velocity is that of the frame minus the base flow, the opposite sign to the one in
      // prelim_mterm_rhs. The frame has no vertical part, which leaves -bf_vz for the third
      // component.
      for (int c = 1; c <= n; ++c) {
        const int i = offset + c;
        w[3 * (c - 1)] = fvx(i) - bf_vx(i);
        w[3 * (c - 1) + 1] = fvy(i) - bf_vy(i);
        w[3 * (c - 1) + 2] = -bf_vz(i);
      }
      // The sheet's columns are passed as plain pointers, so the three components of successive
      // points must lie contiguously in xct and kappa.
      MJTERM_KAPPA(lis, nu(s), nv(s), &xct(1, offset + 1), w.data(), &kappa(1, offset + 1), 1);
    }
    // The offset also moves past sheets of other kinds, since the point numbers run through all
    // sheets.
    offset += n;
  }
}

void KAPPA_EDGE(FArray<float, 2>& kappa, int nsheet, const FArray<int, 1>& type, const FArray<int, 1>& nu,
                const FArray<int, 1>& nv) {
  int offset = 0;
  for (int s = 1; s <= nsheet; ++s) {
    const int n1 = nu(s), n2 = nv(s);
    if (type(s) == kHullSheet) {
      // Sources lie in the block 3 .. n1 - 2 by 3 .. n2 - 2. With n1 and n2 of at least 5 no copy
      // writes into that block, so the order of the copies does not matter.
      auto copy = [&](int l, int j, int lf, int jf) {
        for (int c = 1; c <= 3; ++c)
          kappa(c, offset + (j - 1) * n1 + l) = kappa(c, offset + (jf - 1) * n1 + lf);
      };
      if (n1 > 4)
        for (int l = 3; l <= n1 - 2; ++l) copy(l, 2, l, 3);
      if (n2 > 4)
        for (int j = 3; j <= n2 - 2; ++j) copy(n1 - 1, j, n1 - 2, j);
      if (n1 > 4)
        for (int l = 3; l <= n1 - 2; ++l) copy(l, n2 - 1, l, n2 - 2);
      if (n2 > 4)
        for (int j = 3; j <= n2 - 2; ++j) copy(2, j, 3, j);
      // The edge loops leave out the four corners of the second ring; each takes the value of its
      // diagonal inner neighbour.
      copy(2, 2, 3, 3);
      copy(n1 - 1, 2, n1 - 2, 3);
      copy(2, n2 - 1, 3, n2 - 2);
      copy(n1 - 1, n2 - 1, n1 - 2, n2 - 2);
    }
    offset += n1 * n2;
  }
}

}  // namespace kelvo::solver
