// One short whole run of the solver program per option of its input, on the shipped Wigley hull
// (coarse mesh) meshed and set up in the case's folder: the program exits with 0, its listing
// ends with FINISHED: SUCCESS, the files the option writes are there and every number in them is
// finite, and where the option has one, a physical check of what it computed.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/tests/scratch_files.hpp"
#include "solver/core/tests/program_runner.hpp"
#include "solver/core/tests/text_rows.hpp"

namespace kelvo::solver::test {
namespace {

namespace fs = std::filesystem;
using fio::test_support::slurp;
using fio::test_support::spit;

using Rows = std::vector<std::vector<double>>;



// A file the run wrote: present and not empty; a text file holds no token that reads as a
// number other than a finite one ("NaN", "Infinity" and overflowed fields "****" included).
void expect_finite_file(const std::string& file) {
  SCOPED_TRACE(file);
  ASSERT_TRUE(fs::exists(file)) << "the run left no " << file;
  ASSERT_GT(fs::file_size(file), 0u);
  const std::string text = slurp(file);
  const bool binary = text.find('\0') != std::string::npos;
  if (binary) return;
  std::istringstream s(text);
  int numbers = 0;
  for (std::string token; s >> token;) {
    std::string low;
    for (char c : token) low += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::size_t sign = (low[0] == '+' || low[0] == '-') ? 1 : 0;
    const std::string word = low.substr(sign);
    const bool named = word == "nan" || word == "inf" || word == "infinity";
    EXPECT_FALSE(named) << "a value that is not finite: " << token;
    EXPECT_NE(token.find_first_not_of('*'), std::string::npos) << "an overflowed field: " << token;
    char* end = nullptr;
    const double v = std::strtod(token.c_str(), &end);
    if (!named && end != token.c_str() && *end == '\0') {
      ++numbers;
      EXPECT_TRUE(std::isfinite(v)) << token;
    }
  }
  EXPECT_GT(numbers, 0) << "a result file holds numbers";
}

// The largest |value| of a column of a series file from time t0 on.
double largest(const Rows& rows, std::size_t column, double t0 = 0) {
  double m = 0;
  for (const auto& r : rows)
    if (r.size() > column && r[0] >= t0) m = std::max(m, std::fabs(r[column]));
  return m;
}

// A held hull in calm water keeps its force: every row of the force series equals the first.
void force_kept(const std::string& file) {
  const Rows f = number_rows(file);
  ASSERT_GE(f.size(), 2u);
  for (const auto& r : f)
    for (std::size_t c = 1; c < r.size() && c < f[0].size(); ++c)
      EXPECT_NEAR(r[c], f[0][c], 1e-5 * std::fabs(f[0][c]) + 1e-2) << "t = " << r[0] << " column " << c;
}

// A head wave of amplitude a moves the hull: heave and pitch leave rest, the antisymmetric
// motions stay at rest, and the wave column of the motion series reaches the amplitude (the crest
// of a nonlinear wave a little above it).
void head_wave_moves(double a) {
  const Rows m = number_rows("wigley_mot");
  ASSERT_GE(m.size(), 10u);
  EXPECT_GT(largest(m, 3), 1e-3 * a) << "heave";
  EXPECT_GT(largest(m, 5), 1e-4 * a) << "pitch";
  for (std::size_t c : {2u, 4u, 6u}) EXPECT_LT(largest(m, c), 1e-3) << "column " << c;
  EXPECT_LE(largest(m, 7), a * 1.05) << "the wave elevation (a nonlinear crest a little higher)";
  EXPECT_GT(largest(m, 7), 0.5 * a) << "the wave elevation";
}

struct OptionCase {
  std::string name;
  std::string setup;     // replaces "SPEEDX = 0.0" of the set-up input; empty: as shipped
  std::string items;     // solver items added to the example's input
  std::string tmax;      // TMAX of the (first) run
  std::vector<std::string> files;  // files the run writes besides the listing
  std::string restart;   // not empty: a second run with ISTART = 1 to this TMAX
  std::string before;    // not empty: the items of a run before, writing its motions to pm.mot
  std::function<void()> check;  // the physical check, run in the case's folder
};

std::ostream& operator<<(std::ostream& o, const OptionCase& c) { return o << c.name; }

const std::string kOff = "INFWADD = 1, NOFFUDF = 3, XOFF = 0.0, 10.0, -30.0,\n YOFF = 20.0, -15.0, 8.0, ZOFF = -13.75, -6.25, -5.75";
const std::string kWave = "IWAVE_MODEL = 3, AMPLTD(1) = 0.5";
// the set-up of the off-body points and of the control surface around the hull
const std::string kOffSetup = "SPEEDX = 0.0, " + kOff + ",\n CSDIMFACTOR = 1.5, 1.8, 1.5, 1.2";
const std::vector<std::string> kSeries = {"wigley_frc", "wigley_mot", "wigley_mot_vel", "wigley_mot_acc",
                                          "wigley.par", "wigley.par.restar"};
const std::string kHeld = "MFFB = 6*0, AMPLTD(1) = 0.0";

std::vector<OptionCase> option_cases() {
  auto held = [] { force_kept("wigley_frc"); };
  auto moves = [] { head_wave_moves(0.5); };
  std::vector<OptionCase> v = {
      // the body condition
      {"Linear", "", kWave, "4.0", {}, "", "", moves},
      {"BodyExact", "", "ILIN = 3, " + kWave, "4.0", {}, "", "", moves},
      {"BodyExactDryPart", "", "ILIN = 3, FILE_DRYGEO = 'wigley_dry.geo', DRY_PRESS = 1, " + kWave, "4.0", {}, "", "",
       moves},
      // the steady flow
      {"SteadyFlow0", "", "IFSBC = 0, " + kHeld, "0.5", {}, "", "", held},
      {"SteadyFlow1", "", "IFSBC = 1, " + kHeld, "0.5", {}, "", "", held},
      {"SteadyFlow2", "", "IFSBC = 2, " + kHeld, "0.5", {}, "", "", held},
      {"SteadyFlow3AtSpeed", "SPEEDX = 5.0, IFSBC = 3", "SPEEDX = 5.0, IFSBC = 3, " + kHeld, "0.5", {}, "", "", held},
      {"SteadyFlow4", "", "IFSBC = 4, MSTEADY = 0, " + kHeld, "0.5", {}, "", "", held},
      // the free-surface conditions
      {"FreeSurface1", "", "ILIN = 3, ILIN_SURF = 1, " + kWave, "1.0", {}, "", "", {}},
      {"FreeSurface2", "", "ILIN = 3, ILIN_SURF = 2, " + kWave, "1.0", {}, "", "", {}},
      {"FreeSurface3", "", "ILIN = 3, ILIN_SURF = 3, " + kWave, "1.0", {}, "", "", {}},
      {"FreeSurface4", "", "ILIN = 3, ILIN_SURF = 4, " + kWave, "1.0", {}, "", "", {}},
      {"FreeSurface5StreamWave", "", "ILIN = 3, ILIN_SURF = 5, IWAVE_MODEL = 7, AMPLTD(1) = 1.0, SEA_DEPTH = 50.0",
       "1.0", {}, "", "", {}},
      {"FreeSurface6StreamWave", "", "ILIN = 3, ILIN_SURF = 6, IWAVE_MODEL = 7, AMPLTD(1) = 1.0, SEA_DEPTH = 50.0",
       "1.0", {}, "", "", {}},
      // the wave models the inputs can feed without wave files
      {"WaveComponents", "", "IWAVE_MODEL = 0, AMPLTD(1) = 0.5", "4.0", {}, "", "", moves},
      {"WaveModel1", "", "IWAVE_MODEL = 1, AMPLTD(1) = 0.5", "4.0", {}, "", "", moves},
      {"WaveModel3", "", "IWAVE_MODEL = 3, AMPLTD(1) = 0.5", "4.0", {}, "", "", moves},
      {"WaveModel4", "", "IWAVE_MODEL = 4, AMPLTD(1) = 0.5", "4.0", {}, "", "", moves},
      {"WaveModel5", "", "IWAVE_MODEL = 5, AMPLTD(1) = 0.5", "4.0", {}, "", "", moves},
      {"WaveModel7", "", "ILIN = 3, IWAVE_MODEL = 7, AMPLTD(1) = 0.5, SEA_DEPTH = 50.0", "4.0", {}, "", "", moves},
      // restarts
      {"RestartLinear", "", kWave, "1.0", {}, "2.0", "", {}},
      {"RestartBodyExact", "", "ILIN = 3, " + kWave, "1.0", {}, "2.0", "", {}},
      {"RestartAutopilot", "",
       "IRUD = 1, RUD_CL(1) = 2.0, RUD_AR(1) = 10.0, RUD_U(1) = 1.0, RUD_XR(1) = -50.0, RUD_ZR(1) = -3.0, "
       "MODE_PILOT = 2, " + kWave,
       "1.0", {}, "2.0", "", {}},
      {"RestartOffBodyPoints", kOffSetup, kOff + ", MSTEADY = 0, IFORM = 0, " + kWave, "1.0", {"wigley.off"}, "2.0",
       "", {}},
      // output files
      {"RelativeMotions", "",
       "FILEREL = 'rel', NREL = 2, XREL(1) = 40.0, YREL(1) = 6.0, XREL(2) = -40.0, YREL(2) = 6.0, " + kWave, "1.0",
       {"rel"}, "", "", {}},
      {"WaveProbes", "", "FILEWEL = 'wel', NWEL = 2, XWEL(1) = 60.0, YWEL(1) = 10.0, XWEL(2) = 0.0, YWEL(2) = 20.0, " +
                             kWave, "1.0", {"wel"}, "", "", {}},
      {"SelectedPressures", "",
       "IFORM = 0, FILEPRESS = 'press', NPRESS = 1, XPRESS(1) = 0.0, YPRESS(1) = 5.0, ZPRESS(1) = -3.0, "
       "TDPRS1 = 0.0, TDPRS2 = 100.0, " + kWave,
       "1.0", {"press", "press2"}, "", "", {}},
      {"PanelPressures", "", "FILEPR = 'pan', " + kWave, "1.0", {"pan", "pan_geo"}, "", "", {}},
      {"PointForces", "", "FILEPF = 'pf', " + kWave, "1.0", {"pf"}, "", "", {}},
      {"SectionLoads", "", "FILLD = 'ld', NLOAD1 = 3, ILOUT(1) = 1, " + kWave, "1.0", {"ld_x_total.ld"}, "", "", {}},
      {"BandedFreeSurface", "", "SPLINES = F, " + kWave, "1.0", {}, "", "", {}},
      {"ViewerAnimation", "", "FILEWP = 'anim', " + kWave, "1.0", {"anim.vtf"}, "", "", {}},
      {"SectionLoadsInTheViewer", "", "FILLD = 'ld', NLOAD1 = 3, ILOUT(1) = 1, FILEWP = 'anim', " + kWave, "1.0",
       {"ld_x_total.ld", "anim.vtf"}, "", "", {}},
      {"SideWaveProfiles", "", "SPACING = 0.05, Y_DIS = 0.1, " + kWave, "1.0",
       {"side_wave_profile1", "side_wave_profile2", "side_wave_profile3", "side_wave_profile4", "side_wave_profile5"},
       "", "", {}},
      {"TextAnimation", "", "FILEWP = 'anim', ANIMTYPE = 'byu', " + kWave, "1.0",
       {"anim.vtf_totwave.vec", "anim.vtf_incwave.vec", "anim.vtf_totpres.scl", "anim.vtf_rigidmt.tra"}, "", "", {}},
      // deck points without the green-water model: no water on deck, so zero pressure and height,
      // at the points as given (metres; nothing snaps them to deck cells)
      {"DeckPressuresWithoutGreenWater", "",
       "IFORM = 0, FILEPRESS_GRN = 'deck', NPRESS_GRN = 1, XPRESS_GRN(1) = 5.0, YPRESS_GRN(1) = 2.0, "
       "ZPRESS_GRN(1) = 10.0, " + kWave,
       "1.0", {"deck"}, "", "", [] {
         const Rows d = number_rows("deck");
         ASSERT_GE(d.size(), 10u);
         for (const auto& r : d) {
           ASSERT_EQ(r.size(), 6u);
           EXPECT_FLOAT_EQ(r[1], 5.0) << "t = " << r[0];
           EXPECT_FLOAT_EQ(r[2], 2.0) << "t = " << r[0];
           EXPECT_FLOAT_EQ(r[3], 10.0) << "t = " << r[0];
           EXPECT_EQ(r[4], 0.0) << "t = " << r[0];
           EXPECT_EQ(r[5], 0.0) << "t = " << r[0];
         }
       }},
      {"PanelData", "", "FILE_PANDAT = 'pandat', " + kWave, "1.0", {"pandat"}, "", "", {}},
      {"Accelerations", "", "FILEACCEL = 'acc', NACCEL = 1, XACCEL(1) = 10.0, YACCEL(1) = 0.0, ZACCEL(1) = 5.0, " + kWave,
       "1.0", {"acc"}, "", "", {}},
      {"ForceKinds", "", "DETFRC = 'det', IFOUT(1) = 1, " + kWave, "1.0", {"det_inertia.frc", "det_hstat.frc"}, "", "",
       {}},
      {"WaterlineAndDrift", "", "FILE_WLDAT = 'wl', FILEDRF = 'drf', DETFRC = 'det', IFOUT(39) = 1, " + kWave, "1.0",
       {"wl", "drf", "det_wline.frc"}, "", "", {}},
      {"WaveAddedResistance", kOffSetup, kOff + ", MSTEADY = 0, IFORM = 0, " + kWave, "1.0",
       {"wigley.off", "wigley_frc_wadd"}, "", "", {}},
      // devices and motions
      {"OffBodyPoints", kOffSetup, kOff + ", MSTEADY = 0, IFORM = 0, " + kWave, "1.0", {"wigley.off"}, "", "", {}},
      {"Autopilot", "",
       "IRUD = 1, RUD_CL(1) = 2.0, RUD_AR(1) = 10.0, RUD_U(1) = 1.0, RUD_XR(1) = -50.0, RUD_ZR(1) = -3.0, "
       "MODE_PILOT = 2, " + kWave,
       "1.0", {}, "", "", {}},
      {"HullFinRegulators", "", "FILE_REG = 'reg.dat', " + kWave, "1.0", {"fins.iv"}, "", "", {}},
      {"PrescribedMotions", "", "FILEPMOT = 'pm', TPRESCRIBE = 1.0", "1.0", {}, "", kWave, {}},
      {"Manoeuvring", "SPEEDX = 5.0", "SPEEDX = 5.0, MANOEUVRE = T, NSTATION_MAN = 10, KFILTER = 10, " + kWave, "1.0",
       {}, "", "", {}},
  };
  for (int mode = 1; mode <= 6; ++mode)
    v.push_back({"ForcedMode" + std::to_string(mode), "", "MODE = " + std::to_string(mode), "1.0", {}, "", "", [mode] {
                   // the forced mode moves, the others stay at rest
                   const Rows m = number_rows("wigley_mot");
                   EXPECT_GT(largest(m, static_cast<std::size_t>(mode)), 0.0) << "mode " << mode;
                   for (int k = 1; k <= 6; ++k) {
                     if (k == mode) continue;
                     EXPECT_EQ(largest(m, static_cast<std::size_t>(k)), 0.0) << "mode " << k;
                   }
                 }});
  return v;
}

class SolveOption : public fio::test_support::InCaseDir, public ::testing::WithParamInterface<OptionCase> {};

int solve(const std::string& input) { return run_program(KELVO_SOLVE_PROGRAM, {"/INPUT=" + input}); }

// The run's listing ends with FINISHED: SUCCESS.
void expect_success(const std::string& listing) {
  std::vector<std::string> lines;
  std::ifstream in(listing);
  for (std::string l; std::getline(in, l);)
    if (l.find_first_not_of(' ') != std::string::npos) lines.push_back(l);
  ASSERT_FALSE(lines.empty()) << listing;
  EXPECT_EQ(lines.back(), " FINISHED: SUCCESS") << slurp(listing);
}

TEST_P(SolveOption, RunsToItsEnd) {
  const OptionCase& c = GetParam();
  const fs::path ex = fs::path(KELVO_SOURCE_DIR) / "examples" / "wigley" / "input";
  fs::copy_file(ex / "wigley.pln", "wigley.pln");
  spit("defaults.inp", replaced(replaced(slurp(ex / "defaults.inp"), "NBX = 40", "NBX = 10"), "NBZ = 12", "NBZ = 5"));
  std::string setup = slurp(ex / "setup.inp");
  if (!c.setup.empty()) setup = replaced(setup, "SPEEDX = 0.0", c.setup);
  spit("setup.inp", setup);
  const ChainStatus chain = mesh_and_set_up(".", KELVO_MESH_PROGRAM, KELVO_SETUP_PROGRAM);
  ASSERT_EQ(chain.mesh, 0);
  ASSERT_EQ(chain.setup, 0) << slurp("setup.LIS");
  spit("reg.dat",
       "Hull fins on both sides\n1 0\nfins.iv\n451 2 13\n"
       "0 5 -3 0 5 -3.5 1 1 0 0 0 1 0\n1\n59\n"
       "0 -5 -3 0 -5 -3.5 1 1 0 0 0 1 0\n1\n59\n");

  const std::string shipped = slurp(ex / "solve.inp");
  auto input = [&](const std::string& tmax, const std::string& items) {
    std::string s = replaced(shipped, "TMAX = 20.0", "TMAX = " + tmax);
    // the items replace the shipped ones they name (the speed of the run)
    std::string extra = items;
    if (extra.find("SPEEDX = ") != std::string::npos) {
      const std::size_t at = extra.find("SPEEDX = ");
      const std::size_t end = extra.find(',', at);
      s = replaced(s, "SPEEDX = 0.0", extra.substr(at, end - at));
      extra.erase(at, end - at + 1);
    }
    return replaced(s, "SHIPPAR", extra + ",\n SHIPPAR");
  };
  if (!c.before.empty()) {
    spit("before.inp", replaced(input(c.tmax, c.before), "FILEMOT = 'wigley_mot'", "FILEMOT = 'pm.mot'"));
    ASSERT_EQ(solve("before"), 0) << slurp("before.LIS");
  }
  spit("run.inp", input(c.tmax, c.items));
  ASSERT_EQ(solve("run"), 0) << slurp("run.LIS");
  expect_success("run.LIS");
  if (HasFailure()) return;
  if (!c.restart.empty()) {
    spit("again.inp", input(c.restart, c.items + ", ISTART = 1"));
    ASSERT_EQ(solve("again"), 0) << slurp("again.LIS");
    expect_success("again.LIS");
    EXPECT_NE(slurp("again.LIS").find("Restart after time step no."), std::string::npos);
    // the series go on from the restart step to the end of the second run
    const Rows m = number_rows("wigley_mot");
    ASSERT_FALSE(m.empty());
    EXPECT_NEAR(m.back()[0], std::stod(c.restart), 1e-4);
    for (std::size_t k = 1; k < m.size(); ++k) EXPECT_GT(m[k][0], m[k - 1][0]) << "the time column goes on";
  }
  for (const std::string& f : kSeries) expect_finite_file(f);
  for (const std::string& f : c.files) expect_finite_file(f);
  if (c.check) c.check();
}

INSTANTIATE_TEST_SUITE_P(Options, SolveOption, ::testing::ValuesIn(option_cases()),
                         [](const ::testing::TestParamInfo<OptionCase>& i) { return i.param.name; });

}  // namespace
}  // namespace kelvo::solver::test
