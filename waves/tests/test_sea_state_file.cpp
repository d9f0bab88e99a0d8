// Wave model 3 from the wind-turbine program's sea-state file: units and direction conventions
// against hand-converted components, the lines the count and the reads skip, and the refusals
// with their exit statuses.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "input/tests/run_helpers.hpp"
#include "waves/tests/wave_run.hpp"
#include "waves/wave_airy.hpp"
#include "waves/wave_airy_setup.hpp"

namespace w = kelvo::waves;
using kelvo::input::testing::run_case;
using wave_run::Line;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Every test shares these arguments. The 50 m length and 9.81 gravity reappear as literals in the
// expectations, and wind.sea must match the file name handed to run_case, so change them together.
w::GetWavesAiryArgs sea_args(wave_run::Run& run) {
  w::GetWavesAiryArgs a{run.in->NOMEGA, run.in->BETA, run.in->AMPLTD, run.omega, run.omega_e, run.in->PHASE, run.k};
  a.grav = 9.81f, a.alength = 50.0f, a.ivantorsea_file = "wind.sea", a.wave_unit = 20, a.listing = 6;
  return a;
}

// The components text follows the components line directly and must bring its own newlines. Its
// columns are frequency, amplitude, direction and phase.
std::string sea(const char* funit, const char* dunit, const char* dconv, const std::string& components) {
  return std::string("ident: test sea\n") + "funit: " + funit + "\ndunit: " + dunit + "\ndconv: " + dconv +
         "\nseed: 12\ncomponents\n" + components;
}

}  // namespace

TEST(SeaStateFile, ComponentsInSolverUnits) {
  struct Case {
    const char* name;
    std::string file;
    double omega, beta_deg, phase, amp;  // rad/s, degrees, radians, m
  };
  // Nautical directions become 360 minus the angle, so 30 gives 330. Cartesian ones turn by half a
  // circle: 30 gives 210, 200 gives 20, and -10 gives -190, not the equivalent 170. The phase is
  // in radians even where dunit is deg; its sign flips and the result lies above 0 and up to 2 pi,
  // so 1 gives 2 pi - 1, -0.5 gives 0.5 and 0 gives 2 pi.
  const std::vector<Case> cases = {
      {"hz_deg_naut", sea("Hz", "deg", "naut", "0.1 1.0 30.0 1.0\n"), 2 * kPi * 0.1, 330.0, 2 * kPi - 1, 1.0},
      {"rad_rad_cart", sea("rad/s", "rad", "cart", "0.8 2.0 0.5235988 -0.5\n"), 0.8, 210.0, 0.5, 2.0},
      {"cart_200", sea("rad/s", "deg", "cart", "0.8 2.0 200 0\n"), 0.8, 20.0, 2 * kPi, 2.0},
      {"cart_minus_10", sea("rad/s", "deg", "cart", "0.8 2.0 -10 0\n"), 0.8, -190.0, 2 * kPi, 2.0},
      // blank and key lines among the components are neither counted nor read
      {"skipped_lines", sea("Hz", "deg", "cart", "\nphase in rad\n0.2 0.5 30 0.25\namp m\n\n"), 2 * kPi * 0.2, 210.0,
       2 * kPi - 0.25, 0.5},
      // after a second list only its lines count, read into the same places
      {"two_lists", sea("Hz", "deg", "naut", "0.3 9 9 9\ncomponents\n0.2 0.5 90 0.25\n"), 2 * kPi * 0.2, 270.0,
       2 * kPi - 0.25, 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    wave_run::Run run;
    auto r = run_case(std::string("sea_") + c.name, [&] { w::get_waves_airy(sea_args(run)); }, {{"wind.sea", c.file}});
    // A status of -1 goes with a call that returned normally; the refusals below end with 0 or 6.
    ASSERT_EQ(r.status, -1) << r.listing;
    const w::AiryState& s = w::airy_state;
    ASSERT_EQ(s.nwave, 1);
    const double L = 50, g = 9.81;
    // Frequencies scale by sqrt(L / g) and lengths by 1 / L: 0.1 Hz is 0.6283 rad/s and becomes
    // about 1.4185, and an amplitude of 1 m becomes 0.02.
    EXPECT_NEAR(s.omega(1), c.omega * std::sqrt(L / g), 1e-6);
    // The angle is compared without wrapping, which tells -190 from 170; the cosine below cannot.
    EXPECT_NEAR(s.beta_rad(1) * 180 / kPi, c.beta_deg, 2e-4);
    EXPECT_NEAR(s.cos_beta(1), std::cos(c.beta_deg * kPi / 180), 1e-6);
    EXPECT_NEAR(s.phase_rad(1), c.phase, 1e-6);
    EXPECT_NEAR(s.amp_full(1), c.amp / L, 1e-8);
    // This is the deep-water relation k = omega^2 / g, so the test relies on no finite SEA_DEPTH
    // being left set by another test.
    EXPECT_NEAR(s.wavenum(1), c.omega * c.omega / g * L, 1e-4);
    // With speedx not set there is no Doppler shift, and the two must be equal exactly.
    EXPECT_EQ(s.omega_e(1), s.omega(1));
    int rows = 0;
    // The length test comes first because substr throws when its start lies beyond the end of a
    // short line.
    for (const std::string& l : wave_run::lines(r.listing)) rows += l.size() > 20 && l.substr(7, 4) == "Airy";
    EXPECT_EQ(rows, 1);
  }
}

TEST(SeaStateFile, FiniteDepthAndSeveralComponents) {
  wave_run::Run run;
  // The depth is in units of the 50 m length, and it is global, so it outlives this test unless
  // reset.
  kelvo::waves::sea_module.SEA_DEPTH = 0.4f;  // 20 m
  auto a = sea_args(run);
  a.speedx = 0.1f;
  auto r = run_case("sea_depth", [&] { w::get_waves_airy(a); },
                    {{"wind.sea", sea("rad/s", "deg", "naut", "0.5 1 0 0\n0.7 1 90 0\n0.9 1 180 0\n")}});
  // Reset before the first ASSERT, which returns from the test on failure and would leave the
  // finite depth to later tests.
  kelvo::waves::sea_module.SEA_DEPTH = -1.0f;
  ASSERT_EQ(r.status, -1) << r.listing;
  const w::AiryState& s = w::airy_state;
  ASSERT_EQ(s.nwave, 3);
  for (int j = 1; j <= 3; ++j) {
    // Gives 0.5, 0.7 and 0.9 rad/s for j = 1, 2, 3, the frequencies written in the file above.
    const double om = 0.3 + 0.2 * j, d = 20, g = 9.81;
    // The deep-water wave number starts a Newton iteration on g k tanh(k d) = omega^2, a reference
    // in metres independent of the solver's result.
    double k = om * om / g;
    for (int it = 0; it < 100; ++it)
      k -= (g * k * std::tanh(k * d) - om * om) / (g * std::tanh(k * d) + g * k * d / std::pow(std::cosh(k * d), 2));
    EXPECT_NEAR(s.wavenum(j), k * 50, 2e-4 * k * 50) << j;
    // The three directions have cosines 1, 0 and -1, so the shift lowers, keeps and raises the
    // encounter frequency.
    EXPECT_NEAR(s.omega_e(j), s.omega(j) - s.cos_beta(j) * 0.1 * s.wavenum(j), 1e-6) << j;
  }
}

TEST(SeaStateFile, RefusalsAndTheirStatuses) {
  struct Case {
    const char* name;
    std::string file;
    int limit, status;
    std::vector<Line> lines;
  };
  const std::string one = "0.1 1 0 0\n";
  // Keys are matched by case, so FUNIT counts as missing while the other two keys are found. With
  // no keys, all three errors appear before the stop. Key, unit and unreadable-number errors end
  // with status 6; an empty list or too many components end with 0. The limit message gives the
  // limit, 2, not the three components found.
  const std::vector<Case> cases = {
      {"upper_case_key", "FUNIT: Hz\ndunit: deg\ndconv: naut\ncomponents\n" + one, 1000, 6,
       {{" Error: funit can not be found in SEA file."}}},
      {"no_keys", "components\n" + one, 1000, 6,
       {{" Error: funit can not be found in SEA file."},
        {" Error: dunit can not be found in SEA file."},
        {" Error: dconv can not be found in SEA file."}}},
      {"bad_funit", sea("kHz", "deg", "naut", one), 1000, 6,
       {{" Error: Neither Hz nor rad/s can be found during reading funit in SEA file."}}},
      {"bad_dunit", sea("Hz", "grad", "naut", one), 1000, 6,
       {{" Error: Neither deg nor rad can be found during reading dunit in SEA file."}}},
      {"bad_dconv", sea("Hz", "deg", "polar", one), 1000, 6,
       {{" Error: Neither naut nor cart can be found during reading dconv in SEA file."}}},
      {"no_components_line", "funit: Hz\ndunit: deg\ndconv: naut\n" + one, 1000, 0,
       {{"ERROR: no wave component was defined in SEA file."}}},
      {"empty_list", sea("Hz", "deg", "naut", "\n"), 1000, 0, {{"ERROR: no wave component was defined in SEA file."}}},
      {"over_the_limit", sea("Hz", "deg", "naut", one + one + one), 2, 0,
       {{"ERROR: The maximum number of wave components is: ", "2"}}},
      {"unreadable_component", sea("Hz", "deg", "naut", "0.1 one 0 0\n"), 1000, 6,
       {{"ERROR: The SEA file wind.sea cannot be read:"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    wave_run::Run run;
    auto a = sea_args(run);
    a.limit = c.limit;
    auto r = run_case(std::string("sea_bad_") + c.name, [&] { w::get_waves_airy(a); }, {{"wind.sea", c.file}});
    EXPECT_EQ(r.status, c.status);
    // Converting to std::string compares the text; two plain char pointers would compare
    // addresses.
    if (c.name == std::string("unreadable_component")) {
      EXPECT_NE(r.listing.find("ERROR: The SEA file wind.sea cannot be read:"), std::string::npos) << r.listing;
      continue;
    }
    wave_run::expect_lines(r.listing, c.lines);
  }
}

TEST(SeaStateFile, SingleComponentWithoutAmplitudeLeavesCalmWater) {
  wave_run::Run run;
  auto r = run_case("sea_zero", [&] { w::get_waves_airy(sea_args(run)); },
                    {{"wind.sea", sea("Hz", "deg", "naut", "0.1 0.0 30 0\n")}});
  ASSERT_EQ(r.status, -1) << r.listing;
  // A zero amplitude is warned about rather than refused: the call returns, with no wave left in
  // the state.
  EXPECT_EQ(w::airy_state.nwave, 0);
  wave_run::expect_lines(r.listing,
                         {{"WARNING: Vantor input SEA file contains a single wave with zero amplitude."},
                          {"         Set CALM sea condition directly in KELVO will improve the performance."}});
  // The component still gets its row in the listing although nwave is 0.
  int rows = 0;
  for (const std::string& l : wave_run::lines(r.listing)) rows += l.size() > 20 && l.substr(7, 4) == "Airy";
  EXPECT_EQ(rows, 1);
}
