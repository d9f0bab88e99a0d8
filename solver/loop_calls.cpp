// The default entries of the time loop, the stages of a step and the end of run: each gathers
// what its routine needs from the modules and the fields of runctl, then calls the routine.
#include "solver/loop_calls.hpp"

#include "solver/run_end.hpp"
#include "solver/time_loop.hpp"

namespace kelvo::solver {

void bind_loop_calls(MainCalls& calls) {
  calls.TIME_LOOP = TIME_LOOP;
  calls.END_OF_RUN = END_OF_RUN;
}

}  // namespace kelvo::solver
