// The initial conditions of a new run.
#include "solver/setup/init_conditions.hpp"

#include "solver/motion/attitude.hpp"
#include "solver/core/messages.hpp"

namespace kelvo::solver {

// Builds the starting state of a new run on history level 4. The displacements come first because
// the attitude is formed from their angles, and the attitude then shifts the translations and
// turns the velocities. The boundary vectors and the stages follow, since they work from the
// finished state. SDIS0 is overwritten on the unforced path, so a second call with the same array
// would shift it twice.
void INIT(const MotionModel& m, InitArgs& a, MotionHistories& h, BodyAttitude& att, const InitStages& st) {
  const int nmot = m.nmot;
  const MotionInputs& in = *a.motion;
  for (auto* y : {&h.sdis, &h.svel, &h.sdisint, &h.sacc, &h.sdisddot}) y->fill(0.0f);
  h.x0tvg.fill(0.0f);
  h.y0tvg.fill(0.0f);
  FArray<float, 1>& SDIS0 = *a.SDIS0;
  const bool forced = in.MODE >= 1;
  if (in.MODE == 0) {
    for (int k = 1; k <= nmot; ++k) {
      h.sdis(4, k) = SDIS0(k);
      h.svel(4, k) = (*a.SVEL0)(k);
    }
    h.rk_acc.fill(0.0f);
    h.rk_vel.fill(0.0f);
  } else if (in.MODE < 0) {
    // A held body gets no velocity: svel keeps the zeros from the clearing above.
    for (int k = 1; k <= nmot; ++k) h.sdis(4, k) = h.sdis(5, k) = SDIS0(k);
  } else {
    harmonic_motion(m, in, 4, a.t, h);
  }
  // Runs before the angles are read below, so a change it makes to them reaches the attitude.
  if (st.check_prescribed) st.check_prescribed(h);

  // attitude of level 4
  const float phi = h.sdis(4, 4), theta = h.sdis(4, 5), psi = h.sdis(4, 6);
  if (m.ILIN != 0) {
    rotation_matrix(phi, theta, psi, att.EUL);
    rate_transform(phi, theta, att.TMAT);
  } else {
    // First-order forms for small angles, with sines replaced by the angles and products dropped.
    const float r[3][3] = {{1, -psi, theta}, {psi, 1, -phi}, {-theta, phi, 1}};
    const float t[3][3] = {{1, 0, theta}, {0, 1, -phi}, {0, phi, 1}};
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) att.EUL(i, j) = r[i - 1][j - 1], att.TMAT(i, j) = t[i - 1][j - 1];
  }
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) att.EULT(i, j) = att.EUL(j, i);
  if (!forced) {
    // the reference point's translation moved to the body origin: u0 = u + (I - R) p
    const float p[3] = {m.XMTN, m.YMTN, m.ZMTN};
    // With ILIN = 0, theta = 0.1 and p = (0, 0, 2), R p is (0.2, 0, 2), so the x translation drops
    // by 0.2.
    for (int i = 1; i <= 3; ++i) {
      const float rp = att.EUL(i, 1) * p[0] + att.EUL(i, 2) * p[1] + att.EUL(i, 3) * p[2];
      const float u0 = SDIS0(i) + (p[i - 1] - rp);
      h.sdis(4, i) = u0;
      SDIS0(i) = u0;
    }
    for (int i = 1; i <= 3; ++i) {
      // EUL turns the body-axis velocities into translation rates; TMAT turns the angular ones
      // into angle rates.
      h.sdisdot(4, i) = att.EUL(i, 1) * h.svel(4, 1) + att.EUL(i, 2) * h.svel(4, 2) + att.EUL(i, 3) * h.svel(4, 3);
      h.sdisdot(4, 3 + i) =
          att.TMAT(i, 1) * h.svel(4, 4) + att.TMAT(i, 2) * h.svel(4, 5) + att.TMAT(i, 3) * h.svel(4, 6);
    }
    for (int k = 7; k <= nmot; ++k) h.sdisdot(4, k) = h.svel(4, k);
  }
  boundary_vectors(nmot, m.ILIN, 4, h, att, m.SPEEDX, a.IYAW_TVG, m.ILIN != 0);

  // Argument 3 means level 4, as the stage moves the model to level j + 1.
  if (st.displace_body) st.displace_body(3);
  if (!a.calm) {
    trace_line("Enter IWAVE_AT_PANS...");
    if (st.ramp_waves) st.ramp_waves(a.t);
    if (st.sample_waves) st.sample_waves(a.t);
  }
  if (st.solve_first_problem) st.solve_first_problem();
}

}  // namespace kelvo::solver
