// The routines of the set-up sequence and the restart entry as the main program calls them: each
// gathers what its routine needs from the modules of the run and calls it.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "input/input_files.hpp"
#include "input/inslv.hpp"
#include "panel_model/neighbourhood.hpp"
#include "panel_model/panel_model.hpp"
#include "platform/file_helpers.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "solver/core/arrays.hpp"
#include "solver/core/arrays_detail.hpp"
#include "solver/motion/attitude.hpp"
#include "solver/regulators/autopilot.hpp"
#include "solver/core/force_context.hpp"
#include "solver/output/force_kind_records.hpp"
#include "solver/output/geometry_files.hpp"
#include "solver/greenwater/greenwater.hpp"
#include "solver/pressure/greenwater_geopress.hpp"
#include "solver/setup/init_conditions.hpp"
#include "solver/driver/loop_calls.hpp"
#include "solver/setup/local_flow.hpp"
#include "solver/motion/manoeuvre.hpp"
#include "solver/setup/prelim.hpp"
#include "solver/pressure/pressures.hpp"
#include "solver/files/restart_file.hpp"
#include "solver/forces/restor.hpp"
#include "solver/files/result_files.hpp"
#include "solver/core/run_control.hpp"
#include "solver/flow/setfsc.hpp"
#include "solver/flow/setfsc_fd.hpp"
#include "solver/driver/setup_sequence.hpp"
#include "solver/core/run_units.hpp"
#include "solver/core/messages.hpp"
#include "solver/setup/steady_flow.hpp"
#include "solver/setup/wave_inputs.hpp"
#include "waves/get_waves.hpp"
#include "waves/iwave.hpp"

namespace kelvo::solver {

namespace pm = panel_model;
using input::KelvoInp;

// Gathers the wave input, the frequency and wave number arrays, the point counts and the end time
// into one argument block. The shared object waves::iwave is passed along with it;
// setfsc_main_call, setfsc_fd_main_call and init_main_call query that same object for calm water
// or waves present, so they depend on this call.
void get_waves_main_call(KelvoInp& in, RunControl&) {
  const SolveMainModule& st = solve_main_state;
  const input::InslvModule& s = input::inslv;
  const waves::WaveInputs inputs = wave_inputs(in);
  waves::GetWavesArgs a{.listing = LISTING_UNIT,
                        .inp = inputs,
                        .omega = s.wave_omega,
                        .omega_e = s.wave_omega_e,
                        .wavenum = s.wave_k,
                        .npts = arrays.ntot_all,
                        .nhalf = st.n_boundary_panel,
                        .noff = offbody_arrays.file.NOFF,
                        .noff_alloc = offbody_arrays.noff2,
                        .nstep = st.nstep,
                        .tmax_read = st.tmax_end};
  waves::GET_WAVES(a, waves::iwave);
}

// The hydrostatic result lands in setup_sequence_state.hydro, which write_model_summary_main_call
// later prints, so this call has to come before the summary.
void static_main_call(KelvoInp& in, RunControl&) {
  pm::STATIC(pm::grid, in.ILIN, pm::grid.nbody, solve_main_state.npan_dry, setup_sequence_state.hydro);
}

// Starts from an input block built out of the grid, overrides it with the run's own mass, centre
// of gravity and options, and leaves the two restoring matrices in arrays.restor_a and
// arrays.restor_b. The model summary reads both matrices from there.
void restor_main_call(KelvoInp& in, RunControl&) {
  RestorInput r = restor_input_from_grid(pm::grid, arrays.nmot, solve_main_state.npan_dry);
  // Indices start at 1, so this is the first diagonal term of the mass matrix; the model summary
  // takes the ship's mass from the same element.
  r.mass = input::inslv.body.mass(1, 1);
  r.XCG = in.XCG;
  r.ZCG = in.ZCG;
  r.ILIN = in.ILIN;
  r.mode_is_sym = &arrays.mode_is_sym;
  r.add_rest_44 = in.ADD_REST(4, 4);
  r.out_unit = LISTING_UNIT;
  RESTOR(r, arrays.restor_a, arrays.restor_b);
}

// Builds the table of callbacks that PRELIM receives; nothing is computed here. The lambdas hold
// in and runctl by reference, so both must outlive the returned table, while isym, nsheets and
// jou4 are captured by value because these locals end with this function.
PrelimSteps prelim_steps(KelvoInp& in, RunControl& runctl, int jou4) {
  const pm::Grid& g = pm::grid;
  const int isym = solve_main_state.isym, nsheets = solve_main_state.nsheets;
  PrelimSteps s;
  s.BFSPEEDOFF = [&in, isym] { BFSPEEDOFF(in.IFSBC, in.SPEEDX, in.SPEEDY, isym, in.IBERNOULLI); };
  s.BASEFLOW_BERNOULLI_TERMS = BASEFLOW_BERNOULLI_TERMS;
  s.BFSPEED = [&in, &g, isym, nsheets, jou4] {
    // Shifts from the input's indices starting at 1 to the array's starting at 0: IKAPPA(1)
    // becomes ikappa[0].
    const std::array<int, 3> ikappa = {in.IKAPPA(1), in.IKAPPA(2), in.IKAPPA(3)};
    BFSPEED(arrays.nmot, in.IFSBC, arrays.ntot, in.SPEEDX, nsheets, isym, LISTING_UNIT, in.FMTERMS, ikappa,
            arrays.ntot_all, g.maxsh, jou4);
  };
  // The argument block and the array bindings are built anew at each call, so they take the counts
  // and arrays as they stand when the step runs, not when the table was made.
  s.mterms = [&g, isym] {
    MtermsArgs m;
    m.isym = isym;
    m.nbodpan = g.types.nbodpan;
    m.nfspan = g.types.nfspan;
    m.nmot_sym = arrays.nmot_sym;
    m.nmot_asym = arrays.nmot_asym;
    m.bodpan_index = &g.types.bodpan_list;
    m.fspan_index = &g.types.fspan_list;
    // m.arrays points at this local, which therefore has to stay alive until mterms returns.
    const MtermsArrays bound = mterms_arrays(arrays);
    m.arrays = &bound;
    mterms(m);
  };
  s.free_surface_damping = [&in, &g, isym, nsheets] {
    // Local copies are passed, so the waterline limits kept in the grid stay as they are whatever
    // the damping routine does with its arguments.
    float xwl_max = g.waterline_xmax, xwl_min = g.waterline_xmin;
    PRELIM_DAMPING(LISTING_UNIT, isym, nsheets, xwl_max, xwl_min, g.mesh_code, in.BEACH_WIDTH, in.DAMP_FS);
  };
  s.pressure_geometry = [&in, &runctl] { get_geo_main_call(in, runctl); };
  s.FIND_NEIGHBOUR = [&in, &g, isym, nsheets] {
    pm::FIND_NEIGHBOUR(LISTING_UNIT, std::max(g.maxn, g.nslot), isym, nsheets, g.indom, g.NP1, g.NP2, g.KP, g.xct,
                       g.panel_corners, in.ALENGTH, arrays.neighbours);
  };
  s.SET_GREENWATER_PANEL = [&in, &runctl] { set_greenwater_panel_main_call(in, runctl); };
  return s;
}

// Collects the journal units, the run options and the panel counts for PRELIM, runs it with the
// callbacks from prelim_steps, then copies three values from the argument block into the set-up
// state for the steps that follow.
void prelim_main_call(KelvoInp& in, RunControl& runctl) {
  const SolveMainModule& st = solve_main_state;
  // the journals as the result-file step opened them; opened here when it has not
  int units[5];
  const int(&open)[5] = result_files.RESULT_UNITS.jou;
  // The first unit stands for all five: when it is nonzero the whole set is reused, when it is 0
  // five units are obtained and the journals opened on them.
  if (open[0] != 0) {
    for (int k = 0; k < 5; ++k) units[k] = open[k];
  } else {
    for (int& u : units) u = GET_FREE_UNIT();
    int ierr = 0;
    input::OPEN_JOU_FILES(LISTING_UNIT, units, trimmed(in.FILEJOU), in.IFSBC, "OLD", ierr);
  }
  PrelimArgs a;
  a.nmot = arrays.nmot;
  a.lis = LISTING_UNIT;
  a.jou1 = units[0], a.jou1a = units[1], a.jou2 = units[2];
  // Without a free-surface condition these two keep their default values. The assignment must
  // precede the prelim_steps call below, which captures a.jou4 by value.
  if (in.IFSBC > 0) a.jou3 = units[3], a.jou4 = units[4];
  const ResultFilesModule& rf = result_files;
  if (rf.offbody_flag == 1)
    a.jou1off = rf.offbody_units[0], a.jou1aoff = rf.offbody_units[1], a.jou2off = rf.offbody_units[2],
    a.jou3off = rf.offbody_units[3];
  a.cmf_unit = rf.cstmf_unit;
  a.isym = st.isym;
  a.IFSBC = in.IFSBC;
  a.SPEEDX = in.SPEEDX, a.SPEEDY = in.SPEEDY, a.SPEEDR = in.SPEEDR;
  a.NOMEGA = in.NOMEGA;
  a.ntot = arrays.ntot;
  a.ntota = arrays.ntota;
  a.ILIN = in.ILIN;
  a.INFINVS = in.INFINVS;
  a.MSTEADY = in.MSTEADY;
  a.INFWADD = in.INFWADD;
  a.IBERNOULLI = in.IBERNOULLI;
  // Wet panels plus dry ones: 800 wet and 200 dry give npan 1000, with npan_wet staying 800.
  a.npan = pm::grid.nbody + st.npan_dry;
  a.npan_wet = pm::grid.nbody;
  a.B_FILTER = in.B_FILTER;
  a.MEM_FILTER = in.MEM_FILTER;
  a.GEOPRESS = in.GEOPRESS;
  a.INCLUDE_GREENWATER = in.INCLUDE_GREENWATER;
  // The text "0" stands for no file given, as it does for the motion file names in init_main_call.
  a.FILE_CSTMF = given(in.FILE_CSTMF) ? trimmed(in.FILE_CSTMF) : std::string("0");
  a.cmf_exists = rf.memflow_file_existed;
  a.TSTEP = in.TSTEP;
  a.TMAX = in.TMAX;
  PRELIM(a, prelim_steps(in, runctl, a.jou4));
  // These fields are read only after PRELIM has returned, since they carry its results out of the
  // argument block.
  SetupSequenceModule& s = setup_sequence_state;
  s.sym_select = a.sym_select;
  s.pfac = a.pfac;
  s.memflow_start_step = a.nstep_mem;
}

// The base-flow velocities: with a forward speed, the largest base-flow speed of every wet hull
// sheet, relative to the forward speed, on the listing (the base flow is zero at rest).
void output_bfvelocities_main_call(KelvoInp& in, RunControl&) {
  // True only for a speed of exactly zero; the return also protects the division by the speed
  // further down. A negative speed passes and is divided by its absolute value.
  if (std::fabs(in.SPEEDX) <= 0.0f) return;
  const pm::Grid& g = pm::grid;
  (void)fio::write_line(LISTING_UNIT, "");
  list_line(LISTING_UNIT, "Largest base-flow speed on the wet hull sheets, relative to SPEEDX:");
  // Number of panels on the sheets before the current one. With 100 panels on sheet 1 and 50 on
  // sheet 2, sheet 2 covers indices 101 to 150.
  int offset = 0;
  for (int s = 1; s <= solve_main_state.nsheets; ++s) {
    const int n = g.NP(s);
    if (g.KP(s) != panel_model::kFreeSurfaceSheet && g.MP(s) != 0) {
      // Starts again for each sheet, so a sheet whose panels all have indom 0 is listed with 0. A
      // panel velocity of (3, 0, 4) has speed 5, which at SPEEDX -10 is listed as 0.5.
      float vmax = 0.0f;
      for (int i = offset + 1; i <= offset + n; ++i)
        if (g.indom(i) != 0)
          vmax = std::max(vmax, std::sqrt(arrays.bf_vx(i) * arrays.bf_vx(i) + arrays.bf_vy(i) * arrays.bf_vy(i) +
                                          arrays.bf_vz(i) * arrays.bf_vz(i)));
      fio::Writer w(LISTING_UNIT, "*");
      w << "  sheet" << s << vmax / std::fabs(in.SPEEDX);
      (void)w.finish();
    }
    // Stands outside the test because skipped sheets occupy panel indices too; advancing only for
    // listed sheets would shift the range of every later one.
    offset += n;
  }
}

void setfsc_main_call(KelvoInp& in, RunControl&) {
  SetfscArgs a;
  a.lis = LISTING_UNIT;
  a.ISCHEME = in.ISCHEME;
  a.TSTEP = in.TSTEP;
  a.NOMEGA = in.NOMEGA;
  a.SPEEDX = in.SPEEDX;
  a.ITRANSOM = in.ITRANSOM;
  a.INFBND = in.INFBND;
  a.iwave_calm = waves::iwave_calm(waves::iwave);
  a.iwave_present = waves::iwave_present(waves::iwave);
  // The argument block keeps only a pointer to these bindings, so they must live until SETFSC has
  // returned.
  const SetfscArrays bound = setfsc_arrays(arrays);
  a.arrays = &bound;
  SETFSC(a);
}

// Counterpart of setfsc_main_call for SETFSC_FD; it passes neither NOMEGA, INFBND nor the
// calm-water flag, only whether waves are present.
void setfsc_fd_main_call(KelvoInp& in, RunControl&) {
  SetfscFdArgs a;
  a.lis = LISTING_UNIT;
  a.ISCHEME = in.ISCHEME;
  a.TSTEP = in.TSTEP;
  a.SPEEDX = in.SPEEDX;
  a.ITRANSOM = in.ITRANSOM;
  a.iwave_present = waves::iwave_present(waves::iwave);
  const SetfscFdArrays bound = setfsc_fd_arrays(arrays);
  a.arrays = &bound;
  SETFSC_FD(a);
}

// The grid counts and the mass and restoring block, on the listing and in the ship-parameter file.
void write_model_summary_main_call(KelvoInp& in, RunControl&) {
  const int nmot = arrays.nmot;
  static const FArray<float, 2> none(6, 6);  // no further restoring terms of the model
  pm::MassRestoringInput m;
  m.nmot = nmot;
  m.density = in.DENSITY;
  m.gravity = in.GRAV;
  m.mass = input::inslv.body.mass(1, 1);
  m.xg = in.XCG, m.yg = in.YCG, m.zg = in.ZCG;
  const std::vector<float>& r = input::inslv.gyration;
  // Copies at most three radii and tolerates a shorter list: with two entries radii[0] and
  // radii[1] are set and radii[2] keeps its initial value.
  for (int k = 0; k < 3 && k < static_cast<int>(r.size()); ++k) m.radii[k] = r[k];
  m.mass_matrix = &input::inslv.body.mass;
  // The matrices filled by restor_main_call are passed by address, so that call must have run for
  // the printed block to be meaningful.
  m.ca = &arrays.restor_a;
  m.cb = &arrays.restor_b;
  m.k1 = &input::inslv.LINEAR_RESTORING;
  m.k2 = &none;
  m.transform = pm::grid.mesh_transform;
  m.waterline_xmax = pm::grid.waterline_xmax;
  m.waterline_xmin = pm::grid.waterline_xmin;
  m.alength = in.ALENGTH;
  for (int unit : {LISTING_UNIT, result_files.shippar_unit}) {
    // Unit 0 means that no ship-parameter file is connected; the listing still gets its copy. A
    // nonzero status from either writer ends the run.
    if (unit == 0) continue;
    if (pm::WRITE_GRID_INFO(unit, pm::grid) != 0) STOP_PROGRAM(0);
    if (pm::WRITE_MASS_RESTORING(unit, setup_sequence_state.hydro, m) != 0) STOP_PROGRAM(0);
  }
}

namespace {

// A stage routine run at the start level (INIT's steps run before the loop).
template <class Routine>
void at_start_level(Routine&& routine) {
  // A reference to the loop's own selector, so the routine sees the changed value; the old one is
  // put back afterwards, which also lets such calls be nested.
  int& selector = main_loop_state.values.level_selector;
  const int keep = selector;
  selector = 1;
  routine();
  selector = keep;
}

}  // namespace

// Supplies INIT with the stage routines of the time loop as callbacks. They refer to in and runctl
// and read the loop state when called, so ramp_length, for example, is the value at that moment.
InitStages init_stages(KelvoInp& in, RunControl& runctl) {
  InitStages st;
  st.displace_body = [&in](int) { at_start_level([&] { move_body_to_level(in); }); };
  st.ramp_waves = [&in](float t) {
    waves::iwave_ramp(in.ISMOOTH, t, main_loop_state.values.ramp_length, waves::iwave);
  };
  st.sample_waves = [&in, &runctl](float) { at_start_level([&] { incident_wave_at_panels(in, runctl); }); };
  st.solve_first_problem = [&in, &runctl] {
    // The body condition is set before the boundary-value problem is solved. Each routine has its
    // own wrapper, so the solve starts at level 1 even if the first routine changed the selector.
    at_start_level([&] { body_condition_of_stage(in, runctl); });
    at_start_level([&] { solve_boundary_values_at_level(in); });
  };
  // the initial state against the first record of the motion files, when there are any
  st.check_prescribed = [&in](MotionHistories& h) {
    if (given(in.FILEPMOT) || given(in.FILEPMOT_TAVI) || given(in.FILEPMOT_VANTOR)) check_prescribed_at_start(in, h);
  };
  return st;
}

// Puts the run at step 0 and time 0, sizes the motion histories and the attitude for nmot modes,
// and only then lets INIT fill them through the stages of init_stages.
void init_main_call(KelvoInp& in, RunControl& runctl) {
  MainLoopModule& ml = main_loop_state;
  const int nmot = arrays.nmot;
  runctl.it = 0;
  runctl.t = 0.0f;
  ml.motion.allocate(nmot);
  ml.attitude = BodyAttitude(nmot);
  MotionModel m;
  m.nmot = nmot;
  m.ndof = arrays.ndof;
  m.M = &input::inslv.body.mass;
  m.MFFB = &in.MFFB;
  m.XMTN = in.XMTN, m.YMTN = in.YMTN, m.ZMTN = in.ZMTN;
  m.ILIN = in.ILIN;
  m.SPEEDX = in.SPEEDX;
  MotionInputs mi;
  mi.MODE = in.MODE;
  // The body moves freely exactly when MODE is 0; any other value clears the flag.
  mi.free_motion = in.MODE == 0 ? 1 : 0;
  mi.TPRESCRIBE_START = in.TPRESCRIBE_START;
  mi.TPRESCRIBE = in.TPRESCRIBE;
  mi.FILEPMOT = given(in.FILEPMOT) ? trimmed(in.FILEPMOT) : "0";
  mi.FILEPMOT_TAVI = given(in.FILEPMOT_TAVI) ? trimmed(in.FILEPMOT_TAVI) : "0";
  mi.FILEPMOT_VANTOR = given(in.FILEPMOT_VANTOR) ? trimmed(in.FILEPMOT_VANTOR) : "0";
  mi.NOMEGA = in.NOMEGA;
  mi.AMPLTD = &in.AMPLTD;
  mi.PHASE = &in.PHASE;
  mi.omega = &input::inslv.wave_omega;
  InitArgs a;
  a.SDIS0 = &in.SDIS0;
  a.SVEL0 = &in.SVEL0;
  a.t = 0.0f;
  a.IYAW_TVG = in.IYAW_TVG;
  a.calm = waves::iwave_calm(waves::iwave);
  // Points at the local mi, which in turn points at the input's amplitudes, phases and wave
  // frequencies; all of them must stay in place while INIT runs.
  a.motion = &mi;
  INIT(m, a, ml.motion, ml.attitude, init_stages(in, runctl));
}

// The state returned by run_restart_state points at the run's own arrays, so READ_RESTART works on
// them directly. The autopilot is the exception: it passes through the local pilot and is taken
// over afterwards.
void read_restart_main_call(KelvoInp& in, RunControl& runctl) {
  AutopilotState pilot;
  RestartState s = run_restart_state(in, pilot);
  // run_restart_state leaves this pointer to its caller because the step count lives in runctl,
  // which it does not receive.
  s.memflow.nmemflow = &runctl.nmemflow;
  const RestartStep first{input::inslv.restart_step, input::inslv.restart_time, input::inslv.restart_has_time};
  READ_RESTART(s, input::inslv.restart_unit, first, in.TSTEP);
  // Uses the same test as run_restart_state, which fills pilot only for IRUD of at least 1.
  if (in.IRUD >= 1) take_autopilot_restart_state(pilot, autopilot);
}

// Works from the motion histories, so after a restart they have to be read before this call.
void seteul_restart_main_call(KelvoInp& in, RunControl&) {
  // the level below the newest: the last completed step
  SETEUL(arrays.nmot, in.ILIN, 3, main_loop_state.motion, main_loop_state.attitude, in.SPEEDX, in.IYAW_TVG);
}

// Builds a table of addresses and scalars for the restart file; the large arrays are not copied.
// The caller owns pilot and must keep it alive as long as the returned state, which may hold its
// address.
RestartState run_restart_state(const KelvoInp& in, AutopilotState& pilot) {
  SolverArraysModule& a = arrays;
  RestartState s;
  s.ntot = a.ntot;
  s.isym = solve_main_state.isym;
  s.nmot = a.nmot;
  s.n_points = a.ntot_all;
  s.IRUD = in.IRUD;
  s.sym = {&a.phi_hist, &a.bvp_hist_a, &a.bvp_hist_b, &a.bvp_hist_c, &a.fs_hist_a, &a.fs_hist_c, &a.bvp_hist2};
  // For any other isym the antisymmetric set stays at its default. The order matches the symmetric
  // list above, entry by entry.
  if (s.isym == 1)
    s.asym = {&a.phi_hist_asym, &a.bvp_hist_a_asym, &a.bvp_hist_b_asym, &a.bvp_hist_c_asym, &a.fs_hist_a_asym, &a.fs_hist_c_asym, &a.bvp_hist2_asym};
  s.motion = &main_loop_state.motion;
  s.spring_stiffness = &force_module.spring_stiffness;
  s.spring_damping = &force_module.spring_damping;
  s.total_pressure = &a.point_press_total;
  s.model_checksum = solve_main_state.model_checksum;
  s.model_file = trimmed(in.FILE_TVG);
  // a run that builds the constant-memory flow solution keeps its sums (the step count is the
  // caller's: s.memflow.nmemflow)
  s.memflow_building = given(in.FILE_CSTMF) && a.memflow_file_existed == 0;
  // These addresses are set whether or not the sums are being built; memflow_building tells the
  // cases apart. END_OF_RUN turns the sums into means and sets memflow_file_existed to 1, so a
  // state gathered after that has the flag off.
  s.memflow.memflow_sum1 = &a.memflow_sum1;
  s.memflow.memflow_sum2 = &a.memflow_sum2;
  s.memflow.memflow_sum3 = &a.memflow_sum3;
  s.memflow.memflow_sum4 = &a.memflow_sum4;
  s.memflow.memflow_sum5 = &a.memflow_sum5;
  s.memflow.memflow_sum6 = &a.memflow_sum6;
  s.memflow.memflow_vec = &a.memflow_vec;
  s.memflow.POT_HISTORY = &a.POT_HISTORY;
  // The end of a step copies the newest level of a shifted history onto the level below, so
  // those are kept without it; the antisymmetric twins are shifted only when both problems have
  // the same boundary panels, and the off-body pressure term keeps all its levels.
  const bool twins = s.isym != 0 && solve_main_state.n_boundary_panel_asym == solve_main_state.n_boundary_panel;
  const bool mirrored = s.isym == 1;
  OffBodyArraysModule& o = offbody_arrays;
  if (o.file.NOFF >= 1) {
    s.offbody = {level_history(o.off_phi), level_history(o.off_vdist), level_history(o.phi_off),
                 level_history(o.off_dist_press, true)};
    // A true second argument keeps all levels. With 500 symmetric and 480 antisymmetric boundary
    // panels twins is false, so !twins keeps every level of these histories; with equal counts the
    // level that can be rebuilt is left out.
    if (mirrored)
      s.offbody.insert(s.offbody.end(), {level_history(o.off_phi_a, !twins), level_history(o.off_vdist_a, !twins),
                                         level_history(o.phi_off_a, !twins), level_history(o.off_dist_press_a, true)});
  }
  // the nonlinear free-surface conditions 1 to 3 take the velocity of the pass before
  if (in.ILIN_SURF >= 1 && in.ILIN_SURF <= 3) {
    s.surface_velocity = {level_history(a.POT_HISTORY)};
    if (mirrored) s.surface_velocity.push_back(level_history(a.POT_HISTORY_ASYM, !twins));
  }
  if (in.IRUD >= 1) {
    // Takes a snapshot of the live autopilot into the caller's object. The window length comes
    // from the current size of log_yaw, so the autopilot must have been sized before this point.
    pilot = autopilot_restart_state(autopilot, in.IRUD);
    s.autopilot = &pilot;
    s.N_window = static_cast<int>(autopilot.log_yaw.size());
  }
  return s;
}

}  // namespace kelvo::solver
