// The per-kind force records of an output step and the nearest nodes of the auxiliary forces.
#include "solver/output/force_kind_records.hpp"

#include <algorithm>
#include <vector>

#include "platform/fio.hpp"
#include "input/faux.hpp"
#include "solver/files/force_records.hpp"
#include "solver/morison/morison_model.hpp"
#include "solver/files/result_files.hpp"
#include "solver/core/messages.hpp"

namespace kelvo::solver {

namespace {

// Row i of the matrix times the acceleration at time level l, which is the inertia force in mode
// i.
float row_times(const FArray<float, 2>& m, const FArray<float, 2>& sacc, int l, int nmot, int i) {
  float s = 0.0f;
  for (int j = 1; j <= nmot; ++j) s += m(i, j) * sacc(l, j);
  return s;
}

}  // namespace

// Only the inputs of the route taken are dereferenced, so the caller may leave the others null.
// The linear route needs FM, both local matrices and the boundary motions; the nonlinear one needs
// FM and the three local parts.
float oscillation_output_force(const OscillationForceInputs& o, int D3_OSCILLATION_MOMENTS, int ILIN,
                               const FArray<float, 2>& VM, const FArray<float, 2>& sacc, int l, int nmot, int i) {
  // Only the lowest bit counts: a value of 2 takes this route just as 0 does, and 3 goes on to the
  // local-flow terms.
  if ((D3_OSCILLATION_MOMENTS & 1) == 0) return (*o.FM_OSC)(i);
  if (ILIN != 0) return (*o.FM)(i) + (*o.local_parts[0])(i) + (*o.local_parts[1])(i) + (*o.local_parts[2])(i);
  float s = 0.0f;
  for (int j = 1; j <= nmot; ++j)
    s += (*o.C_loc)(i, j) * (*o.sdis_bc)(j) + (*o.B_loc)(i, j) * (*o.svel_bc)(j) + VM(i, j) * sacc(l, j);
  return (*o.FM)(i) - s;
}

void WRITE_FORCE_KINDS(const ForceKindsArgs& a) {
  const int n = a.nmot, l = a.l;
  const ForceModule& fm = *a.forces;
  std::vector<float> v(static_cast<std::size_t>(n));
  for (int k = 1; k <= kForceKinds; ++k) {
    // A unit of 0 means that no file is open for the kind, so it is passed over even when its
    // output is wanted.
    if (!force_file_wanted(*a.IFOUT, k) || a.units[k - 1] == 0) continue;
    for (int i = 1; i <= n; ++i) {
      float x = 0.0f;
      switch (k) {
        case 1:
          // FINERT joins in nonlinear runs only; in linear runs the record is just the negative
          // mass term.
          x = (a.ILIN == 0 ? 0.0f : fm.FINERT(i)) - row_times(*a.M, *a.sacc, l, n, i);
          break;
        case 4:
          for (int r = 1; r <= 100; ++r) x += fm.rudder_forces(r, i);
          break;
        case 8:
          x = (*a.stored)(i, 8) - row_times(*a.VM, *a.sacc, l, n, i);
          break;
        case 9:
          for (int c = 1; c <= 4; ++c) x += fm.FORCE_SETS(i, c);
          break;
        case 10:
          for (int c = 1; c <= fm.prop_forces.extent(2); ++c) x += fm.prop_forces(i, c);
          break;
        case 11:
          x = fm.FHULLB(i) + fm.FHULLC(i);
          break;
        case 23:
          x = oscillation_output_force(a.osc, a.D3_OSCILLATION_MOMENTS, a.ILIN, *a.VM, *a.sacc, l, n, i);
          break;
        case 33:
          // Kind 33 is the sum of the stored kinds 34 to 38. These hold rigid-body modes only, so
          // higher modes are written as zero.
          if (i <= 6)
            for (int c = 34; c <= 38; ++c) x += (*a.stored)(i, c);
          break;
        case 34: case 35: case 36: case 37: case 38:
          if (i <= 6) x = (*a.stored)(i, k);
          break;
        case 39:
          x = (*a.w)(i);
          break;
        case 40:
          for (int c = 1; c <= 10; ++c) x += fm.dll_forces(i, c);
          break;
        default:
          x = (*a.stored)(i, k);
      }
      // Every mode is assigned for every kind, so nothing of the previous kind is left in the
      // shared vector.
      v[static_cast<std::size_t>(i - 1)] = x * a.rho * a.g;
    }
    WRITE_FORCE_RECORD(a.units[k - 1], a.t_out, v, a.wav, a.XMTN, a.YMTN, a.ZMTN, n, a.L);
  }
}

void FAUX_NEAREST_NODES(int unit, int n, const FArray<float, 2>& points, int capacity, int MOR_TOPSEL,
                        const FArray<int, 1>& node_numbers, const FArray<float, 2>& node_xyz) {
  // Sized for whichever is larger, so more than `capacity` locations still fit. A 0 that stays
  // means no node was found.
  std::vector<int> nearest(static_cast<std::size_t>(std::max(capacity, n)), 0);
  if (MOR_TOPSEL > 0) {
    const int nn = static_cast<int>(node_numbers.size());
    for (int p = 1; p <= n; ++p) {
      // Distances are compared squared, so 1.0e6 stands for 1000 lengths; an offset of (3, 4, 0)
      // counts as 25. The strict comparison below keeps the earlier node of two equally near.
      float best = 1.0e6f;
      for (int q = 1; q <= nn; ++q) {
        float d = 0.0f;
        for (int c = 1; c <= 3; ++c) {
          const float e = points(c, p) - node_xyz(c, q);
          d += e * e;
        }
        if (d < best) {
          best = d;
          nearest[static_cast<std::size_t>(p - 1)] = node_numbers(q);
        }
      }
    }
  }
  // The lines are written without the slender-element model too, all 0 then, so the file has one
  // for each location in either case.
  for (int p = 1; p <= n; ++p) {
    fio::Writer w(unit, "*");
    w << nearest[static_cast<std::size_t>(p - 1)];
    if (w.finish() != 0) stop_after_write_failure("ERROR: Not able to write into force file.");
  }
}

void faux_nearest_nodes_main_call(input::KelvoInp& items, RunControl&) {
  FArray<int, 1> numbers;
  FArray<float, 2> xyz;
  // Without the model both lists stay empty, and the search is skipped under the same condition.
  if (items.MOR_TOPSEL > 0) morison_beam_node_lists(morison_model, numbers, xyz);
  const input::AuxForceTable& t = input::AUX_FORCE_TABLE;
  FAUX_NEAREST_NODES(result_files.RESULT_UNITS.series.aux, t.nfaux, t.faux_points, 100, items.MOR_TOPSEL, numbers,
                     xyz);
}

}  // namespace kelvo::solver
