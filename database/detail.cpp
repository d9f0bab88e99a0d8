#include "database/detail.hpp"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "database/file_layer.hpp"
#include "services/auxlib.hpp"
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
  // TMPDIR, the user name and the whole process id: two runs at the same time never share a
  // prefix (the last digits of two process ids may well agree).
  // Kept per process id, so that a forked child forms its own.
  static long long owner = -1;
  static std::string prefix;
  const long long pid = static_cast<long long>(::getpid());
  if (owner != pid) {
    owner = pid;
    std::string p;
    if (const char* t = std::getenv("TMPDIR"); t != nullptr && *t != '\0') {
      p = trim_right(t);
      if (!p.empty() && p.back() != '/') p += '/';
    }
    const char* user = std::getenv("USER");
    p += (user != nullptr && *user != '\0') ? std::string(user) : std::string("TMP");
    p += std::to_string(pid);
    prefix = p;
  }
  return prefix;
}

void backup_rename(const std::string& name, const std::string& new_name) {
  int errnum = 0, status = 0;
  CIO_RENAME(name, new_name, errnum, status);
}

}  // namespace kelvo::database::detail
