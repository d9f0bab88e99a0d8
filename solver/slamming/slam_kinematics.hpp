#pragma once
// Body motion state of the slamming step and the earth-frame position, velocity and
// acceleration of a body-frame point with its rigid-body and flexible-mode displacements.
//
// Modes 1-3 translate along x, y, z, modes 4-6 rotate about x, y, z (omega = qd(4:6),
// alpha = qdd(4:6)), modes 7.. are flexible: f(p) = sum q_k phi_k(p) with the mode shapes of
// GET_MODE_VECTOR (fd, fdd likewise with qd, qdd); r = p + f(p) is the displaced point.
#include <array>

#include "platform/farray.hpp"

namespace kelvo::solver {

struct SlamBody {
  int nmot = -1;
  double x0 = 0, y0 = 0, z0 = 0;   // offsets of the moving frame
  FArray<double, 1> q, qd, qdd;    // (nmot) mode displacements, velocities, accelerations
  double R[3][3] = {};             // R[i][j]: rotation of the body (row i, column j)
  double R2[3][3] = {};            // the caller's second matrix, kept
  double U1 = 0;                   // SPEEDX
  double U = 0;                    // UVRSLAM
};

using Vec3 = std::array<double, 3>;

struct SlamBodyArgs {
  int nmot = 6;
  int lev = 0;                          // current level lev + 1 of the five-level histories
  const FArray<float, 1>* xoff = nullptr;  // (5) frame offset histories
  const FArray<float, 1>* yoff = nullptr;
  const FArray<float, 2>* sdis = nullptr;  // (5, nmot)
  const FArray<float, 2>* svel = nullptr;
  const FArray<float, 2>* sacc = nullptr;
  const float* R = nullptr;             // nine values by columns
  float SPEEDX = 0;
  const float* R2 = nullptr;
  float UVRSLAM = 0;
};

// The body state from the current level of the histories, widened to double precision.
[[nodiscard]] SlamBody SLAM_BODY_STATE(const SlamBodyArgs& a);

// X = R r + (q1 + x0, q2 + y0, q3 + z0)
[[nodiscard]] Vec3 SLAM_POINT_POSITION(const Vec3& p, const SlamBody& body);
// V = (qd1, qd2, qd3) + fd(p) + omega x r + R^T (U cos q6, U sin q6, 0)
[[nodiscard]] Vec3 SLAM_POINT_VELOCITY(const Vec3& p, const SlamBody& body);
// A = (qdd1, qdd2, qdd3) + fdd(p) + alpha x r + omega x (omega x r)
[[nodiscard]] Vec3 SLAM_POINT_ACCELERATION(const Vec3& p, const SlamBody& body);
// A_lin = (qdd1, qdd2, qdd3) + fdd(p) + alpha x r: the part linear in the mode accelerations
[[nodiscard]] Vec3 SLAM_POINT_ACC_LINEAR(const Vec3& p, const SlamBody& body);

}  // namespace kelvo::solver
