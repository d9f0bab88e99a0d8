// The routines of the loop's stages as the loop calls them hand the run's module data to the
// step routines: the attitude of the level the selector names, the restart file of the step with
// the run's histories, the motion model of the items, the boundary-value solves, the body
// condition, the body displacements, the incident wave and the panel velocities.
#include <gtest/gtest.h>

#include <cmath>

#include "panel_model/panel_model.hpp"
#include "panel_model/wet_lists.hpp"
#include "solver/files/restart_file.hpp"
#include "solver/flow/wvpr.hpp"
#include "solver/flow/tests/bvp_fixture.hpp"
#include "waves/wave_airy.hpp"
#include "solver/driver/tests/loop_fixture.hpp"
#include "waves/wave_inputs.hpp"

namespace kelvo::solver::test {
namespace {

class LoopCalls : public LoopRun {};

// A yaw of 90 degrees on the selected level of a nonlinear run turns the body x axis into the
// earth y axis.
TEST_F(LoopCalls, AttitudeOfTheSelectedLevel) {
  const float yaw = 1.5707964f;
  items_->ILIN = 1;
  for (int selector : {2, 1}) {
    rigid_body(6);
    main_loop_state.motion.sdis(selector + 3, 6) = yaw;
    main_loop_state.values.level_selector = selector;
    attitude_at_level(*items_);
    const FArray<float, 2>& E = main_loop_state.attitude.EUL;
    EXPECT_NEAR(E(2, 1), 1.0f, 1e-6) << selector;
    EXPECT_NEAR(E(1, 2), -1.0f, 1e-6) << selector;
    EXPECT_NEAR(E(1, 1), 0.0f, 1e-6) << selector;
  }
}

// The restart file of step 300 holds that step and its time, and the newest-but-one level of
// the run's displacements.
TEST_F(LoopCalls, RestartFileOfTheStep) {
  restart_file_arrays();
  main_loop_state.motion.sdis(4, 3) = 0.25f;
  main_loop_state.runctl.it = 300;
  ASSERT_EQ(run_until_stop([&] { write_restart_of_step(*items_, main_loop_state.runctl); }), 0);
  fio::OpenSpec spec;
  spec.file = "ship.restar";
  spec.status = "OLD";
  spec.form = "UNFORMATTED";
  ASSERT_EQ(fio::OPEN(70, spec), 0);
  const RestartStep first = read_restart_step(70);
  EXPECT_EQ(first.step, 300);
  EXPECT_TRUE(first.has_time);
  EXPECT_FLOAT_EQ(first.time, 300 * 0.1f);
  main_loop_state.motion.sdis.fill(0.0f);
  RestartState back;
  back.ntot = 2, back.nmot = 6, back.n_points = 3;
  FArray<float, 2> p1(5, 2), p2(Bounds(3, 5), 2), p3(Bounds(3, 5), 2), p4(Bounds(3, 5), 2), p5(Bounds(3, 5), 2),
      p6(Bounds(3, 5), 2), p7(Bounds(4, 5), 2);
  back.sym = {&p1, &p2, &p3, &p4, &p5, &p6, &p7};
  MotionHistories h;
  h.allocate(6);
  back.motion = &h;
  FArray<float, 2> k(4, 3), d(4, 3);
  FArray<float, 1> pr(3);
  back.spring_stiffness = &k, back.spring_damping = &d, back.total_pressure = &pr;
  ASSERT_EQ(run_until_stop([&] { READ_RESTART(back, 70, first, 0.1f); }), 0);
  EXPECT_EQ(h.sdis(4, 3), 0.25f);
}

// The motion model takes the mass matrix and the local-flow added mass of the run; a forced
// oscillation keeps one stage with irk 1 and imultistep 1.
TEST_F(LoopCalls, MotionOfAForcedOscillation) {
  const MotionModel mm = motion_model(*items_);
  EXPECT_EQ(mm.M, &input::inslv.body.mass);
  EXPECT_EQ(mm.VM, &arrays.local_added_mass);
  main_loop_state.values.motion_solver_on = 0;
  items_->MODE = 3;
  RunControl rc;
  rc.dt = 0.1f;
  for (rc.it = 1; rc.it <= 3; ++rc.it) {
    rc.t = rc.t_step = static_cast<float>(rc.it) * rc.dt;
    rc.dt_step = rc.dt;
    rc.istage = rc.mstep = rc.irk = rc.ifirst_stage = 1;
    ASSERT_EQ(run_until_stop([&] { motion_of_stage(*items_, rc); }), 0);
    EXPECT_EQ(rc.irk, 1) << rc.it;
    EXPECT_EQ(rc.imultistep, 1) << rc.it;
    EXPECT_EQ(rc.t, static_cast<float>(rc.it) * 0.1f);
    EXPECT_EQ(rc.dt, 0.1f);
  }
}

// MIXBVP solves the symmetric problem and, on a half model only, the antisymmetric one, on the
// run's arrays, filing the level the selector names.
TEST_F(LoopCalls, BoundaryValueSolveOfBothProblems) {
  for (int isym : {1, 0}) {
    for (int selector : {2, 1}) {
      SCOPED_TRACE("isym " + std::to_string(isym) + " selector " + std::to_string(selector));
      const int n = make_default_sheets();
      SolverArraysModule& m = arrays;
      m.ntot = m.ntota = n;
      solve_main_state.isym = isym;
      items_->INFINVS = -1;  // the stored matrix maps the known values to the coefficients
      for (auto* f : {&m.bvp_lu, &m.bvp_lu_asym}) {
        f->resize(n, n);
        f->fill(0.0f);
      }
      for (int k = 1; k <= n; ++k) m.bvp_lu(k, k) = 1.0f, m.bvp_lu_asym(k, k) = 2.0f;
      for (auto* v : {&m.bvp_known, &m.bvp_known_asym, &m.bvp_sol, &m.bvp_sol_asym}) v->resize(n);
      for (int k = 1; k <= n; ++k) m.bvp_known(k) = m.bvp_known_asym(k) = 0.5f * static_cast<float>(k);
      for (auto* h : {&m.bvp_hist_a, &m.bvp_hist_b, &m.bvp_hist_c, &m.bvp_hist_a_asym, &m.bvp_hist_b_asym, &m.bvp_hist_c_asym}) {
        h->resize(Bounds(3, 5), n);
        h->fill(-7.0f);
      }
      for (auto* h : {&m.phi_hist, &m.phi_hist_asym}) {
        h->resize(5, n);
        h->fill(-7.0f);
      }
      main_loop_state.values.level_selector = selector;
      ASSERT_EQ(run_until_stop([&] { solve_boundary_values_at_level(*items_); }), 0);
      const int L = selector + 3;
      const std::vector<int> types = unknown_types();
      for (int k = 1; k <= n; ++k) {
        const bool hull = types[k] == 2;
        const float sym = (hull ? m.bvp_hist_a : m.bvp_hist_c)(L, k);
        const float anti = (hull ? m.bvp_hist_a_asym : m.bvp_hist_c_asym)(L, k);
        EXPECT_EQ(sym, 0.5f * static_cast<float>(k)) << k;
        EXPECT_EQ(anti, isym == 1 ? static_cast<float>(k) : -7.0f) << k;
        EXPECT_EQ((hull ? m.bvp_hist_a : m.bvp_hist_c)(9 - L, k), -7.0f) << k;  // the other level
      }
    }
  }
}

// BODYBC takes the normals of the grid and the wave object's velocities: on the wet hull sheet
// of a full model the known value is minus the incident normal velocity, with the steady term
// of the frame velocity on top; the other sheets are left alone.
TEST_F(LoopCalls, BodyConditionOfTheWaveObject) {
  const int n = make_default_sheets();
  panel_model::Grid& g = panel_model::grid;
  SolverArraysModule& m = arrays;
  m.ntot = n;
  g.nvec.resize(6, n);
  g.nvec.fill(0.0f);
  g.xct.resize(3, n);
  g.xct.fill(0.0f);
  panel_model::kinematics.xct_pos.resize(3, n);
  panel_model::kinematics.xct_pos.fill(0.0f);
  for (int k = 1; k <= n; ++k) g.nvec(1, k) = 0.6f, g.nvec(3, k) = 0.8f;
  for (auto* v : {&m.fvx, &m.base_wflux, &m.bvp_known, &m.bvp_sol}) {
    v->resize(n);
    v->fill(0.0f);
  }
  m.fvx.fill(-0.5f);
  for (auto* h : {&m.bvp_hist_b, &m.bvp_hist_c}) {
    h->resize(Bounds(3, 5), n);
    h->fill(-7.0f);
  }
  m.bvp_known.fill(-7.0f);
  waves::iwave.model = 1;
  waves::iwave.nhalf = n;
  waves::iwave.vel.resize(3, 2 * n);
  for (int q = 1; q <= 2 * n; ++q) waves::iwave.vel(1, q) = 1.0f, waves::iwave.vel(3, q) = 2.0f;
  items_->IFSBC = 1;
  items_->MSTEADY = 1;
  main_loop_state.values.motion_solver_on = 1;
  body_condition_of_stage(*items_, main_loop_state.runctl);
  const std::vector<int> types = unknown_types();
  int wet = 0;
  for (int k = 1; k <= n; ++k) {
    if (types[k] != 2) {
      EXPECT_EQ(m.bvp_known(k), -7.0f) << k;
    } else if (g.indom(k) != 0 && k <= 20) {  // the wet hull sheet (5 x 4) comes first
      EXPECT_FLOAT_EQ(m.bvp_known(k), -0.5f * 0.6f - (0.6f + 2.0f * 0.8f)) << k;
      EXPECT_EQ(m.bvp_hist_b(5, k), m.bvp_known(k));
      ++wet;
    }
  }
  EXPECT_GT(wet, 0);
}

// BODY_DISPLACEMENTS of a linear run moves the collocation points by the track of the selected
// level.
TEST_F(LoopCalls, BodyDisplacementsOfTheSelectedLevel) {
  const int n = make_default_sheets();
  panel_model::Grid& g = panel_model::grid;
  g.nslot = n;
  g.xct.resize(3, n);
  for (int k = 1; k <= n; ++k) g.xct(1, k) = 0.1f * static_cast<float>(k), g.xct(2, k) = 1.0f, g.xct(3, k) = -0.5f;
  panel_model::allocate_kinematics(panel_model::kinematics, 6, n, 1, 1);
  main_loop_state.motion.x0tvg(4) = 1.0f;
  main_loop_state.motion.x0tvg(5) = 2.5f;
  for (int selector : {2, 1}) {
    main_loop_state.values.level_selector = selector;
    move_body_to_level(*items_);
    const float shift = selector == 2 ? 2.5f : 1.0f;
    for (int k = 1; k <= n; ++k) {
      if (g.indom(k) == 0) continue;
      EXPECT_EQ(panel_model::kinematics.xct_pos(1, k), g.xct(1, k) + shift) << selector << " " << k;
      EXPECT_EQ(panel_model::kinematics.xct_pos(3, k), -0.5f);
    }
  }
}

// One deep-water Airy component of amplitude 0.1 along x (omega 1.2, phase 0.4), evaluated at z = 0
// above the mean level.
void deep_water_airy_wave() {
  waves::sea_module.SEA_DEPTH = -1.0f;
  waves::sea_module.WAVE_Z = true;
  FArray<float, 1> omega(1), wavenum(1), amp(1), phase(1), beta(1);
  omega(1) = 1.2f, wavenum(1) = 1.2f * 1.2f, amp(1) = 0.1f, phase(1) = 0.4f, beta(1) = 0.0f;
  waves::set_airy_components({1, 0.0f, omega, omega, wavenum, amp, phase, beta});
}

// The wave object of the Airy model with its arrays for n panel entries.
waves::IWave& airy_wave_object(int n) {
  waves::IWave& w = waves::iwave;
  w.model = 3, w.npts = n, w.nhalf = n;
  w.eta.resize(n);
  w.grad_eta.resize(2, n);
  w.dphidt.resize(n);
  w.vel.resize(3, n);
  return w;
}

// IWAVE_AT_PANS samples the wave object at the moved points of the stage time: with the points
// moved away from the body-frame ones, the free-surface entries take the elevation there.
TEST_F(LoopCalls, IncidentWaveAtTheMovedPoints) {
  deep_water_airy_wave();
  const int n = make_sheet_grid({{4, 4, 3, 0}});
  panel_model::Grid& g = panel_model::grid;
  g.xct.resize(3, n);
  g.xct.fill(0.0f);
  panel_model::kinematics.xct_pos.resize(3, n);
  for (int k = 1; k <= n; ++k)
    panel_model::kinematics.xct_pos(1, k) = 0.7f * static_cast<float>(k), panel_model::kinematics.xct_pos(2, k) = 0.0f,
    panel_model::kinematics.xct_pos(3, k) = 0.0f;
  waves::IWave& w = airy_wave_object(n);
  main_loop_state.runctl.t = 1.3f;
  waves::iwave_ramp(0, 1.3f, 1.0f, w);
  incident_wave_at_panels(*items_, main_loop_state.runctl);
  waves::iwave_update_airy(1.3f);
  int checked = 0;
  for (int k = 1; k <= n; ++k) {
    if (g.indom(k) == 0) continue;
    const float x = panel_model::kinematics.xct_pos(1, k);
    EXPECT_NEAR(w.eta(k), 0.1 * std::cos(1.44 * x - 1.2 * 1.3 + 0.4), 1e-5) << k;
    ++checked;
  }
  EXPECT_EQ(checked, 4);
}

// A body-exact run samples the hull panels of the run's wet list instead of the hull sheet: a
// panel point below the incident surface, or below the mean waterline in the body frame, takes
// the wave's potential rate and velocity at its moved point; one above both takes none.
TEST_F(LoopCalls, BodyExactSamplingOfTheWetList) {
  deep_water_airy_wave();
  const int n = make_sheet_grid({{4, 4, 2, 1}, {4, 4, 3, 0}});
  panel_model::Grid& g = panel_model::grid;
  // the hull sheet's four interior entries: body-frame z and moved z of each
  const int hull[4] = {6, 7, 10, 11};
  const float z_body[4] = {-0.5f, 0.2f, -0.1f, 0.2f}, z_moved[4] = {-0.5f, 0.5f, 0.5f, -0.3f};
  const bool sampled[4] = {true, false, true, true};
  g.nbody = 4;
  g.body_point_index.resize(4);
  g.body_panel_index.resize(4);
  g.xct.resize(3, n);
  g.xct.fill(0.0f);
  FArray<float, 2>& moved = panel_model::kinematics.xct_pos;
  moved.resize(3, n);
  moved.fill(0.0f);
  for (int k = 1; k <= n; ++k) moved(1, k) = 0.7f * static_cast<float>(k);
  for (int b = 1; b <= 4; ++b) {
    const int e = hull[b - 1];
    g.body_point_index(b) = g.body_panel_index(b) = e;
    g.xct(3, e) = z_body[b - 1];
    moved(2, e) = 0.3f;
    moved(3, e) = z_moved[b - 1];
  }
  panel_model::wet_lists = {};
  waves::IWave& w = airy_wave_object(n);
  w.dphidt.fill(-9.0f);
  w.vel.fill(-9.0f);
  items_->ILIN = 3;
  main_loop_state.runctl.t = 1.3f;
  waves::iwave_ramp(0, 1.3f, 1.0f, w);
  incident_wave_at_panels(*items_, main_loop_state.runctl);
  waves::iwave_update_airy(1.3f);
  for (int b = 1; b <= 4; ++b) {
    const int e = hull[b - 1];
    SCOPED_TRACE(e);
    const waves::Point at = {moved(1, e), moved(2, e), moved(3, e)};
    float rate = 0, vel[3] = {0, 0, 0};
    waves::iwave_dphidt(at, 1.3f, rate, vel, w);
    EXPECT_FLOAT_EQ(w.eta(e), waves::iwave_elev_pan(at, 1.3f, w));
    EXPECT_FLOAT_EQ(w.dphidt(e), sampled[b - 1] ? rate : 0.0f);
    for (int d = 1; d <= 3; ++d) EXPECT_FLOAT_EQ(w.vel(d, e), sampled[b - 1] ? vel[d - 1] : 0.0f);
    if (sampled[b - 1]) {
      EXPECT_NE(rate, 0.0f);
    }
  }
  // the border entries of the hull sheet are not in the list and keep their values
  EXPECT_EQ(w.dphidt(1), -9.0f);
  EXPECT_EQ(panel_model::wet_lists.nwet_list, 4);
  panel_model::wet_lists = {};
}

// The arrays of the panel-velocity step on the default sheets (n unknowns, both halves of a half
// model: 12 body panels), the steady flow and the histories at 0, the time step dt.
void panel_velocity_arrays(int n, float dt) {
  panel_model::grid.nbody = 12;
  SolverArraysModule& m = arrays;
  m.ntot = n;
  solve_main_state.isym = 1;
  for (auto* v : {&m.fvx, &m.fvy}) {
    v->resize(n);
    v->fill(0.0f);
  }
  for (auto* h : {&m.bvp_hist_a, &m.bvp_hist_b, &m.bvp_hist_a_asym, &m.bvp_hist_b_asym}) {
    h->resize(Bounds(3, 5), n);
    h->fill(0.0f);
  }
  for (auto* h : {&m.phi_hist, &m.phi_hist_asym}) {
    h->resize(5, n);
    h->fill(0.0f);
  }
  for (auto* h : {&m.POT_HISTORY, &m.POT_HISTORY_ASYM}) h->resize(5, 3, n);
  m.panel_vel_records.resize(5, 12, 15);
  main_loop_state.runctl.dt = dt;
}

// WVPR and WVPR_FD take the run's histories of both problems and the stage's time step: a
// potential rising linearly in time gives its rate on every wet body panel and its mirror, in
// the symmetric and the antisymmetric term.
TEST_F(LoopCalls, PanelVelocitiesOfBothProblems) {
  for (bool splines : {true, false}) {
    SCOPED_TRACE(splines ? "splines" : "finite differences");
    const int n = make_default_sheets();
    panel_model::Grid& g = panel_model::grid;
    g.panel_tangents_inv.resize(9, n);
    g.grid_tangents_inv.resize(9, n);
    g.panel_tangents_inv.fill(0.0f);
    g.grid_tangents_inv.fill(0.0f);
    time_loop_state.wvpr_grad_map = {};
    const float dt = 0.05f, cs = 3.0f, ca = -1.5f;
    panel_velocity_arrays(n, dt);
    SolverArraysModule& m = arrays;
    for (int e = 1; e <= n; ++e)
      for (int l = 1; l <= 5; ++l)
        m.phi_hist(l, e) = cs * dt * static_cast<float>(l), m.phi_hist_asym(l, e) = ca * dt * static_cast<float>(l);
    m.panel_vel_records.fill(-9.0f);
    items_->SPLINES = splines;
    panel_velocities_at_level(*items_, main_loop_state.runctl);
    for (int p = 1; p <= 6; ++p) {
      EXPECT_NEAR(m.panel_vel_records(4, p, 4), cs, 1e-4) << p;
      EXPECT_NEAR(m.panel_vel_records(4, p + 6, 4), cs, 1e-4) << p;
      EXPECT_NEAR(m.panel_vel_records(4, p, 5), ca, 1e-4) << p;
      EXPECT_NEAR(m.panel_vel_records(4, p + 6, 5), -ca, 1e-4) << p;
    }
    EXPECT_EQ(m.panel_vel_records(4, 1, 3), -9.0f);  // other terms untouched
  }
}

// The spline map of the panel velocities is made from the grid the run has: a second grid of the
// same size, read after the first (a new stencil build), gets its own map, not the first one's.
TEST_F(LoopCalls, TheSplineMapOfThePanelVelocitiesFollowsEachReadOfTheGrid) {
  const int n = make_default_sheets();
  panel_model::Grid& g = panel_model::grid;
  time_loop_state = {};
  panel_velocity_arrays(n, 0.05f);
  items_->SPLINES = true;
  g.grid_tangents_inv.resize(9, n);
  g.grid_tangents_inv.fill(0.0f);
  for (float scale : {1.0f, 2.5f}) {
    SCOPED_TRACE(scale);
    g.panel_tangents_inv.resize(9, n);
    for (int e = 1; e <= n; ++e)
      for (int k = 1; k <= 9; ++k) g.panel_tangents_inv(k, e) = scale * static_cast<float>(k + e);
    g.stencil_build = panel_model::next_stencil_build();
    panel_velocities_at_level(*items_, main_loop_state.runctl);
    FArray<float, 2> expected(9, n);
    build_grad_map(g, expected);
    const FArray<float, 2>& map = time_loop_state.wvpr_grad_map;
    ASSERT_EQ(map.extent(2), expected.extent(2));
    for (int e = 1; e <= n; ++e)
      for (int k = 1; k <= 9; ++k) ASSERT_EQ(map(k, e), expected(k, e)) << k << ", " << e;
  }
}

}  // namespace
}  // namespace kelvo::solver::test
