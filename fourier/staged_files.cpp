/*
 * Writes results under temporary names and renames them only at the commit. staged_files links
 * each unit with its final name: open_result_file adds an entry once the open has succeeded,
 * commit_result_files takes entries off as they are renamed, and the discard calls remove what is
 * left. Each temporary is also registered for removal on interrupt and released when it is renamed
 * or deleted.
 */
#include "fourier/staged_files.hpp"

#include <filesystem>
#include <system_error>

#include "fourier/datasets.hpp"
#include "fourier/listing_lines.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "services/files.hpp"
#include "services/signals.hpp"

namespace kelvo::fourier {

StagedFilesModule staged_files;

namespace {

void remove_temporary(const StagedFile& f) {
  // An open unit is closed first and its file deleted with it; the remove below covers a unit
  // already closed, and its error is ignored since the file may be gone.
  if (fio::unit_is_open(f.unit)) (void)fio::CLOSE(f.unit, "DELETE");
  std::error_code ec;
  std::filesystem::remove(partial_name(f.name), ec);
  services::release_on_interrupt(partial_name(f.name));
}

}  // namespace

std::string partial_name(const std::string& name) { return name + ".part"; }

void open_result_file(int unit, const std::string& name, int& ios) {
  const std::string temp = partial_name(name);
  std::error_code ec;
  std::filesystem::remove(temp, ec);
  int status = 0;
  services::RENAME_FILE(name, name + ".bak", status);
  if (status < 0) {
    listing_text::line("RENAME FILE as .BAK FAILED: " + name);
    STOP_PROGRAM(1);
  }
  fio::OpenSpec spec;
  spec.file = temp;
  spec.status = "REPLACE";
  spec.action = "WRITE";
  spec.form = "FORMATTED";
  ios = fio::OPEN(unit, spec);
  if (ios != 0) return;
  (void)services::remove_on_interrupt(temp);
  staged_files.files.push_back({unit, name});
}

void discard_result_file(int unit) {
  auto& files = staged_files.files;
  for (auto it = files.begin(); it != files.end(); ++it) {
    if (it->unit != unit) continue;
    remove_temporary(*it);
    files.erase(it);
    return;
  }
}

void discard_result_files() {
  for (const StagedFile& f : staged_files.files) remove_temporary(f);
  staged_files.files.clear();
}

int commit_result_files(std::string& message) {
  auto& files = staged_files.files;
  while (!files.empty()) {
    const StagedFile f = files.front();
    if (fio::unit_is_open(f.unit) && fio::CLOSE(f.unit) != 0) {
      message = "ERROR: The result file " + f.name + " could not be completed: " + fio::last_iomsg();
      discard_result_files();
      return -1;
    }
    std::error_code ec;
    std::filesystem::rename(partial_name(f.name), f.name, ec);
    if (ec) {
      message = "ERROR: The result file " + partial_name(f.name) + " could not take its name " + f.name + ": " +
                ec.message();
      discard_result_files();
      return -1;
    }
    services::release_on_interrupt(partial_name(f.name));
    // The entry goes only after its rename, so on a failure discard_result_files still finds this
    // file and the later ones; results renamed earlier keep their names.
    files.erase(files.begin());
  }
  return 0;
}

}  // namespace kelvo::fourier
