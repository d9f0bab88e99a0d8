// Starting the data-handling system in a fresh process: the toolkit start and OPEN00 lay out the
// control array themselves, and settings made by name before the start are kept. Each case runs
// in a child process of its own, so no earlier case or fixture has touched the library's state.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "database/dhs.hpp"
#include "database/dhs_system.hpp"
#include "database/toolkit.hpp"
#include "services/config.hpp"
#include "test_support.hpp"

namespace kelvo::database {
namespace {

// Runs `start` in a re-executed child process, its scratch files in a temporary folder of its
// own (removed before the child ends), and expects it to end with status 0.
template <class Start>
void expect_fresh_start(Start start) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto run = [&] {
    const testing::ShortTempDir tmp("fresh");
    return start();
  };
  EXPECT_EXIT(std::_Exit(run() ? 0 : 3), ::testing::ExitedWithCode(0), "");
}

TEST(FreshProcess, ToolkitStartsWithoutAnEarlierReset) {
  struct Case {
    const char* what;
    int nunits;
    std::vector<int> cd, md;
  };
  const Case cases[] = {
      {"no CD-files, no MD-files", 100, {0, 0}, {}},
      {"CD-files and scratch MD-files", 100, {7, 8}, {-12, -13}},
      {"ten units", 10, {0, 0}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    expect_fresh_start([&] {
      std::string a, b, o;
      int machine = 0;
      bool upper = false;
      services::INSTALLATION_INFO(a, b, o, machine, upper);
      int nunits = c.nunits, istat = machine;
      KTFTOL(6, -1, nunits, c.cd.data(), static_cast<int>(c.md.size()), c.md.data(), istat);
      return istat == 0 && dhs.IERR == 0 && dhs.NCDA == nunits && dhs.NMDF == static_cast<int>(c.md.size());
    });
  }
}

TEST(FreshProcess, Open00StartsWithoutAnEarlierResetAndKeepsNamedSettings) {
  expect_fresh_start([] {
    int nwr = 512;
    IDHS00("NWR", nwr, 1);
    int ipsw = -1;
    IDHS00("IPSWAL", ipsw, 1);
    int given = 0;  // below 2: the block size set by name is used
    std::vector<int> none(1, 0);
    const std::vector<int> cd{0, 0};
    OPEN00(10, 0, 0, given, none, none, cd, none, none);
    int back = 0;
    IDHS00("NWR", back, 2);
    return dhs.IERR == 0 && given == 512 && back == 512 && dhs.IPSWAL == -1;
  });
}

}  // namespace
}  // namespace kelvo::database
