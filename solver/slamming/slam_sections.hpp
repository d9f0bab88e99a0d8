#pragma once
// Slamming sections: the section record with its two-dimensional table, its slamming box, its
// snapshot and its list of body panels, and the slamming step's module state. The tables are
// read from the section files "2dbemNNN.cs" (PREP_2DBEM_DATA) and the panels inside each box
// selected (GET_SLAMGEO) once, at the first slamming step; they live for the run.
#include <string>
#include <string_view>

#include "platform/farray.hpp"
#include "platform/fio.hpp"
#include "solver/slamming/slam_helpers.hpp"
#include "solver/slamming/slam_kinematics.hpp"
#include "solver/slamming/slam_waves.hpp"

namespace kelvo::solver {

// One list-directed record of the values: message and log lines of the slamming routines.
template <class... V>
void slam_line(int unit, const V&... values) {
  fio::Writer w(unit, "*");
  (w << ... << values);
  (void)w.finish();
}

// One body panel inside a section's box (double-precision copies of the run's panel data).
struct SlamPanel {
  int ipan = 0;                    // number in the list of physical body panels
  double area = 0;
  FArray<double, 1> normal;        // (nmot) generalised normal
  double centroid[3] = {};
  double corners[4][3] = {};       // x, y, z of corner 1..4 (node order of the element)
  double z_min = 0, z_max = 0;     // vertical extent of the corners
  double radius2 = 0;              // largest squared corner distance in the y-z plane
  // written by the slamming step
  double cs = 0, psi = 0;          // basic option
  double p_pulse0 = 0, p_pulse1 = 0;  // pulse option
  double p_cs = 0;                 // explicit pressure
  FArray<double, 1> p_mode;        // (nmot) pressure per unit mode acceleration
};

struct SlamPanelList {
  int nmot = 0;
  int npan_box = 0;
  FArray<SlamPanel, 1> panels;     // (npan_box), in increasing ipan
};

// A section's two-dimensional state at its current penetration.
struct SlamSnapshot {
  int np = 0;                      // 0 until the first snapshot
  double strip_length = 0;
  double centre[3] = {};
  double z_bottom = 0;             // the level from which penetrations count
  double h = 0, hg = 0, b = 0;
  FArray<double, 1> cs, psi, p_pulse0, p_pulse1, y, z, w;  // (np)
};

struct SlamSection {
  // fixed after set-up: the table (first index the row, second the contour point, third the
  // gamma function; the pulse layout has one geometry row)
  int nh = 0, np = 0, ngamma = 0;
  double z_bottom = 0, z_top = 0;
  double dh_max = 0, dh_min = 0;
  SlamBox box{};
  FArray<double, 1> h, b_tab, zeta_tab;   // (nh)
  FArray<double, 2> cs, psi;              // (nh, np), basic layout
  FArray<double, 3> pulse_a, pulse_b;     // (nh, np, ngamma), pulse layout
  FArray<double, 2> y, z, w;              // (nh, np) basic, (1, np) pulse
  SlamSnapshot snap;
  SlamPanelList plist;
  // state of the last two completed steps
  double h_last = 0, hg_last = 0;
  double zeta0_last = 0, zeta0_prev = 0;
  double zeta_last = 0, zeta_prev = 0;
  bool wet = false;
};

// Module state of the slamming step (one instance for the run).
// Nothing of the slamming model is in the restart file: a restarted run sets the sections up
// again and starts their histories anew. Fixed for the run once the set-up has run: the
// sections (their geometry; the histories within them are run state), the wave of a calm run,
// the panel count, the box centres and nearest nodes, the viewer file and its units, the length
// of the coefficient tables and the last viewed step (calm, npan_tot, ngam and nlast_view formed
// again by every call from the run's constants). Run state: the times of the steps, the body's
// motion of the step and the sum of the three-dimensional force.
struct SlamModule {
  int nsec = -1;                          // -1 until the set-up has run
  FArray<SlamSection, 1> slamsec;         // (nsec)
  double t_last = 0, t_prev = 0;          // run state: times of the last two completed steps
  double t_now = 0, dt_now = 0;           // run state
  bool calm = false;
  SlamWaves swave;
  int npan_tot = 0;
  SlamBody body;                          // run state: the motion of the step
  FArray<float, 1> xsec, ysec, zsec;      // (nsec) box centres, body frame
  FArray<int, 1> isec_near;               // (nsec) nearest sheet node
  std::string vtf_name = "slamming.vtf";
  int vtf_unit = 0, vtf_scratch = 0;
  int ngam = 3;
  int nlast_view = 0;
  double force3d_sum = 0;                 // run state
};
extern SlamModule slam;  // a test starts with slam = {}

// The run's panel data that the panel selection reads (single precision, as the solver keeps it).
struct SlamPanelData {
  int nmot = 6;
  const FArray<float, 2>* centroids = nullptr;     // (3, panels)
  const FArray<float, 2>* normals = nullptr;       // (nmot, panels)
  const FArray<float, 2>* properties = nullptr;    // (15, panels); row 1 the area
  const FArray<float, 2>* nodes = nullptr;         // (3, nodes)
  int n_body = 0;                                  // physical body panels: hull, then dry
  const FArray<int, 1>* element_index = nullptr;   // (n_body) element in the corner table
  const FArray<int, 1>* panel_index = nullptr;     // (n_body) column in the panel tables
  const FArray<int, 2>* corners = nullptr;         // (4, elements) node numbers
};

// Section files beside FILE_SLAM: the part in front of the first "2dbem001.cs" (none when it is
// absent or first) followed by "2dbem" + three-digit number + ".cs".
[[nodiscard]] std::string section_file_prefix(std::string_view FILE_SLAM);
[[nodiscard]] std::string section_file_name(std::string_view prefix, int isec);

struct Prep2dbemArgs {
  int listing = 6;
  std::string FILE_SLAM, FILE_TVG, FILE_DRYGEO;
  bool SLAMPULS = false;
  SlamPanelData panels;
};
// Finds the section files 1, 2, ... up to the first missing number (more than 999 are refused),
// writes their count to debug.log, reads every table, selects its box panels and starts its
// step state; nsec and slamsec of m are set, and t_last = t_prev = -1000. Every refusal writes
// its lines to the listing and stops the run.
void PREP_2DBEM_DATA(const Prep2dbemArgs& a, SlamModule& m);

// Reads one section file (unit 801) into s; a file that fails a check stops the run.
void GET_TABLE_2DBEM(int listing, std::string_view file, SlamSection& s, std::string_view FILE_TVG,
                     std::string_view FILE_DRYGEO, bool SLAMPULS);
// Releases the table arrays of s.
void DELETE_TABLE_2DBEM(SlamSection& s);

// Selects the body panels whose centroid lies strictly inside the box of section isec into
// plist and writes them to "slamming_panelsNNN.geo"; an empty box stops the run.
void GET_SLAMGEO(int listing, int isec, SlamPanelList& plist, const SlamPanelData& d, const SlamSection& s);

// Reads lines of the unit until one whose first non-blank character is neither '!' nor '#' and
// steps back before it. Returns the IOSTAT value (-1 when the file ends first).
[[nodiscard]] int skip_comment_lines(int unit);
// The first blank- or tab-delimited word after the last '\' or '/' (from the start when there is
// none), as an 80-character field.
[[nodiscard]] std::string file_token(std::string_view s);
// The first blank- or tab-delimited word, as an 80-character field.
[[nodiscard]] std::string first_token(std::string_view s);

}  // namespace kelvo::solver
