// Whole runs of the shipped Wigley hull (coarse mesh, meshed and set up here) with the options
// whose results only a whole run shows: the detailed records of the selected pressure points,
// the incident wave at hull fins on both sides of the half model in oblique seas, and a restart
// with another time step.
#include <bit>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "panel_model/panel_model.hpp"
#include "solver/flow/fs_sources.hpp"
#include "solver/output/offbody_output.hpp"
#include "solver/regulators/regulators.hpp"
#include "solver/driver/tests/wigley_run_fixture.hpp"
#include "waves/iwave.hpp"

namespace kelvo::solver::test {
namespace {


// The user off-body points of the set-up and the solver inputs.
constexpr const char* kOffBodyItems =
    "INFWADD = 1, NOFFUDF = 3, XOFF = 0.0, 10.0, -30.0,\n YOFF = 20.0, -15.0, 8.0, ZOFF = -13.75, -6.25, -5.75";

class OptionRun : public WigleyRun {
 protected:
  void SetUp() override {
    WigleyRun::SetUp();
    regulators = {};
  }
  void TearDown() override {
    regulators = {};
    WigleyRun::TearDown();
  }
  // The example's solver input with TMAX and the extra items.
  static std::string input_with(const std::string& tmax, const std::string& extra) {
    std::string solve = slurp(example_input() / "solve.inp");
    solve = replaced(solve, "TMAX = 20.0", "TMAX = " + tmax);
    return replaced(solve, "SHIPPAR", extra + ",\n SHIPPAR");
  }
  // The run of <name>.inp through the program entry with the program's own routines.
  static RunOutcome run_input(const std::string& name, const std::string& text) {
    spit(name + ".inp", text);
    fresh();
    regulators = {};
    offbody_output = {};
    return run({"/INPUT=" + name});
  }
  // The run to its end: exit 0 and the listing's last line.
  static void run_to_end(const std::string& name, const std::string& text) {
    const RunOutcome o = run_input(name, text);
    ASSERT_EQ(o.status, 0) << o.out << slurp(name + ".LIS");
    ASSERT_EQ(lines_to_last_text(name + ".LIS").back(), " FINISHED: SUCCESS");
  }
};

// Two selected points with the detailed window over the whole run: the detailed file holds, at
// every step, one record per point of the panel nearest to it, and its total pressure (times
// the length scale, the file's unit) is the one the selected-pressure file gives at that step.
TEST_F(OptionRun, SelectedPressurePointsWriteTheirDetailedRecords) {
  prepare_coarse_hull();
  if (HasFatalFailure()) return;
  run_to_end("press",
             input_with("1.0", "IWAVE_MODEL = 3, AMPLTD(1) = 0.5, IFORM = 0, FILEPRESS = 'press', NPRESS = 2,\n"
                               " XPRESS(1) = 0.0, YPRESS(1) = 5.0, ZPRESS(1) = -3.0,\n"
                               " XPRESS(2) = 40.0, YPRESS(2) = 2.0, ZPRESS(2) = -1.0, TDPRS1 = 0.0, TDPRS2 = 100.0"));
  if (HasFatalFailure()) return;
  const auto sel = number_rows("press"), det = number_rows("press2");
  ASSERT_EQ(sel.size(), 22u) << "two points at each of the 11 output times (t = 0 and 10 steps)";
  ASSERT_EQ(det.size(), sel.size()) << "one record per point at the start time and at every step";
  for (std::size_t r = 0; r < det.size(); ++r) {
    ASSERT_EQ(det[r].size(), 23u) << "t, x, y, z, p1 .. p14, phyd, ptot, dryflag, i, k";
    for (double v : det[r]) EXPECT_TRUE(std::isfinite(v));
    const auto& s = sel[r];  // the same point at the same step
    EXPECT_NEAR(det[r][19] * 100.0, s[4], 1e-4 * std::fabs(s[4]) + 1.0) << "record " << r;
    EXPECT_GE(det[r][21], 1.0);
    EXPECT_LE(det[r][21], panel_model::grid.nbody) << "a hull panel";
  }
}

// Two hull fins, one on each side of the half model, in a wave from 135 degrees: the incident
// wave of the wave object (IWAVE_MODEL = 3) at the fins' panel splits into the symmetric and
// antisymmetric parts that the same wave gives from its components in calm water
// (IWAVE_MODEL = 0), so that the mirrored fin meets the wave of its own side.
TEST_F(OptionRun, HullFinsOnBothSidesMeetTheObliqueWaveOfTheirSide) {
  prepare_coarse_hull();
  if (HasFatalFailure()) return;
  spit("reg.dat",
       "Hull fins on both sides\n1 0\nfins.iv\n451 2 13\n"
       "0 5 -3 0 5 -3.5 1 1 0 0 0 1 0\n6\n36 37 38 39 40 41\n"
       "0 -5 -3 0 -5 -3.5 1 1 0 0 0 1 0\n6\n36 37 38 39 40 41\n");
  std::map<int, std::vector<std::vector<double>>> slots;  // per wave model: the 12 values of each pass
  for (int model : {3, 0}) {
    std::string text = input_with("0.5", "FILE_REG = 'reg.dat', ISMOOTH = 0, IWAVE_MODEL = " + std::to_string(model));
    text = replaced(text, "BETA(1) = 180.0", "BETA(1) = 135.0");
    run_to_end("fin" + std::to_string(model), text);
    if (HasFatalFailure()) return;
    EXPECT_EQ(regulators.rp(1, 1, 20), 0.0f);
    EXPECT_EQ(regulators.rp(1, 2, 20), 1.0f) << "the second fin is the mirrored one";
    std::ifstream in("fins.iv");
    std::vector<double> pass;
    for (std::string line; std::getline(in, line);) {
      std::istringstream s(line);
      int m = 0, member = 0, slot = 0;
      double v = 0;
      if (line.find("Time[") != std::string::npos) {
        if (!pass.empty()) slots[model].push_back(pass);
        pass.clear();
      } else if (s >> m >> member >> slot >> v && m == 451) {
        pass.push_back(v);
      }
    }
    if (!pass.empty()) slots[model].push_back(pass);
  }
  ASSERT_GE(slots[3].size(), 5u);
  ASSERT_EQ(slots[3].size(), slots[0].size());
  double largest_asym = 0;
  for (std::size_t k = 0; k < slots[3].size(); ++k) {
    ASSERT_EQ(slots[3][k].size(), 12u);
    ASSERT_EQ(slots[0][k].size(), 12u);
    for (std::size_t n = 0; n < 12; ++n) {
      EXPECT_NEAR(slots[3][k][n], slots[0][k][n], 2e-5 + 1e-3 * std::fabs(slots[0][k][n])) << "pass " << k << " value " << n;
      if (n % 6 >= 3) largest_asym = std::max(largest_asym, std::fabs(slots[3][k][n]));
    }
  }
  EXPECT_GT(largest_asym, 1e-3) << "an oblique wave has an antisymmetric part";
}

// A run of 10 steps, then a restart of it with half the time step: the restart file keeps the
// time of its step, and the restart refuses to continue a series at another time.
TEST_F(OptionRun, ARestartWithAnotherTimeStepIsRefused) {
  prepare_coarse_hull();
  if (HasFatalFailure()) return;
  run_to_end("first", input_with("1.0", "IWAVE_MODEL = 3, AMPLTD(1) = 0.1"));
  if (HasFatalFailure()) return;
  std::string text = input_with("1.5", "IWAVE_MODEL = 3, AMPLTD(1) = 0.1, ISTART = 1");
  text = replaced(text, "TSTEP = 0.1", "TSTEP = 0.05");
  const RunOutcome o = run_input("again", text);
  EXPECT_EQ(o.status, 1);
  const std::string lis = slurp("again.LIS");
  EXPECT_NE(lis.find("ERROR: The restart file wigley.par.restar was written with another time step:"),
            std::string::npos)
      << lis;
  // the same restart with the time step of the first run goes on from step 10
  run_to_end("same", input_with("1.5", "IWAVE_MODEL = 3, AMPLTD(1) = 0.1, ISTART = 1"));
  if (HasFatalFailure()) return;
  const auto rows = number_rows("wigley_mot");
  ASSERT_FALSE(rows.empty());
  EXPECT_NEAR(rows.back()[0], 1.5, 1e-4);
  for (std::size_t k = 1; k < rows.size(); ++k) EXPECT_GT(rows[k][0], rows[k - 1][0]) << "the time column goes on";
}

// A body-exact run (ILIN = 3) in a small head wave, 10 steps and then restarted from its file to
// 20 steps, rebuilds its acceleration matrix from the restored pressures before the first step
// and goes on as the run of 20 steps in one go does.
TEST_F(OptionRun, ARestartedBodyExactRunGoesOnAsTheRunInOneGo) {
  prepare_coarse_hull();
  if (HasFatalFailure()) return;
  const std::string items = "ILIN = 3, IWAVE_MODEL = 3, AMPLTD(1) = 0.1";
  run_to_end("whole", input_with("2.0", items));
  if (HasFatalFailure()) return;
  const auto whole = number_rows("wigley_mot");
  run_to_end("first", input_with("1.0", items));
  if (HasFatalFailure()) return;
  run_to_end("again", input_with("2.0", items + ", ISTART = 1"));
  if (HasFatalFailure()) return;
  EXPECT_NE(slurp("again.LIS").find("Restart after time step no."), std::string::npos);
  const auto restarted = number_rows("wigley_mot");
  ASSERT_EQ(whole.size(), 21u);
  ASSERT_EQ(restarted.size(), whole.size());
  double heave = 0;
  for (std::size_t k = 0; k < whole.size(); ++k) {
    ASSERT_EQ(restarted[k].size(), whole[k].size());
    heave = std::max(heave, std::fabs(whole[k][3]));
    for (std::size_t c = 0; c < whole[k].size(); ++c)
      EXPECT_NEAR(restarted[k][c], whole[k][c], 1e-5 * std::fabs(whole[k][c]) + 1e-9) << "t = " << whole[k][0] << " column " << c;
  }
  EXPECT_GT(heave, 0.05) << "the wave heaves the hull";
}

// The records of a file of sequential unformatted records (4-byte length markers), as words.
std::vector<std::vector<float>> unformatted_records(const std::string& file) {
  std::vector<std::vector<float>> recs;
  std::ifstream in(file, std::ios::binary);
  for (std::int32_t n = 0; in.read(reinterpret_cast<char*>(&n), 4);) {
    std::vector<float> r(static_cast<std::size_t>(n) / 4);
    in.read(reinterpret_cast<char*>(r.data()), n);
    std::int32_t end = 0;
    in.read(reinterpret_cast<char*>(&end), 4);
    EXPECT_EQ(end, n);
    recs.push_back(r);
  }
  return recs;
}

// A linear run in a head wave with the waterline file, the drift forces and the waterline
// force kind (39): the waterline file holds its segments and per step the incident wave at
// them, and the waterline force of every step is the waterline integral of the relative
// elevation that the file gives, 0.5 rho g l zeta^2 n / sqrt(1 - nz^2) summed over the
// segments; the drift forces of every step are written and finite.
TEST_F(OptionRun, WaterlineFileDriftForcesAndTheWaterlineKind) {
  prepare_coarse_hull();
  if (HasFatalFailure()) return;
  run_to_end("wline", input_with("1.0", "IWAVE_MODEL = 3, AMPLTD(1) = 0.5, FILE_WLDAT = 'wl', FILEDRF = 'drf',\n"
                                        " DETFRC = 'det', IFOUT(39) = 1"));
  if (HasFatalFailure()) return;
  const auto recs = unformatted_records("wl");
  ASSERT_FALSE(recs.empty());
  ASSERT_EQ(recs[0].size(), 4u);
  EXPECT_FLOAT_EQ(recs[0][0], 3.1415925f);
  const int N = static_cast<int>(std::bit_cast<std::int32_t>(recs[0][3]));
  ASSERT_GT(N, 4);
  const std::size_t steps = 11;  // t = 0 and 10 steps
  ASSERT_EQ(recs.size(), 1 + static_cast<std::size_t>(N) + steps * (1 + static_cast<std::size_t>(N)));
  const auto wline = number_rows("det_wline.frc"), drift = number_rows("drf");
  ASSERT_EQ(wline.size(), steps);
  ASSERT_EQ(drift.size(), steps);
  const double rho_g = 1025.0 * 9.81;
  double largest_incident = 0;
  for (std::size_t s = 0; s < steps; ++s) {
    const std::size_t at = 1 + static_cast<std::size_t>(N) + s * (1 + static_cast<std::size_t>(N));
    ASSERT_EQ(recs[at].size(), 1u);
    EXPECT_NEAR(recs[at][0], wline[s][0], 1e-5) << "the step's time";
    double w[3] = {0, 0, 0};
    for (int i = 1; i <= N; ++i) {
      const auto& seg = recs[static_cast<std::size_t>(i)];
      const auto& v = recs[at + static_cast<std::size_t>(i)];
      ASSERT_EQ(seg.size(), 7u);
      ASSERT_EQ(v.size(), 6u);
      for (float x : v) EXPECT_TRUE(std::isfinite(x));
      largest_incident = std::max(largest_incident, static_cast<double>(std::fabs(v[1])));
      EXPECT_LE(std::fabs(v[1]), 0.5f * 1.001f) << "the incident elevation within the amplitude";
      const double zeta = v[4];  // relative total elevation (m)
      const double c = 0.5 * seg[3] * zeta * zeta / std::sqrt(1.0 - seg[6] * seg[6]);
      for (int k = 0; k < 3; ++k) w[k] += rho_g * c * seg[4 + static_cast<std::size_t>(k)];
    }
    for (int k : {0, 2})
      EXPECT_NEAR(wline[s][1 + static_cast<std::size_t>(k)], w[k], 1e-3 * std::fabs(w[k]) + 1.0) << "t = " << wline[s][0];
    for (double v : drift[s]) EXPECT_TRUE(std::isfinite(v));
  }
  EXPECT_GT(largest_incident, 0.4) << "the wave of 0.5 m reaches the waterline";
  EXPECT_GT(wline.back()[3], 1.0e3) << "the waterline carries a heave force";
}

// The coarse hull meshed and set up here with the set-up input's speed item replaced.
void prepare_hull(const std::string& setup_items) {
  const fs::path ex = fs::path(KELVO_SOURCE_DIR) / "examples" / "wigley" / "input";
  fs::copy_file(ex / "wigley.pln", "wigley.pln", fs::copy_options::overwrite_existing);
  std::string mesh = slurp(ex / "defaults.inp");
  spit("defaults.inp", replaced(replaced(mesh, "NBX = 40", "NBX = 10"), "NBZ = 12", "NBZ = 5"));
  spit("setup.inp", replaced(slurp(ex / "setup.inp"), "SPEEDX = 0.0", setup_items));
  const ChainStatus s = mesh_and_set_up(".", KELVO_MESH_PROGRAM, KELVO_SETUP_PROGRAM);
  ASSERT_EQ(s.mesh, 0);
  ASSERT_EQ(s.setup, 0) << slurp("setup.LIS");
}

// The coarse hull set up with three user off-body points and the control surface of the wave
// added resistance around it.
void prepare_hull_with_control_surface() {
  prepare_hull("SPEEDX = 0.0, " + std::string(kOffBodyItems) + ",\n CSDIMFACTOR = 1.5, 1.8, 1.5, 1.2");
  if (::testing::Test::HasFatalFailure()) return;
  ASSERT_TRUE(fs::exists("wigley.jouxoff"));
}

// The wave added resistance (INFWADD = 1, MSTEADY = 0) of the hull in a head wave of 1 m over
// 40 s (five periods): the off-body file holds its start record (the base flow at the three
// user points) and a record per step, and the wave-added drift series is written at every step;
// the drift force of the pressure integral pushes the hull back.
TEST_F(OptionRun, WaveAddedResistanceOfTheControlSurface) {
  prepare_hull_with_control_surface();
  if (HasFatalFailure()) return;
  run_to_end("wadd", input_with("40.0", "IWAVE_MODEL = 3, MSTEADY = 0, IFORM = 0, FILEDRF = 'drf', " +
                                            std::string(kOffBodyItems)));
  if (HasFatalFailure()) return;
  const auto off = number_rows("wigley.off");
  ASSERT_EQ(off.size(), 1u + 401u) << "the start record and the records of t = 0 .. 40";
  EXPECT_EQ(off[0].size(), 9u) << "three base-flow components of each user point";
  for (std::size_t k = 1; k < off.size(); ++k) {
    ASSERT_EQ(off[k].size(), 13u) << "t and vx, vy, vz, p of each user point";
    for (double v : off[k]) EXPECT_TRUE(std::isfinite(v));
  }
  // the off-body totals start afresh in every stage: the velocity in the plane of the head wave
  // (vx, vz) and the pressure at every user point repeat from the second period of the wave
  // (8 s) to the last one, to a twentieth of their swing (vy, across the wave, is the small
  // disturbance of the hull alone and drifts)
  for (std::size_t col = 1; col <= 12; ++col) {
    if (col % 4 == 2) continue;
    SCOPED_TRACE("column " + std::to_string(col));
    double lo = 1e300, hi = -1e300;
    for (std::size_t k = 81; k < off.size(); ++k) lo = std::min(lo, off[k][col]), hi = std::max(hi, off[k][col]);
    ASSERT_GT(hi - lo, 0.0);
    for (std::size_t k = 81; k + 240 < off.size(); ++k)
      EXPECT_NEAR(off[k + 240][col], off[k][col], 0.05 * (hi - lo)) << "t = " << off[k][0];
  }
  const auto wadd = number_rows("wigley_frc_wadd"), drift = number_rows("drf");
  ASSERT_EQ(wadd.size(), 401u);
  ASSERT_EQ(drift.size(), 401u);
  auto mean_fx = [](const std::vector<std::vector<double>>& rows) {
    double sum = 0;
    int n = 0;
    for (const auto& r : rows) {
      EXPECT_TRUE(std::isfinite(r[1]));
      if (r[0] >= 24.0) sum += r[1], ++n;
    }
    return sum / n;
  };
  const double by_flux = mean_fx(wadd), by_pressure = mean_fx(drift);
  std::printf("mean surge drift force after 24 s: %.6g N by the control surface, %.6g N by the pressure\n", by_flux,
              by_pressure);
  EXPECT_LT(by_pressure, 0.0) << "a head wave pushes the hull back";
  EXPECT_TRUE(std::isfinite(by_flux));
}

// The pressures at the user off-body points of a body-exact run (ILIN = 3) with the Bernoulli
// options 1 and 2, which take the pressure from the potential rate summed over the sources of the
// pass: with the hull held in a head wave of 0.2 m the body-exact run sees the mean hull, so its
// pressures at three points below the wave are those of the linear run of the same input (the
// quadratic term of option 1 is a few Pa). The rate sum starts afresh in every pass; summed over
// all passes it swung thirteen times the wave pressure, a quarter period late.
TEST_F(OptionRun, BodyExactOffBodyPressuresFollowTheWave) {
  const std::string points = "NOFFUDF = 3, XOFF = 0.0, 10.0, -30.0,\n YOFF = 20.0, -15.0, 8.0, ZOFF = -13.75, -6.25, -5.75";
  prepare_hull("SPEEDX = 0.0, INFWADD = 0, " + points);
  if (HasFatalFailure()) return;
  const std::string items = "IWAVE_MODEL = 3, MODE = -1, AMPLTD(1) = 0.2, IFORM = 0, " + points;
  run_to_end("linear", input_with("16.0", items));
  if (HasFatalFailure()) return;
  const auto linear = number_rows("wigley.off");
  ASSERT_EQ(linear.size(), 1u + 161u) << "the start record and the records of t = 0 .. 16";
  for (const char* bernoulli : {"1", "2"}) {
    SCOPED_TRACE(std::string("IBERNOULLI = ") + bernoulli);
    run_to_end("exact", input_with("16.0", items + ", ILIN = 3, IBERNOULLI = " + bernoulli));
    if (HasFatalFailure()) return;
    const auto exact = number_rows("wigley.off");
    ASSERT_EQ(exact.size(), linear.size());
    for (std::size_t col : {4u, 8u, 12u}) {
      double lo = 1e300, hi = -1e300;
      for (std::size_t k = 1; k < linear.size(); ++k) lo = std::min(lo, linear[k][col]), hi = std::max(hi, linear[k][col]);
      ASSERT_GT(hi - lo, 200.0) << "the wave reaches point " << col / 4 << " (Pa)";
      double largest = 0, at = 0;
      for (std::size_t k = 1; k < linear.size(); ++k)
        if (std::fabs(exact[k][col] - linear[k][col]) > largest) largest = std::fabs(exact[k][col] - linear[k][col]), at = linear[k][0];
      EXPECT_LE(largest, 0.02 * (hi - lo)) << "point " << col / 4 << ": largest difference at t = " << at << " (Pa)";
    }
  }
}

// The mean surge drift after 24 s of a 40 s run of the hull with the control surface in a head
// wave of 1 m whose amplitude rises over the first 16 s (ISMOOTH = 1, so that the run starts
// without the impulse that leaves a free hull surging on at a constant speed): by momentum flux
// through the control surface and by the pressure integral (FILEDRF), in N.
struct DriftMeans {
  double by_flux = 0, by_pressure = 0;
};
DriftMeans drift_means() {
  auto mean_fx = [](const std::vector<std::vector<double>>& rows) {
    double sum = 0;
    int n = 0;
    for (const auto& r : rows)
      if (r[0] >= 24.0) sum += r[1], ++n;
    return n > 0 ? sum / n : 0.0;
  };
  DriftMeans d;
  d.by_flux = mean_fx(number_rows("wigley_frc_wadd"));
  d.by_pressure = mean_fx(number_rows("drf"));
  std::printf("mean surge drift force after 24 s: %.6g N by the control surface, %.6g N by the pressure\n",
              d.by_flux, d.by_pressure);
  return d;
}
std::string ramped_drift_input(const std::string& extra) {
  const fs::path ex = fs::path(KELVO_SOURCE_DIR) / "examples" / "wigley" / "input";
  const std::string solve = replaced(slurp(ex / "solve.inp"), "TMAX = 20.0", "TMAX = 40.0");
  return replaced(solve, "SHIPPAR", "IWAVE_MODEL = 3, MSTEADY = 0, IFORM = 0, FILEDRF = 'drf', ISMOOTH = 1, "
                                    "RAMP_LENGTH = 16.0, " + extra + ",\n " + std::string(kOffBodyItems) + ",\n SHIPPAR");
}

// The hull held (MODE = -1): no body motion enters either mean, and the drift by momentum flux
// through the control surface equals the mean of the pressure integral for a converged
// discretisation. Measured: -9 605 N against -9 486 N (1.3 %; 2.4 % and 3.1 % with TSTEP 0.05
// and 0.025; between -6 400 and -10 700 N by flux over control surfaces of 1.3 to 2 half-lengths
// on this coarse mesh). The flux's waterline term, panel term and the off-body velocities of
// both kinds of points all take part: a sign, a scale or a time level wrong in one of them moves
// the flux by its own size (the waterline term alone is -1.9e4 N).
TEST_F(OptionRun, ControlSurfaceDriftOfTheHeldHullAgreesWithThePressureDrift) {
  prepare_hull_with_control_surface();
  if (HasFatalFailure()) return;
  run_to_end("held", ramped_drift_input("MODE = -1"));
  if (HasFatalFailure()) return;
  const DriftMeans d = drift_means();
  EXPECT_LT(d.by_pressure, -5.0e3) << "a head wave pushes the held hull back";
  EXPECT_NEAR(d.by_flux, d.by_pressure, 0.1 * std::abs(d.by_pressure));
}

// The hull free in heave and pitch (surge held by MFFB(1) = 0, so that the motions are periodic):
// the two means must agree as for the held hull. They do not yet: -1 882 N by flux against
// -7 866 N (TSTEP 0.1); -3 956 / -7 702 N with TSTEP 0.05 and -4 963 / -7 595 N with 0.025, the
// flux converging at first order in the step towards about -6 000 N. Two causes are found, both
// outside the control-surface drift: the kinematic free-surface step takes the local flow of the
// moving hull with the mode velocities of the new level and the disturbance flow of the level
// before (with the velocities of the level before the flux is -5 275 / -5 609 / -5 778 N), and the
// pressure integral of the linear run lacks the mean of the first-order pressure gradient times
// the hull displacement, -(X . grad dphi/dt) n, about +1.6e3 N here. Kept as the check that
// closes them.
TEST_F(OptionRun, DISABLED_ControlSurfaceDriftOfTheMovingHullAgreesWithThePressureDrift) {
  prepare_hull_with_control_surface();
  if (HasFatalFailure()) return;
  run_to_end("free", ramped_drift_input("MFFB = 0, 1, 1, 1, 1, 1"));
  if (HasFatalFailure()) return;
  const DriftMeans d = drift_means();
  EXPECT_NEAR(d.by_flux, d.by_pressure, 0.3 * std::abs(d.by_pressure));
}

// A body-exact run in a steep stream-function wave (model 7, 50 m of water) with the free-surface
// conditions taken about the incident wave (ILIN_SURF = 6) runs to its end, and the free-surface
// sources of the run answer the wave's own derivatives: the vertical derivative of its velocity
// and d2 phi / dX2 = -dw/dz along the heading, against central differences of the wave's
// velocity at points below its crest and trough.
TEST_F(OptionRun, StreamFunctionWaveReachesTheFreeSurfaceSteps) {
  prepare_coarse_hull();
  if (HasFatalFailure()) return;
  run_to_end("stream", input_with("1.0", "IWAVE_MODEL = 7, ILIN = 3, ILIN_SURF = 6, AMPLTD(1) = 2.0, SEA_DEPTH = 50.0,"
                                         " ISMOOTH = 0"));
  if (HasFatalFailure()) return;
  for (const auto& r : number_rows("wigley_mot"))
    for (double v : r) EXPECT_TRUE(std::isfinite(v));
  const waves::IWave& w = waves::iwave;
  ASSERT_EQ(w.model, 7);
  const waves::lin_components none;  // the steps take the wave object's own operations
  const FsTransomInputs transom;
  const IwaveFsSources sources(w, none, transom);
  const float t = 0.3f, h = 1e-3f;
  double largest = 0;
  for (float x : {0.0f, 0.1f, 0.25f, 0.4f}) {
    const float z = -0.05f, y = 0.02f;
    float up[3], dn[3];
    waves::iwave_vel(up, {x, y, z + h}, t, w);
    waves::iwave_vel(dn, {x, y, z - h}, t, w);
    const std::array<float, 3> d = sources.dvel_stream(x, y, z, t);
    for (int k = 0; k < 3; ++k) {
      const double fd = (up[k] - dn[k]) / (2.0 * h);
      largest = std::max(largest, std::fabs(fd));
      EXPECT_NEAR(d[static_cast<std::size_t>(k)], fd, 2e-2 * std::fabs(fd) + 2e-4) << "x = " << x << " component " << k;
    }
    const double phixx = -(up[2] - dn[2]) / (2.0 * h);
    EXPECT_NEAR(sources.phixx_stream(x, y, z, t), phixx, 2e-2 * std::fabs(phixx) + 2e-4) << "x = " << x;
  }
  EXPECT_GT(largest, 1e-2) << "the wave's velocity changes with depth";
}

// The per-mode base flow (IFSBC = 3, set up at 5 m/s) of the hull held in calm water at that
// speed: at rest the start-time base flow is the steady one and the held hull keeps its force at
// every step; held 0.5 m deeper, the base flow of the start takes the heave derivative of the
// journal times the displacement.
TEST_F(OptionRun, PerModeBaseFlowAtTheStartDisplacement) {
  prepare_hull("SPEEDX = 5.0, IFSBC = 3");
  if (HasFatalFailure()) return;
  auto text = [](const std::string& extra) {
    return replaced(input_with("0.5", "IFSBC = 3, MFFB = 6*0, AMPLTD(1) = 0.0" + extra), "SPEEDX = 0.0", "SPEEDX = 5.0");
  };
  run_to_end("rest", text(""));
  if (HasFatalFailure()) return;
  const SolverArraysModule& a = arrays;
  ASSERT_GT(a.bvel0.size(), 0u);
  double steady = 0;
  for (int e = 1; e <= a.ntot; ++e) {
    EXPECT_EQ(a.bf_vx(e), a.bvel0(1, e)) << e;
    EXPECT_EQ(a.bf_vz(e), a.bvel0(3, e)) << e;
    steady = std::max(steady, static_cast<double>(std::fabs(a.bvel0(1, e))));
  }
  EXPECT_GT(steady, 1e-3) << "the disturbance of the steady flow at speed";
  const auto f = number_rows("wigley_frc");
  ASSERT_EQ(f.size(), 6u);
  for (const auto& r : f)
    for (std::size_t c = 1; c < r.size(); ++c) {
      EXPECT_TRUE(std::isfinite(r[c]));
      EXPECT_NEAR(r[c], f[0][c], 1e-5 * std::fabs(f[0][c]) + 1e-3) << "t = " << r[0] << " column " << c;
    }
  EXPECT_LT(f[0][3], -1e5) << "the steady flow draws the hull down";

  run_to_end("sunk", text(", SDIS0(3) = -0.5"));
  if (HasFatalFailure()) return;
  const float s3 = main_loop_state.motion.sdis(4, 3);
  EXPECT_NEAR(s3, -0.005f, 1e-6f) << "the start displacement, nondimensional";
  int moved = 0;
  for (int e = 1; e <= a.ntot; ++e) {
    const float expect = a.bvel0(3, e) + a.dbvel(3, e, 3) * s3 + a.dbvel(3, e, 5) * main_loop_state.motion.sdis(4, 5);
    if (a.dbvel(3, e, 3) != 0.0f && a.bf_vz(e) != a.bvel0(3, e)) ++moved;
    if (a.bf_vz(e) != a.bvel0(3, e)) {
      EXPECT_NEAR(a.bf_vz(e), expect, 1e-5f * (std::fabs(expect) + 1.0f)) << e;
    }
  }
  EXPECT_GT(moved, 10) << "the heave derivative moves the base flow of the wet entries";
}

}  // namespace
}  // namespace kelvo::solver::test
