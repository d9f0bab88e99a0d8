/*
 * Gives node counts per element type and does single-precision matrix work on column-major spans
 * through the 1-based view ColView. The solving routines share one convention: MATLUD factors a
 * matrix in place without moving rows and records the pivot order in IP, so MATLUS must get those
 * factors together with that IP. MATINV and MATDET decompose a copy of A in the caller's work
 * array, then solve for unit columns or multiply the pivots. No state is kept between calls.
 */
#include "database/matrix.hpp"

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>

#include "platform/farray.hpp"

namespace kelvo::database {

namespace {
// Node counts of types 1 to 70; kInvalid marks a type that does not exist, -1 a valid type
// whose number of nodes is not fixed.
constexpr int kInvalid = -9;
constexpr std::array<int, 71> kNodes = [] {
  std::array<int, 71> t{};
  // The fill must come before the loop below, so that index 0 and each type not listed read as
  // kInvalid. Zero could not mark a missing type, since type 22 is valid with 0 nodes.
  t.fill(kInvalid);
  const int valid[][2] = {{2, 2},   {3, 3},   {5, 4},   {6, 6},   {8, 8},   {9, 4},   {10, 2},  {11, 1},
                          {12, 2},  {13, 2},  {15, 2},  {16, 2},  {17, 2},  {18, 1},  {19, 1},  {20, 20},
                          {21, 8},  {22, 0},  {23, 3},  {24, 4},  {25, 3},  {26, 6},  {27, 6},  {28, 8},
                          {29, 8},  {30, 15}, {31, 10}, {32, 6},  {33, 4},  {34, 6},  {35, 8},  {36, 18},
                          {37, 15}, {38, 12}, {40, 2},  {41, 3},  {42, 4},  {43, 6},  {44, 8},  {45, 1},
                          {46, 2},  {47, 1},  {51, 2},  {52, 4},  {55, 6},  {56, 8},  {57, 16}, {58, 18},
                          {59, 3},  {60, 4},  {61, 9},  {70, -1}};
  for (const auto& v : valid) t[static_cast<std::size_t>(v[0])] = v[1];
  return t;
}();

// Element (i, j), 1-based, of a column-major matrix with `rows` rows held in a span.
template <class T>
class ColView {
 public:
  ColView(std::span<T> s, int rows) : s_(s), rows_(rows) {}
  T& operator()(int i, int j) const {
    const long pos = static_cast<long>(i - 1) + static_cast<long>(j - 1) * rows_;
#ifdef KELVO_BOUNDS_CHECK
    if (pos < 0 || static_cast<std::size_t>(pos) >= s_.size()) {
      farray_index_fault(1, pos + 1, Bounds(1, static_cast<long>(s_.size())));
    }
#endif
    return s_[static_cast<std::size_t>(pos)];
  }

 private:
  std::span<T> s_;
  long rows_;
};

// 1-based element of a vector span.
template <class T>
T& at(std::span<T> s, int k) {
#ifdef KELVO_BOUNDS_CHECK
  if (k < 1 || static_cast<std::size_t>(k) > s.size()) farray_index_fault(1, k, Bounds(1, static_cast<long>(s.size())));
#endif
  return s[static_cast<std::size_t>(k - 1)];
}
}  // namespace

void ELTYPE_CHECK(int type, int& row, int& status) {
  if (type >= 1 && type <= 70) {
    row = type;
    status = kNodes[static_cast<std::size_t>(type)] == kInvalid ? -1 : 0;
  } else if (type >= 100 && type <= 163) {
    row = 71;
    status = 0;
  } else {
    status = -1;
  }
}

void ELTYPE_NODES(int type, int& nodes, int& status) {
  int row = 0;
  ELTYPE_CHECK(type, row, status);
  if (status != 0) {
    nodes = 0;
  } else if (row == 71) {
    // Type 100 has no bit set and gives 21; type 105 leaves 5, binary 101, and gives 23; type 163
    // leaves 63 and gives 27.
    nodes = 21 + std::popcount(static_cast<unsigned>(type - 100));  // one node per bit of the variant
  } else {
    nodes = kNodes[static_cast<std::size_t>(type)];
  }
}

void MATCOP(std::span<const float> a, std::span<float> b, int n, int m) {
  const ColView<const float> A(a, n);
  const ColView<float> B(b, n);
  for (int j = 1; j <= m; ++j)
    for (int i = 1; i <= n; ++i) B(i, j) = A(i, j);
}

void MATUNI(std::span<float> a, int n, int m) {
  const ColView<float> A(a, n);
  for (int j = 1; j <= m; ++j)
    for (int i = 1; i <= n; ++i) A(i, j) = i == j ? 1.0F : 0.0F;
}

void MATMLT(std::span<const float> a, std::span<const float> b, std::span<float> p, int l, int m, int n) {
  const ColView<const float> A(a, l), B(b, m);
  const ColView<float> P(p, l);
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= l; ++i) {
      float s = 0.0F;
      for (int k = 1; k <= m; ++k) s += A(i, k) * B(k, j);
      P(i, j) = s;
    }
}

void MATINS(std::span<const float> a, int nr, int nc, int ldb, int mcb, int ir, int ic, std::span<float> b,
            int& status) {
  // Nothing is written unless the whole block fits: with nr = 2 and ir = 3 the last row lands in
  // row 4, so ldb must be at least 4.
  if (ldb < nr + ir - 1 || mcb < nc + ic - 1 || ir < 1 || ic < 1) {
    status = -1;
    return;
  }
  const ColView<const float> A(a, nr);
  const ColView<float> B(b, ldb);
  for (int j = 1; j <= nc; ++j)
    for (int i = 1; i <= nr; ++i) B(ir + i - 1, ic + j - 1) = A(i, j);
  status = 0;
}

void IVFILL(int n, int value, std::span<int> iv) {
  for (int k = 1; k <= n; ++k) at(iv, k) = value;
}

void MATLUD(std::span<float> a, std::span<int> ip, int n, int& status) {
  if (n <= 0) {
    status = -1;
    return;
  }
  const ColView<float> A(a, n);
  for (int k = 1; k <= n; ++k) at(ip, k) = k;
  for (int i = 1; i <= n; ++i) {
    int best = i;
    for (int k = i + 1; k <= n; ++k)
      if (std::fabs(A(at(ip, k), i)) > std::fabs(A(at(ip, best), i))) best = k;  // first of equals wins
    // Only entries of IP change places. The row data stay put, so later accesses must go through
    // IP.
    std::swap(at(ip, best), at(ip, i));
    const int pr = at(ip, i);
    const float pivot = A(pr, i);
    // The test is for exact zero. On this return A and IP are partly processed and cannot be used
    // as factors.
    if (pivot == 0.0F) {
      status = -2;
      return;
    }
    for (int k = i + 1; k <= n; ++k) {
      const int r = at(ip, k);
      const float t = A(r, i) / pivot;
      // The multiplier takes the place of the eliminated element, where MATLUS reads it; the unit
      // diagonal is implied. For rows (2, 1) and (4, 3), IP becomes {2, 1}, t is 2 / 4 = 0.5 and
      // A(1, 2) becomes 1 - 0.5 * 3 = -0.5.
      A(r, i) = t;
      for (int j = i + 1; j <= n; ++j) A(r, j) = A(r, j) - t * A(pr, j);
    }
  }
  status = 0;
}

void MATLUS(std::span<const float> a, std::span<const int> ip, int n, std::span<float> x,
            std::span<const float> b, int& status) {
  if (n <= 0) {
    status = -1;
    return;
  }
  const ColView<const float> A(a, n);
  // Forward substitution: step k needs the results of steps 1 to k - 1, found at X(IP(j)). There
  // is no division, because the lower factor has ones on its diagonal.
  for (int k = 1; k <= n; ++k) {
    const int r = at(ip, k);
    float s = at(b, r);
    for (int j = 1; j < k; ++j) s -= at(x, at(ip, j)) * A(r, j);
    at(x, r) = s;
  }
  for (int k = n; k >= 1; --k) {
    const int r = at(ip, k);
    float s = at(x, r);
    for (int j = k + 1; j <= n; ++j) s -= at(x, at(ip, j)) * A(r, j);
    if (A(r, k) == 0.0F) {
      status = -2;
      return;
    }
    at(x, r) = s / A(r, k);
  }
  status = 0;
}

void MATINV(std::span<const float> a, int n, std::span<float> ainv, std::span<float> work, std::span<int> ip,
            int& status) {
  if (n <= 0) {
    status = -1;
    return;
  }
  const ColView<float> W(work, n);
  MATCOP(a, work, n, n);
  MATLUD(work, ip, n, status);
  if (status != 0) return;
  const ColView<float> AINV(ainv, n);
  const auto nn = static_cast<std::size_t>(n);
  // Behind the n x n factors, work holds the solution as column n + 1 and the right side as column
  // n + 2. For n = 3 these are offsets 0-8, 9-11 and 12-14.
  const auto x = work.subspan(nn * nn, nn);
  const auto rhs = work.subspan(nn * (nn + 1), nn);
  for (int i = 1; i <= n; ++i) {
    for (int k = 1; k <= n; ++k) W(k, n + 2) = k == i ? 1.0F : 0.0F;
    MATLUS(work, ip, n, x, rhs, status);
    if (status != 0) return;
    for (int k = 1; k <= n; ++k) AINV(k, i) = W(at(ip, k), n + 1);
  }
  status = 0;
}

float MATDET(std::span<const float> a, int n, std::span<float> work, std::span<int> ip, float& det) {
  int status = 0;
  if (n > 0) MATCOP(a, work, n, n);
  MATLUD(work, ip, n, status);
  if (status != 0) {
    det = 0.0F;
    return det;
  }
  const ColView<const float> W(work, n);
  float d = 1.0F;
  for (int k = 1; k <= n; ++k) d *= W(at(ip, k), k);
  // The sign of the row permutation: sort IP back to 1..n, one sign change per exchange.
  for (int k = 1; k <= n; ++k) {
    while (at(ip, k) != k) {
      // Each exchange puts one value at its own index, so the loop ends for any permutation: {2,
      // 3, 1} becomes {3, 2, 1}, then {1, 2, 3}, two sign changes. IP is the identity afterwards
      // and no longer describes the factors left in work.
      std::swap(at(ip, k), at(ip, at(ip, k)));
      d = -d;
    }
  }
  det = d;
  return det;
}

}  // namespace kelvo::database
