#pragma once
// Shared by the nonlinear wave-model tests: the operations of one model checked against each
// other through the dispatchers. Slopes against differences of the elevation, the velocity
// against the gradient of the potential, d phi/dt and the acceleration against differences in
// time, and the surface velocity against the velocity at z = 0.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "waves/iwave.hpp"

namespace wave_checks {

namespace w = kelvo::waves;

// scale: the size of the kinematics, to which the tolerance tol is relative
inline void expect_consistent(const w::IWave& obj, const w::Point& p, float t, float scale, float tol,
                              bool has_phi = true) {
  const float h = 1.0e-2f;
  auto shifted = [&](int axis, float d) {
    w::Point q = {p[0], p[1], p[2]};
    q[axis] += d;
    return std::array<float, 3>{q[0], q[1], q[2]};
  };
  auto at = [](const std::array<float, 3>& a) -> const w::Point& { return *reinterpret_cast<const w::Point*>(a.data()); };
  // surface: slope against the elevation, velocity against vel at z = 0
  float eta, slope[2], vs[3], v0[3];
  w::iwave_surf(p[0], p[1], eta, slope, vs, t, obj);
  const w::Point p0 = {p[0], p[1], 0.0f};
  w::iwave_vel(v0, p0, t, obj);
  EXPECT_EQ(eta, w::iwave_elev(p, t, obj));
  for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(vs[i], v0[i]) << "surface velocity " << i;
  for (int axis = 0; axis < 2; ++axis) {
    const float d = (w::iwave_elev(at(shifted(axis, h)), t, obj) - w::iwave_elev(at(shifted(axis, -h)), t, obj)) /
                    (2.0f * h);
    EXPECT_NEAR(slope[axis], d, tol * scale) << "slope " << axis;
  }
  float v[3], acc[3], vp[3], vm[3], phit, vd[3];
  w::iwave_vel(v, p, t, obj);
  w::iwave_acc(acc, p, t, obj);
  w::iwave_dphidt(p, t, phit, vd, obj);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(vd[i], v[i]);
  w::iwave_vel(vp, p, t + h, obj);
  w::iwave_vel(vm, p, t - h, obj);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(acc[i], (vp[i] - vm[i]) / (2.0f * h), tol * scale) << "acceleration " << i;
  if (!has_phi) return;
  for (int axis = 0; axis < 3; ++axis) {
    const float d =
        (w::iwave_phi(at(shifted(axis, h)), t, obj) - w::iwave_phi(at(shifted(axis, -h)), t, obj)) / (2.0f * h);
    EXPECT_NEAR(v[axis], d, tol * scale) << "velocity against the potential " << axis;
  }
  const float dt = (w::iwave_phi(p, t + h, obj) - w::iwave_phi(p, t - h, obj)) / (2.0f * h);
  EXPECT_NEAR(phit, dt, tol * scale) << "d phi/dt";
}

}  // namespace wave_checks
