#pragma once
// Steps of the pressure assembly of a pass: the acceleration-matrix force and the integration
// of the panel pressures into one generalised force vector per term, the force lines of
// debug.log, the sub-cycling of the green-water flow on deck, and the refusal of slamming outside
// a body-exact run.
#include <functional>
#include <string>

#include "input/kelvo_inp_items.hpp"
#include "panel_model/wet_lists.hpp"
#include "platform/farray.hpp"
#include "solver/pressure/acceleration_matrix.hpp"
#include "solver/pressure/greenwater_geopress.hpp"
#include "solver/pressure/oscillation_force.hpp"
#include "solver/pressure/pressure_terms.hpp"
#include "solver/core/run_control.hpp"
#include "solver/files/slam_dump.hpp"
#include "waves/iwave.hpp"
#include "waves/lin_kernels.hpp"

namespace kelvo::solver {

// The generalised force vectors of a pass (nmot each).
struct PressureForces {
  FArray<float, 1> f_press, f_hs, f_fk, f_loc1, f_loc2, f_loc3, f_mem, f_mem_s, f_mem_a, f_base, f_cross, f_t13,
      f_t14, f_geo, f_geo1, f_geo_d, f_grw, f_osc, f_sum1, f_sum2;
  FArray<float, 1> frla;  // rla x sacc
  void resize(int nmot);
};

struct ForceIntegrationArgs {
  int nmot = 6, npan = 0, nbody = 0, nhalf = 0, isym = 0, ILIN = 0, IBERNOULLI = 0, level = 5;
  bool GEOPRESS = false;
  const FArray<int, 1>& panel_point;  // (npan)
  const FArray<float, 1>& area;       // (npan)
  const FArray<float, 2>& pvec;       // (nmot, npan)
  const FArray<float, 1>& ptot;       // (points)
  const FArray<float, 2>& vtot;       // (3, points)
  const FArray<float, 1>& phyd;       // (npan)
  const FArray<float, 1>& pfk;        // (npan)
  FArray<float, 3>& pterm;            // (5, npan, 15); term 12 is written with IBERNOULLI = 1
  const FArray<float, 2>& rla;        // (nmot, nmot)
  const FArray<float, 2>& sacc;       // (1:5, nmot)
  const FArray<float, 1>* dry_p1 = nullptr;  // (dry panels) the two dry-panel pressures (GEOPRESS)
  const FArray<float, 1>* dry_p2 = nullptr;
  const FArray<float, 1>* pgrw = nullptr;    // (npan) green-water pressure; nullptr: none
};

// f_press starts as rla x sacc (level); then every vector integrates its pressure over the
// wetted panels (area x generalised normal).
void integrate_pressure_forces(ForceIntegrationArgs& a, PressureForces& f);

// The force lines of an output step on debug.log: the tag, the time t / sqrt(GRAV) and the
// values times DENSITY x GRAV, each after one blank in E14.7. A failed write stops the run.
void write_force_lines(const PressureForces& f, int nmot, int MODE, float t, float GRAV, float DENSITY);
// 1 / sqrt(g): the reciprocal square root with one Newton step.
[[nodiscard]] float rsqrt_newton(float g);

// The deck state of the green-water flow: current and trial fields, the deck field that a
// flow sub-step produces, its value after the previous accepted sub-step, its time integral,
// and the sign of the random-choice offset.
struct GreenWaterDeck {
  FArray<float, 2> current[3], trial[3];
  FArray<float, 2> field, field_prev, integral;
  int offset_sign = 1;
  FArray<float, 2> step_start[3];  // the current fields at the start of the time step
};

// The green-water model's own steps, as bind_greenwater_pass binds them to the deck of the run
// (a test of the sub-stepping drives them with a scripted flow).
struct GreenWaterModel {
  std::function<float()> edge_height;            // GREENWATER_BC: largest water height at the edges
  std::function<float(float dt)> flow;           // GREENWATER_FLOW: trial sub-step; largest stable length
  std::function<void()> effective_gravity;       // GREENWATER_GEFF
  std::function<void()> pressure;                // GREENWATER_PRESSURE
  // f(name, bound) for every step of the model
  template <class F>
  void for_each_hook(F&& f) const {
    f("edge_height", static_cast<bool>(edge_height));
    f("flow", static_cast<bool>(flow));
    f("effective_gravity", static_cast<bool>(effective_gravity));
    f("pressure", static_cast<bool>(pressure));
  }
};

// Advances the deck flow over tstep in sub-steps, halving the length after every rejected
// trial, and leaves in deck.integral the step mean of the deck field; no water above
// depth_grn at the edges clears the deck. Every pass of a step starts from the state at the
// start of the step (kept in the first pass), so the passes of one step advance the deck once.
// A sub-step below 1e-6 tstep stops the run with its message on the listing. Returns the
// number of accepted sub-steps.
int greenwater_step(GreenWaterDeck& deck, const GreenWaterModel& model, float tstep, float depth_grn,
                    bool output_step, bool first_pass = true);

// The incident wave at the panels of the pressure step: the wave object's sampling at the panel's
// collocation point, or without a wave model (model 0) the sum of the input components, in a
// body-exact run at the current centroid of the panel, else at its collocation point.
struct IncidentWaveAtPanels {
  const waves::IWave& wave;
  const waves::lin_components& comps;
  float t = 0;
  bool exact = false;
  const FArray<float, 2>& centroid;     // (3, npan) current position (body-exact run)
  const FArray<float, 2>& xct;          // (3, collocation points)
  const FArray<int, 1>& point_index;    // (npan) collocation point of panel i
};
// The incident elevation at panel i (0 where the wave object samples no point of the panel).
[[nodiscard]] float incident_elevation(const IncidentWaveAtPanels& s, int i);
// The particle velocity and the potential rate at panel i (left as given where the wave object
// samples no point of the panel).
void incident_kinematics(const IncidentWaveAtPanels& s, int i, float v[3], float& rate);

// Wet test of the panels (nonlinear runs): panel i is wet when the z of its current centroid is
// below the local elevation, which is the incident elevation of the panel plus, with WET_PAN = 1,
// the memory-flow pressure of the nearest wet panel's collocation point (on a half model the
// antisymmetric part with the sign of the side of the panel's body-fixed centroid).
struct WetTestArgs {
  int npan = 0, isym = 0, WET_PAN = 0, level = 3;  // level: pass flag + 1 of the histories
  const FArray<float, 2>& centroid;        // (3, npan) current position
  const FArray<float, 2>& centroid_body;   // (3, npan) body-fixed
  const FArray<int, 1>& nearest_wet;       // (npan) collocation point of the nearest wet panel
  const FArray<float, 2>& phist_sym;       // (3, colloc)
  const FArray<float, 2>& phist_asym;
  const IncidentWaveAtPanels& wave;
  FArray<int, 1>& dryflag;                 // (npan) out: 0 wet, 1 dry
  FArray<float, 1>& drydepth;              // (npan) out: depth below the elevation, or the elevation
};
void panel_wet_test(WetTestArgs& a);

// The incident-wave record (term 6) of the panels first..last: the particle velocity and the
// potential rate at the panel; with the calm-water component sums in a nonlinear run the
// horizontal velocity is turned into the body frame by the yaw psi. Dry-part panels (beyond
// nbody) are left out when the dry-panel geometry step has reached them (reached, indexed by the
// dry panel) and, with skip_deck, when they face down (deck panels, loaded by the green water).
struct IncidentRecordArgs {
  int first = 1, last = 0;
  bool rotate = false;
  float psi = 0;
  const IncidentWaveAtPanels& wave;
  FArray<float, 3>& pterm;
  int nbody = 0;
  const FArray<int, 1>* reached = nullptr;  // (dry panels); nullptr: no geometry step
  bool skip_deck = false;
  const FArray<float, 2>* normal = nullptr;  // (3, npan) with skip_deck
};
void incident_wave_records(IncidentRecordArgs& a);

// The pressure step of a pass: the wet test, the slamming pressures of the slamming step (the
// dump alone with "DumpNoCalc"; slamming outside ILIN = 3 stops the run with its lines on
// debug.log), the dry-panel geometry step, the incident-wave records, the green-water deck flow,
// the pressure terms, the acceleration matrix and the force integration.
struct PressuresArgs {
  int pass_flag = 2, ILIN = 0, MODE = 0, nmot = 6, npan = 0, step = 0, NSTEP_OUTPUT = 1;
  float time = 0, TSTEP = 0, GRAV = 9.81f, DENSITY = 1025.0f, DEPTH_GRN = 0;
  std::string FILE_SLAM = "0";
  bool GEOPRESS = false, INCLUDE_GREENWATER = false;
  FArray<float, 1>& pslam;                  // (npan)
  FArray<float, 2>& aslam;                  // (nmot, npan)
  WetTestArgs* wet = nullptr;               // nonlinear runs
  IncidentRecordArgs* incident = nullptr;   // unless MODE >= 1 or formed before the solve
  int dump_unit = 0;
  SlamDumpArgs* dump = nullptr;             // FILE_SLAM beginning "Dump"
  GreenWaterDeck* deck = nullptr;           // green water in a nonlinear run
  GreenWaterModel* green = nullptr;
  input::KelvoInp* items = nullptr;         // the run's items and control: the slamming step
  RunControl* runctl = nullptr;
  DryPanelGeometryStep* dry_geometry = nullptr;  // GEOPRESS in a nonlinear run
  PressureTermsArgs* terms = nullptr;
  AccelerationMatrixArgs* accel = nullptr;  // nonlinear runs
  ForceIntegrationArgs* forces = nullptr;
  OscillationForceArgs* osc = nullptr;      // MODE >= 1
  PressureForces* f = nullptr;
  int first_stage = 1;                      // 1 in the first pass of a step
};
void PRESSURES(PressuresArgs& a);

// The arrays of the pressure step that the run keeps from pass to pass besides the solver arrays:
// the slamming pressures, the wet test, the pressure histories of the memory flow, the work
// matrices of the acceleration matrix, the panel normals and the force vectors of the pass.
struct PressuresModule {
  int nmot = 0, npan = -1;
  FArray<float, 1> pslam, drydepth;      // (npan)
  FArray<int, 1> dryflag;                // (npan)
  FArray<float, 2> aslam;                // (nmot, npan)
  FArray<float, 2> phist_sym, phist_asym;  // (3, collocation points)
  FArray<float, 2> body_part, slam_part, dry_part, dry_row;
  FArray<float, 2> normal;               // (3, npan)
  PressureForces f;
  // run state: the incident-wave records of the current stage are formed (before its solve)
  bool incident_formed = false;
  // Sizes every array for nmot modes, npan panels and ncolloc collocation points, all zero.
  void allocate(int nmot, int npan, int ncolloc);
};
extern PressuresModule pressures_state;  // a test starts with pressures_state = {}

struct RunControl;
// The body-panel maps of the run's entry: per body panel its element in the corner table and its
// column in the panel tables (scratch, rebuilt at every call).
struct SlamStepMaps {
  // scratch of one call (filled again by every call)
  FArray<int, 1> element_index, panel_index;
  FArray<float, 2> earth_nodes;  // (3, nodes) earth-frame node coordinates, REL_V_MODEL = 1
};
extern SlamStepMaps slam_step_maps;
// The step of the current stage on the run's modules: the panel model's body panels (the wet body
// panels, then the dry panels the slamming arrays have room for), the motion histories at the
// level the time-level selector names, the attitude matrices, the input items, the run's wave and
// the unit of "slam_earth_pos1.dat"; the two slamming arrays of the pressure step receive the
// result. With the free-surface correction (REL_V_MODEL = 1) the step reads at every section's
// nearest sheet node the disturbance elevation of the free surface of the pass.
void get_slamming_main_call(input::KelvoInp& items, RunControl& runctl);

}  // namespace kelvo::solver
