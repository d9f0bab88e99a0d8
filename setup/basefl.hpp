#pragma once
// The steady base flow of kelvo_setup: the double-body flow of unit forward speed around the
// wet hull (the hull mirrored in the calm-water plane z = 0), represented by sources of
// constant strength on the body panels, and, with IFSBC = 3, its change per unit displacement
// of the heave, roll and pitch modes.
//
// Panel normals point out of the fluid (into the hull), as the equation assembly has them.
// With the kernel G = 1/|P - Q| (no factor 1/(4 pi)) the potential is phi(P) = sum sigma_k
// integral over panel k of G, and its gradient on the fluid side of panel j is the principal
// value plus 2 pi sigma_j n_j. The source strengths solve
//   2 pi sigma_j + sum_k sigma_k (grad integral_k G)(P_j) . n_j = wflux_j n_x,j (+ prescribed flux)
// so that phi is the flow of the hull moving with unit speed along +x through still water.
// Image points: the z-mirror always (the double body), the y-mirror for a half model, and
// N_KERNEL pairs of sea-bottom images for finite depth d (field point moved by +-2 m d).
//
// Journal records (all reals IEEE single, one unformatted sequential record each):
//   .jou3     7 N values: per unknown phi, vx, vy, vz, dvxdx, dvydy, wflux
//   .jou3off  4 NOFF values: per off-body point phi, vx, vy, vz
//   .jou4     with IFSBC = 3, one record of 3 N values per mode 3, 4, 5: per unknown the
//             velocity change dvx, dvy, dvz per unit mode displacement (body panels), the
//             velocity of the displaced geometry elsewhere
#include <cstdint>
#include <string>
#include <vector>

#include "panel_model/jou3.hpp"
#include "panel_model/panel_model.hpp"
#include "platform/farray.hpp"
#include "platform/rounded_pi.hpp"
#include "setup/influence.hpp"

namespace kelvo::setup {

// 2 pi in single precision, the jump of the normal velocity of a unit source layer.
inline constexpr float kTwoPi = rounded_pi::kTwoPi;

// The prescribed extra panel fluxes: entry e (1..n) adds f(e) to the right-hand side of the
// body panel at position (i(e), j(e)) (1..m1 - 2 along the fast, 1..m2 - 2 along the slow
// index) of patch k(e).
struct PanelFluxes {
  int n = 0;
  const FArray<int, 1>* k = nullptr;
  const FArray<int, 1>* i = nullptr;
  const FArray<int, 1>* j = nullptr;
  const FArray<float, 1>* f = nullptr;
};

// What the base-flow assemblies and evaluations read of the model.
struct BasisFlowModel {
  int lis = 6;
  int isym = 0;                    // 1: add the y-mirror images
  int npatch = 0;                  // patches of the (possibly extended) model
  int M = 0;                       // grid points (unknowns) evaluated
  const panel_model::Grid* grid = nullptr;
  const InfluenceGrid* view = nullptr;  // the same grid as panvel reads it
  const std::vector<int>* body = nullptr;  // row r of the system -> unknown of its panel
  int n_kernel = 0;                // sea-bottom image pairs K
  float sea_depth = -1;            // d, read only when K > 0
  PanelFluxes fluxes;
  // With a half model extended by its mirror image: the patch count of the half; a flux of
  // patch p then also applies to its mirror patch p + mirror_npatch. 0 otherwise.
  int mirror_npatch = 0;
  bool report_fluxes = true;  // warn of flux entries that name no hull panel
};

// Arguments of BASEFL.
struct BaseflArgs {
  int lis = 6, jou3 = 13, jou3off = 19, jou4 = 14;
  int isym = 0;         // 1: half model mirrored in y = 0
  int npatch = 0;
  int N = 0;            // unknowns of the model as read
  int ntail = 0;        // trailing records of the panel-model file; non-zero ramps the flux weights
  int iflux_db = 0;     // 1: flux weight 1 at every unknown
  PanelFluxes fluxes;
  int infnmr = 1;       // 1 panel velocities, 0 quadrature of the bilinear panels
  int n_kernel = 0;
  float sea_depth = -1;
  int ifsbc = 1;        // 3: per-mode records on .jou4
  int nmot = 6;
  int noff = 0;                              // off-body points
  const FArray<float, 2>* xyzoff = nullptr;  // (3, >= noff) their coordinates
  panel_model::Grid* grid = nullptr;         // changed by the mode loop (mirror half, displaced corners)
  FArray<float, 2>* panel_ref = nullptr;     // (2, slots): reference length 1 and area, read by panvel
  std::uint64_t model_checksum = 0;          // of the model as read, after the .jou3 record; 0: none
};

// Module arrays of the base flow, allocated by BASEFL and kept to the end of the run (a test
// fixture starts with basefl_state = {}).
struct BaseflState {
  // results and work of the last solve
  FArray<float, 1> dvxdx, dvydy;              // (N) steady free-surface gradients
  FArray<float, 1> phi, vx, vy, vz, wflux;    // (N')
  FArray<float, 1> A;                         // nb' x nb' values; the current n x n system column by column
  FArray<float, 1> sigma;                     // (nb') right-hand side, then source strengths
  FArray<float, 1> phi_off, vx_off, vy_off, vz_off;  // (NOFF), only while .jou3off is written
  FArray<float, 2> saved_corners;             // (12, N') corners before the mode loop
  std::vector<int> body;                      // body-panel list of the current model
  float step = 0.05f;                         // mode step of the last mode_step
  InfluenceGrid view;                         // the grid as panvel reads it
  // set by the off-body set-up: the coordinates (3, NOFF) of the off-body points
  const FArray<float, 2>* offbody_xyz = nullptr;
};
extern BaseflState basefl_state;

// The input check of INFNMR: 0 and 1 name a base-flow method, any other value none. Writes
// the error lines to the listing and returns 1; 0 when the value is usable.
[[nodiscard]] int check_infnmr(int lis, int infnmr);

// The whole base flow: steady records on .jou3 (and .jou3off), and with IFSBC = 3 the mode
// records on .jou4. Every failure writes its lines to the listing and stops the run.
void BASEFL(const BaseflArgs& a);

// The body-panel list of patches 1..npatch: every unknown of a hull patch (type 2) whose
// indom is set, in unknown order.
std::vector<int> body_panel_list(const panel_model::Grid& g, int npatch);
// The influence routines' view of the grid g, with the reference table panel_ref.
InfluenceGrid grid_influence_view(const panel_model::Grid& g, const FArray<float, 2>& panel_ref);

// Solves the n x n system a x = b (a column by column, leading dimension n) by LU factors;
// a is overwritten by them and b by x. A singular system stops the run.
void sleqbf(int lis, int n, float* a, float* b);

// Flux weights of unknowns 1..N: 1 everywhere with iflux_db = 1; otherwise 0 except at the
// interior nodes of hull patches with m1, m2 >= 3, where it is 1, or with ramp = 1 it rises
// as 1 - exp(-4.6052 ((x - xmin) / h)^2) from the x-extent xmin..xmin + 2h of the patch's four
// interior corner nodes to 1 from x = xmin + h on.
void bfflux(const panel_model::Grid& g, int npatch, int N, FArray<float, 1>& wflux, int ramp, int iflux_db);

// dvx/dx and dvy/dy on the free-surface sheets (type 3) from the differences of vx and vy
// along the sheet indices and the grid tangent metric; 0 elsewhere.
void bfgrad(const panel_model::Grid& g, int npatch, int N, const FArray<float, 1>& vx, const FArray<float, 1>& vy,
            FArray<float, 1>& dvxdx, FArray<float, 1>& dvydy);

// Row of the system (1..nb) of the body panel of prescribed-flux entry e, or 0 when the entry
// names no body panel of the model (patch out of range or not a hull patch, position outside
// the patch). mirror: the row of the same panel in the mirror patch instead (extended models).
[[nodiscard]] int panel_flux_row(const BasisFlowModel& m, int e, bool mirror, const std::vector<int>& row_of);
// Adds every prescribed flux to sigma (by row); an entry that names no body panel writes a
// warning line and adds nothing.
void add_panel_fluxes(const BasisFlowModel& m, float* sigma);

// System by panel velocities (INFNMR = 1): A(j, k) = image sum of the velocity of the unit
// source of panel k at the collocation point of panel j, along n_j; 2 pi on the diagonal;
// sigma(j) = wflux(u_j) nvec(1, u_j) plus the prescribed fluxes. a: nb x nb column by column.
void bfmatrix_n1(const BasisFlowModel& m, const FArray<float, 1>& wflux, float* a, float* sigma);
// phi and velocity of the sources sigma at every grid point 1..M with indom set (0 elsewhere),
// with the jump 2 pi sigma_k n_k at the panel's own collocation point.
void bfgrid_n1(const BasisFlowModel& m, const float* sigma, FArray<float, 1>& phi, FArray<float, 1>& vx,
               FArray<float, 1>& vy, FArray<float, 1>& vz);
// Adds the potential and velocity of the sources sigma at the off-body points xyz(1:3, 1..noff).
void FSTGRDOFF(const BasisFlowModel& m, const float* sigma, int noff, const FArray<float, 2>& xyz,
               FArray<float, 1>& phi, FArray<float, 1>& u, FArray<float, 1>& v, FArray<float, 1>& w);

// ---------------------------------------------------------------------------------------------
// Mode steps and mode records.

// Displacement of rigid-body mode l (1..6) at p: unit translations, (0, -z, y), (z, 0, -x),
// (-y, x, 0) for the rotations about the axes through the origin; 0 for other modes.
void mode_shape(float s[3], int l, const float p[3]);

// Outcome of a mode_step that finds no step.
struct ModeStepFault {
  int element = 0;
  float x = 0, y = 0, z = 0;  // its collocation point
};
inline constexpr int kMaxStepHalvings = 30;
// Sets xct of elements 1..n to the centroids of the saved corners (12, n), chooses the step
// h = 0.05 / 2^k, k the smallest for which every centroid with |z| >= 0.001 moved by h times
// mode_shape(l) stays below z = 0, and displaces every corner by h mode_shape(l) (corners
// with |z| < 1e-4 stay in z = 0, the others are held at z <= 0). Returns 0, or 1 with fault
// set when no step of at most kMaxStepHalvings halvings keeps a centroid below the plane
// (a collocation point above it); nothing is displaced then.
[[nodiscard]] int mode_step(panel_model::Grid& g, int n, int l, const FArray<float, 2>& saved, float& step,
                            ModeStepFault& fault);

// Context of the base flow of one displaced geometry.
struct ModeDriverArgs {
  int lis = 6;
  int npatch = 0;       // patches of the full model
  int n = 0;            // unknowns of the full model
  int ntail = 0;
  int iflux_db = 0;
  PanelFluxes fluxes;
  int mirror_npatch = 0;
  int infnmr = 1;
  int n_kernel = 0;
  float sea_depth = -1;
  panel_model::Grid* grid = nullptr;
  FArray<float, 2>* panel_ref = nullptr;
};
// Flux weights, reference table of panvel, system, solve and evaluation of the base flow of the
// current (displaced) full model without y-mirror images, into basefl_state.phi .. vz.
void basefl_mode_driver(const ModeDriverArgs& a);

// Rewinds .jou3 and reads back the steady velocities of unknowns 1..N; at every body panel d
// <= N turns the current velocity into (v - v_steady) / step, and writes the mode record of
// unknowns 1..N on .jou4. Returns 0, or the IOSTAT of the failed read or write (-3 when the
// .jou3 record does not hold 7 N values), with message set; a failed write leaves message empty.
[[nodiscard]] int basefl_mode_record(int N, int jou3, int jou4, const std::vector<int>& body, float step,
                                     FArray<float, 1>& vx, FArray<float, 1>& vy, FArray<float, 1>& vz,
                                     std::string& message);

// The journal records of the base flow (panel_model/jou3.hpp).
using panel_model::Jou3Record;
using panel_model::read_jou3_record;
using panel_model::read_jou3off_record;
using panel_model::read_mode_record;
using panel_model::write_jou3_record;
using panel_model::write_jou3off_record;
using panel_model::write_mode_record;

}  // namespace kelvo::setup
