// Opening of the solver's text result files, continuing them after a restart.
#include "panel_model/initfil.hpp"

#include <string>

#include "panel_model/detail.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"

namespace kelvo::panel_model {

namespace {

// Opens one result file in one of two ways. A fresh run takes the caller's status as it is; a
// restart first tries the file as OLD, counts its lines, rewinds and reads forward to the last
// complete step, and creates it as NEW if that first open fails. The position of the unit carries
// the result from one step to the next, so the order of the reads matters.
std::string trimmed(std::string_view s) {
  const auto end = s.find_last_not_of(' ');
  return std::string(end == std::string_view::npos ? std::string_view{} : s.substr(0, end + 1));
}

[[noreturn]] void stop_io(int lu, std::string_view what) {
  (void)detail::list_line(lu, "ERROR: Error detected in INITFIL");
  (void)detail::list_line(lu, std::string(what) + ": " + fio::last_iomsg());
  STOP_PROGRAM(0);
}

}  // namespace

void INITFIL(int lu, int unit, std::string_view filnam, int restart, int nlines, int nheader, int& opened,
             std::string_view filestatus) {
  // Stays 0 on every path that continues an existing file.
  opened = 0;
  const std::string name = trimmed(filnam);
  fio::OpenSpec spec;
  spec.file = name;
  spec.form = "FORMATTED";
  if (restart == 0) {
    spec.status = std::string(filestatus);
    if (fio::OPEN(unit, spec) != 0) {
      (void)detail::list_line(lu, "Error detected in INITFIL");
      (void)detail::list_line(lu, "lu         = ", unit);
      (void)detail::list_line(lu, "filnam     = ", filnam);
      (void)detail::list_line(lu, "filestatus = ", filestatus);
      STOP_PROGRAM(0);
    }
    opened = 1;
    return;
  }

  spec.status = "OLD";
  if (fio::OPEN(unit, spec) == 0) {
    long lines = 0;
    std::string line;
    // Counting leaves the unit at the end of the file, which the return for a negative nheader
    // relies on.
    for (;;) {
      const int ios = fio::read_line(unit, line);
      if (ios == fio::IOSTAT_END) break;
      if (ios != 0) stop_io(lu, "Not able to read file " + name);
      ++lines;
    }
    if (nheader < 0) return;  // stays at its end: new lines are appended
    // A step length below 1 counts as 1, which also avoids a division by zero.
    const int step = nlines >= 1 ? nlines : 1;
    // With nheader = 2, nlines = 3 and 12 lines, (10 / 3) * 3 = 9, so 11 lines are kept and the
    // twelfth, part of an unfinished step, is given up.
    long keep = nheader + ((lines - nheader) / step) * step;
    // a file shorter than its header is kept whole and continued at its end
    if (keep > lines) keep = lines;
    if (fio::REWIND(unit) != 0) stop_io(lu, "Not able to rewind file " + name);
    for (long n = 0; n < keep; ++n)
      if (fio::read_line(unit, line) != 0) stop_io(lu, "Not able to read file " + name);
    return;
  }

  // Any failed open as OLD arrives here, not only a missing file. Status NEW refuses a file that
  // exists, so one that could not be opened stops the run and is not overwritten.
  spec.status = "NEW";
  if (fio::OPEN(unit, spec) != 0) stop_io(lu, "Not able to create file " + name);
  opened = 1;
  for (const char* l : {"##############################################", "## Warning: ", "## --------",
                        "## The file "})
    (void)detail::list_line(lu, l);
  (void)detail::write_text_lines(lu, {name});
  for (const char* l : {"## did not exist -  A new file is opened", "## The file will only contain data for that",
                        "## part of the time record which follows after", "## the restart",
                        "##############################################"})
    (void)detail::list_line(lu, l);
}

}  // namespace kelvo::panel_model
