// The pressure report and the result series of the slamming sections.
#include "solver/slamming/slam_files.hpp"

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <utility>

#include "platform/file_helpers.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"

namespace kelvo::solver {

// The units stay here between calls: SLAMRES2FILE_HEADING sets report, and the two series writers
// open their files when they find a 0.
SlamFilesModule slam_files;

namespace {

constexpr const char* kReportName = "slam2torv.res";
constexpr const char* kSumName = "approx_3d_slam_force.res";
// Shared by the force series with four values and the summed series with two; a record with fewer
// values than the format holds simply ends early.
constexpr const char* kSeriesFormat = "(4E13.4)";

// Writes the routine, the file and the I/O message to the listing, then ends the program, so
// callers need no path for a failed file.
[[noreturn]] void refuse_file(int listing, const char* routine, const std::string& what, const std::string& name) {
  slam_line(listing, std::string("ERROR: Error detected in ") + routine);
  slam_line(listing, what, name);
  slam_line(listing, fio::last_iomsg());
  STOP_PROGRAM(0);
}

// Opens the file on a free unit (status replace); a failure stops the run.
int open_result_file(int listing, const char* routine, const std::string& name) {
  // The file is opened before the unit is returned, so the next request for a free unit does not
  // get this one again.
  const int unit = GET_FREE_UNIT();
  fio::OpenSpec spec;
  spec.file = name;
  spec.status = "REPLACE";
  spec.action = "WRITE";
  spec.form = "FORMATTED";
  if (fio::OPEN(unit, spec) != 0) refuse_file(listing, routine, "Not able to open: ", name);
  return unit;
}

// Passes over status 0. For other values the file name is looked up from the unit, so callers need
// to hand over the unit only.
void checked(int listing, const char* routine, int ios, int unit) {
  if (ios == 0) return;
  refuse_file(listing, routine, "Not able to write into: ", fio::INQUIRE_UNIT(unit).name);
}

void line(int listing, int unit, std::string_view text) {
  checked(listing, "SLAM_SECTION_REPORT", fio::write_line(unit, text), unit);
}

// Texts placed at 1-based columns of one line.
std::string at_columns(std::initializer_list<std::pair<int, std::string_view>> items) {
  // An item at column c gets c - 1 characters before it: {3, "ipan"}, {13, "x"} gives 2 blanks,
  // ipan in columns 3 to 6, blanks up to 12 and x in 13. If the line is already past the column,
  // the text is appended directly and nothing is overwritten.
  std::string s;
  for (const auto& [col, text] : items) {
    if (s.size() < static_cast<std::size_t>(col - 1)) s.resize(col - 1, ' ');
    s += text;
  }
  return s;
}

}  // namespace

std::string slam_series_name(std::string_view stem, int isec) {
  // Numbers below 100 are padded with zeros, 7 becoming "007", and 1000 widens to four digits. The
  // buffer holds seven characters and the terminating null.
  char n[8];
  std::snprintf(n, sizeof n, "%03d", isec);
  return std::string(stem) + n + ".res";
}

void SLAMRES2FILE_HEADING(int listing) {
  SlamFilesModule& f = slam_files;
  // Must run before SLAM_SECTION_REPORT, which writes to the unit stored here and does not open
  // the file itself.
  f.report = open_result_file(listing, "SLAMRES2FILE_HEADING", kReportName);
  const int u = f.report;
  static const char* const legend[] = {
      "ipan  = Index of TORV panel. (Index over physical body panels)",
      "x,y,z = Centeroid of TORV panel jpan. [m]",
      "Cs    = Slamming coefficient. [-]",
      "Psi   = Normalized slamming potential [m].  (Vr=1m/s)",
      "P_s   = Total slamming pressure transfered to TORV. [m]",
      "P_cs  = Slamming pressure transfered to TORV due to Cs and wave acc. [m]",
      "P_am  = Slamming pressure transfered to TORV due to added mass effects. [m]",
      "time  = Current time [sec]",
      "istep = Iteration index of time integrator.",
      "zeta  = Position of 2DBEM free surface. [m]",
      "zeta0 = Elevation of incident undisturbed surface. [m]",
      "h     = Penetration [m]",
      "z_low = Instantaneous position of lowest 2DBEM node. [m]",
      "Vr    = Relative velocity [m/s]   ( Positive if h decrease )",
      "aw    = Particle acceleration of undisturbed wave. [m/s^2]"};
  // Once a write fails, the tests on ios skip the rest of the heading, and the single check at the
  // end reports that failure.
  int ios = fio::write_line(u, at_columns({{28, "Slamming Pressure on TORV Panels"}}));
  if (ios == 0) ios = fio::write_line(u, at_columns({{26, std::string(36, '=')}}));
  for (int i = 0; i < 2 && ios == 0; ++i) ios = fio::write_line(u, "");
  for (const char* l : legend)
    if (ios == 0) ios = fio::write_line(u, at_columns({{10, l}}));
  for (int i = 0; i < 2 && ios == 0; ++i) ios = fio::write_line(u, "");
  checked(listing, "SLAMRES2FILE_HEADING", ios, u);
}

float slam_panel_added(int ipan, const FArray<float, 2>& a_slam, const FArray<float, 2>& sacc, int lev) {
  float p = 0;
  // The number of modes comes from the first extent of a_slam, so sacc needs at least as many
  // columns. With no modes the result is 0.
  for (int m = 1; m <= static_cast<int>(a_slam.extent(1)); ++m) p += a_slam(m, ipan) * sacc(lev, m);
  return p;
}

float slam_panel_total(int ipan, const FArray<float, 1>& p_slam, const FArray<float, 2>& a_slam,
                       const FArray<float, 2>& sacc, int lev) {
  return p_slam(ipan) + slam_panel_added(ipan, a_slam, sacc, lev);
}

std::array<double, 6> slam_section_force3d(const SlamPanelList& plist, const FArray<float, 1>& p_slam,
                                           const FArray<float, 2>& a_slam, const FArray<float, 2>& sacc, int lev) {
  std::array<double, 6> g{};
  // k counts the entries of the section's list, while r.ipan is the body-wide panel number by
  // which p_slam and a_slam are indexed. A pressure 2 on area 3 with normal(3) = -1 adds -6 to
  // g[2]. An empty list gives six zeros.
  for (int k = 1; k <= plist.npan_box; ++k) {
    const SlamPanel& r = plist.panels(k);
    const float p = slam_panel_total(r.ipan, p_slam, a_slam, sacc, lev);
    for (int j = 1; j <= 6; ++j) g[j - 1] += static_cast<double>(p) * r.area * r.normal(j);
  }
  return g;
}

// Writes the time, the section's state and then one row per submerged panel. The section, body and
// panel list are always read and must be set; p_slam, a_slam and sacc are read only when panel
// rows are written.
void SLAM_SECTION_REPORT(int listing, const SlamReportArgs& a) {
  const int u = slam_files.report;
  const SlamSection& s = *a.s;
  const double sg = std::sqrt(static_cast<double>(a.GRAV));
  // The section's bottom is given in ship coordinates; moving the point with the body gives its
  // present height, from which the free surface follows below as z_low + h_now.
  const double z_low = SLAM_POINT_POSITION({a.pos_ship[0], a.pos_ship[1], s.z_bottom}, *a.body)[2];
  const std::string rule(87, '=');
  line(listing, u, "");
  line(listing, u, rule);
  line(listing, u, "");
  {
    // The stage has a field of one digit (I1), so it has to lie between 0 and 9 to be printed.
    fio::Writer w(u, "(28X,A,F7.2,1X,A,3X,A,I1)");
    w << "Time = " << a.t / std::sqrt(a.GRAV) << "(sec.)," << "istep = " << a.stage;
    checked(listing, "SLAM_SECTION_REPORT", w.finish(), u);
  }
  line(listing, u, "");
  {
    fio::Writer w(u, "(36X,A,I3)");
    w << "Slamming section" << a.isec;
    checked(listing, "SLAM_SECTION_REPORT", w.finish(), u);
  }
  line(listing, u, at_columns({{35, "- - - - - - - - - - - -"}}));
  line(listing, u, "");
  line(listing, u,
       at_columns({{6, "Center Position"}, {31, "zeta"}, {40, "zeta0"}, {52, "h"}, {60, "z_low"}, {71, "Vr"}, {81, "aw"}}));
  line(listing, u, std::string(87, '-'));
  {
    // The surface zeta is the lowest point plus the penetration: z_low = -1.5 and h_now = 2 print
    // 0.5. Velocity and acceleration are given their dimensions here, whereas the lengths are
    // printed as they are.
    fio::Writer w(u, "(3F8.2,6F10.2)");
    w << a.pos_ship[0] << a.pos_ship[1] << a.pos_ship[2] << z_low + a.h_now << a.zeta0 << a.h_now << z_low
      << a.vel[2] * sg << a.aw[2] * a.GRAV;
    checked(listing, "SLAM_SECTION_REPORT", w.finish(), u);
  }
  const SlamPanelList& l = *a.plist;
  bool any = false;
  // A non-zero psi on at least one panel decides whether the table is written at all; the rows
  // themselves are chosen by height further down.
  for (int k = 1; k <= l.npan_box; ++k) any = any || l.panels(k).psi != 0.0;
  line(listing, u, "");
  if (!any) {
    line(listing, u, at_columns({{26, "No TORV panels inside of slamming region"}}));
    return;
  }
  line(listing, u,
       at_columns({{3, "ipan"}, {13, "x"}, {21, "y"}, {29, "z"}, {38, "Cs"}, {48, "Psi"}, {59, "P_s"}, {69, "P_cs"},
                   {80, "P_am"}}));
  line(listing, u, std::string(87, '-'));
  for (int k = 1; k <= l.npan_box; ++k) {
    const SlamPanel& r = l.panels(k);
    // Compares heights in ship coordinates, strictly: with z_bottom = 2 and h_now = 1.5 a centroid
    // at 3.4 gets a row and one at 3.5 does not.
    if (!(r.centroid[2] < s.z_bottom + a.h_now)) continue;
    const float p_cs = (*a.p_slam)(r.ipan);
    const float p_am = slam_panel_added(r.ipan, *a.a_slam, *a.sacc, a.lev);
    fio::Writer w(u, "(I6,1X,3F8.2,5G11.3)");
    w << r.ipan << r.centroid[0] << r.centroid[1] << r.centroid[2] << r.cs << r.psi << p_cs + p_am << p_cs << p_am;
    checked(listing, "SLAM_SECTION_REPORT", w.finish(), u);
  }
}

// isec counts from 1. The files are opened per section on the first call for it, so a section
// without a call leaves no files behind.
void write_slam_series(int listing, int isec, const SlamSeriesLine& l) {
  SlamFilesModule& f = slam_files;
  // Grows the list only when needed. New entries have units 0, which means not yet opened, and the
  // units of other sections are kept. The reference below is taken after the resize, since
  // resizing may move the entries.
  if (static_cast<int>(f.series.size()) < isec) f.series.resize(isec);
  SlamSeriesUnits& su = f.series[isec - 1];
  const char* routine = "GET_SLAMMING";
  if (su.pos == 0) su.pos = open_result_file(listing, routine, slam_series_name("slampos", isec));
  if (su.force2d == 0) su.force2d = open_result_file(listing, routine, slam_series_name("h_vr_2d_slam_force", isec));
  if (su.force3d == 0) su.force3d = open_result_file(listing, routine, slam_series_name("h_vr_3d_slam_force", isec));
  const float time = l.t / std::sqrt(l.GRAV);
  const double sg = std::sqrt(static_cast<double>(l.GRAV));
  const double vr = l.vr * sg;
  {
    // The last columns are heights built from the lowest point: the surface at h_now and the one
    // at h_max, followed by the relative velocity.
    fio::Writer w(su.pos, "(8F12.6)");
    w << time << l.pos_earth[0] << l.pos_earth[1] << l.z_low << l.zeta0 << l.z_low + l.h_now << l.z_low + l.h_max
      << vr;
    checked(listing, routine, w.finish(), su.pos);
  }
  {
    fio::Writer w(su.force2d, kSeriesFormat);
    // The 2-D force is scaled with density and gravity, the 3-D force below with gravity only, so
    // the two nondimensional inputs are not interchangeable.
    w << time << l.h_now << vr << l.f2 * l.DENSITY * l.GRAV;
    checked(listing, routine, w.finish(), su.force2d);
  }
  {
    fio::Writer w(su.force3d, kSeriesFormat);
    w << time << l.h_now << vr << l.f3 * l.GRAV;
    checked(listing, routine, w.finish(), su.force3d);
  }
}

void write_slam_force_sum(int listing, float t, float GRAV, double force3d_sum) {
  SlamFilesModule& f = slam_files;
  // Opened on the first line and kept open, so later calls add their lines to the same file.
  if (f.sum == 0) f.sum = open_result_file(listing, "GET_SLAMMING", kSumName);
  fio::Writer w(f.sum, kSeriesFormat);
  w << t / std::sqrt(GRAV) << force3d_sum * GRAV;
  checked(listing, "GET_SLAMMING", w.finish(), f.sum);
}

}  // namespace kelvo::solver
