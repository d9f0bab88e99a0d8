#include "platform/dense.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <atomic>
#include <bit>
#include <chrono>
#include <exception>
#include <optional>
#include <ranges>
#include <span>
#include <stdexcept>
#include <utility>
#include <thread>
#include <vector>

#ifdef _OPENMP
#include <omp.h>
#endif

#include "platform/lapack.hpp"
#include "platform/team.hpp"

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
// Below this many operations per thread a parallel region costs more than it gains; only the
// number of threads follows from it, never the tiles.
constexpr double kWorkPerThread = 8.0e6;


// The team of a parallel region: `threads` whole, or one thread (the calling one, no region)
// when `by_work` (the threads the work is worth) or the tiles come to fewer than two. Teams never
// take a size in between: the OpenMP runtime stops the threads a smaller team leaves out and
// starts new ones for the next larger team, which costs more than a small product.
int usable_threads(int threads, double by_work, long tiles) {
  const int t = team::available(threads);
  return t >= 2 && by_work >= 2.0 && tiles >= 2 ? t : 1;
}

// The same for a region of its own (the factorisation's tasks): never inside another region.
int own_region_threads(int threads, double by_work, long tiles) {
#ifdef _OPENMP
  if (omp_in_parallel()) return 1;
#endif
  return threads >= 2 && by_work >= 2.0 && tiles >= 2 ? threads : 1;
}

// Runs body(t) for the tiles t = 0 .. tiles - 1, on up to `threads` threads; `work` is the
// number of arithmetic operations of all tiles together.
template <class Body>
void for_tiles(long tiles, double work, int threads, Body body) {
  const int t = usable_threads(threads, work / kWorkPerThread, tiles);
  if (t <= 1) {
    for (long i = 0; i < tiles; ++i) body(i);
    return;
  }
  team::for_each(t, tiles, 2, 1, body);
}

long tile_count(int n, int tile) { return n <= 0 ? 0 : (static_cast<long>(n) + tile - 1) / tile; }

inline float* at(float* a, int lda, int i, int j) {
  return a + static_cast<std::ptrdiff_t>(j) * lda + i;
}
inline const float* at(const float* a, int lda, int i, int j) {
  return a + static_cast<std::ptrdiff_t>(j) * lda + i;
}

// Rows of a diagonal block of the panel solve.
constexpr int kPanelBlock = 256;
// Columns of a chunk of the column-streaming kernels. A chunk's columns are added into its own
// partial sums, four columns at a time, in column order; a result element is the sum of the
// chunks' partials in chunk order. Rows never meet in a sum, so the rows of a tile may follow the
// thread count without changing a bit.
constexpr int kChunkCols = 128;
// Fewest rows of a tile of the column-streaming kernels (shorter runs of a column stream slowly).
constexpr int kMinStreamRows = 256;
// Bytes of a matrix below which one thread streams it faster than a team starts.
constexpr double kStreamBytesPerThread = 1 << 20;

inline void cpu_relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// Spins of a waiting thread before it yields its CPU between looks.
constexpr int kWaitSpins = 1 << 10;

// One phase of a team's work, then a wait until every tile of the phase is done (spinning, then
// yielding, as the panel solves wait). The team stays awake from one phase to the next, whatever
// the runtime's wait policy: a barrier of a passive runtime puts every thread to sleep and wakes
// it again, which costs more than a short phase of tiles. The tiles go in team::Runs, run k to
// the team's member k, one tile at a time: a phase run again on the same matrices (a step of the
// time loop after the last) then gives each member the tiles it read before, which the caches of
// its processor may still hold (a machine of several last-level caches holds their sum), while a
// member the system does not run holds up no tile it has not taken.
class TeamPhase {
 public:
  explicit TeamPhase(int team) : runs_(team) {}
  template <class Body>
  void run(long tiles, Body&& body) {
    runs_.take(team::member(), tiles, 1, [&](long g) {
      body(g);
      done_.fetch_add(1, std::memory_order_release);
    });
    for (int idle = 0; done_.load(std::memory_order_acquire) < tiles;) {
      if (++idle < kWaitSpins) cpu_relax();
      else std::this_thread::yield();
    }
  }

 private:
  team::Runs runs_;
  alignas(64) std::atomic<long> done_{0};
};

// Rows of a piece of a run of four columns; before each piece the kernel asks the memory for
// the next four columns' runs, as far ahead again.
constexpr int kPrefetchRows = 64;
// Floats of a cache line.
constexpr int kLineFloats = 16;

// The cache lines of a triangle of a w x w block d (leading dimension ldd), fetched into the cache
// a few at a time along another stream: the lower triangle from the diagonal down (forward) or
// the upper one down to the diagonal, column after column, every line that holds an element of
// it. The memory drops the prefetches of a burst beyond the misses it holds: taken a few lines
// at a time between the stream's own lines, every line arrives. `skip` pieces of the stream pass
// first (lines fetched too early leave the cache before their use), then `per_piece` lines go
// with each piece.
struct LineFetch {
  const float* d = nullptr;
  std::ptrdiff_t ldd = 0;
  int w = 0;
  bool forward = true;
  long skip = 0;
  int per_piece = 0;
  int j = 0;                          // the column being fetched
  const char* line = nullptr;         // its next line
  const char* end = nullptr;          // one past its last element
  // column c's elements of the triangle: its first and one past its last
  std::pair<const float*, const float*> column(int c) const {
    const float* col = d + c * ldd;
    return {col + (forward ? c : 0), col + (forward ? w : c + 1)};
  }
  void start_column() {
    for (; j < w; ++j) {
      const auto [first, last] = column(j);
      end = reinterpret_cast<const char*>(last);
      line = reinterpret_cast<const char*>(reinterpret_cast<std::uintptr_t>(first) & ~std::uintptr_t{63});
      if (line < end) return;
    }
  }
  // the lines of the triangle
  long lines() const {
    long count = 0;
    for (int c = 0; c < w; ++c) {
      const auto [first, last] = column(c);
      count += static_cast<long>((reinterpret_cast<std::uintptr_t>(last) - 1) / 64 -
                                 reinterpret_cast<std::uintptr_t>(first) / 64 + 1);
    }
    return count;
  }
  // the lines that go with one piece of the stream
  void piece() {
    if (skip > 0) {
      --skip;
      return;
    }
    for (int k = 0; k < per_piece && j < w; ++k) {
      __builtin_prefetch(line);
      line += 64;
      if (line >= end) {
        ++j;
        start_column();
      }
    }
  }
};

// One pass of chunk_rows over the C columns j .. j + C - 1 (C a multiple of four): every acc_r
// element takes their products four columns at a time, in column order, a separate sum for each
// four: acc + ((x0 a0 + x1 a1) + (x2 a2 + x3 a3)), then the next four likewise. Meanwhile the runs
// of the next C columns (those before column jp) are fetched into the cache, one after the other
// in memory order (the hardware's own prefetch follows one rising stream better than several
// interleaved ones), and the lines of `extra`, if any, a share with each piece of kPrefetchRows
// rows.
template <int R, int C>
[[gnu::always_inline]] inline void chunk_pass(const float* a, std::ptrdiff_t lda, const float* x, std::ptrdiff_t ldx,
                                              float* acc, std::ptrdiff_t ldacc, int i0, int i1, int j, int jp,
                                              LineFetch* extra) {
  const std::ptrdiff_t len = i1 - i0;
  float xs[R][C];
  for (int r = 0; r < R; ++r)
    for (int q = 0; q < C; ++q) xs[r][q] = x[r * ldx + j + q];
  const float* c[C];
  for (int q = 0; q < C; ++q) c[q] = a + static_cast<std::ptrdiff_t>(j + q) * lda;
  // the next runs, in memory order: float f of them is row i0 + f % len of column f / len. Runs
  // parted by short gaps (a quarter of a run at most) go with their gaps, as one unbroken run:
  // the hardware's own prefetch, broken off at every gap, then keeps running ahead.
  const int next = std::min(C, jp - (j + C));
  const bool unbroken = lda - len <= len / 4;
  const std::ptrdiff_t wrap = unbroken && next > 0 ? (next - 1) * lda + len : len;
  const std::ptrdiff_t ahead = next <= 0 ? 0 : unbroken ? wrap : next * len;
  const std::ptrdiff_t pieces = std::max<std::ptrdiff_t>(1, (len + kPrefetchRows - 1) / kPrefetchRows);
  const std::ptrdiff_t share = unbroken ? (ahead + pieces - 1) / pieces : C * kPrefetchRows;
  const float* runs = next > 0 ? c[0] + C * lda + i0 : c[0];
  // float `fetched` of the runs is float `offset` of the run that starts at `run` (stepped
  // along, not divided out: a division for every line would cost more than the line's fetch)
  std::ptrdiff_t fetched = 0, offset = 0;
  const float* run = runs;
  for (int p = i0; p < i1; p += kPrefetchRows) {
    const int pe = std::min(i1, p + kPrefetchRows);
    for (const std::ptrdiff_t fe = std::min(ahead, fetched + share); fetched < fe; fetched += kLineFloats) {
      __builtin_prefetch(run + offset);
      for (offset += kLineFloats; offset >= wrap; offset -= wrap) run += lda;
    }
    if (extra != nullptr) extra->piece();
#pragma GCC ivdep
    for (int i = p; i < pe; ++i)
      for (int r = 0; r < R; ++r) {
        float v = acc[r * ldacc + i];
#pragma GCC unroll 8
        for (int q = 0; q < C; q += 4)
          v = v + ((xs[r][q] * c[q][i] + xs[r][q + 1] * c[q + 1][i]) +
                   (xs[r][q + 2] * c[q + 2][i] + xs[r][q + 3] * c[q + 3][i]));
        acc[r * ldacc + i] = v;
      }
  }
}

// Columns of a pass of chunk_rows for one right-hand side: eight streams at once keep the memory
// busier than four (the same operations either way).
constexpr int kPassCols = 8;

// acc_r(i0 .. i1 - 1) += a(i0 .. i1 - 1, j0 .. j1 - 1) x_r(j0 .. j1 - 1) for R columns x_r = x + r ldx,
// acc_r = acc + r ldacc: four columns of a at a time, in column order, each element of a loaded
// once for all R. Every acc_r element takes the same operations in the same order for any R and
// any pass width. One right-hand side takes its columns in passes of kPassCols, several in
// passes of four; the last columns one at a time.
template <int R>
[[gnu::always_inline]] inline void chunk_rows(const float* a, std::ptrdiff_t lda, const float* x, std::ptrdiff_t ldx,
                                              float* acc, std::ptrdiff_t ldacc, int i0, int i1, int j0, int j1,
                                              int jp, LineFetch* extra) {
  int j = j0;
  if constexpr (R == 1)
    for (; j + kPassCols <= j1; j += kPassCols)
      chunk_pass<R, kPassCols>(a, lda, x, ldx, acc, ldacc, i0, i1, j, jp, extra);
  for (; j + 4 <= j1; j += 4) chunk_pass<R, 4>(a, lda, x, ldx, acc, ldacc, i0, i1, j, jp, extra);
  for (; j < j1; ++j) {
    float xj[R];
    for (int r = 0; r < R; ++r) xj[r] = x[r * ldx + j];
    const float* c = a + j * lda;
#pragma GCC ivdep
    for (int i = i0; i < i1; ++i)
      for (int r = 0; r < R; ++r) acc[r * ldacc + i] += xj[r] * c[i];
  }
}

// Right-hand sides of one pass of chunk_group.
constexpr int kGroupColumns = 6;

// chunk_rows for up to six columns, compiled for the wider vectors where the machine has them
// (the same operations element by element: the same bits either way).
__attribute__((target_clones("avx2", "default"))) void chunk_group(int columns, const float* a, std::ptrdiff_t lda,
                                                                      const float* x, std::ptrdiff_t ldx, float* acc,
                                                                      std::ptrdiff_t ldacc, int i0, int i1, int j0,
                                                                      int j1, int jp, LineFetch* extra) {
  switch (columns) {
    case 1: chunk_rows<1>(a, lda, x, ldx, acc, ldacc, i0, i1, j0, j1, jp, extra); break;
    case 2: chunk_rows<2>(a, lda, x, ldx, acc, ldacc, i0, i1, j0, j1, jp, extra); break;
    case 3: chunk_rows<3>(a, lda, x, ldx, acc, ldacc, i0, i1, j0, j1, jp, extra); break;
    case 4: chunk_rows<4>(a, lda, x, ldx, acc, ldacc, i0, i1, j0, j1, jp, extra); break;
    case 5: chunk_rows<5>(a, lda, x, ldx, acc, ldacc, i0, i1, j0, j1, jp, extra); break;
    default: chunk_rows<6>(a, lda, x, ldx, acc, ldacc, i0, i1, j0, j1, jp, extra); break;
  }
}

// The passes of the one-right-hand-side kernels over the columns [j0, j1) of a chunk: kPassCols
// columns at a time, then four, then one. pass_width: the width of the pass at column j;
// for_each_pass: f(j, width) for each pass.
constexpr int pass_width(int j, int j1) { return j + kPassCols <= j1 ? kPassCols : j + 4 <= j1 ? 4 : 1; }
template <class F>
void for_each_pass(int j0, int j1, F&& f) {
  for (int j = j0; j < j1; j += pass_width(j, j1)) f(j, pass_width(j, j1));
}

// Rows of a piece of the streamed layout: a column's run of a piece is one cache line.
constexpr int kStreamRows = kLineFloats;

// The streamed layout of `len` rows of a set of columns, for one right-hand side: the columns in
// chunks of `chunk` columns, each chunk in the passes of for_each_pass, each pass in pieces of
// kStreamRows rows, a piece its columns' runs one after the other. The pass at column j then
// starts at float j len, and its piece at row p (a multiple of kStreamRows) at j len + p C:
// the kernels read the matrix line after line in memory order, one rising stream, where the
// columns of a pass would be C streams far apart.
struct StreamPart {
  const float* base = nullptr;
  std::ptrdiff_t len = 0;
  const float* end = nullptr;  // one past its last column
};

// Floats ahead of a whole tile's stream that the kernels ask the memory for (8 kB): far enough
// for the misses the memory holds, short enough to keep the lines in the first-level cache.
constexpr std::ptrdiff_t kStreamAhead = 2048;

// dst = the streamed layout of the len x ncols column-major src (leading dimension ld).
void pack_part(const float* src, std::ptrdiff_t ld, std::ptrdiff_t len, int ncols, int chunk, float* dst) {
  for (int c0 = 0; c0 < ncols; c0 += chunk)
    for_each_pass(c0, std::min(ncols, c0 + chunk), [&](int j, int w) {
      float* g = dst + j * len;
      for (std::ptrdiff_t p = 0; p < len; p += kStreamRows) {
        const std::ptrdiff_t lp = std::min<std::ptrdiff_t>(kStreamRows, len - p);
        for (int q = 0; q < w; ++q) std::copy_n(src + (j + q) * ld + p, lp, g + p * w + q * lp);
      }
    });
}

// One pass of C columns (a multiple of four) of a streamed part, group g, rows [i0, i1) (i0 a
// multiple of kPrefetchRows): the operations of chunk_pass<1, C> element by element. A tile of
// all the part's rows reads the part in memory order: with each piece of kStreamRows rows the
// memory is asked for the lines kStreamAhead floats ahead of it, up to `whole_end` (spread over
// the pieces, the requests keep one thread's stream faster than those of four pieces at once).
// Another tile reads a run of each pass: the same rows of the next pass (`ahead` floats from
// `next`, contiguous) are fetched meanwhile, a share with each kPrefetchRows rows.
template <int C>
[[gnu::always_inline]] inline void packed_pass(const float* g, std::ptrdiff_t len, const float* x, float* acc,
                                               int i0, int i1, const float* next, std::ptrdiff_t ahead,
                                               LineFetch* extra, const float* whole_end) {
  float xs[C];
  for (int q = 0; q < C; ++q) xs[q] = x[q];
  const std::ptrdiff_t pieces = std::max<std::ptrdiff_t>(1, (i1 - i0 + kPrefetchRows - 1) / kPrefetchRows);
  const std::ptrdiff_t share = (ahead + pieces - 1) / pieces;
  std::ptrdiff_t fetched = 0;
  for (int p = i0; p < i1; p += kPrefetchRows) {
    const int pe = std::min(i1, p + kPrefetchRows);
    if (whole_end == nullptr)
      for (const std::ptrdiff_t fe = std::min(ahead, fetched + share); fetched < fe; fetched += kLineFloats)
        __builtin_prefetch(next + fetched);
    if (extra != nullptr) extra->piece();
    for (int r = p; r < pe; r += kStreamRows) {
      const float* b = g + static_cast<std::ptrdiff_t>(r) * C;
      if (whole_end != nullptr) {
        const float* f = b + kStreamAhead;
        for (const float* fe = std::min(f + C * kStreamRows, whole_end); f < fe; f += kLineFloats)
          __builtin_prefetch(f);
      }
      float* out = acc + r;
      if (r + kStreamRows <= std::min<std::ptrdiff_t>(pe, len)) {
        // a whole piece: one vector of rows, C lines
#pragma GCC ivdep
        for (int i = 0; i < kStreamRows; ++i) {
          float v = out[i];
#pragma GCC unroll 8
          for (int q = 0; q < C; q += 4)
            v = v + ((xs[q] * b[q * kStreamRows + i] + xs[q + 1] * b[(q + 1) * kStreamRows + i]) +
                     (xs[q + 2] * b[(q + 2) * kStreamRows + i] + xs[q + 3] * b[(q + 3) * kStreamRows + i]));
          out[i] = v;
        }
      } else {
        // the last rows of the part (its last piece is shorter), or of the tile
        const int lp = static_cast<int>(std::min<std::ptrdiff_t>(kStreamRows, len - r)), n = std::min(pe - r, lp);
        for (int i = 0; i < n; ++i) {
          float v = out[i];
          for (int q = 0; q < C; q += 4)
            v = v + ((xs[q] * b[q * lp + i] + xs[q + 1] * b[(q + 1) * lp + i]) +
                     (xs[q + 2] * b[(q + 2) * lp + i] + xs[q + 3] * b[(q + 3) * lp + i]));
          out[i] = v;
        }
      }
    }
  }
}

// acc(i0 .. i1 - 1) += part(i0 .. i1 - 1, j0 .. j1 - 1) x(j0 .. j1 - 1) for the chunk [j0, j1)
// of a streamed part (rows local to the part, i0 a multiple of kPrefetchRows): the operations
// of chunk_rows<1>, the same bits. Compiled for the widest vectors the machine has: a piece's
// line of a column is one vector of AVX-512.
__attribute__((target_clones("avx512f", "avx2", "default"))) void chunk_packed(StreamPart part, const float* x, float* acc,
                                                                       int i0, int i1, int j0, int j1,
                                                                       LineFetch* extra) {
  const std::ptrdiff_t len = part.len;
  // the passes of for_each_pass, written out: a lambda would not take this function's vectors
  for (int j = j0; j < j1;) {
    const int w = pass_width(j, j1);
    const float* g = part.base + j * len;
    const int jn = j + w;
    // the next pass, its rows i0 .. i1 - 1 one run
    const int wn = jn < j1 ? pass_width(jn, j1) : 0;
    const float* next = part.base + jn * len + static_cast<std::ptrdiff_t>(i0) * wn;
    const std::ptrdiff_t ahead = wn >= 4 ? static_cast<std::ptrdiff_t>(i1 - i0) * wn : 0;
    const float* whole_end = i0 == 0 && i1 == len ? part.end : nullptr;
    if (w == kPassCols) {
      packed_pass<kPassCols>(g, len, x + j, acc, i0, i1, next, ahead, extra, whole_end);
    } else if (w == 4) {
      packed_pass<4>(g, len, x + j, acc, i0, i1, next, ahead, extra, whole_end);
    } else {
      const float xj = x[j];
#pragma GCC ivdep
      for (int i = i0; i < i1; ++i) acc[i] += xj * g[i];
    }
    j = jn;
  }
}

// Rows of a tile of a column-streaming kernel over m rows and `chunks` chunks: about two tiles
// per thread, never fewer than kMinStreamRows, a multiple of 16 rows.
int stream_tile_rows(int m, int chunks, int threads) {
  const long wanted = std::max(1L, (2L * threads + chunks - 1) / chunks);
  const long rows = (m + wanted - 1) / wanted;
  return static_cast<int>(std::max<long>(kMinStreamRows, (rows + 15) / 16 * 16));
}

// Partial sums of the calling thread's chunked products and substitutions, and its copy of the
// right-hand sides of a product (kept between calls).
template <int Which>
std::vector<float>& thread_workspace(std::size_t size) {
  thread_local std::vector<float> work;
  if (work.size() < size) work.resize(size);
  return work;
}
std::vector<float>& stream_workspace(std::size_t size) { return thread_workspace<0>(size); }
std::vector<float>& operand_workspace(std::size_t size) { return thread_workspace<1>(size); }

// acc_r(i0 .. i1 - 1) += a(i0 .. i1 - 1, j0 .. j1 - 1) x_r(j0 .. j1 - 1) for the nrhs columns
// x_r = x + r ldx, acc_r = acc + r ldacc: each column exactly as it is taken alone. The
// columns from j1 to jp are fetched into the cache meanwhile, a pass ahead, and the lines of
// `extra` along the first right-hand side's pass.
void chunk_kernel_columns(const float* a, std::ptrdiff_t lda, const float* x, int ldx, float* acc, int ldacc,
                          int nrhs, int i0, int i1, int j0, int j1, int jp, LineFetch* extra = nullptr) {
  if (nrhs == 1) {
    chunk_group(1, a, lda, x, 0, acc, 0, i0, i1, j0, j1, jp, extra);
    return;
  }
  // four columns of a at a time for every right-hand side (they stay in the cache meanwhile):
  // each column of a streams its whole run of rows
  for (int j = j0; j < j1; j += 4) {
    const int je = std::min(j1, j + 4);
    // the first pass over the four columns fetches the next four
    for (int r = 0; r < nrhs; r += kGroupColumns)
      chunk_group(std::min(kGroupColumns, nrhs - r), a, lda, x + static_cast<std::ptrdiff_t>(r) * ldx, ldx,
                  acc + static_cast<std::ptrdiff_t>(r) * ldacc, ldacc, i0, i1, j, je, r == 0 ? jp : je,
                  r == 0 ? extra : nullptr);
  }
}

void chunk_kernel_columns(const float* a, std::ptrdiff_t lda, const float* x, int ldx, float* acc, int ldacc,
                          int nrhs, int i0, int i1, int j0, int j1) {
  chunk_kernel_columns(a, lda, x, ldx, acc, ldacc, nrhs, i0, i1, j0, j1, j1);
}

// Chunks of the product of an m-row matrix with nrhs columns over k terms: chunks of
// kChunkCols columns, fewer and wider (a multiple of kChunkCols) when their partial sums would
// take more than kPartialFloats.
constexpr double kPartialFloats = 1 << 21;
int product_chunk_cols(int m, int nrhs, int k) {
  const long most = static_cast<long>(std::max(1.0, kPartialFloats / (static_cast<double>(m) * nrhs)));
  const long chunks = std::min(most, tile_count(k, kChunkCols));
  return static_cast<int>(tile_count(static_cast<int>(tile_count(k, static_cast<int>(chunks))), kChunkCols)) *
         kChunkCols;
}

// The products C = alpha A X + beta C of column_products: every chunk of columns of A, streamed
// whole in tiles of rows, goes into its own partial sums, which are added in chunk order. The
// same bits for any thread count, and for any other products in the same call. measure() sizes
// the partial sums, place() lays them out for a team of t threads; then every chunk tile, and
// after them every sum tile, may run on any thread.
class ProductPlan {
 public:
  explicit ProductPlan(std::span<const ColumnProduct> products) : products_(products), lay_(products.size()) {
    for (std::size_t i = 0; i < products.size(); ++i) {
      const ColumnProduct& q = products[i];
      if (q.m <= 0 || q.nrhs <= 0) continue;
      if (q.streamed && (q.nrhs != 1 || q.lda != q.m))
        throw std::invalid_argument("dense: a streamed matrix takes one right-hand side and its own row count");
      Layout& l = lay_[i];
      l.cols = q.k > 0 ? product_chunk_cols(q.m, q.nrhs, q.k) : kChunkCols;
      l.chunks = q.alpha != 0.0f ? static_cast<int>(tile_count(q.k, l.cols)) : 0;  // alpha 0: A is not read
      l.set = static_cast<std::size_t>(q.m) * q.nrhs;
      size += l.set * static_cast<std::size_t>(l.chunks);
      bytes += 4.0 * q.m * static_cast<double>(q.k);
      most_tiles += 2L * l.chunks * tile_count(q.m, kMinStreamRows);
    }
  }
  void place(float* work, int t) {
    for (std::size_t i = 0; i < products_.size(); ++i) {
      const ColumnProduct& q = products_[i];
      if (q.m <= 0 || q.nrhs <= 0) continue;
      Layout& l = lay_[i];
      l.part = work;
      work += l.set * static_cast<std::size_t>(l.chunks);
      l.tile = stream_tile_rows(q.m, std::max(1, l.chunks), t);
      // a streamed matrix in tiles of whole pieces
      if (q.streamed) l.tile = (l.tile + kPrefetchRows - 1) / kPrefetchRows * kPrefetchRows;
      l.row_tiles = static_cast<int>(tile_count(q.m, l.tile));
      l.tiles = l.row_tiles * l.chunks;
      l.sum_tiles = static_cast<int>(tile_count(q.m, kSumRows));
      tiles += l.tiles;
      sum_tiles += l.sum_tiles;
    }
  }
  void chunk_tile(int g) const {
    const auto [i, r] = locate(g, &Layout::tiles);
    const ColumnProduct& q = products_[i];
    const Layout& l = lay_[i];
    const int ch = r / l.row_tiles, i0 = (r % l.row_tiles) * l.tile, i1 = std::min(q.m, i0 + l.tile);
    float* acc = l.part + ch * l.set;
    for (int c = 0; c < q.nrhs; ++c)
      std::fill(acc + static_cast<std::size_t>(c) * q.m + i0, acc + static_cast<std::size_t>(c) * q.m + i1, 0.0f);
    const int j0 = ch * l.cols, j1 = std::min(q.k, j0 + l.cols);
    if (q.streamed)
      chunk_packed(StreamPart{q.a, q.m, q.a + static_cast<std::ptrdiff_t>(q.m) * q.k}, q.x, acc, i0, i1, j0, j1, nullptr);
    else
      chunk_kernel_columns(q.a, q.lda, q.x, q.ldx, acc, q.m, q.nrhs, i0, i1, j0, j1);
  }
  void sum_tile(int g) const {
    const auto [i, r] = locate(g, &Layout::sum_tiles);
    const ColumnProduct& q = products_[i];
    const Layout& l = lay_[i];
    const int i0 = r * kSumRows, i1 = std::min(q.m, i0 + kSumRows);
    // every row's sum takes the chunks in their order; the rows of the tile side by side
    float v[kSumRows];
    const int rows = i1 - i0;
    for (int c = 0; c < q.nrhs; ++c) {
      float* cr = at(q.c, q.ldc, 0, c);
      const float* p = l.part + static_cast<std::size_t>(c) * q.m + i0;
      if (l.chunks > 0) std::copy_n(p, rows, v);
      else std::fill_n(v, rows, 0.0f);
      for (int ch = 1; ch < l.chunks; ++ch) {
        const float* pc = p + ch * l.set;
        for (int e = 0; e < rows; ++e) v[e] += pc[e];
      }
      if (q.beta == 0.0f)
        for (int e = 0; e < rows; ++e) cr[i0 + e] = q.alpha * v[e];
      else
        for (int e = 0; e < rows; ++e) cr[i0 + e] = q.alpha * v[e] + q.beta * cr[i0 + e];
    }
  }

  std::size_t size = 0;  // floats of partial sums
  double bytes = 0;      // bytes of the matrices streamed
  long most_tiles = 0;   // tiles on the most threads
  int tiles = 0, sum_tiles = 0;

 private:
  struct Layout {
    int cols = 0, chunks = 0, tile = 0, row_tiles = 0, tiles = 0, sum_tiles = 0;
    std::size_t set = 0;
    float* part = nullptr;
  };
  // the sums in short tiles of rows: every thread takes a share
  static constexpr int kSumRows = 512;
  // the product and tile of the g-th tile of all products (count: Layout::tiles or sum_tiles)
  std::pair<std::size_t, int> locate(int g, int Layout::*count) const {
    std::size_t i = 0;
    while (g >= lay_[i].*count) g -= lay_[i++].*count;
    return {i, g};
  }
  std::span<const ColumnProduct> products_;
  std::vector<Layout> lay_;
};

void products_by_chunks(std::span<const ColumnProduct> products, int threads) {
  ProductPlan plan(products);
  float* work = stream_workspace(plan.size).data();
  const int t = usable_threads(threads, plan.bytes / kStreamBytesPerThread, plan.most_tiles);
  plan.place(work, t);
  if (t <= 1) {
    for (int g = 0; g < plan.tiles; ++g) plan.chunk_tile(g);
    for (int g = 0; g < plan.sum_tiles; ++g) plan.sum_tile(g);
    return;
  }
  TeamPhase chunks(t), sums(t);
  team::share(t, [&](int, int) {
    chunks.run(plan.tiles, [&](long g) { plan.chunk_tile(static_cast<int>(g)); });
    sums.run(plan.sum_tiles, [&](long g) { plan.sum_tile(static_cast<int>(g)); });
  });
}

// One product of products_by_chunks.
void product_by_chunks(int m, int nrhs, int k, float alpha, const float* a, int lda, const float* x, int ldx,
                       float beta, float* c, int ldc, int threads) {
  const ColumnProduct q{m, nrhs, k, alpha, a, lda, x, ldx, beta, c, ldc};
  products_by_chunks(std::span<const ColumnProduct>(&q, 1), threads);
}

// The tiled product on one BLAS thread per tile (the caller holds OneBlasThread).
void gemm_tiles(char ta, char tb, int m, int n, int k, float alpha, const float* a, int lda, const float* b,
                int ldb, float beta, float* c, int ldc, int threads) {
  if (m <= 0 || n <= 0) return;
  const bool at_n = ta == 'N' || ta == 'n', bt_n = tb == 'N' || tb == 'n';
  // A product of few columns streams A once: whole columns stream faster than runs of a few rows
  if (at_n && n <= kSolveCols && k > 0 && alpha != 0.0f) {
    if (bt_n) {
      product_by_chunks(m, n, k, alpha, a, lda, b, ldb, beta, c, ldc, threads);
    } else {
      float* x = operand_workspace(static_cast<std::size_t>(k) * n).data();
      for (int q = 0; q < k; ++q)
        for (int r = 0; r < n; ++r) x[static_cast<std::size_t>(r) * k + q] = *at(b, ldb, r, q);
      product_by_chunks(m, n, k, alpha, a, lda, x, k, beta, c, ldc, threads);
    }
    return;
  }
  const long row_tiles = tile_count(m, kTileRows), col_tiles = tile_count(n, kTileCols);
  for_tiles(row_tiles * col_tiles, 2.0 * m * n * k, threads, [&](long t) {
    const int i0 = static_cast<int>(t % row_tiles) * kTileRows;
    const int j0 = static_cast<int>(t / row_tiles) * kTileCols;
    const int mi = std::min(kTileRows, m - i0), nj = std::min(kTileCols, n - j0);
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
  const int t = own_region_threads(threads, work / kWorkPerThread, nb);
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

// One sweep of the substitution: the blocks in order (forward through the unit lower triangle,
// or back through the upper one). A block's rows take rhs minus the partial sums of the blocks
// before it and its diagonal block is solved; the rows still to come take its columns into the
// partial sums, tile by tile as the threads come free, the rows of the next block first. The
// next diagonal block waits only for those first tiles (and for every tile of the step before),
// so it is solved while the rest of the step streams on; the steps take turns between two sets
// of partial sums. The first thread at a step solves the diagonal block and files it; the
// others take tiles of the other systems of the call meanwhile (or wait), then a copy of the
// filed solution: one solve, not one per thread, lies on the path of the step.
struct Sweep {
  int n = 0, nrhs = 0, lda = 0;
  const float* a = nullptr;
  const float* rhs = nullptr;  // n x nrhs, leading dimension ldr
  int ldr = 0;
  float* out = nullptr;  // n x nrhs, leading dimension ldo
  int ldo = 0;
  float* acc = nullptr;  // 2 x kPanelBlock / kSweepChunkCols sets of n x nrhs partial sums (leading dimension n)
  bool forward = true;
  bool streamed = false;  // a in the layout of stream_for_panel_solves
};

// Columns of a chunk of a step of a substitution.
constexpr int kSweepChunkCols = kChunkCols;
constexpr int kChunksPerBlock = kPanelBlock / kSweepChunkCols;
constexpr int kSweepSets = 2 * kChunksPerBlock;

// Rows of a tile of the next block's rows: short, so that the next diagonal block waits little.
constexpr int kHeadRows = 128;
// The tiles of one step: first the next block's rows [h0, h1) in tiles of kHeadRows rows for
// every chunk, then the rest [q0, q1) in one tile for every chunk. Whole runs of a column stream
// at several times the rate of short ones, and the steps after a step need only its first tiles:
// the long tiles of two steps of both sweeps' systems stream side by side. On one thread nothing
// streams beside the next block: a step is one tile for every chunk, all rows still to come.
// Rows never meet in a sum, so either way every result has the same bits.
struct StepTiles {
  int k = 0, r0 = 0, w = 0, chunks = 0;
  int h0 = 0, h1 = 0, q0 = 0, q1 = 0, tile = 1, row_tiles = 0;
  // the team of the sweep and the member whose tile is the step's first of the rest; rest tile
  // r is member (owner + r) % team's
  int team = 1, owner = 0;
  int head_parts() const { return (h1 - h0 + kHeadRows - 1) / kHeadRows; }
  int head() const { return h1 > h0 ? chunks * head_parts() : 0; }
  int rest() const { return row_tiles * chunks; }
  int count() const { return head() + rest(); }
  // the tiles as bits: all of them, the first ones (the next block's rows), and those `member`
  // takes in turn: its own, the first tiles and the rest of a chunk going to the same member
  // (a thread waiting for the next block takes the first tiles left, see try_step)
  std::uint32_t all() const { return count() >= 32 ? ~0u : (1u << count()) - 1; }
  std::uint32_t mine(int member) const {
    std::uint32_t bits = 0;
    for (int g = 0; g < head(); ++g)
      if ((owner + g / head_parts() * row_tiles) % team == member % team) bits |= 1u << g;
    for (int r = 0; r < rest(); ++r)
      if ((owner + r) % team == member % team) bits |= 1u << (head() + r);
    return bits;
  }
  std::uint32_t heads() const { return (1u << head()) - 1; }
};

static_assert(kChunksPerBlock * (kPanelBlock / kHeadRows + 1) <= 32,
              "a step's tiles are claimed as the bits of one word");

// Claims one of the tiles `allowed` not yet claimed: its number, or -1 when none is left.
int claim_tile(std::atomic<std::uint32_t>& claimed, std::uint32_t allowed) {
  for (;;) {
    const std::uint32_t open = ~claimed.load(std::memory_order_relaxed) & allowed;
    if (open == 0) return -1;
    const std::uint32_t bit = open & (~open + 1);
    if ((claimed.fetch_or(bit, std::memory_order_relaxed) & bit) == 0) return std::countr_zero(bit);
  }
}

StepTiles step_tiles(const Sweep& s, int step, bool whole) {
  const int nb = (s.n + kPanelBlock - 1) / kPanelBlock;
  StepTiles t;
  t.k = s.forward ? step : nb - 1 - step;
  t.r0 = t.k * kPanelBlock;
  t.w = std::min(kPanelBlock, s.n - t.r0);
  t.chunks = (t.w + kSweepChunkCols - 1) / kSweepChunkCols;
  if (s.forward) {
    t.h0 = t.r0 + t.w;
    t.h1 = whole ? t.h0 : std::min(s.n, t.h0 + kPanelBlock);
    t.q0 = t.h1;
    t.q1 = s.n;
  } else {
    t.h0 = whole ? t.r0 : std::max(0, t.r0 - kPanelBlock);
    t.h1 = t.r0;
    t.q0 = 0;
    t.q1 = t.h0;
  }
  const int rest = t.q1 - t.q0;
  if (rest > 0) {
    t.tile = rest;
    t.row_tiles = 1;
  }
  return t;
}

// The progress of one sweep, one entry per step.
struct SweepSteps {
  explicit SweepSteps(int steps)
      : claimed(static_cast<std::size_t>(steps)), done(claimed.size()), head_done(claimed.size()),
        filed(claimed.size()), ready(claimed.size()) {
    reset();
  }
  // no step begun: for the first sweep, or for the next sweep of the same plan
  void reset() {
    for (auto& c : claimed) c.store(0, std::memory_order_relaxed);
    for (auto* v : {&done, &head_done, &filed, &ready})
      for (auto& c : *v) c.store(0, std::memory_order_relaxed);
  }
  std::vector<std::atomic<std::uint32_t>> claimed;  // the tiles claimed, as bits
  std::vector<std::atomic<int>> done;       // tiles done
  std::vector<std::atomic<int>> head_done;  // tiles of the next block's rows done
  std::vector<std::atomic<int>> filed;      // the block's solution claimed for filing
  std::vector<std::atomic<int>> ready;      // the block's solution is in out
  std::vector<StepTiles> tiles;             // the tiles of every step, set before the sweep
};

// The rows a step's tiles read of the columns of its block, in streamed factors: those below the
// block (forward) or above it (back). Each chunk of the block's columns holds them in segments,
// one after the other, each segment in the streamed layout of its own rows: the rows next to the
// block, which the first tiles of a step read (the next block's rows), in segments of kHeadRows
// rows, the rest in one. A first tile then reads one rising run of memory, where in a segment of
// all the rows it would read a short run of every pass of its chunk, and a tile of all the rows
// still reads its chunk as one run. The boundaries, from the first row of the region (`rows`
// rows): forward 0, kHeadRows, 2 kHeadRows, rows; back 0, rows - 2 kHeadRows, rows - kHeadRows,
// rows (empty segments left out).
struct RegionSegments {
  int bound[4] = {};
  int count = 0;  // segments: bound[0 .. count]
};

RegionSegments region_segments(int rows, bool forward) {
  RegionSegments g;
  const int cuts[2] = {forward ? kHeadRows : rows - 2 * kHeadRows, forward ? 2 * kHeadRows : rows - kHeadRows};
  for (const int b : cuts)
    if (b > g.bound[g.count] && b < rows) g.bound[++g.count] = b;
  if (rows > 0) g.bound[++g.count] = rows;
  return g;
}

static_assert(kPanelBlock == 2 * kHeadRows, "the first tiles of a step are two segments of the region");

// The diagonal block of a step (leading dimension ldd) and, in streamed factors, the region of
// the block's columns that its tiles read: the rows below the block (forward) or above it
// (back), from row row0 on, `rows` of them, at `region`. Streamed, the columns of block k are
// the block's rows above it in their segments, then the diagonal block column-major, then the
// rows below it in theirs.
struct StepBlock {
  const float* diag = nullptr;
  std::ptrdiff_t ldd = 0;
  const float* region = nullptr;
  int row0 = 0, rows = 0;
};

StepBlock step_block(const Sweep& s, const StepTiles& t) {
  if (!s.streamed) return {at(s.a, s.lda, t.r0, t.r0), s.lda, nullptr, 0, 0};
  const float* columns = s.a + static_cast<std::ptrdiff_t>(t.r0) * s.n;
  const int above = t.r0, below = s.n - t.r0 - t.w;
  const float* diag = columns + static_cast<std::ptrdiff_t>(above) * t.w;
  if (s.forward) return {diag, t.w, diag + static_cast<std::ptrdiff_t>(t.w) * t.w, t.r0 + t.w, below};
  return {diag, t.w, columns, 0, above};
}

// acc(rows, :) += a(rows, chunk c of the block) x(chunk c, :) for the rows [i0, i1).
void sweep_tile(const Sweep& s, const StepTiles& t, const float* x, float* acc, int c, int i0, int i1,
                LineFetch* extra = nullptr) {
  const int j0 = c * kSweepChunkCols, wc = std::min(kSweepChunkCols, t.w - j0);
  if (s.streamed) {
    const StepBlock b = step_block(s, t);
    const RegionSegments g = region_segments(b.rows, s.forward);
    const float* chunk = b.region + static_cast<std::ptrdiff_t>(j0) * b.rows;
    const float* chunk_end = chunk + static_cast<std::ptrdiff_t>(wc) * b.rows;
    for (int k = 0; k < g.count; ++k) {
      const int s0 = g.bound[k], s1 = g.bound[k + 1];
      const int lo = std::max(i0 - b.row0, s0), hi = std::min(i1 - b.row0, s1);
      if (lo >= hi) continue;
      // the stream of a whole segment runs ahead into the next one of the chunk
      const StreamPart part{chunk + static_cast<std::ptrdiff_t>(s0) * wc, s1 - s0, chunk_end};
      chunk_packed(part, x + j0, acc + b.row0 + s0, lo - s0, hi - s0, 0, wc, extra);
    }
    return;
  }
  chunk_kernel_columns(at(s.a, s.lda, 0, t.r0), s.lda, x, t.w, acc, s.n, s.nrhs, i0, i1, j0, j0 + wc, j0 + wc,
                       extra);
}

// One system of a solve by panels: both sweeps and their progress.
struct PanelSolve {
  Sweep down, up;
  SweepSteps down_steps, up_steps;
  int nb = 0;
};

// Where one thread stands in one system: the step (the forward sweep's, then the back sweep's)
// and its copy of the step's diagonal block solution.
struct ThreadStep {
  int step = 0;
  bool have_x = false, fetched = false;
  std::uint32_t mine = 0;  // the step's tiles the thread takes in turn (StepTiles::mine), once known
  bool mine_known = false;
  std::vector<float> x, spare;
};

enum class StepProgress { blocked, moved, finished };

// Whether the partial sums of step `step`'s block rows are complete: the first tiles of the step
// before (all of them when it has no first tiles), every tile of the one before that, and the
// right-hand sides of the block filed.
bool block_rows_complete(int step, const SweepSteps& steps, const SweepSteps* rhs_ready, int k) {
  const auto u = static_cast<std::size_t>(step);
  if (step >= 1) {
    const StepTiles& before = steps.tiles[u - 1];
    if (steps.head_done[u - 1].load(std::memory_order_acquire) != before.head()) return false;
    if (before.head() == 0 && steps.done[u - 1].load(std::memory_order_acquire) != before.count()) return false;
  }
  if (step >= 2 && steps.done[u - 2].load(std::memory_order_acquire) != steps.tiles[u - 2].count()) return false;
  return rhs_ready == nullptr || rhs_ready->ready[static_cast<std::size_t>(k)].load(std::memory_order_acquire) != 0;
}

// Asks the memory for the triangle of the step's diagonal block that the solve reads, column
// after column, all at once: a thread that waits for the block's rows, and may solve it next,
// then finds much of it in its cache.
void fetch_diagonal_block(const Sweep& s, const StepTiles& t) {
  const StepBlock b = step_block(s, t);
  LineFetch f{b.diag, b.ldd, t.w, s.forward};
  f.per_piece = t.w * t.w;
  f.start_column();
  f.piece();
}

// Floats of a stream along whose last ones the triangle of the next diagonal block is fetched
// (256 kB): their lines and the triangle's stay in the cache until the solve.
constexpr long kFetchWindowFloats = 1L << 16;

// sweep_tile, with the triangle of the next step's diagonal block fetched into the cache along
// the last pieces of its stream: on one thread the same thread solves that block next, which
// then waits for no memory. The same operations as sweep_tile (the same bits).
void sweep_tile_fetching(const Sweep& s, const StepTiles& t, const StepTiles& next, const float* x, float* acc,
                         int c, int i0, int i1) {
  const int j0 = c * kSweepChunkCols, wc = std::min(kSweepChunkCols, t.w - j0);
  const StepBlock nb = step_block(s, next);
  LineFetch f{nb.diag, nb.ldd, next.w, s.forward};
  // the pieces of the passes of chunk_rows (kPrefetchRows rows of a pass's columns)
  const int pass_cols = s.nrhs == 1 ? kPassCols : 4;
  const int passes = wc / pass_cols + wc % pass_cols / 4;
  const long pieces = static_cast<long>(passes) * ((i1 - i0 + kPrefetchRows - 1) / kPrefetchRows);
  const long window = std::max(1L, std::min(pieces, kFetchWindowFloats / (kPrefetchRows * pass_cols)));
  f.skip = pieces - window;
  f.per_piece = static_cast<int>((f.lines() + window - 1) / window);
  f.start_column();
  sweep_tile(s, t, x, acc, c, i0, i1, &f);
  // a stream too short for any piece: the rest of the triangle at once
  f.skip = 0;
  f.per_piece = next.w * next.w;
  f.piece();
}

// Column groups ahead of the triangular solve whose lines it asks the memory for: a group's
// columns are short runs, each a miss of its own at its start, which the hardware's prefetch
// does not run ahead of; fetched two groups ahead they arrive while the groups before are
// solved. (A burst over the whole triangle at the start of the solve gains little: the memory
// drops the requests beyond the misses it holds.)
constexpr int kSolveGroupsAhead = 2;

// Asks the memory for the lines of columns j0 .. j1 - 1 (within 0 .. w - 1) of the triangle that
// the solve reads, as LineFetch takes them: from the diagonal down (forward), or down to it.
inline void fetch_triangle_columns(bool forward, int w, const float* d, std::ptrdiff_t ldd, int j0, int j1) {
  const LineFetch triangle{d, ldd, w, forward};
  for (int j = std::max(0, j0); j < std::min(w, j1); ++j) {
    const auto [first, last] = triangle.column(j);
    const auto line = [](const float* p) { return reinterpret_cast<std::uintptr_t>(p) & ~std::uintptr_t{63}; };
    for (std::uintptr_t p = line(first); first < last && p <= line(last - 1); p += 64)
      __builtin_prefetch(reinterpret_cast<const void*>(p));
  }
}

// x = L^-1 x with the unit lower triangle of the w x w block d (forward), or x = U^-1 x with its
// upper triangle: column after column, every element of x still to come takes the product of
// the column with its solved element. Four columns at a time: each element then takes its four
// products in column order, the same operations as one column at a time. The columns of the
// groups kSolveGroupsAhead on are fetched meanwhile.
__attribute__((target_clones("avx2", "default"))) void triangle_solve(bool forward, int w, const float* d,
                                                                         std::ptrdiff_t ldd, float* x) {
  constexpr int ahead = 4 * kSolveGroupsAhead;
  if (forward) {
    fetch_triangle_columns(true, w, d, ldd, 0, ahead);
    int j = 0;
    for (; j + 4 <= w; j += 4) {
      fetch_triangle_columns(true, w, d, ldd, j + ahead, j + ahead + 4);
      const float* c0 = d + j * ldd;
      const float* c1 = c0 + ldd;
      const float* c2 = c1 + ldd;
      const float* c3 = c2 + ldd;
      const float x0 = x[j];
      const float x1 = x[j + 1] - x0 * c0[j + 1];
      const float x2 = (x[j + 2] - x0 * c0[j + 2]) - x1 * c1[j + 2];
      const float x3 = ((x[j + 3] - x0 * c0[j + 3]) - x1 * c1[j + 3]) - x2 * c2[j + 3];
      x[j + 1] = x1;
      x[j + 2] = x2;
      x[j + 3] = x3;
#pragma GCC ivdep
      for (int i = j + 4; i < w; ++i) x[i] = (((x[i] - x0 * c0[i]) - x1 * c1[i]) - x2 * c2[i]) - x3 * c3[i];
    }
    for (; j < w; ++j) {
      const float xj = x[j];
      const float* col = d + j * ldd;
      for (int i = j + 1; i < w; ++i) x[i] -= xj * col[i];
    }
  } else {
    fetch_triangle_columns(false, w, d, ldd, w - ahead, w);
    int j = w - 1;
    for (; j >= 3; j -= 4) {
      fetch_triangle_columns(false, w, d, ldd, j - ahead - 3, j - ahead + 1);
      const float* c3 = d + j * ldd;
      const float* c2 = c3 - ldd;
      const float* c1 = c2 - ldd;
      const float* c0 = c1 - ldd;
      const float x3 = x[j] / c3[j];
      const float x2 = (x[j - 1] - x3 * c3[j - 1]) / c2[j - 1];
      const float x1 = ((x[j - 2] - x3 * c3[j - 2]) - x2 * c2[j - 2]) / c1[j - 2];
      const float x0 = (((x[j - 3] - x3 * c3[j - 3]) - x2 * c2[j - 3]) - x1 * c1[j - 3]) / c0[j - 3];
      x[j] = x3;
      x[j - 1] = x2;
      x[j - 2] = x1;
      x[j - 3] = x0;
#pragma GCC ivdep
      for (int i = 0; i < j - 3; ++i) x[i] = (((x[i] - x3 * c3[i]) - x2 * c2[i]) - x1 * c1[i]) - x0 * c0[i];
    }
    for (; j >= 0; --j) {
      const float* col = d + j * ldd;
      x[j] /= col[j];
      const float xj = x[j];
      for (int i = 0; i < j; ++i) x[i] -= xj * col[i];
    }
  }
}

// The block's rows minus their partial sums, solved with the diagonal block, into x.
void solve_diagonal_block(const Sweep& s, const StepTiles& t, std::vector<float>& x) {
  const std::ptrdiff_t set = static_cast<std::ptrdiff_t>(s.n) * s.nrhs;
  const int r0 = t.r0, w = t.w;
  x.resize(static_cast<std::size_t>(w) * s.nrhs);
  for (int j = 0; j < s.nrhs; ++j) {
    const float* b = at(s.rhs, s.ldr, r0, j);
    float* xj = x.data() + static_cast<std::size_t>(j) * w;
    for (int i = 0; i < w; ++i) {
      float v = b[i];
      for (int c = 0; c < kSweepSets; ++c) v -= s.acc[c * set + static_cast<std::ptrdiff_t>(j) * s.n + r0 + i];
      xj[i] = v;
    }
  }
  const StepBlock b = step_block(s, t);
  for (int j = 0; j < s.nrhs; ++j) triangle_solve(s.forward, w, b.diag, b.ldd, x.data() + static_cast<std::size_t>(j) * w);
}

// A copy in x of the diagonal block solution of a step, once filed: its data.
const float* filed_solution(const Sweep& s, const StepTiles& t, std::vector<float>& x) {
  x.resize(static_cast<std::size_t>(t.w) * s.nrhs);
  for (int j = 0; j < s.nrhs; ++j)
    std::copy_n(at(s.out, s.ldo, t.r0, j), t.w, x.data() + static_cast<std::size_t>(j) * t.w);
  return x.data();
}

// Tile g of step `step` of sweep s with the step's diagonal block solution x, counted done.
void run_step_tile(const Sweep& s, SweepSteps& steps, int step, int g, const float* x) {
  const auto u = static_cast<std::size_t>(step);
  const StepTiles& t = steps.tiles[u];
  const std::ptrdiff_t set = static_cast<std::ptrdiff_t>(s.n) * s.nrhs;
  float* sets = s.acc + (step % 2) * kChunksPerBlock * set;
  const int head = t.head(), tiles = t.count();
  if (g < head) {
    const int c = g / t.head_parts(), i0 = t.h0 + (g % t.head_parts()) * kHeadRows;
    sweep_tile(s, t, x, sets + c * set, c, i0, std::min(t.h1, i0 + kHeadRows));
    steps.head_done[u].fetch_add(1, std::memory_order_acq_rel);
  } else {
    const int c = (g - head) / t.row_tiles, i0 = t.q0 + ((g - head) % t.row_tiles) * t.tile;
    // a step of one tile a chunk (one thread): its last tile fetches the next diagonal block
    if (head == 0 && g == tiles - 1 && u + 1 < steps.tiles.size())
      sweep_tile_fetching(s, t, steps.tiles[u + 1], x, sets + c * set, c, i0, std::min(t.q1, i0 + t.tile));
    else
      sweep_tile(s, t, x, sets + c * set, c, i0, std::min(t.q1, i0 + t.tile));
  }
  steps.done[u].fetch_add(1, std::memory_order_acq_rel);
}

// One move of the calling thread (team member `member`) in one system, never waiting: it takes
// the step's diagonal block solution (the first thread at the step solves and files it, the
// others copy it once filed), then one of the step's tiles it takes in turn (the first tiles,
// or one of its own of the rest), or passes on to the next step once none of those is left.
// Blocked: the block's rows are not complete yet, or another thread is solving the block.
StepProgress try_step(PanelSolve& q, ThreadStep& me, int member) {
  if (me.step >= 2 * q.nb) return StepProgress::finished;
  const bool back = me.step >= q.nb;
  const Sweep& s = back ? q.up : q.down;
  SweepSteps& steps = back ? q.up_steps : q.down_steps;
  const SweepSteps* rhs_ready = back ? &q.down_steps : nullptr;
  const int step = back ? me.step - q.nb : me.step;
  const auto u = static_cast<std::size_t>(step);
  const StepTiles& t = steps.tiles[u];
  auto next_step = [&] {
    ++me.step;
    me.have_x = me.fetched = me.mine_known = false;
    return StepProgress::moved;
  };
  std::atomic<int>& ready = steps.ready[u];
  if (!me.mine_known) me.mine = t.mine(member);
  me.mine_known = true;
  const std::uint32_t mine = me.mine;
  const bool filed = steps.filed[u].load(std::memory_order_acquire) != 0;
  if (filed && (steps.claimed[u].load(std::memory_order_relaxed) & mine) == mine) return next_step();
  if (!me.have_x) {
    if (ready.load(std::memory_order_acquire) != 0) {
      filed_solution(s, t, me.x);
      me.have_x = true;
    } else {
      if (!block_rows_complete(step, steps, rhs_ready, t.k)) {
        // the diagonal block on its way into the cache meanwhile
        if (!me.fetched) fetch_diagonal_block(s, t);
        me.fetched = true;
        // meanwhile the first tiles of the step before that their member has not taken yet,
        // which the block waits for
        if (step >= 1) {
          const StepTiles& b = steps.tiles[u - 1];
          if (steps.ready[u - 1].load(std::memory_order_acquire) != 0) {
            const int g = claim_tile(steps.claimed[u - 1], b.heads());
            if (g >= 0) {
              run_step_tile(s, steps, step - 1, g, filed_solution(s, b, me.spare));
              return StepProgress::moved;
            }
          }
        }
        return StepProgress::blocked;
      }
      // another thread solves the block: a second solve would only add to the work of the step
      if (filed || steps.filed[u].exchange(1, std::memory_order_acq_rel) != 0) return StepProgress::blocked;
      solve_diagonal_block(s, t, me.x);
      me.have_x = true;
      for (int j = 0; j < s.nrhs; ++j)
        std::copy_n(me.x.data() + static_cast<std::size_t>(j) * t.w, t.w, at(s.out, s.ldo, t.r0, j));
      ready.store(1, std::memory_order_release);
      return StepProgress::moved;
    }
  }
  const int g = claim_tile(steps.claimed[u], mine);
  if (g < 0) return next_step();
  run_step_tile(s, steps, step, g, me.x.data());
  return StepProgress::moved;
}

// A tile of another member's that no one has taken, of a step whose diagonal block solution is
// filed: taken by a thread that has waited long for work of its own (the member whose tile it
// is may not be running). Whether one was found.
bool take_over_tile(PanelSolve& q, std::vector<float>& x) {
  for (int back = 0; back <= 1; ++back) {
    const Sweep& s = back ? q.up : q.down;
    SweepSteps& steps = back ? q.up_steps : q.down_steps;
    for (int step = 0; step < q.nb; ++step) {
      const auto u = static_cast<std::size_t>(step);
      const StepTiles& t = steps.tiles[u];
      if (steps.ready[u].load(std::memory_order_acquire) == 0) break;
      const int g = claim_tile(steps.claimed[u], t.all());
      if (g < 0) continue;
      run_step_tile(s, steps, step, g, filed_solution(s, t, x));
      return true;
    }
  }
  return false;
}

// How long a thread waits for work of its own before it takes over another member's tiles: a
// member the system does not run, or one that streams its tiles more slowly than the others (the
// four threads of one process here streamed at 31 to 39 GB/s each). Measured, calls alternated in
// one process: 10 us rather than 50 took 5-6 % off a call of two 9 638-unknown systems whenever
// the threads' rates differed, and changed the calls of 2 226 and 2 814 unknowns by less than
// 0.5 %, whose tiles come partly from the caches of their own members.
constexpr auto kTakeOverAfter = std::chrono::microseconds(10);

// The systems' steps on the calling thread, a move in each in turn: while one system waits for
// its next diagonal block, the thread streams the tiles of another. Alone (`alone`), the thread
// takes each system's moves until it finishes: the diagonal block a step's last tile fetched is
// solved next, before another system's stream pushes it out of the cache.
void run_panel_solves(std::vector<PanelSolve>& solves, bool alone) {
  std::vector<ThreadStep> me(solves.size());
  const int member = alone ? 0 : team::member();
  constexpr int kSpins = 1 << 10;
  std::chrono::steady_clock::time_point idle_since;
  bool taking_over = false;
  for (int idle = 0;;) {
    bool finished = true, moved = false;
    for (std::size_t i = 0; i < solves.size(); ++i) {
      StepProgress p = try_step(solves[i], me[i], member);
      while (alone && p == StepProgress::moved) p = try_step(solves[i], me[i], member);
      finished = finished && p == StepProgress::finished;
      moved = moved || p == StepProgress::moved;
    }
    if (finished) return;
    if (moved) {
      idle = 0;
      continue;
    }
    if (idle++ == 0) idle_since = std::chrono::steady_clock::now();
    // once a tile was left to take over, the next ones are taken without the wait
    if (taking_over || (idle % 64 == 0 && std::chrono::steady_clock::now() - idle_since >= kTakeOverAfter)) {
      bool took = false;
      for (std::size_t i = 0; i < solves.size() && !took; ++i) took = take_over_tile(solves[i], me[i].spare);
      taking_over = took;
      if (took) {
        idle = 0;
        continue;
      }
    }
    if (idle < kSpins) cpu_relax();
    else std::this_thread::yield();
  }
}

// The right-hand sides of a system take its row interchanges, in the order the factorisation
// made them.
void interchange_rows(const PanelSystem& q) {
  for (int j = 0; j < q.nrhs; ++j) {
    float* col = at(q.b, q.ldb, 0, j);
    for (int r = 0; r < q.n; ++r) {
      const int p = q.ipiv[r] - 1;
      if (p != r) std::swap(col[r], col[p]);
    }
  }
}

// The solves of the systems by panels, their partial sums in the calling thread's workspace.
struct PanelPlan {
  // The plan over the workspace of the calling thread, whose floats are zeroed before the
  // sweeps, all at once (clear) or tile by tile (clear_tile).
  explicit PanelPlan(std::span<const PanelSystem> systems) {
    std::size_t size = 0;
    for (const PanelSystem& q : systems)
      if (q.n > 0 && q.nrhs > 0) size += (1 + 2 * kSweepSets) * static_cast<std::size_t>(q.n) * q.nrhs;
    // per system: the forward result, then the partial sums of both sweeps
    float* work = thread_workspace<2>(size).data();
    work_ = work;
    work_size_ = size;
    solves.reserve(systems.size());
    for (const PanelSystem& q : systems) {
      if (q.n <= 0 || q.nrhs <= 0) continue;
      live.push_back(q);
      const std::size_t set = static_cast<std::size_t>(q.n) * q.nrhs;
      float* y = work;
      work += (1 + 2 * kSweepSets) * set;
      const int nb = (q.n + kPanelBlock - 1) / kPanelBlock;
      if (q.streamed && (q.nrhs != 1 || q.lda != q.n))
        throw std::invalid_argument("dense: streamed factors take one right-hand side and their own order");
      solves.push_back(PanelSolve{Sweep{q.n, q.nrhs, q.lda, q.a, q.b, q.ldb, y, q.n, y + set, true, q.streamed},
                                  Sweep{q.n, q.nrhs, q.lda, q.a, y, q.n, q.b, q.ldb, y + (1 + kSweepSets) * set, false,
                                        q.streamed},
                                  SweepSteps(nb), SweepSteps(nb), nb});
      bytes += 4.0 * q.n * static_cast<double>(q.n);
      tiles += tile_count(q.n, kMinStreamRows) * kChunksPerBlock;
    }
  }
  // The tiles of every step, for a team of t threads. The tiles of the rest of the steps go to
  // the members in turn, step after step (the forward sweep's, then the back sweep's), each
  // system starting a step's tiles further on: the rest of a step streams on as many members as
  // it has tiles, the next step's on the next ones.
  void place(int t) {
    long turn = 0;
    for (PanelSolve& q : solves) {
      long seq = turn;
      for (auto [sweep, steps] : {std::pair{&q.down, &q.down_steps}, std::pair{&q.up, &q.up_steps}})
        for (int step = 0; step < q.nb; ++step) {
          StepTiles st = step_tiles(*sweep, step, t <= 1);
          st.team = std::max(1, t);
          st.owner = static_cast<int>(seq % st.team);
          seq += st.rest();
          steps->tiles.push_back(st);
        }
      turn += kChunksPerBlock;
    }
  }
  // The plan's workspace zeroed: whole, or tile g of clear_tiles().
  void clear() const {
    for (long g = 0; g < clear_tiles(); ++g) clear_tile(g);
  }
  long clear_tiles() const { return static_cast<long>((work_size_ + kClearFloats - 1) / kClearFloats); }
  void clear_tile(long g) const {
    const std::size_t b = static_cast<std::size_t>(g) * kClearFloats;
    std::fill(work_ + b, work_ + std::min(work_size_, b + kClearFloats), 0.0f);
  }
  // Every step not begun, for another call with the same systems on the same team.
  void reset() {
    for (PanelSolve& q : solves) {
      q.down_steps.reset();
      q.up_steps.reset();
    }
  }
  // Whether the plan lies over the workspace that the calling thread has now.
  bool over_workspace() const { return thread_workspace<2>(work_size_).data() == work_; }

  std::vector<PanelSystem> live;  // the systems with unknowns and right-hand sides
  std::vector<PanelSolve> solves;
  double bytes = 0;
  long tiles = 0;

 private:
  static constexpr std::size_t kClearFloats = 1 << 14;
  float* work_ = nullptr;
  std::size_t work_size_ = 0;
};

}  // namespace

void lu_solve_panels(std::span<const PanelSystem> systems, int threads) {
  OneBlasThread one;
  PanelPlan plan(systems);
  if (plan.solves.empty()) return;
  plan.clear();
  for (const PanelSystem& q : plan.live) interchange_rows(q);
  const int t = usable_threads(threads, plan.bytes / kStreamBytesPerThread, plan.tiles);
  plan.place(t);
  if (t <= 1) {
    run_panel_solves(plan.solves, true);
    return;
  }
  team::share(t, [&](int, int) { run_panel_solves(plan.solves, false); });
}

namespace {

// The plans of a call of products_then_panel_solves, placed for its team. The time loop makes the
// same call stage after stage (the same matrices, right-hand sides and team): the plans of the
// last call on the thread are then taken again with their steps reset, where making them anew
// held up the whole team at the start of every call.
struct CallPlans {
  std::vector<ColumnProduct> products;
  std::vector<PanelSystem> systems;
  int threads = 0, team = 0;
  float* product_work = nullptr;
  std::optional<ProductPlan> pp;
  std::optional<PanelPlan> sp;
  bool busy = false;  // a call runs on them (the work beside it may make a call of its own)
};

// c made for the call, or taken again when it was made for the same one.
void take_plans(CallPlans& c, std::span<const ColumnProduct> products, std::span<const PanelSystem> systems,
                int threads) {
  const auto team_of = [threads](const ProductPlan& pp, const PanelPlan& sp) {
    return usable_threads(threads, (pp.bytes + sp.bytes) / kStreamBytesPerThread, pp.most_tiles + sp.tiles);
  };
  if (c.pp && c.threads == threads && std::ranges::equal(products, c.products) &&
      std::ranges::equal(systems, c.systems) && stream_workspace(c.pp->size).data() == c.product_work &&
      c.sp->over_workspace() && team_of(*c.pp, *c.sp) == c.team) {
    c.sp->reset();
    return;
  }
  c.pp.reset();
  c.sp.reset();
  c.products.assign(products.begin(), products.end());
  c.systems.assign(systems.begin(), systems.end());
  c.threads = threads;
  ProductPlan& pp = c.pp.emplace(c.products);
  c.product_work = stream_workspace(pp.size).data();
  PanelPlan& sp = c.sp.emplace(c.systems);
  c.team = team_of(pp, sp);
  pp.place(c.product_work, c.team);
  sp.place(c.team);
}

}  // namespace

void products_then_panel_solves(std::span<const ColumnProduct> products, std::span<const PanelSystem> systems,
                                int threads, const std::function<void()>& beside) {
  OneBlasThread one;
  thread_local CallPlans last;
  CallPlans own;
  CallPlans& plans = last.busy ? own : last;
  take_plans(plans, products, systems, threads);
  plans.busy = true;
  const struct Release {
    CallPlans& p;
    ~Release() { p.busy = false; }
  } release{plans};
  const ProductPlan& pp = *plans.pp;
  PanelPlan& sp = *plans.sp;
  const int t = plans.team;
  const int nsys = static_cast<int>(sp.live.size());
  if (t <= 1) {
    if (beside) beside();
    for (int g = 0; g < pp.tiles; ++g) pp.chunk_tile(g);
    for (int g = 0; g < pp.sum_tiles; ++g) pp.sum_tile(g);
    for (const PanelSystem& q : sp.live) interchange_rows(q);
    sp.clear();
    if (!sp.solves.empty()) run_panel_solves(sp.solves, true);
    return;
  }
  // the sums' phase also zeroes the workspace of the solves, which only they read
  const long clears = sp.clear_tiles();
  TeamPhase chunks(t), sums(t), swaps(t);
  // a stop or failure of the caller's work is carried out of the region and raised after it
  // (an exception may not leave a parallel region); the thread still takes its share of tiles
  std::exception_ptr beside_failed;
  team::share(t, [&](int me, int team_size) {
    // the last thread first does the caller's other work; every tile goes to whichever thread
    // is free, so the others stream them meanwhile
    if (beside && me == team_size - 1) {
      try {
        beside();
      } catch (...) {
        beside_failed = std::current_exception();
      }
    }
    chunks.run(pp.tiles, [&](long g) { pp.chunk_tile(static_cast<int>(g)); });
    sums.run(pp.sum_tiles + clears, [&](long g) {
      if (g < pp.sum_tiles) pp.sum_tile(static_cast<int>(g));
      else sp.clear_tile(g - pp.sum_tiles);
    });
    swaps.run(nsys, [&](long i) { interchange_rows(sp.live[static_cast<std::size_t>(i)]); });
    if (!sp.solves.empty()) run_panel_solves(sp.solves, false);
  });
  if (beside_failed) std::rethrow_exception(beside_failed);
}

void stream_for_products(int m, int k, float* a) {
  if (m <= 0 || k <= 0) return;
  const int chunk = product_chunk_cols(m, 1, k);
  std::vector<float> group;
  for (int c0 = 0; c0 < k; c0 += chunk)
    for_each_pass(c0, std::min(k, c0 + chunk), [&](int j, int w) {
      if (w == 1) return;  // a pass of one column is the column as it stands
      float* g = a + static_cast<std::ptrdiff_t>(j) * m;
      group.assign(g, g + static_cast<std::ptrdiff_t>(w) * m);
      pack_part(group.data(), m, m, w, w, g);
    });
}

void stream_for_panel_solves(int n, float* a) {
  std::vector<float> block;
  // the rows first .. first + rows - 1 of the block's w columns, chunk after chunk in their
  // segments, to dst
  const auto pack_region = [&block, n](int first, int rows, int w, bool forward, float* dst) {
    const RegionSegments g = region_segments(rows, forward);
    for (int j0 = 0; j0 < w; j0 += kSweepChunkCols) {
      const int wc = std::min(kSweepChunkCols, w - j0);
      for (int k = 0; k < g.count; ++k) {
        const int len = g.bound[k + 1] - g.bound[k];
        pack_part(block.data() + static_cast<std::ptrdiff_t>(j0) * n + first + g.bound[k], n, len, wc, wc, dst);
        dst += static_cast<std::ptrdiff_t>(len) * wc;
      }
    }
  };
  for (int r0 = 0; r0 < n; r0 += kPanelBlock) {
    const int w = std::min(kPanelBlock, n - r0);
    float* columns = a + static_cast<std::ptrdiff_t>(r0) * n;
    block.assign(columns, columns + static_cast<std::ptrdiff_t>(w) * n);
    pack_region(0, r0, w, false, columns);
    float* diag = columns + static_cast<std::ptrdiff_t>(r0) * w;
    for (int c = 0; c < w; ++c)
      std::copy_n(block.data() + static_cast<std::ptrdiff_t>(c) * n + r0, w, diag + static_cast<std::ptrdiff_t>(c) * w);
    pack_region(r0 + w, n - r0 - w, w, true, diag + static_cast<std::ptrdiff_t>(w) * w);
  }
}

void lu_solve_panels(int n, int nrhs, const float* a, int lda, const int* ipiv, float* b, int ldb, int threads) {
  const PanelSystem q{n, nrhs, a, lda, ipiv, b, ldb};
  lu_solve_panels(std::span<const PanelSystem>(&q, 1), threads);
}

void column_product(int m, int n, float alpha, const float* a, int lda, const float* x, float* y, int threads) {
  if (m <= 0) return;
  if (n <= 0) {
    std::fill(y, y + m, 0.0f);
    return;
  }
  product_by_chunks(m, 1, n, alpha, a, lda, x, n, 0.0f, y, m, threads);
}

void column_products(std::span<const ColumnProduct> products, int threads) {
  OneBlasThread one;
  products_by_chunks(products, threads);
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
