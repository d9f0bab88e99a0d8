#pragma once
// Pieces of the collocation rows shared by the equation assemblies and the off-body rows: the
// influence rows of one field point and their addition into the rows of the unknowns and of
// the known values.
#include <ctime>
#include <vector>

#include "platform/farray.hpp"
#include "platform/fio.hpp"
#include "setup/seteqn.hpp"

namespace kelvo::setup::seteqn_rows {

// One list-directed line of the items on the listing.
template <class... T>
void msg(int lis, const T&... items) {
  fio::Writer w(lis, "*");
  (w << ... << items);
  (void)w.finish();
}

// Processor time of the run in seconds, for the timing lines of the assemblies.
inline float cpu_seconds() { return static_cast<float>(std::clock()) / static_cast<float>(CLOCKS_PER_SEC); }

struct InfluenceRows {
  FArray<float, 2> elem_s, coef_s, elem_a, coef_a;  // (N, 12): components 1 and 7 are read
};

// The rows of one equation: coefficients of the unknowns and of the known values.
struct EquationRows {
  float* row = nullptr;
  float* known = nullptr;
  float* row_a = nullptr;    // antisymmetric problem, half model only
  float* known_a = nullptr;
};

// Adds the influence of every column at the current field point into the rows (hull columns
// carry the dipole of the coefficient and the negated source of the element, the other sheets
// the negated source of the coefficient and the dipole of the element). With velocities, the
// body columns of flagged hull sheets append their velocity records at (x, y, z) to a.jou4 in
// column order, or, with velocity_values, their values are appended there instead.
void add_influence(const SeteqnArgs& a, const InfluenceRows& r, EquationRows& e, bool velocities, float x, float y,
                   float z, std::vector<float>* velocity_values = nullptr);

// Called with the equation number at the start of every equation's rows, inside the parallel
// loop (tests use it to raise an exception in one equation); unset in a run.
struct AssemblyProbe {
  void (*before_equation)(int x) = nullptr;
};
extern AssemblyProbe assembly_probe;

// Assembles the equation of every unknown into amat (amata for a half model). Without rhs each
// row is scaled by its 2-norm and the known-value rows are written to .jou1 (.jou1a); with rhs
// (and rhsa for a half model) the known-value rows are kept there, unscaled, and nothing is
// written, so that rows can still be rebuilt before scaling.
void assemble_rows(const SeteqnArgs& a, InfluenceRows& inf, FArray<float, 2>& amat, FArray<float, 2>& amata,
                   FArray<float, 2>* rhs = nullptr, FArray<float, 2>* rhsa = nullptr);

// Factorises the scaled systems and writes the form INFINVS asks for to .jou2, the symmetric
// system first; sd is the work matrix of INFINVS < 0 (allocated when empty). amat is released.
// element_form: the messages name the assembly by element integration.
void factorise_systems(const SeteqnArgs& a, FArray<float, 2>& amat, FArray<float, 2>& amata, FArray<float, 2>& sd,
                       bool element_form = false);

// Divides row x of a and of rhs by the 2-norm of row x of a, x = 1..N (sum in double, in column
// order, as the default assembly scales its rows; a zero row stays as it is).
void scale_rows(int n, FArray<float, 2>& a, FArray<float, 2>& rhs);
// Writes the N rows of rhs as records of N reals to unit; a failed write names the routine.
void write_rows(const SeteqnArgs& a, int unit, const FArray<float, 2>& rhs, const char* routine);

}  // namespace kelvo::setup::seteqn_rows
