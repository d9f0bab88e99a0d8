#pragma once
// Small dense-matrix helpers in single precision and the table of finite-element types with
// their numbers of nodes.
//
// Matrices are column-major spans of 4-byte reals whose leading dimension is their number
// of rows as passed: element (i, j) of an n-row matrix is a[(i - 1) + (j - 1) n]. Pivoting is
// kept in IP: after MATLUD, IP(k) is the storage row that holds the k-th pivot row; the rows
// are not moved, and solutions are stored the same way (the k-th unknown at X(IP(k))).
// Status results: 0 success, -1 bad dimensions, -2 singular. Results must not overlap inputs.
#include <span>

namespace kelvo::database {

// Types 1 to 70: row = type, status 0 when valid, else -1; types 100 to 163: row 71, status
// 0; other types: status -1, row unchanged.
void ELTYPE_CHECK(int type, int& row, int& status);
// Node count of a valid type (-1 for type 70, whose count is not fixed); status -1 and 0
// nodes for an invalid type.
void ELTYPE_NODES(int type, int& nodes, int& status);

void MATCOP(std::span<const float> a, std::span<float> b, int n, int m);   // B = A (n x m)
void MATUNI(std::span<float> a, int n, int m);                            // unit n x m matrix
// P = A B with A of l x m, B of m x n and P of l x n; sums in single precision.
void MATMLT(std::span<const float> a, std::span<const float> b, std::span<float> p, int l, int m, int n);
// Copies the nr x nc matrix A into the ldb x mcb matrix B with A(1,1) at B(ir,ic); status -1
// and nothing copied when it does not fit.
void MATINS(std::span<const float> a, int nr, int nc, int ldb, int mcb, int ir, int ic, std::span<float> b,
            int& status);
void IVFILL(int n, int value, std::span<int> iv);                          // IV(1:n) = value

// LU decomposition with row pivoting in place.
void MATLUD(std::span<float> a, std::span<int> ip, int n, int& status);
// Solves A x = b with the factors of MATLUD; x stored by IP.
void MATLUS(std::span<const float> a, std::span<const int> ip, int n, std::span<float> x,
            std::span<const float> b, int& status);
// AINV = inverse of A (A unchanged); work holds n (n + 2) reals, ip n integers.
void MATINV(std::span<const float> a, int n, std::span<float> ainv, std::span<float> work, std::span<int> ip,
            int& status);
// Determinant of A (A unchanged), also stored in det; 0 when the decomposition fails. work
// holds n x n reals, ip n integers.
float MATDET(std::span<const float> a, int n, std::span<float> work, std::span<int> ip, float& det);

}  // namespace kelvo::database
