#pragma once
// Viscous damping of the rigid-body modes with the metacentric-height check, and the damping
// of the start-up ramp.
#include "solver/core/force_context.hpp"

namespace kelvo::solver {

// FV of the pass (modes 1-6) in a free-motion run, with the metacentric check (a negative
// height of a free mode stops the run) and the natural roll and pitch periods into
// T_NATURAL(4) and (5). In a forced-motion run FV is zero and nothing else happens.
void FVISCOUS(ForceContext& c, ForceModule& f);

// The taper of the start-up damping at time t of a ramp of duration tr: 1 up to 0.7 tr,
// falling as a half cosine to 0 at tr.
[[nodiscard]] float startup_taper(float t, float tr);

// startup_damping of the pass at history level l; zero unless ISMOOTH is 1 and t < Tr.
void startup_damping_force(const ForceContext& c, ForceModule& f, int l);

}  // namespace kelvo::solver
