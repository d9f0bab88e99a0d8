#pragma once
// The slender-element loads of a stage (Morison strips, pressure-area elements, moorings), their
// share of the sectional loads, the geometry file and the result file, and the clean-up.
//
// Units as in the model: lengths over ALENGTH, times times sqrt(GRAV / ALENGTH), forces over
// GRAV * DENSITY * ALENGTH^3, so that density and gravity are 1 in the formulas.
#include <array>
#include <functional>

#include "panel_model/panel_model.hpp"
#include "platform/farray.hpp"
#include "solver/core/force_context.hpp"
#include "solver/morison/morison_model.hpp"
#include "waves/iwave.hpp"

namespace kelvo::solver {

// What the loads of a stage read: the stage time, the level l being computed in the histories
// sdis, svel, sacc (5, modes), the ship-track positions of the levels (5), the three matrices of
// the stage (3 x 3 by columns: body to earth for positions, earth to body for kinematics and the
// earth vertical, and the one applied to the forward-speed vector), the incident wave and ILIN.
struct MorForcesArgs {
  float t = 0;
  int l = 1;
  float speedx = 0, speedy = 0;
  const FArray<float, 2>* sdis = nullptr;
  const FArray<float, 2>* svel = nullptr;
  const FArray<float, 2>* sacc = nullptr;
  const FArray<float, 1>* track_x = nullptr;
  const FArray<float, 1>* track_y = nullptr;
  std::array<float, 9> r_be{1, 0, 0, 0, 1, 0, 0, 0, 1};
  std::array<float, 9> r_eb{1, 0, 0, 0, 1, 0, 0, 0, 1};
  std::array<float, 9> r_s{1, 0, 0, 0, 1, 0, 0, 0, 1};
  const waves::IWave* wave = nullptr;
  int ilin = 1;
};

// The strip cut's search for the crossing of the segment P1 (wet end) .. P2 (dry end) with the
// incident-wave surface: bisection to |z - elevation| <= 0.001 at the midpoint, at most 60
// halvings (then the last midpoint).
inline constexpr int MOR_CUT_MAX_HALVINGS = 60;
inline constexpr float MOR_CUT_TOLERANCE = 0.001f;
[[nodiscard]] std::array<float, 3> mor_surface_crossing(const float wet[3], const float dry[3], float t,
                                                        const waves::IWave& w);

// The loads of the stage: node positions and wetness, strip cut, kinematics, Morison terms and
// added mass, pressure-area forces, moorings and the module sums.
void Mor_forces(MorisonModel& m, const MorForcesArgs& a);

// The six load rows of one cut (total, structure acceleration, fluid acceleration, drag,
// buoyancy and hydrostatics with moorings, Froude-Krylov), each force x, y, z and moment x, y, z
// about the cut point q (the x moment about the height zt): out[6 * row + component].
void Mor_loads(const MorisonModel& m, const float q[3], float zt, const float box[6],
               const panel_model::MeshTransform& frame, float out[36]);

// The geometry file: counts, one record per strip, then the point records. A failed write
// ends the run (status 1).
void Mor_outgeo(const MorisonModel& m, int unit, float alength);

// One output step of the result file (nothing when unit is 0 or t is not positive). A failed
// write ends the run (status 1).
void Mor_output(const MorisonModel& m, float density, float grav, float alength, int unit, float t);

// The stored vectors of the slender-element force kinds (stored is (nmot, 40), nondimensional):
// 34 structure acceleration, 35 fluid acceleration, 36 drag, 37 buoyancy with hydrostatics and
// moorings, 38 Froude-Krylov; kind 33 (_Morison) is their sum.
inline constexpr int MOR_FIRST_FORCE_KIND = 33;
void morison_force_kinds(const MorisonModel& m, FArray<float, 2>& stored);

// Releases the model.
void Mor_cleanup();

}  // namespace kelvo::solver
