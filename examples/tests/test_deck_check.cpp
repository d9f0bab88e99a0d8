// The deck-water check: a sound file passes with its first wet time and largest depth; a
// negative depth, water at the start or a pressure that is not rho g h fails with a message.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "examples/deck_check.hpp"
#include "platform/tests/scratch_root.hpp"

namespace kelvo::examples {
namespace {

namespace fs = std::filesystem;

fs::path write_file(const std::string& name, const std::string& text) {
  const fs::path p = fio::test_support::work_root() / ("deck_check_" + name);
  std::ofstream(p) << " selected pressures on deck\n" << text;
  return p;
}

TEST(DeckCheck, SoundDeckWaterPassesAndFaultsSayWhy) {
  struct Case {
    const char* name;
    const char* records;
    bool ok;
    const char* says;
  };
  const Case cases[] = {
      {"sound", "0.0 0.0 0.0 0.0 0.0\n0.1 0.0 0.0 1005.5 0.1\n0.2 2011.0 0.2 0.0 0.0\n", true, ""},
      {"negative", "0.0 0.0 0.0 0.0 0.0\n0.1 0.0 0.0 -1005.5 -0.1\n", false, "negative water depth"},
      {"wet start", "0.0 1005.5 0.1 0.0 0.0\n", false, "water on deck at the start"},
      {"pressure", "0.0 0.0 0.0 0.0 0.0\n0.1 0.0 0.0 1200.0 0.1\n", false, "not rho g h"},
      {"short record", "0.0 0.0 0.0 0.0\n", false, "not a record"},
  };
  for (const Case& c : cases) {
    const fs::path p = write_file(c.name, c.records);
    DeckWater found;
    std::string error;
    EXPECT_EQ(check_deck_water(p, 2, 10055.25, found, error), c.ok) << c.name << ": " << error;
    if (c.ok) {
      EXPECT_DOUBLE_EQ(found.first_wet, 0.1);
      EXPECT_DOUBLE_EQ(found.largest_depth, 0.2);
    } else {
      EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
    }
    fs::remove(p);
  }
}

TEST(SlamCheck, ForceOnlyInTheWaterAndItsPeakAtEntry) {
  struct Case {
    const char* name;
    const char* records;
    bool ok;
    const char* says;
  };
  // t, h, vr, force
  const Case cases[] = {
      {"entry peak", "0.0 -1.0 -2.0 0.0\n0.1 0.5 -2.0 -600.0\n0.2 1.0 1.0 100.0\n0.3 -0.5 2.0 0.0\n", true, ""},
      {"force out of water", "0.0 -1.0 -2.0 5.0\n", false, "out of the water"},
      {"no force", "0.0 -1.0 -2.0 0.0\n0.1 0.5 -2.0 0.0\n", false, "no slamming force"},
      {"peak at exit", "0.0 -1.0 -2.0 0.0\n0.1 0.5 -2.0 -60.0\n0.2 1.0 1.0 100.0\n", false, "not in the entry"},
      {"peak in a later immersion",
       "0.0 0.5 -2.0 -60.0\n0.1 -0.5 2.0 0.0\n0.2 0.5 -2.0 -600.0\n", false, "first immersion"},
  };
  for (const Case& c : cases) {
    const fs::path p = fio::test_support::work_root() / (std::string("slam_check_") + c.name);
    std::ofstream(p) << c.records;
    SlamEntry found;
    std::string error;
    EXPECT_EQ(check_slam_entry(p, found, error), c.ok) << c.name << ": " << error;
    if (c.ok) {
      EXPECT_DOUBLE_EQ(found.first_entry, 0.1);
      EXPECT_DOUBLE_EQ(found.peak_time, 0.1);
    } else {
      EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
    }
    fs::remove(p);
  }
}

}  // namespace
}  // namespace kelvo::examples
