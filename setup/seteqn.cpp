// SETEQN: collocation rows of the symmetric and antisymmetric problems, row scaling, and the
// LU factorisation or inversion of the two dense systems (LAPACK sgetrf, sgetri, sgetrs).
#include "setup/seteqn.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <ctime>
#include <exception>
#include <memory>
#include <new>
#include <span>
#include <string_view>
#include <vector>

#include "panel_model/panel_model.hpp"
#include "platform/farray.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "services/threads.hpp"
#include "setup/influence.hpp"

#ifdef _OPENMP
#include <omp.h>
#endif
#include "setup/journals.hpp"
#include "setup/seteqn_rows.hpp"
#include "platform/dense.hpp"
#include "platform/lapack.hpp"

namespace kelvo::setup {

namespace {

namespace pm = kelvo::panel_model;
using seteqn_rows::EquationRows;
using seteqn_rows::InfluenceRows;
using seteqn_rows::add_influence;
using seteqn_rows::assembly_probe;

// Rows are computed a block of consecutive equations at a time (in parallel) and moved into the
// column-major matrix a block at a time, so that the matrix is written column segment by column
// segment instead of one element per column and row.
constexpr int kRowBlock = 128;

using seteqn_rows::cpu_seconds;
using seteqn_rows::msg;


template <class F>
[[nodiscard]] bool allocated(F&& allocate) {
  try {
    allocate();
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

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
    const int rows_in_block = count;
#pragma omp parallel for schedule(static) if (n * rows_in_block >= 65536)
    for (long col = 1; col <= n; ++col) {
      float* dst = &a(first, col);
      const float* src = rows.data() + (col - 1);
      for (int r = 0; r < rows_in_block; ++r) dst[r] = src[static_cast<std::size_t>(r) * static_cast<std::size_t>(n)];
    }
    count = 0;
  }
};

// An N x N column-major system, in an FArray or in storage of its own.
struct SystemView {
  float* data = nullptr;
  long n = 0;
  SystemView() = default;
  SystemView(float* d, long columns) : data(d), n(columns) {}
  explicit SystemView(FArray<float, 2>& a) : data(a.data()), n(a.empty() ? 0 : a.extent(1)) {}
  // Element (row, col), counted from 1.
  float* at(long row, long col) const { return data + (col - 1) * n + (row - 1); }
  [[nodiscard]] std::size_t size() const { return static_cast<std::size_t>(n) * static_cast<std::size_t>(n); }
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

// Where equation X stands in its sheet: row i, column j of a sheet of ni x nj coefficients.
struct EquationPlace {
  int X = 0, i = 0, j = 0, ni = 0, nj = 0, kp = 0;
};

std::vector<EquationPlace> equation_places(const SeteqnArgs& a) {
  const pm::Grid& g = pm::grid;
  std::vector<EquationPlace> places;
  places.reserve(static_cast<std::size_t>(a.ntot));
  int x_eqn = 0;
  for (int p = 1; p <= a.npatch; ++p) {
    const int nj = g.NP1(p), ni = g.NP2(p);  // nj along the first (fast) direction
    for (int i = 1; i <= ni; ++i)
      for (int j = 1; j <= nj; ++j) places.push_back({++x_eqn, i, j, ni, nj, g.KP(p)});
  }
  return places;
}

// The rows of one equation into zeroed storage; the velocity records of an interior
// equation go to vel in column order. Reads only the grid and the thread's own influence rows,
// so any thread computes the same rows.
void build_equation(const SeteqnArgs& a, const EquationPlace& q, InfluenceRows& inf, EquationRows& e,
                    std::vector<float>& vel) {
  const pm::Grid& g = pm::grid;
  const bool anti = a.isym != 0;
  const std::size_t n = static_cast<std::size_t>(a.ntot);
  const int X = q.X;
  // Border coefficients: vanishing second difference along the border (corners along j).
  int step = 0;
  if (q.j == 1) step = 1;
  else if (q.j == q.nj) step = -1;
  else if (q.i == 1) step = q.nj;
  else if (q.i == q.ni) step = -q.nj;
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
    seteqn_rows::add_influence(a, inf, e, true, x, y, z, &vel);
    if (a.sea_depth > 0.0f) {
      influence_at(a, X, x, y, -z - 2.0f * a.sea_depth, inf);
      add_influence(a, inf, e, false, x, y, z);
    }
    if (q.kp == panel_model::kHullSheet) {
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
}

// Number of velocity records an interior equation appends: one per panel of the flagged hull
// sheets.
std::size_t velocity_records_per_equation(const SeteqnArgs& a) {
  const pm::Grid& g = pm::grid;
  std::size_t count = 0;
  int off = 0;
  for (int q = 1; q <= a.npatch; ++q) {
    if (g.KP(q) == panel_model::kHullSheet && g.MP(q) != 0)
      for (int col = off + 1; col <= off + g.NP(q); ++col)
        if (g.indom(col) != 0) ++count;
    off += g.NP(q);
  }
  return count;
}

// The threads of the assembly: the OpenMP count (OMP_NUM_THREADS or a caller's
// omp_set_num_threads), at most the CPUs the process may use.
int worker_threads() {
#ifdef _OPENMP
  return std::clamp(omp_get_max_threads(), 1, services::usable_cpus());
#else
  return 1;
#endif
}

int this_worker() {
#ifdef _OPENMP
  return omp_get_thread_num();
#else
  return 0;
#endif
}

void write_velocity_records(const SeteqnArgs& a, const std::vector<float>& vel) {
  const std::size_t len = a.isym == 1 ? 6 : 3;
  for (std::size_t k = 0; k + len <= vel.size(); k += len) {
    if (const int ios = write_real_record(a.jou4, std::span<const float>(vel.data() + k, len)); ios != 0)
      stop_after_journal_write(a.lis, "GETVEL", a.jou4, ios);
  }
}

// The records of one block of equations, in equation order: the velocity records of each to
// .jou4, then (unless the known-value rows are kept in memory) its known-value rows to .jou1
// and .jou1a. A failed write stops the run.
void write_block_records(const SeteqnArgs& a, RowBlock& known, RowBlock& known_a,
                         const std::vector<std::vector<float>>& vel, bool keep_known) {
  const std::size_t n = static_cast<std::size_t>(a.ntot);
  for (int r = 0; r < known.count; ++r) {
    write_velocity_records(a, vel[static_cast<std::size_t>(r)]);
    if (keep_known) continue;
    if (const int ios = write_real_record(a.jou1, std::span<const float>(known.row(r), n)); ios != 0)
      stop_after_journal_write(a.lis, "SETEQN", a.jou1, ios);
    if (a.isym != 0) {
      if (const int ios = write_real_record(a.jou1a, std::span<const float>(known_a.row(r), n)); ios != 0)
        stop_after_journal_write(a.lis, "SETEQN", a.jou1a, ios);
    }
  }
}

// Moves the rows of a block into its columns of a; each thread of the enclosing parallel region
// takes a share of the columns.
void flush_block_in_team(const RowBlock& b, const SystemView& a) {
  const long n = b.n;
#pragma omp for schedule(static)
  for (long col = 1; col <= n; ++col) {
    float* dst = a.at(b.first, col);
    const float* src = b.rows.data() + (col - 1);
    for (int r = 0; r < b.count; ++r) dst[r] = src[static_cast<std::size_t>(r) * static_cast<std::size_t>(n)];
  }
}

// Assembles every equation; rows go to amat (amata). Without rhs the rows are scaled and the
// known-value rows written to .jou1 (.jou1a); with rhs (rhsa) the known-value rows go there
// and nothing is scaled or written.
//
// The equations of a block are computed in parallel, each thread with its own influence rows,
// and the block's rows are moved into the matrices by the same threads. Meanwhile the first
// thread (the one that owns the I/O units) writes the records of the block before, in equation
// order, from a second set of buffers, so that the journals are the same for any number of
// threads and the writing costs the assembly no time of its own. An exception cannot leave a
// parallel region (the process would end without a word): a stop or any other exception inside
// the loop (std::bad_alloc, std::length_error) is kept per equation and raised again after the
// loop, the one of the first failing equation of the block; a failed write of the block before
// comes first, as it would in a run on one thread. The run then ends through the program's
// entry like any stop, with the journals removed.
void assemble(const SeteqnArgs& a, InfluenceRows& inf, const SystemView& amat, const SystemView& amata,
              const SystemView* rhs = nullptr, const SystemView* rhsa = nullptr) {
  const bool anti = a.isym != 0;
  const std::size_t n = static_cast<std::size_t>(a.ntot);
  const std::vector<EquationPlace> places = equation_places(a);
  const int threads = worker_threads();
  const std::size_t vel_len = velocity_records_per_equation(a) * (a.isym == 1 ? 6 : 3);
  const bool keep_known = rhs != nullptr;
  // Rows of the unknowns, and two sets of known-value rows and velocity records: the block
  // being computed and the block being written.
  RowBlock block, block_a;
  RowBlock known[2], known_a[2];
  std::vector<std::vector<float>> vel[2];
  std::vector<InfluenceRows> own_rows;
  if (!allocated([&] {
        block.allocate(a.ntot);
        if (anti) block_a.allocate(a.ntot);
        for (int k = 0; k < 2; ++k) {
          known[k].allocate(a.ntot);
          if (anti) known_a[k].allocate(a.ntot);
          vel[k].resize(kRowBlock);
          for (auto& v : vel[k]) v.reserve(vel_len);
        }
        own_rows.resize(static_cast<std::size_t>(threads - 1));
        for (auto& r : own_rows)
          for (auto* m : {&r.elem_s, &r.coef_s, &r.elem_a, &r.coef_a}) m->resize(a.ntot, 12);
      })) {
    msg(a.lis, "ERROR: Insufficient memory for arrays in", " seteqn.");
    STOP_PROGRAM(1);
  }
  auto rows_of = [&](int t) -> InfluenceRows& { return t == 0 ? inf : own_rows[static_cast<std::size_t>(t - 1)]; };
  std::vector<std::exception_ptr> failure(kRowBlock);
  int cur = 0;                // the buffers of the block being computed
  bool pending = false;       // the other buffers hold a block whose records are not yet written
  for (std::size_t first = 0; first < places.size(); first += kRowBlock) {
    const int count = static_cast<int>(std::min<std::size_t>(kRowBlock, places.size() - first));
    const int X0 = places[first].X;
    for (RowBlock* b : {&block, &block_a, &known[cur], &known_a[cur]}) {
      b->first = X0;
      b->count = count;
    }
    RowBlock& k_cur = known[cur];
    RowBlock& ka_cur = known_a[cur];
    std::vector<std::vector<float>>& vel_cur = vel[cur];
    const int prev = 1 - cur;
    const bool write_prev = pending;
    std::exception_ptr write_failure;
    std::atomic<bool> failed{false};
#pragma omp parallel num_threads(threads)
    {
      if (write_prev && this_worker() == 0) {
        try {
          fio::with_unit_lock([&] { write_block_records(a, known[prev], known_a[prev], vel[prev], keep_known); });
        } catch (...) {  // carried out of the parallel region, raised again after it
          write_failure = std::current_exception();
          failed.store(true, std::memory_order_relaxed);
        }
      }
#pragma omp for schedule(dynamic, 1)
      for (int r = 0; r < count; ++r) {
        failure[static_cast<std::size_t>(r)] = nullptr;
        vel_cur[static_cast<std::size_t>(r)].clear();
        if (failed.load(std::memory_order_relaxed)) continue;
        try {
          EquationRows e;
          e.row = block.row(r);
          e.known = k_cur.row(r);
          if (anti) {
            e.row_a = block_a.row(r);
            e.known_a = ka_cur.row(r);
          }
          for (float* row : {e.row, e.known, e.row_a, e.known_a})
            if (row != nullptr) std::fill(row, row + n, 0.0f);
          const EquationPlace& q = places[first + static_cast<std::size_t>(r)];
          if (assembly_probe.before_equation != nullptr) assembly_probe.before_equation(q.X);
          build_equation(a, q, rows_of(this_worker()), e, vel_cur[static_cast<std::size_t>(r)]);
          if (rhs == nullptr) {
            scale_row(e.row, e.known, n);
            if (anti) scale_row(e.row_a, e.known_a, n);
          }
        } catch (...) {  // carried out of the parallel region, raised again after it
          failure[static_cast<std::size_t>(r)] = std::current_exception();
          failed.store(true, std::memory_order_relaxed);
        }
      }
      if (!failed.load(std::memory_order_relaxed)) {
        flush_block_in_team(block, amat);
        if (anti) flush_block_in_team(block_a, amata);
        if (rhs != nullptr) flush_block_in_team(k_cur, *rhs);
        if (rhsa != nullptr) flush_block_in_team(ka_cur, *rhsa);
      }
    }
    if (write_failure) std::rethrow_exception(write_failure);
    for (int r = 0; r < count; ++r)
      if (failure[static_cast<std::size_t>(r)]) std::rethrow_exception(failure[static_cast<std::size_t>(r)]);
    pending = true;
    cur = prev;
  }
  if (pending) write_block_records(a, known[1 - cur], known_a[1 - cur], vel[1 - cur], keep_known);
  // Rows without an equation (none when the sheets hold all N unknowns) are zero.
  for (const SystemView* m : {&amat, anti ? &amata : nullptr, rhs, rhsa}) {
    if (m == nullptr || m->data == nullptr) continue;
    for (long col = 1; col <= m->n; ++col)
      for (long row = static_cast<long>(places.size()) + 1; row <= m->n; ++row) *m->at(row, col) = 0.0f;
  }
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
void factorise_and_write(const SeteqnArgs& a, const SystemView& m, std::vector<int>& ipvt, FArray<float, 2>& sd,
                         int known_unit, bool anti, bool element_form) {
  auto write = [&](int ios) {
    if (ios != 0) stop_after_journal_write(a.lis, element_form ? "SETEQN1" : "SETEQN", a.jou2, ios);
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
  info = lu_factorise(n, m.data, ipvt.data());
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
    write(write_real_record(a.jou2, std::span<const float>(m.data, m.size())));
    write(write_int_record(a.jou2, ipvt));
    return;
  }
  if (a.infinvs == 0) {
    // Inverse from the factors, with the work space LAPACK asks for (at least N).
    int lwork = -1;
    float query = 0.0f;
    sgetri_(&n, m.data, &n, ipvt.data(), &query, &lwork, &info);
    lwork = std::max(n, static_cast<int>(query));
    std::vector<float> work;
    if (!allocated([&] { work.assign(static_cast<std::size_t>(lwork), 0.0f); })) {
      lwork = n;
      work.assign(static_cast<std::size_t>(lwork), 0.0f);
    }
    sgetri_(&n, m.data, &n, ipvt.data(), work.data(), &lwork, &info);
    if (info != 0) not_inverted();
    write(write_real_record(a.jou2, std::span<const float>(m.data, m.size())));
    return;
  }
  // INFINVS < 0: inverse times the matrix of known-value rows, A^-1 S, solved from the factors
  // (the same product as forming the inverse first, with one N x N matrix less and less work).
  if (sd.empty() && !allocated([&] { sd.resize(n, n); })) {
    msg(a.lis, "ERROR: Error allocating sd in seteqn");
    STOP_PROGRAM(1);
  }
  read_known_rows(a, known_unit, sd);
  dense::lu_solve('N', n, n, m.data, n, ipvt.data(), sd.data(), n, lu_threads(n));
  write(write_matrix_record(a.jou2, sd));
}

// Factorises the scaled systems and writes the form INFINVS asks for to .jou2, the symmetric
// system first; release_first frees the symmetric system once its form is written, so that its
// memory is free for the antisymmetric one.
template <class Release>
void factorise_both(const SeteqnArgs& a, const SystemView& amat, const SystemView& amata, FArray<float, 2>& sd,
                    bool element_form, Release&& release_first) {
  std::vector<int> ipvt;
  if (!allocated([&] { ipvt.assign(static_cast<std::size_t>(a.ntot), 0); })) {
    msg(a.lis, "ERROR: Insufficient memory for pivot arrays.");
    STOP_PROGRAM(1);
  }
  factorise_and_write(a, amat, ipvt, sd, a.jou1, false, element_form);
  release_first();
  if (a.isym > 0) factorise_and_write(a, amata, ipvt, sd, a.jou1a, true, element_form);
}

}  // namespace

namespace seteqn_rows {

AssemblyProbe assembly_probe;

void add_influence(const SeteqnArgs& a, const InfluenceRows& r, EquationRows& e, bool velocities, float x, float y,
                   float z, std::vector<float>* velocity_values) {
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
    if (g.KP(q) == panel_model::kHullSheet) {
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
        for (int col = first + 1; col <= last; ++col) {
          if (g.indom(col) == 0) continue;
          if (velocity_values == nullptr) {
            GETVEL(a.isym, x, y, z, col, a.jou4, a.sea_depth, a.lis);
            continue;
          }
          float v[6];
          const int m = getvel_values(a.isym, x, y, z, col, a.sea_depth, v);
          velocity_values->insert(velocity_values->end(), v, v + m);
        }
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
  const SystemView known = rhs != nullptr ? SystemView(*rhs) : SystemView();
  const SystemView known_a = rhsa != nullptr ? SystemView(*rhsa) : SystemView();
  assemble(a, inf, SystemView(amat), SystemView(amata), rhs != nullptr ? &known : nullptr,
           rhsa != nullptr ? &known_a : nullptr);
}

void factorise_systems(const SeteqnArgs& a, FArray<float, 2>& amat, FArray<float, 2>& amata, FArray<float, 2>& sd,
                       bool element_form) {
  factorise_both(a, SystemView(amat), SystemView(amata), sd, element_form, [&] { amat = FArray<float, 2>(); });
}

}  // namespace seteqn_rows

int lu_threads(int n) {
#ifdef _OPENMP
  // Inside a parallel loop every CPU already has its thread.
  if (omp_in_parallel()) return 1;
#endif
  return std::clamp(n / kUnknownsPerLuThread, 1, services::thread_counts().blas);
}

int lu_factorise(int n, float* a, int* ipiv) { return dense::lu_factor(n, a, n, ipiv, lu_threads(n)); }

void SETEQN(const SeteqnArgs& a) {
  const int n = a.ntot;
  const bool anti = a.isym != 0;
  // The systems are left uninitialised: the assembly writes every element, on the threads that
  // compute the rows, which so take the first touch of their pages too.
  const std::size_t nn = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
  std::unique_ptr<float[]> amat, amata;
  InfluenceRows inf;
  if (!allocated([&] {
        amat.reset(new float[nn]);
        inf.elem_s.resize(n, 12);
        inf.coef_s.resize(n, 12);
        inf.elem_a.resize(n, 12);
        inf.coef_a.resize(n, 12);
      })) {
    msg(a.lis, "ERROR: Insufficient memory for arrays in", " seteqn.");
    STOP_PROGRAM(1);
  }
  if (anti && !allocated([&] { amata.reset(new float[nn]); })) {
    msg(a.lis, "ERROR: Insufficient memory for antisymm.", " data.");
    STOP_PROGRAM(1);
  }
  const SystemView sym(amat.get(), n), antisym(amata.get(), anti ? n : 0);
  const float t0 = cpu_seconds();
  assemble(a, inf, sym, antisym);
  const float t1 = cpu_seconds();
  inf = InfluenceRows{};  // their memory is free for sd
  const float t2 = cpu_seconds();

  FArray<float, 2> sd;
  factorise_both(a, sym, antisym, sd, false, [&] { amat.reset(); });
  const float t3 = cpu_seconds();
  msg(a.lis, "Time spent on matrix setup:         ", t1 - t0);
  msg(a.lis, "Time spent on matrix factorization: ", t3 - t2);
}

}  // namespace kelvo::setup
