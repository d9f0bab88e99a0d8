// The slamming step of a stage.
#include "solver/slamming/slam_step.hpp"

#include <algorithm>
#include <cmath>

#include "platform/file_helpers.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "solver/slamming/slam_files.hpp"
#include "solver/slamming/slam_pulse.hpp"
#include "solver/slamming/slam_snapshot.hpp"

namespace kelvo::solver {

namespace {

// Turns the body motion and the wave elevation at each slamming section into panel pressures, once
// per stage. GET_SLAMMING refreshes the body state in the shared module slam, runs set_up while
// nsec is still -1, then sends the sections in order through section_stage, which works from the
// histories left by the last finished step. Only the last stage of a step calls section_results,
// which writes the output and shifts the section histories. The shared times are shifted after the
// section loop, so they stay in step with those histories.
constexpr int kTraceUnit = 123;  // debug.log

double zeta0_at(const SlamModule& m, const GetSlammingArgs& a, const Vec3& pe) {
  if (m.calm) return swave_elev(pe[0], pe[1], m.t_now, m.swave);
  const waves::Point p{static_cast<float>(pe[0]), static_cast<float>(pe[1]), static_cast<float>(pe[2])};
  return static_cast<double>(waves::iwave_elev(p, a.t, *a.iwave));
}

void write_earth_position(const GetSlammingArgs& a, const Vec3& pe, double zeta0) {
  const float time = a.t / 3.132092f;
  fio::Writer w(a.pos_unit, "(5F12.4)");
  w << time << pe[0] << pe[1] << pe[2] << zeta0;
  if (w.finish() != 0) {
    slam_line(a.listing, "ERROR: Error detected in GET_SLAMMING");
    slam_line(a.listing, "Not able to write into slam_earth_pos1.dat");
    slam_line(a.listing, fio::last_iomsg());
    STOP_PROGRAM(0);
  }
}

[[noreturn]] void refuse_penetration(int listing, int isec, double h_max, double h_now) {
  slam_line(listing, "ERROR: Error detected in GET_SLAMMING");
  slam_line(listing, "Slamming section ", isec);
  slam_line(listing, "h_max = ", h_max);
  slam_line(listing, "h     = ", h_now);
  slam_line(listing, "You should include extra points above");
  slam_line(listing, "your (y,z) curve if you need calculations for");
  slam_line(listing, "h > h_max. This will probably give a more");
  slam_line(listing, "realistic pressure distribution in space and");
  slam_line(listing, "time.");
  STOP_PROGRAM(0);
}

// PREP_2DBEM_DATA has to come before the resizing, because it finds nsec, which sizes the centre
// and node arrays, and reads the boxes whose centres are taken here. It also replaces the -1 in
// nsec, so GET_SLAMMING does not run this set-up again.
void set_up(GetSlammingArgs& a, SlamModule& m) {
  if (m.calm) m.swave = COPY_IWAVES(a.listing, a.components, a.MODE);
  Prep2dbemArgs prep;
  prep.listing = a.listing;
  prep.FILE_SLAM = a.FILE_SLAM;
  prep.FILE_TVG = a.FILE_TVG;
  prep.FILE_DRYGEO = a.FILE_DRYGEO;
  prep.SLAMPULS = a.SLAMPULS;
  prep.panels = a.panels;
  prep.panels.nmot = a.nmot;
  prep.panels.n_body = m.npan_tot;
  PREP_2DBEM_DATA(prep, m);
  m.xsec.resize(m.nsec);
  m.ysec.resize(m.nsec);
  m.zsec.resize(m.nsec);
  m.isec_near.resize(m.nsec);
  m.isec_near.fill(0);
  for (int i = 1; i <= m.nsec; ++i) {
    const auto c = box_centre(m.slamsec(i).box);
    m.xsec(i) = static_cast<float>(c[0]);
    m.ysec(i) = static_cast<float>(c[1]);
    m.zsec(i) = static_cast<float>(c[2]);
  }
  if (a.sheets.nodes != nullptr) NEAREST_SHEET_NODES(m.nsec, m.xsec, m.ysec, m.zsec, m.isec_near, a.sheets);
  refuse_sections_without_sheet_node(a.listing, m.isec_near, a.REL_V_MODEL);
  m.vtf_unit = GET_FREE_UNIT();
  m.vtf_scratch = GET_FREE_UNIT();
  SlamVtfInit v;
  v.listing = a.listing;
  v.unit = m.vtf_unit;
  v.scratch = m.vtf_scratch;
  v.name = m.vtf_name;
  v.nodes = a.panels.nodes;
  v.corners = a.panels.corners;
  v.nA = a.nA;
  v.nB = a.nB;
  v.element_index = a.panels.element_index;
  v.t = a.t;
  v.GRAV = a.GRAV;
  VTF_SLAM_INIT(v, m);
  SLAMRES2FILE_HEADING(a.listing);
}

// Work arrays of the pulse option, sized once per GET_SLAMMING call and reused from section to
// section. Without SLAMPULS they stay empty.
struct PulseCoefficients {
  FArray<double, 1> v1, v2;
};

// Per section, every stage: the values that the last stage writes.
struct SectionStage {
  Vec3 pos_ship{}, pos_earth{}, vel{}, acc{}, acc_lin{}, acc_rest{};
  double zeta0 = 0, zeta = 0, h_now = 0, hg_now = 0, h_max = 0, z_low = 0;
};

// Positions, elevations and motions are gathered before the wet test, so a dry section still
// returns them for the results. It adds no pressure, and the zeros that GET_SLAMMING filled in
// remain.
SectionStage section_stage(GetSlammingArgs& a, SlamModule& m, int isec, PulseCoefficients& pc) {
  SlamSection& s = m.slamsec(isec);
  SectionStage r;
  r.pos_ship = box_centre(s.box);
  r.pos_earth = SLAM_POINT_POSITION(r.pos_ship, m.body);
  r.zeta0 = zeta0_at(m, a, r.pos_earth);
  if (isec == 1 && a.pos_unit != 0) write_earth_position(a, r.pos_earth, r.zeta0);
  r.zeta = r.zeta0;
  if (a.REL_V_MODEL == 1 && a.step > 1) r.zeta = r.zeta0 + (*a.earth_nodes)(3, m.isec_near(isec));
  const Penetration pen = section_penetration(s, s.h_last, s.hg_last, r.zeta, m.body);
  r.h_now = pen.h_now;
  r.hg_now = pen.hg_now;
  r.vel = SLAM_POINT_VELOCITY(r.pos_ship, m.body);
  r.vel[2] -= slam_zeta_rate(m.t_now, r.zeta, m.t_last, s.zeta_last, m.t_prev, s.zeta_prev);
  r.acc = SLAM_POINT_ACCELERATION(r.pos_ship, m.body);
  // The curvature is taken from zeta0 and the rate above from zeta, which is why the section keeps
  // a separate history of each.
  r.acc[2] -= slam_zeta_curvature(m.t_now, r.zeta0, m.t_last, s.zeta0_last, m.t_prev, s.zeta0_prev);
  r.acc_lin = SLAM_POINT_ACC_LINEAR(r.pos_ship, m.body);
  // The wave curvature is already taken off acc[2], so it ends up in acc_rest. With a total of
  // 1.5, a curvature of 0.2 and a linear part of 1.0, acc[2] is 1.3 and acc_rest[2] is 0.3.
  for (int i = 0; i < 3; ++i) r.acc_rest[i] = r.acc[i] - r.acc_lin[i];
  r.h_max = s.z_top - s.z_bottom;
  r.z_low = SLAM_POINT_POSITION({r.pos_ship[0], r.pos_ship[1], s.z_bottom}, m.body)[2];
  // With z_bottom -2.5 and z_top 0.5, h_max is 3: a penetration of exactly 3 passes, 3.01 stops
  // the run.
  if (r.h_now > r.h_max) refuse_penetration(a.listing, isec, r.h_max, r.h_now);
  if (r.h_now <= 0) {
    s.wet = false;
    return r;
  }
  s.wet = true;
  slam_line(kTraceUnit, "Time/slamsec/depth = ", m.t_now / std::sqrt(static_cast<double>(a.GRAV)), isec, r.h_now);
  ALLOCATE_SNAPSHOT(r.h_now, r.hg_now, a.SLAMPULS, s, s.snap);
  const double vr = r.vel[2];
  if (a.SLAMPULS) {
    PulseArgs p;
    p.h_start = r.h_now;
    p.acc1 = r.acc_lin[2] + r.acc_rest[2];
    p.acc2 = slam_second_acceleration(r.acc_lin[2], r.acc_rest[2]);
    find_vi_cof(a.listing, s, vr, p.acc1, r.h_now, p.h_end1, m.t_now, m.dt_now, pc.v1);
    find_vi_cof(a.listing, s, vr, p.acc2, r.h_now, p.h_end2, m.t_now, m.dt_now, pc.v2);
    p.v1_cof = &pc.v1;
    p.v2_cof = &pc.v2;
    p.T = m.dt_now;
    PRS_PULS(p, s, s.snap);
  }
  // The pressure routines below receive plist but not the snapshot, so this stage's values must
  // reach the panels first.
  carry_snapshot_to_panels(s.plist, s.snap, r.h_now, a.SLAMPULS);
  if (a.SLAMPULS)
    SLAM_PANEL_PRESSURE_PULSE(s.plist, *a.p_slam, *a.a_slam);
  else
    SLAM_PANEL_PRESSURE(s.plist, r.acc_rest, r.acc_lin, r.vel, *a.p_slam, *a.a_slam, a.PRS_SLAM_MAX);
  return r;
}

// The report block, the series lines and the histories of a section on the last stage.
void section_results(GetSlammingArgs& a, SlamModule& m, int isec, const SectionStage& r) {
  SlamSection& s = m.slamsec(isec);
  const int lev_prev = std::max(a.lev, 1);  // the entry before the current one, never outside
  SlamReportArgs rep;
  rep.isec = isec;
  rep.plist = &s.plist;
  rep.vel = r.vel;
  rep.t = a.t;
  rep.stage = a.stage;
  rep.h_now = r.h_now;
  rep.zeta0 = r.zeta0;
  rep.pos_ship = r.pos_ship;
  rep.GRAV = a.GRAV;
  rep.s = &s;
  rep.body = &m.body;
  rep.p_slam = a.p_slam;
  rep.a_slam = a.a_slam;
  rep.lev = lev_prev;
  rep.sacc = a.sacc;
  SLAM_SECTION_REPORT(a.listing, rep);

  SlamSeriesLine l;
  l.t = a.t;
  l.GRAV = a.GRAV;
  l.DENSITY = a.DENSITY;
  l.pos_earth = r.pos_earth;
  l.z_low = r.z_low;
  l.zeta0 = r.zeta0;
  l.h_now = r.h_now;
  l.h_max = r.h_max;
  l.vr = r.vel[2];
  // The force needs a snapshot of this stage, which only a wet section has, and a downward
  // relative velocity; otherwise f2 keeps its default.
  if (r.h_now > 0 && l.vr < 0) {
    const Vec3 as = SLAM_POINT_ACCELERATION(snapshot_centre(s.snap), m.body);
    l.f2 = section_force(s.snap, l.vr, as[2], 0.0);
  }
  if (isec == 1) m.force3d_sum = 0;
  l.f3 = slam_section_force3d(s.plist, *a.p_slam, *a.a_slam, *a.sacc, lev_prev)[2];
  write_slam_series(a.listing, isec, l);
  m.force3d_sum += l.f3;
  if (isec == m.nsec) write_slam_force_sum(a.listing, a.t, a.GRAV, m.force3d_sum);

  s.h_last = r.h_now;
  s.hg_last = r.hg_now;
  // The older value must be moved before the last one is overwritten, otherwise both history
  // points would hold this step's elevation.
  s.zeta0_prev = s.zeta0_last;
  s.zeta0_last = r.zeta0;
  s.zeta_prev = s.zeta_last;
  s.zeta_last = r.zeta;
}

}  // namespace

// Negative times mark history points not yet filled. For elevations 0, 1 and 4 at times 0, 1 and
// 2, d1 is -1 and d2 is -2, giving (1 * -4 + 4 * 3) / (1 * 2) = 4, the slope of t squared at 2.
// The three times must differ, since their differences are divisors.
double slam_zeta_rate(double t_now, double z, double t_last, double z_last, double t_prev, double z_prev) {
  if (t_last < 0 && t_prev < 0) return 0;
  if (t_prev < 0) return (z - z_last) / (t_now - t_last);
  const double d1 = t_last - t_now, d2 = t_prev - t_now;
  return (d1 * d1 * (z_prev - z) + d2 * d2 * (z - z_last)) / ((t_last - t_prev) * d1 * d2);
}

double slam_zeta_curvature(double t_now, double z, double t_last, double z_last, double t_prev, double z_prev) {
  if (t_prev < 0) return 0;
  const double d1 = t_last - t_now, d2 = t_prev - t_now;
  return 2 * ((z - z_prev) * d1 - (z - z_last) * d2) / (d1 * d2 * (t_last - t_prev));
}

double slam_second_acceleration(double acc_lin3, double acc_rest3) {
  if (std::abs(acc_lin3) > 0.1) return 1.1 * acc_lin3 + acc_rest3;
  return acc_lin3 < 0 ? acc_rest3 - 0.2 : acc_rest3 + 0.2;
}

int slam_coefficient_length(const SlamModule& m) {
  int n = SLAM_GAMMA_COUNT();
  for (int i = 1; i <= m.nsec; ++i) n = std::max(n, m.slamsec(i).ngamma);
  return n;
}

void GET_SLAMMING(GetSlammingArgs& a) {
  SlamModule& m = slam;
  m.vtf_name = "slamming.vtf";
  m.t_now = a.t;
  m.dt_now = a.TSTEP;
  m.calm = waves::iwave_calm(*a.iwave);
  m.npan_tot = a.nA + a.nB;
  a.p_slam->fill(0.0f);
  a.a_slam->fill(0.0f);
  SlamBodyArgs b;
  b.nmot = a.nmot;
  b.lev = a.lev;
  b.xoff = a.xoff;
  b.yoff = a.yoff;
  b.sdis = a.sdis;
  b.svel = a.svel;
  b.sacc = a.sacc;
  b.R = a.rotation;
  b.SPEEDX = a.SPEEDX;
  b.R2 = a.R2;
  b.UVRSLAM = a.UVRSLAM;
  m.body = SLAM_BODY_STATE(b);

  if (m.nsec == -1) set_up(a, m);

  // The conversion cuts off decimals, so a tenth of a step is added to keep rounding from losing
  // the last step. With TSTEP 0.1 and TSLAMVIEW2 0.5 the quotient is 5.1 and the result 5, unless
  // last_step is smaller.
  m.nlast_view = std::min(static_cast<int>((0.1f * a.TSTEP + a.TSLAMVIEW2) / a.TSTEP), a.last_step);
  PulseCoefficients pc;
  if (a.SLAMPULS) {
    m.ngam = slam_coefficient_length(m);
    pc.v1.resize(m.ngam);
    pc.v2.resize(m.ngam);
  }
  const bool last_stage = a.stage == a.mstep;
  for (int isec = 1; isec <= m.nsec; ++isec) {
    const SectionStage r = section_stage(a, m, isec, pc);
    if (last_stage) section_results(a, m, isec, r);
  }
  if (last_stage) {
    // Shifted only after all sections are done: inside the loop, the next section would find
    // t_last equal to t_now and slam_zeta_rate would divide by zero.
    m.t_prev = m.t_last;
    m.t_last = m.t_now;
    if (a.mstep >= 1 && a.TSLAMVIEW1 <= a.t && a.t <= a.TSLAMVIEW2) {
      SlamVtfUpdate u;
      u.listing = a.listing;
      u.t = a.t;
      u.GRAV = a.GRAV;
      u.npan = m.npan_tot;
      u.sacc = a.sacc;
      u.lev = a.lev;
      u.nmot = a.nmot;
      u.rotation = a.rotation;
      u.sdis = a.sdis;
      u.xoff = a.xoff;
      u.yoff = a.yoff;
      u.REFSPEEDX = a.REFSPEEDX;
      u.REFSPEEDY = a.REFSPEEDY;
      VTF_SLAM_UPDATE(u, m);
      if (a.step == m.nlast_view) VTF_SLAM_FINISH();
    }
  }
}

}  // namespace kelvo::solver
