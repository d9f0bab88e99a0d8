// Whole-file transfer (MRES73): the copy of a result file group by group from a database or
// record by record from an interface file, with its own reading and writing operations, long
// records moved in parts of 1024 words addressed by their reference values.
#include "database/result_transfer.hpp"

#include <algorithm>
#include <string>

#include "database/detail.hpp"
#include "database/dhs.hpp"
#include "database/records.hpp"
#include "database/records_detail.hpp"
#include "database/superelements.hpp"
#include "platform/fio.hpp"

namespace kelvo::database {

// Copies the selected input result file onto the selected output one; SRES73 must have chosen both
// before MRES73 runs. For a database input, copy_groups walks the group table, declares a group
// where the output needs it and hands it to copy_records, which also serves an interface input
// directly as one long run of records. A record cut by its first read is finished by
// copy_in_parts. All steps share this one object, so each record must be written before the next
// read or control record reuses the buffer, and two transfers cannot be interleaved. An interface
// output is closed with an IEND record.
TransferState transfer;

namespace {
using detail::icol;
constexpr int kFirstPart = 1028;
constexpr int kFirstPartTyped = 1025;  // groups of types 2 to 5
constexpr int kPart = 1024;
// Name in 8 columns, then up to four values, each as 8 blanks and 8 columns with two decimals:
// 16.8 becomes "   16.80", and a full line takes 8 + 4 x 16 = 72 columns.
constexpr const char* kControlLine = "(A8,4(8X,F8.2))";
constexpr int kEndOfFileRead = -7326;

// Slot number 0 means that no file is selected and gives a null pointer, which callers test before
// use.
ResultSlot* slot_of(int n) { return n >= 1 && n <= RESULT_SLOTS ? &records.slot[static_cast<std::size_t>(n - 1)] : nullptr; }
bool is_database(const ResultSlot* s) { return s != nullptr && s->type == "DAKROL"; }

void error_exit(int IERR) { dhs_print(" *** ERROR RETURN FROM MRES73, ERROR FLAG =" + icol(IERR, 6)); }

enum class Copied { GroupEnd, InputEnd, Failed };

// A record the copy writes itself (IRECSIZE, FORMAT16, IEND) from its buffer.
int write_own(std::string_view name, std::initializer_list<float> words, int lenrec) {
  TransferState& c = transfer;
  // This overwrites the start of the shared buffer, so it may be called only when no record read
  // there is still waiting to be written. The length goes through a local copy, which leaves the
  // LENREC of the transfer unchanged.
  std::copy(words.begin(), words.end(), c.buffer.begin());
  int len = lenrec, st = 0;
  PRES73_R(name, static_cast<int>(words.size()), c.buffer, len, st);
  return st;
}

// Step 8: the rest of a record the read cut at LENREC, in parts of at most 1024 words.
bool copy_in_parts(int& IERR) {
  TransferState& c = transfer;
  if (IERR < 0) return false;
  // Continue after the words that were really written, since the write may have lowered LENREC
  // below what was read. With 1028 words written the first part starts at word 1029, the next at
  // 2053.
  c.IFIRST = std::min(c.NWREC, c.LENREC) + 1;
  int IND = 0, NREF = 0, IREC = 0, st = 0;
  DB_FIND_GROUP(c.name, IND, NREF, IREC, st);
  if (st < 0) {
    IERR = st;
    return false;
  }
  // A group without a table entry is addressed by one reference value, taken from word 2 of the
  // record.
  if (st == REC_UNKNOWN_GROUP) NREF = 1;
  c.IND = IND;
  c.NREF = NREF;
  c.IREC = IREC;
  // The reference values must be taken from the buffer here, because the first GREM73_R below
  // overwrites the record's opening words.
  auto word = [&](int k) { return round_word(c.buffer[static_cast<std::size_t>(k - 1)]); };
  c.words = {0, 0, 0};
  // Without reference values the record is addressed by word 5 of the group entry, the walk
  // position that copy_groups sets to zero before the group is read.
  if (NREF == 0) {
    c.words[0] = IND > 0 ? group_word(IND, 5) : 0;
  } else {
    for (int k = 1; k <= std::min(NREF, 3); ++k) c.words[static_cast<std::size_t>(k - 1)] = word(k + 1);
  }
  // Two layouts keep a reference elsewhere: type 3 has the first one in word 3, and type 5 with
  // two references has the second one in word 6.
  if (IREC == 3) c.words[0] = word(3);
  if (IREC == 5 && NREF == 2) c.words[1] = word(6);
  // The span holds at least one element, so the position stored for NREF 0 is passed on as well.
  const std::span<const int> iref(c.words.data(), static_cast<std::size_t>(std::clamp(NREF, 1, 3)));
  for (;;) {
    // Set again for each part, because PREM73_R returns the words written in the same variable.
    c.LENREC = kPart;
    GREM73_R(c.name, c.NWREC, iref, NREF, c.IFIRST, c.buffer, c.LENREC, c.read_status);
    // No words are left at IFIRST, so the previous part was the last one; this is a normal end.
    if (c.read_status == REC_OUTSIDE_RECORD) break;
    if (c.read_status != 0 && c.read_status != REC_CUT) {
      IERR = c.read_status;
      return false;
    }
    PREM73_R(c.name, c.NWREC, iref, NREF, c.IFIRST, c.buffer, c.LENREC, IERR);
    if (IERR < 0) return false;
    // Either side may have cut the part. Advancing by the smaller count makes the next read start
    // at the first word not yet written, so a short write loses nothing.
    if (c.read_status == REC_CUT || IERR == REC_CUT) {
      c.IFIRST += std::min(c.NWREC, c.LENREC);
      continue;
    }
    if (IERR != 0) return false;
    break;
  }
  c.wide = false;
  return true;
}

// Step 7: the records of the current group (a database input) or of the whole file.
Copied copy_records(ResultSlot& out, int& IERR) {
  TransferState& c = transfer;
  c.wide = out.width > 20 || c.width_digit == 2;
  for (;;) {
    // The limit is restored on every pass, since PRES73_R may have lowered it for the previous
    // record.
    c.LENREC = c.IREC >= 2 && c.IREC <= 5 ? kFirstPartTyped : kFirstPart;
    GREC73_R(c.name, c.NWREC, c.buffer, c.LENREC, c.read_status);
    const int rs = c.read_status;
    if (rs < 0) {
      IERR = rs;
      return Copied::Failed;
    }
    if (rs == REC_END_OF_DATA || rs == REC_END_OF_SUPERELEMENT) {
      IERR = rs;
      return Copied::InputEnd;
    }
    // A formatted or unformatted output still in wide fields gets a FORMAT16 record before the
    // next group starts; a database output has only its width reset.
    if (rs == REC_END_OF_GROUP) {
      if (c.wide && !is_database(&out) && out.width > 16) {
        const int st = write_own("FORMAT16", {2.0F, 16.8F}, c.LENREC);
        if (st < 0) {
          IERR = st;
          return Copied::Failed;
        }
      }
      if (c.wide) out.width = 16;
      return Copied::GroupEnd;
    }
    // A format switch carries no data: it flips the width flag and is not copied as a record.
    if (rs == 7354) {
      c.wide = !c.wide;
      continue;
    }
    // These states all come with a record in the buffer, including both chain states and names
    // without a table. Any other status ends the copy as failed.
    const bool writable = rs == 0 || rs == REC_CUT || rs == REC_NO_TABLE || rs == REC_UNKNOWN_GROUP ||
                          rs == REC_CHAIN_MORE || rs == REC_CHAIN_LAST;
    if (!writable) {
      IERR = rs;
      return Copied::Failed;
    }
    PRES73_R(c.name, c.NWREC, c.buffer, c.LENREC, IERR);
    if (rs == REC_CUT) {
      if (!copy_in_parts(IERR)) return Copied::Failed;
      continue;
    }
    // A record outside the output table or already established there does not stop the copy. A
    // write cut after a complete read does, because only a cut read leads to copy_in_parts.
    if (IERR != 0 && IERR != REC_OUTSIDE_TABLE && IERR != REC_ESTABLISHED) return Copied::Failed;
  }
}

// Step 6: the data groups of a database input, in the order of the group table.
Copied copy_groups(const ResultSlot& in, ResultSlot& out, int& IERR) {
  TransferState& c = transfer;
  for (;;) {
    ++c.group;
    if (c.group > records.NGROUP) return Copied::InputEnd;
    const int IND = GROUP_WORDS * (c.group - 1) + 1;
    const std::string name = name8(records.names[static_cast<std::size_t>(c.group - 1)]);
    const std::string_view key = group_key(name);
    auto e = [&](int k) -> int& { return group_word(IND, k); };
    // Word 7 packs width class, type and number of references as decimal digits: 243 gives L = 2,
    // IREC = (243 - 200) / 10 = 4 and NREF = 3. A code such as 12 has no width digit and counts as
    // class 1.
    const int nrtab = e(7);
    const int L = nrtab / 100;
    c.IND = IND;
    c.IREC = (nrtab - 100 * L) / 10;
    c.NREF = nrtab % 10;
    c.width_digit = L < 1 ? 1 : L;
    if (key == "RVNODDIS") {
      // The width digit is written out here, so 12 becomes 112, and the output width stays as it
      // is; other groups keep their stored code and start at width 16.
      c.code = c.width_digit * 100 + c.IREC * 10 + c.NREF;
    } else {
      c.code = nrtab;
      if (!is_database(&out) && out.width > 16) {
        const int st = write_own("FORMAT16", {16.8F}, c.LENREC > 0 ? c.LENREC : kFirstPart);
        if (st < 0) {
          IERR = st;
          return Copied::Failed;
        }
      }
      out.width = 16;
    }
    // The group table is shared by all open databases and keeps blank entries for released groups,
    // so both kinds are passed over.
    if (e(6) != in.number || key.empty()) continue;
    const bool hierarchy = key == "HIERARCH" || key == "HSUPTRAN";
    // Units digit 1 leaves out the two hierarchy groups, 2 copies nothing else, and other digits
    // copy both kinds.
    if ((c.units == 1 && hierarchy) || (c.units == 2 && !hierarchy) || e(3) == 0) continue;
    // A temporary table is completed before its extents are taken below, as completion stores the
    // sizes its records reached.
    if (e(4) < 0) {
      int st = 0;
      PTCL73(name, st);
      if (st < 0) {
        IERR = st;
        return Copied::Failed;
      }
    }
    c.words = {e(3), 0, 0};
    // Words 5, 8, 17 and 18 and the chain links hold the reading position. Clearing them makes the
    // walk start at the first record even if the group was partly read before.
    e(5) = e(8) = 0;
    if (c.NREF >= 2) {
      c.words[1] = e(13);
      e(17) = 0;
    }
    if (c.NREF == 3) {
      c.words[2] = e(14);
      e(18) = 0;
    }
    records.chain_links[static_cast<std::size_t>(c.group - 1)] = 0;
    // An interface output gets no declaration for a plain group with one reference: 11 goes
    // undeclared, while 12, 41 and 211 are declared.
    const bool declare = is_database(&out) || c.NREF == 0 || c.NREF == 2 || c.NREF == 3 || c.IREC == 4 || c.width_digit == 2;
    if (declare) {
      const int n = std::clamp(c.NREF, 1, 3);
      const std::vector<int> sizes(c.words.begin(), c.words.begin() + n);
      int st = 0;
      PTAB73(name, sizes, c.code, st);
      if (st < 0) {
        IERR = st;
        return Copied::Failed;
      }
      if (st > 0) IERR = st;
    }
    c.name = name;
    const Copied r = copy_records(out, IERR);
    if (r != Copied::GroupEnd) return r;
  }
}

}  // namespace

void GREC73_R(std::string& NAME, int& NWREC, std::span<float> RECORD, int LENREC, int& IERR) {
  grec_named(NAME, NWREC, RECORD, LENREC, IERR, true);
}

void GREM73_R(std::string_view NAME, int& NWREC, std::span<const int> IREF, int NREF, int IFIRST,
              std::span<float> RECORD, int LENREC, int& IERR) {
  const ResultSlot* in = slot_of(records.input);
  const bool sequential = in != nullptr && (in->type == "FORMATTED" || in->type == "UNFORMATTED");
  int IND = 0, nref = 0, irec = 0, st = 0;
  DB_FIND_GROUP(NAME, IND, nref, irec, st);
  const std::string_view key = group_key(NAME);
  const bool text = irec == 4 || key == "TEXT" || key == "DATE";
  // Noted before the read, which can move the look-ahead to ENDFILE; only then can reaching the
  // end during this call be told from having been there already.
  const bool ended_before = sequential && group_key(in->lookahead) == "ENDFILE";
  grem_named(NAME, NWREC, IREF, NREF, IFIRST, RECORD, LENREC, IERR, true);
  if (!sequential) return;
  if (in->type == "UNFORMATTED" && (irec == 2 || irec == 3 || irec == 5) && !ended_before &&
      group_key(in->lookahead) == "ENDFILE") {
    IERR = kEndOfFileRead;
    dhs_print("     Error reading formatted results file.");
    dhs_print("     Fortran I/O Status value:" + icol(-1, 6));
    dhs_print(" *** ERROR RETURN FROM GREM73_R, ERROR FLAG =" + icol(IERR, 6));
    return;
  }
  // The text line position must survive between the parts of a cut record, so it is cleared only
  // when the read ends without a cut.
  if (text && IERR != REC_CUT) {
    records.text_next = 0.0F;
    records.text_lines = 0.0F;
  }
}

namespace {
// PRES73_R on an interface file (or no output): the copy's control records written by itself,
// the others as PRES73 writes them.
[[gnu::noinline]] void pres_interface(ResultSlot* out, std::string_view NAME, int NWREC, std::span<float> RECORD,
                                      int& LENREC, int& IERR) {
  const std::string_view key = group_key(NAME);
  const bool control = key == "IEND" || key.starts_with("FORMAT");
  // The control line has room for four values; longer control records, and those for other file
  // types, go through PRES73.
  if (out != nullptr && out->type == "FORMATTED" && control && NWREC <= 4) {
    fio::Writer wr(out->number, kControlLine);
    wr << std::string_view(name8(key));
    for (int k = 0; k < NWREC && k < static_cast<int>(RECORD.size()); ++k) wr << RECORD[static_cast<std::size_t>(k)];
    const int ios = wr.finish();
    out->lookahead = key == "IEND" ? std::string(8, ' ') : name8(key);
    if (ios != 0) {
      IERR = REC_FORMATTED_WRITE;
      dhs_print("     Error writing to formatted results file.");
      dhs_print("     Fortran I/O Status value:" + icol(ios, 6));
      dhs_print(" *** ERROR RETURN FROM PRES73, ERROR FLAG =" + icol(IERR, 6) + icol(dhs.IERR, 6));
    }
    return;
  }
  PRES73(NAME, NWREC, RECORD, LENREC, IERR);
  if (out != nullptr && key == "IEND") out->lookahead = std::string(8, ' ');
}
}  // namespace

void PRES73_R(std::string_view NAME, int NWREC, std::span<float> RECORD, int& LENREC, int& IERR) {
  IERR = 0;
  ResultSlot* out = slot_of(records.output);
  if (!is_database(out)) return pres_interface(out, NAME, NWREC, RECORD, LENREC, IERR);
  // On a database output a record with a negative first word is skipped when its group has one to
  // three references. The caller sees success, with LENREC unchanged.
  if (!RECORD.empty() && RECORD[0] < 0.0F) {
    int IND = 0, NREF = 0, IREC = 0, st = 0;
    DB_FIND_OUTPUT_GROUP(group_key(NAME), IND, NREF, IREC, st);
    if (NREF >= 1 && NREF <= 3) return;
  }
  pres_database(NAME, NWREC, RECORD, LENREC, IERR);
}

void MRES73(int IOPT, int& IERR) {
  TransferState& c = transfer;
  IERR = 0;
  c.group = 0;
  c.units = IOPT % 10;
  ResultSlot* in = slot_of(records.input);
  ResultSlot* out = slot_of(records.output);
  auto type_word = [](const ResultSlot* s) { return detail::fit(s != nullptr ? s->type : std::string(), 11); };
  auto number = [](const ResultSlot* s) { return s != nullptr ? s->number : 0; };
  if (records.print_level >= 3)
    dhs_print("     MRES73 opt" + icol(IOPT, 4) + " from " + type_word(in) + icol(number(in), 4) + " to " + type_word(out) +
              icol(number(out), 4));
  auto impossible = [&] {
    dhs_print(" *** Impossible file type for operation.");
    dhs_print("     Input  file:" + type_word(in) + " Unit" + icol(number(in), 4));
    dhs_print("     Output file:" + type_word(out) + " Unit" + icol(number(out), 4));
    error_exit(IERR);
  };
  if (in == nullptr || out == nullptr || in->type.empty() || out->type.empty()) {
    IERR = REC_IMPOSSIBLE_FILE_TYPE;
    return impossible();
  }
  // The record size is announced before any data record is written, with the same 1024 that is
  // stored in the slot.
  if (out->type == "UNFORMATTED") {
    out->record_size = kPart;
    const int st = write_own("IRECSIZE", {2.0F, 1024.0F, 0.0F, 0.0F}, kFirstPart);
    if (st < 0) {
      IERR = st;
      return error_exit(IERR);
    }
  }
  // The tens digit decides whether the output is released first: option 2 releases it, option 12
  // does not, and both copy only the hierarchy groups.
  if (is_database(out) && IOPT < 10) {
    // the groups of a database input stay: released, they would leave nothing to copy
    release_selection(true, IERR);
    if (IERR < 0) return error_exit(IERR);
  }
  // MD-file numbers and Fortran units are separate ranges, so equal numbers clash only when both
  // sides are databases or both are interface files.
  if (is_database(in) == is_database(out) && in->number == out->number) {
    IERR = TRANSFER_SAME_FILE;
    return impossible();
  }
  const Copied r = is_database(in) ? copy_groups(*in, *out, IERR) : copy_records(*out, IERR);
  if (r == Copied::Failed) return error_exit(IERR);
  if (!is_database(out)) {
    // The status of this write replaces the end-of-data code left by the reading, so a finished
    // copy to an interface file does not return 7301. After a failed copy no IEND is written.
    IERR = write_own("IEND", {1.0F, 0.0F, 0.0F, 0.0F}, c.LENREC > 0 ? c.LENREC : kFirstPart);
    if (IERR < 0) return error_exit(IERR);
  }
}

}  // namespace kelvo::database
