#pragma once
// The constant memory flow at start-up: the run-option checks, the memory-time check of a
// storing run or the reading of a stored file, and the merge into the off-body histories.
#include <functional>
#include <string>

#include "solver/flow/mixbvp.hpp"

namespace kelvo::solver {

// The input items the option checks read.
struct MemflowOptions {
  std::string FILE_CSTMF = "0";
  int cmf_exists = 0;  // 1: the file was found and is read; 0: it is to be stored
  int NOMEGA = 0, MSTEADY = 0, IFSBC = 1, INFWADD = 0;
};

// The checks of the options, in order; a failing one writes its lines to the listing unit and
// stops the run (status 0).
void prelim_memflow_checks(int lis, const MemflowOptions& o);

// The memory time max(8 pi SPEEDX, 100 TSTEP); on a tie or a NaN, 100 TSTEP.
[[nodiscard]] float memory_time(float SPEEDX, float TSTEP);

// The steady-flow step that enters offvel_mem as level 5 of the off-body histories
// (BASEFLOW_BERNOULLI_TERMS(SPEEDX, SPEEDY, isym)); called only with IBERNOULLI = 3.
using BernoulliTermsStep = std::function<void(float SPEEDX, float SPEEDY, int isym)>;

// A storing run (cmf_exists 0): the memory-time check and nstep_mem. A reading run: the seven
// records of the file on `unit` into memflow_sum1, memflow_sum2, memflow_sum3, memflow_sum4, memflow_sum5, memflow_sum6 and
// memflow_vec, then, with off-body rows, the memory-flow potential and velocity at the off-body points
// and (IBERNOULLI = 3) the Bernoulli step. sheets replaces the sheet count, counts and types.
void PRELIM_MEMFLOW(int lis, int cmf_exists, int unit, int& nstep_mem, float TSTEP, float TMAX, float SPEEDX,
                    float SPEEDY, int ntot, int maxsh, const SheetLayout& sheets, int isym, int IBERNOULLI,
                    const BernoulliTermsStep& bernoulli);

// After the base-flow step, only with IFSBC = 4, IBERNOULLI = 3 and off-body points: level 5 of the off-body velocity
// and Bernoulli histories moves onto level 4 (mirror points of a half model take level 4 of their
// point, y negated for the velocity), and offvel_mem is cleared.
void prelim_memflow_merge(int IFSBC, int IBERNOULLI, int noff, int isym);

}  // namespace kelvo::solver
