// The slamming step bound to the modules of the run.
#include <algorithm>

#include "input/inslv.hpp"
#include "input/kelvo_inp_items.hpp"
#include "panel_model/panel_model.hpp"
#include "solver/core/arrays.hpp"
#include "solver/pressure/pressures.hpp"
#include "solver/core/run_control.hpp"
#include "solver/slamming/slam_step.hpp"
#include "solver/core/run_units.hpp"
#include "solver/core/messages.hpp"
#include "waves/iwave.hpp"

namespace kelvo::solver {

SlamStepMaps slam_step_maps;

namespace {

std::string trimmed_name(const std::string& s) {
  const auto end = s.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

// The earth-frame node coordinates that the free-surface correction reads: for every grid node m
// of the sheets (numbered sheet after sheet) its horizontal position and, as z, the disturbance
// elevation of the free surface there at history level l, interpolated from the collocation
// points of the node's neighbour panels (sum of w_k zeta(c_k) over the table of the node);
// nodes off the free-surface sheets get z = 0. On a half model the mirror node S + m follows at
// y negated with the symmetric minus the antisymmetric elevation, the node itself taking their
// sum.
void earth_node_elevations(int l, int isym, FArray<float, 2>& out) {
  const panel_model::Grid& g = panel_model::grid;
  const SolverArraysModule& A = arrays;
  int S = 0;
  for (int j = 1; j <= g.npatch; ++j) S += (g.NP1(j) - 1) * (g.NP2(j) - 1);
  const int n = isym == 1 ? 2 * S : S;
  if (out.extent(1) != 3 || out.extent(2) != std::max(n, 1)) out = FArray<float, 2>(3, std::max(n, 1));
  out.fill(0.0f);
  // the table of every grid node, built by the preliminaries' neighbour search
  const auto& table = A.neighbours;
  auto at_node = [&](const FArray<float, 2>& zeta, int m) {
    if (zeta.empty() || zeta.lbound(1) > l || zeta.ubound(1) < l) return 0.0f;
    float e = 0.0f;
    for (int k = 1; k <= 4; ++k) {
      const int c = table.nbr_unknown(k, m);
      if (c >= 1 && c <= zeta.ubound(2)) e += table.nbr_weight(k, m) * zeta(l, c);
    }
    return e;
  };
  int m = 0;
  for (int j = 1; j <= g.npatch; ++j) {
    const int nodes = (g.NP1(j) - 1) * (g.NP2(j) - 1);
    for (int i = 1; i <= nodes; ++i) {
      ++m;
      const float x = g.grid_nodes(1, m), y = g.grid_nodes(2, m);
      const bool surface = g.KP(j) == panel_model::kFreeSurfaceSheet;
      const float es = surface ? at_node(A.fs_hist_a, m) : 0.0f;
      const float ea = surface && isym == 1 ? at_node(A.fs_hist_a_asym, m) : 0.0f;
      out(1, m) = x, out(2, m) = y, out(3, m) = es + ea;
      if (isym == 1) out(1, S + m) = x, out(2, S + m) = -y, out(3, S + m) = es - ea;
    }
  }
}

}  // namespace

void get_slamming_main_call(input::KelvoInp& items, RunControl& runctl) {
  const panel_model::Grid& g = panel_model::grid;
  PressuresModule& p = pressures_state;
  MainLoopModule& ml = main_loop_state;
  const input::InslvModule& in = input::inslv;
  FArray<int, 1>& element_index = slam_step_maps.element_index;
  FArray<int, 1>& panel_index = slam_step_maps.panel_index;
  const int nA = g.nbody;
  const int room = static_cast<int>(p.pslam.extent(1)) - nA;
  const int nB = std::max(0, std::min(solve_main_state.npan_dry, room));
  element_index.resize(std::max(nA + nB, 1));
  panel_index.resize(std::max(nA + nB, 1));
  for (int k = 1; k <= nA + nB; ++k) {
    element_index(k) = g.body_panel_index(k);
    panel_index(k) = g.body_point_index(k);
  }

  GetSlammingArgs a;
  a.nmot = arrays.nmot;
  a.listing = LISTING_UNIT;
  a.lev = selected_level(ml.values.level_selector) - 1;
  a.p_slam = &p.pslam;
  a.a_slam = &p.aslam;
  a.panels = {a.nmot, &g.xct, &g.nvec, &g.panel_moments, &g.grid_nodes, nA + nB, &element_index, &panel_index,
              &g.panel_nodes};
  a.nA = nA;
  a.nB = nB;
  a.t = runctl.t;
  a.components = {items.NOMEGA, &in.wave_omega_e, &in.wave_omega, &items.BETA, &items.AMPLTD, &items.PHASE,
                  &in.wave_k};
  a.sdis = &ml.motion.sdis;
  a.svel = &ml.motion.svel;
  a.sacc = &ml.motion.sacc;
  a.FILE_SLAM = trimmed_name(items.FILE_SLAM);
  a.FILE_TVG = trimmed_name(items.FILE_TVG);
  a.FILE_DRYGEO = trimmed_name(items.FILE_DRYGEO);
  a.TSTEP = items.TSTEP;
  a.stage = runctl.istage;
  a.mstep = runctl.mstep;
  a.rotation = ml.attitude.EUL.data();
  a.R2 = ml.attitude.EULT.data();
  a.GRAV = items.GRAV;
  a.DENSITY = items.DENSITY;
  a.step = runctl.it;
  a.SPEEDX = items.SPEEDX;
  a.iwave = &waves::iwave;
  a.xoff = &ml.motion.x0tvg;
  a.yoff = &ml.motion.y0tvg;
  a.MODE = items.MODE;
  a.TSLAMVIEW1 = items.TSLAMVIEW1;
  a.TSLAMVIEW2 = items.TSLAMVIEW2;
  a.UVRSLAM = items.UVRSLAM;
  a.PRS_SLAM_MAX = items.PRS_SLAM_MAX;
  a.pos_unit = in.slam_earth_unit;
  a.SLAMPULS = items.SLAMPULS;
  a.last_step = solve_main_state.nstep;
  a.REFSPEEDX = items.REFSPEEDX;
  a.REFSPEEDY = items.REFSPEEDY;
  a.sheets = {g.npatch, &g.NP1, &g.NP2, &g.KP, &g.MP, &g.grid_nodes};
  a.REL_V_MODEL = items.REL_V_MODEL;
  if (items.REL_V_MODEL == 1) {
    earth_node_elevations(selected_level(ml.values.level_selector), solve_main_state.isym, slam_step_maps.earth_nodes);
    a.earth_nodes = &slam_step_maps.earth_nodes;
  }
  GET_SLAMMING(a);
}

}  // namespace kelvo::solver
