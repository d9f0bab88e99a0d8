// The set-up sequence on a real model: the shipped Wigley hull (port half, coarse mesh, with its
// free surface) meshed by kelvo_mesh and set up by kelvo_setup, then kelvo_solve with one regular
// head wave and a TMAX of one step: the run sets up, evaluates the start time, runs its step and
// ends; what the step leaves alone is what the loop started with. A restart of a run reads the
// state of the first run's restart file back.
#include <cmath>
#include <iostream>
#include <regex>
#include <sstream>

#include "input/inslv.hpp"
#include "platform/file_helpers.hpp"
#include "solver/core/arrays_detail.hpp"
#include "platform/fio.hpp"
#include "solver/files/restart_file.hpp"
#include "solver/driver/run_end.hpp"
#include "solver/flow/setfsc.hpp"
#include "solver/flow/setfsc_fd.hpp"
#include "solver/driver/setup_sequence.hpp"
#include "solver/core/tests/program_runner.hpp"
#include "solver/core/run_units.hpp"
#include "solver/driver/tests/wigley_run_fixture.hpp"
#include "waves/iwave.hpp"

namespace kelvo::solver::test {
namespace {

class WigleySetup : public WigleyRun {
 protected:
  // The coarse Wigley hull meshed and set up in the working directory, and the solver's input:
  // the set-up's items with one regular head wave, at rest, free motions, and `extra`.
  static void prepare(const std::string& extra = "", const std::string& tmax = "0.1") {
    const fs::path ex = fs::path(KELVO_SOURCE_DIR) / "examples" / "wigley" / "input";
    if (!fs::exists("wigley.jou2")) {
      fs::copy_file(ex / "wigley.pln", "wigley.pln");
      std::string mesh = slurp(ex / "defaults.inp");
      mesh = std::regex_replace(mesh, std::regex("NBX = 40"), "NBX = 10");
      mesh = std::regex_replace(mesh, std::regex("NBZ = 12"), "NBZ = 5");
      spit("defaults.inp", mesh);
      fs::copy_file(ex / "setup.inp", "setup.inp");
      ASSERT_EQ(run_program(KELVO_MESH_PROGRAM, {"/INPUT=defaults.inp", "/MODE=BATCH"}), 0);
      ASSERT_EQ(run_program(KELVO_SETUP_PROGRAM, {"/INPUT=setup"}), 0) << slurp("setup.LIS");
    }
    std::string solve = slurp("setup.inp");
    solve = std::regex_replace(solve, std::regex("SPEEDX = 0.0"),
                               "SPEEDX = 0.0, TSTEP = 0.1, TMAX = " + tmax + ", MODE = 0, LOUTGLO = F,\n"
                               " MASS = 2.8472E6, XCG = 0.0, YCG = 0.0, ZCG = 0.0, RGYR_X = 4.0, RGYR_Y = 25.0,"
                               " RGYR_Z = 25.0,\n NOMEGA = 1, PERIOD = 8.0, AMPLTD = 1.0, BETA = 180.0, PHASE = 0.0,"
                               " IWAVE_MODEL = 3, SHIPPAR = 'wigley'" + extra);
    spit("solve.inp", solve);
  }
  // A run that went through the end of run to its normal end. (The checks inside the run
  // report into its captured output, shown here on a failure.)
  static void expect_complete_run(const RunOutcome& o, const char* listing) {
    if (HasFailure()) std::cout << o.out;
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(lines_to_last_text(listing).back(), " FINISHED: SUCCESS");
  }
};

TEST_F(WigleySetup, RunOfOneStepAfterTheSetUp) {
  prepare();
  if (HasFatalFailure()) return;
  const RunOutcome o = run({"/INPUT=solve"});
  expect_complete_run(o, "solve.LIS");
  const MainLoopModule& ml = main_loop_state;
  const input::KelvoInp& in = *solve_main_state.items;
  // a new run from step 1 of one step, the memory-flow sums empty
  EXPECT_EQ(solve_main_state.nstep, 1);
  EXPECT_EQ(ml.values.istep0, 0);
  EXPECT_EQ(ml.runctl.nmemflow, 0);
  EXPECT_EQ(ml.values.level_selector, 2);
  // the body started at rest: the levels below the step's hold the start state
  for (int k = 1; k <= arrays.nmot; ++k)
    for (int l = 1; l <= 3; ++l) {
      EXPECT_EQ(ml.motion.sdis(l, k), 0.0f) << l << " " << k;
      EXPECT_EQ(ml.motion.svel(l, k), 0.0f) << l << " " << k;
    }
  EXPECT_EQ(ml.attitude.EUL(1, 1), 1.0f);
  // the wave: Airy components, the amplitude saved (1 m / ALENGTH), the ramp length
  EXPECT_EQ(waves::iwave.model, 3);
  EXPECT_TRUE(waves::iwave_present(waves::iwave));
  EXPECT_NEAR(ml.values.amplitude_saved(1), 0.01f, 1e-7f);
  EXPECT_EQ(ml.values.amplitude_saved(2), 0.0f);
  EXPECT_NEAR(ml.values.ramp_length, 50.0 * std::sqrt(9.81 / 100.0), 1e-4);
  // the journals taken over and solved with in the step: the wave moved the body; the end of
  // run released the factors and their pivots
  ASSERT_GT(arrays.ntot, 0);
  EXPECT_NE(ml.motion.sdis(5, 3), 0.0f);
  EXPECT_TRUE(arrays.bvp_lu.empty());
  EXPECT_TRUE(arrays.bvp_lu_asym.empty());
  EXPECT_TRUE(arrays.bvp_ipiv.empty());
  // hydrostatics of the coarse half hull: about L B T 4/9 for the whole hull
  const double volume = setup_sequence_state.hydro.volume * std::pow(in.ALENGTH, 3);
  EXPECT_NEAR(volume, 100.0 * 10.0 * 6.25 * 4.0 / 9.0, 0.1 * 2778.0);
  EXPECT_GT(arrays.restor_b(3, 3), 0.0f);
  EXPECT_EQ(setup_sequence_state.sym_select, 0);
  EXPECT_EQ(setup_sequence_state.pfac, 1.0f);

  // PRELIM's neighbour search wrote its table
  EXPECT_TRUE(fs::exists("neighbor.info"));
  // the model summary on the listing and, the same, in the ship-parameter file
  const std::string lis = slurp("solve.LIS"), ship = slurp("wigley");
  const std::string mass_block = "Mass matrix";
  EXPECT_NE(lis.find(mass_block), std::string::npos);
  EXPECT_NE(ship.find(mass_block), std::string::npos);
  EXPECT_NE(ship.find("Waterplane Area"), std::string::npos);
  // the ship-parameter file: the listing's summary, then the local-flow coefficients
  const std::size_t local = ship.find("RLA:");
  ASSERT_NE(local, std::string::npos) << ship;
  EXPECT_NE(lis.find(ship.substr(0, ship.rfind('\n', local) + 1)), std::string::npos)
      << "the ship-parameter file holds the listing's summary";
  // time.info: the start lines and the lap lines of the loop head, the step and the end of run,
  // then the end of run's lines
  const auto ti = lines_of("time.info");
  const auto stop = std::find_if(ti.begin(), ti.end(), [](const std::string& l) { return l.rfind(" STOP :", 0) == 0; });
  ASSERT_NE(stop, ti.end()) << slurp("time.info");
  ASSERT_EQ(stop - ti.begin(), 12) << slurp("time.info");
  EXPECT_EQ(ti[8].rfind("L=      1,", 0), 0u) << ti[8];
  EXPECT_EQ(ti[10].rfind("L=      3,", 0), 0u) << ti[10];
}

// The steps that the run hands the start-up of the boundary-value problem and the initial
// conditions, for the input of a run that went through them: every one is bound (an empty one
// would be left out without a word).
TEST_F(WigleySetup, TheRunBindsEveryStepOfTheStartUpAndTheInitialConditions) {
  prepare();
  if (HasFatalFailure()) return;
  expect_complete_run(run({"/INPUT=solve"}), "solve.LIS");
  input::KelvoInp& in = *solve_main_state.items;
  RunControl runctl;
  int steps = 0;
  prelim_steps(in, runctl, 0).for_each([&](std::string_view name, bool bound) {
    ++steps;
    EXPECT_TRUE(bound) << "PRELIM's step " << name << " is not bound";
  });
  init_stages(in, runctl).for_each([&](std::string_view name, bool bound) {
    ++steps;
    EXPECT_TRUE(bound) << "INIT's stage " << name << " is not bound";
  });
#define KELVO_COUNT_STEP(type, name) +1
  EXPECT_EQ(steps, 0 KELVO_PRELIM_STEPS(KELVO_COUNT_STEP) KELVO_INIT_STAGES(KELVO_COUNT_STEP));
#undef KELVO_COUNT_STEP
}

// A restart: the first run of three steps writes the restart file of its last step; the second
// run (ISTART 1) to the same TMAX sets everything up again, runs INIT, reads the file back over
// INIT's state, reports the step and has no step left: it ends with the first run's histories.
TEST_F(WigleySetup, RestartEntryReadsTheStateBack) {
  prepare("", "0.35");
  if (HasFatalFailure()) return;
  expect_complete_run(run({"/INPUT=solve"}), "solve.LIS");
  ASSERT_TRUE(fs::exists("wigley.restar"));
  const MotionHistories first = main_loop_state.motion;
  const FArray<float, 2> phi = arrays.phi_hist, zeta = arrays.fs_hist_a;
  bool moved = false;
  for (int l = 1; l <= 5; ++l) moved = moved || first.sdis(l, 3) != 0.0f;
  EXPECT_TRUE(moved) << "the wave moves the free body in three steps";

  prepare(", ISTART = 1", "0.35");
  fresh();
  const RunOutcome o = run({"/INPUT=solve"});
  expect_complete_run(o, "solve.LIS");
  const MotionHistories& h = main_loop_state.motion;
  EXPECT_EQ(main_loop_state.values.istep0, 3);
  for (int k = 1; k <= arrays.nmot; ++k)
    for (int l = 1; l <= 4; ++l) {
      EXPECT_EQ(h.sdis(l, k), first.sdis(l, k)) << l << " " << k;
      EXPECT_EQ(h.sdisdot(l, k), first.sdisdot(l, k)) << l << " " << k;
    }
  EXPECT_EQ(h.sdis(5, 3), h.sdis(4, 3));  // the newest level from the last stored one
  ASSERT_EQ(arrays.phi_hist.size(), phi.size());
  for (int j = 1; j <= arrays.ntot; ++j) EXPECT_EQ(arrays.phi_hist(4, j), phi(4, j)) << j;
  for (int j = 1; j <= arrays.ntot; ++j) EXPECT_EQ(arrays.fs_hist_a(4, j), zeta(4, j)) << j;
  const auto lis = lines_of("solve.LIS");
  EXPECT_NE(std::find(lis.begin(), lis.end(), " Restart after time step no.            3"), lis.end())
      << slurp("solve.LIS");
}

// SPLINES false: the banded free-surface matrices are factorised instead of the sparse ones.
TEST_F(WigleySetup, BandedFreeSurfaceMatrices) {
  prepare(", SPLINES = F");
  if (HasFatalFailure()) return;
  expect_complete_run(run({"/INPUT=solve"}), "solve.LIS");
  const int n = arrays.nfstot;
  ASSERT_GT(n, 0);
  ASSERT_EQ(static_cast<int>(arrays.ipiv_cmat.size()), n);
  for (int i = 1; i <= n; ++i) {
    ASSERT_GE(arrays.ipiv_cmat(i), 1) << i;
    ASSERT_LE(arrays.ipiv_cmat(i), n) << i;
  }
  EXPECT_EQ(fs_matrices.m.nfstot, 0);  // no sparse matrices
}

}  // namespace
}  // namespace kelvo::solver::test
