// Prescribed motions: the forward-only record window, the readers of the own motion files, the
// workbench file and the wind-turbine files, and the ship track inside the window.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/fio.hpp"
#include "solver/motion/motion.hpp"
#include "solver/motion/prescribed_motion.hpp"
#include "solver/core/tests/solver_fixture.hpp"

namespace kelvo::solver {
namespace {

using test::InScratchDir;
using test::open_text;
using test::spit;

constexpr double kDeg = 0.017453292;  // the single-precision factor of the files

// ---- the record window on its own

// A source of records in memory: record r has the time times[r] and every value 10 r + mode.
struct MemorySource {
  std::vector<float> times;
  int reads = 0;
  bool spoil_failed_read = false;
  MOTION_RECORD_WINDOW* w = nullptr;
  bool operator()(float& t) {
    if (reads >= static_cast<int>(times.size())) {
      if (spoil_failed_read)
        for (auto& v : w->dis) v = -999.0f;
      return false;
    }
    for (std::size_t k = 0; k < w->dis.size(); ++k) {
      w->dis[k] = static_cast<float>(10 * reads) + static_cast<float>(k);
      w->vel[k] = 2.0f * w->dis[k];
      w->acc[k] = 3.0f * w->dis[k];
    }
    t = times[static_cast<std::size_t>(reads)];
    ++reads;
    return true;
  }
};

struct WindowCase {
  const char* name;
  std::vector<float> times;  // record times
  std::vector<float> steps;  // step times of the calls
  double expect_mode1;       // interpolated displacement of mode 1 after the last call
  int expect_reads;          // records read in all
  bool spoil = false;
};

TEST(PrescribedWindow, InterpolatesBetweenTheTwoRecordsAroundTheStepTime) {
  const WindowCase cases[] = {
      {"on a record", {0, 1, 2, 3}, {2.0f}, 20.0, 3},
      {"halfway", {0, 1, 2, 3}, {1.5f}, 15.0, 3},
      {"quarter", {0, 1, 2, 3}, {0.25f}, 2.5, 2},
      {"before the first record", {1, 2, 3}, {0.5f}, 0.0, 1},
      {"twice the same time", {0, 1, 2, 3}, {1.5f, 1.5f}, 15.0, 3},
      {"well after the first record", {0, 1, 2, 3, 4, 5}, {4.5f}, 45.0, 6},
      {"two records at one time", {0, 1, 1, 2}, {1.0f}, 10.0, 2},
      {"past two records at one time", {0, 1, 1, 2}, {0.5f, 1.5f}, 25.0, 4},
      {"beyond the last record", {0, 1}, {0.5f, 3.0f}, 10.0, 2},
      {"failed read that spoils the record", {0, 1}, {0.5f, 3.0f}, 10.0, 2, true},
  };
  for (const auto& c : cases) {
    MOTION_RECORD_WINDOW w;
    MemorySource src{c.times, 0, c.spoil, &w};
    for (float t : c.steps) advance_window(w, 2, t, 1.0f, [&](float& tt) { return src(tt); });
    EXPECT_NEAR(w.dis_i[1], c.expect_mode1 + 1.0, 1e-5) << c.name;
    EXPECT_NEAR(w.vel_i[0], 2.0 * c.expect_mode1, 1e-5) << c.name;
    EXPECT_NEAR(w.acc_i[0], 3.0 * c.expect_mode1, 1e-5) << c.name;
    EXPECT_EQ(src.reads, c.expect_reads) << c.name;
    EXPECT_TRUE(std::isfinite(w.dis_i[0])) << c.name;
  }
}

// The window's bounds hold the step times that reach them in single precision: it dt against a
// bound scaled from seconds, both of L = 100 m, g = 9.81 m/s^2; a step more is outside, and the
// default end (-1) opens no window.
TEST(PrescribedWindow, BoundsHoldTheStepsThatReachThemInSinglePrecision) {
  const float s = std::sqrt(9.81f / 100.0f), dt = 0.1f * s;
  struct Case {
    int it;
    float start, end;  // seconds
    bool inside;
  };
  const Case cases[] = {{10, 0.0f, 1.0f, true},   {11, 0.0f, 1.0f, false}, {5, 0.5f, 2.0f, true},
                        {4, 0.5f, 2.0f, false},   {6, 0.0f, 0.6f, true},   {7, 0.0f, 0.6f, false},
                        {1000, 0.0f, 100.0f, true}, {1001, 0.0f, 100.0f, false}, {1, 0.0f, -1.0f, false}};
  int passed_plainly = 0;
  for (const Case& c : cases) {
    const float t = static_cast<float>(c.it) * dt, start = c.start * s, end = c.end * s;
    EXPECT_EQ(in_window(t, start, end), c.inside) << "it = " << c.it;
    if (c.inside && start <= t && t <= end) ++passed_plainly;
  }
  // the plain comparison misses a bound that the step time passes by a unit in the last place
  EXPECT_LT(passed_plainly, 5);
}

TEST(PrescribedWindow, FirstCallSetsThePreviousRecordOneSecondEarlier) {
  MOTION_RECORD_WINDOW w;
  MemorySource src{{5.0f, 6.0f}, 0, false, &w};
  advance_window(w, 1, 2.0f, 0.25f, [&](float& t) { return src(t); });
  EXPECT_FALSE(w.first_call);
  EXPECT_FLOAT_EQ(w.t_cur, 5.0f);
  EXPECT_FLOAT_EQ(w.t_prev, 4.75f);
  EXPECT_EQ(w.dis_i[0], 0.0f);
}

// ---- attitude matrices and the track

TEST(PrescribedAttitudeMatrices, TurnBodyAxesAndInvertTheRateMatrix) {
  const double phi = 0.3, th = -0.2, psi = 1.1;
  const PrescribedAttitude a = prescribed_attitude(true, float(phi), float(th), float(psi));
  // R = Rz(psi) Ry(theta) Rx(phi), in double precision
  const double cf = std::cos(phi), sf = std::sin(phi), ct = std::cos(th), st = std::sin(th), cp = std::cos(psi),
               sp = std::sin(psi);
  const double Rz[3][3] = {{cp, -sp, 0}, {sp, cp, 0}, {0, 0, 1}};
  const double Ry[3][3] = {{ct, 0, st}, {0, 1, 0}, {-st, 0, ct}};
  const double Rx[3][3] = {{1, 0, 0}, {0, cf, -sf}, {0, sf, cf}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double r = 0, te = 0;
      for (int k = 0; k < 3; ++k)
        for (int l = 0; l < 3; ++l) r += Rz[i][k] * Ry[k][l] * Rx[l][j];
      for (int k = 0; k < 3; ++k) te += double(a.T[i][k]) * double(a.E[k][j]);
      EXPECT_NEAR(a.R[i][j], r, 1e-6) << i << j;
      EXPECT_NEAR(te, i == j ? 1.0 : 0.0, 1e-6) << i << j;
    }
  // Edot against a central difference of E along the rates
  const float rates[3] = {0.4f, -0.7f, 0.2f};
  float Ed[3][3];
  a.edot(rates, Ed);
  const double e = 1e-3;
  const PrescribedAttitude p = prescribed_attitude(true, float(phi + e * rates[0]), float(th + e * rates[1]),
                                                   float(psi + e * rates[2]));
  const PrescribedAttitude m = prescribed_attitude(true, float(phi - e * rates[0]), float(th - e * rates[1]),
                                                   float(psi - e * rates[2]));
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      EXPECT_NEAR(Ed[i][j], (double(p.E[i][j]) - double(m.E[i][j])) / (2 * e), 2e-3) << i << j;
  // option off: identities, and Edot keeps its small-angle entries
  const PrescribedAttitude off = prescribed_attitude(false, 0.5f, 0.5f, 0.5f);
  off.edot(rates, Ed);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(off.R[i][j], i == j ? 1.0f : 0.0f);
  EXPECT_FLOAT_EQ(Ed[0][2], -rates[1]);
  EXPECT_FLOAT_EQ(Ed[1][2], rates[0]);
  EXPECT_FLOAT_EQ(Ed[2][1], -rates[0]);
  EXPECT_EQ(Ed[1][1], 0.0f);
}

TEST(PrescribedTrack, OffFollowsTheSpeedOnStepsAlongTheYaw) {
  MotionHistories h;
  h.allocate(6);
  for (int l = 1; l <= 4; ++l) h.sdis(l, 6) = 0.5f;
  h.x0tvg(4) = 2.0f;
  h.y0tvg(4) = 1.0f;
  step_prescribed_track(false, 3.0f, 0.1f, 0.8f, h);
  EXPECT_FLOAT_EQ(h.x0tvg(5), 2.4f);
  EXPECT_EQ(h.y0tvg(5), 0.0f);
  // a steady yaw: the weights sum to 24, so one step of dt U along the heading
  step_prescribed_track(true, 3.0f, 0.1f, 0.8f, h);
  EXPECT_NEAR(h.x0tvg(5), 2.0 + 0.08 * std::cos(0.5), 1e-6);
  EXPECT_NEAR(h.y0tvg(5), 1.0 + 0.08 * std::sin(0.5), 1e-6);
}

// ---- the own motion files

struct OwnFiles : InScratchDir {
  MotionHistories h;
  PrescribedMotionContext c;
  void SetUp() override {
    InScratchDir::SetUp();
    reset_prescribed_motion();
    h.allocate(6);
    c.h = &h;
    c.units[0] = 41, c.units[1] = 42, c.units[2] = 43;
  }
  void TearDown() override {
    for (int u : c.units) (void)fio::CLOSE(u);
    InScratchDir::TearDown();
  }
  // Writes the three files, each with its header and the given record lines, and opens them.
  void write(const std::vector<std::string>& dis, const std::vector<std::string>& vel,
             const std::vector<std::string>& acc) {
    const char* names[3] = {"run.mot", "run.mot_vel", "run.mot_acc"};
    const std::vector<std::string>* recs[3] = {&dis, &vel, &acc};
    for (int f = 0; f < 3; ++f) {
      std::string text = "header one\nheader two\nheader three\n";
      for (const auto& r : *recs[f]) text += r + "\n";
      spit(names[f], text);
      ASSERT_EQ(open_text(c.units[f], names[f], true), 0);
    }
  }
};

TEST_F(OwnFiles, RollOfTenDegreesMovesTheOriginByTheRotationOfThePoint) {
  struct Case {
    int ilin;
    double sway, heave;
  };
  const double r = 10.0 * kDeg;
  const Case cases[] = {{3, std::sin(r), 1.0 - std::cos(r)}, {0, r, 0.0}, {1, r, 0.0}};
  const std::vector<std::string> zero = {"0 0 0 0 0 0 0 0", "1 0 0 0 0 0 0 0"};
  for (const auto& k : cases) {
    reset_prescribed_motion();
    write({"0 0 0 0 10 0 0 0", "1 0 0 0 10 0 0 0"}, zero, zero);
    c.ILIN = k.ilin;
    c.ZMTN = 1.0f;
    c.it = 6;
    c.t = 0.5f;
    PRESCRIBED_MOTION_FILE(c);
    EXPECT_NEAR(h.sdis(5, 2), k.sway, 1e-6) << k.ilin;
    EXPECT_NEAR(h.sdis(5, 3), k.heave, 1e-6) << k.ilin;
    EXPECT_NEAR(h.sdis(5, 4), r, 1e-7) << k.ilin;
    EXPECT_EQ(h.sdis(5, 1), 0.0f) << k.ilin;
    for (int u : c.units) (void)fio::CLOSE(u);
  }
  // the values the Part names
  EXPECT_NEAR(std::sin(r), 0.17365, 5e-6);
  EXPECT_NEAR(1.0 - std::cos(r), 0.01519, 5e-6);
}

TEST_F(OwnFiles, YawFromPlusToMinus179DegreesPassesThroughZero) {
  const std::vector<std::string> zero = {"0 0 0 0 0 0 0 0", "1 0 0 0 0 0 0 0"};
  write({"0 0 0 0 0 0 179 0", "1 0 0 0 0 0 -179 0"}, zero, zero);
  c.t = 0.5f;
  PRESCRIBED_MOTION_FILE(c);
  EXPECT_NEAR(h.sdis(5, 6), 0.0, 1e-6);
}

TEST_F(OwnFiles, UnitsRecordsOverLinesAndTheTransferOfRatesAndAccelerations) {
  // L = 4 m, g = 9 m/s^2: one second is 1.5 solver time units.
  c.ALENGTH = 4.0f;
  c.GRAV = 9.0f;
  c.ILIN = 3;
  c.XMTN = 0.5f, c.YMTN = -0.25f, c.ZMTN = 0.75f;
  c.SPEEDX = 0;
  c.REFSPEEDX = 0.1f;
  c.REFSPEEDY = -0.2f;
  // The second displacement record runs over two lines; the first has extra numbers that are lost.
  write({"2.0, 4 8 -2 0 0 0 0.3 99 98", "4.0 4 8 -2", "0 0 0 0.3"},
        {"2.0 6 0 3 0 0 20 0", "4.0 6 0 3 0 0 20 0"},
        {"2.0 9 18 0 10 0 0 0", "4.0 9 18 0 10 0 0 0"});
  c.t = 4.5f;  // 3 s: halfway between the records, which agree
  PRESCRIBED_MOTION_FILE(c);
  const double L = 4, g = 9, sg = std::sqrt(g * L), tr = std::sqrt(L / g);
  const double rm[3] = {0.5, -0.25, 0.75};
  EXPECT_NEAR(h.sdis(5, 1), 1.0 + 4.5 * 0.1, 1e-6);
  EXPECT_NEAR(h.sdis(5, 2), 2.0 - 4.5 * 0.2, 1e-6);
  EXPECT_NEAR(h.sdis(5, 3), -0.5, 1e-6);
  const double w[3] = {0, 0, 20 * kDeg * tr};
  const double v[3] = {6 / sg, 0, 3 / sg};
  const double wxr[3] = {w[1] * rm[2] - w[2] * rm[1], w[2] * rm[0] - w[0] * rm[2], w[0] * rm[1] - w[1] * rm[0]};
  const double wwxr[3] = {w[1] * wxr[2] - w[2] * wxr[1], w[2] * wxr[0] - w[0] * wxr[2],
                          w[0] * wxr[1] - w[1] * wxr[0]};
  const double a[3] = {9 / g, 18 / g, 0}, al[3] = {10 * kDeg * L / g, 0, 0};
  const double axr[3] = {al[1] * rm[2] - al[2] * rm[1], al[2] * rm[0] - al[0] * rm[2],
                         al[0] * rm[1] - al[1] * rm[0]};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(h.svel(5, i + 1), v[i] - wxr[i], 1e-6) << i;
    EXPECT_NEAR(h.svel(5, i + 4), w[i], 1e-6) << i;
    EXPECT_NEAR(h.sacc(5, i + 1), a[i] - axr[i] - wwxr[i], 1e-6) << i;
    EXPECT_NEAR(h.sacc(5, i + 4), al[i], 1e-6) << i;
    // no angles: earth rates equal the body velocities
    EXPECT_NEAR(h.sdisdot(5, i + 1), h.svel(5, i + 1), 1e-7) << i;
  }
}

// ---- the workbench file

struct TaviFile : OwnFiles {};

TEST_F(TaviFile, SteadyYawTurnsEarthAccelerationsIntoBodyAxes) {
  c.ALENGTH = 2.0f;
  c.GRAV = 8.0f;
  // time, 6 displacements, 6 velocities, 6 accelerations; the second record over two lines
  spit("ship.tavi",
       "0 2 0 0 0 0 90 1 0 0 0 0 0 1 0 0 0 0 0\n"
       "10 2 0 0 0 0 90\n 1 0 0 0 0 0 1 0 0 0 0 0\n");
  ASSERT_EQ(open_text(c.units[0], "ship.tavi", true), 0);
  c.t = 4.0f;
  PRESCRIBED_MOTION_TAVI(c, 1);
  EXPECT_NEAR(h.sdis(5, 1), 1.0, 1e-6);  // L metres
  EXPECT_NEAR(h.sdis(5, 6), 90 * kDeg, 1e-6);
  EXPECT_NEAR(h.sacc(5, 1), 0.0, 1e-6);
  EXPECT_NEAR(h.sacc(5, 2), -1.0 / 8.0, 1e-6);
  EXPECT_NEAR(h.svel(5, 1), 1.0 / 4.0, 1e-6);  // body velocity as read
  EXPECT_NEAR(h.sdisdot(5, 2), 1.0 / 4.0, 1e-6);  // along the earth y axis
}

TEST_F(TaviFile, WithoutTransformationRatesAddTheProductTerms) {
  c.SPEEDX = 0.5f;
  h.sdisint(5, 6) = 0.2f;
  spit("ship.tavi",
       "0 0 0 0 0 0 0 0 0 0 2 3 5 0 0 0 0 0 0\n"
       "1 0 0 0 0 0 0 0 0 0 2 3 5 0 0 0 0 0 0\n");
  ASSERT_EQ(open_text(c.units[0], "ship.tavi", true), 0);
  c.t = 0.5f;
  PRESCRIBED_MOTION_TAVI(c, 0);
  const double p = 2, q = 3, r = 5;
  EXPECT_NEAR(h.sacc(5, 4), kDeg * (-q * r) * kDeg, 1e-7);
  EXPECT_NEAR(h.sacc(5, 5), kDeg * (p * r) * kDeg, 1e-7);
  EXPECT_NEAR(h.sacc(5, 6), kDeg * (-p * q) * kDeg, 1e-7);
  EXPECT_NEAR(h.sdis(5, 2), -0.5 * 0.2, 1e-7);
  EXPECT_NEAR(h.x0tvg(5), 0.25, 1e-7);
}

// ---- the wind-turbine files

struct VantorFiles : OwnFiles {
  VantorMotionFiles f;
  // Three stream files of `records` records of `nodes` blocks; value(file, record, node, j).
  template <class V>
  void write_stream(int records, int nodes, V value) {
    const char* names[3] = {"wt.$78", "wt.$79", "wt.$80"};
    for (int k = 0; k < 3; ++k) {
      std::ofstream o(names[k], std::ios::binary);
      for (int r = 0; r < records; ++r)
        for (int n = 1; n <= nodes; ++n)
          for (int j = 0; j < 6; ++j) {
            const float v = value(k, r, n, j);
            o.write(reinterpret_cast<const char*>(&v), 4);
          }
      o.close();
      fio::OpenSpec s;
      s.file = names[k];
      s.status = "OLD";
      s.action = "READ";
      s.access = "STREAM";
      s.form = "UNFORMATTED";
      ASSERT_EQ(fio::OPEN(c.units[k], s), 0);
      f.units[k] = c.units[k];
    }
    f.nodes = nodes;
  }
};

TEST_F(VantorFiles, RecordTimesFollowTheHeaderAndOnlyNodeOneDrivesTheBody) {
  f.tmin = 10.0f;
  f.tstep = 0.05f;
  for (const int nodes : {1, 3}) {
    reset_prescribed_motion();
    write_stream(60, nodes, [](int k, int r, int n, int j) {
      return n == 1 ? float(r) + 0.01f * float(k) + (j == 0 ? 0.0f : 100.0f) : -1000.0f;
    });
    c.t = 12.0f;  // record 40 (L = g = 1)
    PRESCRIBED_MOTION_VANTOR(c, f, 0);
    EXPECT_NEAR(h.sdis(5, 1), 40.0, 1e-4) << nodes;
    EXPECT_NEAR(h.sdisdot(5, 1), 40.01, 1e-4) << nodes;
    EXPECT_NEAR(h.sdisddot(5, 1), 40.02, 1e-4) << nodes;
    EXPECT_EQ(prescribed_motion.vantor.next_record, 41) << nodes;
    // the next step lies halfway to record 41
    c.t = 12.025f;
    PRESCRIBED_MOTION_VANTOR(c, f, 0);
    EXPECT_NEAR(h.sdis(5, 1), 40.5, 2e-3) << nodes;
    for (int u : c.units) (void)fio::CLOSE(u);
  }
}

TEST_F(VantorFiles, SmallAngleTransferOfARollAboutTheNode) {
  f.r_v[2] = 1.0f;
  write_stream(2, 1, [](int k, int, int, int j) {
    if (k == 0) return j == 2 ? 1.0f : (j == 3 ? 0.1f : 0.0f);
    if (k == 1) return j == 3 ? 0.2f : (j == 1 ? 0.3f : 0.0f);
    return 0.0f;
  });
  c.t = 0.0f;
  PRESCRIBED_MOTION_VANTOR(c, f, 0);
  EXPECT_NEAR(h.sdis(5, 2), 0.1, 1e-7);
  EXPECT_NEAR(h.sdis(5, 3), 0.0, 1e-7);
  EXPECT_NEAR(h.sdis(5, 4), 0.1, 1e-7);
  // earth rate of the origin: v - theta_dot x r_v = (0, 0.3 + 0.2, 0)
  EXPECT_NEAR(h.sdisdot(5, 2), 0.5, 1e-7);
  for (int k = 1; k <= 6; ++k) EXPECT_FLOAT_EQ(h.svel(5, k), h.sdisdot(5, k)) << k;
  // with the rotation on, the exact rotation of the node location
  reset_prescribed_motion();
  for (int u : c.units) (void)fio::REWIND(u);
  PRESCRIBED_MOTION_VANTOR(c, f, 1);
  EXPECT_NEAR(h.sdis(5, 2), std::sin(0.1), 1e-6);
  EXPECT_NEAR(h.sdis(5, 3), 1.0 - std::cos(0.1), 1e-6);
}

// ---- the motion step inside the window

TEST_F(OwnFiles, MotionStepReadsOncePerStepInsideTheWindow) {
  const std::vector<std::string> zero = {"0 0 0 0 0 0 0 0", "10 0 0 0 0 0 0 0"};
  write({"0 0 0 1 0 0 0 0", "10 0 0 11 0 0 0 0"}, zero, zero);
  MotionModel m;
  MotionInputs in;
  in.FILEPMOT = "run";
  in.TPRESCRIBE_START = 1.0f;
  in.TPRESCRIBE = 9.0f;
  in.free_motion = 0;
  in.MODE = -1;
  int calls = 0;
  VantorMotionFiles vf;
  in.read_prescribed = [&](int source) {
    ++calls;
    read_prescribed_source(source, c, vf, 0);
  };
  BodyAttitude att(6);
  constexpr double kHeld = 0.25, kUntouched = -1.0;
  h.sdis(4, 3) = float(kHeld);
  struct Case {
    int it, pass;
    float t;
    double heave;  // level 5 after the pass
    bool reads;
  };
  const Case cases[] = {{5, 1, 5.0f, kHeld, false},      {6, 1, 5.0f, 6.0, true},        {6, 2, 5.5f, kUntouched, false},
                        {7, 1, 9.5f, kHeld, false},      {7, 1, 0.5f, kHeld, false},     {8, 1, 7.5f, 8.5, true}};
  int expected_calls = 0;
  for (const auto& k : cases) {
    h.sdis(5, 3) = float(kUntouched);
    MotionRunControl rc;
    rc.it = k.it, rc.pass = k.pass, rc.t = k.t;
    c.t = k.t;
    c.it = k.it;
    MOTION(m, rc, in, h, att);
    if (k.reads) ++expected_calls;
    EXPECT_NEAR(h.sdis(5, 3), k.heave, 1e-5) << k.it << " " << k.pass << " " << k.t;
    EXPECT_EQ(calls, expected_calls) << k.it << " " << k.pass;
  }
}

}  // namespace
}  // namespace kelvo::solver
