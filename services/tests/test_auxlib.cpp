// Auxiliary routines: texts, keyword matching, number texts, dates and platform facts.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "services/auxlib.hpp"

namespace ks = kelvo::services;

namespace {
// True when text has the layout of pattern: '9' stands for any digit, 'A' for any upper-case
// letter, every other character for itself.
bool has_layout(const std::string& text, const std::string& pattern) {
  // Comparing the sizes first keeps pattern[i] within range in the loop below.
  if (text.size() != pattern.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i], p = pattern[i];
    // Each branch asks whether c breaks the rule of its pattern character, so true means a
    // mismatch. For '9' the character x fails, for ':' anything but a colon does.
    if (p == '9' ? !(c >= '0' && c <= '9') : p == 'A' ? !(c >= 'A' && c <= 'Z') : c != p) return false;
  }
  return true;
}
}  // namespace

TEST(Texts, LengthsPositionsAndCase) {
  using namespace std::string_literals;
  // The s suffix keeps the embedded null characters, which a plain literal would end at. They
  // count as blanks here: five characters give a length of 2.
  EXPECT_EQ(ks::TRIM_LENGTH("ab \0\0"s), 2);
  EXPECT_EQ(ks::TRIM_LENGTH("     "), 0);
  EXPECT_EQ(ks::TRIM_LENGTH2("a b "), 3);
  // Positions are 1-based and skip nulls as well as blanks, so x is found at 3. On a blank text
  // this routine answers -1, while FIRST_NONBLANK_POS answers one past the end, 5 for four blanks.
  EXPECT_EQ(ks::FIRST_NONBLANK(" \0x "s), 3);
  EXPECT_EQ(ks::FIRST_NONBLANK("    "), -1);
  EXPECT_EQ(ks::FIRST_NONBLANK_POS("    "), 5);
  // z is the last letter to convert and { is the character right after it in ASCII, so the pair
  // checks the upper end of the range.
  std::string t = "abz-Q{";
  ks::UPCASE(t);
  EXPECT_EQ(t, "ABZ-Q{");
  std::string u = "mixed";
  // The option "lower" leaves the text as it is; it does not convert to lower case.
  ks::ADJUST_TEXT(u, "lower");
  EXPECT_EQ(u, "mixed");
  ks::ADJUST_TEXT(u, "upper");
  EXPECT_EQ(u, "MIXED");
}

TEST(KeyMatch, ExactAbbreviatedAmbiguousAndHyphenParts) {
  const std::vector<std::string> mat{"MATNO", "MATNOLONG"};
  const std::vector<std::string> only{"MATNO  "};
  const std::vector<std::string> levels{"FIRST-LEVEL", "FIRST-LOOP", "SECOND LEVEL"};
  // expect is the 1-based position of the match, 0 for none and -2 in the rows where two entries
  // fit.
  struct C {
    const char* word;
    const std::vector<std::string>* table;
    int expect;
  };
  // An exact match beats a longer entry, so MATNO gives 1 although MATNOLONG fits too. MATNOX
  // still finds MATNO despite its extra letter. SEC-LEV misses SECOND LEVEL because a blank does
  // not divide parts as a hyphen does.
  const C cases[] = {
      {"MATNO", &mat, 1},  {"matno  ", &mat, 1}, {"MAT", &mat, -2},     {"XYZ", &mat, 0},
      {"MATNOX", &only, 1}, {"FIR-LEV", &levels, 1}, {"F-L", &levels, -2}, {"FIR-LO", &levels, 2},
      {"SEC-LEV", &levels, 0}, {"FIRST-LEVEL", &levels, 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ks::KEY_MATCH(c.word, *c.table, static_cast<int>(c.table->size())), c.expect) << c.word;
  EXPECT_EQ(ks::KEY_MATCH("MATNOLONG", mat, 1), 1);  // only the first entry is looked at
}

TEST(IntToText, Options) {
  // count is the expected number of characters in use: the full width for Z, C and R, but just the
  // digits for a left-aligned 123.
  struct C {
    int value;
    const char* option;
    int width;
    const char* text;
    int count;
  };
  // Z puts the sign before the zeros. C leaves the odd blank on the right, so 0 in width 4 gets
  // one blank before and two after. A lower-case r is not taken as R and gives the left-aligned
  // form.
  const C cases[] = {
      {7, "Z", 3, "007", 3},      {7, "C", 5, "  7  ", 5},   {-42, "Z", 6, "-00042", 6},
      {-42, "R", 6, "   -42", 6}, {123, "L", 6, "123   ", 3}, {123, "r", 6, "123   ", 3},
      {0, "C", 4, " 0  ", 4},
  };
  for (const auto& c : cases) {
    // Filling with x shows up any position the routine leaves unwritten.
    std::string text(static_cast<std::size_t>(c.width), 'x');
    int count = -1;
    ks::INT_TO_TEXT(c.value, c.option, text, c.width, count);
    EXPECT_EQ(text, c.text) << c.value << " " << c.option;
    EXPECT_EQ(count, c.count) << c.value << " " << c.option;
  }
}

TEST(TextToNumber, RealsIntegersAndStatuses) {
  // Status 0 means exact, -1 out of range with the value held at the limit, -2 a fraction cut off,
  // and -3 a text without digits.
  struct C {
    const char* text;
    int int_value;
    int int_status;
  };
  // The lower limit is -2147483647, not the smallest int. Fractions are cut towards zero, so -12.5
  // gives -12. The range is judged before the fraction: 2147483647.5 reports -1, not -2. Blank
  // text counts as a valid 0.
  const C cases[] = {
      {"150000", 150000, 0}, {"1.5E5", 150000, 0}, {"  42  ", 42, 0},     {"12.5", 12, -2},
      {"-12.5", -12, -2},    {"3000000000", 2147483647, -1}, {"-3000000000", -2147483647, -1},
      {"abc", 0, -3},        {"", 0, 0},           {"    ", 0, 0},
      // every int is exact, not rounded to the 24 bits of a real
      {"123456789", 123456789, 0},   {"16777217", 16777217, 0},    {"2147483647", 2147483647, 0},
      {"-2147483647", -2147483647, 0}, {"2147483648", 2147483647, -1}, {"2147483647.5", 2147483647, -1},
      {"1.23456789E8", 123456789, 0}, {"123456789.5", 123456789, -2}, {"1E999", 2147483647, -1},
  };
  for (const auto& c : cases) {
    int status = 99;
    EXPECT_EQ(ks::TEXT_TO_INT(c.text, status), c.int_value) << "'" << c.text << "'";
    EXPECT_EQ(status, c.int_status) << "'" << c.text << "'";
  }
  int status = 0;
  EXPECT_FLOAT_EQ(ks::TEXT_TO_REAL("2.5", status), 2.5f);
  EXPECT_EQ(status, 0);
  ks::TEXT_TO_INT("1x5", status);  // holds a digit but is no number: the read's error number
  EXPECT_GT(status, 0);
}

TEST(Dates, DigitsTextTimeAndConversion) {
  std::string d(11, ' ');
  ks::DATE_CONVERT("20201005", d);
  EXPECT_EQ(d, "05-OCT-2020");
  ks::DATE_CONVERT("19991231", d);
  EXPECT_EQ(d, "31-DEC-1999");
  // The texts are sized beforehand to the layouts they receive: eight digits, DD-MMM-YYYY and
  // HH:MM:SS.
  std::string digits(8, ' '), text(11, ' '), time(8, ' ');
  ks::DATE_DIGITS(digits);
  ks::DATE_TEXT(text);
  ks::TIME_TEXT(time);
  // The leading 20 is literal in both patterns, so these checks hold for the years 2000 to 2099.
  EXPECT_TRUE(has_layout(digits, "20999999")) << digits;
  EXPECT_TRUE(has_layout(text, "99-AAA-2099")) << text;
  std::string expect(11, ' ');
  ks::DATE_CONVERT(digits, expect);
  EXPECT_EQ(text, expect);
  EXPECT_TRUE(has_layout(time, "99:99:99")) << time;
  // Comparing as text works because the hour has two digits with a leading zero.
  EXPECT_LT(time.substr(0, 2), "24");
}

TEST(CpuTime, HundredthsAgainstAReference) {
  int start = 0;
  // The argument is a reference on entry and the time used since then on return. Entering with 0
  // therefore yields the total so far.
  ks::CPU_TIME(start);
  // volatile stops the compiler from dropping the loop, which would leave no processor time to
  // measure.
  volatile double x = 0;
  for (int i = 0; i < 30000000; ++i) x = x + 1e-9 * i;
  // Hands the first reading in as the reference, so the call below returns just what the loop
  // took.
  int used = start;
  ks::CPU_TIME(used);
  EXPECT_GE(start, 0);
  EXPECT_GT(used, 0);   // the loop takes several hundredths
  EXPECT_LT(used, 2000);
}

TEST(PlatformFacts, CachedAndFitted) {
  // Clears the cached facts, so the names below are looked up afresh and not taken from an earlier
  // test.
  ks::platform_facts = {};
  std::string host(256, ' ');
  ks::COMPUTER_NAME(host);
  char buf[256] = {};
  gethostname(buf, sizeof buf - 1);
  // The stored host name is limited to 49 characters, so the system's answer is cut to that before
  // comparing.
  EXPECT_EQ(std::string(buf).substr(0, 49), host.substr(0, host.find_last_not_of(' ') + 1));
  std::string user(30, ' ');
  ks::USER_NAME(user);
  EXPECT_NE(user.find_first_not_of(' '), std::string::npos);
  std::string acct(10, 'x');
  ks::ACCOUNT_TEXT(acct);
  EXPECT_EQ(acct, std::string(10, ' '));
  std::string os(80, ' ');
  ks::OS_VERSION(os);
  EXPECT_EQ(os.substr(0, 6), "Linux ");
  // The two start values differ, so the equality below cannot come from a call that wrote nothing.
  // Clearing the cache between the calls forces the number to be worked out a second time.
  int m1 = -1, m2 = -2;
  ks::MACHINE_ID(m1);
  ks::platform_facts = {};
  ks::MACHINE_ID(m2);
  EXPECT_EQ(m1, m2);  // derived from the host, not from the process
  EXPECT_GE(m1, 0);
  EXPECT_EQ(ks::GET_PID(), static_cast<int>(getpid()));
  const auto cwd = ks::CURRENT_DIRECTORY();
  ASSERT_TRUE(cwd.has_value());
  EXPECT_EQ(*cwd, std::string(getcwd(buf, sizeof buf)));

  setenv("KELVO_TEST_ENV", "some value", 1);
  std::string v(4, 'x');
  ks::GET_ENV("KELVO_TEST_ENV", v);
  // The value is cut to the length of the receiving text, here 4. An unset variable and an
  // 80-character name both blank the field.
  EXPECT_EQ(v, "some");
  ks::GET_ENV("KELVO_TEST_UNSET_ENV", v);
  EXPECT_EQ(v, "    ");
  ks::GET_ENV(std::string(80, 'A'), v);
  EXPECT_EQ(v, "    ");
}

TEST(IoErrorText, RowsFallbackAndShortFields) {
  std::string t(72, ' ');
  // The number is right-aligned in six columns and followed by a colon. The 21 characters checked
  // first and the 51 blanks after them fill the field of 72.
  ks::IO_ERROR_TEXT(29, t);
  EXPECT_EQ(t.substr(0, 21), "    29:FILE NOT FOUND");
  EXPECT_EQ(t.substr(21), std::string(51, ' '));
  ks::IO_ERROR_TEXT(600, t);
  EXPECT_EQ(t.substr(0, 25), "   600:ACCESS NOT ALLOWED");
  ks::IO_ERROR_TEXT(616, t);
  EXPECT_EQ(t.substr(0, 30), "   616:INVALID NUMBER IN INPUT");
  ks::IO_ERROR_TEXT(99, t);
  EXPECT_EQ(t.substr(0, 36), "OPERATING SYSTEM MESSAGE NO.:     99");
  // The fallback text takes exactly 30 characters up to the number, so a field of 30 loses the
  // number itself. No error is raised for a short field.
  std::string s(30, 'x');
  ks::IO_ERROR_TEXT(99, s);
  EXPECT_EQ(s, "OPERATING SYSTEM MESSAGE NO.: ");
  std::string c(10, ' ');
  ks::IO_ERROR_TEXT(24, c);
  EXPECT_EQ(c, "    24:END");
  ks::IO_ERROR_TEXT(58, t);  // a number between rows has no row of its own
  EXPECT_EQ(t.substr(0, 29), "OPERATING SYSTEM MESSAGE NO.:");
}
