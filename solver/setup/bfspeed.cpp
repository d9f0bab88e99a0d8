// The steady base flow at forward speed: BFSPEED at the spline coefficients, BFSPEEDOFF and
// BASEFLOW_BERNOULLI_TERMS at the off-body points.
#include <cmath>
#include <new>
#include <string>
#include <vector>

#include "panel_model/jou3.hpp"
#include "panel_model/kinematics.hpp"
#include "panel_model/panel_model.hpp"
#include "platform/stop.hpp"
#include "solver/core/arrays.hpp"
#include "solver/setup/steady_flow.hpp"
#include "solver/setup/steady_flow_detail.hpp"

namespace kelvo::solver {

namespace {

namespace pm = panel_model;

// m-terms of the uniform stream U = (ux, uy, 0) at coefficient i: 0, 0, 0, n x U and
// dnvec . U for the flexible modes.
void uniform_stream_mterms(int nmot, int i, float ux, float uy) {
  const auto& nvec = pm::grid.nvec;
  const auto& dnvec = pm::kinematics.dnvec;
  auto& mterm = arrays.mterm;
  mterm(1, i) = 0.0f;
  mterm(2, i) = 0.0f;
  mterm(3, i) = 0.0f;
  mterm(4, i) = -nvec(3, i) * uy;
  mterm(5, i) = nvec(3, i) * ux;
  mterm(6, i) = nvec(1, i) * uy - nvec(2, i) * ux;
  for (int j = 7; j <= nmot; ++j) mterm(j, i) = dnvec(1, j, i) * ux + dnvec(2, j, i) * uy;
}

void clear_point(int nmot, int i) {
  for (int j = 1; j <= nmot; ++j) arrays.mterm(j, i) = 0.0f;
  arrays.bbern(i) = 0.0f;
}

void no_base_flow(int nmot, int ntot) {
  auto& A = arrays;
  for (int i = 1; i <= ntot; ++i) {
    A.bf_vx(i) = A.bf_vy(i) = A.bf_vz(i) = 0.0f;
    if (pm::grid.indom(i) == 0) {
      clear_point(nmot, i);
      continue;
    }
    uniform_stream_mterms(nmot, i, A.fvx(i), A.fvy(i));
    A.bbern(i) = 0.0f;
  }
}

// |m / r| > limit, a ratio with r = 0 left out.
bool exceeds(float m, float r, float limit) { return r != 0.0f && std::abs(m / r) > limit; }

struct ScaledFlowArgs {
  int nmot = 6, IFSBC = 1, ntot = 0, nsheet = 0, lis = 6, npoint = 0, maxsh = 0;
  float SPEEDX = 0, FMTERMS = 0;
  std::array<int, 3> IKAPPA{1, 1, 1};
};

// The line term of the m-terms at the centreplane. On a hull symmetric about y = 0 the relative
// flow does not cross the centreplane: at a sharp stem, stern or keel (a crease of the body)
// it runs along the edge, on a smooth hull W_y = 0 there, so W . nu = 0 on the hull's edge on
// y = 0 (nu the outward conormal of the edge). Where the edge is a crease the flow near it
// turns within a region much narrower than a panel (W ~ r^(2 pi / beta - 1) for a fluid angle
// beta > pi, its derivatives nearly a line source along the edge), and the differences of W
// on the coefficient grid leave out what the m-terms integrate to there. A panel with a side
// on the centreplane takes that part from the panel mean of K = (n . grad) W = -div_s(n W),
// whose flux through the side is -n (W . nu) l, W . nu = 0 on the edge:
//   K += n (W . nu) l / A,
// W at the panel's point, l the side's length, A the panel's area. It vanishes where the
// discrete flow already runs along the edge. Only a crease takes it: a panel whose normal turns
// from its mirror image by more than 23 degrees (|n_y| >= 0.2); a hull that crosses the
// centreplane smoothly (a flat or round bottom) has no line term there, and with drift its
// flow does cross the centreplane.
// The line term of mode j is n_j (W . nu) along the edge, from both sides of it. For a mode
// that is even in y (surge, heave, pitch, the symmetric flexible modes) the two sides add; for
// an odd one (sway, roll, yaw) n_j changes sign across the centreplane while W . nu does not,
// so the two sides cancel on the edge and the mode has no line term. The line term is kept
// apart in `line` and added to the even modes only, on a half model and on a full one alike;
// an odd mode that took it would see a source and its opposite image half a panel apart, which
// the panels do not resolve.
void centreplane_line_term(FArray<float, 2>& line, int nsheet) {
  const auto& g = pm::grid;
  const auto& A = arrays;
  constexpr float kOnPlane = 1.0e-6f, kCrease = 0.2f;
  int off = 0;
  for (int sh = 1; sh <= nsheet; ++sh) {
    if (g.KP(sh) == 2)
      for (int i = off + 1; i <= off + g.NP(sh); ++i) {
        const float area = g.panel_moments(1, i);
        if (g.indom(i) != 1 || !(area > 0.0f) || std::abs(g.nvec(2, i)) < kCrease) continue;
        const float n[3] = {g.nvec(1, i), g.nvec(2, i), g.nvec(3, i)};
        const float w[3] = {A.fvx(i) - A.bf_vx(i), A.fvy(i) - A.bf_vy(i), -A.bf_vz(i)};
        for (int c = 1; c <= 4; ++c) {
          const int d = c % 4 + 1;
          const float p[3] = {g.panel_corners(c, i), g.panel_corners(4 + c, i), g.panel_corners(8 + c, i)};
          const float q[3] = {g.panel_corners(d, i), g.panel_corners(4 + d, i), g.panel_corners(8 + d, i)};
          if (std::abs(p[1]) > kOnPlane || std::abs(q[1]) > kOnPlane) continue;
          const float e[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]};
          const float len = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
          if (!(len > 0.0f)) continue;
          // conormal n x e / |e|, turned to point from the panel's point to the side
          float nu[3] = {(n[1] * e[2] - n[2] * e[1]) / len, (n[2] * e[0] - n[0] * e[2]) / len,
                         (n[0] * e[1] - n[1] * e[0]) / len};
          const float out = nu[0] * ((p[0] + q[0]) / 2 - g.xct(1, i)) + nu[1] * ((p[1] + q[1]) / 2 - g.xct(2, i)) +
                            nu[2] * ((p[2] + q[2]) / 2 - g.xct(3, i));
          if (out < 0.0f)
            for (float& v : nu) v = -v;
          const float flux = (w[0] * nu[0] + w[1] * nu[1] + w[2] * nu[2]) * len / area;
          for (int r = 1; r <= 3; ++r) line(r, i) += n[r - 1] * flux;
        }
      }
    off += g.NP(sh);
  }
}

void scaled_base_flow(const ScaledFlowArgs& a) {
  auto& A = arrays;
  const auto& g = pm::grid;
  const auto& nvec = g.nvec;
  const auto& dnvec = pm::kinematics.dnvec;
  const auto& modevec = pm::kinematics.dxct;
  const int nmot = a.nmot;
  FArray<float, 2> kappa, line;
  try {
    kappa.resize(3, a.ntot);
    line.resize(3, a.ntot);
  } catch (const std::bad_alloc&) {
    steady_line(a.lis, "ERROR: Insufficient memory for allocation of arrays in BFSPEED");
    STOP_PROGRAM(0);
  }
  // first pass: scaled base flow, Bernoulli term and the m-terms of the relative flow
  for (int i = 1; i <= a.ntot; ++i) {
    if (g.indom(i) == 0) {
      A.bf_vx(i) = A.bf_vy(i) = A.bf_vz(i) = 0.0f;
      clear_point(nmot, i);
      continue;
    }
    float vx = a.SPEEDX * A.bf_vx(i), vy = a.SPEEDX * A.bf_vy(i), vz = a.SPEEDX * A.bf_vz(i);
    if (a.IFSBC == 4) {
      vx += A.memflow_vec(1, i);
      vy += A.memflow_vec(2, i);
      vz += A.memflow_vec(3, i);
      A.memflow_sum1(i) = 0.0f;
      A.memflow_vec(1, i) = A.memflow_vec(2, i) = A.memflow_vec(3, i) = 0.0f;
    }
    A.bf_vx(i) = vx;
    A.bf_vy(i) = vy;
    A.bf_vz(i) = vz;
    const float wx = A.fvx(i) - vx, wy = A.fvy(i) - vy, wz = -vz;
    const float nx = nvec(1, i), ny = nvec(2, i), nz = nvec(3, i);
    A.mterm(1, i) = A.mterm(2, i) = A.mterm(3, i) = 0.0f;
    A.mterm(4, i) = ny * wz - nz * wy;
    A.mterm(5, i) = nz * wx - nx * wz;
    A.mterm(6, i) = nx * wy - ny * wx;
    for (int j = 7; j <= nmot; ++j) A.mterm(j, i) = dnvec(1, j, i) * wx + dnvec(2, j, i) * wy + dnvec(3, j, i) * wz;
    A.bbern(i) = -(A.fvx(i) * vx + A.fvy(i) * vy) + (vx * vx + vy * vy + vz * vz) / 2.0f;
  }
  // curvature terms
  steady_trace(a.lis, "Enter MJTERM_KAPPA:");
  MJTERM_KAPPA_DRIVER(a.lis, kappa, a.nsheet, g.KP, g.NP1, g.NP2, g.xct, A.bf_vx, A.bf_vy, A.bf_vz, A.fvx, A.fvy, a.ntot,
                      a.npoint, a.maxsh);
  steady_trace(a.lis, "Enter KAPPA_EDGE:");
  KAPPA_EDGE(kappa, a.nsheet, g.KP, g.NP1, g.NP2);
  line.fill(0.0f);
  centreplane_line_term(line, a.nsheet);
  for (int c = 1; c <= 3; ++c)
    if (a.IKAPPA[c - 1] == 0)
      for (int i = 1; i <= a.ntot; ++i) kappa(c, i) = line(c, i) = 0.0f;
  // second pass: the curvature terms with their moment arms, and the limiter
  for (int i = 1; i <= a.ntot; ++i) {
    if (g.indom(i) == 0) continue;
    const float k1 = kappa(1, i), k2 = kappa(2, i), k3 = kappa(3, i);
    const float x = g.xct(1, i), y = g.xct(2, i), z = g.xct(3, i);
    A.mterm(1, i) = k1;
    A.mterm(2, i) = k2;
    A.mterm(3, i) = k3;
    A.mterm(4, i) += y * k3 - z * k2;
    A.mterm(5, i) += z * k1 - x * k3;
    A.mterm(6, i) += x * k2 - y * k1;
    for (int j = 7; j <= nmot; ++j)
      A.mterm(j, i) += modevec(1, j, i) * k1 + modevec(2, j, i) * k2 + modevec(3, j, i) * k3;
    // the line term of the modes even in y: surge, heave, pitch and the symmetric flexible modes
    const float l1 = line(1, i), l2 = line(2, i), l3 = line(3, i);
    if (l1 != 0.0f || l2 != 0.0f || l3 != 0.0f) {
      A.mterm(1, i) += l1;
      A.mterm(3, i) += l3;
      A.mterm(5, i) += z * l1 - x * l3;
      for (int j = 7; j <= nmot; ++j)
        if (A.mode_is_sym(j)) A.mterm(j, i) += modevec(1, j, i) * l1 + modevec(2, j, i) * l2 + modevec(3, j, i) * l3;
    }
    if (a.FMTERMS >= 1.0f) {
      const float r5 = A.fvx(i) * nvec(3, i);
      const float r6 = nvec(1, i) * A.fvy(i) - nvec(2, i) * A.fvx(i);
      if (exceeds(A.mterm(5, i), r5, a.FMTERMS) || exceeds(A.mterm(6, i), r6, a.FMTERMS))
        uniform_stream_mterms(nmot, i, A.fvx(i), A.fvy(i));
    }
  }
}

[[noreturn]] void bfspeed_error(int lis, const std::vector<std::string>& lines) {
  steady_line(lis, "ERROR: Error detected in BFSPEED:");
  for (const auto& l : lines) steady_line(lis, l);
  STOP_PROGRAM(0);
}

void per_mode_base_flow(int nmot, int ntot, float SPEEDX, int isym, int lis, int jou4) {
  auto& A = arrays;
  if (nmot > 6)
    bfspeed_error(lis, {"The per-mode base flow (IFSBC = 3) holds records of modes 3, 4 and 5 only;",
                        "it cannot be used with flexible modes. Number of modes: " + std::to_string(nmot)});
  A.dbvel.fill(0.0f);
  A.mterm.fill(0.0f);
  A.bbern.fill(0.0f);
  std::vector<float> dvx, dvy, dvz;
  for (int k = 1; k <= nmot; ++k) {
    if (k == 1 || k == 2 || k == 6) continue;
    std::string message;
    if (const int ios = pm::read_mode_record(jou4, ntot, dvx, dvy, dvz, message); ios != 0)
      bfspeed_error(lis, {message, "Mode record of mode " + std::to_string(k) + " on unit " + std::to_string(jou4)});
    for (int i = 1; i <= ntot; ++i) {
      A.dbvel(1, i, k) = dvx[i - 1];
      A.dbvel(2, i, k) = dvy[i - 1];
      A.dbvel(3, i, k) = dvz[i - 1];
    }
  }
  for (int i = 1; i <= ntot; ++i) {
    A.bf_vx(i) *= SPEEDX;
    A.bf_vy(i) *= SPEEDX;
    A.bf_vz(i) *= SPEEDX;
    A.bvel0(1, i) = A.bf_vx(i);
    A.bvel0(2, i) = A.bf_vy(i);
    A.bvel0(3, i) = A.bf_vz(i);
  }
  if (isym == 1)
    for (int i = 1; i <= ntot; ++i) {
      A.bf_vx0(i) = A.bf_vx(i);
      A.bf_vy0(i) = A.bf_vy(i);
      A.bf_vz0(i) = A.bf_vz(i);
    }
}

// The Bernoulli term U.V - V.V / 2 of the off-body histories, U = (a, b, 0).
float history_bernoulli(float a, float b, float vx, float vy, float vz) {
  return a * vx + b * vy - (vx * vx + vy * vy + vz * vz) / 2.0f;
}

// Level `level` of the off-body histories at point j and, on a half model, its mirror.
void seed_history(int level, int j, int noff, int isym, float vx, float vy, float vz, float bern) {
  auto& O = offbody_arrays;
  O.offvel_hist(level, 1, j) = vx;
  O.offvel_hist(level, 2, j) = vy;
  O.offvel_hist(level, 3, j) = vz;
  O.offbern_hist(level, j) = bern;
  if (isym >= 1) {
    O.offvel_hist(level, 1, noff + j) = vx;
    O.offvel_hist(level, 2, noff + j) = -vy;
    O.offvel_hist(level, 3, noff + j) = vz;
    O.offbern_hist(level, noff + j) = bern;
  }
}

}  // namespace

void BFSPEED(int nmot, int IFSBC, int ntot, float SPEEDX, int nsheet, int isym, int lis, float FMTERMS,
             const std::array<int, 3>& IKAPPA, int npoint, int maxsh, int jou4) {
  if (IFSBC > 4)
    bfspeed_error(lis, {"IFSBC should be 4 or less", "IFSBC = " + std::to_string(IFSBC)});
  if (IFSBC <= 0) {
    no_base_flow(nmot, ntot);
  } else if (IFSBC == 3) {
    per_mode_base_flow(nmot, ntot, SPEEDX, isym, lis, jou4);
  } else {
    ScaledFlowArgs a;
    a.nmot = nmot;
    a.IFSBC = IFSBC;
    a.ntot = ntot;
    a.nsheet = nsheet;
    a.lis = lis;
    a.npoint = npoint;
    a.maxsh = maxsh;
    a.SPEEDX = SPEEDX;
    a.FMTERMS = FMTERMS;
    a.IKAPPA = IKAPPA;
    scaled_base_flow(a);
  }
}

void BFSPEEDOFF(int IFSBC, float SPEEDX, float SPEEDY, int isym, int IBERNOULLI) {
  auto& O = offbody_arrays;
  const int noff = O.file.NOFF;
  if (IFSBC <= 0) {
    O.obvx.fill(0.0f);
    O.obvy.fill(0.0f);
    O.obvz.fill(0.0f);
    return;
  }
  const float a = SPEEDX, b = SPEEDY;
  for (int j = 1; j <= noff; ++j) {
    const float vx = a * O.obvx(j), vy = a * O.obvy(j), vz = a * O.obvz(j);
    O.obvx(j) = vx;
    O.obvy(j) = vy;
    O.obvz(j) = vz;
    O.obbern(j) = -(a * vx + b * vy) + (vx * vx + vy * vy + vz * vz) / 2.0f;
    if (IBERNOULLI == 3) seed_history(4, j, noff, isym, vx, vy, vz, history_bernoulli(a, b, vx, vy, vz));
  }
}

void BASEFLOW_BERNOULLI_TERMS(float SPEEDX, float SPEEDY, int isym) {
  auto& O = offbody_arrays;
  const int noff = O.file.NOFF;
  for (int j = 1; j <= noff; ++j) {
    const float vx = O.offvel_mem(1, j), vy = O.offvel_mem(2, j), vz = O.offvel_mem(3, j);
    seed_history(5, j, noff, isym, vx, vy, vz, history_bernoulli(SPEEDX, SPEEDY, vx, vy, vz));
    O.offbern_sum(j) = O.offbern_hist(5, j) + O.offbern_hist(4, j);
  }
}

}  // namespace kelvo::solver
