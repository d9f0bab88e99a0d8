#pragma once
// The per-kind force records of an output step and the nearest slender-element nodes of the
// auxiliary-force locations.
#include "platform/farray.hpp"
#include "solver/core/force_context.hpp"
#include "solver/files/force_kinds.hpp"
#include "solver/core/run_control.hpp"

namespace kelvo::solver {

// The forced-oscillation force of the output: FM_OSC, or FM with the local-flow terms, taken
// from the pressure step (nonlinear runs) or formed from the local-flow matrices (linear runs).
struct OscillationForceInputs {
  const FArray<float, 1>* FM_OSC = nullptr;                  // (nmot)
  const FArray<float, 1>* FM = nullptr;                      // (nmot)
  const FArray<float, 1>* local_parts[3] = {nullptr, nullptr, nullptr};  // added mass, damping, stiffness
  const FArray<float, 2>* B_loc = nullptr;                   // (nmot, nmot)
  const FArray<float, 2>* C_loc = nullptr;                   // (nmot, nmot)
  const FArray<float, 1>* sdis_bc = nullptr;                 // (nmot)
  const FArray<float, 1>* svel_bc = nullptr;                 // (nmot)
};

struct ForceKindsArgs {
  int l = 5;  // output level
  float t_out = 0.0f, XMTN = 0.0f, YMTN = 0.0f, ZMTN = 0.0f;
  int nmot = 6;
  float rho = 1025.0f, g = 9.81f, L = 1.0f;
  int D3_OSCILLATION_MOMENTS = 0;
  float wav = 0.0f;
  int ILIN = 0;
  const FArray<int, 1>* IFOUT = nullptr;  // (1:40)
  const int* units = nullptr;             // 40 units in kind order
  const FArray<float, 1>* w = nullptr;    // (nmot) waterline force of the step
  const FArray<float, 2>* sacc = nullptr;  // (1:5, nmot)
  const FArray<float, 2>* M = nullptr;     // (nmot, nmot) global mass matrix
  const FArray<float, 2>* VM = nullptr;    // (nmot, nmot) virtual mass
  const FArray<float, 2>* stored = nullptr;  // (nmot, 40) the stored vector of every kind
  const ForceModule* forces = nullptr;       // rudder, mooring, propeller, hull and library forces, FINERT
  OscillationForceInputs osc;
};

// f(i) of the forced-oscillation force for mode i.
[[nodiscard]] float oscillation_output_force(const OscillationForceInputs& o, int D3_OSCILLATION_MOMENTS, int ILIN,
                                             const FArray<float, 2>& VM, const FArray<float, 2>& sacc, int l,
                                             int nmot, int i);

// One record in the file of every written kind, the vector times rho*g.
void WRITE_FORCE_KINDS(const ForceKindsArgs& a);

// Writes below the header of the auxiliary-force file, one line a location, the number of the
// slender-element node nearest to it (0 when none is closer than 1000 lengths, or without the
// slender-element model). points (3, n); node_numbers (nn) and node_xyz (3, nn) in list order.
void FAUX_NEAREST_NODES(int unit, int n, const FArray<float, 2>& points, int capacity, int MOR_TOPSEL,
                        const FArray<int, 1>& node_numbers, const FArray<float, 2>& node_xyz);
// The main program's entry: the "_faux" file of the run, the auxiliary-force locations of the
// input and the beam nodes of the slender-element model.
void faux_nearest_nodes_main_call(input::KelvoInp& items, RunControl& runctl);

}  // namespace kelvo::solver
