// The base flow as a stage of whole runs of kelvo_setup: the steady record on .jou3, and with
// IFSBC = 3 the three mode records that replace the velocity records of .jou4.
#include <gtest/gtest.h>

#include <cmath>

#include "setup/basefl.hpp"
#include "setup/basefl_stage.hpp"
#include "setup/tests/setup_fixture.hpp"

namespace kelvo::setup::test {
namespace {

class BaseFlowStage : public SetupRun {};

TEST_F(BaseFlowStage, JournalsOfAHalfBoxWithAndWithoutModes) {
  Box b;
  b.nx = 5;
  b.ny = 5;
  b.nz = 5;
  write_model("hull", half_model(b, 5, 4.0));
  struct Case {
    int ifsbc, infnmr;
    const char* prefix;
  };
  for (const Case c : {Case{1, 1, "steady"}, Case{3, 1, "modes"}, Case{3, 0, "modes0"}}) {
    SCOPED_TRACE(c.prefix);
    basefl_state = {};
    write_input(c.prefix, "hull.tvg",
                "IFSBC = " + std::to_string(c.ifsbc) + ", INFNMR = " + std::to_string(c.infnmr));
    ASSERT_EQ(run_prefix(c.prefix), 0) << read_text(std::string(c.prefix) + ".LIS");
    const int N = setup_main_state.ntot;
    const auto j3 = read_records(std::string(c.prefix) + ".jou3");
    ASSERT_TRUE(j3.ok);
    ASSERT_EQ(j3.records.size(), 2u);  // the base flow, then the model's checksum
    ASSERT_EQ(j3.records[1].size(), 8u);
    const auto v = values_of<float>(j3.records[0]);
    ASSERT_EQ(v.size(), 7u * N);
    // the hull moves along +x with unit speed: on its ends x = 0 and x = len the flow moves
    // with it, vx = 1
    const auto& g = panel_model::grid;
    int ends = 0;
    for (int k = 1; k <= N; ++k) {
      const float* r = &v[7 * (k - 1)];
      for (int q = 0; q < 7; ++q) EXPECT_TRUE(std::isfinite(r[q])) << k;
      if (g.indom(k) != 0 && c.ifsbc == 1 && std::fabs(g.nvec(1, k)) > 0.99f) {
        EXPECT_NEAR(r[1], 1.0f, 1e-4f) << k;
        ++ends;
      }
    }
    if (c.ifsbc == 1) {
      EXPECT_GT(ends, 0);
    }
    const auto j4 = read_records(std::string(c.prefix) + ".jou4");
    ASSERT_TRUE(j4.ok);
    if (c.ifsbc == 3) {
      ASSERT_EQ(j4.records.size(), 3u);
      for (const auto& r : j4.records) EXPECT_EQ(r.size(), 3u * N * sizeof(float));
    } else {
      for (const auto& r : j4.records) EXPECT_EQ(r.size(), 6 * sizeof(float));  // velocity records
    }
    const auto lis = lines_of(std::string(c.prefix) + ".LIS");
    int modes = 0;
    for (const auto& l : lis)
      if (l.rfind("  mode", 0) == 0) ++modes;  // list-directed: a blank, then the text
    EXPECT_EQ(modes, c.ifsbc == 3 ? 3 : 0);
    EXPECT_EQ(lis.back(), " FINISHED: SUCCESS");
  }
}

}  // namespace
}  // namespace kelvo::setup::test
