// The rules of the time loop that do not need a run: the stage counts of a new run, a restart,
// a forced oscillation and the prescribed-motion window, and the load imbalance with the towing
// force. The loop itself runs in test_time_loop_run.cpp.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "solver/driver/tests/loop_fixture.hpp"

namespace kelvo::solver::test {
namespace {

class TimeLoop : public LoopRun {};

struct StageCase {
  const char* what;
  int istep0, nstep, motion_solver_on, imstep;
  float window_from, window_to;  // step numbers (times it * dt); to < from: no window
  const char* file;
  std::vector<int> mstep;        // per step from istep0 + 1
};

// The stage counts; the window bounds are step times, included.
TEST_F(TimeLoop, StageCountsOfEveryRule) {
  const StageCase cases[] = {
      {"new run", 0, 6, 1, 1, 0, -1, "0", {4, 4, 4, 4, 2, 2}},
      {"restart at step 10", 10, 12, 1, 1, 0, -1, "0", {2, 2}},
      {"forced oscillation", 0, 6, 0, 1, 0, -1, "0", {1, 1, 1, 1, 1, 1}},
      {"window with IMSTEP 0", 3, 10, 1, 0, 5, 8, "own", {4, 1, 1, 1, 1, 2, 2}},
      {"window in the start steps", 0, 5, 1, 0, 0, 3, "own", {4, 4, 4, 4, 2}},
      {"window with IMSTEP 1", 4, 6, 1, 1, 5, 8, "own", {2, 2}},
      {"window without a file", 4, 6, 1, 0, 5, 8, "0", {2, 2}},
      {"default window", 4, 6, 1, 0, 0, -1, "own", {2, 2}},
  };
  for (const StageCase& c : cases) {
    SCOPED_TRACE(c.what);
    items_->IMSTEP = c.imstep;
    items_->FILEPMOT = c.file;
    items_->TPRESCRIBE_START = c.window_from * 0.1f;
    items_->TPRESCRIBE = c.window_to < c.window_from ? -1.0f : c.window_to * 0.1f;
    std::vector<int> mstep;
    for (int it = c.istep0 + 1; it <= c.nstep; ++it)
      mstep.push_back(stage_count(*items_, c.motion_solver_on, it, static_cast<float>(it) * items_->TSTEP));
    EXPECT_EQ(mstep, c.mstep);
  }
}

// (M + A) a - F of every mode, and the towing force EUL times its two 3-vectors.
TEST_F(TimeLoop, LoadImbalanceAndTowingForce) {
  rigid_body(7);
  SolverArraysModule& m = arrays;
  MotionHistories& h = main_loop_state.motion;
  FArray<float, 2>& M = input::inslv.body.mass;
  for (int i = 1; i <= 7; ++i) {
    h.sacc(5, i) = 0.25f * static_cast<float>(i) - 0.5f;
    h.sacc(4, i) = 100.0f;  // not this step's
    m.force_total(i) = 0.1f * static_cast<float>(i * i);
    for (int k = 1; k <= 7; ++k) {
      M(i, k) = 1.0f / static_cast<float>(i + k);
      m.local_added_mass(i, k) = i == k ? 0.5f : 0.01f * static_cast<float>(i - k);
    }
  }
  const double c = std::cos(0.3), s = std::sin(0.3);
  FArray<float, 2>& E = main_loop_state.attitude.EUL;
  E.fill(0.0f);
  E(1, 1) = static_cast<float>(c), E(1, 2) = static_cast<float>(-s), E(2, 1) = static_cast<float>(s);
  E(2, 2) = static_cast<float>(c), E(3, 3) = 1.0f;
  m.force_ftowing.fill(-7.0f);
  load_imbalance();
  double r[8];
  for (int i = 1; i <= 7; ++i) {
    r[i] = -double(m.force_total(i));
    for (int k = 1; k <= 7; ++k) r[i] += (double(M(i, k)) + m.local_added_mass(i, k)) * h.sacc(5, k);
    EXPECT_NEAR(m.loads_mode_vector(i), r[i], 1e-5) << i;
  }
  for (int b = 0; b <= 3; b += 3) {
    EXPECT_NEAR(m.force_ftowing(b + 1), c * r[b + 1] - s * r[b + 2], 1e-5);
    EXPECT_NEAR(m.force_ftowing(b + 2), s * r[b + 1] + c * r[b + 2], 1e-5);
    EXPECT_NEAR(m.force_ftowing(b + 3), r[b + 3], 1e-5);
  }
  EXPECT_EQ(m.force_ftowing(7), -7.0f);  // beyond the six rigid-body values: untouched
}

}  // namespace
}  // namespace kelvo::solver::test
