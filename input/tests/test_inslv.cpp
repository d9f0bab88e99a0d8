/*
 * Checks the wave and frame steps of the solver's input processing on small inputs set up in code.
 * A test typically takes fresh items, changes a few, passes them in an InslvContext to
 * inslv_waves_and_span or inslv_frame_and_points, and reads the results from two places: the same
 * KelvoInp, which is converted in place, and the global inslv. Cases expected to stop go through
 * in_run, which turns the stop into a status and the listing text. inslv keeps its values from one
 * test to the next, so a check may rely only on what its own call has just set.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <numbers>
#include <sstream>

#include "platform/tests/scratch_files.hpp"
#include "input/get_namelist.hpp"
#include "input/inslv.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"

namespace {
namespace fs = std::filesystem;
namespace fio = kelvo::fio;
using kelvo::input::inslv;
using kelvo::input::InslvContext;
using kelvo::input::KelvoInp;

// Resets namelist_module but not inslv. The negative SEA_DEPTH means deep water, for which the
// wave tests expect k = omega^2 / g.
std::unique_ptr<KelvoInp> items() {
  auto in = std::make_unique<KelvoInp>();
  kelvo::input::set_kelvo_inp_defaults(*in);
  in->GRAV = 9.81f;
  in->DENSITY = 1025.0f;
  in->TSTEP = 0.1f;
  in->TMAX = 100.0f;
  kelvo::input::namelist_module = {};
  kelvo::input::namelist_module.SEA_DEPTH = -1.0f;
  return in;
}

// Runs body inside a run in a scratch folder; returns the stop status or -1, and the listing.
std::pair<int, std::string> in_run(const std::string& name, const std::function<void()>& body) {
  // The folder is emptied first, so a listing left by an earlier case of the same name cannot
  // satisfy a search.
  const fs::path dir = kelvo::fio::test_support::work_root() / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path old = fs::current_path();
  fs::current_path(dir);
  // Set only once body has come back. The refusals below stop with status 0, so the status alone
  // would not tell a stop from a finished run.
  bool returned = false;
  const int s = kelvo::run_until_stop([&] {
    fio::OpenSpec lis;
    lis.file = "solve.LIS";
    lis.status = "REPLACE";
    // A failed ASSERT returns from this lambda only: body is then skipped and returned stays
    // false.
    ASSERT_EQ(fio::OPEN(6, lis), 0);
    body();
    returned = true;
  });
  // The name is relative, so the listing has to be read before the old folder is restored.
  std::ifstream f("solve.LIS");
  std::stringstream ss;
  ss << f.rdbuf();
  fs::current_path(old);
  return {returned ? -1 : s, ss.str()};
}

TEST(InslvWaves, SolutionModeSwitches) {
  struct Case {
    int ilin, iprs2, mode;
    int iprs2_after, mode_after, motion_solved;
  };
  // MODE 7 on a body of six modes becomes -1. motion_solved is 1 only for the free body, MODE 0;
  // both the restrained and the forced case give 0.
  const Case cases[] = {{0, 2, 0, 0, 0, 1}, {3, 2, 7, 1, -1, 0}, {3, 0, 1, 0, 1, 0}};
  for (const Case& k : cases) {
    auto in = items();
    in->ILIN = k.ilin;
    in->IPRS2 = k.iprs2;
    in->MODE = k.mode;
    in->MFFB(2) = 0;
    InslvContext c{6, 6, *in, {}};
    kelvo::input::inslv_waves_and_span(c);
    EXPECT_EQ(in->IPRS2, k.iprs2_after);
    EXPECT_EQ(in->MODE, k.mode_after);
    EXPECT_EQ(inslv.motion_solved, k.motion_solved);
    EXPECT_EQ(inslv.ndof_aux, 1);
  }
}

TEST(InslvWaves, ComponentsAndSpan) {
  auto in = items();
  in->MODE = 2;  // forced motion: heading 90 degrees for every component
  in->NOMEGA = 2;
  in->PERIOD(1) = 8.0f;
  in->PERIOD(2) = 6.0f;
  in->BETA(1) = 180.0f;
  in->AMPLTD(1) = 2.0f;
  in->PHASE(2) = 90.0f;
  in->SPEEDX = 5.0f;
  InslvContext c{6, 6, *in, {}};
  kelvo::input::inslv_waves_and_span(c);
  EXPECT_FLOAT_EQ(in->BETA(1), 3.1415927f / 2.0f);
  // MODE 2 is a translation, so its amplitude stays a length here, while the angle amplitude of
  // MODE 5 below goes from 180 degrees to pi.
  EXPECT_EQ(in->AMPLTD(1), 2.0f);
  EXPECT_FLOAT_EQ(in->PHASE(2), 3.1415927f / 2.0f);
  const float w = 6.2831855f / 8.0f;
  EXPECT_FLOAT_EQ(inslv.wave_omega(1), w);
  EXPECT_FLOAT_EQ(inslv.wave_k(1), w * w / 9.81f);  // deep water
  // The shift is k U cos(beta), zero at 90 degrees. With the 180 degrees given above it would be
  // 0.0629 * 5 = 0.31 rad/s, so this also shows that the replaced heading is the one used.
  EXPECT_NEAR(inslv.wave_omega_e(1), w, 1e-6f);    // beam seas: no Doppler shift

  auto r = items();
  r->MODE = 5;
  r->NOMEGA = 1;
  r->PERIOD(1) = 10.0f;
  r->AMPLTD(1) = 180.0f;
  InslvContext rc{6, 6, *r, {}};
  kelvo::input::inslv_waves_and_span(rc);
  EXPECT_FLOAT_EQ(r->AMPLTD(1), 3.1415927f);

  // one component meeting the ship at 0.5 rad/s, ten cycles and twenty extra seconds
  auto s = items();
  s->NOMEGA = 1;
  s->PERIOD(1) = 6.2831855f / 0.5f;
  s->NO_OF_CYCLES = 10;
  // A negative TMAX is extra time added to the span from the cycles: 10 * 2 pi / 0.5 = 125.66 s,
  // plus 20 s gives 145.66 s.
  s->TMAX = -20.0f;
  InslvContext sc{6, 6, *s, {}};
  kelvo::input::inslv_waves_and_span(sc);
  EXPECT_NEAR(s->TMAX, 145.66f, 0.01f);
}

// The origin and time offset of the file wave models go into solver units for 8, 9 and the
// series -9 (which takes model 9's arguments); the other models leave them as read.
TEST(InslvWaves, FileWaveOriginAndOffsetInSolverUnits) {
  struct Case {
    int model;
    float alength;
    bool scaled;
  };
  // For L = 50 the origin becomes (2, -0.5) and the offset 2 * sqrt(9.81 / 50) = 0.886. With L = 1
  // the lengths do not change but the offset still does, to 6.26, so time scaling must not be
  // skipped for a unit length.
  for (const Case& k : {Case{9, 50.0f, true}, Case{-9, 50.0f, true}, Case{8, 50.0f, true}, Case{3, 50.0f, false},
                        Case{-9, 1.0f, true}}) {
    SCOPED_TRACE("model " + std::to_string(k.model) + " L " + std::to_string(k.alength));
    auto in = items();
    in->IWAVE_MODEL = k.model;
    in->ALENGTH = k.alength;
    in->NOMEGA = k.model == 3 ? 1 : 0;
    in->PERIOD(1) = 8.0f;
    in->BETA(1) = 30.0f;
    in->X0_SWD = 100.0f, in->Y0_SWD = -25.0f, in->T0_SWD = 2.0f;
    InslvContext c{6, 6, *in, {}};
    kelvo::input::inslv_waves_and_span(c);
    const float L = k.alength;
    EXPECT_FLOAT_EQ(in->X0_SWD, k.scaled ? 100.0f / L : 100.0f);
    EXPECT_FLOAT_EQ(in->Y0_SWD, k.scaled ? -25.0f / L : -25.0f);
    EXPECT_FLOAT_EQ(in->T0_SWD, k.scaled ? 2.0f * std::sqrt(9.81f / L) : 2.0f);
    // The heading is turned into radians for every model here, also for those run with NOMEGA = 0.
    EXPECT_FLOAT_EQ(in->BETA(1), 30.0f * 3.1415927f / 180.0f);
  }
}

TEST(InslvWaves, FiniteDepthWaveNumber) {
  const float g = 9.81f;
  for (const float omega : {0.3f, 0.8f, 1.5f}) {
    for (const float h : {5.0f, 30.0f, 200.0f}) {
      const float k = kelvo::input::inslv_wave_number(omega, g, h);
      // The dispersion relation itself is checked, so no reference value of k is needed.
      EXPECT_NEAR(k * std::tanh(k * h), omega * omega / g, 2e-6f) << omega << " " << h;
    }
  }
  // many wave lengths deep: exactly the deep-water wave number
  EXPECT_EQ(kelvo::input::inslv_wave_number(1.5f, g, 5000.0f), 1.5f * 1.5f / g);
}

TEST(InslvWaves, Refusals) {
  struct Case {
    const char* name;
    std::function<void(KelvoInp&)> set;
    const char* expected;
  };
  const Case cases[] = {
      {"animation", [](KelvoInp& i) { i.TIMWP1 = 200.0f; },
       "ERROR: The starting time of animation is longer than                     tmax."},
      {"no_span", [](KelvoInp& i) { i.TMAX = 0.0f; }, "no simulation span follows from the wave components"},
      {"equal_beat",
       [](KelvoInp& i) {
         // TMAX = 0 asks for a span derived from the components, and two equal periods have no
         // beat to derive it from.
         i.TMAX = 0.0f;
         i.NOMEGA = 2;
         i.PERIOD(1) = i.PERIOD(2) = 7.0f;
       },
       "no simulation span follows"},
      // a time step longer than the run, also one that the span from the components gives
      {"tstep_over_tmax", [](KelvoInp& i) { i.TMAX = 0.05f; }, "is longer than the simulation length TMAX"},
      {"tmax_below_0.9_tstep", [](KelvoInp& i) { i.TMAX = 0.0899f; }, "the run would take no time step."},
  };
  for (const Case& k : cases) {
    auto in = items();
    k.set(*in);
    auto [status, listing] = in_run(k.name, [&] {
      InslvContext c{6, 6, *in, {}};
      kelvo::input::inslv_waves_and_span(c);
    });
    // Status 0 means the step stopped the run; in_run gives -1 when the step returns normally.
    EXPECT_EQ(status, 0) << k.name;
    EXPECT_NE(listing.find(k.expected), std::string::npos) << k.name << "\n" << listing;
  }
  // an invalid ILIN without debug.log: the listing says so
  auto in = items();
  // in_run opens only the listing on unit 6, so the message meant for debug.log has nowhere else
  // to go.
  in->ILIN = 2;
  auto [status, listing] = in_run("ilin", [&] {
    InslvContext c{6, 6, *in, {}};
    kelvo::input::inslv_waves_and_span(c);
  });
  EXPECT_EQ(status, 0);
  EXPECT_NE(listing.find("ERROR: Not able to write into debug.log."), std::string::npos) << listing;
}

// MODE indexes the motion histories: only 0 (free), -1 (restrained) and the modes 1 to nmot
// (forced) are runs, 7 with six modes being -1; every other value is refused naming MODE.
TEST(InslvWaves, ModesOutsideTheBodyAreRefused) {
  struct Case {
    int nmot, mode;
    bool refused;
  };
  // The bounds follow nmot: 12 is refused with six modes and accepted with twelve, and 7 is a
  // forced mode of its own with twelve. The values 65536 and -65536 would look like 0, a free
  // body, if cut to 16 bits.
  const Case cases[] = {{6, 13, true},  {6, 100, true}, {6, 65536, true}, {6, 8, true},  {6, 12, true},
                        {6, 50, true},  {6, 1000, true}, {6, -2, true},   {12, 13, true}, {12, -65536, true},
                        {6, 0, false},  {6, -1, false},  {6, 1, false},    {6, 6, false}, {6, 7, false},
                        {12, 12, false}, {12, 7, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.nmot) + " modes, MODE " + std::to_string(k.mode));
    auto in = items();
    in->MODE = k.mode;
    auto [status, listing] = in_run("mode", [&] {
      InslvContext c{k.nmot, 6, *in, {}};
      kelvo::input::inslv_waves_and_span(c);
    });
    EXPECT_EQ(status, k.refused ? 0 : -1) << listing;
    // Compared as two booleans, so an accepted mode must also leave no such message in the
    // listing.
    EXPECT_EQ(listing.find("MODE = " + std::to_string(k.mode)) != std::string::npos, k.refused) << listing;
  }
}

TEST(InslvFrame, PointsInTheModelFrame) {
  struct Case {
    bool rotate_first;
    float x, y;
  };
  // The point (4, 0) is (2, 0) after division by L = 2. Shifted first it is (1, 0), then a quarter
  // turn gives (0, 1). Turned first it is (0, 2), then the shift gives (-1, 2).
  for (const Case& k : {Case{false, 0.0f, 1.0f}, Case{true, -1.0f, 2.0f}}) {
    auto in = items();
    in->ALENGTH = 2.0f;
    in->XCG = 4.0f;  // 2 in working units
    in->NREL = 1;
    in->XREL(1) = 4.0f;
    kelvo::panel_model::MeshTransform f;
    f.x0 = 1.0f;
    f.angle_z = std::numbers::pi_v<float> / 2;
    f.rotate_first = k.rotate_first;
    InslvContext c{6, 6, *in, f};
    kelvo::input::inslv_frame_and_points(c);
    EXPECT_NEAR(in->XCG, k.x, 1e-6f);
    EXPECT_NEAR(in->YCG, k.y, 1e-6f);
    EXPECT_NEAR(in->XREL(1), k.x, 1e-6f);
    // the animation transform maps a point as the frame does
    const float p[3] = {2.0f, 0.0f, 0.0f};
    float q[3];
    for (int i = 1; i <= 3; ++i)
      q[i - 1] = inslv.VTF_TRANSFORM(i, 1) * p[0] + inslv.VTF_TRANSFORM(i, 2) * p[1] +
                 inslv.VTF_TRANSFORM(i, 3) * p[2] + inslv.VTF_TRANSFORM(i, 4);
    EXPECT_NEAR(q[0], k.x, 1e-6f);
    EXPECT_NEAR(q[1], k.y, 1e-6f);
    EXPECT_EQ(inslv.VTF_TRANSFORM(4, 4), 1.0f);
    EXPECT_EQ(inslv.VTF_TRANSFORM(4, 1), 0.0f);
  }
  // identity frame: points only divided by L
  auto in = items();
  in->ALENGTH = 4.0f;
  in->XMTN = 8.0f;
  in->NAUXI = 1;
  in->ZAUXI(1) = -2.0f;
  InslvContext c{6, 6, *in, {}};
  kelvo::input::inslv_frame_and_points(c);
  EXPECT_EQ(in->XMTN, 2.0f);
  EXPECT_EQ(inslv.mtn_input[0], 2.0f);
  EXPECT_EQ(in->ZAUXI(1), -0.5f);
  EXPECT_EQ(inslv.VTF_TRANSFORM(1, 1), 1.0f);
  EXPECT_EQ(inslv.VTF_TRANSFORM(1, 4), 0.0f);
}

TEST(InslvFrame, MarkersAreNotScaled) {
  // The largest float marks a value that was not given. Dividing it by 0.5 would overflow to
  // infinity and the marker would no longer be recognised.
  constexpr float M = std::numeric_limits<float>::max();
  EXPECT_EQ(kelvo::input::scaled_length(M, 0.5f), M);
  EXPECT_EQ(kelvo::input::scaled_length(-M, 0.25f), -M);
  EXPECT_EQ(kelvo::input::scaled_length(3.0f, 0.5f), 6.0f);
}

TEST(InslvFrame, RestartFirstRecord) {
  auto in = items();
  in->ISTART = 1;
  // Only the first four characters are replaced, so the rest of the text item stays as the
  // defaults left it.
  in->SHIPPAR.replace(0, 4, "run1");
  auto [status, listing] = in_run("restart", [&] {
    fio::OpenSpec w;
    w.file = "run1.restar";
    w.status = "REPLACE";
    w.form = "UNFORMATTED";
    ASSERT_EQ(fio::OPEN(40, w), 0);
    ASSERT_EQ((fio::UWriter(40) << 417).finish(), 0);
    ASSERT_EQ((fio::UWriter(40) << 1.5f << 2.5f).finish(), 0);
    // The file is closed before the step under test opens it again on a unit of its own,
    // inslv.restart_unit.
    ASSERT_EQ(fio::CLOSE(40), 0);
    InslvContext c{6, 6, *in, {}};
    kelvo::input::inslv_frame_and_points(c);
    EXPECT_EQ(inslv.restart_step, 417);
    // the file stays open after the first record
    float a = 0, b = 0;
    // Reading the two reals proves that the unit is open and stands at the second record; a
    // rewound file would give the step record instead.
    EXPECT_EQ((fio::UReader(inslv.restart_unit) >> a >> b).finish(), 0);
    EXPECT_EQ(b, 2.5f);
  });
  EXPECT_EQ(status, -1) << listing;
  EXPECT_EQ(inslv.restart_name.substr(0, 12), "run1.restar ");

  auto two = items();
  two->ISTART = 2;
  // A value planted to show that ISTART = 2 leaves the restart step alone.
  inslv.restart_step = 9;
  InslvContext c{6, 6, *two, {}};
  kelvo::input::inslv_frame_and_points(c);
  EXPECT_EQ(inslv.restart_step, 9);

  auto many = items();
  many->NAUXI = 101;
  many->XAUXI(1) = 5.0f;
  auto [s2, l2] = in_run("nauxi", [&] {
    InslvContext c2{6, 6, *many, {}};
    kelvo::input::inslv_frame_and_points(c2);
  });
  EXPECT_EQ(s2, 0);
  EXPECT_EQ(many->XAUXI(1), 5.0f);
  // The blanks before 101 belong to the text sought, since the number is written right-aligned.
  EXPECT_NE(l2.find("forces/moments are given         101"), std::string::npos) << l2;
}
}  // namespace
