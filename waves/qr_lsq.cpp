// Householder QR with column pivoting (column norms downdated, recomputed when the downdate
// has lost its accuracy), the rank decision and the least-squares solve.
#include "waves/qr_lsq.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>
#include <vector>

#include "platform/fio.hpp"
#include "platform/stop.hpp"

namespace kelvo::waves {

namespace {

// Address of element (i, j) of a column-major matrix, indices from 1.
inline double* at(double* a, int ld, int i, int j) {
  // The indices are widened to ptrdiff_t before the product with ld, so that a large matrix does
  // not overflow int.
  return a + (static_cast<std::ptrdiff_t>(i) - 1) + (static_cast<std::ptrdiff_t>(j) - 1) * ld;
}

// First element for a (possibly negative) increment, as the BLAS take it.
inline std::ptrdiff_t start(int n, int inc) { return inc < 0 ? static_cast<std::ptrdiff_t>(1 - n) * inc : 0; }

void fatal(const char* what) {
  (void)(fio::Writer(6, "(A)") << " ").finish();
  (void)(fio::Writer(6, "(A)") << "DQRLS - Fatal error!").finish();
  (void)(fio::Writer(6, "(A)") << what).finish();
  STOP_PROGRAM(0);
}

}  // namespace

void DAXPY(int n, double da, const double* dx, int incx, double* dy, int incy) {
  // A zero factor returns before dx or dy is read or written, so dy keeps its bits.
  if (n < 1 || da == 0.0) return;
  if (incx == 1 && incy == 1) {
    // The remainder goes first, which leaves a multiple of 4 for the unrolled loop: with n = 10,
    // entries 0 and 1 are done singly, then 2 to 9 in two passes.
    const int r = n % 4;
    for (int i = 0; i < r; ++i) dy[i] += da * dx[i];
    for (int i = r; i < n; i += 4) {
      dy[i] += da * dx[i];
      dy[i + 1] += da * dx[i + 1];
      dy[i + 2] += da * dx[i + 2];
      dy[i + 3] += da * dx[i + 3];
    }
    return;
  }
  // A negative increment walks the array backwards from its far end: n = 4 with incx = -2 visits
  // 6, 4, 2, 0.
  std::ptrdiff_t ix = start(n, incx), iy = start(n, incy);
  for (int i = 0; i < n; ++i, ix += incx, iy += incy) dy[iy] += da * dx[ix];
}

double DDOT(int n, const double* dx, int incx, const double* dy, int incy) {
  double s = 0.0;
  if (n < 1) return s;
  if (incx == 1 && incy == 1) {
    const int r = n % 5;
    for (int i = 0; i < r; ++i) s += dx[i] * dy[i];
    // The five products are added to s from left to right, in the order the plain loop would take.
    for (int i = r; i < n; i += 5)
      s = s + dx[i] * dy[i] + dx[i + 1] * dy[i + 1] + dx[i + 2] * dy[i + 2] + dx[i + 3] * dy[i + 3] +
          dx[i + 4] * dy[i + 4];
    return s;
  }
  std::ptrdiff_t ix = start(n, incx), iy = start(n, incy);
  for (int i = 0; i < n; ++i, ix += incx, iy += incy) s += dx[ix] * dy[iy];
  return s;
}

// Euclidean norm without squaring the raw entries, so large or tiny values neither overflow nor
// vanish. The norm so far is scale * sqrt(ssq), with scale the largest magnitude met. For (3, 4):
// scale 3 and ssq 1, then scale 4 and ssq 1 + 9/16 = 1.5625, giving 4 * 1.25 = 5.
double DNRM2(int n, const double* x, int incx) {
  if (n < 1 || incx < 1) return 0.0;
  if (n == 1) return std::fabs(x[0]);
  double scale = 0.0, ssq = 1.0;
  for (std::ptrdiff_t i = 0; i < static_cast<std::ptrdiff_t>(n) * incx; i += incx) {
    if (x[i] == 0.0) continue;
    const double v = std::fabs(x[i]);
    if (scale < v) {
      ssq = 1.0 + ssq * (scale / v) * (scale / v);
      scale = v;
    } else {
      ssq += (v / scale) * (v / scale);
    }
  }
  return scale * std::sqrt(ssq);
}

void DSCAL(int n, double da, double* dx, int incx) {
  // Unlike DAXPY, DDOT and DSWAP, an increment below 1 does nothing here.
  if (n < 1 || incx < 1) return;
  if (incx == 1) {
    const int r = n % 5;
    for (int i = 0; i < r; ++i) dx[i] *= da;
    for (int i = r; i < n; i += 5) {
      dx[i] *= da;
      dx[i + 1] *= da;
      dx[i + 2] *= da;
      dx[i + 3] *= da;
      dx[i + 4] *= da;
    }
    return;
  }
  for (std::ptrdiff_t i = 0; i < static_cast<std::ptrdiff_t>(n) * incx; i += incx) dx[i] *= da;
}

void DSWAP(int n, double* dx, int incx, double* dy, int incy) {
  if (n < 1) return;
  if (incx == 1 && incy == 1) {
    const int r = n % 3;
    for (int i = 0; i < r; ++i) std::swap(dx[i], dy[i]);
    for (int i = r; i < n; i += 3) {
      std::swap(dx[i], dy[i]);
      std::swap(dx[i + 1], dy[i + 1]);
      std::swap(dx[i + 2], dy[i + 2]);
    }
    return;
  }
  std::ptrdiff_t ix = start(n, incx), iy = start(n, incy);
  for (int i = 0; i < n; ++i, ix += incx, iy += incy) std::swap(dx[ix], dy[iy]);
}

// Overwrites x with R on and above the diagonal and the Householder vectors below it. The leading
// entry of vector l has no room there and goes to qraux(l); 0 in that place means no reflection.
// With job nonzero, jpvt(j) on entry marks column j as initial (> 0), free (0) or final (< 0), and
// on return names the original column now at position j.
void qr_factor(double* x, int ldx, int n, int p, double* qraux, int* jpvt, double* work, int job) {
  auto X = [&](int i, int j) -> double& { return *at(x, ldx, i, j); };
  auto col = [&](int i, int j) { return at(x, ldx, i, j); };
  // Columns pl to pu are free to be pivoted. With job 0 the range stays empty, so neither jpvt nor
  // work is touched.
  int pl = 1, pu = 0;
  if (job != 0) {
    // initial columns to the front, final columns to the back
    for (int j = 1; j <= p; ++j) {
      const bool initial = jpvt[j - 1] > 0, final_col = jpvt[j - 1] < 0;
      // The minus sign keeps a final column marked until the backward pass below. Entry values (0,
      // 1, -1) become (2, 1, -3) here and (2, 1, 3) after that pass, with only position 2 free.
      jpvt[j - 1] = final_col ? -j : j;
      if (initial) {
        if (j != pl) DSWAP(n, col(1, pl), 1, col(1, j), 1);
        jpvt[j - 1] = jpvt[pl - 1];
        jpvt[pl - 1] = j;
        ++pl;
      }
    }
    pu = p;
    for (int j = p; j >= 1; --j) {
      if (jpvt[j - 1] >= 0) continue;
      jpvt[j - 1] = -jpvt[j - 1];
      if (j != pu) {
        DSWAP(n, col(1, pu), 1, col(1, j), 1);
        std::swap(jpvt[pu - 1], jpvt[j - 1]);
      }
      --pu;
    }
  }
  // qraux holds the running norm of each free column, work the norm at its last full computation;
  // their ratio shows how much has been cancelled since.
  for (int j = pl; j <= pu; ++j) {
    qraux[j - 1] = DNRM2(n, col(1, j), 1);
    work[j - 1] = qraux[j - 1];
  }
  const int lup = std::min(n, p);
  for (int l = 1; l <= lup; ++l) {
    if (l >= pl && l < pu) {
      // the first free column of largest norm moves to position l
      double maxnrm = 0.0;
      int maxj = l;
      for (int j = l; j <= pu; ++j)
        if (qraux[j - 1] > maxnrm) {
          maxnrm = qraux[j - 1];
          maxj = j;
        }
      if (maxj != l) {
        DSWAP(n, col(1, l), 1, col(1, maxj), 1);
        // Only the norms of the displaced column need saving, since the slots of position l are
        // not read as norms again.
        qraux[maxj - 1] = qraux[l - 1];
        work[maxj - 1] = work[l - 1];
        std::swap(jpvt[maxj - 1], jpvt[l - 1]);
      }
    }
    qraux[l - 1] = 0.0;
    if (l == n) continue;
    double nrmxl = DNRM2(n - l + 1, col(l, l), 1);
    if (nrmxl == 0.0) continue;
    // Giving the norm the sign of the diagonal makes the scaled diagonal nonnegative, so adding 1
    // below cannot cancel. Column (3, 4) has norm 5, scales to (0.6, 0.8), stores 1.6 as leading
    // entry and -5 as the diagonal of R.
    if (X(l, l) != 0.0) nrmxl = std::copysign(std::fabs(nrmxl), X(l, l));
    DSCAL(n - l + 1, 1.0 / nrmxl, col(l, l), 1);
    X(l, l) = 1.0 + X(l, l);
    for (int j = l + 1; j <= p; ++j) {
      const double t = -DDOT(n - l + 1, col(l, l), 1, col(l, j), 1) / X(l, l);
      DAXPY(n - l + 1, t, col(l, l), 1, col(l, j), 1);
      if (j < pl || j > pu || qraux[j - 1] == 0.0) continue;
      // Row l is now finished, so its entry leaves the column norm: a ratio of 0.6 gives tt0 =
      // 0.64 and a norm 0.8 times the old one. tt rounds to exactly 1 once the remainder is
      // negligible beside the norm in work, and then the norm is computed afresh from the rows
      // below l.
      const double ratio = std::fabs(X(l, j)) / qraux[j - 1];
      const double tt0 = std::max(0.0, 1.0 - ratio * ratio);
      const double q = qraux[j - 1] / work[j - 1];
      const double tt = 1.0 + 0.05 * tt0 * q * q;
      if (tt != 1.0) {
        qraux[j - 1] *= std::sqrt(tt0);
      } else {
        qraux[j - 1] = DNRM2(n - l, col(l + 1, j), 1);
        work[j - 1] = qraux[j - 1];
      }
    }
    qraux[l - 1] = X(l, l);
    X(l, l) = -nrmxl;
  }
}

// Applies the factors of the first k columns. The decimal digits of job select the results: qy,
// qty, b, rsd, xb from the highest down. The last three are built from qty, so asking for one of
// them also fills qty.
void qr_solve(double* x, int ldx, int n, int k, const double* qraux, const double* y, double* qy, double* qty,
              double* b, double* rsd, double* xb, int job, int& info) {
  auto X = [&](int i, int j) -> double& { return *at(x, ldx, i, j); };
  info = 0;
  const bool cqy = job / 10000 != 0, cqty = job % 10000 != 0, cb = (job % 1000) / 100 != 0,
             cr = (job % 100) / 10 != 0, cxb = job % 10 != 0;
  const int ju = std::min(k, n - 1);
  if (ju == 0) {
    if (cqy) qy[0] = y[0];
    if (cqty) qty[0] = y[0];
    if (cxb) xb[0] = y[0];
    if (cb) {
      if (X(1, 1) == 0.0)
        info = 1;
      else
        b[0] = y[0] / X(1, 1);
    }
    if (cr) rsd[0] = 0.0;
    return;
  }
  // one Householder transformation of column j applied to v(j .. n)
  auto reflect = [&](int j, double* v) {
    // The diagonal belongs to R, so the vector's leading entry is put there only for the product
    // and R is restored afterwards. x is therefore written during a solve, and concurrent solves
    // cannot share it.
    const double keep = X(j, j);
    X(j, j) = qraux[j - 1];
    const double t = -DDOT(n - j + 1, &X(j, j), 1, v + (j - 1), 1) / X(j, j);
    DAXPY(n - j + 1, t, &X(j, j), 1, v + (j - 1), 1);
    X(j, j) = keep;
  };
  if (cqy && qy != y) std::copy(y, y + n, qy);
  if (cqty && qty != y) std::copy(y, y + n, qty);
  if (cqy)
    for (int j = ju; j >= 1; --j)
      if (qraux[j - 1] != 0.0) reflect(j, qy);
  if (cqty)
    for (int j = 1; j <= ju; ++j)
      if (qraux[j - 1] != 0.0) reflect(j, qty);
  // The copies to b and xb must come before the residual is prepared: rsd may be the same array as
  // qty, and its first k entries are zeroed below.
  if (cb && b != qty) std::copy(qty, qty + k, b);
  if (cxb && xb != qty) std::copy(qty, qty + k, xb);
  if (cr && k < n && rsd != qty) std::copy(qty + k, qty + n, rsd + k);
  if (cxb) std::fill(xb + k, xb + n, 0.0);
  if (cr) std::fill(rsd, rsd + k, 0.0);
  if (cb) {
    // Back substitution by columns, from the last unknown up. A zero diagonal stops it with info =
    // j, leaving b(1 .. j) unsolved.
    for (int j = k; j >= 1; --j) {
      if (X(j, j) == 0.0) {
        info = j;
        break;
      }
      b[j - 1] /= X(j, j);
      if (j != 1) DAXPY(j - 1, -b[j - 1], &X(1, j), 1, b, 1);
    }
  }
  // Q times the tail of qty is the residual and Q times its head is the fit, hence the reflections
  // in reverse order.
  if (cr || cxb)
    for (int j = ju; j >= 1; --j) {
      if (qraux[j - 1] == 0.0) continue;
      if (cr) reflect(j, rsd);
      if (cxb) reflect(j, xb);
    }
}

void qr_rank(double* a, int lda, int m, int n, double tol, int& kr, int* jpvt, double* qraux, double* work) {
  // Zeros make each column free to pivot.
  std::fill(jpvt, jpvt + n, 0);
  qr_factor(a, lda, m, n, qraux, jpvt, work, 1);
  kr = 0;
  const int k = std::min(m, n);
  for (int j = 1; j <= k; ++j) {
    // Pivoting puts the dominant column first, so the first diagonal is the yardstick. Diagonals
    // 5, 2, 1e-20 with tol 1e-16 give kr = 2; a zero matrix gives 0, as 0 <= 0 holds.
    if (std::fabs(*at(a, lda, j, j)) <= tol * std::fabs(*at(a, lda, 1, 1))) return;
    kr = j;
  }
}

void qr_lsq_solve(double* a, int lda, int m, int n, int kr, const double* b, double* x, double* rsd, int* jpvt,
                  const double* qraux) {
  if (kr != 0) {
    int info = 0;
    // Job 110 asks for b and rsd, so rsd serves first as qty and then as the residual.
    qr_solve(a, lda, m, kr, qraux, b, rsd, rsd, x, rsd, rsd, 110, info);
  }
  // A negative entry marks a position whose cycle has not been followed yet. For jpvt (3, 1, 2), x
  // holds unknowns 3, 1, 2; swapping x1 with x3, then x1 with x2, puts them in order. Each sign is
  // turned back on the way, so jpvt ends unchanged.
  for (int j = 0; j < n; ++j) jpvt[j] = -jpvt[j];
  // Columns beyond the rank take no part in the solution.
  for (int j = kr; j < n; ++j) x[j] = 0.0;
  // undo the pivoting by following its cycles
  for (int j = 1; j <= n; ++j) {
    if (jpvt[j - 1] > 0) continue;
    int k = -jpvt[j - 1];
    jpvt[j - 1] = k;
    while (k != j) {
      std::swap(x[j - 1], x[k - 1]);
      jpvt[k - 1] = -jpvt[k - 1];
      k = jpvt[k - 1];
    }
  }
}

void DQRLS(double* a, int lda, int m, int n, double tol, int& kr, const double* b, double* x, double* rsd, int* jpvt,
           double* qraux, double* work, int itask, int& ind) {
  if (lda < m) fatal("  LDA < M.");
  if (n <= 0) fatal("  N <= 0.");
  if (itask < 1) fatal("  ITASK < 1.");
  ind = 0;
  // A larger itask skips the factorization and reuses a, kr, jpvt and qraux from an earlier call,
  // for another right-hand side.
  if (itask == 1) qr_rank(a, lda, m, n, tol, kr, jpvt, qraux, work);
  qr_lsq_solve(a, lda, m, n, kr, b, x, rsd, jpvt, qraux);
}

void lsq_solve(int m, int n, const double* a, const double* b, double* x) {
  // Negative sizes are clamped before the cast, which would turn them into huge counts.
  const std::size_t count = static_cast<std::size_t>(std::max(m, 0)) * static_cast<std::size_t>(std::max(n, 0));
  // The factorization overwrites its matrix, so it works on a copy and the caller's a stays
  // intact.
  std::vector<double> a_qr(a, a + count), qraux(std::max(n, 1)), work(std::max(n, 1)), rsd(std::max(m, 1));
  std::vector<int> jpvt(std::max(n, 1));
  double amax = -std::numeric_limits<double>::max();
  for (const double v : a_qr) amax = std::max(amax, std::fabs(v));
  const double tol = 2.220446049250313e-16 / amax;
  int kr = 0, ind = 0;
  DQRLS(a_qr.data(), m, m, n, tol, kr, b, x, rsd.data(), jpvt.data(), qraux.data(), work.data(), 1, ind);
}

}  // namespace kelvo::waves
