#pragma once
// Euler angles and the attitude matrices of one history level.
#include "solver/core/motion_state.hpp"

namespace kelvo::solver {

// The attitude of history level j + 1 (j = 3 or 4) from the angles and rates of sdis and sdisdot:
// the matrices of BodyAttitude, the body-axis velocities svel(j + 1) and the vectors sdis_bc and
// svel_bc that the panel model and the boundary conditions follow. ILIN = 0 uses identity
// matrices (EDOT and EULT_DOT keep their values); ILIN = 3 gives the heading-frame
// velocities and the drift-angle mesh yaw. IYAW_TVG: 0 no mesh yaw, 1 the drift angle of the
// flow, else the yaw itself (nonlinear runs).
void SETEUL(int nmot, int ILIN, int j, MotionHistories& h, BodyAttitude& att, float SPEEDX, int IYAW_TVG);

// SETEUL with ITRANSFORM in place of ILIN (used with the prescribed motions of the workbench
// and wind-turbine files).
void ROTATION_MATRICES(int nmot, int ILIN, int j, MotionHistories& h, BodyAttitude& att, float SPEEDX,
                       int IYAW_TVG, int ITRANSFORM);

// Our helpers, shared with the initial conditions.
// R = Rz(psi) Ry(theta) Rx(phi) and T = E^-1 of the angles, in single precision.
void rotation_matrix(float phi, float theta, float psi, FArray<float, 2>& R);
void rate_transform(float phi, float theta, FArray<float, 2>& T);
// sdis_bc and svel_bc of level L; yawed_frame turns the translation rates into the yawed
// horizontal frame.
void boundary_vectors(int nmot, int ilin, int L, const MotionHistories& h, BodyAttitude& att, float SPEEDX,
                      int IYAW_TVG, bool yawed_frame);

}  // namespace kelvo::solver
