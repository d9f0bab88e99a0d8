#pragma once
// Opening of the force and motion series files of a run: the motion file and its "_vel" and
// "_acc" siblings, the total-force file, the force-kind files of DETFRC, the rigid-body
// response file, the drift and the wave-added drift files. Each is continued on a restart
// (its header and the records up to the restart step stay) and gets its header when it is new.
#include <initializer_list>
#include <string>
#include <string_view>

#include "input/kelvo_inp_items.hpp"
#include "platform/farray.hpp"
#include "solver/files/force_kinds.hpp"

namespace kelvo::solver {

// Fixed units of the series files (free slots get their unit from GET_FREE_UNIT).
inline constexpr int FRC_UNIT = 40;
inline constexpr int MOT_UNIT = 41;
inline constexpr int AVD_UNIT = 42;

// The series slots of the result-unit table; 0: the file is not written.
struct SeriesUnits {
  int motion = 0, motion_vel = 0, motion_acc = 0;
  int total_force = 0;
  int kinds[kForceKinds] = {};  // kind k in kinds[k - 1]
  int avd = 0;
  int drift = 0;
  int wave_added = 0;
  int aux = 0;              // prescribed auxiliary forces
  bool aux_new = false;     // the auxiliary-force file was created: its nearest-node lines are due
};

struct SeriesFilesArgs {
  const input::KelvoInp* items = nullptr;  // FILEMOT, FILEFRC, DETFRC, IFOUT, FILEAVD, FILEDRF, INFWADD,
                                           // ISTART, FILESTATUS
  int nmot = 6;
  int restart_step = 0;  // 0 in a new run
  int nstep_output = 1;  // output every nstep_output steps (NSTEP_OUTPUT)
  int nsteps = 0;        // step count of the run
  int lu = 6;            // listing
  const FArray<float, 2>* aux_points = nullptr;  // (3, n) auxiliary-force locations; none: no file
  float ALENGTH = 1.0f;
};

// The output steps after step 0 up to the restart step r with output every n steps: the
// records of one line a step that a continued file keeps after its step-0 record.
[[nodiscard]] int output_steps_to(int r, int n);
// Lines of one rigid-body response record (the time line and four blocks of two lines).
inline constexpr int kAvdRecordLines = 9;

// Lines of one auxiliary-force record of w locations.
[[nodiscard]] int aux_record_lines(int w);

// Opens the files that the input names and fills the slots; builds the variables lines first.
// A header that cannot be written stops the run.
void open_series_files(const SeriesFilesArgs& a, SeriesUnits& units);

// The same in the steps of the run's file order: the motion files; the total force and the kind
// files; FILEAVD; the drift file; the wave-added file; the auxiliary-force file. The variables
// lines must be built before.
void open_motion_series(const SeriesFilesArgs& a, SeriesUnits& units);
void open_force_series(const SeriesFilesArgs& a, SeriesUnits& units);
void open_avd_series(const SeriesFilesArgs& a, SeriesUnits& units);
void open_drift_series(const SeriesFilesArgs& a, SeriesUnits& units);
void open_wave_added_series(const SeriesFilesArgs& a, SeriesUnits& units);
void open_aux_series(const SeriesFilesArgs& a, SeriesUnits& units);

// Opens a continued file through INITFIL with H header records and groups of s records (a
// restart from step 0, s = 0, keeps the header and the record of step 0); true when the file
// is new and needs its header.
[[nodiscard]] bool open_continued_file(int lu, int unit, const std::string& name, int istart, int H, int s,
                                       std::string_view filestatus);
// Header lines as given; a failed write stops the run with "ERROR: Not able to write into file.".
void write_header_lines(int unit, std::initializer_list<std::string_view> lines);

// The name followed directly by the suffix, cut at 200 characters (trailing blanks of the
// name dropped).
[[nodiscard]] std::string derived_name(std::string_view name, std::string_view suffix);

}  // namespace kelvo::solver
