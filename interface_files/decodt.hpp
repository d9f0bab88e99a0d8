#pragma once
// Decomposition of a superelement's rotation into a reflection flag and three angles in degrees
// about the x, y and z axes, for a chosen order in which the rotations act:
//   sequence 1: x, y, z  T = Rz(c) Ry(b) Rx(a)      4: x, z, y  T = Ry(b) Rz(c) Rx(a)
//            2: z, x, y  T = Ry(b) Rx(a) Rz(c)      5: y, x, z  T = Rz(c) Rx(a) Ry(b)
//            3: y, z, x  T = Rx(a) Rz(c) Ry(b)      6: z, y, x  T = Rx(a) Ry(b) Rz(c)
// A reflected matrix (negative determinant) is decomposed as T D with D = diag(1, 1, -1). The
// middle angle lies in [-90, 90], the others in (-180, 180] ([-180, 180) for the last angle of
// sequences 4 and 6); within angtol of a middle angle of +-90 degrees the last angle is 0 and
// the first carries the combined turn.
#include <span>

namespace kelvo::interface_files {

// T: 3 rows, 3 or 4 columns by columns (the first three used). tol: orthonormality tolerance of
// the column dot products. reflected: determinant negative (false on errors before it is
// known); a, b, c written only on success; det written once T passed the orthonormality test.
// ierr: 0; -1 rows not 3 or columns not 3 or 4; -3 not orthonormal; -4 sequence not 1 to 6.
void DECODT(std::span<const float> t, int rows, int columns, int sequence, float tol, float angtol,
            bool& reflected, float& a, float& b, float& c, float& det, int& ierr);

// R (rows x columns, 3 rows and 3 or 4 columns) zero with the rotation by angle degrees about
// axis 1, 2 or 3 in its first three columns; ierr -1 other dimensions, -2 another axis (R zero).
void ROTATION_MATRIX(std::span<float> r, int rows, int columns, int axis, float angle, int& ierr);
// The same with the unit matrix whose diagonal entry of axis is -1.
void REFLECTION_MATRIX(std::span<float> r, int rows, int columns, int axis, int& ierr);

}  // namespace kelvo::interface_files
