// The solver's panel-pressure time history: opening, the step from the first two records, and
// the forward search for the record nearest a requested time.
#include "stru/pick_pressure.hpp"

#include <cmath>
#include <span>

#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "stru/result_records.hpp"
#include "stru/stru_input.hpp"

namespace kelvo::stru {

PressureHistory pressure_history;

namespace {

constexpr float kSameTime = 1.0e-6f;
constexpr int kMaxRecords = 10000000;  // records read by one pick at most

void line(const std::string& text) { result_records::listing_line(text); }

[[noreturn]] void stop_with(const std::string& text) {
  line(text);
  STOP_PROGRAM(0);
}

// One record: the time, then a pressure per panel (free-format; it may span lines).
[[nodiscard]] bool read_record(float& t, std::vector<float>& p) {
  fio::Reader r(PRESSURE_HISTORY_UNIT, "*");
  r >> t >> std::span<float>(p);
  return r.finish() == 0;
}

// The panel count of the header, columns 18 to 23; false when the line cannot be read.
[[nodiscard]] bool read_header(int& npanel) {
  std::string header;
  if (fio::read_line(PRESSURE_HISTORY_UNIT, header) != 0) return false;
  fio::Reader r(header, "(17X,I6)");
  r >> npanel;
  return r.finish() == 0;
}

}  // namespace

int open_pressure_history(std::string_view file, int npanel) {
  PressureHistory& h = pressure_history;
  h.file = std::string(file);
  const std::string failed = "Error while reading file : " + h.file;
  if (!result_records::open_for_reading(PRESSURE_HISTORY_UNIT, h.file)) stop_with(failed);
  int count = 0;
  if (!read_header(count)) stop_with(failed + ": no panel count in columns 18 to 23 of its first line");
  if (count != npanel) return TH_PANEL_COUNT;
  h.P_CUR.assign(static_cast<std::size_t>(npanel), 0.0f);
  float t1 = 0, t2 = 0;
  if (!read_record(t1, h.P_CUR) || !read_record(t2, h.P_CUR)) stop_with(failed);
  h.HALF_STEP = (t2 - t1) * 0.5f;
  if (fio::REWIND(PRESSURE_HISTORY_UNIT) != 0 || !read_header(count) || !read_record(h.T_CUR, h.P_CUR))
    stop_with(failed);
  return 0;
}

void PICK_PRESSURE_RECORD(float t, int& status) {
  PressureHistory& h = pressure_history;
  float gap = std::fabs(t - h.T_CUR);
  float d = h.T_CUR;
  for (int n = 1;;) {
    h.P_PICK = h.P_CUR;
    if (gap < kSameTime) {
      d = h.T_CUR;
      break;
    }
    if (!read_record(h.T_CUR, h.P_CUR)) stop_with("Error while reading pressure");
    d = h.T_CUR;
    if (d - t > h.HALF_STEP || std::fabs(d - t) <= h.HALF_STEP) break;
    if (++n > kMaxRecords) break;
    gap = std::fabs(t - d);
  }
  if (gap > std::fabs(t - d)) h.P_PICK = h.P_CUR;
  status = 0;
}

}  // namespace kelvo::stru
