#pragma once
// The journal files of the set-up program: their record layouts (shared with the solver, in
// panel_model/journals.hpp), the guard that keeps the journals of a run that stops before they
// are complete from ever standing under their final names, and the stop after a failed write.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "panel_model/journals.hpp"

namespace kelvo::setup {

using panel_model::filter_file_name;
using panel_model::Jou2Contents;
using panel_model::Jou2System;
using panel_model::JOU_NAME_LEN;
using panel_model::jou_units;
using panel_model::JouUnits;
using panel_model::journal_name;
using panel_model::MAX_FILTER_FILES;
using panel_model::read_jou2;
using panel_model::read_real_record;
using panel_model::write_filter_list;
using panel_model::write_int_record;
using panel_model::write_matrix_record;
using panel_model::write_real_record;
using panel_model::JOU_NOT_FINITE;

// A journal is written under its final name followed by this suffix and renamed when the run
// has succeeded, so that a file under a final name is always complete (even after SIGKILL or a
// power loss, which leave only the temporary file, replaced by the next run).
inline constexpr std::string_view kUnfinishedSuffix = ".part";

// Removes the journals of a run that does not complete. A unit is watched from the moment
// its file is opened for writing; when the guard goes out of scope before keep() (the run was
// stopped, or an exception passes), every watched unit that is still open is closed with
// status DELETE and every watched file name is removed. Files opened for reading (status OLD)
// are never watched. A staged file is written under its temporary name, removed like a
// watched one, and renamed to its final name by commit(); staged and watched files are also
// removed when the run is interrupted by a signal (services/signals.hpp).
class JournalGuard {
 public:
  JournalGuard() = default;
  JournalGuard(const JournalGuard&) = delete;
  JournalGuard& operator=(const JournalGuard&) = delete;
  ~JournalGuard();
  void watch_unit(int unit);
  void watch_file(std::string name);
  // The name to write final_name under until commit().
  std::string stage(const std::string& final_name);
  // The run completed: every staged file gets its final name (replacing an older file of that
  // name) and every file stays. Returns 0, or -1 with message naming the file and the reason
  // when a rename fails (the guard then still removes what is left).
  [[nodiscard]] int commit(std::string& message);
  // The run completed: the files stay as they are.
  void keep();

 private:
  std::vector<int> units_;
  std::vector<std::string> files_;
  std::vector<std::pair<std::string, std::string>> staged_;  // temporary name, final name
  bool kept_ = false;
};

// A journal name without the temporary suffix: the journal that a unit's file becomes.
std::string final_journal_name(std::string_view file);

// The lines of a failed journal write, and the stop: the routine, then for a record refused as
// non-finite "ERROR: ... non-finite value ..." naming the journal and the stage (the routine),
// otherwise "ERROR: Not able to write data to unit: " with the unit and a second line with the
// runtime's message (the file and the system's reason).
[[noreturn]] void stop_after_journal_write(int lis, std::string_view routine, int unit, int status);

}  // namespace kelvo::setup
