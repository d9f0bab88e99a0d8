#include "interface_files/decodt.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "database/matrix.hpp"
#include "platform/rounded_pi.hpp"

namespace kelvo::interface_files {

namespace {

constexpr float kPi = rounded_pi::kPi;
constexpr float kDegrees = 57.295776F;        // per radian
constexpr float kRadiansPerDegree = 0.017453292F;

using M3 = std::array<float, 9>;   // 3 x 3 by columns

// Zeroes R for an elementary matrix about axis; false (with ierr) when R or the axis is wrong.
bool zeroed_for_axis(std::span<float> r, int rows, int columns, int axis, int& ierr) {
  ierr = 0;
  if (rows != 3 || (columns != 3 && columns != 4) || r.size() < static_cast<std::size_t>(rows * columns)) {
    ierr = -1;
    return false;
  }
  std::fill_n(r.begin(), rows * columns, 0.0F);
  if (axis < 1 || axis > 3) {
    ierr = -2;
    return false;
  }
  return true;
}

float DOT_PRODUCT(const float* u, const float* v, int n) {
  float sum = 0.0F;
  for (int i = 0; i < n; ++i) sum += u[i] * v[i];
  return sum;
}

bool IS_ORTHONORMAL(std::span<const float> t, int n, float tol) {
  for (int i = 0; i < n; ++i) {
    for (int j = i; j < n; ++j) {
      const float d = DOT_PRODUCT(&t[3 * i], &t[3 * j], 3);
      if (std::fabs(i == j ? d - 1.0F : d) > tol) return false;
    }
  }
  return true;
}

M3 rotation(int axis, float angle) {
  M3 r{};
  int ierr = 0;
  ROTATION_MATRIX(r, 3, 3, axis, angle, ierr);
  return r;
}

M3 product(const M3& x, const M3& y) {
  M3 p{};
  database::MATMLT(x, y, p, 3, 3, 3);
  return p;
}

float clamp_unit(float x) { return std::fabs(x) > 1.0F ? std::copysign(1.0F, x) : x; }

// The angle in (-180, 180] degrees whose sine and cosine are proportional to s and c (a zero
// sine with a negative cosine is 180). Taken from both, not from the sine alone, so that angles
// near +-90 degrees keep their accuracy.
float quadrant(float s, float c) {
  const float a = std::atan2(s, c) * kDegrees;
  return a <= -180.0F ? 180.0F : a;
}

}  // namespace

void ROTATION_MATRIX(std::span<float> r, int rows, int columns, int axis, float angle, int& ierr) {
  if (!zeroed_for_axis(r, rows, columns, axis, ierr)) return;
  const float t = kPi * angle / 180.0F;
  const float cs = std::cos(t), sn = std::sin(t);
  const int i = axis % 3, j = (axis + 1) % 3;   // the plane turned: (y, z), (z, x), (x, y)
  const auto at = [&](int row, int col) -> float& { return r[row + 3 * col]; };
  at(axis - 1, axis - 1) = 1.0F;
  at(i, i) = cs;
  at(j, j) = cs;
  at(i, j) = -sn;
  at(j, i) = sn;
}

void REFLECTION_MATRIX(std::span<float> r, int rows, int columns, int axis, int& ierr) {
  if (!zeroed_for_axis(r, rows, columns, axis, ierr)) return;
  for (int k = 0; k < 3; ++k) r[k + 3 * k] = k == axis - 1 ? -1.0F : 1.0F;
}

void DECODT(std::span<const float> t, int rows, int columns, int sequence, float tol, float angtol,
            bool& reflected, float& a, float& b, float& c, float& det, int& ierr) {
  reflected = false;
  ierr = 0;
  const M3 xp = rotation(1, 90.0F), xm = rotation(1, -90.0F);
  const M3 yp = rotation(2, 90.0F), ym = rotation(2, -90.0F);
  const M3 zp = rotation(3, 90.0F), zm = rotation(3, -90.0F);
  M3 d{};
  REFLECTION_MATRIX(d, 3, 3, 3, ierr);

  if (rows != 3 || (columns != 3 && columns != 4) || t.size() < static_cast<std::size_t>(rows * columns)) {
    ierr = -1;
    return;
  }
  M3 w{};
  database::MATCOP(t.first(9), w, 3, 3);
  if (!IS_ORTHONORMAL(w, 3, tol)) {
    ierr = -3;
    return;
  }
  std::array<float, 9> work{};
  std::array<int, 3> ip{};
  database::MATDET(w, 3, work, ip, det);
  if (det < 0.0F) {
    reflected = true;
    w = product(w, d);
  }
  switch (sequence) {
    case 1: break;
    case 2: w = product(product(yp, zp), product(w, product(zm, ym))); break;
    case 3: w = product(product(zm, ym), product(w, product(yp, zp))); break;
    case 4: w = product(xm, product(w, xp)); break;
    case 5: w = product(zm, product(w, zp)); break;
    case 6: w = product(yp, product(w, ym)); break;
    default: ierr = -4; return;
  }
  const auto W = [&](int i, int j) { return w[(i - 1) + 3 * (j - 1)]; };
  const float s2 = clamp_unit(-W(3, 1));
  const float c2 = std::sqrt(1.0F - s2 * s2);
  float a1 = 0.0F, a3 = 0.0F;
  const float a2 = std::asin(s2) * kDegrees;
  if (c2 > kRadiansPerDegree * angtol) {
    a1 = quadrant(W(3, 2), W(3, 3));
    a3 = quadrant(W(2, 1), W(1, 1));
  } else {
    a1 = quadrant(W(1, 2) / s2, W(2, 2));
  }
  switch (sequence) {
    case 1: a = a1; b = a2; c = a3; break;
    case 2: c = a1; a = a2; b = a3; break;
    case 3: b = a1; c = a2; a = a3; break;
    case 4: a = a1; c = a2; b = -a3; break;
    case 5: b = a1; a = -a2; c = a3; break;
    default: c = a1; b = a2; a = -a3; break;
  }
}

}  // namespace kelvo::interface_files
