#include "database/detail.hpp"

#include <cstdlib>
#include <cstring>

#include "database/file_layer.hpp"
#include "services/auxlib.hpp"
#include "services/config.hpp"
#include "services/files.hpp"
#include "platform/fio.hpp"

namespace kelvo::database::detail {

std::string trim_right(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\0')) --n;
  return std::string(s.substr(0, n));
}

std::string icol(long long v, int w) { return fio::fstr("(I" + std::to_string(w) + ")", v); }

std::string system_error_text(int errnum) { return std::strerror(errnum); }

std::string io_status_text(int iostat) {
  std::string text(126, ' ');  // the most that fits behind column 5 of a 131-character line
  services::IO_ERROR_TEXT(iostat, text);
  return text;
}

std::string fit(std::string_view s, std::size_t n) {
  std::string r(s.substr(0, n));
  r.resize(n, ' ');
  return r;
}

std::string scratch_prefix() {
  // TMPDIR, the user name and the whole process id: two runs at the same time never share it.
  std::string prefix(80, ' ');
  services::TEMP_DIRECTORY(prefix);
  return trim_right(prefix);
}

void backup_rename(const std::string& name, const std::string& new_name) {
  int status = 0;
  services::RENAME_FILE(name, new_name, status);  // a failure shows in the open that follows
}

}  // namespace kelvo::database::detail
