// Records read from a database input by their group's pointer table: the walk in order 1, 2 or
// 3 with chains followed one record per call, a record by its reference values with the stored
// references checked, stretches of a record, the count of a group's records, the rewind, the
// text words of a file in the other byte order, and the machine constants.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "database/accounts.hpp"
#include "database/detail.hpp"
#include "database/dhs.hpp"
#include "database/dhs_system.hpp"
#include "database/md_files.hpp"
#include "database/records.hpp"
#include "database/records_detail.hpp"
#include "platform/fio.hpp"

namespace kelvo::database {

namespace {
using detail::icol;
using Words = std::vector<std::int32_t>;
// The number of pointer-table words GNRC73 asks for in one read, and the size of the buffer it
// reads them into.
constexpr int kRun = 300;

// The type word of the current input slot (empty: none); valid until the slot changes.
std::string_view input_type() {
  // The input number counts from 1, and 0 stands for no open input, which gives an empty type that
  // no comparison below matches.
  return records.input >= 1 ? std::string_view(records.slot[records.input - 1].type) : std::string_view();
}

void error_line(const char* routine, int IERR);

// Reading by pointer table needs a database input; true (IERR -7308) for any other.
bool refused(const char* routine, int& IERR) {
  if (input_type() == "DAKROL") return false;
  IERR = REC_IMPOSSIBLE_FILE_TYPE;
  dhs_print("     Impossible file type for operation. " + detail::fit(input_type(), 11));
  error_line(routine, IERR);
  return true;
}

// One group of the input: its entry and what reading needs of it.
struct Group {
  // The name as group_key returns it; find fills it in even when the group has no table, so
  // messages can print it.
  std::string key;
  int IND = 0, NREF = 0, IREC = 0, cls = 1;
  // This returns a reference into the shared group entry, so a const Group can still move the
  // walk: advance, checked_slot and the rewind all store their position through it, and it lasts
  // from one call to the next. IND must be above 0.
  int& e(int k) const { return group_word(IND, k); }
  int md() const { return e(6); }
  // An upper bound for the records of a chain. A chained record takes at least two words, its link
  // and its length, so 1000 written words cannot hold more than 500 of them; a walk that counts
  // further is going round in a loop.
  long long max_links() const { return std::max(W(19 * md() + CB_MRC), 0) / 2; }
  // The counter is kept outside the entry, one per group, because GREC73 follows a chain over
  // several calls and has to remember how far it has come.
  long long& links() const { return records.chain_links[static_cast<std::size_t>((IND - 1) / GROUP_WORDS)]; }
};

// Fills g and returns true when the group has an entry. After false, IND is not above 0, so g.e()
// must not be used; key may be, and st tells GNRC73 why the search failed.
bool find(std::string_view NAME, Group& g, int& st) {
  g.key = std::string(group_key(NAME));
  st = 0;
  DB_FIND_GROUP(g.key, g.IND, g.NREF, g.IREC, st);
  // The width class chooses the transfer routine later on: MARS02 for class 1, MARD02 for class 2
  // and above.
  if (g.IND > 0) g.cls = width_class(g.e(7));
  return g.IND > 0;
}

// Pointer-table words of a database file are read in stretches of whole blocks, at least as
// long as a direct transfer, once the file has stayed unchanged between two lookups: random
// lookups then cost no block of the buffer pool, which keeps the blocks of the records. A file
// that changes between lookups (reading and writing in turns) is read word by word as before.
constexpr long long kTableWordsHeld = 1LL << 22;  // words kept in all before they are let go

// With blocks of 512 words and DIRTRA 10000, the length rounds up to 20 blocks, or 10240 words.
// The clamp keeps it between 16 and 64 blocks, so DIRTRA 0 gives 16 blocks, or 8192 words.
long long stretch_words() {
  const long long nwr = std::max(W(3), 1);
  const long long blocks = dhs.DIRTRA > 0 ? (dhs.DIRTRA + nwr - 1) / nwr : 0;
  return nwr * std::clamp<long long>(blocks, 16, 64);
}

// Word `pos` of MD-file md from a stretch kept or read now; false: read it word by word.
bool table_word(int md, long long pos, int& value) {
  TableWords& t = records.table_words;
  // A new generation drops every held stretch and change count, since MD-file numbers may then
  // stand for other data.
  if (t.generation != dhs.generation) {
    t = TableWords{};
    t.generation = dhs.generation;
  }
  if (dhs.IERR < 0 || md < 1 || md > dhs.NMDF || pos < 1) return false;
  const std::uint64_t changes = md_changes(md);
  // The change count is stored plus one, so that 0 means the file has not been looked up yet. The
  // first lookup therefore goes word by word, and the second reads a stretch if nothing changed in
  // between.
  std::uint64_t& seen = t.seen[md];
  const bool unchanged = seen == changes + 1;
  seen = changes + 1;
  const long long n = stretch_words();
  // Stretches start at fixed places, so neighbouring positions share one. With n = 8192, positions
  // 1 to 8192 start at 1 and position 8193 starts at 8193.
  const long long first = (pos - 1) / n * n + 1;
  // The file number sits above bit 40 and the start below it. A stretch is stored just for
  // positions up to MRC, a 32-bit word, so the two parts cannot overlap.
  const std::uint64_t key = (static_cast<std::uint64_t>(md) << 40) | static_cast<std::uint64_t>(first);
  if (const auto it = t.stretches.find(key); it != t.stretches.end()) {
    if (it->second.changes == changes && pos - first < static_cast<long long>(it->second.words.size())) {
      value = it->second.words[static_cast<std::size_t>(pos - first)];
      return true;
    }
    // The stretch was read before a change of the file, or it ends before pos. Its length must
    // leave the total before it is erased, or the limit below would count words no longer held.
    t.words -= static_cast<long long>(it->second.words.size());
    t.stretches.erase(it);
  }
  const int J = 19 * md;
  const long long MRC = W(J + CB_MRC);
  // A position past the written data also returns false, which leaves the answer to the word by
  // word read in read_slot.
  if (!unchanged || W(J + CB_SECTOR) <= 0 || W(J + CB_KMAX) == 0 || pos > MRC) return false;
  // The last stretch of a file is shorter, because it stops at the last written word.
  const long long last = std::min(first + n - 1, MRC);
  // All stretches are let go together rather than one by one. At 8192 words each, 512 of them fit
  // within the limit.
  if (t.words + (last - first + 1) > kTableWordsHeld) {
    t.stretches.clear();
    t.words = 0;
  }
  TableStretch s{changes, std::vector<std::int32_t>(static_cast<std::size_t>(last - first + 1))};
  int ip = static_cast<int>(first);
  MARS02(md, ip, static_cast<int>(s.words.size()), s.words.data());
  // Nothing is stored after a failed read, so a half-filled stretch cannot answer a later lookup.
  if (dhs.IERR < 0) return false;
  value = s.words[static_cast<std::size_t>(pos - first)];
  t.words += static_cast<long long>(s.words.size());
  t.stretches.emplace(key, std::move(s));
  return true;
}

// The table is in CD-array e(1) when that is positive, otherwise in the group's MD-file. The value
// is the address of a record, and callers take 0 or less as an empty slot. The result is false
// when dhs.IERR is negative afterwards, even if it was so on entry.
bool read_slot(const Group& g, long long pos, int& value) {
  value = 0;
  // A local copy is passed because NCDR01 moves its position argument on past the words read.
  int ip = static_cast<int>(pos);
  if (g.e(1) > 0) NCDR01(g.e(1), ip, 1, &value);
  else if (!table_word(g.md(), pos, value)) MARS02(g.md(), ip, 1, &value);
  return dhs.IERR >= 0;
}

// The words reach out as bit patterns, with no conversion between integer and float. With n of 0
// or less nothing is read and the result just reports the present dhs.IERR.
bool read_record_words(const Group& g, int address, int n, float* out) {
  if (n <= 0) return dhs.IERR >= 0;
  int ip = address;
  if (g.cls >= 2) {
    std::vector<std::int32_t> scratch(static_cast<std::size_t>(n));
    MARD02(g.md(), ip, n, scratch.data());
    std::copy(scratch.begin(), scratch.end(), reinterpret_cast<std::int32_t*>(out));
  } else {
    MARS02(g.md(), ip, n, reinterpret_cast<std::int32_t*>(out));
  }
  return dhs.IERR >= 0;
}

// The link in front of the record at `address` of a chained group.
bool read_link(const Group& g, int address, int& link) {
  // Where the link lies depends on the width class. For class 2 and above it is the word just
  // before the record. For class 1 it lies MDIP02 words before, and at least one: with MDIP02
  // giving 4, the record at 101 has its link at 97.
  int ip = g.cls >= 2 ? address - 1 : address - std::max(MDIP02(g.md()), 1);
  if (g.cls >= 2) MARD02(g.md(), ip, 1, &link);
  else MARS02(g.md(), ip, 1, &link);
  return dhs.IERR >= 0;
}

// A record begins with its own length, stored as a float and rounded here to an integer. The
// result means nothing unless ok is true.
int word1(const Group& g, int address, bool& ok) {
  float w = 0.0F;
  ok = read_record_words(g, address, 1, &w);
  return round_word(w);
}

void error_line(const char* routine, int IERR) {
  dhs_print(std::string(" *** ERROR RETURN FROM ") + routine + ", ERROR FLAG =" + icol(IERR, 6));
}

void destroyed_lines(const Group& g, int address, int nw, std::array<int, 3> at) {
  dhs_print("     Record is empty or destroyed. IDGR:" + name8(g.key));
  dhs_print("     POINTER:" + icol(address, 12) + " NWG:" + icol(nw, 8));
  dhs_print("     NREF:" + icol(g.NREF, 4) + " IREF:" + icol(at[0], 8) + icol(at[1], 8) + icol(at[2], 8) + icol(0, 8));
}

// The record's name and first four values after `indent` blanks.
void record_echo(const Group& g, std::span<const float> r, int indent = 19) {
  // A buffer of fewer than four words is filled up with zeros, so the format gets its four values.
  std::string line;
  fio::Writer wr(line, "(A8,1P,4E16.8)");
  wr << std::string_view(name8(g.key));
  for (std::size_t k = 0; k < 4; ++k) wr << (k < r.size() ? r[k] : 0.0F);
  (void)wr.finish();
  dhs_print(std::string(static_cast<std::size_t>(indent), ' ') + line);
}

// Slot address of the reference values at (c1, c2, c3).
long long slot_of(const Group& g, int nref, int c1, int c2, int c3) {
  // The last reference runs fastest, and e(2) is the word before the first slot. With e(2) = 100,
  // n2 = 4 and n3 = 5, the references (2, 3, 1) give 100 + ((1 * 4 + 2) * 5 + 1) = 131. The
  // products are taken in 64 bits.
  const long long n2 = g.e(15), n3 = g.e(16);
  if (nref <= 1) return g.e(2) + static_cast<long long>(c1);
  if (nref == 2) return g.e(2) + (c1 - 1LL) * n2 + c2;
  return g.e(2) + ((c1 - 1LL) * n2 + (c2 - 1)) * n3 + c3;
}

// One step of the walk; false when it is exhausted (the end position then stored).
bool advance(const Group& g) {
  // These are references into the group's entry, so each change below is the stored position of
  // the walk that the next call starts from.
  int& c1 = g.e(5);
  int& c2 = g.e(17);
  int& c3 = g.e(18);
  const int n1 = g.e(4), n2 = g.e(15), n3 = g.e(16);
  const int order = g.e(9);
  if (g.NREF <= 1) {
    // Position 0 means before the first slot. The end puts it back there, so a call after the end
    // starts the group again.
    if (c1 + 1 > g.e(3)) {
      c1 = 0;
      return false;
    }
    ++c1;
    return true;
  }
  if (g.NREF == 2) {
    // Order 2 runs the first reference fastest, and any other order the second. In a table of 2 by
    // 3, order 2 visits (1,1), (2,1), (1,2), while the others visit (1,1), (1,2), (1,3), (2,1). At
    // the end the fast index is left at 0 and the slow one at 1, so the next step gives (1,1)
    // again.
    if (order == 2) {
      if (c2 == 0) c1 = c2 = 1;
      else if (c1 < n1) ++c1;
      else if (c2 < n2) c1 = 1, ++c2;
      else return c1 = 0, c2 = 1, false;
      return true;
    }
    if (c1 == 0) c1 = c2 = 1;
    else if (c2 < n2) ++c2;
    else if (c1 < n1) ++c1, c2 = 1;
    else return c1 = 1, c2 = 0, false;
    return true;
  }
  // Zeros come from a rewind or from the end of an earlier walk. The first step goes to (1,1,1)
  // without a look at the extents, so callers must have made sure that the table has slots.
  const bool start = order == 1 ? c1 == 0 : c2 == 0;
  if (start) {
    c1 = c2 = c3 = 1;
    return true;
  }
  // the indexes from fastest to slowest for each order
  std::array<int*, 3> idx{&c3, &c2, &c1};
  // The extents must stand in the same sequence as the pointers above; a change to one of the
  // arrays needs the same change to the other.
  std::array<int, 3> ext{n3, n2, n1};
  if (order == 2) {
    idx = {&c3, &c1, &c2};
    ext = {n3, n1, n2};
  } else if (order == 3) {
    idx = {&c1, &c2, &c3};
    ext = {n1, n2, n3};
  }
  // This counts like an odometer: the fastest index with room goes up by one, and those faster
  // than it return to 1. In order 1 with extents 2, 2 and 3, (1,2,3) is followed by (2,1,1).
  for (int k = 0; k < 3; ++k) {
    if (*idx[static_cast<std::size_t>(k)] < ext[static_cast<std::size_t>(k)]) {
      ++*idx[static_cast<std::size_t>(k)];
      for (int j = 0; j < k; ++j) *idx[static_cast<std::size_t>(j)] = 1;
      return true;
    }
  }
  c1 = c2 = c3 = 0;
  return false;
}

// Reads the record at `address` (word 1 gives its length) into RECORD, cut to LENREC.
bool read_record(const Group& g, int address, int& NWREC, std::span<float> RECORD, int LENREC, int& IERR,
                 std::array<int, 3> at) {
  // False has two meanings that callers tell apart by IERR: with REC_DESTROYED the message is
  // already printed, and with any other value a transfer failed and the caller reports it.
  bool ok = true;
  int nw = word1(g, address, ok);
  if (ok && nw < 1) {
    NWREC = nw;
    IERR = REC_DESTROYED;
    destroyed_lines(g, address, nw, at);
    return false;
  }
  if (ok) {
    // Neither LENREC nor the true size of the buffer may be passed. With LENREC 100, a buffer of
    // 80 and a record of 120 words, 80 are read.
    const int room = std::min(LENREC, static_cast<int>(RECORD.size()));
    if (room < nw) {
      // This replaces a chain status set by the caller. The next link is already in the group's
      // entry, so GREC73 still goes on with the chain.
      IERR = REC_CUT;
      nw = room;
    }
    NWREC = nw;
    ok = read_record_words(g, address, nw, RECORD.data());
  }
  return ok;
}

}  // namespace

// Reads the next record of the group: the pending record of a chain if there is one, otherwise the
// one at the next filled slot. For a database input, transfer alters just the routine name in
// messages and the indent of the echo.
void grec_named(std::string& NAME, int& NWREC, std::span<float> RECORD, int LENREC, int& IERR, bool transfer) {
  IERR = 0;
  const std::string_view type = input_type();
  if (type == "FORMATTED" || type == "UNFORMATTED") return grec_sequential(NAME, NWREC, RECORD, LENREC, IERR, transfer);
  const char* routine = transfer ? "GREC73_R" : "GREC73";
  if (refused(routine, IERR)) return;
  if (records.print_level >= 4) dhs_print("     " + std::string(routine) + ", IDGR: " + name8(group_key(NAME)));
  Group g;
  int st = 0;
  if (!find(NAME, g, st)) {
    IERR = REC_NO_TABLE;
    if (records.print_level >= 1) dhs_print("     Pointer table does not exist. IDGR: " + name8(g.key));
    return;
  }
  int address = 0;
  if (g.IREC == 5 && g.e(8) > 0) {
    // The link is counted before it is followed, so damaged links that form a loop end here
    // instead of returning records for ever.
    if (++g.links() > g.max_links()) {
      IERR = REC_DESTROYED;
      destroyed_lines(g, g.e(8), 0, {g.e(5), g.e(17), g.e(18)});
      // With the pending link cleared, the next call leaves this chain and goes on to the next
      // slot.
      g.e(8) = 0;
      return error_line(routine, IERR);
    }
    address = g.e(8);
  } else {
    // This check must come before advance, whose first step does not test the extents and would
    // give a slot of a table without any.
    if (g.NREF >= 2 && g.e(4) < 1) {
      IERR = REC_TABLE_TEMPORARY;
      if (records.print_level >= 1) dhs_print("     Pointer table is temporary and not completed. " + name8(g.key));
      return;
    }
    // Empty slots are passed over within one call: with slots 0, 0, 501 the walk stops at the
    // third and reads the record at 501.
    for (;;) {
      if (!advance(g)) {
        IERR = REC_END_OF_GROUP;
        if (records.print_level >= 1) dhs_print("     End of data group type. " + name8(g.key));
        return;
      }
      int value = 0;
      if (!read_slot(g, slot_of(g, g.NREF, g.e(5), g.e(17), g.e(18)), value)) {
        IERR = REC_TABLE_READ;
        dhs_print("     Error reading pointer table.");
        return error_line(routine, IERR);
      }
      if (value > 0) {
        address = value;
        // A new chain starts here, so its links are counted from zero.
        g.links() = 0;
        break;
      }
    }
  }
  if (g.IREC == 5) {
    int link = 0;
    if (!read_link(g, address, link)) {
      IERR = REC_FILE_READ;
      dhs_print("     Error reading addressable results file. " + name8(g.key));
      return error_line(routine, IERR);
    }
    // The link is stored before the record is read, so a destroyed record does not stop the walk:
    // the next call goes on with the record after it. A negative link ends the chain as 0 does.
    g.e(8) = std::max(link, 0);
    IERR = link > 0 ? REC_CHAIN_MORE : REC_CHAIN_LAST;
  }
  if (!read_record(g, address, NWREC, RECORD, LENREC, IERR, {g.e(5), g.e(17), g.e(18)})) {
    if (IERR != REC_DESTROYED) {
      IERR = REC_FILE_READ;
      dhs_print("     Error reading addressable results file. " + name8(g.key) + icol(g.NREF, 8) + icol(g.IREC, 8) +
                icol(g.IND, 8) + icol(g.e(5), 8));
    }
    return error_line(routine, IERR);
  }
  TEXT_WORD_ORDER(g.key, g.md(), RECORD, NWREC);
  if (records.print_level >= 4) record_echo(g, RECORD, transfer ? 21 : 19);
}

void GREC73(std::string& NAME, int& NWREC, std::span<float> RECORD, int LENREC, int& IERR) {
  grec_named(NAME, NWREC, RECORD, LENREC, IERR, false);
}

namespace {

// The slot of IREF(1..nref) after the range checks of GRES73 and GREM73; 0 outside (IERR 7305).
long long checked_slot(const Group& g, int nref, std::span<const int> IREF, int& IERR) {
  // A reference missing from a short IREF counts as 0, which lies outside the ranges below, so it
  // is refused and not read past the end of the span.
  auto r = [&](int k) { return k <= static_cast<int>(IREF.size()) ? IREF[static_cast<std::size_t>(k - 1)] : 0; };
  bool inside = false;
  if (nref <= 1) inside = g.e(3) > 0 && r(1) >= 1 && r(1) <= g.e(3);
  else if (nref == 2) inside = r(1) >= 1 && r(1) <= g.e(4) && r(2) >= 1 && r(2) <= g.e(15);
  else inside = r(1) >= 1 && r(1) <= g.e(4) && r(2) >= 1 && r(2) <= g.e(15) && r(3) >= 1 && r(3) <= g.e(16);
  if (!inside) {
    IERR = REC_OUTSIDE_TABLE;
    if (records.print_level >= 1) {
      std::string l = "     Reference outside pointer table. IDGR:" + name8(g.key) + " NREF:" + icol(nref, 4) + " IREF:";
      for (int k = 1; k <= 4; ++k) l += icol(k <= std::max(nref, 1) ? r(k) : 0, 8);
      dhs_print(l);
    }
    return 0;
  }
  // The walk is moved to the slot asked for, even if it proves empty, so a later GREC73 goes on
  // from there and not from its earlier place.
  g.e(5) = r(1);
  if (nref >= 2) g.e(17) = r(2);
  if (nref == 3) g.e(18) = r(3);
  return slot_of(g, nref, r(1), r(2), r(3));
}

// An empty slot is an ordinary answer: IERR tells the caller, and a line is printed from print
// level 1 upwards.
void missing_record(const Group& g, int nref, std::span<const int> IREF, int& IERR) {
  IERR = REC_NOT_EXISTING;
  if (records.print_level < 1) return;
  std::string l = "     Record does not exist. IDGR:" + name8(g.key) + " NREF:" + icol(nref, 4) + " IREF:";
  for (int k = 0; k < 4; ++k) l += icol(k < std::max(nref, 1) && k < static_cast<int>(IREF.size()) ? IREF[static_cast<std::size_t>(k)] : 0, 8);
  dhs_print(l);
}

}  // namespace

void GRES73(std::string_view NAME, int& NWREC, std::span<const int> IREF, int NREF, std::span<float> RECORD,
            int LENREC, int& IERR) {
  IERR = 0;
  if (refused("GRES73", IERR)) return;
  Group g;
  int st = 0;
  // The search comes before the print of the input because it also fills in g.key.
  const bool found = find(NAME, g, st);
  if (records.print_level >= 4) {
    std::string l = "     GRES73, IDGR: " + name8(g.key);
    for (int k = 0; k < std::max(NREF, 1) && k < static_cast<int>(IREF.size()); ++k) l += icol(IREF[static_cast<std::size_t>(k)], 8);
    dhs_print(l);
  }
  if (!found) {
    IERR = REC_NO_TABLE;
    if (records.print_level >= 1) dhs_print("     Pointer table does not exist, IDGR:" + name8(g.key));
    return;
  }
  // A wrong count brings a warning, and the group's own count is used. Values too many are
  // ignored, and values too few count as 0 and are refused by checked_slot. A group with count 0
  // keeps the caller's.
  int nref = NREF;
  if (NREF != g.NREF && g.NREF > 0) {
    dhs_print("     Wrong number of Reference values. IDGR:" + name8(g.key) + " NIREF:" + icol(NREF, 4) + " NREF:" +
              icol(g.NREF, 4));
    nref = g.NREF;
  }
  const long long pos = checked_slot(g, nref, IREF, IERR);
  if (pos == 0) return;
  int address = 0;
  if (!read_slot(g, pos, address)) {
    IERR = REC_TABLE_READ;
    dhs_print("     Error reading from pointer table.");
    return error_line("GRES73", IERR);
  }
  if (address <= 0) return missing_record(g, nref, IREF, IERR);
  if (g.IREC == 5) {
    int link = 0;
    if (!read_link(g, address, link)) {
      IERR = REC_FILE_READ;
      dhs_print("     Error reading from results file.");
      return error_line("GRES73", IERR);
    }
    // The link is left as the pending one, so GREC73 calls after this one read the rest of the
    // chain from its second record.
    g.e(8) = std::max(link, 0);
    g.links() = 0;
    IERR = link > 0 ? REC_CHAIN_MORE : REC_CHAIN_LAST;
  }
  const std::array<int, 3> at = {g.e(5), g.e(17), g.e(18)};
  if (!read_record(g, address, NWREC, RECORD, LENREC, IERR, at)) {
    if (IERR != REC_DESTROYED) {
      IERR = REC_FILE_READ;
      dhs_print("     Error reading from results file.");
    }
    return error_line("GRES73", IERR);
  }
  // the reference values stored in the record must be the ones asked for
  auto stored = [&](int w) { return w <= NWREC ? round_word(RECORD[static_cast<std::size_t>(w - 1)]) : 0; };
  // The first reference is in word 2, or word 3 when IREC is 3; the second in word 3, or word 6
  // when IREC is 5; the third in word 4. LENREC must reach the words compared: one beyond NWREC
  // counts as 0, which no accepted reference equals.
  std::array<int, 3> words = {g.IREC == 3 ? 3 : 2, g.IREC == 5 ? 6 : 3, 4};
  bool same = true;
  for (int k = 0; k < std::min(nref, g.NREF) && k < 3; ++k)
    if (stored(words[static_cast<std::size_t>(k)]) != (k < static_cast<int>(IREF.size()) ? IREF[static_cast<std::size_t>(k)] : 0))
      same = false;
  if (!same) {
    IERR = REC_DESTROYED;
    destroyed_lines(g, address, NWREC, at);
    std::string l;
    fio::Writer wr(l, "(5X,'RECORD:',1P,6E12.4)");
    for (int k = 0; k < std::min(NWREC, 6); ++k) wr << RECORD[static_cast<std::size_t>(k)];
    (void)wr.finish();
    dhs_print(l);
    return error_line("GRES73", IERR);
  }
  TEXT_WORD_ORDER(g.key, g.md(), RECORD, NWREC);
  if (records.print_level >= 3) record_echo(g, RECORD);
}

// Reads from word IFIRST of a record on, counted from 1. Just the record the slot points to is
// reached; the links of a chain are neither followed nor stored for GREC73.
void grem_named(std::string_view NAME, int& NWREC, std::span<const int> IREF, int NREF, int IFIRST,
                std::span<float> RECORD, int LENREC, int& IERR, bool transfer) {
  IERR = 0;
  const std::string_view type = input_type();
  if (type == "FORMATTED" || type == "UNFORMATTED")
    return grem_sequential(NAME, NWREC, IFIRST, RECORD, LENREC, IERR, transfer);
  const char* routine = transfer ? "GREM73_R" : "GREM73";
  if (refused(routine, IERR)) return;
  Group g;
  int st = 0;
  const bool found = find(NAME, g, st);
  if (records.print_level >= 4) dhs_print("     GREM73, IDGR: " + name8(g.key));
  if (!found) {
    IERR = REC_NO_TABLE;
    if (records.print_level >= 1) dhs_print("     Pointer table does not exist, IDGR: " + name8(g.key));
    return;
  }
  if (NREF == 2 && g.e(4) < 1) {
    IERR = REC_TABLE_TEMPORARY;
    if (records.print_level >= 1) dhs_print("     Pointer table is temporary and not completed. " + name8(g.key));
    return;
  }
  // Here the caller's count, held within 0 to 3, chooses the slot formula, so unlike in GRES73 it
  // has to agree with the group's.
  const long long pos = checked_slot(g, std::clamp(NREF, 0, 3), IREF, IERR);
  if (pos == 0) return;
  int address = 0;
  if (!read_slot(g, pos, address)) {
    IERR = REC_TABLE_READ;
    dhs_print("     Error reading from pointer table. IDGR: " + name8(g.key));
    return error_line(routine, IERR);
  }
  if (address <= 0) return missing_record(g, NREF, IREF, IERR);
  bool ok = true;
  const int nw = word1(g, address, ok);
  if (ok && nw < 1) {
    IERR = REC_DESTROYED;
    destroyed_lines(g, address, nw, {g.e(5), g.e(17), g.e(18)});
    return error_line(routine, IERR);
  }
  if (ok && nw < IFIRST) {
    // NWREC gives the full length of the record here, so the caller can learn where it ends.
    NWREC = nw;
    IERR = REC_OUTSIDE_RECORD;
    if (records.print_level >= 1)
      dhs_print("     Pointer is outside record size. " + name8(g.key) + icol(IREF.empty() ? 0 : IREF[0], 8) + icol(IFIRST, 8));
    return;
  }
  if (ok) {
    // For a record of 10 words and IFIRST 4, seven words are read from address + 3. With IFIRST 10
    // one word is left, and 11 was refused above.
    int count = nw - IFIRST + 1;
    const int room = std::min(LENREC, static_cast<int>(RECORD.size()));
    if (room < count) {
      IERR = REC_CUT;
      count = room;
    }
    NWREC = count;
    ok = read_record_words(g, address + IFIRST - 1, count, RECORD.data());
  }
  if (!ok) {
    IERR = REC_FILE_READ;
    dhs_print("     Error reading from results file. IDGR: " + name8(g.key) + icol(IFIRST, 8) + icol(LENREC, 8));
    return error_line(routine, IERR);
  }
  if (records.print_level >= 4) record_echo(g, RECORD);
}

void GREM73(std::string_view NAME, int& NWREC, std::span<const int> IREF, int NREF, int IFIRST,
            std::span<float> RECORD, int LENREC, int& IERR) {
  grem_named(NAME, NWREC, IREF, NREF, IFIRST, RECORD, LENREC, IERR, false);
}

void GNRC73(std::string_view NAME, int& NREC, std::span<int> NSIZE, int& NREF, int& IERR) {
  IERR = 0;
  NREC = 0;
  if (input_type() != "DAKROL") {
    IERR = REC_IMPOSSIBLE_FILE_TYPE;
    dhs_print(" *** ERROR GNRC73, FLAG=" + icol(IERR, 6) + " Impossible file type for operation.");
    return;
  }
  Group g;
  // The status of the search goes straight to IERR, as it separates a known group without a table
  // from an unknown name.
  const bool found = find(NAME, g, IERR);
  NREF = g.NREF;
  auto set_size = [&](int k, int v) {
    if (k < static_cast<int>(NSIZE.size())) NSIZE[static_cast<std::size_t>(k)] = v;
  };
  if (!found) {
    if (IERR == REC_NO_TABLE) {
      if (records.print_level >= 1) dhs_print(" No records of type " + name8(g.key));
      for (int k = 0; k < std::max(NREF, 1); ++k) set_size(k, 0);
    } else {
      if (records.print_level >= 1) dhs_print(" Unknown data group type " + name8(g.key));
      set_size(0, 0);
    }
    return;
  }
  // These are the sizes to be counted, whereas slot_of steps by e(15) and e(16). Lines can
  // therefore be shorter than their distance in the table, and the slots between them are not
  // read.
  const int e1 = g.e(3), e2 = g.NREF >= 2 ? g.e(13) : 1, e3 = g.NREF == 3 ? g.e(14) : 1;
  set_size(0, e1);
  if (g.NREF >= 2) set_size(1, e2);
  if (g.NREF == 3) set_size(2, e3);
  std::vector<std::int32_t> run(kRun);
  const long long limit = g.max_links();
  // the positive slots of one line of `n` slots from `first`, in runs of at most 300
  auto count_line = [&](long long first, int n) {
    // A line of 700 slots is read as 300, 300 and 100.
    for (int k0 = 0; k0 < n; k0 += kRun) {
      const int c = std::min(kRun, n - k0);
      int ip = static_cast<int>(first + k0);
      if (g.e(1) > 0) NCDR01(g.e(1), ip, c, run.data());
      else MARS02(g.md(), ip, c, run.data());
      if (dhs.IERR < 0) {
        IERR = REC_TABLE_READ;
        dhs_print(" *** ERROR GNRC73, FLAG=" + icol(IERR, 6) + "     Error reading pointer table.");
        return false;
      }
      for (int q = 0; q < c; ++q) {
        const int a = run[static_cast<std::size_t>(q)];
        if (a <= 0) continue;
        ++NREC;
        if (g.IREC != 5) continue;
        long long links = 0;
        // The record at the slot is already counted, so each positive link adds one more: a slot
        // whose chain has three records adds 3 to NREC.
        for (int at = a, link = 0; read_link(g, at, link) && link > 0; at = link) {
          if (++links > limit) {
            IERR = REC_DESTROYED;
            destroyed_lines(g, a, 0, {0, 0, 0});
            return false;
          }
          ++NREC;
        }
      }
    }
    return true;
  };
  if (g.NREF == 0) {
    // Without reference values no slots are read: e(3) is itself the number of records.
    NREC = e1;
  } else if (g.NREF == 1) {
    if (e1 > 0 && !count_line(slot_of(g, 1, 1, 0, 0), e1)) return;
  } else if (g.NREF == 2) {
    for (int i = 1; i <= e1 && e2 > 0; ++i)
      if (!count_line(slot_of(g, 2, i, 1, 0), e2)) return;
  } else {
    for (int i = 1; i <= e1; ++i)
      for (int j = 1; j <= e2 && e3 > 0; ++j)
        if (!count_line(slot_of(g, 3, i, j, 1), e3)) return;
  }
  if (records.print_level >= 4) {
    std::string l = "     GNRC73, IDGR: " + name8(g.key) + " NREC:" + icol(NREC, 8) + " IREF:";
    for (int k = 0; k < std::max(g.NREF, 1) && k < static_cast<int>(NSIZE.size()); ++k) l += icol(NSIZE[static_cast<std::size_t>(k)], 8);
    dhs_print(l);
  }
}

void DB_REWIND_GROUP(std::string_view NAME, int IORDER, int& IERR) {
  IERR = 0;
  if (input_type() != "DAKROL") return;
  // An order other than 0 is kept for the input as a whole even when the group below is not found;
  // 0 leaves both stored orders as they are.
  if (IORDER != 0) records.walk_order = IORDER;
  Group g;
  int st = 0;
  if (!find(NAME, g, st)) {
    IERR = REC_NO_TABLE;
    if (records.print_level >= 1) dhs_print("     Pointer table does not exist, IDGR:" + name8(g.key));
    return;
  }
  if (IORDER != 0) g.e(9) = IORDER;
  if (g.e(3) == 0) {
    IERR = REC_END_OF_GROUP;
    if (records.print_level >= 1) dhs_print("     End of data group type. " + name8(g.key));
    return;
  }
  // Zero means before the first slot for advance. The pending link must go too, or the next GREC73
  // would continue the old chain instead of starting at the first slot.
  g.e(5) = g.e(8) = 0;
  if (g.NREF >= 2) g.e(17) = 0;
  if (g.NREF == 3) g.e(18) = 0;
  g.links() = 0;
}

void TEXT_WORD_ORDER(std::string_view NAME, int IFILE, std::span<float> RECORD, int NWREC) {
  if (DHS_PARAM(0, IFILE) < 1) return;
  const std::string_view key = group_key(NAME);
  // The word, counted from 1, where the first text block begins; 0 marks a group without text,
  // which is left as it is.
  int start = 0;
  if (key == "DATE" || key == "TEXT") start = 6;
  else if (predefined_group_code(key) == 41) start = 5;
  if (start == 0) return;
  const int n = std::min(NWREC, static_cast<int>(RECORD.size()));
  for (int k = start; k <= n;) {
    auto* w = reinterpret_cast<std::int32_t*>(RECORD.data() + (k - 1));
    // The head of a block holds the number of its words, itself included, in its remainder by 256.
    // A head of 2563 gives 3: two text words follow, and the next head is three words on.
    const int count = w[0] % 256;
    if (count < 1) break;  // a block that cannot advance ends the repair
    // CIO_TRANSFER turns round the bytes of every word it reads from a file in the other order,
    // which is right for numbers but reverses characters, so text is turned back here. The head is
    // a number and stays. The second bound stops at the end of a cut record.
    for (int j = 1; j < count && k + j <= n; ++j) w[j] = static_cast<std::int32_t>(__builtin_bswap32(static_cast<std::uint32_t>(w[j])));
    k += count;
  }
}

float MACHINE_CONSTANT(int I) {
  switch (I) {
    // Bit patterns give the exact values whatever the compiler does with decimal constants. This
    // one is the next float above 2^-126, the smallest normal number.
    case 1: return std::bit_cast<float>(0x00800001U);
    case 2: return std::bit_cast<float>(0x7F000000U);  // 2^127
    case 3: return std::bit_cast<float>(0x33800000U);  // 2^-24
    case 4: return std::bit_cast<float>(0x34000000U);  // 2^-23
    case 5: return std::bit_cast<float>(0x3E9A2099U);
    default: return 0.0F;
  }
}

}  // namespace kelvo::database
