// The entries of the pressure step and the force step hand the run's module data to their
// routines: the panels of the grid, the solver arrays and the motion histories of the selected
// level, and the results go back where the force step and the motion step read them.
#include <gtest/gtest.h>

#include "solver/force.hpp"
#include "solver/pressures.hpp"
#include "solver/tests/loop_fixture.hpp"
#include "solver/tests/pressures_fixture.hpp"

namespace kelvo::solver::test {
namespace {

class PassCalls : public LoopRun {
 protected:
  void TearDown() override {
    pressures_state = {};
    force_step_state = {};
    LoopRun::TearDown();
  }
  // The wetted panels of a box as the grid's body panels, one collocation point each, with the
  // solver arrays of the pressure step sized for them and zero.
  static int box_grid() {
    const std::vector<Panel> panels = box(1.5, 0.5, 0.2, 0.1, 0.0, 2);
    const int n = static_cast<int>(panels.size());
    panel_model::Grid& g = panel_model::grid;
    g.nbody = n;
    g.body_point_index.resize(n);
    g.body_panel_index.resize(n);
    g.body_area.resize(n);
    g.body_centroid.resize(3, n);
    g.body_nvec.resize(6, n);
    g.xct.resize(3, n);
    for (int i = 1; i <= n; ++i) {
      const Panel& q = panels[i - 1];
      g.body_point_index(i) = g.body_panel_index(i) = i;
      g.body_area(i) = static_cast<float>(q.area);
      double gn[6];
      rigid_normal(q, gn);
      for (int d = 1; d <= 3; ++d) g.xct(d, i) = g.body_centroid(d, i) = static_cast<float>(q.c[d - 1]);
      for (int m = 1; m <= 6; ++m) g.body_nvec(m, i) = static_cast<float>(gn[m - 1]);
    }
    SolverArraysModule& a = arrays;
    for (auto* v : {&a.elem_out_a, &a.elem_out_b, &a.elem_out_c, &a.pan_press_a, &a.pan_press_b, &a.deck_press_work,
                    &a.bvx, &a.bvy, &a.bvz, &a.fvx, &a.fvy})
      v->resize(n);
    for (auto* v : {&a.force_memory_flow, &a.force_memory_flow_sym, &a.force_memory_flow_asym, &a.force_froudek,
                    &a.force_hstat, &a.force_fpres_a, &a.force_fm_osc, &a.force_bsflow, &a.force_local_flow_added_mass,
                    &a.force_local_flow_damping, &a.force_local_flow_stiffness, &a.force_totgeoprs, &a.mode_vec_a,
                    &a.mode_vec_b})
      v->resize(6);
    a.elem_vec_out.resize(3, n);
    for (auto* v : {&a.pot1loc, &a.pot2loc, &a.ploc_acc}) v->resize(6, n);
    for (auto* v : {&a.v1loc, &a.v2loc}) v->resize(3, 6, n);
    a.panel_vel_records.resize(5, n, 15);
    a.mode_is_sym.resize(6);
    for (int m = 1; m <= 6; ++m) a.mode_is_sym(m) = m % 2 == 1;
    panel_model::kinematics.dxct.resize(3, 6, n);
    return n;
  }
};

// A box at rest: the pressure step carries its buoyancy into the hydrostatic force array and
// into the pressure force that the force step adds up, at either level of the selector.
TEST_F(PassCalls, PressureStepOfTheGridsBodyPanels) {
  const int n = box_grid();
  const double V = 1.5 * 0.5 * 0.2;
  const double want[6] = {0, 0, V, 0, -0.1 * V, 0};
  for (int selector : {2, 1}) {
    main_loop_state.values.level_selector = selector;
    main_loop_state.runctl.it = 3;
    pressures_main_call(*items_, main_loop_state.runctl);
    for (int m = 1; m <= 6; ++m) {
      EXPECT_NEAR(arrays.force_hstat(m), want[m - 1], 2e-6) << m;
      EXPECT_NEAR(force_module.pressure_force(m), want[m - 1], 2e-6) << m;
      EXPECT_NEAR(arrays.force_fpres_a(m), want[m - 1], 2e-6) << m;
    }
    // the hydrostatic pressure of every panel is its depth
    for (int i = 1; i <= n; ++i) EXPECT_NEAR(arrays.pan_press_a(i), -panel_model::grid.body_centroid(3, i), 1e-6);
  }
  // the body-exact wet test is not part of this build: a clear stop
  items_->ILIN = 1;
  bool returned = false;
  EXPECT_EQ(run_until_stop([&] {
              pressures_main_call(*items_, main_loop_state.runctl);
              returned = true;
            }),
            1);
  EXPECT_FALSE(returned);
}

// The force step reads the displacements of the selected level (gravity turned with the pitch
// and roll of that level), adds the pressure force of the pass, and hands the total to the
// motion histories at that level.
TEST_F(PassCalls, ForceStepOnTheMotionHistories) {
  input::inslv.body.mass(1, 1) = input::inslv.body.mass(2, 2) = input::inslv.body.mass(3, 3) = 2.0f;
  input::inslv.displaced_volume = 1.0f;
  MotionHistories& h = main_loop_state.motion;
  h.sdis(5, 5) = 0.1f, h.sdis(4, 5) = 0.3f;
  h.sdis(5, 4) = 0.05f;
  for (int selector : {2, 1}) {
    main_loop_state.values.level_selector = selector;
    main_loop_state.runctl.it = 2;
    force_main_call(*items_, main_loop_state.runctl);  // sizes the force module on the first call
    force_module.pressure_force(3) = 2.5f;
    force_main_call(*items_, main_loop_state.runctl);
    const int l = selector + 3;
    EXPECT_FLOAT_EQ(h.fstage(1), 2.0f * h.sdis(l, 5)) << selector;
    EXPECT_FLOAT_EQ(h.fstage(2), -2.0f * h.sdis(l, 4)) << selector;
    EXPECT_FLOAT_EQ(h.fstage(3), 2.5f - 2.0f) << selector;
    for (int j = 1; j <= 6; ++j) EXPECT_EQ(h.sforce(l, j), h.fstage(j)) << selector << " " << j;
  }
  EXPECT_EQ(h.sforce(5, 1), 0.2f);
  EXPECT_EQ(h.sforce(4, 1), 0.6f);
}

}  // namespace
}  // namespace kelvo::solver::test
