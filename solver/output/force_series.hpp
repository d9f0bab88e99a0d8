#pragma once
// The total-force and drift-force records of an output step.
#include "platform/farray.hpp"
#include "solver/output/force_kind_records.hpp"

namespace kelvo::solver {

struct ForceSeriesArgs {
  int l = 5;
  float t_out = 0.0f, wav = 0.0f, XMTN = 0.0f, YMTN = 0.0f, ZMTN = 0.0f;
  int nmot = 6;
  float rho = 1025.0f, g = 9.81f, L = 1.0f;
  int MODE = 0, ILIN = 0, D3_OSCILLATION_MOMENTS = 0;
  const FArray<float, 2>* sforce = nullptr;      // (1:5, nmot)
  const FArray<float, 2>* sacc = nullptr;        // (1:5, nmot)
  const FArray<float, 2>* sdis = nullptr;        // (1:5, nmot)
  const FArray<float, 2>* VM = nullptr;          // (nmot, nmot)
  const FArray<float, 2>* FORCE_SETS = nullptr;  // (nmot, 4) mooring force sets
  const FArray<float, 1>* FG = nullptr;          // (nmot) gravity
  const FArray<float, 1>* FV = nullptr;          // (nmot) viscous
  const FArray<float, 1>* fpress = nullptr;      // (nmot) integrated pressure force
  const FArray<float, 2>* EUL = nullptr;         // (3, 3)
  OscillationForceInputs osc;
};

// The total force: sforce less the virtual-mass force and, in surge, the mooring forces; in a
// forced-oscillation run the oscillation force. Written times rho*g.
void write_total_force_record(int unit, const ForceSeriesArgs& a);

// The drift force: FG + FV + fpress less the virtual-mass force, turned into the earth frame
// (linearised with the waterline term w in linear runs, by EUL in nonlinear runs) and its
// moments moved by the displacement. w (nmot) is the waterline term of the step, zero in
// nonlinear runs. Written times rho*g.
void write_drift_force_record(int unit, const ForceSeriesArgs& a, const FArray<float, 1>& w);

}  // namespace kelvo::solver
