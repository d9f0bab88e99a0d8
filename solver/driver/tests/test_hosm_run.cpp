// Whole runs of the shipped Wigley hull (coarse mesh) meshed and set up here in a HOSM sea
// (IWAVE_MODEL = 8) whose coefficient file, written here, holds fewer time steps than the run
// needs: the set-up takes the file whatever the run's duration, the run steps through the file's
// times and stops in the time update of the first step beyond its last stored step.
#include <fstream>
#include <sstream>
#include <vector>

#include "solver/driver/tests/wigley_run_fixture.hpp"
#include "waves/tests/hosm_file.hpp"

namespace kelvo::solver::test {
namespace {

// The times of a series file (three header lines, then a time and the values per line).
std::vector<double> series_times(const std::string& file) {
  std::vector<double> t;
  std::ifstream in(file);
  std::string line;
  for (int k = 0; k < 3 && std::getline(in, line); ++k) {
  }
  while (std::getline(in, line)) {
    std::istringstream s(line);
    double v = 0;
    if (s >> v) t.push_back(v);
  }
  return t;
}

class HosmRun : public WigleyRun {};

// A long-crested file of five steps 0.1 s apart (0.4 s) with one small component, for a run of
// TMAX = 1 s at TSTEP = 0.1 s: the set-up takes the file, the steps run through the file's
// times, the first request beyond its last stored step stops the run with the time update's
// lines, and the run does not end as a complete one.
TEST_F(HosmRun, FileShorterThanTheRunStopsWhereItsDataEnd) {
  prepare_coarse_hull();
  if (HasFatalFailure()) return;
  hosm_test::HosmFile f;
  f.dt = 0.1f;
  f.nsteps = f.steps_written = 5;
  f.nx = 2;
  f.dkx = 0.02f;
  // mode 2 (wave number 0.04 1/m): an elevation amplitude of 1 cm and its potential
  f.value = [](int, int q, int v) {
    if (v != 2) return hosm_test::Cf(0.0f);
    const hosm_test::Cf r[4] = {{0.0f, 0.0156f}, {-0.0098f, 0.0f}, {0.01f, 0.0f}, {0.0f, 0.0063f}};
    return r[q];
  };
  f.write("sea.hosm");

  std::string solve = slurp(example_input() / "solve.inp");
  solve = replaced(solve, "TMAX = 20.0", "TMAX = 1.0");
  solve = replaced(solve, "SHIPPAR", "IWAVE_MODEL = 8, IWAVE_FILE = 'sea.hosm',\n SHIPPAR");
  spit("hosm.inp", solve);
  fresh();
  const RunOutcome o = run({"/INPUT=hosm"});
  const std::string lis = slurp("hosm.LIS");
  EXPECT_NE(lis.find("INFO: HOSM wave metadata:"), std::string::npos) << lis;
  EXPECT_EQ(lis.find("ERROR: Kelvo requires too long time"), std::string::npos) << lis;
  EXPECT_EQ(lis.find("FINISHED: SUCCESS"), std::string::npos) << lis;
  const std::string lines[] = {"ERROR in HOSM_swd_1d :: update_time", "Not enough time steps in swd-file:", "sea.hosm",
                               "Extrapolation of spectral data is not performed.", "Max time on swd-file = 0.4"};
  const std::string said = lis + o.out;  // the object's message unit
  std::size_t at = 0;
  for (const std::string& l : lines) {
    at = said.find(l, at);
    ASSERT_NE(at, std::string::npos) << l << "\n" << said << o.err;
  }
  // the last complete step: the one at the file's last stored step, or the one before it where
  // the request, the step time in single precision turned into seconds, lies a unit in the last
  // place beyond that step
  const std::vector<double> t = series_times("wigley_mot");
  ASSERT_FALSE(t.empty()) << lis;
  EXPECT_GE(t.back(), 0.3 - 1e-6);
  EXPECT_LE(t.back(), 0.4 + 1e-6);
}

}  // namespace
}  // namespace kelvo::solver::test
