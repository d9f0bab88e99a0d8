// The assembled and factorised systems: a known harmonic field (a dipole inside the hull, with
// its sea-bottom image for finite depth) is reproduced from the journals for half and full
// models, both problems, every form of .jou2 and the influence methods; the border rows and
// the known-value rows of a single free-surface sheet.
#include <gtest/gtest.h>

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "setup/journals.hpp"
#include "setup/seteqn.hpp"
#include "setup/seteqn_rows.hpp"
#include "setup/tests/setup_fixture.hpp"

namespace kelvo::setup::test {
namespace {

namespace pm = kelvo::panel_model;

bool has_text_in(const fs::path& file, const std::string& text) {
  return read_text(file).find(text) != std::string::npos;
}

// The unknowns from the journals: right-hand side from the known-value rows, then the system.
std::vector<double> solve(const std::vector<std::string>& rows, const Jou2System& sys, int infinvs,
                          const std::vector<double>& known) {
  const int n = static_cast<int>(known.size());
  std::vector<double> x(static_cast<std::size_t>(n), 0.0);
  if (infinvs < 0) {
    for (int r = 1; r <= n; ++r)
      for (int c = 1; c <= n; ++c) x[r - 1] += sys.matrix(r, c) * known[c - 1];
    return x;
  }
  std::vector<float> b = rows_times(rows, known);
  if (infinvs == 0) {
    for (int r = 1; r <= n; ++r)
      for (int c = 1; c <= n; ++c) x[r - 1] += sys.matrix(r, c) * b[c - 1];
    return x;
  }
  EXPECT_EQ(lu_solve(sys, b), 0);
  for (int r = 0; r < n; ++r) x[r] = b[r];
  return x;
}

struct FieldCase {
  const char* name;
  bool half;
  int infinvs;
  int infmeth;
  float sea_depth;  // <= 0: deep water
};

class DipoleField : public SetupRun, public ::testing::WithParamInterface<FieldCase> {};

TEST_P(DipoleField, IsReproducedFromTheJournals) {
  const FieldCase& c = GetParam();
  const Box b;
  write_model("hull", c.half ? half_model(b) : full_model(b));
  std::string items = "INFINVS = " + std::to_string(c.infinvs) + ", INFMETH = " + std::to_string(c.infmeth);
  if (c.sea_depth > 0) items += ", SEA_DEPTH = " + std::to_string(c.sea_depth);
  write_input("run", "hull.tvg", items);
  ASSERT_EQ(run_prefix("run"), 0) << read_text("run.LIS");
  const int n = pm::grid.ntot;
  const RecordFile j1 = read_records("run.jou1"), j1a = read_records("run.jou1a");
  ASSERT_EQ(j1.records.size(), static_cast<std::size_t>(n));
  fio::OpenSpec spec;
  spec.file = "run.jou2";
  spec.status = "OLD";
  spec.form = "UNFORMATTED";
  ASSERT_EQ(fio::OPEN(40, spec), 0);
  Jou2Contents sys;
  std::string message;
  ASSERT_EQ(read_jou2(40, n, c.half ? 1 : 0, c.infinvs, false, sys, message), 0) << message;
  (void)fio::CLOSE(40);

  // the dipole sits in the middle of the box, half its depth down
  const V3 s{1.0, c.half ? 0.0 : 0.1, -0.5};
  const double depth = c.sea_depth > 0 ? c.sea_depth : -1.0;
  struct Problem {
    const char* what;
    Dipole field;
    const std::vector<std::string>* rows;
    const Jou2System* system;
  };
  std::vector<Problem> problems;
  if (c.half) {
    // symmetric in y: a dipole along x; antisymmetric: a dipole along y
    problems.push_back({"symmetric", Dipole{s, {1, 0, 0}, depth}, &j1.records, &sys.sym});
    problems.push_back({"antisymmetric", Dipole{s, {0, 1, 0}, depth}, &j1a.records, &sys.anti});
  } else {
    problems.push_back({"full", Dipole{s, {1, 0.5, 0.3}, depth}, &j1.records, &sys.sym});
  }
  for (const Problem& p : problems) {
    const std::vector<double> x = solve(*p.rows, *p.system, c.infinvs, known_values(p.field));
    const FieldError e = sheet_field_error(p.field, x);
    // the coarse model (elements of 0.1 to 0.25 lengths, 2 to 3 per dipole distance) keeps
    // the hull potential within 3 % and the free-surface flux within 6 % of their largest values
    EXPECT_LT(e.hull, 0.04) << p.what;
    EXPECT_LT(e.fs, 0.07) << p.what;
  }
  if (c.sea_depth > 0) {
    // the bottom matters: the deep-water field does not satisfy these equations
    const Dipole deep{s, {1, 0, 0}, -1.0};
    const FieldError e = sheet_field_error(deep, solve(j1.records, sys.sym, c.infinvs, known_values(deep)));
    EXPECT_GT(std::max(e.hull, e.fs), 0.1);
  }
  if (c.half) {
    // the check sees a wrong field: the antisymmetric field through the symmetric system
    const Dipole wrong{s, {0, 1, 0}, depth};
    const FieldError e = sheet_field_error(wrong, solve(j1.records, sys.sym, c.infinvs, known_values(wrong)));
    EXPECT_GT(std::max(e.hull, e.fs), 0.3);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Seteqn, DipoleField,
    ::testing::Values(FieldCase{"half_lu", true, 1, -1, 0}, FieldCase{"half_inverse", true, 0, -1, 0},
                      FieldCase{"half_product", true, -1, -1, 0}, FieldCase{"full_lu", false, 1, -1, 0},
                      FieldCase{"half_finite_depth", true, 1, -1, 1.5f},
                      FieldCase{"half_scatter_influence", true, 1, 0, 0},
                      FieldCase{"half_panel_quadrature", true, 1, 1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// The equations and the base flow are computed in parallel: every journal is the same, byte
// for byte, for any number of threads (a block of equations larger than a thread's share,
// several blocks, the velocity records of the hull columns, the image rows of finite depth,
// the base flow's mode records on the mirrored model and at off-body points).

struct ThreadCase {
  const char* name;
  bool half;
  int infmeth;
  float sea_depth;
  const char* more = "";  // further input items
};

class ThreadCount : public SetupRun, public ::testing::WithParamInterface<ThreadCase> {};

TEST_P(ThreadCount, LeavesEveryJournalUnchanged) {
  const ThreadCase& c = GetParam();
  const Box b;
  write_model("hull", c.half ? half_model(b, 5) : full_model(b, 5));
  std::string items = "INFMETH = " + std::to_string(c.infmeth);
  if (c.sea_depth > 0) items += ", SEA_DEPTH = " + std::to_string(c.sea_depth);
  if (*c.more != '\0') items += std::string(", ") + c.more;
  write_input("run", "hull.tvg", items);
  const std::vector<std::string> files = {"run.jou1",    "run.jou1a",    "run.jou2",    "run.jou3",
                                          "run.jou4",    "run.jou1off",  "run.jou1aoff", "run.jou2off",
                                          "run.jou3off", "run.jouxoff"};
  std::vector<std::string> serial;
  for (int threads : {1, 3, 8}) {
    omp_set_num_threads(threads);
    for (const auto& f : files) fs::remove(f);  // the journals are new files of every run
    ASSERT_EQ(run_prefix("run"), 0) << read_text("run.LIS");
    std::vector<std::string> now;
    for (const auto& f : files) now.push_back(fs::exists(f) ? read_text(f) : std::string("(none)"));
    if (threads == 1) {
      ASSERT_GT(pm::grid.ntot, 128) << "the model must fill more than one block of equations";
      EXPECT_GT(now[4].size(), 1000u) << "velocity records expected";
      serial = now;
      continue;
    }
    for (std::size_t k = 0; k < files.size(); ++k)
      EXPECT_TRUE(now[k] == serial[k]) << files[k] << " differs with " << threads << " threads";
  }
  omp_set_num_threads(1);
}

INSTANTIATE_TEST_SUITE_P(Seteqn, ThreadCount,
                         ::testing::Values(ThreadCase{"half_edge_sums", true, -1, 0},
                                           ThreadCase{"half_finite_depth", true, -1, 1.5f},
                                           ThreadCase{"full_scatter_influence", false, 0, 0},
                                           ThreadCase{"half_panel_quadrature", true, 1, 0},
                                           ThreadCase{"half_base_flow_modes", true, -1, 0, "IFSBC = 3"},
                                           ThreadCase{"half_quadrature_base_flow_modes", true, -1, 1.5f,
                                                      "INFNMR = 0, IFSBC = 3"},
                                           ThreadCase{"half_offbody_points", true, -1, 0,
                                                      "NOFFUDF = 2, XOFF = 2.6, 1.6, YOFF = 1.0, 1.3, "
                                                      "ZOFF = -0.6, -0.9"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A stop inside the parallel rows (an equation whose collocation point the panel quadrature
// cannot integrate from) is carried out after the loop: the run ends with status 1 and the
// listing holds the quadrature's lines once.
TEST_F(ThreadCount, StopInOneEquationEndsTheRunAfterTheParallelRows) {
  panel_fixture::Model m;
  m.isym = 0;
  m.patches = {panel_fixture::plane(5, 5, 3, 0, {0, 0, 0}, {0.2, 0, 0}, {0, 0.2, 0})};
  write_model("sheet", m);
  write_input("run", "sheet.tvg", "INFMETH = 1");
  // the run reads the grid and attaches it before it refuses the model without a hull
  ASSERT_NE(run_prefix("run"), 0);
  ASSERT_TRUE(has_text_in("run.LIS", "has no wet hull panel")) << read_text("run.LIS");
  ASSERT_EQ(pm::grid.ntot, 49);
  const int X = 3 * 7 + 4;  // an interior equation
  pm::grid.xct(1, X) = std::nanf("");
  auto open = [](int unit, const char* file, const char* form) {
    fio::OpenSpec spec;
    spec.file = file;
    spec.status = "REPLACE";
    spec.form = form;
    ASSERT_EQ(fio::OPEN(unit, spec), 0);
  };
  open(23, "stop.lis", "FORMATTED");
  for (int u : {11, 12, 14}) open(u, ("stop.u" + std::to_string(u)).c_str(), "UNFORMATTED");
  SeteqnArgs a;
  a.lis = 23;
  a.npatch = 1;
  a.ntot = 49;
  const int ispline[3] = {1, 1, 1};
  a.ispline = ispline;
  a.infmeth = 1;
  omp_set_num_threads(4);
  int status = -1;
  try {
    SETEQN(a);
  } catch (const ProgramStop& stop) {
    status = stop.status;
  }
  omp_set_num_threads(1);
  fio::close_all_units();
  EXPECT_EQ(status, 1);
  const auto lines = lines_of("stop.lis");
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[0], " ERROR: Error in panel integration detected in getic2:");
  EXPECT_EQ(std::count(lines.begin(), lines.end(), lines[0]), 1);
}

// Any other exception inside the parallel rows (std::length_error here, std::bad_alloc in a
// real run) leaves the loop as well: it reaches the program's entry intact instead of ending
// the process from inside a parallel region, and on its way the journals of the run go.
struct RowExceptionCase {
  const char* name;
  const char* items;
};
class RowException : public SetupRun, public ::testing::WithParamInterface<RowExceptionCase> {};

TEST_P(RowException, LeavesTheParallelRowsAndTheJournalsGo) {
  const RowExceptionCase& c = GetParam();
  write_model("hull", half_model(Box{2.0, 0.5, 1.0, 5, 5, 5}, 5));
  write_input("run", "hull.tvg", c.items);
  seteqn_rows::assembly_probe.before_equation = [](int x) {
    if (x == 60) throw std::length_error("row 60");
  };
  omp_set_num_threads(4);
  int status = -1;
  std::string what;
  try {
    status = run_prefix("run");
  } catch (const std::length_error& e) {
    what = e.what();
  }
  omp_set_num_threads(1);
  seteqn_rows::assembly_probe = {};
  fio::close_all_units();
  // the entry either turns it into a failed run or lets it pass on: never 0, never an abort
  EXPECT_TRUE(what == "row 60" || status == 1) << what << " " << status;
  EXPECT_FALSE(has_text_in("run.LIS", "FINISHED: SUCCESS"));
  for (const char* e : {".jou1", ".jou1a", ".jou2", ".jou3", ".jou4"}) {
    EXPECT_FALSE(fs::exists(std::string("run") + e)) << c.name << " " << e;
    EXPECT_FALSE(fs::exists(std::string("run") + e + ".part")) << c.name << " " << e;
  }
}

INSTANTIATE_TEST_SUITE_P(Seteqn, RowException,
                         ::testing::Values(RowExceptionCase{"default_assembly", ""},
                                           RowExceptionCase{"sheet_continuity", "INFORDER = 2, INFBND = 0"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// A single free-surface sheet of 5 x 5 elements: 49 equations, 24 border rows.

class SingleSheet : public SetupRun {};

TEST_F(SingleSheet, BorderRowsAreScaledSecondDifferencesWithoutKnownValues) {
  panel_fixture::Model m;
  m.isym = 0;
  m.patches = {panel_fixture::plane(5, 5, 3, 0, {0, 0, 0}, {0.2, 0, 0}, {0, 0.2, 0})};
  write_model("sheet", m);
  write_input("run", "sheet.tvg", "");
  assemble_without_hull("run", SETEQN);
  const int n = 49, nj = 7;
  ASSERT_EQ(pm::grid.ntot, n);
  fio::OpenSpec spec;
  spec.file = "run.jou2";
  spec.status = "OLD";
  spec.form = "UNFORMATTED";
  ASSERT_EQ(fio::OPEN(40, spec), 0);
  Jou2Contents sys;
  std::string message;
  ASSERT_EQ(read_jou2(40, n, 0, 1, false, sys, message), 0) << message;
  const FArray<double, 2> a = reconstruct(sys.sym, n);
  const RecordFile j1 = read_records("run.jou1");
  ASSERT_EQ(j1.records.size(), 49u);
  const double w = 1.0 / std::sqrt(6.0);
  int border = 0;
  for (int i = 1; i <= 7; ++i)
    for (int j = 1; j <= 7; ++j) {
      const int X = (i - 1) * nj + j;
      const auto known = values_of<float>(j1.records[X - 1]);
      int step = 0;
      if (j == 1) step = 1;
      else if (j == nj) step = -1;
      else if (i == 1) step = nj;
      else if (i == 7) step = -nj;
      if (step == 0) {
        // interior: the free term 2 pi sits in the known value of its own element only (the
        // other elements of the plane sheet see it edge-on), negated and scaled
        EXPECT_LT(known[X - 1], 0.0f) << X;
        for (int c = 1; c <= n; ++c) {
          if (c == X) continue;
          EXPECT_LE(std::fabs(known[c - 1]), 1e-6f * std::fabs(known[X - 1])) << X << " " << c;
        }
        double norm = 0;
        for (int c = 1; c <= n; ++c) norm += a(X, c) * a(X, c);
        EXPECT_NEAR(norm, 1.0, 1e-5) << X;
        continue;
      }
      ++border;
      for (float v : known) ASSERT_EQ(v, 0.0f) << X;
      for (int c = 1; c <= n; ++c) {
        double expected = 0;
        if (c == X || c == X + 2 * step) expected = w;
        if (c == X + step) expected = -2 * w;
        EXPECT_NEAR(a(X, c), expected, 1e-6) << "row " << X << " column " << c;
      }
    }
  EXPECT_EQ(border, 24);
}

}  // namespace
}  // namespace kelvo::setup::test
