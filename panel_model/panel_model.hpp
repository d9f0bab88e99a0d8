#pragma once
// Panel model and spline-sheet grid: the model read from a panel-model file, the unknown
// numbering of the biquadratic B-spline sheets, per-panel geometry, boundary connectivity,
// the panel tables of the combined grid and the hydrostatic summary.
//
// Numbering (used by every folder that indexes the grid): patches in file order (hull file
// first for a pair of files); a patch of n1 x n2 elements has NP1 = n1 + 2 by NP2 = n2 + 2
// coefficients, coefficient (i, j) being unknown offset + i + (j - 1) * NP1; the interior
// coefficients (2 <= i <= NP1 - 1, 2 <= j <= NP2 - 1) are the panels, element (i - 1, j - 1).
// Corners of element (a, b): 1 = node (a+1, b+1), 2 = (a+1, b), 3 = (a, b), 4 = (a, b+1);
// side e runs from corner e to corner e + 1 and is edge code e.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "panel_model/sheet_kinds.hpp"
#include "platform/farray.hpp"

namespace kelvo::panel_model {

// Origin shift (nondimensional) and rotation angles (radians) of the mesh frame.
struct MeshTransform {
  float x0 = 0, y0 = 0, z0 = 0;
  float angle_x = 0, angle_y = 0, angle_z = 0;
  bool rotate_first = false;  // true: rotate, then shift; false: shift, then rotate
};

// Sizes the grid arrays are allocated for, from a pre-scan of the model files.
struct GridDims {
  int nmot = 6;      // leading dimension of nvec (6 rigid modes plus the flexible modes)
  int maxsh = 0;     // patch tables (both files; doubled for a half model)
  int maxn = 0;      // node columns (doubled for a half model, plus dry-part nodes)
  int ntot = 0;      // unknowns of the model as given (one half of a half model)
  int isym = 0;      // 1: the point slots get room for the mirror half
  int npan_dry = 0;  // dry-part panels appended behind the point slots
  int npan = 0;      // body-panel lists (wet body panels of both halves plus dry panels)
};

// Panel-type lists: global unknown numbers in ascending order.
struct PanelTypes {
  int nbodpan = 0, nbodtot = 0, nkp2pan = 0, nkp2tot = 0, nfspan = 0, nfstot = 0;
  std::vector<int> bodpan_list, bodtot_list, kp2pan_list, kp2tot_list, fspan_list, fstot_list;
};

struct Grid {
  // allocation, fixed by allocate_grid
  int nmot = 6, maxsh = 0, maxn = 0, ntot_max = 0, nslot = 0, npan_max = 0;

  // model scalars and patch tables, fixed once the model is read
  int npatch = 0, ntot = 0, isym = 0;
  std::string mesh_code;  // one character as read
  std::string title;      // 200 characters
  MeshTransform mesh_transform;
  float waterline_xmax = -1e15f, waterline_xmin = 1e15f;
  FArray<int, 1> NP1, NP2, NP, KP, MP;  // (maxsh)

  FArray<float, 2> grid_nodes;  // (3, maxn)

  // per point slot (1..nslot): entries 1..ntot the sheets, then the mirror half and the
  // dry-part panels
  FArray<float, 2> panel_corners;      // (12, slot): x1..x4, y1..y4, z1..z4
  FArray<float, 2> xct;                // (3, slot) collocation points
  FArray<float, 2> nvec;               // (nmot, slot) generalised normals
  // 3 x 3 matrices per slot are stored column by column: element (r, c) at r + 3 (c - 1)
  FArray<float, 2> panel_frame;        // (9, slot): rows t1, t2, n
  FArray<float, 2> panel_corner_xi;    // (4, slot)
  FArray<float, 2> panel_corner_eta;   // (4, slot)
  FArray<float, 2> panel_side_length;  // (4, slot)
  FArray<float, 2> panel_moments;      // (15, slot); first the area
  FArray<float, 1> panel_len_u, panel_len_v, panel_shear, panel_cos;  // (slot)
  FArray<float, 2> panel_tangents;      // (9, slot): rows T1, T2, n
  FArray<float, 2> panel_tangents_inv;  // (9, slot)
  FArray<float, 2> grid_tangents_inv;   // (9, slot)
  FArray<int, 2> spline_stencil;        // (9, slot)
  FArray<int, 2> fs_edge_links;         // (6, slot)
  FArray<int, 1> indom;                 // (slot)
  // the build of spline_stencil and indom that the reader made (next_stencil_build), 0 when
  // they were not built so: the key of what is derived from them, which a new build (even into
  // the same memory) never shares
  std::uint64_t stencil_build = 0;

  PanelTypes types;  // set by COUNT_PANEL_TYPES

  // combined-grid tables, set by TVG2GEO
  int npoint = 0, nelem = 0, nnode_wet = 0, nbody = 0, nwl = 0;
  FArray<int, 2> panel_nodes;        // (4, slot), by panel number
  FArray<int, 1> body_point_flag;    // (slot)
  FArray<int, 1> body_point_index;   // (npan)
  FArray<int, 1> body_panel_index;   // (npan)
  FArray<float, 1> body_area;        // (npan)
  FArray<float, 2> body_centroid;    // (3, npan)
  FArray<float, 2> body_nvec;        // (nmot, npan)
  FArray<float, 1> wl_x, wl_y;       // (nwl)
  FArray<int, 1> wl_fs_node;         // (nwl)
};
extern Grid grid;  // the one instance of a run

// A number never handed out before in this process (1, 2, ...): Grid::stencil_build.
[[nodiscard]] std::uint64_t next_stencil_build();

// Sizes every array of g for d (contents cleared, counts reset).
void allocate_grid(Grid& g, const GridDims& d);

// Position of element (r, c) of a 3 x 3 matrix stored column by column.
constexpr int m33(int r, int c) { return r + 3 * (c - 1); }

// Unknown offset of patch p: the sum of NP over the patches before it.
[[nodiscard]] int unknown_offset(const Grid& g, int p);

// ---------------------------------------------------------------------------------------------
// Frame helpers and the small dense solver.

// x <- dx cos a + dy sin a, y <- dy cos a - dx sin a with (dx, dy) = (x - x0, y - y0).
void ROTATE_XY(float& x, float& y, float x0, float y0, float a);
// The inverse: x <- x cos a - y sin a + x0, y <- x sin a + y cos a + y0.
void ROTATE_XY_INV(float& x, float& y, float x0, float y0, float a);
// R = Rz(az) Ry(ay) Rx(ax); rotate_first: p <- R p - p0, else p <- R (p - p0).
void TRANSFORM_POINT(float& x, float& y, float& z, float x0, float y0, float z0, float ax, float ay,
                     float az, bool rotate_first);
// rotate_first: p <- R^T (p + p0), else p <- R^T p + p0.
void TRANSFORM_POINT_INV(float& x, float& y, float& z, float x0, float y0, float z0, float ax,
                         float ay, float az, bool rotate_first);
// c = a x b.
void CROSS_PRODUCT(const float a[3], const float b[3], float c[3]);
// Rigid-body mass matrix (n x n, column by column, n >= 6) of mass m at (xg, yg, zg) with the
// radii rxx, ryy, rzz, rxz, ryz, rxy (product terms r |r|).
void RIGID_MASS_MATRIX(int n, float m, float xg, float yg, float zg, const float radii[6], float* a);

inline constexpr int SMALL_LU_MAX = 56;
inline constexpr int SMALL_LU_TOO_LARGE = 1;   // n > SMALL_LU_MAX: nothing changed
inline constexpr int SMALL_LU_PIVOT = 2;       // a pivot column met twice: singular
inline constexpr int SMALL_LU_ZERO_PIVOT = 3;  // zero pivot: singular
// Gauss-Jordan elimination with full pivoting: a (leading dimension np) is replaced by its
// inverse and b (np x mrhs) by the solutions of a x = b. A singular matrix writes its line to
// debug.log (when open) and returns a nonzero status; the caller reports it and stops.
[[nodiscard]] int SOLVE_SMALL_LU(float* a, int n, int np, float* b, int mrhs);
// The listing text of a nonzero status of SOLVE_SMALL_LU.
std::string small_lu_message(int status);

// ---------------------------------------------------------------------------------------------
// Spline-sheet grid.

void BUILD_SPLINE_STENCILS(int npatch, const FArray<int, 1>& NP1, const FArray<int, 1>& NP2, int ntot,
                           FArray<int, 2>& spline_stencil);
void BUILD_INDOM(int npatch, const FArray<int, 1>& NP1, const FArray<int, 1>& NP2, FArray<int, 1>& indom);

// Per-panel kernel on one corner record (x1..x4, y1..y4, z1..z4): collocation point, frame
// (3 x 3, column by column, rows t1, t2, n), local corners (xi1..4, eta1..4, zeta1..4), the 15
// area moments and the 4 side lengths. Returns 1 when the panel has no normal (frame and
// moments are then 0), else 0.
int PANEL_FRAME_AND_MOMENTS(const float corners[12], float centre[3], float frame[9], float local[12],
                            float moments[15], float side[4]);

// Where a panel of the grid could not be given a frame.
struct PanelFault {
  int slot = 0;    // unknown number
  int sheet = 0;   // patch
  int panel = 0;   // panel number within the patch, first index fastest
  std::string message;  // listing lines, "ERROR: ..." first
};
// Geometry of every panel 1..ntot from panel_corners. Returns 0, or 1 with fault set for a
// degenerate panel (no normal, zero mid-line, singular tangent matrix).
[[nodiscard]] int PANEL_GEOMETRY(Grid& g, PanelFault& fault);
// 1 with fault set for the first panel of a hull sheet whose area is zero to within the
// rounding of its corners (coincident or collinear corners), else 0. Runs after PANEL_GEOMETRY.
[[nodiscard]] int check_hull_panel_areas(const Grid& g, PanelFault& fault);
// Inverse tangent matrices from the collocation points; 1 with fault set when singular.
[[nodiscard]] int GRID_TANGENTS_INV(Grid& g, PanelFault& fault);
void COUNT_PANEL_TYPES(const Grid& g, PanelTypes& t);

void ARRAY_MAX_MIN(int n, const float* a, float& amax, float& amin);
void IARRAY_MAX_MIN(int n, const int* a, int& amax, int& amin);

// ---------------------------------------------------------------------------------------------
// Panel-model reader.

inline constexpr int TVG_OK = 0;
inline constexpr int TVG_TOO_MANY_SHEETS = 1;
inline constexpr int TVG_IO_ERROR = 2;      // open, read or early end of file
inline constexpr int TVG_TOO_LARGE = 3;     // more nodes or unknowns than allocated
inline constexpr int TVG_TOO_FEW_ELEMENTS = 4;
inline constexpr int TVG_BAD_VALUE = 5;     // a value out of range, or records that do not match a count
inline constexpr int TVG_DEGENERATE = 6;    // a panel without frame or a singular tangent matrix

struct TvgResult {
  int tvg_status = 0;
  int fs_small_patch = 0;
  int tail_count = 0;
  std::vector<std::string> message;  // listing lines of statuses 2, 3, 5 and 6
  std::vector<std::string> warnings;  // listing lines of remarks that do not stop the run
};

// Reads the panel model on the open unit (positioned at its start) into g, divides lengths
// by alength and builds the derived tables. Closes the unit on success.
void READ_TVG(Grid& g, int unit, float alength, TvgResult& r);
// Reads a hull file and then a free-surface file, both by name, on unit.
void READ_TVG_PAIR(Grid& g, int unit, std::string_view hull_file, std::string_view fs_file, float alength,
                   TvgResult& r);
// Writes the reader's warning and error lines to the listing unit. Returns 1 when the caller
// must stop the run, else 0.
[[nodiscard]] int write_tvg_report(int unit, const TvgResult& r);

// ---------------------------------------------------------------------------------------------
// Boundary-panel connectivity.

struct PanconRecord {
  bool corner = false;
  int jc[3][3] = {{-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}};  // jc[l-1][k-1] is jc(k, l)
  double posy0[3] = {3.4028234663852886e38, 3.4028234663852886e38, 3.4028234663852886e38};
  bool zero_y = false;
  bool outer = false;
  int isheet = -1, iedge = -1, jedge = -1, jsheet = 0, ieqn = -1, i = -1, j = -1, i_kp = -1, j_kp = -1;
  int iglview = -1, jglview = -1, ktype = -1;
  double u = 0, v = 0;
  int jeqn = -1;
  [[nodiscard]] int jc_at(int k, int l) const { return jc[l - 1][k - 1]; }
};

struct Connectivity {
  std::vector<PanconRecord> pancon;
  int n_boundary_panel = 0;
  bool allocated = false;
};
extern Connectivity connectivity;  // module state of the run

// Builds and checks the boundary records and runs the partner search. On an error it writes
// its lines to the listing unit and returns -1; the caller stops the run.
[[nodiscard]] int FIND_CONNECTIVITY(int lis, int isym, int npatch, const FArray<int, 1>& indom,
                                    const FArray<int, 1>& NP1, const FArray<int, 1>& NP2,
                                    const FArray<int, 1>& KP, const FArray<float, 2>& panel_corners);
void SET_PANCON_RECORD(int ip, const FArray<int, 1>& indom, int npatch, const FArray<int, 1>& NP1,
                       const FArray<int, 1>& NP2, const FArray<float, 2>& panel_corners,
                       const FArray<int, 1>& KP);
void PANCON_PARTNER(int ieqn, int& found, int& j);
void FREE_CONNECTIVITY();
// Writes "connectivity.info"; returns the I/O status.
[[nodiscard]] int WRITE_CONNECTIVITY_INFO(const FArray<float, 2>& xct);

// ---------------------------------------------------------------------------------------------
// Panel tables of the combined grid. mode_is_sym(m - 1) is true for a symmetric mode m.
// Returns 0, or -1 after writing to the listing unit when the arrays are too small for the
// mirror half or the body lists.
[[nodiscard]] int TVG2GEO(Grid& g, const std::vector<bool>& mode_is_sym, int lis);

// ---------------------------------------------------------------------------------------------
// Hydrostatic and model summary.

struct HydroSummary {
  float length = 0, draft = 0, beam = 0, volume = 0, wetted_area = 0, xb = 0, yb = 0, zb = 0;
};
// Extents, displaced volume, wetted surface and centre of buoyancy of the wet hull. With ilin
// >= 1 the dry-part panels (body-panel list entries nbody + 1 .. nbody + npan_dry) with z <= 0
// are added.
void STATIC(const Grid& g, int ilin, int nbody, int npan_dry, HydroSummary& h);

// The writers return 0, or -1 after "ERROR: Not able to write into file." on standard output;
// the caller then stops the run.
[[nodiscard]] int WRITE_GRID_INFO(int unit, const Grid& g);
[[nodiscard]] int WRITE_PRINCIPAL_PARTICULARS(int unit, const HydroSummary& h, float waterline_extent,
                                              const MeshTransform& t, float alength);

struct MassRestoringInput {
  int nmot = 6;
  float density = 0, gravity = 0;
  float mass = 0, xg = 0, yg = 0, zg = 0;
  float radii[3] = {0, 0, 0};  // roll, pitch, yaw radius of gyration
  const FArray<float, 2>* mass_matrix = nullptr;  // (nmot, nmot)
  const FArray<float, 2>* ca = nullptr;           // (nmot, nmot)
  const FArray<float, 2>* cb = nullptr;           // (nmot, nmot): hydrostatic waterplane terms
  const FArray<float, 2>* k1 = nullptr;           // (6, 6)
  const FArray<float, 2>* k2 = nullptr;           // (6, 6)
  MeshTransform transform;
  float waterline_xmax = 0, waterline_xmin = 0;
  float xdry_max = 0, xdry_min = 0;
  float alength = 1;
};
// The solver's block: hydrostatic particulars, mass data, mass and restoring matrices. Raises
// h.volume to 1e-20 when smaller.
[[nodiscard]] int WRITE_MASS_RESTORING(int unit, HydroSummary& h, const MassRestoringInput& in);

}  // namespace kelvo::panel_model
