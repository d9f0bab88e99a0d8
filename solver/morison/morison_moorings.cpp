// Anchor lines and tendons of the slender-element model: their stiffness and their forces of a
// stage.
#include <cmath>
#include <limits>

#include "solver/morison/morison_detail.hpp"
#include "solver/morison/morison_model.hpp"

namespace kelvo::solver {


using detail::mor_rigid_6x6;

// The pretension pulls the fairlead along the line: outward at azimuth a_x and downward for a
// positive a_in, hence the minus on the third component. With P = 100, a_in = 0 and a_x = 0 the
// force is (100, 0, 0).
void Mor_anchor_line(const float r[3], float P, float a_in, float a_x, float kh, float kv, float F0[6], float K6[36],
                     int& status) {
  // Half the float epsilon is about 6e-8. The float cosine of 90 degrees is about -4.4e-8, so such
  // a line gets an exact zero instead of a stray force and stiffness component.
  const float tiny = std::numeric_limits<float>::epsilon() / 2.0f;
  float cx = std::cos(a_x), sx = std::sin(a_x), cin = std::cos(a_in), sin_in = std::sin(a_in);
  if (std::fabs(cx) < tiny) cx = 0.0f;
  if (std::fabs(cin) < tiny) cin = 0.0f;
  const float F[3] = {P * cin * cx, P * cin * sx, -P * sin_in};
  float M[3];
  panel_model::CROSS_PRODUCT(r, F, M);
  for (int c = 0; c < 3; ++c) {
    F0[c] = F[c];
    F0[c + 3] = M[c];
  }
  // the horizontal stiffness acts along the horizontal line direction (cx, sx, 0) only
  const float K[9] = {kh * cx * cx, kh * cx * sx, 0, kh * cx * sx, kh * sx * sx, 0, 0, 0, kv};
  // F goes in along with K because the pretension itself adds to the rotation block of K6.
  mor_rigid_6x6(K, r, F, K6);
  status = 0;
}

void Mor_tendon_stiffness(float T, float k, const float b[3], const float r[3], float K6[36]) {
  float d[3] = {r[0] - b[0], r[1] - b[1], r[2] - b[2]};
  const float l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  for (float& v : d) v /= l;
  float K[9];
  // Geometric stiffness T/l acts across the tendon and k along it. For a vertical tendon K is
  // diagonal: (T/l, T/l, k).
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) K[i + 3 * j] = (T / l) * ((i == j ? 1.0f : 0.0f) - d[i] * d[j]) + k * d[i] * d[j];
  const float F[3] = {-T * d[0], -T * d[1], -T * d[2]};
  mor_rigid_6x6(K, r, F, K6);
}

// First order in the angles: with psi = 0.1 the vector (1, 0, 0) becomes (1, -0.1, 0).
std::array<float, 9> mor_small_angle_matrix(float phi, float theta, float psi) {
  // rows (1, psi, -theta), (-psi, 1, phi), (theta, -phi, 1), stored by columns
  return {1.0f, -psi, theta, psi, 1.0f, -phi, -theta, phi, 1.0f};
}

using detail::mor_turn;

void mor_mooring_forces(MorisonModel& m, const MorMooringStage& s) {
  const input::KelvoInp& in = *m.items;
  const std::array<float, 9> r_lin = mor_small_angle_matrix(s.xi[3], s.xi[4], s.xi[5]);
  // The loops below add into these sums, so the previous stage's values must go first.
  m.mor_sum_anchor.fill(0.0f);
  m.mor_sum_tendon.fill(0.0f);
  auto k6_times_xi = [&](const float K6[36], float out[6]) {
    for (int i = 0; i < 6; ++i) {
      float v = 0;
      for (int j = 0; j < 6; ++j) v += K6[i + 6 * j] * s.xi[static_cast<std::size_t>(j)];
      out[i] = v;
    }
  };

  for (int a = 1; a <= in.ANC_NELEM; ++a) {
    const float r[3] = {m.anc_fair_xyz(1, a), m.anc_fair_xyz(2, a), m.anc_fair_xyz(3, a)};
    float F0[6], K6[36], Kxi[6], F[6];
    int status = 0;
    Mor_anchor_line(r, in.ANC_PRETEN(a), in.ANC_IN(a), in.ANC_X(a), in.ANC_KH(a), in.ANC_KV(a), F0, K6, status);
    k6_times_xi(K6, Kxi);
    // Restoring sign: with kh = 50 along x, a surge of 0.1 lowers the x force by 5.
    for (int i = 0; i < 6; ++i) F[i] = F0[i] - Kxi[i];
    float f[3], mom[3];
    // With ilin nonzero the moment is formed anew from the turned force at the fairlead node, and
    // F[3..5] stay unused. Otherwise the linear moment in F[3..5] is turned like the force.
    if (s.ilin != 0) {
      mor_turn(s.r_eb, F, f);
      const int n = m.anc_fair_node(a);
      const float p[3] = {m.mor_node_xyz(1, n), m.mor_node_xyz(2, n), m.mor_node_xyz(3, n)};
      panel_model::CROSS_PRODUCT(p, f, mom);
    } else {
      mor_turn(r_lin, F, f);
      mor_turn(r_lin, F + 3, mom);
    }
    for (int c = 1; c <= 3; ++c) {
      m.anc_force(c, a) = f[c - 1];
      m.mor_sum_anchor(c) += f[c - 1];
      m.mor_sum_anchor(c + 3) += mom[c - 1];
    }
  }

  for (int t = 1; t <= in.TLP_NELEM; ++t) {
    const int n = m.tlp_node(t);
    // the earth point without the run's forward travel, whatever the direction of the speed
    const float P[3] = {m.mor_node_pos(1, n) - s.speedx * s.t, m.mor_node_pos(2, n) - s.speedy * s.t,
                        m.mor_node_pos(3, n)};
    const float p[3] = {m.mor_node_xyz(1, n), m.mor_node_xyz(2, n), m.mor_node_xyz(3, n)};
    float fe[3], f[3];
    if (s.ilin != 0) {
      float d[3];
      for (int c = 0; c < 3; ++c) d[c] = m.tlp_bottom_xyz(c + 1, t) - P[c];
      const float l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
      // d runs from the top to the bottom point, so a positive T pulls the top towards the bottom.
      // With pretension 100, stiffness 50, length 20 and l = 20.2, T is 110.
      const float T = in.TLP_PRETEN(t) + in.TLP_K(t) * (l - in.TLP_LENGTH(t));
      for (int c = 0; c < 3; ++c) fe[c] = T * d[c] / l;
      mor_turn(s.r_eb, fe, f);
    } else {
      const float b[3] = {m.tlp_bottom_xyz(1, t), m.tlp_bottom_xyz(2, t), m.tlp_bottom_xyz(3, t)};
      const float top[3] = {m.tlp_top_xyz(1, t), m.tlp_top_xyz(2, t), m.tlp_top_xyz(3, t)};
      float K6[36], Kxi[6];
      Mor_tendon_stiffness(in.TLP_PRETEN(t), in.TLP_K(t), b, top, K6);
      k6_times_xi(K6, Kxi);
      // Only the force rows of Kxi enter here; the moment of both branches comes from the cross
      // product below.
      for (int c = 0; c < 3; ++c) fe[c] = in.TLP_PRETEN(t) * (b[c] - p[c]) / in.TLP_LENGTH(t) - Kxi[c];
      mor_turn(r_lin, fe, f);
    }
    float mom[3];
    panel_model::CROSS_PRODUCT(p, f, mom);
    for (int c = 1; c <= 3; ++c) {
      m.tlp_force_earth(c, t) = fe[c - 1];
      m.tlp_force(c, t) = f[c - 1];
      m.mor_sum_tendon(c) += f[c - 1];
      m.mor_sum_tendon(c + 3) += mom[c - 1];
    }
  }
}

}  // namespace kelvo::solver
