// The assembly by element integration: a known harmonic field (a dipole inside the hull, with
// its sea-bottom image for finite depth) is reproduced from the journals as the default
// assembly reproduces it, with border rows or continuity rows, for the element routines of
// the influence methods; the border rows, the velocity records and the refused option.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "setup/journals.hpp"
#include "setup/seteqn1.hpp"
#include "setup/tests/setup_fixture.hpp"

namespace kelvo::setup::test {
namespace {

namespace pm = kelvo::panel_model;

class Seteqn1Run : public SetupRun {};

// Largest errors of the hull potential and the free-surface flux from the solved unknowns,
// relative to their largest values.
std::pair<double, double> field_error(const Dipole& f, const std::vector<std::string>& rows, const Jou2System& sys) {
  std::vector<float> b = rows_times(rows, known_values(f));
  EXPECT_EQ(lu_solve(sys, b), 0);
  const FieldError e = sheet_field_error(f, b);
  return {e.hull, e.fs};
}

struct FieldCase {
  const char* name;
  int infbnd;
  int infmeth;
  float sea_depth;  // <= 0: deep water
};

class Seteqn1Field : public Seteqn1Run, public ::testing::WithParamInterface<FieldCase> {};

TEST_P(Seteqn1Field, IsReproducedFromTheJournals) {
  const FieldCase& c = GetParam();
  write_model("hull", half_model(Box{}));
  std::string items = "INFORDER = 0, INFBND = " + std::to_string(c.infbnd) + ", INFMETH = " + std::to_string(c.infmeth);
  if (c.sea_depth > 0) items += ", SEA_DEPTH = " + std::to_string(c.sea_depth);
  write_input("run", "hull.tvg", items);
  ASSERT_EQ(run_prefix("run"), 0) << read_text("run.LIS");
  const pm::Grid& g = pm::grid;
  const int n = g.ntot;
  const RecordFile j1 = read_records("run.jou1"), j1a = read_records("run.jou1a"), j4 = read_records("run.jou4");
  ASSERT_EQ(j1.records.size(), static_cast<std::size_t>(n));
  ASSERT_EQ(j1a.records.size(), static_cast<std::size_t>(n));
  fio::OpenSpec spec;
  spec.file = "run.jou2";
  spec.status = "OLD";
  spec.form = "UNFORMATTED";
  ASSERT_EQ(fio::OPEN(40, spec), 0);
  Jou2Contents sys;
  std::string message;
  ASSERT_EQ(read_jou2(40, n, 1, 1, false, sys, message), 0) << message;
  (void)fio::CLOSE(40);

  const V3 s{1.0, 0.0, -0.5};
  const double depth = c.sea_depth > 0 ? c.sea_depth : -1.0;
  const auto es = field_error(Dipole{s, {1, 0, 0}, depth}, j1.records, sys.sym);
  const auto ea = field_error(Dipole{s, {0, 1, 0}, depth}, j1a.records, sys.anti);
  // the accuracy of the collocation assembly on this coarse model
  EXPECT_LT(es.first, 0.04);
  EXPECT_LT(es.second, 0.07);
  EXPECT_LT(ea.first, 0.04);
  EXPECT_LT(ea.second, 0.07);
  // the check sees a wrong field: the antisymmetric field through the symmetric system
  const auto wrong = field_error(Dipole{s, {0, 1, 0}, depth}, j1.records, sys.sym);
  EXPECT_GT(std::max(wrong.first, wrong.second), 0.3);

  // velocity records: for every row, one per flagged interior hull unknown, with border rows
  // only; none with continuity rows, which write connectivity.info instead
  int body = 0, off = 0;
  for (int p = 1; p <= g.npatch; ++p) {
    for (int k = off + 1; k <= off + g.NP(p); ++k)
      if (g.KP(p) == 2 && g.MP(p) != 0 && g.indom(k) != 0) ++body;
    off += g.NP(p);
  }
  EXPECT_EQ(j4.records.size(), c.infbnd == 1 ? static_cast<std::size_t>(n) * body : 0u);
  EXPECT_EQ(fs::exists("connectivity.info"), c.infbnd == 0);
  // a border row has no known values
  for (int x = 1; x <= n; ++x) {
    if (g.indom(x) != 0) continue;
    for (const RecordFile* f : {&j1, &j1a}) {
      const auto row = values_of<float>(f->records[x - 1]);
      ASSERT_TRUE(std::all_of(row.begin(), row.end(), [](float v) { return v == 0.0f; })) << x;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Seteqn1, Seteqn1Field,
                         ::testing::Values(FieldCase{"border_rows", 1, -1, 0},
                                           FieldCase{"continuity_rows", 0, -1, 0},
                                           FieldCase{"border_rows_finite_depth", 1, -1, 1.5f},
                                           FieldCase{"distance_classes_finite_depth", 1, 0, 1.5f}),
                         [](const auto& info) { return std::string(info.param.name); });

// The border row of a corner coefficient runs along the first direction: 1, -2, 1 at X, X + 1,
// X + 2, scaled by 1 / sqrt(6) (read back from the LU factors of a single sheet).
TEST_F(Seteqn1Run, BorderRowsAreScaledSecondDifferences) {
  panel_fixture::Model m;
  m.title = "one free-surface sheet";
  m.isym = 0;
  m.patches.push_back(panel_fixture::plane(5, 5, 3, 0, {0, 0, 0}, {0.2, 0, 0}, {0, 0.2, 0}));
  write_model("fs", m);
  write_input("run", "fs.tvg", "INFORDER = 0, INFBND = 1");
  assemble_without_hull("run", [](const SeteqnArgs& a) { SETEQN1(a, 1); });
  const int n = 49;
  fio::OpenSpec spec;
  spec.file = "run.jou2";
  spec.status = "OLD";
  spec.form = "UNFORMATTED";
  ASSERT_EQ(fio::OPEN(40, spec), 0);
  Jou2Contents sys;
  std::string message;
  ASSERT_EQ(read_jou2(40, n, 0, 1, false, sys, message), 0) << message;
  (void)fio::CLOSE(40);
  FArray<double, 2> a(n, n);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      double v = 0;
      for (int k = 1; k <= std::min(i, j); ++k) v += (k == i ? 1.0 : sys.sym.matrix(i, k)) * sys.sym.matrix(k, j);
      a(i, j) = v;
    }
  for (int k = n; k >= 1; --k) {
    const int p = sys.sym.pivots[k - 1];
    if (p != k)
      for (int j = 1; j <= n; ++j) std::swap(a(k, j), a(p, j));
  }
  const double w = 1 / std::sqrt(6.0);
  // X = 1 and 43 (corners, along j), X = 7 (j = NJ, backwards), X = 3 (i = 1), X = 45 (i = NI)
  const struct {
    int x, step;
  } rows[] = {{1, 1}, {43, 1}, {7, -1}, {3, 7}, {45, -7}};
  for (const auto& r : rows)
    for (int c = 1; c <= n; ++c) {
      const double expected = c == r.x ? w : c == r.x + r.step ? -2 * w : c == r.x + 2 * r.step ? w : 0.0;
      EXPECT_NEAR(a(r.x, c), expected, 1e-5) << r.x << " " << c;
    }
}

// The velocity records of .jou4 belong to the flagged interior hull unknowns whatever the
// patch order: with the free surface first, every hull row holds the records that it holds
// with the hull first (the same panels at the same point), and the free-surface rows too.
TEST_F(Seteqn1Run, VelocityRecordsFollowTheHullUnknownsInAnyPatchOrder) {
  const Box b{2.0, 0.5, 1.0, 5, 5, 5};
  struct Run {
    std::vector<std::string> records;
    int n = 0, fs = 0;  // unknowns, free-surface unknowns
  };
  auto run_model = [&](const char* prefix, bool fs_first) {
    panel_fixture::Model m = half_model(b, 5);
    if (fs_first) std::rotate(m.patches.begin(), m.patches.end() - 1, m.patches.end());
    write_model(prefix, m);
    write_input(prefix, std::string(prefix) + ".tvg", "INFORDER = 0, INFBND = 1");
    EXPECT_EQ(run_prefix(prefix), 0) << read_text(std::string(prefix) + ".LIS");
    Run r;
    r.records = read_records(std::string(prefix) + ".jou4").records;
    r.n = pm::grid.ntot;
    for (int p = 1; p <= pm::grid.npatch; ++p)
      if (pm::grid.KP(p) == 3) r.fs += pm::grid.NP(p);
    return r;
  };
  const Run hull_first = run_model("hull_first", false);
  setup_main_state = {};
  const Run fs_first = run_model("fs_first", true);
  ASSERT_EQ(hull_first.n, fs_first.n);
  ASSERT_GT(hull_first.fs, 0);
  const int n = hull_first.n, nh = n - hull_first.fs;
  ASSERT_EQ(hull_first.records.size() % static_cast<std::size_t>(n), 0u);
  ASSERT_EQ(fs_first.records.size(), hull_first.records.size());
  const std::size_t per_row = hull_first.records.size() / static_cast<std::size_t>(n);
  ASSERT_GT(per_row, 0u);
  int differ = 0;
  for (int x = 1; x <= n; ++x) {
    // row x of the hull-first model stands at x + fs (hull) or x - nh (free surface)
    const int y = x <= nh ? x + hull_first.fs : x - nh;
    for (std::size_t j = 0; j < per_row; ++j) {
      const auto a = values_of<float>(hull_first.records[(x - 1) * per_row + j]);
      const auto c = values_of<float>(fs_first.records[(y - 1) * per_row + j]);
      ASSERT_EQ(a.size(), 6u);
      for (int d = 0; d < 6; ++d)
        if (std::fabs(a[d] - c[d]) > 1e-6f * (1.0f + std::fabs(a[d]))) ++differ;
    }
  }
  EXPECT_EQ(differ, 0);
}

TEST_F(Seteqn1Run, ReservedBoundaryOptionStopsBeforeAnyRecord) {
  write_model("hull", half_model(Box{}, 5));
  write_input("run", "hull.tvg", "INFORDER = 0, INFBND = 2");
  EXPECT_NE(run_prefix("run"), 0);
  const auto lis = lines_of("run.LIS");
  EXPECT_NE(std::find(lis.begin(), lis.end(), " ERROR: Not yet available"), lis.end()) << read_text("run.LIS");
  for (const char* e : {".jou1", ".jou2", ".jou4"}) EXPECT_FALSE(fs::exists(std::string("run") + e)) << e;
}

}  // namespace
}  // namespace kelvo::setup::test
