// Panel tables of the combined grid: counts, the node numbers of every panel, the body
// lists with their copies of area, centroid and normal, and the waterline points with their
// nearest free-surface nodes. A half model gets its mirror half (x, -y, z) appended.
#include <cmath>
#include <string>

#include "panel_model/detail.hpp"
#include "panel_model/panel_model.hpp"
#include "platform/fio.hpp"

namespace kelvo::panel_model {

namespace {
// Flattens the sheets of a grid into consecutively numbered nodes, points and panels and derives
// the body and waterline tables from them. Counting comes first, because the totals are checked
// against the array room before the mirror entries beyond them are written. The later steps number
// by running offsets over the sheets in the same order, so a number found in one table can index
// another. On a shortage the message goes to the listing and TVG2GEO returns -1, with the counts
// of the given half already stored in the grid.
int too_small(int lis, const std::string& what, long need, long room) {
  (void)detail::write_text_lines(lis, {"ERROR: Error detected in TVG2GEO",
                                       "       Arrays too small for " + what + ": need " + std::to_string(need) +
                                           ", room for " + std::to_string(room) + "."});
  return -1;
}
}  // namespace

int TVG2GEO(Grid& g, const std::vector<bool>& mode_is_sym, int lis) {
  detail::debug_line("ENTER TVG2GEO...");
  const int npatch = g.npatch;
  const bool half = g.isym == 1;
  // This check must precede the counting loop, which already writes sheet entries up to 2 *
  // npatch.
  if (half && 2 * npatch > g.maxsh) return too_small(lis, "the sheets of the mirror half", 2L * npatch, g.maxsh);

  // 1. counts
  g.npoint = g.nelem = g.nnode_wet = g.nbody = 0;
  for (int s = 1; s <= npatch; ++s) {
    if (half) {
      g.NP1(s + npatch) = g.NP1(s);
      g.NP2(s + npatch) = g.NP2(s);
      g.NP(s + npatch) = g.NP(s);
      g.KP(s + npatch) = g.KP(s);
      g.MP(s + npatch) = g.MP(s);
    }
    const int n1 = g.NP1(s), n2 = g.NP2(s);
    // A sheet of 6 x 5 points has 30 points, 5 x 4 = 20 nodes and 4 x 3 = 12 panels.
    g.npoint += n1 * n2;
    g.nelem += (n1 - 2) * (n2 - 2);
    g.nnode_wet += (n1 - 1) * (n2 - 1);
    // The same sheet test as body_sheet below. The lists filled there go by indom, so a body sheet
    // needs exactly (n1 - 2) * (n2 - 2) points with indom 1 for nbody to match them.
    if ((g.KP(s) == kKnownPotentialSheet || g.KP(s) == kHullSheet) && g.MP(s) != 0) g.nbody += (n1 - 2) * (n2 - 2);
  }
  // Kept apart from the grid's own counts, which double below: these stay the sizes of the given
  // half and serve as the offset from an entry to its mirror twin.
  const int n_node = g.nnode_wet, n_point = g.npoint, n_elem = g.nelem;
  const int factor = half ? 2 : 1;
  if (factor * n_node > g.maxn) return too_small(lis, "the nodes", static_cast<long>(factor) * n_node, g.maxn);
  if (factor * n_point > g.nslot) return too_small(lis, "the points", static_cast<long>(factor) * n_point, g.nslot);
  if (factor * g.nbody > g.npan_max)
    return too_small(lis, "the body panels", static_cast<long>(factor) * g.nbody, g.npan_max);

  // 2. mirror half
  int nsheet = npatch;
  if (half) {
    // Nodes on y = 0 get a twin as well; the halves are not merged there, so twin numbers differ
    // by n_node throughout.
    for (int j = 1; j <= n_node; ++j) {
      g.grid_nodes(1, n_node + j) = g.grid_nodes(1, j);
      g.grid_nodes(2, n_node + j) = -g.grid_nodes(2, j);
      g.grid_nodes(3, n_node + j) = g.grid_nodes(3, j);
    }
    for (int p = 1; p <= n_point; ++p) {
      g.indom(n_point + p) = g.indom(p);
      g.xct(1, n_point + p) = g.xct(1, p);
      g.xct(2, n_point + p) = -g.xct(2, p);
      g.xct(3, n_point + p) = g.xct(3, p);
      for (int m = 1; m <= g.nmot; ++m) {
        // Mode m is entry m - 1 of the vector. A mode beyond its end counts as antisymmetric and
        // changes sign: with three entries and nmot = 6, modes 4 to 6 are negated.
        const bool sym = m - 1 < static_cast<int>(mode_is_sym.size()) && mode_is_sym[m - 1];
        g.nvec(m, n_point + p) = sym ? g.nvec(m, p) : -g.nvec(m, p);
      }
      g.panel_moments(1, n_point + p) = g.panel_moments(1, p);
    }
    nsheet = 2 * npatch;
    g.nnode_wet *= 2;
    g.npoint *= 2;
    g.nelem *= 2;
    g.nbody *= 2;
  }

  // 3, 4. panel nodes, in the corner order of the panel corners for the given half and with
  // corners 1 and 3 exchanged for the mirror half, so that both halves face the same way
  int o = 0, e = 0;
  for (int s = 1; s <= nsheet; ++s) {
    const int n1 = g.NP1(s), n2 = g.NP2(s);
    // Nodes run fastest along i, n1 - 1 to a row, after the o nodes of the sheets before. With o =
    // 20 and n1 = 6, node(2, 3) is 20 + 2 + 2 * 5 = 32.
    auto node = [&](int i, int j) { return o + i + (j - 1) * (n1 - 1); };
    for (int j = 1; j <= n2 - 2; ++j) {
      for (int i = 1; i <= n1 - 2; ++i) {
        ++e;
        // A reflection reverses the sense of rotation, hence the exchange. For a single sheet with
        // n1 = 6 and 20 nodes, panel 1 has nodes 7, 2, 1, 6 and its twin 21, 22, 27, 26.
        if (e <= n_elem) {
          g.panel_nodes(1, e) = node(i + 1, j + 1);
          g.panel_nodes(2, e) = node(i + 1, j);
          g.panel_nodes(3, e) = node(i, j);
          g.panel_nodes(4, e) = node(i, j + 1);
        } else {
          g.panel_nodes(1, e) = node(i, j);
          g.panel_nodes(2, e) = node(i + 1, j);
          g.panel_nodes(3, e) = node(i + 1, j + 1);
          g.panel_nodes(4, e) = node(i, j + 1);
        }
      }
    }
    o += (n1 - 1) * (n2 - 1);
  }

  // 5, 6. body lists and copies
  int p = 0, panel = 0, k = 0;
  for (int s = 1; s <= nsheet; ++s) {
    const bool body_sheet = g.MP(s) != 0 && (g.KP(s) == kKnownPotentialSheet || g.KP(s) == kHullSheet);
    for (int q = 1; q <= g.NP(s); ++q) {
      // p numbers points and panel numbers those with indom 1. Both advance on sheets outside the
      // body too, otherwise the numbers would drift from the points and panel_nodes.
      ++p;
      g.body_point_flag(p) = 0;
      if (g.indom(p) != 1) continue;
      ++panel;
      if (!body_sheet) continue;
      g.body_point_flag(p) = 1;
      ++k;
      g.body_point_index(k) = p;
      g.body_panel_index(k) = panel;
    }
  }
  for (k = 1; k <= g.nbody; ++k) {
    const int pk = g.body_point_index(k);
    // The copies are indexed by list position k, while their sources are indexed by point number.
    g.body_area(k) = g.panel_moments(1, pk);
    for (int d = 1; d <= 3; ++d) g.body_centroid(d, k) = g.xct(d, pk);
    for (int m = 1; m <= g.nmot; ++m) g.body_nvec(m, k) = g.nvec(m, pk);
  }

  // 7. waterline points: nodes of the wet hull sheets of the given half on z = 0
  std::vector<float> wx, wy;
  o = 0;
  for (int s = 1; s <= npatch; ++s) {
    const int nn = (g.NP1(s) - 1) * (g.NP2(s) - 1);
    // Stricter than the body test: a hull sheet with another nonzero MP is in the body lists but
    // gives no waterline points.
    if (g.KP(s) == kHullSheet && g.MP(s) == 1) {
      for (int j = o + 1; j <= o + nn; ++j) {
        // An absolute tolerance on either side of z = 0. A position held by two sheets is entered
        // once for each.
        if (std::fabs(g.grid_nodes(3, j)) < 0.01f) {
          wx.push_back(g.grid_nodes(1, j));
          wy.push_back(g.grid_nodes(2, j));
        }
      }
    }
    o += nn;
  }
  const int n = static_cast<int>(wx.size());
  // Without waterline points the three arrays keep their former contents, so readers must go by
  // nwl, which becomes 0.
  if (n > 0) {
    g.wl_x.resize(factor * n);
    g.wl_y.resize(factor * n);
    g.wl_fs_node.resize(factor * n);
    // 8. nearest free-surface node of the given half, first of equal distances
    for (int m = 1; m <= n; ++m) {
      g.wl_x(m) = wx[m - 1];
      g.wl_y(m) = wy[m - 1];
      float best = 1.0e8f;
      // Stays 0 when no free-surface node lies closer than the starting distance. The distance is
      // taken in x and y alone.
      int nearest = 0;
      o = 0;
      for (int s = 1; s <= npatch; ++s) {
        const int nn = (g.NP1(s) - 1) * (g.NP2(s) - 1);
        if (g.KP(s) == kFreeSurfaceSheet) {
          for (int j = o + 1; j <= o + nn; ++j) {
            const float dx = g.grid_nodes(1, j) - g.wl_x(m), dy = g.grid_nodes(2, j) - g.wl_y(m);
            const float d = std::sqrt(dx * dx + dy * dy);
            if (d < best) {
              best = d;
              nearest = j;
            }
          }
        }
        o += nn;
      }
      g.wl_fs_node(m) = nearest;
    }
    // 9. mirror of the waterline
    if (half) {
      for (int m = 1; m <= n; ++m) {
        g.wl_x(m + n) = g.wl_x(m);
        g.wl_y(m + n) = -g.wl_y(m);
        // The twin's node lies n_node further on, while 0 must stay 0 to keep meaning none.
        g.wl_fs_node(m + n) = g.wl_fs_node(m) > 0 ? g.wl_fs_node(m) + n_node : 0;
      }
    }
  }
  g.nwl = factor * n;
  detail::debug_line("Exit TVG2GEO...");
  return 0;
}

}  // namespace kelvo::panel_model
