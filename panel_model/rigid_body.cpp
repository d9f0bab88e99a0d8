/*
 * Carries 6 x 6 mass matrices into another frame, builds the load transformations of the cuts and
 * evaluates the inertial load of a section. inp2int is the set-up step: it converts the matrices
 * it is given in place and fills the shared rigid_body, whose two arrays have the form
 * RIGID_BODY_MATVEC expects as T1 and T2. Each conversion builds T, inverts it block by block and
 * forms two products; the flag of the inverse check is handed up, not acted upon.
 */
#include "panel_model/rigid_body.hpp"

#include <cmath>
#include <new>

#include "panel_model/panel_model.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"

namespace kelvo::panel_model {

RigidBodyModule rigid_body;

namespace {
inline float& at(float* m, int i, int j) { return m[(i - 1) + 6 * (j - 1)]; }
inline float at(const float* m, int i, int j) { return m[(i - 1) + 6 * (j - 1)]; }

// c = a b for 6 x 6 matrices
void matmul6(const float* a, const float* b, float* c) {
  // c is written while a and b are still being read, so it must be a separate array.
  for (int j = 1; j <= 6; ++j)
    for (int i = 1; i <= 6; ++i) {
      float s = 0.0f;
      for (int k = 1; k <= 6; ++k) s += at(a, i, k) * at(b, k, j);
      at(c, i, j) = s;
    }
}

// The matrix with its two off-diagonal 3 x 3 blocks exchanged.
void swap_off_diagonal(const float* a, float* b) {
  for (int j = 1; j <= 6; ++j)
    for (int i = 1; i <= 6; ++i) {
      const bool upper = i <= 3, left = j <= 3;
      // Element (1, 5), in the upper right block, reads (4, 2) from the lower left. b must not be
      // a, or the later block would read values already replaced.
      int si = i, sj = j;
      if (upper != left) {  // off-diagonal block: take the element of the other block
        si = upper ? i + 3 : i - 3;
        sj = left ? j + 3 : j - 3;
      }
      at(b, i, j) = at(a, si, sj);
    }
}
}  // namespace

void MASS_FRAME_MATRIX2(const FrameRecord& rec, float* T, int& status) {
  const float s2 = std::sin(rec[4]), c2 = std::cos(rec[4]);
  const float s3 = std::sin(rec[5]), c3 = std::cos(rec[5]);
  const float s1 = std::sin(rec[3]), c1 = std::cos(rec[3]);
  const float R[3][3] = {{c2 * c3, s1 * s2 * c3 + c1 * s3, s1 * s3 - c1 * s2 * c3},
                         {-c2 * s3, c1 * c3 - s1 * s2 * s3, s1 * c3 + c1 * s2 * s3},
                         {s2, -s1 * c2, c1 * c2}};
  const float x0 = rec[0], y0 = rec[1], z0 = rec[2];
  const float S[3][3] = {{0.0f, -z0, y0}, {z0, 0.0f, -x0}, {-y0, x0, 0.0f}};
  for (int k = 0; k < 36; ++k) T[k] = 0.0f;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      at(T, i + 1, j + 1) = R[i][j];
      at(T, i + 4, j + 4) = R[i][j];
      float rs = 0.0f;
      for (int k = 0; k < 3; ++k) rs += R[i][k] * S[k][j];
      // With zero angles and origin (0, 0, 2), T(1, 5) = 2: a unit rotation about y adds 2 to the
      // x velocity at the new origin.
      at(T, i + 1, j + 4) = -rs;
    }
  status = 0;
}

void INVERT_RIGID_TRANSFORM(const float* T, float* Tinv, int& status) {
  // This inverts only a rigid T: R^-1 = R^T, and since S is antisymmetric (-R S)^T = S R^T cancels
  // the coupling block in T Tinv.
  for (int bi = 0; bi < 2; ++bi)
    for (int bj = 0; bj < 2; ++bj)
      for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) at(Tinv, 3 * bi + i, 3 * bj + j) = at(T, 3 * bi + j, 3 * bj + i);
  float P[36];
  matmul6(T, Tinv, P);
  float sum = 0.0f;
  for (int j = 1; j <= 6; ++j)
    for (int i = 1; i <= 6; ++i) {
      const float d = at(P, i, j) - (i == j ? 1.0f : 0.0f);
      sum += d * d;
    }
  const float e = std::sqrt(sum) / 36.0f;
  status = e > 0.01f ? -1 : (e < 1.0e-6f ? 0 : 1);
}

void MASS_FRAME_CONVERT2(const FrameRecord& rec, float* M, int& status) {
  float T[36], Ti[36], TiT[36], MTi[36];
  int s = 0;
  MASS_FRAME_MATRIX2(rec, T, s);
  MASSREC_INP2INT(T, Ti, status);
  // Transposing T^-1 undoes the transposition inside the blocks and exchanges the blocks, so no
  // second inversion is needed.
  swap_off_diagonal(T, TiT);  // (T^-1)^T
  matmul6(M, Ti, MTi);
  // M can be overwritten here because this product reads only TiT and MTi.
  matmul6(TiT, MTi, M);
}

void RIGID_BODY_MATVEC(int gyro, const float* M, const float vel[6], const float acc[6], const float* T1,
                       const float* T2, float out[6]) {
  float f[6];
  for (int i = 1; i <= 6; ++i) {
    float s = 0.0f;
    for (int j = 1; j <= 6; ++j) s += at(M, i, j) * acc[j - 1];
    f[i - 1] = s;
  }
  if (gyro != 0) {
    const float w[3] = {vel[3], vel[4], vel[5]};
    // First mass moments (m x, m y, m z), read from the coupling block.
    const float R[3] = {at(M, 2, 6), -at(M, 1, 6), at(M, 1, 5)};
    float J[3][3];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) J[i][j] = at(M, 4 + i, 4 + j);
    // J is the inertia less half its trace on the diagonal, which drops out of w x (J w). Diagonal
    // 4, 6, 8 becomes -5, -3, -1.
    J[0][0] = (at(M, 4, 4) - at(M, 5, 5) - at(M, 6, 6)) / 2.0f;
    J[1][1] = (at(M, 5, 5) - at(M, 4, 4) - at(M, 6, 6)) / 2.0f;
    J[2][2] = (at(M, 6, 6) - at(M, 4, 4) - at(M, 5, 5)) / 2.0f;
    float wr[3], wrw[3], Jw[3], wJw[3];
    CROSS_PRODUCT(w, R, wr);
    CROSS_PRODUCT(wr, w, wrw);
    // (w x R) x w is -w x (w x R), hence the minus. With w = (0, 0, 2) and R = (3, 0, 0), f[0]
    // falls by 12.
    for (int i = 0; i < 3; ++i) f[i] -= wrw[i];
    for (int i = 0; i < 3; ++i) Jw[i] = J[i][0] * w[0] + J[i][1] * w[1] + J[i][2] * w[2];
    CROSS_PRODUCT(w, Jw, wJw);
    for (int i = 0; i < 3; ++i) f[3 + i] += wJw[i];
  }
  for (int i = 1; i <= 6; ++i) {
    const float* T = i == 4 ? T2 : T1;
    float s = 0.0f;
    for (int j = 1; j <= 6; ++j) s += at(T, i, j) * f[j - 1];
    out[i - 1] = s;
  }
}

void inp2int(float x, float y, float z, float a1, float a2, float a3, int ncut, const FArray<float, 2>& cut_points,
             const FArray<float, 1>& cut_heights, MassMatrices masses) {
  RigidBodyModule& m = rigid_body;
  // The matrix routine negates its angles, so these signs give R = Rz(a3) Ry(a2) Rx(a1).
  const FrameRecord G = {x, y, z, -a1, -a2, -a3};
  int status = 0;
  MASS_FRAME_CONVERT2(G, masses.body, status);
  if (ncut <= 0) return;
  try {
    m.cut_transform.resize({1, 6}, {1, 6}, {1, ncut});
    m.cut_torsion_transform.resize({1, 6}, {1, 6}, {1, ncut});
  } catch (const std::bad_alloc&) {
    (void)(fio::Writer(6, "*") << "error: insufficient memory for allocation").finish();
    (void)(fio::Writer(6, "*") << "       in inp2int.").finish();
    STOP_PROGRAM(0);
  }
  for (int i = 1; i <= ncut; ++i) {
    const FrameRecord P = {cut_points(1, i), cut_points(2, i), cut_points(3, i), 0.0f, 0.0f, 0.0f};
    const FrameRecord Q = {cut_points(1, i), cut_points(2, i), cut_heights(i), 0.0f, 0.0f, 0.0f};
    float S[36];
    MASS_FRAME_MATRIX2(P, S, status);
    // The swapped form acts on loads: the moment about the point becomes m - r x F.
    swap_off_diagonal(S, &m.cut_transform(1, 1, i));
    MASS_FRAME_MATRIX2(Q, S, status);
    swap_off_diagonal(S, &m.cut_torsion_transform(1, 1, i));
    if (masses.cuts != nullptr && !masses.cuts->empty()) MASS_FRAME_CONVERT2(G, &(*masses.cuts)(1, 1, i), status);
  }
}

}  // namespace kelvo::panel_model
