// Whole runs of the Wigley hull in head waves (free motions, the incident-wave records of the
// pressure step formed beside the dense solve) on one, three and four threads: the motion and
// force files are the same byte for byte, with every dense form of the set-up.
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "solver/driver/tests/wigley_run_fixture.hpp"

namespace kelvo::solver::test {
namespace {

class ThreadCountRun : public WigleyRun {
 protected:
  // A hull of 20 x 6 elements a side: matrices large enough for the dense solve to take a team.
  static void prepare_hull() { prepare_hull_of(20, 6); }
  // The thread counts of the program's loops and of the dense routines.
  static void use_threads(int n) {
    const std::string v = std::to_string(n);
    setenv("OMP_NUM_THREADS", v.c_str(), 1);
    setenv("OPENBLAS_NUM_THREADS", v.c_str(), 1);
    omp_set_num_threads(n);
  }
  void TearDown() override {
    if (saved_omp_) setenv("OMP_NUM_THREADS", saved_omp_value_.c_str(), 1);
    else unsetenv("OMP_NUM_THREADS");
    unsetenv("OPENBLAS_NUM_THREADS");
    WigleyRun::TearDown();
  }
  void SetUp() override {
    WigleyRun::SetUp();
    const char* v = std::getenv("OMP_NUM_THREADS");
    saved_omp_ = v != nullptr;
    if (saved_omp_) saved_omp_value_ = v;
  }
  bool saved_omp_ = false;
  std::string saved_omp_value_;
};

// 3 s of a 1 m head wave (40 stages past the start, each with its incident-wave records formed
// by one of the solve's threads) on 1, 3 and 4 threads.
TEST_F(ThreadCountRun, MotionAndForceFilesAreTheSameOnAnyThreadCount) {
  prepare_hull();
  if (HasFatalFailure()) return;
  std::string first_mot, first_frc;
  for (const int threads : {1, 3, 4}) {
    SCOPED_TRACE(threads);
    use_threads(threads);
    const std::string name = "run" + std::to_string(threads);
    const RunOutcome o = run_example_input(name, "3.0", "1.0", "IWAVE_MODEL = 0");
    ASSERT_EQ(o.status, 0) << o.out << slurp(name + ".LIS");
    const std::string mot = slurp("wigley_mot"), frc = slurp("wigley_frc");
    ASSERT_GT(series_rows("wigley_mot").size(), 30u);
    if (threads == 1) {
      first_mot = mot;
      first_frc = frc;
      continue;
    }
    EXPECT_TRUE(mot == first_mot) << "the motion file differs from the one-thread run's";
    EXPECT_TRUE(frc == first_frc) << "the force file differs from the one-thread run's";
  }
}

// The three dense forms of the set-up (INFINVS 1: the LU factors, 0: the inverse, -1: the inverse
// times the known-value rows), each streamed from the layout the time loop gives its matrices: on
// 1 and 4 threads the same files byte for byte, and the motions of the inverse forms those of
// the factors within the rounding of single precision.
TEST_F(ThreadCountRun, EveryDenseFormGivesTheMotionsOfTheFactorsOnAnyThreadCount) {
  prepare_hull();
  if (HasFatalFailure()) return;
  const std::string setup = slurp("setup.inp");
  std::vector<std::vector<double>> factors;
  for (const int form : {1, 0, -1}) {
    SCOPED_TRACE(form);
    const std::string item = "INFINVS = " + std::to_string(form);
    spit("setup.inp", replaced(setup, "SPEEDX = 0.0", item + ", SPEEDX = 0.0"));
    const ChainStatus chain = mesh_and_set_up(".", KELVO_MESH_PROGRAM, KELVO_SETUP_PROGRAM);
    ASSERT_EQ(chain.setup, 0) << slurp("setup.LIS");
    std::string first_mot, first_frc;
    for (const int threads : {1, 4}) {
      use_threads(threads);
      const std::string name = "form" + std::to_string(form + 1) + "_" + std::to_string(threads);
      const RunOutcome o = run_example_input(name, "3.0", "1.0", "IWAVE_MODEL = 0, " + item);
      ASSERT_EQ(o.status, 0) << o.out << slurp(name + ".LIS");
      if (threads == 1) {
        first_mot = slurp("wigley_mot");
        first_frc = slurp("wigley_frc");
        continue;
      }
      EXPECT_TRUE(slurp("wigley_mot") == first_mot) << "the motion file differs from the one-thread run's";
      EXPECT_TRUE(slurp("wigley_frc") == first_frc) << "the force file differs from the one-thread run's";
    }
    const std::vector<std::vector<double>> mot = series_rows("wigley_mot");
    ASSERT_GT(mot.size(), 30u);
    if (form == 1) {
      factors = mot;
      continue;
    }
    ASSERT_EQ(mot.size(), factors.size());
    // each motion against its largest value in the run of the factors; the motions out of the
    // plane of symmetry are rounding alone
    std::vector<double> scale(mot[0].size(), 0.0);
    for (const auto& r : factors)
      for (std::size_t c = 1; c < r.size(); ++c) scale[c] = std::max(scale[c], std::abs(r[c]));
    const double largest = *std::max_element(scale.begin(), scale.end());
    for (std::size_t c = 1; c < mot[0].size(); ++c) {
      if (scale[c] < 1e-6 * largest) continue;
      for (std::size_t r = 0; r < mot.size(); ++r)
        ASSERT_NEAR(mot[r][c], factors[r][c], 1e-4 * scale[c]) << "row " << r << ", column " << c;
    }
  }
}

}  // namespace
}  // namespace kelvo::solver::test
