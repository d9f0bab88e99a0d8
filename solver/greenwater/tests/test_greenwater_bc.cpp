// The deck-edge condition on the 2 x 3 panel deck: a calm sea leaves every face dry, the bulwark
// lowers the edge water by its height, the mirror side of a half model takes the mirrored
// free-surface point, the relative velocity in deck axes, and the disturbance terms.
#include <gtest/gtest.h>

#include <string>

#include "platform/fio.hpp"
#include "solver/greenwater/greenwater.hpp"
#include "solver/greenwater/tests/greenwater_fixture.hpp"
#include "solver/core/tests/solver_fixture.hpp"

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

// The velocity of the water with the disturbance of the boundary-value solution (WET_PAN = 1): a
// full model adds the symmetric disturbance, the steady local flow and both mode sums; on a half
// model the given side adds the antisymmetric disturbance as well, and the mirror side takes it,
// the antisymmetric mode sum and the steady local y velocity with their signs turned (the
// symmetric mode sum's y too), with the body velocity taken at the mirrored point.
void expect_disturbed_velocity(GreenwaterBcArgs a, GreenWaterModule& m, const DeckModel& deck, float X_GRN,
                               float DX_GRN, const GreenEdge& e, int f, int isym) {
  const float vs[3] = {0.01f, 0.02f, 0.03f}, va[3] = {0.004f, 0.005f, 0.006f}, W[2] = {0.07f, 0.08f};
  const float S[3] = {0.1f, 0.2f, 0.3f}, A[3] = {0.011f, 0.013f, 0.017f};
  a.WET_PAN = 1;
  a.disturbance = [&](int, float& zs, float& za, float v1[3], float v2[3], float w[2], float s3[3], float a3[3]) {
    zs = za = 0;
    for (int d = 0; d < 3; ++d) v1[d] = vs[d], v2[d] = va[d], s3[d] = S[d], a3[d] = A[d];
    w[0] = W[0], w[1] = W[1];
  };
  GREENWATER_BC(a, m, X_GRN, DX_GRN);
  const int side = e.iedge_side[f], fs = e.iedge_fs[f];
  ASSERT_GT(fs, 0);
  double want[3];
  if (isym == 0) {
    for (int d = 0; d < 2; ++d) want[d] = vs[d] + W[d] + S[d] + A[d];
    want[2] = S[2] + A[2] + vs[2];
  } else if (side > 0) {
    for (int d = 0; d < 2; ++d) want[d] = vs[d] + va[d] + W[d] + S[d] + A[d];
    want[2] = S[2] + A[2] + vs[2] + va[2];
  } else {
    want[0] = vs[0] - va[0] + W[0] + S[0] - A[0];
    want[1] = vs[1] - va[1] - W[1] + A[1] - S[1];
    want[2] = S[2] - A[2] + vs[2] - va[2];
  }
  // the yaw rate's body velocity omega x rp at the free-surface point, mirrored on the mirror side
  const double omega = a.svel[5], x = deck.xct(1, fs), y = isym > 0 && side < 0 ? -deck.xct(2, fs) : deck.xct(2, fs);
  want[0] += omega * y;
  want[1] -= omega * x;
  ASSERT_GT(e.hedge[f], 0.0f);
  for (int d = 0; d < 3; ++d) EXPECT_NEAR(e.uedge[f][d], want[d], 1e-6) << "side " << side << " component " << d;
}

TEST_F(GreenwaterBc, DisturbedWaterVelocityOfAFullModel) {
  eta_pos = eta_neg = 0.8f;
  svel[5] = 0.1f;
  expect_disturbed_velocity(args(), m, deck, deck.X_GRN, deck.DX_GRN, m.bcy_grn(6, m.ny_grn), 1, 0);
}

TEST_F(GreenwaterBcHalf, DisturbedWaterVelocityOnBothSides) {
  eta_pos = eta_neg = 0.8f;
  svel[5] = 0.1f;
  ASSERT_EQ(m.bcy_grn(2, m.ny_grn).iedge_side[1], 1);
  expect_disturbed_velocity(args(), m, deck, deck.X_GRN, deck.DX_GRN, m.bcy_grn(2, m.ny_grn), 1, 1);
  ASSERT_EQ(m.bcy_grn(2, 1).iedge_side[0], -1);
  expect_disturbed_velocity(args(), m, deck, deck.X_GRN, deck.DX_GRN, m.bcy_grn(2, 1), 0, 1);
}

}  // namespace
}  // namespace kelvo::solver::test
