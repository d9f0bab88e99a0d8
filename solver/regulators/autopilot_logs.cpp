// The logs of the adaptive trim: position log, drift log, navigation log with the check sum of
// the simulation condition.
#include <chrono>
#include <cmath>
#include <ctime>
#include <string>

#include "platform/file_helpers.hpp"
#include "input/detail.hpp"
#include "solver/regulators/autopilot.hpp"
#include "solver/regulators/autopilot_detail.hpp"

namespace kelvo::solver {

namespace {

using pilot_detail::kDeg;
using pilot_detail::stop_with;
using input::detail::trim_right;

// Keeps the logs behind the adaptive trim. init_poslog derives the sampling intervals, sizes the
// position log and opens the optional drift and navigation files; an existing navigation file is
// accepted only if its stored check sum equals the one condition_checksum builds from the present
// input. During the run poslog_update adds samples to a sliding window, and write_drift_log sets
// them beside the fitted parabolas. Files carry degrees and seconds, while the tables in memory
// stay in radians and solver time.
constexpr std::string_view kInitError = "ERROR: Error detected in 'init_poslog'";
// Navigation-log layout: the check sum, and a record of the index and seven reals.
constexpr std::string_view kChecksumFormat = "(1P,E20.5)";
// Six columns: time, drift, fitted drift, heading error, fitted heading error and rudder angle.
constexpr std::string_view kDriftRecordFormat = "(6F12.3)";
// Conversions of a navigation record from degrees and dimensional rates.
constexpr float kRad = 0.017453294f;

// The marks count anywhere in the line, not just at its start, so a data record with a trailing
// remark would be skipped as a whole.
bool is_comment(std::string_view line) {
  return line.find('#') != std::string_view::npos || line.find("//") != std::string_view::npos ||
         line.find_first_not_of(' ') == std::string_view::npos;
}

// Brings both check sums to exactly 20 characters, padded or cut, so that they can be compared as
// plain text.
std::string left_adjusted(std::string s) {
  const auto b = s.find_first_not_of(' ');
  s = b == std::string::npos ? std::string() : s.substr(b);
  s.resize(20, ' ');
  return s;
}

// "# Diary date: yyyymmdd time: hhmmss.sss"
void write_diary(int unit, std::string_view file, int lis) {
  const auto now = std::chrono::system_clock::now();
  const std::time_t tt = std::chrono::system_clock::to_time_t(now);
  // The broken-down local time has no fraction of a second, so the milliseconds come from the
  // clock value itself.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm tm{};
  localtime_r(&tt, &tm);
  char date[16], time[16];
  std::strftime(date, sizeof date, "%Y%m%d", &tm);
  std::snprintf(time, sizeof time, "%02d%02d%02d.%03d", tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms));
  fio::Writer w(unit, "*");
  w << "# Diary date: " << std::string_view(date) << " time: " << std::string_view(time);
  if (w.finish() != 0)
    stop_with(lis, {kInitError, "Not able to write into: " + std::string(file)});
}

int records_for_run(const input::KelvoInp& in, int Na) {
  // Whole adaptation intervals in the run plus one: 200 steps with Na = 20 give 11 records. Na
  // must not be zero, which the entry check in init_poslog ensures.
  return static_cast<int>(in.TMAX / in.TSTEP) / Na + 1;
}

// A new navigation log: its four header lines.
void start_navigation_log(const InitPoslogContext& c, int u, const std::string& name) {
  bool ok = true;
  {
    fio::Writer w(u, "*");
    // This has to stay the first line, and its colon has to stay the first colon, because
    // read_navigation_log takes the sum from the text behind it.
    w << "# Check sum to identify condition: " << condition_checksum(c);
    ok = w.finish() == 0;
  }
  {
    fio::Writer w(u, "*");
    w << "//caption \"Navigation Log\"  # Easyplot label text";
    // The write stands before ok in the condition, so it is carried out even after an earlier
    // failure; the result is judged once at the end.
    ok = w.finish() == 0 && ok;
  }
  ok = fio::write_line(u, " //col_name index rudder drift_pos drift_vel drift_acc yaw_pos yaw_vel yaw_acc") == 0 && ok;
  if (!ok) stop_with(c.lis, {kInitError, "Not able to write into: " + name});
  write_diary(u, name, c.lis);
}

// An existing navigation log: check sum, records in solver units, and this run's diary line.
void read_navigation_log(const InitPoslogContext& c, AutopilotModule& a, const std::string& name) {
  const auto& in = c.items;
  const int u = a.nav_unit;
  int n = 0, lines = 0;
  // The first pass only counts records, so that the table can be sized before the second pass
  // fills it.
  for (std::string line; fio::read_line(u, line) == 0; ++lines)
    if (!is_comment(line)) ++n;
  // An empty log holds no records; it starts as a new one, so that the next run can check it.
  if (lines == 0) {
    (void)fio::REWIND(u);
    start_navigation_log(c, u, name);
    a.lmot.exp.resize(9, records_for_run(in, a.poslog.Na));
    a.lmot.nexp = 0;
    return;
  }
  Lmot& m = a.lmot;
  m.nexp = n;
  // Room for the old records and for those this run will append behind them.
  m.exp.resize(9, n + records_for_run(in, a.poslog.Na));
  (void)fio::REWIND(u);
  std::string first;
  const auto colon = fio::read_line(u, first) == 0 ? first.find(':') : std::string::npos;
  if (colon == std::string::npos) stop_with(c.lis, {kInitError, "False check sum line in file:", name});
  std::string stored(20, ' ');
  {
    fio::Reader r(std::string_view(first).substr(colon + 1), "*");
    r >> fio::chars(stored, 20);
    (void)r.finish();
  }
  stored = left_adjusted(stored);
  const std::string now = condition_checksum(c);
  pilot_detail::lines(c.lis, {"", "Check sum from nav-file      = " + stored, "Check sum based on inp-file  = " + now, ""});
  // The texts are compared, not the numbers, so differences beyond the five printed decimals go
  // unnoticed while any visible one stops the run.
  if (stored != now)
    stop_with(c.lis, {"ERROR: Error detected in INIT_POSLOG:", "The difference in above check sum is suspicious!!!",
                      "Please use another .nav file..."});
  int i = 0;
  for (std::string line; fio::read_line(u, line) == 0;) {
    if (is_comment(line)) continue;
    ++i;
    int index = 0;
    fio::Reader r(line, "*");
    // The index must be present but is not used: records are numbered by their position in the
    // file.
    r >> index;
    // A file record holds the seven states only; fields 8 and 9 of the table are not filled from
    // it.
    for (int f = 1; f <= 7; ++f) r >> m.exp(f, i);
    if (r.finish() != 0)
      stop_with(c.lis, {kInitError, "Missing columns in NAV file", "Detected near index: " + std::to_string(i), line});
  }
  // Written once the loop has read to the end, so the line lands behind the old records. Its #
  // makes later runs skip it.
  write_diary(u, name, c.lis);
  const float sg = std::sqrt(in.GRAV);
  // The inverse of the conversion in fit_poslog. With GRAV = 9.81, a yaw rate of 2 degrees per
  // second becomes 2 * 0.01745 / 3.132 = 0.01114.
  for (int k = 1; k <= n; ++k) {
    m.exp(kExpAngle, k) *= kRad;
    m.exp(kExpDriftRate, k) /= sg;
    m.exp(kExpDriftAcc, k) /= in.GRAV;
    m.exp(kExpYaw, k) *= kRad;
    m.exp(kExpYawRate, k) *= kRad / sg;
    m.exp(kExpYawAcc, k) *= kRad / in.GRAV;
  }
}

}  // namespace

// The order matters: Na must be final and lmot cleared before the navigation log is handled, since
// that step sizes and fills the table from them.
void init_poslog(const InitPoslogContext& c, AutopilotModule& a) {
  const auto& in = c.items;
  Poslog& p = a.poslog;
  p.course = in.COURSE;
  p.cos = std::cos(p.course);
  p.sin = std::sin(p.course);
  p.Nl = std::max(1, static_cast<int>(in.TPOSLOG / in.TSTEP));
  p.Na = std::max(1, static_cast<int>(in.TPILOT / in.TSTEP));
  // Cut down to a multiple of Nl, so an interval holds a whole number of log entries: Nl = 4 and
  // Na = 42 give 40, or 10 entries. If Na is below Nl it becomes 0, and the check that follows
  // stops the run.
  p.Na -= p.Na % p.Nl;
  p.nfit = 3;
  // Three parabola coefficients per interval need at least three log entries in it.
  if (p.Na / p.Nl < 3)
    stop_with(c.lis, {kInitError, "TPILOT / TPOSLOG must give at least 3 position-log entries per adaptation interval",
                      "TPILOT  = " + fio::fstr("(1P,E12.4)", in.TPILOT) + " TPOSLOG = " +
                          fio::fstr("(1P,E12.4)", in.TPOSLOG) + " TSTEP = " + fio::fstr("(1P,E12.4)", in.TSTEP)});
  // The update divides by the accepted drift and heading error, the drift period and the step.
  for (const auto& [name, v] : {std::pair{"ANGLE_DELTA", in.ANGLE_DELTA}, std::pair{"DRIFT_ACCEPT", in.DRIFT_ACCEPT},
                                std::pair{"YAW_ACCEPT", in.YAW_ACCEPT}, std::pair{"TDRIFT", in.TDRIFT}})
    if (!(v > 0.0f))
      stop_with(c.lis, {kInitError, std::string(name) + " must be positive for MODE_PILOT = 3: " + name + " =" +
                                        fio::fstr("(1P,E12.4)", v)});
  // The extra entry closes the last interval: 10 entries per interval and nfit = 3 need 31 points.
  p.nlog = (p.Na / p.Nl) * p.nfit + 1;
  for (auto* v : {&p.tlog, &p.drift, &p.dir}) v->resize(p.nlog);
  p.count = 0;
  a.lmot = Lmot{};

  if (input::detail::given(in.FILE_DRIFT)) {
    const std::string name(trim_right(in.FILE_DRIFT));
    a.drift_unit = GET_FREE_UNIT();
    fio::OpenSpec spec;
    spec.file = name;
    // The drift log starts afresh in each run, unlike the navigation log, which grows from run to
    // run.
    spec.status = "REPLACE";
    bool ok = fio::OPEN(a.drift_unit, spec) == 0;
    ok = ok && fio::write_line(a.drift_unit, "//caption \"Drift Log\"  # Easyplot label text") == 0;
    ok = ok && fio::write_line(a.drift_unit, "//col_name drift slow_drift theta slow_theta  rudder") == 0;
    if (!ok) stop_with(c.lis, {kInitError, "Not able to to open: " + name});
  }

  Lmot& m = a.lmot;
  if (!input::detail::given(in.FILE_NAV)) {
    m.exp.resize(9, records_for_run(in, p.Na));
    m.nexp = 0;
    return;
  }
  const std::string name(trim_right(in.FILE_NAV));
  a.nav_unit = GET_FREE_UNIT();
  fio::OpenSpec spec;
  spec.file = name;
  if (fio::INQUIRE_FILE(name).exists) {
    spec.status = "OLD";
    if (fio::OPEN(a.nav_unit, spec) != 0) stop_with(c.lis, {kInitError, "Not able to to open old: " + name});
    read_navigation_log(c, a, name);
  } else {
    spec.status = "NEW";
    if (fio::OPEN(a.nav_unit, spec) != 0) stop_with(c.lis, {kInitError, "Not able to to open new: " + name});
    start_navigation_log(c, a.nav_unit, name);
    // One record per adaptation interval of the run, as without a log.
    m.exp.resize(9, records_for_run(in, p.Na));
    m.nexp = 0;
  }
}

std::string condition_checksum(const InitPoslogContext& c) {
  const auto& in = c.items;
  double S = 0;
  // Every term has a weight of its own; the weights are fixed for all runs.
  int term = 0;
  // The weight follows from the position of the call: the first value gets 1.173, the second
  // 1.346. Adding, removing or reordering calls changes the sum, and navigation logs already on
  // disk would then be refused.
  auto add = [&](float v, double index = 1.0) { S += (1.0 + 0.173 * ++term) * index * static_cast<double>(v); };
  const int n = c.nmot;
  add(in.SPEEDX);
  if (n < 1) {
    add(static_cast<float>(n));
    add(0.0f);
  } else {
    // The sum of the entries over the largest one, so a common scale factor cancels: entries 2, 0,
    // 0, 4 give 6 / 4 = 1.5. A missing matrix, or one whose largest entry is 0, gives 0.
    auto sum_over_max = [n](const FArray<float, 2>* a) {
      if (a == nullptr || a->empty()) return 0.0f;
      float s = 0, mx = (*a)(1, 1);
      for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i) s += (*a)(i, j), mx = std::max(mx, (*a)(i, j));
      return mx == 0.0f ? 0.0f : s / mx;
    };
    add(static_cast<float>(n) + sum_over_max(c.mass));
    add(sum_over_max(c.restoring));
  }
  add(static_cast<float>(in.NOMEGA));
  if (in.IWAVE_MODEL > 0) {
    add(static_cast<float>(in.IWAVE_MODEL));
    const std::string_view f = trim_right(in.IWAVE_FILE);
    const double w = 1.0 + 0.173 * ++term;
    // The factor grows with the position, so swapping two different letters of the file name
    // changes the sum. The unsigned conversion keeps characters above 127 positive on platforms
    // where char is signed.
    for (std::size_t j = 1; j <= f.size(); ++j)
      S += w * (0.5 + 0.031 * static_cast<double>(j)) * static_cast<unsigned char>(f[j - 1]);
  } else {
    for (int k = 1; k <= std::min(in.NOMEGA, 1000); ++k) {
      const int first = term;
      // The factor k stands in for separate weights, so the same components in another order
      // normally give another sum.
      add(in.PERIOD(k), k), add(in.BETA(k), k), add(in.AMPLTD(k), k), add(in.PHASE(k), k);
      term = first;  // the same four weights for every component
    }
    term += 4;
  }
  add(in.XMTN_RUD), add(in.YMTN_RUD), add(in.ZMTN_RUD), add(static_cast<float>(in.IRUD));
  for (int k = 1; k <= std::min(in.IRUD, kRudderSlots); ++k) {
    const int first = term;
    add(in.RUD_CL(k), k), add(in.RUD_AR(k), k), add(in.RUD_XR(k), k), add(in.RUD_YR(k), k), add(in.RUD_ZR(k), k);
    term = first;
  }
  // Moves past the five weights shared by the rudders, so the weights that follow do not depend on
  // how many rudders there are.
  term += 5;
  add(in.TPILOT), add(in.CDAMP1), add(in.CDAMP2), add(in.CDAMP6), add(in.VDAMP);
  add(static_cast<float>(in.MODE_PILOT));
  return left_adjusted(fio::fstr(kChecksumFormat, S));
}

// Finds the rudder reference point in the fixed frame, either through the full rotation matrix
// (ILIN = 3) or by small-angle terms, and stores its distance from the course line together with
// the heading error.
void poslog_update(const PilotContext& c, Poslog& p) {
  const auto& in = c.items;
  const auto& sdis = *c.sdis;
  const int l = c.lvl;
  const float psi = sdis(l, 6), phi = sdis(l, 4), theta = sdis(l, 5);
  const float XR = in.XMTN_RUD, YR = in.YMTN_RUD, ZR = in.ZMTN_RUD, XM = in.XMTN, YM = in.YMTN, ZM = in.ZMTN;
  const float x0 = (*c.x0tvg)(l), y0 = (*c.y0tvg)(l);
  auto R = [&](int i, int j) { return (*c.rotation)(i, j); };
  float x, y;
  if (in.MFFB(1) != 0) {
    x = in.ILIN == 3 ? R(1, 1) * XR + R(1, 2) * YR + R(1, 3) * ZR + x0 + sdis(l, 1) + (ZR - ZM) * theta - (YR - YM) * psi
                     : x0 + sdis(l, 1) + ZR * theta - YR * psi;
  } else {
    // With the motion switched off by MFFB, the initial displacements take the place of the
    // computed ones.
    x = x0 + in.SDIS0(1) + (ZR - ZM) * in.SDIS0(5) - (YR - YM) * in.SDIS0(6);
  }
  if (in.MFFB(2) != 0) {
    y = in.ILIN == 3 ? R(2, 1) * XR + R(2, 2) * YR + R(2, 3) * ZR + y0 + sdis(l, 2) - (ZR - ZM) * phi + (XR - XM) * psi
                     : y0 + in.SPEEDX * (*c.ssum)(l, 6) + sdis(l, 2) - ZR * phi + XR * psi;
  } else {
    y = in.SDIS0(2) - (ZR - ZM) * in.SDIS0(4) + (XR - XM) * in.SDIS0(6) + y0;
  }
  // The distance at right angles to the course: x = 3, y = 4 with cos 0.8 and sin 0.6 gives 3.2 -
  // 1.8 = 1.4.
  const float drift = y * p.cos - x * p.sin, heading = psi - p.course;
  if (p.count < p.nlog) {
    // Only the first stage opens a new entry; later stages overwrite it with their better
    // estimate. The test for zero makes sure that index 0 is never written, whichever stage calls
    // first.
    if (c.stage == 1 || p.count == 0) ++p.count;
  } else if (c.stage == 1) {
    // A full log drops its oldest entry and moves the rest down by one, which keeps the times
    // ascending from index 1 as the fit expects.
    for (auto* v : {&p.tlog, &p.drift, &p.dir})
      for (int i = 1; i < p.nlog; ++i) (*v)(i) = (*v)(i + 1);
  }
  p.tlog(p.count) = c.t;
  p.drift(p.count) = drift;
  p.dir(p.count) = heading;
}

void write_drift_log(int unit, const Poslog& p, const Lmot& m, std::string_view file_drift, float grav, int lis) {
  if (m.nadapt < m.nfit) return;
  // The record of the oldest interval in the window: nexp = 6 and nfit = 3 give record 4. Its
  // start time is taken as tlog(1), the origin of tau below.
  const int r = m.nexp - m.nfit + 1;
  if (r < 1) return;
  const float d = m.exp(kExpAngle, r), d0 = m.exp(kExpDrift, r), d1 = m.exp(kExpDriftRate, r);
  const float d2 = m.exp(kExpDriftAcc, r), h0 = m.exp(kExpYaw, r), h1 = m.exp(kExpYawRate, r);
  const float h2 = m.exp(kExpYawAcc, r);
  const float sg = std::sqrt(grav);
  // One interval and its closing point, or fewer while the log is still short.
  for (int i = 1; i <= std::min(p.Na / p.Nl + 1, p.count); ++i) {
    const float tau = p.tlog(i) - p.tlog(1);
    fio::Writer w(unit, kDriftRecordFormat);
    w << p.tlog(i) / sg << p.drift(i) << d0 + d1 * tau + 0.5f * d2 * tau * tau << kDeg * p.dir(i)
      << kDeg * (h0 + h1 * tau + 0.5f * h2 * tau * tau) << kDeg * d;
    if (w.finish() != 0)
      stop_with(lis, {"ERROR: Error detected in 'write_drift_log'", "Not able to write into: " + std::string(trim_right(file_drift))});
  }
}

}  // namespace kelvo::solver
