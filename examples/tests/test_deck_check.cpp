// The deck-water check: a sound file passes with its first wet time and largest depth; a
// negative depth, water at the start or a pressure that is not rho g h fails with a message.
#include <gtest/gtest.h>

#include <cmath>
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

TEST(DeckEdgeCheck, FirstRiseOfTheHeadWaveOverTheDeck) {
  const double pi = std::acos(-1.0), omega = 2 * pi / 8.0, k = omega * omega / 9.81;
  const HeadWave wave{6.0, 8.0, 270.0, 9.81};
  // the crest comes from ahead: over [0, 50] the sea is highest at the bow until the crest is there
  const double at_bow = (1.5 * pi - 50 * k - std::acos(5.0 / 6.0)) / omega;
  EXPECT_NEAR(first_rise_above(wave, 0.0, 50.0, 5.0, 8.0), at_bow, 1.1e-4);
  EXPECT_NEAR(wave.highest(0.0, 50.0, at_bow), 5.0, 1e-9);
  // a crest inside the range gives the amplitude
  EXPECT_DOUBLE_EQ(wave.highest(-200.0, 200.0, 0.3), 6.0);
  EXPECT_EQ(first_rise_above(wave, 0.0, 50.0, 6.5, 8.0), -1.0);
}

TEST(DeckEdgeCheck, NoWaterBeforeTheSeaRisesAboveTheBulwark) {
  struct Case {
    const char* name;
    const char* records;
    bool ok;
    double first_wet;
  };
  // t, then pressure and depth of two points; the sea rises above the bulwark at t = 0.25
  const Case cases[] = {
      {"dry until then", "0.0 0.0 0.0 0.0 0.0\n0.2 0.0 0.0 0.0 0.0\n0.3 0.0 0.0 100.0 0.01\n", true, 0.3},
      {"never wet", "0.0 0.0 0.0 0.0 0.0\n0.3 0.0 0.0 0.0 0.0\n", true, -1.0},
      {"water before", "0.0 0.0 0.0 0.0 0.0\n0.2 10.0 0.001 0.0 0.0\n0.3 0.0 0.0 100.0 0.01\n", false, 0},
  };
  for (const Case& c : cases) {
    const fs::path p = write_file(std::string("dry_") + c.name, c.records);
    double first_wet = 0;
    std::string error;
    EXPECT_EQ(check_dry_until(p, 2, 0.25, first_wet, error), c.ok) << c.name << ": " << error;
    if (c.ok) EXPECT_DOUBLE_EQ(first_wet, c.first_wet) << c.name;
    else EXPECT_NE(error.find("before the sea rises above the bulwark"), std::string::npos) << c.name << ": " << error;
    fs::remove(p);
  }
}

TEST(DeckEdgeCheck, DamBreakFrontCrossesTheDeckAtTwiceTheEdgeCelerity) {
  // a deck edge at |y| = 5, the sea standing h0 = 1 m above it at x = 0 and t = 0 (crest there,
  // amplitude 5 m over an edge 4 m above the waterline): points at |y| = 4.9 (an edge cell, wet
  // from the start) and 4.5 down to 0.5, records every 0.05 s for 1 s; the water reaches |y| at
  // t = (5 - |y|) / speed
  const HeadWave wave{5.0, 16.0, 0.0, 9.81};
  const double ritter = 2 * std::sqrt(9.81 * 1.0);
  const double ys[] = {4.9, 4.5, -3.5, 2.5, 1.5, 0.5};
  auto deck_file = [&](const std::string& name, double speed, int reached) {
    std::string text = " title=\"selected pressures on deck\"\n variables=t,x,y,z,pressure,water height\n zone i= 6 j= 21\n";
    for (int n = 0; n <= 20; ++n) {
      const double t = 0.05 * n;
      for (int k = 0; k < 6; ++k) {
        const bool wet = k == 0 || (k <= reached && t >= (5 - std::fabs(ys[k])) / speed);
        text += std::to_string(t) + " 0.0 " + std::to_string(ys[k]) + " 10.25 " + (wet ? "1005.5 0.1\n" : "0.0 0.0\n");
      }
    }
    const fs::path p = fio::test_support::work_root() / ("front_" + name);
    std::ofstream(p) << text;
    return p;
  };
  struct Case {
    const char* name;
    double speed;
    int reached;
    double edge;  // m above the still waterline
    bool ok;
    const char* says;
  };
  const Case cases[] = {
      {"at Ritter's speed", ritter, 5, 4.0, true, ""},
      {"too fast", 1.5 * ritter, 5, 4.0, false, "not 2 sqrt(g h0)"},
      {"too slow", 0.75 * ritter, 5, 4.0, false, "not 2 sqrt(g h0)"},
      {"sea below the edge", ritter, 5, 5.5, false, "no dam break"},
      {"two points reached", ritter, 2, 4.0, false, "needs three"},
  };
  for (const Case& c : cases) {
    const fs::path p = deck_file(c.name, c.speed, c.reached);
    DamBreakFront found;
    std::string error;
    EXPECT_EQ(check_dam_break_front(p, 6, wave, c.edge, 0.1, found, error), c.ok) << c.name << ": " << error;
    if (c.ok) {
      EXPECT_EQ(found.points, 5);
      EXPECT_NEAR(found.h0, 1.0, 1e-9);
      EXPECT_DOUBLE_EQ(found.ritter, ritter);
      EXPECT_NEAR(found.speed, ritter, 0.1 * ritter);
    } else {
      EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
    }
    fs::remove(p);
  }
}

}  // namespace
}  // namespace kelvo::examples
