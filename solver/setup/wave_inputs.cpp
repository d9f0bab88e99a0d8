/*
 * Copies the wave items of the solver's input into one waves::WaveInputs value by plain
 * assignment, with no scaling and no check of ranges. Besides the argument it reads two globals,
 * inslv and namelist_module, so both must already hold the values of the current run when it is
 * called.
 */
#include "solver/setup/wave_inputs.hpp"

#include "input/inslv.hpp"

namespace kelvo::solver {

waves::WaveInputs wave_inputs(const input::KelvoInp& in) {
  waves::WaveInputs w;
  w.ALENGTH = in.ALENGTH, w.GRAV = in.GRAV, w.DENSITY = in.DENSITY;
  w.ILIN = in.ILIN, w.MODE = in.MODE, w.SPEEDX = in.SPEEDX, w.TSTEP = in.TSTEP;
  w.XMTN = in.XMTN, w.YMTN = in.YMTN, w.ZMTN = in.ZMTN;
  // XMTN, YMTN and ZMTN above are taken from in as they stand after the processing, while these
  // three are the values as read.
  for (int k = 0; k < 3; ++k) w.mtn_input[k] = input::inslv.mtn_input[k];
  w.SEA_DEPTH = input::namelist_module.SEA_DEPTH;
  w.WAVE_Z = input::namelist_module.WAVE_Z;
  w.IWAVE_MODEL = in.IWAVE_MODEL, w.NOMEGA = in.NOMEGA;
  w.BETA = in.BETA, w.AMPLTD = in.AMPLTD, w.PHASE = in.PHASE;
  w.NORDER = in.NORDER;
  w.IWAVE_FILE = in.IWAVE_FILE, w.IWAVELEV_FILE = in.IWAVELEV_FILE, w.IVANTORSEA_FILE = in.IVANTORSEA_FILE;
  w.IWAVELEVTAVI_FILE = in.IWAVELEVTAVI_FILE, w.FILE_TAVIWAVEHEADING = in.FILE_TAVIWAVEHEADING;
  w.R_TUKEY_WINDOW = in.R_TUKEY_WINDOW, w.N_ZEROPADDING = in.N_ZEROPADDING;
  w.NX_HOSM = in.NX_HOSM, w.NY_HOSM = in.NY_HOSM;
  w.X0_HOSM = in.X0_HOSM, w.Y0_HOSM = in.Y0_HOSM, w.T0_HOSM = in.T0_HOSM, w.IMPL_HOSM = in.IMPL_HOSM;
  w.X0_SWD = in.X0_SWD, w.Y0_SWD = in.Y0_SWD, w.T0_SWD = in.T0_SWD;
  w.NSUMX_SWD = in.NSUMX_SWD, w.NSUMY_SWD = in.NSUMY_SWD, w.IMPL_SWD = in.IMPL_SWD, w.IPOL_SWD = in.IPOL_SWD;
  w.NORDER_SWD = in.NORDER_SWD, w.DC_BIAS_SWD = in.DC_BIAS_SWD;
  return w;
}

}  // namespace kelvo::solver
