#pragma once
// The result arrays of a speed group and of a heading group: per result kind the complex
// transfer functions (one column per analysed frequency of the heading group) and the mean
// values of the speed group.
#include <array>
#include <complex>

#include "platform/farray.hpp"

namespace kelvo::fourier {

using cfloat = std::complex<float>;

// The five kinds of global load besides the total: inertia, gravity, hydrostatic,
// Froude-Krylov, radiation and diffraction.
inline constexpr int LOAD_KINDS = 5;

struct GlobalLoadPair {
  FArray<float, 3> mean;  // (3 cut directions, 6 components, NSEC)
  FArray<cfloat, 4> tf;   // (3, 6, NSEC, NFREQ)
  bool exists = false;
};

struct ResultArrays {
  // force kind
  FArray<float, 1> mean_force;
  FArray<float, 2> drift_force;  // (NFREQ of the first heading group, 6)
  FArray<float, 2> fm_addmass, fm_damping;
  FArray<float, 3> added_mass, damping;  // (6, NFREQ, forced mode)
  FArray<cfloat, 2> tf_exforce;
  // motion kind
  FArray<float, 1> mean_disp, mean_vel, mean_acc;
  FArray<cfloat, 2> rao_motion, tf_disp, tf_vel, tf_acc;
  // point kinds
  FArray<float, 1> mean_relmot, mean_wel, mean_kin, mean_pres, mean_ltpres, mean_ptfor;
  FArray<cfloat, 2> tf_relmot, tf_wel, tf_kin, tf_pres, tf_ltpres, tf_ptfor;
  // global loads: the total, then the five kinds
  GlobalLoadPair gl_total;
  std::array<GlobalLoadPair, LOAD_KINDS> gl_kinds;
  int run_kind = 0;  // of the speed group's first dataset
  int nlt = 0;       // load-transfer panels
};
extern ResultArrays result_arrays;  // a test resets it with result_arrays = {}

// Creates and clears the arrays of every kind that is on for heading group `heading` of speed
// group `group` with nfreq frequency columns; the speed group's means keep their values when
// calm is true. nlt: the load-transfer panels.
void alloc_results(int group, int heading, int nfreq, bool calm, int nlt);
void alloc_global_loads(const std::array<int, LOAD_KINDS>& flags, int nsec, int nfreq, int heading, bool calm);
// Frees the heading group's arrays, and the speed group's too at its last heading group.
void dealloc_results(int group, int heading);
void free_global_loads(const std::array<int, LOAD_KINDS>& flags, bool keep_means);

}  // namespace kelvo::fourier
