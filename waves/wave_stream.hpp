#pragma once
// The stream-function wave of constant form (model 7) and its kinematics series (model -7):
// the set-up from the first wave component or from a coefficient file, the coefficient file
// kelvoStream_coef.dat, the series kelvoStream.dat and the wave operations.
//
// The operations take points (x, y, z) in the wave's frame and the time in solver units and
// return solver units; every kinematic result carries the ramp factor stream_ramp. With the
// phase X = x cos(beta) + y sin(beta) - c t and a_j = j k, the potential is
//   phi = -sum_j psicofs(j) cosh(a_j (z + d)) sin(a_j X),
// the elevation eta = sum_m etacofs(m) cos((m - 1) k X).
#include <string>

#include "waves/iwave.hpp"
#include "waves/stream_solver.hpp"

namespace kelvo::waves {

struct GetWavesArgs;

// What the set-up entries take (radians, solver units; g in m/s^2, L = ALENGTH in m).
struct StreamWaveArgs {
  float heading = 0.0f;
  float amplitude = 0.0f;  // of the first wave component
  float omega = 0.0f;      // its circular frequency
  int wave_unit = 74;      // unit of the coefficient file when one is read
  int listing = 6;
  std::string iwave_file;  // "0": none
  float grav = 9.81f;
  float alength = 1.0f;
  float density = 1025.0f;
  int order = 8;
  float sea_depth = -1.0f;  // SEA_DEPTH in solver units
  float mtn[3] = {};        // monitoring point / L, the series' point
};

// Solves the wave from the component (get_stream_coef, get_surface_coef) and fills the module;
// a failed solution stops the run after the solver's lines.
void get_stream_wave_new(const StreamWaveArgs& a);
// Fills the module from the coefficient file a.iwave_file.
void get_stream_wave(const StreamWaveArgs& a);
// Model -7: solves, writes kelvoStream_coef.dat and kelvoStream.dat, and ends the run.
[[noreturn]] void write_stream_wave(const StreamWaveArgs& a);
// Model -7 with a file: reads it, writes kelvoStream.dat, and ends the run.
[[noreturn]] void write_stream_wave_from_file(const StreamWaveArgs& a);
// Writes the coefficient file from the module (the solved wave); a file that cannot be written
// stops the run with a message naming it.
void write_stream_coef(const std::string& file, float grav, float alength, int listing);
// The kinematics at a point without the ramp factor (solver units).
void stream_series(float x, float y, float z, float& eta, float (&acc)[3], float (&vel)[3], float& dphidt, float t);

// The set-ups of models 7 and -7 for GET_WAVES.
int stream_wave_setup(const GetWavesArgs& a);

// The operations of model 7.
bool iwave_present_stream();
int iwave_prelim_stream();
void iwave_ramp_stream(int ismooth, float t, float t_ramp);
float iwave_elev_stream(const Point& p, float t);
void iwave_gradelev_stream(float x, float y, float t, float (&slope)[2]);
void iwave_surf_stream(float x, float y, float& eta, float (&slope)[2], float (&vel)[3], float t);
void iwave_vel_stream(float (&vel)[3], const Point& p, float t);
void iwave_dvel_stream(float (&dvel)[3], const Point& p, float t);
void iwave_acc_stream(float (&acc)[3], const Point& p, float t);
float iwave_phizz_stream(const Point& p, float t);
// d2 phi / dX2 along the heading: -iwave_phizz_stream (the potential is harmonic in (X, z)).
float iwave_phixx_stream(const Point& p, float t);
float iwave_phit_stream(const Point& p, float t);
void iwave_dphidt_stream(const Point& p, float t, float& phit, float (&vel)[3]);
float iwave_phieta_stream(const Point& p, float t);
// 1.0e30: model 7 has no potential.
float iwave_phi_stream(const Point& p, float t);

}  // namespace kelvo::waves
