// OUTPUT: one output step of the per-step result files.
#include "solver/output/output_step.hpp"

#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "input/inslv.hpp"
#include "platform/fio.hpp"
#include "platform/rounded_pi.hpp"
#include "solver/core/arrays.hpp"
#include "solver/core/arrays_detail.hpp"
#include "solver/files/force_kinds.hpp"
#include "solver/files/force_records.hpp"
#include "solver/output/force_series.hpp"
#include "solver/morison/morison_forces.hpp"
#include "solver/morison/morison_model.hpp"
#include "solver/core/run_control.hpp"
#include "solver/output/offbody_output.hpp"
#include "solver/core/run_units.hpp"
#include "solver/core/messages.hpp"
#include "solver/output/waterline_output.hpp"
#include "solver/output/wave_output.hpp"

namespace kelvo::solver {

// Drives one output step: it gathers the run's state into a context and passes it through the
// writers of the result files. output_main_call picks the data sources, fills the scratch arrays
// and calls OUTPUT, which works through its blocks in a fixed order. The early blocks store
// scales, output time, reference point and wave value in output_state, and the later ones read
// them there. The waterline term has to be formed before the drift and kind files, and the motion
// writer changes the histories part of the way through. Most blocks depend on an open unit or an
// input item.
OutputModule output_state;

namespace {

// The relative-motion and animation block: the stage a test watches, else the program's.
void run_relmot_block(OutputContext& c) {
  if (c.stages != nullptr && c.stages->relmot_block)
    c.stages->relmot_block(c);
  else
    relmot_block(c);
}

// Sends the items to the debug unit as one list-directed record. lu serves only to report a failed
// write.
template <class... Items>
void debug_line(int lu, const Items&... items) {
  fio::Writer w(DEBUG_UNIT, "*");
  (w << ... << items);
  if (w.finish() != 0) debug_write_error(lu);
}

// The panel-data stream: the header at the first call of the run, then the step's values.
void write_panel_data(const OutputContext& c, OutputModule& o) {
  const PanelDataSource& p = c.panel_data;
  const int unit = c.units->pandat;
  const int n = p.nwet + p.ndry;
  const float L = o.L;
  fio::UWriter w(unit);
  // The flag lives in output_state, so the header goes out once per run. It carries nwet and ndry,
  // and the steps that follow repeat no counts; the number of panels must therefore stay the same.
  if (!o.pandat_header_written) {
    o.pandat_header_written = true;
    w << rounded_pi::kPiLow << 1 << c.items->ILIN << p.nwet << p.ndry;
    for (int i = 1; i <= n; ++i) {
      for (int k = 1; k <= 3; ++k) w << (*p.xct)(k, i) * L;
      for (int k = 1; k <= 3; ++k) w << (*p.normal)(k, i);
      // The twelve rows hold the x of the four corners, then their y, then their z: the y of
      // corner 2 is in row 2 + 4 = 6. The file gets x, y, z corner by corner.
      for (int corner = 1; corner <= 4; ++corner)
        for (int k = 0; k < 3; ++k) w << (*p.corners)(corner + 4 * k, i) * L;
      w << (*p.area)(i) * L * L;
    }
  }
  const float vscale = std::sqrt(c.items->GRAV * L);
  w << o.t_out;
  for (int i = 1; i <= n; ++i) {
    // The stored pressure is nondimensional; rho * g from pressure_scale and the length L make it
    // dimensional.
    w << (*p.pressure)(i) * o.pressure_scale * L;
    for (int k = 1; k <= 3; ++k) w << (*p.velocity)(k, i) * vscale;
  }
  (void)w.finish();
}

// The waterline values of the output level from the free-surface arrays of the last block, the
// body's motion and attitude; a linear run adds the pressure correction.
void waterline_elevation(const OutputContext& c) {
  WaveOutputModule& w = wave_output;
  const SolverArraysModule& m = arrays;
  const panel_model::Grid& g = panel_model::grid;
  int nodes = 0;
  // Counts one value per grid cell of every patch: a patch with NP1 = 11 and NP2 = 6 adds 10 * 5 =
  // 50. The fields are sized with this before they are passed on.
  for (int j = 1; j <= g.npatch; ++j) nodes += (g.NP1(j) - 1) * (g.NP2(j) - 1);
  w.fields.ensure(nodes);
  const bool linear = c.items->ILIN == 0;
  // The three null pointers of a nonlinear run leave the pressure correction out.
  WATERLINE_ELEVATION({c.lu, c.l, c.items->ILIN, c.nmot, c.h->sdis, w.fields.disp_local, w.fields.disp_inc, *c.EUL,
                       linear ? &m.point_press_total : nullptr, linear ? &m.wl_pan_a : nullptr,
                       linear ? &m.wl_pan_b : nullptr});
}

// The waterline term of kind 39 and of the drift forces: formed in linear runs, 0 otherwise.
void waterline_force(OutputContext& c, OutputModule& o) {
  o.w = FArray<float, 1>(c.nmot);
  // The term has just been made anew with nmot entries, so a nonlinear run leaves here without
  // values from an earlier step.
  if (c.items->ILIN != 0) return;
  WATERLINE_MODE_FORCES(c.lu, c.nmot, o.w);
}

// Collects the inputs shared by the force writers. The arrays are passed by address, so they must
// outlive the writers' calls, and a change to them in between would be seen.
ForceSeriesArgs force_series_args(const OutputContext& c, const OutputModule& o) {
  const input::KelvoInp& in = *c.items;
  ForceSeriesArgs a;
  a.l = c.l;
  a.t_out = o.t_out;
  a.wav = o.wav;
  a.XMTN = in.XMTN;
  a.YMTN = in.YMTN;
  a.ZMTN = in.ZMTN;
  a.nmot = c.nmot;
  a.rho = in.DENSITY;
  a.g = in.GRAV;
  a.L = in.ALENGTH;
  a.MODE = in.MODE;
  a.ILIN = in.ILIN;
  a.D3_OSCILLATION_MOMENTS = in.D3_OSCILLATION_MOMENTS ? 1 : 0;
  a.sforce = &c.forces->sforce;
  a.sacc = &c.h->sacc;
  a.sdis = &c.h->sdis;
  a.VM = c.VM;
  a.FORCE_SETS = &c.forces->FORCE_SETS;
  a.FG = &c.forces->FG;
  a.FV = &c.forces->FV;
  a.fpress = c.fpress;
  a.EUL = c.EUL;
  // The braces follow the member order of the oscillation inputs; a new member there must be
  // matched here.
  a.osc = {c.FM_OSC, c.FM, {c.local_parts[0], c.local_parts[1], c.local_parts[2]}, c.B_loc, c.C_loc, c.sdis_bc,
           c.svel_bc};
  return a;
}

MotionSeriesArgs motion_series_args(const OutputContext& c, const OutputModule& o) {
  const input::KelvoInp& in = *c.items;
  const SeriesUnits& u = c.units->series;
  MotionSeriesArgs m;
  m.unit_dis = u.motion;
  m.unit_vel = u.motion_vel;
  m.unit_acc = u.motion_acc;
  m.level = c.l;
  m.t = c.t;
  // Takes wav2, not wav, so the wave column of the motion files is zero in a forced-motion run.
  // Step 4 of OUTPUT must have set it.
  m.wave = o.wav2;
  m.L = in.ALENGTH;
  m.g = in.GRAV;
  m.p[0] = in.XMTN;
  m.p[1] = in.YMTN;
  m.p[2] = in.ZMTN;
  m.ILIN = in.ILIN;
  m.MODE = in.MODE;
  m.SPEEDX = in.SPEEDX;
  m.REFSPEEDX = in.REFSPEEDX;
  m.REFSPEEDY = in.REFSPEEDY;
  m.MFFB = &in.MFFB;
  m.SDIS0 = &in.SDIS0;
  m.EUL = c.EUL;
  return m;
}

void write_point_forces(const OutputContext& c, const OutputModule& o) {
  const input::KelvoInp& in = *c.items;
  // A force scales with rho * g * L^3; the roll moment below takes one more L.
  const float L = o.L, fscale = o.pressure_scale * L * L * L;
  const int m = in.IRUD;
  FArray<float, 2> points(3, m), forces(3, m);
  for (int r = 1; r <= m; ++r)
    for (int k = 1; k <= 3; ++k) {
      points(k, r) = (*c.rudder_positions)(k, r) * L;
      // The indices change places: the source has the rudder first, the record array the component
      // first.
      forces(k, r) = c.forces->rudder_forces(r, k);
    }
  // the roll couple of the viscous roll moment across the beam of the wet hull, in N and m
  const float M = c.forces->FV(4) * fscale * L;
  // Positions and beam are passed at full scale, but the forces are still nondimensional and
  // travel with their factor fscale.
  WRITE_POINT_FORCE_RECORD(c.units->point_force, in.IFORM, o.t_out, points, forces, fscale, c.hull_beam * L, M);
}

}  // namespace

// Gathers the force vectors into one matrix whose column number is the force kind. The matrix is
// made anew at each call, so no kind keeps a value from the step before. Columns that are not put
// here are left for others to fill, as the slender-element kinds are.
void fill_stored_kinds(const ForceModule& f, const PressureForces* p, int nmot, FArray<float, 2>& stored) {
  stored = FArray<float, 2>(nmot, kForceKinds);
  auto put = [&](int kind, const FArray<float, 1>& v) {
    // An empty vector leaves its column untouched; one with a length other than nmot is copied as
    // far as both reach.
    if (v.size() == 0) return;
    for (int i = 1; i <= nmot && i <= static_cast<int>(v.size()); ++i) stored(i, kind) = v(i);
  };
  put(2, f.FG);
  put(3, arrays.force_ftowing);
  put(5, f.FV);
  put(7, f.Fregs);
  put(12, f.FAUXTOT);
  put(24, arrays.force_slam);
  put(25, arrays.force_pla_slam);
  put(26, arrays.force_totslam);
  put(32, f.manoeuvre_forces);
  // Without pressure forces, the kinds below stay as the new matrix has them.
  if (p == nullptr) return;
  put(6, p->f_t13);
  put(8, p->f_press);
  put(13, p->f_loc1);
  put(14, p->f_fk);
  put(15, p->f_grw);
  put(16, p->f_t14);
  put(17, p->f_hs);
  put(18, p->f_loc2);
  put(19, p->f_loc3);
  put(20, p->f_mem);
  put(21, p->f_mem_s);
  put(22, p->f_mem_a);
  put(27, p->f_geo);
  put(28, p->f_geo1);
  put(29, p->f_geo_d);
  put(30, p->f_cross);
  put(31, p->f_base);
}

// Stores addresses of members of p, so p must outlive the context. f_mem becomes FM here and is
// also copied as kind 20 by fill_stored_kinds.
void bind_pressure_forces(OutputContext& c, const PressureForces& p) {
  c.fpress = &p.f_press;
  c.FM_OSC = &p.f_osc;
  c.FM = &p.f_mem;
  c.local_parts[0] = &p.f_loc1;
  c.local_parts[1] = &p.f_loc2;
  c.local_parts[2] = &p.f_loc3;
}

// Runs the numbered blocks for history level c.l. The order carries meaning: scales before
// everything else, the reference point before the wave value, the waterline term before its two
// users, and the motion files after the force files.
void OUTPUT(OutputContext& c) {
  OutputModule& o = output_state;
  const input::KelvoInp& in = *c.items;
  const ResultUnits& u = *c.units;
  const MotionHistories& h = *c.h;
  const int l = c.l;

  // 1. scales and the values of the call
  o.L = in.ALENGTH;
  o.pressure_scale = in.DENSITY * in.GRAV;
  o.T = std::sqrt(in.ALENGTH / in.GRAV);
  o.T_over_L = o.T / o.L;
  // Most writers below get this dimensional time, while those that take c.t together with the
  // scales get the nondimensional one.
  o.t_out = c.t * o.T;

  // 2. ship track
  if (u.ship_track != 0) {
    fio::Writer w(u.ship_track, "(3F14.6)");
    w << o.t_out << h.x0tvg(l) * o.L << h.y0tvg(l) * o.L;
    (void)w.finish();
  }

  // 3. reference point
  if (in.ILIN == 3) {
    // For ILIN = 3 the reference point follows the body's own surge and sway. Otherwise it moves
    // with x0tvg alone and stays at y = 0.
    o.xref = h.sdis(l, 1) + h.x0tvg(l);
    o.yref = h.sdis(l, 2) + h.y0tvg(l);
  } else {
    o.xref = h.x0tvg(l);
    o.yref = 0.0f;
  }
  debug_line(c.lu, "xref, yref", o.xref, o.yref);
  debug_line(c.lu, "sdis(it,1)", h.sdis(l, 1));
  debug_line(c.lu, "x0tvg(it)", h.x0tvg(l));

  // 4. wave value: the incident elevation at the reference point, or the forced mode's displacement
  if (in.MODE < 1) {
    // A missing or calm wave object falls back on the sum of linear components, evaluated at the
    // same point and time.
    if (c.iwave == nullptr || waves::iwave_calm(*c.iwave)) {
      // Within this block L is the component set and hides the meaning of a length that it has
      // elsewhere.
      const waves::lin_components& L = c.components;
      o.wav = waves::iwave_lin_elev(o.xref, o.yref, L.n, L.amp, L.beta_rad, L.omega, L.phase_rad, L.wavenum, c.t);
    } else {
      const waves::Point p = {o.xref, o.yref, 0.0f};
      o.wav = waves::iwave_elev(p, c.t, *c.iwave);
    }
    o.wav2 = o.wav;
  } else {
    // a forced rotation's displacement is an angle, which the records' length scale must leave
    // as it is (radians)
    const bool rotation = in.MODE >= 4 && in.MODE <= 6;
    // With an angle of 0.05 rad and L = 100 the stored value is 0.0005, and the records' factor L
    // brings back 0.05. A translation is already a nondimensional length and is kept.
    o.wav = rotation ? h.sdis(l, in.MODE) / o.L : h.sdis(l, in.MODE);
    o.wav2 = 0.0f;
  }

  // 5. animation frame
  const int n0 = c.anim_first_step, nd = c.anim_interval > 0 ? c.anim_interval : 1;
  // A first step of 10 and an interval of 5 mark steps 10, 15, 20 and so on. An interval of zero
  // or less was replaced by 1, which keeps the remainder defined.
  o.frame_flag = c.it >= n0 && (c.it - n0) % nd == 0 ? 1 : 0;
  o.frame_step = c.it;

  // 6. relative-motion and animation block
  if ((o.frame_flag == 1 && u.anim[0] != 0) || in.NREL > 0 || in.NWEL > 0 || u.wldat != 0 || u.series.drift != 0 ||
      in.ILIN != 0)
    run_relmot_block(c);

  // 7. total force
  const ForceSeriesArgs fa = force_series_args(c, o);
  // The same argument set serves the drift record below and lends its oscillation inputs to the
  // kind files, so a change to it reaches all three.
  write_total_force_record(u.series.total_force, fa);

  // 8. panel data
  if (given(in.FILE_PANDAT) && u.pandat != 0) write_panel_data(c, o);

  // 9. waterline elevations, for the waterline file, the drift forces and kind 39
  const bool kind39 = given(in.DETFRC) && u.series.kinds[39 - 1] != 0;
  // Must run before the waterline file and the waterline term. Kind 39 asks for it only in a
  // linear run, since the term is not formed otherwise.
  if (given(in.FILE_WLDAT) || u.series.drift != 0 || (kind39 && in.ILIN == 0)) waterline_elevation(c);
  if (given(in.FILE_WLDAT) && u.wldat != 0)
    WRITE_WATERLINE_FILE(c.lu, u.wldat, in.ILIN, c.t, in.DENSITY, in.GRAV, in.ALENGTH);

  // 10. drift, wave-added drift and prescribed auxiliary forces
  o.w = FArray<float, 1>(c.nmot);
  if (u.series.drift != 0 || kind39) waterline_force(c, o);
  // o.w must be final by now: this record and the kind files of step 11 use the same vector.
  write_drift_force_record(u.series.drift, fa, o.w);
  if (in.INFWADD == 1 && u.series.wave_added != 0) {
    float f6[6] = {0, 0, 0, 0, 0, 0};
    // The lateral speed is passed as zero. The call also replaces the drift values held in
    // offbody_output.
    CONTROL_SURFACE_DRIFT(c.lu, in.SPEEDX, 0.0f, f6);
    std::vector<float> v(static_cast<std::size_t>(c.nmot), 0.0f);
    // Only rho * g is applied here, as the length L goes to the record writer separately. Modes
    // above 6 stay zero, and with fewer than six modes the rest of f6 is dropped.
    for (int k = 0; k < 6 && k < c.nmot; ++k) v[static_cast<std::size_t>(k)] = f6[k] * o.pressure_scale;
    WRITE_FORCE_RECORD(u.series.wave_added, o.t_out, v, o.wav, in.XMTN, in.YMTN, in.ZMTN, c.nmot, o.L);
  }
  // A table without entries counts as no table, and no record is written.
  if (u.series.aux != 0 && c.faux != nullptr && c.faux->nfaux >= 1) {
    const input::AuxForceTable& x = *c.faux;
    WRITE_AUX_FORCE_RECORD(u.series.aux, c.t, o.wav, in.DENSITY, in.GRAV, in.ALENGTH, x.nfaux, x.faux_times,
                           x.faux_table);
  }

  // 11. the kind files
  if (given(in.DETFRC)) {
    ForceKindsArgs k;
    k.l = l;
    k.t_out = o.t_out;
    k.XMTN = in.XMTN;
    k.YMTN = in.YMTN;
    k.ZMTN = in.ZMTN;
    k.nmot = c.nmot;
    k.rho = in.DENSITY;
    k.g = in.GRAV;
    k.L = in.ALENGTH;
    k.D3_OSCILLATION_MOMENTS = fa.D3_OSCILLATION_MOMENTS;
    k.wav = o.wav;
    k.ILIN = in.ILIN;
    k.IFOUT = &in.IFOUT;
    k.units = u.series.kinds;
    k.w = &o.w;
    k.sacc = &h.sacc;
    k.M = c.mass;
    k.VM = c.VM;
    // Already filled by output_main_call, before OUTPUT starts.
    k.stored = c.stored;
    k.forces = c.forces;
    k.osc = fa.osc;
    WRITE_FORCE_KINDS(k);
  }

  // 12. point forces
  if (u.point_force != 0 && c.t > 0.0f) write_point_forces(c, o);

  // 13. fixed rotational modes and the motion files
  const MotionSeriesArgs ma = motion_series_args(c, o);
  // This sets the held rotations in the histories themselves. The force files above were written
  // from the values before that, while the rigid-body record below reads them as set here.
  write_motion_series(ma, *c.h);

  // 14. relative motions, wave elevations, selected and deck pressures
  if (u.relmot != 0 || u.wel != 0 || u.press != 0 || u.press2 != 0 || u.press_grn != 0 || u.greenwater != 0)
    point_series_step(c);

  // 15. panel and slender-element pressures
  if (u.panel_pressure != 0 && c.t > 0.0f) {
    panel_pressure_step(c);
    // The slender-element pressures depend on the panel-pressure file as well: without that unit
    // this line is not reached.
    if (u.morison_pressure != 0) morison_output_step(c);
  }

  // 16. rigid-body responses and selected accelerations
  write_avd_record(u.series.avd, ma, *c.h, c.transform);
  if (u.accel != 0) accelerations_step(c);

  // 17.
  debug_line(c.lu, "Exit OUTPUT...");
}

OutputModule::Sources output_sources() {
  // s is a copy, so the defaults filled in below do not go back into output_state. A source set
  // there beforehand takes precedence over the run's own arrays.
  OutputModule::Sources s = output_state.sources;
  MainLoopModule& ml = main_loop_state;
  if (s.motion == nullptr) s.motion = &ml.motion;
  if (s.attitude == nullptr) s.attitude = &ml.attitude;
  if (s.pressure_forces == nullptr) s.pressure_forces = &pressures_state.f;
  if (s.total_pressure == nullptr) s.total_pressure = &arrays.point_press_total;
  if (s.panel_velocity == nullptr) s.panel_velocity = &arrays.point_vel_total;
  if (s.hydro == nullptr) s.hydro = &setup_sequence_state.hydro;
  return s;
}

void output_main_call(input::KelvoInp& items, RunControl& runctl) {
  OutputModule& o = output_state;
  const OutputModule::Sources s = output_sources();
  const int nmot = arrays.nmot;
  // The context keeps addresses of these arrays. They belong to output_state and are refilled at
  // each call, so the addresses hold for the whole of OUTPUT.
  OutputModule::Scratch& w = o.scratch;
  FArray<float, 2>& stored = w.stored;
  FArray<float, 2>& rudder_positions = w.rudder_positions;
  FArray<float, 2>&xct = w.xct, &normal = w.normal, &corners = w.corners, &velocity = w.velocity;
  FArray<float, 1>&area = w.area, &pressure = w.pressure;
  fill_stored_kinds(force_module, s.pressure_forces, nmot, stored);
  // Must follow fill_stored_kinds, which replaces the whole matrix and would wipe out the
  // slender-element kinds.
  if (items.MOR_TOPSEL > 0) morison_force_kinds(morison_model, stored);

  OutputContext c;
  c.lu = LISTING_UNIT;
  c.nmot = nmot;
  c.it = runctl.it;
  // The first output, at step 0, reads history level 4, every later one level 5. All records of
  // the call use the level chosen here.
  c.l = runctl.it == 0 ? 4 : 5;
  c.t = runctl.t;
  c.isym = solve_main_state.isym;
  c.items = &items;
  c.units = &result_files.RESULT_UNITS;
  c.h = s.motion;
  c.EUL = &s.attitude->EUL;
  c.sdis_bc = &s.attitude->sdis_bc;
  c.svel_bc = &s.attitude->svel_bc;
  c.forces = &force_module;
  c.mass = &input::inslv.body.mass;
  c.VM = &arrays.local_added_mass;
  c.B_loc = &arrays.local_damping;
  c.C_loc = &arrays.local_stiffness;
  c.stored = &stored;
  bind_pressure_forces(c, *s.pressure_forces);
  c.components = waves::make_lin_components(items.NOMEGA, input::inslv.wave_omega, items.BETA, items.AMPLTD,
                                            items.PHASE, input::inslv.wave_k);
  c.iwave = &waves::iwave;
  // A negative IRUD gives an empty table, and the loop below then does not run.
  rudder_positions = FArray<float, 2>(3, std::max(items.IRUD, 0));
  for (int r = 1; r <= items.IRUD; ++r) {
    rudder_positions(1, r) = items.RUD_XR(r);
    rudder_positions(2, r) = items.RUD_YR(r);
    rudder_positions(3, r) = items.RUD_ZR(r);
  }
  c.rudder_positions = &rudder_positions;
  if (result_files.RESULT_UNITS.point_force != 0) {
    // Needed by the point-force record alone, which is written under the same condition on the
    // unit.
    c.hull_beam = s.hydro->beam;
  }
  c.faux = &input::AUX_FORCE_TABLE;

  // the panel-data stream: the body panels of the panel model in list order, the dry ones last
  if (result_files.RESULT_UNITS.pandat != 0) {
    const panel_model::Grid& g = panel_model::grid;
    // All nbody entries are taken here, also on a mirrored model, unlike written_panels, which
    // stops at half of them.
    const int nwet = g.nbody, ndry = solve_main_state.npan_dry, n = nwet + ndry;
    xct = FArray<float, 2>(3, n);
    normal = FArray<float, 2>(3, n);
    corners = FArray<float, 2>(12, n);
    velocity = FArray<float, 2>(3, n);
    area = FArray<float, 1>(n);
    pressure = FArray<float, 1>(n);
    for (int i = 1; i <= n; ++i) {
      // Three indices are in play for one panel: k for the point data and corners, the list
      // position i for velocity and area, and the panel-table index for the pressure.
      const int k = g.body_point_index(i);
      for (int j = 1; j <= 3; ++j) {
        xct(j, i) = g.xct(j, k);
        normal(j, i) = g.nvec(j, k);
        velocity(j, i) = (*s.panel_velocity)(j, i);
      }
      for (int j = 1; j <= 12; ++j) corners(j, i) = g.panel_corners(j, k);
      area(i) = g.body_area(i);
      pressure(i) = (*s.total_pressure)(g.body_panel_index(i));
    }
    // Set only while the stream is open, which is also the condition under which OUTPUT reads it.
    c.panel_data = {nwet, ndry, &xct, &normal, &corners, &area, &pressure, &velocity};
  }
  const panel_model::MeshTransform& tr = panel_model::grid.mesh_transform;
  // The angles must stay in the order x, y, z, because write_avd_record takes the second one as
  // its turn about y.
  c.transform = {{tr.x0, tr.y0, tr.z0}, {tr.angle_x, tr.angle_y, tr.angle_z}, tr.rotate_first};
  c.anim_first_step = solve_main_state.anim_first_step;
  c.anim_interval = solve_main_state.anim_interval;
  c.stages = &o.stages;
  OUTPUT(c);
}

// Called from step 15 of OUTPUT. It hands over the nondimensional time together with density,
// gravity and length, so the scaling is left to Mor_output.
void morison_output_step(OutputContext& c) {
  Mor_output(morison_model, c.items->DENSITY, c.items->GRAV, c.items->ALENGTH, c.units->morison_pressure, c.t);
}

}  // namespace kelvo::solver
