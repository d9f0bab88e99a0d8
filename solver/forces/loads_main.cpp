// The table entry of the sectional loads: what LOADS reads, gathered from the modules of the run.
#include <algorithm>

#include "input/inslv.hpp"
#include "input/mass_inp.hpp"
#include "panel_model/rigid_body.hpp"
#include "solver/core/arrays.hpp"
#include "solver/core/arrays_detail.hpp"
#include "solver/core/force_context.hpp"
#include "solver/forces/loads.hpp"

namespace kelvo::solver {

namespace {
// The matrix is a function-local static, built on the first call, so the pointer a context keeps
// to it stays valid after loads_context returns.
const FArray<float, 2>& identity3() {
  static const FArray<float, 2> e = [] {
    FArray<float, 2> m(3, 3);
    m.fill(0.0f);
    for (int i = 1; i <= 3; ++i) m(i, i) = 1.0f;
    return m;
  }();
  return e;
}
}  // namespace

// Options, counts and the time are copied here, while arrays are passed as pointers into the run's
// modules. A context therefore sees later changes to array contents but keeps the old it, t and
// counts, and has to be gathered anew for each step.
LoadsContext loads_context(input::KelvoInp& in, const RunControl& runctl) {
  const SolverArraysModule& a = arrays;
  const panel_model::Grid& g = panel_model::grid;
  const LoadsSources& src = loads_state.sources;
  LoadsContext c;
  c.nmot = a.nmot;
  c.ILIN = in.ILIN;
  c.IBERNOULLI = in.IBERNOULLI;
  c.GEOPRESS = in.GEOPRESS;
  c.INCLUDE_GREENWATER = in.INCLUDE_GREENWATER;
  c.LOUTGLO = in.LOUTGLO;
  c.LOAD_MOOR = in.LOAD_MOOR;
  c.dll_loads = in.USE_DLL && in.NPOSDLL > 0;
  // The count is held to the columns dll_forces has, so a loop over the points cannot index past
  // them: an input of 12 with 10 columns gives 10.
  c.NPOSDLL = std::min(in.NPOSDLL, static_cast<int>(force_module.dll_forces.extent(2)));
  c.waterline_loads = in.ILIN == 0 && given(in.FILE_WLDAT0);
  c.slender_elements = in.MOR_TOPSEL > 0;
  c.IRUD = in.IRUD;
  c.NPROP = in.NPROP;
  c.it = runctl.it;
  c.NSTEP_OUTPUT = in.NSTEP_OUTPUT;
  c.t = runctl.t_step;
  // The input processing moves the boxes of a rigid body into the body frame; with flexible
  // modes or the sectional mass records they stay in the input frame of the panel model.
  if (in.LOUTGLO || a.nmot > 6) c.frame = g.mesh_transform;

  c.npan_wet = g.nbody;
  // Dry-part panels follow the wet ones in the same numbering and count only when ILIN is nonzero:
  // 500 wet and 80 dry panels give npan 580, or 500 with ILIN = 0.
  c.npan = g.nbody + (in.ILIN != 0 ? a.npan_dry : 0);
  c.xc = &g.body_centroid;
  c.area = &g.body_area;
  c.nvec = &g.body_nvec;
  c.pressure_index = &g.body_panel_index;

  c.ptot = src.ptot != nullptr ? src.ptot : &a.point_press_total;
  c.phyd = src.phyd != nullptr ? src.phyd : &a.pan_press_hstat;
  c.pfk = src.pfk != nullptr ? src.pfk : &a.pan_press_fk;
  c.pgrw = src.pgrw != nullptr ? src.pgrw : &a.pan_press_greenwater;
  c.geo1 = &a.dry_qgeo;
  c.geo2 = &a.dry_val2;
  c.pterm = &a.panel_vel_records;

  c.sdis = &a.sdis;
  c.svel = &a.svel;
  c.sacc = &a.sacc;
  c.EUL = src.EUL != nullptr ? src.EUL : &identity3();

  c.record_mass = &input::mass_module.CUT_MASS_MATRICES;
  c.record_t1 = &panel_model::rigid_body.cut_transform;
  c.record_t2 = &panel_model::rigid_body.cut_torsion_transform;

  const ForceModule& fm = force_module;
  c.towing = &a.force_ftowing;
  c.XMTN = in.XMTN;
  c.YMTN = in.YMTN;
  c.ZMTN = in.ZMTN;
  c.viscous = &a.force_viscous;
  c.rudder_forces = &fm.rudder_forces;
  c.RUD_XR = &in.RUD_XR;
  c.RUD_YR = &in.RUD_YR;
  c.RUD_ZR = &in.RUD_ZR;
  c.prop_forces = &fm.prop_forces;
  // This replaces the plain input count set above, limiting it to the propeller columns that
  // prop_forces holds.
  c.NPROP = std::min(in.NPROP, static_cast<int>(fm.prop_forces.extent(2)));
  c.XPROP = &in.XPROP;
  c.YPROP = &in.YPROP;
  c.ZPROP = &in.ZPROP;
  c.spring_forces = &fm.FORCE_SETS;
  c.spring_points = &fm.spring_points;
  c.dll_forces = &fm.dll_forces;
  c.XDLL = &in.XDLL;
  c.YDLL = &in.YDLL;
  c.ZDLL = &in.ZDLL;
  // The count is copied but the two arrays are referenced, so the regulator points of the pass
  // must be stored in loads_state before this call.
  c.n_regulators = loads_state.n_regulators;
  c.regulator_points = &loads_state.regulator_points;
  c.regulator_forces = &loads_state.regulator_forces;
  c.faux = &input::AUX_FORCE_TABLE;
  c.wline = &panel_model::waterline.wline;
  return c;
}

void loads_main_call(input::KelvoInp& in, RunControl& runctl) {
  const LoadsContext c = loads_context(in, runctl);
  SolverArraysModule& a = arrays;
  input::BodyMatrices& b = input::inslv.body;
  // The offsets follow the order of the mass records, x cuts first, then y, then z. With NLOAD1 =
  // 3 and NLOAD2 = 2 they are 0, 3 and 5, so the first z cut uses record 6.
  LoadCutFamily families[3] = {
      {in.NLOAD1, 0, &in.XLOAD1, &in.BOXLOAD1, &in.ZSHEAR1, &b.x_mass, &b.x_damping, &b.x_stiffness, &a.cut_loads_x,
       &a.cut_loads_kind_x},
      {in.NLOAD2, in.NLOAD1, &in.XLOAD2, &in.BOXLOAD2, &in.ZSHEAR2, &b.y_mass, &b.y_damping, &b.y_stiffness,
       &a.cut_loads_y, &a.cut_loads_kind_y},
      {in.NLOAD3, in.NLOAD1 + in.NLOAD2, &in.XLOAD3, &in.BOXLOAD3, &in.ZSHEAR3, &b.z_mass, &b.z_damping,
       &b.z_stiffness, &a.cut_loads_z, &a.cut_loads_kind_z}};
  // All families share one context, so their loads belong to the same time and pressures.
  for (LoadCutFamily& f : families)
    if (f.ncut >= 1) LOADS(c, f);
}

}  // namespace kelvo::solver
