// The whole program: kelvo_stru on a time-domain result file of kelvo_snapshots and a small
// structural model (four shells lying on the four panels of the wave-load model) maps the
// panel pressures onto the shells and ends with "FINISHED: SUCCESS".
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <complex>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "database/tests/test_support.hpp"
#include "platform/fio.hpp"
#include "solver/core/tests/program_runner.hpp"
#include "stru/tests/fourier_load_file.hpp"
#include "stru/tests/load_file_support.hpp"
#include "stru/tests/result_db_fixture.hpp"

namespace kelvo::stru::test {
namespace {

namespace fs = std::filesystem;
using snapshots::test::SolverRun;
using snapshots::test::spit;

using testing::FemRecord;
using testing::fem_records;

bool listing_has(const fs::path& file, const std::string& text) {
  for (const std::string& l : database::testing::file_lines(file))
    if (l.find(text) != std::string::npos) return true;
  return false;
}

// The program through the shell, with its standard error on err.txt; the exit status.
int run_with_stderr(const std::string& args) {
  const int rc = std::system(("'" + std::string(KELVO_STRU_PROGRAM) + "' " + args + " < /dev/null > out.txt 2> err.txt").c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// The last lines of the file (empty lines at its end left out) hold the parts, one a line.
bool ends_with_lines(const fs::path& file, const std::vector<std::string>& parts) {
  std::vector<std::string> lines = database::testing::file_lines(file);
  while (!lines.empty() && lines.back().find_first_not_of(' ') == std::string::npos) lines.pop_back();
  if (lines.size() < parts.size()) return false;
  for (std::size_t k = 0; k < parts.size(); ++k)
    if (lines[lines.size() - parts.size() + k].find(parts[k]) == std::string::npos) return false;
  return true;
}
std::string tail_of(const fs::path& file) {
  const std::vector<std::string> lines = database::testing::file_lines(file);
  std::string t;
  for (std::size_t k = lines.size() > 8 ? lines.size() - 8 : 0; k < lines.size(); ++k) t += lines[k] + "\n";
  return t;
}

// Strips the records of the groups given (their first line and the continuation lines) from
// a formatted interface file.
void strip_records(const std::string& file, const std::vector<std::string>& groups) {
  std::string out;
  bool dropping = false;
  for (const std::string& l : database::testing::file_lines(file)) {
    if (!l.empty() && l[0] != ' ') {
      std::string name = l.substr(0, 8);
      name.erase(name.find_last_not_of(' ') + 1);
      dropping = std::find(groups.begin(), groups.end(), name) != groups.end();
    }
    if (!dropping) out += l + "\n";
  }
  spit(file, out);
}

constexpr int kPanels = 4;

class WholeProgram : public ResultDb {
 protected:
  // Panels k = 1..4: unit squares x in [k, k + 1], y in [0, 1] at z = -0.5, normal (0, 0, -1);
  // pressures p0 + k + t at the instants 0, 0.5, 1.
  // `adjust` changes the solver run before it is written (motion reference point, point forces).
  void write_results(const std::function<void(SolverRun&)>& adjust = {}, int npan = kPanels) {
    SolverRun s;
    s.motion = true;
    s.motion_values = {0.1f, 0.2f, 0.3f, 2.0f, 3.0f, 4.0f};
    s.npan = npan;
    s.times = {0.0f, 0.5f, 1.0f};
    s.p0 = 100.0f;
    if (adjust) adjust(s);
    s.write();
    std::ostringstream geo;
    geo << " " << npan << "\n";
    for (int k = 1; k <= npan; ++k) {
      geo << " " << k << " 0 -0.5\n " << k + 1 << " 0 -0.5\n " << k + 1 << " 1 -0.5\n " << k << " 1 -0.5\n";
      geo << " " << k + 0.5 << " 0.5 -0.5\n 0 0 -1\n 1.0\n";
    }
    spit("press_geo", geo.str());
    spit("snaps.inp", "&SNAPSHOT_DATA FILE = 'run.inp', PREFIX = 'out', TSTART = 0, TLAST = 1.0, "
                      "DELT = 0.5, NSTEP = 2 /\n");
    const MainRun r = run_main({});
    ASSERT_EQ(r.stop, -1);
    scale_inputs("out", "IRESTYP = 1", 1, 1);
  }
  // hullT1.FEM: the shells on the panels, each with the hydro-pressure marker of load case 1
  // (side -1: the normal of corners 1 to 4, (0, 0, -1)); z: the height of the shells.
  void write_model(int npan = kPanels, float z = -0.5f) {
    start_database();
    std::vector<Record> records = {{"IDENT", {5, 1, 1, 3, 0}}};
    int node = 0;
    for (int k = 1; k <= npan + 1; ++k)
      for (int y = 0; y <= 1; ++y) {
        ++node;
        records.push_back({"GNODE", {5, float(node), float(node), 6, 123456}});
        records.push_back({"GCOORD", {5, float(node), float(k), float(y), z}});
      }
    auto n = [](int k, int y) { return float(2 * (k - 1) + y + 1); };
    for (int k = 1; k <= npan; ++k) {
      const float e = float(k);
      records.push_back({"GELMNT1", {9, e, e, 24, 0, n(k, 0), n(k, 1), n(k + 1, 1), n(k + 1, 0)}});
      records.push_back({"BEUSLO", {13, 1, 3, 0, 0, e, 1, 0, 1, -1, 0, 0, 0}});
    }
    records.push_back({"IEND", {0, 0, 0, 0}});
    write_file("hullT1.FEM", records);
    stop_database();
  }
  // tankT1.FEM: a bottom shell at z = -0.5 and a top shell at z = 0.5 (x in [1, 2], y in [0, 1])
  // carrying the tank load cases lc_bottom and lc_top: a box tank.
  void write_tank_model(int lc_bottom, int lc_top) {
    start_database();
    std::vector<Record> r = {{"IDENT", {5, 1, 1, 0, 0}}};
    int node = 0;
    for (float z : {-0.5f, 0.5f})
      for (const auto& [x, y] : {std::pair{1.0f, 0.0f}, {1.0f, 1.0f}, {2.0f, 1.0f}, {2.0f, 0.0f}}) {
        ++node;
        r.push_back({"GNODE", {5, float(node), float(node), 6, 123456}});
        r.push_back({"GCOORD", {5, float(node), x, y, z}});
      }
    r.push_back({"GELMNT1", {9, 1, 1, 24, 0, 1, 2, 3, 4}});
    r.push_back({"GELMNT1", {9, 2, 2, 24, 0, 5, 6, 7, 8}});
    r.push_back({"BEUSLO", {13, float(lc_bottom), 3, 0, 0, 1, 1, 0, 1, -1, 0, 0, 0}});
    r.push_back({"BEUSLO", {13, float(lc_top), 3, 0, 0, 2, 1, 0, 1, -1, 0, 0, 0}});
    r.push_back({"IEND", {0, 0, 0, 0}});
    write_file("tankT1.FEM", r);
    stop_database();
  }
  // One model file of the records given (their first word their length; the hierarchy records
  // keep it as their own first word).
  static void write_file(const std::string& file, std::vector<Record> records) {
    fio::OpenSpec spec;
    spec.file = file;
    spec.status = "REPLACE";
    ASSERT_EQ(fio::OPEN(31, spec), 0);
    int in = 0, out_unit = 31, st = 0;
    database::SRES73(in, "NONE", out_unit, "FORMATTED", 0, st);
    ASSERT_EQ(st, 0);
    for (auto& [name, words] : records) {
      int len = static_cast<int>(words.size());
      database::PRES73(name, len, words, len, st);
      ASSERT_EQ(st, 0) << name;
    }
    out_unit = -31;
    database::SRES73(in, "NONE", out_unit, "FORMATTED", 0, st);
    ASSERT_EQ(fio::CLOSE(31), 0);
    database::records = {};
  }
  // hullT5.FEM: the top level holding type 10 twice (as given, then mirrored in y = 0) and
  // type 20 once; each type one shell on panel 1 (type 20 turned upside down: no match).
  // With `placements` the top holds its children as GELMNT2 placements instead of its
  // hierarchy records: the reading builds the same hierarchy.
  void write_hierarchy(bool placements = false) {
    start_database();
    auto transformation = [](int k, bool mirror) {
      std::vector<float> v = {18, float(k)};
      for (int c = 1; c <= 4; ++c)
        for (int r = 1; r <= 4; ++r) v.push_back(r == c ? (r == 2 && mirror ? -1.0f : 1.0f) : 0.0f);
      return v;
    };
    auto placement = [](int position, int number, bool mirror) {
      std::vector<float> v = {17, float(position), 0, float(number), 0};
      for (int c = 1; c <= 3; ++c)
        for (int r = 1; r <= 3; ++r) v.push_back(r == c ? (r == 2 && mirror ? -1.0f : 1.0f) : 0.0f);
      for (int k = 0; k < 3; ++k) v.push_back(0.0f);
      return v;
    };
    if (placements)
      write_file("hullT5.FEM", {{"IDENT", {5, 2, 5, 0, 0}},
                                {"GELMNT2", placement(1, 10, false)},
                                {"GELMNT2", placement(2, 10, true)},
                                {"GELMNT2", placement(3, 20, false)},
                                {"IEND", {0, 0, 0, 0}}});
    else
    write_file("hullT5.FEM",
               {{"IDENT", {5, 2, 5, 0, 0}},
                {"HSUPSTAT", {9, 5, 12, 0, 5, 0, 0, 0, -1}},
                {"HSUPSTAT", {9, 10, 1, 6, 1, 2, 0, 1, -1}},
                {"HSUPSTAT", {9, 20, 1, 6, 1, 2, 0, 1, -1}},
                {"HSUPTRAN", transformation(2, false)},
                {"HSUPTRAN", transformation(3, true)},
                {"HSUPTRAN", transformation(4, false)},
                {"HIERARCH", {11, 1, 5, 1, 2, 0, 0, 3, 2, 3, 4}},
                {"HIERARCH", {8, 2, 10, 1, 1, 2, 1, 0}},
                {"HIERARCH", {8, 3, 10, 2, 1, 3, 1, 0}},
                {"HIERARCH", {8, 4, 20, 1, 1, 4, 1, 0}},
                {"IEND", {0, 0, 0, 0}}});
    for (int type : {10, 20}) {
      const float z = -0.5f, y1 = type == 10 ? 1.0f : 0.0f, y2 = 1.0f - y1;
      std::vector<Record> r = {{"IDENT", {5, 1, float(type), 0, 0}}};
      const float xy[4][2] = {{1, y2}, {1, y1}, {2, y1}, {2, y2}};
      for (int n = 1; n <= 4; ++n) {
        r.push_back({"GNODE", {5, float(n), float(n), 6, 123456}});
        r.push_back({"GCOORD", {5, float(n), xy[n - 1][0], xy[n - 1][1], z}});
      }
      r.push_back({"GELMNT1", {9, 1, 1, 24, 0, 1, 2, 3, 4}});
      r.push_back({"BEUSLO", {13, 1, 3, 0, 0, 1, 1, 0, 1, -1, 0, 0, 0}});
      r.push_back({"IEND", {0, 0, 0, 0}});
      write_file("hullT" + std::to_string(type) + ".FEM", r);
    }
    stop_database();
  }
};

TEST_F(WholeProgram, TimeDomainPressuresOnAShellModelEndInSuccess) {
  write_results();
  write_model();
  // NTNK keeps its default 1: a model without tank load cases gives a note, and the run goes on
  spit("stru.inp", "&STRU_PARAMETERS GRIPRE = 'out', FILPRE = 'hull', LFORM = T /\n");
  const int status = solver::test::run_program(KELVO_STRU_PROGRAM, {});
  EXPECT_EQ(status, 0) << "in " << fs::current_path();
  ASSERT_TRUE(fs::exists("stru.LIS")) << "INPUT absent: stru.inp and stru.LIS";
  EXPECT_TRUE(listing_has("stru.LIS", "FINISHED: SUCCESS"));
  EXPECT_TRUE(listing_has("stru.LIS", "* PROGRAM TOVRE *"));
  EXPECT_TRUE(listing_has("stru.LIS", "  *** A GRAND TOTAL OF      0 LEGAL ELEMENTS")) << "every shell matched";
  EXPECT_FALSE(listing_has("stru.LIS", "REFLECTION ABOUT THE XY-PLANE")) << "the decomposition is not listed";
  EXPECT_FALSE(fs::exists("TMPP1.KTN")) << "the temporary result database is gone";
  EXPECT_TRUE(listing_has("stru.LIS", "NOTE: The structural model has no tank load case"));

  ASSERT_TRUE(fs::exists("hullL1.FEM"));
  const std::vector<FemRecord> recs = fem_records("hullL1.FEM");
  ASSERT_GE(recs.size(), 3U);
  EXPECT_EQ(recs.front().name, "IDENT");
  EXPECT_EQ(recs.front().values, (std::vector<double>{1, 1, 0, 0}));
  EXPECT_EQ(recs[1].name, "DATE");
  EXPECT_EQ(recs.back().name, "IEND");
  // The rigid-body records of every instant before the pressures; the result references once.
  int brigac = 0, bgrav = 0, wdresref = 0;
  for (const FemRecord& r : recs) {
    brigac += r.name == "BRIGAC";
    bgrav += r.name == "BGRAV";
    wdresref += r.name == "WDRESREF";
  }
  EXPECT_EQ((std::vector<int>{brigac, bgrav, wdresref}), (std::vector<int>{3, 3, 3}));
  EXPECT_EQ(recs[2].name, "BRIGAC");
  // One pressure record per shell and instant: load case j, the panel's pressure.
  const double time[3] = {0.0, 0.5, 1.0};
  std::map<std::pair<int, int>, double> pressure;   // (load case, element) -> first intensity
  for (const FemRecord& r : recs)
    if (r.name == "BEUSLO") pressure[{static_cast<int>(r.values[0]), static_cast<int>(r.values[4])}] = r.values[8];
  ASSERT_EQ(pressure.size(), 3U * kPanels);
  for (int j = 1; j <= 3; ++j)
    for (int k = 1; k <= kPanels; ++k) {
      SCOPED_TRACE(std::to_string(j) + "," + std::to_string(k));
      ASSERT_TRUE(pressure.count({j, k}));
      EXPECT_NEAR(std::abs(pressure[{j, k}]), 100.0 + k + time[j - 1], 1e-3);
    }
}

// The rigid-body records of a time-domain run against the motions of the snapshot file: the
// acceleration of the panel-axes origin aM + alpha x r (+ w x (w x r) unless LIN_SNAP), r = t - M
// from the origin t = 0 to the motion reference point M; gravity -g (-sin theta, sin phi cos theta,
// cos phi cos theta), or -g (-theta, phi, 1) with LIN_SNAP; the point forces (j, 10 j, 100 j) at
// the nodes NODEN.
TEST_F(WholeProgram, RigidBodyRecordsFollowTheSnapshotMotions) {
  using V = std::array<double, 3>;
  const auto cross = [](const V& a, const V& b) {
    return V{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  };
  const double deg = 3.14159265358979 / 180.0, g = 9.81;
  const V aM = {0.1, 0.2, 0.3}, alpha = {2 * deg, 3 * deg, 4 * deg}, w = alpha;  // same values in all three series
  const V M = {1.5, 0.25, -0.75}, r = {-M[0], -M[1], -M[2]};
  const double phi = 2 * deg, theta = 3 * deg;
  for (bool lin : {false, true}) {
    SCOPED_TRACE(lin ? "LIN_SNAP" : "full rotations");
    write_results([](SolverRun& s) {
      s.point_forces = true;
      s.extra_items = " XMTN = 1.5, YMTN = 0.25, ZMTN = -0.75,";
    });
    write_model();
    spit("stru.inp", std::string("&STRU_PARAMETERS GRIPRE = 'out', FILPRE = 'hull', LFORM = T, NTNK = 0, IFLGRA = 1, "
                                 "NPOINT = 2, NODEN = 3, 4, LIN_SNAP = ") +
                         (lin ? "T" : "F") + " /\n");
    ASSERT_EQ(solver::test::run_program(KELVO_STRU_PROGRAM, {}), 0);
    EXPECT_TRUE(listing_has("stru.LIS", "FINISHED: SUCCESS"));
    V a = aM;
    const V ar = cross(alpha, r), wwr = cross(w, cross(w, r));
    for (int c = 0; c < 3; ++c) a[c] += ar[c] + (lin ? 0.0 : wwr[c]);
    const V grav = lin ? V{g * theta, -g * phi, -g}
                       : V{g * std::sin(theta), -g * std::sin(phi) * std::cos(theta),
                           -g * std::cos(phi) * std::cos(theta)};
    std::map<std::string, std::vector<int>> cases;
    for (const FemRecord& rec : fem_records("hullL1.FEM")) {
      const std::vector<double>& v = rec.values;
      if (rec.name == "BRIGAC") {
        cases["BRIGAC"].push_back(static_cast<int>(v[0]));
        for (int c = 0; c < 3; ++c) {
          EXPECT_NEAR(v[4 + c], 0.0, 1e-6) << "the reference point, the panel-axes origin";
          EXPECT_NEAR(v[8 + c], a[c], 1e-5 * (1 + std::abs(a[c]))) << "acceleration " << c;
          EXPECT_NEAR(v[11 + c], alpha[c], 1e-6) << "angular acceleration " << c;
        }
      } else if (rec.name == "BGRAV") {
        cases["BGRAV"].push_back(static_cast<int>(v[0]));
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(v[4 + c], grav[c], 1e-5 * g) << "gravity " << c;
      } else if (rec.name == "BNLOAD") {
        cases["BNLOAD"].push_back(static_cast<int>(v[0]));
        const int node = static_cast<int>(v[4]);
        ASSERT_TRUE(node == 3 || node == 4) << node;
        const double j = node - 2;
        EXPECT_EQ(v[5], 3);
        EXPECT_EQ((std::vector<double>{v[6], v[7], v[8]}), (std::vector<double>{j, 10 * j, 100 * j}));
      }
    }
    EXPECT_EQ(cases["BRIGAC"], (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(cases["BGRAV"], (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(cases["BNLOAD"], (std::vector<int>{1, 1, 2, 2, 3, 3}));
  }
}

// A frequency-domain run: the load-transfer file of kelvo_fourier (one heading, the output
// frequencies 0.4 and 0.8 rad/s, no speed) with the panels of the shell model. Entry k has the
// pressure (k, k / 2), the motions are heave (0.2, 0.1) and a roll of one degree. One load case
// per heading and wave length, the shorter wave first: the complex pressures, the accelerations
// -omega^2 times the amplitudes (with the turned gravity theta x g), the result references and
// the table of load sums.
class FrequencyDomainRun : public WholeProgram {
 protected:
  void enter() override {
    WholeProgram::enter();
    reset_fourier_modules();
  }
  void leave() override {
    reset_fourier_modules();
    WholeProgram::leave();
  }
  static void write_fourier_file(float speed = 0, float heading = 0) {
    FourierLoadFile f;
    f.speed = speed;
    f.heading = heading;
    f.ship_length = 50.0f;
    f.npanel = kPanels;
    std::ostringstream geo;
    geo << " " << kPanels << "\n";
    for (int k = 1; k <= kPanels; ++k) {
      geo << " " << k << " 0 -0.5\n " << k + 1 << " 0 -0.5\n " << k + 1 << " 1 -0.5\n " << k << " 1 -0.5\n";
      geo << " " << k + 0.5 << " 0.5 -0.5\n 0 0 -1\n 1.0\n";
    }
    f.geometry = geo.str();
    f.fill = [](fourier::ResultArrays& r) {
      for (int c = 1; c <= 3; ++c) {
        for (int k = 1; k <= kPanels; ++k) r.tf_ltpres(k, c) = {float(k), 0.5f * float(k)};
        r.rao_motion(3, c) = {0.2f, 0.1f};
        r.rao_motion(4, c) = {1.0f, 0.0f};
      }
    };
    f.write("run");
  }
};

// With speed the accelerations and the result reference take the encounter frequency
// omega + k U cos(beta), deep water k = omega^2 / g.
TEST_F(FrequencyDomainRun, LoadCasesPerHeadingAndWaveLengthEndInSuccess) {
  struct Case {
    const char* what;
    float speed, heading_deg;
    double U;   // the speed of the file
    bool split;  // NON_COMPLEX: real and imaginary parts as load cases 2m - 1 and 2m, no result references
  };
  for (const Case& run : {Case{"no speed", 0.0f, 0.0f, 0.0, false}, Case{"speed 2, heading 60", -2.0f, 60.0f, 2.0, false},
                          Case{"NON_COMPLEX", 0.0f, 0.0f, 0.0, true}}) {
    SCOPED_TRACE(run.what);
    write_fourier_file(run.speed, run.heading_deg * 3.14159265f / 180.0f);
    write_model();
    spit("stru.inp", std::string("&STRU_PARAMETERS GRIPRE = 'run_load', FILPRE = 'hull', LFORM = T, NTNK = 0, "
                                 "IFLGRA = 1, NON_COMPLEX = ") + (run.split ? "1" : "0") + " /\n");
    ASSERT_EQ(solver::test::run_program(KELVO_STRU_PROGRAM, {}), 0) << "in " << fs::current_path();
    EXPECT_TRUE(listing_has("stru.LIS", "FINISHED: SUCCESS"));
    EXPECT_TRUE(listing_has("stru.LIS", "  *** A GRAND TOTAL OF      0 LEGAL ELEMENTS"));
    const double g = 9.81, pi = 3.14159265358979, theta = pi / 180.0;
    const double omega[2] = {0.8, 0.4};   // load cases 1 and 2: the shorter wave first
    const double beta = run.heading_deg * pi / 180.0;
    double we[2];
    for (int i = 0; i < 2; ++i) we[i] = omega[i] + omega[i] * omega[i] / g * run.U * std::cos(beta);
    const double heave[2] = {0.2, 0.1};   // real and imaginary parts
    int brigac = 0, wdresref = 0;
    std::map<std::pair<int, int>, std::pair<double, double>> pressure;   // (load case, element) -> p
    for (const FemRecord& rec : fem_records("hullL1.FEM")) {
      const std::vector<double>& v = rec.values;
      if (rec.name == "BRIGAC") {
        ++brigac;
        const int lc = static_cast<int>(v[0]);
        ASSERT_TRUE(lc >= 1 && lc <= (run.split ? 4 : 2)) << lc;
        const int item = run.split ? (lc + 1) / 2 : lc, part = run.split ? (lc - 1) % 2 : 0;
        ASSERT_EQ(v.size(), run.split ? 16U : 20U);
        EXPECT_EQ(v[2], run.split ? 0 : 1) << "complex";
        const double w2 = we[item - 1] * we[item - 1];
        // real: a, alpha; imaginary: a, alpha; the roll turns gravity into (0, g theta, 0)
        const double expected[12] = {0, g * theta, -w2 * heave[0], -w2 * theta, 0, 0, 0, 0, -w2 * heave[1], 0, 0, 0};
        for (int c = 0; c < (run.split ? 6 : 12); ++c)
          EXPECT_NEAR(v[8 + c], expected[6 * part + c], 1e-6) << "load case " << lc << ", word " << c;
      } else if (rec.name == "WDRESREF") {
        ++wdresref;
        const int item = static_cast<int>(v[1]);
        ASSERT_TRUE(item == 1 || item == 2);
        EXPECT_NEAR(v[6], beta, 1e-6) << "heading";
        EXPECT_NEAR(v[9], omega[item - 1], 1e-6) << "omega";
        EXPECT_NEAR(v[15], we[item - 1], 1e-5) << "encounter frequency";
      } else if (rec.name == "BEUSLO") {
        const int lc = static_cast<int>(v[0]);
        if (run.split) {
          ASSERT_EQ(v.size(), 12U) << "four real values";
          EXPECT_EQ(v[2], 0);
          auto& [re, im] = pressure[{(lc + 1) / 2, static_cast<int>(v[4])}];
          (lc % 2 == 1 ? re : im) = v[8];
        } else {
          ASSERT_EQ(v.size(), 16U) << "four real, four imaginary values";
          EXPECT_EQ(v[2], 1) << "complex";
          pressure[{lc, static_cast<int>(v[4])}] = {v[8], v[12]};
          EXPECT_EQ(v[12], v[15]);
        }
        EXPECT_EQ(v[8], v[11]);
      }
    }
    EXPECT_EQ(brigac, run.split ? 4 : 2);
    EXPECT_EQ(wdresref, run.split ? 0 : 2);
    EXPECT_EQ(fs::exists("hullS1.FEM"), !run.split) << "NON_COMPLEX deletes the load-case file";
    ASSERT_EQ(pressure.size(), 2U * kPanels);
    for (int lc = 1; lc <= 2; ++lc)
      for (int k = 1; k <= kPanels; ++k) {
        SCOPED_TRACE(std::to_string(lc) + "," + std::to_string(k));
        const auto [re, im] = pressure[{lc, k}];
        EXPECT_NEAR(std::abs(re), k, 1e-6);
        EXPECT_NEAR(im, 0.5 * re, 1e-6) << "the same side sign on both parts";
      }
    // The table of load sums: force -p A n = (0, 0, p) of every unit shell at its centroid
    // (k + 0.5, 0.5, -0.5); the wave length 2 pi g / omega^2 of deep water.
    std::complex<double> F = 0, MX = 0, MY = 0;
    for (int k = 1; k <= kPanels; ++k) {
      const std::complex<double> p(k, 0.5 * k);
      F += p;
      MX += 0.5 * p;
      MY -= (k + 0.5) * p;
    }
    std::vector<std::vector<double>> re_rows, im_rows;
    for (const std::string& l : database::testing::file_lines("stru.LIS")) {
      const auto at = l.find(" RE  "), ai = l.find(" IM  ");
      std::istringstream in(l.substr(0, at == std::string::npos ? 0 : at) + " " +
                            l.substr(at != std::string::npos ? at + 5 : ai != std::string::npos ? ai + 5 : l.size()));
      std::vector<double> row;
      for (double x; in >> x;) row.push_back(x);
      if (at != std::string::npos) re_rows.push_back(row);
      if (ai != std::string::npos) im_rows.push_back(row);
    }
    ASSERT_EQ(re_rows.size(), 2U);
    ASSERT_EQ(im_rows.size(), 2U);
    for (int i = 0; i < 2; ++i) {
      SCOPED_TRACE(i);
      const double f = omega[i] / (2 * pi);
      const double head[5] = {run.heading_deg, 2 * pi * g / (omega[i] * omega[i]), omega[i], f, 1 / f};
      ASSERT_EQ(re_rows[i].size(), 11U);
      for (int c = 0; c < 5; ++c)   // F10.2, F9.3
        EXPECT_NEAR(re_rows[i][c], head[c], 0.0051 + 1e-5 * head[c]) << "column " << c;
      const std::complex<double> sums[6] = {0, 0, F, MX, MY, 0};
      ASSERT_EQ(im_rows[i].size(), 6U);
      for (int c = 0; c < 6; ++c) {
        EXPECT_NEAR(re_rows[i][5 + c], sums[c].real(), 1e-3) << "sum " << c;
        EXPECT_NEAR(im_rows[i][c], sums[c].imag(), 1e-3) << "sum " << c;
      }
    }
  }
}

// The tank of a frequency-domain run: the box tank x in [1, 2], y in [0, 1], z in [-0.5, 0.5]
// (density 1000) with the zero-pressure point x0 = (1.5, 0, 0.5) given. Its acceleration at the
// box centre P from the motions of the file: A = -omega^2 (u + theta x (P - M)) + theta x g, the
// motion reference point M in the panel-axes origin's plane y = z = 0; a face of side -1 at
// centroid x takes rho_t A.(x - x0), real and imaginary parts, no still-water part.
TEST_F(FrequencyDomainRun, TankPressuresFollowTheTankAcceleration) {
  write_fourier_file();
  write_tank_model(2, 2);
  spit("stru.inp", "&STRU_PARAMETERS GRIPRE = 'run_load', FILPRE = 'tank', LFORM = T, NTNK = 1, TNKNUM = 2, "
                   "RHOTAN = 1000.0, NZERPT = 1, ZERUSR = 2, ZEROPT = 1.5, 0.0, 0.5 /\n");
  ASSERT_EQ(solver::test::run_program(KELVO_STRU_PROGRAM, {}), 0) << "in " << fs::current_path();
  EXPECT_TRUE(listing_has("stru.LIS", "FINISHED: SUCCESS"));
  EXPECT_TRUE(listing_has("stru.LIS", "Tank load case No.   2:"));
  EXPECT_TRUE(listing_has("stru.LIS", "The zero pressure reference point, given as input, is:"));
  const double g = 9.81, theta = 3.14159265358979 / 180.0, rho = 1000.0;
  const double omega[2] = {0.8, 0.4};
  using V = std::array<double, 3>;
  const V P = {1.5, 0.5, 0.0}, x0 = {1.5, 0.0, 0.5};
  std::map<std::pair<int, int>, std::pair<double, double>> p;   // (load case, element) -> p
  for (const FemRecord& rec : fem_records("tankL1.FEM"))
    if (rec.name == "BEUSLO") {
      ASSERT_EQ(rec.values.size(), 16U);
      p[{static_cast<int>(rec.values[0]), static_cast<int>(rec.values[4])}] = {rec.values[8], rec.values[12]};
    }
  ASSERT_EQ(p.size(), 4U) << "both faces, both wave lengths";
  for (int lc = 1; lc <= 2; ++lc) {
    const double w2 = omega[lc - 1] * omega[lc - 1];
    // theta = (theta, 0, 0): theta x (P - M) = (0, -theta P_z, theta P_y), theta x g = (0, g theta, 0)
    const V re = {0, w2 * theta * P[2] + g * theta, -w2 * (0.2 + theta * P[1])}, im = {0, 0, -w2 * 0.1};
    for (int e = 1; e <= 2; ++e) {
      SCOPED_TRACE(std::to_string(lc) + "," + std::to_string(e));
      const V x = {1.5, 0.5, e == 1 ? -0.5 : 0.5};
      double pre = 0, pim = 0;
      for (int c = 0; c < 3; ++c) {
        pre += rho * re[c] * (x[c] - x0[c]);
        pim += rho * im[c] * (x[c] - x0[c]);
      }
      const std::pair<double, double> got = p[{lc, e}];
      EXPECT_NEAR(got.first, pre, 1e-5 * rho * g);
      EXPECT_NEAR(got.second, pim, 1e-5 * rho * g);
    }
  }
}

// Two superelement types give L10.FEM and L20.FEM; type 10 occurs twice, so its three instants
// are load cases 1 to 6, occurrence 1 taking 1, 3 and 5; the mirrored occurrence has the
// angular accelerations of the other, turned by the mirror and with the opposite sign.
TEST_F(WholeProgram, OneLoadFilePerSuperelementTypeWithItsLoadCases) {
  write_results();
  write_hierarchy();
  spit("stru.inp", "&STRU_PARAMETERS GRIPRE = 'out', FILPRE = 'hull', ISEANA = 5, LFORM = T, NTNK = 0 /\n");
  EXPECT_EQ(solver::test::run_program(KELVO_STRU_PROGRAM, {"/INPUT=stru"}), 0);
  EXPECT_TRUE(listing_has("stru.LIS", "FINISHED: SUCCESS"));
  EXPECT_TRUE(listing_has("stru.LIS", "  WARNING: A GRAND TOTAL OF      2 LEGAL ELEMENTS"))
      << "the shell of type 20 and the mirrored one, off the panels of a one-image result file";
  for (int type : {10, 20}) {
    SCOPED_TRACE(type);
    const std::vector<FemRecord> recs = fem_records("hullL" + std::to_string(type) + ".FEM");
    ASSERT_GE(recs.size(), 3U);
    EXPECT_EQ(recs.front().name, "IDENT");
    EXPECT_EQ(recs.front().values[1], type);
    EXPECT_EQ(recs[1].name, "DATE");
    EXPECT_EQ(recs.back().name, "IEND");
    const int nocc = type == 10 ? 2 : 1;
    std::vector<int> pressure_cases, rigid_cases;
    std::map<int, std::vector<double>> angular;   // load case -> angular acceleration
    for (const FemRecord& r : recs) {
      if (r.name == "BEUSLO") pressure_cases.push_back(static_cast<int>(r.values[0]));
      if (r.name == "BRIGAC") {
        rigid_cases.push_back(static_cast<int>(r.values[0]));
        angular[static_cast<int>(r.values[0])] = {r.values[11], r.values[12], r.values[13]};
      }
    }
    std::vector<int> all(3 * nocc);
    for (int i = 0; i < 3 * nocc; ++i) all[i] = i + 1;
    std::sort(rigid_cases.begin(), rigid_cases.end());
    EXPECT_EQ(rigid_cases, all);
    if (type == 10) {
      EXPECT_EQ(pressure_cases, (std::vector<int>{1, 3, 5})) << "occurrence 1";
      for (int j = 1; j <= 3; ++j) {
        const std::vector<double>& a = angular[2 * j - 1];
        const std::vector<double>& b = angular[2 * j];
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(b[c], c == 1 ? a[c] : -a[c], 1e-4 * (1 + std::abs(a[c])));
      }
    } else {
      EXPECT_TRUE(pressure_cases.empty());
    }
  }
}

// The hierarchy built from the placements of the top's children gives the load files of the
// same hierarchy given as the top file's own records, record for record.
TEST_F(WholeProgram, PlacementsOfTheChildrenGiveTheLoadsOfTheirHierarchyRecords) {
  std::map<int, std::vector<FemRecord>> carried;
  for (const bool placements : {false, true}) {
    SCOPED_TRACE(placements);
    write_results();
    write_hierarchy(placements);
    spit("stru.inp", "&STRU_PARAMETERS GRIPRE = 'out', FILPRE = 'hull', ISEANA = 5, LFORM = T, NTNK = 0 /\n");
    ASSERT_EQ(solver::test::run_program(KELVO_STRU_PROGRAM, {"/INPUT=stru"}), 0);
    for (int type : {10, 20}) {
      std::vector<FemRecord> recs;
      for (const FemRecord& r : fem_records("hullL" + std::to_string(type) + ".FEM"))
        if (r.name != "DATE") recs.push_back(r);  // the date and time of the run
      ASSERT_GT(recs.size(), 3U) << type;
      if (!placements) {
        carried[type] = recs;
        continue;
      }
      ASSERT_EQ(recs.size(), carried[type].size()) << type;
      for (std::size_t i = 0; i < recs.size(); ++i) {
        EXPECT_EQ(recs[i].name, carried[type][i].name) << type << " " << i;
        EXPECT_EQ(recs[i].values, carried[type][i].values) << type << " " << i << " " << recs[i].name;
      }
    }
    for (int type : {10, 20}) std::filesystem::remove("hullL" + std::to_string(type) + ".FEM");
  }
}

// A prefix that names no model: the error exit with flag -2, a failed run, no temporary
// database left.
TEST_F(WholeProgram, AModelThatCannotBeOpenedEndsTheRunWithItsFlag) {
  write_results();
  spit("stru.inp", "&STRU_PARAMETERS GRIPRE = 'out', FILPRE = 'nomodel', NTNK = 0 /\n");
  EXPECT_EQ(solver::test::run_program(KELVO_STRU_PROGRAM, {"/INPUT=stru"}), 1);
  EXPECT_TRUE(listing_has("stru.LIS", "ERROR FROM OPENING KTN MODEL DATABASES"));
  EXPECT_TRUE(listing_has("stru.LIS", " *** ERROR RETURN FROM TOVRE"));
  EXPECT_TRUE(listing_has("stru.LIS", "     ERROR FLAG =         -2"));
  EXPECT_FALSE(listing_has("stru.LIS", "FINISHED: SUCCESS"));
  EXPECT_FALSE(fs::exists("TMPP1.KTN"));
}

// Tanks at rest: a bottom shell at z = -0.5 and a top shell at z = 0.5 (x in [1, 2], y in
// [0, 1]) carrying the tank load cases lc_bottom and lc_top, density 1000. The zero-pressure
// point is corner 8 of the box, on the top, unless ZERUSR gives one; with ISTATIC 0 the
// still-water part is left out.
TEST_F(WholeProgram, TanksAtRest) {
  struct Case {
    const char* what;
    int lc_bottom, lc_top;
    std::string items;
    double bottom_head, top_head;   // the liquid's head over each face
    const char* order;              // the tank listed first
  };
  const std::vector<Case> cases = {
      {"a box tank: rho_t g h at depth h", 2, 2, "ISTATIC = 1", 1.0, 0.0, "Tank load case No.   2:"},
      {"ISTATIC 0: no still-water pressure", 2, 2, "ISTATIC = 0", 0.0, 0.0, "Tank load case No.   2:"},
      {"ZERUSR: the given zero-pressure point", 2, 2, "NZERPT = 1, ZERUSR = 2, ZEROPT = 1.0, 1.0, 1.5", 2.0, 1.0,
       "The zero pressure reference point, given as input, is:"},
      {"two tanks met in the order 7, 5", 7, 5, "ISTATIC = 1", 0.0, 0.0, "Tank load case No.   7:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SolverRun s;
    s.motion = true;
    s.motion_values = {0, 0, 0, 0, 0, 0};
    s.npan = kPanels;
    s.times = {0.0f, 0.5f, 1.0f};
    s.write();
    spit("snaps.inp", "&SNAPSHOT_DATA FILE = 'run.inp', PREFIX = 'out', TSTART = 0, TLAST = 1.0, "
                      "DELT = 0.5, NSTEP = 2 /\n");
    ASSERT_EQ(run_main({}).stop, -1);
    scale_inputs("out", "IRESTYP = 1", 1, 1);
    write_tank_model(c.lc_bottom, c.lc_top);
    spit("stru.inp", "&STRU_PARAMETERS GRIPRE = 'out', FILPRE = 'tank', LFORM = T, NTNK = 2, TNKNUM = 2, 5, "
                     "RHOTAN = 1000.0, 1000.0, " + c.items + " /\n");
    EXPECT_EQ(solver::test::run_program(KELVO_STRU_PROGRAM, {}), 0);
    EXPECT_TRUE(listing_has("stru.LIS", "FINISHED: SUCCESS"));
    EXPECT_TRUE(listing_has("stru.LIS", c.order));
    std::map<std::pair<int, int>, double> p;   // (load case, element) -> value at the first node
    for (const FemRecord& rec : fem_records("tankL1.FEM"))
      if (rec.name == "BEUSLO") p[{static_cast<int>(rec.values[0]), static_cast<int>(rec.values[4])}] = rec.values[8];
    if (c.lc_bottom == 7) {
      // tank 7 has no density: the warning, and only tank 5 (a single face, its own top) loaded
      EXPECT_TRUE(listing_has("stru.LIS", "No tank-identification number of the input matches property load    7"));
      ASSERT_EQ(p.size(), 3U);
      for (int j = 1; j <= 3; ++j) {
        const double top = p[{j, 2}];
        EXPECT_NEAR(top, 0.0, 1e-6);
      }
      const std::vector<std::string> lines = database::testing::file_lines("stru.LIS");
      const auto at = [&](const std::string& text) {
        for (std::size_t i = 0; i < lines.size(); ++i)
          if (lines[i].find(text) != std::string::npos) return i;
        return lines.size();
      };
      EXPECT_LT(at("Tank load case No.   7:"), at("Tank load case No.   5:")) << "the list in file order";
      continue;
    }
    ASSERT_EQ(p.size(), 6U) << "both faces at every instant";
    const double rho_g = 1000.0 * 9.81;
    for (int j = 1; j <= 3; ++j) {
      const double bottom = p[{j, 1}], top = p[{j, 2}];
      EXPECT_NEAR(std::abs(bottom), rho_g * c.bottom_head, 1e-3 * rho_g) << "the bottom, instant " << j;
      EXPECT_NEAR(std::abs(top), rho_g * c.top_head, 1e-3 * rho_g) << "the top, instant " << j;
    }
  }
}

// More tank load cases than the tank tables hold: an error, a failed run.
TEST_F(WholeProgram, MoreThanAHundredTanksAreRefused) {
  write_results();
  start_database();
  std::vector<Record> r = {{"IDENT", {5, 1, 1, 0, 0}}};
  for (int n = 1; n <= 4; ++n) {
    r.push_back({"GNODE", {5, float(n), float(n), 6, 123456}});
    r.push_back({"GCOORD", {5, float(n), float(n == 2 || n == 3), float(n >= 3), -0.5f}});
  }
  r.push_back({"GELMNT1", {9, 1, 1, 24, 0, 1, 2, 3, 4}});
  for (int lc = 2; lc <= 102; ++lc) r.push_back({"BEUSLO", {13, float(lc), 3, 0, 0, 1, 1, 0, 1, -1, 0, 0, 0}});
  r.push_back({"IEND", {0, 0, 0, 0}});
  write_file("manyT1.FEM", r);
  stop_database();
  spit("stru.inp", "&STRU_PARAMETERS GRIPRE = 'out', FILPRE = 'many', LFORM = T /\n");
  EXPECT_EQ(solver::test::run_program(KELVO_STRU_PROGRAM, {}), 1);
  EXPECT_TRUE(listing_has("stru.LIS", "ERROR: The structural model has more than 100 tank load cases"));
  EXPECT_TRUE(ends_with_lines("stru.LIS", {" This transfer of tank pressures is terminated",
                                           " due to lack of available memory resources",
                                           " The requested number of variables is:  1800", "",
                                           " *** ERROR RETURN FROM TOVRE", "     ERROR FLAG =         -3"}))
      << tail_of("stru.LIS");
  EXPECT_TRUE(listing_has("stru.LIS", "     ERROR FLAG =         -3"));
  EXPECT_FALSE(listing_has("stru.LIS", "FINISHED: SUCCESS"));
}

// Damaged inputs of a time-domain run: each fails with exit status 1, a line that names the
// file and the cause, and no output file under its name or its working name; an older load
// file stays as it was.
TEST_F(WholeProgram, DamagedInputsFailNamingTheFileAndLeaveNoOutput) {
  struct Case {
    const char* what;
    std::function<void()> damage;           // after the results, the model and stru.inp are written
    std::vector<std::string> last_lines;    // parts of the listing's last lines
  };
  const bool full = fs::exists("/dev/full");
  const Case cases[] = {
      {"no input file", [] { fs::remove("stru.inp"); },
       {" ERROR: Unable to open rundata file",
        "        stru.inp (the key /INPUT=stru): No such file or directory"}},
      {"no solver input beside the result file", [] { fs::remove("outsolve.inp"); },
       {" ERROR: Unable to open inp-file for dataset no. outsolve.inp",
        "Cannot open file 'outsolve.inp': No such file or directory: the time-domain results of <GRIPRE>G1.KTF are "
        "read with the solver's input <GRIPRE>solve.inp and the snapshot input <GRIPRE>snapshots.inp"}},
      {"SC_LEN NaN", [] { spit("outsnapshots.inp", "&SNAPSHOT_DATA SC_LEN = NaN /\n"); },
       {"ERROR: SC_LEN =              NaN in outsnapshots.inp: a scale must be a positive finite number"}},
      {"SC_MAS 0", [] { spit("outsnapshots.inp", "&SNAPSHOT_DATA SC_MAS = 0 /\n"); },
       {"ERROR: SC_MAS =   0.00000000     in outsnapshots.inp: a scale must be a positive finite number"}},
      {"no model", [] { spit("stru.inp", "&STRU_PARAMETERS GRIPRE = 'out', FILPRE = 'nomodel', NTNK = 0 /\n"); },
       {" *** ERROR RETURN FROM TOVRE", "     ERROR FLAG =         -2",
        "ERROR: The structural model nomodelT1.FEM (FILPRE and ISEANA) cannot be opened: No such file"}},
      {"a full disk at the load file", [] { fs::create_symlink("/dev/full", "hullL1.FEM.part"); },
       {"*** ERROR IN ROUTINE LFVOLU. IERR = -5", "ERROR WRITING DATE-CARD ON FORMATTED UNIT  33",
        "LINO =   6 IER =608", "LOAD FILE hullL1.FEM: Write error: No space left on device", "",
        " *** ERROR RETURN FROM TOVRE", "     ERROR FLAG =         -3"}},
      {"a full disk at the load-case description", [] {
         spit("stru.inp", "&STRU_PARAMETERS GRIPRE = 'out', FILPRE = 'hull', LFORM = T, NTNK = 0, TSTART = 0, "
                          "TLAST = 1, DELT = 0.5, NSTEP = 2 /\n");
         fs::create_symlink("/dev/full", "hullS1.FEM.part");
       },
       {"ERROR: The load-case description hullS1.FEM cannot be written: Write error: No space left on device"}},
  };
  write_results();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (std::string(c.what).find("full disk") != std::string::npos && !full) continue;
    for (const char* f : {"hullL1.FEM.part", "hullS1.FEM.part", "hullS1.FEM", "stru.LIS"}) fs::remove(f);
    write_model();
    scale_inputs("out", "IRESTYP = 1", 1, 1);
    spit("stru.inp", "&STRU_PARAMETERS GRIPRE = 'out', FILPRE = 'hull', LFORM = T, NTNK = 0 /\n");
    spit("hullL1.FEM", "older run\n");
    c.damage();
    EXPECT_EQ(solver::test::run_program(KELVO_STRU_PROGRAM, {}), 1);
    EXPECT_TRUE(ends_with_lines("stru.LIS", c.last_lines)) << tail_of("stru.LIS");
    EXPECT_EQ(database::testing::file_lines("hullL1.FEM"), std::vector<std::string>{"older run"});
    for (const char* f : {"hullL1.FEM.part", "hullS1.FEM.part", "hullS1.FEM", "hullL1.FEM.bak"})
      EXPECT_FALSE(fs::exists(fs::symlink_status(f))) << f;
  }
}

// The element pressure loads of a load file that cannot be written whole (the process's
// file-size limit, under which the listing and the result database stay): most of the file is
// their records, and the first failed write is one of them: status -2 of the element loads
// with the file and the cause.
TEST_F(WholeProgram, ElementLoadsThatCannotBeWrittenEndTheRun) {
  // 1000 shells and 3 instants: some 650 kB of pressure records, under a limit of 500 kB (1000
  // blocks of 512 bytes in the shell), above what the database files need
  constexpr int kMany = 1000;
  write_results({}, kMany);
  write_model(kMany);
  spit("stru.inp", "&STRU_PARAMETERS GRIPRE = 'out', FILPRE = 'hull', LFORM = T, NTNK = 0 /\n");
  const int rc = std::system(("trap '' XFSZ; ulimit -f 1000; exec '" + std::string(KELVO_STRU_PROGRAM) +
                              "' < /dev/null > out.txt 2> err.txt").c_str());
  ASSERT_TRUE(WIFEXITED(rc));
  EXPECT_EQ(WEXITSTATUS(rc), 1);
  EXPECT_TRUE(ends_with_lines("stru.LIS", {"*** ERROR IN ROUTINE LFVOLU. IERR = -2", "ERROR RETURN FROM BEUDYN, IER =",
                                           "LOAD FILE hullL1.FEM: ", "", " *** ERROR RETURN FROM TOVRE",
                                           "     ERROR FLAG =         -3"}))
      << tail_of("stru.LIS");
  EXPECT_TRUE(listing_has("stru.LIS", std::strerror(EFBIG)));
  EXPECT_FALSE(fs::exists("hullL1.FEM.part"));
  EXPECT_FALSE(fs::exists("hullL1.FEM"));
}

// Shells 100 m above the panels match none: the load file is written without pressure loads,
// and the listing's last lines and stderr warn; with some shells off the panels, the count.
TEST_F(WholeProgram, ElementsWithoutAPanelAreWarnedAtTheEnd) {
  const struct {
    const char* what;
    float z;
    const char* warning;
  } cases[] = {
      {"all 100 m above", 100.0f,
       "WARNING: None of the 4 elements with pressure loads matched a panel of the wave-load model (DISTOL, ANGTOL): "
       "the load files hold no pressure loads"},
  };
  write_results();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write_model(kPanels, c.z);
    spit("stru.inp", "&STRU_PARAMETERS GRIPRE = 'out', FILPRE = 'hull', LFORM = T, NTNK = 0 /\n");
    EXPECT_EQ(run_with_stderr(""), 0);
    EXPECT_TRUE(ends_with_lines("stru.LIS", {c.warning, " FINISHED: SUCCESS"})) << tail_of("stru.LIS");
    const std::vector<std::string> err = database::testing::file_lines("err.txt");
    EXPECT_NE(std::find(err.begin(), err.end(), c.warning), err.end()) << tail_of("err.txt");
    int beuslo = 0;
    for (const FemRecord& r : fem_records("hullL1.FEM")) beuslo += r.name == "BEUSLO";
    EXPECT_EQ(beuslo, 0);
  }
  // the hierarchy: 2 of its 3 shells (type 10 twice, type 20 once) off the panels
  write_hierarchy();
  spit("stru.inp", "&STRU_PARAMETERS GRIPRE = 'out', FILPRE = 'hull', ISEANA = 5, LFORM = T, NTNK = 0 /\n");
  EXPECT_EQ(run_with_stderr(""), 0);
  const std::string some = "WARNING: 2 of the 3 elements with pressure loads matched no panel of the wave-load "
                           "model (DISTOL, ANGTOL): no pressure is transferred to them";
  EXPECT_TRUE(ends_with_lines("stru.LIS", {some, " FINISHED: SUCCESS"})) << tail_of("stru.LIS");
}

// The load-case description of time-domain results is written when NSTEP gives the time grid,
// and not without it.
TEST_F(WholeProgram, LoadCaseDescriptionOfTimeDomainResultsWithNstep) {
  write_results();
  write_model();
  for (const bool nstep : {true, false}) {
    SCOPED_TRACE(nstep ? "NSTEP 2" : "no NSTEP");
    fs::remove("hullS1.FEM");
    spit("stru.inp", std::string("&STRU_PARAMETERS GRIPRE = 'out', FILPRE = 'hull', LFORM = T, NTNK = 0") +
                         (nstep ? ", TSTART = 0, TLAST = 1, DELT = 0.5, NSTEP = 2" : "") + " /\n");
    EXPECT_EQ(solver::test::run_program(KELVO_STRU_PROGRAM, {}), 0);
    EXPECT_TRUE(fs::exists("hullL1.FEM"));
    ASSERT_EQ(fs::exists("hullS1.FEM"), nstep);
    if (nstep) {
      EXPECT_EQ(database::testing::file_lines("hullS1.FEM").back().substr(0, 4), "TILO");
    }
    EXPECT_FALSE(fs::exists("hullS1.FEM.part"));
    EXPECT_FALSE(fs::exists("hullL1.FEM.part"));
  }
}

// A frequency-domain result file without panels (a kelvo_fourier run whose solver runs wrote
// no panel pressures): the result reading fails, and the listing says why.
TEST_F(FrequencyDomainRun, AResultFileWithoutPanelsIsNamedWithTheCause) {
  write_fourier_file();
  strip_records("run_loadG1.KTF", {"W1PANEL", "W1PANPRE"});
  write_model();
  spit("stru.inp", "&STRU_PARAMETERS GRIPRE = 'run_load', FILPRE = 'hull', LFORM = T, NTNK = 0 /\n");
  EXPECT_EQ(solver::test::run_program(KELVO_STRU_PROGRAM, {}), 1);
  EXPECT_TRUE(ends_with_lines("stru.LIS", {" *** ERROR RETURN FROM TOVRE", "     ERROR FLAG =         -1",
                                           "ERROR: The result file run_loadG1.KTF cannot be read: it holds no panels "
                                           "(no W1PANEL record): it comes from a run without panel pressures"}))
      << tail_of("stru.LIS");
  EXPECT_FALSE(fs::exists("hullL1.FEM"));
}

// A NaN or Inf in the result file's pressures is refused before any load file is written.
TEST_F(FrequencyDomainRun, ANonFinitePressureInTheResultFileIsRefused) {
  for (const char* bad : {"NaN", "Infinity", "-Inf"}) {
    SCOPED_TRACE(bad);
    write_fourier_file();
    // the real part of the second panel's first pressure record
    std::string text;
    int seen = 0;
    bool replaced = false;
    for (std::string l : database::testing::file_lines("run_loadG1.KTF")) {
      const bool header = l.rfind("W1PANPRE", 0) == 0;
      if (header) ++seen;
      if (seen == 2 && !header && !replaced) {
        l.replace(l.size() - 32, 16, std::string(16 - std::string(bad).size(), ' ') + bad);
        replaced = true;
      }
      text += l + "\n";
    }
    ASSERT_TRUE(replaced) << "no second pressure record";
    spit("run_loadG1.KTF", text);
    write_model();
    spit("stru.inp", "&STRU_PARAMETERS GRIPRE = 'run_load', FILPRE = 'hull', LFORM = T, NTNK = 0 /\n");
    EXPECT_EQ(solver::test::run_program(KELVO_STRU_PROGRAM, {}), 1);
    EXPECT_TRUE(ends_with_lines("stru.LIS", {" *** ERROR RETURN FROM TOVRE", "     ERROR FLAG =         -1",
                                             " ERROR: The result file run_loadG1.KTF holds a value that is not finite "
                                             "(NaN or Inf) among its panel pressures (value 6 of 8)"}))
        << tail_of("stru.LIS");
    EXPECT_FALSE(fs::exists("hullL1.FEM"));
  }
}

}  // namespace
}  // namespace kelvo::stru::test
