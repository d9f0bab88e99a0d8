// Program control of kelvo_stru: the checks of the time-domain parameters against the instants
// of the results, the summary lines of the parameters and the banner texts.
#include <array>
#include <set>
#include <string>
#include <vector>

#include "services/load_names.hpp"
#include "services/startup.hpp"
#include "stru/load_driver.hpp"
#include "stru/match_panel.hpp"
#include "stru/stru_main.hpp"
#include "stru/tests/stru_fixture.hpp"

namespace kelvo::stru::test {
namespace {

// Runs the program-control routines on small tables of cases and judges them by their stop code
// and the lines of their listing. The parameter routines take their input from shared state, not
// arguments: a case resets the fixture, fills stru_parameters and, for the time checks, td_store,
// then calls the routine through run_with_listing and searches listing(). A result of -1 there
// means that the routine came back without a stop. The remaining tests compare returned texts,
// registration tables and image codes directly.
class ProgramControl : public StruCase {
 protected:
  // Instants from t0 in steps of dt.
  static void instants(int n, float t0, float dt) {
    // NSETS and the bounds of TD_TIME have to agree. The array counts from 1, so the last instant
    // is t0 + dt * (n - 1): 21 instants from 10.0 in steps of 0.5 end at 20.0.
    td_store.NSETS = n;
    td_store.TD_TIME = FArray<float, 1>(Bounds(1, n));
    for (int j = 1; j <= n; ++j) td_store.TD_TIME(j) = t0 + dt * static_cast<float>(j - 1);
  }
};

TEST_F(ProgramControl, TimeParametersAgainstTheInstants) {
  struct Case {
    const char* what;
    double tstart, tlast, delt;
    int nstep;
    int instants;   // from 10.0 in steps of 0.5
    int stop;       // -1: the checks pass
    const char* line;   // a line of the listing, or "" for neither an error nor a warning
  };
  // A tenth of DELT is 0.05 here: TLAST 20.04 lies 0.04 past the last instant and only warns,
  // 20.06 lies 0.06 past it and stops. NSTEP 20 needs 21 instants, so 20 of them stop the run.
  const std::vector<Case> cases = {
      {"TLAST within a tenth of a step: off the last instant, a warning", 10.0, 20.04, 0.5, 20, 21, -1,
       "PLEASE CHECK THE INPUT OF TLAST."},
      {"TLAST off by more than a tenth of a step", 10.0, 20.06, 0.5, 20, 21, 1, "TSTART,TLAST AND DELT."},
      {"NSTEP + 1 differs from the instants", 10.0, 20.0, 0.5, 20, 20, 1, "PLEASE CHECK THE INPUT VALUE OF NSTEP."},
      {"a negative time parameter", -1.0, 20.0, 0.5, 20, 21, 1, "HAVE TO BE LARGER THAN ZERO."},
      {"NSTEP 0 checks nothing more", 3.0, 99.0, 0.5, 0, 21, -1, ""},
      {"TSTART 10.0005: no warning", 10.0005, 20.0, 0.5, 20, 21, -1, ""},
      {"TSTART 10.002: a warning, the run goes on", 10.002, 20.0, 0.5, 20, 21, -1, "PLEASE CHECK THE INPUT OF TSTART."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reset();
    stru_parameters.TSTART = c.tstart;
    stru_parameters.TLAST = c.tlast;
    stru_parameters.DELT = c.delt;
    stru_parameters.NSTEP = c.nstep;
    instants(c.instants, 10.0F, 0.5F);
    EXPECT_EQ(run_with_listing(check_time_parameters), c.stop);
    const std::vector<std::string> lines = listing();
    // A run that passes may still have warned, so only errors are ruled out here.
    if (c.stop == -1) {
      EXPECT_FALSE(has_line(lines, "ERROR"));
    }
    if (*c.line != '\0') {
      EXPECT_TRUE(has_line(lines, c.line));
    } else {
      EXPECT_FALSE(has_line(lines, "WARNING"));
    }
  }
}

TEST_F(ProgramControl, SummaryLinesOfTheParameters) {
  struct Case {
    int iflgra, istatic, istatn;
    const char* gravity;
    const char* hydrostatic;
  };
  // Only IFLGRA 1 among 0, 1 and 2 includes gravity; ISTATIC 1 and 3 include the hydrostatic load,
  // 0 and 2 leave it out.
  const std::vector<Case> cases = {
      {1, 1, 0, "Fluctuating gravity is included", "Include hydrostatic load (rou*g*z)"},
      {2, 0, 0, "Fluctuating gravity is NOT included", "Hydrostatic loads (rou*g*z) are not included"},
      {0, 2, 1, "Fluctuating gravity is NOT included", "Hydrostatic loads (rou*g*z) are not included"},
      {1, 3, 1, "Fluctuating gravity is included", "Include hydrostatic load (rou*g*z)"},
  };
  for (const Case& c : cases) {
    // The three flags read as digits: 1, 3, 1 is traced as 131.
    SCOPED_TRACE(c.iflgra * 100 + c.istatic * 10 + c.istatn);
    reset();
    stru_parameters.IFLGRA = c.iflgra;
    stru_parameters.ISTATIC = c.istatic;
    stru_parameters.ISTATN = c.istatn;
    stru_parameters.GRIPRE = "res";
    ASSERT_EQ(run_with_listing(write_parameter_box), -1);
    const std::vector<std::string> lines = listing();
    ASSERT_GE(lines.size(), 30U);
    EXPECT_TRUE(has_line(lines, c.gravity));
    EXPECT_TRUE(has_line(lines, c.hydrostatic));
    // The rows hold ISTATN 0 as well as 1, and the line must be the same for both.
    EXPECT_TRUE(has_line(lines, "Stationary loads are not included")) << "whatever ISTATN says";
    EXPECT_TRUE(has_line(lines, " res"));
    EXPECT_TRUE(has_line(lines, "* PROGRAM TOVRE *"));
  }
}

TEST_F(ProgramControl, BannerTextsAndRegistration) {
  std::string id, title, version, update, notes, release;
  PROGRAM_IDENT(id, title, version, update, notes, release);
  EXPECT_EQ(id, "KELVO_STRU");
  // The title comes padded with blanks to 100 characters, hence the trimming before the
  // comparison.
  EXPECT_EQ(services::trimmed(title), "Kelvo Load InterPolation");
  EXPECT_EQ((std::vector<std::size_t>{title.size(), version.size(), update.size(), notes.size(), release.size()}),
            (std::vector<std::size_t>{100, 10, 10, 100, 11}));
  EXPECT_EQ(update, std::string(10, ' '));
  ASSERT_EQ(release.size(), 11U);
  // Dashes at offsets 2 and 6 split the 11 characters into groups of two, three and four.
  EXPECT_EQ(release[2], '-');
  EXPECT_EQ(release[6], '-');

  // Both tables are global: emptied first so that the count of one entry below is due to
  // STRU_REGISTER alone, and again at the end so that later tests don't find it.
  services::routine_table = {};
  services::named_routines = {};
  STRU_REGISTER();
  ASSERT_EQ(services::named_routines.entries.size(), 1U);
  EXPECT_EQ(services::named_routines.entries[0].first, "AppMain");
  std::string program;
  services::GETVRS("VERSION_0", "P", program);
  EXPECT_EQ(program, id);
  services::routine_table = {};
  services::named_routines = {};
}

// Every pressure entry of a panel belongs to an image with its own sign factors: the four-image
// layout has four codes, none of them 0.
TEST_F(ProgramControl, OneImageCodePerPressureEntry) {
  const std::vector<std::vector<int>> want = {{1}, {1, 2}, {1, 2, 3, 4}};
  for (int layout = 1; layout <= 3; ++layout) {
    SCOPED_TRACE(layout);
    const std::vector<int> codes = image_codes(layout);
    EXPECT_EQ(codes, want[static_cast<std::size_t>(layout - 1)]);
    // The set drops equal sign pairs, so its size matches the number of codes only if no two codes
    // share their signs.
    std::set<std::array<float, 2>> distinct;
    for (int c : codes) distinct.insert(image_signs(c));
    EXPECT_EQ(distinct.size(), codes.size()) << "no two entries of a panel on the same image";
  }
}

}  // namespace
}  // namespace kelvo::stru::test
