// Journal names, the records of .jou2 written and read back, and damaged files.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>

#include "platform/fio.hpp"
#include "panel_model/journals.hpp"

namespace kelvo::panel_model {
namespace {

namespace fs = std::filesystem;

// Runs each test in a directory of its own, named after suite and test and emptied beforehand,
// because the tests open their journals with status NEW, which needs a file that does not exist
// yet. The old working directory is restored afterwards, while the test directory and its files
// stay on disk.
class Journals : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    old_ = fs::current_path();
    dir_ = old_ / (std::string(info->test_suite_name()) + "." + info->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::current_path(dir_);
  }
  void TearDown() override {
    // A failed ASSERT leaves a test before its CLOSE. Closing everything here frees unit 12 for
    // the next test.
    fio::close_all_units();
    fs::current_path(old_);
  }
  // Unformatted sequential files frame each record with a 4-byte length before and after the data.
  // The file sizes and cuts in the tests below count on these 8 extra bytes.
  static int open(int unit, const std::string& file, const std::string& status) {
    fio::OpenSpec spec;
    spec.file = file;
    spec.status = status;
    spec.form = "UNFORMATTED";
    return fio::OPEN(unit, spec);
  }
  fs::path dir_, old_;
};

// The number in the name is j + 4 in two digits, so j = 1 gives jou05 and j = 95 gives jou99.
// Beyond that two digits no longer suffice, and j = 96, like j = 0, gives an empty name. Trailing
// blanks of the prefix are dropped before the extension is added.
TEST_F(Journals, NamesFollowThePrefix) {
  struct Case {
    const char* prefix;
    int j;
    const char* name;
  };
  for (const Case& c : {Case{"run", 1, "run.jou05"}, Case{"run   ", 2, "run.jou06"}, Case{"a/b", 5, "a/b.jou09"},
                        Case{"run", 6, "run.jou10"}, Case{"run", 95, "run.jou99"}, Case{"run", 96, ""},
                        Case{"run", 0, ""}})
    EXPECT_EQ(filter_file_name(c.prefix, c.j), c.name) << c.prefix << " " << c.j;
  EXPECT_EQ(journal_name("run  ", ".jou1a"), "run.jou1a");
}

// Comparing bit patterns instead of floats tells 0 from -0 and makes a NaN equal to itself, so a
// match means the stored bytes are identical.
std::vector<std::uint32_t> bits(const FArray<float, 2>& a) {
  std::vector<std::uint32_t> b;
  for (float v : a) b.push_back(std::bit_cast<std::uint32_t>(v));
  return b;
}

// Edge values of single precision in a 3 x 3 system, in column order.
FArray<float, 2> edge_matrix(float shift) {
  FArray<float, 2> a(3, 3);
  const float v[9] = {-0.0f, 1e-38f, 3.4e38f, -1.0f, std::numeric_limits<float>::denorm_min(), 0.5f, 7.0f, -2.5f, 1.0f};
  // Fills the storage directly, where columns are contiguous: k = 5 is element (3,2) and k = 7 is
  // element (2,3).
  for (int k = 0; k < 9; ++k) a.data()[k] = v[k] + shift;
  return a;
}

// The order of the writes is the order read_jou2 relies on: symmetric matrix, its pivots,
// antisymmetric matrix, its pivots, filter list. Pivots are present only for infinvs above 0 and
// the second matrix only for a nonzero isym. None of these switches is written to the file here,
// so the reader must be given the same values as the writer.
TEST_F(Journals, MatrixJournalRoundTripKeepsEveryBit) {
  struct Case {
    const char* name;
    int isym, infinvs;
    bool filters;
    std::vector<std::string> names;
  };
  const Case cases[] = {{"full_lu", 0, 1, false, {}},
                        {"half_lu_filters", 1, 1, true, {"run.jou05", "run.jou06"}},
                        {"half_inverse_no_sheet", 1, 0, true, {}},
                        {"full_product", 0, -1, false, {}}};
  for (const Case& c : cases) {
    const std::string file = std::string(c.name) + ".jou2";
    const FArray<float, 2> s = edge_matrix(0.0f), a = edge_matrix(0.25f);
    // Pivots are 1-based row numbers up to the order 3 of the matrix. Repeated values are legal,
    // as in 3, 2, 3.
    const std::vector<int> ps = {3, 2, 3}, pa = {1, 3, 3};
    ASSERT_EQ(open(12, file, "NEW"), 0);
    ASSERT_EQ(write_matrix_record(12, s), 0);
    if (c.infinvs > 0) {
      ASSERT_EQ(write_int_record(12, ps), 0);
    }
    if (c.isym) {
      ASSERT_EQ(write_matrix_record(12, a), 0);
      if (c.infinvs > 0) {
        ASSERT_EQ(write_int_record(12, pa), 0);
      }
    }
    if (c.filters) {
      ASSERT_EQ(write_filter_list(12, c.names), 0);
    }
    ASSERT_EQ(fio::CLOSE(12), 0);

    ASSERT_EQ(open(12, file, "OLD"), 0);
    Jou2Contents back;
    std::string message;
    ASSERT_EQ(read_jou2(12, 3, c.isym, c.infinvs, c.filters, back, message), 0) << c.name << ": " << message;
    (void)fio::CLOSE(12);
    EXPECT_EQ(bits(back.sym.matrix), bits(s)) << c.name;
    EXPECT_EQ(back.sym.pivots, c.infinvs > 0 ? ps : std::vector<int>{}) << c.name;
    if (c.isym) {
      EXPECT_EQ(bits(back.anti.matrix), bits(a)) << c.name;
      EXPECT_EQ(back.anti.pivots, c.infinvs > 0 ? pa : std::vector<int>{}) << c.name;
    }
    // half_inverse_no_sheet writes a filter list without names. It must read back as present but
    // empty, which is not the same as a file without a list.
    EXPECT_EQ(back.has_filters, c.filters);
    EXPECT_EQ(back.filters, c.names) << c.name;
    // the comparison sees one ulp
    back.sym.matrix(2, 3) = std::nextafter(back.sym.matrix(2, 3), INFINITY);
    EXPECT_NE(bits(back.sym.matrix), bits(s));
  }
}

TEST_F(Journals, DamagedMatrixJournalsEndWithAStatus) {
  const FArray<float, 2> s = edge_matrix(0.0f);
  struct Case {
    const char* name;
    std::function<void()> write;  // writes unit 12
    int n, infinvs;
    bool cut = false;  // the last record cut short, as a stopped writer leaves it
  };
  // A system of order 3 needs a record of exactly 9 values, so 8 and 10 both fail. Pivot 4 has the
  // right record length and fails only by its range, 1 to 3. The empty case has no record at all,
  // and its infinvs of 0 rules out pivots as the cause.
  const Case cases[] = {
      {"too_short", [&] { (void)write_real_record(12, std::vector<float>(8, 1.0f)); }, 3, 1},
      {"too_long", [&] { (void)write_real_record(12, std::vector<float>(10, 1.0f)); }, 3, 1},
      {"no_pivots", [&] { (void)write_matrix_record(12, s); }, 3, 1},
      {"pivot_out_of_range",
       [&] {
         (void)write_matrix_record(12, s);
         (void)write_int_record(12, std::vector<int>{1, 4, 3});
       },
       3, 1},
      {"empty", [] {}, 3, 0},
      {"cut", [&] { (void)write_matrix_record(12, s); }, 3, 0, true},
  };
  for (const Case& c : cases) {
    const std::string file = std::string(c.name) + ".jou2";
    ASSERT_EQ(open(12, file, "NEW"), 0);
    c.write();
    ASSERT_EQ(fio::CLOSE(12), 0);
    // a truncated last record as a crash leaves it
    if (c.cut) fs::resize_file(file, fs::file_size(file) - 6);
    ASSERT_EQ(open(12, file, "OLD"), 0);
    Jou2Contents back;
    std::string message;
    EXPECT_NE(read_jou2(12, c.n, 0, c.infinvs, false, back, message), 0) << c.name;
    EXPECT_FALSE(message.empty()) << c.name;
    (void)fio::CLOSE(12);
  }
}

// A record holding NaN or an infinity is refused whole: the journal gets nothing of it.
TEST_F(Journals, NonFiniteRecordsAreRefusedAndNothingIsWritten) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    float bad;
    bool matrix;
  };
  for (const Case& c : {Case{"nan_row", nan, false}, Case{"inf_row", inf, false}, Case{"minus_inf_row", -inf, false},
                        Case{"nan_matrix", nan, true}, Case{"inf_matrix", inf, true}}) {
    const std::string file = std::string(c.name) + ".jou";
    ASSERT_EQ(open(12, file, "NEW"), 0);
    FArray<float, 2> a = edge_matrix(0.0f);
    a(3, 2) = c.bad;
    const std::vector<float> row = {1.0f, c.bad, 3.0f};
    const int status = c.matrix ? write_matrix_record(12, a) : write_real_record(12, row);
    EXPECT_EQ(status, JOU_NOT_FINITE) << c.name;
    // the edge values themselves (largest finite, denormals, -0) are written
    EXPECT_EQ(write_matrix_record(12, edge_matrix(0.0f)), 0) << c.name;
    ASSERT_EQ(fio::CLOSE(12), 0);
    // Exactly one record of 9 values and its two 4-byte lengths, 44 bytes: any trace of the
    // refused record would make the file longer.
    EXPECT_EQ(fs::file_size(file), 9 * sizeof(float) + 8) << c.name;
  }
}

// Counts that would size an allocation are checked first: a damaged filter count or an
// unknown count no memory can hold ends with a status and a message, never an abort.
TEST_F(Journals, CountsAreCheckedBeforeAnythingIsAllocated) {
  const FArray<float, 2> s = edge_matrix(0.0f);
  struct Case {
    const char* name;
    int n, filter_count;
  };
  // The first three cases have a valid order and a bad filter count; the last three fail by the
  // order itself. An order of 1500000000 would need 2.25e18 values, or 9e18 bytes, far more than
  // any memory.
  for (const Case& c : {Case{"filter_count_2e9", 3, 2000000000}, Case{"filter_count_96", 3, MAX_FILTER_FILES + 1},
                        Case{"negative_filter_count", 3, -1}, Case{"no_unknowns", 0, 0},
                        Case{"negative_unknowns", -5, 0}, Case{"beyond_any_memory", 1500000000, 0}}) {
    const std::string file = std::string(c.name) + ".jou2";
    ASSERT_EQ(open(12, file, "NEW"), 0);
    ASSERT_EQ(write_matrix_record(12, s), 0);
    // Takes the place of the filter list: a count with no names behind it. With infinvs 0 no pivot
    // record is expected between it and the matrix.
    ASSERT_EQ(write_int_record(12, std::vector<int>{c.filter_count}), 0);
    ASSERT_EQ(fio::CLOSE(12), 0);
    ASSERT_EQ(open(12, file, "OLD"), 0);
    Jou2Contents back;
    std::string message;
    EXPECT_EQ(read_jou2(12, c.n, 0, 0, true, back, message), -3) << c.name;
    EXPECT_FALSE(message.empty()) << c.name;
    EXPECT_TRUE(back.filters.empty()) << c.name;
    (void)fio::CLOSE(12);
  }
  // the largest filter count that can be named still reads
  ASSERT_EQ(open(12, "most_filters.jou2", "NEW"), 0);
  ASSERT_EQ(write_matrix_record(12, s), 0);
  std::vector<std::string> names;
  // Runs from run.jou05 to run.jou99, which uses up the two-digit numbers.
  for (int j = 1; j <= MAX_FILTER_FILES; ++j) names.push_back(filter_file_name("run", j));
  ASSERT_EQ(write_filter_list(12, names), 0);
  ASSERT_EQ(fio::CLOSE(12), 0);
  ASSERT_EQ(open(12, "most_filters.jou2", "OLD"), 0);
  Jou2Contents back;
  std::string message;
  EXPECT_EQ(read_jou2(12, 3, 0, 0, true, back, message), 0) << message;
  EXPECT_EQ(back.filters, names);
}

}  // namespace
}  // namespace kelvo::panel_model
