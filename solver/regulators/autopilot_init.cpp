// The start of the auto-pilot: rudder derivatives, stability of the sway-yaw motion, pilot
// window, initial angles and the logs of the adaptive trim.
#include <algorithm>
#include <cmath>
#include <string>

#include "input/detail.hpp"
#include "input/inslv.hpp"
#include "platform/rounded_pi.hpp"
#include "solver/core/arrays.hpp"
#include "solver/regulators/autopilot.hpp"
#include "solver/regulators/autopilot_detail.hpp"
#include "solver/files/restart_file.hpp"
#include "solver/core/run_control.hpp"
#include "solver/core/run_units.hpp"

namespace kelvo::solver {

// Prepares the auto-pilot before time stepping. INIT_PILOT sums the linearised rudder forces into
// damping and stiffness matrices, checks the sway-yaw motion they give, sizes the sample windows
// and sets the starting angles; pilot mode 3 also goes through init_poslog. The two restart
// functions carry the windows and rudder angles out of and back into the same module, and taking
// them back needs windows already sized by INIT_PILOT. init_pilot_main_call binds all this to the
// run's global module and matrices.
AutopilotModule autopilot;

namespace pilot_detail {

void debug_write_failed(int lis) {
  (void)fio::write_line(lis, "ERROR: Not able to write into debug.log.");
  STOP_PROGRAM(0);
}

void lines(int unit, std::initializer_list<std::string_view> texts) {
  for (std::string_view t : texts) input::detail::free_line(unit, t);
}

void stop_with(int lis, std::initializer_list<std::string_view> texts) {
  lines(lis, texts);
  STOP_PROGRAM(0);
}

}  // namespace pilot_detail

namespace {

using pilot_detail::trace;

// An absent or empty matrix counts as zero, so the stability check also works with only some of
// the matrices supplied.
float entry(const FArray<float, 2>* m, int i, int j) {
  return m == nullptr || m->empty() ? 0.0f : (*m)(i, j);
}

// The closed-loop sway-yaw check: q(lambda) = qa lambda^2 + qb lambda + qc with both roots
// positive gives the two natural periods; anything else is only a warning.
void stability_check(const InitPilotContext& c, const AutopilotModule& a, const FArray<float, 2>& integral) {
  auto M = [&](int i, int j) { return entry(c.mass, i, j) + entry(c.local_added_mass, i, j); };
  auto D = [&](int i, int j) { return a.rudder_damping(i, j) + entry(c.local_damping, i, j); };
  auto K = [&](int i, int j) { return a.rudder_stiffness(i, j) + entry(c.local_stiffness, i, j); };
  // These are the coefficients of det(K - lambda M) for sway and yaw, with lambda the squared
  // frequency; damping enters only through its product with the integral gain in qc.
  const float qa = M(2, 2) * M(6, 6) - M(6, 2) * M(2, 6);
  const float qb = -M(6, 6) * K(2, 2) - M(2, 2) * K(6, 6) + M(2, 6) * K(6, 2) + M(6, 2) * K(2, 6);
  const float qc = (K(2, 2) * K(6, 6) - K(2, 6) * K(6, 2)) + D(2, 2) * integral(6, 6) - D(6, 2) * integral(2, 6);
  const float disc = qb * qb - 4.0f * qa * qc;
  auto warn = [&] {
    trace(c.lis, "WARNING: ");
    trace(c.lis, "Auto-pilot coefficients will give unstable results!");
  };
  // A vanishing sway-yaw mass leaves no quadratic to solve: no periods either.
  if (disc < 0.0f || qa == 0.0f) {
    warn();
    return;
  }
  const float root = std::sqrt(disc);
  // For qa = 1, qb = -5, qc = 4 the root is 3, which gives l1 = 4 and l2 = 1. The negated tests
  // that follow also reject a NaN.
  const float l1 = (root - qb) / (2.0f * qa), l2 = -(qb + root) / (2.0f * qa);
  if (!(l1 > 0.0f) || !(l2 > 0.0f)) {
    warn();
    return;
  }
  const float two_pi = rounded_pi::kTwoPi, sg = std::sqrt(c.items.GRAV);
  trace(c.lis, "natural periods autopilot: ");
  // Dividing by sg turns solver time into seconds.
  trace(c.lis, "period 1: ", two_pi / std::sqrt(l1) / sg);
  trace(c.lis, "period 2: ", two_pi / std::sqrt(l2) / sg);
}

}  // namespace

void INIT_PILOT(InitPilotContext& c, AutopilotModule& a) {
  auto& in = c.items;
  const int n = c.nmot;
  // Sized before the test for no rudder, so both matrices have their n by n shape even when IRUD
  // is 0.
  a.rudder_damping.resize(n, n);
  a.rudder_stiffness.resize(n, n);
  FArray<float, 2> integral(n, n);
  if (in.IRUD == 0) return;

  for (int m = 1; m <= in.IRUD; ++m) {
    // A speed left at zero becomes 1.2 times SPEEDX, for example 6 for SPEEDX = 5. It is written
    // back to the items, so later readers see the replaced value.
    if (std::fabs(in.RUD_U(m)) < 1.0e-8f) in.RUD_U(m) = 1.2f * in.SPEEDX;
    const float U = in.RUD_U(m);
    // The terms below divide by U, so a rudder without positive inflow adds nothing.
    if (!(U > 0.0f)) continue;
    const float A = -0.5f * in.RUD_CL(m) * in.RUD_AR(m) * U * U;
    const float XR = in.RUD_XR(m), ZR = in.RUD_ZR(m);
    const float K1 = in.RUD_K1(m), K2 = in.RUD_K2(m), K3 = in.RUD_K3(m), K4 = in.RUD_K4(m), K5 = in.RUD_K5(m);
    // Every entry pairs a sway force g on motion j with the roll moment -ZR g and the yaw
    // moment XR g of the same force at the rudder.
    auto add = [&](FArray<float, 2>& to, int j, float g) {
      to(2, j) += g;
      to(4, j) += -ZR * g;
      to(6, j) += XR * g;
    };
    add(a.rudder_damping, 2, -A / U);
    add(a.rudder_damping, 4, ZR * A / U);
    add(a.rudder_damping, 6, A * (K2 - XR / U));
    // K3, K5 and K1 feed sway, roll and yaw back into the rudder angle. The extra 1 is the yaw
    // angle itself, which turns the rudder against the flow even without any pilot action.
    add(a.rudder_stiffness, 2, K3 * A);
    add(a.rudder_stiffness, 4, K5 * A);
    add(a.rudder_stiffness, 6, (K1 + 1.0f) * A);
    // K4 acts on the summed yaw; this matrix is local and serves only the stability check.
    add(integral, 6, K4 * A);
  }

  stability_check(c, a, integral);

  // Rounded to the nearest step and at least 1: TPILOT = 1 with TSTEP = 0.3 gives 3. This is also
  // the length of the four windows.
  a.istep_pilot = std::max(1, static_cast<int>(std::lround(in.TPILOT / in.TSTEP)));
  trace(c.lis, "istep_pilot", a.istep_pilot);
  for (auto* v : {&a.log_yaw, &a.log_sway, &a.log_yaw_rate, &a.log_sway_rate}) v->resize(a.istep_pilot);
  a.log_count = 0;

  a.dyaw0 = a.dyaw = in.SDIS0(6);
  a.yaw_sum = 0;
  // Sway at the rudder reference point, carried over from the motion origin by small-angle roll
  // and yaw terms: sway 1, yaw 0.1 and an x offset of -50 give -4.
  a.dsway = in.SDIS0(2) - (in.ZMTN_RUD - in.ZMTN) * in.SDIS0(4) + (in.XMTN_RUD - in.XMTN) * in.SDIS0(6);
  // Current and previous angle start equal, so no rudder movement is implied before the first
  // step.
  for (int k = 1; k <= std::min(in.IRUD, kRudderSlots); ++k) a.delta(k) = a.delta_old(k) = in.RUD_ANGLE0(k);

  if (in.MODE_PILOT == 3) {
    int active = 0;
    for (int k = 1; k <= in.IRUD; ++k)
      if (in.RUD_RATEMAX(k) > 1.0e-8f) ++active;
    if (active != 1)
      pilot_detail::stop_with(c.lis, {"ERROR: Error detected in INIT_PILOT", "mode_pilote=3 requires one and only one",
                                      "active rudder..."});
    InitPoslogContext p(in, n);
    p.lis = c.lis;
    p.mass = c.mass;
    p.restoring = c.restoring;
    init_poslog(p, a);
  }
}

AutopilotState autopilot_restart_state(const AutopilotModule& a, int irud) {
  AutopilotState s;
  s.samples = a.log_count;
  for (int k = 1; k <= std::min(irud, kRudderSlots); ++k) s.rudder_angle.push_back(a.delta(k));
  // The order of this list is the layout of the window array; take_autopilot_restart_state must
  // use the same one.
  const FArray<float, 1>* logs[4] = {&a.log_yaw, &a.log_sway, &a.log_yaw_rate, &a.log_sway_rate};
  for (int w = 0; w < 4; ++w) s.window[w].assign(logs[w]->begin(), logs[w]->end());
  return s;
}

void take_autopilot_restart_state(const AutopilotState& s, AutopilotModule& a) {
  const int n = std::min(static_cast<int>(s.rudder_angle.size()), kRudderSlots);
  for (int k = 1; k <= n; ++k) a.delta(k) = a.delta_old(k) = s.rudder_angle[static_cast<std::size_t>(k - 1)];
  FArray<float, 1>* logs[4] = {&a.log_yaw, &a.log_sway, &a.log_yaw_rate, &a.log_sway_rate};
  for (int w = 0; w < 4; ++w) {
    // If the pilot window changed between the runs, only the part that fits both lengths is
    // copied.
    const std::size_t m = std::min(s.window[w].size(), logs[w]->size());
    std::copy(s.window[w].begin(), s.window[w].begin() + static_cast<long>(m), logs[w]->begin());
  }
  // Keeps the count inside the present window: 12 stored samples with istep_pilot = 10 become 10.
  a.log_count = std::clamp(s.samples, 0, a.istep_pilot);
}

void init_pilot_main_call(input::KelvoInp& items, RunControl&) {
  InitPilotContext c(items);
  c.nmot = arrays.nmot;
  c.lis = LISTING_UNIT;
  c.mass = &input::inslv.body.mass;
  c.local_added_mass = &arrays.local_added_mass;
  c.local_damping = &arrays.local_damping;
  c.local_stiffness = &arrays.local_stiffness;
  INIT_PILOT(c, autopilot);
}

}  // namespace kelvo::solver
