#pragma once
// The solver's input processing: the items of KELVO_INP turned into the working form of the
// solver (angles in radians, quantities made nondimensional, points in the panel-model frame).
//
// Working units, with L = ALENGTH, g = GRAV, rho = DENSITY: lengths / L, times * sqrt(g/L),
// velocities / sqrt(g L), forces / (rho g L^3), moments / (rho g L^4), pressures / (rho g L),
// masses / rho.
#include <string>
#include <vector>

#include "input/body_mass.hpp"
#include "input/kelvo_inp_items.hpp"
#include "panel_model/panel_model.hpp"
#include "platform/farray.hpp"
#include "platform/rounded_pi.hpp"

namespace kelvo::input {

struct InslvModule {
  // constants of the run
  float pi = rounded_pi::kPi;
  float sqrt_g = 0, sqrt_g_over_l = 0, sqrt_gl = 0;
  // solution mode
  int motion_solved = 0;  // 1: the body moves freely under the computed loads
  int ndof_aux = 0;       // modes 1..nmot with MFFB 0
  // wave components (rad/s, 1/m here; made nondimensional with the remaining items)
  FArray<float, 1> wave_omega{{1, 1000}};
  FArray<float, 1> wave_k{{1, 1000}};
  FArray<float, 1> wave_omega_e{{1, 1000}};
  // model frame
  FArray<float, 2> VTF_TRANSFORM{{1, 4}, {1, 4}};  // p -> R p - t for the animation writer
  float mtn_input[3] = {};                          // motion reference point / L, not transformed
  // restart
  std::string restart_name = std::string(200, ' ');
  int restart_unit = 0;
  int restart_step = 0;
  float restart_time = 0;         // the time of that step (solver units), when the file keeps it
  bool restart_has_time = false;  // the file's first record holds the time after the step
  FArray<float, 2> dll_positions{{1, 3}, {1, 10}};
  // damping, restoring and mass
  FArray<float, 2> LINEAR_DAMPING{{1, 6}, {1, 6}};    // from ADD_DAMP, and DAMPCOF above 1
  FArray<float, 2> LINEAR_RESTORING{{1, 6}, {1, 6}};  // from ADD_REST
  FArray<float, 3> QUAD_DAMPING;                      // (nmot, nmot, nmot), from ADD_DAMP2
  BodyMatrices body;                                  // body.mass: the mass matrix / rho
  float displaced_volume = 0;
  std::vector<float> gyration;  // nmot entries: radii of gyration and product radii, signed
  // output steps and the working constants of the pressure terms
  int anim_first_step = 1, anim_step_interval = 1;
  int pressure_levels = 3;
  float pressure_factor = 0.2f;
  // rudders, propellers, springs
  FArray<float, 2> rudder_input_pos{{1, 3}, {1, 100}};
  FArray<float, 2> prop_input_pos{{1, 3}, {1, 6}};
  int spring_flag = 0;
  // run files
  int slam_dump_unit = 0, slam_earth_unit = 0, waterline_unit = 0;
};
extern InslvModule inslv;

// What the input processing works on.
struct InslvContext {
  int nmot = 6;
  int listing = 6;
  KelvoInp& items;
  panel_model::MeshTransform frame;  // origin already / L, angles in radians
  const FArray<float, 1>* gyration = nullptr;  // the input's radii of gyration (100 entries)
  bool flex = false;  // the variant for a body with flexible modes
};

// A length in working units; the not-given marker (largest real, either sign) is kept as it is.
[[nodiscard]] float scaled_length(float value, float L);

// The first steps of INSLV_RIGID: constants, solution-mode switches, wave numbers and
// encounter frequencies, the simulation span and its check.
void inslv_waves_and_span(InslvContext& c);
// The second group: VTF_TRANSFORM, centre of gravity, motion reference point, the restart
// file's first record, relative-motion points and auxiliary-force locations in the model frame.
void inslv_frame_and_points(InslvContext& c);

// The third to sixth groups: damping, output steps, load cuts and mass (with the zero-mass
// check); rudders, propellers and output points; output switches, working units and run files.
void inslv_damping_and_mass(InslvContext& c);
void inslv_rudders_and_points(InslvContext& c);
void inslv_units_and_files(InslvContext& c);

// The solver's input processing for a rigid body (nmot = 6), all groups in order. The mass
// data step fills inslv.body, which the caller has sized with allocate_body_matrices.
void INSLV_RIGID(InslvContext& c);
// The variant for a body with flexible modes (nmot > 6): lengths stay in metres, so it takes
// ALENGTH = 1 and refuses any other value.
void INSLV_FLEX(InslvContext& c);

// The linear dispersion relation k tanh(k h) = omega^2 / g by Newton's method (h <= 0: deep
// water). Capped at 100 iterations.
[[nodiscard]] float inslv_wave_number(float omega, float g, float depth);

}  // namespace kelvo::input
