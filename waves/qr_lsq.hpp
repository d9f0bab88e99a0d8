#pragma once
// Linear least squares min ||A x - b|| for a dense m x n matrix by a Householder QR
// factorisation with column pivoting and a numerical rank set by a relative tolerance.
// Matrices are column-major with leading dimension lda, indices from 1 as in the formulas:
// element (i, j) sits at a[(i - 1) + (j - 1) lda]. All reals double precision.
namespace kelvo::waves {

// Least-squares solution x (n) of a x = b (a m x n, lda = m) with the tolerance
// 2^-52 / max |a(i, j)|; a and b are left unchanged.
void lsq_solve(int m, int n, const double* a, const double* b, double* x);

// The driver: itask = 1 factors a in place and finds kr, jpvt and qraux; itask >= 2 solves
// with the factors of an earlier itask = 1 call. Returns x and the residual rsd; ind = 0.
// lda < m, n <= 0 or itask < 1 writes "DQRLS - Fatal error!" to standard output and stops.
void DQRLS(double* a, int lda, int m, int n, double tol, int& kr, const double* b, double* x, double* rsd, int* jpvt,
           double* qraux, double* work, int itask, int& ind);

// Factors a with every column free and returns the numerical rank kr: the leading diagonal
// entries of R with |R(j, j)| > tol |R(1, 1)|, counted up to the first that fails.
void qr_rank(double* a, int lda, int m, int n, double tol, int& kr, int* jpvt, double* qraux, double* work);

// Solution x and residual rsd from the factors of rank kr; x(kr+1 .. n) = 0 in pivot order,
// and x(i) belongs to column i of the matrix as passed.
void qr_lsq_solve(double* a, int lda, int m, int n, int kr, const double* b, double* x, double* rsd, int* jpvt,
                  const double* qraux);

// Householder QR of the n x p matrix x; job != 0 pivots as jpvt asks on entry (> 0 initial,
// < 0 final, 0 free column). qraux(l) = 0 marks a column without transformation.
void qr_factor(double* x, int ldx, int n, int p, double* qraux, int* jpvt, double* work, int job);

// Applies the factors (first k columns) to y; job = abcde selects Q y, Q'y, b, rsd and xb.
// info = j when R(j, j) = 0 stopped the back substitution. Outputs may share storage with
// each other where the job's order of writing allows it (qty, rsd and xb may be one vector).
void qr_solve(double* x, int ldx, int n, int k, const double* qraux, const double* y, double* qy, double* qty,
              double* b, double* rsd, double* xb, int job, int& info);

// Level-1 vector operations with the behaviour of the BLAS routines of the same names.
void DAXPY(int n, double da, const double* dx, int incx, double* dy, int incy);
double DDOT(int n, const double* dx, int incx, const double* dy, int incy);
double DNRM2(int n, const double* x, int incx);
void DSCAL(int n, double da, double* dx, int incx);
void DSWAP(int n, double* dx, int incx, double* dy, int incy);

}  // namespace kelvo::waves
