// Dry-part geometry: reading, appending to the combined grid, and the body checks.
#include "panel_model/drygeo.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "panel_model/detail.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"

namespace kelvo::panel_model {

// Filled by READRYGEO; after a linear run the list keeps the size read from the file, but its
// entries are zero.
DryPartModule dry_part;

namespace {

[[noreturn]] void stop_read(const ReadrygeoArgs& a, const char* what) {
  // Fetched first, so that the CLOSE and the listing writes below cannot replace the message of
  // the failed read.
  const std::string why = fio::last_iomsg();
  (void)fio::CLOSE(a.unit);
  (void)detail::list_line(a.lu, std::string("ERROR: Not able to read the dry-part geometry file: ") + what);
  (void)detail::list_line(a.lu, why);
  STOP_PROGRAM(0);
}

[[noreturn]] void stop_with(int lu, const std::vector<std::string>& lines) {
  (void)detail::write_text_lines(lu, lines);
  STOP_PROGRAM(0);
}

// The checks go to debug.log when the main routine has it open.
void debug_write(int ios) {
  // A failed trace write ends the run, and the reason goes to unit 6 because the debug unit is the
  // one that just failed.
  if (ios == 0) return;
  (void)fio::write_line(6, "ERROR: Not able to write into debug.log.");
  STOP_PROGRAM(0);
}

// With the debug unit closed this returns silently, so the geometry checks may call it
// unconditionally.
template <class... A>
void debug_list(const A&... items) {
  if (!fio::unit_is_open(detail::DEBUG_UNIT)) return;
  debug_write(detail::list_line(detail::DEBUG_UNIT, items...));
}

// The tolerance is relative, 0.1 % of the larger magnitude: 10.0 and 10.009 match, since 0.009 is
// below 0.01001. Two exact zeros match because the comparison includes equality.
bool match(float a, float b) { return std::fabs(a - b) <= 0.001f * std::max(std::fabs(a), std::fabs(b)); }
bool mirrors(float a, float b) { return std::fabs(a + b) <= 0.001f * std::max(std::fabs(a), std::fabs(b)); }

// By the divergence theorem, the sum of normal component times coordinate times area over a closed
// surface gives its volume, once for each axis. The three printed values should therefore agree,
// and they are positive when the normals point into the body, hence the minus signs.
void volume_and_symmetry_checks(const Grid& g, int nbody_all) {
  float vx = 0.0f, vy = 0.0f, vz = 0.0f;
  for (int k = 1; k <= nbody_all; ++k) {
    const int p = g.body_point_index(k);
    const float A = g.panel_moments(1, p);
    vx += g.nvec(1, p) * g.xct(1, p) * A;
    vy += g.nvec(2, p) * g.xct(2, p) * A;
    vz += g.nvec(3, p) * g.xct(3, p) * A;
  }
  debug_list("Check of geometry input:");
  debug_list("Volume X: ", -vx);
  debug_list("Volume Y: ", -vy);
  debug_list("Volume Z: ", -vz);
  debug_list("Check of geometry symmetry:");
  int unmatched = 0;
  for (int i = 1; i <= nbody_all; ++i) {
    const int p = g.body_point_index(i);
    bool found = false;
    for (int k = 1; k <= nbody_all && !found; ++k) {
      if (k == i) continue;
      const int q = g.body_point_index(k);
      // A partner is the panel's image in the plane y = 0: centre y and normal y change sign,
      // while x, z, the other normal components and the area stay equal.
      found = match(g.xct(1, p), g.xct(1, q)) && mirrors(g.xct(2, p), g.xct(2, q)) &&
              match(g.xct(3, p), g.xct(3, q)) && match(g.nvec(1, p), g.nvec(1, q)) &&
              mirrors(g.nvec(2, p), g.nvec(2, q)) && match(g.nvec(3, p), g.nvec(3, q)) &&
              match(g.panel_moments(1, p), g.panel_moments(1, q));
    }
    // A panel lying on the centre plane, with its normal in that plane, is its own image. The
    // search skips k == i, so such a panel is excused here instead of being counted as unmatched.
    if (found || (std::fabs(g.xct(2, p)) < 0.001f && std::fabs(g.nvec(2, p)) < 0.001f)) continue;
    ++unmatched;
    const int e = g.body_panel_index(i);
    debug_list("No symmetry for panel: ", p);
    debug_list("    centeroid = ", g.xct(1, p), g.xct(2, p), g.xct(3, p));
    debug_list("    norm.vec  = ", g.nvec(1, p), g.nvec(2, p), g.nvec(3, p));
    debug_list("    area      = ", g.panel_moments(1, p));
    for (int c = 1; c <= 4; ++c) {
      const int n = g.panel_nodes(c, e);
      debug_list("    node" + std::to_string(c) + "     = ", g.grid_nodes(1, n), g.grid_nodes(2, n), g.grid_nodes(3, n));
    }
  }
  debug_list("Number of non-symmetric panels ", unmatched);
}

}  // namespace

// For P1 = (0,0,0), P2 = (1,0,0), P3 = (0,1,0), w is (0,0,1), so the normal is (0,0,-1), the area
// 0.5 and the centroid (1/3, 1/3, 0). Reversing the corner order flips the normal.
int TRIANGLE_PANEL_GEOMETRY(const float c[9], float centroid[3], float normal[3], float& area) {
  // Regroups the corners by point: c[0], c[3] and c[6] are the x, y and z of the first one.
  const float P[3][3] = {{c[0], c[3], c[6]}, {c[1], c[4], c[7]}, {c[2], c[5], c[8]}};
  for (int d = 0; d < 3; ++d) centroid[d] = (P[0][d] + P[1][d] + P[2][d]) / 3.0f;
  const float a[3] = {P[1][0] - P[0][0], P[1][1] - P[0][1], P[1][2] - P[0][2]};
  const float b[3] = {P[2][0] - P[0][0], P[2][1] - P[0][1], P[2][2] - P[0][2]};
  float w[3];
  CROSS_PRODUCT(a, b, w);
  const float w2 = w[0] * w[0] + w[1] * w[1] + w[2] * w[2];
  const float a2 = a[0] * a[0] + a[1] * a[1] + a[2] * a[2];
  const float b2 = b[0] * b[0] + b[1] * b[1] + b[2] * b[2];
  // The test is relative to the triangle's own size (the sine of the angle at P1), so that a
  // small but well-shaped triangle keeps its normal and area at any scale of the model.
  if (!(w2 > 0.0f) || !(w2 > 1.0e-12f * a2 * b2)) {
    // The negated comparisons above also send NaN corners here. The centroid has already been set,
    // so a collapsed triangle still returns the mean of its corners.
    normal[0] = 1.0f;
    normal[1] = normal[2] = 0.0f;
    area = 0.0f;
    return 1;
  }
  const float lw = std::sqrt(w2);
  for (int d = 0; d < 3; ++d) normal[d] = -w[d] / lw;
  area = lw / 2.0f;
  return 0;
}

// Reads the file in its fixed order (counts, sheet list, nodes, panel list), then derives the
// panel geometry. Until the end g.nelem and g.npoint keep their wet values, and the dry entries
// are addressed as offsets from them.
void READRYGEO(Grid& g, const ReadrygeoArgs& a, ReadrygeoResult& r) {
  r = ReadrygeoResult{};
  const fio::Inquiry file = fio::INQUIRE_UNIT(a.unit);
  const auto at_line = [&](long line) { return "       in file '" + file.name + "', line " + std::to_string(line); };
  int nsheet2 = 0, nnodes_dry = 0, npan_dry = 0, nconn = 0;
  {
    fio::Reader rd(a.unit, "*");
    rd >> nsheet2 >> nnodes_dry >> npan_dry >> nconn;
    if (rd.finish() != 0) stop_read(a, "counts");
  }
  // Kept now because the later reads move the file position, while the count errors below must
  // name this line.
  const long count_line = fio::line_number(a.unit);
  const std::string counts = "       sheets = " + std::to_string(nsheet2) + ", nodes = " + std::to_string(nnodes_dry) +
                             ", panels = " + std::to_string(npan_dry) + ", panel list = " + std::to_string(nconn);
  if (nsheet2 < 0 || nnodes_dry < 0 || npan_dry < 0 || nconn < 0) {
    (void)fio::CLOSE(a.unit);
    stop_with(a.lu, {"ERROR: Negative count in the dry-part geometry file:", counts, at_line(count_line)});
  }
  // Counts checked before anything is sized from them: the panel list holds 3 or 4 entries per
  // panel, and every number of the sheet list takes at least two characters of the file.
  if (static_cast<long long>(nconn) > 4LL * npan_dry || (file.size >= 0 && 4LL * nsheet2 > file.size)) {
    (void)fio::CLOSE(a.unit);
    // A negative file.size leaves out the size test. Otherwise two numbers per sheet at two
    // characters each make 10 sheets need at least 40 bytes.
    stop_with(a.lu, {"ERROR: Counts of the dry-part geometry file that its panels or its size cannot hold:", counts,
                     "       (at most 4 list entries per panel; " + std::to_string(file.size) + " bytes in the file)",
                     at_line(count_line)});
  }
  if (g.maxn < g.nnode_wet + nnodes_dry) {
    (void)fio::CLOSE(a.unit);
    stop_with(a.lu, {"ERROR: Number of nodes in combined grid larger than MAXN!"});
  }
  // the panel tables and body lists must hold the dry panels after the wet ones
  const long need_slots = static_cast<long>(std::max(g.npoint, g.nelem)) + npan_dry;
  const long need_body = static_cast<long>(g.nbody) + npan_dry;
  // Points go to npoint + i and panels to nelem + i, so the larger start decides: npoint 120,
  // nelem 100 and 30 dry panels need 150 slots. The corner table starts at ntot instead, and is
  // written here only with include_greenwater.
  if (need_slots > g.nslot || need_body > g.npan_max ||
      (a.include_greenwater && static_cast<long>(a.ntot) + npan_dry > g.nslot)) {
    (void)fio::CLOSE(a.unit);
    stop_with(a.lu, {"ERROR: The dry part does not fit into the arrays of the combined grid:",
                     "       dry panels = " + std::to_string(npan_dry) + ", point slots = " + std::to_string(g.nslot) +
                         " (need " + std::to_string(need_slots) + "), body panels = " +
                         std::to_string(g.npan_max) + " (need " + std::to_string(need_body) + ")"});
  }

  dry_part.dry_sheet_list.resize(2, nsheet2);
  {
    fio::Reader rd(a.unit, "*");
    rd >> dry_part.dry_sheet_list;
    if (rd.finish() != 0) stop_read(a, "sheet list");
  }
  // Without dry nodes there is no read, and no reference is formed to the slot after the wet
  // nodes, which need not exist when the grid is full.
  if (nnodes_dry > 0) {
    fio::Reader rd(a.unit, "*");
    // Reads straight into the grid as one run of floats, which relies on the three coordinates of
    // a node lying next to each other and nodes following in order.
    rd >> std::span<float>(&g.grid_nodes(1, g.nnode_wet + 1), 3 * static_cast<std::size_t>(nnodes_dry));
    if (rd.finish() != 0) stop_read(a, "nodes");
  }
  // Scaled before the linear-run exit and before any geometry, so the extents and edge tolerances
  // below refer to lengths divided by alength.
  for (int j = g.nnode_wet + 1; j <= g.nnode_wet + nnodes_dry; ++j)
    for (int d = 1; d <= 3; ++d) g.grid_nodes(d, j) /= a.alength;
  std::vector<int> dry_connectivity(static_cast<std::size_t>(nconn));
  const long list_first = fio::line_number(a.unit) + 1;
  {
    fio::Reader rd(a.unit, "*");
    rd >> dry_connectivity;
    if (rd.finish() != 0) stop_read(a, "panel list");
  }
  const std::string list_lines = "       in file '" + file.name + "', panel list on lines " +
                                 std::to_string(list_first) + " to " + std::to_string(fio::line_number(a.unit));
  (void)fio::CLOSE(a.unit);

  // panel list: node numbers, the last of each panel negated
  auto store = [&](long pos, int node) { g.panel_nodes((pos - 1) % 4 + 1, (pos - 1) / 4 + 1) = node; };
  // w counts the stored corner entries at four per panel, q the nodes of the panel still open.
  // With nelem = 10 and w = 5, store gets position 46, which is corner 2 of panel 12.
  long w = 0;
  int q = 0, closed = 0;
  for (int i = 1; i <= nconn; ++i) {
    const int m = dry_connectivity[i - 1];
    const int node = m > 0 ? m : -m;
    // Zero is rejected too, since it can neither continue a panel nor close one.
    if (node < 1 || node > nnodes_dry)
      stop_with(a.lu, {"ERROR: Node number out of range in the dry-part panel list:",
                       "       entry " + std::to_string(i) + " = " + std::to_string(m) + ", the file has " +
                           std::to_string(nnodes_dry) + " nodes",
                       list_lines});
    // an entry of a panel beyond the count would be stored beyond the dry panels
    if (closed >= npan_dry)
      stop_with(a.lu, {"ERROR: More panels in the dry-part panel list than its count:",
                       "       entry " + std::to_string(i) + " belongs to panel " + std::to_string(closed + 1) +
                           ", the file gives " + std::to_string(npan_dry) + " panels",
                       list_lines});
    // A positive entry continues the panel and a negative one closes it: 1 2 3 -4 is a
    // quadrilateral, 5 6 -7 a triangle. File node numbers start at 1, so nnode_wet is added to
    // reach the combined grid.
    if (m > 0) {
      // The fourth node has to be the negated one, so a fourth positive entry is an error.
      if (q >= 3) stop_with(a.lu, {"ERROR: Too many nodes per panel.", list_lines});
      store(4L * g.nelem + w + 1, g.nnode_wet + m);
      ++w;
      ++q;
      continue;
    }
    if (q == 3) {
      store(4L * g.nelem + w + 1, g.nnode_wet + node);
      w += 1;
    } else if (q == 2) {
      // A triangle stores its last node twice to fill four corners. Its edge from corner 3 to
      // corner 4 then has zero length, by which the geometry loop below recognises it.
      store(4L * g.nelem + w + 1, g.nnode_wet + node);
      store(4L * g.nelem + w + 2, g.nnode_wet + node);
      w += 2;
    } else {
      stop_with(a.lu, {"ERROR: Too many nodes per panel.", list_lines});
    }
    q = 0;
    ++closed;
  }
  // Catches a list that ends inside a panel as well as one with fewer panels than the count.
  if (q != 0 || closed != npan_dry)
    stop_with(a.lu, {"ERROR: The dry-part panel list does not close its panels:",
                     "       " + std::to_string(closed) + " panels closed, " + std::to_string(q) +
                         " nodes left open; the file gives " + std::to_string(npan_dry) + " panels",
                     list_lines});
  r.npan_dry_read = npan_dry;
  r.nnodes_dry_read = nnodes_dry;
  r.nsheet2 = nsheet2;
  r.npan_dry = npan_dry;
  r.node_count = nnodes_dry;

  // A linear run has still read and checked the whole file. The nodes and corner numbers stay
  // beyond the grid's unchanged counts, the body entries are marked -1, and the x extents keep
  // their start values.
  if (a.ilin == 0) {
    r.node_count = 0;
    r.npan_dry = 0;
    r.nsheet2 = 0;
    dry_part.dry_sheet_list.fill(0);
    for (int k = g.nbody + 1; k <= g.nbody + npan_dry; ++k) {
      g.body_panel_index(k) = -1;
      g.body_point_index(k) = -1;
    }
    return;
  }

  for (int j = g.nnode_wet + 1; j <= g.nnode_wet + nnodes_dry; ++j) {
    r.xdry_max = std::max(r.xdry_max, g.grid_nodes(1, j));
    r.xdry_min = std::min(r.xdry_min, g.grid_nodes(1, j));
  }
  const float tol = 1.0e-5f * std::fabs(r.xdry_max - r.xdry_min);
  for (int i = 1; i <= npan_dry; ++i) {
    const int p = g.npoint + i, e = g.nelem + i;
    float c[12];
    float P[4][3];
    for (int k = 1; k <= 4; ++k) {
      const int n = g.panel_nodes(k, e);
      for (int d = 0; d < 3; ++d) {
        P[k - 1][d] = g.grid_nodes(d + 1, n);
        // Corner coordinates are grouped by axis, four x, then four y, then four z: the y of
        // corner 2 lands in c[5].
        c[4 * d + k - 1] = P[k - 1][d];
      }
    }
    if (a.include_greenwater)
      for (int m = 1; m <= 12; ++m) g.panel_corners(m, a.ntot + i) = c[m - 1];
    float L[4];
    int short_edges = 0;
    for (int k = 0; k < 4; ++k) {
      const float* u = P[k];
      const float* v = P[(k + 1) % 4];
      // These are squared lengths; the index wraps so that the fourth edge runs from corner 4 back
      // to corner 1.
      L[k] = (v[0] - u[0]) * (v[0] - u[0]) + (v[1] - u[1]) * (v[1] - u[1]) + (v[2] - u[2]) * (v[2] - u[2]);
      if (L[k] < tol) ++short_edges;
    }
    float n[3];
    // L[2] is the squared edge from corner 3 to corner 4, and 1e-6 corresponds to a length of
    // 0.001. Triangles stored with a repeated node fail this test and take the next branch.
    if (short_edges < 2 && L[2] >= 1.0e-6f) {
      float centre[3], frame[9], local[12], moments[15], side[4];
      (void)PANEL_FRAME_AND_MOMENTS(c, centre, frame, local, moments, side);
      for (int d = 0; d < 3; ++d) {
        g.xct(d + 1, p) = centre[d];
        // Elements 2, 5 and 8 of the frame are taken as the panel normal.
        n[d] = frame[2 + 3 * d];
      }
      g.panel_moments(1, p) = moments[0];
    } else if (short_edges < 2) {
      // Corners 1 to 3 describe the triangle, as corner 4 coincides or nearly coincides with
      // corner 3 here.
      const float t[9] = {P[0][0], P[1][0], P[2][0], P[0][1], P[1][1], P[2][1], P[0][2], P[1][2], P[2][2]};
      float centroid[3], area = 0.0f;
      (void)TRIANGLE_PANEL_GEOMETRY(t, centroid, n, area);
      for (int d = 0; d < 3; ++d) g.xct(d + 1, p) = centroid[d];
      g.panel_moments(1, p) = area;
    } else {
      // With two or more short edges the panel has shrunk to a line or a point. Area 0 keeps it
      // out of the volume sums, and the mean of the corners serves as its centre.
      g.panel_moments(1, p) = 0.0f;
      for (int d = 0; d < 3; ++d) g.xct(d + 1, p) = 0.25f * (P[0][d] + P[1][d] + P[2][d] + P[3][d]);
      g.nvec(1, p) = 1.0f;
      g.nvec(2, p) = 0.0f;
      g.nvec(3, p) = 0.0f;
      n[0] = n[1] = n[2] = 0.0f;
    }
    if (short_edges < 2) {
      const float x = g.xct(1, p), y = g.xct(2, p), z = g.xct(3, p);
      for (int d = 0; d < 3; ++d) g.nvec(d + 1, p) = n[d];
      // Components 4 to 6 are the cross product of the panel centre and the normal, the lever arms
      // for moments about the origin. A centre at y = 2 with normal (0,0,1) gives 2 for component
      // 4.
      g.nvec(4, p) = y * n[2] - z * n[1];
      g.nvec(5, p) = z * n[0] - x * n[2];
      g.nvec(6, p) = x * n[1] - y * n[0];
    }
    g.body_point_flag(p) = 1;
    g.body_panel_index(g.nbody + i) = e;
    g.body_point_index(g.nbody + i) = p;
  }
  // Raised after the loop, whose indices are offsets from the old counts.
  g.nelem += npan_dry;
  g.npoint += npan_dry;
  r.node_count = g.nnode_wet + nnodes_dry;
  // g.nbody still has its wet value, so the dry panels are added to cover the whole body.
  volume_and_symmetry_checks(g, g.nbody + npan_dry);
}

}  // namespace kelvo::panel_model
