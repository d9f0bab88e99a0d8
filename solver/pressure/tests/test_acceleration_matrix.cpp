// Acceleration matrix: which panels each part takes for each option, every part a sum of
// rank-one panel terms, and the mirror panels of a half model.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "solver/pressure/acceleration_matrix.hpp"

namespace kelvo::solver::test {
namespace {

constexpr int kNmot = 7, kBody = 4, kDry = 2, kNpan = kBody + kDry, kColloc = 5;

struct Data {
  FArray<int, 1> point{kNpan}, colloc{kNpan};
  FArray<bool, 1> is_sym{kNmot};
  FArray<float, 1> area{kNpan}, ptot{kNpan};
  FArray<float, 2> pvec{kNmot, kNpan}, pot{kNmot, kColloc}, aslam{kNmot, kNpan}, dry_row{kNmot, kDry};
  FArray<float, 2> rla{kNmot, kNmot}, body{kNmot, kNmot}, slam{kNmot, kNmot}, dry{kNmot, kNmot};

  Data() {
    for (int h = 1; h <= kNpan; ++h) {
      point(h) = kNpan + 1 - h;  // points in reverse order of the panels
      colloc(h) = 1 + (3 * h) % kColloc;
      area(h) = 0.1f + 0.05f * h;
      for (int i = 1; i <= kNmot; ++i) {
        pvec(i, h) = std::sin(0.7f * i + 1.3f * h);
        aslam(i, h) = 0.2f * i - 0.15f * h;
      }
    }
    for (int q = 1; q <= kColloc; ++q)
      for (int j = 1; j <= kNmot; ++j) pot(j, q) = std::cos(0.4f * j - 0.9f * q);
    for (int n = 1; n <= kDry; ++n)
      for (int j = 1; j <= kNmot; ++j) dry_row(j, n) = 0.3f * j * n - 1.0f;
    for (int j = 1; j <= kNmot; ++j) is_sym(j) = j % 2 == 1;
    // pressure at the panels' points: pressed, exactly at the limit, none, just below, then
    // the dry panels pressed and not
    const float p[kNpan] = {1.0f, 1e-7f, 0.0f, 5e-8f, 0.5f, 0.0f};
    for (int h = 1; h <= kNpan; ++h) ptot(point(h)) = p[h - 1];
    body.fill(-5.0f);
    slam.fill(123.0f);
    dry.fill(-7.0f);
  }
};

struct Case {
  const char* name;
  int isym, dry_press;
  const char* file_slam;
  bool geopress;
  std::set<int> body, slam, dry;  // panels expected in each part
  bool slam_formed;
};

TEST(AccelerationMatrix, PartsAreSumsOfRankOneTermsOfTheirPanels) {
  const Case cases[] = {
      {"pressed body panels only", 0, 0, "0", false, {1, 2}, {}, {}, false},
      {"slamming and dry panels", 0, 0, "slam", true, {1, 2}, {1, 2, 5}, {5}, true},
      {"DRY_PRESS 3", 0, 3, "slam", true, {1, 2, 3, 4}, {1, 2, 3, 4, 5}, {5}, true},
      {"DRY_PRESS 5", 0, 5, "slam", true, {1, 2, 3, 4}, {1, 2, 3, 4, 5, 6}, {5, 6}, true},
      {"DumpNoCalc", 0, 0, "DumpNoCalc", true, {1, 2}, {}, {5}, false},
      {"half model", 1, 0, "Dump", false, {1, 2}, {1, 2, 5}, {}, true},
      {"half model, every body panel", 1, 5, "0", false, {1, 2, 3, 4}, {}, {}, false},
  };
  for (const auto& c : cases) {
    Data d;
    AccelerationMatrixArgs a{kNmot, kNpan, kBody, kDry, c.isym, d.point, d.colloc, d.is_sym, d.area,
                             d.pvec, d.pot, d.rla, d.aslam, d.ptot, c.geopress, d.dry_row, d.body, d.slam,
                             d.dry, c.file_slam, c.dry_press};
    ACCELERATION_MATRIX(a);
    for (int i = 1; i <= kNmot; ++i)
      for (int j = 1; j <= kNmot; ++j) {
        double want = 0;
        for (int k : c.body) {
          // a mirror panel of a half model takes its original's local flow, the antisymmetric
          // modes with the opposite sign
          const bool mirror = c.isym == 1 && k > kBody / 2;
          const int q = d.colloc(mirror ? k - kBody / 2 : k);
          const double s = mirror && !d.is_sym(j) ? -1.0 : 1.0;
          want -= double(d.pvec(i, k)) * s * d.pot(j, q) * d.area(k);
        }
        for (int h : c.slam) want -= double(d.pvec(i, h)) * d.aslam(j, h) * d.area(h);
        for (int h : c.dry) want -= double(d.pvec(i, h)) * d.dry_row(j, h - kBody) * d.area(h);
        EXPECT_NEAR(d.rla(i, j), want, 2e-6 * (1 + std::fabs(want))) << c.name << " (" << i << ", " << j << ")";
        if (!c.slam_formed) {
          EXPECT_EQ(d.slam(i, j), 123.0f) << c.name << ": the slamming part is left alone";
        }
        if (!c.geopress) {
          EXPECT_EQ(d.dry(i, j), -7.0f) << c.name << ": the dry-panel part is left alone";
        }
      }
  }
}

}  // namespace
}  // namespace kelvo::solver::test
