// The dataset checks: which runs are analysed together, the frequencies, signs and order of
// the wave components, the harmonics of a single nonlinear run, the record length, and the
// comparison table.
#include <cmath>

#include "fourier/checks.hpp"
#include "fourier/tests/fourier_fixture.hpp"

namespace kelvo::fourier::test {
namespace {

constexpr double kPi = 3.1415925;  // the program's pi, as a double for the references

// A dataset with components of the given periods (s) and headings (degrees).
Dataset dataset(std::vector<float> periods, float beta = 180.0f, float U = 0.0f, int mode = 0, int ilin = 0,
                int nwave = 0) {
  Dataset d;
  d.input_file = name_field("run.inp");
  d.GRAV = 9.81f;
  d.SEA_DEPTH = -1.0f;
  d.SPEEDX = U;
  d.MODE = mode;
  // Mode 0 is a free run (3), -1 a restrained one (2), and the other modes are forced motions (1).
  d.run_kind = mode == 0 ? 3 : mode == -1 ? 2 : 1;
  d.ILIN = ilin;
  d.NOMEGA = static_cast<int>(periods.size());
  // check_dataset may write components the input lacks: one for a calm sea, several harmonics for
  // a nonlinear run. The arrays therefore hold at least one element even with no periods, and
  // nwave makes room for the harmonics.
  const int n = std::max({nwave, d.NOMEGA, 1});
  for (FArray<float, 1>* a :
       {&d.omega_sign, &d.PERIOD, &d.BETA, &d.AMPLTD, &d.PHASE, &d.phase_rad, &d.omega, &d.omega_e})
    a->resize(n);
  // Headings and phases go in as degrees, and the omega arrays stay unset; the check is expected
  // to fill the frequencies and give the angles in radians.
  for (int j = 1; j <= d.NOMEGA; ++j) {
    d.PERIOD(j) = periods[static_cast<std::size_t>(j - 1)];
    d.BETA(j) = beta;
    d.AMPLTD(j) = 2.0f;
    // A different phase for each component shows after sorting which one it was.
    d.PHASE(j) = 30.0f * static_cast<float>(j);
  }
  return d;
}

// Replaces only the datasets. Modules are reset around a test, not between its cases, so
// parameters set for one case still hold in the next.
void use(std::vector<Dataset> sets) {
  datasets_module.NDATASETS = static_cast<int>(sets.size());
  datasets_module.datasets.resize(datasets_module.NDATASETS);
  for (int i = 1; i <= datasets_module.NDATASETS; ++i)
    datasets_module.datasets(i) = std::move(sets[static_cast<std::size_t>(i - 1)]);
}

// The period of a component whose encounter frequency at zero speed is w (rad/s).
float period_of(double w) { return static_cast<float>(2.0 * kPi / w); }

class Checks : public InScratchDir {};

TEST_F(Checks, EncounterFrequenciesSpacingAndRecordLength) {
  struct Case {
    std::string name;
    Dataset d;
    int ncyc;
    std::vector<double> omega_e;  // expected, in order
    std::vector<float> signs;
    // The smaller of the lowest frequency and the closest spacing; flag is 1 when the spacing
    // decides. 0.5 and 0.9 lie 0.4 apart, which gives 0.4 and 1. For 0.5 and 0.9995 the spacing of
    // 0.4995 counts as equal to 0.5, which gives 0.5 and 0.
    double dmin;
    int flag;
  };
  const std::vector<Case> cases = {
      {"three components", dataset({period_of(0.9), period_of(0.5), period_of(0.52)}), 2, {0.5, 0.52, 0.9},
       {1, 1, 1}, 0.02, 1},
      {"two components", dataset({period_of(0.5), period_of(0.9)}), 1, {0.5, 0.9}, {1, 1}, 0.4, 1},
      {"one component", dataset({period_of(0.6)}), 1, {0.6}, {1}, 0.6, 0},
      {"within the spacing tolerance", dataset({period_of(0.5), period_of(0.9995)}), 1, {0.5, 0.9995}, {1, 1},
       0.5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    use({c.d});
    fourier_parameters.NCYC2 = c.ncyc;
    bool skip = false;
    ASSERT_EQ(run_with_listing([&] { check_dataset(1, skip); }), -1);
    EXPECT_FALSE(skip);
    const Dataset& d = datasets_module.datasets(1);
    ASSERT_EQ(d.NOMEGA, static_cast<int>(c.omega_e.size()));
    for (int j = 1; j <= d.NOMEGA; ++j) {
      EXPECT_NEAR(d.omega_e(j), c.omega_e[static_cast<std::size_t>(j - 1)], 2e-6) << j;
      EXPECT_EQ(d.omega_sign(j), c.signs[static_cast<std::size_t>(j - 1)]);
      EXPECT_EQ(d.omega(j), d.omega_e(j));  // at zero speed
      EXPECT_NEAR(d.BETA(j), kPi, 1e-6);
    }
    // The record must hold NCYC2 periods of dmin: 2 x 2 pi / 0.02 = 628 s in the first case, 2 pi
    // / 0.6 = 10.5 s for the single component. The tolerance is relative because the lengths
    // differ so much.
    EXPECT_NEAR(d.t_required, c.ncyc * 2.0 * kPi / c.dmin, 2e-4 * c.ncyc * 2.0 * kPi / c.dmin);
    EXPECT_EQ(d.spacing_flag, c.flag);
    EXPECT_FALSE(d.calm_run);
  }
}

// The encounter frequency here is w - U w^2 / g: 0.449 - 0.164 = 0.285 rad/s for the 14 s wave and
// 1.047 - 0.894 = 0.153 rad/s for the 6 s one. Sorting by it swaps the two, and period, sign and
// phase must move together.
TEST_F(Checks, ComponentsMoveWithTheirPhasesAndSigns) {
  // following seas at 8 m/s: the long wave overtakes the ship (negative encounter frequency)
  Dataset d = dataset({14.0f, 6.0f}, 0.0f, 8.0f);
  use({d});
  bool skip = false;
  ASSERT_EQ(run_with_listing([&] { check_dataset(1, skip); }), -1);
  const Dataset& r = datasets_module.datasets(1);
  for (int j = 1; j <= 2; ++j) {
    const double T = r.PERIOD(j);
    // Worked from the stored period, the reference holds in whichever slot the component landed; k
    // = w^2 / g is the deep-water relation.
    const double w = 2.0 * kPi / T, k = w * w / 9.81, we = w - 8.0 * k;
    EXPECT_NEAR(r.omega_e(j), std::fabs(we), 1e-5);
    EXPECT_EQ(r.omega_sign(j), we >= 0 ? 1.0f : -1.0f);
    // the phase travels with its component: 30 degrees for the 14 s wave, 60 for the 6 s one
    EXPECT_NEAR(r.phase_rad(j), (T == 14.0 ? 30.0 : 60.0) * kPi / 180.0, 1e-6);
  }
  EXPECT_LT(r.omega_e(1), r.omega_e(2));
}

TEST_F(Checks, CalmSeaHarmonicsAndForcedMotion) {
  // calm sea at 5 m/s: one component of period 8 pi U / g at 90 degrees
  use({dataset({}, 180.0f, 5.0f)});
  bool skip = false;
  ASSERT_EQ(run_with_listing([&] { check_dataset(1, skip); }), -1);
  const Dataset& calm = datasets_module.datasets(1);
  EXPECT_TRUE(calm.calm_run);
  EXPECT_EQ(calm.NOMEGA, 1);
  // 8 pi x 5 / 9.81 = 12.8 s, the period at which U w / g is 1/4.
  EXPECT_FLOAT_EQ(calm.PERIOD(1), static_cast<float>(8.0 * kPi * 5.0 / 9.81));
  EXPECT_NEAR(calm.BETA(1), kPi / 2, 1e-6);
  use({dataset({}, 180.0f, 0.0f)});
  ASSERT_EQ(run_with_listing([&] { check_dataset(1, skip); }), -1);
  // At zero speed that formula would give a period of 0 and no finite frequency, so 1 s is
  // expected instead.
  EXPECT_EQ(datasets_module.datasets(1).PERIOD(1), 1.0f);

  // one nonlinear run: five harmonics, amplitudes A .. A^5
  fourier_parameters.NW2 = 5;
  // The last argument makes room for the NW2 = 5 harmonics. Period 8 and amplitude 2 give periods
  // 8, 4, 2.67, 2, 1.6 and amplitudes 2, 4, 8, 16, 32.
  use({dataset({8.0f}, 180.0f, 0.0f, 0, 1, 5)});
  ASSERT_EQ(run_with_listing([&] { check_dataset(1, skip); }), -1);
  const Dataset& h = datasets_module.datasets(1);
  ASSERT_EQ(h.NOMEGA, 5);
  for (int m = 1; m <= 5; ++m) {
    EXPECT_FLOAT_EQ(h.omega_e(m), static_cast<float>(m) * h.omega_e(1));
    EXPECT_FLOAT_EQ(h.AMPLTD(m), std::pow(2.0f, static_cast<float>(m)));
    EXPECT_FLOAT_EQ(h.PERIOD(m), 8.0f / static_cast<float>(m));
  }
  // Harmonics lie one base frequency apart, so the closest spacing equals the lowest frequency and
  // does not set the flag.
  EXPECT_EQ(h.spacing_flag, 0);
  // with two datasets no harmonics are added
  use({dataset({8.0f}, 180.0f, 0.0f, 0, 1, 1), dataset({9.0f}, 180.0f, 0.0f, 0, 1, 1)});
  // NW2 is still 5 here, so it is the second dataset that keeps the count at 1.
  ASSERT_EQ(run_with_listing([&] { check_dataset(1, skip); }), -1);
  EXPECT_EQ(datasets_module.datasets(1).NOMEGA, 1);

  // a forced-motion run takes 90 degrees whatever its input heading
  use({dataset({8.0f}, 45.0f, 0.0f, 3)});
  ASSERT_EQ(run_with_listing([&] { check_dataset(1, skip); }), -1);
  EXPECT_NEAR(datasets_module.datasets(1).BETA(1), kPi / 2, 1e-6);
}

// Three outcomes are told apart: the dataset is skipped and the routine returns (-1, skip true),
// the run stops with status 0, or it stops with status 1. Both stops leave skip false.
TEST_F(Checks, SkippedDatasetsAndStops) {
  struct Case {
    std::string name;
    Dataset d;
    int status;  // -1: returns
    bool skip;
    std::string message;
  };
  Dataset headings = dataset({8.0f, 9.0f});
  headings.BETA(2) = 170.0f;
  Dataset no_gravity = dataset({8.0f});
  // With no gravity the dispersion relation has no wave number for a nonzero frequency.
  no_gravity.GRAV = 0.0f;
  no_gravity.SEA_DEPTH = 50.0f;
  Dataset equal = dataset({8.0f, 8.0f});
  Dataset zero = dataset({8.0f}, 0.0f, 0.0f);
  // g / w = 9.81 / 0.785 = 12.5 m/s; at that speed in following seas w - U w^2 / g is 0.
  zero.SPEEDX = static_cast<float>(9.81 / (2.0 * kPi / 8.0));  // the wave speed: encounter frequency 0
  const std::vector<Case> cases = {
      {"different headings", headings, -1, true,
       " WARNING: Different headings found in dataset           1 . Dataset will be skipped."},
      {"no dispersion solution", no_gravity, -1, true, ""},
      {"nonlinear with two components", dataset({8.0f, 9.0f}, 180.0f, 0.0f, 0, 1), 0, false,
       " ERROR: Kelvo_fourier only allows a single wave component if nonlinear run."},
      {"equal encounter frequencies", equal, 1, false, ""},
      {"only component at zero encounter frequency", zero, 1, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    use({c.d});
    bool skip = false;
    EXPECT_EQ(run_with_listing([&] { check_dataset(1, skip); }), c.status);
    EXPECT_EQ(skip, c.skip);
    fio::close_all_units();
    const auto lis = lines_of("listing.txt");
    if (!c.message.empty()) EXPECT_TRUE(has_line(lis, c.message)) << slurp("listing.txt");
    if (c.status == 1) {
      ASSERT_FALSE(lis.empty());
      EXPECT_NE(lis.back().find("Dataset           1"), std::string::npos) << lis.back();
      EXPECT_NE(lis.back().find("rad/s"), std::string::npos) << lis.back();
    }
  }
  // a calm sea with wave added resistance
  use({dataset({})});
  // This comes after the other cases because use() would leave it set for them.
  datasets_module.INFWADD = 1;
  bool skip = false;
  EXPECT_EQ(run_with_listing([&] { check_dataset(1, skip); }), 0);
  fio::close_all_units();
  EXPECT_TRUE(has_line(lines_of("listing.txt"), " ERROR: A calm sea should not be included for wave added resistance."));
}

TEST_F(Checks, CombinationOfRunKinds) {
  struct Case {
    std::string name;
    std::vector<int> modes;
    std::vector<float> betas;
    int status;
    // Counts stretches of equal mode in input order, not different modes: 1, 1, 3, 3, 5, 5 gives
    // 3, while 1, 3, 1, 3 gives 4. Two free runs give 0. groups_module is not reset between cases,
    // so check_combination has to set the count itself.
    int groups;
    int remaining;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"modes by group", {1, 1, 3, 3, 5, 5}, {90, 90, 90, 90, 90, 90}, -1, 3, 6, ""},
      {"modes alternating", {1, 3, 1, 3}, {90, 90, 90, 90}, -1, 4, 4, ""},
      {"forced at 45 degrees removed", {3, 3, 3}, {90, 45, 90}, -1, 1, 2,
       " For forced motion:Only analysis with wave heading of 90 deg will be handled."},
      {"free with forced", {0, 3}, {180, 90}, 0, 2, 2,
       " ERROR: Only forced motion can be combined in one Fourier analysis. Free motion should be in a separate "
       "Fourier analysis."},
      {"forced with restrained", {-1, 3}, {90, 90}, 0, 2, 2,
       " ERROR: Added mass/damping can not be assembled in one Fourier Analysis."},
      {"none left", {3}, {45}, 0, 1, 0, " ERROR: None of datasets is valid, check input."},
      {"forced in a flexible mode", {3, 7}, {90, 90}, 1, 2, 2, ""},
      {"free runs", {0, 0}, {180, 90}, -1, 0, 2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Dataset> sets;
    for (std::size_t i = 0; i < c.modes.size(); ++i) {
      sets.push_back(dataset({8.0f}, c.betas[i], 0.0f, c.modes[i]));
      // Numbered names show which run was dropped: once run2 is removed, run3 must have moved up
      // to place 2.
      sets.back().input_file = name_field("run" + std::to_string(i + 1) + ".inp");
    }
    use(sets);
    EXPECT_EQ(run_with_listing([] { check_combination(); }), c.status);
    EXPECT_EQ(groups_module.NMODE_GROUPS, c.groups);
    // The remaining count is compared only when the routine returned, not after a stop.
    if (c.status == -1) EXPECT_EQ(datasets_module.NDATASETS, c.remaining);
    fio::close_all_units();
    const auto lis = lines_of("listing.txt");
    if (!c.message.empty()) EXPECT_TRUE(has_line(lis, c.message)) << slurp("listing.txt");
    if (c.name == "forced at 45 degrees removed") {
      EXPECT_TRUE(has_line(lis, " run2.inp"));
      EXPECT_EQ(trimmed_copy(datasets_module.datasets(2).input_file), "run3.inp");
    }
    if (c.name == "free with forced") EXPECT_TRUE(has_line(lis, "           1 :    180.000000    "));
    if (c.name == "forced in a flexible mode") {
      ASSERT_FALSE(lis.empty());
      EXPECT_NE(lis.back().find("run2.inp"), std::string::npos) << lis.back();
      EXPECT_NE(lis.back().find("modes 1 to 6"), std::string::npos) << lis.back();
    }
  }
}

TEST_F(Checks, EnvironmentLinesAndTheComparisonTable) {
  Dataset a = dataset({8.0f});
  a.input_file = name_field("first.inp");
  a.ALENGTH = 100.0f;
  a.DENSITY = 1025.0f;
  a.XMTN = 1.5f;
  a.tvg_trim = -0.25f;
  a.wllen = 98.5f;
  a.displ = 2766.0f;
  a.warea = 650.0f;
  a.zcb = 3.911f;
  a.wght = 2.835e6f;
  a.zcg = 4.0f;
  Dataset b = dataset({8.0f, 9.0f});
  b.BETA(2) = 90.0f;
  b.input_file = name_field("second.inp");
  use({a, b});
  ASSERT_EQ(run_with_listing([] {
              environment_check(1);
              environment_check(2);
              print_datasets();
            }),
            -1);
  // Dataset 2 has headings 180 and 90. Skipping it replaces its name by 0 but leaves it in the
  // tables, where the values left unset print as zero.
  EXPECT_EQ(trimmed_copy(datasets_module.datasets(2).input_file), "0");
  fio::close_all_units();
  const auto lis = lines_of("listing.txt");
  const std::vector<std::string> expected = {
      " INFO: Environment check for analysis set",
      "           1 : first.inp",
      "           2 : second.inp",
      " WARNING: Different headings found in dataset           2 . Dataset will be skipped.",
      " " + std::string(55, '-'),
      "       Comparison of parameters in the datasets",
      " " + std::string(55, '-'),
      "  ",
      " Dataset   alength  gravity   density   depth",
      "      1    100.00      9.81   1025.00 -1.0000E+00",
      "      2      0.00      9.81      0.00 -1.0000E+00",
      "  ",
      " Dataset    Reference point           Trim angle",
      "      1      1.50      0.00      0.00  -0.25000",
      "      2      0.00      0.00      0.00   0.00000",
      "  ",
      " Dataset   wllen      displ       warea        zcb         wght       zcg",
      "      1     98.50  2.7660E+03  6.5000E+02  3.9110E+00  2.8350E+06    4.00",
      "      2      0.00  0.0000E+00  0.0000E+00  0.0000E+00  0.0000E+00    0.00",
  };
  // The listing is compared whole, so the order of the lines, the blank ones and the number
  // formats all count.
  EXPECT_EQ(lis, expected);
}

}  // namespace
}  // namespace kelvo::fourier::test
