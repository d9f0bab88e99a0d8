#pragma once
// Wave model 5: a regular long-crested Stokes wave of fifth order in the steepness eps = k a,
// in finite depth (d > 0 and kd <= 10) with the coefficient set of the finite-depth theory, in
// deep water (no depth, or kd > 10) with the deep-water series. Solver units throughout; the
// frequency is the normalised one, w / sqrt(g). The ramp scales the amplitude (so the
// higher harmonics scale with its powers); the uniform current w / k - c_e is not ramped.
//
// Model -5 sets up the same wave and writes its kinematics at the monitoring point over one
// period to the listing and to kelvoStokes.dat, then ends the run.
#include <string_view>

#include "waves/get_waves.hpp"
#include "waves/iwave.hpp"

namespace kelvo::waves {

struct Stokes5State {
  float a = 0, a_r = 0;
  float heading = 0, cos_heading = 1, sin_heading = 0;
  float omega = 0, k = 0, eps = 0, kd = 0, c_e = 0;
  float A11 = 0, A22 = 0, A31 = 0, A33 = 0, A42 = 0, A44 = 0, A51 = 0, A53 = 0, A55 = 0;
  float B22 = 0, B31 = 0, B42 = 0, B44 = 0, B53 = 0, B55 = 0;
  float C0 = 0;
  float crest = 0, trough = 0;
};
extern Stokes5State stokes5_state;

struct GetWavesStokes5Args {
  float heading = 0;    // radians
  float amplitude = 0;  // solver units
  float omega_n = 0;    // w / sqrt(g), solver units
  float grav = 9.81f;
  float alength = 1.0f;  // scales the file's period and amplitude into solver units
  std::string_view iwave_file = "0";
  int wave_unit = 74;
  int listing = 6;
  int mode = 0;
};

void stokes5_coef();
void stokes5_crest_trough();
void stokes5_phase_speed();
// finite depth: SEA_DEPTH > 0 and kd <= 10
[[nodiscard]] bool stokes5_finite_depth();

void get_waves_stokes5(const GetWavesStokes5Args& a);
int get_waves_stokes5_setup(const GetWavesArgs& a);

// The series of model -5 at the monitoring point (input frame, solver lengths), rows at
// 0, 0.25, ..., ceil(4 T) / 4 seconds. Ends the run; a file that cannot be written fails it.
struct WriteWavesStokes5Args {
  GetWavesStokes5Args setup;
  float xmtn = 0, ymtn = 0, zmtn = 0;
};
[[noreturn]] void write_waves_stokes5(const WriteWavesStokes5Args& a);
int write_waves_stokes5_setup(const GetWavesArgs& a);

bool iwave_present_stokes5();
int iwave_prelim_stokes5();
void iwave_ramp_stokes5(int ismooth, float t, float t_ramp);
float iwave_elev_stokes5(const Point& p, float t);
void iwave_surf_stokes5(float x, float y, float& eta, float (&slope)[2], float (&vel)[3], float t);
float iwave_phi_stokes5(const Point& p, float t);
float iwave_phit_stokes5(const Point& p, float t);
void iwave_dphidt_stokes5(const Point& p, float& phit, float (&vel)[3], float t);
float iwave_phieta_stokes5(const Point& p, float t);
void iwave_vel_stokes5(float (&vel)[3], const Point& p, float t);
void iwave_acc_stokes5(float (&acc)[3], const Point& p, float t);

}  // namespace kelvo::waves
