// The entries of the pressure step, the force step and the incident wave at the off-body points:
// each gathers what its routine needs from the modules of the run and calls it.
#include <algorithm>
#include <string>
#include <vector>

#include "input/inslv.hpp"
#include "panel_model/kinematics.hpp"
#include "panel_model/panel_model.hpp"
#include "panel_model/wet_lists.hpp"
#include "solver/core/arrays.hpp"
#include "solver/core/arrays_detail.hpp"
#include "solver/regulators/autopilot.hpp"
#include "solver/forces/force.hpp"
#include "solver/core/force_context.hpp"
#include "solver/greenwater/greenwater.hpp"
#include "solver/pressure/greenwater_geopress.hpp"
#include "solver/forces/loads.hpp"
#include "solver/driver/loop_calls.hpp"
#include "solver/motion/manoeuvre.hpp"
#include "solver/morison/morison_forces.hpp"
#include "solver/driver/morison_hooks.hpp"
#include "solver/pressure/offbody_pressure.hpp"
#include "solver/output/output_step.hpp"
#include "solver/pressure/pressures.hpp"
#include "solver/files/result_files.hpp"
#include "solver/regulators/regulators.hpp"
#include "solver/core/run_control.hpp"
#include "solver/driver/setup_sequence.hpp"
#include "solver/slamming/slam_step.hpp"
#include "solver/core/run_units.hpp"
#include "solver/core/messages.hpp"
#include "waves/iwave.hpp"
#include "waves/iwave_sampling.hpp"
#include "waves/lin_kernels.hpp"

namespace kelvo::solver {

namespace {

// The force vectors of the pass that the force files and the output read.
void keep_pressure_forces(const PressureForces& f, int nmot) {
  SolverArraysModule& m = arrays;
  ForceModule& fm = force_module;
  for (int j = 1; j <= nmot; ++j) {
    fm.pressure_force(j) = f.f_press(j);
    m.force_memory_flow(j) = f.f_mem(j);
    m.force_memory_flow_sym(j) = f.f_mem_s(j);
    m.force_memory_flow_asym(j) = f.f_mem_a(j);
    m.force_froudek(j) = f.f_fk(j);
    m.force_hstat(j) = f.f_hs(j);
    m.force_fpres_a(j) = f.f_press(j) - f.frla(j);
    m.force_fm_osc(j) = f.f_osc(j);
    m.force_bsflow(j) = f.f_base(j);
    m.force_local_flow_added_mass(j) = f.f_loc1(j);
    m.force_local_flow_damping(j) = f.f_loc2(j);
    m.force_local_flow_stiffness(j) = f.f_loc3(j);
    m.force_totgeoprs(j) = f.f_geo(j);
  }
}

// Sizes the force module and the force step's context once per run (and again when the model
// changes size).
void ready_force_module(input::KelvoInp& items) {
  const int nmot = arrays.nmot;
  ForceStepModule& s = force_step_state;
  if (s.nmot == nmot && force_module.fstage.extent(1) == nmot) return;
  force_module.allocate(nmot, items.NPROP);
  s.context = std::make_unique<ForceContext>(items);
  s.context->bind_input(nmot);
  if (items.MOR_TOPSEL > 0) bind_morison_force_step(*s.context);
  s.nmot = nmot;
}

// The incident-wave records of the pressure step at the centroids of the pass (exact: those of
// the current position).
IncidentRecordArgs incident_record_args(const input::KelvoInp& items, const IncidentWaveAtPanels& wave_at, int npan,
                                        int level, const FArray<int, 1>* reached, const FArray<float, 2>* normal) {
  const bool exact = items.ILIN != 0;
  const MotionHistories& h = main_loop_state.motion;
  return IncidentRecordArgs{1, npan, exact && waves::iwave.model == 0, exact ? h.sdis(level, 6) : 0.0f, wave_at,
                            arrays.panel_vel_records, panel_model::grid.nbody, reached,
                            exact && items.INCLUDE_GREENWATER, normal};
}

// The centroids the pressure step takes: in a body-exact run those of the current position
// (earth frame).
const FArray<float, 2>& pass_centroids(const input::KelvoInp& items) {
  return items.ILIN != 0 ? panel_model::kinematics.body_pos : panel_model::grid.body_centroid;
}

}  // namespace

bool incident_records_before_solve(const input::KelvoInp& items) {
  return items.MODE < 1 && !(items.ILIN != 0 && (items.GEOPRESS || items.INCLUDE_GREENWATER));
}

void incident_records_of_stage(const input::KelvoInp& items, const RunControl& runctl) {
  const panel_model::Grid& g = panel_model::grid;
  const bool exact = items.ILIN != 0;
  const int npan = g.nbody + (exact ? solve_main_state.npan_dry : 0);
  const int level = selected_level(main_loop_state.values.level_selector);
  const waves::lin_components comps = waves::make_lin_components(
      items.NOMEGA, input::inslv.wave_omega, items.BETA, items.AMPLTD, items.PHASE, input::inslv.wave_k);
  const IncidentWaveAtPanels wave_at{waves::iwave, comps, runctl.t, exact, pass_centroids(items), g.xct,
                                     g.body_point_index};
  IncidentRecordArgs incident = incident_record_args(items, wave_at, npan, level, nullptr, nullptr);
  incident_wave_records(incident);
  pressures_state.incident_formed = true;
}

const panel_model::WetLists& run_wet_lists() {
  const panel_model::Grid& g = panel_model::grid;
  const int npan_dry = solve_main_state.npan_dry;
  if (!panel_model::wet_lists_match(g, npan_dry, panel_model::wet_lists))
    panel_model::build_wet_lists(g, npan_dry, panel_model::wet_lists);
  return panel_model::wet_lists;
}

// The selected pressure points of the input, each with its nearest body panel, and the file of
// their detailed records (0 when it is not open: no records).
SelectedPoints selected_points(const input::KelvoInp& items) {
  const int unit = result_files.RESULT_UNITS.press2;
  return SelectedPoints{unit != 0 ? items.NPRESS : 0, &items.XPRESS, &items.YPRESS, &items.ZPRESS,
                        &solve_main_state.nearest_press, items.TDPRS1, items.TDPRS2, items.IFORM, unit};
}

// The pressure step of the pass at the level the selector names. A run with the linear body
// condition takes the wetted hull panels in their mean position; a body-exact run first tests
// every body panel (hull and dry part) against the local elevation at its current centroid and
// takes the dry-part panels behind the hull's.
void pressures_main_call(input::KelvoInp& items, RunControl& runctl) {
  const panel_model::Grid& g = panel_model::grid;
  SolverArraysModule& m = arrays;
  MainLoopModule& ml = main_loop_state;
  PressuresModule& p = pressures_state;
  ready_force_module(items);
  const bool exact = items.ILIN != 0;
  const int nbody = g.nbody, ndry = exact ? solve_main_state.npan_dry : 0;
  const int nmot = m.nmot, npan = nbody + ndry, ncolloc = static_cast<int>(g.xct.extent(2));
  if (p.nmot != nmot || p.npan != npan || static_cast<int>(p.phist_sym.extent(2)) != std::max(ncolloc, 1))
    p.allocate(nmot, npan, ncolloc);
  const std::string slam = given(items.FILE_SLAM) ? trimmed(items.FILE_SLAM) : std::string("0");
  const int selector = ml.values.level_selector;
  const int level = selected_level(selector);
  const int isym = solve_main_state.isym;
  const int nhalf = isym == 1 ? nbody / 2 : 0;
  const MotionHistories& h = ml.motion;
  const BodyAttitude& att = ml.attitude;
  // the pass before the attitude step has sized its vectors: the body at rest
  const FArray<float, 1> rest(std::max(nmot, 1));
  const bool sized = att.sdis_bc.extent(1) == nmot && att.svel_bc.extent(1) == nmot;
  const FArray<float, 1>& sdis_now = sized ? att.sdis_bc : rest;
  const FArray<float, 1>& svel_now = sized ? att.svel_bc : rest;
  // the centroids: in a body-exact run those of the current position (earth frame)
  const FArray<float, 2>& centroid = pass_centroids(items);
  // the panel normals: the first three entries of the generalised normal of each panel, into the
  // array of the pass before when it has their shape (the loop writes every entry)
  const bool normals_shaped = npan >= 1 && p.normal.lbound(1) == 1 && p.normal.extent(1) == 3 &&
                              p.normal.lbound(2) == 1 && p.normal.extent(2) == npan;
  if (!normals_shaped) p.normal.resize(3, std::max(npan, 1));
  for (int i = 1; i <= npan; ++i)
    for (int d = 1; d <= 3; ++d) p.normal(d, i) = g.body_nvec(d, i);
  const waves::IWave& w = waves::iwave;
  const waves::lin_components comps = waves::make_lin_components(
      items.NOMEGA, input::inslv.wave_omega, items.BETA, items.AMPLTD, items.PHASE, input::inslv.wave_k);
  const float t = runctl.t;
  // the dry-panel geometry step of a body-exact run with the pressure-geometry table: per dry
  // panel the flag of the wave's reach, the wave height there, the two pressures and the per-mode
  // row of the acceleration matrix (a model without a dry part has no dry panels to load: the
  // step then reads the table's header and loads nothing)
  const bool geometry = exact && items.GEOPRESS;
  FArray<int, 1> reached(std::max(ndry, 1));
  FArray<float, 1> wave_height(std::max(ndry, 1));
  reached.fill(0);
  wave_height.fill(0.0f);
  DryPanelArrays dry;
  if (geometry) dry = {&reached, &wave_height, &m.dry_qgeo, &m.dry_val2, &m.dry_agen};
  const FArray<float, 2>& dry_row = geometry ? m.dry_agen : p.dry_row;

  PressureTermsArgs terms{nmot, selector, npan, nbody, ndry, nhalf, isym, items.ILIN, items.IBERNOULLI, items.DRY_PRESS,
                          items.GEOPRESS, items.INCLUDE_GREENWATER, slam, g.body_panel_index,
                          g.body_point_index, g.xct, centroid, p.normal, m.mode_is_sym, m.bf_vx, m.bf_vy, m.bf_vz, m.fvx,
                          m.fvy, m.v1loc, m.v2loc, m.pot1loc, m.pot2loc, panel_model::kinematics.dxct,
                          m.memflow_vec.empty() ? nullptr : &m.memflow_vec, sdis_now, svel_now, h.sdis, h.sacc,
                          m.pan_press_greenwater, dry, m.panel_vel_records, m.pan_press_hstat, m.pan_press_fk,
                          p.pslam, p.aslam, p.dryflag, m.point_press_total, m.point_vel_total, m.elem_out_b, m.point_press_static,
                          p.phist_sym, p.phist_asym, runctl.t, runctl.istage, runctl.mstep, selected_points(items),
                          items.GRAV, items.DENSITY};
  AccelerationMatrixArgs accel{nmot,  npan,   nbody,      ndry,      isym,           g.body_panel_index,
                               g.body_point_index, m.mode_is_sym, g.body_area, g.body_nvec, m.ploc_acc,
                               m.local_added_mass, p.aslam, m.point_press_total, items.GEOPRESS, dry_row, p.body_part,
                               p.slam_part, p.dry_part, slam, items.DRY_PRESS};
  ForceIntegrationArgs forces{nmot,           npan,        nbody,       nhalf,          isym,
                              items.ILIN,     items.IBERNOULLI, level,  items.GEOPRESS, g.body_panel_index,
                              g.body_area,    g.body_nvec, m.point_press_total, m.point_vel_total, m.pan_press_hstat,
                              m.pan_press_fk,  m.panel_vel_records, m.local_added_mass, h.sacc};
  OscillationForceArgs osc{nmot, items.ILIN, npan, nhalf, nbody, items.IBERNOULLI, isym, m.point_press_total,
                           g.body_area, g.body_nvec, centroid, g.body_panel_index, m.panel_vel_records, p.f.f_osc};
  // the incident wave at every panel: the wave object's sampling at its collocation point, or the
  // sum of the input components without a wave model (at the current centroid of a body-exact
  // run, turned into the body frame by the yaw); a body-exact run leaves out the dry-part panels
  // that the dry-panel geometry step has loaded and, when the green water loads them, the deck
  // panels
  const IncidentWaveAtPanels wave_at{w, comps, t, exact, centroid, g.xct, g.body_point_index};
  IncidentRecordArgs incident =
      incident_record_args(items, wave_at, npan, level, geometry ? &reached : nullptr, &p.normal);
  // the records formed before the solve of the stage are taken as they are
  IncidentRecordArgs* incident_step = p.incident_formed ? nullptr : &incident;
  p.incident_formed = false;
  // the wet test: the incident elevation at the current centroid (the input components without a
  // wave model, else the wave object's elevation at the panel's collocation point)
  const panel_model::WetLists& lists = exact ? run_wet_lists() : panel_model::wet_lists;
  WetTestArgs wet{npan,     isym,         items.WET_PAN, selector + 1, centroid, g.body_centroid, lists.nearest_wet,
                  p.phist_sym, p.phist_asym, wave_at,     p.dryflag,    p.drydepth};
  PressuresArgs a{selector,    items.ILIN,     items.MODE,        nmot,  npan,         runctl.it,
                  items.NSTEP_OUTPUT, runctl.t, items.TSTEP,      items.GRAV, items.DENSITY, items.DEPTH_GRN,
                  slam, items.GEOPRESS, items.INCLUDE_GREENWATER, p.pslam, p.aslam,
                  exact ? &wet : nullptr, incident_step, 0,             nullptr, nullptr,     nullptr,
                  &items,      &runctl,           nullptr, &terms,      &accel, &forces,
                  &osc,        &p.f};
  // the slamming dump of the pass (FILE_SLAM beginning "Dump"): the panel model with its dry
  // part, the input components, the motion histories and the body transformation
  const int nnodes = solve_main_state.node_count > 0 ? solve_main_state.node_count : g.nnode_wet;
  SlamDumpArgs dump{selector, selector + 2, nbody, ndry, g.npoint, nnodes, g.nelem, nmot, g.grid_nodes,
                    g.body_panel_index, g.body_point_index, g.panel_nodes, g.xct, g.panel_moments, g.nvec,
                    runctl.t, items.NOMEGA, runctl.it,
                    {&input::inslv.wave_omega, &input::inslv.wave_k, &items.BETA, &items.AMPLTD, &items.PHASE},
                    h.sdis, h.svel, h.sacc, trimmed(items.FILE_SLAM), trimmed(items.FILE_TVG),
                    trimmed(items.FILE_DRYGEO), items.TSTEP, runctl.istage, runctl.mstep, {}, items.GRAV,
                    items.DENSITY};
  if (slam.rfind("Dump", 0) == 0) {
    for (int c = 1; c <= 3; ++c)
      for (int r = 1; r <= 3; ++r) dump.transform[r - 1 + 3 * (c - 1)] = att.EUL(r, c);
    a.dump_unit = input::inslv.slam_dump_unit;
    a.dump = &dump;
  }
  // the dry-panel geometry step: the motions of the pass's level, the incident wave at the
  // panels' reference points (the input components without a wave model)
  std::vector<float> sd(nmot), sv(nmot), sa(nmot);
  for (int k = 1; k <= nmot; ++k) sd[k - 1] = h.sdis(level, k), sv[k - 1] = h.svel(level, k), sa[k - 1] = h.sacc(level, k);
  const DryPanelPassInputs dry_in{
      nmot, nbody, ndry, t, items.TSTEP, items.SPEEDX,
      DryPanelMotion{sd.data(), sv.data(), sa.data(), att.EUL.data(), att.EDOT.data()}, g.body_centroid,
      centroid, p.normal, p.dryflag, p.drydepth,
      [&](float x, float y, float z, float tt, float v[3], float acc[3]) {
        if (w.model == 0) {
          float eta = 0;
          waves::iwave_lin_vel(x, y, z, tt, comps, eta, v[0], v[1], v[2]);
          waves::iwave_lin_kin3(x, y, z, tt, comps, acc[0], acc[1], acc[2]);
          return;
        }
        const waves::Point at = {x, y, z};
        float eta = 0, vel[3], ac[3];
        waves::iwave_kin(at, tt, w, eta, vel, ac);
        for (int d = 0; d < 3; ++d) v[d] = vel[d], acc[d] = ac[d];
      }};
  DryPanelGeometryStep dry_step{dry_in, reached, wave_height};
  if (geometry) {
    forces.dry_p1 = &m.dry_qgeo;
    forces.dry_p2 = &m.dry_val2;
    a.dry_geometry = &dry_step;
  }
  // The pass's bindings keep references to the base flow: it lives until the pressure step is done.
  FArray<float, 2> base_flow;
  GreenwaterPass green;
  if (items.INCLUDE_GREENWATER && items.ILIN != 0) {
    base_flow = greenwater_base_flow(m.bf_vx, m.bf_vy);
    GreenwaterPassInputs gin{
        level, t, h.sdis, h.svel, h.sacc, h.x0tvg, h.y0tvg, att.EUL, att.EULT, panel_model::kinematics.xct_pos, g.xct,
        base_flow,
        [&comps](float x, float y, float tt, float& eta, float v[3]) {
          waves::iwave_lin_vel(x, y, 0.0f, tt, comps, eta, v[0], v[1], v[2]);
        },
        g.body_nvec, g.body_centroid, m.pan_press_greenwater, svel_now, sdis_now};
    bind_greenwater_pass(items, gin, greenwater_state, green);
    a.deck = &greenwater_state.deck;
    a.green = &green.model;
    a.first_stage = runctl.ifirst_stage;
  }
  PRESSURES(a);
  keep_pressure_forces(p.f, nmot);
}

// The acceleration matrix of a restarted nonlinear run, rebuilt once before its first step from
// the panels that the restored total pressure presses, with the arguments of the pressure step.
void PRESSURE_TERMS_RESTART(input::KelvoInp& items, RunControl&) {
  const panel_model::Grid& g = panel_model::grid;
  SolverArraysModule& m = arrays;
  PressuresModule& p = pressures_state;
  const int nbody = g.nbody, ndry = solve_main_state.npan_dry;
  const int nmot = m.nmot, npan = nbody + ndry, ncolloc = static_cast<int>(g.xct.extent(2));
  if (p.nmot != nmot || p.npan != npan || static_cast<int>(p.phist_sym.extent(2)) != std::max(ncolloc, 1))
    p.allocate(nmot, npan, ncolloc);
  const std::string slam = given(items.FILE_SLAM) ? trimmed(items.FILE_SLAM) : std::string("0");
  const bool geometry = items.GEOPRESS;
  const FArray<float, 2>& dry_row = geometry ? m.dry_agen : p.dry_row;
  AccelerationMatrixArgs accel{nmot,  npan,   nbody,      ndry,      solve_main_state.isym, g.body_panel_index,
                               g.body_point_index, m.mode_is_sym, g.body_area, g.body_nvec, m.ploc_acc,
                               m.local_added_mass, p.aslam, m.point_press_total, items.GEOPRESS, dry_row, p.body_part,
                               p.slam_part, p.dry_part, slam, items.DRY_PRESS};
  ACCELERATION_MATRIX(accel);
}

// The force step of the pass: the context takes the motion histories and the attitude of the
// run, the auto-pilot and the manoeuvring stations are bound to it, and the total force of the
// pass goes back to the motion histories, where the motion step reads it.
void force_main_call(input::KelvoInp& items, RunControl& runctl) {
  ready_force_module(items);
  MainLoopModule& ml = main_loop_state;
  ForceContext& c = *force_step_state.context;
  MotionHistories& h = ml.motion;
  const int nmot = arrays.nmot;
  c.lis = LISTING_UNIT;
  c.debug_unit = DEBUG_UNIT;
  c.it = runctl.it;
  c.t = runctl.t;
  c.stage = ml.values.level_selector;
  c.ramp_duration = ml.values.ramp_length;
  // the local-flow added mass and the hydrostatic restoring, once their set-up has formed them
  if (arrays.local_added_mass.extent(1) == nmot) c.added_mass = arrays.local_added_mass;
  if (arrays.restor_b.extent(1) == nmot) c.restoring = arrays.restor_b;
  c.sdis = h.sdis;
  c.svel = h.svel;
  c.sacc = h.sacc;
  c.sdisint = h.sdisint;
  c.surge_integral = h.surge_integral;
  c.x0tvg = h.x0tvg;
  c.y0tvg = h.y0tvg;
  c.EUL = ml.attitude.EUL;
  c.EULT = ml.attitude.EULT;
  if (items.IRUD != 0) bind_pilot(c, h, ml.attitude, &waves::iwave);
  if (items.MANOEUVRE) bind_manoeuvre(c);
  c.n_regulators = regulators.NRS;
  if (regulators.NRS > 0) c.fin_forces = [&c](ForceModule& fm) { fin_forces_pass(c, fm); };
  ForceModule& f = force_module;
  FORCE(c, f);
  // the fin force points of this pass, for the sectional loads
  loads_state.n_regulators = regulators.NRS > 0 ? regulators.npoint : 0;
  if (loads_state.n_regulators > 0) {
    loads_state.regulator_points = regulators.point_xyz;
    loads_state.regulator_forces = regulators.point_force;
  }
  const int l = selected_level(c.stage);
  for (int j = 1; j <= nmot; ++j) {
    h.fstage(j) = f.fstage(j);
    h.sforce(l, j) = f.sforce(l, j);
  }
}

// The incident wave at the off-body points at the stage time, from the reference-point track
// and the displacements of the level the selector names.
void iwave_at_offbody_main_call(input::KelvoInp& items, RunControl& runctl) {
  const OffBodyArraysModule& o = offbody_arrays;
  const int noff = o.file.NOFF;
  if (noff < 1 || o.file.tables.off_xyz.empty()) return;
  const MotionHistories& h = main_loop_state.motion;
  const waves::OffbodySampling s{.npts = waves::iwave.npts,
                                 .t = runctl.t,
                                 .lv = selected_level(main_loop_state.values.level_selector) - 1,
                                 .ilin = items.ILIN,
                                 .sdis = h.sdis,
                                 .isym = solve_main_state.isym,
                                 .ismooth = items.ISMOOTH,
                                 .t_ramp = main_loop_state.values.ramp_length,
                                 .offbody_xyz = o.file.tables.off_xyz,
                                 .noff = noff,
                                 .x0_hist = h.x0tvg,
                                 .y0_hist = h.y0tvg};
  waves::IWAVE_AT_OFFBODY(s, waves::iwave);
}

// The motion state that the off-body steps and the sectional loads read.
void bind_pass_sources() {
  MainLoopModule& ml = main_loop_state;
  offbody_pressure.sacc = &ml.motion.sacc;
  loads_state.sources.EUL = &ml.attitude.EUL;
}

}  // namespace kelvo::solver
