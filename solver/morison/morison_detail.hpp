#pragma once
// Small frame helpers of the slender-element model.
#include <array>

namespace kelvo::solver::detail {

// K6 = [K, K S^T; S K, S K S^T + (r.F) I - r F^T], S the cross-product matrix of r (S v = r x v);
// K is 3 x 3 by columns, K6 6 x 6 by columns.
inline void mor_rigid_6x6(const float K[9], const float r[3], const float F[3], float K6[36]) {
  const float S[9] = {0, r[2], -r[1], -r[2], 0, r[0], r[1], -r[0], 0};  // by columns
  auto at = [](const float* a, int i, int j) { return a[i + 3 * j]; };
  float SK[9], KSt[9], SKSt[9];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      float sk = 0, kst = 0;
      for (int l = 0; l < 3; ++l) {
        sk += at(S, i, l) * at(K, l, j);
        kst += at(K, i, l) * at(S, j, l);
      }
      SK[i + 3 * j] = sk;
      KSt[i + 3 * j] = kst;
    }
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      float v = 0;
      for (int l = 0; l < 3; ++l) v += at(SK, i, l) * at(S, j, l);
      SKSt[i + 3 * j] = v;
    }
  const float rF = r[0] * F[0] + r[1] * F[1] + r[2] * F[2];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      K6[i + 6 * j] = at(K, i, j);
      K6[i + 6 * (j + 3)] = at(KSt, i, j);
      K6[(i + 3) + 6 * j] = at(SK, i, j);
      K6[(i + 3) + 6 * (j + 3)] = at(SKSt, i, j) + (i == j ? rF : 0.0f) - r[i] * F[j];
    }
}

// y = A x for a 3 x 3 matrix by columns.
inline void mor_turn(const std::array<float, 9>& A, const float x[3], float y[3]) {
  for (int i = 0; i < 3; ++i) y[i] = A[i] * x[0] + A[i + 3] * x[1] + A[i + 6] * x[2];
}


}  // namespace kelvo::solver::detail
