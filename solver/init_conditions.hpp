#pragma once
// The initial conditions of a new run: the histories cleared, the initial state on level 4, its
// attitude, and the first boundary-value problem prepared.
#include <functional>

#include "platform/farray.hpp"
#include "solver/motion.hpp"
#include "solver/motion_state.hpp"

namespace kelvo::solver {

struct InitArgs {
  FArray<float, 1>* SDIS0 = nullptr;        // initial displacements at the reference point; the
                                            // translations are rewritten for the body origin
  const FArray<float, 1>* SVEL0 = nullptr;  // initial body-axis velocities
  float t = 0;                              // start time
  int IYAW_TVG = 0;
  bool calm = true;                         // no incident wave
  const MotionInputs* motion = nullptr;     // MODE and the harmonic components
};

// The steps of the other subsystems that the initial conditions run, in this order.
struct InitStages {
  std::function<void(int j)> displace_body;   // moves the panel model to history level j + 1
  std::function<void(float t)> ramp_waves;    // the ramp factor of the incident wave at t
  std::function<void(float t)> sample_waves;  // the incident wave at every panel at t
  std::function<void()> solve_first_problem;  // body boundary values and the mixed solves
  std::function<void(MotionHistories&)> check_prescribed;  // initial state against the motion file
};

// Clears the histories, puts the initial state on level 4 (SDIS0/SVEL0 with the motion solver
// on or a held body; a forced oscillation starts from its harmonic motion at the start time),
// forms the attitude of level 4 and runs the stages: the panel model is moved to the level-4
// state before the first boundary-value solve.
void INIT(const MotionModel& m, InitArgs& a, MotionHistories& h, BodyAttitude& att, const InitStages& st);

}  // namespace kelvo::solver
