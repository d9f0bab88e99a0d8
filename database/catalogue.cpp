// The unit catalogue: cataloguing (ICAT00, ISCR00, INAM00), closing, committing, the
// transfer counter, the backup rename of database files and the message line output.
#include <algorithm>
#include <cstring>

#include "database/detail.hpp"
#include "database/dhs.hpp"
#include "database/file_layer.hpp"
#include "platform/fio.hpp"
#include "services/auxlib.hpp"

namespace kelvo::database {

namespace {
// Opens files for the data-handling system and keeps seven words about each in the work area
// dhs.iwork, from INDU + 1 on. ICAT00, ISCR00 and INAM00 check their arguments and pass a Request
// to catalogue, which settles the name, opens the file, finds the byte order and fills the entry
// last. The later calls take the same INDU and work on that entry, so they need a successful
// cataloguing first. Sequential files go through fio, direct ones through the CIO calls. Errors
// come back as negative codes, with text printed and logged.
constexpr std::size_t kNameBuffer = 260;
constexpr int kLineBuffer = 131;

// A detail line goes to the message log and is printed.
void log_and_print(std::string line) {
  // The order matters: IMSG00 blanks the string it is given, so CMSG00 has to see it first. The
  // line is a copy, which leaves the caller's text intact.
  const int n = static_cast<int>(line.size());
  CMSG00(line, n);
  IMSG00(line, n);
}

// A line that begins in column 6 (five blanks), cut to the line buffer; with `full` it is
// padded to the whole buffer.
std::string from_column_6(std::string_view text, bool full) {
  std::string line = "     " + std::string(text);
  if (full || line.size() > static_cast<std::size_t>(kLineBuffer)) line = detail::fit(line, kLineBuffer);
  return line;
}

// Hands the code back, so that a check can report and return in one statement.
int check_failure(int code, const std::string& text, int value) {
  dhs_print("  ** ERROR **, ICAT00 has detected an error ");
  log_and_print(text + detail::icol(value, 10));
  return code;
}

std::string status_text(int istat) {
  switch (istat) {
    case ST_NEW: return "NEW     ";
    case ST_OLD: return "OLD     ";
    case ST_UNKNOWN: return "UNKNOWN ";
    case ST_SCRATCH: return "SCRATCH ";
    case ST_READ: return "READ    ";
    default: return "        ";
  }
}

bool holds_separator(std::string_view s) {
  return s.find('/') != std::string_view::npos || s.find('\\') != std::string_view::npos;
}

// Upper and lower case both match, and something must stand before the extension: a name that is
// just .KTN does not count.
bool ends_in_ktn(const std::string& name) {
  std::string up = detail::trim_right(name);
  services::UPCASE(up);
  return up.size() > 4 && up.compare(up.size() - 4, 4, ".KTN") == 0;
}

// INDU is the position just before the entry's seven words; unit is already free of the sign that
// ISCR00 and INAM00 use to choose the organisation.
struct Request {
  int INDU;
  int NWS;
  int unit;
  std::string_view name;
  int istat;
  int IORG;
};
// Results are collected here, so the caller's MXWORD and ISTAT change only after success.
struct Outcome {
  int MXWORD = 0;
  int istat = 0;
};

// The steps shared by the three cataloguing operations, after their own checks.
int catalogue(const Request& rq, Outcome& out) {
  out.istat = rq.istat;
  std::string stext = status_text(rq.istat);
  const bool scratch = rq.istat == ST_SCRATCH;

  std::string name = detail::fit(rq.name, kNameBuffer);
  if (detail::trim_right(name).empty()) {
    // A blank name is made from the unit, four digits with leading zeros: unit 12 gives DHS0012,
    // or SCR0012 for a scratch file.
    name = detail::fit((scratch ? "SCR" : "DHS") + fio::fstr("(I4.4)", rq.unit), kNameBuffer);
  }
  // A scratch name that already holds a directory separator is kept as given.
  if (scratch && !holds_separator(detail::trim_right(name))) {
    name = detail::fit(detail::scratch_prefix() + detail::trim_right(name), kNameBuffer);
  }
  const std::string path = detail::trim_right(name);

  int mxphys = 0;
  int handle = rq.unit;
  if (rq.IORG == ORG_SEQUENTIAL) {
    fio::OpenSpec spec;
    spec.form = "UNFORMATTED";
    spec.access = "SEQUENTIAL";
    // A sequential scratch file is opened without a name; the path made above then serves only the
    // printed line.
    if (scratch) {
      spec.status = "SCRATCH";
    } else if (rq.istat == ST_READ) {
      // Fortran has no status READ: the file is opened as OLD with read access, and stext follows,
      // so that it also counts as OLD for mxphys below.
      stext = "OLD     ";
      spec.file = path;
      spec.status = "OLD";
      spec.action = "READ";
    } else {
      // An existing file is moved to .bak first, because a Fortran OPEN with status NEW fails if
      // the file exists.
      if (rq.istat == ST_NEW) detail::backup_rename(path, path + ".bak");
      spec.file = path;
      spec.status = detail::trim_right(stext);
    }
    const int ios = fio::OPEN(rq.unit, spec);
    if (ios != 0) {
      const std::string reason = detail::io_status_text(ios);
      dhs_print(" *** ERROR *** ICAT00 has detected Fortran I/O  error:");
      log_and_print("    Seq. FORTRAN OPEN failed, IOSTAT = " + detail::icol(ios, 10));
      log_and_print(from_column_6(reason, true));
      // The sign is forced negative, so a positive IOSTAT also reaches the callers as an error
      // code.
      return -std::abs(ios);
    }
    out.istat = scratch ? ST_SCRATCH : 0;
    mxphys = detail::trim_right(stext) == "OLD" ? -1 : 0;
    out.MXWORD = MXWORD_SEQUENTIAL;
    if (dhs.IPSWSA >= 0) {
      dhs_print(" Sequential file opened (CNAME,IU,NWS,STATUS) : " + path + " " + detail::icol(rq.unit, 6) +
                detail::icol(rq.NWS, 10) + "   " + stext);
    }
  } else {
    int errnum = 0;
    long long size = 0;
    CIO_OPEN(rq.istat, errnum, handle, size, path);
    if (handle < 0) {
      dhs_print(" *** ERROR ***, ICAT00 has detected CIO I/O  error:");
      log_and_print("     Direct access CIO OPEN failed, IOSTAT = " + detail::icol(handle, 10));
      log_and_print(from_column_6(detail::system_error_text(errnum), false));
      return -1;
    }
    // Direct handles are listed while open; ICLS00 takes them out again.
    dhs.direct_handles.push_back(handle);
    mxphys = static_cast<int>(std::min<long long>(size, 2147483647LL));
    // The status returned tells whether the file has content (3) or is empty (4). ICAT00 refuses 4
    // as input, so a caller must set ISTAT anew before using the variable again.
    if (!scratch) out.istat = mxphys > 0 ? 3 : 4;
    // An empty file opened as OLD or READ is marked by -1 instead of size 0; INWS00 then returns 1
    // for it.
    if ((rq.istat == ST_OLD || rq.istat == ST_READ) && mxphys == 0) {
      out.istat = 0;
      mxphys = -1;
    }
    out.MXWORD = MXWORD_DIRECT;
    if (dhs.IPSWMD >= 0) {
      dhs_print(" Direct file opened: " + path);
      dhs_print(" (IUINP,NWS,IUIDNT,MXPHYS,STATUS) :  " + detail::icol(rq.unit, 10) + detail::icol(rq.NWS, 10) +
                detail::icol(handle, 6) + detail::icol(mxphys, 20) + "   " + stext);
    }
  }

  // Byte order: each cataloguing detects afresh.
  const int ifil = (rq.INDU + dhs.DHS_ENTRY_LENGTH - 1) / dhs.DHS_ENTRY_LENGTH;
  int setting = DHS_PARAM(0, ifil);
  // A 2 was detected for an earlier file at this position and says nothing about the new one, so
  // it is put back before the test below. A forced setting of 1 is kept.
  if (setting == 2) setting = DHS_PARAM(-2, ifil);
  if (rq.IORG == ORG_DIRECT && (rq.istat == ST_READ || rq.istat == ST_OLD) && ends_in_ktn(path) &&
      setting == -2) {
    std::int32_t head[2] = {0, 0};
    int errnum = 0, words = 0;
    CIO_TRANSFER(handle, 2, 0, 2, head, errnum, words);
    // A small first word becomes large when its bytes are reversed: 2050 turns into 34078720, far
    // above 65535. The text in the second word must match as well, and a file too short for two
    // words is left as it is.
    if (words == 2 && std::memcmp(&head[1], "DAKR", 4) == 0 && head[0] > 65535) {
      setting = DHS_PARAM(2, ifil);
      CIO_SET_SWAP(handle, 1);
      // A file opened with READ keeps its status, as it is not written anyway; for OLD the 6 tells
      // the caller of the restriction.
      if (rq.istat == ST_OLD) {
        out.istat = 6;
        dhs_print(" File is swapped, only read access is allowed.");
      }
    }
  }
  if (dhs.IPSWMD >= 0) {
    if (setting == 1) dhs_print(" File is swapped (forced)");
    else if (setting == 2) dhs_print(" File is swapped (autodetect)");
    else if (setting < 0) dhs_print(" File is native");
  }

  // Filled only after the open has succeeded, so a failed call leaves the entry's words alone.
  // NWTRAN = -1 means that transfers are not counted until IERC00 is called.
  Entry e = entry(rq.INDU);
  e.MXPHYS = mxphys;
  e.IPOS = 1;
  e.IUINP = rq.unit;
  e.NWS = rq.NWS;
  e.IORG = rq.IORG;
  e.NWTRAN = -1;
  e.IUIDNT = handle;
  return 0;
}

// The entry position must leave room for the seven entry words inside the work area.
int check_position(int INDU) {
  if (INDU <= 0) return check_failure(-1, "     INDU less equal 0 ", INDU);
  if (!entry_in_work_area(INDU)) return check_failure(-1, "     INDU beyond the work area ", INDU);
  return 0;
}
}  // namespace

// The last of the seven words must lie within the array: with an upper bound of 100, INDU 93 is
// the last valid position.
bool entry_in_work_area(int INDU) {
  // Must come first, since the bound is read from the array it provides.
  ensure_dhs_arrays();
  return INDU >= 1 && static_cast<long>(INDU) + 7 <= dhs.iwork.ubound(1);
}

// Does no range check; callers go through entry_in_work_area or check_position first. Assignments
// to the members of the result are how this code updates the work area.
Entry entry(int INDU) {
  auto& w = dhs.iwork;
  return Entry{w(INDU + 1), w(INDU + 2), w(INDU + 3), w(INDU + 4), w(INDU + 5), w(INDU + 6), w(INDU + 7)};
}

// The checks return -1 to -5 in order, and the first failure ends the call. A failed open gives -1
// or the negated IOSTAT, so a code alone does not tell a bad argument from a failed open; the
// printed text does.
int ICAT00(int INDU, int NWS, int& MXWORD, int IUINP, std::string_view CNAME, int& ISTAT, int IORG) {
  if (const int rc = check_position(INDU); rc != 0) return rc;
  if (NWS <= 0) return check_failure(-2, "     NWS less equal 0 ", NWS);
  if (ISTAT < 1 || ISTAT > 6 || ISTAT == 4) return check_failure(-3, "     Illegal ISTAT :", ISTAT);
  if (IORG != ORG_SEQUENTIAL && IORG != ORG_DIRECT) return check_failure(-4, "     Illegal IORG : ", IORG);
  if (IUINP < 0) return check_failure(-5, "     Negative unit number :", IUINP);
  Outcome out;
  const int rc = catalogue({INDU, NWS, IUINP, CNAME, ISTAT, IORG}, out);
  if (rc != 0) return rc;
  MXWORD = out.MXWORD;
  ISTAT = out.istat;
  return 0;
}

// The sign of unit chooses the organisation: -12 means sequential on unit 12, while 12 means
// direct. On success unit returns the entry's INDU, on failure it is unchanged. DHS_NEXT_INDU is
// read but not advanced here.
int ISCR00(int& unit, int NWS, int& MXWORD) {
  const int INDU = dhs.DHS_NEXT_INDU;
  if (const int rc = check_position(INDU); rc != 0) return rc;
  if (NWS <= 0) return check_failure(-2, "     NWS less equal 0 ", NWS);
  Outcome out;
  const int rc = catalogue({INDU, NWS, std::abs(unit), "", ST_SCRATCH, unit < 0 ? ORG_SEQUENTIAL : ORG_DIRECT}, out);
  if (rc != 0) return rc;
  MXWORD = out.MXWORD;
  unit = INDU;
  return 0;
}

int INAM00(int& unit, int NWS, int& MXWORD, std::string_view name) {
  const int INDU = dhs.DHS_NEXT_INDU;
  // The incoming unit is saved because its sign and number are needed below. Unlike in ISCR00,
  // unit already holds INDU when a check or the open fails.
  const int u = unit;
  unit = INDU;
  if (const int rc = check_position(INDU); rc != 0) return rc;
  if (NWS <= 0) return check_failure(-2, "     NWS less equal 0 ", NWS);
  Outcome out;
  const int rc = catalogue({INDU, NWS, std::abs(u), name, ST_UNKNOWN, u < 0 ? ORG_SEQUENTIAL : ORG_DIRECT}, out);
  if (rc != 0) return rc;
  MXWORD = out.MXWORD;
  return 0;
}

// Acts only for a new file with a non-blank name; otherwise it returns 0 and touches nothing.
int DAOP00(std::string_view name, int ISTAT) {
  const std::string path = detail::trim_right(name);
  if (ISTAT != ST_NEW || path.empty()) return 0;
  int errnum = 0, status = 0;
  CIO_RENAME(path, path + ".bak", errnum, status);
  if (status >= 0) return 0;
  log_and_print(" *** ERROR ***, DAOP00 has detected CIO Rename  error:");
  log_and_print(from_column_6(detail::system_error_text(errnum), false));
  return -205;
}

// IUIDNT serves both kinds: for a sequential file it is the unit number, for a direct one the CIO
// handle. The entry's words are not cleared by closing.
int ICLS00(int INDU) {
  if (!entry_in_work_area(INDU)) return -1;
  Entry e = entry(INDU);
  if (e.IORG == ORG_SEQUENTIAL) {
    (void)fio::CLOSE(e.IUIDNT);
  } else if (e.IORG == ORG_DIRECT) {
    int errnum = 0, status = 0;
    CIO_CLOSE(e.IUIDNT, errnum, status);
    std::erase(dhs.direct_handles, e.IUIDNT);
  }
  return 0;
}

int ICOM00(int INDU) {
  if (!entry_in_work_area(INDU)) return -1;
  Entry e = entry(INDU);
  // There is nothing to commit for a sequential file, which counts as success.
  if (e.IORG != ORG_DIRECT) return 0;
  int errnum = 0, status = 0;
  CIO_COMMIT(e.IUIDNT, errnum, status);
  return status;
}

// Sets the transfer counter to 0 and thereby switches it on; IERS00 switches it off with -1.
int IERC00(int INDU) {
  if (!entry_in_work_area(INDU)) return -1;
  entry(INDU).NWTRAN = 0;
  return 0;
}

int IERC01(int INDU) { return IERC00(INDU); }

int IERS00(int INDU) {
  if (!entry_in_work_area(INDU)) return -1;
  entry(INDU).NWTRAN = -1;
  return 0;
}

// The counter of INDU_check acts as the switch: if it is off, the result is 0 and the other
// counter is not touched. Otherwise the count of INDU_read is returned and restarted, so a count
// of 5 is delivered once. Signs of both arguments are ignored.
int IERG00(int INDU_check, int INDU_read) {
  const int a = std::abs(INDU_check), b = std::abs(INDU_read);
  if (!entry_in_work_area(a) || !entry_in_work_area(b)) return 0;
  if (entry(a).NWTRAN < 0) return 0;
  Entry e = entry(b);
  const int n = e.NWTRAN;
  e.NWTRAN = 0;
  return n;
}

int INWS00(int INDU) {
  const int a = std::abs(INDU);
  if (!entry_in_work_area(a)) return -1;
  Entry e = entry(a);
  // Only a running counter restarts; setting 0 without this test would switch on one that is off.
  if (e.NWTRAN >= 0) e.NWTRAN = 0;
  return std::abs(e.MXPHYS);
}

// The line is blanked after printing but keeps its length, so a caller that needs the text again
// must pass a copy, as log_and_print does.
void IMSG00(std::string& line, int length) {
  if (dhs_messages.line_printer != nullptr) {  // the program's printer warns, cuts and blanks
    std::string text = detail::fit(line, static_cast<std::size_t>(std::max(length, 0)));
    dhs_messages.line_printer(text);
    line.assign(line.size(), ' ');
    return;
  }
  if (length > 132) {
    dhs_print("");
    dhs_print("");
    dhs_print("");
    dhs_print(" ** WARNING ** From print routine. ");
    dhs_print(" Next line has " + detail::icol(length, 4) + " characters - truncated to" + detail::icol(132, 4));
  }
  // A negative length prints an empty line.
  const int n = std::max(0, std::min(length, kLineBuffer));
  dhs_print(detail::fit(line, static_cast<std::size_t>(n)));
  line.assign(line.size(), ' ');
}

}  // namespace kelvo::database
