#pragma once
// Whole runs of the shipped Wigley hull on a coarse mesh: the hull meshed and set up in the
// working directory by the mesh and set-up programs (the test defines KELVO_MESH_PROGRAM and
// KELVO_SETUP_PROGRAM), and the modules of the time loop that a whole run fills made fresh
// around each case.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "panel_model/wet_lists.hpp"
#include "solver/forces/force.hpp"
#include "solver/core/force_context.hpp"
#include "solver/forces/loads.hpp"
#include "solver/output/output_step.hpp"
#include "solver/pressure/pressures.hpp"
#include "solver/core/tests/program_runner.hpp"
#include "solver/driver/tests/solve_fixture.hpp"
#include "solver/core/tests/text_rows.hpp"
#include "solver/output/wave_output.hpp"

namespace kelvo::solver::test {



class WigleyRun : public SolveRun {
 protected:
  void SetUp() override {
    SolveRun::SetUp();
    fresh();
  }
  void TearDown() override {
    fresh();
    SolveRun::TearDown();
  }
  // the modules of the time loop that a whole run fills
  static void fresh() {
    output_state = {};
    WaveOutputModule empty;
    std::swap(wave_output, empty);
    force_module = {};
    force_step_state = {};
    pressures_state = {};
    loads_state = {};
    panel_model::wet_lists = {};
  }
  // The folder of the example's inputs.
  static fs::path example_input() { return fs::path(KELVO_SOURCE_DIR) / "examples" / "wigley" / "input"; }
  // The example's hull with nbx x nbz elements a side meshed and set up here.
  static void prepare_hull_of(int nbx, int nbz) {
    const fs::path ex = example_input();
    for (const char* f : {"wigley.pln", "setup.inp"}) fs::copy_file(ex / f, f);
    std::string mesh = slurp(ex / "defaults.inp");
    mesh = replaced(mesh, "NBX = 40", "NBX = " + std::to_string(nbx));
    mesh = replaced(mesh, "NBZ = 12", "NBZ = " + std::to_string(nbz));
    spit("defaults.inp", mesh);
    const ChainStatus s = mesh_and_set_up(".", KELVO_MESH_PROGRAM, KELVO_SETUP_PROGRAM);
    ASSERT_EQ(s.mesh, 0);
    ASSERT_EQ(s.setup, 0) << slurp("setup.LIS");
  }
  // The coarse hull (10 x 5 elements a side) meshed and set up here.
  static void prepare_coarse_hull() { prepare_hull_of(10, 5); }
  // The coarse hull meshed and set up here, with its dry part in wigley_dry.geo.
  static void prepare_hull_with_dry_part() {
    prepare_coarse_hull();
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(fs::exists("wigley_dry.geo"));
  }
  // The example's solver input with TMAX, the wave amplitude and the extra items, written as
  // <name>.inp; the run of it on fresh modules.
  static RunOutcome run_example_input(const std::string& name, const std::string& tmax, const std::string& amplitude,
                                      const std::string& extra) {
    std::string solve = slurp(example_input() / "solve.inp");
    solve = replaced(replaced(solve, "TMAX = 20.0", "TMAX = " + tmax), "AMPLTD(1) = 1.0", "AMPLTD(1) = " + amplitude);
    solve = replaced(solve, "SHIPPAR", extra + ",\n SHIPPAR");
    spit(name + ".inp", solve);
    fresh();
    return run({"/INPUT=" + name});
  }
};

}  // namespace kelvo::solver::test
