#pragma once
// The files of the slamming step: the pressure report "slam2torv.res", the per-section series
// (position, 2-D and 3-D force) and the summed force series, the text viewer file
// "slamming.vtf" with its scratch file "vtf_scratch.dat", and the BYU inspection files of
// snapshots, panel lists and boxes.
//
// Times are written as t/sqrt(GRAV), velocities times sqrt(GRAV), accelerations and 3-D forces
// times GRAV, the 2-D force times DENSITY GRAV.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/farray.hpp"
#include "solver/slamming/slam_sections.hpp"

namespace kelvo::solver {

// Units of the result files: 0 until the file is opened (on its first line).
struct SlamSeriesUnits {
  int pos = 0, force2d = 0, force3d = 0;
};
// The viewer writer's counters (results, step and element numbers of the next block).
struct SlamVtfState {
  int unit = 0, scratch = 0;
  int results = 3, step = 2, element = 2;
  bool finished = false;
  FArray<float, 1> pval;  // (npan_tot) set-up values
};
// Run state that the restart file does not keep: the units of the files opened so far and the
// viewer writer's counters (a restarted run opens its files anew).
struct SlamFilesModule {
  int report = 0;                       // "slam2torv.res"
  std::vector<SlamSeriesUnits> series;  // per section
  int sum = 0;                          // "approx_3d_slam_force.res"
  SlamVtfState vtf;
};
extern SlamFilesModule slam_files;  // a test starts with slam_files = {}

// "slampos012.res" and the like for section 12.
[[nodiscard]] std::string slam_series_name(std::string_view stem, int isec);

// ---- pressure report -------------------------------------------------------------------------
// Opens "slam2torv.res" and writes its heading; a failed open stops the run.
void SLAMRES2FILE_HEADING(int listing);

struct SlamReportArgs {
  int isec = 1;
  const SlamPanelList* plist = nullptr;
  Vec3 vel{};                           // vel(3) is vr
  Vec3 aw{};
  float t = 0;
  int stage = 1;
  double h_now = 0, zeta0 = 0;
  Vec3 pos_ship{};
  float GRAV = 9.81f;
  const SlamSection* s = nullptr;
  const SlamBody* body = nullptr;
  const FArray<float, 1>* p_slam = nullptr;
  const FArray<float, 2>* a_slam = nullptr;
  int lev = 1;                          // history entry of sacc that is read (counted from 1)
  const FArray<float, 2>* sacc = nullptr;
};
// The section's block of the pressure report.
void SLAM_SECTION_REPORT(int listing, const SlamReportArgs& a);

// P_am = sum_m a_slam(m, ipan) sacc(lev, m) and P = p_slam(ipan) + P_am, single precision.
[[nodiscard]] float slam_panel_added(int ipan, const FArray<float, 2>& a_slam, const FArray<float, 2>& sacc, int lev);
[[nodiscard]] float slam_panel_total(int ipan, const FArray<float, 1>& p_slam, const FArray<float, 2>& a_slam,
                                     const FArray<float, 2>& sacc, int lev);
// G(j) = sum over the listed panels of P area normal(j), j = 1..6, summed in double precision.
[[nodiscard]] std::array<double, 6> slam_section_force3d(const SlamPanelList& plist, const FArray<float, 1>& p_slam,
                                                         const FArray<float, 2>& a_slam, const FArray<float, 2>& sacc,
                                                         int lev);

// One line of each series of section isec (each file opened before its first line). A failed
// open or write writes its lines to the listing and stops the run.
struct SlamSeriesLine {
  float t = 0;
  float GRAV = 9.81f, DENSITY = 1025.0f;
  Vec3 pos_earth{};
  double z_low = 0, zeta0 = 0, h_now = 0, h_max = 0, vr = 0;
  double f2 = 0, f3 = 0;                // 2-D and vertical 3-D force, nondimensional
};
void write_slam_series(int listing, int isec, const SlamSeriesLine& l);
// The line of the summed vertical force.
void write_slam_force_sum(int listing, float t, float GRAV, double force3d_sum);

// ---- viewer file ---------------------------------------------------------------------------
struct SlamVtfInit {
  int listing = 6;
  int unit = 0, scratch = 0;
  std::string name = "slamming.vtf";
  const FArray<float, 2>* nodes = nullptr;       // (3, nodes)
  const FArray<int, 2>* corners = nullptr;       // (4, elements)
  int nA = 0, nB = 0;
  const FArray<int, 1>* element_index = nullptr;  // (nA + nB)
  float t = 0, GRAV = 9.81f;
};
// Opens both files, writes the body panel block and results 1 and 2 (sections of m).
void VTF_SLAM_INIT(const SlamVtfInit& a, const SlamModule& m);

struct SlamVtfUpdate {
  int listing = 6;
  float t = 0, GRAV = 9.81f;
  int npan = 0;
  const FArray<float, 2>* sacc = nullptr;  // (5, nmot)
  int lev = 0;                             // entry lev + 1 is read
  int nmot = 6;
  const float* rotation = nullptr;
  const FArray<float, 2>* sdis = nullptr;
  const FArray<float, 1>* xoff = nullptr;
  const FArray<float, 1>* yoff = nullptr;
  float REFSPEEDX = 0, REFSPEEDY = 0;
};
// One viewer step: six panel results blocks, the surfaces and points of the contact sections,
// the transformation. Nothing once the step tables are written.
void VTF_SLAM_UPDATE(const SlamVtfUpdate& a, const SlamModule& m);
// The step tables, from the scratch file, which is closed.
void VTF_SLAM_FINISH();

// ---- BYU inspection files -----------------------------------------------------------------
// Each writes and closes the file on the unit; returns the IOSTAT value of the first failure.
[[nodiscard]] int write_panels_byu(const SlamPanelList& plist, const std::string& name, int unit);
[[nodiscard]] int write_panel_values_byu(const SlamPanelList& plist, const std::array<double, 6>& q,
                                         const std::string& name, int unit);
struct ByuBoxBounds {
  std::optional<double> y_min, y_max, z_min, z_max;
};
[[nodiscard]] int write_box_byu(const std::string& name, int unit, const ByuBoxBounds& b, const SlamSection& s);
[[nodiscard]] int write_snapshot_byu(const SlamSnapshot& snap, double slope, const std::string& name, int unit);
[[nodiscard]] int write_snapshot_pressure_byu(const SlamSnapshot& snap, double V, double a, double b,
                                              const std::string& name, int unit);

}  // namespace kelvo::solver
