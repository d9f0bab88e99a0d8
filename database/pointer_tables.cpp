// Pointer tables of data groups on a database output: creation on the file (header and table in
// one area), in the record layer's reserved CD-array or as a temporary table in a toolkit
// unit's CD-array, enlargement with the old slots copied, completion of a temporary table, the
// header on the file, and the release of every data group at the close.
//
// A table of two or three reference values of a type-1 group whose size is not known is kept
// in the reserved CD-array with the layout of a file table, each unknown size counted 0 (an
// area of s1 x s2 (x s3) + 1 words, so one word); the first record, larger sizes or the
// completion re-create it on the file.
//
// Header on the file: the name as text words (3 words), then L words: L, the type code (100 to
// 199 less 100), IPTAB, and by the number of reference values NWTAB and NWALL (L = 5); two
// references packed NWTAB x 100000 + highest second, NWALL x 100000 + s2 (L = 5) or expanded
// NWTAB, NWALL, highest second, s2 (L = 7); three packed with 1000000 and 1000 (L = 5) or
// expanded with the third pair (L = 9). The table follows at IPTAB; slot r at IPTAB + r.
#include <algorithm>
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

namespace kelvo::database {

namespace {
using detail::icol;
// Slot counts are computed in 64 bits and compared with this limit because they are later cast to
// int with one word added; the limit lies a little under 2147483647, so the cast of a count that
// passes cannot wrap.
constexpr long long kMaxSlots = 2147300000LL;
// Words moved in one pass by copy_words, and also the number of record addresses PTCL73 takes from
// a temporary table at a time.
constexpr int kCopyPiece = 300;

using Words = std::vector<std::int32_t>;

// The form depends only on the allocated sizes in the entry, so the same entry gives the same
// header length when its area is allocated and when the area is given back.
struct Form {
  int L;          // header words behind the name
  bool expanded;
};
Form header_form(int IND, int NREF) {
  // Reads the entry as it stands now, so a caller that needs the form of an old table must ask
  // before the sizes change. For two references the limit is what a 32-bit word can hold: 21473 x
  // 100000 + 99999 = 2147399999 fits, while 21474 x 100000 + 99999 = 2147499999 does not.
  const int nwall = group_word(IND, 4), s2 = group_word(IND, 15), s3 = group_word(IND, 16);
  if (NREF == 2 && (nwall > 21473 || s2 > 99999)) return {7, true};
  if (NREF == 3 && (nwall > 2147 || s2 > 999 || s3 > 999)) return {9, true};
  return {5, false};
}

Words header_numbers(int IND, int NREF, const Form& f) {
  // Word 2 (IPTAB) goes into the header, so it must be set before this is called; PHED73 assigns
  // it just after the area is allocated.
  auto e = [&](int k) { return group_word(IND, k); };
  int code = e(7);
  if (code >= 100 && code <= 199) code -= 100;
  Words w = {f.L, code, e(2)};
  if (NREF <= 1) {
    w.insert(w.end(), {e(3), e(4)});
  } else if (NREF == 2) {
    if (f.expanded) w.insert(w.end(), {e(3), e(4), e(13), e(15)});
    else w.insert(w.end(), {e(3) * 100000 + e(13), e(4) * 100000 + e(15)});
  } else if (f.expanded) {
    w.insert(w.end(), {e(3), e(4), e(13), e(15), e(14), e(16)});
  } else {
    // The highest values share the first word and the allocated sizes the second: highest
    // references 2, 5 and 4 give 2005004.
    w.insert(w.end(), {e(3) * 1000000 + e(13) * 1000 + e(14), e(4) * 1000000 + e(15) * 1000 + e(16)});
  }
  return w;
}

void allocation_lines(const char* routine, std::string_view name, int IND, int IERR, bool from) {
  (void)name;
  dhs_print(std::string(" *** ERROR ") + (from ? "FROM " : "") + routine + ", FLAG=" + icol(IERR, 6) +
            " DHS ERROR FLAG=" + icol(dhs.IERR, 6));
  dhs_print("     Error in allocation of pointer table." + icol(IND, 8) + icol(group_word(IND, 1), 8) +
            icol(group_word(IND, 2), 8) + icol(group_word(IND, 3), 8));
}

// Copies n words of a table: from CD-array cd_from (0: the file md) at `from` to the file at `to`.
bool copy_words(int cd_from, int md, int from, int to, long long n) {
  Words buf(kCopyPiece);
  // Long tables go through the buffer in pieces: 650 words take passes of 300, 300 and 50. A count
  // of 0 copies nothing and succeeds if no error is pending.
  for (long long done = 0; done < n && dhs.IERR >= 0;) {
    const int c = static_cast<int>(std::min<long long>(kCopyPiece, n - done));
    int ip = from + static_cast<int>(done);
    // NCDR01 gives no result to test here. An error it leaves in dhs.IERR is caught by write_md,
    // which refuses to write while an error is pending, so an unread buffer does not reach the
    // file.
    if (cd_from > 0) NCDR01(cd_from, ip, c, buf.data());
    else if (!read_md(md, ip, c, buf.data())) return false;
    if (!write_md(md, to + static_cast<int>(done), c, buf.data())) return false;
    done += c;
  }
  return dhs.IERR >= 0;
}

// Gives the CD-array of a temporary table back: its toolkit unit is freed.
bool free_scratch(int cd) {
  int st = 0;
  KTFURL(cd, st);
  return st >= 0;
}

// Writes the header address into the superelement's saved-header list (word 11).
void follow_saved_header(std::string_view name, int IND) {
  // Word 10 must already hold the new header address, so this runs after PHED73. An entry whose
  // word 11 is 0 has no saved-header position and is left alone, as is the group PTAB itself.
  if (group_key(name) == "PTAB" || group_word(IND, 11) <= 0) return;
  const std::int32_t h = group_word(IND, 10);
  (void)write_md(group_word(IND, 6), group_word(IND, 11), 1, &h);
}

// A toolkit unit for a temporary table of `name`: when none is free another pending table is
// completed (which frees its unit) and the request repeated. 0 when none can be had.
int scratch_unit(std::string_view name) {
  // Each round that finds no free unit completes one pending table, so a request for one group can
  // move a different group's table to the file. The bound ends the loop if completing tables does
  // not yield a unit.
  for (int round = 0; round < 100; ++round) {
    int unit = 0, st = 0;
    // The label is 14 characters of fixed text followed by the 8-character group name. The search
    // below depends on exactly this layout to get the name back.
    KTFUAL("PTAB73", "POINTER TABLE " + name8(name), unit, st);
    if (st == 0 && unit > 0) return unit;
    std::string text = "POINTER TABLE";
    int found = 0;
    KTFUFN("PTAB73", text, found, st);
    // A shorter text has no name at position 14, and substr would throw when the text ends before
    // it.
    if (st != 0 || text.size() < 14) return 0;
    int ierr = 0;
    PTCL73(std::string_view(text).substr(14, 8), ierr);
    if (ierr < 0) return 0;
  }
  return 0;
}

// Creates the table of entry IND with the sizes s (steps of PTAB73 by NREF).
void create_table(std::string_view name, int IND, int NREF, int IREC, std::span<const int> ITAB, int& IERR) {
  // e(k) refers to the entry itself, so sizes stored through it are seen at once by PHED73,
  // header_form and table_slots. That is why the branches below store the sizes before they call
  // on_file.
  auto e = [&](int k) -> int& { return group_word(IND, k); };
  // A size that was not passed counts as 0, the same as a size given as unknown.
  auto size = [&](int k) { return k <= static_cast<int>(ITAB.size()) ? ITAB[static_cast<std::size_t>(k - 1)] : 0; };
  const int md = output_md();
  const int s1 = size(1), s2 = size(2), s3 = size(3);
  auto too_large = [&](long long slots) {
    if (slots <= kMaxSlots) return false;
    IERR = REC_REFERENCE_TOO_LARGE;
    dhs_print(" *** ERROR PTAB73, ERROR FLAG=" + icol(IERR, 6));
    dhs_print("     Maximum reference value exceeded. IDGR: " + name8(name) + " NTAB:" + icol(e(7), 4) + " ITAB:" +
              icol(s1, 6) + icol(s2, 6) + icol(s3, 6));
    return true;
  };
  auto on_file = [&](long long slots) {
    // Words 1 and 10 at 0 with a file number in word 6 make PHED73 allocate a new area; word 2 at
    // 0 makes it compute IPTAB from that area. If word 10 kept its value, PHED73 would update the
    // old header instead.
    e(1) = 0;
    e(2) = 0;  // a re-created table gets a new area
    e(3) = e(5) = e(8) = e(10) = 0;
    e(9) = records.walk_order;
    e(6) = md;
    int st = 0;
    PHED73(name, IND, NREF, st);
    if (st != 0) {
      IERR = st;
      return;
    }
    int ip = e(2);
    // PHED73 writes only the header, so the table has to be cleared here: a slot of 0 means that
    // no record is known. The count is slots + 1 because slot r lies at IPTAB + r and the word at
    // IPTAB itself belongs to the area.
    MDCI02(md, ip, static_cast<int>(slots + 1), 0);
    if (dhs.IERR < 0) IERR = write_protected_or(REC_TABLE_WRITE);
  };
  auto cd_allocation_failed = [&] {
    IERR = REC_TABLE_ALLOCATION;
    allocation_lines("PTAB73", name, IND, IERR, false);
  };
  auto reserved = [&] {
    const int cd = records.reserved_cd;
    const int n1 = std::max(s1, 0), n2 = std::max(s2, 0), n3 = NREF == 3 ? std::max(s3, 0) : 0;
    // This is reached only when at least one size is below 1, so the product is 0 and the area is
    // one word: sizes 40 and 0 give 40 x 0 + 1 = 1. table_slots later gives 0 for the same entry,
    // which keeps the released length equal to the allocated one.
    const long long words = static_cast<long long>(n1) * n2 * (NREF == 3 ? n3 : 1) + 1;
    const int ip0 = IACD03(cd, static_cast<int>(words));
    int ip = ip0;
    if (dhs.IERR >= 0) CDAC01(cd, ip, static_cast<int>(words), 0);
    if (dhs.IERR < 0) return cd_allocation_failed();
    // The entry is changed only after the area has been obtained and cleared, so a failed
    // allocation leaves its words as they were.
    e(1) = cd;
    e(2) = ip0;
    for (int k : {3, 8, 10, 13, 14, 17, 18}) e(k) = 0;
    e(4) = n1;
    e(15) = n2;
    e(16) = n3;
    e(5) = NREF == 2 ? 1 : 0;  // as a new file table
    e(6) = md;
    e(9) = records.walk_order;
  };
  auto temporary = [&] {
    const int unit = scratch_unit(name);
    if (unit == 0) {
      IERR = REC_SCRATCH_ARRAY;
      dhs_print(" *** ERROR PTAB73, FLAG=" + icol(IERR, 6) + " Scratch array not available.");
      return;
    }
    // The temporary table starts with the single word at IPTAB, set to 0; its entries follow from
    // IPTAB + 1. ip0 keeps the start for word 2.
    const int ip0 = IACD03(unit, 0);
    int ip = ip0;
    const std::int32_t zero = 0;
    NCDW01(unit, ip, 1, &zero);
    if (dhs.IERR < 0) return cd_allocation_failed();
    e(1) = unit;
    e(2) = ip0;
    for (int k : {3, 5, 8, 10, 13, 14, 15, 16, 17, 18}) e(k) = 0;
    // A size of -1 marks a temporary table. PTCL73, ptab_database and release_group recognise it
    // by this word, and PHED73 rejects such an entry with two or three references.
    e(4) = -1;
    e(6) = md;
    e(9) = records.walk_order;
  };
  if (NREF == 0 || NREF == 1) {
    if (s1 >= 1) {
      e(4) = s1;
      on_file(s1);
    } else {
      temporary();
    }
  } else if (NREF == 2) {
    if (too_large(static_cast<long long>(s1) * s2)) return;
    if (s1 >= 1 && s2 >= 1) {
      e(4) = s1;
      e(15) = s2;
      // The highest second reference is part of the header, so it is cleared before on_file writes
      // it; when a table is enlarged, the entry still holds the old value at this point.
      e(13) = e(17) = 0;
      on_file(static_cast<long long>(s1) * s2);
      // This has to follow on_file, which sets word 5 to 0.
      e(5) = 1;
      if (IERR >= 0 && IREC == 0 && width_class(e(7)) == 1) {
        int ip = 0, st = 0;
        CHNK73(name, 0, 0, md, ip, 0, st);
        if (st < 0) IERR = st;
      }
    } else if (IREC == 1 && records.reserved_cd > 0) {
      reserved();
    } else {
      temporary();
    }
  } else if (NREF == 3) {
    if (too_large(static_cast<long long>(s1) * s2 * s3)) return;
    if (s1 >= 1 && s2 >= 1 && s3 >= 1) {
      e(4) = s1;
      e(15) = s2;
      e(16) = s3;
      for (int k : {13, 14, 17, 18}) e(k) = 0;
      on_file(static_cast<long long>(s1) * s2 * s3);
    } else if (IREC == 1 && records.reserved_cd > 0) {
      reserved();
    } else {
      temporary();
    }
  } else {
    IERR = REC_IMPOSSIBLE_NREF;
    std::string l = " *** ERROR PTAB73, FLAG=" + icol(IERR, 6) + " Failure to create pointer table. IDGR: " + name8(name) +
                    icol(e(7), 8);
    for (int s : ITAB) l += icol(s, 8);
    dhs_print(l);
    return;
  }
  if (IERR >= 0 && records.print_level >= 2) {
    dhs_print("     Pointer table created. IDGR: " + name8(name) + " IND:" + icol(IND, 8));
    std::string l = "     NREF:" + icol(NREF, 8) + "ITAB:";
    for (int s : ITAB) l += icol(s, 8);
    dhs_print(l);
  }
}

// Re-creates the table of IND with the sizes `sizes` and copies the old slots into it.
void enlarge_table(std::string_view name, int IND, int NREF, int IREC, std::span<const int> sizes, int& IERR) {
  // create_table overwrites the entry, so the old words, header form and slot count are all taken
  // first. Index 0 is unused to keep the numbering of group_word.
  std::array<int, GROUP_WORDS + 1> old{};
  for (int k = 1; k <= GROUP_WORDS; ++k) old[static_cast<std::size_t>(k)] = group_word(IND, k);
  const Form old_form = header_form(IND, NREF);
  const long long old_slots = table_slots(IND, NREF);
  const int md = group_word(IND, 6);
  const int from_cd = table_in_cd_array(IND) ? group_word(IND, 1) : 0;  // else the old table is on the file
  const int code = group_word(IND, 7);
  // Code 241, for example, becomes 41: the hundreds are dropped while record type and number of
  // references stay.
  if ((code % 100) / 10 == 4) group_word(IND, 7) = code % 100;  // a text group gets width class 1
  create_table(name, IND, NREF, IREC, sizes, IERR);
  if (IERR < 0) return;
  auto e = [&](int k) -> int& { return group_word(IND, k); };
  const int s2 = e(15), s3 = e(16);
  const int os2 = old[15], os3 = old[16];
  bool ok = true;
  // a table that stays in the reserved CD-array has unknown sizes and so no slot to copy
  if (table_in_cd_array(IND)) ok = true;
  else if (NREF <= 1) {
    // One reference needs no rearranging: the word at IPTAB and the slots in use are copied in one
    // run, and slots above the old NWTAB stay 0.
    ok = copy_words(from_cd, md, old[2], e(2), static_cast<long long>(old[3]) + 1);
  } else if (NREF == 2) {
    // A new second size moves every row after the first, so each row is copied by itself. With the
    // second size going from 10 to 25, slot (3,1) moves from IPTAB + 21 to IPTAB + 51. Only the
    // used columns are copied, and they fit because ptab_database refuses sizes below the highest
    // references.
    for (int i = 1; i <= old[3] && ok; ++i)
      ok = copy_words(from_cd, md, old[2] + (i - 1) * os2 + 1, e(2) + (i - 1) * s2 + 1, old[13]);
  } else {
    // The same for three references: with sizes s2, s3 going from 4, 5 to 6, 8, slot (2,3,1) moves
    // from offset (4 + 2) x 5 + 1 = 31 to (6 + 2) x 8 + 1 = 65.
    for (int i = 1; i <= old[3] && ok; ++i)
      for (int j = 1; j <= old[13] && ok; ++j)
        ok = copy_words(from_cd, md, old[2] + ((i - 1) * os2 + (j - 1)) * os3 + 1,
                        e(2) + ((i - 1) * s2 + (j - 1)) * s3 + 1, old[14]);
  }
  // create_table cleared the usage words, so they come back from the old entry. Words 1, 2, 4, 6,
  // 10, 15 and 16 stay new, since they describe the new table. For a table on the file, PHED73
  // then finds a header address and only rewrites the used counts.
  for (int k : {3, 5, 9, 13, 14, 17, 18}) e(k) = old[static_cast<std::size_t>(k)];
  int st = 0;
  if (ok) PHED73(name, IND, NREF, st);
  if (!ok || st < 0) {
    IERR = write_protected_or(REC_TABLE_WRITE);
    if (IERR == REC_TABLE_WRITE) {
      dhs_print(" *** ERROR PTAB73, ERROR FLAG=" + icol(IERR, 6));
      dhs_print("     Error writing to pointer table.");
    }
    return;
  }
  // The old area is given back last, because its slots are the source of the copy.
  if (old[10] > 0 || from_cd > 0) {
    // This must equal the length PHED73 allocated: name, header and table form one area. With 3
    // name words, L = 5 and 40 slots it is 3 + 5 + 40 + 1 = 49 words. A table in a CD-array has no
    // header, so there only slots + 1 words are released.
    const int words = static_cast<int>(group_name_words(name).size()) + old_form.L + static_cast<int>(old_slots) + 1;
    if (from_cd > 0) RECD03(from_cd, old[2], static_cast<int>(old_slots) + 1);
    else REMI03(md, old[10], words);
    if (dhs.IERR < 0) {
      IERR = REC_TABLE_RELEASE;
      dhs_print(" *** ERROR PTAB73, ERROR FLAG=" + icol(IERR, 6));
      dhs_print("     Error releasing pointer table.");
    } else if (dhs.IERR > 0) {
      // A positive code is not treated as a failure of the enlargement and is cleared.
      dhs.IERR = 0;
    }
  }
}

}  // namespace

std::string name8(std::string_view name) { return detail::fit(group_key(name), 8); }

void corrupted_table_lines(std::string_view name, int IND) {
  dhs_print("     Pointer table is empty or corrupted, IDGR:" + name8(name));
  // These labels name words 1 to 8 of a group entry, in order.
  const char* labels[] = {"IATAB", "IPTAB", "NWTAB", "NWALL", "IDSEQ", "IFTAB", "NRTAB", "IPSEQ"};
  for (int k = 1; k <= 8; ++k) dhs_print(std::string("         ") + labels[k - 1] + icol(group_word(IND, k), 10));
}

int write_protected_or(int code) {
  // Only these two codes are turned into REC_WRITE_PROTECTED, and dhs.IERR is then cleared so that
  // later file calls are not blocked. For other errors the caller's code is returned and dhs.IERR
  // stays set.
  if (dhs.IERR == -319 || dhs.IERR == -219) {
    dhs.IERR = 0;
    dhs_print("     Writing is not allowed on this file.");
    return REC_WRITE_PROTECTED;
  }
  return code;
}

int output_md() {
  // records.output counts from 1, so values below 1 mean that no output is selected. The result is
  // 0 as well for an output of a type other than DAKROL, and callers test for that.
  if (records.output < 1) return 0;
  const ResultSlot& s = records.slot[records.output - 1];
  return s.type == "DAKROL" ? s.number : 0;
}

long long table_slots(int IND, int NREF) {
  // A temporary table has -1 here and so counts 0 slots. The product is formed in 64 bits: sizes 4
  // and 10 give 40 slots.
  const long long n1 = std::max(group_word(IND, 4), 0);
  if (NREF <= 1) return n1;
  if (NREF == 2) return n1 * group_word(IND, 15);
  return n1 * group_word(IND, 15) * group_word(IND, 16);
}

std::vector<std::int32_t> group_name_words(std::string_view name) { return name_words(name8(name)); }

bool read_md(int md, int ip, int n, std::int32_t* w) {
  // A pending error blocks the transfer, so a run of calls can be checked once at its end without
  // later calls working on bad data.
  if (dhs.IERR < 0) return false;
  int at = ip;
  MARS02(md, at, n, w);
  return dhs.IERR >= 0;
}

bool write_md(int md, int ip, int n, const std::int32_t* w) {
  if (dhs.IERR < 0) return false;
  int at = ip;
  MAWS02(md, at, n, w);
  return dhs.IERR >= 0;
}

// The entry decides what happens: with a header address only the used counts on the file are
// updated, without one the area for header and table is allocated and the header written, and for
// a table in a CD-array nothing is written.
void PHED73(std::string_view NAME, int IND, int NREF, int& IERR) {
  IERR = 0;
  auto fail = [&](int code) {
    IERR = code;
    dhs_print(" *** ERROR RETURN FROM PHED73, ERROR FLAG =" + icol(IERR, 6));
  };
  if (output_md() <= 0) {
    dhs_print("     Impossible file type.");
    return fail(REC_IMPOSSIBLE_FILE_TYPE);
  }
  auto e = [&](int k) -> int& { return group_word(IND, k); };
  const Words name = group_name_words(NAME);
  const int n = static_cast<int>(name.size());
  int stored_L = 0;
  if (group_key(NAME).empty()) {
    corrupted_table_lines(NAME, IND);
    return fail(REC_TABLE_CORRUPTED);
  }
  if (e(10) > 0) {
    // Six words hold the 3 name words and L behind them. The name is checked before anything is
    // written, so a wrong header address in the entry is reported as corruption instead of
    // overwriting other data.
    Words h(6, 0);
    if (!read_md(e(6), e(10), 6, h.data())) {
      dhs_print("     Error reading from to pointer table.");
      return fail(REC_TABLE_READ);
    }
    (void)DHS_SWAP_TEXT_WORDS(e(6), h.data());
    if (!std::equal(name.begin(), name.end(), h.begin())) {
      corrupted_table_lines(NAME, IND);
      return fail(REC_TABLE_CORRUPTED);
    }
    stored_L = h[static_cast<std::size_t>(n)];
  }
  if (NREF >= 2 && e(4) < 0) {
    corrupted_table_lines(NAME, IND);
    return fail(REC_TABLE_CORRUPTED);
  }
  auto write_failed = [&] {
    const int code = write_protected_or(REC_TABLE_WRITE);
    if (code == REC_TABLE_WRITE) dhs_print("     Error writing to pointer table.");
    fail(code);
  };
  if (e(1) == 0 && e(6) > 0 && e(10) > 0) {
    const int h = e(10) + n;
    Words used;
    // Behind the name come L, the type code and IPTAB, so the first used count lies 3 words after
    // L.
    int at = h + 3;
    if (NREF <= 1) {
      if (stored_L != 5) {
        dhs_print("     Error in pointer table header on file.");
        dhs.IERR = 0;
        return fail(REC_CHAIN_ERROR);
      }
      used = {e(3)};
    } else if (stored_L == 5) {
      used = {NREF == 2 ? e(3) * 100000 + e(13) : e(3) * 1000000 + e(13) * 1000 + e(14)};
    } else if (NREF == 2) {
      used = {e(3), 0, e(13)};
    } else {
      // Only every second element is written. The zeros stand in the places of the allocated
      // sizes, which are skipped: with L = 9 the values go to h + 3, h + 5 and h + 7.
      used = {e(3), 0, e(13), 0, e(14)};
    }
    bool ok = true;
    for (std::size_t k = 0; k < used.size() && ok; k += 2, at += 2) ok = write_md(e(6), at, 1, &used[k]);
    if (!ok) write_failed();
    return;
  }
  // a table in a CD-array gets its header when it moves to the file
  if (e(1) == 0 && e(6) > 0 && e(10) == 0) {
    const Form f = header_form(IND, NREF);
    // One allocation covers header and table, so the sizes in the entry must be final before this
    // point.
    const long long words = n + f.L + table_slots(IND, NREF) + 1;
    int file = e(6);
    const int address = IAMI03(file, static_cast<int>(words));
    if (dhs.IERR < 0 || address <= 0) {
      const int code = write_protected_or(REC_TABLE_ALLOCATION);
      if (code == REC_TABLE_ALLOCATION) {
        dhs_print(" *** ERROR PHED73, FLAG=" + icol(code, 6) + " DHS ERROR FLAG=" + icol(dhs.IERR, 6));
        dhs_print("     Error in allocation of pointer table." + icol(IND, 8) + icol(e(1), 8) + icol(e(2), 8) + icol(e(3), 8));
      }
      return fail(code);
    }
    e(10) = address;
    // IPTAB must be known before header_numbers copies it into the header. An area at 1001 with 3
    // name words and L = 5 gives IPTAB = 1009, and slot 1 lies at 1010. The table words are not
    // written here; the caller clears or copies them.
    if (e(2) == 0) e(2) = address + n + f.L;
    Words all = name;
    const Words numbers = header_numbers(IND, NREF, f);
    all.insert(all.end(), numbers.begin(), numbers.end());
    if (!write_md(e(6), address, static_cast<int>(all.size()), all.data())) return write_failed();
    const bool two_or_three = NREF == 2 || NREF == 3;
    if (two_or_three && f.expanded && (NREF == 3 ? records.print_level > -2 : records.print_level >= 1))
      dhs_print("     Pointer table for " + name8(NAME) + " in expanded format on file.");
    else if (two_or_three && !f.expanded && records.print_level >= 1)
      dhs_print("     Pointer table for " + name8(NAME) + " in compatible form on file.");
  }
}

void ptab_database(std::string_view NAME, std::span<const int> ITAB, int NTAB, int& IERR) {
  IERR = 0;
  const std::string key(group_key(NAME));
  int IND = 0, NREF = 0, IREC = 0, st = 0;
  DB_FIND_OUTPUT_GROUP(key, IND, NREF, IREC, st);
  auto error_return = [&] {
    if (IERR < 0) dhs_print(" *** ERROR RETURN FROM PTAB73, ERROR FLAG =" + icol(IERR, 6));
  };
  auto size = [&](int k) { return k <= static_cast<int>(ITAB.size()) ? ITAB[static_cast<std::size_t>(k - 1)] : 0; };
  if (IND > 0) {
    // A temporary table is completed first, since until then it has no sizes to compare with the
    // request. Afterwards its allocated sizes equal its highest references.
    if (group_word(IND, 4) == -1) {
      PTCL73(key, st);
      if (st < 0) {
        IERR = st;
        return error_return();
      }
    }
    // This code is returned for an existing table even when the enlargement succeeds; only a
    // negative result of enlarge_table replaces it.
    IERR = REC_TABLE_EXISTS;
    if (records.print_level >= 1) dhs_print(" Pointer table already exists. IDGR: " + name8(key));
    const int highest[3] = {group_word(IND, 3), group_word(IND, 13), group_word(IND, 14)};
    const int allocated[3] = {group_word(IND, 4), group_word(IND, 15), group_word(IND, 16)};
    const int dims = std::max(NREF, 1);
    bool reduce = false, same = true;
    std::vector<int> sizes(static_cast<std::size_t>(std::min(dims, 3)));
    for (int k = 0; k < std::min(dims, 3); ++k) {
      const int s = size(k + 1);
      // A size of 0 or less keeps the allocated one. With 100 allocated and 40 the highest in use,
      // a request for 30 is ignored, 60 re-creates the table with 60 slots, and 100 changes
      // nothing. One size that is too small stops the request for all dimensions.
      if (s > 0 && s < highest[k]) reduce = true;
      sizes[static_cast<std::size_t>(k)] = s > 0 ? s : allocated[k];
      if (sizes[static_cast<std::size_t>(k)] != allocated[k]) same = false;
    }
    if (reduce) {
      IERR = REC_TABLE_NOT_REDUCED;
      if (records.print_level >= 0) {
        dhs_print("     WARNING PTAB73, IDGR: " + name8(key));
        dhs_print("     Attempt to reduce pointer table size is ignored.");
      }
      return;
    }
    if (same) {
      if (records.print_level >= 1) dhs_print("     Pointer table already has requested size. IDGR: " + name8(key));
      return;
    }
    int e = 0;
    enlarge_table(key, IND, NREF, IREC, sizes, e);
    if (e < 0) IERR = e;
    if (IERR >= 0) follow_saved_header(key, IND);
    return error_return();
  }
  int code = 0;
  // The group is known but has no table, so its code is put together from its parts: width class
  // 2, record type 5 and two references give 252. Width class 1 adds no hundreds.
  if (st == REC_NO_TABLE) code = (width_class(NTAB) >= 2 ? width_class(NTAB) * 100 : 0) + IREC * 10 + NREF;
  else if (st == REC_UNKNOWN_GROUP) code = NTAB;
  else {
    IERR = REC_IMPOSSIBLE_NREF;
    return error_return();
  }
  if (records.NGROUP >= MAX_GROUPS) {
    IERR = REC_TOO_MANY_TABLES;
    dhs_print(" *** ERROR PTAB73, ERROR FLAG=" + icol(IERR, 6) + " NGROUP:" + icol(records.NGROUP, 4));
    dhs_print("     Too many pointer tables. IDGR: " + name8(key));
    return error_return();
  }
  const int n = ++records.NGROUP;
  // Entries lie one behind the other and count from word 1, so the first group has IND = 1 and the
  // next GROUP_WORDS + 1.
  IND = GROUP_WORDS * (n - 1) + 1;
  for (int k = 1; k <= GROUP_WORDS; ++k) group_word(IND, k) = 0;
  records.names[static_cast<std::size_t>(n - 1)] = name8(key);
  // The code must be in the entry before create_table runs, which reads word 7 for its messages
  // and for the width class.
  group_word(IND, 7) = code;
  NREF = code % 10;
  IREC = (code % 100) / 10;
  if (records.print_level >= 3) {
    dhs_print("     Pointer table to be created. IDGR: " + name8(key) + " IND:" + icol(IND, 8));
    std::string l = "     NTAB:" + icol(NTAB, 8) + " NREF:" + icol(NREF, 8) + " IREC:" + icol(IREC, 8) + " ITAB:";
    for (int s : ITAB) l += icol(s, 8);
    dhs_print(l);
  }
  create_table(key, IND, NREF, IREC, ITAB, IERR);
  if (IERR >= 0) follow_saved_header(key, IND);
  error_return();
}

// Handles two kinds of table: one in the reserved CD-array is moved as it is, and a temporary one
// gets its size from the highest references met and is then filled. Other tables need no
// completion and return with IERR = 0, as does an output without a database file.
void PTCL73(std::string_view NAME, int& IERR) {
  IERR = 0;
  const int md = output_md();
  if (md <= 0) return;
  const std::string key(group_key(NAME));
  int IND = 0, NREF = 0, IREC = 0, st = 0;
  DB_FIND_OUTPUT_GROUP(key, IND, NREF, IREC, st);
  if (IND == 0) {
    IERR = st;
    return;
  }
  auto e = [&](int k) -> int& { return group_word(IND, k); };
  if (e(4) >= 0 && !table_in_cd_array(IND)) return;
  auto fail = [&](int code, const char* text) {
    IERR = code;
    dhs_print(" *** ERROR FROM PTCL73, ERROR FLAG=" + icol(IERR, 6));
    dhs_print(std::string("     ") + text);
  };
  if (e(4) >= 0) {
    // a table in the reserved CD-array moves to the file as it is, with its header
    const int cd = e(1), old_iptab = e(2);
    // The length and the old address are saved because PHED73 replaces words 1, 2 and 10, and both
    // are needed again for the copy and the release.
    const long long words = table_slots(IND, NREF) + 1;
    e(1) = 0;
    e(2) = 0;
    e(10) = 0;
    e(6) = md;
    int ph = 0;
    PHED73(key, IND, NREF, ph);
    if (ph < 0) {
      IERR = ph;
      return;
    }
    if (!copy_words(cd, md, old_iptab, e(2), words))
      return fail(write_protected_or(REC_TABLE_WRITE), "Error writing to pointer table.");
    RECD03(cd, old_iptab, static_cast<int>(words));
    if (dhs.IERR < 0) return fail(REC_TABLE_ALLOCATION, "Error in allocation of pointer table.");
    follow_saved_header(key, IND);
    if (records.print_level >= 2) dhs_print("     Pointer table completed. IDGR: " + name8(key) + icol(e(3), 8));
    return;
  }
  const int cd = e(1), old_iptab = e(2);
  // The highest references in use become the allocated sizes. PHED73 derives the length of the
  // area from them, so this comes before the call.
  e(4) = e(3);
  if (NREF >= 2) e(15) = e(13);
  if (NREF == 3) e(16) = e(14);
  e(6) = md;
  e(10) = 0;
  e(2) = 0;
  e(1) = 0;  // the table goes to the file
  int ph = 0;
  PHED73(key, IND, NREF, ph);
  if (ph < 0) {
    IERR = ph;
    return;
  }
  if (NREF <= 1) {
    if (!copy_words(cd, md, old_iptab, e(2), static_cast<long long>(e(3)) + 1))
      return fail(write_protected_or(REC_TABLE_WRITE), "Error writing to pointer table.");
  } else {
    int ip = e(2);
    // With several references the temporary table is only a list of record addresses, with the
    // count in word 5. The file table therefore starts with all slots 0 and is filled from the
    // references held in each record; the test for an occupied slot below depends on this
    // clearing.
    MDCI02(md, ip, static_cast<int>(table_slots(IND, NREF) + 1), 0);
    if (dhs.IERR < 0) return fail(write_protected_or(REC_TABLE_WRITE), "Error writing to pointer table.");
    const int count = e(5);
    const int s2 = e(15), s3 = e(16);
    const int M = std::max(MDIP02(md), 1);
    const long long max_links = std::max(W(19 * md + CB_MRC), 0) / 2;
    Words seq(kCopyPiece);
    // Large enough for the last reference word read below: type 5 with two references gives 7
    // words and word 6 is needed, and three references with a lower type give 5 words and word 4
    // is needed.
    Words head(static_cast<std::size_t>(std::max(IREC, NREF) + 1 + 1));
    for (int done = 0; done < count;) {
      const int c = std::min(kCopyPiece, count - done);
      int at = old_iptab + 1 + done;
      NCDR01(cd, at, c, seq.data());
      if (dhs.IERR < 0) return fail(REC_TABLE_READ, "Error reading from pointer table.");
      for (int q = 0; q < c; ++q) {
        const int address = seq[static_cast<std::size_t>(q)];
        if (address == 0) continue;
        const int nh = static_cast<int>(head.size());
        if (!read_md(md, address, nh, head.data())) return fail(REC_TABLE_READ, "Error reading from pointer table.");
        auto ref = [&](int word) { return round_word(bits_word(head[static_cast<std::size_t>(word - 1)])); };
        // Word numbers count from 1 at the record address. Type 5 holds its second reference in
        // word 6, the other types in word 3.
        const int r1 = ref(2), r2 = IREC == 5 ? ref(6) : ref(3), r3 = NREF == 3 ? ref(4) : 1;
        // A record whose references lie outside the table is skipped, because its slot address
        // would fall into another row or outside the area.
        if (r1 < 1 || r2 < 1 || r3 < 1 || r1 > e(4) || r2 > s2 || (NREF == 3 && r3 > s3)) continue;
        // With s2 = 10 the references (3,4) give IPTAB + 2 x 10 + 4 = IPTAB + 24.
        const int slot = NREF == 2 ? e(2) + (r1 - 1) * s2 + r2 : e(2) + ((r1 - 1) * s2 + (r2 - 1)) * s3 + r3;
        std::int32_t value = 0;
        if (!read_md(md, slot, 1, &value)) return fail(REC_TABLE_READ, "Error reading from pointer table.");
        // The first record with these references takes the slot. What happens to later ones
        // depends on the record type: type 5 chains them, the others report them and keep the
        // first.
        if (value == 0) {
          std::int32_t a = address;
          if (!write_md(md, slot, 1, &a)) return fail(write_protected_or(REC_TABLE_WRITE), "Error writing to pointer table.");
          e(8) = slot;
          continue;
        }
        if (IREC == 5) {
          // the chain that starts in the slot: each record's link lies M words before it; a
          // damaged chain is followed no further than half the file's words
          int last = value;
          std::int32_t link = 0;
          long long links = 0;
          for (;;) {
            if (!read_md(md, last - M, 1, &link)) return fail(REC_TABLE_READ, "Error reading from pointer table.");
            if (link <= 0) break;
            if (++links > max_links) {
              IERR = REC_CHAIN_ERROR;
              dhs_print(" *** ERROR FROM PTCL73, ERROR FLAG=" + icol(IERR, 6));
              dhs_print("     Error in chaining of records. IDGR:" + name8(key));
              dhs_print(std::string(16, ' ') + icol(value, 8) + icol(last, 8) + icol(link, 8));
              return;
            }
            last = link;
          }
          std::int32_t a = address;
          if (!write_md(md, last - M, 1, &a)) return fail(write_protected_or(REC_TABLE_WRITE), "Error writing to pointer table.");
          // In this case word 8 holds the address of the record that received the link, not a slot
          // address.
          e(8) = last;
          continue;
        }
        // The loop goes on after a duplicate, so the remaining records still get their slots and
        // the code is returned at the end unless a later failure replaces it.
        IERR = REC_ESTABLISHED;
        if (records.print_level >= 1) {
          dhs_print("     Record is already established. IDGR:" + name8(key) + icol(NREF, 8) + icol(r1, 8) + icol(r2, 8));
          if (NREF == 3) dhs_print(std::string(20, ' ') + icol(r3, 8));
          dhs_print(icol(IND, 8) + icol(cd, 8) + icol(md, 8) + icol(slot, 8) + icol(value, 8));
        }
      }
      done += c;
    }
  }
  int ph2 = 0;
  PHED73(key, IND, NREF, ph2);
  if (ph2 < 0) {
    IERR = ph2;
    return;
  }
  // The address list goes away with the toolkit unit freed next, so its count must not remain in
  // the entry. The unit is freed only now because the loop above reads the list from it.
  e(5) = 0;
  if (!free_scratch(cd)) {
    IERR = REC_SCRATCH_ARRAY;
    dhs_print(" *** ERROR PTCL73, FLAG=" + icol(IERR, 6) + " Scratch array not available.");
    return;
  }
  follow_saved_header(key, IND);
  if (records.print_level >= 2) dhs_print("     Pointer table completed. IDGR: " + name8(key) + icol(e(3), 8));
}

bool release_group(int n, std::string_view routine, int& IERR) {
  const int IND = GROUP_WORDS * (n - 1) + 1;
  const std::string& name = records.names[static_cast<std::size_t>(n - 1)];
  if (records.print_level >= 3)
    dhs_print("     " + std::string(routine) + ", Release of data group, IDGR: " + detail::fit(name, 8) +
              icol(group_word(IND, 7) % 10, 8) + icol(IND, 8) + icol(group_word(IND, 4), 8));
  if (table_in_cd_array(IND)) {
    // the area goes back to the reserved CD-array (taken back there when it is the last one)
    const int NREF = group_word(IND, 7) % 10;
    // The length is recomputed from the sizes in the entry, so the release has to come before the
    // entry is cleared. On failure the entry stays as it is and false is returned.
    RECD03(group_word(IND, 1), group_word(IND, 2), static_cast<int>(table_slots(IND, NREF)) + 1);
    if (dhs.IERR < 0) {
      IERR = REC_TABLE_RELEASE;
      dhs_print(" *** ERROR " + std::string(routine) + ", FLAG=" + icol(IERR, 6) + " Error releasing pointer table.");
      return false;
    }
  } else if (group_word(IND, 4) < 0 && group_word(IND, 1) > 0 && !free_scratch(group_word(IND, 1))) {
    IERR = REC_SCRATCH_ARRAY;
    dhs_print(" *** ERROR " + std::string(routine) + ", FLAG=" + icol(IERR, 6) + " Scratch array not located.");
    return false;
  }
  for (int k = 1; k <= GROUP_WORDS; ++k) group_word(IND, k) = 0;
  records.names[static_cast<std::size_t>(n - 1)] = std::string(8, ' ');
  records.chain_links[static_cast<std::size_t>(n - 1)] = 0;
  // The count drops only when the last entry is released. An entry in the middle becomes an empty
  // gap, so the positions of the entries behind it, and with them their IND values, do not change.
  if (n == records.NGROUP) records.NGROUP = n - 1;
  // The remembered search results may refer to the entry just cleared, so the next search has to
  // start afresh.
  records.found_read = 0;
  records.found_write = 0;
  return true;
}

void release_groups(int md1, int md2, int& IERR, std::string_view routine) {
  // The length word is 0 once a file has been closed; a file open for reading only has a negative
  // one and still counts as open.
  auto md_open = [](int f) { return f >= 1 && f <= dhs.NMDF && W(19 * f + CB_KMAX) != 0; };
  // Going downwards lets each release of the last entry lower NGROUP: five groups released in this
  // order leave 0, while the upward order would leave 4.
  for (int n = records.NGROUP; n >= 1; --n) {
    const int file = group_word(GROUP_WORDS * (n - 1) + 1, 6);
    // Groups of the two named files are released, and so are groups whose file is no longer open
    // or whose file number is out of range. Groups of other open files are kept.
    if (file != md1 && file != md2 && md_open(file)) continue;
    if (!release_group(n, routine, IERR)) return;
  }
  records.found_read = records.found_write = 0;
}

}  // namespace kelvo::database
