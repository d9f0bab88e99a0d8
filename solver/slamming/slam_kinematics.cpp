// Section kinematics: positions, velocities and accelerations of body points.
#include "solver/slamming/slam_kinematics.hpp"

#include <cmath>

#include "panel_model/modes.hpp"

namespace kelvo::solver {

namespace {

// Right-handed product, so the order of the arguments sets the sign: omega or alpha goes first,
// the arm r second.
Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// sum over the flexible modes of c_k phi_k(p); zero with fewer than 7 modes
Vec3 flexible(const Vec3& p, const SlamBody& b, const FArray<double, 1>& c) {
  Vec3 f{0, 0, 0};
  const float ps[3] = {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
  for (int k = 7; k <= b.nmot; ++k) {
    const auto phi = panel_model::GET_MODE_VECTOR(k, ps);
    for (int i = 0; i < 3; ++i) f[i] += c(k) * static_cast<double>(phi[i]);
  }
  return f;
}

// Every point routine goes through here, so the rotation terms act on the flexed point and not on
// p.
Vec3 displaced(const Vec3& p, const SlamBody& b) {
  const Vec3 f = flexible(p, b, b.q);
  return {p[0] + f[0], p[1] + f[1], p[2] + f[2]};
}

// Modes beyond nmot count as zero, which also keeps the index inside the arrays. With nmot = 3,
// part(v, 4, b) is a zero vector and the rotation terms vanish.
double mode(const FArray<double, 1>& v, int k, const SlamBody& b) { return k <= b.nmot ? v(k) : 0.0; }
Vec3 part(const FArray<double, 1>& v, int k0, const SlamBody& b) {
  return {mode(v, k0, b), mode(v, k0 + 1, b), mode(v, k0 + 2, b)};
}

// (qdd1, qdd2, qdd3) + fdd(p) + alpha x r, with r the displaced point
Vec3 linear_acceleration(const Vec3& p, const Vec3& r, const SlamBody& b) {
  const Vec3 t = part(b.qdd, 1, b), fdd = flexible(p, b, b.qdd), ar = cross(part(b.qdd, 4, b), r);
  return {t[0] + fdd[0] + ar[0], t[1] + fdd[1] + ar[1], t[2] + fdd[2] + ar[2]};
}

}  // namespace

// Needs the histories and R; only R2 may be null and then becomes zeros. An nmot below 1 gives
// empty mode arrays.
SlamBody SLAM_BODY_STATE(const SlamBodyArgs& a) {
  SlamBody b;
  const int L = a.lev + 1;
  b.nmot = a.nmot;
  const int n = a.nmot < 1 ? 0 : a.nmot;
  b.q.resize(n);
  b.qd.resize(n);
  b.qdd.resize(n);
  b.x0 = (*a.xoff)(L);
  b.y0 = (*a.yoff)(L);
  b.z0 = 0;
  for (int k = 1; k <= n; ++k) {
    b.q(k) = (*a.sdis)(L, k);
    b.qd(k) = (*a.svel)(L, k);
    b.qdd(k) = (*a.sacc)(L, k);
  }
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      // Columns to rows: a.R[5] has i = 2, j = 1 and lands in R[2][1].
      b.R[i][j] = a.R[i + 3 * j];
      b.R2[i][j] = a.R2 ? a.R2[i + 3 * j] : 0.0f;
    }
  b.U1 = a.SPEEDX;
  b.U = a.UVRSLAM;
  return b;
}

// Only the displaced point is rotated; the translations and frame offsets are added afterwards,
// unrotated.
Vec3 SLAM_POINT_POSITION(const Vec3& p, const SlamBody& b) {
  const Vec3 r = displaced(p, b);
  const Vec3 t = part(b.q, 1, b);
  const double off[3] = {b.x0, b.y0, b.z0};
  Vec3 X{};
  for (int i = 0; i < 3; ++i) X[i] = b.R[i][0] * r[0] + b.R[i][1] * r[1] + b.R[i][2] * r[2] + t[i] + off[i];
  return X;
}

// The first index of R runs in the sum, so u is multiplied by the transpose, unlike in
// SLAM_POINT_POSITION. If R is a plain turn about z by the yaw angle, that term reduces to (U, 0,
// 0).
Vec3 SLAM_POINT_VELOCITY(const Vec3& p, const SlamBody& b) {
  const Vec3 r = displaced(p, b);
  const double yaw = mode(b.q, 6, b);
  const double u[3] = {b.U * std::cos(yaw), b.U * std::sin(yaw), 0.0};
  const Vec3 t = part(b.qd, 1, b), fd = flexible(p, b, b.qd), wr = cross(part(b.qd, 4, b), r);
  Vec3 V{};
  for (int i = 0; i < 3; ++i)
    V[i] = t[i] + fd[i] + wr[i] + (b.R[0][i] * u[0] + b.R[1][i] * u[1] + b.R[2][i] * u[2]);
  return V;
}

// Adds the centripetal term to the linear part: w = (0, 0, 2) and r = (3, 0, 0) give (-12, 0, 0),
// towards the axis.
Vec3 SLAM_POINT_ACCELERATION(const Vec3& p, const SlamBody& b) {
  const Vec3 r = displaced(p, b);
  const Vec3 w = part(b.qd, 4, b);
  const Vec3 lin = linear_acceleration(p, r, b), c = cross(w, cross(w, r));
  return {lin[0] + c[0], lin[1] + c[1], lin[2] + c[2]};
}

// Linear in qdd only for fixed q, because the arm r still contains the flexible displacement.
Vec3 SLAM_POINT_ACC_LINEAR(const Vec3& p, const SlamBody& b) { return linear_acceleration(p, displaced(p, b), b); }

}  // namespace kelvo::solver
