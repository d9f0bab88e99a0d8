#pragma once
// The steady base-flow velocity at the body grid entries, corrected once at the start time for
// the displacement of the body.
#include "input/kelvo_inp_items.hpp"
#include "platform/farray.hpp"
#include "solver/core/run_control.hpp"
#include "solver/flow/wvpr.hpp"

namespace kelvo::solver {

struct BfvelArgs {
  SheetTables sheets;
  int isym = 0;
  int nmot = 6;
  const FArray<bool, 1>& mode_is_sym;  // (nmot) true for the modes of the symmetric problem
  int level_offset = 1;                // 1: level 4 of sdis
  const FArray<float, 2>& sdis;        // (1:5, nmot)
  const FArray<float, 2>& bf_rec;      // (3, ntot) steady base-flow velocity of the half modelled
  const FArray<float, 3>& bf_dvel;     // (3, ntot, nmot) change per unit displacement of each mode
  FArray<float, 1>& bf_vx;               // (ntot) base-flow velocity at the entries
  FArray<float, 1>& bf_vy;
  FArray<float, 1>& bf_vz;
  FArray<float, 1>& bvmx;              // (ntot) the same at the mirror entries (isym = 1)
  FArray<float, 1>& bvmy;
  FArray<float, 1>& bvmz;
};

// Entries of the wet body sheets: steady velocity plus the displacement derivatives of every
// mode times its displacement (the base-flow journal carries no derivative of surge, sway and
// yaw: theirs are 0). On a half model the mirror
// entries take the mirror image of the field of entry e: the symmetric modes' part mirrored in
// y = 0 (y negated), the antisymmetric modes' part mirrored and negated (x and z negated).
void BFVEL_UPDATE(BfvelArgs& a);

// The entry of the start-time evaluation (IFSBC = 3): level 4 of the run's displacements, the
// steady base flow and its derivatives of the per-mode base-flow journal; the mirror entries'
// values go to the copies of the base flow (bf_vx0, bf_vy0, bf_vz0).
void bfvel_update_main_call(input::KelvoInp& items, RunControl& runctl);

}  // namespace kelvo::solver
