// The take-over of the set-up program's journals: every model form and INFINVS form reads its
// records into the right rows and matrices, and every record that does not fit the layout stops
// the run with the mismatch message and the journal's name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panel_model/journals.hpp"
#include "solver/setup/tests/prelim_fixture.hpp"
#include "platform/fio.hpp"
#include "solver/core/arrays.hpp"
#include "solver/setup/prelim.hpp"
#include "solver/core/tests/solver_fixture.hpp"

namespace kelvo::solver::test {
namespace {

namespace pm = panel_model;

// Feeds prelim_take_over_journals from files made by write_journals. The order is write_journals,
// prepare, run: prepare gives the global arrays the sizes of the model, and run opens the journals
// and passes their units on.
class PrelimJournalsTest : public InScratchDir {
 protected:
  // Sizes follow the model: antisymmetric arrays shrink to 1 x 1 in a full model, and the
  // symmetric off-body rows keep at least one row when nev is zero.
  void prepare(const Model& m) {
    arrays = {};
    offbody_arrays = {};
    const int n = m.ntot, na = m.isym ? n : 1;
    arrays.bvp_rows.resize(n, n);
    arrays.bvp_rows_asym.resize(na, na);
    arrays.bvp_lu.resize(n, n);
    arrays.bvp_lu_asym.resize(na, na);
    arrays.bvp_ipiv.resize(n);
    arrays.bvp_ipiv_asym.resize(na);
    offbody_arrays.off_rows_k.resize(std::max(1, m.nev), n);
    offbody_arrays.off_rows_u.resize(std::max(1, m.nev), n);
    offbody_arrays.off_rows_k_a.resize(m.isym ? m.nev : 1, m.isym ? n : 1);
    offbody_arrays.off_rows_u_a.resize(m.isym ? m.nev : 1, m.isym ? n : 1);
    // The -1 marks rows that were not read, here and in bvp_rows; the tests look for it when nev =
    // 0 or INFINVS < 0.
    offbody_arrays.off_rows_k.fill(-1.0f);
    arrays.bvp_rows.fill(-1.0f);
  }
  // Runs the take-over with the journals open; the stop status, or -1 when it returned.
  int run(const Model& m, int ifsbc = 1) {
    // All six journals are opened whatever the model needs, so the form of the model alone decides
    // which are read. Unit 123 takes the trace lines.
    return run_with_listing("lis.txt", [&] {
      ASSERT_EQ(open_text(123, "debug.log"), 0);
      ASSERT_EQ(open_unformatted(U1, "run.jou1", false), 0);
      ASSERT_EQ(open_unformatted(U1A, "run.jou1a", false), 0);
      ASSERT_EQ(open_unformatted(U2, "run.jou2", false), 0);
      ASSERT_EQ(open_unformatted(U1OFF, "run.jou1off", false), 0);
      ASSERT_EQ(open_unformatted(U1AOFF, "run.jou1aoff", false), 0);
      ASSERT_EQ(open_unformatted(U2OFF, "run.jou2off", false), 0);
      // The units are given by position: listing first, then the three main journals, then their
      // off-body partners in the same order.
      const PrelimJournalUnits u{6, U1, U1A, U2, U1OFF, U1AOFF, U2OFF};
      prelim_take_over_journals(u, m.isym, m.ntot, m.isym ? m.ntot : 1, m.nev, m.infinvs, ifsbc);
    });
  }
  void TearDown() override {
    for (int u : {6, 123, U1, U1A, U2, U1OFF, U1AOFF, U2OFF}) (void)fio::CLOSE(u);
    InScratchDir::TearDown();
  }
};

TEST_F(PrelimJournalsTest, EveryFormFillsRowsFactorsAndOffBodyRows) {
  // 70 unknowns: the rows span two blocks of the transposition.
  for (const Model m : {Model{1, 70, 3, 1}, Model{0, 70, 2, 1}, Model{1, 9, 0, 0}, Model{0, 9, 2, -1},
                        Model{1, 9, 2, -2}, Model{0, 5, 0, 3}}) {
    SCOPED_TRACE("isym " + std::to_string(m.isym) + " ntot " + std::to_string(m.ntot) + " nev " +
                 std::to_string(m.nev) + " INFINVS " + std::to_string(m.infinvs));
    // The empty fault leaves the journals whole. Rewriting and preparing for each model keeps
    // values of the previous one from passing the checks.
    write_journals(m, {});
    prepare(m);
    ASSERT_EQ(run(m), -1) << slurp("lis.txt");
    // Closed inside the loop because the next model opens the same units, and because debug.log is
    // read next.
    for (int u : {6, 123, U1, U1A, U2, U1OFF, U1AOFF, U2OFF}) (void)fio::CLOSE(u);
    const int n = m.ntot;
    const auto trace = lines_of("debug.log");
    ASSERT_GE(trace.size(), 1u);
    EXPECT_EQ(trace[0], "Reading boundary integral equation from setup ...");
    // The second line announces the off-body kinematics and appears just when there are off-body
    // points.
    EXPECT_EQ(trace.size(), m.nev > 0 ? 2u : 1u);
    // The first argument of value tells the matrices apart: 1 and 2 for the rows, 3 and 4 for the
    // factors, 5 to 8 for the off-body rows. A swapped matrix or a transposed index therefore
    // gives a wrong number.
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) {
        // .jou1 record i is row i; with INFINVS < 0 the rows are not read
        EXPECT_EQ(arrays.bvp_rows(i, j), m.infinvs >= 0 ? value(1, i, j) : -1.0f);
        if (m.isym && m.infinvs >= 0) {
          EXPECT_EQ(arrays.bvp_rows_asym(i, j), value(2, i, j));
        }
        EXPECT_EQ(arrays.bvp_lu(i, j), value(3, i, j));
        if (m.isym) {
          EXPECT_EQ(arrays.bvp_lu_asym(i, j), value(4, i, j));
        }
      }
    if (m.infinvs > 0)
      for (int i = 1; i <= n; ++i) {
        // The pivots run downwards, so with n = 70 entry 1 is 70 and entry 70 is 1; a vector read
        // in reverse or left at zero would be noticed.
        EXPECT_EQ(arrays.bvp_ipiv(i), n + 1 - i);
        if (m.isym) {
          EXPECT_EQ(arrays.bvp_ipiv_asym(i), n + 1 - i);
        }
      }
    for (int p = 1; p <= m.nev; ++p)
      for (int j = 1; j <= n; ++j) {
        EXPECT_EQ(offbody_arrays.off_rows_k(p, j), value(5, p, j));
        EXPECT_EQ(offbody_arrays.off_rows_u(p, j), value(7, p, j));
        if (m.isym) {
          EXPECT_EQ(offbody_arrays.off_rows_k_a(p, j), value(6, p, j));
          EXPECT_EQ(offbody_arrays.off_rows_u_a(p, j), value(8, p, j));
        }
      }
    if (m.nev == 0) {
      EXPECT_EQ(offbody_arrays.off_rows_k(1, 1), -1.0f);  // not read
    }
  }
}

// The dense m-terms need the known-value rows whatever form the factors take.
TEST_F(PrelimJournalsTest, MtermProblemReadsTheRowsForEveryForm) {
  for (const Model m : {Model{0, 9, 0, -1}, Model{1, 9, 0, -2}, Model{1, 9, 0, 1}}) {
    SCOPED_TRACE("isym " + std::to_string(m.isym) + " INFINVS " + std::to_string(m.infinvs));
    write_journals(m, {});
    prepare(m);
    // IFSBC 2 is what differs from the test above, where a negative INFINVS leaves bvp_rows at -1.
    ASSERT_EQ(run(m, 2), -1) << slurp("lis.txt");
    for (int i = 1; i <= m.ntot; ++i)
      for (int j = 1; j <= m.ntot; ++j) {
        EXPECT_EQ(arrays.bvp_rows(i, j), value(1, i, j));
        if (m.isym) {
          EXPECT_EQ(arrays.bvp_rows_asym(i, j), value(2, i, j));
        }
        EXPECT_EQ(arrays.bvp_lu(i, j), value(3, i, j));
      }
  }
}

TEST_F(PrelimJournalsTest, RecordsThatDoNotFitTheLayoutStop) {
  struct Case {
    Model m;
    Fault f;
    std::string file() const { return f.file; }
  };
  // A fault names the journal, the row and whether its record is missing or short. Row 67 of 70
  // lies near the end of a matrix that spans two transposition blocks, and row 3 of 3 is the last
  // off-body row.
  const std::vector<Case> cases = {
      {{1, 70, 2, 1}, {"run.jou1", 67, false, 0, 0}},
      {{1, 9, 2, 1}, {"run.jou1a", 4, true, 0, 0}},
      {{0, 9, 2, 0}, {"run.jou2", 0, false, 0, 0}},
      {{1, 9, 2, -1}, {"run.jou1off", 2, false, 0, 0}},
      {{1, 9, 3, 1}, {"run.jou1aoff", 3, true, 0, 0}},
      {{1, 9, 2, 1}, {"run.jou2off", 2, true, 0, 0}},
      {{0, 9, 2, 1}, {"run.jou2off", 2, false, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file() + " row " + std::to_string(c.f.row) + (c.f.missing ? " missing" : " short"));
    write_journals(c.m, c.f);
    prepare(c.m);
    // The mismatch is a controlled stop with status 0, not a return.
    EXPECT_EQ(run(c.m), 0);
    (void)fio::CLOSE(6);
    expect_mismatch_listing(lines_of("lis.txt"), c.file());
  }
}

// A pivot must lie in 1 to n. For n = 9 the values 0, -2 and 10 stop the run, while 9 is the
// largest one accepted.
TEST_F(PrelimJournalsTest, PivotOutOfBoundsStopsWithTheVector) {
  // at selects the vector: 1 for ipvta, 2 for ipvtaa. The value replaces entry 5 of it.
  struct Case {
    int isym, at, value;
    const char* name;
    bool stops;
  };
  const std::vector<Case> cases = {
      {0, 1, 0, "ipvta", true},  {0, 1, -2, "ipvta", true}, {1, 1, 10, "ipvta", true},
      {1, 2, 10, "ipvtaa", true}, {1, 2, 0, "ipvtaa", true}, {1, 2, 9, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " = " + std::to_string(c.value));
    const Model m{c.isym, 9, 0, 1};
    Fault f;
    f.pivot_at = c.at;
    f.pivot_value = c.value;
    write_journals(m, f);
    prepare(m);
    const int status = run(m);
    (void)fio::CLOSE(6);
    if (!c.stops) {
      EXPECT_EQ(status, -1);
      // An intact vector would hold 5 here, so 9 proves that the altered entry was read and let
      // through.
      EXPECT_EQ(arrays.bvp_ipiv_asym(5), 9);
      continue;
    }
    EXPECT_EQ(status, 0);
    const auto lines = lines_of("lis.txt");
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], " ERROR: Error detected in PRELIM");
    EXPECT_EQ(lines[1], " Strange data from program setup.");
    EXPECT_EQ(lines[2], " Pivot vector out of bounds...");
    EXPECT_EQ(lines[3], " Probably mismatch between geometry in");
    EXPECT_EQ(lines[4], " setup and solve....");
    std::string expect = std::string(" Pivot vector ") + c.name + " = ";
    // Integers are right-aligned in twelve columns. Without the fault entry i is 10 - i, so a bad
    // value 0 gives 9 8 7 6 0 4 3 2 1 after the equals sign.
    for (int i = 1; i <= 9; ++i) {
      const int p = i == 5 ? c.value : 10 - i;
      std::string num = std::to_string(p);
      expect += std::string(12 - num.size(), ' ') + num;
    }
    EXPECT_EQ(lines[5], expect);
  }
}

}  // namespace
}  // namespace kelvo::solver::test
