/*
 * Sets up a regular deep-water wave in one shared state and evaluates its elevation, slope,
 * potential, velocity and acceleration from that state. The set-up clears the state, fills
 * heading, frequency and amplitude from the input or the wave file, and then solves for the wave
 * number. The ramp has to be called after it, because the evaluations read the ramped amplitude,
 * which the set-up leaves at 0. Elevation and slope sum three harmonics, while the other
 * quantities use the first harmonic with a depth factor.
 */
#include "waves/wave_stokes3.hpp"

#include <cmath>

#include "platform/rounded_pi.hpp"
#include "waves/ramp.hpp"
#include "waves/wave_files.hpp"
#include "waves/wave_inputs.hpp"

namespace kelvo::waves {

Stokes3State stokes3_state;

namespace {

constexpr float kPi = rounded_pi::kPi;

// The position is projected on the heading's unit vector, so points on a line across the heading
// share one phase.
float phase(const Point& p, float t) {
  const Stokes3State& s = stokes3_state;
  return s.stokes3_k * (p[0] * s.stokes3_cos + p[1] * s.stokes3_sin) - s.stokes3_omega * t;
}

// exp(k z), with z = 0 above the mean level when WAVE_Z is on
float depth_factor(float z) {
  const float zc = (sea_module.WAVE_Z && z > 0.0f) ? 0.0f : z;
  return std::exp(stokes3_state.stokes3_k * zc);
}

// the first-order velocity for the factor E and phase th
void first_order_velocity(float e, float th, float (&vel)[3]) {
  const Stokes3State& s = stokes3_state;
  // (0 before the set-up and the first ramp)
  const float amp = s.stokes3_ramped_amplitude == 0.0f ? 0.0f : s.stokes3_ramped_amplitude / s.stokes3_omega * e;
  const float c = std::cos(th), sn = std::sin(th);
  vel[0] = s.stokes3_k * s.stokes3_cos * amp * c;
  vel[1] = s.stokes3_k * s.stokes3_sin * amp * c;
  vel[2] = s.stokes3_k * amp * sn;
}

}  // namespace

float stokes3_wavenumber(float omega, float a) {
  const float w2 = omega * omega;
  // The closed form below divides by a, so zero amplitude needs its own case.
  if (a == 0.0f) return w2;
  // The two cube roots nearly cancel for a small amplitude: in single precision the root
  // would lose one digit for every factor of ten in a below 0.1, so it is formed in double.
  const double ad = a, w2d = w2;
  // With y = k a and q = a w^2 the equation becomes y^3 + y = q, whose single real root Cardano's
  // formula gives. For a = 1 and w^2 = 2, x = sqrt(336) - 18 = 0.330, the cube roots are 1.264 and
  // 0.264, and k = 1.
  const double x = std::sqrt(81.0 * ad * ad * w2d * w2d + 12.0) - 9.0 * ad * w2d;
  return static_cast<float>((std::cbrt(2.0 / (3.0 * x)) - std::cbrt(x / 18.0)) / ad);
}

void get_waves_stokes3(const GetWavesStokes3Args& a) {
  Stokes3State& s = stokes3_state;
  s = Stokes3State();
  if (!detail::wave_file_given(a.iwave_file)) {
    s.stokes3_heading = a.heading;
    s.stokes3_amplitude = a.amplitude;
    s.stokes3_omega = a.omega;
    s.stokes3_cos = std::cos(a.heading);
    s.stokes3_sin = std::sin(a.heading);
  } else {
    const detail::RegularWaveRecord r =
        detail::read_regular_wave_record(a.listing, a.wave_unit, a.iwave_file, a.mode, a.grav, a.alength);
    s.stokes3_period = r.period;
    s.stokes3_heading = r.heading_deg;
    s.stokes3_cos = std::cos(r.heading_deg * kPi / 180.0f);
    s.stokes3_sin = std::sin(r.heading_deg * kPi / 180.0f);
    s.stokes3_omega = r.omega;
    s.stokes3_amplitude = r.amplitude;
  }
  // Solved once with the full amplitude, after both branches; the ramp leaves k alone, so the wave
  // length stays fixed while the wave grows.
  s.stokes3_k = stokes3_wavenumber(s.stokes3_omega, s.stokes3_amplitude);
}

int get_waves_stokes3_setup(const GetWavesArgs& a) {
  const WaveInputs& in = a.inp;
  get_waves_stokes3({in.BETA(1), in.AMPLTD(1), a.omega(1), in.GRAV, in.ALENGTH, in.IWAVE_FILE, a.wave_unit,
                     a.listing, in.MODE});
  return 0;
}

bool iwave_present_stokes3() { return true; }
int iwave_prelim_stokes3() { return 0; }

void iwave_ramp_stokes3(int ismooth, float t, float t_ramp) {
  Stokes3State& s = stokes3_state;
  const float r = detail::ramp_factor(ismooth, t, t_ramp);
  s.stokes3_ramped_amplitude = r * s.stokes3_amplitude;
}

float iwave_elev_stokes3(const Point& p, float t) {
  const float k = stokes3_state.stokes3_k, a = stokes3_state.stokes3_ramped_amplitude;
  const float th = phase(p, t);
  // For k = 1 and a = 0.1 the crest is 0.1 + 0.005 + 0.000375 = 0.105375 and the trough -0.095375:
  // the even harmonic lifts both.
  return a * std::cos(th) + 0.5f * k * a * a * std::cos(2.0f * th) + 0.375f * k * k * a * a * a * std::cos(3.0f * th);
}

void iwave_surf_stokes3(float x, float y, float& eta, float (&slope)[2], float (&vel)[3], float t) {
  const Stokes3State& s = stokes3_state;
  const Point p = {x, y, 0.0f};
  const float k = s.stokes3_k, a = s.stokes3_ramped_amplitude;
  const float th = phase(p, t);
  eta = iwave_elev_stokes3(p, t);
  // Differentiating harmonic n brings a factor n, hence 0.5 * 2 = 1 and 0.375 * 3 = 1.125; the
  // common factor k follows with the heading.
  const float sl = a * std::sin(th) + k * a * a * std::sin(2.0f * th) + 1.125f * k * k * a * a * a * std::sin(3.0f * th);
  slope[0] = -sl * k * s.stokes3_cos;
  slope[1] = -sl * k * s.stokes3_sin;
  // The factor 1 is exp(k z) at z = 0, so the velocity belongs to the mean level, not to the
  // height eta.
  first_order_velocity(1.0f, th, vel);
}

float iwave_phi_stokes3(const Point& p, float t) {
  const Stokes3State& s = stokes3_state;
  if (s.stokes3_ramped_amplitude == 0.0f) return 0.0f;
  return s.stokes3_ramped_amplitude / s.stokes3_omega * depth_factor(p[2]) * std::sin(phase(p, t));
}

float iwave_phit_stokes3(const Point& p, float t) {
  return -stokes3_state.stokes3_ramped_amplitude * depth_factor(p[2]) * std::cos(phase(p, t));
}

void iwave_vel_stokes3(float (&vel)[3], const Point& p, float t) {
  first_order_velocity(depth_factor(p[2]), phase(p, t), vel);
}

void iwave_acc_stokes3(float (&acc)[3], const Point& p, float t) {
  const Stokes3State& s = stokes3_state;
  const float th = phase(p, t);
  // The time derivative's factor omega cancels the division by omega in the velocity, so no zero
  // guard is needed here.
  const float ae = s.stokes3_k * s.stokes3_ramped_amplitude * depth_factor(p[2]);
  acc[0] = s.stokes3_cos * ae * std::sin(th);
  acc[1] = s.stokes3_sin * ae * std::sin(th);
  acc[2] = -ae * std::cos(th);
}

void iwave_dphidt_stokes3(const Point& p, float& phit, float (&vel)[3], float t) {
  phit = iwave_phit_stokes3(p, t);
  iwave_vel_stokes3(vel, p, t);
}

}  // namespace kelvo::waves
