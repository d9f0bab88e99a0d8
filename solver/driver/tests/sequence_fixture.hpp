#pragma once
// The routines of the set-up sequence and the start-time evaluation that need no panel model:
// the listing and debug.log open in a scratch folder, the modes, the attitude and a model of a
// few sheets.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "input/inslv.hpp"
#include "input/kelvo_inp_items.hpp"
#include "panel_model/panel_model.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "solver/core/arrays.hpp"
#include "solver/core/run_control.hpp"
#include "solver/driver/setup_sequence.hpp"
#include "solver/core/run_units.hpp"
#include "solver/files/timeinfo.hpp"
#include "solver/core/tests/solver_fixture.hpp"

namespace kelvo::solver::test {

class SequenceRun : public InScratchDir {
 protected:
  void SetUp() override {
    InScratchDir::SetUp();
    reset();
    in = std::make_unique<input::KelvoInp>();
    in->SPLINES = true;
    in->ALENGTH = 100.0f;
    in->GRAV = 9.81f;
    in->RAMP_LENGTH = 50.0f;
    in->TSTEP = 0.1f;
    for (std::string* f : {&in->FILEPR, &in->IWAVE_FILE, &in->IWAVELEV_FILE, &in->IVANTORSEA_FILE,
                           &in->IWAVELEVTAVI_FILE, &in->FILE_FAUX, &in->FILE_FAUX_TAVI, &in->FILE_FAUX_VANTOR,
                           &in->FILEPMOT, &in->FILEPMOT_TAVI, &in->FILEPMOT_VANTOR})
      f->assign(1, '0');  // (assigning the literal trips a false -Wrestrict in GCC 12)
    set_modes(6);
    // three sheets: two hull sheets and a free surface
    set_sheets({2, 2, 3});
  }
  void TearDown() override {
    fio::close_all_units();
    reset();
    InScratchDir::TearDown();
  }
  static void reset() {
    // (built again in place: assigning a temporary of this size trips a false
    // -Wmaybe-uninitialized in GCC 12)
    std::destroy_at(&solve_main_state);
    std::construct_at(&solve_main_state);
    main_loop_state = {};
    setup_sequence_state = {};
    arrays = {};
    offbody_arrays = {};
    panel_model::grid = {};
    input::inslv = {};
    timeinfo = {};
  }
  // rcij of nmot x nmot with distinct values, EUL a rotation about z by 0.1 rad.
  void set_modes(int nmot) {
    arrays.nmot = nmot;
    solve_main_state.rcij.resize(nmot, nmot);
    for (int j = 1; j <= nmot; ++j)
      for (int i = 1; i <= nmot; ++i) solve_main_state.rcij(i, j) = static_cast<float>(i + 100 * j);
    main_loop_state.attitude = BodyAttitude(nmot);
    main_loop_state.motion.allocate(nmot);
    input::inslv.body.mass.resize(nmot, nmot);
    input::inslv.body.mass.fill(0.0f);
    arrays.local_added_mass.resize(nmot, nmot);
    arrays.local_added_mass.fill(0.0f);
    for (FArray<float, 1>* v : {&arrays.force_total, &arrays.loads_mode_vector, &arrays.force_ftowing}) {
      v->resize(nmot);
      v->fill(0.0f);
    }
    FArray<float, 2>& e = main_loop_state.attitude.EUL;
    e.fill(0.0f);
    e(1, 1) = e(2, 2) = std::cos(0.1f);
    e(2, 1) = std::sin(0.1f);
    e(1, 2) = -e(2, 1);
    e(3, 3) = 1.0f;
  }
  static void set_sheets(const std::vector<int>& types) {
    panel_model::Grid& g = panel_model::grid;
    g.KP.resize(static_cast<int>(types.size()));
    for (std::size_t s = 0; s < types.size(); ++s) g.KP(static_cast<int>(s) + 1) = types[s];
    solve_main_state.nsheets = static_cast<int>(types.size());
  }
  // Runs body with the listing on run.LIS and debug.log on unit 123; the stop status, or -1
  // when body returned.
  int run(const std::function<void()>& body) {
    return run_with_listing("run.LIS", [&] {
      ASSERT_EQ(open_text(DEBUG_UNIT, "debug.log"), 0);
      TIMEINFO_START();
      body();
    });
  }
  // The trace lines and dump labels of debug.log (the first 20 characters of a dump).
  static std::vector<std::string> trace() {
    std::vector<std::string> v;
    for (const std::string& l : lines_of("debug.log"))
      v.push_back(l.rfind(" Enter ", 0) == 0 || l.size() <= 20 ? l : l.substr(0, 20));
    return v;
  }
  std::unique_ptr<input::KelvoInp> in;
  RunControl runctl;
};

// The label of a dump as its record starts: right-justified in 20 characters.
inline std::string dump_label(const std::string& label) {
  return label.size() >= 20 ? label.substr(0, 20) : std::string(20 - label.size(), ' ') + label;
}

}  // namespace kelvo::solver::test
