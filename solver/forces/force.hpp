#pragma once
// The force step of every pass: every generalised force on the modes of the body, their total
// fstage and its history level in sforce.
#include <memory>

#include "solver/core/force_context.hpp"
#include "solver/core/run_control.hpp"

namespace kelvo::solver {

// One pass of the force step (stage 2 in the time loop, 1 at the initial evaluation).
void FORCE(ForceContext& c, ForceModule& f);

// The propeller spring constants of the run: stiffness and damping per propeller.
void form_propeller_springs(const ForceContext& c, ForceModule& f);

// The auxiliary-force interpolation at time t: the sample index k (advanced from f.faux_index)
// and the weight of sample k-1.
struct FauxWeight {
  int k = 2;
  float f = 1;
};
[[nodiscard]] FauxWeight faux_interval(const FArray<float, 1>& times, int n, float t, int& index);

// The force step's context of the run, formed from the input once the model size is known.
struct ForceStepModule {
  // fixed once sized for the run's modes (formed again only when the model changes size)
  int nmot = 0;
  std::unique_ptr<ForceContext> context;
};
extern ForceStepModule force_step_state;  // a test starts with force_step_state = {}

// Writes one debug line "tag, t, values" to debug.log when the step is an output step is the
// caller's test; a failed write ends the run.
void force_debug_line(const ForceContext& c, std::string_view tag, const float* values, int n);

}  // namespace kelvo::solver
