// The dataset tables of the .fmout file: headers, rows, the choice by run kind and mode.
#include <cmath>

#include "fourier/addmass_tables.hpp"
#include "fourier/result_arrays.hpp"
#include "fourier/result_kinds.hpp"
#include "fourier/tests/fourier_fixture.hpp"

namespace kelvo::fourier::test {
namespace {

// Writes t.fmout through write_addmass for two fixed frequencies and hands its lines to the tests.
// The slots are crossed, so row 1 must come from array column 2 and row 2 from column 1; a writer
// that ignored the slots would swap the rows.
class AddmassTables : public InScratchDir {
 protected:
  FArray<float, 1> freq{2}, period{2};
  FArray<int, 1> slot{2};
  void SetUp() override {
    InScratchDir::SetUp();
    freq(1) = 0.5f;
    freq(2) = 1.0f;
    period(1) = 12.566f;
    period(2) = 6.283f;
    slot(1) = 2;  // the rows read the columns through the slots
    slot(2) = 1;
  }
  // run_kind chooses the tables: 3 motions, 2 exciting forces, 1 added mass and damping due to the
  // motion in mode. nc is the number of frequency rows; the heading is given in degrees and passed
  // on in radians.
  AddmassArgs args(int run_kind, int mode, int nc, float heading_deg) {
    AddmassArgs a;
    a.speed = 2.5f;
    a.heading = heading_deg * 3.1415925f / 180.0f;
    a.nc = nc;
    a.xmtn = 1.0f;
    a.ymtn = -2.0f;
    a.zmtn = 3.5f;
    a.run_kind = run_kind;
    a.mode = mode;
    a.grav = 9.81f;
    a.group_freq = &freq;
    a.group_period = &period;
    a.group_slot = &slot;
    return a;
  }
  // The unit is closed before the file is read, so the lines are complete. The arguments are a
  // copy, so setting the unit leaves the caller's alone.
  std::vector<std::string> write(AddmassArgs a) {
    fio::OpenSpec spec;
    spec.file = "t.fmout";
    spec.status = "REPLACE";
    EXPECT_EQ(fio::OPEN(40, spec), 0);
    a.unit = 40;
    write_addmass(a);
    (void)fio::CLOSE(40);
    return lines_of("t.fmout");
  }
};

const std::string kRule = "     " + std::string(74, '-');

TEST_F(AddmassTables, MotionAmplitudesOfAFreeRun) {
  result_arrays = {};
  result_arrays.tf_disp.resize(6, 2);
  result_arrays.tf_vel.resize(6, 2);
  result_arrays.tf_acc.resize(6, 2);
  result_arrays.tf_disp(3, 2) = {0.0f, -0.8f};  // heave of row 1: 0.8 at -90 degrees
  result_arrays.tf_disp(5, 1) = {-2.0f, 0.0f};  // pitch of row 2: 2 at 180 degrees
  result_kinds = {};
  const auto l = write(args(3, 0, 2, 0.5f));
  ASSERT_EQ(l.size(), 6u * 13u);
  EXPECT_EQ(l[0], "");
  EXPECT_EQ(l[2], kRule);
  EXPECT_EQ(l[3], std::string(23, ' ') + "MOTION AMPLITUDES IN SURGE-HEAVE-PITCH");
  EXPECT_EQ(l[5], "            Translations at : (x,y,z) = (    1.000,   -2.000,    3.500)");
  EXPECT_EQ(l[7], "      Speed Heading Period     |M1|    <M1     |M3|    <M3     |M5|    <M5");
  EXPECT_EQ(l[9], "       L/T    deg      T        L/L    deg      L/L    deg     deg/L   deg");
  EXPECT_EQ(l[10], kRule);
  EXPECT_EQ(l[11], "      2.500     1   12.566  0.000E+00    0  8.000E-01  -90  0.000E+00    0");
  EXPECT_EQ(l[12].substr(0, 40), "      2.500     1    6.283  0.000E+00   ");
  EXPECT_EQ(l[12].substr(58), "  2.000E+00  180");
  EXPECT_EQ(l[16], std::string(25, ' ') + "MOTION AMPLITUDES IN SWAY-ROLL-YAW");
  EXPECT_EQ(l[68], std::string(25, ' ') + "ACCELERATION AMPLITUDES IN SWAY-ROLL-YAW");
  // a heading of -0.5 degree rounds away from zero
  const auto m = write(args(3, 0, 1, -0.5f));
  EXPECT_EQ(m[11].substr(11, 6), "    -1");
}

TEST_F(AddmassTables, ExcitingForcesAndAddedMass) {
  result_arrays = {};
  result_arrays.tf_exforce.resize(6, 2);
  result_arrays.added_mass.resize(6, 2, 6);
  result_arrays.damping.resize(6, 2, 6);
  // The indices are force component, slot and motion mode: (3, 2, 3) is A33 of row 1, and (5, 2,
  // 3) below is its B53.
  result_arrays.added_mass(3, 2, 3) = 1234.5f;
  result_arrays.damping(5, 2, 3) = -55.0f;
  result_arrays.added_mass(1, 2, 1) = 7.0f;
  result_kinds = {};
  const auto x = write(args(2, 0, 2, 180.0f));
  ASSERT_EQ(x.size(), 2u * 13u);
  EXPECT_EQ(x[3], std::string(24, ' ') + "EXCITING FORCES IN SURGE-HEAVE-PITCH");
  EXPECT_EQ(x[5], "              Moments wrt : (x,y,z) = (    1.000,   -2.000,    3.500)");
  EXPECT_EQ(x[7], "      Speed Heading Period     |X1|    <X1     |X3|    <X3     |X5|    <X5");

  const auto h = write(args(1, 3, 2, 180.0f));
  ASSERT_EQ(h.size(), 12u + 2u);
  EXPECT_EQ(h[3], std::string(20, ' ') + "ADDED MASS AND DAMPING DUE TO HEAVE");
  EXPECT_EQ(h[7], "      Speed  Omega     A13       A33       A53       B13       B33       B53  ");
  EXPECT_EQ(h[8], "");
  EXPECT_EQ(h[10], std::string(22, ' ') + "  M         M         ML       M/T       M/T       ML/T");
  // head seas: we = w + U w^2 / g
  const float we = 0.5f - std::cos(3.1415925f) * 2.5f * (0.5f * 0.5f) / 9.81f;
  EXPECT_EQ(h[12].substr(0, 18), fio::fstr("(4X,F7.3,F7.3)", 2.5f, we));
  // Six coefficients of 10 characters follow the 18 of speed and frequency, so A33 starts at 18 +
  // 10 = 28 and B53 at 18 + 5 x 10 = 68.
  EXPECT_EQ(h[12].substr(28, 10), "  1.23E+03");
  EXPECT_EQ(h[12].substr(68, 10), " -5.50E+01");

  // sway ends in a blank; a mode outside 1..6 writes the surge table after four empty lines
  EXPECT_EQ(write(args(1, 2, 0, 90.0f))[3], std::string(20, ' ') + "ADDED MASS AND DAMPING DUE TO SWAY ");
  const auto s = write(args(1, 7, 1, 90.0f));
  ASSERT_EQ(s.size(), 14u + 1u);
  EXPECT_EQ(s[3], "");
  EXPECT_EQ(s[5], std::string(20, ' ') + "ADDED MASS AND DAMPING DUE TO SURGE");
  EXPECT_EQ(s[14].substr(18, 10), "  7.00E+00");
}

}  // namespace
}  // namespace kelvo::fourier::test
