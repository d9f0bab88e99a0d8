// Text animation files to binary: layout, empty and failed conversions, and the end of a run
// that keeps every text file whose conversion did not complete.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>

#include "solver/files/convert_animation.hpp"
#include "solver/core/tests/solver_fixture.hpp"

namespace kelvo::solver {
namespace {

using test::slurp;
using test::spit;
namespace fs = std::filesystem;

// Checks the conversion of text animation files to binary by writing small inputs to a scratch
// folder, converting them and reading back the result and convert.log. Binary files are compared
// as 32-bit words, which words_of copies out of the bytes, dropping an incomplete word at the end.
// The first tests convert single files, in good and failing cases; the last one runs the list of
// seven conversions as the end of a run does.
std::vector<std::uint32_t> words_of(const std::string& bytes) {
  std::vector<std::uint32_t> w(bytes.size() / 4);
  std::memcpy(w.data(), bytes.data(), w.size() * 4);
  return w;
}

class ConvertAnimation : public test::InScratchDir {};

TEST_F(ConvertAnimation, HeaderThenTheRecordsAsFloat32) {
  const float v[12] = {1.5f, -2.25f, 3e-5f, 4e7f, 0.1f, -0.0f, 7.0f, 8.125f, 9.0f, -1e-30f, 11.0f, 12.5f};
 // free form: a record's values may spread over lines
  const std::string text = " 2   2\n 1.5 -2.25 3E-05\n 4E+07 0.1 -0.0\n 7 8.125 9\n -1e-30 11.0 +12.5\n";
  spit("incwave.vec", text);
  ASSERT_TRUE(convert_vec_to_binary("incwave.vec", "run_incwave.vec", 3));
  const auto w = words_of(slurp("run_incwave.vec"));
  // Three header words, then 2 records of 2 items with 3 values each: 3 + 12 = 15.
  ASSERT_EQ(w.size(), 15u);
  EXPECT_EQ(w[0], 1u);
  EXPECT_EQ(w[1], 2u);
  EXPECT_EQ(w[2], 2u);
  // Bit patterns are compared because a float comparison would accept 0.0 in place of -0.0.
  for (int i = 0; i < 12; ++i) EXPECT_EQ(w[3 + i], std::bit_cast<std::uint32_t>(v[i])) << i;
  EXPECT_EQ(slurp("convert.log"), "");
}

// The fixed-width records of the text animation: a negative value's field touches the field
// before it, and still reads as a number of its own.
TEST_F(ConvertAnimation, TouchingFixedWidthFields) {
  // Each value fills 12 characters, so the minus signs of the second and third follow the previous
  // exponent with no blank between; splitting at blanks alone would fail here.
  spit("radpres.scl", "       1       4\n 0.15000E+01-0.22500E+01-0.30000E-04 0.40000E+08\n");
  ASSERT_TRUE(convert_vec_to_binary("radpres.scl", "run_radpres.scl", 1));
  const auto w = words_of(slurp("run_radpres.scl"));
  // Three header words and 1 record of 4 items with one value each.
  ASSERT_EQ(w.size(), 7u);
  const float v[4] = {1.5f, -2.25f, -3e-5f, 4e7f};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(w[3 + i], std::bit_cast<std::uint32_t>(v[i])) << i;
}

// Zero records count as success, and the output is created without even the header words.
TEST_F(ConvertAnimation, NoRecordsGiveAnEmptyFile) {
  spit("totpres.scl", "0 40\n");
  ASSERT_TRUE(convert_vec_to_binary("totpres.scl", "run_totpres.scl", 1));
  EXPECT_TRUE(fs::exists("run_totpres.scl"));
  EXPECT_EQ(slurp("run_totpres.scl"), "");
}

TEST_F(ConvertAnimation, FailuresAreLoggedAndLeaveNoBinaryFile) {
  const struct {
    const char* name;
    const char* text;  // nullptr: no input file
    const char* output;
    const char* log;
  } cases[] = {
      {"missing input", nullptr, "out.vec", "Could not open input file: in.vec\n"},
      {"output in a missing folder", "1 1\n1 2 3\n", "no/such/out.vec", "Could not open output file: no/such/out.vec\n"},
      {"truncated record", "2 2\n1 2 3 4 5 6\n7 8 9 10\n", "out.vec", "Could not read record 2 of input file: in.vec\n"},
      {"bad number", "1 1\n1 2,5 3\n", "out.vec", "Could not read record 1 of input file: in.vec\n"},
      {"no counts", "", "out.vec", "Could not read the record and item counts of input file: in.vec\n"},
  };
  // The log is not removed between cases, so the exact match below also requires that a message of
  // an earlier case does not remain in it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Files of the case before are cleared, so that the missing input is really missing and an old
    // output cannot be taken for a new one; removing an absent file is no error.
    fs::remove("in.vec");
    fs::remove("out.vec");
    if (c.text) spit("in.vec", c.text);
    EXPECT_FALSE(convert_vec_to_binary("in.vec", c.output, 3));
    EXPECT_EQ(slurp("convert.log"), c.log);
    // This holds for the truncated record too, where record 1 reads well and the failure comes
    // only at record 2, with 4 of its 6 values present.
    EXPECT_FALSE(fs::exists(c.output));
  }
}

TEST_F(ConvertAnimation, EndOfRunRemovesOnlyConvertedTextFiles) {
  const auto files = animation_conversions("ship");
  ASSERT_EQ(files.size(), 7u);
  EXPECT_EQ(files[0].text, "totwave.vec");
  EXPECT_EQ(files[0].binary, "ship_totwave.vec");
  // The last argument of the conversion, values per item: 3 for this vector file, 1 for the scalar
  // file below.
  EXPECT_EQ(files[0].q, 3);
  EXPECT_EQ(files[6].binary, "ship_velnormal.scl");
  EXPECT_EQ(files[6].q, 1);
  spit("totwave.vec", "1 1\n1 2 3\n");
  spit("radwave.vec", "2 1\n1 2 3\n");  // the second record is missing
  spit("totpres.scl", "1 2\n0.5 0.25\n");
  const auto kept = convert_animation_files(files);
  // Four of the seven text files were never written; they are not reported as kept, only the one
  // that exists and failed is.
  ASSERT_EQ(kept, std::vector<std::string>{"radwave.vec"});
  EXPECT_FALSE(fs::exists("totwave.vec"));
  EXPECT_FALSE(fs::exists("totpres.scl"));
  EXPECT_EQ(slurp("radwave.vec"), "2 1\n1 2 3\n");
  // Three header words and 3 values; the scalar file below has 3 + 2 = 5 words.
  EXPECT_EQ(slurp("ship_totwave.vec").size(), 6u * 4);
  EXPECT_EQ(slurp("ship_totpres.scl").size(), 5u * 4);
  EXPECT_FALSE(fs::exists("ship_radwave.vec"));
  EXPECT_FALSE(fs::exists("ship_incwave.vec"));
}

}  // namespace
}  // namespace kelvo::solver
