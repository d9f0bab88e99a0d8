// The set-up sequence with recorders in the table of calls: the order of the routines and of
// the trace lines and dumps on debug.log, the condition of every step, the saved amplitudes and
// the ramp length, the restart entry, and a run that reaches an empty entry.
#include <cmath>
#include <sstream>

#include "solver/start_time.hpp"
#include "solver/tests/sequence_fixture.hpp"

namespace kelvo::solver::test {
namespace {

using Names = std::vector<std::string>;

const std::string kInslv = dump_label("rcij from Inslv    ");
const std::string kStars = dump_label("rcij from *****    ");

// A full set-up: a wave, a free-surface sheet, FILEPR given. The trace shows the lines for
// STATIC, RESTOR, PRELIM, OUTPUT_BFvelocities, SETFSC, OUTHIST, LOCAL, OUTGEO2, INIT and
// INIT_PILOT with their dumps, and the routines run in that order.
TEST_F(SequenceRun, TraceOrderOfAFullSetup) {
  in->NOMEGA = 1;
  in->FILEPR = "geo";
  record_all();
  ASSERT_EQ(run([&] { SETUP_SEQUENCE(*in, runctl); }), -1);
  EXPECT_EQ(calls, (Names{"GET_WAVES", "STATIC", "RESTOR", "PRELIM", "OUTPUT_BFvelocities", "SETFSC",
                          "WRITE_MODEL_SUMMARY", "LOCAL", "OUTGEO", "INIT", "INIT_PILOT"}));
  const Names expected = {" Enter STATIC...",
                          kInslv,
                          " Enter RESTOR...",
                          kInslv,
                          " Enter PRELIM...",
                          kStars,
                          " Enter OUTPUT_BFvelocities...",
                          kStars,
                          " Enter SETFSC...",
                          kStars,
                          " Enter OUTHIST...",
                          kStars,
                          " Enter LOCAL...",
                          kStars,
                          " Enter OUTGEO2...",
                          " Enter INIT...",
                          kStars,
                          dump_label("EUL from INIT    "),
                          " Enter INIT_PILOT...",
                          kStars,
                          dump_label("EUL from Inslv    ")};
  EXPECT_EQ(trace(), expected);

  // A dump: the label, then the values in storage order, each in 14 characters.
  const auto dbg = lines_of("debug.log");
  const std::string& rcij = dbg[1];
  ASSERT_EQ(rcij.size(), 20u + 36u * 14u);
  for (int k = 0; k < 36; ++k) {
    const int i = k % 6 + 1, j = k / 6 + 1;
    EXPECT_EQ(std::stof(rcij.substr(20 + 14 * k, 14)), static_cast<float>(i + 100 * j)) << k;
  }
  const std::string& eul = dbg[17];
  ASSERT_EQ(eul.size(), 20u + 9u * 14u);
  EXPECT_NEAR(std::stof(eul.substr(20 + 14, 14)), std::sin(0.1), 1e-6);   // EUL(2, 1)
  EXPECT_NEAR(std::stof(eul.substr(20 + 42, 14)), -std::sin(0.1), 1e-6);  // EUL(1, 2)
}

// The condition of every step: which routines run and which trace lines appear.
struct ConditionCase {
  const char* name;
  std::function<void(input::KelvoInp&)> items;
  std::vector<int> sheet_types;
  Names calls;
  Names absent_trace;  // trace lines that must not be written
};
void PrintTo(const ConditionCase& c, std::ostream* os) { *os << c.name; }

class Conditions : public SequenceRun, public ::testing::WithParamInterface<ConditionCase> {};

TEST_P(Conditions, RoutinesAndTrace) {
  const ConditionCase& c = GetParam();
  c.items(*in);
  set_sheets(c.sheet_types);
  record_all();
  ASSERT_EQ(run([&] { SETUP_SEQUENCE(*in, runctl); }), -1);
  EXPECT_EQ(calls, c.calls);
  const Names t = trace();
  for (const std::string& line : c.absent_trace) EXPECT_EQ(std::find(t.begin(), t.end(), line), t.end()) << line;
}

const Names kTail = {"WRITE_MODEL_SUMMARY", "LOCAL", "INIT", "INIT_PILOT"};
Names with(Names head, const Names& tail = kTail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

INSTANTIATE_TEST_SUITE_P(
    Table, Conditions,
    ::testing::Values(
        ConditionCase{"CalmWaterHasNoWaveSetup", [](input::KelvoInp&) {}, {2, 3},
                      with({"STATIC", "RESTOR", "PRELIM", "OUTPUT_BFvelocities", "SETFSC"}),
                      {" Enter OUTGEO2..."}},
        ConditionCase{"WaveFileWithoutComponents",
                      [](input::KelvoInp& i) { i.IWAVELEVTAVI_FILE = "elev.dat      "; }, {2, 3},
                      with({"GET_WAVES", "STATIC", "RESTOR", "PRELIM", "OUTPUT_BFvelocities", "SETFSC"}), {}},
        ConditionCase{"NoFreeSurfaceSheet", [](input::KelvoInp&) {}, {2, 1, 2},
                      with({"STATIC", "RESTOR", "PRELIM", "OUTPUT_BFvelocities"}), {" Enter SETFSC..."}},
        ConditionCase{"BandedFreeSurface", [](input::KelvoInp& i) { i.SPLINES = false; }, {3, 2},
                      with({"STATIC", "RESTOR", "PRELIM", "OUTPUT_BFvelocities", "SETFSC_FD"}), {}},
        ConditionCase{"GeometryFilesBlankIsNotGiven", [](input::KelvoInp& i) { i.FILEPR = std::string(200, ' '); },
                      {2, 3}, with({"STATIC", "RESTOR", "PRELIM", "OUTPUT_BFvelocities", "SETFSC"}),
                      {" Enter OUTGEO2..."}},
        ConditionCase{"AuxiliaryForcesAndManoeuvring",
                      [](input::KelvoInp& i) {
                        i.FILE_FAUX_VANTOR = "tower";
                        i.MANOEUVRE = true;
                      },
                      {2, 3},
                      with({"FAUX_NEAREST_NODES", "STATIC", "RESTOR", "manoeuvre_quantity", "PRELIM",
                            "OUTPUT_BFvelocities", "SETFSC"}),
                      {}}),
    [](const ::testing::TestParamInfo<ConditionCase>& i) { return std::string(i.param.name); });

// The amplitudes as the wave set-up leaves them, the ramp length of RAMP_LENGTH 50 s with
// ALENGTH 100 m and GRAV 9.81.
TEST_F(SequenceRun, SavedAmplitudesAndRampLength) {
  in->NOMEGA = 2;
  in->AMPLTD(1) = 9.0f;
  in->AMPLTD(2) = 9.0f;
  record_all({{"GET_WAVES", [](input::KelvoInp& i, RunControl&) {
                 i.NOMEGA = 3;  // the model has its own components
                 i.AMPLTD(1) = 0.5f, i.AMPLTD(2) = 0.25f, i.AMPLTD(3) = 0.125f, i.AMPLTD(4) = 7.0f;
               }}});
  ASSERT_EQ(run([&] { SETUP_SEQUENCE(*in, runctl); }), -1);
  const MainProgramValues& v = main_loop_state.values;
  EXPECT_EQ(v.amplitude_saved(1), 0.5f);
  EXPECT_EQ(v.amplitude_saved(2), 0.25f);
  EXPECT_EQ(v.amplitude_saved(3), 0.125f);
  EXPECT_EQ(v.amplitude_saved(4), 0.0f);
  const double ramp = 50.0 * std::sqrt(9.81 / 100.0);
  EXPECT_NEAR(v.ramp_length, ramp, 2e-6 * ramp);
  EXPECT_NEAR(v.ramp_length, 15.66, 0.005);
  EXPECT_EQ(nondimensional_ramp_length(50.0f, 9.81f, 100.0f), std::sqrt(9.81f / 100.0f) * 50.0f);

  // Calm water: nothing is saved.
  main_loop_state.values = {};
  in->NOMEGA = 0;
  ASSERT_EQ(run([&] { SETUP_SEQUENCE(*in, runctl); }), -1);
  for (int i = 1; i <= 1000; ++i) ASSERT_EQ(main_loop_state.values.amplitude_saved(i), 0.0f) << i;
}

// With 12 modes a dump of rcij is two records: the label and 100 values, then 44 values.
TEST_F(SequenceRun, DumpOfTwelveModesIsTwoRecords) {
  set_modes(12);
  record_all();
  ASSERT_EQ(run([&] { SETUP_SEQUENCE(*in, runctl); }), -1);
  const auto dbg = lines_of("debug.log");
  ASSERT_GE(dbg.size(), 3u);
  EXPECT_EQ(dbg[0], " Enter STATIC...");
  ASSERT_EQ(dbg[1].size(), 20u + 100u * 14u);
  EXPECT_EQ(dbg[1].substr(0, 20), kInslv);
  ASSERT_EQ(dbg[2].size(), 44u * 14u);
  // the 101st value is rcij(5, 9): storage order, column by column
  EXPECT_EQ(std::stof(dbg[2].substr(0, 14)), 5.0f + 900.0f);
  EXPECT_EQ(std::stof(dbg[2].substr(43 * 14, 14)), 12.0f + 1200.0f);
  EXPECT_EQ(dbg[3], " Enter RESTOR...");
}

// The restart entry: READ_RESTART, SETEUL and, in a nonlinear run, PRESSURE_TERMS_RESTART,
// then the listing line with the step; no start-time evaluation. A new run has none of them.
TEST_F(SequenceRun, RestartEntry) {
  const struct {
    int ISTART, ILIN;
    Names tail;
  } cases[] = {{1, 0, {"READ_RESTART", "SETEUL_RESTART"}},
               {1, 1, {"READ_RESTART", "SETEUL_RESTART", "PRESSURE_TERMS_RESTART"}},
               {0, 1, {"WVPR", "SETEUL", "PRESSURES", "FORCE", "OUTPUT"}}};
  for (const auto& c : cases) {
    calls.clear();
    main_loop_state.values = {};
    in->ISTART = c.ISTART;
    in->ILIN = c.ILIN;
    input::inslv.restart_step = 300;
    record_all();
    ASSERT_EQ(run([&] { SETUP_AND_START(*in, runctl); }), -1);
    const Names head = {"STATIC", "RESTOR", "PRELIM", "OUTPUT_BFvelocities", "SETFSC"};
    EXPECT_EQ(calls, with(with(head), c.tail)) << c.ISTART << " " << c.ILIN;
    const auto lis = lines_of("run.LIS");
    const std::string line = " Restart after time step no.          300";
    EXPECT_EQ(std::count(lis.begin(), lis.end(), line), c.ISTART) << slurp("run.LIS");
    EXPECT_EQ(main_loop_state.values.istep0, c.ISTART == 1 ? 300 : 0);
    // the start lines of time.info; the lap line of the loop head is the main program's
    EXPECT_EQ(lines_of("time.info").size(), 8u);
  }
}

// A routine that this build does not provide stops the run, naming it, with status 1.
TEST_F(SequenceRun, EmptyEntryStopsNamingTheRoutine) {
  record_all();
  main_loop_state.calls.LOCAL = nullptr;
  EXPECT_EQ(run([&] { SETUP_SEQUENCE(*in, runctl); }), 1);
  EXPECT_EQ(calls.back(), "WRITE_MODEL_SUMMARY");
  const auto lis = lines_of("run.LIS");
  EXPECT_NE(std::find(lis.begin(), lis.end(), " ERROR: The routine LOCAL is not available in this build of kelvo_solve."),
            lis.end())
      << slurp("run.LIS");
}

// The base-flow velocities: at a forward speed the largest base-flow speed of every wet hull
// sheet relative to SPEEDX on the listing (collocation points only); at rest nothing.
TEST_F(SequenceRun, BaseFlowVelocitiesOnTheListing) {
  panel_model::Grid& g = panel_model::grid;
  set_sheets({2, 2, 3});
  g.NP.resize(3), g.MP.resize(3), g.indom.resize(12);
  g.NP(1) = g.NP(2) = g.NP(3) = 4;
  g.MP(1) = 1, g.MP(2) = 0, g.MP(3) = 1;  // the second hull sheet is dry
  g.indom.fill(1);
  g.indom(4) = 0;  // a coefficient without a collocation point
  for (FArray<float, 1>* v : {&arrays.bvx, &arrays.bvy, &arrays.bvz}) {
    v->resize(12);
    v->fill(0.0f);
  }
  arrays.bvx(2) = 0.3f, arrays.bvy(2) = 0.4f;  // speed 0.5
  arrays.bvz(4) = 9.0f;                        // not a collocation point
  arrays.bvx(6) = 2.0f, arrays.bvx(10) = 3.0f;  // dry and free-surface sheets
  MainCalls c;
  bind_setup_calls(c);
  for (const float speed : {0.0f, -0.25f}) {
    in->SPEEDX = speed;
    ASSERT_EQ(run([&] { c.OUTPUT_BFvelocities(*in, runctl); }), -1);
    const auto lis = lines_of("run.LIS");
    if (speed == 0.0f) {
      EXPECT_TRUE(lis.empty()) << slurp("run.LIS");
      continue;
    }
    ASSERT_EQ(lis.size(), 3u) << slurp("run.LIS");
    EXPECT_EQ(lis[1], " Largest base-flow speed on the wet hull sheets, relative to SPEEDX:");
    std::istringstream row(lis[2]);
    std::string word;
    int sheet = 0;
    float ratio = 0;
    row >> word >> sheet >> ratio;
    EXPECT_EQ(word, "sheet");
    EXPECT_EQ(sheet, 1);
    EXPECT_NEAR(ratio, 2.0f, 1e-6f);
  }
}

}  // namespace
}  // namespace kelvo::solver::test
