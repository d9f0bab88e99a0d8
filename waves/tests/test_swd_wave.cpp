// The SWD wave model through GET_WAVES and the wave operations: its refusals and checks, the
// metadata block, the ramp, the operations in solver units against the closed form of one Airy
// component, and the kinematics series kelvoSWD.dat of model -9.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "input/tests/run_helpers.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "platform/tests/scratch_root.hpp"
#include "waves/get_waves.hpp"
#include "waves/iwave.hpp"
#include "waves/swd_wave.hpp"
#include "waves/tests/swd_file.hpp"
#include "waves/tests/wave_run.hpp"
#include "waves/wave_inputs.hpp"

namespace w = kelvo::waves;
namespace fs = std::filesystem;
using kelvo::input::testing::run_case;
using kelvo::input::testing::slurp;
using swd_test::Airy;
using wave_run::Line;

namespace {

// Must agree with the gravity behind the solver's units: length L, time sqrt(L / g), speed sqrt(g
// L), acceleration g. The checks convert between metres and solver units with it.
constexpr double kG = 9.81;

fs::path case_dir(const std::string& name) {
  return kelvo::fio::test_support::work_root() / name;
}

// A file in the folder that run_case makes current.
std::string abs_file(const std::string& name) { return (fs::absolute(case_dir("swd_files")) / name).string(); }

// The folder must exist before the file can be opened for writing. The runs get the absolute name,
// because run_case changes the current folder and a relative one would no longer lead here.
void write_file(const swd_test::File& f, const std::string& name) {
  fs::create_directories(case_dir("swd_files"));
  f.write(abs_file(name));
}

// The run of the tests: L = 50 m, a file named, the duration as read.
struct SwdRun : wave_run::Run {
  // Sets the least a run with a file needs. Depth, frame and time step are set by each test on in
  // before GET_WAVES is called.
  SwdRun(int model, const std::string& file, float tmax_s) {
    in->IWAVE_MODEL = model;
    in->ALENGTH = 50.0f;
    in->IWAVE_FILE = file;
    in->NSUMX_SWD = -1, in->NSUMY_SWD = -1;  // the input's defaults: every component
    tmax = tmax_s;
  }
  // In seconds, unlike the lengths and times in the input, which are in solver units; it is
  // compared with the duration of the file.
  float tmax = 0.0f;
  [[nodiscard]] w::GetWavesArgs swd_args() {
    w::GetWavesArgs a = args();
    a.tmax_read = tmax;
    return a;
  }
};

// One deep-water component along x, 10 s of file.
swd_test::File deep_file(const Airy& wave) { return swd_test::one_mode(1, wave, 3, 0, 101, 0.1f); }

// A refusal ends the run with status 0 after its lines are written, while a GET_WAVES that returns
// normally shows as status -1. The model number must still be 0 afterwards, so a refused file
// never becomes the active wave.
TEST(SwdWaveSetUp, RefusalsWriteTheirLinesAndStop) {
  const Airy wave{1.0, 2 * M_PI / 60, 0.0, 0.0, -1.0};
  write_file(deep_file(wave), "deep.swd");
  // Eleven steps of 0.1 s last 1 s. The cases on this file ask for 0.5 s, so the depth is what
  // gets refused and not the duration.
  swd_test::File finite = swd_test::one_mode(2, {1.0, 2 * M_PI / 60, 0.0, 0.0, 30.0}, 3, 0, 11, 0.1f);
  write_file(finite, "finite30.swd");
  // 40.0001 m against 40 m: 2.0e-6 apart in solver units (L = 50 m), relatively 2.5e-6
  swd_test::File near40 = swd_test::one_mode(2, {1.0, 2 * M_PI / 60, 0.0, 0.0, 40.0001}, 3, 0, 11, 0.1f);
  write_file(near40, "near40.swd");
  // Shape 3 has a valid header that the reader can take; the refusal comes from the wave model,
  // with a line of its own.
  swd_test::File bottom;
  bottom.shp = 3, bottom.n = 4, bottom.dk = 0.1f, bottom.nsteps = 2;
  write_file(bottom, "bottom.swd");
  swd_test::File airy_d2;
  // A negative depth stands for infinite water, but -2 is not the -1 that the input uses, so the
  // two are reported as different.
  airy_d2.shp = 6, airy_d2.d = -2.0f, airy_d2.airy = {{1.0f, 0.1f, 0.0f, 0.0f}};
  write_file(airy_d2, "airy_d2.swd");
  swd_test::File fmt = deep_file(wave);
  fmt.fmt = 7;
  write_file(fmt, "fmt7.swd");
  struct Case {
    const char* name;
    std::string file;
    float depth;  // SEA_DEPTH, solver units
    float tmax;
    std::vector<Line> lines;
  };
  // Depths are printed in metres: SEA_DEPTH 0.5 times 50 m gives 25.0000000 beside the file's 30.
  // The last row shows single precision at work: 100 steps of 0.1f make 10.000000149011612 s, and
  // the request of 10.001 s reads 10.0010004.
  const std::vector<Case> cases = {
      {"no_file", "0", -1.0f, 5.0f, {{"ERROR: swd-file for coefficients is not specified"}}},
      {"refused_by_reader", abs_file("fmt7.swd"), -1.0f, 5.0f,
       {{"SWD ERROR: unknown format code fmt = 7 (expected 100) (file " + abs_file("fmt7.swd") + ")"}}},
      {"variable_bottom", abs_file("bottom.swd"), -1.0f, 0.0f, {{"No support of variable bottom yet..."}}},
      {"depth_differs", abs_file("finite30.swd"), 0.5f, 0.5f,
       {{"Error:Different depths have been defined in SWD and KELVO."},
        {"SWD: d  ", "30.0000000"},
        {"KELVO: sea_depth  ", "25.0000000"}}},
      {"finite_file_infinite_run", abs_file("finite30.swd"), -1.0f, 0.5f,
       {{"Error:Different depths have been defined in SWD and KELVO."}, {"SWD: d  ", "30.0000000"},
        {"KELVO: sea_depth  ", "-1.00000000"}}},
      {"depth_beyond_the_absolute_tolerance", abs_file("near40.swd"), 40.0f / 50.0f, 0.5f,
       {{"Error:Different depths have been defined in SWD and KELVO."},
        {"SWD: d  ", "40.0000992"},
        {"KELVO: sea_depth  ", "40.0000000"}}},
      // zero and -1 both mean infinite depth to the solver, but the file's marker must be the
      // input's
      {"infinite_markers_differ", abs_file("deep.swd"), 0.0f, 5.0f,
       {{"Error:Different depths have been defined in SWD and KELVO."}, {"SWD: d  ", "-1.00000000"},
        {"KELVO: sea_depth  ", "0.00000000"}}},
      {"other_infinite_marker", abs_file("airy_d2.swd"), -1.0f, 5.0f,
       {{"Error:Different depths have been defined in SWD and KELVO."}, {"SWD: d  ", "-2.00000000"},
        {"KELVO: sea_depth  ", "-1.00000000"}}},
      {"too_long", abs_file("deep.swd"), -1.0f, 10.001f,
       {{"Kelvo required simulation duration             = ", "10.0010004"},
        {"Kelvo calculated SWD duration                  = ", "10.000000149011612"},
        {"ERROR: Kelvo requires too long time which is beyond the time in swd-file"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SwdRun run(9, c.file, c.tmax);
    run.in->SEA_DEPTH = c.depth;
    w::IWave obj;
    auto r = run_case(std::string("swd_refuse_") + c.name, [&] { w::GET_WAVES(run.swd_args(), obj); });
    EXPECT_EQ(r.status, 0);
    wave_run::expect_lines(r.listing, c.lines);
    // The object was handed to GET_WAVES by the run, so this shows that the stop came before the
    // model was set.
    EXPECT_EQ(obj.model, 0);
  }
}

// Accepted runs: equal depths in metres match exactly at any size, and a file depth within the
// absolute tolerance of 1.0e-6 solver units passes.
TEST(SwdWaveSetUp, MatchingDepthsAndDurationsAreAccepted) {
  struct Case {
    const char* name;
    int shp;
    float file_depth;  // metres, -1 infinite
    float alength;
    float tmax;
    // Zero means that the run uses the file's own depth; only the tolerance case sets something
    // else.
    float run_depth = 0.0f;  // SEA_DEPTH in metres when it is not the file's depth
  };
  const std::vector<Case> cases = {
      {"infinite", 1, -1.0f, 50.0f, 12.5f},          // the duration equal to the file's passes
      {"finite", 2, 40.0f, 50.0f, 3.0f},
      {"great_depth", 2, 12345.678f, 7.3f, 3.0f},    // 12345.678 / 7.3 in single precision
      {"within_tolerance", 2, 40.00002f, 50.0f, 3.0f, 40.0f},  // 3.8e-7 from 40 m / 50 m
      {"short_crested_finite", 5, 300.0f, 50.0f, 3.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Airy wave{1.0, 2 * M_PI / 60, 0.3, 0.0, c.file_depth};
    // The infinite case has 100 intervals of 0.125 s, which is exact in binary, so the requested
    // 12.5 s equals the file's duration to the last bit. The others have 30 intervals of 0.1f,
    // slightly over 3 s.
    const double tmax_file = c.shp == 1 ? 12.5 : 3.0;
    swd_test::File f = c.shp == 1 ? swd_test::one_mode(1, wave, 3, 0, 101, 0.125f)
                                  : swd_test::one_mode(c.shp, wave, 3, c.shp >= 4 ? 2 : 0, 31, 0.1f);
    f.d = c.file_depth;
    write_file(f, std::string(c.name) + ".swd");
    SwdRun run(9, abs_file(std::string(c.name) + ".swd"), c.tmax);
    run.in->ALENGTH = c.alength;
    const float run_depth = c.run_depth != 0.0f ? c.run_depth : c.file_depth;
    // A finite depth is divided by the length scale. Infinite depth must stay the bare marker -1;
    // scaled, it would no longer match the file's.
    run.in->SEA_DEPTH = run_depth > 0 ? run_depth / c.alength : -1.0f;
    w::IWave obj;
    auto r = run_case(std::string("swd_accept_") + c.name, [&] { w::GET_WAVES(run.swd_args(), obj); });
    // A fatal check, because the lines below read the reader object that only an accepted run
    // leaves in swd_wave.
    ASSERT_EQ(r.status, -1) << r.listing;
    EXPECT_EQ(obj.model, 9);
    EXPECT_NE(r.listing.find("INFO: SWD wave metadata:"), std::string::npos);
    // The bound leaves room for the single-precision step: 30 * 0.1f is about 3.00000004.
    EXPECT_NEAR(w::swd_wave.swd_obj->tmax(), tmax_file, 1e-6);
  }
}

// The block of the listing: the labels in order with their values.
TEST(SwdWaveSetUp, MetadataBlock) {
  struct Case {
    const char* name;
    int shp;
    std::vector<Line> tail;  // from the shape class line on
  };
  const std::string x = "100.000000";
  const std::vector<Case> cases = {
      {"long_crested", 1,
       {{"Number of spectral components x-dir (swd file) = ", "6"},
        {"Number of spectral components x-dir (Kelvo)    = ", "-1"},
        {"Number of spectral components y-dir (Kelvo)    = ", "-1"}}},
      {"short_crested", 4,
       {{"Number of spectral components x-dir (swd file) = ", "5"},
        {"Number of spectral components y-dir (swd file) = ", "3"},
        {"Number of spectral components x-dir (Kelvo)    = ", "-1"},
        {"Number of spectral components y-dir (Kelvo)    = ", "-1"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Airy wave{1.0, 2 * M_PI / 60, 0.3, 0.0, -1.0};
    // Twenty intervals of 0.25 s make 5 s of file. With the offset of 0.5 s the run can use 4.5 s,
    // which is the calculated duration expected in the block.
    swd_test::File f = swd_test::one_mode(c.shp, wave, 3, 2, 21, 0.25f);
    f.prog = "wavegen 2.0";
    write_file(f, std::string("meta_") + c.name + ".swd");
    const std::string file = abs_file(std::string("meta_") + c.name + ".swd");
    SwdRun run(9, file, 4.0f);
    run.in->BETA(1) = 0.5235988f;                      // 30 degrees
    run.in->X0_SWD = 2.0f;                             // 100 m
    // The input offset is in units of sqrt(L / g), so half a second is multiplied by sqrt(g / L);
    // the listing must show it in seconds again.
    run.in->T0_SWD = 0.5f * std::sqrt(9.81f / 50.0f);  // 0.5 s
    run.in->NSUMX_SWD = -1, run.in->NSUMY_SWD = -1;
    w::IWave obj;
    auto r = run_case(std::string("swd_meta_") + c.name, [&] { w::GET_WAVES(run.swd_args(), obj); });
    ASSERT_EQ(r.status, -1) << r.listing;
    std::vector<Line> want = {{std::string(68, '-')},
                              {"INFO: SWD wave metadata:"}};
    wave_run::expect_lines(r.listing, want);
    std::vector<Line> block = {
        {"SWD file                                       = ", file},
        {"SWD generated by Program                       = ", "wavegen 2.0"},
        {"Order of SWD expansion                         = ", "1"},
        {"Shape class of SWD                             = ", std::to_string(c.shp)},
        {"Origo Kelvo earth in SWD system (x-pos)        = ", x},
        {"Origo Kelvo earth in SWD system (y-pos)        = ", "0.00000000"},
        {"Time_kelvo = Time_SWD + t0_swd,         t0_swd = ", "0.500000000"},
        {"Angle between Kelvo and SWD x-axis (deg)       = ", "30.0000000"},
        {"Water depth                                    = infinite"},
        {"Time step swd file                             = ", "0.250000000"}};
    // The component counts depend on the shape: a long-crested file has no count in y, though the
    // requested y count is still printed. They go in between the time step and the two durations.
    block.insert(block.end(), c.tail.begin(), c.tail.end());
    block.push_back({"Kelvo required simulation duration             = ", "4.00000000"});
    block.push_back({"Kelvo calculated SWD duration                  = ", "4.5000000000000000"});
    block.push_back({std::string(68, '-')});
    wave_run::expect_lines(r.listing, block);
    // the block opens with an empty line before the dashes and the title, and ends with one
    const auto lines = wave_run::lines(r.listing);
    for (std::size_t i = 1; i < lines.size(); ++i)
      if (lines[i].find("INFO: SWD wave metadata:") != std::string::npos) {
        // Two lines up, because the row of dashes stands between the empty line and the title.
        EXPECT_EQ(wave_run::trim(lines[i - 2]), "");
        EXPECT_EQ(wave_run::trim(lines[i + 1]), "");
      }
    EXPECT_EQ(wave_run::trim(lines.back()), "");
  }
}

// The factor is 0.5 (1 - cos(pi t / t_ramp)) up to t_ramp and 1 from there on. At a quarter of the
// ramp it is 0.5 (1 - 0.7071) = 0.1464. With flag 0 it is 1 even at t = 0.
TEST(SwdWave, RampFactor) {
  struct Case {
    int flag;
    float t, t_ramp, r;
  };
  for (const Case& c : std::vector<Case>{{1, 5.0f, 10.0f, 0.5f},
                                         {1, 10.0f, 10.0f, 1.0f},
                                         {1, 0.0f, 10.0f, 0.0f},
                                         {1, 2.5f, 10.0f, static_cast<float>(0.5 * (1 - std::cos(M_PI / 4)))},
                                         {1, 12.0f, 10.0f, 1.0f},
                                         {0, 3.0f, 10.0f, 1.0f},
                                         {0, 0.0f, 10.0f, 1.0f}}) {
    w::iwave_ramp_swd(c.flag, c.t, c.t_ramp);
    // The factor is left in the shared swd_wave and applied by later operations, so a value set in
    // one run stays until the next call.
    EXPECT_NEAR(w::swd_wave.ramp, c.r, 1e-6f) << c.flag << " " << c.t;
  }
}

// The operations in solver units through the dispatch, with a ramp of 0.5 and a moved frame.
TEST(SwdWave, OperationsInSolverUnitsAgainstTheClosedForm) {
  const double L = 50.0, d = 40.0;
  const Airy wave{0.8, 2 * M_PI / 45, 0.0, 0.9, d};
  // The file must outlast the latest query: t = 7.7 is 7.7 * 2.258 = 17.4 s, and the offset of 1.5
  // s brings it to 18.9 s, inside the 20 s written here.
  write_file(swd_test::one_mode(2, wave, 3, 0, 201, 0.1f), "ops.swd");
  SwdRun run(9, abs_file("ops.swd"), 15.0f);
  run.in->BETA(1) = 0.5235988f;
  run.in->X0_SWD = 2.0f, run.in->Y0_SWD = -0.3f;
  run.in->T0_SWD = static_cast<float>(1.5 * std::sqrt(kG / L));
  run.in->ILIN = 3;
  run.in->SEA_DEPTH = static_cast<float>(d / L);
  w::IWave obj;
  auto r = run_case("swd_ops", [&] { w::GET_WAVES(run.swd_args(), obj); });
  ASSERT_EQ(r.status, -1) << r.listing;
  ASSERT_FALSE(w::swd_wave.swd_obj->error_raised()) << w::swd_wave.swd_obj->error_message();
  // The input above in metres, seconds and degrees: 2.0 * 50 = 100 and -0.3 * 50 = -15, and
  // 0.5235988 rad is 30 degrees. Change one side and the other must follow.
  const swd_test::Frame frame{100.0, -15.0, 1.5, 30.0};
  // The units of time and speed, about 2.258 s and 22.15 m/s for L = 50 m.
  const double ts = std::sqrt(L / kG), vs = std::sqrt(kG * L);
  for (const float t : {0.0f, 2.1f, 7.7f}) {
    SCOPED_TRACE(t);
    // The time and the ramp are set before the queries, since both act on shared state. The ramp
    // gets fixed arguments, half of its length, so the factor is 0.5 at each of the three times.
    w::iwave_update(t, obj);
    w::iwave_ramp(1, 1.0f, 2.0f, obj);  // r = 0.5
    for (const auto& p : std::vector<std::array<float, 3>>{{0.1f, 0.2f, -0.05f}, {-0.6f, 0.35f, -0.3f}}) {
      const w::Point pt = {p[0], p[1], p[2]};
      const swd_test::Kin k = swd_test::closed_form(wave, frame, p[0] * L, p[1] * L, p[2] * L, t * ts);
      // A second reference at z = 0, because iwave_surf takes only x and y and gives its velocity
      // at the still-water level, whereas the other operations use the depth of the point.
      const swd_test::Kin k0 = swd_test::closed_form(wave, frame, p[0] * L, p[1] * L, 0.0, t * ts);
      const double A = wave.A / L;  // scales of the checks in solver units
      const double tol = 1e-4;
      EXPECT_NEAR(w::iwave_elev(pt, t, obj), 0.5 * k.eta / L, tol * A);
      EXPECT_NEAR(w::iwave_elev_pan(pt, t, obj), 0.5 * k.eta / L, tol * A);
      EXPECT_NEAR(w::iwave_phi(pt, t, obj), 0.5 * k.phi / (L * vs), tol * A);
      float vel[3], acc[3], phit = 0, dvel[3];
      w::iwave_vel(vel, pt, t, obj);
      w::iwave_acc(acc, pt, t, obj);
      w::iwave_dphidt(pt, t, phit, dvel, obj);
      // The ramp is a plain factor here and in the acceleration: both equal half of the closed
      // form, with no term from the ramp's own change in time.
      EXPECT_NEAR(phit, 0.5 * k.phit / (kG * L), tol * A);
      for (int q = 0; q < 3; ++q) {
        EXPECT_NEAR(vel[q], 0.5 * k.vel[q] / vs, tol * A) << q;
        // Equality without a bound: the velocity that comes along with the time derivative must be
        // the same number that iwave_vel returns.
        EXPECT_EQ(dvel[q], vel[q]) << q;
        EXPECT_NEAR(acc[q], 0.5 * k.acc[q] / kG, tol * A) << q;
      }
      float eta = 0, slope[2], svel[3];
      w::iwave_surf(p[0], p[1], eta, slope, svel, t, obj);
      EXPECT_NEAR(eta, 0.5 * k0.eta / L, tol * A);
      // A slope has no dimension, so only the ramp factor applies and nothing is divided by a
      // unit.
      for (int q = 0; q < 2; ++q) EXPECT_NEAR(slope[q], 0.5 * k0.slope[q], tol * A) << q;
      for (int q = 0; q < 3; ++q) EXPECT_NEAR(svel[q], 0.5 * k0.vel[q] / vs, tol * A) << q;
      // the free-surface term: d phi/dt / (g L) + eta / L at the point, in solver units
      EXPECT_NEAR(w::iwave_phieta(pt, t, obj), 0.5 * (k.phit / (kG * L) + k.eta / L), tol * A);
    }
  }
}

// Model -9: the series file, the listing and the motion records.
TEST(SwdKinematicsSeries, SeriesOfOneComponentAgainstTheClosedForm) {
  const double L = 50.0;
  const Airy wave{1.1, 2 * M_PI / 70, 0.0, 0.2, -1.0};
  write_file(deep_file(wave), "series.swd");
  struct Case {
    const char* name;
    float zmtn;   // solver units
    int nstep;
    float speed;  // solver units
  };
  // A point off the still-water level yields two series, one at its own depth and then one at z =
  // 0; a point on the level yields one. With nstep = 0 there is still the record at the start.
  const std::vector<Case> cases = {
      {"on_level", 0.0f, 4, 0.0f},
      {"below_level_moving", -0.1f, 3, 0.2f},
      {"single_step", -0.1f, 0, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SwdRun run(-9, abs_file("series.swd"), 5.0f);
    run.in->TSTEP = static_cast<float>(0.5 * std::sqrt(kG / L));  // 0.5 s
    run.in->SPEEDX = c.speed;
    run.in->X0_SWD = 2.0f;  // 100 m
    run.nstep = c.nstep;
    // The unit on which the motion records are written; it must be the number that the run opens
    // below.
    run.motion_unit = 31;
    run.in->mtn_input[0] = 0.3f, run.in->mtn_input[1] = -0.2f;
    run.in->mtn_input[2] = c.zmtn;
    int exit_status = -1;
    // The motion file is opened inside the run, so that its relative name lands in the run's
    // folder. If that check fails it leaves only the lambda, exit_status keeps its -1, and the
    // check after the run stops the case.
    auto r = run_case(std::string("swd_series_") + c.name, [&] {
      kelvo::fio::OpenSpec m;
      m.file = "run.mot";
      m.status = "REPLACE";
      ASSERT_EQ(kelvo::fio::OPEN(31, m), 0);
      // Model -9 does not return to its caller: it writes the series and then stops the program.
      // This wrapper turns that stop into a status, and 0 is the normal end.
      exit_status = kelvo::run_to_exit_status([&] { w::IWave obj; w::GET_WAVES(run.swd_args(), obj); });
    });
    ASSERT_EQ(exit_status, 0) << r.listing;
    const fs::path dir = case_dir(std::string("swd_series_") + c.name);
    const auto file = wave_run::lines(slurp(dir / "kelvoSWD.dat"));
    const auto motion = wave_run::lines(slurp(dir / "run.mot"));
    const bool two = c.zmtn != 0.0f;
    const std::size_t rows = static_cast<std::size_t>(c.nstep) + 1;
    // Each series has one heading and nstep + 1 rows. With nstep = 3 and two series that is 2 * (4
    // + 1) = 10 lines.
    ASSERT_EQ(file.size(), two ? 2 * (rows + 1) : rows + 1);
    EXPECT_EQ(file[0], "  time=     elev=       vel-x=     vel-y=      vel-z=      acc-x=      acc-y=      acc-z=     "
                       "dphidt=      ");
    if (two) {
      EXPECT_EQ(file[rows + 1], "  time=     elev=       vel-x=     vel-y=      vel-z=      acc-x=      acc-y=      "
                                "acc-z=         dphidt=           gradEtaX=          gradEtaY=          ");
    }
    const swd_test::Frame frame{100.0, 0.0, 0.0, 0.0};
    for (int series = 0; series < (two ? 2 : 1); ++series) {
      const double z = series == 0 ? c.zmtn * L : 0.0;
      for (std::size_t i = 0; i < rows; ++i) {
        const auto v = wave_run::numbers(file[series * (rows + 1) + 1 + i]);
        ASSERT_EQ(v.size(), series == 0 ? 9u : 11u);
        const double t_s = 0.5 * static_cast<double>(i);
        // The time column is in seconds, while the other columns are in solver units.
        EXPECT_NEAR(v[0], t_s, 0.006);
        const float t = static_cast<float>(i) * run.in->TSTEP;
        // The point moves with the speed, so its x is rebuilt for each row from the solver time
        // and turned into metres. Using the starting x throughout would fit only the cases at
        // rest.
        const double x = (0.3f + c.speed * t) * L;
        const swd_test::Kin k = swd_test::closed_form(wave, frame, x, -0.2 * L, z, t_s);
        const double want[] = {k.eta / L,        k.vel[0] / std::sqrt(kG * L), k.vel[1] / std::sqrt(kG * L),
                               k.vel[2] / std::sqrt(kG * L), k.acc[0] / kG, k.acc[1] / kG, k.acc[2] / kG,
                               k.phit / (kG * L), k.slope[0], k.slope[1]};
        // Column 0 is the time, so column q belongs to entry q - 1. The length of the row sets the
        // end, which leaves the two slopes out for the first series.
        for (std::size_t q = 1; q < v.size(); ++q) EXPECT_NEAR(v[q], want[q - 1], 2e-5) << "row " << i << " column " << q;
      }
    }
    // motion records: only for the series at the still-water level
    ASSERT_EQ(motion.size(), rows);
    for (std::size_t i = 0; i < rows; ++i) {
      const auto v = wave_run::numbers(motion[i]);
      ASSERT_EQ(v.size(), 8u);
      const float t = static_cast<float>(i) * run.in->TSTEP;
      const double x = (0.3f + c.speed * t) * L;
      // The last number of a motion record is the elevation in metres, not divided by L as in the
      // series file.
      EXPECT_NEAR(v[7], swd_test::closed_form(wave, frame, x, -0.2 * L, 0.0, 0.5 * i).eta, 1e-4);
    }
    EXPECT_NE(r.listing.find("No ramp up length was considered: ismooth=0"), std::string::npos);
    if (two) {
      // Takes the last such line, which belongs to the second series; its zmtn must read zero
      // although the input asked for -0.1.
      const std::string l = r.listing.substr(r.listing.rfind("xmtn="));
      const std::string line = l.substr(0, l.find('\n'));
      EXPECT_NE(line.find("xmtn=   0.300000012"), std::string::npos) << line;
      EXPECT_NE(line.find("zmtn=    0.00000000"), std::string::npos) << line;
    }
  }
}

// The first record of the series equals what model 9 gives at the point at t = 0, with the
// origin of the file 100 m away and L = 50.
TEST(SwdKinematicsSeries, FirstRecordEqualsModelNineAtTheStart) {
  const double L = 50.0;
  const Airy wave{0.9, 2 * M_PI / 55, 0.0, 1.0, -1.0};
  write_file(deep_file(wave), "first.swd");
  {
    SwdRun series(-9, abs_file("first.swd"), 5.0f);
    series.in->mtn_input[0] = 0.4f, series.in->mtn_input[1] = 0.1f;
    series.in->mtn_input[2] = -0.05f;
    series.in->TSTEP = 0.1f, series.in->X0_SWD = 2.0f;
    // No further steps, so the file holds the heading and the one record at t = 0.
    series.nstep = 0;
    int exit_status = -1;
    auto r = run_case("swd_first_series", [&] {
      exit_status = kelvo::run_to_exit_status([&] { w::IWave obj; w::GET_WAVES(series.swd_args(), obj); });
    });
    ASSERT_EQ(exit_status, 0) << r.listing;
    const auto rows = wave_run::lines(slurp(case_dir("swd_first_series") / "kelvoSWD.dat"));
    ASSERT_GE(rows.size(), 2u);
    const auto v = wave_run::numbers(rows[1]);
    // A fresh run on the same file and origin. Its GET_WAVES sets up the shared wave state again,
    // so the series record is read from disk first and kept in v.
    SwdRun model(9, abs_file("first.swd"), 5.0f);
    model.in->X0_SWD = 2.0f;
    w::IWave obj;
    auto m = run_case("swd_first_model", [&] { w::GET_WAVES(model.swd_args(), obj); });
    ASSERT_EQ(m.status, -1) << m.listing;
    w::iwave_update(0.0f, obj);
    // Flag 0 sets the factor to 1. The series is written without a ramp, and a factor left from
    // earlier use would scale the model's values and spoil the comparison.
    w::iwave_ramp(0, 0.0f, 1.0f, obj);
    const w::Point p = {0.4f, 0.1f, -0.05f};
    float eta = 0, vel[3], acc[3];
    w::iwave_kin(p, 0.0f, obj, eta, vel, acc);
    float phit = 0, v2[3];
    // iwave_kin does not give the time derivative of the potential, so it is fetched separately;
    // the velocity that comes with it is not used.
    w::iwave_dphidt(p, 0.0f, phit, v2, obj);
    const float want[] = {eta, vel[0], vel[1], vel[2], acc[0], acc[1], acc[2], phit};
    ASSERT_EQ(v.size(), 9u);
    // The record begins with the time, hence the offset of one between the two arrays.
    for (int q = 0; q < 8; ++q) EXPECT_NEAR(v[q + 1], want[q], 1e-5) << q;
    // and both are the wave 100 m from the file's origin
    const swd_test::Kin k = swd_test::closed_form(wave, {100.0, 0.0, 0.0, 0.0}, 0.4 * L, 0.1 * L, 0.0, 0.0);
    EXPECT_NEAR(eta, k.eta / L, 1e-4 * wave.A / L);
  }
}

}  // namespace
