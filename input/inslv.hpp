#pragma once
// The solver's input processing: the items of KELVO_INP turned into the working form of the
// solver (angles in radians, quantities made nondimensional, points in the panel-model frame).
//
// Working units, with L = ALENGTH, g = GRAV, rho = DENSITY: lengths / L, times * sqrt(g/L),
// velocities / sqrt(g L), forces / (rho g L^3), moments / (rho g L^4), pressures / (rho g L),
// masses / rho.
#include <string>

#include "input/kelvo_inp_items.hpp"
#include "panel_model/panel_model.hpp"
#include "platform/farray.hpp"

namespace kelvo::input {

struct InslvModule {
  // constants of the run
  float pi = 3.1415927f;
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
  FArray<float, 2> dll_positions{{1, 3}, {1, 10}};
};
extern InslvModule inslv;

// What the input processing works on.
struct InslvContext {
  int nmot = 6;
  int listing = 6;
  KelvoInp& items;
  panel_model::MeshTransform frame;  // origin already / L, angles in radians
};

// A length in working units; the not-given marker (largest real, either sign) is kept as it is.
[[nodiscard]] float scaled_length(float value, float L);

// The first steps of INSLV_RIGID: constants, solution-mode switches, wave numbers and
// encounter frequencies, the simulation span and its check.
void inslv_waves_and_span(InslvContext& c);
// The second group: VTF_TRANSFORM, centre of gravity, motion reference point, the restart
// file's first record, relative-motion points and auxiliary-force locations in the model frame.
void inslv_frame_and_points(InslvContext& c);

// The linear dispersion relation k tanh(k h) = omega^2 / g by Newton's method (h <= 0: deep
// water). Capped at 100 iterations.
[[nodiscard]] float inslv_wave_number(float omega, float g, float depth);

}  // namespace kelvo::input
