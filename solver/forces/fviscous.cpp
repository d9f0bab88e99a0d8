/*
 * Computes the viscous damping force on modes 1 to 6 and the extra damping of the start-up ramp.
 * Both turn stiffness and mass into a critical damping 2 sqrt(k m) and take a given fraction of
 * it. They share T_NATURAL: FVISCOUS stores the roll and pitch periods there and
 * startup_damping_force reads them back as target periods.
 */
#include "solver/forces/fviscous.hpp"

#include <cmath>

#include "platform/fio.hpp"
#include "platform/rounded_pi.hpp"
#include "platform/stop.hpp"

namespace kelvo::solver {

namespace {

constexpr float kPi = rounded_pi::kPi;
constexpr float kTwoPi = rounded_pi::kTwoPi;

// b = fraction times critical damping 2 sqrt(k m), when k m is positive.
float critical_fraction(float fraction, float k, float m) {
  // With fraction 0.05, k = 4 and m = 9 the result is 0.05 * 2 * 6 = 0.6. A product of 0 or less
  // gives 0 instead of the root of a negative number.
  const float km = k * m;
  return km > 0.0f ? fraction * 2.0f * std::sqrt(km) : 0.0f;
}

}  // namespace

void FVISCOUS(ForceContext& c, ForceModule& f) {
  auto& in = c.items;
  for (int i = 1; i <= c.nmot; ++i) f.FV(i) = 0.0f;
  if (in.MODE != 0) return;

  const bool anchors = in.MOR_TOPSEL > 0;
  auto K = [&](int i, int j) { return anchors ? c.anchor_stiffness(i, j) : 0.0f; };
  auto R = [&](int i, int j) { return c.add_rest(i, j); };
  const auto& Kh = c.restoring;
  const float V = c.displaced_volume;

  // Height = total roll stiffness over displaced volume, less ZCG: stiffness 12, volume 4 and ZCG
  // 2 give 1.
  const float gmt = (K(4, 4) + R(4, 4) + Kh(4, 4)) / V - in.ZCG;
  const float gml = (K(5, 5) + R(5, 5) + Kh(5, 5)) / V - in.ZCG;
  if ((gmt < 0.0f && in.MFFB(4) == 1) || (gml < 0.0f && in.MFFB(5) == 1)) {
    {
      fio::Writer w(c.lis, "*");
      w << "ERROR: Error detected in FVISCOUS";
      (void)w.finish();
    }
    {
      fio::Writer w(c.lis, "*");
      w << "Transverse and longitudinal Metacentric height = " << gmt << gml;
      (void)w.finish();
    }
    STOP_PROGRAM(0);
  }

  auto m = [&](int i) { return c.mass(i, i) + c.added_mass(i, i); };
  // A height of exactly 0 has no natural period: the mode keeps the one it has.
  float troll = in.T_NATURAL(4), tpitch = in.T_NATURAL(5);
  // The absolute value is needed because a mode that is not free may pass the check with a
  // negative height.
  if (std::fabs(gmt) * V != 0.0f) troll = kTwoPi * std::sqrt(m(4) / (std::fabs(gmt) * V));
  if (std::fabs(gml) * V != 0.0f) tpitch = kTwoPi * std::sqrt(m(5) / (std::fabs(gml) * V));
  in.T_NATURAL(4) = troll;
  in.T_NATURAL(5) = tpitch;

  const float sr = in.VDAMP_NL * troll / kTwoPi;
  const float sp = in.VDAMPP_NL * tpitch / kTwoPi;

  float* b = f.damping_coef;
  b[0] = critical_fraction(in.DAMPCOF(1), R(1, 1) + K(1, 1), m(1));
  b[1] = critical_fraction(in.DAMPCOF(2), R(2, 2) + K(2, 2), m(2));
  b[2] = critical_fraction(in.DAMPCOF(3), R(3, 3) + K(3, 3) + Kh(3, 3), m(3));
  // The damping fraction grows with the roll rate through sr, so the force has a linear part and
  // one that goes with the square of the rate.
  b[3] = 2.0f * std::sqrt(std::fabs(gmt) * m(4) * V) * (in.VDAMP + in.DAMPCOF(4) + std::fabs(c.svel(5, 4)) * sr);
  b[4] = 2.0f * std::sqrt(std::fabs(gml) * m(5) * V) * (in.DAMPCOF(5) + in.VDAMPP + std::fabs(c.svel(5, 5)) * sp);
  b[5] = critical_fraction(in.DAMPCOF(6), R(6, 6) + K(6, 6), m(6));
  for (int i = 1; i <= 6; ++i) f.FV(i) = -b[i - 1] * c.svel(5, i);
}

float startup_taper(float t, float tr) {
  const float t0 = 0.7f * tr;
  if (t < t0) return 1.0f;
  if (t >= tr) return 0.0f;
  // With tr = 100 the fall starts at 70 and passes 0.5 at t = 85. The two returns above leave only
  // tr > 0 here, so the divisor is not 0.
  return 0.5f + 0.5f * std::cos(kPi * (t - t0) / (0.3f * tr));
}

void startup_damping_force(const ForceContext& c, ForceModule& f, int l) {
  const auto& in = c.items;
  for (int i = 1; i <= c.nmot; ++i) f.startup_damping(i) = 0.0f;
  const float tr = c.ramp_duration;
  if (in.ISMOOTH != 1 || !(c.t < tr)) return;
  const float r = startup_taper(c.t, tr);
  const bool anchors = in.MOR_TOPSEL > 0;
  for (int i = 1; i <= c.nmot; ++i) {
    const float m = c.mass(i, i) + c.added_mass(i, i);
    const float h = c.restoring(i, i);
    const float e = i <= 6 ? c.add_rest(i, i) : 0.0f;
    const float k = (i <= 6 && anchors) ? c.anchor_stiffness(i, i) : 0.0f;
    float a = 0.0f;
    if (in.T_NATURAL(i) > 0.01f) {
      const float w = kTwoPi / in.T_NATURAL(i);
      // a is the stiffness missing to reach the period in T_NATURAL, which makes h + e + k + a
      // equal to m w^2. For m = 10 and w = 1, P is 100 and the critical damping 20.
      a = m * w * w - h - e - k;
    }
    const float P = m * (h + e + k + a);
    // For a negative P there is no real root, and DAMPRAMP times the taper serves as the
    // coefficient itself.
    const float coef = P >= 0.0f ? in.DAMPRAMP(i) * r * 2.0f * std::sqrt(P) : in.DAMPRAMP(i) * r;
    f.startup_damping(i) = -coef * c.svel(l, i);
  }
}

}  // namespace kelvo::solver
