// Panel velocities and potential rates of a pass, spline and finite-difference variants.
#include "solver/flow/wvpr.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "panel_model/sheet_kinds.hpp"
#include "platform/team.hpp"
#include "solver/core/messages.hpp"

namespace kelvo::solver {

namespace {

constexpr int kTermSym = 4, kTermAsym = 5;

float g_at(const FArray<float, 2>& G, int r, int c, int e) { return G(panel_model::m33(r, c), e); }

// dphi/dt at entry e from the collocation-point potentials.
float potential_rate(const WvprArgs& a, const FArray<float, 2>& phi, int e) {
  if (a.L == 1) return phi(4, e) / a.dt;
  if (a.ifilter == 1) return (phi(4, e) - phi(3, e)) / a.dt;
  return (3.0f * phi(5, e) - 4.0f * phi(4, e) + phi(3, e)) / (2.0f * a.dt);
}

// Values 1-4 of the body panel n and of its mirror.
void write_records(WvprArgs& a, bool antisym, int n, const float v[3], float dr) {
  const int term = antisym ? kTermAsym : kTermSym;
  a.pterm(1, n, term) = v[0];
  a.pterm(2, n, term) = v[1];
  a.pterm(3, n, term) = v[2];
  a.pterm(4, n, term) = dr;
  if (a.isym != 1 && !antisym) return;
  // the mirror image of the field: y negated for the symmetric part; the antisymmetric part
  // changes sign as a whole, which leaves its y component and negates the rest
  const int m = n + a.nb;
  const float s = antisym ? -1.0f : 1.0f;
  a.pterm(1, m, term) = s * v[0];
  a.pterm(2, m, term) = -s * v[1];
  a.pterm(3, m, term) = s * v[2];
  a.pterm(4, m, term) = s * dr;
}

void panel_record(WvprArgs& a, const WvprProblem& p, bool antisym, int e, int& n) {
  const float v[3] = {p.POT_HISTORY(a.L + 3, 1, e), p.POT_HISTORY(a.L + 3, 2, e), p.POT_HISTORY(a.L + 3, 3, e)};
  const float dr = potential_rate(a, p.phi_hist, e) - a.fvx(e) * v[0] - a.fvy(e) * v[1];
  write_records(a, antisym, ++n, v, dr);
}

// The velocity of entry e (of a body sheet when body) at the pass level, and for a body entry
// its panel record n + 1.
[[gnu::always_inline]] inline void spline_entry(WvprArgs& a, const WvprProblem& p, bool antisym, bool body, int e, int n) {
  // pass level L + 1 on body sheets, level 2 on the free surface (levels 3:5 hold 1:3)
  const int lev = (body ? a.L + 1 : 2) + 2;
  auto q = [&](int i, int j) { return p.bvp_hist_a(lev, a.stencil(i + 3 * (j - 1), e)); };
  const float du =
      -4.0f * q(1, 1) + 4.0f * q(3, 1) - 24.0f * q(1, 2) + 24.0f * q(3, 2) - 4.0f * q(1, 3) + 4.0f * q(3, 3);
  const float dv =
      -4.0f * q(1, 1) - 24.0f * q(2, 1) - 4.0f * q(3, 1) + 4.0f * q(1, 3) + 24.0f * q(2, 3) + 4.0f * q(3, 3);
  const float vn = p.bvp_hist_b(lev, e);
  const auto& G = a.grad_map;
  if (body) {
    for (int r = 1; r <= 3; ++r)
      p.POT_HISTORY(a.L + 3, r, e) = g_at(G, r, 1, e) * du + g_at(G, r, 2, e) * dv + g_at(G, r, 3, e) * vn;
    panel_record(a, p, antisym, e, n);
  } else {
    for (int r = 1; r <= 2; ++r) p.POT_HISTORY(a.L + 3, r, e) = g_at(G, r, 1, e) * du + g_at(G, r, 2, e) * dv;
    p.POT_HISTORY(a.L + 3, 3, e) = vn;
  }
}

// f(first, last, body) for the free-surface and wet body sheets in their order: the sheet's
// entries first .. last, and whether it is a body sheet.
template <class F>
void for_each_spline_sheet(const SheetTables& s, F&& f) {
  int e0 = 0;
  for (int sh = 1; sh <= s.nsheet; ++sh) {
    const int nent = s.nc1(sh) * s.nc2(sh);
    const int type = s.type(sh);
    const bool body = type == panel_model::kHullSheet && s.wet(sh) != 0;
    if (body || type == panel_model::kFreeSurfaceSheet) f(e0 + 1, e0 + nent, body);
    e0 += nent;
  }
}

// A block of the entries of one sheet for the pieces of the spline variant: entries first ..
// last (those of entry flag 0 left out when taken) and the panel records n of the body entries
// before it.
struct SplineBlock {
  int first, last, n;
  bool body;
};

// Both problems, one after the other; on the stage's team their entries side by side (every
// entry writes only its own history and panel records, and the two problems write apart), in
// blocks of consecutive entries of a sheet that the pieces take from a shared count.
void spline_problems(WvprArgs& a) {
  constexpr long kEntriesToShare = 512;
  constexpr int kBlock = 256;
  const int threads = a.ntot >= kEntriesToShare ? team::available(team::stage_threads()) : 1;
  // the blocks in the order of the sheets, each body block with the body entries before it (one
  // thread takes them in that order)
  const SheetTables& s = a.sheets;
  std::vector<SplineBlock> blocks;
  int n = 0;
  for_each_spline_sheet(s, [&](int first, int last, bool body) {
    for (int b = first; b <= last; b += kBlock) {
      const SplineBlock k{b, std::min(b + kBlock - 1, last), n, body};
      if (body)
        for (int e = k.first; e <= k.last; ++e) n += s.entry_flag(e) != 0 ? 1 : 0;
      blocks.push_back(k);
    }
  });
  // the symmetric problem's blocks, then the antisymmetric one's
  const long count = static_cast<long>(blocks.size());
  team::for_each(threads, a.isym != 0 ? 2 * count : count, 2, 1, [&](long i) {
    const bool antisym = i >= count;
    const SplineBlock& k = blocks[static_cast<std::size_t>(antisym ? i - count : i)];
    const WvprProblem& p = antisym ? a.asym : a.sym;
    int records = k.n;
    for (int e = k.first; e <= k.last; ++e) {
      if (s.entry_flag(e) == 0) continue;
      spline_entry(a, p, antisym, k.body, e, records);
      if (k.body) ++records;
    }
  });
}

void fd_problem(WvprArgs& a, const WvprProblem& p, bool antisym) {
  const SheetTables& s = a.sheets;
  // the potentials of the level and the normal velocities of the pass level, body sheets only
  std::vector<float> f(static_cast<std::size_t>(a.ntot) + 1), vn(static_cast<std::size_t>(a.ntot) + 1);
  int e0 = 0;
  for (int sh = 1; sh <= s.nsheet; ++sh) {
    const int nent = s.nc1(sh) * s.nc2(sh);
    if (s.type(sh) == panel_model::kHullSheet) {
      for (int e = e0 + 1; e <= e0 + nent; ++e) {
        f[e] = p.phi_hist(a.L + 3, e);
        vn[e] = p.bvp_hist_b(a.L + 3, e);
      }
    }
    e0 += nent;
  }
  e0 = 0;
  for (int sh = 1; sh <= s.nsheet; ++sh) {
    const int nc1 = s.nc1(sh), nc2 = s.nc2(sh), nent = nc1 * nc2;
    if (s.type(sh) == panel_model::kHullSheet) {
      auto fv = [&](int r, int c) { return f[e0 + c + (r - 1) * nc1]; };
      for (int r = 2; r <= nc2 - 1; ++r) {
        for (int c = 2; c <= nc1 - 1; ++c) {
          const int e = e0 + c + (r - 1) * nc1;
          float gs, gr;
          if (c == 2)
            gs = (-3.0f * fv(r, 2) + 4.0f * fv(r, 3) - fv(r, 4)) / 2.0f;
          else if (c == nc1 - 1)
            gs = (fv(r, c - 2) - 4.0f * fv(r, c - 1) + 3.0f * fv(r, c)) / 2.0f;
          else
            gs = (fv(r, c + 1) - fv(r, c - 1)) / 2.0f;
          if (r == 2)
            gr = (-3.0f * fv(2, c) + 4.0f * fv(3, c) - fv(4, c)) / 2.0f;
          else if (r == nc2 - 1)
            gr = (3.0f * fv(r, c) - 4.0f * fv(r - 1, c) + fv(r - 2, c)) / 2.0f;
          else
            gr = (fv(r + 1, c) - fv(r - 1, c)) / 2.0f;
          const auto& G = a.grad_map;
          for (int d = 1; d <= 3; ++d)
            p.POT_HISTORY(a.L + 3, d, e) = g_at(G, d, 1, e) * gs + g_at(G, d, 2, e) * gr + g_at(G, d, 3, e) * vn[e];
        }
      }
    }
    e0 += nent;
  }
  e0 = 0;
  int n = 0;
  for (int sh = 1; sh <= s.nsheet; ++sh) {
    const int nent = s.nc1(sh) * s.nc2(sh);
    if (s.type(sh) == panel_model::kHullSheet && s.wet(sh) != 0)
      for (int e = e0 + 1; e <= e0 + nent; ++e)
        if (s.entry_flag(e) != 0) panel_record(a, p, antisym, e, n);
    e0 += nent;
  }
}

}  // namespace

SheetTables sheet_tables(const panel_model::Grid& g) {
  return SheetTables{g.npatch, g.KP, g.NP1, g.NP2, g.MP, g.indom};
}

void WVPR(WvprArgs& a) { spline_problems(a); }

void WVPR_FD(WvprArgs& a) {
  fd_problem(a, a.sym, false);
  if (a.isym != 0) fd_problem(a, a.asym, true);
}

void build_grad_map(const panel_model::Grid& g, FArray<float, 2>& grad_map) {
  for (long k = g.panel_tangents_inv.lbound(2); k <= g.panel_tangents_inv.ubound(2); ++k)
    for (int c = 1; c <= 3; ++c)
      for (int r = 1; r <= 3; ++r) {
        grad_map(panel_model::m33(r, c), k) = g.panel_tangents_inv(panel_model::m33(r, c), k);
      }
}

void check_fd_sheets(const SheetTables& s) {
  for (int sh = 1; sh <= s.nsheet; ++sh) {
    if (s.type(sh) != panel_model::kHullSheet) continue;
    const int n1 = s.nc1(sh) - 2, n2 = s.nc2(sh) - 2;
    if (n1 >= 3 && n2 >= 3) continue;
    const std::string line = "Body sheet " + std::to_string(sh) + " has " + std::to_string(n1) + " x " +
                             std::to_string(n2) + " panels; the finite-difference velocities (SPLINES = F)";
    stop_with_message({"ERROR: Panel model not suited to the finite-difference velocities.", line,
                       "need at least 3 panels in each direction of every body sheet."});
  }
}

}  // namespace kelvo::solver
