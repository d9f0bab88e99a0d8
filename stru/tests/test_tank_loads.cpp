// Tank pressures of frequency-domain results on one face: the apparent acceleration of a point,
// and the complex or the real and imaginary records p = s rho_t A (x0 - x) of every item.
#include <cmath>
#include <complex>
#include <map>
#include <vector>

#include "stru/hydro_results.hpp"
#include "stru/loaded_faces.hpp"
#include "stru/tank_loads.hpp"
#include "stru/tests/load_file_support.hpp"
#include "stru/tests/stru_fixture.hpp"

namespace kelvo::stru::test {
namespace {

class TankLoads : public StruCase {};

TEST_F(TankLoads, ApparentAccelerationOfAPointInHeave) {
  HydroResults& h = hydro_results;
  h.g = 9.81F;
  h.ez[2] = 1.0F;
  h.nsets = 1;
  h.motion = FArray<std::complex<float>, 2>(Bounds(1, 6), Bounds(1, 1));
  h.motion(3, 1) = {2.0F, -1.0F};   // heave
  h.motion(4, 1) = {0.01F, 0.0F};   // roll
  Vec3 im{}, re{};
  const float we = 0.7F;
  POINT_ACCELERATION_FD({0.0F, 3.0F, 0.0F}, 1, we, im, re);
  // A = -we^2 (u + theta x d) + theta x (0, 0, -g), d = (0, 3, 0): theta x d = (0, 0, 0.03)
  const double w2 = 0.7 * 0.7;
  EXPECT_NEAR(re[0], 0.0, 1e-6);
  EXPECT_NEAR(re[1], 0.01 * 9.81, 1e-5);
  EXPECT_NEAR(re[2], -w2 * (2.0 + 0.03), 1e-5);
  EXPECT_NEAR(im[2], -w2 * -1.0, 1e-5);
}

TEST_F(TankLoads, ComplexOrRealAndImaginaryRecordsPerItem) {
  // a shell at z = -0.5 under the zero-pressure point at z = 0.5; two items, occurrence 2 of 2
  const std::map<int, Vec3> xyz = {{1, {0, 0, -0.5F}}, {2, {0, 1, -0.5F}}, {3, {1, 1, -0.5F}}, {4, {1, 0, -0.5F}}};
  FaceLoadModel model;
  model.nodes = [&](int n, std::array<float, 3>& x) { x = xyz.at(n); };
  const std::vector<int> nodes = {1, 2, 3, 4};
  LoadedFaces faces;
  LOACON(24, nodes, -1, faces);
  ASSERT_EQ(faces.status, 0);
  TankSet t;
  t.tanks = {2};
  t.zero_point = {{0.5F, 0.5F, 0.5F}};
  t.re_over_g = {{{0, 0, 1.0F}, {0, 0, 0.25F}}};
  t.im_over_g = {{{0, 0, 0.5F}, {0, 0, -2.0F}}};
  ElementLoadCall call;
  call.element = 7;
  call.occ = 2;
  call.nocc = 2;
  call.faces = &faces;
  const float rho_g = 1000.0F * 9.81F;
  for (int non_complex : {0, 1}) {
    SCOPED_TRACE(non_complex);
    stru_parameters.NON_COMPLEX = non_complex;
    ASSERT_TRUE(testing::open_new(45, "tank.fem"));
    LoadFile lf{45, true, 0};
    PressureLoadResult r;
    TANK_LOADS_FD(model, call, rho_g, t, 0, lf, r);
    ASSERT_EQ(fio::CLOSE(45), 0);
    EXPECT_EQ(r.status, 0);
    const std::vector<testing::FemRecord> recs = testing::fem_records("tank.fem");
    // value -s rho_t g (A/g) . (x - x0), x - x0 = (0, 0, -1)
    const double s = faces.side, re[2] = {1.0, 0.25}, im[2] = {0.5, -2.0};
    if (non_complex == 0) {
      ASSERT_EQ(recs.size(), 2U);
      for (int item = 0; item < 2; ++item) {
        const std::vector<double>& v = recs[static_cast<std::size_t>(item)].values;
        EXPECT_EQ(v[0], 2 + 2 * item) << "load case occ + item nocc";
        EXPECT_EQ(v[2], 1.0) << "complex";
        EXPECT_NEAR(v[8], s * rho_g * re[item], 1e-2);
        EXPECT_NEAR(v[12], s * rho_g * im[item], 1e-2);
      }
    } else {
      ASSERT_EQ(recs.size(), 4U);
      for (int item = 0; item < 2; ++item) {
        const std::vector<double>& a = recs[static_cast<std::size_t>(2 * item)].values;
        const std::vector<double>& b = recs[static_cast<std::size_t>(2 * item + 1)].values;
        const int m = 2 + 2 * item;
        EXPECT_EQ(a[0], 2 * m - 1);
        EXPECT_EQ(b[0], 2 * m);
        EXPECT_NEAR(a[8], s * rho_g * re[item], 1e-2);
        EXPECT_NEAR(b[8], s * rho_g * im[item], 1e-2);
      }
    }
  }
}

}  // namespace
}  // namespace kelvo::stru::test
