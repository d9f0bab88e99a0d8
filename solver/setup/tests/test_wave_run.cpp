// The wave set-up inside a solver run: the input file read and processed, then GET_WAVES, under
// the program's exit status. The series mode ends the run normally with its file; a refused
// model number fails the run; a run without wave input stays in calm water.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>

#include "input/inslv.hpp"
#include "input/mass_inp.hpp"
#include "input/solve_input.hpp"
#include "input/tests/run_helpers.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "solver/setup/wave_inputs.hpp"
#include "waves/get_waves.hpp"
#include "waves/hosm_wave.hpp"
#include "waves/tests/hosm_file.hpp"
#include "waves/tests/wave_run.hpp"
#include "waves/wave_airy.hpp"

namespace w = kelvo::waves;
namespace fio = kelvo::fio;
using namespace kelvo::input;

namespace {

struct Result {
  int exit_status = -1;
  std::string listing, series;
  w::IWave obj;
};

Result run_solver_waves(const std::string& name, const std::string& wave_items) {
  const std::string input = "&KELVO_INP\n"
                            " ALENGTH = 100, GRAV = 9.81, DENSITY = 1025, TSTEP = 0.5, TMAX = 5,\n"
                            " SPEEDX = 0, PERIOD = 10, BETA = 30, AMPLTD = 2,\n"
                            " FILE_MASS = 'ship.mass', XCG = 50, ZCG = 10,\n" +
                            wave_items + " /\n";
  const char* mass = "&MASS_INP MASSMAT = 1025000, 6*0, 1025000, 6*0, 1025000, 6*0, 1.0E12, 6*0, 1.0E12, 6*0, 1.0E12 /\n";
  Result r;
  auto in = std::make_unique<KelvoInp>();
  // the listing and debug.log come from run_case; the run inside ends as the program's would
  const auto run = kelvo::input::testing::run_case(name, [&] {
    r.exit_status = kelvo::run_to_exit_status([&] {
      for (const auto& [unit, file, status] : {std::tuple{5, "solve.inp", "OLD"},
                                               std::tuple{124, "solve.log_nml", "REPLACE"}}) {
        fio::OpenSpec spec;
        spec.file = file;
        spec.status = status;
        ASSERT_EQ(fio::OPEN(unit, spec), 0) << file;
      }
      kelvo::FArray<float, 1> gyration(100), extra(100);
      inslv = {};
      mass_module = {};
      GET_INPUT_SOLVE(5, 124, *in, gyration, extra);
      const float tmax_read = in->TMAX;
      allocate_body_matrices(inslv.body, 6, 0, 0, 0);
      InslvContext c{6, 6, *in, {}};
      c.gyration = &gyration;
      INSLV_RIGID(c);
      const w::WaveInputs inputs = kelvo::solver::wave_inputs(*in);
      if (!w::waves_requested(inputs)) return;
      w::GetWavesArgs a{74, 6, 91, 0, inputs, inslv.wave_omega, inslv.wave_omega_e, inslv.wave_k};
      a.npts = 10, a.nhalf = 10;
      a.nstep = static_cast<int>((in->TMAX + 0.1f * in->TSTEP) / in->TSTEP);
      a.tmax_read = tmax_read;
      w::GET_WAVES(a, r.obj);
    });
    if (std::filesystem::exists("kelvoAiry.dat")) r.series = kelvo::input::testing::slurp("kelvoAiry.dat");
  }, {{"solve.inp", input}, {"ship.mass", mass}});
  r.listing = run.listing;
  return r;
}

TEST(WaveRun, SeriesModeEndsTheRunNormallyWithItsFile) {
  const Result r = run_solver_waves("run_series", " NOMEGA = 1, IWAVE_MODEL = -3, XMTN = 0, YMTN = 0, ZMTN = 0,");
  EXPECT_EQ(r.exit_status, 0) << r.listing;
  const auto rows = wave_run::lines(r.series);
  ASSERT_EQ(rows.size(), 12u) << r.series;  // the header and t = 0, 0.5, ..., 5 s
  EXPECT_EQ(rows[11].substr(0, 6), "  5.00");
  // the elevation at the origin: the amplitude 2 m / 100 m times cos(omega t), t = 5 s, omega = 2 pi / 10
  EXPECT_NEAR(std::stod(rows[11].substr(6, 12)), 0.02 * std::cos(2 * 3.14159265358979 / 10 * 5), 2e-5);
  EXPECT_NE(r.listing.find("WAVE INFORMATION"), std::string::npos);
  EXPECT_NE(r.listing.find("FINISHED: SUCCESS"), std::string::npos);  // the end of every complete run
}

TEST(WaveRun, RefusalsFailTheRunAndNoWaveInputStaysCalm) {
  struct Case {
    const char* items;
    int exit_status;
    const char* text;  // in the listing
  };
  for (const Case c : {Case{" NOMEGA = 1, IWAVE_MODEL = -2,", 1, "I'm not able to interpret IWAVE_MODEL ="},
                       Case{" NOMEGA = 1, IWAVE_MODEL = 2, SEA_DEPTH = 300,", 1, "ERROR: for finite water depth,"},
                       Case{" NOMEGA = 1, IWAVE_MODEL = 6,", 1, "ERROR: file of FFT coefficient for extreme wave not specified"},
                       // no component and no file: GET_WAVES is not called, whatever the model
                       Case{" NOMEGA = 0, IWAVE_MODEL = 5,", 0, ""}}) {
    SCOPED_TRACE(c.items);
    const Result r = run_solver_waves("run_refused", c.items);
    EXPECT_EQ(r.exit_status, c.exit_status) << r.listing;
    EXPECT_NE(r.listing.find(c.text), std::string::npos) << r.listing;
    EXPECT_EQ(r.obj.model, 0);
  }
}

TEST(WaveRun, AiryComponentsFromTheInputLists) {
  const Result r = run_solver_waves("run_airy", " NOMEGA = 1, IWAVE_MODEL = 3,");
  ASSERT_EQ(r.exit_status, 0) << r.listing;
  EXPECT_EQ(r.obj.model, 3);
  EXPECT_EQ(r.obj.eta.extent(1), 10);
  ASSERT_EQ(w::airy_state.nwave, 1);
  EXPECT_NEAR(w::airy_state.amp_full(1), 0.02f, 1e-8f);
  EXPECT_NEAR(w::airy_state.beta_rad(1), 30.0 * 3.14159265358979 / 180, 1e-6);
  EXPECT_NE(r.listing.find("   1   Airy      10.00       4.0000"), std::string::npos) << r.listing;
}

// Model 8 from the input file: the heading converted to radians on the way, the origin and
// time offset kept in metres and seconds, also for a run longer than the file's data (which
// stops later, when its time passes the file's); an unnamed file fails the run.
TEST(WaveRun, HosmFileFromTheInput) {
  hosm_test::HosmFile f;
  f.nsteps = f.steps_written = 21;  // 10 s of file at dt = 0.5
  const std::string file = hosm_test::path_of("run_hosm.hosm");
  f.write(file);
  struct Case {
    std::string items;
    int exit_status;
    const char* text;  // in the listing
  };
  const std::string named = " IWAVE_MODEL = 8, IWAVE_FILE = '" + file + "', X0_HOSM = 12, T0_HOSM = 0.5,";
  for (const Case& c : {Case{named, 0, "INFO: HOSM wave metadata:"},
                        Case{named + " TMAX = 9.6,", 0, "INFO: HOSM wave metadata:"},
                        Case{" IWAVE_MODEL = 8, NOMEGA = 1,", 1, "ERROR: swd-file for HOSM coefficients is not specified"}}) {
    SCOPED_TRACE(c.items);
    const Result r = run_solver_waves("run_hosm", c.items);
    EXPECT_EQ(r.exit_status, c.exit_status) << r.listing;
    EXPECT_NE(r.listing.find(c.text), std::string::npos) << r.listing;
    if (c.exit_status != 0) continue;
    EXPECT_EQ(r.obj.model, 8);
    const w::HOSM_SWD& o = *w::hosm_wave.hosm_obj;
    EXPECT_EQ(o.x0, 12.0);
    EXPECT_EQ(o.t0, 0.5);
    EXPECT_NEAR(o.cos_beta, std::cos(30.0 * 3.14159265358979 / 180), 1e-6);
  }
}

}  // namespace
