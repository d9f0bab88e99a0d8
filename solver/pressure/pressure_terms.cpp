// Pressure terms and totals of the panels.
#include "solver/pressure/pressure_terms.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/fio.hpp"
#include "platform/team.hpp"
#include "solver/pressure/acceleration_matrix.hpp"
#include "solver/core/arrays_detail.hpp"

namespace kelvo::solver {

namespace {

using Vec = std::array<float, 3>;

float dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec vel_of(const FArray<float, 3>& pt, int i, int j) { return {pt(1, i, j), pt(2, i, j), pt(3, i, j)}; }
void set_record(FArray<float, 3>& pt, int i, int j, const Vec& v, float dr) {
  pt(1, i, j) = v[0];
  pt(2, i, j) = v[1];
  pt(3, i, j) = v[2];
  pt(4, i, j) = dr;
}
// The mirror image of a field made of a symmetric and an antisymmetric part.
Vec mirror_of(const Vec& s, const Vec& an) { return {s[0] - an[0], an[1] - s[1], s[2] - an[2]}; }
Vec plus(const Vec& s, const Vec& an) { return {s[0] + an[0], s[1] + an[1], s[2] + an[2]}; }

struct ModeSums {
  Vec v2{0, 0, 0}, v3{0, 0, 0};
  float d1 = 0, d2 = 0, d3 = 0, wz = 0;
};

// Step 2: base flow, constant memory flow, local flow and the linear hydrostatic pressure.
void body_panel_terms(PressureTermsArgs& a, int i) {
  const int t = a.panel_colloc(i);
  const int lev = a.pass_flag + 3;  // L + 1
  const float ux = a.fvx(t), uy = a.fvy(t);
  const Vec vb = {a.bf_vx(t), a.bf_vy(t), a.bf_vz(t)};
  const bool mirrored = a.isym == 1;
  const int m = i + a.nhalf;
  auto& pt = a.pterm;
  set_record(pt, i, 7, vb, -(ux * vb[0] + uy * vb[1]));
  if (mirrored) set_record(pt, m, 7, {vb[0], -vb[1], vb[2]}, uy * vb[1] - ux * vb[0]);
  if (a.IBERNOULLI == 3 && a.memflow_vel != nullptr) {
    const auto& w = *a.memflow_vel;
    set_record(pt, i, 15, {w(1, t), w(2, t), w(3, t)}, pt(4, i, 15));
    if (mirrored) set_record(pt, m, 15, {w(1, t), -w(2, t), w(3, t)}, pt(4, m, 15));
  }
  ModeSums s, an;
  for (int o = 1; o <= a.nmot; ++o) {
    ModeSums& g = a.mode_is_sym(o) ? s : an;
    const float xv = a.svel_now(o), xd = a.sdis_now(o), xa = a.sacc(lev, o);
    for (int d = 1; d <= 3; ++d) {
      g.v2[d - 1] += xv * a.v1loc(d, o, t);
      g.v3[d - 1] += xd * a.v2loc(d, o, t);
    }
    g.d2 += xv * (a.pot2loc(o, t) - ux * a.v1loc(1, o, t) - uy * a.v1loc(2, o, t));
    g.d3 -= xd * (ux * a.v2loc(1, o, t) + uy * a.v2loc(2, o, t));
    g.d1 += a.pot1loc(o, t) * xa;
    g.wz += a.mode_shape(3, o, t) * a.sdis(lev, o);
  }
  // the acceleration part carries no velocity of its own
  set_record(pt, i, 1, {0, 0, 0}, s.d1 + an.d1);
  set_record(pt, i, 2, plus(s.v2, an.v2), s.d2 + an.d2);
  set_record(pt, i, 3, plus(s.v3, an.v3), s.d3 + an.d3);
  if (mirrored) {
    set_record(pt, m, 1, {0, 0, 0}, s.d1 - an.d1);
    set_record(pt, m, 2, mirror_of(s.v2, an.v2), s.d2 - an.d2);
    set_record(pt, m, 3, mirror_of(s.v3, an.v3), s.d3 - an.d3);
  }
  if (a.ILIN == 0) {
    const float z = a.xct(3, t);
    a.phyd(i) = -z - s.wz - an.wz;
    if (mirrored) a.phyd(m) = -z - s.wz + an.wz;
  }
}

bool bernoulli_velocity_terms(int b) { return b == 0 || b == 3; }

// Step 5: term pressures, quadratic part and total of body panel i.
void body_panel_pressures(PressureTermsArgs& a, int i) {
  auto& pt = a.pterm;
  const int k = a.panel_point(i), t = a.panel_colloc(i);
  const int bern = (a.IBERNOULLI >= 0 && a.IBERNOULLI <= 3) ? a.IBERNOULLI : 2;
  if (a.ILIN == 3) a.phyd(i) = -a.centroid(3, i);
  const Vec v7 = vel_of(pt, i, 7), vt = {a.vtot(1, k), a.vtot(2, k), a.vtot(3, k)};
  const float v7sq = dot(v7, v7);
  for (int j = 1; j <= 6; ++j) {
    const Vec v = vel_of(pt, i, j);
    float p = -pt(4, i, j);
    if (bernoulli_velocity_terms(bern)) p -= dot(v, v7);
    if (bern == 1) p -= 0.5f * dot(v, v);
    pt(5, i, j) = p;
  }
  pt(5, i, 7) = bern == 2 ? -pt(4, i, 7) : -pt(4, i, 7) - 0.5f * v7sq;
  const Vec dv = {vt[0] - v7[0], vt[1] - v7[1], vt[2] - v7[2]};
  float q = a.pslam(i);
  if (bernoulli_velocity_terms(bern)) q += -dot(v7, dv) - 0.5f * v7sq;
  if (bern == 1) q -= 0.5f * dot(vt, vt);
  if (bern == 3) {
    if (a.memflow_vel != nullptr) {
      const Vec w = vel_of(pt, i, 15);
      q += -dot(dv, w) + 0.5f * dot(w, w);
    } else {
      const Vec v4 = vel_of(pt, i, 4);
      q -= 0.5f * dot(v4, v4);
    }
  }
  pt(5, i, 14) = q;
  a.ptot(k) = a.phyd(i) + q - a.dtot(k);
  pt(5, i, 13) = -a.dtot(k);
  a.pstat(k) = -a.xct(3, t);
  a.pfk(i) = pt(5, i, 6);
  const int hl = a.pass_flag + 1;
  if (a.isym != 1 || i <= a.nbody / 2) {
    a.phist_sym(hl, t) = pt(5, i, 4);
    if (a.isym == 1) a.phist_asym(hl, t) = pt(5, i, 5);
  }
}

bool deck_panel(const PressureTermsArgs& a, int i) { return a.INCLUDE_GREENWATER && a.normal(3, i) <= -0.9f; }

// Step 6: a dry-part panel of a body-exact run.
void dry_part_pressures(PressureTermsArgs& a, int i) {
  auto& pt = a.pterm;
  const int k = a.panel_point(i), n = i - a.nbody;
  if (a.GEOPRESS && (*a.dry.handled)(n) != 0) a.phyd(i) = (*a.dry.level2)(n) - a.centroid(3, i);
  if (a.dryflag(i) == 0 && !deck_panel(a, i)) a.phyd(i) = -a.centroid(3, i);
  if (a.IBERNOULLI == 1) {
    const Vec v6 = vel_of(pt, i, 6), v8 = vel_of(pt, i, 8), vt = {a.vtot(1, k), a.vtot(2, k), a.vtot(3, k)};
    pt(5, i, 6) = -pt(4, i, 6) - 0.5f * dot(v6, v6);
    pt(5, i, 14) = a.pslam(i) - 0.5f * dot(vt, vt);
    if (a.GEOPRESS) {
      const float q8 = -0.5f * dot(v8, v8);
      (*a.dry.p1)(n) += q8;
      pt(5, i, 8) = q8 - pt(4, i, 8);
    }
  } else {
    pt(5, i, 6) = -pt(4, i, 6);
    pt(5, i, 14) = a.pslam(i);
    if (a.GEOPRESS) pt(5, i, 8) = -pt(4, i, 8);
  }
  const float y = a.phyd(i) + pt(5, i, 14) - a.dtot(k);
  a.pfk(i) = pt(5, i, 6);
  pt(5, i, 13) = -a.dtot(k);
  if (a.GEOPRESS) (*a.dry.p2)(n) = pt(5, i, 8);
  a.ptot(k) = a.INCLUDE_GREENWATER ? y + a.pgrw(i) : y;
}

void clear_records(PressureTermsArgs& a, int i) {
  for (int j = 1; j <= 15; ++j)
    for (int v = 1; v <= 5; ++v) a.pterm(v, i, j) = 0.0f;
}

void clear_totals(PressureTermsArgs& a, int i) {
  const int k = a.panel_point(i);
  a.dtot(k) = 0.0f;
  for (int d = 1; d <= 3; ++d) a.vtot(d, k) = 0.0f;
}

// clear(i); with_dry: also the dry-panel arrays of a dry-part panel.
void clear_panel(PressureTermsArgs& a, int i, bool with_dry) {
  a.ptot(a.panel_point(i)) = a.pgrw(i);
  clear_totals(a, i);
  a.phyd(i) = 0.0f;
  a.pfk(i) = 0.0f;
  clear_records(a, i);
  if (with_dry && a.GEOPRESS && i > a.nbody) {
    const int n = i - a.nbody;
    (*a.dry.p1)(n) = 0.0f;
    (*a.dry.p2)(n) = 0.0f;
    for (int o = 1; o <= a.nmot; ++o) (*a.dry.row)(o, n) = 0.0f;
  }
}

// The incident-wave part removed from a body panel whose total is p (set by the caller).
void strip_rest(PressureTermsArgs& a, int i) {
  const int k = a.panel_point(i);
  const float r = a.dtot(k) - a.pterm(4, i, 6);
  a.dtot(k) = r;
  for (int d = 1; d <= 3; ++d) a.vtot(d, k) -= a.pterm(d, i, 6);
  a.phyd(i) = 0.0f;
  a.pfk(i) = 0.0f;
  for (int v = 1; v <= 5; ++v) a.pterm(v, i, 6) = 0.0f;
  a.pterm(5, i, 13) = -r;
  const Vec vt = {a.vtot(1, k), a.vtot(2, k), a.vtot(3, k)};
  if (a.IBERNOULLI == 0 || a.IBERNOULLI == 3) a.pterm(5, i, 14) = -dot(vt, vel_of(a.pterm, i, 7));
  if (a.IBERNOULLI == 1) a.pterm(5, i, 14) = -0.5f * dot(vt, vt);
}

void strip_panel(PressureTermsArgs& a, int i) {
  const int k = a.panel_point(i);
  a.ptot(k) = a.ptot(k) - a.phyd(i) - a.pfk(i);
  strip_rest(a, i);
}

// DRY_PRESS 4: the disturbance and incident parts removed from a dry body panel.
void remove_flow_terms(PressureTermsArgs& a, int i) {
  auto& pt = a.pterm;
  const int k = a.panel_point(i);
  Vec vt = {a.vtot(1, k), a.vtot(2, k), a.vtot(3, k)};
  float d = a.dtot(k);
  for (int j = 4; j <= 6; ++j) {
    for (int c = 0; c < 3; ++c) vt[c] -= pt(c + 1, i, j);
    d -= pt(4, i, j);
  }
  a.phyd(i) = 0.0f;
  a.pfk(i) = 0.0f;
  const Vec v7 = vel_of(pt, i, 7);
  float p;
  float q14 = pt(5, i, 14);
  if (a.IBERNOULLI != 0 && a.IBERNOULLI != 1 && a.IBERNOULLI != 3) {
    p = -d;
  } else if (a.IBERNOULLI == 1) {
    q14 = -0.5f * dot(vt, vt);
    p = q14 + a.pgrw(i) - d;
  } else {
    q14 = -dot(vt, v7);
    p = -d + q14;
  }
  if (p < kPressedLimit) {
    clear_panel(a, i, false);
    return;
  }
  for (int c = 0; c < 3; ++c) a.vtot(c + 1, k) = vt[c];
  a.dtot(k) = d;
  a.ptot(k) = p;
  for (int j = 4; j <= 6; ++j)
    for (int v = 1; v <= 5; ++v) pt(v, i, j) = 0.0f;
  pt(5, i, 13) = -d;
  pt(5, i, 14) = q14;
}

// Step 8 for one panel.
void dry_treatment(PressureTermsArgs& a, int i, bool slamming) {
  const int k = a.panel_point(i);
  const float p = a.ptot(k);
  if (slamming && a.pslam(i) > p) return;
  const bool low = p < kPressedLimit, dry = a.dryflag(i) == 1;
  const int dp = a.DRY_PRESS;
  if (i > a.nbody) {
    const bool clear = dp == 2 ? low : (dp >= 5 || dp < 0) ? dry : (low || dry);
    if (clear) clear_panel(a, i, true);
    return;
  }
  switch (dp) {
    case 0:
      if (low || dry) clear_panel(a, i, true);
      break;
    case 1:
      if (low) {
        clear_panel(a, i, false);
      } else if (dry) {
        const float p1 = p - a.phyd(i) - a.pfk(i);
        a.phyd(i) = 0.0f;
        a.pfk(i) = 0.0f;
        if (p1 < kPressedLimit) {
          a.ptot(k) = 0.0f;
          clear_totals(a, i);
          clear_records(a, i);
        } else {
          a.ptot(k) = p1;
          strip_rest(a, i);
        }
      }
      break;
    case 2:
      if (low) clear_panel(a, i, true);
      break;
    case 4:
      if (low) {
        clear_panel(a, i, false);
      } else if (dry) {
        remove_flow_terms(a, i);
      }
      break;
    default:  // 3, 5 and above, negative
      if (dry) strip_panel(a, i);
      break;
  }
}

void selected_point_records(PressureTermsArgs& a) {
  const SelectedPoints& s = a.selected;
  if (s.NPRESS < 1 || !(a.time >= s.TDPRS1 && a.time < s.TDPRS2) || a.pass != a.mstep || s.IFORM != 0) return;
  const float scale = a.DENSITY * a.GRAV;
  const float t = a.time / std::sqrt(a.GRAV);
  for (int sp = 1; sp <= s.NPRESS; ++sp) {
    for (int i = 1; i <= a.npan; ++i) {
      const int k = a.panel_point(i);
      if (k != (*s.nearest)(sp)) continue;
      fio::Writer w(s.unit, kDetailedPressureLayout);
      w << t << (*s.XPRESS)(sp) << (*s.YPRESS)(sp) << (*s.ZPRESS)(sp);
      for (int j = 1; j <= 14; ++j) w << a.pterm(5, i, j) * scale;
      w << a.phyd(i) * scale << a.ptot(k) * scale << static_cast<float>(a.dryflag(i)) << static_cast<float>(i)
        << static_cast<float>(k);
    }
  }
}

// Whether the panels first .. last have distinct entries in idx.
bool distinct_entries(const FArray<int, 1>& idx, int first, int last) {
  if (last <= first) return true;
  int lo = idx(first), hi = lo;
  for (int i = first + 1; i <= last; ++i) lo = std::min(lo, idx(i)), hi = std::max(hi, idx(i));
  static thread_local std::vector<char> seen;
  seen.assign(static_cast<std::size_t>(hi - lo) + 1, 0);
  for (int i = first; i <= last; ++i)
    if (seen[static_cast<std::size_t>(idx(i) - lo)]++ != 0) return false;
  return true;
}

// Panels below which a loop stays on one thread.
constexpr long kPanelsToShare = 256;

}  // namespace

void PRESSURE_TERMS(PressureTermsArgs& a) {
  for (long k = a.ptot.lbound(1); k <= a.ptot.ubound(1); ++k) a.ptot(k) = 0.0f;
  for (long k = a.pstat.lbound(1); k <= a.pstat.ubound(1); ++k) a.pstat(k) = 0.0f;

  // The panels are computed side by side on the stage's team when every panel writes only its
  // own entries: its records (and on a half model those of its mirror), and the entries of its
  // own point and collocation point, which no other panel shares.
  const int first_half = a.isym == 1 ? a.nbody / 2 : a.nbody;
  const bool own_entries =
      distinct_entries(a.panel_point, 1, a.npan) && distinct_entries(a.panel_colloc, 1, first_half);
  const int threads = team::in_stage() && own_entries ? team::stage_threads() : 1;
  // every thread takes the same run of panels in each loop, so that the records it writes in
  // one loop are in its own cache when it reads them in the next
  auto panels = [threads](int first, int last, auto&& body) {
    const long count = last - first + 1;
    if (count <= 0) return;
    if (count < kPanelsToShare || team::available(threads) <= 1) {
      for (int i = first; i <= last; ++i) body(i);
      return;
    }
    team::share(threads, [&](int me, int n) {
      const long e = count * (me + 1) / n;
      for (long x = count * me / n; x < e; ++x) body(first + static_cast<int>(x));
    });
  };

  const int lev = a.pass_flag + 3;
  const std::string slam = trimmed(a.FILE_SLAM);
  const bool no_slam = slam == "0" || slam == "DumpNoCalc";
  // step 3: the slamming term and the sums of the flow terms of panel i
  auto totals = [&a, lev, no_slam](int i) {
    if (no_slam)
      for (int o = 1; o <= a.nmot; ++o) a.aslam(o, i) = 0.0f;
    float s = 0;
    for (int o = 1; o <= a.nmot; ++o) s += a.aslam(o, i) * a.sacc(lev, o);
    a.pterm(4, i, 9) = -s;
    a.pterm(5, i, 9) = a.pslam(i) + s;
    const int k = a.panel_point(i);
    if (i <= a.nbody) {
      float d = a.pterm(4, i, 9);
      for (int c = 1; c <= 3; ++c) a.vtot(c, k) = 0.0f;
      for (int j = 1; j <= 7; ++j) {
        for (int c = 1; c <= 3; ++c) a.vtot(c, k) += a.pterm(c, i, j);
        d += a.pterm(4, i, j);
      }
      a.dtot(k) = d;
    } else if (a.ILIN == 3) {
      for (int c = 1; c <= 3; ++c) a.vtot(c, k) = a.pterm(c, i, 6) + a.pterm(c, i, 8);
      a.dtot(k) = a.pterm(4, i, 6) + a.pterm(4, i, 8) + a.pterm(4, i, 9);
    }
  };
  const int last_pressed = a.ILIN == 3 ? a.npan : a.nbody;
  auto pressures = [&a, last_pressed](int i) {
    if (i > last_pressed) return;
    if (i <= a.nbody) body_panel_pressures(a, i);
    else dry_part_pressures(a, i);
  };

  // With entries of their own, a panel depends only on its own records, which on a half model
  // the terms of its first-half panel write: the steps of a first-half panel and of its mirror
  // then go together, in one pass over the panels. Else every step takes all panels in turn.
  const bool mirror_pairs = a.isym == 1 && 2 * first_half == a.nbody && a.nhalf == first_half;
  if (own_entries && (a.isym != 1 || mirror_pairs)) {
    const int dry = a.npan - a.nbody;
    panels(1, first_half + dry, [&](int x) {
      if (x > first_half) {
        const int i = a.nbody + x - first_half;
        totals(i);
        pressures(i);
        return;
      }
      body_panel_terms(a, x);
      totals(x);
      pressures(x);
      if (a.isym == 1) {
        totals(x + a.nhalf);
        pressures(x + a.nhalf);
      }
    });
  } else {
    panels(1, first_half, [&a](int i) { body_panel_terms(a, i); });
    panels(1, a.npan, totals);
    panels(1, last_pressed, pressures);
  }

  selected_point_records(a);

  if (a.ILIN != 0) {
    const bool slamming = slam != "0";
    panels(1, a.npan, [&a, slamming](int i) { dry_treatment(a, i, slamming); });
  }
}

}  // namespace kelvo::solver
