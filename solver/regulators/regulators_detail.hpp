#pragma once
// Helpers shared by the regulator files.
#include <cmath>
#include <initializer_list>
#include <string>
#include <string_view>

#include "solver/regulators/regulators.hpp"

namespace kelvo::solver {

// (x, z) moved into the ship-fixed frame: shift, then the trim rotation.
void ship_frame_xz(float& x, float& z, float x0, float z0, float trim);
// One record on the unit; unit 0 (a file that is not open) takes nothing. A failed write stops.
void reg_line(int unit, std::string_view text);
// The first n parameters of member j of system i as one list-directed record.
void reg_params_line(int unit, const RegulatorsModule& m, int i, int j, int n);
// A blank-padded name without its trailing blanks.
std::string trimmed_name(const std::string& s);
// The lines on the listing, then the stop (status 0).
[[noreturn]] void reg_stop(std::initializer_list<std::string> lines);

inline void cross(const float a[3], const float b[3], float c[3]) {
  c[0] = a[1] * b[2] - a[2] * b[1];
  c[1] = a[2] * b[0] - a[0] * b[2];
  c[2] = a[0] * b[1] - a[1] * b[0];
}
inline float dot3(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline void normalise(float v[3]) {
  const float l = std::sqrt(dot3(v, v));
  for (int k = 0; k < 3; ++k) v[k] /= l;
}

}  // namespace kelvo::solver
