#pragma once
// The steady stream-function wave of given period, height, depth and order: the wave length
// and the stream-function coefficients (get_stream_coef), and the cosine series of its free
// surface (get_surface_coef).
//
// In the frame that moves with the wave the stream function is
//   psi(theta, z) = c z + sum_{m=1..N} X(m) sinh(m k (d + z)) cos(m theta),
// k = 2 pi / X(0), c = X(0) / T, theta = k x from the crest, z up from the still-water level;
// the free surface is the streamline psi = X(N+1). Lengths are in the caller's unit, the period
// in seconds, gravity in length units per second squared.
#include <array>
#include <vector>

#include "platform/farray.hpp"

namespace kelvo::waves {

// Module state of the stream-function wave (model 7): the wave in solver units, and the values
// the solver and the surface fit work with.
struct IwaveStream {
  // the wave, fixed by the set-up (solver units)
  float period = 0.0f, height = 0.0f, wave_length = 0.0f, depth = 0.0f;
  float density = 0.0f, gravity = 0.0f;  // reported only
  float wave_number = 0.0f, phase_speed = 0.0f;
  float heading = 0.0f, sin_heading = 0.0f, cos_heading = 1.0f;
  int npsi = 0;
  FArray<float, 1> psicofs;  // psicofs(0 : npsi-1); 0 unused by the operations
  // the ramp factor of the current stage
  float stream_ramp = 1.0f;
  // as passed to the set-up
  float stream_amplitude = 0.0f, stream_omega = 0.0f, stream_density = 0.0f;
  double depth_parameter = 0.0, height_parameter = 0.0;  // d / (g T^2), H / (g T^2)
  // set by the caller before the solver runs (lengths in units of ALENGTH, time in seconds)
  float solver_gravity = 0.0f;  // g
  float solver_depth = 0.0f;    // d > 0
  float solver_period = 0.0f;   // T
  float solver_height = 0.0f;   // H, crest to trough
  int solver_order = 0;         // N, 1 ... 23
  // the solution: X(0) wave length, X(1..N) coefficients, X(N+1) surface value, the rest 0
  FArray<double, 1> solver_x = FArray<double, 1>(Bounds(0, 24));
  float solver_length = 0.0f;  // X(0) in single precision
  // the surface fit: etacofs(m) is the amplitude of cos((m-1) k x)
  int neta = 0;
  FArray<float, 1> etacofs;
  std::array<double, 40> eta_coef{};  // the same in double precision, for the coefficient file
};
extern IwaveStream iwave_stream;

// Working state of the solver; rebuilt by every call. The pass and attempt counts of the
// latest call are kept for the listing and for checks.
struct StreamSolver {
  int npts = 37;
  FArray<double, 1> theta;       // theta(0:36)
  FArray<double, 2> sn, cs;      // sin(m theta_j), cos(m theta_j): (0:36, 1:N)
  FArray<double, 1> eta;         // surface elevations at the points, (0:36)
  double damp = 0.0;             // fraction of each correction applied
  double start_damp = 0.0;       // DAMP of the first attempt
  double errorh = 0.0, error_mean = 0.0, error_rms = 0.0;
  double depth_parameter = 0.0, height_parameter = 0.0;  // d / (g T^2), H / (g T^2)
  double breaking_index = 0.0, ratio = 0.0, excess = 0.0;
  float breaking_height = 0.0f;
  bool breaking = false;
  int attempts = 0;      // attempts started
  int fscalc_calls = 0;  // FSCALC and CFF calls of the latest attempt
  int cff_calls = 0;
  int corrections = 0;   // corrections applied in the latest attempt
};
extern StreamSolver stream_solver;

// Solves for iwave_stream.solver_x from the five inputs. status: 0 after a solution, -1 when
// the damping is exhausted, the depth is not positive, the order lies outside 1 ... 23 or the
// linear wave length does not converge. Floating-point halting is off during the call; the
// halting modes and flags are those of the caller again on return.
void get_stream_coef(int unit, int& status);

// One pass of the surface solve: eta(0 .. n-1) such that psi(theta_j, eta_j) = X(N+1).
void FSCALC(int n, int unit);
// The least-squares correction of one pass; last = 1 only evaluates M and rms.
void CFF(int n, int last, double& M, double& rms, const FArray<double, 1>& eta, int unit);

// Fits the 40 cosine coefficients etacofs to 120 surface points over half a wave length.
void get_surface_coef(int unit);

}  // namespace kelvo::waves
