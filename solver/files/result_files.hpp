#pragma once
// The units of the result files of a solver run, kept in RESULT_UNITS, where the writers of the
// output steps find them (0: not written); FILES (open_result_files.hpp) opens the files and fills
// them in.
#include <string>
#include <string_view>
#include <vector>

#include "input/kelvo_inp_items.hpp"
#include "panel_model/panel_model.hpp"
#include "platform/farray.hpp"
#include "solver/files/series_files.hpp"

namespace kelvo::solver {

// Fixed units of the result files (the others come from GET_FREE_UNIT).
inline constexpr int CSTMF_UNIT = 20;
inline constexpr int JOU_UNITS[5] = {21, 22, 23, 24, 25};  // .jou1 .jou1a .jou2 .jou3 .jou4
inline constexpr int SHIPPAR_UNIT = 27;
inline constexpr int RELMOT_UNIT = 43, GREENWATER_UNIT = 44, PRESS_UNIT = 45, PRESS2_UNIT = 46,
                     PRESS_GRN_UNIT = 47, ACCEL_UNIT = 48, WEL_UNIT = 49;
inline constexpr int PANEL_PRESSURE_UNIT = 50, MORISON_PRESSURE_UNIT = 51, POINT_FORCE_UNIT = 52, RUDDER_UNIT = 53;
inline constexpr int ANIM_FIRST_UNIT = 54, ANIM_TRANSFORM_UNIT = 55;

// One unit slot per result file; 0: the file is not written. The units of the off-body
// journals, the constant-memory flow file and the ship-parameter file are the module's
// offbody_units, cstmf_unit and shippar_unit.
struct ResultUnits {
  int jou[5] = {0, 0, 0, 0, 0};      // .jou1 .jou1a .jou2 .jou3 .jou4
  int detail_pan = 0;
  int ship_track = 0;
  SeriesUnits series;  // motion with _vel and _acc, total force, the 40 kinds, FILEAVD, drift, _wadd, _faux
  int relmot = 0, relmot_companion = 0, greenwater = 0;
  int press = 0, press2 = 0, press_grn = 0, accel = 0, wel = 0;
  int pmot[3] = {0, 0, 0};           // prescribed motions: displacement (or the workbench file), velocity, acceleration
  int anim[7] = {0, 0, 0, 0, 0, 0, 0};  // the text animation files of "byu"
  int anim_transform = 0;
  int panel_pressure = 0, morison_pressure = 0;
  int point_force = 0;
  int rudder = 0;
  int strip = 0;
  int offbody = 0;
  int pandat = 0, wldat = 0;
};

// The counts of the run that the headers and the continuation use.
struct FilesCounts {
  int nmot = 6;
  int restart_step = 0;     // 0 in a new run
  int nstep_output = 1;     // output every nstep_output steps
  int nsteps = 0;           // step count of the run
  int isym = 0;             // 1: model mirrored in y = 0
  int npan_wet = 0, npan_dry = 0;
  int n_point_force = 0;    // point-force locations of a step (rudders and the two couple points)
  FArray<float, 2> aux_points;  // (3, n) auxiliary-force locations; empty: no file
  int anim_interval = 1;
  int* anim_frames = nullptr;     // moved with the first animation step by the prescribed motions
  int* anim_last_step = nullptr;
  int mor_2d_elements = 0, mor_other_elements = 0;  // slender-element counts of the pressure header
  // records of the detailed selected pressures a step inside their window: one for every
  // selected point and every pressure panel of its nearest point
  int detailed_pressure_records = 0;
  const panel_model::Grid* grid = nullptr;  // sheets and collocation points of the detailed panel
};

struct ResultFilesModule {
  // fixed once the files are open
  ResultUnits RESULT_UNITS;
  int shippar_unit = 0;               // 0: no ship-parameter file
  int cstmf_unit = 0;                 // 0: no constant-memory flow file
  int offbody_units[5] = {0, 0, 0, 0, 0};  // the off-body journals, .jouxoff last
  int memflow_file_existed = 0;       // 1: the constant-memory flow file was there before the run
  std::vector<std::string> animation_files;  // the seven converted animation files of "byu"
  std::string viewer_file;            // FILEWP + ".vtf"
  int offbody_flag = 0;               // 1: the off-body journals are open
  int detail_point = 0, detail_panel = 0;  // unknown and panel count of the detailed panel (NTIME_PDET >= 0)
};
extern ResultFilesModule result_files;  // a test starts with result_files = {}

// The detailed panel: among the interior points of the wet sheets that are not free surface,
// in sheet and point order, the one nearest to p (the first of equal ones). k is its unknown
// number, j its count among the panels of all sheets; both keep their values when no point
// qualifies.
void nearest_detail_panel(const panel_model::Grid& g, const float p[3], int& k, int& j);

// The name with its last four characters replaced by ".off" (all of it when it is shorter
// than five characters), cut at 200.
[[nodiscard]] std::string offbody_file_name(std::string_view FILEFRC);
// FILEREL followed by "_greenwater"; a name of 190 characters or more keeps its first 189.
[[nodiscard]] std::string greenwater_file_name(std::string_view FILEREL);

}  // namespace kelvo::solver
