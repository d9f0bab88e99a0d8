// The equation of motion, the predictor-corrector and the Runge-Kutta start-up stages.
#include "solver/motion/motion.hpp"

#include <cmath>
#include <vector>

#include "panel_model/panel_model.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "solver/motion/prescribed_motion.hpp"
#include "solver/core/run_units.hpp"
#include "solver/core/messages.hpp"
#include "platform/lapack.hpp"

namespace kelvo::solver {

namespace {

// Two list-directed items on debug.log and on the listing, then the stop.
[[noreturn]] void debug_stop(std::string_view a, std::string_view b) {
  fio::Writer w(DEBUG_UNIT, "*");
  w << a;
  if (!b.empty()) w << b;
  // A failed write on the debug unit is reported, and the message itself still reaches the listing
  // before the stop.
  if (w.finish() != 0) list_line(LISTING_UNIT, "ERROR: Not able to write into debug.log.");
  list_line(LISTING_UNIT, a, b);
  STOP_PROGRAM(0);
}

// Both solution paths of solve_equation_of_motion end here on a singular matrix, so the listing
// shows the same kind of message for either.
[[noreturn]] void singular_stop(int status) {
  list_line(LISTING_UNIT, panel_model::small_lu_message(status));
  STOP_PROGRAM(0);
}

// The fourth-order Adams-Bashforth and Adams-Moulton combinations of four values.
float ab4(float h, float f4, float f3, float f2, float f1) {
  // f4 is the newest value. The weights add up to 24, so a constant rate f gives exactly h * f.
  return h / 24.0f * (55.0f * f4 - 59.0f * f3 + 37.0f * f2 - 9.0f * f1);
}
float am4(float h, float f5, float f4, float f3, float f2) {
  // f5 belongs to the level being corrected, so it must be evaluated before the call. The weights
  // 9 + 19 - 5 + 1 again make 24.
  return h / 24.0f * (9.0f * f5 + 19.0f * f4 - 5.0f * f3 + f2);
}

// The Runge-Kutta stage fractions: of the stage that prepares the next (s = 1..3) and of the
// trial state a stage starts from (s = 2..4).
float next_fraction(int s) { return s == 3 ? 1.0f : 0.5f; }
float trial_fraction(int s) { return s == 4 ? 1.0f : 0.5f; }

// The Adams-Bashforth step of the ship track on the yaw of levels 1 to 4.
void predict_track(MotionHistories& h, float dt, float U) {
  // The track advances at the constant speed U along the heading, and the surge and sway motions
  // are not part of it. With zero yaw x grows by dt * U and y stays.
  const float c = dt * U / 24.0f;
  auto cs = [&](int l) { return std::cos(h.sdis(l, 6)); };
  auto sn = [&](int l) { return std::sin(h.sdis(l, 6)); };
  h.x0tvg(5) = h.x0tvg(4) + c * (55.0f * cs(4) - 59.0f * cs(3) + 37.0f * cs(2) - 9.0f * cs(1));
  h.y0tvg(5) = h.y0tvg(4) + c * (55.0f * sn(4) - 59.0f * sn(3) + 37.0f * sn(2) - 9.0f * sn(1));
}

void store_solution(const MotionModel& m, const FArray<float, 1>& x, int L, MotionHistories& h,
                    const BodyAttitude& att) {
  // The first nmot unknowns are the accelerations. The constraint reactions behind them are
  // dropped. EARTH_RATES takes the level less one, hence L - 1.
  for (int k = 1; k <= m.nmot; ++k) h.sacc(L, k) = x(k);
  EARTH_RATES(m.nmot, h.sacc, att.EUL, att.TMAT, att.EDOT, h.sdisddot, h.sdisdot, L - 1);
}

}  // namespace

// Adds one equation and one unknown reaction for each motion whose MFFB entry is 0, and returns
// the enlarged order in im. Entries not written here, such as the diagonal of the added block,
// must already be zero.
void CONSTR(int nmot, int ndof, int& im, FArray<float, 2>& A, const FArray<int, 1>& MFFB, float XMTN, float YMTN,
            float ZMTN, const FArray<float, 2>& EUL, const FArray<float, 2>& EULT, const FArray<float, 2>& TMAT) {
  im = nmot;
  const float X = XMTN, Y = YMTN, Z = ZMTN;
  auto next = [&] {
    ++im;
    // The test comes before any write to the new row, so the matrix is never indexed beyond ndof.
    if (im > ndof) debug_stop("ERROR: Error detected in CONSTR: ", "im > ndim ");
  };
  for (int j = 1; j <= 3; ++j) {
    if (MFFB(j) != 0) continue;
    next();
    // The row is the acceleration, along earth axis j, of the point (X, Y, Z) fixed in the body:
    // the translation plus the angular acceleration crossed with the arm. With no rotation, the
    // arm (2, 0, 0) and j = 3 it reads heave minus 2 times pitch.
    A(im, 1) = EUL(j, 1), A(im, 2) = EUL(j, 2), A(im, 3) = EUL(j, 3);
    A(im, 4) = Y * EUL(j, 3) - Z * EUL(j, 2);
    A(im, 5) = Z * EUL(j, 1) - X * EUL(j, 3);
    A(im, 6) = X * EUL(j, 2) - Y * EUL(j, 1);
    // The column carries the reaction as a force along earth axis j seen in body axes, with its
    // moment about the body origin. It stands on the left side of the equation, hence the minus
    // signs.
    const float b1 = EULT(1, j), b2 = EULT(2, j), b3 = EULT(3, j);
    A(1, im) = -b1, A(2, im) = -b2, A(3, im) = -b3;
    A(4, im) = -(Y * b3 - Z * b2);
    A(5, im) = -(Z * b1 - X * b3);
    A(6, im) = -(X * b2 - Y * b1);
  }
  for (int mm = 1; mm <= 3; ++mm) {
    if (MFFB(mm + 3) != 0) continue;
    next();
    // The row is the acceleration of one Euler angle, the column a moment about an earth axis. The
    // two are not transposes of each other once the body is tilted.
    A(im, 4) = TMAT(mm, 1), A(im, 5) = TMAT(mm, 2), A(im, 6) = TMAT(mm, 3);
    A(4, im) = -EULT(1, mm), A(5, im) = -EULT(2, mm), A(6, im) = -EULT(3, mm);
  }
  // a fixed flexible mode: its acceleration is 0, so that it stays at its initial displacement,
  // which the motion file reports for it
  for (int k = 7; k <= nmot; ++k) {
    if (MFFB(k) != 0) continue;
    next();
    A(im, k) = 1.0f;
    A(k, im) = -1.0f;
  }
}

void CONSTR_RHS(int nmot, int ndof, float XMTN, float YMTN, float ZMTN, const FArray<float, 2>& svel,
                const FArray<float, 2>& sdis, const FArray<float, 2>& sdisdot, const FArray<float, 2>& EUL,
                const FArray<int, 1>& MFFB, FArray<float, 1>& b, const FArray<float, 2>& TMAT) {
  // The walk over MFFB must keep the order of CONSTR, translations, rotations, then modes, so that
  // each right-hand side meets its own row.
  int im = nmot;
  auto next = [&] {
    ++im;
    if (im > ndof) debug_stop("ERROR: detected in CONSTR_RHS: im > ndof ", "");
  };
  const float p[3] = {XMTN, YMTN, ZMTN};
  const float V[3] = {svel(5, 1), svel(5, 2), svel(5, 3)};
  const float w[3] = {svel(5, 4), svel(5, 5), svel(5, 6)};
  // The velocity terms of the acceleration of the constrained point in rotating axes: w x V, and w
  // x (w x p) for the arm p. They hold no unknowns, so they move to the right side with a minus
  // sign.
  float wv[3], wp[3], wwp[3];
  panel_model::CROSS_PRODUCT(w, V, wv);
  panel_model::CROSS_PRODUCT(w, p, wp);
  panel_model::CROSS_PRODUCT(w, wp, wwp);
  for (int j = 1; j <= 3; ++j) {
    if (MFFB(j) != 0) continue;
    next();
    b(im) = -(EUL(j, 1) * (wv[0] + wwp[0]) + EUL(j, 2) * (wv[1] + wwp[1]) + EUL(j, 3) * (wv[2] + wwp[2]));
  }
  const float sf = std::sin(sdis(5, 4)), cf = std::cos(sdis(5, 4));
  const float st = std::sin(sdis(5, 5)), ct = std::cos(sdis(5, 5));
  const float pd = sdisdot(5, 4), td = sdisdot(5, 5), sd = sdisdot(5, 6);
  // c1 to c3 are the derivative of EMAT times the angle rates, written out. Zero angle
  // acceleration requires TMAT times the angular acceleration to equal TMAT times this vector.
  const float c1 = -ct * td * sd;
  const float c2 = (cf * ct * sd - sf * td) * pd - sf * st * td * sd;
  const float c3 = (-cf * td - sf * ct * sd) * pd - cf * st * td * sd;
  for (int mm = 1; mm <= 3; ++mm) {
    if (MFFB(mm + 3) != 0) continue;
    next();
    b(im) = TMAT(mm, 1) * c1 + TMAT(mm, 2) * c2 + TMAT(mm, 3) * c3;
  }
  for (int k = 7; k <= nmot; ++k) {
    if (MFFB(k) != 0) continue;
    next();
    b(im) = 0.0f;
  }
}

void EARTH_RATES(int nmot, const FArray<float, 2>& a, const FArray<float, 2>& R, const FArray<float, 2>& T,
                 const FArray<float, 2>& Edot, FArray<float, 2>& out, const FArray<float, 2>& rates, int j) {
  const int L = j + 1;
  const float a1 = a(L, 1), a2 = a(L, 2), a3 = a(L, 3);
  // Translations need just the rotation to earth axes.
  for (int i = 1; i <= 3; ++i) out(L, i) = R(i, 1) * a1 + R(i, 2) * a2 + R(i, 3) * a3;
  float r[3];
  // The body angular acceleration is E times the angle accelerations plus Edot times the angle
  // rates. The second part is taken off first, and T, the inverse of E, then gives the angle
  // accelerations.
  for (int i = 1; i <= 3; ++i)
    r[i - 1] = a(L, 3 + i) - (Edot(i, 1) * rates(L, 4) + Edot(i, 2) * rates(L, 5) + Edot(i, 3) * rates(L, 6));
  for (int i = 1; i <= 3; ++i) out(L, 3 + i) = T(i, 1) * r[0] + T(i, 2) * r[1] + T(i, 3) * r[2];
  for (int k = 7; k <= nmot; ++k) out(L, k) = a(L, k);
}

// A is stored by columns with stride lda, which may exceed n. x is cleared before b is read, so
// the two must not overlap.
void MATVEC_ACCUMULATE(const float* A, int lda, int n, const float* b, float* x) {
  for (int i = 0; i < n; ++i) x[i] = 0.0f;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) x[i] += A[i + static_cast<long>(j) * lda] * b[j];
}

// Builds mass plus added mass, borders it with the constraints and solves. The result holds nmot
// accelerations followed by the reactions. Only the leading im by im block takes part, although
// the storage is ndof wide.
FArray<float, 1> solve_equation_of_motion(const MotionModel& m, const MotionHistories& h, const BodyAttitude& att,
                                          const float* force, const float* mor6) {
  const int nmot = m.nmot, ndof = m.ndof;
  FArray<float, 2> A(ndof, ndof);
  FArray<float, 1> b(ndof), x(ndof);
  for (int k = 1; k <= nmot; ++k) b(k) = force[k - 1];
  for (int jj = 1; jj <= nmot; ++jj)
    for (int i = 1; i <= nmot; ++i) A(i, jj) = (*m.M)(i, jj) + (*m.VM)(i, jj);
  // The slender-element added mass concerns the six rigid motions alone and comes as a 6 by 6
  // block stored by columns. A null pointer leaves it out.
  if (mor6 != nullptr)
    for (int jj = 1; jj <= 6; ++jj)
      for (int i = 1; i <= 6; ++i) A(i, jj) += mor6[(i - 1) + 6 * (jj - 1)];
  int im = nmot;
  CONSTR(nmot, ndof, im, A, *m.MFFB, m.XMTN, m.YMTN, m.ZMTN, att.EUL, att.EULT, att.TMAT);
  // In the linear case the velocity terms are omitted and the constraint entries of b keep the
  // values they were created with.
  if (m.ILIN != 0) CONSTR_RHS(nmot, ndof, m.XMTN, m.YMTN, m.ZMTN, h.svel, h.sdis, h.sdisdot, att.EUL, *m.MFFB, b, att.TMAT);
  if (im <= panel_model::SMALL_LU_MAX) {
    // The routine leaves in A the matrix that multiplies b to give the solution, so b is passed to
    // the product and not to the solver.
    const int st = panel_model::SOLVE_SMALL_LU(A.data(), im, ndof, nullptr, 0);
    if (st != 0) singular_stop(st);
    MATVEC_ACCUMULATE(A.data(), ndof, im, b.data(), x.data());
    return x;
  }
  std::vector<int> ipiv(static_cast<std::size_t>(im));
  int info = 0;
  const int one = 1;
  // Larger systems go through LAPACK. The factors replace A and the solution replaces b, and the
  // leading dimension stays ndof because the columns are that far apart.
  sgetrf_(&im, &im, A.data(), &ndof, ipiv.data(), &info);
  if (info > 0) {
    fio::Writer w(DEBUG_UNIT, "*");
    w << "Singular matrix, A(I,I) = 0";
    (void)w.finish();
    singular_stop(panel_model::SMALL_LU_ZERO_PIVOT);
  }
  sgetrs_("N", &im, &one, A.data(), &ndof, ipiv.data(), b.data(), &ndof, &info, 1);
  for (int i = 1; i <= im; ++i) x(i) = b(i);
  return x;
}

// Stage 1 solves at level 4 and predicts level 5. Any other stage solves at level 5 and corrects
// it from level 4.
void MOTION_AB4(const MotionModel& m, int stage, float dt, MotionHistories& h, const BodyAttitude& att) {
  const int L = stage == 1 ? 4 : 5;
  std::vector<float> force(static_cast<std::size_t>(m.nmot));
  for (int k = 1; k <= m.nmot; ++k) force[k - 1] = h.sforce(L, k);
  std::vector<float> mor6;
  // The level is the first index of the history array, so the block is not contiguous and has to
  // be gathered before it can be passed on.
  if (m.mor_added_mass_hist != nullptr) {
    mor6.resize(36);
    for (int jj = 1; jj <= 6; ++jj)
      for (int i = 1; i <= 6; ++i) mor6[(i - 1) + 6 * (jj - 1)] = (*m.mor_added_mass_hist)(L, i, jj);
  }
  const FArray<float, 1> x = solve_equation_of_motion(m, h, att, force.data(), mor6.empty() ? nullptr : mor6.data());
  // The new acceleration must be in the history before the formulas below, which read it as their
  // newest value.
  store_solution(m, x, L, h, att);
  const float hh = dt, U = m.SPEEDX;
  if (stage == 1) {
    // The predictor reads levels 1 to 4 alone, so the order of these three lines does not affect
    // the result.
    for (int k = 1; k <= m.nmot; ++k) {
      h.sdisdot(5, k) = h.sdisdot(4, k) + ab4(hh, h.sdisddot(4, k), h.sdisddot(3, k), h.sdisddot(2, k), h.sdisddot(1, k));
      h.sdis(5, k) = h.sdis(4, k) + ab4(hh, h.sdisdot(4, k), h.sdisdot(3, k), h.sdisdot(2, k), h.sdisdot(1, k));
      h.sdisint(5, k) = h.sdisint(4, k) + ab4(hh, h.sdis(4, k), h.sdis(3, k), h.sdis(2, k), h.sdis(1, k));
    }
    predict_track(h, hh, U);
    h.surge_integral(5) = h.surge_integral(4) + ab4(hh, h.svel(4, 1), h.svel(3, 1), h.svel(2, 1), h.svel(1, 1));
    return;
  }
  // Here the order matters: the corrected velocity enters the displacement, and the corrected
  // displacement enters its integral.
  for (int k = 1; k <= m.nmot; ++k) {
    h.sdisdot(5, k) = h.sdisdot(4, k) + am4(hh, h.sdisddot(5, k), h.sdisddot(4, k), h.sdisddot(3, k), h.sdisddot(2, k));
    h.sdis(5, k) = h.sdis(4, k) + am4(hh, h.sdisdot(5, k), h.sdisdot(4, k), h.sdisdot(3, k), h.sdisdot(2, k));
    h.sdisint(5, k) = h.sdisint(4, k) + am4(hh, h.sdis(5, k), h.sdis(4, k), h.sdis(3, k), h.sdis(2, k));
  }
  // Placed after the loop so that the track is corrected with the corrected yaw of level 5.
  const float c = hh * U / 24.0f;
  auto cs = [&](int l) { return std::cos(h.sdis(l, 6)); };
  auto sn = [&](int l) { return std::sin(h.sdis(l, 6)); };
  h.x0tvg(5) = h.x0tvg(4) + c * (9.0f * cs(5) + 19.0f * cs(4) - 5.0f * cs(3) + cs(2));
  h.y0tvg(5) = h.y0tvg(4) + c * (9.0f * sn(5) + 19.0f * sn(4) - 5.0f * sn(3) + sn(2));
  h.surge_integral(5) = h.surge_integral(4) + am4(hh, h.svel(5, 1), h.svel(4, 1), h.svel(3, 1), h.svel(2, 1));
}

// Performs one of four stages per call. Each stage solves at the current trial state, records its
// slopes in the rk tables and leaves the next trial state, or the finished step, in level 5. The
// stage must come in as 1 to 4.
void MOTION_RK4(const MotionModel& m, int& stage, float dt, MotionHistories& h, const BodyAttitude& att) {
  const int s = stage, nmot = m.nmot;
  const float hh = dt, U = m.SPEEDX;
  const FArray<float, 1> x = solve_equation_of_motion(m, h, att, h.fstage.data(),
                                                      m.mor_added_mass ? m.mor_added_mass->data() : nullptr);
  const int L = s <= 3 ? 4 : 5;
  // Stages 2 and 3 solve at mid-step trial states: their accelerations go to the stage table
  // only, so that level 4 keeps the acceleration of the start of the step (stage 1), which the
  // multistep formulas read as the value of that time once the start-up steps are over.
  std::vector<float> keep_acc, keep_ddot;
  if (s == 2 || s == 3) {
    for (int k = 1; k <= nmot; ++k) keep_acc.push_back(h.sacc(4, k)), keep_ddot.push_back(h.sdisddot(4, k));
  }
  store_solution(m, x, L, h, att);
  // The distance in time from the start of the step to the trial state. trial_fraction(s) must
  // equal next_fraction(s - 1), because the stage before placed the trial state with the latter.
  const float ct = s >= 2 ? trial_fraction(s) * hh : 0.0f;
  for (int k = 1; k <= nmot; ++k) {
    h.rk_acc(s, k) = h.sdisddot(L, k);
    // Stage 1 starts from level 4. Later stages read the trial velocity that the stage before them
    // left in level 5.
    h.rk_vel(s, k) = s == 1 ? h.sdisdot(4, k) : h.sdisdot(5, k);
    h.rk_dis(s, k) = s == 1 ? h.sdis(4, k) : h.sdis(4, k) + ct * h.rk_vel(s - 1, k);
  }
  // The restoration has to follow the loop above, which reads the stage acceleration from level 4.
  if (!keep_acc.empty()) {
    for (int k = 1; k <= nmot; ++k) h.sacc(4, k) = keep_acc[k - 1], h.sdisddot(4, k) = keep_ddot[k - 1];
  }
  const float psi = s == 1 ? h.sdis(4, 6) : h.sdis(4, 6) + ct * h.rk_vel(s - 1, 6);
  h.rk_xtrack(s) = U * std::cos(psi);
  h.rk_ytrack(s) = U * std::sin(psi);
  h.rk_surge(s) = h.svel(5, 1);
  if (s <= 3) {
    // Each trial state starts again from level 4, so the stages do not accumulate. With dt = 0.1
    // the three offsets are 0.05, 0.05 and 0.1.
    const float cn = next_fraction(s) * hh;
    for (int k = 1; k <= nmot; ++k) {
      h.sdisdot(5, k) = h.sdisdot(4, k) + cn * h.rk_acc(s, k);
      h.sdis(5, k) = h.sdis(4, k) + cn * h.rk_vel(s, k);
      h.sdisint(5, k) = h.sdisint(4, k) + cn * h.rk_dis(s, k);
    }
    h.x0tvg(5) = h.x0tvg(4) + cn * h.rk_xtrack(s);
    h.y0tvg(5) = h.y0tvg(4) + cn * h.rk_ytrack(s);
    h.surge_integral(5) = h.surge_integral(4) + cn * h.rk_surge(s);
  } else {
    // The slopes are weighted 1, 2, 2, 1 over 6, so a constant slope D gives hh * D. The result
    // overwrites the last trial state in level 5.
    const float c6 = hh / 6.0f;
    auto rk = [&](const FArray<float, 2>& D, int k) {
      return c6 * (D(1, k) + 2.0f * D(2, k) + 2.0f * D(3, k) + D(4, k));
    };
    auto rk1 = [&](const FArray<float, 1>& D) { return c6 * (D(1) + 2.0f * D(2) + 2.0f * D(3) + D(4)); };
    for (int k = 1; k <= nmot; ++k) {
      h.sdisdot(5, k) = h.sdisdot(4, k) + rk(h.rk_acc, k);
      h.sdis(5, k) = h.sdis(4, k) + rk(h.rk_vel, k);
      h.sdisint(5, k) = h.sdisint(4, k) + rk(h.rk_dis, k);
    }
    h.x0tvg(5) = h.x0tvg(4) + rk1(h.rk_xtrack);
    h.y0tvg(5) = h.y0tvg(4) + rk1(h.rk_ytrack);
    h.surge_integral(5) = h.surge_integral(4) + rk1(h.rk_surge);
  }
  // The caller sees the number of the next stage, and 5 once the step is complete. MOTION picks
  // the time from this value.
  ++stage;
}

void harmonic_motion(const MotionModel& m, const MotionInputs& in, int L, float t, MotionHistories& h) {
  // Clearing first lets the components add up below, and it is also the result when there are
  // none.
  for (int k = 1; k <= m.nmot; ++k) h.sdis(L, k) = h.sdisdot(L, k) = h.sacc(L, k) = 0.0f;
  if (in.NOMEGA < 1) return;
  const int k = in.MODE;
  for (int j = 1; j <= in.NOMEGA; ++j) {
    const float a = (*in.AMPLTD)(j), w = (*in.omega)(j);
    // Time enters with a minus sign, which is why the velocity has plus a * w * sin. With a = 2, w
    // = 0.5, zero phase and t = 0 the displacement is 2, the velocity 0 and the acceleration -0.5.
    const float alpha = (*in.PHASE)(j) - w * t;
    h.sdis(L, k) += a * std::cos(alpha);
    h.sdisdot(L, k) += a * w * std::sin(alpha);
    h.sacc(L, k) -= a * w * w * std::cos(alpha);
  }
  const float X = m.XMTN, Y = m.YMTN, Z = m.ZMTN;
  // The motion is prescribed at the point (X, Y, Z), and this turns it into that of the body
  // origin for small angles. A pitch of 0.1 with X = 2 adds 0.2 to heave, which just cancels the
  // -0.2 that the pitch gives at the point. Rotations are not altered, so the order of the lines
  // is free.
  for (auto* y : {&h.sdis, &h.sdisdot, &h.sacc}) {
    FArray<float, 2>& v = *y;
    v(L, 1) += v(L, 6) * Y - v(L, 5) * Z;
    v(L, 2) += v(L, 4) * Z - v(L, 6) * X;
    v(L, 3) += v(L, 5) * X - v(L, 4) * Y;
  }
}

void MOTION(const MotionModel& m, MotionRunControl& rc, const MotionInputs& in, MotionHistories& h,
            const BodyAttitude& att) {
  const float U = m.SPEEDX;
  if (in_window(rc.t, in.TPRESCRIBE_START, in.TPRESCRIBE) && rc.it >= 6) {
    // The prescribed values are read once per step, on the first pass. Other passes, and runs
    // without a reader, leave the state as it is. The file names are tried in a fixed order and
    // the first one given wins.
    if (rc.pass != 1 || !in.read_prescribed) return;
    if (given(in.FILEPMOT))
      in.read_prescribed(1);
    else if (given(in.FILEPMOT_TAVI))
      in.read_prescribed(2);
    else if (given(in.FILEPMOT_VANTOR))
      in.read_prescribed(3);
    return;
  }
  if (in.free_motion == 1) {
    // The multistep formulas need four earlier levels, so the first four steps use Runge-Kutta.
    if (rc.it <= 4) {
      rc.multistep = 0;
      MOTION_RK4(m, rc.rk_stage, rc.dt0, h, att);
      // The stage number has already been advanced, so 2 and 3 refer to the coming mid-step
      // stages. With t1 = 1.0 and dt0 = 0.1 the time becomes 0.95 for these and 1.0 for the
      // others.
      if (rc.rk_stage == 2 || rc.rk_stage == 3) {
        rc.dt = rc.dt0 / 2.0f;
        rc.t = rc.t1 - rc.dt0 / 2.0f;
      } else {
        rc.dt = rc.dt0;
        rc.t = rc.t1;
      }
    } else {
      rc.multistep = 1;
      MOTION_AB4(m, rc.pass, rc.dt0, h, att);
    }
    // Linear runs keep a straight track, so this must come after the integrators, which write a
    // track from the yaw.
    if (m.ILIN == 0) {
      h.x0tvg(5) = U * rc.t;
      h.y0tvg(5) = 0.0f;
    }
    return;
  }
  rc.rk_stage = 1;
  rc.multistep = 1;
  if (in.MODE >= 1) {
    harmonic_motion(m, in, 5, rc.t, h);
  } else if (in.MODE < 0) {
    // A negative MODE holds the body at the displacement of level 4 with zero velocity and
    // acceleration. The integral is that of a displacement constant since t = 0. MODE = 0 matches
    // neither branch and leaves the motion untouched.
    for (int k = 1; k <= m.nmot; ++k) {
      h.sdisdot(5, k) = h.sacc(5, k) = 0.0f;
      h.sdis(5, k) = h.sdis(4, k);
      h.sdisint(5, k) = h.sdis(5, k) * rc.t;
    }
  }
  if (m.ILIN == 0) {
    h.x0tvg(5) = U * rc.t;
    h.y0tvg(5) = 0.0f;
  } else if (rc.it <= 4) {
    h.x0tvg(5) = U * rc.t * std::cos(h.sdis(4, 6));
    h.y0tvg(5) = U * rc.t * std::sin(h.sdis(4, 6));
  } else {
    predict_track(h, rc.dt, U);
  }
}

}  // namespace kelvo::solver
