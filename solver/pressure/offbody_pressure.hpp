#pragma once
// Kinematics and pressure at the off-body points in every pass: the disturbance potential and
// velocity from the solution of the pass (WVPROFF), the incident wave (OFFBODY_IWAVE), and the
// base flow, the local flow of the body motion and the total pressure (OFFBODY_TOTALS).
//
// Points j = 1 .. noff (user points 1 .. NOFFUDF first, then the control surface); on a half
// model mirrored in y = 0 (isym = 1) the mirror of point j is entry j + noff of every array of
// noff2 entries. The pass flag L is 1 at the start-time evaluation and 2 in the time loop; the
// five-level histories are read and written at level L + 3, the three-level ones at L + 3 too
// (levels 3:5, the newest 5).
//
// The routines work on solver::offbody_arrays, whose arrays hold:
//   off_phi, off_vdist (+ _a)   potential (1:5, noff) and disturbance velocity (1:5, 3, noff)
//   phi_off (+ _a)              potentials at the evaluation points (1:5, NEV)
//   obvx, obvy, obvz            steady base-flow velocity V per point (scaled by the speed)
//   offvel_mem                  the second steady velocity B per point (the constant memory flow)
//   obbern                      the steady Bernoulli term per point
//   off_vel_total               total velocity (3, noff2)
//   off_phit_total              accumulated potential rate (noff2)
//   off_phit_parts              potential-rate parts by source (5, noff2): 1 incident wave,
//                               2 disturbance, 3 local flow
//   offvel_hist                 velocity parts (1:5, 3, noff2): sources 1 to 3 as above (kept with
//                               IBERNOULLI = 3), 4 and 5 the steady parts of the start-up
//   offbern_hist                steady rate parts (1:5, noff2), 4 and 5 from the start-up
//   off_dist_press (+ _a)       disturbance pressure term (3:5, noff)
//   off_inc_press (+ _a)        incident-wave pressure, symmetric and antisymmetric part (noff)
//   off_depth                   -z of the point (noff)
//   off_pres_total              total pressure (noff2)
//   off_pot1, off_vel1x/y/z     local potential and gradient per unit mode velocity (6, noff)
//   off_pot2, off_vel2x/y/z     the same per unit mode displacement
//   offloc_acc/vel/dis          local pressure per unit acceleration, velocity, displacement
// Velocities are nondimensional (by sqrt(g L)), pressures by rho g L.
#include <array>

#include "input/kelvo_inp_items.hpp"
#include "platform/farray.hpp"
#include "solver/core/run_control.hpp"
#include "waves/iwave.hpp"
#include "waves/lin_kernels.hpp"

namespace kelvo::solver {

using OffVec = std::array<float, 3>;

// The off-body entries of the wave object: point i (1 .. noff) is entry npts + i, its mirror
// npts + noff + i. SYM and ASYM split them into symmetric and antisymmetric parts with respect
// to y = 0 (the y component takes the opposite parity).
[[nodiscard]] float IWAVE_SCAL_OFF(int i, const waves::IWave& w);
[[nodiscard]] float IWAVE_SCAL_SYM_OFF(int i, const waves::IWave& w);
[[nodiscard]] float IWAVE_SCAL_ASYM_OFF(int i, const waves::IWave& w);
[[nodiscard]] OffVec IWAVE_VEL_OFF(int i, const waves::IWave& w);
[[nodiscard]] OffVec IWAVE_VEL_SYM_OFF(int i, const waves::IWave& w);
[[nodiscard]] OffVec IWAVE_VEL_ASYM_OFF(int i, const waves::IWave& w);

// IPRSTERM(k), k = 1 .. 4, of the input: which terms enter the accumulated velocity and rate.
using PrsTerms = std::array<bool, 4>;
[[nodiscard]] PrsTerms prs_terms(const input::KelvoInp& items);

struct WvproffArgs {
  int L = 2;
  int isym = 0;
  int idiff = 3;       // difference scheme; the three-level form is the only one
  float dt = 0;
  int ifilter = 0;     // filter-step flag: the off-body rate never takes the filter-step form
  PrsTerms IPRSTERM{};
  float SPEEDX = 0, SPEEDY = 0;
  int ntot = 0;
  int IBERNOULLI = 0;
  // potential (1:5, ntot) and surface velocity (1:5, 3, ntot) of the grid entries, and twins
  const FArray<float, 2>& phi_hist;
  const FArray<float, 3>& vel_hist;
  const FArray<float, 2>& phi_hist_asym;
  const FArray<float, 3>& vel_hist_a;
};
// Disturbance potential and velocity at every point through GRAD_FROM_NEIGHBOURS, added to the
// total velocity; the potential rate dphi/dt (phi_4 / dt at the start, (3 phi_5 - 4 phi_4 +
// phi_3) / (2 dt) in the loop); the disturbance rate part and pressure term.
void WVPROFF(const WvproffArgs& a);

struct OffbodyIwaveArgs {
  int isym = 0;
  int motion_solver_on = 1;  // 1 when MODE is 0
  int MODE = 0;
  waves::lin_components components{};  // the input's components (NOMEGA of them)
  float t = 0;
  int L = 2;
  int IBERNOULLI = 0;
  PrsTerms IPRSTERM{};
  const waves::IWave& iwave;
  const FArray<float, 1>& x0_hist;  // (1:5) earth-fixed position of the reference point
  const FArray<float, 1>& y0_hist;
};
// Incident-wave pressure -phi_t - u.(V + B) and, with IPRSTERM(4), its rate and velocity at
// every point (MODE 0, negative or 7; otherwise no incident wave enters), and -z per point.
void OFFBODY_IWAVE(const OffbodyIwaveArgs& a);

struct OffbodyTotalsArgs {
  int L = 2;
  int isym = 0;
  const FArray<float, 2>& sacc;      // (1:5, nmot)
  int IBERNOULLI = 0;
  float SPEEDX = 0, SPEEDY = 0;
  PrsTerms IPRSTERM{};
  const FArray<float, 1>& sdis_now;  // (nmot) displacements of the pass
  const FArray<float, 1>& svel_now;  // (nmot) velocities of the pass
};
// Base flow, local flow of the six rigid modes and total pressure by IBERNOULLI:
//   0  disturbance and local pressure terms, incident pressure, -z at user points
//   1  -z - |v|^2 / 2 - rate at user points, -z - rate at the control surface
//   2  -z - rate at every entry
//   3  -R - (steady velocity) . S with R, S the sums of the three source slots, plus at user
//      points the steady velocity, -z and the steady rates
void OFFBODY_TOTALS(const OffbodyTotalsArgs& a);

// The pass flag the main program gives these steps: 1 at the start-time evaluation (before
// the first step of the loop), 2 in the loop.
[[nodiscard]] int offbody_pass_flag(const RunControl& runctl);

// Where the main program keeps the motion state these steps read; the program binds them
// before the start-time evaluation. The track of the reference point (1:5 each) defaults to the
// main loop's motion histories (x0tvg, y0tvg); the mode accelerations (1:5, nmot) and the displacements and velocities of the pass (nmot)
// default to arrays.sacc and to the attitude's sdis_bc and svel_bc (the body at rest before the attitude step has run).
struct OffbodyPressureModule {
  // fixed once bound: where the state is (the state itself is the main loop's and the arrays')
  const FArray<float, 1>* x0_hist = nullptr;
  const FArray<float, 1>* y0_hist = nullptr;
  const FArray<float, 2>* sacc = nullptr;
  const FArray<float, 1>* sdis_now = nullptr;
  const FArray<float, 1>* svel_now = nullptr;
};
extern OffbodyPressureModule offbody_pressure;  // a test starts with offbody_pressure = {}

// The calls of the off-body steps from the pass: they gather the module data and call the routine.
void wvproff_main_call(input::KelvoInp& items, RunControl& runctl);
void offbody_iwave_main_call(input::KelvoInp& items, RunControl& runctl);
void offbody_totals_main_call(input::KelvoInp& items, RunControl& runctl);

}  // namespace kelvo::solver
