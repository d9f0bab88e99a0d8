// Whole runs of the Wigley hull in head waves (free motions, the incident-wave records of the
// pressure step formed beside the dense solve) on one, three and four threads: the motion and
// force files are the same byte for byte.
#include <omp.h>

#include <cstdlib>
#include <string>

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

}  // namespace
}  // namespace kelvo::solver::test
