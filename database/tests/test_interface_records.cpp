// Records on interface files with no database started: the lines of KTF files and the records
// of KTU files that PTAB73, PRES73 and PREM73 write, the text blocks, the data-group lookups
// and the table of result-file slots.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "database/dhs.hpp"
#include "database/records.hpp"
#include "platform/fio.hpp"
#include "platform/tests/test_format_support.hpp"
#include "test_support.hpp"

namespace kelvo::database {
namespace {

namespace fs = std::filesystem;
using testing::file_bytes;
using testing::fresh_dir;
using testing::PrintCapture;
using Words = std::vector<float>;
using Lines = std::vector<std::string>;

constexpr int kUnit = 31;

float bits(std::int32_t b) { return std::bit_cast<float>(b); }
std::string e16(float v) { return fio::fstr("(1P,E16.8)", v); }
std::string e24(float v) { return fio::fstr("(1P,E24.16)", v); }
std::string pad8(const std::string& s) { return s + std::string(8 - s.size(), ' '); }

// Raw bytes of an unformatted sequential record: count, data, count.
std::string frame(const std::string& data) {
  const auto n = static_cast<std::int32_t>(data.size());
  std::string m(4, '\0');
  std::memcpy(m.data(), &n, 4);
  return m + data + m;
}
std::string raw(const Words& w) {
  std::string s(w.size() * 4, '\0');
  std::memcpy(s.data(), w.data(), s.size());
  return s;
}
std::string lines_text(const Lines& l) {
  std::string s;
  for (const auto& x : l) s += x + "\n";
  return s;
}

// A text record of the DATE / TEXT layout: 1, 0, n, 72 and one block per line of 72 characters.
Words text_record(const Lines& lines) {
  Words r = {0.0F, 1.0F, 0.0F, static_cast<float>(lines.size()), 72.0F};
  for (std::string l : lines) {
    l.resize(72, ' ');
    Words block(20);
    int nchar = 0, nwords = 0;
    DB_TEXT_WORDS(l, nchar, block, nwords, 1);
    r.insert(r.end(), block.begin(), block.begin() + nwords);
  }
  r[0] = static_cast<float>(r.size());
  return r;
}

class InterfaceFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fresh_dir(std::string("ifr_") + info->name());
    print_ = std::make_unique<PrintCapture>(dir_ / "print.txt");
    records = {};
  }
  void TearDown() override {
    (void)fio::CLOSE(kUnit);
    print_.reset();
  }
  // Opens the output file and selects it, with no input file.
  void open_output(const std::string& form) {
    (void)fio::CLOSE(kUnit);
    file_ = dir_ / (form == "FORMATTED" ? "out.ktf" : "out.ktu");
    fio::OpenSpec spec;
    spec.file = file_.string();
    spec.status = "REPLACE";
    spec.form = form;
    ASSERT_EQ(fio::OPEN(kUnit, spec), 0);
    int in = -1, out = kUnit, ierr = 0;
    SRES73(in, "FORMATTED", out, form, 0, ierr);
    ASSERT_EQ(ierr, 0);
  }
  std::string written() {
    (void)fio::FLUSH(kUnit);
    const auto b = file_bytes(file_);
    return {b.begin(), b.end()};
  }
  Lines printed() { return print_->lines(); }
  ResultSlot& out_slot() { return records.slot[records.output - 1]; }

  fs::path dir_, file_;
  std::unique_ptr<PrintCapture> print_;
};

// Whole records: PRES73 with LENREC = NWREC.
void put(const std::string& name, Words r, int expect = 0) {
  int len = static_cast<int>(r.size()), ierr = 0;
  PRES73(name, len, r, len, ierr);
  EXPECT_EQ(ierr, expect) << name;
}

Words counted10() {
  Words r(10);
  std::iota(r.begin(), r.end(), 1.0F);
  r[0] = 10.0F;
  return r;
}

// ---- the worked examples, byte for byte ----------------------------------------------------
struct Example {
  const char* what;
  const char* form;
  std::function<void()> write;
  std::function<std::string()> expected;
};

TEST_F(InterfaceFiles, WorkedExamplesByteForByte) {
  const Lines date = {std::string(72, 'A'), "KELVO DATE LINE", std::string(71, 'z') + "!", ""};
  const std::vector<Example> cases = {
      {"IEND on KTF", "FORMATTED", [] { put("IEND", {1, 0, 0, 0}); },
       [] {
         return lines_text({"IEND                1.00            0.00            0.00            0.00"});
       }},
      {"10-word counted record", "FORMATTED", [] { put("WGLOBDEF", counted10()); },
       [] {
         return lines_text({"WGLOBDEF" + e16(10) + e16(2) + e16(3) + e16(4),
                            std::string(8, ' ') + e16(5) + e16(6) + e16(7) + e16(8),
                            std::string(8, ' ') + e16(9) + e16(10)});
       }},
      {"GCOORD on KTF", "FORMATTED", [] { put("GCOORD", {5, 12, 1.5F, -0.25F, 3}); },
       [] { return lines_text({"GCOORD    1.20000000E+01  1.50000000E+00 -2.50000000E-01  3.00000000E+00"}); }},
      {"GCOORD on KTU", "UNFORMATTED", [] { put("GCOORD", {5, 12, 1.5F, -0.25F, 3}); },
       [] { return frame("GCOORD  " + raw({12, 1.5F, -0.25F, 3})); }},
      {"widths after FORMAT24", "FORMATTED",
       [] {
         int ierr = 0;
         const int sizes[] = {7};
         PTAB73("W1POIFOR", sizes, 231, ierr);
         EXPECT_EQ(ierr, 0);
         put("WGLOBDEF", {3, 2, 0.5F});
         put("GCOORD", {5, 12, 1.5F, -0.25F, 3});
         put("DATE", text_record({"X"}));
       },
       [] {
         return lines_text({"W1POIFOR" + e16(-4) + e16(231) + e16(7) + e16(24.16F),
                            "FORMAT24" + std::string(12, ' ') + "2.00" + std::string(11, ' ') + "24.16",
                            "WGLOBDEF" + e24(3) + e24(2) + e24(0.5F),
                            "GCOORD  " + e24(12) + e24(1.5F) + e24(-0.25F) + e24(3),
                            "DATE    " + e16(1) + e16(0) + e16(1) + e16(72), pad8("X") + std::string(64, ' ')});
       }},
      {"2000-word KTU record in two calls", "UNFORMATTED",
       [] {
         Words r(2000);
         std::iota(r.begin(), r.end(), 0.0F);
         r[0] = 2000;
         int len = 1028, ierr = 0;
         PRES73("WGLOBDEF", 2000, r, len, ierr);
         EXPECT_EQ(ierr, REC_CUT);
         EXPECT_EQ(len, 1028);
         std::span<float> rest = std::span<float>(r).subspan(1028);
         const int iref[] = {0};
         len = 1024;
         PREM73("WGLOBDEF", 972, iref, 0, 1029, rest, len, ierr);
         EXPECT_EQ(ierr, 0);
       },
       [] {
         Words r(2000);
         std::iota(r.begin(), r.end(), 0.0F);
         r[0] = 2000;
         return frame("WGLOBDEF" + raw(Words(r.begin(), r.begin() + 4))) +
                frame(raw(Words(r.begin() + 4, r.begin() + 1028))) + frame(raw(Words(r.begin() + 1028, r.end())));
       }},
      {"DATE on KTF", "FORMATTED", [date] { put("DATE", text_record(date)); },
       [date] {
         Lines l = {"DATE    " + e16(1) + e16(0) + e16(4) + e16(72)};
         for (const auto& d : date) l.push_back(d + std::string(72 - d.size(), ' '));
         return lines_text(l);
       }},
      {"DATE on KTU", "UNFORMATTED", [date] { put("DATE", text_record(date)); },
       [date] {
         std::string s = frame("DATE    " + raw({1, 0, 4, 72}));
         for (const auto& d : date) s += frame(d + std::string(72 - d.size(), ' '));
         return s;
       }},
      {"7-word uncounted KTU record, LENREC 9", "UNFORMATTED",
       [] {
         Words r = {7, 2, 3, 4, 5, 6, 7, 99, 99};
         int len = 9, ierr = 0;
         PRES73("GNODE", 7, r, len, ierr);
         EXPECT_EQ(ierr, 0);
         EXPECT_EQ(r[7], 0.0F);  // the last group is completed in the caller's array too
         EXPECT_EQ(r[8], 0.0F);
       },
       [] { return frame("GNODE   " + raw({2, 3, 4, 5})) + frame(std::string(8, ' ') + raw({6, 7, 0, 0})); }},
      {"7-word uncounted KTU record, LENREC 7", "UNFORMATTED",
       [] {
         Words r = {7, 2, 3, 4, 5, 6, 7};
         int len = 7, ierr = 0;
         PRES73("GNODE", 7, r, len, ierr);
         EXPECT_EQ(ierr, 0);
         EXPECT_EQ(len, 5);
       },
       [] { return frame("GNODE   " + raw({2, 3, 4, 5})); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    records = {};
    open_output(c.form);
    c.write();
    EXPECT_EQ(written(), c.expected());
  }
}

// Every declaration row of PTAB73 on both forms; a predefined class-1 name writes nothing on KTF.
TEST_F(InterfaceFiles, DeclarationRecords) {
  struct Row {
    const char* name;
    int code;
    std::vector<int> sizes;
    Words values;
    bool format24;
  };
  const float m = 24.16F;
  const std::vector<Row> rows = {
      {"WZERO", 10, {5}, {-4, 10, 5, 0}, false},           {"WZERO2", 210, {5}, {-4, 210, m, 0}, true},
      {"WONE", 121, {7}, {-4, 21, 7, 0}, false},           {"WONE2", 221, {7}, {-4, 221, 7, m}, true},
      {"WTWO", 32, {3, 4}, {-4, 32, 3, 4}, false},         {"WTWO2", 232, {3, 4}, {-5, 232, 3, 4, m}, true},
      {"WTHREE", 33, {3, 4, 5}, {-5, 33, 3, 4, 5}, false}, {"WTHREE2", 233, {3, 4, 5}, {-6, 233, 3, 4, 5, m}, true},
      {"WNEG", -2, {9}, {1, 9, 0, 0}, false},
  };
  for (const char* form : {"FORMATTED", "UNFORMATTED"}) {
    for (const auto& r : rows) {
      SCOPED_TRACE(std::string(form) + " " + r.name);
      records = {};
      open_output(form);
      int ierr = 0;
      PTAB73(r.name, r.sizes, r.code, ierr);
      EXPECT_EQ(ierr, 0);
      std::string want;
      const Words& v = r.values;
      if (std::string(form) == "FORMATTED") {
        std::string first = pad8(r.name);
        for (std::size_t k = 0; k < 4; ++k) first += e16(v[k]);
        Lines l = {first};
        if (v.size() > 4) {
          std::string next(8, ' ');
          for (std::size_t k = 4; k < v.size(); ++k) next += e16(v[k]);
          l.push_back(next);
        }
        if (r.format24) l.push_back("FORMAT24" + std::string(12, ' ') + "2.00" + std::string(11, ' ') + "24.16");
        want = lines_text(l);
      } else {
        want = frame(pad8(r.name) + raw(Words(v.begin(), v.begin() + 4)));
        if (v.size() > 4) want += frame(raw(Words(v.begin() + 4, v.end())));
        if (r.format24) want += frame("FORMAT24" + raw({2, m, 0, 0}));
      }
      EXPECT_EQ(written(), want);
      EXPECT_EQ(out_slot().width, r.format24 ? 24 : 16);
    }
  }
  records = {};
  open_output("FORMATTED");
  int ierr = 0;
  const int sizes[] = {100};
  PTAB73("GNODE", sizes, 31, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(written(), "");
  records = {};
  open_output("UNFORMATTED");
  PTAB73("GNODE", sizes, 31, ierr);
  EXPECT_EQ(written(), frame("GNODE   " + raw({-4, 31, 100, 0})));
}

// ---- text blocks ----------------------------------------------------------------------------
TEST(TextWords, EncodeAndDecode) {
  struct Case {
    std::size_t length;
    std::int32_t header;
    int nwords;
  };
  for (const Case c : {Case{0, 2, 2}, Case{8, 2051, 3}, Case{72, 18451, 19}, Case{81, 20501, 21}}) {
    SCOPED_TRACE(c.length);
    std::string text;
    for (std::size_t k = 0; k < c.length; ++k) text += static_cast<char>('A' + k % 26);
    Words w(22, -1.0F);
    int nchar = -1, nwords = -1;
    DB_TEXT_WORDS(text, nchar, w, nwords, 1);
    EXPECT_EQ(std::bit_cast<std::int32_t>(w[0]), c.header);
    EXPECT_EQ(nwords, c.nwords);
    EXPECT_EQ(nchar, static_cast<int>(std::min<std::size_t>(c.length, 80)));
    EXPECT_EQ(w[static_cast<std::size_t>(nwords)], -1.0F);  // nothing past the block
    std::string back(80, '#');
    int nchar2 = -1, nwords2 = -1;
    DB_TEXT_WORDS(back, nchar2, w, nwords2, 2);
    EXPECT_EQ(nwords2, c.nwords);
    EXPECT_EQ(nchar2, nchar);
    std::string expect = text.substr(0, 80);
    expect.resize(80, ' ');
    EXPECT_EQ(back, expect);
  }
  // the first character lies in the lowest byte
  std::string abcd = "ABCDEFGH";
  Words w(3);
  int nchar = 0, nwords = 0;
  DB_TEXT_WORDS(abcd, nchar, w, nwords, 1);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(w[1]), 0x44434241U);
  struct Decode {
    std::int32_t header;
    const char* text;
    int nchar;
  };
  for (const Decode d : {Decode{2051, "ABCDEFGH", 8}, Decode{2052, "ABCDEFGH", 8}, Decode{2050, "        ", 0}}) {
    SCOPED_TRACE(d.header);
    w[0] = bits(d.header);
    std::string t(8, '#');
    int n1 = -1, n2 = -1;
    Words block = {w[0], w[1], w[2], bits(0x20202020)};
    DB_TEXT_WORDS(t, n1, block, n2, 2);
    EXPECT_EQ(t, d.text);
    EXPECT_EQ(n1, d.nchar);
    EXPECT_EQ(n2, d.header % 256);
  }
  // a block longer than the words given fills only those; no words at all decode to blanks
  std::string line72(72, 'Q');
  Words room(5, -1.0F);
  DB_TEXT_WORDS(line72, nchar, std::span<float>(room).first(3), nwords, 1);
  EXPECT_EQ(nwords, 19);
  EXPECT_EQ(room[3], -1.0F);
  std::string none(4, '#');
  DB_TEXT_WORDS(none, nchar, std::span<float>(), nwords, 2);
  EXPECT_EQ(none, "    ");
  EXPECT_EQ(nchar, 0);
  std::string keep = "keep";
  int n1 = 5, n2 = 6;
  DB_TEXT_WORDS(keep, n1, w, n2, 3);
  EXPECT_EQ(keep, "keep");
  EXPECT_EQ(n1, 5);
}

// ---- lookups ------------------------------------------------------------------------------
TEST_F(InterfaceFiles, GroupLookupsAnswerFromThePredefinedNames) {
  EXPECT_EQ(predefined_group_count(), 154);
  struct Case {
    const char* name;
    int ierr, nref, irec;
  };
  for (const Case c : {Case{"GNODE", 7309, 1, 3}, Case{"GNODE   ", 7309, 1, 3}, Case{"WGLOBDEF", 7331, 0, 0},
                       Case{"TDNODE", 7309, 1, 4}, Case{"BNLOAD", 7309, 2, 5}, Case{"", 7331, 0, 0},
                       Case{"        ", 7331, 0, 0}, Case{"gnode", 7331, 0, 0}}) {
    SCOPED_TRACE(c.name);
    for (bool writing : {false, true}) {
      int ind = -1, nref = -1, irec = -1, ierr = -1;
      if (writing) DB_FIND_OUTPUT_GROUP(c.name, ind, nref, irec, ierr);
      else DB_FIND_GROUP(c.name, ind, nref, irec, ierr);
      EXPECT_EQ(ind, 0);
      EXPECT_EQ(ierr, c.ierr);
      EXPECT_EQ(nref, c.nref);
      EXPECT_EQ(irec, c.irec);
    }
  }
  printed();
  int ind = 0, nref = 0, irec = 0, ierr = 0;
  DB_FIND_GROUP("   ", ind, nref, irec, ierr);
  EXPECT_EQ(printed(), Lines{});
  DB_FIND_OUTPUT_GROUP("   ", ind, nref, irec, ierr);
  EXPECT_EQ(printed(), Lines{"     Data group name is blank, IDGR:         "});
}

// Entries of two database files, as the database's pointer tables leave them: each lookup
// answers from its own side's files.
TEST_F(InterfaceFiles, GroupLookupsFollowTheFilesOfEachSide) {
  int in = 1, out = 2, ierr = 0;
  SRES73(in, "DAKROL", out, "DAKROL", 0, ierr);
  ASSERT_EQ(ierr, REC_EMPTY_FILE) << "the first database input is scanned: no file, no RESULTS record";
  struct Entry {
    const char* name;
    int file, code;
  };
  const Entry entries[] = {{"WGLOBDEF", 1, 231}, {"WBODY", 2, 52}, {"GNODE", 1, 21}};
  for (const Entry& e : entries) {
    const int ind = GROUP_WORDS * records.NGROUP + 1;
    records.names[static_cast<std::size_t>(records.NGROUP)] = e.name;
    records.words(ind + 5) = e.file;
    records.words(ind + 6) = e.code;
    ++records.NGROUP;
  }
  struct Case {
    bool writing;
    const char* name;
    int ind, nref, irec, ierr;
  };
  for (const Case c : {Case{false, "WGLOBDEF", 1, 1, 3, 0}, Case{false, "WBODY", 19, 2, 5, 0},
                       Case{true, "WBODY", 19, 2, 5, 0}, Case{true, "WGLOBDEF", 0, 1, 3, REC_NO_TABLE},
                       Case{true, "GNODE", 0, 1, 3, REC_NO_TABLE}, Case{false, "GNODE", 37, 1, 2, 0},
                       Case{false, "WNONE", 0, 0, 0, REC_UNKNOWN_GROUP}}) {
    SCOPED_TRACE(std::string(c.writing ? "writing " : "reading ") + c.name);
    for (int twice = 0; twice < 2; ++twice) {  // the remembered entry answers the same
      int ind = -1, nref = -1, irec = -1, st = -1;
      if (c.writing) DB_FIND_OUTPUT_GROUP(c.name, ind, nref, irec, st);
      else DB_FIND_GROUP(c.name, ind, nref, irec, st);
      EXPECT_EQ(ind, c.ind);
      EXPECT_EQ(nref, c.nref);
      EXPECT_EQ(irec, c.irec);
      EXPECT_EQ(st, c.ierr);
    }
  }
}

// ---- result-file slots --------------------------------------------------------------------
TEST_F(InterfaceFiles, ResultFileSlots) {
  int ierr = 0;
  auto sres = [&](int in, const char* tin, int out, const char* tout) {
    SRES73(in, tin, out, tout, 0, ierr);
    return std::pair{in, out};
  };
  // the same pair twice: nothing changes and nothing is printed
  sres(10, "FORMATTED", 10, "UNFORMATTED");
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(records.input, 1);
  EXPECT_EQ(records.output, 2);  // unit 10 in two forms: two slots
  EXPECT_EQ(records.slot[1].record_size, 1024);
  sres(10, "FORMATTED", 10, "UNFORMATTED");
  EXPECT_EQ(records.input, 1);
  EXPECT_EQ(records.output, 2);
  EXPECT_EQ(printed(), Lines{});
  // CURRENT returns the number and selects nothing
  auto [cin, cout] = sres(0, "CURRENT", 0, "CURRENT");
  EXPECT_EQ(cin, 10);
  EXPECT_EQ(cout, 10);
  // -1 as FORMATTED input: a slot under -1, taken again and again without using up slots
  for (int k = 0; k < 3; ++k) {
    sres(-1, "FORMATTED", 0, "DEFAULT");
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(records.slot[records.input - 1].number, -1);
    sres(10, "FORMATTED", 0, "DEFAULT");
  }
  EXPECT_EQ(records.slot[3].number, 0);
  // ten slots: an eleventh pair gives 7399 and changes none
  for (int u = 20; u < 27; ++u) sres(u, "FORMATTED", 10, "UNFORMATTED");
  EXPECT_EQ(ierr, 0);
  const auto before = records.slot;
  records.print_level = 1;
  SRES73(cin = 40, "FORMATTED", cout = 0, "DEFAULT", 1, ierr);
  EXPECT_EQ(ierr, REC_NO_FREE_SLOT);
  EXPECT_EQ(printed(), Lines{"     MD-file:   40 is empty."});
  for (int n = 0; n < RESULT_SLOTS; ++n) EXPECT_EQ(records.slot[n].number, before[n].number);
  sres(0, "DEFAULT", 0, "DEFAULT");  // all ten in use: even DEFAULT
  EXPECT_EQ(ierr, REC_NO_FREE_SLOT);
  sres(22, "FORMATTED", 10, "UNFORMATTED");  // pairs already in a slot are found
  EXPECT_EQ(ierr, 0);
  // a negative number releases its slot
  const int slot22 = records.input;
  sres(-22, "FORMATTED", 0, "DEFAULT");
  EXPECT_EQ(records.input, 0);
  EXPECT_EQ(records.slot[slot22 - 1].number, 0);
  EXPECT_EQ(records.slot[slot22 - 1].type, "");
  // NONE empties the output slot; the selector still names it
  const int out = records.output;
  sres(0, "DEFAULT", 10, "NONE");
  EXPECT_EQ(records.output, out);
  EXPECT_EQ(records.slot[out - 1].number, 0);
  EXPECT_EQ(records.slot[out - 1].type, "");
}

// CLOS73 closes formatted units only, and no unit below 1 (the writers' "no input file").
TEST_F(InterfaceFiles, Clos73ClosesFormattedUnitsOnly) {
  for (const char* form : {"FORMATTED", "UNFORMATTED"}) {
    SCOPED_TRACE(form);
    records = {};
    open_output(form);
    put("IEND", {1, 0, 0, 0});
    int ierr = -1;
    CLOS73(0, ierr);
    EXPECT_EQ(ierr, 0);
    const bool formatted = std::string(form) == "FORMATTED";
    EXPECT_EQ(fio::unit_is_open(kUnit), !formatted);
    EXPECT_EQ(out_slot().number, formatted ? 0 : kUnit);
    EXPECT_EQ(records.slot[records.input - 1].number, 0);  // the -1 slot is emptied, no unit closed
  }
}

// A formatted file whose last lines cannot be written when CLOS73 closes it: -7349 and the
// error line, not a quiet success.
TEST_F(InterfaceFiles, Clos73ReportsLinesThatCannotBeWritten) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this machine";
  fio::OpenSpec spec;
  spec.file = "/dev/full";
  spec.status = "OLD";
  spec.action = "WRITE";
  ASSERT_EQ(fio::OPEN(kUnit, spec), 0);
  int in = -1, out = kUnit, ierr = 0;
  SRES73(in, "FORMATTED", out, "FORMATTED", 0, ierr);
  Words iend = {1, 0, 0, 0};
  int len = 4;
  PRES73("IEND", 4, iend, len, ierr);  // buffered: the disk is met at the close
  printed();
  CLOS73(0, ierr);
  EXPECT_EQ(ierr, -7349);
  const Lines p = printed();
  ASSERT_FALSE(p.empty());
  EXPECT_EQ(p[0], " *** ERROR CLOS73, FLAG= -7349 Error closing result file.");
  EXPECT_FALSE(fio::unit_is_open(kUnit));
}

// ---- faults mended --------------------------------------------------------------------------
// A width other than 16 and 24 writes nothing: -7316 and the error lines, never a silent gap.
TEST_F(InterfaceFiles, UnknownWidthIsRefused) {
  open_output("FORMATTED");
  out_slot().width = 20;
  printed();
  Words r = {5, 12, 1.5F, -0.25F, 3};
  int len = 5, ierr = 0;
  PRES73("GCOORD", 5, r, len, ierr);
  EXPECT_EQ(ierr, REC_FORMATTED_WRITE);
  const Lines p = printed();
  ASSERT_GE(p.size(), 2U);
  EXPECT_EQ(p[0], "     Error writing to formatted results file.");
  EXPECT_EQ(p[1].substr(0, 30), "     Fortran I/O Status value:");
  EXPECT_EQ(p.back().substr(0, 43), " *** ERROR RETURN FROM PRES73, ERROR FLAG =");
  Words rest = {6, 7};
  const int iref[] = {0};
  len = 2;
  PREM73("WGLOBDEF", 2, iref, 0, 5, rest, len, ierr);
  EXPECT_EQ(ierr, REC_FORMATTED_WRITE);
  EXPECT_EQ(written(), "");
}

// Text blocks are walked within NWREC: a word count below 1 or a block past the record's end
// ends the lines there.
TEST_F(InterfaceFiles, TextWalkStaysInsideTheRecord) {
  for (const char* form : {"FORMATTED", "UNFORMATTED"}) {
    SCOPED_TRACE(form);
    records = {};
    open_output(form);
    Words r = text_record({"ONE", "TWO", "THREE"});
    const std::size_t second = 5 + 19;  // each line takes 19 words
    Words zero = r;
    zero[second] = bits(0);  // a block of no words
    int len = static_cast<int>(zero.size()), ierr = 0;
    PRES73("TEXT", len, zero, len, ierr);
    EXPECT_EQ(ierr, 0);
    Words cut = r;  // "TWO" lies past NWREC: only its header is inside the record
    len = static_cast<int>(cut.size());
    PRES73("TEXT", static_cast<int>(second + 1), cut, len, ierr);
    EXPECT_EQ(ierr, 0);
    const std::string one = "ONE" + std::string(69, ' ');
    if (std::string(form) == "FORMATTED") {
      const std::string head = "TEXT    " + e16(1) + e16(0) + e16(3) + e16(72);
      EXPECT_EQ(written(), lines_text({head, one, head, one}));
    } else {
      const std::string head = frame("TEXT    " + raw({1, 0, 3, 72}));
      EXPECT_EQ(written(), head + frame(one) + head + frame(one));
    }
  }
}

// A cut uncounted record ends on a whole group within LENREC, also when LENREC is a multiple
// of four (no word past the caller's limit is written).
TEST_F(InterfaceFiles, UncountedCutEndsInsideLenrec) {
  Words r(20);
  std::iota(r.begin(), r.end(), 0.0F);
  r[0] = 20;
  for (const char* form : {"FORMATTED", "UNFORMATTED"}) {
    SCOPED_TRACE(form);
    records = {};
    open_output(form);
    Words a(r.begin(), r.begin() + 12);  // the caller holds 12 words
    int len = 12, ierr = 0;
    PRES73("GNODE", 20, a, len, ierr);
    EXPECT_EQ(ierr, REC_CUT);
    EXPECT_EQ(len, 9);
    if (std::string(form) == "FORMATTED") {
      EXPECT_EQ(written(), lines_text({"GNODE   " + e16(1) + e16(2) + e16(3) + e16(4),
                                       std::string(8, ' ') + e16(5) + e16(6) + e16(7) + e16(8)}));
    } else {
      EXPECT_EQ(written(), frame("GNODE   " + raw({1, 2, 3, 4})) + frame(std::string(8, ' ') + raw({5, 6, 7, 8})));
    }
  }
}

// A counted KTU record whose LENREC holds only the first file record reports the cut.
TEST_F(InterfaceFiles, CountedCutAfterTheFirstFileRecord) {
  open_output("UNFORMATTED");
  Words r = counted10();
  int len = 4, ierr = 0;
  PRES73("WGLOBDEF", 10, r, len, ierr);
  EXPECT_EQ(ierr, REC_CUT);
  EXPECT_EQ(len, 4);
  EXPECT_EQ(written(), frame("WGLOBDEF" + raw({10, 2, 3, 4})));
}

// ---- parts of records ---------------------------------------------------------------------
TEST_F(InterfaceFiles, RecordsInParts) {
  // formatted counted record: 4 whole lines' worth per part; the last part ends the record
  open_output("FORMATTED");
  Words r = counted10();
  int len = 6, ierr = 0;
  PRES73("WGLOBDEF", 10, r, len, ierr);
  EXPECT_EQ(ierr, REC_CUT);
  EXPECT_EQ(len, 4);
  const int iref[] = {0};
  std::span<float> rest = std::span<float>(r).subspan(4);
  len = 6;
  PREM73("WGLOBDEF", 6, iref, 0, 5, rest, len, ierr);
  EXPECT_EQ(ierr, 0);  // all six words left fit
  const std::string head = "WGLOBDEF" + e16(10) + e16(2) + e16(3) + e16(4);
  const std::string l2 = std::string(8, ' ') + e16(5) + e16(6) + e16(7) + e16(8);
  const std::string l3 = std::string(8, ' ') + e16(9) + e16(10);
  EXPECT_EQ(written(), lines_text({head, l2, l3}));

  // a DATE record cut after its second line and finished by PREM73
  records = {};
  open_output("FORMATTED");
  const Lines date = {"L1", "L2", "L3", "L4"};
  Words d = text_record(date);  // 5 + 4 blocks of 19 words
  len = 43;
  PRES73("DATE", static_cast<int>(d.size()), d, len, ierr);
  EXPECT_EQ(ierr, REC_CUT);
  EXPECT_EQ(len, 43);
  std::span<float> tail = std::span<float>(d).subspan(43);
  len = 38;
  PREM73("DATE", 38, iref, 0, 44, tail, len, ierr);
  EXPECT_EQ(ierr, 0);
  Lines want = {"DATE    " + e16(1) + e16(0) + e16(4) + e16(72)};
  for (const auto& l : date) want.push_back(l + std::string(70, ' '));
  EXPECT_EQ(written(), lines_text(want));
}

// The record writer's lines equal the runtime's (A8,1P,4E16.8) lines that the mesh program's
// FEM files are written with, for IDENT, GNODE and GCOORD (all three uncounted: the values after
// the name are words 2 to 5). Its IEND is a control record in F16.2 fields (worked examples).
TEST_F(InterfaceFiles, SameLinesAsTheMeshFemFiles) {
  const std::vector<std::pair<std::string, Words>> recs = {
      {"IDENT", {5, 1, 3, 0, 0}}, {"GNODE", {5, 7, 7, 6, 123456}}, {"GCOORD", {5, 7, 1e-38F, -3.4e38F, 0.1F}}};
  open_output("FORMATTED");
  for (const auto& [name, v] : recs) put(name, v);
  std::string fem;
  for (const auto& [name, v] : recs) {
    std::string line;
    fio::Writer w(line, "(A8,1P,4E16.8)");
    w << pad8(name);
    for (std::size_t k = 1; k < v.size(); ++k) w << v[k];
    ASSERT_EQ(w.finish(), 0);
    fem += line + "\n";
  }
  EXPECT_EQ(written(), fem);
}

// ---- gfortran reads what we wrote ---------------------------------------------------------
TEST_F(InterfaceFiles, GfortranReadsEveryBit) {
  KELVO_NEED_GFORTRAN();
  const std::vector<float> vals = {1.0F, -0.0F, 1e-38F, 3.4028235e38F, -1.17549435e-38F, 0.1F, 123456.789F,
                                   -2.5e-7F, 7.0F, 65504.0F, 1.4e-45F, 9.99999944e-11F};
  Words r = {13};
  r.insert(r.end(), vals.begin(), vals.end());  // a counted record: 13 words in 4 lines
  open_output("FORMATTED");
  put("WGLOBDEF", r);
  ASSERT_EQ(fio::CLOSE(kUnit), 0);
  open_output("UNFORMATTED");
  put("WGLOBDEF", r);
  ASSERT_EQ(fio::CLOSE(kUnit), 0);
  const std::string src = R"(program rd
  implicit none
  character(len=8) :: name
  real :: a(16), b(16)
  integer :: i
  a = 0; b = 0
  open(10, file=')" + (dir_ / "out.ktf").string() + R"(', status='old')
  read(10, '(A8,4E16.8)') name, a(1:4)
  read(10, '(8X,4E16.8)') a(5:8)
  read(10, '(8X,4E16.8)') a(9:12)
  read(10, '(8X,4E16.8)') a(13)
  close(10)
  open(11, file=')" + (dir_ / "out.ktu").string() + R"(', status='old', form='unformatted')
  read(11) name, b(1:4)
  read(11) b(5:13)
  close(11)
  do i = 1, 13
    write(*, '(2Z9.8)') transfer(a(i), 0), transfer(b(i), 0)
  end do
end program
)";
  std::string out;
  const std::string err = fio::format_testing::run_fortran("ktf_read", src, out);
  ASSERT_EQ(err, "");
  const Lines got = fio::format_testing::split_lines(out);
  ASSERT_EQ(got.size(), 13U);
  for (std::size_t k = 0; k < 13; ++k) {
    char want[32];
    const auto b = std::bit_cast<std::uint32_t>(r[k]);
    std::snprintf(want, sizeof want, " %08X %08X", b, b);
    EXPECT_EQ(got[k], want) << "word " << k + 1;
  }
}

}  // namespace
}  // namespace kelvo::database
