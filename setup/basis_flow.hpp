#pragma once
// The second base-flow method (INFNMR = 0): the source system and its flow by quadrature over
// the bilinear surface of every body panel, grouped by distance classes so that each
// quadrature point of a source panel serves every field point of its class.
//
// Source panel with corners P1..P4: x(xi, eta) = x0 + U xi + V eta + W xi eta on [-1, 1]^2,
//   x0 = (P1 + P2 + P3 + P4)/4, U = (P1 + P4 - P2 - P3)/4, V = (P1 + P2 - P3 - P4)/4,
//   W = (P1 - P2 + P3 - P4)/4, area element |x_xi x x_eta|, centroid normal (V x U)/|V x U|,
// size h the largest of its diagonals and sides. A field point p is classed by its smallest
// distance s to nine sample points of the panel: s < 0.1 h adaptive quadrature, < 0.2 h
// 8 x 8, < 0.6 h 4 x 4, < 2 h 2 x 2 sub-squares, otherwise one square, each with the 4 x 4
// Gauss-Legendre rule; the panel itself at its centroid by a layered rule with eight
// triangles around the centroid that cancel the growth of the kernel there.
//
// Kernels of a source point q at the field point p (images as in basefl.hpp):
//   normal velocity (q - p) . n_p / |q - p|^3, potential 1/|q - p|, gradient (q - p)/|q - p|^3.
#include <array>

#include "setup/basefl.hpp"

namespace kelvo::setup {

// Geometry of one source panel in double precision.
struct SourcePanel {
  std::array<double, 3> x0{}, U{}, V{}, W{}, n{};
  double h = 0;
  std::array<std::array<double, 3>, 9> sample{};
};
// From the corner record x1..x4, y1..y4, z1..z4.
void source_panel(const float corners[12], SourcePanel& sp);
// Smallest distance from p to the nine sample points.
[[nodiscard]] double sample_distance(const SourcePanel& sp, const double p[3]);
// Distance class of s against the size h: 0 near field (adaptive), 1..4 the lists of the
// 8 x 8, 4 x 4, 2 x 2 and 1 x 1 rules.
[[nodiscard]] int distance_class(double s, double h);

// System for INFNMR = 0, the same meaning and layout as bfmatrix_n1.
void bfmatrix(const BasisFlowModel& m, const FArray<float, 1>& wflux, float* a, float* sigma);
// Flow of the sources sigma at the grid points 1..M with indom set, as bfgrid_n1 gives it.
void fstgrd1(const BasisFlowModel& m, const float* sigma, FArray<float, 1>& phi, FArray<float, 1>& vx,
             FArray<float, 1>& vy, FArray<float, 1>& vz);

// Integral of (p - x) . n over the panel by adaptive quadrature (relative tolerance 1e-4);
// flag 0, or -1 when the quadrature reached its subdivision limit.
[[nodiscard]] double bfmatrix_exact(const SourcePanel& sp, const double p[3], const double n[3], int& flag);
// The four integrals of 1/|p - x| and (p - x)/|p - x|^3 over the panel, each adaptive; flag
// of the last one.
void fstgrd1_exact(const SourcePanel& sp, const double p[3], double out[4], int& flag);

}  // namespace kelvo::setup
