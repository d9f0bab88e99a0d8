// The entries of the pressure step and the force step hand the run's module data to their
// routines: the panels of the grid, the solver arrays and the motion histories of the selected
// level, and the results go back where the force step and the motion step read them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "solver/driver/loop_calls.hpp"
#include "solver/regulators/autopilot.hpp"
#include "solver/forces/force.hpp"
#include "solver/flow/fs_steps.hpp"
#include "solver/pressure/pressures.hpp"
#include "solver/files/restart_file.hpp"
#include "solver/driver/setup_sequence.hpp"
#include "solver/driver/tests/loop_fixture.hpp"
#include "solver/pressure/tests/pressures_fixture.hpp"
#include "waves/wave_airy.hpp"
#include "waves/wave_inputs.hpp"

namespace kelvo::solver::test {
namespace {

class PassCalls : public LoopRun {
 protected:
  void TearDown() override {
    pressures_state = {};
    force_step_state = {};
    autopilot = {};
    panel_model::wet_lists = {};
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
    for (auto* v : {&a.point_press_total, &a.elem_out_b, &a.point_press_static, &a.pan_press_hstat, &a.pan_press_fk, &a.pan_press_greenwater,
                    &a.bf_vx, &a.bf_vy, &a.bf_vz, &a.fvx, &a.fvy})
      v->resize(n);
    for (auto* v : {&a.force_memory_flow, &a.force_memory_flow_sym, &a.force_memory_flow_asym, &a.force_froudek,
                    &a.force_hstat, &a.force_fpres_a, &a.force_fm_osc, &a.force_bsflow, &a.force_local_flow_added_mass,
                    &a.force_local_flow_damping, &a.force_local_flow_stiffness, &a.force_totgeoprs})
      v->resize(6);
    a.point_vel_total.resize(3, n);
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
    for (int i = 1; i <= n; ++i) EXPECT_NEAR(arrays.pan_press_hstat(i), -panel_model::grid.body_centroid(3, i), 1e-6);
  }
}

// A body-exact run takes the box where the motion has put it: raised out of the water the panels
// whose current centroid lies above the calm surface are tested dry and carry no pressure, sunk
// every panel is wet; either way the hydrostatic force is the buoyancy of the immersed part.
TEST_F(PassCalls, BodyExactPressureStepAtTheCurrentPosition) {
  const int n = box_grid();
  items_->ILIN = 3;
  panel_model::wet_lists = {};
  panel_model::kinematics.body_pos.resize(3, n);
  for (double dz : {0.1, -0.05}) {
    SCOPED_TRACE(dz);
    const panel_model::Grid& g = panel_model::grid;
    for (int i = 1; i <= n; ++i)
      for (int d = 1; d <= 3; ++d)
        panel_model::kinematics.body_pos(d, i) = g.body_centroid(d, i) + (d == 3 ? static_cast<float>(dz) : 0.0f);
    main_loop_state.values.level_selector = 2;
    pressures_main_call(*items_, main_loop_state.runctl);
    const double V = 1.5 * 0.5 * (0.2 - dz);  // the immersed part of the box
    const double want[6] = {0, 0, V, 0, -0.1 * V, 0};
    for (int m = 1; m <= 6; ++m) EXPECT_NEAR(arrays.force_hstat(m), want[m - 1], 2e-6) << m;
    int dry = 0;
    for (int i = 1; i <= n; ++i) {
      const float z = panel_model::kinematics.body_pos(3, i);
      EXPECT_EQ(pressures_state.dryflag(i), z < 0.0f ? 0 : 1) << i;
      EXPECT_NEAR(arrays.pan_press_hstat(i), z < 0.0f ? -z : 0.0f, 1e-6) << i;
      dry += pressures_state.dryflag(i);
    }
    EXPECT_EQ(dry, dz > 0 ? 8 : 0) << "the upper row of the sides and ends";
  }
  // the lists of the wet test were made from the grid on the way
  EXPECT_EQ(panel_model::wet_lists.nwet_list, n);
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

// The incident wave at the off-body points: an Airy wave sampled at the points moved by the
// reference-point track of the level the selector names; without off-body points nothing is
// sampled.
TEST_F(PassCalls, IncidentWaveAtTheOffBodyPointsOnTheTrack) {
  waves::sea_module.SEA_DEPTH = -1.0f;
  waves::sea_module.WAVE_Z = true;
  FArray<float, 1> omega(1), wavenum(1), amp(1), phase(1), beta(1);
  omega(1) = 1.2f, wavenum(1) = 1.2f * 1.2f, amp(1) = 0.1f, phase(1) = 0.4f, beta(1) = 0.0f;
  waves::set_airy_components({1, 0.0f, omega, omega, wavenum, amp, phase, beta});
  waves::IWave& w = waves::iwave;
  const int npts = 3, noff = 2;
  w.model = 3, w.npts = npts, w.nhalf = npts;
  w.dphidt.resize(npts + noff);
  w.vel.resize(3, npts + noff);
  w.dphidt.fill(7.0f);
  FArray<float, 2>& q = offbody_arrays.file.tables.off_xyz;
  main_loop_state.runctl.t = 1.3f;
  main_loop_state.values.ramp_length = 1.0f;
  waves::iwave_ramp(0, 1.3f, 1.0f, w);
  iwave_at_offbody_main_call(*items_, main_loop_state.runctl);
  for (float v : w.dphidt) EXPECT_EQ(v, 7.0f) << "no off-body points";
  offbody_arrays.file.NOFF = noff;
  q.resize(3, noff);
  q(1, 1) = 0.3f, q(2, 1) = 0.0f, q(3, 1) = -0.2f;
  q(1, 2) = -0.5f, q(2, 2) = 0.1f, q(3, 2) = -0.4f;
  MotionHistories& h = main_loop_state.motion;
  h.x0tvg(5) = 0.8f, h.x0tvg(4) = -0.6f;
  for (int selector : {2, 1}) {
    main_loop_state.values.level_selector = selector;
    iwave_at_offbody_main_call(*items_, main_loop_state.runctl);
    const float x0 = h.x0tvg(selector + 3);
    for (int j = 1; j <= noff; ++j) {
      const double x = q(1, j) + x0, z = q(3, j);
      const double phit = -0.1 * std::exp(1.44 * z) * std::cos(1.44 * x - 1.2 * 1.3 + 0.4);
      EXPECT_NEAR(w.dphidt(npts + j), phit, 1e-5) << selector << " point " << j;
    }
  }
}

// The motion step's entry leaves the motion of the pass for the free-surface steps: the mode
// velocities and displacements of the newest level, the track of the reference point and the
// attitude.
TEST_F(PassCalls, MotionOfThePassForTheFreeSurface) {
  MotionHistories& h = main_loop_state.motion;
  for (int j = 1; j <= 6; ++j) h.svel(5, j) = 0.1f * j, h.svel(4, j) = -1.0f, h.sdis(5, j) = 0.01f * j;
  h.x0tvg(3) = 0.5f, h.y0tvg(5) = -0.25f;
  BodyAttitude& att = main_loop_state.attitude;
  att.EUL(1, 2) = 0.3f;
  FsStepsModule fs;
  motion_for_free_surface(h, att, fs);
  ASSERT_EQ(fs.fs_mode_vel.size(), 6u);
  for (int j = 1; j <= 6; ++j) {
    EXPECT_EQ(fs.fs_mode_vel(j), 0.1f * j);
    EXPECT_EQ(fs.motion_dis(j), 0.01f * j);
  }
  EXPECT_EQ(fs.x0tvg(3), 0.5f);
  EXPECT_EQ(fs.y0tvg(5), -0.25f);
  EXPECT_EQ(fs.EUL(1, 2), 0.3f);
}

// INIT's check of the prescribed-motion files reads the files that the result-file step opened:
// the first records, moved to the origin, become the start level of the histories.
TEST_F(PassCalls, PrescribedMotionAtTheStartFromTheOpenedFiles) {
  const double L = 4, kd = 0.017453292;
  const float heave = float(8 / L), pitch = float(10 * kd);
  spit("run.mot", "0 0 0 8 0 10 0 0.1\n");
  spit("run.mot_vel", "0 0 0 0 0 0 0 0.1\n");
  input::KelvoInp& in = *items_;
  in.FILEPMOT = "run";
  in.TPRESCRIBE = 10;
  in.ALENGTH = 4, in.GRAV = 9;
  in.XMTN = 0.5f;
  in.SDIS0(3) = heave, in.SDIS0(5) = pitch;
  result_files.RESULT_UNITS.pmot[0] = 51, result_files.RESULT_UNITS.pmot[1] = 52;
  ASSERT_EQ(open_text(51, "run.mot", true), 0);
  ASSERT_EQ(open_text(52, "run.mot_vel", true), 0);
  MotionHistories& h = main_loop_state.motion;
  h.sdis.fill(-3.0f);
  check_prescribed_at_start(in, h);
  EXPECT_NEAR(h.sdis(4, 3), double(heave) + double(pitch) * 0.5, 1e-6);
  EXPECT_FLOAT_EQ(h.sdis(4, 5), pitch);
}

// With rudders the restart file of the step keeps the auto-pilot state: the rudder angles and the
// sample window, read back by the restart entry's state into a run whose module starts empty.
TEST_F(PassCalls, RestartFileKeepsTheAutoPilot) {
  restart_file_arrays();
  items_->IRUD = 2;
  autopilot = {};
  autopilot.istep_pilot = 3;
  for (auto* l : {&autopilot.log_yaw, &autopilot.log_sway, &autopilot.log_yaw_rate, &autopilot.log_sway_rate}) {
    l->resize(3);
    l->fill(0.0f);
  }
  autopilot.delta(1) = 0.1f, autopilot.delta(2) = -0.2f;
  autopilot.log_yaw(2) = 0.5f, autopilot.log_sway_rate(3) = -0.75f;
  autopilot.log_count = 2;
  main_loop_state.runctl.it = 100;
  ASSERT_EQ(run_until_stop([&] { write_restart_of_step(*items_, main_loop_state.runctl); }), 0);
  const AutopilotModule written = autopilot;
  autopilot.delta.fill(0.0f);
  for (auto* l : {&autopilot.log_yaw, &autopilot.log_sway, &autopilot.log_yaw_rate, &autopilot.log_sway_rate})
    l->fill(0.0f);
  autopilot.log_count = 0;
  fio::OpenSpec spec;
  spec.file = "ship.restar";
  spec.status = "OLD";
  spec.form = "UNFORMATTED";
  ASSERT_EQ(fio::OPEN(70, spec), 0);
  const RestartStep first = read_restart_step(70);
  AutopilotState back;
  RestartState s = run_restart_state(*items_, back);
  ASSERT_EQ(run_until_stop([&] { READ_RESTART(s, 70, first, 0.1f); }), 0);
  take_autopilot_restart_state(back, autopilot);
  EXPECT_EQ(autopilot.delta(1), 0.1f);
  EXPECT_EQ(autopilot.delta(2), -0.2f);
  EXPECT_EQ(autopilot.log_yaw(2), 0.5f);
  EXPECT_EQ(autopilot.log_sway_rate(3), -0.75f);
  EXPECT_EQ(autopilot.log_count, written.log_count);
}

// The incident-wave records that one of the solve's threads forms before the pressure step are
// those the pressure step forms itself, bit for bit: linear and body-exact runs (the latter
// turned by the yaw of the selected level and at the current centroids), either selector; the
// pressure step then takes them as they are and forms them itself again in the next stage.
TEST_F(PassCalls, IncidentRecordsFormedBeforeTheSolveAreThoseOfThePressureStep) {
  const int n = box_grid();
  input::KelvoInp& in = *items_;
  in.NOMEGA = 2;
  const float omega[2] = {2.5f, 4.0f}, beta[2] = {0.4f, 2.9f}, amp[2] = {0.05f, 0.02f}, phase[2] = {0.3f, -1.1f};
  for (int j = 1; j <= 2; ++j) {
    input::inslv.wave_omega(j) = omega[j - 1];
    input::inslv.wave_k(j) = omega[j - 1] * omega[j - 1] / in.GRAV;
    in.BETA(j) = beta[j - 1];
    in.AMPLTD(j) = amp[j - 1];
    in.PHASE(j) = phase[j - 1];
  }
  main_loop_state.runctl.t = 0.7f;
  panel_model::kinematics.body_pos.resize(3, n);
  const panel_model::Grid& g = panel_model::grid;
  for (int i = 1; i <= n; ++i)
    for (int d = 1; d <= 3; ++d)
      panel_model::kinematics.body_pos(d, i) = g.body_centroid(d, i) + 0.01f * static_cast<float>(d) - 0.03f;
  FArray<float, 3>& rec = arrays.panel_vel_records;
  for (const int ilin : {0, 3})
    for (const int selector : {2, 1}) {
      SCOPED_TRACE(::testing::Message() << "ILIN " << ilin << " selector " << selector);
      in.ILIN = ilin;
      ASSERT_TRUE(incident_records_before_solve(in));
      main_loop_state.values.level_selector = selector;
      for (int l = 1; l <= 5; ++l) main_loop_state.motion.sdis(l, 6) = 0.05f * static_cast<float>(l);
      pressures_state.incident_formed = false;
      rec.fill(-7.0f);
      pressures_main_call(in, main_loop_state.runctl);
      FArray<float, 2> by_pressures(4, n);
      for (int i = 1; i <= n; ++i)
        for (int c = 1; c <= 4; ++c) by_pressures(c, i) = rec(c, i, 6);
      rec.fill(-7.0f);
      incident_records_of_stage(in, main_loop_state.runctl);
      EXPECT_TRUE(pressures_state.incident_formed);
      pressures_main_call(in, main_loop_state.runctl);
      EXPECT_FALSE(pressures_state.incident_formed);
      bool waves = false;
      for (int i = 1; i <= n; ++i)
        for (int c = 1; c <= 4; ++c) {
          const float a = rec(c, i, 6), b = by_pressures(c, i);
          EXPECT_EQ(std::memcmp(&a, &b, sizeof(float)), 0) << c << " " << i << ": " << a << " " << b;
          waves = waves || (b != 0.0f && b != -7.0f);
        }
      EXPECT_TRUE(waves);  // the records hold the waves' values, not what the array held
    }
}

}  // namespace
}  // namespace kelvo::solver::test
