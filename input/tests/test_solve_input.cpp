/*
 * Drives GET_INPUT_SOLVE with a minimal valid &KELVO_INP group plus the items under test, and
 * checks either the processed items or the message that ended the run. solve_input writes the
 * files into a fresh folder, resets the shared namelist_module, opens the units and runs the
 * reader under run_until_stop. Two large tables cover combinations of options and values that no
 * run can take; an entry with no expected message must pass. The remaining tests look at items
 * that the reader corrects, and at what it takes over from a mass file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/tests/scratch_files.hpp"
#include "input/solve_input.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"

namespace {
namespace fs = std::filesystem;
namespace fio = kelvo::fio;
using kelvo::input::KelvoInp;

// What one run leaves behind. The item block and the radii of gyration travel with it, so a test
// can inspect them after the reader's scope is gone.
struct Outcome {
  bool returned = false;
  std::string listing;
  // Held through a pointer, so returning an Outcome by value hands over the block without moving
  // its contents.
  std::unique_ptr<KelvoInp> inp = std::make_unique<KelvoInp>();
  kelvo::FArray<float, 1> gyration{100};
};

// Runs the solver's input routine on "&KELVO_INP <required items> <items> /".
Outcome solve_input(const std::string& name, const std::string& items, const std::string& mass = "") {
  const fs::path dir = kelvo::fio::test_support::work_root() / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path old = fs::current_path();
  fs::current_path(dir);
  // The required items come first and the case's items after them. In a namelist the last
  // assignment to an item counts, so a case can replace one of these: "GRAV = 0" overrides 9.81
  // and reaches the check. TMAX = 100 is also the limit that the prescribed-motion cases are
  // measured against.
  std::string base = "GRAV = 9.81, DENSITY = 1025, TSTEP = 0.1, TMAX = 100";
  // Without a mass text the global loads are switched off, because they would require a mass file.
  base += mass.empty() ? ", LOUTGLO = F" : ", FILE_MASS = 'ship.mass'";
  { std::ofstream("solve.inp") << "&KELVO_INP " << base << ",\n " << items << " /\n"; }
  if (!mass.empty()) std::ofstream("ship.mass") << mass;
  Outcome o;
  // The module keeps its values between calls. Without this reset a case could pass or fail on
  // what the case before it had read.
  kelvo::input::namelist_module = {};
  kelvo::FArray<float, 1> extra(100);
  const int status = kelvo::run_until_stop([&] {
    auto spec = [](const char* f, const char* s) {
      // This o is the OpenSpec of the lambda and hides the Outcome of the same name outside.
      fio::OpenSpec o;
      o.file = f;
      o.status = s;
      return o;
    };
    // The listing is opened first, so that any message from the reader lands in solve.LIS. A
    // failing ASSERT leaves only the lambda, and o.returned then stays false.
    ASSERT_EQ(fio::OPEN(6, spec("solve.LIS", "REPLACE")), 0);
    ASSERT_EQ(fio::OPEN(5, spec("solve.inp", "OLD")), 0);
    ASSERT_EQ(fio::OPEN(123, spec("solve.log_nml", "REPLACE")), 0);
    kelvo::input::GET_INPUT_SOLVE(5, 123, *o.inp, o.gyration, extra);
    // Reached only if the reader comes back; a refusal leaves the callback before this line.
    o.returned = true;
  });
  // A refusal also ends with code 0, so this doesn't separate passing from refused input. The
  // callers use o.returned for that.
  EXPECT_EQ(status, 0);
  std::ifstream f("solve.LIS");
  std::stringstream s;
  s << f.rdbuf();
  o.listing = s.str();
  // Restores the process-wide working directory for the next case, after solve.LIS has been read
  // by its relative name.
  fs::current_path(old);
  return o;
}

// Many entries come in pairs that differ in one item, so that the pair pins down the exact
// condition. A change to one check in the reader should move only the entries that belong to it.
TEST(SolveInput, OptionCombinations) {
  struct Case {
    const char* name;
    const char* items;
    const char* expected;  // empty: the input passes
  };
  // Limits are tested on both sides: a Tukey window of 1 passes and 1.0001 stops. Stream function
  // waves count for 7 and -7 alike, but for wave files the sign matters: 8 passes and -8 stops,
  // while -9 passes. Free-surface option 6 with wave model 3 passes when ILIN = 0 and stops when
  // ILIN = 1. With TMAX = 100, a motion start of 150 lies after the end of the run. With NOMEGA =
  // 2 and a single PERIOD, the second component has no period, and the message names component 2.
  const Case cases[] = {
      {"stream_deep", "IWAVE_MODEL = 7, ILIN = 1",
       "ERROR: Stream function not allowed in infinite water depth.\n"
       "       Please modify the water depth for example through Extra Parameter.\n"
       "       Airy wave or Stokes 5 wave is suggested for deep water.\n"
       "        The current wave option is: iwave_model=           7\n"},
      {"stream_deep_neg", "IWAVE_MODEL = -7, ILIN = 1", "iwave_model=          -7\n"},
      {"stream_ok", "IWAVE_MODEL = 7, SEA_DEPTH = 50, NOMEGA = 1, PERIOD = 8, ILIN = 1", ""},
      {"stream_two", "IWAVE_MODEL = 7, SEA_DEPTH = 50, NOMEGA = 2, PERIOD = 8, 9, ILIN = 1",
       "ERROR: Only a single wave for this wave model (Stream Function) is allowed."},
      {"stream_linear", "IWAVE_MODEL = 7, SEA_DEPTH = 50, ILIN = 0",
       "ERROR: Only nonlinear option is allowed for this wave model (Stream Function)."},
      {"fs6_reset", "ILIN = 0, ILIN_SURF = 6, IWAVE_MODEL = 3", ""},
      {"fs6", "ILIN = 1, ILIN_SURF = 6, IWAVE_MODEL = 3",
       "ERROR: Only Stream Function is allowed for this free surface condition.\n"
       "        The current wave model is: iwave_model=           3\n"
       "        The current fs condition is: ilin_surf=           6\n"},
      {"fs5_ok", "ILIN = 1, ILIN_SURF = 5, IWAVE_MODEL = 6", ""},
      {"fs5", "ILIN = 1, ILIN_SURF = 5, IWAVE_MODEL = -5", "free surface condition."},
      {"drift_ok", "INFWADD = 1, NOMEGA = 1, PERIOD = 8, IWAVE_MODEL = -3", ""},
      {"drift_model", "INFWADD = 1, NOMEGA = 1, PERIOD = 8, IWAVE_MODEL = 4",
       "\nERROR: drift force computation only can be\n       applied with airy wave model!\n"},
      {"drift_nonlinear", "INFWADD = 1, ILIN = 3", "ERROR: nonlinear option cannot run"},
      {"seastate", "HS = -1", "ERROR: Seastate information such as Hs or Tp should be larger than zero."},
      {"tukey_ok", "R_TUKEY_WINDOW = 1", ""},
      {"tukey", "R_TUKEY_WINDOW = 1.0001", "\nERROR: Parameter of r_tukey_window needs to be within [0,1]\n"},
      {"sea_ok", "IVANTORSEA_FILE = 'waves.SEA', IWAVE_MODEL = 3", ""},
      {"sea_lower", "IVANTORSEA_FILE = 'waves.sea', IWAVE_MODEL = 3", "should have a file extension of SEA."},
      {"sea_short", "IVANTORSEA_FILE = 'SE', IWAVE_MODEL = 3", "should have a file extension of SEA."},
      {"wavefile_8", "IWAVE_MODEL = 8, IWAVE_FILE = 'w.dat'", ""},
      {"wavefile_-8", "IWAVE_MODEL = -8, IWAVE_FILE = 'w.dat'",
       "ERROR: Only airy wave, iwave_model=3, is allowed \n       if user specified wave components.\n"},
      {"wavefile_-9", "IWAVE_MODEL = -9, IWAVE_FILE = 'w.dat'", ""},
      // the linear components, the directional systems, the Stokes waves and the extreme wave
      // read IWAVE_FILE themselves, but no elevation record
      {"wavefile_1", "IWAVE_MODEL = 1, IWAVE_FILE = 'w.dat'", ""},
      {"wavefile_2", "IWAVE_MODEL = 2, IWAVE_FILE = 'w.dat'", ""},
      {"elevation_record_2", "IWAVE_MODEL = 2, IWAVELEV_FILE = 'e.dat'",
       "ERROR: Only airy wave, iwave_model=3, is allowed \n       if user specified wave elevation.\n"},
      {"wavefile_4", "IWAVE_MODEL = 4, IWAVE_FILE = 'w.dat'", ""},
      {"wavefile_5", "IWAVE_MODEL = 5, IWAVE_FILE = 'w.dat'", ""},
      {"wavefile_-5", "IWAVE_MODEL = -5, IWAVE_FILE = 'w.dat'", ""},
      {"wavefile_6", "IWAVE_MODEL = 6, IWAVE_FILE = 'w.dat'", ""},
      {"wavefile_-4", "IWAVE_MODEL = -4, IWAVE_FILE = 'w.dat'",
       "ERROR: Only airy wave, iwave_model=3, is allowed \n       if user specified wave components.\n"},
      {"wavefile_-6", "IWAVE_MODEL = -6, IWAVE_FILE = 'w.dat'", "if user specified wave components."},
      {"elevation_record_5", "IWAVE_MODEL = 5, IWAVELEV_FILE = 'e.dat'",
       "ERROR: Only airy wave, iwave_model=3, is allowed \n       if user specified wave elevation.\n"},
      {"elev_pair_ok", "IWAVE_MODEL = 3, IWAVELEV_FILE = 'a', IWAVELEVTAVI_FILE = 'b'", ""},
      {"pair", "IWAVE_MODEL = 3, IWAVE_FILE = 'a', IWAVELEV_FILE = 'b'",
       "ERROR: User specified wave components can not be used \n"},
      {"faux_pair", "FILE_FAUX_VANTOR = 'a', FILE_FAUX_TAVI = 'b'",
       "ERROR: User specified Tavi auxiliary forces can not be prescribed \n"
       "       at the same time with Vantor prescribed auxiliary forces.\n"},
      {"pmot_no_times", "FILEPMOT = 'm.dat'", "ERROR: Neither the starting time nor the ending time"},
      {"pmot_no_file", "TPRESCRIBE = 20", "ERROR: The name of prescribed motion files has not been given yet."},
      {"pmot_start_late", "FILEPMOT = 'm.dat', TPRESCRIBE_START = 150, TPRESCRIBE = 200",
       "ERROR: The specified starting time of prescribed motion is longer than the "},
      {"pmot_start_negative", "FILEPMOT = 'm.dat', TPRESCRIBE_START = -0.5, TPRESCRIBE = -1",
       "TPRESCRIBE_START must not be negative with a prescribed-motion file; it is"},
      {"pmot_start_negative_tavi", "FILEPMOT_TAVI = 'm.dat', TPRESCRIBE_START = -2, TPRESCRIBE = 0",
       "TPRESCRIBE_START must not be negative with a prescribed-motion file; it is"},
      {"pmot_start_zero", "FILEPMOT = 'm.dat', TPRESCRIBE_START = 0, TPRESCRIBE = 20", ""},
      {"nstep_output_0", "NSTEP_OUTPUT = 0", "NSTEP_OUTPUT must be 1 or more; it is           0"},
      {"nstep_output_neg", "NSTEP_OUTPUT = -3", "NSTEP_OUTPUT must be 1 or more; it is          -3"},
      {"nstep_output_1", "NSTEP_OUTPUT = 1", ""},
      {"grav", "GRAV = 0", "GRAV must be given and positive"},
      {"period", "NOMEGA = 2, PERIOD = 8", "PERIOD must be given and non-zero for wave component           2"},
      {"istart", "ISTART = 2", "ISTART must be 0 (new run) or 1 (restart); it is           2"},
      {"ifsbc_4", "IFSBC = 4", ""},
      {"ifsbc_none", "IFSBC = -1", ""},
      {"ifsbc_5", "IFSBC = 5", "IFSBC must be 4 or less (0 or less: no base flow); it is           5"},
      // slamming at any length scale: the section files are in the panel model's unit
      {"slam_scaled", "FILE_SLAM = 'cs/2dbem001.cs', ALENGTH = 2, ILIN = 3", ""},
      {"slam_dump_scaled", "FILE_SLAM = 'Dump', ALENGTH = 0.5, ILIN = 3", ""},
      {"slam_unscaled", "FILE_SLAM = 'cs/2dbem001.cs', ALENGTH = 1, ILIN = 3", ""},
      {"slam_nocalc_scaled", "FILE_SLAM = 'DumpNoCalc', ALENGTH = 2, ILIN = 3", ""},
      {"slam_off_scaled", "FILE_SLAM = '0', ALENGTH = 2, ILIN = 3", ""},
      // without ILIN = 3 the pressures refuse slamming with their own message
      {"slam_scaled_linear", "FILE_SLAM = 'cs/2dbem001.cs', ALENGTH = 2, ILIN = 0", ""},
  };
  for (const Case& c : cases) {
    // Each case gets a folder of its own, named after it, so the names in the table must be unique
    // and valid as folder names.
    Outcome o = solve_input(c.name, c.items);
    // An entry without expected text is one that must pass.
    const bool passes = std::string(c.expected).empty();
    // Checked for both kinds of entry: a valid input must come back, and a refused one must not.
    EXPECT_EQ(o.returned, passes) << c.name << "\n" << o.listing;
    if (!passes) {
      // Only a part of the listing has to match. That lets one entry test the full message and its
      // twin just the line that differs, as stream_deep and stream_deep_neg do.
      EXPECT_NE(o.listing.find(c.expected), std::string::npos) << c.name << "\n" << o.listing;
    }
  }
}

// Values that no run can take: a NaN or an infinity (also a number beyond the single-precision
// range) in any real item, a negative component count, a heading of no meaning. Each is
// refused on the listing with the item named, before any arithmetic with it.
TEST(SolveInput, NonFiniteAndMeaninglessValuesAreRefusedNamingTheItem) {
  struct Case {
    const char* name;
    const char* items;
    const char* expected;  // empty: the input passes
  };
  // A single-precision number ends near 3.4e38, so 1e39 is read as infinity and must be reported
  // as +Infinity; -1e40 becomes -Infinity. Headings are accepted up to and including 720 degrees
  // either way, and 721 is refused. Headings beyond the number of components are not judged: with
  // NOMEGA = 1 the second value of 1e30 passes, whereas 1e30 as the first one stops. A component
  // count of 0 is valid and -1 is not.
  const Case cases[] = {
      {"tstep_nan", "TSTEP = NaN", "       TSTEP = NaN\n       every real input item must be a finite number"},
      {"tstep_inf", "TSTEP = Inf", "TSTEP = +Infinity"},
      {"tstep_1e39", "TSTEP = 1e39", "TSTEP = +Infinity"},
      {"tmax_minus_inf", "TMAX = -Inf", "TMAX = -Infinity"},
      {"ampltd_nan", "NOMEGA = 1, PERIOD = 8, AMPLTD(1) = NaN", "AMPLTD(1) = NaN"},
      {"ampltd_1e39", "NOMEGA = 2, PERIOD = 8, 9, AMPLTD = 1, 1e39", "AMPLTD(2) = +Infinity"},
      {"period_inf", "NOMEGA = 1, PERIOD = Inf", "PERIOD(1) = +Infinity"},
      {"period_nan", "NOMEGA = 1, PERIOD = NaN", "PERIOD(1) = NaN"},
      {"mass_1e39", "MASS = 1e39", "MASS = +Infinity"},
      {"mass_nan", "MASS = NaN", "MASS = NaN"},
      {"xcg_inf", "XCG = -1e40", "XCG = -Infinity"},
      {"rgyr_nan", "RGYR_Y = NaN", "RGYR_Y = NaN"},
      {"alength_inf", "ALENGTH = Inf", "ALENGTH = +Infinity"},
      {"grav_nan", "GRAV = NaN", "GRAV = NaN"},
      {"density_inf", "DENSITY = Inf", "DENSITY = +Infinity"},
      {"beta_nan", "NOMEGA = 1, PERIOD = 8, BETA = NaN", "BETA(1) = NaN"},
      {"phase_inf", "NOMEGA = 1, PERIOD = 8, PHASE = -Inf", "PHASE(1) = -Infinity"},
      {"speedx_nan", "SPEEDX = NaN", "SPEEDX = NaN"},
      {"sdis0_inf", "SDIS0(3) = Inf", "SDIS0(3) = +Infinity"},
      {"beta_1e30", "NOMEGA = 1, PERIOD = 8, BETA = 1e30", "BETA(1), a wave heading in degrees, must lie between"},
      {"beta_721", "NOMEGA = 2, PERIOD = 8, 9, BETA = 180, -721", "BETA(2), a wave heading in degrees"},
      {"beta_720", "NOMEGA = 2, PERIOD = 8, 9, BETA = 720, -720", ""},
      {"beta_unused", "NOMEGA = 1, PERIOD = 8, BETA = 180, 1e30", ""},
      {"nomega_neg", "NOMEGA = -1", "NOMEGA, the number of wave components, must be 0 or more; it is          -1"},
      {"nomega_0", "NOMEGA = 0", ""},
  };
  for (const Case& c : cases) {
    // Attaches the case name to every failure in this round, including those raised inside
    // solve_input, which doesn't print it itself.
    SCOPED_TRACE(c.name);
    Outcome o = solve_input(c.name, c.items);
    const bool passes = std::string(c.expected).empty();
    EXPECT_EQ(o.returned, passes) << o.listing;
    if (!passes) {
      EXPECT_NE(o.listing.find(c.expected), std::string::npos) << o.listing;
      // Besides the item, the heading must name the routine, so the refusal is known to come from
      // this reader and not from a later use of the value.
      EXPECT_NE(o.listing.find("ERROR: Error detected in GET_INPUT_SOLVE"), std::string::npos) << o.listing;
    }
  }
}

// Some windows are repaired instead of refused. The end time decides for a negative start: with an
// end of 20 the start of -5 is moved to 0 under a warning, while the table above shows that a
// negative start with an end of 0 or -1 stops the run.
TEST(SolveInput, PrescribedMotionWindowIsCorrected) {
  Outcome a = solve_input("ts_negative", "FILEPMOT = 'm.dat', TPRESCRIBE_START = -5, TPRESCRIBE = 20");
  ASSERT_TRUE(a.returned) << a.listing;
  EXPECT_EQ(a.inp->TPRESCRIBE_START, 0.0f);
  EXPECT_EQ(a.inp->TPRESCRIBE, 20.0f);
  // The text must match the reader's message letter by letter, including its spelling.
  EXPECT_NE(a.listing.find("WARNING: The specified starting time of prescribed motiont is smaller \n"),
            std::string::npos);
  Outcome b = solve_input("tp_long", "FILEPMOT = 'm.dat', TPRESCRIBE_START = 10, TPRESCRIBE = 500");
  ASSERT_TRUE(b.returned) << b.listing;
  // An end of 500 lies beyond TMAX = 100 from the base items and is cut back to it.
  EXPECT_EQ(b.inp->TPRESCRIBE, 100.0f);
}

// Items given in the namelist can be replaced by the mass file or by other items. The first run
// shows this with a mass file, the second shows the same radius surviving without one, and the
// third shows a mass file that cannot be opened.
TEST(SolveInput, MassFileShearHeightsAndSwitches) {
  // XLOAD1 holds two x, y, z triples, (10, 0, 1.5) and (20, 0, 2.5). The notation 9*1 is a repeat
  // count: nine values of 1.
  Outcome o = solve_input("mass", "RGYR_X = 7, USE_DLL = T, FILLD = '0', IRUD = 1, IJET = 2",
                          "&MASS_INP NLOAD1 = 2, XLOAD1 = 10, 0, 1.5, 20, 0, 2.5, ILOUT = 9*1 /\n");
  ASSERT_TRUE(o.returned) << o.listing;
  const KelvoInp& in = *o.inp;
  // The shear height of a section is the z of its triple, 1.5 for the first and 2.5 for the
  // second.
  EXPECT_EQ(in.ZSHEAR1(1), 1.5f);
  EXPECT_EQ(in.ZSHEAR1(2), 2.5f);
  EXPECT_EQ(in.ILOUT(1), 0);  // FILLD = "0" clears what the mass file set
  // Was given as T, so the reader must have switched it off again.
  EXPECT_FALSE(in.USE_DLL);
  // IRUD = 1 together with IJET = 2 comes back as 3.
  EXPECT_EQ(in.IRUD, 3);
  EXPECT_EQ(o.gyration(1), 0.0f);  // cleared by the mass reader

  Outcome n = solve_input("nomass", "RGYR_X = 7, MOM_XZ = 2");
  ASSERT_TRUE(n.returned);
  // With no mass file read, RGYR_X = 7 reaches element 1 and MOM_XZ = 2 reaches element 4; element
  // 5 was not given and stays 0.
  EXPECT_EQ(n.gyration(1), 7.0f);
  EXPECT_EQ(n.gyration(4), 2.0f);
  EXPECT_EQ(n.gyration(5), 0.0f);

  // LOUTGLO true by default needs a readable mass file
  Outcome missing = solve_input("missing_mass", "LOUTGLO = T, FILE_MASS = 'none.mass'");
  EXPECT_FALSE(missing.returned);
  EXPECT_NE(missing.listing.find("Not able to open mass file: none.mass"), std::string::npos) << missing.listing;
}
}  // namespace
