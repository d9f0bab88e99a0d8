#pragma once
// The generalised force of the unsteady local and disturbance pressure in forced-oscillation
// runs, with the pitch and yaw arms taken about the panel's x position only.
#include "platform/farray.hpp"

namespace kelvo::solver {

struct OscillationForceArgs {
  int nmot = 6, ILIN = 0, npan = 0;
  int nhalf = 0;   // mirror offset of the panel records
  int nbody = 0;   // body panels (both halves of a half model)
  int IBERNOULLI = 0;
  int isym = 0;
  const FArray<float, 1>& ptot;         // (points)
  const FArray<float, 1>& area;         // (npan)
  const FArray<float, 2>& pvec;         // (nmot, npan)
  const FArray<float, 2>& centroid;     // (3, npan) current panel centroids
  const FArray<int, 1>& panel_point;    // (npan)
  const FArray<float, 3>& pterm;        // (5, npan, 15)
  FArray<float, 1>& f_osc;              // (nmot) out
};

void OSCILLATION_FORCE(OscillationForceArgs& a);

}  // namespace kelvo::solver
