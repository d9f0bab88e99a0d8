// The set-up sequence's own results: the ramp length of the incident wave, the dumps of rcij on
// debug.log, and the base-flow speeds on the listing. (The sequence as a whole runs in the
// whole-program cases of test_setup_wigley.cpp and the option table.)
#include <cmath>
#include <sstream>

#include "solver/driver/tests/sequence_fixture.hpp"

namespace kelvo::solver::test {
namespace {

const std::string kInslv = dump_label("rcij from Inslv    ");

// The ramp length of RAMP_LENGTH 50 s with ALENGTH 100 m and GRAV 9.81.
TEST(SetupSequence, RampLengthInSolverTime) {
  const double ramp = 50.0 * std::sqrt(9.81 / 100.0);
  const float r = nondimensional_ramp_length(50.0f, 9.81f, 100.0f);
  EXPECT_NEAR(r, ramp, 2e-6 * ramp);
  EXPECT_NEAR(r, 15.66, 0.005);
}

// A dump of rcij: the label right-justified in 20 characters, then the values in storage order,
// each in 14 characters, 100 to a record: 6 modes are one record, 12 modes two (100 and 44).
TEST_F(SequenceRun, DumpOfRcijInStorageOrder) {
  ASSERT_EQ(run([&] { dump_rcij("rcij from Inslv    "); }), -1);
  auto dbg = lines_of("debug.log");
  ASSERT_EQ(dbg.size(), 1u);
  ASSERT_EQ(dbg[0].size(), 20u + 36u * 14u);
  EXPECT_EQ(dbg[0].substr(0, 20), kInslv);
  for (int k = 0; k < 36; ++k) {
    const int i = k % 6 + 1, j = k / 6 + 1;
    EXPECT_EQ(std::stof(dbg[0].substr(20 + 14 * k, 14)), static_cast<float>(i + 100 * j)) << k;
  }

  set_modes(12);
  ASSERT_EQ(run([&] { dump_rcij("rcij from Inslv    "); }), -1);
  dbg = lines_of("debug.log");
  ASSERT_EQ(dbg.size(), 2u);
  ASSERT_EQ(dbg[0].size(), 20u + 100u * 14u);
  EXPECT_EQ(dbg[0].substr(0, 20), kInslv);
  ASSERT_EQ(dbg[1].size(), 44u * 14u);
  // the 101st value is rcij(5, 9): storage order, column by column
  EXPECT_EQ(std::stof(dbg[1].substr(0, 14)), 5.0f + 900.0f);
  EXPECT_EQ(std::stof(dbg[1].substr(43 * 14, 14)), 12.0f + 1200.0f);
}

// The dump of the attitude: EUL(2, 1) and EUL(1, 2) of a rotation about z by 0.1 rad.
TEST_F(SequenceRun, DumpOfTheAttitude) {
  ASSERT_EQ(run([&] { dump_eul("EUL from INIT    "); }), -1);
  const auto dbg = lines_of("debug.log");
  ASSERT_EQ(dbg.size(), 1u);
  const std::string& eul = dbg[0];
  ASSERT_EQ(eul.size(), 20u + 9u * 14u);
  EXPECT_EQ(eul.substr(0, 20), dump_label("EUL from INIT    "));
  EXPECT_NEAR(std::stof(eul.substr(20 + 14, 14)), std::sin(0.1), 1e-6);   // EUL(2, 1)
  EXPECT_NEAR(std::stof(eul.substr(20 + 42, 14)), -std::sin(0.1), 1e-6);  // EUL(1, 2)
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
  for (FArray<float, 1>* v : {&arrays.bf_vx, &arrays.bf_vy, &arrays.bf_vz}) {
    v->resize(12);
    v->fill(0.0f);
  }
  arrays.bf_vx(2) = 0.3f, arrays.bf_vy(2) = 0.4f;  // speed 0.5
  arrays.bf_vz(4) = 9.0f;                        // not a collocation point
  arrays.bf_vx(6) = 2.0f, arrays.bf_vx(10) = 3.0f;  // dry and free-surface sheets
  for (const float speed : {0.0f, -0.25f}) {
    in->SPEEDX = speed;
    ASSERT_EQ(run([&] { output_bfvelocities_main_call(*in, runctl); }), -1);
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
