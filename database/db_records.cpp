// Records on a database output: the slot of a record in its group's pointer table, the area it
// gets from the area allocation (chunks per group for two-reference groups, a chain link in
// front of each record of a chained group), its words written through the word transfer; the
// continuation and enlargement of a record (PREM73); the open of a database file (OPEN73) and
// the control-area scan of the record layer's set-up.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "database/accounts.hpp"
#include "database/areas.hpp"
#include "database/detail.hpp"
#include "database/dhs.hpp"
#include "database/dhs_system.hpp"
#include "database/md_files.hpp"
#include "database/records.hpp"
#include "database/records_detail.hpp"
#include "database/toolkit.hpp"
#include "services/files.hpp"

namespace kelvo::database {

namespace {
using detail::icol;
using Words = std::vector<std::int32_t>;
// Words copied per round when prem_database moves a record to a larger area. The buffer has this
// fixed size, so a record of whatever length needs no buffer of its own length.
constexpr int kMovePiece = 300;

// Entries past the end of r print as 0, so a caller may ask for more values than it holds, as with
// max(NREF, 1) and an empty IREF.
std::string refs_text(std::span<const int> r, int n, int width = 8) {
  std::string s;
  for (int k = 0; k < n; ++k) s += icol(k < static_cast<int>(r.size()) ? r[static_cast<std::size_t>(k)] : 0, width);
  return s;
}

// -7319 for a write-protected file, else `code` with its line.
int write_failure(int code, const char* line) {
  // The line is printed only when `code` comes back unchanged; a write-protected file gets its own
  // code and no text from here.
  const int st = write_protected_or(code);
  if (st == code) dhs_print(line);
  return st;
}

// One record's place on the database output: the group, its slot and the record's words.
struct Place {
  std::string key;
  int IND = 0, NREF = 0, IREC = 0;
  int cls = 1;
  std::array<int, 3> ref{};
  long long POS = 0;
  // Lets read_slot answer 0 without touching the table, for slots that have not been filled yet.
  bool empty = false;   // the slot is known to be empty (temporary tables)

  // Word k of the group. As used here: 1 the CD-array (if positive), 2 the position just before
  // the first slot, 3, 13 and 14 the highest references so far, 4, 15 and 16 the table sizes, 5,
  // 17 and 18 the latest references, 6 the MD-file, 7 the type code, 8 a remembered position. IND
  // must be set before any call.
  int& e(int k) const { return group_word(IND, k); }
  bool temporary() const { return e(4) == -1; }
  int md() const { return e(6); }
};

// Reads the slot; false with IERR -7324 on failure.
bool read_slot(const Place& p, int& value, int& IERR) {
  value = 0;
  if (p.empty) return true;
  // A positive word 1 puts the pointer table in a CD-array; otherwise the same position counts
  // words on the MD-file.
  if (p.e(1) > 0) {
    int ip = static_cast<int>(p.POS);
    NCDR01(p.e(1), ip, 1, &value);
  } else {
    (void)read_md(p.md(), static_cast<int>(p.POS), 1, &value);
  }
  if (dhs.IERR >= 0) return true;
  IERR = REC_TABLE_READ;
  dhs_print("     Error reading from pointer table.");
  return false;
}

// Stores a record address in the slot at p.POS, so pres_position or its equivalent must have run
// first. The table is chosen as in read_slot, except that a group with neither array nor file gets
// no write.
bool write_slot(const Place& p, int address, int& IERR) {
  const std::int32_t a = address;
  if (p.e(1) > 0) {
    int ip = static_cast<int>(p.POS);
    NCDW01(p.e(1), ip, 1, &a);
  } else if (p.md() > 0) {
    (void)write_md(p.md(), static_cast<int>(p.POS), 1, &a);
  }
  if (dhs.IERR >= 0) return true;
  IERR = write_failure(REC_TABLE_WRITE, "     Error writing to pointer table.");
  return false;
}

// The item width of the output file: addresses of width-class-2 records count items of it.
int item_words(const Place& p) { return p.cls >= 2 ? std::max(MDPR02(p.md()), 1) : 1; }

// An area of nw words for the record (group of the first reference value for chunks), as the
// address the record's words are written at (items for width class 2); 0 with IERR on failure.
int new_area(const Place& p, int nw, bool chunk, int& IERR) {
  int address = 0;
  const int g = item_words(p);
  if (chunk && p.cls == 1) {
    int st = 0;
    // Chunks are kept per first reference value, so records sharing p.ref[0] draw on the same
    // chunks. Width class 2 takes the plain allocation even when `chunk` is set.
    CHNK73(p.key, p.ref[0], 0, p.md(), address, nw, st);
    if (st < 0) {
      IERR = st;
      return 0;
    }
  } else {
    int f = p.md();
    address = IAMS03(f, nw * g);
  }
  if (dhs.IERR < 0 || address <= 0) {
    IERR = write_failure(REC_RECORD_ALLOCATION, "     Error in allocation of result file record.");
    return 0;
  }
  // A positive flag is not a failure here. It is cleared because pres_append declines its fast
  // path for any nonzero dhs.IERR.
  if (dhs.IERR > 0) dhs.IERR = 0;
  // Turns a word address into an item address: with g = 2, word 5 becomes item (5 - 1) / 2 + 1 =
  // 3; with g = 1 it is unchanged. The division drops a remainder, so the result is exact only for
  // an area starting on an item boundary.
  return (address - 1) / g + 1;
}

// Writes the bit patterns of the floats without numeric conversion. Width class 2 goes through a
// zero-filled scratch array and is limited to WIDE_SCRATCH_WORDS; n <= 0 succeeds without a write.
bool write_words(const Place& p, int address, int n, const float* w, int& IERR) {
  if (n <= 0) return true;
  int ip = address;
  if (p.cls >= 2) {
    std::array<std::int32_t, WIDE_SCRATCH_WORDS> scratch{};
    std::copy_n(reinterpret_cast<const std::int32_t*>(w), std::min(n, WIDE_SCRATCH_WORDS), scratch.begin());
    MAWT02(p.md(), ip, std::min(n, WIDE_SCRATCH_WORDS), scratch.data());
  } else {
    MAWS02(p.md(), ip, n, reinterpret_cast<const std::int32_t*>(w));
  }
  if (dhs.IERR >= 0) return true;
  IERR = write_failure(REC_FILE_WRITE, "     Error writing to addressable results file.");
  return false;
}

// Sets no record-layer code and prints nothing, so each caller picks the IERR and message that
// suit what it was reading.
bool read_words(const Place& p, int address, int n, std::int32_t* w) {
  int ip = address;
  if (p.cls >= 2) MARD02(p.md(), ip, n, w);
  else MARS02(p.md(), ip, n, w);
  return dhs.IERR >= 0;
}

// The chain link in front of the record at `address`.
int link_address(const Place& p, int address) { return p.cls >= 2 ? address - 1 : address - std::max(MDIP02(p.md()), 1); }

// Success returns true but leaves IERR at REC_OUTSIDE_TABLE, as a notice that the table had to
// grow; callers continue on the return value, not on IERR.
bool enlarge(Place& p, std::vector<int> sizes, int& IERR) {
  int st = 0;
  ptab_database(p.key, sizes, p.e(7), st);
  if (st < 0 || dhs.IERR < 0) {
    IERR = st < 0 ? st : REC_TABLE_WRITE;
    return false;
  }
  IERR = REC_OUTSIDE_TABLE;
  return true;
}

// The callers raise the highest-reference words of the group first and call this afterwards, so
// that PHED73 finds the new values.
bool header(Place& p, int& IERR) {
  int st = 0;
  PHED73(p.key, p.IND, p.NREF, st);
  if (st < 0 || dhs.IERR < 0) {
    IERR = st < 0 ? st : REC_TABLE_WRITE;
    return false;
  }
  return true;
}

void reference_not_positive(const Place& p, int& IERR) {
  IERR = REC_REFERENCE_NOT_POSITIVE;
  dhs_print("     Reference is zero or negative. IDGR:" + name8(p.key) + "  NREF:" + icol(p.NREF, 8) + "  IREF:" +
            refs_text(p.ref, 3));
}

void corrupted(const Place& p, int& IERR) {
  IERR = REC_TABLE_CORRUPTED;
  corrupted_table_lines(p.key, p.IND);
}

// The slot position of the record for PRES73 (step 3); false on an error.
bool pres_position(Place& p, int& IERR) {
  auto& e = p;
  const bool extended_line = records.print_level > 0;
  auto extended = [&] {
    if (extended_line) dhs_print("     Pointer table extended." + name8(p.key) + icol(p.NREF, 8));
  };
  if (p.NREF == 1) {
    const int r = p.ref[0];
    if (r < 1) return reference_not_positive(p, IERR), false;
    if (p.temporary()) {
      const int nwtab = e.e(3);
      if (r > nwtab) {
        // Slots skipped by a jump in the references are filled with 0, meaning no record. With 5
        // slots in use and r = 9, slots 6 to 8 are filled (gap = 3). Without this a later lookup
        // could take leftover words for addresses.
        int ip = e.e(2) + nwtab + 1;
        const int gap = r - nwtab - 1;
        if (gap > 0) CDAC01(e.e(1), ip, gap, 0);
        p.empty = true;
      }
    } else {
      if (e.e(4) < r) {
        if (!enlarge(p, {r}, IERR)) return false;
        extended();
      }
      // Word 4 is the room in the table and word 3 the part in use, so a reference can fit without
      // enlargement and still raise the mark that the header must carry.
      if (e.e(3) < r) {
        e.e(3) = r;
        if (!header(p, IERR)) return false;
      }
    }
    p.POS = static_cast<long long>(e.e(2)) + r;
    e.e(3) = std::max(e.e(3), r);
    e.e(5) = r;
    return true;
  }
  if (p.NREF == 2 || p.NREF == 3) {
    const int n = p.NREF;
    for (int k = 0; k < n; ++k)
      if (p.ref[static_cast<std::size_t>(k)] < 1) return reference_not_positive(p, IERR), false;
    if (e.e(4) < -1) return corrupted(p, IERR), false;
    const int r1 = p.ref[0], r2 = p.ref[1], r3 = n == 3 ? p.ref[2] : 1;
    if (p.temporary()) {
      // A temporary table with two or three references is filled in the order of writing, not by
      // reference value: word 5 counts the slots, and the references only raise the maxima.
      e.e(5) += 1;
      p.POS = static_cast<long long>(e.e(2)) + e.e(5);
      p.empty = true;
      e.e(3) = std::max(e.e(3), r1);
      e.e(13) = std::max(e.e(13), r2);
      if (n == 3) e.e(14) = std::max(e.e(14), r3);
      return true;
    }
    const int n1 = e.e(4), n2 = e.e(15), n3 = e.e(16);
    if (r1 > n1 || r2 > n2 || (n == 3 && r3 > n3)) {
      // Each dimension is the larger of the old size and the new reference, so growing in one
      // direction never shrinks another.
      std::vector<int> sizes = {std::max(r1, n1), std::max(r2, n2)};
      if (n == 3) sizes.push_back(std::max(r3, n3));
      if (!enlarge(p, sizes, IERR)) return false;
      extended();
    }
    if (r1 > e.e(3) || r2 > e.e(13) || (n == 3 && r3 > e.e(14))) {
      e.e(3) = std::max(e.e(3), r1);
      e.e(13) = std::max(e.e(13), r2);
      if (n == 3) e.e(14) = std::max(e.e(14), r3);
      if (!header(p, IERR)) return false;
    }
    // The sizes are read again instead of reusing n2 and n3, because an enlargement may have
    // changed them and every slot position depends on them.
    const long long s2 = e.e(15), s3 = e.e(16);
    // The last reference varies fastest. With s2 = 10, references (3, 4) give slot 2 * 10 + 4 =
    // 24; with s3 = 5 as well, (3, 4, 2) gives (2 * 10 + 3) * 5 + 2 = 117.
    p.POS = n == 2 ? e.e(2) + (r1 - 1LL) * s2 + r2 : e.e(2) + ((r1 - 1LL) * s2 + (r2 - 1)) * s3 + r3;
    e.e(5) = r1;
    e.e(17) = r2;
    if (n == 3) e.e(18) = r3;
    return true;
  }
  // no reference values: the records are numbered in the order of writing
  if (records.print_level > 1) dhs_print("     PRES73, IDGR: " + name8(p.key));
  const int k = e.e(3) + 1;
  e.e(5) = k;
  if (e.e(4) == 0) return corrupted(p, IERR), false;
  if (p.temporary()) {
    p.empty = true;
  } else if (e.e(4) < k) {
    if (!enlarge(p, {k}, IERR)) return false;
    extended();
    e.e(3) = k;
    if (!header(p, IERR)) return false;
  }
  p.POS = static_cast<long long>(e.e(2)) + k;
  e.e(3) = std::max(e.e(3), k);
  return true;
}

// Refuses to write a record a second time. The pres_database path returns right after it, without
// the error lines of pres_error, and a negative print level silences it altogether.
void established(const Place& p, int value, int& IERR) {
  IERR = REC_ESTABLISHED;
  if (records.print_level < 0) return;
  dhs_print("     Record is already established. IDGR:" + name8(p.key) + icol(p.NREF, 8) + refs_text(p.ref, 3) +
            icol(p.IND, 8));
  dhs_print(std::string(20, ' ') + icol(p.e(1), 16) + icol(p.md(), 16) + icol(p.POS, 16) + icol(value, 16));
}

// The address of a new record of a chained group behind the slot's chain (or a new chain).
int chain_record(Place& p, int value, int nw, int& IERR) {
  // Size of the chain link in address units: one item in width class 2, otherwise MDIP02 words.
  const int M = p.cls >= 2 ? 1 : std::max(MDIP02(p.md()), 1);
  const std::int32_t zero = 0;
  // Allocates link and record together and returns the address behind the link: with M = 2 and an
  // area at 101, the record starts at 103. Zero still means failure.
  auto fresh = [&]() {
    const int start = new_area(p, nw + M, false, IERR);
    return start > 0 ? start + M : 0;
  };
  const bool table_chain = !(p.NREF >= 2 && (p.e(4) <= 0 || p.e(4) < -1));
  if (value > 0 && table_chain) {
    // Upper limit for the walk, taken from a control word of the MD-file: a value of 1000 gives
    // 501. A damaged chain that leads back into itself then ends in REC_CHAIN_ERROR instead of
    // looping forever.
    const long long max_links = std::max(W(19 * p.md() + CB_MRC), 0) / 2 + 1;
    int last = value;
    std::int32_t link = 0;
    for (long long n = 0;; ++n) {
      if (n > max_links) {
        IERR = REC_CHAIN_ERROR;
        dhs_print("     Error in chaining of records. IDGR:" + name8(p.key) + icol(value, 8) + icol(last, 8));
        return 0;
      }
      if (!read_words(p, link_address(p, last), 1, &link)) {
        IERR = REC_TABLE_READ;
        dhs_print("     Error reading from pointer table.");
        return 0;
      }
      // A zero link marks the end of the chain, and `last` then holds the record to append to.
      if (link == 0) break;
      last = link;
    }
    // The area is taken before any link is changed, so a failed allocation leaves the existing
    // chain as it was.
    const int address = fresh();
    if (address == 0) return 0;
    int ip = link_address(p, last);
    const std::int32_t a = address;
    if (p.cls >= 2) MAWT02(p.md(), ip, 1, &a);
    else MAWS02(p.md(), ip, 1, &a);
    // The new record becomes the end of the chain. Its link must be zeroed explicitly, since the
    // walk above stops at nothing else.
    ip = link_address(p, address);
    if (p.cls >= 2) MAWT02(p.md(), ip, 1, &zero);
    else MAWS02(p.md(), ip, 1, &zero);
    if (dhs.IERR < 0) {
      IERR = write_failure(REC_TABLE_WRITE, "     Error writing to pointer table.");
      return 0;
    }
    // Word 8 now holds the position of the link that points to the new record; the slot itself
    // still leads to the first record of the chain.
    p.e(8) = link_address(p, last);
    return address;
  }
  if (value < 0 && p.NREF == 1) {
    established(p, value, IERR);
    return 0;
  }
  // Start of a chain: the slot receives the address of the record, not of its link, which is what
  // link_address expects to count back from.
  const int address = fresh();
  if (address == 0 || !write_slot(p, address, IERR)) return 0;
  int ip = link_address(p, address);
  if (p.cls >= 2) MAWT02(p.md(), ip, 1, &zero);
  else MAWS02(p.md(), ip, 1, &zero);
  if (dhs.IERR < 0) {
    IERR = write_failure(REC_TABLE_WRITE, "     Error writing to pointer table.");
    return 0;
  }
  return address;
}

// The group of a record on the output, its pointer table made when it has none yet.
bool find_output_group(std::string_view NAME, Place& p, int& IERR) {
  p.key = std::string(group_key(NAME));
  int st = 0;
  DB_FIND_OUTPUT_GROUP(p.key, p.IND, p.NREF, p.IREC, st);
  if (p.IND == 0) {
    if (st == REC_UNKNOWN_GROUP) {
      p.NREF = 1;
      p.IREC = 0;
    }
    int code = -1;
    // The type code combines both numbers: IREC up to 1 gives NREF itself, IREC 3 gives 30, and
    // IREC 4 with two references gives 42. It stays -1 for other types, and then no table is made.
    if (p.IREC <= 1) code = p.NREF;
    else if (p.IREC == 2 || p.IREC == 3 || p.IREC == 5) code = 10 * p.IREC;
    else if (p.IREC == 4) code = 40 + p.NREF;
    int pst = 0;
    if ((st == REC_NO_TABLE || st == REC_UNKNOWN_GROUP) && code >= 0) {
      const std::vector<int> sizes = {-1, 0, 0};
      ptab_database(p.key, sizes, code, pst);
      // The lookup is repeated because p.IND is still 0 from the first one; only a second search
      // yields the index of the new table.
      DB_FIND_OUTPUT_GROUP(p.key, p.IND, p.NREF, p.IREC, st);
    }
    if (dhs.IERR < 0 || p.IND == 0) {
      IERR = pst < 0 ? pst : REC_TABLE_ALLOCATION;
      return false;
    }
  }
  p.cls = width_class(p.e(7));
  return true;
}

// Falls back to NAME when p.key is empty, as it is for records coming from pres_append, which
// never fills the key.
[[gnu::cold]] void pres_error(std::string_view NAME, const Place& p, int IERR) {
  dhs_print(" *** ERROR RETURN FROM PRES73, ERROR FLAG =" + icol(IERR, 6) + icol(dhs.IERR, 6));
  if (records.print_level >= 0)
    dhs_print("     Pointer table error. IDGR:" + name8(p.key.empty() ? std::string(group_key(NAME)) : p.key) +
              icol(p.NREF, 8) + refs_text(p.ref, 3));
}

// The usual record of a whole-file transfer or a model load in one pass: one reference value
// that extends a temporary table in a CD-array by its next slot, an area at the top of the
// file, every word written and nothing printed. The steps of pres_database below in their
// fast forms; false with nothing changed for any other record.
bool pres_append(std::string_view NAME, int NWREC, std::span<float> RECORD, int LENREC, int& IERR) {
  if (records.print_level > 1 || dhs.IERR != 0) return false;
  Place p;
  p.IND = remembered_output_group(group_key(NAME));
  if (p.IND == 0) return false;
  const int code = p.e(7);
  p.NREF = code % 10;
  p.IREC = (code % 100) / 10;
  // Position, counted from 1, of the reference value in the record. It is at least 2, so the size
  // test against it also covers the read of RECORD[0] below.
  const std::size_t at = p.IREC == 3 ? 3 : 2;
  if (p.NREF != 1 || p.IREC == 5 || width_class(code) != 1 || !p.temporary() || p.e(1) <= 0 || RECORD.size() < at) return false;
  const int r = round_word(RECORD[at - 1]);
  // Only the very next slot qualifies, so there is no gap to fill with zeros, and the record must
  // fit both LENREC and RECORD, so nothing has to be cut.
  if (r < 1 || r != p.e(3) + 1 || NWREC > LENREC || NWREC > static_cast<int>(RECORD.size())) return false;
  // The last test, because from here on space is taken. The area is the larger of NWREC and the
  // length in the first word: 40 words written for a length of 100 still get 100, leaving room for
  // a continuation.
  const int address = top_area(p.md(), std::max(NWREC, round_word(RECORD[0])));
  if (address <= 0) return false;
  p.ref[0] = r;
  p.POS = static_cast<long long>(p.e(2)) + r;
  p.empty = true;
  p.e(3) = p.e(5) = r;
  p.e(8) = static_cast<int>(p.POS);
  if (!write_slot(p, address, IERR) || !write_words(p, address, NWREC, RECORD.data(), IERR)) pres_error(NAME, p, IERR);
  // True even after a failed write: the group words have already moved on, so the general path
  // must not process the record again. The caller learns of the failure from IERR.
  return true;
}

}  // namespace

// Writes a new record, with its reference values taken from the record's own words. A chained
// group gets a further record behind its slot, while other groups refuse a slot that already holds
// a positive address.
void pres_database(std::string_view NAME, int NWREC, std::span<float> RECORD, int& LENREC, int& IERR) {
  IERR = 0;
  if (pres_append(NAME, NWREC, RECORD, LENREC, IERR)) return;
  Place p;
  // Words are counted from 1, and one beyond RECORD reads as 0, so a missing reference is refused
  // later as not positive.
  auto word = [&](int k) { return k >= 1 && k <= static_cast<int>(RECORD.size()) ? RECORD[static_cast<std::size_t>(k - 1)] : 0.0F; };
  auto error_exit = [&] { pres_error(NAME, p, IERR); };
  if (!find_output_group(NAME, p, IERR)) return error_exit();
  if (p.NREF == 1) p.ref[0] = round_word(word(p.IREC == 3 ? 3 : 2));
  if (p.NREF >= 2) {
    p.ref[0] = round_word(word(2));
    p.ref[1] = round_word(word(p.IREC == 5 ? 6 : 3));
  }
  if (p.NREF == 3) p.ref[2] = round_word(word(4));
  if (records.print_level > 3 && p.NREF >= 1)
    dhs_print("     PRES73, IDGR: " + name8(p.key) + refs_text(p.ref, p.NREF));
  if (!pres_position(p, IERR)) return error_exit();
  // Remembers the slot for prem_database, which cannot work it out from two or three references in
  // a temporary table.
  if (p.temporary()) p.e(8) = static_cast<int>(p.POS);
  int value = 0;
  if (!read_slot(p, value, IERR)) return error_exit();
  int address = 0;
  // For a chained group a filled slot is no conflict, as the new record is appended to the chain.
  if (p.IREC == 5) {
    address = chain_record(p, value, round_word(word(1)), IERR);
    if (address == 0) {
      if (IERR < 0) error_exit();
      return;
    }
  } else if (value > 0) {
    return established(p, value, IERR);
  } else if (value < 0) {
    address = value;
  } else {
    // Room is reserved for the length stated in the first word even if fewer words come now, so
    // that PREM73 can supply the rest.
    const int nw = std::max(NWREC, round_word(word(1)));
    address = new_area(p, nw, p.NREF == 2, IERR);
    if (address == 0 || !write_slot(p, address, IERR)) return error_exit();
  }
  // With NWREC = 50 and LENREC = 40 only 40 words are written and IERR becomes REC_CUT, but the
  // area keeps its full size.
  int count = std::min(NWREC, LENREC);
  if (p.cls >= 2) count = std::min(count, WIDE_SCRATCH_WORDS);
  count = std::min(count, static_cast<int>(RECORD.size()));
  if (count < NWREC) IERR = REC_CUT;
  if (!write_words(p, address, count, RECORD.data(), IERR)) return error_exit();
}

// Writes RECORD into an existing record from word IFIRST on, first moving the record to a larger
// area if it is shorter than NWREC. With `transfer`, references out of range and empty slots are
// reported and left alone instead of growing the table or creating a record.
void prem_database(std::string_view NAME, int NWREC, std::span<const int> IREF, int NREF, int IFIRST,
                   std::span<float> RECORD, int& LENREC, int& IERR, bool transfer) {
  IERR = 0;
  Place p;
  p.key = std::string(group_key(NAME));
  int st = 0, group_nref = 0;
  DB_FIND_OUTPUT_GROUP(p.key, p.IND, group_nref, p.IREC, st);
  auto error_exit = [&] { dhs_print(" *** ERROR RETURN FROM PREM73, ERROR FLAG =" + icol(IERR, 6)); };
  if (p.IND == 0) {
    IERR = REC_NO_TABLE;
    dhs_print("     Pointer table does not exist, IDGR:" + name8(p.key));
    return;
  }
  p.NREF = NREF;
  p.cls = width_class(p.e(7));
  for (int k = 0; k < 3 && k < static_cast<int>(IREF.size()) && k < NREF; ++k) p.ref[static_cast<std::size_t>(k)] = IREF[static_cast<std::size_t>(k)];
  auto outside = [&] {
    IERR = REC_OUTSIDE_TABLE;
    if (records.print_level > 0)
      dhs_print("     Reference outside pointer table. IDGR:" + name8(p.key) + " NIREF:" + icol(NREF, 8) + " IREF:" +
                refs_text(IREF, std::max(NREF, 1)) + icol(0, 8));
  };
  auto e = [&](int k) -> int& { return p.e(k); };
  const int r1 = p.ref[0], r2 = p.ref[1], r3 = p.ref[2];
  if (e(4) == -1) {
    if (NREF == 1) {
      if (e(3) == 0 || r1 < 1 || r1 > e(3)) return outside();
      p.POS = e(2) + r1;
      e(5) = r1;
    } else if (NREF == 0) {
      p.POS = e(2) + e(5);
    } else {
      // Slots of a temporary table with several references follow the writing order, so only the
      // position remembered in word 8 can be continued; the references given are not checked.
      p.POS = e(8);
    }
  } else if (e(4) <= 0) {
    return outside();
  } else if (NREF == 0 || NREF == 1) {
    // Without references none is copied into p.ref, so r1 is 0 and the position comes from word 5,
    // the latest record of the group.
    const int low = NREF == 0 ? 0 : 1;
    if (e(3) == 0 || r1 > e(3)) return outside();
    if (r1 < low) {
      if (transfer) return outside();
      reference_not_positive(p, IERR);
      return error_exit();
    }
    if (NREF == 0 && r1 == 0) {
      p.POS = e(2) + e(5);
    } else {
      p.POS = e(2) + r1;
      e(5) = r1;
    }
  } else {
    const bool low = r1 < 1 || r2 < 1 || (NREF == 3 && r3 < 1);
    const bool beyond = r1 > e(4) || r2 > e(15) || (NREF == 3 && r3 > e(16));
    if (low && transfer) return outside();
    if (low) {
      reference_not_positive(p, IERR);
      return error_exit();
    }
    // Only a two-reference group outside a transfer may grow its table here.
    if (beyond && (transfer || NREF == 3)) return outside();
    if (beyond) {
      if (!enlarge(p, {std::max(r1, e(4)), std::max(r2, e(15))}, IERR)) return error_exit();
      if (records.print_level > 0)
        dhs_print("     Reference outside pointer table. IDGR:" + name8(p.key) + " NIREF:" + icol(NREF, 8));
    }
    if (r1 > e(3) || r2 > e(13) || (NREF == 3 && r3 > e(14))) {
      e(3) = std::max(e(3), r1);
      e(13) = std::max(e(13), r2);
      if (NREF == 3) e(14) = std::max(e(14), r3);
      if (!header(p, IERR)) return error_exit();
    }
    const long long s2 = e(15), s3 = e(16);
    p.POS = NREF == 2 ? e(2) + (r1 - 1LL) * s2 + r2 : e(2) + ((r1 - 1LL) * s2 + (r2 - 1)) * s3 + r3;
    e(5) = r1;
    e(17) = r2;
    if (NREF == 3) e(18) = r3;
  }
  int A = 0;
  if (!read_slot(p, A, IERR)) return error_exit();
  auto missing = [&] {
    IERR = REC_NOT_EXISTING;
    if (records.print_level > 0)
      dhs_print("     Record does not exist. IDGR:" + name8(p.key) + " NIREF:" + icol(NREF, 8) + " IREF:" +
                refs_text(IREF, std::max(NREF, 1)));
  };
  // An empty slot outside a transfer passes on with NWG = 0 and is given an area below.
  if (A < 0 || (transfer && A == 0)) return missing();
  int NWG = 0;
  if (A > 0) {
    std::int32_t w1 = 0;
    if (!read_words(p, A, 1, &w1)) {
      IERR = REC_FILE_READ;
      dhs_print("     Error reading from results file.");
      return error_exit();
    }
    // The first word of a record holds its length as a floating-point number, hence the bit
    // conversion before rounding.
    NWG = round_word(bits_word(w1));
  }
  if (NWG < NWREC) {
    // A chained record cannot move: the link before it holds its old address, and the area
    // allocated below has no room for a link of its own.
    if (p.IREC == 5) {
      IERR = REC_CHAIN_NOT_EXTENDED;
      dhs_print("     Data group type 5. IDGR: " + name8(p.key) + " cannot be extended by PREM73");
      dhs_print(std::string(24, ' ') + "NWR: " + icol(NWREC, 8) + " NWG: " + icol(NWG, 8));
      return error_exit();
    }
    const int fresh = new_area(p, NWREC, false, IERR);
    if (fresh == 0 || !write_slot(p, fresh, IERR)) return error_exit();
    if (A >= 1 && NWG >= 1) {
      const int g = item_words(p);
      // Reverses the conversion of new_area, since the release counts in words: item 3 with g = 2
      // starts at word 5.
      REMS03(p.md(), (A - 1) * g + 1, NWG * g);
      if (dhs.IERR > 0) dhs.IERR = 0;
      // The new area gets the new length as its first word, which is why the copy below starts at
      // word 2.
      const std::int32_t length = word_bits(static_cast<float>(NWREC));
      int ip = fresh;
      if (p.cls >= 2) MAWT02(p.md(), ip, 1, &length);
      else MAWS02(p.md(), ip, 1, &length);
      Words buf(kMovePiece);
      // A record of 700 words moves as words 2 to 301, 302 to 601 and 602 to 700.
      for (int k = 2; k <= NWG && dhs.IERR >= 0;) {
        const int c = std::min(kMovePiece, NWG - k + 1);
        if (!read_words(p, A + k - 1, c, buf.data())) {
          IERR = REC_FILE_READ;
          dhs_print("     Error reading from results file.");
          return error_exit();
        }
        int to = fresh + k - 1;
        if (p.cls >= 2) MAWT02(p.md(), to, c, buf.data());
        else MAWS02(p.md(), to, c, buf.data());
        k += c;
      }
      if (dhs.IERR < 0) {
        IERR = write_failure(REC_FILE_WRITE, "     Error writing to addressable results file.");
        return error_exit();
      }
    }
    NWG = NWREC;
    A = fresh;
  }
  if (IFIRST > NWG) {
    IERR = REC_OUTSIDE_RECORD;
    if (records.print_level > 0) {
      dhs_print("     Pointer is outside record size. IDGR:" + name8(p.key) + " NIREF:" + icol(NREF, 8) + " IREF:" +
                refs_text(IREF, std::max(NREF, 1)));
      dhs_print(std::string(36, ' ') + " IPREC:" + icol(IFIRST, 8) + " NREC:" + icol(LENREC, 8) + " NWR: " + icol(NWG, 8));
    }
    return;
  }
  // The amount expected is the rest of the record, not NWREC: with NWG = 100 and IFIRST = 41 it is
  // 60 words, and LENREC = 50 cuts that to 50 with REC_CUT.
  int count = NWG - IFIRST + 1;
  if (LENREC < count) {
    count = LENREC;
    IERR = REC_CUT;
  }
  count = std::min(count, static_cast<int>(RECORD.size()));
  if (!write_words(p, A + IFIRST - 1, count, RECORD.data(), IERR)) return error_exit();
}

// Steps through the blocks at the start of an MD-file until it meets RESULTS or a block it does
// not know. An output file yields 0 in every case; an input file without RESULTS yields
// REC_EMPTY_FILE.
int scan_control_area(int md, bool input) {
  int at = 1;
  // The fixed limit also ends the scan when IEXT blocks refer to each other in a circle.
  for (int n = 0; n < 1000; ++n) {
    Words w(6, 0);
    int ip = at;
    MARS02(md, ip, 6, w.data());
    if (dhs.IERR < 0) {
      if (!input) {
        dhs.IERR = 0;
        return 0;
      }
      dhs.IERR = 0;
      break;
    }
    const int nw = DHS_SWAP_TEXT_WORDS(md, w.data());
    // If the swap routine gives no positive count, the name length is the remainder of the first
    // word by 256: 515 gives 3.
    const int nwords = nw > 0 ? nw : w[0] % 256;
    std::vector<float> f(w.size());
    for (std::size_t k = 0; k < w.size(); ++k) f[k] = bits_word(w[k]);
    std::string name(8, ' ');
    (void)decode_text_block(f, name);
    const std::string key = detail::trim_right(name);
    // The length word follows the name and counts itself: a block at 1 with a 3-word name and L =
    // 10 has its length at 4, and the next block starts at 14.
    const int L = nwords >= 1 && nwords < 6 ? w[static_cast<std::size_t>(nwords)] : 0;
    if (input && (L < 1 || L > 100)) break;
    if (key == "RESULTS") {
      if (records.print_level >= 1) dhs_print("     MD-file:" + icol(md, 5) + " is direct access Results file.");
      return 0;
    }
    if (key == "IEXT") {
      Words body(3, 0);
      int bp = at + nwords + 1;
      MARS02(md, bp, 2, body.data());
      // An IEXT block continues the area elsewhere. The address is in the first or second body
      // word depending on MDIP02, and a value that is not positive or points back to this block
      // ends the scan.
      const int next = MDIP02(md) == 2 ? body[0] : body[1];
      if (next <= 0 || next == at) break;
      at = next;
      continue;
    }
    const bool skipped = key == "DAKROL" || key == "SCRATCH" || key == "ALLOCATE" ||
                         (input && (key == "EXTEND" || key == "FILENAME"));
    if (!skipped) break;
    at += nwords + L;
  }
  if (!input) return 0;
  if (records.print_level >= 1) dhs_print("     MD-file:" + icol(md, 5) + " is empty.");
  return REC_EMPTY_FILE;
}

// With a database output open the record goes straight to it in transfer mode; otherwise the
// ordinary PREM73 handles it.
void PREM73_R(std::string_view NAME, int NWREC, std::span<const int> IREF, int NREF, int IFIRST,
              std::span<float> RECORD, int& LENREC, int& IERR) {
  if (output_md() > 0) return prem_database(NAME, NWREC, IREF, NREF, IFIRST, RECORD, LENREC, IERR, true);
  PREM73(NAME, NWREC, IREF, NREF, IFIRST, RECORD, LENREC, IERR);
}

// STATUS works both ways: it brings the opening mode and returns ERROR, RESULTS for a file opened
// for reading, or the status reported by the toolkit.
void OPEN73(int IFILE, std::string_view PREFIX, std::string_view NAME, std::string_view EXT, std::string& STATUS) {
  const std::string file = services::FILE_NAME(PREFIX, NAME, EXT, 512);
  const std::string opening = detail::trim_right(STATUS);
  auto could_not = [&] {
    dhs_print(" Error from OPEN73: Could not open file.");
    dhs_print(" File name: " + file);
  };
  if (IFILE < 1 || IFILE > dhs.NMDF) {
    could_not();
    dhs_print(" Illegal MD-file number=" + icol(IFILE, 5));
    STATUS = "ERROR";
    return;
  }
  // the groups found on the file now closed go with it: the file opened next has its own
  const bool held = std::any_of(records.slot.begin(), records.slot.end(),
                                [&](const ResultSlot& s) { return s.type == "DAKROL" && s.number == IFILE; });
  // Pending work for this file must be completed while its groups still exist, hence before
  // release_groups.
  if (held) complete_pending(IFILE);
  int released = 0;
  release_groups(IFILE, IFILE, released, "OPEN73");
  if (released < 0) {
    STATUS = "ERROR";
    return;
  }
  MACL02(IFILE);
  if (dhs.IERR > 0) dhs.IERR = 0;
  // A file the program opens itself was only reserved at the start (unit 0 in MMDFU); it is
  // opened on the unit that the toolkit's MD-file table keeps for it.
  int unit = static_cast<std::size_t>(IFILE) <= dhs.MMDFU.size() ? dhs.MMDFU[static_cast<std::size_t>(IFILE - 1)] : 0;
  if (unit == 0 && IFILE <= toolkit.NMD && static_cast<std::size_t>(IFILE) <= toolkit.md_value.size()) {
    unit = toolkit.md_value[static_cast<std::size_t>(IFILE - 1)];
  }
  int nws = 1;
  // Padded to at least eight characters; MAOP02 returns its result in the same string, so the
  // requested mode is kept separately in `opening`.
  std::string status = detail::fit(opening, std::max<std::size_t>(opening.size(), 8));
  MAOP02(IFILE, nws, unit, file, status);
  const std::string result = detail::trim_right(status);
  if (dhs.IERR < 0) {
    STATUS = "ERROR";
    could_not();
    // The failure is passed on through STATUS alone; a flag left negative would make later
    // database calls look failed.
    dhs.IERR = 0;
    return;
  }
  STATUS = result;
  const bool reading = opening == "OLD" || opening == "READ";
  if (reading && result == "EMPTY") {
    dhs_print(" Warning from OPEN73: Old file is empty.");
    dhs_print(" File name: " + file);
  }
  // A file opened as OLD or READ becomes the input and leaves the output at its default; any other
  // mode makes it the output.
  int in = IFILE, out = IFILE, st = 0;
  if (reading) {
    SRES73(in, "DAKROL", out, "DEFAULT", 0, st);
    STATUS = "RESULTS";
  } else {
    SRES73(in, "DEFAULT", out, "DAKROL", records.print_level, st);
  }
  if (st < 0) {
    STATUS = "ERROR";
    could_not();
  }
}

}  // namespace kelvo::database
