// SETEQN: collocation rows of the symmetric and antisymmetric problems, row scaling, and the
// LU factorisation or inversion of the two dense systems (LAPACK sgetrf, sgetri, sgetrs).
#include "setup/seteqn.hpp"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <new>
#include <span>
#include <string_view>
#include <vector>

#include "panel_model/panel_model.hpp"
#include "platform/farray.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "setup/influence.hpp"
#include "setup/journals.hpp"
#include "setup/seteqn_rows.hpp"

extern "C" {
void sgetrf_(const int* m, const int* n, float* a, const int* lda, int* ipiv, int* info);
void sgetri_(const int* n, float* a, const int* lda, const int* ipiv, float* work, const int* lwork, int* info);
void sgetrs_(const char* trans, const int* n, const int* nrhs, const float* a, const int* lda, const int* ipiv,
             float* b, const int* ldb, int* info, std::size_t trans_len);
}

namespace kelvo::setup {

namespace {

namespace pm = kelvo::panel_model;
using seteqn_rows::EquationRows;
using seteqn_rows::InfluenceRows;
using seteqn_rows::add_influence;

// Rows assembled one after another are kept together and moved into the column-major matrix
// a block at a time, so that the matrix is written column segment by column segment instead
// of one element per column and row.
constexpr int kRowBlock = 64;

template <class... T>
void msg(int lis, const T&... items) {
  fio::Writer w(lis, "*");
  (w << ... << items);
  (void)w.finish();
}

[[noreturn]] void stop_after_write_failure(int lis, int unit) {
  msg(lis, "SETEQN");
  msg(lis, "ERROR: Not able to write data to unit: ", unit);
  STOP_PROGRAM(1);
}

template <class F>
[[nodiscard]] bool allocated(F&& allocate) {
  try {
    allocate();
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

float cpu_seconds() { return static_cast<float>(std::clock()) / static_cast<float>(CLOCKS_PER_SEC); }

struct RowBlock {
  long n = 0;
  int first = 0;  // equation number of row 0 of the block
  int count = 0;
  std::vector<float> rows;  // kRowBlock rows of n, row by row

  void allocate(long columns) {
    n = columns;
    rows.assign(static_cast<std::size_t>(kRowBlock) * static_cast<std::size_t>(n), 0.0f);
  }
  float* row(int r) { return rows.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(n); }
  // Row storage for equation x; the block is moved into a first when it is full.
  float* next(int x, FArray<float, 2>& a) {
    if (count == kRowBlock) flush(a);
    if (count == 0) first = x;
    float* r = row(count++);
    std::fill(r, r + n, 0.0f);
    return r;
  }
  void flush(FArray<float, 2>& a) {
    for (long col = 1; col <= n; ++col) {
      float* dst = &a(first, col);
      const float* src = rows.data() + (col - 1);
      for (int r = 0; r < count; ++r) dst[r] = src[static_cast<std::size_t>(r) * static_cast<std::size_t>(n)];
    }
    count = 0;
  }
};

void influence_at(const SeteqnArgs& a, int x_eqn, float x, float y, float z, InfluenceRows& r) {
  if (a.infmeth < 0) {
    geticv(a.lis, a.isym, x, y, z, a.npatch, a.ntot, r.elem_s, r.coef_s, r.elem_a, r.coef_a, a.ispline);
  } else if (a.infmeth == 0) {
    getic0(a.lis, a.isym, x, y, z, a.npatch, a.ntot, r.elem_s, r.coef_s, r.elem_a, r.coef_a, a.ispline);
  } else {
    getic2(a.lis, a.isym, a.infmeth, x_eqn, x, y, z, a.ntot, r.elem_s, r.coef_s, r.elem_a, r.coef_a);
  }
}

// Divides row and known by the 2-norm of row (sum of squares accumulated in double).
void scale_row(float* row, float* known, std::size_t n) {
  double sum = 0.0;
  for (std::size_t c = 0; c < n; ++c) sum += static_cast<double>(row[c]) * static_cast<double>(row[c]);
  const float s = static_cast<float>(std::sqrt(sum));
  if (s == 0.0f) return;  // left as it is: the factorisation reports the singular system
  for (std::size_t c = 0; c < n; ++c) {
    row[c] /= s;
    known[c] /= s;
  }
}

// Assembles every equation; rows go to amat (amata). Without rhs the rows are scaled and the
// known-value rows written to .jou1 (.jou1a); with rhs (rhsa) the known-value rows go there
// and nothing is scaled or written.
void assemble(const SeteqnArgs& a, InfluenceRows& inf, FArray<float, 2>& amat, FArray<float, 2>& amata,
              std::vector<float>& brow, std::vector<float>& browa, FArray<float, 2>* rhs = nullptr,
              FArray<float, 2>* rhsa = nullptr) {
  const pm::Grid& g = pm::grid;
  const bool anti = a.isym != 0;
  const std::size_t n = static_cast<std::size_t>(a.ntot);
  RowBlock block, block_a, block_k, block_ka;
  block.allocate(a.ntot);
  if (anti) block_a.allocate(a.ntot);
  if (rhs != nullptr) block_k.allocate(a.ntot);
  if (rhsa != nullptr) block_ka.allocate(a.ntot);
  int x_eqn = 0;
  for (int p = 1; p <= a.npatch; ++p) {
    const int nj = g.NP1(p), ni = g.NP2(p);  // nj along the first (fast) direction
    const int kp = g.KP(p);
    for (int i = 1; i <= ni; ++i) {
      for (int j = 1; j <= nj; ++j) {
        ++x_eqn;
        const int X = x_eqn;
        EquationRows e;
        e.row = block.next(X, amat);
        e.known = brow.data();
        std::fill(brow.begin(), brow.end(), 0.0f);
        if (anti) {
          e.row_a = block_a.next(X, amata);
          e.known_a = browa.data();
          std::fill(browa.begin(), browa.end(), 0.0f);
        }
        // Border coefficients: vanishing second difference along the border (corners along j).
        int step = 0;
        if (j == 1) step = 1;
        else if (j == nj) step = -1;
        else if (i == 1) step = nj;
        else if (i == ni) step = -nj;
        if (step != 0) {
          for (float* r : {e.row, e.row_a}) {
            if (r == nullptr) continue;
            r[X - 1] = 1.0f;
            r[X - 1 + step] = -2.0f;
            r[X - 1 + 2 * step] = 1.0f;
          }
        } else {
          const float x = g.xct(1, X), y = g.xct(2, X), z = g.xct(3, X);
          influence_at(a, X, x, y, z, inf);
          add_influence(a, inf, e, true, x, y, z);
          if (a.sea_depth > 0.0f) {
            influence_at(a, X, x, y, -z - 2.0f * a.sea_depth, inf);
            add_influence(a, inf, e, false, x, y, z);
          }
          if (kp == 2) {
            for (int k = 1; k <= 9; ++k) {
              const int col = g.spline_stencil(k, X);
              if (col <= 0) continue;
              e.row[col - 1] += free_term_weighted[k - 1];
              if (anti) e.row_a[col - 1] += free_term_weighted[k - 1];
            }
          } else {
            e.known[X - 1] += free_term;
            if (anti) e.known_a[X - 1] += free_term;
          }
        }
        for (std::size_t c = 0; c < n; ++c) e.known[c] = -e.known[c];
        if (anti)
          for (std::size_t c = 0; c < n; ++c) e.known_a[c] = -e.known_a[c];
        if (rhs != nullptr) {
          std::copy(brow.begin(), brow.end(), block_k.next(X, *rhs));
          if (rhsa != nullptr) std::copy(browa.begin(), browa.end(), block_ka.next(X, *rhsa));
          continue;
        }
        scale_row(e.row, e.known, n);
        if (anti) scale_row(e.row_a, e.known_a, n);
        if (write_real_record(a.jou1, brow) != 0) stop_after_write_failure(a.lis, a.jou1);
        if (anti && write_real_record(a.jou1a, browa) != 0) stop_after_write_failure(a.lis, a.jou1a);
      }
    }
  }
  block.flush(amat);
  if (anti) block_a.flush(amata);
  if (rhs != nullptr) block_k.flush(*rhs);
  if (rhsa != nullptr) block_ka.flush(*rhsa);
}

// Reads the N known-value rows of unit back from its start into the rows of sd.
void read_known_rows(const SeteqnArgs& a, int unit, FArray<float, 2>& sd) {
  if (fio::REWIND(unit) != 0) {
    msg(a.lis, "SETEQN");
    msg(a.lis, "ERROR: Not able to read data from unit: ", unit);
    STOP_PROGRAM(1);
  }
  RowBlock block;
  block.allocate(a.ntot);
  for (int x = 1; x <= a.ntot; ++x) {
    float* r = block.next(x, sd);
    if (read_real_record(unit, std::span<float>(r, static_cast<std::size_t>(a.ntot))) != 0) {
      msg(a.lis, "SETEQN");
      msg(a.lis, "ERROR: Not able to read data from unit: ", unit);
      STOP_PROGRAM(1);
    }
  }
  block.flush(sd);
}

// Factorises m and writes the form INFINVS asks for to .jou2. known_unit: the journal of the
// known-value rows of this system (read back for INFINVS < 0).
void factorise_and_write(const SeteqnArgs& a, FArray<float, 2>& m, std::vector<int>& ipvt, FArray<float, 2>& sd,
                         int known_unit, bool anti, bool element_form) {
  auto write_failed = [&](int unit) {
    if (!element_form) stop_after_write_failure(a.lis, unit);
    msg(a.lis, "SETEQN1");
    msg(a.lis, "ERROR: Not able to write data to unit: ", unit);
    STOP_PROGRAM(1);
  };
  auto not_inverted = [&]() {
    if (element_form)
      msg(a.lis, anti ? "error inversing amata in seteqn1." : "error inversing amat in seteqn1.");
    else if (anti)
      msg(a.lis, "ERROR: inversing amata", " in seteqn");
    else
      msg(a.lis, "ERROR: inversing amat in seteqn");
    STOP_PROGRAM(1);
  };
  const int n = a.ntot;
  int info = 0;
  sgetrf_(&n, &n, m.data(), &n, ipvt.data(), &info);
  if (info != 0) {
    if (element_form && anti)
      msg(a.lis, "ERROR: Error decomposing amata in seteqn1.", info);
    else if (element_form)
      msg(a.lis, "ERROR: Error decomposing amat in routine seteqn1.", info);
    else if (anti)
      msg(a.lis, "ERROR: error decomposing amata ", "in routine seteqn.");
    else
      msg(a.lis, "ERROR: Error decomposing amat in routine", " seteqn.", info);
    STOP_PROGRAM(1);
  }
  if (a.infinvs > 0) {
    if (write_matrix_record(a.jou2, m) != 0) write_failed(a.jou2);
    if (write_int_record(a.jou2, ipvt) != 0) write_failed(a.jou2);
    return;
  }
  if (a.infinvs == 0) {
    // Inverse from the factors, with the work space LAPACK asks for (at least N).
    int lwork = -1;
    float query = 0.0f;
    sgetri_(&n, m.data(), &n, ipvt.data(), &query, &lwork, &info);
    lwork = std::max(n, static_cast<int>(query));
    std::vector<float> work;
    if (!allocated([&] { work.assign(static_cast<std::size_t>(lwork), 0.0f); })) {
      lwork = n;
      work.assign(static_cast<std::size_t>(lwork), 0.0f);
    }
    sgetri_(&n, m.data(), &n, ipvt.data(), work.data(), &lwork, &info);
    if (info != 0) not_inverted();
    if (write_matrix_record(a.jou2, m) != 0) write_failed(a.jou2);
    return;
  }
  // INFINVS < 0: inverse times the matrix of known-value rows, A^-1 S, solved from the factors
  // (the same product as forming the inverse first, with one N x N matrix less and less work).
  if (sd.empty() && !allocated([&] { sd.resize(n, n); })) {
    msg(a.lis, "ERROR: Error allocating sd in seteqn");
    STOP_PROGRAM(1);
  }
  read_known_rows(a, known_unit, sd);
  sgetrs_("N", &n, &n, m.data(), &n, ipvt.data(), sd.data(), &n, &info, 1);
  if (info != 0) not_inverted();
  if (write_matrix_record(a.jou2, sd) != 0) write_failed(a.jou2);
}

}  // namespace

namespace seteqn_rows {

void add_influence(const SeteqnArgs& a, const InfluenceRows& r, EquationRows& e, bool velocities, float x, float y,
                   float z) {
  const panel_model::Grid& g = panel_model::grid;
  const std::size_t n = static_cast<std::size_t>(a.ntot);
  const float* es1 = r.elem_s.data();
  const float* es7 = r.elem_s.data() + 6 * n;
  const float* cs1 = r.coef_s.data();
  const float* cs7 = r.coef_s.data() + 6 * n;
  const bool anti = a.isym != 0;
  const float* ea1 = anti ? r.elem_a.data() : nullptr;
  const float* ea7 = anti ? r.elem_a.data() + 6 * n : nullptr;
  const float* ca1 = anti ? r.coef_a.data() : nullptr;
  const float* ca7 = anti ? r.coef_a.data() + 6 * n : nullptr;
  int off = 0;
  for (int q = 1; q <= a.npatch; ++q) {
    const int first = off, last = off + g.NP(q);  // columns first+1 .. last (0-based first .. last-1)
    if (g.KP(q) == 2) {
      for (int c = first; c < last; ++c) {
        e.row[c] += cs7[c];
        e.known[c] -= es1[c];
      }
      if (anti) {
        for (int c = first; c < last; ++c) {
          e.row_a[c] += ca7[c];
          e.known_a[c] -= ea1[c];
        }
      }
      if (velocities && g.MP(q) != 0) {
        for (int col = first + 1; col <= last; ++col)
          if (g.indom(col) != 0) GETVEL(a.isym, x, y, z, col, a.jou4, a.sea_depth, a.lis);
      }
    } else {
      for (int c = first; c < last; ++c) {
        e.row[c] -= cs1[c];
        e.known[c] += es7[c];
      }
      if (anti) {
        for (int c = first; c < last; ++c) {
          e.row_a[c] -= ca1[c];
          e.known_a[c] += ea7[c];
        }
      }
    }
    off = last;
  }
}

void assemble_rows(const SeteqnArgs& a, InfluenceRows& inf, FArray<float, 2>& amat, FArray<float, 2>& amata,
                   FArray<float, 2>* rhs, FArray<float, 2>* rhsa) {
  std::vector<float> brow, browa;
  if (!allocated([&] {
        brow.assign(static_cast<std::size_t>(a.ntot), 0.0f);
        if (a.isym != 0) browa.assign(static_cast<std::size_t>(a.ntot), 0.0f);
      })) {
    msg(a.lis, "ERROR: Insufficient memory for arrays in", " seteqn.");
    STOP_PROGRAM(1);
  }
  assemble(a, inf, amat, amata, brow, browa, rhs, rhsa);
}

void factorise_systems(const SeteqnArgs& a, FArray<float, 2>& amat, FArray<float, 2>& amata, FArray<float, 2>& sd,
                       bool element_form) {
  std::vector<int> ipvt;
  if (!allocated([&] { ipvt.assign(static_cast<std::size_t>(a.ntot), 0); })) {
    msg(a.lis, "ERROR: Insufficient memory for pivot arrays.");
    STOP_PROGRAM(1);
  }
  factorise_and_write(a, amat, ipvt, sd, a.jou1, false, element_form);
  amat = FArray<float, 2>();
  if (a.isym > 0) factorise_and_write(a, amata, ipvt, sd, a.jou1a, true, element_form);
}

}  // namespace seteqn_rows

void SETEQN(const SeteqnArgs& a) {
  const int n = a.ntot;
  const bool anti = a.isym != 0;
  FArray<float, 2> amat, amata;
  std::vector<float> brow, browa;
  InfluenceRows inf;
  if (!allocated([&] {
        amat.resize(n, n);
        brow.assign(static_cast<std::size_t>(n), 0.0f);
        inf.elem_s.resize(n, 12);
        inf.coef_s.resize(n, 12);
        inf.elem_a.resize(n, 12);
        inf.coef_a.resize(n, 12);
      })) {
    msg(a.lis, "ERROR: Insufficient memory for arrays in", " seteqn.");
    STOP_PROGRAM(1);
  }
  if (anti && !allocated([&] {
        amata.resize(n, n);
        browa.assign(static_cast<std::size_t>(n), 0.0f);
      })) {
    msg(a.lis, "ERROR: Insufficient memory for antisymm.", " data.");
    STOP_PROGRAM(1);
  }
  const float t0 = cpu_seconds();
  assemble(a, inf, amat, amata, brow, browa);
  const float t1 = cpu_seconds();
  inf = InfluenceRows{};  // their memory is free for sd
  const float t2 = cpu_seconds();

  FArray<float, 2> sd;
  seteqn_rows::factorise_systems(a, amat, amata, sd);
  const float t3 = cpu_seconds();
  msg(a.lis, "Time spent on matrix setup:         ", t1 - t0);
  msg(a.lis, "Time spent on matrix factorization: ", t3 - t2);
}

}  // namespace kelvo::setup
