#pragma once
// The two free-surface condition steps of a pass:
//   KINFSC     new elevation  fs_hist_c(5, .), fs_hist_a(5, .)  solved with H3 (without splines
//                                                              with the CMAT factors)
//   DYNFSC     new potential  bvp_hist_a(5, .),  phi_hist(5, .)   solved with H1 or H2
//   DYNFSC_FD  the same without splines, solved with BMAT or BMAT2, then CMAT
// Each forms a right-hand side per free-surface coefficient (0 on the border ring, the transom
// value on a transom edge at speed, the explicit step of the condition inside), solves with the
// factors of SETFSC (SETFSC_FD), files the coefficients (smoothed on filter steps) and their
// values at the collocation points as level 5. A half model steps the symmetric problem, then
// the antisymmetric one.
//
// What the steps need of the incident wave, of the propellers and of the motion comes in
// through FsStepArgs: the wave and the propellers through FsStepSources, whose default answers
// are those of calm water without propellers.
#include <array>
#include <cstdint>
#include <vector>

#include "input/kelvo_inp_items.hpp"
#include "panel_model/fs_filter.hpp"
#include "platform/farray.hpp"
#include "solver/core/run_control.hpp"

namespace kelvo::solver {

struct FsStepArrays;

// Incident wave and propellers as the free-surface steps see them. Entries e of the stored
// wave quantities run over 1..2 ntot (mirror of q at q + ntot). Without propellers and with no
// wave or the input components (model 0), the steps call every operation but transom_value from
// several threads of a stage at once: those operations must then write nothing.
struct FsStepSources {
  virtual ~FsStepSources() = default;
  int model = 0;         // wave model; 0: the input wave components (iwave_calm)
  bool present = false;  // incident waves present (iwave_present, or model 0 with NOMEGA > 0)
  int prop_count = 0;    // propeller sources

  // stored per-point quantities of the wave object
  [[nodiscard]] virtual std::array<float, 2> stored_slope(int) const { return {0, 0}; }
  [[nodiscard]] virtual std::array<float, 3> stored_vel(int) const { return {0, 0, 0}; }
  [[nodiscard]] virtual float stored_elev(int) const { return 0; }
  // the input components at a point and time: surface slope, particle velocity and the
  // incident residual ph of the dynamic condition
  [[nodiscard]] virtual std::array<float, 2> lin_slope(float, float, float) const { return {0, 0}; }
  [[nodiscard]] virtual std::array<float, 3> lin_uvw(float, float, float, float) const { return {0, 0, 0}; }
  [[nodiscard]] virtual float phieta(float, float, float, float) const { return 0; }
  // kinematics of the extreme wave (model 6) or stream-function wave (model 7) at a point
  [[nodiscard]] virtual std::array<float, 3> vel_nonlin(float, float, float, float) const { return {0, 0, 0}; }
  [[nodiscard]] virtual std::array<float, 3> dvel_stream(float, float, float, float) const { return {0, 0, 0}; }
  [[nodiscard]] virtual std::array<float, 3> acc_stream(float, float, float, float) const { return {0, 0, 0}; }
  [[nodiscard]] virtual float phixx_stream(float, float, float, float) const { return 0; }
  // the kinematic right-hand side of transom-edge coefficient q at time t: D - E + transom_z(q)
  // (symmetric), D - E (antisymmetric), with D the vertical displacement of the edge point and E
  // the incident elevation there; calm water at rest gives transom_z(q) and 0. The transom
  // geometry and the modes are those of the pass's arrays m.
  [[nodiscard]] virtual float transom_value(int q, bool anti, float t, const FsStepArrays& m) const;
  // vertical velocity and potential rate of the propeller sources at a point
  [[nodiscard]] virtual float prop_w(const std::array<float, 3>&, float, bool) const { return 0; }
  [[nodiscard]] virtual float prop_dphidt(const std::array<float, 3>&, float, const std::array<float, 3>&,
                                          bool) const {
    return 0;
  }
};

struct SolverArraysModule;

// The solver arrays a pass reads and writes, bound by the caller (fs_step_arrays binds those of
// a SolverArraysModule; the counts are read as they stand at the pass).
struct FsStepArrays {
  // the model: unknowns (ntota those of the antisymmetric problem), free-surface rows, symmetry
  // flag, modes and the modes of each problem by index
  const int &ntot, &ntota, &nfstot, &isym, &nmot, &nmot_sym, &nmot_asym;
  const FArray<int, 1>&mode_sym_index, &mode_asym_index;
  // read: the steady frame and body velocities, the steady Bernoulli term, the beach damping,
  // the base flow's derivatives d(vx)/dx and d(vy)/dy on the free surface, the transom geometry
  // (ntot: weight, edge point x, y, z), the motion histories (1:5, nmot), the local-flow potentials
  // (nmot, ntot) and velocities (3, nmot, ntot), the velocity histories (1:5, 3, ntot) and the
  // normal-velocity histories (3:5, ntot) of both problems
  const FArray<float, 1>&fvx, &fvy, &bf_vx, &bf_vy, &bbern, &fs_damp, &fs_dvx_dx, &fs_dvy_dy, &transom_wt, &transom_x,
      &transom_y, &transom_z;
  const FArray<float, 2>&sdis, &potnm1, &potnm2;
  const FArray<float, 3>&v1loc, &v2loc, &POT_HISTORY, &POT_HISTORY_ASYM;
  const FArray<float, 2>&bvp_hist_b, &bvp_hist_b_asym;
  // read and written: the histories of elevation and potential (level 5 the pass's), the
  // averaged term of the dynamic condition, the right-hand sides and solutions (ntot) of both
  // problems, and the free-surface filters
  FArray<float, 2>&fs_hist_a, &fs_hist_a_asym, &fs_hist_c, &fs_hist_c_asym, &phi_hist, &phi_hist_asym, &bvp_hist_a, &bvp_hist_a_asym;
  FArray<float, 2>&bvp_hist2, &bvp_hist2_asym;
  FArray<float, 1>&bvp_known, &bvp_known_asym, &bvp_sol, &bvp_sol_asym;
  panel_model::FreeSurfaceFilter& fs_filter;
};
[[nodiscard]] FsStepArrays fs_step_arrays(SolverArraysModule& m);

// Items and run state of one pass. The grid (sheet table, spline_stencil, indom,
// panel_tangents_inv as the parameter gradients, fs_edge_links as the transom records) and the
// moved points (panel_model::kinematics.xct_pos) are read from their modules; the solver arrays
// come through `arrays`.
struct FsStepArgs {
  int lis = 6;
  float TSTEP = 0;
  int ISCHEME = 1, IFSCOND = 0, ILIN = 0, ILIN_SURF = 0, CONVECT_TVG = 0, MODE = 0, MSTEADY = 0;
  float SPEEDX = 0;
  int ITRANSOM = 1;
  int imotion = 0;
  float t = 0;
  int filter_step_flag = 0;
  int rk_stage = 0, multistep_flag = 0;
  bool SPLINES = true;  // false: the kinematic system is solved with the CMAT factors of SETFSC_FD
  const FsStepSources* sources = nullptr;  // nullptr: calm water, no propellers
  const FArray<float, 1>* fs_mode_vel = nullptr;  // (nmot) mode velocities; nullptr: at rest
  const FArray<float, 1>* motion_dis = nullptr;   // (nmot) mode displacements; nullptr: none
  const FsStepArrays* arrays = nullptr;           // the solver arrays of the pass (required)
};

// Workspace of the steps, sized on the first pass and kept: no allocation per pass. Nothing of
// it is in the restart file (the histories the steps step on are the solver arrays').
struct FsStepsModule {
  // run state of the pass, written in every pass: the motion of the pass as the motion step prepares it for the
  // free-surface steps (the main program's entries read them; empty mode vectors mean at rest)
  FArray<float, 1> fs_mode_vel, motion_dis;  // (nmot)
  FArray<float, 1> x0tvg{{1, 5}}, y0tvg{{1, 5}};  // earth-frame x and y of the reference point
  FArray<float, 2> EUL{3, 3};                     // rotation of the body; level 5 of the pass
  // scratch (the stencil plan cache kept from pass to pass; the turns kept by each thread)
  FArray<float, 1> fs_mode_dis;  // (nmot) written by KINFSC, read by DYNFSC of the same pass
  std::vector<float> sxs, sys, sxa, sya;  // incident slopes by global number
  struct Turn {
    bool set = false;
    float angle = 0, c = 1, s = 0;
  };
  struct Turns {
    std::array<Turn, 2> turn;  // cosine and sine of the last two yaw angles
    int next = 0;              // the slot the next new angle takes
  };
  std::vector<double> x;                  // right-hand side and solution of the sparse solve
  int last_handle = 0;                    // handle of the last dynamic solve
  // A line of constant j of a free-surface sheet: its first coefficient and free-surface row, its
  // points and whether it is the first or last line of the sheet (on the border ring).
  struct SheetLine {
    int q = 0, row = 0, nu = 0;
    bool border = false;
  };
  // The stencils of the grid the steps last saw as runs: of every unknown (the collocation
  // values) and of the free-surface coefficients (the gradients). Built on the first pass and
  // again only when the sheet table or the build of the grid's stencils (its stencil_build)
  // changes; stencils not built by the model reader (stencil_build 0) are walked afresh each pass.
  // With them the lines of the free-surface sheets, in the order of the walk.
  struct StencilPlan {
    int ntot = -1;
    std::uint64_t stencil_build = 0;
    std::vector<int> sheets;  // NP1, NP2 and KP of every sheet
    std::vector<panel_model::StencilRun> all, free_surface;
    std::vector<SheetLine> lines;
    std::vector<long> lines_before;  // the points of the lines before each, the total last
  };
  StencilPlan plan;
  // the gradients (x, y) of level 4 of the spline coefficients of a step at the free-surface
  // coefficients; the _a twins for the antisymmetric problem
  std::vector<float> gx, gy, gx_a, gy_a;
};
extern FsStepsModule fs_steps;  // a test starts with fs_steps = {}

void KINFSC(const FsStepArgs& a);
void DYNFSC(const FsStepArgs& a);
// The dynamic step of the finite-difference free surface (SPLINES false): the right-hand side
// of DYNFSC with option 5 taken as options 1 and 3 and without the stream-function term (option
// 6 as options 0, 2 and 4), solved with BMAT or BMAT2 (forward speed only) and then CMAT
// (dynfsc_fd_solves); filing and histories as in DYNFSC.
void DYNFSC_FD(const FsStepArgs& a);

// KINFSC, DYNFSC and DYNFSC_FD as the time loop calls them. Each hands the steps the items ISCHEME,
// IFSCOND, ILIN, ILIN_SURF, CONVECT_TVG, MODE, MSTEADY, SPEEDX, ITRANSOM and SPLINES, the stage's
// time step runctl.dt as the step, runctl.t and runctl.ifilter_step (the dynamic steps also
// runctl.irk as rk_stage and runctl.imultistep as multistep_flag), input::inslv.motion_solved
// as imotion, the incident wave of waves::iwave with the NOMEGA input components (inslv's
// wave_omega and wave_k, the items' BETA, AMPLTD and PHASE), the propeller sources and the
// motion of the pass in fs_steps (fs_mode_vel, motion_dis, x0tvg, y0tvg, EUL; with arrays.sdis
// for the transom values).
void kinfsc_main_call(input::KelvoInp& items, RunControl& runctl);
void dynfsc_main_call(input::KelvoInp& items, RunControl& runctl);
void dynfsc_fd_main_call(input::KelvoInp& items, RunControl& runctl);

// The handle of the dynamic solve: H2 in the half-step passes of a Runge-Kutta start step
// (multistep_flag 0, rk_stage 2 or 3), H1 otherwise.
[[nodiscard]] int dynfsc_handle(int multistep_flag, int rk_stage);

}  // namespace kelvo::solver
