// Slamming snapshots and their interpolation onto body panels.
#include "solver/slamming/slam_snapshot.hpp"

#include <algorithm>
#include <limits>

namespace kelvo::solver {

// Called again for each new penetration, despite its name. The arrays are sized while np is 0, so
// the pulse flag of that call decides whether the pulse arrays exist; switching layout needs
// DEALLOCATE_SNAPSHOT first.
void ALLOCATE_SNAPSHOT(double h, double hg, bool pulse, const SlamSection& s, SlamSnapshot& snap) {
  if (snap.np == 0) {
    snap.np = s.np;
    for (auto* a : {&snap.cs, &snap.psi, &snap.y, &snap.z, &snap.w}) a->resize(s.np);
    if (pulse) {
      snap.p_pulse1.resize(s.np);
      snap.p_pulse0.resize(s.np);
    }
  }
  // The table interval is looked up once and shared by b and the point values, which keeps them on
  // the same two rows.
  const int i = interp1_index(h, s.h);
  snap.h = h;
  snap.hg = hg;
  const auto c = box_centre(s.box);
  for (int a = 0; a < 3; ++a) snap.centre[a] = c[a];
  snap.z_bottom = s.z_bottom;
  snap.strip_length = box_length(s.box);
  snap.b = interp1_at(i, h, s.h, s.b_tab);
  const int np = snap.np;
  if (pulse) {
    // cs and psi have no meaning in the pulse layout: they read as zero
    for (int j = 1; j <= np; ++j) {
      snap.y(j) = s.y(1, j);
      snap.z(j) = s.z(1, j);
      snap.w(j) = s.w(1, j);
      snap.cs(j) = snap.psi(j) = 0;
    }
    return;
  }
  for (int j = 1; j <= np; ++j) {
    auto column = [&](const FArray<double, 2>& t) {
      return interp1_at_column(i, h, s.h, [&](int r) { return t(r, j); });
    };
    // Without the test, extrapolation below the table could give a dry section nonzero
    // coefficients. The geometry is still interpolated, because the panel search needs contour
    // points.
    snap.cs(j) = h > 0 ? column(s.cs) : 0.0;
    snap.psi(j) = h > 0 ? column(s.psi) : 0.0;
    snap.y(j) = column(s.y);
    snap.z(j) = column(s.z);
    snap.w(j) = column(s.w);
  }
}

void DEALLOCATE_SNAPSHOT(SlamSnapshot& snap, bool pulse) {
  for (auto* a : {&snap.cs, &snap.psi, &snap.y, &snap.z, &snap.w}) *a = {};
  // np = 0 is what makes the next ALLOCATE_SNAPSHOT size the arrays again.
  snap.np = 0;
  if (pulse) snap.p_pulse1 = {}, snap.p_pulse0 = {};
}

Penetration section_penetration(const SlamSection& s, double h_last, double hg_last, double zeta,
                                const SlamBody& body) {
  const Vec3 p{box_x_centre(s.box), box_y_centre(s.box), s.z_bottom};
  const Vec3 pe = SLAM_POINT_POSITION(p, body);
  const double a = zeta - pe[2];
  Penetration r{a, a};
  if (a <= 0) return r;
  // A last step above the water counts as zero penetration: with hg_last = -0.3 and a = 0.2 the
  // table advances by 0.2, not 0.5.
  const double hp = std::max(h_last, 0.0), gp = std::max(hg_last, 0.0);
  const double zeta_star = interp1_r8(hp, s.h, s.zeta_tab) + (a - gp);
  const double d = interp1_r8(zeta_star, s.zeta_tab, s.h);
  // The clamp acts on the offset from the geometric penetration. For a = 1.2, d = 1.8, dh_min = 0
  // and dh_max = 0.5 the offset 0.6 is cut to 0.5 and h_now = 1.7.
  r.h_now = a + std::max(s.dh_min, std::min(d - a, s.dh_max));
  return r;
}

namespace {

template <class A>
std::pair<double, double> extent_of(const A& a) {
  double lo = std::numeric_limits<double>::max(), hi = -lo;
  for (double v : a) lo = std::min(lo, v), hi = std::max(hi, v);
  return {lo, hi};
}

// Inclusive range of contour points, counted from 1; lo > hi, as in the default, means empty.
struct Window {
  int lo = 1, hi = 0;
};

// Nearest contour point of the panel point in the section plane, and the squared distances.
struct Nearest {
  int k = 1;
  double ze = 0;
};
Nearest nearest_point(const PanelWindow& p, const SlamSnapshot& s) {
  const double ze = p.z + (s.centre[0] - p.x) * p.slope;
  return {nearest2(p.y, ze, s.y, s.z), ze};
}
double distance2(const PanelWindow& p, double ze, const SlamSnapshot& s, int n) {
  const double dy = s.y(n) - p.y, dz = s.z(n) - ze;
  return dy * dy + dz * dz;
}

// Radius window: the run of points within radius2 on either side of k, k itself included; empty
// when k is outside.
Window radius_window(const PanelWindow& p, const SlamSnapshot& s) {
  const Nearest nr = nearest_point(p, s);
  auto outside = [&](int n) { return distance2(p, nr.ze, s, n) > p.radius2; };
  Window w{1, s.np};
  // Both scans start at k. With k = 5 and points 4 to 7 inside, they stop at 3 and 8 and give
  // 4..7. If k itself is outside they give lo = k + 1 and hi = k - 1, which window_values reads as
  // empty.
  for (int n = nr.k; n >= 1; --n)
    if (outside(n)) {
      w.lo = n + 1;
      break;
    }
  for (int n = nr.k; n <= s.np; ++n)
    if (outside(n)) {
      w.hi = n - 1;
      break;
    }
  return w;
}

// Z-range window: the run of passing points and the first failing point on each side; the
// nearest point alone when it fails.
Window z_range_window(const PanelWindow& p, const SlamSnapshot& s) {
  const Nearest nr = nearest_point(p, s);
  auto fails = [&](int n) {
    return s.z(n) < p.z_min || s.z(n) > p.z_max || distance2(p, nr.ze, s, n) > p.radius2;
  };
  Window w{1, s.np};
  // Here the stopping point itself becomes the bound: if points 4 to 7 pass around k = 5, the
  // window is 3..8. A side without a failing point runs to the end of the contour. The window is
  // therefore not empty, and a panel smaller than the point spacing still gets a value.
  for (int n = nr.k; n >= 1; --n)
    if (fails(n)) {
      w.lo = n;
      break;
    }
  for (int n = nr.k; n <= s.np; ++n)
    if (fails(n)) {
      w.hi = n;
      break;
    }
  if (fails(nr.k)) w.lo = w.hi = nr.k;
  return w;
}

double window_mean(const Window& win, const FArray<double, 1>& w, const FArray<double, 1>& a) {
  double sw = 0, swa = 0;
  for (int n = win.lo; n <= win.hi; ++n) {
    sw += w(n);
    swa += a(n) * w(n);
  }
  // Weights 1 and 3 with values 10 and 20 give 70 / 4 = 17.5; the test keeps a zero weight sum
  // from dividing.
  return sw == 0.0 ? 0.0 : swa / sw;
}

std::pair<double, double> window_values(const Window& win, const SlamSnapshot& s, const FArray<double, 1>& a,
                                        const FArray<double, 1>& b) {
  if (win.lo > win.hi) return {0.0, 0.0};
  // A single point passes its value on unweighted, so it counts even when its weight is zero,
  // where window_mean would return 0.
  if (win.lo == win.hi) return {a(win.lo), b(win.lo)};
  return {window_mean(win, s.w, a), window_mean(win, s.w, b)};
}

}  // namespace

double section_y_min(const SlamSection& s) { return extent_of(s.y).first; }
double section_y_max(const SlamSection& s) { return extent_of(s.y).second; }
double snapshot_y_min(const SlamSnapshot& p) { return extent_of(p.y).first; }
double snapshot_y_max(const SlamSnapshot& p) { return extent_of(p.y).second; }

std::pair<double, double> snapshot_pressure_at(const PanelWindow& p, const SlamSnapshot& snap) {
  return window_values(z_range_window(p, snap), snap, snap.cs, snap.psi);
}

std::pair<double, double> snapshot_pulse_at(const PanelWindow& p, const SlamSnapshot& snap) {
  return window_values(radius_window(p, snap), snap, snap.p_pulse0, snap.p_pulse1);
}

// Unlike snapshot_pressure_at, this ignores the panel's z range and has no nearest-point fallback,
// so a panel with no contour point within its radius gets zeros.
std::pair<double, double> snapshot_coeffs_near(const PanelWindow& p, const SlamSnapshot& snap) {
  return window_values(radius_window(p, snap), snap, snap.cs, snap.psi);
}

// Run this after ALLOCATE_SNAPSHOT and, for the pulse option, after PRS_PULS, with the same pulse
// flag; otherwise the values are those of an earlier state.
void carry_snapshot_to_panels(SlamPanelList& plist, const SlamSnapshot& snap, double h_now, bool pulse) {
  const double zref = snapshot_z_bottom(snap);
  for (int k = 1; k <= plist.npan_box; ++k) {
    SlamPanel& r = plist.panels(k);
    std::pair<double, double> v{0.0, 0.0};
    // With zref = -5 and h_now = 2, a centroid at z = -3 gets zeros and one at -3.1 gets values.
    // The zeros are stored too, so a panel that has emerged loses its earlier values.
    if (r.centroid[2] < zref + h_now) {
      // The initialiser follows the field order of PanelWindow. Slope 0 removes the x offset, so
      // the panel's distance along the section has no effect.
      const PanelWindow w{r.centroid[0], r.centroid[1], r.centroid[2], zref, 0.0, r.z_min, r.z_max, r.radius2};
      v = pulse ? snapshot_pulse_at(w, snap) : snapshot_pressure_at(w, snap);
    }
    if (pulse) {
      r.p_pulse0 = v.first, r.p_pulse1 = v.second;
    } else {
      r.cs = v.first, r.psi = v.second;
    }
  }
}

double weighted_mean(const FArray<double, 1>& w, const FArray<double, 1>& a) {
  // The count comes from w, so a must have at least as many entries.
  return window_mean({1, static_cast<int>(w.extent(1))}, w, a);
}

}  // namespace kelvo::solver
