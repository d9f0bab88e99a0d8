#pragma once
// Wave model 1: a sum of linear components in finite depth or deep water, from the solver
// input's component lists or from a component file. No time-stepped state: every evaluation
// takes the time, and the kernels of lin_kernels.hpp sum the model's list with its ramped
// amplitudes.
//
// Component file (free format): the component count, then per component one record of period
// (s), amplitude, heading (degrees) and phase (degrees). Periods become solver time with
// sqrt(GRAV) alone; wave numbers solve k tanh(k d) = omega^2 with d = SEA_DEPTH (deep water:
// k = omega^2); amplitudes are used as read.
#include <string_view>

#include "platform/farray.hpp"
#include "waves/lin_kernels.hpp"

namespace kelvo::waves {

struct LinWaveState {
  // fixed after the set-up
  int n = 0;
  FArray<float, 1> omega, beta_rad, phase_rad, wavenum;
  FArray<float, 1> amp_full;
  bool amp_full_set = false;
  // the ramped amplitudes, set by every ramp
  FArray<float, 1> amp;
  // The component list with the ramped amplitudes.
  [[nodiscard]] lin_components components() const;
};
extern LinWaveState lin_wave_state;

// What the set-up takes from the run.
struct GetWavesLinArgs {
  int nomega = 0;
  const FArray<float, 1>& beta;     // BETA, radians
  const FArray<float, 1>& ampltd;   // AMPLTD
  const FArray<float, 1>& omega;    // the input components' frequencies
  const FArray<float, 1>& phase;    // PHASE, radians
  const FArray<float, 1>& wavenum;  // the input components' wave numbers
  float grav = 0;                   // GRAV as read
  std::string_view iwave_file;      // IWAVE_FILE; "0": the input lists
  int file_unit = 0;
  int listing = 6;
  int mode = 0;  // MODE
  float alength = 1.0f;  // ALENGTH: the file's seconds and metres into solver units
};
void get_waves_lin(const GetWavesLinArgs& a);

// The file branch's wave number: Newton's method on k tanh(k d) = k0 from k = 1 until two
// iterates differ by less than 1e-7, an iterate comes back (the iterates then cycle between
// neighbouring floats) or 200 corrections are made. how: 0 converged, 1 cycle, 2 the bound.
[[nodiscard]] float lin_file_wavenumber(float k0, float d, int& corrections, int& how);

void iwave_ramp_lin(int flag, float t, float t_ramp);
[[nodiscard]] int iwave_prelim_lin();
[[nodiscard]] bool iwave_present_lin();
[[nodiscard]] float iwave_elev_lin(float x, float y, float t);
// Elevation and particle velocity at (x, y, 0).
void iwave_velsurf_lin(float x, float y, float t, float& eta, float (&vel)[3]);
void iwave_vel_lin(float (&vel)[3], const float (&p)[3], float t);
// Particle acceleration: a_x = sum a omega^2 Ch sin(theta) cos(beta), a_y likewise with
// sin(beta), a_z = -sum a omega^2 Sh cos(theta).
void iwave_acc_lin(float (&acc)[3], const float (&p)[3], float t);
void iwave_dphidt_lin(const float (&p)[3], float t, float& phit, float (&vel)[3]);
// Elevation slopes at npts points (iwave_lin_surf with the model's list).
void iwave_at_pans_lin(int iflag, int npts, std::span<const float> pts, float t, std::span<float> s1,
                       std::span<float> s2, std::span<float> s3, std::span<float> s4);

}  // namespace kelvo::waves
