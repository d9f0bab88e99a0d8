/*
 * Sums deep-water wave systems, reaching the components of each heading by complex products in
 * place of one exponential per component. get_waves_dir fills dir_state from the file,
 * iwave_ramp_dir sets amp from the full amplitudes, and iwave_update_dir turns amp and the time
 * into four complex tables. The point functions take no time: they sum those tables through
 * for_each_system, so a new time or ramp shows only after another update.
 */
#include "waves/wave_dir.hpp"

#include <algorithm>
#include <cmath>

#include "platform/rounded_pi.hpp"
#include "services/open_input.hpp"
#include "waves/ramp.hpp"
#include "waves/wave_files.hpp"
#include "waves/wave_inputs.hpp"

namespace kelvo::waves {

DirState dir_state;

namespace {

using cf = std::complex<float>;

// Which tables a sum takes.
enum Table { kEtaT, kPhiT, kKetaT, kKphiT };

// The sums S_s of the four tables at Z = z + i X_s, handed to visit(s, sums) system by system.
template <class Visit>
void for_each_system(float x, float y, float z, Visit&& visit) {
  const DirState& s = dir_state;
  for (int sys = 1; sys <= s.nsys; ++sys) {
    const int ns = s.ncomp(sys);
    if (ns <= 0) continue;  // an empty system adds nothing
    const float X = x * s.cos_beta(sys) + y * s.sin_beta(sys);
    const cf Z(z, X);
    cf sum[4] = {};
    cf e = std::exp(s.wavenum1(sys) * Z);
    // Each pointer starts at component 1 of the system's column and is then indexed from 0, which
    // relies on the first array index being contiguous in memory.
    const cf* tables[4] = {&s.c_eta(1, sys), &s.c_phi(1, sys), &s.c_keta(1, sys), &s.c_kphi(1, sys)};
    if (ns == 1) {
      // one component: summed directly at omega1
      for (int q = 0; q < 4; ++q) sum[q] = tables[q][0] * e;
    } else {
      // g is the ratio between neighbouring components and h the constant ratio between successive
      // values of g. With omega1 = 1 and domega = 0.5 the wave numbers are 1, 2.25 and 4: the
      // first step is 1.25 = (2 + 0.5) * 0.5, the next 1.75, and they differ by 0.5 = 2 * 0.5 *
      // 0.5.
      cf g = std::exp(s.dwavenum1(sys) * Z);
      const cf h = std::exp(s.ddwavenum(sys) * Z);
      for (int j = 1; j <= ns - 2; ++j) {
        for (int q = 0; q < 4; ++q) sum[q] += tables[q][j - 1] * e;
        e = e * g;
        g = g * h;
      }
      // The loop leaves e at component ns - 1 and g as the step to component ns, so the last two
      // are added here. With ns = 2 the loop does not run and these two are the whole sum.
      const cf eg = e * g;
      for (int q = 0; q < 4; ++q) sum[q] += tables[q][ns - 2] * e + tables[q][ns - 1] * eg;
    }
    visit(sys, sum);
  }
}

// With WAVE_Z set, a point above the mean level takes the value at z = 0, which keeps exp(k z)
// from growing with height.
float point_z(float z) { return (sea_module.WAVE_Z && z > 0.0f) ? 0.0f : z; }

void velocity(float x, float y, float z, float (&vel)[3]) {
  vel[0] = vel[1] = vel[2] = 0.0f;
  for_each_system(x, y, z, [&](int sys, const cf (&sum)[4]) {
    // An x or y derivative of exp(k Z) brings the factor i k times the direction cosine, and the
    // real part of i S is -Im S. The z derivative brings k alone, hence the plain real part.
    vel[0] -= dir_state.cos_beta(sys) * sum[kKphiT].imag();
    vel[1] -= dir_state.sin_beta(sys) * sum[kKphiT].imag();
    vel[2] += sum[kKphiT].real();
  });
}

}  // namespace

void get_waves_dir(int file_unit, int listing, std::string_view iwave_file, float grav, float alength, int mode) {
  DirState& s = dir_state;
  s = DirState();
  services::OPEN_INPUT_FILES(listing, file_unit, iwave_file, "formatted");
  detail::WaveFileReader in{file_unit, listing, detail::trimmed_name(iwave_file)};
  // first pass: the first value of every record, for the counts
  int m = 0, nmax = 0;
  in.read_record("the number of wave systems", m);
  for (int sys = 1; sys <= m; ++sys) {
    float heading = 0, ta = 0, a = 0;
    int ns = 0;
    in.read_record("the heading of a wave system", heading);
    in.read_record("the two periods of a wave system", ta);
    in.read_record("the number of components of a wave system", ns);
    nmax = std::max(nmax, ns);
    for (int j = 1; j <= ns; ++j) in.read_record("amplitude and phase of a component", a);
  }
  in.rewind();
  in.read_record("the number of wave systems", m);
  const int ms = std::max(m, 0);
  s.nsys = m;
  s.nmax = nmax;
  s.ncomp.resize(ms);
  for (auto* arr : {&s.cos_beta, &s.sin_beta, &s.omega1, &s.domega, &s.wavenum1, &s.dwavenum1, &s.ddwavenum})
    arr->resize(ms);
  for (auto* arr : {&s.amp_full, &s.amp, &s.phase_rad}) arr->resize(nmax, ms);
  for (auto* arr : {&s.c_eta, &s.c_phi, &s.c_keta, &s.c_kphi}) arr->resize(nmax, ms);
  s.amp_full_set = true;
  // seconds and metres into the solver's time and length units
  const float root_g = std::sqrt(grav / alength);
  for (int sys = 1; sys <= m; ++sys) {
    float heading = 0, ta = 0, tb = 0;
    int ns = 0;
    in.read_record("the heading of a wave system", heading);
    if (mode >= 1) heading = 90.0f;
    const float beta = heading * rounded_pi::kPi / 180.0f;
    s.cos_beta(sys) = std::cos(beta);
    s.sin_beta(sys) = std::sin(beta);
    in.read_record("the two periods of a wave system", ta, tb);
    // With grav = 10 and alength = 1000 the factor is 0.1, so 10 s becomes 1. Gravity is 1 in
    // these units, which is why the wave number below is omega squared.
    ta *= root_g;
    tb *= root_g;
    in.read_record("the number of components of a wave system", ns);
    s.ncomp(sys) = ns;
    // tb gives the first frequency and ta the last: tb = 2 pi and ta = pi in solver time with ns =
    // 3 give w1 = 1 and dw = 0.5.
    const float w1 = rounded_pi::kTwoPi / tb;
    // a system of fewer than two components has no frequency step: its component sits at omega1
    const float dw = ns >= 2 ? (rounded_pi::kTwoPi / ta - w1) / static_cast<float>(ns - 1) : 0.0f;
    s.omega1(sys) = w1;
    s.domega(sys) = dw;
    s.wavenum1(sys) = w1 * w1;
    s.ddwavenum(sys) = 2.0f * dw * dw;
    s.dwavenum1(sys) = (2.0f * w1 + dw) * dw;
    for (int j = 1; j <= ns; ++j) {
      float a = 0, ph = 0;
      in.read_record("amplitude and phase of a component", a, ph);
      if (mode >= 4 && mode <= 6) a = a * rounded_pi::kPi / 180.0f;
      else a = a / alength;
      s.amp_full(j, sys) = a;
      s.phase_rad(j, sys) = ph * rounded_pi::kPi / 180.0f;
    }
  }
  in.close();
}

void iwave_ramp_dir(int flag, float t, float t_ramp) {
  DirState& s = dir_state;
  detail::apply_ramp(flag, t, t_ramp, s.amp_full, s.amp_full_set, s.amp);
}

void iwave_update_dir(float t) {
  DirState& s = dir_state;
  // Returning here leaves the tables of the previous update in place.
  if (s.amp.size() < s.amp_full.size()) return;  // released by a ramp without a set-up
  for (int sys = 1; sys <= s.nsys; ++sys) {
    for (int j = 1; j <= s.ncomp(sys); ++j) {
      const float w = static_cast<float>(j - 1) * s.domega(sys) + s.omega1(sys);
      // Time enters as a rotation by -t w, so a time derivative multiplies a table entry by -i w.
      // The potential -i a / w then becomes -a, which is why iwave_phit_dir can use the elevation
      // table.
      const float th = s.phase_rad(j, sys) - t * w;
      const float r = s.amp(j, sys);
      const float c = std::cos(th), sn = std::sin(th);
      s.c_eta(j, sys) = cf(r * c, r * sn);
      s.c_phi(j, sys) = cf(r * sn / w, -(r * c / w));
      s.c_keta(j, sys) = cf(w * w * (r * c), w * w * (r * sn));
      s.c_kphi(j, sys) = cf(w * (r * sn), -(w * (r * c)));
    }
  }
}

int iwave_prelim_dir() { return 0; }

bool iwave_present_dir() {
  for (int sys = 1; sys <= dir_state.nsys; ++sys)
    if (dir_state.ncomp(sys) >= 1) return true;
  return false;
}

float iwave_phi_dir(const float (&p)[3]) {
  float phi = 0;
  for_each_system(p[0], p[1], point_z(p[2]), [&](int, const cf (&sum)[4]) { phi += sum[kPhiT].real(); });
  return phi;
}

float iwave_elev_dir(float x, float y) {
  float eta = 0;
  for_each_system(x, y, 0.0f, [&](int, const cf (&sum)[4]) { eta += sum[kEtaT].real(); });
  return eta;
}

float iwave_phit_dir(const float (&p)[3]) {
  float phit = 0;
  for_each_system(p[0], p[1], point_z(p[2]), [&](int, const cf (&sum)[4]) { phit -= sum[kEtaT].real(); });
  return phit;
}

void iwave_surf_dir(float x, float y, float& eta, float (&slope)[2], float (&vel)[3]) {
  eta = 0, slope[0] = slope[1] = 0, vel[0] = vel[1] = vel[2] = 0;
  for_each_system(x, y, 0.0f, [&](int sys, const cf (&sum)[4]) {
    eta += sum[kEtaT].real();
    slope[0] -= dir_state.cos_beta(sys) * sum[kKetaT].imag();
    slope[1] -= dir_state.sin_beta(sys) * sum[kKetaT].imag();
    vel[0] -= dir_state.cos_beta(sys) * sum[kKphiT].imag();
    vel[1] -= dir_state.sin_beta(sys) * sum[kKphiT].imag();
    vel[2] += sum[kKphiT].real();
  });
}

void iwave_vel_dir(float (&vel)[3], const float (&p)[3]) { velocity(p[0], p[1], point_z(p[2]), vel); }

void iwave_acc_dir(float (&acc)[3], const float (&p)[3]) {
  acc[0] = acc[1] = acc[2] = 0.0f;
  for_each_system(p[0], p[1], point_z(p[2]), [&](int sys, const cf (&sum)[4]) {
    // The time derivative turns the velocity table -i w a into -w^2 a, which is minus c_keta, so
    // the signs are opposite to those in velocity.
    acc[0] += dir_state.cos_beta(sys) * sum[kKetaT].imag();
    acc[1] += dir_state.sin_beta(sys) * sum[kKetaT].imag();
    acc[2] -= sum[kKetaT].real();
  });
}

void iwave_dphidt_dir(const float (&p)[3], float& phit, float (&vel)[3]) {
  phit = iwave_phit_dir(p);
  iwave_vel_dir(vel, p);
}

}  // namespace kelvo::waves
