#pragma once
// Rotation matrices in double precision, the references of the attitude and animation tests.
#include <array>
#include <cmath>

namespace kelvo::solver::test {

using M3 = std::array<std::array<double, 3>, 3>;

inline M3 mul(const M3& a, const M3& b) {
  M3 c{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) c[i][j] += a[i][k] * b[k][j];
  return c;
}

// Rz(psi) Ry(theta) Rx(phi) as a product of the three elementary rotations.
inline M3 rotation(double phi, double theta, double psi) {
  const M3 rx{{{1, 0, 0}, {0, std::cos(phi), -std::sin(phi)}, {0, std::sin(phi), std::cos(phi)}}};
  const M3 ry{{{std::cos(theta), 0, std::sin(theta)}, {0, 1, 0}, {-std::sin(theta), 0, std::cos(theta)}}};
  const M3 rz{{{std::cos(psi), -std::sin(psi), 0}, {std::sin(psi), std::cos(psi), 0}, {0, 0, 1}}};
  return mul(rz, mul(ry, rx));
}

}  // namespace kelvo::solver::test
