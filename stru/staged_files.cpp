// The working names of the output files and their renaming at the end of a complete run.
#include "stru/staged_files.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "services/signals.hpp"

namespace kelvo::stru {

// Shared by the four functions below: a name enters in stage_file and leaves by unstage, commit or
// discard.
StagedFiles staged_files;

namespace {
namespace fs = std::filesystem;
std::string working(const std::string& final_name) { return final_name + STAGED_SUFFIX; }
}  // namespace

std::string stage_file(const std::string& final_name) {
  std::vector<std::string>& f = staged_files.finals;
  // Staging a name twice keeps one entry, otherwise commit would try to rename its working file
  // twice.
  if (std::find(f.begin(), f.end(), final_name) == f.end()) f.push_back(final_name);
  (void)services::remove_on_interrupt(working(final_name));
  return working(final_name);
}

void unstage_file(const std::string& final_name) {
  std::vector<std::string>& f = staged_files.finals;
  f.erase(std::remove(f.begin(), f.end(), final_name), f.end());
  services::release_on_interrupt(working(final_name));
}

int commit_staged_files(std::string& message) {
  std::vector<std::string>& f = staged_files.finals;
  for (std::size_t k = 0; k < f.size(); ++k) {
    std::error_code ec;
    if (fs::exists(f[k], ec)) fs::rename(f[k], f[k] + ".bak", ec);
    // Skipped when the backup failed, so an older file is not overwritten.
    if (!ec) fs::rename(working(f[k]), f[k], ec);
    if (ec) {
      message = "ERROR: " + working(f[k]) + " cannot be renamed " + f[k] + ": " + ec.message();
      // Names already renamed leave the list first, so discard removes just the rest: if the
      // second of three fails, the first keeps its final name. The message is built before this,
      // while f[k] is still valid.
      f.erase(f.begin(), f.begin() + static_cast<std::ptrdiff_t>(k));
      discard_staged_files();
      return -1;
    }
    services::release_on_interrupt(working(f[k]));
  }
  f.clear();
  return 0;
}

void discard_staged_files() {
  // A second call finds an empty list and does nothing.
  for (const std::string& name : staged_files.finals) {
    std::error_code ec;
    fs::remove(working(name), ec);
    services::release_on_interrupt(working(name));
  }
  staged_files.finals.clear();
}

}  // namespace kelvo::stru
