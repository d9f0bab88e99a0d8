// The motion series of one output step.
#include "solver/output/motion_series.hpp"

#include <cmath>
#include <span>
#include <string_view>
#include <vector>

#include "panel_model/panel_model.hpp"
#include "platform/fio.hpp"
#include "platform/rounded_pi.hpp"
#include "solver/core/messages.hpp"

namespace kelvo::solver {

namespace {

// Turns the nondimensional motion histories of one output level into dimensional text records.
// write_motion_series moves displacements, velocities and accelerations from the origin of the
// body motion to the reference point p and refills one row v for its three files. write_avd_record
// does the like for the origin of the model transformation and turns the results by the model's
// second angle. The first function also changes the histories, so a later reader of the same level
// sees the held rotations.
constexpr float kDegrees = 57.295776f;

// v holds the modes and then the wave value, so a run with six modes gives eight columns, the time
// being the first.
void write_record(int unit, float time, const std::vector<float>& v) {
  fio::Writer w(unit, "(F14.6,1P,100E14.6)");
  w << time << std::span<const float>(v);
  if (w.finish() != 0) stop_with_message({"ERROR: Not able to write into debug.log."});
}


}  // namespace

void write_motion_series(const MotionSeriesArgs& a, MotionHistories& h) {
  const int l = a.level, n = h.nmot;
  auto free_mode = [&](int k) { return a.MFFB == nullptr || (*a.MFFB)(k) != 0; };
  auto sdis0 = [&](int k) { return a.SDIS0 ? (*a.SDIS0)(k) : 0.0f; };
  // This stands before the test of unit_dis, so the held rotations are set in the history even
  // when no motion file is written.
  for (int k = 4; k <= 6 && k <= n; ++k)
    if (!free_mode(k)) h.sdis(l, k) = sdis0(k);
  if (a.unit_dis == 0) return;

  const float T = std::sqrt(a.L / a.g);
  const float tout = a.t * T;
  const float* p = a.p;
  // Without a matrix, R is the identity and the rotation terms of the ILIN = 3 branches vanish.
  auto R = [&](int i, int j) { return a.EUL ? (*a.EUL)(i, j) : (i == j ? 1.0f : 0.0f); };
  auto sd = [&](int k) { return h.sdis(l, k); };
  std::vector<float> v(static_cast<std::size_t>(n) + 1);

  // displacements
  float d1, d2, d3;
  // A free mode gets the shift of p added: R p - p for ILIN = 3, otherwise the small-angle product
  // of rotation and p. With p = (0, 0, 0.1) and a pitch of 0.1, the latter adds 0.01 to surge.
  if (!free_mode(1)) d1 = sdis0(1) + h.x0tvg(l);
  else if (a.ILIN == 3) d1 = h.x0tvg(l) + sd(1) + (R(1, 1) - 1.0f) * p[0] + R(1, 2) * p[1] + R(1, 3) * p[2];
  else d1 = h.x0tvg(l) + sd(1) + p[2] * sd(5) - p[1] * sd(6);
  // The path of the moving reference is taken off in nondimensional form, before the length scale.
  // For MODE above 1 the surge column is zero.
  if (a.MODE <= 1) d1 -= a.t * a.REFSPEEDX;
  else d1 = 0.0f;
  if (!free_mode(2)) d2 = sdis0(2) + h.y0tvg(l);
  else if (a.ILIN == 3) d2 = h.y0tvg(l) + sd(2) + R(2, 1) * p[0] + (R(2, 2) - 1.0f) * p[1] + R(2, 3) * p[2];
  else d2 = h.y0tvg(l) + a.SPEEDX * h.sdisint(l, 6) + sd(2) + p[0] * sd(6) - p[2] * sd(4);
  d2 -= a.t * a.REFSPEEDY;
  if (!free_mode(3)) d3 = sdis0(3);
  else if (a.ILIN == 3) d3 = sd(3) + R(3, 1) * p[0] + R(3, 2) * p[1] + (R(3, 3) - 1.0f) * p[2];
  else d3 = sd(3) + p[1] * sd(4) - p[0] * sd(5);
  v[0] = d1 * a.L;
  v[1] = d2 * a.L;
  v[2] = d3 * a.L;
  // These columns need nmot to be at least 6. Later modes are written as they are, with neither a
  // length nor a degree factor.
  for (int k = 4; k <= 6; ++k) v[k - 1] = kDegrees * sd(k);
  for (int k = 7; k <= n; ++k) v[k - 1] = free_mode(k) ? sd(k) : sdis0(k);
  v[n] = a.wave * a.L;
  write_record(a.unit_dis, tout, v);

  const float omega[3] = {h.svel(l, 4), h.svel(l, 5), h.svel(l, 6)};
  const float alpha[3] = {h.sacc(l, 4), h.sacc(l, 5), h.sacc(l, 6)};
  float wxp[3];
  // wxp serves twice: as the rotational part of the velocity, and below as the inner product of
  // the centripetal term.
  panel_model::CROSS_PRODUCT(omega, p, wxp);

  // velocities
  const float vscale = std::sqrt(a.g * a.L);
  for (int i = 1; i <= 3; ++i) v[i - 1] = (h.svel(l, i) + wxp[i - 1]) * vscale;
  for (int k = 4; k <= 6; ++k) v[k - 1] = kDegrees * h.svel(l, k) / T;
  for (int k = 7; k <= n; ++k) v[k - 1] = h.svel(l, k) / T;
  v[n] = a.wave * a.L;
  if (a.unit_vel) write_record(a.unit_vel, tout, v);

  // accelerations
  float axp[3], wwxp[3];
  panel_model::CROSS_PRODUCT(alpha, p, axp);
  panel_model::CROSS_PRODUCT(omega, wxp, wwxp);
  const float rad_to_deg = 180.0f / rounded_pi::kPi;
  for (int i = 1; i <= 3; ++i) {
    // The centripetal term enters only for ILIN = 3. A yaw rate of 0.1 with p = (10, 0, 0) gives
    // wxp = (0, 1, 0) and so adds -0.1 to surge.
    float acc = h.sacc(l, i) + axp[i - 1];
    if (a.ILIN == 3) acc += wwxp[i - 1];
    v[i - 1] = acc * a.g;
  }
  for (int k = 4; k <= 6; ++k) v[k - 1] = rad_to_deg * h.sacc(l, k) * a.g / a.L;
  for (int k = 7; k <= n; ++k) v[k - 1] = h.sacc(l, k) * a.g / a.L;
  v[n] = a.wave * a.L;
  if (a.unit_acc) write_record(a.unit_acc, tout, v);
}

void write_avd_record(int unit, const MotionSeriesArgs& a, const MotionHistories& h, const ModelTransform& tr) {
  if (unit == 0 || a.t <= 0.0f) return;
  const int l = a.level;
  float q[3] = {0.0f, 0.0f, 0.0f};
  // q enters as zero and leaves as the transformed origin, the point for which the whole record is
  // formed.
  panel_model::TRANSFORM_POINT(q[0], q[1], q[2], tr.origin[0], tr.origin[1], tr.origin[2], tr.angles[0],
                               tr.angles[1], tr.angles[2], tr.rotate_first);
  const float beta = tr.angles[1];
  const float c = std::cos(beta), s = std::sin(beta);
  const float omega[3] = {h.svel(l, 4), h.svel(l, 5), h.svel(l, 6)};
  const float alpha[3] = {h.sacc(l, 4), h.sacc(l, 5), h.sacc(l, 6)};
  const float theta[3] = {h.sdis(l, 4), h.sdis(l, 5), h.sdis(l, 6)};
  float wq[3], aq[3], tq[3], Vq[3], Aq[3], Dq[3], wV[3];
  panel_model::CROSS_PRODUCT(omega, q, wq);
  panel_model::CROSS_PRODUCT(alpha, q, aq);
  panel_model::CROSS_PRODUCT(theta, q, tq);
  for (int i = 0; i < 3; ++i) {
    Vq[i] = h.svel(l, i + 1) + wq[i];
    Aq[i] = h.sacc(l, i + 1) + aq[i];
    Dq[i] = h.sdis(l, i + 1) + tq[i];
  }
  if (a.ILIN == 3) {
    // Vq includes the translation, so this adds omega x v as well as omega x (omega x q);
    // write_motion_series adds the second part alone.
    panel_model::CROSS_PRODUCT(omega, Vq, wV);
    for (int i = 0; i < 3; ++i) Aq[i] += wV[i];
  }
  const float T = std::sqrt(a.L / a.g);
  // Turns v about y by beta and scales it, leaving the y component in place. With beta = 0.1, (1,
  // 0, 0) becomes about (0.995, 0, 0.0998). It fills three slots, hence the calls with &v[0] and
  // &v[3].
  auto turned = [&](const float v[3], float f, float* out) {
    out[0] = (c * v[0] - s * v[2]) * f;
    out[1] = v[1] * f;
    out[2] = (s * v[0] + c * v[2]) * f;
  };
  auto fail = [] { stop_with_message({"ERROR: Not able to write into debug.log."}); };
  auto block = [&](std::string_view heading, const std::vector<float>& values) {
    if (fio::write_line(unit, heading) != 0) fail();
    fio::Writer w(unit, "(1P,100E14.6)");
    w << std::span<const float>(values);
    if (w.finish() != 0) fail();
  };
  {
    fio::Writer w(unit, "*");
    w << a.t * T;
    if (w.finish() != 0) fail();
  }
  std::vector<float> v(6);
  turned(Aq, a.g, &v[0]);
  turned(alpha, a.g / a.L, &v[3]);
  block(" RIGID BODY ACCELERATIONS (M/S2, RAD/S2):        ", v);
  turned(Vq, std::sqrt(a.g * a.L), &v[0]);
  turned(omega, 1.0f / T, &v[3]);
  block(" RIGID BODY VELOCITIES/ANGULAR RATES (M/S,RAD/S):", v);
  turned(Dq, a.L, &v[0]);
  turned(theta, 1.0f, &v[3]);
  block(" DISPLACEMENTS/ROTATIONS (M,RAD):               ", v);
  const float phi = h.sdis(l, 4), th2 = h.sdis(l, 5), g = a.g;
  // Zero roll, pitch and beta leave gravity as g downwards in the third component. For ILIN = 0
  // that component depends on beta alone, without roll or pitch.
  std::vector<float> grav{g * std::sin(th2 + beta), 0.0f, 0.0f};
  if (a.ILIN == 0) {
    grav[1] = -g * std::sin(phi);
    grav[2] = -g * std::cos(beta);
  } else {
    grav[1] = -g * std::sin(phi) * std::cos(th2 + beta);
    grav[2] = -g * std::cos(phi) * std::cos(th2 + beta);
  }
  block(" GRAVITY ACCELERATION COMPONENTS (M/S2):         ", grav);
}

}  // namespace kelvo::solver
