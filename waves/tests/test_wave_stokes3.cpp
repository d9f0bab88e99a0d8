// The third-order Stokes wave: the closed-form root of its dispersion relation, the operations
// against the deep-water third-order series and against each other, the ramp, the clipping of
// points above the mean level, and the set-up from the input and from its wave file.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "input/tests/run_helpers.hpp"
#include "waves/get_waves.hpp"
#include "waves/tests/wave_checks.hpp"
#include "waves/tests/wave_run.hpp"
#include "waves/wave_inputs.hpp"
#include "waves/wave_stokes3.hpp"

namespace w = kelvo::waves;
using kelvo::input::testing::run_case;

namespace {

// the input form in solver units, through GET_WAVES
w::IWave set_up(float omega, float amp, float beta) {
  wave_run::Run run;
  run.in->IWAVE_MODEL = 4;
  run.component(1, omega, amp, beta, 0.0f);
  run.npts = 2, run.nhalf = 2;
  w::IWave obj;
  auto r = run_case("stokes3_input", [&] { w::GET_WAVES(run.args(), obj); });
  EXPECT_EQ(r.status, -1) << r.listing;
  return obj;
}

// eta = a cos th + k a^2 / 2 cos 2 th + 3/8 k^2 a^3 cos 3 th, in double precision
double series(double a, double k, double th) {
  return a * std::cos(th) + 0.5 * k * a * a * std::cos(2 * th) + 0.375 * k * k * a * a * a * std::cos(3 * th);
}

TEST(Stokes3, WaveNumberIsTheRootOfTheThirdOrderDispersion) {
  EXPECT_NEAR(w::stokes3_wavenumber(1.0f, 0.1f), 0.99029f, 5e-6f);
  struct Case {
    float omega, a;
  };
  for (const Case c : {Case{1.0f, 0.1f}, Case{0.8f, 0.05f}, Case{1.5f, 0.02f}, Case{0.5f, 0.4f}, Case{1.0f, -0.1f}, Case{1.2f, 1e-4f}}) {
    const double k = w::stokes3_wavenumber(c.omega, c.a);
    const double w2 = static_cast<double>(c.omega) * c.omega;
    EXPECT_NEAR(c.a * static_cast<double>(c.a) * k * k * k + k - w2, 0.0, 2e-6 * w2) << c.omega << " " << c.a;
  }
  // a zero amplitude takes the linear limit; a small one comes close to it
  EXPECT_EQ(w::stokes3_wavenumber(0.9f, 0.0f), 0.9f * 0.9f);
  // small amplitudes keep the root to single precision (the cube roots nearly cancel there)
  for (const float a : {1e-3f, 1e-5f, 1e-7f}) {
    const double k = w::stokes3_wavenumber(0.9f, a);
    EXPECT_NEAR(static_cast<double>(a) * a * k * k * k + k, 0.9 * 0.9, 2e-7) << a;
  }
}

TEST(Stokes3, OperationsFollowTheThirdOrderSeries) {
  const float beta = 0.6f, a = 0.08f, om = 1.1f;
  const w::IWave obj = set_up(om, a, beta);
  ASSERT_EQ(obj.model, 4);
  w::iwave_ramp(0, 0.0f, 10.0f, obj);
  const double k = w::stokes3_wavenumber(om, a);
  for (const float t : {0.0f, 0.7f, 3.1f}) {
    const w::Point p = {1.3f, -0.4f, -0.5f};
    const double th = k * (p[0] * std::cos(beta) + p[1] * std::sin(beta)) - om * t;
    EXPECT_NEAR(w::iwave_elev(p, t, obj), series(a, k, th), 2e-6);
    // the potential and its derivatives are those of the first-order wave
    const double e = std::exp(k * p[2]);
    EXPECT_NEAR(w::iwave_phi(p, t, obj), a / om * e * std::sin(th), 2e-6);
    float v[3];
    w::iwave_vel(v, p, t, obj);
    EXPECT_NEAR(v[2], k * a / om * e * std::sin(th), 2e-6);
    wave_checks::expect_consistent(obj, p, t, static_cast<float>(k * a), 2e-3f);
    EXPECT_EQ(w::iwave_phieta(p, t, obj), 0.0f);
  }
}

TEST(Stokes3, RampScalesTheAmplitudeBeforeTheSeries) {
  const float a = 0.1f, om = 1.0f, tr = 8.0f;
  const w::IWave obj = set_up(om, a, 0.0f);
  const double k = w::stokes3_wavenumber(om, a);
  const w::Point p = {0.3f, 0.0f, -0.2f};
  struct Case {
    int flag;
    float t;
    double factor;
  };
  for (const Case c : {Case{1, 0.0f, 0.0}, Case{1, tr / 2, 0.5}, Case{1, tr, 1.0}, Case{1, 2 * tr, 1.0},
                       Case{0, 0.0f, 1.0}, Case{2, tr / 4, 1.0}}) {
    SCOPED_TRACE(std::to_string(c.flag) + " " + std::to_string(c.t));
    w::iwave_ramp(c.flag, c.t, tr, obj);
    const double th = k * p[0] - om * c.t;
    // the harmonics scale with the first, second and third power of the factor
    EXPECT_NEAR(w::iwave_elev(p, c.t, obj), series(c.factor * a, k, th), 2e-6);
    float v[3];
    w::iwave_acc(v, p, c.t, obj);
    EXPECT_NEAR(v[2], -k * c.factor * a * std::exp(k * p[2]) * std::cos(th), 2e-6);
  }
}

TEST(Stokes3, PointsAboveTheMeanLevelTakeTheSurfaceValuesWithWaveZ) {
  const w::IWave obj = set_up(1.0f, 0.1f, 0.0f);
  w::iwave_ramp(0, 0.0f, 1.0f, obj);
  const w::Point up = {0.2f, 0.0f, 0.05f}, surf = {0.2f, 0.0f, 0.0f};
  const float t = 0.4f;
  for (const bool wave_z : {true, false}) {
    kelvo::waves::sea_module.WAVE_Z = wave_z;
    float vu[3], vs[3], au[3], as[3], pu, ps, vd[3];
    w::iwave_vel(vu, up, t, obj);
    w::iwave_vel(vs, surf, t, obj);
    w::iwave_acc(au, up, t, obj);
    w::iwave_acc(as, surf, t, obj);
    w::iwave_dphidt(up, t, pu, vd, obj);
    w::iwave_dphidt(surf, t, ps, vd, obj);
    const float grow = wave_z ? 1.0f : std::exp(w::stokes3_state.stokes3_k * up[2]);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(vu[i], grow * vs[i], 1e-6f);
      EXPECT_NEAR(au[i], grow * as[i], 1e-6f);
    }
    EXPECT_NEAR(pu, grow * ps, 1e-6f);
    EXPECT_NEAR(w::iwave_phi(up, t, obj), grow * w::iwave_phi(surf, t, obj), 1e-6f);
  }
  kelvo::waves::sea_module.WAVE_Z = true;
}

TEST(Stokes3, EveryResultIsZeroBeforeTheFirstRamp) {
  const w::IWave obj = set_up(1.0f, 0.1f, 0.3f);
  const w::Point p = {0.1f, 0.2f, -0.3f};
  float v[3], a[3], phit, vd[3];
  w::iwave_vel(v, p, 1.0f, obj);
  w::iwave_acc(a, p, 1.0f, obj);
  w::iwave_dphidt(p, 1.0f, phit, vd, obj);
  EXPECT_EQ(w::iwave_elev(p, 1.0f, obj), 0.0f);
  EXPECT_EQ(w::iwave_phi(p, 1.0f, obj), 0.0f);
  EXPECT_EQ(phit, 0.0f);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(v[i] + a[i] + vd[i], 0.0f);
}

TEST(Stokes3, WaveFileGivesPeriodAmplitudeAndHeadingInSolverUnits) {
  struct Case {
    const char* name;
    int mode;
    float alength;
    float heading_deg;  // expected
    float amp;          // expected, solver units
  };
  const float pi = 3.1415927f;
  // record: period 8 s, amplitude 1.5 (m, or degrees with MODE 4 to 6), heading 30 degrees
  const std::vector<Case> cases = {
      {"metres", 0, 1.0f, 30.0f, 1.5f},
      {"scaled", 0, 100.0f, 30.0f, 0.015f},
      {"mode2_heading_90", 2, 1.0f, 90.0f, 1.5f},
      {"mode5_degrees", 5, 50.0f, 90.0f, 1.5f * pi / 180.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    wave_run::Run run;
    run.in->IWAVE_MODEL = 4;
    run.in->IWAVE_FILE = "stokes3.wav";
    run.in->MODE = c.mode;
    run.in->ALENGTH = c.alength;
    w::IWave obj;
    auto r = run_case(std::string("stokes3_file_") + c.name, [&] { w::GET_WAVES(run.args(), obj); },
                      {{"stokes3.wav", "8.0 1.5 30.0\n"}});
    ASSERT_EQ(r.status, -1) << r.listing;
    const w::Stokes3State& s = w::stokes3_state;
    const double omega = 2 * M_PI / 8.0 * std::sqrt(c.alength / 9.81);
    EXPECT_NEAR(s.stokes3_omega, omega, 1e-6 * omega);
    EXPECT_NEAR(s.stokes3_amplitude, c.amp, 1e-6f * c.amp);
    EXPECT_FLOAT_EQ(s.stokes3_heading, c.heading_deg);
    EXPECT_NEAR(s.stokes3_cos, std::cos(c.heading_deg * M_PI / 180.0), 1e-6);
    EXPECT_NEAR(s.stokes3_sin, std::sin(c.heading_deg * M_PI / 180.0), 1e-6);
    EXPECT_FLOAT_EQ(s.stokes3_k, w::stokes3_wavenumber(s.stokes3_omega, s.stokes3_amplitude));
  }
}

TEST(Stokes3, FileWithoutThreeValuesStopsTheRun) {
  wave_run::Run run;
  run.in->IWAVE_MODEL = 4;
  run.in->IWAVE_FILE = "short.wav";
  w::IWave obj;
  auto r = run_case("stokes3_short_file", [&] { w::GET_WAVES(run.args(), obj); }, {{"short.wav", "8.0 1.5\n"}});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.listing.find("short.wav"), std::string::npos) << r.listing;
}

}  // namespace
