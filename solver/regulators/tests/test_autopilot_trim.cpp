// The adaptive trim: log counts, the navigation log (round trip, comments, empty file, check
// sum, missing columns), the position log, the parabola-chain fit, the rudder update and a run
// of the pilot in mode 3.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "input/detail.hpp"
#include "solver/regulators/autopilot.hpp"
#include "solver/regulators/tests/autopilot_fixture.hpp"

namespace kelvo::solver {
namespace {

using input::detail::assign_text;

class Trim : public test::PilotTest {
 protected:
  void SetUp() override {
    PilotTest::SetUp();
    items.MODE_PILOT = 3;
    items.IRUD = 1;
    items.RUD_CL(1) = 2.0f, items.RUD_AR(1) = 0.01f, items.RUD_XR(1) = -0.5f;
    // A window of 10 steps logged every 3 steps gives 3 entries per interval, the smallest number
    // that init_poslog accepts.
    items.TPILOT = 10 * items.TSTEP, items.TPOSLOG = 3 * items.TSTEP;
    items.SPEEDX = 0.3f;
    items.ANGLE_DELTA = 0.05f, items.DRIFT_ACCEPT = 0.5f, items.YAW_ACCEPT = 0.05f, items.TDRIFT = 20.0f;
    assign_text(items.FILE_NAV, "0");
    assign_text(items.FILE_DRIFT, "0");
  }
  // Runs the trim's start alone, without the rest of INIT_PILOT, on a module owned by the caller.
  // That lets one test start several runs on the same navigation log.
  void init(AutopilotModule& a) {
    InitPoslogContext c(items, 6);
    c.mass = &mass;
    init_poslog(c, a);
  }
  FArray<float, 2> mass{6, 6};
};

TEST_F(Trim, LogCountsAndExperimentStore) {
  struct Case {
    float pilot, poslog, tmax;  // in steps
    int Nl, Na, nlog, records;
  };
  // Nl is the logging distance in steps, at least 1, and Na is the window cut to a multiple of it:
  // 10 and 3 give 9. The log spans three intervals plus one entry, so nlog = 3 * 9 / 3 + 1 = 10,
  // or 31 for Na = 10 and Nl = 1. The store holds TMAX / Na + 1 records, here 100 / 9 + 1 = 12.
  const Case cases[] = {{10, 3, 100, 3, 9, 10, 12},
                        {10, 0.5f, 100, 1, 10, 31, 11},
                        {12, 4, 100, 4, 12, 10, 9},
                        {10, 3, 1000, 3, 9, 10, 112}};  // one record per interval: 111 are stored
  for (const Case& cs : cases) {
    for (const char* nav : {"0", "new.nav"}) {
      // Without this the second and later cases would find the log of the case before and read it
      // instead of starting a new one.
      std::filesystem::remove("new.nav");
      items.TPILOT = cs.pilot * items.TSTEP, items.TPOSLOG = cs.poslog * items.TSTEP, items.TMAX = cs.tmax * items.TSTEP;
      assign_text(items.FILE_NAV, nav);
      AutopilotModule a;
      init(a);
      EXPECT_EQ(a.poslog.Nl, cs.Nl);
      EXPECT_EQ(a.poslog.Na, cs.Na);
      EXPECT_EQ(a.poslog.nlog, cs.nlog);
      EXPECT_EQ(a.poslog.tlog.size(), static_cast<std::size_t>(cs.nlog));
      EXPECT_EQ(a.lmot.exp.extent(2), cs.records) << nav;
      EXPECT_EQ(a.lmot.nexp, 0);
      (void)fio::CLOSE(a.nav_unit);
    }
  }
}

TEST_F(Trim, UpdateDivisorsMustBePositive) {
  // One item at a time is set to zero while the other three keep their valid values, so each
  // refusal belongs to that item. The old value is put back before the next turn.
  for (float* item : {&items.ANGLE_DELTA, &items.DRIFT_ACCEPT, &items.YAW_ACCEPT, &items.TDRIFT}) {
    const float keep = *item;
    *item = 0.0f;
    AutopilotModule a;
    EXPECT_EQ(test::run_with_listing("listing.txt", [&] { init(a); }), 0);
    EXPECT_NE(test::slurp("listing.txt").find("must be positive for MODE_PILOT = 3"), std::string::npos);
    *item = keep;
  }
}

TEST_F(Trim, TooFewLogEntriesPerIntervalAreRefused) {
  // The whole-number ratios are 5 / 3 = 1, 6 / 3 = 2 and 2 / 1 = 2, each below the 3 entries
  // needed. The case 6 and 3 divides evenly, so the count itself is refused and not a remainder.
  for (const auto& [pilot, poslog] : {std::pair{5.0f, 3.0f}, std::pair{6.0f, 3.0f}, std::pair{2.0f, 1.0f}}) {
    items.TPILOT = pilot * items.TSTEP, items.TPOSLOG = poslog * items.TSTEP;
    AutopilotModule a;
    // A result of 0 means that init stopped the run; -1 is what the tests expect when the call
    // comes back normally.
    EXPECT_EQ(test::run_with_listing("listing.txt", [&] { init(a); }), 0);
    const std::string l = test::slurp("listing.txt");
    EXPECT_NE(l.find("TPILOT / TPOSLOG must give at least 3"), std::string::npos);
    EXPECT_NE(l.find("TPOSLOG ="), std::string::npos);
  }
}

// A full window of drift and heading error on parabolas, and three stored experiments.
void fill_window(AutopilotModule& a) {
  Poslog& p = a.poslog;
  p.count = p.nlog;
  for (int i = 1; i <= p.nlog; ++i) {
    // The entries lie 1.5 apart from time 0, so the constant and linear coefficients below are the
    // value and slope at the start of the window. The second derivatives are -0.001 for the drift
    // and 0.0002 for the heading error.
    const float t = 1.5f * static_cast<float>(i - 1);
    p.tlog(i) = t;
    p.drift(i) = 0.2f + 0.01f * t - 0.0005f * t * t;
    p.dir(i) = -0.01f + 0.002f * t + 0.0001f * t * t;
  }
  Lmot& m = a.lmot;
  // Three adaptations are already counted, so the next fit stores a fourth experiment and also
  // writes it to the navigation log.
  m.nadapt = 3;
  m.nexp = 3;
  for (int r = 1; r <= 3; ++r)
    for (int f = 1; f <= 9; ++f) m.exp(f, r) = 0.01f * static_cast<float>(r * 10 + f);
  // The start conditions in record 2 must agree with the parabolas at time 0, or the fit would be
  // forced away from the curve it is meant to reproduce.
  m.exp(kExpDrift, 2) = 0.2f, m.exp(kExpDriftRate, 2) = 0.01f;  // the start of the window
  m.exp(kExpYaw, 2) = -0.01f, m.exp(kExpYawRate, 2) = 0.002f;
}

TEST_F(Trim, NavigationLogRoundTrip) {
  assign_text(items.FILE_NAV, "run.nav");
  AutopilotModule a;
  init(a);
  fill_window(a);
  fit_poslog(6, a.poslog, a.lmot, 0.05f, 1, 1, items.FILE_NAV, a.nav_unit, items.GRAV);
  ASSERT_EQ(a.lmot.nexp, 4);
  ASSERT_EQ(fio::CLOSE(a.nav_unit), 0);
  const auto written = test::lines_of("run.nav");
  // Four header lines and one record: the three experiments that fill_window put into the store
  // were never written to the file. The record is an index of 5 characters and seven columns of
  // 12.
  ASSERT_EQ(written.size(), 5u);
  EXPECT_EQ(written[0].substr(0, 36), " # Check sum to identify condition: ");
  EXPECT_EQ(written[2], " //col_name index rudder drift_pos drift_vel drift_acc yaw_pos yaw_vel yaw_acc");
  EXPECT_EQ(written[4].size(), 5u + 7 * 12);

  // the next run of the same condition reads the record back in solver units, also with
  // comment lines between the records
  for (const bool comments : {false, true}) {
    if (comments) {
      auto l = test::lines_of("run.nav");
      std::string text;
      for (std::size_t i = 0; i < l.size(); ++i) {
        // The first reading has added its own diary line after the record, so the file has six
        // lines and size - 2 = 4 is the record itself. The remarks therefore land between header
        // and record.
        if (i == l.size() - 2) text += "# a remark\n// another\n";
        text += l[i] + "\n";
      }
      test::spit("run.nav", text);
    }
    AutopilotModule b;
    const int status = test::run_with_listing("listing.txt", [&] { init(b); });
    ASSERT_EQ(status, -1) << test::slurp("listing.txt");
    ASSERT_EQ(b.lmot.nexp, 1);
    // The seven fields have a column in the file; fields 8 and 9 have none and are not compared.
    // The relative tolerance leaves room for the digits lost in the text.
    for (int f = 1; f <= 7; ++f)
      EXPECT_NEAR(b.lmot.exp(f, 1), a.lmot.exp(f, 4), 1e-4 * std::fabs(a.lmot.exp(f, 4)) + 1e-9) << f;
    (void)fio::CLOSE(b.nav_unit);
  }
  // every run leaves its diary line
  int diary = 0;
  for (const auto& l : test::lines_of("run.nav")) diary += l.find("# Diary date: ") != std::string::npos ? 1 : 0;
  // One line comes from the run that created the log and one from each of the two runs that read
  // it.
  EXPECT_EQ(diary, 3);
  EXPECT_NE(test::slurp("listing.txt").find("Check sum from nav-file      = "), std::string::npos);

  // another condition: the run stops before any step
  items.SPEEDX = 0.31f;
  AutopilotModule c;
  EXPECT_EQ(test::run_with_listing("listing.txt", [&] { init(c); }), 0);
  EXPECT_NE(test::slurp("listing.txt").find("The difference in above check sum is suspicious!!!"), std::string::npos);
}

TEST_F(Trim, DamagedAndEmptyNavigationLogs) {
  assign_text(items.FILE_NAV, "run.nav");
  {
    // This first run does nothing but create the log, which leaves a valid header for the damaged
    // texts below. The unit is closed so that the header is on disk when it is read.
    AutopilotModule a;
    init(a);
    ASSERT_EQ(fio::CLOSE(a.nav_unit), 0);
  }
  const std::string header = test::slurp("run.nav");
  struct Case {
    std::string text, message;
  };
  // The first text breaks off after two values, the second has a letter in its second record after
  // a good first one, and the third fails on the check sum line before a record is looked at.
  const Case cases[] = {{header + "    1  1.0  2.0\n", "Detected near index: 1"},
                        {header + "    1 1 2 3 4 5 6 7\n    2 x 2 3 4 5 6 7\n", "Missing columns in NAV file"},
                        {"no check sum here\n", "False check sum line in file:"}};
  for (const Case& cs : cases) {
    test::spit("run.nav", cs.text);
    AutopilotModule a;
    EXPECT_EQ(test::run_with_listing("listing.txt", [&] { init(a); }), 0) << cs.message;
    EXPECT_NE(test::slurp("listing.txt").find(cs.message), std::string::npos) << test::slurp("listing.txt");
  }
  // an existing empty log: no records, and it gets the header of a new one
  test::spit("run.nav", "");
  AutopilotModule a;
  init(a);
  EXPECT_EQ(a.lmot.nexp, 0);
  ASSERT_EQ(fio::CLOSE(a.nav_unit), 0);
  const auto l = test::lines_of("run.nav");
  ASSERT_EQ(l.size(), 4u);
  EXPECT_NE(l[3].find("# Diary date: "), std::string::npos);
  // A log with a header but no records must pass the check sum test and give an empty store.
  AutopilotModule again;
  init(again);
  EXPECT_EQ(again.lmot.nexp, 0);
}

TEST_F(Trim, PositionLogOfThePilotPoint) {
  AutopilotModule a;
  init(a);
  test::PilotMotion m;
  PilotContext c(items);
  m.bind(c);
  // The levers are set after the context was built and still enter the expected drift, 1.0 + 0.3 -
  // 0.4 * 0.02 = 1.292. The x position 7 must have no effect at course 0.
  items.XMTN_RUD = -0.4f, items.ZMTN_RUD = 0.1f;
  m.sdis(5, 2) = 0.3f, m.sdis(5, 6) = 0.02f, m.y0tvg(5) = 1.0f, m.x0tvg(5) = 7.0f;
  c.t = 2.0f;
  c.stage = 1;
  poslog_update(c, a.poslog);
  // course 0: the drift is the earth-fixed y of the pilot point, the heading error the yaw
  EXPECT_NEAR(a.poslog.drift(1), 1.0 + 0.3 + (-0.4) * 0.02, 1e-6);
  EXPECT_FLOAT_EQ(a.poslog.dir(1), 0.02f);
  EXPECT_EQ(a.poslog.count, 1);
  // a later pass of the step overwrites the entry
  c.stage = 2, c.t = 2.25f;
  poslog_update(c, a.poslog);
  EXPECT_EQ(a.poslog.count, 1);
  EXPECT_FLOAT_EQ(a.poslog.tlog(1), 2.25f);
  // a full log slides
  for (int k = 2; k <= a.poslog.nlog + 2; ++k) {
    c.stage = 1, c.t = static_cast<float>(k);
    poslog_update(c, a.poslog);
  }
  EXPECT_EQ(a.poslog.count, a.poslog.nlog);
  EXPECT_FLOAT_EQ(a.poslog.tlog(1), 3.0f);
  EXPECT_FLOAT_EQ(a.poslog.tlog(a.poslog.nlog), static_cast<float>(a.poslog.nlog + 2));
  // course 90 degrees: the drift is minus the earth-fixed x
  items.COURSE = 1.5707964f;
  AutopilotModule b;
  init(b);
  c.stage = 1;
  poslog_update(c, b.poslog);
  EXPECT_NEAR(b.poslog.drift(1), -(7.0 + 0.1 * 0.0 - 0.0), 1e-5);
  // The heading error is the yaw minus the course, 0.02 - 1.5708, and is not brought back to a
  // small angle here.
  EXPECT_NEAR(b.poslog.dir(1), 0.02 - 1.5707964, 1e-6);
}

TEST(MultiParabelFit, ExactParabolaSingleSegmentConstraintsAndNewestPoint) {
  std::vector<float> t, y;
  for (int k = 0; k < 10; ++k) t.push_back(0.5f * k), y.push_back(1.0f + 2.0f * t.back() - 0.5f * t.back() * t.back());
  auto p = [](double s) { return 1 + 2 * s - 0.5 * s * s; };
  // one parabola: every segment starts on it, with its slope, at t(1) + (i - 1) (t(I) - t(1))
  const auto f = multi_parabel_fit(6, t.data(), y.data(), 10, 3, 3);
  for (int i = 0; i < 3; ++i) {
    const double ts = i * 1.0;
    EXPECT_NEAR(f.start_value[i], p(ts), 2e-5) << i;
    EXPECT_NEAR(f.start_slope[i], 2 - ts, 2e-5) << i;
    EXPECT_NEAR(f.curvature[i], -1.0, 2e-5) << i;
  }
  EXPECT_NEAR(f.end_value, p(3.0), 2e-5);
  EXPECT_NEAR(f.end_slope, -1.0, 2e-5);

  // one segment, no conditions: the least-squares parabola of its first I points
  const float td[6] = {0.0f, 0.3f, 0.7f, 1.0f, 1.4f, 2.0f}, yd[6] = {0.1f, 0.5f, 0.2f, 0.9f, 0.4f, 7.0f};
  // The sixth point, with its value of 7, lies outside the five points of the segment. The
  // reference sums below leave it out too, so any use of it would show as a clear difference.
  const auto g = multi_parabel_fit(6, td, yd, 6, 1, 5);
  double S[3][3] = {}, b[3] = {};
  for (int k = 0; k < 5; ++k) {
    const double v[3] = {1, td[k], td[k] * td[k]};
    for (int r = 0; r < 3; ++r) {
      b[r] += v[r] * yd[k];
      for (int c = 0; c < 3; ++c) S[r][c] += v[r] * v[c];
    }
  }
  // Cramer's rule on the normal equations
  auto det = [](double m[3][3]) {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  };
  double c[3];
  for (int j = 0; j < 3; ++j) {
    double M[3][3];
    for (int r = 0; r < 3; ++r)
      for (int q = 0; q < 3; ++q) M[r][q] = q == j ? b[r] : S[r][q];
    c[j] = det(M) / det(S);
  }
  EXPECT_NEAR(g.start_value[0], c[0], 1e-4);
  EXPECT_NEAR(g.start_slope[0], c[1], 1e-4);
  // The curvature is the second derivative, twice the quadratic coefficient.
  EXPECT_NEAR(g.curvature[0], 2 * c[2], 1e-4);
  EXPECT_NEAR(g.end_value, c[0] + c[1] * 1.4 + c[2] * 1.96, 1e-4);  // the end at t(1) + (t(I) - t(1))

  // start value and slope are met exactly; the newest point does not count
  std::vector<float> noisy(y);
  // The disturbance runs through -0.05, 0 and 0.05 in turn, so no parabola chain passes through
  // the points exactly.
  for (int k = 0; k < 10; ++k) noisy[k] += 0.05f * static_cast<float>((k * 7) % 3 - 1);
  // Both conditions are set well away from the data, which start at 0.95 with a slope near 2; a
  // fit that ignored them could not meet them by chance.
  const float ys = 0.7f, gs = 3.0f;
  const auto h = multi_parabel_fit(6, t.data(), noisy.data(), 10, 3, 3, &ys, &gs);
  EXPECT_NEAR(h.start_value[0], ys, 1e-5);
  EXPECT_NEAR(h.start_slope[0], gs, 1e-5);
  noisy[9] = 1000.0f;
  const auto h2 = multi_parabel_fit(6, t.data(), noisy.data(), 10, 3, 3, &ys, &gs);
  // Exact equality is intended: the tenth value must not enter the sums at all, since even a tiny
  // weight on 1000 would change the result.
  EXPECT_EQ(h2.end_value, h.end_value);
  EXPECT_EQ(h2.curvature, h.curvature);
}

class RudderUpdate : public test::PilotTest {
 protected:
  void SetUp() override {
    PilotTest::SetUp();
    u.unit = 150;
    u.ANGLE_DELTA = 0.1f, u.DRIFT_ACCEPT = 0.5f, u.YAW_ACCEPT = 0.05f, u.TDRIFT = 20.0f;
    m.exp.resize(9, 20);
    // The current interval runs from 0 to 4, so the half length used in the expected values of the
    // later tests is h = 2.
    m.current(kExpStart) = 0.0f, m.current(kExpEnd) = 4.0f;
  }
  std::vector<std::string> records() {
    (void)fio::FLUSH(u.unit);
    // The unit stays open between calls, so lines may still be in its buffer; flushing first makes
    // the file complete for reading.
    return test::lines_of("update_rudder.dat");
  }
  UpdateRudderArgs u;
  Lmot m;
  RudderUpdateState s;
};

TEST_F(RudderUpdate, ChangeLimitedToAngleDelta) {
  struct Case {
    float proposal, want;
    int count;
  };
  // no experiment: the angle goes towards the last proposal
  for (const Case cs : {Case{0.05f, 0.05f, 0}, Case{0.5f, 0.1f, 10}, Case{-0.5f, -0.1f, 30}, Case{0.5f, 0.1f, 40}}) {
    // The state is kept from case to case, so limit_count adds up: the upper limit adds 10 and the
    // lower one 20, which gives 0, 10, 30 and 40.
    s.rudder_fit = cs.proposal;
    float angle = 0.0f;
    update_rudder(u, m, s, angle);
    EXPECT_FLOAT_EQ(angle, cs.want);
    EXPECT_EQ(s.limit_count, cs.count);
  }
  const auto r = records();
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[1].size(), 56u);
  EXPECT_EQ(r[1].substr(0, 6), "  0 10");
  // The record keeps the proposal before limiting: 0.5 rad is 28.648 degrees, while the angle
  // actually set is 0.1 rad.
  EXPECT_EQ(r[1].substr(46), "    28.648");  // the proposal in degrees
}

TEST_F(RudderUpdate, OneExperimentStepsByTheSignOfTheYawAcceleration) {
  m.nexp = 1;
  // With one experiment there is no slope to interpolate on, so the angle moves by the full
  // ANGLE_DELTA of 0.1: up from 0.2 to 0.3 for a positive acceleration, down to 0.1 for a negative
  // one, and not at all for zero.
  for (const auto& [g, want] : {std::pair{0.01f, 0.3f}, std::pair{-0.01f, 0.1f}, std::pair{0.0f, 0.2f}}) {
    m.current(kExpYawAcc) = g;
    float angle = 0.2f;
    update_rudder(u, m, s, angle);
    EXPECT_FLOAT_EQ(angle, want) << g;
  }
}

TEST_F(RudderUpdate, TwoExperimentsInterpolateTheRequiredAcceleration) {
  // experiments on the line angle = -4 x heading-error acceleration
  m.nexp = 2;
  const float acc[2] = {0.002f, -0.003f};
  for (int r = 1; r <= 2; ++r) m.exp(kExpYawAcc, r) = acc[r - 1], m.exp(kExpAngle, r) = -4.0f * acc[r - 1];
  m.yaw_end = 0.02f, m.yaw_end_rate = 0.001f, m.drift_end = 0.1f;
  float angle = 0.0f;
  update_rudder(u, m, s, angle);
  // The target heading error is 0 here because the drift stays within DRIFT_ACCEPT. The result is
  // (-0.7 - 0.18) / 496 = -0.00177, which lies between the two stored accelerations. The angle
  // becomes 0.0071, far inside the limit of 0.1, so fit and command agree.
  const double h = 2.0, a = (35 * (0.0 - 0.02) - 90 * h * 0.001) / (124 * h * h);
  EXPECT_NEAR(s.required_yaw_acc, a, 1e-7);
  EXPECT_NEAR(s.rudder_fit, -4 * a, 1e-5);
  EXPECT_NEAR(angle, -4 * a, 1e-5);
  // the drift running out above the accepted drift aims at half the accepted heading error below
  m.drift_end = 1.0f;
  update_rudder(u, m, s, angle);
  EXPECT_FLOAT_EQ(s.target_yaw, -0.025f);
}

TEST_F(RudderUpdate, ManyExperimentsChooseTheCheapestCandidate) {
  // responses linear in heading error, its rate and the angle: the interpolation is exact and
  // the choice is the cost's over the 200 exact predictions
  m.nexp = 16;
  // A fixed seed keeps the scattered experiments the same from run to run.
  std::mt19937 gen(5);
  std::uniform_real_distribution<float> u1(-1, 1);
  for (int r = 1; r <= 16; ++r) {
    const float ang = 0.1f * u1(gen), yaw = 0.03f * u1(gen), rate = 0.01f * u1(gen);
    m.exp(kExpAngle, r) = ang, m.exp(kExpYaw, r) = yaw, m.exp(kExpYawRate, r) = rate;
    m.exp(kExpDriftAcc, r) = 0.001f + 0.01f * ang - 0.02f * yaw;
    m.exp(kExpYawAcc, r) = -0.05f * ang + 0.1f * rate;
  }
  m.yaw_end = 0.01f, m.yaw_end_rate = 0.0005f, m.drift_end = 0.2f, m.drift_end_rate = 0.01f;
  float angle = 0.03f;
  update_rudder(u, m, s, angle);
  std::vector<float> c(200), P(200), Q(200);
  for (int i = 0; i < 200; ++i) {
    // The candidates cover the present angle 0.03 plus and minus ANGLE_DELTA, from -0.07 to 0.13,
    // in 199 equal steps of about 0.001.
    c[i] = (0.03f - 0.1f) + static_cast<float>(i) * 0.2f / 199.0f;
    // Heading error and its rate are held at their values at the end of the window, 0.01 and
    // 0.0005; only the angle varies from candidate to candidate.
    P[i] = static_cast<float>(0.001 + 0.01 * c[i] - 0.02 * 0.01);
    Q[i] = static_cast<float>(-0.05 * c[i] + 0.1 * 0.0005);
  }
  RudderCostArgs a;
  a.h = 2.0f, a.DA = 0.5f, a.YA = 0.05f, a.drift_end = 0.2f, a.drift_end_rate = 0.01f;
  a.yaw_end = 0.01f, a.yaw_end_rate = 0.0005f, a.TDRIFT = 20.0f;
  const float want = choose_rudder_by_cost(a, P.data(), Q.data(), c.data(), 200);
  // The tolerance is just over one candidate step, so rounding in the interpolation may move the
  // choice to a neighbour but no further.
  EXPECT_NEAR(angle, want, 0.2f / 199.0f * 1.01f);
  // The choice has to lie inside the range; at an end it would show the limit on the change and
  // not the minimum of the cost.
  EXPECT_GT(want, -0.07f);
  EXPECT_LT(want, 0.13f);
  // equal costs: the first, smallest candidate
  std::vector<float> zero(200, 0.0f);
  EXPECT_EQ(choose_rudder_by_cost(a, zero.data(), zero.data(), c.data(), 200), c[0]);
}

TEST_F(Trim, PilotRunsTheAdaptiveTrim) {
  // a ship whose yaw acceleration follows the rudder: the pilot logs, fits, stores and updates
  items.RUD_RATEMAX(1) = 0.05f, items.RUD_DRMAX(1) = 0.3f;
  items.TMAX = 300 * items.TSTEP;
  assign_text(items.FILE_NAV, "trim.nav");
  assign_text(items.FILE_DRIFT, "trim.drift");
  InitPilotContext ic(items);
  ic.mass = &mass;
  INIT_PILOT(ic, autopilot);
  test::PilotMotion m;
  FArray<float, 2> rf(100, 6);
  float psi = 0, r = 0, y = 0;
  for (int step = 0; step <= 300; ++step) {
    const int passes = step == 0 ? 1 : 2;
    for (int pass = 1; pass <= passes; ++pass) {
      PilotContext c(items);
      m.bind(c);
      c.step = step, c.t = static_cast<float>(step) * items.TSTEP;
      // Step 0 has a single pass and is no control pass; each later step has a control pass
      // followed by a second one, as the pilot's logging by stage expects.
      c.first_pass = step == 0 ? 0 : (pass == 1 ? 1 : 0);
      c.stage = pass, c.nstages = passes;
      m.sdis(5, 6) = psi, m.y0tvg(5) = y;
      PILOT(c, autopilot, rf);
      ASSERT_LE(std::fabs(autopilot.delta(1)), 0.3f + 1e-6f);
    }
    // The yaw acceleration is zero at a rudder angle of 0.02, which is the trim angle of this
    // ship. The motion advances once per step, after both passes have seen the same yaw and
    // position.
    r += -0.02f * (autopilot.delta(1) - 0.02f) * items.TSTEP;
    psi += r * items.TSTEP;
    y += items.SPEEDX * psi * items.TSTEP;
  }
  // The interval is 9 steps, so 300 steps give 33 adaptations, each of which adds one experiment.
  const int adaptations = 300 / autopilot.poslog.Na;
  EXPECT_EQ(autopilot.lmot.nadapt, adaptations);
  EXPECT_EQ(autopilot.lmot.nexp, adaptations);
  (void)fio::close_all_units();
  EXPECT_EQ(test::lines_of("update_rudder.dat").size(), static_cast<std::size_t>(2 * adaptations));
  // The first three adaptations leave no record in the navigation log, so it has 4 header lines
  // and 30 records. The drift file has 2 lines at the top and 4 for each adaptation from the third
  // on: 2 + 31 * 4 = 126.
  EXPECT_EQ(test::lines_of("trim.nav").size(), static_cast<std::size_t>(4 + adaptations - 3));
  EXPECT_EQ(test::lines_of("trim.drift").size(), static_cast<std::size_t>(2 + (adaptations - 2) * 4));
}

}  // namespace
}  // namespace kelvo::solver
