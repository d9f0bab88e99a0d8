#pragma once
// The assembly by element integration (INFORDER = 0): the equations of SETEQN built element
// by element, each element's integrals at every collocation point at once scattered into the
// columns of its nine spline coefficients. The border rows are the vanishing second
// difference along the border (INFBND = 1, with the velocity records of every row on .jou4)
// or continuity rows between the sheets (INFBND = 0, "connectivity.info" written).
#include "setup/seteqn.hpp"

namespace kelvo::setup {

void SETEQN1(const SeteqnArgs& args, int infbnd);

// The stage of the set-up main flow, with the run's arguments.
void assembly_elements_stage(int lis, int infbnd, int infinvs);

}  // namespace kelvo::setup
