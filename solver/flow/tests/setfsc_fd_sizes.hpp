#pragma once
// The band, pivot and difference arrays of the finite-difference free surface sized for the
// model in the grid as the array dimensioning sizes them (nu_max the largest nu of the
// free-surface sheets), for the tests and the benchmark.
#include <algorithm>

#include "panel_model/panel_model.hpp"
#include "solver/core/arrays.hpp"

namespace kelvo::solver::test {

// cmat_kb_shortfall narrows the CMAT band by as many diagonals; the band arrays are set to fill.
inline void size_fd_arrays(int cmat_kb_shortfall = 0, float fill = 0.0f) {
  const auto& g = panel_model::grid;
  int numax = 0, nf = 0;
  for (int s = 1; s <= g.npatch; ++s)
    if (g.KP(s) == 3) {
      numax = std::max(numax, g.NP1(s));
      nf += g.NP1(s) * g.NP2(s);
    }
  SolverArraysModule& m = arrays;
  m.nfstot = nf;
  m.kb_bmat = 2 * numax;
  m.ld_bmat = 6 * numax + 1;
  m.kb_cmat = numax + 1 - cmat_kb_shortfall;
  m.ld_cmat = 3 * numax + 4;
  const int nt = g.ntot;
  for (auto* b : {&m.BMAT, &m.BMAT2}) b->resize(m.ld_bmat, nf);
  m.CMAT.resize(m.ld_cmat, nf);
  for (auto* b : {&m.BMAT, &m.BMAT2, &m.CMAT}) std::fill(b->data(), b->data() + b->size(), fill);
  for (auto* p : {&m.ipiv_bmat, &m.ipiv_bmat2, &m.ipiv_cmat}) p->resize(nf);
  m.fd_along_idx.resize(3, nt);
  m.fd_across_idx.resize(3, nt);
  m.fd_along_w.resize(3, nt);
  m.fd_across_w.resize(3, nt);
  m.fd_metric.resize(2, 2, nt);
}

}  // namespace kelvo::solver::test
