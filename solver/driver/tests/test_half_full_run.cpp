// One hull as a half model and as a full model: the shipped Wigley hull (coarse mesh) meshed once
// with its centre-plane symmetry (the port side of the patch file, isym 1) and once as the whole
// hull (the port patch and its mirror image as the starboard patch, isym 0), set up at zero speed
// and run by kelvo_solve in an oblique wave with free motions and a nonlinear free-surface
// condition. The half model carries the symmetric and the antisymmetric problem, so its force and
// motion series must be those of the full model. The two meshes have the same hull panels
// mirrored; the free surface of the starboard side is the port block turned about the vertical
// axis, whose nodes lie up to 0.14 m (less than 1e-3 of their distance from the midship point)
// from the mirror images of the port nodes: a tolerance of 1e-3 of each column's largest value.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/tests/scratch_files.hpp"
#include "solver/core/tests/program_runner.hpp"
#include "solver/core/tests/text_rows.hpp"

namespace kelvo::solver::test {
namespace {

namespace fs = std::filesystem;
using fio::test_support::slurp;
using fio::test_support::spit;

using Rows = std::vector<std::vector<double>>;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> v;
  std::istringstream s(text);
  for (std::string l; std::getline(s, l);) v.push_back(l);
  return v;
}

// The patch file of the whole hull from that of its port side: two patches (the port patch and
// its mirror image with y negated, type -1), symmetry flag 0.
std::string whole_hull_pln(const std::string& port) {
  const std::vector<std::string> l = lines_of(port);
  EXPECT_GE(l.size(), 6u);
  EXPECT_EQ(l[1], "1");  // one patch
  EXPECT_EQ(l[3], "1");  // the port side of a symmetric hull
  std::ostringstream s;
  s << l[0] << "\n2\n1 -1\n0\n" << l[4] << "\n";
  for (std::size_t k = 5; k < l.size(); ++k) s << l[k] << "\n";
  for (std::size_t k = 5; k < l.size(); ++k) {
    std::istringstream t(l[k]);
    std::vector<std::string> w;
    for (std::string x; t >> x;) w.push_back(x);
    if (k == 5)
      s << "Starboard side\n";
    else if (w.size() == 3)
      s << w[0] << " " << (std::stod(w[1]) == 0.0 ? std::string("0.0") : "-" + w[1]) << " " << w[2] << "\n";
    else
      s << l[k] << "\n";
  }
  return s.str();
}

// The part records (n1, n2, type) of a panel-model file.
std::vector<std::vector<int>> tvg_parts(const fs::path& file) {
  std::vector<std::vector<int>> parts;
  for (const std::string& l : lines_of(slurp(file))) {
    std::istringstream s(l);
    std::vector<std::string> w;
    for (std::string x; s >> x;) w.push_back(x);
    if (w.size() != 4 || l.find('.') != std::string::npos) continue;
    parts.push_back({std::stoi(w[0]), std::stoi(w[1]), std::stoi(w[2])});
  }
  return parts;
}

// Runs the wave case `items` on the model set up in folder dir; the force and motion series.
struct Series {
  Rows frc, mot;
};
Series solve_in(const fs::path& dir, const std::string& items) {
  const fs::path ex = fs::path(KELVO_SOURCE_DIR) / "examples" / "wigley" / "input";
  std::string s = replaced(slurp(ex / "solve.inp"), "TMAX = 20.0", "TMAX = 2.0");
  s = replaced(s, "BETA(1) = 180.0", "BETA(1) = 150.0");
  spit(dir / "run.inp", replaced(s, "SHIPPAR", items + ",\n SHIPPAR"));
  const fs::path old = fs::current_path();
  fs::current_path(dir);
  const int st = run_program(KELVO_SOLVE_PROGRAM, {"/INPUT=run"});
  fs::current_path(old);
  EXPECT_EQ(st, 0) << slurp(dir / "run.LIS");
  return {number_rows((dir / "wigley_frc").string()), number_rows((dir / "wigley_mot").string())};
}

// Every column of b within 1e-3 of the column's largest |value| in a, at the same times.
void expect_same_series(const Rows& a, const Rows& b, const std::string& what) {
  ASSERT_EQ(a.size(), b.size()) << what;
  ASSERT_GE(a.size(), 20u) << what;
  const std::size_t nc = a[0].size();
  for (std::size_t k = 0; k < a.size(); ++k) {
    ASSERT_EQ(b[k].size(), nc);
    EXPECT_NEAR(a[k][0], b[k][0], 1e-6);
  }
  for (std::size_t c = 1; c < nc; ++c) {
    double big = 0, off = 0, at = 0;
    for (const auto& r : a) big = std::max(big, std::fabs(r[c]));
    for (std::size_t k = 0; k < a.size(); ++k)
      if (std::fabs(b[k][c] - a[k][c]) > off) off = std::fabs(b[k][c] - a[k][c]), at = a[k][0];
    EXPECT_LE(off, 1e-3 * big) << what << " column " << c << ": largest difference at t = " << at
                               << " of the column's largest value " << big;
  }
}

class HalfFullRun : public fio::test_support::InCaseDir {};

TEST_F(HalfFullRun, TheHalfModelGivesTheFullModelsForcesAndMotionsInAnObliqueWave) {
  const fs::path ex = fs::path(KELVO_SOURCE_DIR) / "examples" / "wigley" / "input";
  const std::string port = slurp(ex / "wigley.pln");
  const std::string defaults = slurp(ex / "defaults.inp");
  for (const std::string model : {"half", "full"}) {
    const fs::path dir = model;
    fs::create_directories(dir);
    const bool whole = model == "full";
    spit(dir / "wigley.pln", whole ? whole_hull_pln(port) : port);
    // the same panel counts on every patch
    spit(dir / "defaults.inp", replaced(replaced(defaults, "NBX = 40", whole ? "NBX = 10, 10" : "NBX = 10"), "NBZ = 12",
                                        whole ? "NBZ = 5, 5" : "NBZ = 5"));
    fs::copy_file(ex / "setup.inp", dir / "setup.inp");
    const ChainStatus chain = mesh_and_set_up(dir, KELVO_MESH_PROGRAM, KELVO_SETUP_PROGRAM);
    ASSERT_EQ(chain.mesh, 0) << model;
    ASSERT_EQ(chain.setup, 0) << slurp(dir / "setup.LIS");
  }
  // the full model holds every part of the half model twice: the same panels on both sides
  const auto hp = tvg_parts("half/wigley.tvg"), fp = tvg_parts("full/wigley.tvg");
  ASSERT_EQ(hp.size(), 2u);
  ASSERT_EQ(fp.size(), 4u);
  EXPECT_EQ(fp[0], hp[0]);
  EXPECT_EQ(fp[1], hp[0]);
  EXPECT_EQ(fp[2], hp[1]);
  EXPECT_EQ(fp[3], hp[1]);

  struct Case {
    const char* name;
    std::string items;
  };
  const std::vector<Case> cases = {
      {"nonlinear convective terms", "ILIN = 3, ILIN_SURF = 3, IWAVE_MODEL = 3, AMPLTD(1) = 0.5"},
      {"linear wave of its own routines", "ILIN = 3, ILIN_SURF = 1, IWAVE_MODEL = 1, AMPLTD(1) = 0.5"},
      {"stream-function wave, kinematics at the incident surface",
       "ILIN = 3, ILIN_SURF = 4, IWAVE_MODEL = 7, AMPLTD(1) = 1.0, SEA_DEPTH = 50.0"},
      {"stream-function wave, kinematics at the disturbed surface",
       "ILIN = 3, ILIN_SURF = 5, IWAVE_MODEL = 7, AMPLTD(1) = 1.0, SEA_DEPTH = 50.0"},
      {"stream-function terms", "ILIN = 3, ILIN_SURF = 6, IWAVE_MODEL = 7, AMPLTD(1) = 1.0, SEA_DEPTH = 50.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Series h = solve_in("half", c.items), f = solve_in("full", c.items);
    if (HasFailure()) return;
    expect_same_series(f.mot, h.mot, "motions");
    expect_same_series(f.frc, h.frc, "forces");
    // the oblique wave loads the antisymmetric problem: sway, roll and yaw move
    double sway = 0, roll = 0, yaw = 0;
    for (const auto& r : h.mot) {
      sway = std::max(sway, std::fabs(r[2]));
      roll = std::max(roll, std::fabs(r[4]));
      yaw = std::max(yaw, std::fabs(r[6]));
    }
    EXPECT_GT(sway, 1e-3);
    EXPECT_GT(roll, 1e-2);
    EXPECT_GT(yaw, 1e-2);
  }
}

}  // namespace
}  // namespace kelvo::solver::test
