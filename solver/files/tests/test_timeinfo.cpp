// The progress file: the two duration layouts, whole files written with a fake processor
// clock (short and long lap lines, the fifth lap, the stop block, asterisks), and the failures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "solver/core/tests/solver_fixture.hpp"
#include "solver/files/timeinfo.hpp"

namespace kelvo::solver::test {
namespace {

// ---------------------------------------------------------------------------------------------
// Durations.

struct DurationCase {
  float t;
  const char* hms;
  const char* dhms;
};

TEST(TimeinfoDuration, LayoutsOfGivenDurations) {
  const DurationCase cases[] = {
      {90.0f, "  0:01:30", " 0:00:01:30"},
      {93600.0f, " 26:00:00", " 1:02:00:00"},
      {90061.5f, " 25:01:01", " 1:01:01:01"},
      {0.0f, "  0:00:00", " 0:00:00:00"},
      {59.99f, "  0:00:59", " 0:00:00:59"},
      {3599.9f, "  0:59:59", " 0:00:59:59"},
      {3.6e6f, "***:00:00", "41:16:00:00"},        // 1000 hours do not fit three columns
      {8.64e6f, "***:00:00", "**:00:00:00"},       // 100 days do not fit two
      {8639999.0f, "***:59:59", "99:23:59:59"},    // the last value that fits
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hms_text(c.t), c.hms) << c.t;
    EXPECT_EQ(dhms_text(c.t), c.dhms) << c.t;
  }
}

// Whole seconds against integer arithmetic: every part and its padding.
TEST(TimeinfoDuration, WholeSecondsAgreeWithIntegerParts) {
  for (long s = 0; s < 400000; s += 997) {
    const long h = s / 3600, m = (s % 3600) / 60, sec = s % 60;
    const long d = s / 86400, dh = (s % 86400) / 3600;
    char hms[32], dhms[32];
    std::snprintf(hms, sizeof hms, "%3ld:%02ld:%02ld", h, m, sec);
    std::snprintf(dhms, sizeof dhms, "%2ld:%02ld:%02ld:%02ld", d, dh, m, sec);
    EXPECT_EQ(hms_text(static_cast<float>(s)), hms) << s;
    EXPECT_EQ(dhms_text(static_cast<float>(s)), dhms) << s;
  }
}

// ---------------------------------------------------------------------------------------------
// Whole files with a fake clock.

class Timeinfo : public InScratchDir {
 protected:
  void SetUp() override {
    InScratchDir::SetUp();
    timeinfo = {};
    ticks_.clear();
    next_ = 0;
    timeinfo.cpu_clock = [this] { return next_ < ticks_.size() ? ticks_[next_++] : ticks_.back(); };
    timeinfo.wall_clock = [this] { return WallClock{"20261231", stops_++ == 0 ? "235959.125" : "000102.250"}; };
  }
  void TearDown() override {
    (void)fio::CLOSE(timeinfo.unit);
    timeinfo = {};
    InScratchDir::TearDown();
  }
  // The processor times the clock returns, in order of the calls.
  void clock(std::vector<float> t) { ticks_ = std::move(t); }
  std::vector<float> ticks_;
  std::size_t next_ = 0;
  int stops_ = 0;
};

std::string short_line(int lap, float t1, float t2) {
  char b[16];
  std::snprintf(b, sizeof b, "%6d", lap);
  return "L= " + std::string(b) + ",      T1=" + hms_text(t1) + ",       T2=" + dhms_text(t2);
}
std::string long_line(int lap, float t1, float t2, float r, double w) {
  char b[16];
  std::snprintf(b, sizeof b, "%6.2f", w);
  return short_line(lap, t1, t2) + ",       R=" + dhms_text(r) + ",       W= " + b;
}

TEST_F(Timeinfo, StartLinesAndLegend) {
  clock({12.5f});
  TIMEINFO_START();
  (void)fio::CLOSE(timeinfo.unit);
  const std::vector<std::string> expected = {
      " START:  date yyyymmdd = 20261231   time hhmmss.sss = 235959.125",
      "",
      "  L  = Lap index",
      "  T1 = Lap time (hh:mm:ss)",
      "  T2 = Accumulated time (dd:hh:mm:ss)",
      "  R  = Estimate of residual time (dd:hh:mm:ss)",
      "  W  = Completed work. (%)",
      ""};
  EXPECT_EQ(lines_of(TIMEINFO_FILE), expected);
  EXPECT_EQ(expected[0].size(), 64u);
  EXPECT_EQ(timeinfo.c0, 12.5f);
  EXPECT_EQ(timeinfo.cp, 12.5f);
  EXPECT_EQ(timeinfo.lap, 1);
  EXPECT_EQ(timeinfo.unit, 500);
}

// A run of N = 8 steps as the main program makes it: the loop head without N, then one lap
// per step with N, then the stop block. The lap times grow, so every lap has its own values.
TEST_F(Timeinfo, RunOfEightSteps) {
  const int N = 8;
  std::vector<float> t = {100.0f};  // start
  for (int k = 1; k <= N + 1; ++k) t.push_back(t.back() + 10.0f * static_cast<float>(k));
  t.push_back(t.back() + 3.0f);  // stop
  clock(t);
  TIMEINFO_START();
  TIMEINFO_LAP();
  for (int k = 1; k <= N; ++k) TIMEINFO_LAP(N);
  TIMEINFO_STOP();

  const auto lines = lines_of(TIMEINFO_FILE);
  ASSERT_EQ(lines.size(), 8u + (N + 1) + 3u);
  const float c0 = t[0], c5 = t[5];
  for (int L = 1; L <= N + 1; ++L) {
    const std::string& got = lines[7 + L];
    const float t1 = t[L] - t[L - 1], t2 = t[L] - c0;
    if (L <= 5) {
      EXPECT_EQ(got, short_line(L, t1, t2)) << L;
      EXPECT_EQ(got.size(), 50u);
      continue;
    }
    // R = (N - L + 5) (tn - c5) / (L - 5): the mean lap since the fifth, times N - L + 5.
    const double r = (N - L + 5) * (static_cast<double>(t[L]) - c5) / (L - 5);
    const double w = 100.0 * t2 / (t2 + r);
    EXPECT_EQ(got, long_line(L, t1, t2, static_cast<float>(r), w)) << L;
    EXPECT_EQ(got.size(), 88u);
  }
  // L = 6: R is N - 1 times the lap between the fifth and the sixth call.
  EXPECT_EQ(lines[13].substr(60, 11), dhms_text(7.0f * (t[6] - t[5])));
  // The last lap (L = N + 1) still has R = 4 mean laps: W stays below 100.
  EXPECT_LT(std::stod(lines[7 + N + 1].substr(82)), 100.0);
  // Stop block: the next index, the time since the last lap and since the start.
  EXPECT_EQ(lines[7 + N + 2], short_line(N + 2, 3.0f, t.back() - c0));
  EXPECT_EQ(lines[7 + N + 3], "");
  EXPECT_EQ(lines[7 + N + 4], " STOP :  date yyyymmdd = 20261231   time hhmmss.sss = 000102.250");
  EXPECT_FALSE(fio::unit_is_open(500));
  EXPECT_EQ(timeinfo.lap, N + 2);  // the stop block does not advance the counter
}

// Lap lines by lap index and argument: the fifth is short even with N (and takes c5), a lap
// without N after the fifth is short, one with N before the sixth is short.
TEST_F(Timeinfo, ShortAndLongLines) {
  struct Lap {
    bool with_n;
    std::size_t size;
  };
  const Lap laps[] = {{true, 50}, {true, 50}, {true, 50}, {true, 50}, {true, 50},
                      {false, 50}, {true, 88}, {false, 50}, {true, 88}};
  std::vector<float> t = {0.0f};
  for (std::size_t k = 0; k < std::size(laps); ++k) t.push_back(t.back() + 2.0f);
  clock(t);
  TIMEINFO_START();
  for (const Lap& l : laps) l.with_n ? TIMEINFO_LAP(20) : TIMEINFO_LAP();
  EXPECT_EQ(timeinfo.c5, t[5]);
  (void)fio::CLOSE(timeinfo.unit);
  const auto lines = lines_of(TIMEINFO_FILE);
  ASSERT_EQ(lines.size(), 8u + std::size(laps));
  for (std::size_t k = 0; k < std::size(laps); ++k) EXPECT_EQ(lines[8 + k].size(), laps[k].size) << k + 1;
  // The first lap line shows the same duration as lap time and as accumulated time.
  EXPECT_EQ(lines[8], short_line(1, 2.0f, 2.0f));
}

// A residual of 100 days or more: asterisks in its day columns only.
TEST_F(Timeinfo, ResidualOfAHundredDays) {
  std::vector<float> t = {0.0f};
  for (int k = 1; k <= 6; ++k) t.push_back(t.back() + 10.0f);
  clock(t);
  TIMEINFO_START();
  for (int k = 1; k <= 6; ++k) TIMEINFO_LAP(1000000);
  (void)fio::CLOSE(timeinfo.unit);
  const std::string line = lines_of(TIMEINFO_FILE).at(13);
  ASSERT_EQ(line.size(), 88u);
  EXPECT_EQ(line.substr(60, 2), "**");
  EXPECT_EQ(line.substr(0, 50), short_line(6, 10.0f, 60.0f));
  const double r = (1000000 - 6 + 5) * 10.0;
  char w[16];
  std::snprintf(w, sizeof w, "%6.2f", 100.0 * 60.0 / (60.0 + r));
  EXPECT_EQ(line.substr(82), w);
}

// A clock that has not moved: the share of the work is 0, not 0/0.
TEST_F(Timeinfo, ClockThatDoesNotMove) {
  clock({5.0f});
  TIMEINFO_START();
  for (int k = 1; k <= 7; ++k) TIMEINFO_LAP(10);
  (void)fio::CLOSE(timeinfo.unit);
  const auto lines = lines_of(TIMEINFO_FILE);
  ASSERT_EQ(lines.size(), 15u);
  EXPECT_EQ(lines[14], long_line(7, 0.0f, 0.0f, 0.0f, 0.0));
}

TEST_F(Timeinfo, GivenUnitIsKeptForLaterCalls) {
  clock({0.0f, 1.0f});
  TIMEINFO_START(77);
  EXPECT_TRUE(fio::unit_is_open(77));
  TIMEINFO_LAP();
  EXPECT_EQ(timeinfo.unit, 77);
  TIMEINFO_STOP();
  EXPECT_FALSE(fio::unit_is_open(77));
  EXPECT_EQ(lines_of(TIMEINFO_FILE).size(), 12u);
}

TEST_F(Timeinfo, OldFileIsReplacedWithoutBackup) {
  spit(TIMEINFO_FILE, "old run\n");
  clock({0.0f});
  TIMEINFO_START();
  (void)fio::CLOSE(timeinfo.unit);
  EXPECT_EQ(lines_of(TIMEINFO_FILE).size(), 8u);
  EXPECT_FALSE(fs::exists(std::string(TIMEINFO_FILE) + ".bak"));
}

TEST_F(Timeinfo, FileThatCannotBeOpenedEndsTheRunWithALine) {
  fs::create_directories(fs::path(TIMEINFO_FILE) / "inside");
  clock({0.0f});
  ::testing::internal::CaptureStderr();
  const int status = run_to_exit_status([] { TIMEINFO_START(); });
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 1);
  EXPECT_EQ(err.rfind("ERROR: Unable to open the progress file time.info", 0), 0u) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
}

// A lap whose line cannot be written: the message on standard output, counter and cp kept.
TEST_F(Timeinfo, WriteFailureStopsWithoutAdvancing) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  clock({0.0f, 4.0f});
  TIMEINFO_START();
  ASSERT_EQ(fio::CLOSE(timeinfo.unit), 0);
  fio::OpenSpec full;
  full.file = "/dev/full";
  full.status = "OLD";
  full.action = "WRITE";
  ASSERT_EQ(fio::OPEN(timeinfo.unit, full), 0);
  ::testing::internal::CaptureStdout();
  const int status = run_until_stop([] { TIMEINFO_LAP(); });
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, 0);
  EXPECT_NE(out.find(" ERROR: Not able to write into file."), std::string::npos) << out;
  EXPECT_EQ(timeinfo.lap, 1);
  EXPECT_EQ(timeinfo.cp, 0.0f);
}

}  // namespace
}  // namespace kelvo::solver::test
