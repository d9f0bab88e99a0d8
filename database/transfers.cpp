// Word transfers on catalogued files: by sector at word addresses on direct files, by record
// of NWS words on sequential units, and by record number on the runtime's direct units.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "database/detail.hpp"
#include "database/dhs.hpp"
#include "database/file_layer.hpp"
#include "platform/fio.hpp"

namespace kelvo::database {

namespace {
// Five leading blanks and 126 characters of text fill one line.
constexpr int kLineBuffer = 131;

// The detail line is logged as it is; its five leading blanks then become " *** " and it is
// printed.
void log_and_print_starred(std::string line) {
  CMSG00(line, static_cast<int>(line.size()));
  if (line.size() >= 5) line.replace(0, 5, " *** ");
  IMSG00(line, static_cast<int>(line.size()));
}

void log_and_print(std::string line) {
  const int n = static_cast<int>(line.size());
  CMSG00(line, n);
  IMSG00(line, n);
}

// The second line of a report: a text from column 6, at most `limit` characters of it; with
// `full` padded to the whole line buffer.
void second_line(std::string_view text, std::size_t limit, bool full) {
  std::string line = "     " + std::string(text.substr(0, limit));
  if (full) line = detail::fit(line, kLineBuffer);
  log_and_print(line);
}

// Checks of steps 1 to 3 (and a bad entry): banner by direction, starred detail line.
int direct_misuse(bool write, int code, const std::string& detail_line) {
  // Neither the entry nor dhs.IERR is changed by a misuse; the caller's code is passed through,
  // which lets the zero-words warning return 0.
  dhs_print(write ? " ** ERROR ** : Error detected in IOUT00 "
                  : " ** ERROR ** : Error detected in IOUT00( module IINP00) ");
  log_and_print_starred(detail_line);
  return code;
}

int direct_failure(bool write, int words, int handle, int address, int count, int errnum) {
  dhs_print(write ? " *** ERROR ***  Error detected in IOUT00 "
                  : " *** ERROR ***  Error detected in IOUT00( module IINP00) ");
  if (write) {
    // The handle has 10 columns here and 5 in the read report; the tests compare these texts by
    // column.
    log_and_print_starred("     Error status from direct access CIO write:" + detail::icol(words, 5) + " File" +
                          detail::icol(handle, 10) + " Pointer" + detail::icol(address, 15) + " Length" +
                          detail::icol(count, 10) + " Errno:" + detail::icol(errnum, 10));
  } else {
    log_and_print_starred("     Error status from direct access CIO read:" + detail::icol(words, 5) + " File" +
                          detail::icol(handle, 5) + " Pointer" + detail::icol(address, 15) + " Length" +
                          detail::icol(count, 10) + " Errno:" + detail::icol(errnum, 10));
  }
  second_line(detail::system_error_text(errnum), 126, false);
  // Tested before the word count, so a full disk gives -7 even if zero words were moved. The code
  // also stays in dhs.IERR, where later code can find it.
  if (errnum == ENOSPC) {  // no space left on the device
    dhs.IERR = -7;
    return -7;
  }
  // A write that moved nothing gives -100, other failures -1. A read of zero words does not get
  // here, since direct_transfer has already returned -3.
  return write ? (words == 0 ? -100 : -1) : -1;
}

// Writes the rounded count of words; when the caller's buffer ends inside the last sector,
// that sector is completed with zeros in a copy instead of being taken from beyond the buffer.
void write_rounded(int handle, long long address, int count, int rounded, int nws, std::span<std::int32_t> buffer,
                   int& errnum, int& words) {
  // With enough buffer the fill of the last sector is the caller's own words beyond count, not
  // zeros.
  if (static_cast<std::size_t>(rounded) <= buffer.size()) {
    CIO_TRANSFER(handle, 1, address, rounded, buffer, errnum, words);
    return;
  }
  // For 300 words in sectors of 256, rounded is 512 and whole is 256. A count below one sector
  // gives 0, and the first transfer is skipped.
  const int whole = rounded - nws;  // sectors taken from the buffer as they are
  int done = 0;
  if (whole > 0) {
    CIO_TRANSFER(handle, 1, address, whole, buffer, errnum, words);
    // A short or failed first part ends the write, and its own result goes back to the caller.
    if (words != whole) return;
    done = words;
  }
  std::vector<std::int32_t> last(static_cast<std::size_t>(nws), 0);
  // Copies the remaining 300 - 256 = 44 words; the other 212 stay zero. The caller must make sure
  // that count does not exceed the buffer, or this would read past its end.
  std::copy(buffer.begin() + whole, buffer.begin() + count, last.begin());
  CIO_TRANSFER(handle, 1, address + whole, nws, last, errnum, words);
  // Adds the first part, so success reports 512. A negative result is left alone, and the call
  // counts as failed although the first sectors are on disk.
  if (words >= 0) words += done;
}

int direct_transfer(bool write, int INDU, int nwords, std::span<std::int32_t> buffer, int address,
                    int counter_indu) {
  const int indu = std::abs(INDU);
  if (indu == 0) return direct_misuse(write, -1, "     INDU equal 0 " + detail::icol(INDU, 10));
  // Sector arithmetic below divides by NWS, so an entry without a positive sector length is
  // refused here.
  if (!entry_in_work_area(indu) || entry(indu).IORG != ORG_DIRECT || entry(indu).NWS <= 0) {
    return direct_misuse(write, -1, "     INDU is not a direct access file " + detail::icol(INDU, 10));
  }
  // Entry refers to the stored entry: what is assigned through e below is what entry(indu) shows
  // afterwards.
  Entry e = entry(indu);
  if (address % e.NWS != 0) {
    return direct_misuse(write, -1, "     Transfer address not at start of sector : " + detail::icol(address, 10));
  }
  // Comes after the alignment test, so zero words at a misaligned address give -1, not 0.
  if (nwords == 0) return direct_misuse(write, 0, "     Warning: Called with zero words");

  int count = nwords;
  if (write && count > 0 && count % e.NWS != 0) count = (count / e.NWS + 1) * e.NWS;
  // A negative extent is not enforced; zero or more is. With an extent of 1000, 16 words at 992
  // become 8, at 1000 the count becomes 0, and beyond that it turns negative and the transfer
  // fails. The sum is taken in 64 bits so that it cannot overflow.
  if (!write && e.MXPHYS >= 0 && static_cast<long long>(address) + count > e.MXPHYS) count = e.MXPHYS - address;

  int errnum = 0, words = -1;
  // write_rounded copies nwords from the buffer, so it is used just when they are all there;
  // otherwise the transfer gets the oversized count and has to refuse it.
  if (write && count != nwords && static_cast<std::size_t>(nwords) <= buffer.size()) {
    write_rounded(e.IUIDNT, address, nwords, count, e.NWS, buffer, errnum, words);
  } else {
    CIO_TRANSFER(e.IUIDNT, write ? 1 : 2, address, count, buffer, errnum, words);
  }
  // For a read, zero words mean end of data, and this returns without a report.
  if (!write && words == 0) return -3;
  if (words <= 0) return direct_failure(write, words, e.IUIDNT, address, count, errnum);

  const int ctr = std::abs(counter_indu);
  // A negative NWTRAN turns counting off. The words counted include the fill of a rounded write.
  if (entry_in_work_area(ctr) && entry(ctr).NWTRAN >= 0) entry(ctr).NWTRAN += words;
  const long long reach = static_cast<long long>(address) + words;
  const int top = static_cast<int>(std::min<long long>(reach, 2147483647LL));
  // A negative extent records the highest word reached by reads and writes alike: -1000 becomes
  // -1008 after a transfer up to 1008 and stays after one up to 24. A positive extent grows by
  // writes alone.
  if (e.MXPHYS < 0) {
    if (-static_cast<long long>(e.MXPHYS) < reach) e.MXPHYS = -top;
  } else if (write && e.MXPHYS < reach) {
    e.MXPHYS = top;
  }
  return words;
}

bool sequential_entry(int indu) { return entry_in_work_area(indu) && entry(indu).IORG == ORG_SEQUENTIAL; }

int sequential_failure(bool write, int unit, int ios) {
  dhs_print(write ? " *** ERROR ***  Error detected in ITPO00" : " *** ERROR ***  Error detected in ITPI00");
  log_and_print_starred(std::string(write ? "     Error writing on unit : " : "     Error reading on unit:") +
                        detail::icol(unit, 10) + (write ? ". Status is :" : ". Status is:") + detail::icol(ios, 10));
  second_line(detail::trim_right(detail::io_status_text(ios)), kLineBuffer - 5, false);
  // The result is negative in every case, so callers can test for less than zero.
  return ios > 0 ? -ios : (ios < 0 ? ios : -1);
}

int sequential_transfer(bool write, int INDU, std::span<std::int32_t> buffer) {
  const int indu = std::abs(INDU);
  if (!sequential_entry(indu) || entry(indu).NWS <= 0) {
    // There is no usable entry to take a unit from, so the report shows the entry number in its
    // place.
    return sequential_failure(write, indu, fio::ERR_INVALID_ARGUMENT);
  }
  Entry e = entry(indu);
  const int unit = e.IUINP;
  if (buffer.size() < static_cast<std::size_t>(e.NWS)) return sequential_failure(write, unit, fio::ERR_INVALID_ARGUMENT);
  // One call moves exactly one record; buffer words beyond NWS are neither written nor changed.
  const auto record = buffer.first(static_cast<std::size_t>(e.NWS));
  int ios = 0;
  if (write) {
    fio::UWriter w(unit);
    w << record;
    ios = w.finish();
  } else {
    fio::UReader r(unit);
    r >> record;
    ios = r.finish();
  }
  if (ios != 0) return sequential_failure(write, unit, ios);
  if (e.NWTRAN >= 0) e.NWTRAN += e.NWS;
  if (write) {
    // The record just written becomes the last one, so the extent is set and not merely raised.
    // Rewriting the first record of 64 words brings it back to 64. This must come before IPOS
    // moves on.
    e.MXPHYS = e.IPOS + e.NWS - 1;
    e.IPOS += e.NWS;
  } else {
    e.IPOS += e.NWS;
    // IPOS has already advanced, so IPOS - 1 is the last word read: from 1 with records of 64, an
    // extent of -1 becomes -64.
    if (e.MXPHYS < 0 && -e.MXPHYS < e.IPOS - 1) e.MXPHYS = -(e.IPOS - 1);
  }
  return e.NWS;
}

// Report of a failed rewind or backspace: the status text goes out at the full line width.
int position_failure(const char* banner, const char* text, bool starred, int unit, int ios) {
  dhs_print(banner);
  std::string line = std::string(text) + detail::icol(unit, 10) + ". Status is:" + detail::icol(ios, 10);
  if (starred) {
    // Unlike the transfer reports, the logged copy carries the stars too.
    line.replace(0, 5, " *** ");
    log_and_print(line);
  } else {
    log_and_print(line);
  }
  second_line(detail::io_status_text(ios), kLineBuffer - 5, true);
  return ios > 0 ? -ios : ios;
}
}  // namespace

int IOUT00(int INDU, int nwords, std::span<std::int32_t> buffer, int address, int counter_indu) {
  // An INDU of 0 counts as a read here, but direct_transfer refuses it before anything is moved.
  return direct_transfer(INDU > 0, INDU, nwords, buffer, address, counter_indu);
}

int IINP00(int INDU, int nwords, std::span<std::int32_t> buffer, int address, int counter_indu) {
  return direct_transfer(INDU < 0, INDU, nwords, buffer, address, counter_indu);
}

int ITPO00(int INDU, std::span<std::int32_t> buffer) { return sequential_transfer(INDU > 0, INDU, buffer); }

int ITPI00(int INDU, std::span<std::int32_t> buffer) { return sequential_transfer(INDU < 0, INDU, buffer); }

int ITPR00(int INDU) {
  // Returns without printing a report, unlike a rewind that the runtime refuses.
  if (!sequential_entry(INDU)) return -fio::ERR_INVALID_ARGUMENT;
  Entry e = entry(INDU);
  const int ios = fio::REWIND(e.IUINP);
  if (ios != 0) {
    return position_failure("  ** ERROR **   Error detected in ITPR00", "     Error rewinding unit:", true, e.IUINP,
                            ios);
  }
  e.IPOS = 1;
  return 0;
}

int ITPB00(int INDU) {
  if (!sequential_entry(INDU)) return -fio::ERR_INVALID_ARGUMENT;
  Entry e = entry(INDU);
  const int ios = fio::BACKSPACE(e.IUINP);
  if (ios != 0) {
    return position_failure("  ** ERROR **  Error detected in ITPB00", "     Error backspaceing unit:", false, e.IUINP,
                            ios);
  }
  // Stops at 1, so a backspace at the start of the file cannot make the position zero or negative.
  e.IPOS = std::max(1, e.IPOS - e.NWS);
  return 0;
}

int IDIR00(int option, int unit, int irec, std::span<std::int32_t> buffer, int nwords) {
  if (option != 1 && option != 2) return -999;
  const auto n = static_cast<std::size_t>(std::max(nwords, 0));
  // Statuses are returned with the runtime's own sign and without a report, so a positive result
  // is an error here.
  if (n > buffer.size()) return fio::ERR_INVALID_ARGUMENT;
  const auto words = buffer.first(n);
  fio::IoOptions opt;
  opt.rec = irec;
  if (option == 1) {
    fio::UWriter w(unit, opt);
    w << words;
    return w.finish();
  }
  fio::UReader r(unit, opt);
  r >> words;
  const int ios = r.finish();
  // Reading past the last record may come back as end of file or as a missing record; both become
  // -3, the same code IINP00 uses for end of data.
  if (ios == fio::IOSTAT_END || ios == fio::ERR_NONEXISTENT_RECORD) return -3;
  return ios;
}

}  // namespace kelvo::database
