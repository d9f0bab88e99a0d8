// The random-choice deck flow on hand-made flat decks walled by a bulwark: a dam break against
// the Ritter solution, still water at rest, a dry deck, weightless water carried as it is, the open
// and the reflecting grid start, water coming over a deck edge, and the cell pressures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "solver/greenwater/greenwater.hpp"
#include "solver/greenwater/tests/greenwater_fixture.hpp"

namespace kelvo::solver::test {
namespace {

// Runs n accepted sub-steps of dt as the caller does: the sub-step start state follows.
void run(GreenWaterModule& m, const GreenwaterFlowArgs& a, float dt, int n) {
  for (int s = 0; s < n; ++s) {
    for (int c = 0; c < 3; ++c) m.deck.current[c] = m.deck.trial[c];
    ASSERT_GE(GREENWATER_FLOW(a, m, dt), dt) << "sub-step " << s;
  }
}

GreenwaterFlowArgs walled(float dx, int ntype = 1) { return GreenwaterFlowArgs{ntype, 0.0f, dx, 10.0f, {}}; }

TEST(GreenwaterFlow, DamBreakOnTheDeckFollowsRitter) {
  const int nx = 200, ny = 3;
  const float dx = 0.01f, dt = 0.002f;
  const int steps = 200;  // t = 0.4: the front reaches x = 1.8, the tail x = 0.6
  GreenWaterModule m;
  flat_deck(m, nx, ny, dx);
  for (int j = 1; j <= ny; ++j)
    for (int i = 1; i <= nx / 2; ++i) m.h_grn()(i, j) = 1.0f;
  run(m, walled(dx), dt, steps);
  const double t = dt * steps, c0 = 1.0;
  double err_h = 0, err_u = 0;
  int n_u = 0, below = 0;  // below: the first cell shallower than 0.1
  for (int i = 1; i <= nx; ++i) {
    const double q = ((i - 0.5) * dx - 1.0) / t;  // x / t from the dam
    const double h = q < -c0 ? 1.0 : q < 2 * c0 ? (2 * c0 - q) * (2 * c0 - q) / 9.0 : 0.0;
    const double u = q < -c0 ? 0.0 : q < 2 * c0 ? 2 * (c0 + q) / 3 : 0.0;
    err_h += std::fabs(m.h_grn()(i, 2) - h);
    if (h > 0.1) {
      err_u += std::fabs(m.u_grn()(i, 2) - u);
      ++n_u;
    }
    if (below == 0 && m.h_grn()(i, 2) < 0.1f) below = i;
    for (int j : {1, 3}) EXPECT_EQ(m.h_grn()(i, j), m.h_grn()(i, 2)) << "the flow stays one-dimensional";
    EXPECT_FLOAT_EQ(m.v_grn()(i, 2), 0.0f);
  }
  EXPECT_LT(err_h / nx, 0.02) << "mean depth error";
  EXPECT_LT(err_u / n_u, 0.03) << "mean velocity error where the fan is deeper than 0.1";
  // Ritter: h = 0.1 at x / t = 2 c0 - 0.3 sqrt(10), cell 142.5
  EXPECT_NEAR(below, 143, 8);
  EXPECT_FLOAT_EQ(m.h_grn()(1, 2), 1.0f) << "the wave has not reached the aft wall";
  EXPECT_FLOAT_EQ(m.hmax_grn, 1.0f);
}

TEST(GreenwaterFlow, RunsRepeatBitForBit) {
  // the random offsets come from the module's own generator with a fixed seed
  GreenWaterModule first, second;
  for (GreenWaterModule* m : {&first, &second}) {
    flat_deck(*m, 40, 4, 0.05f);
    for (int j = 1; j <= 4; ++j)
      for (int i = 1; i <= 20; ++i) m->h_grn()(i, j) = 0.5f + 0.01f * static_cast<float>(j);
    run(*m, walled(0.05f), 0.01f, 15);
  }
  for (int c = 0; c < 3; ++c)
    EXPECT_EQ(std::memcmp(first.deck.trial[c].data(), second.deck.trial[c].data(), first.deck.trial[c].size() * sizeof(float)), 0);
  EXPECT_GT(first.h_grn()(22, 2), 0.0f) << "the water has moved";
}

TEST(GreenwaterFlow, DeckStatesThatStayAsTheyAre) {
  struct Case {
    const char* name;
    float h;
    int ntype;
  };
  const Case cases[] = {{"dry deck", 0.0f, 1}, {"still water below the bulwark", 0.05f, 1},
                        {"still water, reflecting grid start", 0.3f, 1}};
  for (const auto& c : cases) {
    GreenWaterModule m;
    flat_deck(m, 6, 4, 0.1f);
    m.h_grn().fill(c.h);
    auto a = walled(0.1f, c.ntype);
    a.BULWARK = 0.1f;
    if (c.h >= a.BULWARK) a.BULWARK = 1.0f;
    for (int s = 0; s < 20; ++s) {
      for (int k = 0; k < 3; ++k) m.deck.current[k] = m.deck.trial[k];
      const float lim = GREENWATER_FLOW(a, m, 0.01f);
      if (c.h == 0) {
        EXPECT_EQ(lim, GRN_HUGE) << c.name << ": no problem is solved on a dry deck";
      }
    }
    for (int j = 1; j <= 4; ++j)
      for (int i = 1; i <= 6; ++i) {
        EXPECT_FLOAT_EQ(m.h_grn()(i, j), c.h) << c.name << " " << i << " " << j;
        EXPECT_EQ(m.u_grn()(i, j), 0.0f) << c.name;
        EXPECT_EQ(m.v_grn()(i, j), 0.0f) << c.name;
      }
    EXPECT_FLOAT_EQ(m.hmax_grn, c.h) << c.name;
  }
}

TEST(GreenwaterFlow, OpenGridStartLetsWaterLeave) {
  struct Case {
    int ntype;
    bool leaves;
  };
  for (const Case c : {Case{0, true}, Case{1, false}, Case{2, false}}) {
    GreenWaterModule m;
    flat_deck(m, 10, 1, 0.1f);
    m.h_grn().fill(0.5f);
    run(m, walled(0.1f, c.ntype), 0.02f, 10);
    double mass = 0;
    for (int i = 1; i <= 10; ++i) mass += m.h_grn()(i, 1);
    if (c.leaves) {
      EXPECT_LT(m.h_grn()(1, 1), 0.45f) << "NTYPE_GRN " << c.ntype;
      EXPECT_LT(mass, 4.9) << "NTYPE_GRN " << c.ntype;
    } else {
      EXPECT_FLOAT_EQ(m.h_grn()(1, 1), 0.5f) << "NTYPE_GRN " << c.ntype;
      EXPECT_NEAR(mass, 5.0, 1e-5) << "NTYPE_GRN " << c.ntype;
    }
  }
}

TEST(GreenwaterFlow, WeightlessWaterIsCarriedFromUpstream) {
  GreenWaterModule m;
  const float dx = 0.1f, dt = 0.01f;
  flat_deck(m, 5, 1, dx);
  for (int i = 1; i <= 5; ++i) {
    m.h_grn()(i, 1) = 0.1f * static_cast<float>(i);
    m.u_grn()(i, 1) = 100.0f;  // u dt / 2 beyond a cell: the sample point's water comes from upstream
  }
  auto a = walled(dx);
  a.motion.acc[2] = -2.0f;  // heave acceleration: geff = 1 - 2 < 0
  ASSERT_LT(greenwater_geff(m, a.motion, 3, 1, 100.0f, 0.0f), 0.0f);
  for (int k = 0; k < 3; ++k) m.deck.current[k] = m.deck.trial[k];
  // the first pass samples the east faces (offset > 0): the cell's own water; the second the
  // west faces: the upstream cell's, and from outside the grid a dry bed
  EXPECT_EQ(GREENWATER_FLOW(a, m, dt), GRN_HUGE);
  EXPECT_EQ(m.h_grn()(1, 1), 0.0f);
  for (int i = 2; i <= 5; ++i) EXPECT_FLOAT_EQ(m.h_grn()(i, 1), 0.1f * static_cast<float>(i - 1)) << i;
}

TEST(GreenwaterFlow, EdgeWaterRunsOntoADryDeck) {
  GreenWaterModule m;
  const float dx = 0.1f, dt = 0.01f;
  flat_deck(m, 8, 1, dx);
  GreenEdge& e = m.bcx_grn(8, 1);
  e.hedge[1] = 0.2f;
  e.uedge[1][0] = -0.3f;  // running aft onto the deck
  auto a = walled(dx);
  a.BULWARK = 0.0f;
  run(m, a, dt, 10);
  EXPECT_GT(m.h_grn()(8, 1), 0.05f);
  EXPECT_LT(m.u_grn()(8, 1), 0.0f);
  EXPECT_EQ(m.h_grn()(1, 1), 0.0f) << "the front has not crossed the deck";
  // too long a sub-step is refused with the admissible step of the problem that limits it
  for (int k = 0; k < 3; ++k) m.deck.current[k] = m.deck.trial[k];
  const float lim = GREENWATER_FLOW(a, m, 1.0f);
  EXPECT_LT(lim, 1.0f);
  EXPECT_GT(lim, 0.0f);
}

TEST(GreenwaterFlow, CellPressureIsEffectiveGravityTimesDepth) {
  GreenWaterModule m;
  flat_deck(m, 3, 2, 0.5f);
  m.h0_grn()(2, 1) = 0.4f;
  m.u0_grn()(2, 1) = 0.5f, m.v0_grn()(2, 1) = -0.25f;
  GreenwaterMotion mo;
  mo.acc[2] = 0.1f;   // heave
  mo.acc[3] = 0.2f;   // roll: times y
  mo.acc[4] = -0.3f;  // pitch: times -x
  mo.w[0] = 0.05f, mo.w[1] = 0.02f, mo.w[2] = 0.01f;
  m.iwet_grn(3, 2) = 0;
  m.p_grn()(3, 2) = 7.0f;
  GREENWATER_GEFF(mo, m);
  const double x = 0.75, y = 0.25, z = 0.2, u = 0.5, v = -0.25, wx = 0.05, wy = 0.02, wz = 0.01;
  const double geff = 1 + 0.1 + 0.2 * y + 0.3 * x + wx * (wz * x - wx * z) - wy * (wy * z - wz * y) + 2 * (wx * v - wy * u);
  EXPECT_NEAR(m.p_grn()(2, 1), geff * 0.4, 1e-6);
  EXPECT_EQ(m.p_grn()(1, 1), 0.0f) << "no water, no pressure";
  EXPECT_EQ(m.p_grn()(3, 2), 7.0f) << "cells off the deck are not written";
}

}  // namespace
}  // namespace kelvo::solver::test
