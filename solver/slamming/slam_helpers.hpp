#pragma once
// Table and box helpers of the slamming sections: the slamming box record, linear and bilinear
// interpolation in monotone tables with an explicit interval search, and nearest-point searches,
// each in single precision (suffix _r4) and double precision. No helper keeps state.
//
// Interval search: the first i = 2..n with x < t(i) gives interval i - 1, none gives n - 1, so
// both ends extrapolate linearly and a value equal to t(i) takes the interval that starts at
// t(i). Tables need two entries or more; point lists one point or more.
#include <array>

#include "platform/farray.hpp"

namespace kelvo::solver {

// Nine values per axis minimum, centre, maximum: x min, x centre, x max, y min, ..., z max.
using SlamBox = std::array<double, 9>;
// Eight corners (x, y, z): (xmin,ymin,zmin), (xmin,ymin,zmax), (xmax,ymin,zmin), (xmax,ymin,zmax),
// then the same with ymax.
using BoxCorners = std::array<double, 24>;

// One list-directed record of nine values in the file order x centre, x min, x max, y centre, ...
// stored per axis as min, centre, max. Returns the IOSTAT value.
[[nodiscard]] int box_read(int unit, SlamBox& box);
// The same record written (file order).
void box_write(int unit, const SlamBox& box);
[[nodiscard]] inline double box_x_centre(const SlamBox& b) { return b[1]; }
[[nodiscard]] inline double box_y_centre(const SlamBox& b) { return b[4]; }
[[nodiscard]] inline double box_z_centre(const SlamBox& b) { return b[7]; }
[[nodiscard]] inline std::array<double, 3> box_centre(const SlamBox& b) { return {b[1], b[4], b[7]}; }
// x max - x min (negative when the bounds are crossed; nothing corrects it).
[[nodiscard]] inline double box_length(const SlamBox& b) { return b[2] - b[0]; }
// Strictly inside on every axis: a point on a face, edge or corner is outside.
[[nodiscard]] bool box_inside(const double p[3], const SlamBox& b);
inline void box_copy(SlamBox& dst, const SlamBox& src) { dst = src; }
// The corner table; a bound given replaces the box's own in every corner that uses it (x never).
struct BoxBounds {
  const double* y_min = nullptr;
  const double* y_max = nullptr;
  const double* z_min = nullptr;
  const double* z_max = nullptr;
};
[[nodiscard]] BoxCorners box_corner_table(const SlamBox& b, const BoxBounds& replace = {});

// Interpolation. A zero-length interval (equal neighbouring abscissae) gives the value of its
// upper end instead of dividing by zero.
[[nodiscard]] int interp1_index_r4(float x, const FArray<float, 1>& t);
[[nodiscard]] int interp1_index(double x, const FArray<double, 1>& t);
[[nodiscard]] float interp1_at_r4(int i, float x, const FArray<float, 1>& t, const FArray<float, 1>& y);
[[nodiscard]] double interp1_at(int i, double x, const FArray<double, 1>& t, const FArray<double, 1>& y);
// interp1_at for a value column given by y(i) (a column of a larger table).
template <class Real, class Y>
[[nodiscard]] Real interp1_at_column(int i, Real x, const FArray<Real, 1>& t, const Y& y) {
  const Real d = t(i + 1) - t(i);
  if (d == Real(0)) return y(i + 1);
  return y(i) + (y(i + 1) - y(i)) * (x - t(i)) / d;
}
[[nodiscard]] float interp1_r4(float x, const FArray<float, 1>& t, const FArray<float, 1>& y);
[[nodiscard]] double interp1_r8(double x, const FArray<double, 1>& t, const FArray<double, 1>& y);

struct CellIndex {
  int ix = 1, iy = 1;
};
[[nodiscard]] CellIndex interp2_index_r4(float x, float y, const FArray<float, 1>& tx, const FArray<float, 1>& ty);
[[nodiscard]] CellIndex interp2_index_r8(double x, double y, const FArray<double, 1>& tx,
                                         const FArray<double, 1>& ty);
[[nodiscard]] float interp2_at_r4(CellIndex c, float x, float y, const FArray<float, 1>& tx,
                                  const FArray<float, 1>& ty, const FArray<float, 2>& F);
[[nodiscard]] double interp2_at_r8(CellIndex c, double x, double y, const FArray<double, 1>& tx,
                                   const FArray<double, 1>& ty, const FArray<double, 2>& F);
[[nodiscard]] float interp2_r4(float x, float y, const FArray<float, 1>& tx, const FArray<float, 1>& ty,
                               const FArray<float, 2>& F);
[[nodiscard]] double interp2_r8(double x, double y, const FArray<double, 1>& tx, const FArray<double, 1>& ty,
                                const FArray<double, 2>& F);

// Nearest point (one-based); among equally near points the first wins.
[[nodiscard]] int nearest1_r4(float x, const FArray<float, 1>& t);
[[nodiscard]] int nearest1(double x, const FArray<double, 1>& t);
[[nodiscard]] int nearest2_r4(float x, float y, const FArray<float, 1>& xs, const FArray<float, 1>& ys);
[[nodiscard]] int nearest2(double x, double y, const FArray<double, 1>& xs, const FArray<double, 1>& ys);
[[nodiscard]] int nearest3_r4(float x, float y, float z, const FArray<float, 1>& xs, const FArray<float, 1>& ys,
                              const FArray<float, 1>& zs);
[[nodiscard]] int nearest3(double x, double y, double z, const FArray<double, 1>& xs, const FArray<double, 1>& ys,
                           const FArray<double, 1>& zs);

}  // namespace kelvo::solver
