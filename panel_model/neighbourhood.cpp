// Panel neighbourhood of the grid nodes and interpolation at off-body points.
#include "panel_model/neighbourhood.hpp"

#include <algorithm>
#include <cmath>
#include <new>
#include <string>
#include <vector>

#include "panel_model/detail.hpp"
#include "platform/file_helpers.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"

namespace kelvo::panel_model {

NeighbourModule neighbour;

namespace {

// The search ends at this count, so the nearest panels are picked from the first nine found, in
// order of sheet, then l, then k.
constexpr int MAX_CANDIDATES = 9;
constexpr double SHORT_EDGE2 = 2.220446049250313e-16;

using Vec = std::array<float, 3>;

// Prefix sums that turn a position within a sheet into a global number. If sheet 1 is 5 x 4, sheet
// 2 starts after 20 unknowns but after only 6 panels, because the outer ring of positions is not
// counted as physical panels.
struct SheetIndex {
  std::vector<int> unknown_offset, panel_offset;  // per sheet (1-based), unknowns and panels before it
};

// One neighbour slot: unknown, physical panel number and in-sheet panel number.
struct Slot {
  int unknown = 0, panel = 0, in_sheet = 0;
};

struct NodeSlots {
  Slot slot[4];
  float w[4] = {0, 0, 0, 0};
};

// The rows of pc hold x of corners 1 to 4, then y, then z, so corner 2 reads rows 2, 6 and 10.
Vec corner(const FArray<float, 2>& pc, int unknown, int c) {
  return {pc(c, unknown), pc(4 + c, unknown), pc(8 + c, unknown)};
}

Vec to_point(const FArray<float, 2>& xct, int unknown, const Vec& node) {
  return {xct(1, unknown) - node[0], xct(2, unknown) - node[1], xct(3, unknown) - node[2]};
}

// Widens before subtracting, unlike to_point, which returns a single-precision difference.
double dist_d(const FArray<float, 2>& xct, int unknown, const Vec& node) {
  double s = 0.0;
  for (int d = 0; d < 3; ++d) {
    const double x = static_cast<double>(xct(d + 1, unknown)) - static_cast<double>(node[d]);
    s += x * x;
  }
  return std::sqrt(s);
}

// Distance from p to the segment a-b, all in double precision.
double edge_distance(const Vec& p, const Vec& a, const Vec& b) {
  double ab[3], ap[3], l2 = 0.0;
  for (int d = 0; d < 3; ++d) {
    ab[d] = static_cast<double>(b[d]) - static_cast<double>(a[d]);
    ap[d] = static_cast<double>(p[d]) - static_cast<double>(a[d]);
    l2 += ab[d] * ab[d];
  }
  double t = 0.5;  // a collapsed edge counts by its midpoint
  if (l2 >= SHORT_EDGE2) {
    // Foot of the perpendicular as a fraction of the edge; the clamp moves a foot beyond an end
    // onto that end. For a = (0, 0, 0), b = (2, 0, 0) and p = (3, 1, 0), t = 1.5 becomes 1 and the
    // distance is sqrt(2).
    t = (ap[0] * ab[0] + ap[1] * ab[1] + ap[2] * ab[2]) / l2;
    t = std::clamp(t, 0.0, 1.0);
  }
  double s = 0.0;
  for (int d = 0; d < 3; ++d) {
    const double x = ap[d] - t * ab[d];
    s += x * x;
  }
  return std::sqrt(s);
}

// Holds the arrays and offsets by reference, so it must not outlive the FIND_NEIGHBOUR call that
// builds it.
struct Search {
  int npatch;
  const FArray<int, 1>& indom;
  const FArray<int, 1>& NP1;
  const FArray<int, 1>& NP2;
  const FArray<int, 1>& KP;
  const FArray<float, 2>& xct;
  const FArray<float, 2>& pc;
  float alength;
  const SheetIndex& ix;
};

// The first n slots must be filled beforehand. Entries of w from n on stay untouched, which is why
// three_point sets the fourth itself.
void weights_of(const Search& s, const NodeSlots& ns, int n, const Vec& node, float* w) {
  Vec d[4];
  for (int k = 0; k < n; ++k) d[k] = to_point(s.xct, ns.slot[k].unknown, node);
  INVERSE_SQUARE_WEIGHTS(n, d, w);
}

// Completes a border node whose own panels fill slots 1 .. f - 1.
void FIND_NEIGHBOUR_BORDER(const Search& s, int sheet, const Vec& node, int f, NodeSlots& ns) {
  // f is the first free slot counted from 1: 2 at a grid corner with one own panel, 3 on a grid
  // edge with two. Together with the number of candidates it decides how many slots carry weight.
  std::vector<Slot> cand;
  const double tol = 0.01 / static_cast<double>(s.alength);
  for (int t = 1; t <= s.npatch && static_cast<int>(cand.size()) < MAX_CANDIDATES; ++t) {
    if (t == sheet || s.KP(t) != s.KP(sheet)) continue;
    const int n1 = s.NP1(t), n2 = s.NP2(t);
    for (int l = 1; l <= n2 && static_cast<int>(cand.size()) < MAX_CANDIDATES; ++l) {
      for (int k = 1; k <= n1 && static_cast<int>(cand.size()) < MAX_CANDIDATES; ++k) {
        const int u = s.ix.unknown_offset[t] + k + (l - 1) * n1;
        if (s.indom(u) == 0) continue;
        double dmin = 0.0;
        for (int e = 1; e <= 4; ++e) {
          // e % 4 + 1 closes the outline: the edges run 1-2, 2-3, 3-4 and 4-1. Measuring to the
          // whole edge, not just to its corners, also finds panels of a sheet whose grid is spaced
          // differently.
          const double de = edge_distance(node, corner(s.pc, u, e), corner(s.pc, u, e % 4 + 1));
          dmin = e == 1 ? de : std::min(dmin, de);
        }
        if (dmin <= tol) {
          const int in_sheet = (l - 2) * (n1 - 2) + (k - 1);
          cand.push_back({u, s.ix.panel_offset[t] + in_sheet, in_sheet});
        }
      }
    }
  }
  const int c = static_cast<int>(cand.size());
  const bool fs = s.KP(sheet) > 2;
  // Stands in where no panel is left for a slot. Its weight is 0 in every branch below, so it
  // gives the slot a usable index without changing an interpolated value.
  const Slot copy{ns.slot[0].unknown, ns.slot[0].panel, 0};
  // the nearest, second and third nearest candidate by the distance to their collocation points
  auto nearest = [&](int count) {
    std::vector<double> d2(c);
    for (int i = 0; i < c; ++i) {
      const Vec v = to_point(s.xct, cand[i].unknown, node);
      d2[i] = static_cast<double>(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    }
    std::vector<bool> taken(c, false);
    std::vector<Slot> out;
    for (int r = 0; r < count; ++r) {
      // The strict comparison keeps the earlier candidate on a tie. count must not exceed c, or
      // best would stay -1 and index out of range; the calls below ask for 3 or 2 only when c is
      // at least 3.
      int best = -1;
      for (int i = 0; i < c; ++i)
        if (!taken[i] && (best < 0 || d2[i] < d2[best])) best = i;
      taken[best] = true;
      out.push_back(cand[best]);
    }
    return out;
  };
  auto two_point = [&]() {
    // Plain inverse distance, not inverse square, on every sheet type: with d1 = 1 and d2 = 3 the
    // weights are 0.75 and 0.25. Slots 0 and 1 must already be set.
    const double d1 = dist_d(s.xct, ns.slot[0].unknown, node), d2 = dist_d(s.xct, ns.slot[1].unknown, node);
    ns.w[0] = static_cast<float>(d2 / (d1 + d2));
    ns.w[1] = static_cast<float>(d1 / (d1 + d2));
    ns.w[2] = ns.w[3] = 0.0f;
  };
  auto three_point = [&]() {
    if (fs) {
      weights_of(s, ns, 3, node, ns.w);
    } else {
      ns.w[0] = ns.w[1] = ns.w[2] = 1.0f / 3.0f;
    }
    ns.w[3] = 0.0f;
  };
  // The choice is an argument rather than fs itself because an edge node with three or more
  // candidates asks for inverse squares on every sheet type.
  auto four_point = [&](bool inverse_square) {
    if (inverse_square) {
      weights_of(s, ns, 4, node, ns.w);
    } else {
      ns.w[0] = ns.w[1] = ns.w[2] = ns.w[3] = 0.25f;
    }
  };
  if (f == 2) {
    if (c == 0) {
      ns.slot[1] = ns.slot[2] = ns.slot[3] = copy;
      ns.w[0] = 1.0f;
      ns.w[1] = ns.w[2] = ns.w[3] = 0.0f;
    } else if (c == 1) {
      ns.slot[1] = cand[0];
      ns.slot[2] = ns.slot[3] = copy;
      two_point();
    } else if (c == 2) {
      ns.slot[1] = cand[0];
      ns.slot[2] = cand[1];
      ns.slot[3] = copy;
      three_point();
    } else {
      const auto nn = nearest(3);
      for (int i = 0; i < 3; ++i) ns.slot[1 + i] = nn[i];
      four_point(fs);
    }
  } else {
    if (c == 0) {
      ns.slot[2] = ns.slot[3] = copy;
      two_point();
    } else if (c == 1) {
      ns.slot[2] = cand[0];
      ns.slot[3] = copy;
      three_point();
    } else if (c == 2) {
      ns.slot[2] = cand[0];
      ns.slot[3] = cand[1];
      four_point(fs);
    } else {
      const auto nn = nearest(2);
      ns.slot[2] = nn[0];
      ns.slot[3] = nn[1];
      four_point(true);
    }
  }
}

[[noreturn]] void stop_write(int lu) {
  // Fetched before the lines below do output of their own, so that the text still belongs to the
  // operation that failed.
  const std::string why = fio::last_iomsg();  // names the file
  (void)detail::list_line(lu, "ERROR: Not able to write into file.");
  (void)detail::list_line(lu, "       " + why);
  STOP_PROGRAM(0);
}

}  // namespace

void INVERSE_SQUARE_WEIGHTS(int n, const std::array<float, 3>* d, float* w) {
  float r[4];
  for (int k = 0; k < n; ++k) {
    // Squares formed in double do not underflow for single-precision components, so l2 is 0 only
    // when the whole vector is 0.
    const double l2 = static_cast<double>(d[k][0]) * d[k][0] + static_cast<double>(d[k][1]) * d[k][1] +
                      static_cast<double>(d[k][2]) * d[k][2];
    if (l2 == 0.0) {
      // the node sits on this collocation point: it carries the value alone
      for (int j = 0; j < n; ++j) w[j] = j == k ? 1.0f : 0.0f;
      return;
    }
    r[k] = static_cast<float>(1.0 / l2);
  }
  // Dividing by the sum makes the weights add up to 1: squared distances 1, 4 and 4 give
  // reciprocals 1, 0.25 and 0.25 and weights 2/3, 1/6 and 1/6.
  float sum = 0.0f;
  for (int k = 0; k < n; ++k) sum += r[k];
  for (int k = 0; k < n; ++k) w[k] = r[k] / sum;
}

// Runs in three passes: offsets per sheet, then slots and weights node by node, then the listing.
// The second pass must visit sheets and nodes in the order the offsets assume, since K simply
// counts up.
void FIND_NEIGHBOUR(int lu, int nscratch, int /*isym*/, int npatch, const FArray<int, 1>& indom,
                    const FArray<int, 1>& NP1, const FArray<int, 1>& NP2, const FArray<int, 1>& KP,
                    const FArray<float, 2>& xct, const FArray<float, 2>& panel_corners, float alength,
                    NeighbourTable& table) {
  SheetIndex ix;
  ix.unknown_offset.assign(npatch + 2, 0);
  ix.panel_offset.assign(npatch + 2, 0);
  std::vector<int> node_offset(npatch + 2, 0);
  for (int s = 1; s <= npatch; ++s) {
    // A sheet narrower than two positions has no nodes or panels, yet its unknowns still advance
    // the numbering of later sheets. A 5 x 4 sheet adds 20 unknowns, 6 panels and 12 nodes.
    const bool nodes = NP1(s) >= 2 && NP2(s) >= 2;
    ix.unknown_offset[s + 1] = ix.unknown_offset[s] + NP1(s) * NP2(s);
    ix.panel_offset[s + 1] = ix.panel_offset[s] + (nodes ? std::max(0, (NP1(s) - 2) * (NP2(s) - 2)) : 0);
    node_offset[s + 1] = node_offset[s] + (nodes ? (NP1(s) - 1) * (NP2(s) - 1) : 0);
  }
  const int nnode = node_offset[npatch + 1];
  // The table only grows. After a call with fewer nodes the columns beyond nnode are not
  // rewritten, and the extent of nbr_unknown is taken to hold for the other two arrays as well.
  if (table.nbr_unknown.extent(2) < nnode) {
    table.nbr_unknown.resize(4, nnode);
    table.nbr_panel.resize(4, nnode);
    table.nbr_weight.resize(4, nnode);
  }
  FArray<int, 2> nngg;
  try {
    // Taking the larger count keeps the writes at column K in range even if nscratch is too small.
    nngg.resize(4, std::max(nscratch, nnode));
  } catch (const std::bad_alloc&) {
    (void)detail::list_line(lu, "ERROR: Error in allocating nngg in FIND_NEIGHBOUR");
    STOP_PROGRAM(0);
  }
  const Search search{npatch, indom, NP1, NP2, KP, xct, panel_corners, alength, ix};
  std::vector<int> node_sheet(nnode + 1, 0);

  int K = 0;
  for (int s = 1; s <= npatch; ++s) {
    const int n1 = NP1(s), n2 = NP2(s);
    if (n1 < 2 || n2 < 2) continue;
    auto slot = [&](int k, int l) {
      // Physical panels are numbered without the outer ring, so position (2, 2) is panel 1 of its
      // sheet and k and l must stay within 2..n1-1 and 2..n2-1.
      const int in_sheet = (l - 2) * (n1 - 2) + (k - 1);
      return Slot{ix.unknown_offset[s] + k + (l - 1) * n1, ix.panel_offset[s] + in_sheet, in_sheet};
    };
    for (int l = 1; l <= n2 - 1; ++l) {
      for (int k = 1; k <= n1 - 1; ++k) {
        ++K;
        node_sheet[K] = s;
        NodeSlots ns;
        // Node (k, l) lies between positions k and k + 1 and between l and l + 1. The test leaves
        // out nodes that touch the outer ring: on a 5 x 4 sheet only k = 2 and 3 with l = 2 pass.
        if (k > 1 && k < n1 - 1 && l > 1 && l < n2 - 1) {
          ns.slot[0] = slot(k, l);
          ns.slot[1] = slot(k + 1, l);
          ns.slot[2] = slot(k, l + 1);
          ns.slot[3] = slot(k + 1, l + 1);
          if (KP(s) > 2) {
            weights_of(search, ns, 4, corner(panel_corners, ns.slot[0].unknown, 1), ns.w);
          } else {
            ns.w[0] = ns.w[1] = ns.w[2] = ns.w[3] = 0.25f;
          }
        } else {
          // The node's position is read from an own panel's corner. Corner 1 lies at high k and
          // high l, 2 at high k and low l, 3 at low k and low l, 4 at low k and high l.
          int f = 3;
          Vec node{};
          if (k == 1 && l == 1) {
            ns.slot[0] = slot(2, 2);
            node = corner(panel_corners, ns.slot[0].unknown, 3);
            f = 2;
          } else if (k == 1 && l == n2 - 1) {
            ns.slot[0] = slot(2, n2 - 1);
            node = corner(panel_corners, ns.slot[0].unknown, 4);
            f = 2;
          } else if (k == n1 - 1 && l == 1) {
            ns.slot[0] = slot(n1 - 1, 2);
            node = corner(panel_corners, ns.slot[0].unknown, 2);
            f = 2;
          } else if (k == n1 - 1 && l == n2 - 1) {
            ns.slot[0] = slot(n1 - 1, n2 - 1);
            node = corner(panel_corners, ns.slot[0].unknown, 1);
            f = 2;
          } else if (k == 1) {
            // Two own panels share an edge node, and the corner number must fit the panel it is
            // read from: node (1, l) is the low corner of panel (2, l + 1).
            ns.slot[0] = slot(2, l);
            ns.slot[1] = slot(2, l + 1);
            node = corner(panel_corners, ns.slot[1].unknown, 3);
          } else if (k == n1 - 1) {
            ns.slot[0] = slot(n1 - 1, l);
            ns.slot[1] = slot(n1 - 1, l + 1);
            node = corner(panel_corners, ns.slot[0].unknown, 1);
          } else if (l == 1) {
            ns.slot[0] = slot(k + 1, 2);
            ns.slot[1] = slot(k, 2);
            node = corner(panel_corners, ns.slot[0].unknown, 3);
          } else {
            ns.slot[0] = slot(k + 1, n2 - 1);
            ns.slot[1] = slot(k, n2 - 1);
            node = corner(panel_corners, ns.slot[0].unknown, 4);
          }
          FIND_NEIGHBOUR_BORDER(search, s, node, f, ns);
        }
        for (int q = 1; q <= 4; ++q) {
          table.nbr_unknown(q, K) = ns.slot[q - 1].unknown;
          table.nbr_panel(q, K) = ns.slot[q - 1].panel;
          table.nbr_weight(q, K) = ns.w[q - 1];
          nngg(q, K) = ns.slot[q - 1].in_sheet;
        }
      }
    }
  }

  // A repeated call closes the earlier listing first, so that its unit is not left open when
  // info_unit is overwritten; 0 means none has been opened.
  if (neighbour.info_unit != 0) (void)fio::CLOSE(neighbour.info_unit);
  neighbour.info_unit = GET_FREE_UNIT();
  const int u = neighbour.info_unit;
  fio::OpenSpec spec;
  spec.file = "neighbor.info";
  spec.status = "REPLACE";
  if (fio::OPEN(u, spec) != 0) stop_write(lu);
  for (K = 1; K <= nnode; ++K) {
    const float sum = table.nbr_weight(1, K) + table.nbr_weight(2, K) + table.nbr_weight(3, K) + table.nbr_weight(4, K);
    // Only reports; the run goes on with the weights as they are. The tolerance leaves room for
    // single-precision rounding.
    if (std::fabs(sum - 1.0f) > 1e-5f) (void)detail::list_line(lu, "weight of node", K, "/= 1");
    auto row = [&](auto get) {
      fio::Writer w(u, "*");
      for (int q = 1; q <= 4; ++q) w << get(q);
      return w.finish();
    };
    // The first failing record sets ios, which skips the rest of this node's block and ends the
    // run below.
    int ios = detail::list_line(u, " nodal point", K, " sheet number", node_sheet[K]);
    if (ios == 0) ios = detail::list_line(u, " numerical panel indices");
    if (ios == 0) ios = row([&](int q) { return table.nbr_unknown(q, K); });
    if (ios == 0) ios = detail::list_line(u, " physical  panel indices");
    if (ios == 0) ios = row([&](int q) { return table.nbr_panel(q, K); });
    if (ios == 0) ios = detail::list_line(u, " physical  panel indices in sheet");
    if (ios == 0) ios = row([&](int q) { return nngg(q, K); });
    if (ios == 0) ios = row([&](int q) { return table.nbr_weight(q, K); });
    if (ios != 0) stop_write(lu);
  }
  // The unit stays open, so the flush is what hands over buffered records and brings a late write
  // error to light here.
  if (fio::FLUSH(u) != 0) stop_write(lu);
}

float INTERP_BILINEAR(float f1, float f2, float f3, float f4, float u, float v) {
  return (f1 * (1.0f - v) + f4 * v) * (1.0f - u) + (f2 * (1.0f - v) + f3 * v) * u;
}

float INTERP_SYM_PLANE(float f1, float f2, float f3, float f4, float u, float v, float h, bool odd) {
  // q is 0 at v = 0 and 1 - 2h at v = 1, which makes both forms below meet the end values fa and
  // fb. h must differ from 0.5, and for the odd form from 0 and 1 too.
  const float q = (v - h) * (v - h) - h * h;
  auto along = [&](float fa, float fb) {
    // Even example: h = 0, fa = 1, fb = 3 and v = 0.5 give q = 0.25 and the value 1.5, where a
    // straight line would give 2.
    if (!odd) return fa + (fa - fb) / (2.0f * h - 1.0f) * q;
    return (v - h) * (((fb - fa) * h + fa) / ((1.0f - 2.0f * h) * h * (1.0f - h)) * q - fa / h);
  };
  const float a = along(f1, f4), b = along(f2, f3);
  return a * (1.0f - u) + b * u;
}

float INTERP_QUADRATIC_Z(float q0, float q1, float q2, float z1, float z2, float z) {
  // z1 and z2 must differ from each other and from 0, or F vanishes. With q0 = 0, q1 = 1, q2 = 4,
  // z1 = -1 and z2 = -2, F = -2, B = 0 and A = 1, so z = -1.5 gives 2.25.
  const float F = z1 * (z2 - z1) * z2;
  const float B = -(q2 * z1 * z1 + (z2 * z2 - z1 * z1) * q0 - q1 * z2 * z2) / F;
  const float A = ((z2 - z1) * q0 + q2 * z1 - z2 * q1) / F;
  return (A * z + B) * z + q0;
}

void GRAD_FROM_NEIGHBOURS(const FArray<float, 1>& p, FArray<float, 1>& value, FArray<float, 1>& gx,
                          FArray<float, 1>& gy, FArray<float, 1>& gz, int npoff, const FArray<float, 1>& nodal,
                          const FArray<float, 2>& nodal_grad, int isym, int anti, const OffBodyTables& t) {
  const auto& X = t.fp_xyz;
  // value and gradient by differences over the seven computation points from m
  auto differences = [&](int m, float q[4]) {
    q[0] = p(m);
    q[1] = (p(m + 2) - p(m + 1)) / (X(1, m + 2) - X(1, m + 1));
    q[2] = (p(m + 4) - p(m + 3)) / (X(2, m + 4) - X(2, m + 3));
    q[3] = (p(m + 6) - p(m + 5)) / (X(3, m + 6) - X(3, m + 5));
  };
  auto combine = [&](int e, const float c[4][4], float out[4]) {
    const float u = t.oel_uv(1, e), v = t.oel_uv(2, e);
    // Both conditions are needed: an element flagged at the plane is still interpolated bilinearly
    // when isym is not 1.
    const bool plane = isym == 1 && t.oel_symflag(e) == 1;
    for (int q = 0; q < 4; ++q) {
      if (plane) {
        // symmetric problem: value, x- and z-gradient even, y-gradient odd; antisymmetric: reversed
        const bool odd = (q == 2) == (anti == 0);
        out[q] = INTERP_SYM_PLANE(c[0][q], c[1][q], c[2][q], c[3][q], u, v, t.oel_h(e), odd);
      } else {
        out[q] = INTERP_BILINEAR(c[0][q], c[1][q], c[2][q], c[3][q], u, v);
      }
    }
  };
  for (int i = 1; i <= npoff; ++i) {
    float out[4];
    const int type = t.off_type(i);
    if (type == 1) {
      differences(t.off_index(i), out);
    } else if (type == 2 || type == 3) {
      const int e = t.off_elem(i);
      float c[4][4];
      for (int k = 1; k <= 4; ++k) {
        // Type 2 takes corner data straight from the nodes; type 3 first carries them down to the
        // point's depth, then both share combine.
        if (type == 2) {
          const int n = t.oel_nodes(k, e);
          c[k - 1][0] = nodal(n);
          for (int d = 1; d <= 3; ++d) c[k - 1][d] = nodal_grad(d, n);
          continue;
        }
        const int sp = t.oel_sub(k, e), n = t.osub_node(sp), m = t.osub_index(sp);
        float l1[4], l2[4];
        // The second level starts at m + 7 in the same order. Its x and y differences are divided
        // by the spacings of the first level, so both levels must use the same steps in x and y; z
        // uses its own.
        differences(m, l1);
        l2[0] = p(m + 7);
        l2[1] = (p(m + 9) - p(m + 8)) / (X(1, m + 2) - X(1, m + 1));
        l2[2] = (p(m + 11) - p(m + 10)) / (X(2, m + 4) - X(2, m + 3));
        l2[3] = (p(m + 13) - p(m + 12)) / (X(3, m + 13) - X(3, m + 12));
        // The nodal data serve as the level z = 0 of the quadratic, so the depths of the two
        // computation levels and of the point count from there.
        const float q0[4] = {nodal(n), nodal_grad(1, n), nodal_grad(2, n), nodal_grad(3, n)};
        for (int q = 0; q < 4; ++q)
          c[k - 1][q] = INTERP_QUADRATIC_Z(q0[q], l1[q], l2[q], X(3, m), X(3, m + 7), t.off_xyz(3, i));
      }
      combine(e, c, out);
    } else {
      continue;
    }
    value(i) = out[0];
    gx(i) = out[1];
    gy(i) = out[2];
    gz(i) = out[3];
  }
}

}  // namespace kelvo::panel_model
