#pragma once
// kelvo_mesh: meshes the wet and the dry part of every hull patch of a patch description,
// generates the free surface around the waterlines with elliptic grid generation (the block
// round the port side, wake blocks behind transoms, gap blocks between hulls, the closing block
// round the starboard side of a whole model or the half wake of a half model), and writes the
// panel-model files (.tvg) with their transom-edge records, their geometry files (.geo) and the
// finite-element interface files of the mesh (.FEM).
#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "panel_model/sheet_kinds.hpp"
#include "platform/farray.hpp"
#include "platform/rounded_pi.hpp"

namespace kelvo::mesh {

inline constexpr int MAXPATCH = 250;   // patches of a patch description
inline constexpr int MAXL = 800;       // points of a waterline, a boundary or a ray
inline constexpr int MAXWL = 10;       // waterlines of the free-surface mesh
inline constexpr float DEG = 57.29578f;  // degrees per radian, as the files hold angles
inline constexpr float C0 = rounded_pi::kPiLow;  // the angle constant of the ray and arc directions

// Fixed units of the program.
inline constexpr int UNIT_STDIN = 5;
inline constexpr int UNIT_LIS = 6;
inline constexpr int UNIT_PLN = 11;
inline constexpr int UNIT_DEFAULTS = 12;
inline constexpr int UNIT_EXT = 13;
inline constexpr int UNIT_TVG = 20;
inline constexpr int UNIT_GEO = 21;

// Status codes the mesh steps hand back (0 success).
inline constexpr int ST_NO_MEMORY_HULL = -1;   // mesh_hull / mesh_sheets storage
inline constexpr int ST_NO_MEMORY_FS = -2;     // mesh_fs tables
inline constexpr int ST_NO_MEMORY_FILE = -3;   // file writers and converters
inline constexpr int ST_LIMIT = -4;            // a count beyond its table (message on the listing)
inline constexpr int ST_GEOMETRY = -5;         // no free surface can be built around the hull (message)
inline constexpr int ST_READ = -6;             // a file could not be read (message on the listing)
inline constexpr int ST_WRITE = -7;            // a file could not be written (message on the listing)

// The 31 items of the namelist group DEFAULT_VALUES. After get_defaults the angles are radians.
struct DefaultValues {
  std::string FILNAM = std::string(200, ' ');
  std::string FILPRE = std::string(200, ' ');
  float DRAFTA = 0.0f, DRAFTF = 0.0f, SINK = 0.0f;
  float DX = 0.0f, DY = 0.0f, DZ = 0.0f;
  float HEEL = 0.0f, TRIM = 0.0f, ROTZ = 0.0f;
  bool ROTATE_FIRST = false, USE_TRANSLATION = false;
  FArray<int, 1> NBX{MAXPATCH};
  FArray<int, 1> NBZ{MAXPATCH};
  FArray<int, 1> END_CURVE_METHOD{MAXPATCH};
  float RAD = 5.0f;
  int MINWK = 6, MINREC = 6;
  float EXTEND = 0.0f, SCRAD = 1.0f, A = 100.0f, C = 0.5f, MIN_ASPECT = 0.03f;
  int NWL = 0, KUTTA = 1;
  float BASELINE = 0.0f;
  FArray<float, 1> NBXRATIO{MAXPATCH};
  FArray<float, 1> NBZRATIO{MAXPATCH};
  float C_DIST = 0.2f;
  int JM1 = 0;
  DefaultValues();  // fills the arrays with their defaults
};

// Placement of the vessel: origin and three angles (radians) with the order flag.
struct Placement {
  float DX = 0.0f, DY = 0.0f, DZ = 0.0f;
  float HEEL = 0.0f, TRIM = 0.0f, ROTZ = 0.0f;
  bool ROTATE_FIRST = false;
};

// The patch tables of the patch description (pln-file); x, y, z hold placed points after
// mesh_hull.
struct PlnPatches {
  int npatch = 0, maxpts = 0, maxcurv2 = 2, isym = 0;
  float x_ap = 0.0f, x_fp = 0.0f;
  FArray<int, 1> ptype, ncurves;      // (npatch)
  FArray<int, 2> npts;                // (maxcurv2, npatch)
  FArray<float, 3> x, y, z;           // (maxpts, maxcurv2, npatch)
  // Sizes the tables for the counts; returns false when storage cannot be had.
  [[nodiscard]] bool allocate(int npatch_, int maxpts_, int maxcurv2_);
};

// A node grid per patch: X, Y, Z(i, k, p), i along the patch, k along the girth.
struct PatchGrid {
  FArray<float, 3> X, Y, Z;
  std::vector<bool> meshed;  // per patch: the grid of that patch was built
  void release() { *this = PatchGrid{}; }
  [[nodiscard]] bool allocated() const { return !X.empty(); }
};

// One part of a panel model: n1 x n2 panels, (n1+1)(n2+1) nodes, first index fastest.
struct TvgPart {
  int n1 = 0, n2 = 0, ktype = panel_model::kHullSheet, flag = 1;
  std::vector<float> x, y, z;
};

// A panel model as it is written to and read from a .tvg file (Version 2.0 layout).
struct TvgModel {
  std::string title;
  bool wet = true;  // wet model: the symmetry line carries 'o' and a transom-edge list ends it
  int isym = 0;
  Placement placement;  // angles in radians
  std::vector<TvgPart> parts;
  std::vector<std::array<int, 7>> transom_edges;  // wet model only
};

// A geometry file: nodes and four-node panels grouped in sheets.
struct GeoModel {
  std::vector<int> sheet_first, sheet_last;  // panel numbers, 1-based
  std::vector<float> xyz;                    // 3 per node
  std::vector<int> panel_nodes;              // 4 per panel, the last negative
};

// Module data of the program, one instance for the run (a test starts with mesh_data = {}).
struct MeshData {
  // fixed once read
  DefaultValues d;
  PlnPatches pln;
  // results of the meshing steps
  PatchGrid wet_grid, dry_grid;
  std::vector<int> deleted_parts;  // 1 wet part deleted, -1 dry part deleted, 2 both
  int mesh_status = 0;
  // files the run has opened for writing, removed again when the run fails
  std::vector<std::string> written;
  // scratch of the elliptic generator: the block of the free surface (3 MAXL x MAXL)
  FArray<float, 2> grid_x, grid_y;
  // build_grid_boundary remembers the dimensional x of its last uniform ray points
  float ray_end_fwd = 0.0f, ray_end_aft = 0.0f;
  // testing seams: when positive, a table of more elements than this counts as not
  // allocatable; a step named here finds no storage for its tables
  long long alloc_limit = 0;
  std::string alloc_fail_step;
  // testing seam: when positive, the bytes of storage the run may use (else the limits of the
  // process and the machine's memory)
  double storage_limit = 0.0;
};
extern MeshData mesh_data;

// Command-line keys, taken from the argument store by the program entry. A blank text key
// counts as not given.
struct MeshKeys {
  std::string INPUT, OUTPUT, MODE;
  bool baseline_given = false;
  float BASELINE = 0.0f;
  // the text of a BASELINE key that is not a number (it is ignored with a warning)
  std::string baseline_refused;
  // Starts the program (banner and listing "kelvo_mesh.lis" on unit 6); returns true on
  // success. When empty, MESH_MAIN opens the listing itself.
  std::function<bool()> program_start;
};

// ---------------------------------------------------------------------------------------------
// Program control and input.
void MESH_MAIN(const MeshKeys& keys);
// The same with the keys INPUT, OUTPUT, MODE and BASELINE from the argument store.
void MESH_MAIN();
// Reads DEFAULT_VALUES into d; returns mesh_status (0 read, 1 missing or unreadable).
[[nodiscard]] int get_defaults(std::string_view input, std::string& output, std::string_view ext_name,
                               DefaultValues& d);
// Prompts on the listing and reads an answer line from standard input. at_end is set when
// standard input has ended; the default is returned then.
[[nodiscard]] int ask_int(int in, int out, int def, bool* at_end = nullptr);
[[nodiscard]] float ask_real(int in, int out, float def, bool* at_end = nullptr);
[[nodiscard]] std::string ask_text(int in, int out, const std::string& def, bool* at_end = nullptr);
// The interactive dialogue: asks for the parameters on out (the listing) and reads the answers
// from in; an empty or unreadable answer keeps the value offered.
void ask_defaults(int in, int out, int npatch, DefaultValues& d);
// Saves the items of DEFAULT_VALUES except BASELINE as a namelist (angles in degrees, the file
// names whole) on unit, opened on the file output; 0, or ST_WRITE with a message.
[[nodiscard]] int put_defaults(int unit, const std::string& output, const DefaultValues& d);
// Reads the pln-file open on unit into pln; 0, or negative after a read or allocation error
// (the message is on the listing).
[[nodiscard]] int readgeom(int lis, int unit, PlnPatches& pln);
// Range checks of the parameters for a patch description of npatch patches: every real item
// finite, every count within its table, the lengths and ratios of the free surface above 0 and
// an output prefix that names files. Writes one error line per item refused; 0 or ST_LIMIT.
[[nodiscard]] int check_defaults(const DefaultValues& d, int npatch);
// The symmetry flag (0 or 1), the perpendiculars and every point of the patch tables finite;
// 0, or ST_GEOMETRY with the message on the listing.
[[nodiscard]] int check_pln(const PlnPatches& pln, const std::string& file);

// ---------------------------------------------------------------------------------------------
// Geometry helpers.
void transform_point(float& x, float& y, float& z, const Placement& pl);
void resample_curve(int n_in, float* x, float* y, float* z, int n_out, float* s, float* wx, float* wy,
                    float* wz);
// Largest panel aspect ratio (area / larger diagonal squared) of a grid of (n1+1) x (n2+1)
// nodes, node (i, j) at X[i + j (n1+1)], i = 0..n1, j = 0..n2; -1 with a panel below 0.001.
[[nodiscard]] float grid_aspect_ratio(const float* X, const float* Y, const float* Z, int n1, int n2);

// ---------------------------------------------------------------------------------------------
// Meshing steps.
[[nodiscard]] int mesh_hull(PlnPatches& pln, const Placement& pl, const DefaultValues& d, PatchGrid& wet);
[[nodiscard]] int mesh_sheets(const PlnPatches& pln, const DefaultValues& d, PatchGrid& dry, bool& has_dry);

// Elliptic grid generation on the block X, Y (leading dimension 3 maxl).
void solve_poisson(int maxl, int ni, int nj, FArray<float, 2>& X, FArray<float, 2>& Y, const std::vector<float>& P,
                   const std::vector<float>& Q);
struct GridBoundary {
  float c0 = C0, angle_fwd = 0.0f, angle_aft = 0.0f;
  int ni = 0, nj = 0, JM1 = 0, n_geo = 0;
  float d = 0.0f, ratio = 1.1f;
  int sense = 1;
  float x_c = 0.0f, L_ref = 1.0f;
  // y of the uniform part of the forward ray: the y of the block's bow end (0 for the first
  // block, whose frame starts there; the bow of the last hull for the closing block)
  float fwd_y = 0.0f;
};
// Inner boundary CX, CY (ni points) in; rays F, A (nj points) and outer arc O (ni points) out.
void build_grid_boundary(const GridBoundary& g, const std::vector<float>& CX, const std::vector<float>& CY,
                         std::vector<float>& FX, std::vector<float>& FY, std::vector<float>& AX,
                         std::vector<float>& AY, std::vector<float>& OX, std::vector<float>& OY);

// Side R of a block that continues beside an existing side S (m points): its first k0+1 points
// are those of S moved along x by shift2 - shift1, all at y_const; the others continue on a ray
// from R(k0+1), x decreasing by cos(angle) D and y increasing by sin(angle) D, D the distance
// from S(k0+1) to S(k). L: n_line points on the straight line from S(m) to R(m).
void build_side_boundary(int n_line, int m, int k0, float angle, float shift1, float shift2, float y_const,
                         const std::vector<float>& Sx, const std::vector<float>& Sy, std::vector<float>& Rx,
                         std::vector<float>& Ry, std::vector<float>& Lx, std::vector<float>& Ly);
// The two long sides of a block between two waterlines: the stations of line A (side 1) and of
// line B (side 2), both ordered by decreasing x, merged into two lists of equal length. Points
// of the two lines whose x lie within `near` of each other are paired; any other point is
// paired with the point of the other line at its x (on that line's polyline, held to its ends).
// The first and the last points of the two lines are paired with each other.
void merge_gap_stations(const std::vector<float>& ax, const std::vector<float>& ay, const std::vector<float>& bx,
                        const std::vector<float>& by, float near, std::vector<float>& s1x, std::vector<float>& s1y,
                        std::vector<float>& s2x, std::vector<float>& s2y);

// Free surface: builds the wet panel model (free-surface blocks, then hull parts).
[[nodiscard]] int mesh_fs(PlnPatches& pln, DefaultValues& d, const Placement& pl, const PatchGrid& wet,
                          std::vector<int>& deleted_parts, const std::string& tvg_name, TvgModel& model);
// Dry model from dry_grid (shape test, orientation); releases dry_grid.
[[nodiscard]] int build_tvg_dry(PlnPatches& pln, const DefaultValues& d, const Placement& pl, PatchGrid& dry,
                                std::vector<int>& deleted_parts, const std::string& name, TvgModel& model);

// ---------------------------------------------------------------------------------------------
// Files.
[[nodiscard]] int write_tvg(int unit, const std::string& name, const TvgModel& m);
// The dry model of the hull written as name on unit: build_tvg_dry, then write_tvg.
[[nodiscard]] int write_tvg_dry(int unit, const std::string& name, PlnPatches& pln, const DefaultValues& d,
                                const Placement& pl, PatchGrid& dry, std::vector<int>& deleted_parts);
[[nodiscard]] int read_tvg_file(int unit, const std::string& name, TvgModel& m);
[[nodiscard]] int geo_from_tvg(const TvgModel& m, GeoModel& g);
[[nodiscard]] int write_geo(int unit, const std::string& name, const GeoModel& g);
[[nodiscard]] int tvg2geo_mesh(int tvg_unit, const std::string& tvg_name, int geo_unit, const std::string& geo_name);
// Finite-element interface files: the file "T<nnnn>.FEM" in the directory of the panel-model
// file (the part of its name up to its last slash or backslash); write_fem maps the nodes of the parts
// of one type back to the frame of the patch description with the placement pl.
[[nodiscard]] std::string fem_file_name(const std::string& tvg_name, int file_number);
[[nodiscard]] int write_fem(int tvg_unit, const std::string& tvg_name, int fem_unit, int part_type, int file_number,
                            const Placement& pl);
[[nodiscard]] int write_fem_hier(const std::string& tvg_name, int fem_unit, int file_number, int isym);
[[nodiscard]] int write_fem_hier2(const std::string& tvg_name, int fem_unit, int file_number);
// Output file names from FILPRE.
struct OutputNames {
  std::string tvg, geo, dry_tvg, dry_geo;
};
[[nodiscard]] OutputNames output_names(const std::string& FILPRE);
[[nodiscard]] int mesh_driver(MeshData& md);

// Writes one free-format listing line: a blank, then the items.
void lis_line(std::string_view text);
void lis_line(std::string_view text, long long number);
// A line of an error message: on the listing as lis_line writes it and on stderr, so that it
// is seen when the listing cannot be written (a full disk).
void err_line(std::string_view text);
void err_line(std::string_view text, long long number);
// Removes the files named in mesh_data.written (a failed run leaves no partial output).
void remove_written_files();

}  // namespace kelvo::mesh
