// The panel-pressure file and the node pressures of the text animation.
#include "solver/files/pressure_files.hpp"

#include <cmath>

#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "solver/core/run_units.hpp"
#include "solver/core/messages.hpp"

namespace kelvo::solver {

namespace {
// Writes the panel pressures of a step at full scale, and averages them to nondimensional node
// values for the text animation. Both paths find a panel's pressure through the panel table, so
// position in the table and index into ptot are different things.
constexpr std::string_view kGrifRecord = "(F11.3,1P,100E13.5:/(11X,1P,100E13.5))";
}

void WRITE_GRIF(const WriteGrifArgs& a) {
  // The table must hold at least this many entries, as the loop below reads the first P of them.
  const int P = a.ILIN != 0 ? a.npan_wet + a.ndry : a.npan_wet;
  if (a.unit != 0 && a.t > 0.0f) {
    const float scale = a.DENSITY * a.GRAV * a.L;
    std::vector<float> p(static_cast<std::size_t>(P));  // the scratch of the call
    for (int i = 0; i < P; ++i)
      p[static_cast<std::size_t>(i)] = (*a.ptot)(a.table[static_cast<std::size_t>(i)]) * scale;
    fio::Writer w(a.unit, kGrifRecord);
    w << a.t * std::sqrt(a.L / a.GRAV) << std::span<const float>(p);
    if (w.finish() != 0) {
      fio::Writer m(LISTING_UNIT, "*");
      m << "ERROR: Not able to write data to unit: " << a.FILEPR;
      (void)m.finish();
      STOP_PROGRAM(0);
    }
  }
  trace_line("GRIF-file is not written");
}

std::vector<float> node_pressures(const ParnPressureArgs& a) {
  std::vector<float> sum_pa(static_cast<std::size_t>(a.nnodes), 0.0f), sum_a(sum_pa.size(), 0.0f);
  for (std::size_t i = 0; i < a.table.size(); ++i) {
    const int e = a.table[i];
    const float p = (*a.ptot)(e), A = a.area[i];
    for (int c = 1; c <= 4; ++c) {
      // Node numbers start at 1. A 0 wraps to a huge unsigned value here, so the one range test
      // drops it together with numbers above nnodes.
      const auto n = static_cast<std::size_t>((*a.panel_nodes)(c, e) - 1);
      if (n >= sum_pa.size()) continue;  // no node of the frame
      sum_pa[n] += p * A;
      sum_a[n] += A;
    }
  }
  // Panels of area 1 and 3 with pressures 2 and 6 give (2 + 18) / 4 = 5. The test keeps a node
  // without area from dividing by zero.
  for (std::size_t n = 0; n < sum_pa.size(); ++n) sum_pa[n] = sum_a[n] > 0.0f ? sum_pa[n] / sum_a[n] : 0.0f;
  return sum_pa;
}

void WRITE_PARN_PRESSURES(const ParnPressureArgs& a) {
  {
    fio::Writer w(DEBUG_UNIT, "*");
    w << "Write pressures to PARN-file:" << a.trace_number;
    if (w.finish() != 0) {
      list_line(LISTING_UNIT, "ERROR: Not able to write into debug.log.");
      STOP_PROGRAM(0);
    }
  }
  const std::vector<float> v = node_pressures(a);
  fio::Writer w(a.unit, "(6E12.5)");
  w << std::span<const float>(v);
  if (w.finish() != 0) stop_after_file_write_failure();
}

}  // namespace kelvo::solver
