// The series check: the header lines are skipped, the largest magnitude counts from the given
// time on, and a file without such records or with a broken record fails with a message.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "examples/motion_check.hpp"
#include "platform/tests/scratch_root.hpp"

namespace kelvo::examples {
namespace {

namespace fs = std::filesystem;

// The temporary stream is closed at the end of its statement, so the file is complete when the
// path is returned.
fs::path write_series(const std::string& name, const std::string& text) {
  const fs::path p = fio::test_support::work_root() / ("motion_check_" + name);
  std::ofstream(p) << text;
  return p;
}

TEST(MotionCheck, LargestMagnitudeFromTheGivenTime) {
  const fs::path p = write_series("ok", "title=\"response\"\n variables=t,d1,wav\nzone\n"
                                        "      0.000000  5.000000E+00  1.0\n"
                                        "      1.000000 -1.500000E+00  0.5\n"
                                        "      2.000000  1.200000E+00 -1.0\n");
  struct Case {
    int column;
    double from, want;
  };
  // From 0.5 on the start value 5.0 no longer counts and |-1.5| is the largest. The given time
  // itself is included: from 2.0 on the last record still gives 1.2. In column 3 the negative -1.0
  // wins over 0.5.
  for (const Case c : {Case{2, 0.0, 5.0}, Case{2, 0.5, 1.5}, Case{2, 2.0, 1.2}, Case{3, 1.0, 1.0}}) {
    double largest = -1;
    std::string error;
    ASSERT_TRUE(largest_magnitude(p, c.column, c.from, largest, error)) << error;
    EXPECT_DOUBLE_EQ(largest, c.want) << c.column << " " << c.from;
  }
  fs::remove(p);
}

TEST(MotionCheck, FailuresSayWhy) {
  const fs::path p = write_series("bad", "zone\n 0.0 1.0\n 1.0 x\n");
  const fs::path q = write_series("short", "zone\n 0.0 1.0\n");
  double largest = 0;
  std::string error;
  EXPECT_FALSE(largest_magnitude(p, 2, 0.0, largest, error));
  EXPECT_NE(error.find("line 3"), std::string::npos) << error;
  // The only record is at t = 0, before the given time 5, and that is an error rather than a
  // magnitude of 0.
  EXPECT_FALSE(largest_magnitude(q, 2, 5.0, largest, error));
  EXPECT_NE(error.find("no record"), std::string::npos) << error;
  // The records have two columns, so column 3 does not exist.
  EXPECT_FALSE(largest_magnitude(q, 3, 0.0, largest, error));
  EXPECT_FALSE(largest_magnitude(fio::test_support::work_root() / "motion_check_none", 2, 0.0, largest, error));
  fs::remove(p);
  fs::remove(q);
}

}  // namespace
}  // namespace kelvo::examples
