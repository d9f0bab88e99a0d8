// The six-component analysis of a series file: the window of the required length, thinning and
// the "_wadd" filter, the frequency band and list, the fit and the comparison with the input wave.
#include <cmath>

#include "fourier/analysis_6dof.hpp"
#include "fourier/harmonic_fit.hpp"
#include "fourier/tests/fourier_fixture.hpp"

namespace kelvo::fourier::test {
namespace {

constexpr double kPi = 3.1415925;

// A dataset with one or more components at the encounter frequencies w (rad/s), at zero speed.
Dataset dataset(const std::vector<float>& w, float t_required, int ilin = 0) {
  Dataset d;
  d.NOMEGA = static_cast<int>(w.size());
  for (FArray<float, 1>* a :
       {&d.omega_sign, &d.PERIOD, &d.BETA, &d.AMPLTD, &d.PHASE, &d.phase_rad, &d.omega, &d.omega_e})
    a->resize(d.NOMEGA);
  for (int k = 1; k <= d.NOMEGA; ++k) {
    d.omega_e(k) = d.omega(k) = w[static_cast<std::size_t>(k - 1)];
    d.omega_sign(k) = 1.0f;
    d.PERIOD(k) = static_cast<float>(2 * kPi) / d.omega(k);
    d.AMPLTD(k) = 1.0f;
    d.PHASE(k) = d.phase_rad(k) = static_cast<float>(30.0 * kPi / 180.0);
  }
  d.spacing_flag = d.NOMEGA > 1 ? 1 : 0;
  d.t_required = t_required;
  d.ILIN = ilin;
  return d;
}

void use(Dataset d) {
  datasets_module.NDATASETS = 1;
  datasets_module.datasets.resize(1);
  datasets_module.datasets(1) = std::move(d);
}

// A series file of n records at step dt: six components a_c cos(w t) + c, and the wave
// amp cos(w t + eps).
void series_file(const std::string& name, int n, double dt, double w, double amp, double eps_deg) {
  std::string text = " header 1\n header 2\n header 3\n header 4\n";
  for (int r = 1; r <= n; ++r) {
    const double t = dt * r;
    text += fio::fstr("(F12.4)", static_cast<float>(t));
    for (int c = 1; c <= 6; ++c) text += fio::fstr("(1PE15.7)", static_cast<float>(c * std::cos(w * t) + c));
    text += fio::fstr("(1PE15.7)", static_cast<float>(amp * std::cos(w * t + eps_deg * kPi / 180.0))) + "\n";
  }
  spit(name, text);
}

class Analysis6dof : public InScratchDir {
 protected:
  int analyse(const std::string& file, int& status, bool mean_given = false, std::array<float, 6> means = {}) {
    std::string name = file;
    name.resize(200, ' ');
    return run_with_listing([&] { analysis_6dof(1, name, 4, mean_given, means, status); });
  }
  std::vector<std::string> listing() {
    fio::close_all_units();
    return lines_of("listing.txt");
  }
};

TEST_F(Analysis6dof, FitsTheWindowAndTakesTheWavePhase) {
  const double w = 0.8;
  // t_required 40 s at dt 0.1: nreq = 401, so 402 records suffice
  series_file("run.frc", 402, 0.1, w, 1.5, 40.0);
  use(dataset({static_cast<float>(w)}, 40.0f, 1));
  int status = -1;
  ASSERT_EQ(analyse("run.frc", status), -1);
  EXPECT_EQ(status, 0);
  const Dataset& d = datasets_module.datasets(1);
  EXPECT_EQ(harmonic_fit.nstep_required, 401);
  ASSERT_EQ(d.nfreq_analysis, 2);
  EXPECT_EQ(d.freq_analysis(1), static_cast<float>(w));
  EXPECT_EQ(d.freq_analysis(2), 1.5f * static_cast<float>(w));
  const FArray<float, 2>& c = harmonic_fit.fourier_coef;
  for (int col = 1; col <= 6; ++col) {
    EXPECT_NEAR(c(1, col), col, 2e-3 * col);
    EXPECT_NEAR(c(3, col), 0.0, 2e-3 * col);
    EXPECT_NEAR(c(5, col), col, 0.05 * col);  // the plain average over an incomplete period
  }
  EXPECT_NEAR(d.PHASE(1), 40.0 * kPi / 180.0, 2e-3);
  EXPECT_NEAR(d.AMPLTD(1), 1.5, 2e-3);  // a nonlinear run takes the fitted amplitude
  EXPECT_EQ(d.phase_rad(1), static_cast<float>(30.0 * kPi / 180.0));
  const auto lis = listing();
  EXPECT_TRUE(has_line(lis, " Completed"));
  bool row = false;
  for (const std::string& l : lis)
    if (l.size() == 42 && l.substr(10, 16) == fio::fstr("(F10.5,I6)", 1.0f, -30)) {
      row = std::fabs(std::stod(l.substr(26, 10)) - 1.5) < 1e-3 && l.substr(36, 6) == "    40";
    }
  EXPECT_TRUE(row) << slurp("listing.txt");
}

TEST_F(Analysis6dof, RecordLengthAndWindow) {
  struct Case {
    std::string name;
    int records;
    int nfilter;
    int status;  // of the run: -1 returns
  };
  const std::vector<Case> cases = {
      {"one record more than required", 402, 1, -1},
      {"as many records as required", 401, 1, 1},
      {"thinned window", 410, 4, -1},
      {"thinned window before the first record", 402, 7, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& f : fs::directory_iterator(dir_)) fs::remove_all(f.path());
    series_file("run.frc", c.records, 0.1, 0.8, 1.0, 0.0);
    fourier_parameters.NFILTER = c.nfilter;
    use(dataset({0.8f}, 40.0f));
    int status = -1;
    EXPECT_EQ(analyse("run.frc", status), c.status);
    const auto lis = listing();
    if (c.status == 1) {
      EXPECT_TRUE(has_line(lis, " ERROR: Time record too short!"));
      continue;
    }
    if (c.name == "thinned window before the first record") {
      // 401 / 7 rounded up is 58 groups, 406 records: the window would start at record -4
      EXPECT_EQ(status, 1);
      bool reported = false;
      for (const std::string& l : lis) reported = reported || l.rfind(" Error reading:run.frc", 0) == 0;
      EXPECT_TRUE(reported) << slurp("listing.txt");
      continue;
    }
    EXPECT_EQ(status, 0);
    // the window ends with the last record and covers the required length
    bool band = false;
    for (const std::string& l : lis)
      if (l.find("Analysis of time series from time") != std::string::npos)
        band = l.find(c.records == 402 ? "40.2" : "41.0") != std::string::npos;
    EXPECT_TRUE(band) << slurp("listing.txt");
  }
}

TEST_F(Analysis6dof, WaddFilterDropsTheFilterStepsAndTheirSuccessors) {
  // records whose times mark their numbers: dropped ones would shift the fit if they were used
  const int n = 402;
  series_file("run_wadd", n, 0.1, 0.8, 1.0, 0.0);
  Dataset d = dataset({0.8f}, 40.0f);
  d.KFILTER = 5;
  d.WADD_FILTER = true;
  use(d);
  int status = -1;
  ASSERT_EQ(analyse("run_wadd", status), -1);
  EXPECT_EQ(status, 0);
  const auto lis = listing();
  // the window starts at record 1 (402 - 401), not a filter step: its sample line is written
  bool sample_line = false;
  for (const std::string& l : lis) sample_line = sample_line || l.rfind(fio::fstr("*", 1, 0.1f), 0) == 0;
  EXPECT_TRUE(sample_line) << slurp("listing.txt");
  // KFILTER 2 or less: plain mode with the two lines
  Dataset e = dataset({0.8f}, 40.0f);
  e.KFILTER = 2;
  e.WADD_FILTER = true;
  use(e);
  ASSERT_EQ(analyse("run_wadd", status), -1);
  EXPECT_TRUE(has_line(listing(), " INFO: wadd_filter will be applied only if the filter interval"));
}

TEST_F(Analysis6dof, FrequencyListOfSeveralComponentsIsBuiltOnce) {
  const std::vector<float> w = {0.5f, 0.7f, 0.9f};
  std::string text = " h\n h\n h\n h\n";
  for (int r = 1; r <= 2000; ++r) {
    const double t = 0.1 * r;
    double wave = 0;
    for (float wk : w) wave += std::cos(wk * t);
    text += fio::fstr("(F12.4,7(1PE15.7))", static_cast<float>(t), 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f,
                      static_cast<float>(wave)) +
            "\n";
  }
  spit("multi.frc", text);
  Dataset d = dataset(w, 31.4159f);
  use(d);
  int status = -1;
  ASSERT_EQ(analyse("multi.frc", status), -1);
  EXPECT_EQ(status, 0);
  const Dataset& r = datasets_module.datasets(1);
  ASSERT_EQ(r.nfreq_analysis, 5);
  EXPECT_FLOAT_EQ(r.freq_analysis(1), 0.3f);
  EXPECT_FLOAT_EQ(r.freq_analysis(5), 1.1f);
  // the means were given: the six components keep them and the wave has mean 0
  datasets_module.datasets(1).freq_analysis(1) = 0.31f;  // a second file keeps the list
  ASSERT_EQ(analyse("multi.frc", status, true, {1, 2, 3, 4, 5, 6}), -1);
  EXPECT_EQ(datasets_module.datasets(1).freq_analysis(1), 0.31f);
  EXPECT_EQ(harmonic_fit.fourier_coef(11, 3), 3.0f);
  EXPECT_EQ(harmonic_fit.fourier_coef(11, 7), 0.0f);
}

TEST_F(Analysis6dof, AMissingFileIsReported) {
  use(dataset({0.8f}, 40.0f));
  int status = -1;
  ASSERT_EQ(analyse("none.frc", status), -1);
  EXPECT_EQ(status, 1);
  bool reported = false;
  for (const std::string& l : listing()) reported = reported || l.find(" not found for dataset ") != std::string::npos;
  EXPECT_TRUE(reported);
}

}  // namespace
}  // namespace kelvo::fourier::test
