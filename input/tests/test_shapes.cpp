/*
 * Checks how GET_SHAPES reads mode shape tables and sets the body frame, and how FT_INTERPOLATE
 * and GET_MODE_VECTOR use the result. The data pass through the global modes object, which
 * GET_SHAPES fills and the tests read directly. Because that object survives from test to test,
 * the tests clear it when they are done.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "input/shapes.hpp"
#include "panel_model/modes.hpp"
#include "run_helpers.hpp"

namespace {
using kelvo::input::testing::run_case;
using kelvo::panel_model::modes;

// The points are (0,0), (10,1) and (20,4). Between them the value is linear, and beyond the ends
// the nearest segment is extended: at 25 it is 4 + 5 x 0.3 = 5.5. The file also holds a blank
// line, a comma and trailing text, which must not disturb the pairs.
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
  // run_case gives -1 when the body ran to its end and 0 when the run was stopped.
  EXPECT_EQ(r.status, -1) << r.listing;
  modes = {};
}

TEST(Shapes, FrameIsSetWithoutFlexibleModes) {
  modes = {};
  kelvo::input::GET_SHAPES(6, 40, 6, {}, 1.0f, 2.0f, 3.0f, 0.0f, 0.0f, 1.5707964f);
  EXPECT_TRUE(modes.SHAPE_TABLE.empty());
  // With pitch 0 and yaw at 90 degrees this is 1 x 1.
  EXPECT_NEAR(modes.Rs[0][1], 1.0f, 1e-6f);  // cos(theta) sin(psi)
  EXPECT_EQ(modes.cs[2], 3.0f);
  modes = {};
}

TEST(Shapes, FrameOfThreeTurnsAndTheModeVectorItGives) {
  // M for roll phi, pitch theta, yaw psi (the body axes, yaw first), against double precision;
  // the mode vector of z(x) = x / 10 at a body point p is M^T (0, 0, x' / 10), x' = (M p + T)_1
  struct Case {
    double phi, theta, psi;
  };
  // Pure pitch of both signs isolates the sign of the sine terms; the last two cases mix all three
  // angles, so a wrong order of turns shows.
  const Case cases[] = {{0.0, 0.4, 0.0}, {0.0, -0.4, 0.0}, {0.3, -0.5, 0.2}, {-0.7, 1.1, 2.0}};
  const double T[3] = {1.5, -2.0, 0.25};
  const float p[3] = {12.0f, -3.0f, 2.0f};
  for (const Case& c : cases) {
    const double cf = std::cos(c.phi), sf = std::sin(c.phi), ct = std::cos(c.theta), st = std::sin(c.theta);
    const double cp = std::cos(c.psi), sp = std::sin(c.psi);
    const double M[3][3] = {{ct * cp, ct * sp, -st},
                            {sf * st * cp - cf * sp, sf * st * sp + cf * cp, sf * ct},
                            {cf * st * cp + sf * sp, cf * st * sp - sf * cp, cf * ct}};
    std::array<float, 3> v{};
    auto r = run_case("frame", [&] {
      kelvo::input::GET_SHAPES(6, 40, 7, {"m7.shp"}, float(T[0]), float(T[1]), float(T[2]), float(c.phi),
                               float(c.theta), float(c.psi));
      v = kelvo::panel_model::GET_MODE_VECTOR(7, p);
    }, {{"m7.shp", "z(x)\n-100 -10\n100 10\n"}});
    ASSERT_EQ(r.status, -1) << r.listing;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) EXPECT_NEAR(modes.Rs[i][j], M[i][j], 1e-6) << c.theta << ": M(" << i + 1 << "," << j + 1 << ")";
    // For pitch 0.4 alone this is 12 cos 0.4 - 2 sin 0.4 + 1.5, about 11.774, and the first
    // component of v is then sin 0.4 x 1.1774, about 0.458.
    const double x1 = M[0][0] * p[0] + M[0][1] * p[1] + M[0][2] * p[2] + T[0];
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(v[i], M[2][i] * x1 / 10.0, 1e-5) << c.theta << ": v" << i + 1;
    modes = {};
  }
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
