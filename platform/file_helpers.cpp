/*
 * Hands out unit numbers from one process-wide counter checked against fio's open units, and tests
 * or cuts file names after dropping their blank padding.
 */
#include "platform/file_helpers.hpp"

#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "platform/fio.hpp"
#include "platform/stop.hpp"

namespace kelvo {

namespace {
struct FileHelpersState {
  int next_unit = 130;  // counter of GET_FREE_UNIT; only grows
};
FileHelpersState helpers_state;

std::string_view without_trailing_blanks(std::string_view s) {
  const auto e = s.find_last_not_of(' ');
  return e == std::string_view::npos ? std::string_view{} : s.substr(0, e + 1);
}
}  // namespace

int GET_FREE_UNIT() {
  while (fio::unit_is_open(helpers_state.next_unit)) ++helpers_state.next_unit;
  // The counter moves past the number at once, so two calls before any OPEN still get different
  // units.
  return helpers_state.next_unit++;
}

void CHECK_INPUT_FILE(std::string_view file, int message_unit) {
  const std::string name(without_trailing_blanks(file));
  std::error_code ec;
  // With ec, exists returns false instead of throwing, so a path that cannot be examined counts as
  // missing.
  if (!name.empty() && std::filesystem::exists(name, ec)) return;
  (void)fio::write_line(message_unit, "ERROR: The input file " + name + " does not exist!!!");
  STOP_PROGRAM(0);
}

void STRIP_EXTENSION(std::string_view name, std::string& base) {
  const std::string_view n = without_trailing_blanks(name);
  const auto p = n.find('.');
  // A dot in a directory counts too: "run.v2/in.dat" gives "run".
  base.assign(p == std::string_view::npos ? n : n.substr(0, p));
}

void CHECK_PATH_LENGTH(int n, int& status) {
  char dir[260];
  if (::getcwd(dir, sizeof dir) == nullptr) {
    status = -1;
    return;
  }
  const long len = static_cast<long>(without_trailing_blanks(dir).size());
  // For a 200-character directory, n = 58 just fits and 59 gives -1.
  status = len + n + 1 <= 259 ? 0 : -1;
}

namespace file_helpers_detail {
void reset_unit_counter() { helpers_state.next_unit = 130; }
}  // namespace file_helpers_detail

}  // namespace kelvo
