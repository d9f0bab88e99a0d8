#pragma once
// Wave model 2: deep-water wave systems, each with one heading and n_s components whose
// frequencies are equally spaced between two periods. The update moves the time into complex
// amplitudes; a point evaluation then needs three complex exponentials per system, the
// components following by products (the wave numbers k_j = omega_j^2 of a system have a
// constant second difference).
//
// File (free format, each item a record of its own): the number of systems; per system the
// heading (degrees), the periods T_a and T_b (s; T_b belongs to the first component, T_a to
// the last), n_s, and n_s records of amplitude and phase (degrees). Periods become solver time
// with sqrt(GRAV) alone; amplitudes are used as read.
#include <complex>
#include <string_view>

#include "platform/farray.hpp"

namespace kelvo::waves {

struct DirState {
  // fixed after the set-up
  int nsys = 0;
  int nmax = 0;  // the largest n_s
  FArray<int, 1> ncomp;
  FArray<float, 1> cos_beta, sin_beta, omega1, domega, wavenum1, dwavenum1, ddwavenum;
  FArray<float, 2> amp_full, phase_rad;  // (nmax, nsys)
  bool amp_full_set = false;
  // set by every ramp
  FArray<float, 2> amp;
  // set by every update: a, -i a / omega, k a and -i omega a at the time of the update
  FArray<std::complex<float>, 2> c_eta, c_phi, c_keta, c_kphi;
};
extern DirState dir_state;

// Reads the systems file: periods in seconds and amplitudes in metres, taken into the solver's
// units with the gravity grav and the reference length alength (T sqrt(grav / alength),
// a / alength).
void get_waves_dir(int file_unit, int listing, std::string_view iwave_file, float grav, float alength, int mode);
void iwave_ramp_dir(int flag, float t, float t_ramp);
void iwave_update_dir(float t);
[[nodiscard]] int iwave_prelim_dir();
[[nodiscard]] bool iwave_present_dir();
[[nodiscard]] float iwave_phi_dir(const float (&p)[3]);
[[nodiscard]] float iwave_elev_dir(float x, float y);
void iwave_surf_dir(float x, float y, float& eta, float (&slope)[2], float (&vel)[3]);
void iwave_vel_dir(float (&vel)[3], const float (&p)[3]);
void iwave_acc_dir(float (&acc)[3], const float (&p)[3]);
void iwave_dphidt_dir(const float (&p)[3], float& phit, float (&vel)[3]);
[[nodiscard]] float iwave_phit_dir(const float (&p)[3]);

}  // namespace kelvo::waves
