// The right-hand side of the dense m-term problem from the .jou4 velocity records, against the
// sums in double precision, and the stop on records that do not fit the model.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "solver/flow/tests/bvp_fixture.hpp"
#include "panel_model/journals.hpp"
#include "platform/fio.hpp"
#include "solver/core/arrays.hpp"
#include "solver/setup/tests/prelim_fixture.hpp"
#include "solver/setup/prelim.hpp"
#include "solver/core/tests/solver_fixture.hpp"

namespace kelvo::solver::test {
namespace {

namespace pm = panel_model;

// Test velocity for point j, position b in bodpan (from 1, not a panel number) and value c. The c
// * c term keeps the two triples of a half-model record apart: vel(1, 1, 1) = -0.42 but vel(1, 1,
// 4) = 0.63, so reading the wrong triple changes the sums.
float vel(int j, int b, int c) { return static_cast<float>(0.01 * j - 0.2 * b + 0.07 * c * c - 0.3); }

// Holds the module arrays and a small journal for prelim_mterm_rhs. The journal comes from vel(),
// which the reference sums call again, so both sides start from the same floats.
class MtermRhsTest : public InScratchDir {
 protected:
  void SetUp() override {
    InScratchDir::SetUp();
    n = make_default_sheets();
    arrays = {};
    SolverArraysModule& a = arrays;
    a.nmot = 6;
    a.nmot_sym = 3;
    a.nmot_asym = 3;
    a.mode_sym_index.resize(3);
    a.mode_asym_index.resize(3);
    // Symmetric modes become 1, 3, 5 and antisymmetric ones 2, 4, 6.
    for (int m = 1; m <= 3; ++m) a.mode_sym_index(m) = 2 * m - 1, a.mode_asym_index(m) = 2 * m;
    a.mterm_rhs.resize(6, n);
    // A nonzero start value shows up entries that are never written; points with indom = 0 must
    // come out as 0, not 99.
    a.mterm_rhs.fill(99.0f);
    for (FArray<float, 1>* v : {&a.bf_vx, &a.bf_vy, &a.bf_vz, &a.fvx, &a.fvy}) v->resize(n);
    nvec.resize(6, n);
    Lcg r;
    for (int k = 1; k <= n; ++k) {
      a.bf_vx(k) = float(r.next()), a.bf_vy(k) = float(r.next()), a.bf_vz(k) = float(r.next());
      a.fvx(k) = float(1 + r.next()), a.fvy(k) = float(r.next());
      for (int m = 1; m <= 6; ++m) nvec(m, k) = float(r.next());
    }
  }
  // The close results are dropped because a test may already have closed either unit.
  void TearDown() override {
    (void)fio::CLOSE(6);
    (void)fio::CLOSE(14);
    InScratchDir::TearDown();
  }
  // Writes .jou4 with nval reals a record; stops after `records` records when >= 0.
  void write_jou4(int nval, int records = -1) {
    fio::OpenSpec s;
    s.file = "run.jou4";
    s.form = "UNFORMATTED";
    s.status = "REPLACE";
    ASSERT_EQ(fio::OPEN(14, s), 0);
    int written = 0;
    for (int j = 1; j <= n; ++j) {
      // Points with indom = 0 get no record, so the journal holds bodpan.size() records for each
      // remaining point, with the body index running fastest.
      if (pm::grid.indom(j) == 0) continue;
      for (std::size_t b = 1; b <= bodpan.size(); ++b) {
        // This leaves the body loop only, but written keeps its value, so later points stop at
        // once. With records = 17 and four bodies, the last record is body 1 of the fifth point
        // written.
        if (records >= 0 && written == records) break;
        std::vector<float> v;
        for (int c = 1; c <= nval; ++c) v.push_back(vel(j, int(b), c));
        ASSERT_EQ(pm::write_real_record(14, v), 0);
        ++written;
      }
    }
    ASSERT_EQ(fio::CLOSE(14), 0);
  }
  // Returns -1 when the routine runs through and 0 when it stops, as the two tests expect.
  int run(int isym) {
    return run_with_listing("lis.txt", [&] {
      fio::OpenSpec s;
      s.file = "run.jou4";
      s.form = "UNFORMATTED";
      s.status = "OLD";
      s.action = "READ";
      ASSERT_EQ(fio::OPEN(14, s), 0);
      prelim_mterm_rhs(6, 14, isym, n, 6, pm::grid.indom, bodpan, nvec);
    });
  }
  int n = 0;
  std::vector<int> bodpan{7, 8, 13, 26};
  FArray<float, 2> nvec;
};

TEST_F(MtermRhsTest, HalfAndFullModelSums) {
  for (int isym : {1, 0}) {
    SCOPED_TRACE(isym);
    // A half-model record carries six values, a full-model record three.
    write_jou4(isym ? 6 : 3);
    ASSERT_EQ(run(isym), -1) << slurp("lis.txt");
    (void)fio::CLOSE(14);
    const SolverArraysModule& a = arrays;
    for (int j = 1; j <= n; ++j)
      for (int k = 1; k <= 6; ++k) {
        double s = 0;
        if (pm::grid.indom(j) != 0)
          for (std::size_t b = 1; b <= bodpan.size(); ++b) {
            const int g = bodpan[b - 1];
            // Base flow minus stream at body panel g; the stream has no z part.
            const double R[3] = {double(a.bf_vx(g)) - a.fvx(g), double(a.bf_vy(g)) - a.fvy(g), a.bf_vz(g)};
            // odd modes are symmetric: the first three values; even modes the last three
            const int c0 = (isym && k % 2 == 0) ? 3 : 0;
            double dot = 0;
            for (int c = 1; c <= 3; ++c) dot += R[c - 1] * vel(j, int(b), c0 + c);
            // The normal component belongs to the body panel g, not to the point j.
            s += double(nvec(k, g)) * dot;
          }
        // The tolerance is absolute for small sums and relative for large ones, as the result is
        // single precision.
        EXPECT_NEAR(a.mterm_rhs(k, j), s, 2e-5 * (1 + std::fabs(s))) << "k " << k << " j " << j;
      }
  }
}

TEST_F(MtermRhsTest, RecordsThatDoNotFitStop) {
  struct Case {
    std::string name;
    int isym, nval, records;
  };
  const std::vector<Case> cases = {
      {"full-model records on a half model", 1, 3, -1},
      {"half-model records on a full model", 0, 6, -1},
      {"records missing at the end", 0, 3, 17},
      {"empty journal", 1, 6, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_jou4(c.nval, c.records);
    EXPECT_EQ(run(c.isym), 0);
    (void)fio::CLOSE(6);
    expect_mismatch_listing(lines_of("lis.txt"), "run.jou4");
  }
}

}  // namespace
}  // namespace kelvo::solver::test
