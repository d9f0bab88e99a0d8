// The rudder command and the rudder and jet forces of every pass.
#include <algorithm>
#include <cmath>

#include "panel_model/modes.hpp"
#include "platform/file_helpers.hpp"
#include "input/detail.hpp"
#include "solver/regulators/autopilot.hpp"
#include "solver/regulators/autopilot_detail.hpp"
#include "solver/core/force_context.hpp"
#include "solver/core/motion_state.hpp"
#include "solver/core/run_control.hpp"
#include "solver/core/run_units.hpp"
#include "waves/iwave.hpp"

namespace kelvo::solver {

namespace {

using pilot_detail::kDeg;
using pilot_detail::kPi;
using pilot_detail::trace;

// Sets the angle of each rudder in a pass and turns it into a row of generalised forces.
// bind_pilot installs a callback that fills a PilotContext and calls PILOT; the mode there sets
// commands and limited rates, or reads the angles, and angles_and_forces then moves the angles and
// writes the forces. Outside mode 3 the first pass of a step works from a log that the other
// passes fill, so log, means, commands and rates must survive in AutopilotModule between calls.
// Angles are held in radians; degrees appear in the pilot file and the listing.
constexpr float kSmall = 1.0e-8f;

// Mode 4: the angles of FILE_PILOT (degrees), read afresh in every call; 101 read attempts.
void read_pilot_file(const PilotContext& c, AutopilotModule& a) {
  const auto& in = c.items;
  if (a.pilot_file_unit == 0) a.pilot_file_unit = GET_FREE_UNIT();
  const int u = a.pilot_file_unit;
  const int n = std::min(in.IRUD, kRudderSlots);
  fio::OpenSpec spec;
  spec.file = std::string(input::detail::trim_right(in.FILE_PILOT));
  spec.status = "OLD";
  spec.action = "READ";
  const bool open = fio::OPEN(u, spec) == 0;
  bool read = false;
  // A failed open skips the loop and leaves read false, so it ends in the same stop as 101 failed
  // reads.
  for (int attempt = 1; open && attempt <= 101 && !read; ++attempt) {
    fio::Reader r(u, "*");
    r >> std::span<float>(&a.delta(1), static_cast<std::size_t>(n));
    read = r.finish() == 0;
  }
  (void)fio::CLOSE(u);
  if (!read) pilot_detail::stop_with(c.lis, {"ERROR: Error detected in PILOT", "Not able to read rudder angles!"});
  // The values replace the current angles, not the commands: 90 in the file becomes about 1.571.
  for (int k = 1; k <= n; ++k) a.delta(k) = a.delta(k) * kPi / 180.0f;
}

// The limited rate towards the command; r is the unlimited one.
float limited_rate(const PilotContext& c, AutopilotModule& a, int k) {
  const auto& in = c.items;
  float r = 0;
  // Rate 0 stays for a rudder whose RUD_RATEMAX does not exceed kSmall; angles_and_forces then
  // does not move it towards its command.
  a.delta_rate(k) = 0;
  if (in.RUD_RATEMAX(k) > kSmall) {
    r = (a.delta_cmd(k) - a.delta(k)) / in.TSTEP;
    const float rmax = in.RUD_RATEMAX(k);
    // Cuts the size and keeps the sign: from 0 to 0.2 in TSTEP 0.5 asks for r = 0.4, and with rmax
    // = 0.1 the stored rate is 0.1.
    a.delta_rate(k) = rmax > std::fabs(r) ? r : (r >= 0.0f ? rmax : -rmax);
  }
  return r;
}

// Mode 3: position log, and at the end of an adaptation interval the fit and the new command.
void adaptive_trim(PilotContext& c, AutopilotModule& a) {
  const auto& in = c.items;
  const int n = std::min(in.IRUD, kRudderSlots);
  Poslog& p = a.poslog;
  if (c.step % p.Nl == 0) poslog_update(c, p);
  if (a.mode3_start) {
    for (int k = 1; k <= n; ++k) {
      a.delta_cmd(k) = a.delta_old(k);
      if (in.RUD_RATEMAX(k) > kSmall) a.delta_last = a.delta_old(k);
    }
  }
  if (c.step % p.Na == 0 && c.step > c.start_step) {
    a.active = 0;
    // Counting down leaves the lowest number: if rudders 2 and 3 can move, active ends as 2.
    for (int k = n; k >= 1; --k)
      if (in.RUD_RATEMAX(k) > kSmall) a.active = k;
    const int act = a.active;
    // This block can run once per stage of the same step, and update_rudder overwrites the
    // command. Going back to delta_last stops the changes from adding up: with delta_last 0.10 and
    // a change of 0.02, two stages each give 0.12, not 0.14.
    if (!a.mode3_start) a.delta_cmd(act) = a.delta_last;
    fit_poslog(c.lis, p, a.lmot, a.delta_cmd(act), c.stage, c.nstages, in.FILE_NAV, a.nav_unit, in.GRAV);
    for (int k = 1; k <= n; ++k) {
      if (!(in.RUD_DRMAX(k) >= kSmall)) continue;
      if (a.update_unit == 0) a.update_unit = GET_FREE_UNIT();
      UpdateRudderArgs u;
      u.unit = a.update_unit;
      u.lis = c.lis;
      u.ANGLE_DELTA = in.ANGLE_DELTA, u.DRIFT_ACCEPT = in.DRIFT_ACCEPT, u.YAW_ACCEPT = in.YAW_ACCEPT;
      u.TDRIFT = in.TDRIFT;
      update_rudder(u, a.lmot, a.update, a.delta_cmd(k));
      if (input::detail::given(in.FILE_DRIFT) && c.stage == c.nstages)
        write_drift_log(a.drift_unit, p, a.lmot, in.FILE_DRIFT, in.GRAV, c.lis);
    }
    // The base angle moves on only in the last stage, when the command of the interval is final.
    if (c.stage == c.nstages) a.delta_last = a.delta_cmd(act);
    a.mode3_start = false;
  }
  for (int k = 1; k <= n; ++k) (void)limited_rate(c, a, k);
}

// A pass other than the first of its step: one sample of the pilot log.
void sample(const PilotContext& c, AutopilotModule& a) {
  const auto& in = c.items;
  const auto& sdis = *c.sdis;
  const auto& srate = *c.srate;
  const int l = c.lvl;
  // The log is a sliding window of istep_pilot samples, oldest first; once it is full, the entries
  // move down one place and the newest takes the last. control_pass needs this order for its
  // differences. istep_pilot must be at least 1, as the index starts at 1.
  if (a.log_count < a.istep_pilot) {
    ++a.log_count;
  } else {
    for (auto* v : {&a.log_yaw, &a.log_sway, &a.log_yaw_rate, &a.log_sway_rate})
      for (int i = 1; i < a.istep_pilot; ++i) (*v)(i) = (*v)(i + 1);
  }
  const int i = a.log_count;
  a.log_yaw(i) = sdis(l, 6);
  // Carries the sway from XMTN, ZMTN to XMTN_RUD, ZMTN_RUD with small-angle yaw and roll terms: 10
  // further forward at yaw 0.02 adds 0.2.
  a.log_sway(i) = sdis(l, 2) + (in.XMTN_RUD - in.XMTN) * sdis(l, 6) - (in.ZMTN_RUD - in.ZMTN) * sdis(l, 4);
  a.log_yaw_rate(i) = srate(l, 6);
  a.log_sway_rate(i) = srate(l, 2);
}

// The first pass of a step: window means and rates, the command of every rudder and its rate.
void control_pass(const PilotContext& c, AutopilotModule& a) {
  const auto& in = c.items;
  const auto& sdis = *c.sdis;
  const auto& svel = *c.svel;
  const auto& ssum = *c.ssum;
  const auto& y0tvg = *c.y0tvg;
  const int l = c.lvl;
  const int nc = a.log_count;
  // An empty log (the first control pass of a restarted run) keeps the last means and rates.
  if (nc > 0) {
    float sy = 0, ss = 0;
    for (int i = 1; i <= nc; ++i) sy += a.log_yaw(i), ss += a.log_sway(i);
    a.dyaw = sy / static_cast<float>(nc);
    a.dsway = ss / static_cast<float>(nc);
    if (a.istep_pilot > 1) {
      // The logged stretch counts as nc / istep_pilot of TPILOT: with 2 of 4 samples and TPILOT =
      // 2, w = 4 / (2 * 2) = 1. A full window divides the change by TPILOT.
      const float w = static_cast<float>(a.istep_pilot) / (static_cast<float>(nc) * in.TPILOT);
      a.vyaw = w * (a.log_yaw(nc) - a.log_yaw(1));
      a.vsway = w * (a.log_sway(nc) - a.log_sway(1));
    } else {
      a.vyaw = a.log_yaw_rate(1);
      a.vsway = a.log_sway_rate(1);
    }
  }
  const bool speed = in.SPEEDX > kSmall;
  if (in.ILIN == 3) {
    // Near zero speed the quotient is skipped and yaw_sum keeps its former value.
    if (speed) a.yaw_sum = y0tvg(l) / in.SPEEDX;
  } else {
    a.yaw_sum = ssum(l, 6);
  }
  trace(c.lis, "vyaw,vsway", kDeg * a.vyaw, kDeg * svel(l, 6), a.vsway, svel(l, 2));
  trace(c.lis, "dyaw,dyaw0", kDeg * a.dyaw, kDeg * a.dyaw0, kDeg * sdis(l, 6));
  trace(c.lis, "dsway,dsway0", a.dsway, a.dsway0, sdis(l, 2) + y0tvg(l));
  if (speed) trace(c.lis, "ssum(6),y0tvg/U", ssum(l, 6), y0tvg(l) / in.SPEEDX);

  for (int k = 1; k <= std::min(in.IRUD, kRudderSlots); ++k) {
    a.delta_old(k) = a.delta(k);
    const float D = in.RUD_DRMAX(k);
    switch (in.MODE_PILOT) {
      case 0: {
        float cmd = in.RUD_K1(k) * (a.dyaw + (speed ? a.vsway / in.SPEEDX : 0.0f)) + in.RUD_K2(k) * a.vyaw +
                    in.RUD_K3(k) * a.dsway + (in.RUD_K3(k) * in.SPEEDX + in.RUD_K4(k)) * a.yaw_sum +
                    in.RUD_K5(k) * sdis(l, 4);
        // The limit comes before the dead band and needs ILIN above 0. With D = 0.6 and a dead
        // band of 0.05, 0.8 becomes 0.6 and 0.03 becomes 0.
        if (in.ILIN > 0 && std::fabs(cmd) > D) cmd = std::copysign(std::fabs(D), cmd);
        if (in.RUD_DEADBAND(k) > std::fabs(cmd)) cmd = 0.0f;
        a.delta_cmd(k) = cmd;
        break;
      }
      case 1: {
        const float psi = sdis(l, 6);
        float cmd = -D;
        if (D > kSmall) {
          // D is both the rudder amplitude and the yaw at which the command flips: with 10
          // degrees, the command is -10 until yaw reaches 10, then +10 until yaw falls to -10.
          // zigzag_phase holds the side between steps and is shared by the rudders, so a flip by
          // one is seen by those after it in this loop.
          if (a.zigzag_phase == -1) {
            if (!(D > psi)) cmd = D, a.zigzag_phase = 0;
          } else {
            cmd = D;
            if (!(psi > -D)) cmd = -D, a.zigzag_phase = -1;
          }
        }
        a.delta_cmd(k) = cmd;
        break;
      }
      case 2:
        a.delta_cmd(k) = D;
        break;
      default:
        break;
    }
    // This rate lasts for the whole step, as the later passes only sample the motion.
    const float r = limited_rate(c, a, k);
    trace(c.lis, "rudder", k, kDeg * a.delta_old(k), kDeg * a.delta_cmd(k), kDeg * a.delta_rate(k), kDeg * r);
  }
}

// The wave velocity felt by rudder k, in the ship's axes.
void rudder_wave_velocity(const PilotContext& c, int k, float (&w)[3]) {
  const auto& in = c.items;
  w[0] = w[1] = w[2] = 0;
  if (c.wave == nullptr || !waves::iwave_present(*c.wave) || !(in.RUD_U(k) > 0.0f) || in.IRUD_WAVE <= 0) return;
  const float XR = in.RUD_XR(k), YR = in.RUD_YR(k), ZR = in.RUD_ZR(k);
  if (in.ILIN != 3) {
    const float p[3] = {XR, YR, ZR};
    waves::iwave_vel(w, p, c.t, *c.wave);
    return;
  }
  const auto& sdis = *c.sdis;
  const int l = c.lvl;
  const float psi = sdis(l, 6), phi = sdis(l, 4), theta = sdis(l, 5);
  const float cp = std::cos(psi), sp = std::sin(psi);
  // The height follows heave, roll and pitch; the point never lies above the mean surface.
  const float z = sdis(l, 3) - XR * std::sin(theta) + YR * std::sin(phi) + ZR * std::cos(phi) * std::cos(theta);
  // With ILIN 3 the mounting point is turned by the yaw and shifted by the ship's displacement,
  // since the wave is evaluated at a place in space; otherwise the mounting coordinates are passed
  // unchanged.
  const float p[3] = {XR * cp - YR * sp + sdis(l, 1) + (*c.x0tvg)(l), XR * sp + YR * cp + sdis(l, 2) + (*c.y0tvg)(l),
                      std::min(0.0f, z)};
  waves::iwave_vel(w, p, c.t, *c.wave);
  const float uw = w[0], vw = w[1];
  // Turns the velocity back by the yaw: at psi = 90 degrees, (1, 0) becomes (0, -1).
  w[0] = uw * cp + vw * sp;
  w[1] = vw * cp - uw * sp;
}

// Angle of every rudder after half a step at its rate, and its generalised force.
void angles_and_forces(const PilotContext& c, AutopilotModule& a, FArray<float, 2>& rf) {
  const auto& in = c.items;
  const auto& svel = *c.svel;
  const auto& sdis = *c.sdis;
  const int l = c.lvl;
  for (int k = 1; k <= std::min(in.IRUD, kRudderSlots); ++k) {
    if (in.RUD_RATEMAX(k) > kSmall) {
      // Each pass advances half a step, so a third pass would overshoot without the two bounds
      // below. From 0 towards 0.1 with TSTEP 0.5 and rate 0.2, the passes give 0.05, 0.10 and
      // again 0.10.
      float ang = a.delta(k) + 0.5f * in.TSTEP * a.delta_rate(k);
      if (a.delta_rate(k) > 0.0f) ang = std::min(ang, a.delta_cmd(k));
      if (a.delta_rate(k) < 0.0f) ang = std::max(ang, a.delta_cmd(k));
      a.delta(k) = ang;
    }
    if (in.ILIN == 3) a.delta(k) = std::min(in.RUD_DRMAX(k), std::max(-in.RUD_DRMAX(k), a.delta(k)));
    const float delta = a.delta(k);
    const float XR = in.RUD_XR(k), YR = in.RUD_YR(k), ZR = in.RUD_ZR(k);
    float F[3] = {0, 0, 0};
    for (int m = 1; m <= c.nmot; ++m) rf(k, m) = 0.0f;
    // The last IJET of the IRUD units are jets: with IRUD = 3 and IJET = 1, unit 3. For them
    // RUD_CL enters as the outflow speed and RUD_AR as the area.
    if (k > in.IRUD - in.IJET) {
      const float sn = std::sin(delta), cs = std::cos(delta), V = in.RUD_CL(k), A = in.RUD_AR(k);
      const float fx = A * V * (V * cs - in.SPEEDX) / in.GRAV, fy = A * V * (V * sn - in.SPEEDY) / in.GRAV;
      F[0] = cs * fx - sn * fy;
      F[1] = sn * fx + cs * fy;
    } else {
      float w[3];
      rudder_wave_velocity(c, k, w);
      const float U = in.RUD_U(k);
      // Inflow relative to the moving rudder; yaw and roll rates add the sideways velocity they
      // cause at XR and ZR. ILIN 0 uses uy for the inflow angle but U alone for V2.
      const float ux = U - w[0] + svel(l, 1), uy = svel(l, 2) - w[1] + XR * svel(l, 6) - ZR * svel(l, 4);
      const float V2 = in.ILIN == 0 ? U * U : ux * ux + uy * uy;
      trace(c.lis, "k,u", ux, uy, V2, w[0], w[1], w[2]);
      const float second = in.ILIN == 0 ? U : ux;
      // With both components near zero the direction has no meaning, so alpha is 0 instead of an
      // angle made from rounding noise.
      const float alpha = std::fabs(uy) <= kSmall && std::fabs(second) <= kSmall ? 0.0f : std::atan2(-uy, second);
      const float deltar = alpha + delta;
      trace(c.lis, "k,delta,deltar,alpha,yaw", k, 180.0f * delta / kPi, 180.0f * deltar / kPi, 180.0f * alpha / kPi,
            180.0f * sdis(l, 6) / kPi, svel(l, 6));
      const float L = 0.5f * in.RUD_CL(k) * in.RUD_AR(k) * V2 * deltar;
      if (in.ILIN == 0) {
        F[1] = L;
      } else {
        // As deltar - delta = alpha, the products reduce to L sin(alpha) and L cos(alpha): the
        // lift stands across the inflow, not across the rudder. For alpha = 0.05 they are 0.050 L
        // and 0.999 L.
        F[0] = L * (std::sin(deltar) * std::cos(delta) - std::cos(deltar) * std::sin(delta));
        F[1] = L * (std::sin(delta) * std::sin(deltar) + std::cos(deltar) * std::cos(delta));
      }
    }
    rf(k, 1) = F[0];
    rf(k, 2) = F[1];
    rf(k, 3) = F[2];
    if (c.nmot >= 6) {
      // Moments of the force at XR, YR, ZR; the terms with F[2] are left out because it stays 0.
      rf(k, 4) = -ZR * F[1];
      rf(k, 5) = ZR * F[0];
      rf(k, 6) = XR * F[1] - YR * F[0];
    }
    const float p[3] = {XR, YR, ZR};
    for (int m = 7; m <= c.nmot; ++m) {
      const auto phi = panel_model::GET_MODE_VECTOR(m, p);
      rf(k, m) = F[0] * phi[0] + F[1] * phi[1] + F[2] * phi[2];
    }
  }
}

}  // namespace

// Runs one pass. Mode 3 does its own logging and fit; in the other modes a pass with first_pass 1
// sets the rates, and the rest record motion for the next step. The forces come last because they
// use the rates and commands just set.
void PILOT(PilotContext& c, AutopilotModule& a, FArray<float, 2>& rudder_force) {
  const auto& in = c.items;
  // During the first step, while t does not exceed TSTEP, the zigzag is put back to its -D side.
  if (in.TSTEP >= c.t) a.zigzag_phase = -1;
  if (in.MODE_PILOT == 3) {
    adaptive_trim(c, a);
  } else {
    if (in.MODE_PILOT == 4) read_pilot_file(c, a);
    if (c.first_pass != 1) {
      sample(c, a);
    } else {
      control_pass(c, a);
    }
  }
  angles_and_forces(c, a, rudder_force);
}

// Copies the stiffness and damping of the autopilot into the force context and installs the pilot
// callback. The callback holds c, h and att by reference and wave as a pointer, and
// autopilot.motion keeps the address of h, so these must outlive the binding.
void bind_pilot(ForceContext& c, const MotionHistories& h, const BodyAttitude& att, const waves::IWave* wave) {
  autopilot.motion = &h;
  auto take = [&c](const FArray<float, 2>& from, FArray<float, 2>& to) {
    for (int j = 1; j <= std::min<int>(c.nmot, static_cast<int>(from.extent(2))); ++j)
      for (int i = 1; i <= std::min<int>(c.nmot, static_cast<int>(from.extent(1))); ++i) to(i, j) = from(i, j);
  };
  take(autopilot.rudder_stiffness, c.pilot_stiffness_1);
  take(autopilot.rudder_damping, c.pilot_damping_1);
  c.pilot = [&c, &h, &att, wave](ForceModule& f, int l) {
    const RunControl& rc = main_loop_state.runctl;
    PilotContext p(c.items);
    p.nmot = c.nmot;
    p.lvl = l;
    p.lis = c.lis;
    p.sdis = &h.sdis, p.svel = &h.svel, p.srate = &h.sdisdot, p.ssum = &h.sdisint;
    p.x0tvg = &h.x0tvg, p.y0tvg = &h.y0tvg;
    p.rotation = &att.EUL;
    p.wave = wave;
    p.t = c.t;
    // The start-time evaluation (stage 1 of the force step) is never a control pass.
    p.first_pass = c.stage == 1 ? 0 : rc.ifirst_stage;
    p.stage = c.stage == 1 ? 1 : rc.istage;
    p.nstages = c.stage == 1 ? 1 : rc.mstep;
    p.step = c.it;
    p.start_step = main_loop_state.values.istep0;
    PILOT(p, autopilot, f.rudder_forces);
  };
}

}  // namespace kelvo::solver
