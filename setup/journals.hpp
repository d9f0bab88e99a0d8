#pragma once
// The journal files of the set-up program: their record layouts (shared with the solver, in
// panel_model/journals.hpp) and the guard that removes the journals of a run that stops before
// they are complete.
#include <string>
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

// Removes the journals of a run that does not complete. A unit is watched from the moment
// its file is opened for writing; when the guard goes out of scope before keep() (the run was
// stopped), every watched unit that is still open is closed with status DELETE and every
// watched file name is removed. Files opened for reading (status OLD) are never watched.
class JournalGuard {
 public:
  JournalGuard() = default;
  JournalGuard(const JournalGuard&) = delete;
  JournalGuard& operator=(const JournalGuard&) = delete;
  ~JournalGuard();
  void watch_unit(int unit);
  void watch_file(std::string name);
  // The run completed: the files stay.
  void keep() { kept_ = true; }

 private:
  std::vector<int> units_;
  std::vector<std::string> files_;
  bool kept_ = false;
};

}  // namespace kelvo::setup
