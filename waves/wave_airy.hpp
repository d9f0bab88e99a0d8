#pragma once
// Wave model 3: a finite sum of Airy components in deep water or constant finite depth. The
// update moves the time into complex amplitudes (theta = eps - omega t):
//   deep water:   c_eta = a e^{i theta}, c_phi = -i a e^{i theta} / omega, c_keta = k c_eta,
//                 c_kphi = k c_phi;
//   finite depth: c_eta = a e^{i theta}, c_phi = a omega e^{i theta} (c_keta, c_kphi untouched),
// and a point evaluation costs one complex exponential e^{i k psi} per component (plus the
// depth factors), psi = x cos(beta) + y sin(beta). SEA_DEPTH and WAVE_Z are read at every call.
#include <complex>
#include <string>

#include "platform/farray.hpp"

namespace kelvo::waves {

struct AiryState {
  // fixed after the set-up
  int nwave = 0;
  float speed = 0;
  std::string model_name = "Airy     ";
  FArray<float, 1> omega, omega_e, wavenum, amp_full, phase_rad, beta_rad, cos_beta, sin_beta;
  bool amp_full_set = false;
  // set by every ramp
  FArray<float, 1> amp;
  // set by every update
  FArray<std::complex<float>, 1> c_eta, c_phi, c_keta, c_kphi;
};
extern AiryState airy_state;

// The state filled from a component list (arrays from 1, the first n used): the per-component
// arrays of n entries, the sine and cosine of each heading, the complex amplitudes zero and amp
// left to the first ramp.
struct AiryComponents {
  int n = 0;
  float speed = 0;
  const FArray<float, 1>& omega;
  const FArray<float, 1>& omega_e;
  const FArray<float, 1>& wavenum;
  const FArray<float, 1>& amp;
  const FArray<float, 1>& phase_rad;
  const FArray<float, 1>& beta_rad;
};
void set_airy_components(const AiryComponents& c);

void iwave_update_airy(float t);
void iwave_ramp_airy(int ismooth, float t, float t_ramp);
[[nodiscard]] int iwave_prelim_airy();
[[nodiscard]] bool iwave_present_airy();
[[nodiscard]] float iwave_phi_airy(const float (&p)[3]);
[[nodiscard]] float iwave_elev_airy(float x, float y);
[[nodiscard]] float iwave_phit_airy(const float (&p)[3]);
void iwave_dphidt_airy(const float (&p)[3], float& phit, float (&vel)[3]);
void iwave_vel_airy(const float (&p)[3], float (&vel)[3]);
// Values on the mean level z = 0: elevation, slope (d(eta)/dx, d(eta)/dy), velocity.
void iwave_surf_airy(float x, float y, float& eta, float (&slope)[2], float (&vel)[3]);
// Local particle acceleration at the fixed point.
void iwave_acc_airy(const float (&p)[3], float (&acc)[3]);

}  // namespace kelvo::waves
