// Toolkit start: the unit table, the MD-file table, the start of the data-handling system and
// the unit services.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "database/detail.hpp"
#include "database/dhs.hpp"
#include "database/dhs_system.hpp"
#include "database/md_files.hpp"
#include "database/records.hpp"
#include "database/toolkit.hpp"
#include "platform/fio.hpp"
#include "platform/tests/test_format_support.hpp"
#include "services/config.hpp"
#include "services/messag.hpp"
#include "test_support.hpp"

namespace kelvo::database {
namespace {

using Lines = std::vector<std::string>;
using testing::PrintCapture;
using testing::ShortTempDir;

// Must stay equal to the default unit of PrintCapture: the fixture builds its capture without
// naming a unit, and out->lines() sees just what is printed there.
constexpr int kPrint = 61;

// Adds a cleared toolkit, a message module on the print unit and the machine identification to the
// frame of DhsTest. A test calls start() first, then looks at the toolkit and dhs tables directly
// or at the printed lines.
class Toolkit_ : public testing::DhsTest {
 protected:
  // The base goes first, because it resets the data-handling state and opens the print unit that
  // MESSAG is then given.
  void SetUp() override {
    DhsTest::SetUp();
    toolkit = {};
    services::message_module = {};
    int nstars = 5, mstaru = 2;
    services::MESSAG(kPrint, nstars, mstaru);
    std::string a, b, c;
    bool upper = false;
    // Of the values returned here only machine is kept; start() hands it to KTFTOL as the check
    // value.
    services::INSTALLATION_INFO(a, b, c, machine, upper);
  }
  // toolkit is shared by the whole test program, so it is emptied here and no unit table reaches
  // the next test.
  void TearDown() override {
    DhsTest::TearDown();
    toolkit = {};
  }
  // Starts with the caller's program start made (check value = the machine identification).
  int start(int nunits, int idhspr, std::vector<int> mdval, std::vector<int> cd = {0, 0}) {
    // One argument serves both ways: the check value goes in, the status comes out.
    int istat = machine;
    KTFTOL(kPrint, idhspr, nunits, cd.data(), static_cast<int>(mdval.size()), mdval.data(), istat);
    // KTFTOL may raise the number of units (10 comes back as 30). The parameter is a copy, so the
    // caller finds the result in nunits_back.
    nunits_back = nunits;
    return istat;
  }
  // Matches anywhere in a line; columns are checked only as far as the text itself contains the
  // blanks.
  bool printed_containing(const Lines& lines, const std::string& text) {
    for (const std::string& l : lines) {
      if (l.find(text) != std::string::npos) return true;
    }
    return false;
  }
  int machine = 0;
  int nunits_back = 0;
};

// A run of units from..to, both ends included, that share one state, owner and text. The state is
// a plain number, so the table below also pins the numeric values of the states.
struct SlotRange {
  int from, to, state;
  const char* owner;
  const char* text;
};

// Up to 30 units, 7 to 10 are internal and a request for 10 is raised to 30. With 50 or 100, units
// 10 and 45 to 50 are internal and 11 to 44 belong to DAKROL. Units above the number returned are
// "NOT OPENED"; the table itself ends at 99, even for 100.
TEST_F(Toolkit_, UnitTableByNumberOfUnits) {
  struct Case {
    int nunits, back;
    std::vector<SlotRange> ranges;
  };
  const char* kt = "KTFTOL";
  const char* dk = "DAKROL";
  const char* none = "<NONE>";
  const char* ktext = "INTERNAL KTFTOOL ARRAY";
  const Case cases[] = {
      {10, 30, {{1, 6, 0, none, "FREE"}, {7, 10, 2, kt, ktext}, {11, 30, 0, none, "FREE"}, {31, 99, -2, none, "NOT OPENED"}}},
      {30, 30, {{1, 6, 0, none, "FREE"}, {7, 10, 2, kt, ktext}, {11, 30, 0, none, "FREE"}, {31, 99, -2, none, "NOT OPENED"}}},
      {100, 100, {{1, 9, 0, none, "FREE"}, {10, 10, 2, kt, ktext}, {11, 44, 2, dk, "INTERNAL DAKROL ARRAY"},
                  {45, 50, 2, kt, ktext}, {51, 99, 0, none, "FREE"}}},
      {50, 50, {{1, 9, 0, none, "FREE"}, {10, 10, 2, kt, ktext}, {11, 44, 2, dk, "INTERNAL DAKROL ARRAY"},
                {45, 50, 2, kt, ktext}, {51, 99, -2, none, "NOT OPENED"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nunits);
    // A repeated start without the restart bit rebuilds nothing, so each case needs both states
    // cleared first.
    toolkit = {};
    reset_dhs();
    ASSERT_EQ(start(c.nunits, -1, {}), 0);
    EXPECT_EQ(nunits_back, c.back);
    EXPECT_EQ(dhs.NCDA, c.back) << "the data-handling system gets the units as its CD-arrays";
    // Counts the units compared, so that a gap or an overlap in the ranges shows: the first case
    // gives 6 + 4 + 20 + 69 = 99.
    int covered = 0;
    for (const SlotRange& r : c.ranges) {
      for (int u = r.from; u <= r.to; ++u, ++covered) {
        SCOPED_TRACE(u);
        EXPECT_EQ(toolkit.unit_state(u), r.state);
        EXPECT_EQ(toolkit.owner(u), r.owner);
        // The table keeps the text at its full 50 characters, hence the blank-filled expectation.
        EXPECT_EQ(toolkit.text(u), detail::fit(r.text, 50));
      }
    }
    EXPECT_EQ(covered, 99);
  }
}

TEST_F(Toolkit_, TheSolversStartReservesItsDatabaseFiles) {
  std::vector<int> md;
  for (int v = -12; v >= -19; --v) md.push_back(v);
  ASSERT_EQ(start(100, kPrint, md, {7, 8}), 0);
  EXPECT_EQ(dhs.IERR, 0);
  EXPECT_EQ(dhs.NMDF, 8);
  EXPECT_EQ(dhs.NCDF, 2);
  for (int i = 1; i <= 8; ++i) {
    // The packet of file i begins at word 19 * i: 19 for the first file, 152 for the eighth.
    EXPECT_EQ(W(19 * i), -1) << "reserved: the value -" << 11 + i << " reached the start as 0";
    EXPECT_EQ(W(19 * i + CB_SECTOR), 1);
    // The table counts from 0 and holds the value without its sign: file 1 was given as -12 and is
    // kept as 12.
    EXPECT_EQ(toolkit.md_value[static_cast<std::size_t>(i - 1)], 11 + i);
  }
  EXPECT_EQ(toolkit.NMD, 8);
  EXPECT_EQ(dhs.IW, kPrint);
  EXPECT_EQ(KTFCNT(), 1);
  // Taken once and shared by the checks below, since a second call of lines() would return only
  // what was printed after this one.
  const Lines lines = out->lines();
  EXPECT_TRUE(printed_containing(lines, "Ktftool    version 3.1-01"));
  EXPECT_TRUE(printed_containing(lines, "13-AUG-2020"));
  EXPECT_TRUE(printed_containing(lines, "     Subroutine library version : DAKROL 3.2-01 /13-AUG-2020/DP"));
  EXPECT_TRUE(printed_containing(lines, " HASHING TABLE WITH "));
  EXPECT_TRUE(printed_containing(lines, " BUFFER AREA="));
  EXPECT_TRUE(printed_containing(lines, "     MD-FILE    8 RESERVED IO PACKET WITH INDEX"));
  EXPECT_FALSE(printed_containing(lines, "ERROR"));
}

TEST_F(Toolkit_, TooManyMdFilesAreRefusedBeforeAnythingIsSetUp) {
  std::vector<int> md(100, 0);
  EXPECT_EQ(start(30, kPrint, md), -1);
  Lines lines = out->lines();
  EXPECT_TRUE(printed_containing(lines, "*****      NMD=     100, MAX=    99     *****"));
  EXPECT_TRUE(printed_containing(lines, "*****   TOO MANY MD-FILES SPECIFIED     *****"));
  EXPECT_TRUE(printed_containing(lines, "ERROR RETURN FROM KTFTOL, ERROR FLAG =     -1"));
  // An empty table shows that the refusal came before the unit table was built, not after.
  EXPECT_TRUE(toolkit.unit_state.empty()) << "the unit table was not touched";
  EXPECT_EQ(W(2), 0) << "the data-handling system was not started";

  // 99 files pass the toolkit's own check; the data-handling system keeps at most 25
  toolkit = {};
  md.resize(99);
  EXPECT_EQ(start(30, kPrint, md), -3);
  // Holds the output of the second start alone, so the "TOO MANY MD-FILES" line of the first
  // cannot upset the next check.
  lines = out->lines();
  EXPECT_FALSE(printed_containing(lines, "TOO MANY MD-FILES"));
  EXPECT_TRUE(printed_containing(lines, "*****    CANNOT INITIATE I/O SYSTEM     *****"));
  EXPECT_TRUE(printed_containing(lines, "ERROR RETURN FROM KTFTOL, ERROR FLAG =     -3"));
}

TEST_F(Toolkit_, ASecondStartOnlyWithTheRestartBit) {
  ASSERT_EQ(start(30, -1, {}), 0);
  int a = 0, s = 0;
  // A unit taken between the starts serves as a marker: it stays allocated if the second start
  // leaves the table alone and is free again after a rebuild.
  KTFUAL("PTAB73", "POINTER TABLE X", a, s);
  ASSERT_EQ(s, 0);
  int istat = 12345;  // not the machine: a start would make the program start
  int nunits = 30;
  const int cd[2] = {0, 0};
  KTFTOL(kPrint, -1, nunits, cd, 0, nullptr, istat);
  EXPECT_EQ(istat, 0);
  EXPECT_EQ(KTFCNT(), 1);
  EXPECT_EQ(toolkit.unit_state(a), UNIT_ALLOCATED) << "nothing was rebuilt";
  // Sets the restart bit; the next start() then counts as the second and builds the table anew.
  KTFSOP(1);
  EXPECT_EQ(KTFOPT(), 1);
  ASSERT_EQ(start(30, -1, {}), 0);
  EXPECT_EQ(KTFCNT(), 2);
  EXPECT_EQ(toolkit.unit_state(a), UNIT_FREE);
}

TEST_F(Toolkit_, UnitServices) {
  ASSERT_EQ(start(30, -1, {}), 0);
  int u1 = 0, u2 = 0, u3 = 0, other = 0, s = 0;
  // Units are handed out from the lowest free one, so the four requests get 1, 2, 3 and 4. Unit 2
  // goes to another owner with a matching text, which lets the search below prove that the owner
  // counts too.
  KTFUAL("PTAB73", "POINTER TABLE NODES", u1, s);
  EXPECT_EQ((std::vector<int>{u1, s}), (std::vector<int>{1, 0}));
  KTFUAL("OTHER", "POINTER TABLE ELEMS", other, s);
  KTFUAL("PTAB73", "POINTER TABLE ELEMS", u2, s);
  KTFUAL("PTAB73", "SOMETHING ELSE", u3, s);
  EXPECT_EQ((std::vector<int>{other, u2, u3}), (std::vector<int>{2, 3, 4}));

  // the ring of KTFUFN with unit 0: each match in turn, then from the first again
  std::vector<int> found;
  for (int k = 0; k < 3; ++k) {
    // Set again on each turn because KTFUFN writes the full text of the unit found into it. Left
    // alone, the second search would ask for "POINTER TABLE NODES" instead of the shared
    // beginning.
    std::string text = detail::fit("POINTER TABLE", 50);  // a text argument of 50 characters
    // Zero goes in each time, so the place in the ring is remembered between the calls and not by
    // the caller. The units found are 1, 3, 1: unit 2 has another owner, unit 4 another text.
    int unit = 0;
    KTFUFN("PTAB73", text, unit, s);
    ASSERT_EQ(s, 0);
    found.push_back(unit);
    if (k == 1) {
      EXPECT_EQ(text, detail::fit("POINTER TABLE ELEMS", 50));
    }
  }
  EXPECT_EQ(found, (std::vector<int>{u1, u2, u1}));
  std::string blank = " ";
  int from = u2;
  KTFUFN("PTAB73", blank, from, s);
  EXPECT_EQ((std::vector<int>{from, s}), (std::vector<int>{u2, 0})) << "a blank text matches any; the search starts at the unit";
  std::string missing = "NOTHING";
  // An arbitrary number that must survive: a search without a match reports 1 and leaves the unit
  // argument alone.
  int keep = 17;
  KTFUFN("PTAB73", missing, keep, s);
  EXPECT_EQ((std::vector<int>{keep, s}), (std::vector<int>{17, 1}));

  struct Release {
    int unit, status, state_after;
  };
  // The order matters: u3 is released with status 0, and its second release gives 1 because it is
  // already free. Unit 31 lies beyond the 30 started and also gives 1, but ends up free. Units 0
  // and 100 are outside the table, so -99 marks that there is no state to compare.
  const Release releases[] = {{0, -1, -99}, {100, -1, -99}, {7, -2, UNIT_INTERNAL}, {u3, 0, UNIT_FREE},
                              {u3, 1, UNIT_FREE}, {31, 1, UNIT_FREE}};
  for (const Release& r : releases) {
    SCOPED_TRACE(r.unit);
    KTFURL(r.unit, s);
    EXPECT_EQ(s, r.status);
    if (r.state_after != -99) {
      EXPECT_EQ(toolkit.unit_state(r.unit), r.state_after);
    }
  }
  // Minus one releases the units in use at once, apart from the internal slots.
  KTFURL(-1, s);
  EXPECT_EQ(s, 0);
  EXPECT_EQ(toolkit.unit_state(u1), UNIT_FREE);
  EXPECT_EQ(toolkit.owner(7), "KTFTOL") << "internal slots keep their owner";
  EXPECT_EQ(toolkit.owner(u1), "<NONE>");

  // all units in use: -1 and the unit argument unchanged
  int got = 0;
  // Each success takes one more unit, so the loop ends with the first refusal.
  do KTFUAL("FILL", "X", got, s);
  while (s == 0);
  int unit = 55;
  KTFUAL("FILL", "X", unit, s);
  EXPECT_EQ((std::vector<int>{unit, s}), (std::vector<int>{55, -1}));
}

TEST_F(Toolkit_, Identification) {
  // The lengths given here decide how far each result is blank-filled. The two strings of x must
  // come back blank, which shows they were written and not merely left alone.
  std::string id(7, ' '), title(40, ' '), version(10, ' '), upd(3, 'x'), notes(5, 'x'), date(11, ' ');
  KTFVRS(id, title, version, upd, notes, date);
  EXPECT_EQ(id, "KTFTOOL");
  EXPECT_EQ(title, detail::fit("Quoma Interface File Toolkit", 40));
  EXPECT_EQ(version, "3.1-01    ");
  EXPECT_EQ(upd + notes, std::string(8, ' '));
  EXPECT_EQ(date, "13-AUG-2020");
}


// The numeric-model report: its sections in order, every inquiry of the real and integer kinds
// as gfortran answers it, the first whole number a single-precision real loses, and 9 x 10^k.
TEST(ToolkitModelReport, ValuesAreThoseOfTheKindsInTheirSections) {
  // A plain test without the fixture, so it makes its own folder and uses unit 62, apart from the
  // print unit.
  const auto dir = testing::fresh_dir("ToolkitModelReport");
  const std::string file = (dir / "model.txt").string();
  fio::OpenSpec spec;
  spec.file = file;
  spec.status = "REPLACE";
  ASSERT_EQ(fio::OPEN(62, spec), 0);
  KTFMCR(62);
  // Closed before reading, so that the whole report is in the file.
  ASSERT_EQ(fio::CLOSE(62), 0);
  const Lines lines = testing::file_lines(file);
  ASSERT_EQ(lines.size(), 49u);
  // Positions count from 0, while the failure message counts lines from 1. An empty text stands
  // for a blank separator line.
  const std::vector<std::pair<std::size_t, std::string>> headers = {
      {0, "==== Default Real (single precision) ===="}, {12, ""}, {13, "===== Double Precision ====="}, {24, ""},
      {25, "===== Single Integer ====="}, {30, "===== Default Integer ====="}, {35, "===== Large  Integer ====="}};
  for (const auto& [at, text] : headers) EXPECT_EQ(detail::trim_right(lines[at]), text) << "line " << at + 1;
  // Lines without ": ", such as the headers, are passed over. A label missing from the report
  // makes value.at throw in the checks below.
  std::map<std::string, std::string> value;  // label without its blanks -> value text
  for (const std::string& l : lines) {
    const std::size_t c = l.find(": ");
    if (c == std::string::npos) continue;
    std::string label = l.substr(0, c);
    label.erase(std::remove(label.begin(), label.end(), ' '), label.end());
    value[label] = l.substr(c + 2);
  }
  auto integer = [&](const std::string& label) { return std::stoll(value.at(label)); };

  // a single-precision real holds N exactly, not N + 1, through the truncating conversion
  const long long n = integer("Accurateint(real)");
  // With a 24-bit significand N is 16777216: it converts back unchanged, while 16777217 comes back
  // as 16777216.
  EXPECT_EQ(static_cast<long long>(static_cast<float>(n)), n);
  EXPECT_NE(static_cast<long long>(static_cast<float>(n + 1)), n + 1);
  // Rounded because pow works in floating point, and compared as long long because 9 x 10^9 does
  // not fit 32 bits.
  for (int k = 1; k <= 9; ++k) EXPECT_EQ(integer("VALUE9*10**" + std::to_string(k)), std::llround(9.0 * std::pow(10.0, k)));

  // The checks above need no Fortran compiler and therefore come first.
  KELVO_NEED_GFORTRAN();
  // The reals are written through transfer as integers with the same bits, so no decimal rounding
  // enters the comparison.
  const std::string source = R"(program m
  implicit none
  real :: x
  double precision :: xd
  integer :: ik
  write (*, *) digits(x), transfer(epsilon(x), 0), transfer(huge(x), 0), transfer(tiny(x), 0)
  write (*, *) maxexponent(x), minexponent(x), precision(x), radix(x), range(x), kind(x)
  write (*, *) digits(xd), transfer(epsilon(xd), 0_8), transfer(huge(xd), 0_8), transfer(tiny(xd), 0_8)
  write (*, *) maxexponent(xd), minexponent(xd), precision(xd), radix(xd), range(xd), kind(xd)
  write (*, *) digits(ik), huge(ik), range(ik), kind(ik)
end program m
)";
  std::string text;
  const std::string failure = fio::format_testing::run_fortran("ktfmcr_model", source, text);
  ASSERT_TRUE(failure.empty()) << failure;
  std::istringstream in(text);
  std::vector<long long> g;
  for (long long v = 0; in >> v;) g.push_back(v);
  // Five write statements of 4, 6, 4, 6 and 4 values: single precision starts at 0, double
  // precision at 10 and the integer at 20.
  ASSERT_EQ(g.size(), 24u);
  const std::vector<std::string> ints = {"MAXEXPONENT", "MINEXPONENT", "PRECISION", "RADIX", "RANGE", "KIND"};
  for (const auto& [x, at] : {std::pair<std::string, std::size_t>{"x", 0}, {"xd", 10}}) {
    SCOPED_TRACE(x);
    EXPECT_EQ(integer("DIGITS(" + x + ")"), g[at]);
    const char* reals[] = {"EPSILON", "HUGE", "TINY"};
    for (std::size_t k = 0; k < 3; ++k) {
      const std::string t = value.at(std::string(reals[k]) + "(" + x + ")");
      // The report's decimal text must read back to exactly the same bits, so it has to carry
      // enough digits.
      if (x == "x") EXPECT_EQ(std::bit_cast<std::int32_t>(std::stof(t)), g[at + 1 + k]) << reals[k] << " " << t;
      else EXPECT_EQ(std::bit_cast<std::int64_t>(std::stod(t)), g[at + 1 + k]) << reals[k] << " " << t;
    }
    for (std::size_t k = 0; k < ints.size(); ++k) EXPECT_EQ(integer(ints[k] + "(" + x + ")"), g[at + 4 + k]) << ints[k];
  }
  // All three integer sections are held to the answers for gfortran's default integer.
  for (const std::string x : {"is", "ik", "id"}) {
    EXPECT_EQ(integer("DIGITS(" + x + ")"), g[20]);
    EXPECT_EQ(integer("HUGE(" + x + ")"), g[21]);
    EXPECT_EQ(integer("RANGE(" + x + ")"), g[22]);
    EXPECT_EQ(integer("KIND(" + x + ")"), g[23]);
  }
}

// Files the program opens itself reach the data-handling system with unit 0; a database file
// opened later by number uses the unit of the toolkit's MD-file table, so a file first opened
// as scratch on its own unit can be opened again by name.
TEST_F(Toolkit_, AFileOpenedAsScratchOpensAgainByNameOnItsOwnUnit) {
  // File 4 alone has a positive value, and the loop below leaves it out.
  std::vector<int> md = {-12, -13, -14, 15, -16, -17, -18, -19};
  ASSERT_EQ(start(100, kPrint, md, {10, 11}), 0);
  for (int i : {1, 2, 3, 5, 6, 7, 8}) {
    int nws = 1;
    std::string status = "SCRATCH";
    // The unit is the table value without its sign, so file 1 is opened on unit 12.
    MAOP02(i, nws, std::abs(md[static_cast<std::size_t>(i - 1)]), "", status);
    ASSERT_EQ(dhs.IERR, 0) << "scratch file " << i;
  }
  const std::string prefix = (dir / "TMP").string();
  std::string status = "NEW";
  // No unit is passed here: it has to come from the toolkit's table, which gives 12 for file 1.
  // The name is joined from the parts, prefix TMP, then P1 and .KTN.
  OPEN73(1, prefix, "P1", ".KTN", status);
  EXPECT_NE(status, "ERROR");
  EXPECT_TRUE(std::filesystem::exists(dir / "TMPP1.KTN"));
  const Lines lines = out->lines();
  EXPECT_TRUE(printed_containing(lines, "     MD-FILE    1 OPENED ON UNIT  12 WITH INDEX  19"));
  EXPECT_FALSE(printed_containing(lines, "OPENED ON UNIT   0"));
  std::vector<float> rec = {4.0f, 1.0f, 2.0f, 3.0f};
  int len = 4, ierr = 0;
  PRES73("IDENT", 4, rec, len, ierr);
  EXPECT_EQ(ierr, 0) << "the reopened file takes records";
  CLOS73(0, ierr);
}

}  // namespace
}  // namespace kelvo::database
