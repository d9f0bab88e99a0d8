// Wave model 1: the set-up from the input lists and from a component file, the file branch's
// bounded Newton iteration, the ramp, and every operation against the kernels and against
// closed-form sums in double precision (the acceleration also against a central difference).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "input/tests/run_helpers.hpp"
#include "waves/lin_kernels.hpp"
#include "waves/tests/airy_reference.hpp"
#include "waves/wave_lin.hpp"

namespace w = kelvo::waves;
using airy_ref::Field;
using kelvo::input::testing::run_case;

namespace {

// The component lists as the set-up takes them: single precision, indexed from 1 and with room for
// 1000 entries, so c must not be longer than that. The longest list used here has 300.
struct InputLists {
  kelvo::FArray<float, 1> beta{1000}, amp{1000}, omega{1000}, phase{1000}, k{1000};
  explicit InputLists(const std::vector<airy_ref::Comp>& c) {
    for (std::size_t j = 0; j < c.size(); ++j) {
      // Entry 0 of the vector becomes entry 1 of the arrays.
      const int i = static_cast<int>(j) + 1;
      beta(i) = static_cast<float>(c[j].beta), amp(i) = static_cast<float>(c[j].amp);
      omega(i) = static_cast<float>(c[j].omega), phase(i) = static_cast<float>(c[j].phase);
      k(i) = static_cast<float>(c[j].k);
    }
  }
};

// The file name "0" selects the lists as the source of the components. n is passed apart from
// them, so it may be smaller than the number of entries filled, down to 0.
void set_up_from_lists(const InputLists& in, int n) {
  w::get_waves_lin({n, in.beta, in.amp, in.omega, in.phase, in.k, 9.81f, "0", 20, 6, 0});
}

// As the magnitude sets the bound, sums with strong cancellation are judged by the size of their
// terms and not by the small result.
void expect_close(const char* what, float got, double ref, double magnitude) {
  EXPECT_NEAR(got, ref, 2e-5 * magnitude + 1e-7) << what;
}

TEST(LinWaveModel, OperationsAreTheKernelsAndTheClosedFormSums) {
  struct Case {
    float depth;
    bool wave_z;
    int n;
  };
  // Negative, zero and positive depths, with lists from a single component up to 300, where
  // rounding has the most terms to build up over.
  for (const Case c : {Case{-1.0f, true, 23}, Case{2.0f, false, 23}, Case{0.0f, false, 1}, Case{5.0f, true, 300}}) {
    const auto comps = airy_ref::spread(c.n, c.depth, 31);
    const InputLists in(comps);
    airy_ref::set_sea(c.depth, c.wave_z);
    set_up_from_lists(in, c.n);
    // The kernels below are given the unramped amplitudes, so the model has to hold its full ones
    // before the two can agree.
    w::iwave_ramp_lin(0, 0.0f, 1.0f);
    EXPECT_TRUE(w::iwave_present_lin());
    // L is a view taken from list, which therefore stays in scope for as long as L is used.
    const airy_ref::List list(comps);
    const w::lin_components L = list.view();
    for (const float z : {-0.7f, 0.0f, 0.4f}) {
      SCOPED_TRACE(::testing::Message() << "depth " << c.depth << " z " << z);
      const float p[3] = {0.6f, -1.1f, z}, t = 2.6f;
      const Field r = airy_ref::full(comps, p[0], p[1], z, t, c.depth, c.wave_z);
      const Field m = airy_ref::full(comps, p[0], p[1], z, t, c.depth, c.wave_z, true);
      const float eta = w::iwave_elev_lin(p[0], p[1], t);
      // Equality to the last bit shows that the model hands the same floats to the same kernel.
      // Whether the values are right is checked apart from that, against the double-precision
      // sums.
      EXPECT_EQ(eta, w::iwave_lin_elev(p[0], p[1], L.n, L.amp, L.beta_rad, L.omega, L.phase_rad, L.wavenum, t));
      expect_close("eta", eta, r.eta, m.eta);
      float vel[3], ku, kv, kw, ke;
      w::iwave_vel_lin(vel, p, t);
      w::iwave_lin_uvw(0, p[0], p[1], z, t, L, ku, kv, kw);
      EXPECT_EQ(vel[0], ku);
      EXPECT_EQ(vel[1], kv);
      EXPECT_EQ(vel[2], kw);
      expect_close("u", vel[0], r.u, m.u), expect_close("v", vel[1], r.v, m.v), expect_close("w", vel[2], r.w, m.w);
      float phit, p0, kp;
      w::iwave_dphidt_lin(p, t, phit, vel);
      w::iwave_lin_dphidt(0, p[0], p[1], z, t, L, p0, kp, ku, kv, kw);
      EXPECT_EQ(phit, kp);
      EXPECT_EQ(vel[0], ku);
      EXPECT_EQ(vel[2], kw);
      expect_close("phit", phit, r.phit, m.phit);
      float es;
      w::iwave_velsurf_lin(p[0], p[1], t, es, vel);
      // The surface call has no z argument, so it is matched with the kernel at z = 0 in all three
      // passes of the loop over z.
      w::iwave_lin_vel(p[0], p[1], 0.0f, t, L, ke, ku, kv, kw);
      EXPECT_EQ(es, ke);
      EXPECT_EQ(vel[0], ku);
      EXPECT_EQ(vel[1], kv);
      EXPECT_EQ(vel[2], kw);
      float acc[3];
      w::iwave_acc_lin(acc, p, t);
      expect_close("ax", acc[0], r.ax, m.ax), expect_close("ay", acc[1], r.ay, m.ay);
      expect_close("az", acc[2], r.az, m.az);
      const float pts[3] = {p[0], p[1], z};
      float s[4], k4[4];
      // One point, with its four results written through one-element views to consecutive slots of
      // s. The kernel fills k4 in the same layout, so the loop can compare slot by slot.
      w::iwave_at_pans_lin(1, 1, pts, t, {s, 1}, {s + 1, 1}, {s + 2, 1}, {s + 3, 1});
      w::iwave_lin_surf(1, 1, pts, t, L, {k4, 1}, {k4 + 1, 1}, {k4 + 2, 1}, {k4 + 3, 1});
      for (int i = 0; i < 4; ++i) EXPECT_EQ(s[i], k4[i]);
    }
  }
}

TEST(LinWaveModel, AccelerationIsTheTimeDerivativeOfTheVelocity) {
  for (const float depth : {-1.0f, 3.0f}) {
    const auto comps = airy_ref::spread(15, depth, 41);
    const InputLists in(comps);
    airy_ref::set_sea(depth, true);
    set_up_from_lists(in, 15);
    w::iwave_ramp_lin(0, 0.0f, 1.0f);
    for (const float z : {-0.5f, 0.0f, 0.5f}) {
      SCOPED_TRACE(::testing::Message() << "depth " << depth << " z " << z);
      const float p[3] = {-0.3f, 0.8f, z}, t = 1.9f;
      float acc[3];
      w::iwave_acc_lin(acc, p, t);
      // The operations of this model take the time as an argument, so the velocity at nearby
      // instants needs no update in between, unlike in the directional model.
      airy_ref::expect_time_derivative(acc, [&](float ti, float (&v)[3]) { w::iwave_vel_lin(v, p, ti); }, t, 1.0f / 64,
                                       airy_ref::full(comps, p[0], p[1], z, t, depth, true, true));
    }
    // above the surface with WAVE_Z: the acceleration at z = 0; at z = 0: a_z = -sum a omega^2 cos
    float a0[3], a1[3];
    // The two points differ in height alone, one on the surface and one 0.5 above it.
    const float p0[3] = {0.2f, 0.1f, 0.0f}, p1[3] = {0.2f, 0.1f, 0.5f};
    w::iwave_acc_lin(a0, p0, 0.4f);
    w::iwave_acc_lin(a1, p1, 0.4f);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(a0[i], a1[i]);
    // At z = 0 the vertical velocity of a linear wave is the time derivative of the elevation, so
    // the acceleration is the second derivative, -a omega^2 cos(...), in any depth. The same sum
    // therefore serves the deep and the finite case.
    double az = 0;
    for (const auto& c : comps)
      az -= c.amp * c.omega * c.omega * std::cos(c.k * (0.2 * std::cos(c.beta) + 0.1 * std::sin(c.beta)) - c.omega * 0.4 + c.phase);
    EXPECT_NEAR(a0[2], az, 1e-5);
  }
}

TEST(LinWaveModel, RampAndEmptyModel) {
  const auto comps = airy_ref::spread(5, -1.0f, 2);
  const InputLists in(comps);
  airy_ref::set_sea(-1.0f, true);
  set_up_from_lists(in, 5);
  w::iwave_ramp_lin(1, 0.0f, 8.0f);
  EXPECT_EQ(w::iwave_elev_lin(0.3f, 0.2f, 0.0f), 0.0f);
  // Time 4 of a ramp of 8 gives the factor 0.5.
  w::iwave_ramp_lin(1, 4.0f, 8.0f);
  for (int j = 1; j <= 5; ++j) EXPECT_NEAR(w::lin_wave_state.amp(j), 0.5f * in.amp(j), 1e-7);
  // At the end of the ramp the factor must be exactly 1, since the amplitudes are compared for
  // equality.
  w::iwave_ramp_lin(1, 8.0f, 8.0f);
  for (int j = 1; j <= 5; ++j) EXPECT_EQ(w::lin_wave_state.amp(j), in.amp(j));
  // With 0 as first argument the time is ignored; a ramp in use would give 1 / 8 of the amplitudes
  // here.
  w::iwave_ramp_lin(0, 1.0f, 8.0f);
  for (int j = 1; j <= 5; ++j) EXPECT_EQ(w::lin_wave_state.amp(j), in.amp(j));
  EXPECT_EQ(w::iwave_prelim_lin(), 0);

  // The lists still hold five components, so the count alone has to make the model empty.
  set_up_from_lists(in, 0);
  w::iwave_ramp_lin(0, 1.0f, 8.0f);
  EXPECT_FALSE(w::iwave_present_lin());
  const float p[3] = {1, 2, -1};
  // The outputs start at 5 so that a call that returned without writing its zeros would be
  // noticed.
  float v[3] = {5, 5, 5}, a[3] = {5, 5, 5}, phit = 5;
  w::iwave_vel_lin(v, p, 1.0f);
  w::iwave_acc_lin(a, p, 1.0f);
  for (const float x : {v[0], v[1], v[2], a[0], a[1], a[2], w::iwave_elev_lin(1, 2, 1)}) EXPECT_EQ(x, 0.0f);
  w::iwave_dphidt_lin(p, 1.0f, phit, v);
  EXPECT_EQ(phit, 0.0f);
}

// The components a file gives, computed here in double precision from the records.
struct FileComp {
  // Expected values after the MODE rules, not the raw record: a MODE 2 case holds heading 90, and
  // a MODE 5 case an amplitude in radians. The period is in seconds, heading and phase are in
  // degrees.
  double period, amp, heading, phase;
};

struct FileCase {
  const char* name;
  std::string text;
  int mode;
  float depth;
  std::vector<FileComp> comps;
};

TEST(LinWaveModel, ComponentFileGivesFrequenciesWaveNumbersAndAngles) {
  // The free_format case mixes commas and blanks, spreads its second record over two lines and
  // ends the third with two extra numbers, which must be ignored. In mode_two the headings 10 and
  // 200 both become 90; in mode_five the amplitude 1 becomes pi / 180 = 0.01745.
  const FileCase cases[] = {
      {"deep_ten_seconds", "1\n10.0 0.5 30.0 45.0\n", 0, -1.0f, {{10, 0.5, 30, 45}}},
      {"free_format", "3\n8.0, 1.5, 0.0, 90.0\n12.0 0.25\n 180.0 -45.0\n6.5 2.0 270.0 10.0 99.0 98.0\n", 0, 2.0f,
       {{8, 1.5, 0, 90}, {12, 0.25, 180, -45}, {6.5, 2.0, 270, 10}}},
      {"mode_two", "2\n9.0 1.0 10.0 0.0\n7.0 2.0 200.0 5.0\n", 2, -1.0f, {{9, 1, 90, 0}, {7, 2, 90, 5}}},
      {"mode_five", "1\n9.0 1.0 10.0 0.0\n", 5, 30.0f, {{9, M_PI / 180, 90, 0}}},
      {"none", "0\n", 0, -1.0f, {}},
  };
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The depth has to be set before the read, because the wave numbers are solved for it during
    // the set-up.
    airy_ref::set_sea(c.depth, true);
    kelvo::FArray<float, 1> none(1000);
    const auto run = run_case(std::string("lin_") + c.name, [&] {
      // The name is padded with blanks to 200 characters, so the reader must trim it before
      // opening the file. The count passed is 0 and the lists are blank: the number of components
      // comes from the file's first line.
      w::get_waves_lin({0, none, none, none, none, none, 9.81f, "waves.dat" + std::string(191, ' '), 31, 6, c.mode});
    }, {{"waves.dat", c.text}});
    ASSERT_EQ(run.status, -1) << run.listing;
    const auto& s = w::lin_wave_state;
    ASSERT_EQ(s.n, static_cast<int>(c.comps.size()));
    EXPECT_EQ(w::iwave_present_lin(), s.n > 0);
    for (int j = 1; j <= s.n; ++j) {
      const FileComp& f = c.comps[j - 1];
      const double omega = 2 * M_PI / f.period / std::sqrt(9.81);
      EXPECT_NEAR(s.omega(j), omega, 1e-6 * omega);
      // No ramp has been applied after the read, so the check goes to amp_full and not to amp.
      EXPECT_NEAR(s.amp_full(j), f.amp, 1e-6 * f.amp);
      EXPECT_NEAR(s.beta_rad(j), f.heading * M_PI / 180, 1e-6);
      EXPECT_NEAR(s.phase_rad(j), f.phase * M_PI / 180, 1e-6);
      // In finite depth the wave number is put back into k tanh(k d) = omega^2 and the residual is
      // bounded, which needs no second root finder. In deep water it is compared with omega^2
      // directly.
      const double k = s.wavenum(j);
      if (c.depth > 0)
        EXPECT_NEAR(k * std::tanh(k * c.depth), omega * omega, 1e-5 * omega * omega);
      else
        EXPECT_NEAR(k, omega * omega, 1e-6 * omega * omega);
    }
  }
  // the worked values: 10 s with GRAV = 9.81 in deep water
  airy_ref::set_sea(-1.0f, true);
  kelvo::FArray<float, 1> none(1000);
  run_case("lin_worked", [&] {
    w::get_waves_lin({0, none, none, none, none, none, 9.81f, "w.dat", 31, 6, 0});
  }, {{"w.dat", "1\n10 1 0 0\n"}});
  EXPECT_NEAR(w::lin_wave_state.omega(1), 0.20061, 1e-5);
  EXPECT_NEAR(w::lin_wave_state.wavenum(1), 0.040243, 1e-6);
  // with a reference length L the solver's time is t sqrt(g / L) and its length x / L: the
  // frequency w sqrt(L / g), the deep-water wave number k L and the amplitude a / L, in finite
  // depth the root of k tanh(k d) = w^2 with the depth in solver units
  for (const float depth : {-1.0f, 0.3f}) {
    SCOPED_TRACE(depth);
    airy_ref::set_sea(depth, true);
    run_case("lin_length", [&] {
      // The arguments are named here because alength is set after the brace list; the other calls
      // leave it at its default.
      w::GetWavesLinArgs a{0, none, none, none, none, none, 9.81f, "w.dat", 31, 6, 0};
      a.alength = 100.0f;
      w::get_waves_lin(a);
    }, {{"w.dat", "1\n10 2.5 0 0\n"}});
    // For 10 s and L = 100 the frequency is 0.62832 * 3.19275 = 2.0061. Its square, 4.0243, is the
    // deep-water wave number, a hundred times the 0.040243 found without a reference length.
    const double om = 2 * M_PI / 10 * std::sqrt(100 / 9.81);
    EXPECT_NEAR(w::lin_wave_state.omega(1), om, 1e-6 * om);
    EXPECT_NEAR(w::lin_wave_state.amp_full(1), 0.025, 1e-9);
    const double k = w::lin_wave_state.wavenum(1);
    if (depth > 0)
      EXPECT_NEAR(k * std::tanh(k * depth), om * om, 1e-5 * om * om);
    else
      EXPECT_NEAR(k, (2 * M_PI / 10) * (2 * M_PI / 10) / 9.81 * 100, 1e-5 * k);
  }
}

// The ways a read can fail: no file, a word in place of a number, fewer records than the count
// announces, and a file with nothing in it.
TEST(LinWaveModel, UnreadableComponentFilesStopTheRunWithTheirMessage) {
  struct Bad {
    const char* name;
    const char* text;  // nullptr: no file
    const char* message;
  };
  const Bad cases[] = {
      {"missing", nullptr, "The following input file does not exist!!!"},
      {"not_a_number", "2\n10 1 0 0\n10 x 0 0\n", "expected period, amplitude, heading and phase"},
      {"short", "3\n10 1 0 0\n11 1 0 0\n", "expected period, amplitude, heading and phase"},
      {"no_count", "", "expected the number of components"},
  };
  for (const Bad& b : cases) {
    SCOPED_TRACE(b.name);
    kelvo::FArray<float, 1> none(1000);
    std::vector<std::pair<std::string, std::string>> files;
    // A null text leaves the file out altogether, while an empty string creates an empty file; the
    // two must give different messages.
    if (b.text) files.push_back({"comp.dat", b.text});
    const auto run = run_case(std::string("lin_bad_") + b.name, [&] {
      w::get_waves_lin({0, none, none, none, none, none, 9.81f, "comp.dat", 32, 6, 0});
    }, files);
    // Status 0 marks a run that was stopped, against the -1 of a read that completes.
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.listing.find(b.message), std::string::npos) << run.listing;
    // Once the file could be opened, the message must also name it.
    if (b.text) {
      EXPECT_NE(run.listing.find("comp.dat"), std::string::npos) << run.listing;
    }
  }
}

TEST(LinWaveModel, FileNewtonIterationEndsOnACycleOrAfterTwoHundredCorrections) {
  // Beyond k = 1 the absolute step 1e-7 is below the spacing of floats: the iterates may cycle
  // between neighbours and the plain loop would never end.
  int cycles = 0;
  // Both ranges grow by a constant factor, so shallow and deep water and short and long waves are
  // covered evenly on a logarithmic scale.
  for (float d = 0.05f; d < 200.0f; d *= 1.23f) {
    for (float k0 = 0.01f; k0 < 30.0f; k0 *= 1.17f) {
      // how starts at -1, which cannot be mistaken for the 1 counted below as an ending on a
      // cycle.
      int corrections = 0, how = -1;
      // Solves k tanh(k d) = k0, where k0 is the wave number the same frequency has in deep water.
      // The number of corrections and the way the iteration ended come back through the last two
      // arguments.
      const float k = w::lin_file_wavenumber(k0, d, corrections, how);
      SCOPED_TRACE(::testing::Message() << "k0 " << k0 << " d " << d);
      ASSERT_GE(corrections, 1);
      ASSERT_LE(corrections, 200);
      cycles += how == 1;
      const double kd = k;
      // However the iteration ended, the root has to satisfy the equation to 1e-5 of k0. Next to 1
      // the spacing of floats is about 1.2e-7, so a cycle between neighbours stays far within
      // that.
      EXPECT_LT(std::fabs(kd * std::tanh(kd * d) - k0) / k0, 1e-5);
    }
  }
  EXPECT_GT(cycles, 0);  // the cycling case does occur on this grid
}

}  // namespace
