// Opening of the force and motion series files: their headers in a new run, the kind files the
// flags ask for, and the continuation of a file on a restart.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/file_helpers.hpp"
#include "platform/fio.hpp"
#include "solver/core/arrays_detail.hpp"
#include "solver/files/force_kinds.hpp"
#include "solver/output/force_kind_records.hpp"
#include "solver/files/force_records.hpp"
#include "solver/files/series_files.hpp"
#include "solver/core/messages.hpp"
#include "solver/core/tests/solver_fixture.hpp"

namespace kelvo::solver::test {
namespace {

// The tests set names and flags in the input, then open() fills units from it. Both are members,
// so a test can open a second time, as a restart does, with what the first call left.
class SeriesFiles : public InScratchDir {
 protected:
  void SetUp() override {
    InScratchDir::SetUp();
    // Unit numbers are handed out by a counter that outlives a test; the reset lets each test
    // start from the same state.
    file_helpers_detail::reset_unit_counter();
    in.FILESTATUS = fit("replace", 80);
  }
  // The arguments point at the member in, so changes made to it before open() count even after
  // this call.
  SeriesFilesArgs args(int restart_step, int nmot = 6) {
    SeriesFilesArgs a;
    a.items = &in;
    a.nmot = nmot;
    a.restart_step = restart_step;
    a.nsteps = 150;
    return a;
  }
  // Opens with the listing on a file; the stop status, or -1 when the files were opened.
  int open(const SeriesFilesArgs& a) {
    return run_with_listing("listing", [&] {
      open_series_files(a, units);
      write_records();
    });
  }
  // Runs right after the opening, inside the same listing run, and does nothing unless a test
  // replaces it. It stays set for later calls of open().
  std::function<void()> write_records = [] {};
  input::KelvoInp in;
  SeriesUnits units;
};

TEST_F(SeriesFiles, NewRunWritesEveryHeader) {
  in.FILEMOT = fit("run.mot", 200);
  in.FILEFRC = fit("run.frc", 200);
  in.DETFRC = fit("det", 200);
  in.FILEAVD = fit("run.avd", 200);
  in.FILEDRF = fit("run.drf", 200);
  in.INFWADD = 1;
  in.IFOUT(1) = 1;
  // Kind 24 brings kinds 25 and 26 with it, though the test does not set their flags.
  in.IFOUT(24) = 1;
  in.IFOUT(28) = 1;  // follows kind 27, which is off
  ASSERT_EQ(open(args(0, 12)), -1);
  const std::string fline = variables_line('f', 12), mline = variables_line('d', 12);
  for (const char* m : {"run.mot", "run.mot_vel", "run.mot_acc"})
    EXPECT_EQ(lines_of(m), (std::vector<std::string>{"title=\"response\"", mline, "zone"})) << m;
  EXPECT_EQ(lines_of("run.frc"), (std::vector<std::string>{"title=\"wave force and moment\"", fline, "zone"}));
  for (int k = 1; k <= kForceKinds; ++k) {
    const std::string name = "det" + std::string(FORCE_KIND_TABLE(k).frc_suffix);
    const bool wanted = k == 1 || k == 24 || k == 25 || k == 26;
    ASSERT_EQ(fs::exists(name), wanted) << k;
    EXPECT_EQ(units.kinds[k - 1] != 0, wanted) << k;
    if (wanted) {
      EXPECT_EQ(lines_of(name), (std::vector<std::string>{
                                    " title= \"" + std::string(FORCE_KIND_TABLE(k).title) + "\"", fline, " zone"}));
    }
  }
  // The header is the number of modes and of steps, 12 and 150, each right-aligned in 12 columns.
  EXPECT_EQ(lines_of("run.avd"), (std::vector<std::string>{"          12         150"}));
  EXPECT_EQ(lines_of("run.drf")[0], "title=\"Drift forces\"");
  EXPECT_EQ(lines_of("run.frc_wadd")[0], "title=\"Wave added drift forces\"");
  // every slot a different unit
  std::vector<int> all{units.motion, units.motion_vel, units.motion_acc, units.total_force, units.avd, units.drift,
                       units.wave_added};
  // Kinds that are off all hold 0 and would count as duplicates, so only opened units join the
  // list. After sorting, equal units would be neighbours.
  for (int u : units.kinds)
    if (u) all.push_back(u);
  std::sort(all.begin(), all.end());
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
}

TEST_F(SeriesFiles, UnnamedFilesGetNoSlot) {
  // The name 0 means that no file is wanted.
  in.FILEFRC = fit("0", 200);
  in.INFWADD = 1;  // named after the total-force file all the same
  ASSERT_EQ(open(args(0)), -1);
  EXPECT_EQ(units.total_force, 0);
  EXPECT_EQ(units.motion, 0);
  EXPECT_EQ(units.drift, 0);
  EXPECT_NE(units.wave_added, 0);
  EXPECT_TRUE(fs::exists("0_wadd"));
  EXPECT_FALSE(fs::exists("0"));
}

// A force file of the steps 0..150, each record its step number in the time column.
void write_old_force_file(const std::string& name) {
  ASSERT_EQ(open_text(50, name), 0);
  ASSERT_EQ(fio::write_line(50, "title=\"wave force and moment\""), 0);
  ASSERT_EQ(fio::write_line(50, variables_line('f', 6)), 0);
  ASSERT_EQ(fio::write_line(50, "zone"), 0);
  const std::vector<float> F(6, 0.5f);
  // One line a record, so the file has 3 header lines and 151 records.
  for (int step = 0; step <= 150; ++step) WRITE_FORCE_RECORD(50, static_cast<float>(step), F, 0.0f, 0, 0, 0, 6, 1.0f);
  ASSERT_EQ(fio::CLOSE(50), 0);
}

TEST_F(SeriesFiles, RestartKeepsHeaderAndRecordsUpToTheRestartStep) {
  struct Case {
    int restart_step;
    std::size_t kept;  // records kept before the new one
  };
  // Restarting at step 100 keeps steps 0 to 100, hence 101 records. The case of step 0 still keeps
  // one record: ISTART, not the step, makes it a continuation. At step 150 nothing is dropped.
  for (const Case c : {Case{100, 3 + 101}, Case{0, 3 + 1}, Case{150, 3 + 151}}) {
    SCOPED_TRACE(c.restart_step);
    write_old_force_file("run.frc");
    in.FILEFRC = fit("run.frc", 200);
    in.ISTART = 1;
    const std::vector<float> F(6, 2.0f);
    write_records = [&] { WRITE_FORCE_RECORD(units.total_force, 999.0f, F, 0.0f, 0, 0, 0, 6, 1.0f); };
    // Read before the opening, which cuts the file at the restart step.
    const auto old = lines_of("run.frc");
    ASSERT_EQ(open(args(c.restart_step)), -1);
    const auto now = lines_of("run.frc");
    ASSERT_EQ(now.size(), c.kept + 1);
    EXPECT_EQ(std::vector<std::string>(now.begin(), now.begin() + static_cast<long>(c.kept)),
              std::vector<std::string>(old.begin(), old.begin() + static_cast<long>(c.kept)));
    EXPECT_EQ(now.back().substr(0, 14), "    999.000000");
  }
}

TEST_F(SeriesFiles, RestartWithAMissingFileMakesItWithHeader) {
  in.FILEMOT = fit("gone.mot", 200);
  in.ISTART = 1;
  ASSERT_EQ(open(args(40)), -1);
  EXPECT_EQ(lines_of("gone.mot_acc"),
            (std::vector<std::string>{"title=\"response\"", variables_line('d', 6), "zone"}));
  EXPECT_NE(slurp("listing").find("did not exist -  A new file is opened"), std::string::npos);
}

TEST_F(SeriesFiles, AuxForceFileKeepsItsWholeHeaderOnARestart) {
  const int n = 6;
  FArray<float, 2> pts(3, n), nodes(3, 2);
  FArray<int, 1> node_numbers(2);
  node_numbers(1) = 5;
  node_numbers(2) = 9;
  nodes(1, 2) = 1.0f;
  for (int j = 1; j <= n; ++j)
    for (int c = 1; c <= 3; ++c) pts(c, j) = 0.1f * j + 0.01f * c;
  FArray<float, 1> T(3);
  FArray<float, 3> A(6, n, 3);
  for (int k = 1; k <= 3; ++k) T(k) = static_cast<float>(k - 1);
  for (auto& x : A) x = 0.5f;
  in.FILEFRC = fit("run.frc", 200);
  auto run = [&](int restart, int from, int to) {
    in.ISTART = restart == 0 ? 0 : 1;
    SeriesFilesArgs sa = args(restart);
    sa.aux_points = &pts;
    sa.ALENGTH = 10.0f;
    // Record state left by the previous run is cleared, as it would be in a new process.
    force_records = {};
    // from and to are copied because write_records, a member, outlives this call of run.
    write_records = [&, from, to] {
      // The nearest nodes belong to the header, so they are written only into a new file; a
      // continued one has them already.
      if (units.aux_new) FAUX_NEAREST_NODES(units.aux, n, pts, 100, 1, node_numbers, nodes);
      for (int step = from; step <= to; ++step)
        WRITE_AUX_FORCE_RECORD(units.aux, 0.1f * static_cast<float>(step), 0.0f, 1.0f, 1.0f, 1.0f, n, T, A);
    };
    return open(sa);
  };
  ASSERT_EQ(run(0, 0, 7), -1);  // a run stopped shortly after its restart step 5
  EXPECT_TRUE(units.aux_new);
  const auto first = lines_of("run.frc_faux");
  // Three text lines, the number of points, one line with all coordinates, and one nearest node
  // for each point: 11 lines. A step then adds two lines.
  const std::size_t header = 3 + 1 + 1 + n;
  ASSERT_EQ(first.size(), header + 8 * 2);
  EXPECT_EQ(first[0], "title=\"prescribed auxiliary forces\"");
  EXPECT_EQ(first[3], "           6");
  ASSERT_EQ(first[4].size(), 18u * 14);
  // The coordinates are scaled by ALENGTH: 0.11 * 10 = 1.1.
  EXPECT_EQ(first[4].substr(0, 14), "  1.100000E+00");
  EXPECT_EQ(first[5], "           5");  // the first location lies nearest to the node at the origin
  ASSERT_EQ(run(5, 6, 6), -1);
  EXPECT_FALSE(units.aux_new);
  const auto now = lines_of("run.frc_faux");
  ASSERT_EQ(now.size(), header + 7 * 2);
  // The header and steps 0 to 5, 12 lines of records, stay as they were; steps 6 and 7 of the
  // stopped run are dropped.
  EXPECT_EQ(std::vector<std::string>(now.begin(), now.end() - 2),
            std::vector<std::string>(first.begin(), first.begin() + static_cast<long>(header + 12)));
  EXPECT_EQ(now[header + 12], first[header + 12]);  // step 6 again, in the same place
}

TEST(SeriesFileNames, SuffixFollowsTheNameAndIsCutAt200) {
  EXPECT_EQ(derived_name(fit("run", 200), "_vel"), "run_vel");
  const std::string long_name(198, 'a');
  // 198 characters and a suffix of 5 make 203, so the last three are lost and only _w remains.
  EXPECT_EQ(derived_name(long_name, "_wadd"), long_name + "_w");
}

}  // namespace
}  // namespace kelvo::solver::test
