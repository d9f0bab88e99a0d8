// Dry-panel kinematics and pressure terms: which panels the wave reaches, and the relative
// velocity, projections, generalised areas and pressure term of a reached panel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "solver/core/arrays.hpp"
#include "solver/pressure/greenwater_geopress.hpp"

namespace kelvo::solver::test {
namespace {

TEST(DrypanIwave, OnlyPanelsTheWaveReachesGetKinematics) {
  struct Case {
    const char* name;
    float nz, zc;  // normal z and centre z
    int dry;       // dry flag of the pass
    float height;  // eta when dry, else eta - z of xctm
    int flag;      // expected
    float wave_h;  // expected elevation (9: left as it was)
  };
  // The elevation is rebuilt from height and the reference z of 0.4: the side panel reached has
  // 0.2 + 0.4 = 0.6, while the one flagged dry passes its 0.3 through as it is. The two rows with
  // normal z = -1 differ in the sign of zc: at 0.5 the panel is skipped before an elevation is
  // stored, at -0.1 it is handled like a side panel.
  const Case cases[] = {
      {"deck above the still-water line, under water", -1.0f, 0.5f, 0, 0.4f, 0, 9.0f},
      {"side panel above the wave", 0.0f, 0.5f, 1, 0.3f, 0, 0.3f},
      {"side panel reached", 0.0f, 0.5f, 0, 0.2f, -1, 0.6f},
      {"deck-like panel below the still-water line", -1.0f, -0.1f, 0, 0.1f, -1, 0.5f},
  };
  // An offset of 2 that differs from zero shows up any mix of the two numberings: geometry, dry
  // flag and height go by off + i, the records and elevations by i alone.
  const int n = 4, off = 2;
  FArray<float, 2> xctm(3, off + n), xcte(3, off + n), normal(6, off + n), rec(7, n);
  FArray<int, 1> dry(off + n);
  FArray<float, 1> height(off + n), wave_h(2 * n);
  // No case yields an elevation of 9, so finding it afterwards proves that the routine did not
  // write the entry.
  wave_h.fill(9.0f);
  for (int i = 1; i <= n; ++i) {
    const Case& c = cases[i - 1];
    const int p = off + i;
    normal(3, p) = c.nz;
    xcte(3, p) = c.zc;
    // The reference z of 0.4 differs from every centre z in the table, so the check on word 4 of
    // the record tells which of the two points was used.
    xctm(1, p) = static_cast<float>(i), xctm(2, p) = 0.5f, xctm(3, p) = 0.4f;
    dry(p) = c.dry;
    height(p) = c.height;
  }
  DrypanIwaveArgs a{off, n, 1.5f, xctm, xcte, normal, dry, height,
                    [](float x, float y, float z, float t, float v[3], float acc[3]) {
                      v[0] = x, v[1] = y, v[2] = z;
                      acc[0] = acc[1] = acc[2] = t;
                    },
                    rec, wave_h};
  DRYPAN_IWAVE(a);
  for (int i = 1; i <= n; ++i) {
    const Case& c = cases[i - 1];
    EXPECT_EQ(rec(1, i), static_cast<float>(c.flag)) << c.name;
    // The array holds two levels of n entries; this pass writes the second, at n + i.
    EXPECT_FLOAT_EQ(wave_h(n + i), c.wave_h) << c.name;
    if (c.flag == -1) {
      EXPECT_EQ(rec(2, i), static_cast<float>(i)) << c.name << ": velocity at the reference point";
      EXPECT_EQ(rec(4, i), 0.4f) << c.name;
      EXPECT_EQ(rec(5, i), 1.5f) << c.name << ": acceleration at the time of the pass";
    } else {
      EXPECT_EQ(rec(2, i), 0.0f) << c.name;
    }
  }
}

// The expected values are worked out again in double from the rigid-body formulas, independently
// of the routine's own arithmetic. The first case has no wave, speed or yaw, which leaves the body
// motion alone; the second brings in the frame rotation and its time derivative.
TEST(DrypanPressure, RelativeVelocityProjectionsAndPressureTerm) {
  struct Case {
    const char* name;
    float U, psi, yaw_rate;
    float vinc[3], ainc[3];
  };
  const Case cases[] = {
      {"at rest in still water: the body velocity at the centre", 0.0f, 0.0f, 0.0f, {0, 0, 0}, {0, 0, 0}},
      {"forward speed, yawed, in a wave", 0.4f, 0.3f, 0.05f, {0.1f, -0.2f, 0.15f}, {0.02f, 0.01f, -0.03f}},
  };
  for (const auto& c : cases) {
    const int n = 1, off = 1, nmot = 6;
    FArray<float, 2> xcte(3, 2), rec(7, n), tcoef(5, n), avec(3, 2), bvec(3, n), cvec(3, n), dvec(3, n), out(5, 2),
        agen(nmot, n);
    FArray<float, 1> qgeo(n);
    const float x[3] = {1.0f, -2.0f, 0.5f};
    for (int d = 1; d <= 3; ++d) {
      xcte(d, 2) = x[d - 1];
      // Column 2 is the current step's A for the single panel (n + 1 with n = 1); column 1 belongs
      // to the previous step.
      avec(d, 2) = 0.5f * static_cast<float>(d);
      bvec(d, 1) = static_cast<float>(d);
      cvec(d, 1) = 1.0f / static_cast<float>(d);
      dvec(d, 1) = static_cast<float>(d * d);
      rec(1 + d, 1) = c.vinc[d - 1];
      rec(4 + d, 1) = c.ainc[d - 1];
    }
    // The flag -1 marks the panel as reached by the wave, as the kinematics step would have left
    // it.
    rec(1, 1) = -1;
    for (int k = 1; k <= 5; ++k) tcoef(k, 1) = 0.1f * static_cast<float>(k);
    const float sdis[6] = {0, 0, 0, 0, 0, c.psi};
    const float svel[6] = {0.1f, 0.2f, 0.3f, 0.01f, 0.02f, c.yaw_rate};
    const float sacc[6] = {0.5f, -0.5f, 0.25f, 0.1f, 0.2f, 0.3f};
    const double cp = std::cos(c.psi), sp = std::sin(c.psi);
    // Stored by columns, element (r, c) sits at r + 3c. The matrix turns earth components into
    // body components: (U cos psi, U sin psi, 0) becomes (U, 0, 0). It has to agree with the yaw
    // angle in sdis.
    const float EUL[9] = {float(cp), float(-sp), 0, float(sp), float(cp), 0, 0, 0, 1};  // by columns
    const float EDOT[9] = {0.01f, 0, 0, 0, 0.02f, 0, 0, 0, 0.03f};
    DrypanPressureArgs a{nmot, off, n, c.U, {sdis, svel, sacc, EUL, EDOT}, xcte, rec, tcoef, avec, bvec, cvec, dvec,
                         out, qgeo, agen};
    DRYPAN_PRESSURE(a);
    // reference in double
    double ve[3] = {c.vinc[0] - c.U * cp, c.vinc[1] - c.U * sp, c.vinc[2]};
    // This is the time derivative of ve at constant U: differentiating -U cos psi gives U psi' sin
    // psi, and -U sin psi gives -U psi' cos psi.
    const double ea[3] = {c.ainc[0] + c.U * c.yaw_rate * sp, c.ainc[1] - c.U * c.yaw_rate * cp, c.ainc[2]};
    auto E = [&](const double* v, int r) { return double(EUL[r]) * v[0] + EUL[r + 3] * v[1] + EUL[r + 6] * v[2]; };
    const double w[3] = {svel[3], svel[4], svel[5]};
    const double rot[3] = {w[1] * x[2] - w[2] * x[1], w[2] * x[0] - w[0] * x[2], w[0] * x[1] - w[1] * x[0]};
    double vr[3];
    // Body velocity at the centre, w x r included, minus the flow seen from the moving frame. In
    // the first case this gives (0.11, 0.195, 0.26), so the projection on B = (1, 2, 3) is 1.28.
    for (int d = 0; d < 3; ++d) vr[d] = svel[d] + rot[d] - E(ve, d);
    double A[3], Bp = 0, Cp = 0, Dp = 0;
    for (int d = 0; d < 3; ++d) {
      A[d] = 0.5 * (d + 1);
      Bp += (d + 1) * vr[d], Cp += vr[d] / (d + 1), Dp += (d + 1) * (d + 1) * vr[d];
    }
    EXPECT_NEAR(out(1, 2), Bp, 1e-5) << c.name;
    EXPECT_NEAR(out(2, 2), Cp, 1e-5) << c.name;
    EXPECT_NEAR(out(3, 2), Dp, 1e-5) << c.name;
    // rigid modes: translations, then (0, -z, y), (z, 0, -x), (-y, x, 0)
    const double modes[6][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, -x[2], x[1]}, {x[2], 0, -x[0]}, {-x[1], x[0], 0}};
    double sum = 0;
    for (int k = 0; k < 6; ++k) {
      // Generalised area of a mode is minus its displacement at the centre dotted with A. For mode
      // 4 the displacement is (0, -0.5, -2) and A is (0.5, 1, 1.5), which gives 3.5.
      const double ag = -(modes[k][0] * A[0] + modes[k][1] * A[1] + modes[k][2] * A[2]);
      EXPECT_NEAR(agen(k + 1, 1), ag, 1e-6) << c.name << " mode " << k + 1;
      sum += ag * sacc[k];
    }
    // The five coefficients act as a 2 x 2 block on the horizontal components, stored by columns,
    // and a single factor on the vertical one.
    const double ww[3] = {0.1 * vr[0] + 0.3 * vr[1], 0.2 * vr[0] + 0.4 * vr[1], 0.5 * vr[2]};
    double q = 0;
    // Product rule for the rotated flow: E' ve + E ve'. Only the diagonal of EDOT is read here
    // because its other entries are zero.
    for (int d = 0; d < 3; ++d) q += (EDOT[d + 3 * d] * ve[d] + E(ea, d)) * A[d];
    q -= 0.5 * (ww[0] * ww[0] + ww[1] * ww[1] + ww[2] * ww[2]);
    EXPECT_NEAR(qgeo(1), q, 1e-6) << c.name;
    // The acceleration part and the remainder enter with a minus sign. In the first case the sum
    // is -0.125 and q about -0.0159, so the term is about 0.141.
    EXPECT_NEAR(out(4, 2), -(sum + q), 1e-5) << c.name;
  }
}

// The pass's three steps on the solver arrays: two dry panels behind one wet panel, a one-level
// table held in memory; panel 1 is reached, panel 2 stays above the wave.
TEST(DryPanelPass, HandsTheSolverArraysToTheThreeSteps) {
  const int n = 2, off = 1, np = off + n, nmot = 6;
  SolverArraysModule m;
  m.dry_panel_rec.resize(7, n);
  // Level 4 holds the previous step and level 5 the current one; the pass needs both to form
  // dA/dt.
  m.dry_wave_height.resize(n, {4, 5});
  m.dry_tcoef.resize(5, n);
  m.dry_a_hist.resize(3, n, {4, 5});
  for (auto* v : {&m.dry_dadt, &m.dry_b, &m.dry_c, &m.dry_d}) v->resize(3, n);
  m.dry_qgeo.resize(n);
  m.dry_agen.resize(nmot, n);
  m.panel_vel_records.resize(5, np, 15);
  m.panel_vel_records.fill(7.0f);  // marks what the pass must leave
  for (int d = 1; d <= 3; ++d) m.dry_a_hist(d, 1, 4) = 0.25f * static_cast<float>(d);
  m.dry_wave_height(1, 4) = -3.0f;

  GeopressModule g;
  g.nlev = 1, g.npan = n, g.maxpts = 2, g.mem = true, g.dz = 1.0f;
  g.npts.resize(1);
  g.npts(1) = 2;
  g.xy.resize(2, 2, 1);
  // The dry panel sits at x = 1, midway between the two points, so both get the same weight and
  // the expected coefficients are plain means.
  g.xy(1, 2, 1) = 2.0f;  // points (0, 0) and (2, 0)
  g.t.resize(5, 2, 1);
  for (int k = 1; k <= 2; ++k)
    for (int c = 1; c <= 5; ++c) g.t(c, k, 1) = static_cast<float>(c + 10 * k);
  for (auto* v : {&g.A, &g.B, &g.C, &g.D}) v->resize(3, 1, n);
  for (int p = 1; p <= n; ++p)
    for (int d = 1; d <= 3; ++d) {
      g.A(d, 1, p) = static_cast<float>(d + 10 * p);
      g.B(d, 1, p) = static_cast<float>(-d);
      g.C(d, 1, p) = 0.5f * static_cast<float>(d);
      g.D(d, 1, p) = static_cast<float>(d * d);
    }
  // The index is built from the point coordinates, so it has to come after they are filled in and
  // before the pass searches for nearest points.
  index_geopress_levels(g);

  FArray<float, 2> xcte(3, np), xctm(3, np), normal(6, np);
  FArray<int, 1> dryflag(np);
  FArray<float, 1> height(np);
  xcte(1, 2) = xctm(1, 2) = 1.0f, xcte(3, 2) = 0.5f, xctm(3, 2) = 0.4f;  // dry panel 1
  height(2) = 0.2f;                                                      // eta 0.6: s = 0.7
  xcte(3, 3) = xctm(3, 3) = 0.8f, dryflag(3) = 1, height(3) = 0.3f;      // dry panel 2: above
  const float sdis[6] = {0, 0, 0, 0, 0, 0}, svel[6] = {0.1f, 0.2f, 0, 0, 0, 0.05f},
              sacc[6] = {0.01f, 0, -0.02f, 0, 0.03f, 0};
  const float EUL[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, EDOT[9] = {};
  auto kin = [](float, float, float, float, float v[3], float acc[3]) {
    v[0] = 0.3f, v[1] = 0, v[2] = -0.1f;
    acc[0] = 0.01f, acc[1] = 0.02f, acc[2] = 0.03f;
  };
  // The 0.5 is the time step that divides the change of A, and the 0.0 after it is the forward
  // speed, matching the direct call further down.
  const DryPanelPassInputs in{nmot, off, n, 2.0f, 0.5f, 0.0f, {sdis, svel, sacc, EUL, EDOT}, xcte, xctm, normal,
                              dryflag, height, kin};
  dry_panels_pass(in, m, g);

  // the mapping, by values known here
  EXPECT_EQ(m.dry_panel_rec(1, 1), -1.0f);
  EXPECT_EQ(m.dry_panel_rec(2, 1), 0.3f);
  EXPECT_EQ(m.dry_panel_rec(1, 2), 0.0f);
  EXPECT_FLOAT_EQ(m.dry_wave_height(1, 5), 0.6f) << "the pass's wave height in level 5";
  EXPECT_FLOAT_EQ(m.dry_wave_height(2, 5), 0.3f);
  EXPECT_EQ(m.dry_wave_height(1, 4), -3.0f) << "the previous step's level is kept";
  // For c = 1 the points hold 11 and 21, mean 16, and s / dz = 0.7 gives 11.2.
  for (int c = 1; c <= 5; ++c)  // equal distances: the mean of the two points, times s / dz
    EXPECT_NEAR(m.dry_tcoef(c, 1), 0.7 * (2.0 * c + 30.0) / 2.0, 1e-4) << c;
  for (int d = 1; d <= 3; ++d) {
    EXPECT_NEAR(m.dry_a_hist(d, 1, 5), 0.7 * (d + 10), 1e-4) << "current A in level 5";
    EXPECT_EQ(m.dry_a_hist(d, 1, 4), 0.25f * static_cast<float>(d)) << "previous A kept";
    // For d = 1 this is (7.7 - 0.25) / 0.5 = 14.9.
    EXPECT_NEAR(m.dry_dadt(d, 1), (0.7 * (d + 10) - 0.25 * d) / 0.5, 1e-3) << "dA/dt";
    EXPECT_NEAR(m.dry_b(d, 1), -0.7 * d, 1e-5) << "B";
    EXPECT_NEAR(m.dry_d(d, 1), 0.7 * d * d, 1e-5) << "D";
    EXPECT_EQ(m.dry_a_hist(d, 2, 5), 0.0f) << "panel 2 has no vectors";
  }
  EXPECT_EQ(m.dry_qgeo(2), 0.0f);
  for (int w = 1; w <= 5; ++w) {
    EXPECT_EQ(m.panel_vel_records(w, 3, 8), 7.0f) << "panel 2's record is left as it was";
    EXPECT_EQ(m.panel_vel_records(w, 2, 7), 7.0f) << "other blocks are left as they were";
  }
  EXPECT_EQ(m.panel_vel_records(5, 2, 8), 7.0f) << "word 5 is not the dry panels'";

  // the pressure terms equal those of the routine called on its own arrays
  FArray<float, 2> tcoef = m.dry_tcoef, avec(3, 2 * n), bvec = m.dry_b, cvec = m.dry_c, dvec = m.dry_d,
                   out(5, np), agen(nmot, n);
  // Copies both levels in storage order: level 4 fills columns 1 to n and level 5 columns n + 1 to
  // 2n, the layout the routine expects.
  std::copy(m.dry_a_hist.begin(), m.dry_a_hist.end(), avec.begin());
  FArray<float, 1> qgeo(n);
  DrypanPressureArgs dp{nmot, off, n, 0.0f, {sdis, svel, sacc, EUL, EDOT}, xcte, m.dry_panel_rec, tcoef, avec, bvec,
                        cvec, dvec, out, qgeo, agen};
  DRYPAN_PRESSURE(dp);
  // Exact equality is justified because the same routine runs on the same input values; only the
  // arrays around it differ.
  for (int w = 1; w <= 4; ++w) EXPECT_EQ(m.panel_vel_records(w, 2, 8), out(w, 2)) << w;
  EXPECT_EQ(m.dry_qgeo(1), qgeo(1));
  for (int k = 1; k <= nmot; ++k) EXPECT_EQ(m.dry_agen(k, 1), agen(k, 1)) << k;
  // Without this, the comparisons above could pass with both sides left at zero.
  EXPECT_NE(qgeo(1), 0.0f);
}

}  // namespace
}  // namespace kelvo::solver::test
