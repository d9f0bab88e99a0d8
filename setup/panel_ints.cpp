// Source and dipole integrals over one bilinear panel by adaptive quadrature, unit strength
// or weighted by the nine biquadratic B-spline products, with a singular rule for the
// panel's own centre; and the integrands of the base-flow kernels on a second panel record.
#include <algorithm>
#include <cmath>

#include "setup/influence.hpp"

namespace kelvo::setup {

// Evaluates source and dipole integrals of one bilinear panel, weighted or not, by handing plain
// (u, v) integrands to a chosen quadrature rule. Those integrands take no other arguments, so the
// panel geometry, the field point, the weight index k and the central rectangle alpha, beta all
// reach them through this state. An entry point therefore fills the record first, then sets k,
// then integrates. Being thread-local, the state lets several threads integrate different panels
// at once.
constinit thread_local PanelIntegrationState panel_integration;

namespace {

using V3 = Point3;

V3 sub(const V3& a, const V3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double dot3(const V3& a, const V3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
V3 cross3(const V3& a, const V3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// Position, area vector and R = P - X at (u, v) of a panel record.
struct SurfacePoint {
  V3 R, N;
};
// N is left unnormalised: its length is the surface area per unit du dv, so the integrands need no
// separate Jacobian. With a = (2,0,0), b = (0,3,0) and d = 0, N = (0,0,6), the area of the 2 by 3
// panel.
SurfacePoint surface_at(const BilinearPanel& p, double u, double v) {
  SurfacePoint s;
  V3 X, Xu, Xv;
  for (int c = 0; c < 3; ++c) {
    X[c] = p.x0[c] + p.a[c] * u + p.b[c] * v + p.d[c] * u * v;
    Xu[c] = p.a[c] + p.d[c] * v;
    Xv[c] = p.b[c] + p.d[c] * u;
  }
  s.N = cross3(Xu, Xv);
  s.R = sub(p.P, X);
  return s;
}

// The three quadratic B-spline pieces over one interval, t in [-0.5, 0.5]. They add up to 1 at any
// t; at t = 0 they are 0.125, 0.75 and 0.125.
double piece(int i, double t) {
  switch (i) {
    case 0: return (t * t - t) / 2.0 + 0.125;
    case 1: return 0.75 - t * t;
    default: return (t * t + t) / 2.0 + 0.125;
  }
}

// The four-triangle map of the central rectangle [-alpha, alpha] x [-beta, beta] with apex at
// the panel centre; its Jacobian cancels the 1/R singularity there.
double duffy(Integrand g, double s, double t) {
  const BilinearPanel& p = panel_integration.bilinear_panel;
  const double al = p.alpha, be = p.beta;
  // e1 runs over 0..1 and serves the triangles on the sides u = alpha and v = beta; e2 runs over
  // -1..0 and serves the opposite two, hence the minus sign in the sum. For g = 1 the integral
  // over the unit (s, t) square is 4 alpha beta, the area of the rectangle.
  const double e1 = s + 0.5, e2 = s - 0.5;
  const double g1 = g(al * e1, 2.0 * be * e1 * t);
  const double g2 = g(2.0 * al * e1 * t, be * e1);
  const double g3 = g(al * e2, 2.0 * be * e2 * t);
  const double g4 = g(2.0 * al * e2 * t, be * e2);
  return 2.0 * al * be * (e1 * (g1 + g2) - e2 * (g3 + g4));
}

bool subrect_accept(const BilinearPanel& p, double u_lo, double u_hi, double v_lo, double v_hi) {
  V3 X[4];
  // Corners are listed as diagonal pairs, 0 with 1 and 2 with 3, not in order around the
  // rectangle.
  const double us[4] = {u_lo, u_hi, u_hi, u_lo}, vs[4] = {v_lo, v_hi, v_lo, v_hi};
  for (int q = 0; q < 4; ++q)
    for (int c = 0; c < 3; ++c) X[q][c] = p.x0[c] + p.a[c] * us[q] + p.b[c] * vs[q] + p.d[c] * us[q] * vs[q];
  const V3 d1 = sub(X[0], X[1]), d2 = sub(X[2], X[3]);
  const V3 r = sub(p.P, p.x0);
  // Accepts when four times the longer diagonal is less than the distance from P to the centre of
  // the whole panel, not of the subrectangle; both sides are squared to avoid roots.
  return 16.0 * std::max(dot3(d1, d1), dot3(d2, d2)) < dot3(r, r);
}

double dispatch(int method, Integrand f, AcceptTest test, double u_lo, double u_hi, double v_lo, double v_hi,
                int& flag) {
  switch (method) {
    case 1: {
      double tol = 1e-4;
      return dquad2(f, u_lo, u_hi, v_lo, v_hi, &tol, nullptr, &flag);
    }
    case 2: return dquad2s(f, test, dgauss4, u_lo, u_hi, v_lo, v_hi, flag);
    case 3: return dquad2r(f, dgauss4, dgauss5, u_lo, u_hi, v_lo, v_hi, 1e-4, flag);
    // An unlisted method gives 0 with flag 0, which callers read as success.
    default: flag = 0; return 0.0;
  }
}

// One weighted pair (source, dipole) over the whole square; false on a failed integration.
bool regular_pair(int method, int k, double& src, double& dip, int& flag) {
  // bspl_basis reads k from the record, so it must be set before either integral.
  panel_integration.bilinear_panel.k = k;
  src = integrate_panel(method, src_integrand, -0.5, 0.5, -0.5, 0.5, flag);
  if (flag != 0) return false;
  dip = integrate_panel(method, dip_integrand, -0.5, 0.5, -0.5, 0.5, flag);
  return flag == 0;
}

// One weighted pair with the field point at the centre: strips and the mapped centre.
bool self_pair(int method, int k, double& src, double& dip, int& flag) {
  BilinearPanel& p = panel_integration.bilinear_panel;
  p.k = k;
  const double la = std::sqrt(dot3(p.a, p.a)), lb = std::sqrt(dot3(p.b, p.b));
  src = 0.0;
  dip = 0.0;
  // Adds one region to both sums and stops at the first failure, leaving partial sums in src and
  // dip.
  auto piece_pair = [&](Integrand fs, Integrand fd, double u0, double u1, double v0, double v1) {
    src += integrate_panel(method, fs, u0, u1, v0, v1, flag);
    if (flag != 0) return false;
    dip += integrate_panel(method, fd, u0, u1, v0, v1, flag);
    return flag == 0;
  };
  if (la > 3.0 * lb) {
    // E makes the mapped centre about as long in u as the panel is in v. With la = 8 and lb = 2, E
    // = 0.125: the centre measures 2 by 2, and the strips cover the rest of u on either side.
    const double E = lb / (2.0 * la);
    p.alpha = 0.5;
    p.beta = 0.5;
    if (!piece_pair(src_integrand, dip_integrand, -0.5, -E, -0.5, 0.5)) return false;
    p.alpha = E;
    p.beta = 0.5;
    // The limits here are those of (s, t), whatever the rectangle; alpha and beta alone give its
    // size.
    const bool ok = piece_pair(src_integrand_duffy, dip_integrand_duffy, -0.5, 0.5, -0.5, 0.5);
    // Restored before ok is tested, so that a failed integration does not leave the narrowed
    // rectangle in the record.
    p.alpha = 0.5;
    if (!ok) return false;
    return piece_pair(src_integrand, dip_integrand, E, 0.5, -0.5, 0.5);
  }
  if (lb > 3.0 * la) {
    const double E = la / (2.0 * lb);
    p.alpha = 0.5;
    p.beta = 0.5;
    if (!piece_pair(src_integrand, dip_integrand, -0.5, 0.5, -0.5, -E)) return false;
    p.alpha = 0.5;
    p.beta = E;
    const bool ok = piece_pair(src_integrand_duffy, dip_integrand_duffy, -0.5, 0.5, -0.5, 0.5);
    p.beta = 0.5;
    if (!ok) return false;
    return piece_pair(src_integrand, dip_integrand, -0.5, 0.5, E, 0.5);
  }
  p.alpha = 0.5;
  p.beta = 0.5;
  return piece_pair(src_integrand_duffy, dip_integrand_duffy, -0.5, 0.5, -0.5, 0.5);
}

}  // namespace

// P1 to P4 land on (u, v) = (-0.5,-0.5), (0.5,-0.5), (0.5,0.5) and (-0.5,0.5); their order fixes
// the direction of N and so the sign of the dipole integral. d vanishes for a parallelogram. k and
// D are not set here.
void set_bilinear_panel(BilinearPanel& bp, const Point3& P, const Point3& P1, const Point3& P2, const Point3& P3,
                        const Point3& P4) {
  for (int c = 0; c < 3; ++c) {
    bp.x0[c] = (P1[c] + P2[c] + P3[c] + P4[c]) / 4.0;
    bp.a[c] = (P2[c] + P3[c] - P1[c] - P4[c]) / 2.0;
    bp.b[c] = (P3[c] + P4[c] - P1[c] - P2[c]) / 2.0;
    bp.d[c] = P1[c] - P2[c] + P3[c] - P4[c];
  }
  bp.P = P;
  bp.alpha = 0.5;
  bp.beta = 0.5;
}

double bspl_basis(double u, double v) {
  const int k = panel_integration.bilinear_panel.k;
  if (k == 0) return 1.0;
  if (k < 1 || k > 9) return 0.0;
  // k counts the u piece fastest: k = 6 gives i = 2, j = 1.
  const int i = (k - 1) % 3, j = (k - 1) / 3;
  // With the factor 64 the nine weights add up to 64, not 1, at every point.
  return 64.0 * piece(i, u) * piece(j, v);
}

double src_integrand(double u, double v) {
  const SurfacePoint s = surface_at(panel_integration.bilinear_panel, u, v);
  return bspl_basis(u, v) * std::sqrt(dot3(s.N, s.N)) / std::sqrt(dot3(s.R, s.R));
}

// Positive when P lies on the side N points to. N already carries the area, so only R needs
// dividing by its length.
double dip_integrand(double u, double v) {
  const SurfacePoint s = surface_at(panel_integration.bilinear_panel, u, v);
  const double r = std::sqrt(dot3(s.R, s.R));
  return bspl_basis(u, v) * dot3(s.R, s.N) / (r * r * r);
}

double src_integrand_duffy(double s, double t) { return duffy(src_integrand, s, t); }
double dip_integrand_duffy(double s, double t) { return duffy(dip_integrand, s, t); }

double src_integrand_bf(double u, double v) {
  const SurfacePoint s = surface_at(panel_integration.bilinear_panel_bf, u, v);
  return std::sqrt(dot3(s.N, s.N)) / std::sqrt(dot3(s.R, s.R));
}

namespace {
// Component c of R / r^3 times the area element, which is minus the derivative of 1/r with respect
// to P.
double grad_bf(double u, double v, int c) {
  const SurfacePoint s = surface_at(panel_integration.bilinear_panel_bf, u, v);
  const double r = std::sqrt(dot3(s.R, s.R));
  return s.R[c] * std::sqrt(dot3(s.N, s.N)) / (r * r * r);
}
}  // namespace

double gradx_integrand_bf(double u, double v) { return grad_bf(u, v, 0); }
double grady_integrand_bf(double u, double v) { return grad_bf(u, v, 1); }
double gradz_integrand_bf(double u, double v) { return grad_bf(u, v, 2); }

// Dipoles along the fixed vector D instead of the panel normal; D must be stored in the record
// separately from the corners.
double dirdip_integrand_bf(double u, double v) {
  const BilinearPanel& p = panel_integration.bilinear_panel_bf;
  const SurfacePoint s = surface_at(p, u, v);
  const double r = std::sqrt(dot3(s.R, s.R));
  return dot3(p.D, s.R) * std::sqrt(dot3(s.N, s.N)) / (r * r * r);
}

bool subrect_test(Integrand, double u_lo, double u_hi, double v_lo, double v_hi) {
  return subrect_accept(panel_integration.bilinear_panel, u_lo, u_hi, v_lo, v_hi);
}

bool subrect_test_bf(Integrand, double u_lo, double u_hi, double v_lo, double v_hi) {
  return subrect_accept(panel_integration.bilinear_panel_bf, u_lo, u_hi, v_lo, v_hi);
}

double integrate_panel(int method, Integrand f, double u_lo, double u_hi, double v_lo, double v_hi, int& flag) {
  return dispatch(method, f, subrect_test, u_lo, u_hi, v_lo, v_hi, flag);
}

double integrate_panel_bf(int method, Integrand f, double u_lo, double u_hi, double v_lo, double v_hi, int& flag) {
  // Methods count from 0 here: 0 selects dquad2, 1 dquad2s and 2 dquad2r.
  return dispatch(method + 1, f, subrect_test_bf, u_lo, u_hi, v_lo, v_hi, flag);
}

void panel_const_ints(int method, const Point3& P, const Point3& P1, const Point3& P2, const Point3& P3,
                      const Point3& P4, double& src, double& dip, int& flag) {
  set_bilinear_panel(panel_integration.bilinear_panel, P, P1, P2, P3, P4);
  flag = 0;
  regular_pair(method, 0, src, dip, flag);
}

// Returns at the first failure with flag nonzero; the entries for later k are then not written.
void panel_bspl_ints(int method, const Point3& P, const Point3& P1, const Point3& P2, const Point3& P3,
                     const Point3& P4, double src[9], double dip[9], int& flag) {
  set_bilinear_panel(panel_integration.bilinear_panel, P, P1, P2, P3, P4);
  flag = 0;
  for (int k = 1; k <= 9; ++k)
    if (!regular_pair(method, k, src[k - 1], dip[k - 1], flag)) return;
}

// P must be the mean of the four corners, since the mapping places its apex at u = v = 0 without
// looking at P.
void self_const_ints(int method, const Point3& P, const Point3& P1, const Point3& P2, const Point3& P3,
                     const Point3& P4, double& src, double& dip, int& flag) {
  set_bilinear_panel(panel_integration.bilinear_panel, P, P1, P2, P3, P4);
  flag = 0;
  self_pair(method, 0, src, dip, flag);
}

void self_bspl_ints(int method, const Point3& P, const Point3& P1, const Point3& P2, const Point3& P3,
                    const Point3& P4, double src[9], double dip[9], int& flag) {
  set_bilinear_panel(panel_integration.bilinear_panel, P, P1, P2, P3, P4);
  flag = 0;
  for (int k = 1; k <= 9; ++k)
    if (!self_pair(method, k, src[k - 1], dip[k - 1], flag)) return;
}

}  // namespace kelvo::setup
