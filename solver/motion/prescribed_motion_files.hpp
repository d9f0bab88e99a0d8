#pragma once
// The start-up of the prescribed motions: the motion files are opened and read through once,
// their first and last times are checked against the run, the prescribed-motion window is
// narrowed to the times the files cover, and the animation start is moved to that window.
#include <string>

#include "input/kelvo_inp_items.hpp"
#include "platform/farray.hpp"
#include "solver/core/motion_state.hpp"
#include "solver/motion/prescribed_motion.hpp"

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
  VantorMotionFiles vantor;          // out: the wind-turbine files (FILEPMOT_VANTOR given)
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

namespace kelvo::solver {

// What the initial conditions compare with the first record of the prescribed-motion file.
struct PrescribedInitArgs {
  int nmot = 6;
  float TPRESCRIBE = 0;
  std::string FILEPMOT = "0", FILEPMOT_TAVI = "0", FILEPMOT_VANTOR = "0";
  int units[3] = {0, 0, 0};          // own files (displacement, velocity); workbench on the first
  int vantor_units[3] = {0, 0, 0};   // .$78 .$79 (.$80 unused here)
  float XMTN = 0, YMTN = 0, ZMTN = 0;
  float ALENGTH = 1, GRAV = 1;
  const FArray<float, 1>* SDIS0 = nullptr;
  const FArray<float, 1>* SVEL0 = nullptr;
  int listing = 6;
};

// Our helper for the initial conditions: with TPRESCRIBE > 0, the first record of every named
// prescribed-motion file, converted to solver units, must agree with SDIS0 and SVEL0 within
// 1e-5 (else the run stops with status 0); level 4 of sdis and svel then takes the file values.
void check_initial_prescribed_motion(const PrescribedInitArgs& a, MotionHistories& h);

}  // namespace kelvo::solver
