// Whole runs of the shipped Wigley hull (coarse mesh) meshed and set up here, whose motions inside
// the prescribed-motion window come from motion files of the other programs written here in
// their own layouts: the wind-turbine program's binary position, velocity and acceleration files
// with their text headers, and the marine-operations workbench's text file. The motion series of
// the run gives the files' values at every step of the window, to the digits it prints. The
// program's own motion files drive a second run through the motions the first run wrote.
#include <array>
#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "solver/driver/loop_calls.hpp"
#include "solver/motion/prescribed_motion.hpp"
#include "solver/driver/tests/wigley_run_fixture.hpp"

namespace kelvo::solver::test {
namespace {

constexpr double kPi = 3.14159265358979323846;

// The six values (three translations in metres, three angles in the file's unit) of one motion
// quantity at time t: the displacement, its rate or its second derivative.
using Motion = std::function<std::array<double, 6>(double t)>;

// A heave h(t) = a + b (1 - cos w t) with its two derivatives.
struct Heave {
  double a, b, w;
  [[nodiscard]] Motion dis() const {
    return [*this](double t) { return std::array<double, 6>{0, 0, a + b * (1 - std::cos(w * t)), 0, 0, 0}; };
  }
  [[nodiscard]] Motion vel() const {
    return [*this](double t) { return std::array<double, 6>{0, 0, b * w * std::sin(w * t), 0, 0, 0}; };
  }
  [[nodiscard]] Motion acc() const {
    return [*this](double t) { return std::array<double, 6>{0, 0, b * w * w * std::cos(w * t), 0, 0, 0}; };
  }
};

// The wind-turbine program's motion files <stem>.%78/.$78 .. .%80/.$80: a header with the cards
// NDIMENS, DIMENS (6 values, one node, records), MIN and STEP, and a stream of 4-byte reals, six
// per node and record.
void write_turbine_files(const std::string& stem, int records, double tmin, double tstep, const Heave& h) {
  const Motion m[3] = {h.dis(), h.vel(), h.acc()};
  for (int g = 0; g < 3; ++g) {
    const std::string group = std::to_string(78 + g);
    std::ofstream head(stem + ".%" + group);
    head << "Motion output of node 1\nNDIMENS 3\nDIMENS 6 1 " << records << "\nMIN " << tmin << "\nSTEP " << tstep
         << "\n";
    std::ofstream data(stem + ".$" + group, std::ios::binary);
    for (int k = 0; k < records; ++k) {
      const auto v = m[g](tmin + k * tstep);
      for (double x : v) {
        const float f = static_cast<float>(x);
        data.write(reinterpret_cast<const char*>(&f), sizeof f);
      }
    }
  }
}

// The workbench's motion file: per record the time, then the six displacements, velocities and
// accelerations of the body origin, written with nine significant digits.
void write_workbench_file(const std::string& file, int records, double tstep, const Heave& h) {
  std::ofstream out(file);
  out.precision(9);
  for (int k = 0; k < records; ++k) {
    const double t = k * tstep;
    out << t;
    for (const Motion& m : {h.dis(), h.vel(), h.acc()})
      for (double v : m(t)) out << ' ' << v;
    out << '\n';
  }
}

class PrescribedFilesRun : public WigleyRun {
 protected:
  void SetUp() override {
    WigleyRun::SetUp();
    forget();
  }
  void TearDown() override {
    forget();
    WigleyRun::TearDown();
  }
  static void forget() {
    reset_prescribed_motion();
    prescribed_source_files = {};
  }
  // The example's solver input in calm water with TMAX and the extra items; the run and its
  // status, its motion series kept as <name>_mot.
  static RunOutcome run_case(const std::string& name, const std::string& tmax, const std::string& extra) {
    std::string solve = slurp(example_input() / "solve.inp");
    solve = replaced(replaced(solve, "TMAX = 20.0", "TMAX = " + tmax), "AMPLTD(1) = 1.0", "AMPLTD(1) = 0.0");
    solve = replaced(solve, "SHIPPAR", extra + ",\n SHIPPAR");
    spit(name + ".inp", solve);
    fresh();
    forget();
    RunOutcome o = run({"/INPUT=" + name});
    if (fs::exists("wigley_mot")) fs::copy_file("wigley_mot", name + "_mot", fs::copy_options::overwrite_existing);
    return o;
  }
  // The heave of the motion series (metres) against h at every step time from t0 to t1 (seconds)
  // to the seven digits the series prints.
  static void expect_heave(const std::string& name, const Motion& h, double t0, double t1) {
    const auto rows = series_rows(name + "_mot");
    int checked = 0;
    for (const auto& r : rows) {
      if (r[0] < t0 - 1e-6 || r[0] > t1 + 1e-6) continue;
      const double want = h(r[0])[2];
      EXPECT_NEAR(r[3], want, 1e-6 * std::fabs(want) + 1e-9) << "t = " << r[0];
      ++checked;
    }
    EXPECT_EQ(checked, static_cast<int>(std::lround((t1 - t0) / 0.1)) + 1);
  }
};

// The prescribed-motion window [0 s, 1.5 s] (beyond the run's end).
const std::string kWindow = "TPRESCRIBE_START = 0.0, TPRESCRIBE = 1.5";

// A node at the body origin (the location file's motion block) heaving 0.2 (1 - cos(pi t / 4)) m
// (0.0479 m at 0.9 s) from rest: from step 6 to the window's end (lowered to TMAX) the hull heaves
// as the files say; held at 0.2 m at the start with SDIS0(3) = 0.2, the
// start check accepts the files' first record and the hull then follows 0.2 + 0.2 (1 - cos) m.
TEST_F(PrescribedFilesRun, WindTurbineFilesMoveTheHull) {
  prepare_coarse_hull();
  if (HasFatalFailure()) return;
  struct Case {
    const char* name;
    Heave heave;
    const char* extra;
  };
  const Case cases[] = {{"from_rest", {0.0, 0.2, kPi / 4}, ""}, {"held_up", {0.2, 0.2, kPi / 4}, ", SDIS0(3) = 0.2"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_turbine_files("turbine", 21, 0.0, 0.1, c.heave);
    spit("turbine.loc", "motion nodes\n0.0 0.0 0.0\n");
    const RunOutcome o = run_case(
        c.name, "1.0", kWindow + ", FILEPMOT_VANTOR = 'turbine', FILE_VANTORLOCATIONS = 'turbine.loc'" + c.extra);
    ASSERT_EQ(o.status, 0) << o.out << slurp(std::string(c.name) + ".LIS");
    ASSERT_EQ(lines_to_last_text(std::string(c.name) + ".LIS").back(), " FINISHED: SUCCESS");
    expect_heave(c.name, c.heave.dis(), 0.6, 1.0);
  }
}

// A workbench file that moves the origin of the hull in heave alone, 0.2 (1 - cos(pi t / 4)) m:
// from step 6 to the window's end (lowered to TMAX, the last step, which 10 Δt in single precision
// passes by a unit in the last place) the hull heaves as the file says, and every other mode,
// which the file holds at 0, stays at 0.
TEST_F(PrescribedFilesRun, WorkbenchFileFixesEveryRigidMode) {
  prepare_coarse_hull();
  if (HasFatalFailure()) return;
  const Heave heave{0.0, 0.2, kPi / 4};
  write_workbench_file("workbench.txt", 21, 0.1, heave);
  const RunOutcome o = run_case("workbench", "1.0", kWindow + ", FILEPMOT_TAVI = 'workbench.txt'");
  ASSERT_EQ(o.status, 0) << o.out << slurp("workbench.LIS");
  ASSERT_EQ(lines_to_last_text("workbench.LIS").back(), " FINISHED: SUCCESS");
  expect_heave("workbench", heave.dis(), 0.6, 1.0);
  for (const auto& r : series_rows("workbench_mot")) {
    if (r[0] < 0.6 - 1e-6) continue;
    for (int c : {1, 2, 4, 5, 6}) EXPECT_EQ(r[c], 0.0) << "t = " << r[0] << " mode " << c;
  }
}

// A window that starts at 1 s: the run starts at step 10 (the step after istep0 = 9), writes no
// record of time 0, and from its first step the hull heaves as the workbench file says.
TEST_F(PrescribedFilesRun, LateWindowStartsTheRunAtItsStep) {
  prepare_coarse_hull();
  if (HasFatalFailure()) return;
  const Heave heave{0.0, 0.2, kPi / 4};
  write_workbench_file("late.txt", 31, 0.1, heave);
  const RunOutcome o =
      run_case("late", "2.0", "TPRESCRIBE_START = 1.0, TPRESCRIBE = 1.5, FILEPMOT_TAVI = 'late.txt'");
  ASSERT_EQ(o.status, 0) << o.out << slurp("late.LIS");
  ASSERT_EQ(lines_to_last_text("late.LIS").back(), " FINISHED: SUCCESS");
  EXPECT_EQ(main_loop_state.values.istep0, 9);
  const auto rows = series_rows("late_mot");
  ASSERT_EQ(rows.size(), 11u) << "the steps 10 to 20";
  EXPECT_NEAR(rows.front()[0], 1.0, 1e-6);
  EXPECT_NEAR(rows.back()[0], 2.0, 1e-6);
  expect_heave("late", heave.dis(), 1.0, 1.5);
}

std::vector<double> values_of(const std::string& line) {
  std::istringstream in(line);
  std::vector<double> v;
  for (double x; in >> x;) v.push_back(x);
  return v;
}

// Run A, a forced oscillation in a regular head wave, writes its motion series; run B, a free
// body in calm water started at A's first record, whose motions inside the window come from A's
// series as its own motion files, writes them again. From step 6 on (where the files take over)
// B's records give A's times and values again, to within what the conversion of the step time to
// seconds and back moves them; before, the free body moves on its own.
TEST_F(PrescribedFilesRun, OwnMotionFilesOfOneRunDriveTheNext) {
  prepare_coarse_hull();
  if (HasFatalFailure()) return;
  const int nstep = 20;
  RunOutcome a = run_case("runA", "2.0", "MODE = 3, AMPLTD(1) = 0.5, FILEMOT = 'runA.mot'");
  ASSERT_EQ(a.status, 0) << slurp("runA.LIS");
  RunOutcome b = run_case("runB", "2.0", kWindow.substr(0, kWindow.find("1.5")) + "3.0, FILEPMOT = 'runA', SDIS0(3) = 0.5, FILEMOT = 'runB.mot'");
  ASSERT_EQ(b.status, 0) << slurp("runB.LIS");
  for (const char* suffix : {"", "_vel", "_acc"}) {
    SCOPED_TRACE(suffix);
    const std::vector<std::string> ra = lines_of(std::string("runA.mot") + suffix);
    const std::vector<std::string> rb = lines_of(std::string("runB.mot") + suffix);
    ASSERT_EQ(rb.size(), ra.size());
    ASSERT_GT(ra.size(), static_cast<std::size_t>(nstep));
    const std::size_t head = ra.size() - static_cast<std::size_t>(nstep) - 1;  // header lines
    double top = 0;
    for (std::size_t i = head; i < ra.size(); ++i)
      for (double v : values_of(ra[i])) top = std::max(top, std::fabs(v));
    ASSERT_GT(top, 1e-3);
    int moving = 0;
    for (std::size_t i = head + 6; i < ra.size(); ++i) {
      const std::vector<double> va = values_of(ra[i]), vb = values_of(rb[i]);
      ASSERT_EQ(va.size(), vb.size());
      ASSERT_FALSE(va.empty());
      EXPECT_NEAR(vb[0], va[0], 1e-6 * va[0]) << "record " << i - head;
      for (std::size_t k = 1; k < va.size(); ++k) {
        EXPECT_NEAR(vb[k], va[k], 1e-5 * top) << "record " << i - head << " column " << k;
        moving += va[k] != 0.0 ? 1 : 0;
      }
    }
    EXPECT_GE(moving, nstep - 5);  // the heave of every record from step 6 on
    EXPECT_NE(rb[head + 2], ra[head + 2]);  // before step 6 the free body moves on its own
  }
}

}  // namespace
}  // namespace kelvo::solver::test
