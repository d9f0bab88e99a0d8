// Whole body-exact slamming runs of the shipped Wigley hull (coarse mesh), meshed and set up here
// twice: at full scale (ALENGTH = 1, the panel model in metres) and at the example's scale
// (ALENGTH = 100, the panel model in hull lengths). A section file written here in each panel
// model's length unit describes the same section; the hull, let go 0.5 m below its floating
// position in calm water, heaves up, so the section's penetration and relative velocity change,
// and both runs give the same motions and forces in metres and newtons.
#include <cmath>
#include <fstream>
#include <sstream>
#include <vector>

#include "solver/slamming/slam_files.hpp"
#include "solver/slamming/slam_sections.hpp"
#include "solver/slamming/slam_step.hpp"
#include "solver/driver/tests/wigley_run_fixture.hpp"

namespace kelvo::solver::test {
namespace {

// A section file "2dbem001.cs" in the basic layout: a box about the whole hull, the section of
// the hull's midship (draft 6.25 m) with three contour points, three penetration rows; lengths
// (box, bounds, penetrations, breadths, contour points, weights, potentials) given in metres
// divided by `unit` (the panel model's length unit in metres); the slamming coefficients carry
// no unit.
void write_section(double unit, const std::string& tvg) {
  std::ofstream f("2dbem001.cs");
  f.precision(9);
  auto len = [unit](double metres) { return metres / unit; };
  f << "# midship section of the Wigley hull\n";
  f << len(0) << ' ' << len(-60) << ' ' << len(60) << ' ' << len(0) << ' ' << len(-20) << ' ' << len(20) << ' '
    << len(0) << ' ' << len(-20) << ' ' << len(20) << '\n';
  f << len(-2) << ' ' << len(2) << '\n';
  f << tvg << "\n0\n";
  f << "3 3 0 " << len(-6.25) << ' ' << len(4) << '\n';
  const double h[3] = {0, 6, 12}, y[3] = {-3, 0, 3}, z[3] = {-5, -6.25, -5};
  for (int i = 0; i < 3; ++i) {
    f << i + 1 << ' ' << len(h[i]) << ' ' << len(5) << ' ' << len(h[i]) << '\n';
    for (int j = 0; j < 3; ++j)
      f << j + 1 << ' ' << 3000.0 + 1000.0 * i << ' ' << len(4.0 + i) << ' ' << len(y[j]) << ' ' << len(z[j]) << ' '
        << len(2) << '\n';
  }
}

// The same section in the pulse layout with three gamma functions: the contour points once, then
// per penetration row the pairs (pulse_a, pulse_b) of every point and gamma function, growing
// with the row's penetration; lengths in metres divided by `unit`.
// With `far`, the contour points lie 30 m off the hull, beyond every panel's corner radius.
void write_pulse_section(double unit, const std::string& tvg, double z_bottom = -6.25, double h_step = 6,
                         bool far = false) {
  std::ofstream f("2dbem001.cs");
  f.precision(9);
  auto len = [unit](double metres) { return metres / unit; };
  f << len(0) << ' ' << len(-60) << ' ' << len(60) << ' ' << len(0) << ' ' << len(-20) << ' ' << len(20) << ' '
    << len(0) << ' ' << len(-20) << ' ' << len(20) << '\n';
  f << len(-2) << ' ' << len(2) << '\n';
  f << tvg << "\n0\n";
  f << "3 3 3 " << len(z_bottom) << ' ' << len(4) << '\n';
  const double off = far ? 30 : 0;
  const double h[3] = {0, h_step, 2 * h_step}, y[3] = {-3 - off, 0, 3 + off},
               z[3] = {z_bottom + 1.25, z_bottom - off, z_bottom + 1.25};
  for (int j = 0; j < 3; ++j) f << j + 1 << ' ' << len(y[j]) << ' ' << len(z[j]) << ' ' << len(2) << '\n';
  for (int i = 0; i < 3; ++i) {
    f << i + 1 << ' ' << len(h[i]) << ' ' << len(5) << ' ' << len(h[i]) << '\n';
    for (int j = 0; j < 3; ++j) {
      f << j + 1;
      for (int k = 1; k <= 3; ++k) f << ' ' << -0.02 * h[i] * k << ' ' << -0.01 * h[i];
      f << '\n';
    }
  }
}

class SlamScaleRun : public WigleyRun {
 protected:
  void TearDown() override {
    forget();
    WigleyRun::TearDown();
  }
  // the slamming state a run keeps from its first slamming step on
  static void forget() {
    slam = {};
    slam_files = {};
    slam_step_maps = {};
  }
  // The coarse hull meshed and set up in folder dir with the set-up's ALENGTH.
  static void prepare_hull(const fs::path& dir, const std::string& alength) {
    fs::create_directories(dir);
    const fs::path ex = example_input();
    for (const char* f : {"wigley.pln"}) fs::copy_file(ex / f, dir / f);
    spit(dir / "setup.inp", replaced(slurp(ex / "setup.inp"), "ALENGTH = 100.0", "ALENGTH = " + alength));
    std::string mesh = slurp(ex / "defaults.inp");
    mesh = replaced(replaced(mesh, "NBX = 40", "NBX = 10"), "NBZ = 12", "NBZ = 5");
    spit(dir / "defaults.inp", mesh);
    const ChainStatus s = mesh_and_set_up(dir, KELVO_MESH_PROGRAM, KELVO_SETUP_PROGRAM);
    ASSERT_EQ(s.mesh, 0);
    ASSERT_EQ(s.setup, 0) << slurp(dir / "setup.LIS");
  }
  // The hull in calm water for 1 s, with ALENGTH and the extra items, in folder dir;
  // its motion and force series kept as <name>_mot and <name>_frc there.
  static void run_case(const fs::path& dir, const std::string& name, const std::string& alength,
                       const std::string& extra) {
    const fs::path old = fs::current_path();
    fs::current_path(dir);
    std::string solve = slurp(example_input() / "solve.inp");
    solve = replaced(solve, "ALENGTH = 100.0", "ALENGTH = " + alength);
    solve = replaced(replaced(solve, "TMAX = 20.0", "TMAX = 1.0"), "AMPLTD(1) = 1.0", "AMPLTD(1) = 0.0");
    solve = replaced(solve, "SHIPPAR", "ILIN = 3" + extra + ",\n SHIPPAR");
    spit(name + ".inp", solve);
    fresh();
    forget();
    const RunOutcome o = run({"/INPUT=" + name});
    const std::string lis = slurp(name + ".LIS");
    fs::current_path(old);
    ASSERT_EQ(o.status, 0) << o.out << lis;
    ASSERT_NE(lis.find("FINISHED: SUCCESS"), std::string::npos) << lis;
    fs::copy_file(dir / "wigley_mot", dir / (name + "_mot"), fs::copy_options::overwrite_existing);
    fs::copy_file(dir / "wigley_frc", dir / (name + "_frc"), fs::copy_options::overwrite_existing);
  }
};

// The series of two runs: equal shapes and times, and every value of columns 1 to 6 within
// rtol of the largest magnitude in a of its group (translations or forces 1 to 3, rotations or
// moments 4 to 6), or of floor where that is larger: the hull does not roll, pitch or yaw, and
// carries no moment, beyond rounding.
void expect_same_series(const std::string& a_file, const std::string& b_file, double rtol, double floor) {
  const auto a = series_rows(a_file), b = series_rows(b_file);
  ASSERT_FALSE(a.empty());
  ASSERT_EQ(a.size(), b.size());
  double largest[2] = {floor, floor};
  for (const auto& r : a)
    for (int c = 1; c <= 6; ++c) largest[(c - 1) / 3] = std::max(largest[(c - 1) / 3], std::fabs(r[c]));
  for (std::size_t k = 0; k < a.size(); ++k) {
    ASSERT_EQ(a[k].size(), b[k].size());
    EXPECT_NEAR(a[k][0], b[k][0], 1e-5);
    for (int c = 1; c <= 6; ++c)
      EXPECT_NEAR(a[k][c], b[k][c], rtol * largest[(c - 1) / 3]) << a_file << " t = " << a[k][0] << " column " << c;
  }
}

// The slamming pressures change the heave by a tenth of its travel and more, and the run at
// ALENGTH = 100 gives the motions and forces of the full-scale run.
TEST_F(SlamScaleRun, ModelScaleRunGivesTheFullScaleRun) {
  prepare_hull("full", "1.0");
  if (HasFatalFailure()) return;
  prepare_hull("model", "100.0");
  if (HasFatalFailure()) return;
  const std::string down = ", SDIS0(3) = -0.5", slam = down + ", FILE_SLAM = '2dbem001.cs'";
  run_case("full", "plain", "1.0", down);
  if (HasFatalFailure()) return;
  {
    const fs::path old = fs::current_path();
    fs::current_path("full");
    write_section(1.0, "wigley.tvg");
    fs::current_path(old);
  }
  run_case("full", "slam", "1.0", slam);
  if (HasFatalFailure()) return;
  {
    const fs::path old = fs::current_path();
    fs::current_path("model");
    write_section(100.0, "wigley.tvg");
    fs::current_path(old);
  }
  run_case("model", "slam", "100.0", slam);
  if (HasFatalFailure()) return;

  // slamming takes part in the full-scale run: it changes the heave by a tenth of its travel
  const auto plain = series_rows("full/plain_mot"), with = series_rows("full/slam_mot");
  ASSERT_EQ(plain.size(), with.size());
  double travel = 0, moved = 0;
  for (std::size_t k = 0; k < plain.size(); ++k) {
    travel = std::max(travel, std::fabs(plain[k][3] - plain[0][3]));
    moved = std::max(moved, std::fabs(with[k][3] - plain[k][3]));
  }
  EXPECT_GT(moved, 0.1 * travel) << "heave travel " << travel;

  expect_same_series("model/slam_mot", "full/slam_mot", 1e-4, 1e-3);  // metres, degrees
  expect_same_series("model/slam_frc", "full/slam_frc", 1e-3, 1e5);   // newtons, newton metres
}

// The pulse option on a hull let go from its floating position moving down at 1 m/s, with a
// section 0.3 m above the water: the section enters the water after 0.3 s, and its
// three-dimensional slamming force is 0 while it is dry and not 0 in every step it is wet. A
// panel takes the pulse of the contour points within its corner radius of its centroid (in the
// section plane) and none else: with the contour 30 m off the hull no panel takes any, and the
// force stays 0 in every step.
TEST_F(SlamScaleRun, PulseOptionGivesTheEnteringSectionAForce) {
  prepare_hull("full", "1.0");
  if (HasFatalFailure()) return;
  for (const bool far : {false, true}) {
    SCOPED_TRACE(far ? "contour off the hull" : "contour on the hull");
    {
      const fs::path old = fs::current_path();
      fs::current_path("full");
      write_pulse_section(1.0, "wigley.tvg", 0.3, 1.0, far);
      fs::current_path(old);
    }
    run_case("full", "pulse", "1.0", ", FILE_SLAM = '2dbem001.cs', SLAMPULS = T, SVEL0(3) = -1.0");
    if (HasFatalFailure()) return;
    std::vector<std::vector<double>> rows;  // time, penetration, relative velocity, force
    {
      std::ifstream in("full/h_vr_3d_slam_force001.res");
      std::string line;
      while (std::getline(in, line)) {
        std::istringstream s(line);
        std::vector<double> r;
        for (double v; s >> v;) r.push_back(v);
        if (r.size() == 4) rows.push_back(r);
      }
    }
    ASSERT_EQ(rows.size(), 11u);
    int wet = 0;
    for (const auto& r : rows) {
      EXPECT_LT(r[2], 0.0) << "t = " << r[0] << ": the section enters";
      if (r[1] <= 0 || far) {
        EXPECT_EQ(r[3], 0.0) << "t = " << r[0];
      } else {
        EXPECT_NE(r[3], 0.0) << "t = " << r[0];
      }
      if (r[1] > 0) ++wet;
    }
    EXPECT_GE(wet, 6);
  }
}

}  // namespace
}  // namespace kelvo::solver::test
