#pragma once
// The parameters of a kelvo_fourier run: built-in defaults, then the command-line keys, then,
// when a run-data file is named by RUNS, the group FOURIER_PARAMETERS of the parameter file
// <INPUT>.inp. They are set once, before the datasets are read.
#include <array>
#include <string>
#include <string_view>

#include "platform/rounded_pi.hpp"

namespace kelvo::fourier {

struct FourierParameters {
  int IMIRR = 0;              // MIRROR: stored only
  float LENGTH_SCALE = 1.0f;  // geometry and results on the interface files
  float MASS_SCALE = 1.0f;
  int NFREQS = 0;             // output frequencies of the result file; 0: the analysed ones
  int NFREQS_LOAD = 0;        // LOAD_NFREQS: of the load-transfer file; < 0: no pressure results
  int INTER = 1;              // interpolation mode at the output frequencies
  int NW2 = 5;                // HARMONICS of a single nonlinear wave component
  int NCYC2 = 1;              // CYCLES of the smallest frequency spacing
  std::string RAO_USE = "ACC";  // USE: DIS, VEL or ACC
  int NFILTER = 1;            // FILTER: thinning factor of the samples
  std::array<float, 10> EXTRA{};  // T1..T10 as frequencies (rad/s)
  int NEXTRA = 0;
  // the run-data file (RUNS, or the INPUT value) and the layout
  std::string runs_file = std::string(200, ' ');
  bool parameter_file_layout = true;
};
extern FourierParameters fourier_parameters;  // a test resets it with fourier_parameters = {}

// 2 pi of the extra frequencies (the nearest single-precision value) and of the rest of the
// program.
inline constexpr float TWO_PI_EXTRA = rounded_pi::kTwoPi;
inline constexpr float PI = rounded_pi::kPiLow;

// Sets every parameter, writes the arguments block to the listing and leaves the run-data file
// open on the input unit. input: the INPUT value (96 characters).
void get_fourier_args(int input_unit, int listing_unit, std::string_view input);
// The keys T1 .. T10 as extra frequencies, without gaps.
void get_extra_periods();

}  // namespace kelvo::fourier
