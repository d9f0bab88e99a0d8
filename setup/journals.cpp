// The guard that removes the journals of an incomplete run.
#include "setup/journals.hpp"

#include <filesystem>
#include <system_error>

#include "platform/fio.hpp"

namespace kelvo::setup {

JournalGuard::~JournalGuard() {
  if (kept_) return;
  for (int unit : units_) {
    if (fio::unit_is_open(unit)) (void)fio::CLOSE(unit, "DELETE");
  }
  for (const auto& file : files_) {
    std::error_code ec;
    std::filesystem::remove(file, ec);
  }
}

void JournalGuard::watch_unit(int unit) { units_.push_back(unit); }

void JournalGuard::watch_file(std::string name) { files_.push_back(std::move(name)); }

}  // namespace kelvo::setup
