// Frame helpers (planar rotation, point transformation of the mesh frame), the rigid-body
// mass matrix and the Gauss-Jordan solver for small dense systems.
#include <array>
#include <cmath>

#include "panel_model/detail.hpp"
#include "panel_model/panel_model.hpp"

namespace kelvo::panel_model {

// Gives the coordinates of the point in axes shifted to (x0, y0) and turned by a radians: with the
// origin at zero and a = pi/2, (1, 0) becomes (0, -1). The differences are taken first because x
// is overwritten before y is computed.
void ROTATE_XY(float& x, float& y, float x0, float y0, float a) {
  const float dx = x - x0;
  const float dy = y - y0;
  const float c = std::cos(a);
  const float s = std::sin(a);
  x = dx * c + dy * s;
  y = dy * c - dx * s;
}

// Undoes ROTATE_XY by turning back first and adding the origin afterwards; (0, -1) from the
// example there returns to (1, 0). Both results need the old x and y, hence the temporaries.
void ROTATE_XY_INV(float& x, float& y, float x0, float y0, float a) {
  const float c = std::cos(a);
  const float s = std::sin(a);
  const float xr = x * c - y * s + x0;
  const float yr = x * s + y * c + y0;
  x = xr;
  y = yr;
}

namespace {
// R = Rz(az) Ry(ay) Rx(ax), r[row][col].
std::array<std::array<float, 3>, 3> rotation(float ax, float ay, float az) {
  const float sx = std::sin(ax), cx = std::cos(ax);
  const float sy = std::sin(ay), cy = std::cos(ay);
  const float sz = std::sin(az), cz = std::cos(az);
  return {{{cy * cz, sx * sy * cz - cx * sz, cx * sy * cz + sx * sz},
           {cy * sz, sx * sy * sz + cx * cz, cx * sy * sz - sx * cz},
           {-sy, sx * cy, cx * cy}}};
}
}  // namespace

// rotate_first selects R p - p0 instead of R (p - p0). The two differ unless the rotation leaves
// the shift unchanged, so the inverse must be called with the same flag.
void TRANSFORM_POINT(float& x, float& y, float& z, float x0, float y0, float z0, float ax, float ay,
                     float az, bool rotate_first) {
  const auto r = rotation(ax, ay, az);
  float p[3] = {x, y, z};
  if (!rotate_first) {
    p[0] -= x0;
    p[1] -= y0;
    p[2] -= z0;
  }
  float q[3];
  for (int i = 0; i < 3; ++i) q[i] = r[i][0] * p[0] + r[i][1] * p[1] + r[i][2] * p[2];
  if (rotate_first) {
    q[0] -= x0;
    q[1] -= y0;
    q[2] -= z0;
  }
  x = q[0];
  y = q[1];
  z = q[2];
}

void TRANSFORM_POINT_INV(float& x, float& y, float& z, float x0, float y0, float z0, float ax,
                         float ay, float az, bool rotate_first) {
  const auto r = rotation(ax, ay, az);
  float p[3] = {x, y, z};
  // The shift is undone on the opposite side of the rotation from where TRANSFORM_POINT applied
  // it.
  if (rotate_first) {
    p[0] += x0;
    p[1] += y0;
    p[2] += z0;
  }
  float q[3];
  // The indices are exchanged to apply the transpose, which is the inverse of a rotation matrix.
  for (int i = 0; i < 3; ++i) q[i] = r[0][i] * p[0] + r[1][i] * p[1] + r[2][i] * p[2];
  if (!rotate_first) {
    q[0] += x0;
    q[1] += y0;
    q[2] += z0;
  }
  x = q[0];
  y = q[1];
  z = q[2];
}

// The components are finished before c is written, so c may be the same array as a or b.
void CROSS_PRODUCT(const float a[3], const float b[3], float c[3]) {
  const float c0 = a[1] * b[2] - a[2] * b[1];
  const float c1 = a[2] * b[0] - a[0] * b[2];
  const float c2 = a[0] * b[1] - a[1] * b[0];
  c[0] = c0;
  c[1] = c1;
  c[2] = c2;
}

// Fills a column-major n x n matrix, which needs n of at least 6; for larger n the entries outside
// the leading 6 x 6 block stay zero.
void RIGID_MASS_MATRIX(int n, float m, float xg, float yg, float zg, const float radii[6], float* a) {
  for (long i = 0; i < static_cast<long>(n) * n; ++i) a[i] = 0.0f;
  auto at = [&](int r, int c) -> float& { return a[(r - 1) + static_cast<long>(c - 1) * n]; };
  auto sym = [&](int r, int c, float v) {
    at(r, c) = v;
    at(c, r) = v;
  };
  const float rxx = radii[0], ryy = radii[1], rzz = radii[2];
  const float rxz = radii[3], ryz = radii[4], rxy = radii[5];
  at(1, 1) = m;
  at(2, 2) = m;
  at(3, 3) = m;
  // These terms couple translation and rotation, and vanish when the centre of gravity is at the
  // origin.
  sym(1, 5, m * zg);
  sym(1, 6, -m * yg);
  sym(2, 4, -m * zg);
  sym(2, 6, m * xg);
  sym(3, 4, m * yg);
  sym(3, 5, -m * xg);
  // The parallel-axis theorem moves the inertia from the centre of gravity to the origin: m = 2,
  // rxx = 3, yg = 0, zg = 1 gives 2 * (9 + 1) = 20.
  at(4, 4) = m * (rxx * rxx + yg * yg + zg * zg);
  at(5, 5) = m * (ryy * ryy + xg * xg + zg * zg);
  at(6, 6) = m * (rzz * rzz + xg * xg + yg * yg);
  // r * |r| squares the radius but keeps its sign, since a product of inertia can be negative: -2
  // contributes -4.
  sym(4, 5, m * (rxy * std::fabs(rxy) - xg * yg));
  sym(4, 6, m * (rxz * std::fabs(rxz) - xg * zg));
  sym(5, 6, m * (ryz * std::fabs(ryz) - yg * zg));
}

// Gauss-Jordan elimination with full pivoting, in place: on success a holds the inverse and b the
// solutions, so 4 x = 8 leaves 0.25 and 2. After a singular return both may be partly overwritten.
// np is the column stride of both arrays and must be at least n.
int SOLVE_SMALL_LU(float* a, int n, int np, float* b, int mrhs) {
  if (n < 1) return 0;
  if (n > SMALL_LU_MAX) return SMALL_LU_TOO_LARGE;
  auto A = [&](int r, int c) -> float& { return a[(r - 1) + static_cast<long>(c - 1) * np]; };
  auto B = [&](int r, int c) -> float& { return b[(r - 1) + static_cast<long>(c - 1) * np]; };
  std::array<int, SMALL_LU_MAX + 1> ipiv{};
  std::array<int, SMALL_LU_MAX + 1> indxr{};
  std::array<int, SMALL_LU_MAX + 1> indxc{};
  int irow = 0, icol = 0;
  for (int i = 1; i <= n; ++i) {
    float big = 0.0f;
    for (int j = 1; j <= n; ++j) {
      if (ipiv[j] == 1) continue;
      for (int k = 1; k <= n; ++k) {
        if (ipiv[k] == 0) {
          // Equality is accepted so that a remaining block of zeros still yields a position, which
          // the zero-pivot test below then reports.
          if (std::fabs(A(j, k)) >= big) {
            big = std::fabs(A(j, k));
            irow = j;
            icol = k;
          }
        } else if (ipiv[k] > 1) {
          detail::debug_line("Singular matrix, IPIV(K) > 1");
          return SMALL_LU_PIVOT;
        }
      }
    }
    ++ipiv[icol];
    // Moves the pivot onto the diagonal. The right-hand sides swap along, so the solutions come
    // out in the order of the unknowns.
    if (irow != icol) {
      for (int l = 1; l <= n; ++l) std::swap(A(irow, l), A(icol, l));
      for (int l = 1; l <= mrhs; ++l) std::swap(B(irow, l), B(icol, l));
    }
    indxr[i] = irow;
    indxc[i] = icol;
    if (A(icol, icol) == 0.0f) {
      detail::debug_line("Singular matrix, A(I,I) = 0");
      return SMALL_LU_ZERO_PIVOT;
    }
    const float pivinv = 1.0f / A(icol, icol);
    // Setting the pivot to 1 before the scaling leaves 1/pivot here, which is how the inverse
    // builds up in the space of a; the zero stored in the other rows serves the same end.
    A(icol, icol) = 1.0f;
    for (int l = 1; l <= n; ++l) A(icol, l) *= pivinv;
    for (int l = 1; l <= mrhs; ++l) B(icol, l) *= pivinv;
    for (int ll = 1; ll <= n; ++ll) {
      if (ll == icol) continue;
      const float dum = A(ll, icol);
      A(ll, icol) = 0.0f;
      for (int l = 1; l <= n; ++l) A(ll, l) -= A(icol, l) * dum;
      for (int l = 1; l <= mrhs; ++l) B(ll, l) -= B(icol, l) * dum;
    }
  }
  // The row swaps left the columns of the inverse permuted. They are undone in reverse order; b
  // needs no such step.
  for (int l = n; l >= 1; --l) {
    if (indxr[l] != indxc[l]) {
      for (int k = 1; k <= n; ++k) std::swap(A(k, indxr[l]), A(k, indxc[l]));
    }
  }
  return 0;
}

// Returns an empty text for status 0 and for unknown codes.
std::string small_lu_message(int status) {
  switch (status) {
    case SMALL_LU_TOO_LARGE:
      return "ERROR: Linear system too large for the small dense solver (more than 56 unknowns).";
    case SMALL_LU_PIVOT:
      return "ERROR: Singular matrix, IPIV(K) > 1";
    case SMALL_LU_ZERO_PIVOT:
      return "ERROR: Singular matrix, A(I,I) = 0";
    default:
      return {};
  }
}

}  // namespace kelvo::panel_model
