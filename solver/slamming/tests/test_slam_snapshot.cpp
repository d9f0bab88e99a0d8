// Slamming snapshots: interpolation of the section table to a penetration, the penetration
// update, the values of a section's box and table, and the windows that carry snapshot values
// onto a panel.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "solver/slamming/tests/slam_fixture.hpp"
#include "solver/slamming/slam_snapshot.hpp"

namespace kelvo::solver {
namespace {

FArray<double, 1> vec(const std::vector<double>& v) { return test::table(v); }

// Rows h = (0, 0.1, 0.2), two points; point 1 has cs (0, 2, 3), psi (0, 1, 1.5).
SlamSection basic_section() {
  SlamSection s;
  s.nh = 3, s.np = 2;
  s.z_bottom = -2.5, s.z_top = 0.5;
  // Three triples for x, y and z, each holding low, middle and high: section_centre reads the
  // middles (2, 0, -2) and section_length is 4 - 0 along x.
  s.box = {0, 2, 4, -1, 0, 1, -3, -2, -1};
  s.h = vec({0, 0.1, 0.2});
  // b is 5 h in every row, so an interpolated or extrapolated b can be checked as five times the
  // penetration, for example 1.5 at h = 0.3.
  s.b_tab = vec({0, 0.5, 1.0});
  // Equal to h row by row, which means no pile-up: the table penetration and the geometric one
  // grow at the same rate. Tests that need pile-up replace this table.
  s.zeta_tab = vec({0, 0.1, 0.2});
  for (auto* a : {&s.cs, &s.psi, &s.y, &s.z, &s.w}) a->resize(3, 2);
  const double cs1[3] = {0, 2, 3}, psi1[3] = {0, 1, 1.5};
  for (int i = 1; i <= 3; ++i) {
    s.cs(i, 1) = cs1[i - 1], s.psi(i, 1) = psi1[i - 1];
    s.cs(i, 2) = 10 * i, s.psi(i, 2) = -i;
    s.y(i, 1) = 0.1 * i, s.z(i, 1) = -2.5, s.w(i, 1) = 0.2;
    // With the first point's y this spans 0.1 (row 1, point 1) to 0.6 (row 3, point 2), the
    // extremes that the y_min and y_max checks expect over the whole table.
    s.y(i, 2) = 0.3 + 0.1 * i, s.z(i, 2) = -2.4 + 0.05 * i, s.w(i, 2) = 0.1 * i;
  }
  return s;
}

TEST(SlamSnapshot, PointValuesFollowThePenetrationThroughTheTable) {
  const SlamSection s = basic_section();
  struct Case {
    double h;
    double cs1, psi1, y1, b;
  };
  // Worked row: h = 0.3 lies beyond the last row, so the slope of 0.1..0.2 is carried on and cs =
  // 2 + (3 - 2) * 2 = 4. At h = -0.05 the same rule would give cs = -1; the expected 0 shows that
  // coefficients are cut off out of the water while y and b go on along the line.
  const Case cases[] = {
      {0.05, 1, 0.5, 0.15, 0.25},
      {0.1, 2, 1, 0.2, 0.5},           // the interval that starts at 0.1
      {0.3, 4, 2, 0.4, 1.5},           // extrapolated on the last interval
      {0, 0, 0, 0.1, 0},               // out of the water: no cs, psi; the first row's geometry
      {-0.05, 0, 0, 0.05, -0.25},      // below the first row the geometry extrapolates
  };
  SlamSnapshot snap;
  // This first call sizes the arrays before the pointer is taken. The calls in the loop have the
  // same point count and must leave cs where it is.
  ALLOCATE_SNAPSHOT(0.05, 0.04, false, s, snap);
  const double* first = snap.cs.data();
  for (const auto& c : cases) {
    ALLOCATE_SNAPSHOT(c.h, 0.7, false, s, snap);
    EXPECT_EQ(snap.np, 2) << c.h;
    EXPECT_EQ(snap.cs.data(), first) << "arrays reused";
    EXPECT_NEAR(snap.cs(1), c.cs1, 1e-12) << c.h;
    EXPECT_NEAR(snap.psi(1), c.psi1, 1e-12) << c.h;
    EXPECT_NEAR(snap.y(1), c.y1, 1e-12) << c.h;
    EXPECT_NEAR(snap.b, c.b, 1e-12) << c.h;
    EXPECT_EQ(snap.z(1), -2.5) << c.h;
    EXPECT_EQ(snap.h, c.h);
    // Differs from every h in the cases and from the 0.04 of the first call, so a swapped or stale
    // value would show.
    EXPECT_EQ(snap.hg, 0.7);
  }
  // The centre comes from the section's box and does not move with the penetration. The extra
  // parentheses keep the macro from splitting its arguments at the commas inside the template and
  // the braces.
  EXPECT_EQ(snapshot_centre(snap), (std::array<double, 3>{2, 0, -2}));
  EXPECT_EQ(snapshot_length(snap), 4.0);
  EXPECT_EQ(snapshot_z_bottom(snap), -2.5);
  DEALLOCATE_SNAPSHOT(snap, false);
  EXPECT_EQ(snap.np, 0);
  EXPECT_EQ(snap.cs.size(), 0u);
}

TEST(SlamSnapshot, PulseLayoutKeepsItsGeometryRowAndZeroCoefficients) {
  SlamSection s = basic_section();
  // The geometry shrinks to one row while h and b_tab keep three. The snapshot must therefore take
  // row 1 at any penetration, yet still look b up in the table, up to b = 2.5 at h = 0.5, beyond
  // the last row.
  for (auto* a : {&s.y, &s.z, &s.w}) a->resize(1, 2);
  s.y(1, 1) = 0.1, s.y(1, 2) = 0.4, s.z(1, 1) = -2.5, s.z(1, 2) = -2.3, s.w(1, 1) = 0.2, s.w(1, 2) = 0.3;
  SlamSnapshot snap;
  for (double h : {0.05, 0.15, 0.5}) {
    ALLOCATE_SNAPSHOT(h, h, true, s, snap);
    EXPECT_EQ(snap.y(2), 0.4) << h;
    EXPECT_EQ(snap.z(2), -2.3) << h;
    EXPECT_EQ(snap.w(1), 0.2) << h;
    EXPECT_NEAR(snap.b, 5 * h, 1e-12) << h;
    // The section's cs table is still filled and would give 1 for this point at h = 0.05, so a
    // zero here proves that the pulse option skips that lookup.
    EXPECT_EQ(snap.cs(1), 0.0) << h;  // nothing else sets them under the pulse option
    EXPECT_EQ(snap.psi(2), 0.0) << h;
    EXPECT_EQ(snap.p_pulse0.extent(1), 2) << h;
  }
}

TEST(SlamSnapshot, PenetrationFollowsTheTableWithinItsBounds) {
  SlamSection s = basic_section();
  SlamBody body;
  body.nmot = 6;
  for (auto* a : {&body.q, &body.qd, &body.qdd}) a->resize(6);
  // An identity rotation leaves heave as the sole motion, so hg_now is simply zeta - (-2.5 + 0.5):
  // -1.95 gives 0.05 and -2.3 gives -0.3.
  for (int i = 0; i < 3; ++i) body.R[i][i] = 1;
  body.q(3) = 0.5;  // heave: the reference point z_bottom = -2.5 is at -2.0 in the earth frame
  struct Case {
    const char* name;
    std::vector<double> zeta_tab;
    double dh_min, dh_max, h_last, hg_last, zeta;
    double h_now, hg_now;
  };
  // From rest, h_now is hg_now plus a lead held between dh_min and dh_max. With pile-up, hg = 0.05
  // maps to h = 0.1, a lead of 0.05; dh_max = 0.03 cuts it to 0.08. When the bounds cross, dh_min
  // = 0.04 is applied last and gives 0.09. From a last state of (0.1, 0.05), a geometric step of
  // 0.01 at table slope 2 adds 0.02, hence 0.12.
  const Case cases[] = {
      {"above the water", {0, 0.1, 0.2}, -1, 1, 0, 0, -2.3, -0.3, -0.3},
      {"no pile-up from rest", {0, 0.1, 0.2}, -1, 1, 0, 0, -1.95, 0.05, 0.05},
      {"no pile-up, bounds around zero", {0, 0.1, 0.2}, 0.01, 0.02, 0, 0, -1.95, 0.06, 0.05},
      // pile-up: the table penetration runs ahead of the geometric one
      {"pile-up", {0, 0.05, 0.1}, -1, 1, 0, 0, -1.95, 0.1, 0.05},
      {"pile-up held by dh_max", {0, 0.05, 0.1}, -1, 0.03, 0, 0, -1.95, 0.08, 0.05},
      {"crossed bounds: dh_min wins", {0, 0.05, 0.1}, 0.04, 0.01, 0, 0, -1.95, 0.09, 0.05},
      {"from the last step's state", {0, 0.05, 0.1}, -1, 1, 0.1, 0.05, -1.94, 0.12, 0.06},
      {"negative last state counts as zero", {0, 0.05, 0.1}, -1, 1, -0.2, -0.3, -1.95, 0.1, 0.05},
  };
  for (const auto& c : cases) {
    s.zeta_tab = vec(c.zeta_tab);
    s.dh_min = c.dh_min, s.dh_max = c.dh_max;
    const Penetration p = section_penetration(s, c.h_last, c.hg_last, c.zeta, body);
    EXPECT_NEAR(p.hg_now, c.hg_now, 1e-12) << c.name;
    EXPECT_NEAR(p.h_now, c.h_now, 1e-12) << c.name;
  }
}

TEST(SlamSnapshot, SectionValues) {
  SlamSection s = basic_section();
  EXPECT_EQ(section_centre(s), (std::array<double, 3>{2, 0, -2}));
  EXPECT_EQ(section_length(s), 4.0);
  EXPECT_EQ(section_h_max(s), 3.0);
  EXPECT_EQ(section_z_bottom(s), -2.5);
  EXPECT_EQ(section_box(s), s.box);
  EXPECT_NEAR(section_y_min(s), 0.1, 1e-15);
  // 0.3 + 0.1 * 3 is not exactly 0.6 in binary, hence a tolerance where the box values compare
  // exactly.
  EXPECT_NEAR(section_y_max(s), 0.6, 1e-15);
  // With no points, the minimum and maximum keep the start values of their search, so a caller
  // that merges several sections can take the min or max without a special case for an empty one.
  SlamSection empty;
  EXPECT_EQ(section_y_min(empty), std::numeric_limits<double>::max());
  EXPECT_EQ(section_y_max(empty), -std::numeric_limits<double>::max());
  SlamSnapshot none;
  EXPECT_EQ(snapshot_y_min(none), std::numeric_limits<double>::max());
}

// Four contour points on z = 0 at squared distances 4, 1, 0.5 and 3 from the panel point (0, 0).
SlamSnapshot four_points() {
  SlamSnapshot p;
  p.np = 4;
  // Together with a window's slope this x shifts the panel point into the section plane; see the
  // slope case below.
  p.centre[0] = 2;
  for (auto* a : {&p.cs, &p.psi, &p.p_pulse0, &p.p_pulse1, &p.y, &p.z, &p.w}) a->resize(4);
  const double y[4] = {2, 1, std::sqrt(0.5), -std::sqrt(3.0)};
  for (int n = 1; n <= 4; ++n) {
    p.y(n) = y[n - 1];
    p.z(n) = 0;
    // Unequal weights make a wrong window visible: points 2..3 give cs = (40 + 90) / 5 = 26, while
    // points 2..4 give 290 / 9 = 32.2.
    p.w(n) = n;
    p.cs(n) = 10 * n;
    p.psi(n) = -n;
    p.p_pulse0(n) = 100 * n;
    p.p_pulse1(n) = 0.5 * n;
  }
  return p;
}

TEST(SlamSnapshotWindows, WeightedMeansOverTheWindows) {
  const SlamSnapshot p = four_points();
  using R = std::pair<double, double>;
  // window 2..3 (weights 2, 3), 1..4 (weights 1..4)
  const R radius_23{(20 * 2 + 30 * 3) / 5.0, (-2 * 2 - 3 * 3) / 5.0};
  const R z_range_14{(10 + 40 + 90 + 160) / 10.0, (-1 - 4 - 9 - 16) / 10.0};
  struct Case {
    const char* name;
    PanelWindow w;
    R pressure, pulse, near;
  };
  // The last three numbers of a window are z_min, z_max and radius2. Pulse and near share the
  // radius window and return zeros when even the nearest point, number 3 at 0.5, is outside it;
  // the pressure then falls back to that point's own 30 and -3. Otherwise the pressure window
  // comes out one point wider on both sides: 1..4 against 2..3, or 2..4 against 3 alone. In the
  // slope case -1 + 0.5 * 2 = 0 brings the point back to z = 0, so it repeats the first row.
  const Case cases[] = {
      {"radius2 = 2", {0, 0, 0, 7, 0, -1, 1, 2}, z_range_14, {(200 * 2 + 300 * 3) / 5.0, (1 * 2 + 1.5 * 3) / 5.0},
       radius_23},
      {"the section-plane slope moves the point", {0, 0, -1, 0, 0.5, -1, 1, 2}, z_range_14,
       {(200 * 2 + 300 * 3) / 5.0, (1 * 2 + 1.5 * 3) / 5.0}, radius_23},
      {"nearest point below z_min: its own values", {0, 0, 0, 0, 0, 0.5, 1, 2}, {30, -3}, {260, 1.3}, radius_23},
      {"nearest point outside radius2", {0, 0, 0, 0, 0, -1, 1, 0.1}, {30, -3}, {0, 0}, {0, 0}},
      {"only the nearest point inside", {0, 0, 0, 0, 0, -1, 1, 0.6}, {(20 * 2 + 30 * 3 + 40 * 4) / 9.0,
                                                                       (-4 - 9 - 16) / 9.0},
       {300, 1.5}, {30, -3}},
  };
  for (const auto& c : cases) {
    const R pr = snapshot_pressure_at(c.w, p), pu = snapshot_pulse_at(c.w, p), ne = snapshot_coeffs_near(c.w, p);
    EXPECT_NEAR(pr.first, c.pressure.first, 1e-12) << c.name;
    EXPECT_NEAR(pr.second, c.pressure.second, 1e-12) << c.name;
    EXPECT_NEAR(pu.first, c.pulse.first, 1e-12) << c.name;
    EXPECT_NEAR(pu.second, c.pulse.second, 1e-12) << c.name;
    EXPECT_NEAR(ne.first, c.near.first, 1e-12) << c.name;
    EXPECT_NEAR(ne.second, c.near.second, 1e-12) << c.name;
  }
}

TEST(SlamSnapshotWindows, OnePointZeroWeightsAndEqualWeights) {
  SlamSnapshot one;
  one.np = 1;
  for (auto* a : {&one.cs, &one.psi, &one.p_pulse0, &one.p_pulse1, &one.y, &one.z, &one.w}) a->resize(1);
  one.y(1) = 1, one.cs(1) = 4, one.psi(1) = 5, one.p_pulse0(1) = 6, one.p_pulse1(1) = 7, one.w(1) = 1;
  // The point lies at squared distance 1, inside radius2 = 2 and outside 0.5.
  const PanelWindow near{0, 0, 0, 0, 0, -1, 1, 2}, far{0, 0, 0, 0, 0, -1, 1, 0.5};
  EXPECT_EQ(snapshot_pressure_at(near, one), (std::pair<double, double>{4, 5}));
  EXPECT_EQ(snapshot_pulse_at(near, one), (std::pair<double, double>{6, 7}));
  EXPECT_EQ(snapshot_pulse_at(far, one), (std::pair<double, double>{0, 0}));

  SlamSnapshot p = four_points();
  // The weights then sum to zero, and the mean must be 0 instead of 0 / 0.
  for (int n = 1; n <= 4; ++n) p.w(n) = 0;
  const PanelWindow all{0, 0, 0, 0, 0, -1, 1, 2};
  EXPECT_EQ(snapshot_pressure_at(all, p), (std::pair<double, double>{0, 0}));  // no NaN
  for (int n = 1; n <= 4; ++n) p.w(n) = 0.25;
  EXPECT_NEAR(snapshot_pressure_at(all, p).first, 25, 1e-12);  // plain mean
  // Weights come first, values second: (1 * 2 + 3 * 6) / 4 = 5, whereas swapped arguments would
  // give 20 / 8 = 2.5.
  EXPECT_NEAR(weighted_mean(vec({1, 3}), vec({2, 6})), 5, 1e-15);
  EXPECT_EQ(weighted_mean(vec({0, 0}), vec({2, 6})), 0.0);
}

TEST(SlamSnapshotWindows, PanelsBelowTheSectionSurfaceTakeTheSnapshotValues) {
  SlamSnapshot p = four_points();
  p.z_bottom = -0.5;  // with h_now = 0.5 the section's surface is at z = 0
  struct Case {
    const char* name;
    double z;      // centroid z (the contour points lie on z = 0)
    bool below;
  };
  // The comparison is strict: a centroid exactly at z_bottom + h_now counts as dry.
  const Case cases[] = {{"below", -0.01, true}, {"on the surface", 0.0, false}, {"above", 0.2, false}};
  for (bool pulse : {false, true}) {
    for (const auto& c : cases) {
      SlamPanelList l;
      l.npan_box = 1;
      l.panels.resize(1);
      SlamPanel& r = l.panels(1);
      r.centroid[1] = 0, r.centroid[2] = c.z;
      r.z_min = -1, r.z_max = 1, r.radius2 = 0.6;  // the nearest point 3 alone passes
      // A marker that no case can produce. It separates a value that was set to zero from one that
      // was never written, which matters because dry panels must be zeroed and the other option's
      // pair left alone.
      r.cs = r.psi = r.p_pulse0 = r.p_pulse1 = -7;
      carry_snapshot_to_panels(l, p, 0.5, pulse);
      const double a = pulse ? r.p_pulse0 : r.cs, b = pulse ? r.p_pulse1 : r.psi;
      const double other = pulse ? r.cs : r.p_pulse0;
      EXPECT_EQ(other, -7) << c.name << " the other option's values untouched";
      if (!c.below) {
        EXPECT_EQ(a, 0.0) << c.name;
        EXPECT_EQ(b, 0.0) << c.name;
      } else if (pulse) {
        EXPECT_NEAR(a, 300, 1e-9) << c.name;  // the radius window holds point 3 alone
        EXPECT_NEAR(b, 1.5, 1e-9) << c.name;
      } else {
        EXPECT_NEAR(a, (20 * 2 + 30 * 3 + 40 * 4) / 9.0, 1e-9) << c.name;  // z-range window 2..4
        EXPECT_NEAR(b, (-4 - 9 - 16) / 9.0, 1e-9) << c.name;
      }
    }
  }
}

}  // namespace
}  // namespace kelvo::solver
