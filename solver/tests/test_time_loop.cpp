// The time loop: the stage schedule seen by the routines after the motion step (with the real
// motion step on a body at rest), the stage counts of a restart, a forced oscillation and the
// prescribed-motion window, the progress lines, the filter steps, the output steps, the order
// of the routines with and without the options, the amplitude ramp, the load imbalance, an
// empty entry and a loop without steps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "solver/tests/loop_fixture.hpp"

namespace kelvo::solver::test {
namespace {

std::string i8(int v) {
  char b[16];
  std::snprintf(b, sizeof b, "%8d", v);
  return b;
}

// A value as E14.6 writes it: 0.dddddd and the exponent, in 14 columns.
std::string e14(double v) {
  if (v == 0.0) return "  0.000000E+00";
  char b[32];
  std::snprintf(b, sizeof b, "%.5E", std::fabs(v));  // d.dddddE+xx
  const int e = std::atoi(b + 8) + 1;
  char m[32], out[32];
  std::snprintf(m, sizeof m, "%s0.%c%.5sE%c%02d", v < 0 ? "-" : "", b[0], b + 2, e < 0 ? '-' : '+', std::abs(e));
  std::snprintf(out, sizeof out, "%14s", m);
  return out;
}

class TimeLoop : public LoopRun {};

// Steps 1 to 4 run the Runge-Kutta start: stages 1 and 2 at mid-step with the half step,
// stages 3 and 4 at the step's end; from step 5 the predictor and corrector at the step's end.
TEST_F(TimeLoop, StageTimesOfANewRunWithTheMotionStep) {
  main_loop_state.calls.MOTION = motion_main_call;
  ASSERT_EQ(loop(0, 6), -1);
  const std::vector<Seen> v = calls_of("BODYBC");
  ASSERT_EQ(v.size(), 4u * 4u + 2u * 2u);
  const float dt = 0.1f;
  std::size_t i = 0;
  for (int it = 1; it <= 6; ++it) {
    const float ts = static_cast<float>(it) * dt;
    const int mstep = it <= 4 ? 4 : 2;
    for (int s = 1; s <= mstep; ++s, ++i) {
      SCOPED_TRACE("step " + std::to_string(it) + " stage " + std::to_string(s));
      EXPECT_EQ(v[i].it, it);
      EXPECT_EQ(v[i].istage, s);
      EXPECT_EQ(v[i].mstep, mstep);
      EXPECT_EQ(v[i].ifirst_stage, s == 1 ? 1 : 0);
      const bool half = it <= 4 && s <= 2;
      EXPECT_EQ(v[i].t, half ? ts - dt / 2.0f : ts);
      EXPECT_EQ(v[i].dt, half ? dt / 2.0f : dt);
      EXPECT_EQ(v[i].imultistep, it <= 4 ? 0 : 1);
      if (it <= 4) {
        EXPECT_EQ(v[i].irk, s + 1);
      }
    }
  }
  // the body at rest stays at rest
  for (int l = 1; l <= 5; ++l)
    for (int k = 1; k <= 6; ++k) EXPECT_EQ(main_loop_state.motion.sdis(l, k), 0.0f);
}

struct StageCase {
  const char* what;
  int istep0, nstep, motion_solver_on, imstep;
  float window_from, window_to;  // step numbers (times it * dt); to < from: no window
  const char* file;
  std::vector<int> mstep;        // per step from istep0 + 1
  std::vector<int> first_stage;  // ifirst_stage of the first stage per step
};

// The stage counts and the first-stage flag; the window bounds are step times, included.
TEST_F(TimeLoop, StageCountsOfEveryRule) {
  const StageCase cases[] = {
      {"restart at step 10", 10, 12, 1, 1, 0, -1, "0", {2, 2}, {1, 1}},
      {"forced oscillation", 0, 6, 0, 1, 0, -1, "0", {1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1}},
      {"window with IMSTEP 0", 3, 10, 1, 0, 5, 8, "own", {4, 1, 1, 1, 1, 2, 2}, {1, 0, 0, 0, 0, 1, 1}},
      {"window in the start steps", 0, 5, 1, 0, 0, 3, "own", {4, 4, 4, 4, 2}, {0, 0, 0, 1, 1}},
      {"window with IMSTEP 1", 4, 6, 1, 1, 5, 8, "own", {2, 2}, {1, 1}},
      {"window without a file", 4, 6, 1, 0, 5, 8, "0", {2, 2}, {1, 1}},
      {"default window", 4, 6, 1, 0, 0, -1, "own", {2, 2}, {1, 1}},
  };
  for (const StageCase& c : cases) {
    SCOPED_TRACE(c.what);
    seen_.clear();
    main_loop_state.values.motion_solver_on = c.motion_solver_on;
    items_->IMSTEP = c.imstep;
    items_->FILEPMOT = c.file;
    items_->TPRESCRIBE_START = c.window_from * 0.1f;
    items_->TPRESCRIBE = c.window_to < c.window_from ? -1.0f : c.window_to * 0.1f;
    reopen();
    ASSERT_EQ(loop(c.istep0, c.nstep), -1);
    const std::vector<Seen> v = calls_of("MOTION");
    std::vector<int> mstep, first;
    for (const Seen& s : v)
      if (s.istage == 1) mstep.push_back(s.mstep), first.push_back(s.ifirst_stage);
    EXPECT_EQ(mstep, c.mstep);
    EXPECT_EQ(first, c.first_stage);
    for (const Seen& s : v)
      if (s.istage > 1) {
        EXPECT_EQ(s.ifirst_stage, 0);
      }
  }
}

// Steps 1 to 200: 10 .. 90 on one line, 100 .. 180 on the next, 190 and 200 on an open line.
TEST_F(TimeLoop, ProgressLinesOfTwoHundredSteps) {
  ASSERT_EQ(loop(0, 200), -1);
  std::string l1, l2, l3;
  for (int s = 10; s <= 90; s += 10) l1 += i8(s);
  for (int s = 100; s <= 180; s += 10) l2 += i8(s);
  l3 = i8(190) + i8(200);
  const std::vector<std::string> expected = {"", "         Simulation timestep:", "", l1, l2, l3};
  EXPECT_EQ(lines_of("run.LIS"), expected);
  // one lap before the first step and one per step
  int laps = 0;
  for (const std::string& l : lines_of("time.info")) laps += l.rfind("L= ", 0) == 0 ? 1 : 0;
  EXPECT_EQ(laps, 201);
}

TEST_F(TimeLoop, FilterSteps) {
  const struct {
    int kfilter;
    std::vector<int> steps;
  } cases[] = {{0, {}}, {5, {5, 10, 15}}, {1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}}};
  for (const auto& c : cases) {
    seen_.clear();
    items_->KFILTER = c.kfilter;
    reopen();
    ASSERT_EQ(loop(0, 15), -1);
    std::vector<int> all;
    for (const Seen& s : calls_of("BODYBC"))
      if (s.ifilter_step == 1 && s.istage == 1) all.push_back(s.it);
    EXPECT_EQ(all, c.steps) << c.kfilter;
  }
}

// NSTEP_OUTPUT 3: the trace lines, the "mstep=" line, WRITE_LOADS and the output in steps 3, 6,
// 9; the motion dumps (fifteen records a stage) in every stage of every step.
TEST_F(TimeLoop, OutputStepsOfNstepOutputThree) {
  items_->NSTEP_OUTPUT = 3;
  items_->NLOAD1 = 2;
  ASSERT_EQ(loop(4, 10), -1);
  std::vector<int> output, loads;
  for (const Seen& s : calls_of("OUTPUT")) output.push_back(s.it);
  for (const Seen& s : calls_of("WRITE_LOADS")) loads.push_back(s.it);
  EXPECT_EQ(output, (std::vector<int>{6, 9}));
  EXPECT_EQ(loads, (std::vector<int>{6, 9}));
  EXPECT_EQ(calls_of("LOADS").size(), 6u);  // the last stage of every step
  int mstep = 0, motion = 0, output_traces = 0, dumps = 0;
  for (const std::string& l : lines_of("debug.log")) {
    mstep += l == " mstep=           2" ? 1 : 0;
    motion += l == " Enter MOTION..." ? 1 : 0;
    output_traces += l == " Enter OUTPUT..." ? 1 : 0;
    dumps += l.rfind("SDIS    ", 0) == 0 || l.rfind("SVEL    ", 0) == 0 || l.rfind("SACC    ", 0) == 0 ? 1 : 0;
  }
  EXPECT_EQ(mstep, 2);
  EXPECT_EQ(motion, 4);  // two stages in each of the two output steps
  EXPECT_EQ(output_traces, 2);
  EXPECT_EQ(dumps, 6 * 2 * 15);
}

// The motion dump: the time over sqrt(GRAV), the translations in metres; a seventh mode on a
// record of its own under the columns.
TEST_F(TimeLoop, MotionDumpRecords) {
  rigid_body(7);
  items_->ALENGTH = 100.0f;
  items_->GRAV = 4.0f;
  for (int k = 1; k <= 7; ++k) main_loop_state.motion.sdis(5, k) = 0.5f * static_cast<float>(k);
  ASSERT_EQ(loop(4, 5), -1);
  const std::vector<std::string> l = lines_of("debug.log");
  std::size_t first = 0;
  while (first < l.size() && l[first].rfind("SDIS", 0) != 0) ++first;
  ASSERT_LT(first + 1, l.size());
  char t[32];
  std::snprintf(t, sizeof t, "%14.6f", 0.25);
  EXPECT_EQ(l[first], "SDIS    " + std::string(t) + e14(0) + e14(0) + e14(0) + e14(0) + e14(0) + e14(0));  // level 1
  const std::string level5 = "SDIS    " + std::string(t) + e14(50) + e14(100) + e14(150) + e14(2) + e14(2.5) + e14(3);
  while (first < l.size() && l[first] != level5) ++first;
  ASSERT_LT(first + 1, l.size());
  EXPECT_EQ(l[first + 1], std::string(22, ' ') + e14(3.5));
}

// The routines of a stage in their order, with every option on and with every option off.
TEST_F(TimeLoop, RoutineOrderOfAStage) {
  waves::iwave.model = 1;
  panel_model::grid.npatch = 2;
  panel_model::grid.KP.resize(2);
  panel_model::grid.KP(1) = 2;
  panel_model::grid.KP(2) = 3;
  items_->NLOAD2 = 3;
  items_->NLOAD3 = 1;
  main_loop_state.values.motion_solver_on = 0;
  std::vector<int> offsets;
  main_loop_state.calls.LOADS = [&](input::KelvoInp&, RunControl&) {
    offsets.push_back(time_loop_state.load_direction * 100 + time_loop_state.load_section_offset);
  };
  ASSERT_EQ(loop(6, 7), -1);
  const std::vector<std::string> on = {"MOTION", "SETEUL", "BODY_DISPLACEMENTS", "IWAVE_AT_PANS", "KINFSC", "DYNFSC",
                                       "BODYBC", "MIXBVP", "WVPR", "PRESSURES", "FORCE", "WRITE_LOADS", "OUTPUT"};
  EXPECT_EQ(names(), on);
  EXPECT_EQ(offsets, (std::vector<int>{200, 303}));

  seen_.clear();
  waves::iwave.model = 0;
  panel_model::grid.KP(2) = 1;
  items_->NLOAD2 = items_->NLOAD3 = 0;
  items_->SPLINES = false;
  reopen();
  ASSERT_EQ(loop(6, 7), -1);
  const std::vector<std::string> off = {"MOTION", "SETEUL", "BODY_DISPLACEMENTS", "BODYBC", "MIXBVP", "WVPR_FD",
                                        "PRESSURES", "FORCE", "OUTPUT"};
  EXPECT_EQ(names(), off);
  for (const std::string& l : lines_of("debug.log")) {
    EXPECT_EQ(l.find("IWAVE"), std::string::npos);
    EXPECT_EQ(l.find("KINFSC"), std::string::npos);
    EXPECT_EQ(l.find("WVPROFF"), std::string::npos);
  }
}

// The Runge-Kutta free surface without splines: DYNFSC_FD in its place; the workbench file
// inside the window from step 6 turns the body with ROTATION_MATRICES.
TEST_F(TimeLoop, VariantRoutines) {
  panel_model::grid.npatch = 1;
  panel_model::grid.KP.resize(1);
  panel_model::grid.KP(1) = 3;
  items_->SPLINES = false;
  items_->FILEPMOT_TAVI = "bench.txt";
  items_->TPRESCRIBE_START = 0.0f;
  items_->TPRESCRIBE = 1.0f;
  ASSERT_EQ(loop(4, 6), -1);
  EXPECT_EQ(calls_of("DYNFSC_FD").size(), 4u);
  EXPECT_TRUE(calls_of("DYNFSC").empty());
  const std::vector<Seen> r = calls_of("ROTATION_MATRICES");
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].it, 6);
  EXPECT_EQ(calls_of("SETEUL").size(), 2u);  // step 5
}

// ISMOOTH 1: the amplitudes rise as 0.5 (1 - cos(pi t / T)) while t < T, then keep their value.
TEST_F(TimeLoop, AmplitudeRamp) {
  items_->ISMOOTH = 1;
  items_->NOMEGA = 2;
  main_loop_state.values.amplitude_saved(1) = 2.0f;
  main_loop_state.values.amplitude_saved(2) = -1.0f;
  main_loop_state.values.ramp_length = 0.65f;
  std::vector<std::pair<float, float>> seen;
  main_loop_state.calls.MOTION = [&](input::KelvoInp& in, RunControl& r) {
    if (r.istage == 1) seen.push_back({r.t, in.AMPLTD(1)});
    EXPECT_EQ(in.AMPLTD(2), -0.5f * in.AMPLTD(1));
  };
  ASSERT_EQ(loop(4, 8), -1);
  ASSERT_EQ(seen.size(), 4u);
  for (const auto& [t, a] : seen) {
    const double r = t < 0.65f ? 0.5 * (1.0 - std::cos(3.1415925 * t / 0.65)) : 1.0;
    EXPECT_NEAR(a, 2.0 * r, 1e-6) << t;
  }
  EXPECT_LT(seen[0].second, 2.0f);
  EXPECT_EQ(seen[3].second, 2.0f);  // t = 0.8 >= T
  items_->ISMOOTH = 0;
  seen.clear();
  reopen();
  ASSERT_EQ(loop(4, 5), -1);
  EXPECT_EQ(seen.at(0).second, 2.0f);
}

// (M + A) a - F of every mode, and the towing force EUL times its two 3-vectors.
TEST_F(TimeLoop, LoadImbalanceAndTowingForce) {
  rigid_body(7);
  SolverArraysModule& m = arrays;
  MotionHistories& h = main_loop_state.motion;
  FArray<float, 2>& M = input::inslv.body.mass;
  for (int i = 1; i <= 7; ++i) {
    h.sacc(5, i) = 0.25f * static_cast<float>(i) - 0.5f;
    h.sacc(4, i) = 100.0f;  // not this step's
    m.force_total(i) = 0.1f * static_cast<float>(i * i);
    for (int k = 1; k <= 7; ++k) {
      M(i, k) = 1.0f / static_cast<float>(i + k);
      m.RLA(i, k) = i == k ? 0.5f : 0.01f * static_cast<float>(i - k);
    }
  }
  const double c = std::cos(0.3), s = std::sin(0.3);
  FArray<float, 2>& E = main_loop_state.attitude.EUL;
  E.fill(0.0f);
  E(1, 1) = static_cast<float>(c), E(1, 2) = static_cast<float>(-s), E(2, 1) = static_cast<float>(s);
  E(2, 2) = static_cast<float>(c), E(3, 3) = 1.0f;
  m.force_ftowing.fill(-7.0f);
  load_imbalance();
  double r[8];
  for (int i = 1; i <= 7; ++i) {
    r[i] = -double(m.force_total(i));
    for (int k = 1; k <= 7; ++k) r[i] += (double(M(i, k)) + m.RLA(i, k)) * h.sacc(5, k);
    EXPECT_NEAR(m.loads_mode_vector(i), r[i], 1e-5) << i;
  }
  for (int b = 0; b <= 3; b += 3) {
    EXPECT_NEAR(m.force_ftowing(b + 1), c * r[b + 1] - s * r[b + 2], 1e-5);
    EXPECT_NEAR(m.force_ftowing(b + 2), s * r[b + 1] + c * r[b + 2], 1e-5);
    EXPECT_NEAR(m.force_ftowing(b + 3), r[b + 3], 1e-5);
  }
  EXPECT_EQ(m.force_ftowing(7), -7.0f);  // beyond the six rigid-body values: untouched
}

// LOUTGLO clears the mode matrix of the dumps before the force step; the stage arrays are
// cleared before the motion step of every stage.
TEST_F(TimeLoop, ClearedBeforeTheirRoutines) {
  items_->LOUTGLO = true;
  solve_main_state.rcij.resize(6, 6);
  arrays.elem_vec_out.resize(3, 4);
  arrays.panel_vel_records.resize(5, 2, 15);
  int checked = 0;
  main_loop_state.calls.MOTION = [&](input::KelvoInp&, RunControl&) {
    for (float v : arrays.elem_vec_out) EXPECT_EQ(v, 0.0f);
    for (float v : arrays.panel_vel_records) EXPECT_EQ(v, 0.0f);
    ++checked;
  };
  main_loop_state.calls.PRESSURES = [&](input::KelvoInp&, RunControl&) {
    arrays.elem_vec_out.fill(3.0f);
    arrays.panel_vel_records.fill(3.0f);
    solve_main_state.rcij.fill(2.0f);
  };
  main_loop_state.calls.FORCE = [&](input::KelvoInp&, RunControl&) {
    for (float v : solve_main_state.rcij) EXPECT_EQ(v, 0.0f);
  };
  ASSERT_EQ(loop(4, 6), -1);
  EXPECT_EQ(checked, 4);
}

// An empty entry that the loop reaches stops the run with status 1, naming the routine.
TEST_F(TimeLoop, EmptyEntryStopsNamingIt) {
  panel_model::grid.npatch = 1;
  panel_model::grid.KP.resize(1);
  panel_model::grid.KP(1) = 3;
  main_loop_state.calls.DYNFSC = {};
  EXPECT_EQ(loop(4, 6), 1);
  const std::string lis = slurp("run.LIS");
  EXPECT_NE(lis.find("ERROR: The routine DYNFSC is not available in this build of kelvo_solve."), std::string::npos);
  EXPECT_EQ(calls_of("BODYBC").size(), 0u);
}

// nstep <= istep0: the lap and the header, no step.
TEST_F(TimeLoop, NoStepLeft) {
  for (int istep0 : {10, 11}) {
    seen_.clear();
    reopen();
    ASSERT_EQ(loop(istep0, 10), -1);
    EXPECT_TRUE(seen_.empty());
    EXPECT_EQ(lines_of("run.LIS"), (std::vector<std::string>{"", "         Simulation timestep:", ""}));
    EXPECT_EQ(main_loop_state.runctl.it, istep0 + 1);
  }
}

// A write to debug.log that fails stops the run with the listing line (a stop with status 0,
// which the program turns into exit status 1).
TEST_F(TimeLoop, FailedTraceWriteStops) {
  (void)fio::CLOSE(DEBUG_UNIT);
  ASSERT_EQ(open_text(DEBUG_UNIT, "debug.log", true), 0);  // read only
  EXPECT_EQ(loop(4, 5), 0);
  EXPECT_NE(slurp("run.LIS").find("ERROR: Not able to write into debug.log."), std::string::npos);
}

}  // namespace
}  // namespace kelvo::solver::test
