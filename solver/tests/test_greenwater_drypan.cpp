// Dry-panel kinematics and pressure terms: which panels the wave reaches, and the relative
// velocity, projections, generalised areas and pressure term of a reached panel.
#include <gtest/gtest.h>

#include <cmath>

#include "solver/greenwater_geopress.hpp"

namespace kelvo::solver::test {
namespace {

// Four panels go through one pass of DRYPAN_IWAVE, one per case. A downward normal (nz = -1) with
// its centre above z = 0 keeps the panel out even with a positive height, while the same normal
// below z = 0 is treated like a side panel.
TEST(DrypanIwave, OnlyPanelsTheWaveReachesGetKinematics) {
  struct Case {
    const char* name;
    float nz, zc;  // normal z and centre z
    int dry;       // dry flag of the pass
    // For a dry panel the height is the elevation itself, 0.3 in the second case. Otherwise the z
    // of xctm is added back: 0.2 + 0.4 = 0.6 for the reached side panel and 0.1 + 0.4 = 0.5 for
    // the low deck-like one.
    float height;  // eta when dry, else eta - z of xctm
    int flag;      // expected
    float wave_h;  // expected elevation (9: left as it was)
  };
  const Case cases[] = {
      {"deck above the still-water line, under water", -1.0f, 0.5f, 0, 0.4f, 0, 9.0f},
      {"side panel above the wave", 0.0f, 0.5f, 1, 0.3f, 0, 0.3f},
      {"side panel reached", 0.0f, 0.5f, 0, 0.2f, -1, 0.6f},
      {"deck-like panel below the still-water line", -1.0f, -0.1f, 0, 0.1f, -1, 0.5f},
  };
  // Two slots lie ahead of the panels, so panel i is at off + i in the input arrays but at i in
  // rec. An index without the offset would read an empty slot.
  const int n = 4, off = 2;
  FArray<float, 2> xctm(3, off + n), xcte(3, off + n), normal(6, off + n), rec(7, n);
  FArray<int, 1> dry(off + n);
  FArray<float, 1> height(off + n), wave_h(2 * n);
  // The 9 marks untouched entries; the first case expects it to survive.
  wave_h.fill(9.0f);
  for (int i = 1; i <= n; ++i) {
    const Case& c = cases[i - 1];
    const int p = off + i;
    normal(3, p) = c.nz;
    xcte(3, p) = c.zc;
    xctm(1, p) = static_cast<float>(i), xctm(2, p) = 0.5f, xctm(3, p) = 0.4f;
    dry(p) = c.dry;
    height(p) = c.height;
  }
  // The wave stub returns the position as velocity and the time as acceleration, so rec shows
  // where and when it was called. A 0.4 in rec(4) can only be the z of xctm, as the centres are at
  // 0.5 and -0.1.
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
    // The elevations of the pass are read from the second half of wave_h, behind the first n
    // entries.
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

// One reached panel is run through DRYPAN_PRESSURE and compared with the same formulas written out
// here. The first case leaves only the body's own motion; the second brings in speed, yaw and wave
// terms.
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
      // The vectors have unequal components, (1, 2, 3), (1, 1/2, 1/3) and (1, 4, 9) among them, so
      // a swapped axis or vector changes the projections.
      avec(d, 2) = 0.5f * static_cast<float>(d);
      bvec(d, 1) = static_cast<float>(d);
      cvec(d, 1) = 1.0f / static_cast<float>(d);
      dvec(d, 1) = static_cast<float>(d * d);
      rec(1 + d, 1) = c.vinc[d - 1];
      rec(4 + d, 1) = c.ainc[d - 1];
    }
    rec(1, 1) = -1;
    for (int k = 1; k <= 5; ++k) tcoef(k, 1) = 0.1f * static_cast<float>(k);
    const float sdis[6] = {0, 0, 0, 0, 0, c.psi};
    const float svel[6] = {0.1f, 0.2f, 0.3f, 0.01f, 0.02f, c.yaw_rate};
    const float sacc[6] = {0.5f, -0.5f, 0.25f, 0.1f, 0.2f, 0.3f};
    const double cp = std::cos(c.psi), sp = std::sin(c.psi);
    const float EUL[9] = {float(cp), float(-sp), 0, float(sp), float(cp), 0, 0, 0, 1};  // by columns
    const float EDOT[9] = {0.01f, 0, 0, 0, 0.02f, 0, 0, 0, 0.03f};
    DrypanPressureArgs a{nmot, off, n, c.U, sdis, svel, sacc, EUL, EDOT, xcte, rec, tcoef, avec, bvec, cvec, dvec,
                         out, qgeo, agen};
    DRYPAN_PRESSURE(a);
    // reference in double
    double ve[3] = {c.vinc[0] - c.U * cp, c.vinc[1] - c.U * sp, c.vinc[2]};
    const double ea[3] = {c.ainc[0] + c.U * c.yaw_rate * sp, c.ainc[1] - c.U * c.yaw_rate * cp, c.ainc[2]};
    // EUL is stored by columns, so row r takes entries r, r + 3 and r + 6. This turns earth
    // components into body axes: U (cos psi, sin psi, 0) becomes (U, 0, 0).
    auto E = [&](const double* v, int r) { return double(EUL[r]) * v[0] + EUL[r + 3] * v[1] + EUL[r + 6] * v[2]; };
    const double w[3] = {svel[3], svel[4], svel[5]};
    const double rot[3] = {w[1] * x[2] - w[2] * x[1], w[2] * x[0] - w[0] * x[2], w[0] * x[1] - w[1] * x[0]};
    double vr[3];
    // Body velocity at the centre minus water velocity. In the first case omega x r is (0.01,
    // -0.005, -0.04), so vr = (0.11, 0.195, 0.26) and Bp = 0.11 + 0.39 + 0.78 = 1.28.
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
      // The generalised area is minus the mode's dot product with A = (0.5, 1, 1.5): mode 4 is (0,
      // -0.5, -2), which gives 0.5 + 3 = 3.5.
      const double ag = -(modes[k][0] * A[0] + modes[k][1] * A[1] + modes[k][2] * A[2]);
      EXPECT_NEAR(agen(k + 1, 1), ag, 1e-6) << c.name << " mode " << k + 1;
      sum += ag * sacc[k];
    }
    // The first four coefficients fill a 2 x 2 block by columns and the fifth scales the third
    // component, so exchanging coefficients 2 and 3 would show.
    const double ww[3] = {0.1 * vr[0] + 0.3 * vr[1], 0.2 * vr[0] + 0.4 * vr[1], 0.5 * vr[2]};
    double q = 0;
    // EDOT is diagonal here, so d + 3 * d picks its entries 0, 4 and 8.
    for (int d = 0; d < 3; ++d) q += (EDOT[d + 3 * d] * ve[d] + E(ea, d)) * A[d];
    q -= 0.5 * (ww[0] * ww[0] + ww[1] * ww[1] + ww[2] * ww[2]);
    EXPECT_NEAR(qgeo(1), q, 1e-6) << c.name;
    EXPECT_NEAR(out(4, 2), -(sum + q), 1e-5) << c.name;
  }
}

}  // namespace
}  // namespace kelvo::solver::test
