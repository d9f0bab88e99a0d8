// The model-3 set-up: the component file (units, MODE rules, wave numbers, its count checks),
// the input lists, the choice of source, the wave information table; and the kinematics series
// of IWAVE_MODEL = -3 against closed-form values of one deep-water component.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "input/tests/run_helpers.hpp"
#include "platform/stop.hpp"
#include "platform/tests/scratch_root.hpp"
#include "waves/get_waves.hpp"
#include "waves/tests/wave_run.hpp"
#include "waves/wave_airy.hpp"
#include "waves/wave_airy_setup.hpp"

namespace w = kelvo::waves;
namespace fio = kelvo::fio;
using kelvo::input::testing::run_case;
using kelvo::input::testing::slurp;
using wave_run::Line;

namespace {

constexpr double kPi = 3.14159265358979323846;

// The wave information rows of a listing (the lines after the header's empty line).
std::vector<std::string> table_rows(const std::string& listing) {
  std::vector<std::string> rows;
  // The name sits in columns 8 to 11, after the component number, as in "   1   Airy      10.00".
  // The length test comes first because substr throws when its start lies past the end of a short
  // line.
  for (const std::string& l : wave_run::lines(listing))
    if (l.size() > 20 && l.substr(7, 4) == "Airy") rows.push_back(l);
  return rows;
}

w::GetWavesAiryArgs file_args(wave_run::Run& run, const char* file, int mode) {
  w::GetWavesAiryArgs a{run.in->NOMEGA, run.in->BETA, run.in->AMPLTD, run.omega, run.omega_e, run.in->PHASE, run.k};
  // With 9.81 m/s2 and a length unit of 100 m, the time unit is sqrt(100 / 9.81) = 3.19 s. nomega
  // keeps its default here, so a test that wants the input lists sets it itself.
  a.grav = 9.81f, a.alength = 100.0f, a.iwave_file = file, a.wave_unit = 20, a.listing = 6, a.mode = mode;
  return a;
}

TEST(AirySetUp, ComponentFileInSolverUnitsWithItsTableRow) {
  struct Case {
    int mode;
    float depth;
    double heading_deg, amp_full;
  };
  // Every case reads the same record: period 10 s, amplitude 1, heading 30 degrees, phase 0. MODE
  // 0 keeps the heading, while 2 and 5 force 90 degrees. The amplitude becomes 1 / 100 = 0.01 in
  // length units, except in MODE 5, where it is taken as an angle in degrees and becomes pi / 180.
  const Case cases[] = {{0, -1.0f, 30.0, 0.01}, {2, -1.0f, 90.0, 0.01}, {5, 0.0f, 90.0, kPi / 180.0},
                        {0, 0.5f, 30.0, 0.01}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "MODE " << c.mode << " depth " << c.depth);
    wave_run::Run run;
    kelvo::waves::sea_module.SEA_DEPTH = c.depth;
    auto r = run_case("airy_file", [&] { w::get_waves_airy(file_args(run, "one.wav", c.mode)); },
                      {{"one.wav", "1\n10.0 1.0 30.0 0.0\n"}});
    // A status of -1 means that the call came back; the runs that stop on an error give 0.
    ASSERT_EQ(r.status, -1) << r.listing;
    const w::AiryState& s = w::airy_state;
    ASSERT_EQ(s.nwave, 1);
    const double om = 2 * kPi / 10.0, L = 100.0, g = 9.81;
    // In deep water om = 0.6283 rad/s gives k = 0.04024 1/m, or 4.024 in solver units. That is the
    // square of the solver frequency 0.6283 * 3.193 = 2.006, as it must be with g = 1.
    double k = om * om / g;  // 1/m
    if (c.depth > 0) {       // the finite-depth root at 50 m by Newton's method in double precision
      const double d = c.depth * L;
      // The iteration solves g k tanh(k d) = om^2, dividing by the derivative with respect to k.
      // It starts from the deep-water value, which lies a little below the root because tanh is
      // less than 1.
      for (int it = 0; it < 100; ++it) k -= (g * k * std::tanh(k * d) - om * om) /
                                            (g * std::tanh(k * d) + g * k * d / std::pow(std::cosh(k * d), 2));
    }
    EXPECT_NEAR(s.omega(1), om * std::sqrt(L / g), 2e-7 * om * std::sqrt(L / g));
    EXPECT_NEAR(s.wavenum(1), k * L, 2e-5 * k * L);
    EXPECT_NEAR(s.amp_full(1), c.amp_full, 1e-7 * c.amp_full);
    EXPECT_NEAR(s.sin_beta(1), std::sin(c.heading_deg * kPi / 180), 1e-7);
    EXPECT_NEAR(s.cos_beta(1), std::cos(c.heading_deg * kPi / 180), 1e-7);
    EXPECT_EQ(s.omega_e(1), s.omega(1));  // no forward speed
    EXPECT_EQ(s.phase_rad(1), 0.0f);
    EXPECT_EQ(s.model_name, "Airy     ");
    const auto rows = table_rows(r.listing);
    ASSERT_EQ(rows.size(), 1u) << r.listing;
    EXPECT_EQ(rows[0].substr(0, 22), "   1   Airy      10.00");
    // The column shows the wave height, twice the amplitude of 1 m. MODE 5 reads the amplitude as
    // an angle, so its row is left out of this check.
    if (c.mode != 5) {
      EXPECT_EQ(rows[0].substr(27, 12), "  2.0000    ");
    }
    char heading[32];
    // Eight characters for the number and four blanks make up the 12 columns compared, so a
    // shifted column fails as well as a wrong angle.
    std::snprintf(heading, sizeof heading, "%8.3f    ", c.heading_deg);
    EXPECT_EQ(rows[0].substr(87, 12), heading) << rows[0];
  }
}

TEST(AirySetUp, TableHeaderIsWrittenUnlessTheWorkbenchRecordIsNamed) {
  for (const bool tavi : {false, true}) {
    wave_run::Run run;
    auto a = file_args(run, "two.wav", 0);
    // The component file stays the source of the waves: both rows still appear, and naming this
    // record only drops the header.
    if (tavi) a.iwavelevtavi_file = "tavi.dat";
    auto r = run_case("airy_header", [&] { w::get_waves_airy(a); }, {{"two.wav", "2\n8 0.5 0 0\n12 1 45 90\n"}});
    ASSERT_EQ(r.status, -1) << r.listing;
    const auto l = wave_run::lines(r.listing);
    const std::string dashes(119, '-');
    // When the dashes are absent the search runs to the end, so at == l.size() means that no
    // header was written.
    std::size_t at = 0;
    while (at < l.size() && l[at] != dashes) ++at;
    if (tavi) {
      EXPECT_EQ(at, l.size());
      EXPECT_EQ(table_rows(r.listing).size(), 2u);
      continue;
    }
    ASSERT_LE(at + 7, l.size()) << r.listing;
    EXPECT_EQ(l[at + 1], std::string(45, ' ') + "WAVE INFORMATION" + std::string(58, ' '));
    EXPECT_EQ(l[at + 2], dashes);
    EXPECT_EQ(l[at + 3].substr(0, 24), " WAVE   WAVE      WAVE  ");
    EXPECT_EQ(l[at + 4].substr(0, 24), "  NO   THEORY    PERIOD ");
    EXPECT_EQ(l[at + 5], "");
    EXPECT_EQ(l[at + 6].substr(0, 22), "   1   Airy       8.00");
    EXPECT_EQ(l[at + 7].substr(0, 22), "   2   Airy      12.00");
  }
}

TEST(AirySetUp, ComponentFileErrorsWriteTheirLinesAndStop) {
  struct Case {
    const char* name;
    const char* file;
    int limit;
    std::vector<Line> lines;
  };
  // The records are counted and compared with the number on the first line, and both directions of
  // mismatch are covered. In over_the_limit the file agrees with itself, 3 and 3, so the limit of
  // 2 alone can stop the run.
  const std::vector<Case> cases = {
      {"more_records_than_said", "2\n10 1 0 0\n9 1 0 0\n8 1 0 0\n", 1000,
       {{"ERROR: The input numbers of wave component is not consistent."},
        {"The specified number of wave component is", "2"},
        {"The total number of wave component input is", "3"}}},
      {"fewer_records_than_said", "4\n10 1 0 0\n", 1000,
       {{"ERROR: The input numbers of wave component is not consistent."},
        {"The specified number of wave component is", "4"},
        {"The total number of wave component input is", "1"}}},
      {"no_component", "0\n", 1000, {{"ERROR: Calm sea can not be simulated with user specified wave components."}}},
      {"over_the_limit", "3\n10 1 0 0\n9 1 0 0\n8 1 0 0\n", 2,
       {{"ERROR: The maximum number of wave components is: ", "2"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    wave_run::Run run;
    auto a = file_args(run, "bad.wav", 0);
    a.limit = c.limit;
    auto r = run_case(std::string("airy_bad_") + c.name, [&] { w::get_waves_airy(a); }, {{"bad.wav", c.file}});
    // These stops end with status 0, so the message lines in the listing are what tells them from
    // one another.
    EXPECT_EQ(r.status, 0);
    wave_run::expect_lines(r.listing, c.lines);
  }
}

TEST(AirySetUp, SourcesAreChosenInTheirOrder) {
  // the input lists: taken as they are
  wave_run::Run run;
  run.component(1, 0.7f, 0.02f, 0.3f, 1.1f);
  run.component(2, 0.9f, 0.01f, -0.4f, 0.2f);
  // The value differs from the wave frequency 0.9, so finding 0.85 in the state shows that the
  // list entry was kept and not replaced by omega.
  run.omega_e(2) = 0.85f;
  run.in->SPEEDX = 0.1f;
  // A component file name of "0" stands for no file, which lets the lists come into play.
  auto lists = file_args(run, "0", 0);
  lists.nomega = 2, lists.speedx = 0.1f;
  auto r = run_case("airy_lists", [&] { w::get_waves_airy(lists); });
  ASSERT_EQ(r.status, -1) << r.listing;
  EXPECT_EQ(w::airy_state.nwave, 2);
  EXPECT_EQ(w::airy_state.omega_e(2), 0.85f);
  EXPECT_EQ(w::airy_state.phase_rad(1), 1.1f);
  EXPECT_EQ(w::airy_state.speed, 0.1f);
  EXPECT_EQ(table_rows(r.listing).size(), 2u);
  // The same two components now exceed the limit, so the check holds for the lists as well as for
  // the file.
  lists.limit = 1;
  r = run_case("airy_lists_limit", [&] { w::get_waves_airy(lists); });
  EXPECT_EQ(r.status, 0);
  wave_run::expect_lines(r.listing, {{"ERROR: The maximum number of wave components is: ", "1"}});

  // a component file wins over the lists and over an elevation record
  auto both = file_args(run, "one.wav", 0);
  // The file record.dat is never created. Had the record been chosen, its reader would have
  // stopped the run as in the loop below, and had the lists been chosen, nwave would be 2.
  both.nomega = 2, both.iwavelev_file = "record.dat";
  r = run_case("airy_file_first", [&] { w::get_waves_airy(both); }, {{"one.wav", "1\n10.0 1.0 30.0 0.0\n"}});
  ASSERT_EQ(r.status, -1) << r.listing;
  EXPECT_EQ(w::airy_state.nwave, 1);
  EXPECT_FALSE(std::filesystem::exists(kelvo::fio::test_support::work_root() / "airy_file_first" / "wave_out.txt"));

  // each record source is read when it is the only file named: a missing file stops the run
  // with the message of its reader
  struct Source {
    std::string_view w::GetWavesAiryArgs::*field;
    const char* text;
  };
  const char* missing = "Error detected in OPEN_INPUT_FILES:\nThe following input file does not exist!!!\nrec.dat\n";
  for (const Source& s : {Source{&w::GetWavesAiryArgs::ivantorsea_file, missing},
                          Source{&w::GetWavesAiryArgs::iwavelev_file, missing},
                          Source{&w::GetWavesAiryArgs::iwavelevtavi_file,
                                 " ERROR: Tavi prescribed wave elevation file does not exist.\n"}}) {
    // Fresh arguments in each pass keep the file named by the pass before from remaining set, so
    // one record source is tested at a time.
    auto a = file_args(run, "0", 0);
    // The member pointer in s picks the field to fill; the dot binds tighter than .*, so this
    // reads a.*(s.field).
    a.*s.field = "rec.dat";
    r = run_case("airy_record", [&] { w::get_waves_airy(a); });
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.listing.find(s.text), std::string::npos) << r.listing;
  }
}

// One deep-water component and the closed-form values of the series.
struct Wave {
  double a = 0.4, om = 1.3, beta = 0.6, eps = 0.5, speed = 0.05;
  // Lengths and times are in solver units with g = 1, so deep water gives k = om^2 = 1.69.
  double k() const { return om * om; }
  // eta, u, v, w, ax, ay, az, dphidt, slope x, slope y at (x, y, z) and t
  std::vector<double> at(double x, double y, double z, double t) const {
    // The phase uses the wave frequency and not the encounter frequency. Forward speed enters only
    // through x, which the caller must move along with the time.
    const double th = k() * (x * std::cos(beta) + y * std::sin(beta)) + eps - om * t;
    const double e = std::exp(k() * z), c = std::cos(th), s = std::sin(th);
    // The order is that of the columns in the series file after the time, so column q is compared
    // with entry q - 1. Each acceleration is the time derivative of its velocity, with om * om
    // written as k.
    return {a * c,
            om * a * e * std::cos(beta) * c,
            om * a * e * std::sin(beta) * c,
            om * a * e * s,
            k() * a * e * std::cos(beta) * s,
            k() * a * e * std::sin(beta) * s,
            -k() * a * e * c,
            -a * e * c,
            -k() * a * std::cos(beta) * s,
            -k() * a * std::sin(beta) * s};
  }
};

TEST(AiryKinematicsSeries, RowsOfOneDeepWaterComponentAgainstTheClosedForm) {
  const Wave wave;
  // At zmtn = 0 the point is already on the mean level and one series is written. At -5 a second
  // series follows for z = 0, with the two surface slopes added.
  for (const float zmtn : {0.0f, -5.0f}) {
    SCOPED_TRACE(zmtn);
    wave_run::Run run;
    run.in->IWAVE_MODEL = -3;
    run.in->TSTEP = 0.25f;
    run.in->SPEEDX = static_cast<float>(wave.speed);
    run.in->XMTN = 0.3f, run.in->YMTN = -0.2f, run.in->ZMTN = zmtn / 100.0f * 100.0f;
    run.component(1, static_cast<float>(wave.om), static_cast<float>(wave.a), static_cast<float>(wave.beta),
                  static_cast<float>(wave.eps));
    run.nstep = 8;
    run.motion_unit = 31;
    // An ASSERT inside the lambda leaves only the lambda. If the motion file failed to open, this
    // would still be -1 and the check after run_case would end the test.
    int exit_status = -1;
    auto r = run_case("airy_series", [&] {
      fio::OpenSpec m;
      m.file = "run.mot";
      m.status = "REPLACE";
      // Unit 31 is opened within run_case so that the motion file lands in the directory of this
      // case, and before GET_WAVES, which writes its rows to that unit.
      ASSERT_EQ(fio::OPEN(31, m), 0);
      exit_status = kelvo::run_to_exit_status([&] { w::IWave obj; w::GET_WAVES(run.args(), obj); });
    });
    ASSERT_EQ(exit_status, 0) << r.listing;
    const std::string dir = kelvo::fio::test_support::work_root().string() +
                            "/airy_series/";
    const auto file = wave_run::lines(slurp(dir + "kelvoAiry.dat"));
    const auto motion = wave_run::lines(slurp(dir + "run.mot"));
    const bool two = zmtn != 0.0f;
    ASSERT_EQ(file.size(), two ? 2u * 10u : 10u);
    EXPECT_EQ(file[0].substr(0, 24), "  time=     elev=       ");
    EXPECT_EQ(file[0].substr(file[0].size() - 13), "dphidt=      ");
    if (two) {
      EXPECT_EQ(file[10].substr(file[10].size() - 19), "gradEtaY=          ");
    }
    // Dividing by this turns solver time into seconds: a step of 0.25 is 0.798 s. Times are
    // printed with two decimals, so a tolerance of 0.006 just covers their rounding.
    const double time_scale = std::sqrt(9.81 / 100.0);
    for (int series = 0; series < (two ? 2 : 1); ++series) {
      const double z = series == 0 ? zmtn : 0.0;
      for (int i = 0; i <= 8; ++i) {
        const auto v = wave_run::numbers(file[series * 10 + 1 + i]);
        // Nine numbers are the time and the eight values up to dphidt; eleven include the slopes
        // in x and y.
        ASSERT_EQ(v.size(), series == 0 ? 9u : 11u) << file[series * 10 + 1 + i];
        const double t = i * 0.25;
        EXPECT_NEAR(v[0], t / time_scale, 0.006);
        // The point travels with the forward speed, so the phase it sees changes at 1.3 - 1.69 *
        // 0.05 * cos(0.6) = 1.230 per time unit, which is the encounter frequency.
        const double x = 0.3 + wave.speed * static_cast<float>(t);
        const auto ref = wave.at(x, -0.2, z, static_cast<float>(t));
        for (std::size_t q = 1; q < v.size(); ++q) EXPECT_NEAR(v[q], ref[q - 1], 1.5e-5) << "row " << i << " value " << q;
      }
    }
    // the motion rows: the elevation on the mean level in metres, one series only
    ASSERT_EQ(motion.size(), 9u);
    for (int i = 0; i <= 8; ++i) {
      const auto v = wave_run::numbers(motion[i]);
      ASSERT_EQ(v.size(), 8u) << motion[i];
      const double t = i * 0.25;
      for (int q = 1; q <= 6; ++q) EXPECT_EQ(v[q], 0.0);
      // Here z is 0 even when the series is taken at -5: the motion file carries the surface
      // elevation in its last column, after six motions that are zero in this run.
      const auto ref = wave.at(0.3 + wave.speed * static_cast<float>(t), -0.2, 0.0, static_cast<float>(t));
      EXPECT_NEAR(v[7], ref[0] * 100.0, 2e-4);
    }
    // the listing: the point line and the rows scaled to metres and seconds
    EXPECT_NE(r.listing.find("No ramp up length was considered: ismooth=0"), std::string::npos);
    const auto lis = wave_run::lines(r.listing);
    std::size_t at = 0;
    while (at < lis.size() && lis[at].rfind("  time=     elev=", 0) != 0) ++at;
    ASSERT_LT(at + 1, lis.size());
    const auto row = wave_run::numbers(lis[at + 2]);  // t = 0.25
    const auto ref = wave.at(0.3 + wave.speed * 0.25, -0.2, zmtn, 0.25);
    // Each quantity has its own factor with L = 100 m: elevation L, velocity sqrt(g L) = 31.32,
    // acceleration g and dphidt g L = 981. The last check is mostly relative, because 981 also
    // magnifies the rounding of the printed value; its 1e-3 covers values near zero.
    EXPECT_NEAR(row[1], ref[0] * 100.0, 2e-3);
    EXPECT_NEAR(row[2], ref[1] * std::sqrt(981.0), 2e-3);
    EXPECT_NEAR(row[5], ref[4] * 9.81, 2e-3);
    EXPECT_NEAR(row[8], ref[7] * 981.0, 1e-2 * std::fabs(ref[7] * 981.0) + 1e-3);
    if (two) {
      EXPECT_NE(r.listing.find(std::string(91, '-')), std::string::npos);
      // The last point line belongs to the second series, so it has to report zmtn = 0 and not the
      // -5 of the input.
      const std::string l = r.listing.substr(r.listing.rfind("xmtn="));
      EXPECT_NE(l.substr(0, l.find('\n')).find("zmtn=    0.00000000"), std::string::npos) << l.substr(0, 80);
    }
  }
}

TEST(AiryKinematicsSeries, NegativeStepCountWritesHeadersOnly) {
  wave_run::Run run;
  run.in->IWAVE_MODEL = -3;
  run.in->TSTEP = 0.25f;
  run.component(1, 1.0f, 0.1f, 0.0f, 0.0f);
  // Rows run from step 0 to nstep, so -1 leaves none. The headers are still written and the run
  // ends normally with status 0.
  run.nstep = -1;
  int exit_status = -1;
  auto r = run_case("airy_series_none", [&] {
    exit_status = kelvo::run_to_exit_status([&] { w::IWave obj; w::GET_WAVES(run.args(), obj); });
  });
  EXPECT_EQ(exit_status, 0);
  const std::string dir = kelvo::fio::test_support::work_root().string() +
                          "/airy_series_none/";
  EXPECT_EQ(wave_run::lines(slurp(dir + "kelvoAiry.dat")).size(), 1u);
  EXPECT_NE(r.listing.find(std::string(90, '-')), std::string::npos);
}

TEST(AiryKinematicsSeries, TimesFromThousandSecondsOverflowTheirField) {
  wave_run::Run run;
  run.in->IWAVE_MODEL = -3;
  // The step is given in solver time: 999 s times sqrt(9.81 / 100) = 0.3132 is about 312.9.
  run.in->TSTEP = 999.0f * std::sqrt(9.81f / 100.0f);  // rows at 0, 999 and 1998 s
  run.component(1, 1.0f, 0.1f, 0.0f, 0.0f);
  run.nstep = 2;
  int exit_status = -1;
  auto r = run_case("airy_series_long", [&] {
    exit_status = kelvo::run_to_exit_status([&] { w::IWave obj; w::GET_WAVES(run.args(), obj); });
  });
  EXPECT_EQ(exit_status, 0);
  const std::string dir = kelvo::fio::test_support::work_root().string() +
                          "/airy_series_long/";
  const auto rows = wave_run::lines(slurp(dir + "kelvoAiry.dat"));
  ASSERT_EQ(rows.size(), 4u);
  // The time field is six characters wide with two decimals. 999.00 fills it exactly, while
  // 1998.00 needs seven and is replaced by asterisks, as Fortran formatted output does.
  EXPECT_EQ(rows[2].substr(0, 6), "999.00");
  EXPECT_EQ(rows[3].substr(0, 6), "******");
}

}  // namespace
