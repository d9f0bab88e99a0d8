// The force and motion analyses of a dataset on series files of known harmonics: added mass
// and damping of forced runs, excitation forces, added resistance, motion transfer functions
// and the integration of velocity and acceleration records.
#include <cmath>
#include <functional>

#include "fourier/force_motion.hpp"
#include "fourier/output_files.hpp"
#include "fourier/result_arrays.hpp"
#include "fourier/result_kinds.hpp"
#include "fourier/tests/fourier_fixture.hpp"

namespace kelvo::fourier::test {
namespace {

constexpr double kPi = 3.1415925;
using Column = std::function<double(double)>;

// One component at encounter frequency w, amplitude zeta, phase 0, sign s; t_required 60 s.
Dataset dataset(double w, double zeta, int run_kind, int mode = 0, float sign = 1.0f) {
  // BETA, PHASE and phase_rad are only sized in this function, not assigned, so the phase 0
  // promised above rests on what resize leaves in the arrays.
  Dataset d;
  d.NOMEGA = 1;
  for (FArray<float, 1>* a :
       {&d.omega_sign, &d.PERIOD, &d.BETA, &d.AMPLTD, &d.PHASE, &d.phase_rad, &d.omega, &d.omega_e})
    a->resize(1);
  // Both frequencies get the same value, so no speed effect separates the wave frequency from the
  // encounter frequency.
  d.omega_e(1) = d.omega(1) = static_cast<float>(w);
  d.omega_sign(1) = sign;
  d.PERIOD(1) = static_cast<float>(2 * kPi / w);
  d.AMPLTD(1) = static_cast<float>(zeta);
  // At w = 0.5 this asks for 125.7 s, within the 200 s that series() writes. Below w = 0.314 ten
  // periods no longer fit, so a test at such a frequency has to shorten t_required itself.
  d.t_required = static_cast<float>(10 * 2 * kPi / w);  // ten periods: the plain mean is nearly exact
  // The tests below pass 1 for a forced run, 2 for an excitation run and 3 for a free run; MODE
  // matters to them only with 1.
  d.run_kind = run_kind;
  d.MODE = mode;
  d.FILEFRC = name_field("run.frc");
  d.FILEMOT = name_field("run.mot");
  d.DETFRC = name_field();
  return d;
}

// A series file of 2000 records at 0.1 s: the six columns and the wave.
void series(const std::string& name, const std::array<Column, 6>& c, const Column& wave) {
  // Four header lines come before the records.
  std::string text = " h\n h\n h\n h\n";
  // Counting starts at 1, so the first record is at 0.1 s and the last at 200 s; there is no
  // record at t = 0.
  for (int r = 1; r <= 2000; ++r) {
    const double t = 0.1 * r;
    text += fio::fstr("(F12.4)", static_cast<float>(t));
    // An empty function gives a column of zeros. A test can therefore pass nullptr, or fewer than
    // six entries, because the rest of the array is filled with empty functions.
    for (const Column& f : c) text += fio::fstr("(1PE16.8)", static_cast<float>(f ? f(t) : 0.0));
    // The wave is called without that check, so it must always be given: an empty std::function
    // throws when called.
    text += fio::fstr("(1PE16.8)", static_cast<float>(wave(t))) + "\n";
  }
  spit(name, text);
}

// Fixture that drives one analysis through the global modules. setup() installs a single dataset
// as the only speed and heading group and renews the result arrays; run() then performs the
// analysis with listing and output files open. Results stay in result_arrays after run(), so a
// second run() without setup() adds to the same sums.
class ForceMotion : public InScratchDir {
 protected:
  void setup(Dataset d, int nfreq = 1) {
    datasets_module.NDATASETS = 1;
    datasets_module.datasets.resize(1);
    datasets_module.datasets(1) = std::move(d);
    groups_module.NSPEEDS = 1;
    groups_module.NHEADINGS = 1;
    groups_module.headings.resize(1);
    // The heading is read from the module's copy, since d has been moved from by now. A dataset
    // without components has no BETA(1) and gets heading 0.
    groups_module.headings(1) = datasets_module.datasets(1).BETA.size() > 0 ? datasets_module.datasets(1).BETA(1) : 0.0f;
    groups_module.speed_groups.resize(1);
    groups_module.speed_groups(1).nsets = 1;
    groups_module.speed_groups(1).sets.resize(1);
    // sets holds dataset numbers counted from 1, and nsets says how many of its entries are valid.
    groups_module.speed_groups(1).sets(1) = 1;
    // result_kinds is global, so whatever an earlier case left in it is cleared before the arrays
    // are allocated.
    result_kinds = {};
    alloc_results(1, 1, nfreq, false, 0);
  }
  // Two results come back: the value of run_with_listing, and through status the outcome of the
  // analysis. They are independent: the test of the missing velocity file gets -1 from the first
  // and a non-zero status.
  int run(const std::function<void(int&)>& analysis, int& status) {
    return run_with_listing([&] {
      open_outfiles("out");
      analysis(status);
      std::string message;
      // The result files are committed inside the listing run, while the units opened above are
      // still in use; a failure is reported with its message but does not stop the test.
      EXPECT_EQ(commit_result_files(message), 0) << message;
    });
  }
};

// The amplitudes are divided by zeta = 0.5: -2000 becomes -4000 and 300 becomes 600. With w = 1
// any power of w equals 1 and does not show in these numbers.
TEST_F(ForceMotion, AddedMassAndDampingOfForcedRuns) {
  struct Case {
    int mode;
    std::string detfrc;
    double scale;  // rotations in degrees
  };
  for (const Case& c : std::vector<Case>{{3, "0", 1.0}, {5, "0", 180.0 / kPi}, {3, "run", 1.0}}) {
    SCOPED_TRACE(std::to_string(c.mode) + " " + c.detfrc);
    // Files of the previous case, the listing and out.mean among them, must not be found by this
    // one.
    for (const auto& f : fs::directory_iterator(dir_)) fs::remove_all(f.path());
    const double w = 1.0, zeta = 0.5;
    // heave force -2000 cos + 300 sin; in the radiation file -1000 cos + 100 sin
    series("run.frc", {{nullptr, nullptr, [&](double t) { return -2000 * std::cos(w * t) + 300 * std::sin(w * t) + 50; }}},
           [&](double t) { return zeta * std::cos(w * t); });
    // This file counts only in the case with DETFRC "run". Its amplitudes give -1000 / 0.5 = -2000
    // and 100 / 0.5 = 200, different from the total force, so the checks show which file was used.
    series("run_radscat.frc", {{nullptr, nullptr, [&](double t) { return -1000 * std::cos(w * t) + 100 * std::sin(w * t); }}},
           [&](double t) { return zeta * std::cos(w * t); });
    Dataset d = dataset(w, zeta, 1, c.mode);
    d.DETFRC = name_field(c.detfrc);
    setup(d);
    // The start value -1 makes a later 0 proof that the analysis has set the status.
    int status = -1;
    ASSERT_EQ(run([](int& s) { analysis_frc(1, 0, false, s); }, status), -1);
    EXPECT_EQ(status, 0);
    const ResultArrays& r = result_arrays;
    // The tolerance is 0.5 % of 4000, that is 20 before scaling, and it serves the smaller damping
    // values too.
    const double tol = 0.005;
    EXPECT_NEAR(r.fm_addmass(3, 1), -4000 * c.scale, tol * 4000 * c.scale);
    EXPECT_NEAR(r.fm_damping(3, 1), 600 * c.scale, tol * 4000 * c.scale);
    // The fm_ arrays follow the total force in all cases, while added_mass and damping follow the
    // radiation file if one is named; half of -4000 is its -2000.
    const double from_file = c.detfrc == "0" ? 1.0 : 0.5;
    EXPECT_NEAR(r.added_mass(3, 1, c.mode), -4000 * c.scale * from_file, tol * 4000 * c.scale);
    EXPECT_NEAR(r.damping(3, 1, c.mode), (c.detfrc == "0" ? 600 : 200) * c.scale, tol * 4000 * c.scale);
    EXPECT_NEAR(r.mean_force(3), 50, 5.0);
    // a second forced run adds its means, as every other run does (the tables divide by the runs)
    ASSERT_EQ(run([](int& s) { analysis_frc(1, 0, false, s); }, status), -1);
    EXPECT_NEAR(r.mean_force(3), 100, 10.0);
    // The units are closed first so that everything written has reached the files before they are
    // read back.
    fio::close_all_units();
    EXPECT_EQ(lines_of("out.mean").size(), 0u);  // a forced run writes no mean line
    EXPECT_EQ(has_line(lines_of("listing.txt"), " Added mass and damping will be taken from total force"),
              c.detfrc == "0");
  }
}

// For sign 1 the expected value is 1500 e^{i 40 deg}, about 1149 + 964i; for sign -1 it is the
// conjugate, 1149 - 964i. The dataset has phase 0, so the 25 degrees of eps can only be learnt
// from the recorded wave column.
TEST_F(ForceMotion, ExcitationForcesReferToTheWave) {
  for (float sign : {1.0f, -1.0f}) {
    SCOPED_TRACE(sign);
    const double w = 0.8, zeta = 2.0, eps = 25.0 * kPi / 180.0;
    // surge force 3000 cos(w t + eps + 40 deg): per unit wave, 1500 at 40 degrees ahead of it
    series("run.frc", {{[&](double t) { return 3000 * std::cos(w * t + eps + 40 * kPi / 180) + 10; }}},
           [&](double t) { return zeta * std::cos(w * t + eps); });
    setup(dataset(w, zeta, 2, 0, sign));
    int status = -1;
    ASSERT_EQ(run([](int& s) { analysis_frc(1, 0, false, s); }, status), -1);
    EXPECT_EQ(status, 0);
    const cfloat h = result_arrays.tf_exforce(1, 1);
    // (a - i s b)/zeta e^{-i phi}: with the sign -1 the sine part turns
    const double a = 3000 * std::cos(eps + 40 * kPi / 180), b = -3000 * std::sin(eps + 40 * kPi / 180);
    const std::complex<double> want = std::complex<double>(a, -sign * b) / zeta *
                                      std::complex<double>(std::cos(sign * eps), -std::sin(sign * eps));
    EXPECT_NEAR(h.real(), want.real(), 8.0);
    EXPECT_NEAR(h.imag(), want.imag(), 8.0);
    fio::close_all_units();
    const auto mean = lines_of("out.mean");
    ASSERT_EQ(mean.size(), 1u);
    EXPECT_EQ(mean[0].substr(0, 23), "Mean horizontal force: ");
  }
}

// Drift forces are stored per amplitude squared: with zeta = 2, -80 / 4 = -20 in surge and 12 / 4
// = 3 in the sixth component. A division by zeta alone would give -40 and 6.
TEST_F(ForceMotion, AddedResistanceOfAFreeRun) {
  const double w = 0.6, zeta = 2.0;
  series("run.frc", {{[](double) { return 0.0; }}}, [&](double t) { return zeta * std::cos(w * t); });
  series("run.frc_wadd", {{[](double) { return -80.0; }, [](double) { return 4.0; }, nullptr, nullptr, nullptr,
                           [](double) { return 12.0; }}},
         [&](double t) { return zeta * std::cos(w * t); });
  for (int infwadd : {1, 0}) {
    SCOPED_TRACE(infwadd);
    // The whole module is cleared, so INFWADD has to be set again in each pass.
    datasets_module = {};
    datasets_module.INFWADD = infwadd;
    Dataset d = dataset(w, zeta, 3);
    setup(d);
    datasets_module.INFWADD = infwadd;
    // Sized after setup(), which renews the result arrays. The frequency is the first index here
    // and the component the second, the reverse of tf_disp.
    result_arrays.drift_force.resize(1, 6);
    int status = -1;
    ASSERT_EQ(run([](int& s) { analysis_frc(1, 0, false, s); }, status), -1);
    EXPECT_EQ(status, 0);
    fio::close_all_units();
    const auto mean = lines_of("out.mean");
    // Without the added-resistance file only the ordinary mean line is written, and there is no
    // drift force to check.
    if (infwadd == 0) {
      EXPECT_EQ(mean.size(), 1u);
      continue;
    }
    EXPECT_NEAR(result_arrays.drift_force(1, 1), -80.0 / 4.0, 1e-3);
    EXPECT_NEAR(result_arrays.drift_force(1, 6), 12.0 / 4.0, 1e-3);
    ASSERT_EQ(mean.size(), 2u);
    // The line in the file shows the forces as recorded, not divided by zeta squared, for
    // components 1, 2 and 6.
    EXPECT_EQ(mean[1], fio::fstr("(A29,1P,3E12.3)", "Mean horizontal drift force: ", -80.0f, 4.0f, 12.0f));
  }
}

// The three amplitudes differ and do not fit each other as derivatives, so rao_motion reveals its
// source. From velocity, 2 cos(w t) integrates to 4 sin(w t) at w = 0.5, which is -4i; from
// acceleration, -3 / 0.25 = -12. The low-frequency cases must give exactly the displacement
// result.
TEST_F(ForceMotion, MotionTransferFunctionsAndTheirIntegration) {
  struct Case {
    std::string use;
    double w;
    std::function<void(const ResultArrays&, double w)> check;
  };
  // displacement 0.7 cos, velocity 2.0 cos, acceleration 3.0 cos, all in heave, the wave cos
  const std::vector<Case> cases = {
      {"DIS", 0.5, [](const ResultArrays& r, double) { EXPECT_NEAR(r.rao_motion(3, 1).real(), 0.7, 1e-3); }},
      {"VEL", 0.5,
       [](const ResultArrays& r, double) {
         EXPECT_NEAR(r.rao_motion(3, 1).real(), 0.0, 1e-3);
         EXPECT_NEAR(r.rao_motion(3, 1).imag(), -4.0, 2e-3);
       }},
      {"VEL", 0.05, [](const ResultArrays& r, double) { EXPECT_EQ(r.rao_motion(3, 1), r.tf_disp(3, 1)); }},
      {"ACC", 0.5, [](const ResultArrays& r, double w) { EXPECT_NEAR(r.rao_motion(3, 1).real(), -3.0 / (w * w), 5e-3); }},
      {"ACC", 0.09, [](const ResultArrays& r, double) { EXPECT_EQ(r.rao_motion(3, 1), r.tf_disp(3, 1)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.use + " " + std::to_string(c.w));
    for (const auto& f : fs::directory_iterator(dir_)) fs::remove_all(f.path());
    const double w = c.w;
    auto wave = [&](double t) { return std::cos(w * t); };
    series("run.mot", {{nullptr, nullptr, [&](double t) { return 0.7 * std::cos(w * t); }}}, wave);
    series("run.mot_vel", {{nullptr, nullptr, [&](double t) { return 2.0 * std::cos(w * t); }}}, wave);
    series("run.mot_acc", {{nullptr, nullptr, [&](double t) { return 3.0 * std::cos(w * t); }}}, wave);
    Dataset d = dataset(w, 1.0, 3);
    // At w = 0.05 this is 113 s of a 126 s period, at w = 0.09 it is 63 s of 70 s; both fit into
    // the 200 s of the file.
    if (w < 0.2) d.t_required = static_cast<float>(2 * kPi / w * 0.9);  // the record holds less than a period
    setup(d);
    // setup() leaves this global choice alone, so each motion test sets it before its run.
    fourier_parameters.RAO_USE = c.use;
    int status = -1;
    ASSERT_EQ(run([](int& s) { analysis_mot(1, 0, false, s); }, status), -1);
    EXPECT_EQ(status, 0);
    // The amplitude is checked only where ten periods were analysed; a window shorter than one
    // period does not return 2.0 reliably.
    if (w > 0.1) {
      EXPECT_NEAR(result_arrays.tf_vel(3, 1).real(), 2.0, 2e-3);
    }
    c.check(result_arrays, w);
    fio::close_all_units();
    const auto mean = lines_of("out.mean");
    // One line each for displacements, velocities and accelerations, in that order.
    ASSERT_EQ(mean.size(), 3u);
    EXPECT_EQ(mean[1].substr(0, 20), "Mean velocities:    ");
  }
}

TEST_F(ForceMotion, MotionTransferFunctionsDoNotDependOnTheWavePhase) {
  // X_j cos(w t - eps - theta_j) under the wave zeta cos(w t - eps): (X_j / zeta) e^{-i theta_j}
  const double w = 0.7, zeta = 1.5;
  // Every component has its own amplitude and phase, so an exchange of two columns would be
  // noticed.
  const double X[6] = {0.2, 0.3, 1.1, 0.05, 0.4, 0.07}, theta[6] = {10, -30, 45, 120, -150, 80};
  for (double eps_deg : {0.0, 40.0, -100.0}) {
    SCOPED_TRACE(eps_deg);
    for (const auto& f : fs::directory_iterator(dir_)) fs::remove_all(f.path());
    const double eps = eps_deg * kPi / 180.0;
    std::array<Column, 6> cols;
    // The lambdas copy what they use, because j is gone by the time series() calls them.
    for (int j = 0; j < 6; ++j)
      cols[static_cast<std::size_t>(j)] = [=](double t) { return X[j] * std::cos(w * t - eps - theta[j] * kPi / 180.0); };
    auto wave = [&](double t) { return zeta * std::cos(w * t - eps); };
    // All three files hold the same columns, so the three transfer functions must agree with one
    // expected set.
    for (const char* name : {"run.mot", "run.mot_vel", "run.mot_acc"}) series(name, cols, wave);
    setup(dataset(w, zeta, 3));
    fourier_parameters.RAO_USE = "DIS";
    int status = -1;
    ASSERT_EQ(run([](int& s) { analysis_mot(1, 0, false, s); }, status), -1);
    ASSERT_EQ(status, 0);
    for (const FArray<cfloat, 2>* tf : {&result_arrays.tf_disp, &result_arrays.tf_vel, &result_arrays.tf_acc})
      for (int j = 1; j <= 6; ++j) {
        // In heave, for example, 1.1 / 1.5 = 0.733 at -45 degrees gives 0.519 - 0.519i for every
        // wave phase.
        const std::complex<double> want = std::polar(X[j - 1] / zeta, -theta[j - 1] * kPi / 180.0);
        EXPECT_NEAR((*tf)(j, 1).real(), want.real(), 3e-3) << j;
        EXPECT_NEAR((*tf)(j, 1).imag(), want.imag(), 3e-3) << j;
      }
  }
}

// The files are handled one after the other: the displacement results, the RAO taken from them and
// one mean line are already in place when the velocity file is found missing. Only the status
// tells the caller that the analysis is incomplete.
TEST_F(ForceMotion, AMissingVelocityFileEndsTheMotionAnalysis) {
  const double w = 0.5;
  series("run.mot", {{nullptr, nullptr, [&](double t) { return 0.7 * std::cos(w * t); }}},
         [&](double t) { return std::cos(w * t); });
  setup(dataset(w, 1.0, 3));
  fourier_parameters.RAO_USE = "DIS";
  int status = -1;
  ASSERT_EQ(run([](int& s) { analysis_mot(1, 0, false, s); }, status), -1);
  EXPECT_NE(status, 0);
  EXPECT_NEAR(result_arrays.tf_disp(3, 1).real(), 0.7, 1e-3);
  EXPECT_NEAR(result_arrays.rao_motion(3, 1).real(), 0.7, 1e-3);
  fio::close_all_units();
  EXPECT_EQ(lines_of("out.mean").size(), 1u);
}

}  // namespace
}  // namespace kelvo::fourier::test
