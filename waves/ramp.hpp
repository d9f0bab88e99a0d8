#pragma once
// The ramp of the incident wave: factor 0.5 (1 - cos(pi t / T)) with pi = 3.1415927 while the
// flag is 1 and t < T, else 1. The linear models keep it applied to their amplitudes.
#include <cmath>

#include "platform/farray.hpp"
#include "platform/rounded_pi.hpp"

namespace kelvo::waves::detail {

// The factor itself: 0.5 (1 - cos(pi t / T)) while the flag is 1 and t < T, else 1.
inline float ramp_factor(int flag, float t, float t_ramp) {
  return (flag == 1 && t < t_ramp) ? 0.5f * (1.0f - std::cos(rounded_pi::kPi * t / t_ramp)) : 1.0f;
}

// amp = f * amp_full while the ramp runs, else an exact copy of amp_full; when amp_full was
// never set up, amp is released.
template <class T, int R>
void apply_ramp(int flag, float t, float t_ramp, const FArray<T, R>& amp_full, bool amp_full_set, FArray<T, R>& amp) {
  if (flag == 1 && t < t_ramp) {
    const float f = 0.5f * (1.0f - std::cos(rounded_pi::kPi * t / t_ramp));
    amp = amp_full;
    for (T& a : amp) a = f * a;
  } else if (amp_full_set) {
    amp = amp_full;
  } else {
    amp = FArray<T, R>();
  }
}

}  // namespace kelvo::waves::detail
