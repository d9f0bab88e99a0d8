// The operations of the stream-function wave: finite Fourier series in the phase along the
// heading with hyperbolic depth factors, times the ramp factor.
#include <cmath>

#include "platform/rounded_pi.hpp"
#include "waves/wave_stream.hpp"

namespace kelvo::waves {

namespace {

// The sums over the harmonics at phase X and height z (single precision, unramped).
struct Sums {
  float u = 0, w = 0;    // velocity along the heading, vertical velocity
  float uz = 0, wz = 0;  // their z derivatives
  float ut = 0, wt = 0;  // their local time derivatives
  float phit = 0;        // time derivative of the potential
};

float phase(float x, float y, float t) {
  const IwaveStream& s = iwave_stream;
  return x * s.cos_heading + y * s.sin_heading - s.phase_speed * t;
}

// The harmonics come from one sine-cosine and one exponential per point: cos and sin of
// a_j X by the rotation recurrence, cosh and sinh of a_j (z + d) from the powers of
// e^{k (z + d)}.
Sums sums(float X, float z) {
  const IwaveStream& s = iwave_stream;
  Sums r;
  const int n = s.npsi - 1;
  if (n < 1) return r;
  const float c = s.phase_speed, k = s.wave_number;
  const float c1 = std::cos(k * X), s1 = std::sin(k * X);
  const float e1 = std::exp(k * (z + s.depth)), ei1 = 1.0f / e1;
  float cj = c1, sj = s1, ej = e1, eij = ei1;
  for (int j = 1; j <= n; ++j) {
    const float a = static_cast<float>(j) * k;
    const float C = 0.5f * (ej + eij), S = 0.5f * (ej - eij);
    const float pa = s.psicofs(j) * a, pa2 = pa * a;
    r.u -= pa * C * cj;
    r.w -= pa * S * sj;
    r.uz -= pa2 * S * cj;
    r.wz -= pa2 * C * sj;
    r.ut -= c * pa2 * C * sj;
    r.wt += c * pa2 * S * cj;
    r.phit += pa * c * C * cj;
    const float cn = cj * c1 - sj * s1;
    sj = sj * c1 + cj * s1;
    cj = cn;
    ej *= e1;
    eij *= ei1;
  }
  return r;
}

float elevation(float X) {
  const IwaveStream& s = iwave_stream;
  float e = 0.0f;
  for (int m = 1; m <= s.neta; ++m) e += s.etacofs(m) * std::cos(static_cast<float>(m - 1) * s.wave_number * X);
  return e;
}

void along_heading(float h, float v, float r, float (&out)[3]) {
  const IwaveStream& s = iwave_stream;
  out[0] = r * s.cos_heading * h;
  out[1] = r * s.sin_heading * h;
  out[2] = r * v;
}

}  // namespace

bool iwave_present_stream() { return true; }
int iwave_prelim_stream() { return 0; }

void iwave_ramp_stream(int ismooth, float t, float t_ramp) {
  iwave_stream.stream_ramp =
      (ismooth == 1 && t < t_ramp) ? 0.5f * (1.0f - std::cos(rounded_pi::kPi * t / t_ramp)) : 1.0f;
}

float iwave_elev_stream(const Point& p, float t) {
  return iwave_stream.stream_ramp * elevation(phase(p[0], p[1], t));
}

void iwave_gradelev_stream(float x, float y, float t, float (&slope)[2]) {
  const IwaveStream& s = iwave_stream;
  const float X = phase(x, y, t);
  float g = 0.0f;
  for (int m = 2; m <= s.neta; ++m) {
    const float a = static_cast<float>(m - 1) * s.wave_number;
    g -= a * s.etacofs(m) * std::sin(a * X);
  }
  slope[0] = s.stream_ramp * s.cos_heading * g;
  slope[1] = s.stream_ramp * s.sin_heading * g;
}

void iwave_surf_stream(float x, float y, float& eta, float (&slope)[2], float (&vel)[3], float t) {
  const Point p = {x, y, 0.0f};
  eta = iwave_elev_stream(p, t);
  iwave_gradelev_stream(x, y, t, slope);
  iwave_vel_stream(vel, p, t);
}

void iwave_vel_stream(float (&vel)[3], const Point& p, float t) {
  const Sums s = sums(phase(p[0], p[1], t), p[2]);
  along_heading(s.u, s.w, iwave_stream.stream_ramp, vel);
}

void iwave_dvel_stream(float (&dvel)[3], const Point& p, float t) {
  const Sums s = sums(phase(p[0], p[1], t), p[2]);
  along_heading(s.uz, s.wz, iwave_stream.stream_ramp, dvel);
}

void iwave_acc_stream(float (&acc)[3], const Point& p, float t) {
  const Sums s = sums(phase(p[0], p[1], t), p[2]);
  along_heading(s.ut, s.wt, iwave_stream.stream_ramp, acc);
}

float iwave_phizz_stream(const Point& p, float t) {
  return iwave_stream.stream_ramp * sums(phase(p[0], p[1], t), p[2]).wz;
}

float iwave_phixx_stream(const Point& p, float t) { return -iwave_phizz_stream(p, t); }

float iwave_phit_stream(const Point& p, float t) {
  return iwave_stream.stream_ramp * sums(phase(p[0], p[1], t), p[2]).phit;
}

void iwave_dphidt_stream(const Point& p, float t, float& phit, float (&vel)[3]) {
  const Sums s = sums(phase(p[0], p[1], t), p[2]);
  phit = iwave_stream.stream_ramp * s.phit;
  along_heading(s.u, s.w, iwave_stream.stream_ramp, vel);
}

float iwave_phieta_stream(const Point& p, float t) {
  const float X = phase(p[0], p[1], t);
  return iwave_stream.stream_ramp * (sums(X, p[2]).phit + elevation(X));
}

void stream_series(float x, float y, float z, float& eta, float (&acc)[3], float (&vel)[3], float& dphidt, float t) {
  const float X = phase(x, y, t);
  eta = elevation(X);
  const Sums s = sums(X, z);
  along_heading(s.u, s.w, 1.0f, vel);
  along_heading(s.ut, s.wt, 1.0f, acc);
  dphidt = s.phit;
}

}  // namespace kelvo::waves
