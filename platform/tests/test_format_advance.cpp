// Non-advancing transfers on a unit: the '$' descriptor and ADVANCE='NO' keep the record
// open for the next statement, on output and on input.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/fio.hpp"
#include "platform/tests/scratch_root.hpp"

namespace {

using namespace kelvo::fio;

std::string work_file(const std::string& name) {
  return (test_support::work_root() / name).string();
}

std::vector<std::string> lines_of(int unit) {
  std::vector<std::string> v;
  EXPECT_EQ(REWIND(unit), 0);
  std::string l;
  while (read_line(unit, l) == 0) v.push_back(l);
  return v;
}

void open_new(int unit, const std::string& name) {
  OpenSpec spec;
  spec.file = work_file(name);
  spec.status = "REPLACE";
  ASSERT_EQ(OPEN(unit, spec), 0) << last_iomsg();
}

TEST(FormatAdvance, DollarAndAdvanceNoContinueTheRecord) {
  open_new(31, "advance_out.txt");
  {
    Writer w(31, "(A,$)");
    w << "abc";
    ASSERT_EQ(w.finish(), 0) << last_iomsg();
  }
  {
    Writer w(31, "(I3)");
    w << 5;
    ASSERT_EQ(w.finish(), 0);
  }
  {
    Writer w(31, "(A)", IoOptions{0, false});
    w << "x";
    ASSERT_EQ(w.finish(), 0);
  }
  {
    Writer w(31, "(A)");
    w << "y";
    ASSERT_EQ(w.finish(), 0);
  }
  {
    // '$' inside a format that reverts: only the end of the statement keeps the record open.
    Writer w(31, "(I2,$)");
    w << std::vector<int>{1, 2};
    ASSERT_EQ(w.finish(), 0);
  }
  {
    Writer w(31, "(A)");
    w << "|";
    ASSERT_EQ(w.finish(), 0);
  }
  const std::vector<std::string> expect = {"abc  5", "xy", " 1", " 2|"};
  EXPECT_EQ(lines_of(31), expect);
  EXPECT_EQ(CLOSE(31, "DELETE"), 0);
}

TEST(FormatAdvance, NonAdvancingReadsWalkAlongOneRecord) {
  open_new(32, "advance_in.txt");
  for (const char* l : {"12345678", "ab", "next"}) ASSERT_EQ(write_line(32, l), 0);
  ASSERT_EQ(REWIND(32), 0);
  int a = 0, b = 0, c = 0;
  {
    Reader r(32, "(I3)", IoOptions{0, false});
    r >> a;
    ASSERT_EQ(r.finish(), 0) << last_iomsg();
  }
  {
    Reader r(32, "(I2)", IoOptions{0, false});
    r >> b;
    ASSERT_EQ(r.finish(), 0);
  }
  {
    Reader r(32, "(I3)");  // advancing: takes the rest and ends the record
    r >> c;
    ASSERT_EQ(r.finish(), 0);
  }
  EXPECT_EQ(a, 123);
  EXPECT_EQ(b, 45);
  EXPECT_EQ(c, 678);
  // A field past the end of the record: the item is filled from what there was and the
  // statement says end of record; the next read starts on the following record.
  std::string s(5, '?');
  {
    Reader r(32, "(A5)", IoOptions{0, false});
    r >> chars(s, 5);
    EXPECT_EQ(r.finish(), IOSTAT_EOR);
  }
  EXPECT_EQ(s, "ab   ");
  std::string t;
  {
    Reader r(32, "(A)");
    r >> t;
    ASSERT_EQ(r.finish(), 0);
  }
  EXPECT_EQ(t, "next");
  EXPECT_EQ(CLOSE(32, "DELETE"), 0);
}

// The unread rest of a record after a non-advancing read goes with the unit's connection:
// after CLOSE (or REWIND) the unit reads its file as it stands, whatever statement comes
// first. Every case runs many times over, so that the runtime's memory for the new
// connection is often where the old one was.
TEST(FormatAdvance, UnreadRestIsDroppedWithTheConnection) {
  struct Case {
    const char* what;
    const char* reopen;   // the file opened again after CLOSE; nullptr: REWIND instead
    const char* want;     // the second record of the file then read
  };
  const Case cases[] = {
      {"close and open another file", "rest_second.txt", "xyz"},
      {"close and open the same file", "rest_first.txt", "ghi"},
      {"rewind", nullptr, "ghi"},
  };
  open_new(33, "rest_first.txt");
  ASSERT_EQ(write_line(33, "abcdef"), 0);
  ASSERT_EQ(write_line(33, "ghijkl"), 0);
  ASSERT_EQ(CLOSE(33), 0);
  open_new(33, "rest_second.txt");
  ASSERT_EQ(write_line(33, "first"), 0);
  ASSERT_EQ(write_line(33, "xyz123"), 0);
  ASSERT_EQ(CLOSE(33), 0);
  for (const Case& c : cases) {
    for (int round = 0; round < 50; ++round) {
      SCOPED_TRACE(c.what);
      OpenSpec spec;
      spec.file = work_file("rest_first.txt");
      spec.status = "OLD";
      ASSERT_EQ(OPEN(33, spec), 0);
      std::string head(2, '?');
      {
        Reader r(33, "(A2)", IoOptions{0, false});
        r >> chars(head, 2);
        ASSERT_EQ(r.finish(), 0) << last_iomsg();
      }
      ASSERT_EQ(head, "ab");
      if (c.reopen != nullptr) {
        ASSERT_EQ(CLOSE(33), 0);
        spec.file = work_file(c.reopen);
        ASSERT_EQ(OPEN(33, spec), 0) << last_iomsg();
      } else {
        ASSERT_EQ(REWIND(33), 0);
      }
      // The first record by another kind of read, then a formatted read.
      std::string line;
      ASSERT_EQ(read_line(33, line), 0);
      std::string next(3, '?');
      {
        Reader r(33, "(A3)");
        r >> chars(next, 3);
        ASSERT_EQ(r.finish(), 0) << last_iomsg();
      }
      ASSERT_EQ(next, c.want) << "round " << round;
      ASSERT_EQ(CLOSE(33), 0);
    }
  }
}

}  // namespace
