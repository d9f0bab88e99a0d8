#pragma once
// The BLAS and LAPACK routines the programs call, with the Fortran calling convention of the
// library (OpenBLAS): every argument by address, column-major arrays, and the hidden length of
// each character argument at the end.
#include <cstddef>

extern "C" {
// LU factorisation of a general matrix, its solve and its inverse
void sgetrf_(const int* m, const int* n, float* a, const int* lda, int* ipiv, int* info);
void sgetrs_(const char* trans, const int* n, const int* nrhs, const float* a, const int* lda, const int* ipiv,
             float* b, const int* ldb, int* info, std::size_t trans_len);
void sgetri_(const int* n, float* a, const int* lda, const int* ipiv, float* work, const int* lwork, int* info);
void dgesv_(const int* n, const int* nrhs, double* a, const int* lda, int* ipiv, double* b, const int* ldb,
            int* info);
// LU factorisation of a band matrix and its solve
void sgbtrf_(const int* m, const int* n, const int* kl, const int* ku, float* ab, const int* ldab, int* ipiv,
             int* info);
void sgbtrs_(const char* trans, const int* n, const int* kl, const int* ku, const int* nrhs, const float* ab,
             const int* ldab, const int* ipiv, float* b, const int* ldb, int* info, std::size_t trans_len);
void dgbtrf_(const int* m, const int* n, const int* kl, const int* ku, double* ab, const int* ldab, int* ipiv,
             int* info);
void dgbtrs_(const char* trans, const int* n, const int* kl, const int* ku, const int* nrhs, const double* ab,
             const int* ldab, const int* ipiv, double* b, const int* ldb, int* info, std::size_t trans_len);
// matrix-vector and matrix-matrix products
void sgemv_(const char* trans, const int* m, const int* n, const float* alpha, const float* a, const int* lda,
            const float* x, const int* incx, const float* beta, float* y, const int* incy, std::size_t trans_len);
void sgemm_(const char* ta, const char* tb, const int* m, const int* n, const int* k, const float* alpha,
            const float* a, const int* lda, const float* b, const int* ldb, const float* beta, float* c,
            const int* ldc, std::size_t la, std::size_t lb);
// least squares of a full-rank system, and least squares with equality constraints
void sgels_(const char* trans, const int* m, const int* n, const int* nrhs, float* a, const int* lda, float* b,
            const int* ldb, float* work, const int* lwork, int* info, std::size_t trans_len);
void sgglse_(const int* m, const int* n, const int* p, float* a, const int* lda, float* b, const int* ldb, float* c,
             float* d, float* x, float* work, const int* lwork, int* info);
void dgglse_(const int* m, const int* n, const int* p, double* a, const int* lda, double* b, const int* ldb, double* c,
             double* d, double* x, double* work, const int* lwork, int* info);
// triangular solve with one right-hand side
void strsv_(const char* uplo, const char* trans, const char* diag, const int* n, const float* a, const int* lda,
            float* x, const int* incx, std::size_t uplo_len, std::size_t trans_len, std::size_t diag_len);
// triangular solve with several right-hand sides
void strsm_(const char* side, const char* uplo, const char* transa, const char* diag, const int* m, const int* n,
            const float* alpha, const float* a, const int* lda, float* b, const int* ldb, std::size_t side_len,
            std::size_t uplo_len, std::size_t transa_len, std::size_t diag_len);
}
