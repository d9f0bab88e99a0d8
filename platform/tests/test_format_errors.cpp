// Failures of formatted transfers: each gives its IOSTAT value and a message that says what
// and where, and the statement ignores the items after it. Never a crash.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/fio.hpp"
#include "platform/tests/scratch_root.hpp"

namespace {

using namespace kelvo::fio;

std::filesystem::path work_file(const std::string& name) {
  return test_support::work_root() / name;
}

TEST(FormatErrors, MalformedFormatsGiveSyntaxErrorWithFormatAndPosition) {
  struct Case {
    const char* format;
    int position;  // 1-based position named in the message
  };
  const std::vector<Case> cases = {
      {"", 1},          {"I5", 1},         {"(", 2},            {"(I5", 4},        {"((I5)", 6},
      {"(I)", 3},       {"(I5.)", 5},      {"(F8)", 4},         {"(F8.)", 5},      {"(E12.4E)", 8},
      {"(Q)", 2},       {"(I5,Q)", 5},     {"(,I5)", 2},        {"(I5,,I5)", 5},   {"(0I5)", 2},
      {"('abc)", 2},    {"(5Habc)", 8},    {"(T)", 3},          {"(T0)", 4},       {"(I5.3.2)", 6},
      {"(-)", 2},       {"(P)", 2},        {"(2)", 3},          {"(L)", 3},        {"(3'a')", 2},
      {"(E12.800)", 9}, {"(400PE12.4)", 2}, {"(99999999999I5)", 2}, {"(G)", 3},    {"(-2I5)", 2},
  };
  for (const Case& c : cases) {
    std::string text;
    Writer w(text, c.format);
    w << 1 << 2.5f;
    EXPECT_EQ(w.finish(), ERR_FORMAT_SYNTAX) << c.format;
    const std::string& m = last_iomsg();
    EXPECT_NE(m.find(std::string("'") + c.format + "'"), std::string::npos) << m;
    EXPECT_NE(m.find("at position " + std::to_string(c.position)), std::string::npos) << m;
    EXPECT_NE(m.find("(internal file)"), std::string::npos) << m;
    EXPECT_EQ(text, "") << c.format;

    // The same text fails on input too, and the variables keep their values.
    int n = -7;
    Reader r("12", c.format);
    r >> n;
    EXPECT_EQ(r.finish(), ERR_FORMAT_SYNTAX) << c.format;
    EXPECT_EQ(n, -7);
  }
}

// Random texts made of format characters: every statement ends with a status of its own
// kind (and a message when it failed), in both directions; the sanitizer build checks that
// nothing reads or writes out of bounds on the way.
TEST(FormatErrors, RandomFormatTextsNeverCrash) {
  const std::string alphabet = "()()IFEDGALXTPSBNZ..,,/:$'\"-+H ";
  std::mt19937 rng(20261231);
  const std::vector<int> allowed = {0, IOSTAT_END, IOSTAT_EOR, ERR_FORMAT_SYNTAX, ERR_FORMAT_TYPE,
                                    ERR_FORMAT_LOOP, ERR_INPUT_CONVERSION, ERR_RECORD_OVERFLOW};
  int failures = 0;
  for (int n = 0; n < 4000; ++n) {
    std::string f = "(";
    const int len = 1 + static_cast<int>(rng() % 14);
    for (int k = 0; k < len; ++k) {
      if (rng() % 4 == 0) f += std::to_string(rng() % 30);  // small numbers only
      else f += alphabet[rng() % alphabet.size()];
    }
    if (rng() % 3 != 0) f += ')';
    std::string text;
    {
      Writer w(text, f);
      w << 1 << 2.5f << "ab" << true << -3.25;
      const int ios = w.finish();
      EXPECT_NE(std::find(allowed.begin(), allowed.end(), ios), allowed.end()) << f << " gave " << ios;
      if (ios != 0) {
        EXPECT_FALSE(last_iomsg().empty()) << f;
        ++failures;
      }
    }
    {
      int i = 0;
      float x = 0;
      std::string s;
      bool b = false;
      Reader r("  1 2.5 ab T -3.25\n 7 8 9\n", f);
      r >> i >> x >> s >> b;
      const int ios = r.finish();
      EXPECT_NE(std::find(allowed.begin(), allowed.end(), ios), allowed.end()) << f << " gave " << ios;
    }
  }
  EXPECT_GT(failures, 0);  // the texts do reach the error paths
}

TEST(FormatErrors, WellFormedFormatsThatLookOdd) {
  // Missing commas where no ambiguity arises, blanks anywhere, lower case, the H edit.
  struct Case {
    const char* format;
    bool reals;  // the items 1 and 2 as reals, else as integers
    const char* expect;
  };
  const std::vector<Case> cases = {{"(I3 I3)", false, "  1  2"},
                                   {"(1PE10.2E1F5.1)", true, "   1.00E+0 20.0"},
                                   {"( i 3 , 1 x , i 1 )", false, "  1 2"},
                                   {"(2HabI2)", false, "ab 1\nab 2"},
                                   {"(I2/I2)", false, " 1\n 2"},
                                   {"(I2:I2)", false, " 1 2"},
                                   {"(I2,I2,)", false, " 1 2"},
                                   {"  (I2,I2) and text after it", false, " 1 2"}};
  for (const Case& c : cases) {
    std::string text;
    Writer w(text, c.format);
    if (c.reals) w << 1.0f << 2.0f;
    else w << 1 << 2;
    ASSERT_EQ(w.finish(), 0) << c.format << ": " << last_iomsg();
    EXPECT_EQ(text, c.expect) << c.format;
  }
}

TEST(FormatErrors, ItemOfTheWrongTypeForItsDescriptor) {
  struct Case {
    const char* format;
    int which;  // 0 int, 1 real, 2 logical, 3 character
    const char* words;
  };
  const std::vector<Case> cases = {
      {"(I5)", 1, "Expected INTEGER for item 1 in formatted transfer, got REAL"},
      {"(F8.2)", 0, "Expected REAL for item 1 in formatted transfer, got INTEGER"},
      {"(E12.4)", 2, "Expected REAL for item 1 in formatted transfer, got LOGICAL"},
      {"(L2)", 0, "Expected LOGICAL for item 1 in formatted transfer, got INTEGER"},
      {"(A)", 1, "Expected CHARACTER for item 1 in formatted transfer, got REAL"},
      {"(I5)", 3, "Expected INTEGER for item 1 in formatted transfer, got CHARACTER"},
  };
  for (const Case& c : cases) {
    std::string text;
    Writer w(text, c.format);
    switch (c.which) {
      case 0: w << 3; break;
      case 1: w << 3.0f; break;
      case 2: w << true; break;
      default: w << "abc"; break;
    }
    w << 4;  // ignored after the error
    EXPECT_EQ(w.finish(), ERR_FORMAT_TYPE) << c.format;
    EXPECT_NE(last_iomsg().find(c.words), std::string::npos) << last_iomsg();
  }
  // The item number counts elements: the third element of an array is item 3.
  std::string text;
  Writer w(text, "(2I3,F5.1)");
  w << std::vector<int>{1, 2, 3};
  EXPECT_EQ(w.finish(), ERR_FORMAT_TYPE);
  EXPECT_NE(last_iomsg().find("item 3"), std::string::npos) << last_iomsg();

  float x = 0;
  Reader r("12", "(I5)");
  r >> x;
  EXPECT_EQ(r.finish(), ERR_FORMAT_TYPE);
}

TEST(FormatErrors, FormatWithoutDataDescriptorAndItemsLeft) {
  // Also when only the part that reversion runs again lacks one: it would never end.
  for (const char* f : {"('abc')", "(1P)", "(/)", "(5X,'x',/)", "(I5,(/))", "(I2,2('x',1X))"}) {
    std::string text;
    Writer w(text, f);
    w << 1 << 2;
    EXPECT_EQ(w.finish(), ERR_FORMAT_LOOP) << f;
    EXPECT_NE(last_iomsg().find(f), std::string::npos) << last_iomsg();
  }
  // Without items such a format is fine.
  std::string text;
  Writer w(text, "('abc')");
  EXPECT_EQ(w.finish(), 0);
  EXPECT_EQ(text, "abc");
}

TEST(FormatErrors, EndlessControlRunsAreStopped) {
  // 10^12 skips before the end of the statement: stopped, not run.
  std::string text;
  Writer w(text, "(1000000(1000000(1X)))");
  EXPECT_EQ(w.finish(), ERR_FORMAT_LOOP);
  EXPECT_NE(last_iomsg().find("without a data item"), std::string::npos) << last_iomsg();
}

TEST(FormatErrors, ScaleFactorOutOfRangeForE) {
  for (const char* f : {"(-4PE12.4)", "(6PE12.4)", "(E10.0)", "(2PD12.0)"}) {
    std::string text;
    Writer w(text, f);
    w << 1.5f;
    EXPECT_EQ(w.finish(), ERR_FORMAT_SYNTAX) << f;
    EXPECT_NE(last_iomsg().find("Scale factor out of range"), std::string::npos) << last_iomsg();
  }
}

TEST(FormatErrors, OutputLongerThanTheInternalRecord) {
  std::string text(8, ' ');
  Writer w(text, "(I10)", 8);
  w << 1;
  EXPECT_EQ(w.finish(), ERR_RECORD_OVERFLOW);
  // A record that fits is blank-padded to the record length.
  std::string t2(8, '#');
  Writer w2(t2, "(I3)", 8);
  w2 << 7;
  EXPECT_EQ(w2.finish(), 0) << last_iomsg();
  EXPECT_EQ(t2, "  7     ");
  // Positioning past the end of the record is an overflow too once something is written there.
  std::string t3(4, ' ');
  Writer w3(t3, "(T6,'x')", 4);
  EXPECT_EQ(w3.finish(), ERR_RECORD_OVERFLOW);
}

TEST(FormatErrors, OutputLongerThanTheUnitsRecordLength) {
  OpenSpec spec;
  spec.file = work_file("recl.txt").string();
  spec.status = "REPLACE";
  spec.recl = 10;
  ASSERT_EQ(OPEN(22, spec), 0) << last_iomsg();
  {
    Writer w(22, "(I10)");
    w << 1;
    EXPECT_EQ(w.finish(), 0) << last_iomsg();
  }
  {
    Writer w(22, "(I5,I6)");
    w << 1 << 2;
    EXPECT_EQ(w.finish(), ERR_RECORD_OVERFLOW);
    EXPECT_NE(last_iomsg().find("recl.txt"), std::string::npos) << last_iomsg();
  }
  EXPECT_EQ(CLOSE(22, "DELETE"), 0);
}

TEST(FormatErrors, BadInputTextNamesTheFieldAndWhere) {
  struct Case {
    const char* format;
    const char* text;
    int which;  // 0 int, 1 real, 2 double, 3 logical
    const char* words;
  };
  const std::vector<Case> cases = {
      {"(I5)", "12a45", 0, "Bad value during integer read"},
      {"(I12)", " 99999999999", 0, "overflow"},
      {"(F8.2)", "1.5.2", 1, "Bad value during floating point read"},
      {"(E12.4)", "1.0E+", 2, "Bad value during floating point read"},
      {"(E12.4)", "1.0E99999", 1, "Bad value during floating point read"},
      {"(L3)", " x ", 3, "Bad logical value"},
      {"(L3)", "   ", 3, "Bad logical value"},
  };
  for (const Case& c : cases) {
    Reader r(c.text, c.format);
    int i = -1;
    float x = -1;
    double y = -1;
    bool b = true;
    switch (c.which) {
      case 0: r >> i; break;
      case 1: r >> x; break;
      case 2: r >> y; break;
      default: r >> b; break;
    }
    EXPECT_EQ(r.finish(), ERR_INPUT_CONVERSION) << c.format << " " << c.text;
    EXPECT_NE(last_iomsg().find(c.words), std::string::npos) << last_iomsg();
    EXPECT_NE(last_iomsg().find("(internal file)"), std::string::npos) << last_iomsg();
    EXPECT_TRUE(i == -1 && x == -1 && y == -1 && b) << "the item was changed by a failed read";
  }
}

TEST(FormatErrors, BadInputInAFileNamesTheFileAndLine) {
  const std::string name = work_file("bad_input.txt").string();
  OpenSpec spec;
  spec.file = name;
  spec.status = "REPLACE";
  ASSERT_EQ(OPEN(21, spec), 0) << last_iomsg();
  for (const char* line : {"   1.5   2.5", "   3.5   x.5"}) ASSERT_EQ(write_line(21, line), 0);
  ASSERT_EQ(REWIND(21), 0);
  float a = 0, b = 0;
  {
    Reader r(21, "(2F6.1)");
    r >> a >> b;
    ASSERT_EQ(r.finish(), 0) << last_iomsg();
  }
  EXPECT_EQ(a, 1.5f);
  EXPECT_EQ(b, 2.5f);
  Reader r(21, "(2F6.1)");
  r >> a >> b;
  EXPECT_EQ(r.finish(), ERR_INPUT_CONVERSION);
  EXPECT_EQ(a, 3.5f);  // read before the failure: kept
  EXPECT_NE(last_iomsg().find("bad_input.txt"), std::string::npos) << last_iomsg();
  EXPECT_NE(last_iomsg().find("line 2"), std::string::npos) << last_iomsg();
  EXPECT_NE(last_iomsg().find("x.5"), std::string::npos) << last_iomsg();
  // And the end of the file after it.
  Reader r2(21, "(F6.1)");
  r2 >> a;
  EXPECT_EQ(r2.finish(), IOSTAT_END);
  EXPECT_EQ(CLOSE(21), 0);
}

TEST(FormatErrors, EndOfInternalFileAndShortRecords) {
  // A record shorter than the fields: what is missing reads as blanks.
  int i = -1, j = -1;
  Reader r("  12", "(2I4)");
  r >> i >> j;
  EXPECT_EQ(r.finish(), 0);
  EXPECT_EQ(i, 12);
  EXPECT_EQ(j, 0);
  // A slash moves to the next record; there is none.
  Reader r2("  12", "(I4/I4)");
  r2 >> i >> j;
  EXPECT_EQ(r2.finish(), IOSTAT_END);
  Reader r3("", "(I4)");
  r3 >> i;
  EXPECT_EQ(r3.finish(), IOSTAT_END);
}

}  // namespace
