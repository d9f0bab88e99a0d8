// The guard that removes the journals of an incomplete run and renames those of a complete
// one, and the stop after a failed journal write.
#include "setup/journals.hpp"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "services/signals.hpp"

namespace kelvo::setup {

JournalGuard::~JournalGuard() {
  // Set by keep(), which commit() reaches only after its last rename; after a failed commit() the
  // clean-up below still runs.
  if (kept_) return;
  for (int unit : units_) {
    if (fio::unit_is_open(unit)) (void)fio::CLOSE(unit, "DELETE");
  }
  // The error_code overload keeps remove() from throwing out of the destructor; a file that is
  // already gone, such as a staged one renamed before a later rename failed, is no error.
  std::error_code ec;
  for (const auto& file : files_) {
    std::filesystem::remove(file, ec);
    services::release_on_interrupt(file);
  }
  for (const auto& [temp, final_name] : staged_) {
    std::filesystem::remove(temp, ec);
    services::release_on_interrupt(temp);
  }
}

void JournalGuard::watch_unit(int unit) { units_.push_back(unit); }

void JournalGuard::watch_file(std::string name) {
  (void)services::remove_on_interrupt(name);
  files_.push_back(std::move(name));
}

std::string JournalGuard::stage(const std::string& final_name) {
  std::string temp = final_name + std::string(kUnfinishedSuffix);
  (void)services::remove_on_interrupt(temp);
  staged_.emplace_back(temp, final_name);
  return temp;
}

int JournalGuard::commit(std::string& message) {
  // Stops at the first failure: files renamed so far keep their final names, while the remaining
  // temporary ones are left to the destructor.
  for (const auto& [temp, final_name] : staged_) {
    std::error_code ec;
    std::filesystem::rename(temp, final_name, ec);
    if (ec) {
      message = "Cannot rename " + temp + " to " + final_name + ": " + ec.message();
      return -1;
    }
    // Released only after the rename, so the temporary name stays registered for as long as the
    // file bears it.
    services::release_on_interrupt(temp);
  }
  keep();
  return 0;
}

void JournalGuard::keep() {
  kept_ = true;
  for (const auto& file : files_) services::release_on_interrupt(file);
}

std::string final_journal_name(std::string_view file) {
  // The strict comparison leaves a name that is nothing but the suffix whole; "a.part" becomes
  // "a".
  if (file.size() > kUnfinishedSuffix.size() && file.ends_with(kUnfinishedSuffix))
    file.remove_suffix(kUnfinishedSuffix.size());
  return std::string(file);
}

void stop_after_journal_write(int lis, std::string_view routine, int unit, int status) {
  // Fetched before the inquiry and the listing writes, so that it is the failed write's message.
  const std::string reason = fio::last_iomsg();
  const std::string file = final_journal_name(fio::INQUIRE_UNIT(unit).name);
  auto line = [&](auto&&... items) {
    fio::Writer w(lis, "*");
    (w << ... << items);
    (void)w.finish();
  };
  line(std::string(routine));
  if (status == JOU_NOT_FINITE) {
    line("ERROR: A record of the journal " + file + " would hold a non-finite value (NaN or Inf)");
    line("       in the stage " + std::string(routine) + "; the journal is not kept.");
  } else {
    line("ERROR: Not able to write data to unit: ", unit);
    line("       " + reason);
  }
  STOP_PROGRAM(1);
}

}  // namespace kelvo::setup
