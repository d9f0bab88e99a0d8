#pragma once
// The incident-wave object of the run and the operations every other part of the solver asks
// the incident wave through. Each operation branches on the object's model number:
//   0 calm water (no arrays), 1 linear components in finite depth, 2 deep-water directional
//   systems, 3 Airy components, 4 to 9 the nonlinear and file wave models. The routines of all
//   nine are listed in one table (wave_model_routines), which the operations dispatch through.
// A number without a routine (0, or a stand-in of a test that leaves one out) behaves as calm
// water: elevations and the potential terms are 0.0, velocity and acceleration (0, 0, 0), and the
// other operations leave their outputs as the caller set them.
//
// Points are (x, y, z) in the earth-fixed frame in solver units (z up from the mean level);
// the operations that need only (x, y) read the first two values.
#include "platform/farray.hpp"

namespace kelvo::waves {

struct IWave {
  // fixed by GET_WAVES
  int model = 0;  // 0 calm water, 1 to 9
  int npts = 0;   // panel sampling entries: grid entries (doubled when mirrored) plus dry panels
  int nhalf = 0;  // mirror offset: entry i + nhalf is the mirror point of entry i
  int noff = 0;   // off-body points of one side
  // written by the samplers every pass (zero after GET_WAVES)
  FArray<float, 1> eta;       // (npts)
  FArray<float, 2> grad_eta;  // (2, npts)
  FArray<float, 1> dphidt;    // (npts + noff_alloc): panel entries, then off-body entries
  FArray<float, 2> vel;       // (3, npts + noff_alloc)
};
extern IWave iwave;

using Point = float[3];

// The routines of one wave model; an empty entry makes its operation act as for a number
// without a routine. Models without time-dependent state leave update empty.
struct WaveModelOps {
  bool (*present)() = nullptr;
  void (*update)(float t) = nullptr;
  void (*ramp)(int flag, float t, float t_ramp) = nullptr;
  int (*prelim)() = nullptr;
  float (*elev)(const Point& p, float t) = nullptr;
  // elevation of the panel sampler (model 1 has none and gives 0.0)
  float (*elev_pan)(const Point& p, float t) = nullptr;
  void (*surf)(float x, float y, float& eta, float (&slope)[2], float (&vel)[3], float t) = nullptr;
  void (*dphidt)(const Point& p, float t, float& phit, float (&vel)[3]) = nullptr;
  void (*vel)(float (&vel)[3], const Point& p, float t) = nullptr;
  void (*acc)(float (&acc)[3], const Point& p, float t) = nullptr;
  // the potential at the point plus the elevation at (x, y), times the ramp factor
  float (*phieta)(const Point& p, float t) = nullptr;
  float (*phi)(const Point& p, float t) = nullptr;
};

// Puts a test's stand-in routines in the place of model 4 to 9's own (models 1 to 3 cannot be
// replaced); wave_model_routines(model) puts the model's own back.
void register_wave_model(int model, const WaveModelOps& ops);
// The routines the operations use for a model number; nullptr for 0 and numbers outside 1 to 9.
[[nodiscard]] const WaveModelOps* wave_model_ops(int model);
// The routines of model 1 to 9 as the library has them; empty for other numbers.
[[nodiscard]] WaveModelOps wave_model_routines(int model);

[[nodiscard]] bool iwave_calm(const IWave& w);
[[nodiscard]] bool iwave_present(const IWave& w);
void iwave_update(float t, const IWave& w);
void iwave_ramp(int flag, float t, float t_ramp, const IWave& w);
[[nodiscard]] int iwave_prelim(int i1, int i2, int i3, int i4, int i5, const IWave& w);
[[nodiscard]] float iwave_elev(const Point& p, float t, const IWave& w);
[[nodiscard]] float iwave_elev_pan(const Point& p, float t, const IWave& w);
void iwave_surf(float x, float y, float& eta, float (&slope)[2], float (&vel)[3], float t, const IWave& w);
void iwave_dphidt(const Point& p, float t, float& phit, float (&vel)[3], const IWave& w);
// vel and acc are set to (0, 0, 0) first.
void iwave_vel(float (&vel)[3], const Point& p, float t, const IWave& w);
void iwave_acc(float (&acc)[3], const Point& p, float t, const IWave& w);
[[nodiscard]] float iwave_phieta(const Point& p, float t, const IWave& w);
[[nodiscard]] float iwave_phi(const Point& p, float t, const IWave& w);
// Elevation, velocity and acceleration at the point in turn (the vectors cleared first).
void iwave_kin(const Point& p, float t, const IWave& w, float& eta, float (&vel)[3], float (&acc)[3]);

}  // namespace kelvo::waves
