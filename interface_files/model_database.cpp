// Model files copied into the model database superelement by superelement, and the hierarchy
// records (HIERARCH, HSUPTRAN, RSUPTRAN, occurrence numbers) built there from the GELMNT2
// placements.
#include "interface_files/model_database.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "database/records.hpp"
#include "database/result_transfer.hpp"
#include "database/superelements.hpp"
#include "interface_files/model_reading.hpp"
#include "interface_files/superelement_lists.hpp"
#include "platform/fio.hpp"
#include "services/auxlib.hpp"
#include "services/files.hpp"
#include "services/messag.hpp"

namespace kelvo::interface_files {

namespace {

// Copies model files into the database one superelement at a time and ties them together with
// hierarchy records. KTFHIR reads the top through KTFREH, then takes children from a queue, where
// KTFRET stores the file, CREHIR writes its HIERARCH record and CREHSU its placement. Once the
// tree is complete, CRERSU adds the resulting transformations and HIROCC the occurrence numbers.
// KTFKTN instead fills listed indices of a hierarchy that already exists. All of them share the
// database's current index and read position, which nearly every helper moves, so each step makes
// its own index current first.
int nearest(float v) { return static_cast<int>(std::lround(v)); }

// Trailing blanks go as well, so that "fem  " and "FEM" compare equal.
std::string upper(std::string_view s) {
  std::string u(s);
  while (!u.empty() && u.back() == ' ') u.pop_back();
  services::UPCASE(u);
  return u;
}

// "<text> <number>" at the default severity; -1.
int fail(const std::string& text, int number) {
  services::MSGPUT(text + " $$$$$$");
  services::MSGNUM(number);
  services::MSGUSE(-1);
  return -1;
}
// "ERROR FROM <routine>, IERR= <status>" at the default severity; -1.
int record_layer_fail(const char* routine, int status) {
  return fail(std::string("ERROR FROM ") + routine + ", IERR=", status);
}

int select_files(int in, std::string_view in_type, int out, std::string_view out_type, int print = 0) {
  int st = 0;
  database::SRES73(in, in_type, out, out_type, print, st);
  return st;
}
int select_database(int ifile) { return select_files(ifile, "DAKROL", ifile, "DAKROL"); }

// Makes superelement `index` current: 0 (it holds data), 7345 (empty) or an error.
int make_current(int index) {
  int ref = index, st = 0;
  database::CSEL73(ref, st);
  return st;
}

// A positive status, for a group that is not there, becomes a count of 0 and success; only
// negative values reach the caller as errors.
int count_records(std::string_view name, int& n) {
  int nref = 0, st = 0;
  std::array<int, 3> nsize{};
  n = 0;
  database::GNRC73(name, n, nsize, nref, st);
  if (st > 0) n = 0;
  return st < 0 ? st : 0;
}

// Words first..first + words.size() - 1 of record `name` with reference `ref`.
int read_words(std::string_view name, int ref, int first, std::span<float> words) {
  // The caller must have made the right index current. A record longer than the words asked for
  // counts as read.
  const std::array<int, 1> r = {ref};
  int nw = 0, st = 0;
  database::GREM73(name, nw, r, 1, first, words, static_cast<int>(words.size()), st);
  return st == database::REC_CUT ? 0 : st;
}

// The first IDENT record of the current superelement (at most 5 words); its status.
int read_ident(std::array<float, 5>& id) {
  // The array is not cleared here; callers hand in a zeroed one, so that words missing from a
  // short record read as 0.
  int nw = 0, st = 0;
  database::DB_REWIND_GROUP("IDENT", 0, st);
  std::string name = "IDENT";
  database::GREC73(name, nw, id, static_cast<int>(id.size()), st);
  return st == database::REC_CUT ? 0 : st;
}

// The superelement number of hierarchy index `ihier`: word 3 of its HIERARCH record (read at
// index 0), else of IDENT of superelement 1; `found` false when neither exists.
int superelement_number(int ihier, bool& found) {
  // Leaves index 0 or 1 current, whatever was current before, so callers go back to their own
  // index afterwards.
  std::array<float, 1> w{};
  found = true;
  if (make_current(0) == 0 && read_words("HIERARCH", ihier, 3, w) == 0) return nearest(w[0]);
  std::array<float, 5> id{};
  if (make_current(1) == 0 && read_ident(id) == 0) return nearest(id[2]);
  found = false;
  return 0;
}

// The file of one superelement or the top opened on `unit`: name, form and full file name.
// Returns the open's iostat, or -1 for an illegal kind after its message.
struct Opened {
  std::string form, file;
  // -1 with an empty file name marks an illegal kind that has already been reported. Callers test
  // for both, to tell it from a failed open, which they report themselves.
  int ios = 0;
};
// A FEM file is opened by KTFOPN, under the name "T" when the number is positive. The two result
// kinds build their name here and differ only in form: KTF is formatted, KTU unformatted.
Opened open_file(const char* routine, std::string_view prefix, std::string_view name, int number, int ihier,
                 std::string_view kind, int unit, int print) {
  Opened o;
  const std::string k = upper(kind);
  if (k == "FEM") {
    o.form = "FORMATTED";
    KTFOPN(prefix, number >= 1 ? std::string_view("T") : name, number, o.form, unit, print, o.file, o.ios);
    return o;
  }
  if (k != "KTF" && k != "KTU") {
    services::MSGPUT(std::string(routine) + " called with illegal FILTYP: $$$$$$$$");
    services::MSGSTR(kind);
    services::MSGPUT(". It must be FEM, KTF or KTU.");
    services::MSGUSE(5);
    o.ios = -1;
    o.file.clear();
    return o;
  }
  std::string rname(50, ' '), ext;
  int st = 0;
  // With a positive number the name is made from index and number; otherwise the caller's name is
  // used as it stands.
  if (number >= 1) {
    KTFRNM(ihier, number, rname, st);
  } else {
    rname = std::string(name);
  }
  while (!rname.empty() && rname.back() == ' ') rname.pop_back();
  KTFEXT(k, ext);
  o.form = k == "KTF" ? "FORMATTED" : "UNFORMATTED";
  o.file = services::FILE_NAME(prefix, rname, ext);
  const std::string hook = "RESULT-FILE+" + k;
  services::IDENT_HOOK("PUT-IDENT", hook, o.file);
  services::OPEN_FILE_READ(unit, prefix, rname, ext, "OLD", o.form, o.ios);
  services::IDENT_HOOK("PUT-IDENT", hook, o.file);
  return o;
}

// Copies the file open on `unit` into database `ifile` with option `iopt` and saves its
// groups under `ihier`; with `release`, the selection ends. 0 or -1 after a message.
int copy_file(const Opened& o, int unit, int ifile, int iopt, int ihier, bool release, int print) {
  // The steps depend on their order: the file becomes the input and the database the output,
  // MRES73 copies, PSEL73 saves the result under ihier, and only then may the selection be ended.
  // At the end both sides are the database again, so later record reads do not go to the file.
  // Positive statuses are let through; only negative ones stop the copy.
  if (const int st = select_files(unit, o.form, ifile, "DAKROL", std::max(print - 2, 0)); st < 0)
    return record_layer_fail("SRES73", st);
  if (print > 0) {
    services::MSGPUT("Reading " + o.file);
    services::MSGUSE(0);
  }
  int st = 0;
  database::MRES73(iopt, st);
  if (st < 0) return record_layer_fail("MRES73", st);
  database::PSEL73(ihier, st);
  if (st < 0) return record_layer_fail("PSEL73", st);
  if (release) {
    database::RSEL73(st);
    if (st < 0) return record_layer_fail("RSEL73", st);
  }
  (void)select_files(-unit, o.form, 0, "DEFAULT");
  return select_database(ifile) < 0 ? -1 : 0;
}

}  // namespace

// Adds the load file of one superelement, named by "L" and its number, to index IHIER. ISTAT is 1
// for a missing file, 0 on success and -1 on an error.
void KTFIDN(std::string_view PREFIX, int IHIER, std::string_view FORM, int IFILE, int UNIT, int PRINT, int& ISTAT) {
  ISTAT = -1;
  if (select_database(IFILE) < 0) return;
  bool found = false;
  int number = superelement_number(IHIER, found);
  if (!found) {
    if (PRINT != 0) {
      services::MSGPUT("IDENT record not found");
      services::MSGUSE(2);
    }
    // Without a stored number the hierarchy index takes its place in the file name.
    number = IHIER;
  }
  Opened o;
  o.form = upper(FORM);
  KTFOPN(PREFIX, "L", number, o.form, UNIT, std::abs(PRINT), o.file, o.ios);
  if (o.ios != 0) {
    // The sign of PRINT decides only whether a missing load file is mentioned; its size is the
    // print level. With -2 the file is skipped quietly, while 0 still gives the message.
    if (PRINT >= 0) report_cannot_read(o.ios, o.file);
    (void)fio::CLOSE(UNIT);
    (void)select_database(IFILE);
    ISTAT = 1;  // a missing load file is not an error
    return;
  }
  (void)make_current(IHIER);
  // IHIER had to be made current again before this copy, as superelement_number left index 0 or 1
  // current.
  const int st = copy_file(o, UNIT, IFILE, 11, IHIER, true, std::abs(PRINT));
  (void)fio::CLOSE(UNIT);
  ISTAT = st;
}

// Reads the top superelement into index 1. A FEM file may be followed by its load file; a result
// file is copied once and then checked for how many HIERARCH records it brought.
void KTFREH(std::string_view PREFIX, std::string_view NAME, int NUMBER, std::string_view KIND, std::string_view LFORM,
            int IFILE, int UNIT, int PRINT, int& ISTAT) {
  ISTAT = -1;
  const Opened o = open_file("KTFREH", PREFIX, NAME, NUMBER, 1, KIND, UNIT, PRINT);
  if (o.ios == -1 && o.file.empty()) return;
  if (o.ios != 0) {
    report_cannot_read(o.ios, o.file);
    (void)fio::CLOSE(UNIT);
    return;
  }
  const bool fem = upper(KIND) == "FEM";
  // the top's records stay selected: the hierarchy is built on them
  if (copy_file(o, UNIT, IFILE, 2, 1, false, PRINT) != 0) {
    (void)fio::CLOSE(UNIT);
    return;
  }
  (void)fio::CLOSE(UNIT);
  if (fem) {
    if (upper(LFORM) == "NONE") {
      ISTAT = 0;
      return;
    }
    int st = 0;
    KTFIDN(PREFIX, 1, LFORM, IFILE, UNIT, -PRINT, st);
    // KTFIDN's 1, for a missing load file, becomes success here.
    ISTAT = st < 0 ? -1 : 0;
    return;
  }
  int nh = 0;
  if (count_records("HIERARCH", nh) != 0) return;
  // The file has been read to its end by the first copy, so it is opened again for the second,
  // which also ends the selection.
  if (nh == 1) {
    // a result file of one superelement: its records saved as superelement 1's
    const Opened again = open_file("KTFREH", PREFIX, NAME, NUMBER, 1, KIND, UNIT, 0);
    if (again.ios != 0 || copy_file(again, UNIT, IFILE, 1, 1, true, 0) != 0) {
      (void)fio::CLOSE(UNIT);
      return;
    }
    (void)fio::CLOSE(UNIT);
  }
  ISTAT = 0;
}

// Reads the file of one superelement and saves it under index IHIER, ending the selection
// afterwards. A NUMBER below 1 asks for a lookup in the database.
void KTFRET(std::string_view PREFIX, int IHIER, int NUMBER, std::string_view KIND, int IFILE, int UNIT, int PRINT,
            int& ISTAT) {
  ISTAT = -1;
  if (select_database(IFILE) < 0) return;
  int number = NUMBER;
  if (number < 1) {
    std::array<float, 1> w{};
    int st = make_current(0);
    if (st == 0) st = read_words("HIERARCH", IHIER, 3, w);
    if (st == 0) {
      number = nearest(w[0]);
    } else if (IHIER == 1) {
      bool found = false;
      number = superelement_number(1, found);
      if (!found) return;
    }
    (void)select_database(IFILE);
  }
  const Opened o = open_file("KTFRET", PREFIX, "", number, IHIER, KIND, UNIT, PRINT);
  if (o.ios == -1 && o.file.empty()) return;
  if (o.ios != 0) {
    report_cannot_read(o.ios, o.file);
    (void)fio::CLOSE(UNIT);
    return;
  }
  const int st = copy_file(o, UNIT, IFILE, 1, IHIER, true, PRINT);
  (void)fio::CLOSE(UNIT);
  ISTAT = st;
}

}  // namespace kelvo::interface_files

namespace kelvo::interface_files {

namespace {

// The PRES73 of a whole record; its status.
int write_record(std::string_view name, std::vector<float> w) {
  // Word 1 of a record is its own length, set here so that callers may leave it 0. The vector is a
  // copy, so theirs is unchanged, and it must not be empty.
  int len = static_cast<int>(w.size()), st = 0;
  w[0] = static_cast<float>(w.size());
  database::PRES73(name, len, w, len, st);
  return st == database::REC_OUTSIDE_TABLE ? 0 : st;  // written after the table was enlarged
}

// Reads GELMNT2 records of the current superelement on from the last one read until one whose
// word 2 is at least `position`; its words (up to 18) in `g`. False at the end of the group.
bool next_placement(int position, std::array<float, 18>& g, int& st) {
  // Reading goes on from the last record, so callers rewind before the first call. The record
  // returned may lie beyond the position asked for when that one is missing, which is why callers
  // compare word 2 again. After a false result, g no longer holds the earlier record.
  for (;;) {
    std::string name = "GELMNT2";
    int nw = 0;
    g.fill(0.0F);
    database::GREC73(name, nw, g, static_cast<int>(g.size()), st);
    if (st != 0 && st != database::REC_CUT) return false;
    st = 0;
    if (nearest(g[1]) >= position) return true;
  }
}

}  // namespace

// Writes the HIERARCH record of INDEX, whose file must already be stored, as level, number and
// placements are read from it. Children get consecutive indices from IFIRST: with IFIRST 7 and two
// GELMNT2 records, words 9 and 10 become 7 and 8. The caller must then hand out exactly these
// indices, in the same order.
void CREHIR(int IPARENT, int INDEX, int IFIRST, int& NCHILD, int LBUF, std::span<float> RBUF, int& ISTAT) {
  ISTAT = -1;
  NCHILD = 0;
  auto too_small = [] {
    services::MSGPUT("ERROR FROM CREHIR, SIZE OF RBUF TOO SMALL.");
    services::MSGUSE(-1);
  };
  // The smaller of the stated and the real size counts, so a wrong LBUF cannot lead past the end
  // of the buffer.
  const int lbuf = std::min(LBUF, static_cast<int>(RBUF.size()));
  if (lbuf < 8) return too_small();
  if (const int st = make_current(INDEX); st != 0) {
    (void)record_layer_fail("CSEL73", st);
    return;
  }
  std::array<float, 5> id{};
  if (const int st = read_ident(id); st != 0) {
    (void)record_layer_fail("GREC73", st);
    return;
  }
  const int level = nearest(id[1]);
  int n = 0;
  // A lone first-level superelement at index 0 needs no hierarchy; nothing is written and 1 is
  // returned.
  if (level == 1 && INDEX == 0) {
    ISTAT = 1;
    return;
  }
  // First-level superelements have no children, so their GELMNT2 records are not counted and n
  // stays 0.
  if (level >= 2) {
    if (const int st = count_records("GELMNT2", n); st != 0) {
      (void)record_layer_fail("GNRC73", st);
      return;
    }
    if (lbuf < n + 8) return too_small();
  }
  const int own = std::max(INDEX, 1);
  std::fill(RBUF.begin(), RBUF.begin() + 8 + n, 0.0F);
  RBUF[1] = static_cast<float>(own);
  RBUF[2] = id[2];
  // Word 4, the occurrence number, stays 0 until HIROCC fills it; 0 is what HIROCC takes as not
  // yet numbered.
  RBUF[3] = 0.0F;
  RBUF[4] = static_cast<float>(level);
  RBUF[5] = static_cast<float>(own);
  RBUF[6] = static_cast<float>(IPARENT);
  RBUF[7] = static_cast<float>(n);
  for (int k = 0; k < n; ++k) RBUF[static_cast<std::size_t>(8 + k)] = static_cast<float>(IFIRST + k);
  // All HIERARCH records are saved under index 1, whichever index they describe.
  int st = make_current(1);
  if (st != 0 && st != database::SEL_NOT_FOUND) {
    (void)record_layer_fail("CSEL73", st);
    return;
  }
  st = write_record("HIERARCH", std::vector<float>(RBUF.begin(), RBUF.begin() + 8 + n));
  if (st != 0) {
    (void)record_layer_fail("PRES73", st);
    return;
  }
  database::PSEL73(1, st);
  if (st < 0) {
    (void)record_layer_fail("PSEL73", st);
    return;
  }
  // Goes back to the index that was current while its records were read.
  if (st = make_current(INDEX); st != 0) {
    (void)record_layer_fail("CSEL73", st);
    return;
  }
  NCHILD = n;
  ISTAT = 0;
}

// Copies the placement at position IPOS in the parent into the HSUPTRAN record of child INDEX. It
// is left with INDEX current.
void CREHSU(int IPARENT, int INDEX, int NUMBER, int IPOS, int& ISTAT) {
  ISTAT = -1;
  int st = make_current(IPARENT == 0 ? 1 : IPARENT);
  if (st != 0) {
    (void)record_layer_fail("CSEL73", st);
    return;
  }
  // Needed because the placements are searched from the read position onwards, and a sibling's
  // call may have moved it past this one.
  database::DB_REWIND_GROUP("GELMNT2", 0, st);
  std::array<float, 18> g{};
  if (!next_placement(IPOS, g, st)) {
    if (st < 0) {
      (void)record_layer_fail("GREC73", st);
    } else {
      services::MSGPUT("ERROR FROM CREHSU");
      services::MSGUSE(-1);
    }
    return;
  }
  // Both the position and the superelement number must agree, or the child would get the placement
  // of another.
  if (nearest(g[1]) != IPOS || nearest(g[3]) != NUMBER) {
    services::MSGPUT("ERROR FROM CREHSU");
    services::MSGUSE(-1);
    return;
  }
  std::vector<float> h(18, 0.0F);
  h[1] = static_cast<float>(INDEX);
  // The placement has four columns of three values from word 6; HSUPTRAN has four columns of four
  // from word 3. So for c = 1, r = 0, h[6] takes g[8]. The fourth value of each column is left 0,
  // except the last, h[17], which is set to 1 to complete the 4 x 4 matrix.
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 3; ++r) h[static_cast<std::size_t>(2 + 4 * c + r)] = g[static_cast<std::size_t>(5 + 3 * c + r)];
  }
  h[17] = 1.0F;
  // The placement was read at the parent; the transformation is written at index 0.
  if (st = make_current(0); st != 0) {
    (void)record_layer_fail("CSEL73", st);
    return;
  }
  if (st = write_record("HSUPTRAN", h); st != 0) {
    (void)record_layer_fail("PRES73", st);
    return;
  }
  if (st = make_current(INDEX); st != 0 && st != database::SEL_NOT_FOUND) {
    (void)record_layer_fail("CSEL73", st);
    return;
  }
  ISTAT = 0;
}

// Gives INDEX its RSUPTRAN record, the combined transformation between it and the top. "IFDATA"
// passes over indices without data, "IFEMPTY" those with data, and anything else treats both. On
// success the selection is ended, so the caller has to make an index current before reading again.
void CRERSU(int INDEX, std::string_view COPT, int& ISTAT) {
  ISTAT = -1;
  const std::string opt = upper(COPT);
  int st = make_current(INDEX);
  if (st != 0 && st != database::SEL_NOT_FOUND) return;
  const bool empty = st == database::SEL_NOT_FOUND;
  if ((opt == "IFDATA" && empty) || (opt == "IFEMPTY" && !empty)) {
    ISTAT = 0;
    return;
  }
  int n = 0;
  if (!empty) {
    if (count_records("RSUPTRAN", n) != 0) return;
    // A record already there is kept, so calling this twice for an index does no harm.
    if (n > 0) {
      ISTAT = 0;
      return;
    }
  }
  std::vector<float> r(18, 0.0F);
  database::HIERARCHY_TRANSFORM(INDEX, 1, std::span<float>(r).subspan(2, 16), st);
  if (st != 0) return;
  std::array<float, 4> hw{};
  // The four words are index, number, occurrence and level. An empty index needs the level and
  // number for the IDENT record written below, so that it can be identified without model data of
  // its own.
  if (empty && read_words("HIERARCH", INDEX, 2, hw) != 0) return;
  // Earlier reads may have left another index current; both records belong under INDEX.
  st = make_current(INDEX);
  if (st != 0 && st != database::SEL_NOT_FOUND) return;
  if (empty && write_record("IDENT", {0.0F, hw[3], hw[1], 0.0F}) != 0) return;
  r[1] = 1.0F;
  if (write_record("RSUPTRAN", r) != 0) return;
  database::PSEL73(INDEX, st);
  if (st < 0) return;
  database::RSEL73(st);
  if (st < 0) return;
  ISTAT = 0;
}

// Returns the occurrence number of INDEX, giving it the next free one when it has none. Each call
// sees the numbers stored by earlier calls, so the order of the calls fixes the numbering.
void HIROCC(int INDEX, int& IOCC, int& ISTAT) {
  ISTAT = make_current(0);
  if (ISTAT != 0) return;
  std::vector<float> w(HIERARCH_WORDS, 0.0F);
  std::array<float, 3> own{};
  if (ISTAT = read_words("HIERARCH", INDEX, 2, own); ISTAT != 0) return;
  // Reading started at word 2, so own[1] is the superelement number and own[2] the occurrence.
  IOCC = nearest(own[2]);
  if (IOCC > 0) return;
  int most = 0, st = 0;
  database::DB_REWIND_GROUP("HIERARCH", 0, st);
  for (;;) {
    std::string name = "HIERARCH";
    int nw = 0;
    database::GREC73(name, nw, w, HIERARCH_WORDS, st);
    if (st == database::REC_END_OF_GROUP) break;
    if (st != 0 && st != database::REC_CUT) {
      ISTAT = st;
      return;
    }
    // The index's own record is left out. If others with the same number already have occurrences
    // 1 and 2, this one becomes 3; with no others it becomes 1.
    if (nearest(w[1]) != INDEX && nearest(w[2]) == nearest(own[1])) most = std::max(most, nearest(w[3]));
  }
  IOCC = most + 1;
  std::array<float, 1> v = {static_cast<float>(IOCC)};
  const std::array<int, 1> ref = {INDEX};
  int len = 1;
  // Only word 4 is replaced; the rest of the HIERARCH record stays as CREHIR wrote it.
  database::PREM73("HIERARCH", 1, ref, 1, 4, v, len, st);
  ISTAT = st < 0 ? st : 0;
}

}  // namespace kelvo::interface_files

namespace kelvo::interface_files {

namespace {

// A child waiting for its file: the hierarchy index of its parent, the index already set aside for
// it, and the superelement number its placement names.
struct Pending {
  int parent, index, number;
};

// The hierarchy below the top, built entry by entry from the work list; 0 or -1 after a message.
int build_children(std::string_view prefix, int top, int first_children, int IFILE, int UNIT, int PRINT) {
  // Works level by level through a first-in, first-out queue. Say the top has children 2 and 3,
  // and child 2 has three placements: CREHIR records 4, 5 and 6 for them, and the loop below then
  // queues them under those same indices. Any change to the queue order would break this match.
  std::vector<float> buf(HIERARCH_BUFFER_WORDS, 0.0F);
  std::deque<Pending> work;
  // Index 1 is the top, and KTFHIR gave its children indices from 2.
  int next_free = 2;
  auto add = [&](int parent, int number) {
    if (static_cast<int>(work.size()) >= MAX_PENDING_CHILDREN) {
      services::MSGPUT("ERROR: more than $$$$ children wait to be read; the model is refused");
      services::MSGNUM(MAX_PENDING_CHILDREN);
      services::MSGUSE(-1);
      return false;
    }
    // Tested before the index is handed out, so that the highest index in use never exceeds
    // MAX_OCCURRENCES.
    if (next_free > MAX_OCCURRENCES) {
      services::MSGPUT("ERROR: more than $$$$$ superelement occurrences; the model is refused");
      services::MSGNUM(MAX_OCCURRENCES);
      services::MSGUSE(-1);
      return false;
    }
    work.push_back({parent, next_free++, number});
    return true;
  };
  // the top's children: its GELMNT2 records by position
  for (int k = 1; k <= first_children; ++k) {
    std::array<float, 4> g{};
    // The top's records are still current here, as CREHIR ended with index 1. Word 4 of a
    // placement is the child's superelement number.
    const int st = read_words("GELMNT2", k, 1, g);
    if (st != 0) return fail("ERROR FROM GREM73, IERR =", st);
    if (!add(1, nearest(g[3]))) return -1;
  }
  int last_parent = 0, position = 0;
  while (!work.empty()) {
    const Pending p = work.front();
    work.pop_front();
    // Children of one parent stand together in the queue, so counting while the parent stays the
    // same gives the placement position: parents 1, 1, 2 give 1, 2, 1. Index 0 is no parent, so
    // the first child starts at 1.
    position = p.parent == last_parent ? position + 1 : 1;
    last_parent = p.parent;
    // KTFRET would take a number below 1 as a request to look it up in a HIERARCH record, which
    // this child does not have yet.
    if (p.number <= 0) return fail("ERROR: the superelement number of a child is not positive; hierarchy index", p.index);
    int st = 0, nch = 0;
    KTFRET(prefix, p.index, p.number, "FEM", IFILE, UNIT, PRINT, st);
    if (st != 0) return fail("ERROR FROM READING SUPERELEMENT", p.number);
    // The file has to be stored first, because CREHIR reads the child's IDENT and GELMNT2 records.
    // next_free is passed before any of the children are queued, so it is the index the first of
    // them will get.
    CREHIR(p.parent, p.index, next_free, nch, HIERARCH_BUFFER_WORDS, buf, st);
    if (st == 0) CREHSU(p.parent, p.index, p.number, position, st);
    if (st != 0) return fail("ERROR FROM TRANSFERRING SUPERELEMENT", top);
    if (nch == 0) continue;
    if (st = make_current(p.index); st != 0) return fail("ERROR FROM TRANSFERRING SUPERELEMENT", top);
    // Takes the search back to the first placement before the children are looked up in rising
    // order.
    database::DB_REWIND_GROUP("GELMNT2", 0, st);
    std::array<float, 18> g{};
    for (int k = 1; k <= nch; ++k) {
      bool found = false;
      while (!found && next_placement(k, g, st)) found = nearest(g[1]) == k;
      // Positions must run 1, 2, 3 without a gap. If 2 is missing, the search passes 3 and reaches
      // the end of the group, and the model is refused.
      if (!found || !add(p.index, nearest(g[3]))) return fail("ERROR FROM TRANSFERRING SUPERELEMENT", top);
    }
  }
  return 0;
}

}  // namespace

// Reads a whole model. ISTAT is 0 when the hierarchy was built here, 1 when the top file brought
// its own, in which case the files below are not read, and -1 after a message.
void KTFHIR(std::string_view /*C1*/, std::string_view /*C2*/, std::string_view COPT, std::string_view PREFIX,
            std::string_view NAME, int NUMBER, std::string_view LFORM, int IFILE, int UNIT, int PRINT, int& ISTAT) {
  ISTAT = -1;
  int st = 0;
  KTFREH(PREFIX, NAME, NUMBER, "FEM", LFORM, IFILE, UNIT, PRINT, st);
  if (st != 0) {
    (void)fail("ERROR FROM TRANSFERRING SUPERELEMENT", NUMBER);
    return;
  }
  int nh = 0;
  if (make_current(1) != 0 || count_records("HIERARCH", nh) != 0) {
    (void)fail("ERROR FROM TRANSFERRING SUPERELEMENT", NUMBER);
    return;
  }
  if (nh > 0) {
    ISTAT = 1;
    return;
  }
  std::vector<float> buf(HIERARCH_BUFFER_WORDS, 0.0F);
  int nch = 0;
  // The top is entered as its own parent, and its children start at 2, the same start
  // build_children uses.
  CREHIR(1, 1, 2, nch, HIERARCH_BUFFER_WORDS, buf, st);
  if (st != 0) {
    services::MSGPUT("ERROR CREATING TOP LEVEL HIERARCH CARD");
    services::MSGUSE(-1);
    return;
  }
  if (build_children(PREFIX, NUMBER, nch, IFILE, UNIT, PRINT) != 0) return;
  if (make_current(0) != 0 || count_records("HIERARCH", nh) != 0) {
    (void)fail("ERROR FROM TRANSFERRING SUPERELEMENT", NUMBER);
    return;
  }
  // Indices were given out without gaps, so the count of HIERARCH records is also the highest
  // index. This waits until the whole tree is written, because each transformation is drawn from
  // the hierarchy between the index and the top.
  for (int index = 2; index <= nh; ++index) {
    CRERSU(index, "ALWAYS", st);
    if (st != 0) {
      (void)fail("ERROR FROM TRANSFERRING SUPERELEMENT", NUMBER);
      return;
    }
  }
  // Occurrences are numbered in the order of the list, one call at a time, since each number
  // builds on those already stored.
  if (upper(COPT) == "UPDATE") {
    std::vector<int> list(MAX_OCCURRENCES, 0);
    int n = 0;
    (void)make_current(1);
    KTFGLS(1, "ALL", MAX_OCCURRENCES, list, n, st);
    for (int i = 1; st == 0 && i <= n; ++i) {
      int occ = 0;
      HIROCC(list[static_cast<std::size_t>(i - 1)], occ, st);
      if (st != 0) {
        (void)fail("ERROR FROM UPDATING SUPERELEMENT INDICES, I =", i);
        return;
      }
    }
    if (st != 0) {
      (void)fail("ERROR FROM UPDATING SUPERELEMENT INDICES, I =", 0);
      return;
    }
  }
  ISTAT = 0;
}

// Reads the files for the listed hierarchy indices and completes their records. ISTAT is -1 for
// too many different numbers, -3 when a transformation fails and -2 when an occurrence number
// cannot be set. With "ONE", a superelement occurring several times is read only for one index,
// and the others get just their transformation.
void KTFKTN(std::span<const int> LIST, int N, std::string_view MODE, std::string_view TRANS, std::string_view IMODE,
            std::string_view PREFIX, std::string_view KIND, std::string_view LFORM, int IFILE, int UNIT, int PRINT,
            int& ISTAT) {
  ISTAT = 0;
  const int n = std::min(N, static_cast<int>(LIST.size()));
  if (n <= 0) return;
  std::string trans = upper(TRANS);
  // CRERSU does not know "ALL" as a word of its own; this keeps to the name KTFHIR passes.
  if (trans == "ALL") trans = "ALWAYS";
  const bool once = upper(MODE) == "ONE";
  const bool fem = upper(KIND) == "FEM";
  auto number_of = [&](int index) {
    (void)select_database(IFILE);
    bool found = false;
    return superelement_number(index, found);
  };
  std::vector<int> read;  // superelement numbers already in the database
  auto note = [&](int number) {
    if (static_cast<int>(read.size()) >= MAX_SUPERELEMENT_NUMBERS) return false;
    read.push_back(number);
    return true;
  };
  if (once) {
    for (int i = 0; i < n; ++i) {
      const int index = LIST[static_cast<std::size_t>(i)];
      const int number = number_of(index);
      int nodes = 0;
      // Numbers whose nodes are already in the database are noted beforehand, so their files are
      // not read again. The index is made current here because number_of has just moved the
      // selection.
      if (make_current(index) == 0 && count_records("GNODE", nodes) == 0 && nodes > 0 &&
          std::find(read.begin(), read.end(), number) == read.end() && !note(number)) {
        ISTAT = fail("ERROR: more different superelement numbers than the model may have:", MAX_SUPERELEMENT_NUMBERS);
        return;
      }
    }
  }
  for (int i = 0; i < n; ++i) {
    const int index = LIST[static_cast<std::size_t>(i)];
    const int number = number_of(index);
    bool to_read = true;
    if (once) {
      if (std::find(read.begin(), read.end(), number) != read.end()) {
        to_read = false;
      } else if (!note(number)) {
        ISTAT = fail("ERROR: more different superelement numbers than the model may have:", MAX_SUPERELEMENT_NUMBERS);
        return;
      }
    }
    int st = 0;
    if (to_read) {
      KTFRET(PREFIX, index, number, KIND, IFILE, UNIT, PRINT, st);
      // A file that cannot be read does not stop the run: the index gets no transformation here,
      // and ISTAT stays as it is.
      if (st != 0) continue;
      if (fem && upper(LFORM) != "NONE") {
        KTFIDN(PREFIX, index, LFORM, IFILE, UNIT, -PRINT, st);
        // Only an error skips the index; a missing load file, status 1, goes on to the
        // transformation.
        if (st < 0) continue;
      }
    }
    if (trans != "NONE") {
      CRERSU(index, trans, st);
      if (st != 0) {
        ISTAT = -3;
        return;
      }
    }
  }
  // Runs after all files are in, as a pass of its own, and follows the order of LIST.
  if (upper(IMODE) == "UPDATE") {
    for (int i = 0; i < n; ++i) {
      int occ = 0, st = 0;
      HIROCC(LIST[static_cast<std::size_t>(i)], occ, st);
      if (st != 0) {
        ISTAT = -2;
        return;
      }
    }
  }
  (void)select_database(IFILE);
}

}  // namespace kelvo::interface_files
