// The result interface file: the scaling of every quantity, the numbering of the panel records,
// the placement of the points and of the body, the records that depend on the run, and the
// section-load rule.
#include <cmath>

#include "snapshots/tests/snap_fixture.hpp"

namespace kelvo::snapshots::test {
namespace {

class ResultFile : public InScratchDir {
 protected:
  // The run on the instants of a grid from 0 (NSTEP intervals of 0.5) with the scales given;
  // the records of outG1.KTF.
  std::vector<KtfRecord> run(const SolverRun& solver, int nstep, float sc_len = 1, float sc_mas = 1) {
    solver.write();
    std::ostringstream in;
    in << "&SNAPSHOT_DATA FILE = 'run.inp', PREFIX = 'out', SC_LEN = " << sc_len << ", SC_MAS = " << sc_mas
       << ", TSTART = 0, TLAST = " << 0.5 * nstep << ", DELT = 0.5, NSTEP = " << nstep << " /\n";
    spit("snaps.inp", in.str());
    const MainRun r = run_main({});
    EXPECT_EQ(r.stop, -1);
    EXPECT_FALSE(r.listing.empty() || r.listing.back() != " FINISHED: SUCCESS");
    return ktf_records("outG1.KTF");
  }
  // Word w (from 1) of the record of the group whose word `key` (from 1) equals `value`.
  static double word(const std::vector<KtfRecord>& all, const std::string& name, int w,
                     std::vector<std::pair<int, double>> keys = {}) {
    for (const KtfRecord& r : named(all, name)) {
      bool match = r.words.size() >= static_cast<std::size_t>(w);
      for (const auto& [k, v] : keys) match = match && r.words.size() >= static_cast<std::size_t>(k) && r.words[k - 1] == v;
      if (match) return r.words[static_cast<std::size_t>(w - 1)];
    }
    ADD_FAILURE() << "no record " << name;
    return NAN;
  }
};

TEST_F(ResultFile, ScalingOfEveryQuantity) {
  SolverRun s;
  s.motion = true;
  s.point_forces = true;
  const auto all = run(s, 1, 2.0f, 8.0f);  // s = 2, m = 8
  const double pi_f = static_cast<double>(180.0f * (3.1415925f / 180.0f));
  const struct {
    const char* what;
    const char* record;
    int word;
    std::vector<std::pair<int, double>> keys;
    double expected;
  } cases[] = {
      {"gravity * s", "WGLOBDEF", 2, {}, static_cast<double>(9.81f * 2.0f)},
      {"density * m / s^3", "WGLOBDEF", 3, {}, 1.0},
      {"pressure 1 * m / s", "W1PANPRE", 7, {{2, 1}}, 4.0},
      {"point force * m s", "W1POIFOR", 7, {{1, 9}, {3, 1}, {4, 1}}, 16.0},
      {"point force z", "W1POIFOR", 9, {{1, 9}, {3, 1}, {4, 2}}, 3200.0},
      {"displacement, not scaled", "W1MOTION", 5, {{3, 1}}, 1.0},
      {"roll 180 degrees", "W1MOTION", 8, {{3, 1}}, pi_f},
      {"velocity * s", "W1VELOCI", 5, {{3, 1}}, 2.0},
      {"acceleration * s", "W1ACCELE", 7, {{3, 1}}, 6.0},
      {"angular velocity in radians", "W1VELOCI", 8, {{3, 2}}, pi_f},
      {"panel area * s^2", "W1PANEL", 5, {{3, 2}}, 2.0},
      {"panel centre * s", "W1PANEL", 8, {{3, 2}}, 4.0},
      {"panel normal, not scaled", "W1PANEL", 13, {{3, 2}}, -1.0},
      {"y of corner 4 * s", "W1PANEL", 21, {{3, 2}}, 6.0},
      {"z of corner 4 * s", "W1PANEL", 25, {{3, 2}}, -6.0},
      {"length * s", "WBODY", 3, {}, 113.0 * 2},
      {"mass * m", "WBODY", 4, {}, 128.0 * 8},
      {"area * s^2", "WBODY", 5, {}, 118.0 * 4},
      {"second area * s^2", "WBODY", 6, {}, 124.0 * 4},
      {"volume * s^3", "WBODY", 7, {}, 117.0 * 8},
      {"point from lines L+29.. * s", "WBODY", 10, {}, 132.0 * 2},
      {"point from lines L+18.. * s", "WBODY", 11, {}, 119.0 * 2},
      {"time of the second instant, not scaled", "WDRESREF", 7, {{2, 2}}, 0.5},
  };
  for (const auto& c : cases) EXPECT_FLOAT_EQ(word(all, c.record, c.word, c.keys), c.expected) << c.what;
  // the end record last, nothing under a working name
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all.back().name, "IEND");
  EXPECT_FALSE(fs::exists("outG1.KTF.part"));
}

TEST_F(ResultFile, RecordsInFileOrder) {
  SolverRun s;
  s.motion = true;
  s.point_forces = true;
  s.npan = 2;
  const auto all = run(s, 1);
  std::vector<std::string> names;
  for (const KtfRecord& r : all)
    if (names.empty() || names.back() != r.name) names.push_back(r.name);
  const std::vector<std::string> expected = {"IDENT", "DATE", "TEXT", "WGLOBDEF", "WBODCON", "WBODY", "WDRESREF",
                                             "W1POINT", "W1PANEL", "W1POIFOR",
                                             "W1MOTION", "W1VELOCI", "W1ACCELE", "W1PANPRE", "W1POIFOR",
                                             "W1MOTION", "W1VELOCI", "W1ACCELE", "W1PANPRE", "W1POIFOR", "IEND"};
  EXPECT_EQ(names, expected);
  EXPECT_EQ(named(all, "WDRESREF").size(), 2u);
  EXPECT_EQ(named(all, "W1PANEL").size(), 2u);
  EXPECT_EQ(named(all, "WBODY")[0].words.size(), 32u);
}

TEST_F(ResultFile, PanelRecordsCountOnOverSnapshots) {
  SolverRun s;
  s.npan = 100;
  const auto all = run(s, 1);
  const auto p = named(all, "W1PANPRE");
  ASSERT_EQ(p.size(), 200u);
  // panel 3 of snapshot 2
  EXPECT_EQ(p[102].words[1], 103.0);
  EXPECT_EQ(p[102].words[2], 2.0);
  EXPECT_EQ(p[102].words[7], 3.0);
  EXPECT_FLOAT_EQ(p[102].words[6], 3.5);  // 3 + t
}

TEST_F(ResultFile, RecordsThatDependOnTheRun) {
  const struct {
    const char* what;
    bool motion;
    int irestyp;
    std::size_t motions, pressures, point_forces;
  } cases[] = {
      {"no motion file", false, 1, 0, 8, 0},
      {"pressures of the first snapshot only", true, 3, 2, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SolverRun s;
    s.motion = c.motion;
    s.irestyp = c.irestyp;
    const auto all = run(s, 1);
    EXPECT_EQ(named(all, "W1MOTION").size(), c.motions);
    EXPECT_EQ(named(all, "W1VELOCI").size(), c.motions);
    EXPECT_EQ(named(all, "W1PANPRE").size(), c.pressures);
    // the point-force table is announced (two couple points), no point-force records
    EXPECT_EQ(named(all, "W1POIFOR").size(), 1u);
  }
}

// p <- R (p - p0), or R p - p0 with the flag; R = Rz(az) Ry(ay) Rx(ax), in double precision.
std::array<double, 3> rotate(std::array<double, 3> p, const std::array<double, 3>& p0, double ax, double ay, double az,
                             bool rotate_first, bool transpose = false) {
  const double R[3][3] = {
      {std::cos(ay) * std::cos(az), std::sin(ax) * std::sin(ay) * std::cos(az) - std::cos(ax) * std::sin(az),
       std::cos(ax) * std::sin(ay) * std::cos(az) + std::sin(ax) * std::sin(az)},
      {std::cos(ay) * std::sin(az), std::sin(ax) * std::sin(ay) * std::sin(az) + std::cos(ax) * std::cos(az),
       std::cos(ax) * std::sin(ay) * std::sin(az) - std::sin(ax) * std::cos(az)},
      {-std::sin(ay), std::sin(ax) * std::cos(ay), std::cos(ax) * std::cos(ay)}};
  if (!rotate_first)
    for (int i = 0; i < 3; ++i) p[i] -= p0[i];
  std::array<double, 3> q{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) q[i] += (transpose ? R[j][i] : R[i][j]) * p[j];
  if (rotate_first)
    for (int i = 0; i < 3; ++i) q[i] -= p0[i];
  return q;
}

TEST_F(ResultFile, PlacementOfPointsAndBody) {
  const double d = 3.1415925 / 180.0;
  for (const bool first : {false, true}) {
    SCOPED_TRACE(first);
    SolverRun s;
    s.tvg_placement = std::string(" 1.0 2.0 3.0 10.0 20.0 30.0\n ") + (first ? "T" : "F") + "\n";
    s.irud = 1;
    s.extra_items = " RUD_XR = 5.0, RUD_YR = 6.0, RUD_ZR = 7.0, XMTN = -1.0, YMTN = 0.5, ZMTN = 2.0,";
    const auto all = run(s, 1, 2.0f, 1.0f);
    const std::array<double, 3> p0 = {1, 2, 3};
    const auto rudder = rotate({5, 6, 7}, p0, 10 * d, 20 * d, 30 * d, first);
    const auto points = named(all, "W1POINT");
    ASSERT_EQ(points.size(), 4u);  // the table and three points: the rudder is placed, the couple points not
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(points[1].words[4 + i], rudder[i], 2e-4) << i;
      EXPECT_EQ(points[2].words[4 + i], 0.0);
      EXPECT_EQ(points[3].words[4 + i], 0.0);
    }
    const auto body = named(all, "WBODY");
    ASSERT_EQ(body.size(), 1u);
    const auto& w = body[0].words;
    const auto ref = rotate({-1, 0.5, 2}, p0, 10 * d, 20 * d, 30 * d, first);
    const auto row1 = rotate({1, 0, 0}, {0, 0, 0}, 10 * d, 20 * d, 30 * d, false, true);  // the first row of R
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(w[13 + i], 2 * ref[i], 1e-4) << "reference point " << i;
      EXPECT_NEAR(w[16 + i], row1[i], 1e-6) << "first row " << i;
    }
    EXPECT_EQ(w[19], 0.0);
    // the offsets; turned back (R^T p0) when the rotation comes first
    const auto back = rotate(p0, {0, 0, 0}, 10 * d, 20 * d, 30 * d, false, true);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(w[28 + i], 2 * (first ? back[i] : p0[i]), 1e-5) << "offset " << i;
    EXPECT_EQ(w[31], 1.0);
  }
}

TEST(SectionLoad, OffsetsAndLineLoads) {
  const float F[3] = {1.0f, -2.0f, 4.0f};
  const struct {
    int k, ns;
    float h, w, s, m;
    double start, end, divisor;  // q = F * m / divisor, 0 when divisor is 0
  } cases[] = {
      {2, 4, 1.0f, -0.25f, 1, 1, 1.75, 2.0, 0.25},  // wetted from the end side: the start moves
      {1, 1, 2.0f, 0.5f, 1, 1, 0.0, 1.0, 1.0},      // partly wetted: the end moves
      {2, 3, 1.5f, 0.0f, 1, 1, 1.5, 1.5, 0.0},      // dry: no load, offsets as they are
      {1, 2, 2.0f, 1.0f, 1, 1, 0.0, 2.0, 2.0},      // fully wetted
      {1, 2, 1.0f, 1.0f, 2, 3, 0.0, 2.0, 1.0 / 3},  // s = 2, m = 3
      {3, 3, 1.0f, -1.0f, 1, 1, 2.0, 0.0, 1.0},     // w = -1: no shift
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "k " << c.k << " ns " << c.ns << " w " << c.w);
    const SectionLoad l = section_load(c.k, c.ns, c.h, c.w, F, c.s, c.m);
    EXPECT_FLOAT_EQ(l.start, c.start);
    EXPECT_FLOAT_EQ(l.end, c.end);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(l.q[i], c.divisor == 0 ? 0.0 : F[i] / c.divisor) << i;
  }
}

}  // namespace
}  // namespace kelvo::snapshots::test
