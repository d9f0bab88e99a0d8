// Constant memory flow at start-up: the option checks, the memory-time check, the reading of a
// stored file into the seven arrays and the off-body potential, and the merge of the histories.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "solver/flow/tests/bvp_fixture.hpp"
#include "platform/fio.hpp"
#include "solver/core/arrays.hpp"
#include "solver/setup/prelim_memflow.hpp"
#include "solver/core/tests/solver_fixture.hpp"

namespace kelvo::solver::test {
namespace {

// Shared clean-up for the tests that use unit 6 for the listing and unit 40 for the memory-flow
// file; a stopped read can leave either open.
class MemflowTest : public InScratchDir {
 protected:
  void TearDown() override {
    (void)fio::CLOSE(6);
    (void)fio::CLOSE(40);
    InScratchDir::TearDown();
  }
};

// The checks run in a fixed order and the first that fails ends the run, so the listing holds one
// message at most.
TEST_F(MemflowTest, OptionChecksStopInOrder) {
  struct Case {
    // Filled by position: file name, with "0" for none, then the switch that is 0 for storing and
    // 1 for reading, the sea state with 0 for calm, the steady-flow option, IFSBC and the drift
    // option.
    MemflowOptions o;
    std::vector<std::string> lines;  // empty: passes
  };
  // In the third case the steady-flow value 2 satisfies the check before it, so that the IFSBC 4
  // check is reached. The passing cases show which combinations switch a check off.
  const std::vector<Case> cases = {
      {{"mem.txt", 0, 2, 1, 1, 0},
       {" ERROR: Only a calm sea run is allowed,if the ", "        constant memory flow solution is to be",
        "        stored!"}},
      {{"mem.txt", 0, 0, 0, 1, 0},
       {" ERROR: Steady flow should be considered, if ", "        the constant memory flow solution is ",
        "        to be stored!"}},
      {{"mem.txt", 0, 0, 2, 4, 0}, {" ERROR: Constant memory flow data is required,", "        when ifsbc=4."}},
      {{"0", 0, 0, 1, 4, 0}, {" ERROR: Steady flow should not be included,", "        when ifsbc=4."}},
      {{"0", 0, 0, 1, 1, 1},
       {" ERROR: Constant memory flow is combined,", "        with its first order quantity, drift",
        "        force cannot be computed."}},
      {{"0", 0, 3, 0, 4, 1}, {}},        // IFSBC 4 without a file passes
      {{"mem.txt", 0, 0, 1, 1, 0}, {}},  // a storing calm run with steady flow passes
      {{"0", 0, 5, 0, 1, 0}, {}},        // no file: the storing checks do not apply
      {{"mem.txt", 1, 0, 1, 1, 1}, {}},  // a reading run with the drift option passes
  };
  for (std::size_t c = 0; c < cases.size(); ++c) {
    SCOPED_TRACE(c);
    const int status = run_with_listing("lis.txt", [&] { prelim_memflow_checks(6, cases[c].o); });
    (void)fio::CLOSE(6);
    EXPECT_EQ(status, cases[c].lines.empty() ? -1 : 0);
    EXPECT_EQ(lines_of("lis.txt"), cases[c].lines);
  }
}

TEST(MemoryTime, LargerOfSpeedAndStepTerms) {
  EXPECT_EQ(memory_time(0.0f, 0.05f), 100.0f * 0.05f);
  // 8 pi times a speed of 1 exceeds the step term of 5, so the speed decides.
  EXPECT_EQ(memory_time(1.0f, 0.05f), 25.132742f);
  // A speed that is not a number loses the comparison and the step term remains. Swapping the
  // operands of the maximum could let it through.
  EXPECT_EQ(memory_time(std::numeric_limits<float>::quiet_NaN(), 0.05f), 5.0f);
  EXPECT_EQ(memory_time(5.0f / 25.132742f, 0.05f), 5.0f);
}

// Covers both limits of the memory time Tmem: above TMAX the run stops, above half of TMAX it
// warns. With speed 0.5 Tmem is about 12.57, which is quiet for TMAX 40 but warns for TMAX 20,
// whose half is 10.
TEST_F(MemflowTest, StoringRunChecksTheMemoryTime) {
  struct Case {
    float speedx, tstep, tmax;
    bool stops, warns;
  };
  const std::vector<Case> cases = {
      {0.0f, 0.05f, 4.9f, true, false},    // Tmem 5 > TMAX
      {0.0f, 0.05f, 5.0f, false, true},    // Tmem = TMAX passes with the warning
      {0.0f, 0.05f, 10.0f, false, false},  // Tmem = TMAX / 2 passes both
      {0.5f, 0.05f, 40.0f, false, false},  // Tmem 8 pi 0.5
      {0.5f, 0.05f, 20.0f, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tmax);
    int nstep = -1;
    const int status = run_with_listing("lis.txt", [&] {
      // The second argument 0 selects storing. Such a run reads no file and calls no off-body
      // step, so an empty sheet layout and a null callback are enough.
      PRELIM_MEMFLOW(6, 0, 40, nstep, c.tstep, c.tmax, c.speedx, 0.0f, 1, 0, SheetLayout{}, 0, 3, nullptr);
    });
    (void)fio::CLOSE(6);
    const auto lines = lines_of("lis.txt");
    if (c.stops) {
      EXPECT_EQ(status, 0);
      EXPECT_EQ(lines, (std::vector<std::string>{"", " ERROR: time step duration is too small",
                                                 "        should at lest larger than     ",
                                                 "        max(8*PI*SpeedX/Grav,100*tstep)"}));
      continue;
    }
    EXPECT_EQ(status, -1);
    if (c.warns) {
      EXPECT_EQ(lines, (std::vector<std::string>{"", " WARNING: time step duration might be ",
                                                 "        too small. Is the result ", "        stablized in the end?"}));
    } else {
      EXPECT_TRUE(lines.empty());
    }
    const double tmem = std::max(25.132742 * c.speedx, 100.0 * c.tstep);
    // Steps left after the memory time. The added tenth of a step keeps rounding from losing one:
    // TMAX 10 gives (0.005 + 10 - 5) / 0.05 = 100.1, hence 100, and TMAX = Tmem gives 0.
    EXPECT_EQ(nstep, static_cast<int>((0.1 * c.tstep + c.tmax - tmem) / c.tstep));
  }
}

// A stored file of known values: record r holds r + k / 100 at coefficient k; the velocity
// record 7 + k / 100 + c / 1000 for component c.
class MemflowFileTest : public MemflowTest {
 protected:
  // The arrays must have their final size before the read, because n fixes how many values are
  // taken for each record.
  void SetUp() override {
    MemflowTest::SetUp();
    n = make_default_sheets();
    arrays = {};
    for (FArray<float, 1>* v : {&arrays.memflow_sum1, &arrays.memflow_sum2, &arrays.memflow_sum3, &arrays.memflow_sum4, &arrays.memflow_sum5,
                                &arrays.memflow_sum6}) {
      v->resize(n);
      v->fill(0.0f);
    }
    arrays.memflow_vec.resize(3, n);
    std::ostringstream f;
    for (int r = 1; r <= 6; ++r) {
      // Five values per line, so a record runs over several lines and the reader has to continue
      // across line ends.
      for (int k = 1; k <= n; ++k) f << " " << r + k / 100.0 << (k % 5 == 0 ? "\n" : "");
      f << "\n";
    }
    // The velocities come point by point with one component per line, unlike the six scalar
    // records before them.
    for (int k = 1; k <= n; ++k)
      for (int c = 1; c <= 3; ++c) f << " " << 7 + k / 100.0 + c / 1000.0 << "\n";
    spit("mem.txt", f.str());
  }
  int n = 0;
};

// Runs without and with off-body points. The seven records must arrive in both cases, whereas the
// potential and the callback belong to the second alone.
TEST_F(MemflowFileTest, ReadsTheSevenRecordsAndTheOffBodyPotential) {
  for (int nev : {0, 2}) {
    SCOPED_TRACE(nev);
    offbody_arrays = {};
    OffBodyArraysModule& o = offbody_arrays;
    o.file.NEV = nev;
    o.file.NOFF = nev;
    o.off_rows_u.resize(std::max(nev, 1), n);
    o.off_rows_k.resize(std::max(nev, 1), n);
    Lcg r;
    for (float& v : o.off_rows_u) v = static_cast<float>(r.next());
    for (float& v : o.off_rows_k) v = static_cast<float>(r.next());
    o.phioff_mem.resize(std::max(nev, 1));
    // A recognisable start value: it must survive when nev is 0 and be replaced when nev is 2. The
    // 0.25 of the velocities serves the same purpose.
    o.phioff_mem.fill(-3.0f);
    o.offvel_mem.resize(3, std::max(nev, 1));
    o.offvel_mem.fill(0.25f);
    o.file.tables.off_type.resize(std::max(nev, 1));
    o.file.tables.off_type.fill(0);  // no neighbour rule: the velocities stay
    int calls = 0;
    const int status = run_with_listing("lis.txt", [&] {
      ASSERT_EQ(open_text(40, "mem.txt", true), 0);
      int nstep = -1;
      PRELIM_MEMFLOW(6, 1, 40, nstep, 0.05f, 10.0f, 0.7f, 0.1f, n, 0, grid_sheets(), 1, 3,
                     [&](float sx, float sy, int isym) {
                       ++calls;
                       EXPECT_EQ(sx, 0.7f);
                       EXPECT_EQ(sy, 0.1f);
                       EXPECT_EQ(isym, 1);
                     });
      // A reading run leaves the step count as it came in.
      EXPECT_EQ(nstep, -1);
    });
    (void)fio::CLOSE(6);
    (void)fio::CLOSE(40);
    EXPECT_EQ(status, -1) << slurp("lis.txt");
    EXPECT_EQ(lines_of("lis.txt"), (std::vector<std::string>{"", " Reading in constant memory flow data...", ""}));
    int r_no = 1;
    for (FArray<float, 1>* v : {&arrays.memflow_sum1, &arrays.memflow_sum2, &arrays.memflow_sum3, &arrays.memflow_sum4, &arrays.memflow_sum5,
                                &arrays.memflow_sum6}) {
      // Exact equality is intended: the decimal text must give the same float as the formula, for
      // example 3.07 in record 3 at coefficient 7.
      for (int k = 1; k <= n; ++k) EXPECT_EQ((*v)(k), static_cast<float>(r_no + k / 100.0)) << r_no << " " << k;
      ++r_no;
    }
    for (int k = 1; k <= n; ++k)
      for (int c = 1; c <= 3; ++c) EXPECT_EQ(arrays.memflow_vec(c, k), static_cast<float>(7 + k / 100.0 + c / 1000.0));
    EXPECT_EQ(calls, nev > 0 ? 1 : 0);
    if (nev == 0) {
      EXPECT_EQ(o.phioff_mem(1), -3.0f);
      continue;
    }
    const std::vector<int> types = unknown_types();
    for (int p = 1; p <= nev; ++p) {
      double s = 0;
      for (int k = 1; k <= n; ++k) {
        // On type 2 unknowns off_rows_u goes with memflow_sum3 and off_rows_k with memflow_sum2;
        // on type 3 the partners are memflow_sum4 and memflow_sum1. Mixing up the pairs changes
        // the sum, since the records differ by whole numbers.
        if (types[k] == 2) s += double(o.off_rows_u(p, k)) * arrays.memflow_sum3(k) + double(o.off_rows_k(p, k)) * arrays.memflow_sum2(k);
        if (types[k] == 3) s += double(o.off_rows_u(p, k)) * arrays.memflow_sum4(k) + double(o.off_rows_k(p, k)) * arrays.memflow_sum1(k);
      }
      // The sum is divided by 4 pi. The tolerance grows with the sum, as the tested code may add
      // up in single precision.
      EXPECT_NEAR(o.phioff_mem(p), s / (4 * M_PI), 1e-5 * (1 + std::fabs(s)));
      EXPECT_EQ(o.offvel_mem(2, p), 0.25f);
    }
  }
}

// Three values cannot fill the first record. The callback may be null because the run stops while
// still reading.
TEST_F(MemflowFileTest, ShortFileStops) {
  spit("mem.txt", " 1 2 3\n");
  offbody_arrays = {};
  const int status = run_with_listing("lis.txt", [&] {
    ASSERT_EQ(open_text(40, "mem.txt", true), 0);
    int nstep = 0;
    PRELIM_MEMFLOW(6, 1, 40, nstep, 0.05f, 10.0f, 0.7f, 0.1f, n, 0, grid_sheets(), 1, 3, nullptr);
  });
  (void)fio::CLOSE(6);
  // A read error stops with status 1, unlike the option checks, which stop with 0.
  EXPECT_EQ(status, 1);
  const auto lines = lines_of("lis.txt");
  // Guards the index below: three heading lines come before the error message.
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[3].rfind(" ERROR: Error in reading the constant memory flow file ", 0), 0u) << lines[3];
  EXPECT_NE(lines[3].find("mem.txt"), std::string::npos);
}

// The merge adds history level 5 to level 4, clears level 5 and, in a half model, fills the
// mirrored points noff + 1 to 2 noff.
TEST(MemflowMerge, LevelFiveMovesOntoLevelFourWithMirrors) {
  for (int isym : {0, 1}) {
    SCOPED_TRACE(isym);
    offbody_arrays = {};
    OffBodyArraysModule& o = offbody_arrays;
    const int noff = 2, n2 = noff * (1 + isym);
    o.offvel_hist.resize({1, 5}, 3, n2);
    o.offbern_hist.resize({1, 5}, n2);
    o.offvel_mem.resize(3, noff);
    o.offvel_mem.fill(4.0f);
    for (int k = 1; k <= n2; ++k) {
      for (int l = 1; l <= 5; ++l) {
        // Level, component and point can be read off the digits: 511 is level 5, component 1,
        // point 1.
        for (int c = 1; c <= 3; ++c) o.offvel_hist(l, c, k) = float(l * 100 + c * 10 + k);
        o.offbern_hist(l, k) = float(l * 1000 + k);
      }
    }
    // not merged without IFSBC 4 or IBERNOULLI 3
    prelim_memflow_merge(1, 3, noff, isym);
    prelim_memflow_merge(4, 1, noff, isym);
    // Both calls above meet one of the two conditions, so the untouched 511 shows that both are
    // required together.
    EXPECT_EQ(o.offvel_hist(5, 1, 1), 511.0f);
    prelim_memflow_merge(4, 3, noff, isym);
    for (int k = 1; k <= noff; ++k) {
      for (int c = 1; c <= 3; ++c) {
        // For component 1 of point 1 this is 411 + 511 = 922.
        EXPECT_EQ(o.offvel_hist(4, c, k), float(400 + c * 10 + k + 500 + c * 10 + k));
        // Cleared so that the same contribution is not added again by a later merge.
        EXPECT_EQ(o.offvel_hist(5, c, k), 0.0f);
        EXPECT_EQ(o.offvel_hist(3, c, k), float(300 + c * 10 + k));
        if (isym) {
          // Mirroring in y reverses the second component and keeps the others; the scalar
          // offbern_hist below is copied without a sign change.
          EXPECT_EQ(o.offvel_hist(4, c, noff + k), (c == 2 ? -1.0f : 1.0f) * o.offvel_hist(4, c, k));
          EXPECT_EQ(o.offvel_hist(5, c, noff + k), 0.0f);
        }
      }
      EXPECT_EQ(o.offbern_hist(4, k), float(4000 + k + 5000 + k));
      EXPECT_EQ(o.offbern_hist(5, k), 0.0f);
      if (isym) {
        EXPECT_EQ(o.offbern_hist(4, noff + k), o.offbern_hist(4, k));
        EXPECT_EQ(o.offbern_hist(5, noff + k), 0.0f);
      }
    }
    // The memory velocity is consumed by the merge as well, so its starting value of 4 must be
    // gone for all points.
    for (float v : o.offvel_mem) EXPECT_EQ(v, 0.0f);
  }
}

}  // namespace
}  // namespace kelvo::solver::test
