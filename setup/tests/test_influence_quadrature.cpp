// Two-dimensional quadrature (Romberg, test-driven and two-rule subdivision, Gauss rules) and
// the bilinear-panel integrals built on it.
#include <gtest/gtest.h>

#include <cmath>

#include "setup/influence.hpp"

namespace kelvo::setup {
namespace {

long evaluations = 0;
double constant_f(double, double) {
  ++evaluations;
  return 2.5;
}
double smooth_f(double u, double v) {
  ++evaluations;
  return std::exp(u + 2 * v) * std::cos(u * v);
}
int poly_degree = 0;
double poly_f(double u, double v) { return std::pow(u, poly_degree) * std::pow(v, poly_degree) + std::pow(u, poly_degree); }
double corner_singular_f(double u, double v) {  // not integrable at (0, 0)
  ++evaluations;
  return 1.0 / (u * u + v * v);
}
double weak_singular_f(double u, double v) { return 1.0 / std::sqrt(u * u + v * v); }
bool never(Integrand, double, double, double, double) { return false; }
bool always(Integrand, double, double, double, double) { return true; }

TEST(Quadrature, GaussRulesAreExactForTheirDegree) {
  // int_0^1 int_0^2 (u^p v^p + u^p) = 2^(p+1)/(p+1)^2 + 2^(p+1)/(p+1)
  struct Case {
    QuadRule rule;
    int degree;
  } cases[] = {{dgauss4, 7}, {dgauss5, 9}};
  for (const auto& c : cases) {
    for (int p = 0; p <= c.degree; ++p) {
      poly_degree = p;
      const double exact = std::pow(2.0, p + 1) / ((p + 1.0) * (p + 1.0)) + std::pow(2.0, p + 1) / (p + 1.0);
      EXPECT_NEAR(c.rule(poly_f, 0, 2, 0, 1), exact, 1e-13 * exact) << p;
    }
    EXPECT_EQ(c.rule(smooth_f, 0.3, 0.3, 0, 1), 0.0);  // degenerate rectangle
  }
}

TEST(Quadrature, RombergConvergesAndReportsExhaustion) {
  // constant: done after row 1 with tol 1e-4
  double tol = 1e-4;
  int levels = 0, flag = 5;
  EXPECT_DOUBLE_EQ(dquad2(constant_f, -1, 1, 0, 3, &tol, &levels, &flag), 2.5 * 6);
  EXPECT_EQ(levels, 2);
  EXPECT_EQ(flag, 0);
  // smooth integrand, default tolerance (2^-52) and 1e-10
  const double exact = 0.0;  // reference by the 5-point rule on a fine grid
  (void)exact;
  double ref = 0;
  for (int i = 0; i < 64; ++i)
    for (int j = 0; j < 64; ++j) ref += dgauss5(smooth_f, i / 64.0, (i + 1) / 64.0, j / 64.0, (j + 1) / 64.0);
  tol = 1e-10;
  const double v = dquad2(smooth_f, 0, 1, 0, 1, &tol, &levels, &flag);
  EXPECT_EQ(flag, 0);
  EXPECT_NEAR(v, ref, 1e-9 * ref);
  EXPECT_LE(tol, 1e-10 * std::fabs(v));
  EXPECT_NEAR(dquad2(smooth_f, 0, 1, 0, 1), ref, 1e-12 * ref);
  // a degenerate rectangle gives 0 after row 1
  tol = 1e-4;
  EXPECT_EQ(dquad2(smooth_f, 0.5, 0.5, 0, 1, &tol, &levels, &flag), 0.0);
  EXPECT_EQ(levels, 2);
  // an integrand the table cannot resolve: the table ends (bounded work) with flag -1
  evaluations = 0;
  tol = 1e-14;
  const double s = dquad2(corner_singular_f, 0, 1, 0, 1, &tol, &levels, &flag);
  EXPECT_EQ(flag, -1);
  EXPECT_EQ(levels, kRombergRows);
  EXPECT_TRUE(std::isfinite(s));
  long bound = 0;
  for (int k = 0; k < kRombergRows; ++k) bound += 1L << (2 * k);
  EXPECT_EQ(evaluations, bound);
}

TEST(Quadrature, SubdivisionByTest) {
  int flag = 7;
  // always accepted: one Gauss rule over the whole rectangle
  EXPECT_DOUBLE_EQ(dquad2s(smooth_f, always, dgauss4, 0, 1, 0, 1, flag), dgauss4(smooth_f, 0, 1, 0, 1));
  EXPECT_EQ(flag, 0);
  // never accepted: the subdivision ends at its limit with flag -1, and the rectangles it
  // accepted cover the whole domain exactly once
  evaluations = 0;
  const double s = dquad2s(constant_f, never, dgauss4, 0, 1, 0, 2, flag);
  EXPECT_EQ(flag, -1);
  EXPECT_NEAR(s, 2.5 * 2, 1e-9);
  // every rule application covers a rectangle that was never split: at most three per split
  // plus those left on the stack
  EXPECT_LE(evaluations, 16 * (3 * kMaxSubrectangles + 32));
  EXPECT_GE(evaluations, 16 * kMaxSubrectangles);
}

TEST(Quadrature, SubdivisionByTwoRules) {
  int flag = 7;
  // constant: the two rules agree to rounding, the whole rectangle is accepted at once
  evaluations = 0;
  EXPECT_NEAR(dquad2r(constant_f, dgauss4, dgauss5, 0, 2, 0, 1, 1e-4, flag), 5.0, 1e-14);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(evaluations, 16 + 25);
  // tolerance 0: only the absolute floor ends the subdivision
  const double s = dquad2r(smooth_f, dgauss4, dgauss5, 0, 1, 0, 1, 0.0, flag);
  EXPECT_EQ(flag, 0);
  double ref = 0;
  for (int i = 0; i < 64; ++i)
    for (int j = 0; j < 64; ++j) ref += dgauss5(smooth_f, i / 64.0, (i + 1) / 64.0, j / 64.0, (j + 1) / 64.0);
  EXPECT_NEAR(s, ref, 1e-7);
  // integrable singularity at a corner: converges to tolerance
  const double w = dquad2r(weak_singular_f, dgauss4, dgauss5, 0, 1, 0, 1, 1e-6, flag);
  EXPECT_EQ(flag, 0);
  EXPECT_NEAR(w, 2 * std::asinh(1.0), 1e-5);
  // a non-integrable singularity never converges: the refinement ends with flag -1
  evaluations = 0;
  const double d = dquad2r(corner_singular_f, dgauss4, dgauss5, 0, 1, 0, 1, 1e-4, flag);
  EXPECT_EQ(flag, -1);
  EXPECT_TRUE(std::isfinite(d));
  EXPECT_LE(evaluations, 41 * (3 * kMaxSubrectangles + 32));
}

// ----- bilinear panel integrals ------------------------------------------------------------

using P3 = Point3;

// Flat square of side h in z = 0, corners counter-clockwise seen from +z, centred at c.
struct Square {
  P3 P1, P2, P3c, P4;
};
Square square(double h, double cx = 0, double cy = 0) {
  return {{cx - h / 2, cy - h / 2, 0}, {cx + h / 2, cy - h / 2, 0}, {cx + h / 2, cy + h / 2, 0}, {cx - h / 2, cy + h / 2, 0}};
}

TEST(PanelInts, SolidAngleAndFarSourceOnTheAxisOfASquare) {
  const double h = 0.8;
  const Square s = square(h);
  for (int method : {1, 2, 3}) {
    for (double z : {0.05, 0.4, 2.0, -0.3, 1e-3, -1e-3}) {
      // this close only the two-rule subdivision resolves the peak of the dipole kernel at an
      // acceptable cost (the test-driven one refines uniformly to |P - x0| / 4)
      if (method != 3 && std::fabs(z) < 0.01) continue;
      double src = 0, dip = 0;
      int flag = 0;
      panel_const_ints(method, {0, 0, z}, s.P1, s.P2, s.P3c, s.P4, src, dip, flag);
      ASSERT_EQ(flag, 0) << method << " " << z;
      const double omega = 4 * std::atan(h * h / (4 * z * std::sqrt(h * h / 2 + z * z)));
      EXPECT_NEAR(dip, omega, 3e-4 * std::fabs(omega)) << method << " " << z;
      if (std::fabs(z) < 0.01) {
        EXPECT_NEAR(std::fabs(dip), 2 * M_PI, 0.02) << method << " " << z;
      }
    }
    double src = 0, dip = 0;
    int flag = 0;
    panel_const_ints(method, {0, 0, -40.0}, s.P1, s.P2, s.P3c, s.P4, src, dip, flag);
    EXPECT_NEAR(src, h * h / 40.0, 1e-3 * h * h / 40.0) << method;
  }
  double src = 1, dip = 1;
  int flag = 1;
  panel_const_ints(7, {0, 0, 1}, s.P1, s.P2, s.P3c, s.P4, src, dip, flag);  // no integrator
  EXPECT_EQ(src, 0.0);
  EXPECT_EQ(dip, 0.0);
  EXPECT_EQ(flag, 0);
}

TEST(PanelInts, SelfIntegralsOfFlatRectangles) {
  // source integral of a rectangle a x b at its centre: 4 F(a/2, b/2),
  // F(a, b) = a asinh(b/a) + b asinh(a/b); the dipole vanishes on a plane
  auto F = [](double a, double b) { return a * std::asinh(b / a) + b * std::asinh(a / b); };
  struct Case {
    double a, b;
  } cases[] = {{1, 1}, {0.7, 0.2}, {0.6, 0.2}, {0.2, 0.9}, {1.0, 0.05}};
  for (const auto& c : cases)
    for (int method : {1, 3}) {
      if (method == 1 && c.a != c.b) continue;  // Romberg: the square branch only (cost)
      const P3 P1{-c.a / 2, -c.b / 2, 0}, P2{c.a / 2, -c.b / 2, 0}, P3c{c.a / 2, c.b / 2, 0}, P4{-c.a / 2, c.b / 2, 0};
      double src = 0, dip = 1;
      int flag = 0;
      self_const_ints(method, {0, 0, 0}, P1, P2, P3c, P4, src, dip, flag);
      ASSERT_EQ(flag, 0);
      EXPECT_NEAR(src, 4 * F(c.a / 2, c.b / 2), 2e-4 * src) << c.a << " x " << c.b << " method " << method;
      EXPECT_NEAR(dip, 0.0, 1e-12);
      // the nine weighted integrals add up to 64 times the unit-strength one
      double bs[9], bd[9];
      self_bspl_ints(method, {0, 0, 0}, P1, P2, P3c, P4, bs, bd, flag);
      ASSERT_EQ(flag, 0);
      double sum = 0;
      for (double x : bs) sum += x;
      EXPECT_NEAR(sum, 64 * src, 1e-3 * 64 * src);
      // symmetry of the rectangle: corner weights equal, edge weights pairwise equal
      EXPECT_NEAR(bs[0], bs[8], 1e-4 * bs[4]);
      EXPECT_NEAR(bs[2], bs[6], 1e-4 * bs[4]);
      EXPECT_NEAR(bs[1], bs[7], 1e-4 * bs[4]);
    }
}

// The acceptance test of the test-driven integrator compares sub-rectangles with the distance
// of the field point from the panel centre: for the panel's own centre it accepts nothing, so
// the self panel is integrated with the two-rule subdivision (which the never-accepting case
// of SubdivisionByTest shows would end flagged).
TEST(PanelInts, AcceptanceTestNeverAcceptsAtThePanelCentre) {
  const Square s = square(1.0);
  set_bilinear_panel(panel_integration.bilinear_panel, {0, 0, 0}, s.P1, s.P2, s.P3c, s.P4);
  for (double w : {0.5, 1e-3, 1e-9}) EXPECT_FALSE(subrect_test(src_integrand, -w, w, -w, w)) << w;
  // elsewhere a rectangle is accepted once the point is more than four of its diagonals away
  set_bilinear_panel(panel_integration.bilinear_panel, {0, 0, 2 * std::sqrt(2.0) + 1e-9}, s.P1, s.P2, s.P3c, s.P4);
  EXPECT_FALSE(subrect_test(src_integrand, -0.5, 0.5, -0.5, 0.5));
  set_bilinear_panel(panel_integration.bilinear_panel, {0, 0, 4 * std::sqrt(2.0) + 1e-9}, s.P1, s.P2, s.P3c, s.P4);
  EXPECT_TRUE(subrect_test(src_integrand, -0.5, 0.5, -0.5, 0.5));
}

// A twisted panel against a plain tensor Gauss reference of the definitions.
TEST(PanelInts, WeightedIntegralsOfATwistedPanel) {
  const P3 P1{0, 0, 0}, P2{1.0, 0.1, 0.2}, P3c{1.1, 0.9, -0.1}, P4{0.1, 1.0, 0.15};
  const P3 P{0.4, 0.6, 0.5};
  double bs[9], bd[9], s0 = 0, d0 = 0;
  int flag = 0;
  panel_bspl_ints(3, P, P1, P2, P3c, P4, bs, bd, flag);
  ASSERT_EQ(flag, 0);
  panel_const_ints(3, P, P1, P2, P3c, P4, s0, d0, flag);
  ASSERT_EQ(flag, 0);
  static const double gx[8] = {-0.9602898564975363, -0.7966664774136267, -0.5255324099163290, -0.1834346424956498,
                               0.1834346424956498,  0.5255324099163290,  0.7966664774136267,  0.9602898564975363};
  static const double gw[8] = {0.1012285362903763, 0.2223810344533745, 0.3137066458778873, 0.3626837833783620,
                               0.3626837833783620, 0.3137066458778873, 0.2223810344533745, 0.1012285362903763};
  auto B = [](int i, double t) { return i == 0 ? (t * t - t) / 2 + 0.125 : i == 1 ? 0.75 - t * t : (t * t + t) / 2 + 0.125; };
  double rs[9] = {}, rd[9] = {}, r0 = 0, rd0 = 0;
  const int n = 16;
  for (int cu = 0; cu < n; ++cu)
    for (int cv = 0; cv < n; ++cv)
      for (int a = 0; a < 8; ++a)
        for (int b = 0; b < 8; ++b) {
          const double u = -0.5 + (cu + 0.5 * (1 + gx[a])) / n, v = -0.5 + (cv + 0.5 * (1 + gx[b])) / n;
          const double w = gw[a] * gw[b] / (4.0 * n * n);
          P3 X, Xu, Xv;
          for (int c = 0; c < 3; ++c) {
            // bilinear interpolation of the corners (P1 at (-1/2,-1/2) ... P4 at (-1/2,+1/2))
            const double s = u + 0.5, t = v + 0.5;
            X[c] = (1 - s) * (1 - t) * P1[c] + s * (1 - t) * P2[c] + s * t * P3c[c] + (1 - s) * t * P4[c];
            Xu[c] = -(1 - t) * P1[c] + (1 - t) * P2[c] + t * P3c[c] - t * P4[c];
            Xv[c] = -(1 - s) * P1[c] - s * P2[c] + s * P3c[c] + (1 - s) * P4[c];
          }
          const P3 N{Xu[1] * Xv[2] - Xu[2] * Xv[1], Xu[2] * Xv[0] - Xu[0] * Xv[2], Xu[0] * Xv[1] - Xu[1] * Xv[0]};
          const P3 R{P[0] - X[0], P[1] - X[1], P[2] - X[2]};
          const double r = std::sqrt(R[0] * R[0] + R[1] * R[1] + R[2] * R[2]);
          const double an = std::sqrt(N[0] * N[0] + N[1] * N[1] + N[2] * N[2]);
          const double g = an / r, d = (R[0] * N[0] + R[1] * N[1] + R[2] * N[2]) / (r * r * r);
          r0 += w * g;
          rd0 += w * d;
          for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i) {
              rs[i + 3 * j] += w * 64 * B(i, u) * B(j, v) * g;
              rd[i + 3 * j] += w * 64 * B(i, u) * B(j, v) * d;
            }
        }
  EXPECT_NEAR(s0, r0, 1e-4 * r0);
  EXPECT_NEAR(d0, rd0, 1e-4 * std::fabs(rd0));
  for (int k = 0; k < 9; ++k) {
    EXPECT_NEAR(bs[k], rs[k], 1e-4 * r0 * 36) << k;
    EXPECT_NEAR(bd[k], rd[k], 1e-4 * std::fabs(rd0) * 36) << k;
  }
}

// Base-flow integrands: the gradient integrands are minus the gradient of the potential with
// respect to the field point, the directional one their projection.
TEST(PanelInts, BaseFlowIntegrandsAreGradientsOfThePotential) {
  const P3 P1{0, 0, 0}, P2{1.0, 0.1, 0.2}, P3c{1.1, 0.9, -0.1}, P4{0.1, 1.0, 0.15};
  BilinearPanel& bp = panel_integration.bilinear_panel_bf;
  auto potential = [&](const P3& P) {
    set_bilinear_panel(bp, P, P1, P2, P3c, P4);
    int flag = 0;
    const double v = integrate_panel_bf(2, src_integrand_bf, -0.5, 0.5, -0.5, 0.5, flag);
    EXPECT_EQ(flag, 0);
    return v;
  };
  const P3 P{0.3, 1.4, 0.6};
  set_bilinear_panel(bp, P, P1, P2, P3c, P4);
  bp.D = {0.3, -0.5, 0.8};
  int flag = 0;
  const double g[3] = {integrate_panel_bf(2, gradx_integrand_bf, -0.5, 0.5, -0.5, 0.5, flag),
                       integrate_panel_bf(2, grady_integrand_bf, -0.5, 0.5, -0.5, 0.5, flag),
                       integrate_panel_bf(2, gradz_integrand_bf, -0.5, 0.5, -0.5, 0.5, flag)};
  const double dd = integrate_panel_bf(2, dirdip_integrand_bf, -0.5, 0.5, -0.5, 0.5, flag);
  EXPECT_NEAR(dd, 0.3 * g[0] - 0.5 * g[1] + 0.8 * g[2], 1e-3 * std::fabs(dd));
  for (int c = 0; c < 3; ++c) {
    P3 a = P, b = P;
    a[c] += 1e-4;
    b[c] -= 1e-4;
    EXPECT_NEAR(g[c], -(potential(a) - potential(b)) / 2e-4, 2e-4) << c;
  }
  // codes 0 and 1 (Romberg, test-driven) agree with code 2
  set_bilinear_panel(bp, P, P1, P2, P3c, P4);
  const double p2 = integrate_panel_bf(2, src_integrand_bf, -0.5, 0.5, -0.5, 0.5, flag);
  for (int code : {0, 1}) EXPECT_NEAR(integrate_panel_bf(code, src_integrand_bf, -0.5, 0.5, -0.5, 0.5, flag), p2, 1e-4 * p2);
}

}  // namespace
}  // namespace kelvo::setup
