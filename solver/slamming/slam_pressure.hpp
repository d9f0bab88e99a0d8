#pragma once
// Slamming pressures of a section's box panels into the run's two slamming arrays, the nearest
// sheet node of each section, and the gamma functions of the relative-velocity law.
#include "platform/farray.hpp"
#include "solver/slamming/slam_sections.hpp"

namespace kelvo::solver {

// The sheets of the panel model as NEAREST_SHEET_NODES reads them: per sheet the counts c1, c2
// (the sheet has (c1 - 1)(c2 - 1) grid nodes, in rows of c2 - 1), its kind (2 = hull) and its
// wet flag; the node coordinates, the sheets' grid nodes first in sheet order.
struct SheetTables {
  int nsheets = 0;
  const FArray<int, 1>* c1 = nullptr;    // (nsheets)
  const FArray<int, 1>* c2 = nullptr;
  const FArray<int, 1>* kind = nullptr;
  const FArray<int, 1>* wet = nullptr;
  const FArray<float, 2>* nodes = nullptr;  // (3, nodes)
};

// index(i) = the sheet node nearest to point i, wet hull sheets left out; a point with y < 0 is
// compared with the mirror images of the nodes and gets the mirror number S + m (S the number of
// sheet nodes). Ties keep the first node; a point with no node nearer than 1000 keeps its entry.
void NEAREST_SHEET_NODES(int n, const FArray<float, 1>& x, const FArray<float, 1>& y, const FArray<float, 1>& z,
                         FArray<int, 1>& index, const SheetTables& sheets);

// The free-surface correction (REL_V_MODEL = 1) reads the nearest node of every section: a
// section without one (index 0 as allocated) writes its lines to the listing and stops the run.
void refuse_sections_without_sheet_node(int listing, const FArray<int, 1>& isec_near, int REL_V_MODEL);

[[nodiscard]] inline int SLAM_GAMMA_COUNT() { return 3; }
// 1 for i = 1, else h^(i - 1)
[[nodiscard]] double gamma_r8(int i, double h);

// Basic option. With a_z = acc_lin(3) + acc_rest(3), vr = vel(3), per listed panel:
// t = vr^2 max(Cs, 0) / 2 - psi a_z; the explicit pressure is -psi acc_rest(3), plus
// min(t, PRS_SLAM_MAX) + psi a_z when vr < 0 and t >= 0; per mode k, -psi m_k,z (m_k the mode
// shape at the centroid). Stored in the panel record and assigned to p_slam(ipan), a_slam(k, ipan).
void SLAM_PANEL_PRESSURE(SlamPanelList& plist, const Vec3& acc_rest, const Vec3& acc_lin, const Vec3& vel,
                         FArray<float, 1>& p_slam, FArray<float, 2>& a_slam, float PRS_SLAM_MAX);
// Pulse option: p_slam(ipan) = P0, a_slam(k, ipan) = m_k,z P1.
void SLAM_PANEL_PRESSURE_PULSE(SlamPanelList& plist, FArray<float, 1>& p_slam, FArray<float, 2>& a_slam);

}  // namespace kelvo::solver
