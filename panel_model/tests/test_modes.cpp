#include <gtest/gtest.h>

#include <cmath>

#include "panel_model/modes.hpp"

namespace {
using kelvo::panel_model::GET_MODE_VECTOR;
using kelvo::panel_model::modes;

TEST(ModeVectors, RigidModes) {
  struct Case {
    int k;
    float p[3];
    float v[3];
  };
  const Case cases[] = {{1, {5, 6, 7}, {1, 0, 0}},  {3, {5, 6, 7}, {0, 0, 1}},  {4, {0, 2, 3}, {0, -3, 2}},
                        {5, {1, 0, 2}, {2, 0, -1}}, {6, {1, 2, 0}, {-2, 1, 0}}};
  for (const Case& c : cases) {
    const auto v = GET_MODE_VECTOR(c.k, c.p);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(v[i], c.v[i]) << c.k;
  }
}

TEST(ModeVectors, TabulatedShapeInterpolatesAndExtrapolates) {
  modes = {};
  kelvo::panel_model::ShapeRecord s;
  s.type = "z(x)      ";
  s.x = {0.0f, 1.0f, 3.0f};
  s.w = {0.0f, 1.0f, 5.0f};
  modes.SHAPE_TABLE = {s};
  struct Case {
    float xi, w;
  };
  for (const Case c : {Case{0.5f, 0.5f}, Case{-1.0f, -1.0f}, Case{0.0f, 0.0f}, Case{1.0f, 1.0f}, Case{2.0f, 3.0f},
                       Case{3.0f, 5.0f}, Case{4.0f, 7.0f}}) {
    const float p[3] = {c.xi, 9.0f, -2.0f};
    const auto v = GET_MODE_VECTOR(7, p);
    EXPECT_FLOAT_EQ(v[2], c.w) << c.xi;
    EXPECT_EQ(v[0], 0.0f);
    EXPECT_EQ(v[1], 0.0f);
  }
  // a shape frame turned 90 degrees about x: the displacement lies along the body's y axis
  modes.Rs[1][1] = 0.0f;
  modes.Rs[1][2] = 1.0f;
  modes.Rs[2][1] = -1.0f;
  modes.Rs[2][2] = 0.0f;
  const float p[3] = {0.5f, 0.0f, 0.0f};
  const auto v = GET_MODE_VECTOR(7, p);
  EXPECT_FLOAT_EQ(std::fabs(v[1]), 0.5f);
  EXPECT_EQ(v[2], 0.0f);
  modes = {};
}
}  // namespace
