#pragma once
// The equation of motion of the rigid-body and flexible modes, the constraints of fixed modes,
// the fourth-order predictor-corrector, the Runge-Kutta start-up stages and the motion step of
// every pass.
#include <functional>
#include <string>

#include "platform/farray.hpp"
#include "solver/core/motion_state.hpp"

namespace kelvo::solver {

// What the equation of motion is built from.
struct MotionModel {
  int nmot = 6, ndof = 6;
  const FArray<float, 2>* M = nullptr;   // (nmot, nmot) global mass matrix
  const FArray<float, 2>* VM = nullptr;  // (nmot, nmot) virtual mass
  const FArray<int, 1>* MFFB = nullptr;  // free flags (1 free, 0 fixed)
  float XMTN = 0, YMTN = 0, ZMTN = 0;    // motion reference point, body axes
  int ILIN = 0;
  float SPEEDX = 0;
  // Slender-element added mass (rows and columns 1..6), when that model is active:
  const FArray<float, 3>* mor_added_mass_hist = nullptr;  // (1:5, 6, 6) per history level
  const FArray<float, 2>* mor_added_mass = nullptr;       // (6, 6) of the last evaluation
};

// Appends the constraint rows and columns of the fixed rigid-body modes to A (leading
// dimension ndof) and returns the final im (nmot plus one per constraint).
void CONSTR(int nmot, int ndof, int& im, FArray<float, 2>& A, const FArray<int, 1>& MFFB, float XMTN, float YMTN,
            float ZMTN, const FArray<float, 2>& EUL, const FArray<float, 2>& EULT, const FArray<float, 2>& TMAT);

// The constraint entries of b from entry nmot + 1 on, from level 5 of the histories.
void CONSTR_RHS(int nmot, int ndof, float XMTN, float YMTN, float ZMTN, const FArray<float, 2>& svel,
                const FArray<float, 2>& sdis, const FArray<float, 2>& sdisdot, const FArray<float, 2>& EUL,
                const FArray<int, 1>& MFFB, FArray<float, 1>& b, const FArray<float, 2>& TMAT);

// out(L) from the solved accelerations a(L), L = j + 1: earth-frame translation accelerations,
// Euler-angle second derivatives, flexible accelerations unchanged.
void EARTH_RATES(int nmot, const FArray<float, 2>& a, const FArray<float, 2>& R, const FArray<float, 2>& T,
                 const FArray<float, 2>& Edot, FArray<float, 2>& out, const FArray<float, 2>& rates, int j);

// x = A(1..n, 1..n) b, accumulated column by column (A has leading dimension lda).
void MATVEC_ACCUMULATE(const float* A, int lda, int n, const float* b, float* x);

// Our helper: the accelerations (and reactions) of the equation of motion with the modal forces
// `force` and the slender added mass `mor6` (6 x 6, or nullptr) at the attitude att. Systems of
// more than 56 unknowns are solved by LU factorisation; a singular system stops the run.
FArray<float, 1> solve_equation_of_motion(const MotionModel& m, const MotionHistories& h, const BodyAttitude& att,
                                          const float* force, const float* mor6);

// One pass of the multistep scheme: stage 1 solves level 4 and predicts level 5
// (Adams-Bashforth), any other stage solves level 5 and corrects it (Adams-Moulton). dt is the
// full step.
void MOTION_AB4(const MotionModel& m, int stage, float dt, MotionHistories& h, const BodyAttitude& att);

// One Runge-Kutta stage: solves with h.fstage, stores the stage derivatives, prepares the
// trial state of the next stage or (stage 4) the new state; increases the stage index.
void MOTION_RK4(const MotionModel& m, int& stage, float dt, MotionHistories& h, const BodyAttitude& att);

// The run control fields the motion step reads and sets.
struct MotionRunControl {
  int it = 0;           // step number
  float t = 0;          // time of the pass
  float dt = 0;         // time step of the pass
  float dt0 = 0;        // full step
  float t1 = 0;         // time at the end of the step
  int pass = 1;         // pass counter of the step
  int rk_stage = 1;     // Runge-Kutta stage index
  int multistep = 1;    // 0 in the Runge-Kutta steps
};

// The input items of the motion step.
struct MotionInputs {
  int MODE = 0;         // 0 free motions, k >= 1 harmonic oscillation of mode k, < 0 held
  int free_motion = 1;  // 1 when MODE = 0
  float TPRESCRIBE_START = 0, TPRESCRIBE = 0;
  std::string FILEPMOT = "0", FILEPMOT_TAVI = "0", FILEPMOT_VANTOR = "0";
  int NOMEGA = 0;
  const FArray<float, 1>* AMPLTD = nullptr;  // per component
  const FArray<float, 1>* PHASE = nullptr;   // radians
  const FArray<float, 1>* omega = nullptr;   // circular frequencies
  // The reader of a prescribed-motion file: 1 own motion file, 2 workbench file, 3 wind-turbine
  // files; it writes level 5 and the track.
  std::function<void(int source)> read_prescribed;
};

// The harmonic motion of mode MODE at time t on level L (sdis, sdisdot, sacc; other modes 0),
// moved from the reference point to the body origin.
void harmonic_motion(const MotionModel& m, const MotionInputs& in, int L, float t, MotionHistories& h);

// The motion step of one pass: level 5 of the histories from the prescribed-motion file inside
// its window, from the integrators when the motion solver is on, else the harmonic or held body.
void MOTION(const MotionModel& m, MotionRunControl& rc, const MotionInputs& in, MotionHistories& h,
            const BodyAttitude& att);

}  // namespace kelvo::solver
