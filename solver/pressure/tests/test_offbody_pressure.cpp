// Off-body kinematics and pressure of a pass: mirror rules, the potential rate, the incident
// wave on both paths, the totals by IBERNOULLI, and the main program's entries.
#include <gtest/gtest.h>

#include <cmath>

#include "input/inslv.hpp"
#include "input/kelvo_inp_items.hpp"
#include "platform/stop.hpp"
#include "solver/core/arrays.hpp"
#include "solver/pressure/offbody_pressure.hpp"
#include "solver/pressure/tests/offbody_fixture.hpp"
#include "waves/iwave.hpp"
#include "waves/wave_inputs.hpp"

namespace kelvo::solver {
namespace {

using test::OffbodyRig;

FArray<float, 2> points(std::initializer_list<std::array<float, 3>> p) {
  FArray<float, 2> a(3, static_cast<long>(p.size()));
  int j = 1;
  for (const auto& q : p) {
    for (int c = 1; c <= 3; ++c) a(c, j) = q[c - 1];
    ++j;
  }
  return a;
}

WvproffArgs wvproff_args(const OffbodyRig& r) {
  WvproffArgs a{.phi_hist = r.phi_hist, .vel_hist = r.vel_hist, .phi_hist_asym = r.phi_hist_asym, .vel_hist_a = r.vel_hist_a};
  a.isym = r.isym;
  a.ntot = r.ntot;
  a.dt = 0.1f;
  return a;
}

std::array<double, 3> vel_at(int e) {
  const auto& v = offbody_arrays.off_vel_total;
  return {v(1, e), v(2, e), v(3, e)};
}
std::array<double, 3> part_at(int slot, int e) {
  const auto& v = offbody_arrays.offvel_hist;
  return {v(slot, 1, e), v(slot, 2, e), v(slot, 3, e)};
}
void expect_vec(const std::array<double, 3>& got, const std::array<double, 3>& want, double tol, const char* what) {
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[c], tol) << what << " component " << c + 1;
}

// ---------------------------------------------------------------------------------------------
// WVPROFF

// Symmetric and antisymmetric disturbance at a user point and a control-surface point of a half
// model, with forward speed, base flow and a second steady velocity.
TEST(Wvproff, MirrorsTheTwoProblemsWithTheirParities) {
  OffbodyRig r(points({{0.3f, 0.4f, -0.2f}, {-0.5f, 0.6f, -0.3f}}), 1, 1);
  OffBodyArraysModule& o = offbody_arrays;
  const int noff = 2;
  const float gs[2][3] = {{0.25f, -0.5f, 0.125f}, {-0.75f, 0.375f, 0.5f}};
  const float ga[2][3] = {{0.5f, 0.25f, -0.25f}, {0.125f, -0.625f, 0.75f}};
  const float cs[2] = {1.5f, -0.5f}, ca[2] = {0.25f, 0.75f};
  const float V[2][3] = {{0.1f, -0.05f, 0.02f}, {-0.2f, 0.1f, 0.05f}};
  const float B[2][3] = {{0.03f, 0.01f, -0.02f}, {0.04f, -0.03f, 0.01f}};
  for (int j = 1; j <= noff; ++j) {
    for (int lv = 3; lv <= 5; ++lv) {
      // potentials growing in time: the rate is (3 c5 - 4 c4 + c3) / (2 dt)
      OffbodyRig::linear_field(o.phi_off, lv, j, cs[j - 1] * lv, gs[j - 1]);
      OffbodyRig::linear_field(o.phi_off_a, lv, j, ca[j - 1] * lv * lv, ga[j - 1]);
      o.off_phi(lv, j) = cs[j - 1] * lv;
      o.off_phi_a(lv, j) = ca[j - 1] * lv * lv;
    }
    o.obvx(j) = V[j - 1][0];
    o.obvy(j) = V[j - 1][1];
    o.obvz(j) = V[j - 1][2];
    for (int c = 1; c <= 3; ++c) o.offvel_mem(c, j) = B[j - 1][c - 1];
    o.obbern(j) = 0.07f * j;
  }
  WvproffArgs a = wvproff_args(r);
  a.SPEEDX = 0.4f;
  a.SPEEDY = -0.1f;
  a.IBERNOULLI = 3;
  a.IPRSTERM = {false, false, true, false};
  WVPROFF(a);

  const double dt = a.dt, ux = a.SPEEDX, uy = a.SPEEDY, tol = 2e-5;
  for (int j = 1; j <= noff; ++j) {
    SCOPED_TRACE(j);
    const auto& s = gs[j - 1];
    const auto& q = ga[j - 1];
    const auto& b = B[j - 1];
    const auto& v = V[j - 1];
    const double phit_s = (3 * 5.0 - 4 * 4.0 + 3.0) * cs[j - 1] / (2 * dt);
    const double phit_a = (3 * 25.0 - 4 * 16.0 + 9.0) * ca[j - 1] / (2 * dt);
    expect_vec(vel_at(j), {s[0] + q[0], s[1] + q[1], s[2] + q[2]}, tol, "velocity");
    expect_vec(vel_at(j + noff), {s[0] - q[0], -s[1] + q[1], s[2] - q[2]}, tol, "mirror velocity");
    expect_vec(part_at(2, j), {s[0] - b[0] + q[0], s[1] - b[1] + q[1], s[2] - b[2] + q[2]}, tol, "part");
    expect_vec(part_at(2, j + noff), {s[0] - b[0] - q[0], -(s[1] - b[1]) + q[1], s[2] - b[2] - q[2]}, tol,
               "mirror part");
    const double rs = phit_s - ux * s[0] - uy * s[1], ra = phit_a - ux * q[0] - uy * q[1];
    EXPECT_NEAR(o.off_phit_total(j), rs + ra, 1e-3);
    EXPECT_NEAR(o.off_phit_total(j + noff), rs - ra, 1e-3);
    // the rate part by source subtracts B before the convective product
    const double rb = phit_s - ux * (s[0] - b[0]) - uy * (s[1] - b[1]);
    EXPECT_NEAR(o.off_phit_parts(2, j), rb + ra, 1e-3);
    EXPECT_NEAR(o.off_phit_parts(2, j + noff), rb - ra, 1e-3);
    const double w[3] = {ux - v[0], uy - v[1], -v[2]};
    double dpres = 0, dpres_a = -phit_a;
    for (int c = 0; c < 3; ++c) dpres_a += q[c] * w[c];
    if (j == 1) {  // a user point: v . w - bern - phit
      for (int c = 0; c < 3; ++c) dpres += s[c] * w[c];
      dpres -= 0.07 * j + phit_s;
    } else {       // the control surface: (v - B) . (w - B) - phit
      for (int c = 0; c < 3; ++c) dpres += (s[c] - b[c]) * (w[c] - b[c]);
      dpres -= phit_s;
    }
    EXPECT_NEAR(o.off_dist_press(5, j), dpres, 1e-3);
    EXPECT_NEAR(o.off_dist_press_a(5, j), dpres_a, 1e-3);
    EXPECT_NEAR(o.off_phi(5, j), cs[j - 1] * 5, 1e-6);
  }
}

// dphi/dt of phi(t) = a + b t + c t^2 at the three newest levels: exact, also on filter steps;
// at the start-time evaluation phi_4 / dt.
TEST(Wvproff, PotentialRateIsTheThreeLevelDifference) {
  const struct {
    const char* name;
    int L, ifilter;
  } cases[] = {{"loop", 2, 0}, {"loop, filter step", 2, 1}, {"start time", 1, 0}};
  const double a0 = 0.3, b = -1.25, c = 2.5, dt = 0.05, t5 = 1.2;
  auto phi_at = [&](int lv) {
    const double t = t5 - (5 - lv) * dt;
    return a0 + b * t + c * t * t;
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    OffbodyRig r(points({{0.1f, 0.2f, -0.3f}}), 1, 0);
    OffBodyArraysModule& o = offbody_arrays;
    for (int lv = 1; lv <= 5; ++lv) {
      o.off_phi(lv, 1) = static_cast<float>(phi_at(lv));
      OffbodyRig::linear_field(o.phi_off, lv, 1, static_cast<float>(phi_at(lv)), {0, 0, 0});
    }
    WvproffArgs a = wvproff_args(r);
    a.L = k.L;
    a.ifilter = k.ifilter;
    a.dt = static_cast<float>(dt);
    a.IPRSTERM = {false, false, true, false};
    WVPROFF(a);
    const double want = k.L == 1 ? phi_at(4) / dt : b + 2 * c * t5;
    EXPECT_NEAR(o.off_phit_total(1), want, 2e-4 * std::abs(want));
    EXPECT_NEAR(o.off_phit_parts(2, 1), want, 2e-4 * std::abs(want));
    EXPECT_NEAR(o.off_dist_press(k.L + 3, 1), -want, 2e-4 * std::abs(want));
  }
}

// ---------------------------------------------------------------------------------------------
// OFFBODY_IWAVE and OFFBODY_TOTALS on a zero disturbance field

struct Wave {
  double a = 0.02, k = 1.6, beta = 0.5, eps = 0.3;
  double omega() const { return std::sqrt(k); }
  double theta(double x, double y, double t) const {
    return k * (x * std::cos(beta) + y * std::sin(beta)) - omega() * t + eps;
  }
  // deep water, gravity 1: phi_t = -a e^{kz} cos(theta), velocity omega a e^{kz} (cos b cos, sin b cos, sin)
  double phit(double x, double y, double z, double t) const { return -a * std::exp(k * z) * std::cos(theta(x, y, t)); }
  std::array<double, 3> vel(double x, double y, double z, double t) const {
    const double f = omega() * a * std::exp(k * z), th = theta(x, y, t);
    return {f * std::cos(beta) * std::cos(th), f * std::sin(beta) * std::cos(th), f * std::sin(th)};
  }
};

struct WaveInput {
  FArray<float, 1> omega{1}, beta{1}, amp{1}, phase{1}, wavenum{1};
  explicit WaveInput(const Wave& w) {
    omega(1) = static_cast<float>(w.omega());
    beta(1) = static_cast<float>(w.beta);
    amp(1) = static_cast<float>(w.a);
    phase(1) = static_cast<float>(w.eps);
    wavenum(1) = static_cast<float>(w.k);
  }
  [[nodiscard]] waves::lin_components list() const {
    return waves::make_lin_components(1, omega, beta, amp, phase, wavenum);
  }
};

// The wave object's off-body entries filled with the wave at the earth-frame points and, on a
// half model, their mirror images.
void fill_object(waves::IWave& w, const Wave& wave, const FArray<float, 2>& xyz, float x0, float t, int isym) {
  const int noff = xyz.extent(2);
  w = {};
  w.model = 1;
  w.npts = 5;
  w.noff = noff;
  const int n = w.npts + (isym == 1 ? 2 : 1) * noff;
  w.dphidt.resize(n);
  w.vel.resize(3, n);
  w.dphidt.fill(0.0f);
  w.vel.fill(0.0f);
  for (int j = 1; j <= noff; ++j)
    for (int side = 0; side < (isym == 1 ? 2 : 1); ++side) {
      const double x = xyz(1, j) + x0, y = side ? -xyz(2, j) : xyz(2, j), z = xyz(3, j);
      const int e = w.npts + j + side * noff;
      w.dphidt(e) = static_cast<float>(wave.phit(x, y, z, t));
      const auto u = wave.vel(x, y, z, t);
      for (int c = 1; c <= 3; ++c) w.vel(c, e) = static_cast<float>(u[c - 1]);
    }
}

struct PassSetup {
  int isym = 0;
  bool object = false;
  int MODE = 0;
  int IBERNOULLI = 0;
  PrsTerms IPRSTERM{};
  float speed = 0;
};

// One pass at zero disturbance: WVPROFF, OFFBODY_IWAVE, OFFBODY_TOTALS; the body held (all
// motions zero).
void run_pass(OffbodyRig& r, const PassSetup& s, const Wave& wave, float x0, float t, waves::IWave& w) {
  FArray<float, 1> x0h{{1, 5}}, y0h{{1, 5}}, sdis(6), svel(6);
  FArray<float, 2> sacc({1, 5}, 6);
  x0h.fill(x0);
  y0h.fill(0.0f);
  sdis.fill(0.0f);
  svel.fill(0.0f);
  sacc.fill(0.0f);
  const WaveInput in(wave);
  if (s.object)
    fill_object(w, wave, offbody_arrays.file.tables.off_xyz, x0, t, s.isym);
  else
    w = {};
  WvproffArgs a = wvproff_args(r);
  a.SPEEDX = s.speed;
  a.IBERNOULLI = s.IBERNOULLI;
  a.IPRSTERM = s.IPRSTERM;
  WVPROFF(a);
  OffbodyIwaveArgs b{.iwave = w, .x0_hist = x0h, .y0_hist = y0h};
  b.isym = s.isym;
  b.MODE = s.MODE;
  b.components = in.list();
  b.t = t;
  b.IBERNOULLI = s.IBERNOULLI;
  b.IPRSTERM = s.IPRSTERM;
  OFFBODY_IWAVE(b);
  OffbodyTotalsArgs c{.sacc = sacc, .sdis_now = sdis, .svel_now = svel};
  c.isym = s.isym;
  c.IBERNOULLI = s.IBERNOULLI;
  c.SPEEDX = s.speed;
  c.IPRSTERM = s.IPRSTERM;
  OFFBODY_TOTALS(c);
}

// A held body in a linear wave at zero speed: the pressure at a user point is -z plus the
// incident pressure -phi_t, at the point and at its mirror, from the input's components when
// the wave object is calm and from the object's entries otherwise.
TEST(OffbodyIwave, UserPointPressureIsHydrostaticPlusIncident) {
  const struct {
    const char* name;
    bool object;
    int isym;
  } cases[] = {{"calm object, full model", false, 0},
               {"calm object, half model", false, 1},
               {"wave object, full model", true, 0},
               {"wave object, half model", true, 1}};
  waves::sea_module.SEA_DEPTH = 0.0f;
  waves::sea_module.WAVE_Z = false;
  const Wave wave;
  const float x0 = 0.35f, t = 2.7f;
  const FArray<float, 2> xyz = points({{0.4f, 0.3f, -0.25f}, {-0.6f, 0.8f, -0.1f}});
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    OffbodyRig r(xyz, 2, k.isym);
    waves::IWave w;
    PassSetup s;
    s.isym = k.isym;
    s.object = k.object;
    run_pass(r, s, wave, x0, t, w);
    const int noff = 2;
    for (int j = 1; j <= noff; ++j)
      for (int side = 0; side < (k.isym == 1 ? 2 : 1); ++side) {
        const double x = xyz(1, j) + x0, y = side ? -xyz(2, j) : xyz(2, j), z = xyz(3, j);
        const double want = -z - wave.phit(x, y, z, t);
        EXPECT_NEAR(offbody_arrays.off_pres_total(j + side * noff), want, 2e-6) << "point " << j << " side " << side;
      }
    EXPECT_EQ(offbody_arrays.off_depth(1), 0.25f);
  }
}

// With a steady flow at the point the incident pressure is -phi_t - u . (V + B) on both paths.
TEST(OffbodyIwave, CalmObjectPathTakesTheConvectiveTermAsTheObjectPath) {
  waves::sea_module.SEA_DEPTH = 0.0f;
  const Wave wave;
  const float x0 = -0.2f, t = 0.9f;
  const FArray<float, 2> xyz = points({{0.4f, 0.3f, -0.25f}});
  float pinc[2] = {};
  for (const bool object : {false, true}) {
    OffbodyRig r(xyz, 1, 0);
    offbody_arrays.obvx(1) = 0.3f;
    offbody_arrays.obvz(1) = -0.1f;
    offbody_arrays.offvel_mem(2, 1) = 0.2f;
    waves::IWave w;
    PassSetup s;
    s.object = object;
    run_pass(r, s, wave, x0, t, w);
    pinc[object] = offbody_arrays.off_inc_press(1);
  }
  const auto u = wave.vel(0.4 + x0, 0.3, -0.25, t);
  const double want = -wave.phit(0.4 + x0, 0.3, -0.25, t) - (u[0] * 0.3 + u[1] * 0.2 - u[2] * 0.1);
  EXPECT_NEAR(pinc[0], want, 2e-6);
  EXPECT_NEAR(pinc[1], want, 2e-6);
}

// Forced oscillation of one mode (MODE 1 to 6) and MODE above 7: no incident wave, but -z.
TEST(OffbodyIwave, ModeSelectsWhetherTheIncidentWaveEnters) {
  waves::sea_module.SEA_DEPTH = 0.0f;
  const Wave wave;
  const struct {
    int MODE;
    bool wave;
  } cases[] = {{0, true}, {-1, true}, {7, true}, {1, false}, {3, false}, {6, false}, {8, false}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.MODE);
    for (const bool object : {false, true}) {
      OffbodyRig r(points({{0.4f, 0.3f, -0.25f}}), 1, 1);
      waves::IWave w;
      PassSetup s;
      s.isym = 1;
      s.object = object;
      s.MODE = k.MODE;
      s.IPRSTERM = {false, false, false, true};
      run_pass(r, s, wave, 0.1f, 1.3f, w);
      const OffBodyArraysModule& o = offbody_arrays;
      EXPECT_EQ(o.off_depth(1), 0.25f);
      EXPECT_EQ(o.off_inc_press(1) != 0.0f, k.wave);
      EXPECT_EQ(o.off_inc_press_a(1) != 0.0f, k.wave);
      EXPECT_EQ(o.off_phit_total(1) != 0.0f, k.wave);
      EXPECT_EQ(o.off_phit_parts(1, 1) != 0.0f, k.wave);
    }
  }
}

// The incident rate and velocity with IPRSTERM(4): symmetric velocity mirrored with v negated,
// antisymmetric with u and w negated, the antisymmetric rate with the opposite sign.
TEST(OffbodyIwave, IncidentTermsOfTheMirrorPoint) {
  waves::sea_module.SEA_DEPTH = 0.0f;
  const Wave wave;
  const float x0 = 0.2f, t = 0.4f;
  const FArray<float, 2> xyz = points({{0.5f, 0.35f, -0.2f}});
  OffbodyRig r(xyz, 1, 1);
  waves::IWave w;
  PassSetup s;
  s.isym = 1;
  s.object = true;
  s.IBERNOULLI = 3;
  s.IPRSTERM = {false, false, false, true};
  run_pass(r, s, wave, x0, t, w);
  const double x = 0.5 + x0, y = 0.35, z = -0.2;
  const auto up = wave.vel(x, y, z, t), um = wave.vel(x, -y, z, t);
  // the mirror entry holds the full field at (x, -y): what the point's mirror sees
  expect_vec(vel_at(1), up, 2e-6, "velocity");
  expect_vec(vel_at(2), um, 2e-6, "mirror velocity");
  expect_vec(part_at(1, 1), up, 2e-6, "part");
  expect_vec(part_at(1, 2), um, 2e-6, "mirror part");
  EXPECT_NEAR(offbody_arrays.off_phit_total(1), wave.phit(x, y, z, t), 2e-6);
  EXPECT_NEAR(offbody_arrays.off_phit_total(2), wave.phit(x, -y, z, t), 2e-6);
  EXPECT_NEAR(offbody_arrays.off_phit_parts(1, 2), wave.phit(x, -y, z, t), 2e-6);
}

// ---------------------------------------------------------------------------------------------
// OFFBODY_TOTALS

// IBERNOULLI = 3: rate, velocity and pressure from the three source slots and the steady parts,
// whatever the earlier steps accumulated; user points add the steady velocity, -z and rates.
TEST(OffbodyTotals, Ibernoulli3RebuildsFromTheSourceSlots) {
  OffbodyRig r(points({{0.1f, 0.2f, -0.3f}, {0.4f, 0.5f, -0.6f}}), 1, 1);
  OffBodyArraysModule& o = offbody_arrays;
  const int n2 = 4;
  for (int e = 1; e <= n2; ++e) {
    for (int i = 1; i <= 5; ++i) {
      o.off_phit_parts(i, e) = 0.1f * i + 0.01f * e;
      o.offbern_hist(i, e) = 0.02f * i - 0.03f * e;
      for (int c = 1; c <= 3; ++c) o.offvel_hist(i, c, e) = 0.05f * i - 0.02f * c + 0.01f * e;
    }
    o.off_phit_total(e) = 99.0f;  // accumulated by earlier steps: replaced
    for (int c = 1; c <= 3; ++c) o.off_vel_total(c, e) = -7.0f;
  }
  o.off_dist_press.fill(5.0f);
  o.off_dist_press_a.fill(3.0f);
  o.off_depth(1) = 0.3f;
  o.off_depth(2) = 0.6f;
  FArray<float, 2> sacc({1, 5}, 6);
  FArray<float, 1> zero6(6);
  sacc.fill(0.0f);
  zero6.fill(0.0f);
  OffbodyTotalsArgs a{.sacc = sacc, .sdis_now = zero6, .svel_now = zero6};
  a.isym = 1;
  a.IBERNOULLI = 3;
  OFFBODY_TOTALS(a);
  for (int e = 1; e <= n2; ++e) {
    SCOPED_TRACE(e);
    const int k = e > 2 ? e - 2 : e;
    const bool user = k == 1;
    double R = 0, S[3] = {}, P[3] = {};
    for (int i = 1; i <= 3; ++i) {
      R += o.off_phit_parts(i, e);
      for (int c = 0; c < 3; ++c) S[c] += o.offvel_hist(i, c + 1, e);
    }
    for (int c = 0; c < 3; ++c) P[c] = o.offvel_hist(4, c + 1, e) + o.offvel_hist(5, c + 1, e);
    double p = -R - (P[0] * S[0] + P[1] * S[1] + P[2] * S[2]);
    if (user) p += o.off_depth(k) + o.offbern_hist(4, e) + o.offbern_hist(5, e);
    EXPECT_NEAR(o.off_phit_total(e), R, 1e-6);
    expect_vec(vel_at(e), {S[0] + (user ? P[0] : 0), S[1] + (user ? P[1] : 0), S[2] + (user ? P[2] : 0)}, 1e-6,
               "velocity");
    EXPECT_NEAR(o.off_pres_total(e), p, 1e-6);
  }
}

// Local flow of the six rigid modes: pressure, velocity and rate, with the antisymmetric modes
// entering the mirror with the opposite parity.
TEST(OffbodyTotals, LocalFlowOfTheRigidModes) {
  OffbodyRig r(points({{0.1f, 0.2f, -0.3f}}), 1, 1);
  OffBodyArraysModule& o = offbody_arrays;
  for (int m = 1; m <= 6; ++m) {
    o.offloc_acc(m, 1) = 0.1f * m;
    o.offloc_vel(m, 1) = -0.2f * m;
    o.offloc_dis(m, 1) = 0.05f * m;
    o.off_vel1x(m, 1) = 0.01f * m;
    o.off_vel1y(m, 1) = 0.02f * m;
    o.off_vel1z(m, 1) = -0.01f * m;
    o.off_vel2x(m, 1) = 0.03f;
    o.off_vel2y(m, 1) = -0.04f;
    o.off_vel2z(m, 1) = 0.02f * m;
    o.off_pot1(m, 1) = 0.5f - 0.1f * m;
    o.off_pot2(m, 1) = 0.2f * m;
  }
  o.off_depth(1) = 0.3f;
  FArray<float, 2> sacc({1, 5}, 6);
  FArray<float, 1> sdis(6), svel(6);
  sacc.fill(0.0f);
  for (int m = 1; m <= 6; ++m) {
    sacc(5, m) = 0.3f - 0.1f * m;
    sacc(4, m) = 100.0f;  // not the level of the pass
    sdis(m) = 0.02f * m;
    svel(m) = -0.03f * m + 0.1f;
  }
  OffbodyTotalsArgs a{.sacc = sacc, .sdis_now = sdis, .svel_now = svel};
  a.isym = 1;
  a.SPEEDX = 0.5f;
  a.SPEEDY = 0.1f;
  a.IPRSTERM = {false, true, false, false};
  OFFBODY_TOTALS(a);
  double P[2] = {}, R[2] = {}, G[2][3] = {};
  for (int m = 1; m <= 6; ++m) {
    const int g = (m + 1) % 2;  // 0 symmetric (1, 3, 5), 1 antisymmetric
    const double am = sacc(5, m), dm = sdis(m), sm = svel(m);
    P[g] += am * o.offloc_acc(m, 1) + sm * o.offloc_vel(m, 1) + dm * o.offloc_dis(m, 1);
    G[g][0] += sm * o.off_vel1x(m, 1) + dm * o.off_vel2x(m, 1);
    G[g][1] += sm * o.off_vel1y(m, 1) + dm * o.off_vel2y(m, 1);
    G[g][2] += sm * o.off_vel1z(m, 1) + dm * o.off_vel2z(m, 1);
    R[g] += (o.off_pot2(m, 1) - 0.5 * o.off_vel1x(m, 1) - 0.1 * o.off_vel1y(m, 1)) * sm + o.off_pot1(m, 1) * am -
            (0.5 * o.off_vel2x(m, 1) + 0.1 * o.off_vel2y(m, 1)) * dm;
  }
  // IBERNOULLI 0: disturbance terms are 0, no wave: local pressure plus -z
  EXPECT_NEAR(o.off_pres_total(1), P[0] + P[1] + 0.3, 1e-6);
  EXPECT_NEAR(o.off_pres_total(2), P[0] - P[1] + 0.3, 1e-6);
  EXPECT_NEAR(o.off_phit_total(1), R[0] + R[1], 1e-6);
  EXPECT_NEAR(o.off_phit_total(2), R[0] - R[1], 1e-6);
  EXPECT_NEAR(o.off_phit_parts(3, 2), R[0] - R[1], 1e-6);
  expect_vec(vel_at(1), {G[0][0] + G[1][0], G[0][1] + G[1][1], G[0][2] + G[1][2]}, 1e-6, "velocity");
  expect_vec(vel_at(2), {G[0][0] - G[1][0], -G[0][1] + G[1][1], G[0][2] - G[1][2]}, 1e-6, "mirror velocity");
}

// IBERNOULLI 1 and 2: -z, the accumulated rate and (1, user points) the quadratic velocity term;
// the disturbance and local pressure terms do not enter.
TEST(OffbodyTotals, QuadraticAndLinearBernoulli) {
  for (const int ib : {1, 2}) {
    SCOPED_TRACE(ib);
    OffbodyRig r(points({{0.1f, 0.2f, -0.3f}, {0.4f, 0.5f, -0.6f}}), 1, 0);
    OffBodyArraysModule& o = offbody_arrays;
    o.off_depth(1) = 0.3f;
    o.off_depth(2) = 0.6f;
    o.off_phit_total(1) = 0.25f;
    o.off_phit_total(2) = -0.5f;
    for (int c = 1; c <= 3; ++c) o.off_vel_total(c, 1) = o.off_vel_total(c, 2) = 0.1f * c;
    o.off_dist_press.fill(9.0f);
    o.offloc_vel.fill(9.0f);
    o.off_inc_press.fill(9.0f);
    FArray<float, 2> sacc({1, 5}, 6);
    FArray<float, 1> one6(6);
    sacc.fill(0.0f);
    one6.fill(1.0f);
    OffbodyTotalsArgs a{.sacc = sacc, .sdis_now = one6, .svel_now = one6};
    a.IBERNOULLI = ib;
    OFFBODY_TOTALS(a);
    const double q = 0.5 * (0.01 + 0.04 + 0.09);
    EXPECT_NEAR(o.off_pres_total(1), 0.3 - 0.25 - (ib == 1 ? q : 0.0), 1e-6);
    EXPECT_NEAR(o.off_pres_total(2), 0.6 + 0.5, 1e-6);
  }
}

// ---------------------------------------------------------------------------------------------
// Entries of the main program

class OffbodyMainCall : public ::testing::Test {
 protected:
  void SetUp() override {
    arrays = {};
    main_loop_state = {};
    offbody_pressure = {};
    input::inslv = {};
    waves::iwave = {};
    waves::sea_module.SEA_DEPTH = 0.0f;
  }
  void TearDown() override {
    arrays = {};
    offbody_arrays = {};
    offbody_pressure = {};
    waves::iwave = {};
  }
  input::KelvoInp items;
  RunControl runctl;
};

TEST_F(OffbodyMainCall, WvproffTakesTheSolverHistoriesAndTheStepOfThePass) {
  OffbodyRig r(points({{0.1f, 0.2f, -0.3f}}), 1, 0);
  arrays.isym = 0;
  arrays.ntot = r.ntot;
  arrays.phi_hist = r.phi_hist;
  arrays.POT_HISTORY = r.vel_hist;
  arrays.phi_hist_asym = r.phi_hist_asym;
  arrays.POT_HISTORY_ASYM = r.vel_hist_a;
  OffBodyArraysModule& o = offbody_arrays;
  for (int lv = 3; lv <= 5; ++lv) o.off_phi(lv, 1) = static_cast<float>(lv * lv);
  for (int lv = 3; lv <= 5; ++lv) OffbodyRig::linear_field(o.phi_off, lv, 1, static_cast<float>(lv * lv), {0.5f, 0, 0});
  items.IPRSTERM(3) = true;
  items.SPEEDX = 0.2f;
  runctl.dt = 0.25f;
  main_loop_state.values.istep0 = 0;
  const struct {
    int it;
    double rate;
  } cases[] = {{0, 16.0 / 0.25}, {3, (75.0 - 64.0 + 9.0) / 0.5}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.it);
    o.off_phit_total.fill(0.0f);
    runctl.it = k.it;
    wvproff_main_call(items, runctl);
    EXPECT_NEAR(o.off_phit_total(1), k.rate - 0.2 * 0.5, 1e-4);
  }
}

TEST_F(OffbodyMainCall, IwaveTakesTheInputComponentsAndTheTrack) {
  const FArray<float, 2> xyz = points({{0.4f, 0.3f, -0.25f}});
  OffbodyRig r(xyz, 1, 0);
  const Wave wave;
  items.NOMEGA = 1;
  items.BETA(1) = static_cast<float>(wave.beta);
  items.AMPLTD(1) = static_cast<float>(wave.a);
  items.PHASE(1) = static_cast<float>(wave.eps);
  input::inslv.wave_omega(1) = static_cast<float>(wave.omega());
  input::inslv.wave_k(1) = static_cast<float>(wave.k);
  runctl.t = 1.7f;
  runctl.it = 4;
  FArray<float, 1> x0h{{1, 5}}, y0h{{1, 5}};
  x0h.fill(0.0f);
  y0h.fill(0.0f);
  x0h(5) = 0.6f;  // the level of the loop
  offbody_pressure.x0_hist = &x0h;
  offbody_pressure.y0_hist = &y0h;
  offbody_iwave_main_call(items, runctl);
  EXPECT_NEAR(offbody_arrays.off_inc_press(1), -wave.phit(1.0, 0.3, -0.25, 1.7), 2e-6);
}

TEST_F(OffbodyMainCall, TotalsTakeTheMotionsOfThePass) {
  OffbodyRig r(points({{0.1f, 0.2f, -0.3f}}), 1, 0);
  OffBodyArraysModule& o = offbody_arrays;
  o.offloc_acc(3, 1) = 2.0f;
  o.offloc_vel(1, 1) = 3.0f;
  o.offloc_dis(5, 1) = 5.0f;
  o.off_vel1x(1, 1) = 0.2f;
  o.off_vel2z(5, 1) = -0.4f;
  arrays.nmot = 6;
  arrays.sacc.resize({1, 5}, 6);
  arrays.sacc.fill(0.0f);
  arrays.sacc(5, 3) = 0.5f;
  arrays.sacc(4, 3) = 100.0f;
  // the displacements and velocities of the pass are those of the body boundary condition,
  // which the attitude step fills every pass
  BodyAttitude& att = main_loop_state.attitude;
  att.sdis_bc.fill(0.0f);
  att.svel_bc.fill(0.0f);
  att.svel_bc(1) = 0.25f;
  att.sdis_bc(5) = 0.1f;
  items.IPRSTERM(2) = true;
  runctl.it = 7;
  offbody_totals_main_call(items, runctl);
  EXPECT_NEAR(o.off_pres_total(1), 1.0 + 0.75 + 0.5, 1e-6);
  expect_vec(vel_at(1), {0.25 * 0.2, 0.0, 0.1 * -0.4}, 1e-7, "local flow of the moving body");
  items.IPRSTERM(2) = false;
  // the motion state the program binds instead
  FArray<float, 2> sacc({1, 5}, 6);
  FArray<float, 1> sdis(6), svel(6);
  sacc.fill(0.0f);
  sdis.fill(0.0f);
  svel.fill(0.0f);
  sacc(5, 3) = 1.0f;
  offbody_pressure.sacc = &sacc;
  offbody_pressure.sdis_now = &sdis;
  offbody_pressure.svel_now = &svel;
  offbody_totals_main_call(items, runctl);
  EXPECT_NEAR(o.off_pres_total(1), 2.0, 1e-6);
}

}  // namespace
}  // namespace kelvo::solver
