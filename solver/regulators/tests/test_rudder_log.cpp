// The rudder log: its opening with the header of a new file, its records for one, two and many
// rudders, and the log as the time loop calls it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "input/detail.hpp"
#include "solver/regulators/autopilot.hpp"
#include "solver/core/force_context.hpp"
#include "solver/core/motion_state.hpp"
#include "solver/regulators/rudder_log.hpp"
#include "solver/core/run_control.hpp"
#include "solver/regulators/tests/autopilot_fixture.hpp"

namespace kelvo::solver {
namespace {

class RudderLog : public test::PilotTest {
 protected:
  void SetUp() override {
    PilotTest::SetUp();
    // The log's unit is global, so one left over from an earlier test would let the main call
    // write where this test has opened nothing.
    rudder_log = {};
    input::detail::assign_text(items.FILESTATUS, "new");
    input::detail::assign_text(items.FILERUD, "rudder.log");
    sdis.resize({1, 5}, 6);
    force.resize(100, 6);
  }
  FArray<float, 2> sdis, force;
};

TEST_F(RudderLog, OpenedOnlyWithRuddersAndAName) {
  items.IRUD = 0;
  EXPECT_EQ(open_rudder_log(items, 6, 0, 100), 0);
  EXPECT_EQ(test::slurp("rudder.log"), "");
  // Without rudders the name itself is replaced by "0", the value that means no log. The name has
  // to be assigned again before the log can be opened below.
  EXPECT_EQ(input::detail::trimmed(items.FILERUD), "0");

  items.IRUD = 1;
  input::detail::assign_text(items.FILERUD, "0");
  EXPECT_EQ(open_rudder_log(items, 6, 0, 100), 0);

  items.IRUD = 2;
  input::detail::assign_text(items.FILERUD, "rudder.log");
  const int u = open_rudder_log(items, 6, 0, 100);
  EXPECT_GE(u, 130);
  ASSERT_EQ(fio::CLOSE(u), 0);
  // the header as gfortran's list-directed output gives it
  const auto l = test::lines_of("rudder.log");
  ASSERT_EQ(l.size(), 3u);
  EXPECT_EQ(l[0], " title=\"rudder_angle\"");
  EXPECT_EQ(l[1], " variables=t,angle1,d2,d6,force1");
  EXPECT_EQ(l[2], " zone i=           2  j=         100");

  // a restart continues the log after its header: nothing is written again
  const int v = open_rudder_log(items, 6, 1, 100);
  ASSERT_EQ(fio::CLOSE(v), 0);
  // Still three lines: the restart has neither emptied the file nor repeated the header.
  EXPECT_EQ(test::lines_of("rudder.log").size(), 3u);
}

TEST_F(RudderLog, RecordWidthsAndValues) {
  const float g = 9.81f, rho = 1025.0f;
  sdis(5, 2) = 0.125f, sdis(5, 6) = 0.05f;
  FArray<float, 1> delta{100};
  for (int k = 1; k <= 7; ++k) delta(k) = 0.01f * static_cast<float>(k), force(k, 2) = 0.001f * static_cast<float>(k);
  struct Case {
    int irud;
    std::vector<std::size_t> widths;
  };
  // Fields are 11 wide. One rudder gives time, angle, two motions and force, 5 * 11 = 55, and each
  // further rudder adds an angle and a force, hence 77 for two. Seven rudders need 17 fields: 16
  // fill the first line, and the last follows a blank field on the second, 22 wide. No rudder
  // means no record.
  for (const Case& cs : {Case{1, {55}}, Case{2, {77}}, Case{7, {176, 22}}, Case{0, {}}}) {
    ASSERT_EQ(test::open_text(140, "log.txt"), 0);
    WRITE_RUDDER_LOG(140, 4.0f, sdis, cs.irud, rho, g, delta, force);
    ASSERT_EQ(fio::CLOSE(140), 0);
    const auto l = test::lines_of("log.txt");
    ASSERT_EQ(l.size(), cs.widths.size()) << cs.irud;
    for (std::size_t i = 0; i < l.size(); ++i) EXPECT_EQ(l[i].size(), cs.widths[i]) << cs.irud;
    if (cs.irud == 0) continue;
    EXPECT_EQ(l[0].substr(0, 11), "      1.277");  // 4 / sqrt(9.81)
    // Angles and motion 6 are converted to degrees, motion 2 is written as it is, and the force is
    // multiplied by rho * g, 0.001 * 1025 * 9.81 = 10.06. The fifth value is the second rudder's
    // angle, so it is skipped for a single rudder.
    const double want[5] = {0.01 * 180 / M_PI, 0.125, 0.05 * 180 / M_PI, 0.001 * rho * g, 0.02 * 180 / M_PI};
    for (int v = 0; v < (cs.irud == 1 ? 4 : 5); ++v) {
      const double x = std::stod(l[0].substr(11 + 11 * static_cast<std::size_t>(v), 11));
      EXPECT_NEAR(x, want[v], std::fabs(want[v]) * 1e-3) << v;
    }
    if (cs.irud == 7) {
      EXPECT_EQ(l[1].substr(0, 11), std::string(11, ' '));
    }
  }
}

TEST_F(RudderLog, MainCallWritesTheStepFromTheModules) {
  MotionHistories h;
  h.allocate(6);
  h.sdis(5, 2) = 0.5f;
  // The main call takes the motions through this pointer, so h has to live until the last call.
  autopilot.motion = &h;
  autopilot.delta(1) = 0.1f;
  force_module.allocate(6, 0);
  force_module.rudder_forces(1, 2) = 2.0f;
  items.IRUD = 1;
  RunControl rc;
  rc.t_step = 9.81f;
  // no log open: nothing
  write_rudder_log_main_call(items, rc);
  ASSERT_EQ(test::open_text(141, "main.log"), 0);
  rudder_log.unit = 141;
  items.IJET = 1;  // every entry a jet: nothing
  write_rudder_log_main_call(items, rc);
  items.IJET = 0;
  write_rudder_log_main_call(items, rc);
  ASSERT_EQ(fio::CLOSE(141), 0);
  const auto l = test::lines_of("main.log");
  // Three calls leave a single line, which proves that the calls without a unit and with jets
  // alone wrote nothing.
  ASSERT_EQ(l.size(), 1u);
  // The time is 9.81 / sqrt(9.81) = 3.132, the angle 0.1 rad = 5.730 degrees, and the force 2 *
  // rho * g = 20110.
  EXPECT_EQ(l[0], "      3.132  5.730E+00  5.000E-01  0.000E+00  2.011E+04");
}

}  // namespace
}  // namespace kelvo::solver
