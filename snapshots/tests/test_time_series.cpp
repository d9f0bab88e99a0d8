// Time-series access: the list-directed record reader, the record picked for each instant,
// the common start time and the statuses of short or inconsistent series.
#include <cmath>

#include "platform/tests/scratch_files.hpp"
#include "snapshots/list_read.hpp"
#include "snapshots/tests/snap_fixture.hpp"

namespace kelvo::snapshots::test {
namespace {

TEST(ListRead, ValuesAcrossLinesAndFortranForms) {
  struct Case {
    const char* text;
    int count;                    // values asked for
    std::vector<float> expected;  // -7 marks an item left unchanged
    int status;
    const char* next;             // the first value of the next statement, or "" for none
  };
  const Case cases[] = {
      {"1.5 2.5\n3.5 4.5 9\n7\n", 4, {1.5f, 2.5f, 3.5f, 4.5f}, 0, "7"},  // the rest of the last line is skipped
      {" 1.0, 2.0 ,3.0\n", 3, {1, 2, 3}, 0, ""},
      {"3*2.5 1\n", 4, {2.5f, 2.5f, 2.5f, 1}, 0, ""},
      {"1.0,,3.0\n", 3, {1, -7, 3}, 0, ""},
      {"2* 4\n", 3, {-7, -7, 4}, 0, ""},
      {"1.0 / 5 5\n8\n", 3, {1, -7, -7}, 0, "8"},
      {"1.0D+01 +2.5 -1.5E-1 1.5-3\n", 4, {10.0f, 2.5f, -0.15f, 1.5e-3f}, 0, ""},
      {"1.0 2.0\n", 3, {1, 2, -7}, fio::IOSTAT_END, ""},
      {"1.0 abc 3.0\n", 3, {1, -7, -7}, fio::ERR_INPUT_CONVERSION, ""},
      {"0*1.0\n", 1, {-7}, fio::ERR_LIST_SYNTAX, ""},
  };
  const fs::path file = kelvo::fio::test_support::work_root() / "list_read.txt";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    spit(file, c.text);
    fio::OpenSpec spec;
    spec.file = file.string();
    spec.status = "OLD";
    ASSERT_EQ(fio::OPEN(40, spec), 0);
    std::vector<float> v(static_cast<std::size_t>(c.count), -7.0f);
    ListRead r(40);
    r >> std::span<float>(v);
    if (c.status > 0)
      EXPECT_GT(r.finish(), 0);
    else
      EXPECT_EQ(r.finish(), c.status);
    for (std::size_t k = 0; k < v.size(); ++k) EXPECT_EQ(v[k], c.expected[k]) << k;
    if (*c.next != 0) {
      int next = 0;
      ListRead n(40);
      n >> next;
      EXPECT_EQ(n.finish(), 0);
      EXPECT_EQ(next, std::stoi(c.next));
    }
    ASSERT_EQ(fio::CLOSE(40), 0);
  }
}

class Series : public InScratchDir {
 protected:
  // The set-up of the run as the driver leaves it (without the file named by missing, and
  // with extra_panels more panels in the geometry), then OPEN_TIME_SERIES.
  int open(const SolverRun& run, const char* missing = "", int extra_panels = 0) {
    run.write();
    if (*missing != 0) fs::remove(missing);
    results::SolverSetup& st = results::solver_setup;
    st.FILEPR = "press";
    st.FILEMOT = run.motion ? "mot" : "0";
    st.FILEPF = run.point_forces ? "pf" : "0";
    st.AUX_FORCE_FILE = "0";
    st.IFORM = run.iform;
    st.IRESTYP = run.irestyp;
    SnapshotModule& m = snapshot_module;
    m.npan = run.npan + extra_panels;
    m.np = run.irud + 2;
    m.has_motion = run.motion;
    m.has_point_forces = run.point_forces;
    int status = 1;
    OPEN_TIME_SERIES(status);
    return status;
  }
  // The time of the pressure record selected for each instant (panel 1 holds 1 + t); the
  // status of the first failure ends the list.
  std::vector<float> picks(const std::vector<float>& instants, int& status) {
    std::vector<float> t;
    status = 0;
    for (std::size_t i = 0; i < instants.size() && status == 0; ++i) {
      NEAREST_TIME_RECORD(instants[i], static_cast<int>(i) + 1, status);
      if (status == 0) t.push_back(snapshot_module.pressure.selected[0] - 1.0f);
    }
    return t;
  }
};

TEST_F(Series, NearestRecordOfEachInstant) {
  // records at 0.0, 0.5, ..., 2.0: h = 0.25
  const struct {
    std::vector<float> instants, picked;
  } cases[] = {
      {{0.26f, 0.75f, 1.0f}, {0.5f, 0.5f, 1.0f}},
      {{0.5f, 0.75f}, {0.5f, 0.5f}},   // the tie at 0.75 keeps the earlier record
      {{0.5f, 0.5f}, {0.5f, 0.5f}},
      {{0.7f, 0.7f}, {0.5f, 0.5f}},    // 0.5 stays the nearest record of 0.7
      {{1.0f}, {1.0f}},
      {{0.2f, 1.3f, 1.4f}, {0.0f, 1.5f, 1.5f}},
      {{2.2f}, {2.0f}},                // within h after the last record
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.instants));
    snapshot_module = {};
    ASSERT_EQ(open(SolverRun{}), 0);
    EXPECT_EQ(snapshot_module.h, 0.25f);
    EXPECT_EQ(snapshot_module.start_time, 0.0f);
    int status = 0;
    EXPECT_EQ(picks(c.instants, status), c.picked);
    EXPECT_EQ(status, 0);
    fio::close_all_units();
  }
}

TEST_F(Series, AllSeriesMoveTogether) {
  SolverRun run;
  run.motion = true;
  run.point_forces = true;
  run.motion_values = {0, 0, 0, 0, 0, 0};
  ASSERT_EQ(open(run), 0);
  int status = 0;
  for (const float u : {0.5f, 1.6f}) {
    NEAREST_TIME_RECORD(u, 1, status);
    ASSERT_EQ(status, 0);
  }
  // every series has read up to its record at 1.5 and selected it
  EXPECT_EQ(snapshot_module.pressure.selected[0], 2.5f);
  EXPECT_EQ(snapshot_module.motion.last_time, 1.5f);
  EXPECT_EQ(snapshot_module.velocity.last_time, 1.5f);
  EXPECT_EQ(snapshot_module.acceleration.last_time, 1.5f);
  EXPECT_EQ(snapshot_module.point_force.last_time, 1.5f);
  EXPECT_EQ(snapshot_module.current_time, 1.5f);
}

TEST_F(Series, CommonStartTimeOfTheLatestSeries) {
  // motions from 10.0, pressures from 0.0 every 0.5: the pressure file is advanced to 10.0
  SolverRun run;
  run.times.clear();
  for (int k = 0; k <= 24; ++k) run.times.push_back(0.5f * static_cast<float>(k));
  run.motion = true;
  run.motion_times = {10.0f, 10.5f, 11.0f, 11.5f, 12.0f};
  ASSERT_EQ(open(run), 0);
  EXPECT_EQ(snapshot_module.start_time, 10.0f);
  EXPECT_EQ(snapshot_module.pressure.last_time, 10.0f);
  EXPECT_EQ(snapshot_module.pressure.buffer[0], 11.0f);
  int status = 0;
  EXPECT_EQ(picks({10.0f, 11.9f}, status), (std::vector<float>{10.0f, 12.0f}));
}

TEST_F(Series, PointForcesOfBothLayouts) {
  for (const int iform : {0, 1}) {
    SCOPED_TRACE(iform);
    snapshot_module = {};
    SolverRun run;
    run.point_forces = true;
    run.iform = iform;
    run.irud = 1;
    ASSERT_EQ(open(run), 0);
    int status = 0;
    NEAREST_TIME_RECORD(1.0f, 1, status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(snapshot_module.point_force.selected,
              (std::vector<float>{1, 10, 100, 2, 20, 200, 3, 30, 300}));
    fio::close_all_units();
  }
}

TEST_F(Series, PressuresOfTheFirstSnapshotOnlyForResultType3) {
  SolverRun run;
  run.irestyp = 3;
  ASSERT_EQ(open(run), 0);
  int status = 0;
  NEAREST_TIME_RECORD(0.5f, 1, status);
  NEAREST_TIME_RECORD(1.5f, 2, status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(snapshot_module.pressure.selected[0], 1.5f);  // still the record of 0.5
}

TEST_F(Series, ShortAndInconsistentSeries) {
  struct Case {
    const char* what;
    SolverRun run;
    const char* missing;
    int extra_panels;
    int open_status;
    std::vector<float> instants;
    int pick_status;
  };
  SolverRun plain, motions, one_record, short_motion, late_forces;
  motions.motion = true;
  one_record.times = {0.0f};
  short_motion.motion = true;
  short_motion.motion_times = {0.0f, 0.5f};
  late_forces.point_forces = true;
  late_forces.point_force_times = {2.5f, 3.0f};  // the pressures end before 2.5
  const Case cases[] = {
      {"after the end of the pressures", plain, "", 0, 0, {2.3f}, ST_END_PRESSURE},
      {"panel count of the pressure file", plain, "", 1, ST_PANEL_COUNT, {}, 0},
      {"no pressure file", plain, "press", 0, ST_NO_PRESSURE, {}, 0},
      {"no motion file", motions, "mot", 0, ST_NO_MOTION, {}, 0},
      {"no velocity file", motions, "mot_vel", 0, ST_NO_VELOCITY, {}, 0},
      {"no acceleration file", motions, "mot_acc", 0, ST_NO_ACCELERATION, {}, 0},
      {"one pressure record", one_record, "", 0, ST_READ_PRESSURE, {}, 0},
      {"motions end first", short_motion, "", 0, 0, {1.0f}, ST_END_MOTION},
      {"point forces start after the pressures end", late_forces, "", 0, ST_MISALIGNED, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    snapshot_module = {};
    int status = open(c.run, c.missing, c.extra_panels);
    EXPECT_EQ(status, c.open_status);
    if (status == 0) {
      (void)picks(c.instants, status);
      EXPECT_EQ(status, c.pick_status);
    }
    fio::close_all_units();
  }
}

}  // namespace
}  // namespace kelvo::snapshots::test
