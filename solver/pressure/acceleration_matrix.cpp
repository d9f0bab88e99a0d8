// Acceleration matrix of the nonlinear options: a rank-one update per panel and mode column.
#include "solver/pressure/acceleration_matrix.hpp"

#include "solver/core/arrays_detail.hpp"

namespace kelvo::solver {

namespace {

// M(., j) += s * pvec(., h) * coef(j) * area(h), for every mode j.
template <class Coef>
void add_panel(FArray<float, 2>& M, const AccelerationMatrixArgs& a, int h, Coef coef) {
  for (int j = 1; j <= a.nmot; ++j) {
    const float c = coef(j) * a.area(h);
    // The product is subtracted: with pvec 2, coefficient 3 and area 0.5 the entry changes by -3.
    for (int i = 1; i <= a.nmot; ++i) M(i, j) -= a.pvec(i, h) * c;
  }
}

void clear(FArray<float, 2>& M, int nmot) {
  for (int j = 1; j <= nmot; ++j)
    for (int i = 1; i <= nmot; ++i) M(i, j) = 0.0f;
}

}  // namespace

// Each enabled part is rebuilt from zero and the parts are then summed into rla. A part whose
// option is off is neither cleared nor added, so it keeps its earlier values.
void ACCELERATION_MATRIX(AccelerationMatrixArgs& a) {
  auto pressed = [&](int h) { return a.ptot(a.panel_point(h)) >= kPressedLimit; };

  clear(a.body_part, a.nmot);
  const bool every_body = a.DRY_PRESS == 3 || a.DRY_PRESS == 5;
  // With isym nonzero, panels 1 to half are the originals and the rest their mirrors: for nbody
  // 200, panel 130 reads the collocation point of panel 30.
  const int half = a.nbody / 2;
  for (int k = 1; k <= a.nbody; ++k) {
    if (!every_body && !pressed(k)) continue;
    if (a.isym == 0 || k <= half) {
      const int q = a.panel_colloc(k);
      add_panel(a.body_part, a, k, [&](int j) { return a.pot_rla(j, q); });
    } else {
      // the mirror panel takes the local flow of its original, negated for the antisymmetric modes
      const int q = a.panel_colloc(k - half);
      // Only the coefficient comes from the original; pvec and area are still those of mirror
      // panel k.
      add_panel(a.body_part, a, k,
                [&](int j) { return a.mode_is_sym(j) ? a.pot_rla(j, q) : -a.pot_rla(j, q); });
    }
  }

  const std::string slam = trimmed(a.FILE_SLAM);
  const bool slamming = slam != "0" && slam != "DumpNoCalc";
  if (slamming) {
    clear(a.slam_part, a.nmot);
    for (int h = 1; h <= a.npan; ++h) {
      // DRY_PRESS 3 exempts just the body panels from the pressure test, 5 exempts every panel,
      // and other values test them all.
      if (a.DRY_PRESS == 3 && h > a.nbody && !pressed(h)) continue;
      if (a.DRY_PRESS != 3 && a.DRY_PRESS != 5 && !pressed(h)) continue;
      add_panel(a.slam_part, a, h, [&](int j) { return a.aslam(j, h); });
    }
  }

  if (a.GEOPRESS) {
    clear(a.dry_part, a.nmot);
    for (int n = 1; n <= a.ndry; ++n) {
      // Dry panel n sits behind the body panels in pvec, area and panel_point, but dry_row counts
      // from 1.
      const int h = a.nbody + n;
      if (a.DRY_PRESS != 5 && !pressed(h)) continue;
      add_panel(a.dry_part, a, h, [&](int j) { return a.dry_row(j, n); });
    }
  }

  for (int j = 1; j <= a.nmot; ++j)
    for (int i = 1; i <= a.nmot; ++i) {
      float r = a.body_part(i, j);
      if (slamming) r += a.slam_part(i, j);
      if (a.GEOPRESS) r += a.dry_part(i, j);
      a.rla(i, j) = r;
    }
}

}  // namespace kelvo::solver
