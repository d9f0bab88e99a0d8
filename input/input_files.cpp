#include "input/input_files.hpp"

#include "input/detail.hpp"

#include <chrono>
#include <thread>

#include "platform/stop.hpp"

namespace kelvo::input {

using detail::trimmed;
using detail::line;

InputFilesModule input_files;

namespace {



// Open failures that mean another process holds the file for the moment.
bool is_busy(int iostat) { return iostat == fio::ERR_READ_ONLY_FILE; }

void sleep_for(int seconds) {
  if (input_files.sleep) {
    input_files.sleep(seconds);
  } else {
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
  }
}

std::string journal_name(std::string_view prefix, const char* ext) {
  std::string name = trimmed(prefix) + ext;
  if (name.size() > 200) name.resize(200);
  return name;
}

bool is_old(std::string_view status) {
  const std::string s = trimmed(status);
  return s == "OLD" || s == "old";
}

}  // namespace

void OPEN_INPUT_FILES(int msg_unit, int luopn, std::string_view file, std::string_view form) {
  const std::string name = trimmed(file);
  const std::string frm = trimmed(form);
  if (!fio::INQUIRE_FILE(name).exists) {
    line(msg_unit, "Error detected in OPEN_INPUT_FILES:");
    line(msg_unit, "The following input file does not exist!!!");
    line(msg_unit, name);
    STOP_PROGRAM(0);
  }
  if (frm != "formatted" && frm != "unformatted" && frm != "FORMATTED" && frm != "UNFORMATTED") {
    line(msg_unit, "Error detected in OPEN_INPUT_FILES:");
    line(msg_unit, "form = " + frm);
    STOP_PROGRAM(0);
  }
  if (fio::unit_is_open(luopn)) {
    line(msg_unit, "Error detected in OPEN_INPUT_FILES:");
    (void)(fio::Writer(msg_unit, "*") << "Busy unit number. luopn = " << luopn).finish();
    STOP_PROGRAM(0);
  }
  fio::OpenSpec spec;
  spec.file = name;
  spec.status = "OLD";
  spec.action = "READ";
  spec.form = frm == "formatted" || frm == "FORMATTED" ? "FORMATTED" : "UNFORMATTED";
  spec.access = "SEQUENTIAL";
  bool waited = false;
  for (int attempt = 1;; ++attempt) {
    const int ios = input_files.open(luopn, spec);
    if (ios == 0) break;
    if (!is_busy(ios) || attempt > input_files.max_wait_attempts) {
      // Not held by another application (or held for too long): waiting would never end.
      line(msg_unit, "Error detected in OPEN_INPUT_FILES:");
      line(msg_unit, "Not able to open input file: " + name);
      line(msg_unit, fio::last_iomsg());
      STOP_PROGRAM(0);
    }
    if (!waited) {
      line(msg_unit, "Warning detected in OPEN_INPUT_FILES:");
      line(msg_unit, "Input file: " + name);
      line(msg_unit, "is opened by another application. We have to wait...");
      (void)fio::FLUSH(msg_unit);
      waited = true;
    }
    sleep_for(input_files.wait_seconds);
  }
  if (waited) line(msg_unit, "Input file ready: " + name);
}

namespace {
// Opens names[0..count) on units; old: through OPEN_INPUT_FILES; otherwise ierr = -1 at the
// first failure.
void open_set(int msg_unit, const int (&units)[5], const std::string (&names)[5], int count,
              std::string_view status, int& ierr) {
  const bool old = is_old(status);
  for (int k = 0; k < count; ++k) {
    if (old) {
      OPEN_INPUT_FILES(msg_unit, units[k], names[k], "unformatted");
      continue;
    }
    fio::OpenSpec spec;
    spec.file = names[k];
    spec.status = trimmed(status);
    spec.form = "UNFORMATTED";
    if (fio::OPEN(units[k], spec) != 0) {
      ierr = -1;
      return;
    }
  }
}
}  // namespace

void OPEN_JOU_FILES(int msg_unit, const int (&units)[5], std::string_view prefix, int selector,
                    std::string_view status, int& ierr) {
  ierr = 0;
  const char* ext[5] = {".jou1", ".jou1a", ".jou2", ".jou3", ".jou4"};
  for (int k = 0; k < 5; ++k) input_files.jou_names[k] = journal_name(prefix, ext[k]);
  open_set(msg_unit, units, input_files.jou_names, selector > 0 ? 5 : 3, status, ierr);
}

void OPEN_JOU_FILES_OFF(int msg_unit, const int (&units)[5], std::string_view prefix, std::string_view status,
                        int& ierr, int& ioff) {
  ierr = 0;
  ioff = 0;
  const char* ext[5] = {".jou1off", ".jou1aoff", ".jou2off", ".jou3off", ".jouxoff"};
  for (int k = 0; k < 5; ++k) input_files.jou_off_names[k] = journal_name(prefix, ext[k]);
  if (!fio::INQUIRE_FILE("xoffbody.lis").exists && !fio::INQUIRE_FILE(input_files.jou_off_names[4]).exists) return;
  ioff = 1;
  open_set(msg_unit, units, input_files.jou_off_names, 5, status, ierr);
}

}  // namespace kelvo::input
