#pragma once
// The time loop, the end of step and the end of run on a rigid body of six modes without a
// panel model: the listing, debug.log and time.info open in a scratch folder, a fake processor
// clock, and every routine of the table of calls replaced by a recorder of the run-control
// fields it sees.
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
#include "solver/arrays.hpp"
#include "solver/force_context.hpp"
#include "solver/loop_calls.hpp"
#include "solver/motion_state.hpp"
#include "solver/result_files.hpp"
#include "solver/regulators.hpp"
#include "solver/run_control.hpp"
#include "solver/rudder_log.hpp"
#include "solver/run_end.hpp"
#include "solver/setfsc.hpp"
#include "solver/setup_sequence.hpp"
#include "solver/solve_main.hpp"
#include "solver/tests/solver_fixture.hpp"
#include "solver/time_loop.hpp"
#include "solver/timeinfo.hpp"
#include "waves/iwave.hpp"
#include "waves/wave_airy.hpp"

namespace kelvo::solver::test {

// What a routine saw when it was called.
struct Seen {
  std::string name;
  int it = 0, istage = 0, mstep = 0, irk = 0, ifirst_stage = 0, imultistep = 0, ifilter_step = 0;
  float t = 0, dt = 0;
};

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
    record_every_routine();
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
    m.RLA.resize(nmot, nmot);
    m.RLA.fill(0.0f);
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
    for (auto* a : {&m.phi_coef, &m.phin_val, &m.phin_coef, &m.zeta_val, &m.zeta_coef}) a->resize(Bounds(3, 5), 2);
    m.inc_conv.resize(Bounds(4, 5), 2);
    m.phi_val.resize(5, 2);
    m.elem_out_a.resize(3);
    force_module.allocate(6, 0);
    input::inslv.restart_name = "ship.restar";
    input::inslv.restart_unit = 70;
  }
  // Every routine of the table and the end of step records what it saw, by name.
  void record_every_routine() {
    MainCalls& c = main_loop_state.calls;
    const std::pair<MainCall*, const char*> all[] = {
        {&c.MOTION, "MOTION"}, {&c.SETEUL, "SETEUL"}, {&c.ROTATION_MATRICES, "ROTATION_MATRICES"},
        {&c.BODY_DISPLACEMENTS, "BODY_DISPLACEMENTS"}, {&c.IWAVE_AT_PANS, "IWAVE_AT_PANS"},
        {&c.KINFSC, "KINFSC"}, {&c.DYNFSC, "DYNFSC"},
        {&c.DYNFSC_FD, "DYNFSC_FD"}, {&c.BODYBC, "BODYBC"}, {&c.MIXBVP, "MIXBVP"}, {&c.WVPR, "WVPR"},
        {&c.WVPR_FD, "WVPR_FD"}, {&c.PRESSURES, "PRESSURES"},
        {&c.FORCE, "FORCE"},
        {&c.LOADS, "LOADS"}, {&c.WRITE_LOADS, "WRITE_LOADS"}, {&c.OUTPUT, "OUTPUT"},
        {&c.REGS_UPDATE, "REGS_UPDATE"}, {&c.WRITE_SAVE, "WRITE_SAVE"}};
    for (const auto& [entry, name] : all) *entry = recorder(name);
  }
  MainCall recorder(const std::string& name) {
    return [this, name](input::KelvoInp&, RunControl& r) {
      seen_.push_back({name, r.it, r.istage, r.mstep, r.irk, r.ifirst_stage, r.imultistep, r.ifilter_step, r.t, r.dt});
    };
  }
  // The loop from step istep0 + 1 to nstep; the stop status, or -1 when it returned.
  int loop(int istep0, int nstep) {
    main_loop_state.values.istep0 = istep0;
    solve_main_state.nstep = nstep;
    bool returned = false;
    const int s = run_until_stop([&] {
      TIME_LOOP(*items_, main_loop_state.runctl);
      returned = true;
    });
    return returned ? -1 : s;
  }
  // The routines of that name in call order.
  std::vector<Seen> calls_of(const std::string& name) const {
    std::vector<Seen> v;
    for (const Seen& s : seen_)
      if (s.name == name) v.push_back(s);
    return v;
  }
  std::vector<std::string> names() const {
    std::vector<std::string> v;
    for (const Seen& s : seen_) v.push_back(s.name);
    return v;
  }

  std::unique_ptr<input::KelvoInp> items_;
  std::vector<Seen> seen_;
};

}  // namespace kelvo::solver::test
