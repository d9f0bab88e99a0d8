#pragma once
// The start-up of the prescribed motions: the motion files are opened and read through once,
// their first and last times are checked against the run, the prescribed-motion window is
// narrowed to the times the files cover, and the animation start is moved to that window.
#include <string>

#include "input/kelvo_inp_items.hpp"

namespace kelvo::solver {

struct PrescribedFilesArgs {
  input::KelvoInp* items = nullptr;  // FILEPMOT, FILEPMOT_TAVI, FILEPMOT_VANTOR; TPRESCRIBE_START and
                                     // TPRESCRIBE (solver time) may be moved
  int listing = 6;
  int nmot = 6;
  float TMAX = 0, TSTEP = 0, GRAV = 1, ALENGTH = 1;
  int* ILOUT3 = nullptr;             // set to 1 when a text motion file is named
  int units[3] = {0, 0, 0};          // out: own files (displacement, velocity, acceleration); the
                                     // workbench file on the first
  // Animation: first step, interval, frame count and last frame step; N the step count.
  int* anim_first_step = nullptr;
  int anim_interval = 1;
  int* anim_frames = nullptr;
  int* anim_last_step = nullptr;
  int N = 0;
};

// Our helper: the prescribed-motion sources and the animation start. A check that fails
// writes its lines to the listing and stops the run with status 0.
void open_prescribed_motion_files(PrescribedFilesArgs& a);

// Our helper: the name of the own displacement file (".mot" appended unless it ends in
// ".mot" or ".MOT").
std::string own_motion_file_name(const std::string& FILEPMOT);

}  // namespace kelvo::solver
