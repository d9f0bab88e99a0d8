#pragma once
// The motion histories of the body, the Runge-Kutta stage tables and the attitude record of
// the current level. Histories keep five levels per mode in the first index: level 5 is the
// value of the current pass, levels 4 to 1 those of the one to four steps before.
#include "platform/farray.hpp"

namespace kelvo::solver {

struct MotionHistories {
  int nmot = 0;
  FArray<float, 2> sdis, sdisdot, sdisddot, sdisint, svel, sacc, sforce;  // (1:5, nmot)
  FArray<float, 1> x0tvg, y0tvg, surge_integral;                          // (1:5)
  FArray<float, 2> rk_acc, rk_vel, rk_dis;                                // (4, nmot)
  FArray<float, 1> rk_xtrack, rk_ytrack, rk_surge;                        // (4)
  FArray<float, 1> fstage;  // (nmot) total force of the last evaluation

  // Sizes every array for nmot modes, all zero.
  void allocate(int modes);
  // After the last pass of a step: levels 1 to 4 take levels 2 to 5; level 5 keeps its value.
  void shift_levels();
};

// The attitude of the current level: R = Rz(psi) Ry(theta) Rx(phi) turns body axes into earth
// axes; E turns Euler-angle rates into body angular velocity and T = E^-1.
struct BodyAttitude {
  FArray<float, 2> EUL{3, 3}, EULT{3, 3}, EMAT{3, 3}, TMAT{3, 3}, EDOT{3, 3};
  FArray<float, 2> RTILT{3, 3}, RTILTT{3, 3}, EULT_DOT{3, 3};
  FArray<float, 1> sdis_bc, svel_bc;  // (nmot)

  BodyAttitude();
  explicit BodyAttitude(int nmot);
};

}  // namespace kelvo::solver
