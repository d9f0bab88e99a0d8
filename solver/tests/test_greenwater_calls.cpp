// The main program's green-water entries hand the run's panel model and items to the routines:
// the deck set-up of PRELIM on a model whose dry panels follow the point slots of both halves.
#include <gtest/gtest.h>

#include <string>

#include "input/kelvo_inp_items.hpp"
#include "panel_model/panel_model.hpp"
#include "platform/fio.hpp"
#include "solver/arrays.hpp"
#include "solver/greenwater.hpp"
#include "solver/solve_main.hpp"
#include "solver/tests/greenwater_fixture.hpp"
#include "solver/tests/solver_fixture.hpp"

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
  }
  void TearDown() override {
    panel_model::grid = {};
    arrays = {};
    solve_main_state = {};
    greenwater_state = {};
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
}

}  // namespace
}  // namespace kelvo::solver::test
