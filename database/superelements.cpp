// Superelement selection on database files: the saved-header list of the output's data groups
// and its RESULTS record in the control area (PSEL73), the restore of a saved list into the
// group table (CSEL73), the release before a new selection (RSEL73) and the split mode.
#include "database/superelements.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "database/accounts.hpp"
#include "database/areas.hpp"
#include "database/detail.hpp"
#include "database/dhs.hpp"
#include "database/matrix.hpp"
#include "database/md_files.hpp"
#include "database/records.hpp"
#include "database/records_detail.hpp"

namespace kelvo::database {

// Saves and restores which data groups belong to a superelement. A save writes the group headers
// to the file, puts their addresses in a list and enters the list in a chain of control records; a
// restore walks that chain, reads the list and refills the group table from the headers. Both
// directions work on the shared group table and result slots in records, so a restore first
// releases the input file's earlier groups. This object holds only the split mode, which decides
// whether a release spares the hierarchy groups.
SuperelementState superelements;

namespace {
using detail::icol;
using Words = std::vector<std::int32_t>;
constexpr int kMaxControlRecords = 1000;
constexpr int kListName = 3;                 // name words of a header ("PTAB    ")
// A stored slot count is taken modulo this value when read back, so only counts below 8192 come
// back unchanged: 8195 would be read as 3.
constexpr int kSlotMask = 8192;

// Slot numbers are 1-based. A number out of range and a slot of another type both give nullptr, so
// callers need a single test for "no database file here".
ResultSlot* database_slot(int n) {
  if (n < 1 || n > RESULT_SLOTS) return nullptr;
  ResultSlot& s = records.slot[static_cast<std::size_t>(n - 1)];
  return s.type == "DAKROL" ? &s : nullptr;
}

// One record of the control area at word `at`: its name, the words of the name and its length L
// (the length word included); the data words follow at at + nwords + 1.
struct ControlRecord {
  std::string name;
  int nwords = 0;
  int L = 0;
  // Offset of the first data word from the start of the record. With 3 name words, a record at 101
  // has its length word at 104 and its data from 105.
  int data() const { return nwords + 1; }
};
// Reads a fixed six words, enough for the name words and the length word behind them. False means
// only that the read failed; a record with no name words still returns true, so callers also test
// nwords < 1.
bool read_control(int md, int at, ControlRecord& r) {
  Words w(6, 0);
  if (!read_md(md, at, 6, w.data())) return false;
  const int swapped = DHS_SWAP_TEXT_WORDS(md, w.data());
  // The word count comes from the swap routine when it reports one, otherwise from the low part of
  // the first word (modulo 256).
  r.nwords = swapped > 0 ? swapped : w[0] % 256;
  std::vector<float> f(w.size());
  for (std::size_t k = 0; k < w.size(); ++k) f[k] = bits_word(w[k]);
  std::string name(8, ' ');
  (void)decode_text_block(f, name);
  r.name = detail::trim_right(name);
  // The length word lies right behind the name, so it is in the six words read only for 1 to 5
  // name words. Otherwise L stays 0 and the walkers step by at least one word.
  r.L = r.nwords >= 1 && r.nwords < 6 ? w[static_cast<std::size_t>(r.nwords)] : 0;
  return true;
}

// Builds a complete record ready to write. The length word counts itself, so four data words give
// a length of 5, which is what the walkers add to nwords to reach the next record.
Words control_words(std::string_view name, std::initializer_list<std::int32_t> data) {
  Words w = name_words(name);
  w.push_back(static_cast<std::int32_t>(data.size()) + 1);
  w.insert(w.end(), data.begin(), data.end());
  return w;
}

// The two hierarchy groups survive a release unless the split mode is 1, 2, 4 or 5. The value
// handed back by SPLIT_MODE is not needed here, only its answer.
bool kept_in_release(std::string_view key) {
  int value = 0;
  return (key == "HIERARCH" || key == "HSUPTRAN") && !SPLIT_MODE("GET", "SPLIT", value);
}

// The length of a saved-header list's area (its header and slots).
int list_words(int nslots) { return kListName + 5 + nslots + 1; }

void psel_error(int code) { dhs_print(" *** ERROR RETURN FROM PSEL73, ERROR FLAG =" + icol(code, 6)); }
void csel_error(int code) { dhs_print(" *** ERROR RETURN FROM CSEL73, ERROR FLAG =" + icol(code, 6)); }

void table_write_lines(std::string_view name, int md, int IND) {
  dhs_print("     Error writing to pointer table.");
  dhs_print("IDGR: " + name8(name));
  dhs_print("      FILE:" + icol(md, 4) + " POINTER:" + icol(group_word(IND, 2), 12) + " SIZE:" +
            icol(group_word(IND, 3), 12));
}

// The RESULTS record of reference IREF goes into the output's control area (or takes the new
// list address when the reference is there already: 7342).
void record_results(int md, int IREF, int list, int& IERR) {
  // In files of type 2 the list address stands in both leading data words and IREF is not stored.
  // A reference can therefore not be matched there, and each save appends a new record.
  const bool type2 = MDIP02(md) == 2;
  auto results = [&] {
    return type2 ? control_words("RESULTS", {list, list, 0, 0}) : control_words("RESULTS", {IREF, list, 0, 0});
  };
  // Reports and sets IERR itself, so callers just return on false. The detail lines appear only if
  // the code stays REC_FILE_WRITE and was not replaced by another one from write_protected_or.
  auto write_or_fail = [&](int at, const Words& w, std::string_view what) {
    if (write_md(md, at, static_cast<int>(w.size()), w.data())) return true;
    IERR = write_protected_or(REC_FILE_WRITE);
    if (IERR == REC_FILE_WRITE) {
      dhs_print("     Error writing to addressable results file.");
      dhs_print("CTEXT: " + detail::fit(what, 8) + " FILE:" + icol(md, 4));
    }
    psel_error(IERR);
    return false;
  };
  // the first block ends before the file's first allocatable word
  int at = 1, block_end = std::min(CONTROL_BLOCK_WORDS, dhs.NWR);
  for (int n = 0;; ++n) {
    // Bounds the walk, so a chain that never reaches IEND ends in an error instead of an endless
    // loop.
    if (n > kMaxControlRecords) {
      IERR = SEL_KEY_TABLE_FULL;
      dhs_print("     Impossible to update file key table.");
      return psel_error(IERR);
    }
    ControlRecord r;
    if (!read_control(md, at, r) || r.nwords < 1) {
      IERR = REC_TABLE_READ;
      dhs_print("     Error reading pointer table.");
      return psel_error(IERR);
    }
    const int body = at + r.data();
    if (r.name == "RESULTS") {
      Words d(2, 0);
      if (!read_md(md, body, 2, d.data())) {
        IERR = REC_TABLE_READ;
        dhs_print("     Error reading pointer table.");
        return psel_error(IERR);
      }
      if (!type2 && d[0] == IREF) {
        const std::int32_t address = list;
        // Only the second data word, the list address, changes; the record keeps its place and its
        // reference.
        if (!write_or_fail(body + 1, Words{address}, "RESULTS")) return;
        // The new address is flushed before the old list is released, so the record does not point
        // at released space.
        FLSH02(md);
        IERR = SEL_SAVED_AGAIN;
        Words old(kListName + 5, 0);
        if (d[1] > 0 && read_md(md, d[1], static_cast<int>(old.size()), old.data())) {
          // The old list's own header gives its slot count, and with it the number of words to
          // release. A positive dhs.IERR from the release is cleared and does not affect the save.
          REMI03(md, d[1], list_words(old[kListName + 3] % kSlotMask));
          if (dhs.IERR > 0) dhs.IERR = 0;
        }
        if (records.print_level >= 2)
          dhs_print("     Superelement reference already exists, IDGR: RESULTS  IREF:" + icol(IREF, 8));
        return;
      }
    } else if (r.name == "IEXT") {
      Words d(3, 0);
      if (!read_md(md, body, 3, d.data())) {
        IERR = REC_TABLE_READ;
        dhs_print("     Error reading pointer table.");
        return psel_error(IERR);
      }
      const int next = type2 ? d[0] : d[1];
      const int length = d[2] > 0 ? d[2] : CONTROL_BLOCK_WORDS;
      // The walk jumps to the linked block and must not add the record length as well. The block
      // end moves along with it, because the room test at IEND counts within the current block: a
      // block at 5001 of 500 words would end at 5500.
      at = next;
      block_end = next + length - 1;
      continue;
    } else if (r.name == "IEND") {
      const Words res = results();
      const Words end = control_words("IEND", {0, 0, 0, 0});
      const int room = block_end - at + 1;
      // Room is counted from the IEND record, which gets overwritten, to the block's last word. If
      // records take 8 words each, RESULTS plus IEND need 16, and at least 26 words must remain to
      // stay in this block.
      if (room - static_cast<int>(res.size() + end.size()) < 10) {
        int file = md;
        const int block = IAMS03(file, CONTROL_BLOCK_WORDS);
        // The links hold an address but no file number, so a block allocated in another file is of
        // no use and counts as a failure.
        if (dhs.IERR < 0 || block <= 0 || file != md) {
          IERR = REC_RECORD_ALLOCATION;
          dhs_print("     Error in allocation of result file record.");
          dhs.IERR = 0;
          return psel_error(IERR);
        }
        if (dhs.IERR > 0) dhs.IERR = 0;
        if (block > 2147483640) dhs_print("     Large extension pointer" + icol(block, 15));
        // IEXT has as many name and data words as the IEND it replaces, so it fits in the same
        // place even when the block is full.
        const Words ext = type2 ? control_words("IEXT", {block, block, CONTROL_BLOCK_WORDS, CONTROL_BLOCK_WORDS})
                                : control_words("IEXT", {0, block, CONTROL_BLOCK_WORDS, 0});
        // the new block first, then the link to it: an interrupted update leaves a whole chain
        if (!write_or_fail(block, res, "RESULTS") || !write_or_fail(block + static_cast<int>(res.size()), end, "IEND") ||
            !write_or_fail(at, ext, "IEXT"))
          return;
      } else {
        // The new IEND goes behind the space for the record before RESULTS overwrites the old
        // IEND. Between the two writes the old end mark still closes the chain.
        if (!write_or_fail(at + static_cast<int>(res.size()), end, "IEND") || !write_or_fail(at, res, "RESULTS")) return;
      }
      FLSH02(md);
      if (dhs.IERR < 0) {
        IERR = write_protected_or(REC_FILE_WRITE);
        dhs.IERR = 0;
        return psel_error(IERR);
      }
      return;
    }
    // L includes the length word, so nwords + L reaches the next record: 101 + 3 + 5 = 109. A
    // length of 0 still moves past the length word, which keeps the walk advancing.
    at += r.nwords + std::max(r.L, 1);
  }
}

}  // namespace

// PUT stores VALUE and returns false, which is no error sign. GET puts the stored mode in VALUE
// and returns whether it includes the features named by MODE: with mode 4, SPLIT, MATRIX and
// SPLIT+MATRIX are true and SPLIT+SUPER is false. An unknown MODE gives 0 and false; another OPER
// leaves VALUE alone.
bool SPLIT_MODE(std::string_view OPER, std::string_view MODE, int& VALUE) {
  const std::string op = detail::trim_right(OPER);
  if (op == "PUT") {
    superelements.split_mode = VALUE;
    return false;
  }
  if (op != "GET") return false;
  const int m = superelements.split_mode;
  const std::string mode = detail::trim_right(MODE);
  auto in = [&](std::initializer_list<int> modes) { return std::find(modes.begin(), modes.end(), m) != modes.end(); };
  VALUE = m;
  if (mode == "SPLIT") return in({1, 2, 4, 5});
  if (mode == "SPLIT+SUPER") return in({2, 5});
  if (mode == "SPLIT+SUPER+MATRIX") return in({5});
  if (mode == "MATRIX") return in({3, 4, 5});
  if (mode == "SPLIT+MATRIX") return in({4, 5});
  VALUE = 0;
  return false;
}

void RSEL73(int& IERR) { release_selection(false, IERR); }

// Groups are released only when the output slot is a database file. Those of the input file go
// too, unless keep_input is set and it is a different file. The first failing release ends the
// walk, with the slots' marks not yet reset.
void release_selection(bool keep_input, int& IERR) {
  IERR = 0;
  ResultSlot* out = database_slot(records.output);
  ResultSlot* in = database_slot(records.input);
  if (out != nullptr) {
    // -1 stands for "no input file to release". With keep_input set and input and output on the
    // same file, the number is still used, since those groups go with the output anyway.
    const int in_md = in != nullptr && !(keep_input && in->number != out->number) ? in->number : -1;
    for (int n = records.NGROUP; n >= 1; --n) {
      const int IND = GROUP_WORDS * (n - 1) + 1;
      const int file = group_word(IND, 6);
      if (file != out->number && file != in_md) continue;
      if (kept_in_release(group_key(records.names[static_cast<std::size_t>(n - 1)]))) continue;
      if (!release_group(n, "RSEL73", IERR)) return;
    }
    records.found_read = records.found_write = 0;
    out->superelement = -1;
    out->saved_headers = 0;
  }
  if (in != nullptr) {
    in->superelement = -1;
    in->saved_headers = 0;
  }
}

// Lets PTAB73 create a PTAB group as the list, writes the header of each matching output group,
// stores the header addresses in the list and finally enters the list in the control area. Without
// an output file it returns with IERR 0 and does nothing.
void PSEL73(int IREF, int& IERR) {
  IERR = 0;
  const int md = output_md();
  if (md <= 0) return;
  ResultSlot& out = records.slot[static_cast<std::size_t>(records.output - 1)];
  // Reference 0 is only warned about: CSEL73 takes 0 to mean the first RESULTS record, whatever
  // its reference.
  if (IREF == 0) {
    dhs_print("  ** Superelement reference" + icol(IREF, 4) + " should not be used.");
    dhs_print("     it may not be uniquely restored.");
  }
  // Counted before PTAB73 enters the list itself in the group table. An empty table still gets one
  // slot.
  const int groups = records.NGROUP;
  const std::vector<int> size = {std::max(groups, 1)};
  int st = 0;
  PTAB73("PTAB", size, 1, st);
  if (st < 0) {
    IERR = st;
    return psel_error(IERR);
  }
  int LIST = 0, nref = 0, irec = 0;
  DB_FIND_OUTPUT_GROUP("PTAB", LIST, nref, irec, st);
  if (LIST == 0) {
    IERR = REC_TABLE_WRITE;
    dhs_print("     Error writing to pointer table.");
    return psel_error(IERR);
  }
  if (group_word(LIST, 4) < 0) {
    PTCL73("PTAB", st);
    if (st < 0) {
      IERR = st;
      return psel_error(IERR);
    }
  }
  // Word 10 is the address of the list's header and word 2 that of its data. Data word 0 takes the
  // reference and word n the header address of table entry n.
  const int list = group_word(LIST, 10), iptab = group_word(LIST, 2);
  const int nslots = size[0];
  auto put_word = [&](int at, std::int32_t v) {
    if (write_md(md, at, 1, &v)) return true;
    IERR = write_protected_or(REC_TABLE_WRITE);
    if (IERR == REC_TABLE_WRITE) dhs_print("     Error writing to pointer table.");
    psel_error(IERR);
    return false;
  };
  if (!put_word(iptab, IREF) || !put_word(list + kListName + 3, nslots)) return;
  out.saved_headers = list;
  const int list_entry = (LIST - 1) / GROUP_WORDS + 1;
  for (int n = records.NGROUP; n >= 1; --n) {
    const int IND = GROUP_WORDS * (n - 1) + 1;
    auto e = [&](int k) -> int& { return group_word(IND, k); };
    const std::string name = records.names[static_cast<std::size_t>(n - 1)];
    std::int32_t saved = 0;
    // The list's own entry is wiped from the table once its addresses are taken. Its slot, if it
    // has one, gets 0, and CSEL73 skips zero slots.
    if (n == list_entry) {
      for (int k = 1; k <= GROUP_WORDS; ++k) e(k) = 0;
      records.names[static_cast<std::size_t>(n - 1)] = std::string(8, ' ');
      if (n == records.NGROUP) records.NGROUP = n - 1;
      records.found_read = records.found_write = 0;
    } else if (e(6) == md) {
      // A group with no reference yet is adopted by this save. Groups already carrying another
      // reference are left out and their slots get 0.
      if (e(12) == 0) e(12) = IREF;
      if (e(12) == IREF) {
        // A negative word 4 has to be settled by PTCL73 before the header is written, as for the
        // list above.
        if (e(4) < 0) {
          PTCL73(name, st);
          if (st < 0) {
            IERR = REC_TABLE_WRITE;
            table_write_lines(name, md, IND);
            return psel_error(IERR);
          }
        }
        if (e(6) > 0 && e(2) > 2) {
          PHED73(name, IND, e(7) % 10, st);
          if (st < 0) {
            IERR = REC_TABLE_WRITE;
            table_write_lines(name, md, IND);
            return psel_error(IERR);
          }
        } else {
          table_write_lines(name, md, IND);
        }
        saved = e(6) > 0 ? e(10) : 0;
        // The entry remembers which list slot holds its header address; CSEL73 sets the same word
        // on restore.
        e(11) = iptab + n;
        if (records.print_level >= 3)
          dhs_print("     PSEL73, Data group header saved, IDGR: " + name8(name) + " NREF:" + icol(e(7) % 10, 4) +
                    " IND:" + icol(IND, 4) + " NWALL:" + icol(e(4), 10));
      }
    }
    // The PTAB entry may lie one past the slots counted earlier, and writing its slot would run
    // beyond the list. The other entries are written even when 0, so each slot gets a defined
    // value.
    if (n <= nslots && !put_word(iptab + n, saved)) return;
  }
  // The control area is updated last, when the slots are filled, so a failure further up leaves no
  // RESULTS record leading to a half-written list. The positive "saved again" code passes the test
  // below.
  record_results(md, IREF, list, IERR);
  if (IERR < 0) return;
  if (ResultSlot* in = database_slot(records.input)) in->superelement = IREF;
}

// IREF is input and output: 0 selects the first RESULTS record and comes back as the value found
// there. The previous groups are released before the search, so a reference that is not found
// leaves the old selection gone and the slot's superelement at -1.
void CSEL73(int& IREF, int& IERR) {
  IERR = 0;
  ResultSlot* in = database_slot(records.input);
  if (in == nullptr) return;
  const int md = in->number;
  in->superelement = -1;
  // 1. the groups of the previous selection
  for (int n = records.NGROUP; n >= 1; --n) {
    const int IND = GROUP_WORDS * (n - 1) + 1;
    if (group_word(IND, 6) != md) continue;
    const std::string_view key = group_key(records.names[static_cast<std::size_t>(n - 1)]);
    // These hierarchy groups stay in the table as long as their word 3 is not zero.
    if ((key == "HIERARCH" || key == "HSUPTRAN" || key == "HSUPSTAT") && group_word(IND, 3) != 0) continue;
    if (!release_group(n, "CSEL73", IERR)) return csel_error(IERR);
  }
  records.found_read = records.found_write = 0;
  // 2. the RESULTS record of the reference
  const bool type2 = MDIP02(md) == 2;
  auto read_failed = [&](int at) {
    IERR = REC_FILE_READ;
    dhs_print("     Error reading addressable result file.");
    dhs_print("     File:" + icol(md, 4) + " Pointer:" + icol(at, 12));
    csel_error(IERR);
  };
  int at = 1, list = 0;
  for (int n = 0;; ++n) {
    ControlRecord r;
    if (!read_control(md, at, r) || r.nwords < 1) {
      dhs.IERR = 0;
      return read_failed(at);
    }
    if (records.print_level >= 3) dhs_print("     CSEL73, Text: " + detail::fit(r.name, 8) + " Record:");
    const int body = at + r.data();
    if (r.name == "IEXT") {
      Words d(2, 0);
      if (!read_md(md, body, 2, d.data())) return read_failed(body);
      at = type2 ? d[0] : d[1];
      continue;
    }
    if (r.name == "RESULTS") {
      Words d(4, 0);
      if (!read_md(md, body, 4, d.data())) return read_failed(body);
      if (records.print_level >= 5)
        dhs_print("     CSEL73, Text: " + detail::fit(r.name, 8) + " Record:" + icol(r.L, 8) + icol(d[0], 8) +
                  icol(d[1], 8) + icol(d[2], 8) + icol(d[3], 8));
      // In type 2 files the first data word is the list address, so that address is what IREF is
      // compared with and what it returns.
      if (IREF == 0 || d[0] == IREF) {
        IREF = d[0];
        list = type2 ? d[0] : d[1];
        break;
      }
    } else if (r.name == "IEND") {
      IERR = SEL_NOT_FOUND;
      if (records.print_level >= 1) dhs_print("     Specified Reference not found. IREF:" + icol(IREF, 8));
      return;
    } else if (n >= kMaxControlRecords) {
      IERR = SEL_NO_RESULTS;
      if (records.print_level >= 1) {
        dhs_print("     Superelement result data not found. IREF:" + icol(IREF, 8));
        dhs_print("     CSEL73, Text: " + detail::fit(r.name, 8) + " Record:");
      }
      return csel_error(IERR);
    }
    at += r.nwords + std::max(r.L, 1);
  }
  // 3. the saved-header list
  in->saved_headers = list;
  // Sets the code and prints the first six header words, but leaves it to the caller whether to go
  // on. An empty header is skipped while a nameless one stops the restore; after a skip IERR keeps
  // its code even though the selection completes.
  auto corrupted = [&](int code, int address, const Words& h, const std::string& text) {
    IERR = code;
    dhs_print(" *** Pointer table header is empty or destroyed.");
    dhs_print("     File:" + icol(md, 4) + " Pointer:" + icol(address, 12) + " Text:" + detail::fit(text, 8));
    std::string l = "     Header:";
    for (int k = 0; k < 6; ++k) l += icol(h[static_cast<std::size_t>(k)], 10);
    dhs_print(l);
  };
  auto table_read_failed = [&](int address) {
    IERR = REC_TABLE_READ;
    dhs_print("     Error reading pointer table.");
    dhs_print("     File:" + icol(md, 4) + " Pointer:" + icol(address, 12));
    csel_error(IERR);
  };
  // Takes the header by value because the swap works in place, and the callers still use the
  // numbers of their own copy.
  auto header_name = [&](Words h) {
    (void)DHS_SWAP_TEXT_WORDS(md, h.data());
    std::vector<float> f(h.size());
    for (std::size_t k = 0; k < h.size(); ++k) f[k] = bits_word(h[k]);
    std::string name(8, ' ');
    (void)decode_text_block(f, name);
    return std::string(group_key(name));
  };
  Words lh(kListName + 5, 0);
  if (!read_md(md, list, static_cast<int>(lh.size()), lh.data())) return table_read_failed(list);
  if (header_name(lh) != "PTAB") {
    corrupted(REC_TABLE_CORRUPTED, list, lh, header_name(lh));
    return csel_error(IERR);
  }
  const int iptab = lh[kListName + 2];
  const int nslots = lh[kListName + 3] % kSlotMask;
  Words slots(static_cast<std::size_t>(nslots + 1), 0);
  if (!read_md(md, iptab, nslots + 1, slots.data())) return table_read_failed(iptab);
  // 4. the saved headers into the group table
  int position = 1;
  for (int s = 1; s <= nslots; ++s) {
    const int address = slots[static_cast<std::size_t>(s)];
    if (address == 0) continue;
    Words h(kListName + 9, 0);
    // Six words hold the name, the length, the code and the data address. The length then tells
    // how many more follow: 5 means 2 more, 9 means 6 more, which fills the 12 words of h.
    if (!read_md(md, address, 6, h.data())) return table_read_failed(address);
    const int length = h[kListName];
    if ((length == 5 || length == 7 || length == 9) && !read_md(md, address + 6, length - 3, h.data() + 6))
      return table_read_failed(address);
    if (h[0] == 0) {
      corrupted(SEL_EMPTY_HEADER, address, h, "");
      continue;
    }
    const std::string name = header_name(h);
    if (name.empty()) {
      corrupted(REC_TABLE_CORRUPTED, address, h, "");
      return csel_error(IERR);
    }
    Words numbers(h.begin() + kListName, h.end());
    const int L = numbers[0], code = numbers[1];
    int IND = 0, nref = 0, irec = 0, st = 0;
    DB_FIND_GROUP(name, IND, nref, irec, st);
    // An entry of the same name on another file must not be overwritten, so a free one is sought
    // instead. Free means no name and word 6 zero. The search starts at the entry filled last.
    if (IND == 0 || group_word(IND, 6) != md) {
      IND = 0;
      for (int n = position; n <= MAX_GROUPS && IND == 0; ++n) {
        const int ind = GROUP_WORDS * (n - 1) + 1;
        const std::string_view k = group_key(records.names[static_cast<std::size_t>(n - 1)]);
        if ((k == name && group_word(ind, 6) == md) || (k.empty() && group_word(ind, 6) == 0)) IND = ind;
      }
      if (IND == 0) {
        IERR = REC_TOO_MANY_TABLES;
        dhs_print("     Maximum number of Pointer tables exceeded.");
        return csel_error(IERR);
      }
    }
    const int n = (IND - 1) / GROUP_WORDS + 1;
    position = n;
    records.NGROUP = std::max(records.NGROUP, n);
    records.names[static_cast<std::size_t>(n - 1)] = name8(name);
    records.chain_links[static_cast<std::size_t>(n - 1)] = 0;
    auto e = [&](int k) -> int& { return group_word(IND, k); };
    // Clearing first matters because short headers set only some of the words; the rest must not
    // keep values of an earlier group.
    for (int k = 1; k <= GROUP_WORDS; ++k) e(k) = 0;
    e(10) = address;
    e(6) = md;
    e(7) = code;
    e(2) = numbers[2];
    const int NREF = code % 10;
    // A five-word header packs the sizes of all references into two numbers, the longer forms
    // store them in separate words. Words 3, 13 and 14 come from the first number, words 4, 15 and
    // 16 from the second.
    if (L == 5) {
      const int p = numbers[3], q = numbers[4];
      if (NREF <= 1) {
        e(3) = p;
        e(4) = q;
      } else if (NREF == 2) {
        // Two references split at 100000: p = 1200034 gives 12 in word 3 and 34 in word 13.
        e(3) = p / 100000;
        e(13) = p % 100000;
        e(4) = q / 100000;
        e(15) = q % 100000;
      } else {
        // Three or more references split into groups of three digits: p = 12345678 gives 12, 345
        // and 678 in words 3, 13 and 14.
        e(3) = p / 1000000;
        e(13) = p / 1000 % 1000;
        e(14) = p % 1000;
        e(4) = q / 1000000;
        e(15) = q / 1000 % 1000;
        e(16) = q % 1000;
      }
      if (NREF >= 2 && records.print_level >= 1)
        dhs_print("     Pointer table header " + name8(name) + " expanded in memory.");
    } else {
      e(3) = numbers[3];
      e(4) = numbers[4];
      if (L >= 7) {
        e(13) = numbers[5];
        e(15) = numbers[6];
      }
      if (L >= 9) {
        e(14) = numbers[7];
        e(16) = numbers[8];
      }
      if (records.print_level >= 3) dhs_print("     Expanded pointer table header " + name8(name) + " read from file.");
    }
    e(9) = records.walk_order;
    e(11) = iptab + s;
    e(12) = IREF;
    if (records.print_level >= 3)
      dhs_print("     CSEL73, Data group restored, IDGR: " + name8(name) + icol(IND, 8) + icol(code, 8) + icol(e(3), 8));
  }
  records.found_read = records.found_write = 0;
  in->superelement = IREF;
}

// Climbs from ISE through its parents and multiplies each level's 4 by 4 matrix into T, which must
// hold 16 values. It selects the input file's first saved list, replacing the current selection.
// IERR is -1 when the selection or a read fails and -2 when IANC is not met.
void HIERARCHY_TRANSFORM(int ISE, int IANC, std::span<float> T, int& IERR) {
  int ref = 0, st = 0;
  CSEL73(ref, st);
  if (st != 0) {
    IERR = -1;
    return;
  }
  MATUNI(T, 4, 4);
  std::array<float, 16> h{}, product{};
  for (int s = ISE;;) {
    std::array<float, 2> place{};
    int nw = 0;
    const std::array<int, 1> se = {s};
    GREM73("HIERARCH", nw, se, 1, 6, place, 2, st);
    if (st != 0 && st != REC_CUT) {
      IERR = -1;
      return;
    }
    // The record holds both numbers as reals: first the reference of the transformation, then the
    // parent.
    const int parent = round_word(place[1]);
    const std::array<int, 1> t = {round_word(place[0])};
    GREM73("HSUPTRAN", nw, t, 1, 3, h, 16, st);
    if (st != 0 && st != REC_CUT) {
      IERR = -1;
      return;
    }
    IERR = 0;
    MATMLT(T, h, product, 4, 4, 4);
    MATCOP(product, T, 4, 4);
    // Tested after the multiplication and before the test for 1, so IANC = 1 is valid. With
    // parents 7 to 3 to 1, IANC = 3 uses one matrix, IANC = 1 two, and IANC = 5 ends with -2 after
    // two.
    if (parent == IANC) return;
    if (parent == 1) {
      IERR = -2;
      return;
    }
    s = parent;
  }
}

}  // namespace kelvo::database
