// Table and box helpers of the slamming sections.
#include "solver/slamming/slam_helpers.hpp"

#include <algorithm>

#include "platform/fio.hpp"

namespace kelvo::solver {

// Reads into a local array first, so a failed read leaves the box as it was.
int box_read(int unit, SlamBox& b) {
  double v[9] = {};
  fio::Reader r(unit, "*");
  for (double& x : v) r >> x;
  const int ios = r.finish();
  if (ios != 0) return ios;
  // file order per axis: centre, minimum, maximum
  for (int a = 0; a < 3; ++a) {
    // A record starting 10 8 12 is stored as b[0] = 8, b[1] = 10, b[2] = 12; box_write undoes this
    // order.
    b[3 * a] = v[3 * a + 1];
    b[3 * a + 1] = v[3 * a];
    b[3 * a + 2] = v[3 * a + 2];
  }
  return 0;
}

void box_write(int unit, const SlamBox& b) {
  fio::Writer w(unit, "*");
  for (int a = 0; a < 3; ++a) w << b[3 * a + 1] << b[3 * a] << b[3 * a + 2];
  (void)w.finish();
}

// The negated test also puts a NaN coordinate outside, and crossed bounds leave no point inside.
bool box_inside(const double p[3], const SlamBox& b) {
  for (int a = 0; a < 3; ++a)
    if (!(b[3 * a] < p[a] && p[a] < b[3 * a + 2])) return false;
  return true;
}

// Each bound is replaced on its own; a null pointer keeps the box's value. The loop order fixes
// the layout: corner 4*iy + 2*ix + iz starts at three times that number, so corner 5 is (xmin,
// ymax, zmax) in c[15] to c[17].
BoxCorners box_corner_table(const SlamBox& b, const BoxBounds& r) {
  const double x[2] = {b[0], b[2]};
  const double y[2] = {r.y_min ? *r.y_min : b[3], r.y_max ? *r.y_max : b[5]};
  const double z[2] = {r.z_min ? *r.z_min : b[6], r.z_max ? *r.z_max : b[8]};
  BoxCorners c{};
  int k = 0;
  for (int iy = 0; iy < 2; ++iy)
    for (int ix = 0; ix < 2; ++ix)
      for (int iz = 0; iz < 2; ++iz) {
        c[k++] = x[ix];
        c[k++] = y[iy];
        c[k++] = z[iz];
      }
  return c;
}

namespace {

// For t = 0, 1, 1, 2 the value x = 1 gives interval 3, the one after the repeated entry. A
// zero-length interval can therefore be returned only at an end of the table: t = 0, 1, 1 with x =
// 1 gives interval 2.
template <class Real>
int interval(Real x, const FArray<Real, 1>& t) {
  const int n = static_cast<int>(t.extent(1));
  for (int i = 2; i <= n; ++i)
    if (x < t(i)) return i - 1;
  return n - 1;
}

// Fraction of the way from t(i) to t(i+1); a zero-length interval counts as its upper end.
template <class Real>
Real fraction(int i, Real x, const FArray<Real, 1>& t) {
  const Real d = t(i + 1) - t(i);
  // The result is not limited to 0..1, which is what makes the ends extrapolate: between 2 and 4,
  // x = 5 gives 1.5.
  return d == Real(0) ? Real(1) : (x - t(i)) / d;
}

// Interpolates along x on the two rows iy and iy + 1, then between the rows along y. With rows 10,
// 20 and 30, 40, an x fraction of 0.5 and a y fraction of 0.25, u = 15, v = 35 and the result is
// 20.
template <class Real>
Real bilinear_at(CellIndex c, Real x, Real y, const FArray<Real, 1>& tx, const FArray<Real, 1>& ty,
                 const FArray<Real, 2>& F) {
  const Real rx = fraction(c.ix, x, tx);
  const Real u = F(c.ix, c.iy) + (F(c.ix + 1, c.iy) - F(c.ix, c.iy)) * rx;
  const Real v = F(c.ix, c.iy + 1) + (F(c.ix + 1, c.iy + 1) - F(c.ix, c.iy + 1)) * rx;
  return u + (v - u) * fraction(c.iy, y, ty);
}

// The first index of the smallest measure.
template <class Measure>
int first_minimum(int n, Measure m) {
  // Point 1 is measured before the loop, so n must be at least 1. The strict comparison keeps the
  // earlier of equals: measures 4, 2, 2 give 2.
  int best = 1;
  auto dbest = m(1);
  for (int i = 2; i <= n; ++i) {
    const auto d = m(i);
    if (d < dbest) {
      dbest = d;
      best = i;
    }
  }
  return best;
}

template <class Real>
int nearest_1d(Real x, const FArray<Real, 1>& t) {
  return first_minimum(static_cast<int>(t.extent(1)), [&](int i) { return t(i) > x ? t(i) - x : x - t(i); });
}

// Squared distances rank the points as true distances would, without a root. The count comes from
// xs alone, so ys needs at least as many entries.
template <class Real>
int nearest_2d(Real x, Real y, const FArray<Real, 1>& xs, const FArray<Real, 1>& ys) {
  return first_minimum(static_cast<int>(xs.extent(1)), [&](int i) {
    const Real dx = xs(i) - x, dy = ys(i) - y;
    return dx * dx + dy * dy;
  });
}

template <class Real>
int nearest_3d(Real x, Real y, Real z, const FArray<Real, 1>& xs, const FArray<Real, 1>& ys,
               const FArray<Real, 1>& zs) {
  return first_minimum(static_cast<int>(xs.extent(1)), [&](int i) {
    const Real dx = xs(i) - x, dy = ys(i) - y, dz = zs(i) - z;
    return dx * dx + dy * dy + dz * dz;
  });
}

}  // namespace

int interp1_index_r4(float x, const FArray<float, 1>& t) { return interval(x, t); }
int interp1_index(double x, const FArray<double, 1>& t) { return interval(x, t); }
// Takes the interval as given, without checking that x lies in it; an i from another x
// extrapolates from that interval. i must be 1..n-1 because entry i + 1 is read.
float interp1_at_r4(int i, float x, const FArray<float, 1>& t, const FArray<float, 1>& y) {
  return interp1_at_column(i, x, t, [&](int r) { return y(r); });
}
double interp1_at(int i, double x, const FArray<double, 1>& t, const FArray<double, 1>& y) {
  return interp1_at_column(i, x, t, [&](int r) { return y(r); });
}
float interp1_r4(float x, const FArray<float, 1>& t, const FArray<float, 1>& y) {
  return interp1_at_r4(interval(x, t), x, t, y);
}
double interp1_r8(double x, const FArray<double, 1>& t, const FArray<double, 1>& y) {
  return interp1_at(interval(x, t), x, t, y);
}

// The two axes are searched independently. The returned cell can be reused for several value
// tables on the same abscissae, which saves repeating the search.
CellIndex interp2_index_r4(float x, float y, const FArray<float, 1>& tx, const FArray<float, 1>& ty) {
  return {interval(x, tx), interval(y, ty)};
}
CellIndex interp2_index_r8(double x, double y, const FArray<double, 1>& tx, const FArray<double, 1>& ty) {
  return {interval(x, tx), interval(y, ty)};
}
// The cell must come from these same tx and ty, since both fractions are measured from its lower
// entries.
float interp2_at_r4(CellIndex c, float x, float y, const FArray<float, 1>& tx, const FArray<float, 1>& ty,
                    const FArray<float, 2>& F) {
  return bilinear_at(c, x, y, tx, ty, F);
}
double interp2_at_r8(CellIndex c, double x, double y, const FArray<double, 1>& tx, const FArray<double, 1>& ty,
                     const FArray<double, 2>& F) {
  return bilinear_at(c, x, y, tx, ty, F);
}
float interp2_r4(float x, float y, const FArray<float, 1>& tx, const FArray<float, 1>& ty,
                 const FArray<float, 2>& F) {
  return bilinear_at(interp2_index_r4(x, y, tx, ty), x, y, tx, ty, F);
}
double interp2_r8(double x, double y, const FArray<double, 1>& tx, const FArray<double, 1>& ty,
                  const FArray<double, 2>& F) {
  return bilinear_at(interp2_index_r8(x, y, tx, ty), x, y, tx, ty, F);
}

int nearest1_r4(float x, const FArray<float, 1>& t) { return nearest_1d(x, t); }
int nearest1(double x, const FArray<double, 1>& t) { return nearest_1d(x, t); }
int nearest2_r4(float x, float y, const FArray<float, 1>& xs, const FArray<float, 1>& ys) {
  return nearest_2d(x, y, xs, ys);
}
int nearest2(double x, double y, const FArray<double, 1>& xs, const FArray<double, 1>& ys) {
  return nearest_2d(x, y, xs, ys);
}
int nearest3_r4(float x, float y, float z, const FArray<float, 1>& xs, const FArray<float, 1>& ys,
                const FArray<float, 1>& zs) {
  return nearest_3d(x, y, z, xs, ys, zs);
}
int nearest3(double x, double y, double z, const FArray<double, 1>& xs, const FArray<double, 1>& ys,
             const FArray<double, 1>& zs) {
  return nearest_3d(x, y, z, xs, ys, zs);
}

}  // namespace kelvo::solver
