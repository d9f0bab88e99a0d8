// Euler angles and rotation matrices.
#include "solver/motion/attitude.hpp"

#include <cmath>

namespace kelvo::solver {

namespace {

// The nine values come in reading order, row by row, so the matrices below can be checked against
// their written form. Entries are assigned without any resizing, so m must already be 3 by 3.
void set_rows(FArray<float, 2>& m, float a11, float a12, float a13, float a21, float a22, float a23, float a31,
              float a32, float a33) {
  m(1, 1) = a11, m(1, 2) = a12, m(1, 3) = a13;
  m(2, 1) = a21, m(2, 2) = a22, m(2, 3) = a23;
  m(3, 1) = a31, m(3, 2) = a32, m(3, 3) = a33;
}

void set_identity(FArray<float, 2>& m) { set_rows(m, 1, 0, 0, 0, 1, 0, 0, 0, 1); }

// The result needs its own storage: with t and a the same matrix the upper triangle would be
// overwritten before it is read.
void transpose(const FArray<float, 2>& a, FArray<float, 2>& t) {
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) t(i, j) = a(j, i);
}

// y = m x for rows 1..3 of the level-L entries off+1..off+3 of x.
void mat_vec(const FArray<float, 2>& m, const FArray<float, 2>& x, int L, int off, FArray<float, 2>& y) {
  // The three inputs are read before the first write, so x and y may be the same array.
  const float a = x(L, off + 1), b = x(L, off + 2), c = x(L, off + 3);
  for (int i = 1; i <= 3; ++i) y(L, off + i) = m(i, 1) * a + m(i, 2) * b + m(i, 3) * c;
}

// Any non-zero rot builds the full matrices, and the value 3 also asks boundary_vectors for the
// yawed frame.
void attitude_of_level(int nmot, int rot, int j, MotionHistories& h, BodyAttitude& att, float SPEEDX,
                       int IYAW_TVG) {
  const int L = j + 1;
  if (rot != 0) {
    const float phi = h.sdis(L, 4), theta = h.sdis(L, 5), psi = h.sdis(L, 6);
    const float pd = h.sdisdot(L, 4), td = h.sdisdot(L, 5), sd = h.sdisdot(L, 6);
    const float sf = std::sin(phi), cf = std::cos(phi), st = std::sin(theta), ct = std::cos(theta);
    const float ss = std::sin(psi), cs = std::cos(psi);
    rotation_matrix(phi, theta, psi, att.EUL);
    transpose(att.EUL, att.EULT);
    // EMAT turns the rates of the Euler angles into body-axis angular velocity. TMAT is its
    // inverse, and EDOT its time derivative, which EARTH_RATES needs to get angle accelerations.
    set_rows(att.EMAT, 1, 0, -st, 0, cf, sf * ct, 0, -sf, cf * ct);
    rate_transform(phi, theta, att.TMAT);
    set_rows(att.EDOT, 0, 0, -ct * td, 0, -sf * pd, cf * ct * pd - sf * st * td, 0, -cf * pd,
             -sf * ct * pd - cf * st * td);
    // The rotation with the yaw left out: R at psi = 0.
    set_rows(att.RTILT, ct, sf * st, cf * st, 0, cf, -sf, -st, sf * ct, cf * ct);
    transpose(att.RTILT, att.RTILTT);
    // time derivative of R entry by entry; EULT_DOT is its transpose
    FArray<float, 2> rd(3, 3);
    // These terms are the product rule applied to the entries of rotation_matrix, so a change of
    // convention there must be carried over here.
    set_rows(rd, -st * cs * td - ct * ss * sd,
             cf * st * cs * pd + sf * ct * cs * td - sf * st * ss * sd + sf * ss * pd - cf * cs * sd,
             -sf * st * cs * pd + cf * ct * cs * td - cf * st * ss * sd + cf * ss * pd + sf * cs * sd,
             -st * ss * td + ct * cs * sd,
             cf * st * ss * pd + sf * ct * ss * td + sf * st * cs * sd - sf * cs * pd - cf * ss * sd,
             -sf * st * ss * pd + cf * ct * ss * td + cf * st * cs * sd - cf * cs * pd + sf * ss * sd,
             -ct * td, cf * ct * pd - sf * st * td, -sf * ct * pd - cf * st * td);
    transpose(rd, att.EULT_DOT);
  } else {
    for (auto* m : {&att.EUL, &att.EULT, &att.EMAT, &att.TMAT, &att.RTILT, &att.RTILTT}) set_identity(*m);
  }
  // EULT is the inverse of the rotation, so it takes earth-axis rates to body axes. With the
  // identity matrices of rot = 0 the body velocities equal the rates.
  mat_vec(att.EULT, h.sdisdot, L, 0, h.svel);
  mat_vec(att.EMAT, h.sdisdot, L, 3, h.svel);
  for (int k = 7; k <= nmot; ++k) h.svel(L, k) = h.sdisdot(L, k);
  boundary_vectors(nmot, rot, L, h, att, SPEEDX, IYAW_TVG, rot == 3);
}

}  // namespace

// The columns are the body axes seen in earth axes. With phi = theta = 0 and psi = 90 degrees the
// first column is (0, 1, 0): the body x axis points along earth y.
void rotation_matrix(float phi, float theta, float psi, FArray<float, 2>& R) {
  const float sf = std::sin(phi), cf = std::cos(phi), st = std::sin(theta), ct = std::cos(theta);
  const float ss = std::sin(psi), cs = std::cos(psi);
  set_rows(R, ct * cs, sf * st * cs - cf * ss, cf * st * cs + sf * ss, ct * ss, sf * st * ss + cf * cs,
           cf * st * ss - sf * cs, -st, sf * ct, cf * ct);
}

// The tangent and the division by cos(theta) grow without bound towards a pitch of 90 degrees, so
// theta must stay clear of it.
void rate_transform(float phi, float theta, FArray<float, 2>& T) {
  const float sf = std::sin(phi), cf = std::cos(phi), ct = std::cos(theta), tt = std::tan(theta);
  set_rows(T, 1, sf * tt, cf * tt, 0, cf, -sf, 0, sf / ct, cf / ct);
}

void boundary_vectors(int nmot, int ilin, int L, const MotionHistories& h, BodyAttitude& att, float SPEEDX,
                      int IYAW_TVG, bool yawed_frame) {
  for (int k = 1; k <= nmot; ++k) att.svel_bc(k) = h.sdisdot(L, k);
  // The turn is about the vertical alone. At psi = 90 degrees, rates (0, 2) become (2, 0): motion
  // along earth y is then straight ahead.
  if (yawed_frame) {
    const float psi = h.sdis(L, 6), cs = std::cos(psi), ss = std::sin(psi);
    const float xd = h.sdisdot(L, 1), yd = h.sdisdot(L, 2);
    att.svel_bc(1) = cs * xd + ss * yd;
    att.svel_bc(2) = -ss * xd + cs * yd;
  }
  // Surge and sway are left out of the displacement vector, while heave, roll, pitch and the
  // flexible modes follow the history.
  att.sdis_bc(1) = 0.0f;
  att.sdis_bc(2) = 0.0f;
  for (int k = 3; k <= 5; ++k) att.sdis_bc(k) = h.sdis(L, k);
  for (int k = 7; k <= nmot; ++k) att.sdis_bc(k) = h.sdis(L, k);
  if (IYAW_TVG == 0) {
    att.sdis_bc(6) = 0.0f;
  } else if (IYAW_TVG == 1) {
    // The forward speed is added to the surge rate here, so the drift angle is that of the total
    // horizontal velocity. When both components vanish there is no direction and the yaw is 0. For
    // u = 10, v = 1 the nonlinear form gives atan2(-1, 10) = -0.0997, and the linear one at SPEEDX
    // = 10 gives -0.1.
    const float u = att.svel_bc(1) + SPEEDX, v = att.svel_bc(2);
    if (std::fabs(u) <= 1.0e-8f && std::fabs(v) <= 1.0e-8f)
      att.sdis_bc(6) = 0.0f;
    else if (ilin == 3)
      att.sdis_bc(6) = std::atan2(-v, u);
    else if (SPEEDX > 0.0f)
      att.sdis_bc(6) = -v / SPEEDX;
    // otherwise the mesh yaw keeps its previous value
  } else {
    att.sdis_bc(6) = ilin != 0 ? h.sdis(L, 6) : 0.0f;
  }
}

void SETEUL(int nmot, int ILIN, int j, MotionHistories& h, BodyAttitude& att, float SPEEDX, int IYAW_TVG) {
  attitude_of_level(nmot, ILIN, j, h, att, SPEEDX, IYAW_TVG);
}

// ILIN is ignored here: ITRANSFORM decides both the matrices and the yaw rule of boundary_vectors.
void ROTATION_MATRICES(int nmot, int /*ILIN*/, int j, MotionHistories& h, BodyAttitude& att, float SPEEDX,
                       int IYAW_TVG, int ITRANSFORM) {
  attitude_of_level(nmot, ITRANSFORM, j, h, att, SPEEDX, IYAW_TVG);
}

}  // namespace kelvo::solver
