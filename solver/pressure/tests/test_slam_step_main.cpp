// The entry of the slamming step: it hands the panel model, the motion histories at the level of
// the time-level selector, the attitude, the input items and the position file's unit to the
// step, which fills the pressure step's two slamming arrays.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "input/inslv.hpp"
#include "input/kelvo_inp_items.hpp"
#include "panel_model/panel_model.hpp"
#include "solver/slamming/tests/slam_step_fixture.hpp"
#include "solver/core/arrays.hpp"
#include "solver/pressure/pressures.hpp"
#include "solver/core/run_control.hpp"
#include "solver/core/run_units.hpp"

namespace kelvo::solver {
namespace {

std::string field(const std::string& s) { return s + std::string(200 - s.size(), ' '); }

struct SlamStepMain : test::SlamStepRun {
  input::KelvoInp items;
  RunControl rc;

  void SetUp() override {
    SlamStepRun::SetUp();
    test::SlamStepRun::sections(1, test::kBoxSection);
    // the box panels as the panel model keeps them: body panel k is element 5 - k of the corner
    // table and column k + 1 of the panel tables
    panel_model::Grid& g = panel_model::grid;
    g = {};
    g.nbody = 4;
    g.body_panel_index.resize(4);
    g.body_point_index.resize(4);
    g.xct.resize(3, 5);
    g.nvec.resize(6, 5);
    g.panel_moments.resize(15, 5);
    g.panel_nodes.resize(4, 4);
    g.grid_nodes = nodes;
    for (int k = 1; k <= 4; ++k) {
      g.body_panel_index(k) = 5 - k;
      g.body_point_index(k) = k + 1;
      for (int d = 1; d <= 3; ++d) g.xct(d, k + 1) = centroids(d, k);
      for (int m = 1; m <= 6; ++m) g.nvec(m, k + 1) = normals(m, k);
      g.panel_moments(1, k + 1) = properties(1, k);
      for (int c = 1; c <= 4; ++c) g.panel_nodes(c, 5 - k) = corners(c, k);
    }
    arrays = {};
    arrays.nmot = 6;
    pressures_state = {};
    pressures_state.allocate(6, 4, 1);
    main_loop_state = {};
    MotionHistories& h = main_loop_state.motion;
    for (auto* a : {&h.sdis, &h.svel, &h.sacc}) {
      a->resize(5, 6);
      a->fill(0.0f);
    }
    h.x0tvg.resize(5);
    h.y0tvg.resize(5);
    h.x0tvg.fill(0.0f);
    h.y0tvg.fill(0.0f);
    main_loop_state.attitude.EUL.fill(0.0f);
    main_loop_state.attitude.EULT.fill(0.0f);
    for (int i = 1; i <= 3; ++i) main_loop_state.attitude.EUL(i, i) = main_loop_state.attitude.EULT(i, i) = 1;
    main_loop_state.values.level_selector = 2;  // the newest level, 5
    h.svel(5, 3) = -2;
    h.svel(4, 3) = 5;  // the level below: not read
    // (built again in place: assigning a temporary of this size trips a false
    // -Wmaybe-uninitialized in GCC 12)
    std::destroy_at(&solve_main_state);
    std::construct_at(&solve_main_state);
    solve_main_state.nstep = 10;
    input::inslv.slam_earth_unit = kPosUnit;
    waves::iwave = {};
    items.FILE_SLAM = field("2dbem001.cs");
    items.FILE_TVG = field("ship.tvg");
    items.FILE_DRYGEO = field("ship_dry.geo");
    items.TSTEP = 0.1f;
    items.GRAV = 9.81f;
    items.DENSITY = 1025.0f;
    items.NOMEGA = 0;
    items.PRS_SLAM_MAX = 100.0f;
    items.UVRSLAM = 0;
    rc.t = 0.1f;
    rc.it = 1;
    rc.istage = 1;
    rc.mstep = 1;
  }
  void TearDown() override {
    panel_model::grid = {};
    pressures_state = {};
    main_loop_state = {};
    input::inslv.slam_earth_unit = 0;
    SlamStepRun::TearDown();
  }
  int call() {
    return test::run_with_listing("solve.LIS", [&] {
      ASSERT_EQ(test::open_text(123, "debug.log"), 0);
      ASSERT_EQ(test::open_text(kPosUnit, "slam_earth_pos1.dat"), 0);
      get_slamming_main_call(items, rc);
    });
  }
};

TEST_F(SlamStepMain, FillsTheSlammingArraysOfThePressureStep) {
  ASSERT_EQ(call(), -1) << listing();
  EXPECT_EQ(slam.nsec, 1);
  ASSERT_EQ(slam.slamsec(1).plist.npan_box, 3);
  const PressuresModule& p = pressures_state;
  for (int k = 1; k <= 3; ++k) {
    EXPECT_FLOAT_EQ(p.pslam(k), 4.0f) << k;  // 0.5 vr^2 Cs with vr = -2 from level 5
    EXPECT_FLOAT_EQ(p.aslam(3, k), -0.5f) << k;
  }
  EXPECT_EQ(p.pslam(4), 0.0f);
  EXPECT_EQ(test::table_of("slam_earth_pos1.dat").size(), 1u);
  EXPECT_EQ(test::table_of("slampos001.res").size(), 1u);
  // the bottom panel's area from the panel table: the 3-D force -2 P
  EXPECT_NEAR(test::table_of("h_vr_3d_slam_force001.res")[0][3], -8 * 9.81, 1e-2);
}

// The box model has no free-surface or dry sheet: the correction finds no node to read and the
// set-up of the step stops with its message (the run then exits with a failed status).
TEST_F(SlamStepMain, FreeSurfaceCorrectionNeedsASheetNodeNearEachSection) {
  items.REL_V_MODEL = 1;
  EXPECT_EQ(call(), 0);
  EXPECT_NE(listing().find("REL_V_MODEL = 1 needs one for the correction of the surface position."),
            std::string::npos)
      << listing();
}

}  // namespace
}  // namespace kelvo::solver
