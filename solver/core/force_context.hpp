#pragma once
// The data of the force step: what it reads of the run (ForceContext) and what it keeps and
// fills (ForceModule). The run's set-up fills the context once and moves the histories on in
// every pass; the models of other subsystems reach the step through the hooks.
#include <functional>

#include "input/faux.hpp"
#include "input/kelvo_inp_items.hpp"
#include "platform/farray.hpp"

namespace kelvo::solver {

struct ForceModule;

struct ForceContext {
  explicit ForceContext(input::KelvoInp& i) : items(i) {}
  input::KelvoInp& items;  // the input items; FVISCOUS sets T_NATURAL(4) and (5)
  int nmot = 6;
  int lis = 6;           // listing unit
  int debug_unit = 123;  // debug.log
  // run control
  int it = 0;      // step counter
  float t = 0;     // time of the pass
  int stage = 2;   // 2 in the time loop, 1 at the initial evaluation
  // matrices (nmot, nmot): mass, added mass VM, hydrostatic restoring, body damping and stiffness
  FArray<float, 2> mass, added_mass, restoring, body_damping, body_stiffness;
  FArray<float, 2> add_damp{6, 6}, add_rest{6, 6};  // ADD_DAMP and ADD_REST in working units
  FArray<float, 2> anchor_stiffness{6, 6};  // slender-element anchors; read when MOR_TOPSEL > 0
  FArray<float, 3> quadratic_damping;       // (nmot, nmot, nmot)
  FArray<float, 2> pilot_stiffness_1, pilot_damping_1, pilot_stiffness_2, pilot_damping_2;  // (nmot, nmot)
  float displaced_volume = 0;
  float ramp_duration = 0;  // Tr in working time
  // histories (1:5, nmot); surge_integral, x0tvg, y0tvg (1:5)
  FArray<float, 2> sdis, svel, sacc, sdisint;
  FArray<float, 1> surge_integral{{1, 5}}, x0tvg{{1, 5}}, y0tvg{{1, 5}};
  FArray<float, 2> EUL{3, 3}, EULT{3, 3};  // body to earth, and its transpose
  // the largest and smallest x of the panel model's waterline, and the move of a body point
  // into the panel-model frame (identity when not set)
  float wl_xmax = 0, wl_xmin = 0;
  std::function<void(const float p[3], float q[3])> to_mesh;
  // prescribed auxiliary forces; nullptr or no points: none
  const input::AuxForceTable* faux = nullptr;
  // manoeuvring coefficients c1..c4 of the manoeuvring stations
  float manoeuvre_coef[4] = {0, 0, 0, 0};
  // models of other subsystems, called when their switches are on
  int n_regulators = 0;
  std::function<void(ForceModule&)> fin_forces;  // fills Fregs
  std::function<void(ForceModule&, int l)> pilot;  // fills rudder_forces
  std::function<void(ForceModule&, int l)> mor_forces;  // fills mor_total_force and mor_added_mass
  FArray<float, 1> mor_total_force{6};
  FArray<float, 2> mor_added_mass{6, 6};

  // Sizes the matrices and histories for nmot modes, all zero.
  void allocate(int n);
  // Sizes for nmot modes and takes what the input processing left: the body matrices, the
  // additional damping and restoring, the quadratic damping, the displaced volume and the
  // auxiliary-force table; the waterline ends and the mesh placement of the panel model.
  void bind_input(int n);
};

struct ForceModule {
  // Only the soft-spring stiffness and damping are restart state (records 26 and 27 of the
  // restart file); everything else is formed again by a restarted run.
  // run state of the pass, formed again in every pass: the components (nmot)
  FArray<float, 1> pressure_force, FG, Fregs, FV, startup_damping, FINERT, FHULLB, FHULLC, FAUXTOT,
      manoeuvre_forces, fstage;
  FArray<float, 2> rudder_forces;  // (100, nmot)
  FArray<float, 2> FORCE_SETS;     // (nmot, 4)
  FArray<float, 2> prop_forces;    // (nmot, max(NPROP, 1))
  FArray<float, 2> dll_forces;     // (nmot, 10)
  FArray<float, 2> sforce;         // (5, nmot) the total force by level
  // run state the restart file does not keep: the slender-element added-mass history (shifted
  // every step), the viscous damping coefficients b1..b6 kept from pass to pass, the sample
  // index of the auxiliary-force table (it only moves forward)
  FArray<float, 3> mor_added_mass_hist{5, 6, 6};
  float damping_coef[6] = {0, 0, 0, 0, 0, 0};
  int faux_index = 2;
  // fixed once formed at the first evaluation of every run (a restarted run forms them again):
  // the propeller springs
  bool prop_formed = false;
  float prop_stiffness = 0, prop_damping = 0;
  // soft springs: the points fixed once formed; stiffness and damping restart state; the count
  // from the input's spring flag, set again when the points are formed
  FArray<float, 2> spring_points{4, 3}, spring_points_mesh{4, 3}, spring_stiffness{4, 3}, spring_damping{4, 3};
  int spring_count = 0;
  bool spring_points_formed = false;

  // Sizes every array for nmot modes and nprop propellers, all zero, and resets the state; the
  // spring count starts from the input's spring flag.
  void allocate(int nmot, int nprop);
};
extern ForceModule force_module;

}  // namespace kelvo::solver
