#pragma once
// Transforms of a wave-elevation record into Airy components, in physical units (s, m, rad/s)
// and double precision: the tapered-cosine window, zero padding, the discrete Fourier transform
// of an equally spaced record, the general Fourier transform over a period, the sea-state
// statistics of a component set and the trapezoidal rule. Arrays are from 1.
//
// A component set is omega_j, amplitude a_j, phase eps_j and wave number k_j with
//   eta(x, y, t) = sum_j a_j cos(k_j (x cos(beta) + y sin(beta)) - omega_j t + eps_j).
// The Fourier coefficients are divided by 1 - 0.625 r, the mean square of the window of ratio r.
// Wave numbers: omega^2 / g in deep water (SEA_DEPTH <= 0), else the dispersion root at the
// depth SEA_DEPTH * L.
#include "platform/farray.hpp"

namespace kelvo::waves {

struct AiryTransformState {
  int taper_length = 0;  // the samples in both tapers of the last window
  double offset = 0;     // the last transform's first sample time in steps
  double m0 = 0, m2 = 0;  // the moments of the last statistics
};
extern AiryTransformState airy_transform_state;

// The record tapered over the fraction r of its n samples (r/2 at each end); r = 0, or a taper
// of fewer than 2 samples, copies it.
void airy_tukey_window(FArray<double, 1>& out, const FArray<double, 1>& eta, float r, int n);

// p zeros around the record of n samples, p/2 before and the rest after, with the times
// continuing its grid of step dt.
void airy_zero_pad(int n, int p, const FArray<double, 1>& eta, const FArray<double, 1>& t, FArray<double, 1>& eta_out,
                   FArray<double, 1>& t_out, double dt);

// A component set with its reconstructions of the record.
struct AiryComponentSet {
  FArray<double, 1> omega, eps, amp, k;  // X each
  FArray<double, 1> comp_sum;            // sum_j a_j cos(-omega_j t_i + eps_j) at the record times
  FArray<double, 1> fourier_sum;         // the Fourier series at the samples
  int first = 1, last = 0;               // the index range of the requested band
};

struct AiryComponentsArgs {
  int n = 0;  // the record's samples before padding
  int p = 0;  // the zeros padded to it
  float g = 9.81f, alength = 1.0f, r = 0.0f;
  double beta_deg = 0, x0 = 0, y0 = 0;  // heading and the point of the record
  const FArray<double, 1>& eta;         // n + p samples
  const FArray<double, 1>& t;
  double omega_min = 0, omega_max = 0;  // the band; 0 and 0 for all frequencies
};

// Discrete Fourier transform of the N = n + p samples: X = N/2 components on j * 2 pi/(N dt).
// Sample k (from 0) is taken at t_1 + k dt, so the phases refer to t = 0 (also for a first time
// that is negative or not a whole number of steps). first: the last grid
// frequency not above omega_min (1 when omega_min <= d omega); last: the first one above
// omega_max (X when omega_max <= 0 or at or above the Nyquist frequency, and at most X).
void airy_components(const AiryComponentsArgs& a, AiryComponentSet& out);

struct AiryGftArgs {
  int x = 0;         // the components, on 2 pi j / period
  int n = 0, p = 0;  // N = n + p samples
  double dt = 0, period = 0;
  float g = 9.81f, alength = 1.0f, r = 0.0f;
  double beta_deg = 0, x0 = 0, y0 = 0;
  const FArray<double, 1>& eta;  // N samples
  const FArray<double, 1>& t;
};

// General Fourier transform: the coefficients are 2/period times the trapezoidal integrals of
// eta cos(omega_j t) and eta sin(omega_j t) over the samples. The integrands are formed one
// frequency at a time. The index range of out is left to the caller.
void airy_gft(const AiryGftArgs& a, AiryComponentSet& out);

struct AirySeaState {
  double hs = 0, tz = 0, tp = 0;
};
// Hs = 4 sqrt(m0), Tz = 2 pi sqrt(m0/m2), Tp = 2 pi / omega at the first largest amplitude;
// all 0 for a set without a positive amplitude.
void airy_sea_state(const FArray<double, 1>& amp, const FArray<double, 1>& omega, AirySeaState& s, int n);
void airy_sea_state_range(const FArray<double, 1>& amp, const FArray<double, 1>& omega, AirySeaState& s, int i1,
                          int i2);

// 0.5 h sum_{i<n} (f_i + f_{i+1}); 0 when n < 2.
[[nodiscard]] double airy_trapezoid(double h, const FArray<double, 1>& f, int n);

}  // namespace kelvo::waves
