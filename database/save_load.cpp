// ADDF04: the load of a whole save file, record by record, with the selection by marks, the
// free-data descriptors, the count of damaged records and the free-data area; DHS_TIMER.
#include "database/save_load.hpp"

#include <time.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <string>

#include "database/accounts.hpp"
#include "database/areas.hpp"
#include "database/detail.hpp"
#include "database/dhs.hpp"
#include "database/dhs_system.hpp"
#include "database/save_file.hpp"
#include "database/save_matrix.hpp"
#include "database/save_types.hpp"
#include "platform/fio.hpp"
#include "services/auxlib.hpp"

namespace kelvo::database {

namespace {
using detail::icol;
// Loads a save file by letting LCON04 find one record after another and testing its marks against
// the caller's two lists. A record with a nonzero first mark goes to LTYP04; one with first mark 0
// goes to free_data, which walks its descriptors and has LSPM04, LCMD09, LMAC04 or LOAD04 bring in
// the data. Loader carries the mode, the target file and the running pointer of the free-data area
// from record to record, while dhs.IERR carries the error code between routines. Once the load has
// begun, good and failed runs both end in closing, which sets the caller's results. DHS_TIMER
// needs option 0 or 2 before 1 or 3.
constexpr int kMaxDamaged = 1000;
constexpr double kDay = 86400.0;

struct TimerState {
  // state of the run
  double stored_clock = 0, stored_cpu = 0, stored_channel = 0;
  double day_offset = 0, last_reading = -1;
};
TimerState timer;

// Seconds since midnight, made to run on over midnight: a reading lower than the last one adds a
// day to the offset. After 86390, a reading of 5 gives 86405, so the difference is 15 and not
// negative.
double clock_seconds() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const double s = std::fmod(std::chrono::duration<double>(now).count(), kDay);
  if (timer.last_reading >= 0 && s < timer.last_reading) timer.day_offset += kDay;
  timer.last_reading = s;
  return s + timer.day_offset;
}

double cpu_seconds() {
  int hundredths = 0;
  services::CPU_TIME(hundredths);
  return hundredths / 100.0;
}

std::string f10(double v, int decimals) {
  return fio::fstr(decimals == 3 ? "(F10.3)" : "(F10.2)", static_cast<float>(v));
}

// The two marks in columns of 10.
std::string marks(const std::array<int, 2>& m) { return icol(m[0], 10) + icol(m[1], 10); }

// The pair 0, 5 takes the marks 7, 5 but not 7, 6. With n = 0 nothing matches, so an empty
// exclusion list excludes nothing. The vector must hold 2 * n words, which ADDF04 checks before
// the first call.
bool matches(const std::vector<int>& pairs, int n, const std::array<int, 2>& m) {
  for (int k = 0; k < n; ++k) {
    const int a = pairs[static_cast<std::size_t>(2 * k)], b = pairs[static_cast<std::size_t>(2 * k + 1)];
    if ((a == 0 || a == m[0]) && (b == 0 || b == m[1])) return true;
  }
  return false;
}

void warning_lines(int flag, const std::array<int, 2>& m) {
  dhs_print("");
  dhs_print("");
  dhs_print("");
  dhs_print(" *** WARNING FROM ADDF04 ***");
  dhs_print("     ERROR FLAG =" + icol(flag, 3));
  dhs_print("     ERROR WHEN PROCESSING RECORD WITH ID. MARK" + marks(m));
}

// head, "WITH MASK=" and the words in columns of 7, five a line.
void mask_lines(const std::string& head, const std::int32_t* words, int n) {
  std::string line = head + "WITH MASK=";
  for (int k = 0; k < n; ++k) {
    // Breaks before the sixth word, so a six-word descriptor takes two lines; the blanks in place
    // of head keep the columns aligned.
    if (k > 0 && k % 5 == 0) {
      dhs_print(line);
      line = std::string(head.size(), ' ') + "WITH MASK=";
    }
    line += icol(words[k], 7);
  }
  dhs_print(line);
}

// The outcome of one record.
enum class Outcome { loaded, damaged, fatal };

struct Loader {
  SaveLoadRequest& a;
  int mode = 1, jfile = 0, area = 0;   // area: CD-array of the free-data area
  int free_pointer = 0;
  int fatal_code = -1;

  void entry_lines() const {
    dhs_print("  ENTERING ADDF04 : IFLAG=" + icol(a.IFLAG, 3) + " IARR=" + icol(a.IARR, 3) + " IFILE=" +
              icol(a.IFILE, 3) + " IAF=" + icol(a.IAF, 3) + " IAFREE=" + icol(a.IAFREE, 3) + " NPMARK=" +
              icol(a.NPMARK, 4) + " NNMARK=" + icol(a.NNMARK, 4));
    dhs_print("  -LDSTOP" + icol(a.LDSTOP, 7));
    const auto list = [](const char* title, const std::vector<int>& v, int n) {
      // Cut to the words present, because these lines are also printed before the arguments are
      // checked: NPMARK = 3 with a vector of four words lists four.
      const int count = std::min(2 * std::max(n, 0), static_cast<int>(v.size()));
      if (count == 0) return;
      dhs_print(title);
      std::string line;
      for (int k = 0; k < count; ++k) {
        line += icol(v[static_cast<std::size_t>(k)], 10);
        if ((k + 1) % 10 == 0 || k + 1 == count) {
          dhs_print("     " + line);
          line.clear();
        }
      }
    };
    list(" MPMARK=", a.MPMARK, a.NPMARK);
    list(" MNMARK=", a.MNMARK, a.NNMARK);
  }

  // The descriptor words go to the free-data area.
  bool to_free_area(const std::int32_t* words, int n) {
    // free_pointer moves on with the write, and closing takes its distance from start as the
    // number of words collected.
    NCDW01(area, free_pointer, n, words);
    return dhs.IERR >= 0;
  }

  // A load routine's code: record-level (damaged) or fatal.
  Outcome judge(int code, int lowest_record_level) {
    if (code >= 0) return Outcome::loaded;
    // With a limit of -3, codes -2 and -3 cost this record and -4 ends the load; with -2147483647,
    // everything from -2 down counts as damage. Code -1 ends the load under either limit.
    if (code <= -2 && code >= lowest_record_level) return Outcome::damaged;
    fatal_code = -1;
    return Outcome::fatal;
  }

  // Takes the descriptors in turn and loads their data, which follow in the stream in the same
  // order. New array, file and address numbers are put into a copy of the control words, and the
  // changed descriptor goes to the free-data area. Types 111 and 13 leave no entry there.
  Outcome free_data() {
    const int nwc = save_reader.NWC;
    std::array<std::int32_t, SAVE_MAX_CONTROL> c{};
    std::copy_n(save_reader.control.begin(), nwc, c.begin());
    const auto w = [&](int k) -> std::int32_t& { return c[static_cast<std::size_t>(k - 1)]; };
    // A further descriptor needs at least five words: with 11 control words, one of six leaves k
    // at 7 and room for one of five. A shorter remainder is passed over.
    for (int k = 1; nwc - k >= 4;) {
      const int idatyp = w(k);
      const int length = idatyp <= 10 ? 5 : 6;
      // a descriptor longer than the control words left would take words of another record
      if (k + length - 1 > nwc) return Outcome::damaged;
      if (idatyp == 111 || idatyp == 13) {
        if (idatyp == 111) {
          int ipa = w(k + 4), nwa = w(k + 5);
          LCMD09(w(k + 3), 1, ipa, nwa, mode);
          w(k + 4) = ipa;
          w(k + 5) = nwa;
        } else {
          LMAC04(mode);
        }
        // A broken stream or table costs one record here, while LMAC04's codes -13 to -10 for a
        // differing table layout lie below the limit and end the load.
        if (const Outcome o = judge(dhs.IERR, -3); o != Outcome::loaded) return o;
        if (dhs.IPSWSA >= 3) {
          mask_lines(" LOADED FREE DATA TYPE" + icol(idatyp, 4) + std::string(14, ' '), &w(k), 6);
        }
        k += 6;
        continue;
      }
      if (idatyp <= 10) {
        int mdi = w(k + 3), ip = w(k + 4), file = jfile;
        LSPM04(mdi, ip, file);
        if (const Outcome o = judge(dhs.IERR, -2147483647); o != Outcome::loaded) return o;
        w(k + 3) = mdi;
        w(k + 4) = ip;
        if (!to_free_area(&w(k), 5)) return fatal();
        if (dhs.IPSWSA >= 3) {
          mask_lines(" LOADED FREE SUPERMATRIX" + std::string(16, ' '), &w(k), 5);
        }
        k += 5;
        continue;
      }
      // The data of such an item begin with its type once more. Another value shows that the
      // stream is out of step with the descriptors, and this is found before anything is reserved.
      int repeat = 0, ip0 = 0;
      LOAD04(1, 0, ip0, std::span<std::int32_t>(&repeat, 1), 0);
      if (const Outcome o = judge(dhs.IERR, -2147483647); o != Outcome::loaded) return o;
      if (repeat != idatyp) return Outcome::damaged;
      const int kind = idatyp - 10;
      const int count = w(k + 5);
      if (count < 0) return Outcome::damaged;
      int target = w(k + 3), address = w(k + 4);
      if (kind == 1) {
        if (a.IARR >= 0) {
          target = a.IARR;
          address = IACD03(a.IARR, count);
          if (dhs.IERR < 0) return fatal();
        }
        // its words would land among the descriptors being collected
        if (target == area) return Outcome::damaged;
      } else {
        // In modes -3 and -4 a database-file item ends the whole load, not just the record.
        if (mode < 0) {
          dhs_print(" *** ERROR IN CODE ADDF04, SAVE FILE CONTAINS MD DATA IDATYP=" + icol(idatyp, 6) + " IFIL=" +
                    icol(a.IFILE, 4) + " IFLAG=" + icol(mode, 4));
          return fatal();
        }
        if (a.IFILE >= 0) {
          target = jfile;
          int f = jfile;
          address = IAMD03(f, count);
          if (dhs.IERR < 0 || address < 1) return fatal();
        }
      }
      // an array or file number from the record that the database does not have
      if (target < 1 || target > (kind == 1 ? dhs.NCDA : dhs.NMDF)) return Outcome::damaged;
      int ip = address;
      LOAD04(count, target, ip, {}, kind);
      if (const Outcome o = judge(dhs.IERR, -2147483647); o != Outcome::loaded) return o;
      w(k + 3) = target;
      w(k + 4) = address;
      if (!to_free_area(&w(k), 6)) return fatal();
      if (dhs.IPSWSA >= 3) {
        mask_lines(" LOADED FREE CD OR MD" + std::string(19, ' '), &w(k), 6);
      }
      k += 6;
    }
    return Outcome::loaded;
  }

  Outcome fatal() {
    fatal_code = -1;
    return Outcome::fatal;
  }
};
}  // namespace

// Options 1 and 3 measure from the readings last stored by 0 or 2 and leave them in place, so
// repeated calls count from the same start.
void DHS_TIMER(float& clock, float& cpu, float& channel, int option) {
  if (option == -1) return;
  if (option < -1) {
    dhs_print(std::string(46, ' ') + "CPU Time:" + f10(cpu, 2) + "   Clock Time:" + f10(clock, 2) +
              "   Channel Time:" + f10(channel, 2));
    return;
  }
  const double c = clock_seconds(), p = cpu_seconds();
  if (option == 0 || option == 2) {
    timer.stored_clock = c;
    timer.stored_cpu = p;
    timer.stored_channel = 0;
    clock = static_cast<float>(c);
    cpu = static_cast<float>(p);
    channel = 0;
    if (option == 2) {
      const long long s = std::llround(c);
      // Days appear once the clock has run over midnight: 90061 seconds print as day 1, 01:01:01.
      const long long days = s / 86400, h = s % 86400 / 3600, mi = s % 3600 / 60, se = s % 60;
      const auto two = [](long long v) { return std::to_string(v / 10) + std::to_string(v % 10); };
      dhs_print(" REAL-CLOCK TIME:" + std::string(12, ' ') + icol(days, 2) + " " + two(h) + ":" + two(mi) + ":" + two(se));
      dhs_print(" TOTAL CPU TIME IN SECONDS:" + std::string(3, ' ') + f10(p, 3));
    }
    return;
  }
  double elapsed = c - timer.stored_clock;
  if (elapsed < 0) elapsed += kDay;
  clock = static_cast<float>(elapsed);
  cpu = static_cast<float>(p - timer.stored_cpu);
  channel = 0;
  if (option == 3) {
    dhs_print(" TIME USED  (IN SECONDS)");
    dhs_print(std::string(12, ' ') + " CPU TIME        :" + f10(cpu, 3));
    dhs_print(std::string(12, ' ') + " REAL-CLOCK TIME :" + f10(clock, 3));
  }
}

void ADDF04(SaveLoadRequest& a) {
  if (dhs.IERR < 0) return;
  Loader L{a};
  a.loaded = a.ignored = a.in_error = 0;
  float tc = 0, tp = 0, tn = 0;
  if (dhs.IPSWSA >= 1) {
    L.entry_lines();
    DHS_TIMER(tc, tp, tn, 2);
  }
  int isfile = std::abs(a.IFLAG);
  // IFLAG = -7 means file 7, in mode -3 when LDSTOP is 0 or more, otherwise in mode -4. Mode -3
  // also moves the database file up by four, so IFILE = 2 loads into file 6.
  L.mode = a.IFLAG > 0 ? 1 : (a.LDSTOP >= 0 ? -3 : -4);
  L.jfile = std::abs(a.IFILE) + (L.mode == -3 ? 4 : 0);
  L.area = std::abs(a.IAFREE);
  int warn = 0;
  int start = 0;

  const auto closing = [&] {
    const int nfree = L.free_pointer - start;
    if (dhs.IERR >= 0 && a.IAFREE > 0) {
      // start came from a request for zero words, so the collected words are reserved only now.
      // Another address than start means that something else took room in the array during the
      // load.
      const int at = IACD03(a.IAFREE, nfree);
      if (dhs.IERR >= 0 && at != start) {
        dhs.IERR = -1;
        dhs_error_report("ADDF04", -1);
        L.entry_lines();
      }
    }
    if (dhs.IERR >= 0) dhs.IERR = warn;
    TPMB04(isfile);
    a.IPFREE = start;
    // LDSTOP turns from input into result here, so a request used again with a negative IFLAG
    // needs it set anew.
    a.LDSTOP = nfree;
    if (dhs.IPSWSA >= 1) {
      dhs_print("     FINISHED LOADING OF FILE" + icol(isfile, 3));
      dhs_print("     NO. OF RECORDS LOADED   :" + icol(a.loaded, 5));
      dhs_print("     NO. OF RECORDS IGNORED  :" + icol(a.ignored, 5));
      dhs_print("     NO. OF RECORDS IN ERROR :" + icol(a.in_error, 5));
      dhs_print("  LEAVING ADDF04 : IPFREE=" + icol(start, 8) + " NFREE=" + icol(nfree, 6));
      DHS_TIMER(tc, tp, tn, 3);
    }
  };
  // The code is set before closing runs, which then skips the reservation and keeps the code. The
  // entry lines come before it too, while LDSTOP still holds the input.
  const auto error_exit = [&](int code) {
    dhs.IERR = code;
    dhs_error_report("ADDF04", code);
    L.entry_lines();
    closing();
  };

  const bool marks_ok = a.NPMARK >= 1 && a.NNMARK >= 0 && static_cast<long>(a.MPMARK.size()) >= 2L * a.NPMARK &&
                        static_cast<long>(a.MNMARK.size()) >= 2L * a.NNMARK;
  // the free-data area may not share a CD-array with the supermatrix directories and tables
  const bool area_ok = a.IAFREE != 0 && L.area <= dhs.NCDA && L.area != a.IARR &&
                       L.area != CD_SUPERMATRIX_DIRECTORIES && L.area != CD_SUPERMATRIX_TABLES;
  if (isfile < 1 || isfile > dhs.NSF || !marks_ok || !area_ok || a.IARR > dhs.NCDA || L.jfile > dhs.NMDF) {
    return error_exit(-2);
  }
  start = a.IAFREE > 0 ? IACD03(a.IAFREE, 0) : a.IPFREE;
  if (dhs.IERR < 0) return error_exit(-1);
  L.free_pointer = start;

  SADM04(isfile);
  if (dhs.IERR < 0) return error_exit(dhs.IERR == -2 ? -2 : -1);
  TPRW04(isfile);
  int icon = 0;
  std::array<int, 2> mark{};
  LCON04(icon, mark);
  if (dhs.IERR < 0) return error_exit(-1);

  // icon goes into LCON04 as the way to begin the search and comes back as its result. -1 or a
  // positive value ends the loop; below -1 there is a warning, and the record is still handled.
  while (icon <= 0 && icon != -1) {
    if (icon < -1) {
      warning_lines(1, mark);
      warn = 1;
    }
    // Exclusion wins over selection: MPMARK 0, 0 with MNMARK 5, 0 loads the records whose first
    // mark is not 5.
    if (!matches(a.MPMARK, a.NPMARK, mark) || matches(a.MNMARK, a.NNMARK, mark)) {
      if (dhs.IPSWSA >= 2) dhs_print("     SAVE RECORD WITH ID. MARK" + marks(mark) + " IGNORED");
      ++a.ignored;
      icon = 1;
    } else {
      if (dhs.IPSWSA >= 2) dhs_print("     SAVE RECORD WITH ID. MARK" + marks(mark) + " ACCEPTED");
      Outcome o = Outcome::fatal;
      if (mark[0] != 0) {
        LTYP04(mark[0], a.IAF, L.jfile, L.mode);
        o = L.judge(dhs.IERR, -7);
      } else {
        o = L.free_data();
      }
      if (o == Outcome::fatal) return error_exit(L.fatal_code);
      if (o == Outcome::loaded) {
        if (dhs.IPSWSA >= 2) dhs_print("     SAVE RECORD WITH ID. MARK" + marks(mark) + " LOADED");
        ++a.loaded;
        icon = 0;
      } else {
        // Cleared, because a negative flag would make the next load routine return without
        // loading.
        dhs.IERR = 0;
        warning_lines(2, mark);
        // A thousand damaged records are tolerated; the next one ends the load with -6.
        if (++a.in_error > kMaxDamaged) return error_exit(-6);
        // a load that read on to a further block stopped there: the search starts with it, so a
        // control block it met starts the next record; otherwise the record's data are passed over
        icon = save_reader.blocks_read != save_reader.record_block ? 2 : 1;
      }
    }
    LCON04(icon, mark);
    if (dhs.IERR < 0) return error_exit(-1);
  }
  closing();
}

}  // namespace kelvo::database
