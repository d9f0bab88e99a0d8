#pragma once
// The initial conditions of a new run: the histories cleared, the initial state on level 4, its
// attitude, and the first boundary-value problem prepared.
#include <functional>
#include <string_view>

#include "platform/farray.hpp"
#include "solver/motion/motion.hpp"
#include "solver/core/motion_state.hpp"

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

// The steps of the other subsystems that the initial conditions run, in this order: the panel
// model moved to history level j + 1, the ramp factor of the incident wave at t, the incident wave
// at every panel at t, the body boundary values with the mixed solves, and the initial state
// against the prescribed-motion files. The run binds every one (init_stages, setup_sequence.hpp);
// a test of the initial conditions alone binds those it watches, and an empty one is left out.
#define KELVO_INIT_STAGES(X)                                                                               \
  X(std::function<void(int j)>, displace_body)                                                             \
  X(std::function<void(float t)>, ramp_waves)                                                              \
  X(std::function<void(float t)>, sample_waves)                                                            \
  X(std::function<void()>, solve_first_problem)                                                            \
  X(std::function<void(MotionHistories&)>, check_prescribed)

struct InitStages {
#define KELVO_INIT_STAGE_MEMBER(type, name) type name;
  KELVO_INIT_STAGES(KELVO_INIT_STAGE_MEMBER)
#undef KELVO_INIT_STAGE_MEMBER
  // f(name, bound) for every stage, in the order above
  template <class F>
  void for_each(F&& f) const {
#define KELVO_INIT_STAGE_VISIT(type, name) f(std::string_view(#name), static_cast<bool>(name));
    KELVO_INIT_STAGES(KELVO_INIT_STAGE_VISIT)
#undef KELVO_INIT_STAGE_VISIT
  }
};

// Clears the histories, puts the initial state on level 4 (SDIS0/SVEL0 with the motion solver
// on or a held body; a forced oscillation starts from its harmonic motion at the start time),
// forms the attitude of level 4 and runs the stages: the panel model is moved to the level-4
// state before the first boundary-value solve.
void INIT(const MotionModel& m, InitArgs& a, MotionHistories& h, BodyAttitude& att, const InitStages& st);

}  // namespace kelvo::solver
