// The stream-function wave: the operations (ramp, consistency between them, periodicity,
// derivatives against differences, units), the set-up's warnings, the coefficient file (round
// trip, shuffled and edited files, refused files, the depth check) and the series.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "input/tests/run_helpers.hpp"
#include "platform/stop.hpp"
#include "platform/tests/scratch_root.hpp"
#include "waves/get_waves.hpp"
#include "waves/wave_stream.hpp"
#include "waves/tests/wave_run.hpp"

namespace w = kelvo::waves;
namespace fio = kelvo::fio;
namespace fs = std::filesystem;
using kelvo::input::testing::slurp;

namespace {

// Solves or reads one stream-function wave, then checks its queries, its listing and its files
// against identities, finite differences and sums formed here. The wave and its ramp factor are
// shared state (w::iwave_stream), so a test runs a set-up inside run_in, sets the ramp, and may
// query after run_in has returned. A later set-up replaces the wave, so values to be compared
// across two waves must be kept first. The file tests run the writers instead, which end the run,
// and judge the exit status, the listing and the files left in the case folder.
constexpr double kPi = 3.14159265358979323846;

// How a run ended. The queries need a body that returned (-1), the series writers end with 0, and
// refused input ends with 1.
struct Outcome {
  int exit_status = -1;  // -1: the body returned
  std::string listing;
};

// Runs body in the folder <workdir>/<name> (files written there first) with the listing on
// unit 6; the exit status is that of a program ending where body ends.
Outcome run_in(const std::string& name, const std::function<void()>& body,
           const std::vector<std::pair<std::string, std::string>>& files = {}, bool fresh = true) {
  const fs::path dir = kelvo::fio::test_support::work_root() / name;
  // With fresh false, whatever the test placed in the folder beforehand stays, which the
  // blocked-file case depends on.
  if (fresh) fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path old = fs::current_path();
  // The listing, the coefficient file and the series have relative names, so the working directory
  // of the whole process moves here and is put back before the return.
  fs::current_path(dir);
  for (const auto& [f, text] : files) std::ofstream(f) << text;
  Outcome r;
  // Set after body has finished, so a stop with status 0, the normal end of a write run, is not
  // mistaken for a return.
  bool returned = false;
  const int s = kelvo::run_to_exit_status([&] {
    fio::OpenSpec lis;
    lis.file = "case.LIS", lis.status = "REPLACE";
    // A failed ASSERT leaves just the lambda: body is then skipped and returned stays false.
    ASSERT_EQ(fio::OPEN(6, lis), 0);
    body();
    returned = true;
  });
  r.exit_status = returned ? -1 : s;
  // Read before the directory is restored, because the name is relative to the case folder.
  r.listing = slurp("case.LIS");
  fs::current_path(old);
  return r;
}

// The absolute way to a case folder, for looking at files once run_in has gone back to the old
// directory. It creates nothing.
fs::path case_dir(const std::string& name) {
  return kelvo::fio::test_support::work_root() / name;
}

// The wave of T = 10 s, H = 5 m in 30 m of water, order 12, in the units of ALENGTH.
w::StreamWaveArgs wave_args(float alength) {
  w::StreamWaveArgs a;
  a.grav = 9.81f, a.alength = alength, a.order = 12, a.density = 1025.0f;
  // The solver's time unit is sqrt(alength / g), so the frequency is multiplied by it: for alength
  // 10 the unit is 1.0096 s and 0.62832 rad/s becomes 0.6344.
  a.omega = static_cast<float>(2 * kPi / 10.0 * std::sqrt(alength / 9.81));  // solver units
  // Half the height of 5 m, as a length in solver units: 0.25 for alength 10, with the depth then
  // 3.
  a.amplitude = 2.5f / alength;
  a.sea_depth = 30.0f / alength;
  a.iwave_file.assign(1, '0');
  return a;
}

// Leaves the solved wave in the shared state at full strength, ready for queries. Each call
// replaces the wave of the call before.
void solved_wave(float alength, float heading) {
  w::StreamWaveArgs a = wave_args(alength);
  a.heading = heading;
  const Outcome r = run_in("solved", [&] { w::get_stream_wave_new(a); });
  ASSERT_EQ(r.exit_status, -1) << r.listing;
  // Flag 0 gives factor 1 whatever the times are. The factor outlives a test, so it is set here
  // rather than assumed.
  w::iwave_ramp_stream(0, 0.0f, 1.0f);
}

// Reads a series as rows of numbers, leaving out the first skip lines. A row stops at the first
// token that is not a number, so "0.5 1.2 abc" gives two values, and a blank line still counts as
// an empty row.
std::vector<std::vector<double>> numbers(const std::string& text, std::size_t skip) {
  std::vector<std::vector<double>> rows;
  std::istringstream s(text);
  std::string line;
  for (std::size_t i = 0; std::getline(s, line); ++i) {
    if (i < skip) continue;
    std::istringstream l(line);
    std::vector<double> v;
    for (double x; l >> x;) v.push_back(x);
    rows.push_back(v);
  }
  return rows;
}

TEST(StreamWaveOperations, RampScalesEveryKinematicResult) {
  solved_wave(10.0f, 0.3f);
  const w::Point p = {0.4f, 0.7f, -0.5f};
  const float t = 0.37f, tr = 8.0f;
  // Collects one value or more from each query at a fixed point and time, so that between two
  // calls nothing but the ramp factor differs. The heading of 0.3 keeps the y components away from
  // zero.
  auto all = [&] {
    float v[3], dv[3], ac[3], ph = 0, vv[3], sl[2], sv[3], e = 0;
    w::iwave_vel_stream(v, p, t);
    w::iwave_dvel_stream(dv, p, t);
    w::iwave_acc_stream(ac, p, t);
    w::iwave_dphidt_stream(p, t, ph, vv);
    w::iwave_surf_stream(p[0], p[1], e, sl, sv, t);
    return std::vector<float>{v[0], v[1], v[2], dv[0], dv[2], ac[0], ac[2], ph, vv[2], e, sl[0], sl[1], sv[0],
                              w::iwave_elev_stream(p, t), w::iwave_phizz_stream(p, t), w::iwave_phieta_stream(p, t)};
  };
  const std::vector<float> full = all();
  // The comparison below is relative to these values. A zero here would match under any factor and
  // prove nothing.
  for (float v : full) ASSERT_NE(v, 0.0f);
  struct Case {
    int ismooth;
    float t;
    float factor;
  };
  // With tr = 8 the factor is 0 at t = 0, 0.5 at t = 4, and stays 1 from t = 8 on; flag 0 gives 1
  // even at t = 0.
  const Case cases[] = {{1, 0.0f, 0.0f}, {1, 0.5f * tr, 0.5f}, {1, tr, 1.0f}, {1, 2 * tr, 1.0f}, {0, 0.0f, 1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "ismooth " << c.ismooth << " t " << c.t);
    w::iwave_ramp_stream(c.ismooth, c.t, tr);
    const std::vector<float> got = all();
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.factor * full[i], 1e-6f * std::fabs(full[i])) << i;
  }
}

TEST(StreamWaveOperations, ResultsAgreeWithEachOtherAndWithDifferences) {
  solved_wave(10.0f, 0.3f);
  const w::IwaveStream& s = w::iwave_stream;
  // The phase moves with k times c, so the period in solver time is 2 pi / (k c).
  const float period = 2 * static_cast<float>(kPi) / (s.wave_number * s.phase_speed);
  // Two points in the water, which is 3 deep in these units, and one above the mean level.
  const float points[3][3] = {{0.4f, 0.7f, -0.5f}, {-1.3f, 0.2f, -2.5f}, {0.0f, 0.0f, 0.1f}};
  for (const w::Point& p : points) {
    for (float t : {0.0f, 1.7f}) {
      SCOPED_TRACE(::testing::Message() << "point " << p[0] << " " << p[1] << " " << p[2] << " t " << t);
      // vel at z = 0 is surf's velocity
      const w::Point p0 = {p[0], p[1], 0.0f};
      float v0[3], e = 0, sl[2], sv[3];
      w::iwave_vel_stream(v0, p0, t);
      w::iwave_surf_stream(p[0], p[1], e, sl, sv, t);
      // Compared bit for bit, so the surface query has to form its velocity exactly as the
      // velocity query does at z = 0.
      for (int k = 0; k < 3; ++k) EXPECT_EQ(v0[k], sv[k]);
      EXPECT_EQ(e, w::iwave_elev_stream(p, t));
      // the third component of dvel is phizz and -phixx
      float dv[3];
      w::iwave_dvel_stream(dv, p, t);
      EXPECT_EQ(dv[2], w::iwave_phizz_stream(p, t));
      // Laplace's equation for a long-crested wave. With a heading of 0.3 this holds for the
      // second derivative along the wave direction, not along the x axis.
      EXPECT_EQ(dv[2], -w::iwave_phixx_stream(p, t));
      // periodic in t
      float v[3], vp[3];
      w::iwave_vel_stream(v, p, t);
      w::iwave_vel_stream(vp, p, t + period);
      // The tolerance is a share of the phase speed, as the period and t + period are rounded to
      // single precision.
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(vp[k], v[k], 2e-4f * s.phase_speed);
      EXPECT_NEAR(w::iwave_elev_stream(p, t + period), w::iwave_elev_stream(p, t), 2e-4f * s.height);
      // acceleration and dvel against central differences of the velocity
      const float ht = 1e-2f, hz = 1e-2f;
      float va[3], vb[3], acc[3];
      w::iwave_acc_stream(acc, p, t);
      w::iwave_vel_stream(va, p, t + ht);
      w::iwave_vel_stream(vb, p, t - ht);
      // The largest component sets the tolerance for all three, so one that passes through zero is
      // not held to an impossible relative accuracy; 1e-5 is the floor.
      const float amax = std::max({std::fabs(acc[0]), std::fabs(acc[1]), std::fabs(acc[2])});
      for (int k = 0; k < 3; ++k) EXPECT_NEAR((va[k] - vb[k]) / (2 * ht), acc[k], 2e-3f * amax + 1e-5f) << k;
      // dvel holds the derivatives of the velocity components with respect to z, so the points are
      // moved up and down and not along the wave.
      const w::Point pu = {p[0], p[1], p[2] + hz}, pd = {p[0], p[1], p[2] - hz};
      w::iwave_vel_stream(va, pu, t);
      w::iwave_vel_stream(vb, pd, t);
      const float dmax = std::max({std::fabs(dv[0]), std::fabs(dv[1]), std::fabs(dv[2])});
      for (int k = 0; k < 3; ++k) EXPECT_NEAR((va[k] - vb[k]) / (2 * hz), dv[k], 2e-3f * dmax + 1e-5f) << k;
      // the slope against differences of the elevation
      const w::Point px = {p[0] + 1e-2f, p[1], 0}, mx = {p[0] - 1e-2f, p[1], 0};
      EXPECT_NEAR((w::iwave_elev_stream(px, t) - w::iwave_elev_stream(mx, t)) / 2e-2f, sl[0], 2e-3f);
    }
  }
}

// An independent evaluation in double precision, with hyperbolic functions taken directly for each
// harmonic, to test the single-precision sums of the queries.
TEST(StreamWaveOperations, SumsEqualTheHarmonicsEvaluatedOneByOne) {
  solved_wave(10.0f, 0.3f);
  const w::IwaveStream& s = w::iwave_stream;
  const float points[4][3] = {{0.4f, 0.7f, -0.5f}, {-1.3f, 0.2f, -2.9f}, {0.0f, 0.0f, 0.1f}, {3.0f, -1.0f, -3.0f}};
  for (const w::Point& p : points) {
    const float t = 1.3f;
    // Distance along the heading in the frame that moves with the crest; time enters through this
    // term alone, so d/dt equals -c d/dX.
    const double X = p[0] * double(s.cos_heading) + p[1] * double(s.sin_heading) - double(s.phase_speed) * t;
    double U = 0, W = 0, Uz = 0, Wz = 0, Ut = 0, Wt = 0, Pt = 0, E = 0;
    // Harmonic 0 has wave number 0 and adds nothing to these derivatives, so the sum starts at 1.
    // The stream-function coefficients count from 0, the elevation coefficients from 1.
    for (int j = 1; j < s.npsi; ++j) {
      const double a = j * double(s.wave_number), C = std::cosh(a * (p[2] + double(s.depth))),
                   S = std::sinh(a * (p[2] + double(s.depth))), psi = s.psicofs(j), c = s.phase_speed;
      // The sums are derivatives of phi = -psi cosh(a (z + d)) sin(a X). The time derivatives
      // bring a factor -c a, which turns the sign of Wt and Pt.
      U -= psi * a * C * std::cos(a * X);
      W -= psi * a * S * std::sin(a * X);
      Uz -= psi * a * a * S * std::cos(a * X);
      Wz -= psi * a * a * C * std::sin(a * X);
      Ut -= c * psi * a * a * C * std::sin(a * X);
      Wt += c * psi * a * a * S * std::cos(a * X);
      Pt += c * psi * a * C * std::cos(a * X);
    }
    // Term m = 1 is the constant one, since cos(0) = 1; term m belongs to harmonic m - 1.
    for (int m = 1; m <= s.neta; ++m) E += s.etacofs(m) * std::cos((m - 1) * double(s.wave_number) * X);
    float v[3], dv[3], ac[3];
    w::iwave_vel_stream(v, p, t);
    w::iwave_dvel_stream(dv, p, t);
    w::iwave_acc_stream(ac, p, t);
    const double tol = 1e-5;
    EXPECT_NEAR(v[0], s.cos_heading * U, tol * std::fabs(U) + 1e-7);
    // Measured against U because W vanishes on the bed, where the last point lies (z = -3 at depth
    // 3). Uz and Wt vanish there too and borrow the size of Wz and Ut.
    EXPECT_NEAR(v[2], W, tol * std::fabs(U) + 1e-7);
    EXPECT_NEAR(dv[0], s.cos_heading * Uz, tol * std::fabs(Wz) + 1e-7);
    EXPECT_NEAR(dv[2], Wz, tol * std::fabs(Wz) + 1e-7);
    EXPECT_NEAR(ac[1], s.sin_heading * Ut, tol * std::fabs(Wt) + 1e-7);
    EXPECT_NEAR(ac[2], Wt, tol * std::fabs(Ut) + 1e-7);
    EXPECT_NEAR(w::iwave_phit_stream(p, t), Pt, tol * std::fabs(Pt) + 1e-7);
    EXPECT_NEAR(w::iwave_elev_stream(p, t), E, 1e-6);
  }
}

TEST(StreamWaveOperations, HeadingZeroIgnoresYAndPhiIsNotAvailable) {
  solved_wave(10.0f, 0.0f);
  const float t = 0.9f;
  for (float y : {0.0f, 3.0f, -7.5f}) {
    const w::Point p = {0.4f, y, -0.5f}, q = {0.4f, 0.0f, -0.5f};
    float v[3], vq[3], a[3], sl[2], sv[3], e = 0;
    w::iwave_vel_stream(v, p, t);
    w::iwave_vel_stream(vq, q, t);
    w::iwave_acc_stream(a, p, t);
    w::iwave_surf_stream(p[0], p[1], e, sl, sv, t);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(v[k], vq[k]);
    // Exactly zero and not merely small, because the sine of a zero heading multiplies these
    // components.
    EXPECT_EQ(v[1], 0.0f);
    EXPECT_EQ(a[1], 0.0f);
    EXPECT_EQ(sl[1], 0.0f);
    EXPECT_EQ(w::iwave_elev_stream(p, t), w::iwave_elev_stream(q, t));
  }
  w::IWave iw;
  // The model number is all the dispatcher needs here; the wave itself comes from the shared state
  // left by solved_wave.
  iw.model = 7;
  const w::Point p = {0.1f, 0.2f, -0.3f};
  // 1.0e30 is what the dispatcher returns for the potential of this model, so callers must not use
  // it as a value.
  EXPECT_EQ(w::iwave_phi(p, 0.5f, iw), 1.0e30f);
  float v[3], vd[3];
  w::iwave_vel(v, p, 0.5f, iw);
  w::iwave_vel_stream(vd, p, 0.5f);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(v[k], vd[k]);
}

TEST(StreamWaveOperations, PhiEtaInSolverUnitsForAnyLengthScale) {
  // the same wave with ALENGTH 1 m and 10 m: phieta is phi_t / (g L) + eta / L
  const float t_s = 2.3f, L = 10.0f, g = 9.81f;
  const float x_m = 4.0f, y_m = 1.0f, z_m = -3.0f;
  solved_wave(1.0f, 0.3f);
  const w::Point pm = {x_m, y_m, z_m};
  // Taken before the second solve replaces the wave. With ALENGTH 1 the time unit is sqrt(1 / g),
  // so 2.3 s is 7.204 in solver time, and both results are lengths in metres.
  const float phit_g = w::iwave_phit_stream(pm, t_s * std::sqrt(g)), eta_m = w::iwave_elev_stream(pm, t_s * std::sqrt(g));
  // If the two terms nearly cancelled, a wrong scale on the sum would go unnoticed.
  ASSERT_GT(std::fabs(phit_g + eta_m), 0.01f);
  solved_wave(L, 0.3f);
  const w::Point ps = {x_m / L, y_m / L, z_m / L};
  EXPECT_NEAR(w::iwave_phieta_stream(ps, t_s * std::sqrt(g / L)), (phit_g + eta_m) / L, 1e-3f * std::fabs(phit_g) / L);
}

TEST(StreamWaveSetUp, DepthAndHeightParameterWarnings) {
  struct Case {
    float dp, hp;
    bool deep, intermediate;
  };
  // The warnings are independent. The deep one appears at d/(gT^2) = 0.08 but not at 0.05, the
  // intermediate one at H/(gT^2) = 0.0004 but not at 0.0006, so the last case raises both.
  const Case cases[] = {
      {0.1f, 0.0008f, true, false}, {0.05f, 0.0004f, false, true}, {0.05f, 0.0006f, false, false},
      {0.08f, 0.0004f, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.dp << " / " << c.hp);
    w::StreamWaveArgs a = wave_args(1.0f);
    a.omega = 1.0f;
    // gT^2 as the set-up forms it, and d, H whose quotients are the parameters
    const float T = (6.2831855f / a.omega) * std::sqrt(a.alength / a.grav);
    const float gt2 = (a.grav / a.alength) * T * T;
    // With omega and ALENGTH both 1, gT^2 is 39.478, so the parameter 0.1 needs a depth of 3.948.
    a.sea_depth = c.dp * gt2;
    a.amplitude = 0.5f * c.hp * gt2;
    const Outcome r = run_in("warnings", [&] { w::get_stream_wave_new(a); });
    // Compared with the quotient and not with c.dp, since multiplying by gt2 and dividing again
    // may change the last bit.
    EXPECT_EQ(w::iwave_stream.depth_parameter, a.sea_depth / gt2);
    const std::size_t deep = r.listing.find("WARNING: This wave input indicates a deep water wave.");
    const std::size_t mid = r.listing.find("WARNING: This wave input indicates an intermediate wave.");
    EXPECT_EQ(deep != std::string::npos, c.deep) << r.listing;
    EXPECT_EQ(mid != std::string::npos, c.intermediate) << r.listing;
    if (c.deep && c.intermediate) {
      EXPECT_LT(deep, mid);
    }
    if (c.deep) {
      wave_run::expect_lines(r.listing, {{"WARNING: This wave input indicates a deep water wave."},
                                         {"         Airy wave is suggested to be used."},
                                         {"         the wave parameter: d/(gT^2) =",
                                          wave_run::trim(fio::fstr("*", c.dp))}});
    }
  }
}

TEST(StreamWaveFiles, SolvedSeriesCoefficientFileAndTheSeriesFromIt) {
  w::StreamWaveArgs a = wave_args(10.0f);
  a.mtn[0] = 0.5f, a.mtn[2] = -0.2f;
  const Outcome solved = run_in("roundtrip", [&] { w::write_stream_wave(a); });
  // Status 0 and not -1: the writer ends the run itself instead of returning to its caller.
  ASSERT_EQ(solved.exit_status, 0) << solved.listing;
  EXPECT_NE(solved.listing.find(" iwave_stream coefficients written to file 'kelvoStream_coef.dat'\n"),
            std::string::npos);
  const fs::path dir = case_dir("roundtrip");
  const std::string coef = slurp(dir / "kelvoStream_coef.dat");
  const std::string series = slurp(dir / "kelvoStream.dat");
  const auto rows = numbers(series, 1);
  // One header line is skipped; 201 rows from 0 to 50 make an average step of 50 / 200 = 0.25.
  ASSERT_EQ(rows.size(), 201u);
  EXPECT_EQ(rows.front()[0], 0.0);
  EXPECT_EQ(rows.back()[0], 50.0);
  EXPECT_EQ(wave_run::lines(coef)[1].rfind("10.000000    ! Wave period", 0), 0u) << coef;
  EXPECT_EQ(wave_run::lines(coef).back(), " End-Of-File");

  // the same wave from the file: as written, and shuffled with its comments edited
  std::vector<std::string> l = wave_run::lines(coef);
  std::vector<std::string> edited = l;
  edited[0] = "my own header";
  edited[2] = edited[2].substr(0, edited[2].find('!')) + "! changed by hand";
  // A coefficient line carries its own index, so its place within its block must not matter. The
  // header, six values and the count fill entries 0 to 7, which makes entry 9 coefficient 1.
  std::swap(edited[9], edited[20]);  // two stream-function coefficient lines
  std::swap(edited[23], edited[60]);  // two elevation coefficient lines
  edited.back() = "the end";
  std::string shuffled;
  for (const std::string& s : edited) shuffled += s + "\n";
  for (const std::string& text : {coef, shuffled}) {
    // A copy of the solved case with just the file name changed, so any difference in the series
    // comes from the coefficients.
    w::StreamWaveArgs b = a;
    b.iwave_file = "wave_coef.dat";
    const Outcome back = run_in("fromfile", [&] { w::write_stream_wave_from_file(b); }, {{"wave_coef.dat", text}});
    ASSERT_EQ(back.exit_status, 0) << back.listing;
    const auto rows_back = numbers(slurp(case_dir("fromfile") / "kelvoStream.dat"), 1);
    ASSERT_EQ(rows_back.size(), rows.size());
    // Each tolerance is relative plus a floor of 2e-5 for values near zero: a value of 2 may
    // differ by 2.2e-5, or by 1.2e-4 in column 6.
    for (std::size_t i = 0; i < rows.size(); ++i)
      for (std::size_t k = 0; k < rows[i].size(); ++k)
        // dphi/dt of the solved series has five significant digits
        EXPECT_NEAR(rows_back[i][k], rows[i][k], (k == 6 ? 5e-5 : 1e-6) * std::fabs(rows[i][k]) + 2e-5)
            << "row " << i << " col " << k;
  }
}

TEST(StreamWaveFiles, RefusedCoefficientFilesAndTheDepthCheck) {
  // a small valid file: 100 m depth, two coefficients, two elevation terms
  const std::vector<std::string> good = {"header", "10.0 ! T", "2.0 ! H", "150.0 ! L", "100.0 ! d", "1025 ! rho",
                                         "9.81 ! g", "2 ! n", "0 1.0E+00", "1 -3.0E+00", "2 ! n", "1 0.0", "2 1.0",
                                         " End-Of-File"};
  auto text = [](std::vector<std::string> l) {
    std::string s;
    for (const std::string& x : l) s += x + "\n";
    return s;
  };
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    float sea_depth;
    std::string message;  // empty: read
  };
  std::vector<Case> cases;
  cases.push_back({"depth within 1 %", good, 100.5f, ""});
  cases.push_back({"depth 2 % off", good, 102.0f,
                   "ERROR detected: sea depth is defined differently from stream wave water depth!"});
  std::vector<std::string> bad = good;
  bad[9] = "2 -3.0E+00";
  cases.push_back({"index outside", bad, 100.0f, "line 10: expected a new stream-function coefficient index in 0 ... 1"});
  // Starting again from the good file keeps each case to a single defect, so the message can be
  // tied to it.
  bad = good;
  bad[12] = "1 1.0";
  cases.push_back({"index twice", bad, 100.0f, "line 13: expected a new elevation coefficient index in 1 ... 2"});
  bad = good;
  bad[3] = "long";
  cases.push_back({"not a number", bad, 100.0f, "line 4: expected the wave length, found 'long'"});
  bad.assign(good.begin(), good.begin() + 12);
  cases.push_back({"missing line", bad, 100.0f, "line 13: expected a line, found the end of the file"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // ALENGTH 1 keeps the sea depth in metres, directly comparable with the 100 m in the file.
    w::StreamWaveArgs a = wave_args(1.0f);
    a.iwave_file = "c.dat";
    a.sea_depth = c.sea_depth;
    const Outcome r = run_in("refused", [&] { w::get_stream_wave(a); }, {{"c.dat", text(c.lines)}});
    if (c.message.empty()) {
      EXPECT_EQ(r.exit_status, -1) << r.listing;
      EXPECT_EQ(w::iwave_stream.npsi, 2);
      // The file holds dimensional values, divided on reading by sqrt(g L^3); with L = 1 that is
      // 3.1321, so -3 becomes -0.9578.
      EXPECT_FLOAT_EQ(w::iwave_stream.psicofs(1), -3.0f / std::sqrt(9.81f));
      EXPECT_EQ(w::iwave_stream.etacofs(2), 1.0f);
      EXPECT_NE(r.listing.find("get out get_stream_wave..."), std::string::npos);
    } else {
      EXPECT_EQ(r.exit_status, 1);
      EXPECT_NE(r.listing.find(c.message), std::string::npos) << r.listing;
      // Messages about a particular line must also name the file; the depth message is not held to
      // that.
      if (c.message.rfind("line", 0) == 0) {
        EXPECT_NE(r.listing.find("'c.dat'"), std::string::npos) << r.listing;
      }
    }
  }
  w::StreamWaveArgs a = wave_args(1.0f);
  a.iwave_file = "none.dat";
  // run_in empties the folder first and no files are given, so none.dat cannot exist.
  const Outcome r = run_in("refused", [&] { w::get_stream_wave(a); });
  EXPECT_EQ(r.exit_status, 1);
  wave_run::expect_lines(r.listing, {{"ERROR detected in 'read_stream_wave':"}, {"Not able to open: none.dat"}});
}

TEST(StreamWaveFiles, FailedSolutionsAndUnwritableFilesFailTheRun) {
  {
    // a wave that diverges: the solver's lines, then the stop, and no coefficient file
    w::StreamWaveArgs a = wave_args(1.0f);
    a.order = 18;
    // A 6 s wave of height 6.24 m in 10 m of water, steep enough that the order 18 solution fails.
    a.omega = static_cast<float>(2 * kPi / 6.0 / std::sqrt(9.81)), a.amplitude = 3.12f, a.sea_depth = 10.0f;
    const Outcome r = run_in("failed", [&] { w::write_stream_wave(a); });
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_NE(r.listing.find(" *** ERROR RETURN FROM get_stream_coef"), std::string::npos) << r.listing;
    EXPECT_FALSE(fs::exists(case_dir("failed") / "kelvoStream_coef.dat"));
    EXPECT_FALSE(fs::exists(case_dir("failed") / "kelvoStream.dat"));
  }
  for (const char* blocked : {"kelvoStream_coef.dat", "kelvoStream.dat"}) {
    SCOPED_TRACE(blocked);
    fs::remove_all(case_dir("blocked"));
    // A directory bearing the output's name makes opening that file for writing fail, whatever the
    // user's permissions.
    fs::create_directories(case_dir("blocked") / blocked);
    // fresh is false so that the blocking directory survives; the folder was therefore cleared by
    // hand above.
    const Outcome r = run_in("blocked", [&] { w::write_stream_wave(wave_args(1.0f)); }, {}, false);
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_NE(r.listing.find(std::string("file '") + blocked + "'"), std::string::npos) << r.listing;
  }
}

}  // namespace

namespace {

// GET_WAVES with the stream-function wave: -7 writes both files and ends the run
// normally; 7 builds the wave object whose operations answer through the dispatcher.
TEST(StreamWaveGetWaves, SeriesRunAndModelSeven) {
  for (int model : {-7, 7}) {
    SCOPED_TRACE(model);
    wave_run::Run run;
    run.in->IWAVE_MODEL = model;
    run.in->ALENGTH = 10.0f;
    run.in->NORDER = 12;
    run.in->SEA_DEPTH = 3.0f;
    // The same wave as wave_args(10): period 10 s, amplitude 0.25 and depth 3 in units of 10 m.
    const float om = static_cast<float>(2 * kPi / 10.0 * std::sqrt(10.0 / 9.81));
    run.component(1, om, 0.25f, 0.0f, 0.0f);
    // Declared outside the body so that the object can still be queried after run_in has returned.
    w::IWave obj;
    const Outcome r = run_in("get_waves", [&] { w::GET_WAVES(run.args(), obj); });
    if (model == -7) {
      EXPECT_EQ(r.exit_status, 0) << r.listing;
      EXPECT_NE(r.listing.find(" iwave_stream coefficients written to file 'kelvoStream_coef.dat'"),
                std::string::npos);
      EXPECT_EQ(numbers(slurp(case_dir("get_waves") / "kelvoStream.dat"), 1).size(), 201u);
      EXPECT_TRUE(fs::exists(case_dir("get_waves") / "kelvoStream_coef.dat"));
    } else {
      ASSERT_EQ(r.exit_status, -1) << r.listing;
      EXPECT_EQ(obj.model, 7);
      // In units of 10 m, so the wave is about 139 m long.
      EXPECT_NEAR(w::iwave_stream.wave_length, 13.9127f, 1e-3f);
      w::iwave_ramp(0, 0.0f, 1.0f, obj);
      const w::Point p = {0.1f, 0.0f, -0.2f};
      float v[3], vd[3];
      w::iwave_vel(v, p, 0.4f, obj);
      w::iwave_vel_stream(vd, p, 0.4f);
      // Exact equality, as the dispatcher should hand the call on without arithmetic of its own.
      for (int k = 0; k < 3; ++k) EXPECT_EQ(v[k], vd[k]);
      EXPECT_EQ(w::iwave_phi(p, 0.4f, obj), 1.0e30f);
    }
  }
}

}  // namespace
