// mterms: the m-terms of the wet hull panels by a dense solve of the known-value rows, with
// the check files rmat.txt, compare_FS.txt and compare_B.txt.
#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <new>
#include <string_view>
#include <vector>

#include "platform/file_helpers.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "solver/core/arrays.hpp"
#include "solver/setup/steady_flow.hpp"
#include "solver/setup/steady_flow_detail.hpp"
#include "platform/lapack.hpp"

namespace kelvo::solver {

namespace {

// One set of buffers serves both symmetry problems in turn. n counts the hull unknowns, which are
// solved for, and m the free-surface rows, which enter the check products alone.
struct MtermsWork {
  int n = 0, m = 0;
  // sgetrf overwrites rmat with its factors, so rmat0 keeps the unfactorised matrix for the check
  // in solve_mode.
  std::vector<float> rmat, rmat0, rmat_fs;  // n x n, n x n, m x n, column by column
  std::vector<int> ipiv;
  std::vector<float> rhs;
  std::vector<float> vF, vB;
  int rmat_unit = 0, fs_unit = 0, b_unit = 0;
};

[[noreturn]] void mterms_stop(int lis, std::initializer_list<std::string_view> lines) {
  for (const auto l : lines) steady_line(lis, l);
  STOP_PROGRAM(0);
}

void open_check_file(int lis, int unit, const char* name) {
  fio::OpenSpec spec;
  spec.file = name;
  spec.status = "REPLACE";
  spec.form = "FORMATTED";
  if (fio::OPEN(unit, spec) != 0) {
    steady_line(lis, "ERROR: The check file ", name, " cannot be opened: ", fio::last_iomsg());
    STOP_PROGRAM(0);
  }
}

// rmat, rmat0 and rmat_fs from the known-value rows; the diagonal to rmat.txt.
void assemble(MtermsWork& w, const FArray<float, 2>& rows, const std::vector<int>& b, const std::vector<int>& f) {
  const std::size_t n = static_cast<std::size_t>(w.n), m = static_cast<std::size_t>(w.m);
  // b and f hold unknown numbers that select rows and columns of the full system, while the dense
  // matrices count from 0. With n = 3, row 1 of column 2 is element 1 + 3 * 2 = 7.
  for (std::size_t k = 0; k < n; ++k) {
    for (std::size_t i = 0; i < n; ++i) w.rmat[i + n * k] = rows(b[i], b[k]);
    for (std::size_t l = 0; l < m; ++l) w.rmat_fs[l + m * k] = rows(f[l], b[k]);
  }
  w.rmat0 = w.rmat;
  // A half model assembles twice, so rmat.txt then holds the symmetric diagonal followed by the
  // antisymmetric one.
  for (std::size_t i = 0; i < n; ++i) steady_line(w.rmat_unit, static_cast<int>(i + 1), w.rmat[i + n * i]);
}

// sgetrf of rmat; the status.
int factorise(MtermsWork& w) {
  // LAPACK demands a leading dimension of at least 1 and would report an empty matrix passed with
  // n = 0 as an argument error.
  if (w.n == 0) return 0;
  int info = 0;
  // A positive status means an exactly zero pivot, a negative one a bad argument; mterms stops on
  // either.
  sgetrf_(&w.n, &w.n, w.rmat.data(), &w.n, w.ipiv.data(), &info);
  return info;
}

// Needs the factors and pivots of the matching problem in w. The right-hand side of mode j is
// gathered from the hull unknowns, solved in place and scattered back; entries of mterm for other
// unknowns are not written.
void solve_mode(int lis, const MtermsArrays& ar, MtermsWork& w, int j, const std::vector<int>& b,
                const std::vector<int>& f) {
  auto& mterm = ar.mterm;
  const auto& rhs = ar.mterm_rhs;
  const int n = w.n, m = w.m;
  for (int i = 0; i < n; ++i) w.rhs[i] = rhs(j, b[i]);
  if (n > 0) {
    int info = 0;
    const int one = 1;
    // The last argument is the length of the string "N", which Fortran calling conventions pass
    // separately.
    sgetrs_("N", &n, &one, w.rmat.data(), &n, w.ipiv.data(), w.rhs.data(), &n, &info, 1);
    if (info != 0) {
      steady_line(lis, "ERROR: Error in back substitution in mterms");
      steady_line(lis, "for mode ", j);
      STOP_PROGRAM(0);
    }
  }
  for (int i = 0; i < n; ++i) mterm(j, b[i]) = w.rhs[i];
  // check values: the rows times the stored m-terms, column by column
  std::fill(w.vF.begin(), w.vF.end(), 0.0f);
  std::fill(w.vB.begin(), w.vB.end(), 0.0f);
  for (int k = 0; k < n; ++k) {
    const float x = mterm(j, b[k]);
    // The free-surface rows took no part in the solve, so vF shows how well the m-terms meet
    // equations they were not fitted to, whereas vB should return the right-hand side up to
    // rounding.
    for (int l = 0; l < m; ++l) w.vF[l] += w.rmat_fs[l + static_cast<std::size_t>(m) * k] * x;
    for (int i = 0; i < n; ++i) w.vB[i] += w.rmat0[i + static_cast<std::size_t>(n) * k] * x;
  }
  for (int l = 0; l < m; ++l) steady_line(w.fs_unit, j, l + 1, w.vF[l], rhs(j, f[l]));
  for (int i = 0; i < n; ++i) steady_line(w.b_unit, j, i + 1, w.vB[i], rhs(j, b[i]));
}

}  // namespace

MtermsArrays mterms_arrays(SolverArraysModule& m) {
  return {.bvp_rows = m.bvp_rows, .bvp_rows_asym = m.bvp_rows_asym, .mterm_rhs = m.mterm_rhs,
          .mode_sym_index = m.mode_sym_index, .mode_asym_index = m.mode_asym_index, .mterm = m.mterm};
}

void mterms(const MtermsArgs& a) {
  const MtermsArrays& ar = *a.arrays;
  const int lis = a.lis;
  const std::vector<int>& b = *a.bodpan_index;
  const std::vector<int>& f = *a.fspan_index;
  MtermsWork w;
  w.n = a.nbodpan;
  w.m = a.nfspan;
  // The sizes are widened before they are multiplied: 50000 hull panels give 2.5e9 elements,
  // beyond a 32-bit int.
  const std::size_t n = static_cast<std::size_t>(w.n), m = static_cast<std::size_t>(w.m);
  try {
    w.rmat.assign(n * n, 0.0f);
    w.rhs.assign(n, 0.0f);
    w.ipiv.assign(n, 0);
    w.rmat_fs.assign(m * n, 0.0f);
    // Reserved here so that the copy in assemble finds its storage ready and a shortage of memory
    // shows up inside this try block.
    w.rmat0.reserve(n * n);
    w.vF.assign(m, 0.0f);
    w.vB.assign(n, 0.0f);
  } catch (const std::bad_alloc&) {
    mterms_stop(lis, {"ERROR: Insufficient memory for allocation of arrays in MTERMS"});
  }

  w.rmat_unit = GET_FREE_UNIT();
  open_check_file(lis, w.rmat_unit, "rmat.txt");
  w.fs_unit = GET_FREE_UNIT();
  open_check_file(lis, w.fs_unit, "compare_FS.txt");
  w.b_unit = GET_FREE_UNIT();
  open_check_file(lis, w.b_unit, "compare_B.txt");

  // symmetric problem
  assemble(w, ar.bvp_rows, b, f);
  if (factorise(w) != 0) mterms_stop(lis, {"ERROR: Error decomposing matrix in rmat"});
  for (int k = 1; k <= a.nmot_sym; ++k) solve_mode(lis, ar, w, ar.mode_sym_index(k), b, f);

  // antisymmetric problem of a half model; a full model keeps the symmetric factors
  if (a.isym == 1) {
    // The symmetric modes must be finished by now, because this overwrites the matrices and the
    // next factorisation replaces the pivots.
    assemble(w, ar.bvp_rows_asym, b, f);
    if (factorise(w) != 0)
      mterms_stop(lis, {"ERROR: Error decomposing matrix in rmata", "- antisymmetric part"});
  }
  for (int k = 1; k <= a.nmot_asym; ++k) solve_mode(lis, ar, w, ar.mode_asym_index(k), b, f);

  for (const int u : {w.rmat_unit, w.fs_unit, w.b_unit}) (void)fio::CLOSE(u);
}

}  // namespace kelvo::solver
