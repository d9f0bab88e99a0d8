#pragma once
// Pressure-pulse option of the slamming sections: the relative-velocity law over a window ahead
// of the current time, the window-mean pulse pressure of every contour point, and the
// two-dimensional slamming force of a section.
//
// Relative velocities are positive when the penetration decreases (the section leaves the water).
#include "platform/farray.hpp"
#include "solver/slamming/slam_sections.hpp"

namespace kelvo::solver {

// The law Vr(h) = sum x_i gamma_i(h), i = 1..ngamma, of a relative velocity that starts at
// vr_start and changes with acc_rel over the window T: the penetration is followed through the
// section table (h -> zeta_tab, the displacement, zeta_tab -> h), h_end is its value at T, and
// the law passes through (h_start, vr_start) and (h_end, vr_end). Three terms: the closed form
// with the mean curvature of six samples, each fit appending its block to "vi_cof.dat" (unit
// 601); a window that does not move the penetration, or a sample on an end, gives the constant
// law (vr_start, 0, 0). Other counts: constrained least squares (dgglse) on 2 ngamma samples;
// a LAPACK failure writes its lines and stops the run. vi_cof gets ngamma entries.
void find_vi_cof(int listing, const SlamSection& s, double vr_start, double acc_rel, double h_start,
                 double& h_end, double t_start, double T, FArray<double, 1>& vi_cof);

struct PulseArgs {
  double h_start = 0, h_end1 = 0, h_end2 = 0;
  double acc1 = 0, acc2 = 0;  // the two relative accelerations (they differ)
  const FArray<double, 1>* v1_cof = nullptr;
  const FArray<double, 1>* v2_cof = nullptr;
  double T = 0;               // window length
};
// Per contour point: the change of the pulse values over the window under either law, divided
// by T, gives s1 and s2; p_pulse1 = (s2 - s1)/(acc2 - acc1), p_pulse0 = s1 - p_pulse1 acc1.
// Trace lines go to debug.log.
void PRS_PULS(const PulseArgs& a, const SlamSection& s, SlamSnapshot& snap);

// Force per unit length: sum over the contour points of w p n_y, with the point pressure
// p = max(cs, 0) min(Vr, 0)^2 / 2 + psi (acc_wave - acc_section) and n_y the y part of the unit
// tangent (central differences, one-sided at the ends and, alternately, at kinks). 0 for a
// snapshot of fewer than two points.
[[nodiscard]] double section_force(const SlamSnapshot& snap, double Vr, double acc_section, double acc_wave);

}  // namespace kelvo::solver
