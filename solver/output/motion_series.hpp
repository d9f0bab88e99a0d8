#pragma once
// The motion series of one output step: the displacements, velocities and accelerations of the
// motion reference point in the motion file and its "_vel" and "_acc" siblings.
#include "platform/farray.hpp"
#include "solver/core/motion_state.hpp"

namespace kelvo::solver {

struct MotionSeriesArgs {
  int unit_dis = 0, unit_vel = 0, unit_acc = 0;  // 0: the motion file is not written
  int level = 5;                                 // output level of the histories
  float t = 0.0f;                                // nondimensional output time
  float wave = 0.0f;                             // incident elevation at the reference point
  float L = 1.0f, g = 9.81f;                     // length scale, gravity
  float p[3] = {0.0f, 0.0f, 0.0f};               // motion reference point (XMTN, YMTN, ZMTN)
  int ILIN = 0, MODE = 0;
  float SPEEDX = 0.0f, REFSPEEDX = 0.0f, REFSPEEDY = 0.0f;
  const FArray<int, 1>* MFFB = nullptr;   // (nmot) 0: mode held at SDIS0; nullptr: every mode free
  const FArray<float, 1>* SDIS0 = nullptr;  // (nmot)
  const FArray<float, 2>* EUL = nullptr;    // (3, 3)
};

// Pins the fixed rotational modes (sdis of modes 4..6 whose MFFB is 0 becomes SDIS0, in the
// history too) and writes the three motion records. A failed write stops the run.
void write_motion_series(const MotionSeriesArgs& a, MotionHistories& h);

// The transformation of the panel model's header: origin, three angles, rotation-first flag.
struct ModelTransform {
  float origin[3] = {0.0f, 0.0f, 0.0f};
  float angles[3] = {0.0f, 0.0f, 0.0f};
  bool rotate_first = false;
};

// The rigid-body response record of an output step (t > 0; nothing at t <= 0): the time line,
// then the accelerations, velocities, displacements and gravity components at the origin of
// the model transformation, turned about y by its second angle. A failed write stops the run.
void write_avd_record(int unit, const MotionSeriesArgs& a, const MotionHistories& h, const ModelTransform& tr);

}  // namespace kelvo::solver
