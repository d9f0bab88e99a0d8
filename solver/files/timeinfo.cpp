// The progress file time.info.
#include "solver/files/timeinfo.hpp"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <string_view>

#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "solver/core/messages.hpp"

namespace kelvo::solver {

// State shared by the three TIMEINFO calls: TIMEINFO_START sets the reference times, TIMEINFO_LAP
// advances lap and cp, and TIMEINFO_STOP closes the unit. TIMEINFO_START leaves lap and c5 alone,
// so numbering from 1 relies on a fresh object.
TimeinfoModule timeinfo;

namespace {

// Whole part of a non-negative duration part, kept inside the integer range: anything that
// large is shown as asterisks by its field anyway.
int whole(float v) {
  const float t = std::trunc(v);
  // Negated so that NaN, which fails every ordering test, also leaves here; casting NaN or an
  // out-of-range float to int is undefined.
  if (!(t < 1.0e6f)) return 1000000;
  if (!(t > -1.0e6f)) return -1000000;
  return static_cast<int>(t);
}

void put_list_line(std::string_view a, std::string_view b = {}, std::string_view c = {}, std::string_view d = {}) {
  fio::Writer w(timeinfo.unit, "*");
  w << a;
  if (!b.empty()) w << b << c << d;
  if (w.finish() != 0) stop_after_file_write_failure();
}

void put_empty_line() {
  if (fio::write_line(timeinfo.unit, "") != 0) stop_after_file_write_failure();
}

void flush() {
  if (fio::FLUSH(timeinfo.unit) != 0) stop_after_file_write_failure();
}

// The lap line of index lap: short (T1, T2) or, with residual, long (also R and W).
void put_lap_line(int lap, float t1, float t2, const float* residual, float work) {
  std::string line = fio::fstr("('L= ',I6,',      T1=')", lap) + hms_text(t1) + ",       T2=" + dhms_text(t2);
  if (residual) line += ",       R=" + dhms_text(*residual) + ",       W= " + fio::fstr("(F6.2)", work);
  if (fio::write_line(timeinfo.unit, line) != 0) stop_after_file_write_failure();
}

}  // namespace

float process_cpu_seconds() {
  timespec ts{};
  if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts) != 0)
    return static_cast<float>(std::clock()) / static_cast<float>(CLOCKS_PER_SEC);
  // Summed in double so the nanoseconds survive until the final rounding. The float result gets
  // coarser as the run grows: near 100000 s it moves in steps of about 0.008 s.
  return static_cast<float>(static_cast<double>(ts.tv_sec) + 1.0e-9 * static_cast<double>(ts.tv_nsec));
}

WallClock local_wall_clock() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t t = system_clock::to_time_t(now);
  const long ms = static_cast<long>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  std::tm tm{};
  localtime_r(&t, &tm);
  char date[32], time[48];
  std::snprintf(date, sizeof date, "%04d%02d%02d", (tm.tm_year + 1900) % 10000, tm.tm_mon + 1, tm.tm_mday);
  std::snprintf(time, sizeof time, "%02d%02d%02d.%03ld", tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
  return {date, time};
}

// Hours do not wrap at 24, and fractions of a second are cut, not rounded: 3725.9 gives h = 1, r =
// 125.9, m = 2, s = 5, written as 1:02:05 after two blanks.
std::string hms_text(float t) {
  const float h = std::trunc(t / 3600.0f);
  const float r = t - 3600.0f * h;
  const float m = std::trunc(r / 60.0f);
  const float s = std::trunc(r - 60.0f * m);
  return fio::fstr("(I3,':',I2.2,':',I2.2)", whole(h), whole(m), whole(s));
}

// Peels off days, hours and minutes in turn: 93784 leaves 7384 after one day and 184 after two
// hours, written as 1:02:03:04 after one blank.
std::string dhms_text(float t) {
  const float d = std::trunc(t / 86400.0f);
  float r = t - 86400.0f * d;
  const float h = std::trunc(r / 3600.0f);
  r = r - 3600.0f * h;
  const float m = std::trunc(r / 60.0f);
  const float s = std::trunc(r - 60.0f * m);
  return fio::fstr("(I2,':',I2.2,':',I2.2,':',I2.2)", whole(d), whole(h), whole(m), whole(s));
}

void TIMEINFO_START(std::optional<int> unit) {
  TimeinfoModule& ti = timeinfo;
  // Read before the file is opened, so the opening and the legend count towards the first lap.
  ti.c0 = ti.cpu_clock();
  const WallClock now = ti.wall_clock();
  ti.start_date = now.date;
  ti.start_time = now.time;
  if (unit) ti.unit = *unit;
  if (open_formatted(ti.unit, TIMEINFO_FILE, "REPLACE", "WRITE") != 0) {
    // The listing is not open yet: the reason goes to stderr.
    const std::string line = "ERROR: Unable to open the progress file " + std::string(TIMEINFO_FILE) + " (" +
                             fio::last_iomsg() + ")\n";
    std::fflush(stdout);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    STOP_PROGRAM(0);
  }
  put_list_line("START:  date yyyymmdd = ", ti.start_date, "   time hhmmss.sss = ", ti.start_time);
  put_empty_line();
  put_list_line(" L  = Lap index");
  put_list_line(" T1 = Lap time (hh:mm:ss)");
  put_list_line(" T2 = Accumulated time (dd:hh:mm:ss)");
  put_list_line(" R  = Estimate of residual time (dd:hh:mm:ss)");
  put_list_line(" W  = Completed work. (%)");
  put_empty_line();
  ti.cp = ti.c0;
  flush();
}

void TIMEINFO_LAP(std::optional<int> nsteps) {
  TimeinfoModule& ti = timeinfo;
  const int L = ti.lap;
  const float tn = ti.cpu_clock();
  bool long_line = false;
  // Lap 5 only records the reference time, which keeps the first five laps out of the mean used
  // below.
  if (L == 5)
    ti.c5 = tn;
  else
    long_line = nsteps.has_value() && L > 5;
  const float t1 = tn - ti.cp;
  const float t2 = tn - ti.c0;
  if (long_line) {
    // Mean lap time since lap 5 times a step count; L > 5 keeps the divisor positive. With nsteps
    // = 100, L = 15, tn - c5 = 20 and t2 = 30, the mean is 2 s, the factor 90 and the residual 180
    // s, so work becomes 100 * 30 / 210 = 14.29.
    const float residual = static_cast<float>(*nsteps - L + 5) * (tn - ti.c5) / static_cast<float>(L - 5);
    // A run whose clock has not moved at all has no share to show (and must not divide 0 by 0).
    const float total = t2 + residual;
    const float work = total != 0.0f ? 100.0f * t2 / total : 0.0f;
    put_lap_line(L, t1, t2, &residual, work);
  } else {
    put_lap_line(L, t1, t2, nullptr, 0.0f);
  }
  flush();
  ti.lap = L + 1;
  // tn was read before the line was written, so the writing time falls into the next lap and the
  // laps add up to T2.
  ti.cp = tn;
}

void TIMEINFO_STOP() {
  TimeinfoModule& ti = timeinfo;
  const float ts = ti.cpu_clock();
  const WallClock now = ti.wall_clock();
  ti.stop_date = now.date;
  ti.stop_time = now.time;
  // Covers the time since the last lap line, under the index the next lap would have had.
  put_lap_line(ti.lap, ts - ti.cp, ts - ti.c0, nullptr, 0.0f);
  put_empty_line();
  put_list_line("STOP :  date yyyymmdd = ", ti.stop_date, "   time hhmmss.sss = ", ti.stop_time);
  (void)fio::CLOSE(ti.unit, "KEEP");
}

}  // namespace kelvo::solver
