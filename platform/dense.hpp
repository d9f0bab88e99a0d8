#pragma once
// Dense factorisation, solves and products on several threads whose results are the same, bit
// for bit, for any thread count. A multithreaded BLAS splits its work by the number of its
// threads, and the sums of a split come out in other last bits: the factors of one set-up, and
// every result after them, would then differ between a 4-CPU and a 16-CPU machine. Here the
// work is split into tiles whose sizes follow from the matrix sizes alone; each tile is one
// single-threaded BLAS call, and the tiles run in parallel.
//
// Every routine takes the number of threads it may use (at least 1 is taken) and runs the BLAS on
// one thread for its duration. Inside a parallel loop it runs on the calling thread and leaves
// the BLAS's thread count as it is (a setting of the whole process, which use_one_blas_thread
// makes at a program's start). Column-major arrays with leading dimensions, as LAPACK takes them.
#include <functional>
#include <span>

namespace kelvo::dense {

// LU factorisation with partial row pivoting of the n x n matrix a, as LAPACK's sgetrf: a holds
// L (unit diagonal, not stored) and U, ipiv(i) (1-based) the row swapped with row i. Returns 0,
// or k > 0 when U(k, k) is exactly zero (the first such k; the factorisation is completed).
int lu_factor(int n, float* a, int lda, int* ipiv, int threads);

// Solves op(A) X = B with the factors of lu_factor, as LAPACK's sgetrs (trans 'N' or 'T');
// b holds the nrhs right-hand sides on entry and the solutions on return.
void lu_solve(char trans, int n, int nrhs, const float* a, int lda, const int* ipiv, float* b, int ldb,
              int threads);

// The same solve (trans 'N') for one or a few right-hand sides, on several threads: a
// triangular solve of a few columns is one pass over the factors, which one thread streams at a
// fraction of the memory bandwidth. Forward and back substitution run by fixed blocks of rows;
// after each diagonal block the rows still to come take its columns, in fixed chunks of columns
// streamed whole, into partial sums that the later blocks subtract in a fixed order, so the
// result is the same bits for any thread count (not the bits of lu_solve).
void lu_solve_panels(int n, int nrhs, const float* a, int lda, const int* ipiv, float* b, int ldb, int threads);

// One system of lu_solve_panels: the factors and pivots of lu_factor, the right-hand sides.
struct PanelSystem {
  int n = 0, nrhs = 0;
  const float* a = nullptr;
  int lda = 0;
  const int* ipiv = nullptr;
  float* b = nullptr;
  int ldb = 0;
  bool streamed = false;  // a in the layout of stream_for_panel_solves (then lda n and nrhs 1)
  bool operator==(const PanelSystem&) const = default;  // the same operands (pointers) and sizes
};
// The solves of several systems together, each with the bits it has alone: the threads stream
// one system's tiles while another waits for its next diagonal block.
void lu_solve_panels(std::span<const PanelSystem> systems, int threads);

// y = alpha A x for the m x n matrix a (leading dimension lda), on several threads: the columns
// are streamed in fixed chunks, each into its own partial sums, which are added in chunk order,
// so the result is the same bits for any thread count.
void column_product(int m, int n, float alpha, const float* a, int lda, const float* x, float* y, int threads);

// One product C = alpha A X + beta C of column_products: A m x k (leading dimension lda), X
// k x nrhs with a few columns (ldx), C m x nrhs (ldc); with alpha 0 or k 0, C = beta C.
struct ColumnProduct {
  int m = 0, nrhs = 0, k = 0;
  float alpha = 1.0f;
  const float* a = nullptr;
  int lda = 0;
  const float* x = nullptr;
  int ldx = 0;
  float beta = 0.0f;
  float* c = nullptr;
  int ldc = 0;
  bool streamed = false;  // a in the layout of stream_for_products (then lda m and nrhs 1)
  bool operator==(const ColumnProduct&) const = default;  // the same operands (pointers) and sizes
};
// Several products of a few columns together, as gemm makes each of them alone (the same bits):
// one team of threads streams the column chunks of all of them, so that the threads that finish
// one matrix take up another. The results must not overlap one another or the operands.
void column_products(std::span<const ColumnProduct> products, int threads);

// Products of column_products, then solves of lu_solve_panels, in one team of threads: for
// systems whose right-hand sides the products form (b of a system the c of a product). Every
// result has the bits that the two calls one after the other give it.
// beside, when given, is other work of the caller that shares no data with these: one thread of
// the team does it before it takes up products (without a team, the calling thread before the
// products), so that it costs the caller no time of its own while the team streams the matrices.
void products_then_panel_solves(std::span<const ColumnProduct> products, std::span<const PanelSystem> systems,
                                int threads, const std::function<void()>& beside = {});

// Matrices streamed many times with one right-hand side, laid out once, in place, in the order in
// which the routines above read them: a product, or a step of a sweep, reads its columns as one
// rising stream through memory, where the column-major form is read as several streams at once,
// or as a run of every column parted by the rows a step skips. The results keep every bit. The
// matrices are no longer column-major: only the routines above read them, with `streamed` set in
// the product or the system.
// The m x k matrix a (leading dimension m), for column_products.
void stream_for_products(int m, int k, float* a);
// The factors of lu_factor (n x n, leading dimension n), for lu_solve_panels.
void stream_for_panel_solves(int n, float* a);

// The inverse of A from its factors (n x n, into inv with leading dimension ldinv).
void lu_inverse(int n, const float* a, int lda, const int* ipiv, float* inv, int ldinv, int threads);

// C = alpha op(A) op(B) + beta C, as BLAS sgemm (ta, tb 'N' or 'T'; op(A) is m x k, op(B) k x n).
void gemm(char ta, char tb, int m, int n, int k, float alpha, const float* a, int lda, const float* b, int ldb,
          float beta, float* c, int ldc, int threads);

// Sets the BLAS library to one thread for the rest of the process: every LAPACK call outside the
// routines above then gives the same result on any machine. A program calls it at its start.
void use_one_blas_thread();

// The BLAS on one thread for the life of the guard, the earlier count restored after: for a caller
// that runs dense routines inside its own parallel loop. Made inside a parallel loop it changes
// nothing (the setting belongs to the whole process).
class OneBlasThread {
 public:
  OneBlasThread();
  ~OneBlasThread();
  OneBlasThread(const OneBlasThread&) = delete;
  OneBlasThread& operator=(const OneBlasThread&) = delete;

 private:
  int saved_ = 0;
};

}  // namespace kelvo::dense
