// Table and box helpers of the slamming sections: interval search and extrapolation, the guard of
// zero-length intervals, bilinear interpolation, nearest points and the box operations.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "platform/fio.hpp"
#include "solver/slamming/slam_helpers.hpp"
#include "solver/slamming/tests/slam_fixture.hpp"
#include "solver/core/tests/solver_fixture.hpp"

namespace kelvo::solver {
namespace {

using test::table;

// One row of the 1-D table: abscissas t, ordinates y and the query x, with the expected 1-based
// interval (the one between entries interval and interval + 1) and the expected interpolated
// value.
struct Interp1Case {
  const char* name;
  std::vector<double> t, y;
  double x;
  int interval;
  double value;
};

// The expected interval is the last one whose start does not exceed x, held within 1 to n - 1.
// With t = {0, 0.1, 0.1, 0.2} and x = 0.1 that is interval 3, so the value is 5, from the upper of
// the two equal abscissas. An interval of zero length has no slope, and the row at its upper end
// is expected: 9 for x = 0.3 in the fourth-last kind of table {0, 0.1, 0.2, 0.2}.
const Interp1Case kInterp1Cases[] = {
    {"inside first interval", {0, 1, 2}, {10, 20, 40}, 0.5, 1, 15},
    {"on an inner abscissa: the interval that starts there", {0, 1, 2}, {10, 20, 40}, 1, 2, 20},
    {"beyond the end: last interval extrapolated", {0, 1, 2}, {10, 20, 40}, 3, 2, 60},
    {"below the start: first interval extrapolated", {0, 1, 2}, {10, 20, 40}, -1, 1, 0},
    {"on the last abscissa", {0, 1, 2}, {10, 20, 40}, 2, 2, 40},
    {"two entries", {1, 3}, {0, 1}, 2.5, 1, 0.75},
    // equal neighbours are accepted by the section reader: never a NaN
    {"equal neighbours, on the double abscissa", {0, 0.1, 0.1, 0.2}, {0, 1, 5, 7}, 0.1, 3, 5},
    {"equal neighbours, below them", {0, 0.1, 0.1, 0.2}, {0, 1, 5, 7}, 0.05, 1, 0.5},
    {"zero-length last interval takes its upper row", {0, 0.1, 0.2, 0.2}, {0, 1, 2, 9}, 0.3, 3, 9},
    {"zero-length only interval", {0.5, 0.5}, {3, 4}, 0.1, 1, 4},
};

template <class Real>
void check_interp1(double tol) {
  for (const auto& c : kInterp1Cases) {
    const auto t = table<Real>(c.t), y = table<Real>(c.y);
    const Real x = static_cast<Real>(c.x);
    int i = 0;
    Real v = 0, v_at = 0;
    // The two precisions have functions of different names; if constexpr drops the branch not
    // taken, so each instantiation compiles only the calls that fit its table type.
    if constexpr (sizeof(Real) == 8) {
      i = interp1_index(x, t);
      v = interp1_r8(x, t, y);
      v_at = interp1_at(i, x, t, y);
    } else {
      i = interp1_index_r4(x, t);
      v = interp1_r4(x, t, y);
      v_at = interp1_at_r4(i, x, t, y);
    }
    EXPECT_EQ(i, c.interval) << c.name;
    EXPECT_NEAR(v, c.value, tol) << c.name;
    // Exact on purpose: searching and interpolating in one call must give the same bits as
    // interpolating in the interval found beforehand.
    EXPECT_EQ(v, v_at) << c.name;
  }
}

TEST(SlamInterp1, IntervalSearchExtrapolatesAndNeverDividesByZeroLength) {
  check_interp1<double>(1e-12);
  // The wider tolerance covers single-precision rounding; near the largest value, 60, neighbouring
  // floats are already about 4e-6 apart.
  check_interp1<float>(2e-5);
}

TEST(SlamInterp1, NotANumberFallsToTheLastInterval) {
  const auto t = table<double>({0, 1, 2, 3});
  // Every ordered comparison with a NaN is false, so the result depends on how the search is
  // written; four abscissas make three intervals, and 3 is the last.
  EXPECT_EQ(interp1_index(std::numeric_limits<double>::quiet_NaN(), t), 3);
  EXPECT_EQ(interp1_index_r4(std::numeric_limits<float>::quiet_NaN(), table<float>({0, 1, 2, 3})), 3);
}

TEST(SlamInterp2, BilinearReproducesABilinearFieldAndGuardsZeroLengthCells) {
  // F = 1 + 2x - 3y + 0.5xy is reproduced exactly inside and when extrapolated
  const auto tx = table<double>({0, 1, 3}), ty = table<double>({-1, 0, 2, 4});
  auto f = [](double x, double y) { return 1 + 2 * x - 3 * y + 0.5 * x * y; };
  FArray<double, 2> F(3, 4);
  FArray<float, 2> Fs(3, 4);
  for (int j = 1; j <= 4; ++j)
    for (int i = 1; i <= 3; ++i) {
      F(i, j) = f(tx(i), ty(j));
      Fs(i, j) = static_cast<float>(F(i, j));
    }
  struct Case {
    double x, y;
    int ix, iy;
  };
  // Expected cells are 1-based and found per axis: (2, 3) lies in x cell 1..3 and y cell 2..4,
  // hence {2, 3}, while (-1, 5) is outside on both axes and takes the end cells {1, 3}.
  const Case cases[] = {{0.5, -0.5, 1, 1}, {2, 3, 2, 3}, {1, 0, 2, 2}, {-1, 5, 1, 3}, {4, -2, 2, 1}};
  for (const auto& c : cases) {
    const CellIndex cell = interp2_index_r8(c.x, c.y, tx, ty);
    EXPECT_EQ(cell.ix, c.ix) << c.x << " " << c.y;
    EXPECT_EQ(cell.iy, c.iy) << c.x << " " << c.y;
    EXPECT_NEAR(interp2_r8(c.x, c.y, tx, ty, F), f(c.x, c.y), 1e-12) << c.x << " " << c.y;
    EXPECT_NEAR(interp2_r4(static_cast<float>(c.x), static_cast<float>(c.y), table<float>({0, 1, 3}),
                           table<float>({-1, 0, 2, 4}), Fs),
                f(c.x, c.y), 1e-4)
        << c.x << " " << c.y;
  }
  // a zero-length x cell takes its upper column, a zero-length y cell its upper row
  const auto sx = table<double>({0, 2, 2}), sy = table<double>({0, 1, 1});
  FArray<double, 2> G(3, 3);
  for (int j = 1; j <= 3; ++j)
    for (int i = 1; i <= 3; ++i) G(i, j) = 10 * i + j;
  // With G = 10 i + j the result shows the weights used: x = 5 falls in the zero-length cell and
  // takes i = 3, y = 0.5 is halfway between j = 1 and 2, giving 30 + 1.5.
  EXPECT_DOUBLE_EQ(interp2_r8(5, 0.5, sx, sy, G), 30 + 1.5);
  // Here x is halfway between i = 1 and 2 (15) and y takes j = 3, giving 18.
  EXPECT_DOUBLE_EQ(interp2_r8(1, 3, sx, sy, G), 18);
  // The cell is handed in, zero-length on both axes, so the upper corner G(3, 3) = 33 is expected.
  EXPECT_DOUBLE_EQ(interp2_at_r8({2, 2}, 5, 3, sx, sy, G), 33);
}

TEST(SlamNearest, SmallestMeasureWithTheFirstWinningTies) {
  const auto xs = table<double>({1, -1, 0}), ys = table<double>({0, 0, 1});
  EXPECT_EQ(nearest2(0, 0, xs, ys), 1);  // all three at squared distance 1
  EXPECT_EQ(nearest2(0, 0.9, xs, ys), 3);
  EXPECT_EQ(nearest2_r4(-0.8f, 0.1f, table<float>({1, -1, 0}), table<float>({0, 0, 1})), 2);
  EXPECT_EQ(nearest2(7, 7, table<double>({3}), table<double>({-2})), 1);
  const auto t = table<double>({0, 2, 1, 2});
  EXPECT_EQ(nearest1(1.9, t), 2);  // 2 and 4 equally near: the first
  EXPECT_EQ(nearest1(0.6, t), 3);
  EXPECT_EQ(nearest1_r4(-5.0f, table<float>({0, 2, 1, 2})), 1);
  const auto zs = table<double>({0, 0, 5});
  // Squared distances are 17, 17 and 2, so the third point wins through its z; in the next check
  // they are 1, 1 and 26, and the tie goes to the first.
  EXPECT_EQ(nearest3(0, 0, 4, xs, ys, zs), 3);
  EXPECT_EQ(nearest3(0, 0, 0, xs, ys, zs), 1);
  EXPECT_EQ(nearest3_r4(-1, 0, 0.1f, table<float>({1, -1, 0}), table<float>({0, 0, 1}), table<float>({0, 0, 5})),
            2);
}

// x from 0 to 4 (centre 2), y from -1 to 1 (centre 0), z from -3 to -1 (centre -2)
const SlamBox kBox = {0, 2, 4, -1, 0, 1, -3, -2, -1};

TEST(SlamBoxOps, StrictInsideTest) {
  struct Case {
    const char* name;
    double p[3];
    bool inside;
  };
  const Case cases[] = {
      {"centre", {2, 0, -2}, true},
      {"on the x maximum", {4, 0, -2}, false},
      {"on the x minimum", {0, 0, -2}, false},
      {"on a y face", {2, 1, -2}, false},
      {"on a z face", {2, 0, -3}, false},
      {"on an edge", {4, 1, -2}, false},
      {"on a corner", {0, -1, -3}, false},
      {"just inside", {3.999, 0.999, -1.001}, true},
      {"outside in z", {2, 0, 0}, false},
  };
  // Points on a face, edge or corner count as outside.
  for (const auto& c : cases) EXPECT_EQ(box_inside(c.p, kBox), c.inside) << c.name;
}

TEST(SlamBoxOps, CentreLengthAndCornerTable) {
  EXPECT_EQ(box_centre(kBox), (std::array<double, 3>{2, 0, -2}));
  // The length is the x extent, 4 - 0; y and z both span 2.
  EXPECT_DOUBLE_EQ(box_length(kBox), 4);
  const SlamBox crossed = {5, 4, 1, 0, 0, 0, 0, 0, 0};
  EXPECT_DOUBLE_EQ(box_length(crossed), -4);  // nothing corrects crossed bounds

  const BoxCorners c = box_corner_table(kBox);
  // Corners run with z fastest, then x, then y: for zero-based k, bit 0 selects the z maximum, bit
  // 1 the x maximum and bit 2 the y maximum.
  const double expected[8][3] = {{0, -1, -3}, {0, -1, -1}, {4, -1, -3}, {4, -1, -1},
                                 {0, 1, -3},  {0, 1, -1},  {4, 1, -3},  {4, 1, -1}};
  for (int k = 0; k < 8; ++k)
    for (int a = 0; a < 3; ++a) EXPECT_EQ(c[3 * k + a], expected[k][a]) << "corner " << k + 1;

  // only the z minimum given: corners 1, 3, 5, 7 change their z, nothing else changes
  const double zmin = -7;
  // A null entry keeps the bound of the box itself; the third entry replaces the z minimum and the
  // second, used below, the y maximum.
  const BoxCorners cz = box_corner_table(kBox, {nullptr, nullptr, &zmin, nullptr});
  for (int k = 0; k < 8; ++k)
    for (int a = 0; a < 3; ++a) {
      const bool changed = a == 2 && k % 2 == 0;
      EXPECT_EQ(cz[3 * k + a], changed ? zmin : c[3 * k + a]) << "corner " << k + 1 << " axis " << a;
    }
  const double ymax = 9;
  const BoxCorners cy = box_corner_table(kBox, {nullptr, &ymax, nullptr, nullptr});
  for (int k = 0; k < 8; ++k) EXPECT_EQ(cy[3 * k + 1], k >= 4 ? ymax : -1.0) << "corner " << k + 1;
}

struct BoxFile : test::InScratchDir {};

TEST_F(BoxFile, ReadTakesFileOrderAndWriteGivesItBack) {
  // Each axis is stored in the file as centre, minimum, maximum, whereas SlamBox holds minimum,
  // centre, maximum: 2 0 4 becomes 0, 2, 4. The text also mixes commas, blanks and a line break as
  // separators.
  test::spit("box.txt", "2 0 4, 0 -1 1\n -2 -3 -1\n");
  ASSERT_EQ(test::open_text(20, "box.txt", true), 0);
  SlamBox b{};
  ASSERT_EQ(box_read(20, b), 0);
  EXPECT_EQ(b, kBox);
  ASSERT_EQ(fio::CLOSE(20), 0);

  ASSERT_EQ(test::open_text(21, "out.txt"), 0);
  box_write(21, b);
  // Closed before the same file is opened again on unit 22, so that the read sees the complete
  // output.
  ASSERT_EQ(fio::CLOSE(21), 0);
  ASSERT_EQ(test::open_text(22, "out.txt", true), 0);
  SlamBox back{};
  ASSERT_EQ(box_read(22, back), 0);
  EXPECT_EQ(back, kBox);
  SlamBox short_box{};
  // The file holds a single box, so a second read on the still open unit must report the end of
  // file through its status.
  EXPECT_EQ(box_read(22, short_box), fio::IOSTAT_END);
  ASSERT_EQ(fio::CLOSE(22), 0);
}

}  // namespace
}  // namespace kelvo::solver
