/*
 * The grid turns patches described by a node function into the flat per-slot arrays that the
 * influence routines read, and the quadrature gives reference values to hold against them. Patches
 * are collected first; building then sizes the arrays, numbers the slots, derives the geometry of
 * each element and attaches a view made of pointers to the grid's own arrays. The quadrature takes
 * its panel from the stored local corners, so it integrates the same float-rounded shape that the
 * view exposes. Since the view only points into the grid, the grid has to stay alive while the
 * influence routines use it.
 */
#pragma once
// Small hand-made grids for the influence tests: patches of quadrilateral elements given by a
// node function, with the per-panel geometry (frame, local corners, side lengths, area
// moments, mid-line parameters), stencils and in-domain flags of the spline-sheet grid, and
// an independent Gauss quadrature of the twelve panel integrals.
#include <array>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "platform/farray.hpp"
#include "setup/influence.hpp"

namespace kelvo::setup::test {

using Vec3 = std::array<double, 3>;

// Slots are numbered from 1, patch after patch, with the first direction running fastest. Each
// patch carries a ring of border slots around its elements, so 2 x 1 elements take 4 x 3 = 12
// slots, and element (1, 1) of the first patch is slot 6.
struct TestGrid {
  struct Patch {
    // Element counts without the border ring; NP1 and NP2 hold these plus 2.
    int n1, n2;
    std::function<Vec3(int, int)> node;  // node (a, b), a = 1..n1+1, b = 1..n2+1
  };
  std::vector<Patch> patches;

  FArray<int, 1> NP1, NP2, indom;
  FArray<float, 2> xct, panel_frame, panel_corner_xi, panel_corner_eta, panel_side_length, panel_moments,
      panel_corners, panel_ref;
  FArray<float, 1> panel_len_u, panel_len_v, panel_shear, panel_cos;
  FArray<int, 2> spline_stencil;
  InfluenceGrid view;

  TestGrid() = default;
  // A member-wise copy would leave the view of the copy pointing into the arrays of the source, so
  // only moves are allowed.
  TestGrid(const TestGrid&) = delete;
  TestGrid& operator=(const TestGrid&) = delete;
  // A moved grid points its view (and the influence routines) at its own arrays.
  TestGrid(TestGrid&& o) noexcept { *this = std::move(o); }
  TestGrid& operator=(TestGrid&& o) noexcept {
    patches = std::move(o.patches);
    NP1 = std::move(o.NP1), NP2 = std::move(o.NP2), indom = std::move(o.indom);
    xct = std::move(o.xct), panel_frame = std::move(o.panel_frame);
    panel_corner_xi = std::move(o.panel_corner_xi), panel_corner_eta = std::move(o.panel_corner_eta);
    panel_side_length = std::move(o.panel_side_length), panel_moments = std::move(o.panel_moments);
    panel_corners = std::move(o.panel_corners), panel_ref = std::move(o.panel_ref);
    panel_len_u = std::move(o.panel_len_u), panel_len_v = std::move(o.panel_len_v);
    panel_shear = std::move(o.panel_shear), panel_cos = std::move(o.panel_cos);
    spline_stencil = std::move(o.spline_stencil);
    // This takes over the patch and slot counts, but also the pointers to the arrays of o, which
    // bind() then replaces. A null indom marks a grid that was not bound yet; it is moved without
    // attaching anything.
    view = o.view;
    if (view.indom != nullptr) bind();
    return *this;
  }

  // A patch added after build() has no slots until build() runs again, which lays out the whole
  // list from the start.
  void add_patch(int n1, int n2, std::function<Vec3(int, int)> node) { patches.push_back({n1, n2, std::move(node)}); }

  // Builds every array and attaches the grid to the influence routines.
  void build() {
    const int np = static_cast<int>(patches.size());
    int ntot = 0;
    for (auto& p : patches) ntot += (p.n1 + 2) * (p.n2 + 2);
    NP1.resize(Bounds(np));
    NP2.resize(Bounds(np));
    indom.resize(Bounds(ntot));
    xct.resize(3, ntot);
    panel_frame.resize(9, ntot);
    panel_corner_xi.resize(4, ntot);
    panel_corner_eta.resize(4, ntot);
    panel_side_length.resize(4, ntot);
    panel_moments.resize(15, ntot);
    panel_corners.resize(12, ntot);
    panel_ref.resize(2, ntot);
    panel_len_u.resize(Bounds(ntot));
    panel_len_v.resize(Bounds(ntot));
    panel_shear.resize(Bounds(ntot));
    panel_cos.resize(Bounds(ntot));
    spline_stencil.resize(9, ntot);
    int off = 0;
    for (int ip = 1; ip <= np; ++ip) {
      auto& p = patches[ip - 1];
      const int n1 = p.n1 + 2, n2 = p.n2 + 2;
      NP1(ip) = n1;
      NP2(ip) = n2;
      for (int j = 1; j <= n2; ++j)
        for (int i = 1; i <= n1; ++i) {
          // off counts the slots of the earlier patches, and n1 here already includes the two
          // border slots.
          const int k = off + i + (j - 1) * n1;
          for (int dj = -1; dj <= 1; ++dj)
            for (int di = -1; di <= 1; ++di) {
              // Neighbours are looked up within the patch only, and 0 stands for one beyond its
              // edge. Entry 5 is the slot itself. For slot 1 of a patch with a single element (3 x
              // 3 slots), entries 5, 6, 8 and 9 are 1, 2, 4 and 5, and the other five are 0.
              const bool in = i + di >= 1 && i + di <= n1 && j + dj >= 1 && j + dj <= n2;
              spline_stencil(1 + (di + 1) + 3 * (dj + 1), k) = in ? k + di + dj * n1 : 0;
            }
          const bool interior = i >= 2 && i <= n1 - 1 && j >= 2 && j <= n2 - 1;
          indom(k) = interior ? 1 : 0;
          // Border slots keep these unit lengths; for elements panel_geometry() overwrites them
          // with the mid-line lengths.
          panel_len_u(k) = 1.0f;
          panel_len_v(k) = 1.0f;
          panel_ref(1, k) = 1.0f;
          // Border slots have no corners: the element indices below would lead to nodes outside
          // the range of the node function, such as a = 0 for i = 1.
          if (!interior) continue;
          const int a = i - 1, b = j - 1;
          // Going round in this order is clockwise seen against the normal, which the sign of the
          // moments in panel_geometry() relies on.
          const Vec3 c[4] = {p.node(a + 1, b + 1), p.node(a + 1, b), p.node(a, b), p.node(a, b + 1)};
          // The four x values come first, then the four y and the four z values; panel_geometry()
          // reads them back in the same layout.
          for (int q = 0; q < 4; ++q)
            for (int d = 0; d < 3; ++d) panel_corners(1 + q + 4 * d, k) = static_cast<float>(c[q][d]);
          panel_geometry(k);
        }
      off += n1 * n2;
    }
    // The counts must be in place before bind(), which hands over the view.
    view.npatch = np;
    view.ntot = ntot;
    bind();
  }

  // Points the view at this grid's arrays and attaches it to the influence routines.
  void bind() {
    view.NP1 = &NP1;
    view.NP2 = &NP2;
    view.indom = &indom;
    view.xct = &xct;
    view.panel_frame = &panel_frame;
    view.panel_corner_xi = &panel_corner_xi;
    view.panel_corner_eta = &panel_corner_eta;
    view.panel_side_length = &panel_side_length;
    view.panel_moments = &panel_moments;
    view.panel_corners = &panel_corners;
    view.panel_len_u = &panel_len_u;
    view.panel_len_v = &panel_len_v;
    view.panel_shear = &panel_shear;
    view.panel_cos = &panel_cos;
    view.spline_stencil = &spline_stencil;
    view.panel_ref = &panel_ref;
    influence_attach(view);
  }

  // Frame, local corners, sides, moments and mid-line parameters of panel k from its corners
  // (computed in double precision here, stored in float as the grid holds them).
  void panel_geometry(int k) {
    Vec3 c[4];
    // Starting from the stored float corners, not from the node function, keeps the derived values
    // consistent with the corners in the grid.
    for (int q = 0; q < 4; ++q)
      for (int d = 0; d < 3; ++d) c[q][d] = panel_corners(1 + q + 4 * d, k);
    Vec3 ctr{}, T1{}, T2{};
    for (int d = 0; d < 3; ++d) {
      ctr[d] = 0.25 * (c[0][d] + c[1][d] + c[2][d] + c[3][d]);
      // T1 joins the midpoints of sides 3-4 and 1-2 (first direction), T2 those of sides 2-3 and
      // 4-1 (second direction).
      T1[d] = 0.5 * ((c[0][d] + c[1][d]) - (c[2][d] + c[3][d]));
      T2[d] = 0.5 * ((c[0][d] + c[3][d]) - (c[1][d] + c[2][d]));
    }
    // T1 and T2 need not be perpendicular, so t2 is rebuilt from the normal and t1; t1 keeps the
    // first direction exactly. An element whose mid-lines vanish or are parallel has no frame, as
    // unit() would divide by zero.
    const Vec3 t1 = unit(T1), u = unit(T2);
    const Vec3 n = unit(cross(t1, u));
    const Vec3 t2 = cross(n, t1);
    const Vec3 rows[3] = {t1, t2, n};
    // The axes are the rows of a 3 x 3 matrix stored by columns: t1 sits in entries 1, 4, 7, t2 in
    // 2, 5, 8 and the normal in 3, 6, 9.
    for (int r = 0; r < 3; ++r)
      for (int cc = 0; cc < 3; ++cc) panel_frame(1 + r + 3 * cc, k) = static_cast<float>(rows[r][cc]);
    for (int d = 0; d < 3; ++d) xct(d + 1, k) = static_cast<float>(ctr[d]);
    double xi[4], eta[4];
    for (int q = 0; q < 4; ++q) {
      const Vec3 dd = {c[q][0] - ctr[0], c[q][1] - ctr[1], c[q][2] - ctr[2]};
      // Only the in-plane part of the offset is kept, so a warped element is flattened onto the
      // plane through its centre.
      xi[q] = dot(t1, dd);
      eta[q] = dot(t2, dd);
      panel_corner_xi(q + 1, k) = static_cast<float>(xi[q]);
      panel_corner_eta(q + 1, k) = static_cast<float>(eta[q]);
    }
    for (int q = 0; q < 4; ++q) {
      // Side q runs from corner q to the next one, and the mask leads from the last corner back to
      // the first.
      const int r = (q + 1) & 3;
      panel_side_length(q + 1, k) = static_cast<float>(std::hypot(xi[r] - xi[q], eta[r] - eta[q]));
    }
    // Moments by the line integral M(p,q) = -sum over the clockwise sides of
    // integral xi^(p+1) eta^q / (p+1) d(eta), with a five-point Gauss rule per side.
    static const double gx[5] = {-0.9061798459386640, -0.5384693101056831, 0.0, 0.5384693101056831,
                                 0.9061798459386640};
    static const double gwt[5] = {0.2369268850561891, 0.4786286704993665, 0.5688888888888889,
                                  0.4786286704993665, 0.2369268850561891};
    static const int pq[15][2] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {0, 1}, {1, 1}, {2, 1},
                                  {3, 1}, {0, 2}, {1, 2}, {2, 2}, {0, 3}, {1, 3}, {0, 4}};
    // Along a straight side the integrand is a polynomial of degree p + q + 1, at most 5, which
    // five Gauss points integrate exactly up to rounding. For a unit square centred at the origin
    // and p = q = 0, the two sides along eta give -0.5 each and the other two nothing, so s = -1
    // and the area becomes 1.
    for (int m = 0; m < 15; ++m) {
      const int pp = pq[m][0], qq = pq[m][1];
      double s = 0;
      for (int q = 0; q < 4; ++q) {
        const int r = (q + 1) & 3;
        for (int g = 0; g < 5; ++g) {
          const double t = 0.5 * (1 + gx[g]);
          const double X = xi[q] + t * (xi[r] - xi[q]), Y = eta[q] + t * (eta[r] - eta[q]);
          s += 0.5 * gwt[g] * std::pow(X, pp + 1) * std::pow(Y, qq) / (pp + 1) * (eta[r] - eta[q]);
        }
      }
      panel_moments(m + 1, k) = static_cast<float>(-s);
    }
    // The first moment (p = q = 0) is the element area.
    panel_ref(2, k) = panel_moments(1, k);
    const double x12 = (xi[0] + xi[1]) / 2, x34 = (xi[2] + xi[3]) / 2, x14 = (xi[0] + xi[3]) / 2,
                 x23 = (xi[1] + xi[2]) / 2;
    const double e12 = (eta[0] + eta[1]) / 2, e34 = (eta[2] + eta[3]) / 2, e14 = (eta[0] + eta[3]) / 2,
                 e23 = (eta[1] + eta[2]) / 2;
    // Slope of the mid-line in the second direction against the eta axis, with its sign reversed:
    // a mid-line along (0.5, 1) gives -0.5 and a cosine of about 0.894, a rectangle gives 0. The
    // denominator is positive for any element with a valid frame, because t2 lies on the same side
    // of t1 as T2.
    const double sh = -(x14 - x23) / (e14 - e23);
    panel_shear(k) = static_cast<float>(sh);
    panel_cos(k) = static_cast<float>(1 / std::sqrt(1 + sh * sh));
    panel_len_u(k) = static_cast<float>(std::hypot(x12 - x34, e12 - e34));
    panel_len_v(k) = static_cast<float>(std::hypot(x14 - x23, e14 - e23));
  }

  static Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  }
  static double dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
  static Vec3 unit(const Vec3& a) {
    // The vector must not be zero.
    const double l = std::sqrt(dot(a, a));
    return {a[0] / l, a[1] / l, a[2] / l};
  }
};

// Twelve panel integrals of slot k at the local point (x, y, z) by tensor Gauss quadrature over
// the flat quadrilateral (bilinear map of the local corners), on nsub x nsub cells.
inline std::array<double, 12> quadrature_integrals(const TestGrid& g, int k, double x, double y, double z,
                                                   int nsub = 24) {
  static const double gx[8] = {-0.9602898564975363, -0.7966664774136267, -0.5255324099163290,
                               -0.1834346424956498, 0.1834346424956498,  0.5255324099163290,
                               0.7966664774136267,  0.9602898564975363};
  static const double gw[8] = {0.1012285362903763, 0.2223810344533745, 0.3137066458778873,
                               0.3626837833783620, 0.3626837833783620, 0.3137066458778873,
                               0.2223810344533745, 0.1012285362903763};
  double xi[4], eta[4];
  for (int q = 0; q < 4; ++q) {
    // These are the float values of the grid, so k must be an element slot of a grid that has been
    // built.
    xi[q] = g.panel_corner_xi(q + 1, k);
    eta[q] = g.panel_corner_eta(q + 1, k);
  }
  std::array<double, 12> r{};
  for (int cu = 0; cu < nsub; ++cu)
    for (int cv = 0; cv < nsub; ++cv)
      for (int a = 0; a < 8; ++a)
        for (int b = 0; b < 8; ++b) {
          // Each cell gets its own 8 x 8 Gauss points, 36864 in all for 24 x 24 cells. A point
          // close to the panel compared with the cell size needs a larger nsub, since the kernels
          // then vary sharply within a cell.
          const double s = (cu + 0.5 * (1 + gx[a])) / nsub, t = (cv + 0.5 * (1 + gx[b])) / nsub;
          // The Gauss weights sum to 2 per direction; the factor 0.25 and the cell count scale
          // them so that all weights add up to 1 over the unit square.
          const double w = gw[a] * gw[b] * 0.25 / (nsub * nsub);
          // bilinear map of the unit square onto corners 3 (0,0), 2 (1,0), 1 (1,1), 4 (0,1)
          const double X = (1 - s) * (1 - t) * xi[2] + s * (1 - t) * xi[1] + s * t * xi[0] + (1 - s) * t * xi[3];
          const double Y = (1 - s) * (1 - t) * eta[2] + s * (1 - t) * eta[1] + s * t * eta[0] + (1 - s) * t * eta[3];
          // Derivatives of the map by s and t, whose determinant turns the weight into a piece of
          // panel area; the absolute value makes it independent of the corner order.
          const double xs = -(1 - t) * xi[2] + (1 - t) * xi[1] + t * xi[0] - t * xi[3];
          const double xt = -(1 - s) * xi[2] - s * xi[1] + s * xi[0] + (1 - s) * xi[3];
          const double ys = -(1 - t) * eta[2] + (1 - t) * eta[1] + t * eta[0] - t * eta[3];
          const double yt = -(1 - s) * eta[2] - s * eta[1] + s * eta[0] + (1 - s) * eta[3];
          const double J = std::fabs(xs * yt - xt * ys);
          const double dx = x - X, dy = y - Y;
          const double rr = std::sqrt(dx * dx + dy * dy + z * z);
          // Order of the source terms in the result; it differs from the order of panel_moments,
          // where the square of X precedes Y.
          const double m[6] = {1, X, Y, X * X, Y * Y, X * Y};
          for (int c = 0; c < 6; ++c) {
            r[c] += w * J * m[c] / rr;
            // The second six carry the factor z and so change sign with the side of the panel on
            // which the point lies. With z = 0 they vanish, provided the point does not coincide
            // with a quadrature point, where rr would be 0.
            r[c + 6] += w * J * m[c] * z / (rr * rr * rr);
          }
        }
  return r;
}

}  // namespace kelvo::setup::test
