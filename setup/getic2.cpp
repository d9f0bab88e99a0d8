// getic2 and getic2a: influence rows and columns by panel-by-panel quadrature over the
// bilinear panels in double precision (INFMETH 1, 2 or 3 names the integrator), and the input
// check of INFMETH.
#include <array>
#include <string>

#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "setup/influence.hpp"
#include "setup/influence_detail.hpp"

namespace kelvo::setup {

namespace {

// Corners of the panel of slot k in the kernels' order: stored corners 3, 2, 1, 4.
std::array<Point3, 4> kernel_corners(const InfluenceGrid& g, int k) {
  // Each column k of the corner array holds four x, then four y, then four z values. The y of
  // stored corner 3 is thus at 3 + 4 * 1 = 7.
  const auto& pc = *g.panel_corners;
  std::array<Point3, 4> P{};
  const int order[4] = {3, 2, 1, 4};
  for (int q = 0; q < 4; ++q)
    for (int c = 0; c < 3; ++c) P[q][c] = static_cast<double>(pc(order[q] + 4 * c, k));
  return P;
}

// The self panel's integrator: the two-rule subdivision for the Romberg and test-driven
// methods (the test never accepts a rectangle that holds the field point).
int self_method_of(int infmeth) { return (infmeth == 1 || infmeth == 2) ? 3 : infmeth; }

// check_infmeth objects only to values above 3, so values below 1 are caught here. A value such as
// 5 produces both messages before the program stops.
void require_method(int lis, int infmeth) {
  if (check_infmeth(lis, infmeth) != 0 || infmeth < 1) {
    detail::write_listing([&] {
      fio::Writer w(lis, "*");
      w << "ERROR: Panel-by-panel influence needs INFMETH 1, 2 or 3, INFMETH = " << infmeth;
      (void)w.finish();
    });
    STOP_PROGRAM(1);
  }
}

}  // namespace

namespace detail {
// The corners are listed in the kernels' order, as they went into the integration, not in their
// stored order. Callers pass the mirrored point when the mirrored integration failed, so xf shows
// which of the two it was. Control does not come back.
[[noreturn]] void integration_failure(int lis, const char* routine, const std::array<Point3, 4>& P,
                                      const Point3& xf) {
  detail::write_listing([&] {
    {
      fio::Writer w(lis, "*");
      w << (std::string("ERROR: Error in panel integration detected in ") + routine + ":");
      (void)w.finish();
    }
    const char* label[4] = {"x1 = ", "x2 = ", "x3 = ", "x4 = "};
    for (int q = 0; q < 4; ++q) {
      fio::Writer w(lis, "*");
      w << label[q] << P[q][0] << P[q][1] << P[q][2];
      (void)w.finish();
    }
    fio::Writer w(lis, "*");
    w << "xf = " << xf[0] << xf[1] << xf[2];
    (void)w.finish();
  });
  STOP_PROGRAM(1);
}
}  // namespace detail

// Reports and returns 1 without stopping, so the caller decides what follows. Zero and negative
// values return 0 here.
int check_infmeth(int lis, int infmeth) {
  if (infmeth <= 3) return 0;
  detail::write_listing([&] {
    fio::Writer w(lis, "*");
    w << "ERROR: Invalid option for INFMETH, INFMETH = " << infmeth;
    (void)w.finish();
  });
  return 1;
}

// One field point against all panels: the loop runs over the source panels k. R1 and R3 have one
// row per panel, while R2 and R4 have one row per spline coefficient. Column 1 takes the first
// integral of each kernel call and column 7 the second. With isym > 0, R1 and R2 hold direct plus
// mirror and R3 and R4 direct minus mirror; otherwise R3 and R4 stay zero.
void getic2(int lis, int isym, int infmeth, int iself, float x, float y, float z, int N, FArray<float, 2>& R1,
            FArray<float, 2>& R2, FArray<float, 2>& R3, FArray<float, 2>& R4) {
  require_method(lis, infmeth);
  const InfluenceGrid& g = *influence_state.grid;
  R1.fill(0.0f);
  R2.fill(0.0f);
  R3.fill(0.0f);
  R4.fill(0.0f);
  const int smeth = self_method_of(infmeth);
  const Point3 P{x, y, z}, Pm{x, -static_cast<double>(y), z};
  for (int k = 1; k <= N; ++k) {
    // Panels skipped here keep the zero rows set by the fills above.
    if ((*g.indom)(k) == 0) continue;
    const auto C = kernel_corners(g, k);
    const bool self = k == iself;
    // The singular rule needs the field point exactly at the panel centre: the stored
    // single-precision collocation point lies off it by rounding, which would leave a
    // near-singular dipole kernel that the adaptive integration cannot resolve.
    Point3 Pc = P;
    if (self)
      for (int c = 0; c < 3; ++c) Pc[c] = (C[0][c] + C[1][c] + C[2][c] + C[3][c]) / 4.0;
    double s = 0, d = 0, sm = 0, dm = 0;
    int flag = 0;
    if (self)
      self_const_ints(smeth, Pc, C[0], C[1], C[2], C[3], s, d, flag);
    else
      panel_const_ints(infmeth, P, C[0], C[1], C[2], C[3], s, d, flag);
    // Tested after each integration, because the next call is handed the same flag variable.
    if (flag != 0) detail::integration_failure(lis, "getic2", C, Pc);
    R1(k, 1) = static_cast<float>(s);
    R1(k, 7) = static_cast<float>(d);
    if (isym > 0) {
      // The mirrored point goes through the ordinary panel rule even when k is the self panel, and
      // it comes from the y passed in, not from the recomputed centre.
      panel_const_ints(infmeth, Pm, C[0], C[1], C[2], C[3], sm, dm, flag);
      if (flag != 0) detail::integration_failure(lis, "getic2", C, Pm);
      // Replaces the direct-only values stored above. Sum and difference are formed in double and
      // rounded once: s = 0.5 and sm = 0.125 give 0.625 in R1 and 0.375 in R3.
      R1(k, 1) = static_cast<float>(s + sm);
      R1(k, 7) = static_cast<float>(d + dm);
      R3(k, 1) = static_cast<float>(s - sm);
      R3(k, 7) = static_cast<float>(d - dm);
    }
    // bsm and bdm are set only when isym > 0 and must be read only under that same condition.
    double bs[9], bd[9], bsm[9], bdm[9];
    if (self)
      self_bspl_ints(smeth, Pc, C[0], C[1], C[2], C[3], bs, bd, flag);
    else
      panel_bspl_ints(infmeth, P, C[0], C[1], C[2], C[3], bs, bd, flag);
    if (flag != 0) detail::integration_failure(lis, "getic2", C, Pc);
    if (isym > 0) {
      panel_bspl_ints(infmeth, Pm, C[0], C[1], C[2], C[3], bsm, bdm, flag);
      if (flag != 0) detail::integration_failure(lis, "getic2", C, Pm);
    }
    for (int j = 0; j < 9; ++j) {
      // Function j of the panel belongs to coefficient m of the stencil, and 0 means there is
      // none. One coefficient can appear in the stencils of several panels, so the rows of R2 and
      // R4 are accumulated and not assigned.
      const int m = (*g.spline_stencil)(j + 1, k);
      if (m == 0) continue;
      if (isym > 0) {
        R2(m, 1) += static_cast<float>(bs[j] + bsm[j]);
        R2(m, 7) += static_cast<float>(bd[j] + bdm[j]);
        R4(m, 1) += static_cast<float>(bs[j] - bsm[j]);
        R4(m, 7) += static_cast<float>(bd[j] - bdm[j]);
      } else {
        R2(m, 1) += static_cast<float>(bs[j]);
        R2(m, 7) += static_cast<float>(bd[j]);
      }
    }
  }
}

// The counterpart of getic2 for one source panel s and all field points i. The nine spline
// integrals are not spread over the coefficients: they stay in local order, columns 1 to 9 of B2
// and B4 for the first integral and 10 to 18 for the second.
void getic2a(int lis, int isym, int infmeth, int s, int N, FArray<float, 2>& B1, FArray<float, 2>& B2,
             FArray<float, 2>& B3, FArray<float, 2>& B4, float depth) {
  require_method(lis, infmeth);
  const InfluenceGrid& g = *influence_state.grid;
  B1.fill(0.0f);
  B2.fill(0.0f);
  // Without symmetry B3 and B4 are not touched at all and keep what the caller had in them.
  if (isym > 0) {
    B3.fill(0.0f);
    B4.fill(0.0f);
  }
  const int smeth = self_method_of(infmeth);
  const auto C = kernel_corners(g, s);
  for (int i = 1; i <= N; ++i) {
    if ((*g.indom)(i) == 0) continue;
    const bool self = i == s;
    Point3 P{};
    for (int c = 0; c < 3; ++c)
      P[c] = self ? (C[0][c] + C[1][c] + C[2][c] + C[3][c]) / 4.0 : static_cast<double>((*g.xct)(c + 1, i));
    // Reflects the point in the plane z = -depth: with depth = 10, z = -3 becomes -17. The
    // matrices then hold the influence at the image point alone, not added to that at the direct
    // point.
    if (depth > 0.0f) P[2] = -(P[2] + 2.0 * static_cast<double>(depth));
    // Built after the reflection, so that it mirrors the image point when depth > 0.
    const Point3 Pm{P[0], -P[1], P[2]};
    double u = 0, d = 0, um = 0, dm = 0;
    int flag = 0;
    if (self)
      self_const_ints(smeth, P, C[0], C[1], C[2], C[3], u, d, flag);
    else
      panel_const_ints(infmeth, P, C[0], C[1], C[2], C[3], u, d, flag);
    if (flag != 0) detail::integration_failure(lis, "getic2a", C, P);
    if (isym > 0) {
      panel_const_ints(infmeth, Pm, C[0], C[1], C[2], C[3], um, dm, flag);
      if (flag != 0) detail::integration_failure(lis, "getic2a", C, Pm);
      B3(i, 1) = static_cast<float>(u - um);
      B3(i, 7) = static_cast<float>(d - dm);
    }
    // um and dm stay 0 without symmetry, so the same sum serves both cases. bsm and bdm are zeroed
    // below for the same reason.
    B1(i, 1) = static_cast<float>(u + um);
    B1(i, 7) = static_cast<float>(d + dm);
    double bs[9], bd[9], bsm[9] = {}, bdm[9] = {};
    if (self)
      self_bspl_ints(smeth, P, C[0], C[1], C[2], C[3], bs, bd, flag);
    else
      panel_bspl_ints(infmeth, P, C[0], C[1], C[2], C[3], bs, bd, flag);
    if (flag != 0) detail::integration_failure(lis, "getic2a", C, P);
    if (isym > 0) {
      panel_bspl_ints(infmeth, Pm, C[0], C[1], C[2], C[3], bsm, bdm, flag);
      if (flag != 0) detail::integration_failure(lis, "getic2a", C, Pm);
    }
    for (int j = 0; j < 9; ++j) {
      B2(i, j + 1) = static_cast<float>(bs[j] + bsm[j]);
      B2(i, j + 10) = static_cast<float>(bd[j] + bdm[j]);
      if (isym > 0) {
        B4(i, j + 1) = static_cast<float>(bs[j] - bsm[j]);
        B4(i, j + 10) = static_cast<float>(bd[j] - bdm[j]);
      }
    }
  }
}

}  // namespace kelvo::setup
