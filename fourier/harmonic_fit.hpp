#pragma once
// The least-squares harmonic fit of sampled series: mean, cosine and sine amplitudes at a list
// of frequencies over a window of samples, with the normal matrix integrated exactly over the
// window and the right-hand sides by the trapezoidal rule on the sample times; and the phase of
// a complex amplitude in degrees.
#include "platform/farray.hpp"

namespace kelvo::fourier {

struct HarmonicFitModule {
  FArray<float, 2> fourier_coef;  // (2 nfreq + 1, ncol) of the analysis in hand
  int nstep_required = 0;         // fitting window of the latest six-component analysis
};
extern HarmonicFitModule harmonic_fit;  // a test resets it with harmonic_fit = {}

// Fits the ncol series (series(p, j): series p at sample j, taken at time(j)) over the samples
// ifirst..ilast at the nfreq frequencies freq (rad/s) and the extra frequencies of the run.
// coef(k, p) and coef(nfreq + k, p): cosine and sine coefficients, coef(2 nfreq + 1, p): the
// mean (given on entry when mean_given). status: 0, or the failure code of the linear solver.
void fourint(int lun, int nfreq, int ncol, const FArray<float, 1>& freq, const FArray<float, 1>& time,
             const FArray<float, 2>& series, int ifirst, int ilast, FArray<float, 2>& coef, bool mean_given,
             int& status);

// The phase of re + i im in degrees; 0 below a modulus of 1e-10.
[[nodiscard]] float phase_deg(float re, float im);

}  // namespace kelvo::fourier
