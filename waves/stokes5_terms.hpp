#pragma once
// Depth functions of the fifth-order Stokes wave, each from the one exponential exp(-kd).
#include <cmath>

namespace kelvo::waves {

// The elevation and dispersion terms of the height-period form (expansion parameter lambda).
struct Stokes5DepthTerms {
  float s = 0;      // sech^2 kd
  float sigma = 0;  // tanh kd
  float b33 = 0, b35 = 0, b55 = 0, c1 = 0, c2 = 0;
};

inline Stokes5DepthTerms stokes5_depth_terms(float kd) {
  Stokes5DepthTerms t;
  const float e = std::exp(-kd);
  const float sech = 2.0f * e / (1.0f + e * e);
  const float sg = 1.0f - 2.0f * e * e / (1.0f + e * e);
  const float s = sech * sech;
  t.s = s, t.sigma = sg;
  const float s2 = s * s, s3 = s2 * s, s4 = s3 * s, s5 = s4 * s, s6 = s5 * s, s7 = s6 * s, s8 = s7 * s;
  const float g2 = sg * sg, g4 = g2 * g2, g6 = g4 * g2, g10 = g6 * g4, g12 = g6 * g6;
  t.b33 = 3.0f * (8.0f + s3) / (64.0f * g6);
  t.b35 = (88128.0f - 208224.0f * s + 70848.0f * s2 + 54000.0f * s3 - 21816.0f * s4 + 6264.0f * s5 - 54.0f * s6 -
           81.0f * s7) /
          (12288.0f * g12 * (6.0f - s));
  t.b55 = (192000.0f - 262720.0f * s + 83680.0f * s2 + 20160.0f * s3 - 7280.0f * s4 + 7160.0f * s5 - 1800.0f * s6 -
           1050.0f * s7 + 225.0f * s8) /
          (12288.0f * g10 * (6.0f - s) * (8.0f - 11.0f * s + 3.0f * s2));
  t.c1 = (1.0f - s + 1.125f * s2) / g4;
  t.c2 = (3840.0f - 4096.0f * s - 2592.0f * s2 - 1008.0f * s3 + 5944.0f * s4 - 1830.0f * s5 + 147.0f * s6) /
         (512.0f * g10 * (6.0f - s));
  return t;
}

// c = (C0 + C2 eps^2 + C4 eps^4) / sqrt(k) in the steepness form; beyond kd = 10 the deep-water
// values 1, 1/2, 1/8.
struct Stokes5Dispersion {
  float c0 = 1.0f, c2 = 0.5f, c4 = 0.125f;
};

inline Stokes5Dispersion stokes5_dispersion(float kd) {
  Stokes5Dispersion c;
  if (kd > 10.0f) return c;
  const float q = std::exp(-kd);
  const float th = 1.0f - 2.0f * q * q / (q * q + 1.0f);
  const float q2 = q * q;
  const float s = 2.0f * q2 / (q2 * q2 + 1.0f);
  const float s2 = s * s, s3 = s2 * s, s4 = s3 * s, s5 = s4 * s;
  const float om = 1.0f - s, om2 = om * om, om5 = om2 * om2 * om;
  c.c0 = std::sqrt(th);
  c.c2 = c.c0 * (2.0f + 7.0f * s2) / (4.0f * om2);
  c.c4 = c.c0 * (4.0f + 32.0f * s - 116.0f * s2 - 400.0f * s3 - 71.0f * s4 + 146.0f * s5) / (32.0f * om5);
  return c;
}

}  // namespace kelvo::waves
