// The HOSM wave model (model 8) through GET_WAVES and the wave operations: its refusals, the
// duration check, the metadata block, the ramp, the free-surface term in solver units, and a
// run of a few steps against the Airy model (model 3) on the same single component.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "input/tests/run_helpers.hpp"
#include "waves/get_waves.hpp"
#include "waves/hosm_wave.hpp"
#include "waves/iwave.hpp"
#include "waves/tests/hosm_file.hpp"
#include "waves/tests/wave_run.hpp"

namespace w = kelvo::waves;
using hosm_test::HosmFile;
using hosm_test::path_of;
using kelvo::input::testing::run_case;
using wave_run::Line;
using Cd = std::complex<double>;
using Cf = std::complex<float>;

namespace {

// The run of the tests: L = 50 m, the file named, the duration as read.
struct HosmRun : wave_run::Run {
  HosmRun(const std::string& file, float tmax_s) : tmax(tmax_s) {
    in->IWAVE_MODEL = 8;
    in->ALENGTH = 50.0f;
    in->IWAVE_FILE = file;
    in->NX_HOSM = -1, in->NY_HOSM = -1;  // the input's defaults: every mode
  }
  float tmax;
  [[nodiscard]] w::GetWavesArgs hosm_args() {
    w::GetWavesArgs a = args();
    a.tmax_read = tmax;
    return a;
  }
};

// One deep-water component of amplitude a (m), wave number k = 2 dkx (1/m), phase eps, as mode
// 2 of a long-crested file: eta = a cos(omega t - k X - eps), t the file time.
struct Component {
  double a, dkx, eps, g = static_cast<double>(9.81f);
  [[nodiscard]] double k() const { return 2.0 * dkx; }
  [[nodiscard]] double omega() const { return std::sqrt(g * k()); }
  // record q of mode 2 at file time t: potential, its rate, elevation, its rate
  [[nodiscard]] Cd amplitude(int q, double t) const {
    const Cd e = std::polar(1.0, omega() * t - eps);
    const Cd c = Cd(0.0, g * a / omega()) * e, h = a * e;
    const Cd r[4] = {c, Cd(0.0, omega()) * c, h, Cd(0.0, omega()) * h};
    return r[q];
  }
};

HosmFile component_file(const Component& c, float dt, int steps, float depth = -1.0f) {
  HosmFile f;
  f.nx = 3, f.ny = 0, f.dkx = static_cast<float>(c.dkx), f.dt = dt, f.depth = depth;
  f.nsteps = f.steps_written = steps;
  f.value = [c, dt](int k, int q, int v) {
    if (v != 2) return Cf(0.0f);
    const Cd a = c.amplitude(q, (k - 1) * static_cast<double>(dt));
    return Cf(static_cast<float>(a.real()), static_cast<float>(a.imag()));
  };
  return f;
}

// The text after the label on the listing line that begins with it.
std::string value_after(const std::string& listing, const std::string& label) {
  for (const std::string& l : wave_run::lines(listing))
    if (l.rfind(" " + label, 0) == 0) return wave_run::trim(l.substr(1 + label.size()));
  ADD_FAILURE() << "no line \"" << label << "\" in\n" << listing;
  return "";
}

TEST(HosmWaveSetUp, RefusalsWriteTheirLinesAndStop) {
  const Component comp{1.0, 0.05, 0.0};
  const std::string deep = path_of("wave_deep.hosm");
  component_file(comp, 0.5f, 21).write(deep);  // 10 s of file
  struct Case {
    const char* name;
    std::string file;
    float tmax;
    int impl;
    std::vector<Line> lines;
  };
  const std::vector<Case> cases = {
      {"no_file", "0", 5.0f, 0, {{"ERROR: swd-file for HOSM coefficients is not specified"}}},
      {"no_file_blank", "0    ", 5.0f, 0, {{"ERROR: swd-file for HOSM coefficients is not specified"}}},
      {"impl_given", deep, 5.0f, 1,
       {{"Programming error detected in HOSM_swd_f_def::hosm_swd_allocate"},
        {"impl_swd is not automatically assigned!"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HosmRun run(c.file, c.tmax);
    run.in->IMPL_HOSM = c.impl;
    w::IWave obj;
    auto r = run_case(std::string("hosm_wave_refuse_") + c.name, [&] { w::GET_WAVES(run.hosm_args(), obj); });
    EXPECT_EQ(r.status, 0);
    wave_run::expect_lines(r.listing, c.lines);
    EXPECT_EQ(obj.model, 0);
  }
  // the duration of the run is not checked against the file's (10 s less a millionth of a step):
  // a run shorter, as long or longer is set up alike
  for (float tmax : {9.999f, 10.0f, 100.0f}) {
    SCOPED_TRACE(tmax);
    HosmRun run(deep, tmax);
    w::IWave obj;
    auto r = run_case("hosm_wave_accept", [&] { w::GET_WAVES(run.hosm_args(), obj); });
    EXPECT_EQ(r.status, -1) << r.listing;
    EXPECT_EQ(obj.model, 8);
  }
}

TEST(HosmWaveSetUp, MetadataBlock) {
  struct Case {
    const char* name;
    float depth;
    const char* depth_line;  // the text after the label
  };
  const std::vector<Case> cases = {
      {"infinite", -1.0f, "infinite"}, {"zero", 0.0f, "infinite"}, {"finite", 25.0f, "25.0000000"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string p = path_of(std::string("meta_") + c.name + ".hosm");
    component_file({1.0, 0.05, 0.0}, 0.5f, 80, c.depth).write(p);
    HosmRun run(p, 5.0f);
    run.in->X0_HOSM = 100.0f, run.in->Y0_HOSM = -20.0f, run.in->T0_HOSM = 30.0f;
    run.in->BETA(1) = 3.1415927f / 2.0f;
    run.in->NX_HOSM = 2;
    run.in->SEA_DEPTH = 0.3f;  // not compared with the file's depth
    w::IWave obj;
    auto r = run_case(std::string("hosm_wave_meta_") + c.name, [&] { w::GET_WAVES(run.hosm_args(), obj); });
    ASSERT_EQ(r.status, -1) << r.listing;
    wave_run::expect_lines(r.listing, {{std::string(68, '-')}, {"INFO: HOSM wave metadata:"}});
    wave_run::expect_lines(r.listing, {{"HOSM program                                   = ", "hosm writer"},
                                       {"SWD file                                       = ", p},
                                       {"HOSM file created                              = ", "2027-01-01"},
                                       {"Requested HOSM implementation (impl_swd)       = ", "0"},
                                       {"Order of HOSM expansion                        = ", "3"},
                                       {"Origo Kelvo earth in SWD system (x-pos)        = ", "100.000000"},
                                       {"Origo Kelvo earth in SWD system (y-pos)        = ", "-20.0000000"},
                                       {"Time_kelvo = Time_SWD + t0_hosm,       t0_hosm = ", "30.0000000"},
                                       {"Angle between Kelvo and HOSM x-axis (deg)      = ", "90.0000000"}});
    const std::string depth_label = "Water depth defined in swd                     = ";
    EXPECT_EQ(value_after(r.listing, depth_label), c.depth_line);
    const std::vector<double> tmax =
        wave_run::numbers(value_after(r.listing, "Maximum Kelvo simulation time in swd               = "));
    ASSERT_EQ(tmax.size(), 1u);
    EXPECT_EQ(static_cast<float>(tmax[0]), static_cast<float>(79 * 0.5 - 30.0 - 0.5 / 1e6));
    EXPECT_EQ(value_after(r.listing, "Number of spectral components y-dir (swd file) = "), "0");
    EXPECT_EQ(value_after(r.listing, "Number of spectral components x-dir (Kelvo)    = "), "2");
    EXPECT_EQ(value_after(r.listing, "Number of spectral components y-dir (Kelvo)    = "), "0");
    EXPECT_EQ(static_cast<float>(
                  wave_run::numbers(value_after(r.listing, "Longest wave length                            = "))[0]),
              static_cast<float>(2 * M_PI / static_cast<double>(0.05f)));
    // the object received metres and seconds as given
    const w::HOSM_SWD& o = *w::hosm_wave.hosm_obj;
    EXPECT_EQ(o.x0, 100.0);
    EXPECT_EQ(o.y0, -20.0);
    EXPECT_EQ(o.t0, 30.0);
    EXPECT_NEAR(o.cos_beta, 0.0, 1e-7);
    EXPECT_EQ(obj.model, 8);
  }
}

TEST(HosmWaveOperations, RampAndTheFreeSurfaceTermInSolverUnits) {
  const Component comp{0.8, 0.04, 0.3};
  const std::string p = path_of("ops.hosm");
  component_file(comp, 0.25f, 60).write(p);
  HosmRun run(p, 5.0f);
  w::IWave obj;
  auto r = run_case("hosm_wave_ops", [&] { w::GET_WAVES(run.hosm_args(), obj); });
  ASSERT_EQ(r.status, -1) << r.listing;
  struct Ramp {
    int flag;
    float t, expect;
  };
  for (const Ramp c : {Ramp{1, 5.0f, 0.5f}, Ramp{1, 10.0f, 1.0f}, Ramp{1, 0.0f, 0.0f}, Ramp{0, 5.0f, 1.0f}}) {
    w::iwave_ramp(c.flag, c.t, 10.0f, obj);
    EXPECT_NEAR(w::hosm_wave.hosm_scales.ramp, c.expect, 1e-7) << c.flag << " " << c.t;
  }
  const double L = 50.0, g = static_cast<double>(9.81f), ts = std::sqrt(L / g);
  w::iwave_ramp(1, 2.5f, 10.0f, obj);
  const double ramp = 0.5 * (1.0 - std::cos(M_PI * 0.25));
  for (const float t : {0.0f, 0.7f}) {
    w::iwave_update(t, obj);
    const w::Point pt = {0.4f, -0.2f, -0.1f};
    // file point and time
    const double X = 0.4 * L, z = -0.1 * L, tf = t * ts, th = comp.omega() * tf - comp.k() * X - comp.eps;
    const double eta = comp.a * std::cos(th), phit = -g * comp.a * std::exp(comp.k() * z) * std::cos(th);
    EXPECT_NEAR(w::iwave_phieta(pt, t, obj), (phit / (g * L) + eta / L) * ramp, 2e-6);
    EXPECT_NEAR(w::iwave_elev(pt, t, obj), eta / L * ramp, 1e-6);
  }
}

// Model 8 on a file of one deep-water component and model 3 on the same component give the same
// wave to the precision of the time interpolation and of single precision.
TEST(HosmWaveOperations, AFewStepsAgreeWithTheAiryModel) {
  const double L = 50.0, g = static_cast<double>(9.81f);
  const float dkx = 2.0f * 3.1415927f / 160.0f;  // a wave of 80 m as mode 2
  const Component comp{0.6, static_cast<double>(dkx), 0.4};
  const std::string p = path_of("airy_like.hosm");
  component_file(comp, 0.05f, 250).write(p);  // 70 steps a period: the interpolation to 1e-5
  const float beta = 0.35f;
  HosmRun run8(p, 5.0f);
  run8.in->BETA(1) = beta;
  w::IWave obj8;
  auto r8 = run_case("hosm_wave_vs_airy_8", [&] { w::GET_WAVES(run8.hosm_args(), obj8); });
  ASSERT_EQ(r8.status, -1) << r8.listing;
  wave_run::Run run3;
  run3.in->IWAVE_MODEL = 3;
  run3.in->ALENGTH = 50.0f;
  const float om_s = static_cast<float>(comp.omega() * std::sqrt(L / g));
  run3.component(1, om_s, static_cast<float>(comp.a / L), beta, static_cast<float>(comp.eps));
  run3.k(1) = static_cast<float>(comp.k() * L);
  w::IWave obj3;
  auto r3 = run_case("hosm_wave_vs_airy_3", [&] { w::GET_WAVES(run3.args(), obj3); });
  ASSERT_EQ(r3.status, -1) << r3.listing;
  const double amp = comp.a / L, om = om_s;
  const w::Point points[3] = {{0.3f, 0.2f, -0.1f}, {1.1f, -0.4f, -0.5f}, {-0.7f, 0.9f, 0.0f}};
  for (const float t : {0.0f, 0.45f, 1.3f, 2.2f, 3.1f}) {
    for (const w::IWave* o : {&obj8, &obj3}) {
      w::iwave_ramp(0, t, 1.0f, *o);
      w::iwave_update(t, *o);
    }
    for (const w::Point& pt : points) {
      SCOPED_TRACE(testing::Message() << "t " << t << " at " << pt[0] << " " << pt[1] << " " << pt[2]);
      EXPECT_NEAR(w::iwave_elev(pt, t, obj8), w::iwave_elev(pt, t, obj3), 2e-5 * amp);
      float v8[3], v3[3], a8[3], a3[3], pt8 = 0, pt3 = 0;
      w::iwave_vel(v8, pt, t, obj8);
      w::iwave_vel(v3, pt, t, obj3);
      w::iwave_acc(a8, pt, t, obj8);
      w::iwave_acc(a3, pt, t, obj3);
      for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(v8[k], v3[k], 2e-5 * amp * om) << k;
        EXPECT_NEAR(a8[k], a3[k], 2e-5 * amp * om * om) << k;
      }
      w::iwave_dphidt(pt, t, pt8, v8, obj8);
      w::iwave_dphidt(pt, t, pt3, v3, obj3);
      EXPECT_NEAR(pt8, pt3, 2e-5 * amp);
    }
  }
}

}  // namespace
