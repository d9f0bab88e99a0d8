// The solver's input from the input file to the working values, through every step.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "input/faux.hpp"
#include "input/get_namelist.hpp"
#include "input/inslv.hpp"
#include "input/mass_inp.hpp"
#include "input/solve_input.hpp"
#include "run_helpers.hpp"

namespace {
using namespace kelvo::input;
using kelvo::input::testing::run_case;
namespace fio = kelvo::fio;

// The solver input solve.inp read on unit 5 (its log on 124), then the rigid-body input processing
// of a six-mode body.
void read_and_process_rigid(KelvoInp& in, kelvo::FArray<float, 1>& gyration, kelvo::FArray<float, 1>& extra) {
  fio::OpenSpec spec;
  spec.file = "solve.inp";
  spec.status = "OLD";
  ASSERT_EQ(fio::OPEN(5, spec), 0);
  fio::OpenSpec log;
  log.file = "solve.log_nml";
  log.status = "REPLACE";
  ASSERT_EQ(fio::OPEN(124, log), 0);
  GET_INPUT_SOLVE(5, 124, in, gyration, extra);
  allocate_body_matrices(inslv.body, 6, 0, 0, 0);
  InslvContext c{6, 6, in, {}};
  c.gyration = &gyration;
  INSLV_RIGID(c);
}

TEST(InslvRigid, FromTheInputFileToWorkingUnits) {
  auto in = std::make_unique<KelvoInp>();
  kelvo::FArray<float, 1> gyration(100), extra(100);
  inslv = {};
  mass_module = {};
  AUX_FORCE_TABLE = {};
  const char* input =
      "&KELVO_INP\n"
      " ALENGTH = 100, GRAV = 9.81, DENSITY = 1025, TSTEP = 0.5, TMAX = 0,\n"
      " SPEEDX = 5, NOMEGA = 1, PERIOD = 10, BETA = 180, AMPLTD = 2, NO_OF_CYCLES = 4,\n"
      " LOUTGLO = T, FILE_MASS = 'ship.mass', FILE_FAUX = 'forces.dat', SEA_DEPTH = 5000,\n"
      " XCG = 50, ZCG = 10, NREL = 1, XREL = 100 /\n";
  const char* mass = "&MASS_INP MASSMAT = 1025000, 6*0, 1025000, 6*0, 1025000, 6*0, 1.0E12, 6*0, 1.0E12, 6*0,"
                     " 1.0E12 /\n";
  const char* forces = "1\n0 0 0\n0 1 0\n0.0 1000 0 0\n10.0 2000 0 0\n";
  auto r = run_case("rigid_run", [&] { read_and_process_rigid(*in, gyration, extra); }, {{"solve.inp", input}, {"ship.mass", mass}, {"forces.dat", forces}});
  ASSERT_EQ(r.status, -1) << r.listing << r.debug;
  EXPECT_NE(r.debug.find("Input read successfully"), std::string::npos);

  const float L = 100.0f, g = 9.81f, rho = 1025.0f;
  const float omega = 6.2831855f / 10.0f, k = omega * omega / g;
  const float omega_e = omega + k * 5.0f;  // head seas
  EXPECT_NEAR(inslv.wave_omega_e(1), omega_e / std::sqrt(g / L), 1e-5f);
  EXPECT_NEAR(inslv.wave_k(1), k * L, 1e-5f);
  // automatic span: four encounter periods, then in working time
  EXPECT_NEAR(in->TMAX, 4.0f * 6.2831855f / omega_e * std::sqrt(g / L), 1e-3f);
  EXPECT_NEAR(in->SPEEDX, 5.0f / std::sqrt(g * L), 1e-7f);
  EXPECT_FLOAT_EQ(in->AMPLTD(1), 0.02f);
  EXPECT_FLOAT_EQ(in->XREL(1), 1.0f);
  EXPECT_NEAR(namelist_module.SEA_DEPTH, 50.0f, 1e-4f);
  // the mass of the mass file: 1000 m^3 of water, nondimensional volume 1e-3
  EXPECT_NEAR(inslv.displaced_volume, 1000.0f / (L * L * L), 1e-9f);
  // a force of 1000 N
  EXPECT_NEAR(AUX_FORCE_TABLE.faux_table(1, 1, 1), 1000.0f / (rho * g * L * L * L), 1e-12f);
  EXPECT_NEAR(AUX_FORCE_TABLE.faux_times(2), 10.0f * std::sqrt(g / L), 1e-5f);
}
// A forced motion's amplitude in working units: a length is divided by ALENGTH, a forced
// rotation's angle only turned into radians (an angle has no length scale).
TEST(InslvRigid, ForcedAmplitudeInWorkingUnits) {
  struct Case {
    const char* mode;
    float expected;
  };
  const Case cases[] = {{"3", 0.02f}, {"1", 0.02f}, {"4", 2.0f * 3.1415927f / 180.0f}, {"5", 2.0f * 3.1415927f / 180.0f},
                        {"6", 2.0f * 3.1415927f / 180.0f}};
  const char* mass = "&MASS_INP MASSMAT = 1025000, 6*0, 1025000, 6*0, 1025000, 6*0, 1.0E12, 6*0, 1.0E12, 6*0,"
                     " 1.0E12 /\n";
  for (const Case& t : cases) {
    auto in = std::make_unique<KelvoInp>();
    kelvo::FArray<float, 1> gyration(100), extra(100);
    inslv = {};
    mass_module = {};
    AUX_FORCE_TABLE = {};
    const std::string input = std::string("&KELVO_INP\n ALENGTH = 100, GRAV = 9.81, DENSITY = 1025, TSTEP = 0.5,") +
                              " TMAX = 20, MODE = " + t.mode + ",\n FILE_MASS = 'ship.mass', NOMEGA = 1, PERIOD = 8, BETA = 90, AMPLTD = 2 /\n";
    auto r = run_case("forced_amplitude", [&] { read_and_process_rigid(*in, gyration, extra); }, {{"solve.inp", input}, {"ship.mass", mass}});
    ASSERT_EQ(r.status, -1) << "MODE " << t.mode << "\n" << r.listing << r.debug;
    EXPECT_FLOAT_EQ(in->AMPLTD(1), t.expected) << "MODE " << t.mode;
  }
}
}  // namespace
