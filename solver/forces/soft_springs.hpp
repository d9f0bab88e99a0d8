#pragma once
// Four horizontal soft springs with parallel dampers, two at each end of the waterline, that
// give a moored or captive body its target surge, sway and yaw periods and damping.
#include "solver/core/force_context.hpp"

namespace kelvo::solver {

// Chooses the spring stiffness and damping for T_NATURAL(1), (2), (6) and CDAMP1, 2, 6, sets
// spring_count, writes the two debug lines and forms the attachment points.
void SOFT_SPRINGS(const ForceContext& c, ForceModule& f);

// The attachment points in body axes (forward springs 1 and 4, aft springs 2 and 3 at the ends
// of the waterline) and in the panel-model frame. A restarted run forms them at its start too.
void form_spring_points(const ForceContext& c, ForceModule& f);

// The force of each spring at history level l into the four columns of FORCE_SETS.
void ACCUMULATE_FORCE_SETS(const ForceContext& c, ForceModule& f, int l);

}  // namespace kelvo::solver
