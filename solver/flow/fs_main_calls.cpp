// The free-surface steps as the time loop calls them: KINFSC, DYNFSC and DYNFSC_FD on the run's modules.
#include "input/inslv.hpp"
#include "solver/core/arrays.hpp"
#include "solver/flow/fs_sources.hpp"
#include "solver/flow/fs_steps.hpp"
#include "solver/core/run_units.hpp"
#include "waves/iwave.hpp"

namespace kelvo::solver {

// Gathers the run's items, time control and module arrays into the one argument block that the
// free-surface steps take, and runs a step on it. Each entry call builds a fresh block on its own
// stack, so changes of time, stage or motion since the last call are picked up. Within a pass
// KINFSC has to come before the dynamic step, which reads the level 5 elevations and the
// fs_mode_dis that KINFSC leaves behind.
FsStepArrays fs_step_arrays(SolverArraysModule& m) {
  return {.ntot = m.ntot, .ntota = m.ntota, .nfstot = m.nfstot, .isym = m.isym, .nmot = m.nmot,
          .nmot_sym = m.nmot_sym, .nmot_asym = m.nmot_asym, .mode_sym_index = m.mode_sym_index,
          .mode_asym_index = m.mode_asym_index, .fvx = m.fvx, .fvy = m.fvy, .bf_vx = m.bf_vx, .bf_vy = m.bf_vy,
          .bbern = m.bbern, .fs_damp = m.fs_damp, .fs_dvx_dx = m.fs_dvx_dx, .fs_dvy_dy = m.fs_dvy_dy, .transom_wt = m.transom_wt, .transom_x = m.transom_x, .transom_y = m.transom_y, .transom_z = m.transom_z,
          .sdis = m.sdis, .potnm1 = m.potnm1, .potnm2 = m.potnm2, .v1loc = m.v1loc, .v2loc = m.v2loc,
          .POT_HISTORY = m.POT_HISTORY, .POT_HISTORY_ASYM = m.POT_HISTORY_ASYM, .bvp_hist_b = m.bvp_hist_b, .bvp_hist_b_asym = m.bvp_hist_b_asym,
          .fs_hist_a = m.fs_hist_a, .fs_hist_a_asym = m.fs_hist_a_asym, .fs_hist_c = m.fs_hist_c, .fs_hist_c_asym = m.fs_hist_c_asym,
          .phi_hist = m.phi_hist, .phi_hist_asym = m.phi_hist_asym, .bvp_hist_a = m.bvp_hist_a, .bvp_hist_a_asym = m.bvp_hist_a_asym,
          .bvp_hist2 = m.bvp_hist2, .bvp_hist2_asym = m.bvp_hist2_asym, .bvp_known = m.bvp_known, .bvp_known_asym = m.bvp_known_asym,
          .bvp_sol = m.bvp_sol, .bvp_sol_asym = m.bvp_sol_asym, .fs_filter = m.fs_filter};
}

namespace {

// The arguments of a pass of the steps from the items, the run control and the module data;
// the sources live as long as the call.
struct PassInputs {
  // Stays empty when fs_steps.motion_dis is filled. It is a member, not a local, because transom
  // keeps its address.
  FArray<float, 1> at_rest;  // zero displacements when the motion step has filed none
  waves::lin_components components;
  FsTransomInputs transom;
  IwaveFsSources sources;
  FsStepArrays bound;
  FsStepArgs args;

  // Members are built in the order of their declaration, and that order matters: at_rest comes
  // before transom, which may point to it, and components and transom come before sources, which
  // takes both.
  PassInputs(const input::KelvoInp& items, const RunControl& runctl)
      : at_rest(fs_steps.motion_dis.size() > 0 ? 0 : arrays.nmot),
        components(waves::make_lin_components(items.NOMEGA, input::inslv.wave_omega, items.BETA, items.AMPLTD,
                                              items.PHASE, input::inslv.wave_k)),
        transom(transom_inputs(items, fs_steps.motion_dis.size() > 0 ? fs_steps.motion_dis : at_rest)),
        sources(waves::iwave, components, transom),
        bound(fs_step_arrays(arrays)) {
    const FsStepsModule& m = fs_steps;
    FsStepArgs& a = args;
    a.lis = LISTING_UNIT;
    a.TSTEP = runctl.dt;
    a.ISCHEME = items.ISCHEME;
    a.IFSCOND = items.IFSCOND;
    a.ILIN = items.ILIN;
    a.ILIN_SURF = items.ILIN_SURF;
    a.CONVECT_TVG = items.CONVECT_TVG;
    a.MODE = items.MODE;
    a.MSTEADY = items.MSTEADY;
    a.SPEEDX = items.SPEEDX;
    a.ITRANSOM = items.ITRANSOM;
    a.imotion = input::inslv.motion_solved;
    a.t = runctl.t;
    a.filter_step_flag = runctl.ifilter_step;
    // Together with multistep_flag this picks the factors of the dynamic solve: stage 2 or 3 with
    // multistep_flag 0 gives handle 2, any other pair handle 1.
    a.rk_stage = runctl.irk;
    a.multistep_flag = runctl.imultistep;
    a.SPLINES = items.SPLINES;
    // args points to members of this same object, so a copied PassInputs would still refer to the
    // sources and arrays of the one it was copied from.
    a.sources = &sources;
    // An empty array becomes a null pointer, which the steps read as zero velocity. When
    // motion_dis is null as well, the kinematic step skips its sum over the modes.
    a.fs_mode_vel = m.fs_mode_vel.size() > 0 ? &m.fs_mode_vel : nullptr;
    a.motion_dis = m.motion_dis.size() > 0 ? &m.motion_dis : nullptr;
    a.arrays = &bound;
  }

  // Static because it runs while the members are still being built. The result keeps the address
  // of motion_dis, so the argument must outlive it.
  static FsTransomInputs transom_inputs(const input::KelvoInp& items, const FArray<float, 1>& motion_dis) {
    const FsStepsModule& m = fs_steps;
    FsTransomInputs t;
    t.isym = arrays.isym;
    t.imotion = input::inslv.motion_solved;
    t.MODE = items.MODE;
    t.ILIN = items.ILIN;
    t.sdis = &arrays.sdis;
    t.motion_dis = &motion_dis;
    t.x0tvg = &m.x0tvg;
    t.y0tvg = &m.y0tvg;
    t.EUL = &m.EUL;
    return t;
  }
};

}  // namespace

void kinfsc_main_call(input::KelvoInp& items, RunControl& runctl) {
  const PassInputs p(items, runctl);
  KINFSC(p.args);
}

void dynfsc_main_call(input::KelvoInp& items, RunControl& runctl) {
  const PassInputs p(items, runctl);
  DYNFSC(p.args);
}

// Unlike DYNFSC, this step leaves fs_steps.last_handle alone and solves the two halves of a half
// model in separate calls.
void dynfsc_fd_main_call(input::KelvoInp& items, RunControl& runctl) {
  const PassInputs p(items, runctl);
  DYNFSC_FD(p.args);
}

}  // namespace kelvo::solver
