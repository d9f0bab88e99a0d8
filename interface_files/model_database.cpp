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

int nearest(float v) { return static_cast<int>(std::lround(v)); }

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
  const std::array<int, 1> r = {ref};
  int nw = 0, st = 0;
  database::GREM73(name, nw, r, 1, first, words, static_cast<int>(words.size()), st);
  return st == database::REC_CUT ? 0 : st;
}

// The first IDENT record of the current superelement (at most 5 words); its status.
int read_ident(std::array<float, 5>& id) {
  int nw = 0, st = 0;
  database::DB_REWIND_GROUP("IDENT", 0, st);
  std::string name = "IDENT";
  database::GREC73(name, nw, id, static_cast<int>(id.size()), st);
  return st == database::REC_CUT ? 0 : st;
}

// The superelement number of hierarchy index `ihier`: word 3 of its HIERARCH record (read at
// index 0), else of IDENT of superelement 1; `found` false when neither exists.
int superelement_number(int ihier, bool& found) {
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
  int ios = 0;
};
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
    number = IHIER;
  }
  Opened o;
  o.form = upper(FORM);
  KTFOPN(PREFIX, "L", number, o.form, UNIT, std::abs(PRINT), o.file, o.ios);
  if (o.ios != 0) {
    if (PRINT >= 0) report_cannot_read(o.ios, o.file);
    (void)fio::CLOSE(UNIT);
    (void)select_database(IFILE);
    ISTAT = 1;  // a missing load file is not an error
    return;
  }
  (void)make_current(IHIER);
  const int st = copy_file(o, UNIT, IFILE, 11, IHIER, true, std::abs(PRINT));
  (void)fio::CLOSE(UNIT);
  ISTAT = st;
}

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
    ISTAT = st < 0 ? -1 : 0;
    return;
  }
  int nh = 0;
  if (count_records("HIERARCH", nh) != 0) return;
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
