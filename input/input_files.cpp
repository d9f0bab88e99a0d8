/*
 * Builds the names of five journal files from one prefix and opens them on the caller's units.
 * Both entry points store the names in input_files before anything is opened, then leave it to
 * open_set to choose by status between OPEN_INPUT_FILES and a plain unformatted open. The off-body
 * variant goes on only when one of two files exists.
 */
#include "input/input_files.hpp"

#include "input/detail.hpp"
#include "services/open_input.hpp"

namespace kelvo::input {

using detail::trimmed;
using services::OPEN_INPUT_FILES;

InputFilesModule input_files;

namespace {

std::string journal_name(std::string_view prefix, const char* ext) {
  std::string name = trimmed(prefix) + ext;
  // The limit of 200 characters counts the extension too.
  if (name.size() > 200) name.resize(200);
  return name;
}

bool is_old(std::string_view status) {
  // Mixed case such as "Old" does not match and takes the plain open.
  const std::string s = trimmed(status);
  return s == "OLD" || s == "old";
}

// Opens names[0..count) on units; old: through OPEN_INPUT_FILES; otherwise ierr = -1 at the
// first failure.
void open_set(int msg_unit, const int (&units)[5], const std::string (&names)[5], int count,
              std::string_view status, int& ierr) {
  const bool old = is_old(status);
  for (int k = 0; k < count; ++k) {
    if (old) {
      // This path leaves ierr untouched, so the caller's 0 stands.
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
  // The names must be set before this test, which looks for the fifth one.
  if (!fio::INQUIRE_FILE("xoffbody.lis").exists && !fio::INQUIRE_FILE(input_files.jou_off_names[4]).exists) return;
  ioff = 1;
  open_set(msg_unit, units, input_files.jou_off_names, 5, status, ierr);
}

}  // namespace kelvo::input
