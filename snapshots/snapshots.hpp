#pragma once
// kelvo_snapshots: takes the instants its input names from the solver's time series, each at
// the nearest stored record, and writes them as the result interface file <PREFIX>G1.KTF and,
// for a run with a slender-element model, the section-load file <PREFIX>_HsOutPut.
//
//   SNAPSHOTS_MAIN      keys, input (SNAPSHOT_DATA, plain list or prompts), time grid
//   PICK_SNAPSHOTS      the driver: set-up, files, series, one snapshot per instant
//   OPEN_TIME_SERIES    opens and aligns the series; NEAREST_TIME_RECORD selects records
//   OPEN_SNAPSHOT_FILE  head records; PUT_SNAPSHOT_RECORDS the records of one instant
//   PUT_SECTION_LOADS   one instant of the section-load file
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/farray.hpp"
#include "results/snapshot_layouts.hpp"

namespace kelvo::snapshots {

// Units of the program.
inline constexpr int LOG_UNIT = 7;
inline constexpr int INPUT_UNIT = 10;
inline constexpr int MOTION_UNIT = 10, VELOCITY_UNIT = 11, ACCELERATION_UNIT = 12;
inline constexpr int GEOMETRY_UNIT = 20;
inline constexpr int PRESSURE_UNIT = 21;
inline constexpr int SLENDER_GEOMETRY_UNIT = 22;
inline constexpr int SLENDER_FORCE_UNIT = 23;
inline constexpr int AUX_FORCE_UNIT = 24;
inline constexpr int SECTION_LOAD_UNIT = 25;
inline constexpr int POINT_FORCE_UNIT = 30;
inline constexpr int RESULT_UNIT = 90;
inline constexpr int LISTING_UNIT = 6;

inline constexpr int MAX_INSTANTS = 5000001;  // places of TIME
inline constexpr int MAX_GRID_STEPS = MAX_INSTANTS - 1;
inline constexpr int LIST_LIMIT = 10000;      // instants of a plain list or of the prompts
inline constexpr int MAX_PASSES = 10000000;   // records read per series in one search
inline constexpr float DEG_TO_RAD = results::snapshot_layout::DEG_TO_RAD;

// Statuses of the driver; the main routine writes the line of each (status_message).
inline constexpr int ST_NO_LOG = -11;
inline constexpr int ST_NO_MEMORY = -99;
inline constexpr int ST_NO_GEOMETRY = -100;
inline constexpr int ST_WRITE = -101;
inline constexpr int ST_NO_MOTION = -1001, ST_NO_VELOCITY = -1002, ST_NO_ACCELERATION = -1003;
inline constexpr int ST_NO_PRESSURE = -1101, ST_PANEL_COUNT = -1102;
inline constexpr int ST_NO_SLENDER = -1121, ST_SLENDER_COUNT = -1122, ST_SLENDER_READ = -1123;
inline constexpr int ST_NO_POINT_FORCE = -1201, ST_NO_AUX = -1301;
inline constexpr int ST_READ_MOTION = -2001, ST_READ_VELOCITY = -2002, ST_READ_ACCELERATION = -2003;
inline constexpr int ST_READ_PRESSURE = -2101, ST_READ_POINT_FORCE = -2201, ST_READ_AUX = -2301;
inline constexpr int ST_MISALIGNED = -3001;
inline constexpr int ST_EARLY_INSTANT = -3501;
inline constexpr int ST_NO_INSTANT = -3502;
inline constexpr int ST_END_MOTION = -4001, ST_END_PRESSURE = -4002, ST_END_POINT_FORCE = -4003;
inline constexpr int ST_END_SLENDER = -4004, ST_END_AUX = -4005;
inline constexpr int ST_NOT_FINITE = -4010;
inline constexpr int ST_IEND = -10001;
inline constexpr int ST_CLOSE = -10002;

// The line the main routine writes for a driver status; empty for a status without one.
std::string_view status_message(int status);
// Keeps the text that names the file and the cause of a failure for the line after the
// status's own (the first failure's text stays); returns status.
int failure(int status, std::string detail);

// The slender-element section table of <FILEPR>_geoMorison.
struct SectionTable {
  int nsec = 0, nnode = 0;
  FArray<int, 1> element, count, index;  // per section: beam element, its section count, index from 1
  FArray<float, 1> length;               // per section: section length
  FArray<int, 1> node;                   // per slender-element node: node number
};

// One time series: the record last read and the record selected for the current instant (the
// values after the time).
struct Series {
  bool present = false;
  float last_time = 0.0f;      // time of the record last read
  float selected_time = 0.0f;  // time of the selected record
  std::vector<float> buffer, selected;
};

struct SnapshotModule {
  // fixed for the run
  int n = 0;                               // instants
  float SC_LEN = 1.0f, SC_MAS = 1.0f;
  std::string input_file;                  // the solver's input file, with its extension
  bool has_motion = false, has_point_forces = false, has_aux = false;
  bool slender = false;                    // the run has a slender-element model
  int npan = 0;                            // panels of <FILEPR>_geo
  int np = 0;                              // point forces
  SectionTable sections;
  std::string result_name, section_name;   // the two output files, complete names
  // the auxiliary forces
  int na = 0;
  FArray<float, 2> aux_position;           // (3, na)
  FArray<int, 1> aux_node;                 // (na)

  // state of the time series
  Series pressure, motion, velocity, acceleration, point_force, slender_force, aux_force;
  float h = 0.0f;                          // half the step of the pressure series
  float current_time = 0.0f;               // time of the record last read from any series
  float start_time = 0.0f;                 // the common start time

  // the file and the cause of the failure the driver's status reports (empty when none)
  std::string failure_detail;
};
extern SnapshotModule snapshot_module;    // a test fixture starts with snapshot_module = {}

// Slender-element section load: offsets from the two ends of the beam element and the line
// load, scaled (s lengths, m masses).
struct SectionLoad {
  float start = 0, end = 0;
  std::array<float, 3> q{};
};
// start = (k - 1) h, end = (ns - k) h; w < 0: start += (1 + w) h; 0 < w < 1: end += (1 - w) h;
// both * s; q = F / (h |w|) * m, 0 when w = 0.
SectionLoad section_load(int k, int ns, float h, float w, const float* F, float s, float m);

void OPEN_TIME_SERIES(int& status);
void NEAREST_TIME_RECORD(float u, int i, int& status);
// 0 when every value of the records selected for snapshot i (instant u) is finite, else
// ST_NOT_FINITE with the failure line naming the file, the record's time and the value.
[[nodiscard]] int finite_snapshot(float u, int i);

void OPEN_SNAPSHOT_FILE(std::string_view prefix, std::string_view title, const FArray<float, 1>& time,
                        int& status);
void PUT_SNAPSHOT_RECORDS(int i, int& status);
// The end record IEND; status 0 or -10001.
void PUT_END_RECORD(int& status);

void PUT_SECTION_LOADS(int i);

// The driver. file: the solver's input file with its four-character extension, which is
// blanked; time: the instants, sorted in place when given as a list.
struct PickArgs {
  std::string* file;
  std::string_view prefix;
  FArray<float, 1>* time;
  int n = 0;
  float SC_LEN = 1.0f, SC_MAS = 1.0f;
  int NSTEP = 0;
};
void PICK_SNAPSHOTS(const PickArgs& a, int& status);
// Instants 1 to n in ascending order, by exchange (equal values are not exchanged).
void sort_instants(FArray<float, 1>& time, int n);

// The run parameters of the input.
struct SnapshotInput {
  std::string FILE = std::string(200, ' ');
  std::string PREFIX = std::string(200, ' ');
  FArray<float, 1> TIME{{1, MAX_INSTANTS}};
  float SC_LEN = 1.0f, SC_MAS = 1.0f;
  double TSTART = 0, TLAST = 0, DELT = 0;
  int NSTEP = 0;
  int n = 0;                               // instants
  // where the scales were given, for a message that refuses them
  std::string SC_LEN_origin = "the default", SC_MAS_origin = "the default";
};
// The batch input of the input file INPUT (steps of the namelist, the plain list and the grid);
// stops the run at an input error.
void read_batch_input(std::string_view input, SnapshotInput& in);
// The prompts of the interactive mode.
void read_interactive_input(SnapshotInput& in);

// The main routine of kelvo_snapshots.
void SNAPSHOTS_MAIN();

}  // namespace kelvo::snapshots
