// The time loop of whole runs of the shipped Wigley hull (coarse mesh, meshed and set up here):
// the schedule a run leaves in its files. The progress lines on the listing, a lap line in
// time.info per step, the series records at time 0 and on every NSTEP_OUTPUT-th step, the wave
// amplitude ramped over RAMP_LENGTH (ISMOOTH 1) in the wave column of the series, and the filter
// steps of KFILTER in the force series.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "solver/driver/tests/wigley_run_fixture.hpp"

namespace kelvo::solver::test {
namespace {

std::string i8(int v) {
  char b[16];
  std::snprintf(b, sizeof b, "%8d", v);
  return b;
}

class TimeLoopRun : public WigleyRun {
 protected:
  // The example's input (head wave of 1 m, period 8 s, free motions) with TMAX and the extra
  // items, run to its end.
  static void run_to_end(const std::string& name, const std::string& tmax, const std::string& extra) {
    const RunOutcome o = run_example_input(name, tmax, "1.0", extra);
    ASSERT_EQ(o.status, 0) << o.out << slurp(name + ".LIS");
    ASSERT_EQ(lines_to_last_text(name + ".LIS").back(), " FINISHED: SUCCESS");
  }
};

// 200 steps with NSTEP_OUTPUT 3: the listing counts the steps 10 .. 90 on one line, 100 .. 180
// on the next and 190, 200 on a line of their own; time.info has the lap of the loop head, one
// per step and the end of run's; the motion and force series hold time 0 and
// the steps 3, 6, .., 198.
TEST_F(TimeLoopRun, ProgressLapsAndOutputSteps) {
  prepare_coarse_hull();
  if (HasFatalFailure()) return;
  run_to_end("steps", "20.0", "NSTEP_OUTPUT = 3");
  if (HasFatalFailure()) return;

  const std::vector<std::string> lis = lines_of("steps.LIS");
  auto head = std::find(lis.begin(), lis.end(), "         Simulation timestep:");
  ASSERT_NE(head, lis.end());
  ASSERT_GE(lis.end() - head, 5);
  std::string l1, l2;
  for (int s = 10; s <= 90; s += 10) l1 += i8(s);
  for (int s = 100; s <= 180; s += 10) l2 += i8(s);
  EXPECT_EQ(head[2], l1);
  EXPECT_EQ(head[3], l2);
  EXPECT_EQ(head[4].rfind(i8(190) + i8(200), 0), 0u) << head[4];

  int laps = 0;
  for (const std::string& l : lines_of("time.info")) laps += l.rfind("L= ", 0) == 0 ? 1 : 0;
  EXPECT_EQ(laps, 202);

  for (const char* series : {"wigley_mot", "wigley_mot_vel", "wigley_mot_acc", "wigley_frc"}) {
    SCOPED_TRACE(series);
    const auto rows = series_rows(series);
    ASSERT_EQ(rows.size(), 1u + 66u);
    for (std::size_t r = 0; r < rows.size(); ++r) {
      EXPECT_NEAR(rows[r][0], 0.3 * static_cast<double>(r), 1e-4) << "record " << r;
      for (double v : rows[r]) EXPECT_TRUE(std::isfinite(v));
    }
  }
  // the head wave heaves the free body
  double heave = 0;
  for (const auto& r : series_rows("wigley_mot")) heave = std::max(heave, std::fabs(r[3]));
  EXPECT_GT(heave, 0.01);
}

// ISMOOTH 1 with RAMP_LENGTH 2 s: the wave column of the motion and force series (the elevation
// of the 1 m head wave at the origin) is 0.5 (1 - cos(pi t / 2 s)) cos(2 pi t / 8 s) at the steps
// while t < 2 s, the full wave after; without the ramp it is the full wave at every step. The
// record of time 0 is the start-time evaluation's, before the loop ramps the amplitudes: the
// full wave in both.
TEST_F(TimeLoopRun, WaveAmplitudeRamp) {
  prepare_coarse_hull();
  if (HasFatalFailure()) return;
  const double pi = 3.14159265358979323846, omega = 2.0 * pi / 8.0;
  for (const bool ramp : {true, false}) {
    SCOPED_TRACE(ramp ? "ramp" : "no ramp");
    run_to_end("ramp", "3.0", ramp ? "ISMOOTH = 1, RAMP_LENGTH = 2.0" : "ISMOOTH = 0");
    if (HasFatalFailure()) return;
    for (const char* series : {"wigley_mot", "wigley_frc"}) {
      SCOPED_TRACE(series);
      const auto rows = series_rows(series);
      ASSERT_EQ(rows.size(), 31u);
      int ramped = 0;
      for (const auto& r : rows) {
        const double t = r[0];
        const bool in_ramp = ramp && t > 1e-6 && t < 2.0 - 1e-6;
        const double factor = in_ramp ? 0.5 * (1.0 - std::cos(pi * t / 2.0)) : 1.0;
        ramped += in_ramp ? 1 : 0;
        EXPECT_NEAR(r.back(), factor * std::cos(omega * t), 2e-6) << "t = " << t;
      }
      EXPECT_EQ(ramped, ramp ? 19 : 0);
    }
  }
}

// KFILTER 5: the steps 5 and 10 are filter steps. The force series of the run equals that of a
// run without the filter up to step 4 and leaves it at step 5.
TEST_F(TimeLoopRun, FilterStepsOfKFilter) {
  prepare_coarse_hull();
  if (HasFatalFailure()) return;
  run_to_end("plain", "1.0", "KFILTER = 0, FILEFRC = 'plain_frc'");
  if (HasFatalFailure()) return;
  run_to_end("filter", "1.0", "KFILTER = 5, FILEFRC = 'filter_frc'");
  if (HasFatalFailure()) return;
  const auto plain = series_rows("plain_frc"), filtered = series_rows("filter_frc");
  ASSERT_EQ(plain.size(), 11u);
  ASSERT_EQ(filtered.size(), plain.size());
  for (std::size_t r = 0; r <= 4; ++r) EXPECT_EQ(filtered[r], plain[r]) << "t = " << plain[r][0];
  EXPECT_NE(filtered[5], plain[5]) << "step 5 is a filter step";
}

}  // namespace
}  // namespace kelvo::solver::test
