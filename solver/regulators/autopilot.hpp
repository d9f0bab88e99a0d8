#pragma once
// The auto-pilot of the rudders and water jets: its start (INIT_PILOT), the rudder command and
// the rudder forces of every pass (PILOT), and the adaptive trim of one rudder (MODE_PILOT 3):
// the position log of the pilot point, the fit of its drift and heading error, the experiment
// records with the navigation and drift logs, and the update of the rudder angle.
//
// Angles are radians, lengths, times and rates the solver's nondimensional units, as the input
// processing leaves the rudder items. Rudder k runs from 1 to IRUD (at most 100 slots); the last
// IJET entries are water jets.
#include <string>
#include <string_view>
#include <vector>

#include "input/kelvo_inp_items.hpp"
#include "platform/farray.hpp"

namespace kelvo::waves {
struct IWave;
}

namespace kelvo::solver {

struct RunControl;
struct ForceContext;
struct AutopilotState;
struct MotionHistories;
struct BodyAttitude;

inline constexpr int kRudderSlots = 100;

// The position log of the adaptive trim: the pilot point's drift from the course line and the
// heading error every Nl steps over the last nfit adaptation intervals of Na steps.
struct Poslog {
  float course = 0, cos = 1, sin = 0;
  int Na = 1, Nl = 1, nfit = 3;
  int count = 0;  // filled entries
  int nlog = 0;   // capacity, (Na / Nl) nfit + 1
  FArray<float, 1> tlog, drift, dir;  // (nlog), oldest first
};

// Fields of an experiment record (and of the record being formed).
enum ExpField : int {
  kExpAngle = 1, kExpDrift, kExpDriftRate, kExpDriftAcc, kExpYaw, kExpYawRate, kExpYawAcc, kExpStart, kExpEnd
};

// The experiments of the adaptive trim: per adaptation interval the rudder angle held and the
// fitted drift and heading-error states.
struct Lmot {
  int nfit = 3;    // parabola segments of a full window
  int nadapt = 0;  // adaptations made in this run
  int nexp = 0;    // records stored in exp (those read from the navigation log included)
  FArray<float, 2> exp;  // (9, records)
  FArray<float, 1> current{9};
  float drift_end = 0, drift_end_rate = 0, yaw_end = 0, yaw_end_rate = 0;
};

// What update_rudder keeps from call to call.
struct RudderUpdateState {
  float rudder_fit = 0, target_yaw = 0, reference_drift = 0, required_yaw_acc = 0;
  int limit_count = 0;
};

struct AutopilotModule {
  // fixed by INIT_PILOT: summed rudder derivatives (nmot, nmot), the pilot window in steps and
  // the heading and sway at the start
  FArray<float, 2> rudder_damping, rudder_stiffness;
  int istep_pilot = 1;
  float dyaw0 = 0, dsway0 = 0;
  // restart state (records 29 and 30 of the restart file, autopilot_restart_state): the rudder
  // angles delta (delta_old takes them on reading), the sample count and the pilot log (oldest
  // sample first)
  FArray<float, 1> delta{kRudderSlots}, delta_old{kRudderSlots};
  int log_count = 0;
  FArray<float, 1> log_yaw, log_sway, log_yaw_rate, log_sway_rate;  // (istep_pilot)
  // run state the restart file does not keep: the commands and rates of the last pilot call and
  // the errors PILOT forms from the log in every call
  FArray<float, 1> delta_cmd{kRudderSlots}, delta_rate{kRudderSlots};
  float dyaw = 0, dsway = 0, vyaw = 0, vsway = 0, yaw_sum = 0;
  // run state the restart file does not keep, kept by PILOT between its calls
  int zigzag_phase = -1;
  int pilot_file_unit = 0;  // FILE_PILOT; 0 until first used
  int update_unit = 0;      // "update_rudder.dat"; 0 until first used
  bool mode3_start = true;
  int active = 0;           // the rudder of the adaptive trim
  float delta_last = 0;     // its last accepted command
  // adaptive trim
  Poslog poslog;
  Lmot lmot;
  int nav_unit = 0, drift_unit = 0;  // 0: log not open
  RudderUpdateState update;
  // the motion histories of the run, bound with PILOT (bind_pilot)
  const MotionHistories* motion = nullptr;
};
extern AutopilotModule autopilot;  // a test starts with autopilot = {}

// ---------------------------------------------------------------------------------------------
// Start of the run.

struct InitPilotContext {
  explicit InitPilotContext(input::KelvoInp& i) : items(i) {}
  input::KelvoInp& items;  // RUD_U is filled in where it is zero
  int nmot = 6;
  int lis = 6;
  // (nmot, nmot): mass matrix and the local-flow added mass, damping and restoring; a null or
  // empty matrix counts as zero
  const FArray<float, 2>* mass = nullptr;
  const FArray<float, 2>* local_added_mass = nullptr;
  const FArray<float, 2>* local_damping = nullptr;
  const FArray<float, 2>* local_stiffness = nullptr;
  const FArray<float, 2>* restoring = nullptr;  // only for the condition check sum of mode 3
};

// Sets the rudder matrices to 0; with rudders: default inflow speeds (1.2 SPEEDX), the rudder
// derivatives of the course-keeping law and the stability check of the sway-yaw motion on
// debug.log, the pilot window istep_pilot = nint(TPILOT / TSTEP) >= 1, the initial angles and
// window means, and for MODE_PILOT 3 the one active rudder and the logs (init_poslog).
void INIT_PILOT(InitPilotContext& c, AutopilotModule& a);

// INIT_PILOT as the set-up sequence calls it: the module matrices and counts of the run.
void init_pilot_main_call(input::KelvoInp& items, RunControl& runctl);

// The auto-pilot state of the restart file: the angles of the IRUD rudders and the pilot log
// (yaw, sway at the pilot point, yaw rate, sway rate, istep_pilot entries each, and its count).
[[nodiscard]] AutopilotState autopilot_restart_state(const AutopilotModule& a, int irud);
// A restarted run takes it back; angles and log entries beyond the run's sizes are left out.
void take_autopilot_restart_state(const AutopilotState& s, AutopilotModule& a);

// ---------------------------------------------------------------------------------------------
// Every pass.

struct PilotContext {
  explicit PilotContext(input::KelvoInp& i) : items(i) {}
  input::KelvoInp& items;
  int nmot = 6;
  int lvl = 5;  // time level of the motion histories: 5 in the time loop, 4 at the start time
  int lis = 6;
  // (1:5, nmot) displacements, body velocities, rates of the displacements, their integrals;
  // (1:5) the ship track
  const FArray<float, 2>* sdis = nullptr;
  const FArray<float, 2>* svel = nullptr;
  const FArray<float, 2>* srate = nullptr;
  const FArray<float, 2>* ssum = nullptr;
  const FArray<float, 1>* x0tvg = nullptr;
  const FArray<float, 1>* y0tvg = nullptr;
  const FArray<float, 2>* rotation = nullptr;  // (3, 3) body to earth; mode 3 with ILIN 3
  const waves::IWave* wave = nullptr;          // nullptr: no incident wave
  float t = 0;            // stage time
  int first_pass = 0;     // 1 in the first pass of a step
  int stage = 1, nstages = 1;
  int step = 0;           // step number
  int start_step = 0;     // the step after which the loop started
};

// Commands the rudders by MODE_PILOT (0 course keeping, 1 zig-zag, 2 fixed angle, 3 adaptive
// trim, 4 angles of FILE_PILOT), moves every angle towards its command at its rate limit by
// half a step, and fills rudder_force (100, nmot) with the generalised lift of every rudder and
// the thrust of every jet.
void PILOT(PilotContext& c, AutopilotModule& a, FArray<float, 2>& rudder_force);

// Binds PILOT to the force step: the hook of c fills the force step's rudder forces from the
// motion histories and attitude given here and the run control of the main program, and the
// force step's first rudder matrices take the auto-pilot's.
void bind_pilot(ForceContext& c, const MotionHistories& h, const BodyAttitude& att, const waves::IWave* wave);

// ---------------------------------------------------------------------------------------------
// Adaptive trim.

// Log counts, course, the experiment store and the navigation and drift logs of mode 3.
struct InitPoslogContext {
  InitPoslogContext(input::KelvoInp& i, int n) : items(i), nmot(n) {}
  input::KelvoInp& items;
  int nmot;
  int lis = 6;
  const FArray<float, 2>* mass = nullptr;       // (nmot, nmot); for the check sum
  const FArray<float, 2>* restoring = nullptr;  // (nmot, nmot); for the check sum
};
void init_poslog(const InitPoslogContext& c, AutopilotModule& a);

// The 20-character check sum of the simulation condition (left-adjusted).
std::string condition_checksum(const InitPoslogContext& c);

// One entry of the position log in a pass of a log step.
void poslog_update(const PilotContext& c, Poslog& p);

// The block of the oldest interval of the window on the drift log (nadapt >= nfit only).
void write_drift_log(int unit, const Poslog& p, const Lmot& m, std::string_view file_drift, float grav, int lis);

// The fit of drift and heading error at the end of an adaptation interval, the stored
// experiment and its navigation-log record.
void fit_poslog(int lis, const Poslog& p, Lmot& m, float angle, int stage, int nstages, std::string_view file_nav,
                int nav_unit, float grav);

// Least squares of a chain of nseg parabolas over t(1..npnt), y(1..npnt), I points each,
// continuous in value and slope at the joints; optional start value and slope. Per segment its
// start value, start slope and curvature; the end value and slope of the last one.
struct ParabolaChain {
  std::vector<float> start_value, start_slope, curvature;
  float end_value = 0, end_slope = 0;
};
ParabolaChain multi_parabel_fit(int lis, const float* t, const float* y, int npnt, int nseg, int I,
                                const float* start_value = nullptr, const float* start_slope = nullptr);

// The next commanded angle of a rudder from the experiments; one record on "update_rudder.dat".
struct UpdateRudderArgs {
  int unit = 0, lis = 6;
  float ANGLE_DELTA = 0, DRIFT_ACCEPT = 0, YAW_ACCEPT = 0, TDRIFT = 0;
};
void update_rudder(const UpdateRudderArgs& u, const Lmot& m, RudderUpdateState& s, float& angle);

// The cheapest of the candidate angles c(1..n) by the predicted drift accelerations P and
// heading-error accelerations Q.
struct RudderCostArgs {
  float h = 0, reference_drift = 0, target_yaw = 0, DA = 0, YA = 0;
  float drift_end = 0, drift_end_rate = 0, yaw_end = 0, yaw_end_rate = 0, TDRIFT = 0;
};
[[nodiscard]] float choose_rudder_by_cost(const RudderCostArgs& a, const float* P, const float* Q, const float* c,
                                          int n);

}  // namespace kelvo::solver
