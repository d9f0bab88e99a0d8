#pragma once
// The routines of the time loop, the end of step and the end of run on a rigid body of six modes
// without a panel model: the listing, debug.log and time.info open in a scratch folder and a fake
// processor clock.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "input/inslv.hpp"
#include "input/kelvo_inp_items.hpp"
#include "panel_model/kinematics.hpp"
#include "panel_model/panel_model.hpp"
#include "platform/file_helpers.hpp"
#include "platform/fio.hpp"
#include "solver/core/arrays.hpp"
#include "solver/core/force_context.hpp"
#include "solver/driver/loop_calls.hpp"
#include "solver/core/motion_state.hpp"
#include "solver/files/result_files.hpp"
#include "solver/regulators/regulators.hpp"
#include "solver/core/run_control.hpp"
#include "solver/regulators/rudder_log.hpp"
#include "solver/driver/run_end.hpp"
#include "solver/flow/setfsc.hpp"
#include "solver/driver/setup_sequence.hpp"
#include "solver/core/run_units.hpp"
#include "solver/core/tests/solver_fixture.hpp"
#include "solver/driver/time_loop.hpp"
#include "solver/files/timeinfo.hpp"
#include "waves/iwave.hpp"
#include "waves/wave_airy.hpp"

namespace kelvo::solver::test {

class LoopRun : public InScratchDir {
 protected:
  void SetUp() override {
    InScratchDir::SetUp();
    reset();
    items_ = std::make_unique<input::KelvoInp>();
    input::KelvoInp& in = *items_;
    in.TSTEP = 0.1f;
    in.TMAX = 1.0f;
    in.GRAV = 9.81f;
    in.ALENGTH = 1.0f;
    in.NSTEP_OUTPUT = 1;
    in.IMSTEP = 1;
    in.TPRESCRIBE = -1.0f;
    in.SPLINES = true;
    for (auto* s : {&in.FILEPMOT, &in.FILEPMOT_TAVI, &in.FILEPMOT_VANTOR, &in.FILE_CSTMF, &in.FILEWP, &in.FILLD})
      *s = std::string("0");
    in.ANIMTYPE = std::string("vtf");
    for (int k = 1; k <= 6; ++k) in.MFFB(k) = 1;
    rigid_body(6);
    timeinfo.cpu_clock = [] { return 0.0f; };
    timeinfo.wall_clock = [] { return WallClock{"20261231", "235959.125"}; };
    reopen();
  }
  // The listing, debug.log and time.info made anew (a run closes every unit at its end).
  static void reopen() {
    for (int u : {LISTING_UNIT, DEBUG_UNIT, timeinfo.unit}) (void)fio::CLOSE(u);
    ASSERT_EQ(open_text(LISTING_UNIT, "run.LIS"), 0);
    ASSERT_EQ(open_text(DEBUG_UNIT, "debug.log"), 0);
    TIMEINFO_START();
  }
  void TearDown() override {
    fio::close_all_units();
    reset();
    InScratchDir::TearDown();
  }
  static void reset() {
    arrays = {};
    offbody_arrays = {};
    force_module = {};
    time_loop_state = {};
    main_loop_state = {};
    setup_sequence_state = {};
    rudder_log = {};
    solve_main_state = {};
    result_files = {};
    fs_matrices = {};
    prescribed_source_files = {};
    timeinfo = {};
    waves::iwave = {};
    waves::airy_state = {};
    input::namelist_module = {};
    panel_model::grid = {};
    panel_model::kinematics = {};
    input::inslv = {};
    regulators = {};
  }
  // A rigid body (or one with flexible modes) of unit mass at rest.
  static void rigid_body(int nmot) {
    SolverArraysModule& m = arrays;
    m.nmot = m.ndof = nmot;
    for (auto* a : {&m.loads_mode_vector, &m.force_total, &m.force_ftowing}) {
      a->resize(nmot);
      a->fill(0.0f);
    }
    m.local_added_mass.resize(nmot, nmot);
    m.local_added_mass.fill(0.0f);
    input::inslv.body.mass.resize(nmot, nmot);
    input::inslv.body.mass.fill(0.0f);
    for (int k = 1; k <= nmot; ++k) input::inslv.body.mass(k, k) = 1.0f;
    main_loop_state.motion.allocate(nmot);
    main_loop_state.attitude = BodyAttitude(nmot);
  }
  // The histories of a model of two unknowns and three points, and the restart file
  // "ship.restar" on unit 70.
  static void restart_file_arrays() {
    SolverArraysModule& m = arrays;
    m.ntot = 2;
    m.ntot_all = 3;
    for (auto* a : {&m.bvp_hist_a, &m.bvp_hist_b, &m.bvp_hist_c, &m.fs_hist_a, &m.fs_hist_c}) a->resize(Bounds(3, 5), 2);
    m.bvp_hist2.resize(Bounds(4, 5), 2);
    m.phi_hist.resize(5, 2);
    m.point_press_total.resize(3);
    force_module.allocate(6, 0);
    input::inslv.restart_name = "ship.restar";
    input::inslv.restart_unit = 70;
  }
  std::unique_ptr<input::KelvoInp> items_;
};

}  // namespace kelvo::solver::test
