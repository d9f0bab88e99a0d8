#include <gtest/gtest.h>

#include "input/shapes.hpp"
#include "run_helpers.hpp"

namespace {
using kelvo::input::testing::run_case;
using kelvo::panel_model::modes;

TEST(Shapes, TableReadAndInterpolated) {
  auto r = run_case("table", [] {
    kelvo::input::GET_SHAPES(6, 40, 7, {"m7.shp"}, 0, 0, 0, 0, 0, 0);
    const auto& t = modes.SHAPE_TABLE.at(0);
    ASSERT_EQ(t.x.size(), 3u);
    EXPECT_FLOAT_EQ(kelvo::input::FT_INTERPOLATE(t, 5.0f), 0.5f);
    EXPECT_FLOAT_EQ(kelvo::input::FT_INTERPOLATE(t, 15.0f), 2.5f);
    EXPECT_FLOAT_EQ(kelvo::input::FT_INTERPOLATE(t, -5.0f), -0.5f);
    EXPECT_FLOAT_EQ(kelvo::input::FT_INTERPOLATE(t, 25.0f), 5.5f);
    EXPECT_FLOAT_EQ(kelvo::input::FT_INTERPOLATE(t, 10.0f), 1.0f);
  }, {{"m7.shp", "z(x)\n0 0\n\n10, 1\n20 4 extra\n"}});
  EXPECT_EQ(r.status, -1) << r.listing;
  modes = {};
}

TEST(Shapes, FrameIsSetWithoutFlexibleModes) {
  modes = {};
  kelvo::input::GET_SHAPES(6, 40, 6, {}, 1.0f, 2.0f, 3.0f, 0.0f, 0.0f, 1.5707964f);
  EXPECT_TRUE(modes.SHAPE_TABLE.empty());
  EXPECT_NEAR(modes.Rs[0][1], 1.0f, 1e-6f);  // cos(theta) sin(psi)
  EXPECT_EQ(modes.cs[2], 3.0f);
  modes = {};
}

TEST(Shapes, Refusals) {
  struct Case {
    const char* name;
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"capitals", "Z(X)\n0 0\n1 1\n", "ERROR: Error detected in GET_SHAPES:\nShape definition: Z(X)\nis not implemented....\n"},
      {"bad_pair", "z(x)\n0 0\n10 abc\n", "ERROR: Error detected in READ_FT:\n Cannot read (ti,fi) at line:            3\nin file: s.shp\n"},
      {"one_entry", "z(x)\n0 0\n", "at least two entries"},
      {"equal_t", "z(x)\n0 0\n0 1\n", "strictly ascending"},
  };
  for (const Case& c : cases) {
    auto r = run_case(c.name, [] { kelvo::input::GET_SHAPES(6, 40, 7, {"s.shp"}, 0, 0, 0, 0, 0, 0); },
                      {{"s.shp", c.text}});
    EXPECT_EQ(r.status, 0) << c.name;
    EXPECT_NE(r.listing.find(c.expected), std::string::npos) << c.name << "\n" << r.listing;
  }
  modes = {};
}
}  // namespace
