// The set-up sequence through its real entries on a real model: the shipped Wigley hull (port
// half, coarse mesh, with its free surface) meshed by kelvo_mesh and set up by kelvo_setup, then
// kelvo_solve with one regular head wave up to the head of the time loop. The routines of the
// stages (and the local-flow and autopilot set-up) are recorders; the time loop is one that
// checks what the loop would start with, and the real end of run follows it.
#include <cmath>
#include <iostream>
#include <regex>
#include <sstream>

#include "input/inslv.hpp"
#include "platform/file_helpers.hpp"
#include "solver/arrays_detail.hpp"
#include "platform/fio.hpp"
#include "solver/restart_file.hpp"
#include "solver/run_end.hpp"
#include "solver/setfsc.hpp"
#include "solver/setfsc_fd.hpp"
#include "solver/tests/program_runner.hpp"
#include "solver/solve_main.hpp"
#include "solver/tests/solve_fixture.hpp"
#include "waves/iwave.hpp"

namespace kelvo::solver::test {
namespace {

class WigleySetup : public SolveRun {
 protected:
  // The coarse Wigley hull meshed and set up in the working directory, and the solver's input:
  // the set-up's items with one regular head wave, at rest, free motions, and `extra`.
  static void prepare(const std::string& extra = "") {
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
                               "SPEEDX = 0.0, TSTEP = 0.1, TMAX = 20.0, MODE = 0, LOUTGLO = F,\n"
                               " MASS = 2.8472E6, XCG = 0.0, YCG = 0.0, ZCG = 0.0, RGYR_X = 4.0, RGYR_Y = 25.0,"
                               " RGYR_Z = 25.0,\n NOMEGA = 1, PERIOD = 8.0, AMPLTD = 1.0, BETA = 180.0, PHASE = 0.0,"
                               " IWAVE_MODEL = 3, SHIPPAR = 'wigley'" + extra);
    spit("solve.inp", solve);
  }
  // The routines of the stages as recorders of their names.
  void record_stages(MainCalls& c) {
    const std::pair<const char*, MainCall*> recorded[] = {
        {"BODY_DISPLACEMENTS", &c.BODY_DISPLACEMENTS},
        {"IWAVE_AT_PANS", &c.IWAVE_AT_PANS}, {"BODYBC", &c.BODYBC}, {"MIXBVP", &c.MIXBVP},
        {"WVPR", &c.WVPR},     {"WVPR_FD", &c.WVPR_FD},       {"SETEUL", &c.SETEUL},
        {"PRESSURES", &c.PRESSURES},
        {"FORCE", &c.FORCE},   {"OUTPUT", &c.OUTPUT}};
    for (const auto& [name, entry] : recorded)
      *entry = [this, name](input::KelvoInp&, RunControl&) { stage_calls.push_back(name); };
    // a complete run deletes debug.log: keep its text as the end of run starts
    c.END_OF_RUN = [this](input::KelvoInp& in, RunControl& runctl) {
      ASSERT_EQ(fio::FLUSH(DEBUG_UNIT), 0);
      debug_text = slurp("debug.log");
      END_OF_RUN(in, runctl);
    };
  }
  std::vector<std::string> debug_lines() const {
    std::vector<std::string> out;
    std::istringstream in(debug_text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }
  // A run that went through the end of run to its normal end. (The checks inside the run
  // report into its captured output, shown here on a failure.)
  static void expect_complete_run(const RunOutcome& o, const char* listing) {
    if (HasFailure()) std::cout << o.out;
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(lines_to_last_text(listing).back(), " FINISHED: SUCCESS");
  }
  std::vector<std::string> stage_calls;
  std::string debug_text;
};

TEST_F(WigleySetup, UpToTheHeadOfTheTimeLoop) {
  prepare();
  if (HasFatalFailure()) return;

  // what the loop would start with
  int loop_calls = 0;
  auto calls = [&](MainCalls& c) {
    record_stages(c);
    c.TIME_LOOP = [&](input::KelvoInp& in, RunControl& runctl) {
      ++loop_calls;
      const MainLoopModule& ml = main_loop_state;
      // a new run from step 1, at time 0, with the memory-flow sums empty
      EXPECT_EQ(ml.values.istep0, 0);
      EXPECT_EQ(runctl.it, 0);
      EXPECT_EQ(runctl.t, 0.0f);
      EXPECT_EQ(runctl.nmemflow, 0);
      EXPECT_EQ(ml.values.level_selector, 2);
      // the body at rest on every level of its histories
      for (int k = 1; k <= arrays.nmot; ++k)
        for (int l = 1; l <= 5; ++l) {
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
      // the journals taken over: pivots in range, the factors present
      const int ntot = arrays.ntot;
      ASSERT_GT(ntot, 0);
      for (int i = 1; i <= ntot; ++i) {
        ASSERT_GE(arrays.ipvta(i), 1);
        ASSERT_LE(arrays.ipvta(i), ntot);
      }
      EXPECT_NE(arrays.bvp_fact(1, 1), 0.0f);
      EXPECT_NE(arrays.bvp_fact_a(1, 1), 0.0f);
      // the free-surface factors of the three matrices on one pattern
      EXPECT_EQ(fs_matrices.m.nfstot, arrays.nfstot);
      EXPECT_GT(fs_matrices.m.fs_nnz, arrays.nfstot);
      EXPECT_NE(fs_matrices.FS_DSS_HANDLES.pattern, nullptr);
      std::vector<double> x(fs_matrices.m.nfstot, 1.0);
      EXPECT_EQ(fs_dss_solve(3, x), 0);
      // hydrostatics of the coarse half hull: about L B T 4/9 for the whole hull
      const double volume = setup_sequence_state.hydro.volume * std::pow(in.ALENGTH, 3);
      EXPECT_NEAR(volume, 100.0 * 10.0 * 6.25 * 4.0 / 9.0, 0.1 * 2778.0);
      EXPECT_GT(arrays.restor_b(3, 3), 0.0f);
      EXPECT_EQ(setup_sequence_state.sym_select, 0);
      EXPECT_EQ(setup_sequence_state.pfac, 1.0f);
    };
  };
  const RunOutcome o = run({"/INPUT=solve"}, {}, calls);
  EXPECT_EQ(loop_calls, 1) << slurp("solve.LIS");
  expect_complete_run(o, "solve.LIS");
  EXPECT_EQ(stage_calls, (std::vector<std::string>{"BODY_DISPLACEMENTS", "IWAVE_AT_PANS", "BODYBC",
                                                   "MIXBVP", "WVPR", "SETEUL", "PRESSURES", "FORCE",
                                                   "OUTPUT"}));

  // debug.log: the set-up sequence in its order
  const auto dbg = debug_lines();
  std::vector<std::string> enters;
  for (const auto& l : dbg)
    if (l.rfind(" Enter ", 0) == 0) enters.push_back(l);
  // (PRELIM writes the lines of its own steps: the frame velocity, the base flow, the m-terms)
  const std::vector<std::string> order = {" Enter STATIC...", " Enter RESTOR...", " Enter PRELIM...",
                                          " Enter SPEED:", " Enter BFSPEED:", " Enter MJTERM_KAPPA:",
                                          " Enter KAPPA_EDGE:", " Enter OUTPUT_BFvelocities...", " Enter SETFSC...", " Enter OUTHIST...",
                                          " Enter LOCAL...", " Enter INIT...", " Enter IWAVE_AT_PANS...",
                                          " Enter INIT_PILOT...", " Enter WVPR...", " Enter PRESURES...",
                                          " Enter FORCE...", " Enter OUTPUT..."};
  auto from = std::find(enters.begin(), enters.end(), order.front());
  ASSERT_NE(from, enters.end());
  EXPECT_EQ(std::vector<std::string>(from, enters.end()), order);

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
  // time.info: the start lines and the lap line of the loop head, then the end of run's lines
  const auto ti = lines_of("time.info");
  const auto stop = std::find_if(ti.begin(), ti.end(), [](const std::string& l) { return l.rfind(" STOP :", 0) == 0; });
  ASSERT_NE(stop, ti.end()) << slurp("time.info");
  ASSERT_EQ(stop - ti.begin(), 10) << slurp("time.info");
  EXPECT_EQ(ti[8].rfind("L=      1,", 0), 0u) << ti[8];
}

// A restart: the first run writes the restart file of step 100 at the head of its loop (a
// state it sets itself); the second run (ISTART 1) sets everything up again, runs INIT, then
// reads the file back over INIT's state through the real entries and reports the step.
TEST_F(WigleySetup, RestartEntryReadsTheStateBack) {
  prepare();
  if (HasFatalFailure()) return;
  auto first = [&](MainCalls& c) {
    record_stages(c);
    c.TIME_LOOP = [](input::KelvoInp& in, RunControl&) {
      MotionHistories& h = main_loop_state.motion;
      for (int l = 1; l <= 4; ++l) {
        h.sdis(l, 3) = 0.002f * l;
        h.sdisdot(l, 5) = 0.01f * l;
      }
      arrays.phi_val(4, 7) = 0.5f;
      arrays.zeta_val(4, 2) = -0.25f;
      AutopilotState pilot;
      WRITE_SAVE(100, 100 * in.TSTEP, run_restart_state(in, pilot), GET_FREE_UNIT(),
                 trimmed(input::inslv.restart_name));
    };
    // the end of run would save the state after its last step over the file of step 100
    c.WRITE_SAVE = [](input::KelvoInp&, RunControl&) {};
  };
  expect_complete_run(run({"/INPUT=solve"}, {}, first), "solve.LIS");
  ASSERT_TRUE(fs::exists("wigley.restar"));

  prepare(", ISTART = 1");
  stage_calls.clear();
  int loop_calls = 0;
  auto second = [&](MainCalls& c) {
    record_stages(c);
    c.TIME_LOOP = [&](input::KelvoInp&, RunControl& runctl) {
      ++loop_calls;
      const MotionHistories& h = main_loop_state.motion;
      EXPECT_EQ(main_loop_state.values.istep0, 100);
      EXPECT_EQ(runctl.it, 0);
      for (int l = 1; l <= 4; ++l) {
        EXPECT_EQ(h.sdis(l, 3), 0.002f * l) << l;
        EXPECT_EQ(h.sdisdot(l, 5), 0.01f * l) << l;
      }
      EXPECT_EQ(h.sdis(5, 3), h.sdis(4, 3));  // the newest level from the last stored one
      EXPECT_EQ(arrays.phi_val(4, 7), 0.5f);
      EXPECT_EQ(arrays.zeta_val(4, 2), -0.25f);
      // a linear run: the attitude of the restored level is the identity
      EXPECT_EQ(main_loop_state.attitude.EUL(1, 1), 1.0f);
      EXPECT_EQ(main_loop_state.attitude.EUL(1, 3), 0.0f);
    };
  };
  const RunOutcome o = run({"/INPUT=solve"}, {}, second);
  EXPECT_EQ(loop_calls, 1) << slurp("solve.LIS");
  expect_complete_run(o, "solve.LIS");
  // INIT ran, then the restart entry instead of the start-time evaluation
  EXPECT_EQ(stage_calls, (std::vector<std::string>{"BODY_DISPLACEMENTS", "IWAVE_AT_PANS", "BODYBC", "MIXBVP"}));
  const auto lis = lines_of("solve.LIS");
  EXPECT_NE(std::find(lis.begin(), lis.end(), " Restart after time step no.          100"), lis.end());
  EXPECT_EQ(debug_text.find("Enter WVPR"), std::string::npos);
}

// SPLINES false: the banded free-surface matrices are factorised instead of the sparse ones.
TEST_F(WigleySetup, BandedFreeSurfaceMatrices) {
  prepare(", SPLINES = F");
  if (HasFatalFailure()) return;
  int loop_calls = 0;
  auto calls = [&](MainCalls& c) {
    record_stages(c);
    c.TIME_LOOP = [&](input::KelvoInp&, RunControl&) {
      ++loop_calls;
      const int n = arrays.nfstot;
      ASSERT_GT(n, 0);
      for (int i = 1; i <= n; ++i) {
        ASSERT_GE(arrays.ipvt_cmat(i), 1) << i;
        ASSERT_LE(arrays.ipvt_cmat(i), n) << i;
      }
      std::vector<float> x(n, 1.0f);
      EXPECT_EQ(fs_band_solve(FsBand::CMAT, x), 0);
      EXPECT_EQ(fs_matrices.m.nfstot, 0);  // no sparse matrices
    };
  };
  expect_complete_run(run({"/INPUT=solve"}, {}, calls), "solve.LIS");
  EXPECT_EQ(loop_calls, 1) << slurp("solve.LIS");
  EXPECT_NE(debug_text.find(" Enter cmat_splines..."), std::string::npos);
}

}  // namespace
}  // namespace kelvo::solver::test
