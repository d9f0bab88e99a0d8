// Sequential file opening with backups, closing and renaming.
#include "services/files.hpp"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "services/startup.hpp"
#include "services/stores.hpp"
#include "services/text.hpp"

namespace kelvo::services {

namespace {
// Keeps the text of the last failed rename for callers that see only a status number. A later
// successful rename does not clear it, so it has meaning only right after status -1.
struct FileModule {
  std::string rename_error;
};
FileModule file_module;
}  // namespace

const std::string& last_rename_error() { return file_module.rename_error; }

std::string FILE_NAME(std::string_view prefix, std::string_view name, std::string_view extension,
                      std::size_t len) {
  std::string r;
  for (std::string_view part : {prefix, name, extension}) {
    // Leaving the loop at the limit keeps len - r.size() from wrapping below zero. With len 5, "ab
    // ", "cdef" and ".x" give "abcde", and the extension is dropped.
    if (r.size() >= len) break;
    const std::string_view p = trimmed(part);
    r += p.substr(0, len - r.size());
  }
  return r;
}

// RUN_MODE decides the channel: false shows the box with the file name in a field of 90 and
// without the reason, true writes the stderr line. Both ways end in STOP_PROGRAM.
void stop_after_file_failure(std::string_view text, std::string_view file, std::string_view reason) {
  if (!RUN_MODE()) {
    ShowMessageBox(102, std::string(text) + fit(file, 90));
  } else {
    std::string line = std::string(text) + std::string(trimmed(file));
    if (!reason.empty()) line += " (" + std::string(reason) + ")";
    line += "\n";
    // Flushing stdout first puts the program's earlier output ahead of the error line when both go
    // to the same place.
    std::fflush(stdout);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
  }
  STOP_PROGRAM(1);
}

void RENAME_FILE(std::string_view old_name, std::string_view new_name, int& status) {
  const std::string_view o = trimmed(old_name), n = trimmed(new_name);
  // Lengths are tested after trimming, so blank padding does not count, and before the disk is
  // touched.
  if (o.size() > FILE_NAME_LEN || n.size() > FILE_NAME_LEN) {
    status = -2;
    return;
  }
  namespace fs = std::filesystem;
  std::error_code ec;
  const bool exists = fs::exists(fs::path(o), ec);
  if (ec) {
    status = 0;
    return;
  }
  if (!exists) {
    status = 1;
    return;
  }
  // An earlier file under the new name gives way, so one backup is kept. The outcome of the
  // removal is not looked at: rename sets ec anew, and its result alone decides the status.
  fs::remove(fs::path(n), ec);
  fs::rename(fs::path(o), fs::path(n), ec);
  if (ec) {
    file_module.rename_error = ec.message();
    status = -1;
    return;
  }
  status = 0;
}

void OPEN_FILE(int unit, std::string_view prefix, std::string_view name, std::string_view extension,
               std::string_view status, std::string_view form, int& ios) {
  const std::string file = FILE_NAME(prefix, name, extension);
  std::string f = fit(form, 20);
  long long recl = 0;
  // "FORMATTED=1320" gives the digits "1320", record length 1320 and form "FORMATTED". Up to four
  // characters after the sign are read; if they are no number the length stays 0, but the form is
  // still cut at the sign.
  if (const std::size_t eq = f.find('='); eq != std::string::npos) {
    const std::string digits = f.substr(eq + 1, 4);
    int v = 0;
    fio::Reader r(digits, "(I4)");
    r >> v;
    if (r.finish() == 0) recl = v;
    f = fit(f.substr(0, eq), 20);
  }
  std::string fm(trimmed(f));
  if (fm == "IEEE-UNFORMATTED") fm = "UNFORMATTED";
  (void)RUN_MODE();  // settles the run mode at the first open
  const std::string st(trimmed(status));

  fio::OpenSpec spec;
  spec.file = file;
  spec.form = fm;
  spec.recl = recl;
  // READ is OLD with read-only access, APPEND is OLD positioned at the end, and PRINT acts as NEW.
  // The comparison is exact, so lower-case words fall through to the error.
  if (st == "OLD") {
    spec.status = "OLD";
  } else if (st == "READ") {
    spec.status = "OLD";
    spec.action = "READ";
  } else if (st == "APPEND") {
    spec.status = "OLD";
    spec.position = "APPEND";
  } else if (st == "NEW" || st == "PRINT") {
    spec.status = "NEW";
  } else if (st == "SCRATCH") {
    spec.status = "SCRATCH";
    spec.file.clear();
  } else if (st == "UNKNOWN") {
    spec.status = "UNKNOWN";
  } else {
    // Not a status word: nothing is opened, and the caller learns it as a failed open.
    ios = fio::ERR_KEYWORD_VALUE;
    return;
  }
  // The rename must come before the open, which asks for a new file. Status -1 alone stops the
  // run; after 0, 1 or -2 the open goes ahead and ios tells its result.
  if ((st == "NEW" || st == "PRINT") && !file.empty()) {
    int rs = 0;
    RENAME_FILE(file, file + ".bak", rs);
    if (rs == -1) stop_after_file_failure("RENAME FILE as .BAK FAILED: ", file, last_rename_error());
  }
  ios = fio::OPEN(unit, spec);
  // APPEND must keep its position at the end of the file, so it is not rewound. The rewind status
  // is dropped, leaving ios as the result of the open.
  if (st != "APPEND" && ios == 0) (void)fio::REWIND(unit);
}

void OPEN_FILE_READ(int unit, std::string_view prefix, std::string_view name, std::string_view extension,
                    std::string_view status, std::string_view form, int& ios) {
  // Only OLD is turned into read-only access; other status words pass through unchanged.
  OPEN_FILE(unit, prefix, name, extension, trimmed(status) == "OLD" ? "READ" : status, form, ios);
}

void OPEN_FILE_OLD(int unit, std::string_view prefix, std::string_view name, std::string_view extension,
                   std::string_view status, std::string_view form, int& ios) {
  OPEN_FILE(unit, prefix, name, extension, status, form, ios);
}

void OPEN_PRINT_FILE(int unit, std::string_view prefix, std::string_view name, std::string_view extension,
                     std::string_view status, int& ios) {
  OPEN_FILE(unit, prefix, name, extension, trimmed(status) == "NEW" ? "PRINT" : status, "FORMATTED", ios);
}

void CLOSE_UNIT(int unit, int& ios) { ios = fio::CLOSE(unit); }
void CLOSE_FILE(int unit, int& ios) { ios = fio::CLOSE(unit); }
void CLOSE_LOG_FILE(int unit, int& ios) { CLOSE_FILE(unit, ios); }
void CLOSE_READ_FILE(int unit, int& ios) { CLOSE_FILE(unit, ios); }
void IDENT_HOOK(std::string_view, std::string_view, std::string_view) {}

}  // namespace kelvo::services
