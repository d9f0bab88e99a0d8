// The main program's green-water entries hand the run's panel model and items to the routines:
// the deck set-up of PRELIM on a model whose dry panels follow the point slots of both halves.
#include <gtest/gtest.h>

#include <string>

#include "input/kelvo_inp_items.hpp"
#include "panel_model/panel_model.hpp"
#include "platform/fio.hpp"
#include "solver/core/arrays.hpp"
#include "solver/greenwater/greenwater.hpp"
#include "solver/core/run_units.hpp"
#include "solver/greenwater/tests/greenwater_fixture.hpp"
#include "solver/core/tests/solver_fixture.hpp"
#include "solver/output/wave_output.hpp"

namespace kelvo::solver::test {
namespace {

class GreenwaterCalls : public InScratchDir {
 protected:
  void SetUp() override {
    InScratchDir::SetUp();
    panel_model::grid = {};
    arrays = {};
    solve_main_state = {};
    greenwater_state = {};
    wave_output = {};
  }
  void TearDown() override {
    panel_model::grid = {};
    arrays = {};
    solve_main_state = {};
    greenwater_state = {};
    wave_output = {};
    InScratchDir::TearDown();
  }
};

TEST_F(GreenwaterCalls, DeckSetUpTakesTheDryPanelsBehindBothHalves) {
  DeckModel d;
  // a half model of 5 points a side: the dry panels' corners sit behind the 10 slots of both halves
  const int ntot = d.ncoll, ntot_full = 2 * ntot;
  panel_model::Grid& g = panel_model::grid;
  g.panel_corners.resize(12, ntot_full + d.npan_dry);
  g.panel_corners.fill(-50.0f);  // the point slots: far from any deck
  for (int i = 1; i <= d.npan_dry; ++i)
    for (int r = 1; r <= 12; ++r) g.panel_corners(r, ntot_full + i) = d.corners(r, i);
  g.nbody = d.npan_wet;
  g.body_nvec = d.normal;
  g.body_centroid = d.centre;
  g.xct.resize(3, ntot_full + d.npan_dry);
  for (int p = 1; p <= ntot; ++p)
    for (int k = 1; k <= 3; ++k) {
      g.xct(k, p) = d.xct(k, p);
      g.xct(k, ntot + p) = k == 2 ? -d.xct(k, p) : d.xct(k, p);
    }
  g.mesh_transform.x0 = 0.25f;  // the pressure point is moved into the mesh frame and back
  arrays.ntot = ntot, arrays.ntot_full = ntot_full;
  solve_main_state.npan_dry = d.npan_dry;
  solve_main_state.isym = 1;
  input::KelvoInp items;
  items.X_GRN = -0.1f, items.DX_GRN = 0.25f;
  items.NPRESS_GRN = 1;
  items.XPRESS_GRN(1) = 1.55f, items.YPRESS_GRN(1) = 0.3f, items.ZPRESS_GRN(1) = 0.5f;
  greenwater_state.deck.offset_sign = -1;
  ASSERT_EQ(open_text(123, "debug.log"), 0);
  RunControl runctl;
  ASSERT_EQ(run_with_listing("listing.txt", [&] { set_greenwater_panel_main_call(items, runctl); }), -1)
      << slurp("listing.txt");
  (void)fio::CLOSE(123);
  const GreenWaterModule& m = greenwater_state;
  EXPECT_NE(slurp("debug.log").find("6  top panels"), std::string::npos);
  EXPECT_EQ(m.nx_grn, 12);
  EXPECT_EQ(m.ny_grn, 8);
  EXPECT_EQ(m.ncoll, ntot);
  EXPECT_EQ(m.isym, 1);
  EXPECT_EQ(m.bcy_grn(1, 1).iedge_pan[0], ntot + 1);
  EXPECT_EQ(m.bcy_grn(1, 1).iedge_side[0], -1);
  EXPECT_EQ(m.deck.offset_sign, 1) << "the random offsets start at +1 after the set-up";
  EXPECT_FLOAT_EQ(items.X_GRN, -0.1f);
  EXPECT_FLOAT_EQ(items.DX_GRN, 0.25f);
  // 1.55 - 0.25 = 1.3 in the mesh frame: the cell centred at 1.275, moved back by 0.25
  EXPECT_EQ(m.ipress_grn(1, 1), 6);
  EXPECT_NEAR(items.XPRESS_GRN(1), 1.525f, 1e-6);
  EXPECT_NEAR(items.YPRESS_GRN(1), 0.375f, 1e-6);
  // the deck-pressure file reads that cell's pressure and water height
  const int iy = m.ipress_grn(1, 2);
  greenwater_state.p_grn()(6, iy) = 2.5f;
  greenwater_state.h_grn()(6, iy) = 0.125f;
  float p = 0, h = 0;
  greenwater_deck_point(1, p, h);
  EXPECT_FLOAT_EQ(p, 2.5f);
  EXPECT_FLOAT_EQ(h, 0.125f);
  // a run without the deck set-up has no water on deck
  greenwater_state = {};
  p = h = -1.0f;
  greenwater_deck_point(1, p, h);
  EXPECT_EQ(p, 0.0f);
  EXPECT_EQ(h, 0.0f);
}

// The pressure step's seams on the 2 x 3 panel deck, with a sea 0.3 above the deck edges at the
// time level of the pass (level 5) and other values at the level before.
class GreenwaterPassSeams : public InScratchDir {
 protected:
  void SetUp() override {
    InScratchDir::SetUp();
    ASSERT_EQ(open_text(123, "debug.log"), 0);
    ASSERT_EQ(run_with_listing("listing.txt", [&] {
                auto a = deck.args();
                SET_GREENWATER_PANEL(a, m);
              }),
              -1);
    for (auto* f : {&sdis, &svel, &sacc}) f->fill(0.0f);
    sdis(4, 3) = 0.5f;   // heave of the level before: lifts the deck out of the sea if it were taken
    sdis(5, 3) = 0.05f;  // heave of the pass: the edges 0.25 under the sea
    sacc(5, 3) = 0.2f;
    sacc(4, 3) = -3.0f;
    for (int i = 1; i <= 3; ++i) EUL(i, i) = EULT(i, i) = 1.0f;
    fs_pos = deck.xct;
    items.X_GRN = deck.X_GRN, items.DX_GRN = deck.DX_GRN, items.NTYPE_GRN = 1;
    pgrn.fill(-1.0f);
  }
  void TearDown() override {
    (void)fio::CLOSE(123);
    InScratchDir::TearDown();
  }
  GreenwaterPassInputs inputs() {
    return GreenwaterPassInputs{5, 0.0f, sdis, svel, sacc, x0, y0, EUL, EULT, fs_pos, deck.xct, U,
                                [](float, float, float, float& eta, float v[3]) {
                                  eta = 0.8f;
                                  v[0] = v[1] = v[2] = 0.0f;
                                },
                                deck.normal, deck.centre, pgrn, mode_vel, mode_dis};
  }
  DeckModel deck;
  GreenWaterModule m;
  input::KelvoInp items;
  FArray<float, 2> sdis{{1, 5}, 6}, svel{{1, 5}, 6}, sacc{{1, 5}, 6}, EUL{3, 3}, EULT{3, 3}, fs_pos, U{2, 5};
  FArray<float, 1> x0{{1, 5}}, y0{{1, 5}}, pgrn{20}, mode_vel{6}, mode_dis{6};
};

// The program's own binding of the pass binds every step of the model, with either source of the
// deck-edge water.
TEST_F(GreenwaterPassSeams, TheBindingOfThePassLeavesNoStepEmpty) {
  for (const int wet_pan : {0, 1}) {
    items.WET_PAN = wet_pan;
    GreenwaterPass pass;
    bind_greenwater_pass(items, inputs(), m, pass);
    int steps = 0;
    pass.model.for_each_hook([&](const char* name, bool bound) {
      ++steps;
      EXPECT_TRUE(bound) << name << " WET_PAN = " << wet_pan;
    });
    EXPECT_GT(steps, 0);
    EXPECT_EQ(static_cast<bool>(pass.bc->disturbance), wet_pan != 0);
    // an empty model is told apart
    GreenWaterModel empty;
    empty.for_each_hook([&](const char* name, bool bound) { EXPECT_FALSE(bound) << name; });
  }
}

TEST_F(GreenwaterPassSeams, StepsReadTheLevelOfThePassAndWriteTheModule) {
  GreenwaterPass pass;
  bind_greenwater_pass(items, inputs(), m, pass);
  EXPECT_FLOAT_EQ(pass.flow.motion.acc[2], 0.2f);
  EXPECT_FLOAT_EQ(pass.flow.motion.g[2], 1.0f);
  EXPECT_FLOAT_EQ(pass.flow.DX_GRN, deck.DX_GRN);
  EXPECT_NEAR(pass.model.edge_height(), 0.25f, 1e-6);
  EXPECT_NEAR(m.bcx_grn(m.nx_grn, 2).hedge[1], 0.25f, 1e-6);
  // one pass of the pressure step: water comes over the edges, the deck panels get its pressure
  const int n = greenwater_step(m.deck, pass.model, 0.02f, 0.01f, false);
  EXPECT_GE(n, 1);
  EXPECT_GT(m.h_grn()(m.nx_grn, 2), 0.0f);
  EXPECT_EQ(m.h_grn()(6, 4), 0.0f) << "the middle of the deck is still dry";
  EXPECT_GT(pgrn(deck.npan_wet + 5), 0.0f);
  EXPECT_EQ(pgrn(deck.npan_wet + 7), 0.0f) << "the tilted panel";
  EXPECT_EQ(pgrn(1), 0.0f);
}

TEST_F(GreenwaterPassSeams, DeckPanelsLoseTheirPressureWhenTheDeckDriesOut) {
  GreenwaterPass pass;
  items.DEPTH_GRN = 0.01f;
  bind_greenwater_pass(items, inputs(), m, pass);
  (void)greenwater_step(m.deck, pass.model, 0.02f, items.DEPTH_GRN, false);
  ASSERT_GT(pgrn(deck.npan_wet + 5), 0.0f);
  // the sea falls below the deck edges and the deck is cleared: no pressure stays behind
  sdis(5, 3) = 0.5f;
  GreenwaterPass dry;
  bind_greenwater_pass(items, inputs(), m, dry);
  m.hmax_grn = 0;  // the water left the deck in the last sub-step
  EXPECT_EQ(greenwater_step(m.deck, dry.model, 0.02f, items.DEPTH_GRN, false), 0);
  for (int p = 1; p <= deck.npan_wet + deck.npan_dry; ++p) EXPECT_EQ(pgrn(p), 0.0f) << p;
  for (int j = 1; j <= m.ny_grn; ++j)
    for (int i = 1; i <= m.nx_grn; ++i) EXPECT_EQ(m.h_grn()(i, j), 0.0f);
}

}  // namespace
}  // namespace kelvo::solver::test
