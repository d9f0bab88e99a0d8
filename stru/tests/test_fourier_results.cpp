// A frequency-domain result file of kelvo_fourier (its load-transfer file) read back: frame,
// panels, frequencies in the order of their wave lengths, pressures, point forces and motions.
#include <cmath>
#include <complex>
#include <string>

#include "stru/tests/fourier_load_file.hpp"
#include "stru/tests/result_db_fixture.hpp"

namespace kelvo::stru::test {
namespace {

namespace fr = kelvo::fourier;

class FourierResults : public ResultDb {
 protected:
  void enter() override {
    ResultDb::enter();
    reset_fourier_modules();
  }
  void leave() override {
    reset_fourier_modules();
    ResultDb::leave();
  }
  // One heading group of a free run analysed at 0.4, 0.6 and 0.8 rad/s, written at the output
  // frequencies 0.4 and 0.8 at length scale 2 and mass scale 8, the panel model placed with
  // heel 4 and trim -2 degrees: entry 2 has the pressure 1, point 1 the force 1 in x, the roll
  // is one degree.
  static void write_load_file() {
    FourierLoadFile f;
    f.heel = 4.0f;
    f.trim = -2.0f;
    f.length_scale = 2.0f;
    f.mass_scale = 8.0f;
    f.geometry = " 2\n";
    for (int k = 0; k < 2; ++k) f.geometry += " 0 0 0\n 1 0 0\n 1 1 0\n 0 1 0\n 0.5 0.5 0\n 0 0 -1\n 1.0\n";
    f.fill = [](fr::ResultArrays& r) {
      for (int c = 1; c <= 3; ++c) {
        r.tf_ltpres(2, c) = {1.0f, 0.0f};
        r.tf_ptfor(1, c) = {1.0f, 0.0f};
        r.rao_motion(4, c) = {1.0f, 0.0f};
      }
    };
    f.write("run");
  }
};

TEST_F(FourierResults, LoadTransferFileReadBackFieldByField) {
  write_load_file();
  start_database();
  transfer_result_file = copy_interface_file;
  stru_parameters.NPOINT = 10;
  int status = -99;
  ASSERT_EQ(restore("run_load", 1, status), -1);
  ASSERT_EQ(status, 0);
  const HydroResults& h = hydro_results;
  EXPECT_FALSE(h.time_domain);
  // T = R transposed, R = Ry(trim) Rx(heel)
  const double d = 3.1415925 / 180.0, a = 4 * d, b = -2 * d;
  const double R[3][3] = {{std::cos(b), std::sin(a) * std::sin(b), std::cos(a) * std::sin(b)},
                          {0, std::cos(a), -std::sin(a)},
                          {-std::sin(b), std::sin(a) * std::cos(b), std::cos(a) * std::cos(b)}};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_NEAR(h.T(i, j), R[j - 1][i - 1], 1e-6) << i << "," << j;
  ASSERT_EQ(h.NPANEL, 2);
  for (int c = 1; c <= 3; ++c) EXPECT_NEAR(h.normal(c, 1), -R[2][c - 1], 1e-6) << "normal " << c;
  EXPECT_EQ(h.nheading, 1);
  ASSERT_EQ(h.nfreq, 2);
  EXPECT_EQ(h.omega(1), 0.8f) << "the shorter wave first";
  EXPECT_EQ(h.omega(2), 0.4f);
  EXPECT_LT(h.wave_length(1), h.wave_length(2));
  EXPECT_EQ(h.PRESSURE_LAYOUT, 1);
  for (int f = 1; f <= 2; ++f) {
    EXPECT_EQ(h.pressure(1, f, 1), std::complex<float>(0, 0));
    EXPECT_EQ(h.pressure(2, f, 1), std::complex<float>(2, 0)) << "1 * M / L^2";
  }
  EXPECT_EQ(stru_parameters.NPOINT, 3);
  const double roll = static_cast<float>(3.1415925f / 180.0f) / 2.0;  // degree to radian, over L
  for (int s = 1; s <= 2; ++s) {
    SCOPED_TRACE(s);
    for (int c = 1; c <= 3; ++c) {
      EXPECT_NEAR(h.point_force(c, s, 1).real(), 8.0 * R[0][c - 1], 1e-5) << "force " << c;
      EXPECT_EQ(h.point_force(c, s, 1).imag(), 0.0f);
      EXPECT_NEAR(h.motion(3 + c, s).real(), roll * R[0][c - 1], 1e-7) << "rotation " << c;
      EXPECT_EQ(h.motion(c, s), std::complex<float>(0, 0));
    }
  }
}

}  // namespace
}  // namespace kelvo::stru::test
