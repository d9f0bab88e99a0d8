#pragma once
// The assembly with sheet continuity (INFORDER other than 0 and 1): the equations of SETEQN,
// kept as full matrices until every row is built; with INFBND = 0 the equations of the
// sheet-boundary coefficients become continuity rows between the sheets meeting there and
// equality rows with a partner coefficient of a sheet of the same type, and the boundary
// records are written to "connectivity.info". With INFBND 1 or 2 the journals are those of
// SETEQN.
#include "setup/seteqn.hpp"

namespace kelvo::setup {

void SETEQN2(const SeteqnArgs& args, int infbnd);

// The stage of the set-up main flow, with the run's arguments.
void assembly_continuity_stage(int lis, int infbnd, int infinvs);

}  // namespace kelvo::setup
