// Two-dimensional B-spline filters: creation by least squares (LAPACK sgels), the filter file,
// application and release.
#include "panel_model/bspline_filter.hpp"

#include <array>
#include <climits>
#include <cmath>
#include <cstddef>
#include <new>
#include <optional>
#include <string>

#include "panel_model/detail.hpp"
#include "platform/fio.hpp"
#include "platform/lapack.hpp"
#include "platform/stop.hpp"


namespace kelvo::panel_model {


namespace {

// One message line: a label and, where the line carries one, its value.
struct Line {
  // Printed as it stands; with a value present the number goes to the same listing call as its
  // label.
  std::string label;
  std::optional<int> value;
};

// Writes the lines of a failure in the wording of the program and stops the run. now: the
// solver's lines; setup: the set-up program's lines after the bracketed routine name.
[[noreturn]] void fail(int lu, FilterWording wording, const char* routine, const std::vector<Line>& now,
                       const std::vector<Line>& setup) {
  // The wording picks one of the two line lists. The set-up wording also puts the bracketed
  // routine name in front, so the setup lists leave that name out while the solver lists carry it
  // in their first line.
  const bool old = wording == FilterWording::setup;
  if (old) (void)detail::list_line(lu, std::string("[") + routine + "]");
  for (const Line& l : old ? setup : now) {
    if (l.value) {
      (void)detail::list_line(lu, l.label, *l.value);
    } else {
      (void)detail::list_line(lu, l.label);
    }
  }
  STOP_PROGRAM(0);
}

// Cuts trailing blanks, as blank-padded file names carry them; leading and inner blanks stay. A
// name of blanks alone has no last non-blank character and becomes the empty string.
std::string trimmed(std::string_view s) {
  const auto end = s.find_last_not_of(' ');
  return std::string(end == std::string_view::npos ? std::string_view{} : s.substr(0, end + 1));
}

// The table is indexed by h itself, so entries 0 and 1 stay empty vectors.
std::array<std::vector<float>, 11> make_weights() {
  std::array<std::vector<float>, 11> t;
  for (int h = 2; h <= 10; ++h) {
    // coefficients of (1 + z + ... + z^(h-1))^3
    std::vector<long> c(1, 1);
    // Each pass multiplies the polynomial by 1 + z + ... + z^(h-1) and lengthens it by h - 1,
    // giving 3h - 2 coefficients after three passes. For h = 2 they are 1, 3, 3, 1, and the
    // division by 4 makes the weights 0.25, 0.75, 0.75, 0.25.
    for (int power = 0; power < 3; ++power) {
      std::vector<long> next(c.size() + h - 1, 0);
      for (std::size_t i = 0; i < c.size(); ++i)
        for (int j = 0; j < h; ++j) next[i + j] += c[i];
      c = next;
    }
    for (long v : c) t[h].push_back(static_cast<float>(v) / static_cast<float>(h * h));
  }
  return t;
}

// w_h(k), 0 outside 1..3h-2.
float weight(const std::vector<float>& w, int k) {
  // k counts from 1 while the vector counts from 0. The zero outside the range lets the caller run
  // over the whole fine grid without working out where a coarse spline begins and ends.
  return k >= 1 && k <= static_cast<int>(w.size()) ? w[k - 1] : 0.0f;
}

// n is the order of the matrix, not a number of bytes or elements.
[[noreturn]] void fail_alloc(int lu, FilterWording wording, const char* routine, int n) {
  fail(lu, wording, routine,
       {{std::string("ERROR: Error detected in '") + routine + "'", {}},
        {"Not able to allocate space for matrix", {}},
        {"Size = ", n}},
       {{"ERROR: Not able to allocate space for matrix, size = ", n}});
}

// Serves both the test on the sheet size before the allocations and the running count of kept
// entries in the sparse form.
[[noreturn]] void fail_count(int lu, FilterWording wording, const char* routine, int np1, int np2) {
  const std::string size = std::to_string(np1) + " x " + std::to_string(np2);
  fail(lu, wording, routine,
       {{std::string("ERROR: Error detected in '") + routine + "'", {}},
        {"The filter of a sheet of " + size + " splines has more entries than the filter file can count", {}},
        {"Largest count = ", INT_MAX}},
       {{"ERROR: The filter of a sheet of " + size + " splines has more entries than the filter file can count", {}}});
}

[[noreturn]] void fail_ityp(int lu, FilterWording wording, const char* routine, int ityp) {
  fail(lu, wording, routine, {{std::string("ERROR: Error detected in '") + routine + "'", {}}, {"Unknown ityp: ", ityp}},
       {{"ERROR: Unknown ityp: ", ityp}});
}

}  // namespace

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid. An h outside 2..10 gives an empty vector, for which weight() returns 0 at every k.
const std::vector<float>& bspline_refinement_weights(int h) {
  static const std::array<std::vector<float>, 11> table = make_weights();
  static const std::vector<float> none;
  return h >= 2 && h <= 10 ? table[h] : none;
}

void create_bspline_filter_2D(int lu, int h1, int h2, int np1, int np2, float eps, BsplineFilter& fmat,
                              FilterWording wording) {
  static constexpr const char* R = "create_bspline_filter_2D";
  for (int h : {h1, h2}) {
    if (h < 2 || h > 10)
      fail(lu, wording, R,
           {{"ERROR: detected in 'create_bspline_filter_2D'", {}},
            {"The requested filter is not implemented", {}},
            {"hfac = ", h}},
           {{"ERROR: The requested filter is not implemented, hfac=", h}});
  }
  // The filter file counts the entries of a filter in one 4-byte integer: the dense form holds
  // N * N of them, so a sheet whose dense filter that count cannot hold is refused before any
  // allocation (the sparse form counts only the entries it keeps, checked as they are kept).
  const long long n_splines = static_cast<long long>(np1) * np2;
  // The order of the tests matters: n_splines is known to fit an int before it is squared, so the
  // square fits a long long. In the dense form the largest N that passes is 46340, whose square is
  // 2147395600.
  if (np1 < 1 || np2 < 1 || n_splines > INT_MAX || (eps < 0.0f && n_splines * n_splines > INT_MAX))
    fail_count(lu, wording, R, np1, np2);
  // A direction with np coefficients has np - 2 quadratic elements. They are divided by h, rounded
  // up, and 2 is added to get coarse coefficients again. For np1 = 10 and h1 = 2 this is 9 / 2 + 2
  // = 6, that is 4 coarse elements for 8 fine ones.
  const int nc1 = (np1 + h1 - 3) / h1 + 2, nc2 = (np2 + h2 - 3) / h2 + 2;
  const int N = np1 * np2, Nc = nc1 * nc2;
  const auto& w1 = bspline_refinement_weights(h1);
  const auto& w2 = bspline_refinement_weights(h2);

  // prolongation A (N x Nc): column J holds the fine coefficients of coarse B-spline (J1, J2)
  std::vector<float> a, b, work, a_keep, x;
  try {
    // The cast comes first so that the product is formed in size_t; N * Nc in int could overflow
    // for a large sparse-form sheet.
    a.assign(static_cast<std::size_t>(N) * Nc, 0.0f);
    b.assign(static_cast<std::size_t>(N) * N, 0.0f);
    work.assign(static_cast<std::size_t>(2) * N, 0.0f);
  } catch (const std::bad_alloc&) {
    fail_alloc(lu, wording, R, N);
  }
  auto A = [&](int I, int J) -> float& { return a[static_cast<std::size_t>(J - 1) * N + (I - 1)]; };
  for (int J2 = 1; J2 <= nc2; ++J2)
    for (int J1 = 1; J1 <= nc1; ++J1) {
      const int J = J1 + (J2 - 1) * nc1;
      for (int I2 = 1; I2 <= np2; ++I2) {
        // The offset places coarse spline J2 over its 3h2 - 2 fine splines. With h2 = 2, J2 = 2
        // gives k = I2 and covers fine splines 1 to 4, whereas J2 = 1 gives k = I2 + 2, so just
        // its last two weights, 0.75 and 0.25, fall on the sheet. At fine spline 1 the two add up
        // to 0.75 + 0.25 = 1.
        const float wb = weight(w2, I2 - h2 * J2 + 3 * h2 - 2);
        if (wb == 0.0f) continue;
        for (int I1 = 1; I1 <= np1; ++I1) A(I1 + (I2 - 1) * np1, J) = weight(w1, I1 - h1 * J1 + 3 * h1 - 2) * wb;
      }
    }
  // With the identity as right side, column l of the solution is the least-squares fit to unit
  // vector l, so the N solutions together form the pseudo-inverse of A.
  for (int i = 0; i < N; ++i) b[static_cast<std::size_t>(i) * N + i] = 1.0f;
  a_keep = a;  // the solve overwrites A

  // X = A+ in the first Nc rows of B
  const char trans = 'N';
  // sgels needs at least min(N, Nc) plus the larger of that and the number of right sides, here N;
  // 2N covers this for any Nc.
  const int lwork = 2 * N;
  int info = 0;
  // The last argument is the length of the character argument trans, which Fortran compilers pass
  // by value at the end.
  sgels_(&trans, &N, &Nc, &N, a.data(), &N, b.data(), &N, work.data(), &lwork, &info, 1);
  if (info != 0)
    fail(lu, wording, R,
         {{"ERROR: Error detected in 'create_bspline_filter_2D'", {}},
          {"Bad output from Lapack routine 'sgels'", {}},
          {"info = ", info}},
         {{"ERROR: Bad output from Lapack routine 'sgels', info=", info}});
  // Copies the solution out of B, whose columns are N apart, into columns Nc apart, so that the
  // much larger B can be released before F is stored.
  x.assign(static_cast<std::size_t>(Nc) * N, 0.0f);
  for (int l = 0; l < N; ++l)
    for (int k = 0; k < Nc; ++k) x[static_cast<std::size_t>(l) * Nc + k] = b[static_cast<std::size_t>(l) * N + k];
  // Swapping with an empty temporary gives the memory back; clear() would keep the capacity.
  std::vector<float>().swap(a);
  std::vector<float>().swap(b);
  std::vector<float>().swap(work);

  // F = A X, one column at a time, summed over k in order in single precision; the column is
  // stored in the chosen form as soon as it is complete, so F is never held twice
  fmat.n = N;
  // An eps of exactly 0 selects the sparse form and drops just the entries that are zero.
  fmat.ityp = eps < 0.0f ? 1 : 2;
  if (fmat.ityp == 1) {
    // Cannot overflow, as the dense form was refused above when N * N exceeds INT_MAX.
    fmat.nnz = N * N;
    try {
      fmat.f.resize(N, N);
    } catch (const std::bad_alloc&) {
      fail_alloc(lu, wording, R, N);
    }
  } else {
    fmat.nnz = 0;
    // Entries are appended below, so a filter object that is used again must start with empty
    // lists.
    fmat.idx.clear();
    fmat.jdx.clear();
    fmat.val.clear();
  }
  std::vector<float> col(N);
  for (int l = 1; l <= N; ++l) {
    std::fill(col.begin(), col.end(), 0.0f);
    for (int k = 1; k <= Nc; ++k) {
      const float xv = x[static_cast<std::size_t>(l - 1) * Nc + (k - 1)];
      const float* ak = &a_keep[static_cast<std::size_t>(k - 1) * N];
      for (int m = 0; m < N; ++m) col[m] += ak[m] * xv;
    }
    if (fmat.ityp == 1) {
      for (int m = 1; m <= N; ++m) fmat.f(m, l) = col[m - 1];
      continue;
    }
    // F is an orthogonal projection and therefore symmetric, so the rows from the diagonal down
    // are enough; apply_bspline_filter_2D supplies the mirrored half.
    for (int m = l; m <= N; ++m) {
      const float v = col[m - 1];
      // Written as a negated comparison, the test also drops a NaN.
      if (!(std::fabs(v) > eps)) continue;
      if (fmat.nnz == INT_MAX) fail_count(lu, wording, R, np1, np2);
      try {
        fmat.idx.push_back(m);
        fmat.jdx.push_back(l);
        // The sparse apply adds each entry once as (m, l) and once as (l, m), which on the
        // diagonal is the same place. Halving makes the two additions sum to v: 0.8 is stored as
        // 0.4 and applied twice. The threshold above is tested on the full value.
        fmat.val.push_back(m == l ? 0.5f * v : v);
      } catch (const std::bad_alloc&) {
        fail_alloc(lu, wording, R, N);
      }
      ++fmat.nnz;
    }
  }
}

void write_bspline_filter_2D(int lu, int unit, std::string_view filename, BsplineFilter& fmat,
                             FilterWording wording) {
  static constexpr const char* R = "write_bspline_filter_2D";
  const std::string name = trimmed(filename);
  fio::OpenSpec spec;
  spec.file = name;
  spec.status = "REPLACE";
  spec.action = "WRITE";
  spec.form = "UNFORMATTED";
  if (fio::OPEN(unit, spec) != 0)
    fail(lu, wording, R,
         {{"ERROR: Error detected in 'write_bspline_filter_2D'", {}}, {"Not able to open output file: " + name, {}}},
         {{"ERROR: Not able to open output file: " + name, {}}});
  // Closes the unit before the failure lines are written, and returns to the caller just for a
  // status of 0.
  auto check = [&](int ios) {
    if (ios == 0) return;
    (void)fio::CLOSE(unit);
    fail(lu, wording, R, {{"ERROR: Error detected in 'write_bspline_filter_2D'", {}}, {"Not able to write data to unit: ", unit}},
         {{"ERROR: Not able to write data to unit: ", unit}});
  };
  // Each integer is a record of its own, and the reader's size check counts on this layout.
  for (int v : {fmat.ityp, fmat.n, fmat.nnz}) {
    fio::UWriter w(unit);
    w << v;
    check(w.finish());
  }
  if (fmat.ityp == 1) {
    for (int j = 1; j <= fmat.n; ++j) {
      fio::UWriter w(unit);
      // Takes column j as n consecutive floats starting at f(1, j), so it relies on the first
      // index of f running fastest.
      w.bytes(&fmat.f(1, j), sizeof(float) * static_cast<std::size_t>(fmat.n));
      check(w.finish());
    }
  } else if (fmat.ityp == 2) {
    {
      fio::UWriter w(unit);
      // The indices are interleaved, idx then jdx for each entry, in one record; the reader splits
      // them in the same order.
      for (int k = 0; k < fmat.nnz; ++k) w << fmat.idx[k] << fmat.jdx[k];
      check(w.finish());
    }
    fio::UWriter w(unit);
    w << std::span<const float>(fmat.val.data(), static_cast<std::size_t>(fmat.nnz));
    check(w.finish());
  } else {
    (void)fio::CLOSE(unit);
    // An unknown ityp is noticed after the three header records are out, so the file is left with
    // a header and no body.
    fail_ityp(lu, wording, R, fmat.ityp);
  }
  // A failing close counts as a write failure too.
  check(fio::CLOSE(unit));
}

// Loads into a local filter and hands it to fmat as the last step, so fmat is not touched before
// the whole file has been read and checked. Failures stop the run in the solver's wording.
void read_bspline_filter_2D(int lu, int unit, std::string_view filename, BsplineFilter& fmat) {
  static constexpr const char* R = "read_bspline_filter_2D";
  const std::string name = trimmed(filename);
  fio::OpenSpec spec;
  spec.file = name;
  spec.status = "OLD";
  spec.action = "READ";
  spec.form = "UNFORMATTED";
  if (fio::OPEN(unit, spec) != 0)
    fail(lu, FilterWording::solver, R,
         {{"ERROR: Error detected in 'read_bspline_filter_2D'", {}}, {"Not able to open input file: " + name, {}}},
         {{"ERROR: Not able to open input file: " + name, {}}});
  // Ends in fail(), which does not return, so the callers need no return after it.
  auto read_failed = [&]() {
    (void)fio::CLOSE(unit);
    fail(lu, FilterWording::solver, R,
         {{"ERROR: Error detected in 'read_bspline_filter_2D'", {}}, {"Not able to read data from file: " + name, {}}},
         {{"ERROR: Not able to read data from file: " + name, {}}});
  };
  int head[3] = {0, 0, 0};
  for (int& v : head) {
    fio::UReader r(unit);
    r >> v;
    if (r.finish() != 0) read_failed();
  }
  const int ityp = head[0], n = head[1], nnz = head[2];
  if (ityp != 1 && ityp != 2) {
    (void)fio::CLOSE(unit);
    fail_ityp(lu, FilterWording::solver, R, ityp);
  }
  // A header whose sizes the file cannot hold is a file that ends early: found before the
  // arrays are allocated, so that a damaged header never asks for a huge allocation.
  const long long size = fio::INQUIRE_UNIT(unit).size;
  // Each record carries 8 bytes of length markers. The header is 3 * 12 = 36 bytes, a dense column
  // 4n + 8, and the two sparse records 8 nnz + 8 and 4 nnz + 8. A dense n = 3 thus needs 36 + 3 *
  // 20 = 96 bytes, a sparse nnz = 5 needs 36 + 76 = 112.
  const long long body = ityp == 1 ? static_cast<long long>(n) * (4LL * n + 8) : 16LL + 12LL * nnz;
  // A negative file size skips the comparison, and a file longer than needed is accepted.
  if (n < 0 || nnz < 0 || (size >= 0 && 36 + body > size)) read_failed();
  BsplineFilter in;
  in.ityp = ityp;
  in.n = n;
  in.nnz = nnz;
  try {
    if (ityp == 1) {
      in.f.resize(n, n);
    } else {
      in.idx.resize(nnz);
      in.jdx.resize(nnz);
      in.val.resize(nnz);
    }
  } catch (const std::bad_alloc&) {
    (void)fio::CLOSE(unit);
    fail_alloc(lu, FilterWording::solver, R, n);
  }
  if (ityp == 1) {
    for (int j = 1; j <= n; ++j) {
      fio::UReader r(unit);
      r.bytes(&in.f(1, j), sizeof(float) * static_cast<std::size_t>(n));
      if (r.finish() != 0) read_failed();
    }
  } else {
    std::vector<int> pairs(2 * static_cast<std::size_t>(nnz));
    {
      fio::UReader r(unit);
      r >> pairs;
      if (r.finish() != 0) read_failed();
    }
    for (int k = 0; k < nnz; ++k) {
      in.idx[k] = pairs[2 * k];
      in.jdx[k] = pairs[2 * k + 1];
      // an entry outside the matrix would be applied outside the field
      if (in.idx[k] < 1 || in.idx[k] > n || in.jdx[k] < 1 || in.jdx[k] > in.idx[k]) read_failed();
    }
    fio::UReader r(unit);
    r >> in.val;
    if (r.finish() != 0) read_failed();
  }
  (void)fio::CLOSE(unit);
  fmat = std::move(in);
}

void apply_bspline_filter_2D(int lu, const BsplineFilter& fmat, int nspl, float* field) {
  static constexpr const char* R = "apply_bspline_filter_2D";
  if (nspl != fmat.n)
    fail(lu, FilterWording::solver, R,
         {{"ERROR: Error detected in 'apply_bspline_filter_2D'", {}},
          {"Size of filter does not match number of splines", {}},
          {"Number of splines = ", nspl},
          {"Size of filter    = ", fmat.n}},
         {{"ERROR: Size of filter does not match number of splines", {}},
          {"Number of splines = ", nspl},
          {"Size of filter    = ", fmat.n}});
  if (fmat.ityp != 1 && fmat.ityp != 2) fail_ityp(lu, FilterWording::solver, R, fmat.ityp);
  std::vector<float> y;
  try {
    // The result is gathered in y because every output may depend on every input; writing into
    // field directly would feed filtered values into later sums.
    y.assign(static_cast<std::size_t>(nspl), 0.0f);
  } catch (const std::bad_alloc&) {
    fail(lu, FilterWording::solver, R,
         {{"ERROR: Error detected in 'apply_bspline_filter_2D'", {}},
          {"Not able to allocate space for field2", {}},
          {"Requested size = ", nspl}},
         {{"ERROR: Not able to allocate space for field2", {}}, {"Requested size = ", nspl}});
  }
  if (fmat.ityp == 1) {
    // Works column by column, adding column m times the input m, so that f is read in storage
    // order.
    for (int m = 1; m <= fmat.n; ++m) {
      const float xm = field[m - 1];
      const float* fm = &fmat.f(1, m);
      for (int i = 0; i < fmat.n; ++i) y[i] += fm[i] * xm;
    }
  } else {
    for (int k = 0; k < fmat.nnz; ++k) {
      const int i = fmat.idx[k], j = fmat.jdx[k];
      const float v = fmat.val[k];
      // One stored entry serves both triangles: entry (3, 1) adds v * field[0] to y[2] and v *
      // field[2] to y[0].
      y[i - 1] += v * field[j - 1];
      y[j - 1] += v * field[i - 1];
    }
  }
  std::copy(y.begin(), y.end(), field);
}

// Assigning an empty filter releases the arrays and sets ityp to 0, so a second call on the same
// object stops the run.
void destroy_bspline_filter_2D(int lu, BsplineFilter& fmat) {
  if (fmat.ityp != 1 && fmat.ityp != 2) fail_ityp(lu, FilterWording::solver, "destroy_bspline_filter_2D", fmat.ityp);
  fmat = BsplineFilter{};
}

}  // namespace kelvo::panel_model
