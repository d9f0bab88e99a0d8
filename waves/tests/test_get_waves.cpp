// The wave set-up: the refused inputs with their listing lines, calm water, the object built
// for models 1 to 3, and the set-ups of models 4 to 9 through their registrations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/tests/run_helpers.hpp"
#include "waves/get_waves.hpp"
#include "waves/iwave_messages.hpp"
#include "waves/tests/wave_run.hpp"
#include "waves/wave_airy.hpp"

namespace w = kelvo::waves;
using kelvo::input::testing::run_case;
using wave_run::Line;

namespace {

// One refused set-up. A file name of "0" stands for no file, and lines holds what the listing must
// show.
struct Refusal {
  const char* name;
  int model;
  float depth;
  int nomega;
  std::string iwave_file = "0", iwavelev = "0", tavi = "0", vantor = "0";
  std::vector<Line> lines;
};

std::string num(int m) { return std::to_string(m); }

TEST(GetWaves, RefusedInputsWriteTheirLinesAndStop) {
  // The cases fix the order of the checks as well as their texts. Models -2 and -1 are refused as
  // unknown, whereas -3 passes that check and fails later for lack of a source: a sea file does
  // not count as one for -3, though it does for 3 (see the end of this test). The elevation record
  // draws the extra warning in the case that names iwave_file too.
  const std::vector<Refusal> cases = {
      {"below_range", -10, -1, 1, "0", "0", "0", "0",
       {{"ERROR: Error detected in GET_WAVES:"}, {"I'm not able to interpret IWAVE_MODEL = ", num(-10)}}},
      {"minus_two", -2, -1, 1, "0", "0", "0", "0",
       {{"ERROR: Error detected in GET_WAVES:"}, {"I'm not able to interpret IWAVE_MODEL = ", num(-2)}}},
      {"minus_one", -1, -1, 1, "0", "0", "0", "0",
       {{"ERROR: Error detected in GET_WAVES:"}, {"I'm not able to interpret IWAVE_MODEL = ", num(-1)}}},
      {"above_range", 10, -1, 1, "0", "0", "0", "0",
       {{"ERROR: Error detected in GET_WAVES:"}, {"I'm not able to interpret IWAVE_MODEL = ", num(10)}}},
      // refused before the systems file (which does not exist) is opened
      {"systems_in_finite_depth", 2, 0.5f, 0, "missing.sys", "0", "0", "0",
       {{"ERROR: for finite water depth,"},
        {"this wave option is not available."},
        {"The current wave option is: iwave_model=", num(2)},
        {"You may use this option: iwave_model=3"},
        {"for arbitrary set of Airy waves"}}},
      {"airy_without_source", 3, -1, 0, "0", "0", "0", "0",
       {{"ERROR: detected in GET_WAVES"},
        {"Inconsistent input:"},
        {"iwave_model=", num(3)},
        {"iwave_file=", "0"},
        {"nomega=", num(0)}}},
      {"series_with_only_a_sea_file", -3, -1, 0, "0", "0", "0", "sea.txt",
       {{"ERROR: detected in GET_WAVES"},
        {"Inconsistent input:"},
        {"iwave_model=", num(-3)},
        {"iwave_file=", "0"},
        {"nomega=", num(0)}}},
      {"stream_with_an_elevation_record", 7, -1, 1, "coef.dat", "record.dat", "0", "0",
       {{"WARNING: iwave_file can be used either for reading stream function data"},
        {"         or user specified wave components. However, reading stream"},
        {"         function data is not a feature officially supported yet."},
        {"         Only airy wave, iwave_model=3, is allowed"},
        {"         if user specified wave elevation."},
        {"         The current wave option is: iwave_model=", num(7)},
        {"ERROR: Only airy wave, iwave_model=3, is allowed"},
        {"       if user specified wave elevation."},
        {"       The current wave option is: iwave_model=", num(7)}}},
      {"stream_with_a_workbench_record", 7, -1, 1, "0", "0", "tavi.dat", "0",
       {{"ERROR: Only airy wave, iwave_model=3, is allowed"},
        {"       if user specified wave elevation from Tavi."},
        {"       The current wave option is: iwave_model=", num(7)}}},
      {"stream_with_a_sea_file", 7, -1, 1, "0", "0", "0", "sea.txt",
       {{"ERROR: Only airy wave, iwave_model=3, is allowed"},
        {"       if user specified Vantor wave components."},
        {"       The current wave option is: iwave_model=", num(7)}}},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    wave_run::Run run;
    run.in->IWAVE_MODEL = c.model;
    run.in->IWAVE_FILE = c.iwave_file, run.in->IWAVELEV_FILE = c.iwavelev;
    run.in->IWAVELEVTAVI_FILE = c.tavi, run.in->IVANTORSEA_FILE = c.vantor;
    // nomega acts as a switch here: above zero, one component is added; at zero the run has none,
    // which the two cases without a source depend on.
    if (c.nomega > 0) run.component(1, 0.8f, 0.01f, 0.0f, 0.0f);
    run.in->SEA_DEPTH = c.depth;
    w::IWave obj;
    auto r = run_case(std::string("refuse_") + c.name, [&] { w::GET_WAVES(run.args(), obj); });
    // Status 0 is a stop by the program itself; a GET_WAVES that returned would give -1, as in the
    // tests below.
    EXPECT_EQ(r.status, 0);
    wave_run::expect_lines(r.listing, c.lines);
    // systems_in_finite_depth names a file that is not there. If the depth were checked after
    // opening it, the listing would complain about the file instead.
    EXPECT_EQ(r.listing.find("does not exist"), std::string::npos) << r.listing;
    // The object must still be in its default state, so a refusal may not leave a half-built model
    // behind.
    EXPECT_EQ(obj.model, 0);
  }
  // accepted by GET_WAVES: the sea-state file alone is a source of model 3, read by its reader
  wave_run::Run run;
  // The source check has to let this run through. The sea file lacks its funit entry, so the stop
  // comes from the reader, told apart from a refusal by status 6 and by its message.
  run.in->IWAVE_MODEL = 3;
  run.in->IVANTORSEA_FILE = "sea.txt";
  w::IWave obj;
  auto r = run_case("refuse_airy_with_only_a_sea_file", [&] { w::GET_WAVES(run.args(), obj); },
                    {{"sea.txt", "components\n0.1 1 0 0\n"}});
  EXPECT_EQ(r.status, 6);
  wave_run::expect_lines(r.listing, {{" Error: funit can not be found in SEA file."}});
}

TEST(GetWaves, CalmWaterStoresModelZeroAndNoArrays) {
  wave_run::Run run;
  run.component(1, 0.8f, 0.01f, 0.0f, 0.0f);
  // The counts are nonzero on purpose: empty arrays afterwards then follow from calm water and not
  // from zero extents.
  run.npts = 40, run.nhalf = 20, run.noff = 3, run.noff_alloc = 6;
  w::IWave obj;
  // Stale values from an earlier use of the object; GET_WAVES has to reset them even when there
  // are no waves.
  obj.model = 3, obj.npts = 5;
  auto r = run_case("calm", [&] { w::GET_WAVES(run.args(), obj); });
  ASSERT_EQ(r.status, -1) << r.listing;
  EXPECT_EQ(obj.model, 0);
  EXPECT_EQ(obj.npts, 0);
  EXPECT_EQ(obj.eta.size(), 0u);
  EXPECT_EQ(obj.vel.size(), 0u);
  // waves_requested looks at the inputs and not at the model. An untouched run asks for no waves;
  // this run does, through its component, although GET_WAVES has just stored model 0 for it.
  EXPECT_FALSE(w::waves_requested(*wave_run::Run().in));
  EXPECT_TRUE(w::waves_requested(*run.in));
  // Pointers to members let one loop set a single file name at a time, so each of the four must
  // count as a request by itself.
  for (std::string kelvo::waves::WaveInputs::*f : {&kelvo::waves::WaveInputs::IWAVE_FILE,
                                                  &kelvo::waves::WaveInputs::IWAVELEV_FILE,
                                                  &kelvo::waves::WaveInputs::IVANTORSEA_FILE,
                                                  &kelvo::waves::WaveInputs::IWAVELEVTAVI_FILE}) {
    wave_run::Run named;
    // The trailing blanks imitate a padded name, which must count like a trimmed one.
    named.in.get()->*f = "waves.dat   ";
    EXPECT_TRUE(w::waves_requested(*named.in));
  }
}

TEST(GetWaves, TheObjectHasTheCountsAndZeroArraysOfItsExtents) {
  struct Case {
    int npts, nhalf, noff, noff_alloc;
  };
  // noff is the count stored, noff_alloc the room reserved. With 30, 14, 3, 6 the object keeps
  // noff = 3, eta has 30 entries, and dphidt and vel have 30 + 6 = 36 points. The last case asks
  // for no points at all and must still return normally.
  for (const Case c : {Case{12, 12, 0, 0}, Case{30, 14, 3, 6}, Case{7, 7, 2, 2}, Case{0, 0, 0, 0}}) {
    SCOPED_TRACE(c.npts);
    wave_run::Run run;
    run.in->IWAVE_MODEL = 3;
    run.component(1, 0.8f, 0.01f, 0.0f, 0.0f);
    run.npts = c.npts, run.nhalf = c.nhalf, run.noff = c.noff, run.noff_alloc = c.noff_alloc;
    w::IWave obj;
    auto r = run_case("object", [&] { w::GET_WAVES(run.args(), obj); });
    ASSERT_EQ(r.status, -1) << r.listing;
    EXPECT_EQ(obj.model, 3);
    EXPECT_EQ(obj.npts, c.npts);
    EXPECT_EQ(obj.nhalf, c.nhalf);
    EXPECT_EQ(obj.noff, c.noff);
    EXPECT_EQ(obj.eta.extent(1), c.npts);
    EXPECT_EQ(obj.grad_eta.extent(1), 2);
    EXPECT_EQ(obj.grad_eta.extent(2), c.npts);
    EXPECT_EQ(obj.dphidt.extent(1), c.npts + c.noff_alloc);
    EXPECT_EQ(obj.vel.extent(1), 3);
    EXPECT_EQ(obj.vel.extent(2), c.npts + c.noff_alloc);
    // The set-up allocates and clears but evaluates no wave; these loops would catch memory left
    // unset.
    for (const float v : obj.vel) EXPECT_EQ(v, 0.0f);
    for (const float v : obj.grad_eta) EXPECT_EQ(v, 0.0f);
    // The component count lives in shared state outside the object. It must be 1 after each case,
    // so components may not pile up from one set-up to the next.
    EXPECT_EQ(w::airy_state.nwave, 1);
  }
}

// Stand-ins for the set-ups of the nonlinear and file models, as their libraries register them.
namespace fake {
int calls = 0;
int order = 1;
// The line it writes marks its place in the listing: a refusal that follows it was made after the
// set-up ran. The returned order feeds the check on model 9.
int setup(const w::GetWavesArgs& a) {
  ++calls;
  w::detail::list_line(a.listing, "set-up of model", a.inp.IWAVE_MODEL);
  return order;
}
}  // namespace fake

TEST(GetWaves, RegisteredSetUpsRunWithTheirChecksAround) {
  struct Case {
    const char* name;
    int model;
    float depth;
    int ilin;
    int order;
    int status;  // -1: GET_WAVES returned
    std::vector<Line> lines;
  };
  // The order matters for model 9 alone: 2 is refused with ILIN = 0 and accepted with ILIN = 3.
  // Model 8 runs at a positive depth, so the finite-depth refusal must not spread from model 4 to
  // it.
  const std::vector<Case> cases = {
      // the third-order Stokes wave is refused in finite depth after its set-up has run
      {"stokes3_finite_depth", 4, 0.8f, 0, 1, 0,
       {{"set-up of model", num(4)},
        {"ERROR: for finite water depth,"},
        {"this wave option is not available"},
        {"the current wave option is: iwave_model=", num(4)}}},
      {"stokes3_deep", 4, -1.0f, 0, 1, -1, {{"set-up of model", num(4)}}},
      {"swd_second_order_linear_run", 9, -1.0f, 0, 2, 0,
       {{"set-up of model", num(9)},
        {"Error: Linear Kelvo analysis only accepts linear SWD input."},
        {"SWD: order  ", num(2)}}},
      {"swd_second_order_body_exact", 9, -1.0f, 3, 2, -1, {{"set-up of model", num(9)}}},
      {"swd_first_order_linear_run", 9, -1.0f, 0, 1, -1, {{"set-up of model", num(9)}}},
      {"stream", 7, -1.0f, 0, 0, -1, {{"set-up of model", num(7)}}},
      {"hosm", 8, 2.0f, 0, 0, -1, {{"set-up of model", num(8)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Registering hands back the set-up that was in place, which is kept so that it can be put
    // back at the end of the pass.
    const w::WaveSetup own = w::register_wave_setup(c.model, fake::setup);
    ASSERT_NE(own, nullptr);
    fake::calls = 0;
    fake::order = c.order;
    wave_run::Run run;
    run.in->IWAVE_MODEL = c.model;
    run.in->ILIN = c.ilin;
    run.component(1, 0.8f, 0.01f, 0.0f, 0.0f);
    run.npts = 4, run.nhalf = 4;
    run.in->SEA_DEPTH = c.depth;
    w::IWave obj;
    auto r = run_case(std::string("setup_") + c.name, [&] { w::GET_WAVES(run.args(), obj); });
    EXPECT_EQ(r.status, c.status);
    // One call is expected for the refused cases too, because their checks come after the set-up.
    EXPECT_EQ(fake::calls, 1);
    wave_run::expect_lines(r.listing, c.lines);
    // After a refusal the object keeps its defaults; after a return it holds the model and one
    // elevation for each of the 4 points.
    EXPECT_EQ(obj.model, c.status == -1 ? c.model : 0);
    EXPECT_EQ(obj.eta.size(), c.status == -1 ? 4u : 0u);
    w::register_wave_setup(c.model, own);
  }
}

}  // namespace
