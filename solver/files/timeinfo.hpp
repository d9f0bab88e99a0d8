#pragma once
// The progress file time.info: the wall-clock start, one line per lap (one time step) with the
// processor time of the lap and of the run so far, from the sixth lap on an estimate of the
// processor time still needed and the share of the work done, and the wall-clock stop.
#include <functional>
#include <optional>
#include <string>

namespace kelvo::solver {

// Wall-clock date (yyyymmdd) and time (hhmmss.sss), local time.
struct WallClock {
  std::string date;  // 8 characters
  std::string time;  // 10 characters
};

// Processor time of the whole process in seconds.
[[nodiscard]] float process_cpu_seconds();
[[nodiscard]] WallClock local_wall_clock();

struct TimeinfoModule {
  // state of the run; not in the restart file
  int unit = 500;     // unit on which time.info is open
  int lap = 1;        // index of the next lap line
  float c0 = 0;       // processor time at TIMEINFO_START
  float cp = 0;       // processor time at the last lap line
  float c5 = 0;       // processor time at the lap with index 5
  std::string start_date = std::string(8, ' '), start_time = std::string(10, ' ');
  std::string stop_date = std::string(8, ' '), stop_time = std::string(10, ' ');
  // the clocks, fixed for the run (a test puts its own here)
  std::function<float()> cpu_clock = process_cpu_seconds;
  std::function<WallClock()> wall_clock = local_wall_clock;
};
extern TimeinfoModule timeinfo;  // a test starts with timeinfo = {}

inline constexpr const char* TIMEINFO_FILE = "time.info";

// Opens time.info (replacing an old one) and writes the start line and the legend. A file that
// cannot be opened ends the run (status 0) after a line on stderr naming it.
void TIMEINFO_START(std::optional<int> unit = std::nullopt);
// One lap line; nsteps: the step total of the run (a long line with the residual estimate from
// the sixth lap on).
void TIMEINFO_LAP(std::optional<int> nsteps = std::nullopt);
// A closing lap line and the stop line; closes the file.
void TIMEINFO_STOP();

// A duration t (seconds) as hhh:mm:ss (9 characters) and dd:hh:mm:ss (11 characters); a part
// too large for its columns is written as asterisks.
[[nodiscard]] std::string hms_text(float t);
[[nodiscard]] std::string dhms_text(float t);

}  // namespace kelvo::solver
