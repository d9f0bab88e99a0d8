#pragma once
// The steady local flow of the modes, computed once before the time loop. For every mode m two
// steady problems are solved with the stored dense factorisation of body and free surface:
//   unit velocity:      d(phi1)/dn = nvec(m)   on the wet hull, phi1 = 0 on the free surface
//   unit displacement:  d(phi2)/dn = mterm(m)  on the wet hull, phi2 = 0 on the free surface
// (potential 0 also on type-1 sheets, normal velocity 0 on dry hull sheets). The local potential
// of the motion is phi1 times the mode velocity plus phi2 times the mode displacement.
//
// From the two solutions come, per mode and point (nondimensional, per unit density):
//   potnm1, potnm2   normal derivatives (known on hull sheets, solved on the other sheets)
//   pot1loc, pot2loc potentials at the hull collocation points
//   v1loc, v2loc     velocities
//   ploc_acc = -phi1, ploc_vel = W.v1 - phi2, ploc_dis = W.v2 at the wet hull points, with the
//   relative steady flow W = (fvx - bf_vx, fvy - bf_vy, -bf_vz)
// and the mode-by-mode force coefficients (row j the force component, column m the mode)
//   local_added_mass(j, m) = -sum sigma ploc_acc(m, p) A(p) nvec(j, p)   (likewise local_damping with ploc_vel,
//   local_stiffness with ploc_dis), sigma = 2 on a half model, so that the local-flow force of component j
//   is -DENSITY sum_m (local_added_mass(j, m) acc_m + local_damping(j, m) vel_m + local_stiffness(j, m) dis_m).
//
// The modes of one system (symmetric, or antisymmetric on a half model) are solved together:
// one matrix product and one triangular solve with two right-hand sides per mode.
#include <string>

#include "input/kelvo_inp_items.hpp"
#include "platform/farray.hpp"
#include "solver/core/run_control.hpp"

namespace kelvo::solver {

struct SolverArraysModule;

// The solver arrays LOCAL reads and writes, bound by the caller (local_arrays binds those of a
// SolverArraysModule).
struct LocalArrays {
  // read: the steady frame velocity and the base-flow velocity (ntot), the m-terms (nmot,
  // ntot), the known-value rows, the stored factorisation and its pivots of both problems, and
  // which modes are symmetric (nmot)
  const FArray<float, 1>&fvx, &fvy, &bf_vx, &bf_vy, &bf_vz;
  const FArray<float, 2>& mterm;
  const FArray<float, 2>&bvp_rows, &bvp_lu, &bvp_rows_asym, &bvp_lu_asym;
  const FArray<int, 1>&bvp_ipiv, &bvp_ipiv_asym;
  const FArray<bool, 1>& mode_is_sym;
  // written: the local flow (nmot, ntot; velocities 3, nmot, ntot) and the force coefficients
  // (nmot, nmot)
  FArray<float, 2>&potnm1, &potnm2, &pot1loc, &pot2loc, &ploc_acc, &ploc_vel, &ploc_dis;
  FArray<float, 3>&v1loc, &v2loc;
  FArray<float, 2>&local_added_mass, &local_damping, &local_stiffness;
};
[[nodiscard]] LocalArrays local_arrays(SolverArraysModule& m);

// What LOCAL takes besides the solver arrays it is handed (`arrays`): panel_model::grid (the
// sheet tables, indom, spline_stencil, xct, nvec, panel_moments (value 1 the area),
// panel_tangents_inv, grid_tangents_inv, types.bodpan_list) and solver::offbody_arrays for the
// off-body points.
struct LocalArgs {
  int nmot = 6;
  int lis = 6;            // listing unit
  int shippar_unit = 0;   // ship-parameter file; 0: not open, the printout is left out
  int isym = 0;           // 1: half model mirrored in y = 0
  int nsheet = 0;
  int ntot = 0;
  int ntota = 1;          // unknowns of the antisymmetric problem: ntot on a half model, else 1
  float DENSITY = 1025.0f, GRAV = 9.81f;
  int nbodpan = 0;        // wet hull collocation points (grid.types.bodpan_list)
  std::string FILESTATUS = "replace";  // status of the VM file
  bool SPLINES = true;    // true: B-spline velocities; false: finite differences
  int maxsh = 0;          // sheet-table size (handed on to the off-body flow)
  int npoint = 0;         // point-array length: ntot plus the dry panels
  int* vm_unit = nullptr;  // out: unit of the VM file when one is written
  std::string FILE_APRS = "0";  // VM file; "0": none
  int detail_point = 0;   // unknown of the detail panel (0: none)
  int detail_unit = 0;    // unit of "detail.pan"
  int IFPLD = 1;          // 0: no unit-displacement flow at the wet hull points
  int INFINVS = 1;        // form of bvp_lu: LU factors (>= 1), inverse (0), inverse times rows (< 0)
  float ALENGTH = 1.0f;
  float SPEEDX = 0.0f, SPEEDY = 0.0f;
  const LocalArrays* arrays = nullptr;  // the solver arrays of the local flow (required)
};

// The steady local flow of every mode into the module arrays, the printout "RLA:", "RLB:",
// "RLC:" in physical units on the ship-parameter unit, the VM file of acceleration pressures,
// the detail record, and with off-body evaluation points the off-body local flow (LOCALOFF).
// A VM file that cannot be opened or a failed write stops the run (status 0).
void LOCAL(const LocalArgs& a);

// The velocities of mode m from the collocation values q of one problem by grid-index
// differences: at every coefficient (i, j) off the outer ring of every sheet
//   v(1:3, m, p) = g fd_grad(1:3, 1, p) + h fd_grad(1:3, 2, p) + d fd_grad(1:3, 3, p)
// with g, h the differences of q along u and v (central, one-sided next to the ring) and
// d = dn(m, p). fd_grad holds the 3 x 3 matrices column by column (grid.grid_tangents_inv).
void LOCAL_VELOCITY_FD(int nmot, int nsheet, const FArray<int, 1>& nu, const FArray<int, 1>& nv,
                       const FArray<float, 2>& fd_grad, const FArray<float, 1>& q, FArray<float, 3>& v, int m,
                       const FArray<float, 2>& dn);

// The coefficients of the rigid-body modes that the off-body flow reads: row m (1..6) holds
// the solution of mode m on the hull sheets (hull, 0 elsewhere) and on the free-surface and
// type-1 sheets (fs, 0 elsewhere), for the unit-velocity (1) and unit-displacement (2) problems.
struct LocalOffTables {
  FArray<float, 2> lfc1_hull, lfc2_hull, lfc1_fs, lfc2_fs;  // (6, ntot)
};

// The two local flows of modes 1 to 6 at the off-body points: evaluation-point potentials
//   e = (off_rows_u . u + off_rows_k . b) / (4 pi)
// (u the solution coefficients, b the known hull values nvec or mterm; the antisymmetric rows
// for modes 2, 4, 6 of a half model), turned into potential and velocity at every off-body
// point by GRAD_FROM_NEIGHBOURS, and the coefficients offloc_acc = -phi1,
// offloc_vel = W.v1 - phi2, offloc_dis = W.v2 with W = (SPEEDX - obvx, SPEEDY - obvy, -obvz).
// Results go to solver::offbody_arrays (off_local_eval_1/2, off_pot1 .. offloc_dis).
void LOCALOFF(int isym, int nsheet, const FArray<int, 1>& count, const FArray<int, 1>& type, int ntot, int ntota,
              const FArray<float, 2>& pot1loc, const LocalOffTables& t, const FArray<float, 2>& pot2loc,
              const FArray<float, 2>& nvec, const FArray<float, 2>& mterm, float SPEEDX, float SPEEDY);

// What the main program keeps of the local flow besides the arrays. All of it is fixed for the
// run once the result files are open; none of it is in the restart file (a restarted run opens
// its files again).
struct LocalFlowModule {
  int vm_unit = 0;       // unit the VM file was written on (0: none)
  int detail_point = 0;  // detail panel and the unit of "detail.pan", set by the result-file step
  int detail_unit = 0;
};
extern LocalFlowModule local_flow;  // a test starts with local_flow = {}

// The main program's entry: LOCAL with the counts of solver::arrays and panel_model::grid, the
// input items, the ship-parameter unit of the result files and the detail panel of local_flow.
void local_main_call(input::KelvoInp& items, RunControl& runctl);

}  // namespace kelvo::solver
