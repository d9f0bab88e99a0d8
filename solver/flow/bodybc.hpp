#pragma once
// The body boundary condition: the known normal velocity at the collocation points of the hull
// sheets for the symmetric problem and, on a half model, the antisymmetric one. It is the steady
// term of the forward speed, minus the normal velocity of the incident wave, minus that of the
// propeller sources; the motions of the modes do not enter it.
#include "platform/farray.hpp"
#include "solver/flow/mixbvp.hpp"
#include "solver/flow/prop_sources.hpp"
#include "waves/lin_kernels.hpp"

namespace kelvo::solver {

// What the body condition reads of the incident-wave object: the model number (0: no wave model,
// the input components are evaluated here), the mirror offset and the particle velocity per
// point as sampled for the stage (vel(1:3, q), the mirror of point q at q + nhalf).
struct WaveObjectView {
  int model = 0;
  int nhalf = 0;
  const FArray<float, 2>* vel = nullptr;
};

// The inputs of the body condition of a pass.
struct BodyConditionInputs {
  int nmot = 6, sym_select = 0, imotion = 0, MODE = 0, IFSBC = 1, isym = 0, MSTEADY = 0, ILIN = 0;
  int ntot = 0, ntota = 1;
  float t = 0.0f;
  const FArray<int, 1>* indom = nullptr;        // (slot)
  const FArray<float, 2>* xct = nullptr;        // (3, slot) body-frame collocation points
  const FArray<float, 2>* nvec = nullptr;       // (nmot, slot) generalised normals
  const FArray<float, 2>* xct_moved = nullptr;  // (3, 2 ntot on a half model) moved points
  const FArray<float, 1>* fvx = nullptr;        // (ntot) frame x-velocity
  const FArray<float, 1>* base_wflux = nullptr;     // (ntot)
  const FArray<float, 2>* sdis = nullptr;       // (1:5, nmot) mode displacements; mode 6 the yaw
  waves::lin_components components;             // the NOMEGA input components
  WaveObjectView iwave;
};

// Halves of the incident normal velocity at point k from the wave object (mirror entry k + nhalf).
[[nodiscard]] float IWAVE_VN_SYM(int k, const Vec3& n, const WaveObjectView& iwave);
[[nodiscard]] float IWAVE_VN_ASYM(int k, const Vec3& n, const WaveObjectView& iwave);

// The symmetric and antisymmetric value of hull coefficient k on a sheet with wet flag `wet`; the
// yaw angle of the calm ILIN = 3 branch is sdis(sdis_level, 6). No indom or sym_select test.
[[nodiscard]] float BODYBC_PANEL_SYM(int k, const BodyConditionInputs& in, int wet, int sdis_level);
[[nodiscard]] float BODYBC_PANEL_ASYM(int k, const BodyConditionInputs& in, int wet, int sdis_level);

// Sets bvp_known, level 5 of bvp_hist_b and (a copy of bvp_sol) level 5 of bvp_hist_c at every hull
// coefficient of sym and, on a half model with ntota = ntot, of anti; other sheets are left alone.
void BODYBC(const BodyConditionInputs& in, const SheetLayout& sheets, const BvpProblem& sym, const BvpProblem& anti);

}  // namespace kelvo::solver
