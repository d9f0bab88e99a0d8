// The start-up of the prescribed motions: opening and checking the motion files, narrowing the
// prescribed-motion window, the animation start, and the refusal of two sources at once.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "input/solve_input.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "solver/motion/prescribed_motion.hpp"
#include "solver/motion/prescribed_motion_files.hpp"
#include "solver/core/tests/solver_fixture.hpp"

namespace kelvo::solver {
namespace {

using test::InScratchDir;
using test::lines_of;
using test::run_with_listing;
using test::slurp;
using test::spit;

// Text of a motion file: three header lines, then one record per time (nmot = 6 and the
// wave elevation).
std::string mot_text(const std::vector<double>& times, bool header = true) {
  std::string s = header ? "h1\nh2\nh3\n" : "";
  char b[64];
  for (double t : times) {
    // Nine significant digits bring a float back unchanged and keep offsets as small as 5e-7 and
    // 2e-6 apart from zero, which the first-time cases depend on.
    std::snprintf(b, sizeof b, "%.9g", t);
    s += std::string(b) + " 1 2 3 4 5 6 0.5\n";
  }
  return s;
}

// The arguments in `a` hold raw pointers to `in` and `ilout3`, so both must outlive every run of
// the start-up. A test changes the input through `in` and finds the narrowed window in the same
// object afterwards.
struct PrescribedFiles : InScratchDir {
  std::unique_ptr<input::KelvoInp> in = std::make_unique<input::KelvoInp>();
  PrescribedFilesArgs a;
  int ilout3 = 0;
  void SetUp() override {
    InScratchDir::SetUp();
    a.items = in.get();
    a.TMAX = 100;
    a.TSTEP = 0.1f;
    a.ILOUT3 = &ilout3;
    in->TPRESCRIBE_START = 0;
    in->TPRESCRIBE = 20;
  }
  void TearDown() override {
    // The start-up leaves its files open on the units in `a.units`. They are closed here before
    // the base class leaves the scratch directory; an entry that is not positive has nothing to
    // close.
    for (int u : a.units)
      if (u > 0) (void)fio::CLOSE(u);
    InScratchDir::TearDown();
  }
  // Runs the start-up; the stop status, or -1 when it returned. The listing is kept.
  int run() {
    return run_with_listing("solve.LIS", [&] { open_prescribed_motion_files(a); });
  }
  std::string listing() { return slurp("solve.LIS"); }
  // Runs the start-up for the window [start, end]: a stop when `expected` starts with
  // "ERROR", else a return with the window narrowed to [start_after, end_after]; `expected`
  // stands in the listing either way. Returns whether the run went on.
  bool check_window(const char* name, float start, float end, const std::string& expected, float start_after,
                    float end_after) {
    in->TPRESCRIBE_START = start;
    in->TPRESCRIBE = end;
    // A search backwards from position 0 can match only at the very start, so this is a prefix
    // test. An empty `expected` is therefore a run that goes on, and the listing search below then
    // matches trivially.
    const bool stops = expected.rfind("ERROR", 0) == 0;
    EXPECT_EQ(run(), stops ? 0 : -1) << name << "\n" << listing();
    EXPECT_NE(listing().find(expected), std::string::npos) << name << "\n" << listing();
    // After a stop the window is not compared, so the last two columns of the "ERROR" rows are
    // mere fillers.
    if (stops) return false;
    EXPECT_FLOAT_EQ(in->TPRESCRIBE_START, start_after) << name;
    EXPECT_FLOAT_EQ(in->TPRESCRIBE, end_after) << name;
    return true;
  }
};

TEST_F(PrescribedFiles, TimesOfTheOwnFilesAreCheckedAndNarrowTheWindow) {
  struct Case {
    const char* name;
    std::vector<double> dis, vel, acc;
    float start, end;      // TPRESCRIBE_START, TPRESCRIBE before
    const char* expected;  // a listing line; stop expected when it starts with "ERROR"
    float start_after, end_after;
  };
  // The first times may differ by 1e-6: 5e-7 against 0 passes and 2e-6 stops. A window wider than
  // the files is cut to them, so [1, 8] with files from 5 to 8 becomes [5, 8], and [0, 20] with
  // files to 8 becomes [0, 8]. A window that begins at 5 with files ending at 3 has no overlap and
  // stops, as does a first time of 200 with TMAX = 100.
  const Case cases[] = {
      {"first times within 1e-6", {0, 1, 2}, {0, 1, 2}, {5e-7, 1, 2}, 0, 2, "", 0, 2},
      {"first times apart", {0, 1, 2}, {0, 1, 2}, {2e-6, 1, 2}, 0, 2,
       "ERROR: Inconsistent starting time step from prescribed mot file", 0, 0},
      {"last times apart", {0, 1, 2}, {0, 1, 2}, {0, 1, 2.1}, 0, 2,
       "ERROR: Inconsistent maximum time step from prescribed mot file", 0, 0},
      {"late first time", {5, 6, 8}, {5, 6, 8}, {5, 6, 8}, 1, 8,
       "WARNING: The first time step in prescribed motion file is larger than the", 5, 8},
      {"early last time", {0, 4, 8}, {0, 4, 8}, {0, 4, 8}, 0, 20,
       "WARNING: The last time step in prescribed motion file is shorter than the user", 0, 8},
      {"last time before the start", {0, 1, 3}, {0, 1, 3}, {0, 1, 3}, 5, 20,
       "ERROR: The last time step in prescribed motion file is shorter than user", 0, 0},
      {"first time after the run", {200, 201}, {200, 201}, {200, 201}, 0, 20,
       "ERROR: The first time step in prescribed motion file is longer than", 0, 0},
  };
  for (const auto& c : cases) {
    spit("run.mot", mot_text(c.dis));
    spit("run.mot_vel", mot_text(c.vel));
    spit("run.mot_acc", mot_text(c.acc));
    in->FILEPMOT = "run";
    if (check_window(c.name, c.start, c.end, c.expected, c.start_after, c.end_after)) {
      // The flag begins at 0 in the fixture, so a 1 shows that the start-up wrote through
      // `a.ILOUT3`.
      EXPECT_EQ(ilout3, 1) << c.name;
    }
  }
}

TEST_F(PrescribedFiles, OwnFilesAreLeftAtTheirFirstRecord) {
  // The three times differ, so a file left one record too far on would give 0.5 instead of 0.25.
  const double times[] = {0.25, 0.5, 0.75};
  for (const char* name : {"run", "run.MOT"}) {
    // A bare name gets ".mot" appended, while one that already ends in ".MOT" is kept with its
    // capitals. The "_vel" and "_acc" endings then follow the completed name, as in "run.MOT_vel".
    const std::string base = std::string(name) == "run" ? "run.mot" : "run.MOT";
    spit(base, mot_text({times[0], times[1], times[2]}));
    spit(base + "_vel", mot_text({times[0], times[1], times[2]}));
    spit(base + "_acc", mot_text({times[0], times[1], times[2]}));
    in->FILEPMOT = name;
    // No file holds -1, so a value that was not read shows up in the comparison at the end.
    float first[3] = {-1, -1, -1};
    const int s = run_with_listing("solve.LIS", [&] {
      open_prescribed_motion_files(a);
      for (int f = 0; f < 3; ++f) {
        fio::Reader r(a.units[f], "*");
        r >> first[f];
        // A failed ASSERT leaves only the lambda, not the test. The run then still counts as
        // returned, and it is the -1 left in `first` that fails further down.
        ASSERT_EQ(r.finish(), 0) << f;
      }
    });
    ASSERT_EQ(s, -1) << listing();
    EXPECT_EQ(own_motion_file_name(in->FILEPMOT), base);
    for (int f = 0; f < 3; ++f) EXPECT_FLOAT_EQ(first[f], 0.25f) << name << " " << f;
  }
}

TEST_F(PrescribedFiles, AMissingFileNamesItselfAndStops) {
  // Displacement and velocity files are present, so the start-up gets as far as the third file
  // before it stops.
  spit("run.mot", mot_text({0, 1}));
  spit("run.mot_vel", mot_text({0, 1}));
  in->FILEPMOT = "run";
  EXPECT_EQ(run(), 0);
  const auto lines = lines_of("solve.LIS");
  // The size is checked first because `lines.size() - 2` is unsigned and would wrap round for a
  // shorter listing.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], " ERROR: Error found in opening mot_acc file");
  EXPECT_EQ(lines.back(), " run.mot_acc");
}

TEST_F(PrescribedFiles, WorkbenchFileTimes) {
  struct Case {
    const char* name;
    std::string text;
    float start, end;
    const char* expected;
    float start_after, end_after;
  };
  // A record is the time followed by 18 values, three groups of six, on one line. The time is left
  // out here so that each case can put its own in front.
  const std::string rec = " 1 2 3 4 5 6 1 2 3 4 5 6 1 2 3 4 5 6\n";
  const Case cases[] = {
      {"inside", "0" + rec + "10" + rec, 0, 10, "", 0, 10},
      {"late first", "3" + rec + "10" + rec, 1, 10,
       "WARNING: The first time step in prescribed Tavi motion file is larger than the", 3, 10},
      {"early last", "0" + rec + "6" + rec, 0, 10,
       "WARNING: The last time step in prescribed Tavi motion file is shorter than", 0, 6},
      {"short first record", "0 1 2\n", 0, 10, "ERROR: Error reading data from prescribed Tavi mot file", 0, 0},
      {"bad record", "0" + rec + "x" + rec, 0, 10, "ERROR: Error reading data from prescribed mot file", 0, 0},
  };
  for (const auto& c : cases) {
    spit("ship.tavi", c.text);
    // Only this source is named. The fixture is built anew for each test, so no FILEPMOT from
    // another test is left in the input.
    in->FILEPMOT_TAVI = "ship.tavi";
    (void)check_window(c.name, c.start, c.end, c.expected, c.start_after, c.end_after);
  }
}

TEST_F(PrescribedFiles, AnimationStartMovesToTheWindowStart) {
  struct Case {
    float start, tstep;
    int first, interval, N;
    int first_after, frames_after, last_after;
    bool info;
  };
  // The window start becomes a step, q = start / tstep rounded, and replaces the first animation
  // step when it is later. The frames are then counted up to N: 2.0 / 0.1 = 20 gives (100 - 20) /
  // 5 + 1 = 17 frames, the last at 20 + 16 * 5 = 100. With q = 120 beyond N the count is held at
  // 0, and the last step comes out as 120 - 5 = 115.
  const Case cases[] = {
      {2.0f, 0.1f, 10, 5, 100, 20, 17, 100, true},
      {12.0f, 0.1f, 10, 5, 100, 120, 0, 115, true},
      {1.25f, 0.1f, 1, 1, 100, 13, 88, 100, true},   // 12.5 rounds away from zero
      {1.24f, 0.1f, 1, 1, 100, 12, 89, 100, true},
      {0.5f, 0.1f, 10, 5, 100, 10, -7, -7, false},   // q = 5: nothing moves
  };
  for (const auto& c : cases) {
    in->TPRESCRIBE_START = c.start;
    a.TSTEP = c.tstep;
    // The value -7 is a marker: the row where nothing moves must leave both outputs as they were.
    int first = c.first, frames = -7, last = -7;
    // These point to locals of this pass, so they have to be set again for every case before the
    // start-up runs.
    a.anim_first_step = &first;
    a.anim_interval = c.interval;
    a.anim_frames = &frames;
    a.anim_last_step = &last;
    a.N = c.N;
    ASSERT_EQ(run(), -1);
    EXPECT_EQ(first, c.first_after) << c.start;
    EXPECT_EQ(frames, c.frames_after) << c.start;
    EXPECT_EQ(last, c.last_after) << c.start;
    EXPECT_EQ(listing().find("INFO: The user input starting time of  animation") != std::string::npos, c.info);
  }
}

// The wind-turbine files: the times of the headers narrow the window as the text files do.
TEST_F(PrescribedFiles, WindTurbineFileTimes) {
  struct Case {
    const char* name;
    float start, end;
    const char* expected;
    float start_after, end_after;
  };
  // records at 2, 2.5, ..., 6 s
  const Case cases[] = {
      {"inside", 2, 6, "", 2, 6},
      {"late first", 1, 6, "WARNING: The first time step in Vantor prescribed motion file is ", 2, 6},
      {"early last", 2, 10, "WARNING: The last time step in prescribed Vantor motion file is shorter than", 2, 6},
      {"last before start", 7, 10,
       "ERROR: The last time step in prescribed Vantor motion file is shorter than ", 0, 0},
  };
  // The last time is not stored but follows from the header: 2.0 + (9 - 1) * 0.5 = 6 s.
  const int records = 9;
  for (const auto& c : cases) {
    for (int g = 78; g <= 80; ++g) {
      // The third number of DIMENS is the record count. Together with MIN and STEP it fixes the
      // times that are checked against the window.
      spit("wt.%" + std::to_string(g),
           "NDIMENS 3\nDIMENS 6 2 " + std::to_string(records) + "\nMIN 2.0\nSTEP 0.5\n");
      // The stream is closed at the end of each pass of the loop, so the data are on disk before
      // the start-up opens the file.
      std::ofstream o("wt.$" + std::to_string(g), std::ios::binary);
      // Zeros are enough, because the times come from the header; only the size must agree with
      // it, 6 * 2 * 9 = 108 floats of 4 bytes.
      const float v = 0.0f;
      for (int k = 0; k < 6 * 2 * records; ++k) o.write(reinterpret_cast<const char*>(&v), 4);
    }
    in->FILEPMOT_VANTOR = "wt";
    (void)check_window(c.name, c.start, c.end, c.expected, c.start_after, c.end_after);
  }
}

// Two prescribed-motion sources at once are refused by the input routine, before any file
// is opened (the workbench file would take the unit of the own displacement file).
TEST_F(PrescribedFiles, TwoSourcesAreRefusedAtInput) {
  struct Case {
    const char* items;
    const char* expected;
  };
  const Case cases[] = {
      {"FILEPMOT = 'a', FILEPMOT_TAVI = 'b'", "ERROR: User specified Tavi motions can not be prescribed "},
      {"FILEPMOT = 'a', FILEPMOT_VANTOR = 'b'", "ERROR: User specified Vantor motions can not be prescribed "},
      {"FILEPMOT_VANTOR = 'a', FILEPMOT_TAVI = 'b'", "at the same time with Vantor prescribed motions."},
  };
  for (const auto& c : cases) {
    spit("solve.inp", std::string("&KELVO_INP GRAV = 9.81, DENSITY = 1025, TSTEP = 0.1, TMAX = 100, LOUTGLO = F,\n ") +
                          c.items + ", TPRESCRIBE = 20 /\n");
    // The namelist values live in a global object. Without this reset a file name from one case
    // would still be set in the next and could bring up another message.
    input::namelist_module = {};
    auto inp = std::make_unique<input::KelvoInp>();
    FArray<float, 1> gyration(100), extra(100);
    const int status = run_to_exit_status([&] {
      // The listing is opened first, so that a refusal has somewhere to be written.
      ASSERT_EQ(test::open_text(6, "solve.LIS"), 0);
      ASSERT_EQ(test::open_text(5, "solve.inp", true), 0);
      ASSERT_EQ(test::open_text(123, "solve.log_nml"), 0);
      input::GET_INPUT_SOLVE(5, 123, *inp, gyration, extra);
    });
    // The input routine ends with status 1, unlike the start-up checks above, whose stops give 0.
    EXPECT_EQ(status, 1) << c.items;
    EXPECT_NE(listing().find(c.expected), std::string::npos) << c.items << "\n" << listing();
  }
}

}  // namespace
}  // namespace kelvo::solver

namespace kelvo::solver {
namespace {

// ---- the initial state against the first record

struct PrescribedInit : test::InScratchDir {
  PrescribedInitArgs a;
  MotionHistories h;
  FArray<float, 1> sdis0{6}, svel0{6};
  void SetUp() override {
    InScratchDir::SetUp();
    h.allocate(6);
    a.SDIS0 = &sdis0;
    a.SVEL0 = &svel0;
    a.TPRESCRIBE = 10;
    // With L = 4 and g = 9 the time scale sqrt(L / g) is 2/3 and the speed scale sqrt(L * g) is 6.
    // Neither is 1, so a missing scale factor changes the result.
    a.ALENGTH = 4;
    a.GRAV = 9;
    a.units[0] = 51, a.units[1] = 52;
  }
};

TEST_F(PrescribedInit, FirstRecordMustMatchTheInitialInput) {
  // displacement 8 m of heave and 10 degrees of pitch at the reference point (0.5, 0, 0)
  const double L = 4, g = 9, kd = 0.017453292;
  // Lengths are divided by L, angles go to radians, and rates are also multiplied by sqrt(L / g).
  // This gives heave 8 / 4 = 2, pitch 0.1745 and yaw rate 20 * 0.01745 * 2/3 = 0.2327.
  const float heave = float(8 / L), pitch = float(10 * kd), w = float(20 * kd * std::sqrt(L / g));
  struct Case {
    const char* name;
    float dheave;    // error of SDIS0(3)
    float tprescribe;
    bool stops;
  };
  // The offsets 5e-6 and 2e-5 lie on either side of the 1e-5 tolerance. The last row has an error
  // of 1.0 that would stop the run if the record were compared at all.
  const Case cases[] = {{"agrees", 0, 10, false},
                        {"within 1e-5", 5e-6f, 10, false},
                        {"differs", 2e-5f, 10, true},
                        {"no window: not read", 1.0f, 0, false}};
  for (const auto& c : cases) {
    test::spit("run.mot", "0 0 0 8 0 10 0 0.1\n");
    test::spit("run.mot_vel", "0 0 0 0 0 0 20 0.1\n");
    a.FILEPMOT = "run";
    a.TPRESCRIBE = c.tprescribe;
    a.XMTN = 0.5f;
    sdis0.fill(0);
    svel0.fill(0);
    sdis0(3) = heave + c.dheave, sdis0(5) = pitch, svel0(6) = w;
    // The fill with -3 tells a history that was written from one that was left alone.
    h.sdis.fill(-3);
    const int s = test::run_with_listing("solve.LIS", [&] {
      ASSERT_EQ(test::open_text(a.units[0], "run.mot", true), 0);
      ASSERT_EQ(test::open_text(a.units[1], "run.mot_vel", true), 0);
      check_initial_prescribed_motion(a, h);
    });
    const std::string lis = test::slurp("solve.LIS");
    EXPECT_EQ(s, c.stops ? 0 : -1) << c.name << lis;
    EXPECT_EQ(lis.find(" Error detected in INIT:") != std::string::npos, c.stops) << c.name;
    if (c.stops) {
      EXPECT_NE(lis.find(" ERROR: Inconsistent input related to: sdis0/svel0/prescribed motion files."),
                std::string::npos)
          << lis;
    }
    if (!c.stops && c.tprescribe > 0) {
      // moved to the origin: heave + pitch * X, sway - yaw rate * X
      EXPECT_NEAR(h.sdis(4, 3), double(heave) + double(pitch) * 0.5, 1e-6) << c.name;
      // With X = 0.5 the stored heave is 2 + 0.1745 * 0.5 = 2.0873 and the sway velocity is
      // -0.2327 * 0.5 = -0.1164, although the input itself has no sway velocity.
      EXPECT_NEAR(h.svel(4, 2), -double(w) * 0.5, 1e-6) << c.name;
      EXPECT_FLOAT_EQ(h.sdis(4, 5), pitch) << c.name;
    }
    if (c.tprescribe <= 0) {
      EXPECT_EQ(h.sdis(4, 3), -3.0f);
    }
  }
}

TEST_F(PrescribedInit, WorkbenchValuesAreTakenUnmoved) {
  // After the time come six displacements, six velocities and six accelerations. Surge 4 scales to
  // 4 / 4 = 1 and surge velocity 2 to 2 / 6 = 0.3333; the nines would fail the match if a wrong
  // group were taken.
  test::spit("ship.tavi", "0 4 0 0 0 10 0  2 0 0 0 0 0  9 9 9 9 9 9\n");
  a.FILEPMOT_TAVI = "ship.tavi";
  a.YMTN = 1;
  sdis0(1) = 1, sdis0(5) = 10 * 0.017453292f;
  svel0(1) = float(2 / std::sqrt(36.0));
  const int s = test::run_with_listing("solve.LIS", [&] {
    // One unit is enough here, since displacements and velocities stand in the same record.
    ASSERT_EQ(test::open_text(a.units[0], "ship.tavi", true), 0);
    check_initial_prescribed_motion(a, h);
  });
  EXPECT_EQ(s, -1) << test::slurp("solve.LIS");
  EXPECT_FLOAT_EQ(h.sdis(4, 1), 1.0f);
  EXPECT_FLOAT_EQ(h.svel(4, 1), svel0(1));
}

}  // namespace
}  // namespace kelvo::solver
