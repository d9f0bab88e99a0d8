#pragma once
// The wave set-up of the run: selects the wave model from IWAVE_MODEL, refuses the inputs that
// the model cannot take, calls the model's set-up and builds the incident-wave object.
//
//   0 calm water (the object keeps no arrays); 1 to 3 the linear models of this library;
//   4 to 9 the nonlinear and file wave models; -3, -5, -7, -9 the kinematics series of models 3, 5, 7, 9, which end
//   the run. Any other number is refused. A refusal writes its lines to the listing and ends
//   the run (status 0).
#include "platform/farray.hpp"
#include "waves/iwave.hpp"
#include "waves/wave_inputs.hpp"

namespace kelvo::waves {

// What GET_WAVES takes from the run, after the input processing (lengths, times and speeds in
// solver units, headings and phases in radians).
struct GetWavesArgs {
  int wave_unit = 74;
  int listing = 6;
  int wave_unit2 = 91;
  int motion_unit = 0;  // unit of the motion file FILEMOT; 0 when none is named
  const WaveInputs& inp;  // the input items, filled by the program from its input
  // the input components' frequencies, encounter frequencies and wave numbers (solver units)
  const FArray<float, 1>& omega;
  const FArray<float, 1>& omega_e;
  const FArray<float, 1>& wavenum;
  int npts = 0;        // panel sampling entries
  int nhalf = 0;       // ntot as read
  int noff = 0;        // off-body points of one side
  int noff_alloc = 0;  // noff, doubled with the symmetry option
  int nstep = 0;       // int((TMAX + 0.1 TSTEP) / TSTEP)
  float tmax_read = 0;  // TMAX as read, in seconds
};

// The set-up of one of the models 4 to 9 and of the series -5, -7 and -9. It returns the order
// of the expansion for model 9 (the SWD file) and 0 otherwise; a series never returns.
using WaveSetup = int (*)(const GetWavesArgs& a);
// Puts another set-up in the place of a model's own (a test's stand-in) and returns the one it
// replaces, so that the caller can put it back; nullptr for a number without a set-up.
WaveSetup register_wave_setup(int model, WaveSetup setup);

// Whether the main routine sets up a wave at all: NOMEGA > 0 or a wave file named.
[[nodiscard]] bool waves_requested(const WaveInputs& inp);

// Fixes sea_module from a.inp first, then selects and sets up the model.
void GET_WAVES(const GetWavesArgs& a, IWave& w);

}  // namespace kelvo::waves
