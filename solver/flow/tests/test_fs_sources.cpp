// The incident wave object, the input components, the transom values and the propellers behind
// the free-surface steps, and the main program's entries of the steps, with a regular wave.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "input/inslv.hpp"
#include "input/kelvo_inp_items.hpp"
#include "solver/flow/fs_sources.hpp"
#include "solver/flow/prop_sources.hpp"
#include "solver/flow/tests/fs_steps_rig.hpp"
#include "waves/iwave.hpp"
#include "waves/wave_inputs.hpp"
#include "waves/wave_lin.hpp"

namespace kelvo::solver::test {
namespace {

// One deep-water component: a cos(theta), theta = k (x cos b + y sin b) - w t + e, w^2 = k.
constexpr double kA = 0.01, kK = 4.0, kW = 2.0, kB = 0.5, kE = 0.3;

double theta(double x, double y, double t) { return kK * (x * std::cos(kB) + y * std::sin(kB)) - kW * t + kE; }
double eta(double x, double y, double t) { return kA * std::cos(theta(x, y, t)); }
std::array<double, 2> slope(double x, double y, double t) {
  const double s = std::sin(theta(x, y, t));
  return {-kA * kK * std::cos(kB) * s, -kA * kK * std::sin(kB) * s};
}
std::array<double, 3> velocity(double x, double y, double z, double t) {
  const double e = kW * kA * std::exp(kK * z), th = theta(x, y, t);
  return {e * std::cos(kB) * std::cos(th), e * std::sin(kB) * std::cos(th), e * std::sin(th)};
}

class FsSourcesTest : public FsStepsTest {
 protected:
  input::KelvoInp items;

  void SetUp() override {
    FsStepsTest::SetUp();
    clear();
    items.NOMEGA = 1;
    items.BETA(1) = static_cast<float>(kB);
    items.AMPLTD(1) = static_cast<float>(kA);
    items.PHASE(1) = static_cast<float>(kE);
    input::inslv.wave_omega(1) = static_cast<float>(kW);
    input::inslv.wave_k(1) = static_cast<float>(kK);
  }
  void TearDown() override {
    clear();
    FsStepsTest::TearDown();
  }
  static void clear() {
    waves::iwave = {};
    waves::lin_wave_state = {};
    PROP_SOURCES = {};
    input::inslv.wave_omega(1) = input::inslv.wave_k(1) = 0.0f;
    input::inslv.motion_solved = 0;
    waves::sea_module.SEA_DEPTH = 0.0f;
    waves::sea_module.WAVE_Z = false;
  }
  waves::lin_components components() const {
    return waves::make_lin_components(items.NOMEGA, input::inslv.wave_omega, items.BETA, items.AMPLTD, items.PHASE,
                                      input::inslv.wave_k);
  }
  static void one_propeller() {
    PROP_SOURCES.n_s = 1;
    PROP_SOURCES.table.resize(9, 1);
    set_prop_source(1, {0.4f, 0.3f, -0.2f}, 2.0f, 4, 120.0f, 0.2f, 1.0f);
  }
};

TEST_F(FsSourcesTest, TheWaveObjectTheComponentsAndThePropellersAsTheStepsAskThem) {
  const waves::lin_components L = components();
  FsTransomInputs none;
  {
    // model 0: the input components, nothing stored; waves only with components
    IwaveFsSources s(waves::iwave, L, none);
    EXPECT_EQ(s.model, 0);
    EXPECT_TRUE(s.present);
    EXPECT_EQ(s.prop_count, 0);
    for (const auto& p : {std::array<double, 3>{0.3, 0.2, 0.0}, {-0.7, 0.5, -0.1}, {1.2, -0.4, -0.3}}) {
      const double t = 0.9;
      const auto sl = s.lin_slope(static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(t));
      const auto want_s = slope(p[0], p[1], t);
      const auto u = s.lin_uvw(static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]),
                               static_cast<float>(t));
      const auto want_u = velocity(p[0], p[1], p[2], t);
      for (int c = 0; c < 2; ++c) EXPECT_NEAR(sl[c], want_s[c], 1e-7);
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(u[c], want_u[c], 1e-7);
      EXPECT_EQ(s.stored_elev(5), 0.0f);
      EXPECT_EQ(s.stored_vel(5)[0], 0.0f);
      EXPECT_EQ(s.phieta(0.1f, 0.2f, 0.0f, 0.3f), 0.0f);
    }
    items.NOMEGA = 0;
    EXPECT_FALSE(IwaveFsSources(waves::iwave, components(), none).present);
  }
  {
    // a sampled object: entry e holds eta(e), grad_eta(1:2, e) and vel(1:3, e)
    waves::IWave& w = waves::iwave;
    w.model = 1;
    w.npts = 4;
    w.eta.resize(4);
    w.grad_eta.resize(2, 4);
    w.vel.resize(3, 4);
    for (int e = 1; e <= 4; ++e) {
      w.eta(e) = 0.1f * e;
      w.grad_eta(1, e) = 0.01f * e, w.grad_eta(2, e) = -0.02f * e;
      for (int c = 1; c <= 3; ++c) w.vel(c, e) = 0.3f * c + e;
    }
    waves::lin_wave_state.n = 1;
    one_propeller();
    IwaveFsSources s(w, L, none);
    EXPECT_EQ(s.model, 1);
    EXPECT_TRUE(s.present);
    EXPECT_EQ(s.prop_count, 1);
    EXPECT_EQ(s.stored_elev(3), 0.3f);
    EXPECT_EQ(s.stored_slope(2)[1], -0.04f);
    EXPECT_EQ(s.stored_vel(4)[2], 0.9f + 4.0f);
    // the halves of the propeller terms, by the problem asked
    const std::array<float, 3> p = {0.1f, 0.25f, 0.0f}, u = {0.8f, 0.1f, 0.0f};
    const float t = 0.4f;
    EXPECT_EQ(s.prop_w(p, t, false), prop_w_sym(p, t));
    EXPECT_EQ(s.prop_w(p, t, true), prop_w_asym(p, t));
    EXPECT_EQ(s.prop_dphidt(p, t, u, false), prop_dphidt_sym(p, u, t));
    EXPECT_EQ(s.prop_dphidt(p, t, u, true), prop_dphidt_asym(p, u, t));
    EXPECT_NE(prop_w_sym(p, t), prop_w_asym(p, t));
    waves::lin_wave_state.n = 0;
    EXPECT_FALSE(IwaveFsSources(w, L, none).present);
  }
}

// The transom value of the kinematic step: the heave, roll and pitch of the edge point minus the
// incident elevation at its earth-frame place (when the body moves freely), plus transom_z; on
// a half model the symmetric and antisymmetric parts over their mode lists.
TEST_F(FsSourcesTest, TransomValuesTakeTheMotionAndTheIncidentElevationAtTheEdgePoint) {
  prepare(one_sheet(), 1, uniform_flow(0, 0));
  const waves::lin_components L = components();
  FArray<float, 1> dis(6), x0({1, 5}), y0({1, 5});
  FArray<float, 2> E(3, 3);
  dis(3) = 0.1f, dis(4) = 0.03f, dis(5) = 0.02f, dis(2) = 0.5f;  // sway never moves the point up
  x0(5) = 1.0f, y0(5) = 0.2f;
  const int q = 17;
  const double X = 0.3, Y = 0.45, Z = -0.05, t = 0.6;
  arrays.transom_x(q) = static_cast<float>(X), arrays.transom_y(q) = static_cast<float>(Y);
  arrays.transom_z(q) = static_cast<float>(Z);
  const double Xe = X + 1.0, Ye = Y + 0.2;  // a linear run: the point follows the track
  for (const int imotion : {1, 0}) {
    for (const int isym : {0, 1}) {
      SCOPED_TRACE("imotion " + std::to_string(imotion) + " isym " + std::to_string(isym));
      FsTransomInputs m;
      m.isym = isym;
      m.imotion = imotion;
      m.sdis = &arrays.sdis;
      m.motion_dis = &dis;
      m.x0tvg = &x0;
      m.y0tvg = &y0;
      m.EUL = &E;
      const IwaveFsSources s(waves::iwave, L, m);
      const FsStepArrays bound = fs_step_arrays(arrays);
      const double Ds = 0.1 - 0.02 * X, Da = 0.03 * Y;  // heave and pitch symmetric, roll antisymmetric
      const double e1 = imotion ? eta(Xe, Ye, t) : 0.0, e2 = imotion ? eta(Xe, -Ye, t) : 0.0;
      if (isym == 0) {
        EXPECT_NEAR(s.transom_value(q, false, static_cast<float>(t), bound), Ds + Da - e1 + Z, 1e-7);
      } else {
        EXPECT_NEAR(s.transom_value(q, false, static_cast<float>(t), bound), Ds - (e1 + e2) / 2 + Z, 1e-7);
        EXPECT_NEAR(s.transom_value(q, true, static_cast<float>(t), bound), Da - (e1 - e2) / 2, 1e-7);
      }
    }
  }
}

// The transom values read the transom geometry and the modes of the arrays they are handed, not
// the solver's module: with the module cleared, the values of the wave's sources and of the calm
// default on a copy of the arrays are, bit for bit, those on the module.
TEST_F(FsSourcesTest, TransomValuesAreOfTheArraysTheyAreHanded) {
  prepare(one_sheet(), 1, uniform_flow(0, 0));
  const waves::lin_components L = components();
  FArray<float, 1> dis(6), x0({1, 5}), y0({1, 5});
  FArray<float, 2> E(3, 3);
  dis(3) = 0.1f, dis(4) = 0.03f, dis(5) = 0.02f;
  x0(5) = 1.0f, y0(5) = 0.2f;
  const FArray<float, 2> sdis = arrays.sdis;
  for (int q = 1; q <= arrays.ntot; ++q) {
    arrays.transom_x(q) = 0.01f * static_cast<float>(q);
    arrays.transom_y(q) = 0.3f - 0.005f * static_cast<float>(q);
    arrays.transom_z(q) = -0.002f * static_cast<float>(q);
  }
  const auto values = [&](const FsStepArrays& b) {
    std::vector<float> out;
    const FsStepSources calm;
    for (const int isym : {0, 1}) {
      FsTransomInputs m;
      m.isym = isym;
      m.imotion = 1;
      m.sdis = &sdis;
      m.motion_dis = &dis;
      m.x0tvg = &x0;
      m.y0tvg = &y0;
      m.EUL = &E;
      const IwaveFsSources s(waves::iwave, L, m);
      for (int q = 1; q <= b.ntot; ++q)
        for (const bool anti : {false, true})
          out.insert(out.end(), {s.transom_value(q, anti, 0.6f, b), calm.transom_value(q, anti, 0.6f, b)});
    }
    return out;
  };
  const std::vector<float> want = values(fs_step_arrays(arrays));
  SolverArraysModule copy = arrays;
  const SolverArraysModule kept = arrays;
  arrays = {};
  const std::vector<float> got = values(fs_step_arrays(copy));
  arrays = kept;
  ASSERT_EQ(got.size(), want.size());
  double largest = 0;
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(std::bit_cast<std::uint32_t>(got[i]), std::bit_cast<std::uint32_t>(want[i])) << "entry " << i;
    largest = std::max(largest, std::fabs(static_cast<double>(want[i])));
  }
  EXPECT_GT(largest, 1e-3);
}

// One pass of both steps through the main program's entries with a regular wave of the input
// components, a propeller, a moving body and a base flow without relative flow (the new values
// at the collocation points are then the right-hand sides): the entries hand the steps the
// stage's time and time step, the items, the motion switch, the wave, the propeller, the mode
// velocities and displacements of the pass and the stage counters.
TEST_F(FsSourcesTest, MainProgramEntriesStepWithTheRunsWaveAndMotion) {
  const auto base_flow = [](int, float& fvx, float& fvy, float& bf_vx, float& bf_vy) {
    fvx = bf_vx = 0.1f;
    fvy = bf_vy = 0.05f;
  };
  for (const bool splines : {true, false}) {
    SCOPED_TRACE(splines ? "splines" : "finite differences");
    prepare(one_sheet(), 1, base_flow);
    if (!splines) factorise_band(0.0f, 1);
    one_propeller();
    input::inslv.motion_solved = 1;
    items.ISCHEME = 1;
    items.IFSCOND = 1;
    items.ILIN_SURF = 3;
    items.TSTEP = 0.2f;  // the entries step with the stage's dt
    items.SPLINES = splines;
    fs_steps.fs_mode_vel.resize(6);
    fs_steps.motion_dis.resize(6);
    fs_steps.fs_mode_vel(3) = 0.2f;
    fs_steps.motion_dis(3) = 0.05f;
    for (int q = 1; q <= arrays.ntot; ++q) {
      arrays.fs_hist_a(4, q) = static_cast<float>(0.01 * std::sin(q));
      arrays.phi_hist(4, q) = static_cast<float>(0.02 * std::cos(q));
      arrays.bvp_hist_b(4, q) = static_cast<float>(0.003 * q);
      arrays.potnm1(3, q) = static_cast<float>(0.1 + 0.01 * q);
      arrays.potnm2(3, q) = static_cast<float>(-0.2 + 0.005 * q);
    }
    RunControl rc;
    rc.t = 0.8f;
    rc.dt = kDt;
    rc.irk = 2;
    rc.imultistep = 0;
    ASSERT_FALSE(pass([&] {
                   kinfsc_main_call(items, rc);
                   if (splines) dynfsc_main_call(items, rc);
                   else dynfsc_fd_main_call(items, rc);
                 }).stopped);
    if (splines) {
      EXPECT_EQ(fs_steps.last_handle, 2);  // the half-step matrix of the second Runge-Kutta stage
    }
    const double t = rc.t, dt = kDt;
    for (const int q : interior()) {
      const double x = grid.xct(1, q), y = grid.xct(2, q);
      const std::array<float, 3> pf = {grid.xct(1, q), grid.xct(2, q), grid.xct(3, q)};
      const auto S = slope(x, y, t);
      const auto U = velocity(x, y, 0.0, t);
      const double aI = -(0.1 * S[0] + 0.05 * S[1]);
      const double N = -(U[0] * S[0] + U[1] * S[1]);
      const double M = arrays.potnm1(3, q) * 0.2 + arrays.potnm2(3, q) * 0.05;
      const double z5 = arrays.fs_hist_a(4, q) + dt * (arrays.bvp_hist_b(4, q) + aI + N + M + prop_w_sym(pf, rc.t));
      EXPECT_NEAR(arrays.fs_hist_a(5, q), z5, 2e-7) << "q " << q;
      const double I5 = -(U[0] * 0.1 + U[1] * 0.05);
      EXPECT_NEAR(arrays.bvp_hist2(5, q), I5, 1e-8) << "q " << q;
      const double Nd = -(U[0] * U[0] + U[1] * U[1] + U[2] * U[2]) / 2;
      const double P = prop_dphidt_sym(pf, {0.0f, 0.0f, 0.0f}, rc.t);
      const double p5 = arrays.phi_hist(4, q) + dt * (-arrays.fs_hist_a(5, q) + I5 - P + Nd);
      EXPECT_NEAR(arrays.phi_hist(5, q), p5, 2e-7) << "q " << q;
    }
  }
}

}  // namespace
}  // namespace kelvo::solver::test
