// Anchor lines and tendons of the slender-element model: the initial force against the top of a
// catenary line, the stiffness against a linear spring and against central differences of the
// force, and the forces of a stage.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <string>

#include "input/get_namelist.hpp"
#include "solver/morison/morison_model.hpp"
#include "solver/core/tests/solver_fixture.hpp"

namespace kelvo::solver {
namespace {

using V3 = std::array<double, 3>;
using V6 = std::array<double, 6>;

V3 cross(const V3& a, const V3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double norm(const V3& a) { return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]); }
float k6(const float K6[36], int i, int j) { return K6[(i - 1) + 6 * (j - 1)]; }

// The largest magnitude of a 6 x 6 matrix, to scale tolerances.
double largest(const float K6[36]) {
  double m = 0;
  for (int i = 0; i < 36; ++i) m = std::max(m, std::fabs(static_cast<double>(K6[i])));
  return m;
}

// K6 = -d(F, M)/d(xi) by central differences in double precision, for a generalised force G of
// the rigid motion xi; the moment is taken about the body origin moving with the body.
template <class G>
std::array<double, 36> central_difference(G g, double h) {
  std::array<double, 36> k{};
  for (int j = 0; j < 6; ++j) {
    V6 xp{}, xm{};
    xp[j] = h;
    xm[j] = -h;
    const V6 fp = g(xp), fm = g(xm);
    for (int i = 0; i < 6; ++i) k[i + 6 * j] = -(fp[i] - fm[i]) / (2 * h);
  }
  return k;
}
// The point r moved by translation u and small rotation theta, relative to the moved origin.
V3 turned(const V3& r, const V6& xi) {
  const V3 w = cross({xi[3], xi[4], xi[5]}, r);
  return {r[0] + w[0], r[1] + w[1], r[2] + w[2]};
}

// The line's top force is the pretension along the line's tangent: a horizontal tension
// H = P cos(a_in) towards the azimuth and a downward part P sin(a_in), as at the top of a
// catenary; the translational stiffness is that of a linear spring kh along the horizontal line
// direction and kv vertically.
TEST(MorisonAnchorLine, TopForceAndSpringStiffness) {
  struct Case {
    double in_deg, x_deg;
    bool vertical;  // exactly no horizontal part
  };
  const Case cases[] = {{30, 45, false}, {90, 0, true}, {0, 180, false}, {60, 300, false}, {90, 90, true}};
  const float r[3] = {2.0f, -1.0f, -3.0f};
  const float P = 1.7f, kh = 0.4f, kv = 0.9f;
  for (const Case& c : cases) {
    const float a_in = static_cast<float>(c.in_deg) * (3.1415927f / 180.0f);
    const float a_x = static_cast<float>(c.x_deg) * (3.1415927f / 180.0f);
    float F0[6], K6[36];
    int status = -1;
    Mor_anchor_line(r, P, a_in, a_x, kh, kv, F0, K6, status);
    EXPECT_EQ(status, 0);
    const double cin = std::cos(c.in_deg * std::numbers::pi / 180), sin_in = std::sin(c.in_deg * std::numbers::pi / 180);
    const double cx = std::cos(c.x_deg * std::numbers::pi / 180), sx = std::sin(c.x_deg * std::numbers::pi / 180);
    const double H = P * cin;
    const V3 F = {H * cx, H * sx, -P * sin_in};
    const V3 M = cross({r[0], r[1], r[2]}, F);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(F0[i], F[i], 1e-6) << c.in_deg << " " << c.x_deg << " " << i;
      EXPECT_NEAR(F0[i + 3], M[i], 1e-5) << c.in_deg << " " << c.x_deg << " " << i;
    }
    if (c.vertical) {
      EXPECT_EQ(F0[0], 0.0f);
      EXPECT_EQ(F0[1], 0.0f);
    }
    const double d[3] = {cx, sx, 0};
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) {
        const double spring = kh * d[i - 1] * d[j - 1] + (i == 3 && j == 3 ? kv : 0.0);
        EXPECT_NEAR(k6(K6, i, j), spring, 1e-6) << c.in_deg << " " << c.x_deg << " K" << i << j;
      }
    if (c.x_deg == 90) {  // exact 0 cosine of the azimuth: no stiffness along x
      EXPECT_EQ(k6(K6, 1, 1), 0.0f);
      EXPECT_EQ(k6(K6, 1, 2), 0.0f);
    }
  }
}

// Both 6 x 6 stiffnesses are minus the derivative of the force and of its moment about the moving
// body origin: the anchor line a spring of fixed pretension direction, the tendon an elastic
// straight line between its bottom point and the moving top.
TEST(MorisonMoorings, StiffnessIsMinusTheDerivativeOfTheForce) {
  const float r[3] = {3.0f, 2.0f, -4.0f};
  const V3 rd = {r[0], r[1], r[2]};
  {  // anchor line
    const float P = 2.0f, kh = 0.7f, kv = 0.3f, a_in = 0.6f, a_x = 2.2f;
    float F0[6], K6[36];
    int status = 0;
    Mor_anchor_line(r, P, a_in, a_x, kh, kv, F0, K6, status);
    const double cx = std::cos(static_cast<double>(a_x)), sx = std::sin(static_cast<double>(a_x));
    const double cin = std::cos(static_cast<double>(a_in)), sin_in = std::sin(static_cast<double>(a_in));
    const V3 f0 = {P * cin * cx, P * cin * sx, -P * sin_in};
    auto g = [&](const V6& xi) {
      const V3 p = turned(rd, xi);
      const V3 dr = {p[0] + xi[0] - rd[0], p[1] + xi[1] - rd[1], p[2] + xi[2] - rd[2]};
      const double kdr_h = kh * (cx * dr[0] + sx * dr[1]);
      const V3 f = {f0[0] - kdr_h * cx, f0[1] - kdr_h * sx, f0[2] - kv * dr[2]};
      const V3 m = cross(p, f);
      return V6{f[0], f[1], f[2], m[0], m[1], m[2]};
    };
    const auto k = central_difference(g, 1e-5);
    const double tol = 1e-5 * largest(K6);
    for (int i = 1; i <= 6; ++i)
      for (int j = 1; j <= 6; ++j) EXPECT_NEAR(k6(K6, i, j), k[(i - 1) + 6 * (j - 1)], tol) << "anchor K" << i << j;
  }
  struct Tendon {
    float T, k;
    V3 bottom;
  };
  const Tendon tendons[] = {{1.5f, 40.0f, {3.0, 2.0, -30.0}}, {0.8f, 5.0f, {-2.0, 6.0, -12.0}}};
  for (const Tendon& td : tendons) {
    const float b[3] = {static_cast<float>(td.bottom[0]), static_cast<float>(td.bottom[1]),
                        static_cast<float>(td.bottom[2])};
    float K6[36];
    Mor_tendon_stiffness(td.T, td.k, b, r, K6);
    const double l0 = norm({rd[0] - td.bottom[0], rd[1] - td.bottom[1], rd[2] - td.bottom[2]});
    auto g = [&](const V6& xi) {
      const V3 p = turned(rd, xi);
      const V3 top = {p[0] + xi[0], p[1] + xi[1], p[2] + xi[2]};
      const V3 d = {top[0] - td.bottom[0], top[1] - td.bottom[1], top[2] - td.bottom[2]};
      const double l = norm(d);
      const double T = td.T + td.k * (l - l0);
      const V3 f = {-T * d[0] / l, -T * d[1] / l, -T * d[2] / l};
      const V3 m = cross(p, f);
      return V6{f[0], f[1], f[2], m[0], m[1], m[2]};
    };
    const auto k = central_difference(g, 1e-5);
    const double tol = 1e-5 * largest(K6);
    for (int i = 1; i <= 6; ++i)
      for (int j = 1; j <= 6; ++j)
        EXPECT_NEAR(k6(K6, i, j), k[(i - 1) + 6 * (j - 1)], tol) << "tendon " << td.T << " K" << i << j;
  }
}

class MorisonMooringStage : public test::InScratchDir {
 protected:
  // One anchor line and one tendon at the node (2, 1, -4); force scale 1.
  void enter() override {
    in_ = std::make_unique<input::KelvoInp>();
    input::set_kelvo_inp_defaults(*in_);
    input::KelvoInp& in = *in_;
    in.MOR_TOPSEL = 1;
    in.ANC_NELEM = 1;
    in.ANC_FNOD(1) = 7;
    in.ANC_IN(1) = 40;
    in.ANC_X(1) = 30;
    in.ANC_PRETEN(1) = 2.0f;
    in.ANC_KH(1) = 0.5f;
    in.ANC_KV(1) = 0.25f;
    in.TLP_NELEM = 1;
    in.TLP_NOD(1) = 7;
    in.TLP_LENGTH(1) = 26;
    in.TLP_OFFSETX(1) = 6;
    in.TLP_OFFSETY(1) = 8;
    in.TLP_PRETEN(1) = 3.0f;
    in.TLP_K(1) = 20.0f;
    morison_model = {};
    morison_model.reader = [](const std::string&, int, int, MorFeModel& fe) {
      fe.superelements = fe.occurrences = 1;
      fe.nodes.push_back({7, 2, 1, -4});
      return 0;
    };
    MorInitArgs a;
    a.grav = a.density = a.alength = 1.0f;
    ASSERT_EQ(test::run_with_listing("case.LIS", [&] { InitMorionModel(in, a); }), -1) << test::slurp("case.LIS");
  }
  // The stage of a rigid motion xi: node positions moved as the body moves them (small angles),
  // R_eb the small-angle matrix.
  MorMooringStage stage(const V6& xi, int ilin, const V3& travel = {0, 0, 0}) {
    MorisonModel& m = morison_model;
    const V3 p = {m.mor_node_xyz(1, 1), m.mor_node_xyz(2, 1), m.mor_node_xyz(3, 1)};
    const V3 q = turned(p, xi);
    for (int c = 1; c <= 3; ++c)
      m.mor_node_pos(c, 1) = static_cast<float>(q[c - 1] + xi[c - 1] + travel[c - 1]);
    MorMooringStage s;
    for (int i = 0; i < 6; ++i) s.xi[i] = static_cast<float>(xi[i]);
    s.ilin = ilin;
    s.r_eb = mor_small_angle_matrix(s.xi[3], s.xi[4], s.xi[5]);
    return s;
  }
  std::unique_ptr<input::KelvoInp> in_;
};

// At rest the line gives its pretension and the tendon, at its length, pulls with exactly its
// pretension towards its bottom point; both moments about the body origin.
TEST_F(MorisonMooringStage, AtRestThePretensions) {
  for (int ilin : {1, 0}) {
    mor_mooring_forces(morison_model, stage({}, ilin));
    const MorisonModel& m = morison_model;
    const double a_in = 40 * std::numbers::pi / 180, a_x = 30 * std::numbers::pi / 180;
    const V3 fa = {2 * std::cos(a_in) * std::cos(a_x), 2 * std::cos(a_in) * std::sin(a_x), -2 * std::sin(a_in)};
    const V3 ft = {3.0 * -6 / 26, 3.0 * -8 / 26, 3.0 * -24 / 26};
    const V3 p = {2, 1, -4};
    const V3 ma = cross(p, fa), mt = cross(p, ft);
    for (int c = 1; c <= 3; ++c) {
      EXPECT_NEAR(m.anc_force(c, 1), fa[c - 1], 1e-6) << ilin;
      EXPECT_NEAR(m.anc_force0(c, 1), fa[c - 1], 1e-6);
      EXPECT_NEAR(m.tlp_force(c, 1), ft[c - 1], 2e-6) << ilin;
      EXPECT_NEAR(m.tlp_force0(c, 1), ft[c - 1], 2e-6);
      EXPECT_NEAR(m.mor_sum_anchor(c), fa[c - 1], 1e-6);
      EXPECT_NEAR(m.mor_sum_anchor(c + 3), ma[c - 1], 1e-5);
      EXPECT_NEAR(m.mor_sum_tendon(c + 3), mt[c - 1], 1e-5);
    }
    const double pull = norm({m.tlp_force(1, 1), m.tlp_force(2, 1), m.tlp_force(3, 1)});
    EXPECT_NEAR(pull, 3.0, 2e-6) << ilin;
  }
}

// A translation changes the line's force by the linear spring's -K u and stretches the tendon:
// T = pretension + k (l - length) along the exact new direction.
TEST_F(MorisonMooringStage, TranslationStretchesSpringAndTendon) {
  const V6 moves[] = {{0.3, 0, 0, 0, 0, 0}, {0, -0.2, 0, 0, 0, 0}, {0, 0, 0.5, 0, 0, 0}, {0.1, 0.1, -0.1, 0, 0, 0}};
  for (const V6& xi : moves) {
    mor_mooring_forces(morison_model, stage(xi, 1));
    const MorisonModel& m = morison_model;
    const double a_x = 30 * std::numbers::pi / 180;
    const double horizontal = 0.5 * (std::cos(a_x) * xi[0] + std::sin(a_x) * xi[1]);
    EXPECT_NEAR(m.anc_force(1, 1) - m.anc_force0(1, 1), -horizontal * std::cos(a_x), 1e-6);
    EXPECT_NEAR(m.anc_force(2, 1) - m.anc_force0(2, 1), -horizontal * std::sin(a_x), 1e-6);
    EXPECT_NEAR(m.anc_force(3, 1) - m.anc_force0(3, 1), -0.25 * xi[2], 1e-6);
    const V3 top = {2 + xi[0], 1 + xi[1], -4 + xi[2]}, bottom = {-4, -7, -28};
    const V3 d = {bottom[0] - top[0], bottom[1] - top[1], bottom[2] - top[2]};
    const double l = norm(d), T = 3.0 + 20.0 * (l - 26.0);
    for (int c = 1; c <= 3; ++c) {
      EXPECT_NEAR(m.tlp_force_earth(c, 1), T * d[c - 1] / l, 2e-4) << xi[0] << xi[1] << xi[2];
      EXPECT_NEAR(m.tlp_force(c, 1), m.tlp_force_earth(c, 1), 1e-7);
    }
  }
}

// For small motion the linear forms (ILIN = 0) agree with the exact geometry to second order.
TEST_F(MorisonMooringStage, LinearAndExactAgreeForSmallMotion) {
  const V6 moves[] = {{1e-3, 0, 0, 0, 0, 0}, {0, 0, -1e-3, 0, 0, 0}, {0, 0, 0, 1e-3, 0, 0},
                      {0, 0, 0, 0, -1e-3, 0}, {0, 0, 0, 0, 0, 1e-3}, {5e-4, -5e-4, 5e-4, 5e-4, 5e-4, -5e-4}};
  for (const V6& xi : moves) {
    mor_mooring_forces(morison_model, stage(xi, 1));
    const FArray<float, 1> exact_t = morison_model.mor_sum_tendon;
    mor_mooring_forces(morison_model, stage(xi, 0));
    const FArray<float, 1> linear_t = morison_model.mor_sum_tendon;
    // the tendon's force changes by about k * 1e-3 = 0.02; the two agree far better
    for (int c = 1; c <= 3; ++c) EXPECT_NEAR(exact_t(c), linear_t(c), 2e-4) << c;
  }
}

// The forward travel of the run is taken off the tendon's top whatever the sign of the speed.
TEST_F(MorisonMooringStage, ForwardTravelLeavesTheTendonAlone) {
  struct Case {
    float speedx, speedy, t;
  };
  const Case cases[] = {{2.0f, 0.0f, 3.0f}, {-2.0f, 0.0f, 3.0f}, {0.0f, -1.5f, 2.0f}, {-1.0f, 0.5f, 4.0f}};
  mor_mooring_forces(morison_model, stage({}, 1));
  const FArray<float, 2> at_rest = morison_model.tlp_force;
  for (const Case& c : cases) {
    MorMooringStage s = stage({}, 1, {c.speedx * c.t, c.speedy * c.t, 0});
    s.speedx = c.speedx;
    s.speedy = c.speedy;
    s.t = c.t;
    mor_mooring_forces(morison_model, s);
    for (int k = 1; k <= 3; ++k)
      EXPECT_NEAR(morison_model.tlp_force(k, 1), at_rest(k, 1), 1e-5) << c.speedx << " " << c.speedy;
  }
}

}  // namespace
}  // namespace kelvo::solver
