// The viewer file of the slamming step parsed back (blocks, results numbers, step tables) and
// the BYU inspection files.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "solver/slamming/tests/slam_step_fixture.hpp"

namespace kelvo::solver {
namespace {

using test::lines_of;
using test::numbers;
using test::slurp;

// The lines of the viewer file.
struct Vtf {
  // One string per file line, counted from zero, so an index returned by `at` can be used here
  // directly and `l[i + 1]` is the line below it.
  std::vector<std::string> l;
  // The file is read once, here, so a `Vtf` has to be built after `write` has returned; later
  // changes to the file are not seen.
  explicit Vtf(const std::string& file) : l(lines_of(file)) {}
  // Compares whole lines, so "*RESULTS 1" does not match "*RESULTS 10". The result is the first
  // match at or after `from`, or -1, which is why the tests prove that a block is absent with
  // `EXPECT_LT(..., 0)`.
  [[nodiscard]] long at(const std::string& line, long from = 0) const {
    for (long i = from; i < static_cast<long>(l.size()); ++i)
      if (l[i] == line) return i;
    return -1;
  }
  // The number lines after the header line up to the next keyword line ('*' or '%').
  [[nodiscard]] std::vector<double> values(const std::string& header) const {
    // A missing header and a block without numbers both give an empty vector. Callers that index
    // the result therefore check its size first.
    std::vector<double> v;
    long i = at(header);
    if (i < 0) return v;
    // Skips the '%' lines directly below the header, such as %NAME or %PER_ELEMENT. An empty line
    // ends the skip, since index 0 of an empty string reads as the null character.
    for (++i; i < static_cast<long>(l.size()) && (l[i][0] == '%'); ++i) {
    }
    // An empty line also ends the block, as does the end of the file; the emptiness test must
    // stand before the two tests of the first character.
    for (; i < static_cast<long>(l.size()) && !l[i].empty() && l[i][0] != '*' && l[i][0] != '%'; ++i)
      for (double x : numbers(l[i])) v.push_back(x);
    return v;
  }
  // The list line of step `step` in the table that starts with `table`.
  [[nodiscard]] std::string entry(const std::string& table, int step, int offset = 2) const {
    // The step is searched from the table's own line, because the same "%STEP n" line occurs in
    // several tables. A step the table lacks would be found in a later table, so ask for steps
    // that the table is expected to hold.
    const long t = at(table);
    if (t < 0) return "";
    const long s = at("%STEP " + std::to_string(step), t);
    // `offset` counts lines below the "%STEP" line: 2 where one line stands between it and the
    // list, 3 in the geometry table, which has a %STEPNAME line as well.
    if (s < 0 || s + offset >= static_cast<long>(l.size())) return "";
    return l[s + offset];
  }
};

// Three sections over five body panels: section 1 lists panel 1, section 2 panels 2 and 3,
// section 3 panels 3 and 4; panel 5 lies in no box. Sections 2 and 3 are in contact.
struct SlamViewer : test::InScratchDir {
  // Twenty nodes are four for each of the five panels, with none shared, so each node belongs to
  // one known panel corner.
  FArray<float, 2> nodes{3, 20};
  FArray<int, 2> corners{4, 5};
  FArray<int, 1> element_index{5};
  // The first index is the time level and the second the motion mode 1 to 6; with `lev` = 1 the
  // expected values come from row 2.
  FArray<float, 2> sdis{5, 6}, sacc{5, 6};
  FArray<float, 1> xoff{5}, yoff{5};
  // Stored by columns: the first three values are column 1, (0, 1, 0). The matrix is not
  // symmetric, so a transposed output would fail the transformation check.
  float rotation[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};

  void SetUp() override {
    InScratchDir::SetUp();
    // `slam` and `slam_files` live outside the fixture and keep their contents from test to test,
    // so they are emptied before the sections are filled in.
    slam = {};
    slam_files = {};
    for (int i = 1; i <= 5; ++i) {
      // Elements run against the panel numbers: panel 2 uses element 4. Code that took the panel
      // number for the element number would pick up another panel's nodes.
      element_index(i) = 6 - i;
      for (int k = 1; k <= 4; ++k) {
        const int node = 4 * (i - 1) + k;
        corners(k, 6 - i) = node;
        // Each coordinate tells where it came from: panel 2, corner 3 is node 7 with (231, 232,
        // 233).
        for (int d = 1; d <= 3; ++d) nodes(d, node) = static_cast<float>(100 * i + 10 * k + d);
      }
    }
    slam.nsec = 3;
    slam.slamsec.resize(3);
    const std::vector<std::vector<int>> lists = {{1}, {2, 3}, {3, 4}};
    for (int j = 1; j <= 3; ++j) {
      SlamSection& s = slam.slamsec(j);
      // Section 1 holds a complete record but is dry, so values of panel 1 that appear in a
      // contact result would show that the flag was ignored.
      s.wet = j > 1;
      s.plist.nmot = 6;
      s.plist.npan_box = static_cast<int>(lists[j - 1].size());
      s.plist.panels.resize(s.plist.npan_box);
      for (int k = 1; k <= s.plist.npan_box; ++k) {
        SlamPanel& r = s.plist.panels(k);
        r.ipan = lists[j - 1][k - 1];
        r.centroid[0] = 1, r.centroid[1] = 0.1 * r.ipan, r.centroid[2] = -1.0 - 0.1 * j;
        // The factors j and ipan make the two records of panel 3 differ: 0.24 in section 2 and
        // 0.36 in section 3. The same holds for `cs` (23 and 33) and `p_cs` (203 and 303), so the
        // tests can tell which record was used.
        r.radius2 = 0.04 * j * r.ipan;
        r.cs = 10 * j + r.ipan;
        r.psi = 0.5 * j;
        r.p_cs = 100 * j + r.ipan;
        r.p_mode.resize(6);
        for (int m = 1; m <= 6; ++m) r.p_mode(m) = 0.01 * m * j;
      }
      SlamSnapshot& p = s.snap;
      p.np = 2;
      // The five point arrays must have the size `np` before the assignments below index them.
      for (auto* a : {&p.cs, &p.psi, &p.y, &p.z, &p.w}) a->resize(2);
      // With a strip length of 0.5 the strip of section 2 runs from x = 3.75 to 4.25, and that of
      // section 3 from 5.75 to 6.25.
      p.centre[0] = 2.0 * j;
      p.strip_length = 0.5;
      p.z_bottom = -2;
      // `h` and `hg` differ so that the two surfaces can be told apart: in section 2 the slam
      // surface lies at -2 + 0.5 = -1.5 and the incident surface at -2 + 0.4 = -1.6.
      p.h = 0.25 * j;
      p.hg = 0.2 * j;
      p.y(1) = -0.5, p.y(2) = 0.5 + j;
      p.z(1) = -1.9, p.z(2) = -1.2;
      p.cs(1) = 1.5 * j, p.cs(2) = 2.5 * j;
      p.psi(1) = 0.125 * j, p.psi(2) = 0.375 * j;
    }
    // Row 2 gets acceleration m and displacement 0.5 m for mode m. Together with `p_mode` = 0.01 m
    // j the added-mass pressure becomes 0.01 j (1 + 4 + ... + 36) = 0.91 j.
    for (int m = 1; m <= 6; ++m) {
      sacc(1, m) = 1000;  // never read at lev 1
      sacc(2, m) = static_cast<float>(m);
      sdis(2, m) = 0.5f * static_cast<float>(m);
    }
    xoff(2) = 0.25f;
    yoff(2) = -0.5f;
  }
  void TearDown() override {
    slam = {};
    slam_files = {};
    InScratchDir::TearDown();
  }
  // The struct carries pointers to the fixture's arrays, not copies, so it may be used only while
  // the fixture exists. Speeds, time and offsets are chosen so that x and y of the translation
  // differ.
  SlamVtfUpdate update(float t) {
    SlamVtfUpdate u;
    u.t = t;
    u.npan = 5;
    u.sacc = &sacc;
    u.lev = 1;
    u.rotation = rotation;
    u.sdis = &sdis;
    u.xoff = &xoff;
    u.yoff = &yoff;
    u.REFSPEEDX = 2;
    u.REFSPEEDY = 1;
    return u;
  }
  // Runs set-up, two updates and the finish in the order the writer needs, and returns -1 if all
  // calls came back, otherwise the stop status. The steps numbered 2 and 3 in the file are the
  // updates at t = 0.2 and t = 0.3.
  int write(bool second_step_dry, bool update_after_finish = false) {
    return test::run_with_listing("v.LIS", [&] {
      SlamVtfInit in;
      in.unit = 140;
      in.scratch = 141;
      in.nodes = &nodes;
      in.corners = &corners;
      // The two counts add up to the five body panels that `update` passes as `npan`.
      in.nA = 3;
      in.nB = 2;
      in.element_index = &element_index;
      in.t = 0.1f;
      VTF_SLAM_INIT(in, slam);
      VTF_SLAM_UPDATE(update(0.2f), slam);
      // The flags change between the updates, so the first one always has sections 2 and 3 in
      // contact. They stay false in `slam` after the return, while the snapshots remain as they
      // were set.
      if (second_step_dry)
        for (int j = 1; j <= 3; ++j) slam.slamsec(j).wet = false;
      VTF_SLAM_UPDATE(update(0.3f), slam);
      VTF_SLAM_FINISH();
      if (update_after_finish) VTF_SLAM_UPDATE(update(0.4f), slam);
    });
  }
};

TEST_F(SlamViewer, SetUpBlocks) {
  ASSERT_EQ(write(true), -1) << slurp("v.LIS");
  const Vtf v("slamming.vtf");
  ASSERT_GT(v.l.size(), 10u);
  EXPECT_EQ(v.l[0], "*VTF-1.00");
  EXPECT_EQ(v.l[1], "*ELEMENTS 1");
  EXPECT_EQ(v.l[2], "%NAME \"hull panels\"");
  EXPECT_EQ(v.l[3], "%DESCRIPTION \"tvg and dry_geo panels\"");
  EXPECT_EQ(v.l[4], "%NODES #1");
  EXPECT_EQ(v.l[5], "%QUADS");
  EXPECT_EQ(v.l[6], "1 2 3 4");
  EXPECT_EQ(v.l[10], "17 18 19 20");
  // every body panel's own four nodes, from the element of the panel in corner order
  const auto xyz = v.values("*NODES 1");
  ASSERT_EQ(xyz.size(), 60u);
  for (int i = 1; i <= 5; ++i)
    for (int k = 1; k <= 4; ++k)
      for (int d = 1; d <= 3; ++d) {
        const int e = 6 - i;  // element of panel i
        const int node = corners(k, e);
        // Twelve numbers per panel and three per corner: panel 2, corner 3, first coordinate is
        // index 12 + 6 + 0 = 18 and must be 231.
        EXPECT_EQ(xyz[12 * (i - 1) + 3 * (k - 1) + (d - 1)], nodes(d, node));
      }
  // the section numbers summed over the boxes that list a panel: 5 for the shared panel 3
  const auto regions = v.values("*RESULTS 1");
  EXPECT_EQ(regions, (std::vector<double>{1, 2, 5, 3, 0}));
  // the panel radius: section 3's record wins for the shared panel
  const auto radius = v.values("*RESULTS 2");
  ASSERT_EQ(radius.size(), 5u);
  // The set-up radius also covers the dry section 1. From 0.04 j ipan the squares are 0.04 for
  // panel 1, 0.04 * 2 * 2 = 0.16, 0.04 * 3 * 3 = 0.36 and 0.04 * 3 * 4 = 0.48; panel 5, in no box,
  // gets 0.
  const double r[5] = {std::sqrt(0.04), std::sqrt(0.16), std::sqrt(0.36), std::sqrt(0.48), 0};
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(radius[i], r[i], 1e-6) << i;
}

TEST_F(SlamViewer, TwoContactSectionsAddTheirBlocks) {
  ASSERT_EQ(write(true), -1) << slurp("v.LIS");
  const Vtf v("slamming.vtf");
  // the element blocks M .. M+3 of the first update (M = 2)
  const std::pair<int, const char*> blocks[] = {
      {2, "Slam surface"}, {3, "Incident surface"}, {4, "Slamming sec 2"}, {5, "Slamming sec 3"}};
  for (const auto& [m, name] : blocks) {
    const long e = v.at("*ELEMENTS " + std::to_string(m));
    ASSERT_GE(e, 0) << m;
    EXPECT_EQ(v.l[e + 1], std::string("%NAME \"") + name + "\"") << m;
  }
  EXPECT_LT(v.at("*ELEMENTS 6"), 0) << "the second update has no contact section";
  // the slam surface: two quads at z_bottom + h of each section
  const auto slam_nodes = v.values("*NODES 2");
  ASSERT_EQ(slam_nodes.size(), 24u);
  for (int s = 0; s < 2; ++s) {
    const int j = s + 2;
    // Width of the contour between its end points, 3 for section 2 and 4 for section 3. The
    // surface reaches 0.2 of it beyond both ends, so for section 2 y runs from -1.1 to 3.1.
    const float d = static_cast<float>(0.5 + j) - (-0.5f);
    const double expect[4][3] = {{2.0 * j - 0.25, -0.5f - 0.2f * d, -2 + 0.25 * j},
                                 {2.0 * j - 0.25, static_cast<float>(0.5 + j) + 0.2f * d, -2 + 0.25 * j},
                                 {2.0 * j + 0.25, static_cast<float>(0.5 + j) + 0.2f * d, -2 + 0.25 * j},
                                 {2.0 * j + 0.25, -0.5f - 0.2f * d, -2 + 0.25 * j}};
    for (int k = 0; k < 4; ++k)
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(slam_nodes[12 * s + 3 * k + c], expect[k][c], 1e-6) << j << k << c;
  }
  const auto incident = v.values("*NODES 3");
  ASSERT_EQ(incident.size(), 24u);
  // Index 2 is z of the first corner of section 2, which uses `hg` where the slam surface uses
  // `h`.
  EXPECT_NEAR(incident[2], -2 + 0.2 * 2, 1e-6);
  // the points of section 2 and their two results blocks (10 and 11)
  EXPECT_EQ(v.values("*NODES 4"), (std::vector<double>{4, -0.5, -1.9, 4, 2.5, -1.2}));
  // The first update takes 3 to 8 for the panels, then 10 and 11 for section 2 and 13 and 14 for
  // section 3. The values here are `cs` of the two points, 1.5 * 2 and 2.5 * 2.
  EXPECT_EQ(v.values("*RESULTS 10"), (std::vector<double>{3, 5}));
  EXPECT_EQ(v.values("*RESULTS 11"), (std::vector<double>{0.25, 0.75}));
  EXPECT_EQ(v.values("*RESULTS 13"), (std::vector<double>{4.5, 7.5}));
  // The results refer to element block 5, the points of section 3; block 4 would attach them to
  // the points of section 2.
  EXPECT_EQ(v.l[v.at("*RESULTS 13") + 2], "%PER_ELEMENT #5");
  EXPECT_LT(v.at("*RESULTS 9"), 0) << "the number before a section's blocks is not used";
  EXPECT_LT(v.at("*RESULTS 12"), 0);
  // the second update starts at 15
  EXPECT_GE(v.at("*RESULTS 15"), 0);
  // Without contact the second update still writes its six panel blocks, 15 to 20, and no point
  // blocks after them.
  EXPECT_GE(v.at("*RESULTS 20"), 0);
  EXPECT_LT(v.at("*RESULTS 21"), 0);
}

TEST_F(SlamViewer, PanelResultsOfAStep) {
  ASSERT_EQ(write(true), -1) << slurp("v.LIS");
  const Vtf v("slamming.vtf");
  // U1..U5 and U6: results 3 .. 8 of the first update. Contact sections 2 and 3 only;
  // section 3's record wins for panel 3.
  auto p_am = [](int j) {  // sum_m sacc(lev + 1, m) 0.01 m j
    double s = 0;
    // The sum of m squared for m = 1 to 6 is 91, giving 1.82 for section 2 and 2.73 for section 3.
    for (int m = 1; m <= 6; ++m) s += m * 0.01 * m * j;
    return s;
  };
  struct Case {
    int results;
    std::vector<double> expect;
  };
  // Panel 1 is zero throughout although its record holds values, because section 1 is dry; panel 5
  // has no record. Results 7 is the sum of 5 and 6, for panel 2: 202 + 1.82 = 203.82.
  const Case cases[] = {
      {3, {0, 22, 33, 34, 0}},
      {4, {0, 1.0, 1.5, 1.5, 0}},
      {5, {0, 202, 303, 304, 0}},
      {6, {0, p_am(2), p_am(3), p_am(3), 0}},
      {7, {0, 202 + p_am(2), 303 + p_am(3), 304 + p_am(3), 0}},
  };
  for (const auto& c : cases) {
    const auto got = v.values("*RESULTS " + std::to_string(c.results));
    ASSERT_EQ(got.size(), 5u) << c.results;
    for (int i = 0; i < 5; ++i)
      EXPECT_NEAR(got[i], c.expect[i], 1e-5 * (1 + std::abs(c.expect[i]))) << c.results << " panel " << i + 1;
  }
  // spacing relative to the radius: 10 outside the contact sections; else the nearest point in
  // the y-z plane over the panel radius
  const auto spacing = v.values("*RESULTS 8");
  ASSERT_EQ(spacing.size(), 5u);
  EXPECT_EQ(spacing[0], 10.0);
  EXPECT_EQ(spacing[4], 10.0);
  // Works out the expected spacing from the snapshot left in `slam`. For panel 2 in section 2 the
  // centroid is (0.2, -1.2) in y-z; the squared distances are 0.98 and 5.29, so the result is
  // sqrt(0.98 / 0.16), about 2.47.
  auto ratio = [&](int j, int ipan) {
    const SlamSnapshot& p = slam.slamsec(j).snap;
    const double yc = 0.1 * ipan, zc = -1.0 - 0.1 * j;
    double d2 = 1e300;
    for (int k = 1; k <= 2; ++k) d2 = std::min(d2, std::pow(p.y(k) - yc, 2) + std::pow(p.z(k) - zc, 2));
    return std::sqrt(d2 / (0.04 * j * ipan));
  };
  EXPECT_NEAR(spacing[1], ratio(2, 2), 1e-6);
  EXPECT_NEAR(spacing[2], ratio(3, 3), 1e-6);
  EXPECT_NEAR(spacing[3], ratio(3, 4), 1e-6);
  // the second update: no contact, zeros and 10.0
  EXPECT_EQ(v.values("*RESULTS 15"), (std::vector<double>(5, 0.0)));
  EXPECT_EQ(v.values("*RESULTS 20"), (std::vector<double>(5, 10.0)));
  // the transformation of step 2: the matrix by columns, then the translation of level lev + 1
  const long t = v.at("*TRANSFORMATIONRESULT 2");
  ASSERT_GE(t, 0);
  EXPECT_EQ(numbers(v.l[t + 1]), (std::vector<double>{0, 1, 0}));
  EXPECT_EQ(numbers(v.l[t + 2]), (std::vector<double>{-1, 0, 0}));
  const auto tr = numbers(v.l[t + 4]);
  ASSERT_EQ(tr.size(), 3u);
  // Displacement minus speed times time plus offset, from row 2 of the arrays: 0.5 - 0.4 + 0.25 =
  // 0.35 in x. In y the offset is negative, so 1.0 - 0.2 - 0.5 = 0.3; z is the displacement alone.
  EXPECT_NEAR(tr[0], 0.5 - (2 * 0.2 - 0.25), 1e-6);
  EXPECT_NEAR(tr[1], 1.0 - (1 * 0.2 + 0.5), 1e-6);
  EXPECT_NEAR(tr[2], 1.5, 1e-6);
  EXPECT_GE(v.at("*TRANSFORMATIONRESULT 3"), 0);
}

TEST_F(SlamViewer, StepTables) {
  ASSERT_EQ(write(true), -1) << slurp("v.LIS");
  const Vtf v("slamming.vtf");
  const long g = v.at("*GLVIEWGEOMETRY 1");
  ASSERT_GE(g, 0);
  EXPECT_EQ(v.l[g + 1], "%NAME \"Slamming details\"");
  EXPECT_EQ(v.l[g + 3], "%STEP 0");
  EXPECT_EQ(v.l[g + 4], "%STEPNAME \"Time= 0.032 (sec)\"");  // 0.1 / sqrt(9.81) s
  EXPECT_EQ(v.entry("*GLVIEWGEOMETRY 1", 0, 3), "1");
  // Step 2 shows the hull and the four blocks of the contact sections; the dry step 3 falls back
  // to the hull alone.
  EXPECT_EQ(v.entry("*GLVIEWGEOMETRY 1", 2, 3), "1,2,3,4,5");
  EXPECT_EQ(v.entry("*GLVIEWGEOMETRY 1", 3, 3), "1");
  EXPECT_LT(v.at("%STEP 1"), 0) << "the first update is step 2";
  // transformations from step 2 on, right after the last geometry list line
  const long t = v.at("*GLVIEWTRANSFORMATION 1");
  ASSERT_GE(t, 0);
  // No blank line separates the geometry table from the transformations, whereas the scalar tables
  // below do have one in front.
  EXPECT_EQ(v.l[t - 1], "1");
  EXPECT_EQ(v.l[t + 1], "%STEP 2");
  EXPECT_EQ(v.entry("*GLVIEWTRANSFORMATION 1", 3), "3");
  // the set-up scalars at every step, step 0 included
  for (int s : {0, 2, 3}) {
    EXPECT_EQ(v.entry("*GLVIEWSCALAR 1", s), "1") << s;
    EXPECT_EQ(v.entry("*GLVIEWSCALAR 2", s), "2") << s;
  }
  EXPECT_EQ(v.l[v.at("*GLVIEWSCALAR 1") - 1], "");
  EXPECT_EQ(v.l[v.at("*GLVIEWSCALAR 1") + 1], "%NAME \"Slamming regions\"");
  // the per-step scalars: the panel block, then the point blocks of the contact sections
  struct Case {
    int scalar;
    const char* name;
    const char* step2;
    const char* step3;
  };
  // Scalar and results numbers do not run in parallel: scalars 6, 7 and 8 take results 5, 6 and 7,
  // and scalar 5 takes results 8. The second update lies 12 higher, so 3 becomes 15. Point blocks
  // are added to scalars 3 and 4 alone.
  const Case cases[] = {
      {3, "Slamming coefficients", "3,10,13", "15"},
      {4, "Added mass (psi)", "4,11,14", "16"},
      {6, "Slamming pressure Cs", "5", "17"},
      {7, "Slamming pressure added mass (prev acc)", "6", "18"},
      {8, "Slamming pressure", "7", "19"},
      {5, "3d/2d spacing relative to radius", "8", "20"},
  };
  for (const auto& c : cases) {
    const std::string table = "*GLVIEWSCALAR " + std::to_string(c.scalar);
    const long at = v.at(table);
    ASSERT_GE(at, 0) << c.scalar;
    EXPECT_EQ(v.l[at + 1], std::string("%NAME \"") + c.name + "\"");
    EXPECT_EQ(v.entry(table, 2), c.step2) << c.scalar;
    EXPECT_EQ(v.entry(table, 3), c.step3) << c.scalar;
  }
  // the scratch file is closed and kept: one record per block
  const auto scratch = lines_of("vtf_scratch.dat");
  ASSERT_FALSE(scratch.empty());
  EXPECT_EQ(numbers(scratch[0]), (std::vector<double>{0.032, 0, 1, 1, 0, 1}));
  // The exact text fixes the column layout too: after the time, the integers stand right-aligned
  // in fields of ten characters.
  EXPECT_EQ(scratch[0], "0.032         0         1         1         0         1");
}

TEST_F(SlamViewer, NothingFollowsTheStepTables) {
  ASSERT_EQ(write(true, true), -1) << slurp("v.LIS");
  const Vtf v("slamming.vtf");
  EXPECT_LT(v.at("*TRANSFORMATIONRESULT 4"), 0);
  EXPECT_EQ(v.l.back(), "19") << "the last list line of the scalar 8 table";
  // Fortran runtimes commonly use the name fort.N for a unit written without being opened. Unit
  // 141 is the scratch unit, so this file would betray a write after the finish had closed it.
  EXPECT_FALSE(std::filesystem::exists("fort.141"));
}

TEST_F(SlamViewer, PulseOptionLeavesOnlyTheAddedMassPressure) {
  // the pulse option stores no Cs, psi or P_cs in the panel records
  for (int j = 1; j <= 3; ++j)
    for (int k = 1; k <= slam.slamsec(j).plist.npan_box; ++k) {
      // The records have to be changed before `write`, because the set-up and the updates read
      // them from `slam`. `p_mode` is left as it was.
      SlamPanel& r = slam.slamsec(j).plist.panels(k);
      r.cs = r.psi = r.p_cs = 0;
    }
  ASSERT_EQ(write(false), -1) << slurp("v.LIS");
  const Vtf v("slamming.vtf");
  for (int res : {3, 4, 5}) EXPECT_EQ(v.values("*RESULTS " + std::to_string(res)), std::vector<double>(5, 0.0)) << res;
  const auto am = v.values("*RESULTS 6");
  EXPECT_EQ(v.values("*RESULTS 7"), am);
  // Two missing blocks would also compare equal above, both being empty; the size check rules that
  // out, and the non-zero value of panel 2 (1.82) rules out a block of zeros.
  ASSERT_EQ(am.size(), 5u);
  EXPECT_NE(am[1], 0.0);
}

TEST_F(SlamViewer, OpenFailuresStop) {
  // A directory that has the output file's name cannot be opened as a file, and the entry inside
  // it keeps a plain remove from clearing the way.
  std::filesystem::create_directories("slamming.vtf/kept");
  EXPECT_EQ(write(true), 0);
  EXPECT_NE(slurp("v.LIS").find(" ERROR: Error found in opening slamming vtf file\n slamming.vtf\n"), std::string::npos)
      << slurp("v.LIS");
}

// ---- BYU files -----------------------------------------------------------------------------

struct SlamByu : test::InScratchDir {
  static constexpr int kUnit = 150;
};

TEST_F(SlamByu, OnePointSnapshot) {
  SlamSnapshot p;
  p.np = 1;
  for (auto* a : {&p.cs, &p.psi, &p.y, &p.z, &p.w}) a->resize(1);
  ASSERT_EQ(write_snapshot_byu(p, 0.3, "snap.byu", kUnit), 0);
  // One point spans no strip element, so the header has zero nodes, faces and edges, and the
  // values file below stays empty. Both writers still report success.
  EXPECT_EQ(slurp("snap.byu"), "       1       0       0       0\n       1       0\n");
  ASSERT_EQ(write_snapshot_pressure_byu(p, -1, 0, 0, "snap.val", kUnit), 0);
  EXPECT_EQ(slurp("snap.val"), "");
}

TEST_F(SlamByu, SnapshotStripAndItsPressures) {
  SlamSnapshot p;
  p.np = 3;
  for (auto* a : {&p.cs, &p.psi, &p.y, &p.z, &p.w}) a->resize(3);
  p.centre[0] = 2;
  p.strip_length = 1;
  // The middle `cs` is negative to show that such a coefficient is cut to zero in the pressure,
  // while its `psi` term stays.
  const double y[3] = {1.2345, 0.5, -0.25}, z[3] = {-2, -1.5, -1}, cs[3] = {2, -1, 4}, psi[3] = {0.5, 1, 0.25};
  for (int j = 1; j <= 3; ++j) p.y(j) = y[j - 1], p.z(j) = z[j - 1], p.cs(j) = cs[j - 1], p.psi(j) = psi[j - 1];
  ASSERT_EQ(write_snapshot_byu(p, 0.2, "snap.byu", kUnit), 0);
  const auto l = lines_of("snap.byu");
  // Three points give two strip elements: two header records, four nodes for each element, and one
  // line for each face.
  ASSERT_EQ(l.size(), 2u + 8u + 2u);
  EXPECT_EQ(l[0], "       1       8       2       8");
  EXPECT_EQ(l[1], "       1       2");
  // (x_c - L/2, y_1, z_1 - e), e = s L / 2 = 0.1: E12.5 fields
  EXPECT_EQ(l[2], " 0.15000E+01 0.12345E+01-0.21000E+01");
  // The third node is at the far x side of the second point, with z raised by e: -1.5 + 0.1 =
  // -1.4. Negative fields touch their neighbour, so the text itself is compared.
  EXPECT_EQ(l[4], " 0.25000E+01 0.50000E+00-0.14000E+01");
  // The minus sign marks the last node of a polygon, as the BYU format requires.
  EXPECT_EQ(l[10], "       1       2       3      -4");
  EXPECT_EQ(l[11], "       5       6       7      -8");
  struct Case {
    double V, a, b;
  };
  const Case cases[] = {{-2, 0.5, 1.5}, {3, 0.5, 1.5}};  // entering, rising (psi term only)
  for (const auto& c : cases) {
    ASSERT_EQ(write_snapshot_pressure_byu(p, c.V, c.a, c.b, "snap.val", kUnit), 0);
    const auto v = test::table_of("snap.val");
    ASSERT_EQ(v.size(), 2u);
    // For V = -2 and b - a = 1 the three points give 2 * 0.5 * 4 + 0.5 = 4.5, 0 + 1 = 1 and 4 *
    // 0.5 * 4 + 0.25 = 8.25. For V = 3 the velocity is cut to zero and 0.5, 1 and 0.25 remain.
    auto pj = [&](int j) {
      const double vm = std::min(c.V, 0.0);
      return std::max(cs[j], 0.0) * 0.5 * vm * vm + psi[j] * (c.b - c.a);
    };
    // The values follow the node order of a face: first point, second point, then back along the
    // other x side, so the two ends of a row are equal.
    const double expect[2][4] = {{pj(0), pj(1), pj(1), pj(0)}, {pj(1), pj(2), pj(2), pj(1)}};
    for (int i = 0; i < 2; ++i)
      for (int k = 0; k < 4; ++k) EXPECT_NEAR(v[i][k], expect[i][k], 1e-4 * (1 + std::abs(expect[i][k]))) << c.V;
  }
}

TEST_F(SlamByu, BoxOfEightNodesAndSixFaces) {
  SlamSection s;
  // The order is minimum, centre, maximum for x, then y, then z.
  s.box = {0, 2, 4, -1, 0, 1, -3, -2, -1};
  struct Case {
    const char* name;
    ByuBoxBounds b;
    double z_even;  // z of corners 2, 4, 6, 8
  };
  // Only `z_max` is given; the other bounds are left unset and must come from the section's own
  // box.
  ByuBoxBounds top;
  top.z_max = 0.5;
  const Case cases[] = {{"own box", {}, -1}, {"z maximum given", top, 0.5}};
  for (const auto& c : cases) {
    ASSERT_EQ(write_box_byu("box.byu", kUnit, c.b, s), 0) << c.name;
    const auto l = lines_of("box.byu");
    // The 24 coordinates stand six to a line, and the 24 face entries ten to a line, which makes 4
    // and 3 lines.
    ASSERT_EQ(l.size(), 2u + 4u + 3u) << c.name;
    EXPECT_EQ(l[0], "       1       8       6      24");
    EXPECT_EQ(l[1], "       1       6");
    std::vector<double> xyz;
    for (int i = 2; i < 6; ++i) {
      EXPECT_EQ(l[i].size(), 72u) << c.name;
      for (double x : numbers(l[i])) xyz.push_back(x);
    }
    ASSERT_EQ(xyz.size(), 24u);
    for (int k = 0; k < 8; ++k) EXPECT_EQ(xyz[3 * k + 2], k % 2 == 1 ? c.z_even : -3.0) << c.name << k + 1;
    EXPECT_EQ(l[2].substr(0, 36), " 0.00000E+00-0.10000E+01-0.30000E+01");
    // Lines break after ten entries regardless of faces: the third face starts with "1 2" here and
    // ends with "6 -5" on the next line.
    EXPECT_EQ(numbers(l[6]), (std::vector<double>{1, 2, 4, -3, 5, 6, 8, -7, 1, 2}));
    EXPECT_EQ(numbers(l[7]), (std::vector<double>{6, -5, 3, 4, 8, -7, 1, 3, 7, -5}));
    EXPECT_EQ(l[8], "       2       4       8      -6");
  }
}

TEST_F(SlamByu, PanelListAndValues) {
  SlamPanelList l;
  l.nmot = 7;
  l.npan_box = 2;
  l.panels.resize(2);
  for (int k = 1; k <= 2; ++k) {
    SlamPanel& r = l.panels(k);
    for (int c = 0; c < 4; ++c)
      for (int d = 0; d < 3; ++d) r.corners[c][d] = k + 0.1 * c + 0.01 * d;
    r.p_cs = 10.0 * k;
    r.p_mode.resize(7);
    for (int m = 1; m <= 7; ++m) r.p_mode(m) = 0.5 * m;
  }
  ASSERT_EQ(write_panels_byu(l, "p.byu", kUnit), 0);
  const auto g = lines_of("p.byu");
  ASSERT_EQ(g.size(), 2u + 8u + 2u);
  EXPECT_EQ(g[0], "       1       8       2       8");
  EXPECT_EQ(g[3], " 0.11000E+01 0.11100E+01 0.11200E+01");
  EXPECT_EQ(g[11], "       5       6       7      -8");
  // only the first six modes: q(7) does not exist
  const std::array<double, 6> q = {1, 0, 2, 0, 0, -1};
  ASSERT_EQ(write_panel_values_byu(l, q, "p.val", kUnit), 0);
  const auto v = test::table_of("p.val");
  ASSERT_EQ(v.size(), 2u);
  for (int k = 1; k <= 2; ++k) {
    // Modes 1, 3 and 6 add 0.5 + 3 - 3 = 0.5, so the panels get 10.5 and 20.5, repeated for the
    // four nodes of the face.
    const double e = 10.0 * k + 0.5 * 1 * q[0] + 0.5 * 3 * q[2] + 0.5 * 6 * q[5];
    EXPECT_EQ(v[k - 1], (std::vector<double>(4, e))) << k;
  }
  // an empty list: the two header records
  SlamPanelList none;
  ASSERT_EQ(write_panels_byu(none, "none.byu", kUnit), 0);
  EXPECT_EQ(slurp("none.byu"), "       1       0       0       0\n       1       0\n");
}

TEST_F(SlamByu, FileThatCannotBeOpenedIsReported) {
  std::filesystem::create_directories("p.byu/kept");
  SlamPanelList none;
  // This writer hands the failure back as a non-zero status, so the caller has to look at it.
  EXPECT_NE(write_panels_byu(none, "p.byu", kUnit), 0);
}

}  // namespace
}  // namespace kelvo::solver
