// The sparse direct solver layer: KLU, UMFPACK and the band LU behind one analysis and one
// handle type.
#include "platform/sparse.hpp"

#include "platform/team.hpp"

#include <suitesparse/klu.h>
#include <suitesparse/umfpack.h>

#include <omp.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/lapack.hpp"
#include "platform/team.hpp"

namespace kelvo::sparse {

namespace {

// UMFPACK with its defaults but two:
// - the symmetric strategy (ordering of A + A^T, diagonal pivots preferred), as KLU's: the
//   free-surface matrices have a symmetric pattern and a strong diagonal, and the unsymmetric
//   strategy's 0.1 threshold lets the pivots of their long chains of edge and transom rows grow
//   until the solution is lost (an error of 1e8 at 20 000 coefficients);
// - no iterative refinement: a solve then needs only the factors (as KLU's), not the matrix
//   values, which the handle does not keep.
struct UmfControl {
  double c[UMFPACK_CONTROL];
  UmfControl() {
    umfpack_di_defaults(c);
    c[UMFPACK_STRATEGY] = UMFPACK_STRATEGY_SYMMETRIC;
    c[UMFPACK_IRSTEP] = 0;
  }
};
const double* umf_control() {
  static const UmfControl control;
  return control.c;
}

std::size_t umf_bytes(const double* info, int item) {
  const double v = info[item] * info[UMFPACK_SIZE_OF_UNIT];
  return v > 0 ? static_cast<std::size_t>(v) : 0;
}

}  // namespace

struct RowPattern::Klu {
  klu_common common;
  klu_symbolic* symbolic = nullptr;
  Klu() { klu_defaults(&common); }
};

RowPattern::RowPattern(Library lib) : lib_(lib) {}

RowPattern::~RowPattern() {
  if (klu_ && klu_->symbolic) klu_free_symbolic(&klu_->symbolic, &klu_->common);
  if (umf_symbolic_) umfpack_di_free_symbolic(&umf_symbolic_);
}

std::size_t RowPattern::bytes() const {
  const std::size_t own = (starts_.capacity() + cols_.capacity()) * sizeof(int);
  if (klu_) return own + klu_->common.memusage;
  return own + umf_symbolic_bytes_;
}

namespace {

bool is_permutation(int n, std::span<const int> order) {
  if (order.size() != static_cast<std::size_t>(n)) return false;
  std::vector<char> seen(static_cast<std::size_t>(n), 0);
  for (const int k : order) {
    if (k < 0 || k >= n || seen[static_cast<std::size_t>(k)]) return false;
    seen[static_cast<std::size_t>(k)] = 1;
  }
  return true;
}

// The entries of L (diagonal included) of the pattern of A + A^T eliminated in the given order
// with diagonal pivots: the same count bounds U. The lower neighbours of every unknown in that
// order, then the elimination tree (with path compression), then row k of L as the union of the
// tree paths from its neighbours up to k.
double fill_of_order(int n, const std::vector<int>& starts, const std::vector<int>& cols, std::span<const int> order) {
  const auto un = static_cast<std::size_t>(n);
  std::vector<int> pos(un);
  for (int k = 0; k < n; ++k) pos[static_cast<std::size_t>(order[k])] = k;
  std::vector<int> lo_start(un + 1, 0);
  auto for_each_edge = [&](auto&& f) {
    for (int r = 0; r < n; ++r)
      for (int e = starts[r]; e < starts[r + 1]; ++e) {
        const int a = pos[static_cast<std::size_t>(r)], b = pos[static_cast<std::size_t>(cols[e])];
        if (a != b) f(std::max(a, b), std::min(a, b));
      }
  };
  for_each_edge([&](int hi, int) { ++lo_start[static_cast<std::size_t>(hi) + 1]; });
  for (std::size_t k = 0; k < un; ++k) lo_start[k + 1] += lo_start[k];
  std::vector<int> fill(lo_start.begin(), lo_start.end() - 1), lower(static_cast<std::size_t>(lo_start[un]));
  for_each_edge([&](int hi, int low) { lower[static_cast<std::size_t>(fill[static_cast<std::size_t>(hi)]++)] = low; });

  std::vector<int> parent(un, -1), ancestor(un, -1), mark(un, -1);
  for (int k = 0; k < n; ++k)
    for (int e = lo_start[k]; e < lo_start[k + 1]; ++e)
      for (int i = lower[static_cast<std::size_t>(e)]; i != -1 && i < k;) {
        const int next = ancestor[static_cast<std::size_t>(i)];
        ancestor[static_cast<std::size_t>(i)] = k;
        if (next == -1) parent[static_cast<std::size_t>(i)] = k;
        i = next;
      }
  double entries = n;
  for (int k = 0; k < n; ++k) {
    mark[static_cast<std::size_t>(k)] = k;
    for (int e = lo_start[k]; e < lo_start[k + 1]; ++e)
      for (int i = lower[static_cast<std::size_t>(e)]; i != -1 && mark[static_cast<std::size_t>(i)] != k;
           i = parent[static_cast<std::size_t>(i)]) {
        mark[static_cast<std::size_t>(i)] = k;
        entries += 1;
      }
  }
  return entries;
}

}  // namespace

BandWidths band_widths(int n, std::span<const int> ia, std::span<const int> ja, int base) {
  BandWidths w;
  if (n < 1 || ia.size() != static_cast<std::size_t>(n) + 1) return w;
  for (int r = 0; r < n; ++r)
    for (int e = ia[r] - base; e < ia[r + 1] - base; ++e) {
      if (e < 0 || static_cast<std::size_t>(e) >= ja.size()) return w;
      const int c = ja[static_cast<std::size_t>(e)] - base;
      w.kl = std::max(w.kl, r - c);
      w.ku = std::max(w.ku, c - r);
    }
  return w;
}

Library library_for(int n, std::span<const int> ia, std::span<const int> ja, int base) {
  if (n < 1 || n >= kBandMaxUnknowns) return kDefaultLibrary;
  const BandWidths w = band_widths(n, ia, ja, base);
  const long width = 2L * w.kl + w.ku + 1;
  return width <= kBandMaxWidth ? Library::band : kDefaultLibrary;
}

int RowPattern::analyse(Library lib, int n, std::span<const int> ia, std::span<const int> ja, int base,
                        std::shared_ptr<RowPattern>& out, std::span<const int> order) {
  out.reset();
  if (n < 1 || ia.size() != static_cast<std::size_t>(n) + 1 || ia[0] != base) return kInvalid;
  const bool given = !order.empty();
  if (given && !is_permutation(n, order)) return kInvalid;
  for (int r = 0; r < n; ++r)
    if (ia[r + 1] < ia[r]) return kInvalid;
  const long long nnz = static_cast<long long>(ia[n]) - base;
  if (nnz != static_cast<long long>(ja.size())) return kInvalid;

  std::shared_ptr<RowPattern> p(new RowPattern(lib));
  p->n_ = n;
  p->starts_.resize(static_cast<std::size_t>(n) + 1);
  p->cols_.resize(static_cast<std::size_t>(nnz));
  for (int r = 0; r <= n; ++r) p->starts_[r] = ia[r] - base;
  for (int r = 0; r < n; ++r) {
    for (int e = p->starts_[r]; e < p->starts_[r + 1]; ++e) {
      const int c = ja[e] - base;
      if (c < 0 || c >= n || (e > p->starts_[r] && c <= p->cols_[e - 1])) return kInvalid;
      p->cols_[e] = c;
    }
  }

  if (lib == Library::band) {
    // the band of the rows as numbered; a column beyond the band of its row cannot occur
    p->band_ = band_widths(n, p->starts_, p->cols_, 0);
    out = std::move(p);
    return kOk;
  }
  // The libraries take the permutation without const; they only read it.
  int* perm = given ? const_cast<int*>(order.data()) : nullptr;
  if (lib == Library::klu) {
    p->klu_ = std::make_unique<Klu>();
    klu_common& c = p->klu_->common;
    if (given) {
      // The order is kept as it is: a block triangular form would only reorder it again.
      c.btf = 0;
      p->klu_->symbolic = klu_analyze_given(n, p->starts_.data(), p->cols_.data(), perm, perm, &c);
      // KLU knows no fill of a given order and would start each factorisation with ten times
      // the entries of A for L and for U; the count of the order with KLU's own margin for AMD
      // keeps the peak near the factors.
      const double lnz = fill_of_order(n, p->starts_, p->cols_, order);
      p->klu_initmem_ = std::max(1.0, (c.initmem_amd * lnz - n) / std::max(1.0, static_cast<double>(nnz)));
    } else {
      p->klu_->symbolic = klu_analyze(n, p->starts_.data(), p->cols_.data(), &c);
    }
    if (!p->klu_->symbolic) return c.status != KLU_OK ? c.status : kInvalid;
  } else {
    double info[UMFPACK_INFO];
    const int st = umfpack_di_qsymbolic(n, n, p->starts_.data(), p->cols_.data(), nullptr, perm, &p->umf_symbolic_,
                                        umf_control(), info);
    if (st != UMFPACK_OK) return st;
    p->umf_symbolic_bytes_ = umf_bytes(info, UMFPACK_SYMBOLIC_SIZE);
  }
  out = std::move(p);
  return kOk;
}

namespace {

constexpr int kOutOfMemory = -2;

// Doubles in one block of the C heap, which realloc can shorten where it lies (glibc gives the
// tail back in place, the values before it untouched), so that values packed to the front of a
// block keep no second copy.
class HeapDoubles {
 public:
  HeapDoubles() = default;
  ~HeapDoubles() { std::free(p_); }
  HeapDoubles(const HeapDoubles&) = delete;
  HeapDoubles& operator=(const HeapDoubles&) = delete;

  // count values, all zero (false when the heap has no room; the block is then empty)
  [[nodiscard]] bool allocate_zeroed(std::size_t count) { return take(count, std::calloc(count, sizeof(double))); }
  // count values, unset
  [[nodiscard]] bool allocate(std::size_t count) { return take(count, std::malloc(count * sizeof(double))); }
  // Keeps the first count values and gives the rest back; a heap that refuses leaves the block
  // as it was.
  void shorten(std::size_t count) {
    if (count >= size_) return;
    if (count == 0) {
      reset();
      return;
    }
    if (void* q = std::realloc(p_, count * sizeof(double))) {
      p_ = static_cast<double*>(q);
      size_ = count;
    }
  }
  void reset() {
    std::free(p_);
    p_ = nullptr;
    size_ = 0;
  }
  void swap(HeapDoubles& o) {
    std::swap(p_, o.p_);
    std::swap(size_, o.size_);
  }
  [[nodiscard]] double* data() { return p_; }
  [[nodiscard]] const double* data() const { return p_; }
  [[nodiscard]] std::size_t size() const { return size_; }
  [[nodiscard]] std::size_t bytes() const { return size_ * sizeof(double); }

 private:
  bool take(std::size_t count, void* q) {
    reset();
    if (count == 0) {
      std::free(q);
      return true;
    }
    if (!q) return false;
    p_ = static_cast<double*>(q);
    size_ = count;
    return true;
  }
  double* p_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace

struct SparseLu::Impl {
  std::shared_ptr<const RowPattern> pattern;
  klu_common common;
  klu_numeric* numeric = nullptr;
  void* umf_numeric = nullptr;
  std::vector<int> wi;     // UMFPACK solve workspace
  std::vector<double> w;   // UMFPACK solve workspace
  std::vector<double> rhs; // UMFPACK takes the right-hand side apart from the solution
  // The band LU's factors as its solves read them: the columns of L (below the diagonal, from
  // the diagonal's neighbour to the last row that can hold a nonzero value), first to last, in
  // l; the columns of U (the diagonal, then the rows from the first that can hold a nonzero
  // value down to the diagonal's neighbour), last to first, in u; the row swaps of dgbtrf and
  // per column the last row of L and the first of U. dgbtrf works in l's block, where the
  // factors are then packed.
  HeapDoubles l, u;
  std::vector<int> ipiv, u_first, l_last;
  bool band = false;
  Impl() { klu_defaults(&common); }
};

namespace {

// Forward and back substitution with the band factors of dgbtrf, with the bits of dgbtrs's ('N')
// column-by-column form: L (unit diagonal) with the row swaps, then U. Each column of x gets
// the same operations whatever nrhs; the places of the band that hold no value are skipped.
// Compiled for the wider vectors where the machine has them: every element takes the same
// product and difference either way, so the bits are the same.
struct BandFactors {
  const double *l, *u;
  const std::vector<int>&ipiv, &u_first, &l_last;
  std::size_t l_size, u_size;  // the values in l and u (the fetches ahead stop at their ends)
};

// Rows b .. e - 1 of v less the products of one column of a factor (col[0]: row r0) with s,
// or of two columns, a then c, with s then t: each element takes the two differences in the
// order of the columns, as when the columns are taken one after the other.
[[gnu::always_inline]] inline void one_update(double* __restrict v, const double* __restrict col, int r0, double s,
                                              int b, int e) {
  for (int r = b; r < e; ++r) v[r] -= col[r - r0] * s;
}
[[gnu::always_inline]] inline void two_updates(double* __restrict v, const double* __restrict a, int a0, double s,
                                               const double* __restrict c, int c0, double t, int b, int e) {
  for (int r = b; r < e; ++r) {
    const double w = v[r] - a[r - a0] * s;
    v[r] = w - c[r - c0] * t;
  }
}

// Row j of v after the row swap of step j (rows j and p exchanged), the pivot of that step.
[[gnu::always_inline]] inline double swapped_pivot(double* v, int j, int p) {
  if (p != j) std::swap(v[j], v[p]);
  return v[j];
}

// The factors a pair of columns takes are read two streams at a time, which the hardware's
// prefetch does not follow as it follows one: each pair asks for the lines of as many values
// kFetchAhead values ahead (bench/fs_sparse: without it the solves of factors far larger than
// the caches took 1.8 times as long as column by column, with it 0.8-0.9 times).
constexpr std::ptrdiff_t kFetchAhead = 1024;
[[gnu::always_inline]] inline void fetch_ahead(const double* p, int count, std::ptrdiff_t left) {
  const std::ptrdiff_t end = std::min<std::ptrdiff_t>(kFetchAhead + count, left);
  for (std::ptrdiff_t k = kFetchAhead; k < end; k += 8) __builtin_prefetch(p + k);
}

// The substitutions of N columns side by side, two columns of the factors at a time: the
// rows that both columns of L (or of U) reach are read and written once for the two, every
// element taking the same products and differences in the same order as column by column.
// A pair of L's columns: column j's pivot (with its row swap), then the row j + 1 and the row
// that column j + 1 swaps with it, each less column j's product, then the swap, then the rest
// of the rows; the row swapped down already holds column j's product and takes only column
// j + 1's. A pair of U's columns: column j's pivot, row j - 1 less its product over U's
// diagonal, then the rows above.
template <int N>
[[gnu::always_inline]] inline void band_columns(const BandFactors& m, int n, double* x) {
  const auto un = static_cast<std::size_t>(n);
  const auto at = [](const std::vector<int>& v, int j) { return v[static_cast<std::size_t>(j)]; };
  // forward: L with the row swaps
  const double* l = m.l;
  int j = 0;
  for (; j + 1 < n; j += 2) {
    const int j1 = j + 1;
    const int p0 = at(m.ipiv, j) - 1, len0 = at(m.l_last, j) - j;
    const int p1 = at(m.ipiv, j1) - 1, len1 = at(m.l_last, j1) - j1;
    const double* l1 = l + len0;  // l[0]: row j + 1 of column j; l1[0]: row j + 2 of column j + 1
    const int e0 = j1 + len0, e1 = j1 + 1 + len1;  // column j reaches the rows up to e0 - 1, j + 1 up to e1 - 1
    const int both = std::min(e0, e1), from = j + 2;
    fetch_ahead(l, len0 + len1, m.l + m.l_size - l);
    for (int c = 0; c < N; ++c) {
      double* __restrict v = x + static_cast<std::size_t>(c) * un;
      const double x0 = swapped_pivot(v, j, p0);
      double x1 = j1 < e0 ? v[j1] - l[0] * x0 : v[j1];
      int done = -1;  // the row that holds column j's product already
      if (p1 != j1) {
        const double w = p1 < e0 ? v[p1] - l[p1 - j1] * x0 : v[p1];
        v[p1] = x1;
        x1 = w;
        if (p1 < e0) done = p1;
      }
      v[j1] = x1;
      if (done >= from && done < both) {
        two_updates(v, l, j1, x0, l1, from, x1, from, done);
        v[done] -= l1[done - from] * x1;
        two_updates(v, l, j1, x0, l1, from, x1, done + 1, both);
      } else {
        two_updates(v, l, j1, x0, l1, from, x1, from, both);
      }
      const int rest = std::max(both, from);
      if (done >= rest && done < e0) {
        one_update(v, l, j1, x0, rest, done);
        one_update(v, l, j1, x0, done + 1, e0);
      } else {
        one_update(v, l, j1, x0, rest, e0);
      }
      one_update(v, l1, from, x1, rest, e1);
    }
    l += len0 + len1;
  }
  if (j < n) {  // the last column of an odd count
    const int p = at(m.ipiv, j) - 1, len = at(m.l_last, j) - j;
    for (int c = 0; c < N; ++c) {
      double* __restrict v = x + static_cast<std::size_t>(c) * un;
      one_update(v, l, j + 1, swapped_pivot(v, j, p), j + 1, j + 1 + len);
    }
  }
  // back: U from the last row up
  const double* u = m.u;
  j = n - 1;
  for (; j >= 1; j -= 2) {
    const int j1 = j - 1;
    const int f0 = at(m.u_first, j), f1 = at(m.u_first, j1);
    // column j: its diagonal u[0], then its rows from f0; column j - 1 the same from d1
    const double* d1 = u + 1 + (j - f0);
    const int lo = std::min(std::max(f0, f1), j1);  // the rows from lo to j - 2 take both columns
    fetch_ahead(u, 2 + (j - f0) + (j1 - f1), m.u + m.u_size - u);
    for (int c = 0; c < N; ++c) {
      double* __restrict v = x + static_cast<std::size_t>(c) * un;
      const double x0 = v[j] / u[0];
      v[j] = x0;
      const double x1 = (f0 <= j1 ? v[j1] - u[1 + j1 - f0] * x0 : v[j1]) / d1[0];
      v[j1] = x1;
      // the rows above j - 1: column j's from f0, column j - 1's from f1
      one_update(v, u + 1, f0, x0, f0, lo);
      one_update(v, d1 + 1, f1, x1, f1, lo);
      two_updates(v, u + 1, f0, x0, d1 + 1, f1, x1, lo, j1);
    }
    u = d1 + 1 + (j1 - f1);
  }
  if (j == 0)
    for (int c = 0; c < N; ++c) x[static_cast<std::size_t>(c) * un] /= u[0];
}

__attribute__((target_clones("avx2", "default"))) void band_solve(const BandFactors& m, int n, double* x, int nrhs) {
  const auto un = static_cast<std::size_t>(n);
  int c = 0;
  for (; c + 2 <= nrhs; c += 2) band_columns<2>(m, n, x + static_cast<std::size_t>(c) * un);
  if (c < nrhs) band_columns<1>(m, n, x + static_cast<std::size_t>(c) * un);
}

}  // namespace

SparseLu::SparseLu() : impl_(std::make_unique<Impl>()) {}
SparseLu::~SparseLu() {
  if (impl_) (void)release();
}
SparseLu::SparseLu(SparseLu&&) noexcept = default;
SparseLu& SparseLu::operator=(SparseLu&& o) noexcept {
  if (this != &o) {
    if (impl_) (void)release();
    impl_ = std::move(o.impl_);
    stats_ = o.stats_;
  }
  return *this;
}

bool SparseLu::factored() const { return impl_ && (impl_->numeric || impl_->umf_numeric || impl_->u.size() > 0); }

std::size_t SparseLu::workspace_bytes() const {
  if (!impl_) return 0;
  return impl_->wi.capacity() * sizeof(int) + (impl_->w.capacity() + impl_->rhs.capacity()) * sizeof(double);
}

int SparseLu::factor(std::shared_ptr<const RowPattern> pattern, std::span<const double> values) {
  if (!impl_) impl_ = std::make_unique<Impl>();
  if (const int st = release(); st != kOk) return st;
  if (!pattern || values.size() != static_cast<std::size_t>(pattern->nnz())) return kInvalid;
  Impl& m = *impl_;
  const RowPattern& p = *pattern;
  // The libraries take the arrays without const; they only read them.
  int* ap = const_cast<int*>(p.starts_.data());
  int* ai = const_cast<int*>(p.cols_.data());
  double* ax = const_cast<double*>(values.data());
  if (p.lib_ == Library::band) {
    const int n = p.n_, kl = p.band_.kl, ku = p.band_.ku, ldab = 2 * kl + ku + 1, kd = kl + ku;
    const auto un = static_cast<std::size_t>(n), uld = static_cast<std::size_t>(ldab);
    auto fail = [&m](int code) {
      m.l.reset();
      m.u.reset();
      m.ipiv = {};
      m.u_first = {};
      m.l_last = {};
      return code;
    };
    // LAPACK's band storage: A(r, c) at ab(kd + r - c, c), the rows above for the fill of the
    // row swaps
    if (!m.l.allocate_zeroed(un * uld)) return fail(kOutOfMemory);
    double* ab = m.l.data();
    const std::size_t ab_bytes = m.l.bytes();
    m.ipiv.assign(un, 0);
    for (int r = 0; r < n; ++r)
      for (int e = p.starts_[r]; e < p.starts_[r + 1]; ++e) {
        const int c = p.cols_[e];
        ab[static_cast<std::size_t>(c) * uld + static_cast<std::size_t>(kd + r - c)] = values[e];
      }
    int info = 0;
    dgbtrf_(&n, &n, &kl, &ku, ab, &ldab, m.ipiv.data(), &info);
    if (info != 0) return fail(info > 0 ? kSingular : kInvalid);
    m.u_first.assign(un, 0);
    m.l_last.assign(un, 0);
    std::size_t nl = 0, nu = 0;
    for (int j = 0; j < n; ++j) {
      const double* col = ab + static_cast<std::size_t>(j) * uld + kd - j;  // col[i]: (i, j)
      int first = std::max(0, j - kd);
      while (first < j && col[first] == 0.0) ++first;
      int last = std::min(n - 1, j + kl);
      while (last > j && col[last] == 0.0) --last;
      m.u_first[static_cast<std::size_t>(j)] = first;
      m.l_last[static_cast<std::size_t>(j)] = last;
      nl += static_cast<std::size_t>(last - j);
      nu += static_cast<std::size_t>(j - first + 1);
    }
    // The factors packed where dgbtrf left them, never the band storage and the packed factors
    // at once: first the rows first .. last of every column (U down to the diagonal, then L),
    // column after column, to the front of the block, which then gives its tail back; then U
    // copied out into a block of its own, last column first; last L, column after column, to
    // the front, and the block shortened to it. Each move goes to the front of where it comes
    // from. The peak is the largest of the band storage, the packed factors with the copy of U,
    // and L twice with U.
    std::size_t packed = 0;
    for (int j = 0; j < n; ++j) {
      const auto first = static_cast<std::size_t>(m.u_first[static_cast<std::size_t>(j)]);
      const auto len = static_cast<std::size_t>(m.l_last[static_cast<std::size_t>(j)] + 1) - first;
      std::memmove(ab + packed, ab + static_cast<std::size_t>(j) * uld + kd - j + first, len * sizeof(double));
      packed += len;
    }
    m.l.shorten(packed);
    const std::size_t packed_bytes = m.l.bytes();
    if (!m.u.allocate(nu)) return fail(kOutOfMemory);
    ab = m.l.data();
    double* u = m.u.data();
    for (int j = n - 1; j >= 0; --j) {  // the column's rows first .. last at seg[0 ..]
      const int first = m.u_first[static_cast<std::size_t>(j)];
      packed -= static_cast<std::size_t>(m.l_last[static_cast<std::size_t>(j)] - first + 1);
      const double* seg = ab + packed;
      *u++ = seg[j - first];
      u = std::copy(seg, seg + (j - first), u);
    }
    std::size_t to = 0;
    for (int j = 0; j < n; ++j) {
      const int first = m.u_first[static_cast<std::size_t>(j)], last = m.l_last[static_cast<std::size_t>(j)];
      const auto len = static_cast<std::size_t>(last - j);
      std::memmove(ab + to, ab + packed + static_cast<std::size_t>(j - first + 1), len * sizeof(double));
      to += len;
      packed += static_cast<std::size_t>(last - first + 1);
    }
    m.l.shorten(nl);
    // L then moves once more, into a block of its own (if the heap has room): where the work
    // block came fresh from the system, the forward substitution reads L faster there than at
    // the front of that block (bench/fs_sparse: by up to a tenth, from 10 000 coefficients on).
    std::size_t moved_bytes = 0;
    if (nl > 0) {
      HeapDoubles own;
      if (own.allocate(nl)) {
        std::copy(m.l.data(), m.l.data() + nl, own.data());
        moved_bytes = m.l.bytes() + own.bytes();
        m.l.swap(own);
      }
    }
    const std::size_t int_bytes = (m.ipiv.capacity() + m.u_first.capacity() + m.l_last.capacity()) * sizeof(int);
    stats_.factor_bytes = m.l.bytes() + m.u.bytes() + int_bytes;
    stats_.peak_bytes = std::max({ab_bytes, packed_bytes + m.u.bytes(), moved_bytes + m.u.bytes()}) + int_bytes;
  } else if (p.lib_ == Library::klu) {
    klu_defaults(&m.common);
    if (p.klu_initmem_ > 0) m.common.initmem = p.klu_initmem_;
    m.numeric = klu_factor(ap, ai, ax, p.klu_->symbolic, &m.common);
    if (!m.numeric) return m.common.status != KLU_OK ? m.common.status : kInvalid;
    stats_.factor_bytes = m.common.memusage;
    stats_.peak_bytes = m.common.mempeak;
  } else {
    double info[UMFPACK_INFO];
    const int st = umfpack_di_numeric(ap, ai, ax, p.umf_symbolic_, &m.umf_numeric, umf_control(), info);
    if (st != UMFPACK_OK) {
      if (m.umf_numeric) umfpack_di_free_numeric(&m.umf_numeric);
      return st;
    }
    stats_.factor_bytes = umf_bytes(info, UMFPACK_NUMERIC_SIZE);
    stats_.peak_bytes = umf_bytes(info, UMFPACK_PEAK_MEMORY);
    const auto n = static_cast<std::size_t>(p.n_);
    m.wi.assign(n, 0);
    m.w.assign(n, 0.0);
    m.rhs.assign(n, 0.0);
  }
  m.pattern = std::move(pattern);
  return kOk;
}

int SparseLu::factor_each(const std::shared_ptr<const RowPattern>& pattern, std::span<SparseLu> handles,
                          std::span<const std::span<const double>> values) {
  if (values.size() != handles.size()) return kInvalid;
  const int count = static_cast<int>(handles.size());
  std::vector<int> status(handles.size(), kOk);
  const int threads = omp_in_parallel() ? 1 : std::clamp(omp_get_max_threads(), 1, std::max(count, 1));
  // The handles share nothing but the analysis, which the libraries only read.
#pragma omp parallel for schedule(static, 1) num_threads(threads) if (threads > 1)
  for (int k = 0; k < count; ++k) status[k] = handles[k].factor(pattern, values[k]);
  for (int k = 0; k < count; ++k) {
    if (status[k] == kOk) continue;
    for (int j = k + 1; j < count; ++j) (void)handles[j].release();
    return status[k];
  }
  return kOk;
}

int SparseLu::solve(std::span<double> x) {
  if (!factored()) return kInvalid;
  Impl& m = *impl_;
  const RowPattern& p = *m.pattern;
  if (x.size() != static_cast<std::size_t>(p.n_)) return kInvalid;
  if (p.lib_ == Library::band) {
    band_solve({m.l.data(), m.u.data(), m.ipiv, m.u_first, m.l_last, m.l.size(), m.u.size()}, p.n_, x.data(), 1);
    return kOk;
  }
  if (p.lib_ == Library::klu) {
    (void)klu_tsolve(p.klu_->symbolic, m.numeric, p.n_, 1, x.data(), &m.common);
    return m.common.status;
  }
  std::copy(x.begin(), x.end(), m.rhs.begin());
  double info[UMFPACK_INFO];
  return umfpack_di_wsolve(UMFPACK_At, p.starts_.data(), p.cols_.data(), nullptr, x.data(), m.rhs.data(),
                           m.umf_numeric, umf_control(), info, m.wi.data(), m.w.data());
}

int SparseLu::solve(std::span<double> x, int nrhs) {
  if (!factored() || nrhs < 1) return kInvalid;
  const auto n = static_cast<std::size_t>(impl_->pattern->n_);
  if (x.size() != n * static_cast<std::size_t>(nrhs)) return kInvalid;
  if (impl_->pattern->lib_ == Library::band) {
    // the factors are read once for all the columns
    const RowPattern& p = *impl_->pattern;
    const Impl& m = *impl_;
    const BandFactors f{m.l.data(), m.u.data(), m.ipiv, m.u_first, m.l_last, m.l.size(), m.u.size()};
    // the columns side by side when a stage's team is awake: a column takes the same operations
    // alone as with the others, and the solves only read the factors
    if (team::in_stage() && team::available(nrhs) >= 2) {
      team::for_each(nrhs, nrhs, 2, 1, [&](long c) { band_solve(f, p.n_, x.data() + c * static_cast<long>(n), 1); });
      return kOk;
    }
    band_solve(f, p.n_, x.data(), nrhs);
    return kOk;
  }
  if (impl_->pattern->lib_ == Library::klu) {
    // KLU's solve takes up to four columns a pass, each with the operations of one alone
    Impl& m = *impl_;
    (void)klu_tsolve(m.pattern->klu_->symbolic, m.numeric, static_cast<int>(n), nrhs, x.data(), &m.common);
    return m.common.status;
  }
  for (int c = 0; c < nrhs; ++c)
    if (const int code = solve(x.subspan(static_cast<std::size_t>(c) * n, n)); code != 0) return code;
  return kOk;
}

int SparseLu::release() {
  if (!impl_) return kOk;
  Impl& m = *impl_;
  if (m.numeric) klu_free_numeric(&m.numeric, &m.common);
  if (m.umf_numeric) umfpack_di_free_numeric(&m.umf_numeric);
  m.l.reset();
  m.u.reset();
  m.ipiv = {};
  m.u_first = {};
  m.l_last = {};
  m.pattern.reset();
  m.wi = {};
  m.w = {};
  m.rhs = {};
  stats_ = {};
  return kOk;
}

}  // namespace kelvo::sparse
