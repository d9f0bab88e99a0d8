// The listing and trace lines of the solver and its stops.
#include "solver/core/messages.hpp"

#include <algorithm>
#include <string>

#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "solver/core/run_units.hpp"

namespace kelvo::solver {

std::string fit(std::string_view s, std::size_t n) {
  std::string r(s.substr(0, std::min(n, s.size())));
  r.resize(n, ' ');
  return r;
}

void list_line(int unit, std::string_view a, std::string_view b) {
  fio::Writer w(unit, "*");
  w << a;
  if (!b.empty()) w << b;
  (void)w.finish();
}

namespace {
// The lines on the listing, at once on its file; on standard error as well when the listing
// cannot take them (a full disk), so that the reason of the stop is written somewhere.
void failure_lines(std::initializer_list<std::string_view> lines) {
  int status = fio::write_line(LISTING_UNIT, "");
  for (auto l : lines) {
    fio::Writer w(LISTING_UNIT, "*");
    w << l;
    status |= w.finish();
  }
  status |= fio::write_line(LISTING_UNIT, "");
  if (status == 0) status = fio::FLUSH(LISTING_UNIT);
  if (status != 0)
    for (auto l : lines) (void)fio::write_line(0, l);
}
}  // namespace

void stop_with_message(std::initializer_list<std::string_view> lines) {
  failure_lines(lines);
  STOP_PROGRAM(0);
}

void stop_after_write_failure(std::string_view what) {
  const std::string why = fio::last_iomsg();
  failure_lines({what, "       " + why});
  STOP_PROGRAM(0);
}

int open_formatted(int unit, std::string_view file, std::string_view status, std::string_view action) {
  fio::OpenSpec spec;
  spec.file = std::string(file);
  spec.status = std::string(status);
  spec.action = std::string(action);
  spec.form = "FORMATTED";
  return fio::OPEN(unit, spec);
}

void open_formatted_or_stop(int unit, const std::string& file, std::string_view status, std::string_view action) {
  if (open_formatted(unit, file, status, action) != 0)
    stop_with_message({"ERROR: Unable to open file: " + file, "       " + fio::last_iomsg()});
}

void stop_after_file_write_failure() { stop_after_write_failure("ERROR: Not able to write into file."); }

namespace {
[[noreturn]] void debug_write_failed() {
  list_line(LISTING_UNIT, "ERROR: Not able to write into debug.log.");
  STOP_PROGRAM(0);
}
template <class T>
void trace_items(std::string_view label, const T& value) {
  fio::Writer w(DEBUG_UNIT, "*");
  w << label << value;
  if (w.finish() != 0) debug_write_failed();
}
}  // namespace

void trace_line(std::string_view text) {
  fio::Writer w(DEBUG_UNIT, "*");
  w << text;
  if (w.finish() != 0) debug_write_failed();
}
void trace_value(std::string_view label, int value) { trace_items(label, value); }
void trace_value(std::string_view label, float value) { trace_items(label, value); }


void dump_matrix(std::string_view label, const FArray<float, 2>& m) {
  // After 100 values the format reverts to its group: the further records hold values only.
  fio::Writer w(DEBUG_UNIT, "(A20,100(E14.7))");
  w << label << m;
  if (w.finish() != 0) debug_write_failed();
}

void greenwater_trace(const std::function<void(fio::Writer&)>& put) {
  fio::Writer w(DEBUG_UNIT, "*");
  put(w);
  if (w.finish() != 0) {
    list_line(LISTING_UNIT, "ERROR: Not able to write into debug.log.");
    STOP_PROGRAM(0);
  }
}

}  // namespace kelvo::solver
