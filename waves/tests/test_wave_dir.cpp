// Wave model 2: the systems file, the recurrence over the components of a system against
// direct closed-form sums in double precision, the standing wave of opposite headings, systems
// of fewer than two components, the update and the ramp.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "input/tests/run_helpers.hpp"
#include "waves/tests/airy_reference.hpp"
#include "waves/wave_dir.hpp"

namespace w = kelvo::waves;
using airy_ref::Field;
using kelvo::input::testing::run_case;

namespace {

// One record of the systems file. The heading and the phases are in degrees. The component
// frequencies run from that of period tb, for the first entry of comps, to that of period ta, for
// the last, so the order of comps fixes which frequency an amplitude belongs to.
struct System {
  double heading, ta, tb;
  std::vector<std::pair<double, double>> comps;  // amplitude, phase (degrees)
};

// Writes the number of systems, then for each its heading, its two periods, its component count
// and one "amplitude, phase" line per component. A system without components still gets its count
// line, 0, so the reader can find the next heading.
std::string file_text(const std::vector<System>& systems) {
  std::ostringstream o;
  // Nine significant digits are enough for a float read back from the text to be the float nearest
  // to the value written.
  o.precision(9);
  o << systems.size() << "\n";
  for (const System& s : systems) {
    o << s.heading << "\n" << s.ta << " " << s.tb << "\n" << s.comps.size() << "\n";
    for (const auto& [a, ph] : s.comps) o << a << ", " << ph << "\n";
  }
  return o.str();
}

// The components of the systems as a plain list, in double precision from the file's values
// (frequencies equally spaced from 2 pi / T_b to 2 pi / T_a, solver time T sqrt(g)).
std::vector<airy_ref::Comp> components(const std::vector<System>& systems, double g, int mode = 0) {
  std::vector<airy_ref::Comp> out;
  for (const System& s : systems) {
    const int n = static_cast<int>(s.comps.size());
    // Dividing by sqrt(g) turns a frequency in rad/s into one per unit of solver time. Periods 5
    // and 10 with g = 9.81 give w1 = 0.20061 and wn = 0.40122.
    const double w1 = 2 * M_PI / (s.tb * std::sqrt(g)), wn = 2 * M_PI / (s.ta * std::sqrt(g));
    // From MODE 1 on the heading in the file is overridden by 90 degrees.
    const double beta = (mode >= 1 ? 90.0 : s.heading) * M_PI / 180;
    for (int j = 0; j < n; ++j) {
      // A single component takes the frequency of T_b; the spacing formula would divide by n - 1 =
      // 0.
      const double om = n > 1 ? w1 + j * (wn - w1) / (n - 1) : w1;
      // In MODE 4 to 6 the file's amplitudes are rotations in degrees and are compared in radians.
      const double a = s.comps[j].first * ((mode >= 4 && mode <= 6) ? M_PI / 180 : 1.0);
      // The last entry is the wave number. In deep water k = omega^2 / g, and with the solver's
      // time scaling g drops out, leaving omega squared.
      out.push_back({om, beta, a, s.comps[j].second * M_PI / 180, om * om});
    }
  }
  return out;
}

// Writes the file, lets get_waves_dir read it and leaves the result in the shared dir_state, which
// a later call replaces. Status -1 is what a read that runs to its end gives. A failed ASSERT here
// leaves this helper but not the calling test, so the test's own checks still run.
void read_systems(const std::string& name, const std::vector<System>& systems, float g = 9.81f, int mode = 0,
                  float alength = 1.0f) {
  const auto run = run_case(name, [&] { w::get_waves_dir(41, 6, "systems.dat", g, alength, mode); },
                            {{"systems.dat", file_text(systems)}});
  ASSERT_EQ(run.status, -1) << run.listing;
}

// Repeatable components without random numbers: amplitudes between 0.02 and 0.12, phases between
// -170 and 163 degrees. With seed 1 the first two are (0.03, -133) and (0.10, 52). The phases
// alternate between two values because j * 5 modulo 10 is either 0 or 5.
std::vector<std::pair<double, double>> spread_comps(int n, unsigned seed) {
  std::vector<std::pair<double, double>> c;
  for (int j = 0; j < n; ++j) c.push_back({0.02 + 0.01 * ((j * 7 + seed) % 11), -170.0 + 37.0 * ((j * 5 + seed) % 10)});
  return c;
}

// The bound scales with a magnitude passed separately from ref, so a sum whose terms nearly cancel
// is not held to a fraction of its own small value. A magnitude of 0.5 allows an error of about
// 5e-5; the 1e-7 keeps the bound above zero when the magnitude is 0.
void expect_close(const char* what, float got, double ref, double magnitude) {
  EXPECT_NEAR(got, ref, 1e-4 * magnitude + 1e-7) << what;
}

// Periods 10 and 5 make the second frequency twice the first, so dw equals w1 and the second wave
// number is four times the first, which makes the recurrence's starting values easy to check by
// hand.
TEST(DirWaveModel, WorkedSystemOfTwoComponents) {
  const std::vector<System> sys = {{0.0, 5.0, 10.0, {{1.5, 20.0}, {0.5, -60.0}}}};
  read_systems("dir_worked", sys);
  const auto& s = w::dir_state;
  ASSERT_EQ(s.nsys, 1);
  ASSERT_EQ(s.nmax, 2);
  const double w1 = 2 * M_PI / (10 * std::sqrt(9.81)), dw = 2 * M_PI / (5 * std::sqrt(9.81)) - w1;
  EXPECT_NEAR(s.omega1(1), w1, 1e-6);
  EXPECT_NEAR(s.domega(1), dw, 1e-6);
  EXPECT_NEAR(s.wavenum1(1), w1 * w1, 1e-7);
  // The wave numbers are (w1 + j dw)^2, a quadratic in j, so their second difference is the
  // constant 2 dw^2 and additions alone can step from one to the next.
  EXPECT_NEAR(s.ddwavenum(1), 2 * dw * dw, 1e-7);
  // The first step, k2 - k1 = (w1 + dw)^2 - w1^2. Here it is 3 w1^2 = 0.12073, which takes
  // 0.040243 to 0.16097.
  EXPECT_NEAR(s.dwavenum1(1), (2 * w1 + dw) * dw, 1e-7);
  // the worked digits
  EXPECT_NEAR(s.omega1(1), 0.20061, 1e-5);
  EXPECT_NEAR(s.wavenum1(1), 0.040243, 1e-6);
  EXPECT_NEAR(s.ddwavenum(1), 0.080486, 1e-6);
  EXPECT_NEAR(s.dwavenum1(1), 0.12073, 1e-5);
  // Ramp and update both precede the evaluations; after a read alone the elevation is still 0. A
  // first argument of 0 gives the full amplitudes whatever the time.
  w::iwave_ramp_dir(0, 0.0f, 1.0f);
  w::iwave_update_dir(0.0f);
  const double k1 = w1 * w1, k2 = 4 * k1;
  for (const float x : {0.0f, 3.0f, -11.0f, 40.0f}) {
    // At time 0 with heading 0 and y = 0 the phase is just the component's own plus k x. At x = 0
    // the sum is 1.5 cos 20 + 0.5 cos 60 = 1.6595.
    const double ref = 1.5 * std::cos(20 * M_PI / 180 + k1 * x) + 0.5 * std::cos(-60 * M_PI / 180 + k2 * x);
    EXPECT_NEAR(w::iwave_elev_dir(x, 0.0f), ref, 2e-5) << x;
  }
}

// With a reference length L the file's seconds and metres become solver units: the elevation at
// the solver point x is the dimensional sum at x L, at the dimensional time t sqrt(L / g),
// divided by L (forced rotations, MODE 4 to 6, keep their amplitude in radians).
TEST(DirWaveModel, ReferenceLengthScalesTheFilesPeriodsAndAmplitudes) {
  const std::vector<System> sys = {{30.0, 6.0, 11.0, spread_comps(5, 3)}, {-75.0, 8.0, 9.0, spread_comps(3, 1)}};
  const double g = 9.81, L = 100.0;
  for (const int mode : {0, 5}) {
    SCOPED_TRACE(mode);
    read_systems("dir_length", sys, static_cast<float>(g), mode, static_cast<float>(L));
    w::iwave_ramp_dir(0, 0.0f, 1.0f);
    const float t = 3.5f;  // solver time
    w::iwave_update_dir(t);
    // Solver time 3.5 is 3.5 sqrt(100 / 9.81) = 11.17 seconds.
    const double ts = t * std::sqrt(L / g);
    for (const auto& [x, y] : {std::pair{0.0f, 0.0f}, {0.37f, -0.21f}, {-1.4f, 0.9f}}) {
      double eta = 0;  // metres
      for (const System& s : sys) {
        const int n = static_cast<int>(s.comps.size());
        const double w1 = 2 * M_PI / s.tb, wn = 2 * M_PI / s.ta;
        const double beta = (mode >= 1 ? 90.0 : s.heading) * M_PI / 180;
        for (int j = 0; j < n; ++j) {
          // The reference works in rad/s and metres, so g stays in the wave number. Both systems
          // have more than one component, hence no guard on n - 1.
          const double om = w1 + j * (wn - w1) / (n - 1), k = om * om / g;
          // A rotation is not a length: the factor L cancels the division by L in the comparison,
          // so MODE 5 is compared in plain radians.
          const double a = s.comps[j].first * (mode == 5 ? M_PI / 180 * L : 1.0);
          eta += a * std::cos(k * L * (x * std::cos(beta) + y * std::sin(beta)) - om * ts +
                              s.comps[j].second * M_PI / 180);
        }
      }
      // For MODE 0 the expected elevation is a hundred times smaller in solver units, and the
      // bound shrinks with it to 2e-7; rotations keep 2e-5.
      EXPECT_NEAR(w::iwave_elev_dir(x, y), eta / L, (mode == 5 ? 2e-5 : 2e-5 / L)) << x << ", " << y;
    }
  }
}

TEST(DirWaveModel, RecurrenceMatchesDirectSumsOfEveryComponent) {
  // The unequal lengths 13, 7 and 2 check that the sum over a system stops at its own count and
  // that the recurrence restarts from the next system's values.
  const std::vector<System> sys = {{25.0, 1.0, 3.0, spread_comps(13, 1)},
                                   {-100.0, 1.4, 2.0, spread_comps(7, 4)},
                                   {170.0, 2.0, 2.5, spread_comps(2, 2)}};
  const double g = 9.81;
  read_systems("dir_recurrence", sys);
  // The cast gives the reference the same rounded gravity that the reader received as a float.
  const auto comps = components(sys, static_cast<float>(g));
  const float t = 2.75f;
  w::iwave_ramp_dir(0, 0.0f, 1.0f);
  w::iwave_update_dir(t);
  EXPECT_TRUE(w::iwave_present_dir());
  struct P {
    float x, y, z;
  };
  // WAVE_Z changes after the update and without another one, so the evaluations have to take it
  // into account themselves.
  for (const bool wave_z : {true, false}) {
    airy_ref::set_sea(-1.0f, wave_z);
    // The points lie below, above and on the still-water plane. The one at z = 0.2 is where the
    // two WAVE_Z settings part.
    for (const P p : {P{0.4f, -0.7f, -0.3f}, P{-2.5f, 1.8f, 0.2f}, P{1.2f, 0.0f, 0.0f}, P{2.9f, 2.2f, -1.5f}}) {
      SCOPED_TRACE(::testing::Message() << p.x << ", " << p.y << ", " << p.z << " WAVE_Z " << wave_z);
      const float pt[3] = {p.x, p.y, p.z};
      const Field r = airy_ref::full(comps, p.x, p.y, p.z, t, -1.0, wave_z);
      const Field m = airy_ref::full(comps, p.x, p.y, p.z, t, -1.0, wave_z, true);
      // The elevation and surface calls take no z, so their references are evaluated at z = 0
      // whatever the height of the point.
      const Field r0 = airy_ref::full(comps, p.x, p.y, 0.0, t, -1.0, wave_z);
      const Field m0 = airy_ref::full(comps, p.x, p.y, 0.0, t, -1.0, wave_z, true);
      expect_close("phi", w::iwave_phi_dir(pt), airy_ref::potential(comps, p.x, p.y, p.z, t, -1.0, wave_z),
                   airy_ref::potential(comps, p.x, p.y, p.z, t, -1.0, wave_z, true));
      expect_close("eta", w::iwave_elev_dir(p.x, p.y), r0.eta, m0.eta);
      expect_close("phit", w::iwave_phit_dir(pt), r.phit, m.phit);
      float vel[3], acc[3], phit;
      w::iwave_vel_dir(vel, pt);
      expect_close("u", vel[0], r.u, m.u), expect_close("v", vel[1], r.v, m.v), expect_close("w", vel[2], r.w, m.w);
      w::iwave_acc_dir(acc, pt);
      expect_close("ax", acc[0], r.ax, m.ax), expect_close("ay", acc[1], r.ay, m.ay);
      expect_close("az", acc[2], r.az, m.az);
      w::iwave_dphidt_dir(pt, phit, vel);
      expect_close("dphidt", phit, r.phit, m.phit), expect_close("dphidt w", vel[2], r.w, m.w);
      float eta, slope[2];
      w::iwave_surf_dir(p.x, p.y, eta, slope, vel);
      expect_close("surf eta", eta, r0.eta, m0.eta);
      expect_close("surf ex", slope[0], r0.ex, m0.ex), expect_close("surf ey", slope[1], r0.ey, m0.ey);
      expect_close("surf u", vel[0], r0.u, m0.u), expect_close("surf w", vel[2], r0.w, m0.w);
    }
  }
}

TEST(DirWaveModel, AccelerationIsTheTimeDerivativeOfTheVelocity) {
  const std::vector<System> sys = {{35.0, 1.2, 2.8, spread_comps(9, 3)}, {-120.0, 2.0, 4.0, spread_comps(4, 8)}};
  read_systems("dir_acc", sys);
  const auto comps = components(sys, static_cast<float>(9.81));
  airy_ref::set_sea(-1.0f, true);
  w::iwave_ramp_dir(0, 0.0f, 1.0f);
  const float p[3] = {0.7f, -0.4f, -0.25f}, t = 3.1f;
  float acc[3];
  w::iwave_update_dir(t);
  w::iwave_acc_dir(acc, p);
  // This model keeps its time in dir_state, so the velocity at another instant needs a new update
  // first. The acceleration is therefore taken before this call, while the state still stands at
  // t. The step 1/64 is a power of two and exact in float.
  airy_ref::expect_time_derivative(acc, [&](float ti, float (&v)[3]) {
    w::iwave_update_dir(ti);
    w::iwave_vel_dir(v, p);
  }, t, 1.0f / 64, airy_ref::full(comps, p[0], p[1], p[2], t, -1.0, true, true));
}

TEST(DirWaveModel, OppositeHeadingsMakeAStandingWave) {
  const auto c = spread_comps(6, 3);
  read_systems("dir_standing", {{0.0, 4.0, 9.0, c}, {180.0, 4.0, 9.0, c}});
  w::iwave_ramp_dir(0, 0.0f, 1.0f);
  w::iwave_update_dir(0.0f);
  // The reference needs the components of one heading; the opposite one is covered by the factor 2
  // in the sum.
  const auto comps = components({{0.0, 4.0, 9.0, c}}, static_cast<float>(9.81));
  for (const float x : {0.0f, 1.7f, -6.0f, 23.0f}) {
    double ref = 0;
    // For equal amplitudes and phases, cos(phase + k x) + cos(phase - k x) = 2 cos(phase) cos(k
    // x): position and phase separate, which makes the wave stand.
    for (const auto& k : comps) ref += 2 * k.amp * std::cos(k.phase) * std::cos(k.k * x);
    EXPECT_NEAR(w::iwave_elev_dir(x, 0.0f), ref, 2e-5) << x;
  }
}

TEST(DirWaveModel, SystemsOfOneOrNoComponentAreSummedDirectly) {
  // the set-up would divide by n_s - 1 and the sum would read before the system's first entry
  const std::vector<System> sys = {{30.0, 2.0, 3.0, {{0.7, 40.0}}},
                                   {60.0, 1.0, 2.0, {}},
                                   {-45.0, 1.5, 2.5, spread_comps(5, 6)}};
  read_systems("dir_short", sys);
  const auto comps = components(sys, static_cast<float>(9.81));
  // One, none and five components: the empty system adds nothing to the list and must not shift
  // those of the third system.
  ASSERT_EQ(comps.size(), 6u);
  EXPECT_EQ(w::dir_state.domega(1), 0.0f);
  EXPECT_EQ(w::dir_state.domega(2), 0.0f);
  w::iwave_ramp_dir(0, 0.0f, 1.0f);
  w::iwave_update_dir(1.2f);
  airy_ref::set_sea(-1.0f, true);
  const float pt[3] = {0.9f, -1.4f, -0.4f};
  const Field r = airy_ref::full(comps, pt[0], pt[1], pt[2], 1.2, -1.0, true);
  const Field m = airy_ref::full(comps, pt[0], pt[1], pt[2], 1.2, -1.0, true, true);
  float vel[3];
  w::iwave_vel_dir(vel, pt);
  expect_close("u", vel[0], r.u, m.u), expect_close("v", vel[1], r.v, m.v), expect_close("w", vel[2], r.w, m.w);
  expect_close("phit", w::iwave_phit_dir(pt), r.phit, m.phit);
  EXPECT_TRUE(w::iwave_present_dir());

  // only empty systems: nothing present, nothing summed
  read_systems("dir_empty", {{0.0, 1.0, 2.0, {}}, {90.0, 3.0, 4.0, {}}});
  w::iwave_ramp_dir(0, 0.0f, 1.0f);
  w::iwave_update_dir(1.0f);
  EXPECT_FALSE(w::iwave_present_dir());
  // Exact equality is right here: with no term added the sum stays at its starting 0.
  EXPECT_EQ(w::iwave_elev_dir(1.0f, 2.0f), 0.0f);
  EXPECT_EQ(w::iwave_phi_dir(pt), 0.0f);
}

TEST(DirWaveModel, UpdateRampModesAndTheWaveZRule) {
  // The second system has equal periods, so its three components share one frequency and differ in
  // amplitude and phase.
  const std::vector<System> sys = {{10.0, 2.0, 6.0, spread_comps(4, 5)}, {200.0, 3.0, 3.0, spread_comps(3, 7)}};
  read_systems("dir_update", sys);
  const float pt[3] = {0.5f, 0.5f, -0.2f};
  EXPECT_EQ(w::iwave_elev_dir(0.5f, 0.5f), 0.0f);  // before the first update
  EXPECT_EQ(w::dir_state.domega(2), 0.0f);          // T_a = T_b: one frequency
  // The ramp factor is 0 / 5 = 0 here, so the wave vanishes even after the update that follows.
  w::iwave_ramp_dir(1, 0.0f, 5.0f);
  w::iwave_update_dir(0.0f);
  EXPECT_EQ(w::iwave_elev_dir(0.5f, 0.5f), 0.0f);
  EXPECT_EQ(w::iwave_phit_dir(pt), 0.0f);
  w::iwave_ramp_dir(1, 2.5f, 5.0f);
  // The ramp sets amp at once, with no update in between. At 2.5 of 5 the factor is 0.5, while
  // amp_full keeps the file's amplitudes.
  for (int s = 1; s <= 2; ++s)
    for (int j = 1; j <= w::dir_state.ncomp(s); ++j)
      EXPECT_NEAR(w::dir_state.amp(j, s), 0.5f * w::dir_state.amp_full(j, s), 1e-7);
  w::iwave_ramp_dir(0, 0.0f, 5.0f);
  w::iwave_update_dir(0.8f);
  airy_ref::set_sea(-1.0f, true);
  // With WAVE_Z set, a point above the surface takes the values at z = 0, so the results below are
  // compared for equality and not within a bound.
  const float at0[3] = {0.5f, 0.5f, 0.0f}, above[3] = {0.5f, 0.5f, 0.3f};
  float v0[3], v1[3], a0[3], a1[3];
  w::iwave_vel_dir(v0, at0), w::iwave_vel_dir(v1, above);
  w::iwave_acc_dir(a0, at0), w::iwave_acc_dir(a1, above);
  EXPECT_EQ(w::iwave_phi_dir(at0), w::iwave_phi_dir(above));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(v0[i], v1[i]);
    EXPECT_EQ(a0[i], a1[i]);
  }
  EXPECT_EQ(w::iwave_prelim_dir(), 0);

  // MODE 1: every heading 90 degrees; MODE 4: amplitudes read as degrees
  for (const int mode : {1, 4}) {
    read_systems("dir_mode" + std::to_string(mode), sys, 9.81f, mode);
    const auto comps = components(sys, static_cast<float>(9.81), mode);
    for (int s = 1; s <= 2; ++s) {
      // The cosine of a rounded right angle is not exactly 0 in floating point, hence a bound of
      // 1e-7.
      EXPECT_NEAR(w::dir_state.cos_beta(s), mode >= 1 ? 0.0 : std::cos(sys[s - 1].heading * M_PI / 180), 1e-7);
      EXPECT_NEAR(w::dir_state.sin_beta(s), mode >= 1 ? 1.0 : std::sin(sys[s - 1].heading * M_PI / 180), 1e-7);
    }
    // The first amplitude in the file is 0.07; it stays so in MODE 1 and becomes 0.07 pi / 180 =
    // 0.00122 in MODE 4.
    EXPECT_NEAR(w::dir_state.amp_full(1, 1), comps[0].amp, 1e-7 + 1e-6 * comps[0].amp);
  }
}

}  // namespace
