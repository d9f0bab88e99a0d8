#pragma once
// The shipped Wigley hull with a coarse mesh (10 x 5 hull panels), meshed by kelvo_mesh and set
// up by kelvo_setup in the working directory, for the tests that run kelvo_solve on it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "solver/tests/program_runner.hpp"
#include "solver/tests/solve_fixture.hpp"

namespace kelvo::solver::test {

// text with the first `what` replaced by `with` (the text must hold it)
inline std::string replaced(std::string text, const std::string& what, const std::string& with) {
  const std::size_t at = text.find(what);
  EXPECT_NE(at, std::string::npos) << what;
  if (at != std::string::npos) text.replace(at, what.size(), with);
  return text;
}

// Meshes and sets up the coarse hull here; `solve` returns the example's solver input.
inline void set_up_coarse_wigley(std::string& solve) {
  const fs::path ex = fs::path(KELVO_SOURCE_DIR) / "examples" / "wigley" / "input";
  for (const char* f : {"wigley.pln", "setup.inp"}) fs::copy_file(ex / f, f);
  std::string mesh = slurp(ex / "defaults.inp");
  mesh = replaced(replaced(mesh, "NBX = 40", "NBX = 10"), "NBZ = 12", "NBZ = 5");
  spit("defaults.inp", mesh);
  const ChainStatus s = mesh_and_set_up(".", KELVO_MESH_PROGRAM, KELVO_SETUP_PROGRAM);
  ASSERT_EQ(s.mesh, 0);
  ASSERT_EQ(s.setup, 0) << slurp("setup.LIS");
  solve = slurp(ex / "solve.inp");
}

}  // namespace kelvo::solver::test
