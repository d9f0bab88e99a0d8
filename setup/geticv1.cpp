// geticv1 and vquadr2: the influence of one source panel on the collocation points of all
// slots from its twelve panel integrals, computed in double precision in the panel's frame
// (the transposed form of vquadr), and the B-spline values of the nine coefficients that
// live on the panel.
#include <new>

#include "platform/stop.hpp"
#include "setup/influence.hpp"
#include "setup/influence_detail.hpp"

namespace kelvo::setup {

namespace {

// Only ever enlarges, so storage left by a call with a larger N is kept, and elements already
// there are not cleared; the callers write each entry before reading it.
template <class V>
void grow(V& v, std::size_t n) {
  if (v.size() < n) v.resize(n);
}

// Evaluation step: classify the slots by the source panel's area and fill every row.
void vquadr2_eval(int n, const double* lx, const double* ly, const double* lz, const InfluenceGrid& g, int N,
                  FArray<float, 2>& out) {
  InfluenceScratch& st = influence_scratch();
  const double A = static_cast<double>((*g.panel_moments)(1, n));
  // The tolerance scales with panel size: moment 1 is the area, so its square root is a length.
  const double eps = static_cast<double>(1e-6f) * static_cast<double>(std::sqrt((*g.panel_moments)(1, n)));
  double xi[4], eta[4], d[4], mom[15];
  for (int c = 0; c < 4; ++c) {
    xi[c] = (*g.panel_corner_xi)(c + 1, n);
    eta[c] = (*g.panel_corner_eta)(c + 1, n);
    d[c] = (*g.panel_side_length)(c + 1, n);
  }
  for (int m = 0; m < 15; ++m) mom[m] = (*g.panel_moments)(m + 1, n);
  auto M = [&mom](int p, int q) { return mom[detail::moment_index(p, q)]; };
  int nn = 0, nm = 0, nf = 0;
  int* nl = st.near_list.data();
  int* ml = st.mid_list.data();
  int* fl = st.far_list.data();
  // Every slot gets either a zero row or a place in exactly one list. The limits compare squared
  // distance with area: for A = 4, r2 below 160 is near, from 160 up to but excluding 600 is
  // middle, and 600 or more is far. Each list has room for N entries, so all slots may fall into
  // one class.
  for (int k = 1; k <= N; ++k) {
    if ((*g.indom)(k) == 0) {
      for (int c = 1; c <= 12; ++c) out(k, c) = 0.0f;
      continue;
    }
    const int i = k - 1;
    const double r2 = lx[i] * lx[i] + ly[i] * ly[i] + lz[i] * lz[i];
    if (r2 < 40.0 * A)
      nl[nn++] = i;
    else if (r2 < 150.0 * A)
      ml[nm++] = i;
    else
      fl[nf++] = i;
  }
  double res[12];
  for (int l = 0; l < nn; ++l) {
    const int i = nl[l];
    detail::near_integrals<double>(lx[i], ly[i], lz[i], xi, eta, d, eps, false, res);
    for (int c = 0; c < 12; ++c) out(i + 1, c + 1) = static_cast<float>(res[c]);
  }
  for (int l = 0; l < nm; ++l) {
    const int i = ml[l];
    detail::mid_series<double>(lx[i], ly[i], lz[i], M, res);
    for (int c = 0; c < 12; ++c) out(i + 1, c + 1) = static_cast<float>(res[c]);
  }
  for (int l = 0; l < nf; ++l) {
    const int i = fl[l];
    detail::far_series<double>(lx[i], ly[i], lz[i], M, res);
    for (int c = 0; c < 12; ++c) out(i + 1, c + 1) = static_cast<float>(res[c]);
  }
}

}  // namespace

// The panel stays fixed while the points move, so symmetry and sea bottom are applied to the
// collocation point, not the panel. The sign of sm only selects the y reflection; its magnitude is
// the slot. With N below 1, out is left untouched.
void vquadr2(int lis, int sm, int N, const InfluenceGrid& g, FArray<float, 2>& out, float depth) {
  InfluenceScratch& st = influence_scratch();
  const std::size_t sz = N > 0 ? static_cast<std::size_t>(N) : 0;
  try {
    grow(st.dlx, sz);
    grow(st.dly, sz);
    grow(st.dlz, sz);
    grow(st.near_list, sz);
    grow(st.mid_list, sz);
    grow(st.far_list, sz);
  } catch (const std::bad_alloc&) {
    detail::stop_with_lines(lis, "ERROR: Insufficient memory for arrays in vquadr.");
  }
  if (N < 1) return;
  const int n = sm < 0 ? -sm : sm;
  const float cx = (*g.xct)(1, n), cy = (*g.xct)(2, n), cz = (*g.xct)(3, n);
  double T[9];
  for (int e = 0; e < 9; ++e) T[e] = (*g.panel_frame)(e + 1, n);
  const FArray<float, 2>& xct = *g.xct;
  double* lx = st.dlx.data();
  double* ly = st.dly.data();
  double* lz = st.dlz.data();
  for (int k = 1; k <= N; ++k) {
    float px = xct(1, k), py = xct(2, k), pz = xct(3, k);
    if (sm < 0) py = -py;
    // Reflects about the plane z = -depth: with depth 10, z = -3 becomes 3 - 20 = -17. A depth of
    // zero or less leaves the point where it is.
    if (depth > 0.0f) pz = -pz - 2.0f * depth;
    const double dx = px - cx, dy = py - cy, dz = pz - cz;
    // T is stored column by column, so a row of the rotation takes every third entry.
    lx[k - 1] = T[0] * dx + T[3] * dy + T[6] * dz;
    ly[k - 1] = T[1] * dx + T[4] * dy + T[7] * dz;
    lz[k - 1] = T[2] * dx + T[5] * dy + T[8] * dz;
  }
  vquadr2_eval(n, lx, ly, lz, g, N, out);
}

// B2 has two roles: with isym = 1 it first holds the mirror integrals, and only after they are
// merged into B1 and B3 does it receive the 18 result columns. Panel m needs nonzero h, o and g,
// which are divisors below. Without symmetry B3 and B4 are not touched.
void geticv1(int lis, int isym, int m, int npatch, int N, FArray<float, 2>& B1, FArray<float, 2>& B2,
             FArray<float, 2>& B3, FArray<float, 2>& B4, const int ispline[3], const float W[9], float depth) {
  const InfluenceGrid& g = *influence_state.grid;
  vquadr2(lis, m, N, g, B1, depth);
  if (isym == 1) {
    vquadr2(lis, -m, N, g, B2, depth);
    for (int col = 1; col <= 12; ++col)
      for (int k = 1; k <= N; ++k) {
        // The difference must come first, because the next statement overwrites the direct values
        // in B1.
        B3(k, col) = B1(k, col) - B2(k, col);
        B1(k, col) = B1(k, col) + B2(k, col);
      }
  }
  const double h = (*g.panel_len_u)(m), o = (*g.panel_len_v)(m), s = (*g.panel_shear)(m), gc = (*g.panel_cos)(m);
  // weights of the positions seen from the panel: position 1 is the coefficient behind it
  constexpr double w[3] = {1, 6, 1}, dd[3] = {-4, 0, 4}, qq[3] = {4, -8, 4};
  // Turns one row of integrals into nine source values (columns 1-9) and nine dipole values
  // (10-18). For example, i = 2, j = 1 of the dipole gives c = 5 and column 15.
  auto sums = [&](const FArray<float, 2>& in, int k, FArray<float, 2>& outp) {
    for (int kernel = 0; kernel < 2; ++kernel) {
      const int c0 = 1 + 6 * kernel;
      const double I = in(k, c0), Ixi = in(k, c0 + 1), Ieta = in(k, c0 + 2);
      const double Ixixi = in(k, c0 + 3), Ietaeta = in(k, c0 + 4), Ixieta = in(k, c0 + 5);
      // These follow from u = (xi + s eta) / h and v = eta / (g o); the second-order moments below
      // are the expanded squares and product of the same two expressions.
      const double Iu = (Ixi + s * Ieta) / h, Iv = Ieta / (gc * o);
      const double Iuu = (Ixixi + 2 * s * Ixieta + s * s * Ietaeta) / (h * h);
      const double Ivv = Ietaeta / ((gc * o) * (gc * o));
      const double Iuv = (Ixieta + s * Ietaeta) / (h * gc * o);
      for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
          const int c = i + 3 * j;
          double v = 0;
          if (ispline[0] == 1) v += static_cast<double>(W[c]) * I;
          // Per direction the weights are the coefficients of (1 - 2u)^2, 6 - 8u^2 and (1 + 2u)^2,
          // which sum to 8. Terms of their product above second order are left out.
          if (ispline[1] == 1) v += dd[i] * w[j] * Iu + w[i] * dd[j] * Iv;
          if (ispline[2] == 1) v += qq[i] * w[j] * Iuu + w[i] * qq[j] * Ivv + dd[i] * dd[j] * Iuv;
          outp(k, c + 1 + 9 * kernel) = static_cast<float>(v);
        }
    }
  };
  int k = 0;
  for (int ip = 1; ip <= npatch; ++ip) {
    const int np = (*g.NP1)(ip) * (*g.NP2)(ip);
    for (int l = 0; l < np && k < N; ++l) {
      ++k;
      if ((*g.indom)(k) == 0) {
        // Clears all 18 columns because the mirror pass fills at most the first 12, and without
        // symmetry nothing in this row has been written yet.
        for (int c = 1; c <= 18; ++c) B2(k, c) = 0.0f;
        if (isym == 1)
          for (int c = 1; c <= 18; ++c) B4(k, c) = 0.0f;
        continue;
      }
      sums(B1, k, B2);
      if (isym == 1) sums(B3, k, B4);
    }
  }
}

}  // namespace kelvo::setup
