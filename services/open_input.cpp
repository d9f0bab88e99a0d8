#include "services/open_input.hpp"

#include <chrono>
#include <string>
#include <thread>

#include "platform/stop.hpp"
#include "services/text.hpp"

namespace kelvo::services {

// Opens an existing file for sequential reading, after checking in turn that it exists, that the
// form word is accepted and that the unit is free. A failed check writes its messages and stops
// the run. The loop that follows tries the open, sleeps while the file is busy and leaves on
// success. The open call, the sleep and the limits come from the shared open_input object, so a
// change to its members changes the loop.
OpenInputModule open_input;

namespace {

void line(int unit, std::string_view text) { (void)(fio::Writer(unit, "(A)") << text).finish(); }

// Open failures that mean another process holds the file for the moment.
bool is_busy(int iostat) { return iostat == fio::ERR_READ_ONLY_FILE; }

void sleep_for(int seconds) {
  // Calling an empty std::function throws, so the unset default takes the real sleep.
  if (open_input.sleep) {
    open_input.sleep(seconds);
  } else {
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
  }
}

}  // namespace

void OPEN_INPUT_FILES(int msg_unit, int luopn, std::string_view file, std::string_view form) {
  const std::string name(trimmed(file));
  const std::string frm(trimmed(form));
  if (!fio::INQUIRE_FILE(name).exists) {
    line(msg_unit, "Error detected in OPEN_INPUT_FILES:");
    line(msg_unit, "The following input file does not exist!!!");
    line(msg_unit, name);
    STOP_PROGRAM(0);
  }
  // The match is exact: mixed case such as "Formatted" is refused.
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
    const int ios = open_input.open(luopn, spec);
    if (ios == 0) break;
    // With a limit of 360, attempts 1 to 360 may each be followed by a sleep and attempt 361 is
    // the last.
    if (!is_busy(ios) || attempt > open_input.max_wait_attempts) {
      // Not held by another application (or held for too long): waiting would never end.
      line(msg_unit, "Error detected in OPEN_INPUT_FILES:");
      line(msg_unit, "Not able to open input file: " + name);
      line(msg_unit, fio::last_iomsg());
      STOP_PROGRAM(0);
    }
    // The notice is written once and flushed before the first sleep, so it does not stay in the
    // buffer during the wait.
    if (!waited) {
      line(msg_unit, "Warning detected in OPEN_INPUT_FILES:");
      line(msg_unit, "Input file: " + name);
      line(msg_unit, "is opened by another application. We have to wait...");
      (void)fio::FLUSH(msg_unit);
      waited = true;
    }
    sleep_for(open_input.wait_seconds);
  }
  if (waited) line(msg_unit, "Input file ready: " + name);
}

}  // namespace kelvo::services
