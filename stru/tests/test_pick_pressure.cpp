// The panel-pressure time history: the nearest record of each requested time, the ties, the
// end of the file and the panel count of the header.
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "stru/tests/stru_fixture.hpp"

namespace kelvo::stru::test {
namespace {

class PressureHistoryPick : public StruCase {
 protected:
  // Records at 0, 0.5, ... (n of them) for npan panels; the pressure of panel k at time t is
  // 10 t + k, written over two lines a record.
  static void write_history(int npan_header, int npan, int n) {
    char head[64];
    std::snprintf(head, sizeof head, "Panels and steps:%6d%7d\n", npan_header, n);
    std::ostringstream s;
    s << head;
    for (int r = 0; r < n; ++r) {
      const double t = 0.5 * r;
      s << " " << t << "\n";
      for (int k = 1; k <= npan; ++k) s << " " << 10 * t + k;
      s << "\n";
    }
    spit("press", s.str());
  }
  // The time of the record picked (from the pressure of panel 1).
  static double picked_time() { return (pressure_history.P_PICK.at(0) - 1.0) / 10.0; }
};

TEST_F(PressureHistoryPick, NearestRecordsAndTies) {
  write_history(3, 3, 6);
  struct Case {
    float t;
    double record;
    float t_cur;  // the last record read afterwards
  };
  const std::vector<Case> cases = {
      {0.0f, 0.0, 0.0f},     // exact: nothing read
      {0.625f, 0.5, 0.5f},
      {0.75f, 0.5, 1.0f},    // a tie keeps the earlier record
      {0.875f, 1.0, 1.5f},
      {1.5f, 1.5, 1.5f},     // within 1e-6 of the last record read
      {1.2f, 1.5, 2.0f},     // before the last record read: that record, one record further
  };
  ASSERT_EQ(run_with_listing([&] {
              ASSERT_EQ(open_pressure_history("press", 3), 0);
              EXPECT_EQ(pressure_history.HALF_STEP, 0.25f);
              EXPECT_EQ(pressure_history.T_CUR, 0.0f);
              for (const Case& c : cases) {
                SCOPED_TRACE(c.t);
                int st = -5;
                PICK_PRESSURE_RECORD(c.t, st);
                EXPECT_EQ(st, 0);
                EXPECT_NEAR(picked_time(), c.record, 1e-6);
                EXPECT_EQ(pressure_history.P_PICK.at(2), static_cast<float>(10 * c.record + 3));
                EXPECT_EQ(pressure_history.T_CUR, c.t_cur);
              }
            }),
            -1);
}

TEST_F(PressureHistoryPick, ATimeBeyondTheLastRecordEndsTheRun) {
  write_history(2, 2, 3);  // 0, 0.5, 1.0
  EXPECT_EQ(run_with_listing([] {
              ASSERT_EQ(open_pressure_history("press", 2), 0);
              int st = 0;
              PICK_PRESSURE_RECORD(1.0f, st);
              EXPECT_NEAR(picked_time(), 1.0, 1e-6);
              PICK_PRESSURE_RECORD(1.3f, st);
            }),
            0);
  EXPECT_TRUE(has_line(listing(), "Error while reading pressure"));
}

TEST_F(PressureHistoryPick, HeaderAndFirstRecords) {
  write_history(4, 3, 4);
  ASSERT_EQ(run_with_listing([] { EXPECT_EQ(open_pressure_history("press", 3), TH_PANEL_COUNT); }), -1);
  struct Case {
    std::string text;
    std::string line;
  };
  const std::vector<Case> cases = {
      {"", "Error while reading file : press: no panel count"},
      {"Panels and steps:     x      4\n", "Error while reading file : press: no panel count"},
      {"Panels and steps:     2      4\n 0.0 1 2\n", "Error while reading file : press"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    reset();
    spit("press", c.text);
    EXPECT_EQ(run_with_listing([] { (void)open_pressure_history("press", 2); }), 0);
    EXPECT_TRUE(has_line(listing(), c.line));
  }
  reset();
  EXPECT_EQ(run_with_listing([] { (void)open_pressure_history("absent", 2); }), 0);
  EXPECT_TRUE(has_line(listing(), "Error while reading file : absent"));
}

}  // namespace
}  // namespace kelvo::stru::test
