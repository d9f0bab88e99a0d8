// The main flow of kelvo_fourier with the routines of the later steps replaced by recorders:
// program start and names, the order of the calls, the groups, the output-frequency lists, the
// calm-sea lines, the forced-motion columns and the end of the run.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "fourier/tests/fourier_fixture.hpp"

namespace kelvo::fourier::test {
namespace {

// What one program run leaves to the caller: the exit status, -1 until the run has returned, and
// the captured standard output.
struct Outcome {
  int status = -1;
  std::string out;
};

// Fixture that runs the real main flow with recorders in place of the later routines. Each
// recorder appends its name and position to trace, and a few also set the module data that the
// main flow needs to continue. Tests write the input files, set the switches at the end of the
// class, call run() and then inspect trace, the listing and the global modules.
class FourierMain : public InScratchDir {
 protected:
  // run() does not empty this list, so a test with several runs clears it before each one whose
  // calls it examines.
  std::vector<std::string> trace;

  void solver_input(const std::string& name, const std::string& items) {
    // The caller's items come last in the namelist, after a fixed set that every input shares.
    spit(name, "&KELVO_INP\n ALENGTH = 10.0, GRAV = 9.81, DENSITY = 1025.0, LOUTGLO = F, NPRESS = 0,\n"
               " FILE_TVG = '0', SHIPPAR = '0',\n " + items + "\n/\n");
  }
  // Components with the periods first, first + step, ...
  static std::string components(int n, float first, float step, float beta) {
    // Three lists grow side by side and are joined at the end. components(2, 8, 1, 180) gives
    // periods 8 and 9, heading 180 twice and amplitude 1.0 twice.
    std::string p = "NOMEGA = " + std::to_string(n) + ", PERIOD = ", b = ", BETA = ", a = ", AMPLTD = ";
    for (int i = 0; i < n; ++i) {
      p += std::to_string(first + step * static_cast<float>(i)) + " ";
      b += std::to_string(beta) + " ";
      a += "1.0 ";
    }
    return p + b + a;
  }

  // Recorders for every entry: the checks put the frequencies in place, sort_data forms one
  // speed group per speed and the headings of the datasets, write_tables sorts the columns.
  FourierCalls recorders() {
    FourierCalls c;
    auto rec = [this](std::string name) {
      // The returned function copies the name but points to the fixture, so it may be called only
      // while the test object exists.
      return [this, name](FourierMainModule& m) {
        std::string t = name;
        // The group is added only inside the group loops and the dataset only when one is set, as
        // in "alloc_results 1/1" and "check_dataset d1". The same routine called before the loops
        // thus leaves a different entry.
        if (m.iv > 0) t += " " + std::to_string(m.iv) + "/" + std::to_string(m.ih);
        if (m.dataset > 0) t += " d" + std::to_string(m.dataset);
        trace.push_back(t);
      };
    };
    c.check_combination = rec("check_combination");
    c.check_dataset = [this, rec](FourierMainModule& m) {
      rec("check_dataset")(m);
      Dataset& d = datasets_module.datasets(m.dataset);
      for (int j = 1; j <= d.NOMEGA; ++j) {
        // The tests repeat this very expression with the same constant, which lets them compare
        // frequencies for exact equality.
        d.omega(j) = 6.283185f / d.PERIOD(j);
        // Degrees are turned into radians in place, so a second call for the same dataset would
        // convert twice.
        d.BETA(j) *= PI / 180.0f;
      }
    };
    c.sort_data = [this, rec](FourierMainModule& m) {
      rec("sort_data")(m);
      GroupsModule& g = groups_module;
      std::vector<float> speeds, headings;
      for (int n = 1; n <= datasets_module.NDATASETS; ++n) {
        const Dataset& d = datasets_module.datasets(n);
        // Speeds and headings keep the order of their first appearance; they are not sorted.
        if (std::find(speeds.begin(), speeds.end(), d.SPEEDX) == speeds.end()) speeds.push_back(d.SPEEDX);
        // NOMEGA is tested first because a calm-sea dataset has no BETA(1) to read.
        if (d.NOMEGA > 0 && std::find(headings.begin(), headings.end(), d.BETA(1)) == headings.end())
          headings.push_back(d.BETA(1));
      }
      g.NSPEEDS = static_cast<int>(speeds.size());
      g.NHEADINGS = static_cast<int>(headings.size());
      g.speed_groups.resize(g.NSPEEDS);
      g.headings.resize(g.NHEADINGS);
      for (int h = 1; h <= g.NHEADINGS; ++h) g.headings(h) = headings[static_cast<std::size_t>(h - 1)];
      for (int s = 1; s <= g.NSPEEDS; ++s) {
        SpeedGroup& sg = g.speed_groups(s);
        sg.speed = speeds[static_cast<std::size_t>(s - 1)];
        // Sized for the largest possible group, all datasets; only the first nsets entries are
        // filled.
        sg.sets.resize(datasets_module.NDATASETS);
        for (int n = 1; n <= datasets_module.NDATASETS; ++n) {
          const Dataset& d = datasets_module.datasets(n);
          if (d.SPEEDX != sg.speed) continue;
          // A dataset without components becomes the calm-sea run of its speed and is left out of
          // sets; if there are several, the last one stays.
          if (d.NOMEGA == 0)
            sg.calm_set = n;
          else
            sg.sets(++sg.nsets) = n;
        }
      }
      // Not worked out from the datasets: a test with forced motions has to set calm_modes before
      // the run.
      g.NMODE_GROUPS = calm_modes;
    };
    c.print_datasets = rec("print_datasets");
    c.select_pressures = rec("select_pressures");
    c.grfinit = rec("grfinit");
    c.grfinit_lt = rec("grfinit_lt");
    c.open_outfiles = rec("open_outfiles");
    c.alloc_results = rec("alloc_results");
    c.calm_sea = [this, rec](FourierMainModule& m) {
      rec("calm_sea")(m);
      // A calm-sea analysis that fails is imitated by withdrawing the dataset number, after which
      // the speed counts as having no calm run.
      if (calm_fails) groups_module.speed_groups(m.iv).calm_set = 0;
    };
    c.analyse_all = rec("analyse_all");
    c.write_addmass = [this, rec](FourierMainModule& m) {
      rec("write_addmass")(m);
      // A copy is kept at each call, so a test can look at the column starts as they stood then.
      mode_starts.push_back(m.mode_start);
    };
    c.write_tables = [this, rec](FourierMainModule& m) {
      rec("write_tables")(m);
      // the tables sort the three column arrays by frequency
      std::vector<int> order(static_cast<std::size_t>(m.NFREQ));
      std::iota(order.begin(), order.end(), 1);
      std::sort(order.begin(), order.end(), [&](int a, int b) { return m.group_freq(a) < m.group_freq(b); });
      // The copy is needed because group_freq is overwritten while it is being read. Frequencies
      // 0.9 and 0.7 give the order 2, 1 and end as 0.7, 0.9.
      FArray<float, 1> f = m.group_freq;
      for (int i = 1; i <= m.NFREQ; ++i) m.group_freq(i) = f(order[static_cast<std::size_t>(i - 1)]);
    };
    c.write_ktf = rec("write_ktf");
    c.write_ktf_lt = rec("write_ktf_lt");
    c.dealloc_results = rec("dealloc_results");
    c.end_record = [this](FourierMainModule& m) {
      trace.push_back("end_record " + std::to_string(m.end_unit));
      // The code tells the main flow which warning to print; the return value only says whether
      // the record was written.
      m.end_failure = end_failure;
      return end_failure == 0;
    };
    return c;
  }

  Outcome run(const std::vector<std::string>& keys, const FourierCalls& calls) {
    std::vector<std::string> store{"kelvo_fourier"};
    store.insert(store.end(), keys.begin(), keys.end());
    std::vector<char*> argv;
    // The pointers are taken after the last insertion, since a growing vector may move its
    // strings. store must outlive the run.
    for (auto& a : store) argv.push_back(a.data());
    // Modules, arguments and program stores are global and would carry over from the previous run.
    // They are cleared at the start and not at the end, so tests can read the modules after run()
    // returns.
    reset_modules();
    services::arg_store = {};
    services::program_stores = {};
    fourier_main_state.calls = calls;
    Outcome o;
    ::testing::internal::CaptureStdout();
    o.status = services::run_program("KELVO_FOURIER", static_cast<int>(argv.size()), argv.data(), FOURIER_MAIN);
    // Ends the capture; googletest allows only one at a time, so this must happen before the next
    // run.
    o.out = ::testing::internal::GetCapturedStdout();
    return o;
  }

  // Switches read by the recorders when they are called, so it is enough to set them before run().
  int calm_modes = 0;
  bool calm_fails = false;
  int end_failure = 0;
  std::vector<std::array<int, 6>> mode_starts;
};

// Without an input key the program takes fourier.inp, which lists the solver inputs, and names its
// listing and log after it. With a single output frequency the list is known early, so grfinit
// appears without a group, before the result files are opened. The whole trace is compared, so an
// extra call fails as well as a missing one.
TEST_F(FourierMain, NamesWithoutTheInputKeyAndTheOrderOfTheCalls) {
  solver_input("run1.inp", components(1, 8.0f, 0.0f, 180.0f) + ", FILEPR = 'press'");
  spit("fourier.inp", "run1.inp\n");
  // The geometry file's name is the FILEPR of the dataset followed by _geo.
  spit("press_geo", "  1234\n");
  const Outcome o = run({"/NFREQS=40"}, recorders());
  EXPECT_EQ(o.status, 0);
  EXPECT_TRUE(fs::exists("fourier.LIS"));
  EXPECT_TRUE(fs::exists("fourier.log_inp"));
  EXPECT_EQ(trimmed_copy(fourier_main_state.load_prefix), "fourier_load");
  // one linear component: one output frequency whatever NFREQS says
  EXPECT_EQ(fourier_parameters.NFREQS, 1);
  EXPECT_EQ(fourier_parameters.NFREQS_LOAD, 1);
  const std::vector<std::string> expected = {
      "check_combination", "check_dataset d1",   "sort_data",          "print_datasets",
      "select_pressures",  "grfinit",            "grfinit_lt",         "open_outfiles",
      "alloc_results 1/1", "analyse_all 1/1 d1", "write_addmass 1/1 d1", "write_tables 1/1",
      "write_ktf 1/1",     "dealloc_results 1/1", "end_record 101"};
  EXPECT_EQ(trace, expected);
  const auto lis = lines_of("fourier.LIS");
  EXPECT_EQ(lis.back(), " FINISHED: SUCCESS");
  EXPECT_TRUE(has_line(lis, " No calm sea run for speed    0.00000000    "));
}

// Without a number of output frequencies from the user, the list comes from the first group's own
// frequencies.
TEST_F(FourierMain, OutputFrequenciesFromTheFirstHeadingGroup) {
  struct Case {
    std::string name;
    std::vector<std::string> inputs;
    // Filled only for the nonlinear case; the linear one is checked by its count, its order and
    // its highest frequency.
    std::vector<float> expected;  // the periods of the output frequencies
  };
  const std::vector<Case> cases = {
      // two linear runs of 10 and 12 components: their 22 frequencies in ascending order
      {"linear",
       {components(10, 5.0f, 1.0f, 180.0f), components(12, 5.5f, 1.0f, 180.0f), "SPEEDX = 3.0, " +
                                                                                    components(3, 6.0f, 0.5f, 180.0f)},
       {}},
      // nonlinear single-component runs: one frequency per dataset of the group
      {"nonlinear",
       {"ILIN = 1, " + components(1, 9.0f, 0.0f, 180.0f), "ILIN = 1, " + components(1, 7.0f, 0.0f, 180.0f)},
       {9.0f, 7.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string runs;
    for (std::size_t i = 0; i < c.inputs.size(); ++i) {
      const std::string n = "run" + std::to_string(i + 1) + ".inp";
      solver_input(n, c.inputs[i]);
      runs += n + "\n";
    }
    spit("fourier.inp", runs);
    trace.clear();
    ASSERT_EQ(run({}, recorders()).status, 0);
    const FArray<float, 1>& f = groups_module.outfreqs;
    if (c.name == "linear") {
      // 10 + 12 = 22. The third input has speed 3.0 and belongs to another speed group, so its
      // three components do not count.
      ASSERT_EQ(fourier_parameters.NFREQS, 22);
      ASSERT_EQ(f.size(), 22u);
      // Strictly ascending is right here, as the whole and half periods never coincide.
      for (int i = 2; i <= 22; ++i) EXPECT_LT(f(i - 1), f(i));
      EXPECT_EQ(f(22), 6.283185f / 5.0f);
      // the list is built once: grfinit runs after the first heading group only
      EXPECT_EQ(std::count(trace.begin(), trace.end(), "grfinit 1/1"), 1);
      EXPECT_EQ(std::count(trace.begin(), trace.end(), "grfinit"), 0);
      // The list has to follow the first write_tables directly, because that call puts the group's
      // frequencies in order.
      EXPECT_EQ(std::find(trace.begin(), trace.end(), "grfinit 1/1") - trace.begin(),
                std::find(trace.begin(), trace.end(), "write_tables 1/1") - trace.begin() + 1);
    } else {
      ASSERT_EQ(f.size(), c.expected.size());
      for (std::size_t i = 0; i < c.expected.size(); ++i)
        EXPECT_EQ(f(static_cast<int>(i) + 1), 6.283185f / c.expected[i]);
    }
  }
}

// Three headings at one speed. A calm run is analysed once, at the first heading; if it is absent
// or fails, the listing says so at every heading, which gives three lines.
TEST_F(FourierMain, CalmSeaAtTheFirstHeadingAndTheLinesWithoutIt) {
  struct Case {
    std::string name;
    bool calm;
    bool fails;
    int lines;  // "No calm sea run for speed " lines
  };
  const std::vector<Case> cases = {{"calm run", true, false, 0}, {"no calm run", false, false, 3},
                                   {"calm run fails", true, true, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string runs;
    int k = 0;
    for (float beta : {180.0f, 135.0f, 90.0f}) {
      const std::string n = "run" + std::to_string(++k) + ".inp";
      solver_input(n, components(2, 6.0f, 2.0f, beta));
      runs += n + "\n";
    }
    if (c.calm) {
      solver_input("calm.inp", "NOMEGA = 0");
      runs += "calm.inp\n";
    }
    spit("fourier.inp", runs);
    trace.clear();
    // Set anew in each pass, since the fixture keeps its value between the cases.
    calm_fails = c.fails;
    ASSERT_EQ(run({"/NFREQS=5"}, recorders()).status, 0);
    // A failed calm run is also counted once: it is not tried again at the second and third
    // heading.
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "calm_sea 1/1"), c.calm ? 1 : 0);
    const auto lis = lines_of("fourier.LIS");
    EXPECT_EQ(std::count_if(lis.begin(), lis.end(),
                            [](const std::string& l) { return l.rfind(" No calm sea run for speed ", 0) == 0; }),
              c.lines);
  }
}

// Each mode has two runs with periods of their own, 6 to 11 s, and so takes two columns. The
// columns of mode 1 start after 0, those of mode 3 after 2 and those of mode 5 after 4; mode_start
// is indexed by mode - 1.
TEST_F(FourierMain, ForcedMotionColumnsOfTheModes) {
  std::string runs;
  int k = 0;
  for (int mode : {1, 1, 3, 3, 5, 5}) {
    const std::string n = "run" + std::to_string(++k) + ".inp";
    solver_input(n, "MODE = " + std::to_string(mode) + ", " + components(1, 5.0f + static_cast<float>(k), 0.0f, 0.0f));
    runs += n + "\n";
  }
  spit("fourier.inp", runs);
  // One group for each of the modes 1, 3 and 5.
  calm_modes = 3;
  ASSERT_EQ(run({"/NFREQS=4"}, recorders()).status, 0);
  // One call of write_addmass for each of the six datasets.
  ASSERT_EQ(mode_starts.size(), 6u);
  const std::array<int, 6> last = mode_starts.back();
  EXPECT_EQ(last[0], 0);
  EXPECT_EQ(last[2], 2);
  EXPECT_EQ(last[4], 4);
}

// The panel count NLT comes from the geometry file. A missing file leaves it at 0 with a warning,
// while LOAD_NFREQS = -1 leaves it at 0 without one, although the file is there.
TEST_F(FourierMain, LoadTransferPanelsAndTheirAbsence) {
  struct Case {
    std::string name;
    std::vector<std::string> keys;
    bool geometry;
    int nlt;
    bool warned;
  };
  const std::vector<Case> cases = {
      {"geometry read", {}, true, 1234, false},
      {"geometry missing", {}, false, 0, true},
      {"switched off", {"/LOAD_NFREQS=-1"}, true, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Needed above all for the second case, which would otherwise find press_geo from the first.
    for (const auto& f : fs::directory_iterator(dir_)) fs::remove_all(f.path());
    solver_input("run1.inp", components(2, 8.0f, 1.0f, 180.0f) + ", FILEPR = 'press', FILEPF = 'pf'");
    solver_input("run2.inp", components(2, 6.0f, 1.0f, 180.0f));
    spit("fourier.inp", "run1.inp\nrun2.inp\n");
    // Leading blanks and the text behind the number must not disturb the reading of 1234.
    if (c.geometry) spit("press_geo", "  1234  more\n");
    trace.clear();
    ASSERT_EQ(run(c.keys, recorders()).status, 0);
    EXPECT_EQ(fourier_main_state.NLT, c.nlt);
    EXPECT_EQ(has_line(lines_of("fourier.LIS"), " WARNING: No geometry file found for dataset 1"), c.warned);
    // Only the switched-off case passes a key; there the pressure file names must have been
    // replaced by "0", so that no later step uses them.
    if (c.keys.empty()) continue;
    EXPECT_EQ(trimmed_copy(datasets_module.datasets(1).FILEPR), "0");
    EXPECT_EQ(trimmed_copy(datasets_module.datasets(1).FILEPF), "0");
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "write_ktf_lt 1/1"), 0);
  }
  // with panels and LOAD_NFREQS 0: the list from the first group, then the records
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "end_record 90"), 0);
}

// A failure while closing the records comes after the results are written, so it yields a warning
// on the standard output and the exit status stays 0.
TEST_F(FourierMain, EndOfRunWarningsOnTheStandardOutput) {
  solver_input("run1.inp", components(2, 8.0f, 1.0f, 180.0f));
  spit("fourier.inp", "run1.inp\n");
  for (int failure : {1, 2}) {
    // The end_record recorder reads this through the fixture and hands it to the main flow: 1
    // leads to the IEND message, 2 to the clos73 message.
    end_failure = failure;
    const Outcome o = run({}, recorders());
    EXPECT_EQ(o.status, 0);
    EXPECT_NE(o.out.find(failure == 1 ? "WARNING: Error writing IEND card" : "WARNING: Error in clos73"),
              std::string::npos);
  }
}

// Both stops must return status 1 and leave the reason in the listing.
TEST_F(FourierMain, StopsOfTheMainFlow) {
  // the input log cannot be opened: the run stops naming it
  solver_input("run1.inp", components(1, 8.0f, 0.0f, 180.0f));
  spit("fourier.inp", "run1.inp\n");
  // The link points into a folder that does not exist, so the log cannot be created through it,
  // whatever the rights of the user.
  fs::create_symlink("no_such_folder/x", "fourier.log_inp");
  Outcome o = run({}, recorders());
  EXPECT_EQ(o.status, 1);
  EXPECT_TRUE(has_line(lines_of("fourier.LIS"), " ERROR: Unable to open file: fourier.log_inp")) << o.out;
  // This removes the link itself, so the second part can open its log and get as far as the
  // missing routine.
  fs::remove("fourier.log_inp");
  // a routine of a later step that this build does not have
  FourierCalls c = recorders();
  // An empty entry stands for a routine that was not built in; the error message must give its
  // name.
  c.write_ktf = nullptr;
  o = run({}, c);
  EXPECT_EQ(o.status, 1);
  EXPECT_TRUE(has_line(lines_of("fourier.LIS"),
                       " ERROR: The routine write_ktf is not available in this build of kelvo_fourier."));
}

}  // namespace
}  // namespace kelvo::fourier::test
