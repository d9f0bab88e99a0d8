// Toolkit start and unit table.
#include "database/toolkit.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "database/detail.hpp"
#include "database/dhs.hpp"
#include "database/dhs_system.hpp"
#include "platform/fio.hpp"
#include "services/auxlib.hpp"
#include "services/config.hpp"
#include "services/messag.hpp"
#include "services/program.hpp"
#include "services/stores.hpp"

namespace kelvo::database {

// One table and one set of counters for the whole process. The arrays have no bounds until
// ensure_table runs, so each function that indexes them calls it first.
Toolkit toolkit;

namespace {
constexpr int kMaxMdFiles = 99;

// Changes state, owner and text together, so a slot cannot keep the tag of an earlier owner. Both
// strings are brought to fixed widths, which KTFUFN relies on when it compares owners. The table
// must exist and u must lie in 1 to 99.
void set_slot(int u, int state, std::string_view owner, std::string_view text) {
  toolkit.unit_state(u) = state;
  toolkit.owner(u) = detail::fit(owner, 6);
  toolkit.text(u) = detail::fit(text, 50);
}

// Lets the unit services be called before KTFTOL. Every slot is then "not opened", so KTFUAL finds
// nothing free and returns -1. Later calls return at once and keep the allocations.
void ensure_table() {
  if (!toolkit.unit_state.empty()) return;
  toolkit.unit_state.resize(Bounds(1, TOOLKIT_UNITS));
  toolkit.owner.resize(Bounds(1, TOOLKIT_UNITS));
  toolkit.text.resize(Bounds(1, TOOLKIT_UNITS));
  for (int u = 1; u <= TOOLKIT_UNITS; ++u) set_slot(u, UNIT_NOT_OPENED, "<NONE>", "NOT OPENED");
}

// Posts three lines but does not finish the message: the caller supplies the numbers for the $
// fields of the third line, if it has some, and then calls MSGUSE.
void refused(const char* reason, const char* third) {
  services::MSGPUT("*****    KTFTOOL ACCESS IS REFUSED      *****");
  services::MSGPUT(reason);
  services::MSGPUT(third);
}

void error_return(int status) {
  services::MSGPUT("ERROR RETURN FROM KTFTOL, ERROR FLAG = $$$$$$ ");
  services::MSGNUM(status);
  services::MSGUSE(2);
}
}  // namespace

// Each string is filled to the length it has on entry, so the caller must size all six beforehand;
// an empty one has no room for its text.
void KTFVRS(std::string& PROGID, std::string& TITLE, std::string& VERSION, std::string& UPDTXT, std::string& NOTES,
            std::string& RELDAT) {
  PROGID = detail::fit("KTFTOOLD", PROGID.size());
  TITLE = detail::fit("Quoma Interface File Toolkit", TITLE.size());
  VERSION = detail::fit("3.1-01", VERSION.size());
  UPDTXT = detail::fit("", UPDTXT.size());
  NOTES = detail::fit("", NOTES.size());
  RELDAT = detail::fit("13-AUG-2020", RELDAT.size());
}

// Counts the starts that were carried out, not the calls: a KTFTOL call that returns early because
// the toolkit is running is left out.
int KTFCNT() { return toolkit.start_counter; }
// Replaces the whole word, so a caller who wants to change one bit must merge it with KTFOPT
// first.
void KTFSOP(int IOPT) { toolkit.option_word = IOPT; }
int KTFOPT() { return toolkit.option_word; }

// The order matters: ISTAT is read as the check value before it becomes the status, and the unit
// table is rebuilt before OPEN00 starts the data-handling system. NUNITS may be changed for the
// caller, and MDVAL is not read when NMD is zero or negative.
void KTFTOL(int IPRINT, int IDHSPR, int& NUNITS, const int ICDPAR[2], int NMD, const int* MDVAL, int& ISTAT) {
  if ((toolkit.option_word & 1) == 0 && toolkit.start_counter >= 1) {
    ISTAT = 0;  // already started: nothing to do
    return;
  }
  // Counted before the checks below, so a start that is refused counts too.
  ++toolkit.start_counter;
  int input = 5, listing = IPRINT;
  services::STD_UNITS(1, input, listing);

  std::string installation, processor, os;
  int machine = 0;
  bool upper = false;
  services::INSTALLATION_INFO(installation, processor, os, machine, upper);
  services::ProgramTexts texts;
  // KTFVRS fills each text to its current length, so the widths have to be set before the call.
  texts.id.assign(7, ' ');
  texts.title.assign(100, ' ');
  texts.version.assign(10, ' ');
  texts.update.assign(10, ' ');
  texts.notes.assign(100, ' ');
  texts.release.assign(11, ' ');
  KTFVRS(texts.id, texts.title, texts.version, texts.update, texts.notes, texts.release);

  int margin = 5, highest = 2;
  // There are three cases. If the machine number were 5, an ISTAT of 0 would run the full program
  // start, -5 would just open the message log, and 5 would do neither.
  if (std::abs(ISTAT) != machine) {
    int status = 0;
    services::PROGRAM_START(texts, "NONE", status);
    services::MESSAG(IPRINT, margin, highest);
  } else if (ISTAT < 0) {
    services::OPEN_MESSAGE_LOG(texts.id, IPRINT);
    services::MESSAG(IPRINT, margin, highest);
  }

  if (IDHSPR != -1) {
    services::MSGPUT("Ktftool    version $$$$$$$$ $$$$$$$$$$$");
    // The version was padded to 10 columns and its field has 8, so the trailing blanks come off
    // first.
    services::MSGSTR(detail::trim_right(texts.version));
    services::MSGSTR(texts.release);
    services::MSGUSE(0);
    services::MSGPUT(" ");
    services::MSGUSE(0);
  }

  // Refused before dhs or the unit table is touched, so an earlier start's allocations survive.
  if (NMD > kMaxMdFiles) {
    refused("*****   TOO MANY MD-FILES SPECIFIED     *****", "*****      NMD= $$$$$$$, MAX= $$$$$     *****");
    services::MSGNUM(NMD);
    services::MSGNUM(kMaxMdFiles);
    services::MSGUSE(0);
    ISTAT = -1;
    error_return(ISTAT);
    return;
  }

  ISTAT = 0;
  if (IDHSPR == -1) {
    dhs.IW = IPRINT;
    dhs.IPSWCD = dhs.IPSWMD = dhs.IPSWAL = dhs.IPSWSA = -1;
  } else {
    // This unit holds just until OPEN00 has returned; after that IW is set to IPRINT in both
    // cases.
    dhs.IW = IDHSPR;
  }
  // Done before the table is marked, so a request for 10 makes slots up to 30 available, and the
  // caller sees the 30.
  if (NUNITS == 10) NUNITS = 30;

  ensure_table();
  // ensure_table fills the slots just once, so a restart has to reset them here; units allocated
  // earlier are lost to their owners.
  for (int u = 1; u <= TOOLKIT_UNITS; ++u) set_slot(u, UNIT_NOT_OPENED, "<NONE>", "NOT OPENED");
  for (int u = 1; u <= std::min(NUNITS, TOOLKIT_UNITS); ++u) set_slot(u, UNIT_FREE, "<NONE>", "FREE");
  // The later marks overwrite the earlier ones, so the order counts. With NUNITS = 60, slots 1 to
  // 9 and 51 to 60 stay free, 11 to 44 go to DAKROL, and 10 and 45 to 50 to KTFTOL. With 30, slots
  // 7 to 10 are internal and 1 to 6 and 11 to 30 are free.
  const bool many = NUNITS >= 50;
  if (many) {
    for (int u = 10; u <= 50; ++u) set_slot(u, UNIT_INTERNAL, "DAKROL", "INTERNAL DAKROL ARRAY");
  }
  const auto toolkit_slot = [](int u) { set_slot(u, UNIT_INTERNAL, "KTFTOL", "INTERNAL KTFTOOL ARRAY"); };
  toolkit_slot(10);
  if (many) {
    for (int u = 45; u <= 50; ++u) toolkit_slot(u);
  } else {
    for (int u = 7; u <= 9; ++u) toolkit_slot(u);
  }
  toolkit.last_found = 0;

  const int n = std::max(NMD, 0);
  std::vector<int> clipped(static_cast<std::size_t>(n)), marks(static_cast<std::size_t>(n), 1);
  // Negative values reach OPEN00 as zero, while the table gets their magnitude afterwards: MDVAL
  // of -7 and 3 is opened as 0 and 3 and kept as 7 and 3.
  for (int i = 0; i < n; ++i) clipped[static_cast<std::size_t>(i)] = std::max(MDVAL[i], 0);
  toolkit.NMD = n;
  toolkit.md_value = clipped;

  int nwr = 0;
  std::vector<int> none(1, 0);
  OPEN00(NUNITS, n, 0, nwr, none, marks, std::span<const int>(ICDPAR, 2), clipped, none);
  dhs.IW = IPRINT;
  for (int i = 0; i < n; ++i) toolkit.md_value[static_cast<std::size_t>(i)] = std::abs(MDVAL[i]);

  // OPEN00 reports through dhs.IERR, and its negative code becomes ISTAT unchanged. The unit table
  // stays as marked above.
  if (dhs.IERR < 0) {
    refused("*****    CANNOT INITIATE I/O SYSTEM     *****", "*****        (  DAKROL/DHS  )           *****");
    services::MSGUSE(0);
    ISTAT = dhs.IERR;
    error_return(ISTAT);
  }
}

// Hands out the lowest free unit. When none is free, ISTAT is -1 and IUNIT keeps its value.
void KTFUAL(std::string_view OWNER, std::string_view TEXT, int& IUNIT, int& ISTAT) {
  ensure_table();
  for (int u = 1; u <= TOOLKIT_UNITS; ++u) {
    if (toolkit.unit_state(u) == UNIT_FREE) {
      set_slot(u, UNIT_ALLOCATED, OWNER, TEXT);
      IUNIT = u;
      ISTAT = 0;
      return;
    }
  }
  ISTAT = -1;
}

void KTFURL(int IUNIT, int& ISTAT) {
  ensure_table();
  // Releases the allocated units of all owners; internal and unopened slots stay as they are.
  if (IUNIT == -1) {
    for (int u = 1; u <= TOOLKIT_UNITS; ++u) {
      if (toolkit.unit_state(u) == UNIT_ALLOCATED) set_slot(u, UNIT_FREE, "<NONE>", "FREE");
    }
    ISTAT = 0;
    return;
  }
  if (IUNIT < 1 || IUNIT > TOOLKIT_UNITS) {
    ISTAT = -1;
    return;
  }
  const int state = toolkit.unit_state(IUNIT);
  if (state == UNIT_INTERNAL) {
    ISTAT = -2;
    return;
  }
  // A unit that was not allocated gives 1 but is still set free. After a start with 30 units,
  // releasing unit 40 returns 1 and leaves 40 for KTFUAL to hand out.
  ISTAT = state == UNIT_ALLOCATED ? 0 : 1;
  set_slot(IUNIT, UNIT_FREE, "<NONE>", "FREE");
}

// Searches for an allocated unit by owner and by the start of its text; a blank TEXT matches any
// text of that owner. On failure ISTAT is 1 and IUNIT, TEXT and the remembered slot are unchanged.
void KTFUFN(std::string_view OWNER, std::string& TEXT, int& IUNIT, int& ISTAT) {
  ensure_table();
  const std::string want_owner = detail::fit(OWNER, 6);
  const std::string prefix = detail::trim_right(TEXT);
  // A valid IUNIT is itself the first slot tried, so passing the last result back finds it again.
  // To step through several matches, pass a value outside 1 to 99, such as 0.
  const int start = IUNIT >= 1 && IUNIT <= TOOLKIT_UNITS ? IUNIT : toolkit.last_found + 1;
  for (int k = 0; k < TOOLKIT_UNITS; ++k) {
    // Wraps from 99 to 1, so each slot is tried once. If slot 99 was found last, start is 100 and
    // (100 - 1 + 0) % 99 + 1 gives 1.
    const int u = (start - 1 + k) % TOOLKIT_UNITS + 1;
    if (toolkit.unit_state(u) != UNIT_ALLOCATED || toolkit.owner(u) != want_owner) continue;
    if (toolkit.text(u).compare(0, prefix.size(), prefix) != 0) continue;
    IUNIT = u;
    TEXT = detail::fit(toolkit.text(u), std::max<std::size_t>(TEXT.size(), 1));
    ISTAT = 0;
    toolkit.last_found = u;
    return;
  }
  ISTAT = 1;
}

namespace {
// "WHAT(x)" in 16 columns and ": ".
std::string model_label(std::string_view what, std::string_view x) {
  std::string l = std::string(what) + "(" + std::string(x) + ")";
  // DIGITS(x) has 9 characters and gets 7 blanks. The size test keeps the unsigned subtraction
  // from wrapping on a longer label, which is left uncut.
  return l + std::string(l.size() < 16 ? 16 - l.size() : 0, ' ') + ": ";
}

// The ten inquiries of a real kind, labelled with `x` ("x" or "xd").
template <class T>
void real_model(int unit, std::string_view x, std::string_view real_format) {
  using L = std::numeric_limits<T>;
  // RANGE below takes the smaller of the two decimal exponents: for an IEEE single that is min(38,
  // 37) = 37, for a double min(308, 307) = 307.
  const auto label = [&](std::string_view what) { return model_label(what, x); };
  const std::string int_format = "(A,I12)";
  (void)fio::write_line(unit, fio::fstr(int_format, label("DIGITS"), L::digits));
  (void)fio::write_line(unit, fio::fstr(real_format, label("EPSILON"), L::epsilon()));
  (void)fio::write_line(unit, fio::fstr(real_format, label("HUGE"), L::max()));
  (void)fio::write_line(unit, fio::fstr(real_format, label("TINY"), L::min()));
  (void)fio::write_line(unit, fio::fstr(int_format, label("MAXEXPONENT"), L::max_exponent));
  (void)fio::write_line(unit, fio::fstr(int_format, label("MINEXPONENT"), L::min_exponent));
  (void)fio::write_line(unit, fio::fstr(int_format, label("PRECISION"), L::digits10));
  (void)fio::write_line(unit, fio::fstr(int_format, label("RADIX"), L::radix));
  (void)fio::write_line(unit, fio::fstr(int_format, label("RANGE"), std::min(L::max_exponent10, -L::min_exponent10)));
  (void)fio::write_line(unit, fio::fstr(int_format, label("KIND"), static_cast<int>(sizeof(T))));
}

// DIGITS, HUGE, RANGE and KIND of the default integer, labelled with `x`.
void integer_model(int unit, std::string_view header, std::string_view x) {
  using L = std::numeric_limits<std::int32_t>;
  (void)fio::write_line(unit, header);
  const auto line = [&](std::string_view what, int v) {
    (void)fio::write_line(unit, fio::fstr("(A,I12)", model_label(what, x), v));
  };
  line("DIGITS", L::digits);
  line("HUGE", L::max());
  line("RANGE", L::digits10);
  line("KIND", static_cast<int>(sizeof(std::int32_t)));
}
}  // namespace

void KTFMCR(int IUNIT) {
  (void)fio::write_line(IUNIT, "==== Default Real (single precision) ==== ");
  real_model<float>(IUNIT, "x", "(A,1PE16.8)");
  // the first whole number that does not come back from a single-precision real
  const std::string int_format = "(A,I12)";
  // An IEEE single holds whole numbers exactly up to 2**24. 16777217 comes back as 16777216, so
  // the loop stops there and prints n - 1 = 16777216. The strict bound keeps ++n from overflowing.
  for (std::int32_t n = 1; n < std::numeric_limits<std::int32_t>::max(); ++n) {
    const float f = static_cast<float>(n);
    if (static_cast<std::int32_t>(f) != n) {
      (void)fio::write_line(IUNIT, fio::fstr(int_format, "Accurate int(real): ", n - 1));
      break;
    }
    if (static_cast<std::int64_t>(std::lround(f)) != n) {
      (void)fio::write_line(IUNIT, fio::fstr(int_format, "Accurate nint(real): ", n - 1));
      break;
    }
  }
  (void)fio::write_line(IUNIT, "");
  (void)fio::write_line(IUNIT, "===== Double Precision ===== ");
  real_model<double>(IUNIT, "xd", "(A,1PE25.16E3)");
  (void)fio::write_line(IUNIT, "");
  integer_model(IUNIT, "===== Single Integer ===== ", "is");
  integer_model(IUNIT, "===== Default Integer ===== ", "ik");
  integer_model(IUNIT, "===== Large  Integer ===== ", "id");
  // Needs more than 32 bits: the last value, 9*10**9 = 9000000000, is above 2147483647. Its ten
  // digits fit the field of 11.
  long long v = 9;
  for (int k = 1; k <= 9; ++k) {
    v *= 10;
    (void)fio::write_line(IUNIT, fio::fstr("(A,I1,A,I11)", "VALUE 9*10**", k, " :", v));
  }
}

}  // namespace kelvo::database
