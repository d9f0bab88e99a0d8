#pragma once
// Whole runs of the solver's input phase on small hand-made panel models: a half box hull with
// a free-surface sheet beside it (or its full twin), the input file, the run through the
// program entry with its exit status and its stdout and stderr, and the module state of every
// folder the phase fills made fresh around each case.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "input/inslv.hpp"
#include "input/kelvo_inp_items.hpp"
#include "input/mass_inp.hpp"
#include "panel_model/drygeo.hpp"
#include "panel_model/kinematics.hpp"
#include "panel_model/neighbourhood.hpp"
#include "panel_model/panel_model.hpp"
#include "panel_model/tests/tvg_fixture.hpp"
#include "platform/file_helpers.hpp"
#include "platform/fio.hpp"
#include "platform/fpe.hpp"
#include "platform/stop.hpp"
#include "services/args.hpp"
#include "services/startup.hpp"
#include "services/stores.hpp"
#include "solver/core/arrays.hpp"
#include "solver/forces/drag_input.hpp"
#include "solver/files/result_files.hpp"
#include "solver/core/run_control.hpp"
#include "solver/flow/setfsc.hpp"
#include "solver/driver/setup_sequence.hpp"
#include "solver/driver/solve_main.hpp"
#include "solver/core/messages.hpp"
#include "solver/core/tests/solver_fixture.hpp"
#include "solver/files/timeinfo.hpp"
#include "waves/iwave.hpp"
#include "waves/wave_airy.hpp"

namespace kelvo::solver::test {

// The half box 0 <= x <= 10, 0 <= y <= 1, -1 <= z <= 0 of 5 x 5 elements a face, mirrored in
// y = 0, with a free-surface sheet of 5 x 5 elements beside its side; n: elements of the hull
// faces.
inline panel_fixture::Model half_model(int n = 5) {
  panel_fixture::Model m;
  m.isym = 1;
  m.patches = panel_fixture::half_box(10, 1, 1, n);
  m.patches.push_back(panel_fixture::plane(5, 5, 3, 0, {0, 1, 0}, {2, 0, 0}, {0, 0.4, 0}));
  return m;
}
inline panel_fixture::Model full_model() {
  panel_fixture::Model m;
  m.isym = 0;
  m.patches = panel_fixture::full_box(10, 1, 1, 5);
  return m;
}

// <prefix>.inp with FILE_TVG and the further items, and the set-up program's five journal files
// of that prefix (empty: the input phase only opens them).
inline void write_input(const std::string& prefix, const std::string& items, const std::string& tvg = "hull.tvg") {
  for (const char* ext : {".jou1", ".jou1a", ".jou2", ".jou3", ".jou4"}) spit(prefix + ext, "");
  spit(prefix + ".inp", "&KELVO_INP\n FILE_TVG = '" + tvg + "', FILEJOU = '" + prefix +
                            "',\n ALENGTH = 10, GRAV = 9.81, DENSITY = 1025, TSTEP = 0.1, TMAX = 1.3,\n"
                            " MODE = 3, LOUTGLO = F,\n " +
                            items + "\n/\n");
}

struct RunOutcome {
  int status = -1;
  std::string out, err;
};

// The listing line of a run whose input phase is complete: the fixture's journals are empty, so
// the set-up sequence that follows stops the run (status 1) at the first journal it reads.
inline constexpr std::string_view kInputPhaseEnd = " ERROR: Error detected in PRELIM";

class SolveRun : public InScratchDir {
 protected:
  void SetUp() override {
    InScratchDir::SetUp();
    reset();
  }
  void TearDown() override {
    fio::close_all_units();
    set_my_ieee_modes(false, false, false);
    reset();
    InScratchDir::TearDown();
  }
  static void reset() {
    services::arg_store = {};
    services::program_stores = {};
    solve_main_state = {};
    main_loop_state = {};
    setup_sequence_state = {};
    fs_matrices = {};
    waves::iwave = {};
    waves::airy_state = {};
    arrays = {};
    offbody_arrays = {};
    result_files = {};
    drag_inp = {};
    timeinfo = {};
    panel_model::grid = {};
    panel_model::kinematics = {};
    panel_model::dry_part = {};
    panel_model::neighbour = {};  // its unit of a former run is no longer its own
    panel_model::FREE_CONNECTIVITY();
    input::inslv = {};
    input::namelist_module = {};
    input::mass_module = {};
    file_helpers_detail::reset_unit_counter();
  }
  // A run through the program entry with the command-line arguments; stdout and stderr kept.
  static RunOutcome run(const std::vector<std::string>& args) {
    std::vector<std::string> store{"kelvo_solve"};
    store.insert(store.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : store) argv.push_back(a.data());
    reset();
    RunOutcome o;
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    o.status = services::run_program("KELVO_SOLVE", static_cast<int>(argv.size()), argv.data(), SOLVE_MAIN);
    o.err = ::testing::internal::GetCapturedStderr();
    o.out = ::testing::internal::GetCapturedStdout();
    set_my_ieee_modes(false, false, false);
    services::arg_store = {};
    return o;
  }
};

// The lines of a file without its trailing empty lines.
inline std::vector<std::string> lines_to_last_text(const fs::path& p) {
  auto v = lines_of(p);
  while (!v.empty() && v.back().find_first_not_of(' ') == std::string::npos) v.pop_back();
  return v;
}

// kInputPhaseEnd when a line of the listing's end (the message and its reasons) is it, else
// the listing's last line.
inline std::string input_phase_end(const std::vector<std::string>& lis) {
  const std::size_t from = lis.size() > 6 ? lis.size() - 6 : 0;
  for (std::size_t i = from; i < lis.size(); ++i)
    if (lis[i] == kInputPhaseEnd) return lis[i];
  return lis.empty() ? std::string() : lis.back();
}

}  // namespace kelvo::solver::test
