// Off-body points: the point list file, the classification of the points against the
// free-surface grid, the interpolation entries, added panels and evaluation points, the
// listing table and the off-body point journal.
#include "setup/offbody.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <initializer_list>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "panel_model/jouxoff.hpp"
#include "panel_model/panel_model.hpp"
#include "platform/file_helpers.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "setup/basefl.hpp"
#include "setup/control_surface.hpp"
#include "setup/journals.hpp"
#include "setup/setup_main.hpp"

namespace kelvo::setup {

// Shared state of the run. offbody_points_stage sets the control-surface counts,
// OffbodyPoint_Setup clears the rest and fills the tables through the addNew... builders, and
// writexoffwcs later hands the same arrays to the journal writer. The set-up therefore has to be
// complete before the journal is written.
OffbodyPointsModule offbody_points;

namespace {

namespace pm = kelvo::panel_model;

constexpr const char* kPointFile = "xoffbody.lis";

template <class... T>
void line(int lis, const T&... items) {
  // The result of finish is dropped on purpose: a listing line that cannot be written does not end
  // the run.
  fio::Writer w(lis, "*");
  (w << ... << items);
  (void)w.finish();
}

// An empty line, "ERROR: Detected in <routine>: ", the message lines and an empty line; stop.
[[noreturn]] void stop_detected(int lis, const char* routine, std::initializer_list<const char*> lines) {
  line(lis, "");
  line(lis, std::string("ERROR: Detected in ") + routine + ": ");
  for (const char* l : lines) line(lis, l);
  line(lis, "");
  STOP_PROGRAM(1);
}

// Grows a rank-1 array to n entries, keeping its values; the new entries are zero.
template <class T>
void grow1(FArray<T, 1>& a, long n) {
  // The new array is built in full before it replaces the old one, so a failed allocation leaves
  // the caller's array and its values as they were.
  FArray<T, 1> b{Bounds(n)};
  b.fill(T{});
  for (long i = 1; i <= std::min<long>(a.size(), n); ++i) b(i) = a(i);
  a = std::move(b);
}
// Grows a (rows, m) array to (rows, n), keeping its columns.
template <class T>
void grow2(FArray<T, 2>& a, long rows, long n) {
  FArray<T, 2> b{Bounds(rows), Bounds(n)};
  b.fill(T{});
  // An array that was never sized has no columns to copy, so its second extent is not asked for.
  // The row count must be the one the array already has, since the copy reads that many rows from
  // each old column.
  const long old = a.size() == 0 ? 0 : a.extent(2);
  for (long j = 1; j <= std::min(old, n); ++j)
    for (long r = 1; r <= rows; ++r) b(r, j) = a(r, j);
  a = std::move(b);
}

template <class F>
bool allocated(F&& f) {
  // Only a failed allocation turns into false; any other exception passes through. When several
  // arrays grow in one call, the earlier ones may already be longer than the rest on failure, so
  // the callers stop rather than carry on.
  try {
    f();
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

void corners_of(int k, float c[4][2]) {
  const pm::Grid& g = pm::grid;
  for (int i = 0; i < 4; ++i) {
    // The corner table holds the four x values in rows 1 to 4, the four y values in rows 5 to 8
    // and the z values in rows 9 to 12. Only the horizontal part is taken here.
    c[i][0] = g.panel_corners(1 + i, k);
    c[i][1] = g.panel_corners(5 + i, k);
  }
}

void colloc_xy(int k, float q[2]) {
  q[0] = pm::grid.xct(1, k);
  q[1] = pm::grid.xct(2, k);
}

// Stencil positions of Q2, Q3, Q4 per quadrant, the corner pair on the symmetry plane, and the
// alternative quadrilateral (Q1..Q4) beyond that edge.
constexpr int kQuadPos[4][3] = {{6, 9, 8}, {8, 7, 4}, {4, 1, 2}, {2, 3, 6}};
constexpr int kEdgePair[4][2] = {{2, 3}, {1, 2}, {4, 1}, {3, 4}};
// Each row moves one cell back along the edge: position 5, the middle of the stencil, changes from
// Q1 to Q2, and the neighbour on the other side becomes Q1. For quadrant 1 the cell 5, 6, 9, 8
// becomes 4, 5, 8, 7, so v still points the same way while u starts one element earlier.
constexpr int kAltPos[4][4] = {{4, 5, 8, 7}, {2, 5, 4, 1}, {6, 5, 2, 3}, {8, 5, 6, 9}};

// Local coordinates of p in the quadrilateral of collocation points of the four unknowns.
int local_in(const std::array<int, 4>& nodes, const float p[2], float& u, float& v) {
  float q[4][2];
  for (int i = 0; i < 4; ++i) colloc_xy(nodes[i], q[i]);
  return bilinear_local_coord(q, p, u, v);
}

// Midpoint of corners a and b (1..4) of the element of unknown k.
void corner_midpoint(int k, int a, int b, float m[2]) {
  float c[4][2];
  corners_of(k, c);
  m[0] = 0.5f * (c[a - 1][0] + c[b - 1][0]);
  m[1] = 0.5f * (c[a - 1][1] + c[b - 1][1]);
}

// The v of the companion of the point on the symmetry-plane edge line through the edge
// midpoints of the elements of nodes[0] and nodes[1], taken at the point's u.
float edge_v(const std::array<int, 4>& nodes, int quadrant, float u) {
  float m1[2], m2[2];
  const int a = kEdgePair[quadrant - 1][0], b = kEdgePair[quadrant - 1][1];
  corner_midpoint(nodes[0], a, b, m1);
  corner_midpoint(nodes[1], a, b, m2);
  // The point at the fraction u between the two edge midpoints. Mapping it back through the same
  // four nodes gives its v in the coordinates that the interpolation entry uses.
  const float pe[2] = {m1[0] + u * (m2[0] - m1[0]), m1[1] + u * (m2[1] - m1[1])};
  float ue = 0, ve = 0;
  (void)local_in(nodes, pe, ue, ve);
  return ve;
}

std::array<int, 4> quad_nodes(int k, int quadrant) {
  const pm::Grid& g = pm::grid;
  std::array<int, 4> n{k, 0, 0, 0};
  for (int i = 0; i < 3; ++i) n[i + 1] = g.spline_stencil(kQuadPos[quadrant - 1][i], k);
  return n;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Geometry.

float tri_area_sq(const float p1[2], const float p2[2], const float p3[2]) {
  const float a = std::hypot(p2[0] - p1[0], p2[1] - p1[1]);
  const float b = std::hypot(p3[0] - p2[0], p3[1] - p2[1]);
  const float c = std::hypot(p1[0] - p3[0], p1[1] - p3[1]);
  const float s = 0.5f * (a + b + c);
  // For three points nearly on a line, rounding can make the product slightly negative. Without
  // the clamp the callers' square root would give NaN and quad_contains would reject a point lying
  // on an edge.
  return std::max(0.0f, s * (s - a) * (s - b) * (s - c));
}

float quad_area(const float c1[2], const float c2[2], const float c3[2], const float c4[2]) {
  return std::sqrt(tri_area_sq(c1, c2, c4)) + std::sqrt(tri_area_sq(c2, c3, c4));
}

bool quad_contains(const float c[4][2], const float p[2]) {
  const float s = quad_area(c[0], c[1], c[2], c[3]);
  // Written as a negated comparison so that a NaN area is rejected along with a zero one, before
  // the division by s below.
  if (!(s > 0.0f)) return false;
  float t = 0.0f;
  // The four triangles from p to the sides add up to the quadrilateral's area when p is inside and
  // to more when it is outside. In the unit square, (0.5, 0.5) gives 4 * 0.25 = 1, while (1.5,
  // 0.5) gives 0.25 + 0.25 + 0.25 + 0.75 = 1.5. A point on a shared side passes for both
  // neighbours.
  for (int i = 0; i < 4; ++i) t += std::sqrt(tri_area_sq(c[i], c[(i + 1) % 4], p));
  return std::fabs(t - s) / s < 0.001f;
}

int bilinear_local_coord(const float q[4][2], const float p[2], float& u, float& v) {
  // X(u, v) = a0 + a1 u + a2 v + a3 u v (and b for y); eliminating u gives A v^2 + B v + C = 0.
  // On a near-trapezoid (every polar or curved free-surface grid) A is rounding noise and
  // (sqrt(B^2 - 4AC) - B) / 2A would lose its digits: the same root is taken in the form
  // without cancellation, in double precision.
  const double x = p[0], y = p[1];
  // The corners are widened to double before they are subtracted; differences taken in float would
  // already have lost the digits that the quadratic below depends on.
  const double a0 = q[0][0], a1 = static_cast<double>(q[1][0]) - q[0][0], a2 = static_cast<double>(q[3][0]) - q[0][0],
               a3 = static_cast<double>(q[0][0]) - q[1][0] + q[2][0] - q[3][0];
  const double b0 = q[0][1], b1 = static_cast<double>(q[1][1]) - q[0][1], b2 = static_cast<double>(q[3][1]) - q[0][1],
               b3 = static_cast<double>(q[0][1]) - q[1][1] + q[2][1] - q[3][1];
  // These come from solving both coordinate equations for u and cross-multiplying. For the
  // rectangle (0,0), (2,0), (2,1), (0,1) and p = (1, 0.25): A = 0, B = 2 and C = -0.5, so v = 1 /
  // (2 + 2) = 0.25 and then u = 1 / 2 = 0.5.
  const double A = a3 * b2 - a2 * b3;
  const double B = b3 * (x - a0) + a3 * (b0 - y) + a1 * b2 - a2 * b1;
  const double C = b1 * (x - a0) + a1 * (b0 - y);
  double vd = 0;
  // a negative discriminant means no real solution: its root is taken as 0, the nearest
  const double root = std::sqrt(std::max(0.0, B * B - 4.0 * A * C));
  // With B positive, B + root adds two numbers of the same sign and stays nonzero even when A is
  // 0. For B negative the next branch is the accurate one, since root - B then adds as well; both
  // give the same root of the quadratic. B is the signed area for a parallelogram, so its sign
  // follows the direction in which the corners run.
  if (B > 0.0) {
    vd = -2.0 * C / (B + root);
  } else if (A != 0.0) {
    vd = (root - B) / (2.0 * A);
  } else if (B != 0.0) {
    vd = -C / B;
  } else {
    u = v = 0.0f;
    return 1;
  }
  const double du = a1 + a3 * vd, dv = b1 + b3 * vd;
  double ud = 0;
  // u from the better conditioned of the two coordinate equations
  if (du != 0.0 && std::fabs(du) >= std::fabs(dv)) {
    // The divisor is the larger of the two in size. For a cell whose u side runs along y, du is
    // near 0 and the x equation says almost nothing about u, so the y equation is used instead.
    ud = (x - a0 - a2 * vd) / du;
  } else if (dv != 0.0) {
    ud = (y - b0 - b2 * vd) / dv;
  } else {
    u = v = 0.0f;
    return 1;
  }
  u = static_cast<float>(ud);
  v = static_cast<float>(vd);
  return 0;
}

// Tries the four cells that meet at the collocation point of k and takes the first that holds p
// with nonnegative u and v. If none does, the cell with the smallest u * u + v * v is used within
// a tighter limit. For an element on the symmetry plane of a half model, the cell is then chosen
// again so that its u runs along the plane.
LocalCoord get_local_coord(int k, const float p[2], int isym) {
  const pm::Grid& g = pm::grid;
  LocalCoord out;
  int kept = 0;
  float best = std::numeric_limits<float>::max();
  int accepted = 0;
  for (int r = 1; r <= 4; ++r) {
    const std::array<int, 4> n = quad_nodes(k, r);
    // A stencil entry of 0 or less means there is no neighbour, so that cell cannot be formed. The
    // two side neighbours must also have a nonzero indom; the diagonal one, n[2], only has to
    // exist.
    if (n[1] <= 0 || n[3] <= 0 || n[2] <= 0 || g.indom(n[1]) == 0 || g.indom(n[3]) == 0) continue;
    float u = 0, v = 0;
    if (local_in(n, p, u, v) != 0) continue;
    const float d = u * u + v * v;
    if (d < best) {
      best = d;
      kept = r;
    }
    // Values up to 2 are accepted, so p may lie as much as one cell length beyond the far sides.
    // The search stops at the first match, which makes the quadrant order decide between cells
    // that share a side.
    if (u >= 0 && v >= 0 && std::fabs(u) <= 2 && std::fabs(v) <= 2) {
      accepted = r;
      break;
    }
  }
  const int r = accepted != 0 ? accepted : kept;
  if (r == 0) {
    out.fail = 1;
    return out;
  }
  // The nodes and coordinates are worked out again because u and v in the loop belong to the last
  // cell tried, which need not be the one kept.
  out.nodes = quad_nodes(k, r);
  out.quadrant = r;
  (void)local_in(out.nodes, p, out.u, out.v);
  // A fallback cell may be extrapolated only a little: u = -0.5, v = 0.3 is kept, u = -0.8 fails.
  // Cells accepted in the loop are not held to this limit.
  if (accepted == 0 && (std::fabs(out.u) > 0.75f || std::fabs(out.v) > 0.75f)) {
    out.fail = 1;
    return out;
  }
  if (isym <= 0) return out;
  // An element of a half model with a side on the symmetry plane y = 0.
  int on[4], count = 0;
  for (int i = 1; i <= 4; ++i)
    if (std::fabs(g.panel_corners(4 + i, k)) < 0.0001f) on[count++] = i;
  // One corner on the plane is only a touch, and more than two do not single out a side, so the
  // result of the search stands with edge = 0.
  if (count != 2) return out;
  out.edge = 1;
  int q = 0;
  for (int t = 1; t <= 4; ++t) {
    const int a = kEdgePair[t - 1][0], b = kEdgePair[t - 1][1];
    // The corners in on are in rising order, while the pair table also holds {4, 1}. Both orders
    // are compared, so that corners 1 and 4 match quadrant 3.
    if ((on[0] == a && on[1] == b) || (on[0] == b && on[1] == a)) q = t;
  }
  if (q == 0) return out;  // two opposite corners on the plane: the search's quadrant stays
  out.quadrant = q;
  out.nodes = quad_nodes(k, q);
  (void)local_in(out.nodes, p, out.u, out.v);
  out.vsym = edge_v(out.nodes, q, out.u);
  // A negative u puts p on the other side of k along the edge. The cell is moved one element that
  // way when all four of its nodes exist; otherwise the first cell is kept and extrapolated. The
  // quadrant stays q in both cases.
  if (out.u < 0.0f) {
    std::array<int, 4> n{};
    for (int i = 0; i < 4; ++i) n[i] = g.spline_stencil(kAltPos[q - 1][i], k);
    if (std::all_of(n.begin(), n.end(), [](int x) { return x > 0; })) {
      out.nodes = n;
      (void)local_in(out.nodes, p, out.u, out.v);
      out.vsym = edge_v(out.nodes, q, out.u);
    }
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// List builders.

void addNewContlPanel(int lis, const LocalCoord& c) {
  OffbodyPointsModule& o = offbody_points;
  // The length of intquad stands for all six arrays of the entry, so they must grow together and
  // keep one length.
  const long n = (o.intquad.size()) + 1;
  if (!allocated([&] {
        grow2(o.intnod, 4, n);
        grow2(o.intapan, 4, n);
        grow2(o.intuv, 2, n);
        grow1(o.intquad, n);
        grow1(o.intedge, n);
        grow1(o.intvsym, n);
      }))
    stop_detected(lis, "addNewContlPanel", {});
  for (int i = 1; i <= 4; ++i) {
    o.intnod(i, n) = c.nodes[i - 1];
    // Zero means no added panel. addNewOffPan fills these for kind 3 points and needs this column
    // to exist, so the entry has to be added first.
    o.intapan(i, n) = 0;
  }
  o.intuv(1, n) = c.u;
  o.intuv(2, n) = c.v;
  o.intquad(n) = c.quadrant;
  o.intedge(n) = c.edge;
  o.intvsym(n) = c.vsym;
}

void addNewOffPan(int lis, int i, int n, int nev_next, int intno, int& is_new) {
  OffbodyPointsModule& o = offbody_points;
  is_new = 0;
  const long count = o.apannod.size();
  for (long p = 1; p <= count; ++p) {
    // Points close together share corner unknowns. One added panel per unknown is enough, so a
    // known one is only referred to and is_new stays 0, which tells the caller to add no
    // evaluation points.
    if (o.apannod(p) == n) {
      o.intapan(i, intno) = static_cast<int>(p);
      return;
    }
  }
  if (!allocated([&] {
        grow1(o.apannod, count + 1);
        grow1(o.apanev, count + 1);
      }))
    stop_detected(lis, "addNewOffPan", {"Cannot allocate memory for arrays! "});
  o.apannod(count + 1) = n;
  o.apanev(count + 1) = nev_next;
  o.intapan(i, intno) = static_cast<int>(count + 1);
  is_new = 1;
}

void addNewIntegralPoints(int lis, const float p[3], float dxoff, float dyoff, float dzoff, int isym) {
  OffbodyPointsModule& o = offbody_points;
  const long n = o.xev.size() / 3;
  if (!allocated([&] { grow2(o.xev, 3, n + 7); })) stop_detected(lis, "addNewIntegralPoints", {});
  const float x = p[0], y = p[1], z = p[2];
  float ylo = y - dyoff;
  // In a half model the lower y neighbour may not cross the symmetry plane: y = 0.1 with dyoff =
  // 0.3 gives 0 rather than -0.2. The two y steps then differ in length.
  if (isym == 1 && ylo < 0.0f) ylo = 0.0f;
  const float pts[7][3] = {{x, y, z},        {x - dxoff, y, z}, {x + dxoff, y, z}, {x, ylo, z},
                           {x, y + dyoff, z}, {x, y, z},         {x, y, z}};
  for (int j = 0; j < 7; ++j)
    for (int d = 0; d < 3; ++d) o.xev(d + 1, n + 1 + j) = pts[j][d];
  // The last two points are the lower and the upper z neighbour, and both must stay below z = 0.
  // With dzoff = 0.25, z = -1 gives -1.25 and -0.75; z = -0.1 would reach above the surface, so it
  // gives -0.15 and -0.05, still at equal distances.
  if (z + dzoff < 0.0f) {
    o.xev(3, n + 6) = z - dzoff;
    o.xev(3, n + 7) = z + dzoff;
  } else {
    o.xev(3, n + 6) = 1.5f * z;
    o.xev(3, n + 7) = 0.5f * z;
  }
}

// The stencil reaches into the wet hull when one of its six offset points lies behind the
// nearest wet-hull element, on the side its normal points to (the normals point out of the
// fluid), with its foot on the element's plane inside the element. A point beside the hull
// at the height of its bottom is behind the bottom's plane but not over the bottom.
int wethull_check(int /*lis*/, int npatch, int /*ntot*/, int /*isym*/, const float p[3], float dxoff, float dyoff,
                  float dzoff) {
  const pm::Grid& g = pm::grid;
  int nearest = 0;
  float best = std::numeric_limits<float>::max();
  int off = 0;
  for (int q = 1; q <= npatch; ++q) {
    if (g.KP(q) == panel_model::kHullSheet && g.MP(q) == 1) {
      for (int k = off + 1; k <= off + g.NP(q); ++k) {
        if (g.indom(k) == 0) continue;
        for (int c = 1; c <= 4; ++c) {
          const float dx = g.panel_corners(c, k) - p[0], dy = g.panel_corners(4 + c, k) - p[1],
                      dz = g.panel_corners(8 + c, k) - p[2];
          // The squared distance is enough to compare corners, so no root is taken.
          const float d = dx * dx + dy * dy + dz * dz;
          if (d < best) {
            best = d;
            nearest = k;
          }
        }
      }
    }
    // Elements are numbered through all patches, so the offset also moves on for the patches that
    // are skipped; otherwise k would point into the wrong patch.
    off += g.NP(q);
  }
  if (nearest == 0) return 0;
  const int k = nearest;
  float n[3] = {g.nvec(1, k), g.nvec(2, k), g.nvec(3, k)};
  const float nn = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  if (!(nn > 0.0f)) return 0;
  for (float& c : n) c /= nn;
  // a frame in the element's plane: t1 along the first side, t2 = n x t1
  float t1[3];
  for (int d = 0; d < 3; ++d) t1[d] = g.panel_corners(2 + 4 * d, k) - g.panel_corners(1 + 4 * d, k);
  // The first side of a warped element need not be at right angles to the normal. Its part along n
  // is removed so that t1 lies in the plane and t2 comes out with unit length.
  const float tn = t1[0] * n[0] + t1[1] * n[1] + t1[2] * n[2];
  for (int d = 0; d < 3; ++d) t1[d] -= tn * n[d];
  const float tl = std::sqrt(t1[0] * t1[0] + t1[1] * t1[1] + t1[2] * t1[2]);
  if (!(tl > 0.0f)) return 0;
  for (float& c : t1) c /= tl;
  const float t2[3] = {n[1] * t1[2] - n[2] * t1[1], n[2] * t1[0] - n[0] * t1[2], n[0] * t1[1] - n[1] * t1[0]};
  auto in_plane = [&](const float x[3], float out[2]) {
    out[0] = out[1] = 0.0f;
    for (int d = 0; d < 3; ++d) {
      out[0] += (x[d] - g.xct(d + 1, k)) * t1[d];
      out[1] += (x[d] - g.xct(d + 1, k)) * t2[d];
    }
  };
  float corners[4][2];
  for (int c = 0; c < 4; ++c) {
    const float x[3] = {g.panel_corners(1 + c, k), g.panel_corners(5 + c, k), g.panel_corners(9 + c, k)};
    in_plane(x, corners[c]);
  }
  const float offsets[6][3] = {{-dxoff, 0, 0}, {dxoff, 0, 0}, {0, -dyoff, 0},
                               {0, dyoff, 0},  {0, 0, -dzoff}, {0, 0, dzoff}};
  for (const auto& d : offsets) {
    const float q[3] = {p[0] + d[0], p[1] + d[1], p[2] + d[2]};
    float side = 0.0f;
    for (int c = 0; c < 3; ++c) side += (q[c] - g.xct(c + 1, k)) * n[c];
    // n has unit length, so side is the distance from the element's plane. A point on the plane or
    // on its fluid side cannot be inside the hull and needs no test of its foot.
    if (!(side > 0.0f)) continue;
    float foot[2];
    in_plane(q, foot);
    if (quad_contains(corners, foot)) return -1;
  }
  return 0;
}

// ---------------------------------------------------------------------------------------------
// The point list file and the set-up.

void write_xoffbody(const input::SetupInput& in, float xmax, float xmin) {
  const float len = std::fabs(xmax - xmin);
  // The grid sizes are percentages of the hull's x extent: an extent of 1 and an input of 0.5 give
  // a step of 0.005.
  const float dx = len * in.DIFFGRIDSIZE(1) / 100.0f;
  const float dy = len * in.DIFFGRIDSIZE(2) / 100.0f;
  const float dz = len * in.DIFFGRIDSIZE(3) / 100.0f;
  const bool cs = in.INFWADD >= 1;
  const ControlSurfaceModule& s = control_surface;
  const int count = in.NOFFUDF + (cs ? s.NCS1 + s.NCS2 : 0);
  const int unit = GET_FREE_UNIT();
  fio::OpenSpec spec;
  spec.file = kPointFile;
  spec.status = "REPLACE";
  spec.form = "FORMATTED";
  if (fio::OPEN(unit, spec) != 0) {
    line(jou_units.listing, "ERROR: Unable to open file: ", kPointFile);
    line(jou_units.listing, "       " + fio::last_iomsg());
    STOP_PROGRAM(1);
  }
  int ios = 0;
  auto put = [&](float a, float b, float c) {
    fio::Writer w(unit, "*");
    w << a << b << c;
    // The first error is kept, so a later write that succeeds cannot hide it. It is reported once,
    // after the file is closed.
    if (const int e = w.finish(); e != 0 && ios == 0) ios = e;
  };
  {
    fio::Writer w(unit, "*");
    w << count << dx << dy << dz << in.FSDISRATIO(1) << in.FSDISRATIO(2);
    ios = w.finish();
  }
  // The user points must come first: OffbodyPoint_Setup tells them from control-surface points by
  // their place in the file. The number written here must also agree with count in the header
  // record.
  for (int i = 1; i <= in.NOFFUDF; ++i) put(in.XOFF(i), in.YOFF(i), in.ZOFF(i));
  if (cs) {
    for (int i = 1; i <= s.NCS1; ++i) put(s.cs_points(1, i), s.cs_points(2, i), s.cs_points(3, i));
    for (int i = 1; i <= s.NCS2; ++i) put(s.wl_points(1, i), s.wl_points(2, i), 0.0f);
  }
  if (fio::CLOSE(unit) != 0 && ios == 0) ios = 1;
  if (ios != 0) {
    line(jou_units.listing, "ERROR: Not able to write data to unit: ", unit);
    line(jou_units.listing, "       " + fio::last_iomsg());
    STOP_PROGRAM(1);
  }
}

namespace {

// The first free-surface element that holds the horizontal point p, or 0.
int find_fs_element(int npatch, const float p[2]) {
  const pm::Grid& g = pm::grid;
  int off = 0;
  for (int q = 1; q <= npatch; ++q) {
    if (g.KP(q) == panel_model::kFreeSurfaceSheet) {
      for (int k = off + 1; k <= off + g.NP(q); ++k) {
        if (g.indom(k) == 0) continue;
        float c[4][2];
        corners_of(k, c);
        // On a side shared by two elements the one with the lower number wins, so the result does
        // not depend on rounding between them.
        if (quad_contains(c, p)) return k;
      }
    }
    off += g.NP(q);
  }
  return 0;
}

[[noreturn]] void stop_inside_hull(int lis) {
  stop_detected(lis, "getcsdim",
                {"  offbody point found inside the wethull ",
                 "  consider to move control surface or offbody point a bit away from the wethull ",
                 "  or refine the free surface mesh could be possibly help "});
}

void print_table(int lis, int infwadd) {
  const OffbodyPointsModule& o = offbody_points;
  const char* dash = "        ----------------------------------------------------------";
  auto count_line = [&](const char* text, int n) {
    fio::Writer w(lis, "(A,I7)");
    w << text << n;
    (void)w.finish();
  };
  line(lis, " ");
  line(lis, dash);
  line(lis, "                             Off-body points                      ");
  if (o.NOFF >= 1) line(lis, std::string("                   Name    :    ") + kPointFile);
  line(lis, dash);
  count_line("          No. of user specified points            : ", o.NOFFUDF);
  if (infwadd != 0) count_line("          No. of offbody points in control surface: ", o.NCS1 + o.NCS2);
  count_line("          No. of points to evaluate potential     : ", o.NEV);
  count_line("          No. of points using interpolation       : ", o.NINT);
  line(lis, dash);
  line(lis, " ");
}

}  // namespace

void OffbodyPoint_Setup(int lis, int npatch, int ntot, int isym, int infwadd, int noffudf) {
  OffbodyPointsModule& o = offbody_points;
  const pm::Grid& g = pm::grid;
  const int ncs1 = o.NCS1, ncs2 = o.NCS2;  // set by the caller from the control surface
  // The assignment clears all tables of an earlier call. The two control-surface counts are saved
  // before it because they are not in the point file.
  o = OffbodyPointsModule{};
  o.NCS1 = ncs1;
  o.NCS2 = ncs2;
  o.NOFFUDF = noffudf;
  if (!std::filesystem::exists(kPointFile)) {
    line(lis, "[get_namelist]");
    line(lis, std::string("ERROR: The file ") + kPointFile + " does not exist!!!");
    STOP_PROGRAM(1);
  }
  const int unit = GET_FREE_UNIT();
  fio::OpenSpec spec;
  spec.file = kPointFile;
  spec.status = "OLD";
  spec.action = "READ";
  spec.form = "FORMATTED";
  auto bad_file = [&]() {
    (void)fio::CLOSE(unit);
    stop_detected(lis, "OffbodyPoint_Setup", {"  Offbody point input file contains error!"});
  };
  if (fio::OPEN(unit, spec) != 0) bad_file();
  {
    fio::Reader r(unit, "*");
    r >> o.NOFF >> o.dxoff >> o.dyoff >> o.dzoff >> o.fsdisratio[0] >> o.fsdisratio[1];
    if (r.finish() != 0) bad_file();
  }
  // Checked before the arrays are sized, so the count read from the file cannot ask for more than
  // the limit allows.
  if (o.NOFF > kMaxOffbodyPoints) {
    (void)fio::CLOSE(unit);
    stop_detected(lis, "OffbodyPoint_Setup",
                  {"  No. of Offbody points can not be more than 10000.", "  Try to reduce the no. of points from input, or",
                   "  try to reduce the no. of elements on the control surface."});
  }
  if (o.NOFF < 0) bad_file();
  if (!allocated([&] {
        for (auto* a : {&o.ioffkind, &o.ioffev, &o.ioffint}) {
          a->resize(Bounds(o.NOFF));
          a->fill(0);
        }
        o.xyzoff.resize(3, o.NOFF);
        o.xyzoff.fill(0.0f);
        o.ioffmir.resize(Bounds(std::max(0, o.NOFFUDF)));
        o.ioffmir.fill(0);
      })) {
    (void)fio::CLOSE(unit);
    stop_detected(lis, "OffbodyPoint_Setup", {"  Can't Allocate required memory!"});
  }
  int nev_next = 1, int_next = 1;
  for (int m = 1; m <= o.NOFF; ++m) {
    float p[3] = {0, 0, 0};
    {
      fio::Reader r(unit, "*");
      r >> p[0] >> p[1] >> p[2];
      if (r.finish() != 0) bad_file();
    }
    // A half model has no elements at negative y, so a user point there is replaced by its mirror
    // image and marked in ioffmir. Control-surface points are left as read.
    if (p[1] < 0.0f && isym == 1 && m <= o.NOFFUDF) {
      p[1] = -p[1];
      o.ioffmir(m) = 1;
    }
    for (int d = 0; d < 3; ++d) o.xyzoff(d + 1, m) = p[d];
    const int k = find_fs_element(npatch, p);
    int kind = 1;
    if (k != 0) {
      const float d = o.fsdisratio[0] * std::min(g.panel_len_u(k), g.panel_len_v(k));
      // d is a fraction of the shorter side of the element above. With a ratio of 0.5 and sides
      // 0.2 and 0.4, d = 0.1: z = -0.3 is kind 1, z = -0.05 is kind 3, and z = -0.0005, within d /
      // 100 of the surface, is kind 2.
      if (p[2] >= -d) kind = std::fabs(p[2]) >= d / 100.0f ? 3 : 2;
    } else if (-p[2] < o.dzoff / 100.0f) {
      (void)fio::CLOSE(unit);
      stop_detected(lis, "getcsdim",
                    {"  offbody point on the free surface not enclosed by a free surface panel ",
                     "  check the region not covered by mesh on the free surface "});
    }
    o.ioffkind(m) = kind;
    if (kind == 1) {
      addNewIntegralPoints(lis, p, o.dxoff, o.dyoff, o.dzoff, isym);
      if (wethull_check(lis, npatch, ntot, isym, p, o.dxoff, o.dyoff, o.dzoff) != 0) {
        (void)fio::CLOSE(unit);
        stop_inside_hull(lis);
      }
      // The number of the first of the seven evaluation points. ioffint stays 0 for this kind,
      // just as ioffev stays 0 for the interpolated ones.
      o.ioffev(m) = nev_next;
      nev_next += 7;
      continue;
    }
    const LocalCoord c = get_local_coord(k, p, isym);
    if (c.fail != 0) {
      (void)fio::CLOSE(unit);
      stop_detected(lis, "OffbodyPoint_Setup",
                    {"  Not able to find the local coordinate for offbody point!",
                     "  Free surface panels stretched/twisted too much on arround an offbody point?"});
    }
    addNewContlPanel(lis, c);
    if (kind == 3) {
      for (int i = 1; i <= 4; ++i) {
        const int n = c.nodes[i - 1];
        int is_new = 0;
        addNewOffPan(lis, i, n, nev_next, int_next, is_new);
        if (is_new == 0) continue;
        for (int j = 0; j < 2; ++j) {
          // The two depths are scaled with the size of the element of n, not with that of the
          // element above the point, so they are the same whichever point first asks for this
          // panel.
          const float q[3] = {g.xct(1, n), g.xct(2, n),
                              -o.fsdisratio[j] * std::min(g.panel_len_u(n), g.panel_len_v(n))};
          addNewIntegralPoints(lis, q, o.dxoff, o.dyoff, o.dzoff, isym);
          if (wethull_check(lis, npatch, ntot, isym, q, o.dxoff, o.dyoff, o.dzoff) != 0) {
            (void)fio::CLOSE(unit);
            stop_inside_hull(lis);
          }
        }
        // Two blocks of seven. If a kind 1 point holds 1 to 7 and a kind 3 point follows with four
        // new panels, these start at 8, 22, 36 and 50, and the next free number is 64. This count
        // must keep step with the columns of xev.
        nev_next += 14;
      }
    }
    o.ioffint(m) = int_next++;
  }
  // Both counters hold the next free number, so the totals are one less.
  o.NINT = int_next - 1;
  o.NEV = nev_next - 1;
  o.NADDPAN = static_cast<int>(o.apannod.size());
  (void)fio::CLOSE(unit);
  print_table(lis, infwadd);
}

void writexoffwcs(int unit, int infwadd, int isym) {
  const OffbodyPointsModule& o = offbody_points;
  const ControlSurfaceModule& s = control_surface;
  panel_model::JouxoffSource src;
  src.NOFF = o.NOFF;
  src.NOFFUDF = o.NOFFUDF;
  src.NEV = o.NEV;
  src.NINT = o.NINT;
  src.NC = o.NADDPAN;
  src.cs_flag = infwadd;
  src.NCS1 = o.NCS1;
  src.NCS2 = o.NCS2;
  // The source holds pointers to the module arrays, not copies, so these must not be resized until
  // write_jouxoff has returned.
  src.off_type = &o.ioffkind;
  src.off_index = &o.ioffev;
  src.off_elem = &o.ioffint;
  src.off_xyz = &o.xyzoff;
  src.user_mirror = &o.ioffmir;
  src.fp_xyz = &o.xev;
  src.oel_nodes = &o.intnod;
  src.oel_sub = &o.intapan;
  src.oel_uv = &o.intuv;
  src.oel_flag = &o.intquad;
  src.oel_symflag = &o.intedge;
  src.oel_h = &o.intvsym;
  src.osub_node = &o.apannod;
  src.osub_index = &o.apanev;
  src.cs_panel_area = &s.cs_areas;
  src.cs_panel_normal = &s.cs_normals;
  src.cs_wl_length = &s.wl_lengths;
  src.cs_wl_normal = &s.wl_normals;
  const int ios = panel_model::write_jouxoff(unit, src, isym > 0);
  if (ios != 0) {
    line(jou_units.listing, "writexoffwcs");
    line(jou_units.listing, "ERROR: Not able to write data to unit: ", unit);
    STOP_PROGRAM(1);
  }
}

// ---------------------------------------------------------------------------------------------
// Stages of the main flow.

void offbody_points_stage(int lis, const input::SetupInput& in, float xmax, float xmin, int& noff, int& nev) {
  const SetupMainModule& st = setup_main_state;
  OffbodyPointsModule& o = offbody_points;
  // Set before OffbodyPoint_Setup, which carries them over its reset. Without a control surface
  // they are 0, whatever the control-surface module holds.
  o.NCS1 = in.INFWADD >= 1 ? control_surface.NCS1 : 0;
  o.NCS2 = in.INFWADD >= 1 ? control_surface.NCS2 : 0;
  write_xoffbody(in, xmax, xmin);
  OffbodyPoint_Setup(lis, st.npatch, st.ntot, st.isym, in.INFWADD, in.NOFFUDF);
  noff = o.NOFF;
  nev = o.NEV;
  // The base flow gets the address of the module's own array, which lives as long as the run; with
  // no points it gets a null pointer.
  basefl_state.offbody_xyz = noff > 0 ? &o.xyzoff : nullptr;
}

void offbody_rows_stage(int lis) {
  const SetupMainModule& st = setup_main_state;
  SeteqnoffArgs a;
  a.lis = lis;
  a.jou1off = jou_units.jou1off;
  a.jou1aoff = jou_units.jou1aoff;
  a.jou2off = jou_units.jou2off;
  a.jou4 = jou_units.jou4;
  a.isym = st.isym;
  a.npatch = st.npatch;
  a.ntot = st.ntot;
  // The address of the entry with index 0, so SETEQNOFF sees the spline options as a plain array
  // counted from 0.
  a.ispline = &st.input->ISPLINE(0);
  a.sea_depth = st.sea_depth;
  SETEQNOFF(a);
}

void offbody_journal_stage(int unit, int infwadd, int isym) { writexoffwcs(unit, infwadd, isym); }

}  // namespace kelvo::setup
