// The m-terms of a body whose steady flow is known in closed form: a sphere of radius a about c in
// the double-body flow of a unit stream, the disturbance potential per unit speed
// Phi = -(a^3 / 2) (x - cx) / |r - c|^3. With W = U (e_x - grad Phi), tangential on the sphere,
// the exact m-terms are (m1, m2, m3) = (n . grad) W = (3 U / 2a) (e_x - 3 n_x n) for the normal n
// into the sphere and (m4, m5, m6) = n x W + r x (n . grad) W = c x (m1, m2, m3). BFSPEED gets
// them from the base-flow velocity at the coefficients alone; its error falls with the square of
// the grid spacing.
#include "solver/tests/steady_flow_fixture.hpp"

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
      arrays.bvx(i) = static_cast<float>(g[0]);
      arrays.bvy(i) = static_cast<float>(g[1]);
      arrays.bvz(i) = static_cast<float>(g[2]);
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
};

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
