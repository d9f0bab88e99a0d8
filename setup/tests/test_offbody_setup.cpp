// Off-body points through whole set-up runs on a box hull in a ring of free surface: the
// point list file, the classification of user points (directly evaluated, on and near the
// free surface, mirrored), the listing table, the off-body journals record by record, the
// potential of a known harmonic field from the off-body rows, and the refused inputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/fio.hpp"
#include "setup/control_surface.hpp"
#include "setup/journals.hpp"
#include "setup/offbody.hpp"
#include "setup/tests/setup_fixture.hpp"

namespace kelvo::setup::test {
namespace {

namespace pm = kelvo::panel_model;

class OffbodyRun : public SetupRun {
 protected:
  void SetUp() override {
    SetupRun::SetUp();
    offbody_points = {};
  }
  void TearDown() override {
    SetupRun::TearDown();
    offbody_points = {};
  }
};

bool has_line(const std::vector<std::string>& lines, const std::string& text) {
  return std::find(lines.begin(), lines.end(), text) != lines.end();
}

struct GridCounts {
  int interior = 0, body = 0;
};
GridCounts grid_counts() {
  const pm::Grid& g = pm::grid;
  GridCounts c;
  int off = 0;
  for (int p = 1; p <= g.npatch; ++p) {
    for (int k = off + 1; k <= off + g.NP(p); ++k) {
      if (g.indom(k) == 0) continue;
      ++c.interior;
      if (g.KP(p) == 2 && g.MP(p) != 0) ++c.body;
    }
    off += g.NP(p);
  }
  return c;
}

// User points of a half model (box 0..2 x 0..0.5 x -1..0): deep beside the hull, deep with
// y < 0 (mirrored), on the free surface, just below it, and deep outside the free-surface mesh.
const char* const kUserPoints =
    "NOFFUDF = 5, XOFF = 2.2, 1.0, 1.0, 0.4, 20, YOFF = 1.2, -1.5, 1.0, 0.9, 0, "
    "ZOFF = -0.6, -1.0, 0.0, -0.02, -2";

TEST_F(OffbodyRun, UserPointsGiveTheListingTableAndTheJournals) {
  write_model("hull", half_model(Box{}));
  write_input("run", "hull.tvg", kUserPoints);
  ASSERT_EQ(run_prefix("run"), 0) << read_text("run.LIS");
  const pm::Grid& g = pm::grid;
  const int n = g.ntot;
  const OffbodyPointsModule& o = offbody_points;

  // the point list file: the count, the spacings (0.1 % of the waterline length 2) and the
  // two depth ratios, then the points
  {
    fio::OpenSpec spec;
    spec.file = "xoffbody.lis";
    spec.status = "OLD";
    ASSERT_EQ(fio::OPEN(41, spec), 0);
    int count = 0;
    float d[5] = {};
    fio::Reader r(41, "*");
    r >> count >> d[0] >> d[1] >> d[2] >> d[3] >> d[4];
    ASSERT_EQ(r.finish(), 0);
    (void)fio::CLOSE(41);
    EXPECT_EQ(count, 5);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(d[i], 0.002f);
    EXPECT_FLOAT_EQ(d[3], 0.75f);
    EXPECT_FLOAT_EQ(d[4], 1.0f);
    EXPECT_EQ(lines_of("xoffbody.lis").size(), 6u);
  }

  // kinds: deep points evaluated directly, the surface point interpolated, the shallow one
  // interpolated with four added panels
  const int kinds[5] = {1, 1, 2, 3, 1};
  for (int m = 1; m <= 5; ++m) EXPECT_EQ(o.ioffkind(m), kinds[m - 1]) << m;
  EXPECT_EQ(o.NINT, 2);
  EXPECT_EQ(o.NADDPAN, 4);
  EXPECT_EQ(o.NEV, 3 * 7 + 4 * 14);
  EXPECT_FLOAT_EQ(o.xyzoff(2, 2), 1.5f);  // mirrored into the modelled half

  const auto lis = lines_of("run.LIS");
  // free-format lines begin with a blank; the count lines are written as (A, I7)
  const std::string dash = "         ----------------------------------------------------------";
  const std::vector<std::string> table = {"  ",
                                          dash,
                                          "                              Off-body points                      ",
                                          "                    Name    :    xoffbody.lis",
                                          dash,
                                          "          No. of user specified points            :       5",
                                          "          No. of points to evaluate potential     :      77",
                                          "          No. of points using interpolation       :       2",
                                          dash,
                                          "  ",
                                          " Setting up the boundary integral equation ..."};
  EXPECT_NE(std::search(lis.begin(), lis.end(), table.begin(), table.end()), lis.end()) << read_text("run.LIS");
  EXPECT_TRUE(has_line(lis, " FINISHED: SUCCESS"));

  // .jouxoff record by record
  const RecordFile x = read_records("run.jouxoff");
  ASSERT_TRUE(x.ok);
  const std::size_t nrec = 1 + 5 + 5 + 1 + 77 + 1 + 2 + 2 + 1 + 4 + 1;
  ASSERT_EQ(x.records.size(), nrec);
  std::size_t r = 0;
  EXPECT_EQ(values_of<int>(x.records[r++]), (std::vector<int>{5, 5}));
  for (int m = 1; m <= 5; ++m) {
    const std::string& rec = x.records[r++];
    ASSERT_EQ(rec.size(), 24u);
    const auto iv = values_of<int>(rec.substr(0, 12));
    const auto fv = values_of<float>(rec.substr(12));
    EXPECT_EQ(iv, (std::vector<int>{o.ioffkind(m), o.ioffev(m), o.ioffint(m)}));
    for (int d = 0; d < 3; ++d) EXPECT_EQ(fv[d], o.xyzoff(d + 1, m));
  }
  EXPECT_EQ(o.ioffev(1), 1);
  EXPECT_EQ(o.ioffev(2), 8);
  EXPECT_EQ(o.ioffint(3), 1);
  EXPECT_EQ(o.ioffint(4), 2);
  EXPECT_EQ(o.ioffev(5), 8 + 7 + 4 * 14);  // after the added panels of point 4
  const std::vector<int> mirrored = {0, 1, 0, 0, 0};
  for (int m = 0; m < 5; ++m) EXPECT_EQ(values_of<int>(x.records[r++]), (std::vector<int>{mirrored[m]}));
  EXPECT_EQ(values_of<int>(x.records[r++]), (std::vector<int>{77}));
  const std::size_t first_ev = r;
  for (int j = 1; j <= 77; ++j) {
    const auto v = values_of<float>(x.records[r++]);
    ASSERT_EQ(v.size(), 3u);
    for (int d = 0; d < 3; ++d) EXPECT_EQ(v[d], o.xev(d + 1, j));
  }
  // the first block starts with the point itself
  EXPECT_EQ(values_of<float>(x.records[first_ev]), (std::vector<float>{2.2f, 1.2f, -0.6f}));
  EXPECT_EQ(values_of<int>(x.records[r++]), (std::vector<int>{2}));
  for (int j = 1; j <= 2; ++j) {
    const std::string& rec = x.records[r++];
    ASSERT_EQ(rec.size(), 44u);
    const auto iv = values_of<int>(rec.substr(0, 32));
    for (int i = 0; i < 4; ++i) {
      const int node = iv[i];
      ASSERT_GE(node, 1);
      ASSERT_LE(node, n);
      EXPECT_NE(g.indom(node), 0);
      EXPECT_EQ(node, o.intnod(i + 1, j));
      EXPECT_EQ(iv[4 + i], j == 1 ? 0 : i + 1);  // added panels only for the shallow point
    }
    const auto uv = values_of<float>(rec.substr(32, 8));
    EXPECT_GE(uv[0], -0.75f);
    EXPECT_LE(uv[0], 2.0f);
    EXPECT_GE(uv[1], -0.75f);
    EXPECT_LE(uv[1], 2.0f);
  }
  for (int j = 1; j <= 2; ++j) EXPECT_EQ(x.records[r++].size(), 8u);  // edge flag and v, half model
  EXPECT_EQ(values_of<int>(x.records[r++]), (std::vector<int>{4}));
  for (int k = 1; k <= 4; ++k) {
    const auto v = values_of<int>(x.records[r++]);
    EXPECT_EQ(v, (std::vector<int>{o.intnod(k, 2), 15 + 14 * (k - 1)}));
    // the panel's two blocks lie below its collocation point
    const int node = v[0], ev = v[1];
    for (int b = 0; b < 2; ++b) {
      EXPECT_FLOAT_EQ(o.xev(1, ev + 7 * b), g.xct(1, node));
      EXPECT_FLOAT_EQ(o.xev(2, ev + 7 * b), g.xct(2, node));
      EXPECT_LT(o.xev(3, ev + 7 * b), 0.0f);
    }
  }
  EXPECT_EQ(values_of<int>(x.records[r++]), (std::vector<int>{0}));  // INFWADD
  ASSERT_EQ(r, nrec);

  // the rows: one known-value row per evaluation point and problem, two unknown rows each
  const RecordFile j1 = read_records("run.jou1off"), j1a = read_records("run.jou1aoff"),
                   j2 = read_records("run.jou2off"), j4 = read_records("run.jou4"), j3 = read_records("run.jou3off");
  ASSERT_EQ(j1.records.size(), 77u);
  ASSERT_EQ(j1a.records.size(), 77u);
  ASSERT_EQ(j2.records.size(), 154u);
  for (const RecordFile* f : {&j1, &j1a, &j2})
    for (const std::string& rec : f->records) ASSERT_EQ(rec.size(), 4u * n);
  const GridCounts c = grid_counts();
  EXPECT_EQ(j4.records.size(), static_cast<std::size_t>((c.interior + 77) * c.body));
  // the base flow at the five points
  ASSERT_EQ(j3.records.size(), 1u);
  EXPECT_EQ(j3.records[0].size(), 4u * 4 * 5);
}

// Solves the unknowns of the dipole field from .jou1 and .jou2 (INFINVS = 1) and forms the
// potential at every evaluation point from its off-body rows:
//   4 pi phi(P) = arow . unknowns + brow . known values.
struct RowPotential {
  double worst = 0;   // largest error relative to the point's potential
  int checked = 0;
};
RowPotential potential_from_rows(const Dipole& f, const std::vector<std::string>& known_rows, const Jou2System& sys,
                                 const std::vector<std::string>& brows, const std::vector<std::string>& arows,
                                 std::size_t arow_first, std::size_t arow_step) {
  const pm::Grid& g = pm::grid;
  const int n = g.ntot;
  const std::vector<double> known = known_values(f);
  std::vector<float> b = rows_times(known_rows, known);
  EXPECT_EQ(lu_solve(sys, b), 0);
  RowPotential out;
  const OffbodyPointsModule& o = offbody_points;
  for (int p = 1; p <= o.NEV; ++p) {
    const V3 P{o.xev(1, p), o.xev(2, p), o.xev(3, p)};
    // far enough from the sheets for their coarse elements: beside the hull and below it
    if (P[2] > -0.3) continue;
    const auto brow = values_of<float>(brows[p - 1]);
    const auto arow = values_of<float>(arows[arow_first + arow_step * (p - 1)]);
    double s = 0;
    for (int c = 0; c < n; ++c) s += arow[c] * b[c] + brow[c] * known[c];
    V3 grad{};
    const double phi = f.phi(P, grad);
    out.worst = std::max(out.worst, std::fabs(s / (4 * M_PI) - phi) / std::fabs(phi));
    ++out.checked;
  }
  return out;
}

TEST_F(OffbodyRun, RowsGiveThePotentialOfAHarmonicField) {
  write_model("hull", half_model(Box{}));
  write_input("run", "hull.tvg", "NOFFUDF = 2, XOFF = 2.6, 1.6, YOFF = 1.0, 1.3, ZOFF = -0.6, -0.9");
  ASSERT_EQ(run_prefix("run"), 0) << read_text("run.LIS");
  const int n = pm::grid.ntot;
  fio::OpenSpec spec;
  spec.file = "run.jou2";
  spec.status = "OLD";
  spec.form = "UNFORMATTED";
  ASSERT_EQ(fio::OPEN(40, spec), 0);
  Jou2Contents sys;
  std::string message;
  ASSERT_EQ(read_jou2(40, n, 1, 1, false, sys, message), 0) << message;
  (void)fio::CLOSE(40);
  const RecordFile j1 = read_records("run.jou1"), j1a = read_records("run.jou1a"), o1 = read_records("run.jou1off"),
                   o1a = read_records("run.jou1aoff"), o2 = read_records("run.jou2off");
  const V3 s{1.0, 0.0, -0.5};
  const Dipole sym{s, {1, 0, 0}, -1}, anti{s, {0, 1, 0}, -1};
  const RowPotential ps = potential_from_rows(sym, j1.records, sys.sym, o1.records, o2.records, 0, 2);
  const RowPotential pa = potential_from_rows(anti, j1a.records, sys.anti, o1a.records, o2.records, 1, 2);
  EXPECT_EQ(ps.checked, 14);
  EXPECT_LT(ps.worst, 0.08);
  EXPECT_LT(pa.worst, 0.08);
  // the check sees a wrong pairing: the antisymmetric rows with the symmetric field
  const RowPotential wrong = potential_from_rows(sym, j1.records, sys.sym, o1a.records, o2.records, 1, 2);
  EXPECT_GT(wrong.worst, 0.3);
}

struct Refused {
  const char* name;
  const char* items;
  const char* expected;  // start of a listing line
};

class OffbodyRefused : public OffbodyRun, public ::testing::WithParamInterface<Refused> {};

TEST_P(OffbodyRefused, StopsWithItsMessageAndLeavesNoJournal) {
  const Refused& c = GetParam();
  write_model("hull", half_model(Box{}));
  write_input("run", "hull.tvg", c.items);
  EXPECT_NE(run_prefix("run"), 0);
  const auto lis = lines_of("run.LIS");
  EXPECT_TRUE(std::any_of(lis.begin(), lis.end(), [&](const std::string& l) { return l.rfind(c.expected, 0) == 0; }))
      << read_text("run.LIS");
  for (const char* e : {".jou1", ".jou2", ".jou1off", ".jouxoff"}) EXPECT_FALSE(fs::exists(std::string("run") + e)) << e;
}

INSTANTIATE_TEST_SUITE_P(
    Offbody, OffbodyRefused,
    ::testing::Values(
        Refused{"infbnd_3", "INFBND = 3", " ERROR: Invalid option for INFBND, INFBND ="},
        Refused{"infbnd_negative", "INFBND = -1", " ERROR: Invalid option for INFBND, INFBND ="},
        // just under the calm-water plane (dzoff = 0.002) outside the free-surface mesh
        Refused{"surface_point_off_the_mesh", "NOFFUDF = 1, XOFF = 30, YOFF = 0, ZOFF = -0.00001",
                " ERROR: Detected in getcsdim:"},
        Refused{"point_in_the_hull", "NOFFUDF = 1, XOFF = 1, YOFF = 0.2, ZOFF = -0.5",
                " ERROR: Detected in getcsdim:"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelvo::setup::test

namespace kelvo::setup::test {
namespace {

struct ModelCase {
  const char* name;
  bool half;
};

class OffbodyModels : public OffbodyRun, public ::testing::WithParamInterface<ModelCase> {};

// A point with y < 0 is mirrored into the modelled half of a half model only; a point on the
// free surface in an element at the symmetry plane of a half model is interpolated with the
// edge flag, its companion (u, vsym) lying on the plane.
TEST_P(OffbodyModels, MirroredPointsAndTheSymmetryPlaneEdge) {
  const bool half = GetParam().half;
  write_model("hull", half ? half_model(Box{}) : full_model(Box{}));
  write_input("run", "hull.tvg", "NOFFUDF = 2, XOFF = 1.0, -0.4, YOFF = -1.5, 0.03, ZOFF = -1.0, 0");
  ASSERT_EQ(run_prefix("run"), 0) << read_text("run.LIS");
  const OffbodyPointsModule& o = offbody_points;
  const pm::Grid& g = pm::grid;
  EXPECT_FLOAT_EQ(o.xyzoff(2, 1), half ? 1.5f : -1.5f);
  EXPECT_EQ(o.ioffmir(1), half ? 1 : 0);
  EXPECT_EQ(o.ioffkind(1), 1);
  EXPECT_FLOAT_EQ(o.xev(2, 1), half ? 1.5f : -1.5f);
  ASSERT_EQ(o.ioffkind(2), 2);
  ASSERT_EQ(o.NINT, 1);
  EXPECT_EQ(o.intedge(1), half ? 1 : 0);
  // the point itself from its entry
  auto at = [&](float u, float v, int d) {
    const float w[4] = {(1 - u) * (1 - v), u * (1 - v), u * v, (1 - u) * v};
    float s = 0;
    for (int i = 1; i <= 4; ++i) s += w[i - 1] * g.xct(d, o.intnod(i, 1));
    return s;
  };
  EXPECT_NEAR(at(o.intuv(1, 1), o.intuv(2, 1), 1), -0.4f, 1e-4f);
  EXPECT_NEAR(at(o.intuv(1, 1), o.intuv(2, 1), 2), 0.03f, 1e-4f);
  if (half) {
    EXPECT_NEAR(at(o.intuv(1, 1), o.intvsym(1), 2), 0.0f, 0.01f) << o.intvsym(1);
  } else {
    EXPECT_EQ(o.intvsym(1), 0.0f);
  }
  const RecordFile x = read_records("run.jouxoff");
  ASSERT_TRUE(x.ok);
  // counts, 2 points, (2 mirror flags), NEV, 7 points, NINT, 1 entry, (1 edge record), NADDPAN, INFWADD
  EXPECT_EQ(x.records.size(), half ? 18u : 15u);
  EXPECT_EQ(read_records("run.jou2off").records.size(), half ? 14u : 7u);
  EXPECT_EQ(read_records("run.jou1aoff").records.size(), half ? 7u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Offbody, OffbodyModels, ::testing::Values(ModelCase{"half", true}, ModelCase{"full", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelvo::setup::test

namespace kelvo::setup::test {
namespace {

// With the added-resistance option the points of the control surface (here the box method
// with 6 waterline segments) follow the user points in the point
// file, the surface points below the calm-water plane and the waterline points on it; their
// weights and normals end the point journal.
TEST_F(OffbodyRun, ControlSurfacePointsFollowTheUserPoints) {
  write_model("hull", half_model(Box{}));
  write_input("run", "hull.tvg",
              "INFWADD = 1, CSNOELM = 6, 1, 1, CSDIMFACTOR = 1.5, 1.8, 1.5, 1.2, NOFFUDF = 1, XOFF = 2.6, YOFF = 1.0, ZOFF = -0.6");
  control_surface = {};
  ASSERT_EQ(run_prefix("run"), 0) << read_text("run.LIS");
  const ControlSurfaceModule& c = control_surface;
  const OffbodyPointsModule& o = offbody_points;
  const int ncs1 = c.NCS1, ncs2 = c.NCS2;
  ASSERT_GT(ncs1, 0);
  ASSERT_EQ(ncs2, 6);
  EXPECT_EQ(lines_of("xoffbody.lis").size(), static_cast<std::size_t>(2 + ncs1 + ncs2));
  ASSERT_EQ(o.NOFF, 1 + ncs1 + ncs2);
  EXPECT_EQ(o.NOFFUDF, 1);
  EXPECT_FLOAT_EQ(o.xyzoff(1, 1), 2.6f);
  EXPECT_EQ(o.ioffkind(1), 1);
  for (int i = 1; i <= ncs1; ++i) {
    for (int d = 1; d <= 3; ++d) EXPECT_NEAR(o.xyzoff(d, 1 + i), c.cs_points(d, i), 1e-5f) << i << " " << d;
    EXPECT_LT(o.xyzoff(3, 1 + i), 0.0f) << i;
    EXPECT_NE(o.ioffkind(1 + i), 2) << i;
  }
  for (int i = 1; i <= ncs2; ++i) {
    const int m = 1 + ncs1 + i;
    for (int d = 1; d <= 2; ++d) EXPECT_NEAR(o.xyzoff(d, m), c.wl_points(d, i), 1e-5f) << i << " " << d;
    EXPECT_FLOAT_EQ(o.xyzoff(3, m), 0.0f);  // the waterline points lie on the free surface
    EXPECT_EQ(o.ioffkind(m), 2) << i;
  }
  const auto lis = lines_of("run.LIS");
  std::string count = std::to_string(ncs1 + ncs2);
  count.insert(0, 8 - count.size(), ' ');  // right-aligned in 8 columns
  EXPECT_TRUE(has_line(lis, "          No. of offbody points in control surface:" + count)) << read_text("run.LIS");

  const RecordFile x = read_records("run.jouxoff");
  ASSERT_TRUE(x.ok);
  const std::size_t tail = 1 + 1 + ncs1 + 1 + ncs2;  // INFWADD, NCS1, panels, NCS2, segments
  ASSERT_GE(x.records.size(), tail + 1);
  std::size_t r = x.records.size() - tail;
  EXPECT_EQ(values_of<int>(x.records[0]), (std::vector<int>{1 + ncs1 + ncs2, 1}));
  EXPECT_EQ(values_of<int>(x.records[r++]), (std::vector<int>{1}));  // INFWADD
  EXPECT_EQ(values_of<int>(x.records[r++]), (std::vector<int>{ncs1}));
  for (int i = 1; i <= ncs1; ++i)
    EXPECT_EQ(values_of<float>(x.records[r++]),
              (std::vector<float>{c.cs_areas(i), c.cs_normals(1, i), c.cs_normals(2, i), c.cs_normals(3, i)}))
        << i;
  EXPECT_EQ(values_of<int>(x.records[r++]), (std::vector<int>{ncs2}));
  for (int i = 1; i <= ncs2; ++i)
    EXPECT_EQ(values_of<float>(x.records[r++]),
              (std::vector<float>{c.wl_lengths(i), c.wl_normals(1, i), c.wl_normals(2, i)}))
        << i;
  control_surface = {};
}

}  // namespace
}  // namespace kelvo::setup::test
