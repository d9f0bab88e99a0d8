// The message module: composing, fields, wrapping, emitting with the star margin, reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "platform/tests/scratch_root.hpp"
#include "services/messag.hpp"
#include "services/stores.hpp"

namespace ks = kelvo::services;
namespace fio = kelvo::fio;

namespace {
// One unit serves the messages and the module's own reports, so the tests can check both in the
// order they were written.
constexpr int LIS = 45;

// A message module on a fresh listing file that is also the standard listing unit.
class Messag : public testing::Test {
 protected:
  void SetUp() override {
    file_ = (kelvo::fio::test_support::work_root() / "messag.lis").string();
    fio::OpenSpec spec;
    spec.file = file_;
    spec.status = "REPLACE";
    ASSERT_EQ(fio::OPEN(LIS, spec), 0);
    // The stores and the message module are globals shared by all tests, so both are reset here.
    // STD_UNITS has to follow the reset, or the listing unit would be lost again.
    ks::program_stores = {};
    int in = 5, lis = LIS;
    ks::STD_UNITS(1, in, lis);
    ks::message_module = {};
    // These are variables because MESSAG may correct them. Five star columns with a blank on
    // either side make a margin of 7, which leaves 73 of 80 columns for wrapped text.
    int nstars = 5, mstaru = 5;
    ks::MESSAG(LIS, nstars, mstaru);
  }
  void TearDown() override { (void)fio::CLOSE(LIS); }
  // A stopped run closes every unit: the listing goes on at its end.
  void reopen() {
    fio::OpenSpec spec;
    spec.file = file_;
    spec.status = "OLD";
    spec.position = "APPEND";
    ASSERT_EQ(fio::OPEN(LIS, spec), 0);
  }
  // Closing first brings the written lines to disk, so this comes last in a test; TearDown's
  // second close ignores its status.
  std::vector<std::string> listing() {
    (void)fio::CLOSE(LIS);
    std::ifstream in(file_);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
  // Gives a buffer line without trailing blanks; a blank line becomes an empty string, and at()
  // throws when the line does not exist.
  static std::string line(int i) {
    const std::string& l = ks::message_module.lines.at(i);
    return l.substr(0, l.find_last_not_of(' ') + 1);
  }
  std::string file_;
};

// Builds exactly n characters of five-letter words with a blank at indexes 5, 11, 17 and so on;
// the cut may fall inside a word or on a blank.
std::string sentence(std::size_t n) {
  std::string s;
  for (int w = 0; s.size() < n; ++w) {
    if (!s.empty()) s += ' ';
    s += "word";
    s += static_cast<char>('0' + w % 10);
  }
  return s.substr(0, n);
}
}  // namespace

TEST_F(Messag, PutSplitsLongTextsWithAmpersands) {
  std::string t;
  for (int i = 0; i < 200; ++i) t += static_cast<char>('a' + i % 26);
  ks::MSGPUT(t);
  ASSERT_EQ(ks::message_module.lines.size(), 3u);
  // The 200 characters split as 78 + 76 + 46. With their ampersands the first two lines are
  // exactly 80 wide.
  EXPECT_EQ(line(0), t.substr(0, 78) + " &");
  EXPECT_EQ(line(1), "& " + t.substr(78, 76) + " &");
  EXPECT_EQ(line(2), "& " + t.substr(154));
  EXPECT_EQ(t.substr(154).size(), 46u);
  ks::MSGPUT(std::string(80, 'x'));  // 80 characters still fit one line
  EXPECT_EQ(ks::message_module.lines.size(), 4u);
}

TEST_F(Messag, TextWrapsAtWordsWithinTheMargin) {
  std::string s = sentence(90);
  // Index 89 of the sentence is a blank, which the trimming in line() would hide, so a letter
  // takes its place.
  s.back() = 'x';
  ks::MSGPUT("0123456789");
  ks::MSGTXT(1, s);
  // Starts at column 12 with 62 free columns: the words up to the last blank among the first 62.
  const std::size_t j = s.rfind(' ', 61);
  ASSERT_EQ(ks::message_module.lines.size(), 2u);
  // The last blank among the first 62 characters is at index 59: this line is 10 + 1 + 59 = 70
  // long, and the other 30 characters go to the next line without the blank at the break.
  EXPECT_EQ(line(0), "0123456789 " + s.substr(0, j));
  EXPECT_LE(line(0).size(), 73u);
  EXPECT_EQ(line(1), s.substr(j + 1));

  ks::MSGCLR();
  ks::MSGPUT("0123456789");
  ks::MSGTXT(1, std::string(70, 'y'));  // no blank within the free columns: a line of its own
  ASSERT_EQ(ks::message_module.lines.size(), 2u);
  EXPECT_EQ(line(0), "0123456789");
  EXPECT_EQ(line(1), std::string(70, 'y'));

  ks::MSGCLR();
  ks::MSGTXT(3, "first");  // on an empty buffer a blank line is started
  ks::MSGINT(1, -42);
  EXPECT_EQ(line(0), "   first -42");
}

TEST_F(Messag, FieldsFilledByNumbersAndTexts) {
  ks::MSGPUT("A $$$$ B $$$$$$ C");
  // Each call fills the next free field from the left, with the number right-aligned: 12 in four
  // columns has two blanks before it.
  ks::MSGNUM(12);
  ks::MSGNUM(123456);
  EXPECT_EQ(line(0), "A   12 B 123456 C");
  ks::MSGNUM(7);  // no field left: reported, and the number is appended
  EXPECT_EQ(line(0), "A   12 B 123456 C 7");

  ks::MSGCLR();
  ks::MSGPUT("N=$$$$ S=$$$ T=$$$$$$$$;");
  // Values wider than their field turn it into stars and still use it up: 12345 needs five columns
  // of four, "long" four of three. Texts are left-aligned.
  ks::MSGNUM(12345);
  ks::MSGSTR("long");
  ks::MSGSTR("short   ");
  EXPECT_EQ(line(0), "N=**** S=*** T=short   ;");

  const auto lis = listing();
  ASSERT_GE(lis.size(), 5u);
  EXPECT_EQ(lis[0], "***** ILLEGAL USE OF \"MESSAG\" MODULE *****");
  EXPECT_EQ(lis[1], "      SUBROUTINE: FINDLC");
  // J is 81 because the search ran past column 80. The buffer printed below has no 7 yet, so the
  // report comes before the number is appended.
  EXPECT_EQ(lis[2], "      $$ FIELD NOT FOUND, J=       81");
  EXPECT_EQ(lis[3], "      CONTENTS OF MESSAGE BUFFER:");
  EXPECT_EQ(lis[4], "      A   12 B 123456 C");
}

TEST_F(Messag, FieldKinds) {
  struct C {
    const char* text;
    int column, width, decimals;
    const char* type;
  };
  // Columns and lines count from 1. The width includes the point or the letter; the decimals are
  // the dollar signs after it. "$$.$$" is thus 5 wide with 2 decimals, and a field may also begin
  // with its letter or point.
  const C cases[] = {
      {"x $$$$ y", 3, 4, 0, "I"}, {"x $$.$$ y", 3, 5, 2, "F"}, {"x $E$$$ y", 3, 5, 3, "E"},
      {"x G$$ y", 3, 3, 2, "G"},  {"x .$ y", 3, 2, 1, "F"},
  };
  for (const auto& c : cases) {
    ks::MSGCLR();
    ks::MSGPUT(c.text);
    int l = 0, col = 0, w = 0, d = 0;
    std::string type;
    ks::FINDLC(l, col, w, d, type);
    EXPECT_EQ(l, 1) << c.text;
    EXPECT_EQ(col, c.column) << c.text;
    EXPECT_EQ(w, c.width) << c.text;
    EXPECT_EQ(d, c.decimals) << c.text;
    EXPECT_EQ(type, c.type) << c.text;
  }
  ks::MSGCLR();
  // A second point right after the field is illegal. Unlike a missing field, this report stops the
  // run, hence the wrapper.
  ks::MSGPUT("x $$.$$. y");
  const int status = kelvo::run_until_stop([] {
    int l = 0, col = 0, w = 0, d = 0;
    std::string type;
    ks::FINDLC(l, col, w, d, type);
  });
  EXPECT_EQ(status, 1);
  const auto lis = listing();
  ASSERT_GE(lis.size(), 3u);
  EXPECT_EQ(lis[2], "      $$ FIELD MAY NOT END WITH . E F G        0");
  EXPECT_EQ(lis.back(), " %NOT IMPLEMENTED");
}

TEST_F(Messag, UseWritesTheStarMarginAndEndsByClass) {
  ks::MSGDSU(3);
  struct C {
    int isev;
    const char* first;
  };
  // The class gives the number of stars, right-aligned in the margin: 2 gives two, 7 is held to
  // the margin's five, 0 gives none and 99 takes the three set by MSGDSU.
  const C cases[] = {{2, "    ** two"}, {7, " ***** two"}, {99, "   *** two"}, {0, "       two"}};
  for (const auto& c : cases) {
    ks::MSGPUT("two");
    ks::MSGPUT("");
    ks::MSGPUT("lines");
    testing::internal::CaptureStderr();
    ks::MSGUSE(c.isev);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.isev;  // no box below 102
    EXPECT_TRUE(ks::message_module.lines.empty());
  }
  ks::MSGPUT("failed badly");
  testing::internal::CaptureStderr();
  ks::MSGUSE(104);
  // Class 104 shows four stars and also goes to stderr, where the listing line appears without its
  // first column.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error:  **** failed badly\n");
  ks::MSGUSE(2);  // an empty buffer writes nothing
  const auto lis = listing();
  std::vector<std::string> expect;
  for (const auto& c : cases) {
    expect.push_back(c.first);
    expect.push_back(" ");  // a blank buffer line
    expect.push_back("       lines");
  }
  expect.push_back("  **** failed badly");
  // The whole listing is compared, 4 x 3 + 1 lines, so a line written by the empty MSGUSE would
  // fail here.
  EXPECT_EQ(lis, expect);
}

TEST_F(Messag, SuppressionLevels) {
  // The calls are counted: two OFF for level 2 need two ON before messages of class 2 and below
  // appear again. Class 3 lies above the level and is shown throughout.
  ks::MSGLVL("OFF", 2);
  ks::MSGLVL("OFF", 2);
  ks::MSGPUT("hidden");
  ks::MSGUSE(2);
  // A suppressed message is still removed from the buffer, or it would come out with the next one
  // shown.
  EXPECT_TRUE(ks::message_module.lines.empty());
  ks::MSGPUT("shown");
  ks::MSGUSE(3);
  ks::MSGLVL("ON", 2);
  ks::MSGPUT("still hidden");
  ks::MSGUSE(1);
  ks::MSGLVL("ON", 2);
  ks::MSGPUT("visible again");
  ks::MSGUSE(1);
  ks::MSGLVL("ON", 0);  // an ON without an OFF is reported and goes on
  const auto lis = listing();
  ASSERT_EQ(lis.size(), 2u + 5u);
  EXPECT_EQ(lis[0], "   *** shown");
  EXPECT_EQ(lis[1], "     * visible again");
  EXPECT_EQ(lis[2], "***** ILLEGAL USE OF \"MESSAG\" MODULE *****");
  EXPECT_EQ(lis[3], "      SUBROUTINE: MSGLVL");
  EXPECT_EQ(lis[4], "      ILLEGAL \"ON: CALL. LEVEL=        0");
  EXPECT_EQ(lis[5], "      MESSAGE BUFFER IS EMPTY.");
}

TEST_F(Messag, GetTakesTheFirstLine) {
  ks::MSGPUT("one");
  ks::MSGPUT("two $$");
  ks::MSGPUT("three");
  // The string's own length, 10, sets the size of the result, which is padded with blanks.
  std::string t(10, 'x');
  int n = 0;
  ks::MSGGET(t, n);
  EXPECT_EQ(t, "one       ");
  EXPECT_EQ(n, 3);
  EXPECT_EQ(ks::message_module.lines.size(), 2u);
  // Without the cursor's move the search would start below the "$$", now on the first line, and
  // miss it.
  ks::MSGNUM(5);  // the cursor moved back with the lines
  EXPECT_EQ(line(0), "two  5");
  ks::MSGCLR();
  ks::MSGGET(t, n);
  // On an empty buffer -1 is handed back and the text is blanked.
  EXPECT_EQ(n, -1);
  EXPECT_EQ(t, std::string(10, ' '));
}

TEST_F(Messag, ReportsStopUnlessAnnouncedAndTheFullBufferIsCleared) {
  for (int i = 0; i < 24; ++i) ks::MSGPUT("line");
  ks::MSGPUT("25th");  // non-fatal report, then the buffer starts again
  // Only "25th" is left: 24 lines fill the buffer, and the one that no longer fits clears it
  // first.
  EXPECT_EQ(ks::message_module.lines.size(), 1u);
  ks::MSGOPR(29);
  EXPECT_EQ(line(1), "    29:FILE NOT FOUND");

  int status = kelvo::run_until_stop([] {
    // The announcement covers one report only: FIRST uses it up and SECOND stops the run.
    ks::MSGERR("NO ABORT", "", 0);
    ks::MSGERR("TEST", "FIRST", 1);  // goes on
    ks::MSGERR("TEST", "SECOND", 2);  // stops
    ADD_FAILURE() << "the second report must stop the run";
  });
  EXPECT_EQ(status, 1);
  reopen();
  status = kelvo::run_until_stop([] {
    ks::MSGLVL("SIDEWAYS", 1);
    ADD_FAILURE() << "an illegal option must stop the run";
  });
  EXPECT_EQ(status, 1);
  reopen();
  // This takes the module back to its state before MESSAG. The program stores keep LIS as standard
  // listing unit, so the report still has a place to go.
  ks::message_module = {};
  status = kelvo::run_until_stop([] { ks::MSGPUT("before MESSAG"); });
  EXPECT_EQ(status, 1);
  const auto lis = listing();
  EXPECT_EQ(lis.back(), " %NOT IMPLEMENTED");
  // The line is searched for, since its position depends on how many lines the earlier reports
  // wrote.
  EXPECT_NE(std::find(lis.begin(), lis.end(), "      MESSAG HAS NOT BEEN INITIALISED        0"), lis.end());
}

TEST_F(Messag, SystemErrorShowsTheBufferAndStops) {
  ks::MSGPUT("disk gone");
  testing::internal::CaptureStderr();
  const int status = kelvo::run_until_stop([] { ks::MSGSYS("DHSRD"); });
  // Only the headline goes to stderr; the buffered text appears in the listing below it.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: ***** SYSTEM ERROR IN ROUTINE: DHSRD *****\n");
  EXPECT_EQ(status, 1);
  const auto lis = listing();
  ASSERT_GE(lis.size(), 4u);
  EXPECT_EQ(lis[0], " ***** SYSTEM ERROR IN ROUTINE: DHSRD *****");
  EXPECT_EQ(lis[1], "       disk gone");
  EXPECT_EQ(lis[2], " ");
  EXPECT_EQ(lis[3], " ***** WINDUP DUMMY ROUTINE CALLED");
}

TEST_F(Messag, InitialisationCorrectsSizes) {
  int nstars = 3, mstaru = 12;
  ks::MESSAG(LIS, nstars, mstaru);
  // The margin of 12 is cut to 10, and nstars is raised from 3 to match; both corrections come
  // back through the arguments.
  EXPECT_EQ(mstaru, 10);
  EXPECT_EQ(nstars, 10);
  ks::MSGSEV(2, 4);  // ignored: IWAR must stay below IERR
  EXPECT_EQ(ks::message_module.iwar, 2);
  EXPECT_EQ(ks::message_module.ierr, 4);
  ks::MSGDSU(11);
  // Asking for 11 default stars ends at 10, the width of the margin set above.
  EXPECT_EQ(ks::message_module.lstaru, 10);
}
