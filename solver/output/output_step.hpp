#pragma once
// OUTPUT: one output step of every per-step result file of kelvo_solve. In the time loop it is
// called after the last pass of every step that is a multiple of NSTEP_OUTPUT, with the newest
// history level 5; once in the start-time evaluation of a new run with level 4.
//
// Order of one call: scales and the reference point, the ship track, the trace lines, the wave
// value, the animation-frame flag, the relative-motion and animation block, the total force,
// the panel-data stream, the waterline, the drift, wave-added and auxiliary forces, the kind
// files, the point forces, the fixed rotational modes and the motion files, the point series,
// the panel and slender-element pressures, the rigid-body responses and selected accelerations.
//
// Results leave the solver's units here: times times sqrt(L/g), lengths times L, forces times
// rho g L^3, moments times rho g L^4 (about the motion reference point), pressures times rho g L.
#include <functional>
#include <string_view>

#include "input/faux.hpp"
#include "input/kelvo_inp_items.hpp"
#include "panel_model/panel_model.hpp"
#include "platform/farray.hpp"
#include "solver/core/force_context.hpp"
#include "solver/output/force_kind_records.hpp"
#include "solver/output/motion_series.hpp"
#include "solver/core/motion_state.hpp"
#include "solver/pressure/pressures.hpp"
#include "solver/files/result_files.hpp"
#include "solver/core/run_control.hpp"
#include "waves/iwave.hpp"
#include "waves/lin_kernels.hpp"

namespace kelvo::solver {

struct OutputContext;
struct MorisonModel;

// The part of an output step that a test watches call by call: the relative-motion and
// animation block, the free-surface arrays and the frame of the step (it may turn EUL in a
// linear run). Empty: the program's relmot_block (solver/output/wave_output.hpp).
struct OutputStages {
  std::function<void(OutputContext&)> relmot_block;
};

// The panel-data stream (FILE_PANDAT): the listed panels (wet first, then dry) and their
// values of the step.
struct PanelDataSource {
  int nwet = 0, ndry = 0;
  const FArray<float, 2>* xct = nullptr;      // (3, nwet + ndry) collocation points
  const FArray<float, 2>* normal = nullptr;   // (3, nwet + ndry) unit normals
  const FArray<float, 2>* corners = nullptr;  // (12, nwet + ndry): x1..x4, y1..y4, z1..z4
  const FArray<float, 1>* area = nullptr;     // (nwet + ndry)
  const FArray<float, 1>* pressure = nullptr;  // (nwet + ndry) of the step
  const FArray<float, 2>* velocity = nullptr;  // (3, nwet + ndry) of the step
};

// What one call reads (nondimensional, as the solver keeps it) and where it writes.
struct OutputContext {
  int lu = 6;                 // listing
  int nmot = 6;
  int l = 5;                  // history level of the call
  int isym = 0;
  int it = 0;                 // step
  float t = 0;                // time of the step
  const input::KelvoInp* items = nullptr;
  const ResultUnits* units = nullptr;
  MotionHistories* h = nullptr;        // sdis, sdisint, svel, sacc, x0tvg, y0tvg; sforce is the force step's
  FArray<float, 2>* EUL = nullptr;     // (3, 3)
  const FArray<float, 1>* sdis_bc = nullptr;  // (nmot)
  const FArray<float, 1>* svel_bc = nullptr;  // (nmot)
  const ForceModule* forces = nullptr;        // sforce, FG, FV, FINERT, FHULLB, FHULLC, mooring, rudder, ...
  const FArray<float, 2>* mass = nullptr;     // (nmot, nmot) global mass matrix
  const FArray<float, 2>* VM = nullptr;       // (nmot, nmot) virtual mass of the local flow
  const FArray<float, 2>* B_loc = nullptr;    // (nmot, nmot) local-flow damping
  const FArray<float, 2>* C_loc = nullptr;    // (nmot, nmot) local-flow stiffness
  const FArray<float, 2>* stored = nullptr;   // (nmot, 40) the stored vector of every kind
  const FArray<float, 1>* fpress = nullptr;   // (nmot) integrated pressure force
  const FArray<float, 1>* FM_OSC = nullptr;   // (nmot)
  const FArray<float, 1>* FM = nullptr;       // (nmot)
  const FArray<float, 1>* local_parts[3] = {nullptr, nullptr, nullptr};  // local-flow force parts
  waves::lin_components components;           // the input's linear components
  const waves::IWave* iwave = nullptr;
  const FArray<float, 2>* rudder_positions = nullptr;  // (3, IRUD), solver units
  float hull_beam = 0;                        // beam of the wet hull, solver units
  const input::AuxForceTable* faux = nullptr;
  PanelDataSource panel_data;
  ModelTransform transform;                   // the panel model's transformation (FILEAVD)
  int anim_first_step = 1, anim_interval = 1;  // n0 and nd of the animation frames
  int frame_flag = 0;                         // 1 where the step writes an animation frame (OUTPUT sets it)
  // the run's dry part: its panels (after the wetted ones) and its sheets
  int npan_dry = 0, dry_sheets = 0;
  // the nearest panel of each relative-motion point, wave probe and selected pressure point
  const FArray<int, 1>* nearest_rel = nullptr;
  const FArray<int, 1>* nearest_wel = nullptr;
  const FArray<int, 1>* nearest_press = nullptr;
  const FArray<float, 1>* rudder_angle = nullptr;  // (IRUD) the auto-pilot's rudder angles, radians
  // the waterline correction of a linear run: the total pressure per point and the two terms per
  // panel subtracted from it (nullptr: no correction)
  const FArray<float, 1>* point_press_total = nullptr;
  const FArray<float, 1>* wl_pan_a = nullptr;
  const FArray<float, 1>* wl_pan_b = nullptr;
  // what a text-animation frame shows of the flow: the base-flow velocity (ntot), the modes'
  // symmetry (nmot), the m-terms (nmot, ntot) and the base-flow points of each node (4, nodes)
  const FArray<float, 1>* bf_vx = nullptr;
  const FArray<float, 1>* bf_vy = nullptr;
  const FArray<float, 1>* bf_vz = nullptr;
  const FArray<bool, 1>* mode_is_sym = nullptr;
  const FArray<float, 2>* mterm = nullptr;
  const FArray<int, 2>* nbr_panel = nullptr;
  // the wave fields: the free-surface elevations (3:5, ntot) of both problems, the grid entries
  // around each node and their weights (4, nodes), the body panels' pressure-term records
  // (5, npan, 15) and their incident-wave and hydrostatic pressures (npan)
  const FArray<float, 2>* fs_hist_a = nullptr;
  const FArray<float, 2>* fs_hist_a_asym = nullptr;
  const FArray<int, 2>* nbr_unknown = nullptr;
  const FArray<float, 2>* nbr_weight = nullptr;
  const FArray<float, 3>* panel_vel_records = nullptr;
  const FArray<float, 1>* pan_press_fk = nullptr;
  const FArray<float, 1>* pan_press_hstat = nullptr;
  const MorisonModel* morison = nullptr;  // the slender-element model (MOR_TOPSEL > 0)
  const OutputStages* stages = nullptr;
};

// What OUTPUT keeps from call to call.
struct OutputModule {
  float pressure_scale = 0, T = 0, T_over_L = 0, L = 0;
  float t_out = 0, wav = 0, wav2 = 0, xref = 0, yref = 0;
  int frame_flag = 0, frame_step = 0;
  bool pandat_header_written = false;
  FArray<float, 1> w;  // (nmot) the waterline force of the step
  OutputStages stages;  // the hooks of the run
  // Module data of the run that the main program creates; output_main_call reads them.
  // the data the output step reads: a test's own where it sets one (output_sources gives the
  // run's modules for the others)
  struct Sources {
    MotionHistories* motion = nullptr;
    BodyAttitude* attitude = nullptr;
    const PressureForces* pressure_forces = nullptr;
    const FArray<float, 1>* total_pressure = nullptr;   // (points) of the pressure step
    const FArray<float, 2>* panel_velocity = nullptr;   // (3, panels) of the pressure step
    const panel_model::HydroSummary* hydro = nullptr;   // the beam of the wet hull
  } sources;
  // scratch of the entry: the kind table, the rudder points and the panel-data arrays
  struct Scratch {
    FArray<float, 2> stored, rudder_positions, xct, normal, corners, velocity;
    FArray<float, 1> area, pressure;
  } scratch;
};
extern OutputModule output_state;  // a test starts with output_state = {}

// output_state.sources with every pointer a test left empty on the run's own data: the motion
// histories and the attitude of the main loop, the pressure step's forces, total pressures and
// panel velocities, the hydrostatic summary of the set-up sequence.
[[nodiscard]] OutputModule::Sources output_sources();

// One output step.
void OUTPUT(OutputContext& c);

// Points the context at the pressure step's forces: fpress, FM_OSC, FM and the local-flow parts.
void bind_pressure_forces(OutputContext& c, const PressureForces& p);

// OUTPUT as the main program calls it: gathers the context from the modules (level 4 in
// the start-time evaluation, it = 0, else level 5) and calls OUTPUT.
void output_main_call(input::KelvoInp& items, RunControl& runctl);

// The (nmot, 40) table of the stored kind vectors from the force and pressure steps.
void fill_stored_kinds(const ForceModule& f, const PressureForces* p, int nmot, FArray<float, 2>& stored);

// The slender-element results of an output step (Mor_output) on their unit.
void morison_output_step(OutputContext& c);

}  // namespace kelvo::solver
