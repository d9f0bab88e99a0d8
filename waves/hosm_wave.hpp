#pragma once
// The wave field of an HOSM coefficient file (model 8), through one HOSM wave-field object for
// the whole run.
//
// The operations take points and times in solver units: each scales the point by L = ALENGTH
// (and the time by sqrt(L/g) in the update), asks the object, converts the result back
// (elevation / L, velocity / sqrt(g L), acceleration / g, d phi/dt / (g L), potential
// / (L sqrt(g L)); slopes unchanged) and multiplies it by the ramp factor r. They evaluate at
// the time of the last iwave_update_hosm; their own time argument is not used.
#include <memory>
#include <string>

#include "waves/hosm_swd.hpp"
#include "waves/iwave.hpp"

namespace kelvo::waves {

struct GetWavesArgs;

// What get_waves_hosm takes. x0, y0 and t0 are in metres and seconds, as the input leaves them.
struct HosmWaveArgs {
  float beta = 0.0f;  // heading, radians
  int nx = -1, ny = -1;  // NX_HOSM, NY_HOSM; negative: all modes
  float x0 = 0.0f, y0 = 0.0f, t0 = 0.0f;
  std::string iwave_file;  // "0": none named
  int listing = 6;
  float grav = 9.81f, alength = 1.0f, density = 1025.0f;
  int impl = 0;  // IMPL_HOSM
};

// Factors from the object's units to the solver's (multiplied), and the set-up's angle and
// offset.
struct HosmScales {
  float length = 1, inv_length = 1, time = 1, phi = 1, phit = 1, vel = 1, acc = 1;
  float beta_deg = 0, t0 = 0;
  float ramp = 1.0f;
};

// Module state of the model: the object lives until the process ends.
struct HosmWaveModule {
  std::unique_ptr<HOSM_SWD> hosm_obj;
  HosmScales hosm_scales;
};
extern HosmWaveModule hosm_wave;

// Builds the object, writes the metadata block and checks the run's duration against the
// file. A refusal writes its lines and stops the run.
void get_waves_hosm(const HosmWaveArgs& a);

// The set-up of model 8 for GET_WAVES.
int hosm_wave_setup(const GetWavesArgs& a);

bool iwave_present_hosm();
void iwave_ramp_hosm(int flag, float t, float t_ramp);
int iwave_prelim_hosm();
void iwave_update_hosm(float t);
float iwave_phi_hosm(const Point& p, float t);
float iwave_elev_hosm(const Point& p, float t);
void iwave_vel_hosm(float (&vel)[3], const Point& p, float t);
void iwave_acc_hosm(float (&acc)[3], const Point& p, float t);
void iwave_dphidt_hosm(const Point& p, float t, float& phit, float (&vel)[3]);
void iwave_surf_hosm(float x, float y, float& eta, float (&slope)[2], float (&vel)[3], float t);
// The incident-wave term of the dynamic free-surface step: (d phi/dt / (g L) + eta / L) r.
float iwave_phieta_hosm(const Point& p, float t);
void iwave_gradelev_hosm(float x, float y, float (&slope)[2]);
float iwave_phit_hosm(const Point& p);

}  // namespace kelvo::waves
