#pragma once
// The input items the wave set-up reads, under the names of the solver's input, and the sea the
// wave models evaluate in. The program fills WaveInputs from its input before GET_WAVES; the
// defaults are those of an input that sets nothing.
#include <string>

#include "platform/farray.hpp"

namespace kelvo::waves {

struct WaveInputs {
  // units and the run
  float ALENGTH = 0.0f;  // reference length, m
  float GRAV = 0.0f;     // m/s^2
  float DENSITY = 0.0f;  // kg/m^3
  int ILIN = 0;
  int MODE = 0;
  float SPEEDX = 0.0f;
  float TSTEP = 0.0f;
  float XMTN = 0.0f, YMTN = 0.0f, ZMTN = 0.0f;  // the motion reference point as read
  float mtn_input[3] = {};                      // the motion reference point / ALENGTH, not transformed
  // the sea: water depth in solver units (not positive: infinite), and whether points above the
  // mean level are taken at z = 0
  float SEA_DEPTH = 0.0f;
  bool WAVE_Z = false;
  // the wave model and its components
  int IWAVE_MODEL = 0;
  int NOMEGA = 0;
  FArray<float, 1> BETA{{1, 1000}};
  FArray<float, 1> AMPLTD{{1, 1000}};
  FArray<float, 1> PHASE{{1, 1000}};
  int NORDER = 0;
  // the wave files
  std::string IWAVE_FILE = std::string(200, ' ');
  std::string IWAVELEV_FILE = std::string(200, ' ');
  std::string IVANTORSEA_FILE = std::string(200, ' ');
  std::string IWAVELEVTAVI_FILE = std::string(200, ' ');
  std::string FILE_TAVIWAVEHEADING = std::string(200, ' ');
  float R_TUKEY_WINDOW = 0.0f;
  int N_ZEROPADDING = 0;
  // the HOSM coefficient file (model 8)
  int NX_HOSM = 0, NY_HOSM = 0;
  float X0_HOSM = 0.0f, Y0_HOSM = 0.0f, T0_HOSM = 0.0f;
  int IMPL_HOSM = 0;
  // the SWD file (model 9)
  float X0_SWD = 0.0f, Y0_SWD = 0.0f, T0_SWD = 0.0f;
  int NSUMX_SWD = 0, NSUMY_SWD = 0, IMPL_SWD = 0, IPOL_SWD = 0, NORDER_SWD = 0;
  bool DC_BIAS_SWD = false;
};

// The sea of the run as the wave models and kernels read it: fixed by GET_WAVES from its
// WaveInputs (a test that calls a model's routines directly sets it first).
struct SeaModule {
  float SEA_DEPTH = 0.0f;  // solver units; not positive: infinite depth
  bool WAVE_Z = false;     // points above the mean level are taken at z = 0
};
extern SeaModule sea_module;

}  // namespace kelvo::waves
