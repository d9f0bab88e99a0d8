// The m-terms of a body whose steady flow is known in closed form: a sphere of radius a about c in
// the double-body flow of a unit stream, the disturbance potential per unit speed
// Phi = -(a^3 / 2) (x - cx) / |r - c|^3. With W = U (e_x - grad Phi), tangential on the sphere,
// the exact m-terms are (m1, m2, m3) = (n . grad) W = (3 U / 2a) (e_x - 3 n_x n) for the normal n
// into the sphere and (m4, m5, m6) = n x W + r x (n . grad) W = c x (m1, m2, m3). BFSPEED gets
// them from the base-flow velocity at the coefficients alone; its error falls with the square of
// the grid spacing.
#include "solver/setup/tests/steady_flow_fixture.hpp"

namespace kelvo::solver::test {
namespace {

constexpr double kRadius = 0.4, kSpeed = 1.5;
const D3 kCentre{0.3, 0.0, -0.2};

class MtermsSphere : public SteadyFlowTest {
 protected:
  // One hull sheet on the sphere: coefficient (l, j) at azimuth phi(l) and polar angle theta(j),
  // theta from 0.35 to pi - 0.35 (the poles left out), phi over a half turn; x_u x x_v points
  // into the sphere, and so does the normal.
  static D3 point(int nu, int nv, int l, int j) {
    const double pi = 3.14159265358979323846;
    const double phi = -pi / 2 + pi * (l - 1) / (nu - 1), theta = 0.35 + (pi - 0.7) * (j - 1) / (nv - 1);
    return {kCentre[0] + kRadius * std::sin(theta) * std::cos(phi), kCentre[1] + kRadius * std::sin(theta) * std::sin(phi),
            kCentre[2] + kRadius * std::cos(theta)};
  }

  // The largest error of the six m-terms over the coefficients at least three rows from the
  // sheet's edge, relative to 3 U / 2a (the scale of m1 to m3).
  double largest_error(int nu, int nv) {
    Sheet s;
    s.nu = nu;
    s.nv = nv;
    s.type = 2;
    s.pos = [=](int l, int j) { return point(nu, nv, l, j); };
    build({s});
    for (int i = 1; i <= ntot_; ++i) {
      const D3 r{pm::grid.xct(1, i) - kCentre[0], pm::grid.xct(2, i) - kCentre[1], pm::grid.xct(3, i) - kCentre[2]};
      const double d = std::sqrt(dot(r, r)), a3 = kRadius * kRadius * kRadius;
      // grad Phi per unit speed
      const D3 g{-a3 / 2 * (1 / (d * d * d) - 3 * r[0] * r[0] / std::pow(d, 5)), -a3 / 2 * (-3 * r[0] * r[1] / std::pow(d, 5)),
                 -a3 / 2 * (-3 * r[0] * r[2] / std::pow(d, 5))};
      arrays.bf_vx(i) = static_cast<float>(g[0]);
      arrays.bf_vy(i) = static_cast<float>(g[1]);
      arrays.bf_vz(i) = static_cast<float>(g[2]);
      for (int c = 0; c < 3; ++c) pm::grid.nvec(c + 1, i) = static_cast<float>(-r[c] / d);
    }
    frame_velocity(static_cast<float>(kSpeed), 0.0f, 0.0f);
    const auto out = listing_capture::run([&](int lis) {
      BFSPEED(nmot_, 1, ntot_, static_cast<float>(kSpeed), 1, 0, lis, 0.0f, {1, 1, 1}, pm::grid.nslot, pm::grid.maxsh, 14);
    });
    EXPECT_FALSE(out.stopped) << out.text;
    const double scale = 1.5 * kSpeed / kRadius;
    double worst = 0;
    for (int j = 4; j <= nv - 3; ++j)
      for (int l = 4; l <= nu - 3; ++l) {
        const int i = (j - 1) * nu + l;
        const D3 p = point(nu, nv, l, j);
        const D3 o{(p[0] - kCentre[0]) / kRadius, (p[1] - kCentre[1]) / kRadius, (p[2] - kCentre[2]) / kRadius};
        const D3 k{scale * (1 - 3 * o[0] * o[0]), scale * (-3 * o[0] * o[1]), scale * (-3 * o[0] * o[2])};
        const D3 rot = cross(kCentre, k);
        for (int q = 0; q < 3; ++q) {
          worst = std::max(worst, std::abs(arrays.mterm(q + 1, i) - k[q]) / scale);
          worst = std::max(worst, std::abs(arrays.mterm(q + 4, i) - rot[q]) / scale);
        }
      }
    return worst;
  }

  // Tuck's theorem on the sphere for a potential phi that vanishes near the sheet's edges (a
  // bump in theta and phi, off the stagnation point and the planes of symmetry so that no
  // integral vanishes by symmetry): the hull integrals of n_j (W . grad phi) and of m_j phi are equal for
  // every mode j, the identity that makes the speed term of the local flow's coupling damping
  // antisymmetric. W and grad phi in closed form, m_j from BFSPEED; the integrals are sums over
  // the coefficients with the sphere's area element. The largest |T_j - M_j| over the six modes,
  // each relative to the integral of |n_j (W . grad phi)| + |m_j phi|.
  double tuck_residual(int nu, int nv) {
    const double err = largest_error(nu, nv);
    EXPECT_LT(err, 1.0);
    const double pi = 3.14159265358979323846, a = kRadius, a3 = a * a * a;
    const double dphi = pi / (nu - 1), dtheta = (pi - 0.7) / (nv - 1);
    // sin^4 bump on [s0, s1] and its derivative
    auto bump = [pi](double s, double s0, double s1, double& d) {
      if (s <= s0 || s >= s1) {
        d = 0;
        return 0.0;
      }
      const double w = pi / (s1 - s0), q = std::sin(w * (s - s0)), c = std::cos(w * (s - s0));
      d = 4 * q * q * q * c * w;
      return q * q * q * q;
    };
    std::array<double, 6> T{}, M{}, S{};
    for (int j = 1; j <= nv; ++j)
      for (int l = 1; l <= nu; ++l) {
        const int i = (j - 1) * nu + l;
        const double phi = -pi / 2 + dphi * (l - 1), theta = 0.35 + dtheta * (j - 1);
        double dbt = 0, dbp = 0;
        const double bt = bump(theta, 0.9, 2.0, dbt), bp = bump(phi, -1.05, 0.3, dbp);
        if (bt == 0 || bp == 0) continue;
        const double st = std::sin(theta), ct = std::cos(theta), sp = std::sin(phi), cp = std::cos(phi);
        const D3 o{st * cp, st * sp, ct};
        const D3 x{kCentre[0] + a * o[0], kCentre[1] + a * o[1], kCentre[2] + a * o[2]};
        const D3 n{-o[0], -o[1], -o[2]};
        const D3 et{ct * cp, ct * sp, -st}, ep{-sp, cp, 0};
        const D3 grad{(dbt * bp * et[0]) / a + (bt * dbp * ep[0]) / (a * st), (dbt * bp * et[1]) / a + (bt * dbp * ep[1]) / (a * st),
                      (dbt * bp * et[2]) / a + (bt * dbp * ep[2]) / (a * st)};
        // W = U (e_x - grad Phi) at the point, r = a o
        const double d5 = std::pow(a, 5);
        const D3 gP{-a3 / 2 * (1 / a3 - 3 * a * a * o[0] * o[0] / d5), -a3 / 2 * (-3 * a * a * o[0] * o[1] / d5),
                    -a3 / 2 * (-3 * a * a * o[0] * o[2] / d5)};
        const D3 W{kSpeed * (1 - gP[0]), -kSpeed * gP[1], -kSpeed * gP[2]};
        const D3 xn = cross(x, n);
        const double nj[6] = {n[0], n[1], n[2], xn[0], xn[1], xn[2]};
        const double dS = a * a * st * dtheta * dphi, wg = dot(W, grad), f = bt * bp;
        for (int m = 0; m < 6; ++m) {
          T[m] += nj[m] * wg * dS;
          M[m] += arrays.mterm(m + 1, i) * f * dS;
          S[m] += (std::abs(nj[m] * wg) + std::abs(arrays.mterm(m + 1, i) * f)) * dS;
        }
      }
    double worst = 0;
    for (int m = 0; m < 6; ++m) worst = std::max(worst, std::abs(T[m] - M[m]) / S[m]);
    return worst;
  }
};

TEST_F(MtermsSphere, TucksTheoremHoldsForTheDiscreteMterms) {
  const double coarse = tuck_residual(14, 12), middle = tuck_residual(26, 22), fine = tuck_residual(50, 42);
  std::printf("sphere Tuck residual: %.5f (14 x 12), %.5f (26 x 22), %.5f (50 x 42)\n", coarse, middle, fine);
  EXPECT_LT(fine, 0.01);
  EXPECT_GT(coarse / middle, 3.0);
  EXPECT_GT(middle / fine, 3.0);
}

TEST_F(MtermsSphere, DoubleBodyFlowGivesTheExactMtermsToSecondOrder) {
  const double coarse = largest_error(14, 12);
  const double fine = largest_error(26, 22);
  EXPECT_LT(coarse, 0.07);
  EXPECT_LT(fine, 0.02);
  EXPECT_GT(coarse / fine, 3.0) << "coarse " << coarse << ", fine " << fine;
  std::printf("sphere m-terms: largest error %.4f (14 x 12), %.4f (26 x 22) of 3U/2a\n", coarse, fine);
}

}  // namespace
}  // namespace kelvo::solver::test
