// The assembly with sheet continuity: with INFBND = 1 its journals are record for record
// those of the default assembly; with INFBND = 0 the boundary records go to
// "connectivity.info", the equations of boundary coefficients with a partner on a sheet of the
// same type become equalities, and the system still reproduces a known harmonic field.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "panel_model/panel_model.hpp"
#include "setup/journals.hpp"
#include "setup/seteqn2.hpp"
#include "setup/tests/setup_fixture.hpp"

namespace kelvo::setup::test {
namespace {

namespace pm = kelvo::panel_model;

class Seteqn2Run : public SetupRun {};

struct SameCase {
  const char* name;
  bool half;
  int infinvs;
  const char* extra;
};

class Seteqn2Same : public Seteqn2Run, public ::testing::WithParamInterface<SameCase> {};

TEST_P(Seteqn2Same, BorderRowsGiveTheJournalsOfTheDefaultAssembly) {
  const SameCase& c = GetParam();
  write_model("hull", c.half ? half_model(Box{}, 5) : full_model(Box{}, 5));
  const std::string items = "INFINVS = " + std::to_string(c.infinvs) + ", " + c.extra;
  write_input("one", "hull.tvg", items + ", INFORDER = 1");
  write_input("two", "hull.tvg", items + ", INFORDER = 2, INFBND = 1");
  ASSERT_EQ(run_prefix("one"), 0) << read_text("one.LIS");
  ASSERT_EQ(run_prefix("two"), 0) << read_text("two.LIS");
  for (const char* e : {".jou1", ".jou1a", ".jou2", ".jou4"}) {
    const RecordFile a = read_records(std::string("one") + e), b = read_records(std::string("two") + e);
    ASSERT_TRUE(a.ok && b.ok) << e;
    EXPECT_EQ(a.records.size(), b.records.size()) << e;
    EXPECT_TRUE(a.records == b.records) << e;
  }
  EXPECT_FALSE(c.half && read_records("two.jou1a").records.empty());
  EXPECT_FALSE(fs::exists("connectivity.info"));
}

INSTANTIATE_TEST_SUITE_P(Seteqn2, Seteqn2Same,
                         ::testing::Values(SameCase{"half_lu", true, 1, "SEA_DEPTH = -1"},
                                           SameCase{"full_product_finite_depth", false, -1, "SEA_DEPTH = 1.5"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Seteqn2Run, ContinuityRowsJoinTheSheets) {
  write_model("hull", half_model(Box{}, 5));
  write_input("run", "hull.tvg", "INFORDER = 2, INFBND = 0");
  ASSERT_EQ(run_prefix("run"), 0) << read_text("run.LIS");
  EXPECT_TRUE(fs::exists("connectivity.info"));
  EXPECT_GT(fs::file_size("connectivity.info"), 0u);
  const pm::Grid& g = pm::grid;
  const int n = g.ntot;
  fio::OpenSpec spec;
  spec.file = "run.jou2";
  spec.status = "OLD";
  spec.form = "UNFORMATTED";
  ASSERT_EQ(fio::OPEN(40, spec), 0);
  Jou2Contents sys;
  std::string message;
  ASSERT_EQ(read_jou2(40, n, 1, 1, false, sys, message), 0) << message;
  (void)fio::CLOSE(40);
  const RecordFile j1 = read_records("run.jou1"), j1a = read_records("run.jou1a");
  ASSERT_EQ(j1.records.size(), static_cast<std::size_t>(n));

  // the boundary records again, from the same grid
  ASSERT_EQ(pm::FIND_CONNECTIVITY(6, g.isym, g.npatch, g.indom, g.NP1, g.NP2, g.KP, g.panel_corners), 0);
  const FArray<double, 2> a = reconstruct(sys.sym, n), aa = reconstruct(sys.anti, n);
  int equalities = 0;
  for (const pm::PanconRecord& r : pm::connectivity.pancon) {
    if (r.zero_y || r.j <= 0 || r.i_kp != r.j_kp) continue;
    ++equalities;
    const int d = r.ieqn;
    for (const FArray<double, 2>* m : {&a, &aa}) {
      for (int c = 1; c <= n; ++c) {
        const double expected = c == d ? 1 / std::sqrt(2.0) : c == r.j ? -1 / std::sqrt(2.0) : 0.0;
        ASSERT_NEAR((*m)(d, c), expected, 1e-5) << d << " " << c;
      }
    }
    for (const RecordFile* f : {&j1, &j1a}) {
      const auto row = values_of<float>(f->records[d - 1]);
      EXPECT_TRUE(std::all_of(row.begin(), row.end(), [](float v) { return v == 0.0f; })) << d;
    }
  }
  pm::FREE_CONNECTIVITY();
  // the hull sheets meet along their edges: many coefficients are tied to a partner
  EXPECT_GT(equalities, 20);

  // and the system still carries the field of a dipole inside the hull
  const Dipole f{{1.0, 0.0, -0.5}, {1, 0, 0}, -1};
  std::vector<float> b = rows_times(j1.records, known_values(f));
  ASSERT_EQ(lu_solve(sys.sym, b), 0);
  double err = 0, big = 0;
  int off = 0;
  for (int p = 1; p <= g.npatch; ++p) {
    for (int k = off + 1; k <= off + g.NP(p); ++k) {
      if (g.indom(k) == 0 || g.KP(p) != 2) continue;
      double v = 0;
      for (int m = 1; m <= 9; ++m) v += stencil_weights[m - 1] * b[g.spline_stencil(m, k) - 1];
      const V3 P{g.xct(1, k), g.xct(2, k), g.xct(3, k)};
      V3 grad{};
      const double phi = f.phi(P, grad);
      err = std::max(err, std::fabs(v - phi));
      big = std::max(big, std::fabs(phi));
    }
    off += g.NP(p);
  }
  EXPECT_LT(err / big, 0.05);
}

}  // namespace
}  // namespace kelvo::setup::test
