// The routines of the time loop's stages and the end of step: each gathers what its routine
// needs from the modules and the fields of runctl, then calls the routine.
#include "solver/driver/loop_calls.hpp"

#include <vector>

#include "input/inslv.hpp"
#include "panel_model/kinematics.hpp"
#include "panel_model/panel_model.hpp"
#include "panel_model/wet_lists.hpp"
#include "platform/team.hpp"
#include "services/vtf.hpp"
#include "solver/core/arrays.hpp"
#include "solver/motion/attitude.hpp"
#include "solver/regulators/autopilot.hpp"
#include "solver/flow/bfvel_update.hpp"
#include "solver/flow/bodybc.hpp"
#include "solver/forces/force.hpp"
#include "solver/core/force_context.hpp"
#include "solver/flow/fs_steps.hpp"
#include "solver/output/geometry_files.hpp"
#include "solver/output/global_loads_plot.hpp"
#include "solver/files/load_files.hpp"
#include "solver/forces/loads.hpp"
#include "solver/flow/mixbvp.hpp"
#include "solver/morison/morison_forces.hpp"
#include "solver/core/motion_state.hpp"
#include "solver/output/offbody_output.hpp"
#include "solver/pressure/offbody_pressure.hpp"
#include "solver/output/output_step.hpp"
#include "solver/pressure/pressures.hpp"
#include "solver/motion/prescribed_motion_files.hpp"
#include "solver/regulators/regulators.hpp"
#include "solver/files/restart_file.hpp"
#include "solver/files/result_files.hpp"
#include "solver/regulators/rudder_log.hpp"
#include "solver/driver/run_end.hpp"
#include "solver/driver/setup_sequence.hpp"
#include "solver/output/side_wave_profile.hpp"
#include "solver/core/run_units.hpp"
#include "solver/core/messages.hpp"
#include "solver/driver/time_loop.hpp"
#include "solver/flow/wvpr.hpp"
#include "waves/iwave.hpp"
#include "waves/iwave_sampling.hpp"
#include "waves/lin_kernels.hpp"

namespace kelvo::solver {

PrescribedSourceFiles prescribed_source_files;

namespace {
// The unit of prescribed-motion file k (0 displacement or workbench, 1 velocity, 2
// acceleration): as given here, else as the result-file step opened it.
int prescribed_unit(int k) {
  const int u = prescribed_source_files.units[k];
  return u != 0 ? u : result_files.RESULT_UNITS.pmot[k];
}
}  // namespace

MotionModel motion_model(const input::KelvoInp& items) {
  MotionModel m;
  m.nmot = arrays.nmot;
  m.ndof = arrays.ndof;
  m.M = &input::inslv.body.mass;
  m.VM = &arrays.local_added_mass;
  m.MFFB = &items.MFFB;
  m.XMTN = items.XMTN;
  m.YMTN = items.YMTN;
  m.ZMTN = items.ZMTN;
  m.ILIN = items.ILIN;
  m.SPEEDX = items.SPEEDX;
  if (items.MOR_TOPSEL != 0) m.mor_added_mass_hist = &force_module.mor_added_mass_hist;
  return m;
}

PrescribedMotionContext prescribed_context(const input::KelvoInp& items, const RunControl& runctl) {
  PrescribedMotionContext c;
  c.nmot = arrays.nmot;
  c.it = runctl.it;
  c.t = runctl.t;
  c.TSTEP = items.TSTEP;
  c.SPEEDX = items.SPEEDX;
  c.REFSPEEDX = items.REFSPEEDX;
  c.REFSPEEDY = items.REFSPEEDY;
  c.XMTN = items.XMTN;
  c.YMTN = items.YMTN;
  c.ZMTN = items.ZMTN;
  c.ALENGTH = items.ALENGTH;
  c.GRAV = items.GRAV;
  c.ILIN = items.ILIN;
  for (int i = 0; i < 3; ++i) c.units[i] = prescribed_unit(i);
  c.h = &main_loop_state.motion;
  return c;
}

MotionInputs motion_inputs(const input::KelvoInp& items, const RunControl& runctl) {
  MotionInputs in;
  in.MODE = items.MODE;
  in.free_motion = main_loop_state.values.motion_solver_on;
  in.TPRESCRIBE_START = items.TPRESCRIBE_START;
  in.TPRESCRIBE = items.TPRESCRIBE;
  in.FILEPMOT = trimmed(items.FILEPMOT);
  in.FILEPMOT_TAVI = trimmed(items.FILEPMOT_TAVI);
  in.FILEPMOT_VANTOR = trimmed(items.FILEPMOT_VANTOR);
  in.NOMEGA = items.NOMEGA;
  in.AMPLTD = &items.AMPLTD;
  in.PHASE = &items.PHASE;
  in.omega = &input::inslv.wave_omega;
  in.read_prescribed = [&items, &runctl](int source) {
    read_prescribed_source(source, prescribed_context(items, runctl), prescribed_source_files.vantor,
                           items.ITRANSFORM);
  };
  return in;
}

void check_prescribed_at_start(const input::KelvoInp& items, MotionHistories& h) {
  PrescribedInitArgs a;
  a.nmot = arrays.nmot;
  a.TPRESCRIBE = items.TPRESCRIBE;
  a.FILEPMOT = trimmed(items.FILEPMOT);
  a.FILEPMOT_TAVI = trimmed(items.FILEPMOT_TAVI);
  a.FILEPMOT_VANTOR = trimmed(items.FILEPMOT_VANTOR);
  for (int i = 0; i < 3; ++i) {
    a.units[i] = prescribed_unit(i);
    a.vantor_units[i] = prescribed_source_files.vantor.units[i];
  }
  a.XMTN = items.XMTN;
  a.YMTN = items.YMTN;
  a.ZMTN = items.ZMTN;
  a.ALENGTH = items.ALENGTH;
  a.GRAV = items.GRAV;
  a.SDIS0 = &items.SDIS0;
  a.SVEL0 = &items.SVEL0;
  a.listing = LISTING_UNIT;
  check_initial_prescribed_motion(a, h);
}

void motion_of_stage(input::KelvoInp& items, RunControl& runctl) {
  MotionRunControl rc;
  rc.it = runctl.it;
  rc.t = runctl.t;
  rc.dt = runctl.dt;
  rc.dt0 = runctl.dt_step;
  rc.t1 = runctl.t_step;
  rc.pass = runctl.istage;
  rc.rk_stage = runctl.irk;
  rc.multistep = runctl.imultistep;
  MOTION(motion_model(items), rc, motion_inputs(items, runctl), main_loop_state.motion, main_loop_state.attitude);
  runctl.t = rc.t;
  runctl.dt = rc.dt;
  runctl.irk = rc.rk_stage;
  runctl.imultistep = rc.multistep;
  motion_for_free_surface(main_loop_state.motion, main_loop_state.attitude, fs_steps);
}

void motion_for_free_surface(const MotionHistories& h, const BodyAttitude& att, FsStepsModule& fs) {
  const int n = h.nmot;
  fs.fs_mode_vel.resize(n);
  fs.motion_dis.resize(n);
  for (int j = 1; j <= n; ++j) {
    fs.fs_mode_vel(j) = h.svel(5, j);
    fs.motion_dis(j) = h.sdis(5, j);
  }
  for (int l = 1; l <= 5; ++l) {
    fs.x0tvg(l) = h.x0tvg(l);
    fs.y0tvg(l) = h.y0tvg(l);
  }
  fs.EUL = att.EUL;
}

// The attitude of the level the selector names (the newest in the loop).
void attitude_at_level(const input::KelvoInp& items) {
  const int j = selected_level(main_loop_state.values.level_selector) - 1;
  SETEUL(arrays.nmot, items.ILIN, j, main_loop_state.motion, main_loop_state.attitude, items.SPEEDX, items.IYAW_TVG);
}

void prescribed_attitude_at_level(const input::KelvoInp& items) {
  const int j = selected_level(main_loop_state.values.level_selector) - 1;
  ROTATION_MATRICES(arrays.nmot, items.ILIN, j, main_loop_state.motion, main_loop_state.attitude, items.SPEEDX,
                    items.IYAW_TVG, items.ITRANSFORM);
}

void move_body_to_level(const input::KelvoInp& items) {
  const panel_model::Grid& g = panel_model::grid;
  const MotionHistories& h = main_loop_state.motion;
  const int level = selected_level(main_loop_state.values.level_selector);
  const panel_model::BodyMotion m{&h.sdis, h.x0tvg.data(), h.y0tvg.data(), main_loop_state.attitude.EUL.data(), level};
  // in a stage the team forms the positions side by side
  const int threads = team::stage_threads();
  panel_model::BODY_DISPLACEMENTS(arrays.nmot, g.nbody, solve_main_state.npan_dry, m, items.ILIN, g.nslot, g.npatch,
                                  g.npan_max, g, panel_model::kinematics, threads);
}

// The symmetric problem and, on a half model, the antisymmetric one, solved together, then the
// potential of both at the off-body evaluation points; the histories take the level the
// selector names.
void solve_boundary_values_at_level(const input::KelvoInp& items, const std::function<void()>& beside) {
  const panel_model::Grid& g = panel_model::grid;
  SolverArraysModule& m = arrays;
  OffBodyArraysModule& o = offbody_arrays;
  const SheetLayout sheets = grid_sheets();
  const int L = selected_level(main_loop_state.values.level_selector) - 1;
  const int nev = o.file.NEV;
  const bool half = solve_main_state.isym == 1;
  std::vector<SizedProblem> problems{{m.ntot, symmetric_problem()}};
  if (half) problems.push_back({m.ntota, antisymmetric_problem()});
  mixbvp(sheets, problems, g.spline_stencil, g.indom, L, LISTING_UNIT, items.INFINVS, beside);
  if (nev < 1) return;
  std::vector<OffBodyProblem> off{
      {m.ntot, nev, &o.off_rows_u, &o.off_rows_k, &o.phi_off, &m.bvp_hist_a, &m.phi_hist, &m.bvp_hist_b, &m.bvp_hist_c}};
  if (half)
    off.push_back({m.ntota, nev, &o.off_rows_u_a, &o.off_rows_k_a, &o.phi_off_a, &m.bvp_hist_a_asym, &m.phi_hist_asym,
                   &m.bvp_hist_b_asym, &m.bvp_hist_c_asym});
  mixbvp_off(sheets, off, L);
}

// The incident wave at every panel entry at the stage time, from the points of the selected
// motion level; a body-exact run samples the hull and dry-part panels of the run's wet list.
void incident_wave_at_panels(const input::KelvoInp& items, const RunControl& runctl) {
  const panel_model::Grid& g = panel_model::grid;
  const panel_model::WetLists& lists = items.ILIN > 0 ? run_wet_lists() : panel_model::wet_lists;
  const waves::PanelSampling s{.npts = waves::iwave.npts,
                               .xct = g.xct,
                               .entry_flag = g.indom,
                               .t = runctl.t,
                               .nsheet = g.npatch,
                               .sheet_type = g.KP,
                               .sheet_nent = g.NP,
                               .wet_list = lists.wet_list,
                               .nwet_list = items.ILIN > 0 ? lists.nwet_list : 0,
                               .npan_dry = solve_main_state.npan_dry,
                               .lv = selected_level(main_loop_state.values.level_selector) - 1,
                               .ilin = items.ILIN,
                               .sdis = main_loop_state.motion.sdis,
                               .nhalf = g.ntot,
                               .isym = solve_main_state.isym,
                               .ismooth = items.ISMOOTH,
                               .t_ramp = main_loop_state.values.ramp_length,
                               .ifscond = items.IFSCOND,
                               .xct_earth = panel_model::kinematics.xct_pos,
                               .ilin_surf = items.ILIN_SURF};
  waves::IWAVE_AT_PANS(s, waves::iwave);
}

// The body boundary condition of both problems at the stage time: the steady term, the incident
// wave (the wave object's velocities, or the input components without a wave model) and the
// propeller sources, on the moved collocation points.
void body_condition_of_stage(const input::KelvoInp& items, const RunControl& runctl) {
  const panel_model::Grid& g = panel_model::grid;
  SolverArraysModule& m = arrays;
  BodyConditionInputs in;
  in.nmot = m.nmot;
  in.sym_select = setup_sequence_state.sym_select;
  in.imotion = main_loop_state.values.motion_solver_on;
  in.MODE = items.MODE;
  in.IFSBC = items.IFSBC;
  in.isym = solve_main_state.isym;
  in.MSTEADY = items.MSTEADY;
  in.ILIN = items.ILIN;
  in.ntot = m.ntot;
  in.ntota = m.ntota;
  in.t = runctl.t;
  in.indom = &g.indom;
  in.xct = &g.xct;
  in.nvec = &g.nvec;
  in.xct_moved = &panel_model::kinematics.xct_pos;
  in.fvx = &m.fvx;
  in.base_wflux = &m.base_wflux;
  in.sdis = &main_loop_state.motion.sdis;
  in.components = waves::make_lin_components(items.NOMEGA, input::inslv.wave_omega, items.BETA, items.AMPLTD,
                                             items.PHASE, input::inslv.wave_k);
  in.iwave = {waves::iwave.model, waves::iwave.nhalf, &waves::iwave.vel};
  BODYBC(in, grid_sheets(), symmetric_problem(), antisymmetric_problem());
}

// The panel velocities and potential rates of both problems at the level the selector names,
// with the tangential derivatives from the spline map (built from the grid on the first call) or
// from the finite-difference map of the grid.
void panel_velocities_at_level(const input::KelvoInp& items, const RunControl& runctl) {
  const bool splines = items.SPLINES;
  const panel_model::Grid& g = panel_model::grid;
  SolverArraysModule& m = arrays;
  FArray<float, 2>& map = time_loop_state.wvpr_grad_map;
  // made again for every grid the model reader builds (a grid not from the reader, stencil_build
  // 0, keeps its map while its size stays)
  std::uint64_t& built_for = time_loop_state.wvpr_grad_map_build;
  if (splines && (map.extent(2) != g.panel_tangents_inv.extent(2) || built_for != g.stencil_build)) {
    map.resize(9, Bounds(g.panel_tangents_inv.lbound(2), g.panel_tangents_inv.ubound(2)));
    build_grad_map(g, map);
    built_for = g.stencil_build;
  }
  WvprArgs a{main_loop_state.values.level_selector,
             solve_main_state.isym,
             3,
             runctl.ifilter_step,
             runctl.dt,
             sheet_tables(g),
             g.spline_stencil,
             splines ? map : g.grid_tangents_inv,
             m.fvx,
             m.fvy,
             {m.bvp_hist_a, m.bvp_hist_b, m.phi_hist, m.POT_HISTORY},
             {m.bvp_hist_a_asym, m.bvp_hist_b_asym, m.phi_hist_asym, m.POT_HISTORY_ASYM},
             m.ntot,
             static_cast<int>(m.panel_vel_records.extent(2)),
             solve_main_state.isym == 1 ? g.nbody / 2 : g.nbody,  // the mirror offset: one side's panels
             m.panel_vel_records};
  if (splines) WVPR(a);
  else WVPR_FD(a);
}

// The restart file of step runctl.it (time it * TSTEP) with the histories of both problems, the
// motion state, the spring constants, the per-element values and the auto-pilot state.
void write_restart_of_step(const input::KelvoInp& items, RunControl& runctl) {
  AutopilotState pilot;
  RestartState s = run_restart_state(items, pilot);
  s.memflow.nmemflow = &runctl.nmemflow;
  WRITE_SAVE(runctl.it, static_cast<float>(runctl.it) * items.TSTEP, s, input::inslv.restart_unit,
             trimmed(input::inslv.restart_name));
}

}  // namespace kelvo::solver
