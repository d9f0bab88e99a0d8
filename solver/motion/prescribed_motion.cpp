/*
 * Turns recorded motions into level 5 of the motion histories. Each reader supplies a callback
 * that reads one record, and advance_window steps through the file until the step time is
 * bracketed, then interpolates. The reader next builds the attitude matrices, advances the track
 * and assembles displacements, velocities and accelerations of the body origin from the
 * interpolated record. The track step has to come before the displacements, which subtract
 * x0tvg(5) and y0tvg(5). The windows live in one module-wide object, so successive calls continue
 * where the last one stopped reading.
 */
#include "solver/motion/prescribed_motion.hpp"

#include <cmath>
#include <span>
#include <string>

#include "panel_model/panel_model.hpp"
#include "platform/fio.hpp"

namespace kelvo::solver {

PrescribedMotionModule prescribed_motion;

// Default construction sets first_call again, so the next call of the own-file and workbench
// readers rewinds its units and refills the window from the first record.
void reset_prescribed_motion() { prescribed_motion = PrescribedMotionModule{}; }

// Drops whatever the nine vectors held. The readers write through spans over data(), which do not
// grow a vector, so the sizes must be set before the first read.
void MOTION_RECORD_WINDOW::size(int nmot) {
  const auto n = static_cast<std::size_t>(nmot);
  for (auto* a : {&dis, &vel, &acc, &dis_prev, &vel_prev, &acc_prev, &dis_i, &vel_i, &acc_i}) a->assign(n, 0.0f);
}

// R is the product yaw times pitch times roll: at psi = 90 degrees with zero roll and pitch, body
// x (1, 0, 0) maps to earth (0, 1, 0). T divides by cos(theta), so pitch must stay away from ±90
// degrees.
PrescribedAttitude prescribed_attitude(bool on, float phi, float theta, float psi) {
  PrescribedAttitude a;
  a.on = on;
  float sps = 0, cps = 1, tth = 0;
  if (on) {
    a.sphi = std::sin(phi);
    a.cphi = std::cos(phi);
    a.sth = std::sin(theta);
    a.cth = std::cos(theta);
    sps = std::sin(psi);
    cps = std::cos(psi);
    tth = std::tan(theta);
  }
  const float sf = a.sphi, cf = a.cphi, st = a.sth, ct = a.cth;
  const float R[3][3] = {{ct * cps, sf * st * cps - cf * sps, cf * st * cps + sf * sps},
                         {ct * sps, sf * st * sps + cf * cps, cf * st * sps - sf * cps},
                         {-st, sf * ct, cf * ct}};
  const float T[3][3] = {{1, sf * tth, cf * tth}, {0, cf, -sf}, {0, sf / ct, cf / ct}};
  const float E[3][3] = {{1, 0, -st}, {0, cf, sf * ct}, {0, -sf, cf * ct}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      a.R[i][j] = on ? R[i][j] : (i == j ? 1.0f : 0.0f);
      a.T[i][j] = on ? T[i][j] : (i == j ? 1.0f : 0.0f);
      a.E[i][j] = on ? E[i][j] : (i == j ? 1.0f : 0.0f);
    }
  return a;
}

// Differentiates E entry by entry with the chain rule, e.g. -sin(theta) gives -cos(theta) times
// the pitch rate. E does not contain yaw, so rates[2] is not needed here. With the rotation option
// off the cosines are 1, so Ed[0][2], Ed[1][2] and Ed[2][1] still carry the rates.
void PrescribedAttitude::edot(const float rates[3], float Ed[3][3]) const {
  const float pd = rates[0], td = rates[1];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) Ed[i][j] = 0;
  Ed[0][2] = -cth * td;
  Ed[1][1] = -sphi * pd;
  Ed[1][2] = cphi * cth * pd - sphi * sth * td;
  Ed[2][1] = -cphi * pd;
  Ed[2][2] = -sphi * cth * pd - cphi * sth * td;
}

namespace {

// x and y must be different arrays: y[0] is written before x[0] is used for y[1].
void matvec(const float M[3][3], const float* x, float* y) {
  for (int i = 0; i < 3; ++i) y[i] = M[i][0] * x[0] + M[i][1] * x[1] + M[i][2] * x[2];
}
// Multiplies by the transpose, which for the rotation R is its inverse: earth components become
// body components.
void matvec_t(const float M[3][3], const float* x, float* y) {
  for (int i = 0; i < 3; ++i) y[i] = M[0][i] * x[0] + M[1][i] * x[1] + M[2][i] * x[2];
}

// Unit scales of one source: one second, a length, a velocity, an acceleration in solver units.
struct Scales {
  // one_second and rate are reciprocals. With a length of 100 and g = 9.81, one second is 0.313
  // solver time units, and an angular velocity of 1 rad/s becomes 3.19.
  float one_second, L, sqrt_gL, g, rate, angacc;  // rate: s -> solver time; angacc: s^2
  explicit Scales(const PrescribedMotionContext& c)
      : one_second(std::sqrt(c.GRAV / c.ALENGTH)),
        L(c.ALENGTH),
        sqrt_gL(std::sqrt(c.GRAV * c.ALENGTH)),
        g(c.GRAV),
        rate(std::sqrt(c.ALENGTH / c.GRAV)),
        angacc(c.ALENGTH / c.GRAV) {}
};

// Level-5 translations and angles shared by the sources: reference-frame speed added.
void add_reference_speed(const PrescribedMotionContext& c, MotionHistories& h) {
  h.sdis(5, 1) += c.t * c.REFSPEEDX;
  h.sdis(5, 2) += c.t * c.REFSPEEDY;
}

}  // namespace

// Records are never read back, so t should not fall before t_prev; the weight would then exceed 1
// and the result would be an extrapolation.
void advance_window(MOTION_RECORD_WINDOW& w, int nmot, float t, float one_second,
                    const std::function<bool(float& time)>& read_next) {
  if (w.first_call) {
    w.size(nmot);
    float t1 = 0;
    (void)read_next(t1);  // the start-up check has read this record already
    w.t_cur = t1;
    // Any nonzero interval serves here: both records are equal, so a step time before the first
    // record gets that record unchanged whatever the weight.
    w.t_prev = w.t_cur - one_second;
    w.dis_prev = w.dis;
    w.vel_prev = w.vel;
    w.acc_prev = w.acc;
    w.first_call = false;
  }
  // The comparison is strict, so a step time equal to t_cur reads nothing more and gets the
  // current record with weight 0. Several records may be passed in one call when the files are
  // finer than the step.
  while (w.t_cur < t) {
    w.dis_prev = w.dis;
    w.vel_prev = w.vel;
    w.acc_prev = w.acc;
    // Set before the read, so that a failed read leaves t_prev equal to t_cur, which the hold test
    // below recognises.
    w.t_prev = w.t_cur;
    float tn = 0;
    if (!read_next(tn)) {
      // A failed read may have filled part of the record: keep the last complete one.
      w.dis = w.dis_prev;
      w.vel = w.vel_prev;
      w.acc = w.acc_prev;
      break;
    }
    w.t_cur = tn;
  }
  const bool hold = !(w.t_cur - w.t_prev != 0.0f);
  // The weight belongs to the previous record: with t_prev = 2, t_cur = 3 and t = 2.25 it is 0.75,
  // giving three quarters of the previous record and one quarter of the current one.
  const float wt = hold ? 0.0f : (w.t_cur - t) / (w.t_cur - w.t_prev);
  for (int k = 0; k < nmot; ++k) {
    const auto i = static_cast<std::size_t>(k);
    w.dis_i[i] = w.dis[i] + (w.dis_prev[i] - w.dis[i]) * wt;
    w.vel_i[i] = w.vel[i] + (w.vel_prev[i] - w.vel[i]) * wt;
    w.acc_i[i] = w.acc[i] + (w.acc_prev[i] - w.acc[i]) * wt;
  }
}

void step_prescribed_track(bool on, float t, float dt, float U, MotionHistories& h) {
  if (!on) {
    h.x0tvg(5) = U * t;
    h.y0tvg(5) = 0;
    return;
  }
  // The four coefficients add up to 24, so at constant yaw the track advances by exactly dt U
  // along the heading. Level 5 is formed from levels 1 to 4 only, so repeating the call within a
  // step gives the same point.
  const float f = dt * U / 24.0f;
  const float p1 = h.sdis(1, 6), p2 = h.sdis(2, 6), p3 = h.sdis(3, 6), p4 = h.sdis(4, 6);
  h.x0tvg(5) = h.x0tvg(4) +
               f * (55.0f * std::cos(p4) - 59.0f * std::cos(p3) + 37.0f * std::cos(p2) - 9.0f * std::cos(p1));
  h.y0tvg(5) = h.y0tvg(4) +
               f * (55.0f * std::sin(p4) - 59.0f * std::sin(p3) + 37.0f * std::sin(p2) - 9.0f * std::sin(p1));
}

// ---------------------------------------------------------------------------------------------
// The solver's own motion files.

namespace {

// One list-directed record of a motion file: the time, nmot values and the wave elevation.
bool read_mot_record(int unit, int nmot, float& time, std::vector<float>& v) {
  // The elevation is read as part of the record and then dropped.
  float elevation = 0;
  fio::Reader r(unit, "*");
  r >> time >> std::span<float>(v.data(), static_cast<std::size_t>(nmot)) >> elevation;
  return r.finish() == 0;
}

}  // namespace

void PRESCRIBED_MOTION_FILE(const PrescribedMotionContext& c) {
  MOTION_RECORD_WINDOW& w = prescribed_motion.own;
  MotionHistories& h = *c.h;
  const int n = c.nmot;
  const Scales s(c);
  if (w.first_call) {
    // Returns each file to its start and skips three lines, so that the first read below delivers
    // the first record.
    for (int u : c.units) {
      (void)fio::REWIND(u);
      std::string line;
      for (int k = 0; k < 3; ++k) (void)fio::read_line(u, line);
    }
  }
  auto read_next = [&](float& time) {
    if (w.dis.empty()) w.size(n);
    float tv = 0, ta = 0;
    // The three files advance together, one record each, and the displacement file alone supplies
    // the time; tv and ta are not used.
    bool ok = read_mot_record(c.units[0], n, time, w.dis);
    ok = ok && read_mot_record(c.units[1], n, tv, w.vel);
    ok = ok && read_mot_record(c.units[2], n, ta, w.acc);
    if (!ok) return false;
    time *= s.one_second;
    for (int k = 0; k < 3 && k < n; ++k) {
      w.dis[k] /= s.L;
      w.vel[k] /= s.sqrt_gL;
      w.acc[k] /= s.g;
    }
    // Angles go from degrees to radians, and their rates also from seconds to solver time.
    // Flexible modes, from the seventh on, stay as read.
    for (int k = 3; k < 6 && k < n; ++k) {
      w.dis[k] *= kDegToRad;
      w.vel[k] *= kDegToRad * s.rate;
      w.acc[k] *= kDegToRad * s.angacc;
    }
    return true;
  };
  advance_window(w, n, c.t, s.one_second, read_next);
  const std::vector<float>&D = w.dis_i, &V = w.vel_i, &A = w.acc_i;
  // These indices need nmot to be at least 6.
  const float phi = D[3], theta = D[4], psi = D[5];
  for (int k = 4; k <= 6; ++k) h.sdis(5, k) = D[k - 1];
  const bool on = c.ILIN != 0;
  const PrescribedAttitude att = prescribed_attitude(on, phi, theta, psi);
  step_prescribed_track(on, c.t, c.TSTEP, c.SPEEDX, h);
  const float rm[3] = {c.XMTN, c.YMTN, c.ZMTN};
  // The file gives the motion of the reference point, so the shift caused by rotating its lever
  // arm is removed to reach the body origin. ILIN = 3 uses the full rotation, other values the
  // small-angle form: a pitch of 0.1 with rm = (0, 0, 2) takes 0.2 off the surge.
  if (c.ILIN == 3) {
    float Rr[3];
    matvec(att.R, rm, Rr);
    const float track[3] = {h.x0tvg(5), h.y0tvg(5), 0.0f};
    for (int i = 0; i < 3; ++i) h.sdis(5, i + 1) = D[i] - (Rr[i] - rm[i]) - track[i];
  } else {
    h.sdis(5, 1) = D[0] - theta * rm[2] + psi * rm[1] - h.x0tvg(5);
    h.sdis(5, 2) = D[1] + phi * rm[2] - psi * rm[0] - c.SPEEDX * h.sdisint(5, 6) - h.y0tvg(5);
    h.sdis(5, 3) = D[2] - phi * rm[1] + theta * rm[0];
  }
  add_reference_speed(c, h);
  for (int k = 7; k <= n; ++k) h.sdis(5, k) = D[k - 1];

  const float omega[3] = {V[3], V[4], V[5]};
  const float alpha[3] = {A[3], A[4], A[5]};
  for (int k = 4; k <= n; ++k) h.svel(5, k) = V[k - 1];
  float wxr[3], wwxr[3], axr[3];
  panel_model::CROSS_PRODUCT(omega, rm, wxr);
  panel_model::CROSS_PRODUCT(omega, wxr, wwxr);
  panel_model::CROSS_PRODUCT(alpha, rm, axr);
  // Velocities in this source are body-axis components: v0 goes to svel directly, and through R to
  // the earth-frame sdisdot.
  float v0[3];
  for (int i = 0; i < 3; ++i) {
    v0[i] = V[i] - wxr[i];
    h.svel(5, i + 1) = v0[i];
  }
  float er[3], ea[3];
  matvec(att.R, v0, er);
  matvec(att.T, omega, ea);
  for (int i = 0; i < 3; ++i) {
    h.sdisdot(5, i + 1) = er[i];
    h.sdisdot(5, i + 4) = ea[i];
    h.sacc(5, i + 4) = alpha[i];
    // The centripetal part is quadratic in the angular velocity and is removed only with the full
    // rotation.
    h.sacc(5, i + 1) = A[i] - axr[i] - (c.ILIN == 3 ? wwxr[i] : 0.0f);
  }
}

// ---------------------------------------------------------------------------------------------
// The workbench file: values kept as read (metres, degrees, seconds), converted after assembly.

void PRESCRIBED_MOTION_TAVI(const PrescribedMotionContext& c, int ITRANSFORM) {
  // The window holds raw values here, and only the time is converted at reading, since the
  // interpolation weight compares it with the step time. No lever arm is removed: the record is
  // used as the motion of the body origin.
  MOTION_RECORD_WINDOW& w = prescribed_motion.tavi;
  MotionHistories& h = *c.h;
  const int n = c.nmot;
  const auto un = static_cast<std::size_t>(n);
  const Scales s(c);
  const int unit = c.units[0];
  if (w.first_call) (void)fio::REWIND(unit);
  auto read_next = [&](float& time) {
    if (w.dis.empty()) w.size(n);
    fio::Reader r(unit, "*");
    r >> time >> std::span<float>(w.dis.data(), un) >> std::span<float>(w.vel.data(), un) >>
        std::span<float>(w.acc.data(), un);
    if (r.finish() != 0) return false;
    time *= s.one_second;
    return true;
  };
  advance_window(w, n, c.t, s.one_second, read_next);
  const std::vector<float>&D = w.dis_i, &V = w.vel_i, &A = w.acc_i;
  const bool on = ITRANSFORM != 0;
  const PrescribedAttitude att = prescribed_attitude(on, kDegToRad * D[3], kDegToRad * D[4], kDegToRad * D[5]);
  step_prescribed_track(on, c.t, c.TSTEP, c.SPEEDX, h);

  h.sdis(5, 1) = D[0] / s.L - h.x0tvg(5) + c.t * c.REFSPEEDX;
  h.sdis(5, 2) = D[1] / s.L - h.y0tvg(5) + c.t * c.REFSPEEDY;
  // With the option off y0tvg(5) is 0, and this term supplies the sideways drift due to yaw.
  if (!on) h.sdis(5, 2) -= c.SPEEDX * h.sdisint(5, 6);
  h.sdis(5, 3) = D[2] / s.L;
  // Must precede the loop below, which overwrites entries 1 to 6 with scaled values; the flexible
  // modes keep the values as read.
  for (int k = 1; k <= n; ++k) h.svel(5, k) = V[k - 1];
  float er[3], rates[3], at[3], ea[3], ed[3], Ed[3][3];
  matvec(att.R, &V[0], er);
  matvec(att.T, &V[3], rates);
  matvec_t(att.R, &A[0], at);
  matvec(att.E, &A[3], ea);
  att.edot(rates, Ed);
  matvec(Ed, rates, ed);
  for (int i = 0; i < 3; ++i) {
    h.sdis(5, i + 4) = D[i + 3] * kDegToRad;
    h.svel(5, i + 1) = V[i] / s.sqrt_gL;
    h.svel(5, i + 4) = V[i + 3] * (kDegToRad * s.rate);
    h.sdisdot(5, i + 1) = er[i] / s.sqrt_gL;
    h.sdisdot(5, i + 4) = rates[i] * (kDegToRad * s.rate);
    h.sacc(5, i + 1) = at[i] / s.g;
    // ed is a product of two rates in degrees, so it needs one more degree factor than ea: 2 deg/s
    // times 2 deg/s is 4, which becomes 0.0698 deg/s² before the common conversion.
    h.sacc(5, i + 4) = (ea[i] + kDegToRad * ed[i]) * (kDegToRad * s.angacc);
  }
}

// ---------------------------------------------------------------------------------------------
// The wind-turbine program's files: node 1 drives the body.

void PRESCRIBED_MOTION_VANTOR(const PrescribedMotionContext& c, const VantorMotionFiles& f, int ITRANSFORM) {
  // There is no rewind for this source, so on the first call the units must already stand at the
  // first record.
  MOTION_RECORD_WINDOW& w = prescribed_motion.vantor;
  MotionHistories& h = *c.h;
  const Scales s(c);
  auto read_next = [&](float& time) {
    if (w.dis.empty()) w.size(c.nmot);
    std::vector<float>* rec[3] = {&w.dis, &w.vel, &w.acc};
    float scratch[6];
    bool ok = true;
    // The read stands before "&& ok", so all three units are read even after one has failed.
    for (int k = 0; k < 3; ++k)
      ok = (fio::UReader(f.units[k]) >> std::span<float>(rec[k]->data(), 6)).finish() == 0 && ok;
    // Blocks of the other nodes are read into scratch only to move past them: with 3 nodes each
    // record takes three blocks from each unit.
    for (int node = 2; node <= f.nodes; ++node)
      for (int k = 0; k < 3; ++k) ok = (fio::UReader(f.units[k]) >> std::span<float>(scratch, 6)).finish() == 0 && ok;
    if (!ok) return false;
    // The time comes from the record index, not from the file: tmin = 10, tstep = 0.5 and index 3
    // give 11.5 s. The index grows only after a complete record.
    time = (f.tmin + static_cast<float>(w.next_record) * f.tstep) * s.one_second;
    ++w.next_record;
    // Angles are used as radians, so only the time scale enters the angular rates and
    // accelerations.
    for (int k = 0; k < 3; ++k) {
      w.dis[k] /= s.L;
      w.vel[k] /= s.sqrt_gL;
      w.acc[k] /= s.g;
      w.vel[k + 3] *= s.rate;
      w.acc[k + 3] *= s.angacc;
    }
    return true;
  };
  advance_window(w, c.nmot, c.t, s.one_second, read_next);
  const std::vector<float>&D = w.dis_i, &V = w.vel_i, &A = w.acc_i;
  const float phi = D[3], theta = D[4], psi = D[5];
  const bool on = ITRANSFORM != 0;
  const PrescribedAttitude att = prescribed_attitude(on, phi, theta, psi);
  step_prescribed_track(on, c.t, c.TSTEP, c.SPEEDX, h);
  const float* rv = f.r_v;
  // The whole rotated lever arm is subtracted, not just its change as for the own files, so the
  // node displacement is treated as a position that includes r_v.
  if (on) {
    float Rr[3];
    matvec(att.R, rv, Rr);
    const float track[3] = {h.x0tvg(5), h.y0tvg(5), 0.0f};
    for (int i = 0; i < 3; ++i) h.sdis(5, i + 1) = D[i] - Rr[i] - track[i];
  } else {
    h.sdis(5, 1) = D[0] - rv[0] - theta * rv[2] + psi * rv[1] - h.x0tvg(5);
    h.sdis(5, 2) = D[1] - rv[1] - psi * rv[0] + phi * rv[2] - c.SPEEDX * h.sdisint(5, 6) - h.y0tvg(5);
    h.sdis(5, 3) = D[2] - rv[2] - phi * rv[1] + theta * rv[0];
  }
  add_reference_speed(c, h);
  // Here the angular values are Euler rates and the translations earth components, the reverse of
  // the own files: sdisdot takes them directly, while R transposed and E give the body-axis svel.
  const float rates[3] = {V[3], V[4], V[5]};
  float txr[3];
  panel_model::CROSS_PRODUCT(rates, rv, txr);
  float er[3];
  for (int i = 0; i < 3; ++i) er[i] = V[i] - txr[i];
  float bv[3], bw[3], ba[3], ea[3], ed[3], Ed[3][3];
  matvec_t(att.R, er, bv);
  matvec(att.E, rates, bw);
  matvec_t(att.R, &A[0], ba);
  matvec(att.E, &A[3], ea);
  att.edot(rates, Ed);
  matvec(Ed, rates, ed);
  for (int i = 0; i < 3; ++i) {
    h.sdis(5, i + 4) = D[i + 3];
    h.sdisdot(5, i + 4) = rates[i];
    h.sdisdot(5, i + 1) = er[i];
    h.svel(5, i + 1) = bv[i];
    h.svel(5, i + 4) = bw[i];
    h.sacc(5, i + 1) = ba[i];
    // The body angular velocity is E times the Euler rates, so its derivative has two parts: E
    // times their derivatives plus Edot times the rates.
    h.sacc(5, i + 4) = ea[i] + ed[i];
  }
  // Of the three sources only this one fills sdisddot, straight from the interpolated
  // accelerations.
  for (int k = 1; k <= 6; ++k) h.sdisddot(5, k) = A[k - 1];
}

// Any other source number leaves the histories untouched. Source 1 does not take ITRANSFORM; its
// rotation option follows ILIN in the context.
void read_prescribed_source(int source, const PrescribedMotionContext& c, const VantorMotionFiles& f, int ITRANSFORM) {
  if (source == 1)
    PRESCRIBED_MOTION_FILE(c);
  else if (source == 2)
    PRESCRIBED_MOTION_TAVI(c, ITRANSFORM);
  else if (source == 3)
    PRESCRIBED_MOTION_VANTOR(c, f, ITRANSFORM);
}

}  // namespace kelvo::solver
