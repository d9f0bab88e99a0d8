// Word transfer of MD-files: three writers and three readers that move words (MAWS02, MARS02)
// or items of g words (the others) between a caller's array and a file, through the buffer pool
// for buffered files and in whole sectors for direct-transfer files. Word addresses are formed
// in 64 bits: an item address whose first word lies past 2147483647 is refused with -2.
#include <algorithm>
#include <string>

#include "database/detail.hpp"
#include "database/dhs.hpp"
#include "database/dhs_system.hpp"
#include "database/file_layer.hpp"

namespace kelvo::database {

namespace {
using detail::icol;
constexpr long long kLargestAddress = 2147483647LL;
// Callers may add this value to IFILE; the remainder drops it, so 1073741831 means file 7. The
// bare value gives 0, which prologue refuses.
constexpr int kFileFlag = 1073741824;

// Only any_is_minus4 changes the outcome in limit_error; the other two both have the code chosen
// by the sign of KMAX.
enum class Limits { item_writer, word_writer, any_is_minus4 };

// The shared code tells MAWS02 apart by comparing the address of its Kind with kMAWS, so pass
// these constants by reference; a copy would not be recognised.
struct Kind {
  const char* name;
  bool write;
  bool items;        // addresses and counts in items of g words
  bool extension;    // follows the extension link of buffered files
  Limits limits;     // writers: how the limit errors are told apart
  bool always_walk;  // walk-back and leaving trace after every error
  bool mrc_in_args;  // the input-argument line shows the file's MRC
  bool stop_at_kmax; // readers: each file read up to min(MRC + 1, KMAX) - 1
};

constexpr Kind kMAWT{"MAWT02", true, true, false, Limits::item_writer, true, true, false};
constexpr Kind kMAWS{"MAWS02", true, false, true, Limits::word_writer, false, true, false};
// Differs from kMAWT only in reporting each limit error as -4.
constexpr Kind kMAWI{"MAWI02", true, true, false, Limits::any_is_minus4, true, true, false};
constexpr Kind kMARS{"MARS02", false, false, true, Limits::item_writer, false, false, false};
// Apart from the name this is the same as kMARI, so both readers take the same path.
constexpr Kind kMARD{"MARD02", false, true, true, Limits::item_writer, false, false, true};
constexpr Kind kMARI{"MARI02", false, true, true, Limits::item_writer, false, false, true};

// Keeps the arguments as they were on entry, so error reports show the starting IPT however far
// the transfer got.
struct Call {
  const Kind& kind;
  int IFILE, IPT, NW;
};

std::string entering_line(const Call& c) {
  return std::string("     ENTERING ") + c.kind.name + " : IFILE=" + icol(c.IFILE, 5) + " IPT=" + icol(c.IPT, 11) +
         " NW=" + icol(c.NW, 11);
}

// Gives 0 for a number outside 1 to NMDF, so that reporting a bad IFILE does not index a control
// block that is not there.
int file_mrc(int IFILE) { return IFILE >= 1 && IFILE <= dhs.NMDF ? W(19 * IFILE + CB_MRC) : 0; }

void fail(const Call& c, int code, const std::string& message) {
  // The flag stays set, and the writers and readers return at once while it is negative, so one
  // failure stops the transfers that follow.
  dhs.IERR = code;
  dhs_print("");
  dhs_print("");
  dhs_print("");
  dhs_print(std::string(" *** ERROR RETURN FROM ") + c.kind.name + " ***");
  if (!message.empty()) dhs_print("     " + message);
  dhs_print("     ERROR FLAG =" + icol(code, 5));
  // Three forms of the argument line: MAWT02 and MAWI02 print it as input arguments with MRC,
  // MAWS02 as an entering line with MRC, and the readers without MRC.
  if (c.kind.mrc_in_args && c.kind.always_walk) {
    dhs_print("     Input arguments: IFILE=" + icol(c.IFILE, 5) + " IPT=" + icol(c.IPT, 11) + " NW=" + icol(c.NW, 11) +
              " MRC=" + icol(file_mrc(c.IFILE), 11));
  } else if (c.kind.mrc_in_args) {
    dhs_print(entering_line(c) + " MRC=" + icol(file_mrc(c.IFILE), 11));
  } else {
    dhs_print(entering_line(c));
  }
  if (&c.kind == &kMAWS || dhs.IPSWMD > 0) {
    // Only a valid file number may set the traced owner; otherwise the trace keeps the one it had.
    if (c.IFILE >= 1 && c.IFILE <= dhs.NMDF) dhs.trace.INDX = 19 * c.IFILE;
    trace_failure(code);
  }
  if (c.kind.always_walk || dhs.IPSWMD > 0) {
    DHS_WALKBACK();
    dhs_print(std::string("     LEAVING ") + c.kind.name + " : IPT=" + icol(c.IPT, 11));
  }
}

// The limit error of a write ending past KMAX.
void limit_error(const Call& c, int KMAX) {
  // KMAX tells the cases apart: positive is a real limit (-4), negative a write-protected file
  // (-219), 0 a file that is not open (-218).
  if (c.kind.limits == Limits::any_is_minus4 || KMAX > 0) return fail(c, -4, "Attempt to write outside file limit.");
  if (KMAX < 0) return fail(c, -219, "File is protected against writing. IFILE=" + icol(c.IFILE, 5));
  fail(c, -218, "File is not open. IFILE" + icol(c.IFILE, 5));
}

// The address after a direct transfer ending at word `last`, raised to the next sector boundary.
long long after_sector(long long last, int sector) { return static_cast<long long>(sector) * ((last - 1) / sector + 1) + 1; }

// Direct transfer of nwd words from word F on; false after an error.
template <class Ptr>
bool direct(const Call& c, int J, long long F, long long nwd, Ptr A) {
  // The sector word is negative for direct-transfer files, so this is the positive sector length.
  const int sector = -W(J + CB_SECTOR);
  // F counts from 1: with sectors of 512 a transfer may start at word 1, 513, 1025 and so on.
  if ((F - 1) % sector != 0) {
    fail(c, -5, "Pointer is not a sector boundary on direct transfer.");
    return false;
  }
  // Tested before anything moves, so a refused read leaves the caller's array untouched. For
  // writes the caller has already tested KMAX.
  if (!c.kind.write && F + nwd - 1 > W(J + CB_MRC)) {
    fail(c, -3, "Attempt to read outside written data.");
    return false;
  }
  const int indf = W(J + CB_INDF);
  long long done = 0;
  while (done < nwd) {
    // Long requests are split, as one call moves at most CIO_MAX_WORDS words. The loop advances by
    // rc, the count the transfer returned, not by n.
    const int n = static_cast<int>(std::min<long long>(nwd - done, CIO_MAX_WORDS));
    // Non-zero only while the transfer runs; it is reset before rc is examined, so the error paths
    // leave it at 0 as well.
    W(J + CB_NWTR) = n;
    std::span<std::int32_t> buf(const_cast<std::int32_t*>(A + done), static_cast<std::size_t>(n));
    // The file layer takes offsets from 0, so word F = 513 becomes 512.
    const int address = static_cast<int>(F - 1 + done);
    const int rc = c.kind.write ? IOUT00(indf, n, buf, address, indf) : IINP00(indf, n, buf, address, indf);
    trace_step(c.kind.write ? OP_MAWT : OP_MARD, STEP_DIRECT, J, n, address, done, 0, rc);
    W(J + CB_NWTR) = 0;
    if (rc < 1) {
      if (rc == -7) {
        fail(c, -7, c.kind.write ? "Unable to increase file size. IST=" + icol(rc, 6) + " INDF=" + icol(indf, 6) +
                                       " MRC=" + icol(W(J + CB_MRC), 11) + " KMAX=" + icol(W(J + CB_KMAX), 11)
                                 : "");
      } else {
        fail(c, -6, "Error status from direct transfer routine." + icol(rc, 8));
      }
      return false;
    }
    done += rc;
    // MRC only grows, and it does so after each piece: if a later piece fails it still covers
    // those written. The min keeps it from passing the last word requested.
    if (c.kind.write && F - 1 + done > W(J + CB_MRC)) {
      W(J + CB_MRC) = static_cast<std::int32_t>(std::min(F - 1 + done, F + nwd - 1));
    }
  }
  return true;
}

// The checks every transfer makes first: false when the call ends here (an error, or NW = 0).
bool prologue(const Call& c, int& IFILE, long long& g) {
  if (c.IFILE < 1 || c.IFILE > dhs.NMDF) {
    fail(c, -2, "Error in input argument.");
    return false;
  }
  // MAWS02 accepts NW = 0 with any IPT; for the others IPT below 1 is an error even when there is
  // nothing to move.
  if (c.NW == 0 && &c.kind == &kMAWS) return false;
  if (c.NW < 0 || c.IPT < 1) {
    fail(c, -2, "Error in input argument.");
    return false;
  }
  if (c.NW == 0) return false;
  const int J = 19 * IFILE;
  g = 1;
  if (c.kind.items) {
    // A NIPREA of 1002 gives 2 words an item. Values below 1 are refused because g is a divisor
    // when the address is turned back into items.
    g = W(J + CB_NIPREA) % 1000;
    if (g < 1) {
      fail(c, -8, "Error in file control information.");
      return false;
    }
    // With g = 2, item 1073741824 starts at offset 2147483646 and passes, while the next one is
    // refused. The product is formed in 64 bits, since it would overflow an int.
    if ((static_cast<long long>(c.IPT) - 1) * g >= kLargestAddress) {
      fail(c, -2, "Error in input argument.");
      return false;
    }
  }
  return true;
}

void write_words(const Kind& kind, int IFILE, int& IPT, int NW, const std::int32_t* A) {
  if (dhs.IERR < 0) return;
  // Has to come before the file number is used, because the change note, the reports and the block
  // index all need the plain number.
  IFILE %= kFileFlag;
  note_md_change(IFILE);
  const Call c{kind, IFILE, IPT, NW};
  if (dhs.IPSWMD >= 2) dhs_print(entering_line(c));
  if (dhs.IPSWMD >= 1 && NW >= 10000) {
    dhs_print("     Large MD transfer: IFILE=" + icol(IFILE, 5) + " IPT=" + icol(IPT, 11) + " NW=" + icol(NW, 11));
    DHS_WALKBACK();
  }
  long long g = 1;
  if (!prologue(c, IFILE, g)) return;
  const int J = 19 * IFILE;
  // First word, counted from 1: item 5 with g = 2 starts at word 9, and three items cover the
  // words 9 to 14.
  const long long F = (static_cast<long long>(IPT) - 1) * g + 1;
  const long long nwd = static_cast<long long>(NW) * g;
  trace_step(kind.write ? OP_MAWT : OP_MARD, STEP_REQUEST, J, nwd, F - 1, 0, 0);
  if (&kind == &kMAWS && W(J + CB_KMAX) < 0) return limit_error(c, W(J + CB_KMAX));
  const int S = W(J + CB_SECTOR);
  // Only these files may run past KMAX into an extension, so their limit is tested file by file in
  // the loop; for the rest one test before the transfer is enough.
  const bool chained = kind.extension && S > 0;
  if (!chained && F + nwd - 1 > W(J + CB_KMAX)) return limit_error(c, W(J + CB_KMAX));

  if (S < 0) {
    if (!direct(c, J, F, nwd, A)) return;
    // A direct write moves the pointer to the start of the next sector: ending at word 700 with
    // sectors of 512 gives word 1025, or item 513 when g = 2.
    IPT = static_cast<int>(kind.items ? (after_sector(F + nwd - 1, -S) - 1) / g + 1 : after_sector(F + nwd - 1, -S));
  } else if (!chained) {
    // The narrowing is sound because the limit test above keeps the last word within KMAX, an int.
    int ip = static_cast<int>(F);
    const int rc = IBWT02(J, static_cast<int>(nwd), A, ip);
    if (rc < 0) {
      if (rc == -7) {
        return fail(c, -7, "Unable to increase file size. IST=" + icol(rc, 6) + " INDF=" + icol(W(J + CB_INDF), 6) +
                               " MRC=" + icol(W(J + CB_MRC), 11) + " KMAX=" + icol(W(J + CB_KMAX), 11));
      }
      return fail(c, -1, "");
    }
    // Turns the word address back into items: ip = 15 with g = 2 gives item 8.
    IPT = static_cast<int>((static_cast<long long>(ip) - 1) / g + 1);
  } else {
    // words past KMAX continue in the extension file from its word NWR + 1 on
    int cur = J;
    long long address = F, pos = 0, remaining = nwd;
    while (remaining > 0) {
      const int KMAX = W(cur + CB_KMAX);
      if (KMAX <= 0) return limit_error(c, KMAX);
      // The words that still fit in this file: from 990 with KMAX = 1000 that is 11. A start
      // beyond KMAX gives 0 and the loop moves straight on to the extension.
      const long long here = std::clamp<long long>(KMAX - address + 1, 0, remaining);
      if (here > 0) {
        int ip = static_cast<int>(address);
        // On failure IPT is left alone, though words already moved into earlier files of the chain
        // stay written.
        if (IBWT02(cur, static_cast<int>(here), A + pos, ip) < 0) return fail(c, -1, "");
      }
      pos += here;
      remaining -= here;
      if (remaining == 0) break;
      const int next = W(cur + CB_EXTENSION);
      // The 1 stands for a positive limit, so that a chain that has run out is reported as -4.
      if (next <= 0) return limit_error(c, 1);
      // With address 990, 11 words moved, KMAX = 1000 and NWR = 512 this gives 513, the first data
      // word of the extension. A start at word 1200 would give 712.
      address = address + here - KMAX + W(3);
      cur = next;
    }
    IPT = static_cast<int>(static_cast<long long>(IPT) + NW);
  }
  if (dhs.IPSWMD >= 2) dhs_print(std::string("     LEAVING ") + kind.name + " : IPT=" + icol(IPT, 11));
}

void read_words(const Kind& kind, int IFILE, int& IPT, int NW, std::int32_t* A) {
  if (dhs.IERR < 0) return;
  IFILE %= kFileFlag;
  const Call c{kind, IFILE, IPT, NW};
  if (dhs.IPSWMD >= 2) dhs_print(entering_line(c));
  long long g = 1;
  if (!prologue(c, IFILE, g)) return;
  const int J = 19 * IFILE;
  const long long F = (static_cast<long long>(IPT) - 1) * g + 1;
  const long long nwd = static_cast<long long>(NW) * g;
  trace_step(kind.write ? OP_MAWT : OP_MARD, STEP_REQUEST, J, nwd, F - 1, 0, 0);
  const int S = W(J + CB_SECTOR);
  // A reserved block has KMAX 0 and ends here. A negative KMAX passes, as protection against
  // writing does not prevent reading.
  if (S == 0 || W(J + CB_KMAX) == 0) return fail(c, -3, "Attempt to read outside written data.");
  if (S < 0) {
    if (!direct(c, J, F, nwd, A)) return;
    IPT = static_cast<int>(kind.items ? (after_sector(F + nwd - 1, -S) - 1) / g + 1 : after_sector(F + nwd - 1, -S));
  } else if (F + nwd - 1 <= W(J + CB_MRC)) {
    // The whole request lies within the written words of the first file, so neither KMAX nor the
    // extension chain has to be looked at.
    int ip = static_cast<int>(F);
    if (IBRD02(J, static_cast<int>(nwd), A, ip) < 0) return fail(c, -1, "");
    IPT = static_cast<int>(static_cast<long long>(IPT) + NW);
  } else {
    int cur = J;
    long long address = F, pos = 0, remaining = nwd;
    while (remaining > 0) {
      // The sign of KMAX only marks protection; the length is its absolute value.
      const long long MRC = W(cur + CB_MRC), KMAX = std::abs(W(cur + CB_KMAX));
      // With KMAX = 1000 and MRC = 1000 the readers that stop at KMAX end at word 999, while
      // MARS02 ends at 1000. With MRC = 400 both end at 400.
      const long long end = kind.stop_at_kmax ? std::min(MRC + 1, KMAX) - 1 : MRC;
      const long long here = std::clamp<long long>(end - address + 1, 0, remaining);
      if (here > 0) {
        int ip = static_cast<int>(address);
        if (IBRD02(cur, static_cast<int>(here), A + pos, ip) < 0) return fail(c, -1, "");
      }
      pos += here;
      remaining -= here;
      if (remaining == 0) break;
      const int next = W(cur + CB_EXTENSION);
      // The data ended before the request did. The words found so far are already in A, but IPT is
      // unchanged.
      if (next <= 0) return fail(c, -3, "Attempt to read outside written data.");
      // Both forms lead to word NWR + 1 when a full file is left at its end: with KMAX = MRC =
      // 1000, NWR = 512 and a start at 990, they give 990 + 10 - 1000 + 513 and 990 + 11 - 1000 +
      // 512, both 513.
      address = kind.stop_at_kmax ? address + here - KMAX + W(3) + 1 : address + here - MRC + W(3);
      cur = next;
    }
    IPT = static_cast<int>(static_cast<long long>(IPT) + NW);
  }
  if (dhs.IPSWMD >= 1) dhs_print(std::string("     LEAVING ") + kind.name + " : IPT=" + icol(IPT, 11));
}
}  // namespace

void MAWT02(int IFILE, int& IPT, int NW, const std::int32_t* A) { write_words(kMAWT, IFILE, IPT, NW, A); }
void MAWS02(int IFILE, int& IPT, int NW, const std::int32_t* A) {
  // The words of a record on a buffered file, within its limit and without lines to print, go
  // straight to the buffered transfer: the steps write_words takes for them, its checks made
  // here at once.
  const int f = IFILE % kFileFlag;
  // A request that fails one of these tests falls through to write_words, which makes the checks
  // again one by one and reports the error.
  if (dhs.IERR >= 0 && dhs.IPSWMD < 1 && f >= 1 && f <= dhs.NMDF && NW >= 1 && IPT >= 1) {
    const int J = 19 * f;
    // Only a positive sector word means a buffered file. The end is computed in 64 bits, since IPT
    // + NW could overflow an int.
    if (W(J + CB_SECTOR) > 0 && static_cast<long long>(IPT) + NW - 1 <= W(J + CB_KMAX)) {
      note_md_change(f);
      trace_step(OP_MAWT, STEP_REQUEST, J, NW, static_cast<long long>(IPT) - 1, 0, 0);
      int ip = IPT;
      int rc = pool_write_front(J, NW, A, ip);
      // 0 means that nothing was done and ip still holds the start, so the general routine can
      // take the whole request.
      if (rc == 0) rc = IBWT02(J, NW, A, ip);
      if (rc < 0) return fail(Call{kMAWS, f, IPT, NW}, -1, "");
      IPT += NW;
      return;
    }
  }
  write_words(kMAWS, IFILE, IPT, NW, A);
}
void MAWI02(int IFILE, int& IPT, int NW, const std::int32_t* A) { write_words(kMAWI, IFILE, IPT, NW, A); }
void MARS02(int IFILE, int& IPT, int NW, std::int32_t* A) { read_words(kMARS, IFILE, IPT, NW, A); }
void MARD02(int IFILE, int& IPT, int NW, std::int32_t* A) { read_words(kMARD, IFILE, IPT, NW, A); }
void MARI02(int IFILE, int& IPT, int NW, std::int32_t* A) { read_words(kMARI, IFILE, IPT, NW, A); }

}  // namespace kelvo::database
