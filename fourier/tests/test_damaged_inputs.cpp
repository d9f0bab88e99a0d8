// kelvo_fourier run as a user runs it, on series written here, damaged one way per case: a run
// either ends with a clear message and leaves no result file (exit status not 0), or ends with
// "FINISHED: SUCCESS" and complete result files that hold no NaN or Inf, its last lines naming
// every result kind it left out and why. A run killed while it works leaves no result file
// under a final name; one ended by SIGTERM leaves none at all.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cctype>
#include <thread>

#include "fourier/tests/fourier_fixture.hpp"

extern char** environ;

namespace kelvo::fourier::test {
namespace {

const std::vector<std::string> result_files = {"fourier.fmout", "fourier.mean", "fourierG1.KTF",
                                               "fourier_loadG1.KTF"};

// The program started in the current folder with its output on files; its process id.
pid_t start_program(const std::vector<std::string>& keys) {
  std::vector<std::string> args{KELVO_FOURIER_PROGRAM};
  args.insert(args.end(), keys.begin(), keys.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, "stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&files, 2, "stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  const int e = posix_spawn(&pid, KELVO_FOURIER_PROGRAM, &files, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  return e == 0 ? pid : -1;
}

// The wait status of the process.
int wait_for(pid_t pid) {
  int st = 0;
  if (waitpid(pid, &st, 0) != pid) return -1;
  return st;
}

// The exit status of a whole run, -1 when it did not exit.
int run_program(const std::vector<std::string>& keys) {
  const pid_t pid = start_program(keys);
  if (pid < 0) return -1;
  const int st = wait_for(pid);
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A number field that is not finite, as a writer spells it (NaN, Inf, -Infinity, ...): a
// blank-separated word, or the end of a word after a digit or a point.
bool has_non_finite(const std::string& text) {
  std::string lower = text;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const std::string word : {"nan", "infinity", "inf"})
    for (std::size_t at = lower.find(word); at != std::string::npos; at = lower.find(word, at + 1)) {
      const std::size_t end = at + word.size();
      std::size_t before = at;
      if (before > 0 && (lower[before - 1] == '-' || lower[before - 1] == '+')) --before;
      const bool starts = before == 0 || std::isspace(static_cast<unsigned char>(lower[before - 1])) ||
                          std::isdigit(static_cast<unsigned char>(lower[before - 1])) || lower[before - 1] == '.';
      const bool ends = end == lower.size() || std::isspace(static_cast<unsigned char>(lower[end])) || lower[end] == ',';
      if (starts && ends) return true;
    }
  return false;
}

std::vector<std::string> partial_files() {
  std::vector<std::string> found;
  for (const auto& f : fs::directory_iterator(fs::current_path()))
    if (f.path().extension() == ".part") found.push_back(f.path().filename().string());
  return found;
}

class DamagedInputs : public InScratchDir {
 protected:
  void clear_folder() {
    for (const auto& f : fs::directory_iterator(fs::current_path())) fs::remove_all(f.path());
  }
  // A restrained run in a head wave of period 8 s and amplitude 1 m: the exciting forces.
  static std::string solver_items(const std::string& extra) {
    return "&KELVO_INP\n ALENGTH = 10.0, GRAV = 9.81, DENSITY = 1025.0, LOUTGLO = F, NPRESS = 0,\n"
           " FILE_TVG = '0', SHIPPAR = '0', MODE = -1, NOMEGA = 1, PERIOD = 8.0, BETA = 180.0,\n"
           " AMPLTD = 1.0, FILEFRC = 'run1_frc', FILEMOT = '0', DETFRC = '0',\n " +
           extra + "\n/\n";
  }
  // A six-component series from t = dt to t_end: component c is c cos(w t) + c/2 sin(w t) +
  // c/10, the wave cos(w t). damage(t, line) may replace the text of a line.
  static void six_series(const std::string& name, double t_end,
                         const std::function<std::string(int, std::string)>& damage = nullptr) {
    const double w = 2 * 3.1415925 / 8.0, dt = 0.1;
    std::string text = " header\n header\n header\n header\n";
    const int n = static_cast<int>(std::lround(t_end / dt));
    for (int i = 1; i <= n; ++i) {
      const double t = dt * i;
      std::string l = fio::fstr("(F12.4)", static_cast<float>(t));
      for (int c = 1; c <= 6; ++c)
        l += fio::fstr("(1PE16.8)", static_cast<float>(c * std::cos(w * t) + 0.5 * c * std::sin(w * t) + 0.1 * c));
      l += fio::fstr("(1PE16.8)", static_cast<float>(std::cos(w * t)));
      text += (damage ? damage(i, l) : l) + "\n";
    }
    spit(name, text);
  }
  // The relative motion of one point, layout 0: three header lines, then per step the time,
  // the point and the value 0.3 cos(w t) - 0.1 sin(w t).
  static void point_series(const std::string& name, double t_end,
                           const std::function<std::string(int, std::string)>& damage = nullptr) {
    const double w = 2 * 3.1415925 / 8.0, dt = 0.1;
    std::string text = " h\n h\n h\n";
    const int n = static_cast<int>(std::lround(t_end / dt));
    for (int i = 1; i <= n; ++i) {
      const double t = dt * i;
      std::string l = fio::fstr("(F12.4,3F10.3,1PE16.8)", static_cast<float>(t), 1.0f, 0.0f, 0.5f,
                                static_cast<float>(0.3 * std::cos(w * t) - 0.1 * std::sin(w * t)));
      text += (damage ? damage(i, l) : l) + "\n";
    }
    spit(name, text);
  }
  // A panel-geometry file that announces `announced` panels and holds `held`, and an all-panel
  // pressure file of that many panels.
  static void panels(int announced, int held) {
    std::string geo = fio::fstr("(I6)", announced) + "\n";
    for (int p = 1; p <= held; ++p) {
      const float x = static_cast<float>(p);
      for (const float dx : {-0.5f, 0.5f, 0.5f, -0.5f})
        geo += fio::fstr("(3F10.4)", x + dx, 0.0f, -1.0f) + "\n";
      geo += fio::fstr("(3F10.4)", x, 0.0f, -1.0f) + "\n" + fio::fstr("(3F10.4)", 0.0f, 0.0f, 1.0f) + "\n" +
             fio::fstr("(F10.4)", 1.0f) + "\n";
    }
    spit("press_geo", geo);
    std::string pr = fio::fstr("(A17,I6,I7)", " pressures       ", announced, 200) + "\n";
    for (int i = 1; i <= 200; ++i) {
      pr += fio::fstr("(F12.4)", static_cast<float>(0.1 * i));
      for (int p = 1; p <= announced; ++p) pr += fio::fstr("(1PE14.6)", static_cast<float>(p * std::cos(0.1 * i)));
      pr += "\n";
    }
    spit("press", pr);
  }

  // The lines of the listing before "FINISHED: SUCCESS" that the run added as its last notes.
  static std::vector<std::string> last_notes(const std::vector<std::string>& lis) {
    std::vector<std::string> notes;
    const auto end = std::find(lis.begin(), lis.end(), " FINISHED: SUCCESS");
    for (auto it = end; it != lis.begin();) {
      --it;
      if (it->rfind(" WARNING: ", 0) != 0) break;
      notes.insert(notes.begin(), *it);
    }
    return notes;
  }
};

std::string replaced_items(std::string text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// One case: the files of the run (the run-data file "fourier" names run1.inp), the keys, and
// what must come of it.
struct Case {
  std::string name;
  std::function<void()> files;
  std::vector<std::string> keys;
  int status;                           // the exit status
  std::vector<std::string> listing;     // texts the listing holds, each within one line
  std::vector<std::string> notes;       // texts of the notes before FINISHED: SUCCESS
};

TEST_F(DamagedInputs, EachEndsWithAMessageOrWithCompleteResultsThatSayWhatIsLeftOut) {
  auto dataset = [](const std::string& extra) {
    spit("run1.inp", solver_items(extra));
    spit("fourier.inp", "run1.inp\n");
  };
  auto nan_at = [](int record, std::string value) {
    return [record, value](int i, std::string l) {
      if (i == record) l.replace(l.size() - 48, 16, fio::fstr("(A16)", value));
      return l;
    };
  };
  const std::vector<Case> cases = {
      {"sound series: complete results, no notes",
       [&] {
         dataset("IFORM = 0, FILEREL = 'run1_rel', NREL = 1, XREL = 1.0, YREL = 0.0, ZREL = 0.5");
         six_series("run1_frc", 20.0);
         point_series("run1_rel", 20.0);
       },
       {},
       0,
       {},
       {}},
      {"NaN before the fit window: not used, not an error",
       [&] {
         dataset("");
         six_series("run1_frc", 20.0, nan_at(50, "NaN"));
       },
       {},
       0,
       {},
       {}},
      {"NaN of a force inside the fit window",
       [&] {
         dataset("IFORM = 0, FILEREL = 'run1_rel', NREL = 1, XREL = 1.0, YREL = 0.0, ZREL = 0.5");
         six_series("run1_frc", 20.0, nan_at(150, "NaN"));
         point_series("run1_rel", 20.0);
       },
       {},
       0,
       {"run1_frc, line 154", "not finite"},
       {"total force", "dataset 1", "run1_frc, line 154"}},
      {"Inf of a force inside the fit window",
       [&] {
         dataset("");
         six_series("run1_frc", 20.0, nan_at(190, "Inf"));
       },
       {},
       0,
       {"run1_frc, line 194", "not finite"},
       {"total force", "run1_frc, line 194"}},
      {"NaN of a relative motion inside the fit window",
       [&] {
         dataset("IFORM = 0, FILEREL = 'run1_rel', NREL = 1, XREL = 1.0, YREL = 0.0, ZREL = 0.5");
         six_series("run1_frc", 20.0);
         point_series("run1_rel", 20.0, [](int i, std::string l) { return i == 160 ? l.substr(0, 42) + "             NaN" : l; });
       },
       {},
       0,
       {"run1_rel, line 163", "not finite"},
       {"relative motions", "dataset 1", "run1_rel, line 163"}},
      {"relative-motion file missing",
       [&] {
         dataset("IFORM = 0, FILEREL = 'run1_rel', NREL = 1, XREL = 1.0, YREL = 0.0, ZREL = 0.5");
         six_series("run1_frc", 20.0);
       },
       {},
       0,
       {},
       {"relative motions", "dataset 1", "run1_rel"}},
      // the kind's arrays of the heading group go: the first run loses its results as well
      {"relative-motion file of the second run missing",
       [&] {
         const std::string rel = "IFORM = 0, FILEREL = 'run1_rel', NREL = 1, XREL = 1.0, YREL = 0.0, ZREL = 0.5";
         dataset(rel);
         spit("run2.inp", replaced_items(replaced_items(solver_items(replaced_items(rel, "run1", "run2")), "run1_frc",
                                                        "run2_frc"),
                                         "PERIOD = 8.0", "PERIOD = 6.0"));
         spit("fourier.inp", "run1.inp\nrun2.inp\n");
         six_series("run1_frc", 20.0);
         six_series("run2_frc", 20.0);
         point_series("run1_rel", 20.0);
       },
       {},
       0,
       {"Analysis of rel. motions completed"},
       {"Left out: relative motions of datasets 1, 2 (dataset 2: Error opening: run2_rel)"}},
      {"force record unreadable inside the fit window",
       [&] {
         dataset("IFORM = 0, FILEREL = 'run1_rel', NREL = 1, XREL = 1.0, YREL = 0.0, ZREL = 0.5");
         six_series("run1_frc", 20.0, nan_at(170, "1.2.3"));
         point_series("run1_rel", 20.0);
       },
       {},
       0,
       {"Error reading:"},
       {"total force", "dataset 1", "run1_frc, line 174"}},
      {"calm-sea run whose force series is missing",
       [&] {
         dataset("");
         const std::string calm = replaced_items(solver_items(""), "FILEFRC = 'run1_frc'", "FILEFRC = 'calm_frc'");
         spit("calm.inp", replaced_items(calm, "NOMEGA = 1, PERIOD = 8.0, BETA = 180.0,\n AMPLTD = 1.0,", "NOMEGA = 0,"));
         spit("fourier.inp", "run1.inp\ncalm.inp\n");
         six_series("run1_frc", 20.0);
       },
       {},
       0,
       {"WARNING: Analysis of calm sea run failed"},
       {"Calm-sea run dataset 2 of speed 1 dropped", "calm_frc not found"}},
      {"CYCLES 0",
       [&] {
         dataset("");
         six_series("run1_frc", 20.0);
       },
       {"/CYCLES=0"},
       1,
       {"CYCLES", "at least 1"},
       {}},
      {"CYCLES -3",
       [&] {
         dataset("");
         six_series("run1_frc", 20.0);
       },
       {"/CYCLES=-3"},
       1,
       {"CYCLES", "at least 1"},
       {}},
      {"NCYC2 0 in the parameter file",
       [&] {
         dataset("");
         six_series("run1_frc", 20.0);
         spit("par.inp", "&FOURIER_PARAMETERS NCYC2 = 0 /\n");
         spit("par", "&FOURIER_PARAMETERS NCYC2 = 0 /\n");
       },
       {"/INPUT=par", "/RUNS=fourier"},
       1,
       {"NCYC2", "at least 1"},
       {}},
      // the items of the parameter file replace the keys: its NCYC2 stands, not /CYCLES
      {"CYCLES 0 that the parameter file's NCYC2 replaces",
       [&] {
         dataset("");
         six_series("run1_frc", 20.0);
         spit("runs.inp", "run1.inp\n");
         spit("fourier.inp", "&FOURIER_PARAMETERS NCYC2 = 1 /\n");
       },
       {"/RUNS=runs", "/CYCLES=0"},
       0,
       {},
       {}},
      {"CYCLES 0 that the parameter file leaves as it is",
       [&] {
         dataset("");
         six_series("run1_frc", 20.0);
         spit("par.inp", "&FOURIER_PARAMETERS NW2 = 5 /\n");
       },
       {"/INPUT=par", "/RUNS=fourier", "/CYCLES=0"},
       1,
       {"argument CYCLES", "at least 1"},
       {}},
      {"force series shorter than the motion series",
       [&] {
         dataset("FILEMOT = 'run1_mot'");
         six_series("run1_frc", 9.6);
         for (const char* s : {"run1_mot", "run1_mot_vel", "run1_mot_acc"}) six_series(s, 20.0);
       },
       {},
       0,
       {"run1_frc", "1.5", "9.6", "11.9", "20"},
       {"dataset 1", "windows", "run1_frc"}},
      {"panel-geometry file announces 3 panels and holds 2",
       [&] {
         dataset("NPRESS = 1, XPRESS = 1.0, YPRESS = 0.0, ZPRESS = -1.0, FILEPR = 'press', FILEPRESS = '0'");
         six_series("run1_frc", 20.0);
         panels(3, 2);
       },
       {},
       1,
       {"Message from find_panel", "press_geo ends at line 16, within panel 3 of the 3",
        "Error writing to load output file"},
       {}},
      {"time record too short",
       [&] {
         dataset("");
         six_series("run1_frc", 5.0);
       },
       {},
       1,
       {"ERROR: Time record too short!"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clear_folder();
    c.files();
    std::vector<std::string> keys = c.keys;
    if (keys.empty() || keys[0].rfind("/INPUT=", 0) != 0) keys.insert(keys.begin(), "/INPUT=fourier");
    const int status = run_program(keys);
    const std::string lis_name = keys[0].substr(7) + ".LIS";
    const std::string lis_text = slurp(lis_name);
    const auto lis = lines_of(lis_name);
    EXPECT_EQ(status, c.status) << lis_text << slurp("stderr.txt");
    if (status != c.status) continue;
    for (const std::string& t : c.listing)
      EXPECT_TRUE(std::any_of(lis.begin(), lis.end(), [&](const std::string& l) { return contains(l, t); }))
          << "listing without " << t << "\n" << lis_text;
    EXPECT_TRUE(partial_files().empty()) << partial_files().front();
    if (status != 0) {
      // a failed run leaves no result file
      EXPECT_FALSE(has_line(lis, " FINISHED: SUCCESS"));
      for (const std::string& f : result_files) EXPECT_FALSE(fs::exists(f)) << f;
      continue;
    }
    EXPECT_EQ(lis.back(), " FINISHED: SUCCESS");
    const std::vector<std::string> notes = last_notes(lis);
    if (c.notes.empty()) {
      EXPECT_TRUE(notes.empty()) << notes.front();
    }
    for (const std::string& t : c.notes)
      EXPECT_TRUE(std::any_of(notes.begin(), notes.end(), [&](const std::string& l) { return contains(l, t); }))
          << "last lines without " << t << "\n" << lis_text;
    for (const std::string f : {"fourier.fmout", "fourier.mean", "fourierG1.KTF"}) {
      ASSERT_TRUE(fs::exists(f)) << f;
      const std::string text = slurp(f);
      EXPECT_FALSE(has_non_finite(text)) << f << "\n" << text;
    }
    EXPECT_EQ(lines_of("fourierG1.KTF").back().rfind("IEND", 0), 0u);
  }
}

// A series that is a pipe: the run waits for its records after it has created its result files.
// Killed there (SIGKILL), it leaves none of them under a final name; ended by SIGTERM, it removes
// what it wrote and says so on its listing.
TEST_F(DamagedInputs, ARunKilledWhileItWorksLeavesNoResultFileUnderAFinalName) {
  for (const int sig : {SIGKILL, SIGTERM}) {
    SCOPED_TRACE(sig == SIGKILL ? "SIGKILL" : "SIGTERM");
    clear_folder();
    spit("run1.inp", solver_items(""));
    spit("fourier.inp", "run1.inp\n");
    ASSERT_EQ(mkfifo("run1_frc", 0644), 0);
    const pid_t pid = start_program({"/INPUT=fourier"});
    ASSERT_GT(pid, 0);
    // the writing end opens once the run reads the pipe
    int fd = -1;
    for (int k = 0; k < 2000 && fd < 0; ++k) {
      fd = open("run1_frc", O_WRONLY | O_NONBLOCK);
      if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (fd < 0) {
      kill(pid, SIGKILL);
      (void)wait_for(pid);
      FAIL() << "the run never read its force series\n" << slurp("fourier.LIS");
    }
    const std::string head = " h\n h\n h\n h\n    0.1000    1.0  2.0  3.0  4.0  5.0  6.0  1.0\n";
    ASSERT_EQ(write(fd, head.data(), head.size()), static_cast<ssize_t>(head.size()));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_EQ(kill(pid, sig), 0);
    const int st = wait_for(pid);
    close(fd);
    if (sig == SIGKILL) {
      EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == SIGKILL);
    } else {
      ASSERT_TRUE(WIFEXITED(st));
      EXPECT_EQ(WEXITSTATUS(st), 128 + SIGTERM);
      EXPECT_TRUE(partial_files().empty()) << partial_files().front();
      EXPECT_TRUE(has_line(lines_of("fourier.LIS"), " ERROR: run interrupted by signal SIGTERM")) << slurp("fourier.LIS");
    }
    for (const std::string& f : result_files) EXPECT_FALSE(fs::exists(f)) << f;
  }
}

}  // namespace
}  // namespace kelvo::fourier::test
