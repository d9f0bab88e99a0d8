// The B-spline filter records of .jou2 and the position check of the off-body points.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panel_model/journals.hpp"
#include "platform/fio.hpp"
#include "solver/core/arrays.hpp"
#include "solver/setup/prelim.hpp"
#include "solver/setup/tests/prelim_fixture.hpp"
#include "solver/core/tests/solver_fixture.hpp"

namespace kelvo::solver::test {
namespace {

// The whole listing expected for any filter record that cannot be used; the cases below differ in
// cause but share this text.
const std::vector<std::string> bspline_message = {
    " ERROR: Error in reading data for b-spline", " the error might be in SETUP module that b_filter",
    " is set to be false and in SOLVE b-spline filter ", " is used"};

// Must differ from every count a case passes on purpose, such as the negative count -1.
constexpr int no_override = -999;

// Round trip through .jou2 on unit 33: run writes the records, closes the unit, reopens it for
// reading and calls prelim_read_filters. The results stay in the global arrays for the test to
// inspect.
class PrelimFiltersTest : public InScratchDir {
 protected:
  // Writes the filter records (count and names, or only what `records` keeps) and reads them
  // back with a filter table of `table` entries; the stop status or -1.
  int run(const std::vector<std::string>& names, int records, int table, int count_override = no_override) {
    EXPECT_EQ(open_unformatted(33, "run.jou2", true), 0);
    if (records >= 1) {
      // An override makes the count disagree with the names that follow, which is how the
      // bad-count cases are built.
      const std::vector<int> c{count_override != no_override ? count_override : static_cast<int>(names.size())};
      EXPECT_EQ(pm::write_int_record(33, c), 0);
    }
    if (records >= 2) {
      std::string all;
      // Names are blank-padded to a fixed width and joined into one record. A name longer than
      // JOU_NAME_LEN would make the unsigned difference wrap round.
      for (const auto& n : names) all += n + std::string(pm::JOU_NAME_LEN - n.size(), ' ');
      fio::UWriter w(33);
      w << all;
      EXPECT_EQ(w.finish(), 0);
    }
    EXPECT_EQ(fio::CLOSE(33), 0);
    arrays = {};
    arrays.filter_unit.resize(table);
    // Zeroed so that a slot the reader did not fill can be told from an assigned unit.
    arrays.filter_unit.fill(0);
    return run_with_listing("lis.txt", [&] {
      ASSERT_EQ(open_unformatted(33, "run.jou2", false), 0);
      prelim_read_filters(6, 33, false);
    });
  }
  void TearDown() override {
    (void)fio::CLOSE(6);
    (void)fio::CLOSE(33);
    InScratchDir::TearDown();
  }
};

TEST_F(PrelimFiltersTest, NamesAndUnitsOfTheFilters) {
  ASSERT_EQ(run({"run.jou05", "/abs/path/run.jou06"}, 2, 3), -1);
  const auto& f = arrays.fs_filter;
  EXPECT_EQ(f.filter_files, (std::vector<std::string>{"run.jou05", "/abs/path/run.jou06"}));
  EXPECT_FALSE(f.mem_filter);
  // Just the lower bound and the rising order are fixed, so the units are distinct without tying
  // the test to exact numbers.
  EXPECT_GE(arrays.filter_unit(1), 130);
  EXPECT_GT(arrays.filter_unit(2), arrays.filter_unit(1));
  // Two names in a table of three leave the last slot untouched.
  EXPECT_EQ(arrays.filter_unit(3), 0);
}

TEST_F(PrelimFiltersTest, MissingOrOversizeRecordsStopWithTheBsplineMessage) {
  struct Case {
    std::string name;
    int records, table, count;
  };
  // With two names given, a table of 1 is too small for count 2, and count 3 asks for more text
  // than the record holds. Zero records means that the count itself is missing.
  const std::vector<Case> cases = {
      {"journal written without filters", 0, 3, no_override},
      {"names record missing", 1, 3, no_override},
      {"count above the filter table", 2, 1, no_override},
      {"names record shorter than the count", 2, 4, 3},
      {"negative count", 2, 3, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A stop on bad data ends with status 0, so a plain success test on the status would not
    // reveal it; -1 is what tells a normal return.
    EXPECT_EQ(run({"a.jou05", "b.jou06"}, c.records, c.table, c.count), 0);
    (void)fio::CLOSE(6);
    EXPECT_EQ(lines_of("lis.txt"), bspline_message);
  }
}

// Needs the scratch directory for the listing alone, as the points are passed directly and no
// journal is involved.
class PrelimOffBodyPoints : public InScratchDir {};

TEST_F(PrelimOffBodyPoints, PointsAboveTheSurfaceInLinearRuns) {
  struct Case {
    float z;
    int ilin;
    bool stops;
  };
  // ILIN 0 is the linear run. The limit is strict: z = 0.01 stops, z = 0 passes, and with ILIN 1
  // even z = 0.5 is accepted.
  const std::vector<Case> cases = {{0.01f, 0, true}, {0.0f, 0, false}, {-1.0f, 0, false}, {0.5f, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.z);
    FArray<float, 2> xyz(3, 3);
    xyz.fill(-0.5f);
    // Just the middle one of three points is moved, so a check of the first or last point alone
    // would miss it.
    xyz(3, 2) = c.z;
    const int status = run_with_listing("lis_off.txt", [&] { prelim_check_offbody_points(6, 3, c.ilin, xyz); });
    (void)fio::CLOSE(6);
    EXPECT_EQ(status, c.stops ? 0 : -1);
    const auto lines = lines_of("lis_off.txt");
    if (c.stops) {
      EXPECT_EQ(lines, (std::vector<std::string>{" ERROR: Offbody point found above the free ",
                                                 "        surface. This is not allowed in the ",
                                                 "        linear analysis!"}));
    } else {
      EXPECT_TRUE(lines.empty());
    }
  }
}

}  // namespace
}  // namespace kelvo::solver::test
