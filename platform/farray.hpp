#pragma once
// Column-major arrays with Fortran bounds, so that code indexes them as the formulas do:
//   FArray<float, 2> xct({1, 3}, {1, ntot});   xct(2, p)
// The first index runs fastest in memory, which is also the layout LAPACK and the
// unformatted files expect. With KELVO_BOUNDS_CHECK every index is checked.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace kelvo {

struct Bounds {
  long lo = 1;
  long hi = 0;
  Bounds() = default;
  Bounds(long lower, long upper) : lo(lower), hi(upper) {}
  Bounds(long upper) : lo(1), hi(upper) {}  // NOLINT: (n) means (1:n), as in the models
  [[nodiscard]] long extent() const { return hi >= lo ? hi - lo + 1 : 0; }
};

[[noreturn]] inline void farray_index_fault(int dim, long index, const Bounds& b) {
  std::fprintf(stderr, "ERROR: array index %ld outside bounds (%ld:%ld) of dimension %d\n", index, b.lo,
               b.hi, dim);
  std::abort();
}

// Elements of an array on a boundary of a cache line (64 bytes): the dense kernels stream a
// matrix in vectors of whole lines, and a vector that straddles two lines costs two reads.
constexpr std::size_t kFArrayAlignment = 64;

// Arrays of at least kHugeArrayBytes start on a boundary of a huge page and ask the system for
// huge pages before their first touch (advise_huge_pages): a stream through a large matrix then
// meets a page boundary every 2 MB instead of every 4 kB, where the hardware's prefetch stops
// and the next page's table entry is looked up (on a virtual machine, through two tables). At
// that size the last, partly used huge page adds at most a quarter to the array.
constexpr std::size_t kHugePageBytes = std::size_t{1} << 21;
constexpr std::size_t kHugeArrayBytes = 4 * kHugePageBytes;
// Advice only: where the system gives the process no huge pages, the array keeps small ones.
void advise_huge_pages(void* p, std::size_t bytes) noexcept;

template <class T>
struct FArrayStorageDelete {
  std::size_t n = 0;
  std::size_t align = kFArrayAlignment;
  void operator()(T* p) const noexcept {
    std::destroy_n(p, n);
    ::operator delete(p, std::align_val_t{align});
  }
};

// n value-initialised elements (zero for numbers) on an aligned boundary, or none for n 0.
template <class T>
std::unique_ptr<T[], FArrayStorageDelete<T>> farray_storage(std::size_t n) {
  static_assert(alignof(T) <= kFArrayAlignment);
  if (n == 0) return std::unique_ptr<T[], FArrayStorageDelete<T>>(nullptr, FArrayStorageDelete<T>{0});
  const std::size_t bytes = n * sizeof(T);
  const std::size_t align = bytes >= kHugeArrayBytes ? kHugePageBytes : kFArrayAlignment;
  T* p = static_cast<T*>(::operator new(bytes, std::align_val_t{align}));
  if (align == kHugePageBytes) advise_huge_pages(p, bytes);
  try {
    std::uninitialized_value_construct_n(p, n);
  } catch (...) {
    ::operator delete(p, std::align_val_t{align});
    throw;
  }
  return std::unique_ptr<T[], FArrayStorageDelete<T>>(p, FArrayStorageDelete<T>{n, align});
}

template <class T, int Rank>
class FArray {
  static_assert(Rank >= 1 && Rank <= 7, "rank 1 to 7");

 public:
  FArray() { bounds_.fill(Bounds(1, 0)); stride_.fill(0); }

  // One Bounds per dimension: {lo, hi} or n for (1:n).
  FArray(Bounds b1) requires(Rank == 1) { set_bounds({b1}); }
  FArray(Bounds b1, Bounds b2) requires(Rank == 2) { set_bounds({b1, b2}); }
  FArray(Bounds b1, Bounds b2, Bounds b3) requires(Rank == 3) { set_bounds({b1, b2, b3}); }
  FArray(Bounds b1, Bounds b2, Bounds b3, Bounds b4) requires(Rank == 4) { set_bounds({b1, b2, b3, b4}); }
  FArray(Bounds b1, Bounds b2, Bounds b3, Bounds b4, Bounds b5) requires(Rank == 5) {
    set_bounds({b1, b2, b3, b4, b5});
  }
  FArray(Bounds b1, Bounds b2, Bounds b3, Bounds b4, Bounds b5, Bounds b6) requires(Rank == 6) {
    set_bounds({b1, b2, b3, b4, b5, b6});
  }
  FArray(Bounds b1, Bounds b2, Bounds b3, Bounds b4, Bounds b5, Bounds b6, Bounds b7) requires(Rank == 7) {
    set_bounds({b1, b2, b3, b4, b5, b6, b7});
  }

  // Re-dimensions (contents are reset to T{}), as an ALLOCATE after DEALLOCATE.
  void resize(Bounds b1) requires(Rank == 1) { set_bounds({b1}); }
  void resize(Bounds b1, Bounds b2) requires(Rank == 2) { set_bounds({b1, b2}); }
  void resize(Bounds b1, Bounds b2, Bounds b3) requires(Rank == 3) { set_bounds({b1, b2, b3}); }
  void resize(Bounds b1, Bounds b2, Bounds b3, Bounds b4) requires(Rank == 4) { set_bounds({b1, b2, b3, b4}); }
  void resize(Bounds b1, Bounds b2, Bounds b3, Bounds b4, Bounds b5) requires(Rank == 5) {
    set_bounds({b1, b2, b3, b4, b5});
  }
  void set_bounds(const std::array<Bounds, Rank>& b) {
    bounds_ = b;
    std::size_t n = 1;
    for (int d = 0; d < Rank; ++d) {
      stride_[d] = static_cast<long>(n);
      n *= static_cast<std::size_t>(bounds_[d].extent());
    }
    offset_ = 0;
    for (int d = 0; d < Rank; ++d) offset_ += bounds_[d].lo * stride_[d];
    n_ = n;
    data_ = farray_storage<T>(n);
  }

  FArray(const FArray& o) : bounds_(o.bounds_), stride_(o.stride_), offset_(o.offset_), n_(o.n_) {
    data_ = farray_storage<T>(n_);
    std::copy(o.begin(), o.end(), data_.get());
  }
  FArray& operator=(const FArray& o) {
    if (this != &o) {
      FArray copy(o);
      *this = std::move(copy);
    }
    return *this;
  }
  FArray(FArray&&) noexcept = default;
  FArray& operator=(FArray&&) noexcept = default;

  template <class... I>
    requires(sizeof...(I) == Rank)
  T& operator()(I... i) {
    return data_[linear(static_cast<long>(i)...)];
  }
  template <class... I>
    requires(sizeof...(I) == Rank)
  const T& operator()(I... i) const {
    return data_[linear(static_cast<long>(i)...)];
  }

  [[nodiscard]] long lbound(int dim) const { return bounds_[dim - 1].lo; }
  [[nodiscard]] long ubound(int dim) const { return bounds_[dim - 1].hi; }
  [[nodiscard]] long extent(int dim) const { return bounds_[dim - 1].extent(); }
  [[nodiscard]] std::size_t size() const { return n_; }
  [[nodiscard]] bool empty() const { return n_ == 0; }
  T* data() { return data_.get(); }
  const T* data() const { return data_.get(); }
  T* begin() { return data_.get(); }
  T* end() { return data_.get() + n_; }
  const T* begin() const { return data_.get(); }
  const T* end() const { return data_.get() + n_; }
  void fill(const T& v) { std::fill(begin(), end(), v); }
  // Memory position of an element, counted from 0: the column-major order of the files.
  template <class... I>
    requires(sizeof...(I) == Rank)
  [[nodiscard]] std::size_t offset_of(I... i) const {
    return linear(static_cast<long>(i)...);
  }

 private:
  template <class... I>
  [[nodiscard]] std::size_t linear(I... i) const {
    const std::array<long, Rank> idx{i...};
    long pos = -offset_;
    for (int d = 0; d < Rank; ++d) {
#ifdef KELVO_BOUNDS_CHECK
      if (idx[d] < bounds_[d].lo || idx[d] > bounds_[d].hi) farray_index_fault(d + 1, idx[d], bounds_[d]);
#endif
      pos += idx[d] * stride_[d];
    }
    return static_cast<std::size_t>(pos);
  }

  std::array<Bounds, Rank> bounds_{};
  std::array<long, Rank> stride_{};
  long offset_ = 0;
  std::size_t n_ = 0;
  std::unique_ptr<T[], FArrayStorageDelete<T>> data_;  // contiguous also for bool
};

}  // namespace kelvo
