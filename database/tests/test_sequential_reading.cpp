// Interface files read back record by record: what PTAB73 and PRES73 write to a KTF and a KTU
// file returns from GREC73 (and GREM73 after a cut) word for word, with the control records,
// the declarations, the look-ahead line and the end of the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "database/dhs.hpp"
#include "database/records.hpp"
#include "platform/fio.hpp"
#include "platform/fpe.hpp"
#include "platform/tests/test_format_support.hpp"
#include "test_support.hpp"

namespace kelvo::database {
namespace {

using Record = std::vector<float>;
using Ints = std::vector<std::int32_t>;
constexpr int kUnit = 33;

Ints bits_of(const Record& r) {
  Ints w(r.size());
  for (std::size_t k = 0; k < r.size(); ++k) w[k] = std::bit_cast<std::int32_t>(r[k]);
  return w;
}

// A fresh library whose print unit writes to a file in a fresh folder of the test; the folder.
std::filesystem::path fresh_library(const std::string& suite) {
  reset_dhs();
  records = {};
  std::string n = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  for (char& c : n) c = c == '/' ? '_' : c;
  const std::filesystem::path dir = testing::fresh_dir(suite + "_" + n);
  fio::OpenSpec p;
  p.file = (dir / "print.txt").string();
  p.status = "REPLACE";
  EXPECT_EQ(fio::OPEN(61, p), 0);
  dhs.IW = 61;
  return dir;
}

struct Written {
  std::string name;
  Record r;
  int status = 0;  // what GREC73 returns for it
};

class SequentialReading : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    dir = fresh_library("SequentialReading");
    file = (dir / "model.ktf").string();
  }
  void TearDown() override {
    (void)fio::CLOSE(kUnit);
    (void)fio::CLOSE(61);
    records = {};
  }
  bool formatted() const { return std::string(GetParam()) == "FORMATTED"; }
  void open(const char* status) {
    fio::OpenSpec spec;
    spec.file = file;
    spec.status = status;
    spec.form = GetParam();
    ASSERT_EQ(fio::OPEN(kUnit, spec), 0);
  }
  void select(bool input) {
    int in = input ? kUnit : 0, out = input ? 0 : kUnit, st = 0;
    SRES73(in, input ? GetParam() : "NONE", out, input ? "NONE" : GetParam(), 0, st);
    ASSERT_EQ(st, 0);
  }
  int put(const std::string& name, Record r, int lenrec = -1) {
    int ierr = 0;
    int len = lenrec < 0 ? static_cast<int>(r.size()) : lenrec;
    PRES73(name, static_cast<int>(r.size()), r, len, ierr);
    return ierr;
  }
  void close_written() {
    int ierr = 0;
    if (formatted()) CLOS73(0, ierr);
    else ASSERT_EQ(fio::CLOSE(kUnit), 0);
    EXPECT_EQ(ierr, 0);
    records = {};
    open("OLD");
    select(true);
  }
  struct Got {
    std::string name = std::string(8, ' ');
    int status = 0;
    Record r;
  };
  Got grec(int lenrec = 4000) {
    Got g;
    g.r.assign(static_cast<std::size_t>(lenrec), -1.0F);
    int nw = 0;
    GREC73(g.name, nw, g.r, lenrec, g.status);
    g.r.resize(static_cast<std::size_t>(std::max(nw, 0)));
    while (!g.name.empty() && g.name.back() == ' ') g.name.pop_back();
    return g;
  }
  std::filesystem::path dir;
  std::string file;
};

Record numbers(int n, std::mt19937& rng) {
  Record r(static_cast<std::size_t>(n));
  std::uniform_real_distribution<float> u(-1.0e6F, 1.0e6F);
  for (float& x : r) x = u(rng);
  r[0] = static_cast<float>(n);
  return r;
}

Record text_block_record(const std::vector<std::string>& lines, std::vector<float> head) {
  Record r = head;
  for (std::string l : lines) {
    int nchar = 0, nwords = 0;
    Record b(21);
    DB_TEXT_WORDS(l, nchar, b, nwords, 1);
    r.insert(r.end(), b.begin(), b.begin() + nwords);
  }
  r[0] = static_cast<float>(r.size());
  return r;
}

TEST_P(SequentialReading, EveryRecordReadsBackWordForWord) {
  std::mt19937 rng(3);
  open("REPLACE");
  select(false);
  std::vector<Written> w;
  // counted records of 1 to 3000 words under an unknown name
  for (const int n : {1, 3, 4, 5, 17, 1000, 3000}) w.push_back({"WCOUNTED", numbers(n, rng)});
  // uncounted records of predefined names (1 + 4 k words)
  for (const int n : {5, 9, 13}) {
    Record r = numbers(n, rng);
    r[1] = static_cast<float>(n);  // the first value of the line is a reference: positive
    w.push_back({"GCOORD", r});
    w.push_back({"GNODE", r});
  }
  // a text record and a name record
  w.push_back({"TEXT", text_block_record({std::string(72, 'A'), std::string(72, 'b')}, {0, 1, 0, 2, 72})});
  w.push_back({"TDNODE", text_block_record({"NODE ONE", "BOW THRUSTER ROOM"}, {0, 7, 108, 117})});
  for (const Written& x : w) ASSERT_EQ(put(x.name, x.r), 0) << x.name;
  // a width-class-2 declaration: FORMAT24 follows, then numbers of 24 columns
  int ierr = 0;
  const std::vector<int> sizes = {3};
  PTAB73("WWIDE", sizes, 201, ierr);
  ASSERT_EQ(ierr, 0);
  Record wide = numbers(9, rng);
  wide[1] = 2.0F;
  ASSERT_EQ(put("WWIDE", wide), 0);
  ASSERT_EQ(put("IEND", {0.0F, 0.0F, 0.0F, 0.0F}), 0);
  close_written();

  for (const Written& x : w) {
    SCOPED_TRACE(x.name + " " + std::to_string(x.r.size()));
    const Got g = grec();
    EXPECT_EQ(g.status, 0);
    EXPECT_EQ(g.name, x.name);
    EXPECT_EQ(bits_of(g.r), bits_of(x.r));
  }
  // the declaration goes to PTAB73 (no output: nothing written), FORMAT24 returns 7354
  Got g = grec();
  EXPECT_EQ(g.status, 7354);
  EXPECT_EQ(g.r.size(), 0u);
  g = grec();
  EXPECT_EQ(g.name, "WWIDE");
  EXPECT_EQ(bits_of(g.r), bits_of(wide));
  g = grec();
  EXPECT_EQ(g.name, "IEND");
  EXPECT_EQ(g.status, REC_END_OF_DATA);
  g = grec();
  EXPECT_EQ(g.status, -7301) << "the end of the file";
}

TEST_P(SequentialReading, CutRecordsAreFinishedByGrem73) {
  std::mt19937 rng(4);
  open("REPLACE");
  select(false);
  const Record counted = numbers(40, rng);
  Record uncounted = numbers(13, rng), after = numbers(5, rng);
  uncounted[1] = 3.0F;  // references: positive
  after[1] = 4.0F;
  ASSERT_EQ(put("WCOUNTED", counted), 0);
  ASSERT_EQ(put("GCOORD", uncounted), 0);
  ASSERT_EQ(put("GNODE", after), 0);
  close_written();

  // a counted record cut at 16 words: whole lines of a KTF; a KTU gives its first record only
  // (the next record of 36 words would pass the 16)
  Got g = grec(16);
  EXPECT_EQ(g.status, REC_CUT);
  const std::size_t given = formatted() ? 16u : 4u;
  ASSERT_EQ(g.r.size(), given);
  Record rest(100, 0.0F);
  int nw = 0, ierr = 0;
  const std::vector<int> none;
  GREM73("WCOUNTED", nw, none, 0, static_cast<int>(given) + 1, rest, 100, ierr);
  EXPECT_EQ(ierr, 0);
  ASSERT_EQ(nw, 40 - static_cast<int>(given));
  g.r.insert(g.r.end(), rest.begin(), rest.begin() + nw);
  EXPECT_EQ(bits_of(g.r), bits_of(counted));

  g = grec(9);  // an uncounted record cut at 9, finished from word 10
  EXPECT_EQ(g.status, REC_CUT);
  ASSERT_EQ(g.r.size(), 9u);
  GREM73("GCOORD", nw, none, 0, 10, rest, 100, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(nw, 13);
  EXPECT_EQ(g.r[0], 9.0F) << "word 1 counts the words given";
  g.r.insert(g.r.end(), rest.begin(), rest.begin() + 4);
  g.r[0] = uncounted[0];
  EXPECT_EQ(bits_of(g.r), bits_of(uncounted));

  g = grec();  // the look-ahead line began the next record
  EXPECT_EQ(g.name, "GNODE");
  EXPECT_EQ(bits_of(g.r), bits_of(after));
  EXPECT_EQ(grec().status, -7301);
}

// Wave-load records carry no length: the reader finds it from the counts in words 4 and 5
// (5 + (values + 1) x items at a node, 6 + (3 x values + 4) x items on a beam).
TEST_P(SequentialReading, WaveLoadRecordsTakeTheirLengthFromTheirCounts) {
  std::mt19937 rng(5);
  struct Case {
    const char* name;
    int values, items;
    long length;
  };
  const Case cases[] = {{"BNWALO", 2, 3, 5 + (2 + 1) * 3}, {"BEWALO1", 1, 2, 6 + (3 * 1 + 4) * 2},
                        {"BNWALO", 0, 0, 5}};
  open("REPLACE");
  select(false);
  std::vector<Record> wrote;
  for (const Case& c : cases) {
    Record r = numbers(static_cast<int>(c.length), rng);
    r[1] = 7.0F;  // the load case: a positive reference
    r[3] = static_cast<float>(c.values);
    r[4] = static_cast<float>(c.items);
    wrote.push_back(r);
    ASSERT_EQ(put(c.name, r), 0) << c.name;
  }
  Record after = numbers(5, rng);
  after[1] = 4.0F;
  ASSERT_EQ(put("BNWALO", wrote[0]), 0);  // once more, to be cut on reading
  ASSERT_EQ(put("GNODE", after), 0);
  close_written();

  for (std::size_t k = 0; k < std::size(cases); ++k) {
    SCOPED_TRACE(cases[k].name + std::to_string(k));
    const Got g = grec();
    EXPECT_EQ(g.status, 0);
    EXPECT_EQ(g.name, cases[k].name);
    EXPECT_EQ(bits_of(g.r), bits_of(wrote[k]));
  }
  // a cut gives the first LENREC words (word 1 the whole length); the rest of the record never
  // reads as a record of its own
  Got g = grec(10);
  EXPECT_EQ(g.status, REC_CUT);
  EXPECT_EQ(bits_of(g.r), bits_of(Record(wrote[0].begin(), wrote[0].begin() + 10)));
  g = grec();
  EXPECT_EQ(g.name, "GNODE");
  EXPECT_EQ(bits_of(g.r), bits_of(after));
  EXPECT_EQ(grec().status, -7301);
}

// A wave-load record that PRES73 cuts and PREM73 finishes reads back word for word: from a KTF
// in one call (its lines are whole lines of 16-column fields, also while the numbers of other
// records are 24 columns wide), from a KTU cut where the writer cut it, and finished by GREM73
// from the groups of four that PREM73 wrote.
TEST_P(SequentialReading, WaveLoadRecordsCutOnWritingReadBack) {
  for (const bool wide : {false, true}) {
    SCOPED_TRACE(wide ? "after FORMAT24" : "16 columns");
    std::mt19937 rng(8);
    open("REPLACE");
    select(false);
    int ierr = 0;
    if (wide) {
      PTAB73("WWIDE", std::vector<int>{4}, 221, ierr);  // a width-class-2 group: FORMAT24 follows
      ASSERT_EQ(ierr, 0);
    }
    Record r = numbers(5 + (2 + 1) * 4, rng);  // two values at each of four nodes: 17 words
    r[1] = 3.0F;
    r[3] = 2.0F;
    r[4] = 4.0F;
    Record after = numbers(5, rng);
    after[1] = 4.0F;
    int len = 9;
    Record first = r;
    PRES73("BNWALO", 17, first, len, ierr);
    ASSERT_EQ(ierr, REC_CUT);
    ASSERT_EQ(len, 9);
    Record tail(r.begin() + 9, r.end());
    int rest_len = 8;
    const std::vector<int> none;
    PREM73("BNWALO", 8, none, 0, 10, tail, rest_len, ierr);
    ASSERT_EQ(ierr, 0);
    ASSERT_EQ(put("GNODE", after), 0);
    close_written();

    if (wide) {
      ASSERT_EQ(grec().status, 7354);
    }
    Got g = grec(formatted() ? 4000 : 9);
    EXPECT_EQ(g.name, "BNWALO");
    EXPECT_EQ(g.status, formatted() ? 0 : REC_CUT);
    if (!formatted()) {
      ASSERT_EQ(g.r.size(), 9u);
      Record rest(100, 0.0F);
      int nw = 0;
      GREM73("BNWALO", nw, none, 0, 10, rest, 100, ierr);
      EXPECT_EQ(ierr, 0);
      EXPECT_EQ(nw, 17);
      g.r.insert(g.r.end(), rest.begin(), rest.begin() + 8);
    }
    EXPECT_EQ(bits_of(g.r), bits_of(r));
    g = grec();
    EXPECT_EQ(g.name, "GNODE");
    EXPECT_EQ(bits_of(g.r), bits_of(after));
    TearDown();
    SetUp();
  }
}

// Text records cut before a line that might not fit, finished by GREM73 from the next line:
// a TEXT record of 72-character lines and a name record of shorter text lines.
TEST_P(SequentialReading, CutTextRecordsAreFinishedByGrem73) {
  open("REPLACE");
  select(false);
  std::vector<std::string> lines;
  for (int k = 0; k < 5; ++k) lines.push_back(std::string(72, static_cast<char>('A' + k)));
  const Record text = text_block_record(lines, {0, 1, 0, 5, 72});
  const Record names = text_block_record({"AFT PEAK", "LINE ONE OF TWENTY..", "LINE TWO OF TWENTY..",
                                          "LINE THREE OF TWENTY", "LINE FOUR OF TWENTY."},
                                         {0, 7, 108, 420});
  ASSERT_EQ(put("TEXT", text), 0);
  ASSERT_EQ(put("TDNODE", names), 0);
  ASSERT_EQ(put("IEND", {0.0F, 0.0F, 0.0F, 0.0F}), 0);
  close_written();

  struct Case {
    const char* name;
    const Record& want;
    int lenrec;     // the first call's array
    int given;      // the words it gives: whole lines while the next one surely fits
  };
  const int block72 = static_cast<int>(text.size() - 5) / 5, block20 = static_cast<int>(names.size() - 4 - 3) / 4;
  const Case cases[] = {{"TEXT", text, 5 + 2 * block72 + block72 - 1, 5 + 2 * block72},
                        {"TDNODE", names, 4 + 3 + 2 * block20 + block20 - 1, 4 + 3 + 2 * block20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Got g = grec(c.lenrec);
    EXPECT_EQ(g.name, c.name);
    ASSERT_EQ(g.status, REC_CUT);
    ASSERT_EQ(static_cast<int>(g.r.size()), c.given);
    Record rest(200, 0.0F);
    int nw = c.given, ierr = 0;
    const std::vector<int> none;
    GREM73(c.name, nw, none, 0, c.given + 1, rest, 200, ierr);
    EXPECT_EQ(ierr, 0);
    ASSERT_EQ(nw, static_cast<int>(c.want.size())) << "NWREC: the position of the last word given";
    g.r.insert(g.r.end(), rest.begin(), rest.begin() + (nw - c.given));
    EXPECT_EQ(bits_of(Record(g.r.begin() + 1, g.r.end())), bits_of(Record(c.want.begin() + 1, c.want.end())));
  }
  EXPECT_EQ(grec().status, REC_END_OF_DATA);
}

INSTANTIATE_TEST_SUITE_P(Files, SequentialReading, ::testing::Values("FORMATTED", "UNFORMATTED"));

// A KTU whose record size is 0: the words of a counted record after its first four follow in
// records of a blank name and four words, both when PRES73 and PREM73 write them and when
// GREC73 and GREM73 read them.
class RecordSizeZero : public SequentialReading {};

TEST_P(RecordSizeZero, CountedRecordsGoInRecordsOfFourWords) {
  std::mt19937 rng(6);
  open("REPLACE");
  select(false);
  ASSERT_EQ(put("IRECSIZE", {2.0F, 0.0F, 0.0F, 0.0F}), 0);
  const Record ten = numbers(10, rng), forty = numbers(40, rng);
  Record after = numbers(5, rng);
  after[1] = 4.0F;
  ASSERT_EQ(put("WCOUNTED", ten), 0);
  ASSERT_EQ(put("WCOUNTED", ten), 0);
  ASSERT_EQ(put("WCOUNTED", forty, 16), REC_CUT);  // words 1 to 16 now, the rest in a part
  {
    Record rest(forty.begin() + 16, forty.end());
    int len = static_cast<int>(rest.size()), ierr = 0;
    const std::vector<int> none;
    PREM73("WCOUNTED", len, none, 0, 17, rest, len, ierr);
    ASSERT_EQ(ierr, 0);
  }
  ASSERT_EQ(put("GNODE", after), 0);
  ASSERT_EQ(fio::CLOSE(kUnit), 0);
  // every file record: 4-byte markers around 8 name bytes and four words
  EXPECT_EQ(std::filesystem::file_size(file), (1u + 3u + 3u + 10u + 1u) * (4u + 24u + 4u));
  records = {};
  open("OLD");
  select(true);

  Got g = grec();
  EXPECT_EQ(g.status, 0);
  EXPECT_EQ(bits_of(g.r), bits_of(ten));
  g = grec(10);  // the last record of four would pass the 10 words
  EXPECT_EQ(g.status, REC_CUT);
  EXPECT_EQ(bits_of(g.r), bits_of(Record(ten.begin(), ten.begin() + 8)));
  Record rest(100, 0.0F);
  int nw = 0, ierr = 0;
  const std::vector<int> none;
  GREM73("WCOUNTED", nw, none, 0, 9, rest, 100, ierr);
  EXPECT_EQ(ierr, 0);
  ASSERT_EQ(nw, 2);
  EXPECT_EQ(bits_of(Record(rest.begin(), rest.begin() + 2)), bits_of(Record(ten.begin() + 8, ten.end())));
  g = grec();
  EXPECT_EQ(bits_of(g.r), bits_of(forty));
  g = grec();
  EXPECT_EQ(g.name, "GNODE");
  EXPECT_EQ(bits_of(g.r), bits_of(after));
  EXPECT_EQ(grec().status, -7301);
}

// The layout of record size 0 is the one gfortran reads and writes with a name and four reals
// per record: a gfortran program reads our file record by record to its end, and its own file
// reads back to the values it wrote.
TEST_P(RecordSizeZero, GfortranReadsAndWritesTheSameLayout) {
  KELVO_NEED_GFORTRAN();
  std::mt19937 rng(7);
  open("REPLACE");
  select(false);
  const Record head = {2.0F, 0.0F, 0.0F, 0.0F};
  ASSERT_EQ(put("IRECSIZE", head), 0);
  const Record ten = numbers(10, rng);
  ASSERT_EQ(put("WCOUNTED", ten), 0);
  ASSERT_EQ(fio::CLOSE(kUnit), 0);
  const std::string theirs = (dir / "theirs.ktu").string();
  const std::string source = R"(program k
  implicit none
  character(len=8) :: nm
  real :: v(4), w(10)
  integer :: iv(4), ios, j
  open (10, file=')" + file + R"(', form='unformatted', status='old')
  do
    read (10, iostat=ios) nm, v
    if (ios /= 0) exit
    iv = transfer(v, iv)
    write (*, '(A8,4I12)') nm, iv
  end do
  write (*, '(A8,I12)') 'STATUS  ', ios
  close (10)
  w(1) = 10.0
  do j = 2, 10
    w(j) = real(j) / 3.0 - real(j * j) * 1.5e4 / 7.0
  end do
  open (11, file=')" + theirs + R"(', form='unformatted', status='replace')
  write (11) 'IRECSIZE', 2.0, 0.0, 0.0, 0.0
  write (11) 'WREC    ', w(1:4)
  write (11) '        ', w(5:8)
  write (11) '        ', w(9:10), 0.0, 0.0
  write (11) 'IEND    ', 0.0, 0.0, 0.0, 0.0
  close (11)
end program k
)";
  std::string text;
  const std::string failure = fio::format_testing::run_fortran("ktu_record_size_zero", source, text);
  ASSERT_TRUE(failure.empty()) << failure;
  auto line = [](const std::string& name, const Record& words) {
    std::string l = name + std::string(8 - name.size(), ' ');
    for (const float w : words) {
      const std::string n = std::to_string(std::bit_cast<std::int32_t>(w));
      l += std::string(12 - n.size(), ' ') + n;
    }
    return l;
  };
  const std::vector<std::string> want = {
      line("IRECSIZE", head), line("WCOUNTED", Record(ten.begin(), ten.begin() + 4)),
      line("", Record(ten.begin() + 4, ten.begin() + 8)), line("", {ten[8], ten[9], 0.0F, 0.0F}),
      "STATUS            -1"};
  EXPECT_EQ(fio::format_testing::split_lines(text), want) << "every record read whole, then the end of the file";

  records = {};
  fio::OpenSpec spec;
  spec.file = theirs;
  spec.status = "OLD";
  spec.form = "UNFORMATTED";
  ASSERT_EQ(fio::OPEN(kUnit, spec), 0);
  select(true);
  Record w(10);
  w[0] = 10.0F;
  for (int k = 2; k <= 10; ++k)
    w[static_cast<std::size_t>(k - 1)] = static_cast<float>(k) / 3.0F - static_cast<float>(k * k) * 1.5e4F / 7.0F;
  const Got g = grec();
  EXPECT_EQ(g.name, "WREC");
  EXPECT_EQ(bits_of(g.r), bits_of(w));
  EXPECT_EQ(grec().status, REC_END_OF_DATA);
}

INSTANTIATE_TEST_SUITE_P(Files, RecordSizeZero, ::testing::Values("UNFORMATTED"));

// Lines of a formatted file as other writers leave them.
TEST(SequentialReadingLines, FormattedFieldsAndControlRecords) {
  reset_dhs();
  records = {};
  const auto dir = testing::fresh_dir("SequentialReadingLines");
  const std::string file = (dir / "hand.ktf").string();
  {
    std::ofstream f(file);
    f << "GNODE   " << "           12345" << "  1.00000000E+00" << "  2.00000000E+00" << "  3.00000000E+00\n";
    f << "GCOORD  " << "  1.00000000E+00\n";  // a short line: blanks read as 0
    f << "FORMAT16" << "           16.00\n";
    f << "IEND    " << "            3.00\n";
  }
  fio::OpenSpec p;
  p.file = (dir / "print.txt").string();
  p.status = "REPLACE";
  ASSERT_EQ(fio::OPEN(61, p), 0);
  dhs.IW = 61;
  fio::OpenSpec spec;
  spec.file = file;
  spec.status = "OLD";
  ASSERT_EQ(fio::OPEN(kUnit, spec), 0);
  int in = kUnit, out = 0, st = 0;
  SRES73(in, "FORMATTED", out, "NONE", 0, st);
  Record r(100);
  std::string name(8, ' ');
  int nw = 0, ierr = 0;
  GREC73(name, nw, r, 100, ierr);
  EXPECT_EQ(name, "GNODE   ");
  EXPECT_EQ(ierr, 0);
  ASSERT_EQ(nw, 5);
  EXPECT_EQ(r[1], 0.00012345F) << "digits without a point: 8 implied decimals";
  EXPECT_EQ(r[0], 5.0F);
  GREC73(name, nw, r, 100, ierr);
  EXPECT_EQ(name, "GCOORD  ");
  EXPECT_EQ(nw, 5);
  EXPECT_EQ(r[1], 1.0F);
  EXPECT_EQ(r[2], 0.0F);
  GREC73(name, nw, r, 100, ierr);
  EXPECT_EQ(name, "IEND    ") << "FORMAT16 is absorbed";
  EXPECT_EQ(ierr, 0) << "IEND 3 is a plain record";
  EXPECT_EQ(nw, 3);
  GREC73(name, nw, r, 100, ierr);
  EXPECT_EQ(ierr, -7301);
  (void)fio::CLOSE(kUnit);
  (void)fio::CLOSE(61);
  records = {};
}


// A fresh library with the print unit on a file of its own and the input on unit kUnit.
class DamagedInput : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fresh_library("DamagedInput");
  }
  void TearDown() override {
    (void)fio::CLOSE(kUnit);
    (void)fio::CLOSE(kUnit + 1);
    (void)fio::CLOSE(61);
    records = {};
  }
  // Reads the file to its end; the last status, or 1 when the reading did not end.
  int read_all(const std::string& bytes, const char* form) {
    const std::string file = (dir / "in.ktf").string();
    testing::write_bytes(file, bytes.data(), bytes.size());
    (void)fio::CLOSE(kUnit);
    records = {};
    fio::OpenSpec spec;
    spec.file = file;
    spec.status = "OLD";
    spec.form = form;
    if (fio::OPEN(kUnit, spec) != 0) return 2;
    int in = kUnit, out = 0, st = 0;
    SRES73(in, form, out, "NONE", 0, st);
    Record r(200);
    std::string name(8, ' ');
    for (int call = 0; call < 10000; ++call) {
      int nw = 0, ierr = 0;
      GREC73(name, nw, r, 200, ierr);
      if (ierr < 0) return ierr;
    }
    return 1;
  }
  // The formatted file as the input.
  void open_input(const std::string& file) {
    fio::OpenSpec spec;
    spec.file = file;
    spec.status = "OLD";
    ASSERT_EQ(fio::OPEN(kUnit, spec), 0);
    int in = kUnit, out = 0, st = 0;
    SRES73(in, "FORMATTED", out, "NONE", 0, st);
  }
  std::filesystem::path dir;
};

TEST_F(DamagedInput, EndsInAnErrorStatusNeverACrashOrAHang) {
  struct Case {
    const char* what;
    std::string text;
    int status;
  };
  const Case cases[] = {
      {"letters in a number field", "GCOORD    1.0000000E+00  abc\n", -7326},
      {"a truncated line inside a record", "WREC      1.00000000E+01  2.0\n        3.0", -7301},
      {"a record marker inside a line", "GNODE   \x01\x02\x03  1.0\n", -7326},
      {"nothing but blanks", "        \n        \n", -7301},
      {"an empty file", "", -7301},
  };
  for (const Case& c : cases) EXPECT_EQ(read_all(c.text, "FORMATTED"), c.status) << c.what;
  // random bytes: formatted and unformatted
  std::mt19937 rng(99);
  for (int round = 0; round < 200; ++round) {
    std::string bytes(static_cast<std::size_t>(rng() % 400), '\0');
    for (char& b : bytes) b = static_cast<char>(rng() % 256);
    if (round % 3 == 0) {
      // a valid first record followed by garbage
      std::string head = "GCOORD    1.00000000E+00  2.00000000E+00  3.00000000E+00  4.00000000E+00\n";
      bytes = head + bytes;
    }
    const int f = read_all(bytes, "FORMATTED");
    EXPECT_TRUE(f == -7326 || f == -7301) << round << " " << f;
    const int u = read_all(bytes, "UNFORMATTED");
    EXPECT_TRUE(u == -7327 || u == -7301) << round << " " << u;
  }
}

// A width-class-1 declaration holds a size where a class-2 one holds the number width: the
// output keeps its width and takes the records.
TEST_F(DamagedInput, AClassOneDeclarationLeavesTheWidth) {
  const std::string file = (dir / "decl.ktf").string();
  {
    std::ofstream f(file);
    f << "WGLOBDEF -4.00000000E+00  2.00000000E+01  1.70000000E+01  0.00000000E+00\n";
    f << "WGLOBDEF  5.00000000E+00  1.00000000E+00  2.00000000E+00  3.00000000E+00\n";
    f << "          4.00000000E+00\n";
  }
  fio::OpenSpec spec;
  spec.file = file;
  spec.status = "OLD";
  ASSERT_EQ(fio::OPEN(kUnit, spec), 0);
  fio::OpenSpec o;
  o.file = (dir / "copy.ktf").string();
  o.status = "REPLACE";
  ASSERT_EQ(fio::OPEN(kUnit + 1, o), 0);
  int in = kUnit, out = kUnit + 1, st = 0;
  SRES73(in, "FORMATTED", out, "FORMATTED", 0, st);
  Record r(20);
  std::string name(8, ' ');
  int nw = 0, ierr = 0;
  GREC73(name, nw, r, 20, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(nw, 5);
  EXPECT_EQ(records.slot[static_cast<std::size_t>(records.output - 1)].width, 16) << "17 is a size, not a width";
  int len = nw;
  PRES73(name, nw, r, len, ierr);
  EXPECT_EQ(ierr, 0) << "the output takes the record";
}


// A file written by a gfortran program with (A8,1P,4E16.8) reads to the values it wrote.
TEST_F(DamagedInput, AFileWrittenByGfortranReadsToItsValues) {
  KELVO_NEED_GFORTRAN();
  const std::string source = R"(program w
  implicit none
  integer :: k
  real :: v(10)
  v(1) = 10.0
  do k = 2, 10
    v(k) = real(k) / 3.0 - real(k * k) * 1.5e4 / 7.0
  end do
  write (*, '(A8,1P,4E16.8)') 'WREC    ', v(1:4)
  write (*, '(8X,1P,4E16.8)') v(5:8)
  write (*, '(8X,1P,4E16.8)') v(9:10)
  write (*, '(A8,1P,4E16.8)') 'GCOORD  ', 7.0, -1.25e-3, 3.0e7, 0.0
  write (*, '(A8,4F16.2)') 'IEND    ', 0.0, 0.0, 0.0, 0.0
end program w
)";
  std::string text;
  const std::string failure = fio::format_testing::run_fortran("ktf_by_gfortran", source, text);
  ASSERT_TRUE(failure.empty()) << failure;
  const std::string file = (dir / "g.ktf").string();
  testing::write_bytes(file, text.data(), text.size());
  open_input(file);
  Record want(10);
  want[0] = 10.0F;
  for (int k = 2; k <= 10; ++k)
    want[static_cast<std::size_t>(k - 1)] = static_cast<float>(k) / 3.0F - static_cast<float>(k * k) * 1.5e4F / 7.0F;
  Record r(100);
  std::string name(8, ' ');
  int nw = 0, ierr = 0;
  GREC73(name, nw, r, 100, ierr);
  EXPECT_EQ(name, "WREC    ");
  ASSERT_EQ(nw, 10);
  EXPECT_EQ(bits_of(Record(r.begin(), r.begin() + 10)), bits_of(want));
  GREC73(name, nw, r, 100, ierr);
  EXPECT_EQ(name, "GCOORD  ");
  EXPECT_EQ(bits_of(Record(r.begin(), r.begin() + 5)), bits_of(Record{5.0F, 7.0F, -1.25e-3F, 3.0e7F, 0.0F}));
  GREC73(name, nw, r, 100, ierr);
  EXPECT_EQ(ierr, REC_END_OF_DATA);
}


// A number beyond single precision under floating-point halting: the overflow lines on a
// continuation line of a counted record, -7326 on a first line; never a trap.
TEST_F(DamagedInput, NumbersBeyondSinglePrecisionAreReportedNotTrapped) {
  const std::string file = (dir / "big.ktf").string();
  {
    std::ofstream f(file);
    f << "WREC      6.00000000E+00  1.00000000E+00  2.00000000E+00  3.00000000E+00\n";
    f << "          1.00000000E+39  1.00000000E-50\n";
    f << "WREC      1.00000000E+39  1.00000000E+00\n";
  }
  open_input(file);
  Record r(20);
  std::string name(8, ' ');
  int nw = 0, ierr = 0;
  {
    const FpStatus saved = save_fp_status();
    set_my_ieee_modes(true, true, true);
    GREC73(name, nw, r, 20, ierr);
    const int first = ierr;
    int nw2 = 0;
    GREC73(name, nw2, r, 20, ierr);
    restore_fp_status(saved);
    EXPECT_EQ(first, 0) << "the record is returned as read";
    EXPECT_EQ(nw, 6);
    EXPECT_EQ(ierr, -7326);
  }
  const auto lines = testing::file_lines(dir / "print.txt");
  (void)fio::FLUSH(61);
  const auto all = testing::file_lines(dir / "print.txt");
  EXPECT_NE(std::find(all.begin(), all.end(), "     Overflow or Underflow occurred when reading formatted results file."), all.end());
  EXPECT_NE(std::find(all.begin(), all.end(), "     Fortran I/O Status value:   981"), all.end());
  EXPECT_NE(std::find(all.begin(), all.end(), "     Error reading formatted results file."), all.end());
}

}  // namespace
}  // namespace kelvo::database
