// The slamming step on a box: the set-up, the incident elevation of calm water from the input
// components, penetration and pressures, the refusal of a penetration beyond the table, the
// result series and the pressure report.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "solver/slamming/tests/slam_step_fixture.hpp"
#include "solver/slamming/slam_pulse.hpp"

namespace kelvo::solver {
namespace {

using test::numbers;
using test::slurp;
using test::spit;
using test::table_of;

// Gravity also links the run's units to the printed ones: files hold time divided by sqrt(kG) and
// velocities times sqrt(kG), so a step of 0.1 prints as 0.032 and a speed of -2 as -6.26.
constexpr double kG = 9.81;

// Deriving gives the tests their suite name SlamStep, while the run, its inputs and the file
// helpers come from the base fixture.
struct SlamStep : test::SlamStepRun {};

int count_of(const std::string& text, const std::string& what) {
  int n = 0;
  // The search resumes one character after a hit, so overlapping matches count too: "aa" occurs
  // twice in "aaa".
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(SlamStep, CalmWaterTakesTheInputComponentsInEveryStage) {
  test::SlamStepRun::sections(1, test::kBoxSection);
  wave(0.3f, 0.5f, 0.2f, 0.7f);
  // Steps 1 to 2 with four stages each. A run that reaches its end returns -1; one that is stopped
  // returns the status of the stop, as the tests of refused input show.
  ASSERT_EQ(run(1, 2, 4), -1) << listing();
  EXPECT_EQ(slam.nsec, 1);
  EXPECT_TRUE(slam.calm);
  // one line per stage (two steps of four stages), the stages of a step at the same time
  const auto pos = table_of("slam_earth_pos1.dat");
  ASSERT_EQ(pos.size(), 8u) << slurp("slam_earth_pos1.dat");
  for (std::size_t i = 0; i < pos.size(); ++i) {
    const double t = (i < 4 ? 1 : 2) * static_cast<double>(0.1f);
    ASSERT_EQ(pos[i].size(), 5u);
    EXPECT_NEAR(pos[i][0], static_cast<float>(t) / 3.132092f, 1e-4) << i;
    EXPECT_NEAR(pos[i][1], 2.0, 1e-4);
    EXPECT_NEAR(pos[i][2], 0.0, 1e-4);
    EXPECT_NEAR(pos[i][3], -2.0, 1e-4);
    EXPECT_NEAR(pos[i][4], elevation(2.0, t), 1e-4) << i;
  }
  // the series files get one line per step, on its last stage
  EXPECT_EQ(table_of("slampos001.res").size(), 2u);
  EXPECT_EQ(count_of(slurp("slam2torv.res"), "Slamming section"), 2);
}

TEST_F(SlamStep, WithWavesTheRunsWaveObjectGivesTheElevation) {
  test::SlamStepRun::sections(1, test::kBoxSection);
  wave(0.3f, 0.5f, 0.2f, 0.7f);
  // wave model 9 with an elevation of its own
  const waves::WaveModelOps saved = *waves::wave_model_ops(9);
  // The elevation is the one operation set here. It depends on x and t, so the check below covers
  // both the point and the time passed to the model: 0.25 * 2 - 0.1 = 0.4.
  waves::WaveModelOps ops;
  ops.elev = [](const waves::Point& p, float t) { return 0.25f * p[0] - t; };
  waves::register_wave_model(9, ops);
  calm.model = 9;
  const int status = run(1, 1);
  // Restored before the status is asserted, because a failing ASSERT leaves the test body at once
  // and would otherwise keep the replaced model registered for later tests.
  waves::register_wave_model(9, saved);
  ASSERT_EQ(status, -1) << listing();
  EXPECT_FALSE(slam.calm);
  // With a wave object in charge, no input components are loaded for the slamming elevation.
  EXPECT_EQ(slam.swave.count, 0);
  const auto pos = table_of("slam_earth_pos1.dat");
  ASSERT_EQ(pos.size(), 1u);
  EXPECT_NEAR(pos[0][4], 0.25 * 2 - 0.1, 1e-4);
}

TEST_F(SlamStep, SectionOutOfTheWaterWritesZeroForces) {
  test::SlamStepRun::sections(1, test::kBoxSection);
  wave(3.0f, 0.0f, 3.14159265f, 0.0f);  // zeta0 = -3, below z_bottom
  // The section moves down, so the zero forces below must come from its being dry and not from a
  // zero relative velocity.
  svel(1, 3) = -2;
  ASSERT_EQ(run(1, 3), -1) << listing();
  EXPECT_FALSE(slam.slamsec(1).wet);
  for (int p = 1; p <= 4; ++p) EXPECT_EQ(p_slam(p), 0.0f);
  for (const char* f : {"h_vr_2d_slam_force001.res", "h_vr_3d_slam_force001.res"}) {
    const auto t = table_of(f);
    ASSERT_EQ(t.size(), 3u) << f;
    for (const auto& l : t) {
      ASSERT_EQ(l.size(), 4u) << f;
      // Columns of a force file are time, penetration, relative velocity and force. A dry section
      // still reports its negative penetration, here -0.5.
      EXPECT_NEAR(l[1], -3.0 + 2.5, 1e-4) << f;  // h_now = hg_now
      EXPECT_EQ(l[3], 0.0) << f;
    }
  }
  const auto sum = table_of("approx_3d_slam_force.res");
  ASSERT_EQ(sum.size(), 3u);
  EXPECT_EQ(sum[2][1], 0.0);
  EXPECT_NE(slurp("slam2torv.res").find("No TORV panels inside of slamming region"), std::string::npos);
}

TEST_F(SlamStep, EnteringSectionPressuresAndTheirCap) {
  // at rest in the water (zeta0 = 0, h = 2.5) moving down at 2: vr = -2, 0.5 vr^2 Cs = 4
  struct Case {
    const char* name;
    float PRS_SLAM_MAX;
    double p;
  };
  // The cap limits the panel pressure 0.5 * 4 * 2 = 4 and leaves the added mass alone, which stays
  // at -psi = -0.5 in all three cases.
  const Case cases[] = {{"below the cap", 100.0f, 4.0}, {"capped", 1.0f, 1.0}, {"exactly the cap", 4.0f, 4.0}};
  for (const auto& c : cases) {
    // The single line expected in each result file holds only when nothing is left over from the
    // previous case.
    fresh();
    test::SlamStepRun::sections(1, test::kBoxSection);
    svel(1, 3) = -2;
    a.PRS_SLAM_MAX = c.PRS_SLAM_MAX;
    ASSERT_EQ(run(1, 1), -1) << c.name << listing();
    const SlamSection& s = slam.slamsec(1);
    EXPECT_TRUE(s.wet) << c.name;
    ASSERT_EQ(s.plist.npan_box, 3) << c.name;
    EXPECT_DOUBLE_EQ(s.plist.panels(1).cs, 2.0) << c.name;
    EXPECT_DOUBLE_EQ(s.plist.panels(1).psi, 0.5) << c.name;
    for (int p = 1; p <= 3; ++p) {
      EXPECT_FLOAT_EQ(p_slam(p), static_cast<float>(c.p)) << c.name << " panel " << p;
      EXPECT_FLOAT_EQ(a_slam(3, p), -0.5f) << c.name << " heave added mass";
    }
    EXPECT_EQ(p_slam(4), 0.0f) << c.name << " the dry panel outside the box";
    // 2-D force of the entering section, 3-D force of the bottom panel: -2 P
    const auto f2 = table_of("h_vr_2d_slam_force001.res");
    ASSERT_EQ(f2.size(), 1u);
    // The expected value comes from the run's own snapshot, so this checks the arguments and the
    // scaling by 1025 * kG, not the force formula. The pressure cap is no argument of
    // section_force, whereas the 3-D force follows the capped pressure and falls from -8 kG to -2
    // kG.
    const double F2 = section_force(s.snap, -2.0, 0.0, 0.0);
    // Without this a zero force would match itself, as the tolerance below scales with F2.
    EXPECT_NE(F2, 0.0);
    EXPECT_NEAR(f2[0][3], F2 * 1025.0 * kG, 1e-3 * std::abs(F2 * 1025.0 * kG)) << c.name;
    EXPECT_NEAR(f2[0][2], -2.0 * std::sqrt(kG), 1e-3) << c.name;
    const auto f3 = table_of("h_vr_3d_slam_force001.res");
    EXPECT_NEAR(f3[0][3], -2.0 * c.p * kG, 1e-3 * std::abs(2.0 * c.p * kG)) << c.name;
  }
}

TEST_F(SlamStep, PenetrationBeyondTheTableStops) {
  struct Case {
    const char* name;
    float A;
    bool stops;
  };
  // zeta0 = A: h = A + 2.5 against h_max = 3
  const Case cases[] = {{"exactly h_max", 0.5f, false}, {"above h_max", 0.51f, true}};
  for (const auto& c : cases) {
    fresh();
    test::SlamStepRun::sections(1, test::kBoxSection);
    wave(c.A, 0, 0, 0);
    const int status = run(1, 1);
    const std::string l = listing();
    // A refused penetration stops with status 0, so the status alone tells little and the listing
    // text has to name the section and the reason.
    EXPECT_EQ(status, c.stops ? 0 : -1) << c.name << l;
    EXPECT_EQ(l.find(" ERROR: Error detected in GET_SLAMMING\n Slamming section            1\n h_max = ") !=
                  std::string::npos,
              c.stops)
        << c.name << l;
    if (c.stops) {
      EXPECT_NE(l.find(" h > h_max. This will probably give a more\n realistic pressure distribution in space and\n"
                       " time.\n"),
                std::string::npos)
          << l;
      // As a process exit status the same stop becomes 1, so a script that starts the program sees
      // a failure.
      EXPECT_EQ(run_to_exit_status([] { STOP_PROGRAM(0); }), 1) << "a stop with status 0 fails the run";
    }
  }
}

TEST_F(SlamStep, RateOfZetaOverTheFirstSteps) {
  // zeta = zeta0 = A cos(eps - w t) at the section; the body is at rest, so vr = -rate
  test::SlamStepRun::sections(1, test::kBoxSection);
  wave(0.4f, 0.0f, 0.3f, 2.0f);
  ASSERT_EQ(run(1, 4), -1) << listing();
  const auto pos = table_of("slampos001.res");
  ASSERT_EQ(pos.size(), 4u);
  const double dt = static_cast<double>(0.1f);
  // The elevation is evaluated at the time rounded to float, which keeps the differences of nearby
  // values in step with the run; rounding gaps would be magnified by the division by dt.
  auto z = [&](int step) { return elevation(2.0, static_cast<float>(step * dt)); };
  const double sg = std::sqrt(kG);
  EXPECT_NEAR(pos[0][7], 0.0, 1e-6) << "no completed step: rate 0";
  // Column 7 is the relative velocity. The minus sign turns the surface's rate into the velocity
  // of a resting body relative to the water, and sg brings it to printed units.
  EXPECT_NEAR(pos[1][7], -(z(2) - z(1)) / dt * sg, 2e-5) << "one completed step: two-point quotient";
  // three points at equal spacing: the slope of the parabola at the newest point
  EXPECT_NEAR(pos[2][7], -(3 * z(3) - 4 * z(2) + z(1)) / (2 * dt) * sg, 2e-5);
  // Step 1 has dropped out: the parabola uses the current step and the two completed before it.
  EXPECT_NEAR(pos[3][7], -(3 * z(4) - 4 * z(3) + z(2)) / (2 * dt) * sg, 2e-5);
  // the columns of the position line: earth x, y of the box centre, z_low, zeta0, free surface
  // and section top
  EXPECT_NEAR(pos[3][1], 2.0, 1e-6);
  EXPECT_NEAR(pos[3][3], -2.5, 1e-6);
  EXPECT_NEAR(pos[3][4], z(4), 1e-6);
  // h_last holds the penetration stored by the final step, so z_low plus h_last must reproduce the
  // free surface written on that step's line.
  EXPECT_NEAR(pos[3][5], -2.5 + slam.slamsec(1).h_last, 1e-6);
  EXPECT_NEAR(pos[3][6], 0.5, 1e-6);
}

TEST(SlamStepRates, ParabolaThroughTheLastSteps) {
  // z(t) = 1 + 2 t - 3 t^2: slope 2 - 6 t, curvature -6
  auto z = [](double t) { return 1 + 2 * t - 3 * t * t; };
  struct Case {
    const char* name;
    // A time of -1000 marks a step that has not been completed. z there is about -3e6, so a
    // formula that used the marker as a real point would miss the expected value clearly.
    double t_last, t_prev, rate, curvature;
  };
  const double t = 0.9;
  // A quadratic is reproduced exactly by a parabola through three of its points, whatever their
  // spacing. With one completed step the quotient is (0.37 - 1.12) / 0.3 = -2.5, not the true
  // slope 2 - 5.4 = -3.4, and the curvature is taken as 0 since two points cannot fix it.
  const Case cases[] = {
      {"no completed step", -1000, -1000, 0, 0},
      {"one completed step", 0.6, -1000, (z(t) - z(0.6)) / (t - 0.6), 0},
      {"two completed steps", 0.6, 0.2, 2 - 6 * t, -6},
      {"unequal spacing", 0.85, 0.1, 2 - 6 * t, -6},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(slam_zeta_rate(t, z(t), c.t_last, z(c.t_last), c.t_prev, z(c.t_prev)), c.rate, 1e-12) << c.name;
    // The tolerance is wider than for the rate because a second difference divides by two time
    // gaps and so enlarges rounding errors.
    EXPECT_NEAR(slam_zeta_curvature(t, z(t), c.t_last, z(c.t_last), c.t_prev, z(c.t_prev)), c.curvature, 1e-10)
        << c.name;
  }
}

TEST(SlamStepRates, SecondAccelerationOfThePulseOption) {
  struct Case {
    double acc_lin, acc_rest, acc2;
  };
  // Above 0.1 in size the linear part is scaled by 1.1; up to and including 0.1 it is replaced by
  // 0.2 with its own sign, zero counting as positive. So 0.1 gives 0.2 + 0.5 = 0.7 and -0.1 gives
  // -0.2 + 0.5 = 0.3. In each row the result differs from acc_lin + acc_rest, even for a linear
  // part of zero, which scaling alone would leave unchanged.
  const Case cases[] = {
      {0.1, 0.5, 0.7},      // |acc_lin| = 0.1 exactly: not 1.1 times
      {-0.1, 0.5, 0.3},
      {0.0, 0.5, 0.7},
      {0.2, 0.5, 1.1 * 0.2 + 0.5},
      {-0.2, 0.5, 1.1 * -0.2 + 0.5},
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(slam_second_acceleration(c.acc_lin, c.acc_rest), c.acc2) << c.acc_lin;
}

TEST_F(SlamStep, PulseOptionSizesTheCoefficientsByTheLargestGammaCount) {
  spit("2dbem001.cs", test::pulse_section());
  a.SLAMPULS = true;
  svel(1, 3) = -2;
  sacc(1, 3) = 0.05f;
  ASSERT_EQ(run(1, 2), -1) << listing();
  EXPECT_EQ(slam.slamsec(1).ngamma, 5);
  EXPECT_EQ(slam_coefficient_length(slam), 5);
  EXPECT_EQ(slam.ngam, 5);
  // the pulse pressures reach the panels; the report lists no panel (no psi values)
  const SlamPanel& r = slam.slamsec(1).plist.panels(1);
  EXPECT_FLOAT_EQ(p_slam(1), static_cast<float>(r.p_pulse0));
  // The pulse slope is taken over with its sign, unlike the other option, where the heave added
  // mass is -psi.
  EXPECT_FLOAT_EQ(a_slam(3, 1), static_cast<float>(r.p_pulse1));
  // Rules out that the two comparisons above passed as zero against zero.
  EXPECT_NE(r.p_pulse0, 0.0);
  EXPECT_EQ(count_of(slurp("slam2torv.res"), "No TORV panels inside of slamming region"), 2);
}

TEST(SlamStepRates, CoefficientLengthTable) {
  struct Case {
    std::vector<int> ngamma;
    int length;
  };
  // The length is the largest ngamma but at least 3, and that minimum also holds with no sections
  // at all.
  const Case cases[] = {{{}, 3}, {{1}, 3}, {{3, 2}, 3}, {{2, 7, 4}, 7}};
  for (const auto& c : cases) {
    SlamModule m;
    m.nsec = static_cast<int>(c.ngamma.size());
    m.slamsec.resize(m.nsec);
    for (int i = 1; i <= m.nsec; ++i) m.slamsec(i).ngamma = c.ngamma[i - 1];
    EXPECT_EQ(slam_coefficient_length(m), c.length);
  }
}

TEST_F(SlamStep, ThreeDimensionalForceReadsTheLevelBeforeTheCurrentOne) {
  // heave acceleration 1 at the current level; the entry before it holds 0.25
  struct Case {
    const char* name;
    int lev;
    double P;  // bottom panel pressure: p_slam + a_slam sacc(entry)
  };
  // p_slam = 0.5 vr^2 Cs - psi (a_z) + psi a_z = 4; a_slam(3) = -0.5
  const Case cases[] = {{"lev 2 reads entry 2", 2, 4 - 0.5 * 0.25}, {"lev 0 reads the current entry", 0, 4 - 0.5 * 1}};
  for (const auto& c : cases) {
    fresh();
    test::SlamStepRun::sections(1, test::kBoxSection);
    a.lev = c.lev;
    svel(c.lev + 1, 3) = -2;
    sacc(c.lev + 1, 3) = 1.0f;
    if (c.lev > 0) sacc(c.lev, 3) = 0.25f;
    // A read of this entry would shift P by -50, far outside the tolerance.
    sacc(5, 3) = 100.0f;  // never read
    ASSERT_EQ(run(1, 1), -1) << c.name << listing();
    EXPECT_FLOAT_EQ(p_slam(1), 4.0f) << c.name;
    const auto f3 = table_of("h_vr_3d_slam_force001.res");
    ASSERT_EQ(f3.size(), 1u);
    EXPECT_NEAR(f3[0][3], -2 * c.P * kG, 1e-3 * 2 * c.P * kG) << c.name;
    // the report's P_am column of the bottom panel holds a_slam sacc(entry)
    const std::string rep = slurp("slam2torv.res");
    // The panel index is right-aligned in six columns, so a line break, five blanks and "1 " find
    // the row of panel 1 and not those of panels ending in 1.
    const auto at = rep.find("\n     1 ");
    ASSERT_NE(at, std::string::npos) << rep;
    const auto v = numbers(rep.substr(at + 1, rep.find('\n', at + 1) - at - 1));
    ASSERT_EQ(v.size(), 9u) << rep;
    // Column 8 is the added-mass part alone, -0.125 or -0.5, and column 6 the total pressure with
    // it.
    EXPECT_NEAR(v[8], c.P - 4, 1e-3) << c.name;  // three digits
    EXPECT_NEAR(v[6], c.P, 1e-2) << c.name;
  }
}

TEST_F(SlamStep, ThreeSectionsSumTheirVerticalForces) {
  test::SlamStepRun::sections(3, test::kBoxSection);
  svel(1, 3) = -2;
  ASSERT_EQ(run(1, 2), -1) << listing();
  EXPECT_EQ(slam.nsec, 3);
  const auto sum = table_of("approx_3d_slam_force.res");
  ASSERT_EQ(sum.size(), 2u);
  for (int i = 1; i <= 3; ++i) {
    const auto f = table_of(slam_series_name("h_vr_3d_slam_force", i));
    ASSERT_EQ(f.size(), 2u) << i;
    // Each section is the same box with a bottom panel pressure of 4, giving -2 * 4 = -8 times kG;
    // the sum file must hold three times that.
    EXPECT_NEAR(f[1][3], -8 * kG, 1e-3) << i;
  }
  EXPECT_NEAR(sum[1][1], -24 * kG, 0.1);
  EXPECT_NEAR(sum[1][0], 2 * 0.1 / std::sqrt(kG), 1e-4);
}

TEST_F(SlamStep, ReportBlockShowsTheLastStage) {
  struct Case {
    int mstep;
    const char* istep;
  };
  const Case cases[] = {{4, "istep = 4"}, {1, "istep = 1"}, {2, "istep = 2"}};
  for (const auto& c : cases) {
    fresh();
    test::SlamStepRun::sections(1, test::kBoxSection);
    svel(1, 3) = -2;
    ASSERT_EQ(run(1, 2, c.mstep), -1) << listing();
    const std::string rep = slurp("slam2torv.res");
    EXPECT_EQ(count_of(rep, c.istep), 2) << c.mstep << rep;
    // Counting the blocks regardless of stage proves that the earlier stages of a step leave none;
    // the check above alone would not notice them.
    EXPECT_EQ(count_of(rep, "(sec.),   istep = "), 2) << c.mstep;
  }
}

TEST_F(SlamStep, ReportLayout) {
  test::SlamStepRun::sections(1, test::kBoxSection);
  svel(1, 3) = -2;
  ASSERT_EQ(run(1, 1), -1) << listing();
  const auto l = test::lines_of("slam2torv.res");
  // The fixed indices below go up to 35, so a shorter report has to end the test here.
  ASSERT_GT(l.size(), 35u);
  EXPECT_EQ(l[0], std::string(27, ' ') + "Slamming Pressure on TORV Panels");
  EXPECT_EQ(l[1], std::string(25, ' ') + std::string(36, '='));
  EXPECT_EQ(l[4], std::string(9, ' ') + "ipan  = Index of TORV panel. (Index over physical body panels)");
  EXPECT_EQ(l[18], std::string(9, ' ') + "aw    = Particle acceleration of undisturbed wave. [m/s^2]");
  EXPECT_EQ(l[22], std::string(87, '='));
  // time 0.1/sqrt(9.81) = 0.03 s
  EXPECT_EQ(l[24], std::string(28, ' ') + "Time =    0.03 (sec.),   istep = 1");
  EXPECT_EQ(l[26], std::string(36, ' ') + "Slamming section  1");
  EXPECT_EQ(l[27], std::string(34, ' ') + "- - - - - - - - - - - -");
  // texts at their columns (1-based)
  struct Column {
    std::size_t line;
    const char* text;
    std::size_t col;
  };
  const Column cols[] = {{29, "Center Position", 6}, {29, "zeta ", 31}, {29, "zeta0", 40}, {29, " h ", 51},
                         {29, "z_low", 60}, {29, "Vr", 71}, {29, "aw", 81}, {33, "ipan", 3}, {33, " x ", 12},
                         {33, " y ", 20}, {33, " z ", 28}, {33, "Cs", 38}, {33, "Psi", 48}, {33, "P_s ", 59},
                         {33, "P_cs", 69}, {33, "P_am", 80}};
  // For a missing text, find returns npos and adding 1 wraps to 0, which equals no expected
  // column, so the check fails cleanly.
  for (const auto& c : cols) EXPECT_EQ(l[c.line].find(c.text) + 1, c.col) << c.text;
  EXPECT_EQ(l[31], "    2.00    0.00   -2.00      0.00      0.00      2.50     -2.50     -6.26      0.00");
  // the bottom panel and both sides lie below the free surface at z = 0
  EXPECT_EQ(l.size(), 38u);
  EXPECT_EQ(l[35].substr(0, 31), "     1     2.00    0.00   -2.50");  // I6, 1X, 3F8.2
}

TEST_F(SlamStep, SeriesFilesOfSectionTwelve) {
  EXPECT_EQ(slam_series_name("slampos", 12), "slampos012.res");
  EXPECT_EQ(slam_series_name("h_vr_2d_slam_force", 12), "h_vr_2d_slam_force012.res");
  EXPECT_EQ(slam_series_name("h_vr_3d_slam_force", 12), "h_vr_3d_slam_force012.res");
  EXPECT_EQ(slam_series_name("slampos", 7), "slampos007.res");
  SlamSeriesLine l;
  l.t = 0.5f;
  l.h_now = 1.25;
  l.vr = -0.5;
  l.f2 = 2;
  l.f3 = -3;
  ASSERT_EQ(test::run_with_listing("s.LIS", [&] { write_slam_series(6, 12, l); }), -1);
  ASSERT_EQ(test::run_with_listing("s.LIS", [] {}), -1);
  for (const char* f : {"slampos012.res", "h_vr_2d_slam_force012.res", "h_vr_3d_slam_force012.res"})
    EXPECT_TRUE(std::filesystem::exists(f)) << f;
  const auto f2 = table_of("h_vr_2d_slam_force012.res");
  ASSERT_EQ(f2.size(), 1u);
  EXPECT_NEAR(f2[0][0], 0.5 / std::sqrt(kG), 1e-4);
  // The 2-D force is scaled by 1025 * kG and the 3-D force by kG alone, so 2 becomes about 20110
  // and -3 becomes -29.43.
  EXPECT_NEAR(f2[0][3], 2 * 1025 * kG, 1);
  EXPECT_NEAR(table_of("h_vr_3d_slam_force012.res")[0][3], -3 * kG, 1e-3);
  EXPECT_EQ(slurp("h_vr_2d_slam_force012.res").substr(0, 13), "   0.1596E+00");
}

TEST_F(SlamStep, SeriesFileThatCannotBeOpenedFailsTheRun) {
  for (const char* f : {"h_vr_2d_slam_force001.res", "approx_3d_slam_force.res", "slam2torv.res"}) {
    fresh();
    test::SlamStepRun::sections(1, test::kBoxSection);
    // A folder in the file's place makes the open fail. The one inside keeps it from being empty,
    // so a plain remove cannot clear the way.
    std::filesystem::create_directories(std::filesystem::path(f) / "kept");  // a folder of that name
    EXPECT_EQ(run(1, 1), 0) << f;
    EXPECT_NE(listing().find(std::string("Not able to open: ") + f), std::string::npos) << f << listing();
    EXPECT_NE(listing().find(" ERROR: Error detected in "), std::string::npos) << f;
  }
}

TEST_F(SlamStep, ViewerWindowOfTheRun) {
  struct Case {
    const char* name;
    float view1, view2;
    int last_step, nlast_view;
    std::vector<int> steps;  // viewer steps of the updates
    bool finished;
  };
  // The window is compared in the run's own time: at 0.1 per step, 0.25 ends after step 2, and 100
  // is held to last_step. Viewer steps count from 2 at the first update inside the window, so a
  // start at 0.15 skips run step 1 and numbers run steps 2 and 3 as 2 and 3. With last_step = 10
  // that run ends before its window does and the file stays unfinished.
  const Case cases[] = {
      {"window of two steps", 0.0f, 0.25f, 10, 2, {2, 3}, true},
      {"window beyond the last step", 0.0f, 100.0f, 3, 3, {2, 3, 4}, true},
      {"window after the first step", 0.15f, 100.0f, 10, 10, {2, 3}, false},
  };
  for (const auto& c : cases) {
    fresh();
    test::SlamStepRun::sections(1, test::kBoxSection);
    svel(1, 3) = -2;
    a.TSLAMVIEW1 = c.view1;
    a.TSLAMVIEW2 = c.view2;
    a.last_step = c.last_step;
    ASSERT_EQ(run(1, 3, 2), -1) << c.name << listing();
    EXPECT_EQ(slam.nlast_view, c.nlast_view) << c.name;
    EXPECT_EQ(slam_files.vtf.finished, c.finished) << c.name;
    const std::string v = slurp("slamming.vtf");
    // Three steps of two stages could make six updates, so six numbers are tried; finding more
    // than one per step would mean that a stage other than the last was written.
    for (int k = 0; k < 6; ++k) {
      const int step = k + 2;
      const bool expected = k < static_cast<int>(c.steps.size());
      EXPECT_EQ(v.find("*TRANSFORMATIONRESULT " + std::to_string(step) + "\n") != std::string::npos, expected)
          << c.name << " step " << step;
    }
    // results numbered from 3; the contact section's points take two blocks after the six
    EXPECT_NE(v.find("*RESULTS 3\n"), std::string::npos) << c.name;
    EXPECT_NE(v.find("*RESULTS 10\n%DIMENSION 1\n%PER_ELEMENT #4\n"), std::string::npos) << c.name;
    // The closing geometry block appears once the last step of the window has been written, so a
    // file cut off earlier lacks it.
    EXPECT_EQ(v.find("*GLVIEWGEOMETRY 1") != std::string::npos, c.finished) << c.name;
    EXPECT_NE(v.find("*ELEMENTS 4\n%NAME \"Slamming sec 1\"\n"), std::string::npos) << c.name;
  }
}

}  // namespace
}  // namespace kelvo::solver
