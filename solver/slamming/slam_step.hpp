#pragma once
// The slamming step of a stage: every section moves with the body, finds the incident elevation
// above it, its penetration and its velocity and acceleration relative to the water, brings its
// two-dimensional state to that penetration and turns it into slamming pressures on the body
// panels of its box. On the last stage of a step it writes the section results, advances the
// section histories and adds one step to the slamming viewer file.
#include <string>

#include "platform/farray.hpp"
#include "solver/slamming/slam_pressure.hpp"
#include "solver/slamming/slam_sections.hpp"
#include "waves/iwave.hpp"

namespace kelvo::input {
struct KelvoInp;
}

namespace kelvo::solver {

struct GetSlammingArgs {
  int nmot = 6;
  int listing = 6;
  int lev = 0;                            // current level lev + 1 of the five-level histories
  FArray<float, 1>* p_slam = nullptr;     // (nA + nB) out: explicit pressure per body panel
  FArray<float, 2>* a_slam = nullptr;     // (nmot, nA + nB) out: pressure per unit mode acceleration
  SlamPanelData panels;                   // panel tables of the run (n_body = nA + nB)
  int nA = 0, nB = 0;                     // hull panels, dry panels
  float t = 0;
  SlamWaveInputs components;              // the input's linear wave components
  const FArray<float, 2>* sdis = nullptr;  // (5, nmot)
  const FArray<float, 2>* svel = nullptr;
  const FArray<float, 2>* sacc = nullptr;
  std::string FILE_SLAM, FILE_TVG, FILE_DRYGEO;
  float TSTEP = 0;
  int stage = 1, mstep = 1;
  const float* rotation = nullptr;        // nine values by columns
  float GRAV = 9.81f, DENSITY = 1025.0f;
  int step = 0;
  float SPEEDX = 0;
  const waves::IWave* iwave = nullptr;
  const float* R2 = nullptr;              // the second matrix of the body state
  const FArray<float, 1>* xoff = nullptr;  // (5) frame offset histories
  const FArray<float, 1>* yoff = nullptr;
  int MODE = 0;
  float TSLAMVIEW1 = 0, TSLAMVIEW2 = 0;
  float UVRSLAM = -1.0f;
  float PRS_SLAM_MAX = 3.4028235e38f;
  int pos_unit = 0;                       // "slam_earth_pos1.dat" (0: not written)
  bool SLAMPULS = false;
  int last_step = 0;
  float REFSPEEDX = 0, REFSPEEDY = 0;
  SheetTables sheets;
  int REL_V_MODEL = 0;
  const FArray<float, 2>* earth_nodes = nullptr;  // (3, nodes) earth-frame node coordinates
};

// One call per stage. The first call (nsec = -1) runs the set-up: the sections' own wave copy in
// calm water, the section tables and box panels, the nearest sheet nodes, the viewer file and the
// pressure report. Every refusal writes its lines and stops the run.
void GET_SLAMMING(GetSlammingArgs& a);

// The first derivative at t_now of the parabola through (t_now, z), (t_last, z_last) and
// (t_prev, z_prev); a two-point quotient while t_prev < 0, 0 while t_last < 0 as well.
[[nodiscard]] double slam_zeta_rate(double t_now, double z, double t_last, double z_last, double t_prev,
                                    double z_prev);
// Its second derivative; 0 while t_prev < 0.
[[nodiscard]] double slam_zeta_curvature(double t_now, double z, double t_last, double z_last, double t_prev,
                                         double z_prev);

// The second relative acceleration of the pulse option: 1.1 acc_lin + acc_rest when
// |acc_lin| > 0.1, otherwise acc_rest -/+ 0.2 by the sign of acc_lin.
[[nodiscard]] double slam_second_acceleration(double acc_lin3, double acc_rest3);

// The length of the relative-velocity coefficient arrays: the largest gamma count of the
// sections, at least SLAM_GAMMA_COUNT().
[[nodiscard]] int slam_coefficient_length(const SlamModule& m);

}  // namespace kelvo::solver
