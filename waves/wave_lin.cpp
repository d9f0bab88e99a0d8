/*
 * Holds a list of linear wave components and hands it to the summing kernels. get_waves_lin fills
 * lin_wave_state from a file or from the caller's lists, iwave_ramp_lin then sets amp from
 * amp_full, and the evaluation functions take the list through components(). The time goes to the
 * kernels with each call, while the amplitudes stay those of the last ramp.
 */
#include "waves/wave_lin.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/fio.hpp"
#include "platform/rounded_pi.hpp"
#include "platform/stop.hpp"
#include "services/open_input.hpp"
#include "waves/lin_sum.hpp"
#include "waves/ramp.hpp"
#include "waves/wave_files.hpp"
#include "waves/wave_inputs.hpp"

namespace kelvo::waves {

LinWaveState lin_wave_state;

lin_components LinWaveState::components() const {
  // amplitudes released by a ramp without a set-up leave nothing to sum
  return make_lin_components(static_cast<long>(amp.size()) >= n ? n : 0, omega, beta_rad, amp, phase_rad, wavenum);
}

float lin_file_wavenumber(float k0, float d, int& corrections, int& how) {
  float seen[201];
  float k = 1.0f;
  seen[0] = k;
  for (int m = 1;; ++m) {
    const float t = std::tanh(k * d);
    const float c = std::cosh(k * d);
    // This needs d > 0, since d = 0 makes the divisor 0. For k0 = 1 and d = 1 the first correction
    // goes from 1 to about 1.202, close to the root 1.1997. Where k d is large, tanh is 1 and c *
    // c overflows to infinity, so the step leads straight to k0.
    const float k_new = k - (k * t - k0) / (t + k * d / (c * c));
    corrections = m;
    if (std::fabs(k_new - k) < 1e-7f) {
      how = 0;
      return k_new;
    }
    // Floats between 1 and 2 lie about 1.2e-7 apart, so there the test above passes only for two
    // equal iterates. Rounding can make the iterates swing between neighbours instead, which this
    // search catches.
    if (std::find(seen, seen + m, k_new) != seen + m) {
      how = 1;
      return k_new;
    }
    if (m == 200) {
      how = 2;
      return k_new;
    }
    // The highest index written is 199, as m = 200 returns first.
    seen[m] = k_new;
    k = k_new;
  }
}

void get_waves_lin(const GetWavesLinArgs& a) {
  LinWaveState& s = lin_wave_state;
  s = LinWaveState();
  if (detail::wave_file_given(a.iwave_file)) {
    const std::string name = detail::trimmed_name(a.iwave_file);
    services::OPEN_INPUT_FILES(a.listing, a.file_unit, a.iwave_file, "formatted");
    detail::WaveFileReader in{a.file_unit, a.listing, name};
    int n = 0;
    in.read_record("the number of components", n);
    s.n = n;
    const int m = std::max(n, 0);
    for (auto* arr : {&s.omega, &s.beta_rad, &s.phase_rad, &s.wavenum, &s.amp_full, &s.amp}) arr->resize(m);
    s.amp_full_set = true;
    // periods in seconds and amplitudes in metres into the solver's units: w sqrt(L / g), a / L
    const float scale = 1.0f / std::sqrt(a.grav / a.alength);
    const float depth = sea_module.SEA_DEPTH;
    for (int j = 1; j <= n; ++j) {
      float period = 0, amp = 0, heading = 0, phase = 0;
      in.read_record("period, amplitude, heading and phase", period, amp, heading, phase);
      if (a.mode >= 1) heading = 90.0f;
      if (a.mode >= 4 && a.mode <= 6) amp = amp * rounded_pi::kPi / 180.0f;
      else amp = amp / a.alength;
      s.amp_full(j) = amp;
      s.beta_rad(j) = heading * rounded_pi::kPi / 180.0f;
      s.phase_rad(j) = phase * rounded_pi::kPi / 180.0f;
      s.omega(j) = rounded_pi::kTwoPi / period * scale;
      // Gravity is 1 in solver units, so k0 is both the deep-water wave number and the right-hand
      // side of the finite-depth equation.
      const float k0 = s.omega(j) * s.omega(j);
      int corrections = 0, how = 0;
      s.wavenum(j) = depth > 0.0f ? lin_file_wavenumber(k0, depth, corrections, how) : k0;
    }
    in.close();
    return;
  }
  // The caller's lists are taken without conversion, so they must already be in the units the
  // kernels expect. amp gets nomega entries and waits for the ramp to set them.
  s.n = a.nomega;
  s.amp.resize(std::max(a.nomega, 0));
  s.beta_rad = a.beta;
  s.amp_full = a.ampltd;
  s.omega = a.omega;
  s.phase_rad = a.phase;
  s.wavenum = a.wavenum;
  s.amp_full_set = true;
}

void iwave_ramp_lin(int flag, float t, float t_ramp) {
  LinWaveState& s = lin_wave_state;
  detail::apply_ramp(flag, t, t_ramp, s.amp_full, s.amp_full_set, s.amp);
}

int iwave_prelim_lin() { return 0; }

bool iwave_present_lin() { return lin_wave_state.n > 0; }

float iwave_elev_lin(float x, float y, float t) {
  const lin_components L = lin_wave_state.components();
  return iwave_lin_elev(x, y, L.n, L.amp, L.beta_rad, L.omega, L.phase_rad, L.wavenum, t);
}

void iwave_velsurf_lin(float x, float y, float t, float& eta, float (&vel)[3]) {
  iwave_lin_vel(x, y, 0.0f, t, lin_wave_state.components(), eta, vel[0], vel[1], vel[2]);
}

void iwave_vel_lin(float (&vel)[3], const float (&p)[3], float t) {
  float eta = 0;
  iwave_lin_vel(p[0], p[1], p[2], t, lin_wave_state.components(), eta, vel[0], vel[1], vel[2]);
}

void iwave_acc_lin(float (&acc)[3], const float (&p)[3], float t) {
  const lin_components L = lin_wave_state.components();
  // Only the three accelerations are requested, so only slots 10 to 12 are read. The thread_local
  // store gives each thread a work area of its own.
  float s[detail::kQuantities];
  thread_local detail::Prepared store;
  detail::sums_at(store, detail::Form::full, detail::kAx | detail::kAy | detail::kAz, L, p[0], p[1], p[2], t, s);
  acc[0] = s[10], acc[1] = s[11], acc[2] = s[12];
}

void iwave_dphidt_lin(const float (&p)[3], float t, float& phit, float (&vel)[3]) {
  float p0 = 0;
  iwave_lin_dphidt(0, p[0], p[1], p[2], t, lin_wave_state.components(), p0, phit, vel[0], vel[1], vel[2]);
}

void iwave_at_pans_lin(int iflag, int npts, std::span<const float> pts, float t, std::span<float> s1,
                       std::span<float> s2, std::span<float> s3, std::span<float> s4) {
  iwave_lin_surf(iflag, npts, pts, t, lin_wave_state.components(), s1, s2, s3, s4);
}

}  // namespace kelvo::waves
