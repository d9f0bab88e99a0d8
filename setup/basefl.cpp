// BASEFL: the steady base flow and its mode derivatives, the dense solve, the flux weights and
// the free-surface gradients.
#include "setup/basefl.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <new>
#include <span>
#include <string>

#include "panel_model/sheet_kinds.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "setup/basis_flow.hpp"
#include "setup/seteqn.hpp"
#include "setup/journals.hpp"
#include "platform/lapack.hpp"

namespace kelvo::setup {

namespace pm = panel_model;

BaseflState basefl_state;

namespace {

// The fold streams the items into one list-directed record on unit lis, so a line may mix texts
// and numbers. The status of finish() is dropped: a listing line that cannot be written does not
// change the course of the run.
template <class... T>
void lis_line(int lis, const T&... items) {
  fio::Writer w(lis, "*");
  (w << ... << items);
  (void)w.finish();
}

[[noreturn]] void stop_run() { STOP_PROGRAM(0); }

[[noreturn]] void stop_after_write_failure(int lis, int unit, int status) {
  stop_after_journal_write(lis, "BASEFL", unit, status);
}

[[noreturn]] void stop_insufficient_memory(int lis) {
  lis_line(lis, "ERROR: Insufficient memory for basefl arrays");
  stop_run();
}

// Gives element N + k of every panel k the mirror image of its corners in y = 0, in reverse
// order so that the normal keeps pointing into the hull, and copies the patch tables.
void extend_by_mirror(pm::Grid& g, int npatch, int N) {
  for (int p = 1; p <= npatch; ++p) {
    g.NP1(npatch + p) = g.NP1(p);
    g.NP2(npatch + p) = g.NP2(p);
    g.NP(npatch + p) = g.NP(p);
    g.KP(npatch + p) = g.KP(p);
    g.MP(npatch + p) = g.MP(p);
  }
  for (int k = 1; k <= N; ++k) {
    g.indom(N + k) = g.indom(k);
    if (g.indom(k) == 0) {
      // A slot without a panel gets zero corners, so nothing left over from earlier use stays in
      // the mirror half.
      for (int c = 1; c <= 12; ++c) g.panel_corners(c, N + k) = 0.0f;
      continue;
    }
    // Rows 1-4 hold x, 5-8 y and 9-12 z of the four corners. Corner r takes corner 5 - r, e.g. r =
    // 1 reads rows 4, 8 and 12, and only y changes sign. Reflection alone would reverse the sense
    // of the corners and with it the normal.
    for (int r = 1; r <= 4; ++r) {
      g.panel_corners(r, N + k) = g.panel_corners(5 - r, k);
      g.panel_corners(4 + r, N + k) = -g.panel_corners(4 + 5 - r, k);
      g.panel_corners(8 + r, N + k) = g.panel_corners(8 + 5 - r, k);
    }
  }
}

// Recomputes the panel quantities from the corners now in g. It has to run after every change of
// corners or counts and before an influence matrix is built from them.
void panel_geometry_or_stop(int lis, pm::Grid& g) {
  pm::PanelFault fault;
  if (pm::PANEL_GEOMETRY(g, fault) != 0) {
    lis_line(lis, fault.message);
    stop_run();
  }
}

}  // namespace

int check_infnmr(int lis, int infnmr) {
  if (infnmr == 0 || infnmr == 1) return 0;
  lis_line(lis, "ERROR: Invalid option for INFNMR, INFNMR = ", infnmr);
  lis_line(lis, "       Expected 0 (base flow by quadrature of the hull panels) or 1 (by panel velocities)");
  return 1;
}

std::vector<int> body_panel_list(const pm::Grid& g, int npatch) {
  std::vector<int> list;
  // Unknowns are numbered through all patches, so off must advance past the patches that are not
  // hull as well.
  int off = 0;
  for (int p = 1; p <= npatch; ++p) {
    if (g.KP(p) == panel_model::kHullSheet)
      for (int k = off + 1; k <= off + g.NP(p); ++k)
        if (g.indom(k) != 0) list.push_back(k);
    off += g.NP(p);
  }
  return list;
}

InfluenceGrid grid_influence_view(const pm::Grid& g, const FArray<float, 2>& panel_ref) {
  // The tables are held by address: g and panel_ref must outlive the view, and later changes of
  // their values show through it. npatch and ntot are copies and do not follow a change of the
  // counts in g.
  InfluenceGrid v;
  v.npatch = g.npatch;
  v.ntot = g.ntot;
  v.NP1 = &g.NP1;
  v.NP2 = &g.NP2;
  v.indom = &g.indom;
  v.xct = &g.xct;
  v.panel_frame = &g.panel_frame;
  v.panel_corner_xi = &g.panel_corner_xi;
  v.panel_corner_eta = &g.panel_corner_eta;
  v.panel_side_length = &g.panel_side_length;
  v.panel_moments = &g.panel_moments;
  v.panel_corners = &g.panel_corners;
  v.panel_len_u = &g.panel_len_u;
  v.panel_len_v = &g.panel_len_v;
  v.panel_shear = &g.panel_shear;
  v.panel_cos = &g.panel_cos;
  v.spline_stencil = &g.spline_stencil;
  v.panel_ref = &panel_ref;
  return v;
}

void sleqbf(int lis, int n, float* a, float* b) {
  // A model without body panels has no system to solve; a and b stay untouched.
  if (n < 1) return;
  std::vector<int> ipiv;
  try {
    ipiv.resize(static_cast<std::size_t>(n));
  } catch (const std::bad_alloc&) {
    lis_line(lis, "ERROR: Insufficient memory for sleqbf");
    stop_run();
  }
  int info = lu_factorise(n, a, ipiv.data());
  if (info != 0) {
    lis_line(lis, "ERROR: Error decomposing matrix in sleqbf");
    stop_run();
  }
  const int one = 1;
  // "N" solves with the matrix as stored, not its transpose. The last argument is the length of
  // that character argument, which the Fortran calling convention passes at the end.
  sgetrs_("N", &n, &one, a, &n, ipiv.data(), b, &n, &info, 1);
  if (info != 0) {
    lis_line(lis, "ERROR: Error in back substitution in sleqbf");
    stop_run();
  }
}

void bfflux(const pm::Grid& g, int npatch, int N, FArray<float, 1>& wflux, int ramp, int iflux_db) {
  if (iflux_db == 1) {
    for (int k = 1; k <= N; ++k) wflux(k) = 1.0f;
    return;
  }
  // Rim nodes, small patches and patches that are not hull are skipped below and keep this zero.
  for (int k = 1; k <= N; ++k) wflux(k) = 0.0f;
  int off = 0;
  for (int p = 1; p <= npatch; ++p) {
    const int m1 = g.NP1(p), m2 = g.NP2(p);
    if (g.KP(p) == panel_model::kHullSheet && m1 >= 3 && m2 >= 3) {
      // The first index runs fastest: with off = 10 and m1 = 5, node(2, 3) is 10 + 2 + 10 = 22.
      auto node = [&](int i, int j) { return off + i + (j - 1) * m1; };
      const float xc[4] = {g.xct(1, node(2, 2)), g.xct(1, node(m1 - 1, 2)), g.xct(1, node(2, m2 - 1)),
                           g.xct(1, node(m1 - 1, m2 - 1))};
      float xmin = xc[0], xmax = xc[0];
      for (float x : xc) {
        xmin = std::fmin(xmin, x);
        xmax = std::fmax(xmax, x);
      }
      const float h = (xmax - xmin) / 2.0f;
      for (int j = 2; j <= m2 - 1; ++j)
        for (int i = 2; i <= m1 - 1; ++i) {
          const int k = node(i, j);
          const float dx = g.xct(1, k) - xmin;
          // a patch without x-extent has nothing to ramp over
          if (ramp == 0 || dx >= h || h <= 0.0f) {
            wflux(k) = 1.0f;
          } else {
            // The weight is 0 at r = 0, about 0.68 at r = 0.5 and 0.99 just below r = 1, where the
            // branch above takes over with exactly 1.
            const float r = dx / h;
            wflux(k) = 1.0f - std::exp(-4.6052f * r * r);
          }
        }
    }
    off += g.NP(p);
  }
}

void bfgrad(const pm::Grid& g, int npatch, int N, const FArray<float, 1>& vx, const FArray<float, 1>& vy,
            FArray<float, 1>& dvxdx, FArray<float, 1>& dvydy) {
  for (int k = 1; k <= N; ++k) {
    dvxdx(k) = 0.0f;
    dvydy(k) = 0.0f;
  }
  int off = 0;
  for (int p = 1; p <= npatch; ++p) {
    const int m1 = g.NP1(p), m2 = g.NP2(p);
    if (g.KP(p) == panel_model::kFreeSurfaceSheet && m1 >= 3 && m2 >= 3) {
      for (int j = 2; j <= m2 - 1; ++j)
        for (int i = 2; i <= m1 - 1; ++i) {
          const int k = off + i + (j - 1) * m1;
          // Differences per unit step of the first index: central inside, one-sided next to the
          // rim. With m1 = 6, node 2 uses nodes 3 and 2, node 4 uses 5 and 3, and node 5 uses 5
          // and 4, so the rim nodes 1 and 6 do not enter.
          auto d1 = [&](const FArray<float, 1>& f) {
            if (i == 2) return f(k + 1) - f(k);
            if (i == m1 - 1) return f(k) - f(k - 1);
            return (f(k + 1) - f(k - 1)) / 2.0f;
          };
          // The same along the second index, where neighbours lie m1 unknowns apart.
          auto d2 = [&](const FArray<float, 1>& f) {
            if (j == 2) return f(k + m1) - f(k);
            if (j == m2 - 1) return f(k) - f(k - m1);
            return (f(k + m1) - f(k - m1)) / 2.0f;
          };
          // the gradient is the inverse tangent matrix times the differences along the two
          // sheet indices (row 1 the x, row 2 the y derivative)
          const auto& t = g.grid_tangents_inv;
          dvxdx(k) = t(pm::m33(1, 1), k) * d1(vx) + t(pm::m33(1, 2), k) * d2(vx);
          dvydy(k) = t(pm::m33(2, 1), k) * d1(vy) + t(pm::m33(2, 2), k) * d2(vy);
        }
    }
    off += g.NP(p);
  }
}

void BASEFL(const BaseflArgs& a) {
  const int lis = a.lis;
  if (check_infnmr(lis, a.infnmr) != 0) stop_run();
  if (a.fluxes.n > 0) {
    // Entry e is read from all four tables, so the shortest one sets the limit: extents 10, 10, 8
    // and 10 allow 8 entries. The pointers are followed only for n > 0 and may stay null
    // otherwise.
    const long room = std::min({a.fluxes.k->extent(1), a.fluxes.i->extent(1), a.fluxes.j->extent(1),
                                a.fluxes.f->extent(1)});
    if (a.fluxes.n > room) {
      lis_line(lis, "ERROR: Invalid number of prescribed panel fluxes NPANFLUX = ", a.fluxes.n);
      lis_line(lis, "       Expected 0 to ", static_cast<int>(room));
      stop_run();
    }
  }
  BaseflState& st = basefl_state;
  pm::Grid& g = *a.grid;
  const int N = a.N;
  // The mode loop needs both halves as real panels, because a roll displacement is not symmetric
  // in y and a y-mirror image could not represent it. The steady solve still uses the half model
  // with images.
  const bool mirrored = a.ifsbc == 3 && a.isym == 1;
  st.body = body_panel_list(g, a.npatch);
  const int nb = static_cast<int>(st.body.size());
  const int Np = mirrored ? 2 * N : N;
  const int nbp = mirrored ? 2 * nb : nb;
  if (mirrored && (g.maxsh < 2 * a.npatch || g.xct.extent(2) < Np || g.indom.extent(1) < Np ||
                   a.panel_ref->extent(2) < Np)) {
    lis_line(lis, "ERROR: The model tables hold no room for the mirror half of the base-flow modes:");
    lis_line(lis, "       patches ", g.maxsh, " for ", 2 * a.npatch, ", slots ", static_cast<int>(g.xct.extent(2)),
             " for ", Np);
    stop_run();
  }

  // 1. arrays
  try {
    st.dvxdx.resize(Bounds(N));
    st.dvydy.resize(Bounds(N));
    for (auto* v : {&st.phi, &st.vx, &st.vy, &st.vz, &st.wflux}) v->resize(Bounds(Np));
    st.sigma.resize(Bounds(nbp));
    // Sized once for the largest system; the steady solve fills only the first nb x nb values. The
    // product is formed in long because nbp = 50000 already gives 2.5e9, beyond a 32-bit int.
    st.A.resize(Bounds(static_cast<long>(nbp) * nbp));
    if (a.noff > 0)
      for (auto* v : {&st.phi_off, &st.vx_off, &st.vy_off, &st.vz_off}) v->resize(Bounds(a.noff));
  } catch (const std::bad_alloc&) {
    stop_insufficient_memory(lis);
  }
  st.view = grid_influence_view(g, *a.panel_ref);
  BasisFlowModel m;
  m.lis = lis;
  m.isym = a.isym;
  m.npatch = a.npatch;
  m.M = N;
  m.grid = &g;
  m.view = &st.view;
  m.body = &st.body;
  m.n_kernel = a.n_kernel;
  m.sea_depth = a.sea_depth;
  m.fluxes = a.fluxes;

  // 2.-5. flux weights, system, solve, flow at the collocation points
  bfflux(g, a.npatch, N, st.wflux, a.ntail != 0 ? 1 : 0, a.iflux_db);
  if (a.infnmr == 1)
    bfmatrix_n1(m, st.wflux, st.A.data(), st.sigma.data());
  else
    bfmatrix(m, st.wflux, st.A.data(), st.sigma.data());
  // sigma enters as the right-hand side and leaves as the source strengths, which the evaluations
  // below read. The matrix is lost to its LU factors.
  sleqbf(lis, nb, st.A.data(), st.sigma.data());
  if (a.infnmr == 1)
    bfgrid_n1(m, st.sigma.data(), st.phi, st.vx, st.vy, st.vz);
  else
    fstgrd1(m, st.sigma.data(), st.phi, st.vx, st.vy, st.vz);
  // 6. free-surface gradients
  bfgrad(g, a.npatch, N, st.vx, st.vy, st.dvxdx, st.dvydy);
  // 7. off-body points
  if (a.noff > 0) {
    // FSTGRDOFF adds to its output arrays, so they must start from zero.
    for (auto* v : {&st.phi_off, &st.vx_off, &st.vy_off, &st.vz_off}) v->fill(0.0f);
    FSTGRDOFF(m, st.sigma.data(), a.noff, *a.xyzoff, st.phi_off, st.vx_off, st.vy_off, st.vz_off);
  }
  // 8. steady records
  if (const int ios = write_jou3_record(a.jou3, N, st.phi, st.vx, st.vy, st.vz, st.dvxdx, st.dvydy, st.wflux);
      ios != 0)
    stop_after_write_failure(lis, a.jou3, ios);
  if (a.model_checksum != 0)
    if (const int ios = pm::write_checksum_record(a.jou3, a.model_checksum); ios != 0)
      stop_after_write_failure(lis, a.jou3, ios);
  if (a.noff > 0) {
    if (const int ios = write_jou3off_record(a.jou3off, a.noff, st.phi_off, st.vx_off, st.vy_off, st.vz_off);
        ios != 0)
      stop_after_write_failure(lis, a.jou3off, ios);
    for (auto* v : {&st.phi_off, &st.vx_off, &st.vy_off, &st.vz_off}) *v = FArray<float, 1>();
  }
  // Without mode records the run ends here, with .jou4 not even rewound and the grid unchanged by
  // this function.
  if (a.ifsbc != 3) return;

  // 9. mode derivatives on the full model
  if (const int ios = fio::REWIND(a.jou4); ios != 0) stop_after_write_failure(lis, a.jou4, ios);
  // Kept because the mode loop works with the counts of the full model; they are put back after
  // the last mode.
  const int npatch0 = g.npatch, ntot0 = g.ntot;
  int npatchp = a.npatch;
  if (mirrored) {
    // The order matters: corners and patch tables first, then the counts, then the geometry of the
    // doubled model, and last the body list, which reads the mirrored patch tables.
    extend_by_mirror(g, a.npatch, N);
    npatchp = 2 * a.npatch;
    g.npatch = npatchp;
    g.ntot = Np;
    panel_geometry_or_stop(lis, g);
    st.body = body_panel_list(g, npatchp);
  }
  try {
    st.saved_corners.resize(12, Np);
  } catch (const std::bad_alloc&) {
    lis_line(lis, "ERROR: Insufficient memory for ", "basefl arrays");
    stop_run();
  }
  // Each mode is displaced from these corners, not from those the previous mode left, so
  // displacements do not add up.
  for (int k = 1; k <= Np; ++k)
    for (int c = 1; c <= 12; ++c) st.saved_corners(c, k) = g.panel_corners(c, k);
  g.ntot = Np;
  g.npatch = npatchp;

  ModeDriverArgs d;
  d.lis = lis;
  d.npatch = npatchp;
  d.n = Np;
  d.ntail = a.ntail;
  d.iflux_db = a.iflux_db;
  d.fluxes = a.fluxes;
  // Zero when the model was not doubled; otherwise each prescribed flux also acts on the mirror
  // patch p + npatch.
  d.mirror_npatch = mirrored ? a.npatch : 0;
  d.infnmr = a.infnmr;
  d.n_kernel = a.n_kernel;
  d.sea_depth = a.sea_depth;
  d.grid = &g;
  d.panel_ref = a.panel_ref;
  for (int l = 1; l <= a.nmot; ++l) {
    // Only heave, roll and pitch get a record, in the order 3, 4, 5. nmot = 4 writes modes 3 and
    // 4, and nmot below 3 writes none.
    if (l == 1 || l == 2 || l == 6) continue;
    ModeStepFault fault;
    if (mode_step(g, Np, l, st.saved_corners, st.step, fault) != 0) {
      lis_line(lis, "");
      lis_line(lis, "ERROR: Detected in mode_step: ");
      lis_line(lis, "The collocation point of element ", fault.element, " lies above the calm-water plane:");
      lis_line(lis, "x, y, z = ", fault.x, fault.y, fault.z);
      lis_line(lis, "No step of mode ", l, " keeps it below z = 0; the base-flow modes need a hull below z = 0.001.");
      lis_line(lis, "");
      stop_run();
    }
    // mode_step has moved the corners, so normals and the other derived panel data must be renewed
    // before the driver assembles its system.
    panel_geometry_or_stop(lis, g);
    // Overwrites the steady velocities in basefl_state with those of the displaced hull.
    // basefl_mode_record therefore reads the steady ones back from .jou3, which must be written by
    // then, and divides the difference by st.step.
    basefl_mode_driver(d);
    lis_line(lis, " mode", l);
    std::string message;
    if (const int ios = basefl_mode_record(N, a.jou3, a.jou4, st.body, st.step, st.vx, st.vy, st.vz, message);
        ios != 0) {
      // An empty message marks a failed write on .jou4; a failure while reading .jou3 brings its
      // own text.
      if (message.empty()) stop_after_write_failure(lis, a.jou4, ios);
      lis_line(lis, "BASEFL");
      lis_line(lis, message);
      stop_run();
    }
  }
  // the tables keep the extended, displaced model; the counts are those of the model as read
  g.npatch = npatch0;
  g.ntot = ntot0;
}

}  // namespace kelvo::setup
