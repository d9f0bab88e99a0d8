#pragma once
// Wave model 4: a regular long-crested third-order Stokes wave on deep water. The elevation
// carries the second- and third-order harmonics; the potential and the kinematics are those of
// the first-order wave with the amplitude-dependent wave number of
//   w^2 = k (1 + k^2 a^2).
// Everything is in solver units (g = 1); the ramp scales the amplitude before it enters the
// formulas. With WAVE_Z a point above the mean level takes the kinematics of z = 0.
#include <string_view>

#include "waves/get_waves.hpp"
#include "waves/iwave.hpp"

namespace kelvo::waves {

struct Stokes3State {
  float stokes3_period = 0;     // as read from the wave file (file form only)
  float stokes3_amplitude = 0;  // a, solver units
  float stokes3_omega = 0;      // w, solver units
  float stokes3_heading = 0;    // input form: radians; file form: degrees as read (or 90)
  float stokes3_cos = 1, stokes3_sin = 0;
  float stokes3_k = 0;
  float stokes3_ramped_amplitude = 0;  // r a; 0 until the first ramp call
};
extern Stokes3State stokes3_state;

struct GetWavesStokes3Args {
  float heading = 0;  // radians
  float amplitude = 0;  // solver units
  float omega = 0;      // solver units
  float grav = 9.81f;
  float alength = 1.0f;  // scales the file's period and amplitude into solver units
  std::string_view iwave_file = "0";
  int wave_unit = 74;
  int listing = 6;
  int mode = 0;
};

// The root of a^2 k^3 + k - w^2 = 0; the linear value w^2 for a = 0.
[[nodiscard]] float stokes3_wavenumber(float omega, float a);

// From the first input component ("0") or from the wave file's record: period (s), amplitude
// (m; degrees with MODE 4 to 6), heading (degrees; 90 with MODE >= 1).
void get_waves_stokes3(const GetWavesStokes3Args& a);
// GET_WAVES's entry for model 4.
int get_waves_stokes3_setup(const GetWavesArgs& a);

bool iwave_present_stokes3();
int iwave_prelim_stokes3();
void iwave_ramp_stokes3(int ismooth, float t, float t_ramp);
float iwave_elev_stokes3(const Point& p, float t);
void iwave_surf_stokes3(float x, float y, float& eta, float (&slope)[2], float (&vel)[3], float t);
float iwave_phi_stokes3(const Point& p, float t);
float iwave_phit_stokes3(const Point& p, float t);
void iwave_vel_stokes3(float (&vel)[3], const Point& p, float t);
void iwave_acc_stokes3(float (&acc)[3], const Point& p, float t);
void iwave_dphidt_stokes3(const Point& p, float& phit, float (&vel)[3], float t);

}  // namespace kelvo::waves
