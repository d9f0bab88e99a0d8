// The deck-panel pressures on the 2 x 3 panel deck: the mean of the step-mean cell pressures of
// each deck panel's cells, and the panels that stay 0.
#include <gtest/gtest.h>

#include "platform/fio.hpp"
#include "solver/greenwater/greenwater.hpp"
#include "solver/greenwater/tests/greenwater_fixture.hpp"
#include "solver/core/tests/solver_fixture.hpp"

namespace kelvo::solver::test {
namespace {

class GreenwaterPressure : public InScratchDir {};

TEST_F(GreenwaterPressure, DeckPanelsCarryTheMeanOfTheirCells) {
  struct Case {
    const char* name;
    float zd, X_GRN;  // deck height; X_GRN of the pressure step
    float p1, p2, p5;  // panel 1 (aft, y < 0), panel 2 (aft, y > 0), panel 5 (forward, y < 0)
  };
  const Case cases[] = {
      {"whole deck", 0.5f, -0.1f, 2.0f, 5.0f, 4.0f},
      {"aft panels behind X_GRN", 0.5f, 1.5f, 0.0f, 0.0f, 4.0f},
      {"deck below the still-water level", -0.05f, -0.1f, 0.0f, 0.0f, 0.0f},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(open_text(123, "debug.log"), 0);
    GreenWaterModule m;
    DeckModel d(c.zd);
    ASSERT_EQ(run_with_listing("listing.txt", [&] {
                auto a = d.args();
                SET_GREENWATER_PANEL(a, m);
              }),
              -1);
    (void)fio::CLOSE(123);
    // panel 1: cells aft of x = 0.5 at 1, forward of it at 3; panel 2 at 5; panel 5: 4; others 9
    for (int iy = 1; iy <= m.ny_grn; ++iy)
      for (int ix = 1; ix <= m.nx_grn; ++ix) {
        const float x = m.xct_grn(1, ix, iy), y = m.xct_grn(2, ix, iy);
        float p = 9.0f;
        if (x < 1 && y < 0) p = x < 0.5f ? 1.0f : 3.0f;
        if (x < 1 && y > 0) p = 5.0f;
        if (x > 2 && y < 0) p = 4.0f;
        m.pmean_grn()(ix, iy) = p;
      }
    FArray<float, 1> pgrn(d.npan_wet + d.npan_dry);
    pgrn.fill(-1.0f);
    GREENWATER_PRESSURE(m, d.npan_wet, c.X_GRN, d.normal, d.centre, pgrn);
    EXPECT_FLOAT_EQ(pgrn(d.npan_wet + 1), c.p1) << c.name;
    EXPECT_FLOAT_EQ(pgrn(d.npan_wet + 2), c.p2) << c.name;
    EXPECT_FLOAT_EQ(pgrn(d.npan_wet + 5), c.p5) << c.name;
    for (int p = 1; p <= d.npan_wet; ++p) EXPECT_EQ(pgrn(p), 0.0f) << c.name << ": wet panels";
    for (int j = 7; j <= d.npan_dry; ++j) EXPECT_EQ(pgrn(d.npan_wet + j), 0.0f) << c.name << ": tilted and side panels";
  }
}

}  // namespace
}  // namespace kelvo::solver::test
