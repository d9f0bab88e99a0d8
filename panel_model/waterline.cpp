// Waterline segments of the wet hull and the calm-water reference waterline.
#include "panel_model/waterline.hpp"

#include <cmath>
#include <new>
#include <string>

#include "panel_model/detail.hpp"
#include "platform/file_helpers.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"

namespace kelvo::panel_model {

// Holds the two waterlines of the run and the routines that fill them. MAKE_WATERLINE_Z0 goes over
// the body panels twice, first to size the segment list and then to fill it, and has border_nodes
// attach free-surface neighbours and weights to each segment. It relies on the panel, body and
// mirror numbering of the grid being complete. GET_WATERLINE_CALM_WATER fills the other set
// independently from a file. Errors in either are written to the listing unit before the run is
// stopped.
WaterlineModule waterline;

namespace {

constexpr float ON_WATERLINE_Z = -1e-5f;
constexpr float TANGENT_COS = 0.342f;  // |cos| of the angle from the normal: about 70 degrees
constexpr float FAR = 3.4028235e38f;

// The test has no upper limit: a node at z = 0.3 counts as well as one at z = 0.
bool on_waterline(const Grid& g, int node) { return g.grid_nodes(3, node) > ON_WATERLINE_Z; }

// Removes trailing blanks, as in a blank-padded name; a name of blanks alone becomes empty.
std::string trimmed(std::string_view s) {
  const auto end = s.find_last_not_of(' ');
  return std::string(end == std::string_view::npos ? std::string_view{} : s.substr(0, end + 1));
}

// Nearest free-surface border nodes on the two sides of the segment's normal.
void border_nodes(const Grid& g, int npatch, int n_node, WaterlineSegment& sg) {
  // A segment at y < 0 of a half model looks among the mirror nodes, which follow the given half's
  // at an offset of n_node. The sheet loop therefore covers the given half alone.
  const bool mirror = g.isym != 0 && sg.point[1] < 0.0f;
  float best1 = FAR, best2 = FAR;
  const float* n = sg.normal;
  int o = 0;
  for (int s = 1; s <= npatch; ++s) {
    const int n1 = g.NP1(s), n2 = g.NP2(s);
    const int nn = (n1 - 1) * (n2 - 1);
    if (g.KP(s) == kFreeSurfaceSheet) {
      for (int l = 1; l <= n2 - 1; ++l) {
        for (int k = 1; k <= n1 - 1; ++k) {
          // Interior nodes of the sheet are passed over; the node numbering matches that of
          // panel_nodes.
          if (!(k == 1 || k == n1 - 1 || l == 1 || l == n2 - 1)) continue;
          const int own = o + k + (l - 1) * (n1 - 1);
          const int node = mirror ? own + n_node : own;
          const float d[3] = {g.grid_nodes(1, node) - sg.point[0], g.grid_nodes(2, node) - sg.point[1],
                              g.grid_nodes(3, node) - sg.point[2]};
          const float dist = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
          // A node at the segment's own point has no direction and would make the next test divide
          // by zero.
          if (!(dist > 1e-10f)) continue;
          // Keeps nodes whose direction lies within about 20 degrees of the plane at right angles
          // to the normal, that is, roughly along the hull. This presumes a normal of unit length.
          if (!(std::fabs(d[0] * n[0] + d[1] * n[1] + d[2] * n[2]) / dist < TANGENT_COS)) continue;
          // The z component of normal x d, whose sign tells the side. For normal (0, 1, 0), a node
          // at d = (1, 0, 0) gives -1 and goes to node1; one at (-1, 0, 0) gives +1 and goes to
          // node2.
          const float f = n[0] * d[1] - n[1] * d[0];
          if (f < 0.0f && dist < best1) {
            best1 = dist;
            sg.node1 = node;
          } else if (f > 0.0f && dist < best2) {
            best2 = dist;
            sg.node2 = node;
          }
        }
      }
    }
    o += nn;
  }
  if (sg.node1 == 0 && sg.node2 == 0) {
    // no border node on either side: nothing to interpolate from (the sum of the two start
    // distances would overflow)
    sg.weight1 = 0.0f;
    sg.weight2 = 0.0f;
    return;
  }
  // The nearer node weighs more: distances 1 and 3 give 0.75 and 0.25. With one side missing, its
  // distance is still FAR, so the node found gets a weight of 1 and the other nearly 0; the
  // missing node number stays 0 and must not be used as an index.
  sg.weight1 = best2 / (best1 + best2);
  sg.weight2 = best1 / (best1 + best2);
}

}  // namespace

void MAKE_WATERLINE_Z0(int lu, int npatch, const Grid& g) {
  WaterlineSet& wl = waterline.wline;
  int n_node = 0;
  // Nodes of the given half, so npatch must be the sheet count without the mirror sheets.
  for (int s = 1; s <= npatch; ++s) n_node += (g.NP1(s) - 1) * (g.NP2(s) - 1);

  int count = 0;
  for (int k = 1; k <= g.nbody; ++k) {
    const int e = g.body_panel_index(k);
    int on = 0;
    for (int c = 1; c <= 4; ++c) on += on_waterline(g, g.panel_nodes(c, e)) ? 1 : 0;
    // Counts corners, whereas the second pass needs an edge with both ends on the waterline. A
    // panel with just corners 1 and 3 there is counted here but yields no segment, which the final
    // check catches.
    if (on >= 2) ++count;
  }
  wl.nseg = count;
  try {
    // Replaces segments of an earlier call by zeroed ones; border_nodes relies on node1 and node2
    // starting at 0.
    wl.seg.assign(static_cast<std::size_t>(count), WaterlineSegment{});
  } catch (const std::bad_alloc&) {
    (void)detail::list_line(lu, "ERROR: Error detected in MAKE_WATERLINE_Z0");
    (void)detail::list_line(lu, "Not able to allocate wline%seg(n)!!!");
    (void)detail::list_line(lu, "Number of segments n = ", count);
    STOP_PROGRAM(0);
  }

  int written = 0;
  for (int k = 1; k <= g.nbody; ++k) {
    const int e = g.body_panel_index(k);
    float sum[3] = {0, 0, 0};
    float length = 0.0f;
    int edges = 0;
    for (int c = 1; c <= 4; ++c) {
      // c % 4 + 1 closes the panel: after corner 4 comes corner 1.
      const int a = g.panel_nodes(c, e), b = g.panel_nodes(c % 4 + 1, e);
      if (!on_waterline(g, a) || !on_waterline(g, b)) continue;
      float d2 = 0.0f;
      for (int x = 1; x <= 3; ++x) {
        // The edge midpoints enter the mean equally, whatever their lengths. Three corners on the
        // waterline give two edges.
        sum[x - 1] += (g.grid_nodes(x, a) + g.grid_nodes(x, b)) / 2.0f;
        const float dx = g.grid_nodes(x, b) - g.grid_nodes(x, a);
        d2 += dx * dx;
      }
      length += std::sqrt(d2);
      ++edges;
    }
    if (edges == 0) continue;
    ++written;
    if (written > count) break;  // reported by the check below
    WaterlineSegment& sg = wl.seg[written - 1];
    // Normals and centroids are indexed by point number, corner nodes by panel number; the two
    // must not be mixed.
    const int p = g.body_point_index(k);
    for (int x = 0; x < 3; ++x) {
      sg.point[x] = sum[x] / static_cast<float>(edges);
      sg.normal[x] = g.nvec(x + 1, p);
    }
    sg.length = length;
    float best = FAR;
    // The search covers the whole body list, so the nearest centroid may belong to a panel other
    // than k. Squared distances suffice for comparing, and the first of equals is kept.
    for (int m = 1; m <= g.nbody; ++m) {
      const int q = g.body_point_index(m);
      float d2 = 0.0f;
      for (int x = 1; x <= 3; ++x) {
        const float dx = g.xct(x, q) - sg.point[x - 1];
        d2 += dx * dx;
      }
      if (d2 < best) {
        best = d2;
        sg.iunk = q;
        sg.ipanel = g.body_panel_index(m);
        sg.ilist = m;
      }
    }
    border_nodes(g, npatch, n_node, sg);
  }
  if (written != count) {
    (void)detail::list_line(lu, "ERROR: Error detected in MAKE_WATERLINE_Z0");
    (void)detail::list_line(lu, "Inconsistency check:");
    (void)detail::list_line(lu, "Number of segments n          = ", written);
    (void)detail::list_line(lu, "Number of segments wline%nseg = ", count);
    STOP_PROGRAM(0);
  }
}

void GET_WATERLINE_CALM_WATER(int lu, std::string_view file, float density, float gravity, float length_scale) {
  WaterlineSet& wl = waterline.wline0;
  const std::string name = trimmed(file);
  const int unit = GET_FREE_UNIT();
  fio::OpenSpec spec;
  spec.file = name;
  spec.status = "OLD";
  spec.action = "READ";
  if (fio::OPEN(unit, spec) != 0) {
    (void)detail::list_line(lu, "ERROR: Error detected in GET_WATERLINE_CALM_WATER");
    (void)detail::list_line(lu, "Not able to open input file: " + name);
    STOP_PROGRAM(0);
  }
  auto read_failed = [&]() {
    // Fetched before CLOSE so that the message reported is that of the failed read.
    const std::string why = fio::last_iomsg();
    (void)fio::CLOSE(unit);
    (void)detail::list_line(lu, "ERROR: Error detected in GET_WATERLINE_CALM_WATER");
    (void)detail::list_line(lu, "Not able to read input file: " + name);
    (void)detail::list_line(lu, why);
    STOP_PROGRAM(0);
  };
  int nseg = 0;
  {
    fio::Reader r(unit, "*");
    r >> nseg;
    if (r.finish() != 0) read_failed();
  }
  // A negative count must be caught before the cast to size_t, which would turn -1 into the
  // largest value. Zero is accepted and gives an empty list.
  bool allocated = nseg >= 0;
  if (allocated) {
    try {
      wl.seg.assign(static_cast<std::size_t>(nseg), WaterlineSegment{});
    } catch (const std::bad_alloc&) {
      allocated = false;
    }
  }
  if (!allocated) {
    (void)fio::CLOSE(unit);
    (void)detail::list_line(lu, "ERROR: Error detected in GET_WATERLINE_CALM_WATER");
    (void)detail::list_line(lu, "Not able to allocate wline0%seg(nseg)!!!");
    (void)detail::list_line(lu, "Number of segments nseg = ", nseg);
    STOP_PROGRAM(0);
  }
  wl.nseg = nseg;
  for (auto& sg : wl.seg) {
    fio::Reader r(unit, "*");
    // The remaining fields, such as normal, length and node numbers, keep their zeros in this set.
    r >> sg.point[0] >> sg.point[1] >> sg.point[2] >> sg.step_values[1] >> sg.step_values[5];
    if (r.finish() != 0) read_failed();
  }
  (void)fio::CLOSE(unit);
  // Scaling waits until the whole file has been read. Both divisors must be nonzero.
  const float pressure_scale = density * gravity * length_scale;
  for (auto& sg : wl.seg) {
    for (float& x : sg.point) x /= length_scale;
    sg.step_values[1] /= length_scale;
    sg.step_values[5] /= pressure_scale;
  }
}

}  // namespace kelvo::panel_model
