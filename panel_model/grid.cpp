// Spline-sheet grid: allocation, coefficient stencils, in-domain flags, per-panel geometry
// (frame, local corners, side lengths, area moments, tangent matrices) and panel-type lists.
#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <string>

#include "panel_model/detail.hpp"
#include "panel_model/panel_model.hpp"
#include "platform/fio.hpp"

namespace kelvo::panel_model {

// Builds the per-unknown tables of the panel grid, numbering unknowns sheet after sheet with i
// fastest. allocate_grid sizes the arrays, and PANEL_GEOMETRY then needs ntot, the corners and the
// in-domain flags to be filled in. check_hull_panel_areas and GRID_TANGENTS_INV read what
// PANEL_GEOMETRY stored, so they must come after it. These three stop at the first bad panel,
// returning 1 with a PanelFault that names its place. Offsets advance by NP in some loops and by
// NP1 * NP2 in others, so the two must agree for every sheet.
Grid grid;

namespace {
constexpr float TINY = 1.1754944e-38f;  // smallest normal single-precision number

float dot3(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Sheet, panel number within the sheet and grid position of unknown k.
void locate(const Grid& g, int k, int& sheet, int& panel, int& i, int& j) {
  // off counts the unknowns of the sheets already passed. If k lies beyond the last sheet, all
  // four outputs stay 0.
  int off = 0;
  sheet = panel = i = j = 0;
  for (int p = 1; p <= g.npatch; ++p) {
    if (k <= off + g.NP(p)) {
      sheet = p;
      const int n1 = g.NP1(p);
      // With n1 = 6 and k - off = 9 this gives i = 8 % 6 + 1 = 3, j = 8 / 6 + 1 = 2 and panel = 0
      // * 4 + 2 = 2.
      i = (k - off - 1) % n1 + 1;
      j = (k - off - 1) / n1 + 1;
      // Panels are counted over the interior only, n1 - 2 to a row, so the number has a meaning
      // only when k is not on the border ring.
      panel = (j - 2) * (n1 - 2) + (i - 1);
      return;
    }
    off += g.NP(p);
  }
}

// Callers pass interior unknowns only. The element indices in the message are i - 1 and j - 1
// because the border ring takes the first row and column of the sheet.
PanelFault make_fault(const Grid& g, int k, const std::string& what) {
  PanelFault f;
  f.slot = k;
  int i = 0, j = 0;
  locate(g, k, f.sheet, f.panel, i, j);
  f.message = "ERROR: Degenerate panel " + std::to_string(f.panel) + " (element " + std::to_string(i - 1) +
              ", " + std::to_string(j - 1) + ") of sheet " + std::to_string(f.sheet) + ", unknown " +
              std::to_string(k) + ": " + what;
  return f;
}

// An exponent of 0 gives 1 even for x = 0, which the binomial terms of the moments rely on when a
// corner coordinate or a side component vanishes.
float ipow(float x, int e) {
  float r = 1.0f;
  for (int n = 0; n < e; ++n) r *= x;
  return r;
}

// Exponents of xi and eta for each moment, all pairs of total degree up to 4: entry 0 is the area,
// 1 and 5 are the first moments in xi and eta, and 6 is the product xi eta. Readers of
// panel_moments depend on this order.
constexpr int MOMENT_P[15] = {0, 1, 2, 3, 4, 0, 1, 2, 3, 0, 1, 2, 0, 1, 0};
constexpr int MOMENT_Q[15] = {0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 3, 3, 4};
// Row p, column a holds p over a. Five rows are enough because no exponent above exceeds 4.
constexpr float BINOMIAL[5][5] = {{1, 0, 0, 0, 0}, {1, 1, 0, 0, 0}, {1, 2, 1, 0, 0}, {1, 3, 3, 1, 0}, {1, 4, 6, 4, 1}};

// Mid-line vectors T1 (side 3 to side 1) and T2 (side 2 to side 4) of a corner record.
void mid_lines(const float c[12], float t1[3], float t2[3]) {
  for (int d = 0; d < 3; ++d) {
    // A corner record holds four x values, then four y, then four z, so coordinate d starts at
    // entry 4 d.
    const float* x = c + 4 * d;
    t1[d] = 0.5f * ((x[0] + x[1]) - (x[2] + x[3]));
    t2[d] = 0.5f * ((x[0] + x[3]) - (x[1] + x[2]));
  }
}
}  // namespace

void allocate_grid(Grid& g, const GridDims& d) {
  // Starting from a fresh Grid drops everything held before, so nothing from an earlier model
  // survives a new allocation.
  g = Grid{};
  g.nmot = d.nmot;
  g.maxsh = d.maxsh;
  g.maxn = d.maxn;
  g.ntot_max = d.ntot;
  // With isym = 1 the unknowns take two blocks of slots, and the dry panels come on top: ntot =
  // 100 and npan_dry = 20 give 220 slots, or 120 without symmetry.
  g.nslot = (d.isym == 1 ? 2 : 1) * d.ntot + d.npan_dry;
  g.npan_max = d.npan;
  const long ns = g.nslot;
  for (auto* a : {&g.NP1, &g.NP2, &g.NP, &g.KP, &g.MP}) a->resize(d.maxsh);
  g.grid_nodes.resize(3, d.maxn);
  g.panel_corners.resize(12, ns);
  g.xct.resize(3, ns);
  g.nvec.resize(d.nmot, ns);
  g.panel_frame.resize(9, ns);
  g.panel_corner_xi.resize(4, ns);
  g.panel_corner_eta.resize(4, ns);
  g.panel_side_length.resize(4, ns);
  g.panel_moments.resize(15, ns);
  for (auto* a : {&g.panel_len_u, &g.panel_len_v, &g.panel_shear, &g.panel_cos}) a->resize(ns);
  g.panel_tangents.resize(9, ns);
  g.panel_tangents_inv.resize(9, ns);
  g.grid_tangents_inv.resize(9, ns);
  g.spline_stencil.resize(9, ns);
  g.fs_edge_links.resize(6, ns);
  // The flags get room for at least 2 ntot entries even when isym is not 1 and nslot is smaller.
  g.indom.resize(std::max(ns, 2L * d.ntot));
  g.panel_nodes.resize(4, ns);
  g.body_point_flag.resize(ns);
  g.body_point_index.resize(d.npan);
  g.body_panel_index.resize(d.npan);
  g.body_area.resize(d.npan);
  g.body_centroid.resize(3, d.npan);
  g.body_nvec.resize(d.nmot, d.npan);
}

// The first unknown of sheet p is the returned value plus 1; p = 1 gives 0.
int unknown_offset(const Grid& g, int p) {
  int off = 0;
  for (int q = 1; q < p; ++q) off += g.NP(q);
  return off;
}

// The atomic increment gives concurrent callers different numbers. The first one handed out is 1,
// which leaves 0 free to mean that no stencils were built.
std::uint64_t next_stencil_build() {
  static std::atomic<std::uint64_t> last{0};
  return ++last;
}

// Entries 1 to 9 run through the 3 x 3 neighbourhood row by row with i fastest, so entry 5 is the
// unknown itself.
void BUILD_SPLINE_STENCILS(int npatch, const FArray<int, 1>& NP1, const FArray<int, 1>& NP2, int ntot,
                           FArray<int, 2>& spline_stencil) {
  for (int k = 1; k <= ntot; ++k)
    for (int m = 1; m <= 9; ++m) spline_stencil(m, k) = 0;
  int k = 0;
  for (int p = 1; p <= npatch; ++p) {
    const int n1 = NP1(p), n2 = NP2(p);
    for (int j = 1; j <= n2; ++j) {
      for (int i = 1; i <= n1; ++i) {
        ++k;
        for (int dj = -1; dj <= 1; ++dj) {
          for (int di = -1; di <= 1; ++di) {
            // Neighbours beyond the sheet edge keep the 0 set above. Without this test k + di + dj
            // * n1 would point into the next row or another sheet.
            if (i + di < 1 || i + di > n1 || j + dj < 1 || j + dj > n2) continue;
            // With n1 = 6 in the first sheet, k = 9 sits at i = 3, j = 2; di = 1, dj = -1 fills
            // entry 3 with 9 + 1 - 6 = 4, the unknown at i = 4, j = 1.
            spline_stencil(1 + (di + 1) + 3 * (dj + 1), k) = k + di + dj * n1;
          }
        }
      }
    }
  }
}

// Marks the unknowns that own a panel. A 4 x 4 first sheet gets 1 at unknowns 6, 7, 10 and 11; a
// sheet with fewer than three coefficients in a direction gets none.
void BUILD_INDOM(int npatch, const FArray<int, 1>& NP1, const FArray<int, 1>& NP2, FArray<int, 1>& indom) {
  int k = 0;
  for (int p = 1; p <= npatch; ++p) {
    const int n1 = NP1(p), n2 = NP2(p);
    for (int j = 1; j <= n2; ++j)
      for (int i = 1; i <= n1; ++i) indom(++k) = (i >= 2 && i <= n1 - 1 && j >= 2 && j <= n2 - 1) ? 1 : 0;
  }
}

// Returns 1 for a panel without a usable normal, with every output zeroed except centre, which is
// already set by then.
int PANEL_FRAME_AND_MOMENTS(const float corners[12], float centre[3], float frame[9], float local[12],
                            float moments[15], float side[4]) {
  const float* cx = corners;
  const float* cy = corners + 4;
  const float* cz = corners + 8;
  // This is the mean of the four corners, which for an uneven quadrilateral is not its area
  // centroid; the first moments are therefore not zero in general.
  centre[0] = 0.25f * (cx[0] + cx[1] + cx[2] + cx[3]);
  centre[1] = 0.25f * (cy[0] + cy[1] + cy[2] + cy[3]);
  centre[2] = 0.25f * (cz[0] + cz[1] + cz[2] + cz[3]);
  auto clear = [&](bool all) {
    std::fill(moments, moments + 15, 0.0f);
    std::fill(frame, frame + 9, 0.0f);
    if (all) {
      std::fill(local, local + 12, 0.0f);
      std::fill(side, side + 4, 0.0f);
    }
  };
  float T1[3], T2[3];
  mid_lines(corners, T1, T2);
  const float l1 = dot3(T1, T1), l2 = dot3(T2, T2);
  if (l1 == 0.0f || l2 == 0.0f) {
    clear(true);
    return 1;
  }
  float t1[3], u[3], m[3];
  const float r1 = std::sqrt(l1), r2 = std::sqrt(l2);
  for (int d = 0; d < 3; ++d) {
    t1[d] = T1[d] / r1;
    u[d] = T2[d] / r2;
  }
  CROSS_PRODUCT(t1, u, m);
  const float lm = dot3(m, m);
  // m is the product of two unit vectors, so lm is the squared sine of the angle between the
  // mid-lines. The test is thus independent of panel size and protects the division by rm.
  if (lm < TINY) {
    clear(true);
    return 1;
  }
  const float rm = std::sqrt(lm);
  float n[3] = {m[0] / rm, m[1] / rm, m[2] / rm};
  float t2[3];
  // The second mid-line need not be perpendicular to the first, so the second axis is rebuilt from
  // n and t1; using u here would leave the frame skewed.
  CROSS_PRODUCT(n, t1, t2);
  for (int c = 0; c < 3; ++c) {  // rows t1, t2, n; element (r, c) at r + 3 (c - 1)
    frame[0 + 3 * c] = t1[c];
    frame[1 + 3 * c] = t2[c];
    frame[2 + 3 * c] = n[c];
  }
  float xi[4], eta[4];
  for (int k = 0; k < 4; ++k) {
    const float r[3] = {cx[k] - centre[0], cy[k] - centre[1], cz[k] - centre[2]};
    xi[k] = dot3(t1, r);
    eta[k] = dot3(t2, r);
    local[k] = xi[k];
    local[4 + k] = eta[k];
    // The third local coordinate is the corner's distance from the mean plane, nonzero on a warped
    // panel. Sides and moments use xi and eta only, so they belong to the panel projected on that
    // plane.
    local[8 + k] = dot3(n, r);
  }
  float dxi[4], deta[4];
  for (int k = 0; k < 4; ++k) {
    // Side k runs from corner k to the next one, and the last side closes back to corner 0.
    const int k1 = (k + 1) % 4;
    dxi[k] = xi[k1] - xi[k];
    deta[k] = eta[k1] - eta[k];
    const float s2 = dxi[k] * dxi[k] + deta[k] * deta[k];
    // A collapsed side is stored as exactly 0 and is no fault, so a triangle with two equal
    // corners passes.
    side[k] = s2 < TINY ? 0.0f : std::sqrt(s2);
  }
  // Green's theorem over the straight sides, exact for polynomial integrands:
  // M(p,q) = 1/2 sum_k [ (eta dxi/(q+1) - xi deta/(p+1)) I0 + dxi deta (p-q)/((p+1)(q+1)) I1 ].
  for (int mi = 0; mi < 15; ++mi) {
    const int p = MOMENT_P[mi], q = MOMENT_Q[mi];
    float sum = 0.0f;
    for (int k = 0; k < 4; ++k) {
      float i0 = 0.0f, i1 = 0.0f;
      // On a side, xi and eta are linear in s from 0 to 1. Expanding their powers leaves terms in
      // s^(a+e), which integrate to 1/(a+e+1) for I0 and, with one more factor s, to 1/(a+e+2) for
      // I1.
      for (int a = 0; a <= p; ++a) {
        for (int e = 0; e <= q; ++e) {
          const float t = BINOMIAL[p][a] * BINOMIAL[q][e] * ipow(xi[k], p - a) * ipow(dxi[k], a) *
                          ipow(eta[k], q - e) * ipow(deta[k], e);
          i0 += t / static_cast<float>(a + e + 1);
          i1 += t / static_cast<float>(a + e + 2);
        }
      }
      sum += (eta[k] * dxi[k] / static_cast<float>(q + 1) - xi[k] * deta[k] / static_cast<float>(p + 1)) * i0 +
             dxi[k] * deta[k] * static_cast<float>(p - q) / static_cast<float>((p + 1) * (q + 1)) * i1;
    }
    // Corners (1,1), (1,-1), (-1,-1), (-1,1) contribute 2 from each side to the zeroth moment, so
    // the sum 8 halves to the area 4. The mid-line directions make this corner order the positive
    // one.
    moments[mi] = 0.5f * sum;
  }
  return 0;
}

int PANEL_GEOMETRY(Grid& g, PanelFault& fault) {
  for (int k = 1; k <= g.ntot; ++k) {
    if (g.indom(k) == 0) {
      for (int d = 1; d <= 3; ++d) g.xct(d, k) = 0.0f;
      for (int c = 1; c <= 3; ++c)
        for (int r = 1; r <= 3; ++r) {
          g.panel_frame(m33(r, c), k) = 0.0f;
          g.panel_tangents(m33(r, c), k) = 0.0f;
        }
      for (int m = 1; m <= g.nmot; ++m) g.nvec(m, k) = 0.0f;
      for (int e = 1; e <= 4; ++e) {
        g.panel_corner_xi(e, k) = 0.0f;
        g.panel_corner_eta(e, k) = 0.0f;
        g.panel_side_length(e, k) = 0.0f;
      }
      for (int m = 1; m <= 15; ++m) g.panel_moments(m, k) = 0.0f;
      // Border unknowns have no panel; their lengths are 1 instead of 0 so that a division by them
      // stays defined.
      g.panel_len_u(k) = 1.0f;
      g.panel_len_v(k) = 1.0f;
      g.panel_shear(k) = 0.0f;
      g.panel_cos(k) = 0.0f;
      continue;
    }
    const float* corners = &g.panel_corners(1, k);
    float centre[3], frame[9], local[12], moments[15], side[4];
    if (PANEL_FRAME_AND_MOMENTS(corners, centre, frame, local, moments, side) != 0) {
      fault = make_fault(g, k, "its mid-lines vanish or are parallel, so it has no normal.");
      return 1;
    }
    for (int d = 1; d <= 3; ++d) g.xct(d, k) = centre[d - 1];
    for (int c = 1; c <= 3; ++c)
      for (int r = 1; r <= 3; ++r) g.panel_frame(m33(r, c), k) = frame[(r - 1) + 3 * (c - 1)];
    for (int e = 1; e <= 4; ++e) {
      g.panel_corner_xi(e, k) = local[e - 1];
      g.panel_corner_eta(e, k) = local[4 + e - 1];
      g.panel_side_length(e, k) = side[e - 1];
    }
    for (int m = 1; m <= 15; ++m) g.panel_moments(m, k) = moments[m - 1];
    // The normal is the third row of the frame, which lies at 2, 5 and 8 in column order.
    const float n[3] = {frame[2], frame[5], frame[8]};
    const float x = centre[0], y = centre[1], z = centre[2];
    g.nvec(1, k) = n[0];
    g.nvec(2, k) = n[1];
    g.nvec(3, k) = n[2];
    // Entries 4 to 6 are the centre crossed with the normal, taken about the origin. Centre (0, 2,
    // 0) with normal (0, 0, 1) gives (2, 0, 0). All six entries are written whatever nmot is, so
    // nmot must be at least 6.
    g.nvec(4, k) = y * n[2] - z * n[1];
    g.nvec(5, k) = z * n[0] - x * n[2];
    g.nvec(6, k) = x * n[1] - y * n[0];

    const float* xi = local;
    const float* eta = local + 4;
    // Means of corner pairs are the midpoints of the sides in the local frame; their differences
    // are the two mid-lines.
    const float xi12 = (xi[0] + xi[1]) / 2, xi34 = (xi[2] + xi[3]) / 2;
    const float xi14 = (xi[0] + xi[3]) / 2, xi23 = (xi[1] + xi[2]) / 2;
    const float eta12 = (eta[0] + eta[1]) / 2, eta34 = (eta[2] + eta[3]) / 2;
    const float eta14 = (eta[0] + eta[3]) / 2, eta23 = (eta[1] + eta[2]) / 2;
    if (eta14 - eta23 == 0.0f) {
      fault = make_fault(g, k, "its second mid-line has no extent across the first.");
      return 1;
    }
    // If the second mid-line is (1, 2) in local coordinates, the shear is -0.5 and panel_cos is 1
    // / sqrt(1.25) = 0.894, the cosine of its angle to the second axis.
    const float shear = -(xi14 - xi23) / (eta14 - eta23);
    g.panel_shear(k) = shear;
    g.panel_cos(k) = 1.0f / std::sqrt(1.0f + shear * shear);
    g.panel_len_u(k) = std::sqrt((xi12 - xi34) * (xi12 - xi34) + (eta12 - eta34) * (eta12 - eta34));
    g.panel_len_v(k) = std::sqrt((xi14 - xi23) * (xi14 - xi23) + (eta14 - eta23) * (eta14 - eta23));

    float T1[3], T2[3];
    mid_lines(corners, T1, T2);
    float a[9];
    for (int c = 1; c <= 3; ++c) {
      g.panel_tangents(m33(1, c), k) = T1[c - 1];
      g.panel_tangents(m33(2, c), k) = T2[c - 1];
      g.panel_tangents(m33(3, c), k) = n[c - 1];
      for (int r = 1; r <= 3; ++r) a[(r - 1) + 3 * (c - 1)] = g.panel_tangents(m33(r, c), k);
    }
    float none[3] = {0, 0, 0};
    // Called with no right-hand sides, the solver leaves the inverse in a, which is why a is a
    // copy of panel_tangents. As the rows are T1, T2 and n, the inverse turns derivatives along
    // these three into a Cartesian gradient.
    if (const int st = SOLVE_SMALL_LU(a, 3, 3, none, 0); st != 0) {
      // substr(7) drops as many characters as "ERROR: " has, since make_fault already begins with
      // that. It throws if the solver's message is shorter than seven characters.
      fault = make_fault(g, k, "its tangent matrix is singular (" + small_lu_message(st).substr(7) + ").");
      return 1;
    }
    for (int c = 1; c <= 3; ++c)
      for (int r = 1; r <= 3; ++r) g.panel_tangents_inv(m33(r, c), k) = a[(r - 1) + 3 * (c - 1)];
  }
  return 0;
}

int check_hull_panel_areas(const Grid& g, PanelFault& fault) {
  int off = 0;
  for (int p = 1; p <= g.npatch; ++p) {
    if (g.KP(p) == kHullSheet) {
      for (int k = off + 1; k <= off + g.NP(p); ++k) {
        if (g.indom(k) != 1) continue;
        // The area of a flat quadrilateral is |T1 x T2|; with corners known to single
        // precision it is only known to within the rounding of the corners times the lengths
        // of the mid-lines, and an area within that bound is no area.
        float c = 0.0f, t1 = 0.0f, t2 = 0.0f;
        for (int m = 1; m <= 12; ++m) c = std::max(c, std::fabs(g.panel_corners(m, k)));
        for (int d = 1; d <= 3; ++d) {
          t1 += g.panel_tangents(m33(1, d), k) * g.panel_tangents(m33(1, d), k);
          t2 += g.panel_tangents(m33(2, d), k) * g.panel_tangents(m33(2, d), k);
        }
        // With coordinates up to 100 and two mid-lines of length 1 the bound is 16 * 1.19e-7 * 100
        // * 2, about 3.8e-4.
        const float noise = 16.0f * FLT_EPSILON * c * (std::sqrt(t1) + std::sqrt(t2));
        const float area = g.panel_moments(1, k);
        // Written as a negated comparison so that a NaN area is reported too.
        if (!(std::fabs(area) > noise)) {
          fault = make_fault(g, k, "it has no area (" + fio::fstr("(1P,E10.3)", area) +
                                       "): its corners coincide or lie on one line.");
          return 1;
        }
      }
    }
    off += g.NP(p);
  }
  return 0;
}

int GRID_TANGENTS_INV(Grid& g, PanelFault& fault) {
  int k = 0;
  for (int p = 1; p <= g.npatch; ++p) {
    const int n1 = g.NP1(p), n2 = g.NP2(p);
    for (int j = 1; j <= n2; ++j) {
      for (int i = 1; i <= n1; ++i) {
        ++k;
        // Border unknowns are skipped, and their entries in grid_tangents_inv are not written
        // here.
        if (i < 2 || i > n1 - 1 || j < 2 || j > n2 - 1) continue;
        float a[9];
        // a sheet with one interior coefficient in a direction would reach past its border
        // ring: positions outside the sheet count as border entries, which are 0
        auto x = [&](int d, int di, int dj) {
          if (i + di < 1 || i + di > n1 || j + dj < 1 || j + dj > n2) return 0.0f;
          return g.xct(d, k + di + dj * n1);
        };
        for (int d = 1; d <= 3; ++d) {
          float d1, d2;
          // Collocation points on the border ring are stored as 0, so the rows next to it use
          // one-sided differences that stay in the interior. Values 0, 1, 4 give (4 * 1 - 4) / 2 =
          // 0, the exact slope of a parabola at its first point.
          if (i == 2)
            d1 = (-3.0f * x(d, 0, 0) + 4.0f * x(d, 1, 0) - x(d, 2, 0)) / 2.0f;
          else if (i == n1 - 1)
            d1 = (x(d, -2, 0) - 4.0f * x(d, -1, 0) + 3.0f * x(d, 0, 0)) / 2.0f;
          else
            d1 = (x(d, 1, 0) - x(d, -1, 0)) / 2.0f;
          if (j == 2)
            d2 = (-3.0f * x(d, 0, 0) + 4.0f * x(d, 0, 1) - x(d, 0, 2)) / 2.0f;
          else if (j == n2 - 1)
            d2 = (x(d, 0, -2) - 4.0f * x(d, 0, -1) + 3.0f * x(d, 0, 0)) / 2.0f;
          else
            d2 = (x(d, 0, 1) - x(d, 0, -1)) / 2.0f;
          a[0 + 3 * (d - 1)] = d1;
          a[1 + 3 * (d - 1)] = d2;
          // The stored panel normal completes the two surface tangents to a matrix that can be
          // inverted.
          a[2 + 3 * (d - 1)] = g.nvec(d, k);
        }
        float none[3] = {0, 0, 0};
        if (const int st = SOLVE_SMALL_LU(a, 3, 3, none, 0); st != 0) {
          fault = make_fault(g, k,
                             "the tangents between its collocation point and its neighbours are singular (" +
                                 small_lu_message(st).substr(7) + ").");
          return 1;
        }
        for (int c = 1; c <= 3; ++c)
          for (int r = 1; r <= 3; ++r) g.grid_tangents_inv(m33(r, c), k) = a[(r - 1) + 3 * (c - 1)];
      }
    }
  }
  return 0;
}

// Every list holds global unknown numbers in ascending order; sheets of other kinds enter none.
// Entry r - 1 of fstot_list is the unknown that for_each_fs_point visits as row r.
void COUNT_PANEL_TYPES(const Grid& g, PanelTypes& t) {
  t = PanelTypes{};
  int off = 0;
  for (int p = 1; p <= g.npatch; ++p) {
    const int kp = g.KP(p);
    for (int k = off + 1; k <= off + g.NP(p); ++k) {
      const bool panel = g.indom(k) == 1;
      if (kp == kHullSheet) {
        t.kp2tot_list.push_back(k);
        if (panel) t.kp2pan_list.push_back(k);
        // Body lists are the part of the hull lists whose sheet has MP of at least 1.
        if (g.MP(p) >= 1) {
          t.bodtot_list.push_back(k);
          if (panel) t.bodpan_list.push_back(k);
        }
      } else if (kp == kFreeSurfaceSheet) {
        t.fstot_list.push_back(k);
        if (panel) t.fspan_list.push_back(k);
      }
    }
    off += g.NP(p);
  }
  t.nbodpan = static_cast<int>(t.bodpan_list.size());
  t.nbodtot = static_cast<int>(t.bodtot_list.size());
  t.nkp2pan = static_cast<int>(t.kp2pan_list.size());
  t.nkp2tot = static_cast<int>(t.kp2tot_list.size());
  t.nfspan = static_cast<int>(t.fspan_list.size());
  t.nfstot = static_cast<int>(t.fstot_list.size());
}

// n must be at least 1, because a[0] is read as the starting value.
void ARRAY_MAX_MIN(int n, const float* a, float& amax, float& amin) {
  amax = a[0];
  amin = a[0];
  for (int i = 1; i < n; ++i) {
    if (a[i] > amax) amax = a[i];
    if (a[i] < amin) amin = a[i];
  }
}

void IARRAY_MAX_MIN(int n, const int* a, int& amax, int& amin) {
  amax = a[0];
  amin = a[0];
  for (int i = 1; i < n; ++i) {
    if (a[i] > amax) amax = a[i];
    if (a[i] < amin) amin = a[i];
  }
}

}  // namespace kelvo::panel_model
