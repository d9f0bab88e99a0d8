#pragma once
// Start-up of the boundary-value problem: the take-over of the set-up program's journals into
// the dense state of the solve, and the start-up maps of the collocation points.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/farray.hpp"
#include "solver/flow/mixbvp.hpp"
#include "solver/setup/prelim_memflow.hpp"

namespace kelvo::solver {

// Units of the open journals (listing first).
struct PrelimJournalUnits {
  int lis = 6;
  int jou1 = 0, jou1a = 0, jou2 = 0;
  int jou1off = 0, jou1aoff = 0, jou2off = 0;
};

// Rows that one block of the row-by-row journals holds before it is written into the columns.
inline constexpr int PRELIM_ROW_BLOCK = 64;

// Reads the known-value rows (.jou1, .jou1a alternately; not with INFINVS < 0), the factors of
// .jou2 (the symmetric system, then on a half model with ntota = ntot the antisymmetric one) and,
// with nev > 0, the off-body rows into solver::arrays and solver::offbody_arrays. Every record is
// checked for presence and length: a missing, short or other-size record writes
// "ERROR: Error detected in PRELIM", "Probably mismatch between geometry in", "setup and solve....",
// the journal's name and the reader's reason to the listing and stops the run (status 0). A pivot
// outside 1..ntot stops with the pivot message and the whole pivot vector.
void prelim_take_over_journals(const PrelimJournalUnits& u, int isym, int ntot, int ntota, int nev, int INFINVS,
                               int IFSBC = 1);

// The B-spline filter records of .jou2 (the count, then the names of 200 characters): a unit from
// GET_FREE_UNIT per filter into filter_unit, the names into the free-surface filter, and with
// MEM_FILTER every filter file read. A failed read, an end of file, or a count below 0 or above
// the filter table (filter_unit) writes the b-spline message and stops the run (status 0).
void prelim_read_filters(int lis, int jou2, bool MEM_FILTER);

// In a linear run (ILIN = 0) an off-body point above z = 0 (off_xyz(3, i) > 0) stops the run with
// the off-body message (status 0).
void prelim_check_offbody_points(int lis, int noff, int ILIN, const FArray<float, 2>& off_xyz);

// The right-hand side of the dense m-term problem (IFSBC = 2) into arrays.mterm_rhs: for every
// unknown j with a collocation point and every wet hull panel b (unknown g = bodpan[b - 1]) the next
// .jou4 record, the velocity induced at g by j (six reals on a half model: symmetric, then
// antisymmetric problem; three on a full model), enters as nvec(k, g) (R . v) with
// R = (bf_vx - fvx, bf_vy - fvy, bf_vz) at g, over the symmetric and antisymmetric mode lists of a half
// model or all modes of a full one. A missing or other-size record stops with the mismatch message.
void prelim_mterm_rhs(int lis, int jou4, int isym, int ntot, int nmot, const FArray<int, 1>& indom,
                      const std::vector<int>& bodpan, const FArray<float, 2>& nvec);

// The stop on a journal record that does not fit the layout: the mismatch lines, the journal's
// name and the reason on the listing unit lis, then status 0.
[[noreturn]] void stop_journal_mismatch(int lis, int unit, const std::string& reason);

// fvx(i) = SPEEDX - SPEEDR y_i, fvy(i) = SPEEDY + SPEEDR x_i at the collocation points xct(1:2, i).
void prelim_frame_velocity(int ntot, float SPEEDX, float SPEEDY, float SPEEDR, const FArray<float, 2>& xct,
                           FArray<float, 1>& fvx, FArray<float, 1>& fvy);

// The output numbering of the collocation points of the flagged sheets that are not free-surface
// sheets (outno), and of the hull sheets among them (outno_hull); every other entry 0.
void prelim_output_numbering(const SheetLayout& sheets, const FArray<int, 1>& indom, FArray<int, 1>& outno,
                             FArray<int, 1>& outno_hull);

// Per panel i (centroid (x, y) of centre(1:2, i), |y| on a half model) the collocation point
// j = 1..ntot with |z_j| <= 0.001 nearest in the horizontal plane (the lowest number on equal
// distances; 0 when there is none). With ILIN = 0 also the wet/dry flags and the depth of the
// wet panels' centroids.
void PANEL_FS_MAP(int npan, int npan_wet, int ntot, int isym, int ILIN, const FArray<float, 2>& centre,
                  const FArray<float, 2>& xct, FArray<int, 1>& ipan_fs, FArray<int, 1>& pan_dry,
                  FArray<float, 1>& pan_depth);

}  // namespace kelvo::solver

namespace kelvo::solver {

// The operations of other parts of the solver that the start-up calls, in its order (each only
// where its options ask for it): the off-body base flow scaled with its Bernoulli term (noff > 0),
// the Bernoulli terms within the memory-flow step (IBERNOULLI = 3), the base flow scaled with the
// m-terms and the steady Bernoulli term, the dense m-term problem (IFSBC = 2), the free-surface
// damping, the pressure-geometry file (GEOPRESS), the neighbour search and the green-water panels
// (INCLUDE_GREENWATER). The run binds every one (prelim_steps, setup_sequence.hpp); a test of the
// start-up alone binds those it watches, and an empty one is left out.
#define KELVO_PRELIM_STEPS(X)                                                                              \
  X(std::function<void()>, BFSPEEDOFF)                                                                     \
  X(BernoulliTermsStep, BASEFLOW_BERNOULLI_TERMS)                                                          \
  X(std::function<void()>, BFSPEED)                                                                        \
  X(std::function<void()>, mterms)                                                                         \
  X(std::function<void()>, free_surface_damping)                                                           \
  X(std::function<void()>, pressure_geometry)                                                              \
  X(std::function<void()>, FIND_NEIGHBOUR)                                                                 \
  X(std::function<void()>, SET_GREENWATER_PANEL)

struct PrelimSteps {
#define KELVO_PRELIM_STEP_MEMBER(type, name) type name;
  KELVO_PRELIM_STEPS(KELVO_PRELIM_STEP_MEMBER)
#undef KELVO_PRELIM_STEP_MEMBER
  // f(name, bound) for every step, in the order above
  template <class F>
  void for_each(F&& f) const {
#define KELVO_PRELIM_STEP_VISIT(type, name) f(std::string_view(#name), static_cast<bool>(name));
    KELVO_PRELIM_STEPS(KELVO_PRELIM_STEP_VISIT)
#undef KELVO_PRELIM_STEP_VISIT
  }
};

// The inputs and scalar results of the start-up.
struct PrelimArgs {
  int nmot = 6, lis = 6;
  int jou1 = 0, jou1a = 0, jou2 = 0, jou3 = 0, jou4 = 0;
  int jou1off = 0, jou1aoff = 0, jou2off = 0, jou3off = 0, cmf_unit = 0;
  int isym = 0, IFSBC = 1;
  float SPEEDX = 0, SPEEDY = 0, SPEEDR = 0;
  int NOMEGA = 0, ntot = 0, ntota = 1, ILIN = 0, INFINVS = 1, MSTEADY = 0, INFWADD = 0, IBERNOULLI = 1;
  int npan = 0, npan_wet = 0;
  bool B_FILTER = false, MEM_FILTER = true, GEOPRESS = false, INCLUDE_GREENWATER = false;
  std::string FILE_CSTMF = "0";
  int cmf_exists = 0;
  float TSTEP = 0, TMAX = 0;
  // results
  int sym_select = -99;
  float pfac = 0.0f;
  int nstep_mem = 0;
};

// The start-up of the boundary-value problem: the journals into the dense state, the checks,
// the frame velocity, the base flow and the steps of `steps`, the constant memory flow, the
// filters, the closing of the journals, the output numbering and the panel maps. Reads
// panel_model::grid (sheets, xct, nvec, indom, the wet hull panels, the panel centroids) and the
// off-body tables of solver::offbody_arrays.
void PRELIM(PrelimArgs& a, const PrelimSteps& steps);

}  // namespace kelvo::solver
