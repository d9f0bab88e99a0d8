#pragma once
// Wave model 6: a long-crested extreme wave event replayed from a file of spectral
// coefficients written by another program. The file (binary stream, little-endian) holds the
// number of components n, their n wave numbers (per length unit; a negative one runs the other
// way), then blocks in increasing time: the time (s) and n complex coefficients each of the
// potential P, of its time derivative Q and of the elevation E. At time t, with X the distance
// along the heading,
//   eta = sum Re(E_j exp(-i k_j X)),  phi = sum Re(P_j exp(|k_j| z - i k_j X)).
// The model holds two blocks around the stage time and interpolates linearly between them; the
// ramp scales the interpolated sets in place.
#include <complex>
#include <string>
#include <string_view>

#include "platform/farray.hpp"
#include "waves/get_waves.hpp"
#include "waves/iwave.hpp"

namespace kelvo::waves {

struct XtrState {
  int xtr_unit = 0;
  std::string file;
  float xtr_grav = 9.81f, xtr_length = 1.0f;
  float xtr_heading = 0, xtr_cos = 1, xtr_sin = 0;
  int xtr_n = 0;
  FArray<float, 1> kw;
  float xtr_time1 = 0, xtr_time2 = 0;
  FArray<std::complex<float>, 2> xtr_phi, xtr_phit, xtr_eta;  // (n, 2)
  FArray<std::complex<float>, 1> xtr_phi_now, xtr_phit_now, xtr_eta_now;
  float xtr_weight = 0;
  float xtr_ramp = 1;
};
extern XtrState xtr_state;

// Opens the file (kept open for the run) and loads its first two blocks in solver units.
void get_waves_xtr(float heading, std::string_view iwave_file, int file_unit, int listing, float grav, float alength);
int get_waves_xtr_setup(const GetWavesArgs& a);
// Moves the held blocks forward until they enclose t and interpolates the current sets.
void iwave_update_xtr(float t);

bool iwave_present_xtr();
int iwave_prelim_xtr();
void iwave_ramp_xtr(int ismooth, float t, float t_ramp);
float iwave_phi_xtr(const Point& p, float t);
float iwave_phit_xtr(const Point& p, float t);
float iwave_elev_xtr(const Point& p, float t);
void iwave_gradelev_xtr(float x, float y, float (&slope)[2]);
void iwave_surf_xtr(float x, float y, float& eta, float (&slope)[2], float (&vel)[3], float t);
// also called directly by the free-surface steps
void iwave_vel_xtr(float (&vel)[3], const Point& p, float t = 0.0f);
void iwave_acc_xtr(float (&acc)[3], const Point& p, float t);
void iwave_dphidt_xtr(const Point& p, float& phit, float (&vel)[3], float t);
float iwave_phieta_xtr(const Point& p, float t);

}  // namespace kelvo::waves
