// A frequency-domain result file of kelvo_fourier (its load-transfer file) read back: frame,
// panels, frequencies in the order of their wave lengths, pressures, point forces and motions.
#include <cmath>
#include <complex>
#include <string>

#include "fourier/datasets.hpp"
#include "fourier/fourier_main.hpp"
#include "fourier/groups.hpp"
#include "fourier/parameters.hpp"
#include "fourier/result_arrays.hpp"
#include "fourier/result_file.hpp"
#include "fourier/result_kinds.hpp"
#include "stru/tests/result_db_fixture.hpp"

namespace kelvo::stru::test {
namespace {

namespace fr = kelvo::fourier;

class FourierResults : public ResultDb {
 protected:
  void enter() override {
    ResultDb::enter();
    reset_fourier();
  }
  void leave() override {
    reset_fourier();
    ResultDb::leave();
  }
  static void reset_fourier() {
    fr::datasets_module = {};
    fr::groups_module = {};
    fr::fourier_parameters = {};
    fr::fourier_main_state = {};
    fr::result_kinds = {};
    fr::result_arrays = {};
    fr::result_file = {};
    database::records = {};
  }
  // One heading group of a free run analysed at 0.4, 0.6 and 0.8 rad/s, written at the output
  // frequencies 0.4 and 0.8 at length scale 2 and mass scale 8, the panel model placed with
  // heel 4 and trim -2 degrees: entry 2 has the pressure 1, point 1 the force 1 in x, the roll
  // is one degree.
  static void write_load_file() {
    fr::datasets_module.NDATASETS = 1;
    fr::datasets_module.datasets.resize(1);
    fr::Dataset& d = fr::datasets_module.datasets(1);
    d.run_kind = 3;
    d.GRAV = 9.81f;
    d.DENSITY = 1025.0f;
    d.FILEPR = fr::name_field("run1");
    d.tvg_heel = 4.0f;
    d.tvg_trim = -2.0f;
    fr::GroupsModule& g = fr::groups_module;
    g.NSPEEDS = g.NHEADINGS = 1;
    g.speed_groups.resize(1);
    g.headings.resize(1);
    g.outfreqs.resize(2);
    g.outfreqs(1) = 0.4f;
    g.outfreqs(2) = 0.8f;
    g.outfreqs_load = g.outfreqs;
    fr::FourierParameters& p = fr::fourier_parameters;
    p.NFREQS = p.NFREQS_LOAD = 2;
    p.INTER = 0;
    p.LENGTH_SCALE = 2.0f;
    p.MASS_SCALE = 8.0f;
    fr::FourierMainModule& m = fr::fourier_main_state;
    m.NFREQ = 3;
    m.group_freq.resize(3);
    m.group_slot.resize(3);
    for (int i = 1; i <= 3; ++i) {
      m.group_freq(i) = 0.2f + 0.2f * static_cast<float>(i);
      m.group_slot(i) = i;
    }
    d.pf_points.resize(3, 3);
    fr::result_kinds.NPF = 3;
    fr::ResultArrays& r = fr::result_arrays;
    r.rao_motion.resize(6, 3);
    r.tf_ltpres.resize(2, 3);
    r.tf_ptfor.resize(9, 3);
    for (int c = 1; c <= 3; ++c) {
      r.tf_ltpres(2, c) = {1.0f, 0.0f};
      r.tf_ptfor(1, c) = {1.0f, 0.0f};
      r.rao_motion(4, c) = {1.0f, 0.0f};
    }
    std::string geo = " 2\n";
    for (int k = 0; k < 2; ++k) geo += " 0 0 0\n 1 0 0\n 1 1 0\n 0 1 0\n 0.5 0.5 0\n 0 0 -1\n 1.0\n";
    snapshots::test::spit("run1_geo", geo);
    int nlt = 0, status = -1;
    ASSERT_EQ(run_with_listing([&] {
                fr::grfinit_lt("run_load", nlt, status);
                int refcount = 0;
                fr::write_ktf_lt(1, refcount, 3, 3, nlt);
                int failure = 0;
                EXPECT_TRUE(fr::end_result_file(fr::LOAD_RESULT_FILE_UNIT, failure));
              }),
              -1);
    ASSERT_EQ(status, 0);
    database::records = {};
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
