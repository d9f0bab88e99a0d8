// The wave fields of the output step and the animation files of the run.
#include "solver/output/wave_output.hpp"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "input/inslv.hpp"
#include "panel_model/initfil.hpp"
#include "panel_model/kinematics.hpp"
#include "panel_model/panel_model.hpp"
#include "platform/file_helpers.hpp"
#include "platform/fio.hpp"
#include "services/vtf.hpp"
#include "solver/core/arrays.hpp"
#include "solver/core/arrays_detail.hpp"
#include "solver/regulators/autopilot.hpp"
#include "solver/output/geometry_files.hpp"
#include "solver/greenwater/greenwater.hpp"
#include "solver/morison/morison_model.hpp"
#include "solver/output/point_series.hpp"
#include "solver/files/pressure_files.hpp"
#include "solver/pressure/pressures.hpp"
#include "solver/core/run_units.hpp"
#include "solver/core/messages.hpp"
#include "waves/wave_points.hpp"

namespace kelvo::solver {

// Ties the run's modules to the field routines and writes the animation files and point series.
// open_animation_output prepares the files once and leaves the block numbers, dry counts and units
// that later steps test. relmot_block then gathers the grid, frame and pressures of a step, has
// the fields formed in wave_output.fields and fills the relative motions, which point_series_step
// writes afterwards. The argument structures mostly hold pointers into wave_output and the other
// modules, so those arrays must stay in place until the call that reads them returns.
WaveOutputModule wave_output;

namespace {

// Only the first three characters decide, compared with case: "vtf" with anything after it still
// selects the viewer. A shorter ANIMTYPE comes back whole and selects neither output.
std::string anim_kind(const input::KelvoInp& in) { return in.ANIMTYPE.substr(0, std::min<std::size_t>(3, in.ANIMTYPE.size())); }

// Must agree with WaveFieldGrid::node_count, because the fields are sized with this count and
// filled by that one. A sheet of 6 by 5 entries has 5 * 4 = 20 nodes.
int grid_node_count(const panel_model::Grid& g) {
  int n = 0;
  for (int j = 1; j <= g.npatch; ++j) n += (g.NP1(j) - 1) * (g.NP2(j) - 1);
  return n;
}

// The grid of the run as the field routines read it; the free-surface vectors of level l.
WaveFieldGrid run_grid(int l, int isym) {
  const panel_model::Grid& g = panel_model::grid;
  const SolverArraysModule& m = arrays;
  WaveOutputModule& w = wave_output;
  const int entries = g.ntot;
  // Made anew in each call, so no elevation of an earlier level can remain. The grid returned
  // points at these members, and a later call changes what an earlier grid reads.
  w.fs_s = FArray<float, 2>(3, std::max(entries, 1));
  w.fs_a = FArray<float, 2>(3, std::max(entries, 1));
  auto fill = [&](const FArray<float, 2>& zeta, FArray<float, 2>& out) {
    // A history that is empty or does not hold level l leaves out as it was allocated.
    if (zeta.empty() || zeta.lbound(1) > l || zeta.ubound(1) < l) return;
    // Only row 3 is filled; the field routines read nothing else of these vectors. The second
    // bound stops at the end of a history shorter than the grid.
    for (int q = 1; q <= entries && q <= zeta.ubound(2); ++q) out(3, q) = zeta(l, q);
  };
  fill(m.fs_hist_a, w.fs_s);
  if (isym == 1) fill(m.fs_hist_a_asym, w.fs_a);
  WaveFieldGrid f;
  f.nsheet = g.npatch;
  f.kind = &g.KP;
  f.nu = &g.NP1;
  f.nv = &g.NP2;
  f.body_point_flag = &g.MP;
  f.P = &g.grid_nodes;
  f.corner = &m.neighbours.nbr_unknown;
  f.weight = &m.neighbours.nbr_weight;
  f.Q = &g.xct;
  f.entry_active = &g.indom;
  f.fs_s = &w.fs_s;
  // The null pointer makes the antisymmetric elevation read as 0 without symmetry.
  f.fs_a = isym == 1 ? &w.fs_a : nullptr;
  return f;
}

// Motions and offsets are passed as pointers into the history of the context, together with the
// level c.l, so the frame is good only while that history keeps this level.
WaveFieldFrame run_frame(const OutputContext& c) {
  const input::KelvoInp& in = *c.items;
  WaveFieldFrame fr;
  fr.lev = c.l;
  fr.isym = c.isym;
  fr.t = c.t;
  fr.MODE = in.MODE;
  fr.ILIN = in.ILIN;
  fr.SPEEDX = in.SPEEDX;
  fr.REFSPEEDX = in.REFSPEEDX;
  fr.REFSPEEDY = in.REFSPEEDY;
  fr.sdis = &c.h->sdis;
  fr.ssum = &c.h->sdisint;
  fr.x0tvg = &c.h->x0tvg;
  fr.y0tvg = &c.h->y0tvg;
  fr.iwave = c.iwave;
  fr.components = c.components;
  return fr;
}

WaveFieldPressures run_pressures(const input::KelvoInp& in, int isym) {
  const panel_model::Grid& g = panel_model::grid;
  WaveFieldPressures p;
  // The three arrays share one numbering, the collocation points of the hull, which is why a
  // single nhalf serves them all.
  p.pterm = &arrays.panel_vel_records;
  p.pfk = &arrays.pan_press_fk;
  p.phyd = &arrays.pan_press_hstat;
  // the wetted hull points, then in a body-exact run the dry-part points
  p.nwet = g.nbody;
  p.npan = g.nbody + (in.ILIN != 0 ? solve_main_state.npan_dry : 0);
  // nbody counts the hull points of both halves: with 400 points, the mirror of point 7 is point
  // 207.
  p.nhalf = isym == 1 ? g.nbody / 2 : 0;
  // A name that was not given becomes "0", the value that vtf_node_scalars takes as no slamming
  // pressure.
  p.FILE_SLAM = given(in.FILE_SLAM) ? trimmed(in.FILE_SLAM) : std::string("0");
  return p;
}

// The viewer's model: the grid's nodes and panels with the sheet tables, doubled for a half model.
VtfModel run_vtf_model(int isym, float alength) {
  const panel_model::Grid& g = panel_model::grid;
  WaveOutputModule& w = wave_output;
  // The tables get one row per sheet and half, while nsheets stays the count of one half.
  const int n = g.npatch, nbw = isym == 1 ? 2 * n : n;
  w.ncoef1 = FArray<int, 1>(std::max(nbw, 1));
  w.ncoef2 = FArray<int, 1>(std::max(nbw, 1));
  w.type = FArray<int, 1>(std::max(nbw, 1));
  w.subtype = FArray<int, 1>(std::max(nbw, 1));
  for (int b = 1; b <= nbw; ++b) {
    // Mirror sheets repeat the data of their originals: with 5 sheets, row 7 takes sheet 2.
    const int j = b > n ? b - n : b;
    w.ncoef1(b) = g.NP1(j);
    w.ncoef2(b) = g.NP2(j);
    w.type(b) = g.KP(j);
    w.subtype(b) = 1;  // the panel model keeps no wall flag: every body sheet is shown as hull
  }
  VtfModel m;
  // Nodes and panels are those of the grid and are not doubled; isym tells the viewer routines
  // about the second half.
  m.nodes = &g.grid_nodes;
  m.panels = &g.panel_nodes;
  m.ncoef1 = &w.ncoef1;
  m.ncoef2 = &w.ncoef2;
  m.type = &w.type;
  m.subtype = &w.subtype;
  m.nsheets = n;
  m.isym = isym;
  m.alength = alength;
  return m;
}

// Needs the offset that vtf_panel_displacements left in f.T, and EUL before relmot_block resets it
// to the identity.
VtfMotion run_motion(const OutputContext& c, const WaveFields& f) {
  VtfMotion mo;
  for (int col = 1; col <= 3; ++col)
    for (int r = 1; r <= 3; ++r) mo.R[r - 1 + 3 * (col - 1)] = (*c.EUL)(r, col);
  for (int k = 0; k < 3; ++k) {
    mo.t[k] = c.h->sdis(c.l, k + 1);
    mo.t0[k] = f.T[k];
  }
  return mo;
}

// The per-panel pressure arrays of the viewer: the total pressure of every active entry and the
// hydrostatic pressure of the hull panels, first half then mirror half.
void viewer_panel_pressures(const WaveFieldGrid& g, const WaveFieldPressures& p, int isym, int dry_panels) {
  const panel_model::Grid& grid = panel_model::grid;
  WaveOutputModule& w = wave_output;
  const FArray<float, 1>& ptot = arrays.point_press_total;
  // The same count of active entries as in vtf_node_scalars, so that the places in these arrays
  // match those of node_fk and node_rad.
  int nact = 0, entries = 0;
  for (int j = 1; j <= g.nsheet; ++j) entries += (*g.nu)(j) * (*g.nv)(j);
  for (int m = 1; m <= entries; ++m)
    if ((*g.entry_active)(m) > 0) ++nact;
  const int n = (isym == 1 ? 2 * nact : nact) + dry_panels;
  w.total_panel = FArray<float, 1>(std::max(n, 1));
  w.hydro_panel = FArray<float, 1>(std::max(n, 1));
  // An entry outside the total-pressure array reads as 0.
  auto total_at = [&](int q) { return q >= 1 && q <= ptot.ubound(1) ? ptot(q) : 0.0f; };
  int a = 0, b = 0, m = 0;
  for (int j = 1; j <= g.nsheet; ++j)
    for (int i = 1; i <= (*g.nu)(j) * (*g.nv)(j); ++i) {
      ++m;
      if ((*g.entry_active)(m) <= 0) continue;
      ++a;
      w.total_panel(a) = total_at(m);
      // The mirror half is offset by grid.ntot in the source and by nact in the target, because
      // the target leaves out inactive entries.
      if (isym == 1) w.total_panel(nact + a) = total_at(m + grid.ntot);
      if ((*g.kind)(j) == 2 && (*g.body_point_flag)(j) != 0) {
        // b advances on active hull entries only and must follow the order of the hull points in
        // phyd. The bounds below keep entries past its end from being read.
        ++b;
        if (b <= p.phyd->ubound(1)) w.hydro_panel(a) = (*p.phyd)(b);
        if (isym == 1 && b + p.nhalf <= p.phyd->ubound(1)) w.hydro_panel(nact + a) = (*p.phyd)(b + p.nhalf);
      }
    }
}

// The slender-element model of the run as the viewer shows it (inactive without one).
VtfSlender run_vtf_slender(const input::KelvoInp& in) {
  return in.MOR_TOPSEL != 0 ? morison_vtf_slender(morison_model) : VtfSlender{};
}

// Writes one viewer frame: first the displacement vectors, then the pressures, then the sea bed.
// model, slender and the argument structures are locals passed by address, so they have to last
// until the calls have returned.
void viewer_frame(OutputContext& c, const WaveFieldGrid& g, const WaveFieldPressures& p) {
  const input::KelvoInp& in = *c.items;
  WaveOutputModule& w = wave_output;
  WaveFields& f = w.fields;
  const VtfModel model = run_vtf_model(c.isym, in.ALENGTH);
  const VtfMotion mo = run_motion(c, f);
  VtfVectorArgs va;
  va.step = c.it;
  va.A = &f.disp_inc;
  va.B = &f.disp_local;
  va.model = &model;
  va.dry_nodes = w.dry_nodes;
  va.dry_block = w.blocks.dry;
  const VtfSlender slender = run_vtf_slender(in);
  // The null pointer and a block number of 0 go together: without a slender block nothing of that
  // model is written.
  va.slender = w.blocks.slender > 0 ? &slender : nullptr;
  va.slender_block = w.blocks.slender;
  va.motion = mo;
  va.F = &input::inslv.VTF_TRANSFORM(1, 1);
  vtf_vector(c.lu, va);
  // Has to come before the pressure calls, which read total_panel and hydro_panel through vp.
  viewer_panel_pressures(g, p, c.isym, w.dry_panels);
  VtfPressures vp{&f.node_fk, &f.node_rad, &w.total_panel, &w.hydro_panel, &f.node_slam};
  // The wet and the dry call share this offset, so the wet part goes first.
  int offset = 0;
  vtf_pressure_linear(c.lu, c.it, vp, model, offset, p.FILE_SLAM);
  if (in.ILIN >= 1 && w.blocks.dry > 0)
    vtf_pressure_linear(c.lu, c.it, vp, offset, w.dry_panels, w.blocks.dry, p.FILE_SLAM, in.ALENGTH);
  if (input::namelist_module.SEA_DEPTH > 0.0f && w.blocks.sea_bed > 0)
    vtf_sea_bed_vectors(c.lu, c.it, w.blocks.sea_bed, mo, w.sea_bed, in.ALENGTH);
}

void identity(FArray<float, 2>& E) {
  for (int r = 1; r <= 3; ++r)
    for (int col = 1; col <= 3; ++col) E(r, col) = r == col ? 1.0f : 0.0f;
}

// Unlike grow this drops the old values, which is enough here since the arrays are filled anew for
// each step. At least one entry is kept, so a count of 0 still leaves an array to pass on.
void size_points(FArray<float, 1>& a, int n) {
  if (a.extent(1) < std::max(n, 1)) a = FArray<float, 1>(std::max(n, 1));
}

void relative_motions(OutputContext& c) {
  const input::KelvoInp& in = *c.items;
  WaveOutputModule& w = wave_output;
  for (auto* a : {&w.rel_tot, &w.rel_inc, &w.rel_dz, &w.rel_vz, &w.rel_az}) size_points(*a, in.NREL);
  // The points read disp_local together with the motions of level c.l. The nearest-node table
  // comes from the run's set-up, not from this step.
  const waves::RelativeMotionArgs r{c.nmot,    c.l,        in.MODE,    in.NREL,    in.XREL,
                                    in.YREL,   in.ZREL,    solve_main_state.nearest_rel, c.h->sdis,
                                    c.h->x0tvg, c.h->y0tvg, *c.iwave,   c.components, c.t,
                                    w.fields.disp_local,   w.rel_tot,  w.ncopy,    w.copy_panel,
                                    w.copy_elev, *c.sdis_bc, c.h->svel, c.h->sacc,  w.rel_dz,
                                    w.rel_vz,  w.rel_az,   w.rel_inc,  in.ILIN};
  waves::relative_motion_points(r);
}

// The text animation of the step from the run's modules.
void text_animation(OutputContext& c, const WaveFieldGrid& g, const WaveFieldPressures& p) {
  const input::KelvoInp& in = *c.items;
  const ResultUnits& u = *c.units;
  const panel_model::Grid& grid = panel_model::grid;
  const SolverArraysModule& m = arrays;
  WaveOutputModule& w = wave_output;
  // the base-flow velocity per panel of the sheets (interior entries in order), mirror half after
  int ni = 0;
  // Panels belong to interior entries, so a sheet of 6 by 5 entries adds 4 * 3 = 12.
  for (int j = 1; j <= grid.npatch; ++j) ni += (grid.NP1(j) - 2) * (grid.NP2(j) - 2);
  w.bf_vel = FArray<float, 2>(3, std::max(2 * ni, 1));
  int pan = 0;
  for (int j = 1; j <= grid.npatch; ++j) {
    const int off = panel_model::unknown_offset(grid, j);
    for (int b = 2; b <= grid.NP2(j) - 1; ++b)
      for (int a = 2; a <= grid.NP1(j) - 1; ++a) {
        // Counted before the range test below, so a panel without a velocity still keeps its
        // number.
        ++pan;
        // The first index runs fastest: with off = 30, NP1 = 6, a = 3 and b = 2, q is 30 + 3 + 6 =
        // 39.
        const int q = off + a + (b - 1) * grid.NP1(j);
        if (q > m.bf_vx.ubound(1)) continue;
        w.bf_vel(1, pan) = w.bf_vel(1, pan + ni) = m.bf_vx(q);
        w.bf_vel(2, pan) = m.bf_vy(q);
        // Mirroring in y reverses the y velocity and leaves x and z as they are.
        w.bf_vel(2, pan + ni) = -m.bf_vy(q);
        w.bf_vel(3, pan) = w.bf_vel(3, pan + ni) = m.bf_vz(q);
      }
  }
  // the pressure-term and pfk points of each entry: the body panel of a wet hull entry, else 0
  w.entry_map = FArray<int, 1>(std::max(grid.nslot, 1));
  for (int b = 1; b <= grid.nbody; ++b) {
    // Turns the table from hull point to entry round into entry to hull point. If two points name
    // the same entry the lower number stays, and 0 marks an entry that has no pressure.
    const int q = grid.body_point_index(b);
    if (q >= 1 && q <= w.entry_map.ubound(1) && w.entry_map(q) == 0) w.entry_map(q) = b;
  }
  // the rudder angles of the step, as the auto-pilot keeps them (radians)
  w.rudder_angle = FArray<float, 1>(std::max(in.IRUD, 1));
  // Stops at the shorter of the two counts, since the auto-pilot may keep fewer angles than there
  // are rudders.
  for (int r = 1; r <= in.IRUD && r <= autopilot.delta.ubound(1); ++r) w.rudder_angle(r) = autopilot.delta(r);
  w.rudder_pos = FArray<float, 2>(3, std::max(in.IRUD, 1));
  for (int r = 1; r <= in.IRUD; ++r) {
    w.rudder_pos(1, r) = in.RUD_XR(r);
    w.rudder_pos(2, r) = in.RUD_YR(r);
    w.rudder_pos(3, r) = in.RUD_ZR(r);
  }
  ByuAnimationArgs a;
  a.nmot = c.nmot;
  a.output_flag = output_state.frame_flag;
  a.transform_unit = u.anim_transform;
  // The order of u.anim is the order in which open_animation_output lists its files, and
  // byu_animation_step picks the units by the same positions.
  for (int k = 0; k < 7; ++k) a.units[k] = u.anim[k];
  a.hull_parts = solve_main_state.dry_sheets;
  a.NSHEET_DRYVIEW = in.NSHEET_DRYVIEW;
  a.IRUD = in.IRUD;
  a.IRUD_GLVIEW = &in.IRUD_GLVIEW;
  a.rudder_angle = &w.rudder_angle;
  a.rudder_pos = &w.rudder_pos;
  a.svel = &c.h->svel;
  a.sdis_now = c.sdis_bc;
  a.mode_is_sym = &m.mode_is_sym;
  a.mode_vec = &panel_model::kinematics.dxct;
  a.nvec = &grid.nvec;
  a.mterm = &m.mterm;
  a.bf_vel = &w.bf_vel;
  a.bf_point = &m.neighbours.nbr_panel;
  // Must be the ni that the mirror half of bf_vel was stored with.
  a.bf_mirror = ni;
  // One map serves both, because pterm and pfk are numbered by the same hull points.
  a.map_pterm = &w.entry_map;
  a.map_pfk = &w.entry_map;
  a.entry_mirror = grid.ntot;
  // Declared outside the branch because a.parn points at it until byu_animation_step returns.
  ParnPressureArgs parn;
  if (in.ILIN == 3 && u.anim[0] != 0) {
    parn = text_animation_node_pressures();
    a.parn = &parn;
  }
  byu_animation_step(g, run_frame(c), p, a, *c.EUL, w.fields);
}

float transform_beta(const OutputContext& c) { return c.transform.angles[1]; }

// The values shared by the point series writers, so that each file of a step gets the same time,
// level and rotation.
PointSeriesArgs series_args(const OutputContext& c) {
  PointSeriesArgs a;
  a.lu = c.lu;
  a.l = c.l;
  a.nmot = c.nmot;
  a.t = c.t;
  a.items = c.items;
  a.sdis = &c.h->sdis;
  a.svel = &c.h->svel;
  a.sacc = &c.h->sacc;
  a.EUL = c.EUL;
  a.beta = transform_beta(c);
  return a;
}

}  // namespace

ParnPressureArgs text_animation_node_pressures() {
  const panel_model::Grid& grid = panel_model::grid;
  ParnPressureArgs parn;
  parn.ptot = output_sources().total_pressure;
  const int n = grid.nbody + solve_main_state.npan_dry;
  // With no panels the spans stay empty; taking the address of a first element would not be
  // allowed then.
  if (n > 0) {
    // The spans view the grid's arrays and hold no copy, so these must not be resized before the
    // pressures are written. Wet panels come first and the dry ones follow.
    parn.area = std::span<const float>(&grid.body_area(1), static_cast<std::size_t>(n));
    parn.table = std::span<const int>(&grid.body_panel_index(1), static_cast<std::size_t>(n));
  }
  // The units are not set here; byu_animation_step fills them in its own copy.
  parn.nnodes = arrays.nnodes;
  parn.panel_nodes = &grid.panel_nodes;
  return parn;
}

void relmot_block(OutputContext& c) {
  const input::KelvoInp& in = *c.items;
  WaveOutputModule& w = wave_output;
  const std::string anim = anim_kind(in);
  const int nodes = grid_node_count(panel_model::grid);
  // Also done without an animation, because the relative motions are handed disp_local in that
  // case too.
  w.fields.ensure(nodes);
  // The fields are formed on every pass, but a viewer frame goes out only on an output step and
  // once the file is open.
  const bool frame = output_state.frame_flag == 1 && c.units->anim[0] != 0;
  if (anim == "vtf" || anim == "byu") {
    const WaveFieldGrid g = run_grid(c.l, c.isym);
    const WaveFieldPressures p = run_pressures(in, c.isym);
    if (anim == "vtf") {
      // The order matters: E feeds the displacements, the displacements set the offset for the
      // frame, and the frame still needs E. Only then may a linear run reset E to the identity.
      euler_matrix(c.l, in.ILIN, c.h->sdis, *c.EUL);
      const WaveFieldFrame fr = run_frame(c);
      vtf_panel_displacements(g, fr, *c.EUL, w.fields);
      vtf_node_scalars(g, fr, p, w.fields);
      if (frame) viewer_frame(c, g, p);
      if (in.ILIN == 0) identity(*c.EUL);
    }
    // In a viewer run this comes after vtf_panel_displacements, so the points read the disp_local
    // of the same step.
    if (in.NREL > 0) relative_motions(c);
    if (anim == "byu") text_animation(c, g, p);
    return;
  }
  if (in.NREL > 0) relative_motions(c);
}

// Writes each series only when it has points and its unit is open. The relative motions are taken
// as relmot_block left them, so that must run first in the step.
void point_series_step(OutputContext& c) {
  const input::KelvoInp& in = *c.items;
  const ResultUnits& u = *c.units;
  WaveOutputModule& w = wave_output;
  const PointSeriesArgs a = series_args(c);
  if (in.NREL >= 1 && u.relmot != 0)
    write_relative_motions(a, u.relmot, {&w.rel_tot, &w.rel_inc, &w.rel_dz, &w.rel_vz, &w.rel_az});
  if (in.NWEL >= 1 && u.wel != 0) {
    // Makes sure that the probe routine has node arrays of full size, even if no animation has
    // sized them yet.
    w.fields.ensure(grid_node_count(panel_model::grid));
    w.wel_pair = FArray<float, 2>(2, in.NWEL);
    const waves::WaveElevationArgs e{c.l,       in.MODE,    in.NWEL,   in.XWEL,      in.YWEL,
                                     solve_main_state.nearest_wel, c.h->sdis, c.h->x0tvg,   c.h->y0tvg,
                                     *c.iwave,  c.components, c.t,     w.fields.disp_local, w.wel_pair,
                                     in.ILIN};
    waves::wave_elevation_points(e);
    write_wave_probes(a, u.wel, w.wel_pair);
  }
  if (in.NPRESS >= 1 && u.press != 0) {
    const FArray<float, 1>* ptot = output_sources().total_pressure;
    FArray<float, 1> pr(in.NPRESS);
    for (int i = 1; i <= in.NPRESS; ++i) {
      // the panel number of the nearest hull panel, the numbering of the total pressures
      const int k = solve_main_state.nearest_press(i);
      // A point whose panel number lies outside the total pressures, such as 0, is written as 0,
      // so the record keeps its NPRESS values.
      pr(i) = k >= 1 && k <= ptot->ubound(1) ? (*ptot)(k) : 0.0f;
    }
    write_selected_pressures(a, u.press, pr);
  }
  if (in.NPRESS_GRN >= 1 && u.press_grn != 0) {
    FArray<float, 2> deck(2, in.NPRESS_GRN);
    // The two rows of deck are filled per point by the green-water module, and the file gets them
    // as one table.
    for (int i = 1; i <= in.NPRESS_GRN; ++i) greenwater_deck_point(i, deck(1, i), deck(2, i));
    write_deck_pressures(a, u.press_grn, deck);
  }
}

void accelerations_step(OutputContext& c) {
  if (c.items->NACCEL == 0 || c.units->accel == 0) return;
  write_accelerations(series_args(c), c.units->accel);
}

// The panel-pressure file (FILEPR) of an output step: the pressures of the panels the geometry
// file lists, in its order.
void panel_pressure_step(OutputContext& c) {
  const input::KelvoInp& in = *c.items;
  const FArray<float, 1>* ptot = output_sources().total_pressure;
  // The table that written_panels returns fixes which panels are written and in which order. It
  // must outlive WRITE_GRIF, which is handed it through a.
  const WrittenPanels w = written_panels(panel_model::grid, solve_main_state.npan_dry);
  WriteGrifArgs a;
  a.ILIN = in.ILIN;
  // The solver's pressures are nondimensional; density, gravity and length go along for the
  // dimensional output.
  a.DENSITY = in.DENSITY;
  a.GRAV = in.GRAV;
  a.L = in.ALENGTH;
  a.unit = c.units->panel_pressure;
  a.t = c.t;
  a.ptot = ptot;
  a.table = w.table;
  a.npan_wet = w.npan_wet;
  a.ndry = w.ndry;
  a.FILEPR = in.FILEPR;
  WRITE_GRIF(a);
}

// A title other than "0" is used as it stands. Otherwise the file name serves without its folder
// and without everything from the last ".tvg" on: "runs/hull_a.tvg" gives "hull_a", while
// "hull_a.dat" stays whole.
std::string viewer_title(std::string_view TITLEVTF, std::string_view panel_file) {
  const std::string title = trimmed(TITLEVTF);
  if (title != "0") return title;
  std::string name = trimmed(panel_file);
  const std::size_t slash = name.find_last_of("\\/");
  if (slash != std::string::npos) name = name.substr(slash + 1);
  const std::size_t ext = name.rfind(".tvg");
  return ext == std::string::npos ? name : name.substr(0, ext);
}

int transformation_parts(const input::KelvoInp& in, int nsheets, int dry_parts) {
  int rudders = 0;
  for (int r = 1; r <= in.IRUD - in.IJET; ++r)
    if (in.IRUD_GLVIEW(r) != 0) ++rudders;
  // With 2 rudders shown, 5 sheets, 3 dry parts and NSHEET_DRYVIEW = 0 the count is 2 + 10 + 3 =
  // 15. The sheets count twice whatever the symmetry, as byu_animation_step writes them for both
  // halves.
  return rudders + 2 * nsheets + dry_parts + (in.ILIN != 3 ? in.NSHEET_DRYVIEW : 0);
}

void open_animation_output(int lu, input::KelvoInp& in, ResultUnits& u) {
  const std::string wp = trimmed(in.FILEWP);
  const std::string anim = anim_kind(in);
  const SolveMainModule& st = solve_main_state;
  const panel_model::Grid& g = panel_model::grid;
  WaveOutputModule& w = wave_output;
  const int isym = st.isym;
  const int frames = st.anim_step_count;
  if (anim == "vtf") {
    const VtfModel model = run_vtf_model(isym, in.ALENGTH);
    int wet_nodes = 0, wet_panels = 0;
    // Adds up both halves, so the difference from the run's node count is the dry part: 1200 nodes
    // in all and 1000 wet ones leave 200.
    for (int b = 1; b <= model.nbw(); ++b) {
      wet_nodes += model.sheet_nodes(b);
      wet_panels += model.sheet_panels(b);
    }
    w.dry_nodes = st.node_count > wet_nodes ? st.node_count - wet_nodes : 0;
    // Without dry nodes there is nothing to draw the dry panels on, so their count is 0 as well.
    w.dry_panels = w.dry_nodes > 0 ? st.npan_dry : 0;
    const VtfSlender slender = run_vtf_slender(in);
    // The block layout has to be known before the file is created, because vtf_create takes the
    // number and kinds of the blocks. Later frames address their parts by the same numbers.
    w.blocks = vtf_blocks(model, w.dry_nodes, in.ILIN, slender, input::namelist_module.SEA_DEPTH);
    const std::string file = wp;
    const std::string title = viewer_title(in.TITLEVTF, in.FILE_TVG);
    const int slam = given(in.FILE_SLAM) && trimmed(in.FILE_SLAM) != "0" ? 1 : 0;
    // the frame times are seconds, as every dimensional output: the solver's step times sqrt(L / g)
    const float dt = in.TSTEP * std::sqrt(in.ALENGTH / in.GRAV);
    // With TSTEP 0.01, length 100 and gravity 9.81, dt is about 0.032 seconds.
    services::vtf_create(file.c_str(), title.c_str(), w.blocks.nb, w.blocks.kinds.data(), dt, st.anim_first_step,
                         st.anim_interval, st.anim_last_step, frames, slam);
    int nodes = 0, panels = 0;
    // Goes before the dry part: nodes and panels come back with the wet counts, which dry_geometry
    // needs next to its own.
    wet_geometry(lu, model, nodes, panels);
    w.wet_panels = panels;
    if (w.dry_nodes >= 1) dry_geometry(lu, model, nodes, w.dry_nodes, panels, w.dry_panels, w.blocks.dry);
    if (w.blocks.slender > 0) vtf_morison_geometry(lu, slender, w.blocks.slender, in.ALENGTH);
    if (input::namelist_module.SEA_DEPTH > 0.0f && w.blocks.sea_bed > 0) {
      // the free-surface panels of every sheet: their collocation points, each flagged
      const int nbw = model.nbw();
      FArray<int, 1> sheet_panels(std::max(nbw, 1));
      // Sheet by sheet, mirror half included, in the order in which the loop below numbers its
      // panels.
      for (int b = 1; b <= nbw; ++b) sheet_panels(b) = model.sheet_panels(b);
      FArray<int, 1> ptype(std::max(panels, 1));
      FArray<float, 2> centres(3, std::max(panels, 1));
      int p = 0;
      for (int b = 1; b <= nbw; ++b) {
        const int j = b > g.npatch ? b - g.npatch : b;
        const int off = panel_model::unknown_offset(g, j);
        for (int v = 2; v <= g.NP2(j) - 1; ++v)
          for (int uu = 2; uu <= g.NP1(j) - 1; ++uu) {
            // p numbers the panels without gaps over all sheets and both halves, so ptype and
            // centres can be cut up by sheet_panels.
            ++p;
            const int q = off + uu + (v - 1) * g.NP1(j);
            ptype(p) = g.KP(j) == panel_model::kFreeSurfaceSheet ? 1 : 0;
            centres(1, p) = g.xct(1, q);
            // The grid holds one half only, so a mirror sheet reads the same entry and reverses y.
            centres(2, p) = b > g.npatch ? -g.xct(2, q) : g.xct(2, q);
            centres(3, p) = g.xct(3, q);
          }
      }
      VtfSeaBedArgs sb;
      sb.depth = input::namelist_module.SEA_DEPTH;
      sb.isym = isym;
      sb.panel_type = &ptype;
      sb.centres = &centres;
      sb.nsheets = nbw;
      sb.sheet_panels = &sheet_panels;
      sb.sheet_type = &w.type;
      sb.block = w.blocks.sea_bed;
      sb.alength = in.ALENGTH;
      // A grid without a mesh code is treated as type 'r'.
      sb.grid_type = g.mesh_code.empty() ? 'r' : g.mesh_code[0];
      // Fills w.sea_bed, which viewer_frame needs again for each frame.
      vtf_sea_bed_geometry(lu, sb, w.sea_bed);
    }
    u.anim[0] = ANIM_FIRST_UNIT;  // the viewer file is open: frames are written
    return;
  }
  if (anim != "byu") return;
  const int nodes = grid_node_count(g);
  // Must equal the node count that byu_animation_step writes per record, since it goes into the
  // file headers.
  const int nw = isym == 1 ? 2 * nodes : nodes;
  struct TextFile {
    const char* name;
    int values;
  };
  // The position in this list is the index into u.anim. With ILIN = 3 the total pressures are
  // averaged to the model's nodes, so that file has its own count.
  const TextFile files[7] = {{"totwave.vec", nw},  {"totpres.scl", in.ILIN == 3 ? arrays.nnodes : nw},
                             {"incwave.vec", nw},  {"fkrpres.scl", nw},
                             {"radwave.vec", nw},  {"radpres.scl", nw},
                             {"velnormal.scl", nw}};
  const std::string status = trimmed(in.FILESTATUS);
  for (int k = 0; k < 7; ++k) {
    // The first file has a fixed unit, and its nonzero number in u.anim[0] is also what later
    // steps test before they write.
    const int unit = k == 0 ? ANIM_FIRST_UNIT : GET_FREE_UNIT();
    open_formatted_or_stop(unit, files[k].name, status.empty() ? "UNKNOWN" : status);
    u.anim[k] = unit;
    fio::Writer h(unit, "(2I8)");
    // Each file starts with the number of frames and of values per frame; in the vector files a
    // value is one node with three components.
    h << frames << files[k].values;
    if (h.finish() != 0) stop_with_message({"ERROR: Not able to write into file."});
  }
  int opened = 0;
  // The transformations are kept in a file of their own, named after FILEWP, while the seven field
  // files have fixed names.
  panel_model::INITFIL(lu, ANIM_TRANSFORM_UNIT, wp + "_rigidmt.tra", 0, 1, 0, opened, in.FILESTATUS);
  u.anim_transform = ANIM_TRANSFORM_UNIT;
  fio::Writer h(ANIM_TRANSFORM_UNIT, "(2I8)");
  // The header announces the parts per frame, so a change to the parts that byu_animation_step
  // writes also touches transformation_parts.
  h << frames << transformation_parts(in, st.nsheets, st.dry_sheets);
  if (h.finish() != 0) stop_with_message({"ERROR: Not able to write into file."});
}

}  // namespace kelvo::solver
