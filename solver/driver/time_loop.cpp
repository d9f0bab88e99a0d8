// The time loop of kelvo_solve: steps and stages.
#include "solver/driver/time_loop.hpp"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>

#include "input/inslv.hpp"
#include "panel_model/panel_model.hpp"
#include "platform/fio.hpp"
#include "platform/rounded_pi.hpp"
#include "platform/stop.hpp"
#include "platform/dense.hpp"
#include "platform/team.hpp"
#include "services/threads.hpp"
#include "solver/core/arrays.hpp"
#include "solver/forces/force.hpp"
#include "solver/flow/fs_steps.hpp"
#include "solver/flow/mixbvp.hpp"
#include "solver/files/load_files.hpp"
#include "solver/forces/loads.hpp"
#include "solver/driver/loop_calls.hpp"
#include "solver/core/motion_state.hpp"
#include "solver/output/offbody_output.hpp"
#include "solver/pressure/offbody_pressure.hpp"
#include "solver/output/output_step.hpp"
#include "solver/motion/prescribed_motion.hpp"
#include "solver/pressure/pressures.hpp"
#include "solver/regulators/rudder_log.hpp"
#include "solver/core/run_units.hpp"
#include "solver/core/messages.hpp"
#include "solver/driver/step_end.hpp"
#include "solver/files/timeinfo.hpp"
#include "waves/iwave.hpp"

namespace kelvo::solver {

// Advances the run step by step, each step being one to four passes through a fixed chain of
// calls. Time, step and stage numbers travel in the RunControl that every stage receives, while
// field data pass between the calls through the module objects such as main_loop_state, arrays and
// time_loop_state. The run's fixed settings are collected once before the first step. Within a
// stage the order matters: the body is moved before the waves and boundary conditions are
// evaluated, the solve comes before velocities and pressures, and the load imbalance comes after
// the forces. Output and the end-of-step work run once, after the last stage.
TimeLoopModule time_loop_state;

namespace {

// One unit in the last place below the single-precision pi, as the ramp of the loop has it.
constexpr float kRampPi = rounded_pi::kPiLow;

[[noreturn]] void debug_log_failed() {
  list_line(LISTING_UNIT, "ERROR: Not able to write into debug.log.");
  STOP_PROGRAM(0);
}

bool any_motion_file(const input::KelvoInp& items) {
  return given(items.FILEPMOT) || given(items.FILEPMOT_TAVI) || given(items.FILEPMOT_VANTOR);
}

// The records of one history: the label, the time t / sqrt(GRAV) and the values of level l of
// every mode, the translations in metres; more than six modes go on to further records with
// their values under the columns of the first.
void dump_history(std::string_view label, const FArray<float, 2>& h, int l, float time, float alength) {
  const int nmot = static_cast<int>(h.extent(2));
  std::vector<float> v(static_cast<std::size_t>(nmot));
  // Only modes 1 to 3 are lengths and take the factor alength; rotations and any higher modes are
  // written as stored.
  for (int k = 1; k <= nmot; ++k) v[k - 1] = k <= 3 ? h(l, k) * alength : h(l, k);
  const std::span<const float> all(v);
  int status = 0;
  {
    fio::Writer w(DEBUG_UNIT, "(A8,F14.6,6E14.6)");
    w << label << time << all.first(std::min<std::size_t>(6, v.size()));
    status = w.finish();
  }
  // With 8 modes the first record holds modes 1 to 6 and one pass here writes modes 7 and 8. The
  // 22 blanks equal the A8 label plus the F14.6 time. A failed write ends the loop and is reported
  // once below.
  for (std::size_t k = 6; status == 0 && k < v.size(); k += 6) {
    fio::Writer w(DEBUG_UNIT, "(22X,6E14.6)");
    w << all.subspan(k, std::min<std::size_t>(6, v.size() - k));
    status = w.finish();
  }
  if (status != 0) debug_log_failed();
}

// Runs in every stage, not only on output steps, and writes all five stored levels, so up to six
// modes give 15 records a stage.
void motion_dumps(const input::KelvoInp& items, float t) {
  const MotionHistories& h = main_loop_state.motion;
  const float time = t / std::sqrt(items.GRAV);
  for (int l = 1; l <= 5; ++l) {
    dump_history("SDIS    ", h.sdis, l, time, items.ALENGTH);
    dump_history("SVEL    ", h.svel, l, time, items.ALENGTH);
    dump_history("SACC    ", h.sacc, l, time, items.ALENGTH);
  }
}

void ramp_amplitudes(const TimeLoopInputs& in, input::KelvoInp& items, float t) {
  // A zero ramp_length makes this false for any positive time, which also keeps the division below
  // from being reached.
  const bool ramp = items.ISMOOTH == 1 && in.ramp_length > t;
  // The cosine ramp rises from 0 at t = 0 through 0.5 at half of ramp_length towards 1 at its end,
  // with no jump in slope at either end.
  const float r = ramp ? 0.5f * (1.0f - std::cos(kRampPi * t / in.ramp_length)) : 1.0f;
  // Each amplitude is formed again from the saved full value. Scaling AMPLTD in place would
  // multiply the ramp factors of successive stages together.
  for (int i = 1; i <= items.NOMEGA; ++i)
    items.AMPLTD(i) = ramp ? r * (*in.amplitude_saved)(i) : (*in.amplitude_saved)(i);
}

void clear_stage_arrays(int noff) {
  arrays.point_vel_total.fill(0.0f);
  arrays.elem_out_b.fill(0.0f);
  arrays.panel_vel_records.fill(0.0f);
  if (noff >= 1) {
    offbody_arrays.off_vel_total.fill(0.0f);
    offbody_arrays.off_pres_total.fill(0.0f);
    offbody_arrays.off_phit_total.fill(0.0f);
  }
}

// Shows every tenth step number. The $ in the second format holds the line open, so steps 10 to 80
// share a line that step 90 completes; the test for 90 must come first because 90 is also a
// multiple of 10.
void progress(int it) {
  int status = 0;
  if (it % 90 == 0) {
    fio::Writer w(LISTING_UNIT, "(I8)");
    w << it;
    status = w.finish();
  } else if (it % 10 == 0) {
    fio::Writer w(LISTING_UNIT, "(I8,$)");
    w << it;
    status = w.finish();
  }
  if (status != 0) stop_after_file_write_failure();
}

// One stage: the routines in their order, from the motion to the sectional loads.
void run_stage(const TimeLoopInputs& in, input::KelvoInp& items, RunControl& rc, bool out) {
  auto trace = [&](std::string_view text) {
    if (out) trace_line(text);
  };
  // Inside the prescribed window with IMSTEP 0 even the first stage runs with ifirst_stage 0,
  // overriding the 1 set by the step loop. This has to precede motion_of_stage, which receives rc.
  if (in.motion_solver_on == 1 && items.IMSTEP == 0 && in_prescribed_window(items, rc.t)) rc.ifirst_stage = 0;
  ramp_amplitudes(in, items, rc.t);

  trace("Enter MOTION...");
  motion_of_stage(items, rc);
  motion_dumps(items, rc.t);
  const bool turned = given(items.FILEPMOT_TAVI) || given(items.FILEPMOT_VANTOR);
  // The prescribed attitude needs three things at once: a time inside the window, step 6 or later,
  // and a TAVI or VANTOR file. With FILEPMOT alone the ordinary attitude routine is used. The body
  // is moved only after one of the two has run.
  if (in_prescribed_window(items, rc.t) && rc.it > 5 && turned) prescribed_attitude_at_level(items);
  else attitude_at_level(items);
  move_body_to_level(items);

  if (!in.calm) {
    trace("Enter IWAVE_AT_PANS...");
    waves::iwave_ramp(items.ISMOOTH, rc.t, in.ramp_length, waves::iwave);
    incident_wave_at_panels(items, rc);
    if (in.noff >= 1) iwave_at_offbody_main_call(items, rc);
  }
  if (in.free_surface) {
    trace("Enter KINFSC...");
    kinfsc_main_call(items, rc);
    trace("Enter DYNFSC...");
    if (items.SPLINES) dynfsc_main_call(items, rc);
    else dynfsc_fd_main_call(items, rc);
  }
  trace("Enter BODYBC...");
  body_condition_of_stage(items, rc);
  trace("Enter MIXBVP...");
  // Work that shares nothing with the solve goes to one of its threads while the others stream
  // the matrices: the stage arrays cleared (nothing before the pressure step reads them) and the
  // incident wave at the panels for the pressure step.
  const bool incident_beside = incident_records_before_solve(items);
  solve_boundary_values_at_level(items, [&] {
    clear_stage_arrays(in.noff);
    if (incident_beside) incident_records_of_stage(items, rc);
  });
  trace("Enter WVPR...");
  panel_velocities_at_level(items, rc);
  if (in.noff >= 1) {
    trace_line("Enter WVPROFF...");
    wvproff_main_call(items, rc);
  }
  trace("Enter PRESSURES...");
  pressures_main_call(items, rc);
  if (in.noff >= 1) {
    offbody_iwave_main_call(items, rc);
    offbody_totals_main_call(items, rc);
  }
  trace("Enter FORCE...");
  // Cleared ahead of the force call, so that nothing from the previous stage remains in it when
  // global output is on.
  if (items.LOUTGLO) solve_main_state.rcij.fill(0.0f);
  force_main_call(items, rc);
  // Reads the total force and the local added mass, so it has to follow the force call.
  load_imbalance();

  // Sectional loads are formed only in the last stage of a step; earlier stages skip them.
  if (std::max({items.NLOAD1, items.NLOAD2, items.NLOAD3}) >= 1 && rc.istage == rc.mstep) {
    trace("Enter LOADS...");
    TimeLoopModule& tl = time_loop_state;
    const int counts[3] = {items.NLOAD1, items.NLOAD2, items.NLOAD3};
    int offset = 0;
    for (int d = 1; d <= 3; ++d) {
      if (counts[d - 1] >= 1) {
        tl.load_direction = d;
        tl.load_section_offset = offset;
        loads_main_call(items, rc);
      }
      // The offset counts the sections of all earlier directions, including skipped ones. With
      // counts 3, 0 and 2, direction 1 starts at 0, direction 2 is not called and direction 3
      // starts at 3.
      offset += counts[d - 1];
    }
    // Both ends of the window belong to it; a first step above the last one leaves the window
    // empty.
    tl.load_animation = in.anim_first_step <= rc.it && rc.it <= in.anim_last_step;
    if (out) write_loads_main_call(items, rc);
  }
}

}  // namespace

// Takes a snapshot of the module values before the loop starts. Only amplitude_saved stays a
// pointer into main_loop_state, so that array must remain in place for as long as the inputs are
// used.
TimeLoopInputs time_loop_inputs() {
  TimeLoopInputs in;
  const MainLoopModule& ml = main_loop_state;
  in.istep0 = ml.values.istep0;
  in.nstep = solve_main_state.nstep;
  in.motion_solver_on = ml.values.motion_solver_on;
  in.ramp_length = ml.values.ramp_length;
  in.amplitude_saved = &ml.values.amplitude_saved;
  in.calm = waves::iwave_calm(waves::iwave);
  const panel_model::Grid& g = panel_model::grid;
  for (int p = 1; p <= g.npatch; ++p) in.free_surface = in.free_surface || g.KP(p) == panel_model::kFreeSurfaceSheet;
  in.noff = offbody_arrays.file.NOFF;
  in.anim_first_step = solve_main_state.anim_first_step;
  in.anim_last_step = solve_main_state.anim_last_step;
  return in;
}

bool in_prescribed_window(const input::KelvoInp& items, float t) {
  return any_motion_file(items) && in_window(t, items.TPRESCRIBE_START, items.TPRESCRIBE);
}

// The order of the tests decides. A motion solver that is off wins over everything, and the first
// four steps take four stages even inside the prescribed window. With IMSTEP 0 in the window, step
// 4 gives 4 and step 5 gives 1; outside the window step 5 gives 2.
int stage_count(const input::KelvoInp& items, int motion_solver_on, int it, float t) {
  if (motion_solver_on == 0) return 1;
  if (it <= 4) return 4;
  if (items.IMSTEP == 0 && in_prescribed_window(items, t)) return 1;
  return 2;
}

void load_imbalance() {
  SolverArraysModule& m = arrays;
  const MotionHistories& h = main_loop_state.motion;
  const FArray<float, 2>& M = input::inslv.body.mass;
  const FArray<float, 2>& EUL = main_loop_state.attitude.EUL;
  const int nmot = m.nmot;
  for (int i = 1; i <= nmot; ++i) {
    float s = 0.0f;
    // Level 5 of the histories holds the newest accelerations.
    for (int k = 1; k <= nmot; ++k) s += (M(i, k) + m.local_added_mass(i, k)) * h.sacc(5, k);
    m.loads_mode_vector(i) = s - m.force_total(i);
  }
  // Each pass rotates one group of three modes and needs that group complete. Six or more modes
  // rotate both groups, 3 to 5 modes only the translations, and fewer than 3 leave force_ftowing
  // as it was.
  for (int part = 0; part <= 3 && part + 3 <= std::min(nmot, 6); part += 3)
    for (int i = 1; i <= 3; ++i) {
      float s = 0.0f;
      for (int j = 1; j <= 3; ++j) s += EUL(i, j) * m.loads_mode_vector(part + j);
      m.force_ftowing(part + i) = s;
    }
}

void run_time_loop(const TimeLoopInputs& in, input::KelvoInp& items, RunControl& rc) {
  TIMEINFO_LAP();
  {
    fio::Writer w(LISTING_UNIT, "(/,9X,'Simulation timestep:',/)");
    if (w.finish() != 0) stop_after_file_write_failure();
  }
  rc.cpu_start = timeinfo.cpu_clock();
  rc.dt = items.TSTEP;
  // the whole loop in one team: its threads stay awake between the pieces the stages share out
  // (and sleep through a long stretch of work on one thread, the writing of a restart file)
  const services::ThreadCounts threads = services::thread_counts();
  dense::OneBlasThread one_blas_thread;
  stream_bvp_matrices(items.INFINVS);
  team::run_stage(std::max(threads.loops, threads.blas), [&] {
    // The for has no increment, and nothing in this body changes rc.it directly; the step number
    // advances inside the routines that are handed rc.
    for (rc.it = in.istep0 + 1; rc.it <= in.nstep;) {
      // The time is a product and not a running sum, so rounding does not build up and a restarted
      // run reaches the same time at the same step number.
      rc.t = static_cast<float>(rc.it) * rc.dt;
      progress(rc.it);
      // The test for 0 guards the remainder against division by zero; KFILTER 5 marks steps 5, 10,
      // 15 and so on.
      rc.ifilter_step = items.KFILTER != 0 && rc.it % items.KFILTER == 0 ? 1 : 0;
      rc.irk = 1;
      rc.mstep = stage_count(items, in.motion_solver_on, rc.it, rc.t);
      const bool out = items.NSTEP_OUTPUT >= 1 && rc.it % items.NSTEP_OUTPUT == 0;
      if (out) trace_value("mstep=", rc.mstep);
      rc.dt_step = rc.dt;
      rc.t_step = rc.t;
      rc.istage = 1;
      rc.ifirst_stage = 1;
      for (;;) {
        run_stage(in, items, rc, out);
        // With mstep 2 the first stage runs with ifirst_stage 1 and the second with 0. The counter
        // is raised before the test, so the loop leaves istage at mstep + 1, not at the last stage
        // run.
        if (++rc.istage > rc.mstep) break;
        rc.ifirst_stage = 0;
      }
      if (out) {
        trace_line("Enter OUTPUT...");
        output_main_call(items, rc);
        if (items.NOFFUDF >= 1) output_offbody_kinematics_main_call(items, rc);
      }
      // Tested on every step, independent of the output interval; a unit of 0 means there is no
      // log to write.
      if (items.IJET != items.IRUD && rudder_log_unit() != 0) write_rudder_log_main_call(items, rc);
      end_of_step(items, rc, in.nstep, in.istep0);
    }
  });
}

void TIME_LOOP(input::KelvoInp& items, RunControl& runctl) {
  run_time_loop(time_loop_inputs(), items, runctl);
}

}  // namespace kelvo::solver
