#pragma once
// The fixed units of kelvo_solve and the module of the run's counts: the input items, the step
// count, the symmetry and sheet counts, the dry part, the animation window, the regulators read
// and the nearest points of the output lists; with the rules of the step count and of the
// animation window.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "input/kelvo_inp_items.hpp"
#include "panel_model/panel_model.hpp"
#include "platform/farray.hpp"

namespace kelvo::solver {

// Fixed units of the run.
inline constexpr int INPUT_UNIT = 5;
inline constexpr int LISTING_UNIT = 6;
inline constexpr int TVG_UNIT = 10;
inline constexpr int DRYGEO_UNIT = 16;
inline constexpr int REG_INPUT_UNIT = 17;
inline constexpr int REG_OUTPUT_UNIT = 18;
inline constexpr int JOUXOFF_UNIT = 90;
inline constexpr int DEBUG_UNIT = 123;   // the namelist echo first, then debug.log

// What the regulator reader hands back.
struct RegsinResult {
  int nivs = 0;                               // regulator models read
  int fin_count = 0;
  std::string output_file = std::string(200, ' ');
  std::string title = std::string(80, ' ');
};

// Module data of the run.
struct SolveMainModule {
  // fixed once the input phase has run
  std::string prefix = std::string(200, ' ');  // file prefix (INPUT key, "solve" by default)
  std::unique_ptr<input::KelvoInp> items;      // the input items
  FArray<float, 1> gyration{100}, extra{100};
  float tmax_end = 0;                          // copy of TMAX: the simulation end time
  int nstep = 0;
  int n_boundary_panel = 0, n_boundary_panel_asym = 1;
  int isym = 0, nsheets = 0;
  std::uint64_t model_checksum = 0;  // of the panel model as read (panel_model::model_checksum)
  int sheet_count_output = 0;
  int total_panel_count = 0;
  int device_count = 0;
  int dry_node_count_output = 0;
  int dry_sheets = 0, npan_dry = 0;
  int node_count = 0;                          // nodes of the grid with the dry part appended (0: wet only)
  int fin_count = 0;
  int anim_first_step = 1, anim_interval = 1, anim_step_count = 0, anim_last_step = 0;
  int reg_input_unit = 0, reg_unit2 = 0, reg_output_unit = 0;
  RegsinResult regulators;
  FArray<float, 2> rcij;                       // (nmot, nmot) mode matrix of the dumps
  // nearest grid node of each relative-motion and wave-elevation point, nearest body panel of
  // each pressure point
  FArray<int, 1> nearest_rel{100}, nearest_wel{100}, nearest_press{1000};
};
extern SolveMainModule solve_main_state;  // a test resets it with solve_main_state = {}

// A step count that an int holds (tmax / tstep below 2e9, tstep positive); else the run stops
// with a message giving both.
void check_step_count(float tmax, float tstep);
// The number of steps: trunc((tmax + 0.1 tstep) / tstep) in single precision.
[[nodiscard]] int step_count(float tmax, float tstep);
// The animation step count and the last animation step of a run of nstep steps.
void animation_window(int nstep, int first, int interval, int& count, int& last);

}  // namespace kelvo::solver
