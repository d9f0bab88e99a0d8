// A whole run with a slender-element model: the shipped Wigley hull (coarse mesh) meshed and set
// up, a model file written here with one horizontal beam of a Morison section beside the hull,
// and kelvo_solve in calm water for ten steps. The model is read from the file at set-up, the
// force series of the slender elements carry its buoyancy, and the viewer file shows it. (The
// strips carry the loads normal to their axis: a horizontal beam takes the whole buoyancy.)
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "solver/morison/morison_model.hpp"
#include "solver/core/tests/toolkit_state.hpp"
#include "solver/driver/tests/wigley_run_fixture.hpp"

namespace kelvo::solver::test {
namespace {

std::vector<double> numbers(const std::string& line) {
  std::istringstream in(line);
  std::vector<double> v;
  for (double x; in >> x;) v.push_back(x);
  return v;
}

// The beam, dimensional: from (-8, 20, -10) to (8, 20, -10), beside the hull (beam 10 m).
constexpr double kBeamY = 20, kBeamZ = -10, kHalfLength = 8, kDiameter = 2;

class MorisonWigley : public WigleyRun {
 protected:
  void SetUp() override {
    WigleyRun::SetUp();
    fresh_model();
  }
  void TearDown() override {
    fresh_model();
    WigleyRun::TearDown();
  }
  static void fresh_model() {
    morison_model = {};
    reset_toolkit_state();
  }
  static void prepare(const std::string& extra) {
    prepare_coarse_hull();
    if (::testing::Test::HasFatalFailure()) return;
    std::string solve = slurp(example_input() / "solve.inp");
    solve = replaced(solve, "TMAX = 20.0", "TMAX = 1.0");
    solve = replaced(solve, "AMPLTD(1) = 1.0", "AMPLTD(1) = 0.0");
    solve = replaced(solve, "SHIPPAR", extra + ",\n SHIPPAR");
    spit("solve.inp", solve);
    // the model file fem/T1.FEM, written with the toolkit started here and then started afresh
    fs::create_directories("fem");
    write_fe_model("fem/T1.FEM", horizontal_beam_records(kHalfLength, kBeamY, kBeamZ), 18);
    reset_toolkit_state();
  }
};

TEST_F(MorisonWigley, CalmWaterRunCarriesTheBuoyancyOfTheBeam) {
  prepare(
      "MOR_TOPSEL = 1, MOR_PATH = 'fem/', M2D_NSECT = 1, M2D_SREF(1) = 7, M2D_NSUB(1) = 4, M2D_DIAM(1) = 2.0,\n"
      " DETFRC = 'wig', IFOUT(33) = 1, IFOUT(37) = 1,\n"
      " FILEWP = 'anim', ANIMTYPE = 'vtf', TIMWP1 = 0.2, WPSTEP = 0.3");
  if (HasFatalFailure()) return;
  const RunOutcome o = run({"/INPUT=solve"});
  ASSERT_EQ(o.status, 0) << o.err << slurp("solve.LIS");
  EXPECT_EQ(lines_to_last_text("solve.LIS").back(), " FINISHED: SUCCESS");

  // the model read from the file: its displaced volume pi/4 D^2 (2 x half length) / ALENGTH^3
  const double L = 100, rho = 1025, g = 9.81;
  const double volume = std::numbers::pi / 4 * kDiameter * kDiameter * 2 * kHalfLength;
  const std::string lis = slurp("solve.LIS");
  const std::string line = "The initial displacement from Morison model is ";
  const std::size_t at = lis.find(line);
  ASSERT_NE(at, std::string::npos) << lis;
  EXPECT_NEAR(numbers(lis.substr(at + line.size(), 20)).at(0), volume / (L * L * L), 1e-5 * volume / (L * L * L));

  // the buoyancy and total series of the slender elements: rho g V up, and its moment about the
  // body origin y rho g V (roll); at rest in calm water the run keeps them from its first step
  const double B = rho * g * volume;
  for (const char* file : {"wig_Mor_buoyancy.frc", "wig_Morison.frc"}) {
    const std::vector<std::string> rows = lines_of(file);
    ASSERT_EQ(rows.size(), 3u + 11u) << file;
    for (std::size_t r = 3; r < rows.size(); ++r) {
      const std::vector<double> v = numbers(rows[r]);
      ASSERT_EQ(v.size(), 8u) << rows[r];
      EXPECT_NEAR(v[0], 0.1 * static_cast<double>(r - 3), 1e-5);
      EXPECT_NEAR(v[3], B, 1e-3 * B) << file << " " << rows[r];
      EXPECT_NEAR(v[4], kBeamY * B, 1e-3 * kBeamY * B) << file << " " << rows[r];
      EXPECT_NEAR(v[1], 0.0, 1e-3 * B) << file << " " << rows[r];
      EXPECT_NEAR(v[2], 0.0, 1e-3 * B) << file << " " << rows[r];
    }
  }
  // the viewer file holds the slender elements' block
  EXPECT_NE(slurp("anim.vtf").find("Morison"), std::string::npos);
}

}  // namespace
}  // namespace kelvo::solver::test
