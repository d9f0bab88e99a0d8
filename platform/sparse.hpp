#pragma once
// Direct solution of general real sparse systems in double precision, over SuiteSparse (KLU or
// UMFPACK) or, for a pattern of narrow band, LAPACK's band LU (dgbtrf with partial pivoting; the
// solves are this layer's own): a pattern given in compressed rows is analysed once
// (fill-reducing ordering, or the band of the rows as numbered), each matrix on it is factorised
// once under its own handle, and every handle then solves A x = b with one right-hand side as
// often as needed.
//
// The compressed rows of A are the compressed columns of its transpose, so the libraries
// factorise A^T from the row arrays as they are and solve with the transpose of their factors
// (klu_tsolve, umfpack_di_wsolve with UMFPACK_At); no copy of the matrix is transposed. The band
// LU copies the rows into LAPACK's band storage of A.
//
// Every call returns the library's status: 0 success, 1 a singular matrix, negative an error
// (-2 or -1 out of memory, -3 an invalid object or call, -8 an invalid pattern for UMFPACK).
#include <cstddef>
#include <memory>
#include <span>
#include <vector>

namespace kelvo::sparse {

enum class Library { klu, umfpack, band };

// The sparse library the programs use (chosen by bench/fs_sparse).
inline constexpr Library kDefaultLibrary = Library::klu;

// The library's name as the listings give it.
[[nodiscard]] constexpr const char* library_name(Library lib) {
  switch (lib) {
    case Library::klu: return "SuiteSparse KLU";
    case Library::umfpack: return "SuiteSparse UMFPACK";
    case Library::band: return "LAPACK band LU";
  }
  return "";
}

// The band LU is chosen for patterns of fewer unknowns than this (bench/fs_sparse: on the free
// surfaces it measures, up to 40 000 coefficients, the band factorisations and solves take less
// time than KLU's, but from 20 000 on the band factors take twice KLU's memory and more, a share
// that grows with the width of the band)...
inline constexpr int kBandMaxUnknowns = 20000;
// ... whose band storage (2 kl + ku + 1 values a column, kl and ku the widths of the band below
// and above the diagonal) is at most this many values a row.
inline constexpr int kBandMaxWidth = 320;

// The band widths of an n x n pattern of compressed rows counted from base (as analyse takes
// it): kl, the largest r - c, and ku, the largest c - r, over its entries (0 without any).
struct BandWidths {
  int kl = 0, ku = 0;
};
[[nodiscard]] BandWidths band_widths(int n, std::span<const int> ia, std::span<const int> ja, int base);

// The solver of a pattern whose caller leaves the choice to this layer: the band LU for fewer
// than kBandMaxUnknowns unknowns of a band of at most kBandMaxWidth values a row, kDefaultLibrary
// otherwise (analyse refuses an inconsistent pattern whichever it is given).
[[nodiscard]] Library library_for(int n, std::span<const int> ia, std::span<const int> ja, int base);

inline constexpr int kOk = 0;
inline constexpr int kSingular = 1;
inline constexpr int kInvalid = -3;  // a call on an empty handle or an inconsistent pattern

// The analysis of one pattern, shared by the handles factorised on it.
class RowPattern {
 public:
  // Analyses the n x n pattern of compressed rows: row r (0-based) holds the columns
  // ja[ia[r] - base .. ia[r + 1] - base - 1], ascending, each counted from base (0 or 1).
  // A pattern whose row starts are not ascending from base or whose columns leave 1..n (in
  // base) gives kInvalid without calling the library.
  //
  // order, when given, is the order of elimination: the unknowns (0-based) as they are
  // eliminated, a permutation of 0 .. n - 1 applied to rows and columns alike, which the caller
  // knows to be good (a nested dissection of a grid); anything else gives kInvalid. Without it
  // the library orders the pattern itself (AMD on A + A^T, after a block triangular form for
  // KLU). The band LU eliminates in the numbering of the rows (a valid order is not used).
  [[nodiscard]] static int analyse(Library lib, int n, std::span<const int> ia, std::span<const int> ja, int base,
                                   std::shared_ptr<RowPattern>& out, std::span<const int> order = {});
  ~RowPattern();
  RowPattern(const RowPattern&) = delete;
  RowPattern& operator=(const RowPattern&) = delete;

  [[nodiscard]] Library library() const { return lib_; }
  [[nodiscard]] int n() const { return n_; }
  [[nodiscard]] int nnz() const { return static_cast<int>(cols_.size()); }
  // Bytes held for the pattern: the library's analysis and the 0-based copy of the arrays.
  [[nodiscard]] std::size_t bytes() const;

 private:
  friend class SparseLu;
  explicit RowPattern(Library lib);
  struct Klu;
  Library lib_;
  int n_ = 0;
  std::vector<int> starts_;  // n + 1 row starts, 0-based
  std::vector<int> cols_;    // 0-based columns
  std::unique_ptr<Klu> klu_;  // klu_symbolic and its common block
  double klu_initmem_ = 0;    // KLU's first storage of L and U for a given order, in entries of A
  void* umf_symbolic_ = nullptr;
  std::size_t umf_symbolic_bytes_ = 0;
  BandWidths band_;  // the band LU's widths
};

// What a factorisation costs, as the library reports it.
struct FactorStats {
  std::size_t factor_bytes = 0;  // the factor object kept for the solves
  std::size_t peak_bytes = 0;    // the library's peak while it factorised
};

// One handle: the factors of one matrix on an analysed pattern.
class SparseLu {
 public:
  SparseLu();
  ~SparseLu();
  SparseLu(const SparseLu&) = delete;
  SparseLu& operator=(const SparseLu&) = delete;
  SparseLu(SparseLu&&) noexcept;
  SparseLu& operator=(SparseLu&&) noexcept;

  // Factorises the matrix whose values (one per pattern entry, in the order of the rows)
  // are given; a handle that holds factors releases them first. The values are not kept.
  [[nodiscard]] int factor(std::shared_ptr<const RowPattern> pattern, std::span<const double> values);
  // Factorises values[k] under handles[k] for every k, as factor() does one by one, on up to as
  // many threads as there are handles and OpenMP threads (one thread inside a parallel region).
  // Each handle's factors are the same on any number of threads. Returns the status of the
  // first handle that failed, 0 when none did; the handles after it are left empty, as if the
  // factorisations had stopped there.
  [[nodiscard]] static int factor_each(const std::shared_ptr<const RowPattern>& pattern, std::span<SparseLu> handles,
                                       std::span<const std::span<const double>> values);
  // Solves A x = b: x holds b (n values) on entry and the solution on return.
  [[nodiscard]] int solve(std::span<double> x);
  // The same for nrhs right-hand sides at once (x holds nrhs columns of n values one after
  // another): the factors are read once for all of them, and every column gets the bits that
  // solve() gives it alone.
  [[nodiscard]] int solve(std::span<double> x, int nrhs);
  // Frees the factors (and the handle's share of the pattern). Releasing an empty handle is a
  // success.
  [[nodiscard]] int release();

  [[nodiscard]] bool factored() const;
  [[nodiscard]] FactorStats stats() const { return stats_; }
  // Bytes of the handle's own solve workspace (besides the library's factors).
  [[nodiscard]] std::size_t workspace_bytes() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  FactorStats stats_;
};

}  // namespace kelvo::sparse
