// The unit table: OPEN statuses and their errors, positioning, truncation, INQUIRE, direct
// formatted records, internal files and the end of a run.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fio.hpp"
#include "platform/tests/scratch_files.hpp"
#include "platform/fio_detail.hpp"
#include "platform/stop.hpp"

namespace fs = std::filesystem;
using namespace kelvo::fio;

namespace {

using kelvo::fio::test_support::slurp;
using kelvo::fio::test_support::spit;
using kelvo::fio::test_support::test_dir;

// Fields not set here keep the defaults of OpenSpec; tests that need another form, access, action
// or record length change the returned copy before OPEN.
OpenSpec spec_of(const fs::path& p, std::string status = "UNKNOWN") {
  OpenSpec s;
  s.file = p.string();
  s.status = std::move(status);
  return s;
}

// Closing all units after each test frees the unit numbers and files for the next one, even when
// an assertion left the test early.
class Units : public ::testing::Test {
 protected:
  void SetUp() override { dir = test_dir(); }
  void TearDown() override { close_all_units(); }
  fs::path dir;
};

// ---------------------------------------------------------------------------------------------
TEST_F(Units, OpenStatusTable) {
  struct Case {
    const char* what;
    std::string status;
    bool exists_before;
    int iostat;
    bool exists_after;
    std::string content_after;  // for files that stay: what the file holds after open+close
  };
  // The cases that fail on an existing file expect "old\n" afterwards: a refused OPEN must not
  // have touched the file. REPLACE empties it although nothing is written.
  const Case cases[] = {
      {"old existing", "OLD", true, 0, true, "old\n"},
      {"old missing", "OLD", false, ERR_FILE_NOT_FOUND, false, ""},
      {"new missing", "NEW", false, 0, true, ""},
      {"new existing", "NEW", true, ERR_FILE_EXISTS, true, "old\n"},
      {"replace existing", "REPLACE", true, 0, true, ""},
      {"replace missing", "REPLACE", false, 0, true, ""},
      {"unknown existing", "UNKNOWN", true, 0, true, "old\n"},
      {"unknown missing", "UNKNOWN", false, 0, true, ""},
      {"lower case word", "old", true, 0, true, "old\n"},
      {"bad word", "ANCIENT", true, ERR_KEYWORD_VALUE, true, "old\n"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new name for each case, so a file left by one case cannot count as existing for the next.
    std::string file = std::to_string(n++);
    file += ".txt";
    const fs::path p = dir / file;
    if (c.exists_before) spit(p, "old\n");
    const int rc = OPEN(20, spec_of(p, c.status));
    EXPECT_EQ(rc, c.iostat);
    if (rc != 0) {
      EXPECT_NE(last_iomsg().find(p.filename().string()), std::string::npos) << last_iomsg();
    }
    // For a bad keyword the message has to quote the word as well as the file.
    if (c.iostat == ERR_KEYWORD_VALUE) {
      EXPECT_NE(last_iomsg().find("ANCIENT"), std::string::npos);
    }
    EXPECT_EQ(unit_is_open(20), rc == 0);
    // This is also reached after a failed OPEN, because closing a unit that is not connected
    // returns 0.
    EXPECT_EQ(CLOSE(20), 0);
    EXPECT_EQ(fs::exists(p), c.exists_after);
    if (c.exists_after) {
      EXPECT_EQ(slurp(p), c.content_after);
    }
  }
}

TEST_F(Units, OpenErrors) {
  fs::create_directories(dir / "sub");
  struct Case {
    const char* what;
    int unit;
    OpenSpec spec;
    int iostat;
  };
  OpenSpec scratch_named = spec_of(dir / "s.tmp", "SCRATCH");
  OpenSpec direct_no_recl = spec_of(dir / "d.bin");
  direct_no_recl.access = "DIRECT";
  OpenSpec bad_form = spec_of(dir / "x");
  bad_form.form = "BINARY";
  OpenSpec bad_access = spec_of(dir / "x");
  bad_access.access = "KEYED";
  OpenSpec bad_action = spec_of(dir / "x");
  bad_action.action = "READONLY";
  // With a missing folder the status decides the code: OLD reports that the file was not found,
  // whichever part of the path is absent, while NEW cannot create the file and gives
  // ERR_NO_SUCH_FILE. A direct unit without RECL is a conflict between specifiers, not a bad
  // keyword.
  const Case cases[] = {
      {"negative unit", -3, spec_of(dir / "a"), ERR_INVALID_UNIT},
      {"missing folder", 21, spec_of(dir / "nofolder" / "a", "NEW"), ERR_NO_SUCH_FILE},
      {"missing folder, old", 21, spec_of(dir / "nofolder" / "a", "OLD"), ERR_FILE_NOT_FOUND},
      {"a folder", 21, spec_of(dir / "sub", "OLD"), ERR_OPEN_FAILURE},
      {"scratch with a name", 21, scratch_named, ERR_INCONSISTENT_OPEN},
      {"direct without RECL", 21, direct_no_recl, ERR_INCONSISTENT_OPEN},
      {"bad FORM", 21, bad_form, ERR_KEYWORD_VALUE},
      {"bad ACCESS", 21, bad_access, ERR_KEYWORD_VALUE},
      {"bad ACTION", 21, bad_action, ERR_KEYWORD_VALUE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(OPEN(c.unit, c.spec), c.iostat);
    EXPECT_FALSE(last_iomsg().empty());
    // A failed OPEN leaves the unit unconnected, and asking about the negative number is allowed
    // too.
    EXPECT_FALSE(unit_is_open(c.unit));
  }
  // Root may read files whatever their permissions, so the denial cannot be produced there.
  if (::geteuid() != 0) {
    const fs::path locked = dir / "locked.txt";
    spit(locked, "x\n");
    fs::permissions(locked, fs::perms::none);
    OpenSpec s = spec_of(locked, "OLD");
    // Only reading is asked for, so there is no lesser access to fall back to and the OPEN has to
    // fail.
    s.action = "READ";
    EXPECT_EQ(OPEN(22, s), ERR_ACCESS_DENIED);
  }
}

TEST_F(Units, SameFileOnTwoUnitsIsAnErrorButReopeningTheUnitIsNot) {
  const fs::path p = dir / "shared.txt";
  ASSERT_EQ(OPEN(30, spec_of(p)), 0);
  ASSERT_EQ(write_line(30, "first"), 0);
  // The position is kept as well: "second" lands behind "first" and does not replace it.
  EXPECT_EQ(OPEN(30, spec_of(p)), 0);  // same unit, same file: left as it is
  EXPECT_EQ(write_line(30, "second"), 0);
  // The path is spelled differently but leads to the same file, so comparing the names as text
  // would not find the conflict.
  EXPECT_EQ(OPEN(31, spec_of(dir / "." / "shared.txt")), ERR_UNIT_ALREADY_OPEN);
  EXPECT_NE(last_iomsg().find("unit 30"), std::string::npos) << last_iomsg();
  EXPECT_FALSE(unit_is_open(31));
  // Another file on the open unit closes the first one, with its data.
  ASSERT_EQ(OPEN(30, spec_of(dir / "other.txt")), 0);
  // No FLUSH or CLOSE was called for this file; opening another one on the unit must have written
  // out both lines.
  EXPECT_EQ(slurp(p), "first\nsecond\n");
  EXPECT_EQ(INQUIRE_UNIT(30).name, (dir / "other.txt").string());
}

TEST_F(Units, FormattedRecordsLineNumbersAndEndOfFile) {
  const fs::path p = dir / "lines.txt";
  // The text mixes a CR LF ending, a plain LF, an empty line and a last line without an ending;
  // all four count as records, and the CR is not part of "one".
  spit(p, "one\r\ntwo\n\nlast without line end");
  ASSERT_EQ(OPEN(40, spec_of(p, "OLD")), 0);
  std::string line;
  const char* expect[] = {"one", "two", "", "last without line end"};
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(read_line(40, line), 0);
    EXPECT_EQ(line, expect[i]);
    EXPECT_EQ(line_number(40), i + 1);
  }
  EXPECT_EQ(read_line(40, line), IOSTAT_END);
  EXPECT_NE(last_iomsg().find("(file '" + p.string() + "', line 4)"), std::string::npos) << last_iomsg();
  EXPECT_EQ(read_line(40, line), IOSTAT_END);
  // Back over the end of file and the unterminated last record.
  ASSERT_EQ(BACKSPACE(40), 0);
  ASSERT_EQ(BACKSPACE(40), 0);
  ASSERT_EQ(read_line(40, line), 0);
  EXPECT_EQ(line, "last without line end");
  // A record written after it starts on a line of its own.
  ASSERT_EQ(write_line(40, "appended"), 0);
  ASSERT_EQ(CLOSE(40), 0);
  // The missing line end was added before "appended" so that the two do not run together, and the
  // CR LF of the first line was left as it was.
  EXPECT_EQ(slurp(p), "one\r\ntwo\n\nlast without line end\nappended\n");
}

TEST_F(Units, LongRecordsCrossTheBuffer) {
  const fs::path p = dir / "long.txt";
  ASSERT_EQ(OPEN(41, spec_of(p, "REPLACE")), 0);
  std::vector<std::string> lines;
  // The lengths go up in steps of 37 and wrap at 1000 (0, 37, 74, ... 999 at most), so line ends
  // fall at many different places relative to the buffer's edge. The changing letter shows lines
  // that got mixed up.
  for (int i = 0; i < 2000; ++i) lines.push_back(std::string(static_cast<std::size_t>(i * 37 % 1000), static_cast<char>('a' + i % 26)));
  lines.push_back(std::string(200000, 'z'));  // longer than the unit's buffer
  lines.push_back("tail");
  for (const auto& l : lines) ASSERT_EQ(write_line(41, l), 0);
  // No FLUSH comes first: REWIND itself has to take care of lines still in the buffer before they
  // are read back.
  ASSERT_EQ(REWIND(41), 0);
  std::string line;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    ASSERT_EQ(read_line(41, line), 0) << i;
    ASSERT_EQ(line, lines[i]) << i;
  }
  EXPECT_EQ(read_line(41, line), IOSTAT_END);
  // Back over records longer than the pieces BACKSPACE searches in.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(BACKSPACE(41), 0);
  ASSERT_EQ(read_line(41, line), 0);
  // The three steps went over the end of file, "tail" and the line of 200000 characters, so that
  // long line comes next.
  EXPECT_EQ(line, lines[lines.size() - 2]);
  EXPECT_EQ(line_number(41), static_cast<long>(lines.size()) - 1);
}

// The records in place and several records at once: the same records, statuses, line numbers
// and file as the calls of one record each.
TEST_F(Units, LinesInPlaceAreTheLinesRead) {
  std::string crossing;
  for (int i = 0; i < 2000; ++i) crossing += std::string(static_cast<std::size_t>(i * 37 % 1000), char('a' + i % 26)) + "\n";
  crossing += std::string(200000, 'z') + "\ntail\n";  // longer than the unit's buffer
  struct Case {
    const char* name;
    std::string text;
    long long recl;
  };
  // The second case puts a CR inside a line, alone on a line and at both ends of one; the two
  // calls must agree on which of them belong to the record. In the last case the second line has 5
  // characters against a RECL of 4, which compares the error path.
  const std::vector<Case> cases = {
      {"line ends", "one\r\ntwo\n\nlast without line end", 0},
      {"a CR inside", "a\rb\n\r\n\rc\r\n", 0},
      {"empty lines", "\n\n\n", 0},
      {"empty file", "", 0},
      {"across the buffer", crossing, 0},
      {"record length", "1234\n12345\n", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path p = dir / "view.txt";
    spit(p, c.text);
    // What one read leaves visible to its caller, so that the two runs can be compared entry by
    // entry.
    struct Read {
      int status;
      std::string text;
      long line;
      std::string iomsg;
    };
    std::vector<Read> by_copy, in_place;
    // The same file is opened once for each way of reading, so both runs start from the first line
    // with a fresh line count.
    for (bool view : {false, true}) {
      OpenSpec s = spec_of(p, "OLD");
      s.recl = c.recl;
      ASSERT_EQ(OPEN(48, s), 0);
      std::vector<Read>& got = view ? in_place : by_copy;
      std::string line, spill;
      // A bound above the 2002 lines of the longest case, which ends the loop even if the reads
      // never fail twice in a row.
      for (int i = 0; i < 3000; ++i) {
        Read r{};
        if (view) {
          std::string_view v;
          // The view does not own its characters, so its text is copied into r before the next
          // read on the unit.
          r.status = read_line_view(48, v, spill);
          if (r.status == 0) {
            // the character after the view ends it
            const char after = v.data()[v.size()];
            // Code that scans a line may look one character past the view to find its end; the
            // test holds read_line_view to that promise for each line read.
            EXPECT_TRUE(after == '\n' || after == '\0') << i;
          }
          r.text = r.status == 0 ? std::string(v) : std::string();
        } else {
          r.status = read_line(48, line);
          r.text = r.status == 0 ? line : std::string();
        }
        r.line = line_number(48);
        // The message is taken only after a failure; after a success it could still be the text of
        // an earlier error.
        r.iomsg = r.status != 0 ? last_iomsg() : std::string();
        got.push_back(r);
        // A single failure does not stop the loop, so the runs also compare what follows a line
        // that is too long and what a second read at the end of the file returns.
        if (r.status != 0 && got.size() >= 2 && got[got.size() - 2].status != 0) break;
      }
      ASSERT_EQ(CLOSE(48), 0);
    }
    // Must hold before the loop below, which uses one index for both lists.
    ASSERT_EQ(in_place.size(), by_copy.size());
    for (std::size_t i = 0; i < by_copy.size(); ++i) {
      EXPECT_EQ(in_place[i].status, by_copy[i].status) << i;
      EXPECT_EQ(in_place[i].text, by_copy[i].text) << i;
      EXPECT_EQ(in_place[i].line, by_copy[i].line) << i;
      EXPECT_EQ(in_place[i].iomsg, by_copy[i].iomsg) << i;
    }
  }
}

TEST_F(Units, LinesInPlaceFollowThePositioning) {
  const fs::path p = dir / "view.txt";
  spit(p, "one\ntwo\nthree\n");
  ASSERT_EQ(OPEN(49, spec_of(p, "OLD")), 0);
  std::string_view v;
  std::string spill, line;
  ASSERT_EQ(read_line_view(49, v, spill), 0);
  ASSERT_EQ(read_line_view(49, v, spill), 0);
  EXPECT_EQ(v, "two");
  // The view call has moved the unit's position just as read_line would, so stepping back leads to
  // "two" again and the two calls can be mixed.
  ASSERT_EQ(BACKSPACE(49), 0);
  ASSERT_EQ(read_line(49, line), 0);
  EXPECT_EQ(line, "two");
  ASSERT_EQ(read_line_view(49, v, spill), 0);
  EXPECT_EQ(v, "three");
  EXPECT_EQ(read_line_view(49, v, spill), IOSTAT_END);
  ASSERT_EQ(REWIND(49), 0);
  ASSERT_EQ(read_line_view(49, v, spill), 0);
  EXPECT_EQ(v, "one");
  // REWIND sets the line count back, so the first line is number 1 again.
  EXPECT_EQ(line_number(49), 1);
}

TEST_F(Units, LinesWrittenAtOnceAreTheLinesWritten) {
  struct Case {
    const char* name;
    std::string before;  // a non-advancing record left open before the lines, if any
    std::string text;
    long long recl;
  };
  // Text without a last line end still makes "bb" a full record, and empty text writes none. After
  // the open record the first line continues it, giving "Value: 42". In the last case the second
  // line is refused, and both ways must keep the first one.
  const std::vector<Case> cases = {
      {"whole lines", "", "a\nbb\n\nccc\n", 0},
      {"no last line end", "", "a\nbb", 0},
      {"nothing", "", "", 0},
      {"after an open record", "Value: ", "42\nnext\n", 0},
      {"record length", "", "1234\n12345\n", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string file[2];
    int status[2] = {0, 0};
    long lines[2] = {0, 0};
    for (int at_once = 0; at_once < 2; ++at_once) {
      const fs::path p = dir / "lines.txt";
      OpenSpec s = spec_of(p, "REPLACE");
      s.recl = c.recl;
      ASSERT_EQ(OPEN(50, s), 0);
      int ios = 0;
      if (!c.before.empty()) {
        // Passing false leaves the record open, so the next write goes on in the same line.
        ASSERT_EQ(detail::unit_text_channel(50, false, {}, ios)->write_record(c.before, false), 0);
      }
      if (at_once == 1) {
        status[1] = write_lines(50, c.text);
      } else {
        // The reference for write_lines: one write_line for each piece between line ends, stopping
        // at the first error. For "a\nbb" it writes "a", drops two characters, then finds no line
        // end and writes the rest.
        std::string_view rest = c.text;
        while (!rest.empty() && status[0] == 0) {
          const std::size_t nl = rest.find('\n');
          status[0] = write_line(50, rest.substr(0, nl));
          rest.remove_prefix(nl == std::string_view::npos ? rest.size() : nl + 1);
        }
      }
      // Taken before CLOSE, because the count belongs to the connected unit.
      lines[at_once] = line_number(50);
      ASSERT_EQ(CLOSE(50), 0);
      file[at_once] = slurp(p);
    }
    EXPECT_EQ(status[1], status[0]);
    EXPECT_EQ(lines[1], lines[0]);
    EXPECT_EQ(file[1], file[0]);
  }
}

TEST_F(Units, WriteAfterRewindOrBackspaceTruncates) {
  const fs::path p = dir / "trunc.txt";
  ASSERT_EQ(OPEN(42, spec_of(p, "REPLACE")), 0);
  for (const char* l : {"a", "b", "c", "d"}) ASSERT_EQ(write_line(42, l), 0);
  ASSERT_EQ(REWIND(42), 0);
  std::string line;
  ASSERT_EQ(read_line(42, line), 0);
  ASSERT_EQ(read_line(42, line), 0);
  // Two lines were read, so one step back puts the position in front of "b", and the write there
  // keeps only "a".
  ASSERT_EQ(BACKSPACE(42), 0);
  ASSERT_EQ(write_line(42, "B"), 0);  // replaces "b" and drops everything after it
  EXPECT_EQ(read_line(42, line), IOSTAT_END);
  ASSERT_EQ(FLUSH(42), 0);
  EXPECT_EQ(slurp(p), "a\nB\n");
  // The rewound unit writes at the very start, so a single new line replaces the whole file.
  ASSERT_EQ(REWIND(42), 0);
  ASSERT_EQ(write_line(42, "new"), 0);
  ASSERT_EQ(CLOSE(42), 0);
  EXPECT_EQ(slurp(p), "new\n");
}

TEST_F(Units, EndfileTruncatesAtThePosition) {
  const fs::path p = dir / "endfile.txt";
  spit(p, "1\n2\n3\n");
  ASSERT_EQ(OPEN(43, spec_of(p, "OLD")), 0);
  std::string line;
  ASSERT_EQ(read_line(43, line), 0);
  // One line has been read, so the file is cut behind "1" without anything being written.
  ASSERT_EQ(ENDFILE(43), 0);
  EXPECT_EQ(read_line(43, line), IOSTAT_END);
  ASSERT_EQ(CLOSE(43), 0);
  EXPECT_EQ(slurp(p), "1\n");
}

TEST_F(Units, PositionAndAction) {
  const fs::path p = dir / "pos.txt";
  spit(p, "kept\n");
  OpenSpec app = spec_of(p, "OLD");
  // Without this the unit would start at the first record, and writing there would replace "kept".
  app.position = "APPEND";
  ASSERT_EQ(OPEN(44, app), 0);
  ASSERT_EQ(write_line(44, "added"), 0);
  ASSERT_EQ(CLOSE(44), 0);
  EXPECT_EQ(slurp(p), "kept\nadded\n");

  OpenSpec ro = spec_of(p, "OLD");
  ro.action = "READ";
  ASSERT_EQ(OPEN(44, ro), 0);
  // The unit stays usable after the refused write: INQUIRE still reports it below.
  EXPECT_EQ(write_line(44, "no"), ERR_WRITE_READONLY);
  EXPECT_NE(last_iomsg().find(p.string()), std::string::npos);
  EXPECT_EQ(INQUIRE_UNIT(44).action, "READ");
  ASSERT_EQ(CLOSE(44), 0);

  OpenSpec wo = spec_of(p, "OLD");
  wo.action = "WRITE";
  ASSERT_EQ(OPEN(44, wo), 0);
  std::string line;
  EXPECT_EQ(read_line(44, line), ERR_NOT_OPEN_FOR_READING);
  ASSERT_EQ(CLOSE(44), 0);
  // Opening for writing alone does not empty the file; only a write at the start would have cut
  // it.
  EXPECT_EQ(slurp(p), "kept\nadded\n");
}

TEST_F(Units, ReadOnlyFileOpensForReadingWhenBothDirectionsAreAsked) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  const fs::path p = dir / "ro.txt";
  spit(p, "data\n");
  fs::permissions(p, fs::perms::owner_read);
  // No ACTION is given, so the unit tries for both directions and settles for reading when writing
  // is denied. INQUIRE has to report what was obtained.
  ASSERT_EQ(OPEN(45, spec_of(p, "OLD")), 0);
  EXPECT_EQ(INQUIRE_UNIT(45).action, "READ");
  std::string line;
  ASSERT_EQ(read_line(45, line), 0);
  EXPECT_EQ(line, "data");
  EXPECT_EQ(write_line(45, "x"), ERR_WRITE_READONLY);
}

TEST_F(Units, WriteErrorsReachTheCaller) {
  // Linux provides this device, where each write fails as if the disk were full.
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  ASSERT_EQ(OPEN(46, spec_of("/dev/full", "OLD")), 0);
  // This succeeds because the line only goes into the buffer; the failure comes with the FLUSH
  // that hands it to the device.
  ASSERT_EQ(write_line(46, "buffered"), 0);
  EXPECT_EQ(FLUSH(46), ERR_NO_SPACE);
  EXPECT_NE(last_iomsg().find("/dev/full"), std::string::npos) << last_iomsg();
  // The unit can still be written after the failed FLUSH, and this line is the one whose loss
  // CLOSE has to report.
  ASSERT_EQ(write_line(46, "again"), 0);
  EXPECT_EQ(CLOSE(46), ERR_NO_SPACE);  // a lost record is never a silent success
  // CLOSE gives the unit up even when it returns an error, so the number can be used again.
  EXPECT_FALSE(unit_is_open(46));
}

TEST_F(Units, SequentialRecordLength) {
  const fs::path p = dir / "recl.txt";
  spit(p, "1234\n12345\n");
  OpenSpec s = spec_of(p, "OLD");
  s.recl = 4;
  ASSERT_EQ(OPEN(47, s), 0);
  std::string line;
  // The record is exactly as long as RECL allows: the line end is not counted.
  ASSERT_EQ(read_line(47, line), 0);
  EXPECT_EQ(read_line(47, line), ERR_RECORD_TOO_LONG);
  // Reading and writing have codes of their own for a record over the limit, and the line of 4
  // characters after it is accepted.
  EXPECT_EQ(write_line(47, "12345"), ERR_RECORD_OVERFLOW);
  EXPECT_EQ(write_line(47, "1234"), 0);
}

TEST_F(Units, CloseKeepDeleteAndScratch) {
  const fs::path p = dir / "del.txt";
  ASSERT_EQ(OPEN(50, spec_of(p)), 0);
  ASSERT_EQ(write_line(50, "x"), 0);
  // The word is checked before anything is closed, so a wrong STATUS leaves the unit and its data
  // as they were.
  EXPECT_EQ(CLOSE(50, "FRAME"), ERR_KEYWORD_VALUE);
  EXPECT_TRUE(unit_is_open(50));
  ASSERT_EQ(CLOSE(50, "DELETE"), 0);
  EXPECT_FALSE(fs::exists(p));
  EXPECT_EQ(CLOSE(50), 0);  // not open: no error

  OpenSpec s;
  s.status = "SCRATCH";
  ASSERT_EQ(OPEN(51, s), 0);
  const std::string name = INQUIRE_UNIT(51).name;
  EXPECT_FALSE(name.empty());
  EXPECT_FALSE(fs::exists(name));  // out of the directory from the start
  ASSERT_EQ(write_line(51, "scratch data"), 0);
  ASSERT_EQ(REWIND(51), 0);
  std::string line;
  ASSERT_EQ(read_line(51, line), 0);
  EXPECT_EQ(line, "scratch data");
  // A scratch file has no directory entry to keep, so KEEP is refused; the plain CLOSE then ends
  // the unit.
  EXPECT_EQ(CLOSE(51, "KEEP"), ERR_INCONSISTENT_OPEN);
  EXPECT_EQ(CLOSE(51), 0);
  EXPECT_FALSE(unit_is_open(51));
}

TEST_F(Units, Inquire) {
  const fs::path p = dir / "inq.txt";
  // Trailing blanks are not part of a file name, as Fortran pads character variables with them.
  Inquiry q = INQUIRE_FILE(p.string() + "   ");
  EXPECT_FALSE(q.exists);
  EXPECT_FALSE(q.opened);
  EXPECT_EQ(q.number, -1);

  OpenSpec s = spec_of(p);
  s.access = "DIRECT";
  s.form = "FORMATTED";
  s.recl = 12;
  ASSERT_EQ(OPEN(60, s), 0);
  // The temporary Writer has no finish() call; the record is completed when it is destroyed at the
  // end of the statement. Record 2 with RECL 12 ends at byte 24, which is the size expected below
  // although record 1 was never written.
  Writer(60, "(A)", IoOptions{.rec = 2}) << "ab";
  q = INQUIRE_FILE(p.string() + "  ");
  EXPECT_TRUE(q.exists);
  EXPECT_TRUE(q.opened);
  EXPECT_EQ(q.number, 60);
  EXPECT_EQ(q.access, "DIRECT");
  EXPECT_EQ(q.form, "FORMATTED");
  EXPECT_EQ(q.action, "READWRITE");
  EXPECT_EQ(q.recl, 12);
  EXPECT_EQ(q.size, 24);  // the buffered record counts

  q = INQUIRE_UNIT(60);
  EXPECT_TRUE(q.opened);
  EXPECT_EQ(q.name, p.string());
  EXPECT_EQ(q.size, 24);
  q = INQUIRE_UNIT(61);
  // A unit exists when its number is valid, connected or not; for the negative number even that is
  // false.
  EXPECT_TRUE(q.exists);
  EXPECT_FALSE(q.opened);
  EXPECT_EQ(q.number, -1);
  EXPECT_EQ(q.form, "UNDEFINED");
  EXPECT_FALSE(INQUIRE_UNIT(-1).exists);
  for (int u : {0, 5, 6}) EXPECT_TRUE(unit_is_open(u)) << u;
}

TEST_F(Units, TransferOnAClosedUnitOpensFortN) {
  // The implicit file is created in the current folder, so the test moves into its own one and
  // leaves it again at the end.
  fs::current_path(dir);
  ASSERT_EQ(write_line(77, "implicit"), 0);
  EXPECT_EQ(INQUIRE_UNIT(77).name, "fort.77");
  ASSERT_EQ(CLOSE(77), 0);
  EXPECT_EQ(slurp(dir / "fort.77"), "implicit\n");
  std::string line;
  // Even a read connects the unit and creates the file, so it meets the end of an empty file and
  // not a missing one.
  EXPECT_EQ(read_line(78, line), IOSTAT_END);  // created empty, as gfortran does
  EXPECT_TRUE(fs::exists(dir / "fort.78"));
  EXPECT_EQ(write_line(-2, "x"), ERR_INVALID_UNIT);
  fs::current_path(dir.parent_path());
}

TEST_F(Units, MixedFormIsAnError) {
  OpenSpec s = spec_of(dir / "u.bin");
  s.form = "UNFORMATTED";
  ASSERT_EQ(OPEN(62, s), 0);
  // The form is fixed by OPEN and checked in both directions: text on an unformatted unit here,
  // raw bytes on a formatted one below.
  EXPECT_EQ(write_line(62, "text"), ERR_MIXED_ACCESS);
  ASSERT_EQ(OPEN(63, spec_of(dir / "f.txt")), 0);
  EXPECT_EQ(UWriter(63).bytes("ab", 2).finish(), ERR_MIXED_ACCESS);
}

TEST_F(Units, DirectFormattedRecords) {
  const fs::path p = dir / "direct.txt";
  OpenSpec s = spec_of(p, "REPLACE");
  s.access = "DIRECT";
  s.form = "FORMATTED";
  s.recl = 8;
  ASSERT_EQ(OPEN(64, s), 0);
  int ios = 0;
  // The second argument chooses reading or writing. A null result means the statement cannot
  // start, and ios then holds the reason.
  detail::TextChannel* ch = detail::unit_text_channel(64, false, IoOptions{.rec = 1}, ios);
  ASSERT_NE(ch, nullptr);
  EXPECT_EQ(ch->max_record(), 8u);
  ASSERT_EQ(ch->write_record("abc", true), 0);
  // Record 2 is left out on purpose: record 3 starts at byte 16, and the 8 bytes before it become
  // a gap.
  ch = detail::unit_text_channel(64, false, IoOptions{.rec = 3}, ios);
  ASSERT_EQ(ch->write_record("xyz", true), 0);
  ASSERT_EQ(ch->write_record("next", true), 0);  // a second record of the statement: record 4
  // Nine characters against a RECL of 8. The file compared below ends after record 4, so the
  // refused record left nothing behind.
  EXPECT_EQ(ch->write_record("123456789", true), ERR_RECORD_OVERFLOW);
  EXPECT_EQ(detail::unit_text_channel(64, false, IoOptions{.rec = 0}, ios), nullptr);
  EXPECT_EQ(ios, ERR_RECORD_RANGE);
  ASSERT_EQ(FLUSH(64), 0);
  // Blank padding, no line ends, a gap of zero bytes, as gfortran leaves them.
  EXPECT_EQ(slurp(p), std::string("abc     ") + std::string(8, '\0') + "xyz     next    ");

  std::string rec;
  ch = detail::unit_text_channel(64, true, IoOptions{.rec = 3}, ios);
  ASSERT_NE(ch, nullptr);
  ASSERT_EQ(ch->read_record(rec), 0);
  EXPECT_EQ(rec, "xyz     ");
  // Each further read of the same statement goes on to the following record: 3, then 4, and 5 does
  // not exist. The padding blanks are returned as part of the record.
  ASSERT_EQ(ch->read_record(rec), 0);
  EXPECT_EQ(rec, "next    ");
  EXPECT_EQ(ch->read_record(rec), ERR_NONEXISTENT_RECORD);
  EXPECT_NE(last_iomsg().find("5"), std::string::npos);
}

TEST_F(Units, NonAdvancingRecordsAreCompletedAtClose) {
  const fs::path p = dir / "nonadv.txt";
  ASSERT_EQ(OPEN(65, spec_of(p)), 0);
  int ios = 0;
  detail::TextChannel* ch = detail::unit_text_channel(65, false, {}, ios);
  ASSERT_EQ(ch->write_record("Value: ", false), 0);
  // A new channel for the next statement continues the same line, so the open record is remembered
  // by the unit and not by the channel.
  ch = detail::unit_text_channel(65, false, {}, ios);
  ASSERT_EQ(ch->write_record("42", true), 0);
  ASSERT_EQ(ch->write_record("open", false), 0);
  EXPECT_EQ(line_number(65), 2);
  ASSERT_EQ(CLOSE(65), 0);
  EXPECT_EQ(slurp(p), "Value: 42\nopen\n");
}

TEST_F(Units, InternalFiles) {
  std::string text = "to be replaced";
  // Without a record length the string grows as needed, and its old content is dropped.
  auto out = detail::internal_output(text, std::string::npos);
  ASSERT_EQ(out->write_record("a", true), 0);
  ASSERT_EQ(out->write_record("b", false), 0);
  ASSERT_EQ(out->write_record("c", true), 0);
  ASSERT_EQ(out->write_record("", true), 0);
  // Line ends stand between records, not behind the last. The trailing one is there only because
  // an empty third record was written after "bc".
  EXPECT_EQ(text, "a\nbc\n");
  EXPECT_EQ(out->where(), " (internal file)");

  std::string fixed;
  // With a record length, an empty string stands for one record of that length, filled up with
  // blanks.
  auto one = detail::internal_output(fixed, 6);
  EXPECT_EQ(one->max_record(), 6u);
  ASSERT_EQ(one->write_record("ab", true), 0);
  EXPECT_EQ(fixed, "ab    ");
  EXPECT_EQ(one->write_record("more", true), IOSTAT_END);  // a single record only

  // The number of records follows from the size: 12 / 6 = 2. The refused second record keeps its
  // old characters.
  std::string two(12, '#');  // two records of 6
  auto arr = detail::internal_output(two, 6);
  ASSERT_EQ(arr->write_record("x", true), 0);
  EXPECT_EQ(arr->write_record("1234567", true), ERR_RECORD_OVERFLOW);
  EXPECT_EQ(two, "x     ######");

  auto in = detail::internal_input("r1\nr2\n");
  std::string rec;
  ASSERT_EQ(in->read_record(rec), 0);
  EXPECT_EQ(rec, "r1");
  ASSERT_EQ(in->read_record(rec), 0);
  EXPECT_EQ(rec, "r2");
  EXPECT_EQ(in->line(), 2);
  // The line end after "r2" closes that record and does not begin an empty third one.
  EXPECT_EQ(in->read_record(rec), IOSTAT_END);
  EXPECT_EQ(last_iomsg(), "End of file (internal file)");
}

TEST_F(Units, StandardStreamsArePreconnected) {
  const fs::path in = dir / "stdin.txt";
  spit(in, "typed line\n");
  // The statement runs in a child process, so the redirected standard input does not affect the
  // other tests. The exit codes 3, 4 and 5 tell which step failed.
  EXPECT_EXIT(
      {
        if (std::freopen(in.c_str(), "r", stdin) == nullptr) std::_Exit(3);
        std::string line;
        if (read_line(5, line) != 0) std::_Exit(4);
        if (write_line(0, "stderr got: " + line) != 0) std::_Exit(5);
        std::_Exit(0);  // unit 0 is written record by record: nothing is left to flush
      },
      ::testing::ExitedWithCode(0), "stderr got: typed line");
  // The listing may take over unit 6; after the run the standard output is back.
  const fs::path lis = dir / "run.LIS";
  ASSERT_EQ(OPEN(6, spec_of(lis, "REPLACE")), 0);
  ASSERT_EQ(write_line(6, "listing"), 0);
  // Closes the listing with its data and connects unit 6 to the standard output again, so the file
  // is no longer tied to any unit.
  close_all_units();
  EXPECT_EQ(slurp(lis), "listing\n");
  EXPECT_EQ(INQUIRE_UNIT(6).name, "stdout");
  EXPECT_EQ(INQUIRE_FILE(lis.string()).number, -1);
}

TEST_F(Units, StopInsideARunLeavesTheWrittenDataOnDisk) {
  const fs::path p = dir / "stopped.txt";
  // STOP_PROGRAM does not end the test process: control comes back here with the code it was
  // given. The lambda never closes its unit, so the run itself must have written the line and
  // closed it.
  const int status = kelvo::run_until_stop([&] {
    ASSERT_EQ(OPEN(70, spec_of(p)), 0);
    ASSERT_EQ(write_line(70, "before the stop"), 0);
    kelvo::STOP_PROGRAM(4);
  });
  EXPECT_EQ(status, 4);
  EXPECT_FALSE(unit_is_open(70));
  EXPECT_EQ(slurp(p), "before the stop\n");
  EXPECT_TRUE(unit_is_open(6));  // the standard streams stay connected for the next run
}

// A process that ends without an explicit close still writes its units out.
TEST_F(Units, UnitsAreWrittenAtProcessExit) {
  const fs::path p = dir / "atexit.txt";
  // std::exit runs the handlers registered for the end of a process, while std::_Exit skips them,
  // so it serves only to report a failed setup. The parent reads the file once the child has
  // ended.
  EXPECT_EXIT(
      {
        if (OPEN(71, spec_of(p)) != 0 || write_line(71, "at exit") != 0) std::_Exit(3);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(slurp(p), "at exit\n");
}

}  // namespace
