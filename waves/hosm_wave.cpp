/*
 * Connects the solver to a single HOSM wave-field object held in module state. Set-up builds that
 * object from the run's inputs, lists its metadata and derives the unit factors; the evaluation
 * functions then go through the object and those factors. Set-up must therefore come first, and an
 * update must precede evaluations at a new time, because the object answers for its last updated
 * time. The ramp factor is stored apart from the object and applied to results as they are
 * returned.
 */
#include "waves/hosm_wave.hpp"

#include <cmath>
#include <string>

#include "platform/rounded_pi.hpp"
#include "platform/stop.hpp"
#include "waves/get_waves.hpp"
#include "waves/hosm_factory.hpp"
#include "waves/iwave_messages.hpp"
#include "waves/ramp.hpp"
#include "waves/wave_files.hpp"
#include "waves/wave_inputs.hpp"

namespace kelvo::waves {

HosmWaveModule hosm_wave;

namespace {

using detail::list_line;
using detail::text_line;

// Valid only after get_waves_hosm has filled hosm_obj; the pointer starts out null and is
// dereferenced here as it is.
HOSM_SWD& obj() { return *hosm_wave.hosm_obj; }
const HosmScales& sc() { return hosm_wave.hosm_scales; }

float lx(float v) { return v * sc().length; }

// The ramp is already included in out, so callers must not multiply by it again.
void vec_out(const HosmVec& v, float scale, float (&out)[3]) {
  for (int k = 0; k < 3; ++k) out[k] = v[k] * scale * sc().ramp;
}

}  // namespace

void get_waves_hosm(const HosmWaveArgs& a) {
  const int lis = a.listing;
  const float beta_deg = a.beta * 180.0f / rounded_pi::kPi;
  const std::string file = detail::trimmed_name(a.iwave_file);
  // Refused before allocation, so the message names the missing input rather than a file that
  // cannot be opened.
  if (file == "0" || file.empty()) {
    list_line(lis, "ERROR: swd-file for HOSM coefficients is not specified");
    STOP_PROGRAM(0);
  }
  HosmAllocateOptions o;
  o.rho = a.density, o.nx_request = a.nx, o.ny_request = a.ny, o.impl_request = a.impl;
  hosm_swd_allocate(hosm_wave.hosm_obj, a.iwave_file, a.x0, a.y0, a.t0, beta_deg, o);
  HosmInfo info;
  obj().hosm_get_info(info);
  text_line(lis, "");
  list_line(lis, std::string(68, '-'));
  list_line(lis, "INFO: HOSM wave metadata:");
  text_line(lis, "");
  list_line(lis, "HOSM program                                   = ", info.prog);
  list_line(lis, "SWD file                                       = ", file);
  list_line(lis, "HOSM file created                              = ", info.date);
  list_line(lis, "Requested HOSM implementation (impl_swd)       = ", a.impl);
  list_line(lis, "Order of HOSM expansion                        = ", info.order);
  list_line(lis, "Origo Kelvo earth in SWD system (x-pos)        = ", a.x0);
  list_line(lis, "Origo Kelvo earth in SWD system (y-pos)        = ", a.y0);
  list_line(lis, "Time_kelvo = Time_SWD + t0_hosm,       t0_hosm = ", a.t0);
  list_line(lis, "Angle between Kelvo and HOSM x-axis (deg)      = ", beta_deg);
  // A negative depth stands for infinite depth, as in HOSM_swd_1d, which then takes tanh_dkd as 1.
  if (info.depth > 0.0f)
    list_line(lis, "Water depth defined in swd                     = ", info.depth);
  else
    list_line(lis, "Water depth defined in swd                     = infinite");
  // In seconds, not solver time, with t0 already subtracted: 101 steps of 0.5 s and t0 = 10 s give
  // just under 40 s.
  list_line(lis, "Maximum Kelvo simulation time in swd               = ", info.tmax);
  list_line(lis, "Time step swd file                             = ", info.dt);
  list_line(lis, "Number of spectral components x-dir (swd file) = ", info.nx);
  list_line(lis, "Number of spectral components y-dir (swd file) = ", info.ny);
  list_line(lis, "Number of spectral components x-dir (Kelvo)    = ", info.nx_use);
  list_line(lis, "Number of spectral components y-dir (Kelvo)    = ", info.ny_use);
  list_line(lis, "Shortest wave length                           = ", info.shortest);
  list_line(lis, "Longest wave length                            = ", info.longest);
  list_line(lis, std::string(68, '-'));
  text_line(lis, "");
  // No duration check: a time beyond the file's data stops the run inside update_time.
  HosmScales& k = hosm_wave.hosm_scales;
  const float L = a.alength, g = a.grav;
  // Needs positive L and g. With L = 100 and g = 9.81, time is about 3.19, so solver time 2
  // becomes about 6.39 s, and a 5 m elevation becomes 0.05.
  k.length = L, k.inv_length = 1.0f / L, k.time = std::sqrt(L / g);
  k.phi = 1.0f / (L * std::sqrt(g * L)), k.phit = 1.0f / (g * L), k.vel = 1.0f / std::sqrt(g * L), k.acc = 1.0f / g;
  k.beta_deg = beta_deg, k.t0 = a.t0;
}

// ---------------------------------------------------------------------------------------------
// The operations

bool iwave_present_hosm() { return true; }

void iwave_ramp_hosm(int flag, float t, float t_ramp) {
  // Takes effect at the next evaluation without a new update, since the stored amplitudes are
  // never ramped.
  hosm_wave.hosm_scales.ramp = detail::ramp_factor(flag, t, t_ramp);
}

int iwave_prelim_hosm() { return 0; }

// The object adds t0 itself, so only the scaling belongs here. Time may fall back within the file
// interval now in use, but a request before that interval stops the run.
void iwave_update_hosm(float t) { obj().update_time(t * sc().time); }

float iwave_phi_hosm(const Point& p, float) {
  return obj().phi(lx(p[0]), lx(p[1]), lx(p[2])) * sc().phi * sc().ramp;
}

float iwave_elev_hosm(const Point& p, float) { return obj().elev(lx(p[0]), lx(p[1])) * sc().inv_length * sc().ramp; }

void iwave_vel_hosm(float (&vel)[3], const Point& p, float) {
  vec_out(obj().grad_phi(lx(p[0]), lx(p[1]), lx(p[2])), sc().vel, vel);
}

void iwave_acc_hosm(float (&acc)[3], const Point& p, float) {
  vec_out(obj().acc_euler(lx(p[0]), lx(p[1]), lx(p[2])), sc().acc, acc);
}

float iwave_phit_hosm(const Point& p) {
  return obj().phi_t(lx(p[0]), lx(p[1]), lx(p[2])) * sc().phit * sc().ramp;
}

void iwave_dphidt_hosm(const Point& p, float t, float& phit, float (&vel)[3]) {
  phit = iwave_phit_hosm(p);
  iwave_vel_hosm(vel, p, t);
}

void iwave_gradelev_hosm(float x, float y, float (&slope)[2]) {
  const HosmVec v = obj().grad_elev(lx(x), lx(y));
  // A slope is metres per metre, so it needs the ramp but no unit factor.
  slope[0] = v[0] * sc().ramp;
  slope[1] = v[1] * sc().ramp;
}

void iwave_surf_hosm(float x, float y, float& eta, float (&slope)[2], float (&vel)[3], float t) {
  // Velocity is taken at the still-water level z = 0, not at the elevation eta.
  const Point p0 = {x, y, 0.0f};
  eta = iwave_elev_hosm(p0, t);
  iwave_gradelev_hosm(x, y, slope);
  iwave_vel_hosm(vel, p0, t);
}

// Asks the object directly because iwave_phit_hosm and iwave_elev_hosm already include the ramp,
// which would then be applied twice. With terms -0.03 and 0.05 and a ramp of 0.5 the result is
// 0.01.
float iwave_phieta_hosm(const Point& p, float) {
  // both terms in solver units, as the regular-wave models give them
  const float phit = obj().phi_t(lx(p[0]), lx(p[1]), lx(p[2])) * sc().phit;
  const float eta = obj().elev(lx(p[0]), lx(p[1])) * sc().inv_length;
  return (phit + eta) * sc().ramp;
}

// ---------------------------------------------------------------------------------------------
// Set-up

int hosm_wave_setup(const GetWavesArgs& ga) {
  const WaveInputs& in = ga.inp;
  HosmWaveArgs a;
  a.beta = in.BETA(1);
  a.nx = in.NX_HOSM, a.ny = in.NY_HOSM;
  a.x0 = in.X0_HOSM, a.y0 = in.Y0_HOSM, a.t0 = in.T0_HOSM;
  a.iwave_file = in.IWAVE_FILE;
  a.listing = ga.listing;
  a.grav = in.GRAV, a.alength = in.ALENGTH, a.density = in.DENSITY;
  a.impl = in.IMPL_HOSM;
  get_waves_hosm(a);
  // Reached only on success, as a refusal stops the run instead of returning a code.
  return 0;
}

}  // namespace kelvo::waves
