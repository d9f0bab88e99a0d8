// The record writer of the load files: line layout and padding against gfortran writing the
// same lines, gfortran reading the unformatted records, the muted state and a failing write.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <numeric>
#include <string>
#include <vector>

#include "database/tests/test_support.hpp"
#include "platform/fio.hpp"
#include "platform/tests/test_format_support.hpp"
#include "stru/ktf_record.hpp"
#include "stru/tests/load_file_support.hpp"

namespace kelvo::stru {
namespace {

namespace fs = std::filesystem;
namespace ft = fio::format_testing;
using database::testing::file_lines;
using database::testing::fresh_dir;

// Shared by all tests here, so each has to close it before the next one opens it.
constexpr int kUnit = 43;

struct Record {
  std::string name;
  std::vector<float> values;   // count = values.size()
};

// IEND with one value, a record of 16 and one of 5 values, with edge values.
std::vector<Record> records() {
  // Four full lines, so a record without padding. Among the plain values stand a negative zero,
  // the largest float and the smallest normal one, where a sign, an exponent or the last digits
  // are easily lost.
  std::vector<float> sixteen(16);
  std::iota(sixteen.begin(), sixteen.end(), -7.25F);
  sixteen[3] = -0.0F;
  sixteen[9] = 3.4028235e38F;
  sixteen[12] = 1.17549435e-38F;
  return {{"IEND", {0.0F}}, {"BEUSLO", sixteen}, {"BNLOAD", {1.0F, 0.1F, -123456.79F, 9.99999944e-11F, 65504.0F}}};
}

// A failed ASSERT leaves this helper and not the test that called it.
void open_unit(const fs::path& file, const std::string& form) { ASSERT_TRUE(testing::open_new(kUnit, file, form)); }

// Writes the records; returns the line counter.
int write_all(const fs::path& file, bool formatted) {
  open_unit(file, formatted ? "FORMATTED" : "UNFORMATTED");
  int lines = 0;
  for (const Record& r : records()) {
    std::vector<float> buffer = r.values;
    // Rounds up to whole lines of four: 1 becomes 4, 5 becomes 8 and 16 stays. The writer is
    // expected to put zeros over the 99s, so a value left in the padding shows in the file.
    buffer.resize((buffer.size() + 3) / 4 * 4, 99.0F);   // room for the padding, not yet zero
    int status = -1;
    // Receives the true number of values and not the buffer's size. The line counter is added to
    // by each call: 1, then 5, then 7.
    PUT_KTF_RECORD(kUnit, formatted, r.name, buffer, static_cast<int>(r.values.size()), lines, status);
    EXPECT_EQ(status, 0) << r.name;
  }
  EXPECT_EQ(fio::CLOSE(kUnit), 0);
  return lines;
}

TEST(KtfRecord, FormattedLinesAreThoseGfortranWrites) {
  KELVO_NEED_GFORTRAN();
  const fs::path dir = fresh_dir("ktf_formatted");
  EXPECT_EQ(write_all(dir / "ours.fem", true), 1 + 4 + 2);
  // The same lines by gfortran: padded values as literal bit patterns.
  std::string src = "program w\n  implicit none\n  open(10, file='" + (dir / "theirs.fem").string() + "')\n";
  for (const Record& r : records()) {
    std::vector<float> v = r.values;
    v.resize((v.size() + 3) / 4 * 4, 0.0F);
    for (std::size_t i = 0; i < v.size(); i += 4) {
      // The name stands on the first line of a record; its continuation lines have eight blanks
      // there.
      std::string name = i == 0 ? r.name : "";
      name.resize(8, ' ');   // the record name as a CHARACTER*8 variable
      src += "  write(10, '(A8,4E16.8)') " + ft::f_chars(name);
      for (std::size_t k = i; k < i + 4; ++k) src += ", " + ft::f_real(v[k]);
      src += "\n";
    }
  }
  src += "  close(10)\nend program\n";
  std::string out;
  ASSERT_EQ(ft::run_fortran("ktf_write", src, out), "");
  const auto ours = file_lines(dir / "ours.fem"), theirs = file_lines(dir / "theirs.fem");
  // Ends the test before the indexing below if lines are missing.
  ASSERT_EQ(ours.size(), 7U);
  EXPECT_EQ(ours, theirs);
  EXPECT_EQ(ours[0], "IEND      0.00000000E+00  0.00000000E+00  0.00000000E+00  0.00000000E+00");
  // The second lines onward of BEUSLO (2 to 4) and of BNLOAD (6), counted from 0.
  for (int i : {2, 3, 4, 6}) EXPECT_EQ(ours[static_cast<std::size_t>(i)].substr(0, 8), "        ") << i;
}

TEST(KtfRecord, GfortranReadsTheUnformattedRecords) {
  KELVO_NEED_GFORTRAN();
  const fs::path dir = fresh_dir("ktf_unformatted");
  EXPECT_EQ(write_all(dir / "ours.ktu", false), 7);
  // Each line of four values is an unformatted record of its own, with the name in front; the loop
  // ends at the first failing read, the end of the file.
  const std::string src = R"(program r
  implicit none
  character(len=8) :: name
  real :: a(4)
  integer :: ios
  open(10, file=')" + (dir / "ours.ktu").string() + R"(', form='unformatted', status='old')
  do
    read(10, iostat=ios) name, a
    if (ios /= 0) exit
    write(*, '(A8,4(1X,Z8.8))') name, transfer(a, [0, 0, 0, 0])
  end do
end program
)";
  std::string out;
  ASSERT_EQ(ft::run_fortran("ktf_read", src, out), "");
  std::vector<std::string> want;
  for (const Record& r : records()) {
    std::vector<float> v = r.values;
    v.resize((v.size() + 3) / 4 * 4, 0.0F);
    for (std::size_t i = 0; i < v.size(); i += 4) {
      std::string line = i == 0 ? r.name : "";
      line.resize(8, ' ');
      for (std::size_t k = i; k < i + 4; ++k) {
        char hex[16];
        // Comparing bit patterns catches what a comparison of values would miss: a negative zero
        // is 80000000 and equals 0 as a number.
        std::snprintf(hex, sizeof hex, " %08X", std::bit_cast<std::uint32_t>(v[k]));
        line += hex;
      }
      want.push_back(line);
    }
  }
  EXPECT_EQ(ft::split_lines(out), want);
}

TEST(KtfRecord, MutedBetweenUnitMinusOneAndMinusTwo) {
  const fs::path file = fresh_dir("ktf_muted") / "muted.fem";
  open_unit(file, "FORMATTED");
  int lines = 0, status = -1;
  std::vector<float> v = {1, 2, 3, 4, 5, 0, 0, 0};
  // Unit -1 mutes the writer and -2 lets it write again; neither puts out a line. The state
  // outlives the call, so a -1 without its -2 would silence the records of later tests too.
  PUT_KTF_RECORD(-1, true, "", v, 0, lines, status);
  EXPECT_EQ(status, 0);
  for (int i = 0; i < 3; ++i) PUT_KTF_RECORD(kUnit, true, "BEUSLO", v, 5, lines, status);
  PUT_KTF_RECORD(-2, true, "", v, 0, lines, status);
  // The three muted records would have been two lines each; muted records must not be counted
  // either.
  EXPECT_EQ(lines, 0);
  PUT_KTF_RECORD(kUnit, true, "IEND", v, 1, lines, status);
  EXPECT_EQ(lines, 1);
  ASSERT_EQ(fio::CLOSE(kUnit), 0);
  const auto got = file_lines(file);
  ASSERT_EQ(got.size(), 1U);
  EXPECT_EQ(got[0].substr(0, 8), "IEND    ");
}

TEST(KtfRecord, FailingWriteEndsTheRecordWithItsStatus) {
  // A unit opened for reading makes the very first line fail, so the counter stays at 0 although
  // the record would have two lines.
  ASSERT_TRUE(testing::open_read_only(kUnit, "ktf_fail"));
  int lines = 0, status = 0;
  std::vector<float> v(8, 1.0F);
  PUT_KTF_RECORD(kUnit, true, "BEUSLO", v, 8, lines, status);
  EXPECT_NE(status, 0);
  EXPECT_EQ(lines, 0);
  ASSERT_EQ(fio::CLOSE(kUnit), 0);
}

}  // namespace
}  // namespace kelvo::stru
