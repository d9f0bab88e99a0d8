// Wave and motion fields of the animation output: the viewer's fields and the text animation.
#include "solver/output/wave_fields.hpp"

#include <algorithm>
#include <cmath>
#include <span>

#include "platform/fio.hpp"
#include "solver/core/arrays_detail.hpp"
#include "solver/core/messages.hpp"
#include "waves/wave_points.hpp"

namespace kelvo::solver {

namespace {

// Forms, for one time level, the displacements and scalar fields that the two animation outputs
// show on hull and free-surface sheets. FrameValues gathers the shift of the level, for_each_node
// and interpolate walk the node tables, and the results go into the caller's WaveFields. The
// viewer path needs a valid E first, because vtf_panel_displacements applies it to the hull
// points; vtf_node_scalars then works on active grid entries rather than nodes. byu_animation_step
// does the text path in one call, from E to the file records. A half model keeps its mirror half
// behind the first half in the same arrays.
constexpr float kCentreline = 1.0e-5f;  // |Y| below it: a free-surface node on y = 0

// Lengthens a and keeps the entries it had. An array that is long enough is left alone, so its
// extent can exceed n and readers must count with their own n.
void grow(FArray<float, 1>& a, int n) {
  if (a.extent(1) < n) {
    FArray<float, 1> b(std::max(n, 1));
    for (int i = 1; i <= a.extent(1); ++i) b(i) = a(i);
    a = std::move(b);
  }
}

// The frame offset and motion of the step, read once.
struct FrameValues {
  // s holds the first three motions of the level and T the frame offset. Free-surface points share
  // the horizontal shift s - T and the rotation by the sixth motion, whose sine and cosine are
  // psi_s and psi_c.
  float s[3], T[3], psi_s, psi_c;
  FrameValues(const WaveFieldFrame& fr, bool with_ssum) {
    const int l = fr.lev;
    for (int k = 0; k < 3; ++k) s[k] = (*fr.sdis)(l, k + 1);
    // With REFSPEEDX 0.2, t 10 and x0tvg 0.5 the offset is 1.5; a first motion of 1.6 then shifts
    // the points by 0.1.
    T[0] = fr.REFSPEEDX * fr.t - (*fr.x0tvg)(l);
    T[1] = fr.REFSPEEDY * fr.t - (*fr.y0tvg)(l);
    // T is subtracted in the shift, so this adds SPEEDX times the integrated sixth motion to the
    // sideways shift of a linear run.
    if (with_ssum && fr.ILIN == 0 && fr.ssum != nullptr) T[1] -= fr.SPEEDX * (*fr.ssum)(l, 6);
    T[2] = 0.0f;
    ::sincosf((*fr.sdis)(l, 6), &psi_s, &psi_c);
  }
  // the moved horizontal position of the free-surface point (x, y): its shift and the earth
  // position of the incident wave; mirror: the point (x, -y)
  void shift(float x, float y, float U, float t, bool mirror, float& dx, float& dy, float& X, float& Y) const {
    if (!mirror) {
      dx = s[0] - T[0] + x * psi_c - y * psi_s - x;
      dy = s[1] - T[1] + x * psi_s + y * psi_c - y;
      // dx stays relative to the moving frame; only X gets the travel U t, because the incident
      // wave is evaluated there.
      X = x + dx + U * t;
      Y = y + dy;
    } else {
      // The same formulas with y replaced by -y. For zero shift, a quarter turn and the point (2,
      // 1), the mirror point (2, -1) gets dx = -1 and dy = 3 and so lands on (1, 2).
      dx = s[0] - T[0] + x * psi_c + y * psi_s - x;
      dy = s[1] - T[1] + x * psi_s - y * psi_c + y;
      X = x + dx + U * t;
      Y = -y + dy;
    }
  }
};

// d = E P + shift - P.
void rigid(const FArray<float, 2>& E, const float P[3], const float sh[3], float d[3]) {
  // Rotation comes before the shift, and P is taken off so that d is a displacement and not a
  // position. With E the identity, d equals sh.
  for (int r = 1; r <= 3; ++r)
    d[r - 1] = E(r, 1) * P[0] + E(r, 2) * P[1] + E(r, 3) * P[2] + sh[r - 1] - P[r - 1];
}

void put3(FArray<float, 2>& a, int p, float x, float y, float z) {
  a(1, p) = x;
  a(2, p) = y;
  a(3, p) = z;
}

void put3(FArray<float, 2>& a, int p, const float d[3]) { put3(a, p, d[0], d[1], d[2]); }

// sum_k w_k v(c_k), c_k shifted by off
template <class F>
float interpolate(const WaveFieldGrid& g, int p, int off, F v) {
  float s = 0.0f;
  // A corner below 1 has no grid entry and is skipped without rescaling the other weights: three
  // corners of weight 0.25 and value 1 give 0.75.
  for (int k = 1; k <= 4; ++k) {
    const int c = (*g.corner)(k, p);
    if (c < 1) continue;
    s += (*g.weight)(k, p) * v(c + off);
  }
  return s;
}

// Row 3 of the free-surface vectors is the elevation. Without an antisymmetric table ea_of gives
// 0, so callers need no test of their own.
float es_of(const WaveFieldGrid& g, int m) { return (*g.fs_s)(3, m); }
float ea_of(const WaveFieldGrid& g, int m) { return g.fs_a != nullptr ? (*g.fs_a)(3, m) : 0.0f; }

// One records write of the text animation; a failure stops the run.
void write_record(int unit, std::string_view fmt, std::span<const float> v) {
  fio::Writer w(unit, fmt);
  w << v;
  // finish reports the outcome of the whole record, so a short or failed write ends the run here
  // and leaves no animation file that lacks a record unnoticed.
  if (w.finish() != 0) stop_with_message({"ERROR: Not able to write into file."});
}

void write_line3(int unit, float a, float b, float c) {
  const float v[3] = {a, b, c};
  write_record(unit, "(3E12.5)", v);
}

// Calls f(j, kind, p) for every node p of every sheet j, in node order.
template <class F>
void for_each_node(const WaveFieldGrid& g, F f) {
  // p runs on across sheets and also counts the nodes of skipped kinds, so it stays in step with
  // P, corner and weight. A sheet of 5 by 4 entries takes 4 * 3 = 12 numbers.
  int p = 0;
  for (int j = 1; j <= g.nsheet; ++j) {
    const int n = ((*g.nu)(j) - 1) * ((*g.nv)(j) - 1);
    for (int i = 1; i <= n; ++i) f(j, (*g.kind)(j), ++p);
  }
}

}  // namespace

int WaveFieldGrid::node_count() const {
  // Must use the same product per sheet as for_each_node, because the mirror half is addressed as
  // p plus this count.
  int n = 0;
  for (int j = 1; j <= nsheet; ++j) n += ((*nu)(j) - 1) * ((*nv)(j) - 1);
  return n;
}

void WaveFields::ensure(int ntot) {
  // Room for both halves is taken whatever the symmetry. The extent of disp_local stands for all
  // three arrays below, so they must be resized together; their old values are dropped, while grow
  // keeps those of panel_vn.
  const int n = std::max(2 * ntot, 1);
  if (disp_local.extent(2) < n) {
    disp_local = FArray<float, 2>(3, n);
    disp_inc = FArray<float, 2>(3, n);
    panel_wave_flag = FArray<int, 1>(n);
  }
  grow(panel_vn, n);
}

void rotation_zyx(float phi, float theta, float psi, float R[3][3]) {
  float sf, cf, st, ct, sp, cp;
  ::sincosf(phi, &sf, &cf);
  ::sincosf(theta, &st, &ct);
  ::sincosf(psi, &sp, &cp);
  // The rows are the product Rz Ry Rx written out. With phi = theta = 0 and psi a quarter turn,
  // R[1][0] is 1 and R[0][1] is -1, which takes the x axis to the y axis.
  R[0][0] = ct * cp;
  R[0][1] = sf * st * cp - cf * sp;
  R[0][2] = sf * sp + cf * st * cp;
  R[1][0] = ct * sp;
  R[1][1] = cf * cp + sf * st * sp;
  R[1][2] = cf * st * sp - sf * cp;
  R[2][0] = -st;
  R[2][1] = sf * ct;
  R[2][2] = cf * ct;
}

void euler_matrix(int lev, int ILIN, const FArray<float, 2>& sdis, FArray<float, 2>& E) {
  // With ILIN nonzero the caller's E is already the one to use and must not be overwritten.
  if (ILIN != 0) return;
  float R[3][3];
  rotation_zyx(sdis(lev, 4), sdis(lev, 5), sdis(lev, 6), R);
  for (int r = 1; r <= 3; ++r)
    for (int c = 1; c <= 3; ++c) E(r, c) = R[r - 1][c - 1];
}

void vtf_panel_displacements(const WaveFieldGrid& g, const WaveFieldFrame& fr, const FArray<float, 2>& E,
                             WaveFields& f) {
  const FrameValues v(fr, true);
  // Kept beyond this call because the viewer's motion record needs the same offset that the node
  // displacements were formed with.
  for (int k = 0; k < 3; ++k) f.T[k] = v.T[k];
  const int ntot = g.node_count();
  const bool sym = fr.isym == 1;
  f.ensure(ntot);
  // Every node starts as a wave carrier; the hull branch below clears the flag on the halves that
  // it fills.
  for (int p = 1; p <= (sym ? 2 * ntot : ntot); ++p) f.panel_wave_flag(p) = 1;
  for (int p = 1; p <= ntot; ++p) {
    put3(f.disp_local, p, 0, 0, 0);
    put3(f.disp_inc, p, 0, 0, 0);
  }
  const waves::IncidentElevation eta{fr.MODE, *fr.iwave, fr.components, fr.isym, fr.t};
  const float sh[3] = {v.s[0] - v.T[0], v.s[1] - v.T[1], v.s[2] - v.T[2]};
  for_each_node(g, [&](int j, int kind, int p) {
    const float P[3] = {(*g.P)(1, p), (*g.P)(2, p), (*g.P)(3, p)};
    if (kind == 2) {
      float d[3] = {0, 0, 0}, dm[3] = {0, 0, 0};
      // A hull sheet that takes no part stays at zero displacement but is still flagged as hull.
      if ((*g.body_point_flag)(j) != 0) {
        const float Pm[3] = {P[0], -P[1], P[2]};
        rigid(E, P, sh, d);
        rigid(E, Pm, sh, dm);
      }
      put3(f.disp_local, p, d);
      // Both fields get the hull motion, so the hull moves alike in the incident and the
      // disturbance picture.
      put3(f.disp_inc, p, d);
      f.panel_wave_flag(p) = 0;
      if (sym) {
        put3(f.disp_local, p + ntot, dm);
        put3(f.disp_inc, p + ntot, dm);
        f.panel_wave_flag(p + ntot) = 0;
      }
    } else if (kind == 3) {
      float dx, dy, X, Y;
      v.shift(P[0], P[1], fr.SPEEDX, fr.t, false, dx, dy, X, Y);
      // es and ea are the symmetric and antisymmetric parts stored for one half. The point itself
      // takes es + ea and its mirror es - ea: 0.3 and 0.1 give 0.4 and 0.2.
      const float es = interpolate(g, p, 0, [&](int m) { return es_of(g, m); });
      float ea = sym ? interpolate(g, p, 0, [&](int m) { return ea_of(g, m); }) : 0.0f;
      // With ea cleared both halves get es, so the surface has no step where they meet.
      if (std::fabs(Y) < kCentreline) ea = 0.0f;
      float is, ia;
      eta.split(X, Y, is, ia);
      put3(f.disp_local, p, dx, dy, es + ea);
      put3(f.disp_inc, p, dx, dy, is + ia);
      if (sym) {
        v.shift(P[0], P[1], fr.SPEEDX, fr.t, true, dx, dy, X, Y);
        // The incident wave is evaluated again at the mirror point's own X and Y, so its two parts
        // are added here too, unlike es and ea.
        eta.split(X, Y, is, ia);
        put3(f.disp_local, p + ntot, dx, dy, es - ea);
        put3(f.disp_inc, p + ntot, dx, dy, is + ia);
      }
    }
  });
}

void vtf_node_scalars(const WaveFieldGrid& g, const WaveFieldFrame& fr, const WaveFieldPressures& pr,
                      WaveFields& f) {
  const FrameValues v(fr, true);
  const bool sym = fr.isym == 1;
  int entries = 0, nact = 0;
  // Inactive entries get no place in the output. nact is therefore both the length of the first
  // half and the offset of the mirror half.
  for (int j = 1; j <= g.nsheet; ++j) entries += (*g.nu)(j) * (*g.nv)(j);
  for (int m = 1; m <= entries; ++m)
    if ((*g.entry_active)(m) > 0) ++nact;
  const int N = sym ? 2 * nact : nact;
  // Dry points exist only with ILIN above 0, and they lengthen the slamming array alone.
  const int dry = fr.ILIN > 0 ? std::max(pr.npan - pr.nwet, 0) : 0;
  grow(f.node_rad, N);
  grow(f.node_fk, N);
  grow(f.node_wave, N);
  grow(f.node_slam, N + dry);
  const bool slam = trimmed(pr.FILE_SLAM) != "0";
  const waves::IncidentElevation eta{fr.MODE, *fr.iwave, fr.components, fr.isym, fr.t};
  const FArray<float, 3>& pt = *pr.pterm;
  // The disturbance pressure is the sum of the first five terms, each taken from entry 5 of its
  // record.
  auto rad_of = [&](int b) {
    float s = 0.0f;
    for (int k = 1; k <= 5; ++k) s += pt(5, b, k);
    return s;
  };
  // Three counters run side by side: m over all entries, a over active ones and b over active hull
  // points. pterm, pfk and phyd are read by b, so the sheets must be walked in the order in which
  // the hull points are numbered.
  int a = 0, b = 0, m = 0;
  for (int j = 1; j <= g.nsheet; ++j) {
    const int kind = (*g.kind)(j);
    const int n = (*g.nu)(j) * (*g.nv)(j);
    for (int i = 1; i <= n; ++i) {
      ++m;
      if ((*g.entry_active)(m) <= 0) continue;
      ++a;
      // The entry uses up a place in a but not in b, since it has no hull point.
      if (kind == 1 || (kind == 2 && (*g.body_point_flag)(j) == 0)) {
        f.node_rad(a) = f.node_fk(a) = 0.0f;
      } else if (kind == 2) {
        ++b;
        auto hull = [&](int e, int q) {
          f.node_rad(e) = rad_of(q);
          f.node_fk(e) = (*pr.pfk)(q) + (*pr.phyd)(q);
          if (slam) f.node_slam(e) = pt(5, q, 9);
        };
        hull(a, b);
        // The two offsets differ: nact counts active entries of all sheets, nhalf only hull
        // points.
        if (sym) hull(nact + a, b + pr.nhalf);
      } else if (kind == 3) {
        // Scalars sit on grid entries, so the position comes from Q at m and not from the node
        // table P.
        const float x = (*g.Q)(1, m), y = (*g.Q)(2, m);
        const float es = es_of(g, m), ea = sym ? ea_of(g, m) : 0.0f;
        float dx, dy, X, Y, is, ia;
        v.shift(x, y, fr.SPEEDX, fr.t, false, dx, dy, X, Y);
        eta.split(X, Y, is, ia);
        f.node_rad(a) = es + ea;
        f.node_fk(a) = is + ia;
        f.node_wave(a) = f.node_fk(a) + f.node_rad(a);
        if (sym) {
          v.shift(x, y, fr.SPEEDX, fr.t, true, dx, dy, X, Y);
          eta.split(X, Y, is, ia);
          f.node_rad(nact + a) = es - ea;
          f.node_fk(nact + a) = is + ia;
          f.node_wave(nact + a) = f.node_fk(nact + a) + f.node_rad(nact + a);
        }
      }
    }
  }
  // The dry points follow the N active entries without a gap: with N = 100 and nwet = 40, point 41
  // goes to place 101.
  if (fr.ILIN > 0)
    for (int q = pr.nwet + 1; q <= pr.npan; ++q) f.node_slam(N + q - pr.nwet) = pt(5, q, 9);
}

// Runs in a fixed order: E is formed first because both the transformation records and the hull
// displacements use it, and the field records come after the node loop. In a linear run E is the
// identity again on return, so the caller cannot read the step's rotation from it.
void byu_animation_step(const WaveFieldGrid& g, const WaveFieldFrame& fr, const WaveFieldPressures& pr,
                        const ByuAnimationArgs& a, FArray<float, 2>& E, WaveFields& f) {
  const int l = fr.lev;
  const bool sym = fr.isym == 1;
  const FArray<float, 2>& sdis = *fr.sdis;
  // 1., 2. signs of the modes, the reference values
  const float ax = fr.REFSPEEDX * fr.t, ay = fr.REFSPEEDY * fr.t;
  const float Tp[3] = {sdis(l, 1) + (*fr.x0tvg)(l) - ax, sdis(l, 2) + (*fr.y0tvg)(l) - ay, sdis(l, 3)};
  // 3.
  euler_matrix(l, fr.ILIN, sdis, E);
  // 4., 5. transformations
  const bool write = a.units[0] != 0 && a.output_flag == 1;
  if (write) {
    const int u = a.transform_unit;
    // These parts get the identity because their motion is already in the node displacements. Both
    // halves are written whatever the symmetry.
    for (int part = 1; part <= 2 * g.nsheet; ++part) {
      write_line3(u, 1, 0, 0);
      write_line3(u, 0, 1, 0);
      write_line3(u, 0, 0, 1);
      write_line3(u, 0, 0, 0);
    }
    for (int part = 1; part <= std::max(a.hull_parts, a.NSHEET_DRYVIEW); ++part) {
      // Each line is one column of E, not one row; the fourth line of the group is the
      // translation.
      for (int c = 1; c <= 3; ++c) write_line3(u, E(1, c), E(2, c), E(3, c));
      write_line3(u, Tp[0], Tp[1], Tp[2]);
    }
    for (int r = 1; r <= a.IRUD; ++r) {
      if ((*a.IRUD_GLVIEW)(r) <= 0) continue;
      float R[3][3];
      rotation_zyx(sdis(l, 4), sdis(l, 5), sdis(l, 6) + (*a.rudder_angle)(r), R);
      for (int c = 0; c < 3; ++c) write_line3(u, R[0][c], R[1][c], R[2][c]);
      float tr[3];
      for (int i = 1; i <= 3; ++i) {
        tr[i - 1] = Tp[i - 1];
        // Chosen so that R pos + tr equals E pos + Tp: the rudder turns about its own position
        // while that position follows the hull. With E the identity, a quarter turn and pos (-1,
        // 0, 0), tr is Tp + (-1, 1, 0).
        for (int c = 1; c <= 3; ++c) tr[i - 1] += (E(i, c) - R[i - 1][c - 1]) * (*a.rudder_pos)(c, r);
      }
      write_line3(u, tr[0], tr[1], tr[2]);
    }
  }

  // 6. node fields
  const int ntot = g.node_count();
  const int nw = sym ? 2 * ntot : ntot;
  f.ensure(ntot);
  grow(f.node_rad, nw);
  grow(f.node_fk, nw);
  for (int p = 1; p <= nw; ++p) f.panel_wave_flag(p) = 1;
  const float sh[3] = {Tp[0], Tp[1], Tp[2]};
  const FArray<float, 3>& pt = *pr.pterm;
  const bool calm = waves::iwave_calm(*fr.iwave);
  const waves::lin_components& L = fr.components;
  float psi_s, psi_c;
  ::sincosf(sdis(l, 6), &psi_s, &psi_c);
  // the disturbance pressure of the pressure-term records, without the memory-flow terms 4 and 5
  // of the mirror half when the mirror switch asks for it
  auto rad_of = [&](int q, bool mirror) {
    const int last = mirror && a.mirror_switch > 0 ? 3 : 5;
    float s = 0.0f;
    for (int k = 1; k <= last; ++k) s += pt(5, q, k);
    return s;
  };
  // the normal velocity at node p: body velocity minus base flow against the normal, plus the m-term
  auto normal_velocity = [&](int p, bool mirror) {
    float s = 0.0f;
    for (int k = 1; k <= 4; ++k) {
      const int c0 = (*g.corner)(k, p);
      if (c0 < 1) continue;
      const int c = mirror ? c0 + a.entry_mirror : c0;
      float V[3] = {fr.SPEEDX, 0.0f, 0.0f};
      for (int i = 1; i <= a.nmot; ++i)
        for (int d = 1; d <= 3; ++d) V[d - 1] += (*a.svel)(l, i) * (*a.mode_vec)(d, i, c);
      const int w0 = (*a.bf_point)(k, p);
      // A corner without a base-flow point gets no mirror offset either, so it stays recognisable
      // and its base flow counts as 0.
      const int wpt = w0 >= 1 ? w0 + (mirror ? a.bf_mirror : 0) : 0;
      float M = 0.0f;
      for (int i = 1; i <= a.nmot; ++i) {
        // mterm is read at the unmirrored entry c0, so on the mirror half the modes that are not
        // symmetric change sign.
        const float sigma = mirror && !(*a.mode_is_sym)(i) ? -1.0f : 1.0f;
        M += sigma * (*a.sdis_now)(i) * (*a.mterm)(i, c0);
      }
      float vn = M;
      // With V = (1, 0, 0), base flow (0.9, 0, 0), normal (1, 0, 0) and M = 0.02, vn is 0.12.
      for (int d = 1; d <= 3; ++d) vn += (V[d - 1] - (wpt >= 1 ? (*a.bf_vel)(d, wpt) : 0.0f)) * (*a.nvec)(d, c);
      s += (*g.weight)(k, p) * vn;
    }
    return s;
  };
  for_each_node(g, [&](int j, int kind, int p) {
    const float x = (*g.P)(1, p), y = (*g.P)(2, p), z = (*g.P)(3, p);
    auto set = [&](int e, const float dl[3], const float di[3], float rad, float fk, float vn) {
      put3(f.disp_local, e, dl);
      put3(f.disp_inc, e, di);
      f.node_rad(e) = rad;
      f.node_fk(e) = fk;
      f.panel_vn(e) = vn;
    };
    if (kind == 1) {
      const float zero[3] = {0, 0, 0};
      set(p, zero, zero, 0, 0, 0);
      if (sym) set(p + ntot, zero, zero, 0, 0, 0);
    } else if (kind == 2) {
      const bool moves = (*g.body_point_flag)(j) == 1;
      for (int half = 0; half < (sym ? 2 : 1); ++half) {
        const bool mirror = half == 1;
        const int e = mirror ? p + ntot : p;
        const float Pp[3] = {x, mirror ? -y : y, z};
        float d[3] = {0, 0, 0};
        if (moves) rigid(E, Pp, sh, d);
        const int off = mirror ? pr.nhalf : 0;
        // an entry that is no body point carries no pressure
        auto at = [&](const FArray<int, 1>& map, int c) { return map(c) >= 1 ? map(c) + off : 0; };
        const float rad = interpolate(g, p, 0, [&](int c) {
          const int b = at(*a.map_pterm, c);
          return b >= 1 ? rad_of(b, mirror) : 0.0f;
        });
        float fk = f.node_fk(e);
        // The hydrostatic part is minus the moved height: z = -0.3 and d[2] = 0.05 add 0.25 to the
        // interpolated pfk.
        if (fr.ILIN == 0)
          fk = interpolate(g, p, 0, [&](int c) {
                 const int b = at(*a.map_pfk, c);
                 return b >= 1 ? (*pr.pfk)(b) : 0.0f;
               }) - d[2] - z;
        set(e, d, d, rad, fk, normal_velocity(p, mirror));
        // a hull node carries no wave: the total wave keeps its displacement on both halves
        f.panel_wave_flag(e) = 0;
      }
    } else if (kind == 3) {
      float dx = 0, dy = 0, dxm = 0, dym = 0;
      // In a linear run the free-surface nodes keep their horizontal place, so all four shifts
      // stay 0.
      if (fr.ILIN != 0) {
        const float base_x = sdis(l, 1) + (*fr.x0tvg)(l) - ax, base_y = sdis(l, 2) + (*fr.y0tvg)(l) - ay;
        dx = x * psi_c - y * psi_s - x + base_x;
        dy = x * psi_s + y * psi_c - y + base_y;
        dxm = x * psi_c + y * psi_s - x + base_x;
        dym = x * psi_s - y * psi_c + y + base_y;
      }
      const float es = interpolate(g, p, 0, [&](int m) { return es_of(g, m); });
      const int q = p + 1 >= ntot ? p - 1 : p + 1;
      const float delta_x = q >= 1 ? std::fabs(x - (*g.P)(1, q)) : 0.0f;
      float ea = 0.0f;
      // The centreline tolerance scales with the distance in x to a neighbouring node: at 0.02 it
      // is 0.00002.
      if (sym && std::fabs(y) >= 0.001f * delta_x && a.mirror_switch <= 0)
        ea = interpolate(g, p, 0, [&](int m) { return ea_of(g, m); });
      // Zero for MODE 1 and above, else the component sum at the earth position or the entries'
      // incident elevations interpolated. X and Y matter only to the sum, off only to the
      // interpolation.
      auto incident = [&](float X, float Y, int off) {
        if (fr.MODE >= 1) return 0.0f;
        if (calm) return waves::iwave_lin_elev(X, Y, L.n, L.amp, L.beta_rad, L.omega, L.phase_rad, L.wavenum, fr.t);
        return interpolate(g, p, off, [&](int m) { return (*fr.iwave).eta(m); });
      };
      const float e1 = incident(x + dx + ax, y + dy + ay, 0);
      const float dl[3] = {dx, dy, es + ea}, di[3] = {dx, dy, e1};
      set(p, dl, di, es + ea, e1, e1 + es + ea);
      if (sym) {
        const float e2 = incident(x + dxm + ax, -y + dym + ay, a.entry_mirror);
        const float dlm[3] = {dxm, dym, es - ea}, dim[3] = {dxm, dym, e2};
        set(p + ntot, dlm, dim, es - ea, e2, e2 + es - ea);
      }
    }
  });

  // 7. field records
  if (write) {
    // The arrays can be longer than this step needs, so the spans stop at nw nodes.
    auto vec = [&](const FArray<float, 2>& v) { return std::span<const float>(&v(1, 1), 3 * static_cast<std::size_t>(nw)); };
    auto scl = [&](const FArray<float, 1>& v) { return std::span<const float>(&v(1), static_cast<std::size_t>(nw)); };
    write_record(a.units[2], "(6E12.5)", vec(f.disp_inc));
    write_record(a.units[3], "(6E12.5)", scl(f.node_fk));
    write_record(a.units[4], "(6E12.5)", vec(f.disp_local));
    write_record(a.units[5], "(6E12.5)", scl(f.node_rad));
    write_record(a.units[6], "(6E12.5)", scl(f.panel_vn));
    // disp_inc turns into the total wave in place, so it must be written as incident wave before
    // this. Hull nodes are left out because both fields hold their full motion: a heave of 0.05
    // would become 0.10.
    for (int e = 1; e <= nw; ++e)
      if (f.panel_wave_flag(e) == 1) f.disp_inc(3, e) += f.disp_local(3, e);
    write_record(a.units[0], "(6E12.5)", vec(f.disp_inc));
    if (fr.ILIN == 0) {
      std::vector<float> tot(static_cast<std::size_t>(nw));
      for (int e = 1; e <= nw; ++e) tot[static_cast<std::size_t>(e - 1)] = f.node_rad(e) + f.node_fk(e);
      write_record(a.units[1], "(6E12.5)", tot);
    } else if (a.parn != nullptr) {
      // Works on a copy because the caller's arguments are const and the units are known only
      // here.
      ParnPressureArgs pa = *a.parn;
      pa.trace_number = a.units[0];
      pa.unit = a.units[1];
      WRITE_PARN_PRESSURES(pa);
    }
  }
  // 8.
  if (fr.ILIN == 0)
    for (int r = 1; r <= 3; ++r)
      for (int c = 1; c <= 3; ++c) E(r, c) = r == c ? 1.0f : 0.0f;
}

}  // namespace kelvo::solver
