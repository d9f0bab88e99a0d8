// kelvo_solve restarted from its restart file (ISTART = 1) on the Wigley hull in an oblique wave,
// against the uninterrupted run of the same input: the off-body, panel-pressure and
// relative-motion series hold every output step once, in time order, after a restart that
// follows a complete run and after one that follows a run killed between two saves; the
// off-body pressures, the wave-added drift forces and the motions of a run with the nonlinear
// free-surface conditions continue as the uninterrupted run has them.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "solver/core/tests/program_runner.hpp"
#include "solver/core/tests/solver_fixture.hpp"

namespace kelvo::solver::test {
namespace {

constexpr const char* kRestart = "wigley.par.restar";
constexpr const char* kOffFile = "wigley.off";  // FILEFRC 'wigley_frc' less its last four characters
constexpr int kOffPoints = 30;                  // 120 values a step: two lines a record

// text with the first `what` replaced by `with` (the text must hold it)
std::string replaced(std::string text, const std::string& what, const std::string& with) {
  const std::size_t at = text.find(what);
  EXPECT_NE(at, std::string::npos) << what;
  if (at != std::string::npos) text.replace(at, what.size(), with);
  return text;
}

// The input items of kOffPoints off-body points along y = 20 m, 5 m below the still water level.
std::string off_points() {
  std::ostringstream x, y, z;
  for (int i = 0; i < kOffPoints; ++i) {
    x << (i ? ", " : "") << -29 + 2 * i << ".0";
    y << (i ? ", " : "") << "20.0";
    z << (i ? ", " : "") << "-5.0";
  }
  return "NOFFUDF = " + std::to_string(kOffPoints) + ", XOFF = " + x.str() + ",\n YOFF = " + y.str() +
         ",\n ZOFF = " + z.str();
}

// The first number of every record of the off-body file (the time in seconds): the records
// after the three header lines and the start record, `lines` lines each.
std::vector<double> off_record_times(int lines) {
  const std::vector<std::string> all = lines_of(kOffFile);
  std::vector<double> t;
  for (std::size_t k = 4; k < all.size(); k += static_cast<std::size_t>(lines)) t.push_back(std::atof(all[k].c_str()));
  return t;
}

// The rows of a series file that begin with a number, as numbers.
std::vector<std::vector<double>> rows_of(const std::string& file) {
  std::vector<std::vector<double>> rows;
  for (const std::string& l : lines_of(file)) {
    std::istringstream s(l);
    std::vector<double> r;
    for (double v; s >> v;) r.push_back(v);
    if (!r.empty() && s.eof()) rows.push_back(r);
  }
  return rows;
}

class RestartContinuity : public InScratchDir {
 protected:
  // The coarse hull (10 x 5 elements a side; with `shipped_mesh` the example's 40 x 12, whose
  // panel-pressure records take five lines a step) meshed and set up here, with the off-body
  // points and the control surface of the wave-added drift force when `off_body`.
  void prepare(bool off_body, bool shipped_mesh = false) {
    const fs::path ex = fs::path(KELVO_SOURCE_DIR) / "examples" / "wigley" / "input";
    fs::copy_file(ex / "wigley.pln", "wigley.pln");
    const std::string defaults = slurp(ex / "defaults.inp");
    spit("defaults.inp",
         shipped_mesh ? defaults : replaced(replaced(defaults, "NBX = 40", "NBX = 10"), "NBZ = 12", "NBZ = 5"));
    off_ = "INFWADD = 1, " + off_points();
    std::string setup = slurp(ex / "setup.inp");
    if (off_body)
      setup = replaced(setup, "SPEEDX = 0.0", "SPEEDX = 0.0, " + off_ + ",\n CSDIMFACTOR = 1.5, 1.8, 1.5, 1.2");
    spit("setup.inp", setup);
    const ChainStatus s = mesh_and_set_up(".", KELVO_MESH_PROGRAM, KELVO_SETUP_PROGRAM);
    ASSERT_EQ(s.mesh, 0) << s.mesh_ended;
    ASSERT_EQ(s.setup, 0) << s.setup_ended << slurp("setup.LIS");
    solve_ = replaced(slurp(ex / "solve.inp"), "BETA(1) = 180.0", "BETA(1) = 150.0");
  }
  // Runs the solver on the example's input with `items` to tmax (seconds), a restart when
  // `restart`; the exit status.
  int solve(const std::string& name, const std::string& items, const std::string& tmax, bool restart = false) {
    std::string in = replaced(solve_, "TMAX = 20.0", "TMAX = " + tmax);
    in = replaced(in, "SHIPPAR", items + (restart ? ", ISTART = 1" : "") + ",\n SHIPPAR");
    spit(name + ".inp", in);
    std::string ended;
    const int st = run_program(KELVO_SOLVE_PROGRAM, {"/INPUT=" + name}, &ended);
    EXPECT_EQ(st, 0) << ended << slurp(name + ".LIS");
    return st;
  }
  // with two relative-motion points (two lines a step)
  std::string off_items() const {
    return off_ + ", MSTEADY = 0, IFORM = 0, IWAVE_MODEL = 3, AMPLTD(1) = 0.5,\n FILEREL = 'rel', NREL = 2, " +
           "XREL(1) = 40.0, YREL(1) = 6.0, XREL(2) = -40.0, YREL(2) = 6.0";
  }

  std::string off_, solve_;
};

// The file's lines equal the uninterrupted run's; the first line that differs otherwise.
void expect_lines_as(const std::string& file, const std::vector<std::string>& whole) {
  SCOPED_TRACE(file);
  const std::vector<std::string> got = lines_of(file);
  std::size_t k = 0;
  while (k < whole.size() && k < got.size() && whole[k] == got[k]) ++k;
  EXPECT_EQ(got.size(), whole.size());
  if (k < whole.size() || k < got.size())
    ADD_FAILURE() << "first different line " << k + 1 << ": \"" << (k < got.size() ? got[k] : "(none)")
                  << "\", the uninterrupted run has \"" << (k < whole.size() ? whole[k] : "(none)") << "\"";
}

// Every output step once, in order, from t = 0 to tmax in steps of 0.1 s.
void expect_every_step_once(const std::vector<double>& t, int steps) {
  ASSERT_FALSE(t.empty());
  EXPECT_EQ(static_cast<int>(t.size()), steps + 1) << "records of steps 0 to " << steps;
  for (std::size_t k = 0; k < t.size(); ++k)
    if (std::fabs(t[k] - 0.1 * static_cast<double>(k)) > 1e-3) {
      ADD_FAILURE() << "record " << k + 1 << " holds t = " << t[k] << " s, step " << k << " is t = " << 0.1 * k
                    << " s (the record before holds t = " << (k > 0 ? t[k - 1] : -1.0) << ")";
      break;
    }
}

// A restart after a complete run to step 100, and a restart from the save of step 100 of a run
// that went on to step 160 (as one killed there): the off-body file holds the records of steps
// 0 to the end once each, and the motion, panel-pressure and relative-motion files equal the
// uninterrupted run's.
TEST_F(RestartContinuity, SeriesOfSeveralLinesAStepHoldEveryStepOnceAfterARestart) {
  prepare(true, true);
  if (HasFatalFailure()) return;
  {
    SCOPED_TRACE("restart after a complete run");
    ASSERT_EQ(solve("first", off_items(), "10.0"), 0);
    fs::copy_file(kRestart, "step100.restar");
    ASSERT_EQ(solve("again", off_items(), "12.0", true), 0);
    expect_every_step_once(off_record_times(2), 120);
    EXPECT_EQ(rows_of("wigley_mot").size(), 121u);
  }
  {
    SCOPED_TRACE("restart after a run that went on beyond the save");
    ASSERT_EQ(solve("long", off_items(), "16.0"), 0);
    const auto mot_whole = lines_of("wigley_mot"), pr_whole = lines_of("wigley_pr"), rel_whole = lines_of("rel");
    fs::copy_file("step100.restar", kRestart, fs::copy_options::overwrite_existing);
    ASSERT_EQ(solve("after_kill", off_items(), "16.0", true), 0);
    expect_every_step_once(off_record_times(2), 160);
    expect_lines_as("wigley_mot", mot_whole);
    // the panel pressures: five lines a step
    ASSERT_EQ(pr_whole.size(), 1u + 160u * 5u);
    expect_lines_as("wigley_pr", pr_whole);
    // the relative motions: a line a point and step, from step 0
    ASSERT_EQ(rel_whole.size(), 3u + 161u * 2u);
    expect_lines_as("rel", rel_whole);
  }
}

// The point families, the panel pressures and the off-body file after a restart from the save
// of step 100 of a run that went on to step 160 (as one killed there), with output every step or every second step,
// in both forms (selected pressures of nine points take two records a step in the second form),
// with a rudder whose log takes a line every step: every file equals the uninterrupted run's.
TEST_F(RestartContinuity, PointFamiliesHoldEveryOutputStepOnceAfterARestart) {
  prepare(true);
  if (HasFatalFailure()) return;
  struct Case {
    int nstep_output, iform;
  };
  const std::vector<std::string> files = {"wigley_mot", "wigley_pr", "rel", "press", "wel", "accel", kOffFile, "rud"};
  for (const Case c : {Case{1, 0}, Case{2, 0}, Case{2, 1}}) {
    SCOPED_TRACE("NSTEP_OUTPUT = " + std::to_string(c.nstep_output) + ", IFORM = " + std::to_string(c.iform));
    std::string items = replaced(off_items(), "IFORM = 0", "IFORM = " + std::to_string(c.iform));
    std::ostringstream x;
    for (int i = 0; i < 9; ++i) x << (i ? ", " : "") << -40 + 10 * i << ".0";
    items += ",\n NSTEP_OUTPUT = " + std::to_string(c.nstep_output) + ", FILEPRESS = 'press', NPRESS = 9, XPRESS = " +
             x.str() + ",\n YPRESS = 9*3.0, ZPRESS = 9*-1.0," +
             " FILEWEL = 'wel', NWEL = 2, XWEL = 0.0, 10.0, YWEL = 2*20.0" +
             ",\n FILEACCEL = 'accel', NACCEL = 2, XACCEL = 40.0, -40.0, YACCEL = 2*0.0, ZACCEL = 2*0.0" +
             ",\n IRUD = 1, FILERUD = 'rud', RUD_CL(1) = 0.5, RUD_AR(1) = 4.0, RUD_XR(1) = -40.0, RUD_ZR(1) = -2.0," +
             " RUD_K1(1) = 1.0, RUD_DRMAX(1) = 30.0, RUD_RATEMAX(1) = 5.0";
    for (const std::string& f : files) fs::remove(f);
    // the save of step 100, then the run on to step 160 (its end saves step 160)
    ASSERT_EQ(solve("first", items, "10.0"), 0);
    fs::copy_file(kRestart, "step100.restar", fs::copy_options::overwrite_existing);
    ASSERT_EQ(solve("long", items, "16.0"), 0);
    std::vector<std::vector<std::string>> whole;
    for (const std::string& f : files) {
      whole.push_back(lines_of(f));
      EXPECT_GT(whole.back().size(), 3u) << f;
    }
    // the families write a line a point and output step in the first form, a record a step in the second
    const std::size_t steps = 160 / static_cast<std::size_t>(c.nstep_output) + 1;
    EXPECT_EQ(whole[3].size(), c.iform == 0 ? 3 + 9 * steps : 1 + 2 * steps);
    EXPECT_EQ(whole[5].size(), c.iform == 0 ? 3 + steps : 1 + steps);
    EXPECT_EQ(whole[7].size(), 3u + 160u);  // the rudder log: a line every step after step 0
    // back to the save of step 100, the files going on to step 160
    fs::copy_file("step100.restar", kRestart, fs::copy_options::overwrite_existing);
    ASSERT_EQ(solve("after_kill", items, "16.0", true), 0);
    for (std::size_t k = 0; k < files.size(); ++k) expect_lines_as(files[k], whole[k]);
  }
}

// The detailed selected pressures, a line a point and step inside their window only (5 s to
// 12 s, the last step of the window 12 s - 0.1 s): after a restart from the save of step 100 of
// a run that went on to step 160 the file equals the uninterrupted run's, and so it does when
// the window takes in step 0, closes before the restart step or opens after it.
TEST_F(RestartContinuity, DetailedSelectedPressuresOfTheirWindowHoldEveryStepOnceAfterARestart) {
  prepare(false);
  if (HasFatalFailure()) return;
  struct Case {
    const char *from, *to;
    std::size_t steps;  // steps of the window in 0 to 16 s
  };
  for (const Case c : {Case{"5.0", "12.0", 70}, Case{"0.0", "12.0", 120}, Case{"2.0", "6.0", 40},
                       Case{"11.0", "15.0", 40}}) {
    SCOPED_TRACE(std::string("window ") + c.from + " s to " + c.to + " s");
    const std::string items = std::string("IFORM = 0, IWAVE_MODEL = 3, AMPLTD(1) = 0.5, FILEPRESS = 'press',") +
                              " NPRESS = 3, XPRESS = -30.0, 0.0, 30.0, YPRESS = 3*3.0, ZPRESS = 3*-1.0,\n" +
                              " TDPRS1 = " + c.from + ", TDPRS2 = " + c.to;
    for (const char* f : {"press", "press2"}) fs::remove(f);
    ASSERT_EQ(solve("first", items, "10.0"), 0);
    fs::copy_file(kRestart, "step100.restar", fs::copy_options::overwrite_existing);
    ASSERT_EQ(solve("long", items, "16.0"), 0);
    const auto whole = lines_of("press2");
    ASSERT_EQ(whole.size(), 3u + 3u * c.steps);
    fs::copy_file("step100.restar", kRestart, fs::copy_options::overwrite_existing);
    ASSERT_EQ(solve("after_kill", items, "16.0", true), 0);
    expect_lines_as("press2", whole);
  }
}

// The section-load files (a line a cut and output step in the first form, two cuts a line in
// the second) and the load plot file of the viewer (a line for the x and one for the y cuts on
// every output step of the animation window) after a restart from the save of step 100
// of a run that went on to step 160: every file equals the uninterrupted run's.
TEST_F(RestartContinuity, SectionLoadFilesHoldEveryOutputStepOnceAfterARestart) {
  prepare(false);
  if (HasFatalFailure()) return;
  struct Case {
    int nstep_output, iform;
  };
  const std::vector<std::string> files = {"ld_x_total.ld", "ld_x_inertia.ld", "ld_y_total.ld", "anim.vtf_loads345.plt"};
  for (const Case c : {Case{1, 0}, Case{2, 0}, Case{2, 1}}) {
    SCOPED_TRACE("NSTEP_OUTPUT = " + std::to_string(c.nstep_output) + ", IFORM = " + std::to_string(c.iform));
    const std::string items = "IFORM = " + std::to_string(c.iform) + ", NSTEP_OUTPUT = " +
                              std::to_string(c.nstep_output) +
                              ", IWAVE_MODEL = 3, AMPLTD(1) = 0.5,\n FILLD = 'ld', NLOAD1 = 3, NLOAD2 = 2, ILOUT(1) = 1," +
                              " FILEWP = 'anim'";
    for (const std::string& f : files) fs::remove(f);
    ASSERT_EQ(solve("first", items, "10.0"), 0);
    fs::copy_file(kRestart, "step100.restar", fs::copy_options::overwrite_existing);
    ASSERT_EQ(solve("long", items, "16.0"), 0);
    std::vector<std::vector<std::string>> whole;
    for (const std::string& f : files) whole.push_back(lines_of(f));
    const std::size_t steps = 160 / static_cast<std::size_t>(c.nstep_output);
    EXPECT_EQ(whole[0].size(), c.iform == 0 ? 3 + 3 * steps : 1 + 2 * steps);
    EXPECT_EQ(whole[3].size(), 16 + 2 * steps);  // the animation window holds every step
    fs::copy_file("step100.restar", kRestart, fs::copy_options::overwrite_existing);
    ASSERT_EQ(solve("after_kill", items, "16.0", true), 0);
    for (std::size_t k = 0; k < files.size(); ++k) expect_lines_as(files[k], whole[k]);
  }
}

// The point forces, the rigid-body responses, the drift forces and a detailed force file after a
// restart from the save of step 100 of a run that went on to step 160, with output every second
// step, in both forms: every file equals the uninterrupted run's.
TEST_F(RestartContinuity, ForceSeriesHoldEveryOutputStepOnceAfterARestart) {
  prepare(false);
  if (HasFatalFailure()) return;
  const std::vector<std::string> files = {"pf", "avd", "drf", "det_inertia.frc", "wigley_frc"};
  for (const char* iform : {"0", "1"}) {
    SCOPED_TRACE(std::string("IFORM = ") + iform);
    const std::string items = std::string("IFORM = ") + iform +
                              ", NSTEP_OUTPUT = 2, IWAVE_MODEL = 3, AMPLTD(1) = 0.5,\n FILEPF = 'pf', FILEAVD = 'avd'," +
                              " FILEDRF = 'drf', DETFRC = 'det', IFOUT(1) = 1";
    for (const std::string& f : files) fs::remove(f);
    ASSERT_EQ(solve("first", items, "10.0"), 0);
    fs::copy_file(kRestart, "step100.restar", fs::copy_options::overwrite_existing);
    ASSERT_EQ(solve("long", items, "16.0"), 0);
    std::vector<std::vector<std::string>> whole;
    for (const std::string& f : files) {
      whole.push_back(lines_of(f));
      EXPECT_GT(whole.back().size(), 80u) << f;
    }
    fs::copy_file("step100.restar", kRestart, fs::copy_options::overwrite_existing);
    ASSERT_EQ(solve("after_kill", items, "16.0", true), 0);
    for (std::size_t k = 0; k < files.size(); ++k) expect_lines_as(files[k], whole[k]);
  }
}

// The off-body pressures and the wave-added drift force of the steps after a restart equal the
// uninterrupted run's (they take the time derivative of the potential at the points from the
// levels of the steps before).
TEST_F(RestartContinuity, OffBodyPressuresAndWaveAddedDriftContinueAfterARestart) {
  prepare(true);
  if (HasFatalFailure()) return;
  ASSERT_EQ(solve("whole", off_items(), "12.0"), 0);
  const auto drift_whole = rows_of("wigley_frc_wadd");
  const auto off_whole = lines_of(kOffFile);
  ASSERT_EQ(solve("first", off_items(), "10.0"), 0);
  ASSERT_EQ(solve("again", off_items(), "12.0", true), 0);
  const auto drift = rows_of("wigley_frc_wadd");
  ASSERT_EQ(drift.size(), drift_whole.size());
  for (std::size_t k = 0; k < drift.size(); ++k) {
    SCOPED_TRACE("t = " + std::to_string(drift_whole[k][0]) + " s");
    ASSERT_EQ(drift[k].size(), drift_whole[k].size());
    for (std::size_t c = 1; c < drift[k].size(); ++c)
      EXPECT_NEAR(drift[k][c], drift_whole[k][c], 1e-4 * std::fabs(drift_whole[k][c]) + 1e-3) << "column " << c + 1;
  }
  // the records of the steps after the restart step, matched by their time line
  const auto off = lines_of(kOffFile);
  for (std::size_t k = 4; k + 1 < off.size(); k += 2) {
    const double t = std::atof(off[k].c_str());
    if (t < 10.05) continue;
    bool found = false;
    for (std::size_t j = 4; j + 1 < off_whole.size(); j += 2)
      if (std::fabs(std::atof(off_whole[j].c_str()) - t) < 1e-3) {
        found = true;
        EXPECT_EQ(off[k], off_whole[j]) << "t = " << t << " s";
        EXPECT_EQ(off[k + 1], off_whole[j + 1]) << "t = " << t << " s";
      }
    EXPECT_TRUE(found) << "t = " << t << " s";
  }
}

// A restart file of an earlier build, which ends with record 32 or before (here: this run's file
// less its off-body record), still restarts the run: the off-body file holds every step once
// and the motions (which the off-body histories do not enter) are the uninterrupted run's.
TEST_F(RestartContinuity, RestartFileWithoutTheOffBodyRecordStillRestarts) {
  prepare(true);
  if (HasFatalFailure()) return;
  ASSERT_EQ(solve("whole", off_items(), "12.0"), 0);
  const auto mot_whole = lines_of("wigley_mot");
  ASSERT_EQ(solve("first", off_items(), "10.0"), 0);
  // the records of the sequential file, by their length markers; the last one is the
  // off-body record, known by its first value (its number negated)
  std::string bytes = slurp(kRestart);
  std::size_t at = 0, last = 0;
  while (at + 4 <= bytes.size()) {
    std::int32_t n = 0;
    std::memcpy(&n, bytes.data() + at, 4);
    last = at;
    at += 8 + static_cast<std::size_t>(n);
  }
  ASSERT_EQ(at, bytes.size());
  std::int32_t tag = 0;
  std::memcpy(&tag, bytes.data() + last + 4, 4);
  ASSERT_EQ(tag, -33);
  spit(kRestart, bytes.substr(0, last));
  ASSERT_EQ(solve("again", off_items(), "12.0", true), 0);
  EXPECT_NE(slurp("again.LIS").find("Restart after time step no."), std::string::npos);
  expect_every_step_once(off_record_times(2), 120);
  expect_lines_as("wigley_mot", mot_whole);
}

// Body-exact runs with the nonlinear free-surface conditions 1 to 3 (which take the disturbance
// velocity of the free surface of the pass before): a restart from step 100 gives the
// uninterrupted run's motions and forces, record for record.
TEST_F(RestartContinuity, NonlinearFreeSurfaceRunContinuesAfterARestart) {
  prepare(false);
  if (HasFatalFailure()) return;
  for (const char* option : {"1", "2", "3"}) {
    SCOPED_TRACE(std::string("ILIN_SURF = ") + option);
    const std::string items = std::string("ILIN = 3, ILIN_SURF = ") + option + ", IWAVE_MODEL = 1, AMPLTD(1) = 0.5";
    ASSERT_EQ(solve("whole", items, "12.0"), 0);
    const auto mot_whole = lines_of("wigley_mot"), frc_whole = lines_of("wigley_frc");
    fs::remove(kRestart);
    ASSERT_EQ(solve("first", items, "10.0"), 0);
    ASSERT_EQ(solve("again", items, "12.0", true), 0);
    expect_lines_as("wigley_mot", mot_whole);
    expect_lines_as("wigley_frc", frc_whole);
  }
}

}  // namespace
}  // namespace kelvo::solver::test
