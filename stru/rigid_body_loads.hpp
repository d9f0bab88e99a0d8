#pragma once
// Rigid-body loads of a superelement type: for every occurrence the rigid-body acceleration of
// the panel-axes origin (BRIGAC), the gravity in the vessel's attitude (BGRAV, time domain), the
// point forces at the nodes NODEN (BNLOAD) and, with the first occurrence, the result reference
// of every item (WDRESREF), under the load cases of the pressure records.
#include <array>

#include "stru/pressure_loads.hpp"

namespace kelvo::stru {

// One occurrence's frame: its rotation T (global to superelement axes, T(i, j) = t[i + 3 j]) and
// whether it reflects.
struct OccurrenceFrame {
  std::array<float, 9> T{1, 0, 0, 0, 1, 0, 0, 0, 1};
  std::array<float, 3> origin{0, 0, 0};
  bool reflected = false;
};
// T and the origin of occurrence occ of superelement index ise, made current.
OccurrenceFrame occurrence_frame(int ise, int occ);

// The result set of heading ih and wavelength iw of the frequency-domain results; 0 for none.
[[nodiscard]] int result_set(int ih, int iw);
// The encounter frequency of heading ih and wavelength iw: w + k U cos(beta), U = froude sqrt(g L),
// k = w^2 / g in deep water, else from the dispersion relation.
[[nodiscard]] float encounter_omega(int ih, int iw, float froude);

struct RigidBodyCall {
  int ise = 1, nocc = 1;
  int sd = 1, lc0 = 1;
  bool gravity = true;   // IFLGRA = 1
  float froude = 0.0F;
  LoadFile* file = nullptr;
};

// Frequency-domain records of every occurrence from the motion amplitudes and point forces of
// the results; status: the writer's status of the last failed record, else 0.
void RIGID_BODY_LOADS_FD(const RigidBodyCall& call, int& status);
// Time-domain records of every occurrence and instant.
void RIGID_BODY_LOADS_TD(const RigidBodyCall& call, int& status);

}  // namespace kelvo::stru
