// The data of the force step: the run's force module and the allocation and input binding of the
// force context.
#include "solver/core/force_context.hpp"

#include <algorithm>
#include <cmath>

#include "input/inslv.hpp"
#include "panel_model/modes.hpp"
#include "panel_model/panel_model.hpp"

namespace kelvo::solver {

ForceModule force_module;

// Must run before any input is copied in, since it sets every matrix and history it sizes to zero.
void ForceContext::allocate(int n) {
  nmot = n;
  for (auto* a : {&mass, &added_mass, &restoring, &body_damping, &body_stiffness, &pilot_stiffness_1,
                  &pilot_damping_1, &pilot_stiffness_2, &pilot_damping_2}) {
    a->resize(n, n);
    a->fill(0.0f);
  }
  quadratic_damping.resize(n, n, n);
  quadratic_damping.fill(0.0f);
  for (auto* a : {&sdis, &svel, &sacc, &sdisint}) {
    a->resize({1, 5}, n);
    a->fill(0.0f);
  }
  EUL.fill(0.0f);
  EULT.fill(0.0f);
  // The rotation starts as the identity, not zero, so body and earth axes coincide until an
  // attitude is set.
  for (int i = 1; i <= 3; ++i) EUL(i, i) = EULT(i, i) = 1.0f;
}

void ForceContext::bind_input(int n) {
  allocate(n);
  const auto& m = input::inslv;
  auto take = [n](const FArray<float, 2>& from, FArray<float, 2>& to) {
    // A matrix the input left empty keeps the zeros from allocate; otherwise the source must hold
    // at least modes 1 to n in both indices.
    if (from.empty()) return;
    for (int j = 1; j <= n; ++j)
      for (int i = 1; i <= n; ++i) to(i, j) = from(i, j);
  };
  take(m.body.mass, mass);
  take(m.body.damping, body_damping);
  take(m.body.stiffness, body_stiffness);
  add_damp = m.LINEAR_DAMPING;
  add_rest = m.LINEAR_RESTORING;
  if (!m.QUAD_DAMPING.empty()) quadratic_damping = m.QUAD_DAMPING;
  displaced_volume = m.displaced_volume;
  // Only the address is kept, so later changes to the table are seen here.
  faux = &input::AUX_FORCE_TABLE;
  const auto& g = panel_model::grid;
  wl_xmax = g.waterline_xmax;
  wl_xmin = g.waterline_xmin;
  // The lambda holds its own copy of the placement; if the grid's transform changes afterwards,
  // to_mesh keeps the old one until bind_input runs again.
  const panel_model::MeshTransform t = g.mesh_transform;
  to_mesh = [t](const float p[3], float q[3]) {
    q[0] = p[0], q[1] = p[1], q[2] = p[2];
    panel_model::TRANSFORM_POINT_INV(q[0], q[1], q[2], t.x0, t.y0, t.z0, t.angle_x, t.angle_y, t.angle_z,
                                     t.rotate_first);
  };
}

// Starting from a fresh module also puts faux_index back to 2 and clears the formed flags, so the
// propeller and soft springs are formed anew.
void ForceModule::allocate(int nmot, int nprop) {
  *this = ForceModule{};
  for (auto* a : {&pressure_force, &FG, &Fregs, &FV, &startup_damping, &FINERT, &FHULLB, &FHULLC, &FAUXTOT,
                  &manoeuvre_forces, &fstage}) {
    a->resize(nmot);
    a->fill(0.0f);
  }
  rudder_forces.resize(100, nmot);
  FORCE_SETS.resize(nmot, 4);
  // A run without propellers still gets one column, of zeros.
  prop_forces.resize(nmot, std::max(nprop, 1));
  dll_forces.resize(nmot, 10);
  sforce.resize(5, nmot);
  for (auto* a : {&rudder_forces, &FORCE_SETS, &prop_forces, &dll_forces, &sforce}) a->fill(0.0f);
  mor_added_mass_hist.fill(0.0f);
  for (auto* a : {&spring_points, &spring_points_mesh, &spring_stiffness, &spring_damping}) a->fill(0.0f);
  // Has to follow the reset at the top, which sets the count to 0.
  spring_count = input::inslv.spring_flag;
}

}  // namespace kelvo::solver
