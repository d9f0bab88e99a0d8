// The end of run: the listing's closing lines, the restart file of the last step, time.info's
// stop lines, debug.log removed; the constant-memory flow file (means, none to take, a file read
// at the start); the deletion of unit files; the animation conversion; the routines of other
// subsystems that the input asks for.
#include <gtest/gtest.h>

#include <filesystem>

#include "solver/files/restart_file.hpp"
#include "solver/driver/tests/loop_fixture.hpp"

namespace kelvo::solver::test {
namespace {

class RunEnd : public LoopRun {
 protected:
  void SetUp() override {
    LoopRun::SetUp();
    restart_file_arrays();  // the end of run writes the restart file of the last step
  }
  // END_OF_RUN after a loop to step nstep; the stop status, or -1 when it returned.
  int end(int nstep = 20) {
    solve_main_state.nstep = nstep;
    bool returned = false;
    const int s = run_until_stop([&] {
      END_OF_RUN(*items_, main_loop_state.runctl);
      returned = true;
    });
    return returned ? -1 : s;
  }
  // The unknowns' memory-flow sums of two points: sum1 = (2, 4), ..., memflow_vec = 2 (1 .. 6).
  static void memflow_sums() {
    SolverArraysModule& m = arrays;
    m.ntot = 2;
    float v = 0;
    for (auto* a : {&m.memflow_sum1, &m.memflow_sum2, &m.memflow_sum3, &m.memflow_sum4, &m.memflow_sum5, &m.memflow_sum6}) {
      a->resize(2);
      for (float& x : *a) x = (v += 2.0f);
    }
    m.memflow_vec.resize(3, 2);
    for (float& x : m.memflow_vec) x = (v += 2.0f);
  }
};

TEST_F(RunEnd, CompleteRunClosingLines) {
  float clock = 4.0f;
  timeinfo.cpu_clock = [&] { return clock; };
  main_loop_state.runctl.cpu_start = 1.5f;
  ASSERT_EQ(end(), -1);
  const std::vector<std::string> lis = lines_of("run.LIS");
  ASSERT_GE(lis.size(), 6u);
  EXPECT_EQ(lis[0], "  simulation time   2.50000000    ");  // the text has its own blank
  EXPECT_EQ(std::vector<std::string>(lis.begin() + 1, lis.end()),
            (std::vector<std::string>{"", "", "         Successful Completion.", "", " FINISHED: SUCCESS"}));
  EXPECT_EQ(main_loop_state.runctl.cpu_end, 4.0f);
  fio::OpenSpec spec;
  spec.file = "ship.restar";
  spec.status = "OLD";
  spec.form = "UNFORMATTED";
  ASSERT_EQ(fio::OPEN(70, spec), 0);
  EXPECT_EQ(read_restart_step(70).step, 20);  // the run's last step
  (void)fio::CLOSE(70);
  EXPECT_FALSE(std::filesystem::exists("debug.log"));
  const std::vector<std::string> ti = lines_of("time.info");
  ASSERT_FALSE(ti.empty());
  EXPECT_EQ(ti.back().rfind(" STOP :  date yyyymmdd = 20261231", 0), 0u) << ti.back();
}

// A run that made the constant-memory flow file writes the means; with no step in the sums it
// has none: a warning and no file. A file read at the start keeps its content.
TEST_F(RunEnd, ConstantMemoryFlowFile) {
  const struct {
    const char* what;
    int nmemflow, existed;
  } cases[] = {{"two steps", 2, 0}, {"no step", 0, 0}, {"read at the start", 0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    reopen();
    memflow_sums();
    items_->FILE_CSTMF = "flow.cmf";
    result_files.memflow_file_existed = c.existed;
    if (c.existed) spit("flow.cmf", "kept\n");
    else std::filesystem::remove("flow.cmf");
    ASSERT_EQ(open_text(CSTMF_UNIT, "flow.cmf", c.existed == 1), 0);
    main_loop_state.runctl.nmemflow = c.nmemflow;
    ASSERT_EQ(end(), -1);
    const std::string lis = slurp("run.LIS");
    if (c.existed) {
      EXPECT_EQ(slurp("flow.cmf"), "kept\n");
      EXPECT_EQ(lis.find("constant memory flow"), std::string::npos);
    } else if (c.nmemflow == 0) {
      EXPECT_FALSE(std::filesystem::exists("flow.cmf"));
      EXPECT_NE(lis.find("WARNING: No time step was added to the constant memory flow data; the file flow.cmf is "
                         "not written."),
                std::string::npos);
      EXPECT_NE(lis.find("FINISHED: SUCCESS"), std::string::npos);
    } else {
      EXPECT_NE(lis.find("\n\n Writing out constant memory flow data...\n\n"), std::string::npos);
      // seven list-directed reads give back the means
      ASSERT_EQ(open_text(40, "flow.cmf", true), 0);
      float expect = 0;
      for (int rec = 1; rec <= 7; ++rec) {
        const int n = rec < 7 ? 2 : 6;
        fio::Reader r(40, "*");
        std::vector<float> v(static_cast<std::size_t>(n));
        for (float& x : v) r >> x;
        ASSERT_EQ(r.finish(), 0) << rec;
        for (float x : v) EXPECT_EQ(x, (expect += 2.0f) / 2.0f) << rec;
      }
      (void)fio::CLOSE(40);
    }
  }
}

// A unit's file is deleted only when its DELETE_FILE entry is set and the unit is connected to
// a named file; every other unit keeps its file.
TEST_F(RunEnd, DeletedUnitFiles) {
  ASSERT_EQ(open_text(30, "gone.txt"), 0);
  ASSERT_EQ(open_text(31, "kept.txt"), 0);
  fio::OpenSpec scratch;
  scratch.status = "SCRATCH";
  ASSERT_EQ(fio::OPEN(32, scratch), 0);
  ASSERT_EQ(open_text(999, "last.txt"), 0);
  items_->DELETE_FILE(30) = true;
  items_->DELETE_FILE(32) = true;
  ASSERT_EQ(end(), -1);
  EXPECT_FALSE(std::filesystem::exists("gone.txt"));
  EXPECT_TRUE(std::filesystem::exists("kept.txt"));
  EXPECT_TRUE(std::filesystem::exists("last.txt"));
  for (int u : {30, 31, 32, 999}) EXPECT_FALSE(fio::unit_is_open(u)) << u;
}

// "byu": each text animation file present is converted into its binary file and then removed,
// one whose conversion fails is kept; absent ones are skipped; without FILEWP nothing is touched.
TEST_F(RunEnd, AnimationConversion) {
  for (const char* filewp : {"anim", "0"}) {
    SCOPED_TRACE(filewp);
    reopen();
    items_->ANIMTYPE = "byu";
    items_->FILEWP = filewp;
    result_files.animation_files.clear();
    if (std::string(filewp) != "0")
      for (const char* k : {"_totwave.vec", "_incwave.vec", "_radwave.vec", "_totpres.scl", "_fkrpres.scl",
                            "_radpres.scl", "_velnormal.scl"})
        result_files.animation_files.push_back(std::string(filewp) + k);
    spit("incwave.vec", "1 1\n1 2 3\n");  // one record of one item
    spit("radpres.scl", "1 1\n4\n");
    spit("fkrpres.scl", "x\n");  // a conversion that fails keeps its text file
    for (const char* b : {"anim_incwave.vec", "anim_radpres.scl", "anim_fkrpres.scl"}) std::filesystem::remove(b);
    ASSERT_EQ(end(), -1);
    if (std::string(filewp) == "0") {
      EXPECT_FALSE(std::filesystem::exists("anim_incwave.vec"));
      EXPECT_TRUE(std::filesystem::exists("incwave.vec"));
      EXPECT_TRUE(std::filesystem::exists("radpres.scl"));
    } else {
      // the header words 1, N, M, then three values an item in the vector file, one in the scalar
      ASSERT_TRUE(std::filesystem::exists("anim_incwave.vec"));
      ASSERT_TRUE(std::filesystem::exists("anim_radpres.scl"));
      EXPECT_EQ(std::filesystem::file_size("anim_incwave.vec"), 12u + 3u * 4u);
      EXPECT_EQ(std::filesystem::file_size("anim_radpres.scl"), 12u + 4u);
      EXPECT_FALSE(std::filesystem::exists("anim_fkrpres.scl"));
      EXPECT_FALSE(std::filesystem::exists("incwave.vec"));
      EXPECT_FALSE(std::filesystem::exists("radpres.scl"));
      EXPECT_TRUE(std::filesystem::exists("fkrpres.scl"));
    }
  }
}

// Side wave profiles: five files, Y_DIS unchanged afterwards; none with SPACING 0. (What the
// files hold is the option table's case SideWaveProfiles.)
TEST_F(RunEnd, SideWaveProfiles) {
  for (float spacing : {0.0f, 0.5f}) {
    reopen();
    items_->SPACING = spacing;
    items_->Y_DIS = 0.3f;
    for (int k = 1; k <= 5; ++k) std::filesystem::remove("side_wave_profile" + std::to_string(k));
    ASSERT_EQ(end(), -1);
    EXPECT_EQ(items_->Y_DIS, 0.3f);
    for (int k = 1; k <= 5; ++k)
      EXPECT_EQ(std::filesystem::exists("side_wave_profile" + std::to_string(k)), spacing > 0.0f) << k;
  }
}

}  // namespace
}  // namespace kelvo::solver::test
