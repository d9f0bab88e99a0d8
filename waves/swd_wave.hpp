#pragma once
// The wave field of an SWD file (model 9) and its kinematics series kelvoSWD.dat (model -9).
//
// The operations take points and times in solver units: each scales the point by L = ALENGTH
// (and the time by sqrt(L/g) in the update), asks the file's reader, converts the result back
// (elevation / L, velocity / sqrt(g L), acceleration / g, d phi/dt / (g L), potential
// / (L sqrt(g L))) and multiplies it by the ramp factor r. They evaluate at the time of the
// last iwave_update_swd; their own time argument is not used.
#include <memory>
#include <string>

#include "waves/iwave.hpp"
#include "waves/swd_reader.hpp"

namespace kelvo::waves {

struct GetWavesArgs;

// What get_waves_swd takes (solver units unless named otherwise).
struct SwdWaveArgs {
  float beta = 0.0f;       // heading, radians
  std::string iwave_file;  // "0": none named
  float x0 = 0.0f, y0 = 0.0f;  // the solver's origin in the file's frame / L
  float t0 = 0.0f;         // the file's time offset, solver units
  float grav = 9.81f, alength = 1.0f, density = 1025.0f;
  SwdOptions options;      // NSUMX_SWD .. DC_BIAS_SWD, unchanged
  float sea_depth = -1.0f;  // SEA_DEPTH in solver units (not positive: infinite)
  int listing = 6;
  float tmax_read = 0.0f;  // the run's duration in seconds, TMAX as read
};

// The series adds the run's steps and the point moving with the ship.
struct WriteSwdArgs {
  SwdWaveArgs setup;
  int nstep = 0;
  float tstep = 0.0f;   // solver units
  float speed = 0.0f;   // SPEEDX, solver units
  int motion_unit = 0;  // 0: no motion file
  float mtn[3] = {};    // XMTN, YMTN, ZMTN / L
};

struct SwdScales {
  double length = 1, time = 1;  // L; sqrt(L/g): solver time -> seconds
  double vel = 1, acc = 1, phit = 1, phi = 1;  // sqrt(g L), g, g L, L sqrt(g L)
};

// Module state of the model: the reader lives until the process ends.
struct SwdWaveModule {
  std::unique_ptr<SpectralWaveData> swd_obj;
  SwdScales swd_scales;
  float ramp = 1.0f;
};
extern SwdWaveModule swd_wave;

// Opens the file, checks it against the run and writes the metadata block; returns the file's
// expansion order. A refusal writes its lines and stops the run.
int get_waves_swd(const SwdWaveArgs& a);
// Model -9: the set-up, then the series at the point (and at the still-water level when the
// point lies below it) into kelvoSWD.dat; ends the run.
[[noreturn]] void write_waves_swd(const WriteSwdArgs& a);

// The set-ups of 9 and -9 for GET_WAVES.
int swd_wave_setup(const GetWavesArgs& a);

bool iwave_present_swd();
void iwave_ramp_swd(int flag, float t, float t_ramp);
int iwave_prelim_swd();
void iwave_update_swd(float t);
float iwave_phi_swd(const Point& p, float t);
float iwave_elev_swd(const Point& p, float t);
void iwave_vel_swd(float (&vel)[3], const Point& p, float t);
void iwave_acc_swd(float (&acc)[3], const Point& p, float t);
void iwave_dphidt_swd(const Point& p, float t, float& phit, float (&vel)[3]);
void iwave_surf_swd(float x, float y, float& eta, float (&slope)[2], float (&vel)[3], float t);
// The incident-wave term of the dynamic free-surface step: (d phi/dt / (g L) + eta / L) r.
float iwave_phieta_swd(const Point& p, float t);
void iwave_gradelev_swd(float x, float y, float (&slope)[2]);
float iwave_phit_swd(const Point& p);
// elevation at (x, y); acceleration, d phi/dt and velocity at the point
void iwave_kin_swd(const Point& p, float& eta, float (&acc)[3], float& phit, float (&vel)[3]);
// acceleration and d phi/dt at (x, y, 0), then elevation, slope and velocity at z = 0
void iwave_kinsurf_swd(float x, float y, float (&acc)[3], float& phit, float& eta, float (&slope)[2],
                       float (&vel)[3]);

}  // namespace kelvo::waves
