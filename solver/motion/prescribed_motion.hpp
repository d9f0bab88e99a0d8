#pragma once
// Prescribed motions: inside the prescribed-motion window the body follows motion files instead
// of the equation of motion. Three sources share one record window that only moves forward in
// time, linear interpolation to the step time, the conversion to solver units, the attitude
// matrices of the Euler angles and the ship-track step:
//   PRESCRIBED_MOTION_FILE    the solver's own .mot, .mot_vel and .mot_acc files (text);
//   PRESCRIBED_MOTION_TAVI    one text file of the marine-operations workbench;
//   PRESCRIBED_MOTION_VANTOR  the binary motion files of the wind-turbine program (node 1).
// Every reader writes level 5 of the histories and the track; levels 1 to 4 are only read.
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "solver/core/motion_state.hpp"

namespace kelvo::solver {

// Degrees to radians, the single-precision constant of the motion files.
inline constexpr float kDegToRad = 0.017453292f;

// Our helper: whether the step time t lies in the prescribed-motion window [start, end], both
// bounds included. t = it Δt and the bounds (seconds times √(g/L), possibly moved to a record
// time or to TMAX) are formed in single precision along different paths, so one instant can
// differ by a few units in the last place: each bound is widened by 4 FLT_EPSILON of itself,
// far below a step for any run shorter than 10^5 steps.
[[nodiscard]] inline bool in_window(float t, float start, float end) {
  constexpr float r = 4.0f * std::numeric_limits<float>::epsilon();
  return start - r * std::fabs(start) <= t && t <= end + r * std::fabs(end);
}

// Two consecutive records of one source and the values interpolated between them.
struct MOTION_RECORD_WINDOW {
  bool first_call = true;
  float t_cur = 0, t_prev = 0;
  std::vector<float> dis, vel, acc;                 // current record
  std::vector<float> dis_prev, vel_prev, acc_prev;  // previous record
  std::vector<float> dis_i, vel_i, acc_i;           // interpolated record
  int next_record = 0;                              // wind-turbine source: record index

  void size(int nmot);
};

// What the readers share with the motion step.
struct PrescribedMotionContext {
  int nmot = 6;
  int it = 0;      // step number
  float t = 0;     // step time, solver units
  float TSTEP = 0, SPEEDX = 0, REFSPEEDX = 0, REFSPEEDY = 0;
  float XMTN = 0, YMTN = 0, ZMTN = 0;
  float ALENGTH = 1, GRAV = 1;  // metres, input units of g
  int ILIN = 0;
  int units[3] = {0, 0, 0};  // own files: displacement, velocity, acceleration; workbench: [0]
  MotionHistories* h = nullptr;
};

// The windows of the three sources, for the whole run.
struct PrescribedMotionModule {
  // run state: each window moves forward through its records with the time; not in the
  // restart file
  MOTION_RECORD_WINDOW own, tavi, vantor;
};
extern PrescribedMotionModule prescribed_motion;

// Our helper: forgets every window (a new run in the same process).
void reset_prescribed_motion();

// Attitude matrices of roll, pitch and yaw (radians): R body to earth, T body angular velocity
// to Euler rates, E = T^-1. With `on` false R, T and E are identities, sines and the tangent
// are taken as 0 and cosines as 1.
struct PrescribedAttitude {
  bool on = false;
  float sphi = 0, cphi = 1, sth = 0, cth = 1;
  float R[3][3], T[3][3], E[3][3];
  // Edot, the time derivative of E for the Euler rates `rates`, formed with the same sines
  // and cosines.
  void edot(const float rates[3], float Ed[3][3]) const;
};
PrescribedAttitude prescribed_attitude(bool on, float phi, float theta, float psi);

// Our helper: the window mechanism. read_next fills w.dis, w.vel, w.acc with the next record
// (converted) and its nondimensional time, returning false when the read failed. On the first
// call read_next gives the first record. Leaves the interpolated record in dis_i, vel_i, acc_i.
// A step time on a zero-length interval (two records at one time, or a read that failed at the
// end of the files) takes the current record. one_second: one second in solver time.
void advance_window(MOTION_RECORD_WINDOW& w, int nmot, float t, float one_second,
                    const std::function<bool(float& time)>& read_next);

// Our helper: x0tvg(5), y0tvg(5): U t and 0 with the rotation option off, else the
// fourth-order Adams-Bashforth step on the yaw levels 1 to 4.
void step_prescribed_track(bool on, float t, float dt, float U, MotionHistories& h);

void PRESCRIBED_MOTION_FILE(const PrescribedMotionContext& c);
void PRESCRIBED_MOTION_TAVI(const PrescribedMotionContext& c, int ITRANSFORM);

// The wind-turbine files as their start-up check left them.
struct VantorMotionFiles {
  int units[3] = {0, 0, 0};  // .$78 .$79 .$80, stream access
  int nodes = 1;             // blocks per record
  float tmin = 0, tstep = 0; // seconds
  float r_v[3] = {0, 0, 0};  // node location, body axes, solver units
};
void PRESCRIBED_MOTION_VANTOR(const PrescribedMotionContext& c, const VantorMotionFiles& f, int ITRANSFORM);

}  // namespace kelvo::solver

namespace kelvo::solver {

// Our helper: the reader of a source as the motion step calls it (1 own files, 2 workbench,
// 3 wind-turbine files), for MotionInputs::read_prescribed.
void read_prescribed_source(int source, const PrescribedMotionContext& c, const VantorMotionFiles& f, int ITRANSFORM);

}  // namespace kelvo::solver
