#pragma once
// The slender-element loads in the force step of a pass: the hook of the force step bound to the
// run's model (morison_model).
#include "solver/core/force_context.hpp"

namespace kelvo::solver {

// Binds the slender-element hooks of the force step (added mass, loads of the stage) to
// morison_model.
void bind_morison_force_step(ForceContext& c);

}  // namespace kelvo::solver
