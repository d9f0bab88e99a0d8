// The kinematic and dynamic free-surface steps on small sheets with the factors of SETFSC.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "panel_model/fs_filter.hpp"
#include "panel_model/kinematics.hpp"
#include "platform/team.hpp"
#include "solver/flow/tests/fs_steps_rig.hpp"

namespace kelvo::solver::test {
namespace {

TEST_F(FsStepsTest, CalmWaterAtRestStaysExactlyZeroOverManyPasses) {
  for (const int isym : {0, 1}) {
    for (const int ischeme : {1, 2}) {
      SCOPED_TRACE("isym " + std::to_string(isym) + " scheme " + std::to_string(ischeme));
      prepare(one_sheet(isym), ischeme, uniform_flow(0, 0));
      FsStepArgs a = step_args(ischeme);
      a.ILIN_SURF = 3;
      a.IFSCOND = 1;
      a.imotion = 1;
      for (int p = 1; p <= 100; ++p) {
        a.filter_step_flag = p % 10 == 0 ? 1 : 0;
        a.t = kDt * static_cast<float>(p);
        ASSERT_FALSE(pass([&] {
                       KINFSC(a);
                       DYNFSC(a);
                     }).stopped);
      }
      for (int q = 1; q <= arrays.ntot; ++q) {
        ASSERT_EQ(arrays.fs_hist_a(5, q), 0.0f);
        ASSERT_EQ(arrays.fs_hist_c(5, q), 0.0f);
        ASSERT_EQ(arrays.phi_hist(5, q), 0.0f);
        ASSERT_EQ(arrays.bvp_hist_a(5, q), 0.0f);
        if (isym != 0) {
          ASSERT_EQ(arrays.fs_hist_a_asym(5, q), 0.0f);
          ASSERT_EQ(arrays.phi_hist_asym(5, q), 0.0f);
        }
      }
    }
  }
}

// A known w4 and damping: the new elevation at the interior collocation points is the explicit
// step; the border coefficients equal their inner neighbours.
TEST_F(FsStepsTest, KnownVerticalVelocityStepsTheElevation) {
  struct Case {
    int ischeme;
    float nu;
  };
  for (const Case c : {Case{1, 0.0f}, Case{2, 0.0f}, Case{1, 0.3f}, Case{2, 0.3f}}) {
    SCOPED_TRACE("scheme " + std::to_string(c.ischeme) + " nu " + std::to_string(c.nu));
    prepare(one_sheet(), c.ischeme, uniform_flow(0, 0));
    for (int q = 1; q <= arrays.ntot; ++q) {
      const double x = grid.xct(1, q), y = grid.xct(2, q);
      arrays.bvp_hist_b(4, q) = static_cast<float>(0.3 + 0.2 * x - 0.1 * y * y);
      arrays.fs_hist_a(4, q) = static_cast<float>(0.01 * q);
      arrays.fs_hist_a(3, q) = static_cast<float>(-0.02 * q);
      arrays.phi_hist(4, q) = static_cast<float>(0.5 - 0.03 * q);
      arrays.fs_damp(q) = x > 0.5 ? c.nu : 0.0f;
    }
    ASSERT_FALSE(pass([&] { KINFSC(step_args(c.ischeme)); }).stopped);
    for (const int q : interior()) {
      const double w4 = arrays.bvp_hist_b(4, q), nu = arrays.fs_damp(q);
      const double damp = -nu * arrays.fs_hist_a(4, q) + nu * nu * arrays.phi_hist(4, q) / 4;
      const double want = c.ischeme == 1 ? arrays.fs_hist_a(4, q) + kDt * (w4 + damp)
                                         : arrays.fs_hist_a(3, q) + 2.0 * kDt * (w4 + damp);
      EXPECT_NEAR(arrays.fs_hist_a(5, q), want, 2e-6) << "q " << q;
    }
    for (int j = 1; j <= 7; ++j)
      for (int i = 1; i <= 7; ++i) {
        const int q = 7 * (j - 1) + i;
        const int in = i == 1 ? q + 1 : i == 7 ? q - 1 : j == 1 ? q + 7 : j == 7 ? q - 7 : q;
        EXPECT_NEAR(arrays.fs_hist_c(5, q), arrays.fs_hist_c(5, in), 1e-7) << "border " << q;
      }
  }
}

// Without splines the kinematic system is solved with the CMAT factors of the finite-difference
// set-up, which hold the same collocation system as H3 (both built with INFBND = 1).
TEST_F(FsStepsTest, KinematicStepWithoutSplinesSolvesWithTheBandFactors) {
  FArray<float, 2> with_splines;
  for (const bool splines : {true, false}) {
    SCOPED_TRACE(splines ? "splines" : "band");
    load(one_sheet(), uniform_flow(0, 0));
    SetfscArgs sa = args(1, 0.0f);
    sa.TSTEP = kDt;
    sa.INFBND = 1;
    ASSERT_FALSE(run(sa).stopped);
    size_fs_step_arrays(fs_matrices.m.nfstot);
    if (!splines) {
      factorise_band(0.0f, 1);
      FS_DSS_RELEASE(6);  // a run without splines has no sparse factors
    }
    for (int q = 1; q <= arrays.ntot; ++q) {
      const double x = grid.xct(1, q), y = grid.xct(2, q);
      arrays.bvp_hist_b(4, q) = static_cast<float>(0.3 + 0.2 * x - 0.1 * y * y);
      arrays.fs_hist_a(4, q) = static_cast<float>(0.01 * q);
    }
    FsStepArgs a = step_args(1);
    a.SPLINES = splines;
    const auto out = pass([&] { KINFSC(a); });
    ASSERT_FALSE(out.stopped) << out.text;
    if (splines) {
      with_splines = arrays.fs_hist_a;
      continue;
    }
    for (int q = 1; q <= arrays.ntot; ++q) {
      EXPECT_NEAR(arrays.fs_hist_a(5, q), with_splines(5, q), 1e-5) << "q " << q;
    }
  }
}

// At rest without relative flow the full-step matrix of the spline variant is the collocation
// matrix, so a pass without splines (CMAT only) and a pass with them agree.
TEST_F(FsStepsTest, AtRestPassesWithAndWithoutSplinesAgree) {
  for (const int isym : {0, 1}) {
    SCOPED_TRACE("isym " + std::to_string(isym));
    FArray<float, 2> zeta, phi, zeta_a, phi_a;
    for (const bool splines : {true, false}) {
      load(one_sheet(isym), uniform_flow(0, 0));
      SetfscArgs sa = args(2, 0.0f);
      sa.TSTEP = kDt;
      sa.INFBND = 1;
      ASSERT_FALSE(run(sa).stopped);
      size_fs_step_arrays(fs_matrices.m.nfstot);
      if (!splines) factorise_band(0.0f, 2);
      for (int q = 1; q <= arrays.ntot; ++q) {
        const double x = grid.xct(1, q), y = grid.xct(2, q);
        arrays.bvp_hist_b(4, q) = static_cast<float>(0.3 + 0.2 * x - 0.1 * y * y);
        arrays.fs_hist_a(3, q) = static_cast<float>(0.02 * std::cos(q));
        arrays.fs_hist_a(4, q) = static_cast<float>(0.01 * q);
        arrays.phi_hist(4, q) = static_cast<float>(0.1 * std::sin(q));
        arrays.bbern(q) = static_cast<float>(0.05 * x);
        arrays.fs_damp(q) = x > 0.5 ? 0.2f : 0.0f;
        if (isym != 0) {
          arrays.bvp_hist_b_asym(4, q) = static_cast<float>(0.1 * y);
          arrays.phi_hist_asym(4, q) = static_cast<float>(0.05 * std::cos(q));
        }
      }
      FsStepArgs a = step_args(2);
      a.MSTEADY = 1;
      a.SPLINES = splines;
      ASSERT_FALSE(pass([&] {
                     KINFSC(a);
                     if (splines) DYNFSC(a);
                     else DYNFSC_FD(a);
                   }).stopped);
      if (splines) {
        zeta = arrays.fs_hist_a, phi = arrays.phi_hist, zeta_a = arrays.fs_hist_a_asym, phi_a = arrays.phi_hist_asym;
        continue;
      }
      for (int q = 1; q <= arrays.ntot; ++q) {
        EXPECT_NEAR(arrays.fs_hist_a(5, q), zeta(5, q), 2e-6 * (1 + std::fabs(zeta(5, q)))) << "q " << q;
        EXPECT_NEAR(arrays.phi_hist(5, q), phi(5, q), 2e-6 * (1 + std::fabs(phi(5, q)))) << "q " << q;
        if (isym != 0) {
          EXPECT_NEAR(arrays.fs_hist_a_asym(5, q), zeta_a(5, q), 2e-6) << "q " << q;
          EXPECT_NEAR(arrays.phi_hist_asym(5, q), phi_a(5, q), 2e-6) << "q " << q;
        }
      }
    }
  }
}

// Linear fields: a stored wave (model 1) of uniform slope and velocity, an incident residual
// linear in the point, uniform propeller terms.
struct LinearSources : FsStepSources {
  LinearSources() {
    model = 1;
    present = true;
    prop_count = 1;
  }
  std::array<float, 2> stored_slope(int) const override { return {0.03f, -0.02f}; }
  std::array<float, 3> stored_vel(int) const override { return {0.4f, 0.25f, -0.1f}; }
  float stored_elev(int) const override { return 0.02f; }
  std::array<float, 2> lin_slope(float, float, float) const override { return {0.03f, -0.02f}; }
  std::array<float, 3> lin_uvw(float, float, float, float) const override { return {0.4f, 0.25f, -0.1f}; }
  float phieta(float x, float y, float z, float) const override { return 0.1f * x - 0.05f * y + 0.3f * z; }
  float prop_w(const std::array<float, 3>&, float, bool) const override { return 0.07f; }
  float prop_dphidt(const std::array<float, 3>&, float, const std::array<float, 3>& v, bool) const override {
    return 0.01f * v[0];
  }
};

// (x, y) turned by the yaw angle psi, in double precision.
std::array<double, 2> turned(double x, double y, double psi) {
  return {x * std::cos(psi) + y * std::sin(psi), y * std::cos(psi) - x * std::sin(psi)};
}
constexpr double kYaw5 = 0.1, kYaw3 = 0.2;  // sdis(5, 6) and sdis(3, 6)

struct Options {
  int ilin_surf, ifscond, ilin, convect, msteady, imotion, mode, ischeme;
};
std::string name(const Options& o) {
  return "ILIN_SURF " + std::to_string(o.ilin_surf) + " IFSCOND " + std::to_string(o.ifscond) + " ILIN " +
         std::to_string(o.ilin) + " CONVECT_TVG " + std::to_string(o.convect) + " MSTEADY " +
         std::to_string(o.msteady) + " imotion " + std::to_string(o.imotion) + " MODE " + std::to_string(o.mode) +
         " ISCHEME " + std::to_string(o.ischeme);
}
const std::vector<Options> kOptionTable = {
    {0, 0, 0, 0, 0, 0, 0, 1}, {0, 1, 0, 0, 1, 1, 0, 1}, {0, 1, 0, 0, 1, 0, 0, 1}, {0, 1, 0, 0, 1, 0, -1, 2},
    {1, 0, 1, 1, 1, 1, 0, 1}, {1, 1, 1, 0, 0, 1, 0, 2}, {2, 1, 1, 1, 0, 1, 0, 1}, {2, 0, 0, 0, 1, 0, 0, 2},
    {3, 1, 2, 1, 1, 1, 0, 1}, {3, 1, 2, 1, 1, 1, 0, 2}, {4, 0, 1, 1, 0, 0, -2, 1}, {4, 1, 0, 0, 1, 1, 0, 2},
    {5, 1, 3, 1, 1, 1, 0, 1}, {5, 0, 3, 0, 0, 1, 0, 2}, {2, 1, 1, 0, 1, 1, 0, 1},
};

constexpr double kWx = 0.8, kWy = -0.15, kBx = 0.12, kBy = 0.06;  // relative and base flow
constexpr double kSx = 0.4, kSy = -0.3;                              // elevation gradient
constexpr double kPx = -0.2, kPy = 0.5;                              // potential gradient
constexpr double kV[6] = {0.3, 0.1, -0.05, 0.02, 0.04, 0.2};         // mode velocities
constexpr double kD[6] = {0.01, -0.02, 0.03, 0.01, -0.01, 0.05};     // mode displacements
constexpr double kU[3] = {0.05, -0.03, 0.02};                        // disturbance velocity

// Row n of the matrix of handle h times the coefficients c(5, .) of a model of one sheet.
double row_times(int h, int n, const FArray<float, 2>& c, int q0 = 0) {
  const FsMatrices& m = fs_matrices.m;
  const FArray<double, 1>* vals[3] = {&m.fs_val1, &m.fs_val2, &m.fs_val3};
  double s = 0;
  for (int e = m.fs_ia(n); e < m.fs_ia(n + 1); ++e) s += (*vals[h - 1])(e) * c(5, q0 + m.fs_ja(e));
  return s;
}

class FsStepsLinearTest : public FsStepsTest {
 protected:
  FArray<float, 1> vel, dis;
  LinearSources sources;

  void fill_fields() {
    for (int j = 1; j <= 7; ++j)
      for (int i = 1; i <= 7; ++i) {
        const int q = 7 * (j - 1) + i;
        const double x = 0.2 * (i - 1.5), y = 0.2 * (j - 1.5);  // the coefficient's centre
        for (int l = 3; l <= 5; ++l) {
          arrays.fs_hist_c(l, q) = static_cast<float>((0.1 + kSx * x + kSy * y) / 64);
          arrays.bvp_hist_a(l, q) = static_cast<float>((0.2 + kPx * x + kPy * y) / 64);
        }
        arrays.fs_hist_a(3, q) = static_cast<float>(0.02 + 0.001 * q);
        arrays.fs_hist_a(4, q) = static_cast<float>(0.03 - 0.002 * q);
        arrays.fs_hist_a(5, q) = static_cast<float>(0.01 + 0.003 * q);
        arrays.phi_hist(4, q) = static_cast<float>(0.5 - 0.01 * q);
        arrays.bvp_hist_b(4, q) = static_cast<float>(0.1 + 0.004 * q);
        arrays.bvp_hist2(4, q) = static_cast<float>(0.002 * q);
        arrays.bbern(q) = static_cast<float>(0.05 + 0.001 * q);
        for (int c = 1; c <= 3; ++c) arrays.POT_HISTORY(5, c, q) = static_cast<float>(kU[c - 1]);
        for (int k = 1; k <= 6; ++k) {
          arrays.potnm1(k, q) = static_cast<float>(0.01 * k + 0.001 * q);
          arrays.potnm2(k, q) = static_cast<float>(-0.02 * k);
          arrays.v1loc(3, k, q) = static_cast<float>(0.03 * k);
          arrays.v2loc(3, k, q) = static_cast<float>(-0.01 * k);
        }
      }
    arrays.sdis(5, 6) = static_cast<float>(kYaw5);
    arrays.sdis(3, 6) = static_cast<float>(kYaw3);
    vel.resize(6);
    dis.resize(6);
    for (int k = 1; k <= 6; ++k) {
      vel(k) = static_cast<float>(kV[k - 1]);
      dis(k) = static_cast<float>(kD[k - 1]);
    }
  }
  FsStepArgs args_of(const Options& o) {
    FsStepArgs a = step_args(o.ischeme);
    a.ILIN_SURF = o.ilin_surf;
    a.IFSCOND = o.ifscond;
    a.ILIN = o.ilin;
    a.CONVECT_TVG = o.convect;
    a.MSTEADY = o.msteady;
    a.imotion = o.imotion;
    a.MODE = o.mode;
    a.t = 1.5f;
    a.sources = &sources;
    a.fs_mode_vel = &vel;
    a.motion_dis = &dis;
    return a;
  }
};

auto linear_flow() {
  return [](int, float& fvx, float& fvy, float& bf_vx, float& bf_vy) {
    fvx = static_cast<float>(kWx + kBx);
    fvy = static_cast<float>(kWy + kBy);
    bf_vx = static_cast<float>(kBx);
    bf_vy = static_cast<float>(kBy);
  };
}

// Wave model 1 takes the stored slope and velocity as they are; model 0 (the input components)
// turns the component velocity by the yaw angle, and the slopes too when ILIN is 3. At speed the
// elevation is stretched by the divergence of the relative flow, -SPEEDX (dvx/dx + dvy/dy) zeta4,
// the set-up's derivatives of the base flow per unit speed.
TEST_F(FsStepsLinearTest, KinematicRightHandSideFollowsEveryOption) {
  for (const double speed : {0.0, 0.25})
  for (const int model : {1, 0})
  for (const Options& o : kOptionTable) {
    SCOPED_TRACE(name(o) + " model " + std::to_string(model) + " SPEEDX " + std::to_string(speed));
    prepare(one_sheet(), o.ischeme, linear_flow());
    fill_fields();
    for (int q = 1; q <= grid.ntot; ++q) {
      arrays.fs_dvx_dx(q) = static_cast<float>(0.3 + 0.01 * q);
      arrays.fs_dvy_dy(q) = static_cast<float>(-0.1 + 0.02 * q);
    }
    sources.model = model;
    FsStepArgs a = args_of(o);
    a.SPEEDX = static_cast<float>(speed);
    ASSERT_FALSE(pass([&] { KINFSC(a); }).stopped);
    const auto S = model == 0 && o.ilin == 3 ? turned(0.03, -0.02, kYaw5) : std::array<double, 2>{0.03, -0.02};
    const auto U = model == 0 ? turned(0.4, 0.25, kYaw5) : std::array<double, 2>{0.4, 0.25};
    const bool slopes = o.ifscond == 1 || o.ilin_surf > 1;
    for (const int q : interior()) {
      const double x = grid.xct(1, q), y = grid.xct(2, q);
      double rate = kWx * kSx + kWy * kSy + arrays.bvp_hist_b(4, q);
      rate -= speed * (0.3 + 0.01 * q - 0.1 + 0.02 * q) * arrays.fs_hist_a(4, q);
      if (slopes && o.ifscond == 1 && (o.imotion == 1 || o.mode < 0)) rate -= kBx * S[0] + kBy * S[1];
      if (o.ilin > 0 && o.convect == 1) rate += kSx * (kV[0] - y * kV[5]) + kSy * (kV[1] + x * kV[5]);
      if (o.ilin_surf == 2 || o.ilin_surf == 3)
        rate -= (kU[0] + U[0]) * (kSx + S[0]) + (kU[1] + U[1]) * (kSy + S[1]);
      if (o.ilin_surf == 4 || o.ilin_surf == 5) rate -= U[0] * S[0] + U[1] * S[1];
      double M = 0.07;
      for (int k = 1; k <= 6; ++k)
        M += arrays.potnm1(k, q) * kV[k - 1] + arrays.potnm2(k, q) * (k == 6 && o.ilin > 0 ? 0.0 : kD[k - 1]);
      const double w = o.ischeme == 1 ? kDt : 2.0 * kDt;
      const double want = (o.ischeme == 1 ? arrays.fs_hist_a(4, q) : arrays.fs_hist_a(3, q)) + w * (rate + M);
      EXPECT_NEAR(row_times(3, q, arrays.fs_hist_c), want, 2e-5) << "q " << q;
      EXPECT_NEAR(arrays.fs_hist_a(5, q), want, 2e-5) << "q " << q;
    }
  }
}

// The dynamic right-hand side at interior coefficient q from the formulas, for the fields of
// fill_fields, the sources of the linear fields with wave model `model` and the nonlinear terms
// of option `nonlin` (the option itself in the spline variant).
double dynamic_rhs_want(const Options& o, int model, int q) {
  const auto uc = model == 0 && o.ilin == 3 ? turned(0.4, 0.25, kYaw3) : std::array<double, 2>{0.4, 0.25};
  const auto un = model == 0 ? turned(0.4, 0.25, kYaw5) : std::array<double, 2>{0.4, 0.25};
  const double uI[3] = {un[0], un[1], -0.1};
  const double x = grid.xct(1, q), y = grid.xct(2, q), z = grid.xct(3, q);
  double I5 = 0;
  if ((o.imotion == 1 || o.mode < 0) && o.ifscond == 1) I5 = -(uc[0] * kBx + uc[1] * kBy);
  EXPECT_NEAR(arrays.bvp_hist2(5, q), I5, 1e-7);
  const double P = 0.01 * kWx;
  double N = 0, R = 0;
  if (o.ilin_surf == 1 || o.ilin_surf == 3) {
    double s = 0;
    for (int k = 1; k <= 6; ++k)
      s += arrays.v1loc(3, k, q) * kV[k - 1] + arrays.v2loc(3, k, q) * (k == 6 && o.ilin > 0 ? 0.0 : kD[k - 1]);
    const double v[3] = {uI[0] + kU[0], uI[1] + kU[1], uI[2] + kU[2] + s};
    N = -(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]) / 2;
    R = 0.1 * x - 0.05 * y + 0.3 * z;
  }
  if (o.ilin_surf == 5) {
    N = -(uI[0] * uI[0] + uI[1] * uI[1] + uI[2] * uI[2]) / 2;
    R = 0.1 * x - 0.05 * y + 0.3 * (arrays.fs_hist_a(5, q) + 0.02);
  }
  const double K = o.ilin > 0 && o.convect == 1 ? (kV[0] - y * kV[5]) * kU[0] + (kV[1] + x * kV[5]) * kU[1] : 0;
  const double B = o.msteady != 0 ? arrays.bbern(q) : 0.0;
  const double z4 = arrays.fs_hist_a(4, q), z5 = arrays.fs_hist_a(5, q), I4 = arrays.bvp_hist2(4, q);
  const double F = o.ischeme == 1 ? -z5 - B + I5 - P + N - R + K
                                  : (-(z4 + z5) + kWx * kPx + kWy * kPy + I4 + I5) / 2 - B - P + N - R + K;
  return arrays.phi_hist(4, q) + kDt * F;
}

// Model 0 turns the component velocity of the convective term by the yaw angle of level 3 when
// ILIN is 3, that of the nonlinear terms always by the yaw angle of level 5.
TEST_F(FsStepsLinearTest, DynamicRightHandSideFollowsEveryOption) {
  for (const int model : {1, 0})
  for (const Options& o : kOptionTable) {
    SCOPED_TRACE(name(o) + " model " + std::to_string(model));
    prepare(one_sheet(), o.ischeme, linear_flow());
    fill_fields();
    sources.model = model;
    FsStepArgs a = args_of(o);
    ASSERT_FALSE(pass([&] { KINFSC(a); }).stopped);  // fs_mode_dis of the pass
    for (int q = 1; q <= arrays.ntot; ++q) arrays.fs_hist_a(5, q) = static_cast<float>(0.01 + 0.003 * q);
    ASSERT_FALSE(pass([&] { DYNFSC(a); }).stopped);
    for (const int q : interior())
      EXPECT_NEAR(row_times(dynfsc_handle(0, 0), q, arrays.bvp_hist_a), dynamic_rhs_want(o, model, q), 2e-5)
          << "q " << q;
  }
}

// At rest the banded step solves with CMAT alone, so the right-hand side becomes the new
// potential at the collocation points. Option 5 takes the nonlinear terms of options 1 and 3 at
// the points as they stand, and option 6 (here with a stream-function wave whose terms do not
// vanish) has no stream-function term: it is option 0.
TEST_F(FsStepsLinearTest, BandedDynamicRightHandSideFollowsEveryOption) {
  struct Stream : LinearSources {
    explicit Stream(int m) { model = m; }
    std::array<float, 3> dvel_stream(float, float, float, float) const override { return {0.2f, -0.1f, 0.05f}; }
    std::array<float, 3> acc_stream(float, float, float, float) const override { return {0.0f, 0.0f, 0.3f}; }
    float phixx_stream(float, float, float, float) const override { return -0.15f; }
  };
  std::vector<Options> table = kOptionTable;
  table.push_back({6, 1, 1, 1, 1, 1, 0, 1});
  table.push_back({6, 0, 1, 0, 1, 1, 0, 2});
  for (const int model : {1, 0})
  for (const Options& o : table) {
    SCOPED_TRACE(name(o) + " model " + std::to_string(model));
    prepare(one_sheet(), o.ischeme, linear_flow());
    factorise_band(0.0f, o.ischeme);
    fill_fields();
    Stream src(o.ilin_surf == 6 ? 7 : model);
    FsStepArgs a = args_of(o);
    a.sources = &src;
    a.SPLINES = false;
    ASSERT_FALSE(pass([&] { KINFSC(a); }).stopped);
    for (int q = 1; q <= arrays.ntot; ++q) arrays.fs_hist_a(5, q) = static_cast<float>(0.01 + 0.003 * q);
    ASSERT_FALSE(pass([&] { DYNFSC_FD(a); }).stopped);
    Options as = o;
    as.ilin_surf = o.ilin_surf == 5 ? 3 : o.ilin_surf == 6 ? 0 : o.ilin_surf;
    for (const int q : interior())
      EXPECT_NEAR(arrays.phi_hist(5, q), dynamic_rhs_want(as, o.ilin_surf == 6 ? 1 : model, q), 2e-5) << "q " << q;
  }
}

TEST_F(FsStepsTest, HandleOfTheDynamicSolveFollowsTheStage) {
  // a Runge-Kutta start step: the motion step has advanced rk_stage to 1..4 in its passes
  struct Case {
    int multistep, stage, handle;
  };
  for (const Case c : {Case{0, 1, 1}, Case{0, 2, 2}, Case{0, 3, 2}, Case{0, 4, 1}, Case{1, 2, 1}, Case{1, 3, 1},
                       Case{0, 0, 1}}) {
    EXPECT_EQ(dynfsc_handle(c.multistep, c.stage), c.handle) << c.multistep << " " << c.stage;
  }
  // and the pass solves with it: H2 and H1 give different potentials under a relative flow
  prepare(one_sheet(), 1, uniform_flow(0.7f, 0.0f));
  for (int q = 1; q <= arrays.ntot; ++q) arrays.fs_hist_a(5, q) = static_cast<float>(0.01 * q);
  for (const int stage : {2, 4}) {
    FsStepArgs a = step_args(1);
    a.rk_stage = stage;
    ASSERT_FALSE(pass([&] { DYNFSC(a); }).stopped);
    const int h = dynfsc_handle(0, stage);
    EXPECT_EQ(fs_steps.last_handle, h);
    for (const int q : interior())
      EXPECT_NEAR(row_times(h, q, arrays.bvp_hist_a), -kDt * arrays.fs_hist_a(5, q), 1e-6) << "stage " << stage;
  }
}

// A stored wave whose slope and velocity differ at every point and its mirror.
struct PointSources : FsStepSources {
  std::vector<std::array<float, 2>> slope;
  std::vector<std::array<float, 3>> vel;
  PointSources() {
    model = 1;
    present = true;
  }
  std::array<float, 2> stored_slope(int e) const override { return slope[static_cast<std::size_t>(e - 1)]; }
  std::array<float, 3> stored_vel(int e) const override { return vel[static_cast<std::size_t>(e - 1)]; }
};

// Fields without symmetry in y, at the physical point (x, y) of either half.
double f_zeta(double x, double y) { return 0.1 + 0.4 * x - 0.3 * y + 0.2 * x * y; }
double f_phi(double x, double y) { return -0.2 + 0.1 * x + 0.5 * y - 0.3 * x * y; }
double f_w(double x, double y) { return 0.05 + 0.3 * y - 0.1 * x; }
std::array<double, 2> f_vel(double x, double y) { return {0.05 + 0.1 * y, -0.03 + 0.2 * x + 0.1 * y}; }
std::array<float, 2> f_slope(double x, double y) {
  return {static_cast<float>(0.03 + 0.02 * y), static_cast<float>(-0.02 + 0.01 * x)};
}
std::array<float, 3> f_uI(double x, double y) {
  return {static_cast<float>(0.4 - 0.1 * y), static_cast<float>(0.25 + 0.05 * x), -0.1f};
}

// The steps of the half model (isym 1) on one sheet: the symmetric plus the antisymmetric problem
// give the step of the same sheet as a full model with the fields of y >= 0, their difference the
// step of the full model with the mirror image of the fields of y <= 0.
// The new elevation and potential of a step at the points: on the half model (side 0)
// the symmetric problem plus and minus the antisymmetric one, point by point, else the one problem.
struct StepValues {
  std::vector<double> zeta, phi;
};
StepValues step_values(int side, const std::vector<int>& points) {
  StepValues r;
  for (const int q : points) {
    const double zs = arrays.fs_hist_a(5, q), ps = row_times(1, q, arrays.bvp_hist_a);
    if (side == 0) {
      r.zeta.push_back(zs + arrays.fs_hist_a_asym(5, q));
      r.zeta.push_back(zs - arrays.fs_hist_a_asym(5, q));
      r.phi.push_back(ps + row_times(1, q, arrays.bvp_hist_a_asym));
      r.phi.push_back(ps - row_times(1, q, arrays.bvp_hist_a_asym));
    } else {
      r.zeta.push_back(zs);
      r.phi.push_back(ps);
    }
  }
  return r;
}

TEST_F(FsStepsTest, SymmetricAndAntisymmetricProblemsReproduceTheFullModel) {
  const auto flow = [](int, float& fvx, float& fvy, float& bf_vx, float& bf_vy) {
    fvx = 0.9f;
    fvy = 0.0f;
    bf_vx = 0.1f;
    bf_vy = 0.0f;
  };
  // side: 0 the half model, +1 the fields at P, -1 the mirror image of the fields at P'
  using Result = StepValues;
  auto run_side = [&](int side) {
    prepare(one_sheet(side == 0 ? 1 : 0), 2, flow);
    const int nt = arrays.ntot;
    PointSources src;
    src.slope.resize(static_cast<std::size_t>(2 * nt));
    src.vel.resize(static_cast<std::size_t>(2 * nt));
    for (int j = 1; j <= 7; ++j)
      for (int i = 1; i <= 7; ++i) {
        const int q = 7 * (j - 1) + i;
        const auto z = static_cast<std::size_t>(q - 1);
        const double x = 0.2 * (i - 1.5), y = 0.2 * (j - 1.5) + 0.1;  // y > 0 on the sheet
        const double ym = -y;
        auto both = [&](double p, double m, float& sym, float& anti, bool odd) {
          if (side == 0) {
            sym = static_cast<float>(odd ? (p - m) / 2 : (p + m) / 2);
            if (nt == arrays.ntota) anti = static_cast<float>(odd ? (p + m) / 2 : (p - m) / 2);
          } else {
            sym = static_cast<float>(side > 0 ? p : (odd ? -m : m));
          }
        };
        float dummy = 0;
        for (int l = 3; l <= 4; ++l) {
          both(f_zeta(x, y) / 64, f_zeta(x, ym) / 64, arrays.fs_hist_c(l, q),
               side == 0 ? arrays.fs_hist_c_asym(l, q) : dummy, false);
          both(f_phi(x, y) / 64, f_phi(x, ym) / 64, arrays.bvp_hist_a(l, q), side == 0 ? arrays.bvp_hist_a_asym(l, q) : dummy,
               false);
          both(f_zeta(x, y), f_zeta(x, ym), arrays.fs_hist_a(l, q), side == 0 ? arrays.fs_hist_a_asym(l, q) : dummy, false);
        }
        both(f_phi(x, y), f_phi(x, ym), arrays.phi_hist(4, q), side == 0 ? arrays.phi_hist_asym(4, q) : dummy, false);
        both(f_w(x, y), f_w(x, ym), arrays.bvp_hist_b(4, q), side == 0 ? arrays.bvp_hist_b_asym(4, q) : dummy, false);
        const auto vp = f_vel(x, y), vm = f_vel(x, ym);
        both(vp[0], vm[0], arrays.POT_HISTORY(5, 1, q), side == 0 ? arrays.POT_HISTORY_ASYM(5, 1, q) : dummy, false);
        both(vp[1], vm[1], arrays.POT_HISTORY(5, 2, q), side == 0 ? arrays.POT_HISTORY_ASYM(5, 2, q) : dummy, true);
        arrays.fs_damp(q) = i > 4 ? 0.4f : 0.0f;
        arrays.bbern(q) = static_cast<float>(0.01 * x);
        const auto sp = f_slope(x, y), sm = f_slope(x, ym);
        const auto up = f_uI(x, y), um = f_uI(x, ym);
        if (side == 0) {
          src.slope[z] = sp;
          src.slope[z + static_cast<std::size_t>(nt)] = sm;
          src.vel[z] = up;
          src.vel[z + static_cast<std::size_t>(nt)] = um;
        } else if (side > 0) {
          src.slope[z] = sp;
          src.vel[z] = up;
        } else {
          src.slope[z] = {sm[0], -sm[1]};
          src.vel[z] = {um[0], -um[1], um[2]};
        }
      }
    // surge and sway of the frame (sway changes sign in the mirror image)
    FArray<float, 1> vel(6);
    vel(1) = 0.3f;
    vel(2) = side < 0 ? -0.1f : 0.1f;
    FsStepArgs a = step_args(2);
    a.ILIN_SURF = 2;  // the convective nonlinear term of the kinematic step
    a.MSTEADY = 1;
    a.ILIN = 1;
    a.CONVECT_TVG = 1;
    a.fs_mode_vel = &vel;
    a.sources = &src;
    EXPECT_FALSE(pass([&] {
                   KINFSC(a);
                   DYNFSC(a);
                 }).stopped);
    return step_values(side, interior());
  };
  const Result half = run_side(0), plus = run_side(1), minus = run_side(-1);
  ASSERT_EQ(half.zeta.size(), 2 * plus.zeta.size());
  for (std::size_t k = 0; k < plus.zeta.size(); ++k) {
    EXPECT_NEAR(half.zeta[2 * k], plus.zeta[k], 2e-6) << "point " << k;
    EXPECT_NEAR(half.zeta[2 * k + 1], minus.zeta[k], 2e-6) << "mirror point " << k;
    // the steady term belongs to the symmetric problem alone, so both sides carry it once
    EXPECT_NEAR(half.phi[2 * k], plus.phi[k], 2e-6) << "point " << k;
    EXPECT_NEAR(half.phi[2 * k + 1], minus.phi[k], 2e-6) << "mirror point " << k;
  }
}

// The wave of the half/full comparison: analytic fields without symmetry in y at the physical
// point (x, y, z) of either half, for the input components (model 0: slope, velocity and
// residual by point), the stored entries of the other models, and the kinematics of the extreme
// and stream-function waves. side -1 answers with the mirror image of the fields.
struct MirroredWave : FsStepSources {
  int side = 0;
  std::vector<std::array<float, 2>> slope;
  std::vector<std::array<float, 3>> vel;
  std::vector<float> elev;
  static std::array<float, 2> f_s(double x, double y) {
    return {static_cast<float>(0.03 + 0.02 * y - 0.01 * x), static_cast<float>(-0.02 + 0.01 * x + 0.04 * y)};
  }
  static std::array<float, 3> f_u(double x, double y, double z) {
    return {static_cast<float>(0.4 - 0.1 * y + 0.2 * z), static_cast<float>(0.25 + 0.05 * x - 0.15 * y - 0.1 * z),
            static_cast<float>(-0.1 + 0.03 * y + 0.3 * z)};
  }
  static float f_eta(double x, double y) { return static_cast<float>(0.05 + 0.02 * x - 0.03 * y); }
  static float f_ph(double x, double y, double z) { return static_cast<float>(0.02 + 0.05 * x - 0.04 * y + 0.1 * z); }
  // the field at (x, y) as this side sees it: the mirror image turns the y components
  double ys(double y) const { return side < 0 ? -y : y; }
  float fy(float v) const { return side < 0 ? -v : v; }
  std::array<float, 2> stored_slope(int e) const override { return slope[static_cast<std::size_t>(e - 1)]; }
  std::array<float, 3> stored_vel(int e) const override { return vel[static_cast<std::size_t>(e - 1)]; }
  float stored_elev(int e) const override { return elev[static_cast<std::size_t>(e - 1)]; }
  std::array<float, 2> lin_slope(float x, float y, float) const override {
    const auto s = f_s(x, ys(y));
    return {s[0], fy(s[1])};
  }
  std::array<float, 3> lin_uvw(float x, float y, float z, float) const override {
    const auto u = f_u(x, ys(y), z);
    return {u[0], fy(u[1]), u[2]};
  }
  float phieta(float x, float y, float z, float) const override { return f_ph(x, ys(y), z); }
  std::array<float, 3> vel_nonlin(float x, float y, float z, float t) const override { return lin_uvw(x, y, z, t); }
  // the stream-function wave's z derivative of the velocity, its acceleration and phi_xx: the y
  // components odd in y, the others and phi_xx even
  static std::array<float, 3> f_dv(double x, double y, double z) {
    return {static_cast<float>(0.2 + 0.05 * x - 0.03 * y + 0.1 * z),
            static_cast<float>(-0.1 + 0.04 * x + 0.06 * y - 0.05 * z),
            static_cast<float>(0.05 - 0.02 * x + 0.07 * y + 0.02 * z)};
  }
  std::array<float, 3> dvel_stream(float x, float y, float z, float) const override {
    const auto d = f_dv(x, ys(y), z);
    return {d[0], fy(d[1]), d[2]};
  }
  std::array<float, 3> acc_stream(float x, float y, float z, float) const override {
    const double yy = ys(y);
    return {static_cast<float>(0.1 * x), fy(static_cast<float>(0.2 - 0.1 * yy)),
            static_cast<float>(0.3 + 0.05 * x + 0.08 * yy - 0.1 * z)};
  }
  float phixx_stream(float x, float y, float z, float) const override {
    return static_cast<float>(-0.15 + 0.03 * x + 0.05 * ys(y) + 0.02 * z);
  }
};

// The half model (isym 1) against the full model for every nonlinear option of both steps and
// the wave models of distinct paths (0 the input components, 1 the stored entries of the wave
// object, 6 and 7 the kinematics at the incident surface, 7 with option 6 the stream-function
// terms), in oblique waves with surge, sway, heave, roll, pitch and yaw velocities and
// displacements of the frame, the incident convective terms and the moving-frame terms on: the
// symmetric plus the antisymmetric problem give the step of the same sheet as a full model with
// the fields of y >= 0, their difference the step of the full model with the mirror image of the
// fields of y <= 0.
TEST_F(FsStepsTest, HalfModelMatchesTheFullModelForEveryNonlinearOption) {
  struct Case {
    int ilin_surf, model, ischeme;
  };
  const std::vector<Case> cases = {{0, 0, 1}, {0, 1, 2}, {1, 0, 1}, {1, 1, 2}, {2, 0, 2}, {2, 1, 1}, {3, 0, 1},
                                   {3, 1, 2}, {4, 0, 1}, {4, 1, 2}, {4, 6, 1}, {4, 7, 2}, {5, 6, 1}, {5, 7, 2},
                                   {5, 1, 1}, {6, 7, 1}, {6, 7, 2}};
  const auto flow = [](int q, float& fvx, float& fvy, float& bf_vx, float& bf_vy) {
    fvx = 0.9f + 0.001f * static_cast<float>(q);
    fvy = 0.02f;
    bf_vx = 0.1f;
    bf_vy = 0.05f;
  };
  using Result = StepValues;
  for (const Case& c : cases) {
    SCOPED_TRACE("ILIN_SURF " + std::to_string(c.ilin_surf) + " model " + std::to_string(c.model) + " ISCHEME " +
                 std::to_string(c.ischeme));
    auto run_side = [&](int side) {
      prepare(one_sheet(side == 0 ? 1 : 0), c.ischeme, flow);
      const int nt = arrays.ntot;
      MirroredWave src;
      src.model = c.model;
      src.present = true;
      src.side = side;
      const std::size_t ne = static_cast<std::size_t>(2 * nt);
      src.slope.resize(ne), src.vel.resize(ne), src.elev.resize(ne);
      auto& pos = panel_model::kinematics.xct_pos;
      if (side == 0)  // the mirror points of the half model
        for (int e = 1; e <= nt; ++e) pos(1, e + nt) = pos(1, e), pos(2, e + nt) = -pos(2, e), pos(3, e + nt) = pos(3, e);
      for (int j = 1; j <= 7; ++j)
        for (int i = 1; i <= 7; ++i) {
          const int q = 7 * (j - 1) + i;
          const auto z = static_cast<std::size_t>(q - 1);
          const double x = 0.2 * (i - 1.5), y = 0.2 * (j - 1.5) + 0.1, ym = -y;
          auto both = [&](double p, double m, float& sym, float& anti, bool odd) {
            if (side == 0) {
              sym = static_cast<float>(odd ? (p - m) / 2 : (p + m) / 2);
              anti = static_cast<float>(odd ? (p + m) / 2 : (p - m) / 2);
            } else {
              sym = static_cast<float>(side > 0 ? p : (odd ? -m : m));
            }
          };
          float dummy = 0;
          // the antisymmetric entry, reached only on the half model (a full model's arrays have one)
          auto anti_of = [&](auto& a, auto... at) -> float& { return side == 0 ? a(at...) : dummy; };
          for (int l = 3; l <= 5; ++l) {
            both(f_zeta(x, y) / 64, f_zeta(x, ym) / 64, arrays.fs_hist_c(l, q), anti_of(arrays.fs_hist_c_asym, l, q),
                 false);
            both(f_phi(x, y) / 64, f_phi(x, ym) / 64, arrays.bvp_hist_a(l, q), anti_of(arrays.bvp_hist_a_asym, l, q), false);
            both(0.5 * f_zeta(x, y), 0.5 * f_zeta(x, ym), arrays.fs_hist_a(l, q), anti_of(arrays.fs_hist_a_asym, l, q),
                 false);
          }
          both(f_phi(x, y), f_phi(x, ym), arrays.phi_hist(4, q), anti_of(arrays.phi_hist_asym, 4, q), false);
          both(f_w(x, y), f_w(x, ym), arrays.bvp_hist_b(4, q), anti_of(arrays.bvp_hist_b_asym, 4, q), false);
          both(0.01 * x, 0.01 * x, arrays.bvp_hist2(4, q), anti_of(arrays.bvp_hist2_asym, 4, q), false);
          const auto vp = f_vel(x, y), vm = f_vel(x, ym);
          both(vp[0], vm[0], arrays.POT_HISTORY(5, 1, q), anti_of(arrays.POT_HISTORY_ASYM, 5, 1, q), false);
          both(vp[1], vm[1], arrays.POT_HISTORY(5, 2, q), anti_of(arrays.POT_HISTORY_ASYM, 5, 2, q), true);
          both(0.02 + 0.1 * y, 0.02 - 0.1 * y, arrays.POT_HISTORY(5, 3, q), anti_of(arrays.POT_HISTORY_ASYM, 5, 3, q), false);
          arrays.fs_damp(q) = i > 4 ? 0.4f : 0.0f;
          arrays.bbern(q) = static_cast<float>(0.01 * x);
          // mode terms by point: a symmetric mode (odd k) is even in y, an antisymmetric one odd;
          // the sheet carries the values of y > 0 on every side, the sign of the mirror image is
          // that of the mode's velocity
          for (int k = 1; k <= 6; ++k) {
            arrays.potnm1(k, q) = static_cast<float>(0.02 * k + 0.01 * x);
            arrays.potnm2(k, q) = static_cast<float>(0.01 * k - 0.02 * y);
            arrays.v1loc(3, k, q) = static_cast<float>(0.03 * k + 0.02 * y);
            arrays.v2loc(3, k, q) = static_cast<float>(0.01 * (7 - k) + 0.01 * x);
          }
          // the stored wave at the point and (half model) at its mirror, or the mirror image
          auto store = [&](std::size_t e, double px, double py, bool mirror) {
            const auto s2 = MirroredWave::f_s(px, py);
            const auto u3 = MirroredWave::f_u(px, py, 0.0);
            src.slope[e] = {s2[0], mirror ? -s2[1] : s2[1]};
            src.vel[e] = {u3[0], mirror ? -u3[1] : u3[1], u3[2]};
            src.elev[e] = MirroredWave::f_eta(px, py);
          };
          const auto P = panel_model::kinematics.xct_pos;
          const double px = P(1, q), py = P(2, q);
          if (side == 0) {
            store(z, px, py, false);
            store(z + static_cast<std::size_t>(nt), px, -py, false);
          } else {
            store(z, px, side > 0 ? py : -py, side < 0);
          }
        }
      // the frame's velocities and displacements; those of the antisymmetric modes (sway, roll,
      // yaw) change sign in the mirror image
      FArray<float, 1> vel(6), dis(6);
      const float v[6] = {0.3f, 0.1f, 0.05f, 0.02f, 0.03f, 0.2f}, d[6] = {0.1f, 0.05f, 0.02f, 0.01f, 0.015f, 0.0f};
      for (int k = 1; k <= 6; ++k) {
        const float s = side < 0 && k % 2 == 0 ? -1.0f : 1.0f;
        vel(k) = s * v[k - 1];
        dis(k) = s * d[k - 1];
      }
      FsStepArgs a = moving_step_args(c.ischeme, c.ilin_surf, 1, vel, dis, src);
      EXPECT_FALSE(pass([&] {
                     KINFSC(a);
                     DYNFSC(a);
                   }).stopped);
      return step_values(side, interior());
    };
    const Result half = run_side(0), plus = run_side(1), minus = run_side(-1);
    ASSERT_EQ(half.zeta.size(), 2 * plus.zeta.size());
    int off_zeta = 0, off_phi = 0;
    for (std::size_t k = 0; k < plus.zeta.size(); ++k) {
      off_zeta += std::fabs(half.zeta[2 * k] - plus.zeta[k]) > 2e-6;
      off_zeta += std::fabs(half.zeta[2 * k + 1] - minus.zeta[k]) > 2e-6;
      off_phi += std::fabs(half.phi[2 * k] - plus.phi[k]) > 2e-6;
      off_phi += std::fabs(half.phi[2 * k + 1] - minus.phi[k]) > 2e-6;
    }
    EXPECT_EQ(off_zeta, 0) << "kinematic step: first point " << half.zeta[0] << " " << plus.zeta[0] << ", mirror "
                           << half.zeta[1] << " " << minus.zeta[0];
    EXPECT_EQ(off_phi, 0) << "dynamic step: first point " << half.phi[0] << " " << plus.phi[0] << ", mirror "
                          << half.phi[1] << " " << minus.phi[0];
  }
}

// Transom rows at speed: the kinematic step takes D - E + transom_z; the dynamic step without
// waves transom_z plus the steady term of the neighbour across the edge, with waves the edge
// value of the potential stepped on.
TEST_F(FsStepsTest, TransomRowsTakeTheEdgeValues) {
  struct Sources : FsStepSources {
    float transom_value(int q, bool anti, float, const FsStepArrays& m) const override {
      return anti ? -0.01f * q : 0.02f * q + m.transom_z(q);
    }
  };
  for (const bool waves : {false, true}) {
    SCOPED_TRACE(waves ? "waves" : "no waves");
    pf::Model m = transom_model();
    prepare(m, 1, varied_flow, 1.0f);
    Sources src;
    src.present = waves;
    for (int q = 1; q <= arrays.ntot; ++q) {
      arrays.bbern(q) = static_cast<float>(0.1 + 0.01 * q);
      arrays.bvp_hist_a(3, q) = static_cast<float>(0.01 * std::sin(q));
      arrays.bvp_hist_a(4, q) = static_cast<float>(0.02 * std::cos(q));
    }
    for (int q = 1; q <= 49; ++q) arrays.bvp_hist_a(5, q) = arrays.phi_hist(5, q) = -9.0f;  // the mixed solve's
    FsStepArgs a = step_args(1);
    a.SPEEDX = 1.0f;
    a.sources = &src;
    ASSERT_FALSE(pass([&] {
                   KINFSC(a);
                   DYNFSC(a);
                 }).stopped);
    constexpr int q0 = 49;  // the hull sheet comes first
    int transoms = 0;
    for (int q = q0 + 1; q <= arrays.ntot; ++q) {
      const auto& L = grid.fs_edge_links;
      if (L(1, q) == 0) continue;
      ++transoms;
      const int n = q - q0;
      EXPECT_NEAR(row_times(3, n, arrays.fs_hist_c, q0), 0.02 * q + arrays.transom_z(q), 1e-5) << "q " << q;
      double want;
      if (!waves) {
        const int nu = grid.NP1(2);
        const int across[4] = {q + 1, q - nu, q - 1, q + nu};
        want = arrays.transom_z(q) + arrays.bbern(across[L(2, q) - 1]);
      } else {
        double v[2] = {0, 0};
        const double E = arrays.transom_wt(q);
        for (int lev = 3; lev <= 4; ++lev)
          for (int k = 1; k <= 9; ++k)
            v[lev - 3] += (1 - E) * bs_edge_w0[k - 1][L(5, q) - 1] * arrays.bvp_hist_a(lev, grid.spline_stencil(k, L(3, q))) +
                          E * bs_edge_w0[k - 1][L(6, q) - 1] * arrays.bvp_hist_a(lev, grid.spline_stencil(k, L(4, q)));
        want = v[1] + kDt * (v[1] - v[0]);
      }
      EXPECT_NEAR(row_times(1, n, arrays.bvp_hist_a, q0), want, 1e-5) << "q " << q;
    }
    EXPECT_EQ(transoms, 4);
    // hull sheets: zero elevation, and zero potential for a sheet of type 1 only
    for (int q = 1; q <= q0; ++q) {
      EXPECT_EQ(arrays.fs_hist_c(5, q), 0.0f);
      EXPECT_EQ(arrays.fs_hist_a(5, q), 0.0f);
      EXPECT_EQ(arrays.bvp_hist_a(5, q), -9.0f);  // type 2: left alone
      EXPECT_EQ(arrays.phi_hist(5, q), -9.0f);
    }
  }
}

TEST_F(FsStepsTest, FailedSolveStopsWithTheSolversCodeAndAFailureStatus) {
  prepare(one_sheet(), 1, uniform_flow(0, 0));
  FS_DSS_RELEASE(6);
  for (const bool kinematic : {true, false}) {
    const auto out = listing_capture::run([&](int lis) {
      FsStepArgs a = step_args(1);
      a.lis = lis;
      if (kinematic) KINFSC(a);
      else DYNFSC(a);
    });
    EXPECT_TRUE(out.stopped);
    EXPECT_EQ(out.status, 1);
    EXPECT_EQ(out.text.rfind(" MKL_DSS Solver returned error code ", 0), 0u) << out.text;
    EXPECT_NE(out.text.find("\n Error code -3 is that of SuiteSparse KLU, the sparse solver of this build\n"),
              std::string::npos)
        << out.text;
  }
}

// Filter steps smooth the solved coefficients of every free-surface sheet with the run's filter
// and take the collocation values from the smoothed ones; other steps file them as solved.
TEST_F(FsStepsTest, FilterStepsSmoothTheSolvedCoefficients) {
  for (const bool three_point : {false, true}) {
    SCOPED_TRACE(three_point ? "three-point filter" : "seven-point filter");
    prepare(one_sheet(), 1, uniform_flow(0, 0));
    arrays.fs_filter.filter_3p = three_point;
    arrays.fs_filter.damp_filter = 0.2f;
    for (int q = 1; q <= arrays.ntot; ++q) {
      arrays.bvp_hist_b(4, q) = static_cast<float>((q % 2 == 0 ? 1.0 : -1.0) + 0.01 * q);
      arrays.fs_hist_a(5, q) = static_cast<float>(0.02 * std::cos(q));
    }
    FsStepArgs a = step_args(1);
    for (const bool kinematic : {true, false}) {
      SCOPED_TRACE(kinematic ? "kinematic" : "dynamic");
      auto& coef = kinematic ? arrays.fs_hist_c : arrays.bvp_hist_a;
      auto& val = kinematic ? arrays.fs_hist_a : arrays.phi_hist;
      const auto call = [&] {
        if (kinematic) KINFSC(a);
        else DYNFSC(a);
      };
      a.filter_step_flag = 0;
      ASSERT_FALSE(pass(call).stopped);
      FArray<float, 1> want(arrays.ntot), want_val(arrays.ntot), raw(arrays.ntot);
      for (int q = 1; q <= arrays.ntot; ++q) raw(q) = want(q) = coef(5, q);
      if (three_point) panel_model::SHEET_FILTER_3P(0, 7, 7, want, 0.2f);
      else panel_model::SHEET_FILTER_7P(0, 7, 7, want);
      panel_model::SPLINE_AT_COLLOCATION(grid.npatch, grid.NP1, grid.NP2, grid.spline_stencil, grid.indom, want,
                                         want_val);
      a.filter_step_flag = 1;
      ASSERT_FALSE(pass(call).stopped);
      double changed = 0;
      for (int q = 1; q <= arrays.ntot; ++q) {
        EXPECT_EQ(coef(5, q), want(q)) << "q " << q;
        EXPECT_EQ(val(5, q), want_val(q)) << "q " << q;
        changed = std::max(changed, std::fabs(static_cast<double>(want(q)) - raw(q)));
      }
      EXPECT_GT(changed, 1e-6);  // the filter has something to smooth
    }
  }
}

// Two passes' new levels, equal bit for bit, and a pass that has moved the fields.
void expect_same_moved_fields(const std::vector<float>& want, const std::vector<float>& got) {
  ASSERT_EQ(got.size(), want.size());
  double largest = 0;
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i], want[i]) << "entry " << i;
    largest = std::max(largest, std::fabs(static_cast<double>(want[i])));
  }
  EXPECT_GT(largest, 1e-4);
}

// The steps keep the stencils of the grid between passes: after passes on another grid (a
// different sheet table) a pass gives, bit for bit, what it gives on a fresh start.
TEST_F(FsStepsTest, APassOnANewGridMatchesAFreshStart) {
  const auto fields = [] {
    for (int q = 1; q <= arrays.ntot; ++q) {
      const float s = std::sin(0.37f * static_cast<float>(q)), c = std::cos(0.23f * static_cast<float>(q));
      arrays.bvp_hist_b(4, q) = 0.1f * s;
      arrays.fs_hist_c(4, q) = 0.02f * c;
      arrays.bvp_hist_a(4, q) = 0.03f * s * c;
      arrays.fs_hist_a(4, q) = arrays.fs_hist_a(3, q) = 0.01f * c;
      arrays.phi_hist(4, q) = 0.02f * s;
    }
  };
  const auto new_levels = [] {
    std::vector<float> out;
    for (int q = 1; q <= arrays.ntot; ++q)
      out.insert(out.end(), {arrays.fs_hist_a(5, q), arrays.fs_hist_c(5, q), arrays.phi_hist(5, q), arrays.bvp_hist_a(5, q)});
    return out;
  };
  FsStepArgs a = step_args(2);
  const auto step = [&] {
    KINFSC(a);
    DYNFSC(a);
  };
  prepare(one_sheet(), 2, uniform_flow(0.8f, 0.1f));
  fields();
  ASSERT_FALSE(pass(step).stopped);
  prepare(two_sheet_model(), 2, uniform_flow(0.8f, 0.1f));
  fields();
  ASSERT_FALSE(pass(step).stopped);
  const std::vector<float> kept = new_levels();
  fs_steps = {};
  prepare(two_sheet_model(), 2, uniform_flow(0.8f, 0.1f));
  fields();
  ASSERT_FALSE(pass(step).stopped);
  const std::vector<float> fresh = new_levels();
  expect_same_moved_fields(fresh, kept);
}

// The steps read and write the solver arrays they are handed, not the solver's module: a pass
// on a copy of the arrays, with the module cleared, files in the copy bit for bit what the same
// pass files in the module.
TEST_F(FsStepsTest, APassWorksOnTheArraysItIsHanded) {
  prepare(two_sheet_model(), 2, uniform_flow(0.8f, 0.1f));
  for (int q = 1; q <= arrays.ntot; ++q) {
    const float s = std::sin(0.41f * static_cast<float>(q)), c = std::cos(0.19f * static_cast<float>(q));
    arrays.bvp_hist_b(4, q) = 0.1f * s;
    arrays.fs_hist_c(4, q) = 0.02f * c;
    arrays.bvp_hist_a(4, q) = 0.03f * s * c;
    arrays.fs_hist_a(4, q) = arrays.fs_hist_a(3, q) = 0.01f * c;
    arrays.phi_hist(4, q) = 0.02f * s;
  }
  const auto new_levels = [](const SolverArraysModule& m) {
    std::vector<float> out;
    for (int q = 1; q <= m.ntot; ++q)
      out.insert(out.end(), {m.fs_hist_a(5, q), m.fs_hist_c(5, q), m.phi_hist(5, q), m.bvp_hist_a(5, q)});
    return out;
  };
  SolverArraysModule copy = arrays;
  FsStepArgs a = step_args(2);
  ASSERT_FALSE(pass([&] {
                 KINFSC(a);
                 DYNFSC(a);
               }).stopped);
  const std::vector<float> want = new_levels(arrays);
  const SolverArraysModule kept = arrays;
  arrays = {};
  fs_steps = {};
  const FsStepArrays bound = fs_step_arrays(copy);
  a.arrays = &bound;
  ASSERT_FALSE(pass([&] {
                 KINFSC(a);
                 DYNFSC(a);
               }).stopped);
  arrays = kept;
  const std::vector<float> got = new_levels(copy);
  expect_same_moved_fields(want, got);
}

// The stencil runs follow the build of the grid's stencils, not where they lie: the same model
// read again (its arrays may take the freed memory) is walked under its new build.
TEST_F(FsStepsTest, StencilRunsFollowEachBuildOfTheStencils) {
  FsStepArgs a = step_args(2);
  std::uint64_t last = 0;
  for (int k = 0; k < 2; ++k) {
    prepare(two_sheet_model(), 2, uniform_flow(0.8f, 0.1f));
    ASSERT_FALSE(pass([&] { KINFSC(a); }).stopped);
    EXPECT_EQ(fs_steps.plan.stencil_build, panel_model::grid.stencil_build);
    EXPECT_NE(fs_steps.plan.stencil_build, last);
    last = fs_steps.plan.stencil_build;
  }
}

// Option 6 (stream-function wave): the stream-function terms replace the convective and
// nonlinear sums of both steps; the derivative of the velocity is turned by the yaw angle.
TEST_F(FsStepsLinearTest, StreamFunctionTermsOfOptionSix) {
  struct Stream : LinearSources {
    Stream() { model = 7; }
    std::array<float, 3> dvel_stream(float, float, float, float) const override { return {0.2f, -0.1f, 0.05f}; }
    std::array<float, 3> acc_stream(float, float, float, float) const override { return {0.0f, 0.0f, 0.3f}; }
    float phixx_stream(float, float, float, float) const override { return -0.15f; }
  };
  Stream stream;
  for (const int ischeme : {1, 2}) {
    SCOPED_TRACE("scheme " + std::to_string(ischeme));
    prepare(one_sheet(), ischeme, linear_flow());
    fill_fields();
    FsStepArgs a = args_of({6, 0, 1, 0, 0, 1, 0, ischeme});
    a.sources = &stream;
    ASSERT_FALSE(pass([&] { KINFSC(a); }).stopped);
    for (int q = 1; q <= arrays.ntot; ++q) arrays.fs_hist_a(5, q) = static_cast<float>(0.01 + 0.003 * q);
    ASSERT_FALSE(pass([&] { DYNFSC(a); }).stopped);
    const double psi = 0.1, d0 = 0.2, d1 = -0.1;
    const double d[3] = {d0 * std::cos(psi) + d1 * std::sin(psi), d1 * std::cos(psi) - d0 * std::sin(psi), 0.05};
    const double S[2] = {0.03, -0.02}, uI[3] = {0.4, 0.25, -0.1};
    const double Q = uI[0] * d[0] + uI[1] * d[1] + uI[2] * d[2] + 0.3;
    const double w = ischeme == 1 ? kDt : 2.0 * kDt;
    for (const int q : interior()) {
      const double z3 = arrays.fs_hist_a(3, q), z4 = arrays.fs_hist_a(4, q), z5 = arrays.fs_hist_a(5, q);
      const double T = z4 * (-0.15 - (S[0] * d[0] + S[1] * d[1])) + kSx * (kWx - uI[0]) + kSy * (kWy - uI[1]);
      double M = 0.07;
      for (int k = 1; k <= 6; ++k) M += arrays.potnm1(k, q) * kV[k - 1] + arrays.potnm2(k, q) * (k == 6 ? 0.0 : kD[k - 1]);
      const double zwant = (ischeme == 1 ? z4 : z3) + w * (arrays.bvp_hist_b(4, q) + T + M);
      EXPECT_NEAR(row_times(3, q, arrays.fs_hist_c), zwant, 2e-5) << "q " << q;
      const double I4 = arrays.bvp_hist2(4, q), I5 = 0;  // IFSCOND 0
      const double P = 0.01 * kWx;
      double F, Tt;
      if (ischeme == 1) {
        F = -z5 + I5 - P;
        Tt = -z5 * Q * kDt;
      } else {
        F = (-(z4 + z5) + I4 + I5) / 2 - P;
        Tt = kDt * (kWx * kPx + kWy * kPy - (z5 + z4) * Q) / 2;
      }
      EXPECT_NEAR(row_times(1, q, arrays.bvp_hist_a), arrays.phi_hist(4, q) + kDt * F + Tt, 2e-5) << "q " << q;
    }
  }
}

// At SPEEDX 0.1 exactly a transom-marked coefficient is treated by its place (here the border
// line j = 1): right-hand side 0, the coefficient equal to its inner neighbour.
TEST_F(FsStepsTest, TransomRecordsAtTheSpeedLimitGiveTheRowOfTheirPlace) {
  struct Sources : FsStepSources {
    float transom_value(int q, bool anti, float, const FsStepArrays& m) const override {
      return anti ? 0.0f : 0.02f * q + m.transom_z(q);
    }
  };
  Sources src;
  prepare(transom_model(), 1, varied_flow, 0.1f);
  for (int q = 1; q <= arrays.ntot; ++q) {
    arrays.bvp_hist_b(4, q) = static_cast<float>(0.1 * std::sin(q));
    arrays.bbern(q) = 0.3f;
  }
  FsStepArgs a = step_args(1);
  a.SPEEDX = 0.1f;
  a.sources = &src;
  ASSERT_FALSE(pass([&] {
                 KINFSC(a);
                 DYNFSC(a);
               }).stopped);
  int marked = 0;
  for (int q = 50; q <= arrays.ntot; ++q) {
    if (grid.fs_edge_links(1, q) == 0) continue;
    ++marked;
    EXPECT_NEAR(row_times(3, q - 49, arrays.fs_hist_c, 49), 0.0, 1e-7) << "q " << q;
    EXPECT_NEAR(row_times(1, q - 49, arrays.bvp_hist_a, 49), 0.0, 1e-7) << "q " << q;
    EXPECT_EQ(arrays.fs_hist_c(5, q), arrays.fs_hist_c(5, q + grid.NP1(2)));
  }
  EXPECT_EQ(marked, 4);
}

// Stored quantities that differ at every entry, and nonlinear kinematics (extreme or
// stream-function wave) and an incident residual that depend on the height of the point.
struct NonlinearSources : FsStepSources {
  explicit NonlinearSources(int m) {
    model = m;
    present = true;
  }
  std::array<float, 2> stored_slope(int e) const override { return {0.02f + 0.001f * e, -0.01f + 0.0005f * e}; }
  std::array<float, 3> stored_vel(int e) const override { return {0.3f - 0.002f * e, 0.1f + 0.001f * e, -0.05f}; }
  float stored_elev(int e) const override { return 0.01f * std::sin(static_cast<float>(e)); }
  std::array<float, 3> vel_nonlin(float x, float y, float z, float t) const override {
    return {0.4f + 0.2f * z + 0.1f * x, -0.1f + 0.3f * z + 0.05f * y, 0.05f + 0.5f * z + 0.02f * t};
  }
  float phieta(float x, float y, float z, float t) const override { return 0.1f * x - 0.05f * y + 0.3f * z + 0.01f * t; }
};

class FsStepsNonlinearTest : public FsStepsTest {
 protected:
  static constexpr double kT = 0.7, kPsi = 0.15;  // time and yaw angle of the pass

  // Level 4 and the elevations of the previous pass; no flow, no motion, no other term.
  static void fill() {
    for (int q = 1; q <= arrays.ntot; ++q) {
      arrays.fs_hist_a(4, q) = static_cast<float>(0.02 * std::cos(q));
      arrays.fs_hist_a(5, q) = static_cast<float>(0.03 * std::sin(0.4 * q));
      arrays.phi_hist(4, q) = static_cast<float>(0.1 - 0.002 * q);
      if (arrays.ntota == arrays.ntot) {
        arrays.fs_hist_a_asym(4, q) = static_cast<float>(-0.01 * std::sin(q));
        arrays.fs_hist_a_asym(5, q) = static_cast<float>(0.02 * std::cos(0.3 * q));
        arrays.phi_hist_asym(4, q) = static_cast<float>(0.05 + 0.001 * q);
      }
    }
    arrays.sdis(5, 6) = static_cast<float>(kPsi);
  }
  static std::array<double, 3> point_of(int e) {
    const auto& P = panel_model::kinematics.xct_pos;
    return {P(1, e), P(2, e), P(3, e)};
  }
};

// KINFSC_NONLIN45 and its antisymmetric form (options 4 and 5): with the extreme or
// stream-function wave the kinematics at the incident surface and at the disturbed surface of the
// previous pass, on a full model at the point, on a half model at the point and its mirror; with
// other models the stored velocity and slope.
TEST_F(FsStepsNonlinearTest, IncidentWaveTermOfTheKinematicStep) {
  struct Case {
    int isym, model, ilin, ilin_surf;
  };
  for (const Case c : {Case{1, 6, 1, 4}, Case{1, 7, 0, 5}, Case{1, -7, 2, 4}, Case{1, 1, 1, 5}, Case{0, 6, 1, 4},
                       Case{0, 7, 0, 5}}) {
    SCOPED_TRACE("isym " + std::to_string(c.isym) + " model " + std::to_string(c.model) + " ILIN " +
                 std::to_string(c.ilin));
    prepare(one_sheet(c.isym), 1, uniform_flow(0, 0));
    fill();
    NonlinearSources src(c.model);
    FsStepArgs a = step_args(1);
    a.ILIN_SURF = c.ilin_surf;
    a.ILIN = c.ilin;
    a.t = static_cast<float>(kT);
    a.sources = &src;
    FArray<float, 2> z5 = arrays.fs_hist_a, za5 = arrays.fs_hist_a_asym;  // the previous pass
    ASSERT_FALSE(pass([&] { KINFSC(a); }).stopped);
    const int nt = arrays.ntot;
    const bool six_seven = std::abs(c.model) == 6 || std::abs(c.model) == 7;
    for (const int q : interior()) {
      auto dot = [](const std::array<double, 3>& u, const std::array<double, 2>& s) { return u[0] * s[0] + u[1] * s[1]; };
      auto slope = [&](int e) {
        const auto s2 = src.stored_slope(e);
        return std::array<double, 2>{s2[0], s2[1]};
      };
      auto stored = [&](int e) {
        const auto v = src.stored_vel(e);
        return std::array<double, 3>{v[0], v[1], v[2]};
      };
      // the wave's velocity at the height z above the point of entry e, turned when ILIN > 0
      auto vel = [&](int e, double z) {
        const auto p = point_of(e);
        const double x = p[0], y = p[1];
        std::array<double, 3> v = {0.4 + 0.2 * z + 0.1 * x, -0.1 + 0.3 * z + 0.05 * y, 0.05 + 0.5 * z + 0.02 * kT};
        if (c.ilin > 0) {
          const auto h = turned(v[0], v[1], kPsi);
          v[0] = h[0];
          v[1] = h[1];
        }
        return v;
      };
      double N = 0, Na = 0;
      if (c.isym == 0 && !six_seven) {
        N = -dot(stored(q), slope(q));
      } else if (c.isym == 0) {
        const double ep = src.stored_elev(q);
        const auto u1 = vel(q, ep), u2 = vel(q, ep + z5(5, q));
        N = -dot(u2, slope(q)) + u2[2] - (u1[2] - dot(u1, slope(q)));
      } else if (!six_seven) {
        const double tp = dot(stored(q), slope(q)), tm = dot(stored(q + nt), slope(q + nt));
        N = -(tp + tm) / 2;
        Na = -(tp - tm) / 2;
      } else {
        const double ep = src.stored_elev(q), em = src.stored_elev(q + nt);
        const auto u1p = vel(q, ep), u1m = vel(q + nt, em);
        const auto u2p = vel(q, ep + z5(5, q) + za5(5, q)), u2m = vel(q + nt, em + z5(5, q) - za5(5, q));
        const double rp = u1p[2] - dot(u1p, slope(q)), rm = u1m[2] - dot(u1m, slope(q + nt));
        const double tp = dot(u2p, slope(q)), tm = dot(u2m, slope(q + nt));
        N = -(tp + tm) / 2 + ((u2p[2] + u2m[2]) - (rp + rm)) / 2;
        Na = -(tp - tm) / 2 + ((u2p[2] - u2m[2]) - (rp - rm)) / 2;
      }
      ASSERT_GT(std::fabs(N), 1e-3);
      EXPECT_NEAR(row_times(3, q, arrays.fs_hist_c), arrays.fs_hist_a(4, q) + kDt * N, 1e-6) << q;
      if (c.isym != 0) {
        EXPECT_NEAR(row_times(3, q, arrays.fs_hist_c_asym), arrays.fs_hist_a_asym(4, q) + kDt * Na, 1e-6) << q;
      }
    }
  }
}

// DYNFSC_NONLIN5 (option 5): the incident velocity alone, taken at the disturbed incident surface
// for the extreme and stream-function waves, and the incident residual at that surface for
// every model.
TEST_F(FsStepsNonlinearTest, IncidentWaveTermOfTheDynamicStepOfOptionFive) {
  struct Case {
    int isym, model;
  };
  for (const Case c : {Case{1, 6}, Case{1, -7}, Case{1, 1}, Case{0, 7}, Case{0, 1}}) {
    SCOPED_TRACE("isym " + std::to_string(c.isym) + " model " + std::to_string(c.model));
    prepare(one_sheet(c.isym), 1, uniform_flow(0, 0));
    fill();
    NonlinearSources src(c.model);
    FsStepArgs a = step_args(1);
    a.ILIN_SURF = 5;
    a.ILIN = 1;
    a.t = static_cast<float>(kT);
    a.sources = &src;
    ASSERT_FALSE(pass([&] { DYNFSC(a); }).stopped);
    const int nt = arrays.ntot;
    const bool surface = std::abs(c.model) == 6 || std::abs(c.model) == 7;
    for (const int q : interior()) {
      const double z5 = arrays.fs_hist_a(5, q), za5 = c.isym != 0 ? arrays.fs_hist_a_asym(5, q) : 0.0;
      // -|u|^2 / 2 and the residual at the point of entry e at height z
      auto terms = [&](int e, double z, double& A, double& R) {
        const auto p = point_of(e);
        std::array<double, 3> u;
        if (surface) {
          u = {0.4 + 0.2 * z + 0.1 * p[0], -0.1 + 0.3 * z + 0.05 * p[1], 0.05 + 0.5 * z + 0.02 * kT};
        } else {
          const auto v = src.stored_vel(e);
          u = {v[0], v[1], v[2]};
        }
        A = -(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]) / 2;
        R = 0.1 * p[0] - 0.05 * p[1] + 0.3 * z + 0.01 * kT;
      };
      double A, R, Am = 0, Rm = 0;
      terms(q, z5 + za5 + src.stored_elev(q), A, R);
      if (c.isym != 0) terms(q + nt, z5 - za5 + src.stored_elev(q + nt), Am, Rm);
      const double N = c.isym != 0 ? (A + Am) / 2 : A, Rs = c.isym != 0 ? (R + Rm) / 2 : R;
      EXPECT_NEAR(row_times(1, q, arrays.bvp_hist_a), arrays.phi_hist(4, q) + kDt * (-z5 + N - Rs), 1e-6) << q;
      if (c.isym != 0) {
        EXPECT_NEAR(row_times(1, q, arrays.bvp_hist_a_asym),
                    arrays.phi_hist_asym(4, q) + kDt * (-za5 + (A - Am) / 2 - (R - Rm) / 2), 1e-6)
            << q;
      }
    }
  }
}

// The steps on the threads of a stage's team and on the caller alone write the same bits in
// every value: on the half model (both problems) with the input components (the rows shared by
// the team) and with a stored wave (the rows on the caller), for options that read the
// gradients, the yaw turns, the nonlinear terms and the stream-function terms, on a filter step,
// and on a model with transom edges, whose rows the caller takes after the team's.
TEST_F(FsStepsTest, StepsOnAStageTeamWriteTheBitsOfOneThread) {
  struct Case {
    const char* name;
    bool transom;
    int isym, model, ilin_surf, ischeme;
  };
  const Case cases[] = {{"half, input components, option 3", false, 1, 0, 3, 1},
                        {"half, input components, option 1", false, 1, 0, 1, 2},
                        {"half, input components, option 6", false, 1, 0, 6, 2},
                        {"half, stored wave, option 2", false, 1, 1, 2, 2},
                        {"full, input components, option 5", false, 0, 0, 5, 1},
                        {"transom edges, option 0", true, 0, 0, 0, 1}};
  // the thread count of the steps' loops, as a run on four threads sets it
  const char* omp = std::getenv("OMP_NUM_THREADS");
  const std::string had = omp ? omp : "";
  ASSERT_EQ(setenv("OMP_NUM_THREADS", "4", 1), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto run = [&](bool in_team) {
      fs_steps = {};
      pf::Model m = c.transom ? transom_model() : one_sheet(c.isym);
      prepare(m, c.ischeme, varied_flow, c.transom ? 1.0f : 0.0f);
      const int nt = arrays.ntot;
      const bool half = arrays.isym != 0;
      auto val = [](int q, int k) { return static_cast<float>(0.02 * std::sin(0.7 * q + 1.3 * k)); };
      for (int q = 1; q <= nt; ++q) {
        for (int l = 3; l <= 5; ++l) {
          arrays.fs_hist_c(l, q) = val(q, l);
          arrays.bvp_hist_a(l, q) = val(q, l + 10);
          arrays.fs_hist_a(l, q) = val(q, l + 20);
          arrays.bvp_hist_b(l, q) = val(q, l + 30);
          if (half) {
            arrays.fs_hist_c_asym(l, q) = val(q, l + 40);
            arrays.bvp_hist_a_asym(l, q) = val(q, l + 50);
            arrays.fs_hist_a_asym(l, q) = val(q, l + 60);
            arrays.bvp_hist_b_asym(l, q) = val(q, l + 70);
          }
        }
        for (int l = 1; l <= 5; ++l) {
          arrays.phi_hist(l, q) = val(q, l + 80);
          if (half) arrays.phi_hist_asym(l, q) = val(q, l + 90);
          for (int d = 1; d <= 3; ++d) {
            arrays.POT_HISTORY(l, d, q) = 10 * val(q, l + 5 * d + 100);
            if (half) arrays.POT_HISTORY_ASYM(l, d, q) = 10 * val(q, l + 5 * d + 120);
          }
        }
        arrays.bvp_hist2(4, q) = val(q, 140);
        if (half) arrays.bvp_hist2_asym(4, q) = val(q, 141);
        arrays.fs_damp(q) = q % 3 == 0 ? 0.3f : 0.0f;
        arrays.bbern(q) = val(q, 142);
        arrays.fs_dvx_dx(q) = val(q, 143);
        arrays.fs_dvy_dy(q) = val(q, 144);
        for (int k = 1; k <= 6; ++k) {
          arrays.potnm1(k, q) = val(q, 150 + k);
          arrays.potnm2(k, q) = val(q, 160 + k);
          arrays.v1loc(3, k, q) = val(q, 170 + k);
          arrays.v2loc(3, k, q) = val(q, 180 + k);
        }
      }
      for (int k = 1; k <= 6; ++k)
        for (int l = 1; l <= 5; ++l) arrays.sdis(l, k) = 0.1f * val(l, k);
      MirroredWave src;
      src.model = c.model;
      src.present = true;
      const auto ne = static_cast<std::size_t>(2 * nt);
      src.slope.resize(ne), src.vel.resize(ne), src.elev.resize(ne);
      for (std::size_t e = 0; e < ne; ++e) {
        const int q = static_cast<int>(e) + 1;
        src.slope[e] = {val(q, 200), val(q, 201)};
        src.vel[e] = {10 * val(q, 202), 10 * val(q, 203), 10 * val(q, 204)};
        src.elev[e] = val(q, 205);
      }
      FArray<float, 1> vel(6), dis(6);
      for (int k = 1; k <= 6; ++k) vel(k) = 5 * val(k, 210), dis(k) = 5 * val(k, 211);
      // ILIN 3: the yaw turns of the input components
      FsStepArgs a = moving_step_args(c.ischeme, c.ilin_surf, 3, vel, dis, src);
      if (c.transom) a.SPEEDX = 1.0f;
      std::vector<float> out;
      auto keep = [&](const auto& v) { out.insert(out.end(), v.data(), v.data() + v.size()); };
      const auto passes = [&] {
        EXPECT_EQ(team::in_stage(), in_team);
        for (int p = 0; p < 3; ++p) {
          a.t = 0.1f * static_cast<float>(p);
          a.filter_step_flag = p == 1 ? 1 : 0;  // the filtered coefficients of a filter step
          KINFSC(a);
          DYNFSC(a);
          for (const auto* v : {&arrays.fs_hist_a, &arrays.fs_hist_c, &arrays.bvp_hist_a, &arrays.phi_hist,
                                &arrays.bvp_hist2, &arrays.fs_hist_a_asym, &arrays.fs_hist_c_asym,
                                &arrays.bvp_hist_a_asym, &arrays.phi_hist_asym, &arrays.bvp_hist2_asym})
            keep(*v);
          for (const auto* v : {&arrays.bvp_known, &arrays.bvp_sol, &arrays.bvp_known_asym, &arrays.bvp_sol_asym})
            keep(*v);
          for (const auto* v : {&fs_steps.sxs, &fs_steps.sys, &fs_steps.sxa, &fs_steps.sya, &fs_steps.gx,
                                &fs_steps.gy, &fs_steps.gx_a, &fs_steps.gy_a})
            keep(*v);
        }
      };
      listing_capture::Outcome o;
      if (in_team) team::run_stage(4, [&] { o = pass(passes); });
      else o = pass(passes);
      EXPECT_FALSE(o.stopped) << o.text;
      return out;
    };
    const std::vector<float> alone = run(false), team_run = run(true);
    ASSERT_EQ(team_run.size(), alone.size());
    EXPECT_EQ(std::memcmp(team_run.data(), alone.data(), alone.size() * sizeof(float)), 0);
    double largest = 0;
    for (const float v : alone) largest = std::max(largest, std::fabs(static_cast<double>(v)));
    EXPECT_GT(largest, 1e-3);  // the passes have moved the fields
  }
  if (omp) setenv("OMP_NUM_THREADS", had.c_str(), 1);
  else unsetenv("OMP_NUM_THREADS");
}

}  // namespace
}  // namespace kelvo::solver::test
