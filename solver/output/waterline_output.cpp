// The waterline values, the waterline file and the waterline force per mode.
#include "solver/output/waterline_output.hpp"

#include <bit>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "panel_model/modes.hpp"
#include "panel_model/waterline.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "solver/core/messages.hpp"

namespace kelvo::solver {

// Turns nodal elevations into six values per waterline segment, writes them out as records and
// integrates them into a force per mode. WATERLINE_ELEVATION has to run first for a step, because
// the other two functions only read the step_values it leaves in the shared segment list. Those
// values stay dimensionless; scaling happens only on writing.
WaterlineOutputModule waterline_output;

namespace {

// A node number of zero or less means no node and adds nothing to the interpolation.
float node_z(const FArray<float, 2>& v, int node) { return node > 0 ? v(3, node) : 0.0f; }

[[noreturn]] void write_failed(int lis) {
  list_line(lis, "ERROR: Not able to write into the waterline file.");
  STOP_PROGRAM(1);
}

}  // namespace

void WATERLINE_ELEVATION(const WaterlineElevationArgs& a) {
  panel_model::WaterlineSet& wl = panel_model::waterline.wline;
  const int L = a.level;
  for (int i = 1; i <= wl.nseg; ++i) {
    panel_model::WaterlineSegment& s = wl.seg[i - 1];
    const float inc = s.weight1 * node_z(a.inc_nodes, s.node1) + s.weight2 * node_z(a.inc_nodes, s.node2);
    const float rad = s.weight1 * node_z(a.rad_nodes, s.node1) + s.weight2 * node_z(a.rad_nodes, s.node2);
    const float total = inc + rad, x = s.point[0], y = s.point[1];
    // Vertical body displacement at the segment, taken at z = 0: the rotation matrix for ILIN !=
    // 0, small angles otherwise. With heave 0.01, pitch 0.02, x = 0.25 and no roll, the linear
    // form gives 0.005.
    float h = a.ILIN != 0 ? a.sdis(L, 3) + a.R(3, 1) * x + a.R(3, 2) * y
                          : a.sdis(L, 3) - a.sdis(L, 5) * x + a.sdis(L, 4) * y;
    const float p[3] = {x, y, 0.0f};
    for (int k = 7; k <= a.nmot; ++k) h += panel_model::GET_MODE_VECTOR(k, p)[2] * a.sdis(L, k);
    s.step_values[0] = inc;
    s.step_values[1] = total;
    // Elevation relative to the moving body; WATERLINE_MODE_FORCES integrates this slot.
    s.step_values[2] = total - h;
    s.step_values[3] = inc - h;
    s.step_values[4] = h;
    // Stays zero unless the run is linear and all three pressure arrays are supplied.
    float corr = 0.0f;
    if (a.ILIN == 0 && a.total_pressure && a.term_a && a.term_b)
      // the pressure terms are kept per wet body panel, in the order of the body panel list
      corr = (inc - h) + (*a.total_pressure)(s.iunk) - (*a.term_a)(s.ilist) - (*a.term_b)(s.ilist);
    s.step_values[5] = corr;
  }
}

namespace {

// One record of four-byte words. A sequential unit frames it with its length markers itself; on
// a unit opened for stream access the markers are written here, so that the file has the
// layout of a sequential file whichever way it was opened.
struct WaterlineRecord {
  std::vector<std::uint32_t> words;
  WaterlineRecord& operator<<(float v) {
    words.push_back(std::bit_cast<std::uint32_t>(v));
    return *this;
  }
  WaterlineRecord& operator<<(int v) {
    words.push_back(static_cast<std::uint32_t>(v));
    return *this;
  }
  void write(int lis, int unit, bool stream) const {
    fio::UWriter w(unit);
    // Byte count of the payload without markers: seven words give 28, and a stream file then grows
    // by 36.
    const auto len = static_cast<std::int32_t>(4 * words.size());
    if (stream) w << len;
    w << std::span<const std::uint32_t>(words);
    if (stream) w << len;
    if (w.finish() != 0) write_failed(lis);
  }
};

}  // namespace

void WRITE_WATERLINE_FILE(int lis, int unit, int ILIN, float t, float DENSITY, float GRAV, float ALENGTH) {
  const panel_model::WaterlineSet& wl = panel_model::waterline.wline;
  const float L = ALENGTH, T = std::sqrt(ALENGTH / GRAV), P = DENSITY * GRAV * ALENGTH;
  const fio::Inquiry q = fio::INQUIRE_UNIT(unit);
  const bool stream = q.access == "STREAM";
  if (waterline_output.header_unit != unit) {
    waterline_output.header_unit = unit;
    // A file that already has content gets no second header.
    if (q.size <= 0) {
      WaterlineRecord h;
      h << std::bit_cast<float>(WATERLINE_FILE_TAG) << 1 << ILIN << wl.nseg;
      h.write(lis, unit, stream);
      for (const auto& s : wl.seg) {
        WaterlineRecord r;
        r << s.point[0] * L << s.point[1] * L << s.point[2] * L << s.length * L << s.normal[0] << s.normal[1]
          << s.normal[2];
        r.write(lis, unit, stream);
      }
    }
  }
  WaterlineRecord r;
  r << t * T;
  r.write(lis, unit, stream);
  for (const auto& s : wl.seg) {
    const float* v = s.step_values;
    WaterlineRecord rec;
    // The record order differs from the slot order: body motion comes first, then incident,
    // incident relative, total, total relative and the pressure term.
    rec << v[4] * L << v[0] * L << v[3] * L << v[1] * L << v[2] * L << v[5] * P;
    rec.write(lis, unit, stream);
  }
}

void WATERLINE_MODE_FORCES(int lis, int nmot, FArray<float, 1>& result) {
  (void)lis;
  const panel_model::WaterlineSet& wl = panel_model::waterline.wline;
  for (int k = 1; k <= nmot; ++k) result(k) = 0.0f;
  for (const auto& s : wl.seg) {
    const float nz = s.normal[2], horizontal = 1.0f - nz * nz;
    // A vertical normal would divide by zero below; the negated test also skips NaN.
    if (!(horizontal > 0.0f)) continue;
    const float zeta = s.step_values[2];
    // Squaring makes the sign of zeta irrelevant. Length 0.1, zeta 0.02 and nz 0.6 give 0.5 * 0.1
    // * 0.0004 / 0.8 = 2.5e-5.
    const float w = 0.5f * s.length * zeta * zeta / std::sqrt(horizontal);
    for (int k = 1; k <= nmot; ++k) {
      const auto phi = panel_model::GET_MODE_VECTOR(k, s.point);
      result(k) += w * (s.normal[0] * phi[0] + s.normal[1] * phi[1] + s.normal[2] * phi[2]);
    }
  }
}

}  // namespace kelvo::solver
