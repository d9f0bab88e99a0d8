#pragma once
// Mode shapes of the body: the six rigid-body modes and the tabulated flexible modes.
#include <array>
#include <string>
#include <vector>

#include "panel_model/panel_model.hpp"

namespace kelvo::panel_model {

// One flexible mode's shape: the vertical displacement w as a function of the first
// shape-frame coordinate, tabulated at ascending abscissae x.
struct ShapeRecord {
  std::string type = std::string(10, ' ');  // "z(x)"
  std::vector<float> x;
  std::vector<float> w;
};

struct ModesModule {
  // fixed at start-up by the shape-file reader
  std::vector<ShapeRecord> SHAPE_TABLE;  // entry k - 7 for mode k = 7..nmot
  float Rs[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};  // body point p -> q = Rs p + cs
  float cs[3] = {0, 0, 0};
};
extern ModesModule modes;

// The table's value at x: linear interpolation, linear extrapolation from the first or last
// two entries beyond the ends; a point on an abscissa takes the interval that ends there.
[[nodiscard]] float FT_INTERPOLATE(const ShapeRecord& table, float x);

// Displacement v of the body point p per unit amplitude of mode k (1..nmot): unit translations
// for 1-3, unit rotations about the body axes through the origin for 4-6 (angle vector x p),
// and (0, 0, w(xi)) of the shape frame turned back into the body frame for k >= 7.
std::array<float, 3> GET_MODE_VECTOR(int k, const float p[3]);

// The rigid-body mass matrix (nmot x nmot, column by column) of mass m at (xg, yg, zg) with the
// radii of gyration r1..r3 and the signed product radii r4 (xz), r5 (yz), r6 (xy).
inline void MASSMT(int nmot, float m, float xg, float yg, float zg, const float r[6], float* M) {
  RIGID_MASS_MATRIX(nmot, m, xg, yg, zg, r, M);
}

}  // namespace kelvo::panel_model
