// The deck-edge condition on the 2 x 3 panel deck: a calm sea leaves every face dry, the bulwark
// lowers the edge water by its height, the mirror side of a half model takes the mirrored
// free-surface point, the relative velocity in deck axes, and the disturbance terms.
#include <gtest/gtest.h>

#include <string>

#include "platform/fio.hpp"
#include "solver/greenwater.hpp"
#include "solver/tests/greenwater_fixture.hpp"
#include "solver/tests/solver_fixture.hpp"

namespace kelvo::solver::test {
namespace {

const float kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

class GreenwaterBc : public InScratchDir {
 protected:
  void SetUp() override {
    InScratchDir::SetUp();
    ASSERT_EQ(open_text(123, "debug.log"), 0);
    m = GreenWaterModule{};
    ASSERT_EQ(run_with_listing("listing.txt", [&] {
                auto a = deck.args(isym);
                SET_GREENWATER_PANEL(a, m);
              }),
              -1);
    // earth positions of the free-surface points: the body points, then their mirror images
    fs_pos.resize(3, 2 * deck.ncoll);
    for (int p = 1; p <= deck.ncoll; ++p)
      for (int d = 1; d <= 3; ++d) {
        fs_pos(d, p) = deck.xct(d, p);
        fs_pos(d, deck.ncoll + p) = d == 2 ? -deck.xct(d, p) : deck.xct(d, p);
      }
  }
  void TearDown() override {
    (void)fio::CLOSE(123);
    InScratchDir::TearDown();
  }
  GreenwaterBcArgs args() {
    return GreenwaterBcArgs{.nmot = 6, .WET_PAN = 0, .t = 0, .BULWARK = 0, .sdis = sdis, .svel = svel,
                            .Q = kIdentity, .EUL = kIdentity, .fs_pos = fs_pos, .xct = deck.xct, .U = U,
                            .wave = [this](float, float y, float, float& eta, float v[3]) {
                              eta = y > 0 ? eta_pos : eta_neg;
                              for (int d = 0; d < 3; ++d) v[d] = vwave[d];
                            }};
  }
  // the heights of the south faces of row 1 and the north faces of the last row
  void heights(float& south, float& north) {
    south = m.bcy_grn(2, 1).hedge[0];
    north = m.bcy_grn(2, m.ny_grn).hedge[1];
  }
  int isym = 0;
  DeckModel deck;  // deck at z = 0.5
  GreenWaterModule m;
  FArray<float, 2> fs_pos, U{2, 5};
  float sdis[6]{}, svel[6]{};
  float eta_pos = 0, eta_neg = 0, vwave[3]{};
};

TEST_F(GreenwaterBc, CalmSeaLeavesEveryFaceDry) {
  m.hmax_grn = 0.25f;
  auto a = args();
  GREENWATER_BC(a, m, deck.X_GRN, deck.DX_GRN);
  for (int iy = 1; iy <= m.ny_grn; ++iy)
    for (int ix = 1; ix <= m.nx_grn; ++ix)
      for (const GreenEdge* e : {&m.bcx_grn(ix, iy), &m.bcy_grn(ix, iy)})
        for (int f = 0; f < 2; ++f) {
          EXPECT_EQ(e->hedge[f], 0.0f);
          for (int c = 0; c < 3; ++c) EXPECT_EQ(e->uedge[f][c], 0.0f);
        }
  EXPECT_EQ(m.hmax_grn, 0.25f);
}

TEST_F(GreenwaterBc, BulwarkLowersTheEdgeWaterByItsHeight) {
  eta_pos = eta_neg = 0.8f;
  struct Case {
    float bulwark, h;
  };
  for (const Case c : {Case{0.0f, 0.3f}, Case{0.1f, 0.2f}, Case{0.25f, 0.05f}, Case{0.3f, 0.0f}, Case{0.5f, 0.0f}}) {
    m.hmax_grn = 0;
    auto a = args();
    a.BULWARK = c.bulwark;
    GREENWATER_BC(a, m, deck.X_GRN, deck.DX_GRN);
    float s, n;
    heights(s, n);
    EXPECT_NEAR(s, c.h, 2e-6) << c.bulwark;
    EXPECT_NEAR(n, c.h, 2e-6) << c.bulwark;
    EXPECT_NEAR(m.bcx_grn(m.nx_grn, 3).hedge[1], c.h, 2e-6) << c.bulwark << ": the forward edge";
    EXPECT_EQ(m.bcx_grn(1, 3).hedge[0], 0.0f) << "the cut at X_GRN is never evaluated";
    EXPECT_NEAR(m.hmax_grn, c.h, 2e-6) << c.bulwark;
  }
}

TEST_F(GreenwaterBc, RelativeVelocityInDeckAxes) {
  eta_pos = eta_neg = 0.8f;
  vwave[0] = 0.2f, vwave[1] = 0.1f, vwave[2] = -0.1f;
  U(1, 2) = 0.05f;  // base flow at the free-surface point abreast of the middle panels
  svel[0] = 0.5f;   // surge
  svel[5] = 0.1f;   // yaw rate: omega x rp at rp = (1.5, 1.5, 0) is (-0.15, 0.15, 0)
  auto a = args();
  GREENWATER_BC(a, m, deck.X_GRN, deck.DX_GRN);
  const GreenEdge& e = m.bcy_grn(6, m.ny_grn);  // column 6 lies on the middle panels
  ASSERT_EQ(e.iedge_fs[1], 2);
  EXPECT_NEAR(e.uedge[1][0], 0.2f - 0.05f - 0.5f + 0.15f, 1e-6);
  EXPECT_NEAR(e.uedge[1][1], 0.1f - 0.15f, 1e-6);
  EXPECT_EQ(e.uedge[1][2], 0.0f) << "water going down along the deck normal counts as 0";
}

class GreenwaterBcHalf : public GreenwaterBc {
 protected:
  void SetUp() override {
    isym = 1;
    GreenwaterBc::SetUp();
  }
};

TEST_F(GreenwaterBcHalf, MirrorSideTakesTheMirroredPointAndTheAntisymmetricPart) {
  eta_pos = 0.8f, eta_neg = 0.6f;
  struct Case {
    int wet_pan;
    float zs, za, south, north;
  };
  const Case cases[] = {{0, 0.0f, 0.0f, 0.1f, 0.3f}, {1, 0.05f, 0.02f, 0.13f, 0.37f}};
  for (const auto& c : cases) {
    auto a = args();
    a.WET_PAN = c.wet_pan;
    a.disturbance = [&c](int, float& zs, float& za, float*, float*, float*, float*, float*) { zs = c.zs, za = c.za; };
    GREENWATER_BC(a, m, deck.X_GRN, deck.DX_GRN);
    float s, n;
    heights(s, n);
    EXPECT_EQ(m.bcy_grn(2, 1).iedge_side[0], -1);
    EXPECT_NEAR(s, c.south, 2e-6) << "WET_PAN " << c.wet_pan;
    EXPECT_NEAR(n, c.north, 2e-6) << "WET_PAN " << c.wet_pan;
  }
}

}  // namespace
}  // namespace kelvo::solver::test
