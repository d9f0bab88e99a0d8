// The adaptive rudder update: the next commanded angle of a rudder from the experiments of the
// adaptive trim, within ANGLE_DELTA of the present one.
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/rounded_pi.hpp"
#include "solver/regulators/autopilot.hpp"
#include "solver/regulators/autopilot_detail.hpp"
#include "solver/regulators/pilot_numerics.hpp"

namespace kelvo::solver {

namespace {

// Finds the next command of a rudder from logged experiments. update_rudder picks the method by
// their number: none repeats the last fit, one steps by ANGLE_DELTA, two to five fit the angle for
// a wanted yaw acceleration, and six or more predict the effect of 200 candidate angles and take
// the cheapest. The targets in RudderUpdateState are set while there are two to five experiments
// and reused afterwards, so that state must persist between calls.
constexpr int kCandidates = 200;
constexpr float kTwoPi = rounded_pi::kTwoPi;

// lsq_interpolate over the nexp experiments with the parameters `fields` (scales and target
// given) and the values `values`.
void interpolate_experiments(const UpdateRudderArgs& u, const Lmot& m, const std::vector<int>& fields,
                             const std::vector<float>& target, const std::vector<float>& scale,
                             const std::vector<int>& values, float* result) {
  const int n = m.nexp, np = static_cast<int>(fields.size()), nf = static_cast<int>(values.size());
  std::vector<float> x(static_cast<std::size_t>(n) * np), f(static_cast<std::size_t>(n) * nf);
  for (int i = 1; i <= n; ++i) {
    // One column per field and one row per experiment, the column-major layout lsq_interpolate
    // reads; target and scale must follow the order of fields.
    for (int l = 0; l < np; ++l) x[(i - 1) + static_cast<std::size_t>(l) * n] = m.exp(fields[l], i);
    for (int k = 0; k < nf; ++k) f[(i - 1) + static_cast<std::size_t>(k) * n] = m.exp(values[k], i);
  }
  lsq_interpolate(u.lis, n, np, nf, x.data(), f.data(), target.data(), scale.data(), result);
}

}  // namespace

// Builds four quadratics for cheapest_candidate: k and p rate drift and drift rate by the drift
// acceleration in P, g and s rate yaw and yaw rate by the yaw acceleration in Q. TDRIFT, DA and YA
// are divisors and must not be 0.
float choose_rudder_by_cost(const RudderCostArgs& a, const float* P, const float* Q, const float* c, int n) {
  const float D = 2.0f * a.h;
  // The horizon spans at least two intervals: with h = 5, D = 10, so TDRIFT = 100 gives tau = 100
  // and TDRIFT = 15 gives 20.
  const float tau = a.TDRIFT > 2.0f * D ? a.TDRIFT : 2.0f * D;
  const float omega = kTwoPi / a.TDRIFT;
  const float e = a.reference_drift - a.drift_end, v = a.drift_end_rate, psi = a.yaw_end, r = a.yaw_end_rate;
  const float T = a.target_yaw;
  const float F = (tau + D) * D + tau * tau, G = 3.0f * (tau + D) * (tau * tau + D * D);
  const float K = tau * (D * tau * F + D * D * D * D + tau * tau * tau * tau);
  const float DA2 = a.DA * a.DA, YA2 = a.YA * a.YA, DW2 = (a.DA * omega) * (a.DA * omega);
  const float YW2 = (a.YA * omega) * (a.YA * omega);
  const float k0 = tau * (6.0f * e * e - 4.0f * (tau + D) * e * v + F * v * v) / (12.0f * DA2);
  const float k1 = tau * (G * v - 5.0f * F * e) / (30.0f * DA2);
  const float k2 = K / (30.0f * DA2);
  const float p0 = tau * v * v / (2.0f * DW2), p1 = 2.0f * tau * (tau + D) * v / (3.0f * DW2);
  const float p2 = tau * F / (3.0f * DW2);
  const float g0 =
      tau * (6.0f * (T * T + psi * psi) + (r * F - 4.0f * (tau + D) * T) * r + 4.0f * psi * (r * (tau + D) - 3.0f * T)) /
      (12.0f * YA2);
  const float g1 = tau * (5.0f * F * (psi - T) + G * r) / (30.0f * YA2);
  const float g2 = K / (30.0f * YA2);
  const float s0 = tau * r * r / (2.0f * YW2), s1 = 2.0f * tau * (tau + D) * r / (3.0f * YW2);
  const float s2 = tau * F / (3.0f * YW2);
  const QuadraticCost cost{{k0, k1, k2}, {p0, p1, p2}, {g0, g1, g2}, {s0, s1, s2}};
  const int best = cheapest_candidate(cost, P, Q, n);
  return c[best - 1];
}

void update_rudder(const UpdateRudderArgs& u, const Lmot& m, RudderUpdateState& s, float& angle) {
  // REPLACE applies to the first call; the unit then stays open, so later calls add lines instead
  // of wiping the file.
  if (!fio::unit_is_open(u.unit)) {
    fio::OpenSpec spec;
    spec.file = "update_rudder.dat";
    spec.status = "REPLACE";
    if (fio::OPEN(u.unit, spec) != 0)
      pilot_detail::stop_with(u.lis, {"ERROR: Error detected in 'update_rudder':",
                                      "Not able to open output file 'update_rudder.dat'"});
  }
  const float delta = angle, A = u.ANGLE_DELTA, DA = u.DRIFT_ACCEPT, YA = u.YAW_ACCEPT;
  const float h = (m.current(kExpEnd) - m.current(kExpStart)) / 2.0f, D = 2.0f * h;
  const float omega = kTwoPi / u.TDRIFT;
  // Drift one interval ahead at constant acceleration: drift 1, rate 0.1, acceleration 0.02 and D
  // = 10 give 1 + 10 * (0.1 + 0.1) = 3.
  const float pred = m.drift_end + D * (m.drift_end_rate + 0.5f * D * m.current(kExpDriftAcc));
  const int nexp = m.nexp;
  if (nexp >= 2 && nexp <= 5) {
    // A predicted drift beyond DA moves the yaw target to the other side: with DA = 2, YA = 0.1
    // and pred = 3, upper is 0, lower is -0.1 and the target is -0.05. Within the band the target
    // is 0.
    const float upper = pred > DA ? 0.0f : YA, lower = -DA > pred ? 0.0f : -YA;
    s.target_yaw = (upper + lower) / 2.0f;
    s.required_yaw_acc = (35.0f * (s.target_yaw - m.yaw_end) - 90.0f * h * m.yaw_end_rate) / (124.0f * h * h);
    s.reference_drift = 0.0f;
  }
  auto scale = [](float base, float target) { return std::max(base, 0.5f * std::fabs(target)); };
  const float ys = 0.6f * YA;
  float fnew = 0;
  if (nexp <= 0) {
    fnew = s.rudder_fit;
  } else if (nexp == 1) {
    const float g = m.current(kExpYawAcc), a = s.required_yaw_acc;
    // The factors swap with the sign of g, so that hi * g stays the upper edge of a 10 percent
    // band. For g = 0.002 the band is 0.0018 to 0.0022; a wanted 0.003 lies above it and lowers
    // the angle by A.
    const float hi = g > 0.0f ? 1.1f : 0.9f, lo = g > 0.0f ? 0.9f : 1.1f;
    fnew = a > hi * g ? delta - A : (lo * g > a ? delta + A : delta);
  } else if (nexp <= 5) {
    const float a = s.required_yaw_acc;
    std::vector<int> fields;
    std::vector<float> target, scales;
    // One parameter for 2 experiments, two for 3, three for 4 or 5: a linear fit needs one point
    // more than it has parameters, and with fewer lsq_interpolate falls back to a plain mean.
    if (nexp >= 3) fields.push_back(kExpYaw), target.push_back(m.yaw_end), scales.push_back(scale(ys, m.yaw_end));
    if (nexp >= 4)
      fields.push_back(kExpYawRate), target.push_back(m.yaw_end_rate), scales.push_back(scale(ys * omega, m.yaw_end_rate));
    fields.push_back(kExpYawAcc), target.push_back(a), scales.push_back(scale(ys * omega * omega, a));
    interpolate_experiments(u, m, fields, target, scales, {kExpAngle}, &fnew);
  } else {
    std::vector<float> cand(kCandidates), P(kCandidates), Q(kCandidates);
    const bool with_drift_rate = nexp >= 999999999;
    for (int i = 1; i <= kCandidates; ++i) {
      // Both ends are included: i = 1 gives delta - A and i = 200 gives delta + A.
      const float c = (delta - A) + static_cast<float>(i - 1) * 2.0f * A / 199.0f;
      cand[i - 1] = c;
      std::vector<int> fields;
      std::vector<float> target, scales;
      if (with_drift_rate)
        fields.push_back(kExpDriftRate), target.push_back(m.drift_end_rate),
            scales.push_back(scale(DA * omega, m.drift_end_rate));
      fields.insert(fields.end(), {kExpYaw, kExpYawRate, kExpAngle});
      target.insert(target.end(), {m.yaw_end, m.yaw_end_rate, c});
      scales.insert(scales.end(), {scale(ys, m.yaw_end), scale(ys * omega, m.yaw_end_rate), scale(0.6f * A, c)});
      float r[2];
      interpolate_experiments(u, m, fields, target, scales, {kExpDriftAcc, kExpYawAcc}, r);
      P[i - 1] = r[0], Q[i - 1] = r[1];
    }
    RudderCostArgs c;
    c.h = h, c.reference_drift = s.reference_drift, c.target_yaw = s.target_yaw, c.DA = DA, c.YA = YA;
    c.drift_end = m.drift_end, c.drift_end_rate = m.drift_end_rate, c.yaw_end = m.yaw_end;
    c.yaw_end_rate = m.yaw_end_rate, c.TDRIFT = u.TDRIFT;
    fnew = choose_rudder_by_cost(c, P.data(), Q.data(), cand.data(), kCandidates);
  }
  // Stored before the limit, so a later call without experiments starts from the unlimited fit and
  // is limited anew.
  s.rudder_fit = fnew;
  if (fnew > delta + A) {
    angle = delta + A;
    // The count adds up over calls, 10 for the upper limit and 20 for the lower; one hit of each
    // gives 30.
    s.limit_count += 10;
  } else if (delta - A > fnew) {
    angle = delta - A;
    s.limit_count += 20;
  } else {
    angle = fnew;
  }
  const float deg = pilot_detail::kDeg;
  fio::Writer w(u.unit, "(2I3,15F10.3)");
  w << 0 << s.limit_count << m.drift_end << m.yaw_end * deg << angle * deg << m.current(kExpYawAcc) * 562.07159f
    << fnew * deg;
  if (w.finish() != 0)
    pilot_detail::stop_with(u.lis, {"ERROR: Error detected in 'update_rudder':",
                                    "Not able to write into 'update_rudder.dat'"});
}

}  // namespace kelvo::solver
