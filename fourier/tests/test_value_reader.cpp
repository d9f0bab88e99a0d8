// The free-format reader of the solver's result files: a value passed over gives the status its
// conversion gives, whatever its form, and leaves the reader where the conversion leaves it.
#include <cstring>
#include <string>
#include <vector>

#include "fourier/tests/fourier_fixture.hpp"
#include "fourier/value_reader.hpp"

namespace kelvo::fourier::test {
namespace {

constexpr int kUnit = 31;

void open_old(const std::string& name) {
  fio::OpenSpec spec;
  spec.file = name;
  spec.status = "OLD";
  spec.action = "READ";
  spec.form = "FORMATTED";
  ASSERT_EQ(fio::OPEN(kUnit, spec), 0);
}

// What a reader meets after its first value, read with next() or passed over with skip().
struct Outcome {
  int first = 0;
  int second = 0;
  float value = 0;
};

Outcome read_file(const std::string& name, bool skip_first) {
  Outcome o;
  open_old(name);
  ValueReader in(kUnit);
  float v = -1;
  o.first = skip_first ? in.skip() : in.next(v);
  o.second = in.next(o.value);
  (void)fio::CLOSE(kUnit);
  return o;
}

// Tokens of every kind a result file may hold, and the layouts of a token and the value 4.25.
std::vector<std::string> tokens() {
  return {// plain forms, only scanned
          "1.234567E+02", "-1.234567E-02", "+5", "0.000000E+00", "12345.678", "1.", ".5", "5.E5", "1e5", "-0",
          "1e20", "123456789012",
          // forms that go through the conversion: valid ones
          "1.0D0", "3*2.5", "1e21", "1E+30", "1234567890123.5", "1E-60", "NaN", "Inf", "1E+99", "1e100",
          // and ones that are no number
          "1.5E", "1-2", "abc", "+-1", "1.2.3", "1.0x", "-", ".", "E5", "1e+", "1e5.0", "0x10"};
}
std::vector<std::string> layouts(const std::string& token) {
  return {std::string("  ") + token + "  4.25 \n", token + "\n4.25\n", std::string(",") + token + ",4.25\n",
          "\t" + token + "\r\n 4.25\n",
          // a long line: the token is scanned with the 16 characters after it on its line
          std::string(" ") + token + "  4.25" + std::string(40, ' ') + "9.5 \n"};
}

using ValueReaderTest = InScratchDir;

TEST_F(ValueReaderTest, PassingOverAValueChecksItAsItsConversionDoes) {
  for (const std::string& token : tokens())
    for (const std::string& layout : layouts(token)) {
      SCOPED_TRACE("token '" + token + "' in '" + layout + "'");
      spit("values.txt", layout);
      const Outcome read = read_file("values.txt", false);
      const Outcome passed = read_file("values.txt", true);
      EXPECT_EQ(passed.first, read.first);
      EXPECT_EQ(passed.second, read.second);
      if (read.second == 0) {
        EXPECT_EQ(passed.value, read.value);
      }
    }
}

TEST_F(ValueReaderTest, ARecordReadsItsValuesAsNextDoesOneByOne) {
  // a record of the token and 4.25 against two calls of next(): the same status, the same
  // values up to the first failure; then a second record shows where each left the file
  for (const std::string& token : tokens())
    for (const std::string& layout : layouts(token)) {
      SCOPED_TRACE("token '" + token + "' in '" + layout + "'");
      spit("values.txt", layout + " 7.5 8.5\n");
      open_old("values.txt");
      std::vector<float> one_by_one(2, -1.0f);
      int by_next = 0;
      {
        ValueReader in(kUnit);
        for (float& x : one_by_one)
          if (by_next == 0) by_next = in.next(x);
      }
      (void)fio::CLOSE(kUnit);
      open_old("values.txt");
      ValueReader in(kUnit);
      std::vector<float> whole(2, -1.0f), next_record(2, -1.0f);
      EXPECT_EQ(in.record(whole), by_next);
      // compared bit for bit (a NaN is read as a NaN)
      if (by_next == 0) {
        EXPECT_EQ(std::memcmp(whole.data(), one_by_one.data(), 2 * sizeof(float)), 0);
        EXPECT_EQ(in.record(next_record), 0);
        EXPECT_EQ(next_record, (std::vector<float>{7.5f, 8.5f}));
      } else {
        EXPECT_EQ(std::memcmp(whole.data(), one_by_one.data(), sizeof(float)), 0);
      }
      (void)fio::CLOSE(kUnit);
    }
}

TEST_F(ValueReaderTest, APassedRecordEndsWhereAReadOneEnds) {
  // records of three values over lines, with text after the last value of a record, a record
  // cut short by the end of the file, and one with a token that is no number
  struct Case {
    std::string name, text;
  };
  const std::vector<Case> cases = {
      {"over lines", " 1.0 2.0\n 3.0 junk after the record\n 4.0 5.0 6.0\n 7.0\n 8.0\n 9.0\n"},
      {"cut short", " 1.0 2.0 3.0\n 4.0\n"},
      {"no number", " 1.0 2.0 3.0\n 4.0 x5 6.0\n 7.0 8.0 9.0\n"},
      {"blank lines", "\n\n 1.0\n\n 2.0 3.0\n 4.0 5.0 6.0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    spit("records.txt", c.text);
    std::vector<int> read_status, passed_status;
    std::vector<float> after_read, after_pass;
    for (bool pass : {false, true}) {
      open_old("records.txt");
      ValueReader in(kUnit);
      std::vector<int>& status = pass ? passed_status : read_status;
      std::vector<float>& values = pass ? after_pass : after_read;
      // every other record passed over, the others read: the values read show the position
      for (int r = 0; r < 4; ++r) {
        std::vector<float> v(3, -1.0f);
        status.push_back(pass && r % 2 == 0 ? in.skip_record(3) : in.record(v));
        if (!(pass && r % 2 == 0)) values.insert(values.end(), v.begin(), v.end());
      }
      (void)fio::CLOSE(kUnit);
    }
    EXPECT_EQ(passed_status, read_status);
    // the records read in both runs (the odd ones) hold the same values
    ASSERT_EQ(after_read.size(), 12u);
    ASSERT_EQ(after_pass.size(), 6u);
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(after_pass[i], after_read[3 + i]);
      EXPECT_EQ(after_pass[3 + i], after_read[9 + i]);
    }
  }
}

TEST_F(ValueReaderTest, PassingOverManyValuesOfALongLineStopsWhereReadingThemStops) {
  // lines of many values (all the tokens, with one and with two blanks, commas and tabs
  // between them, over short and long lines): passing over k values and then reading one gives
  // the status and the value that reading all k + 1 gives, for every k
  std::vector<std::string> lines;
  for (const char* gap : {" ", "  ", ",", " ,\t", "      "}) {
    std::string all, plain;
    for (const std::string& token : tokens()) all += gap + token;
    for (int i = 0; i < 40; ++i) plain += gap + std::to_string(i) + ".125E" + (i % 2 != 0 ? "-0" : "+") + std::to_string(i % 21);
    lines.push_back(all + "\n 1.5\n");
    lines.push_back(plain + "\n" + plain + "\n");
  }
  for (const std::string& text : lines) {
    spit("values.txt", text);
    for (int k = 0; k < 90; ++k) {
      SCOPED_TRACE("k = " + std::to_string(k) + " in '" + text + "'");
      int read_status = 0, passed_status = 0;
      float read = -1, passed = -1;
      open_old("values.txt");
      {
        ValueReader in(kUnit);
        for (int i = 0; i <= k && read_status == 0; ++i) read_status = in.next(read);
      }
      (void)fio::CLOSE(kUnit);
      open_old("values.txt");
      {
        ValueReader in(kUnit);
        passed_status = in.skip(k);
        if (passed_status == 0) passed_status = in.next(passed);
      }
      (void)fio::CLOSE(kUnit);
      EXPECT_EQ(passed_status, read_status);
      if (read_status == 0) {
        EXPECT_EQ(std::memcmp(&passed, &read, sizeof(float)), 0);
      }
    }
  }
}

}  // namespace
}  // namespace kelvo::fourier::test
