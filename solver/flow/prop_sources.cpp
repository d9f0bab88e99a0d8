// Propeller pressure-pulse sources.
#include "solver/flow/prop_sources.hpp"

#include <cmath>

#include "platform/rounded_pi.hpp"

namespace kelvo::solver {

// Evaluates the normal velocity, vertical velocity and potential rate that the tabulated sources
// induce at a point, and splits each into its halves about y = 0. Each half runs the same sum over
// the records at the point and at its mirror image, and both sums read the table through
// velocity_factor. set_prop_source writes one record but neither sizes the table nor raises n_s,
// so both must be set before the sums see the source; with n_s = 0 they give zero.
PropSourcesModule PROP_SOURCES;

namespace {
constexpr float four_pi = rounded_pi::kFourPi;

Vec3 mirror(const Vec3& v) { return {v[0], -v[1], v[2]}; }

// Q_i cos(alpha_i) / (4 pi R_i^3) and the offset S_i - P of source i.
float velocity_factor(const Vec3& p, float t, int i, Vec3& d) {
  const FArray<float, 2>& s = PROP_SOURCES.table;
  // The offset points from P to the source. P must lie off the source, as the factor grows with 1
  // / r^3.
  d = {s(1, i) - p[0], s(2, i) - p[1], s(3, i) - p[2]};
  const float r = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  const float alpha = s(8, i) * t + s(7, i);
  return s(4, i) * std::cos(alpha) / (four_pi * r * r * r);
}

float vn_sum(const Vec3& p, const Vec3& n, float t) {
  float sum = 0.0f;
  for (int i = 1; i <= PROP_SOURCES.n_s; ++i) {
    Vec3 d;
    const float f = velocity_factor(p, t, i, d);
    sum += f * (d[0] * n[0] + d[1] * n[1] + d[2] * n[2]);
  }
  return sum;
}

float w_sum(const Vec3& p, float t) {
  float sum = 0.0f;
  for (int i = 1; i <= PROP_SOURCES.n_s; ++i) {
    Vec3 d;
    sum += velocity_factor(p, t, i, d) * d[2];
  }
  return sum;
}

float dphidt_sum(const Vec3& p, const Vec3& u, float t) {
  float sum = 0.0f;
  for (int i = 1; i <= PROP_SOURCES.n_s; ++i) sum += prop_dphidt(p, u, t, i);
  return sum;
}
}  // namespace

void set_prop_source(int i, const Vec3& pos, float strength, int blades, float rpm, float phase, float scale) {
  FArray<float, 2>& s = PROP_SOURCES.table;
  const float root = std::sqrt(scale);
  s(1, i) = pos[0];
  s(2, i) = pos[1];
  s(3, i) = pos[2];
  s(4, i) = strength / root;
  s(5, i) = static_cast<float>(blades);
  s(6, i) = rpm;
  s(7, i) = phase;
  // For example 4 blades at 150 rpm give 62.8 rad/s, and a scale of 4 halves this to 31.4.
  s(8, i) = static_cast<float>(blades) * rounded_pi::kTwoPi * rpm / 60.0f / root;
  s(9, i) = scale;
}

int prop_count() { return PROP_SOURCES.n_s; }

float prop_vn_sym(const Vec3& p, const Vec3& n, float t) {
  return (vn_sum(p, n, t) + vn_sum(mirror(p), mirror(n), t)) / 2.0f;
}
// At a point on y = 0 with a normal in that plane both sums agree, so this half vanishes.
float prop_vn_asym(const Vec3& p, const Vec3& n, float t) {
  return (vn_sum(p, n, t) - vn_sum(mirror(p), mirror(n), t)) / 2.0f;
}
float prop_w_sym(const Vec3& p, float t) { return (w_sum(p, t) + w_sum(mirror(p), t)) / 2.0f; }
float prop_w_asym(const Vec3& p, float t) { return (w_sum(p, t) - w_sum(mirror(p), t)) / 2.0f; }
float prop_dphidt_sym(const Vec3& p, const Vec3& u, float t) {
  return (dphidt_sum(p, u, t) + dphidt_sum(mirror(p), mirror(u), t)) / 2.0f;
}
float prop_dphidt_asym(const Vec3& p, const Vec3& u, float t) {
  return (dphidt_sum(p, u, t) - dphidt_sum(mirror(p), mirror(u), t)) / 2.0f;
}

float prop_dphidt(const Vec3& p, const Vec3& u, float t, int i) {
  const FArray<float, 2>& s = PROP_SOURCES.table;
  Vec3 d;
  const float f = velocity_factor(p, t, i, d);
  const float r = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  const float alpha = s(8, i) * t + s(7, i);
  // The rate at a fixed point falls with 1 / r, so it cannot reuse f, which carries 1 / r^3.
  const float unsteady = -s(4, i) * s(8, i) * std::sin(alpha) / (four_pi * r);
  return unsteady - f * (u[0] * d[0] + u[1] * d[1] + u[2] * d[2]);
}

}  // namespace kelvo::solver
