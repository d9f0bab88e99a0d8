// The handler of SIGTERM and SIGINT: unfinished outputs removed, the listing's last line, exit
// status 128 + the signal.
#include "services/signals.hpp"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/fio_unit.hpp"

namespace kelvo::services {

namespace {

// Ends a run on SIGTERM or SIGINT, using a fixed table of file paths that normal code fills and
// the handler reads. Registration and release only mark table slots as used or free; the files
// themselves are touched when a signal arrives. The handler then flushes the units with a last
// line, unlinks the marked paths, copies the line to stderr and exits.
constexpr char kInterruptText[] = "ERROR: run interrupted by signal ";
constexpr int kSlots = 160;          // journals, off-body journals and every filter file of a run
constexpr std::size_t kPathMax = 4096;

struct Slot {
  // Publishes path: the path is written first and the flag set with release order, so a handler
  // that reads true with acquire order sees the whole path.
  std::atomic<bool> used{false};
  char path[kPathMax] = {};
};

struct InterruptState {
  Slot slots[kSlots];
  std::atomic<int> listing_unit{6};
  bool installed = false;
  struct sigaction old_term {}, old_int {};
};
// The static is constructed at the first call. Installing the handler calls this first, so the
// handler never has to construct it.
InterruptState& state() {
  static InterruptState s;
  return s;
}

const char* signal_name(int sig) {
  switch (sig) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    default: return "signal";
  }
}

void on_interrupt(int sig) {
  InterruptState& s = state();
  // The longest line takes 42 bytes: a blank, 33 characters of text, "SIGTERM" and the newline.
  // The copy loops do not check the size, so longer texts must still fit.
  char line[96];
  std::size_t n = 0;
  line[n++] = ' ';  // the list-directed layout of the listing's lines
  for (const char* p = kInterruptText; *p != '\0'; ++p) line[n++] = *p;
  for (const char* p = signal_name(sig); *p != '\0'; ++p) line[n++] = *p;
  line[n++] = '\n';
  fio::detail::emergency_flush_units(s.listing_unit.load(), line, n);
  for (Slot& slot : s.slots)
    if (slot.used.load(std::memory_order_acquire)) ::unlink(slot.path);
  // one short line: a single write (a partial write to stderr only shortens the copy)
  const ssize_t written = ::write(STDERR_FILENO, line + 1, n - 1);
  (void)written;
  ::_exit(128 + sig);
}

// Registering and releasing both go through here so that their paths compare equal. A relative
// name therefore needs the same working directory in both calls.
std::string absolute(const std::string& file) {
  std::error_code ec;
  const auto p = std::filesystem::absolute(file, ec);
  return ec ? file : p.string();
}

}  // namespace

void install_interrupt_handler(int listing_unit) {
  InterruptState& s = state();
  s.listing_unit.store(listing_unit);
  // A second sigaction would save on_interrupt itself as the old disposition, and removal could no
  // longer restore the real one.
  if (s.installed) return;
  struct sigaction sa {};
  sa.sa_handler = on_interrupt;
  sigemptyset(&sa.sa_mask);
  // Both signals are blocked while the handler runs, so one cannot interrupt the handling of the
  // other.
  sigaddset(&sa.sa_mask, SIGTERM);
  sigaddset(&sa.sa_mask, SIGINT);
  sigaction(SIGTERM, &sa, &s.old_term);
  sigaction(SIGINT, &sa, &s.old_int);
  s.installed = true;
}

void remove_interrupt_handler() {
  InterruptState& s = state();
  if (s.installed) {
    sigaction(SIGTERM, &s.old_term, nullptr);
    sigaction(SIGINT, &s.old_int, nullptr);
    s.installed = false;
  }
  for (Slot& slot : s.slots) slot.used.store(false, std::memory_order_release);
}

bool remove_on_interrupt(const std::string& file) {
  const std::string path = absolute(file);
  // The terminating NUL needs a place too, so the longest accepted path has 4095 characters.
  if (path.size() + 1 > kPathMax) return false;
  for (Slot& slot : state().slots) {
    if (slot.used.load(std::memory_order_acquire)) continue;
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    slot.used.store(true, std::memory_order_release);
    return true;
  }
  return false;
}

void release_on_interrupt(const std::string& file) {
  const std::string path = absolute(file);
  // Goes through the whole table, because a file registered twice holds two slots.
  for (Slot& slot : state().slots)
    if (slot.used.load(std::memory_order_acquire) && path == slot.path)
      slot.used.store(false, std::memory_order_release);
}

std::string interrupt_line(int signal_number) {
  return std::string(kInterruptText) + signal_name(signal_number);
}

}  // namespace kelvo::services
