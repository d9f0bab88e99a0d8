// The load files: which files a run opens, their units and headers in both layouts, the plot
// file's curve labels, and a restart that continues the files it finds.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <sstream>

#include "input/kelvo_inp_items.hpp"
#include "platform/file_helpers.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "solver/load_files.hpp"
#include "solver/solve_steps.hpp"
#include "solver/tests/solver_fixture.hpp"

namespace kelvo::solver::test {
namespace {

// Gives each test fresh module state and input items in a scratch directory. A test sets its
// items, calls open() and then reads the files back from disk.
class LoadFiles : public InScratchDir {
 protected:
  void SetUp() override {
    InScratchDir::SetUp();
    load_files = {};
    // The kind units come from this counter, so without the reset the expected first unit, 130,
    // would depend on which tests ran before.
    file_helpers_detail::reset_unit_counter();
    in_ = std::make_unique<input::KelvoInp>();
    in_->FILLD = fit("run", 200);
    in_->FILEWP = fit("anim", 200);
    in_->FILESTATUS = fit("UNKNOWN", 200);
  }
  void TearDown() override {
    // Units left open by a test that ended early are closed before the base fixture is torn down.
    fio::close_all_units();
    InScratchDir::TearDown();
  }
  // Opens the files with the listing on open.LIS; the stop status or -1.
  int open(int nstep = 13, int first = 1, int last = 13, const std::string& viewer = "anim.vtf") {
    const int s = run_with_listing("open.LIS", [&] {
      LoadFileArgs a;
      a.nstep = nstep;
      a.anim_first_step = first;
      a.anim_last_step = last;
      a.viewer_name = viewer;
      a.items = in_.get();
      OPEN_LOAD_FILES(a);
    });
    // Closing the units here completes the files on disk before the tests read them; load_files
    // keeps its unit numbers for later checks.
    fio::close_all_units();
    return s;
  }
  std::unique_ptr<input::KelvoInp> in_;
};

// Splits at white space, so comparisons of records do not depend on blanks or column widths.
std::vector<std::string> tokens(const std::string& line) {
  std::istringstream s(line);
  std::vector<std::string> v;
  for (std::string t; s >> t;) v.push_back(t);
  return v;
}

TEST_F(LoadFiles, FamiliesKindsAndHeadersOfTheColumnLayout) {
  in_->IFORM = 0;
  in_->NLOAD1 = 2;
  in_->NLOAD3 = 1;
  // Kinds 1, 14 and 40 are switched on, with the values 1 and 2 both opening a file. The totals
  // need no switch, so each direction with cuts gets four files.
  in_->ILOUT(1) = 1;
  in_->ILOUT(14) = 2;
  in_->ILOUT(40) = 1;
  in_->ILOUT(5) = 0;
  ASSERT_EQ(open(), -1) << slurp("open.LIS");
  const std::vector<std::string> expected = {"run_x_total.ld", "run_x_inertia.ld", "run_x_froudek.ld", "run_x_fdll.ld",
                                             "run_z_total.ld", "run_z_inertia.ld", "run_z_froudek.ld", "run_z_fdll.ld"};
  std::set<std::string> found;
  for (const auto& e : fs::directory_iterator(".")) found.insert(e.path().filename().string());
  for (const auto& f : expected) {
    EXPECT_TRUE(found.count(f)) << f;
    const auto lines = lines_of(f);
    ASSERT_EQ(lines.size(), 3u) << f;
    EXPECT_EQ(lines[0], "TITLE= \"" + f + "\"");
    EXPECT_EQ(tokens(lines[1]), (std::vector<std::string>{"VARIABLES=", "TIME", "X", "Y", "Z", "F1", "F2", "F3", "F4",
                                                         "F5", "F6"}));
    const int cuts = f[4] == 'x' ? 2 : 1;
    EXPECT_EQ(tokens(lines[2]), (std::vector<std::string>{"ZONE", "I=", std::to_string(cuts), "J=", "13"})) << lines[2];
  }
  for (const auto& f : found) EXPECT_EQ(f.find("run_y"), std::string::npos) << f;  // no y cuts
  EXPECT_FALSE(found.count("run_x_viscous.ld"));
  // The plot file: three curves per x cut, none for the z cuts; one point per animation step.
  const auto plot = lines_of("anim.vtf_loads345.plt");
  const std::vector<std::string> labels = {"t_vert.shearforce_1", "torsionmoment_1", "bendingmoment_1",
                                           "t_vert.shearforce_2", "torsionmoment_2", "bendingmoment_2"};
  ASSERT_EQ(plot.size(), 1 + labels.size());
  // The first record holds the curve and point counts: 2 x cuts times 3 curves is 6, and steps 1
  // to 13 make 13 points.
  EXPECT_EQ(tokens(plot[0]), (std::vector<std::string>{"6", "13"}));
  EXPECT_EQ(std::vector<std::string>(plot.begin() + 1, plot.end()), labels);
  // Units: 31 to 33 for the totals, 120 distinct kind units from the free-unit counter.
  const LoadFilesModule& lf = load_files;
  EXPECT_EQ(lf.total_units, (std::array<int, 3>{31, 32, 33}));
  std::set<int> units;
  for (const auto& row : lf.kind_units)
    for (int u : row) units.insert(u);
  // Three directions times 40 kinds give 120 units, so numbers are handed out even for kinds and
  // directions that open no file. The set would shrink if two shared a number.
  EXPECT_EQ(units.size(), 120u);
  EXPECT_EQ(*units.begin(), 130);
  EXPECT_EQ(lf.plot_unit, 30);
}

// In this layout the file has a title line only, with the name at its full width of 200. The
// plot's point count comes from the animation range, 17 - 5 + 1 = 13, not from the 20 steps of the
// run.
TEST_F(LoadFiles, CompactLayoutAndTwoDigitLabels) {
  in_->IFORM = 1;
  in_->NLOAD2 = 10;
  ASSERT_EQ(open(20, 5, 17), -1) << slurp("open.LIS");
  const auto total = lines_of("run_y_total.ld");
  ASSERT_EQ(total.size(), 1u);
  EXPECT_EQ(total[0], "TITLE= \"" + fit("run_y_total.ld", 200) + "\"");
  const auto plot = lines_of("anim.vtf_loads345.plt");
  // Ten y cuts times 3 curves plus the count line make 31 lines. Curve c of cut k is at 3 * (k -
  // 1) + c, so the second curve of cut 10 is at 27 + 2 = 29.
  ASSERT_EQ(plot.size(), 31u);
  EXPECT_EQ(tokens(plot[0]), (std::vector<std::string>{"30", "13"}));
  EXPECT_EQ(plot[1], "l_vert.shearforce_1");
  EXPECT_EQ(plot[29], "splitmoment_10");
  EXPECT_EQ(plot[30], "p-conn.moment_10");
}

// The viewer name is still passed as "anim.vtf" here, so it is the "0" in FILEWP that suppresses
// the plot file.
TEST_F(LoadFiles, NoPlotFileWithoutAnimationName) {
  in_->NLOAD1 = 1;
  in_->FILEWP = fit("0", 200);
  ASSERT_EQ(open(), -1);
  EXPECT_TRUE(fs::exists("run_x_total.ld"));
  EXPECT_EQ(load_files.plot_file, "");
  for (const auto& e : fs::directory_iterator(".")) EXPECT_EQ(e.path().string().find(".plt"), std::string::npos);
}

// A restart continues the files it finds (after their header and complete steps, no new
// header) and opens a missing one new with its header.
TEST_F(LoadFiles, RestartContinuesExistingFiles) {
  in_->NLOAD1 = 2;
  in_->ILOUT(2) = 1;
  in_->ISTART = 1;
  in_->FILEWP = fit("0", 200);
  // With two x cuts, step 2 is incomplete: three header lines and three records. A second header
  // would make the count 9 instead of 6, and the half step is still counted because opening alone
  // does not cut the file.
  const std::string old = "TITLE= \"run_x_total.ld\"\n VARIABLES= TIME X Y Z F1 F2 F3 F4 F5 F6\n ZONE I= 2 J= 13\n"
                          "step 1 cut 1\nstep 1 cut 2\nstep 2 cut 1\n";
  spit("run_x_total.ld", old);
  ASSERT_EQ(open(), -1) << slurp("open.LIS");
  EXPECT_EQ(lines_of("run_x_total.ld").size(), 6u);  // untouched: nothing written yet
  const auto gravity = lines_of("run_x_gravity.ld");
  ASSERT_EQ(gravity.size(), 3u);
  EXPECT_EQ(gravity[0], "TITLE= \"run_x_gravity.ld\"");
  EXPECT_NE(slurp("open.LIS").find("did not exist"), std::string::npos);
}

TEST(LoadFileSuffixes, FirstLastAndTheOddOne) {
  EXPECT_EQ(load_file_suffix(1), "_inertia.ld");
  EXPECT_EQ(load_file_suffix(13), "_local_flow_added_mass.ld");
  EXPECT_EQ(load_file_suffix(33), "_Morison.ld");
  EXPECT_EQ(load_file_suffix(39), "_wline.ld");
  EXPECT_EQ(load_file_suffix(40), "_fdll.ld");
  // The set holds views, so the suffix text must outlive each pass of the loop. Two equal suffixes
  // would give two kinds the same file name, and the final count of 40 would fail.
  std::set<std::string_view> all;
  for (int k = 1; k <= FORCE_KINDS; ++k) {
    const std::string_view s = load_file_suffix(k);
    EXPECT_EQ(s.substr(s.size() - 3), ".ld") << k;
    all.insert(s);
  }
  EXPECT_EQ(all.size(), 40u);
}

}  // namespace
}  // namespace kelvo::solver::test
