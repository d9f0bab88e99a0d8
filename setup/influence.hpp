#pragma once
// Influence coefficients of the B-spline sheet model: for one field point the influence of
// every unknown on the potential (row form), for one source element its influence on every
// collocation point (column form), and the velocity that one panel's unit source induces.
//
// Kernels: G = 1/|P - Q| without a factor 1/(4 pi), and its normal derivative at Q along the
// panel normal, z'/|P - Q|^3 (column 7 of the twelve panel integrals is the solid angle,
// positive on the side into which the normal points). All influences of unknowns are 64
// times those of the unit biquadratic B-spline.
//
// The routines read the grid through an InfluenceGrid view that the set-up program attaches
// once (influence_attach, before any parallel use). What is fixed once attached lives in the
// one module instance `influence_state`; every piece of work storage lives in a per-thread
// InfluenceScratch (and the integrands' panel record in a per-thread PanelIntegrationState),
// so that several threads may compute rows or columns at the same time, each with its own
// output arrays. No result depends on what a workspace held before or on the thread.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/farray.hpp"

namespace kelvo::setup {

// The grid arrays the influence routines read (built by the panel-model reader). Every
// pointer refers to an array with the bounds noted; slot numbers run 1..ntot.
struct InfluenceGrid {
  int npatch = 0;
  int ntot = 0;
  const FArray<int, 1>* NP1 = nullptr;               // (1:npatch) coefficients, first direction
  const FArray<int, 1>* NP2 = nullptr;               // (1:npatch) coefficients, second direction
  const FArray<int, 1>* indom = nullptr;             // (1:>=ntot) nonzero where a slot holds a panel
  const FArray<float, 2>* xct = nullptr;             // (1:3, 1:>=ntot) collocation points
  const FArray<float, 2>* panel_frame = nullptr;     // (1:9, ...) rows xi, eta, zeta, column by column
  const FArray<float, 2>* panel_corner_xi = nullptr;   // (1:4, ...)
  const FArray<float, 2>* panel_corner_eta = nullptr;  // (1:4, ...)
  const FArray<float, 2>* panel_side_length = nullptr; // (1:4, ...)
  const FArray<float, 2>* panel_moments = nullptr;   // (1:15, ...) M00 M10 M20 M30 M40 M01 M11 ...
  const FArray<float, 2>* panel_corners = nullptr;   // (1:12, ...) x1..x4, y1..y4, z1..z4
  const FArray<float, 1>* panel_len_u = nullptr;     // h
  const FArray<float, 1>* panel_len_v = nullptr;     // o
  const FArray<float, 1>* panel_shear = nullptr;     // s
  const FArray<float, 1>* panel_cos = nullptr;       // g
  const FArray<int, 2>* spline_stencil = nullptr;    // (1:9, ...)
  const FArray<float, 2>* panel_ref = nullptr;       // (1:2, ...) reference length, area
};

// The panel data of the grid as structure of arrays (slot k at index k-1 of each array), so
// that the class loops of vquadr vectorise.
struct PanelSet {
  int n = 0;
  std::vector<int> indom;
  std::vector<float> cx, cy, cz;                     // centroids
  std::array<std::vector<float>, 9> frame;           // T(r,c) at frame[r-1 + 3*(c-1)]
  std::array<std::vector<float>, 4> xi, eta, side;   // corners and side lengths
  std::array<std::vector<float>, 15> mom;            // area moments in grid order
};
void build_panel_set(const InfluenceGrid& grid, PanelSet& set);

// Module state of the influence routines: what is fixed once the grid is attached. Read only
// afterwards, so any number of threads may read it.
struct InfluenceState {
  // fixed once attached
  const InfluenceGrid* grid = nullptr;
  PanelSet panels;
  // the gather of geticv: per slot (0-based) bit pos set where stencil position pos + 1 holds
  // a panel; regular_stencil: every stencil entry is its slot's neighbour at the fixed offset
  // (i - 2) + (j - 2) NP1 of its patch, so that the gather runs over whole patches in lanes
  std::vector<std::uint16_t> gather_mask;
  bool regular_stencil = false;
  int max_np1 = 0;
  // counted during the assembly: adaptive integrations of getic2b that reached their limit
  // (each warned on the listing; the values are used as they stand)
  long getic2b_failures = 0;
};
extern InfluenceState influence_state;

// Work storage of the influence routines, one per thread, grown on demand and reused from call
// to call. Scratch only: every entry a routine reads it has written first in the same call.
struct InfluenceScratch {
  // vquadr: local coordinates of the field point and the distance class of every slot
  std::vector<float> lx, ly, lz;
  std::vector<int> slot_class;
  // vquadr2: local coordinates in double precision
  std::vector<double> dlx, dly, dlz;
  // vquadr / vquadr2: slot lists of the near, middle and far class
  std::vector<int> near_list, mid_list, far_list;
  // geticv / getic0: the six parameter moments of the four kernel sets per slot
  std::vector<float> param_moments;
  // geticv: the same as 24 arrays over the slots with zero margins (the lanes' layout)
  std::vector<float> gather_moments;
  // getic2b: the four distance-class lists live in the caller's work lists
};
// The calling thread's work storage.
InfluenceScratch& influence_scratch();

// Attaches the grid view (kept by pointer) and builds its structure-of-arrays copy.
void influence_attach(const InfluenceGrid& grid);

// ---------------------------------------------------------------------------------------------
// Row form. R1..R4 are (1:N, 1:12) arrays, row index fastest.

// The twelve panel integrals of every slot at the field point (x, y, z) into out(1:N, 1:12):
// source columns 1-6 (weights 1, xi, eta, xi^2, eta^2, xi*eta), dipole columns 7-12.
void vquadr(int lis, float x, float y, float z, int N, const PanelSet& panels, FArray<float, 2>& out);

// Influence of every unknown at one field point: panel integrals (mirror sum in R1 and
// difference in R3 with isym = 1), and the B-spline gather per unknown into R2 / R4
// (column 1 source, column 7 dipole).
void geticv(int lis, int isym, float x, float y, float z, int npatch, int N, FArray<float, 2>& R1,
            FArray<float, 2>& R2, FArray<float, 2>& R3, FArray<float, 2>& R4, const int ispline[3]);
// The same by a scatter per panel, with the second-order terms through the full affine map.
void getic0(int lis, int isym, float x, float y, float z, int npatch, int N, FArray<float, 2>& R1,
            FArray<float, 2>& R2, FArray<float, 2>& R3, FArray<float, 2>& R4, const int ispline[3]);

// Panel-by-panel quadrature in double precision (INFMETH 1, 2 or 3 is the integrator); fills
// columns 1 and 7 of R1..R4. iself: the slot whose collocation point is the field point.
void getic2(int lis, int isym, int infmeth, int iself, float x, float y, float z, int N,
            FArray<float, 2>& R1, FArray<float, 2>& R2, FArray<float, 2>& R3, FArray<float, 2>& R4);

// ---------------------------------------------------------------------------------------------
// Column form. B1, B3 are (1:N, 1:12), B2, B4 (1:N, 1:18).

// Influence of panel s on every collocation point by panel-by-panel quadrature.
void getic2a(int lis, int isym, int infmeth, int s, int N, FArray<float, 2>& B1, FArray<float, 2>& B2,
             FArray<float, 2>& B3, FArray<float, 2>& B4, float depth);

// Influence of source element ipan on every collocation point by distance classes (adaptive,
// 64/16/4/1 sub-squares, singular self rule), with mirror and sea-bottom image summed in.
void getic2b(int lis, int isym, int ipan, int N, FArray<int, 1>& list1, FArray<int, 1>& list2,
             FArray<int, 1>& list3, FArray<int, 1>& list4, FArray<float, 2>& B1, FArray<float, 2>& B2,
             FArray<float, 2>& B3, FArray<float, 2>& B4, float depth);

// Element map X(u,v) = M + Hu*u + Hv*v + T*u*v on [-1,1]^2 of one source element.
struct ElementMap {
  std::array<double, 3> M{}, Hu{}, Hv{}, T{};
};
void getic2b_self(int N, int ipan, int isym, const ElementMap& e, FArray<float, 2>& B1,
                  FArray<float, 2>& B3, FArray<float, 2>& B2, FArray<float, 2>& B4, float depth);
void getic2b_sub64(int count, const FArray<int, 1>& list, int N, int isym, const FArray<float, 2>& xct,
                   const ElementMap& e, FArray<float, 2>& B1, FArray<float, 2>& B3, FArray<float, 2>& B2,
                   FArray<float, 2>& B4, float depth);
void getic2b_sub16(int count, const FArray<int, 1>& list, int N, int isym, const FArray<float, 2>& xct,
                   const ElementMap& e, FArray<float, 2>& B1, FArray<float, 2>& B3, FArray<float, 2>& B2,
                   FArray<float, 2>& B4, float depth);
void getic2b_sub4(int count, const FArray<int, 1>& list, int N, int isym, const FArray<float, 2>& xct,
                  const ElementMap& e, FArray<float, 2>& B1, FArray<float, 2>& B3, FArray<float, 2>& B2,
                  FArray<float, 2>& B4, float depth);
void getic2b_sub1(int count, const FArray<int, 1>& list, int N, int isym, const FArray<float, 2>& xct,
                  const ElementMap& e, FArray<float, 2>& B1, FArray<float, 2>& B3, FArray<float, 2>& B2,
                  FArray<float, 2>& B4, float depth);

// Influence of source slot m on every collocation point from the twelve panel integrals in
// double precision; depth > 0 moves every collocation point to its sea-bottom image.
void geticv1(int lis, int isym, int m, int npatch, int N, FArray<float, 2>& B1, FArray<float, 2>& B2,
             FArray<float, 2>& B3, FArray<float, 2>& B4, const int ispline[3], const float W[9],
             float depth);
// The twelve integrals of panel |sm| at every collocation point (mirror points for sm < 0).
void vquadr2(int lis, int sm, int N, const InfluenceGrid& grid, FArray<float, 2>& out, float depth);

// ---------------------------------------------------------------------------------------------
// Velocity induced by one panel.

struct PanelKernelOut {
  float phi = 0, psi = 0;                 // source potential, dipole potential
  float dphi_dxi = 0, dphi_deta = 0;      // d(phi)/d(zeta) = -psi
  float dpsi_dxi = 0, dpsi_deta = 0, dpsi_dzeta = 0;
};
// Source and normal-dipole potentials (and gradients) of the flat panel at the local point
// (xi, eta, zeta). ref = {reference length L, area A}.
void panel_kernel(float xi, float eta, float zeta, const float cxi[4], const float ceta[4],
                  const float moments[15], const float side[4], const float ref[2], int grad,
                  PanelKernelOut& out);
// The same for a global point; gradients in global axes.
void panvel(const float P[3], int k, const InfluenceGrid& grid, float& psi, float& phi, int grad,
            float grad_phi[3], float grad_psi[3]);
// Velocity of the unit source on the panel of slot k at (x, y, z), with mirror point and
// sea-bottom image summed in (reflected as the image flows are), one record to the journal.
void GETVEL(int isym, float x, float y, float z, int k, int jou, float depth, int lis);
// The values of GETVEL's record without writing it: 6 with isym = 1 (symmetric and
// antisymmetric velocity), else 3; returns their number.
int getvel_values(int isym, float x, float y, float z, int k, float depth, float v[6]);

// ---------------------------------------------------------------------------------------------
// Two-dimensional quadrature of f(u, v) over [u_lo, u_hi] x [v_lo, v_hi] in double precision.
// The integrand reads everything but (u, v) from the calling thread's panel record, set by its
// caller.
using Integrand = double (*)(double u, double v);
using QuadRule = double (*)(Integrand f, double u_lo, double u_hi, double v_lo, double v_hi);
using AcceptTest = bool (*)(Integrand f, double u_lo, double u_hi, double v_lo, double v_hi);

// Rows of the Romberg table of dquad2. Row k evaluates 4^k points (all rows together about
// 5.6 million at this bound), so an integrand that does not converge ends flagged after a
// bounded amount of work; a table of 20 rows would take some 3.7e11 evaluations.
inline constexpr int kRombergRows = 12;
// Bounds of the adaptive subdivision of dquad2s and dquad2r, so that an integrand that never
// passes the criterion ends with flag -1 instead of refining for ever: a sub-rectangle this
// many halvings deep is not split again, and after this many visited sub-rectangles every
// remaining one is accepted as it stands.
inline constexpr int kMaxSubdivisionLevel = 30;
inline constexpr long kMaxSubrectangles = 1L << 20;

// Romberg extrapolation of the midpoint rule. tol (optional, in/out): relative tolerance on
// entry (absent: 2^-52), the last difference on return; levels: rows computed; flag: 0 on
// convergence, -1 when the table was exhausted.
double dquad2(Integrand f, double u_lo, double u_hi, double v_lo, double v_hi, double* tol = nullptr,
              int* levels = nullptr, int* flag = nullptr);
// Subdivision driven by an acceptance test, each accepted rectangle integrated by `rule`.
double dquad2s(Integrand f, AcceptTest test, QuadRule rule, double u_lo, double u_hi, double v_lo, double v_hi,
               int& flag);
// Subdivision driven by the difference of two rules (relative tolerance tol).
double dquad2r(Integrand f, QuadRule rule1, QuadRule rule2, double u_lo, double u_hi, double v_lo, double v_hi,
               double tol, int& flag);
// Tensor Gauss-Legendre rules with 4 x 4 and 5 x 5 points.
double dgauss4(Integrand f, double u_lo, double u_hi, double v_lo, double v_hi);
double dgauss5(Integrand f, double u_lo, double u_hi, double v_lo, double v_hi);

// ---------------------------------------------------------------------------------------------
// Integrals over one bilinear panel X(u, v) = x0 + a u + b v + d u v on [-1/2, 1/2]^2 through
// the corners P1 (-1/2,-1/2), P2 (+1/2,-1/2), P3 (+1/2,+1/2), P4 (-1/2,+1/2): source 1/R and
// normal dipole (R . N)/R^3 (N = X_u x X_v), unit strength or weighted by the nine basis
// products. method: 1 Romberg, 2 test-driven subdivision, 3 two-rule subdivision, any other
// value gives 0. flag: 0, or -1 when the integrator reached its limit.
using Point3 = std::array<double, 3>;
struct BilinearPanel {
  Point3 x0{}, a{}, b{}, d{};
  Point3 P{};          // field point
  Point3 D{};          // direction (base-flow directional dipole only)
  int k = 0;           // basis index 0..9
  double alpha = 0.5;  // half-widths of the central region of the singular integrands
  double beta = 0.5;
};
// The panel records that the integrands read, one per thread (the integrands take only (u, v),
// so the record of the panel being integrated is set beside them by the calling thread).
struct PanelIntegrationState {
  BilinearPanel bilinear_panel;     // the influence kernels' panel
  BilinearPanel bilinear_panel_bf;  // the base-flow kernels' panel
};
extern constinit thread_local PanelIntegrationState panel_integration;

void set_bilinear_panel(BilinearPanel& bp, const Point3& P, const Point3& P1, const Point3& P2, const Point3& P3,
                        const Point3& P4);
double bspl_basis(double u, double v);
double src_integrand(double u, double v);
double dip_integrand(double u, double v);
double src_integrand_duffy(double u, double v);
double dip_integrand_duffy(double u, double v);
double src_integrand_bf(double u, double v);
double gradx_integrand_bf(double u, double v);
double grady_integrand_bf(double u, double v);
double gradz_integrand_bf(double u, double v);
double dirdip_integrand_bf(double u, double v);
bool subrect_test(Integrand f, double u_lo, double u_hi, double v_lo, double v_hi);
bool subrect_test_bf(Integrand f, double u_lo, double u_hi, double v_lo, double v_hi);
double integrate_panel(int method, Integrand f, double u_lo, double u_hi, double v_lo, double v_hi, int& flag);
// Base-flow codes: 0 Romberg, 1 test-driven, 2 two-rule subdivision.
double integrate_panel_bf(int method, Integrand f, double u_lo, double u_hi, double v_lo, double v_hi, int& flag);

void panel_const_ints(int method, const Point3& P, const Point3& P1, const Point3& P2, const Point3& P3,
                      const Point3& P4, double& src, double& dip, int& flag);
void panel_bspl_ints(int method, const Point3& P, const Point3& P1, const Point3& P2, const Point3& P3,
                     const Point3& P4, double src[9], double dip[9], int& flag);
void self_const_ints(int method, const Point3& P, const Point3& P1, const Point3& P2, const Point3& P3,
                     const Point3& P4, double& src, double& dip, int& flag);
void self_bspl_ints(int method, const Point3& P, const Point3& P1, const Point3& P2, const Point3& P3,
                    const Point3& P4, double src[9], double dip[9], int& flag);

// ---------------------------------------------------------------------------------------------
// Input check of the influence method: INFMETH above 3 names no integrator. Writes the error
// lines to the listing and returns 1; 0 when the value is usable.
[[nodiscard]] int check_infmeth(int lis, int infmeth);

}  // namespace kelvo::setup
