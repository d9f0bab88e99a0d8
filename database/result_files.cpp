// Result files of the record layer: the table of ten (number, type) slots, the selection of
// the input and the output file (SRES73) and the closing of the selected files (CLOS73).
#include <cstdlib>
#include <string>
#include <string_view>

#include "database/detail.hpp"
#include "database/dhs.hpp"
#include "database/areas.hpp"
#include "database/md_files.hpp"
#include "database/records.hpp"
#include "database/records_detail.hpp"
#include "platform/fio.hpp"

namespace kelvo::database {

namespace {

void empty_slot(ResultSlot& s) {
  s.number = 0;
  s.type.clear();
  s.lookahead = std::string(8, ' ');
  s.superelement = -1;
}

bool slot_is_free(const ResultSlot& s) { return s.number == 0 && s.type.empty(); }

// The record layer's own words, set up once per run at the first database slot; true when
// this call set them up.
bool start_groups() {
  if (records.groups_started) return false;
  records.groups_started = true;
  records.NGROUP = 0;
  records.walk_order = 1;
  records.found_read = records.found_write = 0;
  if (dhs.NCDA < 50) {
    records.reserved_cd = 7;
    records.scratch_cd = {8, 9, 0, 0, 0};
  } else {
    records.reserved_cd = 45;
    records.scratch_cd = {46, 47, 48, 49, 50};
  }
  return true;
}

}  // namespace

// Before an input is read that is the current output: every temporary pointer table of the
// file, and every table still in the reserved CD-array, is completed, so records just written
// can be read back.
void complete_pending(int md) {
  for (int n = 1; n <= records.NGROUP; ++n) {
    const int ind = GROUP_WORDS * (n - 1) + 1;
    if ((group_word(ind, 4) >= 0 && !table_in_cd_array(ind)) || group_word(ind, 6) != md) continue;
    int st = 0;
    PTCL73(records.names[static_cast<std::size_t>(n - 1)], st);
  }
}

namespace {

std::string side_line(bool input, std::string_view type, int number, bool md_file) {
  return std::string(input ? "     Input  result file is " : "     Output result file is ") + std::string(type) +
         (md_file ? " MD-file" : " Fortran unit") + detail::icol(number, 4);
}

// One side of SRES73. Returns false when SRES73 ends here (no free slot).
bool select_side(bool input, int& number, std::string_view type_word, int& IERR) {
  int& current = input ? records.input : records.output;
  const std::string type = detail::trim_right(type_word);
  auto holds = [&](int n, int num) {
    const ResultSlot& s = records.slot[n - 1];
    return s.number == num && s.type == type;
  };
  if (current > 0 && holds(current, number)) return true;
  // a file selected before under a negative number (a side without a file) is selected again
  for (int n = 1; n <= RESULT_SLOTS && number < 0; ++n)
    if (holds(n, number)) {
      current = n;
      return true;
    }
  int found = 0;
  int free_slot = 0;
  for (int n = 1; n <= RESULT_SLOTS; ++n) {
    if (found == 0 && holds(n, std::abs(number))) found = n;
    if (free_slot == 0 && slot_is_free(records.slot[n - 1])) free_slot = n;
  }
  if (found > 0 && number >= 0) {
    current = found;
    return true;
  }
  if (found > 0) {
    empty_slot(records.slot[found - 1]);
    if (input) {
      current = 0;
      return true;
    }
    if (free_slot == 0 || found < free_slot) free_slot = found;  // the output goes on under -number
  }
  if (free_slot == 0) {
    if (records.print_level > 0) dhs_print("     MD-file:" + detail::icol(number, 5) + " is empty.");
    IERR = REC_NO_FREE_SLOT;
    return false;
  }
  if (type == "DEFAULT") return true;
  if (type == "CURRENT") {
    number = current > 0 ? records.slot[current - 1].number : 0;
    return true;
  }
  if (type != "FORMATTED" && type != "UNFORMATTED" && type != "DAKROL") {
    if (current > 0) {
      records.slot[current - 1].number = 0;
      records.slot[current - 1].type.clear();
    }
    return true;
  }
  ResultSlot& s = records.slot[free_slot - 1];
  s = ResultSlot{};
  s.number = number;
  s.type = type;
  current = free_slot;
  if (type == "DAKROL" && start_groups()) {
    const int st = scan_control_area(number, input);
    if (st != 0) IERR = st;
  }
  if (records.print_level > 0) dhs_print(side_line(input, type, number, type == "DAKROL"));
  return true;
}

}  // namespace

void SRES73(int& IFIL_IN, std::string_view TYPE_IN, int& IFIL_OUT, std::string_view TYPE_OUT, int IPRINT,
            int& IERR) {
  records.print_level = IPRINT;
  IERR = 0;
  if (IPRINT >= 3) {
    dhs_print("     Maintenance file is fortran unit" + detail::icol(dhs.IW, 4) + " Printswitch" + detail::icol(IPRINT, 4));
    dhs_print(side_line(true, detail::trim_right(TYPE_IN), IFIL_IN, false));
    dhs_print(side_line(false, detail::trim_right(TYPE_OUT), IFIL_OUT, false));
  }
  if (!records.slots_started) {
    records.slots_started = true;
    for (ResultSlot& s : records.slot) s = ResultSlot{};
    records.input = records.output = 0;
  }
  const int input_before = records.input;
  if (!select_side(true, IFIL_IN, TYPE_IN, IERR)) return;
  if (records.input != input_before && records.input > 0 && records.input == records.output &&
      records.slot[records.input - 1].type == "DAKROL") {
    const int md = records.slot[records.input - 1].number;
    complete_pending(md);
    // the reading of the records just written starts before the first slot of each group
    for (int n = 1; n <= records.NGROUP; ++n) {
      const int ind = GROUP_WORDS * (n - 1) + 1;
      if (group_word(ind, 6) != md) continue;
      for (const int k : {5, 8, 17, 18}) group_word(ind, k) = 0;
      records.chain_links[static_cast<std::size_t>(n - 1)] = 0;
    }
  }
  (void)select_side(false, IFIL_OUT, TYPE_OUT, IERR);
}

void CLOS73(int IOPT, int& IERR) {
  (void)IOPT;  // a negative option also ends the program's listing: done by the program's stop
  IERR = 0;
  auto is_database = [](int n) { return n >= 1 && records.slot[n - 1].type == "DAKROL"; };
  if (is_database(records.output) || is_database(records.input)) {
    // temporary tables are written to the file first: released, their records would be lost
    if (is_database(records.output)) complete_pending(records.slot[records.output - 1].number);
    int ip = 0, st = 0;
    CHNK73(" ", 0, 0, 0, ip, 0, st);
    if (st < 0) IERR = st;
    int rel = 0;
    auto md_of = [&](int n) { return is_database(n) ? records.slot[n - 1].number : -1; };
    release_groups(md_of(records.output), md_of(records.input), rel);
    if (rel < 0) {
      IERR = rel;
      return;
    }
    int closed = 0;
    for (const int n : {records.output, records.input}) {
      if (!is_database(n)) continue;
      ResultSlot& s = records.slot[n - 1];
      if (s.number != closed) {
        MACL02(s.number);
        closed = s.number;
        if (dhs.IERR < 0 && IERR == 0) IERR = dhs.IERR;
      }
      empty_slot(s);
    }
    if (IERR < 0) {
      IERR = -7349;
      dhs_print(" *** ERROR CLOS73, FLAG=" + detail::icol(IERR, 6) + " Error closing result file.");
      return;
    }
  }
  int closed_unit = 0;
  for (const int n : {records.output, records.input}) {
    if (n < 1) continue;
    ResultSlot& s = records.slot[n - 1];
    if (s.type != "FORMATTED") continue;
    if (s.number >= 1 && s.number != closed_unit) {
      const int ios = fio::CLOSE(s.number);
      closed_unit = s.number;
      if (ios != 0 && IERR == 0) {
        // the unit's last lines could not be written: the file is incomplete
        IERR = -7349;
        dhs_print(" *** ERROR CLOS73, FLAG=" + detail::icol(IERR, 6) + " Error closing result file.");
        dhs_print("     " + fio::last_iomsg());
      }
    }
    empty_slot(s);
  }
}

}  // namespace kelvo::database
