// Wave model 3 from an elevation record: the components of records with known spectra through
// every option, the record's preparation (odd records, padding), the band and count rules, the
// refusals, the workbench's record and heading, and the three result files (their layout and
// the component file read back as IWAVE_FILE).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "input/tests/run_helpers.hpp"
#include "platform/fio.hpp"
#include "platform/tests/scratch_root.hpp"
#include "waves/tests/wave_run.hpp"
#include "waves/wave_airy.hpp"
#include "waves/wave_airy_setup.hpp"
#include "waves/wave_records.hpp"

namespace w = kelvo::waves;
using kelvo::input::testing::run_case;
using kelvo::input::testing::slurp;
using wave_run::Line;

namespace {

constexpr double kPi = 3.14159265358979323846;
// This is 2 pi rounded to single precision, about 2.8e-8 larger in relative terms than the double
// value. Expected frequencies are built from it because the range checks below use a relative
// tolerance of 1e-9, which 2 * kPi would miss.
constexpr double kTwoPiF = 6.2831854820251465;

struct Comp {
  // The index counts from 1, so component j is found in row j - 1 of the vectors e14_rows returns
  // and at (j) in the arrays of the wave state.
  int j;  // on the grid j * 2 pi / (n dt)
  double a, eps;
};

// A record file: the header records, then n samples of sum a cos(-w_j t + eps), t from t1.
std::string record_file(const std::string& header, int n, double dt, const std::vector<Comp>& comps, double t1 = 0,
                        int grid_n = 0) {
  // From the cases below, the first header record holds the wanted number of components and the
  // lower and upper frequency, the second the heading in degrees, and the fourth the option 0 to
  // 3. The third stays "0 0" throughout.
  std::string s = header;
  // grid_n separates the period of the components from the number of samples written. 1001 samples
  // with grid_n = 1000 fit a transform that drops the last sample, and 400 with 399 fit the
  // general transform, whose period is (n - 1) dt.
  const int gn = grid_n ? grid_n : n;
  for (int i = 0; i < n; ++i) {
    const double t = t1 + i * dt;
    double e = 0;
    for (const Comp& c : comps) e += c.a * std::cos(-2 * kPi * c.j / (gn * dt) * t + c.eps);
    char line[80];
    // Seventeen significant digits let a double survive the trip through text, so the tolerances
    // in the tests measure the transform and not the record file. Two such numbers take at most 24
    // characters apiece, well within the buffer.
    std::snprintf(line, sizeof line, "%.17g %.17g\n", t, e);
    s += line;
  }
  return s;
}

std::string case_file(const std::string& name, const char* file) {
  // The name must be the one given to run_case, since the run's files are looked up in the
  // directory of that name under the work root.
  return slurp(kelvo::fio::test_support::work_root() / name / file);
}

// The numbers of the E14.6 records of a text (lines made only of such fields).
std::vector<std::vector<double>> e14_rows(const std::string& text) {
  std::vector<std::vector<double>> rows;
  for (const std::string& l : wave_run::lines(text)) {
    // A line counts as numeric when its length is a multiple of 14, it has an E and it holds
    // nothing but number characters. Labels, headings and empty records drop out, so the tables of
    // a file come back joined in one list and callers find the second table by the size of the
    // first.
    if (l.empty() || l.size() % 14 != 0 || l.find('E') == std::string::npos || l.find_first_not_of(" 0123456789.E+-") != std::string::npos)
      continue;
    std::vector<double> v;
    // The cut goes by field width and not by blanks, so the number of values in a row is the line
    // length divided by 14.
    for (std::size_t at = 0; at < l.size(); at += 14) v.push_back(std::stod(l.substr(at, 14)));
    rows.push_back(v);
  }
  return rows;
}

w::GetWavesAiryArgs record_args(wave_run::Run& run, const char* file) {
  w::GetWavesAiryArgs a{run.in->NOMEGA, run.in->BETA, run.in->AMPLTD, run.omega, run.omega_e, run.in->PHASE, run.k};
  // The length of 10 makes the results dimensionless: an amplitude of 0.8 m becomes 0.08, a wave
  // number is multiplied by 10 and a frequency by sqrt(10 / 9.81).
  a.grav = 9.81f, a.alength = 10.0f, a.iwavelev_file = file, a.wave_unit = 20, a.listing = 6;
  return a;
}

// The value after a list-directed text line of a file.
double value_after(const std::string& text, const std::string& label) {
  // rfind at position 0 is a prefix test, and the added blank is the one that list-directed output
  // puts at the start of a record. The first matching line wins, and its remainder must start with
  // a number or stod throws.
  for (const std::string& l : wave_run::lines(text))
    if (l.rfind(" " + label, 0) == 0) return std::stod(l.substr(1 + label.size()));
  // ADD_FAILURE marks the test as failed without leaving it, so the caller goes on with the 0
  // returned here.
  ADD_FAILURE() << "no line " << label << " in\n" << text;
  return 0;
}

}  // namespace

// Option 2 reports the full range for reference and then ends the run: the status is 0, the model
// receives no components and no component file appears. Tests whose call hands components to the
// model expect -1 instead.
TEST(ElevationRecord, ThreeComponentsFullReportThenNormalEnd) {
  wave_run::Run run;
  const std::vector<Comp> comps = {{20, 0.5, 0.3}, {50, 1.2, 2.0}, {90, 0.25, 4.5}};
  const std::string file = record_file("0 0 0\n30\n0 0\n2\n", 1000, 0.1, comps);
  auto r = run_case("rec_option2", [&] { w::get_waves_airy(record_args(run, "rec.dat")); }, {{"rec.dat", file}});
  EXPECT_EQ(r.status, 0) << r.listing;  // the normal end
  EXPECT_EQ(w::airy_state.nwave, 0);
  const std::string out = case_file("rec_option2", "wave_out.txt");
  wave_run::expect_lines(out, {{"The wave component information is calculated by DFT: ioption =2."},
                               {"The full range frequency domain informaiton will be output for reference."},
                               {"Number of output wave components :", "500"}});
  EXPECT_NE(out.find("\nDimensional wave components:\nomega (rad/s),amplitude (m),phase (deg),beta(degree)\n"),
            std::string::npos)
      << out;
  const auto rows = e14_rows(out);
  ASSERT_EQ(rows.size(), 500u);
  // The record lasts 1000 * 0.1 = 100 s, so the grid step is about 0.0628 rad/s and component 50
  // has a period of 100 / 50 = 2 s.
  const double dw = kTwoPiF / (1000 * 0.1);
  double m0 = 0, m2 = 0;
  for (const Comp& c : comps) {
    SCOPED_TRACE(c.j);
    // The columns of this table are frequency, amplitude, phase and heading, in the order of the
    // title line checked above.
    const auto& row = rows[c.j - 1];
    EXPECT_NEAR(row[0], c.j * dw, 1e-6 * row[0]);
    EXPECT_NEAR(row[1], c.a, 1e-6 * c.a + 1e-6);
    // The phase of 4.5 rad must appear as 257.83 degrees; the equivalent angle of -102.17 would
    // fail here.
    EXPECT_NEAR(row[2], c.eps * 180 / kPi, 1e-3);  // degrees
    EXPECT_NEAR(row[3], 30.0, 1e-6);
    // A cosine of amplitude a adds a * a / 2 to m0, and that times its frequency squared to m2.
    // Here m0 = 0.5 (0.25 + 1.44 + 0.0625) = 0.87625, which gives a significant height of about
    // 3.744 m.
    m0 += 0.5 * c.a * c.a, m2 += 0.5 * c.a * c.a * std::pow(c.j * dw, 2);
  }
  for (std::size_t j = 0; j < rows.size(); ++j) {
    // These are the zero-based rows of components 20, 50 and 90. The others may hold rounding
    // noise but no leakage, as the three cosines fit the record a whole number of times.
    if (j != 19 && j != 49 && j != 89) {
      EXPECT_LT(rows[j][1], 1e-5) << j;
    }
  }
  EXPECT_NEAR(value_after(out, "Calculated significant wave height 4*sqrt(m0):"), 4 * std::sqrt(m0), 1e-5);
  EXPECT_NEAR(value_after(out, "Calculated zero up-crossing period 2*PI*sqrt(m0/m2):"), 2 * kPi * std::sqrt(m0 / m2),
              1e-4);
  // Component 50 has the largest amplitude, 1.2, so it sets the peak period.
  EXPECT_NEAR(value_after(out, "Calculated peak period:"), 2 * kPi / (50 * dw), 1e-4);
  EXPECT_FALSE(std::filesystem::exists(kelvo::fio::test_support::work_root() / "rec_option2" / "wave_components.txt"));
}

TEST(ElevationRecord, DftComponentsReachTheModelAndTheResultFiles) {
  // 1001 samples: the last is dropped, 500 components on 2 pi / (1000 dt)
  wave_run::Run run;
  const std::vector<Comp> comps = {{40, 0.8, 1.0}, {70, 0.3, 5.0}};
  // The cosines have a period of 1000 steps although 1001 samples are written. On a grid of 1001
  // they would leak into neighbouring components and the amplitudes below would be off.
  const std::string file = record_file("0 0 0\n45\n0 0\n0\n", 1001, 0.1, comps, 0.0, 1000);
  auto r = run_case("rec_option0", [&] { w::get_waves_airy(record_args(run, "rec.dat")); }, {{"rec.dat", file}});
  ASSERT_EQ(r.status, -1) << r.listing;
  // This is a reference to the global state, so after the second run it shows that run's
  // components.
  const w::AiryState& s = w::airy_state;
  ASSERT_EQ(s.nwave, 500);
  const double dw = kTwoPiF / (1000 * 0.1), L = 10, g = 9.81;
  EXPECT_NEAR(s.omega(40), 40 * dw * std::sqrt(L / g), 1e-6);
  EXPECT_NEAR(s.amp_full(40), 0.08, 1e-6);
  EXPECT_NEAR(s.phase_rad(40), 1.0, 1e-4);
  // The expected value is the deep-water relation w * w / g, made dimensionless with the length.
  EXPECT_NEAR(s.wavenum(70), std::pow(70 * dw, 2) / g * L, 1e-4);
  EXPECT_NEAR(s.beta_rad(1), kPi / 4, 1e-6);
  EXPECT_EQ(std::count(r.listing.begin(), r.listing.end(), '\n') >= 500, true);
  const std::string out = case_file("rec_option0", "wave_out.txt");
  wave_run::expect_lines(out, {{"The wave component information is calculated by DFT: ioption =0."},
                               {"The user specified or default wave frequency range is: ", "0.0000000000000000        0.0000000000000000"},
                               {"Number of output wave components :", "500"}});
  const auto rows = e14_rows(out);
  // A sample row holds the time, the recorded elevation, the Fourier sum and the component sum.
  ASSERT_EQ(rows.size(), 500u + 1000u);  // the components, then the 1000 samples kept
  EXPECT_NEAR(rows[500][0], 0.0, 1e-12);
  // The last sample kept is number 1000, at 999 * 0.1 = 99.9 s; the dropped one was at 100 s.
  EXPECT_NEAR(rows[1499][0], 99.9, 1e-4);
  for (std::size_t i = 500; i < rows.size(); i += 37) {
    EXPECT_NEAR(rows[i][2], rows[i][1], 1e-5) << i;  // the Fourier sum
    EXPECT_NEAR(rows[i][3], rows[i][1], 1e-5) << i;  // the component sum
  }
  // the component file of this run read back as IWAVE_FILE gives the same components
  const std::string components = case_file("rec_option0", "wave_components.txt");
  // Copies are taken here because the second run refills the state that s refers to.
  const std::vector<float> om(s.omega.begin(), s.omega.end()), amp(s.amp_full.begin(), s.amp_full.end()),
      ph(s.phase_rad.begin(), s.phase_rad.end());
  // The name "0" stands for no file, so the components come from iwave_file and no transform is
  // made.
  w::GetWavesAiryArgs again = record_args(run, "0");
  again.iwave_file = "wave_components.txt";
  r = run_case("rec_option0_again", [&] { w::get_waves_airy(again); }, {{"wave_components.txt", components}});
  ASSERT_EQ(r.status, -1) << r.listing;
  ASSERT_EQ(s.nwave, 500);
  for (int j = 1; j <= 500; ++j) {
    // The component file holds periods and not frequencies, so the value has passed through 2 pi /
    // T and the rounding of the printed fields; hence a relative tolerance.
    ASSERT_NEAR(s.omega(j), om[j - 1], 1e-6 * om[j - 1]) << j;
    ASSERT_NEAR(s.amp_full(j), amp[j - 1], 1e-6 * amp[j - 1] + 1e-12) << j;
    // The remainder brings the difference into -pi to pi, so phases just above 0 and just below 2
    // pi count as close.
    ASSERT_NEAR(std::remainder(s.phase_rad(j) - ph[j - 1], 2 * kPi), 0.0, 2e-5) << j;
    ASSERT_NEAR(s.beta_rad(j), kPi / 4, 1e-6);
  }
}

TEST(ElevationRecord, PaddingBandAndCountRules) {
  struct Case {
    const char* name;
    const char* header;
    int n, padding;
    std::vector<Line> lines;  // in "wave_out.txt"
    int components;
    double first_omega;
    // With a null label the two range values are not looked at.
    const char* range_label = nullptr;  // a line of two frequencies
    double range_lo = 0, range_hi = 0;
  };
  const double dw1000 = kTwoPiF / 100.0, dw3000 = kTwoPiF / 300.0;
  auto num = [](double v) {
    std::string s;
    kelvo::fio::Writer wr(s, "*");
    wr << v;
    (void)wr.finish();
    return wave_run::trim(s);
  };
  // The expected pair goes through the same list-directed writer format as the file, so spacing
  // and digits can be compared as text. The default lower limit is a single-precision 0.1 widened
  // to double, so the case must pass static_cast<double>(0.1f) for the digits to match.
  auto two = [&](double a, double b) {
    std::string s;
    kelvo::fio::Writer wr(s, "*");
    wr << a << b;
    (void)wr.finish();
    return wave_run::trim(s);
  };
  // The band takes the grid index below its lower limit and the one above its upper limit. For
  // 3000 samples the step is 0.020944 rad/s: 0.1 / 0.020944 = 4.77 gives 4 and 10 / 0.020944 =
  // 477.5 gives 478, so 475 components remain. A wanted count smaller than the band keeps the
  // lowest ones: 50 of 500 runs from 0.0628 to 3.14 rad/s. The general transform has a period of
  // 99.9 s, hence its slightly larger step.
  const std::vector<Case> cases = {
      // 1000 samples: the full range whatever the record asks
      {"full_range", "0 0.5 1.0\n0\n0 0\n0\n", 1000, 0,
       {{"The user specified or default wave frequency range is: ", two(0, 0)}, {"Number of output wave components :", "500"}},
       500, dw1000},
      // 3000 samples: 0.1 to 10 rad/s
      {"default_band", "0 0 0\n0\n0 0\n0\n", 3000, 0,
       {{"The user specified or default wave frequency range is: ", two(static_cast<double>(0.1f), 10.0)},
        {"Number of output wave components :", "475"}},
       475, 4 * dw3000},
      {"cut_to_50", "50 0 0\n0\n0 0\n0\n", 1000, 0,
       {{"User specified frequency range leads to wave components more than", "50"}},
       50, dw1000, "User specified frequency range is modified as ", dw1000, 50 * dw1000},
      // three zeros become four, two before and two after; the record is 1004 steps long
      {"padding_3", "0 0 0\n0\n0 0\n0\n", 1000, 3, {{"Number of output wave components :", "502"}}, 502,
       kTwoPiF / (1004 * 0.1)},
      {"gft_cut", "20 0 0\n0\n0 0\n3\n", 1000, 0,
       {{"The wave components are calculated by a general Fourier transform: ioption =3."},
        {"This ideally is the same as ioption =0."},
        {"The user specified (or default) wave frequency range is: ", two(0, 0)},
        {"User given frequency range leads to wave components more than", "20"},
       },
       20, kTwoPiF / 99.9, "User give frequency range is modified as ", kTwoPiF / 99.9, 20 * kTwoPiF / 99.9},
  };
  (void)num;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    wave_run::Run run;
    auto a = record_args(run, "rec.dat");
    a.n_zeropadding = c.padding;
    // Indices 7 and 15 lie inside the bands expected here, including the one that starts at 4 and
    // the one cut to 20, so the output range contains wave energy in these cases.
    const std::string file = record_file(c.header, c.n, 0.1, {{7, 0.5, 0.2}, {15, 0.3, 1.0}});
    const std::string name = std::string("rec_") + c.name;
    auto r = run_case(name, [&] { w::get_waves_airy(a); }, {{"rec.dat", file}});
    ASSERT_EQ(r.status, -1) << r.listing;
    EXPECT_EQ(w::airy_state.nwave, c.components);
    const std::string out = case_file(name, "wave_out.txt");
    wave_run::expect_lines(out, c.lines);
    const auto rows = e14_rows(out);
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(c.components + c.n));  // only the recorded samples
    EXPECT_NEAR(rows[0][0], c.first_omega, 1e-6 * c.first_omega);
    // With two zeros padded in front, the padded series starts at -0.2 s. A first time of 0 shows
    // that the padding is left out of the sample table.
    EXPECT_NEAR(rows[c.components][0], 0.0, 1e-12);  // the first sample's time
    const std::string extra = case_file(name, "extra_wave.txt");
    EXPECT_EQ(value_after(extra, "nomega= "), c.components);
    if (c.range_label) {
      // The limits start at 0, so a missing range line fails the comparison below instead of
      // passing unnoticed.
      double lo = 0, hi = 0;
      for (const std::string& line : wave_run::lines(out)) {
        if (line.rfind(std::string(" ") + c.range_label, 0) == 0) {
          // The two frequencies are read back as numbers and compared with a tolerance, because
          // the last printed digits of a computed limit may differ.
          kelvo::fio::Reader rd(std::string_view(line).substr(1 + std::string(c.range_label).size()), "*");
          rd >> lo >> hi;
          EXPECT_EQ(rd.finish(), 0) << line;
        }
      }
      EXPECT_NEAR(lo, c.range_lo, 1e-9 * c.range_hi) << c.range_label;
      EXPECT_NEAR(hi, c.range_hi, 1e-9 * c.range_hi) << c.range_label;
    }
  }
}

TEST(ElevationRecord, GeneralTransformSumsAgreeAtTheSamples) {
  wave_run::Run run;
  // The general transform integrates over the time from first to last sample, 399 steps, so the
  // component is placed on that period and shows up as number 12.
  const std::string file = record_file("0 0 0\n0\n0 0\n3\n", 400, 0.1, {{12, 0.6, 0.7}}, 0, 399);
  auto r = run_case("rec_option3", [&] { w::get_waves_airy(record_args(run, "rec.dat")); }, {{"rec.dat", file}});
  ASSERT_EQ(r.status, -1) << r.listing;
  const auto rows = e14_rows(case_file("rec_option3", "wave_out.txt"));
  ASSERT_EQ(rows.size(), 200u + 400u);
  EXPECT_NEAR(rows[11][1], 0.6, 1e-3);
  // The Fourier sum and the component sum are compared with each other and not with the recorded
  // elevation. The tolerance leaves room for the rounding of two printed fields with six digits.
  for (std::size_t i = 200; i < rows.size(); ++i) EXPECT_NEAR(rows[i][2], rows[i][3], 2e-6) << i;
}

TEST(ElevationRecord, ProposedRangeKeepsTheSeaState) {
  wave_run::Run run;
  // energy between components 30 and 60 of 1000 samples
  const std::string file = record_file("0 0 0\n0\n0 0\n1\n", 1000, 0.1, {{30, 0.5, 0.2}, {45, 1.0, 1.0}, {60, 0.4, 3.0}});
  auto r = run_case("rec_option1", [&] { w::get_waves_airy(record_args(run, "rec.dat")); }, {{"rec.dat", file}});
  ASSERT_EQ(r.status, -1) << r.listing;
  const std::string out = case_file("rec_option1", "wave_out.txt");
  wave_run::expect_lines(out, {{"The wave component information is calculated by DFT: ioption =1."},
                               {"The wave frequency range and number of wave components will be proposed."},
                               {" wmin , wmax , nwave , Tz , Hs , Tp "}});
  const int n = w::airy_state.nwave;
  // Components 30 to 60 are 31 in number, the fewest that hold the three cosines; the upper bound
  // shows that the proposal really narrows the 500 of the full range.
  EXPECT_GE(n, 31);
  EXPECT_LE(n, 450);
  EXPECT_EQ(static_cast<int>(value_after(out, "Number of output wave components :")), n);
  // the range holds the three components and the statistics written are those of the range
  double m0 = 0;
  // The factor 10 turns the dimensionless amplitudes back into metres.
  for (int j = 1; j <= n; ++j) m0 += 0.5 * std::pow(w::airy_state.amp_full(j) * 10.0, 2);
  EXPECT_NEAR(value_after(out, "Calculated significant wave height 4*sqrt(m0):"), 4 * std::sqrt(m0), 1e-5);
  // The second check compares with the record itself: m0 = 0.5 (0.25 + 1 + 0.16) = 0.705 gives
  // about 3.359 m. A range that lost one of the cosines would still satisfy the line above but not
  // this one.
  EXPECT_NEAR(4 * std::sqrt(m0), 4 * std::sqrt(0.5 * (0.25 + 1 + 0.16)), 1e-3);
}

TEST(ElevationRecord, RefusalsWriteTheirLinesAndStop) {
  struct Case {
    const char* name;
    std::string file;
    // Mode 1 selects forced motion and limit is the largest number of components the run accepts.
    int padding, mode, limit;
    std::vector<Line> lines;
    bool result_files;
  };
  // This record is valid, so the cases that use it are refused for their padding or mode alone.
  // Its 100 samples give 50 components.
  const std::string good = record_file("0 0 0\n0\n0 0\n0\n", 100, 0.1, {{7, 0.5, 0.2}});
  const std::vector<Case> cases = {
      {"calm", "0 0 0\n0\n0 0\n0\n0 0\n0.1 0\n0.2 0\n", 0, 0, 1000,
       {{"ERROR: Calm sea can not be simulated with user specified wave elevation. "}}, false},
      {"no_sample", "0 0 0\n0\n0 0\n0\n", 0, 0, 1000,
       {{"ERROR: Calm sea can not be simulated with user specified wave elevation. "}}, false},
      {"one_sample", "0 0 0\n0\n0 0\n0\n0 0.5\n", 0, 0, 1000,
       {{"ERROR: A wave elevation record needs at least two samples; the record holds", "1"}}, false},
      {"option_4", "0 0 0\n0\n0 0\n4\n0 0.5\n0.1 0.2\n", 0, 0, 1000,
       {{"ERROR: The option of the wave elevation file must be 0, 1, 2 or 3: ioption =", "4"}}, false},
      {"negative_padding", good, -2, 0, 1000,
       {{"ERROR: The number of zeros padded to a wave elevation record is negative: N_ZEROPADDING =", "-2"}}, false},
      {"over_the_limit", "30 0 0\n0\n0 0\n0\n0 0.5\n0.1 0.2\n", 0, 0, 20,
       {{"ERROR: The maximum number of wave components is: ", "20"}}, false},
      {"forced_motion", good, 0, 1, 1000,
       {{"Error: It is not allowed to run forced motion with user given wave elevations."}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    wave_run::Run run;
    auto a = record_args(run, "rec.dat");
    // These are set for each case, so a refusal comes from the one value or file record that the
    // case changes. The count of 30, for instance, is refused because the limit is 20.
    a.n_zeropadding = c.padding, a.mode = c.mode, a.limit = c.limit;
    const std::string name = std::string("rec_bad_") + c.name;
    auto r = run_case(name, [&] { w::get_waves_airy(a); }, {{"rec.dat", c.file}});
    EXPECT_EQ(r.status, 0);
    wave_run::expect_lines(r.listing, c.lines);
    // Forced motion is refused after the transform, once the result files are written; the other
    // refusals come with no such check.
    if (c.result_files) {  // complete before the stop
      EXPECT_EQ(e14_rows(case_file(name, "wave_components.txt")).size(), 50u);
      EXPECT_NE(case_file(name, "extra_wave.txt").find(" beta= "), std::string::npos);
    }
  }
}

TEST(WorkbenchRecord, HeadingFromItsFileOrTheFirstInputHeading) {
  // The workbench record is bare time and elevation pairs with no header records, so the heading
  // has to come from elsewhere. Its 200 samples give 100 components.
  const std::string pairs = record_file("", 200, 0.05, {{9, 0.4, 0.0}});
  struct Case {
    const char* name;
    const char* heading_file;
    bool heading_present;
    const char* warning;  // nullptr: the file's heading
    double beta_deg;
  };
  // Both warnings are followed by the same three lines, so they are kept once for the two cases.
  const char* rest[] = {"         Tavi prescribed wave elevation needs to read a wave heading of a",
                        "         long crested wave from a file. The first wave heading defined in ",
                        "         Kelvo*_solve.inp will be used when this file is missing."};
  for (const Case& c : {Case{"from_file", "head.dat", true, nullptr, 135.0},
                        Case{"not_named", "0", false, "WARNING: Tavi wave heading file is not defined!", 60.0},
                        Case{"missing", "head.dat", false, "WARNING: Tavi wave heading file can not be found!", 60.0}}) {
    SCOPED_TRACE(c.name);
    wave_run::Run run;
    // The first input heading is pi / 3, the 60 degrees expected when the heading file is unnamed
    // or missing.
    run.component(1, 1.0f, 0.1f, static_cast<float>(kPi / 3), 0.0f);
    auto a = record_args(run, "0");
    a.iwavelevtavi_file = "tavi.dat";
    a.file_taviwaveheading = c.heading_file;
    std::vector<std::pair<std::string, std::string>> files = {{"tavi.dat", pairs}};
    // The heading is the second number of the file, 135; the 7.5 before it must not be taken. In
    // the "missing" case the name is given but the file is not written.
    if (c.heading_present) files.push_back({"head.dat", "7.5 135.0\n"});
    auto r = run_case(std::string("tavi_") + c.name, [&] { w::get_waves_airy(a); }, files);
    ASSERT_EQ(r.status, -1) << r.listing;
    EXPECT_EQ(w::airy_state.nwave, 100);
    EXPECT_NEAR(w::airy_state.beta_rad(9) * 180 / kPi, c.beta_deg, 1e-4);
    EXPECT_NEAR(w::airy_state.amp_full(9), 0.04, 1e-6);
    if (c.warning) wave_run::expect_lines(r.listing, {{c.warning}, {rest[0]}, {rest[1]}, {rest[2]}});
    EXPECT_NE(r.listing.find(std::string(45, ' ') + "WAVE INFORMATION"), std::string::npos);
  }
  // A missing heading file leads to a warning and a fallback, but a missing elevation record ends
  // the run with status 0, as there is nothing to replace it.
  wave_run::Run run;
  auto a = record_args(run, "0");
  a.iwavelevtavi_file = "tavi.dat";
  auto r = run_case("tavi_no_record", [&] { w::get_waves_airy(a); });
  EXPECT_EQ(r.status, 0);
  wave_run::expect_lines(r.listing, {{"ERROR: Tavi prescribed wave elevation file does not exist."}});
}

TEST(WaveResultFiles, ExtraWaveBlocksOfSeven) {
  // Three components leave a partly filled record. Fourteen are an exact multiple of seven, the
  // edge case where an empty record follows the full ones.
  for (const int n : {3, 14}) {
    SCOPED_TRACE(n);
    w::AiryComponentSet c;
    for (auto* v : {&c.omega, &c.amp, &c.eps, &c.k}) v->resize(n);
    for (int j = 1; j <= n; ++j) c.omega(j) = 0.1 * j, c.amp(j) = 0.01 * j, c.eps(j) = 0.2 * j;
    auto r = run_case("extra_" + std::to_string(n), [&] {
      w::write_extra_wave(c, 1, n, 30.0, 6);
      w::write_wave_components(c, 1, n, 30.0, 6);
    });
    ASSERT_EQ(r.status, -1) << r.listing;
    const auto l = wave_run::lines(case_file("extra_" + std::to_string(n), "extra_wave.txt"));
    const std::size_t per_label = n == 3 ? 1 : 3;  // 14: two full records and an empty one
    ASSERT_EQ(l.size(), 1 + 4 * (1 + per_label));
    // The count stands right-aligned in a field of 12 characters after the label.
    EXPECT_EQ(wave_run::trim(l[0]), "nomega= " + std::string(12 - std::to_string(n).size(), ' ') + std::to_string(n));
    const char* labels[] = {" period= ", " ampltd= ", " phase= ", " beta= "};
    for (int b = 0; b < 4; ++b) {
      // A block is one label line and its records, after the count line. For 14 components the
      // labels stand at indices 1, 5, 9 and 13 of 17 lines; for 3 they stand at 1, 3, 5 and 7 of
      // 9.
      const std::size_t at = 1 + b * (1 + per_label);
      EXPECT_EQ(l[at], labels[b]);
      for (std::size_t k = 0; k < per_label; ++k) {
        const std::size_t fields = n == 3 ? 3 : (k < 2 ? 7 : 0);
        // The line length is compared without trimming, so a full record must have 7 * 14 = 98
        // characters and the empty one none.
        EXPECT_EQ(l[at + 1 + k].size(), 14 * fields) << l[at + 1 + k];
      }
    }
    // the periods, amplitudes, phase in degrees and heading of the first and last component
    const auto e = e14_rows(case_file("extra_" + std::to_string(n), "extra_wave.txt"));
    // Labels and the empty record are skipped by e14_rows, so row 0 is the first record of
    // periods: 2 pi / 0.1 = 62.83 s.
    EXPECT_NEAR(e[0][0], 2 * kPi / 0.1, 1e-4);
    const auto comp = e14_rows(case_file("extra_" + std::to_string(n), "wave_components.txt"));
    ASSERT_EQ(comp.size(), static_cast<std::size_t>(n));
    // The component file has the order period, amplitude, heading, phase, unlike the table in
    // "wave_out.txt", where the phase comes before the heading. For n = 14 the last row is a
    // period of 4.488 s and a phase of 2.8 rad = 160.43 degrees.
    EXPECT_NEAR(comp[n - 1][0], 2 * kPi / (0.1 * n), 1e-5);
    EXPECT_NEAR(comp[n - 1][1], 0.01 * n, 1e-8);
    EXPECT_NEAR(comp[n - 1][2], 30.0, 1e-5);
    EXPECT_NEAR(comp[n - 1][3], 0.2 * n * 180 / kPi, 1e-4);
  }
}
