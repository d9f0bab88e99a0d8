// Boundary-panel connectivity: one record per ring coefficient of every sheet, naming the
// panel next to it, the edge between them, whether that edge lies in the symmetry plane or
// is collapsed, and the panel of another sheet that continues the surface across it.
#include <algorithm>
#include <cmath>
#include <string>

#include "panel_model/detail.hpp"
#include "panel_model/panel_model.hpp"
#include "platform/fio.hpp"

namespace kelvo::panel_model {

// Walks the outer ring of coefficients of each sheet and gives each one a record tied to the
// nearest inner panel. FIND_CONNECTIVITY first creates and checks the full list in the shared
// connectivity object, then sends the records that are neither corners nor collapsed edges to
// SET_PANCON_RECORD, which looks for the closest panel edge on another sheet. That second pass
// must run in ascending order over a complete list, because the pairing of two panels reads
// results stored earlier. PANCON_PARTNER and WRITE_CONNECTIVITY_INFO read the finished list, and
// FREE_CONNECTIVITY empties it before a rebuild.
Connectivity connectivity;

namespace {

constexpr int INFO_UNIT = 400;

// Corner c (1..4) of the panel of unknown n, single precision.
void corner_of(const FArray<float, 2>& pc, int n, int c, float p[3]) {
  // Wraps corner 5 to 1, so edge 4 can ask for corner e + 1 and run from corner 4 back to corner
  // 1.
  const int cc = (c - 1) % 4 + 1;
  p[0] = pc(cc, n);
  p[1] = pc(4 + cc, n);
  p[2] = pc(8 + cc, n);
}

float dist3f(const float a[3], const float b[3]) {
  const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Midpoint of edge e of the panel of unknown n, formed in single precision, carried in double.
void edge_mid(const FArray<float, 2>& pc, int n, int e, double m[3]) {
  float a[3], b[3];
  corner_of(pc, n, e, a);
  corner_of(pc, n, e + 1, b);
  for (int d = 0; d < 3; ++d) m[d] = static_cast<double>((a[d] + b[d]) / 2.0f);
}

// Edge tests of a non-corner record: symmetry plane and collapsed edge.
void edge_tests(PanconRecord& r, int isym, const FArray<float, 2>& pc) {
  float c1[3], c2[3], c3[3], c4[3], a[3], b[3];
  corner_of(pc, r.i, 1, c1);
  corner_of(pc, r.i, 2, c2);
  corner_of(pc, r.i, 3, c3);
  corner_of(pc, r.i, 4, c4);
  // The tolerance is 1% of the longer diagonal, so it scales with the panel: diagonals of 1.0 and
  // 1.2 give 0.012.
  const float tol = 0.01f * std::max(dist3f(c1, c3), dist3f(c2, c4));
  corner_of(pc, r.i, r.iedge, a);
  corner_of(pc, r.i, r.iedge + 1, b);
  // Both ends must lie near y = 0; an edge that only touches the plane with one end does not
  // count. The flag does not stop the later partner search.
  if (isym > 0 && std::fabs(a[1]) < tol && std::fabs(b[1]) < tol) {
    r.zero_y = true;
    for (int d = 0; d < 3; ++d) r.posy0[d] = static_cast<double>((a[d] + b[d]) / 2.0f);
  }
  // A collapsed edge is marked outer here, which keeps it out of the partner search.
  if (dist3f(a, b) < tol) r.outer = true;
}

// Every field of a record in order, for the error dump.
void dump_record(int lis, const PanconRecord& r) {
  fio::Writer w(lis, "*");
  w << "pancon(ip) = " << r.corner;
  for (int l = 1; l <= 3; ++l)
    for (int k = 1; k <= 3; ++k) w << r.jc_at(k, l);
  w << r.posy0[0] << r.posy0[1] << r.posy0[2] << r.zero_y << r.outer << r.isheet << r.iedge << r.jedge
    << r.jsheet << r.ieqn << r.i << r.j << r.i_kp << r.j_kp << r.iglview << r.jglview << r.ktype << r.u << r.v
    << r.jeqn;
  (void)w.finish();
}

void write_list_int(int lis, std::string_view label, long long v) {
  fio::Writer w(lis, "*");
  w << label << v;
  (void)w.finish();
}

}  // namespace

int FIND_CONNECTIVITY(int lis, int isym, int npatch, const FArray<int, 1>& indom, const FArray<int, 1>& NP1,
                      const FArray<int, 1>& NP2, const FArray<int, 1>& KP, const FArray<float, 2>& panel_corners) {
  FREE_CONNECTIVITY();
  auto& cn = connectivity;
  long count = 0;
  // Each corner lies on two sides, hence the minus 4: a 7 x 6 sheet has 14 + 12 - 4 = 22 ring
  // coefficients.
  for (int s = 1; s <= npatch; ++s) count += 2L * NP1(s) + 2L * NP2(s) - 4;
  // A negative count would turn into a huge size in the reserve call below.
  if (count < 0) count = 0;
  cn.n_boundary_panel = static_cast<int>(count);
  cn.pancon.reserve(static_cast<std::size_t>(count));
  cn.allocated = true;

  int c = 0;  // unknown offset of the sheet
  for (int s = 1; s <= npatch; ++s) {
    const int N = NP1(s), M = NP2(s);
    auto pos = [&](int k, int l) { return c + (l - 1) * N + k; };
    // (k, l) is the ring coefficient and (ik, il) the inner panel beside it. The returned
    // reference holds only until the next push_back, so callers finish with it at once.
    auto add = [&](int k, int l, int ik, int il, int iedge, int iglview) -> PanconRecord& {
      PanconRecord r;
      r.isheet = s;
      r.i_kp = KP(s);
      r.ieqn = pos(k, l);
      r.i = pos(ik, il);
      r.iedge = iedge;
      r.iglview = iglview;
      cn.pancon.push_back(r);
      return cn.pancon.back();
    };
    auto edge = [&](int k, int l, int ik, int il, int iedge, int iglview) {
      PanconRecord& r = add(k, l, ik, il, iedge, iglview);
      // a panel unknown outside the inner positions has no corners to test; the check reports it
      if (r.i >= 1 && r.i <= static_cast<int>(indom.ubound(1)) && indom(r.i) != 0) edge_tests(r, isym, panel_corners);
    };
    {
      PanconRecord& r = add(1, 1, 2, 2, -1, 1);
      r.corner = true;
      for (int l = 1; l <= 3; ++l)
        for (int k = 1; k <= 3; ++k) r.jc[l - 1][k - 1] = pos(k, l);
    }
    for (int k = 2; k <= N - 1; ++k) edge(k, 1, k, 2, 2, k - 1);
    {
      // Here k steps along the second index and l steps inwards from N, so jc(1, 1) is again the
      // corner itself. With N = 7 and offset 0, jc(1, 1) = 7, jc(2, 1) = 14 and jc(1, 2) = 6.
      PanconRecord& r = add(N, 1, N - 1, 2, -1, N - 2);
      r.corner = true;
      for (int l = 1; l <= 3; ++l)
        for (int k = 1; k <= 3; ++k) r.jc[l - 1][k - 1] = pos(N - l + 1, k);
    }
    for (int l = 2; l <= M - 1; ++l) {
      // iglview counts inner panels only, N - 2 to a row. For N = 7 and l = 3 the row holds panels
      // 6 to 10, so this side gets 6 and the opposite one 10.
      edge(1, l, 2, l, 3, (l - 2) * (N - 2) + 1);
      edge(N, l, N - 1, l, 1, (l - 1) * (N - 2));
    }
    {
      PanconRecord& r = add(1, M, 2, M - 1, -1, (M - 3) * (N - 2) + 1);
      r.corner = true;
      for (int l = 1; l <= 3; ++l)
        for (int k = 1; k <= 3; ++k) r.jc[l - 1][k - 1] = pos(l, M - k + 1);
    }
    for (int k = 2; k <= N - 1; ++k) edge(k, M, k, M - 1, 4, (M - 3) * (N - 2) + k - 1);
    {
      PanconRecord& r = add(N, M, N - 1, M - 1, -1, (N - 2) * (M - 2));
      r.corner = true;
      for (int l = 1; l <= 3; ++l)
        for (int k = 1; k <= 3; ++k) r.jc[l - 1][k - 1] = pos(N - l + 1, M - k + 1);
    }
    c += N * M;
  }

  const long written = static_cast<long>(cn.pancon.size());
  // The four corners are added whatever the size, so a sheet with fewer than 2 coefficients in a
  // direction yields more records than the formula and is caught here.
  if (written != cn.n_boundary_panel) {
    (void)detail::write_text_lines(lis, {"ERROR: Error detected in FIND_CONNECTIVITY", "ip /= n_boundary_panel"});
    write_list_int(lis, "ip               = ", written);
    write_list_int(lis, "n_boundary_panel = ", cn.n_boundary_panel);
    return -1;
  }
  const long nin = indom.ubound(1);
  for (int ip = 1; ip <= cn.n_boundary_panel; ++ip) {
    const PanconRecord& r = cn.pancon[ip - 1];
    const bool ieqn_in = r.ieqn >= 1 && r.ieqn <= nin && indom(r.ieqn) > 0;
    // A sheet only 2 coefficients wide passes the count but has no inner panel, so it is stopped
    // by this test before its corners are used.
    const bool i_out = r.i < 1 || r.i > nin || indom(r.i) == 0;
    if (ieqn_in || i_out) {
      (void)detail::write_text_lines(
          lis, {"ERROR: Error detected in FIND_CONNECTIVITY", ieqn_in ? "indom( pancon(ip)%ieqn ) > 0"
                                                                      : "indom( pancon(ip)%i ) = 0"});
      write_list_int(lis, "ip = ", ip);
      dump_record(lis, r);
      return -1;
    }
  }
  for (int ip = 1; ip <= cn.n_boundary_panel; ++ip) {
    const PanconRecord& r = cn.pancon[ip - 1];
    if (!r.corner && !r.outer) SET_PANCON_RECORD(ip, indom, npatch, NP1, NP2, panel_corners, KP);
  }
  return 0;
}

void SET_PANCON_RECORD(int ip, const FArray<int, 1>& indom, int npatch, const FArray<int, 1>& NP1,
                       const FArray<int, 1>& NP2, const FArray<float, 2>& panel_corners, const FArray<int, 1>& KP) {
  auto& cn = connectivity;
  PanconRecord r = cn.pancon[ip - 1];
  static constexpr int OPPOSITE[5] = {0, 3, 4, 1, 2};
  double m0[3], mo[3];
  edge_mid(panel_corners, r.i, r.iedge, m0);
  edge_mid(panel_corners, r.i, OPPOSITE[r.iedge], mo);
  // Distance between the midpoints of this edge and the opposite one, the depth of the panel
  // across the edge. A tenth of it limits the search: a depth of 2.0 accepts partners closer than
  // 0.2.
  const double dref = std::sqrt((m0[0] - mo[0]) * (m0[0] - mo[0]) + (m0[1] - mo[1]) * (m0[1] - mo[1]) +
                                (m0[2] - mo[2]) * (m0[2] - mo[2]));
  const double radius = static_cast<double>(0.1f) * dref;

  double best = 1.7976931348623157e308;
  int msheet = 0, mpanel = 0, mview = 0, medge = 0;
  double ms = 0;
  int off = 0;
  for (int t = 1; t <= npatch; ++t) {
    const int n1 = NP1(t), n2 = NP2(t);
    if (t != r.isheet) {
      int n = 0;
      for (int l = 1; l <= n2; ++l) {
        for (int k = 1; k <= n1; ++k) {
          const int q = off + (l - 1) * n1 + k;
          if (indom(q) == 0) continue;
          // Counts panels within the sheet, skipping ring coefficients, so jglview follows the
          // same numbering as iglview.
          ++n;
          for (int e = 1; e <= 4; ++e) {
            float af[3], bf[3];
            corner_of(panel_corners, q, e, af);
            corner_of(panel_corners, q, e + 1, bf);
            double a[3], ab[3], am[3];
            double ab2 = 0, amab = 0;
            for (int d = 0; d < 3; ++d) {
              a[d] = af[d];
              ab[d] = static_cast<double>(bf[d]) - a[d];
              am[d] = m0[d] - a[d];
              ab2 += ab[d] * ab[d];
              amab += am[d] * ab[d];
            }
            double s = 0.5;
            // s is the position of the closest point along the edge, 0 at corner e and 1 at corner
            // e + 1. A nearly zero length would spoil the division, so such an edge keeps 0.5.
            if (ab2 >= 2.220446049250313e-16) s = std::clamp(amab / ab2, 0.0, 1.0);
            double d2 = 0;
            for (int d = 0; d < 3; ++d) {
              const double near = a[d] + s * ab[d];
              d2 += (m0[d] - near) * (m0[d] - near);
            }
            const double dist = std::sqrt(d2);
            // Strict comparison: on equal distances the first edge met wins, and a radius of 0
            // matches nothing.
            if (dist < best && dist < radius) {
              best = dist;
              msheet = t;
              mpanel = q;
              mview = n;
              medge = e;
              ms = s;
            }
          }
        }
      }
    }
    off += n1 * n2;
  }

  if (msheet == 0) {
    r.outer = true;
  } else {
    r.jsheet = msheet;
    r.j = mpanel;
    r.jglview = mview;
    r.jedge = medge;
    r.j_kp = KP(msheet);
    const int P = mpanel, n1 = NP1(msheet);
    // Turns the position along the partner's edge into panel coordinates from -0.5 to 0.5, and
    // picks the coefficient just across that edge. On edge 1, ms = 0.25 gives u = 0.5 and v =
    // 0.25. On edge 2 with n1 = 7 and no offset, panel 9 at (2, 2) gives jeqn = 2, the coefficient
    // (2, 1).
    switch (medge) {
      case 1:
        r.u = 0.5;
        r.v = 0.5 - ms;
        r.jeqn = P + 1;
        break;
      case 2:
        r.u = 0.5 - ms;
        r.v = -0.5;
        r.jeqn = P - n1;
        break;
      case 3:
        r.u = -0.5;
        r.v = ms - 0.5;
        r.jeqn = P - 1;
        break;
      default:
        r.u = ms - 0.5;
        r.v = 0.5;
        r.jeqn = P + n1;
        break;
    }
    // A partner on a sheet of another type is kept in the record, but the edge counts as outer.
    r.outer = KP(msheet) != r.i_kp;
    if (msheet > r.isheet) {
      r.ktype = 1;
    } else {
      // When the partner lies on an earlier sheet, a stored record that links the same two panels
      // the other way round decides the type, so the two sides get 1 and 2. Without such a record
      // the type stays 1.
      r.ktype = 1;
      for (int q = 1; q <= ip; ++q) {
        const PanconRecord& o = cn.pancon[q - 1];
        if (o.i == r.j && o.j == r.i) {
          r.ktype = o.ktype == 1 ? 2 : 1;
          break;
        }
      }
    }
  }
  cn.pancon[ip - 1] = r;
}

void PANCON_PARTNER(int ieqn, int& found, int& j) {
  found = 0;
  for (const auto& r : connectivity.pancon) {
    // Corners and edges without a partner keep j = -1 and never match. If nothing matches, found
    // is 0 and the caller's j is left untouched.
    if (r.ieqn == ieqn && r.j > 0 && r.i_kp == r.j_kp) {
      found = 1;
      j = r.j;
      return;
    }
  }
}

void FREE_CONNECTIVITY() {
  connectivity.pancon.clear();
  connectivity.pancon.shrink_to_fit();
  connectivity.n_boundary_panel = 0;
  connectivity.allocated = false;
}

int WRITE_CONNECTIVITY_INFO(const FArray<float, 2>& xct) {
  fio::OpenSpec opts;
  opts.file = "connectivity.info";
  opts.status = "REPLACE";
  opts.form = "FORMATTED";
  if (const int ios = fio::OPEN(INFO_UNIT, opts); ios != 0) return ios;
  int status = 0;
  auto line = [&](auto&&... items) {
    fio::Writer w(INFO_UNIT, "*");
    (w << ... << items);
    const int ios = w.finish();
    // Keeps the first write error while later lines are still attempted; the close status is
    // returned only if the writes succeeded.
    if (status == 0) status = ios;
  };
  const auto& cn = connectivity;
  for (int ip = 1; ip <= cn.n_boundary_panel; ++ip) {
    const PanconRecord& r = cn.pancon[ip - 1];
    line("Boundary panel: ", ip);
    line("    %i      = ", r.i);
    line("    %ieqn   = ", r.ieqn);
    line("    %corner = ", r.corner);
    line("    %zero_y = ", r.zero_y);
    line("    %outer  = ", r.outer);
    line("    %isheet = ", r.isheet);
    line("    %iglview= ", r.iglview);
    line("    %i_kp   = ", r.i_kp);
    if (r.i > 0) line("    xct(:,i)= ", xct(1, r.i), xct(2, r.i), xct(3, r.i));
    // The order of the branches matters: a record in the symmetry plane prints its midpoint even
    // if it also has a partner, and an outer one prints only the common fields.
    if (r.corner) {
      for (int l = 1; l <= 3; ++l)
        for (int k = 1; k <= 3; ++k) line("    %jc(i,j)= ", k, l, r.jc_at(k, l));
    } else if (r.zero_y) {
      line("    %posy0  = ", r.posy0[0], r.posy0[1], r.posy0[2]);
      line("    %iedge  = ", r.iedge);
    } else if (!r.outer) {
      line("    %j      = ", r.j);
      line("    %iedge  = ", r.iedge);
      line("    %jedge  = ", r.jedge);
      line("    %jsheet = ", r.jsheet);
      line("    %j_kp   = ", r.j_kp);
      line("    %jglview= ", r.jglview);
      line("    %ktype  = ", r.ktype);
      line("    %u, %v  = ", r.u, r.v);
      if (r.j > 0) line("    xct(:,j)= ", xct(1, r.j), xct(2, r.j), xct(3, r.j));
    }
  }
  const int ios = fio::CLOSE(INFO_UNIT);
  return status != 0 ? status : ios;
}

}  // namespace kelvo::panel_model
