// The module of the run's counts and the rules of the step count and the animation window.
#include "solver/core/run_units.hpp"

#include <sstream>

#include "solver/core/messages.hpp"

namespace kelvo::solver {

SolveMainModule solve_main_state;

namespace {
constexpr double kMaxSteps = 2.0e9;  // below the largest int, with room for the step after the last
}  // namespace

void check_step_count(float tmax, float tstep) {
  // in double precision: the quotient of two floats cannot overflow there
  if (tstep > 0.0f && static_cast<double>(tmax) / tstep < kMaxSteps) return;
  std::ostringstream s;
  s << "       TMAX = " << tmax << ", TSTEP = " << tstep << " (in solver units).";
  stop_with_message({"ERROR: TMAX / TSTEP gives more time steps than a run can count (at most 2e9).", s.str()});
}

int step_count(float tmax, float tstep) { return static_cast<int>((tmax + 0.1f * tstep) / tstep); }

void animation_window(int nstep, int first, int interval, int& count, int& last) {
  count = first > nstep ? 0 : (nstep - first) / interval + 1;
  last = first + interval * (count - 1);
}

}  // namespace kelvo::solver
