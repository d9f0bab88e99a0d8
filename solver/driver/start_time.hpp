#pragma once
// The start-time evaluation of a new run: the start step, the state at time 0 evaluated once
// from the initial conditions (velocities, pressures, forces, the load imbalance and, when the
// run starts at step 0, the output of time 0), and the flow histories started from a stored
// constant-memory flow solution.
//
// The step routines are those of a stage of the time loop, with the time-level selector 1: they
// work on level 4, the level below the newest, which holds the start state.
#include "input/kelvo_inp_items.hpp"
#include "solver/core/run_control.hpp"

namespace kelvo::solver {

// The last step counted as done when the loop starts: 0 without a prescribed-motion file;
// with one, n - 1 for the step n nearest to TPRESCRIBE_START / TSTEP (single precision,
// halves away from zero), 0 when n is 0. The input refuses a negative TPRESCRIBE_START with
// a prescribed-motion file.
[[nodiscard]] int start_step(const input::KelvoInp& items);

// Every level of the flow histories from the stored means of the constant-memory flow file:
// potential, normal velocity, their spline coefficients, the free-surface elevation and the
// velocity at every unknown; with off-body points their Bernoulli sums, velocities, potentials
// and those of their evaluation points.
void memflow_start();
// The start-time evaluation starts the flow histories from the stored constant-memory flow:
// a steady flow (MSTEADY not 0), a solution file that existed at the start and IFSBC = 1.
[[nodiscard]] bool starts_from_memflow(const input::KelvoInp& items);

// The load imbalance of history level L: loads_mode_vector(i) = sum over k of
// (mass(i, k) + local added mass(i, k)) sacc(L, k) - force_total(i), and the towing force
// force_ftowing(1:3) = EUL loads_mode_vector(1:3), force_ftowing(4:6) = EUL loads_mode_vector(4:6).
void load_imbalance(int L);

// The start-time evaluation (ISTART = 0), after the set-up sequence; sets istep0 and nmemflow = 0.
void START_TIME(input::KelvoInp& items, RunControl& runctl);

}  // namespace kelvo::solver
