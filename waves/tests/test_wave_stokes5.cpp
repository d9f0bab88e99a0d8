// The fifth-order Stokes wave: the coefficient set against the finite-depth steepness form in
// double precision, its deep-water limit, the free-surface conditions that the series meet,
// the wave against the published fifth-order dispersion, crest and trough, the ramp, the
// listing's warnings and errors, and the kinematics series of model -5.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "input/tests/run_helpers.hpp"
#include "platform/stop.hpp"
#include "platform/tests/scratch_root.hpp"
#include "waves/get_waves.hpp"
#include "waves/tests/wave_checks.hpp"
#include "waves/tests/wave_run.hpp"
#include "waves/wave_inputs.hpp"
#include "waves/wave_stokes5.hpp"

namespace w = kelvo::waves;
using kelvo::input::testing::run_case;

namespace {

constexpr double kG = 9.81;

// Fenton's finite-depth coefficients in the steepness form, with the hyperbolic functions
// taken directly.
struct FentonSet {
  double A11, A22, A31, A33, A42, A44, A51, A53, A55, B22, B31, B42, B44, B53, B55, C0, C2, C4;
};

FentonSet fenton(double kd) {
  const double S = 1.0 / std::cosh(2 * kd), cs = 1.0 / std::sinh(kd), ct = 1.0 / std::tanh(kd);
  auto P = [&](std::initializer_list<double> c) {  // c0 + c1 S + c2 S^2 + ...
    double v = 0, p = 1;
    for (double x : c) v += x * p, p *= S;
    return v;
  };
  const double m = 1 - S, t = 3 + 2 * S, f = 4 + S;
  FentonSet r{};
  r.A11 = cs;
  r.A22 = 3 * S * S / (2 * m * m);
  r.A31 = cs * P({-4, -20, 10, -13}) / (8 * std::pow(m, 3));
  r.A33 = cs * P({0, 0, -2, 11}) / (8 * std::pow(m, 3));
  r.A42 = P({0, 12, -14, -264, -45, -13}) / (24 * std::pow(m, 5));
  r.A44 = P({0, 0, 0, 10, -174, 291, 278}) / (48 * t * std::pow(m, 5));
  r.A51 = cs * P({-1184, 32, 13232, 21712, 20940, 12554, -500, -3341, -670}) / (64 * t * f * std::pow(m, 6));
  r.A53 = cs * P({0, 4, 105, 198, -1376, -1302, -117, 58}) / (32 * t * std::pow(m, 6));
  r.A55 = cs * P({0, 0, 0, -6, 272, -1552, 852, 2029, 430}) / (64 * t * f * std::pow(m, 6));
  r.B22 = ct * (1 + 2 * S) / (2 * m);
  r.B31 = -3 * P({1, 3, 3, 2}) / (8 * std::pow(m, 3));
  r.B42 = ct * P({6, -26, -182, -204, -25, 26}) / (6 * t * std::pow(m, 4));
  r.B44 = ct * P({24, 92, 122, 66, 67, 34}) / (24 * t * std::pow(m, 4));
  r.B53 = 9 * P({132, 17, -2216, -5897, -6292, -2687, 194, 467, 82}) / (128 * t * f * std::pow(m, 6));
  r.B55 = 5 * P({300, 1579, 3176, 2949, 1188, 675, 1326, 827, 130}) / (384 * t * f * std::pow(m, 6));
  r.C0 = std::sqrt(std::tanh(kd));
  r.C2 = r.C0 * (2 + 7 * S * S) / (4 * m * m);
  r.C4 = r.C0 * P({4, 32, -116, -400, -71, 146}) / (32 * std::pow(m, 5));
  return r;
}

// k of the published dispersion relation w = sqrt(g k) (C0 + C2 eps^2 + C4 eps^4), eps = k H / 2,
// by bisection (depth <= 0: deep water)
double fenton_k(double H, double T, double d) {
  const double om = 2 * M_PI / T;
  auto res = [&](double k) {
    const double e = k * H / 2;
    double c0 = 1, c2 = 0.5, c4 = 0.125;
    if (d > 0 && k * d <= 10) {
      const FentonSet f = fenton(k * d);
      c0 = f.C0, c2 = f.C2, c4 = f.C4;
    }
    return std::sqrt(kG * k) * (c0 + c2 * e * e + c4 * e * e * e * e) - om;
  };
  double lo = 1e-4, hi = om * om / kG * 1.5;
  for (int i = 0; i < 200; ++i) (res(0.5 * (lo + hi)) > 0 ? hi : lo) = 0.5 * (lo + hi);
  return 0.5 * (lo + hi);
}

struct Wave {
  double H, T, d;  // m, s, m; d <= 0 deep water
};

// Model 5 from the input component (ALENGTH = 1), through GET_WAVES.
kelvo::input::testing::CaseRun set_up(const std::string& name, const Wave& wv, w::IWave& obj, float beta = 0.0f,
                                      float alength = 1.0f, int model = 5) {
  wave_run::Run run;
  run.in->IWAVE_MODEL = model;
  run.in->ALENGTH = alength;
  run.component(1, static_cast<float>(2 * M_PI / wv.T * std::sqrt(alength / kG)), static_cast<float>(wv.H / 2 / alength),
                beta, 0.0f);
  run.npts = 2, run.nhalf = 2;
  run.in->SEA_DEPTH = static_cast<float>(wv.d / alength);
  return run_case(name, [&] { w::GET_WAVES(run.args(), obj); });
}

w::IWave model5() {
  w::IWave o;
  o.model = 5;
  return o;
}

void put_wave(double k, double a, double d) {
  w::Stokes5State& s = w::stokes5_state;
  s = w::Stokes5State();
  s.k = static_cast<float>(k), s.a = s.a_r = static_cast<float>(a);
  s.eps = s.k * s.a;
  kelvo::waves::sea_module.SEA_DEPTH = static_cast<float>(d);
  s.omega = 1.0f;
  w::stokes5_phase_speed();
  s.omega = s.c_e * s.k;  // no current
  w::stokes5_coef();
}

TEST(Stokes5, CoefficientSetIsTheFiniteDepthSteepnessForm) {
  for (const double kd : {1.0, 2.0, 10.0}) {
    SCOPED_TRACE(kd);
    put_wave(1.0, 0.05, kd);
    const w::Stokes5State& s = w::stokes5_state;
    const FentonSet f = fenton(kd);
    const std::vector<std::pair<float, double>> pairs = {
        {s.A11, f.A11}, {s.A22, f.A22}, {s.A31, f.A31}, {s.A33, f.A33}, {s.A42, f.A42}, {s.A44, f.A44},
        {s.A51, f.A51}, {s.A53, f.A53}, {s.A55, f.A55}, {s.B22, f.B22}, {s.B31, f.B31}, {s.B42, f.B42},
        {s.B44, f.B44}, {s.B53, f.B53}, {s.B55, f.B55}, {s.C0, f.C0}};
    for (std::size_t i = 0; i < pairs.size(); ++i)
      EXPECT_NEAR(pairs[i].first, pairs[i].second, 2e-5 * std::fabs(pairs[i].second) + 1e-30) << "entry " << i;
    const double e = 0.05;
    EXPECT_NEAR(s.c_e, f.C0 + f.C2 * e * e + f.C4 * e * e * e * e, 1e-6);
  }
}

TEST(Stokes5, DeepWaterFormsContinueTheFiniteDepthOnes) {
  // the same wave just inside and just beyond kd = 10
  const w::IWave obj = model5();
  const w::Point p = {0.4f, 0.0f, -0.3f};
  float fin[9], deep[9];
  for (const double d : {9.99, 10.01}) {
    put_wave(1.0, 0.12, d);
    ASSERT_EQ(w::stokes5_finite_depth(), d < 10);
    float* r = d < 10 ? fin : deep;
    float v[3], a[3];
    w::iwave_vel(v, p, 0.3f, obj);
    w::iwave_acc(a, p, 0.3f, obj);
    r[0] = w::iwave_elev(p, 0.3f, obj);
    r[1] = v[0], r[2] = v[2], r[3] = a[0], r[4] = a[2];
    r[5] = w::iwave_phi(p, 0.3f, obj);
    float phit, vd[3];
    w::iwave_dphidt(p, 0.3f, phit, vd, obj);
    r[6] = phit;
    w::stokes5_crest_trough();
    r[7] = w::stokes5_state.crest, r[8] = w::stokes5_state.trough;
  }
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(fin[i], deep[i], 2e-5f) << i;
}

TEST(Stokes5, SeriesMeetTheFreeSurfaceConditions) {
  // the wave of constant form, seen from a frame moving at c: (u - c) eta_x = w and
  // d phi/dt + |u|^2 / 2 + eta is constant along the surface. A fifth-order series leaves
  // residuals of order eps^6: halving the steepness divides them by about 64 (a wrong term of
  // order 5 or lower would leave at most 32).
  struct Residuals {
    double kin = 0, bern = 0;
  };
  auto residuals = [](double kd, double eps) {
    put_wave(1.0, eps, kd);
    const w::IWave obj = model5();
    const float cel = w::stokes5_state.omega / w::stokes5_state.k;
    Residuals r;
    double bmin = 1e9, bmax = -1e9;
    for (int i = 0; i < 64; ++i) {
      const float x = static_cast<float>(2 * M_PI * i / 64);
      float eta, slope[2], vs[3];
      w::iwave_surf(x, 0.0f, eta, slope, vs, 0.0f, obj);
      const w::Point p = {x, 0.0f, eta};
      float phit, v[3];
      w::iwave_dphidt(p, 0.0f, phit, v, obj);
      r.kin = std::max(r.kin, static_cast<double>(std::fabs((v[0] - cel) * slope[0] - v[2])));
      const double b = phit + 0.5 * (v[0] * v[0] + v[2] * v[2]) + eta;
      bmin = std::min(bmin, b), bmax = std::max(bmax, b);
    }
    r.bern = bmax - bmin;
    return r;
  };
  for (const double kd : {1.0, 2.0, 20.0}) {
    SCOPED_TRACE(kd);
    const double eps = kd < 1.5 ? 0.1 : 0.15;
    const Residuals full = residuals(kd, eps), half = residuals(kd, eps / 2);
    EXPECT_LT(full.kin, 100 * std::pow(eps, 6));
    EXPECT_LT(full.bern, 100 * std::pow(eps, 6));
    EXPECT_GT(full.kin / half.kin, 45.0);
    EXPECT_GT(full.bern / half.bern, 45.0);
  }
}

TEST(Stokes5, WaveAgainstThePublishedDispersionCrestAndTrough) {
  const std::vector<Wave> cases = {{1.0, 6.0, 10.0}, {2.0, 8.0, 20.0}, {4.0, 8.0, 50.0}, {6.0, 10.0, -1.0}};
  for (const Wave& c : cases) {
    SCOPED_TRACE(std::to_string(c.H) + " " + std::to_string(c.T) + " " + std::to_string(c.d));
    w::IWave obj;
    auto r = set_up("stokes5_fenton", c, obj);
    ASSERT_EQ(r.status, -1) << r.listing;
    const w::Stokes5State& s = w::stokes5_state;
    const double k = fenton_k(c.H, c.T, c.d);
    // the two-parameter solve in finite depth is another fifth-order expansion: it agrees to
    // the order of the truncation
    EXPECT_NEAR(s.k, k, (c.d > 0 ? 2e-3 : 1e-5) * k);
    const double e = k * c.H / 2;
    double even = 0.5 * e * e + 2.0 / 3.0 * std::pow(e, 4);
    if (c.d > 0 && k * c.d <= 10) {
      const FentonSet f = fenton(k * c.d);
      even = f.B22 * e * e + (f.B42 + f.B44) * std::pow(e, 4);
    }
    EXPECT_NEAR(s.crest, (e + even) / k, 5e-3 * c.H);
    EXPECT_NEAR(s.trough, (-e + even) / k, 5e-3 * c.H);
    EXPECT_NEAR(s.crest - s.trough, c.H, 1e-5 * c.H);
    // c_e of the phase-speed formula and w / k of the solve differ by the current only
    EXPECT_NEAR(s.omega / s.k - s.c_e, 0.0, c.d > 0 ? 2e-3 : 1e-5);
  }
}

// Finite-depth waves from kd = 0.8 to 3 and H/L up to 0.1, each given by its height, period and
// depth, against the published fifth-order expansion in the steepness eps = k H / 2: the wave
// number of its dispersion relation, crest and trough, and the elevation over half a wave at
// the same phase. The set-up solves another fifth-order expansion (in lambda), so the two
// agree to the truncation, eps^6, with a coefficient that grows in shallow water.
TEST(Stokes5, FiniteDepthTableAgainstTheSteepnessExpansion) {
  struct Case {
    double kd, hl;  // kd and H / L of the published wave (depth 10 m); or 0 and the wave below
    Wave wave;
  };
  const std::vector<Case> cases = {
      {0.8, 0.02, {}}, {0.8, 0.04, {}}, {0.8, 0.06, {}}, {1.0, 0.02, {}}, {1.0, 0.05, {}}, {1.0, 0.1, {}},
      {1.5, 0.05, {}}, {1.5, 0.1, {}},  {2.0, 0.1, {}},  {3.0, 0.05, {}}, {3.0, 0.1, {}},
      // the reported waves: depth 3.75 m, period 4 s (kd about 1.1), low and steep
      {0, 0, {0.6, 4.0, 3.75}}, {0, 0, {1.2, 4.0, 3.75}}, {0, 0, {2.34, 4.0, 3.75}},
  };
  for (const Case& c : cases) {
    Wave wv = c.wave;
    if (c.kd > 0) {  // H and T of the published wave of this kd and H / L
      wv.d = 10.0;
      const double k = c.kd / wv.d, H = c.hl * 2 * M_PI / k, e = k * H / 2;
      const FentonSet f = fenton(c.kd);
      wv.H = H;
      wv.T = 2 * M_PI / (std::sqrt(kG * k) * (f.C0 + f.C2 * e * e + f.C4 * std::pow(e, 4)));
    }
    SCOPED_TRACE("H " + std::to_string(wv.H) + " T " + std::to_string(wv.T) + " d " + std::to_string(wv.d));
    w::IWave obj;
    auto r = set_up("stokes5_fenton_table", wv, obj);
    ASSERT_EQ(r.status, -1) << r.listing;
    EXPECT_EQ(r.listing.find("ERROR"), std::string::npos) << r.listing;
    w::Stokes5State& s = w::stokes5_state;
    const double k = fenton_k(wv.H, wv.T, wv.d), e = k * wv.H / 2;
    ASSERT_GT(k * wv.d, 0.75);
    ASSERT_LT(k * wv.d, 3.05);
    ASSERT_LT(e / M_PI, 0.102);
    const double tol_k = 5e-5 + 50 * std::pow(e, 6) / (k * wv.d * k * wv.d);
    EXPECT_NEAR(s.k, k, tol_k * k);
    const FentonSet f = fenton(k * wv.d);
    auto eta = [&](double th) {  // k eta of the published series
      const double c1 = std::cos(th), c2 = std::cos(2 * th), c3 = std::cos(3 * th), c4 = std::cos(4 * th),
                   c5 = std::cos(5 * th);
      return e * c1 + f.B22 * e * e * c2 + f.B31 * std::pow(e, 3) * (c1 - c3) +
             std::pow(e, 4) * (f.B42 * c2 + f.B44 * c4) +
             std::pow(e, 5) * (-(f.B53 + f.B55) * c1 + f.B53 * c3 + f.B55 * c5);
    };
    // an elevation of the same series at a wave number off by tol_k differs by about 2 tol_k H
    const double tol_eta = 2 * tol_k * wv.H + 1e-5 * wv.H;
    EXPECT_NEAR(s.crest, eta(0) / k, tol_eta);
    EXPECT_NEAR(s.trough, eta(M_PI) / k, tol_eta);
    EXPECT_NEAR(s.crest - s.trough, wv.H, 1e-5 * wv.H);
    s.a_r = s.a;
    for (int i = 0; i <= 8; ++i) {
      const double th = M_PI * i / 8;
      const w::Point p = {static_cast<float>(th / s.k), 0.0f, 0.0f};
      EXPECT_NEAR(w::iwave_elev_stokes5(p, 0.0f), eta(th) / k, tol_eta) << "phase " << th;
    }
  }
}

TEST(Stokes5, WaveFileIsReadInSecondsAndMetres) {
  struct Case {
    const char* name;
    int mode;
    float alength, depth;
    float heading, amp;  // expected: degrees, solver units
  };
  const float pi = 3.1415927f;
  const std::vector<Case> cases = {{"metres", 0, 1.0f, 40.0f, 30.0f, 1.0f},
                                   {"scaled", 0, 100.0f, 0.4f, 30.0f, 0.01f},
                                   {"mode5", 5, 1.0f, -1.0f, 90.0f, 2.0f * pi / 180.0f},
                                   {"deep", 0, 10.0f, -1.0f, 30.0f, 0.1f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    wave_run::Run run;
    run.in->IWAVE_MODEL = 5;
    run.in->IWAVE_FILE = "stokes5.wav";
    run.in->MODE = c.mode;
    run.in->ALENGTH = c.alength;
    run.in->SEA_DEPTH = c.depth;
    w::IWave obj;
    const float amp_read = c.mode == 5 ? 2.0f : 1.0f;
    auto r = run_case(std::string("stokes5_file_") + c.name, [&] { w::GET_WAVES(run.args(), obj); },
                      {{"stokes5.wav", "7.0 " + std::to_string(amp_read) + " 30.0\n"}});
    ASSERT_EQ(r.status, -1) << r.listing;
    EXPECT_EQ(obj.model, 5);
    EXPECT_EQ(wave_run::trim(r.listing), "");  // nothing printed on success
    const w::Stokes5State& s = w::stokes5_state;
    EXPECT_FLOAT_EQ(s.heading, c.heading);
    EXPECT_NEAR(s.a, c.amp, 1e-6f * c.amp);
    const double om = 2 * M_PI / 7.0 * std::sqrt(c.alength / kG);
    EXPECT_NEAR(s.omega, om, 1e-6 * om);
    // the wave number in metres is that of the published dispersion, whatever the length scale
    if (c.mode == 0) {
      const double k = fenton_k(2.0 * amp_read, 7.0, c.depth * c.alength) * c.alength;
      EXPECT_NEAR(s.k, k, 1e-5 * k);
      EXPECT_NEAR(s.omega / s.k - s.c_e, 0.0, 1e-5);
    }
  }
}

TEST(Stokes5, RampLeavesTheCurrentAlone) {
  w::IWave obj;
  auto r = set_up("stokes5_ramp", {1.0, 6.0, 10.0}, obj, 0.5f);
  ASSERT_EQ(r.status, -1) << r.listing;
  const w::Stokes5State& s = w::stokes5_state;
  const float uc = s.omega / s.k - s.c_e;
  const w::Point p = {2.0f, 1.0f, -0.5f};
  w::iwave_ramp(1, 0.0f, 10.0f, obj);
  float v[3], a[3], phit, vd[3], eta, slope[2], vs[3];
  w::iwave_vel(v, p, 0.0f, obj);
  w::iwave_acc(a, p, 0.0f, obj);
  w::iwave_dphidt(p, 0.0f, phit, vd, obj);
  w::iwave_surf(p[0], p[1], eta, slope, vs, 0.0f, obj);
  EXPECT_EQ(eta, 0.0f);
  EXPECT_EQ(slope[0], 0.0f);
  EXPECT_EQ(phit, 0.0f);
  EXPECT_FLOAT_EQ(v[0], uc * std::cos(0.5f));
  EXPECT_FLOAT_EQ(v[1], uc * std::sin(0.5f));
  EXPECT_EQ(v[2], 0.0f);
  for (float x : a) EXPECT_EQ(x, 0.0f);
  EXPECT_FLOAT_EQ(w::iwave_phi(p, 0.0f, obj), (p[0] * std::cos(0.5f) + p[1] * std::sin(0.5f)) * uc);
  for (const float t : {10.0f, 20.0f}) {
    w::iwave_ramp(1, t, 10.0f, obj);
    EXPECT_EQ(s.a_r, s.a);
  }
  w::iwave_ramp(1, 5.0f, 10.0f, obj);
  EXPECT_FLOAT_EQ(s.a_r, 0.5f * s.a);
}

TEST(Stokes5, OperationsAgreeWithEachOther) {
  for (const Wave& c : {Wave{1.0, 6.0, 10.0}, Wave{6.0, 10.0, -1.0}}) {
    SCOPED_TRACE(c.d);
    w::IWave obj;
    auto r = set_up("stokes5_ops", c, obj, 0.4f, 10.0f);
    ASSERT_EQ(r.status, -1) << r.listing;
    w::iwave_ramp(0, 0.0f, 1.0f, obj);
    const float scale = w::stokes5_state.k * w::stokes5_state.a;
    for (const float t : {0.0f, 1.3f}) {
      const w::Point p = {0.7f, -0.2f, -0.05f};
      wave_checks::expect_consistent(obj, p, t, scale, 2e-3f);
      float phit, v[3];
      w::iwave_dphidt(p, t, phit, v, obj);
      // phieta: d phi/dt at the point plus the elevation, in solver units
      EXPECT_FLOAT_EQ(w::iwave_phieta(p, t, obj), phit + w::iwave_elev(p, t, obj));
    }
  }
}

TEST(Stokes5, ListingWarningsAndErrors) {
  using wave_run::Line;
  struct Case {
    const char* name;
    Wave wave;
    int status;  // -1: returned
    std::vector<std::string> texts;  // in this order
  };
  const std::vector<Case> cases = {
      {"breaking_both", {9.0, 8.0, 10.0}, 0,
       {" *** WARNING: WAVE HEIGTH    9.000     EXCCEDS HEIGHT OF BREAKING WAVE    7.800    \n"
        "     WHICH IS  0.78  TIMES WATER DEPTH (SHALLOW WATER)\n",
        " *** ERROR RETURN FROM 5TH ORDER WAVE.      ERROR FLAG =   -3\n\n"
        "     WAVE PROFILE HAS EXTRA BUMP(S) IN THE THROUGH\n\n"
        "     NO FIFTH ORDER STOKES WAVE WITH THESE PROPERTIES EXISTS \n"
        "     CHECK YOUR INPUT PARAMETERS \n"}},
      {"steep_deep", {16.0, 8.0, -1.0}, -1,
       {"\n *** WARNING: WAVE HEIGTH    16.00     EXCCEDS HEIGHT OF BREAKING WAVE    14.19    \n"
        "     WHICH IS  0.142 TIMES WAVE LENGTH\n",
        "                 WAVE                                WAVE HEIGHT TO"}},
      {"long_wave", {0.5, 8.0, 5.0}, -1,
       {"\n *** WARNING: 5TH ORDER STOKES WAVE THEORY IS NOT APPLICABLE FOR SUCH A LONG\n\n"
        " WAVE WITH CURRENT DEPTH, I.E. WAVE LENGTH/DEPTH >10 \n",
        "   DEPTH TO    WAVE HEIGHT TO", "   1 STOKES 5TH    8.00     "}},
      {"no_solution", {1.5, 8.0, 5.0}, 0, {"ERROR FLAG =   -4\n\n     NO SOLUTION FOUND FOR EQUATION SYSTEM\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    w::IWave obj;
    auto r = set_up(std::string("stokes5_listing_") + c.name, c.wave, obj);
    EXPECT_EQ(r.status, c.status) << r.listing;
    std::size_t at = 0;
    for (const std::string& t : c.texts) {
      const std::size_t f = r.listing.find(t, at);
      ASSERT_NE(f, std::string::npos) << "\"" << t << "\" in\n" << r.listing;
      at = f + t.size();
    }
  }
}

// The rows of kelvoStokes.dat.
std::vector<std::vector<double>> rows(const std::string& text) {
  std::vector<std::vector<double>> out;
  std::istringstream s(text);
  for (std::string l; std::getline(s, l);) {
    std::istringstream ls(l);
    std::vector<double> v;
    for (double x; ls >> x;) v.push_back(x);
    out.push_back(v);
  }
  return out;
}

struct SeriesRun {
  kelvo::input::testing::CaseRun run;
  bool normal = false;
  std::string file;
};

SeriesRun series(const std::string& name, const Wave& wv, float alength, const float (&mtn)[3]) {
  SeriesRun out;
  wave_run::Run run;
  run.in->IWAVE_MODEL = -5;
  run.in->ALENGTH = alength;
  run.component(1, static_cast<float>(2 * M_PI / wv.T * std::sqrt(alength / kG)), static_cast<float>(wv.H / 2 / alength),
                0.0f, 0.0f);
  // the mesh-frame point differs from the input point
  run.in->XMTN = 7.0f, run.in->YMTN = -3.0f, run.in->ZMTN = 1.0f;
  for (int i = 0; i < 3; ++i) run.in->mtn_input[i] = mtn[i] / alength;
  run.in->SEA_DEPTH = static_cast<float>(wv.d / alength);
  w::IWave obj;
  out.run = run_case(name, [&] {
    try {
      w::GET_WAVES(run.args(), obj);
    } catch (const kelvo::ProgramStop& s) {
      out.normal = s.normal;
      throw;
    }
  });
  out.file = kelvo::input::testing::slurp(kelvo::fio::test_support::work_root() / name / "kelvoStokes.dat");
  return out;
}

TEST(Stokes5Series, OnePeriodAtTheMonitoringPoint) {
  const float origin[3] = {0.0f, 0.0f, 0.0f};
  const SeriesRun s = series("stokes5_series_t10", {6.0, 10.0, 50.0}, 1.0f, origin);
  ASSERT_EQ(s.run.status, 0) << s.run.listing;
  EXPECT_TRUE(s.normal);
  const auto r = rows(s.file);
  ASSERT_EQ(r.size(), 41u);
  double lo = 1e9, hi = -1e9;
  for (std::size_t i = 0; i < r.size(); ++i) {
    ASSERT_EQ(r[i].size(), 7u);
    EXPECT_NEAR(r[i][0], 0.25 * i, 1e-9);
    lo = std::min(lo, r[i][1]), hi = std::max(hi, r[i][1]);
  }
  EXPECT_NEAR(hi - lo, 6.0, 0.002);
  EXPECT_NE(s.run.listing.find(std::string(90, '-') + "\n  time=     elev=       vel-x="), std::string::npos);
  EXPECT_NE(s.run.listing.find(std::string(91, '-')), std::string::npos);
}

TEST(Stokes5Series, ScaledRunAtTheInputPointAgainstTheWave) {
  const float mtn[3] = {12.0f, 5.0f, -4.0f};  // metres, input frame
  for (const Wave& wv : {Wave{4.0, 8.0, 40.0}, Wave{4.0, 8.0, -1.0}}) {
    SCOPED_TRACE(wv.d);
    const SeriesRun s = series("stokes5_series_scaled", wv, 100.0f, mtn);
    ASSERT_EQ(s.run.status, 0) << s.run.listing;
    EXPECT_TRUE(s.normal);  // deep water too: the series is written and the run ends
    const auto r = rows(s.file);
    ASSERT_EQ(r.size(), 33u);  // ceil(4 * 8) + 1
    // the same wave as model 5, evaluated here at the input point in solver units
    w::IWave obj;
    auto su = set_up("stokes5_series_reference", wv, obj, 0.0f, 100.0f);
    ASSERT_EQ(su.status, -1);
    w::iwave_ramp(0, 0.0f, 1.0f, obj);
    const double L = 100.0, ts = std::sqrt(L / kG), vs = std::sqrt(kG * L);
    const w::Point p = {mtn[0] / 100.0f, mtn[1] / 100.0f, mtn[2] / 100.0f};
    for (const auto& row : r) {
      const float t = static_cast<float>(row[0] / ts);
      float v[3], a[3], phit, vd[3];
      w::iwave_vel(v, p, t, obj);
      w::iwave_acc(a, p, t, obj);
      w::iwave_dphidt(p, t, phit, vd, obj);
      const double want[7] = {row[0], w::iwave_elev(p, t, obj) * L, v[0] * vs, v[2] * vs, a[0] * kG, a[2] * kG,
                              phit * kG * L};
      for (int i = 1; i < 7; ++i) EXPECT_NEAR(row[i], want[i], 1.5e-5 + 1e-5 * std::fabs(want[i])) << row[0] << " " << i;
    }
  }
}

TEST(Stokes5Series, FileThatCannotBeWrittenFailsTheRun) {
  wave_run::Run run;
  run.in->IWAVE_MODEL = -5;
  run.component(1, static_cast<float>(2 * M_PI / 8.0 / std::sqrt(kG)), 1.0f, 0.0f, 0.0f);
  run.in->SEA_DEPTH = 30.0f;
  w::IWave obj;
  bool normal = true;
  auto r = run_case("stokes5_series_blocked", [&] {
    std::filesystem::create_directory("kelvoStokes.dat");
    try {
      w::GET_WAVES(run.args(), obj);
    } catch (const kelvo::ProgramStop& s) {
      normal = s.normal;
      throw;
    }
  });
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(normal);
  EXPECT_NE(r.listing.find("kelvoStokes.dat cannot be opened"), std::string::npos) << r.listing;
}

}  // namespace
