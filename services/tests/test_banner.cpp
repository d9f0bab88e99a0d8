// The banner page: rows and columns of the frame, the title and the information block.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/fio.hpp"
#include "platform/tests/scratch_root.hpp"
#include "services/banner.hpp"
#include "services/config.hpp"
#include "services/program.hpp"
#include "services/stores.hpp"
#include "services/text.hpp"

namespace ks = kelvo::services;
namespace fio = kelvo::fio;

namespace {
constexpr int UNIT = 46;

// Writes the banner on a unit of its own and returns its lines.
std::vector<std::string> banner(const ks::ProgramTexts& t, const char* style = "SHORT") {
  // The unit is closed before the file is read back, so that the whole page is on disk. REPLACE
  // starts each call with an empty file, which lets a style that writes nothing return no lines at
  // all.
  const std::string file = (kelvo::fio::test_support::work_root() / "banner.lis").string();
  fio::OpenSpec spec;
  spec.file = file;
  spec.status = "REPLACE";
  EXPECT_EQ(fio::OPEN(UNIT, spec), 0);
  ks::BANNER(UNIT, t, style);
  EXPECT_EQ(fio::CLOSE(UNIT), 0);
  std::ifstream in(file);
  std::vector<std::string> lines;
  // Drops just the newline, so a row of one blank comes back as " " and can be told from an empty
  // one.
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// Column c (1-based) onward, n characters, of a row padded with blanks.
std::string at(const std::vector<std::string>& rows, int row, int col, std::size_t n) {
  // Padding to 200 first lets a test read past the end of a short row and get blanks; substr would
  // throw there. A missing row still throws through at().
  return ks::fit(rows.at(row - 1), 200).substr(col - 1, n);
}
// Also true for an empty text, so callers pass pieces of a fixed length.
bool digits(const std::string& s) { return s.find_first_not_of("0123456789") == std::string::npos; }

class Banner : public testing::Test {
 protected:
  // These stores are global, so settings of another test, such as a LETTER-CASE line, would change
  // the page. The texts are fetched after the resets for that reason.
  void SetUp() override {
    ks::program_stores = {};
    ks::config_table = {};
    ks::installation_cache = {};
    ks::PROGRAM_IDENT("kelvo_solve", texts);
  }
  ks::ProgramTexts texts;
};
}  // namespace

TEST_F(Banner, ShortLayoutOfKelvoSolve) {
  const auto rows = banner(texts);
  ASSERT_EQ(rows.size(), 34u);
  // Blank rows hold one blank; they are not empty lines.
  for (int r : {1, 2, 3, 14, 15, 23, 24, 25, 31, 32, 33, 34}) EXPECT_EQ(rows[r - 1], " ") << "row " << r;
  for (int r = 4; r <= 13; ++r) EXPECT_EQ(at(rows, r, 1, 6), "      ") << "row " << r;
  EXPECT_NE(rows[5].find('*'), std::string::npos);
  // Frame from column 25 to 56, rows 16 to 22.
  EXPECT_EQ(rows[15], std::string(24, ' ') + std::string(32, '*'));
  EXPECT_EQ(rows[21], rows[15]);
  for (int r : {17, 19, 21}) EXPECT_EQ(rows[r - 1], std::string(24, ' ') + "*" + std::string(30, ' ') + "*");
  // Spacing out the 11 characters of the name gives 21. Within the 30 inner columns that leaves 3
  // blanks before and 6 after, so the text starts in column 25 + 1 + 3 = 29.
  EXPECT_EQ(rows[17], std::string(24, ' ') + "*   K E L V O _ S O L V E      *");
  EXPECT_EQ(at(rows, 18, 29, 21), "K E L V O _ S O L V E");
  // The title also has 21 characters but sits one column further right than the name, from 30 to
  // 50.
  EXPECT_EQ(at(rows, 20, 30, 21), "Wave loading on ships");
  EXPECT_EQ(at(rows, 20, 25, 1), "*");
  EXPECT_EQ(at(rows, 20, 56, 1), "*");

  EXPECT_EQ(at(rows, 26, 1, 23), "  Program id   : 1.0-01");
  EXPECT_EQ(at(rows, 26, 43, 19), "Computer         : ");
  EXPECT_EQ(at(rows, 27, 1, 28), "  Release date : 05-OCT-2020");
  EXPECT_EQ(at(rows, 27, 43, 19), "Impl. update     : ");
  // The label starts in column 43 and its colon stands in column 60, so with a blank update text
  // nothing follows the colon.
  EXPECT_EQ(ks::trimmed(rows[26]).size(), 60u);  // the update text is one blank
  // Access time: date and time masked.
  EXPECT_EQ(at(rows, 28, 1, 17), "  Access time  : ");
  const std::string when = at(rows, 28, 18, 20);
  EXPECT_TRUE(digits(when.substr(0, 2)) && when[2] == '-' && when[6] == '-' && digits(when.substr(7, 4)) &&
              when[11] == ' ' && digits(when.substr(12, 2)) && when[14] == ':' && when[17] == ':')
      << when;
  EXPECT_EQ(at(rows, 28, 43, 19), "Operating system : ");
  EXPECT_EQ(at(rows, 29, 1, 17), "  User id      : ");
  EXPECT_EQ(at(rows, 29, 43, 19), "CPU id           : ");
  // The machine number has ten digits from column 62, which makes the row end at 61 + 10 = 71.
  EXPECT_TRUE(digits(at(rows, 29, 62, 10))) << rows[28];
  EXPECT_EQ(rows[28].size(), 71u);
  EXPECT_EQ(at(rows, 30, 1, 42), std::string(42, ' '));  // the account text is blank
  EXPECT_EQ(at(rows, 30, 43, 21), "Installation     : , ");
  for (const auto& r : rows) EXPECT_LE(r.size(), 79u);
}

TEST_F(Banner, TitleTailNotesAndAddresses) {
  // The first 80 characters form the title row, which is cut to the page limit of 79. The rest,
  // "tail words", moves to a row of its own, centred behind 34 blanks.
  texts.title = ks::fit(std::string(80, 't') + "tail words", 100);
  texts.notes = ks::fit(std::string(50, 'n') + "second piece", 100);
  ks::config_table.lines = {ks::fit("LOCAL-ADDRESSES Street-1 Town-2", 70)};
  const auto rows = banner(texts);
  // A title of 80 characters puts the left edge before column 1: no frame.
  EXPECT_EQ(rows[15], " ");
  EXPECT_EQ(rows[19], std::string(80, 't').substr(0, 79));
  EXPECT_EQ(rows[23], std::string(34, ' ') + "tail words");
  // The title's extra row and spacing push the information block down by two rows, from 26 to 28.
  EXPECT_EQ(at(rows, 28, 1, 17), "  Program id   : ");
  EXPECT_EQ(at(rows, 32, 43, 19), "Installation     : ");
  EXPECT_EQ(rows[33], "  Special notes for this program version :");
  // Notes are broken after 50 characters and each piece is indented by five blanks.
  EXPECT_EQ(rows[34], "     " + std::string(50, 'n'));
  EXPECT_EQ(rows[35], "     second piece");
  EXPECT_EQ(rows[36], " ");
  EXPECT_EQ(rows[37], " ");
  // Each word after the LOCAL-ADDRESSES key gets a line of its own.
  EXPECT_EQ(rows[38], "     Street-1");
  EXPECT_EQ(rows[39], "     Town-2");
  ASSERT_EQ(rows.size(), 42u);
}

TEST_F(Banner, UpperCaseAndNoneStyle) {
  ks::config_table.lines = {ks::fit("LETTER-CASE UPPER", 70), ks::fit("INSTALLATION yard", 70)};
  const auto rows = banner(texts);
  // Comparing a row with its own upper-case form covers labels, dates and names alike, without
  // fixed texts.
  for (const auto& r : rows) EXPECT_EQ(r, ks::upper(r));
  EXPECT_EQ(at(rows, 20, 30, 21), "WAVE LOADING ON SHIPS");
  EXPECT_EQ(at(rows, 30, 43, 24), "INSTALLATION     : YARD ");
  EXPECT_TRUE(banner(texts, "NONE").empty());
}
