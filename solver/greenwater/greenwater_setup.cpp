// Green-water deck set-up: deck panels, deck outline, deck grid, deck-edge faces, the cell-to-panel
// map and the snapped pressure points.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "panel_model/panel_model.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "solver/greenwater/greenwater.hpp"
#include "solver/core/run_units.hpp"
#include "solver/core/messages.hpp"

namespace kelvo::solver {

// Turns a panel model and a cell size into the deck grid of the green-water solver.
// SET_GREENWATER_PANEL picks the upward-facing dry panels, keeps the panel edges that no other
// deck panel shares as the outline, and marks a grid cell wet when the outline winds round its
// centre. The trimmed grid then feeds the edge faces, the cell-to-panel map and the pressure
// points, so those steps must run last. Results go to the GreenWaterModule passed in, while the
// panel and segment lists live in a scratch object for one call. Input that gives no usable deck
// ends in a stop message.
GreenWaterModule greenwater_state;

// Dropping the low 8 bits of a 32-bit draw leaves 24 bits, which a float holds exactly. The result
// therefore lies in [0, 1) and cannot round up to 1.
float GreenWaterModule::uniform() { return static_cast<float>(rng() >> 8) * 0x1.0p-24f; }

namespace {

// The exact integral of (r.n) / |r|^2 along the segment A -> B seen from P.
float subtended_angle(float px, float py, float ax, float ay, float bx, float by) {
  // With r the vector from P to the midpoint and s half the segment, points on the segment are r +
  // t s for t from -1 to 1, and their squared distance is rr + h t + l t^2. The arctangents below
  // are the antiderivative at the two ends.
  const float rx = 0.5f * (ax + bx) - px, ry = 0.5f * (ay + by) - py;
  const float sx = 0.5f * (bx - ax), sy = 0.5f * (by - ay);
  const float rr = rx * rx + ry * ry, l = sx * sx + sy * sy, h = 2.0f * (rx * sx + ry * sy);
  const float d = rr * l - 0.25f * h * h;
  // d is the squared cross product of r and s. It vanishes when P lies on the line of the segment
  // or the segment has no length; the result is then 0, and the divisions by L and sd are not
  // reached.
  if (!(d > 0)) return 0.0f;
  const float L = std::sqrt(4.0f * l);
  // The normal points to the right of the direction A to B, which is outward on a
  // counter-clockwise outline. Seen from the centre of a unit square, the side (-0.5, -0.5) to
  // (0.5, -0.5) gives +pi/2, so the four sides add up to 2 pi.
  const float ex = (by - ay) / L, ey = -(bx - ax) / L;
  const float sd = std::sqrt(d);
  return (rx * ex + ry * ey) * (0.5f * L) * (std::atan2(l + 0.5f * h, sd) - std::atan2(0.5f * h - l, sd)) / sd;
}

// A corner record is 12 floats: four x, then four y, then four z. The corner number k runs from 1
// to 4, so corner 2 has its x in c[1], its y in c[5] and its z in c[9].
float cx(const float* c, int k) { return c[k - 1]; }
float cy(const float* c, int k) { return c[k + 3]; }
float cz(const float* c, int k) { return c[k + 7]; }
// Entry 0 only pads the table for corner numbers that start at 1; corner 4 wraps to 1 to close the
// panel.
constexpr int kNext[5] = {0, 2, 3, 4, 1};

// A message block on the listing and the stop.
[[noreturn]] void refuse(const std::string& line) { stop_with_message({line}); }

// The element number counts on from the collocation points (ncoll + dry panel index). Edge k runs
// from corner k to corner kNext[k].
struct Segment {
  int element, edge;
};

// Column k of seg belongs to lsegment[k - 1]; fill_face relies on this pairing to get from a
// nearest segment back to its panel.
struct SetupScratch {
  std::vector<int> lpanel;
  std::vector<Segment> lsegment;
  FArray<float, 2> seg;  // (4, nseg) ax, ay, bx, by
};

// The element's corner record.
const float* corners_of(const GreenWaterModule& m, int element) { return &m.dry_corners(1, element - m.ncoll); }

// Normals of the panel model point down on a deck, so -1 is level and -0.9 allows a tilt of about
// 26 degrees. The normals are stored wet panels first, hence the npan_wet offset. A panel that
// straddles X_GRN is taken whole.
void deck_panels(const GreenwaterPanelArgs& a, const GreenWaterModule& m, SetupScratch& s) {
  for (int i = 1; i <= a.npan_dry; ++i) {
    const float* c = &m.dry_corners(1, i);
    const float xmax = std::max({cx(c, 1), cx(c, 2), cx(c, 3), cx(c, 4)});
    if (a.panel_normal(3, a.npan_wet + i) <= -0.9f && !(xmax < a.X_GRN)) s.lpanel.push_back(a.ncoll + i);
  }
  if (s.lpanel.empty())
    refuse("ERROR: No deck panels for green water in SET_GREENWATER_PANEL: none of the " +
           std::to_string(a.npan_dry) +
           " dry panels faces up (normal z at most -0.9) with a corner at or forward of X_GRN = " +
           std::to_string(a.X_GRN));
}

// An edge is interior when both its ends meet corners of one and the same other deck panel; what
// remains is the outline. A 2 x 3 block of unit panels keeps 10 of its 24 edges.
void boundary_segments(const GreenwaterPanelArgs& a, const GreenWaterModule& m, SetupScratch& s) {
  auto d2 = [](const float* c, int i, const float* o, int j) {
    const float dx = cx(c, i) - cx(o, j), dy = cy(c, i) - cy(o, j), dz = cz(c, i) - cz(o, j);
    return dx * dx + dy * dy + dz * dz;
  };
  for (const int e : s.lpanel) {
    const float* c = corners_of(m, e);
    // Squared diagonal of the panel, which makes the corner tolerances scale with panel size. For
    // a unit square it is 2, so the first end must match within sqrt(2e-5), about 0.0045.
    const float diag = d2(c, 1, c, 3);
    for (int k = 1; k <= 4; ++k) {
      bool shared = false;
      for (const int o : s.lpanel) {
        // A panel matches its own corners, so without this skip no edge would count as outline.
        if (o == e) continue;
        const float* q = corners_of(m, o);
        bool near_p = false, near_q = false;
        for (int j = 1; j <= 4; ++j) {
          near_p = near_p || d2(c, k, q, j) < 1e-5f * diag;
          near_q = near_q || d2(c, kNext[k], q, j) < 1e-4f * diag;
        }
        if (near_p && near_q) {
          shared = true;
          break;
        }
      }
      if (shared) continue;
      // Tested before the push, so the list can hold npan_dry segments and the next one stops the
      // run.
      if (static_cast<int>(s.lsegment.size()) >= a.npan_dry)
        refuse("ERROR: The deck outline has more boundary segments than the " + std::to_string(a.npan_dry) +
               " dry panels in SET_GREENWATER_PANEL: the deck panels do not join edge to edge");
      s.lsegment.push_back({e, k});
    }
  }
  const int n = static_cast<int>(s.lsegment.size());
  s.seg.resize(4, std::max(n, 1));
  // Heights are dropped here: the winding sums and the nearest-segment search work in plan view.
  // The corner order is kept because it decides the sign of the winding and the side the normal
  // points to.
  for (int k = 1; k <= n; ++k) {
    const float* c = corners_of(m, s.lsegment[k - 1].element);
    const int e = s.lsegment[k - 1].edge;
    s.seg(1, k) = cx(c, e), s.seg(2, k) = cy(c, e), s.seg(3, k) = cx(c, kNext[e]), s.seg(4, k) = cy(c, kNext[e]);
  }
}

// The face procedure: nearest segment, its normal and side, the nearest free-surface point.
void fill_face(const GreenwaterPanelArgs& a, const SetupScratch& s, GreenEdge& r, int f,
               float Fx, float Fy, int& missing_fs) {
  // At least one segment exists here, since faces are filled for wet cells and a cell cannot be
  // wet with an empty outline. That makes the starting value best = 1 valid.
  const int nseg = static_cast<int>(s.lsegment.size());
  int best = 1;
  float dbest = GRN_HUGE;
  for (int k = 1; k <= nseg; ++k) {
    // Distance is measured to the segment's midpoint, not to its closest point, so a long segment
    // may lose to a short one whose middle is nearer.
    const float mx = 0.5f * (s.seg(1, k) + s.seg(3, k)) - Fx, my = 0.5f * (s.seg(2, k) + s.seg(4, k)) - Fy;
    const float d = mx * mx + my * my;
    if (d < dbest) dbest = d, best = k;
  }
  r.iedge_pan[f] = s.lsegment[best - 1].element;
  r.iedge_no[f] = s.lsegment[best - 1].edge;
  const float ax = s.seg(1, best), ay = s.seg(2, best), bx = s.seg(3, best), by = s.seg(4, best);
  const float L = std::sqrt((bx - ax) * (bx - ax) + (by - ay) * (by - ay));
  // Outward for a counter-clockwise outline: a segment from (0, -1) to (1, -1) gives (0, -1).
  r.edge_normal[f][0] = (by - ay) / L;
  r.edge_normal[f][1] = (ax - bx) / L;
  const float Mx = 0.5f * (ax + bx);
  float My = 0.5f * (ay + by);
  // The side must be recorded before My is mirrored below, as the sign is lost afterwards. On a
  // half model, a midpoint at y = -1 stores side -1 and then searches for water near y = +1.
  r.iedge_side[f] = My < 0 ? -1 : 1;
  if (a.isym > 0 && My < 0) My = -My;
  int fs = 0;
  float dfs = GRN_HUGE;
  for (int p = 1; p <= a.ncoll; ++p) {
    // Points within 1e-4 of z = 0 count as free surface. The search starts from the segment's
    // midpoint, so faces that share a segment share the point.
    if (std::fabs(a.xct(3, p)) > 1e-4f) continue;
    const float dx = a.xct(1, p) - Mx, dy = a.xct(2, p) - My;
    const float d = dx * dx + dy * dy;
    if (d < dfs) dfs = d, fs = p;
  }
  r.iedge_fs[f] = fs;
  if (fs == 0) ++missing_fs;
}

void deck_edge_faces(const GreenwaterPanelArgs& a, GreenWaterModule& m, const SetupScratch& s, float x0, float dxd) {
  const int nx = m.nx_grn, ny = m.ny_grn;
  auto wet = [&](int i, int j) { return m.iwet_grn(i, j) != 0; };
  int missing_fs = 0;
  for (int ix = 1; ix <= nx; ++ix)
    for (int iy = 1; iy <= ny; ++iy) {
      if (!wet(ix, iy)) continue;
      const float xp = m.xct_grn(1, ix, iy), y = m.xct_grn(2, ix, iy);
      // The border test comes first so that the wet mask is not read outside the grid. Index 0 is
      // the face on the low side of the cell and index 1 the one on the high side.
      if (iy == 1 || !wet(ix, iy - 1)) fill_face(a, s, m.bcy_grn(ix, iy), 0, xp, y - 0.5f * dxd, missing_fs);
      if (iy == ny || !wet(ix, iy + 1)) fill_face(a, s, m.bcy_grn(ix, iy), 1, xp, y + 0.5f * dxd, missing_fs);
    }
  for (int iy = 1; iy <= ny; ++iy)
    for (int ix = 1; ix <= nx; ++ix) {
      if (!wet(ix, iy)) continue;
      const float xp = m.xct_grn(1, ix, iy), y = m.xct_grn(2, ix, iy);
      if (std::fabs(xp - 0.5f * dxd - x0) <= 0.01f * dxd) continue;  // the cut at X_GRN is no deck edge
      if (ix == 1 || !wet(ix - 1, iy)) fill_face(a, s, m.bcx_grn(ix, iy), 0, xp - 0.5f * dxd, y, missing_fs);
      if (ix == nx || !wet(ix + 1, iy))
        fill_face(a, s, m.bcx_grn(ix, iy), 1, xp - 0.5f * dxd + dxd, y, missing_fs);
    }
  if (missing_fs > 0)
    greenwater_trace([&](fio::Writer& w) {
      w << "WARNING: no free-surface point at z = 0 for deck-edge faces:" << missing_fs
        << " faces stay without edge water";
    });
}

// Column k of the map numbers the wet cells with x running fastest, the order in which
// SET_GREENWATER_PANEL marks them. Changing either loop order alone would break the link between k
// and the cell.
void cells_on_panels(const GreenwaterPanelArgs& a, GreenWaterModule& m, float x0) {
  m.ipan_grn.resize(std::max(a.npan_dry, 1), std::max(m.nwet_grn, 1));
  for (int i = 1; i <= a.npan_dry; ++i) {
    const float* c = &m.dry_corners(1, i);
    const float xmax = std::max({cx(c, 1), cx(c, 2), cx(c, 3), cx(c, 4)});
    if (!(xmax > x0 && a.panel_normal(3, a.npan_wet + i) <= -0.9f && !(a.xcte(3, a.npan_wet + i) < 0))) continue;
    // The count restarts for each panel so that k means the same cell in every row.
    int k = 0;
    for (int iy = 1; iy <= m.ny_grn; ++iy)
      for (int ix = 1; ix <= m.nx_grn; ++ix) {
        if (m.iwet_grn(ix, iy) == 0) continue;
        ++k;
        if (PANEL_WINDING_SUM(m.xct_grn(1, ix, iy), m.xct_grn(2, ix, iy), c) > 4.0f) m.ipan_grn(i, k) = 1;
      }
  }
}

// Moves each pressure point to the nearest wet cell centre and overwrites the caller's coordinates
// with that position, so the original input is gone afterwards. At most 1000 points are handled.
void snap_pressure_points(GreenwaterPanelArgs& a, GreenWaterModule& m) {
  const float nx = m.deck_normal[0], nz = m.deck_normal[2];
  const float cs = std::cos(a.a2), sn = std::sin(a.a2);
  const int n = std::min(a.NPRESS_GRN, 1000);
  for (int k = 1; k <= n; ++k) {
    float xk = a.XPRESS_GRN(k), yk = a.YPRESS_GRN(k), zk = a.ZPRESS_GRN(k);
    panel_model::TRANSFORM_POINT(xk, yk, zk, a.ox, a.oy, a.oz, a.a1, a.a2, a.a3, a.rotate_first);
    int bi = 0, bj = 0;
    float best = GRN_HUGE;
    for (int ix = 1; ix <= m.nx_grn; ++ix)
      for (int iy = 1; iy <= m.ny_grn; ++iy) {
        if (m.iwet_grn(ix, iy) == 0) continue;
        // Undoes the rotation by the deck normal with which the cell centres were stored, so that
        // the distance is taken in the axes of the transformed point.
        const float xs = nz * m.xct_grn(1, ix, iy) - nx * m.xct_grn(3, ix, iy), y = m.xct_grn(2, ix, iy);
        const float d = std::sqrt((xs - xk) * (xs - xk) + (y - yk) * (y - yk));
        if (d < best) best = d, bi = ix, bj = iy;
      }
    m.ipress_grn(k, 1) = bi;
    m.ipress_grn(k, 2) = bj;
    const float xp = m.xct_grn(1, bi, bj), zp = m.xct_grn(3, bi, bj);
    const float xs = nz * xp - nx * zp, zs = nx * xp + nz * zp;
    // Back from model axes to the caller's: rotate by a2, then add the origin shift.
    a.XPRESS_GRN(k) = cs * xs - sn * zs + a.ox;
    a.YPRESS_GRN(k) = m.xct_grn(2, bi, bj);
    a.ZPRESS_GRN(k) = sn * xs + cs * zs + a.oz;
  }
}

}  // namespace

// Gives 2 pi inside a closed counter-clockwise outline, 0 outside and -2 pi inside a clockwise
// one. Callers compare with 4, which lies between pi and 2 pi, so a centre right on a straight
// edge, where the sum is pi, counts as outside.
float WINDING_SUM(float px, float py, int nseg, const FArray<float, 2>& seg) {
  float sum = 0;
  for (int k = 1; k <= nseg; ++k) sum += subtended_angle(px, py, seg(1, k), seg(2, k), seg(3, k), seg(4, k));
  return sum;
}

// The same sum over the four sides of one corner record, using x and y alone.
float PANEL_WINDING_SUM(float px, float py, const float* c) {
  return subtended_angle(px, py, cx(c, 1), cy(c, 1), cx(c, 2), cy(c, 2)) +
         subtended_angle(px, py, cx(c, 2), cy(c, 2), cx(c, 3), cy(c, 3)) +
         subtended_angle(px, py, cx(c, 3), cy(c, 3), cx(c, 4), cy(c, 4)) +
         subtended_angle(px, py, cx(c, 4), cy(c, 4), cx(c, 1), cy(c, 1));
}

void SET_GREENWATER_PANEL(GreenwaterPanelArgs& a, GreenWaterModule& m) {
  // Written as a negated comparison so that a NaN cell size is refused too.
  if (!(a.DX_GRN > 0))
    refuse("ERROR: DX_GRN = " + std::to_string(a.DX_GRN) +
           " in SET_GREENWATER_PANEL: the cell size of the deck grid must be positive");
  // The counts and corners must be in the module before the next steps, because corners_of reads
  // both.
  m.ncoll = a.ncoll, m.npan_wet = a.npan_wet, m.npan_dry = a.npan_dry, m.isym = a.isym;
  m.dry_corners = a.dry_corners;
  SetupScratch s;
  deck_panels(a, m, s);
  boundary_segments(a, m, s);
  const int nseg = static_cast<int>(s.lsegment.size());
  greenwater_trace([&](fio::Writer& w) { w << static_cast<int>(s.lpanel.size()) << " top panels"; });
  greenwater_trace([&](fio::Writer& w) { w << nseg << " boundary line segments"; });

  // Looking at the first end of each segment is enough: on a closed outline every corner starts
  // some segment.
  float xmin = GRN_HUGE, xmax = -GRN_HUGE, ymin = GRN_HUGE, ymax = -GRN_HUGE;
  for (int k = 1; k <= nseg; ++k) {
    xmin = std::min(xmin, s.seg(1, k)), xmax = std::max(xmax, s.seg(1, k));
    ymin = std::min(ymin, s.seg(2, k)), ymax = std::max(ymax, s.seg(2, k));
  }
  if (a.X_GRN < xmin - (xmax - xmin))
    refuse("ERROR: X_GRN = " + std::to_string(a.X_GRN) + " in SET_GREENWATER_PANEL lies more than a deck length aft" +
           " of the deck, which runs from x = " + std::to_string(xmin) + " to " + std::to_string(xmax));
  // An X_GRN aft of the deck pulls the grid start back to it; one inside the deck leaves the start
  // at the outline.
  xmin = std::min(xmin, a.X_GRN);
  greenwater_trace([&](fio::Writer& w) { w << "minimum x and y coordinates" << xmin << ymin; });
  greenwater_trace([&](fio::Writer& w) { w << "maximum x and y coordinates" << xmax << ymax; });

  const float dx = a.DX_GRN;
  // The extra cell covers the remainder of the division. A deck from -0.1 to 3 with cells of 0.25
  // gives int(12.4) + 1 = 13 columns.
  m.nx_grn = static_cast<int>((xmax - xmin) / dx) + 1;
  m.ny_grn = static_cast<int>((ymax - ymin) / dx) + 1;
  const int nx0 = m.nx_grn, ny0 = m.ny_grn;
  m.iwet_grn.resize(nx0, ny0);
  m.xct_grn.resize(3, nx0, ny0);
  m.bcx_grn.resize(nx0, ny0);
  m.bcy_grn.resize(nx0, ny0);

  const float* c1 = corners_of(m, s.lpanel.front());
  // The cross product of the diagonals points up for counter-clockwise corners: (0,0), (1,0),
  // (1,1), (0,1) give (0, 0, 2). This is the opposite sense to panel_normal. The first deck panel
  // stands for the whole deck.
  const float d13[3] = {cx(c1, 1) - cx(c1, 3), cy(c1, 1) - cy(c1, 3), cz(c1, 1) - cz(c1, 3)};
  const float d24[3] = {cx(c1, 2) - cx(c1, 4), cy(c1, 2) - cy(c1, 4), cz(c1, 2) - cz(c1, 4)};
  float n[3];
  panel_model::CROSS_PRODUCT(d13, d24, n);
  const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  for (int d = 0; d < 3; ++d) m.deck_normal[d] = n[d] / len;
  const float nxn = m.deck_normal[0], nzn = m.deck_normal[2];
  const float x1 = cx(c1, 1), z1 = cz(c1, 1);
  greenwater_trace([&](fio::Writer& w) { w << "deck normal direction" << m.deck_normal[0] << m.deck_normal[1] << nzn; });

  m.nwet_grn = 0;
  // Starts half a cell before the edge, so the first increment lands on the centre of the first
  // row.
  float y = ymin - 0.5f * dx;
  for (int iy = 1; iy <= ny0; ++iy) {
    y += dx;
    float x = xmin - 0.5f * dx;
    for (int ix = 1; ix <= nx0; ++ix) {
      x += dx;
      if (WINDING_SUM(x, y, nseg, s.seg) > 4.0f) {
        m.iwet_grn(ix, iy) = 1;
        ++m.nwet_grn;
        // Height on the plane through corner 1 of the first deck panel, with the slope along x
        // only. For a level deck it is simply z1.
        const float z = z1 - (x - x1) * nxn / nzn;
        m.xct_grn(1, ix, iy) = nxn * z + nzn * x;
        m.xct_grn(2, ix, iy) = y;
        m.xct_grn(3, ix, iy) = nzn * z - nxn * x;
      } else {
        m.iwet_grn(ix, iy) = 0;
      }
    }
  }
  if (m.nwet_grn == 0) {
    // The centre of the first deck panel lies inside the outline: its winding sum tells a deck
    // that runs the wrong way (-2 pi) or whose outline is open from one that the cells miss.
    const float pcx = 0.25f * (cx(c1, 1) + cx(c1, 2) + cx(c1, 3) + cx(c1, 4));
    const float pcy = 0.25f * (cy(c1, 1) + cy(c1, 2) + cy(c1, 3) + cy(c1, 4));
    const float inside = WINDING_SUM(pcx, pcy, nseg, s.seg);
    // The outline is sound but the centres miss it: a deck 1 long with cells of 3 has a single
    // column, centred at 1.5.
    if (inside > 4.0f)
      refuse("ERROR: No deck cell lies inside the deck outline in SET_GREENWATER_PANEL: the cell size DX_GRN = " +
             std::to_string(dx) + " (in the solver's length unit, metres / ALENGTH) is too coarse for the deck," +
             " which runs from x = " + std::to_string(xmin) + " to " + std::to_string(xmax) + " and from y = " +
             std::to_string(ymin) + " to " + std::to_string(ymax));
    if (inside < -4.0f)
      refuse("ERROR: No deck cell lies inside the deck outline in SET_GREENWATER_PANEL: the deck panels must run" +
             std::string(" counter-clockwise seen from above"));
    refuse("ERROR: No deck cell lies inside the deck outline in SET_GREENWATER_PANEL: the outline of the deck" +
           std::string(" panels is not closed (winding sum ") + std::to_string(inside) +
           " at the centre of the first deck panel, 2 pi expected)");
  }

  // Repeats the formula of the cell centres for column 1, so that the cut test in deck_edge_faces
  // recognises that column's aft face up to rounding.
  const float xc = xmin + 0.5f * dx, zc = z1 - (xc - x1) * nxn / nzn;
  const float dxd = dx / nzn;
  const float x0 = (nzn * xc + nxn * zc) - 0.5f * dxd;
  // From here the caller's X_GRN and DX_GRN hold the grid start and cell size in deck axes, no
  // longer the input values.
  a.X_GRN = x0;
  a.DX_GRN = dxd;

  // The rounding up can leave the last row or column without a wet centre. In the example above,
  // column 13 is centred at 3.025, beyond the deck end at 3, and is cut to leave 12. The wet mask
  // and cell arrays keep their first size, so loops must use the trimmed counts.
  bool any = false;
  for (int ix = 1; ix <= m.nx_grn; ++ix) any = any || m.iwet_grn(ix, m.ny_grn) != 0;
  if (!any) --m.ny_grn;
  any = false;
  for (int iy = 1; iy <= m.ny_grn; ++iy) any = any || m.iwet_grn(m.nx_grn, iy) != 0;
  if (!any) --m.nx_grn;
  greenwater_trace([&](fio::Writer& w) { w << "The mesh is" << m.nx_grn << " by" << m.ny_grn; });

  const int nxg = m.nx_grn, nyg = m.ny_grn;
  for (auto& f : m.deck.trial) f.resize(nxg, nyg);
  for (auto& f : m.deck.current) f.resize(nxg, nyg);
  for (auto* f : {&m.deck.field, &m.deck.field_prev, &m.deck.integral}) f->resize(nxg, nyg);
  // Long enough for a grid line in either direction.
  m.work_h.resize(std::max(nxg, nyg));
  m.work_u.resize(std::max(nxg, nyg));
  m.hmax_grn = 0;

  deck_edge_faces(a, m, s, x0, dxd);
  cells_on_panels(a, m, x0);
  if (a.NPRESS_GRN > 0) snap_pressure_points(a, m);
}

}  // namespace kelvo::solver
