// The motion histories and the attitude record.
#include "solver/core/motion_state.hpp"

namespace kelvo::solver {

void MotionHistories::allocate(int modes) {
  nmot = modes;
  for (auto* a : {&sdis, &sdisdot, &sdisddot, &sdisint, &svel, &sacc, &sforce}) a->resize(5, modes);
  for (auto* a : {&x0tvg, &y0tvg, &surge_integral}) a->resize(5);
  for (auto* a : {&rk_acc, &rk_vel, &rk_dis}) a->resize(4, modes);
  for (auto* a : {&rk_xtrack, &rk_ytrack, &rk_surge}) a->resize(4);
  fstage.resize(modes);
}

// Ascending l reads each newer level before it is overwritten: levels 1 to 5 holding a, b, c, d, e
// become b, c, d, e, e. Running downwards would spread level 5 over all of them.
void MotionHistories::shift_levels() {
  for (auto* a : {&sdis, &sdisdot, &sdisddot, &sdisint, &svel, &sacc, &sforce})
    for (int k = 1; k <= nmot; ++k)
      for (int l = 1; l <= 4; ++l) (*a)(l, k) = (*a)(l + 1, k);
  for (auto* a : {&x0tvg, &y0tvg, &surge_integral})
    for (int l = 1; l <= 4; ++l) (*a)(l) = (*a)(l + 1);
}

BodyAttitude::BodyAttitude() : BodyAttitude(6) {}

BodyAttitude::BodyAttitude(int nmot) : sdis_bc(nmot), svel_bc(nmot) {
  // At zero angles the rotations and the Euler-rate matrices are all the identity.
  for (auto* m : {&EUL, &EULT, &EMAT, &TMAT, &RTILT, &RTILTT})
    for (int i = 1; i <= 3; ++i) (*m)(i, i) = 1.0f;
}

}  // namespace kelvo::solver
