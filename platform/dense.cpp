#include "platform/dense.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#ifdef _OPENMP
#include <omp.h>
#endif

#include "platform/lapack.hpp"

extern "C" {
// OpenBLAS's own thread control; absent from other BLAS builds (weak: then left alone).
void openblas_set_num_threads(int n) __attribute__((weak));
int openblas_get_num_threads() __attribute__((weak));
}

namespace kelvo::dense {

namespace {

// Tile sizes. They depend on nothing but these constants and the matrix sizes, so that every
// element of a result is formed by the same BLAS call on any machine.
constexpr int kTileRows = 256;     // rows of a product tile
constexpr int kTileCols = 128;     // columns of a product, swap or triangular-solve tile
constexpr int kSolveCols = 64;     // right-hand sides of one solve
constexpr int kBlockCols = 256;    // columns of a block of the factorisation
// Rows of a tile of a product of few columns and of a panel of the few-column solve: long
// contiguous runs of each column stream far faster than short ones (without huge pages), even
// when there are fewer tiles than threads.
constexpr int kPanelRows = 1024;
// Below this many operations per thread a parallel region costs more than it gains; only the
// number of threads follows from it, never the tiles.
constexpr double kWorkPerThread = 8.0e6;


int usable_threads(double threads, long tiles) {
#ifdef _OPENMP
  if (omp_in_parallel()) return 1;
#endif
  return static_cast<int>(std::clamp<long>(tiles, 1, std::max(1L, static_cast<long>(threads))));
}

// Runs body(t) for the tiles t = 0 .. tiles - 1, on up to `threads` threads; `work` is the
// number of arithmetic operations of all tiles together.
template <class Body>
void for_tiles(long tiles, double work, int threads, Body body) {
  const int t = usable_threads(std::min<double>(threads, std::max(1.0, work / kWorkPerThread)), tiles);
  if (t <= 1) {
    for (long i = 0; i < tiles; ++i) body(i);
    return;
  }
#pragma omp parallel for schedule(dynamic, 1) num_threads(t)
  for (long i = 0; i < tiles; ++i) body(i);
}

long tile_count(int n, int tile) { return n <= 0 ? 0 : (static_cast<long>(n) + tile - 1) / tile; }

inline float* at(float* a, int lda, int i, int j) {
  return a + static_cast<std::ptrdiff_t>(j) * lda + i;
}
inline const float* at(const float* a, int lda, int i, int j) {
  return a + static_cast<std::ptrdiff_t>(j) * lda + i;
}

// The tiled product on one BLAS thread per tile (the caller holds OneBlasThread).
void gemm_tiles(char ta, char tb, int m, int n, int k, float alpha, const float* a, int lda, const float* b,
                int ldb, float beta, float* c, int ldc, int threads) {
  if (m <= 0 || n <= 0) return;
  const bool at_n = ta == 'N' || ta == 'n', bt_n = tb == 'N' || tb == 'n';
  // A product of few columns streams A once: long runs of its columns stream faster
  const int tile_rows = at_n && n <= kSolveCols ? kPanelRows : kTileRows;
  const long row_tiles = tile_count(m, tile_rows), col_tiles = tile_count(n, kTileCols);
  for_tiles(row_tiles * col_tiles, 2.0 * m * n * k, threads, [&](long t) {
    const int i0 = static_cast<int>(t % row_tiles) * tile_rows;
    const int j0 = static_cast<int>(t / row_tiles) * kTileCols;
    const int mi = std::min(tile_rows, m - i0), nj = std::min(kTileCols, n - j0);
    const float* ap = at_n ? at(a, lda, i0, 0) : at(a, lda, 0, i0);
    const float* bp = bt_n ? at(b, ldb, 0, j0) : at(b, ldb, j0, 0);
    sgemm_(&ta, &tb, &mi, &nj, &k, &alpha, ap, &lda, bp, &ldb, &beta, at(c, ldc, i0, j0), &ldc, 1, 1);
  });
}

// Row swaps k = k1 .. k2 - 1 (0-based rows; ipiv 1-based, relative to row 0 of a) on the
// columns 0 .. ncol - 1 of a, in ascending k as the factorisation made them.
void swap_tile_rows(float* a, int lda, int ncol, int k1, int k2, const int* ipiv) {
  for (int j = 0; j < ncol; ++j) {
    float* col = at(a, lda, 0, j);
    for (int r = k1; r < k2; ++r) {
      const int p = ipiv[r] - 1;
      if (p != r) std::swap(col[r], col[p]);
    }
  }
}

// The factorisation works on blocks of kBlockCols columns, right-looking: block k is factorised
// (one BLAS call on its rows k kBlockCols .. n - 1), then every block j > k takes its swaps, its
// triangular solve and its product update, in the order k = 0, 1, ... for each j. Each such
// step is one task on one thread; a block's steps follow one another, the steps of different
// blocks run side by side, and the factorisation of block k + 1 starts as soon as its own update
// by block k is done. The left blocks take the later swaps at the end.
struct Blocks {
  int n = 0, lda = 0;
  float* a = nullptr;
  int* ipiv = nullptr;
  int count() const { return (n + kBlockCols - 1) / kBlockCols; }
  int first(int k) const { return k * kBlockCols; }
  int width(int k) const { return std::min(kBlockCols, n - first(k)); }
};

// Block k on its rows first(k) .. n - 1; the pivots are made absolute. Returns sgetrf's info
// made absolute (0 when none).
int factor_block(const Blocks& b, int k) {
  const int r0 = b.first(k), m = b.n - r0, w = b.width(k);
  int info = 0;
  sgetrf_(&m, &w, at(b.a, b.lda, r0, r0), &b.lda, b.ipiv + r0, &info);
  for (int q = r0; q < r0 + w; ++q) b.ipiv[q] += r0;
  return info > 0 ? info + r0 : 0;
}

// Block j (> k) by block k: the swaps of block k, the solve with its unit lower triangle, the
// product update of the rows below.
void update_block(const Blocks& b, int k, int j) {
  const int r0 = b.first(k), w = b.width(k), c0 = b.first(j), wj = b.width(j);
  float* col = at(b.a, b.lda, 0, c0);
  swap_tile_rows(col, b.lda, wj, r0, r0 + w, b.ipiv);
  const float one = 1.0f, minus_one = -1.0f;
  strsm_("L", "L", "N", "U", &w, &wj, &one, at(b.a, b.lda, r0, r0), &b.lda, at(col, b.lda, r0, 0), &b.lda, 1, 1, 1,
         1);
  const int below = b.n - r0 - w;
  if (below > 0)
    sgemm_("N", "N", &below, &wj, &w, &minus_one, at(b.a, b.lda, r0 + w, r0), &b.lda, at(col, b.lda, r0, 0), &b.lda,
           &one, at(col, b.lda, r0 + w, 0), &b.lda, 1, 1);
}

// Column tiles of block j take the swaps of the rows after block j, in ascending order.
void swap_left_columns(const Blocks& b, int threads) {
  const int nb = b.count();
  for_tiles(nb - 1, 2.0 * b.n * b.n, threads, [&](long j) {
    const int c0 = b.first(static_cast<int>(j)), w = b.width(static_cast<int>(j));
    swap_tile_rows(at(b.a, b.lda, 0, c0), b.lda, w, c0 + w, b.n, b.ipiv);
  });
}

int factor_blocks(const Blocks& b, int threads) {
  const int nb = b.count();
  std::vector<int> infos(static_cast<std::size_t>(nb), 0);
  std::vector<char> dep(static_cast<std::size_t>(nb), 0);
  [[maybe_unused]] char* d = dep.data();  // one dependence per block (named only by the tasks)
  const double work = 2.0 / 3.0 * b.n * static_cast<double>(b.n) * b.n;
  const int t = usable_threads(std::min<double>(threads, std::max(1.0, work / kWorkPerThread)), nb);
  if (t <= 1) {
    for (int k = 0; k < nb; ++k) {
      infos[static_cast<std::size_t>(k)] = factor_block(b, k);
      for (int j = k + 1; j < nb; ++j) update_block(b, k, j);
    }
  } else {
#pragma omp parallel num_threads(t)
#pragma omp single
    for (int k = 0; k < nb; ++k) {
#pragma omp task depend(inout : d[k]) shared(b, infos)
      infos[static_cast<std::size_t>(k)] = factor_block(b, k);
      for (int j = k + 1; j < nb; ++j) {
#pragma omp task depend(in : d[k]) depend(inout : d[j]) shared(b)
        update_block(b, k, j);
      }
    }
  }
  // the swaps of every later block on the columns of the blocks before it
  swap_left_columns(b, threads);
  for (int info : infos)
    if (info != 0) return info;
  return 0;
}

}  // namespace

int lu_factor(int n, float* a, int lda, int* ipiv, int threads) {
  if (n <= 0) return 0;
  OneBlasThread one;
  return factor_blocks(Blocks{n, lda, a, ipiv}, threads);
}

void lu_solve(char trans, int n, int nrhs, const float* a, int lda, const int* ipiv, float* b, int ldb,
              int threads) {
  if (n <= 0 || nrhs <= 0) return;
  OneBlasThread one;
  for_tiles(tile_count(nrhs, kSolveCols), 2.0 * n * n * nrhs, threads, [&](long t) {
    const int j0 = static_cast<int>(t) * kSolveCols, w = std::min(kSolveCols, nrhs - j0);
    int info = 0;
    sgetrs_(&trans, &n, &w, a, &lda, ipiv, at(b, ldb, 0, j0), &ldb, &info, 1);
  });
}

namespace {

// Rows of a diagonal block of the panel solve.
constexpr int kPanelBlock = 256;
// Bytes of the factors below which one thread streams them faster than a team starts.
constexpr double kPanelBytesPerThread = 4 << 20;

// b(rows, :) -= a(rows, cols) x(cols, :) for one tile (one BLAS call).
void panel_update(int m, int nrhs, int w, const float* a, int lda, const float* x, int ldx, float* b, int ldb) {
  const float one = 1.0f, minus_one = -1.0f;
  if (nrhs == 1) {
    const int inc = 1;
    sgemv_("N", &m, &w, &minus_one, a, &lda, x, &inc, &one, b, &inc, 1);
  } else {
    sgemm_("N", "N", &m, &nrhs, &w, &minus_one, a, &lda, x, &ldx, &one, b, &ldb, 1, 1);
  }
}

// One diagonal block of the panel solve: every thread of the team solves it on its own copy
// (the same bits on each), so that no thread waits for another in between; after the team's
// next barrier the first thread files it, when no thread reads those rows any more.
void diagonal_block(const char* uplo, const char* diag, int r0, int w, int nrhs, const float* a, int lda,
                    const float* b, int ldb, std::vector<float>& x) {
  x.resize(static_cast<std::size_t>(w) * nrhs);
  for (int j = 0; j < nrhs; ++j) std::copy_n(at(b, ldb, r0, j), w, x.data() + static_cast<std::size_t>(j) * w);
  const float one = 1.0f;
  strsm_("L", uplo, "N", diag, &w, &nrhs, &one, at(a, lda, r0, r0), &lda, x.data(), &w, 1, 1, 1, 1);
}

void file_block(int r0, int w, int nrhs, const std::vector<float>& x, float* b, int ldb) {
  for (int j = 0; j < nrhs; ++j) std::copy_n(x.data() + static_cast<std::size_t>(j) * w, w, at(b, ldb, r0, j));
}

// The substitution of lu_solve_panels on the calling team: forward through the unit lower
// triangle, then back through the upper one.
void panel_substitution(int n, int nrhs, const float* a, int lda, float* b, int ldb) {
  const int nb = (n + kPanelBlock - 1) / kPanelBlock;
  const int rows = kPanelRows;
  std::vector<float> x;
  auto update = [&](int r0, int w, int i_begin, int i_end) {
    const long tiles = tile_count(i_end - i_begin, rows);
#pragma omp for schedule(dynamic, 1)
    for (long t = 0; t < tiles; ++t) {
      const int i0 = i_begin + static_cast<int>(t) * rows, m = std::min(rows, i_end - i0);
      panel_update(m, nrhs, w, at(a, lda, i0, r0), lda, x.data(), w, at(b, ldb, i0, 0), ldb);
    }
#pragma omp master
    file_block(r0, w, nrhs, x, b, ldb);
  };
  for (int k = 0; k < nb; ++k) {
    const int r0 = k * kPanelBlock, w = std::min(kPanelBlock, n - r0);
    diagonal_block("L", "U", r0, w, nrhs, a, lda, b, ldb, x);
    update(r0, w, r0 + w, n);
  }
#pragma omp barrier
  for (int k = nb - 1; k >= 0; --k) {
    const int r0 = k * kPanelBlock, w = std::min(kPanelBlock, n - r0);
    diagonal_block("U", "N", r0, w, nrhs, a, lda, b, ldb, x);
    update(r0, w, 0, r0);
  }
}

}  // namespace

void lu_solve_panels(int n, int nrhs, const float* a, int lda, const int* ipiv, float* b, int ldb, int threads) {
  if (n <= 0 || nrhs <= 0) return;
  OneBlasThread one;
  // the row interchanges, in the order the factorisation made them
  for (int j = 0; j < nrhs; ++j) {
    float* col = at(b, ldb, 0, j);
    for (int r = 0; r < n; ++r) {
      const int p = ipiv[r] - 1;
      if (p != r) std::swap(col[r], col[p]);
    }
  }
  const double bytes = 4.0 * n * static_cast<double>(n);
  const int t = usable_threads(std::min<double>(threads, std::max(1.0, bytes / kPanelBytesPerThread)),
                               tile_count(n, kPanelRows));
  // a team even of one thread: the work-sharing inside binds to it, never to a loop around the call
#pragma omp parallel num_threads(t)
  panel_substitution(n, nrhs, a, lda, b, ldb);
}

void lu_inverse(int n, const float* a, int lda, const int* ipiv, float* inv, int ldinv, int threads) {
  if (n <= 0) return;
  for (int j = 0; j < n; ++j) {
    float* col = at(inv, ldinv, 0, j);
    std::fill(col, col + n, 0.0f);
    col[j] = 1.0f;
  }
  lu_solve('N', n, n, a, lda, ipiv, inv, ldinv, threads);
}

void gemm(char ta, char tb, int m, int n, int k, float alpha, const float* a, int lda, const float* b, int ldb,
          float beta, float* c, int ldc, int threads) {
  OneBlasThread one;
  gemm_tiles(ta, tb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc, threads);
}

OneBlasThread::OneBlasThread() {
#ifdef _OPENMP
  if (omp_in_parallel()) return;  // the library's setting is global: never changed from a loop
#endif
  if (openblas_get_num_threads != nullptr && openblas_set_num_threads != nullptr) {
    saved_ = openblas_get_num_threads();
    if (saved_ != 1) openblas_set_num_threads(1);
  }
}

OneBlasThread::~OneBlasThread() {
  if (saved_ > 1) openblas_set_num_threads(saved_);
}

void use_one_blas_thread() {
  if (openblas_set_num_threads != nullptr) openblas_set_num_threads(1);
}

}  // namespace kelvo::dense
