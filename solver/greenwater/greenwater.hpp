#pragma once
// Green water on deck: the deck grid laid once before the time loop, the water at the deck edges
// in every pass, the shallow-water flow across the deck by the random-choice method on an exact
// Riemann solver, and the step-mean cell pressures. Lengths, times and accelerations are in the
// solver's nondimensional units (gravity 1), positions in the body-fixed mesh frame, z up.
#include <cstdint>
#include <memory>
#include <vector>
#include <functional>
#include <random>

#include "input/kelvo_inp_items.hpp"
#include "platform/farray.hpp"
#include "platform/fio.hpp"
#include "solver/pressure/greenwater_geopress.hpp"
#include "solver/core/messages.hpp"
#include "solver/pressure/pressures.hpp"
#include "solver/core/run_control.hpp"

namespace kelvo::solver {

inline constexpr float GRN_DRY = 1e-4f;           // depths below this are a dry bed


// ---------------------------------------------------------------------------------------------
// Exact Riemann solver.

// The shallow-water Riemann problem under the vertical acceleration g, left state (hL, uL) the
// deeper one (hL >= hR; the caller mirrors the problem otherwise), sampled at x = xi dx from the
// interface at the time dt/2. h, u: the sampled state; dtmax = 0.5 dx / (c + |u|) of the sampled
// state, GRN_HUGE for a dry sample or a star state of zero celerity. A negative g stops the run
// with its message on debug.log; so does a shock iteration that does not converge.
void GREENWATER_RIEMANN(float xi, float g, float dx, float dt, float hR, float uR, float hL, float uL, float& h,
                        float& u, float& dtmax);

// ---------------------------------------------------------------------------------------------
// Module data.

// The deck-edge data of the two faces of a cell along one direction: [0] the west (south) face,
// [1] the east (north) face.
struct GreenEdge {
  int iedge_pan[2]{};   // element number (ncoll + dry panel) of the nearest segment's panel; 0: no edge
  int iedge_no[2]{};    // edge 1..4 of that panel
  int iedge_side[2]{};  // +1 when the segment midpoint has y >= 0, else -1
  int iedge_fs[2]{};    // nearest free-surface collocation point to the segment midpoint
  float edge_normal[2][2]{};  // (dy, -dx) / L of the segment
  float uedge[2][3]{};        // inflow velocity in deck axes, written every pass
  float hedge[2]{};           // water height above the deck edge, written every pass
};

struct GreenWaterModule {
  // fixed after the set-up
  int ncoll = 0, npan_wet = 0, npan_dry = 0, isym = 0;
  int nx_grn = 0, ny_grn = 0, nwet_grn = 0;
  float deck_normal[3]{};
  FArray<float, 2> dry_corners;    // (12, npan_dry): x1..x4, y1..y4, z1..z4 of dry panel i
  FArray<int, 2> iwet_grn;         // (nx, ny) 1 for a deck cell
  FArray<float, 3> xct_grn;        // (3, nx, ny) deck-cell centres in deck axes
  FArray<GreenEdge, 2> bcx_grn;    // (nx, ny) west and east faces
  FArray<GreenEdge, 2> bcy_grn;    // (nx, ny) south and north faces
  FArray<int, 2> ipan_grn;         // (npan_dry, nwet_grn) 1 where deck cell k lies on dry panel i
  FArray<int, 2> ipress_grn{{1, 1000}, {1, 2}};  // column and row of the cell of pressure point k
  // state of the run: the flow. deck.trial holds h, u, v; deck.current their values at the start
  // of the sub-step; deck.field the cell pressure, deck.field_prev its value at the start of the
  // sub-step, deck.integral its step mean.
  GreenWaterDeck deck;
  float hmax_grn = 0;  // largest depth on deck of the last sub-step or at the edges
  // scratch of the sweeps, sized with the grid
  FArray<float, 1> work_h, work_u;
  float dtlim_grn = GRN_HUGE;
  // the random offsets of the sweeps: a fixed seed, so that runs repeat
  std::mt19937 rng{20270101u};

  FArray<float, 2>& h_grn() { return deck.trial[0]; }
  FArray<float, 2>& u_grn() { return deck.trial[1]; }
  FArray<float, 2>& v_grn() { return deck.trial[2]; }
  FArray<float, 2>& h0_grn() { return deck.current[0]; }
  FArray<float, 2>& u0_grn() { return deck.current[1]; }
  FArray<float, 2>& v0_grn() { return deck.current[2]; }
  FArray<float, 2>& p_grn() { return deck.field; }
  FArray<float, 2>& p0_grn() { return deck.field_prev; }
  FArray<float, 2>& pmean_grn() { return deck.integral; }
  // A uniform number in [0, 1) from the module's generator.
  float uniform();
};
extern GreenWaterModule greenwater_state;  // a test starts with greenwater_state = {}

// ---------------------------------------------------------------------------------------------
// Deck set-up.

// The angle that the segments (ax, ay) -> (bx, by) subtend at (px, py), summed: 2 pi inside an
// outline that runs counter-clockwise seen from above, 0 outside. seg(1..4, k): ax, ay, bx, by.
[[nodiscard]] float WINDING_SUM(float px, float py, int nseg, const FArray<float, 2>& seg);
// The same over the four edges of one panel, corners(12): x1..x4, y1..y4, z1..z4.
[[nodiscard]] float PANEL_WINDING_SUM(float px, float py, const float* corners);

struct GreenwaterPanelArgs {
  int unit = 6, ncoll = 0, npan_wet = 0, npan_dry = 0, isym = 0;
  const FArray<float, 2>& dry_corners;   // (12, npan_dry)
  const FArray<float, 2>& panel_normal;  // (>= 3, npan_wet + npan_dry)
  const FArray<float, 2>& xcte;          // (3, npan_wet + npan_dry)
  const FArray<float, 2>& xct;           // (3, >= ncoll) collocation points
  float& X_GRN;                          // in: aft limit; out: deck-axis x of the grid start
  float& DX_GRN;                         // in: cell size; out: cell size along the deck
  int NPRESS_GRN = 0;
  FArray<float, 1>& XPRESS_GRN;
  FArray<float, 1>& YPRESS_GRN;
  FArray<float, 1>& ZPRESS_GRN;
  float ox = 0, oy = 0, oz = 0, a1 = 0, a2 = 0, a3 = 0;  // placement of the mesh frame
  bool rotate_first = false;
};
// Picks the deck panels, traces the deck outline, lays the deck grid with its deck-edge faces,
// maps the deck cells onto the panels, snaps the pressure points onto cell centres and sizes
// the flow arrays (all zero). A deck without deck panels, an outline with more segments than
// dry panels, a DX_GRN that is not positive and an X_GRN more than half the deck length aft of
// the deck are refused with a message on the listing and the stop.
void SET_GREENWATER_PANEL(GreenwaterPanelArgs& a, GreenWaterModule& m);

// ---------------------------------------------------------------------------------------------
// Deck-edge condition.

// What the edge condition of a pass reads of the motions, the waves and the flow at the
// free-surface points. Arrays of the boundary-value solution may be empty with WET_PAN = 0.
struct GreenwaterBcArgs {
  int nmot = 6, WET_PAN = 0;
  float t = 0, BULWARK = 0;
  const float* sdis = nullptr;  // (nmot) displacements at the level of the pass
  const float* svel = nullptr;  // (nmot) body-fixed velocities
  float xt = 0, yt = 0;      // ship track at the level
  const float* Q = nullptr;    // (9) body to earth, by columns
  const float* EUL = nullptr;  // (9) earth to body, by columns
  const FArray<float, 2>& fs_pos;  // (3, points) earth-frame positions of the free-surface points
  const FArray<float, 2>& xct;     // (3, points) body-frame collocation points
  const FArray<float, 2>& U;       // (2, points) base-flow velocity
  // incident elevation and particle velocity (earth axes) at (x, y, 0) and t
  std::function<void(float x, float y, float t, float& eta, float v[3])> wave = {};
  // flexible displacement (3) of mode k >= 7 at the mode-shape point of per-panel entry p
  std::function<void(int k, int p, float d[3])> flex_mode = {};
  // WET_PAN: disturbance elevation (sym, asym) and velocity (sym, asym, 3 each) at point p,
  // the steady local velocity W (2) and the mode terms S and A (3 each) at point p
  std::function<void(int p, float& zs, float& za, float vs[3], float va[3], float w[2], float s[3], float an[3])>
      disturbance = {};
};
// h and the deck-axis velocity (u, v, w) of the water above the deck edge of one face.
void DECK_EDGE_INFLOW(const GreenwaterBcArgs& a, const GreenWaterModule& m, int pan, int edge, int fs, int side,
                      const float ship[3], float& h, float& u, float& v, float& w);
// Every deck-edge face gets hedge and uedge; hmax_grn rises to the largest edge height.
void GREENWATER_BC(const GreenwaterBcArgs& a, GreenWaterModule& m, float X_GRN, float DX_GRN);

// ---------------------------------------------------------------------------------------------
// Deck flow.

// The motions the flow feels at the level of the pass.
struct GreenwaterMotion {
  float w[3]{};    // angular velocity (svel modes 4..6)
  float acc[6]{};  // sacc modes 1..6
  float g[3]{0, 0, 1};  // EUL (1,3), (2,3), (3,3): the body components of gravity
};
struct GreenwaterFlowArgs {
  int NTYPE_GRN = 0;
  float X_GRN = 0, DX_GRN = 0, BULWARK = 0;
  GreenwaterMotion motion;
};
// Effective vertical acceleration of cell (i, j) with the velocities (u, v).
[[nodiscard]] float greenwater_geff(const GreenWaterModule& m, const GreenwaterMotion& mo, int i, int j, float u,
                                    float v);
// One sub-step dt of the flow in place on h_grn, u_grn, v_grn: two passes of x sweep, y sweep and
// in-plane acceleration. Returns dtlim: GRN_HUGE, or the dtmax of the first Riemann problem that
// does not admit dt (the call then ends at once). hmax_grn becomes the largest depth.
float GREENWATER_FLOW(const GreenwaterFlowArgs& a, GreenWaterModule& m, float dt);
// p_grn = geff h0_grn on every deck cell, geff with u0_grn, v0_grn.
void GREENWATER_GEFF(const GreenwaterMotion& mo, GreenWaterModule& m);

// ---------------------------------------------------------------------------------------------
// Deck-panel pressures.

// pgrn_pan = 0 everywhere, then each deck panel (centre z >= 0, normal z <= -0.9, reaching X_GRN)
// gets the mean of pmean_grn over the deck cells whose centres lie inside it. Dry panel j is entry
// panel_offset + j of panel_normal, xcte and pgrn_pan.
void GREENWATER_PRESSURE(GreenWaterModule& m, int panel_offset, float X_GRN, const FArray<float, 2>& panel_normal,
                         const FArray<float, 2>& xcte, FArray<float, 1>& pgrn_pan);

// ---------------------------------------------------------------------------------------------
// Entries of the main program.

// PRELIM's deck set-up on the run's panel model and items (X_GRN, DX_GRN and the pressure points
// are overwritten); the offsets of the random choice start at +1.
void set_greenwater_panel_main_call(input::KelvoInp& items, RunControl& runctl);
// The pressure and water height of the deck cell of deck pressure point k; a run without the
// green-water model has no water on deck: both 0.
void greenwater_deck_point(int k, float& pressure, float& height);

// What the deck flow of one pass reads of the run, gathered at the pass's time level, and the
// steps of the pressure step bound to the module: the edge condition (returning hmax_grn), the
// sub-step of the flow, the cell pressures and the deck-panel pressures into pgrn_pan.
struct GreenwaterPass {
  std::vector<float> sdis, svel;  // (nmot) at the level
  GreenwaterFlowArgs flow;
  std::unique_ptr<GreenwaterBcArgs> bc;
  GreenWaterModel model;
};
struct GreenwaterPassInputs {
  int level = 5;  // the time level of the motion histories (storage index)
  float t = 0;
  const FArray<float, 2>& sdis;    // (1:5, nmot)
  const FArray<float, 2>& svel;
  const FArray<float, 2>& sacc;
  const FArray<float, 1>& x0tvg;   // (1:5)
  const FArray<float, 1>& y0tvg;
  const FArray<float, 2>& EUL;     // (3, 3) earth to body
  const FArray<float, 2>& EULT;    // (3, 3) body to earth
  const FArray<float, 2>& fs_pos;  // (3, points) earth-frame positions of the points
  const FArray<float, 2>& xct;     // (3, points)
  const FArray<float, 2>& U;       // (2, points) base-flow velocity
  std::function<void(float x, float y, float t, float& eta, float v[3])> wave;
  const FArray<float, 2>& panel_normal;  // (>= 3, panels)
  const FArray<float, 2>& xcte;          // (3, panels)
  FArray<float, 1>& pgrn_pan;            // (panels)
  // the mode factors of the local-flow fields (read with WET_PAN other than 0): the mode
  // velocities and displacements as the panel model follows them (nmot each)
  const FArray<float, 1>& mode_vel;
  const FArray<float, 1>& mode_dis;
};
// The base-flow velocity (x, y) of every point as one (2, points) table.
[[nodiscard]] FArray<float, 2> greenwater_base_flow(const FArray<float, 1>& bf_vx, const FArray<float, 1>& bf_vy);
// Binds the pass's steps to the module state; a flexible mode moves the deck edge by its
// displacement at the deck panel's point. With WET_PAN other than 0 the deck-edge water takes the
// disturbance of the boundary-value solution at the free-surface point: its elevation and
// velocity at the level of the pass (symmetric and antisymmetric problem), the steady frame
// velocity and the local-flow velocities of the symmetric and antisymmetric modes.
void bind_greenwater_pass(const input::KelvoInp& items, const GreenwaterPassInputs& in, GreenWaterModule& m,
                          GreenwaterPass& pass);

}  // namespace kelvo::solver
