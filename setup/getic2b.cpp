// getic2b and its fixed-rule kernels: the influence of one source element of the B-spline
// sheets on every collocation point, integrated by distance class (adaptive close to the
// element, Gauss-Legendre on 64, 16, 4 or 1 sub-squares further away, a nested singular rule
// at the element's own point), with mirror, sea-bottom image and mirror image summed in.
#include <algorithm>
#include <array>
#include <cmath>

#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "setup/influence.hpp"
#include "setup/influence_detail.hpp"

namespace kelvo::setup {

namespace {

constexpr double gnode[4] = {-0.8611363115940526, -0.3399810435848563, 0.3399810435848563, 0.8611363115940526};
constexpr double gweight[4] = {0.3478548451374538, 0.6521451548625461, 0.6521451548625461, 0.3478548451374538};
// Lower limit for the length of the normal vector in make_node. It is an absolute figure in the
// units of the panel coordinates, not relative to the size of the element.
const double kMinArea = static_cast<double>(1e-8f);

// Values of one quadrature node shared by every field point.
struct Node {
  // X is the position on the element, n the unit normal, and w the full weight including the
  // surface area. beta holds the nine spline products without a normalising factor.
  Point3 X{}, n{};
  double w = 0;
  double beta[9] = {};
};

// Maps (u, v) in [-1, 1]^2 to the bilinear element. jac is the scale from the rule's own square to
// (u, v), gw the product of the Gauss weights. On false, nd is only partly filled and must not be
// used.
bool make_node(const ElementMap& e, double u, double v, double jac, double gw, Node& nd) {
  Point3 Xu{}, Xv{};
  for (int c = 0; c < 3; ++c) {
    nd.X[c] = e.M[c] + e.Hu[c] * u + e.Hv[c] * v + e.T[c] * u * v;
    Xu[c] = e.Hu[c] + e.T[c] * v;
    Xv[c] = e.Hv[c] + e.T[c] * u;
  }
  // Cross product of the two tangents. Its length is the surface area per unit of u and v, which
  // is why it enters the weight w as well as scaling the normal.
  const Point3 Nv{Xu[1] * Xv[2] - Xu[2] * Xv[1], Xu[2] * Xv[0] - Xu[0] * Xv[2], Xu[0] * Xv[1] - Xu[1] * Xv[0]};
  const double an = std::sqrt(Nv[0] * Nv[0] + Nv[1] * Nv[1] + Nv[2] * Nv[2]);
  // Where the tangents are parallel or vanish, the normal has no direction and the division below
  // would fail. Such a node is dropped; it would carry almost no area.
  if (an < kMinArea) return false;
  for (int c = 0; c < 3; ++c) nd.n[c] = Nv[c] / an;
  nd.w = gw * jac * an;
  // Each triple adds up to 8 for any u, for example 1, 6, 1 at u = 0, so the nine products add up
  // to 64. B2 also receives values from panel_bspl_ints in getic2b, so the scaling here has to
  // agree with that routine.
  const double bu[3] = {(1 - u) * (1 - u), 6 - 2 * u * u, (1 + u) * (1 + u)};
  const double bv[3] = {(1 - v) * (1 - v), 6 - 2 * v * v, (1 + v) * (1 + v)};
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) nd.beta[i + 3 * j] = bu[i] * bv[j];
  return true;
}

// The field-point variants of one point: direct, mirror, image, mirror image, with the sign
// each takes in the antisymmetric half.
struct Variants {
  Point3 f[4];
  double anti_sign[4];
  bool present[4];
};
Variants variants_of(const Point3& p, int isym, float depth) {
  Variants v{};
  // Reflection in the plane z = -depth, the same formula as in getic2a.
  const double zi = -p[2] - 2.0 * static_cast<double>(depth);
  v.f[0] = p;
  v.f[1] = {p[0], -p[1], p[2]};
  v.f[2] = {p[0], p[1], zi};
  v.f[3] = {p[0], -p[1], zi};
  // Only the change of sign of y makes a variant antisymmetric: each image takes the sign of the
  // point it reflects.
  v.anti_sign[0] = 1;
  v.anti_sign[1] = -1;
  v.anti_sign[2] = 1;
  v.anti_sign[3] = -1;
  const bool image = depth > 0.0f;  // a depth of 0 or below is deep water
  v.present[0] = true;
  v.present[1] = isym > 0;
  v.present[2] = image;
  v.present[3] = isym > 0 && image;
  return v;
}

void integration_warning(int lis) {
  // Unlike integration_failure, this counts the event and lets the run go on.
  ++influence_state.getic2b_failures;
  detail::write_listing([&] {
    fio::Writer w(lis, "*");
    w << " influence matrix fail in getic2b";
    (void)w.finish();
  });
}

inline void add_to(FArray<float, 2>& A, int p, int col, double value) {
  // The addition is done in double, but the matrix element is single precision, so each
  // contribution is rounded as it is stored.
  A(p, col) = static_cast<float>(static_cast<double>(A(p, col)) + value);
}

// Adds one node's contribution for all variants of field point fp into slot p.
void add_node(const Node& nd, const Variants& v, int p, int isym, FArray<float, 2>& B1, FArray<float, 2>& B3,
              FArray<float, 2>& B2, FArray<float, 2>& B4) {
  for (int q = 0; q < 4; ++q) {
    if (!v.present[q]) continue;
    // The vector runs from the field point to the node. g is the weighted 1/r and d its derivative
    // along the normal at the node: with w = 1, n = (0, 0, 1) and dX = (0, 0, 2), g = 0.5 and d =
    // -0.25. r must not be 0, which the callers ensure by their choice of points and nodes.
    const Point3 dX{nd.X[0] - v.f[q][0], nd.X[1] - v.f[q][1], nd.X[2] - v.f[q][2]};
    const double r = std::sqrt(dX[0] * dX[0] + dX[1] * dX[1] + dX[2] * dX[2]);
    const double g = nd.w / r;
    const double d = -nd.w * (nd.n[0] * dX[0] + nd.n[1] * dX[1] + nd.n[2] * dX[2]) / (r * r * r);
    add_to(B1, p, 1, g);
    add_to(B1, p, 7, d);
    for (int k = 0; k < 9; ++k) {
      add_to(B2, p, k + 1, nd.beta[k] * g);
      add_to(B2, p, k + 10, nd.beta[k] * d);
    }
    // All variants add to B1 and B2 with a plus sign; the signs matter only for B3 and B4, which
    // stay zero without symmetry.
    if (isym > 0) {
      const double sg = v.anti_sign[q];
      add_to(B3, p, 1, sg * g);
      add_to(B3, p, 7, sg * d);
      for (int k = 0; k < 9; ++k) {
        add_to(B4, p, k + 1, sg * nd.beta[k] * g);
        add_to(B4, p, k + 10, sg * nd.beta[k] * d);
      }
    }
  }
}

// The list kernels: nside x nside square pieces of side 2 / nside over [-1, 1]^2.
void list_kernel(int nside, int count, const FArray<int, 1>& list, int isym, const FArray<float, 2>& xct,
                 const ElementMap& e, FArray<float, 2>& B1, FArray<float, 2>& B3, FArray<float, 2>& B2,
                 FArray<float, 2>& B4, float depth) {
  // jac is the area ratio of a piece to the rule's square of side 2. For nside = 8, side = 0.25,
  // half = 0.125 and jac = 1/64; the 64 pieces of weight 4 * jac add up to 4, the area of the
  // whole square.
  const double side = 2.0 / nside, half = side / 2.0, jac = half * half;
  for (int pv = 0; pv < nside; ++pv)
    for (int pu = 0; pu < nside; ++pu) {
      const double u0 = -1.0 + pu * side, v0 = -1.0 + pv * side;
      for (int b = 0; b < 4; ++b)
        for (int a = 0; a < 4; ++a) {
          Node nd;
          // A node does not depend on the field point, so it is built once and then used for the
          // whole list. The element takes 16 * nside^2 nodes, from 16 for nside = 1 to 1024 for
          // nside = 8.
          if (!make_node(e, u0 + half + half * gnode[a], v0 + half + half * gnode[b], jac, gweight[a] * gweight[b], nd))
            continue;
          for (int l = 1; l <= count; ++l) {
            // The list gives both the field point and the row of the matrices it fills.
            const int p = list(l);
            const Point3 fp{xct(1, p), xct(2, p), xct(3, p)};
            add_node(nd, variants_of(fp, isym, depth), p, isym, B1, B3, B2, B4);
          }
        }
    }
}

}  // namespace

void getic2b_sub64(int count, const FArray<int, 1>& list, int, int isym, const FArray<float, 2>& xct,
                   const ElementMap& e, FArray<float, 2>& B1, FArray<float, 2>& B3, FArray<float, 2>& B2,
                   FArray<float, 2>& B4, float depth) {
  list_kernel(8, count, list, isym, xct, e, B1, B3, B2, B4, depth);
}
void getic2b_sub16(int count, const FArray<int, 1>& list, int, int isym, const FArray<float, 2>& xct,
                   const ElementMap& e, FArray<float, 2>& B1, FArray<float, 2>& B3, FArray<float, 2>& B2,
                   FArray<float, 2>& B4, float depth) {
  list_kernel(4, count, list, isym, xct, e, B1, B3, B2, B4, depth);
}
void getic2b_sub4(int count, const FArray<int, 1>& list, int, int isym, const FArray<float, 2>& xct,
                  const ElementMap& e, FArray<float, 2>& B1, FArray<float, 2>& B3, FArray<float, 2>& B2,
                  FArray<float, 2>& B4, float depth) {
  list_kernel(2, count, list, isym, xct, e, B1, B3, B2, B4, depth);
}
void getic2b_sub1(int count, const FArray<int, 1>& list, int, int isym, const FArray<float, 2>& xct,
                  const ElementMap& e, FArray<float, 2>& B1, FArray<float, 2>& B3, FArray<float, 2>& B2,
                  FArray<float, 2>& B4, float depth) {
  list_kernel(1, count, list, isym, xct, e, B1, B3, B2, B4, depth);
}

void getic2b_self(int, int ipan, int isym, const ElementMap& e, FArray<float, 2>& B1, FArray<float, 2>& B3,
                  FArray<float, 2>& B2, FArray<float, 2>& B4, float depth) {
  // The field point is the centre of the element map, u = v = 0, not the stored collocation point.
  // The subdivision below is built around exactly that spot, so the two must stay together.
  const Variants v = variants_of(e.M, isym, depth);
  auto square = [&](double u0, double v0, double side) {
    const double half = side / 2.0, jac = half * half;
    for (int b = 0; b < 4; ++b)
      for (int a = 0; a < 4; ++a) {
        Node nd;
        if (make_node(e, u0 + half + half * gnode[a], v0 + half + half * gnode[b], jac, gweight[a] * gweight[b], nd))
          add_node(nd, v, ipan, isym, B1, B3, B2, B4);
      }
  };
  // Lower left corners of the ring of side 0.5 squares around [-0.5, 0.5]^2. They cover an area of
  // 12 * 0.25 = 3 out of 4.
  const double outer[12][2] = {{-1, -1}, {-0.5, -1}, {0, -1},  {0.5, -1}, {-1, -0.5}, {0.5, -0.5},
                               {-1, 0},  {0.5, 0},   {-1, 0.5}, {-0.5, 0.5}, {0, 0.5}, {0.5, 0.5}};
  for (const auto& c : outer) square(c[0], c[1], 0.5);
  // The same ring at half the size, with an area of 0.75. It leaves [-0.25, 0.25]^2, so the pieces
  // shrink towards the singular point.
  const double inner[12][2] = {{-0.5, -0.5}, {-0.25, -0.5}, {0, -0.5},  {0.25, -0.5}, {-0.5, -0.25}, {0.25, -0.25},
                               {-0.5, 0},    {0.25, 0},     {-0.5, 0.25}, {-0.25, 0.25}, {0, 0.25},   {0.25, 0.25}};
  for (const auto& c : inner) square(c[0], c[1], 0.25);
  // the centre square as eight triangles with their apex at the singular point
  const double q = 0.25;
  // Each entry gives the two outer corners of a triangle. Together the triangles cover the
  // remaining area, 8 * 1/32 = 0.25.
  const double tri[8][2][2] = {{{0, q}, {q, q}},     {{q, q}, {q, 0}},     {{q, 0}, {q, -q}},   {{q, -q}, {0, -q}},
                               {{0, -q}, {-q, -q}}, {{-q, -q}, {-q, 0}}, {{-q, 0}, {-q, q}}, {{-q, q}, {0, q}}};
  for (const auto& t : tri)
    for (int b = 0; b < 4; ++b)
      for (int a = 0; a < 4; ++a) {
        // rho lies between 0 and 2, and rho / 2 is the fraction of the way from the centre to the
        // point (Eu, Ev) on the outer edge. The Gauss nodes lie inside the interval, so no node
        // falls on the centre.
        const double rho = 1.0 + gnode[a], tt = gnode[b];
        const double Eu = ((1 - tt) * t[0][0] + (1 + tt) * t[1][0]) / 2.0;
        const double Ev = ((1 - tt) * t[0][1] + (1 + tt) * t[1][1]) / 2.0;
        Node nd;
        // The Jacobian of this map is rho * q * q / 8, which is rho / 128 for q = 0.25; a
        // different q needs a different divisor. Its factor rho goes to zero at the centre and
        // cancels the growth of 1/r there.
        if (make_node(e, rho / 2.0 * Eu, rho / 2.0 * Ev, rho / 128.0, gweight[a] * gweight[b], nd))
          add_node(nd, v, ipan, isym, B1, B3, B2, B4);
      }
}

void getic2b(int lis, int isym, int ipan, int N, FArray<int, 1>& list1, FArray<int, 1>& list2,
             FArray<int, 1>& list3, FArray<int, 1>& list4, FArray<float, 2>& B1, FArray<float, 2>& B2,
             FArray<float, 2>& B3, FArray<float, 2>& B4, float depth) {
  const InfluenceGrid& g = *influence_state.grid;
  B1.fill(0.0f);
  B2.fill(0.0f);
  B3.fill(0.0f);
  B4.fill(0.0f);
  // The lists are work space: their old content is overwritten from entry 1 and the counts stay
  // local. Each list needs room for up to N - 1 indices, as every point could fall into the same
  // class.
  int n1 = 0, n2 = 0, n3 = 0, n4 = 0;
  // element map from the stored corners P1 (1,1), P2 (1,-1), P3 (-1,-1), P4 (-1,1)
  std::array<Point3, 4> P{};
  for (int q = 0; q < 4; ++q)
    for (int c = 0; c < 3; ++c) P[q][c] = static_cast<double>((*g.panel_corners)(q + 1 + 4 * c, ipan));
  ElementMap e;
  for (int c = 0; c < 3; ++c) {
    // Solves the bilinear map for its coefficients. At (1, 1) the sum M + Hu + Hv + T gives back
    // P1, and at (1, -1) M + Hu - Hv - T gives P2.
    e.M[c] = (P[0][c] + P[1][c] + P[2][c] + P[3][c]) / 4.0;
    e.Hu[c] = (P[0][c] + P[1][c] - P[2][c] - P[3][c]) / 4.0;
    e.Hv[c] = (P[0][c] - P[1][c] - P[2][c] + P[3][c]) / 4.0;
    e.T[c] = (P[0][c] - P[1][c] + P[2][c] - P[3][c]) / 4.0;
  }
  auto dist2 = [](const Point3& a, const Point3& b) {
    return (a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]);
  };
  // h is the largest of both diagonals and the four stored side lengths. It sets the scale for the
  // distance classes.
  double h = std::max(std::sqrt(dist2(P[2], P[0])), std::sqrt(dist2(P[1], P[3])));
  for (int s = 1; s <= 4; ++s) h = std::max(h, static_cast<double>((*g.panel_side_length)(s, ipan)));
  const double c7 = static_cast<double>(0.7f), c49 = static_cast<double>(0.49f), c6 = static_cast<double>(0.6f);
  // Sample points at (+-0.7, +-0.7), at 0.6 along each axis and at the centre stand in for the
  // element when distances are measured. st is the product u * v that goes with the twist term T.
  const double su[8] = {c7, -c7, c7, -c7, 0, 0, c6, -c6}, sv[8] = {c7, c7, -c7, -c7, c6, -c6, 0, 0};
  const double st[8] = {c49, -c49, -c49, c49, 0, 0, 0, 0};
  Point3 sample[9];
  for (int q = 0; q < 8; ++q)
    for (int c = 0; c < 3; ++c) sample[q][c] = e.M[c] + e.Hu[c] * su[q] + e.Hv[c] * sv[q] + e.T[c] * st[q];
  sample[8] = e.M;
  // Class limits as multiples of h. For h = 2 they are 0.2, 0.4, 1.2 and 4: a point at V = 0.3
  // goes to list1, V = 1 to list2, V = 3 to list3 and V = 5 to list4, while V = 0.1 is integrated
  // adaptively.
  const double b1 = static_cast<double>(0.1f) * h, b2 = static_cast<double>(0.2f) * h,
               b3 = static_cast<double>(0.6f) * h, b4 = 2.0 * h;
  // the kernels of the exact class take the corners in the order 3, 2, 1, 4
  const Point3 &K1 = P[2], &K2 = P[1], &K3 = P[0], &K4 = P[3];
  for (int j = 1; j <= N; ++j) {
    // The element's own row is left to getic2b_self; taking it here too would count it twice.
    if (j == ipan || (*g.indom)(j) == 0) continue;
    const Point3 xj{(*g.xct)(1, j), (*g.xct)(2, j), (*g.xct)(3, j)};
    double m2 = dist2(xj, sample[0]);
    for (int q = 1; q < 9; ++q) m2 = std::min(m2, dist2(xj, sample[q]));
    // The class follows from the direct point alone, and its mirror and image variants are then
    // integrated with the same rule.
    const double V = std::sqrt(m2);
    // Tested from the farthest class down, so each point lands in exactly one class. A distance
    // equal to a limit takes the coarser rule.
    if (V >= b4) {
      list4(++n4) = j;
    } else if (V >= b3) {
      list3(++n3) = j;
    } else if (V >= b2) {
      list2(++n2) = j;
    } else if (V >= b1) {
      list1(++n1) = j;
    } else {
      // exact class: adaptive integration of every variant. getic2b is the fallback for the
      // points the other methods cannot take: an integration that reaches its subdivision
      // limit is warned and counted, and its values are added as they stand.
      const Variants v = variants_of(xj, isym, depth);
      for (int q = 0; q < 4; ++q) {
        if (!v.present[q]) continue;
        double gs = 0, gd = 0, bs[9], bd[9];
        int flag = 0;
        // The method is fixed at 3 here, as getic2b has no INFMETH argument. Each variant makes
        // two calls that can warn, so one point can add up to 8 to the failure count.
        panel_const_ints(3, v.f[q], K1, K2, K3, K4, gs, gd, flag);
        if (flag != 0) integration_warning(lis);
        panel_bspl_ints(3, v.f[q], K1, K2, K3, K4, bs, bd, flag);
        if (flag != 0) integration_warning(lis);
        add_to(B1, j, 1, gs);
        add_to(B1, j, 7, gd);
        for (int k = 0; k < 9; ++k) {
          add_to(B2, j, k + 1, bs[k]);
          add_to(B2, j, k + 10, bd[k]);
        }
        if (isym > 0) {
          const double sg = v.anti_sign[q];
          add_to(B3, j, 1, sg * gs);
          add_to(B3, j, 7, sg * gd);
          for (int k = 0; k < 9; ++k) {
            add_to(B4, j, k + 1, sg * bs[k]);
            add_to(B4, j, k + 10, sg * bd[k]);
          }
        }
      }
    }
  }
  // These calls add to rows that are still zero and do not overlap, so their order does not
  // matter. They must follow the fills and the loop that builds the lists.
  getic2b_self(N, ipan, isym, e, B1, B3, B2, B4, depth);
  if (n1 > 0) getic2b_sub64(n1, list1, N, isym, *g.xct, e, B1, B3, B2, B4, depth);
  if (n2 > 0) getic2b_sub16(n2, list2, N, isym, *g.xct, e, B1, B3, B2, B4, depth);
  if (n3 > 0) getic2b_sub4(n3, list3, N, isym, *g.xct, e, B1, B3, B2, B4, depth);
  if (n4 > 0) getic2b_sub1(n4, list4, N, isym, *g.xct, e, B1, B3, B2, B4, depth);
}

}  // namespace kelvo::setup
