// OUTPUT: the files of an output step as FILES opened them, driven with scripted histories
// and forces (and the real force step where the test is about its sum), read back by gfortran.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/file_helpers.hpp"
#include "platform/fio.hpp"
#include "solver/core/arrays.hpp"
#include "solver/forces/force.hpp"
#include "solver/files/force_records.hpp"
#include "solver/output/output_step.hpp"
#include "solver/driver/open_result_files.hpp"
#include "solver/files/result_files.hpp"
#include "solver/core/run_units.hpp"
#include "solver/core/messages.hpp"
#include "solver/forces/tests/force_rig.hpp"
#include "solver/core/tests/series_reader.hpp"
#include "solver/core/tests/solver_fixture.hpp"

namespace kelvo::solver::test {
namespace {

constexpr double kL = 4.0, kG = 9.81, kRho = 1025.0;

// A body of nmot modes with every array of an output step, the result files of FILES and the
// listing and debug.log open while a test body runs.
class Output : public InScratchDir {
 protected:
  void SetUp() override {
    InScratchDir::SetUp();
    file_helpers_detail::reset_unit_counter();
    result_files = {};
    output_state = {};
    force_records = {};
    in.FILESTATUS = fit("replace", 80);
    in.FILEJOU = fit("run", 200);
    in.ALENGTH = static_cast<float>(kL);
    in.GRAV = static_cast<float>(kG);
    in.DENSITY = static_cast<float>(kRho);
    for (int j = 1; j <= 100; ++j) in.MFFB(j) = 1;
    for (const char* ext : {".jou1", ".jou1a", ".jou2", ".jou3", ".jou4"}) spit(std::string("run") + ext, "");
    counts.nsteps = 40;
  }
  void TearDown() override {
    fio::close_all_units();
    result_files = {};
    output_state = {};
    InScratchDir::TearDown();
  }
  void size(int n) {
    nmot = n;
    counts.nmot = n;
    h.allocate(n);
    att = BodyAttitude(n);
    f.allocate(n, 0);
    for (auto* m : {&M, &VM, &B, &C}) *m = FArray<float, 2>(n, n);
    for (auto* v : {&p.f_press, &p.f_osc, &p.f_mem, &p.f_loc1, &p.f_loc2, &p.f_loc3}) *v = FArray<float, 1>(n);
  }
  OutputContext context(int it, float t) {
    OutputContext c;
    c.nmot = nmot;
    c.l = it == 0 ? 4 : 5;
    c.it = it;
    c.t = t;
    c.items = &in;
    c.units = &result_files.RESULT_UNITS;
    c.h = &h;
    c.EUL = &att.EUL;
    c.sdis_bc = &att.sdis_bc;
    c.svel_bc = &att.svel_bc;
    c.forces = &f;
    c.mass = &M;
    c.VM = &VM;
    c.B_loc = &B;
    c.C_loc = &C;
    fill_stored_kinds(f, &p, nmot, stored);
    c.stored = &stored;
    bind_pressure_forces(c, p);
    c.components = waves::make_lin_components(1, omega, beta, amp, phase, wavenum);
    c.iwave = &calm;
    c.stages = &stages;
    return c;
  }
  // FILES, then body with the files, the listing and debug.log open; -1 when both returned.
  int run(const std::function<void()>& body) {
    return run_with_listing("listing", [&] {
      ASSERT_EQ(open_text(DEBUG_UNIT, "debug.log"), 0);
      ResultFilesArgs a;
      a.items = &in;
      a.counts = &counts;
      a.anim_first_step = &first_step;
      FILES(a);
      body();
    });
  }
  input::KelvoInp in;
  FilesCounts counts;
  int first_step = 1;
  int nmot = 6;
  MotionHistories h;
  BodyAttitude att;
  ForceModule f;
  PressureForces p;
  FArray<float, 2> M, VM, B, C, stored;
  FArray<float, 1> omega{1}, beta{1}, amp{1}, phase{1}, wavenum{1};
  waves::IWave calm;
  OutputStages stages;
};

// Forced heave: the motion file holds a cos(wt) and its derivatives, surge 0 and a last column
// 0; the force file the oscillation force and, as its wave column, the heave.
TEST_F(Output, ForcedHeaveSeriesReadBackByGfortran) {
  size(6);
  in.MODE = 3;
  in.FILEMOT = fit("run.mot", 200);
  in.FILEFRC = fit("run.frc", 200);
  const double a = 0.02, w = 2.0, dt = 0.05;
  auto osc = [](int k, double t) { return 0.01 * k * std::sin(t + k); };
  ASSERT_EQ(run([&] {
              for (int it = 0; it <= 40; ++it) {
                const double t = it * dt;
                const int l = it == 0 ? 4 : 5;
                h.sdis(l, 3) = static_cast<float>(a * std::cos(w * t));
                h.svel(l, 3) = static_cast<float>(-a * w * std::sin(w * t));
                h.sacc(l, 3) = static_cast<float>(-a * w * w * std::cos(w * t));
                h.sdis(l, 1) = 0.3f;  // not shown: the surge column of a forced oscillation is 0
                for (int k = 1; k <= 6; ++k) p.f_osc(k) = static_cast<float>(osc(k, t));
                OutputContext c = context(it, static_cast<float>(t));
                OUTPUT(c);
              }
            }),
            -1)
      << slurp("listing");
  const double T = std::sqrt(kL / kG), fs = kRho * kG * kL * kL * kL;
  const FortranRead mot = fortran_read("run.mot", 3, 8), vel = fortran_read("run.mot_vel", 3, 8),
                    acc = fortran_read("run.mot_acc", 3, 8), frc = fortran_read("run.frc", 3, 8);
  for (const FortranRead* r : {&mot, &vel, &acc, &frc}) {
    ASSERT_EQ(r->status, 0);
    ASSERT_EQ(r->records, 41);
  }
  for (int it = 0; it <= 40; ++it) {
    SCOPED_TRACE(it);
    const double t = it * dt;
    const auto at = [&](const FortranRead& r, int i) { return r.values[static_cast<std::size_t>(8 * it + i)]; };
    EXPECT_NEAR(at(mot, 0), t * T, 1e-6);
    EXPECT_EQ(at(mot, 1), 0.0);
    EXPECT_NEAR(at(mot, 3), a * std::cos(w * t) * kL, 1e-6);
    EXPECT_NEAR(at(vel, 3), -a * w * std::sin(w * t) * std::sqrt(kG * kL), 1e-6);
    EXPECT_NEAR(at(acc, 3), -a * w * w * std::cos(w * t) * kG, 1e-5);
    EXPECT_EQ(at(mot, 7), 0.0);
    EXPECT_NEAR(at(frc, 7), a * std::cos(w * t) * kL, 1e-6);
    for (int k = 1; k <= 3; ++k) EXPECT_NEAR(at(frc, k), osc(k, t) * fs, std::abs(osc(k, t) * fs) * 2e-6 + 1e-3);
  }
}

// A linear run after the start-up ramp, with the real force step: the kind-1 record is zero
// when the body does not accelerate, and the total force equals the sum of the kinds that make
// it up (gravity, viscous, pressure, hull, and the mooring sets outside surge).
TEST_F(Output, TotalForceIsTheSumOfItsKinds) {
  ForceRig r(7);
  input::KelvoInp& ri = r.items;
  ri.MODE = 0;
  ri.ILIN = 0;
  ri.ISMOOTH = 1;
  r.c.ramp_duration = 1.0f;
  r.c.t = 5.0f;
  r.c.displaced_volume = 1.0f;
  r.c.restoring(4, 4) = 2.0f;
  r.c.restoring(5, 5) = 3.0f;
  ri.VDAMP = 0.1f;
  for (int i = 1; i <= 7; ++i) {
    r.c.body_damping(i, i) = 0.3f * static_cast<float>(i);
    r.c.body_stiffness(i, 7) = 0.2f;
    r.c.sdis(5, i) = 0.01f * static_cast<float>(i);
    r.c.svel(5, i) = -0.02f * static_cast<float>(i);
    r.f.pressure_force(i) = 0.5f - 0.1f * static_cast<float>(i);
  }
  r.c.mass(3, 3) = 2.0f;
  r.f.spring_points_formed = true;
  r.f.spring_count = 4;
  for (int j = 1; j <= 4; ++j) {
    r.f.spring_points(j, 1) = static_cast<float>(j) - 2.5f;
    r.f.spring_stiffness(j, 1) = 0.7f;
    r.f.spring_stiffness(j, 2) = 0.4f;
  }
  FORCE(r.c, r.f);
  ASSERT_NE(r.f.FORCE_SETS(1, 1), 0.0f);
  ASSERT_NE(r.f.FHULLB(7), 0.0f);

  size(7);
  f = r.f;
  for (int i = 1; i <= 7; ++i) {
    p.f_press(i) = r.f.pressure_force(i);
    for (int j = 1; j <= 7; ++j) {
      M(i, j) = r.c.mass(i, j);
      VM(i, j) = 0.05f * static_cast<float>(i + j);
    }
  }
  in.FILEFRC = fit("run.frc", 200);
  in.DETFRC = fit("det", 200);
  for (int k : {1, 2, 5, 8, 9, 11}) in.IFOUT(k) = 1;
  ASSERT_EQ(run([&] {
              for (int it = 1; it <= 2; ++it) {
                for (int i = 1; i <= 7; ++i) h.sacc(5, i) = it == 1 ? 0.0f : 0.03f * static_cast<float>(i);
                OutputContext c = context(it, 5.0f + 0.1f * static_cast<float>(it));
                OUTPUT(c);
              }
            }),
            -1)
      << slurp("listing");
  auto records = [](const char* name) {
    const FortranRead fr = fortran_read(name, 3, 9);
    EXPECT_EQ(fr.status, 0) << name;
    EXPECT_EQ(fr.records, 2) << name;
    return fr.values;
  };
  const auto total = records("run.frc"), inertia = records("det_inertia.frc"), gravity = records("det_gravity.frc"),
             viscous = records("det_viscous.frc"), pressure = records("det_fpress.frc"),
             mooring = records("det_mooring.frc"), hull = records("det_flex.frc");
  ASSERT_EQ(total.size(), 18u);
  for (int i = 1; i <= 7; ++i) EXPECT_EQ(inertia[static_cast<std::size_t>(i)], 0.0) << i;
  double largest = 0;
  for (std::size_t i = 10; i <= 16; ++i) {
    SCOPED_TRACE(i);
    const double sum = gravity[i] + viscous[i] + pressure[i] + hull[i] + (i == 10 ? 0.0 : mooring[i]);
    EXPECT_NEAR(total[i], sum, 1e-5 * (std::abs(total[i]) + std::abs(mooring[i]) + 1.0));
    largest = std::max(largest, std::abs(total[i]));
  }
  EXPECT_GT(largest, 1.0);
  EXPECT_NE(mooring[10], 0.0);  // the surge the total leaves out
  EXPECT_NE(inertia[10], 0.0);
}

// The reference point and the wave value: the incident elevation at (xref, yref) (the body's
// surge and sway in a body-exact run, the track alone with yref 0 otherwise), or the forced
// mode's displacement; the trace lines on debug.log.
TEST_F(Output, ReferencePointWaveValueAndTrace) {
  size(6);
  omega(1) = 1.3f;
  beta(1) = 0.4f;
  amp(1) = 0.05f;
  phase(1) = 0.2f;
  wavenum(1) = 1.3f * 1.3f;
  stages.relmot_block = [](OutputContext&) {};
  struct Case {
    int ILIN, MODE;
    double xref, yref;
  };
  for (const Case k : {Case{3, 0, 0.5 + 2.0, 0.25 + 1.0}, Case{0, 0, 2.0, 0.0}, Case{0, 2, 2.0, 0.0}}) {
    SCOPED_TRACE(k.ILIN * 10 + k.MODE);
    output_state = {};
    in.ILIN = k.ILIN;
    in.MODE = k.MODE;
    h.sdis(5, 1) = 0.5f;
    h.sdis(5, 2) = 0.25f;
    h.x0tvg(5) = 2.0f;
    h.y0tvg(5) = 1.0f;
    ASSERT_EQ(run([&] {
                OutputContext c = context(7, 0.9f);
                OUTPUT(c);
              }),
              -1)
        << slurp("listing");
    const OutputModule& o = output_state;
    EXPECT_FLOAT_EQ(o.xref, static_cast<float>(k.xref));
    EXPECT_FLOAT_EQ(o.yref, static_cast<float>(k.yref));
    const double th = wavenum(1) * (k.xref * std::cos(0.4) + k.yref * std::sin(0.4)) - 1.3 * 0.9 + 0.2;
    if (k.MODE == 0) {
      EXPECT_NEAR(o.wav, 0.05 * std::cos(th), 1e-6);
      EXPECT_EQ(o.wav2, o.wav);
    } else {
      EXPECT_EQ(o.wav, 0.25f);
      EXPECT_EQ(o.wav2, 0.0f);
    }
    EXPECT_NEAR(o.t_out, 0.9 * std::sqrt(kL / kG), 1e-6);
    const auto dbg = lines_of("debug.log");
    ASSERT_EQ(dbg.size(), 4u);
    EXPECT_EQ(dbg[0].substr(0, 11), " xref, yref");
    EXPECT_EQ(dbg[1].substr(0, 11), " sdis(it,1)");
    EXPECT_EQ(dbg[2].substr(0, 10), " x0tvg(it)");
    EXPECT_EQ(dbg[3], " Exit OUTPUT...");
  }
}

// The animation frame: from the first animation step on, every interval.
TEST_F(Output, AnimationFrameFlag) {
  size(6);
  struct Case {
    int it, flag;
  };
  ASSERT_EQ(run([&] {
              for (const Case k : {Case{9, 0}, Case{10, 1}, Case{12, 0}, Case{15, 1}, Case{20, 1}, Case{0, 0}}) {
                OutputContext c = context(k.it, 1.0f);
                c.anim_first_step = 10;
                c.anim_interval = 5;
                OUTPUT(c);
                EXPECT_EQ(output_state.frame_flag, k.flag) << k.it;
                EXPECT_EQ(output_state.frame_step, k.it);
              }
            }),
            -1);
}

// The panel-data stream: its header (3.1415925 as 0x40490FDA, 1, ILIN, the counts, the panel
// geometry scaled) at the first call only, then per call the time and the panel values.
TEST_F(Output, PanelDataStream) {
  size(6);
  in.FILE_PANDAT = fit("pan.dat", 200);
  FArray<float, 2> xct(3, 2), normal(3, 2), corners(12, 2), vel(3, 2);
  FArray<float, 1> area(2), pres(2);
  for (int i = 1; i <= 2; ++i) {
    for (int k = 1; k <= 3; ++k) {
      xct(k, i) = 0.1f * static_cast<float>(k + i);
      normal(k, i) = k == 3 ? 1.0f : 0.0f;
      vel(k, i) = 0.01f * static_cast<float>(k);
    }
    for (int k = 1; k <= 12; ++k) corners(k, i) = static_cast<float>(k);
    area(i) = 0.5f;
    pres(i) = 0.25f * static_cast<float>(i);
  }
  ASSERT_EQ(run([&] {
              for (int it = 0; it <= 1; ++it) {
                OutputContext c = context(it, 0.5f * static_cast<float>(it));
                c.panel_data = {1, 1, &xct, &normal, &corners, &area, &pres, &vel};
                OUTPUT(c);
              }
            }),
            -1);
  std::ifstream file("pan.dat", std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const std::size_t header = 5 + 2 * 19, step = 1 + 2 * 4;
  ASSERT_EQ(bytes.size(), 4 * (header + 2 * step));
  auto word = [&](std::size_t i) {
    std::uint32_t u;
    std::memcpy(&u, &bytes[4 * i], 4);
    return u;
  };
  auto real = [&](std::size_t i) { return std::bit_cast<float>(word(i)); };
  EXPECT_EQ(word(0), 0x40490FDAu);
  EXPECT_EQ(word(1), 1u);
  EXPECT_EQ(word(2), 0u);
  EXPECT_EQ(word(3), 1u);
  EXPECT_EQ(word(4), 1u);
  EXPECT_FLOAT_EQ(real(5), 0.2f * 4.0f);           // x of the first collocation point times L
  EXPECT_FLOAT_EQ(real(8 + 2), 1.0f);              // the normal, not scaled
  EXPECT_FLOAT_EQ(real(11 + 1), 5.0f * 4.0f);      // corner 1: x1, y1 = entry 5, z1 = entry 9
  EXPECT_FLOAT_EQ(real(11 + 2), 9.0f * 4.0f);
  EXPECT_FLOAT_EQ(real(23), 0.5f * 16.0f);         // area times L^2
  const std::size_t s2 = header + step;            // the second call
  EXPECT_NEAR(real(s2), 0.5 * std::sqrt(kL / kG), 1e-6);
  EXPECT_NEAR(real(s2 + 5), 0.5 * kRho * kG * kL, 1e-2);  // second panel's pressure
  EXPECT_NEAR(real(s2 + 6), 0.01 * std::sqrt(kG * kL), 1e-6);
}

// The entry hands OUTPUT the module data: the force step's total, the run's units, the
// motion histories of the sources, level 4 at the start time and level 5 in the loop.
TEST_F(Output, MainCallHandsTheModuleData) {
  size(6);
  arrays = {};
  arrays.nmot = 6;
  for (auto* m : {&arrays.local_added_mass, &arrays.local_damping, &arrays.local_stiffness}) *m = FArray<float, 2>(6, 6);
  force_module.allocate(6, 0);
  for (int k = 1; k <= 6; ++k) {
    force_module.sforce(4, k) = 1.0f;
    force_module.sforce(5, k) = 2.0f;
  }
  output_state.sources.motion = &h;
  output_state.sources.attitude = &att;
  in.FILEFRC = fit("run.frc", 200);
  RunControl rc;
  ASSERT_EQ(run([&] {
              const auto sources = output_state.sources;
              output_state = {};
              output_state.sources = sources;
              rc.it = 0;
              rc.t = 0.0f;
              output_main_call(in, rc);
              rc.it = 1;
              rc.t = 0.1f;
              output_main_call(in, rc);
            }),
            -1)
      << slurp("listing");
  const auto l = lines_of("run.frc");
  ASSERT_EQ(l.size(), 5u);
  const double fs = kRho * kG * kL * kL * kL;
  EXPECT_NEAR(fields(l[3])[1], 1.0 * fs, 1e-2);
  EXPECT_NEAR(fields(l[4])[1], 2.0 * fs, 1e-2);
  force_module = {};
  arrays = {};
}

}  // namespace
}  // namespace kelvo::solver::test
