/*
 * Prepares the incident wave of a run: it records the sea depth, checks the model number and its
 * inputs, runs the model's set-up and then sizes the wave object. Models 1 to 3 and the series -3
 * are called directly, the others through a table of set-up functions that can be exchanged at run
 * time. Refusals list their reason and stop the program, so the wave object is filled only after
 * the set-up and its checks have passed. The sea data and the table are shared by the whole
 * process.
 */
#include "waves/get_waves.hpp"

#include <algorithm>
#include <string>

#include "platform/stop.hpp"
#include "waves/hosm_wave.hpp"
#include "waves/iwave_messages.hpp"
#include "waves/kin_series.hpp"
#include "waves/swd_wave.hpp"
#include "waves/wave_airy_setup.hpp"
#include "waves/wave_dir.hpp"
#include "waves/wave_files.hpp"
#include "waves/wave_lin.hpp"
#include "waves/wave_stokes3.hpp"
#include "waves/wave_stokes5.hpp"
#include "waves/wave_stream.hpp"
#include "waves/wave_xtr.hpp"

namespace kelvo::waves {

SeaModule sea_module;

namespace {

using detail::list_line;
using detail::wave_file_given;

// Set-ups of 4 .. 9 at index m, of the series -5, -7, -9 at 11, 12, 13.
WaveSetup setups[14] = {nullptr,          nullptr,         nullptr,         nullptr,
                         get_waves_stokes3_setup, get_waves_stokes5_setup, get_waves_xtr_setup, stream_wave_setup,
                         hosm_wave_setup,  swd_wave_setup,  nullptr,         write_waves_stokes5_setup,
                         stream_wave_setup, swd_wave_setup};

// Positive models are their own index. For the series, -5 gives 11 + 0, -7 gives 11 + 1 and -9
// gives 11 + 2 = 13. Nothing is checked here, so a number without a set-up must be filtered out
// beforehand.
int setup_slot(int m) { return m > 0 ? m : 11 + (-m - 5) / 2; }

// The set-up of model m (4 to 9, -5, -7, -9).
int run_setup(const GetWavesArgs& a, int m) { return setups[setup_slot(m)](a); }

// What passes is 0 to 9 and the odd series -3, -5, -7 and -9. The table lookup relies on this test
// having run first.
bool refused_number(int m) { return m < -9 || m > 9 || m == -8 || m == -6 || m == -4 || m == -2 || m == -1; }

[[noreturn]] void finite_depth_refusal(int lis, int m, bool model2) {
  list_line(lis, "ERROR: for finite water depth,");
  if (model2) {
    list_line(lis, "this wave option is not available.");
    list_line(lis, "The current wave option is: iwave_model=", m);
    list_line(lis, "You may use this option: iwave_model=3");
    list_line(lis, "for arbitrary set of Airy waves");
  } else {
    list_line(lis, "this wave option is not available");
    list_line(lis, "the current wave option is: iwave_model=", m);
  }
  STOP_PROGRAM(0);
}

// Both callers get here only with NOMEGA equal to zero, which is why the listing line can print a
// literal 0.
[[noreturn]] void inconsistent_airy(int lis, int m, const WaveInputs& in) {
  list_line(lis, "ERROR: detected in GET_WAVES");
  list_line(lis, "Inconsistent input:");
  list_line(lis, "iwave_model=", m);
  list_line(lis, "iwave_file=", detail::trimmed_name(in.IWAVE_FILE));
  list_line(lis, "nomega=", 0);
  STOP_PROGRAM(0);
}

// The stream-function wave takes no elevation record and no component file of another program.
void check_stream_inputs(int lis, int m, const WaveInputs& in) {
  // A component file only draws this warning and the run goes on, whereas the files checked below
  // end it.
  if (wave_file_given(in.IWAVE_FILE)) {
    list_line(lis, "WARNING: iwave_file can be used either for reading stream function data");
    list_line(lis, "         or user specified wave components. However, reading stream");
    list_line(lis, "         function data is not a feature officially supported yet.");
    list_line(lis, "         Only airy wave, iwave_model=3, is allowed ");
    list_line(lis, "         if user specified wave elevation.");
    list_line(lis, "         The current wave option is: iwave_model=", m);
  }
  // The entries refer to the strings of the inputs instead of copying them. They are tested in the
  // order listed, and the first file that is named stops the run, so at most one of them is
  // reported.
  struct Refused {
    const std::string& file;
    const char* why;
  };
  for (const Refused& r : {Refused{in.IWAVELEV_FILE, "       if user specified wave elevation."},
                           Refused{in.IWAVELEVTAVI_FILE, "       if user specified wave elevation from Tavi."},
                           Refused{in.IVANTORSEA_FILE, "       if user specified Vantor wave components."}}) {
    if (!wave_file_given(r.file)) continue;
    list_line(lis, "ERROR: Only airy wave, iwave_model=3, is allowed ");
    list_line(lis, r.why);
    list_line(lis, "       The current wave option is: iwave_model=", m);
    STOP_PROGRAM(0);
  }
}

// The values are matched by position alone, and many neighbours share a type, so a swapped pair
// could compile unnoticed. Models 3 and -3 both build their arguments here and thus see the same
// inputs.
GetWavesAiryArgs airy_args(const GetWavesArgs& a) {
  const WaveInputs& in = a.inp;
  return {in.NOMEGA,        in.BETA,          in.AMPLTD,       a.omega,        a.omega_e,
          in.PHASE,         a.wavenum,        in.GRAV,         in.ALENGTH,     in.SPEEDX,
          in.IWAVE_FILE,    in.IWAVELEV_FILE, a.wave_unit,     a.listing,      in.MODE,
          1000,             in.R_TUKEY_WINDOW, in.N_ZEROPADDING, in.IVANTORSEA_FILE, in.IWAVELEVTAVI_FILE,
          a.wave_unit2,     in.FILE_TAVIWAVEHEADING};
}

}  // namespace

WaveSetup register_wave_setup(int model, WaveSetup setup) {
  // nullptr comes back for numbers that have no replaceable slot, including the directly called
  // models 1 to 3 and -3, and the table is then left unchanged.
  if (!((model >= 4 && model <= 9) || model == -5 || model == -7 || model == -9)) return nullptr;
  WaveSetup& slot = setups[setup_slot(model)];
  const WaveSetup before = slot;
  // The exchange lasts until it is undone, so later GET_WAVES calls for this model also use the
  // new set-up. Passing the returned pointer back in restores the old one.
  slot = setup;
  return before;
}

bool waves_requested(const WaveInputs& in) {
  return in.NOMEGA > 0 || wave_file_given(in.IWAVE_FILE) || wave_file_given(in.IWAVELEV_FILE) ||
         wave_file_given(in.IVANTORSEA_FILE) || wave_file_given(in.IWAVELEVTAVI_FILE);
}

void GET_WAVES(const GetWavesArgs& a, IWave& w) {
  const WaveInputs& in = a.inp;
  const int lis = a.listing;
  const int m = in.IWAVE_MODEL;
  // Set ahead of every check and set-up, so sea_module describes this run even for calm water,
  // where nothing else is prepared.
  sea_module = {in.SEA_DEPTH, in.WAVE_Z};
  const float depth = sea_module.SEA_DEPTH;
  if (refused_number(m)) {
    list_line(lis, "ERROR: Error detected in GET_WAVES:");
    list_line(lis, "I'm not able to interpret IWAVE_MODEL = ", m);
    STOP_PROGRAM(0);
  }
  // The Vantor file is left out on purpose of this flag's use: model 3 accepts it in place of
  // components through a separate test, while the series -3 does not.
  const bool record_given = wave_file_given(in.IWAVE_FILE) || wave_file_given(in.IWAVELEV_FILE) ||
                            wave_file_given(in.IWAVELEVTAVI_FILE);
  switch (m) {
    case 0:
      // Assigning a fresh object also drops whatever arrays an earlier call had sized.
      w = IWave();
      return;
    case 1:
      get_waves_lin({in.NOMEGA, in.BETA, in.AMPLTD, a.omega, in.PHASE, a.wavenum, in.GRAV, in.IWAVE_FILE, a.wave_unit,
                     lis, in.MODE, in.ALENGTH});
      break;
    case 2:
      if (depth > 0.0f) finite_depth_refusal(lis, m, true);
      get_waves_dir(a.wave_unit, lis, in.IWAVE_FILE, in.GRAV, in.ALENGTH, in.MODE);
      break;
    case 3:
      if (in.NOMEGA == 0 && !record_given && !wave_file_given(in.IVANTORSEA_FILE)) inconsistent_airy(lis, m, in);
      get_waves_airy(airy_args(a));
      break;
    case -3: {
      if (in.NOMEGA == 0 && !record_given) inconsistent_airy(lis, m, in);
      const GetWavesAiryArgs setup = airy_args(a);
      float xmtn = in.XMTN, ymtn = in.YMTN, zmtn = in.ZMTN;  // the series moves the point
      write_waves_airy({setup, in.TSTEP, a.nstep, a.motion_unit, xmtn, ymtn, zmtn});
    }
    case 4:
      (void)run_setup(a, m);
      // Model 4 checks the depth after its set-up has run, unlike model 2, which refuses before
      // any set-up work.
      if (depth > 0.0f) finite_depth_refusal(lis, m, false);
      break;
    case 7:
      check_stream_inputs(lis, m, in);
      (void)run_setup(a, m);
      break;
    case 9: {
      // Only model 9 uses the returned order. With ILIN = 0 an order of 2 stops the run while 1
      // passes; any other ILIN accepts every order.
      const int order = run_setup(a, m);
      if (in.ILIN == 0 && order >= 2) {
        list_line(lis, "Error: Linear Kelvo analysis only accepts linear SWD input.");
        list_line(lis, "SWD: order  ", order);
        STOP_PROGRAM(0);
      }
      break;
    }
    default:  // 5, 6, 8 and the series -5, -7, -9
      (void)run_setup(a, m);
      if (m < 0) detail::end_series_run(lis, 0);  // a series that came back has nothing more to do
      break;
  }
  w = IWave();
  w.model = m;
  w.npts = a.npts;
  w.nhalf = a.nhalf;
  w.noff = a.noff;
  // Elevations are needed at the panel entries only, potential derivatives and velocities at the
  // off-body points too. With npts = 100 and noff = 10 doubled by symmetry, np is 100 and nv is
  // 120, while w.noff stays 10. The lower limit of 0 keeps a negative count from becoming an array
  // size.
  const int np = std::max(a.npts, 0), nv = std::max(a.npts + a.noff_alloc, 0);
  w.eta.resize(np);
  w.grad_eta.resize({1, 2}, {1, np});
  w.dphidt.resize(nv);
  w.vel.resize({1, 3}, {1, nv});
}

}  // namespace kelvo::waves
