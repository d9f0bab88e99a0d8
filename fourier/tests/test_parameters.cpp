// The parameters of a run from the defaults, the command-line keys and FOURIER_PARAMETERS, the
// arguments block and the opening of the run-data file.
#include <cmath>

#include "fourier/tests/fourier_fixture.hpp"

namespace kelvo::fourier::test {
namespace {

class Parameters : public InScratchDir {
 protected:
  // get_fourier_args with the keys and the INPUT value; the stop status or -1.
  int run(const std::vector<std::string>& keys, const std::string& input = "fourier") {
    // The command-line keys have to be in place before get_fourier_args runs, since they are not
    // among its arguments.
    set_keys(keys);
    std::string in(input);
    // The input name is padded with blanks to a fixed length of 96, and the listing echoes it at
    // that full length.
    in.resize(96, ' ');
    return run_with_listing([&] { get_fourier_args(INPUT_UNIT, LISTING_UNIT, in); });
  }
};

TEST_F(Parameters, KeysOverTheDefaultsInTheSingleFileLayout) {
  // Without a /RUNS key the input name itself names the run-data file, with .inp added, so this
  // one file serves all the cases.
  spit("fourier.inp", "run1.inp\n");
  struct Case {
    std::vector<std::string> keys;
    std::function<void(const FourierParameters&)> check;
    std::string use_line;
  };
  const std::string acc = "Rigid body motions from acceleration time records";
  const std::vector<Case> cases = {
      {{},
       [](const FourierParameters& p) {
         EXPECT_EQ(p.IMIRR, 0);
         EXPECT_EQ(p.LENGTH_SCALE, 1.0f);
         EXPECT_EQ(p.MASS_SCALE, 1.0f);
         EXPECT_EQ(p.NFREQS, 0);
         EXPECT_EQ(p.NFREQS_LOAD, 0);
         EXPECT_EQ(p.INTER, 1);
         EXPECT_EQ(p.NW2, 5);
         EXPECT_EQ(p.NCYC2, 1);
         EXPECT_EQ(p.NFILTER, 1);
         // The setting is kept as three capital letters: /USE=vel gives VEL and /USE=displacement
         // gives DIS. POS is kept too, but leaves an empty line in the listing where the others
         // have a description.
         EXPECT_EQ(p.RAO_USE, "ACC");
         EXPECT_EQ(p.NEXTRA, 0);
         EXPECT_FALSE(p.parameter_file_layout);
       },
       acc},
      {{"/USE=vel"}, [](const FourierParameters& p) { EXPECT_EQ(p.RAO_USE, "VEL"); },
       "Rigid body motions from velocity time records"},
      {{"/USE=displacement"}, [](const FourierParameters& p) { EXPECT_EQ(p.RAO_USE, "DIS"); },
       "Rigid body motions from displacement time records"},
      {{"/USE=pos"}, [](const FourierParameters& p) { EXPECT_EQ(p.RAO_USE, "POS"); }, ""},
      {{"/FILTER=4", "/LOAD_NFREQS=-1", "/HARMONICS=3", "/CYCLES=2", "/INTER=0"},
       [](const FourierParameters& p) {
         EXPECT_EQ(p.NFILTER, 4);
         // A negative count is passed on as it is, without being raised to zero or rejected.
         EXPECT_EQ(p.NFREQS_LOAD, -1);
         EXPECT_EQ(p.NW2, 3);
         EXPECT_EQ(p.NCYC2, 2);
         EXPECT_EQ(p.INTER, 0);
       },
       acc},
      {{"/MIRROR=abc", "/LENGTH_SCALE=25", "/MASS_SCALE=x"},
       [](const FourierParameters& p) {
         // Text that is not a number leaves the default in place and does not stop the run. The
         // readable key between the two bad ones still takes effect.
         EXPECT_EQ(p.IMIRR, 0);
         EXPECT_EQ(p.LENGTH_SCALE, 25.0f);
         EXPECT_EQ(p.MASS_SCALE, 1.0f);
       },
       acc},
      {{"/NFREQS=500"}, [](const FourierParameters& p) { EXPECT_EQ(p.NFREQS, 201); }, acc},
      {{"/T3=10", "/T7=5"},
       [](const FourierParameters& p) {
         // The keys give periods and are stored as frequencies: 2 pi / 10 = 0.628 and 2 pi / 5 =
         // 1.257. The key numbers may have gaps, since T3 and T7 fill the first two places in
         // order.
         EXPECT_EQ(p.NEXTRA, 2);
         EXPECT_EQ(p.EXTRA[0], 0.62831855f);
         EXPECT_EQ(p.EXTRA[1], 1.2566371f);
         EXPECT_EQ(p.EXTRA[2], 0.0f);
       },
       acc},
      {{"/T10=2"},
       [](const FourierParameters& p) {
         EXPECT_EQ(p.NEXTRA, 1);  // T10 alone is not taken for T1
         EXPECT_EQ(p.EXTRA[0], 6.2831855f / 2.0f);
       },
       acc},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.keys));
    ASSERT_EQ(run(c.keys), -1);
    c.check(fourier_parameters);
    EXPECT_EQ(fourier_parameters.runs_file.substr(0, 8), "fourier ");
    fio::close_all_units();
    // The listing may hold lines ahead of the arguments block, so those are dropped and the checks
    // count from the block's first line.
    auto lis = lines_of("listing.txt");
    while (!lis.empty() && lis.front() != " ===== ARGUMENTS =====") lis.erase(lis.begin());
    ASSERT_GE(lis.size(), 5u);
    EXPECT_EQ(lis[0], " ===== ARGUMENTS =====");
    // The 7 letters and 89 blanks make up the 96 characters of the input name. The run-data name
    // below is 200 long, 7 letters and 193 blanks.
    EXPECT_EQ(lis[1], " input=fourier" + std::string(89, ' '));
    EXPECT_EQ(lis[2], " runs=fourier" + std::string(193, ' '));
    EXPECT_EQ(lis[3], "  ");
    EXPECT_EQ(lis[4], c.use_line.empty() ? "" : " " + c.use_line);
    // The warning is required for /NFREQS=500 and forbidden in the other cases. The whole listing
    // is read again because lines before the block were removed from lis.
    EXPECT_EQ(has_line(lines_of("listing.txt"), " WARNING: NFREQS reduced to 201 - maximum allowed value"),
              c.keys == std::vector<std::string>{"/NFREQS=500"});
  }
}

TEST_F(Parameters, TheRunDataFileStaysOpenOnTheInputUnit) {
  spit("fourier.inp", "run1.inp\nrun2.inp\n");
  std::string first;
  std::string in("fourier");
  in.resize(96, ' ');
  ASSERT_EQ(run_with_listing([&] {
              get_fourier_args(INPUT_UNIT, LISTING_UNIT, in);
              // The first read must deliver the first line, so get_fourier_args has to leave the
              // file at its start. The read happens inside the same run, while the unit is still
              // open.
              ASSERT_EQ(fio::read_line(INPUT_UNIT, first), 0);
            }),
            -1);
  EXPECT_EQ(first, "run1.inp");
}

TEST_F(Parameters, NamelistOverTheKeysInTheParameterFileLayout) {
  struct Case {
    std::string group;
    std::vector<std::string> keys;
    std::function<void(const FourierParameters&)> check;
  };
  const std::vector<Case> cases = {
      {"&FOURIER_PARAMETERS NW2 = 7 /", {"/NFREQS=30", "/USE=dis"},
       [](const FourierParameters& p) {
         // The namelist is applied on top of the keys and changes just the variables it names, so
         // NFREQS and RAO_USE keep their key values here.
         EXPECT_EQ(p.NW2, 7);
         EXPECT_EQ(p.NFREQS, 30);
         EXPECT_EQ(p.RAO_USE, "DIS");
         EXPECT_TRUE(p.parameter_file_layout);
       }},
      {"&FOURIER_PARAMETERS NFREQS = 500, RAO_USE = 'vel' /", {},
       [](const FourierParameters& p) {
         EXPECT_EQ(p.NFREQS, 500);  // no limit on the namelist value
         EXPECT_EQ(p.RAO_USE, "VEL");
       }},
      {"&FOURIER_PARAMETERS EXTRA = 0.5, 0.0, 0.7, NEXTRA = 9 /", {"/T1=3"},
       [](const FourierParameters& p) {
         // The count comes from the contents of EXTRA, not from the 9 given for NEXTRA. The zero
         // in second place ends it at 1 even though 0.7 follows, and 0.5 replaces the frequency
         // from /T1=3. The next case shows that a nonzero tenth entry gives 10 despite the zeros
         // between.
         EXPECT_EQ(p.NEXTRA, 1);
         EXPECT_EQ(p.EXTRA[0], 0.5f);
       }},
      {"&FOURIER_PARAMETERS EXTRA = 0.5, 0.0, 0.7, 0, 0, 0, 0, 0, 0, 0.3 /", {},
       [](const FourierParameters& p) { EXPECT_EQ(p.NEXTRA, 10); }},
  };
  spit("runs.inp", "run1.inp\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.group);
    spit("params.inp", c.group + "\n");
    std::vector<std::string> keys = c.keys;
    // The /RUNS key selects the two-file layout: the input name then refers to the namelist file
    // and the key to the run-data file.
    keys.push_back("/RUNS=runs");
    ASSERT_EQ(run(keys, "params"), -1);
    c.check(fourier_parameters);
    EXPECT_FALSE(has_line(lines_of("listing.txt"), " WARNING: NFREQS reduced to 201 - maximum allowed value"));
    fio::close_all_units();
  }
}

TEST_F(Parameters, StopsWithTheirMessages) {
  struct Case {
    std::string name;
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> keys;
    std::string input;
    std::string message;
  };
  // Each case supplies the files needed to get as far as the failure it tests. In the last one the
  // parameter file is valid, so the stop comes from the missing run-data file. Messages are
  // compared as whole lines, so the leading blank of the namelist message counts.
  const std::vector<Case> cases = {
      {"no run-data file", {}, {}, "fourier", "ERROR: The input file fourier.inp does not exist!!!"},
      {"no parameter file", {{"runs.inp", "a\n"}}, {"/RUNS=runs"}, "params",
       "ERROR: The input file params.inp does not exist!!!"},
      {"bad namelist", {{"runs.inp", "a\n"}, {"params.inp", "&FOURIER_PARAMETERS NOSUCH = 1 /\n"}}, {"/RUNS=runs"},
       "params", " ERROR: Error in namelist"},
      {"run-data file without .inp twin", {{"params.inp", "&FOURIER_PARAMETERS /\n"}}, {"/RUNS=runs"}, "params",
       "ERROR: The input file runs.inp does not exist!!!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The directory is emptied first, as a runs.inp or params.inp left by the previous case would
    // keep the expected failure from happening.
    for (const auto& f : fs::directory_iterator(dir_)) fs::remove_all(f.path());
    for (const auto& [name, text] : c.files) spit(name, text);
    // Each of these errors ends the run with status 0, so the message in the listing is what tells
    // them apart.
    EXPECT_EQ(run(c.keys, c.input), 0);
    fio::close_all_units();
    EXPECT_TRUE(has_line(lines_of("listing.txt"), c.message)) << slurp("listing.txt");
  }
}

}  // namespace
}  // namespace kelvo::fourier::test
