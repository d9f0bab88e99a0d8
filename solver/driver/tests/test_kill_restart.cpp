// kelvo_solve as a process of its own on the coarse Wigley hull in a head wave: killed (SIGKILL)
// at a random instant after its first restart file and restarted from that file (ISTART = 1),
// it leaves every series file equal, record for record, to the one of an uninterrupted run;
// stopped by SIGTERM or SIGINT it ends non-zero with the series on disk and the listing saying
// so.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "solver/core/tests/program_runner.hpp"
#include "solver/core/tests/solver_fixture.hpp"

namespace kelvo::solver::test {
namespace {

using Clock = std::chrono::steady_clock;

// The series files of the run's input.
const std::vector<std::string> kSeries = {"wigley_mot",         "wigley_mot_vel",         "wigley_mot_acc",
                                          "wigley_frc",         "wigley.avd",             "wigley_kind_inertia.frc",
                                          "wigley_kind_fpress.frc"};
constexpr const char* kRestart = "wigley.par.restar";

// text with the first `what` replaced by `with` (the text must hold it)
std::string replaced(std::string text, const std::string& what, const std::string& with) {
  const std::size_t at = text.find(what);
  EXPECT_NE(at, std::string::npos) << what;
  if (at != std::string::npos) text.replace(at, what.size(), with);
  return text;
}

// A started kelvo_solve; wait() gives its wait status.
struct Solve {
  pid_t pid = -1;
  // file_limit > 0: no file of the run may grow beyond that many bytes (a disk that is full
  // once a file reaches it; the signal of the limit is ignored, so a write fails with EFBIG).
  explicit Solve(const std::string& input, long file_limit = 0) {
    std::vector<std::string> args = {KELVO_SOLVE_PROGRAM, "/INPUT=" + input};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string out = input + ".out", err = input + ".err";
    pid = fork();
    if (pid != 0) return;
    const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (o < 0 || e < 0 || dup2(o, STDOUT_FILENO) < 0 || dup2(e, STDERR_FILENO) < 0) _exit(127);
    if (file_limit > 0) {
      signal(SIGXFSZ, SIG_IGN);
      const rlimit lim{static_cast<rlim_t>(file_limit), static_cast<rlim_t>(file_limit)};
      if (setrlimit(RLIMIT_FSIZE, &lim) != 0) _exit(127);
    }
    execv(KELVO_SOLVE_PROGRAM, argv.data());
    _exit(127);
  }
  int wait() const {
    int st = 0;
    return waitpid(pid, &st, 0) == pid ? st : -1;
  }
};

class KillRestart : public InScratchDir {
 protected:
  // The coarse hull (10 x 5 elements a side) meshed and set up here, and the run's inputs: a
  // head wave over tmax seconds with the motion, force, rigid-body response and two force-kind
  // series; name.inp a new run, name_restart.inp its continuation from the restart file.
  void prepare(const std::string& name, const std::string& tmax) {
    const fs::path ex = fs::path(KELVO_SOURCE_DIR) / "examples" / "wigley" / "input";
    for (const char* f : {"wigley.pln", "setup.inp"}) fs::copy_file(ex / f, f);
    spit("defaults.inp", replaced(replaced(slurp(ex / "defaults.inp"), "NBX = 40", "NBX = 10"), "NBZ = 12", "NBZ = 5"));
    const ChainStatus s = mesh_and_set_up(".", KELVO_MESH_PROGRAM, KELVO_SETUP_PROGRAM);
    ASSERT_EQ(s.mesh, 0);
    ASSERT_EQ(s.setup, 0) << slurp("setup.LIS");
    std::string solve = replaced(slurp(ex / "solve.inp"), "TMAX = 20.0", "TMAX = " + tmax);
    solve = replaced(solve, "SHIPPAR",
                     "FILEAVD = 'wigley.avd', DETFRC = 'wigley_kind', IFOUT(1) = 1, IFOUT(8) = 1,\n SHIPPAR");
    spit(name + ".inp", solve);
    spit(name + "_restart.inp", replaced(solve, "TMAX =", "ISTART = 1, TMAX ="));
  }
  // Runs name.inp to its end and keeps its series as <file>.whole; the run's wall time.
  double whole_run(const std::string& name) {
    const auto t0 = Clock::now();
    const int st = Solve(name).wait();
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << st << slurp(name + ".LIS");
    for (const std::string& f : kSeries) fs::rename(f, f + ".whole");
    fs::remove(kRestart);
    return seconds;
  }
  // Starts name.inp, waits for the first restart file, then sends sig after `delay` seconds;
  // the wait status of the run.
  static int run_until_signal(const std::string& name, int sig, double delay) {
    Solve s(name);
    EXPECT_GT(s.pid, 0);
    int st = 0;
    while (!fs::exists(kRestart)) {
      if (waitpid(s.pid, &st, WNOHANG) == s.pid) return st;  // ended before its first save
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(delay));
    kill(s.pid, sig);
    return s.wait();
  }
  // Every series file equals the uninterrupted run's, line by line.
  static void expect_series_as_whole() {
    for (const std::string& f : kSeries) {
      SCOPED_TRACE(f);
      const std::vector<std::string> whole = lines_of(f + ".whole"), got = lines_of(f);
      ASSERT_GT(whole.size(), 4u);
      std::size_t k = 0;
      while (k < whole.size() && k < got.size() && whole[k] == got[k]) ++k;
      EXPECT_EQ(got.size(), whole.size());
      if (k < whole.size() || k < got.size())
        ADD_FAILURE() << "first different line " << k + 1 << ": \"" << (k < got.size() ? got[k] : "(none)")
                      << "\", the uninterrupted run has \"" << (k < whole.size() ? whole[k] : "(none)") << "\"";
    }
  }
};

// 1500 steps with a restart file every 100 steps: a kill at a random instant between the first
// save and the end, then the restart to the end. The seed is in the trace so that a failing
// instant can be taken again.
TEST_F(KillRestart, KillAtAnyStepAfterTheFirstSaveLosesNothing) {
  prepare("wave", "150.0");
  if (HasFatalFailure()) return;
  const double whole = whole_run("wave");
  if (HasFailure()) return;
  const unsigned seed = std::random_device{}();
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> instant(0.0, 0.85 * whole);
  int st = 0;
  double delay = instant(gen);
  for (int tries = 0; tries < 4; ++tries, delay /= 2) {
    st = run_until_signal("wave", SIGKILL, delay);
    if (WIFSIGNALED(st)) break;
  }
  SCOPED_TRACE("seed " + std::to_string(seed) + ", killed " + std::to_string(delay) + " s after the first save of a " +
               std::to_string(whole) + "-s run");
  ASSERT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == SIGKILL) << "the run was not killed: status " << st;
  const int rs = Solve("wave_restart").wait();
  ASSERT_TRUE(WIFEXITED(rs) && WEXITSTATUS(rs) == 0) << rs << slurp("wave_restart.LIS");
  expect_series_as_whole();
}

// The step of the restart file on disk (its first record), -1 while there is none.
int restart_file_step() {
  std::ifstream f(kRestart, std::ios::binary);
  int marker = 0, step = -1;
  if (!f.read(reinterpret_cast<char*>(&marker), 4) || !f.read(reinterpret_cast<char*>(&step), 4)) return -1;
  return step;
}

// A calm-sea run with the steady flow that builds the constant-memory flow solution: 350 steps,
// the sums taken after step 250 and fed into the pressures as they grow. Killed just after the
// save of step 300 (sums of 50 steps in hand, the solution file opened and still empty), then
// restarted: the series and the solution file equal the uninterrupted run's.
TEST_F(KillRestart, KillWhileTheMemoryFlowIsBuiltLosesNothing) {
  prepare("calm", "35.0");
  if (HasFatalFailure()) return;
  constexpr const char* kMemflow = "wigley.cstmf";
  for (const std::string name : {"calm.inp", "calm_restart.inp"}) {
    std::string text = replaced(slurp(name), "NOMEGA = 1", "NOMEGA = 0, MSTEADY = 1, IFSBC = 1");
    spit(name, replaced(text, "SHIPPAR", std::string("FILE_CSTMF = '") + kMemflow + "',\n SHIPPAR"));
  }
  whole_run("calm");
  if (HasFailure()) return;
  fs::rename(kMemflow, std::string(kMemflow) + ".whole");
  {
    Solve run("calm");
    ASSERT_GT(run.pid, 0);
    int st = 0;
    while (restart_file_step() != 300) {
      ASSERT_NE(waitpid(run.pid, &st, WNOHANG), run.pid) << "the run ended before its save of step 300: " << st;
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    kill(run.pid, SIGKILL);
    st = run.wait();
    ASSERT_TRUE(WIFSIGNALED(st)) << st;
  }
  ASSERT_EQ(fs::file_size(kMemflow), 0u);
  const int rs = Solve("calm_restart").wait();
  ASSERT_TRUE(WIFEXITED(rs) && WEXITSTATUS(rs) == 0) << rs << slurp("calm_restart.LIS");
  expect_series_as_whole();
  EXPECT_EQ(lines_of(kMemflow), lines_of(std::string(kMemflow) + ".whole"));
  // a restart of the completed run reads the solution it wrote and takes no sums
  const int again = Solve("calm_restart").wait();
  ASSERT_TRUE(WIFEXITED(again) && WEXITSTATUS(again) == 0) << again << slurp("calm_restart.LIS");
  EXPECT_NE(slurp("calm_restart.LIS").find("Reading in constant memory flow data..."), std::string::npos);
  EXPECT_EQ(lines_of(kMemflow), lines_of(std::string(kMemflow) + ".whole"));
}

// SIGTERM and SIGINT: the step in progress is abandoned, every series holds its header and
// whole records up to a step at or after the last save, the listing's last line names the
// signal and the exit status is 128 + the signal.
TEST_F(KillRestart, TerminationStopsTheRunWithItsFilesOnDisk) {
  prepare("wave", "150.0");
  if (HasFatalFailure()) return;
  const double whole = whole_run("wave");
  if (HasFailure()) return;
  for (const int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(sig);
    // a run that ends before the signal (a busy machine) is started again with a shorter delay
    int st = 0;
    for (double delay = 0.2 * whole; delay > 1e-3; delay /= 2) {
      st = run_until_signal("wave", sig, delay);
      if (!WIFEXITED(st) || WEXITSTATUS(st) != 0) break;
    }
    ASSERT_TRUE(WIFEXITED(st)) << "status " << st;
    EXPECT_EQ(WEXITSTATUS(st), 128 + sig);
    const std::vector<std::string> lis = lines_of("wave.LIS");
    ASSERT_FALSE(lis.empty());
    EXPECT_EQ(lis.back(), std::string(" ERROR: run interrupted by signal ") + (sig == SIGTERM ? "SIGTERM" : "SIGINT"));
    for (const std::string& f : {std::string("wigley_mot"), std::string("wigley_frc")}) {
      const std::vector<std::string> whole_lines = lines_of(f + ".whole"), got = lines_of(f);
      ASSERT_GT(got.size(), 4u + 100u) << f;
      ASSERT_LE(got.size(), whole_lines.size()) << f;
      // whole records; the last one may be cut where the signal came
      for (std::size_t k = 0; k + 1 < got.size(); ++k) ASSERT_EQ(got[k], whole_lines[k]) << f << " line " << k + 1;
      EXPECT_EQ(whole_lines[got.size() - 1].rfind(got.back(), 0), 0u) << f;
    }
    // the restart continues it to the same series
    const int rs = Solve("wave_restart").wait();
    ASSERT_TRUE(WIFEXITED(rs) && WEXITSTATUS(rs) == 0) << rs << slurp("wave_restart.LIS");
    expect_series_as_whole();
    fs::remove(kRestart);
  }
}

// A restart whose TMAX ends before the step of its restart file would run time backwards: it is
// refused before any file is opened, the restart file and the series stay byte for byte.
TEST_F(KillRestart, RestartThatEndsBeforeItsFileIsRefused) {
  prepare("wave", "150.0");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(WIFEXITED(Solve("wave").wait()));
  const std::string saved = slurp(kRestart), motions = slurp("wigley_mot");
  spit("short_restart.inp", replaced(slurp("wave_restart.inp"), "TMAX = 150.0", "TMAX = 100.0"));
  const int st = Solve("short_restart").wait();
  ASSERT_TRUE(WIFEXITED(st));
  EXPECT_EQ(WEXITSTATUS(st), 1);
  const std::string lis = slurp("short_restart.LIS");
  EXPECT_NE(lis.find("ERROR: TMAX lies before the time of the restart file (ISTART = 1)."), std::string::npos) << lis;
  EXPECT_NE(lis.find("holds step 1500 (t = 150 s),"), std::string::npos) << lis;
  EXPECT_NE(lis.find("this run ends with step 1000 (TMAX = 100 s)."), std::string::npos) << lis;
  EXPECT_EQ(slurp(kRestart), saved);
  EXPECT_EQ(slurp("wigley_mot"), motions);
}

// A restart file of another hull with the same panel counts (the hull drawn 0.25 m deeper) is
// refused, naming the restart file and the panel model of the run.
TEST_F(KillRestart, RestartFileOfAnotherHullIsRefused) {
  prepare("wave", "20.0");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(WIFEXITED(Solve("wave").wait()));
  const std::string saved = slurp(kRestart);
  spit("defaults.inp", replaced(replaced(slurp("defaults.inp"), "DRAFTA = 6.25", "DRAFTA = 6.5"), "DRAFTF = 6.25",
                                "DRAFTF = 6.5"));
  const ChainStatus c = mesh_and_set_up(".", KELVO_MESH_PROGRAM, KELVO_SETUP_PROGRAM);
  ASSERT_EQ(c.mesh, 0);
  ASSERT_EQ(c.setup, 0);
  spit("other.inp", replaced(slurp("wave_restart.inp"), "TMAX = 20.0", "TMAX = 30.0"));
  const int st = Solve("other").wait();
  ASSERT_TRUE(WIFEXITED(st));
  EXPECT_EQ(WEXITSTATUS(st), 1);
  const std::string lis = slurp("other.LIS");
  EXPECT_NE(lis.find("ERROR: The restart file wigley.par.restar was written for another panel model than wigley.tvg"),
            std::string::npos)
      << lis;
  EXPECT_EQ(slurp(kRestart), saved);
  // the run of that hull itself restarts from its own file
  ASSERT_TRUE(WIFEXITED(Solve("wave").wait()));
  const int again = Solve("other").wait();
  EXPECT_TRUE(WIFEXITED(again) && WEXITSTATUS(again) == 0) << slurp("other.LIS");
}

// Journals of another hull with the same counts (the hull drawn 0.25 m deeper) fit every record
// length; the checksum of the panel model after the base flow refuses them, naming both files.
TEST_F(KillRestart, JournalsOfAnotherHullAreRefused) {
  prepare("wave", "20.0");
  if (HasFatalFailure()) return;
  const std::vector<std::string> journals = {"wigley.jou1", "wigley.jou1a", "wigley.jou2", "wigley.jou3",
                                             "wigley.jou4"};
  for (const std::string& j : journals) fs::copy_file(j, j + ".first");
  spit("defaults.inp", replaced(replaced(slurp("defaults.inp"), "DRAFTA = 6.25", "DRAFTA = 6.5"), "DRAFTF = 6.25",
                                "DRAFTF = 6.5"));
  const ChainStatus c = mesh_and_set_up(".", KELVO_MESH_PROGRAM, KELVO_SETUP_PROGRAM);
  ASSERT_EQ(c.mesh, 0);
  ASSERT_EQ(c.setup, 0);
  // the deeper hull with its own journals runs
  int st = Solve("wave").wait();
  ASSERT_TRUE(WIFEXITED(st));
  EXPECT_EQ(WEXITSTATUS(st), 0) << slurp("wave.LIS");
  for (const std::string& j : journals) fs::copy_file(j + ".first", j, fs::copy_options::overwrite_existing);
  st = Solve("wave").wait();
  ASSERT_TRUE(WIFEXITED(st));
  EXPECT_EQ(WEXITSTATUS(st), 1);
  const std::string lis = slurp("wave.LIS");
  EXPECT_NE(lis.find("ERROR: The journal wigley.jou3 was computed for another panel model than wigley.tvg"),
            std::string::npos)
      << lis;
}

// Inputs that no run can take end the program with status 1 and the item named on the
// listing, never with a floating-point exception or an index beyond the motion histories.
TEST_F(KillRestart, InputsNoRunCanTakeAreRefusedByTheProgram) {
  prepare("wave", "150.0");
  if (HasFatalFailure()) return;
  struct Case {
    const char* name;
    const char* items;
    const char* expected;
  };
  const Case cases[] = {
      {"mode_13", "MODE = 13", "MODE = 13 selects no motion of this body"},
      {"mode_65536", "MODE = 65536", "MODE = 65536 selects no motion of this body"},
      {"mode_8", "MODE = 8", "MODE = 8 selects no motion of this body"},
      {"tstep_nan", "TSTEP = NaN", "TSTEP = NaN"},
      {"ampltd_1e39", "AMPLTD(1) = 1e39", "AMPLTD(1) = +Infinity"},
      {"period_inf", "PERIOD(1) = Inf", "PERIOD(1) = +Infinity"},
      {"mass_nan", "MASS = NaN", "MASS = NaN"},
      {"beta_1e30", "BETA(1) = 1e30", "BETA(1), a wave heading in degrees, must lie between -720 and 720"},
      {"nomega_neg", "NOMEGA = -1", "NOMEGA, the number of wave components, must be 0 or more"},
      {"tstep_over_tmax", "TMAX = 0.05", "is longer than the simulation length TMAX ="},
      {"steps_overflow", "TSTEP = 1e-30", "ERROR: TMAX / TSTEP gives more time steps than a run can count"},
      // a reason that goes to debug.log and standard output goes to the listing too
      {"ilin_100", "ILIN = 100", "ERROR: Invalid option for ILIN, ILIN =          100"},
  };
  const std::string solve = slurp("wave.inp");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    spit(std::string(c.name) + ".inp",
         replaced(solve, "SHIPPAR = 'wigley.par'", std::string("SHIPPAR = 'wigley.par', ") + c.items));
    const int st = Solve(c.name).wait();
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 1);
    const std::string lis = slurp(std::string(c.name) + ".LIS");
    EXPECT_NE(lis.find(c.expected), std::string::npos) << lis;
    EXPECT_EQ(slurp(std::string(c.name) + ".err").find("floating-point"), std::string::npos);
  }
}

// A full disk: a series that cannot be written ends the run with status 1 and the listing names
// the file and the reason; when the listing itself cannot be written, standard error does.
TEST_F(KillRestart, FullDiskNamesTheFileThatCouldNotBeWritten) {
  prepare("wave", "150.0");
  if (HasFatalFailure()) return;
  const std::string solve = slurp("wave.inp");
  spit("full.inp", replaced(solve, "FILEFRC = 'wigley_frc'", "FILEFRC = '/dev/full'"));
  int st = Solve("full").wait();
  ASSERT_TRUE(WIFEXITED(st));
  EXPECT_EQ(WEXITSTATUS(st), 1);
  const std::string lis = slurp("full.LIS");
  EXPECT_NE(lis.find("ERROR: Not able to write into"), std::string::npos) << lis;
  EXPECT_NE(lis.find("No space left on device (file '/dev/full'"), std::string::npos) << lis;
  // every file of the run limited to 1 kB: the listing breaks off at once
  st = Solve("wave", 1024).wait();
  ASSERT_TRUE(WIFEXITED(st)) << st;
  EXPECT_EQ(WEXITSTATUS(st), 1);
  const std::string err = slurp("wave.err");
  EXPECT_NE(err.find("ERROR: Output lost at the end of the run: Write error: File too large (file 'wave.LIS'"),
            std::string::npos)
      << err;
}

// The wave-series runs (models -3 and -5) end like every other run: "FINISHED: SUCCESS" and
// status 0 when their series is written, status 1 and the file named when the disk is full.
TEST_F(KillRestart, WaveSeriesRunsEndWithTheStatusOfTheirWrites) {
  prepare("wave", "20.0");
  if (HasFatalFailure()) return;
  const std::string solve = slurp("wave.inp");
  for (const auto& [model, file] : {std::pair{"-3", "kelvoAiry.dat"}, std::pair{"-5", "kelvoStokes.dat"}}) {
    SCOPED_TRACE(model);
    spit("series.inp",
         replaced(solve, "SHIPPAR = 'wigley.par'", std::string("SHIPPAR = 'wigley.par', IWAVE_MODEL = ") + model));
    std::error_code ec;
    fs::remove(file, ec);
    int st = Solve("series").wait();
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 0) << slurp("series.LIS");
    std::vector<std::string> lis = lines_of("series.LIS");
    ASSERT_FALSE(lis.empty());
    EXPECT_EQ(lis.back(), " FINISHED: SUCCESS");
    EXPECT_GT(lines_of(file).size(), 10u);
    fs::remove(file);
    fs::create_symlink("/dev/full", file);
    st = Solve("series").wait();
    fs::remove(file);
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 1);
    const std::string text = slurp("series.LIS");
    EXPECT_NE(text.find("No space left on device (file '" + std::string(file) + "'"), std::string::npos) << text;
    EXPECT_EQ(text.find("FINISHED: SUCCESS"), std::string::npos);
  }
}

}  // namespace
}  // namespace kelvo::solver::test
