// Section tables and box panels: finding the section files, reading both layouts, every refusal
// of a section file, the panels inside a box and their geometry file.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "solver/slamming/slam_sections.hpp"
#include "solver/core/tests/solver_fixture.hpp"

namespace kelvo::solver {
namespace {

using test::lines_of;
using test::slurp;
using test::spit;

// A basic-layout file of three rows and two points: a five-value header, comment lines of both
// kinds, a row without index and a point record continued on the next line.
const char* kBasic =
    "# section made by the 2-D program\n"
    "2.0 0.0 4.0   0.0 -1.0 1.0   -2.0 -3.0 -1.0\n"
    "! bounds\n"
    "-0.05 0.1\n"
    "runs/ship.tvg  extra words\n"
    "ship_dry.geo\n"
    "   # header: nh np ngamma z_bottom z_top\n"
    "3 2 1 -2.5 0.5\n"
    "1 0.0 0.0 0.0\n"
    "1 0 0 0.1 -2.5 0.2\n"
    "2 0 0 0.3 -2.4 0.2\n"
    "# row 2\n"
    "2 0.1 0.5 0.08\n"
    "1 2.0 0.1 0.1 -2.5 0.2\n"
    "2 3.0 0.2 0.3 -2.4, 0.2\n"
    "0.2 1.0 0.15\n"
    " 1 3.0 0.3\n"
    "\n"
    "   0.1 -2.5 0.2\n"
    "2 4.0 0.4 0.3 -2.4 0.2\n";

// A pulse-layout file: two rows, two points, three gamma functions.
const char* kPulse =
    "2 0 4 0 -1 1 -2 -3 -1\n"
    "-0.05 0.1\n"
    "ship.tvg\n"
    "ship_dry.geo\n"
    "2 2 3 -2.5 0.5\n"
    "# geometry\n"
    "1 0.1 -2.5 0.2\n"
    "2 0.3 -2.4 0.2\n"
    "# row 1\n"
    "1 0.0 0.0 0.0\n"
    "# pairs\n"
    "1 1 2 3 4 5 6\n"
    "2 7 8 9 10 11 12\n"
    "# row 2\n"
    "2 0.1 0.5 0.08\n"
    "1 11 12 13 14 15 16\n"
    "2 17 18 19 20\n"
    "21 22\n";

// The text with line `from` (first occurrence) replaced by `to`.
std::string edited(std::string text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  // Reports a pattern that is not in the text, since the case would otherwise run on the unedited
  // file. The test for `npos` below is still needed because `replace` throws on a position past
  // the end.
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

struct SlamTables : test::InScratchDir {
  // four body panels (panel-table columns 2..5, elements 4..1): centroids at (1, 0, -2) inside,
  // (4, 0, -2) on the x maximum of the box, (2, 0.5, -1.5) and (3, -0.5, -2.5) inside
  const double cen[4][3] = {{1, 0, -2}, {4, 0, -2}, {2, 0.5, -1.5}, {3, -0.5, -2.5}};
  // Corner offsets from the centroid. In y-z corners 1 and 3 lie 0.4 and 0.6 apart, the largest
  // distance, and they also hold the lowest and highest z.
  const double offs[4][3] = {{-0.1, -0.2, -0.3}, {0.1, -0.2, 0.1}, {0.1, 0.2, 0.3}, {-0.1, 0.2, -0.1}};
  // The tables have one column more than there are panels, because column 1 belongs to none of
  // them; `panel_index` leads from a panel to its column.
  FArray<float, 2> centroids{3, 5}, normals{6, 5}, properties{15, 5}, nodes{3, 16};
  FArray<int, 1> element_index{4}, panel_index{4};
  FArray<int, 2> corners{4, 4};
  // Holds pointers to the arrays above. Tests change single fields before `run`, and a change
  // stays in force for the later runs of the same test.
  Prep2dbemArgs args;

  void SetUp() override {
    InScratchDir::SetUp();
    slam = {};
    for (int p = 1; p <= 4; ++p) {
      // Panel, table column and element are three different numberings: panel 1 is column 2 and
      // element 4. Swapping any two of them gives another panel's data.
      const int c = p + 1, e = 5 - p;
      panel_index(p) = c;
      element_index(p) = e;
      for (int i = 1; i <= 3; ++i) centroids(i, c) = static_cast<float>(cen[p - 1][i - 1]);
      for (int k = 1; k <= 6; ++k) normals(k, c) = static_cast<float>(10 * p + k);
      properties(1, c) = 0.5f * static_cast<float>(p);
      for (int n = 1; n <= 4; ++n) {
        const int node = 4 * (p - 1) + n;
        // Nodes are numbered by panel and stored under the element, so panel 1 owns nodes 1 to 4,
        // reached through element 4.
        corners(n, e) = node;
        for (int i = 1; i <= 3; ++i)
          nodes(i, node) = static_cast<float>(cen[p - 1][i - 1] + offs[n - 1][i - 1]);
      }
    }
    // These names agree with the ones inside the sample section files; the set-up stops when they
    // differ.
    args.FILE_SLAM = "2dbem001.cs";
    args.FILE_TVG = "ship.tvg";
    args.FILE_DRYGEO = "ship_dry.geo";
    args.panels = {6, &centroids, &normals, &properties, &nodes, 4, &element_index, &panel_index, &corners};
  }
  void TearDown() override {
    slam = {};
    InScratchDir::TearDown();
  }
  // Runs the set-up of the section tables: the stop status, or -1 when it returned.
  int run() {
    return test::run_with_listing("solve.LIS", [&] {
      // The set-up writes the number of sections it found to this log, so unit 123 must be open
      // before the call.
      ASSERT_EQ(test::open_text(123, "debug.log"), 0);
      PREP_2DBEM_DATA(args, slam);
    });
  }
  std::string listing() { return slurp("solve.LIS"); }
};

TEST_F(SlamTables, SectionFilesAreNumberedWithoutGaps) {
  // Number 003 is missing on purpose: counting ends at the first gap, so 004 is not used although
  // it exists.
  for (const char* n : {"2dbem001.cs", "2dbem002.cs", "2dbem004.cs"}) spit(n, kBasic);
  ASSERT_EQ(run(), -1) << listing();
  EXPECT_EQ(slam.nsec, 2);
  EXPECT_EQ(slam.slamsec.extent(1), 2);
  EXPECT_NE(slurp("debug.log").find(" Number of slamming sections detected =            2"), std::string::npos)
      << slurp("debug.log");
  // A geometry file is written for each section that was counted, under the section's number.
  EXPECT_TRUE(std::filesystem::exists("slamming_panels002.geo"));
  EXPECT_FALSE(std::filesystem::exists("slamming_panels003.geo"));
  EXPECT_EQ(slam.t_last, -1000.0);
  EXPECT_EQ(slam.t_prev, -1000.0);
}

TEST_F(SlamTables, DirectoryInFrontOfTheFirstFileName) {
  struct Case {
    const char* name;
    const char* FILE_SLAM;
    const char* dir;  // where the files stand
  };
  // With backslashes the file is still found in cs/a. A name without the literal 2dbem001.cs gives
  // no directory at all, so its "cs/a" is ignored and the file in the current directory is read.
  const Case cases[] = {
      {"slash", "cs/a/2dbem001.cs", "cs/a"},
      {"backslash", "cs\\a\\2dbem001.cs", "cs/a"},
      {"name alone", "2dbem001.cs", "."},
      {"no such literal: the current directory", "cs/a/sections.cs", "."},
      {"absolute", "", "abs"},
  };
  for (const auto& c : cases) {
    // Leftovers of the previous case have to go, or a file in the wrong place could satisfy this
    // one.
    std::filesystem::remove_all("cs");
    std::filesystem::remove_all("abs");
    std::filesystem::remove("2dbem001.cs");
    std::filesystem::create_directories(c.dir);
    spit(std::filesystem::path(c.dir) / "2dbem001.cs", kBasic);
    // The empty name stands for the absolute path, which is known only at run time because the
    // scratch directory is.
    args.FILE_SLAM = *c.FILE_SLAM ? c.FILE_SLAM : (std::filesystem::absolute("abs") / "2dbem001.cs").string();
    slam = {};
    EXPECT_EQ(run(), -1) << c.name << "\n" << listing();
    EXPECT_EQ(slam.nsec, 1) << c.name;
  }
  // The prefix keeps its final separator, so the numbered name can be appended as it is, with the
  // number padded to three digits.
  EXPECT_EQ(section_file_prefix("D:\\runs\\a\\2dbem001.cs"), "D:\\runs\\a\\");
  EXPECT_EQ(section_file_name("D:\\runs\\a\\", 12), "D:\\runs\\a\\2dbem012.cs");
}

TEST_F(SlamTables, BasicLayoutIsReadIntoTheRecord) {
  // the five-value header with the pulse option off, and the older four-value header
  for (const char* header : {"3 2 1 -2.5 0.5", "3 2 -2.5 0.5"}) {
  SCOPED_TRACE(header);
  spit("2dbem001.cs", edited(kBasic, "3 2 1 -2.5 0.5", header));
  // Each run starts from an empty record; otherwise values left by the first header form could
  // hide a fault in reading the second.
  slam = {};
  ASSERT_EQ(run(), -1) << listing();
  const SlamSection& s = slam.slamsec(1);
  EXPECT_EQ(s.nh, 3);
  EXPECT_EQ(s.np, 2);
  EXPECT_EQ(s.ngamma, 0);  // five-value header with the pulse option off
  EXPECT_EQ(s.z_bottom, -2.5);
  EXPECT_EQ(s.z_top, 0.5);
  EXPECT_EQ(s.dh_min, -0.05);
  EXPECT_EQ(s.dh_max, 0.1);
  // The file gives centre, minimum, maximum (2 0 4), while the record keeps minimum, centre,
  // maximum (0, 2, 4).
  EXPECT_EQ(s.box, (SlamBox{0, 2, 4, -1, 0, 1, -3, -2, -1}));
  const double h[3] = {0, 0.1, 0.2}, b[3] = {0, 0.5, 1.0}, zt[3] = {0, 0.08, 0.15};
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(s.h(i), h[i - 1]) << i;
    EXPECT_EQ(s.b_tab(i), b[i - 1]) << i;
    EXPECT_EQ(s.zeta_tab(i), zt[i - 1]) << i;
  }
  // The first index is the row and the second the contour point. The expected numbers are compared
  // exactly, as the same decimal text gives the same double.
  EXPECT_EQ(s.cs(2, 1), 2.0);
  EXPECT_EQ(s.cs(2, 2), 3.0);
  EXPECT_EQ(s.psi(2, 2), 0.2);
  EXPECT_EQ(s.cs(3, 1), 3.0);  // the record continued over a blank line
  EXPECT_EQ(s.psi(3, 1), 0.3);
  // In this layout the contour belongs to the row, so `y`, `z` and `w` are looked up with a row
  // index as well.
  EXPECT_EQ(s.y(3, 1), 0.1);
  EXPECT_EQ(s.z(3, 1), -2.5);
  EXPECT_EQ(s.w(3, 1), 0.2);
  EXPECT_EQ(s.z(2, 2), -2.4);
  EXPECT_EQ(s.cs(3, 2), 4.0);
  EXPECT_EQ(s.pulse_a.size(), 0u);
  // step state: the still-water penetration
  EXPECT_EQ(s.h_last, 2.5);
  // With `z_bottom` at -2.5 the bottom lies 2.5 below z = 0, and both penetrations start from that
  // depth.
  EXPECT_EQ(s.hg_last, 2.5);
  EXPECT_EQ(s.zeta0_last, 0.0);
  }
}

TEST_F(SlamTables, RowLinesWithAndWithoutIndexGiveTheSameRow) {
  struct Case {
    const char* name;
    const char* row2;
    double h, b, zeta;
  };
  // A leading number is an index only if it is an integer followed by three more values. "0 0.5
  // 0.08" has three, so 0 is h; "0.1 0.5 0.08 0.7" starts with a real, so the fourth value is
  // dropped. The row with h = 0 repeats the h of row 1 and is accepted, so equal neighbours are
  // allowed.
  const Case cases[] = {
      {"index and three values", "2 0.1 0.5 0.08", 0.1, 0.5, 0.08},
      {"three values", "0.1 0.5 0.08", 0.1, 0.5, 0.08},
      {"three values, the first an integer", "0 0.5 0.08", 0, 0.5, 0.08},
      {"four reals: the first three", "0.1 0.5 0.08 0.7", 0.1, 0.5, 0.08},
  };
  for (const auto& c : cases) {
    spit("2dbem001.cs", edited(kBasic, "2 0.1 0.5 0.08", c.row2));
    slam = {};
    ASSERT_EQ(run(), -1) << c.name << "\n" << listing();
    const SlamSection& s = slam.slamsec(1);
    EXPECT_EQ(s.h(2), c.h) << c.name;
    EXPECT_EQ(s.b_tab(2), c.b) << c.name;
    EXPECT_EQ(s.zeta_tab(2), c.zeta) << c.name;
    // Shows that the reader is still in step with the file after the row line and takes the point
    // records from the right place.
    EXPECT_EQ(s.cs(2, 1), 2.0) << c.name;
  }
}

TEST_F(SlamTables, PulseLayoutIsReadIntoTheRecord) {
  spit("2dbem001.cs", kPulse);
  args.SLAMPULS = true;
  ASSERT_EQ(run(), -1) << listing();
  const SlamSection& s = slam.slamsec(1);
  EXPECT_EQ(s.nh, 2);
  EXPECT_EQ(s.np, 2);
  EXPECT_EQ(s.ngamma, 3);
  // In the pulse layout the contour stands once in front of the rows, so the arrays have a single
  // row that serves all values of h.
  EXPECT_EQ(s.y.extent(1), 1);
  EXPECT_EQ(s.y(1, 2), 0.3);
  EXPECT_EQ(s.z(1, 1), -2.5);
  EXPECT_EQ(s.w(1, 2), 0.2);
  EXPECT_EQ(s.h(2), 0.1);
  EXPECT_EQ(s.zeta_tab(2), 0.08);
  for (int i = 1; i <= 2; ++i)
    for (int j = 1; j <= 2; ++j)
      for (int k = 1; k <= 3; ++k) {
        // The sample file counts upward, so position gives value: row 2, point 2, function 3 is 10
        // + 6 + 5 = 21 with 22 as its partner, the pair that stands on a continuation line.
        const double first = 10 * (i - 1) + 6 * (j - 1) + 2 * k - 1;
        EXPECT_EQ(s.pulse_a(i, j, k), first) << i << j << k;
        EXPECT_EQ(s.pulse_b(i, j, k), first + 1) << i << j << k;
      }
  EXPECT_EQ(s.cs.size(), 0u);
}

TEST_F(SlamTables, RefusedFilesWriteTheirLinesAndStop) {
  struct Case {
    const char* name;
    std::string text;
    bool pulse;
    const char* tvg;
    // Part of the listing is enough, as the check searches for it; some cases give just the line
    // that sets them apart.
    std::string expected;  // listing text
  };
  const std::string basic = kBasic, pulse = kPulse;
  const std::string eof = " ERROR: Error detected in GET_TABLE_2DBEM\n End of file during reading !!!\n";
  const std::string unreadable = " ERROR: Error detected in GET_TABLE_2DBEM\n Not able to read file: 2dbem001.cs\n";
  const Case cases[] = {
      {"NaN in a comment line", edited(basic, "! bounds", "! bounds, no NaN here"), false, "ship.tvg",
       " ERROR: Error detected in GET_TABLE_2DBEM\n Error in input file:\n 2dbem001.cs\n"
       " Line number:            3\n ! bounds, no NaN here\n"},
      {"NaN as a value", edited(basic, "1 2.0 0.1", "1 NaN 0.1"), false, "ship.tvg", " Line number:           14\n"},
      {"decreasing h", edited(basic, "0.2 1.0 0.15", "0.05 1.0 0.15"), false, "ship.tvg",
       " ERROR: Error detected in GET_TABLE_2DBEM\n The table must be an increasing function of h.\n"
       " h(:) =    0.0000000000000000       0.10000000000000001        5.0000000000000003E-002\n"},
      {"four-value header with the pulse option", edited(pulse, "2 2 3 -2.5 0.5", "2 2 -2.5 0.5"), true, "ship.tvg",
       " ERROR: Error detected in GET_TABLE_2DBEM\n Old cs file format can not be used with slampuls = .true. !!!\n"},
      {"panel-model name differs", basic, false, "other.tvg",
       " ERROR: Error detected in GET_TABLE_2DBEM\n TVG file in 2DBEM = runs/ship.tvg"},
      {"panel-model name differs in case", basic, false, "SHIP.tvg", " TVG file in KELVO = SHIP.tvg"},
      {"further words with a slash", edited(basic, "extra words", "see/notes"), false, "ship.tvg",
       " TVG file in 2DBEM = runs/ship.tvg"},
      {"dry-geometry name differs", edited(basic, "ship_dry.geo", "old_dry.geo"), false, "ship.tvg",
       " ERROR: Error detected in GET_TABLE_2DBEM\n Dry GEO file in 2DBEM = old_dry.geo"},
      {"file ends inside the table", basic.substr(0, basic.find("0.2 1.0 0.15")), false, "ship.tvg", eof},
      {"file ends in the header", basic.substr(0, basic.find("   # header")), false, "ship.tvg", eof},
      {"a value that is no number", edited(basic, "1 2.0 0.1", "1 2.0 x"), false, "ship.tvg", unreadable},
      {"a real index in a point record", edited(basic, "1 2.0 0.1", "1.5 2.0 0.1"), false, "ship.tvg", unreadable},
      {"header in neither form", edited(basic, "3 2 1 -2.5 0.5", "3 2 x"), false, "ship.tvg", unreadable},
      {"a single row", edited(basic, "3 2 1 -2.5 0.5", "1 2 1 -2.5 0.5"), false, "ship.tvg",
       " ERROR: Error detected in GET_TABLE_2DBEM\n"
       " The table needs two rows (nh) or more and one contour point (np) or more: 2dbem001.cs\n"
       " nh =            1 np =            2\n"},
      {"no contour point", edited(pulse, "2 2 3 -2.5 0.5", "2 0 3 -2.5 0.5"), true, "ship.tvg",
       " nh =            2 np =            0\n"},
      {"comment between pulse point records", edited(pulse, "2 7 8", "# no\n2 7 8"), true, "ship.tvg", unreadable},
  };
  for (const auto& c : cases) {
    spit("2dbem001.cs", c.text);
    args.SLAMPULS = c.pulse;
    // Both settings are written for each case because `args` keeps its values through the loop.
    args.FILE_TVG = c.tvg;
    slam = {};
    // Status 0 means the set-up stopped; -1 would mean that the file had been accepted.
    EXPECT_EQ(run(), 0) << c.name << "\n" << listing();
    EXPECT_NE(listing().find(c.expected), std::string::npos) << c.name << "\n" << listing();
  }
}

TEST_F(SlamTables, NamesAreComparedWithoutDirectoriesAndTrailingWords) {
  struct Case {
    const char* name;
    const char* record3;
    const char* tvg;
  };
  const Case cases[] = {
      {"directories differ", "runs/ship.tvg  extra words", "/data/models/ship.tvg"},
      {"backslash directories", "D:\\runs\\ship.tvg", "models/ship.tvg"},
      {"tab after the name", "ship.tvg\tcomment", "ship.tvg"},
  };
  for (const auto& c : cases) {
    // The third record alone is changed, so a refusal could only come from the name comparison.
    spit("2dbem001.cs", edited(kBasic, "runs/ship.tvg  extra words", c.record3));
    args.FILE_TVG = c.tvg;
    slam = {};
    EXPECT_EQ(run(), -1) << c.name << "\n" << listing();
  }
  struct Token {
    const char* s;
    const char* file, *first;
  };
  // `file_token` drops the directories and `first_token` keeps them; both leave out leading blanks
  // or tabs and whatever follows the first word. A directory alone, "dir/", has an empty file name
  // but is still a first token.
  const Token tokens[] = {
      {"runs/ship.tvg  extra words", "ship.tvg", "runs/ship.tvg"},
      {"  a\\b/c.tvg", "c.tvg", "a\\b/c.tvg"},
      {"dir/ ", "", "dir/"},
      {"", "", ""},
      {"\tword", "word", "word"},
  };
  for (const auto& t : tokens) {
    std::string f(t.file), w(t.first);
    // Both functions return fixed fields of 80 characters filled with blanks, and the comparison
    // covers the filling as well.
    f.resize(80, ' ');
    w.resize(80, ' ');
    EXPECT_EQ(file_token(t.s), f) << t.s;
    EXPECT_EQ(first_token(t.s), w) << t.s;
  }
}

TEST_F(SlamTables, NoSectionFileOrMoreThanThreeDigits) {
  // The directory cs does not exist yet, so not even the first section file can be found.
  args.FILE_SLAM = "cs/2dbem001.cs";
  EXPECT_EQ(run(), 0);
  EXPECT_NE(listing().find(" ERROR: Error detected in PREP_2DBEM_DATA:\n Slamming analysis is requested but no \n"
                           " slamming files (2dbemXXX.cs) found!!!\n cs/2dbem001.cs\n"),
            std::string::npos)
      << listing();
  // The same stop seen from outside ends the process with exit status 1, although `run` reports
  // stop status 0.
  EXPECT_EQ(run_to_exit_status([&] { PREP_2DBEM_DATA(args, slam); }), 1);

  // 1000 numbered files: the thousandth has no three-digit name
  std::filesystem::create_directories("cs");
  // The files may be empty because the number of sections is checked before their contents; an
  // empty file that was read would stop with the end-of-file message instead.
  for (int i = 1; i <= 1000; ++i) {
    char n[32];
    // "%03d" sets a minimum width, so number 1000 becomes 2dbem1000.cs, the name expected in the
    // listing.
    std::snprintf(n, sizeof n, "cs/2dbem%03d.cs", i);
    spit(n, "");
  }
  slam = {};
  EXPECT_EQ(run(), 0);
  EXPECT_NE(listing().find(" More than 999 slamming sections"), std::string::npos) << listing();
  EXPECT_NE(listing().find(" cs/2dbem1000.cs\n"), std::string::npos) << listing();
  EXPECT_EQ(slam.nsec, -1);
}

TEST_F(SlamTables, PanelsStrictlyInsideTheBoxAndTheirGeometryFile) {
  spit("2dbem001.cs", kBasic);
  ASSERT_EQ(run(), -1) << listing();
  const SlamPanelList& l = slam.slamsec(1).plist;
  EXPECT_EQ(l.nmot, 6);
  ASSERT_EQ(l.npan_box, 3);  // the panel on the x maximum is outside
  // Panel 2 has x = 4, equal to the maximum of the box, and the comparison is strict. List
  // positions 1, 2, 3 therefore hold panels 1, 3, 4, and `ipan` keeps the body's own number.
  const int ipan[3] = {1, 3, 4};
  for (int k = 1; k <= 3; ++k) {
    const SlamPanel& r = l.panels(k);
    const int p = ipan[k - 1];
    EXPECT_EQ(r.ipan, p);
    EXPECT_EQ(r.area, 0.5 * p);
    for (int m = 1; m <= 6; ++m) EXPECT_EQ(r.normal(m), 10 * p + m);
    EXPECT_EQ(r.p_mode.extent(1), 6);
    // The tables hold floats, so the expected value takes the same rounding to float before it is
    // widened; comparing with the double directly could fail in the last digits.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(r.centroid[i], static_cast<double>(static_cast<float>(cen[p - 1][i])));
    for (int n = 0; n < 4; ++n)
      for (int i = 0; i < 3; ++i)
        EXPECT_EQ(r.corners[n][i], static_cast<double>(static_cast<float>(cen[p - 1][i] + offs[n][i])));
    // The lowest corner is 0.3 below the centroid and the highest 0.3 above it, from corners 1 and
    // 3.
    EXPECT_EQ(r.z_min, static_cast<double>(static_cast<float>(cen[p - 1][2] - 0.3)));
    EXPECT_EQ(r.z_max, static_cast<double>(static_cast<float>(cen[p - 1][2] + 0.3)));
    // corners 1 and 3 are farthest apart in y-z: 0.4^2 + 0.6^2
    EXPECT_NEAR(r.radius2, 0.52, 1e-6);
    EXPECT_EQ(r.cs, 0.0);
    EXPECT_EQ(r.p_cs, 0.0);
  }
  const auto lines = lines_of("slamming_panels001.geo");
  // Two header records, twelve nodes for three panels, and three faces.
  ASSERT_EQ(lines.size(), 17u);
  EXPECT_EQ(lines[0], "       1      12       3      12");
  EXPECT_EQ(lines[1], "       1       3");
  EXPECT_EQ(lines[2], " 0.90000E+00-0.20000E+00-0.23000E+01");
  EXPECT_EQ(lines[5], " 0.90000E+00 0.20000E+00-0.21000E+01");
  // First corner of panel 3, which follows panel 1 directly: (2 - 0.1, 0.5 - 0.2, -1.5 - 0.3).
  // Nodes are renumbered within the file, without a gap for panel 2.
  EXPECT_EQ(lines[6], " 0.19000E+01 0.30000E+00-0.18000E+01");
  EXPECT_EQ(lines[14], "       1       2       3      -4");
  EXPECT_EQ(lines[15], "       5       6       7      -8");
  EXPECT_EQ(lines[16], "       9      10      11     -12");
}

TEST_F(SlamTables, PanelsWhoseCornersDifferOnlyInXHaveNoRadius) {
  // Nodes 1 to 4 are the corners of panel 1. The centroid table is left alone, so the panel still
  // lies in the box and stays first in the list.
  for (int n = 1; n <= 4; ++n) {
    nodes(2, n) = 0.0f;
    nodes(3, n) = -2.0f;
    nodes(1, n) = static_cast<float>(n);
  }
  spit("2dbem001.cs", kBasic);
  ASSERT_EQ(run(), -1) << listing();
  // The corners are up to 3 apart in x, but the radius measures y and z alone and is exactly zero.
  EXPECT_EQ(slam.slamsec(1).plist.panels(1).radius2, 0.0);
  EXPECT_EQ(slam.slamsec(1).plist.panels(1).z_min, -2.0);
}

TEST_F(SlamTables, BoxWithoutPanels) {
  // The box now spans x = 10 to 20, beyond all four centroids, whose largest x is 4.
  spit("2dbem001.cs", edited(kBasic, "2.0 0.0 4.0", "12.0 10.0 20.0"));
  EXPECT_EQ(run(), 0);
  const std::string expected =
      " ERROR: Error detected in GET_SLAMGEO\n No TORV panels in slamming box!\n"
      " Slamming box index =            1\n"
      " Center of box =    12.000000000000000        0.0000000000000000       -2.0000000000000000     \n"
      " Box vertices:\n xmin =    10.000000000000000     \n xmax =    20.000000000000000     \n"
      " ymin =   -1.0000000000000000     \n ymax =    1.0000000000000000     \n"
      " zmin =   -3.0000000000000000     \n zmax =   -1.0000000000000000     \n";
  EXPECT_NE(listing().find(expected), std::string::npos) << listing();
  // The stop comes before the geometry file is opened, so an empty box leaves no file behind.
  EXPECT_FALSE(std::filesystem::exists("slamming_panels001.geo"));
}

}  // namespace
}  // namespace kelvo::solver
