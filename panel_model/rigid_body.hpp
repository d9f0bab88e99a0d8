#pragma once
// Rigid-body mechanics shared by the input processing, the sectional loads and the result
// writers: 6 x 6 rigid-body transformations between frames, the congruence that carries a
// mass matrix into another frame, and the inertial load of a rigid section.
//
// A 6 x 6 matrix is 36 reals column by column, M(i, j) at position (i - 1) + 6 (j - 1);
// rows and columns 1-3 are translations (forces), 4-6 rotations (moments).
#include "platform/farray.hpp"

namespace kelvo::panel_model {

// Frame record (x0, y0, z0, b1, b2, b3): the new origin in old coordinates and three angles
// (radians) about x, y, z.
using FrameRecord = float[6];

// T = [[R, -R S(r)], [0, R]] with R = Rz(-b3) Ry(-b2) Rx(-b1) and S(r) v = r x v.
void MASS_FRAME_MATRIX2(const FrameRecord& rec, float* T, int& status);
// M := (T^-1)^T M T^-1: the mass matrix seen from the new frame. status: the flag of the
// inverse check of INVERT_RIGID_TRANSFORM.
void MASS_FRAME_CONVERT2(const FrameRecord& rec, float* M, int& status);

// Tinv = every 3 x 3 block of T transposed in place: the exact inverse of a rigid-body
// transformation. status 0 when T Tinv = I to 1e-6 (Frobenius norm / 36), 1 up to 0.01,
// -1 beyond.
void INVERT_RIGID_TRANSFORM(const float* T, float* Tinv, int& status);
// The same routine under the name the mass-frame conversion uses.
inline void MASSREC_INP2INT(const float* T, float* Tinv, int& status) { INVERT_RIGID_TRANSFORM(T, Tinv, status); }

// Inertial load of a rigid section at its cut: T1 (M acc + velocity terms), with the
// torsional moment (component 4) from T2. gyro != 0 adds the centripetal and gyroscopic terms.
void RIGID_BODY_MATVEC(int gyro, const float* M, const float vel[6], const float acc[6], const float* T1,
                       const float* T2, float out[6]);

// The mass matrices that inp2int converts in place (held by the mass input).
struct MassMatrices {
  float* body;                    // 6 x 6
  FArray<float, 3>* cuts;         // (6, 6, ncut); may be empty when ncut = 0
};

// The load transformations of the cuts, kept for the sectional loads of the whole run.
struct RigidBodyModule {
  FArray<float, 3> cut_transform;          // (6, 6, ncut)
  FArray<float, 3> cut_torsion_transform;  // (6, 6, ncut)
};
extern RigidBodyModule rigid_body;

// Converts the body's and the cuts' mass matrices from the input frame (origin x, y, z,
// angles a1..a3) into the model frame and builds the two load transformations of every cut
// (about its point, and about the point at the cut's torsion height).
void inp2int(float x, float y, float z, float a1, float a2, float a3, int ncut, const FArray<float, 2>& cut_points,
             const FArray<float, 1>& cut_heights, MassMatrices masses);

}  // namespace kelvo::panel_model
